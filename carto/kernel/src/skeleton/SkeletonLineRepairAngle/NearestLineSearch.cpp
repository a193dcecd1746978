/*
 * Answers which line of a list lies nearest to a point, by a scan of the list or, once buildIndex
 * has run, through a tree of segments. Removed and re-indexed lines leave their old items in the
 * tree; each line's entry holds its number of occurrences and its current range of item ids, and
 * currentItem uses these to pass over stale hits. An indexed query only narrows down the lines:
 * the final answer comes from the same LineStringDistance search as the scan.
 */
#include <CartoKernel/line/NearestLineSearch.h>

#include "../../line/SegmentDistance.h"

#include <CartoKernel/line/LineStringDistance.h>

#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The radius can grow by a factor of 4 to the power of 63, about 8.5e37, before the scan takes
// over.
constexpr int kMaxRounds = 64;

Envelope boxAround(const Point& p, double radius)
{
    return Envelope(p.getX() - radius, p.getY() - radius, p.getX() + radius, p.getY() + radius);
}

bool covers(const Envelope& outer, const Envelope& inner)
{
    return outer.getMinX() <= inner.getMinX() && outer.getMinY() <= inner.getMinY() &&
           outer.getMaxX() >= inner.getMaxX() && outer.getMaxY() >= inner.getMaxY();
}

} // namespace

void NearestLineSearch::IndexRelease::operator()(LineSegmentRTree* index) const
{
    LineSegmentRTree::destroy(index);
}

NearestLineSearch::NearestLineSearch(LineList& lines) : m_lines(lines) {}

NearestLineSearch::~NearestLineSearch() = default;

void NearestLineSearch::buildIndex()
{
    m_index.reset(LineSegmentRTree::create());
    m_entries.clear();
    m_nextItem = 0;
    m_nextOrder = 0;
    m_segments = 0;
    m_segmentLengthSum = 0;
    m_extent = Envelope();
    for (LineString* line : m_lines) {
        Entry& entry = m_entries[line];
        // A line listed twice is indexed once; its order is that of its first occurrence.
        if (entry.occurrences++ == 0) {
            entry.order = m_nextOrder++;
            indexLine(line);
        }
    }
}

// Gives the line a new half-open id range, counting one id per segment in step with the items
// added to the tree. Lines of 4 and 3 points get [0, 3) and [3, 5); indexing the first again gives
// it [5, 8), and its old ids 0 to 2 no longer count. A null line gets an empty range.
void NearestLineSearch::indexLine(LineString* line)
{
    Entry& entry = m_entries[line];
    entry.first = m_nextItem;
    const std::uint64_t count = line == nullptr ? 0 : line->getPointsCount();
    const std::uint64_t segments = count > 0 ? count - 1 : 0;
    if (line != nullptr)
        m_index->insertLineString(line);
    m_nextItem += segments;
    entry.last = m_nextItem;
    for (std::uint64_t i = 0; i < segments; ++i) {
        const Point& a = line->getPoint(i);
        const Point& b = line->getPoint(i + 1);
        // With b passed as both segment ends, this is the plain squared distance from a to b.
        m_segmentLengthSum += std::sqrt(squaredSegmentDistance(a, b, b));
        m_extent.expandToInclude(a);
        m_extent.expandToInclude(b);
    }
    m_segments += segments;
}

// Takes out one occurrence only. The tree is left alone: once the count reaches 0, currentItem
// refuses the items of the line.
void NearestLineSearch::remove(LineString* line)
{
    const auto at = std::find(m_lines.begin(), m_lines.end(), line);
    if (at == m_lines.end())
        return;
    m_lines.erase(at);
    if (!m_index)
        return;
    auto entry = m_entries.find(line);
    if (entry != m_entries.end() && entry->second.occurrences > 0)
        --entry->second.occurrences;
}

