#pragma once

// Fixtures of the repair and aggregate tests: geometries from WKT, owned
// through unique_ptr, with GEOS validity and areas.

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>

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

} // namespace RepairTest
} // namespace Vel
