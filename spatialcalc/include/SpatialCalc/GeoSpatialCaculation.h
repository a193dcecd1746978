#pragma once

// Static planar (x, y) geometry on the geometry model: distances from a point
// to every shape, scalar measures, point predicates and point constructions.
//
// Conventions shared by every function:
// - The trailing bool of a distance chooses the Euclidean (true) or the
//   squared (false) distance. Searches work on squares and root once.
// - Distances to closed shapes (rings, polygons, multipolygons, rectangles,
//   circles, ellipses) are negative inside; distances to points and lines
//   never are.
// - Out-parameters: a name with P returns the nearest point, _Index the index
//   of the nearest member point, _SegIndex the nearest segment (segment i
//   joins vertex i and i+1), _RingAndSegIndex the ring (-1 the exterior, 0..n-1
//   the holes) and the segment. They are written only when a candidate
//   improves the best distance, so without any candidate they keep the
//   caller's values; ties go to the first candidate (lower segment, the
//   exterior ring, lower part).
// - A nearest search without any candidate (a vertex list of fewer than two
//   vertices, nothing in a multi geometry) gives ConstValue::MAXVALUE, rooted
//   when the flag asks for the real distance. A candidate at any distance,
//   however far, is a result.
// - Only the geometry dispatchers (PtDistToGeometry, PtDistToGeometryP) accept
//   null; they give MAXVALUE, never rooted, for null, unsupported (Z) types
//   and empty collections. Every other function requires non-null arguments
//   and, for polygons, an exterior ring.
// - Classification codes: -1 outside, 0 on the boundary, 1 inside; a point
//   against a directed segment is -1 left, 1 right, 0 on it, 2 beyond its
//   end, 3 before its start. Rectangles are closed.
// - Angles are radians, counter-clockwise with y up; a direction angle lies in
//   [0, 2 PI), an angle between directions in [0, PI].

#include <SpatialCalc/ConstValue.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class LinearRing;
class Polygon;
class MultiPoint;
class MultiLineString;
class MultiPolygon;
} // namespace Geometries

namespace SpatialCalc {

class GeoSpatialCaculation {
public:
    typedef Geometries::Point Point;
    typedef Geometries::Envelope Envelope;
    typedef Geometries::GeoVectorT<Geometries::Point> PointVector;
    typedef Geometries::Geometry Geometry;
    typedef Geometries::LineString LineString;
    typedef Geometries::LinearRing LinearRing;
    typedef Geometries::Polygon Polygon;
    typedef Geometries::MultiPoint MultiPoint;
    typedef Geometries::MultiLineString MultiLineString;
    typedef Geometries::MultiPolygon MultiPolygon;

    GeoSpatialCaculation() = delete;

    // ---- Shared computations ------------------------------------------------

    // Cross product of p0 - p2 and p1 - p2 (positive when p0, p1, p2 turn
    // counter-clockwise). A value in the doubtful band [MINZERO, MAXZERO) is
    // snapped to 0 when the three points span more than one unit
    // (width + height of their box) and p1 lies within 1e-8 of the line
    // through p0 and p2: the products of long, nearly collinear segments carry
    // more rounding than MINZERO.
    static double PointsCross(const Point& p0, const Point& p1, const Point& p2);
    // Meeting point of the beelines p0p1 and p2p3. Always true; parallel
    // lines are the caller's test (IsLinesParallel).
    static bool BeelinesIntersectPoint(const Point& p0, const Point& p1, const Point& p2, const Point& p3,
                                       Point& out);
    // The rectangle as a closed clockwise ring of 5 vertices from the
    // top-left corner: segment 0 top, 1 right, 2 bottom, 3 left.
    static PointVector RectangleRing(const Envelope& envelope);

    // ---- Point distances ----------------------------------------------------

    static double PtDist(double x1, double y1, double x2, double y2, bool real);
    static double PtDist(const Point& a, const Point& b, bool real);

