// Wall linking through a topology: direction points, the walks along
// attachment outlines, the shortest attachment path and the topology pass.

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
typedef std::vector<std::pair<double, double>> WallTopoCorners;

const int kWallTopoWall = 1;
const int kWallTopoBuilding = 2;
const int kWallTopoAttachment = 3;
// A second attachment layer: arcs of two layers meeting at a node are not
// joined into one by the build.
const int kWallTopoAttachment2 = 4;
// A layer of no role: its lines only split the arcs they touch.
const int kWallTopoOther = 9;
const double kWallTopoPi = 3.14159265358979323846;

Geometries::GeoVectorT<Point> wallTopoPoints(const WallTopoCorners& corners)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& c : corners)
        points.push_back(Point(c.first, c.second));
    return points;
}

Geometries::Geometry* wallTopoLine(const WallTopoCorners& corners)
{
    return Geometries::GeometryFactory::createLineString(wallTopoPoints(corners));
}

Geometries::Geometry* wallTopoRing(const WallTopoCorners& corners)
{
    WallTopoCorners closed = corners;
    closed.push_back(corners.front());
    return Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(wallTopoPoints(closed)), true);
}

Geometries::Geometry* wallTopoRect(double x0, double y0, double x1, double y1)
{
    return wallTopoRing({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

LinkInputModel::GeometryList wallTopoList(const std::vector<Geometries::Geometry*>& geometries)
{
    LinkInputModel::GeometryList list;
    for (Geometries::Geometry* g : geometries)
        list.push_back(g);
    return list;
}

// A small scene: the geometries with their IDs, a topology built from them
// as the pass builds its own, and a linker with the role layers.
struct WallTopoScene {
    struct Item {
        Geometries::Geometry* geometry;
        int featureId;
        int layerId;
    };
    std::vector<Item> items;
    Algorithm::Topology topology;
    WallLinkBuilding linker;

    WallTopoScene()
    {
        linker.addWallLayerID(kWallTopoWall);
        linker.addBuildingLayerID(kWallTopoBuilding);
        linker.addAttachmentLayerID(kWallTopoAttachment);
        linker.addAttachmentLayerID(kWallTopoAttachment2);
    }
    ~WallTopoScene()
    {
        linker.reset();
        for (Item& item : items)
            Geometries::GeometryFactory::destoryGeometry(item.geometry);
    }
    WallTopoScene(const WallTopoScene&) = delete;
    WallTopoScene& operator=(const WallTopoScene&) = delete;

    Geometries::Geometry* add(Geometries::Geometry* geometry, int featureId, int layerId)
    {
        items.push_back(Item{geometry, featureId, layerId});
        return geometry;
    }
    void build()
    {
        topology.setFuzzyTolerance(linker.getFuzzyTolerance());
        topology.setIntersectionEpsilon(1e-6);
        topology.setRedundancyVertexTolerance(0.001);
        for (const Item& item : items)
            topology.addGeometry(item.geometry, item.featureId, item.layerId, 0, -1);
        topology.dealNodeArcTopology(0x1FF);
    }
    // Every geometry registered, each with all the others as neighbours.
    void registerAll()
    {
        for (const Item& item : items)
            linker.addGeometry(item.geometry, item.featureId, item.layerId);
        for (const Item& item : items) {
            LinkInputModel::GeometryList others;
            for (const Item& other : items)
                if (other.geometry != item.geometry)
                    others.push_back(other.geometry);
            linker.addGeometrySpatialInfo(item.geometry, others);
        }
    }
    TopoNode* node(double x, double y)
    {
        const auto nodes = topology.findTopoNode(Point(x, y), 1e-6);
        EXPECT_EQ(nodes.size(), 1u) << "node at " << x << "," << y;
        return nodes.empty() ? nullptr : nodes[0];
    }
    // The arc at the node whose line has the vertex.
    TopoArc* arcVia(double x, double y, double vx, double vy)
    {
        TopoNode* at = node(x, y);
        if (at == nullptr)
            return nullptr;
        for (TopoArc* arc : at->getArcSpokes())
            for (const Point& p : arc->getLineString()->getPoints())
                if (Point::Equal(p, Point(vx, vy), 1e-9))
                    return arc;
        ADD_FAILURE() << "no arc at " << x << "," << y << " via " << vx << "," << vy;
        return nullptr;
    }
    const Geometries::LineString* wall(std::size_t item) const
    {
        return static_cast<const Geometries::LineString*>(items[item].geometry);
    }
};

struct WallTopoLink {
    std::vector<Point> points;
    int featureId;
    int layerId;
};

std::vector<WallTopoLink> wallTopoResults(const WallLinkBuilding& linker)
{
    std::vector<WallTopoLink> links;
    for (std::size_t i = 0; i < linker.getResLinkLineCount(); ++i) {
        Geometries::LineString* line = nullptr;
        WallTopoLink link{{}, -1, -1};
        EXPECT_TRUE(linker.getResLinkLine(i, line, link.featureId, link.layerId));
        for (const Point& p : line->getPoints())
            link.points.push_back(p);
        links.push_back(link);
    }
    return links;
}

// Whether a link has the vertex (in either direction of the line).
bool wallTopoHas(const WallTopoLink& link, double x, double y)
{
    for (const Point& p : link.points)
        if (Point::Equal(p, Point(x, y), 1e-9))
            return true;
    return false;
}

TEST(WallLinkTopology, DirectionPoints)
{
    const struct {
        const char* name;
        WallTopoCorners line;
        bool fromStart;
        Point expected;
    } cases[] = {
        // First segment 1, second 10: squared ratio 100 > 16.
        {"short first segment", {{0, 0}, {1, 0}, {1, 10}}, true, Point(1, 10)},
        {"short last segment", {{1, 10}, {1, 0}, {0, 0}}, false, Point(1, 10)},
        // First 5, second 10: ratio 4.
        {"long first segment", {{0, 0}, {5, 0}, {5, 10}}, true, Point(5, 0)},
        // Ratio 16 exactly is not above it.
        {"quarter first segment", {{0, 0}, {2.5, 0}, {2.5, 10}}, true, Point(2.5, 0)},
        // The middle vertex bends by under 5 degrees and is simplified away.
        // (unsimplified, (1, 0.01) would stand: 4 / 1 is not above 16).
        {"nearly straight run", {{0, 0}, {1, 0.01}, {3, 0}, {3, 10}}, true, Point(3, 0)},
        {"two vertices from the start", {{0, 0}, {3, 4}}, true, Point(3, 4)},
        {"two vertices from the end", {{0, 0}, {3, 4}}, false, Point(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Geometries::Geometry* line = wallTopoLine(c.line);
        Point point(-99, -99);
        WallLinkBuilding::cacDirectionPoint(static_cast<const Geometries::LineString*>(line), c.fromStart, 16, 0.001,
                                            1e-6, point);
        EXPECT_TRUE(Point::Equal(point, c.expected, 1e-9)) << point.getX() << "," << point.getY();
        Geometries::GeometryFactory::destoryGeometry(line);
    }
}

TEST(WallLinkTopology, OutlineWalksToBuildings)
{
    // One outline arc: an attachment line from the wall end to a building.
    {
        WallTopoScene scene;
        scene.add(wallTopoLine({{0, -5}, {0, 0}}), 1, kWallTopoWall);
        scene.add(wallTopoLine({{0, 0}, {10, 0}}), 7, kWallTopoAttachment);
        scene.add(wallTopoRect(10, 0, 14, 4), 20, kWallTopoBuilding);
        scene.build();
        TopoNode* end = scene.node(0, 0);
        ASSERT_NE(end, nullptr);
        TopoArc* outline = scene.arcVia(0, 0, 10, 0);
        std::vector<double> turns{1.0};
        EXPECT_EQ(scene.linker.selectProperStartPath(end, scene.wall(0), false, {outline}, 16, turns), 0u);
        EXPECT_TRUE(turns.empty()) << "one candidate takes no turn";
        WallLinkBuilding::ArcList path;
        EXPECT_TRUE(scene.linker.searchPath(end, scene.wall(0), false, 16, path));
        EXPECT_EQ(path, WallLinkBuilding::ArcList{outline});
    }

    // The square 0..10 with a building at its corner (0, 10) and a second
    // wall at (10, 5); the wall ends at (5, 0) from below. Turning right
    // meets the wall; turning left reaches the building. A wall from (2, -5)
    // turns right by 59 degrees: the path is dropped. One from (3, -5) turns
    // right by 68 degrees, above 60, and the left walk is kept.
    const struct {
        double wallStartX;
        bool keepsLeft;
    } walls[] = {{2, false}, {3, true}};
    for (const auto& w : walls) {
        SCOPED_TRACE(w.wallStartX);
        WallTopoScene scene;
        scene.add(wallTopoLine({{w.wallStartX, -5}, {5, 0}}), 1, kWallTopoWall);
        scene.add(wallTopoLine({{15, 5}, {10, 5}}), 2, kWallTopoWall);
        scene.add(wallTopoRect(0, 0, 10, 10), 7, kWallTopoAttachment);
        scene.add(wallTopoRect(-4, 10, 0, 14), 20, kWallTopoBuilding);
        scene.build();
        TopoNode* end = scene.node(5, 0);
        ASSERT_NE(end, nullptr);
        TopoArc* right = scene.arcVia(5, 0, 10, 0);
        TopoArc* left = scene.arcVia(5, 0, 0, 0);
        ASSERT_NE(right, left);

        std::vector<double> turns;
        const WallLinkBuilding::ArcList both = {left, right};
        EXPECT_EQ(scene.linker.selectProperStartPath(end, scene.wall(0), false, both, 16, turns), 1u);
        ASSERT_EQ(turns.size(), 2u);
        EXPECT_LT(turns[1], turns[0]);

        WallLinkBuilding::ArcList walk;
        TopoNode* stop = nullptr;
        EXPECT_EQ(scene.linker.searchPathToBuilding(right, end, walk, stop), 2);
        EXPECT_EQ(stop, scene.node(10, 5));
        walk.clear();
        EXPECT_EQ(scene.linker.searchPathToBuilding(left, end, walk, stop), 1);
        EXPECT_EQ(stop, scene.node(0, 10));

        WallLinkBuilding::ArcList path;
        EXPECT_TRUE(scene.linker.searchPath(end, scene.wall(0), false, 16, path));
        if (w.keepsLeft)
            EXPECT_EQ(path, WallLinkBuilding::ArcList{left});
        else
            EXPECT_TRUE(path.empty());
    }
}

TEST(WallLinkTopology, OutlineLoopStopsAtItsFirstRepeatedArc)
{
    // The square split in two by lines of no role at (5, 0) and (5, 10):
    // no building, wall or dead end on the outline.
    WallTopoScene scene;
    scene.add(wallTopoRect(0, 0, 10, 10), 7, kWallTopoAttachment);
    scene.add(wallTopoLine({{5, -3}, {5, 0}}), 30, kWallTopoOther);
    scene.add(wallTopoLine({{5, 13}, {5, 10}}), 31, kWallTopoOther);
    scene.build();
    TopoNode* start = scene.node(5, 0);
    ASSERT_NE(start, nullptr);
    TopoArc* east = scene.arcVia(5, 0, 10, 0);
    TopoArc* west = scene.arcVia(5, 0, 0, 0);
    WallLinkBuilding::ArcList path;
    TopoNode* stop = nullptr;
    EXPECT_EQ(scene.linker.searchPathToBuilding(east, start, path, stop), 1);
    EXPECT_EQ(path, (WallLinkBuilding::ArcList{east, west}));
    EXPECT_EQ(stop, start);
}

// The square 0..10 with walls ending at (5, 0) from (3, -5) and at (5, 10)
// from above: both outline halves run from one wall end to the other.
void wallTopoTwoWallSquare(WallTopoScene& scene)
{
    scene.add(wallTopoLine({{3, -5}, {5, 0}}), 1, kWallTopoWall);
    scene.add(wallTopoLine({{5, 15}, {5, 10}}), 2, kWallTopoWall);
    scene.add(wallTopoRect(0, 0, 10, 10), 7, kWallTopoAttachment);
    scene.build();
}

TEST(WallLinkTopology, WallPathsKeepOnePathPerOtherWall)
{
    // The turns at (5, 0): east 68 degrees, west 112. Epsilon 0: both walked,
    // the first kept. 50 degrees: both turns one-sided to one far node with
    // 68 > 50 and 44 < 50, the building test finds no building at the
    // wall's far end, and the far node gets an empty entry. 70 degrees: the
    // west turn is above 180 - 70 and is not walked.
    const struct {
        double epsilonDegrees;
        bool answer;
        bool pathEast;
        std::size_t usedAtStart;
    } cases[] = {{0, true, true, 2}, {50, false, false, 0}, {70, true, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epsilonDegrees);
        WallTopoScene scene;
        wallTopoTwoWallSquare(scene);
        scene.linker.setLinkAngleEpsilon(c.epsilonDegrees * kWallTopoPi / 180);
        TopoNode* start = scene.node(5, 0);
        TopoNode* other = scene.node(5, 10);
        ASSERT_NE(start, nullptr);
        TopoArc* east = scene.arcVia(5, 0, 10, 0);
        TopoArc* west = scene.arcVia(5, 0, 0, 0);
        WallLinkBuilding::NodePathMap nodePaths;
        WallLinkBuilding::ArcList path;
        EXPECT_EQ(scene.linker.searchPath2(start, WallLinkBuilding::FeaturePair(1, kWallTopoWall), false, nodePaths,
                                           path),
                  c.answer);
        if (c.pathEast)
            EXPECT_EQ(path, WallLinkBuilding::ArcList{east});
        else
            EXPECT_TRUE(path.empty());
        EXPECT_EQ(nodePaths.count(start) != 0 ? nodePaths[start].size() : 0u, c.usedAtStart);
        ASSERT_EQ(nodePaths.count(other), 1u);
        EXPECT_EQ(nodePaths[other].size(), c.usedAtStart);
        if (c.usedAtStart == 2) {
            EXPECT_EQ(nodePaths[start], (WallLinkBuilding::ArcList{east, west}));
        }
    }

    // Arcs already used at the node are no candidates: with both used the
    // answer is false.
    WallTopoScene scene;
    wallTopoTwoWallSquare(scene);
    TopoNode* start = scene.node(5, 0);
    WallLinkBuilding::NodePathMap nodePaths;
    nodePaths[start] = {scene.arcVia(5, 0, 10, 0), scene.arcVia(5, 0, 0, 0)};
    WallLinkBuilding::ArcList path;
    EXPECT_FALSE(
        scene.linker.searchPath2(start, WallLinkBuilding::FeaturePair(1, kWallTopoWall), false, nodePaths, path));
    // A pair whose wall has no arc at the node: false.
    nodePaths.clear();
    EXPECT_FALSE(
        scene.linker.searchPath2(start, WallLinkBuilding::FeaturePair(2, kWallTopoWall), false, nodePaths, path));
}

TEST(WallLinkTopology, WallPathsNotKept)
{
    // A walk back to its own start node: the square split by a line of no
    // role at (5, 10) leads both halves from the wall end back to it.
    {
        WallTopoScene scene;
        scene.add(wallTopoLine({{3, -5}, {5, 0}}), 1, kWallTopoWall);
        scene.add(wallTopoRect(0, 0, 10, 10), 7, kWallTopoAttachment);
        scene.add(wallTopoLine({{5, 13}, {5, 10}}), 30, kWallTopoOther);
        scene.build();
        TopoNode* start = scene.node(5, 0);
        WallLinkBuilding::NodePathMap nodePaths;
        WallLinkBuilding::ArcList path;
        EXPECT_TRUE(scene.linker.searchPath2(start, WallLinkBuilding::FeaturePair(1, kWallTopoWall), false,
                                             nodePaths, path));
        EXPECT_TRUE(path.empty());
        EXPECT_TRUE(nodePaths.empty());
    }
    // One candidate bounds a face (the triangle it closes with the wall),
    // the other, an attachment line, none: true with no path.
    {
        WallTopoScene scene;
        scene.add(wallTopoLine({{0, 0}, {10, 0}}), 1, kWallTopoWall);
        scene.add(wallTopoLine({{10, 0}, {5, 5}, {0, 0}}), 7, kWallTopoAttachment);
        scene.add(wallTopoLine({{10, 0}, {15, 5}, {20, 5}}), 8, kWallTopoAttachment2);
        scene.add(wallTopoLine({{20, 5}, {25, 5}}), 2, kWallTopoWall);
        scene.build();
        TopoNode* start = scene.node(10, 0);
        WallLinkBuilding::NodePathMap nodePaths;
        WallLinkBuilding::ArcList path;
        EXPECT_TRUE(scene.linker.searchPath2(start, WallLinkBuilding::FeaturePair(1, kWallTopoWall), false,
                                             nodePaths, path));
        EXPECT_TRUE(path.empty());
        EXPECT_TRUE(nodePaths.empty());
    }
}

TEST(WallLinkTopology, OpenPathLeavesTheBuildingSide)
{
    // The wall runs up from (0, -10), where a building lies west of it, to
    // (0, 0); of two arcs from (0, 0) the east one is chosen whatever their
    // order. Without a building at the far end nothing is chosen.
    const struct {
        bool building;
        bool eastFirst;
    } cases[] = {{true, false}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.building << c.eastFirst);
        WallTopoScene scene;
        scene.add(wallTopoLine({{0, -10}, {0, 0}}), 1, kWallTopoWall);
        scene.add(wallTopoLine({{0, 0}, {-5, 5}}), 7, kWallTopoAttachment);
        scene.add(wallTopoLine({{0, 0}, {5, 5}}), 8, kWallTopoAttachment);
        if (c.building)
            scene.add(wallTopoRect(-4, -14, 0, -10), 20, kWallTopoBuilding);
        scene.build();
        TopoNode* end = scene.node(0, 0);
        TopoArc* wall = scene.arcVia(0, 0, 0, -10);
        TopoArc* west = scene.arcVia(0, 0, -5, 5);
        TopoArc* east = scene.arcVia(0, 0, 5, 5);
        Point centre;
        EXPECT_EQ(scene.linker.calcLinkBuildCenterPoint(end, wall, centre), c.building);
        TopoArc* chosen = c.eastFirst ? scene.linker.selectOpenTwoPath(end, wall, east, west, false)
                                      : scene.linker.selectOpenTwoPath(end, wall, west, east, false);
        EXPECT_EQ(chosen, c.building ? east : nullptr);
        if (c.building) {
            EXPECT_GT(centre.getX(), -4);
            EXPECT_LT(centre.getX(), 0);
            EXPECT_GT(centre.getY(), -14);
            EXPECT_LT(centre.getY(), -10);
        }
    }
}

// Three attachment arcs from the wall end at (0, 0): east to a building
// 5 away, north to a building 3 away, and a route west and down of three
// arcs (first, second, third long) to a building.
void wallTopoThreeRoutes(WallTopoScene& scene, double first, double second, double third)
{
    scene.add(wallTopoLine({{0, 0}, {3, -3}}), 1, kWallTopoWall);
    scene.add(wallTopoLine({{0, 0}, {5, 0}}), 7, kWallTopoAttachment);
    scene.add(wallTopoRect(5, 0, 6, 1), 20, kWallTopoBuilding);
    scene.add(wallTopoLine({{0, 0}, {0, 3}}), 8, kWallTopoAttachment);
    scene.add(wallTopoRect(0, 3, 1, 4), 21, kWallTopoBuilding);
    scene.add(wallTopoLine({{0, 0}, {-first, 0}}), 9, kWallTopoAttachment);
    scene.add(wallTopoLine({{-first, 0}, {-first, -second}}), 10, kWallTopoAttachment2);
    scene.add(wallTopoLine({{-first, -second}, {-first - third, -second}}), 11, kWallTopoAttachment);
    scene.add(wallTopoRect(-first - third - 1, -second - 1, -first - third, -second), 22, kWallTopoBuilding);
    scene.build();
}

TEST(WallLinkTopology, ShortestPath)
{
    // One attachment arc to a building: that arc after the first sweep.
    {
        WallTopoScene scene;
        scene.add(wallTopoLine({{0, -5}, {0, 0}}), 1, kWallTopoWall);
        scene.add(wallTopoLine({{0, 0}, {10, 0}}), 7, kWallTopoAttachment);
        scene.add(wallTopoRect(10, 0, 14, 4), 20, kWallTopoBuilding);
        scene.build();
        WallLinkBuilding::ArcList path;
        EXPECT_TRUE(scene.linker.searchPath3(scene.node(0, 0), path));
        EXPECT_EQ(path, WallLinkBuilding::ArcList{scene.arcVia(0, 0, 10, 0)});
    }
    // Routes of 5 and 3 at buildings after the first sweep. The third grows
    // to 2 + 2: 4 is not shorter than 3, so the route of 3 wins. Growing to
    // 1 + 1 it may still be shorter; it reaches its building at 2.5 and wins.
    const struct {
        double first, second;
        bool third;
    } cases[] = {{2, 2, false}, {1, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + c.second);
        WallTopoScene scene;
        wallTopoThreeRoutes(scene, c.first, c.second, 0.5);
        WallLinkBuilding::ArcList path;
        EXPECT_TRUE(scene.linker.searchPath3(scene.node(0, 0), path));
        if (c.third) {
            ASSERT_EQ(path.size(), 3u);
            EXPECT_EQ(path[0], scene.arcVia(0, 0, -c.first, 0));
            EXPECT_EQ(path[2], scene.arcVia(-c.first - 0.5, -c.second, -c.first, -c.second));
        } else {
            EXPECT_EQ(path, WallLinkBuilding::ArcList{scene.arcVia(0, 0, 0, 3)});
        }
    }
    // A line to a ring of one arc: the route takes the ring and, back at its
    // node, is offered only arcs it used: dead. Every route dies: the path
    // stays empty and the answer is true.
    {
        WallTopoScene scene;
        scene.add(wallTopoLine({{0, -5}, {0, 0}}), 1, kWallTopoWall);
        scene.add(wallTopoLine({{0, 0}, {10, 0}}), 7, kWallTopoAttachment2);
        scene.add(wallTopoRect(10, 0, 14, 4), 8, kWallTopoAttachment);
        scene.add(wallTopoRect(30, 30, 34, 34), 20, kWallTopoBuilding);
        scene.build();
        WallLinkBuilding::ArcList path;
        EXPECT_TRUE(scene.linker.searchPath3(scene.node(0, 0), path));
        EXPECT_TRUE(path.empty());
    }
    // An arc with faces on both sides, the edge two squares share, is the
    // shortest route (10) to the building at its far end (the outer arcs
    // are 30).
    {
        WallTopoScene scene;
        scene.add(wallTopoLine({{10, -5}, {10, 0}}), 1, kWallTopoWall);
        scene.add(wallTopoRect(0, 0, 10, 10), 7, kWallTopoAttachment);
        scene.add(wallTopoRect(10, 0, 20, 10), 8, kWallTopoAttachment);
        scene.add(wallTopoRing({{10, 10}, {11, 11}, {10, 12}, {9, 11}}), 20, kWallTopoBuilding);
        scene.build();
        WallLinkBuilding::ArcList path;
        EXPECT_TRUE(scene.linker.searchPath3(scene.node(10, 0), path));
        ASSERT_EQ(path.size(), 1u);
        EXPECT_NE(path[0]->getLeftPolygon(), nullptr);
        EXPECT_NE(path[0]->getRightPolygon(), nullptr);
        EXPECT_NEAR(path[0]->getLineString()->getLength(), 10, 1e-9);
    }
    // No attachment arc at the node: false.
    {
        WallTopoScene scene;
        scene.add(wallTopoLine({{0, -5}, {0, 0}}), 1, kWallTopoWall);
        scene.add(wallTopoLine({{0, 0}, {10, 0}}), 30, kWallTopoOther);
        scene.build();
        WallLinkBuilding::ArcList path;
        EXPECT_FALSE(scene.linker.searchPath3(scene.node(0, 0), path));
    }
}

TEST(WallLinkTopology, ShortestPathGivesUpAtTheRouteCap)
{
    // A 6 x 6 grid of attachment cells with no building, reached from the
    // wall end by a line 100 long: the simple routes into the grid
    // outnumber the cap long before they die (none can come back to the
    // wall).
    WallTopoScene scene;
    scene.add(wallTopoLine({{-105, -5}, {-100, 0}}), 1, kWallTopoWall);
    scene.add(wallTopoLine({{-100, 0}, {0, 0}}), 99, kWallTopoAttachment2);
    int id = 100;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            scene.add(wallTopoRect(i * 10, j * 10, i * 10 + 10, j * 10 + 10), id++, kWallTopoAttachment);
    scene.add(wallTopoRect(100, 100, 104, 104), 20, kWallTopoBuilding);
    scene.build();
    WallLinkBuilding::ArcList path;
    EXPECT_FALSE(scene.linker.searchPath3(scene.node(-100, 0), path));
    EXPECT_TRUE(path.empty());
    EXPECT_GT(scene.linker.getLargestRouteCount(), WallLinkBuilding::kMaxShortestPathRoutes);
}

// A 2 x 2 grid of attachment squares over 0..20; a wall ending at the grid's
// inner node (10, 10), whose arcs all bound faces on both sides, so the
// outline walks find nothing there.
void wallTopoGrid(WallTopoScene& scene)
{
    int id = 100;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            scene.add(wallTopoRect(i * 10, j * 10, i * 10 + 10, j * 10 + 10), id++, kWallTopoAttachment);
}

TEST(WallLinkTopology, PassAnswersFalseWithoutEveryRole)
{
    const struct {
        const char* name;
        bool wallLayer, buildingLayer, attachmentLayer;
        bool buildingNeighbours;
    } cases[] = {
        {"no wall layer", false, true, true, true},
        {"no building layer", true, false, true, true},
        {"no attachment layer", true, true, false, true},
        {"no building among the neighbour lists", true, true, true, false},
        // A wall layer geometry without a line part: false after the
        // topology is built (and released).
        {"a wall without a line part", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallTopoScene scene;
        WallLinkBuilding linker;
        if (c.wallLayer)
            linker.addWallLayerID(kWallTopoWall);
        if (c.buildingLayer)
            linker.addBuildingLayerID(kWallTopoBuilding);
        if (c.attachmentLayer)
            linker.addAttachmentLayerID(kWallTopoAttachment);
        Geometries::Geometry* wall = scene.add(wallTopoLine({{0, -5}, {0, 0}}), 1, kWallTopoWall);
        Geometries::Geometry* line = scene.add(wallTopoLine({{0, 0}, {10, 0}}), 7, kWallTopoAttachment);
        Geometries::Geometry* house = scene.add(wallTopoRect(10, 0, 14, 4), 20, kWallTopoBuilding);
        for (const auto& item : scene.items)
            linker.addGeometry(item.geometry, item.featureId, item.layerId);
        linker.addGeometrySpatialInfo(wall, wallTopoList({line}));
        linker.addGeometrySpatialInfo(line, wallTopoList({wall}));
        if (c.buildingNeighbours)
            linker.addGeometrySpatialInfo(house, wallTopoList({line}));
        if (std::string(c.name) == "a wall without a line part") {
            Geometries::Geometry* post = scene.add(Geometries::GeometryFactory::createPoint(20, 20), 2, kWallTopoWall);
            linker.addGeometry(post, 2, kWallTopoWall);
            linker.addGeometrySpatialInfo(post, wallTopoList({line}));
        }
        linker.setProcessMode(0x4);
        EXPECT_FALSE(linker.process());
        EXPECT_EQ(linker.getResLinkLineCount(), 0u);
        if (c.buildingNeighbours)
            continue;
        // The same with the house's list: the line to it is the link.
        linker.addGeometrySpatialInfo(house, wallTopoList({line}));
        EXPECT_TRUE(linker.process());
        ASSERT_EQ(linker.getResLinkLineCount(), 1u);
        linker.reset();
    }
}

TEST(WallLinkTopology, PassRecordsAtWallEnds)
{
    // Mode 0xC links every recorded end the walks leave to the nearest
    // building, here the one at 30..34 east of the grid.
    const struct {
        const char* name;
        WallTopoCorners wall;
        bool buildingAtEnd;
        std::size_t links;
    } cases[] = {
        {"an end at the inner node", {{5, 6}, {10, 10}}, false, 1},
        // Both ends at one node: one record, one link.
        {"a closed wall at the inner node", {{10, 10}, {5, 6}, {6, 3}, {10, 10}}, false, 1},
        // A house touching the inner node: no record.
        {"a building arc at the node", {{5, 6}, {10, 10}}, true, 0},
        // Along the inner edge x = 10: the wall shares its arc with the
        // squares, and neither end is recorded.
        {"an arc the wall shares", {{10, 5}, {10, 10}}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallTopoScene scene;
        wallTopoGrid(scene);
        scene.add(wallTopoLine(c.wall), 1, kWallTopoWall);
        scene.add(wallTopoRect(30, 8, 34, 12), 20, kWallTopoBuilding);
        if (c.buildingAtEnd)
            scene.add(wallTopoRing({{10, 10}, {12, 11}, {12, 13}}), 21, kWallTopoBuilding);
        scene.registerAll();
        scene.linker.setProcessMode(0xC);
        EXPECT_TRUE(scene.linker.process());
        const std::vector<WallTopoLink> links = wallTopoResults(scene.linker);
        ASSERT_EQ(links.size(), c.links);
        for (const WallTopoLink& link : links) {
            ASSERT_EQ(link.points.size(), 2u);
            EXPECT_TRUE(Point::Equal(link.points[0], Point(10, 10), 1e-9));
            EXPECT_TRUE(Point::Equal(link.points[1], Point(30, 10), 1e-9));
            EXPECT_EQ(link.featureId, 1);
            EXPECT_EQ(link.layerId, kWallTopoWall);
        }
    }
}

TEST(WallLinkTopology, PassNearestBuildingAndShortestPath)
{
    // The end at the grid's inner node. With 0x8: a link to the nearest
    // building, none when a building covers the end; without it the
    // shortest route through the squares to the house at the outer corner
    // (20, 20): two arcs of 10.
    const struct {
        const char* name;
        unsigned char mode;
        bool covering;
        std::size_t links;
    } cases[] = {
        {"nearest building", 0xC, false, 1},
        {"end covered by a building", 0xC, true, 0},
        {"shortest path", 0x4, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WallTopoScene scene;
        wallTopoGrid(scene);
        scene.add(wallTopoLine({{5, 6}, {10, 10}}), 1, kWallTopoWall);
        scene.add(wallTopoRing({{20, 20}, {24, 21}, {21, 24}}), 20, kWallTopoBuilding);
        scene.add(wallTopoRect(-14, 8, -12, 12), 21, kWallTopoBuilding);
        if (c.covering)
            scene.add(wallTopoRect(8, 8, 12, 12), 22, kWallTopoBuilding);
        scene.registerAll();
        scene.linker.setProcessMode(c.mode);
        EXPECT_TRUE(scene.linker.process());
        const std::vector<WallTopoLink> links = wallTopoResults(scene.linker);
        ASSERT_EQ(links.size(), c.links);
        if (c.mode == 0xC && c.links == 1) {
            // (20, 20) is 14.1 away, the house at x = -12 is 22.
            EXPECT_TRUE(Point::Equal(links[0].points[0], Point(10, 10), 1e-9));
            EXPECT_TRUE(Point::Equal(links[0].points[1], Point(20, 20), 1e-6));
        }
        if (c.mode == 0x4) {
            EXPECT_TRUE(wallTopoHas(links[0], 10, 10));
            EXPECT_TRUE(wallTopoHas(links[1], 20, 20));
            for (const WallTopoLink& link : links)
                EXPECT_EQ(link.featureId, 1);
        }
    }
}

TEST(WallLinkTopology, PassLinkArcsAndAttachmentThinning)
{
    // An attachment line bent at (0, 0): west 10 to wall 1's end, south 6 to
    // wall 2's end; a second line south-east 5.8 from (0, 0) to a building.
    // At (0, 0) the south-east arc is the last outline spoke, so both walks
    // take it: it keeps wall 1's pair. The bent line's two arcs are both
    // links: the longer (west) is dropped.
    WallTopoScene scene;
    scene.add(wallTopoLine({{-10, 0}, {0, 0}, {0, -6}}), 7, kWallTopoAttachment);
    scene.add(wallTopoLine({{0, 0}, {3, -5}}), 8, kWallTopoAttachment2);
    scene.add(wallTopoLine({{-10, 5}, {-10, 0}}), 1, kWallTopoWall);
    scene.add(wallTopoLine({{-5, -6}, {0, -6}}), 2, kWallTopoWall);
    scene.add(wallTopoRect(3, -7, 5, -5), 20, kWallTopoBuilding);
    scene.build();
    const auto& spokes = scene.node(0, 0)->getArcSpokes();
    ASSERT_EQ(spokes.size(), 3u);
    ASSERT_EQ(spokes[2]->getID(), 8) << "the fixture needs the south-east arc last";
    scene.registerAll();
    scene.linker.setProcessMode(0x4);
    EXPECT_TRUE(scene.linker.process());
    const std::vector<WallTopoLink> links = wallTopoResults(scene.linker);
    bool toBuilding = false;
    bool south = false;
    for (const WallTopoLink& link : links) {
        EXPECT_FALSE(wallTopoHas(link, -10, 0)) << "the longer arc of the line is dropped";
        if (wallTopoHas(link, 3, -5)) {
            toBuilding = true;
            EXPECT_EQ(link.featureId, 1);
        }
        if (wallTopoHas(link, 0, -6)) {
            south = true;
            EXPECT_EQ(link.featureId, 2);
        }
    }
    EXPECT_TRUE(toBuilding);
    EXPECT_TRUE(south);
    EXPECT_EQ(links.size(), 2u);
}

TEST(WallLinkTopology, PassThinsAttachmentsWithSharedRest)
{
    // Squares A (0..10) and B (10..20) share the edge x = 10; walls end at
    // (5, 0), (5, 10) and (20, 5). The wall paths take every arc of both
    // outlines; what is left of each square is the shared edge, which has
    // common features: each square loses its first link arc in creation
    // order (no node of theirs carries a building).
    WallTopoScene scene;
    scene.add(wallTopoLine({{5, -5}, {5, 0}}), 1, kWallTopoWall);
    scene.add(wallTopoLine({{5, 15}, {5, 10}}), 2, kWallTopoWall);
    scene.add(wallTopoLine({{25, 5}, {20, 5}}), 3, kWallTopoWall);
    scene.add(wallTopoRect(0, 0, 10, 10), 7, kWallTopoAttachment);
    scene.add(wallTopoRect(10, 0, 20, 10), 8, kWallTopoAttachment);
    scene.add(wallTopoRect(40, 40, 44, 44), 20, kWallTopoBuilding);
    scene.build();
    // The same build as the pass's: the arcs it copies, in creation order.
    const std::vector<std::vector<TopoArc*>> outlines = {
        {scene.arcVia(5, 0, 0, 0), scene.arcVia(5, 0, 10, 0), scene.arcVia(5, 10, 10, 10)},
        {scene.arcVia(20, 5, 20, 0), scene.arcVia(20, 5, 20, 10)}};
    scene.registerAll();
    scene.linker.setProcessMode(0x4);
    EXPECT_TRUE(scene.linker.process());
    const std::vector<WallTopoLink> links = wallTopoResults(scene.linker);
    EXPECT_EQ(links.size(), 3u);
    for (const std::vector<TopoArc*>& outline : outlines) {
        const TopoArc* first = outline[0];
        for (const TopoArc* arc : outline)
            if (arc->getSerial() < first->getSerial())
                first = arc;
        for (const TopoArc* arc : outline) {
            std::size_t copies = 0;
            for (const WallTopoLink& link : links)
                if (link.points.size() == arc->getPointsCount() && Point::Equal(link.points[0], arc->getStartPoint(), 1e-9)
                    && Point::Equal(link.points.back(), arc->getEndPoint(), 1e-9))
                    ++copies;
            EXPECT_EQ(copies, arc == first ? 0u : 1u)
                << arc->getStartPoint().getX() << "," << arc->getStartPoint().getY() << " to "
                << arc->getEndPoint().getX() << "," << arc->getEndPoint().getY();
        }
    }
}

TEST(WallLinkTopology, PassWallPathAnsweredWithoutPath)
{
    // At (10, 0) the straighter outline arc (a quadrilateral with the wall)
    // meets the wall again and is dropped; the other, an attachment line, is
    // never walked. The wall paths answer true with nothing: the end is
    // linked and gets no straight link either.
    WallTopoScene scene;
    scene.add(wallTopoLine({{-5, 0}, {10, 0}}), 1, kWallTopoWall);
    scene.add(wallTopoLine({{10, 0}, {15, 2}, {5, 6}, {0, 0}}), 7, kWallTopoAttachment);
    scene.add(wallTopoLine({{10, 0}, {10, -6}}), 8, kWallTopoAttachment2);
    scene.add(wallTopoRect(20, -10, 24, -6), 20, kWallTopoBuilding);
    scene.registerAll();
    scene.linker.setProcessMode(0xC);
    EXPECT_TRUE(scene.linker.process());
    EXPECT_EQ(scene.linker.getResLinkLineCount(), 0u);
}

TEST(WallLinkTopology, PassTakesTheFirstPartOfAMultiLineWall)
{
    // The first part ends on the attachment line to the house, the second
    // lies apart.
    WallTopoScene scene;
    Geometries::GeoVectorT<Geometries::LineString*> parts;
    parts.push_back(static_cast<Geometries::LineString*>(wallTopoLine({{0, -5}, {0, 0}})));
    parts.push_back(static_cast<Geometries::LineString*>(wallTopoLine({{50, 50}, {60, 50}})));
    scene.add(Geometries::GeometryFactory::createMultiLineString(parts, true), 1, kWallTopoWall);
    scene.add(wallTopoLine({{0, 0}, {10, 0}}), 7, kWallTopoAttachment);
    scene.add(wallTopoRect(10, 0, 14, 4), 20, kWallTopoBuilding);
    scene.registerAll();
    scene.linker.setProcessMode(0x4);
    EXPECT_TRUE(scene.linker.process());
    const std::vector<WallTopoLink> links = wallTopoResults(scene.linker);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(wallTopoHas(links[0], 0, 0));
    EXPECT_TRUE(wallTopoHas(links[0], 10, 0));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
