#ifndef VEL_REFINEKERNEL_PARALLELGROUP_CANALGEOMETRY_H
#define VEL_REFINEKERNEL_PARALLELGROUP_CANALGEOMETRY_H

// Small reads of arcs and nodes shared by the parallel canal selection's
// sources.

#include "../../RoadShape/RoadShapeDetail.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>

namespace Vel {
namespace RefineKernel {
namespace CanalDetail {

// The point of the arc seen from a node at its far end: its last vertex
// from its start node, else its first.
inline const Geometries::Point& farEndPoint(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndPoint() : arc->getStartPoint();
}

// The chord of one arc: end to end, or its first two vertices when closed;
// false (segment untouched) for a null arc or one of fewer than two
// vertices.
inline bool arcChord(const Algorithm::TopoArc* arc, Geometries::LineSegment& segment)
{
    if (arc == nullptr || arc->getPointsCount() < 2)
        return false;
    if (arc->getStartNode() == arc->getEndNode())
        segment = Geometries::LineSegment(arc->getPoint(0), arc->getPoint(1));
    else
        segment = Geometries::LineSegment(arc->getStartPoint(), arc->getEndPoint());
    return true;
}

// The segment from the node to the far node of its first spoke (the far
// end point of a spoke without one); untouched for a null node, a point
// segment for a node without spokes.
inline void segmentToFirstSpoke(const Algorithm::TopoNode* from, Geometries::LineSegment& segment)
{
    if (from == nullptr)
        return;
    const Algorithm::TopoArc* spoke = from->getArcSpokes().empty() ? nullptr : from->getArcSpokes()[0];
    if (spoke == nullptr) {
        segment = Geometries::LineSegment(from->getPoint(), from->getPoint());
        return;
    }
    const Algorithm::TopoNode* far = RoadShapeDetail::farNode(spoke, from);
    segment = Geometries::LineSegment(from->getPoint(), far != nullptr ? far->getPoint() : farEndPoint(spoke, from));
}

// The distance of the point from the segment's line; from its point for a
// segment without length, which has no line.
inline double lineDistance(const Geometries::Point& p, const Geometries::LineSegment& segment)
{
    if (!(segment.getLength() > 0.0))
        return Geometries::Point::Distance(p, segment.getStart(), true);
    Geometries::Point foot;
    Algorithm::GeometryAlgorithm::cacPrjPoint2Line(segment.getStart(), segment.getEnd(), p, foot,
                                                   Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    return Geometries::Point::Distance(p, foot, true);
}

} // namespace CanalDetail
} // namespace RefineKernel
} // namespace Vel

#endif
