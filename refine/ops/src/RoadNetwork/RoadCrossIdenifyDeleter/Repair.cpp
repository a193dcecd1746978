// The repair after the deletion: the roads whose deletion left another road
// with a dead end where the two met are put back whole from a copy of the
// topology taken before the deletion.

#include <RefineOps/RoadNetwork/RoadCrossIdenifyDeleter.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using RefineKernel::TopologyArcFilter;
using StoreCore::LastError;

namespace {

// A copy of a line that matches an arc of its feature lies on it within
// this distance: the copy holds the same vertices.
constexpr double kRoadCrossCollinearTolerance = 1e-9;
// The rebuild ratio of the restoring insert.
constexpr double kRoadCrossInsertRebuildRatio = 0.2;

struct RoadCrossTopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// Number of arc ends at a node, counted by the class's own countArcEnds() so that this code and
// the class agree: 1 marks a dead end, 2 a possible pseudo node.
std::size_t roadCrossSpokes(const TopoNode* node)
{
    return RoadCrossIdenifyDeleter::countArcEnds(node);
}

// The arcs a restoring insert takes over; those it did not take are freed.
struct RoadCrossCopies {
    RoadCrossIdenifyDeleter::TopoArcVector arcs;
    ~RoadCrossCopies()
    {
        for (TopoArc*& arc : arcs)
            TopoArc::destroyArc(arc);
    }
};

} // namespace

// Deletes the arcs and then restores the roads whose loss created dead ends. The copy has to be
// taken before the deletion, as it is the one record of what met at each node. The index is filled
// twice from that copy: first without name id identity, to find a single arc's counterpart, then
// with it, to collect whole roads.
bool RoadCrossIdenifyDeleter::repairProcess(Topology*& topology, TopoArcVector& arcs, ArcFilterPtr index)
{
    if (topology == nullptr || index == nullptr)
        return LastError::fail("road crossings", "the repair has no topology or arc index");
    const std::unique_ptr<Topology, RoadCrossTopologyDeleter> copy(topology->clone());
    if (copy == nullptr)
        return LastError::fail("road crossings", "the topology cannot be copied for the repair");

    index->reset();
    index->addTopoArc(copy->getTopoArcs());
    index->setIdentityWithNameID(false);
    index->buildEntityArcInfo();

    // From here on the topology shows the state after the deletion, while the index still answers
    // from the state before it.
    topology->updateDeleteArc(arcs, false);

    DeadEndList ends;
    removeOneSpokeNodeRelateArc(topology->getTopoArcs(), ends);

    std::set<RoadKey> roads;
    findRoadsAtDeadEnds(*index, ends, roads);

    index->reset();
    index->addTopoArc(copy->getTopoArcs());
    index->setIdentityWithNameID(true);
    index->buildEntityArcInfo();
    TopoArcSet gathered;
    gatherRestoredArcs(*index, roads, gathered);
    // Lets go of the index while the copy whose arcs it points to still exists; as a parameter it
    // could otherwise outlive that local copy.
    index.reset();

    // The copy goes when this call returns: the clones stand free of it.
    return insertRestoredArcs(*topology, gathered);
}

// For each dead end, looks up what met at the same place before the deletion. If road B was
// deleted where it met road A, the end of A leads to a copy node with arcs of both, and B's layer
// and name id are collected. An end that was dead before has no other arc at its copy node and
// adds nothing.
void RoadCrossIdenifyDeleter::findRoadsAtDeadEnds(const TopologyArcFilter& index, const DeadEndList& ends,
                                                  std::set<RoadKey>& roads)
{
    for (const auto& end : ends) {
        const TopoArc* copyArc = findCopyArc(index, end.first);
        if (copyArc == nullptr)
            continue;
        // The copy arc's end node is taken when its end point equals the dead end's point, and its
        // start node otherwise.
        const TopoNode* copyNode =
            end.second->getPoint() == copyArc->getEndPoint() ? copyArc->getEndNode() : copyArc->getStartNode();
        if (copyNode == nullptr)
            continue;
        for (const TopoArc* spoke : copyNode->getArcSpokes())
            if (spoke != nullptr && spoke != copyArc)
                roads.emplace(spoke->getLayerID(), spoke->getNameID());
    }
}

void RoadCrossIdenifyDeleter::gatherRestoredArcs(const TopologyArcFilter& index, const std::set<RoadKey>& roads,
                                                 TopoArcSet& arcs) const
{
    for (const RoadKey& key : roads) {
        TopoArcSet road;
        collectRoadArcs(index, key, road);
        for (TopoArc* arc : road) {
            // Nodes here belong to the copy, so the counts are those before the deletion. Without
            // m_isRepairAddDangle an arc that already had a dead end stays out: of a road a-b,
            // b-c, c-d where only d has a single arc end, the first two arcs are gathered and c-d
            // is not.
            if (!m_isRepairAddDangle
                && (roadCrossSpokes(arc->getStartNode()) == 1 || roadCrossSpokes(arc->getEndNode()) == 1))
                continue;
            arcs.insert(arc);
        }
    }
}

