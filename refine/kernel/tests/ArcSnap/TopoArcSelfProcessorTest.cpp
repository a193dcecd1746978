// Self positions: the near misses of one feature with itself, found inside
// one arc and between the arcs of one feature, snapped away.

#include <RefineKernel/ArcSnap/TopoArcSelfProcessor.h>

#include "ArcSnapTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

using Algorithm::TopoArc;

// The fixtures are sized around this distance: gaps of 0.3 and 0.4 must be found and an end gap of
// 0.6 must not, so another value would change which cases expect a position.
const double kSelfEpsilon = 0.5;

// Processors come from create() and have to go back through destroy(), which sets the pointer it
// is given to null. Here that reaches only the parameter p, and the unique_ptr looks after its own
// pointer.
struct SelfRelease {
    void operator()(TopoArcSelfProcessor* p) const { TopoArcSelfProcessor::destroy(p); }
};
typedef std::unique_ptr<TopoArcSelfProcessor, SelfRelease> SelfPtr;

// The topology stays with the caller. The tests declare it before the processor, so the processor
// is destroyed first.
SelfPtr makeSelf(Algorithm::Topology& topology)
{
    SelfPtr processor(TopoArcSelfProcessor::create());
    processor->setTopology(&topology);
    processor->setDistanceEpsilon(kSelfEpsilon);
    return processor;
}

// Counts with a processor of its own that only detects and snaps nothing, so the result owes
// nothing to lists that an earlier run filled or emptied.
std::size_t freshSelfPositions(Algorithm::Topology& topology)
{
    SelfPtr fresh = makeSelf(topology);
    fresh->processDoubtablePos();
    return fresh->getIntersectionInfos().size();
}

// A 10 x 10 square ring with a notch 0.4 wide cut in from its top side.
const Line kNotchedRing = {{{0, 0}, {10, 0}, {10, 10}, {5.2, 10}, {5.2, 2}, {4.8, 2}, {4.8, 10}, {0, 10}, {0, 0}}};

// ---- Detection ------------------------------------------------------------------------------

