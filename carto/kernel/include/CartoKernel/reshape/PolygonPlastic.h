#pragma once

// The reshaping ("plastic") edits of polygons: a polygon cut by a line or by
// another polygon, lists of polygons cut by lists of polygons or lines (with
// the source member of every piece or a piece count per line), the pieces
// of a symmetric difference, a multipolygon exploded into its members, a
// point set sorted into the points inside and outside a polygon, clipping
// away the piece under a point, and polygon offsets.
//
// Static operations. Cutting happens in a private planar topology; its faces
// (net polygons with their islands as holes) are kept when their interior
// point lies inside the chosen source. Every geometry appended to an output
// list or returned is new and belongs to the caller
// (GeometryFactory::destoryGeometry). Inputs are never changed. The polygon
// and line arguments of the split forms must be polygons and line strings or
// rings.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class MultiPoint;
class MultiPolygon;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

enum PolygonPlasticType {
    PPT_SymDifference = 0,      // both cut into the pieces of their symmetric difference
    PPT_Smash = 3,              // a multipolygon exploded (one-geometry form)
    PPT_FacesByLine = 4,        // the first (polygon) cut by the second (line): faces
    PPT_LinePiecesByPolygon = 5,  // the second (polygon) cut by the first (line): line pieces
    PPT_FacesAndLinePieces = 6,   // a polygon and a line in either order
    PPT_PiecesOfFirst = 7,      // the first polygon cut by the second: its pieces
    PPT_PiecesOfBoth = 9        // pieces of the first, then the rest of the second
};

enum PolygonLineSplitType {
    PPLS_Faces = 0,         // the faces inside the polygon(s)
    PPLS_LinePieces = 1,    // the pieces of the line(s)
    PPLS_FacesThenLines = 2 // the faces, then the pieces of the line(s)
};

enum PolygonSplitType {
    PST_First = 0,        // faces inside the first polygon (list: a member of the first list)
    PST_Second = 1,       // faces inside the second polygon (single form only)
    PST_FirstThenRest = 2 // faces inside the first, then those inside the second only
};

class PolygonPlastic {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::AlgorithmVectorT<int> IntList;
    typedef Algorithm::PolygonSetOperator::JoinType JoinType;
    typedef Algorithm::PolygonSetOperator::EndType EndType;

    // Type 3 on a multipolygon: its members; anything else gives nothing.
    static void polygonPlastic(const Geometries::Geometry* geometry, GeometryList& output, PolygonPlasticType type);
    // Types 0, 4, 5, 6, 7 and 9; one count is appended to the count list.
    static void polygonPlastic(const Geometries::Geometry* a, const Geometries::Geometry* b, GeometryList& output,
                               IntList& counts, PolygonPlasticType type);

    // Clears the output. count: the faces (types 0 and 2) or the line pieces
    // (type 1).
    static void splitPolygon(const Geometries::Polygon* polygon, const Geometries::LineString* line,
                             GeometryList& output, int& count, PolygonLineSplitType type);
    // Clears the output. count: the faces of the chosen polygon.
    static void splitPolygon(const Geometries::Polygon* a, const Geometries::Polygon* b, GeometryList& output,
                             int& count, PolygonSplitType type);
    // Clears the output; for every face appends to indexes the position of
    // the first member holding it (type 2: of the first list followed by the
    // second). Type 1 gives nothing.
    static void splitPolygon(const GeometryList& polygons, const GeometryList& others, GeometryList& output,
                             IntList& indexes, PolygonSplitType type);
    // Clears the output. Type 0: faces with their member's position; type 1:
    // the pieces of each line, one piece count per line (0 for a line that
    // made none); type 2: faces and positions, the line pieces and counts,
    // then the number of faces.
    static void splitPolygon(const GeometryList& polygons, const GeometryList& lines, GeometryList& output,
                             IntList& indexes, PolygonLineSplitType type);

    // A copy of each member, appended.
    static void smashPolygon(const Geometries::MultiPolygon* polygons, GeometryList& output);

    // The points inside the polygon as one multipoint, then those outside;
    // empty groups are left out. Nothing for no points.
    static void polygonSplitPoints(const Geometries::MultiPoint* points, const Geometries::Polygon* polygon,
                                   GeometryList& output);
    static void polygonSplitPoints(const Geometries::GeoVectorT<Geometries::Point>& points,
                                   const Geometries::Polygon* polygon, GeometryList& output);

    // Cuts the polygon (which must hold the point) by the line and appends
    // the pieces that do not hold the point; an undivided polygon is
    // appended once.
    static void clipPolygon(const Geometries::Polygon* polygon, const Geometries::LineString* line,
                            const Geometries::Point& point, GeometryList& output);

    // The offset of a polygon or multipolygon; null for null.
    static Geometries::Geometry* parallelPolygon(const Geometries::Geometry* polygon, double distance,
                                                 JoinType join, EndType end);
    // The offset of the polygons as one geometry; null for an empty list.
    static Geometries::Geometry* parallelPolygon(const Geometries::GeoVectorT<Geometries::Polygon*>& polygons,
                                                 double distance, JoinType join, EndType end);

    // The set operations of the geometry bridge.
    static void unionPolygon(const Geometries::Polygon* a, const Geometries::Polygon* b,
                             Geometries::Geometry*& out);
    static void intersectPolygon(const Geometries::Polygon* a, const Geometries::Polygon* b,
                                 Geometries::Geometry*& out);
    static void xOrPolygon(const Geometries::Polygon* a, const Geometries::Polygon* b, Geometries::Geometry*& out);
    static void differencePolygon(const Geometries::Polygon* a, const Geometries::Polygon* b,
                                  Geometries::Geometry*& out);
};

} // namespace CartoKernel
} // namespace Vel
