/*
 * Turns connected lines so that they run on from one another: starting at one arc, the walk
 * spreads through the nodes at both its ends and reverses the arcs that point the wrong way. The
 * calls go in the order buildTopology, process, exportResultData, all working on the arcs held by
 * m_topology, which are changed in place. m_visited makes sure each arc is given its direction
 * once; buildTopology empties it, so a second process on the same topology changes nothing.
 */
#include <RefineOps/LineEdit/BoundaryDirChange.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using StoreCore::LastError;

BoundaryDirChange::~BoundaryDirChange()
{
    reset();
}

BoundaryDirChange* BoundaryDirChange::create()
{
    return new (std::nothrow) BoundaryDirChange();
}

void BoundaryDirChange::destroy(BoundaryDirChange*& op)
{
    delete op;
    op = nullptr;
}

void BoundaryDirChange::reset()
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->reset(false);
    m_visited.clear();
    // Without a topology, process does nothing and exportResultData fails until buildTopology has
    // run again.
    m_topology = nullptr;
}

void BoundaryDirChange::addSourceLayer(StoreCore::DataStore* store)
{
    if (store == nullptr)
        return;
    m_frame.addSourceLayer(store);
    m_source = store;
}

void BoundaryDirChange::setFuzzyTolerance(double value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setFuzzyTolerance(value);
}

void BoundaryDirChange::setIntersectionEpsilon(double value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setIntersectionEpsilon(value);
}

void BoundaryDirChange::setRedundancyVertexTolerance(double value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setRedundancyVertexTolerance(value);
}

bool BoundaryDirChange::buildTopology()
{
    TopologyOperatorFrame::BuildSettings settings;
    settings.memoryLinkFIDs = true;
    // Arcs of one layer and name are joined at pseudo nodes: the walk then
    // meets a node of two arcs only at the ends of a joined line, where
    // two fronts of the walk cannot meet head to head.
    settings.linkArcStyle = 3;
    settings.processType = 63;
    m_frame.standardBuild(settings);
    m_topology = m_frame.getTopology();
    m_visited.clear();
    return m_topology != nullptr;
}

// Sorts arcs by how their ends are connected: -1 if the arc or a node is missing, 0 for a closed
// arc on its own, 3 for a closed arc with other spokes at its node, 1 if both ends are free, 2 if
// one is, 4 if neither is. An end is free when its node has at most one spoke.
int BoundaryDirChange::arcKind(const TopoArc* arc)
{
    if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
        return -1;
    const TopoNode* start = arc->getStartNode();
    const TopoNode* end = arc->getEndNode();
    if (start == end)
        return start->getArcSpokeSize() <= 1 ? 0 : 3;
    const bool startFree = start->getArcSpokeSize() <= 1;
    const bool endFree = end->getArcSpokeSize() <= 1;
    if (startFree && endFree)
        return 1;
    if (startFree || endFree)
        return 2;
    return 4;
}

// Vertices and end nodes have to be turned together, as the walk reads the direction from the
// nodes alone. Both nodes are read before either is set, or one of them would be lost.
void BoundaryDirChange::reverseArc(TopoArc* arc)
{
    if (Geometries::LineString* line = arc->getLineString())
        line->reverse();
    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    arc->setStartNode(end);
    arc->setEndNode(start);
}

// The first unvisited arc of a connected group, in the topology's order, keeps its direction and
// the rest of the group follows it.
void BoundaryDirChange::process()
{
    if (m_topology == nullptr)
        return;
    WalkStack stack;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || !m_visited.insert(arc).second)
            continue;
        const int kind = arcKind(arc);
        // Only an arc with two different nodes and at least one connected end can start a walk.
        // Closed arcs are passed over as starts, but a walk that reaches them first may still turn
        // them.
        if (kind != 2 && kind != 4)
            continue;
        stack.clear();
        stack.emplace_back(arc, arc->getStartNode());
        stack.emplace_back(arc, arc->getEndNode());
        // Every push marks a new arc visited, so the stack holds at most
        // two entries per arc and the walk ends.
        while (!stack.empty()) {
            const std::pair<TopoArc*, TopoNode*> top = stack.back();
            stack.pop_back();
            if (top.second == nullptr)
                continue;
            // The side is worked out again from the arc's nodes when the entry is taken off. That
            // holds because an arc is reversed only before it is pushed, never afterwards.
            dealNodeDirection(top.first, top.second, top.first->getStartNode() == top.second, stack);
        }
    }
}

void BoundaryDirChange::dealNodeDirection(TopoArc* arc, TopoNode* node, bool atStart, WalkStack& stack)
{
    for (TopoArc* other : node->getArcSpokes()) {
        if (other == nullptr || other == arc || !m_visited.insert(other).second)
            continue;
        // Going back from the start, the other arcs at the node have to end there, and the walk
        // goes on from their start; going forward it is the opposite. If the arc runs from 1 to 2
        // and another from 3 to 2, the second is reversed to run from 2 to 3 and the walk goes on
        // at 3.
        if (atStart) {
            if (other->getEndNode() != node)
                reverseArc(other);
            stack.emplace_back(other, other->getStartNode());
        } else {
            if (other->getStartNode() != node)
                reverseArc(other);
            stack.emplace_back(other, other->getEndNode());
        }
    }
}

bool BoundaryDirChange::exportResultData()
{
    LastError::clear();
    if (m_topology == nullptr)
        return LastError::fail("boundary direction", "no topology has been built");
    if (m_result == nullptr)
        return LastError::fail("boundary direction", "no result layer was given");
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> results;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> errors;
    results.push_back(m_result);
    TopologyOperatorFrame::ExportSettings settings;
    settings.needsTopology = true;
    settings.restructEntity = false;
    return m_frame.exportResultData(results, errors, settings);
}

} // namespace RefineOps
} // namespace Vel
