#pragma once

// Fixture builders of the area-symbol tests: polygons from coordinates,
// rectangles and rectangles with a hole, owned by smart pointers.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace PolygonSymbolTest {

struct GeometryRelease {
    void operator()(const Geometries::Geometry* geometry) const
    {
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
};
typedef std::unique_ptr<Geometries::Polygon, GeometryRelease> PolygonPtr;
typedef std::unique_ptr<Geometries::Geometry, GeometryRelease> GeometryPtr;

inline Geometries::LinearRing* ringOf(const std::vector<std::pair<double, double> >& coordinates)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& xy : coordinates)
        points.push_back(Geometries::Point(xy.first, xy.second));
    return Geometries::GeometryFactory::createLinearRing(std::move(points));
}

// The ring as given (closed by the caller).
inline PolygonPtr polygonOf(const std::vector<std::pair<double, double> >& coordinates)
{
    return PolygonPtr(Geometries::GeometryFactory::createPolygon(ringOf(coordinates), true));
}

// Counter-clockwise from the lower left corner.
inline PolygonPtr rectangle(double x, double y, double width, double height)
{
    return polygonOf({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}, {x, y}});
}

// The outer polygon with the exterior ring of the inner one as a hole.
inline PolygonPtr withHole(PolygonPtr outer, PolygonPtr inner)
{
    outer->addInteriorRing(inner->getExteriorRing()->clone(), true);
    return outer;
}

} // namespace PolygonSymbolTest
} // namespace RefineKernel
} // namespace Vel
