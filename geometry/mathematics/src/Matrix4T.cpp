/*
 * Builds and inverts affine 4x4 matrices and makes the camera and projection matrices. The axis
 * rotations all go through RotationAxis, and RotationYawPitchRoll chains them with the internal
 * multiply4. Invert hands the 3x3 block to Matrix3T and uses Vector3T's Transform for the
 * translation.
 */
#include <Mathematics/Matrix4T.h>

#include <Mathematics/Matrix3T.h>

#include "Matrix4Product.h"

namespace Vel {
namespace Mathematics {

// All sixteen values are spelled out because the default constructor would leave them
// uninitialised.
template <class T>
const Matrix4T<T> Matrix4T<T>::ZERO{T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0),
                                    T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0)};
template <class T>
const Matrix4T<T> Matrix4T<T>::IDENTITY{T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0),
                                        T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1)};

template <class T>
bool Matrix4T<T>::Equals(const Matrix4T& a, const Matrix4T& b)
{
    T ra[4][4];
    T rb[4][4];
    Internal::toRows(a, ra);
    Internal::toRows(b, rb);
    // The negated <= also rejects a NaN difference, which a plain > test would let through as
    // equal.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(MathT<T>::Abs(ra[i][j] - rb[i][j]) <= MathT<T>::EPSILON))
                return false;
    return true;
}

template <class T>
Matrix4T<T> Matrix4T<T>::Invert(const Matrix4T& m)
{
    const Matrix3T<T> r =
        Matrix3T<T>::Invert(Matrix3T<T>(m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22));
    // The translation row moves to -t * R^-1.
    const Vector3T<T> t = Vector3T<T>::Transform(Vector3T<T>(m.m30, m.m31, m.m32), r);
    // With scale 2 and translation (4, 0, 0), R^-1 scales by 0.5 and t becomes (2, 0, 0), so the
    // last row starts with -2: x = 1 maps to 6, and back to 3 - 2 = 1. The last column of m is
    // never read.
    return Matrix4T(r.m00, r.m01, r.m02, T(0), r.m10, r.m11, r.m12, T(0), r.m20, r.m21, r.m22, T(0), -t.x, -t.y,
                    -t.z, T(1));
}

template <class T>
Matrix4T<T> Matrix4T<T>::Transpose(const Matrix4T& m)
{
    return Matrix4T(m.m00, m.m10, m.m20, m.m30, m.m01, m.m11, m.m21, m.m31, m.m02, m.m12, m.m22, m.m32, m.m03, m.m13,
                    m.m23, m.m33);
}

template <class T>
Matrix4T<T> Matrix4T<T>::Translation(T x, T y, T z)
{
    return Matrix4T(T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1), T(0), x, y, z, T(1));
}

template <class T>
Matrix4T<T> Matrix4T<T>::Scaling(T x, T y, T z)
{
    return Matrix4T(x, T(0), T(0), T(0), T(0), y, T(0), T(0), T(0), T(0), z, T(0), T(0), T(0), T(0), T(1));
}

template <class T>
Matrix4T<T> Matrix4T<T>::RotationAxis(const Vector3T<T>& axis, T angle)
{
    const Vector3T<T> n = Vector3T<T>::Normalize(axis);
    const T c = MathT<T>::Cos(angle);
    const T s = MathT<T>::Sin(angle);
    const T t = T(1) - c;
    // A quarter turn about (0, 0, 1) has c = 0 and s = 1, so the first row is (0, 1, 0) and the x
    // axis turns into the y axis. This is the opposite sense to Matrix3T's Rotation for the same
    // angle.
    return Matrix4T(t * n.x * n.x + c, t * n.x * n.y + n.z * s, t * n.x * n.z - n.y * s, T(0),
                    t * n.x * n.y - n.z * s, t * n.y * n.y + c, t * n.y * n.z + n.x * s, T(0),
                    t * n.x * n.z + n.y * s, t * n.y * n.z - n.x * s, t * n.z * n.z + c, T(0),
                    T(0), T(0), T(0), T(1));
}

template <class T>
Matrix4T<T> Matrix4T<T>::RotationX(T angle)
{
    return RotationAxis(Vector3T<T>(T(1), T(0), T(0)), angle);
}

