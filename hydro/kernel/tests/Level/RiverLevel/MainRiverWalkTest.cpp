// The main-river walk and the choice of its continuation at a confluence.

#include <HydroKernel/Level/RiverLevel.h>

#include "RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::Path;
using RiverLevelTest::RiverNet;
using RiverLevelTest::XY;
using RiverLevelTest::riverNetOf;

const double kWalkPi = 3.14159265358979323846;

// The point at the distance from the origin in the direction whose chord
// (or turn) angle with an arc arriving from the west is the given one.
XY walkPointAt(double angleFromWest, double distance, bool below = false)
{
    // West lies at direction pi, so subtracting the angle from pi turns it into a compass
    // direction: pi gives 0, straight on to the east; pi / 2 gives due north; 1.2 gives about
    // 1.94, leaning back to the north-west. With below set the point is mirrored to the south, and
    // the angle to the arriving arc stays the same.
    const double direction = (below ? -1.0 : 1.0) * (kWalkPi - angleFromWest);
    return XY(distance * std::cos(direction), distance * std::sin(direction));
}

// An arc arriving at the origin from the west, feature 100.
const ArcSpec kWalkArriving = {{{-10, 0}, {0, 0}}, 0, 100, 100};

// A candidate leaving the origin: a first vertex in the direction of the
// turn angle, then its far end in the direction of the chord angle.
ArcSpec walkCandidate(double turn, double chord, double reach, int id, bool below = false)
{
    // The first vertex sits 1 unit from the node and fixes the turn angle; the far end fixes the
    // chord angle, so both can be set independently. Turn 2.0, chord 3.0 and reach 99 give a
    // length of 1 + 98.5, about 99.5. Both points go to the same side, so below mirrors the whole
    // arc.
    return ArcSpec{{{0, 0}, walkPointAt(turn, 1.0, below), walkPointAt(chord, reach, below)}, 0, id, id};
}

// A chain A0, A1 from the west into a confluence at the origin with three
// candidates to the north-east, east and south-east.
const std::vector<ArcSpec> kWalkFan = {
    {{{-20, 0}, {-10, 0}}, 0, 100, 100}, {{{-10, 0}, {0, 0}}, 0, 100, 100}, {{{0, 0}, {10, 5}}, 0, 1, 1},
    {{{0, 0}, {10, 0}}, 0, 2, 2},        {{{0, 0}, {10, -5}}, 0, 3, 3}};

// One walk and its expected result. Arcs are named by their index in arcs. startNode is the end of
// firstArc from which the walk goes on, not the end it came from. The expectation has to hold for
// each search type in types, and walked is in walking order.
struct WalkCase {
    std::string name;
    std::vector<ArcSpec> arcs;
    int firstArc;
    XY startNode;
    std::vector<std::uint64_t> types;
    std::vector<int> visitedBefore;
    bool reverseOriginSpokes;
    std::vector<int> walked;
    std::size_t branchNodes;
};