    // Segment AB; a degenerate segment gives the distance to A and reports A.
    static double PtDistToSegment(double px, double py, double ax, double ay, double bx, double by, double& nx,
                                  double& ny, bool real);
    static double PtDistToSegment(const Point& p, const Point& a, const Point& b, Point& nearest, bool real);
    static double PtDistToSegment(double px, double py, double ax, double ay, double bx, double by, bool real);
    static double PtDistToSegment(const Point& p, const Point& a, const Point& b, bool real);

    static double PtDistToLineString(const Point& p, const LineString* line, bool real);
    static double PtDistToLineString(const Point& p, const PointVector& points, bool real);
    static double PtDistToLineStringP(const Point& p, const LineString* line, Point& nearest, bool real);
    static double PtDistToLineStringP(const Point& p, const PointVector& points, Point& nearest, bool real);
    static double PtDistToLineStringP_SegIndex(const Point& p, const LineString* line, Point& nearest,
                                               int& segment, bool real);
    static double PtDistToLineStringP_SegIndex(const Point& p, const PointVector& points, Point& nearest,
                                               int& segment, bool real);

    static double PtDistToMultiPoint(const Point& p, const MultiPoint* points, bool real);
    static double PtDistToMultiPointP_Index(const Point& p, const MultiPoint* points, Point& nearest, int& index,
                                            bool real);
    static double PtDistToMultiPointP_Index(const Point& p, const PointVector& points, Point& nearest, int& index,
                                            bool real);

    static double PtDistToMultiLineString(const Point& p, const MultiLineString* lines, bool real);
    static double PtDistToMultiLineStringP(const Point& p, const MultiLineString* lines, Point& nearest, bool real);

    // Signed: negative when the ring's crossing rule counts p inside, 0 on it.
    static double PtDistToLinearRing(const Point& p, const LinearRing* ring, bool real);
    static double PtDistToLinearRingP(const Point& p, const LinearRing* ring, Point& nearest, bool real);
    static double PtDistToLinearRingP_SegIndex(const Point& p, const LinearRing* ring, Point& nearest, int& segment,
                                               bool real);

    // Signed by the nearest ring: negative inside the exterior and outside
    // every hole nearer than it. On the exterior boundary +0; on a hole's
    // boundary -0.
    static double PtDistToPolygon(const Point& p, const Polygon* polygon, bool real);
    static double PtDistToPolygonP(const Point& p, const Polygon* polygon, Point& nearest, bool real);
    static double PtDistToPolygonP_RingAndSegIndex(const Point& p, const Polygon* polygon, Point& nearest,
                                                   int& ring, int& segment, bool real);

    // The part nearest by absolute distance decides the value and its sign.
    static double PtDistToMultiPolygon(const Point& p, const MultiPolygon* polygons, bool real);
    static double PtDistToMultiPolygonP(const Point& p, const MultiPolygon* polygons, Point& nearest, bool real);

    // Dispatch on the geometry type (point to collection). A collection gives
    // the smallest signed value over its members, so a member that contains p
    // wins over a nearer line.
    static double PtDistToGeometry(const Point& p, const Geometry* geometry, bool real);
    static double PtDistToGeometryP(const Point& p, const Geometry* geometry, Point& nearest, bool real);

    // Closed rectangle: negative strictly inside, 0 on an edge.
    static double PtDistToRectangle(const Point& p, const Envelope& envelope, bool real);
    static double PtDistToRectangleP(const Point& p, const Envelope& envelope, Point& nearest, bool real);
    // Circle: the centre gives -r with nearest point (cx - r, cy).
    static double PtDistToCircle(const Point& p, const Point& centre, double radius, bool real);
    static double PtDistToCircleP(const Point& p, const Point& centre, double radius, Point& nearest, bool real);
    // Axis-aligned ellipse, semi-axis a along x and b along y. The nearest
    // point is the ellipse point on the ray from the centre through p (not
    // the foot of the perpendicular); the outline counts as inside.
    static double PtDistToEllipse(const Point& p, const Point& centre, double a, double b, bool real);
    static double PtDistToEllipseP(const Point& p, const Point& centre, double a, double b, Point& nearest,
                                   bool real);

