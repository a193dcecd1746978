// Repairs after a split layer: split lines at the data boundary and across
// short old borders, and the choice of the true split arcs.

#include "split/PolygonSplitAggregateProbe.h"
#include "split/PolygonSplitTestSupport.h"

#include <CartoKernel/split/PolygonSplitAggregate.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace SplitTest;
using ArcEditTest::arcOf;
using ArcEditTest::entity;
using ArcEditTest::flat;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::CartoKernel::PolygonSplitAggregate;
using Vel::CartoKernel::PolygonSplitAggregateProbe;
using Vel::Geometries::Point;

constexpr std::uint64_t kStamp = 7;
constexpr int kSplitLayer = 1;
constexpr int kOtherLayer = 3;
constexpr int kLineLayer = 5;

struct Repair {
    std::unique_ptr<PolygonSplitAggregate> split;
    explicit Repair(Topology& topology, std::uint64_t stamp = kStamp) : split(new PolygonSplitAggregate())
    {
        split->setTopology(&topology);
        split->setInsertArcAttribute(stamp);
        split->addSplitLayerID(kSplitLayer);
    }
    ~Repair()
    {
        // The made arcs belong to no topology.
        for (TopoArc*& arc : split->getInsertArcs())
            TopoArc::destroyArc(arc);
        split->clearArcs();
    }
};

std::set<std::pair<int, int> > pairsOf(const TopoArc* arc)
{
    std::set<std::pair<int, int> > pairs{entity(arc)};
    const std::vector<int> common = flat(arc->getCommonFIDs());
    for (std::size_t k = 0; k + 1 < common.size(); k += 2)
        pairs.insert(std::make_pair(common[k], common[k + 1]));
    return pairs;
}

void expectEnds(const TopoArc* arc, XY start, XY end)
{
    EXPECT_NEAR(arc->getStartPoint().getX(), start.x, 1e-9);
    EXPECT_NEAR(arc->getStartPoint().getY(), start.y, 1e-9);
    EXPECT_NEAR(arc->getEndPoint().getX(), end.x, 1e-9);
    EXPECT_NEAR(arc->getEndPoint().getY(), end.y, 1e-9);
}

// A sliver between the bottom of the data boundary (0,0)-(4,0) and one
// split arc; the boundary's top is of another layer.
TopologyPtr sliverAtBoundary()
{
    return build({{{{0, 0}, {4, 0}}, 10, kSplitLayer},
                  {{{4, 0}, {2, 0.2}, {0, 0}}, 50, kLineLayer, kStamp},
                  {{{4, 0}, {4, 4}}, 11, kSplitLayer},
                  {{{4, 4}, {0, 4}}, 12, kOtherLayer},
                  {{{0, 4}, {0, 0}}, 13, kSplitLayer}});
}

TEST(SplitAggregateRepairsTest, SliverOnTheBoundaryTakesItsSplitArcsPairs)
{
    TopologyPtr topology = sliverAtBoundary();
    ASSERT_EQ(topology->getNetPolygonsSize(), 2u);
    TopoArc* bottom = arcOf(*topology, kSplitLayer, 10);
    ASSERT_NE(bottom, nullptr);
    Repair repair(*topology);
    ASSERT_TRUE(repair.split->repairBoundarySplitLine());
    EXPECT_TRUE(repair.split->getInsertArcs().empty());
    EXPECT_TRUE(repair.split->getRemoveArcs().empty());
    EXPECT_EQ(pairsOf(bottom), (std::set<std::pair<int, int> >{{kLineLayer, 50}}));
    // The big face has an old border besides the chain: left alone.
    EXPECT_EQ(entity(arcOf(*topology, kSplitLayer, 11)), std::make_pair(kSplitLayer, 11));
    EXPECT_EQ(entity(arcOf(*topology, kSplitLayer, 13)), std::make_pair(kSplitLayer, 13));
}

// A face bounded by the chain alone has no split arc to take pairs from:
// its arcs keep their own.
TEST(SplitAggregateRepairsTest, FaceOfTheChainAloneKeepsItsPairs)
{
    TopologyPtr topology = build({{{{0, 0}, {4, 0}}, 1, kSplitLayer},
                                  {{{4, 0}, {4, 4}}, 2, kSplitLayer},
                                  {{{4, 4}, {0, 4}}, 3, kSplitLayer},
                                  {{{0, 4}, {0, 0}}, 4, kSplitLayer}});
    Repair repair(*topology);
    ASSERT_TRUE(repair.split->repairBoundarySplitLine());
    for (int id = 1; id <= 4; ++id) {
        TopoArc* arc = arcOf(*topology, kSplitLayer, id);
        ASSERT_NE(arc, nullptr) << id;
        EXPECT_TRUE(arc->getCommonFIDs().empty()) << id;
    }
}

