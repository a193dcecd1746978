#include "triangulate/TriangulationTestSupport.h"

#include <Algorithm/triangulate/Delaunay.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace Vel {
namespace Algorithm {
namespace {

using namespace TriTest;

typedef Delaunay::DelaunayTriangulation Record;

// The same triangles, in both list forms.
void expectSameTriangles(const Record& r, const Record& expected)
{
    EXPECT_EQ(r.triangleCount, expected.triangleCount);
    ASSERT_EQ(r.flatTriangles.size(), expected.flatTriangles.size());
    for (std::size_t k = 0; k < r.flatTriangles.size(); ++k)
        EXPECT_EQ(r.flatTriangles[k], expected.flatTriangles[k]);
    ASSERT_EQ(r.triangles.size(), expected.triangles.size());
    for (std::size_t t = 0; t < r.triangles.size(); ++t) {
        ASSERT_EQ(r.triangles[t].size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(r.triangles[t][i], expected.triangles[t][i]);
    }
}

// Centroid of triangle t of the record.
Point centroid(const Record& r, unsigned long long t)
{
    const Point a = recordPoint(r, r.triangles[t][0]);
    const Point b = recordPoint(r, r.triangles[t][1]);
    const Point c = recordPoint(r, r.triangles[t][2]);
    return Point((a.getX() + b.getX() + c.getX()) / 3.0, (a.getY() + b.getY() + c.getY()) / 3.0);
}

TEST(DelaunayTest, SquareRingAsConstrainedHull)
{
    Delaunay d;
    d.addLinearRing(ring(square(0, 0, 10)).get(), -1.0, true);
    const Record& r = *d.getDelaunayTriangulation();
    ASSERT_EQ(r.points.size(), 4u);
    ASSERT_EQ(r.constrainLines.size(), 1u);
    EXPECT_EQ(std::vector<unsigned long long>(r.constrainLines[0].begin(), r.constrainLines[0].end()),
              (std::vector<unsigned long long>{0, 1, 2, 3, 0}));

    d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    ASSERT_EQ(r.triangleCount, 2);
    expectConsistentRecord(r);
    for (unsigned long long t = 0; t < 2; ++t) {
        int none = 0;
        int other = 0;
        for (int i = 0; i < 3; ++i) {
            none += r.neighbors[t][i] == Delaunay::NO_NEIGHBOR;
            other += r.neighbors[t][i] == 1 - t;
        }
        EXPECT_EQ(none, 2);
        EXPECT_EQ(other, 1);
    }
    ASSERT_EQ(r.constrainLines.size(), 1u);
    EXPECT_EQ(r.constrainLines[0].size(), 8u);
    const std::set<std::pair<unsigned long long, unsigned long long> > sides{{0, 1}, {1, 2}, {2, 3}, {0, 3}};
    EXPECT_EQ(segmentSet(r), sides);
    EXPECT_DOUBLE_EQ(totalArea(r), 100.0);
}

TEST(DelaunayTest, ClosedRingOfNPointsGivesTwoIndicesPerSide)
{
    Coords hexagon;
    for (int i = 0; i <= 6; ++i)
        hexagon.push_back(XY(std::cos(i % 6 * M_PI / 3), std::sin(i % 6 * M_PI / 3)));
    Delaunay d(ring(hexagon).get());
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    const Record& r = *d.getDelaunayTriangulation();
    EXPECT_EQ(r.triangleCount, 4);
    ASSERT_EQ(r.constrainLines.size(), 1u);
    EXPECT_EQ(r.constrainLines[0].size(), 12u);
    expectConsistentRecord(r);
}

// A polygon with a square hole in its middle; its hole point lies in the hole.
class DelaunayHoleTest : public ::testing::TestWithParam<std::tuple<int, bool, bool> > {};

TEST_P(DelaunayHoleTest, HoleIsCutOnlyByHolePointRuns)
{
    const Delaunay::DelaunayType type = static_cast<Delaunay::DelaunayType>(std::get<0>(GetParam()));
    const bool holePoints = std::get<1>(GetParam());
    const bool holeEmpty = std::get<2>(GetParam());
    Owned<Geometries::Polygon> p = polygon(square(0, 0, 30), {square(10, 10, 10)});
    Delaunay d;
    d.addPolygon(p.get(), -1.0, true, holePoints);
    d.buildDelaunayTriangulation(type);
    const Record& r = *d.getDelaunayTriangulation();
    expectConsistentRecord(r);
    int inHole = 0;
    for (unsigned long long t = 0; t < r.triangles.size(); ++t) {
        const Point c = centroid(r, t);
        inHole += c.getX() > 10 && c.getX() < 20 && c.getY() > 10 && c.getY() < 20;
    }
    if (holeEmpty) {
        EXPECT_EQ(inHole, 0);
        EXPECT_NEAR(totalArea(r), 800.0, 1e-9);
    } else {
        EXPECT_GT(inHole, 0);
        EXPECT_NEAR(totalArea(r), 900.0, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, DelaunayHoleTest,
                         ::testing::Values(std::make_tuple(2, true, true),    // removed through the hole point
                                           std::make_tuple(3, true, true),    // conforming, likewise
                                           std::make_tuple(1, true, false),   // hull kept: hole meshed
                                           std::make_tuple(2, false, false),  // no hole point: meshed
                                           std::make_tuple(7, true, false))); // caller's "nzQ": no segments

TEST(DelaunayTest, OutsideOfConcavePolygonIsRemovedWithoutHull)
{
    // An L: its convex hull adds the corner square (10..20, 10..20).
    const Coords l = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}};
    for (int type : {1, 2}) {
        Delaunay d(polygon(l).get());
        d.buildDelaunayTriangulation(static_cast<Delaunay::DelaunayType>(type));
        EXPECT_NEAR(totalArea(*d.getDelaunayTriangulation()), type == 1 ? 350.0 : 300.0, 1e-9) << type;
    }
}

TEST(DelaunayTest, DuplicatePointsAreMergedAndConstraintsRenamed)
{
    Delaunay d;
    d.addPoints(points({{0, 0}, {10, 0}, {10, 10}, {0, 0}, {0, 10}}));
    Delaunay::IndexLists lines;
    lines.push_back(indices({3, 1}));  // names the copy of point 0
    lines.push_back(indices({4, 2}));  // names a point after the copy
    d.addConstrainLine(lines);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    const Record& r = *d.getDelaunayTriangulation();
    ASSERT_EQ(r.points.size(), 4u);
    EXPECT_EQ(r.points[3], Point(0, 10));
    EXPECT_EQ(r.triangleCount, 2);
    expectConsistentRecord(r);
    const std::set<std::pair<unsigned long long, unsigned long long> > expected{{0, 1}, {2, 3}};
    EXPECT_EQ(segmentSet(r), expected);
}

TEST(DelaunayTest, MergeKeepsTheFirstOfEveryGroupInInputOrder)
{
    // Points drawn from a 6 x 6 grid, so most come several times; the lines
    // name random points. Reference: the first occurrence of each place.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> cell(0, 5);
    for (int attributedRun = 0; attributedRun < 2; ++attributedRun) {
        std::vector<XY> drawn;
        for (int i = 0; i < 120; ++i)
            drawn.push_back(XY(cell(random), cell(random)));
        std::vector<XY> firsts;
        std::vector<unsigned long long> position;
        for (const XY& p : drawn) {
            const auto at = std::find(firsts.begin(), firsts.end(), p);
            position.push_back(at - firsts.begin());
            if (at == firsts.end())
                firsts.push_back(p);
        }
        Delaunay d;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            d.addPoint(Point(drawn[i].first, drawn[i].second), attributedRun ? static_cast<double>(i) : -1.0);
        Delaunay::IndexLists lines;
        std::uniform_int_distribution<int> any(0, 119);
        const unsigned long long a = any(random), b = any(random), c = any(random);
        lines.push_back(indices({a, b, c}));
        d.addConstrainLine(lines);
        d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
        const Record& r = *d.getDelaunayTriangulation();
        ASSERT_EQ(recordPointCount(r), firsts.size());
        for (std::size_t k = 0; k < firsts.size(); ++k)
            EXPECT_EQ(recordPoint(r, k), Point(firsts[k].first, firsts[k].second));
        if (attributedRun) {
            // A survivor keeps its own attribute: the index it was drawn at.
            for (std::size_t k = 0; k < firsts.size(); ++k)
                EXPECT_EQ(drawn[static_cast<std::size_t>(r.pointZs[k].getZ())], firsts[k]);
        }
        EXPECT_GT(r.triangleCount, 0);
        expectConsistentRecord(r);
        // Type 0 ignores segments: the renamed lines give way to none.
        EXPECT_TRUE(r.constrainLines.empty());

        // The same lines run as type 1 come back renamed, as mesh segments.
        Delaunay e;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            e.addPoint(Point(drawn[i].first, drawn[i].second), -1.0);
        e.addConstrainLine(lines);
        e.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
        const std::set<std::pair<unsigned long long, unsigned long long> > segments =
            segmentSet(*e.getDelaunayTriangulation());
        for (const auto& pair : {std::make_pair(position[a], position[b]), std::make_pair(position[b], position[c])}) {
            if (pair.first == pair.second)
                continue;
            // A segment through other grid points is cut there; its ends
            // still appear as ends of pieces.
            bool first = false, second = false;
            for (const auto& s : segments) {
                first = first || s.first == pair.first || s.second == pair.first;
                second = second || s.first == pair.second || s.second == pair.second;
            }
            EXPECT_TRUE(first && second);
        }
    }
}

TEST(DelaunayTest, CrossingSegmentsMeetInAnAddedPoint)
{
    Delaunay d;
    d.addPoints(points({{0, 0}, {10, 0}, {10, 10}, {0, 0}, {0, 10}}));
    Delaunay::IndexLists lines;
    lines.push_back(indices({3, 2}));
    lines.push_back(indices({4, 1}));
    d.addConstrainLine(lines);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    const Record& r = *d.getDelaunayTriangulation();
    // The copy of point 0 is gone; point 4 became 3; the crossing is point 4.
    ASSERT_EQ(r.points.size(), 5u);
    EXPECT_EQ(r.points[3], Point(0, 10));
    EXPECT_EQ(r.points[4], Point(5, 5));
    EXPECT_EQ(r.triangleCount, 4);
    expectConsistentRecord(r);
    const std::set<std::pair<unsigned long long, unsigned long long> > pieces{{0, 4}, {2, 4}, {3, 4}, {1, 4}};
    EXPECT_EQ(segmentSet(r), pieces);
}

TEST(DelaunayTest, SplitSegmentsEndAtACrossing)
{
    // Two segments crossing at a point no halving reaches: the split run
    // halves towards the crossing a bounded number of times, then lets the
    // crossing itself be inserted.
    Delaunay d(points({{0, 0}, {10, 3}, {3, -5}, {4, 10}, {-5, -5}, {15, -5}, {15, 15}, {-5, 15}}));
    Delaunay::IndexLists lines;
    lines.push_back(indices({0, 1}));
    lines.push_back(indices({2, 3}));
    d.addConstrainLine(lines);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_SplitSegmentsHull);
    const Record& r = *d.getDelaunayTriangulation();
    expectConsistentRecord(r);
    EXPECT_NEAR(totalArea(r), 400.0, 1e-9);
    ASSERT_GT(r.points.size(), 8u);
    EXPECT_LT(r.points.size(), 8u + 2 * 26u);
    for (std::size_t i = 8; i < r.points.size(); ++i) {
        const Point& p = r.points[i];
        const double onFirst = std::fabs(signedArea(Point(0, 0), Point(10, 3), p));
        const double onSecond = std::fabs(signedArea(Point(3, -5), Point(4, 10), p));
        EXPECT_LT(std::min(onFirst, onSecond), 1e-9) << i;
    }
    // Every piece of the two segments is a segment of the mesh.
    double length = 0.0;
    for (const auto& s : segmentSet(r))
        length += std::sqrt(Point::Distance(r.points[s.first], r.points[s.second], false));
    EXPECT_NEAR(length, std::sqrt(109.0) + std::sqrt(226.0), 1e-6);
}

// Two squares of side 32 touching along a wall (B's lower corner at (32,
// bLow)), turned by an angle and moved far from the origin as projected
// map coordinates are, each ring densified at 5 from its corners as a
// generator densifies its sources: the two copies of the wall, densified
// from opposite ends, get their points at different places along it, and
// where the wall is slanted each point lies a hair off the other copy.
// The split run used to halve such pieces at every scale and ran out of
// memory; the conforming run crashed.
TEST(DelaunayTest, TouchingDensifiedOutlinesShareOneWall)
{
    struct Case {
        const char* label;
        double degrees;
        double bLow;
        double bSide;
    };
    const Case cases[] = {{"slanted, whole wall", 23, 0, 32},
                          {"axis-parallel, whole wall", 0, 0, 32},
                          {"slanted, part of the wall", 23, 10, 32},
                          {"slanted, inside the wall", 7, 8, 16}};
    const double step = 5;
    for (const Case& c : cases) {
        const double angle = c.degrees * M_PI / 180;
        const auto world = [&](double u, double v) {
            return XY(540000 + u * std::cos(angle) - v * std::sin(angle),
                      5232000 + u * std::sin(angle) + v * std::cos(angle));
        };
        const auto local = [&](const Point& p) {
            const double x = p.getX() - 540000;
            const double y = p.getY() - 5232000;
            return XY(x * std::cos(angle) + y * std::sin(angle), -x * std::sin(angle) + y * std::cos(angle));
        };
        const auto densified = [&](const Coords& corners) {
            Coords ring;
            for (std::size_t k = 0; k < corners.size(); ++k) {
                const XY& p = corners[k];
                const XY& q = corners[(k + 1) % corners.size()];
                const double length = std::hypot(q.first - p.first, q.second - p.second);
                for (double s = 0; s < length - 1e-9; s += step)
                    ring.push_back(XY(p.first + s / length * (q.first - p.first),
                                      p.second + s / length * (q.second - p.second)));
            }
            ring.push_back(ring.front());
            return ring;
        };
        const double b0 = c.bLow;
        const double b1 = c.bLow + c.bSide;
        const Coords a = densified({world(0, 0), world(32, 0), world(32, 32), world(0, 32)});
        const Coords b = densified({world(32, b0), world(32 + c.bSide, b0), world(32 + c.bSide, b1), world(32, b1)});
        const double shared = std::min(b1, 32.0) - std::max(b0, 0.0);
        for (Delaunay::DelaunayType type :
             {Delaunay::DelaunayType_SplitSegmentsHull, Delaunay::DelaunayType_ConformingHull}) {
            const bool conforming = type == Delaunay::DelaunayType_ConformingHull;
            SCOPED_TRACE(std::string(c.label) + (conforming ? ", conforming" : ", split"));
            Delaunay d;
            d.addPolygon(polygon(a).get(), -1.0, true, false);
            d.addPolygon(polygon(b).get(), -1.0, true, false);
            d.buildDelaunayTriangulation(type);
            const Record& r = *d.getDelaunayTriangulation();
            expectConsistentRecord(r);
            ASSERT_GT(r.triangleCount, 0);
            // Points of the two rings at one place (a hair apart where
            // slanted) are one point, and every piece between the points
            // of both walls is an edge already: the run adds none.
            std::set<std::pair<long long, long long> > places;
            for (const Coords* ring : {&a, &b}) {
                for (std::size_t k = 0; k + 1 < ring->size(); ++k) {
                    const XY m = local(Point((*ring)[k].first, (*ring)[k].second));
                    places.insert(std::make_pair(std::llround(m.first * 1e6), std::llround(m.second * 1e6)));
                }
            }
            EXPECT_EQ(r.points.size(), places.size());

            double inside = 0;
            for (unsigned long long t = 0; t < r.triangles.size(); ++t) {
                const XY m = local(centroid(r, t));
                const bool inA = m.first < 32 && m.second < 32;
                const bool inB = m.first > 32 && m.second > b0 && m.second < b1 && m.first < 32 + c.bSide;
                if (inA || inB)
                    inside += signedArea(recordPoint(r, r.triangles[t][0]), recordPoint(r, r.triangles[t][1]),
                                         recordPoint(r, r.triangles[t][2]));
            }
            EXPECT_NEAR(inside, 32 * 32 + c.bSide * c.bSide, 1e-6);

            // Each listed segment is an edge of the mesh, listed once; the
            // wall is one chain, so the segments add up to both perimeters
            // less the stretch they share.
            std::set<std::pair<unsigned long long, unsigned long long> > edges;
            for (const auto& corners : r.triangles) {
                for (int i = 0; i < 3; ++i)
                    edges.insert(std::minmax(corners[i], corners[(i + 1) % 3]));
            }
            ASSERT_EQ(r.constrainLines.size(), 1u);
            const Delaunay::IndexList& list = r.constrainLines[0];
            double length = 0;
            for (std::size_t k = 0; k + 1 < list.size(); k += 2) {
                EXPECT_EQ(edges.count(std::minmax(list[k], list[k + 1])), 1u) << k;
                length += std::sqrt(Point::Distance(recordPoint(r, list[k]), recordPoint(r, list[k + 1]), false));
            }
            EXPECT_EQ(segmentSet(r).size(), list.size() / 2);
            EXPECT_NEAR(length, 4 * 32 + 4 * c.bSide - shared, 1e-6);
        }
    }
}

TEST(DelaunayTest, ConsecutiveEqualIndicesGiveNoSegment)
{
    Delaunay d;
    d.addPoints(points({{0, 0}, {10, 0}, {5, 8}}));
    Delaunay::IndexLists lines;
    lines.push_back(indices({0, 0, 1, 1}));
    d.addConstrainLine(lines);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    const Record& r = *d.getDelaunayTriangulation();
    ASSERT_EQ(r.constrainLines.size(), 1u);
    EXPECT_EQ(r.constrainLines[0].size(), 2u);
}

TEST(DelaunayTest, RunsThatBuildNothing)
{
    {   // Two points: nothing is called; the constraint line stays.
        Delaunay d(line({{0, 0}, {1, 1}}).get());
        d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
        const Record& r = *d.getDelaunayTriangulation();
        EXPECT_EQ(r.triangleCount, 0);
        EXPECT_TRUE(r.triangles.empty());
        EXPECT_EQ(r.constrainLines.size(), 1u);
    }
    {   // Three copies of one point are one point.
        Delaunay d(points({{1, 1}, {1, 1}, {1, 1}}));
        d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
        EXPECT_EQ(d.getDelaunayTriangulation()->triangleCount, 0);
        EXPECT_EQ(d.getDelaunayTriangulation()->points.size(), 1u);
    }
    {   // Collinear points have no triangle.
        Delaunay d(points({{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
        d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
        EXPECT_EQ(d.getDelaunayTriangulation()->triangleCount, 0);
    }
    {   // An unknown type merges the copies, builds nothing and drops the lines.
        Delaunay d(points({{0, 0}, {1, 0}, {0, 0}, {0, 1}}));
        Delaunay::IndexLists lines;
        lines.push_back(indices({2, 3}));
        d.addConstrainLine(lines);
        d.buildDelaunayTriangulation(static_cast<Delaunay::DelaunayType>(8));
        EXPECT_EQ(d.getDelaunayTriangulation()->triangleCount, 0);
        EXPECT_EQ(d.getDelaunayTriangulation()->points.size(), 3u);
        EXPECT_TRUE(d.getDelaunayTriangulation()->constrainLines.empty());
    }
    {   // Empty input leaves the record untouched.
        Delaunay d;
        d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
        EXPECT_EQ(d.getDelaunayTriangulation()->triangleCount, 0);
    }
}

TEST(DelaunayTest, TypeAndSwitchStringSelection)
{
    const Coords pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 6}};
    struct Case {
        int type;
        const char* switches;
        bool builds;
    };
    const Case cases[] = {
        {0, nullptr, true},   {4, nullptr, true},     {7, nullptr, true},  {7, "pcnzQ", true},
        {7, "pczQn", true},   {8, nullptr, false},    {-1, nullptr, false}, {7, "pq30nzQ", false},
        {7, "pcnQ", false},   {7, "pczQ", false},     {7, "pcnzQa0.1", false}, {7, "", false},
    };
    for (const Case& c : cases) {
        Delaunay d(points(pts));
        d.buildDelaunayTriangulation(static_cast<Delaunay::DelaunayType>(c.type), c.switches);
        const Record& r = *d.getDelaunayTriangulation();
        EXPECT_EQ(r.triangleCount, c.builds ? 4 : 0) << c.type << " " << (c.switches ? c.switches : "null");
        EXPECT_EQ(r.triangles.size(), static_cast<std::size_t>(r.triangleCount));
    }
}

TEST(DelaunayTest, ConformingTypesAddPointsOnTheSegment)
{
    // The segment (5, 10) - (15, 10) has a point just above and just below
    // its middle, so no circle through its ends is empty.
    for (int type : {3, 5, 6}) {
        Delaunay d;
        d.addPolygon(polygon(square(0, 0, 20)).get(), -1.0, true, false);
        d.addLineString(line({{5, 10}, {15, 10}}).get(), -1.0, true);
        d.addPoint(Point(10, 10.5), -1.0);
        d.addPoint(Point(10, 9.5), -1.0);
        d.buildDelaunayTriangulation(static_cast<Delaunay::DelaunayType>(type));
        const Record& r = *d.getDelaunayTriangulation();
        ASSERT_GT(r.points.size(), 8u) << type;
        expectConsistentRecord(r);
        EXPECT_NEAR(totalArea(r), 400.0, 1e-9);
        std::set<unsigned long long> used;
        for (unsigned long long t = 0; t < r.triangles.size(); ++t)
            used.insert(r.triangles[t].begin(), r.triangles[t].end());
        for (unsigned long long i = 8; i < r.points.size(); ++i) {
            EXPECT_EQ(used.count(i), 1u) << type;
            EXPECT_EQ(r.points[i].getY(), 10.0) << type;
            EXPECT_GT(r.points[i].getX(), 5.0);
            EXPECT_LT(r.points[i].getX(), 15.0);
        }
        // The segment comes back as consecutive pieces from 4 to 5.
        const std::set<std::pair<unsigned long long, unsigned long long> > segments = segmentSet(r);
        EXPECT_EQ(segments.size(), 4u + 1u + (r.points.size() - 8u)) << type;
    }
}

TEST(DelaunayTest, AddedPointsInterpolateTheAttribute)
{
    GeoVectorT<PointZ> pts;
    for (const PointZ& p : {PointZ(0, 0, 1), PointZ(20, 0, 1), PointZ(20, 20, 1), PointZ(0, 20, 1),
                            PointZ(5, 10, 0), PointZ(15, 10, 10), PointZ(10, 10.5, 3), PointZ(10, 9.5, 3)})
        pts.push_back(p);
    Delaunay::IndexLists lines;
    lines.push_back(indices({0, 1, 2, 3, 0}));
    lines.push_back(indices({4, 5}));
    Delaunay d(pts, lines);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConformingHull);
    const Record& r = *d.getDelaunayTriangulation();
    EXPECT_TRUE(r.points.empty());
    ASSERT_GT(r.pointZs.size(), 8u);
    expectConsistentRecord(r);
    for (unsigned long long i = 8; i < r.pointZs.size(); ++i)
        EXPECT_NEAR(r.pointZs[i].getZ(), r.pointZs[i].getX() - 5.0, 1e-9);
    // The measures read the attributed list the run used.
    double area = 0.0;
    for (unsigned long long t = 0; t < r.triangles.size(); ++t)
        area += cacDelaunayTriangleArea(t, d);
    EXPECT_NEAR(area, 400.0, 1e-9);
    EXPECT_EQ(cacDelaunayTriangleArea(r.triangles.size(), d), 0.0);
    EXPECT_EQ(cacDelaunayTriangleCenter(r.triangles.size(), d), nullptr);
}

TEST(DelaunayTest, RunWithoutClearDataKeepsOnlyItsOwnTriangles)
{
    Delaunay d(points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 4}}));
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    ASSERT_EQ(d.getDelaunayTriangulation()->triangleCount, 4);
    // The copy shortens the list again at the next run: old triangles would
    // name point 4, which no longer is (3, 4) after a further merge below.
    d.addPoint(Point(0, 0), -1.0);
    d.addPoint(Point(20, 5), -1.0);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    const Record& r = *d.getDelaunayTriangulation();
    EXPECT_EQ(r.points.size(), 6u);
    expectConsistentRecord(r);
    EXPECT_NEAR(totalArea(r), 100.0 + 50.0, 1e-9);
}

