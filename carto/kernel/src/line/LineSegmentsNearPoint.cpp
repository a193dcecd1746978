/*
 * Finds the segment of a line nearest to a point, with its squared distance and foot. One overload
 * builds a temporary index and passes it to the other, which searches an index the caller
 * supplies. Candidates come from a box search and are compared in the order it returns them, so
 * that order settles ties.
 */
#include <CartoKernel/line/LineSegmentsNearPoint.h>

#include "SegmentNearest.h"

#include <CartoKernel/index/LineSegmentRTree.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <memory>

namespace Vel {
namespace CartoKernel {

using Geometries::LineString;
using Geometries::Point;

namespace {

struct IndexDeleter {
    void operator()(LineSegmentRTree* index) const { LineSegmentRTree::destroy(index); }
};

} // namespace

bool findLineSegmentsNearPoint(const Point& point, const LineString* line, std::uint64_t& segmentIndex,
                               double& squaredDistance, Point& foot, bool& onSegment, double distance)
{
    if (line == nullptr)
        return false;
    std::unique_ptr<LineSegmentRTree, IndexDeleter> index(LineSegmentRTree::create());
    index->insertLineString(const_cast<LineString*>(line));
    return findLineSegmentsNearPoint(*index, point, line, segmentIndex, squaredDistance, foot, onSegment, distance);
}

bool findLineSegmentsNearPoint(LineSegmentRTree& index, const Point& point, const LineString* line,
                               std::uint64_t& segmentIndex, double& squaredDistance, Point& foot, bool& onSegment,
                               double distance)
{
    if (line == nullptr)
        return false;
    // A negative distance means no limit: a first pass finds the nearest hit, and its root
    // (squared 9 gives 3) sizes the search.
    if (distance < 0) {
        detail::SegmentHit nearest;
        if (!detail::nearestInIndex(index, point, line, -1, -1, nearest))
            return false;
        distance = std::sqrt(nearest.squared);
    }
    LineSegmentRTree::ItemList items;
    index.search(detail::squareAround(point, distance), items);
    bool found = false;
    bool takeNext = false;
    for (LineSegmentRTree::ItemId id : items) {
        std::uint64_t vertex = 0;
        Point candidate;
        double squared = 0;
        bool on = false;
        // Written as a negation so that NaN is skipped too; as first best, NaN would defeat every
        // later comparison.
        if (!detail::nearestOnIndexedSegment(index, id, line, point, -1, vertex, candidate, squared, on) ||
            !(squared >= 0))
            continue;
        // Only the next valid candidate gets this chance: of three sharing one foot, the second
        // wins and the third loses.
        if (takeNext) {
            // The candidate right after the best: it wins at the same point.
            takeNext = false;
            if (candidate == foot) {
                segmentIndex = vertex;
                squaredDistance = squared;
                onSegment = on;
                continue;
            }
        }
        if (!found || squared < squaredDistance) {
            found = true;
            segmentIndex = vertex;
            squaredDistance = squared;
            foot = candidate;
            onSegment = on;
            takeNext = true;
        }
    }
    // When false, the output arguments keep the caller's values.
    return found;
}

} // namespace CartoKernel
} // namespace Vel
