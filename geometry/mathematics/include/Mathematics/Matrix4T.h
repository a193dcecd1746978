#ifndef VEL_MATHEMATICS_MATRIX4T_H
#define VEL_MATHEMATICS_MATRIX4T_H

#include <Mathematics/MathT.h>
#include <Mathematics/Vector3T.h>

namespace Vel {
namespace Mathematics {

// Row-major 4x4 matrix for row vectors (v' = v * M), translation in the last
// row; the camera matrices are right-handed.
template <class T>
class Matrix4T
{
public:
    T m00, m01, m02, m03;
    T m10, m11, m12, m13;
    T m20, m21, m22, m23;
    T m30, m31, m32, m33;

    static const Matrix4T ZERO;
    static const Matrix4T IDENTITY;

    // Leaves the components uninitialised.
    Matrix4T() {}
    constexpr Matrix4T(T a00, T a01, T a02, T a03, T a10, T a11, T a12, T a13, T a20, T a21, T a22, T a23, T a30,
                       T a31, T a32, T a33)
        : m00(a00), m01(a01), m02(a02), m03(a03), m10(a10), m11(a11), m12(a12), m13(a13), m20(a20), m21(a21),
          m22(a22), m23(a23), m30(a30), m31(a31), m32(a32), m33(a33)
    {
    }

    // Determinant of the upper-left 3x3 block.
    T determinate() const
    {
        return m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
    }

    // All sixteen components within MathT<T>::EPSILON.
    static bool Equals(const Matrix4T& a, const Matrix4T& b);
    // Inverse of m taken as an affine matrix: the 3x3 block is inverted (no
    // test for a zero determinant), the last row becomes -t * R^-1 and the
    // last column (0, 0, 0, 1). Exact only when m's last column is (0, 0, 0, 1).
    static Matrix4T Invert(const Matrix4T& m);
    static Matrix4T Transpose(const Matrix4T& m);
    static Matrix4T Translation(const Vector3T<T>& t) { return Translation(t.x, t.y, t.z); }
    static Matrix4T Translation(T x, T y, T z);
    static Matrix4T Scaling(const Vector3T<T>& s) { return Scaling(s.x, s.y, s.z); }
    static Matrix4T Scaling(T x, T y, T z);
    // Rotation about the normalised axis; an axis of length at most EPSILON
    // leaves cos(angle) on the diagonal.
    static Matrix4T RotationAxis(const Vector3T<T>& axis, T angle);
    static Matrix4T RotationX(T angle);
    static Matrix4T RotationY(T angle);
    static Matrix4T RotationZ(T angle);
    // RotationZ(roll) * RotationX(pitch) * RotationY(yaw): roll applies first.
    static Matrix4T RotationYawPitchRoll(T yaw, T pitch, T roll);
    static Matrix4T OrthoRH(T width, T height, T zNear, T zFar);
    static Matrix4T PerspectiveFovRH(T fovY, T aspect, T zNear, T zFar);
    static Matrix4T LookAtRH(const Vector3T<T>& eye, const Vector3T<T>& target, const Vector3T<T>& up);
};

extern template class Matrix4T<float>;
extern template class Matrix4T<double>;

} // namespace Mathematics
} // namespace Vel

#endif