// Flat lists carry exactly the values of the per-triangle lists, for plain,
// constrained (with a crossing added) and outside-removed runs, and a flat
// run after a nested one on the same object leaves no stale nested lists.
TEST(DelaunayTest, FlatListsHoldThePerTriangleValues)
{
    const Coords l = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}};
    struct Case {
        Delaunay::DelaunayType type;
        bool lShape;
    };
    for (const Case& c : {Case{Delaunay::DelaunayType_Points, false}, Case{Delaunay::DelaunayType_ConstrainedHull, false},
                          Case{Delaunay::DelaunayType_Constrained, true}}) {
        auto fill = [&](Delaunay& d) {
            if (c.lShape) {
                d.addPolygon(polygon(l).get(), -1.0, true, false);
                d.addPoint(Point(3, 4), -1.0);
                return;
            }
            d.addPoints(points({{0, 0}, {10, 0}, {10, 10}, {0, 0}, {0, 10}, {4, 7}, {8, 1}}));
            Delaunay::IndexLists lines;
            lines.push_back(indices({3, 2}));
            lines.push_back(indices({4, 1}));
            d.addConstrainLine(lines);
        };
        // Both run twice: a run renames its input (merged points, segment
        // pairs), so only second runs see the same input.
        Delaunay nested;
        fill(nested);
        nested.buildDelaunayTriangulation(c.type);
        nested.buildDelaunayTriangulation(c.type);
        Delaunay flat;
        fill(flat);
        flat.buildDelaunayTriangulation(c.type);
        ASSERT_FALSE(flat.getDelaunayTriangulation()->triangles.empty());
        flat.setFlatLists(true);
        flat.buildDelaunayTriangulation(c.type);
        const Record& n = *nested.getDelaunayTriangulation();
        const Record& f = *flat.getDelaunayTriangulation();
        ASSERT_GT(n.triangleCount, 1) << c.type;
        EXPECT_EQ(f.triangleCount, n.triangleCount) << c.type;
        EXPECT_TRUE(f.triangles.empty() && f.neighbors.empty()) << c.type;
        EXPECT_TRUE(n.flatTriangles.empty() && n.flatNeighbors.empty()) << c.type;
        ASSERT_EQ(f.points.size(), n.points.size()) << c.type;
        for (std::size_t k = 0; k < n.points.size(); ++k)
            EXPECT_EQ(f.points[k], n.points[k]) << c.type;
        ASSERT_EQ(f.flatTriangles.size(), 3 * n.triangles.size()) << c.type;
        ASSERT_EQ(f.flatNeighbors.size(), 3 * n.neighbors.size()) << c.type;
        for (std::size_t t = 0; t < n.triangles.size(); ++t) {
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(f.flatTriangles[3 * t + i], n.triangles[t][i]) << c.type << " triangle " << t;
                EXPECT_EQ(Delaunay::widen(f.flatNeighbors[3 * t + i]), n.neighbors[t][i]) << c.type << " triangle " << t;
            }
            EXPECT_EQ(cacDelaunayTriangleArea(t, flat), cacDelaunayTriangleArea(t, nested)) << c.type;
        }
        flat.clearData();
        EXPECT_TRUE(f.flatTriangles.empty() && f.flatNeighbors.empty() && f.triangleCount == 0);
    }
}

