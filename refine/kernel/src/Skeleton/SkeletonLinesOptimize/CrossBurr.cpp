// The cross-burr steps of the intersection pass: short stubs at crossings of
// four or more arcs, stubs running along another arc there, and the one stub
// of a T beside a short connector.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>
#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include "../SkeletonNodeSpokes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <set>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

// The next vertex of the arc at the node, the start node first.
const Point& crossNextVertex(const TopoArc* arc, const TopoNode* node)
{
    // The arc needs at least two points here, since with fewer the count minus 2 wraps round. A
    // loop arc matches its start node first and so gives vertex 1.
    return arc->getStartNode() == node ? arc->getPoint(1) : arc->getPoint(arc->getPointsCount() - 2);
}

} // namespace

// Moves the node together with the arc ends that meet in it, so the lines stay joined there. A
// null node is ignored, and so are spokes that are null or have no points.
void moveNodePoint(TopoNode* node, const Point& point)
{
    if (!node)
        return;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke->getPointsCount() == 0)
            continue;
        // An arc that both starts and ends here gets both ends moved. An arc whose end node is
        // another one is taken to start here.
        if (spoke->getEndNode() == node) {
            spoke->setEndPoint(point);
            if (spoke->getStartNode() == node)
                spoke->setStartPoint(point);
        } else {
            spoke->setStartPoint(point);
        }
    }
    node->setPoint(point);
}

// planJunctionBurrs fills the list of arcs to remove and says how they go: Single deletes them one
// at a time, any other plan deletes the list in one call after a possible move of the node. The
// closing removeAlignedDangles scans the whole topology, not just the given nodes.
void SkeletonLinesOptimize::dealCrossBurr(NodeList& nodes)
{
    if (!m_topology)
        return;
    // The scope lives until the function returns, so it also spans the deletions in
    // removeAlignedDangles.
    Algorithm::Topology::ListEditScope edits(m_topology);
    for (TopoNode* node : nodes) {
        if (!node)
            continue;
        ArcList removal;
        const BurrPlan plan = planJunctionBurrs(node, false, removal);
        if (plan == BurrPlan::Nothing)
            continue;
        if (plan == BurrPlan::Single) {
            for (TopoArc* arc : removal)
                deleteArc(arc);
            continue;
        }
        // A node left with two arcs is merged; when they meet at less than a
        // right angle it first moves between their next vertices, so that
        // the merged line does not keep the corner.
        if (spokeCount(node) == removal.size() + 2) {
            std::vector<TopoArc*> kept;
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke && std::find(removal.begin(), removal.end(), spoke) == removal.end())
                    kept.push_back(spoke);
                if (kept.size() == 2)
                    break;
            }
            if (kept.size() == 2 && kept[0]->getPointsCount() >= 2 && kept[1]->getPointsCount() >= 2) {
                const Point a1 = crossNextVertex(kept[0], node);
                const Point a2 = crossNextVertex(kept[1], node);
                // With the node at (0, 0) and next vertices (4, 0) and (2, 2) the angle is 45
                // degrees, so the node moves to (3, 1). At a right angle or more it stays.
                if (angleAt(node->getPoint(), a2, a1) < piValue() / 2)
                    moveNodePoint(node, cacMidPoint(a2, a1));
            }
        }
        deleteArcs(removal);
    }
    removeAlignedDangles();
}

// Marks first and deletes afterwards, so spoke counts and angles are measured on a topology that
// does not change during the scan. m_topology is not checked here, as dealCrossBurr has done so
// before the call.
void SkeletonLinesOptimize::removeAlignedDangles()
{
    std::set<TopoArc*, Algorithm::TopoSerialLess> marked;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!node || spokeCount(node) <= 3)
            continue;
        std::vector<TopoArc*> dangles;
        std::vector<TopoArc*> rest;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke)
                continue;
            (spokeCount(spokeFarNode(spoke, node)) == 1 ? dangles : rest).push_back(spoke);
        }
        // A dangle is compared just with the spokes that do not end freely, so two dangles lying
        // side by side do not remove each other.
        for (TopoArc* dangle : dangles) {
            for (const TopoArc* along : rest) {
                // Both angle measures must be below the tolerance; one alone does not mark the
                // dangle.
                if (cacArcsAngleAtNode(dangle, node, along) < m_angleEpsilon &&
                    cacArcsAngleByEndNodes(dangle, node, along) < m_angleEpsilon) {
                    marked.insert(dangle);
                    break;
                }
            }
        }
    }
    if (marked.empty())
        return;
    ArcList removal;
    for (TopoArc* arc : marked)
        removal.push_back(arc);
    deleteArcs(removal);
}

void SkeletonLinesOptimize::dealCrossBurr2(NodeList& nodes)
{
    if (!m_topology)
        return;
    Algorithm::Topology::ListEditScope edits(m_topology);
    const double t = m_tShapeLength;
    for (TopoNode* node : nodes) {
        if (!node)
            continue;
        std::vector<TopoArc*> dangles;
        std::size_t connectors = 0;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke)
                continue;
            if (spokeCount(spokeFarNode(spoke, node)) == 1) {
                // A dangle of length t or more enters neither count: it is no stub, and it is no
                // connector either.
                if (burrDangleLength(spoke) < t)
                    dangles.push_back(spoke);
            } else if (spoke->getPointsCount() == 2 && burrDangleLength(spoke) < m_crossLength) {
                ++connectors;
            }
        }
        // A second short stub or a second connector leaves the node as it is, and so does a
        // non-zero attribute on the stub. The arc goes at once, so later nodes of the list are
        // judged without it.
        if (dangles.size() == 1 && connectors == 1 && dangles[0]->getAttribute() == 0)
            deleteArc(dangles[0]);
    }
}

} // namespace RefineKernel
} // namespace Vel
