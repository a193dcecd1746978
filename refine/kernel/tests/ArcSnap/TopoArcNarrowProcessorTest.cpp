// Narrow double arcs: two arcs between the same places that run along each
// other collapse into one straight arc carrying both features.

#include <RefineKernel/ArcSnap/TopoArcNarrowProcessor.h>

#include "ArcSnapTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

using Algorithm::TopoArc;

const double kNarrowEpsilon = 0.5;

struct NarrowRelease {
    void operator()(TopoArcNarrowProcessor* p) const { TopoArcNarrowProcessor::destroy(p); }
};
typedef std::unique_ptr<TopoArcNarrowProcessor, NarrowRelease> NarrowPtr;

NarrowPtr makeNarrow(Algorithm::Topology& topology)
{
    NarrowPtr processor(TopoArcNarrowProcessor::create());
    processor->setTopology(&topology);
    processor->setDistanceEpsilon(kNarrowEpsilon);
    return processor;
}

// The arc is of the feature, by its own pair or its common features.
bool carriesFeature(const TopoArc* arc, int layer, int id)
{
    if (arc->getLayerID() == layer && arc->getID() == id)
        return true;
    const auto& pairs = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == layer && pairs[i + 1] == id)
            return true;
    return false;
}

TEST(TopoArcNarrowProcessor, PairsThatRunAlongEachOtherCollapseIntoOneStraightArc)
{
    struct Case {
        const char* name;
        std::vector<Line> lines;
        // The pairs found, and the arcs left.
        std::size_t pairs, arcs;
    };
    const Line a = {{{0, 0}, {5, 1}, {10, 0}}};
    const std::vector<Case> cases = {
        {"sharing both nodes, within 10 epsilon", {a, {{{0, 0}, {5, 2}, {10, 0}}}}, 2, 1},
        // Each middle vertex lies 5.5 from both lines of the other arc: the
        // test measures to a segment's line, not the segment.
        {"sharing both nodes, bulging apart beyond 10 epsilon",
         {{{{0, 0}, {10, 1}, {20, 0}}}, {{{0, 0}, {10, 8}, {20, 0}}}},
         0,
         2},
        {"a curved pair", {{{{0, 0}, {3, 1}, {5, 1.5}, {7, 1}, {10, 0}}}, {{{0, 0}, {3, 2}, {5, 2.5}, {7, 2}, {10, 0}}}},
         2, 1},
        {"ends within epsilon of each other", {a, {{{0.3, 0.2}, {5, 2}, {10.2, 0.3}}}}, 2, 1},
        {"ends farther apart than epsilon", {a, {{{0.6, 0.2}, {5, 2}, {10.2, 0.3}}}}, 0, 2},
        // The longer arc meets both neighbourhoods of the short one with one
        // end, and lies within 10 epsilon of its line: it does not run
        // between them, and keeps its far end.
        {"a short arc at a junction and a longer one leaving it the same way",
         {{{{0, 0}, {0.3, 0.05}}}, {{{0, 0}, {4, 0}}}, {{{4, 0}, {4, 10}}}},
         0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.lines);
        NarrowPtr processor = makeNarrow(*topology);
        ASSERT_TRUE(processor->processDoubtablePos());
        // Listed from each arc: (A, B) and (B, A).
        EXPECT_EQ(processor->getNarrowArcPairs().size(), c.pairs);
        ASSERT_TRUE(processor->dealProcessUnits());
        EXPECT_TRUE(processor->getNarrowArcPairs().empty());
        ASSERT_EQ(topology->getTopoArcsSize(), c.arcs);
        if (c.arcs == 1) {
            const TopoArc* kept = topology->getTopoArcs()[0];
            // Straight, between the first arc's nodes.
            const std::vector<XY> ends = {{0, 0}, {10, 0}};
            std::vector<XY> vertices = verticesOf(kept);
            if (vertices.front() != ends.front())
                std::reverse(vertices.begin(), vertices.end());
            EXPECT_EQ(vertices, ends);
            EXPECT_TRUE(carriesFeature(kept, 0, 0));
            EXPECT_TRUE(carriesFeature(kept, 0, 1));
        } else {
            for (const Line& line : c.lines) {
                const TopoArc* arc = arcOf(*topology, line);
                ASSERT_NE(arc, nullptr);
                EXPECT_EQ(arc->getPointsCount(), line.points.size());
            }
        }
        EXPECT_TRUE(consistentTopology(*topology));
    }
}

