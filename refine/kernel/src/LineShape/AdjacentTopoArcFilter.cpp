/*
 * Finds, for the arcs of a topology, the other arcs that run close to them by a buffer distance.
 * process takes its arcs from workList, gets possible partners from candidatesOf according to the
 * search mode bits, and lets searchAdjacentArcs keep those that pass the distance test. The
 * accepted lists land in m_initialArcNeighbors, which the getInitial getters read. Restrict layers
 * narrow only the arcs being examined; their partners come from the whole topology. reset drops
 * the topology and the layers as well as the results, so both have to be set again after it and
 * before process.
 */
#include <RefineKernel/LineShape/AdjacentTopoArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <RefineKernel/LineShape/NearestPointOnLine.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

typedef Algorithm::TopoSerialSet<TopoArc> SerialArcSet;

// The pointers are compared as they are, so two null nodes count as shared. An arc shares its
// nodes with itself, which keeps it out of its own nearby list in candidatesOf.
bool shareEndNode(const TopoArc* a, const TopoArc* b)
{
    return a->getStartNode() == b->getStartNode() || a->getStartNode() == b->getEndNode() ||
           a->getEndNode() == b->getStartNode() || a->getEndNode() == b->getEndNode();
}

// Direction does not matter: an arc from n1 to n2 matches one from n2 to n1. Unlike shareEndNode,
// a null node never matches.
bool isSameEndNodes(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr || a->getStartNode() == nullptr || a->getEndNode() == nullptr ||
        b->getStartNode() == nullptr || b->getEndNode() == nullptr)
        return false;
    return (a->getStartNode() == b->getStartNode() && a->getEndNode() == b->getEndNode()) ||
           (a->getStartNode() == b->getEndNode() && a->getEndNode() == b->getStartNode());
}

void appendSpokes(const TopoNode* node, std::vector<TopoArc*>& spokes)
{
    if (node != nullptr)
        for (TopoArc* spoke : node->getArcSpokes())
            spokes.push_back(spoke);
}

} // namespace

AdjacentTopoArcFilter* AdjacentTopoArcFilter::create()
{
    return new AdjacentTopoArcFilter();
}

void AdjacentTopoArcFilter::destroy(AdjacentTopoArcFilter*& object)
{
    delete object;
    // The pointer is taken by reference so that the caller is not left holding a deleted object.
    object = nullptr;
}

void AdjacentTopoArcFilter::setRestrictLayers(const Algorithm::AlgorithmVectorT<int>& layers)
{
    // The new layers replace the earlier ones; an empty list lifts the restriction, and workList
    // then returns the arcs of the whole topology.
    m_restrictLayers.clear();
    for (const int layer : layers)
        m_restrictLayers.insert(layer);
}

// The search mode and the buffer distance are not touched and carry over to the next run.
void AdjacentTopoArcFilter::reset()
{
    m_topology = nullptr;
    m_restrictLayers.clear();
    m_adjacentArcGroups.clear();
    m_initialArcNeighbors.clear();
}

AdjacentTopoArcFilter::ArcList AdjacentTopoArcFilter::getAdjacentArcs(std::uint64_t index) const
{
    if (index >= m_adjacentArcGroups.size())
        return ArcList();
    return m_adjacentArcGroups[static_cast<std::size_t>(index)];
}

void AdjacentTopoArcFilter::getInitialTopoArcs(ArcList& arcs) const
{
    arcs.clear();
    // Only arcs with at least one accepted neighbour are keys of the map, so an arc examined
    // without success does not appear here.
    for (const auto& entry : m_initialArcNeighbors)
        arcs.push_back(const_cast<TopoArc*>(entry.first));
}

void AdjacentTopoArcFilter::getInitialTopoArcNeighbors(const TopoArc* arc, ArcList& neighbors) const
{
    // Cleared before the checks, so a null or unknown arc yields an empty list and not the
    // caller's old content.
    neighbors.clear();
    if (arc == nullptr)
        return;
    const auto at = m_initialArcNeighbors.find(arc);
    if (at != m_initialArcNeighbors.end())
        neighbors = at->second;
}

