#pragma once

// The end point P and the direction point Q of a dangling end, and the
// link arcs made from them, shared by the power-line and canal repairs.

#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace RefineKernel {
namespace DangleEnds {

inline const Geometries::Point& endPoint(const DanglePair& end)
{
    return end.first->getPoint();
}

// The arc vertex next to the node: P - Q points out of the arc.
inline const Geometries::Point& directionPoint(const DanglePair& end)
{
    const Algorithm::TopoArc* arc = end.second;
    const std::size_t n = arc->getPointsCount();
    return arc->getStartNode() == end.first ? arc->getPoint(1) : arc->getPoint(n - 2);
}

// A new arc through the points; none when they all coincide (a link of no
// length would leave a degenerate arc in the topology).
inline Algorithm::TopoArc* makeLinkArc(const std::vector<Geometries::Point>& path)
{
    bool degenerate = true;
    for (const Geometries::Point& p : path)
        degenerate = degenerate && p == path.front();
    if (degenerate)
        return nullptr;
    if (path.size() == 2)
        return createSegmentArc(path[0], path[1]);
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const Geometries::Point& p : path)
        points.push_back(p);
    return Algorithm::TopoArc::createArc(Geometries::GeometryFactory::createLineString(points), true);
}

inline void linkOwn(const std::vector<Geometries::Point>& path, const Algorithm::TopoArc* source,
                    EntityGeoRepair::TopoArcVector& arcs)
{
    if (Algorithm::TopoArc* link = makeLinkArc(path)) {
        copyArcIdentity(link, source);
        arcs.push_back(link);
    }
}

inline void linkLower(const std::vector<Geometries::Point>& path, const Algorithm::TopoArc* a,
                      const Algorithm::TopoArc* b, EntityGeoRepair::TopoArcVector& arcs)
{
    if (Algorithm::TopoArc* link = makeLinkArc(path)) {
        copyLowerLayerIdentity(link, a, b);
        arcs.push_back(link);
    }
}

} // namespace DangleEnds
} // namespace RefineKernel
} // namespace Vel
