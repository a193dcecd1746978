#pragma once

// The parts of a line that lie inside a ring under the non-zero rule: what
// the clipper's intersection of the open line with the ring's polygon
// gives, found from the crossings of the line's segments with the ring's
// edges alone. The clipper works on coordinates cut to a grid of 1e-9 and
// rounds the crossings it computes; wherever that could make it see the
// geometry otherwise (a vertex of one almost on the other, crossings at a
// small angle or close together along the line, the line's first vertex
// near the ring), the answer is "unsure" and the caller clips as before.
// The parts found are those of the clipper up to the rounding of their
// crossings (and, at the line's ends, of its first and last vertex).
// Functions of the library, not exported.

#include "ReferenceSegments.h"

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {
namespace RefSimplify {

class LineInRing {
public:
    // Indexes the segments of the line, which must outlive the object
    // unchanged; `scale` is the clipper's (its grid is 1 / scale).
    LineInRing(const Geometries::LineString* line, double scale);

    // A part: from `start` over the line's vertices first..last (none when
    // first > last) to `end`. An end at the line's first or last vertex, and
    // the vertices between, are put on the clipper's grid, as it gives them
    // back: they are its own (exact).
    struct Part {
        Geometries::Point start;
        Geometries::Point end;
        std::size_t first;
        std::size_t last;
        bool startExact;
        bool endExact;
    };

    // The parts of the line inside the closed ring (its first point
    // repeated at its end), in their order along the line; false when the
    // clipper's answer could differ in more than the rounding of the ends.
    bool parts(const Geometries::GeoVectorT<Geometries::Point>& ring, std::vector<Part>& out);

    // The part as a new line string (the caller's).
    Geometries::LineString* toLine(const Part& part) const;

private:
    struct Crossing {
        std::size_t segment;
        double along;
        Geometries::Point point;
        int step;
    };
    // 1 when the ring's edge a-b crosses segment k of the line (appended to
    // m_crossings), 0 when they stay apart, -1 when unsure.
    int classify(std::size_t k, const Geometries::Point& a, const Geometries::Point& b);
    // The winding number of the ring around the point, or false when the
    // point lies too near the ring for it to be sure.
    static bool windingOf(const Geometries::GeoVectorT<Geometries::Point>& ring, const Geometries::Point& point,
                          int& winding);

    // The vertex on the clipper's grid.
    Geometries::Point onGrid(const Geometries::Point& point) const;

    const Geometries::LineString* m_line;
    double m_scale;
    Geometries::GeoVectorT<Geometries::LineString*> m_lines;
    ReferenceSegments m_index;
    std::vector<Crossing> m_crossings;
    std::vector<unsigned> m_near;
};

} // namespace RefSimplify
} // namespace CartoKernel
} // namespace Vel
