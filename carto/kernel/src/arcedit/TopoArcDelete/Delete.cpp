// Dangling-arc deletion: candidates are collected once, kept ordered by
// length (then creation serial) and updated from each removal's record, so
// a removal costs logarithmic work per arc it touches instead of a re-sort;
// candidates spared at a junction are examined again only when an update
// reaches that junction.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "TopoArcDeleteDetail.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <Geometries/Envelope.h>

#include <map>
#include <set>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;

namespace ArcDeleteDetail {

// Refills the output with the arcs that have exactly one free end and pass the layer, whitelist
// and free-end filters. An empty layer set switches off both the layer and the whitelist test.
void collectDangleArcs(const AlgorithmVectorT<TopoArc*>& arcs, std::vector<TopoArc*>& out,
                       const RestrictionContext& context, std::uint64_t style)
{
    out.clear();
    const bool freeStart = (style & TopoArcDelete::kStyleFreeStart) != 0;
    const bool freeEnd = (style & TopoArcDelete::kStyleFreeEnd) != 0;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        if (!context.layers.empty()) {
            const int matched = matchRestrictLayer(arc, context.layers);
            if (matched == -1 || !passFeatureWhitelist(arc, matched, context))
                continue;
        }
        if (TopoArcDelete::getTopoArcType(arc) != 2)
            continue;
        // With neither flag set, either end may be the free one. With only kStyleFreeStart, an arc
        // that is free at its end node is dropped.
        if ((!freeStart && !freeEnd) || (freeStart && degree(arc->getStartNode()) == 1) ||
            (freeEnd && degree(arc->getEndNode()) == 1))
            out.push_back(arc);
    }
}

// Narrows the plain dangles further: with layers given, the entire chain must lie on them, and
// with an index the point-of-interest test must hand the arc back.
void collectDeletableDangleArcs(const AlgorithmVectorT<TopoArc*>& arcs, std::vector<TopoArc*>& out,
                                const RestrictionContext& context, PointIndex* index, double poiLength,
                                std::uint64_t style)
{
    collectDangleArcs(arcs, out, context, style);
    std::vector<TopoArc*> kept;
    for (TopoArc* arc : out) {
        if (!context.layers.empty()) {
            AlgorithmVectorT<const TopoArc*> chain;
            TopoArcDelete::getFalseDangleArc(arc, TopoArcDelete::getNoDangleNode(arc), chain);
            bool whole = true;
            // One arc shared with a layer outside the set rules out the candidate, even if the
            // dangling arc itself qualifies.
            for (const TopoArc* a : chain)
                if (!isWhollyRestricted(a, context.layers)) {
                    whole = false;
                    break;
                }
            if (!whole)
                continue;
        }
        // A null result means the dangle is spared. The final 0.0 stands for a length not yet
        // known, so the test works it out itself when needed.
        if (index != nullptr &&
            passDanglePOITest(arc, TopoArcDelete::getDangleNode(arc), context.layers, index, poiLength,
                              (style & TopoArcDelete::kStylePoiInnerNodes) != 0, 0.0) == nullptr)
            continue;
        kept.push_back(arc);
    }
    out.swap(kept);
}

