#pragma once

// Static edits of the vertex sequences of lines and polygon rings: linking
// two lines end to end, and finding or removing equal points, near points,
// doubled-back segments, sharp corners and smooth corners.
//
// Call forms of every clean-up family:
// - Exist...: true when at least one offending vertex exists; false for
//   null, an empty line, a polygon without exterior ring, or a list too
//   short to hold one (two points for near points, three for corners).
// - Remove.../Delete... on a line or polygon pointer: edits the vertices in
//   place (the object is kept); nothing happens for null.
// - ..._P: a new point list, the input untouched; empty for a null line.
// - ..._N: a new geometry owned by the caller (release with
//   GeometryFactory::destoryGeometry); a new empty line for a null line,
//   null for a null polygon or one without exterior ring.
// Polygon forms work on the exterior ring, then the holes in order. The
// first and last points of a list are kept, so closed rings stay closed.
// Corner limits: angle (radians), the length |AB| + |BC| and the triangle
// area above which a vertex is no corner; ConstValue::MAXVALUE switches a
// length or area limit off.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class LineString;
class Polygon;
} // namespace Geometries

namespace SpatialCalc {

class GeoSpatialEdit {
public:
    typedef Geometries::Point Point;
    typedef Geometries::GeoVectorT<Geometries::Point> PointVector;
    typedef Geometries::LineString LineString;
    typedef Geometries::Polygon Polygon;

    GeoSpatialEdit() = delete;

    // ---- Line linking --------------------------------------------------------
    // The joined points run from the first line's free end through its
    // joining end, then from the second's joining end to its free end; both
    // joining ends are kept. Without bools the nearest pair of ends joins
    // (ties: start-start, start-end, end-start, end-end); with firstAtStart
    // alone the second joins at whichever end is nearer to the first's
    // joining end (a tie at its start).

    // A null first line becomes a new line; a null second changes nothing.
    static void LineLink2First(LineString*& first, const LineString* second);
    static void LineLink2First(LineString*& first, bool firstAtStart, const LineString* second);
    static void LineLink2First(LineString*& first, bool firstAtStart, const LineString* second, bool secondAtStart);
    static void LineLink2First(PointVector& first, const PointVector& second);
    static void LineLink2First(PointVector& first, bool firstAtStart, const PointVector& second);
    static void LineLink2First(PointVector& first, bool firstAtStart, const PointVector& second, bool secondAtStart);
    // A new line; a clone of the other when one is null, null when both are.
    static LineString* LineLink(const LineString* first, const LineString* second);
    static LineString* LineLink(const LineString* first, bool firstAtStart, const LineString* second);
    static LineString* LineLink(const LineString* first, bool firstAtStart, const LineString* second,
                                bool secondAtStart);
    static PointVector LineLink(const PointVector& first, const PointVector& second);
    static PointVector LineLink(const PointVector& first, bool firstAtStart, const PointVector& second);
    static PointVector LineLink(const PointVector& first, bool firstAtStart, const PointVector& second,
                                bool secondAtStart);

    // ---- Equal points (closer than ZERO) -------------------------------------
    static bool ExistEqualPoint(const PointVector& points);
    static bool ExistEqualPoint(const LineString* line);
    static bool ExistEqualPoint(const Polygon* polygon);
    static void RemoveEqualPoint(LineString*& line);
    static void RemoveEqualPoint(Polygon*& polygon);
    static PointVector RemoveEqualPoint_P(const PointVector& points);
    static PointVector RemoveEqualPoint_P(const LineString* line);
    static LineString* RemoveEqualPoint_N(const LineString* line);
    static Polygon* RemoveEqualPoint_N(const Polygon* polygon);

    // ---- Near points (closer than d to the last kept point) ------------------
    static bool ExistNearPoint(const PointVector& points, double d);
    static bool ExistNearPoint(const LineString* line, double d);
    static bool ExistNearPoint(const Polygon* polygon, double d);
    static void RemoveNearPoint(LineString*& line, double d);
    static void RemoveNearPoint(Polygon*& polygon, double d);
    static PointVector RemoveNearPoint_P(const PointVector& points, double d);
    static PointVector RemoveNearPoint_P(const LineString* line, double d);
    static LineString* RemoveNearPoint_N(const LineString* line, double d);
    static Polygon* RemoveNearPoint_N(const Polygon* polygon, double d);

    // ---- Doubled-back segments (sharp corners of angle PI) ---------------------
    static bool ExistDuplicateSegment(const PointVector& points);
    static bool ExistDuplicateSegment(const LineString* line);
    static bool ExistDuplicateSegment(const Polygon* polygon);
    static void DeleteDuplicateSegment(LineString*& line);
    static void DeleteDuplicateSegment(Polygon*& polygon);
    static PointVector DeleteDuplicateSegment_P(const PointVector& points);
    static PointVector DeleteDuplicateSegment_P(const LineString* line);
    static LineString* DeleteDuplicateSegment_N(const LineString* line);
    static Polygon* DeleteDuplicateSegment_N(const Polygon* polygon);

