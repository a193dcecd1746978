#pragma once

// Geometries of the kernel tests owned through unique_ptr, and small
// polygons made from their corners.

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace Vel {
namespace KernelTest {

struct GeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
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

} // namespace KernelTest
} // namespace Vel
