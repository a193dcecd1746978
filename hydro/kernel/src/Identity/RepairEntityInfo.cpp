/*
 * Names the unnamed arcs of a topology from their named neighbours and cuts arcs that share
 * several names down to one. A run sorts the arcs into an unnamed and a shared list, then works
 * through the first and after it the second. Candidates, pairs of an angle and a neighbouring arc,
 * pass from the gathering at a node through the choice to the copying of layer and name. Names are
 * written straight to the arcs, so an arc named early can serve as neighbour to a later one.
 */
#include <HydroKernel/Identity/RepairEntityInfo.h>

#include "../Common/RiverArcs.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

bool repairByAngleDescending(const RepairEntityInfo::Candidates::value_type& x,
                             const RepairEntityInfo::Candidates::value_type& y)
{
    return x.first > y.first;
}

} // namespace

RepairEntityInfo* RepairEntityInfo::create()
{
    return new RepairEntityInfo();
}

// The pointer comes by reference and is null afterwards, so a second call with it does nothing.
void RepairEntityInfo::destroy(RepairEntityInfo*& object)
{
    delete object;
    object = nullptr;
}

// The clone is default-built: nothing of this object's state, such as its topology, is passed on.
RepairEntityInfo* RepairEntityInfo::clone() const
{
    return new RepairEntityInfo();
}

// The object deletes itself, so it must have been made with new, as create and clone do, and must
// not be touched afterwards.
void RepairEntityInfo::dispose()
{
    delete this;
}

bool RepairEntityInfo::isUnnamed(const TopoArc* arc) const
{
    return m_voidNames.contains(arc->getLayerID(), arc->getNameID());
}

double RepairEntityInfo::calculateAngel(TopoArc* x, TopoArc* y, TopoNode* node) const
{
    return RiverArcs::chordAngle(x, node, y);
}

// Unnamed spokes are left out, so an empty result means that the node has no name to offer.
RepairEntityInfo::Candidates RepairEntityInfo::candidatesAt(TopoArc* arc, TopoNode* node) const
{
    Candidates out;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != arc && !isUnnamed(spoke))
            out.push_back(std::make_pair(calculateAngel(spoke, arc, node), spoke));
    return out;
}

// Takes the list by value because it may sort it, and the caller's order has to stay. Null comes
// back for an empty list; the case of one candidate is settled before the lines that compare the
// first two.
TopoArc* RepairEntityInfo::choose(Candidates candidates) const
{
    if (candidates.empty())
        return nullptr;
    if (candidates.size() == 1)
        return candidates.front().second;
    std::stable_sort(candidates.begin(), candidates.end(), repairByAngleDescending);
    if (m_angleEpsilon > candidates[0].first - candidates[1].first)
        return candidates[0].second;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidates::value_type& x, const Candidates::value_type& y) {
                         return x.second->getNameID() < y.second->getNameID();
                     });
    return candidates[0].second;
}

// Copies layer and name but not the ID, which the arc keeps.
void RepairEntityInfo::creatArcEntity(TopoArc* arc, TopoArc* source)
{
    arc->setNameID(source->getNameID());
    arc->setLayerID(source->getLayerID());
    Algorithm::TopologyUtil::setTopoArcFlag(arc, 1);
}

void RepairEntityInfo::creatArcEntity(TopoArc* arc, Candidates& candidates)
{
    if (!candidates.empty())
        creatArcEntity(arc, candidates.front().second);
}

bool RepairEntityInfo::IsSingleArcNeedRepair(TopoArc*) const
{
    return false;
}

// The unnamed arcs go first, so a neighbour with shared names counts with the layer and name it
// holds before the last step picks one for it.
void RepairEntityInfo::repairArcFeature()
{
    if (m_topology == nullptr)
        return;
    featureIsNull();
    repairVoidNameIDArcs();
    repairCommomNameIDArcs();
}

void RepairEntityInfo::featureIsNull()
{
    // Emptied first: a second run must not read the arcs of the first,
    // freed if the topology changed between.
    m_voidNameArcs.clear();
    m_commonNameArcs.clear();
    if (m_topology == nullptr)
        return;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // The list holds layer and name by turns, so one pair is two values and two pairs are
        // four. This test comes first: an unnamed arc with several shared pairs goes to the common
        // list alone.
        if (arc->getSharedNameIDs().size() >= 3)
            m_commonNameArcs.push_back(arc);
        else if (isUnnamed(arc))
            m_voidNameArcs.push_back(arc);
    }
}

void RepairEntityInfo::repairSingleArcEntity(TopoArc* arc, TopoNode* node)
{
    TopoArc* chosen = choose(candidatesAt(arc, node));
    if (chosen != nullptr)
        creatArcEntity(arc, chosen);
}

