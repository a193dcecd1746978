#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>

#include "triangulate/TriangulationTestSupport.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;
using TriTest::Coords;
using TriTest::Owned;
using TriTest::XY;

const double kPi = 3.14159265358979323846;

// A triangle topology of a polygon ring (closing vertex left out) whose
// triangles are fixed by constraining every diagonal, given as pairs of
// ring indices. Every triangle is flagged.
std::unique_ptr<DelaunayTopology> fixedTriangles(const Coords& ring,
                                                 const std::vector<std::pair<int, int> >& diagonals)
{
    Coords closed = ring;
    closed.push_back(ring.front());
    std::unique_ptr<DelaunayTopology> topology(new DelaunayTopology());
    const auto polygon = TriTest::polygon(closed);
    topology->addGeometry(polygon.get(), -1.0, true, false);
    Delaunay::IndexLists lines;
    for (const auto& d : diagonals)
        lines.push_back(TriTest::indices({static_cast<unsigned long long>(d.first),
                                          static_cast<unsigned long long>(d.second)}));
    topology->addConstrainLine(lines);
    topology->buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    EXPECT_EQ(topology->getTriTopoPolygonSize(), ring.size() - 2);
    return topology;
}

Coords coordsOf(const LineString* line)
{
    Coords out;
    for (const auto& p : line->getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

void expectCoords(const Coords& actual, const Coords& expected, double tolerance = 1e-9)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, tolerance) << "vertex " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, tolerance) << "vertex " << i;
    }
}

// ---- End form -----------------------------------------------------------------------------

// A strip with a right-angled end triangle at each end: apexes (0, 0) and
// (6, 0), the middle a 2 x 4 rectangle.
std::unique_ptr<DelaunayTopology> rightAngledStrip()
{
    // 0 P, 1 B, 2 D, 3 P2, 4 E, 5 C
    return fixedTriangles({{0, 0}, {2, -2}, {4, -2}, {6, 0}, {4, 2}, {2, 2}}, {{1, 5}, {2, 4}, {1, 4}});
}

TEST(PolygonSkeletonOptimizeEnds, StraightensEndsInsideTheirEndTriangles)
{
    const auto strip = rightAngledStrip();
    // The end at an apex moves where the last full segment, continued,
    // crosses a side at the apex.
    const auto line = TriTest::line({{0, 0}, {2, 0.5}, {4, -0.5}, {6, 0}});
    PolygonSkeletonExtractor::optimizeSkeletonLines(line.get(), strip.get(), 0, 0.01, 0.6);
    expectCoords(coordsOf(line.get()), {{1, 1}, {2, 0.5}, {4, -0.5}, {5, -1}});

    // Three points: only the start is looked at.
    const auto three = TriTest::line({{0, 0}, {2, 0.5}, {4, -0.5}});
    PolygonSkeletonExtractor::optimizeSkeletonLines(three.get(), strip.get(), 0, 0.01, 0.6);
    expectCoords(coordsOf(three.get()), {{1, 1}, {2, 0.5}, {4, -0.5}});

    // Already straight within the tolerance, or closed: unchanged.
    const auto straight = TriTest::line({{0, 0}, {2, 0.001}, {4, 0}, {6, 0}});
    PolygonSkeletonExtractor::optimizeSkeletonLines(straight.get(), strip.get(), 0, 0.01, 0.6);
    expectCoords(coordsOf(straight.get()), {{0, 0}, {2, 0.001}, {4, 0}, {6, 0}});
    const auto closed = TriTest::line({{0, 0}, {2, 0.5}, {4, -0.5}, {0, 0}});
    PolygonSkeletonExtractor::optimizeSkeletonLines(closed.get(), strip.get(), 0, 0.01, 0.6);
    expectCoords(coordsOf(closed.get()), {{0, 0}, {2, 0.5}, {4, -0.5}, {0, 0}});

    // Members of a collection alike; null arguments do nothing.
    Owned<MultiLineString> lines(GeometryFactory::createMultiLineString());
    lines->addLineString(GeometryFactory::createLineString(TriTest::points({{0, 0}, {2, 0.5}, {4, -0.5}})), true);
    PolygonSkeletonExtractor::optimizeSkeletonLines(lines.get(), strip.get(), 0, 0.01, 0.6);
    expectCoords(coordsOf(lines->getLineString(0)), {{1, 1}, {2, 0.5}, {4, -0.5}});
    PolygonSkeletonExtractor::optimizeSkeletonLines(nullptr, strip.get(), 0, 0.01, 0.6);
    PolygonSkeletonExtractor::optimizeSkeletonLines(line.get(), nullptr, 0, 0.01, 0.6);
}

