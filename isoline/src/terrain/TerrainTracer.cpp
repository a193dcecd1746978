// Terrain segments of one contour against its neighbours.

#include <IsolineKernel/terrain/TerrainPoints.h>
#include <IsolineKernel/terrain/TerrainTracer.h>

#include "SegmentMeetings.h"

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Vel {
namespace IsolineKernel {

using LinePtr = std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>;

// The prepared geometries are made in crosses and kept in the entries; they are released here by
// hand.
TerrainTracer::~TerrainTracer()
{
    for (auto& item : m_entries)
        GeosBridge::GeometryPreparedAlgo::destroy(item.second.prepared);
}

// Finds or makes the cached data of a line. A known id returns the stored entry without looking at
// line, so within one tracer an id must stand for the same unchanged line. The line must not be
// null. trace holds references to entries while it adds more, so m_entries must not move its
// elements when it grows.
TerrainTracer::Entry& TerrainTracer::entry(int id, const Geometries::LineString* line)
{
    auto found = m_entries.find(id);
    if (found != m_entries.end())
        return found->second;
    Entry& made = m_entries[id];
    made.points = TerrainPoints::points(line, m_tolerance, m_valley);
    const auto& pts = line->getPoints();
    if (!pts.empty()) {
        // The box is min x, min y, max x, max y. It starts at the first point and grows over the
        // rest.
        made.box[0] = made.box[2] = pts[0].getX();
        made.box[1] = made.box[3] = pts[0].getY();
        for (const Geometries::Point& v : pts) {
            made.box[0] = std::min(made.box[0], v.getX());
            made.box[1] = std::min(made.box[1], v.getY());
            made.box[2] = std::max(made.box[2], v.getX());
            made.box[3] = std::max(made.box[3], v.getY());
        }
    }
    return made;
}

namespace {

// A meeting of the traced segment with segment i of the line.
void classifyMeeting(const Geometries::Point& p, const Geometries::Point& q, const Geometries::LineString* line,
                     std::size_t i, segment_meetings::Meetings& m)
{
    const auto& pts = line->getPoints();
    const bool open = !line->isClosed();
    // The ends of an open line are a of its first segment and b of its last. With 4 points the
    // last segment is i = 2, and 2 + 2 == 4 marks its b as an end. A closed line has no ends.
    segment_meetings::classify(p, q, pts[i], pts[i + 1], open && i == 0, open && i + 2 == pts.size(), m);
}

} // namespace

// The test without an entry: it goes through all segments of the line, builds no index and keeps
// nothing between calls.
bool TerrainTracer::segmentCrosses(const Geometries::Point& p, const Geometries::Point& q,
                                   const Geometries::LineString* line)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    // One record gathers the meetings of all segments before the verdict, because a shared stretch
    // anywhere outweighs a crossing elsewhere. The loop can't stop at the first interior meeting.
    segment_meetings::Meetings m;
    for (std::size_t i = 0; i + 1 < line->getPointsCount(); ++i)
        classifyMeeting(p, q, line, i, m);
    const int verdict = segment_meetings::decide(m);
    if (verdict >= 0)
        return verdict == 1;
    Geometries::GeoVectorT<Geometries::Point> ends;
    ends.push_back(p);
    ends.push_back(q);
    LinePtr segment(Geometries::GeometryFactory::createLineString(ends));
    return GeosBridge::GeometryAlgo::crosses(segment.get(), line);
}

// The same verdict as segmentCrosses, reached with the cached data of the line: first its box,
// then an index of its segments, then the prepared geometry. The entry has to be the one made for
// this line.
bool TerrainTracer::crosses(Entry& entry, const Geometries::LineString* line, const Geometries::Point& p,
                            const Geometries::Point& q)
{
    const auto& pts = line->getPoints();
    if (pts.size() < 2)
        return false;
    const double min[2] = {std::min(p.getX(), q.getX()), std::min(p.getY(), q.getY())};
    const double max[2] = {std::max(p.getX(), q.getX()), std::max(p.getY(), q.getY())};
    // Strict comparisons: boxes that merely touch go on to the exact test.
    if (max[0] < entry.box[0] || min[0] > entry.box[2] || max[1] < entry.box[1] || min[1] > entry.box[3])
        return false;
    // The index is built for the first query that gets past the box and then kept. Its values are
    // segment numbers i, from point i to point i + 1.
    if (entry.segments == nullptr) {
        std::vector<Algorithm::RTreeRect> boxes;
        std::vector<std::uint32_t> ids;
        boxes.reserve(pts.size() - 1);
        ids.reserve(pts.size() - 1);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const Geometries::Point& a = pts[i];
            const Geometries::Point& b = pts[i + 1];
            boxes.push_back({{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())},
                             {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())}});
            ids.push_back(static_cast<std::uint32_t>(i));
        }
        entry.segments = std::make_unique<Algorithm::RTree<std::uint32_t>>();
        // Consecutive segments lie close together: they pack into leaves as
        // they come.
        entry.segments->bulkLoadInOrder(boxes, ids);
    }
    // The hit list is a buffer kept in the entry; hits of an earlier query must not count for this
    // one.
    entry.found.clear();
    entry.segments->searchRect(min, max, entry.found);
    segment_meetings::Meetings m;
    // A segment whose box misses that of p-q can't meet it, so leaving it out doesn't change the
    // verdict.
    for (std::uint32_t i : entry.found)
        classifyMeeting(p, q, line, i, m);
    const int verdict = segment_meetings::decide(m);
    if (verdict >= 0)
        return verdict == 1;
    // The flag records the attempt, not its success: after a null result the preparation isn't
    // tried again, and the plain predicate below answers.
    if (!entry.preparedMade) {
        entry.prepared = GeosBridge::GeometryPreparedAlgo::create(line);
        entry.preparedMade = true;
    }
    Geometries::GeoVectorT<Geometries::Point> ends;
    ends.push_back(p);
    ends.push_back(q);
    LinePtr segment(Geometries::GeometryFactory::createLineString(ends));
    // The prepared line comes first here and second in the plain call. For two lines, crosses is
    // symmetric, so both orders give the same answer.
    if (entry.prepared != nullptr)
        return GeosBridge::GeometryPreparedAlgo::preparedcrosses(entry.prepared, segment.get());
    return GeosBridge::GeometryAlgo::crosses(segment.get(), line);
}

