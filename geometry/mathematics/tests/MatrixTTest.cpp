/*
 * Tests the 3x3 and 4x4 matrices through their effect on row vectors: builders, products,
 * inverses, rotations, camera matrices and the mapping to and from a viewport. Expected entries
 * are mostly worked out by hand. Where several transforms are combined, they are also applied one
 * at a time, which pins down the order of multiplication.
 */
#include <Mathematics/Matrix3T.h>
#include <Mathematics/Matrix4T.h>
#include <Mathematics/Vector3T.h>
#include <Mathematics/Vector4T.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace Vel::Mathematics;

namespace {

typedef Matrix3T<double> M3;
typedef Matrix4T<double> M4;
typedef Vector3T<double> V3;
typedef Vector4T<double> V4;

bool near4(const M4& a, const M4& b, double tolerance)
{
    const double d[16] = {a.m00 - b.m00, a.m01 - b.m01, a.m02 - b.m02, a.m03 - b.m03,
                          a.m10 - b.m10, a.m11 - b.m11, a.m12 - b.m12, a.m13 - b.m13,
                          a.m20 - b.m20, a.m21 - b.m21, a.m22 - b.m22, a.m23 - b.m23,
                          a.m30 - b.m30, a.m31 - b.m31, a.m32 - b.m32, a.m33 - b.m33};
    // The negated comparison makes a NaN difference fail, since NaN <= tolerance is false; testing
    // for greater than would let it pass.
    for (double x : d)
        if (!(std::fabs(x) <= tolerance))
            return false;
    return true;
}

// Nested calls read from the inside out: the innermost matrix acts first.
V4 apply(const V4& v, const M4& m)
{
    return V4::Transform(v, m);
}

TEST(Matrix3T, ConstructionAndBuilders)
{
    const M3 zero;
    EXPECT_TRUE(M3::Equals(zero, M3::ZERO)); // the default constructor clears
    const M3 copy(M3::IDENTITY);
    EXPECT_TRUE(M3::Equals(copy, M3::Identity()));
    // With row vectors this turns (x, y) into (x + 3y, 2x + y), so the first argument feeds x into
    // y.
    EXPECT_TRUE(M3::Equals(M3::Shear(2, 3), M3(1, 2, 0, 3, 1, 0, 0, 0, 1)));
    EXPECT_TRUE(M3::Equals(M3::Scaling(V3(2, 3, 4)), M3::Diagonal(2, 3, 4)));
    EXPECT_TRUE(M3::Equals(M3::TensorProduct(V3(1, 2, 3), V3(1, 0, -1)), M3(1, 0, -1, 2, 0, -2, 3, 0, -3)));
    EXPECT_TRUE(M3::Equals(M3::Transpose(M3(1, 2, 3, 4, 5, 6, 7, 8, 9)), M3(1, 4, 7, 2, 5, 8, 3, 6, 9)));
    EXPECT_EQ(M3(2, 0, 1, 1, 3, 2, 1, 1, 2).determinant(), 6.0);
    EXPECT_FALSE(M3::Equals(M3::IDENTITY, M3(1, 0, 0, 0, 1, 0, 0, 0, 1 + 1e-15)));
}

TEST(Matrix3T, InvertAndProducts)
{
    const M3 m(2, 0, 1, 1, 3, 2, 1, 1, 2);
    EXPECT_TRUE(M3::Equals(m * M3::Invert(m), M3::IDENTITY));
    const M3 singular = M3::Invert(M3(1, 2, 3, 2, 4, 6, 0, 1, 1));
    // The second row is twice the first, so the determinant is 0 and the division gives non-finite
    // entries. The 2x2 inverse returns ZERO instead, so a caller must test the two differently.
    EXPECT_FALSE(std::isfinite(singular.m00) && std::isfinite(singular.m11) && std::isfinite(singular.m22));
    // With row vectors the left factor applies first: translate, then turn.
    const M3 composite = M3::Translation(1, 0) * M3::Rotation(MathT<double>::PI_HALF);
    // The point (0, 0, 1) moves to (1, 0, 1) and then turns to (0, -1, 1); in the opposite order
    // it would end at (1, 0, 1). The cosine of the rounded half pi is not exactly 0, hence the
    // tolerance.
    EXPECT_TRUE(V3::Equals(V3::Transform(V3(0, 0, 1), composite), V3(0, -1, 1), 1e-15));
}

TEST(Matrix4T, AffineInvert)
{
    EXPECT_TRUE(M4::Equals(M4::Invert(M4::Translation(1, 2, 3)), M4::Translation(V3(-1, -2, -3))));
    const M4 m = M4::Scaling(2, 4, 8);
    const M4 t = M4::Translation(5, -1, 2);
    const M4 r = M4::RotationAxis(V3(1, 1, 0), 0.7);
    const V4 p(1, 2, 3, 1);
    const V4 q = apply(apply(apply(p, m), r), t);
    // The inverse of each step undoes it, last step first.
    const V4 back = apply(apply(apply(q, M4::Invert(t)), M4::Invert(r)), M4::Invert(m));
    EXPECT_TRUE(V4::Equals(back, p, 1e-14));
    // Only the upper-left block counts for the determinant.
    const M4 block(1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9, 9, 9, 9, 9);
    EXPECT_EQ(block.determinate(), 1.0);
    EXPECT_EQ(M4::Transpose(block).m03, 9.0);
    EXPECT_EQ(M4::Transpose(block).m30, 9.0);
}

// The two classes turn in opposite directions: a positive quarter turn about z takes x to y here,
// whereas the 3x3 Rotation takes (1, 0) to (0, -1).
TEST(Matrix4T, Rotations)
{
    const double a = 0.4;
    EXPECT_TRUE(M4::Equals(M4::RotationYawPitchRoll(0, 0, a), M4::RotationZ(a)));
    // (1, 0, 0) about z by a quarter turn goes to (0, 1, 0).
    EXPECT_TRUE(V4::Equals(apply(V4(1, 0, 0, 1), M4::RotationZ(MathT<double>::PI_HALF)), V4(0, 1, 0, 1), 1e-15));
    EXPECT_TRUE(V4::Equals(apply(V4(0, 1, 0, 1), M4::RotationX(MathT<double>::PI_HALF)), V4(0, 0, 1, 1), 1e-15));
    // Roll applies first, yaw last.
    const V4 v(1, 2, 3, 1);
    // Three different angles make a swapped order visible. The arguments are listed yaw, pitch,
    // roll, the reverse of the order in which they act.
    const V4 stepwise = apply(apply(apply(v, M4::RotationZ(0.3)), M4::RotationX(0.2)), M4::RotationY(0.1));
    EXPECT_TRUE(V4::Equals(apply(v, M4::RotationYawPitchRoll(0.1, 0.2, 0.3)), stepwise, 1e-14));
    // A zero axis leaves cos(angle) on the diagonal.
    const M4 degenerate = M4::RotationAxis(V3(0, 0, 0), a);
    EXPECT_TRUE(M4::Equals(degenerate, M4(std::cos(a), 0, 0, 0, 0, std::cos(a), 0, 0, 0, 0, std::cos(a), 0, 0, 0, 0, 1)));
}

TEST(Matrix4T, CameraMatrices)
{
    // Width 4 and height 2 scale by 2/4 and 2/2. Depth uses 1 / (1 - 10), so z = -1 maps to 0 and
    // z = -10 to 1.
    EXPECT_TRUE(near4(M4::OrthoRH(4, 2, 1, 10), M4(0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.0 / 9, 0, 0, 0, -1.0 / 9, 1), 1e-16));
    const double s = 1 / std::tan(0.5);
    // Half the field of view, 0.5, gives s. The -1 copies -z into w for the later divide, and 3 /
    // (1 - 3) = -1.5 again brings z = -1 to depth 0 and z = -3 to depth 1.
    EXPECT_TRUE(near4(M4::PerspectiveFovRH(1.0, 2.0, 1, 3),
                      M4(s / 2, 0, 0, 0, 0, s, 0, 0, 0, 0, -1.5, -1, 0, 0, -1.5, 0), 1e-15));
    EXPECT_TRUE(M4::Equals(M4::LookAtRH(V3(0, 0, 5), V3(0, 0, 0), V3(0, 1, 0)), M4::Translation(0, 0, -5)));
    // Eye on the target: both axes degenerate to zero instead of NaN.
    const M4 degenerate = M4::LookAtRH(V3(1, 1, 1), V3(1, 1, 1), V3(0, 1, 0));
    EXPECT_TRUE(M4::Equals(degenerate, M4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)));
}

TEST(Matrix4T, ProjectAndUnprojectInTheViewport)
{
    const std::int32_t viewport[4] = {10, 20, 640, 480};
    const M4 projection = M4::OrthoRH(4, 2, 1, 10);
    const M4 view = M4::LookAtRH(V3(0, 0, 5), V3(0, 0, 0), V3(0, 1, 0));
    // This shift cancels the view's -5, so p reaches the projection unchanged and becomes (0.5,
    // 0.5, 2/9). The viewport then gives 640 * 0.75 + 10 = 490 and 480 * 0.75 + 20 = 380.
    const M4 world = M4::Translation(0, 0, 5);
    const V3 p(1, 0.5, -3);
    const V3 w = V3::Project(p, viewport, projection, view, world);
    EXPECT_NEAR(w.x, 490, 1e-12);
    EXPECT_NEAR(w.y, 380, 1e-12);
    EXPECT_NEAR(w.z, 2.0 / 9, 1e-15);
    // Unproject maps its depth by 2z - 1, so only x and y come back.
    const V3 o = V3::Unproject(w, viewport, projection, view, world);
    EXPECT_NEAR(o.x, p.x, 1e-12);
    EXPECT_NEAR(o.y, p.y, 1e-12);
}

} // namespace
