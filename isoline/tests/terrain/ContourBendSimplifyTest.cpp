// Removing the bends of a contour where terrain lines cross it.

#include <IsolineKernel/terrain/ContourBendSimplify.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Point;
using Vel::IsolineKernel::ContourBendSimplify;
using Points = ContourBendSimplify::Points;
using Triple = ContourBendSimplify::Triple;
using Indices = ContourBendSimplify::IndexList;

// n points on a circle of radius 1000, counter-clockwise; closed adds the
// first point again (n + 1 stored points).
Points circle(int n, bool closed)
{
    Points points;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < n; ++i)
        points.emplace_back(1000.0 * std::cos(2 * pi * i / n), 1000.0 * std::sin(2 * pi * i / n));
    if (closed)
        points.push_back(points.front());
    return points;
}

Points pick(const Points& points, const std::vector<int>& indices)
{
    Points result;
    for (int i : indices)
        result.push_back(points[static_cast<std::size_t>(i)]);
    return result;
}

TEST(ContourBendSimplifyTest, RemovalTable)
{
    const Points open = circle(10, false);
    const Points ring = circle(9, true); // 10 stored points, 9 the closing one
    struct Case {
        const char* name;
        Points contour;
        std::vector<Triple> triples;
        Indices deleted;
        std::vector<int> kept; // indices of the result's points
    };
    const std::vector<Case> cases = {
        {"open bend", open, {{3, 5, 8}}, {4, 5, 6, 7}, {0, 1, 2, 3, 8, 9}},
        {"ring bend over the start", ring, {{8, 0, 2}}, {0, 1, 9}, {2, 3, 4, 5, 6, 7, 8, 2}},
        {"two bends on one contour", open, {{1, 2, 3}, {5, 7, 8}}, {2, 6, 7}, {0, 1, 3, 4, 5, 8, 9}},
        {"degenerate triple", open, {{5, 2, 5}}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Indices deleted = ContourBendSimplify::collectDeleteIndices(c.triples, c.contour.size());
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(ContourBendSimplify::generalizedContour(c.contour, deleted), pick(c.contour, c.kept));
        EXPECT_EQ(ContourBendSimplify::dealSelfIntersectContour(c.contour, c.triples, nullptr),
                  pick(c.contour, c.kept));
    }
    // A list naming every stored point leaves the contour unchanged.
    EXPECT_EQ(ContourBendSimplify::generalizedContour(ring, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), ring);
}

TEST(ContourBendSimplifyTest, RepairReplacesTheBendAndKeepsTheRingClosed)
{
    const Points ring = circle(9, true);
    const Triple bend{8, 0, 2};
    std::vector<Points> inserts;
    const Points repaired = ContourBendSimplify::replaceBends(ring, {bend}, {0}, &inserts);
    // M halfway between the apex and the chord's midpoint.
    const Point chordMid((ring[8].getX() + ring[2].getX()) / 2, (ring[8].getY() + ring[2].getY()) / 2);
    const Point m((chordMid.getX() + ring[0].getX()) / 2, (chordMid.getY() + ring[0].getY()) / 2);
    Points expected = pick(ring, {2, 3, 4, 5, 6, 7, 8});
    expected.push_back(m);
    expected.push_back(ring[2]);
    EXPECT_EQ(repaired, expected);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0], (Points{ring[8], m, ring[2]}));

    // An open bend: M takes the place of the deleted run.
    const Points open = circle(10, false);
    inserts.clear();
    const Points line = ContourBendSimplify::replaceBends(open, {{3, 5, 8}, {0, 1, 2}}, {0}, &inserts);
    const Point m2 = Point((((open[3].getX() + open[8].getX()) / 2) + open[5].getX()) / 2,
                           (((open[3].getY() + open[8].getY()) / 2) + open[5].getY()) / 2);
    EXPECT_EQ(line, (Points{open[0], open[2], open[3], m2, open[8], open[9]}));
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_EQ(inserts[1], (Points{open[0], open[2]}));
}

