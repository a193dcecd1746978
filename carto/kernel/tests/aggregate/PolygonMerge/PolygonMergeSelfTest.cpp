// Self bridges of PolygonMerge: narrow inlets of one polygon.

#include <CartoKernel/aggregate/PolygonMerge.h>

#include "../../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace Vel;
using CartoKernel::PolygonMerge;
using Geometries::Geometry;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

// Checks how PolygonMerge fills narrow inlets of a single polygon when its merge-self flag is on.
// The helpers build a slotted block as text and a configured merger; a test then adds the source,
// runs mergePolygons and reads the merged polygon, the bridges and the erased pieces back from the
// merger. Settings have to be in place before mergePolygons, since that call does the work they
// steer. A merger comes from create() and goes back through destroy(), which the smart pointer
// ensures even when an ASSERT leaves a test early.
struct MergeDeleter {
    void operator()(PolygonMerge* merge) const { PolygonMerge::destroy(merge); }
};
typedef std::unique_ptr<PolygonMerge, MergeDeleter> MergePtr;

// A block 100 wide with a slot of the given width and depth cut into its
// top edge in the middle.
std::string slotted(double width, double depth)
{
    // The slot floor stays at height 20 whatever the depth, because h grows with it. For width 12
    // and depth 40, h is 60 and the slot spans x = 44 to 56 and y = 20 to 60, so it takes 480 out
    // of a block of 6000.
    const double h = depth + 20;
    const double l = 50 - width / 2, r = 50 + width / 2;
    char text[512];
    std::snprintf(text, sizeof text,
                  "POLYGON ((0 0, 100 0, 100 %g, %g %g, %g %g, %g %g, %g %g, 0 %g, 0 0))", h, r, h, r, h - depth, l,
                  h - depth, l, h, h);
    return text;
}

// A caller may still change a setting on the returned merger before mergePolygons runs, as the
// test without the self flag does.
MergePtr selfMerge(double densityLength)
{
    MergePtr merge(PolygonMerge::create());
    merge->setDensityScale(-1);
    merge->setDensityLength(densityLength);
    merge->setMergeSelfFlag(true);
    merge->setAverageLengthThreshold(50);
    merge->setSingleHeightThreshold(15);
    return merge;
}

