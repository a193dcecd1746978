// Identity repair of single arcs, arc groups and the skeleton arcs of one
// river area: which neighbour's identity an arc takes, and that every
// worklist and walk ends.

#include <HydroKernel/Identity/RepairAfterSingleEntity.h>

#include "../../RiverNet/RiverNetTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using RiverNetTest::Net;
using RiverNetTest::Path;

// (ID, layer ID, name ID) per arc.
struct RaseIdentity {
    int id;
    int layer;
    // Layer and name together form the pair that is compared with the void pairs, so (3, 0) and
    // (0, 0) are two different void names.
    int name;
};

// Builds the net and then overwrites the identities arc by arc, in the order of the paths. If
// there are fewer identities than arcs, the remaining arcs keep what netOf() gave them.
Net raseNetOf(const std::vector<Path>& paths, const std::vector<RaseIdentity>& identities)
{
    Net net = RiverNetTest::netOf(paths);
    for (std::size_t i = 0; i < identities.size() && i < net.arcs.size(); ++i) {
        net.arcs[i]->setID(identities[i].id);
        net.arcs[i]->setLayerID(identities[i].layer);
        net.arcs[i]->setNameID(identities[i].name);
        // A zero flag at the start means that a flag found set after the run was set by the repair
        // itself.
        net.arcs[i]->setFlag(0);
    }
    return net;
}

// The flat list is read as layer, name, layer, name, so {3, 0, 0, 0} stands for the pairs (3, 0)
// and (0, 0).
RepairAfterSingleEntity raseRepairer(double angleEpsilon, const std::vector<int>& flat)
{
    RepairAfterSingleEntity repair;
    Algorithm::AlgorithmVectorT<int> ids;
    for (int v : flat)
        ids.push_back(v);
    repair.setVoidNameIDs(ids);
    repair.setAngleEpsilon(angleEpsilon);
    return repair;
}

// The list borrows the arcs of the net, so the net has to outlive it. The indices are not checked
// and must be valid places in net.arcs.
RepairAfterSingleEntity::TopoArcVector raseListOf(const Net& net, const std::vector<int>& indices)
{
    RepairAfterSingleEntity::TopoArcVector out;
    for (int i : indices)
        out.push_back(net.arcs[i]);
    return out;
}

// One table row: a net with its identities before the run, the call to make, and what is expected
// afterwards. The rows are brace-initialised by position, so a change in the order of the fields
// has to be followed in every table.
struct RaseCase {
    std::string name;
    std::vector<Path> paths;
    std::vector<RaseIdentity> before;
    double angleEpsilon;
    std::function<void(RepairAfterSingleEntity&, Net&)> run;
    // May be shorter than the list of arcs; arcs past its end are not checked, so a row can name
    // just the arcs it is about.
    std::vector<RaseIdentity> after;
    std::vector<int> flagged; // 1 where flag bit 1 must be set, 0 where the flag stays 0
};

void raseCheck(const std::vector<RaseCase>& cases, const std::vector<int>& voidPairs)
{
    for (const RaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own net and repairer, so neither identities nor void pairs leak from
        // one row into the next.
        Net net = raseNetOf(c.paths, c.before);
        RepairAfterSingleEntity repair = raseRepairer(c.angleEpsilon, voidPairs);
        c.run(repair, net);
        // The loop runs over the expectations and indexes net.arcs with them, so a row must not
        // list more identities than it has paths.
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            SCOPED_TRACE("arc " + std::to_string(i));
            EXPECT_EQ(net.arcs[i]->getID(), c.after[i].id);
            EXPECT_EQ(net.arcs[i]->getLayerID(), c.after[i].layer);
            EXPECT_EQ(net.arcs[i]->getNameID(), c.after[i].name);
            // Flags are compared just as far as the row lists them: {1} tests arc 0 and leaves the
            // flags of the others open.
            if (i < c.flagged.size()) {
                EXPECT_EQ(Algorithm::TopologyUtil::isTopoArcFlag(net.arcs[i], 1), c.flagged[i] == 1);
            }
        }
    }
}

std::function<void(RepairAfterSingleEntity&, Net&)> raseOneSingle()
{
    return [](RepairAfterSingleEntity& r, Net& net) { r.repairOneSingle(net.arcs[0]); };
}

std::function<void(RepairAfterSingleEntity&, Net&)> raseGroup(std::vector<int> indices)
{
    // The indices are captured by value because the returned function runs long after raseGroup()
    // has ended.
    return [indices](RepairAfterSingleEntity& r, Net& net) {
        std::vector<RepairAfterSingleEntity::TopoArcVector> groups(1, raseListOf(net, indices));
        r.repairVoidArc(groups);
    };
}