// A contour that dips into its own bend: removing the bend (1, 2, 3) makes
// the chord from vertex 1 to vertex 3 cut the dip 5 -> 6, so the bend is a
// crossing one and is replaced by its point (15, -5) instead. Two bends
// that share vertices are removed as one run whose chord is neither bend's
// own: that chord is the one tested.
TEST(ContourBendSimplifyTest, ChordCuttingTheRestOfTheContourIsACrossingBend)
{
    const Points dip = {{0, 0}, {10, 0}, {15, -10}, {20, 0}, {25, 5}, {15, 5}, {15, -3}, {14, 8}};
    Points dipRing = dip;
    dipRing.insert(dipRing.end(), {{0, 8}, {0, 0}});
    // The same ring stored from the apex on, so that the bend wraps.
    Points shifted(dipRing.begin() + 2, dipRing.end() - 1);
    shifted.insert(shifted.end(), dipRing.begin(), dipRing.begin() + 3);
    // Chords 1 -> 3 and 2 -> 4 pass below the dip 6 -> 7; chord 1 -> 4 cuts it.
    const Points twoBends = {{0, 0}, {10, 0}, {13, -10}, {17, -10}, {20, 0}, {25, 5}, {15, 5}, {15, -1}, {14, 8}};
    const Points ring = circle(9, true);
    struct Case {
        const char* name;
        Points contour;
        std::vector<Triple> bends;
        std::vector<std::size_t> crossing;
    };
    const std::vector<Case> cases = {
        {"open contour", dip, {{1, 2, 3}}, {0}},
        {"ring", dipRing, {{1, 2, 3}}, {0}},
        {"ring, bend over the start", shifted, {{8, 0, 1}}, {0}},
        {"chord crossing nothing", ring, {{8, 0, 2}}, {}},
        {"bend at the open end", dip, {{0, 2, 3}}, {0}},
        {"bends sharing vertices", twoBends, {{1, 2, 3}, {2, 3, 4}}, {0, 1}},
        {"one of them alone", twoBends, {{1, 2, 3}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContourBendSimplify::getSelfIntersectIndex(c.contour, c.bends), c.crossing);
    }
    std::vector<Points> inserts;
    EXPECT_EQ(ContourBendSimplify::dealSelfIntersectContour(dip, {{1, 2, 3}}, &inserts),
              (Points{dip[0], dip[1], {15, -5}, dip[3], dip[4], dip[5], dip[6], dip[7]}));
    EXPECT_EQ(inserts, (std::vector<Points>{{dip[1], {15, -5}, dip[3]}}));
    // The run's insert line goes over both replacement points.
    inserts.clear();
    const Points joined = ContourBendSimplify::dealSelfIntersectContour(twoBends, {{1, 2, 3}, {2, 3, 4}}, &inserts);
    ASSERT_EQ(joined.size(), twoBends.size());
    EXPECT_EQ(inserts, (std::vector<Points>{{twoBends[1], joined[2], joined[3], twoBends[4]}}));
    const Points repairedRing = ContourBendSimplify::dealSelfIntersectContour(dipRing, {{1, 2, 3}}, nullptr);
    EXPECT_TRUE(ContourBendSimplify::isClosed(repairedRing));
    EXPECT_EQ(repairedRing.size(), dipRing.size());
}

TEST(ContourBendSimplifyTest, ChordsOfDeletionRuns)
{
    const Points ring = circle(9, true);
    // {0, 1, 9} is one run over the start of the ring: one chord 8 -> 2.
    EXPECT_EQ(ContourBendSimplify::getContourInsert(ring, {0, 1, 9}), (std::vector<Points>{{ring[8], ring[2]}}));
    EXPECT_EQ(ContourBendSimplify::getContourInsert(ring, {2, 3, 6}),
              (std::vector<Points>{{ring[5], ring[7]}, {ring[1], ring[4]}}));
    EXPECT_TRUE(ContourBendSimplify::getContourInsert(ring, {}).empty());
    // Without crossings the insert lines are those chords.
    std::vector<Points> inserts;
    ContourBendSimplify::dealSelfIntersectContour(ring, {{8, 0, 2}}, &inserts);
    EXPECT_EQ(inserts, (std::vector<Points>{{ring[8], ring[2]}}));
}

TEST(ContourBendSimplifyTest, BendAtAPointWithinTheMatchDistance)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : circle(10, false))
        vertices.push_back(p);
    std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer> line(
        Geometries::GeometryFactory::createLineString(vertices));
    const Point apex = line->getPoint(5);
    Triple triple{};
    // A small tolerance keeps every vertex.
    ASSERT_TRUE(ContourBendSimplify::getIndexGroup(Point(apex.getX() + 0.009, apex.getY()), line.get(), 1.0, triple));
    EXPECT_EQ(triple, (Triple{4, 5, 6}));
    EXPECT_FALSE(ContourBendSimplify::getIndexGroup(Point(apex.getX() + 0.011, apex.getY()), line.get(), 1.0, triple));
}

} // namespace
