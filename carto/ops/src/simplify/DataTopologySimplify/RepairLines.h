#pragma once

// The line edits of the crossing repair after topology simplification: parts
// of lines between two indices, parts pushed across other parts, points
// offset from lines, vertices found or inserted at points, and the
// two-line detection and repair. Free of the operator: every tolerance is
// an argument.

#include <Geometries/Point.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}

namespace CartoKernel {
namespace TopoSimplifyRepair {

// The tolerances of one repair: the topology's fuzzy tolerance and
// intersection epsilon and the operator's min offset distance.
struct RepairTolerances {
    double fuzzy = 0.001;
    double epsilon = 0.00001;
    double minOffset = 0.0;
};

// What the two-line detection found.
enum IntersectKind : unsigned char { kNothing = 0, kTouch = 1, kOverlap = 2, kCrossing = 4 };

Geometries::Point midPointOf(const Geometries::Point& a, const Geometries::Point& b);
double distanceBetween(const Geometries::Point& a, const Geometries::Point& b);
double lineLength(const Geometries::LineString& line);

// The vertices from index i to j inclusive (in index order); with wrap,
// from the larger index to the last vertex and then from index 1 to the
// smaller one. Null (the caller's otherwise) when i equals j or an index is
// out of range.
Geometries::LineString* subLineBetween(const Geometries::LineString& line, std::uint64_t i, std::uint64_t j,
                                       bool wrap);

// Every interior vertex of part moved across reference to the far side, at
// the larger of minOffset and its distance. False when a part is missing,
// both are the same or minOffset is not above 0; a part of two vertices is
// left as it is.
bool pushPartAcross(Geometries::LineString* part, const Geometries::LineString* reference, double minOffset);

// The point moved by distance along the normal of the segment of the line
// it hits within tolerance: to the left of the line's direction for side 1,
// to its right for side 2. False when it hits no segment.
bool offsetPointFromLine(const Geometries::Point& point, const Geometries::LineString& line, int side,
                         double tolerance, double distance, Geometries::Point& out);

// Every vertex within 1.414 times the tolerance of the point, ascending.
bool findVertexIndices(const Geometries::LineString& line, const Geometries::Point& point, double tolerance,
                       std::vector<std::uint64_t>& indices);

// 3 when the point already is a vertex; 2 when it lay on a segment within
// the tolerance and was inserted after that segment's first vertex; 1
// otherwise. indices are those of the point.
int ensureVertexAt(Geometries::LineString& line, const Geometries::Point& point, double tolerance,
                   std::vector<std::uint64_t>& indices);

// The first part between two lines: kind 4 two crossings bounding a part on
// each line (both points inserted as vertices), 1 one meeting point, 2 an
// overlapping stretch. False, kind 0, when nothing is found.
bool detectIntersectPart(Geometries::LineString& a, std::uint64_t& a1, std::uint64_t& a2, Geometries::LineString& b,
                         std::uint64_t& b1, std::uint64_t& b2, unsigned char& kind, const RepairTolerances& tolerances);

// A's part between a1 and a2 re-shaped to the far side of B's part (B's
// part against A's when A's is a single segment); the crossing vertices are
// dropped (with dropEnds false the one at the second index is kept). False
// when nothing was moved: a repair that changes no vertex is none.
bool repairIntersectPart(Geometries::LineString& a, std::uint64_t a1, std::uint64_t a2, Geometries::LineString& b,
                         std::uint64_t b1, std::uint64_t b2, bool dropEnds, const RepairTolerances& tolerances);

// Same vertex count and vertices pairwise within the tolerance, in the same
// or in reverse order; in the reverse case a is left reversed when they
// match.
bool isSameLine(Geometries::LineString& a, const Geometries::LineString& b, double tolerance);

// -1 when both lines are single segments; otherwise the largest distance
// from an interior vertex of the line with more vertices to the other.
double maxVertexDeviation(const Geometries::LineString& a, const Geometries::LineString& b);

} // namespace TopoSimplifyRepair
} // namespace CartoKernel
} // namespace Vel