namespace {

// Coordinates are compared exactly, with no tolerance. A key made from a point stays usable
// whatever becomes of the node that stood there.
typedef std::pair<double, double> XYKey;

XYKey keyOf(const Geometries::Point& p)
{
    return XYKey(p.getX(), p.getY());
}

// Candidates ordered by (length, creation serial), with a lookup by arc.
// A candidate whose junction spared every dangle is set aside under the
// junction's point and examined again only after an update touched an arc
// on one of the junction's branches (the choice reads nothing else).
class CandidateQueue {
    struct Key {
        double length;
        std::uint64_t serial;
        TopoArc* arc;
        // Equal lengths fall back on the serial, so (2.0, 7) comes before (2.0, 9) and the order
        // does not depend on addresses. The arc pointer takes no part in the comparison.
        bool operator<(const Key& other) const
        {
            if (length != other.length)
                return length < other.length;
            return serial < other.serial;
        }
    };

public:
    void put(TopoArc* arc, double length)
    {
        // The old entry is filed under the old length, so it must go before the new one is stored.
        // This also ends any set-aside state, and the arc is back in the order.
        erase(arc);
        m_lengths[arc] = length;
        m_order.insert(Key{length, arc->getSerial(), arc});
    }
    // Also true for candidates that are set aside, since their lengths stay stored.
    bool contains(TopoArc* arc) const { return m_lengths.count(arc) != 0; }
    void erase(TopoArc* arc)
    {
        const auto found = m_lengths.find(arc);
        if (found == m_lengths.end())
            return;
        // The key is rebuilt from the stored length, not from the arc, whose geometry may have
        // changed since. The serial is read from the arc, so the arc must still exist. For a
        // candidate set aside this finds nothing and does no harm.
        m_order.erase(Key{found->second, arc->getSerial(), arc});
        m_lengths.erase(found);
        const auto spared = m_sparedAt.find(arc);
        if (spared != m_sparedAt.end()) {
            m_spared[spared->second].erase(arc);
            m_sparedAt.erase(spared);
        }
    }

    // The first candidate, in order and not longer than the limit, whose
    // junction yields an arc.
    Choice select(const SelectParams& params)
    {
        // Stays without an arc unless a junction yields one; callers take a null arc as the end of
        // the work.
        Choice out;
        if (params.limit <= 0.0)
            return out;
        for (auto it = m_order.begin(); it != m_order.end();) {
            TopoArc* arc = it->arc;
            // Lengths only rise from here on, so no later candidate can be within the limit
            // either.
            if (it->length > params.limit)
                break;
            // Arcs on a long stroke are stepped over but remain in the order. Without totals, as
            // in the shorter overloads, the test is skipped.
            if (params.totals != nullptr && isOnLongStroke(arc, *params.totals, params.strokeLength)) {
                ++it;
                continue;
            }
            // Three outcomes are told apart: false steps past the candidate, true with an arc ends
            // the search, and true without an arc means the junction spared its dangles, so the
            // candidate is set aside.
            if (!selectDangleAtJunction(out, params, arc)) {
                ++it;
                continue;
            }
            if (out.arc != nullptr)
                break;
            it = setAside(it);
        }
        return out;
    }

    // The candidates set aside at these points are examined again.
    void reconsider(const std::set<XYKey>& points)
    {
        // Points with nothing set aside are passed over, so the caller may hand in more points
        // than needed.
        for (const XYKey& point : points) {
            const auto found = m_spared.find(point);
            if (found == m_spared.end())
                continue;
            for (TopoArc* arc : found->second) {
                m_sparedAt.erase(arc);
                // The candidate returns with its stored length; a changed length has to come in
                // through put.
                m_order.insert(Key{m_lengths[arc], arc->getSerial(), arc});
            }
            m_spared.erase(found);
        }
    }

private:
    // A candidate set aside leaves the order until it is reconsidered: the
    // selection starts from the front every time, and stepping over every
    // spared candidate at each deletion cost a pass over them all. Returns
    // the place after the candidate.
    std::set<Key>::iterator setAside(std::set<Key>::iterator at)
    {
        TopoArc* arc = at->arc;
        // Candidates have one free end, so the walk to the junction starts from the other one.
        const bool startFree = arc->getStartNode()->getArcSpokeSize() == 1;
        AlgorithmVectorT<TopoArc*> chain;
        const TopoNode* junction =
            TopoArcDelete::cacFalseLinkNode(arc, startFree ? arc->getEndNode() : arc->getStartNode(), chain);
        // With no junction there is no point to file the candidate under, so it stays in the order
        // and the search moves on.
        if (junction == nullptr)
            return std::next(at);
        const XYKey point = keyOf(junction->getPoint());
        m_spared[point].insert(arc);
        m_sparedAt[arc] = point;
        return m_order.erase(at);
    }