bool RoadCrossIdenifyDeleter::insertRestoredArcs(Topology& topology, const TopoArcSet& arcs)
{
    // The landed clone keeps the source's node and face links.
    RoadCrossCopies copies;
    // The clones are finished before the topology is touched, so a failed copy inserts nothing and
    // RoadCrossCopies frees the ones already made.
    for (const TopoArc* arc : arcs) {
        TopoArc* clone = arc->clone();
        if (clone == nullptr)
            return LastError::fail("road crossings", "a restored arc cannot be copied");
        // The links would otherwise lead to nodes of the copy, which is destroyed when
        // repairProcess() returns.
        Algorithm::TopologyUtil::setTopoNull(clone);
        copies.arcs.push_back(clone);
    }
    if (copies.arcs.empty())
        return true;
    // The topology takes the copies over.
    TopoArcVector inserted = copies.arcs;
    // Emptying the guard before the insert prevents its destructor from freeing arcs that the
    // topology now owns.
    copies.arcs.clear();
    Algorithm::TopoUpdateInfo info = topology.updateInsertArc(inserted, true, kRoadCrossInsertRebuildRatio);
    topology.updateArcPostProcess(info);
    return true;
}

// Finds the arc in the indexed copy that corresponds to an arc of the changed topology, by feature
// id and layer. A feature split at nodes has several arcs under one id, so the lines are then
// compared; with no match the result is null and the caller skips that dead end.
TopoArc* RoadCrossIdenifyDeleter::findCopyArc(const TopologyArcFilter& index, const TopoArc* arc)
{
    TopoArcVector found;
    index.searchTopoArcs(arc->getID(), arc->getLayerID(), found);
    if (found.size() == 1)
        return found[0];
    for (TopoArc* candidate : found)
        if (candidate != nullptr
            && Algorithm::GeometryAlgorithm::polylineCollinear(arc->getLineString(), candidate->getLineString(),
                                                               kRoadCrossCollinearTolerance,
                                                               Algorithm::GeometryAlgorithm::GeoALG_ZERO))
            return candidate;
    return nullptr;
}

// Lists dead ends as pairs of arc and node; nothing is removed here. An arc free at both ends
// gives two entries. An arc free at one end gives one, and is followed through pseudo nodes to see
// whether the chain ends dead as well.
void RoadCrossIdenifyDeleter::removeOneSpokeNodeRelateArc(const TopoArcVector& arcs, DeadEndList& ends)
{
    TopoArcSet visited;
    std::vector<TopoArc*> chain;
    // The dead end at the far end of a chain longer than its first arc.
    auto farEnd = [&ends](TopoArc* last) {
        if (roadCrossSpokes(last->getStartNode()) == 1)
            ends.emplace_back(last, last->getStartNode());
        else if (roadCrossSpokes(last->getEndNode()) == 1)
            ends.emplace_back(last, last->getEndNode());
    };
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || visited.count(arc) != 0)
            continue;
        const std::size_t s = roadCrossSpokes(arc->getStartNode());
        const std::size_t e = roadCrossSpokes(arc->getEndNode());
        if (s == 1 && e == 1) {
            visited.insert(arc);
            ends.emplace_back(arc, arc->getStartNode());
            ends.emplace_back(arc, arc->getEndNode());
        } else if (s == 1 || e == 1) {
            TopoNode* free = s == 1 ? arc->getStartNode() : arc->getEndNode();
            TopoNode* onward = s == 1 ? arc->getEndNode() : arc->getStartNode();
            chain.clear();
            getPsudoNodeArcs(arc, onward, chain);
            ends.emplace_back(arc, free);
            if (chain.size() > 1) {
                // Marks the whole chain so that it is not listed again from its other side. For
                // arcs a-b and b-c with dead ends a and c, the first arc yields (a-b, a) and (b-c,
                // c), and b-c is then skipped. A chain of one arc needs no far end, since its
                // other node was already found not to be dead.
                visited.insert(chain.begin(), chain.end());
                farEnd(chain.back());
            }
        }
    }
}

// Collects arc and the arcs that continue it beyond node, in walking order, for as long as the
// nodes passed join exactly two arcs. With a-b, b-c, c-d where b and c are such nodes and d joins
// three arcs, the chain from a-b is those three arcs and stops at d.
void RoadCrossIdenifyDeleter::getPsudoNodeArcs(TopoArc* arc, TopoNode* node, std::vector<TopoArc*>& chain)
{
    if (arc == nullptr)
        return;
    TopoArcSet visitedArcs;
    Algorithm::TopoSerialSet<TopoNode> visitedNodes;
    visitedArcs.insert(arc);
    visitedNodes.insert(node);
    const bool closed = arc->getStartNode() == arc->getEndNode();
    // An explicit stack: a chain may run through any number of pseudo nodes.
    std::vector<std::pair<TopoArc*, TopoNode*>> stack{{arc, node}};
    while (!stack.empty()) {
        const std::pair<TopoArc*, TopoNode*> top = stack.back();
        stack.pop_back();
        chain.push_back(top.first);
        const TopoNode* n = top.second;
        // Both counts must be two: the spokes 0 and 1 are read next, and one of them has to be the
        // arc just walked. At most one entry is on the stack, so continue ends the walk here.
        if (n == nullptr || roadCrossSpokes(n) != 2 || n->getArcSpokeSize() != 2)
            continue;
        TopoArc* b = n->getSpoke(0) == top.first ? n->getSpoke(1) : n->getSpoke(0);
        // A first arc that starts and ends at the same node has no onward direction, so the chain
        // is that arc alone.
        if (closed)
            break;
        if (b == nullptr || b == top.first)
            continue;
        TopoNode* m = b->getEndNode() == n ? b->getStartNode() : b->getEndNode();
        // Stops the walk on a ring: once it comes back round to the first arc, that arc is already
        // in the visited set.
        if (m == nullptr || visitedArcs.count(b) != 0 || visitedNodes.count(m) != 0)
            continue;
        visitedArcs.insert(b);
        visitedNodes.insert(m);
        stack.emplace_back(b, m);
    }
}

} // namespace RefineOps
} // namespace Vel