    // ---- Sharp corners (deflection at least the angle) -----------------------
    static bool ExistSharpCornerPoint(const PointVector& points, double angle, double length, double area);
    static bool ExistSharpCornerPoint(const LineString* line, double angle, double length, double area);
    static bool ExistSharpCornerPoint(const Polygon* polygon, double angle, double length, double area);
    static void RemoveSharpCornerPoint(LineString*& line, double angle, double length, double area);
    static void RemoveSharpCornerPoint(Polygon*& polygon, double angle, double length, double area);
    static PointVector RemoveSharpCornerPoint_P(const PointVector& points, double angle, double length, double area);
    static PointVector RemoveSharpCornerPoint_P(const LineString* line, double angle, double length, double area);
    static LineString* RemoveSharpCornerPoint_N(const LineString* line, double angle, double length, double area);
    static Polygon* RemoveSharpCornerPoint_N(const Polygon* polygon, double angle, double length, double area);

    // ---- Smooth corners (deflection at most the angle) -----------------------
    static bool ExistSmoothCornerPoint(const PointVector& points, double angle, double length, double area);
    static bool ExistSmoothCornerPoint(const LineString* line, double angle, double length, double area);
    static bool ExistSmoothCornerPoint(const Polygon* polygon, double angle, double length, double area);
    static void RemoveSmoothCornerPoint(LineString*& line, double angle, double length, double area);
    static void RemoveSmoothCornerPoint(Polygon*& polygon, double angle, double length, double area);
    static PointVector RemoveSmoothCornerPoint_P(const PointVector& points, double angle, double length,
                                                 double area);
    static PointVector RemoveSmoothCornerPoint_P(const LineString* line, double angle, double length, double area);
    static LineString* RemoveSmoothCornerPoint_N(const LineString* line, double angle, double length, double area);
    static Polygon* RemoveSmoothCornerPoint_N(const Polygon* polygon, double angle, double length, double area);

    // ---- Self-intersections ----------------------------------------------------
    // Segment pairs (i, j) with j >= i + 2 and segment i not shorter than ZERO
    // in x and y; the last segment touching the first one's start exactly
    // (the closing point of a ring) is no crossing. The first crossing is the
    // one of least i, then least j. Candidate pairs come from a grid of the
    // segment boxes (a sweep when many segments are long), so long lines do
    // not test every pair.

    // Touching counts; parallel pairs only when one's end lies on the other.
    // False for null and below four points.
    static bool ExistSelfIntersect(const PointVector& points);
    static bool ExistSelfIntersect(const LineString* line);
    static bool ExistSelfIntersect(const Polygon* polygon);
    // Every crossing point, once per crossing pair, in pair order.
    static PointVector SelfIntersectPoints(const PointVector& points);
    // The first crossing point and its segment indexes; (MAXVALUE, MAXVALUE)
    // and -1, -1 when the list has none.
    static Point FirstSelfIntersection(const PointVector& points, int& i, int& j);
    // Opens crossings one at a time, first crossing first: the loop between
    // the two segments is reversed and the line leaves segment i at d before
    // the crossing point (the middle of the piece when d does not fit). Equal
    // points and doubled-back segments are removed before each search.
    // Three points or fewer come back unchanged; with d <= 0 nothing can be
    // opened and the equal-point-cleaned input comes back. The passes end when
    // no crossing is left, when a crossing cannot be opened (its crossing
    // point is its segment's start) or after a bound of passes.
    static void RemoveSelfIntersect(LineString*& line, double d);
    static void RemoveSelfIntersect(Polygon*& polygon, double d);
    static PointVector RemoveSelfIntersect_P(const PointVector& points, double d);
    static PointVector RemoveSelfIntersect_P(const LineString* line, double d);
    static LineString* RemoveSelfIntersect_N(const LineString* line, double d);
    static Polygon* RemoveSelfIntersect_N(const Polygon* polygon, double d);
};

// The corner families on a point list: sharp selects the sharp test
// (deflection at least the angle), else the smooth one (at most). The
// closing vertex of a closed list of four points or more is tested too.
bool ExistCornerPoint(const GeoSpatialEdit::PointVector& points, double angle, bool sharp, double length,
                      double area);
// Each vertex is judged against the last kept point before it; a closing
// corner is cut by re-closing the list at its old second point.
GeoSpatialEdit::PointVector RemoveCornerPoint_P(const GeoSpatialEdit::PointVector& points, double angle, bool sharp,
                                                double length, double area);

} // namespace SpatialCalc
} // namespace Vel
