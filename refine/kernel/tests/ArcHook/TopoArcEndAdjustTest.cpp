// The arc end adjustment: the anchor and direction of an end, the line
// edit that lays a prolongation on, and whole runs in polygon-layer and
// source-polygon mode.

#include <RefineKernel/ArcHook/TopoArcEndAdjust.h>

#include "ArcHookTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <memory>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using namespace HookTest;

// An arc with its two end nodes, in no topology.
class LooseArc {
public:
    // Members are initialised in the order they are declared, so m_arc has to stay declared ahead
    // of the two nodes, whose points are read from it.
    explicit LooseArc(const Path& path)
        : m_arc(TopoArc::createArc(Geometries::GeometryFactory::createLineString(pointsOf(path)), true)),
          m_start(TopoNode::createTopoNode(m_arc->getStartPoint(), 0)),
          m_end(TopoNode::createTopoNode(m_arc->getEndPoint(), 0))
    {
        // Without these two links the arc would not name the nodes that node() hands out, and
        // cacAngleLinePoint is told which end to work on by a node, not by a flag.
        m_arc->setStartNode(m_start);
        m_arc->setEndNode(m_end);
    }
    ~LooseArc()
    {
        // The arc goes first because it still refers to both nodes; each of the three objects is
        // destroyed once, here.
        TopoArc::destroyArc(m_arc);
        TopoNode::destroyTopoNode(m_start);
        TopoNode::destroyTopoNode(m_end);
    }
    // The class owns raw pointers, so a copy would destroy the same arc and nodes a second time.
    LooseArc(const LooseArc&) = delete;
    LooseArc& operator=(const LooseArc&) = delete;
    const TopoArc* arc() const { return m_arc; }
    const TopoNode* node(bool atEnd) const { return atEnd ? m_end : m_start; }

private:
    TopoArc* m_arc;
    TopoNode* m_start;
    TopoNode* m_end;
};

Path pathOfLine(const Geometries::LineString* line)
{
    Path path;
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        path.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    return path;
}

