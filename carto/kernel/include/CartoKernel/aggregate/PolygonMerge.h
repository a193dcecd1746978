#pragma once

// Polygon union and clean-up: the static operations that unite lists of
// polygons (through GEOS or through a planar topology), drop holes,
// degenerate rings and degenerate polygons, and pick the polygonal members
// out of mixed geometries. They hold no state.
//
// Inputs of mergePolygons, mergePolygonsWithTopology, getPureGeometry and
// extractPurePolygon are not changed; every geometry they return or append
// is new and belongs to the caller (GeometryFactory::destoryGeometry). The
// other operations change the given geometry in place.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace CartoKernel {

class PolygonMerge {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<unsigned long long> > IndexLists;

    // The union of the polygon parts of the list (GEOS unary union): null
    // for an empty list or a failed union, a copy of the only member of a
    // one-member list whatever its type.
    static Geometries::Geometry* mergePolygons(GeometryList& geometries);

    // Dissolves the sources over a planar topology built with the two
    // tolerances. Each result is appended with, as its index list, the
    // distinct ascending source indices of the arcs bounding it; with
    // mergeAll one multipolygon takes every face. The index lists are
    // cleared first, the results only appended to. Always true.
    static bool mergePolygonsWithTopology(GeometryList& sources, GeometryList& results, IndexLists& indexLists,
                                          bool mergeAll, double fuzzyTolerance, double intersectionEpsilon);

    // Removes every hole of area at most `area` from polygons, the polygons
    // of multipolygons and the members of collections; nothing for an area
    // of 0 or less. The two names behave alike.
    static void filterPolygonHole(Geometries::Geometry* geometry, double area);
    static void filterPolygonHoleShape(Geometries::Geometry* geometry, double area);
    // Removes every hole.
    static void removePolygonHole(Geometries::Geometry* geometry);

    // Releases degenerate rings and polygons (see isDegenerateRing), sets
    // the pointer to null when nothing is left.
    static void removeLinePolygon(Geometries::Geometry*& geometry, double length);
    // A closed ring is degenerate for a length x when it has fewer than 4
    // points, or is a triangle with (x < 0) an angle below 1e-5 rad, or
    // (x >= 0) a side no longer than x. Five or more points never are.
    static bool isDegenerateRing(const Geometries::LineString* ring, double length);

    // Appends copies of the parts of one kind (1 points, 2 lines, 4
    // polygons, each with its multi kind) of the geometry or of the members
    // of a collection.
    static void getPureGeometry(const Geometries::Geometry* geometry, int type, GeometryList& out);
    // Keeps only polygonal content: non-polygonal single and multi kinds are
    // released (pointer null), a collection loses its non-polygonal members
    // and is released when nothing is left.
    static void getPurePolygon(Geometries::Geometry*& geometry);
    // Copies of the polygons of the list: null for none, the polygon for one,
    // else a new multipolygon.
    static Geometries::Geometry* extractPurePolygon(const GeometryList& geometries);
};

} // namespace CartoKernel
} // namespace Vel
