#pragma once

// How the jump drawing cuts one long conflict stretch: the number, length
// and spacing of its pieces, and the sub-lines between distances along a
// line.

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace RefineOps {

struct JumpLineDeleter {
    void operator()(Geometries::LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};

// The point at the distance along the line (clamped to its ends).
Geometries::Point jumpPointAtDistance(const Geometries::LineString& line, double distance);
// The part of the line between the two distances: the point at from, the
// vertices between, the point at to. Null when fewer than two points remain.
Geometries::LineString* jumpSubLine(const Geometries::LineString& line, double from, double to);

// Where the pieces of a stretch of length l lie: piece i from i (p + g) to
// i (p + g) + p, the last one running on to the stretch's end.
struct JumpLayout {
    int count = 0;
    double piece = 0;
    double gap = 0;
    // One arched piece over the whole stretch (offset mode only).
    bool arched = false;
    // One piece centred on the stretch (along-line mode only).
    bool centred = false;
};

// unit is the symbol length L (ground units), times the stretch threshold
// in units (a stretch is long from L x times + L), jumpTimes the largest
// piece count (at least 2). offsetMode: line-line jumps; else the on-line
// pieces of line-polygon mode.
JumpLayout jumpLayoutOf(double length, double unit, double times, int jumpTimes, bool offsetMode);

// The (from, to) distances of the pieces of the layout.
std::vector<std::pair<double, double>> jumpPieceRanges(const JumpLayout& layout, double length, double unit);

} // namespace RefineOps
} // namespace Vel
