// The buffer zone rebuilt by edge matching: where the zone's vertices go
// (nearest point, extension along the arc, the choice between them), which
// pieces come back, and the identities the edge pieces take.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include "ArcMatchTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcMatchTest {
namespace {

// Positions reached by an extension carry its rounding.
const double kRayTolerance = 1e-9;

// Whether arcs carrying the pair lead from one point to the other, node to
// node.
bool connects(Algorithm::Topology& topology, const Pair& pair, const XY& from, const XY& to)
{
    std::multimap<XY, XY> steps;
    for (const Algorithm::TopoArc* arc : arcsOf(topology, pair)) {
        const XY s(arc->getStartPoint().getX(), arc->getStartPoint().getY());
        const XY e(arc->getEndPoint().getX(), arc->getEndPoint().getY());
        steps.emplace(s, e);
        steps.emplace(e, s);
    }
    std::set<XY> seen = {from};
    std::vector<XY> open = {from};
    while (!open.empty()) {
        const XY at = open.back();
        open.pop_back();
        if (at == to)
            return true;
        const auto range = steps.equal_range(at);
        for (auto it = range.first; it != range.second; ++it)
            if (seen.insert(it->second).second)
                open.push_back(it->second);
    }
    return false;
}

bool vertexOf(Algorithm::Topology& topology, const Pair& pair, const XY& at)
{
    for (const Algorithm::TopoArc* arc : arcsOf(topology, pair))
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            if (std::fabs(arc->getPoint(i).getX() - at.first) <= kRayTolerance
                && std::fabs(arc->getPoint(i).getY() - at.second) <= kRayTolerance)
                return true;
    return false;
}

struct Expectation {
    enum Kind { VertexOf, NoVertexOf, Connects, DoesNotConnect, NoArcOf } kind;
    Pair pair;
    XY a;
    XY b;
};

struct ZoneCase {
    const char* name;
    std::vector<Feature> features;
    double buffer;
    bool directExtend;
    bool onlyExtendArcNode;
    std::vector<Expectation> expected;
};

const Pair kRoad1(kRoads, 1);
const Pair kRoad2(kRoads, 2);
const Pair kEdge1(kEdge, 1);

TEST(TopoArcMatchBufferZone, VerticesGoOntoTheEdgeAndIdentitiesCrossIt)
{
    const std::vector<XY> straightEdge = {{0, -30}, {0, 30}};
    // An L: up the y axis to the origin, then out along the x axis.
    const std::vector<XY> cornerEdge = {{0, 10}, {0, 0}, {10, 0}};
    const std::vector<ZoneCase> cases = {
        {"a vertex on the edge stays",
         {{{{-5, -3}, {0, 0}, {-5, 3}}, kRoads, 1}, {straightEdge, kEdge, 1}},
         1.0,
         false,
         true,
         {{Expectation::VertexOf, kRoad1, {0, 0}, {}}, {Expectation::Connects, kRoad1, {-5, -3}, {-5, 3}}}},
        {"without extension every vertex goes to the nearest point",
         {{{{-5, 0}, {-0.5, 0.5}}, kRoads, 1}, {straightEdge, kEdge, 1}},
         1.0,
         false,
         true,
         {{Expectation::VertexOf, kRoad1, {0, 0.5}, {}}, {Expectation::NoVertexOf, kRoad1, {-0.5, 0.5}, {}}}},
        {"an end extends along its arc",
         {{{{-5, 0}, {-0.5, 0.5}}, kRoads, 1}, {straightEdge, kEdge, 1}},
         1.0,
         true,
         true,
         {{Expectation::VertexOf, kRoad1, {0, 0.5 + 0.5 * 0.5 / 4.5}, {}},
          {Expectation::NoVertexOf, kRoad1, {0, 0.5}, {}}}},
        // The ray from (1, 0.5) runs through the corner, meeting both edge
        // segments: the end goes to its nearest point instead.
        {"a ray meeting two edge segments falls back to the nearest point",
         {{{{7, 3.5}, {1, 0.5}}, kRoads, 1}, {cornerEdge, kEdge, 1}},
         3.0,
         true,
         true,
         {{Expectation::VertexOf, kRoad1, {1, 0}, {}}, {Expectation::NoVertexOf, kRoad1, {0, 0}, {}}}},
        {"inner vertices go to the nearest point when only ends extend",
         {{{{-5, -2}, {-1, 0}, {-5, 2}}, kRoads, 1}, {straightEdge, kEdge, 1}},
         2.0,
         true,
         true,
         {{Expectation::VertexOf, kRoad1, {0, 0}, {}}}},
        {"inner vertices extend along the segment entering the zone",
         {{{{-5, -2}, {-1, 0}, {-5, 2}}, kRoads, 1}, {straightEdge, kEdge, 1}},
         2.0,
         true,
         false,
         {{Expectation::VertexOf, kRoad1, {0, 0.5}, {}}, {Expectation::NoVertexOf, kRoad1, {0, 0}, {}}}},
        // Road 1 extends to (0, 1); road 2, nearly parallel to the edge,
        // reaches it only by its nearest point (0, 0).
        {"ends of one position take the extension's target",
         {{{{-4, -3}, {-1, 0}}, kRoads, 1}, {{{-6, -20}, {-1, 0}}, kRoads, 2}, {straightEdge, kEdge, 1}},
         2.0,
         true,
         true,
         {{Expectation::VertexOf, kRoad1, {0, 1}, {}},
          {Expectation::VertexOf, kRoad2, {0, 1}, {}},
          {Expectation::NoVertexOf, kRoad2, {0, 0}, {}}}},
        {"pure match-edge pieces are not put back",
         {{{{-5, 5}, {5, 5}}, kRoads, 1}, {straightEdge, kEdge, 1}},
         1.0,
         true,
         true,
         {{Expectation::NoArcOf, kEdge1, {}, {}}, {Expectation::Connects, kRoad1, {-5, 5}, {5, 5}}}},
        // The road cuts the inside of the corner between (0, 1) and (1, 0):
        // the triangle lies in the zone, its road side goes and the corner
        // piece of the edge carries the road on.
        {"an edge piece closing a polygon of one feature takes it",
         {{{{-5, 3}, {-0.5, 1}, {1, -0.5}, {3, -5}}, kRoads, 1}, {cornerEdge, kEdge, 1}},
         1.0,
         true,
         true,
         {{Expectation::VertexOf, kRoad1, {0, 0}, {}}, {Expectation::Connects, kRoad1, {-5, 3}, {3, -5}}}},
        // The road's pieces reach the edge at (0, 0) and (0, 1): the piece
        // between, whose junctions both hold the road, carries it.
        {"an edge piece between two junctions of one feature takes it",
         {{{{-5, 0}, {-0.5, 0}}, kRoads, 1}, {{{0.5, 1}, {5, 1}}, kRoads, 1}, {straightEdge, kEdge, 1}},
         1.0,
         true,
         true,
         {{Expectation::Connects, kRoad1, {-5, 0}, {5, 1}}}},
        {"an edge piece between junctions of two features stays out",
         {{{{-5, 0}, {-0.5, 0}}, kRoads, 1}, {{{0.5, 1}, {5, 1}}, kRoads, 2}, {straightEdge, kEdge, 1}},
         1.0,
         true,
         true,
         {{Expectation::DoesNotConnect, kRoad1, {-5, 0}, {0, 1}},
          {Expectation::VertexOf, kRoad1, {0, 0}, {}},
          {Expectation::VertexOf, kRoad2, {0, 1}, {}},
          {Expectation::NoArcOf, kEdge1, {}, {}}}},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.features);
        MatcherPtr matcher = makeMatcher(*topology, kEdge, c.buffer, c.directExtend, c.onlyExtendArcNode);
        // Rays through a vertex of the edge meet both its segments only
        // with some slack.
        matcher->setIntersectionEpsilon(1e-9);
        matcher->dealProcess2();
        for (const Expectation& e : c.expected) {
            switch (e.kind) {
            case Expectation::VertexOf:
                EXPECT_TRUE(vertexOf(*topology, e.pair, e.a)) << e.a.first << "," << e.a.second;
                break;
            case Expectation::NoVertexOf:
                EXPECT_FALSE(vertexOf(*topology, e.pair, e.a)) << e.a.first << "," << e.a.second;
                break;
            case Expectation::Connects:
                EXPECT_TRUE(connects(*topology, e.pair, e.a, e.b));
                break;
            case Expectation::DoesNotConnect:
                EXPECT_FALSE(connects(*topology, e.pair, e.a, e.b));
                break;
            case Expectation::NoArcOf:
                EXPECT_TRUE(arcsOf(*topology, e.pair).empty());
                break;
            }
        }
        EXPECT_TRUE(consistent(*topology));
    }
}

