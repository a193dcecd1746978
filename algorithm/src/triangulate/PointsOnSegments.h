#pragma once

// Private to the Algorithm library: the points that lie on the segments of
// a split or conforming run, and the points a hair apart, for the
// triangulation adapter.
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
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

class PointsOnSegments {
public:
    PointsOnSegments();
    ~PointsOnSegments();
    PointsOnSegments(const PointsOnSegments&) = delete;
    PointsOnSegments& operator=(const PointsOnSegments&) = delete;

    // The rounding of coordinates up to largest in size (a few units in the
    // last place): points this close to each other count as one, and a
    // point this close to a segment's end is not on the segment.
    static double rounding(double largest);

    // Indexes the points for the searches below: xy holds x, y of every
    // point, points names the ones to index (no two at one place), ends
    // holds start, end index pairs of the run's segments (whose lengths set
    // how fine the index is). xy stays with the caller while the object is
    // searched.
    void index(const std::vector<double>& xy, const std::vector<std::size_t>& points,
               const std::vector<std::size_t>& ends);

    // The pairs of indexed points within the rounding of each other, lower
    // index first, sorted.
    std::vector<std::pair<std::size_t, std::size_t> > coincident() const;

    // Finds the indexed points on each segment of ends (start, end index
    // pairs into xy, the two ends of a pair differing), passing over a point
    // p when merged is given and merged[p] != p. A point counts for a
    // segment of length L when it lies within L / 2^splitDepth of its line
    // (a piece of the finest halving the split run makes, which cannot
    // pass it), or within the rounding where that is more, and projects
    // onto the segment farther than the rounding from both ends.
    void find(const std::vector<std::size_t>& ends, int splitDepth, const std::vector<std::size_t>* merged);

    // Whether any segment has a point on it.
    bool any() const { return !m_points.empty(); }
    // The points on segment s (its place in ends, halved), from its start to
    // its end; ties in order of index.
    const std::size_t* begin(std::size_t s) const { return m_points.data() + m_first[s]; }
    const std::size_t* end(std::size_t s) const { return m_points.data() + m_first[s + 1]; }

private:
    struct Index;

    // Calls visit(k) for the place k in m_indexed of every indexed point
    // within reach of the segment from (ax, ay) to (bx, by), and some more.
    template <class Visit>
    void search(double ax, double ay, double bx, double by, double reach, Visit visit) const;

    const std::vector<double>* m_xy = nullptr;
    std::vector<std::size_t> m_indexed;
    double m_rounding = 0.0;
    std::unique_ptr<Index> m_index;
    std::vector<std::size_t> m_first;
    std::vector<std::size_t> m_points;
};

} // namespace Algorithm
} // namespace Vel
