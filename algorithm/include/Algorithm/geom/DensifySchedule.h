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

// squaredLength is |pq|²; emit(rate) is called once for each point.
template <typename Emit>
void densifyRates(double squaredLength, double step, double minFactor, double maxFactor, Emit&& emit)
{
    const double lo = step * minFactor;
    const double hi = step * maxFactor;
    if (squaredLength <= lo * lo)
        return;
    if (hi * hi > lo * lo && squaredLength < hi * hi) {
        emit(0.5);
        return;
    }
    const double length = std::sqrt(squaredLength);
    // Counted in double: a tiny step must not overflow an int conversion.
    const double m = std::trunc(length / step - 1.0);
    for (double i = 1.0; i <= m; i += 1.0)
        emit(i * step / length);
    if (hi * hi > lo * lo) {
        const double remainder = length - (m > 0.0 ? m : 0.0) * step;
        if (lo < remainder && remainder < hi)
            emit(1.0 - remainder / (2.0 * length));
    }
}

// How many points densifyRates gives the segment, from the same tests on
// the same values: whole steps counted instead of emitted one by one.
inline double densifyCount(double squaredLength, double step, double minFactor, double maxFactor)
{
    const double lo = step * minFactor;
    const double hi = step * maxFactor;
    if (squaredLength <= lo * lo)
        return 0.0;
    if (hi * hi > lo * lo && squaredLength < hi * hi)
        return 1.0;
    const double length = std::sqrt(squaredLength);
    const double m = std::trunc(length / step - 1.0);
    double count = m >= 1.0 ? m : 0.0;
    if (hi * hi > lo * lo) {
        const double remainder = length - (m > 0.0 ? m : 0.0) * step;
        if (lo < remainder && remainder < hi)
            count += 1.0;
    }
    return count;
}

} // namespace Algorithm
} // namespace Vel

#endif