TEST(TopoArcNarrowProcessor, AnArcKeepsItsDirectionAndItsNodesTakeTheirArcsAlong)
{
    {
        SCOPED_TRACE("direction");
        struct Case {
            const char* name;
            Line line;
            std::vector<XY> after;
        };
        const std::vector<Case> cases = {
            {"from P to Q", {{{0.3, 0.2}, {5, 2}, {10.2, -0.3}}}, {{0, 0}, {10, 0}}},
            {"from Q to P", {{{10.2, -0.3}, {5, 2}, {0.3, 0.2}}}, {{10, 0}, {0, 0}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TopologyPtr topology = buildTopology({c.line});
            TopoArc* arc = arcOf(*topology, c.line);
            NarrowPtr processor = makeNarrow(*topology);
            processor->dealArc(arc, pt({0, 0}), pt({10, 0}));
            EXPECT_EQ(verticesOf(arc), c.after);
            EXPECT_EQ(arc->getStartNode()->getPoint(), arc->getStartPoint());
            EXPECT_EQ(arc->getEndNode()->getPoint(), arc->getEndPoint());
        }
    }
    {
        SCOPED_TRACE("a third arc at the second arc's end node still meets the collapsed arc");
        const std::vector<Line> lines = {
            {{{0, 0}, {5, 1}, {10, 0}}}, {{{0.3, 0.2}, {5, 2}, {10.3, 0.2}}}, {{{10.3, 0.2}, {15, 5}}}};
        TopologyPtr topology = buildTopology(lines);
        NarrowPtr processor = makeNarrow(*topology);
        processor->processDoubtablePos();
        ASSERT_FALSE(processor->getNarrowArcPairs().empty());
        ASSERT_TRUE(processor->dealProcessUnits());
        EXPECT_EQ(topology->getTopoArcsSize(), 2u);
        EXPECT_EQ(spokesAt(*topology, {10, 0}), 2u);
        EXPECT_FALSE(hasVertexAt(*topology, {10.3, 0.2}));
        EXPECT_TRUE(consistentTopology(*topology));
    }
}

TEST(TopoArcNarrowProcessor, ALaterDetectionOrRunReadsNoFreedArc)
{
    const std::vector<Line> lines = {{{{0, 0}, {5, 1}, {10, 0}}}, {{{0, 0}, {5, 2}, {10, 0}}}};
    TopologyPtr topology = buildTopology(lines);
    NarrowPtr processor = makeNarrow(*topology);
    processor->processDoubtablePos();
    ASSERT_TRUE(processor->dealProcessUnits());
    // The pairs of the first detection named arcs the clean-up freed.
    ASSERT_TRUE(processor->dealProcessUnits());
    ASSERT_TRUE(processor->processDoubtablePos());
    EXPECT_TRUE(processor->getNarrowArcPairs().empty());
    ASSERT_TRUE(processor->dealProcessUnits());
    EXPECT_EQ(topology->getTopoArcsSize(), 1u);

    NarrowPtr none(TopoArcNarrowProcessor::create());
    EXPECT_FALSE(none->processDoubtablePos());
    EXPECT_FALSE(none->dealProcessUnits());
    TopoArcNarrowProcessor* raw = TopoArcNarrowProcessor::create();
    TopoArcNarrowProcessor::destroy(raw);
    EXPECT_EQ(raw, nullptr);
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
