/*
 * Compares a base topology with an update topology through TopologyIdentify and tests the lists of
 * elements that differ or correspond. The two topologies hold separate objects even where they are
 * equal, so arcs are compared by the text of their envelopes and nodes by position. Both
 * topologies are set first, then one identify object answers several queries in a row, which must
 * neither disturb its matches nor mix their diagnostics.
 */
#include "VerifyTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyIdentify.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace TestSupport;
using Algorithm::AlgorithmVectorT;
using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

// Clears the step that removes pseudo nodes. With that step the node at (54, 0), where just two
// pieces of a line meet, could be merged away and the split plan would look like the unsplit one.
const std::uint16_t kKeepPseudoNodes = Algorithm::kStepsAll & ~Algorithm::kStepPseudoNodes;

// Two squares sharing an edge, a square with a small one inside it, and a line standing apart from
// them. The line is the part that the split plan changes.
std::unique_ptr<Topology> plan()
{
    return buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10), box(30, 0, 40, 10), box(32, 2, 34, 4),
                          line({{50, 0}, {60, 0}})},
                         kKeepPseudoNodes);
}

// The plan with the line split in two at (54, 0).
std::unique_ptr<Topology> planSplit()
{
    return buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10), box(30, 0, 40, 10), box(32, 2, 34, 4),
                          line({{50, 0}, {54, 0}}), line({{54, 0}, {60, 0}})},
                         kKeepPseudoNodes);
}

// std::to_string writes six decimals, so 50 becomes "50.000000" and differences below that
// precision do not show.
std::string envelopeText(const TopoArc* arc)
{
    const Geometries::Envelope e = arc->getEnvelope();
    return std::to_string(e.getMinX()) + "," + std::to_string(e.getMinY()) + "-" + std::to_string(e.getMaxX()) + ","
        + std::to_string(e.getMaxY());
}

std::vector<std::string> envelopes(const AlgorithmVectorT<TopoArc*>& arcs)
{
    std::vector<std::string> out;
    for (const TopoArc* arc : arcs)
        out.push_back(envelopeText(arc));
    return out;
}

// An element that is not in the list gives list.size(), so a result below the size serves as a
// membership test.
template <class T>
std::size_t indexOf(const AlgorithmVectorT<T*>& list, const T* element)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == element)
            return i;
    return list.size();
}

TEST(TopologyDifferenceTest, SameTopologiesDifferNowhere)
{
    std::unique_ptr<Topology> base = plan();
    std::unique_ptr<Topology> update = plan();
    TopologyIdentify identify;
    identify.setOriginalTopology(base.get());
    identify.setUpdateTopology(update.get());
    for (const char mode : {0, 1, 2}) {
        // The mode is a char with a value of 0, 1 or 2, which would print as a control character;
        // the cast makes the trace readable.
        SCOPED_TRACE(static_cast<int>(mode));
        AlgorithmVectorT<TopoNode*> nodes;
        AlgorithmVectorT<TopoArc*> arcs;
        AlgorithmVectorT<NetPolygon*> polygons;
        AlgorithmVectorT<IslandPolygon*> islands;
        const std::string printed = printedBy([&] {
            identify.setDiagnosticStream(stdout);
            identify.calcDiffTopoNode(nodes, mode);
            identify.calcDiffTopoArc(arcs, mode);
            identify.calcDiffTopoNetPolygon(polygons, mode);
            identify.calcDiffTopoIslandPolygon(islands, mode);
        });
        // The arc query prints a line for an unmatched arc, so silence is part of the expected
        // result for equal topologies.
        EXPECT_EQ("", printed);
        EXPECT_TRUE(nodes.empty());
        EXPECT_TRUE(arcs.empty());
        EXPECT_TRUE(polygons.empty());
        EXPECT_TRUE(islands.empty());
    }
    AlgorithmVectorT<TopoArc*> mine;
    AlgorithmVectorT<TopoArc*> theirs;
    // The two lists run in parallel: mine[i] comes from the base and theirs[i] is its partner in
    // the update. The loop checks the origin of both and that their envelopes agree.
    identify.calcComTopoArc(mine, theirs);
    ASSERT_EQ(base->getTopoArcsSize(), mine.size());
    ASSERT_EQ(mine.size(), theirs.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_LT(indexOf(base->getTopoArcs(), mine[i]), base->getTopoArcsSize());
        EXPECT_LT(indexOf(update->getTopoArcs(), theirs[i]), update->getTopoArcsSize());
        EXPECT_EQ(envelopeText(mine[i]), envelopeText(theirs[i]));
        if (i > 0) {
            // Strictly rising serials show that the pairs come in creation order and that no base
            // arc is listed twice.
            EXPECT_LT(mine[i - 1]->getSerial(), mine[i]->getSerial());
        }
    }
    AlgorithmVectorT<NetPolygon*> faces;
    AlgorithmVectorT<NetPolygon*> faceCounterparts;
    identify.calcComTopoNetPolygon(faces, faceCounterparts);
    EXPECT_EQ(base->getNetPolygonsSize(), faces.size());
    AlgorithmVectorT<IslandPolygon*> islands;
    identify.calcComTopoIslandPolygon(islands);
    EXPECT_EQ(base->getIslandPolygonsSize(), islands.size());
}

