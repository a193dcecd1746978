#pragma once

// What the two modes of the arc splitter share inside the library.

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace OverlayOps {

inline double splitArcDistance(const Geometries::Point& a, const Geometries::Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

// The tolerance of the hit tests: a foot found by the nearest-point search
// lies on the line only up to rounding, so a zero fuzzy tolerance still
// needs a little room.
inline double splitArcHitTolerance(double fuzzy)
{
    return std::max(fuzzy, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
}

struct SplitArcGeometryRelease {
    void operator()(const Geometries::Geometry* geometry) const
    {
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
};

template <class T>
using SplitArcOwned = std::unique_ptr<T, SplitArcGeometryRelease>;

} // namespace OverlayOps
} // namespace Vel
