#pragma once

// Polygon builders and a small topology builder for the tests of polygon
// conversion, attribution, standardisation and entity rebuilding.

#include <Algorithm/topology/PolygonCovertTopoArc.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "topology/TopologyTestSupport.h"

#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace TestSupport {

typedef std::vector<XY> Coords;

inline Geometries::LinearRing* ringOf(const Coords& xys)
{
    Geometries::GeoVectorT<Geometries::Point> pts;
    for (const XY& p : xys)
        pts.push_back(Geometries::Point(p.first, p.second));
    return Geometries::GeometryFactory::createLinearRing(pts);
}

// A new polygon; the caller owns it.
inline Geometries::Polygon* polygon(const Coords& exterior, const std::vector<Coords>& holes = {})
{
    Geometries::GeoVectorT<Geometries::LinearRing*> rings;
    for (const Coords& h : holes)
        rings.push_back(ringOf(h));
    return Geometries::GeometryFactory::createPolygon(ringOf(exterior), rings, true);
}

// The closed square [x, x + s] x [y, y + s], counter-clockwise.
inline Coords square(double x, double y, double s)
{
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}};
}

typedef std::unique_ptr<Geometries::Geometry, void (*)(Geometries::Geometry*)> GeometryPtr;

inline GeometryPtr own(Geometries::Geometry* g)
{
    return GeometryPtr(g, [](Geometries::Geometry* p) { Geometries::GeometryFactory::destoryGeometry(p); });
}

// A feature of a polygon layer: its id, layer id and name id.
struct ShapeFeature {
    Geometries::Geometry* geometry;
    int id;
    int layerId;
    int nameId;
};

// Converts the polygons to shared arcs, adds them to a new topology and
// builds its faces. The arcs meet at nodes wherever the polygons share
// vertices, so no intersection step is needed.
inline std::unique_ptr<Topology> topologyOfPolygons(const std::vector<ShapeFeature>& features)
{
    std::unique_ptr<Topology> topology(new Topology());
    PolygonCovertTopoArc converter;
    for (const ShapeFeature& f : features)
        converter.addGeometry(f.geometry, f.id, f.layerId, 0, f.nameId);
    converter.split();
    std::vector<TopoArc*> arcs(converter.getResult().begin(), converter.getResult().end());
    converter.getResult().clear();
    for (TopoArc* arc : arcs)
        topology->addTopoArc(arc, false, -1, -1);
    topology->buildTopoPolygon();
    return topology;
}

} // namespace TestSupport
} // namespace Algorithm
} // namespace Vel
