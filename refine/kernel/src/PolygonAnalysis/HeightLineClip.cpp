/*
 * Shortens the line from an apex to a foot at the first boundary it meets and tells whether the
 * remaining part runs inside the source. The rings of a polygon or multipolygon, holes included,
 * are gathered as borrowed pointers, the nearest crossing is sought over all their segments, and
 * the midpoint of the result is tested against the source. That point test can also be used alone.
 * Other geometry types have no rings and hold no point.
 */
#include "HeightLineClip.h"

#include <Algorithm/locate/CGAlgorithms.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace PolygonSplit {

using Geometries::Geometry;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Parameters along the line below this count as its start (the apex's own
// boundary edges meet it there).
const double kStartTolerance = 1e-9;

// A point on the outer ring or on the edge of a hole does not count as held.
bool polygonHolds(const Polygon* polygon, const Point& p)
{
    using Algorithm::CGAlgorithms;
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return false;
    if (CGAlgorithms::locatePointInRing(p, polygon->getExteriorRing()) != CGAlgorithms::LOCATION_INTERIOR)
        return false;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (CGAlgorithms::locatePointInRing(p, polygon->getInteriorRing(i)) != CGAlgorithms::LOCATION_EXTERIOR)
            return false;
    return true;
}

void collectRings(const Geometry* source, std::vector<const LinearRing*>& rings)
{
    std::vector<const Polygon*> polygons;
    if (const Polygon* polygon = dynamic_cast<const Polygon*>(source)) {
        polygons.push_back(polygon);
    } else if (const Geometries::MultiPolygon* parts = dynamic_cast<const Geometries::MultiPolygon*>(source)) {
        for (std::uint64_t i = 0; i < parts->getCount(); ++i)
            polygons.push_back(parts->getPolygon(i));
    }
    for (const Polygon* polygon : polygons) {
        if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
            continue;
        rings.push_back(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            rings.push_back(polygon->getInteriorRing(i));
    }
}

} // namespace

bool sourceHolds(const Geometry* source, const Point& p)
{
    if (const Polygon* polygon = dynamic_cast<const Polygon*>(source))
        return polygonHolds(polygon, p);
    if (const Geometries::MultiPolygon* parts = dynamic_cast<const Geometries::MultiPolygon*>(source)) {
        for (std::uint64_t i = 0; i < parts->getCount(); ++i)
            if (polygonHolds(parts->getPolygon(i), p))
                return true;
    }
    return false;
}

// Without rings it returns false and leaves end alone; otherwise end is written even if the result
// is false. If apex and foot coincide, no segment is crossed and end is the foot.
bool clipHeightLine(const Point& apex, const Point& foot, const Geometry* source, Point& end)
{
    std::vector<const LinearRing*> rings;
    collectRings(source, rings);
    if (rings.empty())
        return false;
    const double dx = foot.getX() - apex.getX();
    const double dy = foot.getY() - apex.getY();
    // The smallest parameter along apex -> foot, past the apex, at which a
    // boundary segment meets the line.
    double first = 1.0;
    for (const LinearRing* ring : rings) {
        const std::uint64_t count = ring->getPointsCount();
        for (std::uint64_t i = 0; i + 1 < count; ++i) {
            const Point& p = ring->getPoint(i);
            const Point& q = ring->getPoint(i + 1);
            const double ex = q.getX() - p.getX();
            const double ey = q.getY() - p.getY();
            const double denominator = dx * ey - dy * ex;
            // Parallel segments: a stretch along the boundary is caught by
            // the inside test below.
            if (denominator == 0.0)
                continue;
            const double px = p.getX() - apex.getX();
            const double py = p.getY() - apex.getY();
            // t is the position along the height line, u along the segment. Apex (0,0), foot
            // (0,10) and a segment from (-5,4) to (5,4) give t = 0.4 and u = 0.5, so the line ends
            // at (0,4).
            const double t = (px * ey - py * ex) / denominator;
            const double u = (px * dy - py * dx) / denominator;
            if (t > kStartTolerance && t < first && u >= 0.0 && u <= 1.0)
                first = t;
        }
    }
    // A crossing right at the foot has t = 1 and is not taken, so the foot is then returned
    // exactly, without rounding.
    end = first < 1.0 ? Point(apex.getX() + first * dx, apex.getY() + first * dy) : foot;
    // No boundary is crossed between apex and end, so one point speaks for the whole stretch.
    const Point middle((apex.getX() + end.getX()) / 2.0, (apex.getY() + end.getY()) / 2.0);
    return sourceHolds(source, middle);
}

} // namespace PolygonSplit
} // namespace RefineKernel
} // namespace Vel
