#pragma once

// Offset lines: the line at a fixed distance beside a polyline or ring, and
// an offset whose distance runs linearly from the first vertex to the last.
// Each vertex gets a mitred offset; the offset line is then cleaned of its
// self-intersection loops and of stretches that come back within the
// distance of themselves.

namespace Vel {
namespace Geometries {
class LineString;
class Polygon;
} // namespace Geometries

namespace OrnamentKernel {

class LineAlgorithm {
public:
    LineAlgorithm() = default;
    LineAlgorithm(const LineAlgorithm&) = default;
    LineAlgorithm& operator=(const LineAlgorithm&) { return *this; }

    // The cleaned line at |distance| beside the line: a positive distance
    // offsets to the left of the normalized direction, a negative one to the
    // right. An open line is first turned to run mostly toward +x or mostly
    // toward -y; a clockwise ring is reversed. Null for a null line, fewer
    // than two vertices, or fewer than two points left after cleaning.
    // Owned by the caller (GeometryFactory::destoryGeometry).
    static Geometries::LineString* cacParallelPolyline(const Geometries::LineString* line, double distance);

    // The cleaned left-side offset with distances running from d1 at the
    // first vertex to d2 at the last (over the vertex index), as the exterior
    // ring of a new polygon; the line is taken as it is, a ring as an open
    // line. Null in the same cases. Owned by the caller.
    static Geometries::Polygon* cacParallelPolylineGradient(const Geometries::LineString* line, double d1, double d2);
};

} // namespace OrnamentKernel
} // namespace Vel
