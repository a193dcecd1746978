// Terrain segments of one contour against its neighbours.

#include <IsolineKernel/terrain/TerrainPoints.h>
#include <IsolineKernel/terrain/TerrainTracer.h>

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace Vel {
namespace IsolineKernel {

using LinePtr = std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>;

TerrainTracer::~TerrainTracer()
{
    for (auto& item : m_entries)
        GeosBridge::GeometryPreparedAlgo::destroy(item.second.prepared);
}

TerrainTracer::Entry& TerrainTracer::entry(int id, const Geometries::LineString* line)
{
    auto found = m_entries.find(id);
    if (found != m_entries.end())
        return found->second;
    Entry& made = m_entries[id];
    made.points = TerrainPoints::points(line, m_tolerance, m_valley);
    return made;
}

namespace {

double orient(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c)
{
    return (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
}

bool onSegment(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& p)
{
    return std::min(a.getX(), b.getX()) <= p.getX() && p.getX() <= std::max(a.getX(), b.getX())
        && std::min(a.getY(), b.getY()) <= p.getY() && p.getY() <= std::max(a.getY(), b.getY());
}

// Whether the closed segments p-q and a-b share a point (exact signs).
bool meet(const Geometries::Point& p, const Geometries::Point& q, const Geometries::Point& a,
          const Geometries::Point& b)
{
    const double d1 = orient(a, b, p), d2 = orient(a, b, q), d3 = orient(p, q, a), d4 = orient(p, q, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return (d1 == 0 && onSegment(a, b, p)) || (d2 == 0 && onSegment(a, b, q)) || (d3 == 0 && onSegment(p, q, a))
        || (d4 == 0 && onSegment(p, q, b));
}

// Whether the segment meets the line anywhere: a line it does not meet
// cannot cross it, and most lines are ruled out here without GEOS.
bool meetsLine(const Geometries::Point& p, const Geometries::Point& q, const Geometries::LineString* line)
{
    const double minX = std::min(p.getX(), q.getX()), maxX = std::max(p.getX(), q.getX());
    const double minY = std::min(p.getY(), q.getY()), maxY = std::max(p.getY(), q.getY());
    const auto& pts = line->getPoints();
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const Geometries::Point& a = pts[i - 1];
        const Geometries::Point& b = pts[i];
        if (std::max(a.getX(), b.getX()) < minX || std::min(a.getX(), b.getX()) > maxX
            || std::max(a.getY(), b.getY()) < minY || std::min(a.getY(), b.getY()) > maxY)
            continue;
        if (meet(p, q, a, b))
            return true;
    }
    return false;
}

} // namespace

bool TerrainTracer::crosses(Entry& entry, const Geometries::LineString* line, const Geometries::LineString* segment)
{
    if (!meetsLine(segment->getStart(), segment->getEnd(), line))
        return false;
    if (!entry.preparedMade) {
        entry.prepared = GeosBridge::GeometryPreparedAlgo::create(line);
        entry.preparedMade = true;
    }
    if (entry.prepared != nullptr)
        return GeosBridge::GeometryPreparedAlgo::preparedcrosses(entry.prepared, segment);
    return GeosBridge::GeometryAlgo::crosses(segment, line);
}

std::vector<TerrainTracer::Segment> TerrainTracer::trace(int id, const Geometries::LineString* contour,
                                                         const std::vector<int>& neighbourIds,
                                                         const std::vector<const Geometries::LineString*>& neighbours)
{
    std::vector<Segment> result;
    if (contour == nullptr || neighbours.empty() || neighbourIds.size() != neighbours.size())
        return result;
    Entry& own = entry(id, contour);
    if (own.points.empty())
        return result;
    std::vector<Entry*> neighbourEntries;
    neighbourEntries.reserve(neighbours.size());
    bool anyPoint = false;
    for (std::size_t k = 0; k < neighbours.size(); ++k) {
        neighbourEntries.push_back(&entry(neighbourIds[k], neighbours[k]));
        anyPoint = anyPoint || !neighbourEntries.back()->points.empty();
    }
    if (!anyPoint)
        return result;
    const std::vector<Geometries::Point> ownPoints = own.points;
    for (const Geometries::Point& p : ownPoints) {
        // The nearest pool point; a strictly smaller distance replaces the
        // best, so the first position wins a tie.
        double best = std::numeric_limits<double>::infinity();
        int bestNeighbour = -1;
        Geometries::Point target;
        for (std::size_t k = 0; k < neighbourEntries.size(); ++k) {
            for (const Geometries::Point& q : neighbourEntries[k]->points) {
                const double d = Geometries::Point::Distance(p, q, false);
                if (d < best) {
                    best = d;
                    bestNeighbour = static_cast<int>(k);
                    target = q;
                }
            }
        }
        if (bestNeighbour < 0)
            continue;
        Geometries::GeoVectorT<Geometries::Point> ends;
        ends.push_back(p);
        ends.push_back(target);
        LinePtr segment(Geometries::GeometryFactory::createLineString(ends));
        bool crossed = crosses(own, contour, segment.get());
        for (std::size_t k = 0; k < neighbours.size() && !crossed; ++k)
            crossed = crosses(*neighbourEntries[k], neighbours[k], segment.get());
        if (!crossed)
            result.push_back(Segment{p, target, bestNeighbour});
    }
    return result;
}

} // namespace IsolineKernel
} // namespace Vel
