#include <CartoKernel/arcedit/TopoArcNeighbour.h>

#include "ArcEditTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace ArcEditTest {
namespace {

using Vel::CartoKernel::TopoArcNeighbour;
typedef TopoArcNeighbour::ArcList ArcList;

std::vector<const TopoArc*> listOf(const ArcList& list)
{
    return std::vector<const TopoArc*>(list.begin(), list.end());
}

std::vector<const TopoArc*> neighboursOf(const TopoArcNeighbour& n, const TopoArc* arc)
{
    ArcList out;
    n.getTopoArcAdjacentInfo(arc, out);
    return listOf(out);
}

// Two parallel roads (a, b), a road c continuing a at its end, a closed loop
// with a spur e hanging off its node and a line f inside the loop.
class TopoArcNeighbourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        topology = buildTopology({{{{0, 0}, {10, 0}}, 1, 1},
                                  {{{0, 2}, {10, 2}}, 2, 1},
                                  {{{10, 0}, {20, 0}}, 3, 1},
                                  {{{30, 0}, {40, 0}, {40, 10}, {30, 10}, {30, 0}}, 4, 1},
                                  {{{30, 0}, {30, -5}}, 5, 1},
                                  {{{33, 3}, {37, 3}}, 6, 1}},
                                 Vel::Algorithm::kStepsArcCleanup);
        for (int id = 1; id <= 6; ++id) {
            arcs.push_back(arcOf(*topology, 1, id));
            ASSERT_NE(arcs.back(), nullptr) << id;
        }
    }

    void addAll(TopoArcNeighbour& n)
    {
        for (const TopoArc* arc : arcs)
            n.addTopoArc(arc);
    }

    TopologyPtr topology;
    std::vector<const TopoArc*> arcs;
};

TEST_F(TopoArcNeighbourTest, NeighboursLeaveOutArcsMeetingAtANode)
{
    const TopoArc *a = arcs[0], *b = arcs[1], *c = arcs[2], *loop = arcs[3], *spur = arcs[4], *inner = arcs[5];
    ASSERT_EQ(loop->getStartNode(), loop->getEndNode());
    TopoArcNeighbour n;
    addAll(n);
    n.buildDelaunayTopo();
    n.cacAdjacentInfo();
    typedef std::vector<const TopoArc*> V;
    // Against the plain line adjacency of the same lines: every line
    // neighbour owned by an arc that meets the asking arc at none of its
    // nodes, in arc-list order.
    Vel::CartoKernel::LineStringNeighbour lines;
    for (const TopoArc* arc : arcs)
        lines.addLineString(arc->getLineString());
    lines.buildDelaunayTopo();
    lines.cacAdjacentInfo();
    for (const TopoArc* arc : arcs) {
        Vel::Geometries::GeoVectorT<const Vel::Geometries::LineString*> near;
        lines.getLineStringAdjacentInfo(arc->getLineString(), near);
        V expected;
        for (const TopoArc* other : arcs) {
            const bool touches = other->getStartNode() == arc->getStartNode() ||
                                 other->getStartNode() == arc->getEndNode() ||
                                 other->getEndNode() == arc->getStartNode() ||
                                 other->getEndNode() == arc->getEndNode();
            if (!touches && std::find(near.begin(), near.end(), other->getLineString()) != near.end())
                expected.push_back(other);
        }
        EXPECT_EQ(neighboursOf(n, arc), expected);
    }
    const V ofA = neighboursOf(n, a), ofLoop = neighboursOf(n, loop), ofSpur = neighboursOf(n, spur);
    EXPECT_NE(std::find(ofA.begin(), ofA.end(), b), ofA.end());
    EXPECT_EQ(std::find(ofA.begin(), ofA.end(), c), ofA.end()) << "c continues a at a node";
    EXPECT_NE(std::find(ofLoop.begin(), ofLoop.end(), inner), ofLoop.end());
    EXPECT_EQ(std::find(ofLoop.begin(), ofLoop.end(), spur), ofLoop.end()) << "the spur meets the loop's node";
    EXPECT_EQ(std::find(ofSpur.begin(), ofSpur.end(), loop), ofSpur.end());
    EXPECT_EQ(neighboursOf(n, inner), V{loop}) << "inside the loop only the loop is next to it";

    // A second run keeps the entries; a copy answers alike on its own.
    const V ofB = neighboursOf(n, b);
    n.addTopoArc(a);
    n.cacAdjacentInfo();
    EXPECT_EQ(neighboursOf(n, b), ofB);
    TopoArcNeighbour copy(n);
    EXPECT_NE(copy.getDelaunayTopology(), n.getDelaunayTopology());
    EXPECT_EQ(neighboursOf(copy, b), ofB);
    TopoArcNeighbour assigned;
    assigned = n;
    EXPECT_EQ(neighboursOf(assigned, inner), V{loop});
    EXPECT_EQ(assigned.getSourceGeometries().size(), arcs.size() + 1);
}

