#pragma once

// The strip rings beside reference lines, kept for the stretches met
// lately: neighbouring lines simplified one after the other ask for the
// same strip of a shared neighbour, and the offset curve under a strip is
// the costly part. A strip is a function of the stretch's vertices and the
// offset only, so a kept one is the same as a new one. Functions of the
// library, not exported.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <deque>

namespace Vel {
namespace Geometries {
class LinearRing;
} // namespace Geometries

namespace CartoKernel {
namespace RefSimplify {

class StripMemo {
public:
    StripMemo() = default;
    ~StripMemo();
    StripMemo(const StripMemo&) = delete;
    StripMemo& operator=(const StripMemo&) = delete;

    // buildStripRing of the stretch first..last of the vertices and its
    // offset curve at `distance` (a new ring the caller owns), or null.
    Geometries::LinearRing* strip(const Geometries::GeoVectorT<Geometries::Point>& vertices, std::size_t first,
                                  std::size_t last, double distance);

private:
    struct Entry {
        std::uint64_t hash;
        double distance;
        Geometries::GeoVectorT<Geometries::Point> stretch;
        Geometries::LinearRing* ring;
        std::size_t points;
    };
    // Kept until the vertices held pass this many; the oldest go first.
    static constexpr std::size_t kPointBudget = 1000000;

    std::deque<Entry> m_entries;
    std::size_t m_points = 0;
};

} // namespace RefSimplify
} // namespace CartoKernel
} // namespace Vel
