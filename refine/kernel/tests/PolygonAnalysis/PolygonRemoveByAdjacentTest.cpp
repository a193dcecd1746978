// The stretches of a polygon's boundary that its adjacent geometries face:
// the remove and remain lines of small fixtures, their place on the
// boundary, and the steps behind them (representative points, merged
// facing sets, runs of consecutive vertices).

#include <RefineKernel/PolygonAnalysis/PolygonRemoveByAdjacent.h>

#include "PolygonAnalysis/RemoveByAdjacentSteps.h"

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> RemoveAdjGeometry;
// Per ring group, its lines as "x y,x y,..." texts.
typedef std::vector<std::vector<std::string> > RemoveAdjGroups;

static_assert(!std::is_copy_constructible<PolygonRemoveByAdjacent>::value, "owns geometries");
static_assert(!std::is_copy_assignable<PolygonRemoveByAdjacent>::value, "owns geometries");

RemoveAdjGeometry removeAdjWkt(const char* wkt)
{
    RemoveAdjGeometry geometry(GeometryAlgo::geometryFromWKT(wkt));
    EXPECT_TRUE(geometry) << wkt;
    return geometry;
}

std::string removeAdjLineText(const Geometries::LineString* line)
{
    std::string text;
    char buffer[64];
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
        std::snprintf(buffer, sizeof(buffer), "%s%g %g", i == 0 ? "" : ",", line->getPoint(i).getX(),
                      line->getPoint(i).getY());
        text += buffer;
    }
    return text;
}

RemoveAdjGroups removeAdjGroupsOf(const PolygonRemoveByAdjacent::GeometryList& groups)
{
    RemoveAdjGroups out;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g]->getGeometryType(), Geometries::GeometryType_MultiLineString);
        const auto* lines = static_cast<const Geometries::MultiLineString*>(groups[g]);
        out.emplace_back();
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            out.back().push_back(removeAdjLineText(lines->getLineString(i)));
    }
    return out;
}

// The square [0, 10]^2 with a vertex in the middle of every side, its ring
// starting in the middle of the bottom side.
const char* const kRemoveAdjSquare =
    "POLYGON((5 0, 10 0, 10 5, 10 10, 5 10, 0 10, 0 5, 0 0, 5 0))";
// The square with a narrow dent from the bottom side up to (3, 6).
const char* const kRemoveAdjDent = "POLYGON((10 10, 0 10, 0 0, 2 0, 3 6, 4 0, 10 0, 10 10))";
// An L: the notch is the quarter x > 4, y > 4 of [0, 10]^2.
const char* const kRemoveAdjL = "POLYGON((0 0, 10 0, 10 4, 4 4, 4 10, 0 10, 0 0))";
const char* const kRemoveAdjHoled = "POLYGON((0 0, 20 0, 20 20, 0 20, 0 0), (8 8, 8 12, 12 12, 12 8, 8 8))";

struct RemoveAdjCase {
    const char* name;
    const char* polygon;
    std::vector<const char*> adjacent;
    double buffer;
    bool exportRemain;
    bool processed;
    RemoveAdjGroups remove;
    RemoveAdjGroups remain;
};

