#pragma once

// Static measures, predicates and edits on points, segments, lines and whole
// geometries. Most primitives exist in a coordinate form (doubles in, double&
// out) and a Point form that forwards to it.
//
// Conventions: angles in radians; a tolerance is an absolute length unless a
// function compares it with squared distances; the left side of p1 -> p2 is
// where (p2 - p1) x (q - p1) > 0. Geometries returned by pointer are new and
// belong to the caller (GeometryFactory::destoryGeometry releases them);
// output vectors are appended to unless a function says it clears them.

#include <cstddef>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LineSegment;
class LineString;
class LinearRing;
} // namespace Geometries
namespace Mathematics {
template <class T> class Matrix3T;
} // namespace Mathematics

namespace Algorithm {

class GeometryAlgorithm {
public:
    using Point = Geometries::Point;
    using Geometry = Geometries::Geometry;
    using LineString = Geometries::LineString;
    using LinearRing = Geometries::LinearRing;
    using Envelope = Geometries::Envelope;
    using LineSegment = Geometries::LineSegment;
    template <class T> using GeoVector = Geometries::GeoVectorT<T>;
    using IndexVector = AlgorithmVectorT<std::size_t>;

    // The zero tolerance callers pass to most functions (1e-9).
    static const double GeoALG_ZERO;
    // Exported only (0.001).
    static const double GeoALG_MAXZERO;
    // The value of pi used by the angle functions.
    static const double GeoALG_PI;
    // The no-value marker (-999999).
    static const double GeoALG_MINVALUE;

    // ---- Points and segments ---------------------------------------------

    // Squared distance, or its root when sqrtFlag is set.
    static double cacPtDist(double x1, double y1, double x2, double y2, bool sqrtFlag);
    static double cacPtDist(const Point& p1, const Point& p2, bool sqrtFlag);

    // Distance of (x, y) from the infinite line through p1 and p2: signed
    // (plain) or squared; absolute negates results below -tol. Coincident
    // line points give the Euclidean distance from p1 whatever the flags.
    static double cacPtDistToLine(double x1, double y1, double x2, double y2, double x, double y, bool absolute,
        bool plain, double tol);
    static double cacPtDistToLine(const Point& p1, const Point& p2, const Point& p, bool absolute, bool plain,
        double tol);

    // Foot of the perpendicular from (x, y) on the line through p1 and p2,
    // with the axis shortcuts and end-point snapping within tol.
    static void cacPrjPoint2Line(double x1, double y1, double x2, double y2, double x, double y, double& fx,
        double& fy, double tol);
    static void cacPrjPoint2Line(const Point& p1, const Point& p2, const Point& p, Point& foot, double tol);

    // Point at rate t along the segment, from p1 (fromFirst) or from p2.
    static void cacPointOnLine(double x1, double y1, double x2, double y2, double t, double& x, double& y,
        bool fromFirst, double tol);
    static void cacPointOnLine(const Point& p1, const Point& p2, Point& out, double t, bool fromFirst, double tol);
    // Plain interpolation p1 * (1 - t) + p2 * t.
    static Point cacPointOnLine(const Point& p1, const Point& p2, double t);
    // The rate of p along p1 -> p2 (p assumed on the line); GeoALG_MINVALUE
    // when p1 equals p2.
    static double cacPointOnLineRate(const Point& p1, const Point& p2, const Point& p, double tol);

    // Point at rate t of the length of the line; outside the line, or for a
    // null line, the origin.
    static Point cacPointOnLineString(const LineString* line, double t, std::size_t& before, std::size_t& after,
        double tol);
    static Point cacPointOnLineString(const LineString* line, double t, double tol);
    static Point cacPointOnPartLineString(const LineString* line, std::size_t first, std::size_t last, double t,
        double tol);

    // Point at distance |d| from p1 perpendicular to p2 -> p3: left for d > 0,
    // right for d < -tol.
    static void cacPPLDN(double x1, double y1, double x2, double y2, double x3, double y3, double d, double& x,
        double& y, double tol);
    static void cacPPLDN(const Point& p1, const Point& p2, const Point& p3, Point& out, double d, double tol);

    // Coefficients of a*x + b*y + c = 0 through p1 and p2.
    static void cacLineThroughP1P2(double x1, double y1, double x2, double y2, double& a, double& b, double& c,
        double tol);
    static void cacLineThroughP1P2(const Point& p1, const Point& p2, double& a, double& b, double& c, double tol);

