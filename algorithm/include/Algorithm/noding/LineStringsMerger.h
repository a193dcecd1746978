#pragma once

// Joins line pieces that meet end to end into one line. The pieces go
// through a planar topology (split at crossings, close nodes snapped within
// the tolerance, arcs joined through nodes of degree two); of the arc graph
// that is left, the longest arc-simple path between the two longest
// dangling end arcs becomes the result, so side branches are dropped.

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace Algorithm {

class LineStringsMerger {
public:
    LineStringsMerger() = default;
    LineStringsMerger(const LineStringsMerger&) = default;
    LineStringsMerger& operator=(const LineStringsMerger&) = default;
    ~LineStringsMerger() = default;

    // A new line owned by the caller, running in the direction of the first
    // end arc; null when no usable line is given or no path joins the two
    // chosen ends. Null entries are skipped; the input is not changed. A
    // tolerance of 0 or below joins only ends that meet exactly.
    static Geometries::LineString* mergeLineStrings(const Geometries::GeoVectorT<Geometries::LineString*>& lines,
                                                    double tolerance);
};

} // namespace Algorithm
} // namespace Vel