AdjacentTopoArcFilter::ArcList AdjacentTopoArcFilter::workList() const
{
    if (m_restrictLayers.empty())
        return m_topology->getTopoArcs();
    // The arcs of every feature of the restrict layers, each once.
    TopologyFilter filter;
    filter.setTopology(m_topology);
    filter.buildEntityArcInfo();
    // One arc can belong to several features or layers; the set keeps process from examining it
    // twice.
    SerialArcSet arcs;
    for (const int layer : m_restrictLayers)
        for (const int id : filter.getLayerArcIDs(layer)) {
            TopologyFilter::TopoArcVector entityArcs;
            filter.searchTopoArcs(id, layer, entityArcs);
            arcs.insert(entityArcs.begin(), entityArcs.end());
        }
    ArcList list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    return list;
}

AdjacentTopoArcFilter::ArcList AdjacentTopoArcFilter::candidatesOf(TopoArc* arc) const
{
    ArcList candidates;
    // The modes are bits and can be combined. This one needs a positive buffer, while the two node
    // modes below collect candidates without it.
    if ((m_searchMode & kNearbyArcs) != 0 && arc->getLineString() != nullptr && m_bufferDistance > 0) {
        // The arc's own box would miss an arc running beside it at any gap:
        // the search reaches as far as the buffer distance.
        Geometries::Envelope box = arc->getEnvelope();
        box.expandBy(m_bufferDistance);
        // A hit only means that the boxes meet; the real distance is tested later in
        // searchAdjacentArcs.
        for (TopoArc* other : m_topology->searchTopoArcs(box))
            if (other != nullptr && !shareEndNode(arc, other))
                candidates.push_back(other);
    }
    if ((m_searchMode & kOneNodeArcs) != 0) {
        std::vector<TopoArc*> atStart;
        std::vector<TopoArc*> atEnd;
        appendSpokes(arc->getStartNode(), atStart);
        appendSpokes(arc->getEndNode(), atEnd);
        SerialArcSet once;
        for (TopoArc* spoke : atStart)
            if (spoke != arc)
                once.insert(spoke);
        // Arcs at both end nodes drop out: they touch A at two nodes.
        for (TopoArc* spoke : atEnd)
            if (spoke != arc && once.erase(spoke) == 0)
                once.insert(spoke);
        for (TopoArc* spoke : once)
            candidates.push_back(spoke);
    }
    if ((m_searchMode & kSameNodeArcs) != 0) {
        std::vector<TopoArc*> spokes;
        appendSpokes(arc->getStartNode(), spokes);
        appendSpokes(arc->getEndNode(), spokes);
        SerialArcSet same;
        for (TopoArc* spoke : spokes)
            if (spoke != arc && isSameEndNodes(arc, spoke))
                same.insert(spoke);
        for (TopoArc* spoke : same)
            candidates.push_back(spoke);
    }
    return candidates;
}

bool AdjacentTopoArcFilter::searchAdjacentArcs(const TopoArc* arc, const ArcList& candidates,
                                               ArcList& neighbors) const
{
    if (arc == nullptr || arc->getLineString() == nullptr)
        return false;
    const Geometries::LineString* line = arc->getLineString();
    for (TopoArc* candidate : candidates) {
        const Geometries::LineString* other = candidate->getLineString();
        if (other == nullptr)
            continue;
        bool found = false;
        double largest = 0;
        // Distances run from the vertices of this arc to the candidate, not back. A short arc
        // beside the middle of a long segment can therefore list the long arc without being listed
        // by it.
        for (const Geometries::Point& v : line->getPoints()) {
            std::uint64_t segment = 0;
            double squared = 0;
            if (!cacNearestSegment(v, other, segment, squared, m_bufferDistance))
                continue;
            largest = found ? std::max(largest, squared) : squared;
            found = true;
        }
        // The farthest counted vertex decides, and the limit itself is excluded. With a buffer of
        // 2 and squared distances 1 and 2.25, the root 1.5 passes; a squared distance of 4 would
        // not. A buffer of 0 or less accepts nothing, whatever the search mode.
        if (found && m_bufferDistance > 0 && std::sqrt(largest) < m_bufferDistance)
            neighbors.push_back(candidate);
    }
    return !neighbors.empty();
}

void AdjacentTopoArcFilter::process()
{
    if (m_topology == nullptr)
        return;
    // Cluster mode would group the neighbour lists; how is not settled, so
    // it changes nothing.
    for (TopoArc* arc : workList()) {
        if (arc == nullptr)
            continue;
        ArcList neighbors;
        // emplace leaves an existing entry alone, so an arc that already has a list from an
        // earlier run keeps it until reset.
        if (searchAdjacentArcs(arc, candidatesOf(arc), neighbors))
            m_initialArcNeighbors.emplace(arc, neighbors);
    }
}

} // namespace RefineKernel
} // namespace Vel
