/*
 * Builds the 3x3 product, comparison, outer product, inverse and transpose for float and double.
 * Each matrix result is a new object made from unchanged operands, so it may be assigned back to
 * one of them. Invert takes its scale factor from determinant() in the header.
 */
#include <Mathematics/Matrix3T.h>

namespace Vel {
namespace Mathematics {

template <class T>
const Matrix3T<T> Matrix3T<T>::ZERO{T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0)};
template <class T>
const Matrix3T<T> Matrix3T<T>::IDENTITY{T(1), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(1)};

template <class T>
Matrix3T<T> Matrix3T<T>::operator*(const Matrix3T& o) const
{
    // Order matters: Translation(1, 0) * Scaling(2, 2, 1) has last row (2, 0, 1), while the
    // reverse order keeps (1, 0, 1).
    return Matrix3T(m00 * o.m00 + m01 * o.m10 + m02 * o.m20, m00 * o.m01 + m01 * o.m11 + m02 * o.m21,
                    m00 * o.m02 + m01 * o.m12 + m02 * o.m22,
                    m10 * o.m00 + m11 * o.m10 + m12 * o.m20, m10 * o.m01 + m11 * o.m11 + m12 * o.m21,
                    m10 * o.m02 + m11 * o.m12 + m12 * o.m22,
                    m20 * o.m00 + m21 * o.m10 + m22 * o.m20, m20 * o.m01 + m21 * o.m11 + m22 * o.m21,
                    m20 * o.m02 + m21 * o.m12 + m22 * o.m22);
}

template <class T>
bool Matrix3T<T>::Equals(const Matrix3T& a, const Matrix3T& b)
{
    // The tolerance is absolute and does not grow with the components: from 2 upwards neighbouring
    // values lie further apart than EPSILON, so large components must match exactly.
    const T e = MathT<T>::EPSILON;
    return MathT<T>::Abs(a.m00 - b.m00) <= e && MathT<T>::Abs(a.m01 - b.m01) <= e
        && MathT<T>::Abs(a.m02 - b.m02) <= e && MathT<T>::Abs(a.m10 - b.m10) <= e
        && MathT<T>::Abs(a.m11 - b.m11) <= e && MathT<T>::Abs(a.m12 - b.m12) <= e
        && MathT<T>::Abs(a.m20 - b.m20) <= e && MathT<T>::Abs(a.m21 - b.m21) <= e
        && MathT<T>::Abs(a.m22 - b.m22) <= e;
}

template <class T>
Matrix3T<T> Matrix3T<T>::TensorProduct(const Vector3T<T>& u, const Vector3T<T>& v)
{
    return Matrix3T(u.x * v.x, u.x * v.y, u.x * v.z, u.y * v.x, u.y * v.y, u.y * v.z, u.z * v.x, u.z * v.y,
                    u.z * v.z);
}

template <class T>
Matrix3T<T> Matrix3T<T>::Invert(const Matrix3T& m)
{
    // Cofactors, written straight into their transposed (adjugate) places.
    const T a00 = m.m11 * m.m22 - m.m12 * m.m21;
    // The minus sign of the odd cofactors is folded in by swapping the two products.
    const T a01 = m.m02 * m.m21 - m.m01 * m.m22;
    const T a02 = m.m01 * m.m12 - m.m02 * m.m11;
    const T a10 = m.m12 * m.m20 - m.m10 * m.m22;
    const T a11 = m.m00 * m.m22 - m.m02 * m.m20;
    const T a12 = m.m02 * m.m10 - m.m00 * m.m12;
    const T a20 = m.m10 * m.m21 - m.m11 * m.m20;
    const T a21 = m.m01 * m.m20 - m.m00 * m.m21;
    const T a22 = m.m00 * m.m11 - m.m01 * m.m10;
    // One reciprocal serves all nine components. For Diagonal(2, 4, 1) the determinant is 8, a00
    // is 4 and a11 is 2, giving 0.5 and 0.25.
    const T r = T(1) / m.determinant();
    return Matrix3T(a00 * r, a01 * r, a02 * r, a10 * r, a11 * r, a12 * r, a20 * r, a21 * r, a22 * r);
}

template <class T>
Matrix3T<T> Matrix3T<T>::Transpose(const Matrix3T& m)
{
    return Matrix3T(m.m00, m.m10, m.m20, m.m01, m.m11, m.m21, m.m02, m.m12, m.m22);
}

// GCC 12 leaves the constexpr component constructor out of the class's
// explicit instantiation once the constant initialisers above have evaluated
// it; unoptimised code elsewhere calls it from this library, so it is
// instantiated on its own first.
#if defined(__GNUC__) && !defined(__clang__)
template Matrix3T<float>::Matrix3T(float, float, float, float, float, float, float, float, float);
template Matrix3T<double>::Matrix3T(double, double, double, double, double, double, double, double, double);
#endif
// These must follow the member definitions above; the header's extern declarations make other code
// link to them.
template class Matrix3T<float>;
template class Matrix3T<double>;

} // namespace Mathematics
} // namespace Vel