TEST(TopoArcEndAdjustTest, AnchorAndDirectionOfAnEnd)
{
    // The distance decides whether the end segment counts as long, unless squaredEnd supplies
    // another squared length. On the path 0,0 / 1,0 / 4,1 the end segment of 1 is shorter than
    // 1.5, so the anchor moves to (1, 0) and the next segment, about 3.16 long, gives the
    // direction. With squaredEnd 9, above 1.5 squared = 2.25, the same end counts as long and the
    // anchor stays at (0, 0). When the walk finds no segment long enough, anchor and direction
    // come back as the same point, which callers have to read as no direction.
    const struct {
        const char* name;
        Path path;
        bool atEnd;
        double distance;
        double squaredEnd;
        XY anchor, direction;
    } cases[] = {
        {"two vertices", {{0, 0}, {5, 0}}, false, 10, 0, {0, 0}, {5, 0}},
        {"long end", {{0, 0}, {3, 0}, {10, 0}}, false, 2, 0, {0, 0}, {3, 0}},
        {"end distance given long", {{0, 0}, {1, 0}, {4, 1}, {10, 1}}, false, 1.5, 9, {0, 0}, {1, 0}},
        {"short end, second segment long enough", {{0, 0}, {1, 0}, {4, 1}, {10, 1}}, false, 1.5, 0, {1, 0}, {4, 1}},
        {"short end, second segment too short: walk", {{0, 0}, {1, 0}, {2, 0}, {5, 0}, {9, 0}}, false, 1.5, 0,
         {2, 0}, {5, 0}},
        {"the same at the end node", {{9, 0}, {5, 0}, {2, 0}, {1, 0}, {0, 0}}, true, 1.5, 0, {2, 0}, {5, 0}},
        {"walk runs out: no direction", {{0, 0}, {1, 0}, {1.2, 0}, {1.4, 0}}, false, 5, 0, {1.4, 0}, {1.4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LooseArc loose(c.path);
        // No path holds (-99, -99), so an output that the call leaves unset fails the comparison.
        Point anchor(-99, -99);
        Point direction(-99, -99);
        // The distance is passed both plain and squared, and the two must agree.
        TopoArcEndAdjust::cacAngleLinePoint(loose.arc(), loose.node(c.atEnd), anchor, direction, c.distance,
                                            c.distance * c.distance, 4, c.squaredEnd);
        // Exact equality works because the expected points are vertices of the path, not computed
        // positions.
        EXPECT_EQ(c.anchor, XY(anchor.getX(), anchor.getY()));
        EXPECT_EQ(c.direction, XY(direction.getX(), direction.getY()));
    }
}

TEST(TopoArcEndAdjustTest, ExtendLineStringLaysTheNewEndOn)
{
    const Path straight = {{0, 0}, {1, 0}, {2, 0}};
    // A line of two vertices has its end vertex replaced, so it still has two afterwards. On
    // longer lines the vertices beyond the anchor are dropped and the new end follows the anchor:
    // (2.5, 1) goes and (3, 0) comes after (2, 0). The anchor must be a vertex: (1.5, 0) lies on a
    // segment of the straight line but matches none of its vertices, so the line stays unchanged.
    const struct {
        const char* name;
        Path line;
        bool atEnd;
        XY newEnd, anchor;
        Path expected;
    } cases[] = {
        {"two vertices, start", {{0, 0}, {5, 0}}, false, {-1, 0}, {0, 0}, {{-1, 0}, {5, 0}}},
        {"two vertices, end", {{0, 0}, {5, 0}}, true, {6, 0}, {5, 0}, {{0, 0}, {6, 0}}},
        {"anchor at the end", straight, true, {3, 0}, {2, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"hook cut at the end", {{0, 0}, {1, 0}, {2, 0}, {2.5, 1}}, true, {3, 0}, {2, 0},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"hook cut at the start", {{0.5, 1}, {1, 0}, {2, 0}, {3, 0}}, false, {0, 0}, {1, 0},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"anchor not on the line", straight, true, {3, 0}, {1.5, 0}, straight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer> line(Geometries::GeometryFactory::createLineString(pointsOf(c.line)));
        // The line is edited in place, so the result is read from the same object.
        TopoArcEndAdjust::extendLineString(c.atEnd, line.get(), Point(c.newEnd.first, c.newEnd.second),
                                           Point(c.anchor.first, c.anchor.second));
        EXPECT_EQ(c.expected, pathOfLine(line.get()));
    }
}

// A land-use square east of x = 10, as one closed ring.
void eastSquare(HookScene& scene) { scene.polygon(kLanduse, {{10, -20}, {30, -20}, {30, 20}, {10, 20}}, 100); }

struct AdjustRelease {
    void operator()(TopoArcEndAdjust* adjust) const { TopoArcEndAdjust::destroy(adjust); }
};

// The extend mode is left at its default; a test that needs another sets it on the returned
// object. Callers declare the scene first, so the adjuster is destroyed before the topology it was
// given.
std::unique_ptr<TopoArcEndAdjust, AdjustRelease> roadsOntoLanduse(Algorithm::Topology* topology, double distance,
                                                                  double reach)
{
    std::unique_ptr<TopoArcEndAdjust, AdjustRelease> adjust(TopoArcEndAdjust::create());
    adjust->setTopology(topology);
    adjust->addLineLayerID(kRoads);
    adjust->addPolygonLayerID(kLanduse);
    adjust->setDistanceEpsilon(distance);
    adjust->setExtendEpsilon(reach);
    return adjust;
}

// A road that comes in along y = 0 and hooks down onto the square's side
// at (10, -0.75) in a last segment 1.25 long: re-aimed, it meets the side
// at (10, 0).
TEST(TopoArcEndAdjustTest, ShortHookIsReplacedByTheRoadsOwnDirection)
{
    // The hook from (9, 0) to (10, -0.75) measures √(1 + 0.5625) = 1.25 exactly, so the first row
    // tests equality and shows that the limit is inclusive. A run that finds nothing to move still
    // returns true; false is expected where the set-up or the boundary arc is refused.
    const struct {
        const char* name;
        double distance;
        double reach;
        bool refLayer;
        bool openBoundary;
        bool runs;
        bool adjusted;
    } cases[] = {
        {"end segment exactly the distance", 1.25, 5, false, false, true, true},
        {"end segment longer than the distance", 1.2499, 5, false, false, true, false},
        {"no reach", 1.25, 0, false, false, true, false},
        {"line layer that is a reference layer", 1.25, 5, true, false, false, false},
        {"open boundary arc at a node of two arcs", 1.25, 5, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        if (c.openBoundary)
            scene.line(kLanduse, {{10, -20}, {10, -0.75}}, 100);
        else
            eastSquare(scene);
        scene.line(kRoads, {{-50, 0}, {9, 0}, {10, -0.75}}, 1);
        scene.build();
        // Both scenes must give a node of two arcs, the road and one boundary arc, so that the
        // open boundary row differs from the others in the boundary being open and not in the
        // degree.
        ASSERT_EQ(2u, degreeAt(*scene.topology(), 10, -0.75));
        const TopologyShape before = shapeOf(*scene.topology());
        auto adjust = roadsOntoLanduse(scene.topology(), c.distance, c.reach);
        if (c.refLayer)
            adjust->addRefLayerID(kRoads);
        // This is an EXPECT because false is the right answer in two rows, and the topology must
        // then still be compared with its earlier shape.
        EXPECT_EQ(c.runs, adjust->process()) << adjust->getErrorMessage();
        if (c.adjusted) {
            EXPECT_TRUE(roadEndsAt(*scene.topology(), 10, 0));
            EXPECT_FALSE(roadEndsAt(*scene.topology(), 10, -0.75));
            EXPECT_TRUE(consistent(*scene.topology()));
        } else {
            EXPECT_TRUE(before == shapeOf(*scene.topology()));
        }
    }
}

TEST(TopoArcEndAdjustTest, BothEndsLandInOneReplacement)
{
    HookScene scene;
    scene.polygon(kLanduse, {{-30, -20}, {-10, -20}, {-10, 20}, {-30, 20}}, 100);
    eastSquare(scene);
    // Both end segments are 1.25 long and share the middle segment as their direction, so each end
    // is re-aimed along y = 0.
    scene.line(kRoads, {{-10, -0.75}, {-9, 0}, {9, 0}, {10, -0.75}}, 7);
    scene.build();
    auto adjust = roadsOntoLanduse(scene.topology(), 1.25, 5);
    ASSERT_TRUE(adjust->process());
    const std::vector<TopoArc*> roads = arcsOfLayer(*scene.topology(), kRoads);
    // One arc that keeps its ID of 7 shows that moving both ends neither split the road nor left
    // the old arc behind.
    ASSERT_EQ(1u, roads.size());
    EXPECT_EQ(7, roads[0]->getID());
    EXPECT_EQ(Path({{-10, 0}, {-9, 0}, {9, 0}, {10, 0}}), pathOf(roads[0]));
    EXPECT_TRUE(consistent(*scene.topology()));
}

// A dangling end 1 m short of the square, gathered with mode 0x1 and taken
// as a long end (mode 0x2, distance 0): a hit beyond the reach is taken
// only while the anchor's direction point lies farther than it, and never
// beyond √2 times the reach.
TEST(TopoArcEndAdjustTest, HitsBeyondTheReach)
{
    // The gap is 1. With a reach of 1 / 1.2 the hit lies beyond the reach but below √2 times it,
    // about 1.18, so the direction point decides: it is the road's far vertex, 1.5 away in the
    // first row and 0.9 in the second. A reach of 0.75 allows about 1.06, while 0.7 allows about
    // 0.99 and refuses the hit however long the road is.
    const struct {
        const char* name;
        double reach;
        double roadLength;
        bool adjusted;
    } cases[] = {
        {"1.2 times the reach, direction point farther", 1 / 1.2, 1.5, true},
        {"1.2 times the reach, direction point nearer", 1 / 1.2, 0.9, false},
        {"just within √2 times the reach", 0.75, 10, true},
        {"beyond √2 times the reach", 0.7, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookScene scene;
        eastSquare(scene);
        scene.line(kRoads, {{9 - c.roadLength, 0}, {9, 0}}, 1);
        scene.build();
        auto adjust = roadsOntoLanduse(scene.topology(), 0, c.reach);
        adjust->setExtendMode(TopoArcEndAdjust::kGatherDangles | TopoArcEndAdjust::kLongEnds);
        // A refused hit is no failure: the run returns true in the rows without an adjustment too.
        ASSERT_TRUE(adjust->process()) << adjust->getErrorMessage();
        EXPECT_EQ(c.adjusted, roadEndsAt(*scene.topology(), 10, 0));
        EXPECT_TRUE(consistent(*scene.topology()));
    }
}

TEST(TopoArcEndAdjustTest, SourcePolygonRingsAreTheTargets)
{
    HookScene scene;
    scene.line(kRoads, {{-50, 0}, {9, 0}, {10, -0.75}}, 1);
    scene.build();
    // The scene holds no land-use layer, so the road can meet nothing but this polygon. The ring
    // is closed by hand, repeating its first point.
    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> source(Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(pointsOf({{10, -20}, {30, -20}, {30, 20}, {10, 20}, {10, -20}})),
        true));
    std::unique_ptr<TopoArcEndAdjust, AdjustRelease> adjust(TopoArcEndAdjust::create());
    adjust->setTopology(scene.topology());
    adjust->addLineLayerID(kRoads);
    adjust->setSrsPolygon(source.get());
    adjust->setDistanceEpsilon(1.25);
    adjust->setExtendEpsilon(5);
    ASSERT_TRUE(adjust->process()) << adjust->getErrorMessage();
    EXPECT_EQ(Path({{-50, 0}, {9, 0}, {10, 0}}), pathOf(arcsOfLayer(*scene.topology(), kRoads).front()));
    // After clear() the adjuster has no topology, and process() reports that by returning false.
    adjust->clear();
    EXPECT_EQ(nullptr, adjust->getTopology());
    EXPECT_FALSE(adjust->process());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
