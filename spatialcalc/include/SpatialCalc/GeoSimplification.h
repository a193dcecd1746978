#pragma once

// Breaks a geometry of any type into a flat list of its single parts, of its
// line strings and rings, or of its vertices, so that one loop serves every
// input type. The lists hold non-owning pointers into the geometry: writing
// through a vertex pointer moves that vertex; inserting into or removing from
// a vertex list invalidates the pointers taken from it.
//
// Every function clears its output list first. The Z types are not taken
// apart and give empty lists. The geometry must not be null.
//
// Single parts: points, line strings, rings and polygons are their own part;
// multi geometries give their members in order; a collection gives the parts
// of its members member after member, nested collections flattened.

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
} // namespace Geometries

namespace SpatialCalc {

class GeoSimplification {
public:
    typedef Geometries::Geometry Geometry;
    typedef Geometries::LineString LineString;
    typedef Geometries::Point Point;

    static void geometryMulti2SingleAry(Geometry* geometry, Geometries::GeoVectorT<Geometry*>& out);
    static void geometryMulti2SingleAryConst(const Geometry* geometry, Geometries::GeoVectorT<const Geometry*>& out);

    // A polygon's exterior ring, then its holes; nothing for any other type,
    // multipolygons included.
    static void geometryPolygon2LineStringAry(Geometry* geometry, Geometries::GeoVectorT<LineString*>& out);
    static void geometryPolygon2LineStringAryConst(const Geometry* geometry,
                                                   Geometries::GeoVectorT<const LineString*>& out);

    // Lines and rings: every ring of every polygon part (exterior, then
    // holes), every line of a line string or multi line string, and the
    // line strings and rings among a collection's parts (its point and
    // polygon parts are left out). Nothing for points.
    static void geometry2LineStringAry(Geometry* geometry, Geometries::GeoVectorT<LineString*>& out);
    static void geometry2LineStringAryConst(const Geometry* geometry, Geometries::GeoVectorT<const LineString*>& out);

    // The vertices of a line string or ring; nothing for any other type.
    static void geometryLineString2PointAry(Geometry* geometry, Geometries::GeoVectorT<Point*>& out);
    static void geometryLineString2PointAryConst(const Geometry* geometry, Geometries::GeoVectorT<const Point*>& out);

    // Points and multipoint members; the ring vertices of polygons and
    // multipolygons; otherwise the vertices of every single part that is a
    // line string or ring (point and polygon parts of a collection add
    // nothing). Closing vertices are listed like any other.
    static void geometry2PointAry(Geometry* geometry, Geometries::GeoVectorT<Point*>& out);
    static void geometry2PointAryConst(const Geometry* geometry, Geometries::GeoVectorT<const Point*>& out);
};

} // namespace SpatialCalc
} // namespace Vel