    // Intersection of the infinite lines p1p2 and p3p4.
    static bool cacPointOn2Line(const Point& p1, const Point& p2, const Point& p3, const Point& p4, Point& out,
        double tol);
    // The same, true only when the point lies in the x and y range of p3p4.
    static bool cacPointOnTwoLine(const Point& p1, const Point& p2, const Point& p3, const Point& p4, Point& out,
        double tol);
    // Segments p1p2 and p3p4: 0 none, 1 one point, 2 collinear overlap
    // reported by one shared end point.
    static int cacIntersectPoint(const Point& p1, const Point& p2, const Point& p3, const Point& p4, Point& out,
        double tol);
    static bool isLineSementIntersect(const LineSegment& s1, const LineSegment& s2, double tol, double tol2,
        unsigned char mode);

    // 1 left, 2 right, 3 on the segment or at an end, 0 on the line outside.
    static int cacLeftRightOn(double x1, double y1, double x2, double y2, double x, double y, double tol);
    static int cacLeftRightOn(const Point& p1, const Point& p2, const Point& p, double tol);
    // Position along the segment of a point on its line: 1 before p1, 2
    // beyond p2, 3 within.
    static int cacPointLeftRightOnLine(double x1, double y1, double x2, double y2, double x, double y, double tol);
    static int cacPointLeftRightOnLine(const Point& p1, const Point& p2, const Point& p, double tol);
    static bool checkPointOnLine(double x1, double y1, double x2, double y2, double x, double y, double tol);
    static bool checkPointOnLine(const Point& p1, const Point& p2, const Point& p, double tol);

    // Direction of p1 -> p2 in [0, 2pi).
    static double cacOrientationAngle(double x1, double y1, double x2, double y2, double tol);
    static double cacOrientationAngle(const Point& p1, const Point& p2, double tol);
    // Angle at the vertex p between p -> a and p -> b, in [0, pi].
    static double cacAngle(const Point& p, const Point& a, const Point& b, double tol);
    // Angle between the directions p2 -> p1 and p4 -> p3, in [0, pi].
    static double cacAngle(const Point& p1, const Point& p2, const Point& p3, const Point& p4, double tol);

    static void cacSymmetryP2L(double x1, double y1, double x2, double y2, double x, double y, double& ox,
        double& oy, double tol);
    static void cacSymmetryP2L(const Point& p1, const Point& p2, const Point& p, Point& out, double tol);
    static void cacSymmetryP2P(double x, double y, double cx, double cy, double& ox, double& oy);
    static void cacSymmetryP2P(const Point& p, const Point& c, Point& out);

    static bool checkLineSegmentToCircle(const Point& centre, const double& radius, const Point& p1,
        const Point& p2, double tol);
    static void cacLineSegmentToCircle(const Point& centre, const double& radius, const Point& p1, const Point& p2,
        GeoVector<Point>& out, double tol);

    // -1 outside, 0 on the boundary, 1 inside.
    static int cacPointInRectangle(const Envelope& e, const Point& p);
    static int cacPointInRectangle(const Point& p1, const Point& p2, const Point& p, double tol);

    // Rotation by angle about (cx, cy), then scaling of each output axis.
    static void transformGeometry(double x, double y, double cx, double cy, double angle, double sx, double sy,
        double& ox, double& oy);

    // ---- Lengths, areas and segment statistics ---------------------------

    static double cacGeometryLength(const LineString* line);
    static double cacGeometryLength(const Geometry* geometry);
    // Lengths of lines in longitude and latitude degrees on a sphere of
    // radius R.
    static double cacGeometryLengthLonLat(const LineString* line, double R);
    static double cacGeometryLengthLonLat(const Geometry* geometry, double R);
    static double cacGeometryArea(const LinearRing* ring);
    static double cacGeometryArea(const Geometry* geometry);
    static double cacGeometryAreaLonLat(const LinearRing* ring, double R);
    static double cacGeometryAreaLonLat(const Geometry* geometry, double R);
    // Mode 0 shortest non-zero segment, 1 longest, 2 mean; other modes the
    // squared length of the first segment.
    static double cacMinLengthInLineString(const LineString* line, char mode);
    static double cacMinLengthInGeometry(const Geometry* geometry, char mode);

