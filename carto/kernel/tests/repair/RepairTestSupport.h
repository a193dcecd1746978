#pragma once

// Fixtures of the repair and aggregate tests: geometries from WKT, owned
// through unique_ptr, with GEOS validity and areas, and the rings of
// results.

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Vel {
namespace RepairTest {

struct Deleter {
    void operator()(const Geometries::Geometry* geometry) const
    {
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
};
typedef std::unique_ptr<Geometries::Geometry, Deleter> GeometryPtr;

inline GeometryPtr wkt(const std::string& text)
{
    return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()));
}

inline std::string toWkt(const Geometries::Geometry* geometry)
{
    char* text = GeosBridge::GeometryAlgo::geometryToWKT(geometry);
    std::string result = text == nullptr ? std::string("(null)") : std::string(text);
    GeosBridge::GeometryAlgo::freeBuffer(text);
    return result;
}

inline bool isValid(const Geometries::Geometry* geometry)
{
    return geometry != nullptr && GeosBridge::GeometryAlgo::isValid(geometry) == 1;
}

inline double area(const Geometries::Geometry* geometry)
{
    return GeosBridge::GeometryAlgo::getArea(geometry);
}

// Topological equality of two geometries.
inline bool sameShape(const Geometries::Geometry* a, const Geometries::Geometry* b)
{
    return a != nullptr && b != nullptr && GeosBridge::GeometryAlgo::equals(a, b);
}

// Whether the two lines have the same vertices in the same order.
inline bool samePoints(const Geometries::LineString* a, const Geometries::LineString* b)
{
    if (a->getPointsCount() != b->getPointsCount())
        return false;
    for (std::uint64_t i = 0; i < a->getPointsCount(); ++i)
        if (!(a->getPoint(i) == b->getPoint(i)))
            return false;
    return true;
}

// The area the ring bounds, as a polygon that does not own the ring.
inline GeometryPtr ringArea(const Geometries::LinearRing* ring)
{
    return GeometryPtr(Geometries::GeometryFactory::createPolygon(ring, false));
}

} // namespace RepairTest
} // namespace Vel