// Letting go of the triangles keeps the input of the run: the next run
// builds the same triangles again.
TEST(DelaunayTest, ReleasedTrianglesLeaveTheInput)
{
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        Delaunay d(polygon({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}}).get());
        d.setFlatLists(flat);
        d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
        const Record before = *d.getDelaunayTriangulation();
        ASSERT_GT(before.triangleCount, 1);
        d.releaseTriangles();
        const Record& r = *d.getDelaunayTriangulation();
        EXPECT_EQ(r.triangleCount, 0);
        EXPECT_TRUE(r.triangles.empty() && r.neighbors.empty() && r.flatTriangles.empty() &&
                    r.flatNeighbors.empty() && r.flatEdgeMarks.empty());
        ASSERT_EQ(r.points.size(), before.points.size());
        EXPECT_EQ(r.constrainLines.size(), before.constrainLines.size());
        d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
        expectSameTriangles(r, before);
    }
}

// Letting go of the segments keeps the points: the next run builds the
// triangulation of the points alone, as an object given only the points
// does, and lists no segment.
TEST(DelaunayTest, ReleasedSegmentsLeaveThePoints)
{
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        // The notch makes the constrained triangles differ from the
        // unconstrained ones.
        Delaunay d(polygon({{0, 0}, {20, 0}, {20, 10}, {11, 9}, {10, 20}, {0, 20}, {0, 0}}).get());
        d.setFlatLists(flat);
        d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
        const Record before = *d.getDelaunayTriangulation();
        ASSERT_FALSE(before.constrainLines.empty());
        d.releaseSegments();
        const Record& r = *d.getDelaunayTriangulation();
        EXPECT_TRUE(r.constrainLines.empty());
        ASSERT_EQ(r.points.size(), before.points.size());
        for (std::size_t i = 0; i < r.points.size(); ++i)
            EXPECT_EQ(r.points[i], before.points[i]);

        Delaunay pointsOnly(r.points);
        pointsOnly.setFlatLists(flat);
        pointsOnly.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
        d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
        EXPECT_TRUE(r.constrainLines.empty());
        expectSameTriangles(r, *pointsOnly.getDelaunayTriangulation());
    }
}