    // Holds only the active candidates. Those set aside are missing here but keep their entry in
    // m_lengths, which covers both kinds.
    std::set<Key> m_order;
    std::unordered_map<TopoArc*, double> m_lengths;
    std::map<XYKey, std::set<TopoArc*> > m_spared;
    // The reverse of m_spared, which lets erase find an arc's point directly. Both maps must be
    // changed together.
    std::unordered_map<TopoArc*, XYKey> m_sparedAt;
};

void addEnds(const TopoArc* arc, std::set<XYKey>& points)
{
    if (arc == nullptr || arc->getPointsCount() == 0)
        return;
    points.insert(keyOf(arc->getStartPoint()));
    points.insert(keyOf(arc->getEndPoint()));
}

// The touched points and, for every node still at one of them, the nodes
// that end its branches (through pseudo nodes): the junctions whose choice
// an update may have changed.
std::set<XYKey> affectedJunctions(Topology* topology, const std::set<XYKey>& touched)
{
    // The touched points themselves count as junctions, so a candidate set aside at one of them is
    // found without any walk.
    std::set<XYKey> out(touched);
    for (const XYKey& point : touched) {
        Geometries::Envelope box;
        // The box covers a single point, so the search asks for the nodes at that place.
        box.expandToInclude(Geometries::Point(point.first, point.second));
        for (TopoNode* node : topology->searchTopoNodes(box)) {
            if (node == nullptr)
                continue;
            for (TopoArc* spoke : node->getArcSpokes()) {
                TopoNode* far = spoke->getStartNode() == node ? spoke->getEndNode() : spoke->getStartNode();
                AlgorithmVectorT<TopoArc*> branch;
                if (const TopoNode* end = TopoArcDelete::cacFalseLinkNode(spoke, far, branch))
                    out.insert(keyOf(end->getPoint()));
                // The ends of the last arc are added as well, which covers a branch for which no
                // end node was returned.
                if (!branch.empty())
                    addEnds(branch.back(), out);
            }
        }
    }
    return out;
}

// Measures this arc alone, not its chain, unlike the restricted lengths used by the longest
// dangleArcDelete overload.
double ownLength(const TopoArc* arc)
{
    return arc->getLineString() == nullptr ? 0.0 : arc->getLineString()->getLength();
}

bool usable(Topology* topology, double lengthLimit)
{
    // Written as a negated comparison so that a NaN limit is refused along with zero and negative
    // ones.
    if (topology == nullptr || !(lengthLimit > 0.0))
        return false;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            return true;
    return false;
}

} // namespace

} // namespace ArcDeleteDetail

using namespace ArcDeleteDetail;

namespace ArcDeleteDetail {
namespace {

// The loop of the basic and geometry overloads: the chosen free-end arc
// alone goes, pseudo nodes left behind are merged.
void deleteFromCandidates(Topology* topology, double lengthLimit, const RestrictionContext& context,
                          const std::vector<TopoArc*>& found)
{
    if (found.empty())
        return;
    CandidateQueue queue;
    for (TopoArc* arc : found)
        queue.put(arc, ownLength(arc));

    SelectParams params;
    // The parameters only point at the layer set, so the context must outlive the loop.
    params.layers = &context.layers;
    params.limit = lengthLimit;
    // One update per deletion: the topology's lists close up once, at the end.
    const Topology::ListEditScope scope(topology);
    Choice choice = queue.select(params);
    // The comparison is strict: with a limit of 5.0 a chosen length of 5.0 ends the loop, although
    // select itself lets candidates of that length through.
    while (choice.arc != nullptr && choice.length < lengthLimit) {
        std::set<XYKey> touched;
        // The end points are noted before the update, while the arc is still part of the topology.
        addEnds(choice.arc, touched);
        TopoUpdateInfo info = topology->updateRemoveArc(choice.arc, true);
        for (TopoArc* merged : *info.changedArcs)
            if (merged != nullptr) {
                addEnds(merged, touched);
                // Only merged arcs that are already candidates get a new length; others are not
                // taken up as new candidates here.
                if (queue.contains(merged))
                    queue.put(merged, ownLength(merged));
            }
        // Removed arcs leave the queue before the post-processing, because erase still reads each
        // arc's serial.
        for (TopoArc* removed : *info.removedArcs)
            if (removed != nullptr)
                queue.erase(removed);
        topology->updateArcPostProcess(info);
        // The junction search reads nodes and branches from the topology, so it runs after the
        // update has been finished and before the next selection.
        queue.reconsider(affectedJunctions(topology, touched));
        choice = queue.select(params);
    }
}

} // namespace
} // namespace ArcDeleteDetail