std::vector<WalkCase> walkCases()
{
    std::vector<WalkCase> cases;
    // There is nothing to choose at a node of two arcs, so all types agree. Both pseudo nodes
    // count as branch nodes, the dangling end at (30,0) does not, which gives 2.
    cases.push_back({"a chain of pseudo nodes across a change of layer and feature",
                     {{{{0, 0}, {10, 0}}, 0, 0, 0}, {{{10, 0}, {20, 5}}, 1, 1, 9}, {{{20, 5}, {30, 0}}, 0, 2, 0}},
                     0, {10, 0}, {0, 1, 2, 3}, {}, false, {0, 1, 2}, 2});
    // Arcs 0 and 1 share feature 5. Arc 1 bends off to (14,8) and is about 9 long, while arc 2
    // runs straight on for 80, so both angle and length would favour arc 2 if the feature did not
    // come first.
    cases.push_back({"the arriving feature continues although another arc is straighter and longer",
                     {{{{0, 0}, {10, 0}}, 0, 5, 1}, {{{10, 0}, {14, 8}}, 0, 5, 1}, {{{10, 0}, {50, 0}, {90, 0}}, 0, 6, 1}},
                     0, {10, 0}, {0, 1, 2}, {}, false, {0, 1}, 1});
    // The best two turn angles are 0.10 apart, which counts as a tie, and the chord angle pi of
    // arc 2 beats the 2.64 of arc 1.
    cases.push_back({"turn angles 3.10, 3.00 and 1.2: the chord angles decide",
                     {kWalkArriving, walkCandidate(3.10, 2.64, 10, 1), walkCandidate(3.00, kWalkPi, 10, 2, true),
                      walkCandidate(1.2, 1.2, 10, 3)},
                     0, {0, 0}, {0}, {}, false, {0, 2}, 1});
    // Same chord angles as in the case before, but now the turn angles are 0.20 apart and arc 1
    // wins on its turn alone. Together the two cases place the tie limit between 0.10 and 0.20.
    cases.push_back({"turn angles 3.10 and 2.90 lie far enough apart to decide",
                     {kWalkArriving, walkCandidate(3.10, 2.64, 10, 1), walkCandidate(2.90, kWalkPi, 10, 2, true),
                      walkCandidate(1.2, 1.2, 10, 3)},
                     0, {0, 0}, {0}, {}, false, {0, 1}, 1});
    // Arc 1 is ten times as long as the others, yet a chord angle of 1.0 counts as turning back.
    // The next case accepts 1.1, so the limit lies between the two.
    cases.push_back({"type 1: the longest candidate turns back (chord angle 1.0), the straightest is taken",
                     {kWalkArriving, walkCandidate(1.0, 1.0, 100, 1), walkCandidate(kWalkPi, kWalkPi, 10, 2),
                      walkCandidate(kWalkPi / 2, kWalkPi / 2, 10, 3, true)},
                     0, {0, 0}, {1}, {}, false, {0, 2}, 1});
    cases.push_back({"type 1: the longest candidate at chord angle 1.1 is taken",
                     {kWalkArriving, walkCandidate(1.1, 1.1, 100, 1), walkCandidate(kWalkPi, kWalkPi, 10, 2),
                      walkCandidate(kWalkPi / 2, kWalkPi / 2, 10, 3, true)},
                     0, {0, 0}, {1}, {}, false, {0, 1}, 1});
    // Lengths about 100 and 60, chord angles 3.0 and 2.4; the shorter one
    // leaves straight on, so it is the straightest.
    const std::vector<ArcSpec> longAndShort = {kWalkArriving, walkCandidate(2.0, 3.0, 99, 1),
                                               walkCandidate(kWalkPi, 2.4, 59, 2, true)};
    // The lengths are about 59.3 and 99.5, a ratio of 0.6, and the chord angles differ by 3.0 -
    // 2.4 = 0.6. Type 0 reaches the same arc by another way, through the turn angle pi against
    // 2.0.
    cases.push_back({"type 2: the shorter candidate, 0.6 less chord angle and over half as long, is taken",
                     longAndShort, 0, {0, 0}, {0, 2}, {}, false, {0, 2}, 1});
    cases.push_back({"type 1 with the same candidates takes the longest", longAndShort, 0, {0, 0}, {1}, {}, false,
                     {0, 1}, 1});
    // Only the chord angle of the shorter arc changes, to 2.6, which leaves a gap of 0.4. The
    // required gap therefore lies between 0.4 and 0.6.
    cases.push_back({"type 2: 0.4 less chord angle is not enough",
                     {kWalkArriving, walkCandidate(2.0, 3.0, 99, 1), walkCandidate(kWalkPi, 2.6, 59, 2, true)}, 0,
                     {0, 0}, {2}, {}, false, {0, 1}, 1});
    // Arc 2 is already walked, so arc 3 is next by creation. The reversed spokes would offer arc 4
    // first, which shows up any choice made in spoke order.
    cases.push_back({"type 3: the first unwalked arc in creation order, not in spoke order", kWalkFan, 0, {-10, 0},
                     {3}, {2}, true, {0, 1, 3}, 2});
    cases.push_back({"type 3 at a confluence whose other arcs are all walked ends there", kWalkFan, 0, {-10, 0},
                     {3}, {2, 3, 4}, true, {0, 1}, 2});
    // 17 has its lowest bit set, so this also shows that the search type is compared as a number
    // and not read as bits. The pseudo node at (-10,0) is still passed, since nothing has to be
    // chosen there.
    cases.push_back({"a search type above 3 ends at the first confluence, recorded as a branch node", kWalkFan, 0,
                     {-10, 0}, {4, 17}, {}, false, {0, 1}, 2});
    // Arc 3 runs due east and is the choice of type 0. The choice is made first and checked
    // against the visited arcs afterwards, so the walk stops instead of falling back on arc 2 or
    // 4. Type 3 differs: it skips walked arcs while choosing.
    cases.push_back({"a visited continuation ends the walk although other candidates are unwalked", kWalkFan, 0,
                     {-10, 0}, {0}, {3}, false, {0, 1}, 2});
    // The branch node is recorded before the visited arc is found, so the count is 1 although the
    // walk never leaves arc 0.
    cases.push_back({"at a pseudo node whose other arc is visited the walk ends after taking the node", kWalkFan, 0,
                     {-10, 0}, {0, 1, 2, 3}, {1}, false, {0}, 1});
    cases.push_back({"a start at a node of one arc gives one arc and one node", kWalkFan, 2, {10, 5},
                     {0, 1, 2, 3}, {}, false, {2}, 0});
    return cases;
}