TEST(PolygonSkeletonOptimizeEnds, SidePointRuleMovesAlongTheOtherLongSide)
{
    // End triangle (0,0), (2,-1.6), (2.5,1.6): its longest side is the one
    // opposite the apex, the next one (to (2.5, 1.6)) within 20 percent of it.
    const auto topology =
        fixedTriangles({{0, 0}, {2, -1.6}, {6, -1.6}, {6, 1.6}, {2.5, 1.6}}, {{1, 4}, {1, 3}});
    const auto line = TriTest::line({{0, 0}, {2.25, 0}, {4, 0.3}, {6, 0}});
    PolygonSkeletonExtractor::optimizeSkeletonLines(line.get(), topology.get(), 1, 0.01, 0.6);
    expectCoords(coordsOf(line.get()), {{1.5, 0.96}, {2.25, 0}, {4, 0.3}, {6, 0}});

    // In the right-angled strip the side opposite the apex is far the
    // longest: the rule does not apply.
    const auto strip = rightAngledStrip();
    const auto other = TriTest::line({{0, 0}, {2, 0.5}, {4, -0.5}, {6, 0}});
    PolygonSkeletonExtractor::optimizeSkeletonLines(other.get(), strip.get(), 1, 0.01, 0.6);
    expectCoords(coordsOf(other.get()), {{0, 0}, {2, 0.5}, {4, -0.5}, {6, 0}});
}

// ---- Network form ---------------------------------------------------------------------------

MultiLineString* network(const std::vector<Coords>& lines)
{
    MultiLineString* out = GeometryFactory::createMultiLineString();
    for (const Coords& line : lines)
        out->addLineString(GeometryFactory::createLineString(TriTest::points(line)), true);
    return out;
}

std::vector<Coords> linesOf(const MultiLineString* lines)
{
    std::vector<Coords> out;
    if (lines == nullptr)
        return out;
    for (std::uint64_t i = 0; i < lines->getCount(); ++i)
        out.push_back(coordsOf(lines->getLineString(i)));
    return out;
}

// How many of the lines start or end at the point.
int endsAt(const std::vector<Coords>& lines, const XY& p, double tolerance = 1e-9)
{
    int count = 0;
    for (const Coords& line : lines)
        for (const XY& end : {line.front(), line.back()})
            if (std::fabs(end.first - p.first) <= tolerance && std::fabs(end.second - p.second) <= tolerance)
                ++count;
    return count;
}

Owned<MultiLineString> optimize(const MultiLineString* lines, double link, const DelaunayTopology* topology,
                                double endAngle, double spur)
{
    return Owned<MultiLineString>(PolygonSkeletonExtractor::optimizeSkeletonLines(
        lines, link, const_cast<DelaunayTopology*>(topology), endAngle, spur));
}

TEST(PolygonSkeletonOptimizeNetwork, NearJunctionsMerge)
{
    // Two junctions one apart, two arms each.
    const Owned<MultiLineString> h(network({{{0, 0}, {1, 0}},
                                            {{0, 0}, {-2, 1}, {-5, 5}},
                                            {{0, 0}, {-2, -1}, {-5, -5}},
                                            {{1, 0}, {3, 1}, {6, 5}},
                                            {{1, 0}, {3, -1}, {6, -5}}}));
    EXPECT_EQ(linesOf(optimize(h.get(), 0.0, nullptr, 0.0, 0.0).get()).size(), 5u);
    EXPECT_EQ(linesOf(optimize(h.get(), 0.5, nullptr, 0.0, 0.0).get()).size(), 5u);

    const std::vector<Coords> merged = linesOf(optimize(h.get(), 2.0, nullptr, 0.0, 0.0).get());
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(endsAt(merged, {0.5, 0}), 4);
    // The input is not changed.
    EXPECT_EQ(h->getCount(), 5u);
}

