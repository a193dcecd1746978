// The parallel canal selection's frame: blocks it takes whole or refuses,
// strokes by name, parameters, the layers kept across blocks, and the
// stroke ends of its canal variant of the stroke-end family.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>
#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include "CanalTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using CanalTest::arcSet;
using CanalTest::CanalBlock;
using CanalTest::CanalProbe;

// Arcs on this layer become name boundaries only once the layer is registered through
// addNameBoudaryLayerID. A test that leaves out that call has no boundary layer.
const int kBoundaryLayer = 0;

// A block with too few strokes for a direction must still succeed and give back its canals
// unthinned, with the boundary road left out.
TEST(ParallelCanalSelectTest, SmallBlockIsReturnedWhole)
{
    CanalBlock block;
    std::vector<TopoArc*> canals;
    // Five parallel rows 30 apart, each with its own name from 10 to 14, so each chain becomes a
    // stroke of its own.
    for (int i = 0; i < 5; ++i)
        for (TopoArc* arc : block.f.chain({{0, 30.0 * i}, {100, 30.0 * i}, {200, 30.0 * i}}, 10 + i))
            canals.push_back(arc);
    // The boundary road runs along x = -50 and touches no canal, as the rows begin at x = 0. It
    // belongs to the loaded block, so its absence from the result comes from its layer.
    block.f.road({{-50, -20}, {-50, 200}}, 40, kBoundaryLayer);
    block.f.build();

    ParallelCanalSelect* select = ParallelCanalSelect::create();
    select->addNameBoudaryLayerID(kBoundaryLayer);
    block.load(*select);
    ASSERT_TRUE(select->process());
    EXPECT_EQ(arcSet(select->getResultTopoArcs()), arcSet(canals));
    // Comparing sets hides duplicates, so the list's size is checked as well: an arc returned
    // twice would pass the line above and fail here.
    EXPECT_EQ(select->getResultTopoArcs().size(), canals.size());
    // Five strokes give no direction: the preprocessing says so and stops.
    EXPECT_NE(select->getDiagnostics().find("预处理_AverageOriAngle is -57.295780.\n"), std::string::npos);
    // destroy clears the caller's own pointer, which the next check reads. The second call then
    // passes that null pointer and must do nothing.
    ParallelCanalSelect::destroy(select);
    EXPECT_EQ(select, nullptr);
    ParallelCanalSelect::destroy(select);
}

// Without a topology the source arcs are the whole network; null entries
// of the list are no arcs.
TEST(ParallelCanalSelectTest, SourceArcsWithoutTopology)
{
    // The inputs are set one by one below instead of through block.load, so that no topology is
    // ever handed over. The polygon is still required.
    CanalBlock block;
    std::vector<TopoArc*> canals = block.f.chain({{0, 0}, {100, 0}, {200, 0}}, 1);
    canals.push_back(block.f.road({{0, 30}, {150, 30}}, 2));
    block.f.build();
    ParallelCanalSelect::ArcList sources;
    sources.push_back(nullptr);
    for (TopoArc* arc : canals)
        sources.push_back(arc);
    sources.push_back(nullptr);

    CanalProbe probe;
    probe.setBlockPolygon(block.polygon.get());
    probe.setSrsTopoArcs(sources);
    ASSERT_TRUE(probe.process());
    EXPECT_EQ(arcSet(probe.getResultTopoArcs()), arcSet(canals));
    ASSERT_EQ(probe.m_strokeLengths.size(), 2u);
    // The chain of name 1 adds up to 100 + 100 = 200, and the single road of name 2 gives 150.
    EXPECT_DOUBLE_EQ(probe.m_strokeLengths[0], 200);
    EXPECT_DOUBLE_EQ(probe.m_strokeLengths[1], 150);
    // A second run of the same block gives the same strokes.
    ASSERT_TRUE(probe.process());
    // No reset lies between the runs, so process has to rebuild its strokes. If it appended to
    // them, four would be found here.
    EXPECT_EQ(probe.m_strokes.size(), 2u);
    EXPECT_EQ(probe.getResultTopoArcs().size(), canals.size());
}