TEST(MainRiverWalkTest, WalksFollowTheContinuationRuleOfTheirSearchType)
{
    for (const WalkCase& c : walkCases()) {
        for (const std::uint64_t type : c.types) {
            SCOPED_TRACE(c.name + ", search type " + std::to_string(type));
            // The net is rebuilt for each type because the spoke reversal below edits the node in
            // place; a reused net would be reversed back on the second type.
            RiverNet net = riverNetOf(c.arcs);
            if (c.reverseOriginSpokes) {
                Algorithm::AlgorithmVectorT<TopoArc*>& spokes = net.nodeAt(0, 0)->getArcSpokes();
                std::reverse(spokes.begin(), spokes.end());
            }
            RiverLevel level;
            RiverLevel::TopoArcSet visited;
            for (int index : c.visitedBefore)
                visited.insert(net.arcs[static_cast<std::size_t>(index)]);
            TopoNode* start = net.nodeAt(c.startNode.first, c.startNode.second);
            ASSERT_NE(start, nullptr);
            RiverLevel::TopoArcVector arcs;
            RiverLevel::TopoNodeVector reached;
            RiverLevel::TopoNodeVector branches;
            level.cacMainRiver(start, net.arcs[static_cast<std::size_t>(c.firstArc)], arcs, reached, branches, type,
                               visited);
            EXPECT_EQ(net.indicesOf(arcs), c.walked);
            // The walk adds one node per arc: reached[k] is the node at which arcs[k] was left.
            // The check is an ASSERT because the lines below index reached by arc position.
            ASSERT_EQ(reached.size(), arcs.size());
            EXPECT_EQ(reached[0], start);
            // Each later arc must join the node reached before it to its own, in either drawing
            // direction, which proves the walk is connected. The loop starts at 1 because the
            // first arc has no earlier node in the list.
            for (std::size_t k = 1; k < arcs.size(); ++k) {
                const TopoArc* arc = arcs[k];
                EXPECT_TRUE((arc->getStartNode() == reached[k - 1] && arc->getEndNode() == reached[k]) ||
                            (arc->getEndNode() == reached[k - 1] && arc->getStartNode() == reached[k]));
            }
            EXPECT_EQ(branches.size(), c.branchNodes);
            for (const TopoNode* branch : branches)
                EXPECT_GE(branch->getArcSpokeSize(), 2u);
            // The walk marks its arcs in the caller's visited set; this is what keeps a later walk
            // sharing that set from taking them again.
            for (TopoArc* arc : arcs)
                EXPECT_EQ(visited.count(arc), 1u);
        }
    }
}

