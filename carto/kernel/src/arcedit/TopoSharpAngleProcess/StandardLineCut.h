#pragma once

// The cut of the standard line at the two ends of a piece of the other line
// that crosses it: the standard line keeps the stretch between the two ends,
// and the stretches before and after become lines of their own.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {
namespace SharpAngle {

// The segments of the line that the two ends hit (within the tolerance)
// order the ends along the line. head runs from the line's start to the
// first end, middle from the first end to the second, tail from the second
// end to the line's end. False, with nothing written, when either end hits
// no segment: the line cannot be cut there.
bool cutAtPieceEnds(const Geometries::LineString* line, Geometries::Point start, Geometries::Point end,
                    double tolerance, Geometries::GeoVectorT<Geometries::Point>& head,
                    Geometries::GeoVectorT<Geometries::Point>& middle,
                    Geometries::GeoVectorT<Geometries::Point>& tail);

} // namespace SharpAngle
} // namespace CartoKernel
} // namespace Vel