TEST(PolygonRemoveByAdjacentTest, StretchesOfSmallFixtures)
{
    const RemoveAdjCase cases[] = {
        {"one adjacent geometry", kRemoveAdjSquare, {"POINT(5 -0.5)"}, 1.0, true, false, {}, {}},
        {"the second lies wholly outside the grown polygon", kRemoveAdjSquare,
         {"POINT(5 -0.5)", "POINT(50 50)"}, 1.0, true, false, {}, {}},
        // The bottom run holds vertex 0 and the closing point: one line
        // through the start, bounded by 7 (tail) and 1 (head).
        {"a run through the ring's start", kRemoveAdjSquare, {"POINT(5 -0.5)", "POINT(5 10.5)"}, 1.0, true, true,
         {{"10 10,5 10,0 10", "0 0,5 0,10 0"}},
         {{"0 10,0 5,0 0", "10 0,10 5,10 10"}}},
        {"remain lines off", kRemoveAdjSquare, {"POINT(5 -0.5)", "POINT(5 10.5)"}, 1.0, false, true,
         {{"10 10,5 10,0 10", "0 0,5 0,10 0"}}, {}},
        {"two sets sharing a vertex make one run", "POLYGON((0 10, 0 0, 5 0, 10 0, 10 10, 0 10))",
         {"POINT(2.5 -0.5)", "POINT(7.5 -0.5)"}, 1.0, true, true,
         {{"0 0,5 0,10 0"}},
         {{"10 0,10 10,0 10,0 0"}}},
        // The point below sees both feet of the dent but not its top: two
        // lines, and the dent is a remain line.
        {"a set with a gap gives two lines", kRemoveAdjDent, {"POINT(5 -0.9)", "POINT(5 10.9)"}, 1.0, true, true,
         {{"0 0,2 0", "4 0,10 0", "10 10,0 10"}},
         {{"2 0,3 6,4 0", "10 0,10 10", "0 10,0 0"}}},
        // The point in the hole sees the whole hole: one closed line and
        // no boundaries, so the hole keeps no remain line.
        {"one group per ring, exterior first", kRemoveAdjHoled, {"POINT(10 8.5)", "POINT(10 -0.5)"}, 1.0, true,
         true,
         {{"0 0,20 0"}, {"8 8,8 12,12 12,12 8,8 8"}},
         {{"20 0,20 20,0 20,0 0"}, {}}},
        // Left inside (distance 0), each point sees the exterior and the
        // hole: each ring takes its own vertices.
        {"a set on two rings", kRemoveAdjHoled, {"POINT(4 10)", "POINT(16 10)"}, 0.0, true, true,
         {{"20 0,20 20", "0 20,0 0"}, {"12 12,12 8", "8 8,8 12"}},
         {{"20 20,0 20", "0 0,20 0"}, {"12 8,8 8", "8 12,12 12"}}},
    };
    for (const RemoveAdjCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveAdjGeometry polygon = removeAdjWkt(c.polygon);
        PolygonRemoveByAdjacent* remover = PolygonRemoveByAdjacent::create();
        remover->setBufferDistance(c.buffer);
        remover->setIsExportRemainLine(c.exportRemain);
        remover->setPolygon(static_cast<const Geometries::Polygon*>(polygon.get()));
        for (const char* wkt : c.adjacent)
            remover->addAdjGeometry(removeAdjWkt(wkt).release(), true);
        EXPECT_EQ(remover->process(), c.processed);
        PolygonRemoveByAdjacent::GeometryList remove;
        PolygonRemoveByAdjacent::GeometryList remain;
        remover->getResultRemoveline(remove);
        remover->getResultRemainline(remain);
        EXPECT_EQ(removeAdjGroupsOf(remove), c.remove);
        EXPECT_EQ(removeAdjGroupsOf(remain), c.remain);
        PolygonRemoveByAdjacent::destroy(remover);
        EXPECT_EQ(remover, nullptr);
    }
}

TEST(PolygonRemoveByAdjacentTest, ResetEmptiesResultsForTheNextPolygon)
{
    RemoveAdjGeometry square = removeAdjWkt(kRemoveAdjSquare);
    RemoveAdjGeometry below = removeAdjWkt("POINT(5 -0.5)");
    RemoveAdjGeometry above = removeAdjWkt("POINT(5 10.5)");
    PolygonRemoveByAdjacent remover;
    remover.setBufferDistance(1.0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        remover.reset();
        remover.setPolygon(static_cast<const Geometries::Polygon*>(square.get()));
        // Clones: the caller keeps its geometries.
        remover.addAdjGeometry(below.get(), false);
        remover.addAdjGeometry(nullptr, true);
        remover.addAdjGeometry(above.get(), false);
        ASSERT_TRUE(remover.process());
        PolygonRemoveByAdjacent::GeometryList remove;
        remover.getResultRemoveline(remove);
        ASSERT_EQ(remove.size(), 1u);
        EXPECT_EQ(static_cast<const Geometries::MultiLineString*>(remove[0])->getCount(), 2u);
    }
    EXPECT_EQ(below->getGeometryType(), Geometries::GeometryType_Point);
}