    // ---- Douglas-Peucker simplification ----------------------------------

    // Kept indices in ascending order in a new array from the global operator
    // new, which the caller releases with operator delete; count 0 and a null
    // array when nothing is kept.
    static void simplifyLines(double tol, int n, const double* xs, const double* ys, int& count, int*& indices,
        double zeroTol);
    static void simplifyLines(double tol, const LineString* line, IndexVector& out, double zeroTol, bool sorted);
    static void simplifyLines(double tol, const GeoVector<Point>& points, IndexVector& out, double zeroTol,
        bool sorted);
    static void simplifyLines(double tol, const GeoVector<Point>& points, const IndexVector& candidates,
        IndexVector& out, double zeroTol, bool sorted);
    // Simplifies every line and ring of the geometry in place.
    static void simplifyLines(double tol, Geometry* geometry, bool closedRings, double zeroTol);

    // ---- Hit tests -------------------------------------------------------

    static bool hitOutline(const LineString* line, const Point& p, double tol, Point* hitPoint, int* segIndex,
        double* dist, bool reverse, bool first, bool rootDist, double zeroTol);
    static bool hitOutline(const Geometry* geometry, const Point& p, double tol, Point* hitPoint, int* partIndex,
        int* ringIndex, int* segIndex, bool reverse, bool first, double zeroTol);
    static bool hitNode(const LineString* line, const Point& p, double tol, Point* hitPoint, int* vertexIndex,
        double* dist, bool reverse, bool first, bool rootDist);
    static bool hitNode(const Geometry* geometry, const Point& p, double tol, Point* hitPoint, int* partIndex,
        int* ringIndex, int* vertexIndex, bool reverse, bool first);

    // ---- Parts, rings and vertex edits -----------------------------------

    // Ring index first, part index second.
    static Geometry* getGeometryByIndex(Geometry* geometry, int ring, int part);
    static void geometryMulti2SingleAry(Geometry* geometry, GeoVector<Geometry*>& out);
    static void geometryMulti2SingleAryConst(const Geometry* geometry, GeoVector<const Geometry*>& out);
    static void geometryPolygon2LineStringAry(Geometry* geometry, GeoVector<LineString*>& out);
    static void geometryPolygon2LineStringAryConst(const Geometry* geometry, GeoVector<const LineString*>& out);
    static void geometry2LineStringAry(Geometry* geometry, GeoVector<LineString*>& out);
    static void geometry2LineStringAryConst(const Geometry* geometry, GeoVector<const LineString*>& out);
    static void geometryLineString2PointAry(Geometry* geometry, GeoVector<Point*>& out);
    static void geometryLineString2PointAryConst(const Geometry* geometry, GeoVector<const Point*>& out);
    static void geometry2PointAry(Geometry* geometry, GeoVector<Point*>& out, bool skipClosing);
    static void geometry2PointAryConst(const Geometry* geometry, GeoVector<const Point*>& out, bool skipClosing);
    // Appends the first vertex to every open line and ring when close is set.
    static bool closeRing(Geometry* geometry, bool close);
    static Geometry* getPolygonWithoutHole(const Geometry* geometry);
    // Every vertex as the row vector (x, y, 1) times m.
    static void transformGeometry(const Mathematics::Matrix3T<double>& m, Geometry* geometry);
    static void cacVertexInEnvelope(const LineString* line, const Envelope& e, IndexVector& out);
    static void cacVertexInEnvelope(const Geometry* geometry, const Envelope& e, GeoVector<const LineString*>& lines,
        AlgorithmVectorT<IndexVector>& indices);
    static void removeVertexInEnvelope(Geometry*& geometry, const Envelope& e);
    static void moveVertexInEnvelope(LineString* line, const Envelope& e, double dx, double dy);
    static void moveVertexInEnvelope(Geometry* geometry, const Envelope& e, double dx, double dy);

    // ---- Densifying and redundant vertices -------------------------------

