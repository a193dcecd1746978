#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vel {
namespace Mathematics {

// Sign of a number or of a determinant.
enum Sign
{
    Negative = -1,
    Zero = 0,
    Positive = 1
};

// Named constants and scalar functions. MathT holds no data: every member is
// static. The float and double instances carry the constants and the
// functions; the int, short and long instances carry EPSILON, MIN_REAL,
// MAX_REAL and INFINITY only.
//
// The constants are defined inside the Mathematics library with constant
// initialisers, so they hold their values before any code of any library runs
// and no static object elsewhere depends on an initialisation order.
//
// <cmath> defines INFINITY as a macro; the member keeps its name here, so code
// that reads MathT<T>::INFINITY must do so where the macro is not defined (or
// suspend it the same way).
template <class T>
class MathT
{
public:
#pragma push_macro("INFINITY")
#undef INFINITY
    static const T EPSILON;
    static const T MIN_REAL;
    static const T MAX_REAL;
    static const T INFINITY;
#pragma pop_macro("INFINITY")
    static const T PI;
    static const T PI_TWO;
    static const T PI_HALF;
    static const T PI_QUARTER;
    static const T PI_RECIPROCAL;
    static const T DEGTORAD;
    static const T RADTODEG;
    static const T LN2;
    static const T LN10;
    static const T LN2_RECIPROCAL;
    static const T LN10_RECIPROCAL;

    MathT() {}
    MathT(const MathT&) = default;
    MathT& operator=(const MathT&) = default;

    static T Min(T a, T b) { return a < b ? a : b; }
    static T Min(T a, T b, T c) { return Min(Min(a, b), c); }
    static T Max(T a, T b) { return a > b ? a : b; }
    static T Max(T a, T b, T c) { return Max(Max(a, b), c); }
    static T Abs(T x) { return std::fabs(x); }
    // True when |a - b| is at most the tolerance (the bound is inclusive).
    static bool Equals(T a, T b, T tolerance) { return std::fabs(a - b) <= tolerance; }

    // For float every function below computes in double and rounds the
    // result to single precision.
    static T Ceil(T x) { return static_cast<T>(std::ceil(static_cast<double>(x))); }
    static T Floor(T x) { return static_cast<T>(std::floor(static_cast<double>(x))); }
    static T Log(T x) { return static_cast<T>(std::log(static_cast<double>(x))); }
    static T Log2(T x) { return Log(x) * LN2_RECIPROCAL; }
    static T Log10(T x) { return Log(x) * LN10_RECIPROCAL; }
    static T Exp(T x) { return static_cast<T>(std::exp(static_cast<double>(x))); }
    static T Sqrt(T x) { return static_cast<T>(std::sqrt(static_cast<double>(x))); }
    static T Pow(T base, T exponent)
    {
        return static_cast<T>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
    }
    static T Sin(T angle) { return static_cast<T>(std::sin(static_cast<double>(angle))); }
    static T Cos(T angle) { return static_cast<T>(std::cos(static_cast<double>(angle))); }
    static T Tan(T angle) { return static_cast<T>(std::tan(static_cast<double>(angle))); }

    // The inverse sine and cosine clamp instead of failing, so that cosines
    // computed from rounded data need no guard; a NaN takes the lower end.
    static T ArcSin(T x)
    {
        if (!(x > T(-1)))
            return -PI_HALF;
        if (x >= T(1))
            return PI_HALF;
        return static_cast<T>(std::asin(static_cast<double>(x)));
    }
    static T ArcCos(T x)
    {
        if (!(x > T(-1)))
            return PI;
        if (x >= T(1))
            return T(0);
        return static_cast<T>(std::acos(static_cast<double>(x)));
    }
    static T ArcTan(T x) { return static_cast<T>(std::atan(static_cast<double>(x))); }
    static T ArcTan2(T y, T x)
    {
        return static_cast<T>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    }

    static T Degree2Radian(T degrees) { return DEGTORAD * degrees; }
    static T Radian2Degree(T radians) { return RADTODEG * radians; }

    // Pseudo-random values from one private generator of the library, seeded
    // once: low..high with bounds, -1..1 without. The draw has 32768 steps.
    static T Random(T low, T high);
    static T Random();

    // x rounded to the given number of decimals; products within +-0.4 give 0
    // and the rest is truncated after adding one half.
    static T Round(T x, int decimals);
    // x with its fractional part removed (rounded toward zero).
    static T Truncate(T x);

    static Sign Sgn(double x) { return x > 0.0 ? Positive : (x < 0.0 ? Negative : Zero); }

    // Nearest integer, halves to even, through the bit pattern of
    // x + 1.5 * 2^52. Meaningful for |x| below 2^31.
    static int Double2Int(double x)
    {
        const double shifted = x + 6755399441055744.0;
        std::uint64_t bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
    }
};

extern template class MathT<float>;
extern template class MathT<double>;

#pragma push_macro("INFINITY")
#undef INFINITY
extern template const int MathT<int>::EPSILON;
extern template const int MathT<int>::MIN_REAL;
extern template const int MathT<int>::MAX_REAL;
extern template const int MathT<int>::INFINITY;
extern template const short MathT<short>::EPSILON;
extern template const short MathT<short>::MIN_REAL;
extern template const short MathT<short>::MAX_REAL;
extern template const short MathT<short>::INFINITY;
extern template const long MathT<long>::EPSILON;
extern template const long MathT<long>::MIN_REAL;
extern template const long MathT<long>::MAX_REAL;
extern template const long MathT<long>::INFINITY;
#pragma pop_macro("INFINITY")

} // namespace Mathematics
} // namespace Vel
