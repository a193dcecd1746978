#pragma once

#include <Mathematics/MathT.h>
#include <Mathematics/Vector2T.h>
#include <Mathematics/Vector3T.h>

namespace Vel {
namespace Mathematics {

// Row-major 3x3 matrix for row vectors (v' = v * M). As a plane
// transformation of (x, y, 1) the translation stands in the last row, and a
// product M1 * M2 applies M1 first.
template <class T>
class Matrix3T
{
public:
    T m00, m01, m02;
    T m10, m11, m12;
    T m20, m21, m22;

    static const Matrix3T ZERO;
    static const Matrix3T IDENTITY;

    // All nine components 0.
    constexpr Matrix3T()
        : m00(0), m01(0), m02(0), m10(0), m11(0), m12(0), m20(0), m21(0), m22(0)
    {
    }
    constexpr Matrix3T(T a00, T a01, T a02, T a10, T a11, T a12, T a20, T a21, T a22)
        : m00(a00), m01(a01), m02(a02), m10(a10), m11(a11), m12(a12), m20(a20), m21(a21), m22(a22)
    {
    }
    constexpr Matrix3T(const Matrix3T& o) = default;
    Matrix3T& operator=(const Matrix3T& o) = default;

    T determinant() const
    {
        return m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
    }

    // The ordinary row-by-column product; with row vectors this matrix's
    // transformation applies first, then o's.
    Matrix3T operator*(const Matrix3T& o) const;

    // All nine components within MathT<T>::EPSILON.
    static bool Equals(const Matrix3T& a, const Matrix3T& b);
    static Matrix3T Translation(const Vector2T<T>& t) { return Translation(t.x, t.y); }
    static Matrix3T Translation(T tx, T ty)
    {
        return Matrix3T(T(1), T(0), T(0), T(0), T(1), T(0), tx, ty, T(1));
    }
    static Matrix3T Scaling(const Vector3T<T>& s) { return Scaling(s.x, s.y, s.z); }
    static Matrix3T Scaling(T sx, T sy, T sz) { return Diagonal(sx, sy, sz); }
    // Rows (cos, -sin, 0), (sin, cos, 0), (0, 0, 1): turns the point (1, 0)
    // into (cos, -sin).
    static Matrix3T Rotation(T angle)
    {
        const T c = MathT<T>::Cos(angle);
        const T s = MathT<T>::Sin(angle);
        return Matrix3T(c, -s, T(0), s, c, T(0), T(0), T(0), T(1));
    }
    static Matrix3T Shear(T a, T b) { return Matrix3T(T(1), a, T(0), b, T(1), T(0), T(0), T(0), T(1)); }
    static Matrix3T Diagonal(T a, T b, T c) { return Matrix3T(a, T(0), T(0), T(0), b, T(0), T(0), T(0), c); }
    // Outer product: mij = ui * vj.
    static Matrix3T TensorProduct(const Vector3T<T>& u, const Vector3T<T>& v);
    // Adjugate times 1 / determinant. A singular matrix is not detected and
    // gives non-finite components.
    static Matrix3T Invert(const Matrix3T& m);
    static Matrix3T Transpose(const Matrix3T& m);
    static Matrix3T Identity() { return Matrix3T(T(1), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(1)); }
};

extern template class Matrix3T<float>;
extern template class Matrix3T<double>;

} // namespace Mathematics
} // namespace Vel
