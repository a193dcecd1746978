/*
 * Tests that the sign of a 2x2 determinant is exact even where the rounded products cancel,
 * overflow or underflow. HardRows produces nearly or exactly parallel rows, referenceSign gives
 * the true answer in rational arithmetic, and the random test compares the two over several
 * exponent ranges. Hand-picked extreme rows, non-finite entries, the inverse and the matrix
 * builders follow.
 */
#include <Mathematics/Matrix2T.h>

#include <gmp.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

using Vel::Mathematics::Matrix2T;
using Vel::Mathematics::Sign;
using Vel::Mathematics::Vector2T;

namespace {

typedef Matrix2T<double> M2;

// Exact sign of m00*m11 - m01*m10 in rational arithmetic (every finite double
// is a rational number, so GMP holds the products without rounding).
int referenceSign(double m00, double m01, double m10, double m11)
{
    mpq_t a, b, c, d;
    mpq_inits(a, b, c, d, nullptr);
    // The conversion is exact, but infinities and NaN have no rational value, so only finite
    // entries may be passed in.
    mpq_set_d(a, m00);
    mpq_set_d(b, m01);
    mpq_set_d(c, m10);
    mpq_set_d(d, m11);
    // The products overwrite a and b, so a ends up holding the determinant. The sign has to be
    // read before the variables are cleared.
    mpq_mul(a, a, d);
    mpq_mul(b, b, c);
    mpq_sub(a, a, b);
    const int sign = mpq_sgn(a);
    mpq_clears(a, b, c, d, nullptr);
    return sign;
}

// Entries that make the determinant hard: random mantissas over an exponent
// range, with the last entry taken from the rounded quotient that would make
// the rows parallel, then nudged by a few ulps, or rows scaled by a power of
// two (exactly singular).
class HardRows
{
public:
    // The same seed and range reproduce the same rows on a given standard library, so a reported
    // failure can be run again.
    HardRows(unsigned seed, int minExponent, int maxExponent, bool integral)
        : engine_(seed), exponent_(minExponent, maxExponent), integral_(integral)
    {
    }

    void next(double& m00, double& m01, double& m10, double& m11)
    {
        m00 = draw();
        m01 = draw();
        m10 = draw();
        // The four kinds take turns, so each makes up a quarter of the rows. The first three
        // entries are drawn beforehand, and the last kind replaces m10 as well.
        switch (kind_++ % 4)
        {
        case 0:
            m11 = draw();
            break;
        case 1:
            // Solving m00 * m11 = m01 * m10 for m11 leaves a determinant that is zero or as close
            // to it as the rounding of the quotient allows.
            m11 = quotient(m01, m10, m00);
            break;
        case 2:
            m11 = quotient(m01, m10, m00);
            // Walks n towards zero, one representable value per step: n = -2 steps down twice, and
            // n = 0 leaves the quotient as it is.
            for (int n = std::uniform_int_distribution<int>(-3, 3)(engine_); n != 0; n += n > 0 ? -1 : 1)
                m11 = std::nextafter(m11, n > 0 ? HUGE_VAL : -HUGE_VAL);
            break;
        default:
        {
            // With shift 3 the row (3, 5) gets the partner (24, 40), and 3 * 40 - 5 * 24 = 0. Near
            // the ends of the exponent range the scaling can overflow or drop bits, so the test
            // still asks referenceSign instead of assuming zero.
            const int shift = std::uniform_int_distribution<int>(-8, 8)(engine_);
            m10 = std::ldexp(m00, shift);
            m11 = std::ldexp(m01, shift);
            break;
        }
        }
    }

private:
    double draw()
    {
        // Yields a magnitude from 1 to 2 times a power of two. The integral ranges start at
        // exponent 0 or above, so the floor cannot produce zero.
        double v = std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(engine_), exponent_(engine_));
        if (integral_)
            v = std::floor(v);
        return std::uniform_int_distribution<int>(0, 1)(engine_) ? -v : v;
    }

    double quotient(double b, double c, double a) const
    {
        // The product may overflow or underflow before the division; the test loop skips the rows
        // this spoils.
        const double q = b * c / a;
        return integral_ ? std::floor(q) : q;
    }

    std::mt19937_64 engine_;
    std::uniform_int_distribution<int> exponent_;
    bool integral_;
    unsigned kind_ = 0;
};

// The exponents are powers of two, both inclusive; the name only labels failure messages.
struct RowRange
{
    const char* name;
    int minExponent;
    int maxExponent;
    bool integral;
};