// Every line lies on the polygon's boundary, and the exterior's remove and
// remain lines cover its ring once: their lengths add up to the ring's and
// no two share a stretch.
TEST(PolygonRemoveByAdjacentTest, LinesCoverTheRingOnce)
{
    struct Fixture {
        const char* name;
        const char* polygon;
        std::vector<const char*> adjacent;
    };
    const Fixture fixtures[] = {
        {"square with two neighbours", kRemoveAdjSquare,
         {"POLYGON((-1 -3, 11 -3, 11 -0.5, -1 -0.5, -1 -3))", "POLYGON((11 2, 14 2, 14 8, 11 8, 11 2))"}},
        {"L facing a neighbour across its notch", kRemoveAdjL,
         {"POLYGON((5 5, 12 5, 12 12, 5 12, 5 5))", "POINT(5 -1)"}},
        {"square with a dent", kRemoveAdjDent, {"POINT(5 -0.9)", "POINT(5 10.9)"}},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        RemoveAdjGeometry polygon = removeAdjWkt(f.polygon);
        const auto* shape = static_cast<const Geometries::Polygon*>(polygon.get());
        PolygonRemoveByAdjacent remover;
        remover.setBufferDistance(1.5);
        remover.setPolygon(shape);
        for (const char* wkt : f.adjacent)
            remover.addAdjGeometry(removeAdjWkt(wkt).release(), true);
        ASSERT_TRUE(remover.process());
        PolygonRemoveByAdjacent::GeometryList groups;
        remover.getResultRemoveline(groups);
        ASSERT_EQ(groups.size(), 1u);
        remover.getResultRemainline(groups);
        ASSERT_EQ(groups.size(), 2u);

        RemoveAdjGeometry boundary(GeometryAlgo::boundary(shape));
        RemoveAdjGeometry band(GeometryAlgo::buffer(boundary.get(), 1e-9));
        std::vector<const Geometries::LineString*> lines;
        double length = 0.0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto* multi = static_cast<const Geometries::MultiLineString*>(groups[g]);
            for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
                const Geometries::LineString* line = multi->getLineString(i);
                EXPECT_TRUE(GeometryAlgo::covers(band.get(), line)) << removeAdjLineText(line);
                length += line->getLength();
                lines.push_back(line);
            }
        }
        // At least one remove and one remain line (the square's two
        // neighbours share the corner (10, 0) and make one run).
        EXPECT_GE(lines.size(), 2u);
        EXPECT_NEAR(length, shape->getExteriorRing()->getLength(), 1e-9);
        for (std::size_t a = 0; a < lines.size(); ++a) {
            for (std::size_t b = a + 1; b < lines.size(); ++b) {
                // Null for lines that do not meet at all.
                RemoveAdjGeometry common(GeometryAlgo::intersection(lines[a], lines[b]));
                EXPECT_LT(common ? GeometryAlgo::getLength(common.get()) : 0.0, 1e-9)
                    << removeAdjLineText(lines[a]) << " and " << removeAdjLineText(lines[b]);
            }
        }
    }
}

TEST(PolygonRemoveByAdjacentTest, RepresentativePointsSitJustOutside)
{
    RemoveAdjGeometry square = removeAdjWkt("POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))");
    const auto* polygon = static_cast<const Geometries::Polygon*>(square.get());
    // The neighbour reaches into the square: its inner vertices (the first
    // twice, as the closing point) have the mean (9.5, 14 / 3), inside.
    RemoveAdjGeometry reaching = removeAdjWkt("POLYGON((9.5 4, 12 4, 12 6, 9.5 6, 9.5 4))");
    RemoveAdjGeometry far = removeAdjWkt("LINESTRING(30 30, 40 40)");
    RemoveAdjGeometry near = removeAdjWkt("LINESTRING(3 -0.5, 30 -20)");
    Geometries::GeoVectorT<Geometry*> adjacent;
    adjacent.push_back(reaching.get());
    adjacent.push_back(far.get());
    adjacent.push_back(near.get());

    Geometries::GeoVectorT<Geometries::Point> grown;
    ASSERT_TRUE(RemoveByAdjacentSteps::representativePoints(polygon, adjacent, 1.0, grown));
    // The far line has no vertex inside the grown square.
    ASSERT_EQ(grown.size(), 2u);
    const Geometries::Point inner(9.5, 14.0 / 3.0);
    EXPECT_GT(grown[0].getX(), 10.0);
    EXPECT_LE(Geometries::Point::Distance(grown[0], inner, true), 1.0 + 1e-9);
    // (3, -0.5) alone is kept; it lies in the grown square and moves
    // within its circle, staying below the square.
    EXPECT_LT(grown[1].getY(), 0.0);
    EXPECT_LE(Geometries::Point::Distance(grown[1], Geometries::Point(3, -0.5), true), 1.0 + 1e-9);

    Geometries::GeoVectorT<Geometries::Point> plain;
    ASSERT_TRUE(RemoveByAdjacentSteps::representativePoints(polygon, adjacent, 0.0, plain));
    // Distance 0: the square itself is the reference, only the reaching
    // neighbour has vertices in it, and its mean stays where it is.
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0], inner);
}