// An empty spoke slot at a confluence (one an edit has not yet compacted)
// must not change where any walk goes, nor crash the choice.
TEST(MainRiverWalkTest, AnEmptySpokeSlotAtAConfluenceChangesNoWalk)
{
    for (const WalkCase& c : walkCases()) {
        for (const std::uint64_t type : c.types) {
            SCOPED_TRACE(c.name + ", search type " + std::to_string(type));
            std::vector<std::vector<int>> walks;
            std::vector<std::size_t> branchCounts;
            // The plain net comes first, so index 0 of walks and branchCounts is the reference and
            // index 1 the padded run.
            for (const bool withEmptySlot : {false, true}) {
                RiverNet net = riverNetOf(c.arcs);
                if (c.reverseOriginSpokes) {
                    Algorithm::AlgorithmVectorT<TopoArc*>& spokes = net.nodeAt(0, 0)->getArcSpokes();
                    std::reverse(spokes.begin(), spokes.end());
                }
                std::vector<TopoNode*> padded;
                if (withEmptySlot) {
                    // Nodes with more than two spokes are confluences, and those alone are padded.
                    // The slot goes to the front, ahead of the live spokes, so that code reading
                    // the first spoke meets the null. The padding follows the reversal and leaves
                    // the order of the live arcs alone.
                    for (TopoNode* node : net.topology->getTopoNodes())
                        if (node != nullptr && node->getArcSpokeSize() > 2) {
                            node->getArcSpokes().insert(node->getArcSpokes().begin(), nullptr);
                            padded.push_back(node);
                        }
                }
                RiverLevel level;
                RiverLevel::TopoArcSet visited;
                for (int index : c.visitedBefore)
                    visited.insert(net.arcs[static_cast<std::size_t>(index)]);
                RiverLevel::TopoArcVector arcs;
                RiverLevel::TopoNodeVector reached;
                RiverLevel::TopoNodeVector branches;
                level.cacMainRiver(net.nodeAt(c.startNode.first, c.startNode.second),
                                   net.arcs[static_cast<std::size_t>(c.firstArc)], arcs, reached, branches, type,
                                   visited);
                walks.push_back(net.indicesOf(arcs));
                branchCounts.push_back(branches.size());
                // The empty slots come out again before the net is destroyed at the end of the
                // iteration. Erasing the first slot is right because that is where each was
                // inserted.
                for (TopoNode* node : padded)
                    node->getArcSpokes().erase(node->getArcSpokes().begin());
            }
            EXPECT_EQ(walks[1], walks[0]);
            EXPECT_EQ(walks[0], c.walked);
            EXPECT_EQ(branchCounts[1], branchCounts[0]);
        }
    }

    // The choice itself, handed a list holding an empty slot, picks as without it.
    RiverNet net = riverNetOf(kWalkFan);
    TopoNode* origin = net.nodeAt(0, 0);
    RiverLevel level;
    for (const std::uint64_t type : {0u, 1u, 2u}) {
        RiverLevel::TopoArcVector plain;
        RiverLevel::TopoArcVector holed;
        // The cast is needed because the braced list must have a single element type, and a bare
        // nullptr would not match the arc pointers. holed ends up as arc, null, arc, arc, null,
        // with the holes in the middle and at the end.
        for (TopoArc* arc : {net.arcs[2], static_cast<TopoArc*>(nullptr), net.arcs[3], net.arcs[4]}) {
            if (arc != nullptr)
                plain.push_back(arc);
            holed.push_back(arc);
        }
        holed.push_back(nullptr);
        // The returned arcs are compared, not positions, since the hole shifts the later
        // candidates by one.
        EXPECT_EQ(level.chooseBestMainRiver(net.arcs[1], origin, holed, type).first,
                  level.chooseBestMainRiver(net.arcs[1], origin, plain, type).first);
    }
    // A list of nothing but empty slots must behave like an empty list and yield no arc.
    RiverLevel::TopoArcVector onlyEmpty;
    onlyEmpty.push_back(nullptr);
    EXPECT_EQ(level.chooseBestMainRiver(net.arcs[1], origin, onlyEmpty, 0).first, nullptr);
}