std::function<void(RepairAfterSingleEntity&, Net&)> raseEnvelope(std::vector<int> refs, std::vector<int> targets)
{
    return [refs, targets](RepairAfterSingleEntity& r, Net& net) {
        // The position in the outer list carries the meaning: the references come first, the arcs
        // to be named second.
        std::vector<RepairAfterSingleEntity::TopoArcVector> lists = {raseListOf(net, refs), raseListOf(net, targets)};
        r.repairArcEntityByEnvelope(lists);
    };
}

// Void pairs (0, 0) and (3, 0): the first is (0, 0).
const std::vector<int> kRaseVoidPairs = {3, 0, 0, 0};

TEST(RepairAfterSingleEntityTest, SingleArcsAndGroupsTakeTheChosenNeighboursIdentity)
{
    // Arc 0 dangles at (10, 0); at (0, 0) arc 1 runs straight on (name 9),
    // arc 2 turns off by 45 degrees (name 4).
    const std::vector<Path> fork = {{{0, 0}, {10, 0}}, {{-10, 0}, {0, 0}}, {{0, 0}, {-7, -7}}};
    // Names 3 and 5 meet arc 0 at its start, 3 and 8 at its end. Name 3 occurs at both ends, yet
    // the expected name is 8, the greatest at the end node, and ID 50 comes with it.
    const std::vector<Path> bothEnds = {
        {{0, 0}, {10, 0}}, {{-10, 0}, {0, 0}}, {{0, 0}, {0, 10}}, {{10, 0}, {20, 0}}, {{10, 0}, {10, 10}}};
    const std::vector<Path> ring = {{{0, 0}, {10, 0}}, {{10, 0}, {5, 8}}, {{5, 8}, {0, 0}}};
    // Both inner arcs get name 5, but their IDs differ: arc 1 takes 20 from the arc on its left
    // and arc 2 takes 30 from the one on its right.
    const std::vector<Path> chain = {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{20, 0}, {30, 0}}};
    // In the fork, arc 1 lies at pi from arc 0 and arc 2 at about 2.356, a difference of 0.785.
    // Under an epsilon of 1.0 that counts as close and the straighter name 9 wins; under 0.5 it
    // does not, and the smaller name 4 wins. In the last envelope row the x-range 0 to 10 is
    // overlapped by 5, 8 and 9; the reference with 9 has the void pair (0, 0), so name 4 with
    // overlap 8 is expected.
    const std::vector<RaseCase> cases = {
        {"between two one-arc nodes: the first void pair, kept", {{{0, 0}, {10, 0}}}, {{7, 5, 6}}, 1.57,
         raseOneSingle(), {{7, 0, 0}}, {1}},
        {"two candidates within angleEpsilon: the straighter", fork, {{1, 2, 0}, {20, 0, 9}, {30, 0, 4}}, 1.0,
         raseOneSingle(), {{20, 0, 9}, {20, 0, 9}, {30, 0, 4}}, {1, 0, 0}},
        {"two candidates angleEpsilon apart or more: the smaller name ID", fork,
         {{1, 2, 0}, {20, 0, 9}, {30, 0, 4}}, 0.5, raseOneSingle(), {{30, 0, 4}, {20, 0, 9}, {30, 0, 4}}, {1}},
        {"a name ID at both ends beats the angles: the greatest at the end node", bothEnds,
         {{1, 2, 0}, {20, 0, 3}, {30, 0, 5}, {40, 0, 3}, {50, 0, 8}}, 0.2, raseOneSingle(),
         {{50, 0, 8}}, {1}},
        {"only void-pair candidates: the first void pair", fork, {{1, 2, 6}, {20, 3, 0}, {30, 0, 0}}, 1.0,
         raseOneSingle(), {{1, 0, 0}, {20, 3, 0}, {30, 0, 0}}, {1, 0, 0}},
        {"a ring group with nothing outside: ends, identities kept", ring, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0.2,
         raseGroup({0, 1, 2}), {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 0, 0}},
        {"a group between two named arcs", chain, {{20, 0, 5}, {1, 0, 0}, {2, 0, 0}, {30, 0, 5}}, 0.2,
         raseGroup({1, 2}), {{20, 0, 5}, {20, 0, 5}, {30, 0, 5}, {30, 0, 5}}, {0, 1, 1, 0}},
        {"envelope: a reference that only touches the x-range gives nothing",
         {{{0, 0}, {10, 0}}, {{10, 5}, {20, 5}}}, {{1, 0, 0}, {2, 0, 3}}, 0.2, raseEnvelope({1}, {0}),
         {{1, 0, 0}}, {0}},
        {"envelope: the reference of the largest overlap, ID kept",
         {{{0, 0}, {10, 0}}, {{5, 5}, {20, 5}}, {{-5, 5}, {8, 5}}, {{-20, 5}, {9, 9}}},
         {{1, 0, 0}, {2, 0, 3}, {3, 0, 4}, {4, 0, 0}}, 0.2, raseEnvelope({1, 2, 3}, {0}), {{1, 0, 4}}, {1}},
    };
    raseCheck(cases, kRaseVoidPairs);
}

