#pragma once

// The shortcut of the narrow splitters for nearly rectangular polygons,
// which are decided whole without a triangulation.

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Vel {
namespace CartoKernel {
namespace RectangularShape {

// Nearly rectangular: the polygon fills more than this share of its box.
constexpr double kRectangularShare = 0.85;

// Length of all the polygon's rings.
inline double perimeter(const Geometries::Polygon* polygon)
{
    double length = polygon->getExteriorRing() != nullptr ? polygon->getExteriorRing()->getLength() : 0;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        length += polygon->getInteriorRing(i)->getLength();
    return length;
}

// Whether the polygon is nearly rectangular and long against its perimeter;
// if so, shortSide is the short side of its minimum box.
inline bool longRectangleShortSide(const Geometries::Polygon* polygon, double& shortSide)
{
    using Algorithm::GeometryAlgorithm;
    const Geometries::Box box = Algorithm::MinBox(polygon);
    if (!box.isValid())
        return false;
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> boxPolygon(box.toPolygon());
    const Geometries::Polygon* rectangle = static_cast<const Geometries::Polygon*>(boxPolygon.get());
    if (rectangle == nullptr || rectangle->getExteriorRing() == nullptr
        || rectangle->getExteriorRing()->getPointsCount() <= 4)
        return false;
    const double area = GeometryAlgorithm::cacGeometryArea(polygon);
    if (!(area / rectangle->getAera() > kRectangularShare))
        return false;
    const Geometries::LinearRing* ring = rectangle->getExteriorRing();
    const double d1 = GeometryAlgorithm::cacPtDist(ring->getPoint(0), ring->getPoint(1), false);
    const double d2 = GeometryAlgorithm::cacPtDist(ring->getPoint(1), ring->getPoint(2), false);
    const double longSide = std::sqrt(std::max(d1, d2));
    shortSide = std::sqrt(std::min(d1, d2));
    return 2 * longSide > perimeter(polygon) / 2 && shortSide > 0;
}

} // namespace RectangularShape
} // namespace CartoKernel
} // namespace Vel
