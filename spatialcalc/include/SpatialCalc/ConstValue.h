#pragma once

// The tolerances shared by the static planar calculations of SpatialCalc and
// of the road-topology helpers built on them. The values are fixed: every
// caller sees the same tolerances for the life of the process.

namespace Vel {
namespace SpatialCalc {

class ConstValue {
public:
    ConstValue() = delete;

    // Coordinate tolerance: two points are equal when |dx| and |dy| are
    // both below it.
    static constexpr double ZERO = 1e-8;
    // Zero test of cross products (collinearity, sides, parallelism) and of
    // the squared foot distance that snaps doubtful cross products.
    static constexpr double MINZERO = 1e-16;
    // Upper end of the band of doubtful cross products.
    static constexpr double MAXZERO = 0.001;
    static constexpr double PI = 3.141592653589793;
    static constexpr double MINVALUE = -9999999999.0;
    // "Nothing there": the result of a nearest search without any candidate
    // and of a null or unsupported geometry; as a limit it switches the
    // limit off.
    static constexpr double MAXVALUE = 9999999999.0;
};

} // namespace SpatialCalc
} // namespace Vel
