#pragma once

// The stateless geometry toolbox of the contour steps: side-of-line and
// angle tests, the self-intersection test of a contour line, small point and
// list utilities, the characteristic vertices of a ring or a line (a
// Douglas-Peucker selection that keeps vertex indices) and four line
// simplifiers (Li-Openshaw circles, radial circles, gradual triangle areas,
// and the improved form that simplifies monotone pieces separately).
//
// Routines report no errors: degenerate input gives a copy of the input, an
// empty list or a default point. Every new line belongs to the caller
// (GeometryFactory::destoryGeometry).

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Line.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}

namespace IsolineKernel {

class Contour_Algorithm {
public:
    using IndexList = std::vector<std::uint64_t>;
    // A simplifier of a line at a tolerance: a new line owned by the caller.
    using LineSimplifier = Geometries::LineString* (*)(const Geometries::LineString*, double);

    Contour_Algorithm() = default;
    Contour_Algorithm& operator=(const Contour_Algorithm&) = default;
    ~Contour_Algorithm() = default;

    // ---- Side and angle tests ----------------------------------------------
    // p1 and p2 lie strictly on the same side of the line through a and b (a
    // point on the line is on no side).
    static bool isOnTheSameSide(const Geometries::Point* p1, const Geometries::Point* p2, const Geometries::Point* a,
                                const Geometries::Point* b);
    static bool isOnTheSameSide(const Geometries::Point& p1, const Geometries::Point& p2, const Geometries::Point& a,
                                const Geometries::Point& b);
    static bool isOnTheSameSide(const Geometries::Point& p1, const Geometries::Point& p2, const Geometries::Line& line);
    static bool isOnTheSameSide(const Geometries::Point* p1, const Geometries::Point* p2, const Geometries::Line& line);
    // 1 when p0 lies on the right of p2->p1 (D < 0), 0 on the left, -1 on the
    // line.
    static int calculatePointLineSide(const Geometries::Point& p0, const Geometries::Point& p1,
                                      const Geometries::Point& p2);
    // p2 against the directed segment p0->p1: 1 left, 2 right, 3 strictly
    // inside the segment, 0 otherwise (collinear outside, on an end point,
    // degenerate segment).
    static int leftOrRight(const Geometries::Point& p0, const Geometries::Point& p1, const Geometries::Point& p2);
    // p lies strictly inside the angle a-apex-b; a point on a ray is outside.
    static bool isInsideAngle(const Geometries::Point& apex, const Geometries::Point& a, const Geometries::Point& b,
                              const Geometries::Point& p);

    // ---- Self-intersection ---------------------------------------------------
    // True when the line crosses itself: two segments cross in their
    // interiors, or a vertex lies on an earlier segment with its neighbours
    // on both sides of it. Touching and turning back is no crossing, nor are
    // the touching ends of a closed line. tolerance decides when a meeting
    // point is a segment's end point.
    static bool isSelfIntersect(const Geometries::LineString* line, double tolerance);

    // ---- Small utilities -------------------------------------------------------
    static Geometries::Point getMiddlePoint(const Geometries::Point& a, const Geometries::Point& b);
    // The azimuth (degrees clockwise from north) from the mean of vertices 1
    // to n-1 towards vertex 0; from the origin for a line of one vertex.
    static double getLineAzimuth(const Geometries::LineString* line);
    // A point on the segment's perpendicular bisector: 1 off the midpoint
    // for an axis-parallel segment, 1000 off it otherwise.
    static Geometries::Point calculatePerpendicularBisectorPoint(const Geometries::LineSegment& segment);
    // Where the ray p1->p2 meets the segment p3-p4; found tells whether it
    // does (a default point when not).
    static Geometries::Point calculatePointOnTwoLine(const Geometries::Point& p1, const Geometries::Point& p2,
                                                     const Geometries::Point& p3, const Geometries::Point& p4,
                                                     bool& found);
    // Removes, for each value of a in order, the first equal element of b.
    static void removeAfromB(const Algorithm::AlgorithmVectorT<int>& a, Algorithm::AlgorithmVectorT<int>& b);
    // A clone of each member of a multi line string, a clone of a line string
    // or ring, nothing for any other geometry.
    static Geometries::GeoVectorT<Geometries::LineString*> singleTheContours(const Geometries::Geometry* geometry);
    // The IDs of a text of decimal IDs each followed by a comma ("12,40,7,");
    // an empty text gives [0].
    static std::vector<int> extractIDsFromText(std::string text);

    // ---- Simplifiers -------------------------------------------------------------
    // Li-Openshaw: the midpoints of consecutive circle centres walked along
    // the line at the radius, between the two end points. A radius of 0 or
    // less gives the two end points.
    static Geometries::LineString* simplifyLineUsingOpenShawAlgorithm(const Geometries::LineString* line,
                                                                     double radius);
    // The radius of the smallest visible object for the scale denominators
    // and a visible size in map units.
    static Geometries::LineString* simplifyLineUsingOpenShawAlgorithm(const Geometries::LineString* line,
                                                                     double sourceScale, double targetScale,
                                                                     double visibleSize);
    // The first vertex, each vertex at the radius or more from the one kept
    // before it, and the last vertex; radius 0.0 means half the mean segment
    // length. A negative radius gives a copy.
    static Geometries::LineString* simplifyLineUsingCircleAlgorithm(const Geometries::LineString* line,
                                                                   double radius);
    // Removes, smallest first (the first in line order among equal areas),
    // every interior vertex whose triangle with its current neighbours has an
    // area below the threshold.
    static Geometries::LineString* simplifyLineUsingGradualAlgorithm(const Geometries::LineString* line,
                                                                    double areaThreshold);
    // Simplifies each monotone piece (getMonotoneBreakIndices) with the
    // simplifier and joins the pieces in order.
    static Geometries::LineString* simplifyLineUsingImprovedAlgorithm(const Geometries::LineString* line,
                                                                     LineSimplifier simplifier, double tolerance);