TEST(PolygonSkeletonOptimizeNetwork, DoubleLinkBetweenJunctionsIsReplacedOnce)
{
    // A straight and a bent link join the same two junctions: the bent one
    // is an arc at both junctions, copied and deleted once.
    const Owned<MultiLineString> lines(network({{{0, 0}, {1, 0}},
                                                {{0, 0}, {0.5, 0.3}, {1, 0}},
                                                {{0, 0}, {-2, 1}, {-5, 5}},
                                                {{0, 0}, {-2, -1}, {-5, -5}},
                                                {{1, 0}, {3, 1}, {6, 5}},
                                                {{1, 0}, {3, -1}, {6, -5}}}));
    const std::vector<Coords> result = linesOf(optimize(lines.get(), 1.5, nullptr, 0.0, 1.0).get());
    // The bent link folds into a short spur at the new junction, which the
    // spur pass removes; the four arms meet at the midpoint.
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(endsAt(result, {0.5, 0}), 4);
}

std::vector<Coords> tJunction(double armAngleDegrees)
{
    // Arm b leaves the junction at the given angle above +x; arm a runs
    // along -x, so the two meet at 180 degrees minus that angle.
    const double t = armAngleDegrees * kPi / 180.0;
    const XY b1{std::cos(t), std::sin(t)};
    return {{{0, 0}, {-1, 0}, {-2, 0.01}, {-3, 0}},
            {{0, 0}, b1, {2 * b1.first, 2 * b1.second + 0.01}, {3 * b1.first, 3 * b1.second}},
            {{0, 0}, {0.01, -1}, {0, -2}}};
}

TEST(PolygonSkeletonOptimizeNetwork, NearlyStraightArmsAreStraightenedThroughTheJunction)
{
    const Owned<MultiLineString> bent(network(tJunction(10.0))); // arms at 170 degrees
    const std::vector<Coords> result = linesOf(optimize(bent.get(), 0.0, nullptr, 0.0, 0.0).get());
    ASSERT_EQ(result.size(), 3u);
    const double t = 10.0 * kPi / 180.0;
    const XY n{(-1.0 + std::cos(t)) / 2.0, std::sin(t) / 2.0};
    EXPECT_EQ(endsAt(result, n), 3);
    EXPECT_EQ(endsAt(result, {0, 0}), 0);

    const Owned<MultiLineString> wide(network(tJunction(30.0))); // arms at 150 degrees
    const std::vector<Coords> kept = linesOf(optimize(wide.get(), 0.0, nullptr, 0.0, 0.0).get());
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(endsAt(kept, {0, 0}), 3);
}

TEST(PolygonSkeletonOptimizeNetwork, JunctionWithATwoPointArmIsLeftAlone)
{
    // Straight arms at 170 degrees, the third arm of two points: it has no
    // second vertex to read, so the junction stays.
    std::vector<Coords> lines = tJunction(10.0);
    lines[2] = {{0, 0}, {0, -1}};
    const Owned<MultiLineString> input(network(lines));
    const std::vector<Coords> result = linesOf(optimize(input.get(), 0.0, nullptr, 0.0, 0.0).get());
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(endsAt(result, {0, 0}), 3);
}

TEST(PolygonSkeletonOptimizeNetwork, ShortSpursGoIsolatedShortLinesStay)
{
    const Owned<MultiLineString> lines(network({{{0, 0}, {5, 0}},
                                                {{5, 0}, {10, 0}},
                                                {{5, 0}, {5, 0.5}},
                                                {{20, 0}, {20.3, 0}}}));
    const std::vector<Coords> result = linesOf(optimize(lines.get(), 0.0, nullptr, 0.0, 1.0).get());
    ASSERT_EQ(result.size(), 2u);
    // The junction left with two arcs is joined through.
    std::vector<Coords> sorted = result;
    std::sort(sorted.begin(), sorted.end(), [](const Coords& a, const Coords& b) { return a.size() > b.size(); });
    EXPECT_EQ(sorted[0].size(), 3u);
    EXPECT_EQ(endsAt(result, {0, 0}) + endsAt(result, {10, 0}), 2);
    EXPECT_EQ(endsAt(result, {20, 0}) + endsAt(result, {20.3, 0}), 2);

    // Two spurs at one junction: removing the first leaves the junction
    // with two arcs, which join; the second spur is then part of a long line.
    const Owned<MultiLineString> two(network({{{0, 0}, {5, 0}}, {{5, 0}, {5, 0.3}}, {{5, 0}, {5, -0.4}}}));
    EXPECT_EQ(linesOf(optimize(two.get(), 0.0, nullptr, 0.0, 1.0).get()).size(), 1u);

    EXPECT_FALSE(optimize(nullptr, 1.0, nullptr, 0.0, 1.0));
}