    static LineString* densityLineString(const LineString* line, double step, double minFactor, double maxFactor);
    // The same vertices written into out (cleared first), so that a caller
    // densifying many lines can keep one buffer; false for fewer than 2
    // vertices.
    static bool densityLineString(const LineString* line, double step, double minFactor, double maxFactor,
        GeoVector<Point>& out);
    static Geometry* densityGeometry(const Geometry* geometry, double step, double minFactor, double maxFactor,
        char mode);
    // One removal pass with tol (squared unless `squared` says it already is).
    static void removeRedundancyVertex(LineString* line, bool squared, double tol);
    // Degeneracy codes: 0 usable, 1 fewer than 2 vertices, 2 two vertices
    // within tol, 3 closed (A, B, A) with A and B within tol. Pass the line
    // pointer itself (a LineString* lvalue): with handleDegenerate and
    // destroyDegenerate a degenerate line is destroyed and the pointer nulled.
    static char removeRedundancyVertex(LineString*& line, double tol, bool handleDegenerate,
        bool destroyDegenerate, bool squared);
    static LineString* removeRedundancyVertex(const LineString* line, double tol, bool handleDegenerate,
        bool destroyDegenerate, bool squared);
    static Geometry* removeRedundancyVertex(const Geometry* geometry, double tol, bool handleDegenerate,
        bool destroyDegenerate, bool squared);
    static char checkVertex(const LineString* line, double tol, IndexVector& out);
    static char checkVertex(const LinearRing* ring, double tol, IndexVector& out);
    static void checkVertex(const Geometry* geometry, double tol, IndexVector& codes,
        GeoVector<const LineString*>& lines, AlgorithmVectorT<IndexVector>& indices);

    // ---- Comparison of lines ---------------------------------------------

    // True when every vertex of `tested` lies within tol of the line of a
    // nearby segment of `reference`.
    static bool polylineCollinear(const LineString* reference, const LineString* tested, double tol,
        double zeroTol);
    // True when at least two vertices of `tested` pass that test.
    static bool polylinePartCollinear(const LineString* reference, const LineString* tested, double tol,
        double zeroTol);
    // Same ends (either way round, or both closed at the same place), the
    // same envelope within tol and one running along the other.
    static bool polylineDuplicate(const LineString* a, const LineString* b, double tol, double zeroTol);
    // Same kind and part by part, ring by ring duplicates. The Z kinds are
    // not taken apart and never count as duplicates.
    static bool geometryDuplicate(const Geometry* a, const Geometry* b, double tol, double zeroTol);

    // ---- Self-intersection ------------------------------------------------

    // True when the line folds back onto itself or two of its segments meet
    // (LineSegment::IntersectionWithInformation with tol, tol2 and mode).
    static bool isLineStringSelfIntersect(const LineString* line, double tol, double tol2, unsigned char mode,
        double zeroTol);
    // True at a spike (a corner sharper than angleLimit whose far vertex
    // lies within width of the previous segment's line) or where the
    // buffer rectangles of width around two segments that are not
    // neighbours overlap.
    static bool isLineStringSelfIntersect2(const LineString* line, double width, double angleLimit, double zeroTol);
    // The line with the loops it makes by crossing itself cut out, through
    // a planar topology with the tolerances; a new line (the caller's), or
    // null for a null line.
    static LineString* removeLineSelfIntersection(const LineString* line, double fuzzyTol, double epsilon);
    // The ring with its loops cut out: the smallest face through its first
    // vertex, as a new ring (the caller's), or null.
    static LinearRing* removeLineSelfIntersection(const LinearRing* ring, double fuzzyTol, double epsilon);

    // ---- Constructions and random selection ------------------------------

    // 13 Bezier control points of the ellipse inscribed in e.
    static void convertEllipseToBezier(Envelope& e, Point* pts);
    // Corners of the rectangle d around the segment, counter-clockwise.
    static void getLineSegmentBufferPoints(const Point& p1, const Point& p2, double d, GeoVector<Point>& out,
        double tol);
    // count values trunc(r * 2^-15 * (b - a) + a), r in [0, 32767]: within
    // [a, b) for a < b, a itself for a == b; appended.
    static void randSelect(int a, int b, int count, AlgorithmVectorT<int>& out);
    // count items in their list order; every item when count >= the size.
    static void randSelect(const AlgorithmVectorT<int>& items, std::size_t count, AlgorithmVectorT<int>& out);

private:
    GeometryAlgorithm() = delete;
};

// One pass that removes vertices lying within sqrt(limit) of their
// predecessor; the last vertex of the line always stays. Returns false.
bool removeCloseVertices(Geometries::LineString* line, double limit);

} // namespace Algorithm
} // namespace Vel
