/*
 * Gives arcs an identity (ID, layer ID and name ID) borrowed from neighbouring arcs whose layer
 * and name pair is not void, and falls back to the first void pair in some cases where no
 * neighbour can lend one. A group of one arc is decided directly at its end nodes, while larger
 * groups go through a work queue in which settled arcs pass their identity on. A separate route
 * takes layer and name from the reference arc with the greatest overlap in x. Arcs are edited in
 * place, so each assignment is seen by later candidate searches, and the void pairs must be set
 * before a run.
 */
#include <HydroKernel/Identity/RepairAfterSingleEntity.h>

#include "../../Common/RiverArcs.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <algorithm>
#include <deque>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The first member is the chord angle at the node, the second the arc that may lend its identity.
typedef RepairAfterSingleEntity::Candidates::value_type RepairCandidate;

bool repairAngleDescending(const RepairCandidate& x, const RepairCandidate& y)
{
    return x.first > y.first;
}

bool repairNameAscending(const RepairCandidate& x, const RepairCandidate& y)
{
    return x.second->getNameID() < y.second->getNameID();
}

bool repairNameDescending(const RepairCandidate& x, const RepairCandidate& y)
{
    return x.second->getNameID() > y.second->getNameID();
}

} // namespace

RepairAfterSingleEntity* RepairAfterSingleEntity::create()
{
    return new RepairAfterSingleEntity();
}

void RepairAfterSingleEntity::destroy(RepairAfterSingleEntity*& object)
{
    delete object;
    object = nullptr;
}

bool RepairAfterSingleEntity::isVoidPair(const TopoArc* arc) const
{
    return m_voidNames.contains(arc->getLayerID(), arc->getNameID());
}

RepairAfterSingleEntity::IdentityKey RepairAfterSingleEntity::identityKeyOf(const TopoArc* arc)
{
    return IdentityKey(arc->getID(), arc->getLayerID(), arc->getNameID());
}

void RepairAfterSingleEntity::creatArcEntity(TopoArc*& arc, const Candidates& candidates)
{
    // Only the front candidate is used, so callers sort the list first. An empty list leaves the
    // arc and its flag untouched.
    if (!candidates.empty())
        creatArcEntity(arc, candidates.front().second);
}

void RepairAfterSingleEntity::creatArcEntity(TopoArc*& arc, const TopoArc* source)
{
    arc->setID(source->getID());
    arc->setLayerID(source->getLayerID());
    arc->setNameID(source->getNameID());
    Algorithm::TopologyUtil::setTopoArcFlag(arc, 1);
}

void RepairAfterSingleEntity::creatArcEntity(TopoArc*& arc)
{
    // The feature ID stays as it was; only layer and name take the void pair. Without void pairs
    // the arc is neither changed nor flagged.
    if (m_voidNames.empty())
        return;
    const VoidNamePairs::Pair first = m_voidNames.first();
    arc->setLayerID(first.first);
    arc->setNameID(first.second);
    Algorithm::TopologyUtil::setTopoArcFlag(arc, 1);
}

double RepairAfterSingleEntity::calculateAngle(TopoArc* a, TopoArc* b, TopoNode* node) const
{
    return RiverArcs::chordAngle(a, node, b);
}

// Void neighbours and the arc itself are left out, so the list can be empty even at a busy node.
// It keeps the node's spoke order, which the stable sorts later preserve among equal candidates.
RepairAfterSingleEntity::Candidates RepairAfterSingleEntity::candidatesAt(TopoArc* arc, TopoNode* node) const
{
    Candidates out;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != arc && !isVoidPair(spoke))
            out.push_back(std::make_pair(calculateAngle(spoke, arc, node), spoke));
    return out;
}

void RepairAfterSingleEntity::repairSingleArc(TopoArc*& arc, TopoNode* node)
{
    Candidates candidates = candidatesAt(arc, node);
    // With nothing to borrow, the arc takes the first void pair, overwriting the layer and name it
    // had. A lone candidate is taken whatever its angle.
    if (candidates.empty()) {
        creatArcEntity(arc);
        return;
    }
    if (candidates.size() > 1) {
        std::stable_sort(candidates.begin(), candidates.end(), repairAngleDescending);
        if (!(m_angleEpsilon > candidates[0].first - candidates[1].first))
            std::stable_sort(candidates.begin(), candidates.end(), repairNameAscending);
    }
    creatArcEntity(arc, candidates);
}

