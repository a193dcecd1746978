/*
 * Measures how two arcs meet at a node and sorts candidate arcs by how closely their identity
 * matches an arriving arc. The far node or the neighbouring vertex of each arc feeds the same
 * angle routine, and the class of each candidate picks its list. No arc is changed and no state is
 * kept; the sorted lists hold pointers to the caller's arcs.
 */
#include "RiverArcs.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace HydroKernel {
namespace RiverArcs {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

TopoNode* farNode(const TopoArc* arc, const TopoNode* node)
{
    // A loop arc gives back the node itself, since both its ends are that node.
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

const Geometries::Point& vertexNextTo(const TopoArc* arc, const TopoNode* node)
{
    const Geometries::LineString* line = arc->getLineString();
    const std::size_t count = line->getPointsCount();
    // The end node is tested first, so a loop arc yields its second-to-last vertex. A line of 5
    // points gives index 3 at its end and index 1 at its start. The line needs at least two
    // points: count is unsigned, and count - 2 would wrap below that.
    if (arc->getEndNode() == node)
        return line->getPoint(count - 2);
    return line->getPoint(1);
}

double turnAngle(const TopoArc* arc, const TopoNode* node, const TopoArc* other)
{
    return GeometryAlgorithm::cacAngle(node->getPoint(), vertexNextTo(arc, node), vertexNextTo(other, node),
                                       GeometryAlgorithm::GeoALG_ZERO);
}

double chordAngle(const TopoArc* arc, const TopoNode* node, const TopoArc* other)
{
    return GeometryAlgorithm::cacAngle(node->getPoint(), farNode(arc, node)->getPoint(),
                                       farNode(other, node)->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
}

IdentityClass identityClassOf(const TopoArc* arriving, const TopoArc* candidate)
{
    // IDs count only within one layer, so an equal feature ID in another layer still falls to
    // OtherArc.
    if (candidate->getLayerID() != arriving->getLayerID())
        return OtherArc;
    if (candidate->getID() == arriving->getID())
        return SameFeature;
    if (candidate->getNameID() == arriving->getNameID())
        return SameName;
    return SameLayer;
}

std::array<ArcList, kIdentityClassCount> sortIdentityClasses(const TopoArc* arriving, const ArcList& candidates)
{
    std::array<ArcList, kIdentityClassCount> classes;
    for (TopoArc* candidate : candidates)
        classes[identityClassOf(arriving, candidate)].push_back(candidate);
    return classes;
}

ArcList* firstIdentityClass(std::array<ArcList, kIdentityClassCount>& classes)
{
    for (ArcList& list : classes)
        if (!list.empty())
            return &list;
    return nullptr;
}

} // namespace RiverArcs
} // namespace HydroKernel
} // namespace Vel
