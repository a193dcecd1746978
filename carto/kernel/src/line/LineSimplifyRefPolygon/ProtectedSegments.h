#pragma once

// Protected segments of the line simplification against reference
// geometries: where an offending part of a simplified line lies on the
// input line, how ranges are merged, and the strip beside a reference line.
// Functions of the library, not exported.

#include <CartoKernel/line/LineSimplifyRefPolygon.h>

#include <Geometries/LineString.h>

#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class Point;
} // namespace Geometries

namespace CartoKernel {
namespace RefSimplify {

class ReferenceSegments;

typedef LineSimplifyRefPolygon::SegmentList SegmentList;

// The index of the line's last vertex (-1 for an empty line).
inline int lastIndex(const Geometries::LineString* line)
{
    return static_cast<int>(line->getPointsCount()) - 1;
}

// The point of the line nearest to the point, with the index of the
// segment that holds it (the later segment on ties, so a vertex belongs to
// the segment it starts). False for a line of fewer than two vertices.
bool nearestOnLine(const Geometries::LineString* line, const Geometries::Point& point, Geometries::Point& nearest,
                   int& segment);

// The squared distance from the point to the box of segment a-b.
double boxDistance2(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& point);

// The point of segment a-b nearest to the point (an end exactly when the
// projection falls on or beyond it), and its squared distance.
double footOnSegment(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& point,
                     Geometries::Point& foot);

// Whether segment a-b holds no point within `reach` of the point that lies
// farther than `tie` from the nearest point found.
bool footIsClear(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& point,
                 const Geometries::Point& nearest, double reach, double tie);

// Whether the nearest point found by nearestOnLine stands clear: no other
// point of the line lies within `tie` of its distance unless it lies within
// `tie` of it. A point near such a tie could be given elsewhere by a
// rounding of its coordinates.
bool nearestIsClear(const Geometries::LineString* line, const Geometries::Point& point,
                    const Geometries::Point& nearest, double tie);

// The vertex of the input line that a point of an offending part stands
// for: the start vertex of the segment nearest to it, or that segment's end
// vertex when the point lies nearer to that.
bool nearestVertex(const Geometries::LineString* line, const Geometries::Point& point, int& index);
// index names the segment nearest to the point; it moves on to the
// segment's end vertex when the point lies nearer to that than to its start.
void preferNearerEnd(const Geometries::LineString* line, const Geometries::Point& point, int& index);

// Appends the range of an offending part with end vertices a and b on a
// closed line: (low, high) when the part runs beside the segments between
// them, else the two ranges (high, last) and (0, low) over the closing
// vertex. Close indexes (at most 2 apart) give (low, high); a part whose
// middle cannot be placed keeps (a, b). The middle is placed over
// `lineSegments` when given (an index of the line alone, same answers).
void cacClosedLineSegment(const Geometries::LineString* line, const Geometries::LineString* part, int a, int b,
                          SegmentList& out, const ReferenceSegments* lineSegments = nullptr);

// Sorts the ranges and joins each range that starts within its predecessor
// and ends at or after its end (a range wholly inside its predecessor stays
// apart). True when anything was joined.
bool mergeNoSimplifySegment(SegmentList& segments);

// Which stretches between consecutive vertices of a line (vertex indexes
// 0..last) the ranges added so far cover: full once their union is the
// whole line. Each stretch is marked once, so adding is near linear in all.
class RangeCover {
public:
    explicit RangeCover(int last);
    // Covers the stretches of first..last (nothing when first >= last).
    void add(int first, int last);
    bool full() const { return m_left == 0; }

private:
    // The first stretch at or after the one given that is not covered.
    int open(int stretch);

    std::vector<int> m_next;
    int m_left;
};

// The ring between a reference line and its offset curve (the curve run
// back from the line's end); a ring offset is taken as it is. Null unless
// the offset is a line or a ring.
Geometries::LinearRing* buildStripRing(const Geometries::LineString* reference, const Geometries::Geometry* offset);

} // namespace RefSimplify
} // namespace CartoKernel
} // namespace Vel
