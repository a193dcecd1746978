#pragma once

// Small builders shared by the line-symbol tests.

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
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

} // namespace OrnamentTest
} // namespace Vel
