#pragma once

// Private to the Algorithm library: the points that lie on the segments of
// a split or conforming run, for the triangulation adapter.
//
// The split run halves a segment until each piece is an edge of the mesh.
// A point on the segment, or a hair off it (a point densified along the
// same wall of a neighbouring outline, its coordinates rounded), is passed
// by no piece, however short: every halving leaves it beside a piece that
// is not an edge. Two copies of a wall densified from opposite ends do this
// to each other at every scale, and the halving then grows without end
// (the engine's conforming refinement fails on them too). Taken as points
// of the segment instead, such points make both copies the same chain of
// pieces; points a hair apart, where both copies have a point, are taken
// as one point.

#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {

class PointsOnSegments {
public:
    // Whether two points lie within the rounding of their coordinates (a few
    // units in the last place) of each other, and count as one.
    static bool coincide(double ax, double ay, double bx, double by);

    // How close to the line of a segment of length L a point lies when it
    // counts as on it: within L / 2^splitDepth (a piece of the finest
    // halving the split run makes, which cannot pass it), and never less
    // than the rounding of the coordinates.
    static double tolerance(double ax, double ay, double bx, double by, int splitDepth);

    // xy holds x, y of every point; points names the ones to look for, no
    // two of them coinciding; ends holds start, end index pairs into xy
    // (the two ends of a pair differ). A point counts for a segment when it
    // lies within the tolerance of the segment's line and projects onto the
    // segment farther than the rounding of the coordinates from both ends.
    void find(const std::vector<double>& xy, const std::vector<std::size_t>& points,
              const std::vector<std::size_t>& ends, int splitDepth);

    // Whether any segment has a point on it.
    bool any() const { return !m_points.empty(); }
    // The points on segment s (its place in ends, halved), from its start to
    // its end; ties in order of index.
    const std::size_t* begin(std::size_t s) const { return m_points.data() + m_first[s]; }
    const std::size_t* end(std::size_t s) const { return m_points.data() + m_first[s + 1]; }

private:
    std::vector<std::size_t> m_first;
    std::vector<std::size_t> m_points;
};

} // namespace Algorithm
} // namespace Vel
