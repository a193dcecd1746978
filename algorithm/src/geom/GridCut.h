#pragma once

// The cut of a coordinate to a grid cell (GeometryUtil::cutToCell), inline:
// the conversion to Clipper's integers runs it for every coordinate of every
// path, and the out-of-line call cost as much as the cut.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vel {
namespace Algorithm {
namespace GridCut {

// The gap from a finite magnitude to the next double above it, as
// nextafter(magnitude, DBL_MAX) - magnitude gives it. A normal magnitude
// whose exponent leaves a normal gap has the gap 2^(exponent - 52), which is
// read off its bits; zero and the tiny rest go to nextafter.
inline double ulpAbove(double magnitude)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const std::uint64_t exponent = bits >> 52;
    if (exponent <= 52 || exponent >= 0x7FF)
        return std::nextafter(magnitude, DBL_MAX) - magnitude;
    const std::uint64_t gapBits = (exponent - 52) << 52;
    double gap = 0.0;
    std::memcpy(&gap, &gapBits, sizeof gap);
    return gap;
}

// The integer nearest to value in the current rounding mode, as
// std::nearbyint gives it, without the library call. Below 2^52 the sum
// with 2^52 of the value's sign lands where one unit is the step, so the sum
// rounds to an integer and taking 2^52 off again is exact; from 2^52 on
// every double is an integer already. A zero result may lose the sign
// nearbyint keeps, which no caller reads (a cut to zero is +0).
inline double nearestInteger(double value)
{
    const double shift = 4503599627370496.0; // 2^52
    if (!(std::fabs(value) < shift))
        return value;
    return value >= 0.0 ? (value + shift) - shift : (value - shift) + shift;
}

// Whether cells can be cut at this scale at all.
inline bool usableScale(double scale)
{
    return scale > 0.0 && std::isfinite(scale);
}

// The cell of value at a usable scale; false when the value is not finite
// or its cell leaves the range of a signed 64-bit integer.
inline bool cellAtScale(double value, double scale, std::int64_t& cell)
{
    if (!std::isfinite(value))
        return false;
    const double scaled = value * scale;
    // 2^63: the first magnitude that no signed 64-bit integer holds.
    const double int64Limit = 9223372036854775808.0;
    if (!(std::fabs(scaled) < int64Limit))
        return false;
    // A value on the grid (0.29 at scale 100) may come out of the product a
    // few ulps below its grid line (28.999999999999996); it stays on the line.
    // Everything else is truncated toward zero.
    // The nearest integer stays below the limit: below 2^52 it is at most
    // 2^52, above it is the value itself. The conversion truncates toward
    // zero.
    const double nearest = nearestInteger(scaled);
    const double guard = 4.0 * ulpAbove(std::fabs(nearest));
    cell = static_cast<std::int64_t>(std::fabs(scaled - nearest) <= guard ? nearest : scaled);
    return true;
}

} // namespace GridCut
} // namespace Algorithm
} // namespace Vel
