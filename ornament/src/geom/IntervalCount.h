#pragma once

// Whole intervals in a quotient, as a 32-bit count. A quotient that is not
// a number, infinite (an interval of 0) or beyond the 32-bit range has no
// such count, and converting it would be undefined: the callers then make
// nothing.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Vel {
namespace OrnamentKernel {

inline bool truncatedCount(double quotient, std::int32_t& count)
{
    if (!std::isfinite(quotient))
        return false;
    const double truncated = std::trunc(quotient);
    if (truncated > static_cast<double>(std::numeric_limits<std::int32_t>::max()) ||
        truncated < static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return false;
    count = static_cast<std::int32_t>(truncated);
    return true;
}

} // namespace OrnamentKernel
} // namespace Vel