void RepairAfterSingleEntity::repairSingleArc(TopoArc*& arc)
{
    Candidates atStart = candidatesAt(arc, arc->getStartNode());
    Candidates atEnd = candidatesAt(arc, arc->getEndNode());
    // Unlike the overload with a node, no void pair is assigned here when both ends lack
    // candidates: the arc stays as it is. If just one end has candidates, that end decides alone.
    if (atStart.empty() && atEnd.empty())
        return;
    if (atEnd.empty()) {
        repairSingleArc(arc, arc->getStartNode());
        return;
    }
    if (atStart.empty()) {
        repairSingleArc(arc, arc->getEndNode());
        return;
    }
    // Any name ID met at both ends counts, such as 7 with names {4, 7} at the end and {7, 9} at
    // the start. Layer IDs are not compared.
    bool shared = false;
    for (const RepairCandidate& e : atEnd)
        for (const RepairCandidate& s : atStart)
            shared = shared || e.second->getNameID() == s.second->getNameID();
    if (shared) {
        std::stable_sort(atEnd.begin(), atEnd.end(), repairNameDescending);
        creatArcEntity(arc, atEnd);
        return;
    }
    std::stable_sort(atEnd.begin(), atEnd.end(), repairAngleDescending);
    std::stable_sort(atStart.begin(), atStart.end(), repairAngleDescending);
    const double aE = atEnd.front().first;
    const double aS = atStart.front().first;
    if (aS > aE)
        creatArcEntity(arc, atEnd);
    else if (aE > aS)
        creatArcEntity(arc, atStart);
    else if (atEnd.front().second->getNameID() > atStart.front().second->getNameID())
        creatArcEntity(arc, atEnd);
    else
        creatArcEntity(arc, atStart);
}

void RepairAfterSingleEntity::repairOneSingle(TopoArc*& arc)
{
    const std::size_t s = arc->getStartNode()->getArcSpokeSize();
    const std::size_t e = arc->getEndNode()->getArcSpokeSize();
    if (s == 1 && e == 1) {
        // An isolated arc has no neighbour to borrow from, so it keeps the void pair set here; the
        // next call finds no candidate and changes nothing.
        creatArcEntity(arc);
        repairSingleArc(arc);
    } else if (s == 1 && e > 1) {
        repairSingleArc(arc, arc->getEndNode());
        repairSingleArc(arc);
    } else if (s > 1 && e == 1) {
        repairSingleArc(arc, arc->getStartNode());
    } else {
        repairSingleArc(arc);
    }
}

// Repairs a group only where it touches arcs outside itself; arcs wholly inside are left alone and
// not reported. An arc with outside neighbours at both ends is decided at its start node and then
// again at its end node, so the later choice stands.
void RepairAfterSingleEntity::repairTreeSingle(TopoArcVector& arcs, ArcSet& repaired)
{
    const ArcSet group(arcs.begin(), arcs.end());
    for (TopoArc*& arc : arcs) {
        TopoNode* const nodes[2] = {arc->getStartNode(), arc->getEndNode()};
        for (TopoNode* node : nodes) {
            bool outside = false;
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != arc && group.count(spoke) == 0) {
                    outside = true;
                    break;
                }
            if (outside) {
                repairSingleArc(arc, node);
                repaired.insert(arc);
            }
        }
    }
}

