#ifndef VEL_MATHEMATICS_MATRIX2T_H
#define VEL_MATHEMATICS_MATRIX2T_H

#include <Mathematics/MathT.h>
#include <Mathematics/Vector2T.h>

namespace Vel {
namespace Mathematics {

// Row-major 2x2 matrix.
template <class T>
class Matrix2T
{
public:
    T m00, m01;
    T m10, m11;

    static const Matrix2T ZERO;
    static const Matrix2T IDENTITY;

    // Leaves the components uninitialised.
    Matrix2T() {}
    constexpr Matrix2T(T a00, T a01, T a10, T a11) : m00(a00), m01(a01), m10(a10), m11(a11) {}

    T determinant() const { return m00 * m11 - m10 * m01; }
    // Exact sign of m00*m11 - m01*m10 for all finite entries: neither
    // rounding nor overflow nor underflow can change it. float entries are
    // widened to double. With an infinite or NaN entry the sign of the
    // floating-point determinant is given (Zero for NaN).
    Sign signOfDeterminant() const;

    // All four components within MathT<T>::EPSILON.
    static bool Equals(const Matrix2T& a, const Matrix2T& b)
    {
        const T e = MathT<T>::EPSILON;
        return MathT<T>::Abs(a.m00 - b.m00) <= e && MathT<T>::Abs(a.m01 - b.m01) <= e
            && MathT<T>::Abs(a.m10 - b.m10) <= e && MathT<T>::Abs(a.m11 - b.m11) <= e;
    }
    // The inverse; ZERO when the determinant is exactly 0.
    static Matrix2T Invert(Matrix2T m)
    {
        const T d = m.determinant();
        if (d == T(0))
            return Matrix2T(T(0), T(0), T(0), T(0));
        return Matrix2T(m.m11 / d, -m.m01 / d, -m.m10 / d, m.m00 / d);
    }
    static Matrix2T Transpose(Matrix2T m) { return Matrix2T(m.m00, m.m10, m.m01, m.m11); }
    static Matrix2T Adjoint(Matrix2T m) { return Matrix2T(m.m11, -m.m01, -m.m10, m.m00); }
    // Outer product: mij = ui * vj.
    static Matrix2T TensorProduct(const Vector2T<T>& u, const Vector2T<T>& v)
    {
        return Matrix2T(u.x * v.x, u.x * v.y, u.y * v.x, u.y * v.y);
    }
    static Matrix2T Diagonal(T a, T b) { return Matrix2T(a, T(0), T(0), b); }
    // (cos, -sin, sin, cos) of the angle in radians.
    static Matrix2T FromAngle(T angle)
    {
        const T c = MathT<T>::Cos(angle);
        const T s = MathT<T>::Sin(angle);
        return Matrix2T(c, -s, s, c);
    }
};

extern template class Matrix2T<float>;
extern template class Matrix2T<double>;

} // namespace Mathematics
} // namespace Vel

#endif
