#ifndef VEL_MATHEMATICS_MATHCONSTANTS_H
#define VEL_MATHEMATICS_MATHCONSTANTS_H

// Compile-time values behind the MathT constants and the Vector3T limits.
// Being constant expressions, the library's constants are constant-initialised
// (fixed before any code runs), which keeps them independent of the order in
// which libraries run their static constructors.

#include <cstdint>
#include <limits>

namespace Vel {
namespace Mathematics {
namespace Internal {

// Limits: machine epsilon, smallest positive normal, largest finite value.
template <class T>
struct RealLimits
{
    static constexpr T EPSILON = std::numeric_limits<T>::epsilon();
    static constexpr T MIN_REAL = std::numeric_limits<T>::min();
    static constexpr T MAX_REAL = std::numeric_limits<T>::max();
    static constexpr T INF = std::numeric_limits<T>::infinity();
};

// The integer instances carry the 32-bit limits for int and long alike
// (long is 64-bit here but keeps the values of the 32-bit type).
template <class T>
struct IntegerLimits
{
    static constexpr T EPSILON = 0;
    static constexpr T MIN_REAL = static_cast<T>(std::numeric_limits<std::int32_t>::min());
    static constexpr T MAX_REAL = static_cast<T>(std::numeric_limits<std::int32_t>::max());
    static constexpr T INF = 0;
};

template <>
struct IntegerLimits<short>
{
    static constexpr short EPSILON = 0;
    static constexpr short MIN_REAL = std::numeric_limits<short>::min();
    static constexpr short MAX_REAL = std::numeric_limits<short>::max();
    static constexpr short INF = 0;
};

template <class T>
struct Limits : RealLimits<T>
{
};
template <>
struct Limits<int> : IntegerLimits<int>
{
};
template <>
struct Limits<short> : IntegerLimits<short>
{
};
template <>
struct Limits<long> : IntegerLimits<long>
{
};

// pi is 4 * atan(1) in double, stored in T; the derived values are computed
// in T from that stored value (single precision for float).
template <class T>
struct Constants
{
    static constexpr T PI = static_cast<T>(3.14159265358979323846264338327950288);
    static constexpr T PI_TWO = PI * T(2);
    static constexpr T PI_HALF = PI * T(0.5);
    static constexpr T PI_QUARTER = PI * T(0.25);
    static constexpr T PI_RECIPROCAL = T(1) / PI;
    static constexpr T DEGTORAD = PI / T(180);
    static constexpr T RADTODEG = T(180) / PI;
    static constexpr T LN2 = static_cast<T>(0.693147180559945309417232121458176568);
    static constexpr T LN10 = static_cast<T>(2.30258509299404568401799145468436421);
    static constexpr T LN2_RECIPROCAL = T(1) / LN2;
    static constexpr T LN10_RECIPROCAL = T(1) / LN10;
};

} // namespace Internal
} // namespace Mathematics
} // namespace Vel

#endif
