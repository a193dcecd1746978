#pragma once

// Terrain segments joined into terrain lines. Segments form a network whose
// nodes are their coinciding end points; a node's spokes are the segments
// at it in segment order. A line starts at every segment whose start node
// is a free end or a junction (one spoke, or three or more) and runs on
// through each two-spoke node where one segment arrives and the other
// leaves. Segments such a walk never reaches (two leaving one point, a
// closed cycle, a pair running back and forth between two points) then
// start lines of their own, in segment order; a walk stops before a segment
// already in a line, and a segment that only repeats a taken one in reverse
// is left out. So every segment but such a repeat lies in exactly one line.

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <string>
#include <vector>

namespace Vel {
namespace IsolineKernel {

class TerrainLineConnect {
public:
    struct Segment {
        int id = -1;
        std::vector<Geometries::Point> points;
        int startContour = -1;
        int endContour = -1;
    };
    struct Line {
        std::vector<Geometries::Point> points;
        // The start contour of the first segment, then the end contour of
        // each segment in order.
        std::vector<int> contourIds;
        std::vector<int> segmentIds;
    };

    // Segments with fewer than two distinct points take part in no line.
    static std::vector<Line> connect(const std::vector<Segment>& segments);
    // "12,40,7," (each id followed by a comma).
    static std::string idText(const std::vector<int>& ids);
};

} // namespace IsolineKernel
} // namespace Vel
