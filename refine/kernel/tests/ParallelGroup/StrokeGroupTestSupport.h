/*
 * Gives tests access to the inner steps and records of PolylineStrokeGroup and checks the results
 * it hands out. The probe derives from the group and redeclares its members with
 * using-declarations in a struct, which makes them public there, so a test can call one step and
 * inspect the state it leaves in the object. Stepwise tests call the probe's preparation first,
 * because the later steps work on the topology, source arcs and measures held in the group. The
 * free helpers list a topology's arcs and find one by its end points. The invariant check takes
 * the base class and reads only through its getters, so it accepts a plain group as well as the
 * probe.
 */
#ifndef VEL_REFINEKERNEL_TESTS_STROKEGROUPTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_STROKEGROUPTESTSUPPORT_H

// Parallel-stroke fixtures: a probe that opens the class's steps and
// records, and the checks every recognition must pass.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "../RoadShape/RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace StrokeGroupTest {

using RoadShapeTest::XY;

// The class's steps and records, opened for the tests.
struct StrokeProbe : PolylineStrokeGroup {
    using PolylineStrokeGroup::buildInitialParallelArcInfo;
    using PolylineStrokeGroup::buildParallelStrokeToGroupInfo;
    using PolylineStrokeGroup::cacParallelStrokeGroup;
    using PolylineStrokeGroup::hasNameEnd;
    using PolylineStrokeGroup::recognizeMoreParallelStroke;
    using PolylineStrokeGroup::recognizeTwoParallelStroke;
    using PolylineStrokeGroup::selectParallelStroke;
    using PolylineStrokeGroup::sortParallelStrokes;
    using PolylineStrokeGroup::StrokeLines;
    using PolylineStrokeGroup::cacArcLength;
    using PolylineStrokeGroup::cacArcsLength;
    using PolylineStrokeGroup::cacNameIDLength;
    using PolylineStrokeGroup::collectBoundaryArcs;
    using PolylineStrokeGroup::compressParallel;
    using PolylineStrokeGroup::firstLinkArc;
    using PolylineStrokeGroup::measureArcLengths;
    using PolylineStrokeGroup::prepareArcFilter;
    using PolylineStrokeGroup::recognizeParallelArc;
    using PolylineStrokeGroup::secondLinkArc;
    using PolylineStrokeGroup::ArcLineMap;
    using PolylineStrokeGroup::NodeArcsMap;
    using PolylineStrokeGroup::cacLinkNodeArcs;
    using PolylineStrokeGroup::cacRemoveRemainArcs;
    using PolylineStrokeGroup::collectChangedEndPoints;
    using PolylineStrokeGroup::findRayCrossing;
    using PolylineStrokeGroup::straightenLinkedEnds;
    using PolylineStrokeGroup::m_remainArcs;
    using PolylineStrokeGroup::m_removeArcs;

    using PolylineStrokeGroup::m_arcLengths;
    using PolylineStrokeGroup::m_boundaryArcs;
    using PolylineStrokeGroup::m_moreParallelArcInfos;
    using PolylineStrokeGroup::m_multiParallelMode;
    using PolylineStrokeGroup::m_parallelArcInfos;
    using PolylineStrokeGroup::m_parallelStrokeGroups;
    using PolylineStrokeGroup::m_removedStrokes;
    using PolylineStrokeGroup::m_selectedStrokes;
    using PolylineStrokeGroup::m_sortedParallelStrokes;
    using PolylineStrokeGroup::m_strokeHitInfos;
    using PolylineStrokeGroup::m_strokeRatios;
    using PolylineStrokeGroup::m_strokeToGroup;
    using PolylineStrokeGroup::m_twoParallelGroupSet;
    using PolylineStrokeGroup::m_artificialLayerIDs;
    using PolylineStrokeGroup::m_interValDis;
    using PolylineStrokeGroup::m_linkArcLines;
    using PolylineStrokeGroup::m_nameBoundaryLayerIDs;
    using PolylineStrokeGroup::m_parallelArcs;
    using PolylineStrokeGroup::m_parallelStrokes;
    using PolylineStrokeGroup::m_topology;

    // The source arcs indexed and measured as recognize leaves them before
    // its strokes: for the steps run one by one.
    void prepare(Algorithm::Topology* topology)
    {
        setTopology(topology);
        ArcList arcs;
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            arcs.push_back(arc);
        // Has to come before the two calls below: they take no arguments, so the source arcs can
        // reach them only through the group's own state.
        setSrsTopoArcs(arcs);
        prepareArcFilter();
        measureArcLengths();
    }
    // The stroke that holds the arc, or the stroke count.
    std::size_t strokeOf(const Algorithm::TopoArc* arc) const
    {
        // Linear search by pointer identity that gives the index of the first stroke holding the
        // arc.
        for (std::size_t i = 0; i < m_parallelStrokes.size(); ++i)
            for (const Algorithm::TopoArc* a : m_parallelStrokes[i])
                if (a == arc)
                    return i;
        // One past the last valid index, so compare the result with m_parallelStrokes.size()
        // before using it as an index. With three strokes, 3 means the arc is in none of them;
        // with no strokes the result is 0.
        return m_parallelStrokes.size();
    }
};