TEST(DelaunayTest, BothPointListsFilledIsRefused)
{
    Delaunay d;
    d.addPoints(points({{0, 0}, {10, 0}, {0, 10}}));
    d.addPoint(Point(5, 5), 2.0);
    d.addPoint(Point(6, 5), 2.0);
    d.addPoint(Point(5, 6), 2.0);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    const Record& r = *d.getDelaunayTriangulation();
    EXPECT_EQ(r.triangleCount, 0);
    EXPECT_TRUE(r.triangles.empty());
    EXPECT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.pointZs.size(), 3u);
    EXPECT_NE(d.getLastMessage(), "");
}

TEST(DelaunayTest, NonFiniteCoordinateIsRefused)
{
    Delaunay d(points({{0, 0}, {10, 0}, {0, 10}, {std::numeric_limits<double>::quiet_NaN(), 1}}));
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    EXPECT_EQ(d.getDelaunayTriangulation()->triangleCount, 0);
    EXPECT_EQ(d.getDelaunayTriangulation()->points.size(), 4u);
    EXPECT_NE(d.getLastMessage().find("not finite"), std::string::npos) << d.getLastMessage();
    // A run that builds clears the reason.
    d.clearData();
    d.addPoints(points({{0, 0}, {10, 0}, {0, 10}}));
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    EXPECT_EQ(d.getDelaunayTriangulation()->triangleCount, 1);
    EXPECT_EQ(d.getLastMessage(), "");
}

