#include <Mathematics/MathT.h>

#include <random>

#include "MathConstants.h"

namespace Vel {
namespace Mathematics {

#pragma push_macro("INFINITY")
#undef INFINITY
template <class T>
const T MathT<T>::EPSILON = Internal::Limits<T>::EPSILON;
template <class T>
const T MathT<T>::MIN_REAL = Internal::Limits<T>::MIN_REAL;
template <class T>
const T MathT<T>::MAX_REAL = Internal::Limits<T>::MAX_REAL;
template <class T>
const T MathT<T>::INFINITY = Internal::Limits<T>::INF;
#pragma pop_macro("INFINITY")
template <class T>
const T MathT<T>::PI = Internal::Constants<T>::PI;
template <class T>
const T MathT<T>::PI_TWO = Internal::Constants<T>::PI_TWO;
template <class T>
const T MathT<T>::PI_HALF = Internal::Constants<T>::PI_HALF;
template <class T>
const T MathT<T>::PI_QUARTER = Internal::Constants<T>::PI_QUARTER;
template <class T>
const T MathT<T>::PI_RECIPROCAL = Internal::Constants<T>::PI_RECIPROCAL;
template <class T>
const T MathT<T>::DEGTORAD = Internal::Constants<T>::DEGTORAD;
template <class T>
const T MathT<T>::RADTODEG = Internal::Constants<T>::RADTODEG;
template <class T>
const T MathT<T>::LN2 = Internal::Constants<T>::LN2;
template <class T>
const T MathT<T>::LN10 = Internal::Constants<T>::LN10;
template <class T>
const T MathT<T>::LN2_RECIPROCAL = Internal::Constants<T>::LN2_RECIPROCAL;
template <class T>
const T MathT<T>::LN10_RECIPROCAL = Internal::Constants<T>::LN10_RECIPROCAL;

namespace {

// One generator for the whole library, seeded once with a fixed seed so that
// runs repeat. Reseeding the C library generator on every call (from the
// clock) made calls within one second return the same value, and glibc's
// rand() does not stop at 32767.
std::mt19937& generator()
{
    static std::mt19937 engine(5489u);
    return engine;
}

// A draw from 0 to 32767: the top 15 bits of one 32-bit output, which are
// uniform without rejection.
double drawStep()
{
    return static_cast<double>(generator()() >> 17);
}

} // namespace

template <class T>
T MathT<T>::Random(T low, T high)
{
    const double low_ = static_cast<double>(low);
    return static_cast<T>(drawStep() / 32767.0 * (static_cast<double>(high) - low_) + low_);
}

template <class T>
T MathT<T>::Random()
{
    return static_cast<T>(drawStep() / 32767.0 * 2.0 - 1.0);
}

template <class T>
T MathT<T>::Round(T x, int decimals)
{
    const T p = static_cast<T>(std::pow(10.0, decimals));
    const T px = p * x;
    if (px >= T(-0.4) && px <= T(0.4))
        return T(0);
    // std::trunc rather than a cast to an integer type: the same value for
    // every product an integer holds, and no overflow for larger ones.
    return static_cast<T>(std::trunc(px + T(0.5))) / p;
}

template <class T>
T MathT<T>::Truncate(T x)
{
    return static_cast<T>(std::trunc(static_cast<double>(x)));
}

template class MathT<float>;
template class MathT<double>;

// The integer instances carry the limits only.
#pragma push_macro("INFINITY")
#undef INFINITY
template const int MathT<int>::EPSILON;
template const int MathT<int>::MIN_REAL;
template const int MathT<int>::MAX_REAL;
template const int MathT<int>::INFINITY;
template const short MathT<short>::EPSILON;
template const short MathT<short>::MIN_REAL;
template const short MathT<short>::MAX_REAL;
template const short MathT<short>::INFINITY;
template const long MathT<long>::EPSILON;
template const long MathT<long>::MIN_REAL;
template const long MathT<long>::MAX_REAL;
template const long MathT<long>::INFINITY;
#pragma pop_macro("INFINITY")

} // namespace Mathematics
} // namespace Vel