TEST(TopologyDifferenceTest, SplitArcShowsInEveryMode)
{
    std::unique_ptr<Topology> base = plan();
    std::unique_ptr<Topology> update = planSplit();
    TopologyIdentify identify;
    identify.setOriginalTopology(base.get());
    identify.setUpdateTopology(update.get());
    // The identification runs once up front so that there are matches to preserve. The copies
    // taken here are compared at the end, after the difference queries.
    ASSERT_TRUE(identify.getTopoIdentifyResult() == false);
    const auto nodeMatches = identify.getNodeMatches();
    const auto arcMatches = identify.getArcMatches();
    const auto islandMatches = identify.getIslandMatches();
    const auto polygonMatches = identify.getNetPolygonMatches();

    // The mode selects whose unmatched arcs are listed: 0 the base's, 1 the update's, 2 both with
    // the base first, and 3 nothing.
    struct ModeCase {
        char mode;
        std::vector<std::string> listed; // after the element already in the list; the pieces in either order
    };
    const std::string line = "50.000000,0.000000-60.000000,0.000000";
    const std::string left = "50.000000,0.000000-54.000000,0.000000";
    const std::string right = "54.000000,0.000000-60.000000,0.000000";
    const ModeCase cases[] = {
        {0, {line}},
        {1, {left, right}},
        {2, {line, left, right}},
        {3, {}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        AlgorithmVectorT<TopoArc*> arcs;
        // An arc is put in beforehand to show that the query appends to the list and does not
        // clear it.
        arcs.push_back(base->getTopoArcs()[0]);
        identify.setDiagnosticStream(stdout);
        const std::string printed = printedBy([&] { identify.calcDiffTopoArc(arcs, c.mode); });
        // The first entry is the arc put in beforehand and is dropped next. The two pieces may
        // come in either order, so a result of right, left is then swapped to left, right to fit
        // the table.
        std::vector<std::string> listed = envelopes(arcs);
        listed.erase(listed.begin());
        // The base's arcs first, then the update's; the two pieces come in
        // the update's list order.
        if (listed.size() == c.listed.size() && !listed.empty() && listed.back() == left)
            std::swap(listed[listed.size() - 2], listed.back());
        EXPECT_EQ(c.listed, listed);
        // One line per unmatched arc of the scanned list, with its position.
        std::string expected;
        // Position 1 is the first arc added by the query. Mode 2 prints the base's position alone,
        // although its list also holds the update's two pieces.
        if (c.mode == 0 || c.mode == 2)
            expected = std::to_string(indexOf(base->getTopoArcs(), arcs[1])) + "\n";
        if (c.mode == 1)
            expected = std::to_string(indexOf(update->getTopoArcs(), arcs[1])) + "\n"
                + std::to_string(indexOf(update->getTopoArcs(), arcs[2])) + "\n";
        EXPECT_EQ(expected, printed);
        // One identify object serves the whole loop, so this equality also shows that a query
        // replaces the diagnostics of the one before.
        EXPECT_EQ(printed, identify.getDiagnostics());
    }
    // The node at the split is the update's only node without counterpart.
    AlgorithmVectorT<TopoNode*> nodes;
    identify.calcDiffTopoNode(nodes, 1);
    ASSERT_EQ(1u, nodes.size());
    EXPECT_EQ(54.0, nodes[0]->getPoint().getX());

    // Asking for differences must leave the earlier matches as they were, pair for pair.
    EXPECT_EQ(nodeMatches, identify.getNodeMatches());
    EXPECT_EQ(arcMatches, identify.getArcMatches());
    EXPECT_EQ(islandMatches, identify.getIslandMatches());
    EXPECT_EQ(polygonMatches, identify.getNetPolygonMatches());
}

TEST(TopologyDifferenceTest, BaseNodesAtOnePositionShareTheirCounterpart)
{
    std::unique_ptr<Topology> base = buildTopology({line({{0, 0}, {10, 0}})});
    std::unique_ptr<Topology> update = buildTopology({line({{0, 0}, {10, 0}})});
    // Adding the node directly puts a second one at (10, 0) without any merging. The base now has
    // three nodes at two positions, while the update has two.
    base->addTopoNodeDirectly(TopoNode::createTopoNode(Geometries::Point(10, 0), 0));
    TopologyIdentify identify;
    identify.setOriginalTopology(base.get());
    identify.setUpdateTopology(update.get());
    AlgorithmVectorT<TopoNode*> nodes;
    AlgorithmVectorT<TopoNode*> counterparts;
    identify.calcComTopoNode(nodes, counterparts);
    // Three pairs are expected from two update nodes: a counterpart is found by position and may
    // serve more than one base node.
    ASSERT_EQ(3u, nodes.size());
    ASSERT_EQ(3u, counterparts.size());
    std::vector<TopoNode*> sharing;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Points are compared, not pointers, since a node and its counterpart live in different
        // topologies.
        EXPECT_EQ(nodes[i]->getPoint(), counterparts[i]->getPoint());
        if (nodes[i]->getPoint().getX() == 10.0)
            sharing.push_back(counterparts[i]);
    }
    ASSERT_EQ(2u, sharing.size());
    // Here the pointers themselves must be equal: the two base nodes at x = 10 lead to the very
    // same update node.
    EXPECT_EQ(sharing[0], sharing[1]);
    // The pairs come in creation order: the node added last is last.
    EXPECT_EQ(base->getTopoNodes().back(), nodes[2]);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