// A crossing vertex takes the attribute interpolated along the first
// segment that holds it, measured from that segment's own start: two
// segments each cut once, whose attributes both grow as x - 5.
TEST(DelaunayTest, CrossingPointsInterpolateAlongTheirFirstSegment)
{
    GeoVectorT<PointZ> pts;
    for (const PointZ& p : {PointZ(0, 0, 1), PointZ(20, 0, 1), PointZ(20, 20, 1), PointZ(0, 20, 1),
                            PointZ(5, 10, 0), PointZ(15, 10, 10), PointZ(10, 5, 3), PointZ(10, 15, 3),
                            PointZ(5, 4, 0), PointZ(15, 4, 10), PointZ(12, 2, 3), PointZ(12, 6, 3)})
        pts.push_back(p);
    Delaunay::IndexLists lines;
    lines.push_back(indices({0, 1, 2, 3, 0}));
    for (unsigned long long a = 4; a < 12; a += 2)
        lines.push_back(indices({a, a + 1}));
    Delaunay d(pts, lines);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    const Record& r = *d.getDelaunayTriangulation();
    ASSERT_EQ(r.pointZs.size(), 14u);
    expectConsistentRecord(r);
    for (unsigned long long i = 12; i < r.pointZs.size(); ++i)
        EXPECT_NEAR(r.pointZs[i].getZ(), r.pointZs[i].getX() - 5.0, 1e-9) << i;
}