    // ---- Characteristic vertices (used by the contour steps) ------------------
    // Of a closed line whose last vertex repeats the first: 0, the vertex
    // farthest from it and the Douglas-Peucker vertices of both halves at the
    // tolerance, ascending; the closing vertex never.
    static IndexList getRingKeyIndices(const Geometries::LineString* ring, double tolerance);
    // Of a line: 0, its last vertex that differs from vertex 0 and the
    // Douglas-Peucker vertices between them, ascending.
    static IndexList getLineKeyIndices(const Geometries::LineString* line, double tolerance);
    // Appends the Douglas-Peucker vertices strictly between first and last
    // (a vertex exactly at the tolerance stays), in the order of the
    // recursive split: the farthest vertex, then those of its left range,
    // then those of its right range.
    static void splitIndexRange(const Geometries::LineString* line, std::uint64_t first, std::uint64_t last,
                                double tolerance, IndexList& indices);
    // 0, the vertices where the turning direction or the sign of the slope
    // changes (pieces at least three segments long), and the last vertex.
    static IndexList getMonotoneBreakIndices(const Geometries::LineString* line);

    // ---- Valley and ridge feature points of rings ------------------------------
    // A ring holds N stored points, its last repeating its first. The turn
    // value of cur between prev and next is E = (cur.y - prev.y)(next.x -
    // prev.x) - (cur.x - prev.x)(next.y - prev.y); E > 0 is a right turn.
    // A valley point turns against the ring's orientation (E > 0 on a
    // counter-clockwise ring, E < 0 on a clockwise one); a ridge point is
    // the complement, straight vertices included. The index forms read
    // vertices i - 1, i, i + 1 (i in 1..N-2); the point forms read the ring's
    // orientation only.
    using FeaturePoint = std::pair<Geometries::Point, int>;
    static bool isValleyPoint(std::uint64_t index, const Geometries::LinearRing* ring);
    static bool isValleyPoint(const Geometries::Point& prev, const Geometries::Point& cur,
                              const Geometries::Point& next, const Geometries::LinearRing* ring);
    static bool isRidgePoint(std::uint64_t index, const Geometries::LinearRing* ring);
    static bool isRidgePoint(const Geometries::Point& prev, const Geometries::Point& cur,
                             const Geometries::Point& next, const Geometries::LinearRing* ring);
    // The characteristic vertices at the tolerance that turn right (E > 0,
    // neighbours modulo N - 1) at an angle strictly below maxAngle, whatever
    // the orientation; ascending.
    static IndexList getValleyPoints(const Geometries::LinearRing* ring, double tolerance, double maxAngle);
    // The same test on every stored point, neighbours modulo N.
    static IndexList getValleyPoints(const Geometries::LinearRing* ring, double maxAngle);
    // The characteristic vertices that are ridge points by orientation.
    static IndexList getRidgePoints(const Geometries::LinearRing* ring, double tolerance);
    // The bend weight dPrev * angle * dNext / (dPrev + dNext) of a vertex
    // (not a number when both arms have zero length).
    static double vertexBendWeight(const Geometries::Point& prev, const Geometries::Point& cur,
                                   const Geometries::Point& next);
    // The valley point of ring b that matches vertex index of ring a: among
    // the run of consecutive valley candidates of b around the nearest one,
    // the best by bend weight, direction against the bisector at the vertex
    // and distance. Vertex 0 of a takes vertex N - 2 as its previous
    // neighbour. (default point, -1) when b has no candidate or the index is
    // outside 0..N-2 of a.
    static FeaturePoint calculateFeaturePoint(std::uint64_t index, const Geometries::LinearRing* a,
                                              const Geometries::LinearRing* b, double directionWeight,
                                              double bendWeight, double distanceWeight, double tolerance,
                                              double maxAngle);
    // The same against valley candidates of b found before (getValleyPoints
    // of b at the tolerance and maxAngle), for callers that match many
    // vertices on one ring.
    static FeaturePoint calculateFeaturePoint(std::uint64_t index, const Geometries::LinearRing* a,
                                              const Geometries::LinearRing* b, const IndexList& candidates,
                                              double directionWeight, double bendWeight, double distanceWeight);
    // The positions [first, last] of the longest block of consecutive vertex
    // indices in candidates around position nearest.
    static std::pair<std::size_t, std::size_t> consecutiveRun(const IndexList& candidates, std::size_t nearest);
    // The first stored point of largest bend weight (neighbours modulo N).
    static std::uint64_t calculateStartFeaturePoint(const Geometries::LinearRing* ring);
};

} // namespace IsolineKernel
} // namespace Vel