// A corridor of five triangles, constrained so that the chain is known:
// T0 = (P, U1, L1) with a 118 degree apex, T1 (124 degrees), T2 (76), T3
// (102.5) and T4 = (L2, U3, E) with a right angle at E.
std::unique_ptr<DelaunayTopology> obtuseCorridor()
{
    // 0 P, 1 L1, 2 L2, 3 E, 4 U3, 5 U2, 6 U1
    return fixedTriangles({{0, 0}, {0.6, -1}, {3, -1}, {4, 0}, {3, 1}, {1.2, 1.4}, {0.6, 1}},
                          {{6, 1}, {1, 5}, {5, 2}, {2, 4}});
}

// The skeleton through the shared-side midpoints, apex to apex.
const Coords kCorridorSkeleton = {{0, 0}, {0.6, 0}, {0.9, 0.2}, {2.1, 0.2}, {3, 0}, {4, 0}};

TEST(PolygonSkeletonOptimizeNetwork, DangleEndsFitTheTriangles)
{
    const auto corridor = obtuseCorridor();
    const Owned<MultiLineString> line(network({kCorridorSkeleton}));

    // Threshold 80 degrees: each end runs through two obtuse triangles and
    // loses its apex and one point, ending where it enters T2.
    const std::vector<Coords> trimmed = linesOf(optimize(line.get(), 0.0, corridor.get(), 80.0 * kPi / 180.0, 0.0).get());
    ASSERT_EQ(trimmed.size(), 1u);
    std::vector<Coords> expected = {{{0.9, 0.2}, {2.1, 0.2}}};
    Coords got = trimmed[0];
    if (got.front().first > got.back().first)
        std::reverse(got.begin(), got.end());
    expectCoords(got, expected[0]);

    // Threshold 143 degrees: the end triangles are well shaped; each end
    // moves to the midpoint of the side at the apex that continues the line
    // most nearly straight.
    const std::vector<Coords> fitted = linesOf(optimize(line.get(), 0.0, corridor.get(), 2.5, 0.0).get());
    ASSERT_EQ(fitted.size(), 1u);
    got = fitted[0];
    if (got.front().first > got.back().first)
        std::reverse(got.begin(), got.end());
    expectCoords(got, {{0.3, -0.5}, {0.6, 0}, {0.9, 0.2}, {2.1, 0.2}, {3, 0}, {3.5, -0.5}});
}

TEST(PolygonSkeletonOptimizeNetwork, TrimmedArcKeepsTwoPoints)
{
    // Three points cannot lose two at an end: both ends stay.
    const auto corridor = obtuseCorridor();
    const Owned<MultiLineString> line(network({{{0, 0}, {2.1, 0.2}, {4, 0}}}));
    const std::vector<Coords> result = linesOf(optimize(line.get(), 0.0, corridor.get(), 80.0 * kPi / 180.0, 0.0).get());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].size(), 3u);
    EXPECT_EQ(endsAt(result, {0, 0}) + endsAt(result, {4, 0}), 2);
}

TEST(PolygonSkeletonOptimizeNetwork, ManySpursStayFast)
{
    // A comb of 1,500 short teeth on a long spine: every tooth is a spur.
    std::vector<Coords> lines;
    const int teeth = 1500;
    for (int i = 0; i < teeth; ++i) {
        lines.push_back({{double(i), 0}, {double(i + 1), 0}});
        lines.push_back({{double(i + 1), 0}, {double(i + 1), 0.3}});
    }
    lines.push_back({{double(teeth), 0}, {double(teeth + 1), 0}});
    const Owned<MultiLineString> comb(network(lines));
    const std::vector<Coords> result = linesOf(optimize(comb.get(), 0.0, nullptr, 0.0, 0.5).get());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].size(), static_cast<std::size_t>(teeth + 2));
}

} // namespace
} // namespace Algorithm
} // namespace Vel