TEST(PolygonMergeSelfTest, GapFilter)
{
    struct Case {
        const char* name;
        double width;
        double depth;
        // An epsilon of -1 switches its filter off. With both on, a gap has to pass both: in the
        // last case 40 / 12 is about 3.3 and beats 3, but the width 12 exceeds the limit 10, so no
        // bridge is made.
        double widthEpsilon;
        double ratioEpsilon;
        bool bridged;
    };
    const Case cases[] = {
        {"filter off", 12, 40, -1, -1, true},
        {"wider than the width limit", 12, 40, 10, -1, false},
        {"within the width limit", 12, 40, 15, -1, true},
        {"ratio 2 below 3", 10, 20, -1, 3, false},
        {"ratio 4 above 3", 10, 40, -1, 3, true},
        {"ratio passes, width limit fails", 12, 40, 10, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wall vertices 10 apart: the survey measures the slots at their
        // drawn width (12 and 10), the 10 x 20 slot about 24 long.
        MergePtr merge = selfMerge(10.0);
        merge->setGapWidthEpsilon(c.widthEpsilon);
        merge->setGapLengthWidthRatioEpsilon(c.ratioEpsilon);
        GeometryPtr source = wkt(slotted(c.width, c.depth));
        merge->addSourceGeometry(source.get());
        merge->mergePolygons();
        // This has to be an ASSERT: the next line indexes the list, which would be out of range if
        // it were empty.
        ASSERT_EQ(merge->getMergedPolygon().size(), 1u);
        const Geometry* result = merge->getMergedPolygon()[0];
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(RepairTest::isValid(result));
        EXPECT_EQ(merge->getOneAttriBridgeGeometry().size(), c.bridged ? 1u : 0u);
        // Bridges and their sources are parallel lists, so entry i of one belongs to entry i of
        // the other.
        EXPECT_EQ(merge->getOneAttriBridgeSources().size(), merge->getOneAttriBridgeGeometry().size());
        const double filled = 100.0 * (c.depth + 20);
        // A bridged slot must be filled completely, giving 6000 for depth 40. Otherwise the source
        // area must come back, such as 4000 - 200 = 3800 for the 10 x 20 slot, so a partly filled
        // inlet fails in either case.
        EXPECT_NEAR(RepairTest::area(result), c.bridged ? filled : RepairTest::area(source.get()), 1e-6);
        // Without the rectlize flag no squaring piece is cut.
        EXPECT_TRUE(merge->getOneAttriRectlizeErasedGeometry().empty());
        EXPECT_TRUE(merge->getOneAttriErasedSources().empty());
    }
}

TEST(PolygonMergeSelfTest, WithoutTheFlagInletsStayOpen)
{
    MergePtr merge = selfMerge(1.0);
    // Undoes what selfMerge switched on. The thresholds stay set, which shows that they do not
    // cause a bridge by themselves.
    merge->setMergeSelfFlag(false);
    GeometryPtr source = wkt(slotted(10, 40));
    merge->addSourceGeometry(source.get());
    merge->mergePolygons();
    ASSERT_EQ(merge->getMergedPolygon().size(), 1u);
    EXPECT_TRUE(merge->getOneAttriBridgeGeometry().empty());
    EXPECT_TRUE(RepairTest::sameShape(merge->getMergedPolygon()[0], source.get()));
}

TEST(PolygonMergeSelfTest, SmallGroupsGiveNoBridge)
{
    // A V notch is one gap triangle; a notch of two triangles whose
    // boundary arcs run the same way is no inlet either.
    const char* notches[] = {
        "POLYGON ((0 0, 100 0, 100 20, 55 20, 50 15, 45 20, 0 20, 0 0))",
        "POLYGON ((0 0, 100 0, 100 20, 56 20, 56 17, 44 17, 44 20, 0 20, 0 0))",
    };
    for (const char* notch : notches) {
        SCOPED_TRACE(notch);
        // The merger is set up by hand instead of through selfMerge, leaving the density settings
        // as create() gives them. Extra vertices along the notch walls would change the number of
        // gap triangles, on which these cases depend.
        MergePtr merge(PolygonMerge::create());
        merge->setMergeSelfFlag(true);
        merge->setAverageLengthThreshold(50);
        merge->setSingleHeightThreshold(15);
        GeometryPtr source = wkt(notch);
        merge->addSourceGeometry(source.get());
        merge->mergePolygons();
        EXPECT_TRUE(merge->getOneAttriBridgeGeometry().empty());
        ASSERT_EQ(merge->getMergedPolygon().size(), 1u);
        EXPECT_TRUE(RepairTest::sameShape(merge->getMergedPolygon()[0], source.get()));
    }
}

TEST(PolygonMergeSelfTest, RectlizedInletStaysValid)
{
    MergePtr merge = selfMerge(10.0);
    merge->setRectlizeTriangleFlag(true);
    GeometryPtr source = wkt(slotted(10, 40));
    merge->addSourceGeometry(source.get());
    merge->mergePolygons();
    EXPECT_EQ(merge->getOneAttriRectlizeErasedGeometry().size(), merge->getOneAttriErasedSources().size());
    // There is a single source, so each erased piece must name index 0. The loop also accepts an
    // empty list; the test does not fix how many pieces are cut.
    for (std::uint64_t index : merge->getOneAttriErasedSources())
        EXPECT_EQ(index, 0u);
    ASSERT_EQ(merge->getMergedPolygon().size(), 1u);
    const Geometry* result = merge->getMergedPolygon()[0];
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(RepairTest::isValid(result));
    // The inlet is filled, less at most the squaring pieces.
    EXPECT_GT(RepairTest::area(result), RepairTest::area(source.get()));
    // The full block is 100 x 60 = 6000 and the source 5600, so the result must lie above the one
    // and not above the other.
    EXPECT_LE(RepairTest::area(result), 6000.0 + 1e-6);
}

} // namespace
