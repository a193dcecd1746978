#ifndef VEL_MATHEMATICS_VECTOR4T_H
#define VEL_MATHEMATICS_VECTOR4T_H

#include <Mathematics/MathT.h>

namespace Vel {
namespace Mathematics {

template <class T>
class Matrix4T;

// Four-component value vector. The components are stored w first; the
// constructor takes them as x, y, z, w.
template <class T>
class Vector4T
{
public:
    T w;
    T x;
    T y;
    T z;

    static const Vector4T ZERO;

    // Leaves the components uninitialised.
    Vector4T() {}
    constexpr Vector4T(T x_, T y_, T z_, T w_) : w(w_), x(x_), y(y_), z(z_) {}

    void normalize() { *this = Normalize(*this); }

    static bool Equals(const Vector4T& a, const Vector4T& b, T tolerance)
    {
        return MathT<T>::Abs(a.w - b.w) <= tolerance && MathT<T>::Abs(a.x - b.x) <= tolerance
            && MathT<T>::Abs(a.y - b.y) <= tolerance && MathT<T>::Abs(a.z - b.z) <= tolerance;
    }
    static T Dot(const Vector4T& a, const Vector4T& b)
    {
        return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    }
    static T Magnitude2(const Vector4T& v) { return Dot(v, v); }
    static T Magnitude(const Vector4T& v) { return MathT<T>::Sqrt(Magnitude2(v)); }
    // v divided by its length; the zero vector when the length is at most EPSILON.
    static Vector4T Normalize(const Vector4T& v)
    {
        const T length = Magnitude(v);
        if (length <= MathT<T>::EPSILON)
            return Vector4T(T(0), T(0), T(0), T(0));
        return Vector4T(v.x / length, v.y / length, v.z / length, v.w / length);
    }
    static Vector4T Scale(const Vector4T& v, T s) { return Vector4T(v.x * s, v.y * s, v.z * s, v.w * s); }

    // The row vector (x, y, z, w) times the matrix.
    static Vector4T Transform(const Vector4T& v, const Matrix4T<T>& m);
};

extern template class Vector4T<float>;
extern template class Vector4T<double>;

} // namespace Mathematics
} // namespace Vel

#endif