// Coordinate-like doubles, integer grids (up to and past 2^53) and the
// whole range from subnormals to near overflow.
TEST(Matrix2T, SignOfDeterminantIsExactOnRandomRows)
{
    const RowRange ranges[] = {
        {"coordinates", -30, 30, false},
        {"integers", 0, 40, true},
        {"integers past 2^53", 40, 62, true},
        {"full range", -1074, 1022, false},
        {"near overflow", 1000, 1023, false},
        {"subnormal", -1074, -1000, false},
    };
    for (const RowRange& range : ranges)
    {
        HardRows rows(7, range.minExponent, range.maxExponent, range.integral);
        int zeros = 0;
        int failures = 0;
        for (int i = 0; i < 40000; ++i)
        {
            double a, b, c, d;
            rows.next(a, b, c, d);
            if (!std::isfinite(c) || !std::isfinite(d) || d == 0.0)
                continue; // overflow or underflow while building the row
            const int expected = referenceSign(a, b, c, d);
            zeros += expected == 0;
            // The counter is reached only on a mismatch, so it counts all failures while just the
            // first five are printed.
            if (M2(a, b, c, d).signOfDeterminant() != expected && failures++ < 5)
                ADD_FAILURE() << range.name << ": rows (" << a << ", " << b << ") (" << c << ", " << d
                              << ") expected " << expected;
        }
        EXPECT_EQ(failures, 0) << range.name;
        // Scaled rows alone are about 10000 of the 40000, so this bound holds even after some rows
        // are skipped, and it guards against a generator that stops producing singular cases.
        EXPECT_GT(zeros, 1000) << range.name; // the table holds singular rows
    }
}

TEST(Matrix2T, SignOfDeterminantOnNearOverflowAndTinyRows)
{
    const double big = DBL_MAX;
    const double below = std::nextafter(DBL_MAX, 0.0);
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case
    {
        double m00, m01, m10, m11;
        int expected;
    };
    // Products of these entries leave the double range: tiny * 2 * tiny - tiny * tiny is positive,
    // yet both products round to 0. The decimal fractions are not exact in binary, so their
    // expected sign is computed rather than written down.
    const Case cases[] = {
        {1e308, 1e308, 1e308, 1e308, 0},
        {1, 2, 3, 4, -1},
        {big, big, big, below, -1},
        {big, below, big, big, 1},
        {-big, big, big, -big, 0},
        {big, big, -big, big, 1},
        {tiny, tiny, tiny, 2 * tiny, 1},
        {tiny, big, tiny, big, 0},
        {big, tiny, -tiny, big, 1},
        {0.1, 0.3, 0.2, 0.6, referenceSign(0.1, 0.3, 0.2, 0.6)},
        {0, 5, 0, -7, 0},
        {0, 5, 2, -7, -1},
        {3, 0, 2, -7, -1},
        {-0.0, 1, 1, 0.0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M2(c.m00, c.m01, c.m10, c.m11).signOfDeterminant(), c.expected)
            << "(" << c.m00 << ", " << c.m01 << ") (" << c.m10 << ", " << c.m11 << ")";
    // The rounded products overflow here: the plain determinant is inf - inf.
    EXPECT_TRUE(std::isnan(M2(1e308, 1e308, 1e308, 1e308).determinant()));
    // float entries are widened to double first.
    EXPECT_EQ(Matrix2T<float>(16777216.0f, 16777215.0f, 16777215.0f, 16777214.0f).signOfDeterminant(), -1);
    EXPECT_EQ(Matrix2T<float>(1.0f, 2.0f, 3.0f, 4.0f).signOfDeterminant(), -1);
}

TEST(Matrix2T, SignOfDeterminantWithNonFiniteEntries)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(M2(inf, 0, 0, 1).signOfDeterminant(), Vel::Mathematics::Positive);
    // Here the determinant is infinity minus infinity, which is NaN, and a NaN determinant reports
    // Zero. Zero therefore does not prove that the rows are parallel.
    EXPECT_EQ(M2(inf, inf, inf, inf).signOfDeterminant(), Vel::Mathematics::Zero);
    EXPECT_EQ(M2(nan, 1, 1, 1).signOfDeterminant(), Vel::Mathematics::Zero);
}

TEST(Matrix2T, InvertAndFriends)
{
    // A singular matrix yields the zero matrix, so callers can recognise it by comparing with
    // ZERO.
    EXPECT_TRUE(M2::Equals(M2::Invert(M2(1, 2, 2, 4)), M2::ZERO)); // determinant exactly 0
    EXPECT_TRUE(M2::Equals(M2::Invert(M2(4, 7, 2, 6)), M2(0.6, -0.7, -0.2, 0.4)));
    EXPECT_TRUE(M2::Equals(M2::Adjoint(M2(1, 2, 3, 4)), M2(4, -2, -3, 1)));
    EXPECT_TRUE(M2::Equals(M2::Transpose(M2(1, 2, 3, 4)), M2(1, 3, 2, 4)));
    EXPECT_TRUE(M2::Equals(M2::TensorProduct(Vector2T<double>(1, 2), Vector2T<double>(3, 4)), M2(3, 4, 6, 8)));
    EXPECT_TRUE(M2::Equals(M2::Diagonal(2, 5), M2(2, 0, 0, 5)));
    EXPECT_TRUE(M2::Equals(M2::FromAngle(0.5), M2(std::cos(0.5), -std::sin(0.5), std::sin(0.5),
                                                                         std::cos(0.5))));
    EXPECT_EQ(M2(1, 2, 3, 4).determinant(), -2.0);
    // The comparison takes no tolerance argument and already rejects an entry two representable
    // steps above 1.
    EXPECT_FALSE(M2::Equals(M2::IDENTITY, M2(1, 0, 0, 1 + 4e-16)));
}

} // namespace