// Every source arc of the topology.
inline PolylineStrokeGroup::ArcList allArcs(Algorithm::Topology* topology)
{
    PolylineStrokeGroup::ArcList arcs;
    // Copies the pointers, not the arcs, in the order the topology lists them.
    for (Algorithm::TopoArc* arc : topology->getTopoArcs())
        arcs.push_back(arc);
    return arcs;
}

// The arc of the fixture between the two points, either way; null when none.
inline Algorithm::TopoArc* arcBetween(const RoadShapeTest::RoadFixture& f, const XY& a, const XY& b)
{
    const Algorithm::TopoNode* na = f.node(a.first, a.second);
    const Algorithm::TopoNode* nb = f.node(b.first, b.second);
    // Nodes are compared by identity and both directions are tried, so the order of the two points
    // doesn't matter. If several arcs join the same two nodes, the first in the topology's order
    // is returned.
    for (Algorithm::TopoArc* arc : f.topology()->getTopoArcs())
        if ((arc->getStartNode() == na && arc->getEndNode() == nb) ||
            (arc->getStartNode() == nb && arc->getEndNode() == na))
            return arc;
    return nullptr;
}

// What every recognition must leave: pairs in both orders, ascending,
// between arcs of different ids that share no node; each arc in at most one
// stroke; every stroke connected through its own nodes.
inline void expectStrokeInvariants(const PolylineStrokeGroup& group)
{
    const auto& pairs = group.getParallelArcPairs();
    const Algorithm::TopoSerialLess less;
    std::set<std::pair<std::uint64_t, std::uint64_t> > seen;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Algorithm::TopoArc* a = pairs[i].first;
        const Algorithm::TopoArc* b = pairs[i].second;
        // Fatal, unlike the EXPECT checks around it, because the next lines dereference both arcs.
        // It leaves only this function; the calling test carries on.
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_NE(a->getID(), b->getID());
        // All four pairings of ends are compared, so a shared node is found whichever way each arc
        // runs.
        EXPECT_FALSE(a->getStartNode() == b->getStartNode() || a->getStartNode() == b->getEndNode() ||
                     a->getEndNode() == b->getStartNode() || a->getEndNode() == b->getEndNode());
        seen.emplace(a->getSerial(), b->getSerial());
        if (i > 0) {
            const auto& p = pairs[i - 1];
            // Strict lexicographic order: first arcs decide, second arcs break ties. With arcs
            // ranked A, B, C, the sequence (A,B), (A,C), (B,A) passes, while a repeated (A,B)
            // fails because neither side is less.
            EXPECT_TRUE(less(p.first, a) || (p.first == a && less(p.second, b)));
        }
    }
    // Runs after the loop because a pair's mirror may come later in the list. If (3,7) was
    // recorded without (7,3), the count is 0 and the check fails.
    for (const auto& pair : seen)
        EXPECT_EQ(seen.count(std::make_pair(pair.second, pair.first)), 1u);

    std::map<const Algorithm::TopoArc*, std::size_t> strokeOf;
    const auto& strokes = group.getParallelStrokes();
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        EXPECT_FALSE(strokes[s].empty());
        // emplace refuses a key that is already there, so an arc listed twice within one stroke
        // fails here too.
        for (const Algorithm::TopoArc* arc : strokes[s])
            EXPECT_TRUE(strokeOf.emplace(arc, s).second) << "an arc in two strokes";
        // Connected: a walk over shared nodes reaches every arc.
        std::set<const Algorithm::TopoArc*> members(strokes[s].begin(), strokes[s].end());
        std::set<const Algorithm::TopoArc*> reached;
        std::vector<const Algorithm::TopoArc*> todo{strokes[s].front()};
        // Depth-first walk from the stroke's first arc. For arcs A, B, C joined end to end, A
        // leads to B and B to C, so three are reached out of three; if C touches neither, only two
        // are.
        while (!todo.empty()) {
            const Algorithm::TopoArc* x = todo.back();
            todo.pop_back();
            // An arc can be queued more than once before it is visited, for instance from both of
            // its ends. Skipping repeats keeps the walk finite on closed strokes.
            if (!reached.insert(x).second)
                continue;
            // A node's spokes can include arcs outside this stroke. The members test keeps the
            // walk from bridging a gap through them.
            for (const Algorithm::TopoNode* n : {x->getStartNode(), x->getEndNode()})
                for (const Algorithm::TopoArc* spoke : n->getArcSpokes())
                    if (members.count(spoke) != 0 && reached.count(spoke) == 0)
                        todo.push_back(spoke);
        }
        // Comparing sizes is enough, since only members are ever queued. Both sides are sets, so a
        // duplicate entry in the stroke doesn't upset the count.
        EXPECT_EQ(reached.size(), members.size()) << "stroke " << s << " is not connected";
    }
}

} // namespace StrokeGroupTest
} // namespace RefineKernel
} // namespace Vel

#endif
