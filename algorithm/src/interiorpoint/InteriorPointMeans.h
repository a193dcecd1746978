#pragma once

// Means shared by the interior-point methods of GeometryInteriorPointExtractor.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace Algorithm {
namespace InteriorPointMeans {

// The mean of every entry; (0, 0) for none.
inline Geometries::Point cacMeanPoint(const Geometries::GeoVectorT<Geometries::Point>& points)
{
    if (points.empty())
        return Geometries::Point(0.0, 0.0);
    if (points.size() == 1)
        return points[0];
    double x = 0.0;
    double y = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        x += points[i].getX();
        y += points[i].getY();
    }
    return Geometries::Point(x / static_cast<double>(points.size()), y / static_cast<double>(points.size()));
}

// The mean of a closed ring's vertices: the closing copy is left out.
inline Geometries::Point cacRingMeanPoint(const Geometries::GeoVectorT<Geometries::Point>& ring)
{
    if (ring.size() <= 1)
        return cacMeanPoint(ring);
    double x = 0.0;
    double y = 0.0;
    const std::size_t n = ring.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        x += ring[i].getX();
        y += ring[i].getY();
    }
    return Geometries::Point(x / static_cast<double>(n), y / static_cast<double>(n));
}

// Adds a Point result, or every point of a MultiPoint result, and releases it.
inline void addResultPoints(Geometries::Geometry* result, Geometries::MultiPoint* target)
{
    if (result == nullptr)
        return;
    if (result->getGeometryType() == Geometries::GeometryType_Point) {
        target->addPoint(*static_cast<Geometries::Point*>(result));
    } else if (result->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        const Geometries::MultiPoint* points = static_cast<const Geometries::MultiPoint*>(result);
        for (std::uint64_t i = 0; i < points->getCount(); ++i)
            target->addPoint(points->getPoint(i));
    }
    Geometries::GeometryFactory::destoryGeometry(result);
}

// Appends a Point result, or every point of a MultiPoint result, and releases it.
inline void appendResultPoints(Geometries::Geometry* result, Geometries::GeoVectorT<Geometries::Point>& points)
{
    if (result == nullptr)
        return;
    if (result->getGeometryType() == Geometries::GeometryType_Point) {
        points.push_back(*static_cast<Geometries::Point*>(result));
    } else if (result->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        const Geometries::MultiPoint* found = static_cast<const Geometries::MultiPoint*>(result);
        for (std::uint64_t i = 0; i < found->getCount(); ++i)
            points.push_back(found->getPoint(i));
    }
    Geometries::GeometryFactory::destoryGeometry(result);
}

} // namespace InteriorPointMeans
} // namespace Algorithm
} // namespace Vel
