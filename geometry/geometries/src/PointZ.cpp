/*
 * Clones, compares and measures points that have a height.
 */
#include <Geometries/PointZ.h>

#include <cmath>

namespace Vel {
namespace Geometries {

PointZ* PointZ::clone() const
{
    PointZ* copy = new PointZ(getX(), getY(), getZ());
    copy->setSRID(getSRID());
    return copy;
}

// Only x and y are compared. The test is strict, so a tolerance of 0 makes even identical points
// unequal.
bool PointZ::Equal(const PointZ& p, const PointZ& q, double tolerance)
{
    return std::fabs(p.getX() - q.getX()) < tolerance && std::fabs(p.getY() - q.getY()) < tolerance;
}

// Straight-line distance with height included: (0,0,0) to (2,3,6) is the root of 49, which is 7.
double PointZ::Distance(const PointZ& p, const PointZ& q)
{
    const double dx = p.getX() - q.getX();
    const double dy = p.getY() - q.getY();
    const double dz = p.getZ() - q.getZ();
    return std::sqrt(dy * dy + dx * dx + dz * dz);
}

} // namespace Geometries
} // namespace Vel
