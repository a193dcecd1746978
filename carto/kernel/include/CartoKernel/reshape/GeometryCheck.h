#pragma once

// Vertex statistics by turning angle: for every line and ring of a geometry,
// the indexes of the vertices whose angle between their two neighbours meets
// a condition. The turning angle runs from 0 (the line folds back) to pi
// (straight on). Interior vertices are judged in order; the closing vertex of
// a closed line, index 0, is judged between vertex n - 2 and vertex 1 and so
// comes last.
//
// Static operations; they append and never clear. A null line or geometry, a
// negative angle, tolerance or limit, or a line of fewer than three vertices
// appends nothing.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace CartoKernel {

class GeometryCheck {
public:
    typedef Algorithm::AlgorithmVectorT<unsigned long long> IndexList;
    typedef Algorithm::AlgorithmVectorT<IndexList> IndexLists;
    typedef Geometries::GeoVectorT<const Geometries::LineString*> LineList;

    // Vertices whose turning angle differs from the angle by less than the
    // tolerance.
    static void statisticsGeometryVertex(const Geometries::LineString* line, double angle, double tolerance,
                                         IndexList& indexes);
    // Per line or ring (line strings and rings first, then each polygon's
    // exterior ring and holes): the line is appended to lines (a pointer into
    // the geometry) and one index list, possibly empty, to indexes; lines
    // already in the list on entry get their index lists too.
    static void statisticsGeometryVertex(const Geometries::Geometry* geometry, double angle, double tolerance,
                                         LineList& lines, IndexLists& indexes);
    // Vertices whose turning angle is greater than the limit (above) or
    // smaller than it.
    static void statisticsGeometryVertex(const Geometries::LineString* line, double limit, bool above,
                                         IndexList& indexes);
    static void statisticsGeometryVertex(const Geometries::Geometry* geometry, double limit, bool above,
                                         LineList& lines, IndexLists& indexes);
};

} // namespace CartoKernel
} // namespace Vel
