#pragma once

// The extent of a set of vertex lists, by which the benchmarks that tile a
// real layer shift each copy.

#include <Geometries/Envelope.h>

namespace BenchExtent {

// Parts: any range of ranges of points.
template <class Parts>
Vel::Geometries::Envelope extentOf(const Parts& parts)
{
    Vel::Geometries::Envelope extent;
    for (const auto& part : parts)
        for (const auto& p : part)
            extent.expandToInclude(p);
    return extent;
}

} // namespace BenchExtent