// Walks from the arc through node and appends unnamed arcs as long as the nodes passed join
// exactly two. Unnamed a, b, c before a named d give a, b, c; a junction of three after b would
// end the list at b. A closed arc ends it too, as its far node is the one it was entered by.
void RepairEntityInfo::getFalseSingleArcS(TopoArc* arc, TopoNode* node, TopoArcVector& arcs) const
{
    // The chain's own arcs, looked up in constant time, so that a long
    // unnamed chain is walked once, not once per arc.
    std::unordered_set<const TopoArc*> walked;
    TopoArc* current = arc;
    while (current != nullptr && isUnnamed(current) && walked.insert(current).second) {
        arcs.push_back(current);
        if (node->getArcSpokeSize() != 2 || current->getStartNode() == current->getEndNode())
            return;
        TopoArc* next = nullptr;
        for (TopoArc* spoke : node->getArcSpokes())
            if (spoke != current)
                next = spoke;
        if (next == nullptr)
            return;
        node = RiverArcs::farNode(next, node);
        current = next;
    }
}

void RepairEntityInfo::repairFalseSingleArcEntity(TopoArc* arc, TopoNode* node, Candidates& candidates)
{
    if (candidates.empty())
        return;
    TopoArcVector chain;
    // The chain is collected before the first copy: once arc has a name, the walk would stop at it
    // and return nothing.
    getFalseSingleArcS(arc, node, chain);
    TopoArc* source = candidates.front().second;
    for (TopoArc* piece : chain)
        creatArcEntity(piece, source);
}

void RepairEntityInfo::repairVoidNameIDArcs()
{
    for (TopoArc* arc : m_voidNameArcs) {
        // An arc named earlier in this loop (along a chain) keeps that
        // name: naming it again from its far neighbours would give one
        // chain two names.
        if (!isUnnamed(arc))
            continue;
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        const std::size_t s = start->getArcSpokeSize();
        const std::size_t e = end->getArcSpokeSize();
        if (s == 0 || e == 0)
            continue;
        if (s >= 2 && e == 1) {
            repairSingleArcEntity(arc, start);
            continue;
        }
        if (s == 1 && e >= 2) {
            repairSingleArcEntity(arc, end);
            continue;
        }
        // What is caught here is an arc dangling at both ends, which has no neighbour to take a
        // name from.
        if (s < 2 || e < 2)
            continue;
        Candidates atStart = candidatesAt(arc, start);
        Candidates atEnd = candidatesAt(arc, end);
        // With names at one end only, the chosen name is carried over the arc and along the
        // unnamed chain beyond it, provided the blank end joins exactly two arcs; at a larger
        // blank junction the arc stays unnamed. The 0.0 is a filler, since only the arc of this
        // entry is read.
        if (!atStart.empty() && atEnd.empty() && e == 2) {
            Candidates chosen(1, std::make_pair(0.0, choose(atStart)));
            repairFalseSingleArcEntity(arc, end, chosen);
        } else if (!atEnd.empty() && atStart.empty() && s == 2) {
            Candidates chosen(1, std::make_pair(0.0, choose(atEnd)));
            repairFalseSingleArcEntity(arc, start, chosen);
        } else if (!atStart.empty() && !atEnd.empty()) {
            bool shared = false;
            for (const auto& x : atEnd)
                for (const auto& y : atStart)
                    shared = shared || x.second->getNameID() == y.second->getNameID();
            if (shared) {
                std::stable_sort(atEnd.begin(), atEnd.end(),
                                 [](const Candidates::value_type& x, const Candidates::value_type& y) {
                                     return x.second->getNameID() > y.second->getNameID();
                                 });
                creatArcEntity(arc, atEnd.front().second);
                continue;
            }
            std::stable_sort(atEnd.begin(), atEnd.end(), repairByAngleDescending);
            std::stable_sort(atStart.begin(), atStart.end(), repairByAngleDescending);
            TopoArc* e0 = atEnd.front().second;
            TopoArc* s0 = atStart.front().second;
            const double c = atEnd.front().first;
            const double d = atStart.front().first;
            if (c < d && d - c < m_angleEpsilon)
                creatArcEntity(arc, e0);
            else if (d < c && c - d < m_angleEpsilon)
                creatArcEntity(arc, s0);
            else
                creatArcEntity(arc, e0->getNameID() > s0->getNameID() ? e0 : s0);
        }
    }
}

void RepairEntityInfo::repairCommomNameIDArcs()
{
    for (TopoArc* arc : m_commonNameArcs) {
        Algorithm::AlgorithmVectorT<int>& shared = arc->getSharedNameIDs();
        std::set<VoidNamePairs::Pair> named;
        // The bound i + 1 keeps an odd last value from being read as half a pair. The set merges
        // repeats: 3, 7, 3, 7 gives at most one pair, too few to go on, so that arc keeps its
        // list.
        for (std::size_t i = 0; i + 1 < shared.size(); i += 2)
            if (!m_voidNames.contains(shared[i], shared[i + 1]))
                named.insert(VoidNamePairs::Pair(shared[i], shared[i + 1]));
        if (named.size() < 2)
            continue;
        // shared refers to the arc's own list, so after this a new run no longer sorts the arc as
        // shared. The set holds copies and can still be read.
        shared.clear();
        arc->setLayerID(named.begin()->first);
        arc->setNameID(named.begin()->second);
        Algorithm::TopologyUtil::setTopoArcFlag(arc, 1);
    }
}

} // namespace HydroKernel
} // namespace Vel
