#ifndef VEL_MATHEMATICS_VECTOR2T_H
#define VEL_MATHEMATICS_VECTOR2T_H

#include <Mathematics/MathT.h>

namespace Vel {
namespace Mathematics {

// Two-component value vector.
template <class T>
class Vector2T
{
public:
    T x;
    T y;

    static const Vector2T ZERO;
    static const Vector2T UNIT_X;
    static const Vector2T UNIT_Y;
    static const Vector2T UNIT;

    // Leaves the components uninitialised.
    Vector2T() {}
    constexpr Vector2T(T x_, T y_) : x(x_), y(y_) {}

    // Normalises in place, as the three- and four-component members do.
    void normalize() { *this = Normalize(*this); }

    // True when every component differs by at most the tolerance.
    static bool Equals(const Vector2T& a, const Vector2T& b, T tolerance)
    {
        return MathT<T>::Abs(a.x - b.x) <= tolerance && MathT<T>::Abs(a.y - b.y) <= tolerance;
    }
    static T Dot(const Vector2T& a, const Vector2T& b) { return a.x * b.x + a.y * b.y; }
    static T Magnitude2(const Vector2T& v) { return Dot(v, v); }
    static T Magnitude(const Vector2T& v) { return MathT<T>::Sqrt(Magnitude2(v)); }
    // v divided by its length; the zero vector when the length is at most EPSILON.
    static Vector2T Normalize(const Vector2T& v)
    {
        const T length = Magnitude(v);
        if (length <= MathT<T>::EPSILON)
            return Vector2T(T(0), T(0));
        return Vector2T(v.x / length, v.y / length);
    }
};

extern template class Vector2T<float>;
extern template class Vector2T<double>;

} // namespace Mathematics
} // namespace Vel

#endif
