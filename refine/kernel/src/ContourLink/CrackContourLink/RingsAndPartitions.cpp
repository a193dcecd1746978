// Open contours closed along a neighbouring ring, and the two contours of
// one elevation that end inside a partition polygon joined across it.

#include <RefineKernel/ContourLink/CrackContourLink.h>

#include "ContourGapFill.h"

#include <CartoKernel/index/GeometryRTree.h>

#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/Enumerations.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_map>

namespace Vel {
namespace RefineKernel {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

namespace {

const double kRingSnapTolerance = 0.001;

// A line with its ends inside a partition buffer.
struct PartitionTouch {
    LineString* line;
    ContourGapFill::PointList insideEnds;
};

struct PartitionPair {
    PartitionTouch first;
    PartitionTouch second;
    double length;
};

bool preparedContainsPoint(const GeosBridge::PreparedGeometry* prepared, const Point& p)
{
    Point probe(p.getX(), p.getY());
    return GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared, &probe);
}

// The line's vertices so that it ends (atEnd) or starts at p, one of its
// ends; the line itself is left as it is.
void appendArranged(const LineString* line, const Point& p, bool atEnd, ContourGapFill::PointList& out)
{
    const bool forward = atEnd ? line->getEnd() == p : line->getStart() == p;
    if (forward)
        out.insert(out.end(), line->getPoints().begin(), line->getPoints().end());
    else
        out.insert(out.end(), line->getPoints().rbegin(), line->getPoints().rend());
}

} // namespace

bool CrackContourLink::interpolateRing()
{
    if (m_contours.empty())
        return false;
    // Every ring made starts the walk again from the first entry. A ring
    // that closed nothing gives the same answer until the index changes
    // within reach of it: it is remembered with the box its search reaches
    // and passed over until a ring made changes lines in that box, so the
    // walk makes the rings the full walk makes, in its order.
    std::unordered_map<const Geometry*, Geometries::Envelope> quiet;
    const double reach = 2 * m_bufferDistance;
    const auto rest = [&quiet, reach](const LineString* ring) {
        Geometries::Envelope box = ring->getEnvelope();
        box.expandBy(reach);
        quiet.emplace(ring, box);
    };
    std::size_t i = 0;
    while (i < m_contours.size()) {
        LineString* ring = dynamic_cast<LineString*>(m_contours[i].first);
        if (ring == nullptr || !ring->isClosed() || quiet.count(ring) != 0) {
            ++i;
            continue;
        }
        LineList found;
        if (!searchInterpolateContour(ring, found, kLinkPieces, false) || found.size() != 1 ||
            found[0]->isClosed()) {
            rest(ring);
            ++i;
            continue;
        }
        LineString* open = found[0];
        LineString* closed = interpolate2Ring(ring, open);
        if (closed == nullptr) {
            m_failedPieces.insert(open);
            rest(ring);
            ++i;
            continue;
        }
        Geometries::Envelope changed = ring->getEnvelope();
        changed.expandToInclude(open->getEnvelope());
        changed.expandToInclude(closed->getEnvelope());
        if (updateInfo(closed, LineList(1, open))) {
            for (auto it = quiet.begin(); it != quiet.end();)
                it = it->second.intersect(changed) ? quiet.erase(it) : std::next(it);
            // Each ring made takes one open line out of the index: this ends.
            i = 0;
            continue;
        }
        keep(closed);
        ++i;
    }
    return true;
}

LineString* CrackContourLink::interpolate2Ring(LineString* ring, LineString* open)
{
    if (ring == nullptr || open == nullptr || open->getPointsCount() < 2 ||
        Point::Equal(open->getStart(), open->getEnd(), m_fuzzyTolerance))
        return nullptr;
    ContourGapFill::PointList points;
    if (!ContourGapFill::fillRingGapAlongContour(ring, open->getStart(), open->getEnd(), kRingSnapTolerance, open,
                                                 m_index, points))
        return nullptr;
    const Point first = points.empty() ? open->getStart() : points.front();
    points.insert(points.end(), open->getPoints().begin(), open->getPoints().end());
    points.push_back(first);
    return removeSelfCrossings(Geometries::GeometryFactory::createLineString(points));
}

bool CrackContourLink::partitionRelateInterpolate(Geometry* polygon)
{
    if (polygon == nullptr || m_index == nullptr)
        return false;
    Geometry* buffer = bufferOf(polygon, m_partitionBuffer);
    if (buffer == nullptr)
        return false;
    GeometryList candidates;
    m_index->search(buffer, StoreCore::SpatialOperations_Intersects, candidates, false);
    if (candidates.empty()) {
        Geometries::GeometryFactory::destoryGeometry(buffer);
        return false;
    }
    std::vector<PartitionTouch> touching;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer);
    if (prepared != nullptr) {
        for (Geometry* candidate : candidates) {
            LineString* line = dynamic_cast<LineString*>(candidate);
            // A closed contour has no ends to join.
            if (line == nullptr || line->getPointsCount() < 2 || line->getStart() == line->getEnd())
                continue;
            PartitionTouch touch{line, {}};
            if (preparedContainsPoint(prepared, line->getStart()))
                touch.insideEnds.push_back(line->getStart());
            if (preparedContainsPoint(prepared, line->getEnd()))
                touch.insideEnds.push_back(line->getEnd());
            if (!touch.insideEnds.empty())
                touching.push_back(touch);
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    Geometries::GeometryFactory::destoryGeometry(buffer);

    std::map<std::size_t, std::vector<PartitionTouch>> byLevel;
    for (const PartitionTouch& touch : touching) {
        std::size_t level = 0;
        if (hasLevel(touch.line, level))
            byLevel[level].push_back(touch);
    }
    std::vector<PartitionPair> pairs;
    for (auto& group : byLevel) {
        if (group.second.size() != 2)
            continue;
        PartitionTouch t = group.second[0];
        PartitionTouch s = group.second[1];
        // The line whose elevation was added first opens the joined line
        // and gives it its record.
        if (serialOf(s.line) < serialOf(t.line))
            std::swap(t, s);
        pairs.push_back({t, s, t.line->getLength() + s.line->getLength()});
    }
    if (pairs.empty())
        return false;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const PartitionPair& x, const PartitionPair& y) { return x.length > y.length; });
    for (const PartitionPair& pair : pairs) {
        LineString* t = pair.first.line;
        LineString* s = pair.second.line;
        if (t == nullptr || s == nullptr || t == s)
            continue;
        const ContourGapFill::PointList& e = pair.first.insideEnds;
        const ContourGapFill::PointList& g = pair.second.insideEnds;
        Point d, c;
        if (e.size() == 1 && g.size() == 1) {
            d = e[0];
            c = g[0];
        } else if (e.size() == 1) {
            d = e[0];
            c = g[ContourGapFill::nearestPointIndex(d, g)];
        } else if (g.size() == 1) {
            c = g[0];
            d = e[ContourGapFill::nearestPointIndex(c, e)];
        } else {
            double firstDistance = 0, secondDistance = 0;
            const std::size_t firstNearest = ContourGapFill::nearestPointIndexAndDistance(e[0], g, firstDistance);
            const std::size_t secondNearest = ContourGapFill::nearestPointIndexAndDistance(e[1], g, secondDistance);
            if (secondDistance > firstDistance) {
                d = e[0];
                c = g[firstNearest];
            } else {
                d = e[1];
                c = g[secondNearest];
            }
        }
        ContourGapFill::PointList link;
        link.push_back(d);
        link.push_back(c);
        if (ContourGapFill::pathMeetsIndex(link, m_index))
            continue;
        ContourGapFill::PointList points;
        appendArranged(t, d, true, points);
        appendArranged(s, c, false, points);
        LineString* joined = Geometries::GeometryFactory::createLineString(points);
        if (!updateInfo(joined, LineList{t, s}))
            keep(joined);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
