#pragma once

// Small polygons for the adjoining-area tests: boxes and rings through
// given corners, with the ring of the box listed vertex by vertex where a
// test needs exact vertices on a side.

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace AdjoinTest {

typedef std::pair<double, double> XY;
typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> OwnedGeometry;

// The polygon whose ring runs through the corners (closed here).
inline Geometries::Polygon* ringPolygon(const std::vector<XY>& corners)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const XY& p : corners)
        points.push_back(Geometries::Point(p.first, p.second));
    points.push_back(points.front());
    return Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(points), true);
}

inline Geometries::Polygon* box(double x0, double y0, double x1, double y1)
{
    return ringPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A box whose side facing the gap carries a vertex at every listed x:
// below the gap (top side at y1) or above it (bottom side at y0).
inline Geometries::Polygon* combBox(double x0, double y0, double x1, double y1, const std::vector<double>& xs,
                                    bool facingUp)
{
    std::vector<XY> corners;
    if (facingUp) {
        corners = {{x0, y0}, {x1, y0}, {x1, y1}};
        for (auto it = xs.rbegin(); it != xs.rend(); ++it)
            if (*it > x0 && *it < x1)
                corners.push_back({*it, y1});
        corners.push_back({x0, y1});
    } else {
        corners = {{x0, y0}};
        for (double x : xs)
            if (x > x0 && x < x1)
                corners.push_back({x, y0});
        corners.push_back({x1, y0});
        corners.push_back({x1, y1});
        corners.push_back({x0, y1});
    }
    return ringPolygon(corners);
}

// The area of a polygon or of the polygons of a collection.
inline double areaOf(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == 4)
        return static_cast<const Geometries::Polygon*>(geometry)->getAera();
    double area = 0;
    if (geometry->getGeometryType() == 7 || geometry->getGeometryType() == 8) {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::size_t i = 0; i < collection->getCount(); ++i)
            area += areaOf(collection->getGeometry(i));
    }
    return area;
}

inline double overlapShare(const Geometries::Geometry* bridge, const Geometries::Geometry* polygon)
{
    OwnedGeometry common(GeosBridge::GeometryAlgo::intersection(bridge, polygon));
    const double bridgeArea = areaOf(bridge);
    if (!common || !(bridgeArea > 0))
        return 0;
    return areaOf(common.get()) / bridgeArea;
}

// Whether the triangle has an edge longer than the limit.
inline bool hasEdgeLongerThan(const Algorithm::TriTopoPolygon* triangle, double limit)
{
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
        if (triangle->getArc(i)->getArcLength() > limit)
            return true;
    return false;
}

} // namespace AdjoinTest
} // namespace RefineKernel
} // namespace Vel
