#pragma once

// Convex hull of a point list by the Graham scan. The hull comes back
// counter-clockwise (y up) from the pivot (lowest y, then lowest x), without
// repeating the pivot. Three input points or fewer are copied through in
// input order, duplicates and collinear points included.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Algorithm {

class GrahamScanConvexHull {
public:
    // Both forms empty the hull first and always answer true.
    bool operator()(const Geometries::GeoVectorT<Geometries::Point>& points,
                    Geometries::GeoVectorT<Geometries::Point>& hull) const;
    // The pointed-to points are read; the pointers must not be null.
    bool operator()(Geometries::GeoVectorT<const Geometries::Point*>& points,
                    Geometries::GeoVectorT<Geometries::Point>& hull) const;
};

} // namespace Algorithm
} // namespace Vel
