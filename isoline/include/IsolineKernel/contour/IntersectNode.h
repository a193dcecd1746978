#pragma once

// One place where an open contour meets the map frame: the contour's line ID
// and elevation, the frame edge (border index, 0 to 3) and the perimeter
// position of the point, counter-clockwise from the lower-left corner.
// flag marks a crossing already placed while the neighbour tree is built;
// the polygon builder of several open contours reuses it as a start marker.

#include <Geometries/Point.h>

#include <cstddef>

namespace Vel {
namespace IsolineKernel {

class IntersectNode {
public:
    IntersectNode() = default;
    IntersectNode(int lineID, double elevation, double distance, std::size_t borderIndex,
                  const Geometries::Point& point)
        : lineID(lineID), elevation(elevation), distance(distance), borderIndex(borderIndex), point(point)
    {
    }

    int lineID = -1;
    double elevation = 0.0;
    double distance = 0.0;
    bool flag = false;
    std::size_t borderIndex = 0;
    Geometries::Point point{0.0, 0.0};
};

} // namespace IsolineKernel
} // namespace Vel
