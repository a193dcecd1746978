/*
 * Computes length, unit vector and angle for plane vectors and pairs heap creation with
 * destruction; Normalization and Angle both use Magnitude to pick out the zero vector before
 * dividing.
 */
#include <Geometries/Vector.h>

#include <cmath>
#include <limits>

#include <Mathematics/MathT.h>

#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {

using Vel::Mathematics::MathT;

Vector::Vector(const Point& p) : m_x(p.getX()), m_y(p.getY())
{
}

Vector* Vector::create()
{
    return new Vector();
}

void Vector::destroy(Vector*& v)
{
    delete v;
    // The pointer is taken by reference, so the caller's own variable becomes null.
    v = nullptr;
}

double Vector::getMagnitude() const
{
    return Magnitude(*this);
}

double Vector::Magnitude(const Vector& v)
{
    return std::sqrt(v.m_x * v.m_x + v.m_y * v.m_y);
}

Vector Vector::Normalization(const Vector& v)
{
    const double m = Magnitude(v);
    if (m == 0.0) {
        // A zero vector has no direction, so both components become NaN.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return Vector(nan, nan);
    }
    return Vector(v.m_x / m, v.m_y / m);
}

void Vector::normalize()
{
    *this = Normalization(*this);
}

double Vector::Angle(const Vector& a, const Vector& b)
{
    const double lengthA = Magnitude(a);
    const double lengthB = Magnitude(b);
    // With one zero vector the angle is that of the other against the x axis.
    if (lengthA == 0.0) {
        if (lengthB == 0.0)
            return 0.0;
        return MathT<double>::ArcTan(b.m_y / b.m_x);
    }
    if (lengthB == 0.0)
        return MathT<double>::ArcTan(a.m_y / a.m_x);
    // Dot product over the product of the lengths is the cosine, so the angle is unsigned: (1, 0)
    // against (-1, 0) gives ArcCos(-1), pi.
    return MathT<double>::ArcCos((b.m_y * a.m_y + b.m_x * a.m_x) / (lengthB * lengthA));
}

} // namespace Geometries
} // namespace Vel
