#include "PolygonIntersects.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Shewchuk's first error bound of the orientation determinant: a result
// larger than this share of the magnitudes has the true sign.
constexpr double kOrientationErrorBound = 3.3306690738754716e-16;

// The sign of the orientation of c relative to a-b: 1, -1, 0, or 2 when
// double arithmetic cannot tell.
int orientation(const Point& a, const Point& b, const Point& c)
{
    const double left = (b.getX() - a.getX()) * (c.getY() - a.getY());
    const double right = (b.getY() - a.getY()) * (c.getX() - a.getX());
    const double det = left - right;
    const double bound = kOrientationErrorBound * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    // Exactly zero terms (shared or axis-aligned points) are exact.
    if (left == 0 && right == 0)
        return 0;
    return 2;
}

struct Undecided {};

bool between(double v, double a, double b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// Whether the closed segments p1-p2 and q1-q2 meet; throws Undecided.
bool segmentsMeet(const Point& p1, const Point& p2, const Point& q1, const Point& q2)
{
    if (std::max(p1.getX(), p2.getX()) < std::min(q1.getX(), q2.getX()) ||
        std::max(q1.getX(), q2.getX()) < std::min(p1.getX(), p2.getX()) ||
        std::max(p1.getY(), p2.getY()) < std::min(q1.getY(), q2.getY()) ||
        std::max(q1.getY(), q2.getY()) < std::min(p1.getY(), p2.getY()))
        return false;
    const int o1 = orientation(p1, p2, q1);
    const int o2 = orientation(p1, p2, q2);
    const int o3 = orientation(q1, q2, p1);
    const int o4 = orientation(q1, q2, p2);
    if (o1 == 2 || o2 == 2 || o3 == 2 || o4 == 2)
        throw Undecided();
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return true;
    // Touching or collinear: an end lies on the other segment (within its
    // box, the orientation being exactly 0).
    if (o1 == 0 && between(q1.getX(), p1.getX(), p2.getX()) && between(q1.getY(), p1.getY(), p2.getY()))
        return true;
    if (o2 == 0 && between(q2.getX(), p1.getX(), p2.getX()) && between(q2.getY(), p1.getY(), p2.getY()))
        return true;
    if (o3 == 0 && between(p1.getX(), q1.getX(), q2.getX()) && between(p1.getY(), q1.getY(), q2.getY()))
        return true;
    if (o4 == 0 && between(p2.getX(), q1.getX(), q2.getX()) && between(p2.getY(), q1.getY(), q2.getY()))
        return true;
    return false;
}

// Calls fn(polygon) for the polygon or every member of the multipolygon.
template <class Fn>
bool anyPolygon(const Geometry* geometry, Fn fn)
{
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return fn(static_cast<const Polygon*>(geometry));
    const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
    for (std::uint64_t k = 0; k < multi->getCount(); ++k)
        if (multi->getGeometry(k) != nullptr && fn(static_cast<const Polygon*>(multi->getGeometry(k))))
            return true;
    return false;
}

template <class Fn>
bool anyRing(const Geometry* geometry, Fn fn)
{
    return anyPolygon(geometry, [&](const Polygon* polygon) {
        if (polygon->getExteriorRing() != nullptr && fn(polygon->getExteriorRing()))
            return true;
        for (std::uint64_t k = 0; k < polygon->getInteriorRingsCount(); ++k)
            if (fn(polygon->getInteriorRing(k)))
                return true;
        return false;
    });
}

bool ringsMeet(const LinearRing* ra, const LinearRing* rb)
{
    const std::uint64_t na = ra->getPointsCount();
    const std::uint64_t nb = rb->getPointsCount();
    for (std::uint64_t i = 0; i + 1 < na; ++i) {
        const Point& p1 = ra->getPoint(i);
        const Point& p2 = ra->getPoint(i + 1);
        for (std::uint64_t j = 0; j + 1 < nb; ++j)
            if (segmentsMeet(p1, p2, rb->getPoint(j), rb->getPoint(j + 1)))
                return true;
    }
    return false;
}

// Whether the point, which lies on no boundary, is inside the ring
// (crossing number, decided by orientations); throws Undecided.
bool insideRing(const LinearRing* ring, const Point& point)
{
    bool inside = false;
    const std::uint64_t n = ring->getPointsCount();
    for (std::uint64_t k = 0; k + 1 < n; ++k) {
        const Point& a = ring->getPoint(k);
        const Point& b = ring->getPoint(k + 1);
        const bool aAbove = a.getY() > point.getY();
        const bool bAbove = b.getY() > point.getY();
        if (aAbove == bAbove)
            continue;
        // The edge crosses the horizontal through the point: on which side?
        const int side = orientation(a, b, point);
        if (side == 2 || side == 0)
            throw Undecided();
        if ((side > 0) == bAbove)
            inside = !inside;
    }
    return inside;
}

bool pointInPolygons(const Geometry* geometry, const Point& point)
{
    return anyPolygon(geometry, [&](const Polygon* polygon) {
        if (polygon->getExteriorRing() == nullptr || !insideRing(polygon->getExteriorRing(), point))
            return false;
        for (std::uint64_t k = 0; k < polygon->getInteriorRingsCount(); ++k)
            if (insideRing(polygon->getInteriorRing(k), point))
                return false;
        return true;
    });
}

bool isPolygonal(const Geometry* geometry)
{
    const Geometries::GeometryType type = geometry->getGeometryType();
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

bool firstPoint(const Geometry* geometry, Point& point)
{
    return anyRing(geometry, [&](const LinearRing* ring) {
        if (ring->getPointsCount() == 0)
            return false;
        point = ring->getPoint(0);
        return true;
    });
}

} // namespace

bool polygonsIntersect(const Geometry* a, const Geometry* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (!isPolygonal(a) || !isPolygonal(b))
        return GeosBridge::GeometryAlgo::intersects(a, b);
    try {
        if (anyRing(a, [&](const LinearRing* ra) { return anyRing(b, [&](const LinearRing* rb) { return ringsMeet(ra, rb); }); }))
            return true;
        // The boundaries are apart: they intersect only when one lies
        // inside the other, which any one of its vertices tells.
        Point point;
        if (firstPoint(a, point) && pointInPolygons(b, point))
            return true;
        return firstPoint(b, point) && pointInPolygons(a, point);
    } catch (const Undecided&) {
        return GeosBridge::GeometryAlgo::intersects(a, b);
    }
}

} // namespace CartoKernel
} // namespace Vel