void NearestLineSearch::append(LineString* line)
{
    m_lines.push_back(line);
    if (!m_index)
        return;
    Entry& entry = m_entries[line];
    // A line that had been removed entirely is given a new order, since it now stands at the end
    // of the list.
    if (entry.occurrences++ == 0)
        entry.order = m_nextOrder++;
    // The line's vertices may have moved since it was indexed.
    indexLine(line);
}

// Must succeed before the vertices of the line are read. Here the pointer serves only as a key for
// the entry.
bool NearestLineSearch::currentItem(LineSegmentRTree::ItemId id, LineString*& line, std::uint64_t& vertex) const
{
    if (!m_index->getSearchInfo(id, line, vertex))
        return false;
    const auto entry = m_entries.find(line);
    return entry != m_entries.end() && entry->second.occurrences > 0 && id >= entry->second.first &&
           id < entry->second.last;
}

bool NearestLineSearch::nearest(const Point& point, Point& nearestPoint, LineString*& nearestLine)
{
    if (!m_index)
        return LineStringDistance::cacNearestPoint(point, m_lines, nearestPoint, nearestLine, false);
    return nearestIndexed(point, nearestPoint, nearestLine);
}

bool NearestLineSearch::nearestIndexed(const Point& point, Point& nearestPoint, LineString*& nearestLine)
{
    if (m_segments == 0)
        return LineStringDistance::cacNearestPoint(point, m_lines, nearestPoint, nearestLine, false);

    // Grow a box until it meets a current segment: its distance bounds the
    // nearest distance.
    double radius = m_segmentLengthSum / static_cast<double>(m_segments);
    if (!(radius > 0))
        radius = std::max(1.0, std::max(m_extent.getWidth(), m_extent.getHeight()));
    LineSegmentRTree::ItemList hits;
    double best = -1;
    // Each round quadruples the box; a point too far out (or not a number)
    // to be reached in the rounds is answered by the scan.
    for (int round = 0;; ++round) {
        if (round == kMaxRounds)
            return LineStringDistance::cacNearestPoint(point, m_lines, nearestPoint, nearestLine, false);
        const Envelope box = boxAround(point, radius);
        m_index->search(box, hits);
        for (LineSegmentRTree::ItemId id : hits) {
            LineString* line = nullptr;
            std::uint64_t vertex = 0;
            if (!currentItem(id, line, vertex))
                continue;
            const double d = squaredSegmentDistance(point, line->getPoint(vertex), line->getPoint(vertex + 1));
            if (best < 0 || d < best)
                best = d;
        }
        // A box that covers the extent has met everything ever indexed, so if best is still unset
        // there is no current segment.
        if (best >= 0 || covers(box, m_extent))
            break;
        radius *= 4;
    }
    if (best < 0)
        return false;

    // Every segment within the bound, with a margin for the rounding of
    // the exact search, names a line that may hold the nearest point.
    const double bound = std::sqrt(best);
    const double scale = std::max(1.0, std::max(std::fabs(point.getX()), std::fabs(point.getY())));
    // The absolute part of the margin grows with the coordinates, as their rounding does: at
    // 500000 it is 0.0005. It also keeps the box from shrinking to a point when the bound is 0.
    m_index->search(boxAround(point, bound * (1 + 1e-9) + 1e-9 * scale), hits);
    std::vector<std::pair<std::uint64_t, LineString*> > candidates;
    for (LineSegmentRTree::ItemId id : hits) {
        LineString* line = nullptr;
        std::uint64_t vertex = 0;
        if (currentItem(id, line, vertex))
            candidates.emplace_back(m_entries[line].order, line);
    }
    // Sorting by order brings the lines back into list order and puts repeated hits side by side
    // for unique, so lines at equal distance are offered in the same sequence as in a scan.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    LineList ordered;
    for (const auto& candidate : candidates)
        ordered.push_back(candidate.second);
    return LineStringDistance::cacNearestPoint(point, ordered, nearestPoint, nearestLine, false);
}

} // namespace CartoKernel
} // namespace Vel