TEST(MainRiverWalkTest, AnglesAreMeasuredAtTheNodeBetweenNextVerticesAndFarEnds)
{
    RiverNet net = riverNetOf({kWalkArriving, walkCandidate(3.10, 2.64, 10, 1), walkCandidate(3.00, kWalkPi, 10, 2, true),
                               walkCandidate(1.2, 1.2, 10, 3)});
    // The arriving arc drawn towards the confluence and the candidates away
    // from it: both ends of a line serve as the node's side.
    RiverLevel level;
    TopoNode* origin = net.nodeAt(0, 0);
    const double turns[] = {3.10, 3.00, 1.2};
    const double chords[] = {2.64, kWalkPi, 1.2};
    for (std::size_t i = 0; i < 3; ++i) {
        // The angle is checked with the two arcs in both orders: it must not depend on which one
        // arrives.
        EXPECT_NEAR(level.cacTurnAngle(net.arcs[0], origin, net.arcs[i + 1]), turns[i], 1e-9);
        EXPECT_NEAR(level.cacTurnAngle(net.arcs[i + 1], origin, net.arcs[0]), turns[i], 1e-9);
        EXPECT_NEAR(level.cacChordAngle(net.arcs[0], origin, net.arcs[i + 1]), chords[i], 1e-9);
    }

    RiverLevel::TopoArcVector candidates;
    for (std::size_t i = 1; i < 4; ++i)
        candidates.push_back(net.arcs[i]);
    // The index counts within candidates, which starts at arcs[1], so 1 means arcs[2]: the turn
    // angles 3.10 and 3.00 tie and the chord angle pi decides. An empty list has no valid index
    // and gives kNoIndex.
    EXPECT_EQ(level.getBestAngleArc(candidates, net.arcs[0], origin), 1u);
    RiverLevel::TopoArcVector none;
    EXPECT_EQ(level.getBestAngleArc(none, net.arcs[0], origin), RiverLevel::kNoIndex);
    EXPECT_EQ(level.chooseBestMainRiver(net.arcs[0], origin, none, 0).first, nullptr);

    // At a dangling end the node offers nothing but the arriving arc.
    TopoNode* end = net.nodeAt(-10, 0);
    // Here the arriving arc and the same node come back, not null as from chooseBestMainRiver with
    // no candidates. A caller recognises the end of a river by getting its own arc back.
    const RiverLevel::Continuation back = level.getBestMainRiver(net.arcs[0], end, 0);
    EXPECT_EQ(back.first, net.arcs[0]);
    EXPECT_EQ(back.second, end);

    // Null starts walk nowhere.
    RiverLevel::TopoArcVector arcs;
    RiverLevel::TopoNodeVector reached;
    RiverLevel::TopoNodeVector branches;
    RiverLevel::TopoArcSet visited;
    // With either start missing, the call must leave the caller's lists and the visited set
    // untouched; the arc of the first call must not be marked as walked.
    level.cacMainRiver(nullptr, net.arcs[0], arcs, reached, branches, 0, visited);
    level.cacMainRiver(origin, nullptr, arcs, reached, branches, 0, visited);
    EXPECT_TRUE(arcs.empty());
    EXPECT_TRUE(visited.empty());
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