// Covers the settings by themselves: the defaults, how void pairs add up over several calls, and
// what reset() clears and keeps.
TEST(RepairAfterSingleEntityTest, ConfigurationAndVoidPairs)
{
    RepairAfterSingleEntity repair;
    EXPECT_EQ(repair.getAngleEpsilon(), 0.0);
    Algorithm::AlgorithmVectorT<int> first;
    first.push_back(4);
    first.push_back(1);
    Algorithm::AlgorithmVectorT<int> second;
    second.push_back(2);
    second.push_back(9);
    second.push_back(7); // odd last element: ignored
    repair.setVoidNameIDs(first);
    repair.setVoidNameIDs(second);
    // The second call adds to the first instead of replacing it, and the unpaired 7 makes no third
    // pair.
    EXPECT_EQ(repair.getVoidNamePairs().pairs().size(), 2u);
    // The pair (2, 9) comes first although it was set after (4, 1), so first() does not follow the
    // order of the calls.
    EXPECT_EQ(repair.getVoidNamePairs().first(), VoidNamePairs::Pair(2, 9));
    repair.setAngleEpsilon(1.57);
    repair.reset();
    EXPECT_TRUE(repair.getVoidNamePairs().empty());
    // reset() drops the void pairs but leaves the angle epsilon as it was set.
    EXPECT_EQ(repair.getAngleEpsilon(), 1.57);
    // With no void pair, the void fallback changes nothing.
    Net net = raseNetOf({{{0, 0}, {10, 0}}}, {{7, 5, 6}});
    // The same lone arc as in the first row of the table above. There a void pair was known and
    // the arc became (0, 0) with the flag set; here it keeps layer 5 and name 6 and stays
    // unflagged.
    repair.repairOneSingle(net.arcs[0]);
    EXPECT_EQ(net.arcs[0]->getLayerID(), 5);
    EXPECT_EQ(net.arcs[0]->getNameID(), 6);
    EXPECT_FALSE(Algorithm::TopologyUtil::isTopoArcFlag(net.arcs[0], 1));
}

// The skeleton arcs are the listed indices; the old arcs live in a net of
// their own (lengths by geometry).
std::function<void(RepairAfterSingleEntity&, Net&)> raseSkeleton(std::vector<int> skeleton,
                                                                  std::vector<std::pair<double, int> > oldArcs)
{
    return [skeleton, oldArcs](RepairAfterSingleEntity& r, Net& net) {
        std::vector<Path> paths;
        std::vector<RaseIdentity> ids;
        double y = 100.0;
        for (const auto& o : oldArcs) {
            paths.push_back({{0, y}, {o.first, y}});
            // The ID is derived from the name, so an expected ID of 67 shows that the identity
            // came from the old arc named 7 and not from a neighbour in the net.
            ids.push_back({60 + o.second, 0, o.second});
            y += 10.0;
        }
        // This net lives just for the length of the call; the expectations therefore compare plain
        // numbers and never look at an old arc afterwards.
        Net old = raseNetOf(paths, ids);
        RepairAfterSingleEntity::TopoArcVector newArcs = raseListOf(net, skeleton);
        RepairAfterSingleEntity::TopoArcVector oldList;
        for (TopoArc* arc : old.arcs)
            oldList.push_back(arc);
        r.repairskeletonArcsEntity(newArcs, oldList);
    };
}