TEST(DelaunayTest, AttributeConventionAndIndexBase)
{
    Delaunay d;
    d.addPoint(Point(1, 2), 2.5);
    d.addPoint(Point(3, 4), -1.0);
    const Record& r = *d.getDelaunayTriangulation();
    ASSERT_EQ(r.pointZs.size(), 1u);
    EXPECT_EQ(r.pointZs[0].getZ(), 2.5);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_EQ(r.points[0], Point(3, 4));

    // Indices continue the plain list.
    d.addLineString(line({{5, 5}, {6, 6}}).get(), -1.0, true);
    ASSERT_EQ(r.constrainLines.size(), 1u);
    EXPECT_EQ(r.constrainLines[0][0], 1u);
    EXPECT_EQ(r.constrainLines[0][1], 2u);

    // Null geometries and Z types add nothing; a collection adds its members.
    d.clearData();
    d.addGeometry(nullptr, -1.0, true, true);
    Geometries::GeometryCollection* c = GeometryFactory::createGeometryCollection();
    c->addGeometry(GeometryFactory::createPoint(1, 1), true);
    c->addGeometry(GeometryFactory::createLineString(points({{0, 0}, {2, 0}})), true);
    c->addGeometry(GeometryFactory::createLineStringZ(), true);
    d.addGeometry(c, -1.0, true, false);
    GeometryFactory::destoryGeometry(c);
    EXPECT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.constrainLines.size(), 1u);
}

