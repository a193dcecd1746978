/*
 * Defines the constants and the matrix-dependent functions of the three-component vector, and
 * instantiates the class for float and double. A vector counts as a row and stands to the left of
 * the matrix, so in a product the left factor applies first. Project takes a point through world,
 * view and projection into viewport coordinates; Unproject sends one back through the inverse of
 * the same product, but with another depth convention.
 */
#include <Mathematics/Vector3T.h>

#include <Mathematics/Matrix3T.h>
#include <Mathematics/Matrix4T.h>
#include <Mathematics/Vector4T.h>

#include "MathConstants.h"
#include "Matrix4Product.h"

namespace Vel {
namespace Mathematics {

template <class T>
const Vector3T<T> Vector3T<T>::ZERO{T(0), T(0), T(0)};
template <class T>
const Vector3T<T> Vector3T<T>::UNIT_X{T(1), T(0), T(0)};
template <class T>
const Vector3T<T> Vector3T<T>::UNIT_Y{T(0), T(1), T(0)};
template <class T>
const Vector3T<T> Vector3T<T>::UNIT_Z{T(0), T(0), T(1)};
template <class T>
const Vector3T<T> Vector3T<T>::MIN{Internal::Limits<T>::MIN_REAL, Internal::Limits<T>::MIN_REAL,
                                   Internal::Limits<T>::MIN_REAL};
template <class T>
const Vector3T<T> Vector3T<T>::MAX{Internal::Limits<T>::MAX_REAL, Internal::Limits<T>::MAX_REAL,
                                   Internal::Limits<T>::MAX_REAL};

template <class T>
Vector3T<T> Vector3T<T>::Transform(const Vector3T& v, const Matrix3T<T>& m)
{
    // The third matrix row shifts a point only in proportion to v.z: (2, 3, 1) with a translation
    // of (10, -5) gives (12, -2, 1), while v.z = 0 ignores the shift.
    return Vector3T(v.x * m.m00 + v.y * m.m10 + v.z * m.m20, v.x * m.m01 + v.y * m.m11 + v.z * m.m21,
                    v.x * m.m02 + v.y * m.m12 + v.z * m.m22);
}

template <class T>
Vector3T<T> Vector3T<T>::TransformCoordinate(const Vector3T& v, const Matrix3T<T>& m)
{
    return Transform(v, m);
}

template <class T>
Vector3T<T> Vector3T<T>::Project(const Vector3T& v, const std::int32_t viewport[4], const Matrix4T<T>& projection,
                                 const Matrix4T<T>& view, const Matrix4T<T>& world)
{
    const Matrix4T<T> worldView = Internal::multiply4(world, view);
    const Vector4T<T> p =
        Vector4T<T>::Transform(Vector4T<T>::Transform(Vector4T<T>(v.x, v.y, v.z, T(1)), worldView), projection);
    const T left = static_cast<T>(viewport[0]);
    const T top = static_cast<T>(viewport[1]);
    const T width = static_cast<T>(viewport[2]);
    const T height = static_cast<T>(viewport[3]);
    // The divide by w brings x and y to -1..1, which is then stretched over the viewport: 0.5 with
    // width 640 and left 10 gives 640 * 0.75 + 10 = 490. Depth is passed on without that
    // remapping.
    return Vector3T(width * (p.x / p.w * T(0.5) + T(0.5)) + left, height * (p.y / p.w * T(0.5) + T(0.5)) + top,
                    p.z / p.w);
}

template <class T>
Vector3T<T> Vector3T<T>::Unproject(const Vector3T& v, const std::int32_t viewport[4], const Matrix4T<T>& projection,
                                   const Matrix4T<T>& view, const Matrix4T<T>& world)
{
    const Matrix4T<T> inverse =
        Matrix4T<T>::Invert(Internal::multiply4(Internal::multiply4(world, view), projection));
    const T left = static_cast<T>(viewport[0]);
    const T top = static_cast<T>(viewport[1]);
    const T width = static_cast<T>(viewport[2]);
    const T height = static_cast<T>(viewport[3]);
    const Vector4T<T> p((v.x - left) / width * T(2) - T(1), (v.y - top) / height * T(2) - T(1), v.z * T(2) - T(1),
                        T(1));
    const Vector4T<T> q = Vector4T<T>::Transform(p, inverse);
    // An inverted projection can leave w different from 1, so the divide is needed to get a point
    // back.
    return Vector3T(q.x / q.w, q.y / q.w, q.z / q.w);
}

// GCC 12 leaves the constexpr component constructor out of the class's
// explicit instantiation once the constant initialisers above have evaluated
// it; unoptimised code elsewhere calls it from this library, so it is
// instantiated on its own first.
#if defined(__GNUC__) && !defined(__clang__)
template Vector3T<float>::Vector3T(float, float, float);
template Vector3T<double>::Vector3T(double, double, double);
#endif
// The member definitions above live in this source file, so a further scalar type needs its own
// instantiation here to link.
template class Vector3T<float>;
template class Vector3T<double>;

} // namespace Mathematics
} // namespace Vel
