#include <Algorithm/CGAlgorithms.h>

#include <Mathematics/Matrix2T.h>

namespace Vel {
namespace Algorithm {

using Geometries::LinearRing;
using Geometries::Point;
using Mathematics::Matrix2T;

int32_t CGAlgorithms::locatePointInRing(const Point& p, const LinearRing* ring)
{
    if (!ring)
        return -1;
    const uint64_t count = ring->getPointsCount();
    if (count < 2)
        return LOCATION_EXTERIOR;

    const double px = p.getX();
    const double py = p.getY();
    uint64_t crossings = 0;
    for (uint64_t i = 1; i < count; ++i) {
        const Point& p1 = ring->getPoint(i - 1);
        const Point& p2 = ring->getPoint(i);
        if (p1.getX() < px && p2.getX() < px)
            continue;
        if (p1.getX() == px && p1.getY() == py)
            return LOCATION_BOUNDARY;
        if (p1.getY() == py && p2.getY() == py) {
            const double minX = p1.getX() < p2.getX() ? p1.getX() : p2.getX();
            const double maxX = p1.getX() < p2.getX() ? p2.getX() : p1.getX();
            if (px >= minX && px <= maxX)
                return LOCATION_BOUNDARY;
            continue;
        }
        // Each segment owns its lower end and not its upper one, so a ray
        // through a vertex is counted once.
        if ((p1.getY() > py && p2.getY() <= py) || (p2.getY() > py && p1.getY() <= py)) {
            // The sign of the determinant times the direction of the segment
            // is the side on which the segment meets the ray's line; exact,
            // so points next to an edge are never miscounted by rounding.
            const Matrix2T<double> relative(p1.getX() - px, p1.getY() - py, p2.getX() - px, p2.getY() - py);
            int side = static_cast<int>(relative.signOfDeterminant());
            if (side == 0)
                return LOCATION_BOUNDARY;
            if (p2.getY() < p1.getY())
                side = -side;
            if (side > 0)
                ++crossings;
        }
    }
    return (crossings & 1u) ? LOCATION_INTERIOR : LOCATION_EXTERIOR;
}

bool CGAlgorithms::isPointInRing(const Point& p, const LinearRing* ring)
{
    return locatePointInRing(p, ring) != LOCATION_EXTERIOR;
}

}  // namespace Algorithm
}  // namespace Vel