// Returns false only when there is nothing to work on: no topology, no positive limit or no arcs.
// True does not mean that an arc was deleted.
bool TopoArcDelete::dangleArcDelete(Topology* topology, double lengthLimit, AlgorithmVectorT<int>& restrictLayers)
{
    if (!usable(topology, lengthLimit))
        return false;
    // No feature lists are passed, so a layer match alone admits an arc.
    const RestrictionContext context = buildRestrictionContext(restrictLayers, nullptr);
    std::vector<TopoArc*> found;
    collectDangleArcs(topology->getTopoArcs(), found, context, 0x1);
    deleteFromCandidates(topology, lengthLimit, context, found);
    return true;
}

bool TopoArcDelete::dangleArcDelete(Topology* topology, double lengthLimit, AlgorithmVectorT<int>& restrictLayers,
                                    Geometries::GeoVectorT<Geometries::Geometry*>& restrictGeometries, int relation)
{
    if (!usable(topology, lengthLimit))
        return false;
    const RestrictionContext context = buildRestrictionContext(restrictLayers, nullptr);
    std::vector<TopoArc*> found;
    // An empty geometry list makes this take every dangle of the layers, as the overload without
    // geometries does.
    collectDangleArcsByGeometries(topology, found, context, restrictGeometries, relation);
    deleteFromCandidates(topology, lengthLimit, context, found);
    return true;
}

