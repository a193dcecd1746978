/*
 * Measures the segment with which an arc's line touches a given node, and gives 0 when the arc,
 * node or line is missing or the node is neither end.
 */
#include <RefineKernel/PolygonAnalysis/EndSegmentLength.h>

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

namespace Vel {
namespace RefineKernel {

double cacEndSegmentLength(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    if (!arc || !node)
        return 0.0;
    const Geometries::LineString* line = arc->getLineString();
    if (!line || line->getPointsCount() < 2)
        return 0.0;
    const std::uint64_t count = line->getPointsCount();
    // An arc closed on this node matches here first, so its first segment is measured, not its
    // last.
    if (arc->getStartNode() == node)
        return Geometries::Point::Distance(line->getPoint(0), line->getPoint(1), true);
    if (arc->getEndNode() == node)
        return Geometries::Point::Distance(line->getPoint(count - 2), line->getPoint(count - 1), true);
    return 0.0;
}

} // namespace RefineKernel
} // namespace Vel
