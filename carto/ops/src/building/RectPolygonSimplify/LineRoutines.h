#pragma once

// The line routines that every case of the right-angle simplifier shares:
// neighbour indices that wrap over a ring's repeated point, the measures of
// point lists, the one vertex-range edit that keeps a ring closed, and the
// removal of near-collinear vertices.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}

namespace CartoKernel {
namespace RectLine {

using Points = Geometries::GeoVectorT<Geometries::Point>;

// The absent optional point.
inline Geometries::Point noPoint() { return Geometries::Point(1e60, 1e60); }
inline bool isNoPoint(const Geometries::Point& p) { return p.getX() == 1e60; }

// Closed when it is a ring or its end points coincide exactly.
bool isClosedLine(const Geometries::LineString* line);

int prevVertexIndex(const Geometries::LineString* line, bool closed, int i);
int nextVertexIndex(const Geometries::LineString* line, bool closed, int i);
// The same neighbours for a line of count points.
int prevVertexIndex(int count, bool closed, int i);
int nextVertexIndex(int count, bool closed, int i);
// The four indices of the unit of vertex i (P1 = vertex i) on a line of
// count points, wrapping over a ring's repeated point; false, the indices
// left -1, where the unit leaves an open line or i is no vertex.
bool unitIndices(int count, bool closed, int i, int idx[4]);

// Angle at the vertex between the directions to a and b, in [0, pi].
double vertexAngle(const Geometries::Point& at, const Geometries::Point& a, const Geometries::Point& b);

// The foot of p on the infinite line through a and b.
Geometries::Point footOnLine(const Geometries::Point& p, const Geometries::Point& a, const Geometries::Point& b);
// The side of c to the directed line a -> b: 1 left, 2 right, 3 on the
// segment, 0 on the line outside it.
int sideOf(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c);

// Absolute shoelace area of the first count points.
double cacPointsArea(const Points& points, std::size_t count);
double cacPointsArea(std::initializer_list<Geometries::Point> points);
// Sum of the edges, the last one only when includeLast is set.
double cacPointsLength(const Points& points, bool includeLast);
// Length (DealStyle bit 0x1) or area (0 below four points).
double cacPointsMeasure(const Points& points, std::uint64_t dealStyle, bool includeLast);
double cacPointsMeasure(std::initializer_list<Geometries::Point> points, std::uint64_t dealStyle);
// The measure of a whole closed line: perimeter with its closing edge, or
// area; 0 for an open line.
double ringMeasure(const Geometries::LineString* line, bool closed, std::uint64_t dealStyle);
double ringArea(const Geometries::LineString* line, bool closed);

// The vertices strictly between first and last replaced by the point (none
// for the absent point); last <= first runs across a ring's end. A closed
// line stays closed. False only for a null line.
bool replaceVertexRange(int first, int last, const Geometries::Point& point, Geometries::LineString*& line);

// Near-collinear vertices removed, smallest deflection first (the first
// such vertex on a tie), while it is within the tolerance. A line left with
// fewer than two (open) or four (closed) points is destroyed and the pointer
// nulled. False only for a null line.
bool removeSameLinePoints(Geometries::LineString*& line, double tolerance);

// The indices of a run found again after earlier edits moved the vertices:
// each recorded point looked up among the line's current points (the
// closing point included), the lowest index where it still stands; points
// no longer present are skipped.
std::vector<int> renewRunIndices(const Geometries::LineString* line, const Points& recorded);

// The positions where flipped corners were placed, with the corner flag of
// each flip, for one call of a right-angled step pass: a corner standing at
// a registered position moves again only by a flip of the same kind, which
// then inverts the record, so no corner is flipped to and fro for ever.
class MovedCorners {
public:
    MovedCorners();
    ~MovedCorners();
    MovedCorners(const MovedCorners&) = delete;
    MovedCorners& operator=(const MovedCorners&) = delete;
    // Whether the flip that moves the corner at `moving` to `placed` may
    // stand; the register is updated either way.
    bool admit(const Geometries::Point& moving, const Geometries::Point& placed, bool firstCorner);

private:
    struct Tree;
    std::unique_ptr<Tree> m_tree;
    std::vector<bool> m_bits;
};

// Whether a closed line keeps three distinct vertices, an open one two
// points: what an edit must leave for the line to stay a line.
bool keepsShape(const Points& points, bool closed);

// The redundant-vertex clean-up every scan starts with; false when the line
// degenerated and was destroyed (the pointer is null then).
bool removeRedundancy(Geometries::LineString*& line, double tolerance);
// Both clean-ups a scan starts with, redundant vertices then near-collinear
// ones; false when the line degenerated (the pointer is null then).
bool cleanLine(Geometries::LineString*& line, double redundancyTolerance, double sameLineAngle);
// A line's coordinates as they stood before an edit: plain pairs, cheap to
// take again each time.
struct XY {
    double x, y;
};
using Coords = std::vector<XY>;
void takeCoords(const Points& points, Coords& out);
bool sameCoords(const Points& points, const Coords& coords);

// The lengths of the common head and tail of a line's points and what they
// were, the tail taken from what the head leaves: between them lies what an
// edit changed.
void commonEnds(const Points& now, const Coords& before, int& head, int& tail);
// The same clean-ups of a line that was `clean` (what the last clean-up
// left) before an edit changed it in one place: only the changed vertices
// and their neighbours are asked, with the same result as cleanLine. A null
// `clean` asks every vertex.
bool cleanLineAfterEdit(Geometries::LineString*& line, double redundancyTolerance, double sameLineAngle,
    const Coords* clean);

} // namespace RectLine
} // namespace CartoKernel
} // namespace Vel

namespace Vel {
namespace CartoKernel {
namespace RectLine {

// The bound of a pass whose scans need not shrink the line (a corner fill
// adds a vertex; a slide restarts after each move): a few times the vertex
// count on entry. Hitting it ends the pass with the line as it stands and
// leaves the reason in StoreCore::LastError.
class ScanBound {
public:
    ScanBound(const char* pass, std::uint64_t points);
    // False, with the reason left, once the bound is spent.
    bool next();

private:
    const char* m_pass;
    std::uint64_t m_left;
};

} // namespace RectLine
} // namespace CartoKernel
} // namespace Vel