TEST_F(TopoArcNeighbourTest, QueriesWithoutEntryLeaveTheOutputAlone)
{
    TopoArcNeighbour n;
    n.addTopoArc(nullptr);
    n.addTopoArc(arcs[0]);
    n.addTopoArc(arcs[1]);
    n.addTopoArc(arcs[0]);
    EXPECT_EQ(n.getSourceGeometries().size(), 3u) << "an arc added twice is listed twice";

    ArcList out;
    out.push_back(arcs[5]);
    n.getTopoArcAdjacentInfo(arcs[0], out);
    EXPECT_EQ(listOf(out), std::vector<const TopoArc*>{arcs[5]}) << "before cacAdjacentInfo";

    // Without a triangulation every arc gets an empty list.
    n.cacAdjacentInfo();
    n.getTopoArcAdjacentInfo(arcs[0], out);
    EXPECT_TRUE(out.empty());
    out.push_back(arcs[5]);
    n.getTopoArcAdjacentInfo(arcs[2], out);
    EXPECT_EQ(listOf(out), std::vector<const TopoArc*>{arcs[5]}) << "an arc never added";

    n.reset();
    EXPECT_TRUE(n.getSourceGeometries().empty());
    n.getTopoArcAdjacentInfo(arcs[0], out);
    EXPECT_EQ(out.size(), 1u) << "reset drops the entries";

    TopoArcNeighbour* none = nullptr;
    TopoArcNeighbour::destroy(none);
    EXPECT_EQ(none, nullptr);
    TopoArcNeighbour* made = TopoArcNeighbour::create();
    TopoArcNeighbour::destroy(made);
    EXPECT_EQ(made, nullptr);
}

TEST_F(TopoArcNeighbourTest, SharedAndMissingLines)
{
    // A stand-in arc sharing a's line, added after a: the line stays a's, so
    // b lists a only. An arc without a line gets an empty list.
    TopoArc twin;
    twin.setLineString(nullptr, false);
    twin.setLineStringDirectly(arcs[0]->getLineString());
    TopoArc lineless;
    lineless.setLineString(nullptr, false);
    ASSERT_EQ(lineless.getLineString(), nullptr);

    TopoArcNeighbour n;
    n.addTopoArc(arcs[0]);
    n.addTopoArc(&twin);
    n.addTopoArc(arcs[1]);
    n.addTopoArc(&lineless);
    n.buildDelaunayTopo();
    n.cacAdjacentInfo();
    typedef std::vector<const TopoArc*> V;
    EXPECT_EQ(neighboursOf(n, arcs[1]), V{arcs[0]});
    EXPECT_EQ(neighboursOf(n, &twin), V{arcs[1]});
    ArcList out;
    out.push_back(arcs[5]);
    n.getTopoArcAdjacentInfo(&lineless, out);
    EXPECT_TRUE(out.empty());

    // The stand-ins must not release the topology's line.
    twin.setLineStringDirectly(nullptr);
}

} // namespace
} // namespace ArcEditTest
