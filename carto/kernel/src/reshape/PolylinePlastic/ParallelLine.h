#pragma once

// The line parallel to a line string or ring at a signed distance: one offset
// point per vertex (perpendicular at open ends, mitred at corners), then a
// crossing pass and an approach pass that cut out the loops an offset forms
// where the distance exceeds what the line's bends allow.

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

struct ParallelLineOutcome {
    // The approach pass stopped at its run cap before a run changed nothing.
    bool approachCapped = false;
    // Runs of the approach pass made.
    int approachRuns = 0;
};

// A new line string owned by the caller, or null for a null line, fewer than
// two vertices or fewer than two result points. d >= 0 offsets to the left
// of the (oriented) line, d < 0 to the right by |d|.
Geometries::LineString* buildParallelLine(const Geometries::LineString* line, double d,
                                          ParallelLineOutcome* outcome = nullptr);

// The mitre of a corner is clamped to this many times |d| along the
// bisector (the default mitre limit of GEOS offsets).
constexpr double kParallelMitreLimit = 5.0;

} // namespace CartoKernel
} // namespace Vel
