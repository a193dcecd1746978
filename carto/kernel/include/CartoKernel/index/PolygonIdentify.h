#pragma once

// Relates two sets of geometries: pairs each point or polygon of one set
// with the polygon of another set that holds it, links the lines running
// into a polygon to one common centre, and tests a spatial relation chosen
// by number. Static operations only.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

class PolygonIdentify {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineList;
    typedef Algorithm::AlgorithmVectorT<int> PairList;

    // Clears pairs, then appends (n, m) for each point geometry n: m is the
    // first polygon (in the order of an envelope index over the polygons)
    // that contains the point, or any point of a multipoint; -1 when none
    // does or the entry is null or of another type.
    static void polygonIdentifyInteriorPoint(const GeometryList& points, const GeometryList& polygons,
                                             PairList& pairs);
    // The same pairs for any geometries, each matched through an interior
    // point (a multipoint, one point a member, for multipolygons).
    static void polygonIdentifyPolygon(const GeometryList& geometries, const GeometryList& polygons,
                                       PairList& pairs);

    // Appends a new two-vertex line (owned by the caller) from the centre of
    // the link points to each link point: one link point for each inner part
    // of each line (only its first part with firstPartOnly).
    static void linkLinesInPolygon(const Geometries::Polygon* polygon, const GeometryList& lines, LineList& links,
                                   bool firstPartOnly);
    // The same for a ring, a polygon or each member of a multipolygon (each
    // with its own centre); other types do nothing.
    static void linkLinesInGeometry(const Geometries::Geometry* geometry, const GeometryList& lines,
                                    LineList& links, bool firstPartOnly);

    // The relation of a to b numbered as SpatialOperations: 0 contains,
    // 1 crosses, 2 disjoint, 3 equals, 4 intersects, 5 overlaps, 6 touches,
    // 7 within, 8 covered by, 9 inside (within and not touching),
    // 10 envelopes meet; false for any other number.
    static bool cacGeometryRelate(const Geometries::Geometry* a, const Geometries::Geometry* b, int relation);
};

} // namespace CartoKernel
} // namespace Vel
