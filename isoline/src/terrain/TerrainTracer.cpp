// Terrain segments of one contour against its neighbours.

#include <IsolineKernel/terrain/TerrainPoints.h>
#include <IsolineKernel/terrain/TerrainTracer.h>

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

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

bool TerrainTracer::crosses(Entry& entry, const Geometries::LineString* line, const Geometries::LineString* segment)
{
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