TEST(SplitAggregateRepairsTest, BoundaryRepairRefusals)
{
    struct Case {
        const char* name;
        std::uint64_t stamp;
        bool splitLayers;
        int boundaryLayer;
    };
    const Case cases[] = {{"no stamp", 0, true, -1},
                          {"no split layer", kStamp, false, -1},
                          {"no arc of the boundary layer", kStamp, true, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = sliverAtBoundary();
        Repair repair(*topology, c.stamp);
        if (!c.splitLayers)
            repair.split->clearSplitLayerIDs();
        repair.split->setBoundaryLayerID(c.boundaryLayer);
        EXPECT_FALSE(repair.split->repairBoundarySplitLine());
        EXPECT_NE(arcOf(*topology, kSplitLayer, 10), nullptr);
    }
}

// The polygon p between a zigzag boundary chain (0,0) ... (5,-2) and two
// split arcs from the open node u = (2,2); the second is cut at (3.5,0), a
// node with only p's arcs. One old border o leaves u for the far point.
TopologyPtr zigzagPolygon(Point far)
{
    const double fx = far.getX();
    return build({{{{0, 0}, {3, 0}, {3, -1}, {1, -1}, {1, -2}, {5, -2}}, 10, kSplitLayer},
                  {{{2, 2}, {0, 0}}, 51, kLineLayer, kStamp},
                  {{{2, 2}, {3.5, 0}}, 52, kLineLayer, kStamp},
                  {{{3.5, 0}, {5, -2}}, 53, kLineLayer, kStamp},
                  {{{2, 2}, {fx, 4}}, 20, kSplitLayer},
                  {{{5, -2}, {5, 4}}, 11, kOtherLayer},
                  {{{5, 4}, {fx, 4}}, 12, kOtherLayer},
                  {{{fx, 4}, {0, 4}}, 13, kOtherLayer},
                  {{{0, 4}, {0, 0}}, 14, kOtherLayer}});
}

// Straight up: the continuation of o crosses the chain three times and
// ends at the nearest crossing. Up to the right: the continuation runs
// along the first split arc, fails the inside test, and the nearest point
// on the chain is taken. Either way the new arc runs from u to (2,0).
TEST(SplitAggregateRepairsTest, OpenNodeConnectsToTheChain)
{
    for (Point far : {Point(2, 4), Point(4, 4)}) {
        SCOPED_TRACE(testing::Message() << "o ends at " << far.getX());
        TopologyPtr topology = zigzagPolygon(far);
        TopoArc* chain = arcOf(*topology, kSplitLayer, 10);
        TopoArc* o = arcOf(*topology, kSplitLayer, 20);
        ASSERT_NE(chain, nullptr);
        ASSERT_NE(o, nullptr);
        Repair repair(*topology);
        ASSERT_TRUE(repair.split->repairBoundarySplitLine());
        ASSERT_EQ(repair.split->getInsertArcs().size(), 1u);
        TopoArc* made = repair.split->getInsertArcs()[0];
        expectEnds(made, {2, 2}, {2, 0});
        EXPECT_EQ(made->getAttribute(), kStamp);
        const std::set<std::pair<int, int> > atU{{kSplitLayer, 20}, {kLineLayer, 51}, {kLineLayer, 52}};
        EXPECT_EQ(pairsOf(made), atU);
        // The split arcs of p go; the node at (3.5,0), whose arcs are all
        // p's, gave no pair to the chain.
        std::set<int> removed;
        for (TopoArc* arc : repair.split->getRemoveArcs())
            removed.insert(arc->getID());
        EXPECT_EQ(removed, (std::set<int>{51, 52, 53}));
        EXPECT_EQ(pairsOf(o).size(), 1u);
        EXPECT_EQ(pairsOf(chain), atU);
    }
}

// The nearest point on the chain is its junction (0,0), so the open node
// u = (-0.5,2) connects to the chain arc's vertex next to it, (1,0), when
// that stays inside p; with a first split arc bent inwards it would leave
// p: no arc, and p's arcs at u are kept.
TEST(SplitAggregateRepairsTest, JunctionConnectionStaysInside)
{
    struct Case {
        const char* name;
        std::vector<XY> firstSplitArc;
        bool made;
    };
    const Case cases[] = {{"straight", {{-0.5, 2}, {0, 0}}, true},
                          {"bent inwards", {{-0.5, 2}, {0.9, 0.3}, {0, 0}}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = build({{{{0, 0}, {1, 0}, {4, 0}}, 10, kSplitLayer},
                                      {c.firstSplitArc, 51, kLineLayer, kStamp},
                                      {{{-0.5, 2}, {4, 0}}, 52, kLineLayer, kStamp},
                                      {{{-0.5, 2}, {-0.5, 4}}, 20, kSplitLayer},
                                      {{{0, 0}, {-2, 0}}, 11, kOtherLayer},
                                      {{{-2, 0}, {-2, 4}}, 12, kOtherLayer},
                                      {{{-2, 4}, {-0.5, 4}}, 13, kOtherLayer},
                                      {{{-0.5, 4}, {4, 4}}, 14, kOtherLayer},
                                      {{{4, 4}, {4, 0}}, 15, kOtherLayer}});
        ASSERT_EQ(topology->getNetPolygonsSize(), 3u);
        Repair repair(*topology);
        ASSERT_TRUE(repair.split->repairBoundarySplitLine());
        if (c.made) {
            ASSERT_EQ(repair.split->getInsertArcs().size(), 1u);
            expectEnds(repair.split->getInsertArcs()[0], {-0.5, 2}, {1, 0});
            EXPECT_EQ(repair.split->getRemoveArcs().size(), 2u);
        } else {
            EXPECT_TRUE(repair.split->getInsertArcs().empty());
            EXPECT_TRUE(repair.split->getRemoveArcs().empty());
        }
    }
}

// P = [0,2]x[0,2] and Q = [2,4]x[0,2] meet along a short old border
// (2,0)-(2,0.5) and a split arc (2,0.5)-(2,2); their sides are separate
// arcs, so each face has three open nodes.
TopologyPtr shortBorder()
{
    return build({{{{2, 0}, {2, 0.5}}, 30, kSplitLayer},
                  {{{2, 0.5}, {2, 2}}, 50, kLineLayer, kStamp},
                  {{{0, 0}, {2, 0}}, 1, kOtherLayer},
                  {{{2, 2}, {0, 2}}, 2, kOtherLayer},
                  {{{0, 2}, {0, 0}}, 3, kOtherLayer},
                  {{{2, 0}, {4, 0}}, 4, kOtherLayer},
                  {{{4, 0}, {4, 2}}, 5, kOtherLayer},
                  {{{4, 2}, {2, 2}}, 6, kOtherLayer}});
}

TEST(SplitAggregateRepairsTest, ShortEdgeRepairCases)
{
    struct Case {
        const char* name;
        std::uint64_t stamp;
        double limit;
        bool result;
    };
    const Case cases[] = {{"two or more open nodes: untouched", kStamp, 1.0, true},
                          {"as long as the limit: no candidate", kStamp, 0.5, false},
                          {"no limit", kStamp, 0.0, false},
                          {"no stamp", 0, 1.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = shortBorder();
        ASSERT_EQ(topology->getNetPolygonsSize(), 2u);
        Repair repair(*topology, c.stamp);
        EXPECT_EQ(repair.split->repairShortEdgeSplitLine(c.limit), c.result);
        EXPECT_TRUE(repair.split->getInsertArcs().empty());
        EXPECT_TRUE(repair.split->getRemoveArcs().empty());
        TopoArc* border = arcOf(*topology, kSplitLayer, 30);
        ASSERT_NE(border, nullptr);
        EXPECT_TRUE(border->getCommonFIDs().empty());
    }
}

// Split arcs at split nodes: (2,0)-(3,1) has a free end of two arcs, a
// true split; (2,4)-(3,3) a free end of three arcs, none; (0,2)-(2,0) runs
// between two split nodes, none; (5,5)-(6,5), far from any, is one.
TEST(SplitAggregateRepairsTest, TrueSplitArcsByTheirEnds)
{
    TopologyPtr topology = ArcEditTest::buildTopology({{{{2, 0}, {3, 1}}, 1, kLineLayer, kStamp},
                                  {{{3, 1}, {4, 1}}, 2, kLineLayer},
                                  {{{2, 4}, {3, 3}}, 3, kLineLayer, kStamp},
                                  {{{3, 3}, {4, 3}}, 4, kLineLayer},
                                  {{{3, 3}, {3, 2}}, 5, kLineLayer},
                                  {{{0, 2}, {2, 0}}, 6, kLineLayer, kStamp},
                                  {{{5, 5}, {6, 5}}, 7, kLineLayer, kStamp}},
                                 Vel::Algorithm::kStepsArcs);
    PolygonSplitAggregate split;
    split.setTopology(topology.get());
    split.setInsertArcAttribute(kStamp);
    for (XY p : {XY{2, 0}, XY{2, 4}, XY{0, 2}}) {
        const auto nodes = topology->findTopoNode(Point(p.x, p.y), 1e-9);
        ASSERT_EQ(nodes.size(), 1u);
        PolygonSplitAggregateProbe::addSplitNode(split, nodes[0]);
    }
    PolygonSplitAggregate::ArcList out;
    ASSERT_TRUE(split.cacTrueSplitArcs(out));
    std::set<int> ids;
    for (TopoArc* arc : out)
        ids.insert(arc->getID());
    EXPECT_EQ(ids, (std::set<int>{1, 7}));
}

// A copy of a polygon that found no true split holds three split arcs,
// each between split nodes: the two longest are taken.
TEST(SplitAggregateRepairsTest, PolygonCopyYieldsItsTwoLongestSplitArcs)
{
    TopologyPtr topology = ArcEditTest::buildTopology({{{{1, 1}, {2, 1}}, 1, kLineLayer, kStamp},
                                  {{{1, 2}, {4, 2}}, 2, kLineLayer, kStamp},
                                  {{{1, 3}, {3, 3}}, 3, kLineLayer, kStamp},
                                  {{{8, 1}, {9, 1}}, 4, kLineLayer, kStamp}},
                                 Vel::Algorithm::kStepsArcs);
    PolygonSplitAggregate split;
    split.setTopology(topology.get());
    split.setInsertArcAttribute(kStamp);
    for (TopoNode* node : topology->getTopoNodes())
        PolygonSplitAggregateProbe::addSplitNode(split, node);
    Vel::Geometries::GeoVectorT<Point> corners;
    for (XY p : {XY{0, 0}, XY{5, 0}, XY{5, 5}, XY{0, 5}, XY{0, 0}})
        corners.push_back(Point(p.x, p.y));
    PolygonSplitAggregateProbe::addUntrueSplitPolygon(
        split, Vel::Geometries::GeometryFactory::createPolygon(
                   Vel::Geometries::GeometryFactory::createLinearRing(corners), true));
    PolygonSplitAggregate::ArcList out;
    ASSERT_TRUE(split.cacTrueSplitArcs(out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->getID(), 2);
    EXPECT_EQ(out[1]->getID(), 3);
}

} // namespace

namespace {

// The lens A between B and C (whole rings of layer 1): the lens's two arcs
// are shared. Leftover shared arcs go unless they meet an arc of the list;
// with source removal on and no removal asked, nothing runs.
TEST(SplitAggregateRepairsTest, LeftoverSharedArcsGoUnlessNextToTheGivenArcs)
{
    struct Case {
        const char* name;
        bool removeShared;
        bool giveNeighbour;
        bool result;
        std::size_t faces;
    };
    const Case cases[] = {{"removed", true, false, true, 1},
                          {"next to a given arc", true, true, true, 3},
                          {"removal on, nothing asked", false, false, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = build({{{{0, 0}, {2, 0}, {1, 2}, {2, 4}, {0, 4}, {0, 0}}, 1, kSplitLayer},
                                      {{{2, 0}, {3, 2}, {2, 4}, {1, 2}, {2, 0}}, 2, kSplitLayer},
                                      {{{2, 0}, {4, 0}, {4, 4}, {2, 4}, {3, 2}, {2, 0}}, 3, kSplitLayer}});
        ASSERT_EQ(topology->getNetPolygonsSize(), 3u);
        Repair repair(*topology);
        PolygonSplitAggregate::ArcList given;
        // The outer arc of C, through (4,0), meets both lens arcs.
        for (TopoArc* arc : topology->getTopoArcs())
            for (const Point& point : arc->getLineString()->getPoints())
                if (c.giveNeighbour && point == Point(4, 0))
                    given.push_back(arc);
        ASSERT_EQ(given.size(), c.giveNeighbour ? 1u : 0u);
        EXPECT_EQ(repair.split->removeSplitPolyArcsEntityInfo(given, c.removeShared), c.result);
        EXPECT_EQ(topology->getNetPolygonsSize(), c.faces);
    }
}

} // namespace