// Takes arcs from the back of the queue; pending holds those still waiting, done those settled. A
// neighbour in neither set lies outside the group or was dropped, and an arc beside it can be
// decided at once. The caller's vector is left empty, though its arcs are changed in place.
void RepairAfterSingleEntity::repairArcEntity(TopoArcVector& arcs)
{
    std::deque<TopoArc*> work(arcs.begin(), arcs.end());
    arcs.clear();
    ArcSet pending(work.begin(), work.end());
    ArcSet done;
    // Put-backs since the last arc was dropped or settled: once every arc
    // left has been put back, a pass made no progress and the run ends.
    std::size_t idle = 0;
    while (!work.empty() && idle < work.size()) {
        TopoArc* arc = work.back();
        work.pop_back();
        pending.erase(arc);
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        // A dropped arc keeps its identity and is in neither set from here on, so its neighbours
        // treat it like an arc from outside the group.
        if (start->getArcSpokeSize() == 1 || end->getArcSpokeSize() == 1) {
            idle = 0;
            continue;
        }
        bool startTouchesDone = false;
        bool settled = false;
        for (TopoArc* spoke : start->getArcSpokes()) {
            if (spoke == arc)
                continue;
            const bool isDone = done.count(spoke) != 0;
            // A waiting neighbour has no final identity yet and is passed over. The first other
            // spoke decides: an outside one settles the arc here, a settled one leaves the
            // decision to the end node below.
            if (!isDone && pending.count(spoke) != 0)
                continue;
            if (isDone) {
                startTouchesDone = true;
                break;
            }
            repairSingleArc(arc, start);
            done.insert(arc);
            settled = true;
            break;
        }
        if (settled) {
            idle = 0;
            continue;
        }
        // At the end node only the first spoke other than the arc itself is looked at.
        TopoArc* other = nullptr;
        for (TopoArc* spoke : end->getArcSpokes())
            if (spoke != arc) {
                other = spoke;
                break;
            }
        if (other == nullptr) { // a loop arc alone at its node
            idle = 0;
            continue;
        }
        if (done.count(other) == 0 && pending.count(other) == 0) {
            repairSingleArc(arc, end);
            done.insert(arc);
            idle = 0;
        } else if (done.count(other) == 0) {
            // Arcs are taken from the back, so putting this one in front gives every other waiting
            // arc a turn first. With three arcs that only wait for each other, idle climbs to 3,
            // equals the queue size and ends the loop.
            work.push_front(arc);
            pending.insert(arc);
            ++idle;
        } else {
            if (startTouchesDone)
                repairSingleArc(arc);
            else
                repairSingleArc(arc, end);
            // An arc that is still void does not count as settled; it is queued again because a
            // neighbour repaired later may lend it a usable pair. Raising idle keeps such retries
            // finite.
            if (isVoidPair(arc)) {
                work.push_front(arc);
                pending.insert(arc);
                ++idle;
            } else {
                done.insert(arc);
                idle = 0;
            }
        }
    }
}

void RepairAfterSingleEntity::repairVoidArc(std::vector<TopoArcVector>& groups)
{
    // Groups of several arcs come back empty, a group of one keeps its arc, and empty groups are
    // skipped.
    for (TopoArcVector& group : groups) {
        if (group.size() == 1)
            repairOneSingle(group.front());
        else if (!group.empty())
            repairArcEntity(group);
    }
}

// Overlap of the x ranges spanned by two pairs of nodes; y plays no part. Ranges 2 to 10 and 6 to
// 15 give 10 - 6 = 4, while ranges that merely touch or lie apart give 0.
double RepairAfterSingleEntity::cacTwoLinesInstersectDis(const TopoNode* p, const TopoNode* q, const TopoNode* r,
                                                         const TopoNode* s)
{
    const double a0 = std::min(p->getPoint().getX(), q->getPoint().getX());
    const double a1 = std::max(p->getPoint().getX(), q->getPoint().getX());
    const double b0 = std::min(r->getPoint().getX(), s->getPoint().getX());
    const double b1 = std::max(r->getPoint().getX(), s->getPoint().getX());
    const double d = std::min(a1, b1) - std::max(a0, b0);
    return d > 0.0 ? d : 0.0;
}

void RepairAfterSingleEntity::repairArcEntityByEnvelope(std::vector<TopoArcVector>& lists)
{
    struct Record {
        double overlap;
        int layerId;
        int nameId;
    };
    // Lists come in pairs, references first and the arcs to repair second. Five lists give the
    // pairs (0, 1) and (2, 3), and list 4 is not read. Writing k + 1 on the left avoids an
    // unsigned wrap when there are no lists.
    for (std::size_t k = 0; k + 1 < lists.size(); k += 2) {
        const TopoArcVector& references = lists[k];
        for (TopoArc*& arc : lists[k + 1]) {
            // A loop arc has one node at both ends, so its x range has no width and could not
            // overlap anything.
            if (arc->getStartNode() == arc->getEndNode())
                continue;
            std::vector<Record> records;
            for (TopoArc* ref : references) {
                if (ref->getStartNode() == ref->getEndNode() || isVoidPair(ref))
                    continue;
                const double d = cacTwoLinesInstersectDis(arc->getStartNode(), arc->getEndNode(),
                                                          ref->getStartNode(), ref->getEndNode());
                if (d > 0.0)
                    records.push_back(Record{d, ref->getLayerID(), ref->getNameID()});
            }
            if (records.empty())
                continue;
            // Being stable, the sort lets the earlier reference win a tie: overlaps 3, 8 and 8
            // pick the second one. The arc then takes layer and name only and keeps its own
            // feature ID.
            std::stable_sort(records.begin(), records.end(),
                             [](const Record& x, const Record& y) { return x.overlap > y.overlap; });
            arc->setLayerID(records.front().layerId);
            arc->setNameID(records.front().nameId);
            Algorithm::TopologyUtil::setTopoArcFlag(arc, 1);
        }
    }
}

} // namespace HydroKernel
} // namespace Vel