// The count a caller reserves room by is the number of points addGeometry
// adds, for every geometry type, closed and unclosed rings, holes and
// nested members included, in either point list.
TEST(DelaunayTest, CountedPointsAreThePointsAdded)
{
    using Geometries::Geometry;
    const auto owned = [](Geometry* g) { return std::shared_ptr<Geometry>(g, GeometryFactory::destoryGeometry); };
    const auto multiPolygon = [&]() {
        Geometries::MultiPolygon* m = GeometryFactory::createMultiPolygon();
        m->addPolygon(*polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {{{1, 1}, {2, 1}, {2, 2}, {1, 1}}}));
        m->addPolygon(*polygon({{10, 0}, {14, 0}, {14, 4}}));
        return owned(m);
    };
    const auto multiPoint = [&]() {
        Geometries::MultiPoint* m = GeometryFactory::createMultiPoint();
        m->addPoint(1, 1);
        m->addPoint(2, 2);
        return owned(m);
    };
    const auto multiLine = [&]() {
        Geometries::MultiLineString* m = GeometryFactory::createMultiLineString();
        m->addLineString(*line({{0, 0}, {1, 0}, {2, 1}}));
        m->addLineString(*line({{5, 5}, {6, 6}}));
        return owned(m);
    };
    const auto collection = [&]() {
        Geometries::GeometryCollection* c = GeometryFactory::createGeometryCollection();
        c->addGeometry(GeometryFactory::createPoint(1, 1), true);
        c->addGeometry(GeometryFactory::createLineString(points({{0, 0}, {2, 0}})), true);
        c->addGeometry(GeometryFactory::createLineStringZ(), true);
        c->addGeometry(polygon({{0, 0}, {3, 0}, {0, 3}, {0, 0}})->clone(), true);
        return owned(c);
    };
    const struct {
        const char* name;
        std::shared_ptr<Geometry> geometry;
    } cases[] = {
        {"null", nullptr},
        {"point", owned(GeometryFactory::createPoint(1, 2))},
        {"line", owned(line({{0, 0}, {1, 0}, {1, 1}})->clone())},
        {"closed ring", owned(ring({{0, 0}, {4, 0}, {4, 4}, {0, 0}})->clone())},
        {"unclosed ring", owned(ring({{0, 0}, {4, 0}, {4, 4}})->clone())},
        {"ring of one repeated point", owned(ring({{3, 3}, {3, 3}})->clone())},
        {"empty ring", owned(ring({})->clone())},
        {"polygon with holes",
         owned(polygon({{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}},
                       {{{1, 1}, {2, 1}, {2, 2}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}}})
                   ->clone())},
        {"multipolygon", multiPolygon()},
        {"multipoint", multiPoint()},
        {"multilinestring", multiLine()},
        {"collection", collection()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const double value : {-1.0, 2.0}) {
            Delaunay d;
            d.addGeometry(c.geometry.get(), value, true, false);
            const Record& r = *d.getDelaunayTriangulation();
            const std::size_t added = value == -1.0 ? r.points.size() : r.pointZs.size();
            EXPECT_EQ(Delaunay::countGeometryPoints(c.geometry.get()), added);
        }
    }
}

