#include <Mathematics/Matrix2T.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vel {
namespace Mathematics {

template <class T>
const Matrix2T<T> Matrix2T<T>::ZERO{T(0), T(0), T(0), T(0)};
template <class T>
const Matrix2T<T> Matrix2T<T>::IDENTITY{T(1), T(0), T(0), T(1)};

namespace {

typedef unsigned __int128 Wide;

// A finite double as mantissa * 2^exponent with an integer mantissa below
// 2^53 (subnormals included).
struct Scaled
{
    std::uint64_t mantissa;
    int exponent;
};

Scaled decompose(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0)
        return Scaled{fraction, -1074};
    return Scaled{fraction | (std::uint64_t(1) << 52), biased - 1075};
}

// The exact product of two finite doubles: sign * magnitude * 2^exponent,
// the magnitude below 2^106.
struct Product
{
    int sign;
    Wide magnitude;
    int exponent;
};

Product exactProduct(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return Product{0, 0, 0};
    const Scaled sa = decompose(a);
    const Scaled sb = decompose(b);
    return Product{(a < 0.0) != (b < 0.0) ? -1 : 1, Wide(sa.mantissa) * sb.mantissa, sa.exponent + sb.exponent};
}

int bitLength(Wide v)
{
    const std::uint64_t high = static_cast<std::uint64_t>(v >> 64);
    const std::uint64_t low = static_cast<std::uint64_t>(v);
    if (high != 0)
        return 128 - __builtin_clzll(high);
    return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// -1, 0 or 1 as |p| is below, equal to or above |q|; both nonzero.
int compareMagnitudes(const Product& p, const Product& q)
{
    const int topP = bitLength(p.magnitude) + p.exponent;
    const int topQ = bitLength(q.magnitude) + q.exponent;
    if (topP != topQ)
        return topP < topQ ? -1 : 1;
    // Same leading bit position: the exponents differ by at most 105, so the
    // aligned magnitudes stay below 2^106.
    Wide a = p.magnitude;
    Wide b = q.magnitude;
    if (p.exponent > q.exponent)
        a <<= (p.exponent - q.exponent);
    else
        b <<= (q.exponent - p.exponent);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Sign of a*d - b*c, exact for every finite entry. The rounded products
// decide when they differ; when they tie, the two products are formed
// exactly from the integer mantissas (at most 106 bits each) and compared
// after aligning their exponents, so no rounding, overflow or underflow
// takes part.
//
// Reducing the rows against each other in floating point (Euclid's scheme)
// would be exact only while every intermediate value is an integer below
// 2^53; on general coordinates it gives wrong signs for near-collinear rows
// and need not terminate when the entries lie far apart in magnitude.
Sign exactDeterminantSign(double a, double b, double c, double d)
{
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return MathT<double>::Sgn(a * d - b * c);
    // Rounding is monotone (in the subnormal and overflow ranges too): a
    // rounded product above the other means the exact one is above as well.
    // Only rounded products that come out equal need the exact ones.
    {
        const double ad = a * d;
        const double bc = b * c;
        if (ad > bc)
            return Positive;
        if (ad < bc)
            return Negative;
    }
    const Product p = exactProduct(a, d);
    const Product q = exactProduct(b, c);
    int sign;
    if (p.sign == 0)
        sign = -q.sign;
    else if (q.sign == 0 || p.sign != q.sign)
        sign = p.sign;
    else
        sign = p.sign * compareMagnitudes(p, q);
    return static_cast<Sign>(sign);
}

} // namespace

template <class T>
Sign Matrix2T<T>::signOfDeterminant() const
{
    return exactDeterminantSign(static_cast<double>(m00), static_cast<double>(m01), static_cast<double>(m10),
                                static_cast<double>(m11));
}

// GCC 12 leaves the constexpr component constructor out of the class's
// explicit instantiation once the constant initialisers above have evaluated
// it; unoptimised code elsewhere calls it from this library, so it is
// instantiated on its own first.
#if defined(__GNUC__) && !defined(__clang__)
template Matrix2T<float>::Matrix2T(float, float, float, float);
template Matrix2T<double>::Matrix2T(double, double, double, double);
#endif
template class Matrix2T<float>;
template class Matrix2T<double>;

} // namespace Mathematics
} // namespace Vel