template <class T>
Matrix4T<T> Matrix4T<T>::RotationY(T angle)
{
    return RotationAxis(Vector3T<T>(T(0), T(1), T(0)), angle);
}

template <class T>
Matrix4T<T> Matrix4T<T>::RotationZ(T angle)
{
    return RotationAxis(Vector3T<T>(T(0), T(0), T(1)), angle);
}

template <class T>
Matrix4T<T> Matrix4T<T>::RotationYawPitchRoll(T yaw, T pitch, T roll)
{
    // Row vectors meet the leftmost factor first, so swapping factors changes the resulting
    // orientation.
    return Internal::multiply4(Internal::multiply4(RotationZ(roll), RotationX(pitch)), RotationY(yaw));
}

template <class T>
Matrix4T<T> Matrix4T<T>::OrthoRH(T width, T height, T zNear, T zFar)
{
    // Depth runs from 0 to 1: z = -zNear gives (-zNear + zNear) / (zNear - zFar) = 0 and z = -zFar
    // gives 1. A zero width or height, or equal planes, divides by zero.
    return Matrix4T(T(2) / width, T(0), T(0), T(0), T(0), T(2) / height, T(0), T(0), T(0), T(0),
                    T(1) / (zNear - zFar), T(0), T(0), T(0), zNear / (zNear - zFar), T(1));
}

template <class T>
Matrix4T<T> Matrix4T<T>::PerspectiveFovRH(T fovY, T aspect, T zNear, T zFar)
{
    const T s = T(1) / MathT<T>::Tan(fovY / T(2));
    // The -1 in the last column makes w equal to -z, so the later division by w shrinks distant
    // points. With zNear 1 and zFar 3, z = -1 gives depth 1.5 - 1.5 = 0, and z = -3 gives 4.5 -
    // 1.5 = 3, which over w = 3 is 1.
    return Matrix4T(s / aspect, T(0), T(0), T(0), T(0), s, T(0), T(0), T(0), T(0), -zFar / (zFar - zNear), T(-1),
                    T(0), T(0), -zNear * zFar / (zFar - zNear), T(0));
}

template <class T>
Matrix4T<T> Matrix4T<T>::LookAtRH(const Vector3T<T>& eye, const Vector3T<T>& target, const Vector3T<T>& up)
{
    // Normalize gives the zero vector for a length at most EPSILON, which is
    // the rule for both z and x.
    const Vector3T<T> z = Vector3T<T>::Normalize(Vector3T<T>(eye.x - target.x, eye.y - target.y, eye.z - target.z));
    // When up is parallel to the viewing direction the cross product vanishes, x and y both become
    // zero, and the view collapses onto the z axis.
    const Vector3T<T> x = Vector3T<T>::Normalize(Vector3T<T>::Cross(up, z));
    // No normalising is needed here, since z and x are perpendicular unit vectors.
    const Vector3T<T> y = Vector3T<T>::Cross(z, x);
    // The axes stand in the columns, which is the inverse of the camera's rotation. With eye (0,
    // 0, 5), target at the origin and up (0, 1, 0), the last row is (0, 0, -5, 1), so the target
    // lands at z = -5, in front of a camera looking down -z.
    return Matrix4T(x.x, y.x, z.x, T(0), x.y, y.y, z.y, T(0), x.z, y.z, z.z, T(0), -Vector3T<T>::Dot(x, eye),
                    -Vector3T<T>::Dot(y, eye), -Vector3T<T>::Dot(z, eye), T(1));
}

// GCC 12 leaves the constexpr component constructor out of the class's
// explicit instantiation once the constant initialisers above have evaluated
// it; unoptimised code elsewhere calls it from this library, so it is
// instantiated on its own first.
#if defined(__GNUC__) && !defined(__clang__)
template Matrix4T<float>::Matrix4T(float, float, float, float, float, float, float, float,
                                  float, float, float, float, float, float, float, float);
template Matrix4T<double>::Matrix4T(double, double, double, double, double, double, double, double,
                                  double, double, double, double, double, double, double, double);
#endif
template class Matrix4T<float>;
template class Matrix4T<double>;

} // namespace Mathematics
} // namespace Vel
