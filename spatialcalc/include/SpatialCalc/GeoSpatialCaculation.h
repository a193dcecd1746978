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

#include <vector>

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

    // ---- Intersection points ------------------------------------------------

    // Segments AB and CD: one point, or the one or two ends of a collinear
    // overlap (A, B, then C, D). Clears out first.
    static bool GetIntersectPoint(const Point& a, const Point& b, const Point& c, const Point& d, PointVector& out);
    // False for parallel beelines.
    static bool GetIntersectPoint_Beeline_Beeline(const Point& a, const Point& b, const Point& c, const Point& d,
                                                  Point& out);
    // Segment AB against the beeline CD; a segment lying on it gives A and B.
    static bool GetIntersectPoint_Seg_Beeline(const Point& a, const Point& b, const Point& c, const Point& d,
                                              PointVector& out);
    // Each distinct point once, in the order of the line's segments. A null
    // line gives false and leaves out (and segments) unchanged.
    static bool GetIntersectPoint_Seg_Line(const Point& a, const Point& b, const LineString* line, PointVector& out);
    // segments is cleared and receives the line segment of every point.
    static bool GetIntersectPoint_Seg_Line(const Point& a, const Point& b, const LineString* line, PointVector& out,
                                           std::vector<int>& segments);
    // Edges top, right, bottom, left; a corner crossing comes once per edge.
    // Nothing when both ends are strictly inside.
    static void GetIntersectPoint_Seg_Rectangle(const Point& a, const Point& b, const Envelope& envelope,
                                                PointVector& out);
    // The chord end on A's side first; a tangent gives one point.
    static void GetIntersectPoint_Seg_Circle(const Point& a, const Point& b, const Point& centre, double radius,
                                             PointVector& out);
    static void GetIntersectPoint_Seg_Ellipse(const Point& a, const Point& b, const Point& centre, double ea,
                                              double eb, PointVector& out);
    // Where AB meets the rings, exterior first, each distinct point once per
    // ring. rings and segments are cleared and receive, for every point, its
    // ring (-1 the exterior) and the ring's segment.
    static void GetIntersectPoint_Seg_Polygon(const Point& a, const Point& b, const Polygon* polygon,
                                              PointVector& out);
    static void GetIntersectPoint_Seg_Polygon(const Point& a, const Point& b, const Polygon* polygon,
                                              PointVector& out, std::vector<int>& rings, std::vector<int>& segments);
    static bool GetIntersectPoint_Line_Line(const LineString* first, const LineString* second, PointVector& out);
    static bool GetIntersectPoint_Line_Polygon(const LineString* line, const Polygon* polygon, PointVector& out);
    static bool GetIntersectPoint_Polygon_Polygon(const Polygon* first, const Polygon* second, PointVector& out);
    // Appends (start, end) pairs of the pieces of AB inside the polygon or on
    // its boundary, in order from A; out is not cleared. A segment meeting no
    // ring is one piece when its midpoint is not outside.
    static bool GetIntersect_Seg_Polygon(const Point& a, const Point& b, const Polygon* polygon, PointVector& out);
    // The pieces of every segment in turn, not merged across vertices. Null
    // or a line below two vertices: false, out unchanged.
    static bool GetIntersect_Line_Polygon(const LineString* line, const Polygon* polygon, PointVector& out);

    // ---- Shape against shape --------------------------------------------------
    // The first shape is the one tested for meeting or lying within the
    // second. Line-string forms need two vertices.

    static bool IsLineIntersectRectangle(const Point& a, const Point& b, const Envelope& envelope);
    static bool IsLineIntersectRectangle(const LineString* line, const Envelope& envelope);
    static bool IsLineIntersectCircle(const Point& a, const Point& b, const Point& centre, double radius);
    static bool IsLineIntersectCircle(const LineString* line, const Point& centre, double radius);
    static bool IsLineIntersectEllipse(const Point& a, const Point& b, const Point& centre, double ea, double eb);
    static bool IsLineIntersectEllipse(const LineString* line, const Point& centre, double ea, double eb);
    static bool IsLineIntersectPolygon(const Point& a, const Point& b, const Polygon* polygon);
    static bool IsLineIntersectPolygon(const LineString* line, const Polygon* polygon);
    static bool IsLineIntersectLinearRing(const Point& a, const Point& b, const LinearRing* ring);
    static bool IsLineIntersectLinearRing(const LineString* line, const LinearRing* ring);
    static bool IsLineInRectangle(const Point& a, const Point& b, const Envelope& envelope);
    static bool IsLineInRectangle(const LineString* line, const Envelope& envelope);
    static bool IsLineInCircle(const Point& a, const Point& b, const Point& centre, double radius);
    static bool IsLineInCircle(const LineString* line, const Point& centre, double radius);
    static bool IsLineInEllipse(const Point& a, const Point& b, const Point& centre, double ea, double eb);
    static bool IsLineInEllipse(const LineString* line, const Point& centre, double ea, double eb);
    // Probes 2 ZERO either side of every crossing with a ring: the line is
    // out as soon as a probe on it lies outside.
    static bool IsLineInPolygon(const Point& a, const Point& b, const Polygon* polygon);
    static bool IsLineInPolygon(const LineString* line, const Polygon* polygon);
    // AB (or every segment of the first line) lies along the line.
    static bool IsLineInLine(const Point& a, const Point& b, const LineString* line);
    static bool IsLineInLine(const LineString* first, const LineString* second);

    static bool IsRectangleIntersectRectangle(const Envelope& first, const Envelope& second);
    static bool IsRectangleIntersectCircle(const Envelope& envelope, const Point& centre, double radius);
    // A ring edge meets the rectangle, or a corner of it is not outside.
    static bool IsRectangleIntersectPolygon(const Envelope& envelope, const Polygon* polygon);
    static bool IsCircleIntersectCircle(const Point& c1, double r1, const Point& c2, double r2);
    static bool IsCircleIntersectPolygon(const Point& centre, double radius, const Polygon* polygon);
    static bool IsPolygonIntersectPolygon(const Polygon* first, const Polygon* second);
    static bool IsRectangleInRectangle(const Envelope& inner, const Envelope& outer);
    static bool IsRectangleInCircle(const Envelope& envelope, const Point& centre, double radius);
    // Every edge stays in the polygon and no hole vertex lies strictly
    // inside the rectangle.
    static bool IsRectangleInPolygon(const Envelope& envelope, const Polygon* polygon);
    static bool IsCircleInRectangle(const Point& centre, double radius, const Envelope& envelope);
    static bool IsCircleInCircle(const Point& c1, double r1, const Point& c2, double r2);
    static bool IsCircleInPolygon(const Point& centre, double radius, const Polygon* polygon);
    static bool IsPolygonInRectangle(const Polygon* polygon, const Envelope& envelope);
    static bool IsPolygonInCircle(const Polygon* polygon, const Point& centre, double radius);
    // Every exterior edge of the first stays in the second and no hole
    // vertex of the second lies strictly inside the first; the first's holes
    // are not examined.
    static bool IsPolygonInPolygon(const Polygon* inner, const Polygon* outer);

    // ---- Relations of any two geometries ------------------------------------
    // Dispatch on the geometry types to the shape tests above. Null gives
    // false; so does a first geometry that is a linear ring or of a Z type
    // (a ring in the second position is taken as a line, or as the ring a
    // point lies in). A multi geometry or collection in the first position
    // relates when one of its parts does.
    //
    // Meeting: when some part of the second geometry meets the first.
    // Containment: every part of the contained geometry must be contained
    // (in some part of a multi container). An empty multi point or multi
    // line string is contained in a point or line string but not in a
    // polygon or rectangle; an empty collection relates to nothing.
    // A point contains only points, a line string only points and lines.

    static bool IsIntersect(const Geometry* first, const Geometry* second);
    static bool IsIntersect(const Geometry* geometry, const Envelope& envelope);
    // First contains second.
    static bool IsContainb(const Geometry* first, const Geometry* second);
    // The geometry contains the rectangle: only polygons can.
    static bool IsContainb(const Geometry* geometry, const Envelope& envelope);
    // The rectangle contains the geometry.
    static bool IsContainb(const Envelope& envelope, const Geometry* geometry);

    // ---- Convexity, hulls, centroids, inner points ----------------------------

    // 1 convex, -1 concave, 0 degenerate, for the corner V between P and N
    // on a ring running clockwise (or not).
    static int PointConvexity(const Point& v, const Point& p, const Point& n, bool clockwise);
    static int PointConvexity(const Point& v, const Point& p, const Point& n);
    // Vertex i of a closed ring; 0 and the closing vertex are the same corner.
    static int PointConvexity(int i, const LinearRing* ring);
    // Ring -1 the exterior, else that hole.
    static int PointConvexity(int i, const Polygon* polygon, int ring);
    // An open line counts as clockwise; its ends give 0.
    static int PointConvexity(int i, const LineString* line);
    // Monotone chain, counter-clockwise from the least point (by x, then y),
    // points on hull edges kept, not closed; appended to hull. Three
    // distinct points or fewer: the input list as it is.
    static void PointsConvexHull(const PointVector& points, PointVector& hull);
    // The closed hull as a new polygon; null below four ring points.
    static Polygon* PointsConvexHull(const PointVector& points);
    // Mean point; (MAXVALUE, MAXVALUE) for an empty list.
    static Point PointsCentroid(const PointVector& points);
    // Area centroid either way round; (MAXVALUE, MAXVALUE) for zero area.
    static Point LinearRingCentroid(const LinearRing* ring);
    // The exterior's centroid when strictly inside, else the centre of the
    // largest inscribed circle found with 5 levels.
    static Point PolygonCentroid(const Polygon* polygon);
    // A point strictly inside, probed from the convex corners of the
    // exterior; (MAXVALUE, MAXVALUE) when none is found.
    static Point PolygonInnerPoint(const Polygon* polygon);
    // Grid search over (4^levels - 1) / 3 cell centres of the envelope; with
    // no centre inside, the inner point and its distance to the rings.
    static Point PolygonMaxInnerCircle(const Polygon* polygon, double& radius, int levels);
    static Point LinearRingMaxInnerCircle(const LinearRing* ring, double& radius, int levels);

    // ---- Parallel lines and line buffers --------------------------------------

    // A positive distance lies left of the direction of travel. The
    // sharp-angle limit (radians) is compared with the inner angle at a vertex
    // (0 a full reversal, PI straight on): a sharper corner is cut by the two
    // extended offset pieces instead of a far mitre point.
    static void ParrallLine(const Point& p1, const Point& p2, Point& out1, Point& out2, double d);
    static void GradientParrallLine(const Point& p1, const Point& p2, Point& out1, Point& out2, double d1,
                                    double d2);
    // The offset runs linearly by length from the start to the end distance.
    // Fewer than two distinct points (or a null line) give an empty list; the
    // _L forms give null then.
    static PointVector GradientParrallLine_P(const PointVector& points, double startD, double endD, double limit);
    static PointVector GradientParrallLine_P(const LineString* line, double startD, double endD, double limit);
    static LineString* GradientParrallLine_L(const PointVector& points, double startD, double endD, double limit);
    static LineString* GradientParrallLine_L(const LineString* line, double startD, double endD, double limit);
    static PointVector ParrallLine_P(const PointVector& points, double d, double limit);
    static PointVector ParrallLine_P(const LineString* line, double d, double limit);
    static LineString* ParrallLine_L(const PointVector& points, double d, double limit);
    static LineString* ParrallLine_L(const LineString* line, double d, double limit);
    // The ring of the two parallel lines at d and -d with square ends reaching
    // d beyond the line's ends, clockwise for positive d. Not cleaned: tight
    // bends leave self-intersections in the ring. Null for a null line or
    // fewer than two distinct points.
    static Polygon* BufferLineString(const LineString* line, double d);

    // ---- Narrowness and hole removal ------------------------------------------

    // The squared longer side of the envelope over the area: 1 for a square,
    // larger for thin shapes. MAXVALUE for null; +inf for zero area (NaN when
    // the envelope is a point too).
    static double LinearRingNarrow(const LinearRing* ring);
    static double LinearRingNarrow(const PointVector& points);
    static double PolygonNarrow(const Polygon* polygon);
    static double MultiPolygonNarrow(const MultiPolygon* polygons);
    // New copies keeping only the holes of area strictly above the limit.
    // Null for a polygon without exterior ring, or when no member remains.
    static Polygon* PolygonNoHole(const Polygon* polygon, double holeAreaLimit);
    static MultiPolygon* MultiPolygonNoHole(const MultiPolygon* polygons, double holeAreaLimit);
};

} // namespace SpatialCalc
} // namespace Vel
