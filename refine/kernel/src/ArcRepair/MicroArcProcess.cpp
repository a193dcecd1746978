/*
 * Finds arcs between two junctions that are shorter than m_length, and either removes them or
 * draws their end nodes together. getMicroArc only collects; the caller passes the list on to
 * processMicroArc, which changes the topology according to m_processStyle.
 */
#include <RefineKernel/ArcRepair/MicroArcProcess.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

bool isJunction(const TopoNode* node)
{
    return node != nullptr && node->getArcSpokeSize() > 2;
}

// Whether the arc's line is strictly shorter than the length, summing its
// segments only until the sum reaches the length.
bool isShorterThan(const TopoArc* arc, double length)
{
    const std::size_t count = arc->getPointsCount();
    double sum = 0.0;
    for (std::size_t i = 1; i < count; ++i) {
        const Geometries::Point& a = arc->getPoint(i - 1);
        const Geometries::Point& b = arc->getPoint(i);
        sum += std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
        // Reaching the length is enough to fail: segments of 3 and 2 against 5 give false.
        if (sum >= length)
            return false;
    }
    return sum < length;
}

} // namespace

MicroArcProcess* MicroArcProcess::create()
{
    return new MicroArcProcess();
}

void MicroArcProcess::destroy(MicroArcProcess*& object)
{
    delete object;
    object = nullptr;
}

MicroArcProcess::TopoArcVector MicroArcProcess::getMicroArc() const
{
    TopoArcVector micro;
    if (m_topology == nullptr)
        return micro;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        // Both ends need more than two spokes, so dangling arcs and pieces between pseudo nodes
        // are not collected.
        if (arc == nullptr || !isJunction(arc->getStartNode()) || !isJunction(arc->getEndNode()))
            continue;
        if (isShorterThan(arc, m_length))
            micro.push_back(arc);
    }
    return micro;
}

void MicroArcProcess::processMicroArc(TopoArcVector& arcs)
{
    if (m_topology == nullptr || arcs.empty())
        return;
    if (m_processStyle == kStyleRemove)
        removeArcs(arcs);
    else if (m_processStyle == kStyleFitNodes)
        fitEndNodes(arcs);
    else
        return;
    // The topology has changed and the listed arcs may be gone, so the list is emptied; an unknown
    // style returns earlier and leaves it alone.
    arcs.clear();
}

void MicroArcProcess::removeArcs(TopoArcVector& arcs)
{
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(arcs, true);
    // Completes the removal from the record that updateRemoveArc returned, so it has to come
    // second.
    m_topology->updateArcPostProcess(info);
}

void MicroArcProcess::fitEndNodes(const TopoArcVector& arcs)
{
    // The nodes in creation order, so that equal clusters settle the same
    // way from run to run.
    const Algorithm::AlgorithmVectorT<TopoNode*> nodes = Algorithm::TopologyUtil::getNodesFromArcs(arcs);
    TopoArcVector collapsed;
    m_topology->dealNodeFitting(nodes, collapsed, m_length, true);
    // Fitting nodes can leave two arcs with the same ends, and dropping one can turn a junction
    // into a pseudo node, hence this order.
    m_topology->dealDuplicateArcs();
    m_topology->dealPsudoNode();
}

} // namespace RefineKernel
} // namespace Vel