TEST(RepairAfterSingleEntityTest, SkeletonArcsJoinPiecesOrTakeTheOutlinesName)
{
    const std::vector<Path> star = {{{0, 0}, {10, 0}}, {{0, 0}, {0, 10}}, {{0, 0}, {-10, 0}}, {{0, 0}, {0, -10}}};
    // Layer 0 with name 0 is one of the void pairs, so these arcs count as unnamed.
    const std::vector<RaseIdentity> provisional(4, RaseIdentity{100, 0, 0});
    // Named arcs 0 and 5 (ID 50, name 5) around the skeleton chain 1-4.
    const std::vector<Path> chain = {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}},
                                     {{20, 0}, {30, 0}}, {{30, 0}, {40, 0}}, {{40, 0}, {50, 0}}};
    const std::vector<RaseIdentity> chainIds = {{50, 0, 5}, {100, 0, 0}, {100, 0, 0},
                                                {100, 0, 0}, {100, 0, 0}, {50, 0, 5}};
    // The same chain with two branches at (20, 0) that go on to pseudo
    // nodes: three candidates there.
    std::vector<Path> junction = chain;
    // The branches become arcs 6 to 9, so (20, 0) joins arcs 2, 3, 6 and 8. Coming from any one of
    // them, three others are candidates.
    junction.push_back({{20, 0}, {20, 10}});
    junction.push_back({{20, 10}, {20, 20}});
    junction.push_back({{20, 0}, {20, -10}});
    junction.push_back({{20, -10}, {20, -20}});
    std::vector<RaseIdentity> junctionIds = chainIds;
    // Without these four entries the branch arcs would keep the identities of netOf() instead of
    // the provisional one.
    junctionIds.insert(junctionIds.end(), 4, RaseIdentity{100, 0, 0});
    // A loop of four skeleton arcs between named arcs 0 and 5.
    const std::vector<Path> loop = {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 10}}, {{10, 10}, {20, 0}},
                                    {{20, 0}, {10, -10}}, {{10, -10}, {0, 0}}, {{20, 0}, {30, 0}}};
    // With just two skeleton arcs even an outline that is 100 % name 7 names nothing, while four
    // arcs get the name at 85 %. A share of exactly 80 % is not enough, and 85 % of the void name
    // does not count. In the junction row arc 2 ends with ID 69 and name 9, taken from the
    // outline, and arcs 6 to 9 are not checked because the row lists six results.
    const std::vector<RaseCase> cases = {
        {"two skeleton arcs keep their provisional identity", {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}},
         {{100, 9, -1}, {101, 9, -1}}, 1.57, raseSkeleton({0, 1}, {{100, 7}}), {{100, 9, -1}, {101, 9, -1}},
         {0, 0}},
        {"two skeleton arcs beside a named arc take its name, the far one through the near one",
         {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}}, {{50, 0, 5}, {100, 9, -1}, {101, 9, -1}}, 1.57,
         raseSkeleton({1, 2}, {{100, 7}}), std::vector<RaseIdentity>(3, RaseIdentity{50, 0, 5}), {0, 1, 1}},
        {"outline 85 % one name: every arc left gets it", star, provisional, 1.57,
         raseSkeleton({0, 1, 2, 3}, {{85, 7}, {15, 8}}), std::vector<RaseIdentity>(4, RaseIdentity{67, 0, 7}),
         {1, 1, 1, 1}},
        // Skeleton arcs arrive with the outline's ID and layer and no name:
        // that shared provisional identity is not one the walk copies.
        {"outline 85 % one name, arcs arriving unnamed: every arc gets it", star,
         std::vector<RaseIdentity>(4, RaseIdentity{100, 0, -1}), 1.57, raseSkeleton({0, 1, 2, 3}, {{85, 7}, {15, 8}}),
         std::vector<RaseIdentity>(4, RaseIdentity{67, 0, 7}), {1, 1, 1, 1}},
        {"outline exactly 80 %: the worklist rule (dangling arcs stay)", star, provisional, 1.57,
         raseSkeleton({0, 1, 2, 3}, {{80, 7}, {20, 8}}), provisional, {0, 0, 0, 0}},
        {"outline 85 % the void name: the worklist rule", star, provisional, 1.57,
         raseSkeleton({0, 1, 2, 3}, {{85, 0}, {15, 8}}), provisional, {0, 0, 0, 0}},
        {"two pieces of one identity: the arcs between take it", chain, chainIds, 1.57,
         raseSkeleton({1, 2, 3, 4}, {{100, 9}}),
         {{50, 0, 5}, {50, 0, 5}, {50, 0, 5}, {50, 0, 5}, {50, 0, 5}, {50, 0, 5}}, {0, 1, 1, 1, 1, 0}},
        {"a junction of three candidates stops the growth", junction, junctionIds, 1.57,
         raseSkeleton({1, 2, 3, 4, 6, 7, 8, 9}, {{100, 9}}),
         {{50, 0, 5}, {50, 0, 5}, {69, 0, 9}, {50, 0, 5}, {50, 0, 5}, {50, 0, 5}}, {0, 1, 1, 1, 1, 0}},
        {"a skeleton loop (an area with an island) ends", loop,
         {{50, 0, 5}, {100, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 0, 0}, {50, 0, 5}}, 1.57,
         raseSkeleton({1, 2, 3, 4}, {{100, 9}}),
         {{50, 0, 5}, {50, 0, 5}, {50, 0, 5}, {50, 0, 5}, {50, 0, 5}, {50, 0, 5}}, {0, 1, 1, 1, 1, 0}},
    };
    // The void pairs decide the rows with name 0, so these expectations hold just for this list.
    raseCheck(cases, kRaseVoidPairs);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
