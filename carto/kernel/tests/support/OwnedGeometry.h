#pragma once

// Geometries of the kernel tests owned through unique_ptr, small polygons
// made from their corners, and the polygons of a result.

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace KernelTest {

typedef Geometries::GeometryDestroyer GeometryRelease;
typedef std::unique_ptr<Geometries::Geometry, GeometryRelease> OwnedGeometry;
typedef std::unique_ptr<Geometries::Polygon, GeometryRelease> OwnedPolygon;
typedef std::unique_ptr<Geometries::LineString, GeometryRelease> OwnedLine;

// The ring through the corners, closed by repeating the first one.
inline Geometries::LinearRing* makeRing(std::initializer_list<std::pair<double, double>> corners)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& corner : corners)
        points.push_back(Geometries::Point(corner.first, corner.second));
    points.push_back(points.front());
    return Geometries::GeometryFactory::createLinearRing(points);
}

// The polygon without holes whose ring runs through the corners.
inline OwnedPolygon makePolygon(std::initializer_list<std::pair<double, double>> corners)
{
    return OwnedPolygon(Geometries::GeometryFactory::createPolygon(makeRing(corners), true));
}

// The polygons of a polygon or a multipolygon, in order; none for anything
// else.
inline std::vector<const Geometries::Polygon*> polygonsOf(const Geometries::Geometry* geometry)
{
    std::vector<const Geometries::Polygon*> out;
    if (geometry == nullptr)
        return out;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        out.push_back(static_cast<const Geometries::Polygon*>(geometry));
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            out.push_back(multi->getPolygon(i));
    }
    return out;
}

} // namespace KernelTest
} // namespace Vel
