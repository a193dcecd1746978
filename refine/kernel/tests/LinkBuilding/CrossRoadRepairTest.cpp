// The geometry helpers of the cross-road repair: wall arcs chained into one
// line, and an attachment polygon cut back along a chord.

#include <RefineKernel/LinkBuilding/CrossRoadRepair.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
typedef std::vector<std::pair<double, double>> CrossRoadCorners;

Geometries::GeoVectorT<Point> crossRoadPoints(const CrossRoadCorners& corners)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& c : corners)
        points.push_back(Point(c.first, c.second));
    return points;
}

CrossRoadCorners crossRoadCornersOf(const Geometries::LineString* line)
{
    CrossRoadCorners out;
    for (std::size_t i = 0; i < line->getPointsCount(); ++i)
        out.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    return out;
}

TEST(CrossRoadRepair, ChainArcsToLine)
{
    // Arcs are added in the order given (their identity order); the list
    // handed in names them by index.
    const struct {
        const char* name;
        std::vector<CrossRoadCorners> arcs;
        std::vector<int> handedIn;
        bool ok;
        CrossRoadCorners line;
    } cases[] = {
        {"one arc", {{{0, 0}, {5, 1}, {10, 0}}}, {0}, true, {{0, 0}, {5, 1}, {10, 0}}},
        // Walked from B (the first node): B-C, then A-B put before it, then
        // C-D after; each arc brings the node's own vertex.
        {"three arcs out of order",
         {{{10, 0}, {10, 10}}, {{0, 10}, {10, 10}}, {{0, 0}, {10, 0}}},
         {1, 2, 0},
         true,
         {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}}},
        {"two disconnected arcs: false, the first part stays",
         {{{0, 0}, {10, 0}}, {{50, 50}, {60, 50}}},
         {0, 1},
         false,
         {{0, 0}, {10, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Algorithm::Topology topology;
        std::vector<Algorithm::TopoArc*> made;
        for (const CrossRoadCorners& arc : c.arcs)
            made.push_back(topology.addLineString(
                Geometries::GeometryFactory::createLineString(crossRoadPoints(arc)), true, -1, -1, 0, -1));
        CrossRoadRepair::ArcList arcs;
        for (int i : c.handedIn)
            arcs.push_back(made[static_cast<std::size_t>(i)]);
        // A line handed in is emptied first.
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(crossRoadPoints({{7, 7}}));
        EXPECT_EQ(CrossRoadRepair::chainArcsToLine(line, arcs), c.ok);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(crossRoadCornersOf(line), c.line);
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    Geometries::LineString* none = nullptr;
    EXPECT_FALSE(CrossRoadRepair::chainArcsToLine(none, CrossRoadRepair::ArcList()));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getPointsCount(), 0u);
    Geometries::GeometryFactory::destoryGeometry(none);
}

TEST(CrossRoadRepair, CutPolygonAtCross)
{
    // The square 10 x 10 from (0, 0), counter-clockwise.
    const struct {
        const char* name;
        Point p1, p2, cross;
        CrossRoadCorners ring;
    } cases[] = {
        {"cross point below: the upper stretch", {10, 5}, {0, 5}, {5, -1},
         {{10, 5}, {10, 10}, {0, 10}, {0, 5}, {10, 5}}},
        // Over the ring's end: its last and first vertex both taken.
        {"cross point above: the lower stretch over the ring's end", {10, 5}, {0, 5}, {5, 11},
         {{0, 5}, {0, 0}, {0, 0}, {10, 0}, {10, 5}, {0, 5}}},
        {"points given off the ring: their nearest ring points", {12, 5}, {-3, 5}, {5, -1},
         {{10, 5}, {10, 10}, {0, 10}, {0, 5}, {10, 5}}},
        // Two neighbouring corners: three vertices, the ring is kept with
        // the cross point put in (the corners are not put in again).
        {"fewer than four vertices: the ring stays", {10, 0}, {10, 10}, {-1, 5},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {0, 0}}},
        {"p1 and p2 at one ring point: nothing", {10, 5}, {10, 5}, {0, 5},
         {{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 5}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CrossRoadCorners square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
        Geometries::LinearRing* shell = Geometries::GeometryFactory::createLinearRing(crossRoadPoints(square));
        Geometries::Polygon* polygon =
            Geometries::GeometryFactory::createPolygon(shell, Geometries::GeoVectorT<Geometries::LinearRing*>(), true);
        CrossRoadRepair::cutPolygonAtCross(polygon, c.p1, c.p2, c.cross, 0.001, 1e-6);
        EXPECT_EQ(crossRoadCornersOf(polygon->getExteriorRing()), c.ring);
        Geometries::GeometryFactory::destoryGeometry(polygon);
    }
    CrossRoadRepair::cutPolygonAtCross(nullptr, Point(0, 0), Point(1, 1), Point(2, 2), 0.001, 1e-6);
}

TEST(CrossRoadRepair, RingCrossPointAndSpokeBisector)
{
    // The square 10 x 10 from (0, 0).
    Geometries::Polygon* square = Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(crossRoadPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})),
        Geometries::GeoVectorT<Geometries::LinearRing*>(), true);
    const struct {
        const char* name;
        CrossRoadCorners line;
        bool found;
        Point cross;
    } cases[] = {
        {"from inside out through the right side", {{5, 5}, {15, 5}}, true, {10, 5}},
        {"from outside in through the left side", {{-5, 4}, {3, 4}}, true, {0, 4}},
        {"across: both ends on the ring, the last", {{-5, 5}, {15, 5}}, true, {10, 5}},
        {"wholly outside: nothing", {{20, 0}, {30, 0}}, false, {0, 0}},
        {"in and out twice: no single line", {{-1, 2}, {5, 2}, {5, 20}, {8, 20}, {8, 2}, {12, 2}}, false, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(crossRoadPoints(c.line));
        Point cross(-99, -99);
        EXPECT_EQ(CrossRoadRepair::cacRingCrossPoint(line, square, cross), c.found);
        if (c.found) {
            EXPECT_NEAR(cross.getX(), c.cross.getX(), 1e-9);
            EXPECT_NEAR(cross.getY(), c.cross.getY(), 1e-9);
        } else {
            EXPECT_EQ(cross, Point(-99, -99));
        }
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    Point untouched(1, 1);
    EXPECT_FALSE(CrossRoadRepair::cacRingCrossPoint(nullptr, square, untouched));
    Geometries::GeometryFactory::destoryGeometry(square);

    // Spokes from the junction J (0, 0): one starting there, one ending
    // there (its second vertex is not the one beside J); the vertices
    // beside J are (4, 0) and (0, 4), their midpoint (2, 2).
    Algorithm::Topology topology;
    const CrossRoadCorners starting{{0, 0}, {4, 0}, {20, 5}};
    const CrossRoadCorners ending{{-3, 30}, {-1, 20}, {0, 4}, {0, 0}};
    Algorithm::TopoArc* a = topology.addLineString(
        Geometries::GeometryFactory::createLineString(crossRoadPoints(starting)), true, -1, -1, 0, -1);
    Algorithm::TopoArc* b = topology.addLineString(
        Geometries::GeometryFactory::createLineString(crossRoadPoints(ending)), true, -1, -1, 0, -1);
    const Point probe = CrossRoadRepair::cacSpokeBisectorPoint(a, a->getStartNode(), b, 0.1);
    EXPECT_NEAR(probe.getX(), 0.1 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(probe.getY(), 0.1 / std::sqrt(2.0), 1e-12);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
