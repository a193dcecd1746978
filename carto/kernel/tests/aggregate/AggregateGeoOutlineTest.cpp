// Aggregated outline: gap triangles no longer than the buffer distance
// united with the polygons they touch.

#include <CartoKernel/aggregate/AggregateGeoOutline.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Vel;
using CartoKernel::AggregateGeoOutline;
using RepairTest::wkt;

// Hands the object back through destroy instead of delete. Held in OutlinePtr, it is released on
// each way out of a test, also when a failed ASSERT returns early.
struct OutlineDeleter {
    void operator()(AggregateGeoOutline* outline) const { AggregateGeoOutline::destroy(outline); }
};
typedef std::unique_ptr<AggregateGeoOutline, OutlineDeleter> OutlinePtr;

const char* kSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
const char* kSquareTwoRight = "POLYGON ((12 0, 22 0, 22 10, 12 10, 12 0))";

TEST(AggregateGeoOutlineTest, OutlineFollowsTheBufferDistance)
{
    struct Case {
        const char* name;
        std::vector<const char*> members;
        double distance;
        bool outline;
        // The two bounds are read only where an outline is expected; the other rows leave them at
        // 0.
        double minArea;
        double maxArea;
    };
    // With distance 3 the gap of 2 between the squares is filled: 100 + 100 + 2 * 10 = 220.
    // Distance 1 is less than the gap. The point lies 1 above the top edge; a triangle over that
    // whole edge would add 5, but its slanted sides are about 5.1 long, so with distance 2 only a
    // narrower wedge may be added.
    const Case cases[] = {
        {"gap closed", {kSquare, kSquareTwoRight}, 3, true, 220 - 1e-6, 220 + 1e-6},
        {"gap too wide", {kSquare, kSquareTwoRight}, 1, false, 0, 0},
        {"single convex polygon", {kSquare}, 3, false, 0, 0},
        {"point wedge", {kSquare, "POINT (5 11)"}, 2, true, 100 + 0.5, 100 + 2},
        {"zero distance", {kSquare, kSquareTwoRight}, 0, false, 0, 0},
        {"negative distance", {kSquare, kSquareTwoRight}, -3, false, 0, 0},
        // The only gap triangle is flat: its union has no area.
        {"nothing but a flat triangle", {"MULTIPOINT ((0 0), (2 0), (1 0.000000000001))"}, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlinePtr outline(AggregateGeoOutline::create());
        outline->setBufferDistance(c.distance);
        std::uint64_t id = 0;
        for (const char* member : c.members) {
            // The parsed geometry dies at the end of this statement, so the calls below cannot
            // rely on the pointer passed here.
            outline->addGeometry(wkt(member).get(), id, id + 100);
            ++id;
        }
        // Building the triangles succeeds in every row, also where no outline follows; that answer
        // comes from cacOutline alone.
        ASSERT_TRUE(outline->buildTriangleTopology());
        ASSERT_EQ(outline->cacOutline(), c.outline);
        if (!c.outline) {
            EXPECT_EQ(outline->getResultGeometry(), nullptr);
            continue;
        }
        const Geometries::Geometry* result = outline->getResultGeometry();
        ASSERT_TRUE(RepairTest::isValid(result));
        EXPECT_EQ(result->getGeometryType(), Geometries::GeometryType_Polygon);
        EXPECT_GE(RepairTest::area(result), c.minArea);
        EXPECT_LE(RepairTest::area(result), c.maxArea);
        // Equal area alone would also pass for a misplaced shape, so the first square has to lie
        // inside the result.
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(result, wkt(kSquare).get()));
    }
}

TEST(AggregateGeoOutlineTest, PartsKeepTheirIdentifiersAndResetKeepsTheDistance)
{
    OutlinePtr outline(AggregateGeoOutline::create());
    outline->setBufferDistance(3);
    // One call with one pair of identifiers gives two parts, and the second part carries the same
    // pair (7, 8).
    outline->addGeometry(wkt("MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((12 0, 22 0, 22 10, 12 10, 12 0)))").get(),
                         7, 8);
    // A null geometry adds no part: the count below stays at two.
    outline->addGeometry(nullptr, 1, 2);
    ASSERT_EQ(outline->getPartIdentifiers().size(), 2u);
    EXPECT_EQ(outline->getPartIdentifiers()[1], AggregateGeoOutline::PartIdentifier(7, 8));
    outline->buildTriangleTopology();
    ASSERT_TRUE(outline->cacOutline());
    EXPECT_NEAR(RepairTest::area(outline->getResultGeometry()), 220, 1e-6);

    outline->reset();
    EXPECT_EQ(outline->getResultGeometry(), nullptr);
    EXPECT_TRUE(outline->getPartIdentifiers().empty());
    EXPECT_FALSE(outline->cacOutline()) << "no triangles after reset";
    EXPECT_EQ(outline->getBufferDistance(), 3);
    // The distance is not set again: the gap of 2 closes below only because reset left it at 3.
    outline->addGeometry(wkt(kSquare).get(), 0, 0);
    outline->addGeometry(wkt(kSquareTwoRight).get(), 1, 1);
    outline->buildTriangleTopology();
    EXPECT_TRUE(outline->cacOutline());
}

} // namespace