// Links each valley or ridge point of the contour to the nearest such point of its neighbours, and
// keeps the link if it crosses neither the contour nor a neighbour. The two neighbour lists run in
// parallel, and their lines must not be null. An own point gives at most one segment, and the
// results follow the order of the own points.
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
    // The pool sorted by x: a nearest-point search looks at the points
    // within the best distance in x only. Each keeps its pool position for
    // the tie rule.
    struct PoolPoint {
        Geometries::Point point;
        std::size_t position;
        int neighbour;
    };
    std::vector<PoolPoint> pool;
    for (std::size_t k = 0; k < neighbourEntries.size(); ++k) {
        // The position is the pool size before the insertion: neighbours with 2 and 3 points get
        // positions 0 to 1 and 2 to 4. The sort below changes the order but not these numbers.
        for (const Geometries::Point& q : neighbourEntries[k]->points)
            pool.push_back({q, pool.size(), static_cast<int>(k)});
    }
    std::sort(pool.begin(), pool.end(), [](const PoolPoint& a, const PoolPoint& b) {
        return a.point.getX() < b.point.getX() || (a.point.getX() == b.point.getX() && a.position < b.position);
    });
    // The neighbours by envelope: a segment is tested against those its
    // envelope meets (a contour may have hundreds of neighbours).
    Algorithm::RTree<std::uint32_t> nearby;
    {
        std::vector<Algorithm::RTreeRect> boxes;
        std::vector<std::uint32_t> positions;
        for (std::size_t k = 0; k < neighbourEntries.size(); ++k) {
            const double* b = neighbourEntries[k]->box;
            // Box k belongs to neighbour k, so a hit indexes both neighbourEntries and neighbours.
            boxes.push_back({{b[0], b[1]}, {b[2], b[3]}});
            positions.push_back(static_cast<std::uint32_t>(k));
        }
        nearby.bulkLoad(boxes, positions);
    }
    std::vector<std::uint32_t> near;
    const std::vector<Geometries::Point> ownPoints = own.points;
    for (const Geometries::Point& p : ownPoints) {
        // The nearest pool point; on equal distances the first in pool
        // order (the earlier neighbour, then the earlier point).
        double best = std::numeric_limits<double>::infinity();
        std::size_t bestPosition = pool.size();
        int bestNeighbour = -1;
        Geometries::Point target;
        auto consider = [&](const PoolPoint& q) {
            // The distance is compared with dx * dx in beyond, so it has to stay in squared units.
            const double d = Geometries::Point::Distance(p, q.point, false);
            if (d < best || (d == best && q.position < bestPosition)) {
                best = d;
                bestPosition = q.position;
                bestNeighbour = q.neighbour;
                target = q.point;
            }
        };
        // Past a point whose x alone is farther than the best distance no
        // point can be nearer (nor as near).
        auto beyond = [&](const PoolPoint& q) {
            const double dx = p.getX() - q.point.getX();
            // Strict, so that a possible tie is still looked at. With p at x = 10 and best = 9, a
            // point at x = 13 gives 9 and is considered; one at x = 14 gives 16 and ends the walk.
            return dx * dx > best;
        };
        // The walk begins at the first pool point with x not less than that of p and goes right,
        // then left from the same place. The left walk profits from the best distance found on the
        // right.
        const auto start = std::lower_bound(pool.begin(), pool.end(), p.getX(),
                                            [](const PoolPoint& a, double x) { return a.point.getX() < x; });
        for (auto it = start; it != pool.end() && !beyond(*it); ++it)
            consider(*it);
        for (auto it = start; it != pool.begin() && !beyond(*(it - 1)); --it)
            consider(*(it - 1));
        // Reached when no comparison succeeded, as with coordinates that are not numbers.
        if (bestNeighbour < 0)
            continue;
        // p is a vertex of the contour and target one of its neighbour. Touching a line with an
        // end of p-q is no crossing, so these contacts don't reject the link.
        bool crossed = crosses(own, contour, p, target);
        if (!crossed) {
            const double lo[2] = {std::min(p.getX(), target.getX()), std::min(p.getY(), target.getY())};
            const double hi[2] = {std::max(p.getX(), target.getX()), std::max(p.getY(), target.getY())};
            near.clear();
            nearby.searchRect(lo, hi, near);
            for (std::size_t i = 0; i < near.size() && !crossed; ++i)
                crossed = crosses(*neighbourEntries[near[i]], neighbours[near[i]], p, target);
        }
        // The last field is the place in the neighbours list, not the contour id.
        if (!crossed)
            result.push_back(Segment{p, target, bestNeighbour});
    }
    return result;
}

} // namespace IsolineKernel
} // namespace Vel
