#pragma once

// Small builders shared by the line-symbol tests.

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Geometries/Point.h>

#include <initializer_list>
#include <utility>

namespace Vel {
namespace OrnamentTest {

using OwnedLine = Algorithm::OwnedGeometry<Geometries::LineString>;

inline OwnedLine makeLine(std::initializer_list<std::pair<double, double>> xy)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& p : xy)
        points.push_back(Geometries::Point(p.first, p.second));
    return OwnedLine(Geometries::GeometryFactory::createLineString(points));
}

using OwnedPolygon = Algorithm::OwnedGeometry<Geometries::Polygon>;

// A polygon of one ring through the given vertices (closed here).
inline OwnedPolygon makePolygon(std::initializer_list<std::pair<double, double>> xy)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& p : xy)
        points.push_back(Geometries::Point(p.first, p.second));
    points.push_back(points.front());
    return OwnedPolygon(Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(points), true));
}

// The axis-parallel rectangle [x0, x1] x [y0, y1].
inline OwnedPolygon makeRectangle(double x0, double y0, double x1, double y1)
{
    return makePolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

} // namespace OrnamentTest
} // namespace Vel
