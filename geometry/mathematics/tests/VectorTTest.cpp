/*
 * Tests the two-, three- and four-component vectors: constants, memory layout, comparison,
 * normalisation, products and multiplication by a 3x3 matrix. Equals is used throughout as the
 * checking tool, with tolerance 0 where the result must be exact and a small one where square
 * roots or trigonometry round.
 */
#include <Mathematics/Matrix3T.h>
#include <Mathematics/Vector2T.h>
#include <Mathematics/Vector3T.h>
#include <Mathematics/Vector4T.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace Vel::Mathematics;

namespace {

typedef Vector2T<double> V2;
typedef Vector3T<double> V3;
typedef Vector4T<double> V4;

TEST(VectorT, ConstantsAndStorageOrder)
{
    EXPECT_TRUE(V2::Equals(V2::UNIT, V2(1, 1), 0.0));
    EXPECT_TRUE(V2::Equals(V2::UNIT_Y, V2(0, 1), 0.0));
    EXPECT_TRUE(V3::Equals(V3::UNIT_Z, V3(0, 0, 1), 0.0));
    // MIN is the smallest positive normal value, not the most negative one.
    EXPECT_EQ(V3::MIN.x, DBL_MIN);
    EXPECT_EQ(V3::MIN.z, DBL_MIN);
    EXPECT_EQ(V3::MAX.y, DBL_MAX);
    EXPECT_EQ(Vector3T<float>::MIN.y, FLT_MIN);
    EXPECT_EQ(Vector3T<float>::MAX.x, FLT_MAX);

    const V4 v(1, 2, 3, 4);
    EXPECT_EQ(v.w, 4.0);
    // Memory order differs from the constructor's x, y, z, w, so raw arrays cannot be copied into
    // this type in constructor order.
    EXPECT_EQ(*reinterpret_cast<const double*>(&v), 4.0); // w is stored first
    EXPECT_EQ(V4::Dot(v, v), 30.0);
    EXPECT_TRUE(V4::Equals(V4::ZERO, V4(0, 0, 0, 0), 0.0));
}

TEST(VectorT, EqualsToleranceIsInclusivePerComponent)
{
    EXPECT_TRUE(V3::Equals(V3(1, 2, 3), V3(1.5, 2, 2.5), 0.5));
    // Only y is out of bounds, by 0.6, and that alone must fail the comparison.
    EXPECT_FALSE(V3::Equals(V3(1, 2, 3), V3(1, 2.6, 3), 0.5));
    EXPECT_FALSE(V2::Equals(V2(0, 0), V2(0, -1), 0.5));
    EXPECT_FALSE(V4::Equals(V4(0, 0, 0, 0), V4(0, 0, 0, 1), 0.5));
}

TEST(VectorT, NormalizeGivesZeroBelowEpsilon)
{
    // A length this small counts as zero, so the result is the zero vector rather than a unit
    // vector; callers must not assume length 1.
    EXPECT_TRUE(V3::Equals(V3::Normalize(V3(1e-20, 0, 0)), V3::ZERO, 0.0));
    EXPECT_TRUE(V3::Equals(V3::Normalize(V3(3, 0, 4)), V3(0.6, 0, 0.8), 1e-15));
    EXPECT_TRUE(V2::Equals(V2::Normalize(V2(0, 1e-17)), V2::ZERO, 0.0));
    EXPECT_TRUE(V4::Equals(V4::Normalize(V4(0, 0, 2, 0)), V4(0, 0, 1, 0), 0.0));
    // The length is 3 and thirds are inexact in binary, so the magnitude is compared with a few
    // units of float rounding allowed.
    EXPECT_FLOAT_EQ(Vector3T<float>::Magnitude(Vector3T<float>::Normalize(Vector3T<float>(1, 2, 2))), 1.0f);

    // Every member normalize works in place, the two-component one included.
    V2 a(3, 4);
    a.normalize();
    EXPECT_TRUE(V2::Equals(a, V2(0.6, 0.8), 1e-15));
    V3 b(0, 5, 0);
    b.normalize();
    EXPECT_TRUE(V3::Equals(b, V3::UNIT_Y, 0.0));
    V4 c(0, 0, 0, 0);
    // The zero vector must stay zero instead of turning into NaN through 0 / 0.
    c.normalize();
    EXPECT_TRUE(V4::Equals(c, V4::ZERO, 0.0));
}

TEST(VectorT, ProductsAndScale)
{
    EXPECT_TRUE(V3::Equals(V3::Cross(V3::UNIT_X, V3::UNIT_Y), V3::UNIT_Z, 0.0));
    EXPECT_TRUE(V3::Equals(V3::Cross(V3(1, 2, 3), V3(4, 5, 6)), V3(-3, 6, -3), 0.0));
    EXPECT_EQ(V3::Dot(V3(1, 2, 3), V3(4, 5, 6)), 32.0);
    // This is the squared length, 9 + 16, without the square root.
    EXPECT_EQ(V2::Magnitude2(V2(3, 4)), 25.0);
    EXPECT_EQ(V2::Magnitude(V2(3, 4)), 5.0);
    EXPECT_TRUE(V3::Equals(V3::Scale(V3(1, -2, 3), 2), V3(2, -4, 6), 0.0));
    EXPECT_TRUE(V4::Equals(V4::Scale(V4(1, 2, 3, 4), -1), V4(-1, -2, -3, -4), 0.0));
}

TEST(VectorT, TransformIsTheRowVectorTimesTheMatrix)
{
    typedef Matrix3T<double> M3;
    // The third component 1 is what lets the translation row take effect.
    EXPECT_TRUE(V3::Equals(V3::Transform(V3(2, 3, 1), M3::Translation(10, -5)), V3(12, -2, 1), 0.0));
    EXPECT_TRUE(V3::Equals(V3::TransformCoordinate(V3(2, 3, 1), M3::Translation(V2(10, -5))), V3(12, -2, 1), 0.0));
    // Rotation turns (1, 0) into (cos, -sin).
    const double a = 0.3;
    EXPECT_TRUE(V3::Equals(V3::Transform(V3(1, 0, 1), M3::Rotation(a)), V3(std::cos(a), -std::sin(a), 1), 1e-15));
    // No division by the third component.
    EXPECT_TRUE(V3::Equals(V3::Transform(V3(1, 2, 3), M3::Scaling(2, 3, 4)), V3(2, 6, 12), 0.0));
    const M3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Each result sums a column, 1 + 4 + 7 = 12. A matrix times a column vector would give the row
    // sums 6, 15 and 24, so the test tells the two conventions apart.
    EXPECT_TRUE(V3::Equals(V3::Transform(V3(1, 1, 1), m), V3(12, 15, 18), 0.0));
}

} // namespace
