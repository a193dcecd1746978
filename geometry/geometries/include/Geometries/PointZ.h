#ifndef VEL_GEOMETRIES_POINTZ_H
#define VEL_GEOMETRIES_POINTZ_H

// Point with a z coordinate. It reports geometry type 1 like every point
// class; its envelope and prepared envelope use x and y only.

#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {

class PointZ : public Point {
public:
    PointZ() : Point(), m_z(0.0) {}
    PointZ(double x, double y, double z) : Point(x, y), m_z(z) {}
    PointZ(const PointZ& other) = default;
    PointZ& operator=(const PointZ& other) = default;
    ~PointZ() override = default;

    double getZ() const { return m_z; }
    void setZ(double z) { m_z = z; }

    PointZ* clone() const override;
    int getCoordinateDimension() const override { return 3; }

    // Per axis and strict: |dx| < tolerance and |dy| < tolerance; z is ignored.
    static bool Equal(const PointZ& p, const PointZ& q, double tolerance);
    // Euclidean distance in three dimensions.
    static double Distance(const PointZ& p, const PointZ& q);

private:
    double m_z;
};

inline bool operator==(const PointZ& a, const PointZ& b) { return a.getX() == b.getX() && a.getY() == b.getY(); }
inline bool operator!=(const PointZ& a, const PointZ& b) { return !(a == b); }
inline PointZ operator+(const PointZ& p, const Vector& v) { return PointZ(p.getX() + v.getX(), p.getY() + v.getY(), p.getZ()); }
inline PointZ operator-(const PointZ& p, const Vector& v) { return PointZ(p.getX() - v.getX(), p.getY() - v.getY(), p.getZ()); }
inline Vector operator-(const PointZ& a, const PointZ& b) { return Vector(a.getX() - b.getX(), a.getY() - b.getY()); }

} // namespace Geometries
} // namespace Vel

#endif
