#ifndef VEL_MATHEMATICS_MATRIX4PRODUCT_H
#define VEL_MATHEMATICS_MATRIX4PRODUCT_H

#include <Mathematics/Matrix4T.h>

namespace Vel {
namespace Mathematics {
namespace Internal {

template <class T>
static void toRows(const Matrix4T<T>& m, T (&r)[4][4])
{
    r[0][0] = m.m00; r[0][1] = m.m01; r[0][2] = m.m02; r[0][3] = m.m03;
    r[1][0] = m.m10; r[1][1] = m.m11; r[1][2] = m.m12; r[1][3] = m.m13;
    r[2][0] = m.m20; r[2][1] = m.m21; r[2][2] = m.m22; r[2][3] = m.m23;
    r[3][0] = m.m30; r[3][1] = m.m31; r[3][2] = m.m32; r[3][3] = m.m33;
}

// Product of two 4x4 matrices (row i of a times column j of b), used inside
// the library by the camera and projection helpers; not part of the
// library's interface.
template <class T>
static Matrix4T<T> multiply4(const Matrix4T<T>& a, const Matrix4T<T>& b)
{
    T ra[4][4];
    T rb[4][4];
    toRows(a, ra);
    toRows(b, rb);
    T r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = ra[i][0] * rb[0][j] + ra[i][1] * rb[1][j] + ra[i][2] * rb[2][j] + ra[i][3] * rb[3][j];
    return Matrix4T<T>(r[0][0], r[0][1], r[0][2], r[0][3], r[1][0], r[1][1], r[1][2], r[1][3], r[2][0], r[2][1],
                       r[2][2], r[2][3], r[3][0], r[3][1], r[3][2], r[3][3]);
}

} // namespace Internal
} // namespace Mathematics
} // namespace Vel

#endif
