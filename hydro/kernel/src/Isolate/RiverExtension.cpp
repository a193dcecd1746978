/*
 * Builds and maintains two spatial indexes, one over arcs and one over single line segments, and
 * supplies the geometry for lengthening a line end until it meets another line. In both indexes an
 * entry is a position in parallel lists, and the tree stores that position with its rectangle.
 * Entries are appended or retired but never renumbered, so positions held by callers stay valid
 * through edits. To extend an end, a caller can get a probe end from cacExtendPoint, look for the
 * nearest meeting point with cacProbeIntersection and test the new piece with isSegmentCrossed.
 */
#include <HydroKernel/Isolate/RiverExtension.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>

#include <cmath>

namespace Vel {
namespace HydroKernel {
namespace RiverExtension {

using Geometries::LineSegment;
using Geometries::Point;

namespace {

Algorithm::RTreeRect rectOf(const Geometries::Envelope& envelope)
{
    Algorithm::RTreeRect rect;
    rect.m_min[0] = envelope.getMinX();
    rect.m_min[1] = envelope.getMinY();
    rect.m_max[0] = envelope.getMaxX();
    rect.m_max[1] = envelope.getMaxY();
    return rect;
}

Geometries::Envelope segmentEnvelope(const Point& a, const Point& b)
{
    return LineSegment(a, b).getEnvelope();
}

} // namespace

// Arcs that are null or have no line are skipped without leaving a gap, so an entry is a position
// in index.arcs and not in the list passed in.
void buildArcIndex(const ArcList& arcs, ArcIndex& index)
{
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::uint64_t> ids;
    for (Algorithm::TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        index.arcs.push_back(arc);
        rects.push_back(rectOf(arc->getLineString()->getEnvelope()));
        ids.push_back(index.arcs.size() - 1);
    }
    // The rectangles are kept outside the tree too, since retireEntry needs the exact one an entry
    // was stored under to take it out.
    index.rects.insert(index.rects.end(), rects.begin(), rects.end());
    index.tree.bulkLoad(rects, ids);
}

namespace {

// Appends the line's segments to the index's list, their envelopes and
// entries to rects and ids.
void appendSegments(const Geometries::LineString* line, SegmentIndex& index, std::vector<Algorithm::RTreeRect>& rects,
                    std::vector<std::uint64_t>& ids)
{
    // A line of n points gives n - 1 entries: 4 points give segments starting at points 0, 1 and
    // 2. With no point or only one, the loop does not run.
    for (std::uint64_t k = 1; k < line->getPointsCount(); ++k) {
        // Only the start position and a pointer to the line are stored, so the line must outlive
        // the entry or the entry must be retired before it is read again.
        index.segments.emplace_back(k - 1, line);
        rects.push_back(rectOf(segmentEnvelope(line->getPoint(k - 1), line->getPoint(k))));
        ids.push_back(index.segments.size() - 1);
        index.rects.push_back(rects.back());
    }
}

} // namespace

void buildSegmentIndex(Algorithm::Topology& topology, SegmentIndex& index)
{
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::uint64_t> ids;
    for (Algorithm::TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            appendSegments(arc->getLineString(), index, rects, ids);
    index.tree.bulkLoad(rects, ids);
}

// Adds one arc to an index in use and returns its entry, which the caller needs to retire it
// later. Without an arc or a line nothing is added and no entry is returned.
std::optional<std::uint64_t> insertArc(Algorithm::TopoArc* arc, ArcIndex& index)
{
    if (arc == nullptr || arc->getLineString() == nullptr)
        return std::nullopt;
    index.arcs.push_back(arc);
    index.rects.push_back(rectOf(arc->getLineString()->getEnvelope()));
    const Algorithm::RTreeRect& rect = index.rects.back();
    index.tree.insertRect(rect.m_min, rect.m_max, index.arcs.size() - 1);
    return index.arcs.size() - 1;
}

// An entry that is out of range or already retired is ignored, so retiring twice does no harm. The
// arc itself is not touched and may already be gone.
void retireEntry(ArcIndex& index, std::uint64_t entry)
{
    if (entry >= index.arcs.size() || !isLive(index, entry))
        return;
    // The flags are not extended when entries are added, so they are brought up to the current
    // size before one is written.
    index.retired.resize(index.arcs.size(), false);
    index.retired[entry] = true;
    // Left in the tree, a long arc's entry split piece by piece would be
    // met by every later search along it.
    index.tree.removeEntered(index.rects[entry].m_min, index.rects[entry].m_max, entry);
}

// Retires the half-open range [first, last), the form insertSegments returns. An end beyond the
// list is cut off at its size, and entries retired before are passed over.
void retireEntries(SegmentIndex& index, std::uint64_t first, std::uint64_t last)
{
    index.retired.resize(index.segments.size(), false);
    for (std::uint64_t k = first; k < last && k < index.segments.size(); ++k) {
        if (index.retired[k])
            continue;
        index.retired[k] = true;
        index.tree.removeEntered(index.rects[k].m_min, index.rects[k].m_max, k);
    }
}

// The new entries are consecutive, so one pair describes the whole line: with 10 segments present,
// a line of 4 points returns (10, 13). A null line returns an empty range.
std::pair<std::uint64_t, std::uint64_t> insertSegments(const Geometries::LineString* line, SegmentIndex& index)
{
    const std::uint64_t first = index.segments.size();
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::uint64_t> ids;
    if (line != nullptr)
        appendSegments(line, index, rects, ids);
    for (std::size_t i = 0; i < rects.size(); ++i)
        index.tree.insertRect(rects[i].m_min, rects[i].m_max, ids[i]);
    return std::make_pair(first, static_cast<std::uint64_t>(index.segments.size()));
}

// Continues the arc's last segment straight on past the node. Gives no point if the node is not an
// end of the arc or the line has fewer than two points.
std::optional<Point> cacExtendPoint(const Algorithm::TopoNode* node, const Algorithm::TopoArc* arc, double distance,
                                    double scale)
{
    if (node == nullptr || arc == nullptr || arc->getLineString() == nullptr)
        return std::nullopt;
    const Geometries::LineString* line = arc->getLineString();
    const std::uint64_t count = line->getPointsCount();
    if (count < 2)
        return std::nullopt;
    Point next;
    // The point next to the node gives the direction. If the arc starts and ends on the same node,
    // the start side is used.
    if (arc->getStartNode() == node)
        next = line->getPoint(1);
    else if (arc->getEndNode() == node)
        next = line->getPoint(count - 2);
    else
        return std::nullopt;
    const Point& at = node->getPoint();
    const double d = Point::Distance(next, at, true);
    // Two points in the same place give no direction, and the factor below would divide by zero.
    if (!(d > 0))
        return std::nullopt;
    // The factor is measured in lengths of the end segment. With d = 10, distance = 5 and scale =
    // 2 it is 1 + 5 * 2 / 10 = 2, so the point lies as far beyond the node as the neighbouring
    // point lies before it.
    return Algorithm::GeometryAlgorithm::cacPointOnLine(next, at, 1 + distance * scale / d);
}

std::optional<ProbeHit> cacProbeIntersection(const Point& probeStart, const Point& probeEnd,
                                             const Geometries::LineString* line, double tolerance, double epsilon)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return std::nullopt;
    const LineSegment probe(probeStart, probeEnd);
    std::optional<ProbeHit> best;
    double bestDistance = 0;
    for (std::uint64_t k = 1; k < line->getPointsCount(); ++k) {
        const LineSegment segment(line->getPoint(k - 1), line->getPoint(k));
        const LineSegment::IntersectionInfo info =
            LineSegment::IntersectionWithInformation(probe, segment, tolerance, epsilon, 4);
        // Strictly inside the probe (not at the node, not behind it) and on
        // the segment itself: a point on the segment's line beyond its ends
        // would leave the end short of the line it is meant to reach.
        const bool onProbe = info.first.first == LineSegment::InsideSegment;
        // End points count, so a probe through a vertex of the line is not lost between its two
        // segments.
        const bool onSegment =
            info.first.second == LineSegment::InsideSegment || info.first.second == LineSegment::AtEndPoint;
        if (!onProbe || !onSegment)
            continue;
        const double d = Point::Distance(probeStart, info.second, false);
        // Keeps the hit nearest to the start of the probe. On equal distances the earlier segment
        // stays, as when a shared vertex is hit on both of its segments.
        if (!best || d < bestDistance) {
            best = ProbeHit{segment.getStart(), segment.getEnd(), info.second};
            bestDistance = d;
        }
    }
    return best;
}

// Reports a crossing only where the meeting point is inside both segments, so lines that merely
// share an end or touch with one do not count.
bool isSegmentCrossed(const LineSegment& segment, const SegmentIndex& index, double tolerance, double epsilon)
{
    const Geometries::Envelope envelope = segment.getEnvelope();
    // The search box is widened by the tolerance to find near neighbours as well. The segment from
    // (0, 5) to (10, 5) with tolerance 0.5 is searched from (-0.5, 4.5) to (10.5, 5.5) instead of
    // in a box without height.
    const double low[2] = {envelope.getMinX() - tolerance, envelope.getMinY() - tolerance};
    const double high[2] = {envelope.getMaxX() + tolerance, envelope.getMaxY() + tolerance};
    std::vector<std::uint64_t> hits;
    index.tree.searchRect(low, high, hits);
    for (std::uint64_t hit : hits) {
        // A retired entry's line may be gone with its arc.
        if (!isLive(index, hit))
            continue;
        const std::pair<std::uint64_t, const Geometries::LineString*>& entry = index.segments[hit];
        const LineSegment other(entry.second->getPoint(entry.first), entry.second->getPoint(entry.first + 1));
        const LineSegment::IntersectionInfo info =
            LineSegment::IntersectionWithInformation(segment, other, tolerance, epsilon, 4);
        if (info.first.first == LineSegment::InsideSegment && info.first.second == LineSegment::InsideSegment)
            return true;
    }
    return false;
}

} // namespace RiverExtension
} // namespace HydroKernel
} // namespace Vel