// Each refusal must return false and also leave the results and the strokes empty, so that a
// caller cannot pick up a half-built block.
TEST(ParallelCanalSelectTest, BlocksItCannotTake)
{
    CanalBlock block;
    block.f.road({{0, 0}, {100, 0}}, 1, kBoundaryLayer);
    block.f.road({{0, 30}, {100, 30}}, 2, kBoundaryLayer + 5);
    block.f.build();

    // setUp gets a probe that already has the topology and layer 0 registered, and adds just the
    // inputs that its case is about.
    struct Case {
        const char* name;
        std::function<void(CanalProbe&)> setUp;
    };
    const Case cases[] = {
        {"no block polygon", [&](CanalProbe& p) { p.setSrsTopoArcs(CanalTest::allArcs(block.f)); }},
        {"no source arcs", [&](CanalProbe& p) { p.setBlockPolygon(block.polygon.get()); }},
        {"every source arc on a name-boundary layer",
         [&](CanalProbe& p) {
             // Layer 0 is registered by the loop below. Adding layer 5 puts both roads of the
             // block on boundary layers, which leaves no canal to select from.
             block.load(p);
             p.addNameBoudaryLayerID(kBoundaryLayer + 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanalProbe probe;
        probe.addNameBoudaryLayerID(kBoundaryLayer);
        probe.setTopology(block.f.topology());
        c.setUp(probe);
        EXPECT_FALSE(probe.process());
        EXPECT_TRUE(probe.getResultTopoArcs().empty());
        EXPECT_TRUE(probe.m_strokes.empty());
    }
}

// Strokes are keyed by name, so arcs that do not touch can share a stroke, and an arc with several
// names belongs to several strokes.
TEST(ParallelCanalSelectTest, OneStrokePerName)
{
    CanalBlock block;
    TopoArc* two = block.f.road({{0, 0}, {100, 0}}, 2, 1);
    TopoArc* ten = block.f.road({{0, 30}, {100, 30}}, 10, 1);
    // Same name as the arc before but on layer 3 and not connected to it. It must join the stroke
    // of name 10 all the same.
    TopoArc* tenElsewhere = block.f.road({{0, 60}, {100, 60}}, 10, 3);
    TopoArc* twoAndTen = block.f.road({{100, 0}, {200, 0}}, 2, 1);
    // Of the two values added, 10 brings the arc into the stroke of that name, while 1 opens no
    // stroke: two strokes are expected below, not three.
    twoAndTen->getSharedNameIDs().push_back(1);
    twoAndTen->getSharedNameIDs().push_back(10);
    block.f.build();

    CanalProbe probe;
    block.load(probe);
    ASSERT_TRUE(probe.prepareStrokes());
    ASSERT_EQ(probe.m_strokes.size(), 2u);
    // Keys compare as text: "10+0" before "2+0".
    EXPECT_EQ(arcSet(probe.m_strokes[0]), (CanalTest::ArcIdSet{ten, tenElsewhere, twoAndTen}));
    EXPECT_EQ(arcSet(probe.m_strokes[1]), (CanalTest::ArcIdSet{two, twoAndTen}));
    ASSERT_EQ(probe.m_strokeLengths.size(), 2u);
    // The arc with both names counts in full in each stroke: three arcs of 100 give 300 for name
    // 10, and two give 200 for name 2.
    EXPECT_DOUBLE_EQ(probe.m_strokeLengths[0], 300);
    EXPECT_DOUBLE_EQ(probe.m_strokeLengths[1], 200);
    EXPECT_EQ(probe.m_strokeStartEndSegments.size(), 2u);
}

TEST(ParallelCanalSelectTest, Parameters)
{
    CanalProbe probe;
    EXPECT_DOUBLE_EQ(probe.m_bendRatio, 0.9);
    EXPECT_DOUBLE_EQ(probe.m_angleDiffEpsilon, Mathematics::MathT<double>::PI * 30 / 180);
    // A negative value is ignored and the last accepted one stays, so the ratio is 0.8 after both
    // calls. Zero is not negative and is accepted further down.
    probe.setBendRatio(0.8);
    probe.setBendRatio(-1);
    EXPECT_DOUBLE_EQ(probe.m_bendRatio, 0.8);
    probe.setAngleDiffEpsilon(0.2);
    probe.setAngleDiffEpsilon(-0.1);
    EXPECT_DOUBLE_EQ(probe.m_angleDiffEpsilon, 0.2);
    probe.setBendRatio(0);
    EXPECT_DOUBLE_EQ(probe.m_bendRatio, 0);

    EXPECT_EQ(probe.getAngleRatio(), 0);
    CanalBlock block;
    CanalTest::canalField(block.f, 3, 0, 100, 30, 1);
    block.f.build();
    block.load(probe);
    EXPECT_TRUE(probe.process());
    EXPECT_EQ(probe.getAngleRatio(), 0);
    probe.reset();
    EXPECT_EQ(probe.getAngleRatio(), 0);
    // reset drops the block's input, here the topology, but keeps the parameters: the ratio is
    // still the 0 set above and not the default 0.9.
    EXPECT_DOUBLE_EQ(probe.m_bendRatio, 0);
    EXPECT_EQ(probe.getTopology(), nullptr);
}

// The caller registers its layers once and runs block after block.
TEST(ParallelCanalSelectTest, LayersStayAcrossBlocks)
{
    CanalBlock block;
    const std::vector<TopoArc*> canals = CanalTest::canalField(block.f, 4, 0, 100, 30, 1);
    TopoArc* boundary = block.f.road({{-80, -10}, {-80, 100}}, 50, kBoundaryLayer);
    block.f.build();
    // The only arc of this block lies on layer 0, so the block can be refused only while that
    // layer is still registered.
    CanalBlock lonely;
    lonely.f.road({{0, 0}, {100, 0}}, 1, kBoundaryLayer);
    lonely.f.build();

    CanalProbe probe;
    probe.addNameBoudaryLayerID(kBoundaryLayer);
    probe.addArtificialLayerID(1);
    // Each pass ends with reset, so the second pass shows whether the layers outlive it. If layer
    // 0 were forgotten, the boundary road would no longer be counted in m_boundaryArcs.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        block.load(probe);
        ASSERT_TRUE(probe.process());
        EXPECT_EQ(arcSet(probe.getResultTopoArcs()), arcSet(canals));
        EXPECT_EQ(probe.m_boundaryArcs.count(boundary), 1u);
        probe.reset();
    }
    lonely.load(probe);
    EXPECT_FALSE(probe.process());
}

// The three arcs meet at (0, 0), but only two of them are given. Reaching the third through the
// shared node must not bring it into the partition.
TEST(ParallelCanalSelectTest, PartitionByLayers)
{
    RoadShapeTest::RoadFixture f;
    TopoArc* boundary = f.road({{0, 0}, {10, 0}}, 1, kBoundaryLayer);
    TopoArc* canal = f.road({{0, 0}, {0, 10}}, 2, 1);
    TopoArc* notGiven = f.road({{0, 0}, {-10, 0}}, 3, 1);
    f.build();
    ParallelCanalSelect::ArcList given;
    given.push_back(boundary);
    given.push_back(nullptr);
    given.push_back(canal);
    ParallelArcSet others;
    ParallelArcSet inLayers;
    // Put in beforehand to show that the routine adds to its output sets and does not clear them:
    // the arc is still there at the end.
    inLayers.insert(notGiven);
    partitionArcsByLayerIDs({kBoundaryLayer}, Algorithm::TopologyUtil::getNodesFromArcs(given), given, others,
                            inLayers);
    EXPECT_EQ(others, (ParallelArcSet{canal}));
    EXPECT_EQ(inLayers, (ParallelArcSet{boundary, notGiven}));
}

// The canal rules of a stroke end: only block arcs continue a stroke, and
// the gap search looks among the block's nodes.
TEST(ParallelCanalSelectTest, CanalStrokeEnds)
{
    // Where the candidate arc stands: among the source arcs, in the topology alone, or among the
    // source arcs but on the boundary layer.
    enum Role { Source, Outside, Boundary };
    struct Case {
        const char* name;
        // The arc of name 3 that might continue the stroke, and its role.
        std::vector<RoadShapeTest::XY> line;
        Role role;
        // Limits for the two ways of continuing past a node: over a connecting arc and across
        // empty space. The candidate starts 3 away where these are tried, so a limit of 5 reaches
        // it.
        double link, gap;
        // A connector of another name from the node to (3, 0).
        bool connector;
        // Whether the stroke is expected to end at (0, 0), the node where the candidate might take
        // over.
        bool end;
    };
    const Case cases[] = {
        {"a block arc of the name at the node", {{0, 0}, {10, 0}}, Source, 0, 0, false, false},
        {"the same arc outside the block", {{0, 0}, {10, 0}}, Outside, 0, 0, false, true},
        {"the same arc on a name-boundary layer", {{0, 0}, {10, 0}}, Boundary, 0, 0, false, true},
        {"a block arc beyond a short connector", {{3, 0}, {13, 0}}, Source, 5, 0, true, false},
        {"an arc outside the block beyond a short connector", {{3, 0}, {13, 0}}, Outside, 5, 0, true, true},
        {"a block arc across the gap", {{3, 0}, {13, 0}}, Source, 0, 5, false, false},
        {"a node outside the source arcs across the gap", {{3, 0}, {13, 0}}, Outside, 0, 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanalBlock block;
        TopoArc* arc = block.f.road({{-10, 0}, {0, 0}}, 3, 1);
        TopoArc* other = block.f.road(c.line, 3, c.role == Boundary ? kBoundaryLayer : 1);
        TopoArc* connector = c.connector ? block.f.road({{0, 0}, {3, 0}}, 7, 1) : nullptr;
        block.f.build();
        ParallelCanalSelect::ArcList sources;
        sources.push_back(arc);
        // An outside arc is still part of the topology and can be found at its nodes. Being left
        // out of this list is all that keeps it from continuing the stroke.
        if (c.role != Outside)
            sources.push_back(other);
        if (connector != nullptr)
            sources.push_back(connector);

        CanalProbe probe;
        probe.addNameBoudaryLayerID(kBoundaryLayer);
        probe.setLinkStrokeEpsilon(c.link);
        probe.setLinkStrokeDistanceEpsilon(c.gap);
        probe.setTopology(block.f.topology());
        probe.setBlockPolygon(block.polygon.get());
        probe.setSrsTopoArcs(sources);
        ASSERT_TRUE(probe.prepareStrokes());
        EXPECT_EQ(probe.nodeIsStrokeEnd(block.f.node(0, 0), arc), c.end);

        TopoNode* start = nullptr;
        TopoNode* end = nullptr;
        // This holds in each case, because nothing continues the stroke at (-10, 0). The second
        // node is set only if the stroke ends at (0, 0) too, and is null otherwise.
        EXPECT_TRUE(probe.arcIsStrokeEnd(arc, start, end));
        EXPECT_EQ(start, block.f.node(-10, 0));
        EXPECT_EQ(end, c.end ? block.f.node(0, 0) : nullptr);
        EXPECT_FALSE(probe.arcIsStrokeEnd(nullptr, start, end));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