// Measures candidates by their restricted chain length and removes the chain's leading arcs
// together. It also takes up dangles that an update creates and can hand back copies of what was
// removed.
bool TopoArcDelete::dangleArcDelete(AlgorithmVectorT<TopoArc*>& removedArcs, Topology* topology, double lengthLimit,
                                    AlgorithmVectorT<int>& restrictLayers,
                                    AlgorithmVectorT<AlgorithmVectorT<int> >& restrictFeatures, PointIndex* pointIndex,
                                    bool removePseudoNode, double poiLength, double angleEpsilon, std::uint64_t style,
                                    double strokeLength, bool recordRemoved)
{
    if (!usable(topology, lengthLimit))
        return false;
    const RestrictionContext context = buildRestrictionContext(restrictLayers, &restrictFeatures);
    const std::set<int>& layers = context.layers;
    std::vector<TopoArc*> found;
    collectDeletableDangleArcs(topology->getTopoArcs(), found, context, pointIndex, poiLength, style);
    if (found.empty())
        return true;
    // Summing names reads every arc, so it is done only when a stroke length is set. Empty totals
    // make the stroke test false for all arcs.
    const NameTotals totals = strokeLength > 0.0 ? buildNameTotals(topology) : NameTotals();
    CandidateQueue queue;
    for (TopoArc* arc : found)
        queue.put(arc, cacRestrictedLengthOfDangleArc(arc, layers));

    SelectParams params;
    params.layers = &layers;
    params.limit = lengthLimit;
    params.totals = &totals;
    params.strokeLength = strokeLength;
    params.angleEpsilon = angleEpsilon;
    params.style = style;
    params.index = pointIndex;
    params.poiLength = poiLength;
    // One update per deletion: the topology's lists close up once, at the end.
    const Topology::ListEditScope scope(topology);
    Choice choice = queue.select(params);
    while (choice.arc != nullptr && choice.length < lengthLimit) {
        TopoArc* dangle = choice.arc;
        TopoNode* attached = const_cast<TopoNode*>(getNoDangleNode(dangle));
        AlgorithmVectorT<TopoArc*> linked;
        std::set<XYKey> touched;
        TopoUpdateInfo info;
        if (attached != nullptr && degree(attached) == 2) {
            AlgorithmVectorT<TopoArc*> chain;
            getFalseDangleArc(dangle, attached, chain);
            if (chain.size() > 1) {
                TopoArc* last = chain.back();
                TopoNode* junction = degree(last->getStartNode()) == 2 ? last->getEndNode() : last->getStartNode();
                // Neighbouring dangles are gathered before the removal, while the junction and its
                // spokes can still be walked from the chain.
                cacLinkDangleArcs(junction, last, linked);
            }
            AlgorithmVectorT<TopoArc*> leading;
            for (TopoArc* arc : chain) {
                // The first arc is always taken; after it the run stops at the first arc off the
                // layers. With layer 3 restricted and arcs matching 3, 3, none, 3, only the first
                // two go. With no layers the match is never -1 and the whole chain goes.
                if (!leading.empty() && matchRestrictLayer(arc, layers) == -1)
                    break;
                leading.push_back(arc);
            }
            // Every arc of the run adds its ends, so the inner nodes of the removed stretch count
            // as touched too.
            for (const TopoArc* arc : leading)
                addEnds(arc, touched);
            info = topology->updateRemoveArc(leading, removePseudoNode);
        } else {
            // A null attached node is harmless here: the call returns at once and linked stays
            // empty.
            cacLinkDangleArcs(attached, dangle, linked);
            addEnds(dangle, touched);
            info = topology->updateRemoveArc(dangle, removePseudoNode);
        }

        AlgorithmVectorT<TopoArc*> fresh;
        for (TopoArc* merged : *info.changedArcs) {
            if (merged == nullptr)
                continue;
            addEnds(merged, touched);
            if (queue.contains(merged))
                queue.put(merged, cacRestrictedLengthOfDangleArc(merged, layers));
            else
                fresh.push_back(merged);
        }
        // When pseudo nodes are kept, a neighbour's chain can grow although the arc itself is
        // unchanged. If a junction of degree 3 loses a branch, a dangle of 4 may now run on into
        // an arc of 6 and count as 10.
        if (!removePseudoNode)
            for (TopoArc* arc : linked)
                if (queue.contains(arc))
                    queue.put(arc, cacRestrictedLengthOfDangleArc(arc, layers));
        std::vector<TopoArc*> added;
        collectDeletableDangleArcs(fresh, added, context, pointIndex, poiLength, style);
        for (TopoArc* removed : *info.removedArcs)
            if (removed != nullptr)
                queue.erase(removed);
        // New candidates are entered after the removed arcs have been erased.
        for (TopoArc* arc : added)
            queue.put(arc, cacRestrictedLengthOfDangleArc(arc, layers));
        if (recordRemoved)
            for (TopoArc* removed : *info.removedArcs) {
                if (removed == nullptr)
                    continue;
                // The caller receives clones, not the removed arcs, and they are taken before
                // updateArcPostProcess handles the record.
                TopoArc* copy = removed->clone();
                Algorithm::TopologyUtil::setTopoNull(copy);
                removedArcs.push_back(copy);
            }
        topology->updateArcPostProcess(info);
        queue.reconsider(affectedJunctions(topology, touched));
        choice = queue.select(params);
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
