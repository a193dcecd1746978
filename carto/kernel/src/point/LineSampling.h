#pragma once

// The sampling steps shared by the point selections: where a point meets a
// line, its position along the line, even thinning of points along a line,
// even thinning of an ordered list and random positions.

#include <CartoKernel/point/PointsSelection.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {
namespace LineSampling {

typedef std::set<unsigned long long> IndexSet;

// The segments of one line in an R-tree, with the length of the line up to
// each vertex, built once for every point tested against the line. The line
// stays with the caller and must outlive the finder.
class NearSegmentFinder {
public:
    // A null line, or one without a segment, meets no point.
    explicit NearSegmentFinder(const Geometries::LineString* line);
    NearSegmentFinder(const NearSegmentFinder&) = delete;
    NearSegmentFinder& operator=(const NearSegmentFinder&) = delete;

    // Where the point meets the line within the tolerance: the foot on the
    // nearest segment it projects onto (the later in search order among
    // equals), else, when a segment's line came near, the nearest vertex
    // of the segments found.
    bool find(const Geometries::Point& point, double tolerance, Geometries::Point& foot, int& segment) const;
    // The length of the line up to the record's vertex plus the distance
    // from that vertex to the foot.
    double position(const BorderPointRecord& record) const;

    const Geometries::LineString* line() const { return m_line; }
    // The index of the last vertex; -1 without a line.
    int lastVertex() const { return static_cast<int>(m_prefix.size()) - 1; }

private:
    typedef Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> SegmentTree;

    const Geometries::LineString* m_line;
    SegmentTree m_tree;
    std::vector<double> m_prefix;
};

// One-off forms over a line.
bool findNearSegment(const Geometries::LineString* line, const Geometries::Point& point, double tolerance,
                     Geometries::Point& foot, int& segment);
double calcPositionOnLine(const Geometries::Point& foot, int segment, const Geometries::LineString* line);

// Pairs index i with record i, orders the pairs along the line and keeps an
// even share of them (keepEnds: the first and the last, then interior ones
// evenly).
void sampleAlongLine(const Algorithm::AlgorithmVectorT<unsigned long long>& indices,
                     const std::vector<BorderPointRecord>& records, const NearSegmentFinder& line, double share,
                     bool keepEnds, IndexSet& selected);

// Positions 0 ... count - 1: all for share 1, none above 1, otherwise up
// to count * share distinct random ones from 2 * count * share draws.
void selectRandomPositions(unsigned long long count, double share, IndexSet& selected);

// A draw from 0 to 32767 of the library's private generator.
int drawRandom();

// The integer part of a non-negative value, capped at the limit; 0 for
// negative values and not-a-number.
std::size_t truncatedCount(double value, std::size_t limit);

// Even thinning of an ordered list of count items: with step b = 1 / share
// and offset o = floor(b / 2) + 0.5, positions floor(i * b + o) below count
// go to take (which answers how many items the selection then holds) until
// it holds cap items.
template <class Take>
void evenSelection(std::size_t count, std::size_t cap, double share, Take take)
{
    if (cap == 0 || !(share > 0.0))
        return;
    const double step = 1.0 / share;
    if (step <= 1.0) {
        // Positions then climb by at most one at a time from 0: every
        // position in order, without the repeats.
        for (std::size_t e = 0; e < count; ++e)
            if (take(e) >= cap)
                return;
        return;
    }
    const double offset = std::floor(step / 2.0) + 0.5;
    for (std::size_t i = 0;; ++i) {
        const double e = std::floor(static_cast<double>(i) * step + offset);
        if (!(e < static_cast<double>(count)))
            return;
        if (take(static_cast<std::size_t>(e)) >= cap)
            return;
    }
}

// An even share of the ordered items (the count rounded from their number
// times the share) added to chosen, whose items count towards it.
template <class Item>
void evenShare(const std::vector<Item>& ordered, double share, std::set<Item>& chosen)
{
    const std::size_t count = ordered.size();
    const std::size_t cap = truncatedCount(static_cast<double>(count) * share + 0.5, count);
    evenSelection(count, cap, share, [&](std::size_t e) {
        chosen.insert(ordered[e]);
        return chosen.size();
    });
}

} // namespace LineSampling
} // namespace CartoKernel
} // namespace Vel
