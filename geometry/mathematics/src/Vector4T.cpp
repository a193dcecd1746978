#include <Mathematics/Vector4T.h>

#include <Mathematics/Matrix4T.h>

namespace Vel {
namespace Mathematics {

template <class T>
const Vector4T<T> Vector4T<T>::ZERO{T(0), T(0), T(0), T(0)};

template <class T>
Vector4T<T> Vector4T<T>::Transform(const Vector4T& v, const Matrix4T<T>& m)
{
    return Vector4T(v.x * m.m00 + v.y * m.m10 + v.z * m.m20 + v.w * m.m30,
                    v.x * m.m01 + v.y * m.m11 + v.z * m.m21 + v.w * m.m31,
                    v.x * m.m02 + v.y * m.m12 + v.z * m.m22 + v.w * m.m32,
                    v.x * m.m03 + v.y * m.m13 + v.z * m.m23 + v.w * m.m33);
}

// GCC 12 leaves the constexpr component constructor out of the class's
// explicit instantiation once the constant initialisers above have evaluated
// it; unoptimised code elsewhere calls it from this library, so it is
// instantiated on its own first.
#if defined(__GNUC__) && !defined(__clang__)
template Vector4T<float>::Vector4T(float, float, float, float);
template Vector4T<double>::Vector4T(double, double, double, double);
#endif
template class Vector4T<float>;
template class Vector4T<double>;

} // namespace Mathematics
} // namespace Vel
