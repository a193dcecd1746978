/*
 * Tests when TopologyIdentify calls two topologies the same, what it prints when they differ, and
 * which pairs it records. Table rows build a base and an update, alter the update, and run the
 * comparison with and without the output flag. For topologies that are the same, the recorded
 * pairs must join the elements one to one. The second test shows that pairs survive from one run
 * to the next until reset is called.
 */
#include "VerifyTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyIdentify.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace TestSupport;
using Algorithm::TopoNode;
using Algorithm::Topology;

// Rows hold builders instead of finished topologies because a row may alter its update in place,
// which must not leak into another row.
typedef std::function<std::unique_ptr<Topology>()> Builder;

// Two squares sharing an edge, a square holding a small square, and a line.
std::unique_ptr<Topology> plan()
{
    // This gives 6 nodes: two at the shared edge, one on each of the two separate square outlines,
    // and two line ends. It also gives 6 arcs, 4 faces and 3 islands, the figures quoted in the
    // count message below.
    return buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10), box(30, 0, 40, 10), box(32, 2, 34, 4),
                          line({{50, 0}, {60, 0}, {60, 10}})});
}

// The same plan given in the other order with every line reversed.
std::unique_ptr<Topology> planReversed()
{
    // Closed lines replace box so that the direction of a ring can be chosen: here it goes from
    // (0, 0) to (0, 10) first, which is clockwise.
    return buildTopology({line({{60, 10}, {60, 0}, {50, 0}}),
                          line({{32, 2}, {32, 4}, {34, 4}, {34, 2}, {32, 2}}),
                          line({{30, 0}, {30, 10}, {40, 10}, {40, 0}, {30, 0}}),
                          line({{10, 0}, {10, 10}, {20, 10}, {20, 0}, {10, 0}}),
                          line({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}})});
}

// Leaves out the step that drops redundant vertices, so the extra vertex at (4, 0) is still there
// when the two lines are compared.
const std::uint16_t kKeepVertices = Algorithm::kStepsAll & ~Algorithm::kStepRedundantVertices;

template <class T>
bool oneToOne(const TopologyIdentify::MatchMap<T>& map, std::size_t count)
{
    // Map keys are unique already, so the set is needed for the other side: 6 entries with 5
    // different partners would mean that two elements share one, and the test fails.
    std::set<const T*> partners;
    for (const auto& pair : map)
        partners.insert(pair.second);
    return map.size() == count && partners.size() == count;
}

// Two expected texts are kept because the flag does not silence everything: the spoke order row
// prints its first line even without it.
struct IdentifyCase {
    const char* name;
    Builder base;
    Builder update;
    std::function<void(Topology&)> change; // applied to the update
    bool identical;
    std::string printed;        // with the output-info flag
    std::string printedQuietly; // without it
};

