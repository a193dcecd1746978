#ifndef VEL_GEOMETRIES_VECTOR_H
#define VEL_GEOMETRIES_VECTOR_H

// Two-dimensional direction or offset used with points.

namespace Vel {
namespace Geometries {

class Point;

class Vector {
public:
    Vector() : m_x(0.0), m_y(0.0) {}
    Vector(double x, double y) : m_x(x), m_y(y) {}
    Vector(const Point& p);

    static Vector* create();
    // Deletes the vector and nulls the pointer; a null pointer is left alone.
    static void destroy(Vector*& v);

    double getX() const { return m_x; }
    double getY() const { return m_y; }
    void setX(double x) { m_x = x; }
    void setY(double y) { m_y = y; }

    double getMagnitude() const;
    static double Magnitude(const Vector& v);
    // Unit vector; a zero vector gives quiet NaN components.
    static Vector Normalization(const Vector& v);
    void normalize();
    // The vector turned a quarter turn clockwise: (y, -x).
    Vector Perp() const { return Vector(m_y, -m_x); }
    static double Cross(const Vector& a, const Vector& b) { return a.m_x * b.m_y - a.m_y * b.m_x; }
    static double Dot(const Vector& a, const Vector& b) { return a.m_x * b.m_x + a.m_y * b.m_y; }
    // Unsigned angle between a and b in [0, pi]; use Cross for the turning direction.
    static double Angle(const Vector& a, const Vector& b);

private:
    double m_x;
    double m_y;
};

inline double operator*(const Vector& a, const Vector& b) { return Vector::Dot(a, b); }
inline Vector operator-(const Vector& v) { return Vector(-v.getX(), -v.getY()); }
inline Vector operator*(const Vector& v, double d) { return Vector(v.getX() * d, v.getY() * d); }
inline Vector operator*(double d, const Vector& v) { return Vector(v.getX() * d, v.getY() * d); }
inline Vector operator/(const Vector& v, double d) { return v * (1.0 / d); }
inline void operator*=(Vector& v, double d)
{
    v.setX(v.getX() * d);
    v.setY(v.getY() * d);
}
inline void operator/=(Vector& v, double d)
{
    v.setX(v.getX() / d);
    v.setY(v.getY() / d);
}

} // namespace Geometries
} // namespace Vel

#endif