TEST(TopoArcSelfProcessorDetection, PositionsOnlyWhereOneFeatureComesBackNearItself)
{
    struct Case {
        const char* name;
        std::vector<Line> lines;
        bool found;
    };
    // The two lines run 0.3 apart with their vertices opposite each other. The copies below differ
    // from them only in the id, so a different result for the two pairs can come only from whether
    // they count as one feature.
    const Line lower = {{{0, 0}, {5, 0}, {10, 0}}};
    const Line upper = {{{0, 0.3}, {5, 0.3}, {10, 0.3}}};
    Line lowerOf7 = lower, upperOf7 = upper;
    lowerOf7.id = upperOf7.id = 7;
    // After the points, a line gives its layer and then its id. The two arcs meeting at (0, 0) are
    // closer than 0.5 up to x = 2.5, but no vertex lies there except the shared one, and (10, 1)
    // is about 2 from the other arc, so no position is expected. The open lines differ only in
    // their first vertex: 0.6 from the last one is beyond epsilon, 0.3 is within it.
    const std::vector<Case> cases = {
        {"a convex ring", {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}}, false},
        {"a ring with a notch narrower than epsilon", {kNotchedRing}, true},
        {"two arcs of one feature meeting at a node",
         {{{{0, 0}, {10, 1}, {20, 0}}, 0, 7}, {{{0, 0}, {10, -1}, {20, -5}}, 0, 7}},
         false},
        {"two features side by side", {lower, upper}, false},
        {"one feature side by side with itself", {lowerOf7, upperOf7}, true},
        {"an open convex line whose ends lie farther apart than epsilon",
         {{{{0.6, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
         false},
        {"an open convex line whose ends lie within epsilon", {{{{0.3, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.lines);
        SelfPtr processor = makeSelf(*topology);
        // Detection that finds nothing still returns true, so the result has to be read from the
        // list.
        ASSERT_TRUE(processor->processDoubtablePos());
        EXPECT_EQ(!processor->getIntersectionInfos().empty(), c.found);
        for (const TopoArcSelfProcessor::IntersectionInformation& p : processor->getIntersectionInfos()) {
            // A feature is the pair of id and layer. The arcs themselves may differ, as for the
            // two parallel lines of feature 7.
            EXPECT_EQ(p.arc->getID(), p.nearArc->getID());
            EXPECT_EQ(p.arc->getLayerID(), p.nearArc->getLayerID());
        }
    }
}

TEST(TopoArcSelfProcessorDetection, ASegmentInsideTheCircleCountsOnlyForAnEndVertex)
{
    // The short segment (0.1, 0.3) - (0.2, 0.1) lies strictly inside the
    // circle round (0, 0) without crossing it: at the arc's first vertex it
    // is a position (vertex w + 1 of the segment), at an inner vertex none.
    struct Case {
        const char* name;
        std::vector<XY> points;
        // Indices into points: segment 3 joins vertices 3 and 4. The second case has one more
        // vertex in front, which makes (0, 0) vertex 1 and the short segment number 4.
        std::uint64_t vertex, segment;
        bool found;
    };
    const std::vector<Case> cases = {
        {"the first vertex", {{0, 0}, {10, 0}, {10, 10}, {0.1, 0.3}, {0.2, 0.1}}, 0, 3, true},
        {"an inner vertex", {{-10, 0}, {0, 0}, {10, 0}, {10, 10}, {0.1, 0.3}, {0.2, 0.1}, {-5, 5}}, 1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology({{c.points}});
        TopoArc* arc = arcOf(*topology, {c.points});
        ASSERT_NE(arc, nullptr);
        SelfPtr processor = makeSelf(*topology);
        processor->processDoubtablePos();
        bool found = false;
        // Looks for this one pairing of vertex and segment. Other positions may be listed as well,
        // so the inner-vertex case does not expect an empty list.
        for (const TopoArcSelfProcessor::IntersectionInformation& p : processor->getIntersectionInfos())
            if (p.arc == arc && p.nearArc == arc && p.vertexIndex == c.vertex && p.nearIndex1 == c.segment &&
                p.nearIndex2 == c.segment + 1)
                found = true;
        EXPECT_EQ(found, c.found);
    }
}

// ---- Snapping and the run -------------------------------------------------------------------

TEST(TopoArcSelfProcessorSnap, AUnitWithEndVerticesGoesOntoTheEndOfTheLowestLayer)
{
    // Two open lines, each with its ends 0.3 apart, the ends of the second
    // beside one end of the first: one unit of four end vertices.
    struct Case {
        const char* name;
        int layerA, layerB;
        XY target;
    };
    // The four ends form a chain: (0, 0) to (0.3, 0) is 0.3, on to (0.6, 0.1) is 0.32, on to (0.9,
    // 0.1) is 0.3. The outer two are about 0.9 apart, beyond epsilon, yet belong to the same unit.
    // Swapping which line has the lower layer moves the target from the second line to the first,
    // so input order does not decide it.
    const std::vector<Case> cases = {
        {"layers 4 and 2: the first end of the layer-2 line", 4, 2, {0.6, 0.1}},
        {"layers 1 and 2: the first end of the layer-1 line", 1, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Line> lines = {{{{0, 0}, {-5, -5}, {5, -5}, {0.3, 0}}, c.layerA},
                                         {{{0.6, 0.1}, {-4, 5}, {6, 5}, {0.9, 0.1}}, c.layerB}};
        TopologyPtr topology = buildTopology(lines);
        TopoArc* a = arcOf(*topology, lines[0]);
        TopoArc* b = arcOf(*topology, lines[1]);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        SelfPtr processor = makeSelf(*topology);
        // The steps build on each other: positions first, then units from them, then the move.
        // They are called singly because a whole run leaves the unit list empty, and the unit must
        // be looked at before the snap.
        processor->processDoubtablePos();
        processor->cacProcessUnits();
        ASSERT_EQ(processor->getProcessUnits().size(), 1u);
        EXPECT_EQ(processor->getProcessUnits()[0].endNodes.size(), 4u);
        processor->processData();
        // Line ends and nodes are checked separately, because moving one without the other would
        // tear the topology apart.
        for (const TopoArc* arc : {a, b}) {
            EXPECT_EQ(arc->getStartPoint(), pt(c.target));
            EXPECT_EQ(arc->getEndPoint(), pt(c.target));
            EXPECT_EQ(arc->getStartNode()->getPoint(), pt(c.target));
            EXPECT_EQ(arc->getEndNode()->getPoint(), pt(c.target));
        }
    }
}

TEST(TopoArcSelfProcessorRun, EveryFixtureEndsWithNoPositionAndTheArcsSortedByFeature)
{
    struct Case {
        const char* name;
        std::vector<Line> lines;
    };
    const std::vector<Case> cases = {
        {"a notched ring", {kNotchedRing}},
        {"an open C whose ends lie within epsilon", {{{{0.3, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}}},
        {"one feature side by side with itself, among others",
         {{{{0, 20}, {10, 20}}, 3, 1},
          {{{0, 0}, {5, 0}, {10, 0}}, 1, 7},
          {{{0, 0.3}, {5, 0.3}, {10, 0.3}}, 1, 7},
          {{{20, 0}, {20, 10}}, 2, 0},
          {{{30, 0}, {30, 10}}, 1, 2}}},
        {"two features with their ends side by side",
         {{{{0, 0}, {-5, -5}, {5, -5}, {0.3, 0}}, 4}, {{{0.6, 0.1}, {-4, 5}, {6, 5}, {0.9, 0.1}}, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.lines);
        // Makes sure there is something to snap; otherwise the checks after the run would hold
        // without any work done.
        ASSERT_GT(freshSelfPositions(*topology), 0u);
        SelfPtr processor = makeSelf(*topology);
        ASSERT_TRUE(processor->dealProcessUnits()) << processor->getErrorMessage();
        EXPECT_GE(processor->getPassCount(), 1);
        EXPECT_TRUE(processor->getIntersectionInfos().empty());
        EXPECT_TRUE(processor->getProcessUnits().empty());
        // The run's own lists are empty at its end, so a new processor has to confirm that the
        // geometry itself holds no position.
        EXPECT_EQ(freshSelfPositions(*topology), 0u);
        EXPECT_TRUE(consistentTopology(*topology));
        const auto& arcs = topology->getTopoArcs();
        // Layer goes before id: the mixed fixture, given as (3, 1), (1, 7), (1, 7), (2, 0), (1,
        // 2), must come out as (1, 2), (1, 7), (1, 7), (2, 0), (3, 1). Arcs of the same feature
        // may stand in either order.
        EXPECT_TRUE(std::is_sorted(arcs.begin(), arcs.end(), [](const TopoArc* x, const TopoArc* y) {
            return std::make_tuple(x->getLayerID(), x->getID()) < std::make_tuple(y->getLayerID(), y->getID());
        }));
    }
    {
        SCOPED_TRACE("the C closes: its two ends meet in one node");
        const Line c = {{{0.3, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}};
        TopologyPtr topology = buildTopology({c});
        SelfPtr processor = makeSelf(*topology);
        ASSERT_TRUE(processor->dealProcessUnits());
        ASSERT_EQ(topology->getTopoArcsSize(), 1u);
        const TopoArc* ring = topology->getTopoArcs()[0];
        // Compares pointers: two nodes at the same place would not do.
        EXPECT_EQ(ring->getStartNode(), ring->getEndNode());
    }
}

TEST(TopoArcSelfProcessorRun, NothingToDoWithoutTopologyOrPositions)
{
    SelfPtr none(TopoArcSelfProcessor::create());
    EXPECT_FALSE(none->processDoubtablePos());
    EXPECT_FALSE(none->dealProcessUnits());
    TopologyPtr topology = buildTopology({{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}});
    SelfPtr processor = makeSelf(*topology);
    // Having no position counts as success with no pass made, unlike a missing topology, which
    // returns false.
    EXPECT_TRUE(processor->dealProcessUnits());
    EXPECT_EQ(processor->getPassCount(), 0);
    TopoArcSelfProcessor* raw = TopoArcSelfProcessor::create();
    TopoArcSelfProcessor::destroy(raw);
    EXPECT_EQ(raw, nullptr);
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
