// Polyline split of polygons: null inputs, a square cut by a line, two
// overlapping sources, holes kept, reuse after reset, and the one-shot form.

#include <CartoKernel/split/PolylineSplitPolygon.h>

#include "reshape/ReshapeTestSupport.h"
#include "support/OwnedGeometry.h"

#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::PolylineSplitPolygon;

// Lets a smart pointer hand the object back through destroy(), the counterpart of the create() it
// came from.
struct SplitRelease {
    void operator()(PolylineSplitPolygon* split) const { PolylineSplitPolygon::destroy(split); }
};
typedef std::unique_ptr<PolylineSplitPolygon, SplitRelease> SplitPtr;

// Sorting makes the checks independent of the order in which pieces come out, so expected areas
// are listed in ascending order. The type check is an EXPECT because a gtest ASSERT cannot be used
// in a function that returns a value.
std::vector<double> sortedAreas(const PolylineSplitPolygon::GeometryList& list)
{
    std::vector<double> areas;
    for (std::uint64_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(Geometries::GeometryType_Polygon, list[i]->getGeometryType());
        areas.push_back(static_cast<const Polygon*>(list[i])->getAera());
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

TEST(PolylineSplitPolygon, NullGeometriesChangeNothing)
{
    SplitPtr split(PolylineSplitPolygon::create());
    split->addSourceGeometry(nullptr, false, 1, 0);
    // A null is ignored even when ownership is offered with it.
    split->addSplitGeometry(nullptr, true);
    EXPECT_EQ(0u, split->getSrsGeos().size());
    EXPECT_EQ(0u, split->getSplitGeos().size());
    EXPECT_FALSE(split->buildTopology());
    // Splitting without inputs is allowed and leaves an empty result, although building the
    // topology reported false.
    split->split();
    EXPECT_EQ(0u, split->getResultGeos().size());
}

// Each case gives its sources, its split lines and the areas expected, smallest first.
TEST(PolylineSplitPolygon, KeepsPiecesInsideExactlyOneSource)
{
    struct Case {
        const char* name;
        std::vector<Owned<Polygon>> sources;
        std::vector<Owned<Geometry>> cutters;
        std::vector<double> areas;
    };
    std::vector<Case> cases;
    {
        Case c{"square cut side to side", {}, {}, {40, 60}};
        c.sources.push_back(square(0, 0, 10));
        // The line runs past both sides, from y = -1 to 11, so it crosses the whole square at x =
        // 4: 4 x 10 = 40 on the left, 6 x 10 = 60 on the right.
        c.cutters.emplace_back(line({{4, -1}, {4, 11}}).release());
        cases.push_back(std::move(c));
    }
    {
        // The overlap 5..10 x 5..10 lies in both sources and is dropped.
        Case c{"overlapping squares", {}, {}, {75, 75}};
        // Each square has 100 and loses the shared 5 x 5 = 25, which leaves two pieces of 75.
        c.sources.push_back(square(0, 0, 10));
        c.sources.push_back(square(5, 5, 10));
        cases.push_back(std::move(c));
    }
    {
        // A line ending inside the square cuts nothing: one piece.
        Case c{"dangling line", {}, {}, {100}};
        c.sources.push_back(square(0, 0, 10));
        // The line enters at (5,0) and stops at (5,5), so it closes no face and the area stays
        // 100.
        c.cutters.emplace_back(line({{5, -1}, {5, 5}}).release());
        cases.push_back(std::move(c));
    }
    {
        // A polygon outline as split line: its inside is a piece of its own.
        Case c{"outline inside", {}, {}, {4, 96}};
        c.sources.push_back(square(0, 0, 10));
        // The outline covers 2..4 in both directions, 2 x 2 = 4, and the piece around it keeps 100
        // - 4 = 96.
        c.cutters.emplace_back(square(2, 2, 2).release());
        cases.push_back(std::move(c));
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no input carries over; it borrows the case's geometries,
        // which outlive it.
        SplitPtr split(PolylineSplitPolygon::create());
        for (std::size_t i = 0; i < c.sources.size(); ++i)
            split->addSourceGeometry(c.sources[i].get(), false, static_cast<int>(i), 0);
        for (const auto& cutter : c.cutters)
            split->addSplitGeometry(cutter.get(), false);
        EXPECT_TRUE(split->buildTopology());
        split->split();
        const std::vector<double> areas = sortedAreas(split->getResultGeos());
        // The sizes must agree before the loop below indexes both lists, hence ASSERT.
        ASSERT_EQ(c.areas.size(), areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(c.areas[i], areas[i], 1e-9);
    }
}

TEST(PolylineSplitPolygon, PieceKeepsItsHoleAndResetTakesNewInputs)
{
    SplitPtr split(PolylineSplitPolygon::create());
    Geometries::LinearRing* shell = KernelTest::makeRing({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Polygon* holed = GeometryFactory::createPolygon(shell, true);
    // The polygon owns both of its rings through the true flags, so handing over the polygon hands
    // over everything.
    holed->addInteriorRing(KernelTest::makeRing({{6, 4}, {8, 4}, {8, 6}, {6, 6}}), true);
    // Handed over: the object owns it from here.
    split->addSourceGeometry(holed, true, 7, 1);
    split->addSplitGeometry(line({{4, -1}, {4, 11}}).release(), true);
    // Called without buildTopology() before it, unlike in the cases above: split() does not depend
    // on that call.
    split->split();
    std::vector<double> areas = sortedAreas(split->getResultGeos());
    ASSERT_EQ(2u, areas.size());
    // The cut at x = 4 passes left of the hole, which spans x = 6..8. The left piece has 4 x 10 =
    // 40, the right one 60 less the hole's 2 x 2, so 56. A lost hole would show as 60.
    EXPECT_NEAR(40, areas[0], 1e-9);
    EXPECT_NEAR(56, areas[1], 1e-9);

    // After reset the old inputs and pieces are gone and new ones count.
    Owned<Polygon> other = square(20, 0, 5);
    // The new square lies apart from the old one, so an input that survived the reset would show
    // up as an extra piece instead of hiding in an overlap.
    split->reset();
    EXPECT_EQ(0u, split->getResultGeos().size());
    split->addSourceGeometry(other.get(), false, 1, 0);
    split->split();
    areas = sortedAreas(split->getResultGeos());
    ASSERT_EQ(1u, areas.size());
    EXPECT_NEAR(25, areas[0], 1e-9);
}

TEST(PolylineSplitPolygon, GeometrySplitPolygon)
{
    Owned<Polygon> source = square(0, 0, 10);
    Owned<LineString> across = line({{3, -1}, {3, 11}});
    Owned<LineString> miss = line({{20, -1}, {20, 11}});
    // One piece comes back as a Polygon and several as a MultiPolygon, so the type is checked as
    // well as the areas. The cut at x = 3 gives 30 and 70; the line at x = 20 misses the square,
    // which ends at x = 10.
    struct Case {
        const char* name;
        const Geometry* polygon;
        const Geometry* cutter;
        int type;                    // -1: null result
        std::vector<double> areas;   // sorted
    };
    const Case cases[] = {
        {"no cutter: copy", source.get(), nullptr, Geometries::GeometryType_Polygon, {100}},
        {"no polygon", nullptr, across.get(), -1, {}},
        {"nothing", nullptr, nullptr, -1, {}},
        {"cut in two", source.get(), across.get(), Geometries::GeometryType_MultiPolygon, {30, 70}},
        {"missed", source.get(), miss.get(), Geometries::GeometryType_Polygon, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller owns the result, while both arguments stay with the test and are used again
        // by later cases.
        Owned<Geometry> result(PolylineSplitPolygon::geometrySplitPolygon(c.polygon, c.cutter, 0, 1e-10, 0));
        if (c.type < 0) {
            EXPECT_EQ(nullptr, result.get());
            continue;
        }
        ASSERT_NE(nullptr, result.get());
        // Even an uncut polygon must come back as a new object: were it the source itself, two
        // owners would free it.
        EXPECT_NE(c.polygon, result.get());
        EXPECT_EQ(c.type, result->getGeometryType());
        std::vector<double> areas;
        // Lists the polygons of either result type, so a single Polygon and a MultiPolygon go
        // through the same area check.
        for (const Polygon* piece : KernelTest::polygonsOf(result.get()))
            areas.push_back(piece->getAera());
        std::sort(areas.begin(), areas.end());
        ASSERT_EQ(c.areas.size(), areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(c.areas[i], areas[i], 1e-9);
    }
}

} // namespace
