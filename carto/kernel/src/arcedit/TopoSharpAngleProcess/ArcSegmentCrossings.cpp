/*
 * Finds the first arc that a polyline crosses, using an R-tree over the segments of the topology's
 * arcs. The first firstCrossing call runs build, which indexes each arc's current line; tree ids
 * are positions in m_entries, so entries are appended and not removed. Each entry carries the
 * version its arc had when it was indexed, and lineChanged raises that version and indexes the new
 * line, which makes the older entries stale. A search drops stale entries before it tests for real
 * intersections. Entries hold raw arc pointers, so the arcs must outlive this object.
 */
#include "ArcSegmentCrossings.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Geometries::Envelope;
using Geometries::LineSegment;
using Geometries::Point;

namespace {

// Intersection points are computed, not copied: an end of the polyline is
// met within a few units in the last place of its coordinates.
bool nearlyEqual(const Point& a, const Point& b, double tolerance)
{
    // Rounding error grows with the size of the coordinates: at 5,000,000 the floor is 5e-6, which
    // replaces a tolerance of 1e-6. Near the origin the scale stays at 1.0.
    const double scale = std::max({1.0, std::fabs(a.getX()), std::fabs(a.getY())});
    return Point::Equal(a, b, std::max(tolerance, 1e-12 * scale));
}

} // namespace

TopoSharpAngleProcess::ArcSegmentCrossings::ArcSegmentCrossings(Algorithm::Topology* topology)
    : m_topology(topology), m_built(false)
{
}

void TopoSharpAngleProcess::ArcSegmentCrossings::build()
{
    m_built = true;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr)
            insertSegments(arc);
}

void TopoSharpAngleProcess::ArcSegmentCrossings::insertSegments(TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    if (line == nullptr)
        return;
    // The first access to an arc's version creates it as 0. All segments of one insertion share
    // that version.
    const std::uint32_t version = m_versions[arc];
    for (std::size_t k = 0; k + 1 < line->getPointsCount(); ++k) {
        const Point& from = line->getPoint(k);
        const Point& to = line->getPoint(k + 1);
        const double min[2] = {std::min(from.getX(), to.getX()), std::min(from.getY(), to.getY())};
        const double max[2] = {std::max(from.getX(), to.getX()), std::max(from.getY(), to.getY())};
        // The id is the position the entry takes in the push_back that follows, so the two lines
        // must keep this order.
        m_tree.insertRect(min, max, static_cast<std::uint64_t>(m_entries.size()));
        m_entries.push_back(Entry{arc, k, version, from, to});
    }
}

void TopoSharpAngleProcess::ArcSegmentCrossings::lineChanged(TopoArc* arc)
{
    // Before the index is built there is nothing to retire: build reads whatever line the arc has
    // by then.
    if (!m_built || arc == nullptr)
        return;
    ++m_versions[arc];
    insertSegments(arc);
}

TopoArc* TopoSharpAngleProcess::ArcSegmentCrossings::firstCrossing(const Geometries::GeoVectorT<Point>& polyline,
                                                                   const TopoArc* skipped, double fuzzyTolerance,
                                                                   double intersectionEpsilon)
{
    if (polyline.size() < 2)
        return nullptr;
    if (!m_built)
        build();
    const Point& first = polyline.front();
    const Point& last = polyline.back();
    std::vector<const Entry*> candidates;
    for (std::size_t i = 0; i + 1 < polyline.size(); ++i) {
        const LineSegment segment(polyline[i], polyline[i + 1]);
        Envelope box = segment.getEnvelope();
        // The stored boxes are not widened, so the query box takes the whole tolerance; otherwise
        // near touches would be missed.
        box.expandBy(fuzzyTolerance);
        const double min[2] = {box.getMinX(), box.getMinY()};
        const double max[2] = {box.getMaxX(), box.getMaxY()};
        candidates.clear();
        for (std::uint64_t id : m_tree.searchRect(min, max)) {
            const Entry& entry = m_entries[static_cast<std::size_t>(id)];
            if (entry.arc != skipped && entry.version == m_versions[entry.arc])
                candidates.push_back(&entry);
        }
        // The tree's result order is not meant to decide the answer; sorting by serial and segment
        // makes the reported arc repeatable.
        std::sort(candidates.begin(), candidates.end(), [](const Entry* a, const Entry* b) {
            if (a->arc != b->arc)
                return a->arc->getSerial() < b->arc->getSerial();
            return a->segment < b->segment;
        });
        for (const Entry* entry : candidates) {
            const LineSegment::IntersectionInfo info = LineSegment::IntersectionWithInformation(
                segment, LineSegment(entry->from, entry->to), fuzzyTolerance, intersectionEpsilon, 4);
            if (info.first.first != LineSegment::InsideSegment && info.first.second != LineSegment::InsideSegment)
                continue;
            // A planned line ends on a node or on the standard line, so it touches arcs there
            // without crossing them.
            if (nearlyEqual(info.second, first, fuzzyTolerance) || nearlyEqual(info.second, last, fuzzyTolerance))
                continue;
            return entry->arc;
        }
    }
    return nullptr;
}

} // namespace CartoKernel
} // namespace Vel
