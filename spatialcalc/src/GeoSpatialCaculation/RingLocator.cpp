// PointInPolygon with each ring walked once: a vertex or an edge holding the
// point gives 0 at once (such a point lies in the ring's box), otherwise the
// box collected on the way decides outside before the crossing rule does.

#include "RingLocator.h"

#include <Geometries/LinearRing.h>

#include <algorithm>

namespace Vel {
namespace SpatialCalc {

int RingLocator::locateInRing(const Geometries::Point& p, const Geometries::LinearRing* r) const
{
    if (r == nullptr)
        return -1;
    const GeoSpatialCaculation::PointVector& v = r->getPoints();
    const std::size_t n = v.size();
    if (n == 0)
        return -1;
    const double x = p.getX();
    const double y = p.getY();
    double minX = v[0].getX();
    double maxX = minX;
    double minY = v[0].getY();
    double maxY = minY;
    // The ring's own crossing rule: edge (v[j], v[i]) with j the vertex
    // before i, starting from the pair of the last and the first vertex.
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Geometries::Point& vi = v[i];
        const Geometries::Point& vj = v[j];
        if (vi == p)
            return 0;
        minX = std::min(minX, vi.getX());
        maxX = std::max(maxX, vi.getX());
        minY = std::min(minY, vi.getY());
        maxY = std::max(maxY, vi.getY());
        // The box test of IsPointOnLine, inline: most edges fail it.
        if (i > 0 && !(x < std::min(vj.getX(), vi.getX()) || x > std::max(vj.getX(), vi.getX())
                       || y < std::min(vj.getY(), vi.getY()) || y > std::max(vj.getY(), vi.getY()))
            && GeoSpatialCaculation::IsPointOnLine(p, vj, vi))
            return 0;
        if ((vi.getY() < y && y <= vj.getY()) || (vj.getY() < y && y <= vi.getY())) {
            const double xc = (y - vi.getY()) / (vj.getY() - vi.getY()) * (vj.getX() - vi.getX()) + vi.getX();
            if (x > xc)
                inside = !inside;
        }
    }
    if (x < minX || x > maxX || y < minY || y > maxY || n < 3)
        return -1;
    return inside ? 1 : -1;
}

int RingLocator::locate(const Geometries::Point& p) const
{
    const int exterior = locateInRing(p, m_polygon->getExteriorRing());
    if (exterior != 1)
        return exterior;
    int count = 0;
    for (std::uint64_t i = 0; i < m_polygon->getInteriorRingsCount(); ++i) {
        const int code = locateInRing(p, m_polygon->getInteriorRing(i));
        if (code == 0)
            return 0;
        if (code == 1)
            ++count;
    }
    return count % 2 == 1 ? -1 : 1;
}

} // namespace SpatialCalc
} // namespace Vel