    // ---- Measures -----------------------------------------------------------

    // Direction angle from A to B in [0, 2 PI); 0 for equal points.
    static double LineOrientation(double x1, double y1, double x2, double y2);
    static double LineOrientation(const Point& a, const Point& b);
    // Angle at V between the rays to A and to B; 0 when A or B equals V.
    static double LinesAngle(const Point& v, const Point& a, const Point& b);
    // Angle between the directions A to B and C to D; 0 for a zero direction.
    static double LinesAngle(const Point& a, const Point& b, const Point& c, const Point& d);
    // Length from vertex start to vertex end; a negative end, or one past the
    // last vertex, means the last vertex. A null line gives 0.
    static double LineLength(const LineString* line, int start, int end);
    static double LineLength(const PointVector& points, int start, int end);
    // Exterior plus hole perimeters; 0 for null.
    static double PolygonLength(const Polygon* polygon);
    static double MultiPolygonLength(const MultiPolygon* polygons);
    // Sum of the member areas; the members must not be null.
    static double MultiPolygonArea(const MultiPolygon* polygons);
    // |PointsCross| / 2, so a sliver that PointsCross snaps has area 0.
    static double TriangleAera(const Point& a, const Point& b, const Point& c);
    // Shoelace area of the points, open or closed; 0 below three points.
    static double PointVecAera(const PointVector& points);
    // Box of A and B, widened by d on every side only when it is flatter
    // than ZERO in x or y.
    static Envelope MakeEnvelope(const Point& a, const Point& b, double d);
    // Square of half-size d around P.
    static Envelope MakeEnvelope(const Point& p, double d);

    // ---- Predicates ---------------------------------------------------------

    // P on the closed segment AB. The box test is exact: for a horizontal
    // segment P.y must equal A.y.
    static bool IsPointOnLine(const Point& p, const Point& a, const Point& b);
    static bool IsPointOnLine(const Point& p, const PointVector& points);
    static bool IsPointOnLine(const Point& p, const LineString* line);
    // segment: the first segment holding P; the segment count when none does
    // (0 for fewer than two vertices).
    static bool IsPointOnLine(const Point& p, const PointVector& points, int& segment);
    static bool IsPointOnLine(const Point& p, const LineString* line, int& segment);
    static bool IsPointsInOneLine(const Point& a, const Point& b, const Point& c);
    // Within ZERO in x and in y.
    static bool IsPointsEqual(const Point& a, const Point& b);
    // Collinear lines count as parallel.
    static bool IsLinesParallel(const Point& a, const Point& b, const Point& c, const Point& d);
    // Segments meet; touching, an end on the other segment and collinear
    // overlap count.
    static bool IsLinesIntersect(const Point& a, const Point& b, const Point& c, const Point& d);
    static bool IsLinesIntersect(const Point& a, const Point& b, const PointVector& points);
    static bool IsLinesIntersect(const Point& a, const Point& b, const LineString* line);
    static bool IsLinesIntersect(const LineString* first, const LineString* second);
    // Only a proper crossing at interior points of both segments counts.
    static bool IsLinesIntersect_Ignore_TwoSides(const Point& a, const Point& b, const Point& c, const Point& d);
    static bool IsLinesIntersect_Ignore_TwoSides(const Point& a, const Point& b, const PointVector& points);
    static bool IsLinesIntersect_Ignore_TwoSides(const Point& a, const Point& b, const LineString* line);
    static bool IsLinesIntersect_Ignore_TwoSides(const LineString* first, const LineString* second);
    // Segment AB meets the beeline CD.
    static bool IsLinesIntersect_Seg_Beeline(const Point& a, const Point& b, const Point& c, const Point& d);
    // Beelines AB and CD meet: not parallel, or the same line.
    static bool IsLinesIntersect_Beeline_Beeline(const Point& a, const Point& b, const Point& c, const Point& d);