TEST(DelaunayTest, DegenerateRingsLoseNoPoint)
{
    Delaunay d;
    // A ring that was never closed keeps its last vertex and still closes.
    d.addLinearRing(ring({{0, 0}, {10, 0}, {10, 10}}).get(), -1.0, true);
    const Record& r = *d.getDelaunayTriangulation();
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_EQ(std::vector<unsigned long long>(r.constrainLines[0].begin(), r.constrainLines[0].end()),
              (std::vector<unsigned long long>{0, 1, 2, 0}));
    // An empty ring adds nothing and removes nothing.
    d.addLinearRing(ring({}).get(), -1.0, true);
    EXPECT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.constrainLines.size(), 1u);
}

TEST(DelaunayTest, HolePointOfARing)
{
    Point p;
    EXPECT_FALSE(cacLinearRingHolePoint(nullptr, p));
    EXPECT_FALSE(cacLinearRingHolePoint(ring({{0, 0}, {1, 0}, {0, 0}}).get(), p));

    ASSERT_TRUE(cacLinearRingHolePoint(ring({{0, 0}, {3, 0}, {0, 3}, {0, 0}}).get(), p));
    EXPECT_DOUBLE_EQ(p.getX(), 1.0);
    EXPECT_DOUBLE_EQ(p.getY(), 1.0);

    Owned<Geometries::LinearRing> l = ring({{0, 0}, {20, 0}, {20, 2}, {2, 2}, {2, 20}, {0, 20}, {0, 0}});
    ASSERT_TRUE(cacLinearRingHolePoint(l.get(), p));
    EXPECT_TRUE(l->containPoint(p));
}

// Many crossing segments: the mesh segments, listed segment by segment from
// start to end, chain every input segment from its start to its end through
// points on it, each mesh segment once, every one an edge of the mesh; the
// added points are numbered in that walk.
TEST(DelaunayTest, CrossingSegmentsAreListedAsChainsAlongEachSegment)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(0, 40);
    // Distinct points, so that input indices stay record indices.
    Coords xy;
    std::set<XY> used;
    while (xy.size() < 60) {
        const XY p{double(coordinate(random)), double(coordinate(random))};
        if (used.insert(p).second)
            xy.push_back(p);
    }
    Delaunay::IndexLists lines;
    for (unsigned long long k = 0; k < 60; k += 2)
        lines.push_back(indices({k, k + 1}));
    Delaunay d(points(xy), lines);
    // The hull stays meshed, so every mesh segment is a triangle side.
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    const Record& r = *d.getDelaunayTriangulation();
    expectConsistentRecord(r);
    ASSERT_EQ(r.constrainLines.size(), 1u);
    const Delaunay::IndexList& pieces = r.constrainLines[0];
    ASSERT_EQ(pieces.size() % 2, 0u);
    ASSERT_GT(r.points.size(), xy.size());

    std::set<std::pair<unsigned long long, unsigned long long> > edges;
    for (const auto& t : r.triangles)
        for (int i = 0; i < 3; ++i)
            edges.insert(std::make_pair(std::min(t[i], t[(i + 1) % 3]), std::max(t[i], t[(i + 1) % 3])));
    std::set<std::pair<unsigned long long, unsigned long long> > listed;
    for (std::size_t i = 0; i < pieces.size(); i += 2) {
        const auto key = std::make_pair(std::min(pieces[i], pieces[i + 1]), std::max(pieces[i], pieces[i + 1]));
        EXPECT_TRUE(listed.insert(key).second) << "listed twice";
        EXPECT_TRUE(edges.count(key) != 0) << "not a mesh edge";
    }

    // Walk the list: each input segment is a run of pieces from its start to
    // its end, every piece on its line.
    std::size_t at = 0;
    unsigned long long nextAdded = xy.size();
    for (unsigned long long k = 0; k < 60; k += 2) {
        const Point a = r.points[k];
        const Point b = r.points[k + 1];
        ASSERT_LT(at, pieces.size());
        EXPECT_EQ(pieces[at], k);
        unsigned long long end = pieces[at];
        while (end != k + 1) {
            ASSERT_LT(at, pieces.size());
            EXPECT_EQ(pieces[at], end);
            end = pieces[at + 1];
            const Point p = r.points[end];
            EXPECT_NEAR(signedArea(a, b, p), 0.0, 1e-6) << "piece end off the segment";
            if (end >= xy.size()) {
                EXPECT_LE(end, nextAdded) << "added points numbered out of walk order";
                if (end == nextAdded)
                    ++nextAdded;
            }
            at += 2;
        }
    }
    EXPECT_EQ(at, pieces.size());
    EXPECT_EQ(nextAdded, r.points.size());
}

} // namespace
} // namespace Algorithm
} // namespace Vel
