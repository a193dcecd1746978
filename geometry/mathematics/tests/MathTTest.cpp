/*
 * Checks the scalar constants and helpers of MathT for float and double, and its limits for the
 * integer types. Most constants are compared bit for bit, so they must come from the same
 * operations in the same precision as the expressions here. The function tests concentrate on
 * edges: arguments outside a domain, NaN, ties in rounding, and the spread of the random
 * generator.
 */
#include <Mathematics/MathT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using Vel::Mathematics::MathT;
using Vel::Mathematics::Sign;

namespace {

typedef MathT<float> Mf;
typedef MathT<double> Md;

TEST(MathT, DoubleConstantsMatchTheirDefinitions)
{
    // The arc tangent of 1 is a quarter of pi. EXPECT_EQ allows no rounding slack, so a constant
    // that differs in its last bit fails.
    const double pi = 4.0 * std::atan(1.0);
    EXPECT_EQ(Md::PI, pi);
    EXPECT_EQ(Md::PI_TWO, pi * 2);
    EXPECT_EQ(Md::PI_HALF, pi * 0.5);
    EXPECT_EQ(Md::PI_QUARTER, pi * 0.25);
    EXPECT_EQ(Md::PI_RECIPROCAL, 1 / pi);
    EXPECT_EQ(Md::DEGTORAD, pi / 180);
    EXPECT_EQ(Md::RADTODEG, 180 / pi);
    EXPECT_EQ(Md::LN2, std::log(2.0));
    EXPECT_EQ(Md::LN10, std::log(10.0));
    EXPECT_EQ(Md::LN2_RECIPROCAL, 1 / std::log(2.0));
    EXPECT_EQ(Md::LN10_RECIPROCAL, 1 / std::log(10.0));
    EXPECT_EQ(Md::EPSILON, std::ldexp(1.0, -52));
    EXPECT_EQ(Md::MIN_REAL, 2.2250738585072014e-308);
    EXPECT_EQ(Md::MAX_REAL, 1.7976931348623157e+308);
}

TEST(MathT, FloatConstantsAreComputedInSinglePrecision)
{
    // Pi is rounded to float first and the other values are derived from that float. Deriving them
    // in double and rounding at the end can give a different last bit.
    const float pi = static_cast<float>(4.0 * std::atan(1.0));
    EXPECT_EQ(Mf::PI, pi);
    EXPECT_EQ(Mf::PI_TWO, pi * 2.0f);
    EXPECT_EQ(Mf::PI_RECIPROCAL, 1.0f / pi);
    EXPECT_EQ(Mf::DEGTORAD, pi / 180.0f);
    EXPECT_EQ(Mf::RADTODEG, 180.0f / pi);
    EXPECT_EQ(Mf::LN10_RECIPROCAL, 1.0f / static_cast<float>(std::log(10.0)));
    // The printed values of the constant table.
    EXPECT_FLOAT_EQ(Mf::RADTODEG, 57.295776f);
    EXPECT_FLOAT_EQ(Mf::PI_RECIPROCAL, 0.31830987f);
    EXPECT_FLOAT_EQ(Mf::LN10_RECIPROCAL, 0.43429446f);
    EXPECT_EQ(Mf::EPSILON, std::ldexp(1.0f, -23));
    EXPECT_EQ(Mf::MIN_REAL, std::numeric_limits<float>::min());
    EXPECT_EQ(Mf::MAX_REAL, std::numeric_limits<float>::max());
}

#pragma push_macro("INFINITY")
#undef INFINITY
// The standard INFINITY macro would be expanded inside Md::INFINITY and break the name, so it is
// undefined around this test and restored after it.
TEST(MathT, InfinityAndIntegerLimits)
{
    EXPECT_TRUE(std::isinf(Md::INFINITY) && Md::INFINITY > 0);
    EXPECT_TRUE(std::isinf(Mf::INFINITY) && Mf::INFINITY > 0);
    EXPECT_EQ(MathT<int>::EPSILON, 0);
    EXPECT_EQ(MathT<int>::INFINITY, 0);
    // Written as a subtraction because 2147483648 does not fit in an int, so the literal would get
    // a wider type before the minus applied.
    EXPECT_EQ(MathT<int>::MIN_REAL, -2147483647 - 1);
    EXPECT_EQ(MathT<int>::MAX_REAL, 2147483647);
    // long is 64-bit here but keeps the 32-bit limits.
    EXPECT_EQ(MathT<long>::MIN_REAL, -2147483647L - 1);
    EXPECT_EQ(MathT<long>::MAX_REAL, 2147483647L);
    EXPECT_EQ(MathT<long>::EPSILON, 0L);
    EXPECT_EQ(MathT<short>::MIN_REAL, -32768);
    EXPECT_EQ(MathT<short>::MAX_REAL, 32767);
    EXPECT_EQ(MathT<short>::INFINITY, 0);
}
#pragma pop_macro("INFINITY")

TEST(MathT, InverseSineAndCosineClampOutsideTheirDomain)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A cosine that rounding has pushed just above 1 gives angle 0 here, where std::acos would
    // give NaN.
    EXPECT_EQ(Md::ArcCos(1.0000001), 0.0);
    EXPECT_EQ(Md::ArcCos(1.0), 0.0);
    EXPECT_EQ(Md::ArcCos(-2.0), Md::PI);
    // NaN gets the result of the lower end of the domain, -1: pi for the cosine, and minus half pi
    // for the sine below. Callers cannot detect a bad input from the result.
    EXPECT_EQ(Md::ArcCos(nan), Md::PI);
    EXPECT_EQ(Md::ArcSin(-1.0), -Md::PI_HALF);
    EXPECT_EQ(Md::ArcSin(3.0), Md::PI_HALF);
    EXPECT_EQ(Md::ArcSin(nan), -Md::PI_HALF);
    EXPECT_DOUBLE_EQ(Md::ArcCos(0.5), std::acos(0.5));
    EXPECT_EQ(Mf::ArcCos(-1.5f), Mf::PI);
    EXPECT_EQ(Mf::ArcSin(0.5f), static_cast<float>(std::asin(0.5)));
}

