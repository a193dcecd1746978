#ifndef VEL_MATHEMATICS_VECTOR3T_H
#define VEL_MATHEMATICS_VECTOR3T_H

#include <cstdint>

#include <Mathematics/MathT.h>

namespace Vel {
namespace Mathematics {

template <class T>
class Matrix3T;
template <class T>
class Matrix4T;

// Three-component value vector; also the homogeneous form (x, y, 1) of a
// plane point for the transformations of Matrix3T.
template <class T>
class Vector3T
{
public:
    T x;
    T y;
    T z;

    static const Vector3T ZERO;
    static const Vector3T UNIT_X;
    static const Vector3T UNIT_Y;
    static const Vector3T UNIT_Z;
    // All three components MathT<T>::MIN_REAL, the smallest positive normal
    // value (not the most negative one).
    static const Vector3T MIN;
    // All three components MathT<T>::MAX_REAL.
    static const Vector3T MAX;

    // Leaves the components uninitialised.
    Vector3T() {}
    constexpr Vector3T(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    void normalize() { *this = Normalize(*this); }

    static bool Equals(const Vector3T& a, const Vector3T& b, T tolerance)
    {
        return MathT<T>::Abs(a.x - b.x) <= tolerance && MathT<T>::Abs(a.y - b.y) <= tolerance
            && MathT<T>::Abs(a.z - b.z) <= tolerance;
    }
    static T Dot(const Vector3T& a, const Vector3T& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static T Magnitude2(const Vector3T& v) { return Dot(v, v); }
    static T Magnitude(const Vector3T& v) { return MathT<T>::Sqrt(Magnitude2(v)); }
    // v divided by its length; the zero vector when the length is at most EPSILON.
    static Vector3T Normalize(const Vector3T& v)
    {
        const T length = Magnitude(v);
        if (length <= MathT<T>::EPSILON)
            return Vector3T(T(0), T(0), T(0));
        return Vector3T(v.x / length, v.y / length, v.z / length);
    }
    static Vector3T Scale(const Vector3T& v, T s) { return Vector3T(v.x * s, v.y * s, v.z * s); }
    static Vector3T Cross(const Vector3T& a, const Vector3T& b)
    {
        return Vector3T(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    // The row vector times the matrix (v' = v * M); no division by z.
    static Vector3T Transform(const Vector3T& v, const Matrix3T<T>& m);
    // The same product as Transform.
    static Vector3T TransformCoordinate(const Vector3T& v, const Matrix3T<T>& m);

    // Object coordinates to window coordinates. viewport holds left, top,
    // width and height; the depth comes out as c/d.
    static Vector3T Project(const Vector3T& v, const std::int32_t viewport[4], const Matrix4T<T>& projection,
                            const Matrix4T<T>& view, const Matrix4T<T>& world);
    // Window coordinates back to object coordinates through the affine
    // inverse of world * view * projection; the depth argument maps by 2z - 1.
    static Vector3T Unproject(const Vector3T& v, const std::int32_t viewport[4], const Matrix4T<T>& projection,
                              const Matrix4T<T>& view, const Matrix4T<T>& world);
};

extern template class Vector3T<float>;
extern template class Vector3T<double>;

} // namespace Mathematics
} // namespace Vel

#endif