TEST(TopoArcMatchBufferZone, ManyPiecesComeBackThroughAFullRebuild)
{
    // Roads cut at the edge, their western and eastern pieces stopping 0.5
    // short of it: 2 x 100 pieces go back by the incremental insertion,
    // 2 x 520 (1024 or more) by adding them and rebuilding the topology.
    for (const int roads : {100, 520}) {
        SCOPED_TRACE(roads);
        std::vector<Feature> features;
        for (int i = 0; i < roads; ++i) {
            const double y = 2.0 * i;
            features.push_back({{{-5, y}, {-0.5, y}}, kRoads, i});
            features.push_back({{{0.5, y}, {5, y}}, kRoads, 10000 + i});
        }
        features.push_back({{{0, -10}, {0, 2.0 * roads + 10}}, kEdge, 1});
        TopologyPtr topology = buildTopology(features);
        MatcherPtr matcher = makeMatcher(*topology, kEdge, 1.0);
        matcher->dealProcess2();
        const std::map<Pair, std::set<XY> > vertices = verticesByPair(*topology);
        for (int i = 0; i < roads; ++i) {
            const XY at(0, 2.0 * i);
            for (const Pair& road : {Pair(kRoads, i), Pair(kRoads, 10000 + i)}) {
                const auto found = vertices.find(road);
                ASSERT_TRUE(found != vertices.end() && found->second.count(at) != 0) << road.second;
            }
        }
        EXPECT_TRUE(arcsOf(*topology, kEdge1).empty());
        EXPECT_TRUE(consistent(*topology));
    }
}

TEST(TopoArcMatchBufferZone, ThePolygonsBesideTheMatchedEdgeAreUncertain)
{
    // A square of one feature whose east side lies in the zone: the side
    // goes onto the edge, and the square's face beside it is uncertain (the
    // outside has no face).
    TopologyPtr topology = buildTopology({{{{-4, -2}, {-0.5, -2}, {-0.5, 2}, {-4, 2}, {-4, -2}}, kRoads, 1},
                                          {{{0, -10}, {0, 10}}, kEdge, 1}});
    MatcherPtr matcher = makeMatcher(*topology, kEdge, 1.0);
    matcher->dealProcess2();
    EXPECT_TRUE(vertexOf(*topology, kRoad1, {0, 2}));
    EXPECT_TRUE(vertexOf(*topology, kRoad1, {0, -2}));
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> polygons;
    matcher->getUnCertaintyPolygon(polygons);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_NEAR(polygons[0]->getAera(), 4.0 * 4.0, 1e-9);
    EXPECT_TRUE(consistent(*topology));
}

} // namespace
} // namespace ArcMatchTest
} // namespace RefineKernel
} // namespace Vel
