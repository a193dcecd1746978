#pragma once

// One burnt part of a geometry: the chain of grid cells of a point, a line,
// a ring or one ring of a polygon, in the order burnt.

#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace PixelTrace {

// (column, row). Signed: a vertex left of or below the grid's minimum corner
// lies in a cell of negative index and is traced back like any other.
typedef std::pair<std::int64_t, std::int64_t> RasterCell;

struct RasterGrid {
    static constexpr char kPoint = 0;
    static constexpr char kLineString = 1;
    static constexpr char kLinearRing = 2;
    static constexpr char kExteriorRing = 3;
    static constexpr char kInteriorRing = 4;

    std::vector<RasterCell> cells;
    char kind = kPoint;
    // The feature id current when the grid was made, sign-extended from its
    // 32 bits.
    std::int64_t featureID = 0;
};

} // namespace PixelTrace
} // namespace Vel
