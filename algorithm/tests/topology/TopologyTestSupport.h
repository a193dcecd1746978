#pragma once

// Small builders shared by the topology tests.

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace TestSupport {

typedef std::pair<double, double> XY;

inline Geometries::GeoVectorT<Geometries::Point> points(std::initializer_list<XY> xys)
{
    Geometries::GeoVectorT<Geometries::Point> pts;
    for (const XY& p : xys)
        pts.push_back(Geometries::Point(p.first, p.second));
    return pts;
}

// A new line string; the caller owns it.
inline Geometries::LineString* line(std::initializer_list<XY> xys)
{
    return Geometries::GeometryFactory::createLineString(points(xys));
}

inline Geometries::LinearRing* ring(std::initializer_list<XY> xys)
{
    return Geometries::GeometryFactory::createLinearRing(points(xys));
}

// Releases a geometry when the scope ends.
struct GeometryGuard {
    explicit GeometryGuard(Geometries::Geometry* g) : geometry(g) {}
    ~GeometryGuard() { Geometries::GeometryFactory::destoryGeometry(geometry); }
    GeometryGuard(const GeometryGuard&) = delete;
    GeometryGuard& operator=(const GeometryGuard&) = delete;
    Geometries::Geometry* geometry;
};

// Adds a line as an arc of the topology (taken over).
inline TopoArc* addLine(Topology& topology, std::initializer_list<XY> xys, int id = -1, int layerId = -1,
                        int nameId = -1)
{
    return topology.addLineString(line(xys), true, id, layerId, 0, nameId);
}

// Adds the closed square [x0, x0 + size] x [y0, y0 + size] as four arcs.
inline void addSquare(Topology& topology, double x0, double y0, double size)
{
    const double x1 = x0 + size;
    const double y1 = y0 + size;
    addLine(topology, {{x0, y0}, {x1, y0}});
    addLine(topology, {{x1, y0}, {x1, y1}});
    addLine(topology, {{x1, y1}, {x0, y1}});
    addLine(topology, {{x0, y1}, {x0, y0}});
}

inline bool samePoint(const Geometries::Point& p, double x, double y)
{
    return p.getX() == x && p.getY() == y;
}

// The arcs of a face as a set of pointers.
inline std::vector<const TopoArc*> arcSet(const TopoPolygon* polygon)
{
    std::vector<const TopoArc*> arcs(polygon->getTopoArcs().begin(), polygon->getTopoArcs().end());
    std::sort(arcs.begin(), arcs.end());
    return arcs;
}

} // namespace TestSupport
} // namespace Algorithm
} // namespace Vel