    static int PointInLine(const Point& p, const Point& a, const Point& b);
    static int PointInRectangle(const Point& p, const Envelope& envelope);
    // Exact: only a point at exactly the radius is on the circle.
    static int PointInCircle(const Point& p, const Point& centre, double radius);
    static int PointInEllipse(const Point& p, const Point& centre, double a, double b);
    // Every point of the ring's vertices and edges gives 0; inside and
    // outside follow the ring's crossing rule.
    static int PointInLinearRing(const Point& p, const LinearRing* ring);
    // Holes by parity: inside one hole is outside, inside a hole within a hole
    // inside. Every point of a ring gives 0.
    static int PointInPolygon(const Point& p, const Polygon* polygon);

    // ---- Constructions ------------------------------------------------------

    // Foot of the perpendicular from P on the beeline AB; returns t with
    // foot = A + t (B - A). A = B gives foot A and t 0.
    static double PointPrj2Line(double px, double py, double ax, double ay, double bx, double by, double& x,
                                double& y);
    static double PointPrj2Line(const Point& p, const Point& a, const Point& b, Point& foot);
    // P rotated counter-clockwise about C by the angle.
    static void PointRotate(double cx, double cy, double px, double py, double& x, double& y, double angle);
    static Point PointRotate(const Point& c, const Point& p, double angle);
    // A + t (B - A).
    static void PointOnLine(double x1, double y1, double x2, double y2, double t, double& x, double& y);
    static Point PointOnLine(const Point& a, const Point& b, double t);
    // The point at ratio t of the line's length. t < 0 extends the first
    // segment backwards, t > 1 the last segment forwards; a single vertex
    // gives that vertex. The line needs a vertex.
    static Point PointOnLine(const LineString* line, double t);
    static Point PointOnLine(const PointVector& points, double t);
    // The ratio of P along the line (length from the start over the total);
    // -1 when P is on no segment.
    static double ScaleOnLine(const Point& p, const PointVector& points);
    static double ScaleOnLine(const Point& p, const LineString* line);
    static void PointCenter(double x1, double y1, double x2, double y2, double& x, double& y);
    static Point PointCenter(const Point& a, const Point& b);
    // The point d beyond B on the ray from A through B (negative d goes back
    // towards A). |AB| < ZERO: the point form gives (0, 0), the coordinates
    // form writes nothing.
    static void PointExtend(double x1, double y1, double x2, double y2, double d, double& x, double& y);
    static Point PointExtend(const Point& a, const Point& b, double d);
    // d >= 0: the point d beyond the chosen end on its segment's line.
    // d < 0: the point |d| along the line from the chosen end, continuing on
    // the far segment's line past the other end. A null line gives
    // (MAXVALUE, MAXVALUE); a list needs two vertices.
    static Point PointExtend(const LineString* line, double d, bool fromStart);
    static Point PointExtend(const PointVector& points, double d, bool fromStart);
    // P moved |d| along the left normal of the direction A to B, or the right
    // normal when d < -ZERO. A = B offsets in +y.
    static void PPLDN(double px, double py, double ax, double ay, double bx, double by, double d, double& x,
                      double& y);
    static void PPLDN(const Point& p, const Point& a, const Point& b, Point& out, double d);
    // Mirror of P across the beeline AB (through A when A = B).
    static void P2LSymmetry(const Point& a, const Point& b, const Point& p, Point& out);
    static void P2LSymmetry(double ax, double ay, double bx, double by, double px, double py, double& x, double& y);
    // Mirror of P through C.
    static void P2PSymmetry(double px, double py, double cx, double cy, double& x, double& y);
    static void P2PSymmetry(const Point& p, const Point& c, Point& out);
    // A point at |VA| from V on the bisector of the angle between the rays V
    // to A and V to B: on the clockwise side of VA when clockwise is true, on
    // its counter-clockwise side otherwise.
    static Point LinesHalfAnglePoint(const Point& v, const Point& a, const Point& b, bool clockwise);
};

} // namespace SpatialCalc
} // namespace Vel