TEST(TopologyIdentifyTest, DecidesWhetherTwoTopologiesAreTheSame)
{
    const auto nothing = [](Topology&) {};
    // Extra vertices, direction and input order do not count as differences, whereas a node
    // shifted by 1e-9 does. The messages quote coordinates with six decimals, too few to show such
    // a shift.
    const IdentifyCase cases[] = {
        {"same arcs in the same order", plan, plan, nothing, true, "", ""},
        {"other order, lines reversed", plan, planReversed, nothing, true, "", ""},
        {"extra vertex on a straight stretch",
         [] { return buildTopology({line({{0, 0}, {10, 0}, {10, 10}})}, kKeepVertices); },
         [] { return buildTopology({line({{0, 0}, {4, 0}, {10, 0}, {10, 10}})}, kKeepVertices); }, nothing, true, "",
         ""},
        {"node moved by a tiny amount",
         [] { return buildTopology({line({{0, 0}, {10, 0}})}); },
         [] { return buildTopology({line({{0, 0}, {10, 1e-9}})}); }, nothing, false,
         "TopoNode Not Match-1\xEF\xBC\x81original index is 1\nTopoNode Point:(10.000000,0.000000)"
         "TopoNodeIdentify Error!\n"
         "TopoArc not match-2\xEF\xBC\x81original index is 0\n"
         "topoArcID:(0,1),firstNode:(0.000000,0.000000),endNode(10.000000,0.000000)isTopoArcIdentify Error!\n",
         ""},
        {"spokes listed in another order", plan, plan,
         [](Topology& t) {
             for (TopoNode* node : t.getTopoNodes())
                 if (node->getArcSpokeSize() > 2) {
                     // Three spokes are the fewest for which reversing changes the order around
                     // the node: a, b, c becomes c, b, a, while two spokes stay the same cycle.
                     // Stopping after the first such node keeps the message to a single place,
                     // (10, 0).
                     std::reverse(node->getArcSpokes().begin(), node->getArcSpokes().end());
                     return;
                 }
         },
         false,
         "case2:arc not match!\tarcSpoke order is not match! 10, 0.\nisArcSpokesMatch Error!\n",
         "case2:arc not match!\tarcSpoke order is not match! 10, 0.\n"},
        {"island in another face", plan, plan,
         [](Topology& t) {
             for (Algorithm::IslandPolygon* island : t.getIslandPolygons())
                 if (island->getOuterPolygon() != nullptr)
                     for (std::size_t i = 0; i < t.getNetPolygonsSize(); ++i)
                         if (t.getNetPolygon(i) != island->getOuterPolygon()) {
                             // The small square is the island that lies in a face. It is moved to
                             // the first face that is not its own, so the counts still agree and
                             // just the link is wrong.
                             island->setOuterPolygon(t.getNetPolygon(i));
                             return;
                         }
         },
         false, "OutPolygon of island not match-3\xEF\xBC\x81" "delegate point(34, 2)\nisOutPolygonMatch Error!\n", ""},
        {"extra dangling arc in the update", plan,
         [] {
             // The added line brings two nodes and one arc but no face or island, so the counts go
             // from 6, 6, 4, 3 to 8, 7, 4, 3.
             return buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10), box(30, 0, 40, 10), box(32, 2, 34, 4),
                                   line({{50, 0}, {60, 0}, {60, 10}}), line({{70, 0}, {80, 0}})});
         },
         nothing, false,
         "结点、弧段、面、岛个数不同\xEF\xBC\x81\n"
         "original topo:结点-6\t弧段-6\t面-4\t岛-3.\n"
         "update   topo:结点-8\t弧段-7\t面-4\t岛-3.\n",
         ""},
    };
    for (const IdentifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Topology> base = c.base();
        std::unique_ptr<Topology> update = c.update();
        // The change is applied once, ahead of both flag rounds; applying it again would reverse
        // the spokes back.
        c.change(*update);
        for (const bool flag : {false, true}) {
            // A new object for each round is needed because pairs from an earlier run would stay
            // and affect the next.
            TopologyIdentify identify;
            identify.setOriginalTopology(base.get());
            identify.setUpdateTopology(update.get());
            identify.setOutPutInfoFlag(flag);
            identify.setDiagnosticStream(stdout);
            bool result = false;
            const std::string printed = printedBy([&] { result = identify.getTopoIdentifyResult(); });
            EXPECT_EQ(c.identical, result);
            // The diagnostics must repeat what was printed in both rounds, with the flag and
            // without.
            EXPECT_EQ(printed, identify.getDiagnostics());
            const std::string& expected = flag ? c.printed : c.printedQuietly;
            EXPECT_EQ(expected, printed);
            if (c.identical) {
                EXPECT_TRUE(oneToOne(identify.getNodeMatches(), base->getTopoNodesSize()));
                EXPECT_TRUE(oneToOne(identify.getArcMatches(), base->getTopoArcsSize()));
                EXPECT_TRUE(oneToOne(identify.getIslandMatches(), base->getIslandPolygonsSize()));
                EXPECT_TRUE(oneToOne(identify.getNetPolygonMatches(), base->getNetPolygonsSize()));
            }
        }
    }
}

TEST(TopologyIdentifyTest, SecondRunWithoutResetKeepsTheFirstPairs)
{
    std::unique_ptr<Topology> base = plan();
    std::unique_ptr<Topology> first = plan();
    std::unique_ptr<Topology> second = plan();
    TopologyIdentify identify;
    identify.setOriginalTopology(base.get());
    identify.setUpdateTopology(first.get());
    ASSERT_TRUE(identify.getTopoIdentifyResult());
    // These are copies of the maps, so later runs cannot change what is compared against.
    const auto nodes = identify.getNodeMatches();
    const auto arcs = identify.getArcMatches();

    // The node pairs of the first run stay, so no arc of the second update
    // joins partners of its own nodes.
    identify.setUpdateTopology(second.get());
    // The second update is built just like the first, yet the run fails, because the kept pairs
    // still point to nodes of the first update.
    EXPECT_FALSE(identify.getTopoIdentifyResult());
    EXPECT_EQ(nodes, identify.getNodeMatches());
    EXPECT_EQ(arcs, identify.getArcMatches());

    // Reset drops the old pairs, and both topologies are set again before the next run.
    identify.reset();
    identify.setOriginalTopology(base.get());
    identify.setUpdateTopology(second.get());
    EXPECT_TRUE(identify.getTopoIdentifyResult());
    // The maps hold pointers, so equal shapes still give different arc pairs now that the partners
    // belong to the second update.
    EXPECT_NE(arcs, identify.getArcMatches());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
