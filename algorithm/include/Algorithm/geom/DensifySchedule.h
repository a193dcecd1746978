#ifndef VEL_ALGORITHM_GEOM_DENSIFYSCHEDULE_H
#define VEL_ALGORITHM_GEOM_DENSIFYSCHEDULE_H

// Where densifying puts its points on one segment p -> q (neither end
// included), as rates along the segment in increasing order: a segment no
// longer than step * minFactor gets none; one shorter than step * maxFactor
// (when that exceeds the minimum) gets its midpoint; a longer one gets a
// point every step, and the midpoint of a remainder that falls between the
// two limits. Callers place each point themselves, on whatever vertex type
// they hold, so every densification follows the same schedule.

#include <cmath>

namespace Vel {
namespace Algorithm {

// The schedule of one segment: its whole steps (a point every step from
// the start, at rates k * step / length for k = 1 .. steps) and the rate of
// the one point after them (the segment's midpoint when it has no steps,
// else the midpoint of the remainder), below 0 when there is none.
struct DensifySegment {
    double length = 0.0;
    double steps = 0.0;
    double lastRate = -1.0;
};

// squaredLength is |pq|².
inline DensifySegment densifySegment(double squaredLength, double step, double minFactor, double maxFactor)
{
    DensifySegment segment;
    const double lo = step * minFactor;
    const double hi = step * maxFactor;
    if (squaredLength <= lo * lo)
        return segment;
    if (hi * hi > lo * lo && squaredLength < hi * hi) {
        segment.lastRate = 0.5;
        return segment;
    }
    segment.length = std::sqrt(squaredLength);
    // Counted in double: a tiny step must not overflow an int conversion.
    const double m = std::trunc(segment.length / step - 1.0);
    segment.steps = m >= 1.0 ? m : 0.0;
    if (hi * hi > lo * lo) {
        const double remainder = segment.length - segment.steps * step;
        if (lo < remainder && remainder < hi)
            segment.lastRate = 1.0 - remainder / (2.0 * segment.length);
    }
    return segment;
}

// emit(rate) is called once for each point, in increasing order.
template <typename Emit>
void densifyRates(double squaredLength, double step, double minFactor, double maxFactor, Emit&& emit)
{
    const DensifySegment segment = densifySegment(squaredLength, step, minFactor, maxFactor);
    for (double i = 1.0; i <= segment.steps; i += 1.0)
        emit(i * step / segment.length);
    if (segment.lastRate >= 0.0)
        emit(segment.lastRate);
}

// How many points densifyRates gives the segment, counted without them.
inline double densifyCount(double squaredLength, double step, double minFactor, double maxFactor)
{
    const DensifySegment segment = densifySegment(squaredLength, step, minFactor, maxFactor);
    return segment.steps + (segment.lastRate >= 0.0 ? 1.0 : 0.0);
}

} // namespace Algorithm
} // namespace Vel

#endif