TEST(PolygonRemoveByAdjacentTest, FacingRunsFollowTheRing)
{
    typedef std::vector<std::size_t> Indices;
    struct RunCase {
        const char* name;
        Indices indices;
        std::size_t ringCount;
        std::vector<Indices> lines;
        Indices bounds;
    };
    const RunCase cases[] = {
        {"one stretch", {2, 3, 4}, 9, {{2, 3, 4}}, {2, 4}},
        {"through the start: tail, then head", {0, 1, 6, 7, 8}, 9, {{6, 7, 0, 1}}, {6, 1}},
        {"a gap: two lines", {2, 3, 5, 6}, 8, {{2, 3}, {5, 6}}, {2, 3, 5, 6}},
        {"a gap besides the start", {0, 1, 3, 4, 7}, 8, {{0, 1}, {3, 4}}, {7, 1, 3, 4}},
        {"a single point is no line", {2, 4, 5}, 8, {{4, 5}}, {4, 5}},
        {"only the start point", {0, 7}, 8, {}, {}},
        {"the whole ring", {0, 1, 2, 3, 4}, 5, {{0, 1, 2, 3, 4}}, {0, 4}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RemoveByAdjacentSteps::FacingRun> runs;
        RemoveByAdjacentSteps::facingRuns(c.indices, c.ringCount, runs);
        std::vector<Indices> lines;
        Indices bounds;
        for (const RemoveByAdjacentSteps::FacingRun& run : runs) {
            lines.push_back(run.vertices);
            bounds.push_back(run.first);
            bounds.push_back(run.last);
            EXPECT_EQ(run.wholeRing, std::string(c.name) == "the whole ring");
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(bounds, c.bounds);
    }
}

TEST(PolygonRemoveByAdjacentTest, RemainStretchesJoinNeighbouringRuns)
{
    typedef std::vector<std::size_t> Indices;
    std::vector<Indices> stretches;
    // Runs 2..3 and 5..6 on a ring of 8 points: 3..5 and round the start
    // 6, 7, 1, 2 (the closing point is not repeated).
    RemoveByAdjacentSteps::remainStretches({2, 3, 5, 6}, 8, stretches);
    EXPECT_EQ(stretches, (std::vector<Indices>{{3, 4, 5}, {6, 7, 1, 2}}));
    stretches.clear();
    // A run ending at 0's twin: nothing from the second part.
    RemoveByAdjacentSteps::remainStretches({0, 3}, 8, stretches);
    EXPECT_EQ(stretches, (std::vector<Indices>{{3, 4, 5, 6, 7}}));
    stretches.clear();
    RemoveByAdjacentSteps::remainStretches({4}, 8, stretches);
    EXPECT_TRUE(stretches.empty());
}

TEST(PolygonRemoveByAdjacentTest, FacingSetsSharingIdsMerge)
{
    typedef std::set<unsigned long long> Ids;
    // The last set joins the nearest earlier one it shares an id with;
    // that one then joins the first through the id it got.
    std::vector<Ids> sets = {{1, 2}, {5, 6}, {9}, {2, 6, 7}};
    RemoveByAdjacentSteps::mergeFacingSets(sets);
    EXPECT_EQ(sets, (std::vector<Ids>{{1, 2, 5, 6, 7}, {9}}));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