TEST(MathT, ScalarHelpers)
{
    EXPECT_TRUE(Md::Equals(0.0, 0.5, 0.5)); // the bound is inclusive
    EXPECT_FALSE(Md::Equals(0.0, 0.5000001, 0.5));
    EXPECT_EQ(Md::Min(3.0, -1.0, 2.0), -1.0);
    EXPECT_EQ(Md::Max(3.0, -1.0, 4.0), 4.0);
    EXPECT_EQ(Md::Abs(-2.5), 2.5);
    EXPECT_EQ(Md::Degree2Radian(180.0), Md::PI);
    EXPECT_DOUBLE_EQ(Md::Radian2Degree(Md::PI_HALF), 90.0);
    EXPECT_DOUBLE_EQ(Md::Log2(8.0), 3.0);
    EXPECT_DOUBLE_EQ(Md::Log10(1000.0), 3.0);
    // Unlike the inverse sine and cosine, the logarithm and square root do not clamp: they hand
    // back the infinity or NaN.
    EXPECT_EQ(Md::Log(0.0), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(Md::Sqrt(-1.0)));
    EXPECT_EQ(Md::ArcTan2(1.0, -1.0), std::atan2(1.0, -1.0));
    EXPECT_EQ(Md::Truncate(-2.7), -2.0);
    EXPECT_EQ(Mf::Truncate(2.7f), 2.0f);
}

TEST(MathT, SgnGivesZeroForZeroAndNaN)
{
    EXPECT_EQ(Md::Sgn(3.0), Vel::Mathematics::Positive);
    EXPECT_EQ(Md::Sgn(-1e-300), Vel::Mathematics::Negative);
    EXPECT_EQ(Md::Sgn(0.0), Vel::Mathematics::Zero);
    EXPECT_EQ(Md::Sgn(-0.0), Vel::Mathematics::Zero);
    EXPECT_EQ(Mf::Sgn(std::numeric_limits<double>::quiet_NaN()), Vel::Mathematics::Zero);
}

TEST(MathT, RoundTruncatesAfterAddingOneHalf)
{
    struct Case
    {
        double x;
        int decimals;
        double expected;
    };
    // Each value is scaled by a power of ten, gets 0.5 added, loses its fraction and is scaled
    // back: 3.14159 becomes 314.659, 314, 3.14. Negative values therefore do not round to nearest:
    // -2.7 + 0.5 = -2.2 gives -2. Negative decimals round left of the point, and 1e30 shows that
    // the value may exceed the integer types.
    const Case cases[] = {
        {3.14159, 2, 3.14}, {0.004, 2, 0.0},  {2.5, 0, 3.0},   {-2.7, 0, -2.0},
        {-0.4, 0, 0.0},     {0.45, 0, 0.0},   {1234.5, -2, 1200.0}, {1e30, 0, 1e30},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Md::Round(c.x, c.decimals), c.expected) << c.x << " to " << c.decimals;
    EXPECT_FLOAT_EQ(Mf::Round(3.14159f, 2), 3.14f);
}

TEST(MathT, Double2IntRoundsHalvesToEven)
{
    // Ties go to the even neighbour, so 2.5 gives 2 here while Round gives 3. The two functions
    // are not interchangeable. The int limits themselves must convert without overflow.
    const double in[] = {2.5, 3.5, -1.5, -2.5, 0.49, -0.51, 2147483647.0, -2147483648.0, 1e6 + 0.7};
    const int out[] = {2, 4, -2, -2, 0, -1, 2147483647, -2147483647 - 1, 1000001};
    for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i)
        EXPECT_EQ(Md::Double2Int(in[i]), out[i]) << in[i];
    EXPECT_EQ(Mf::Double2Int(-3.5), -4);
}

// One private generator seeded once: consecutive calls differ (the clock
// reseed made calls within a second repeat) and every value lies on the
// 32768-step grid of the range.
TEST(MathT, RandomDrawsFromOneGeneratorWithinTheRange)
{
    std::set<double> seen;
    for (int i = 0; i < 2000; ++i)
    {
        const double v = Md::Random(2.0, 5.0);
        ASSERT_GE(v, 2.0);
        ASSERT_LE(v, 5.0);
        // Undoes the scaling to recover the grid index, 0 to 32767 with both ends possible. The
        // tolerance absorbs the rounding of the subtraction and division.
        const double step = (v - 2.0) / 3.0 * 32767.0;
        EXPECT_NEAR(step, std::round(step), 1e-6);
        seen.insert(v);
        const double u = Md::Random();
        ASSERT_GE(u, -1.0);
        ASSERT_LE(u, 1.0);
        const float f = Mf::Random(-1.0f, 0.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 0.0f);
    }
    // About 60 repeats are expected by chance when 2000 values are drawn from 32768, so 1900
    // distinct ones leaves some room, while a generator that keeps restarting fails clearly.
    EXPECT_GT(seen.size(), 1900u);
    // The lowest 0.01 of a range 3 wide should receive six or seven of the 2000 draws, and so
    // should the highest, so both ends are shown to be reached.
    EXPECT_LT(*seen.begin(), 2.01);
    EXPECT_GT(*seen.rbegin(), 4.99);
}

} // namespace
