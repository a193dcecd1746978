#pragma once

// Thins a group of points to a share while keeping its shape: the vertices
// of the group's contour and the points the contour leaves out always stay;
// interior points are removed in passes, each pass deleting points of which
// no two are neighbours in a constrained triangulation, in the order of the
// smallest area of triangles around them first, until the share is reached.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace CartoKernel {

class PointGroupSimplifier {
public:
    // removeRatio: the share of the points to remove (0 or less keeps all,
    // 1 or more none). contourLength: the longest outer edge the contour of
    // the group keeps, in data units. The result may hold fewer points than
    // asked for (a pass may delete more than needed) or more (the contour
    // stays whatever the share).
    static Geometries::GeoVectorT<Geometries::Point> simplify(const Geometries::GeoVectorT<Geometries::Point>& points,
                                                              double removeRatio, double contourLength);

private:
    PointGroupSimplifier() = delete;
};

} // namespace CartoKernel
} // namespace Vel
