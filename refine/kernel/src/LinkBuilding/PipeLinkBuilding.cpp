// The point helpers of pipe linking: near ends, nearest list points and the
// crossings of pipes.

#include <RefineKernel/LinkBuilding/PipeLinkBuilding.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace RefineKernel {

using Geometries::Point;

namespace {

// Joins pipe ends across attachments, or moves them onto neighbouring buildings, in one pass over
// the registered geometries. process hands an attachment to linkAttachment or snapAttachment by a
// bit of the link mode; both get the nearby pipes from the input model and rely on findNearEnd to
// choose the end facing the attachment. Linking creates new two-point lines, while snapping
// changes the registered pipes themselves. New lines and reported pipes share one result list,
// where an owned flag tells clear which of them to destroy. The point helpers compare squared
// distances, so callers square their limits first.
double pipeLinkSquared(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

} // namespace

// Picks the end that is strictly closer to the geometry and within the limit, together with the
// point next to it, which gives the direction in which the pipe arrives. The outputs are written
// only on success. Ends at equal distance give false, so a pipe touching the geometry with both
// ends has no near end.
bool PipeLinkBuilding::findNearEnd(const Geometries::LineString* line, const Geometries::Geometry* geometry,
                                   double squaredLimit, Point& end, Point& neighbour, int& whichEnd)
{
    if (line == nullptr || geometry == nullptr || line->getPointsCount() < 2)
        return false;
    const std::size_t n = line->getPointsCount();
    const Point& first = line->getPoint(0);
    const Point& last = line->getPoint(n - 1);
    Point nearFirst;
    Point nearLast;
    if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(first, geometry, nearFirst, false)
        || !CartoKernel::LineStringDistance::cacGeoNearestPoint(last, geometry, nearLast, false))
        return false;
    const double toFirst = pipeLinkSquared(first, nearFirst);
    const double toLast = pipeLinkSquared(last, nearLast);
    // With ends 2 and 5 away the squares are 4 and 25; a limit of 3 comes in as 9, so the first
    // end is taken.
    if (toFirst < toLast && toFirst <= squaredLimit) {
        end = first;
        neighbour = line->getPoint(1);
        whichEnd = 0;
        return true;
    }
    if (toLast < toFirst && toLast <= squaredLimit) {
        end = last;
        // The check for two points above keeps n - 2 in range; on a two-point line this is the
        // first point.
        neighbour = line->getPoint(n - 2);
        whichEnd = 1;
        return true;
    }
    return false;
}

// The strict comparison keeps the earlier of two equally near points. An empty list gives false
// and leaves nearest unchanged.
bool PipeLinkBuilding::cacNearestListPoint(const Point& point, const PointList& points, Point& nearest)
{
    if (points.empty())
        return false;
    std::size_t best = 0;
    double bestDistance = pipeLinkSquared(point, points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = pipeLinkSquared(point, points[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    nearest = points[best];
    return true;
}

bool PipeLinkBuilding::hasEqualPoint(const Point& point, const PointList& points, double squaredTolerance)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        if (Point::Equal2(point, points[i], squaredTolerance))
            return true;
    return false;
}

// Tries each pair of lines once and appends to points without emptying it first. Only an
// intersection that is a single point counts, so pipes that overlap or meet in several places add
// nothing. The result tells whether this call added a point.
bool PipeLinkBuilding::cacCrossPoints(const LineList& lines, PointList& points)
{
    bool added = false;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            if (lines[i] == nullptr || lines[j] == nullptr)
                continue;
            Geometries::Geometry* crossing = GeosBridge::GeometryAlgo::intersection(lines[i], lines[j]);
            if (crossing != nullptr && crossing->getGeometryType() == Geometries::GeometryType_Point) {
                points.push_back(*static_cast<const Point*>(crossing));
                added = true;
            }
            // The point has been copied into the list, so the intersection can be released here in
            // every case.
            Geometries::GeometryFactory::destoryGeometry(crossing);
        }
    return added;
}

namespace {

// The points where the ray meets the candidate: every point of the
// intersection, and of every line piece the end nearer the end point.
void pipeLinkRayHits(const Geometries::Geometry* part, const Point& end, std::vector<Point>& hits)
{
    if (part == nullptr)
        return;
    switch (part->getGeometryType()) {
    case Geometries::GeometryType_Point:
        hits.push_back(*static_cast<const Point*>(part));
        break;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing: {
        const auto* piece = static_cast<const Geometries::LineString*>(part);
        if (piece->getPointsCount() == 0)
            break;
        const Point& a = piece->getPoint(0);
        const Point& b = piece->getPoint(piece->getPointsCount() - 1);
        // Ends at squared distances 9 and 25 give the one at 9; on a tie the first point of the
        // piece is taken.
        hits.push_back(pipeLinkSquared(a, end) <= pipeLinkSquared(b, end) ? a : b);
        break;
    }
    case Geometries::GeometryType_MultiPoint:
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(part);
        // Members pass through the same switch, so nested collections end up in one flat hit list;
        // polygon members add nothing.
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            pipeLinkRayHits(collection->getGeometry(i), end, hits);
        break;
    }
    default:
        break;
    }
}

} // namespace

// Looks for the point among the candidates to which the pipe's near end can be led. The last
// segment is extended as a ray, and the hit closest to the end wins. Only when no candidate yields
// a hit does the closest point of a candidate off the ray serve. The outputs stay untouched when
// the result is false.
bool PipeLinkBuilding::findLinkTarget(const Geometries::LineString* line, const Geometries::Geometry* attachment,
                                      const LinkGeometryList& candidates, double squaredLimit, Point& end,
                                      Point& neighbour, int& whichEnd, Point& target)
{
    Point e;
    Point d;
    int which = -1;
    if (!findNearEnd(line, attachment, squaredLimit, e, d, which))
        return false;
    // The ray has to reach across the attachment. An exterior ring is at least twice as long as
    // the distance between any two of its points, so its length is enough. For types other than
    // polygon and line string the extension stays 0 and the ray ends at the pipe end.
    double extension = 0;
    const auto type = attachment->getGeometryType();
    if (type == Geometries::GeometryType_Polygon) {
        const Geometries::LinearRing* ring = static_cast<const Geometries::Polygon*>(attachment)->getExteriorRing();
        extension = ring != nullptr ? ring->getLength() : 0;
    } else if (type == Geometries::GeometryType_LineString) {
        extension = static_cast<const Geometries::LineString*>(attachment)->getLength();
    }
    const double segment = std::sqrt(pipeLinkSquared(d, e));
    Point far = e;
    // With d (0, 0), e (3, 4) and an extension of 10 the segment is 5 long, and far becomes (3 +
    // 0.6 * 10, 4 + 0.8 * 10) = (9, 12). If d and e coincide there is no direction; far then stays
    // at e and the division by zero is avoided.
    if (segment > 0)
        far = Point(e.getX() + (e.getX() - d.getX()) / segment * extension,
                    e.getY() + (e.getY() - d.getY()) / segment * extension);
    Geometries::GeoVectorT<Point> rayPoints;
    // The ray starts at d and not at e, so a candidate that meets the last segment itself is hit
    // as well.
    rayPoints.push_back(d);
    rayPoints.push_back(far);
    Geometries::LineString* ray = Geometries::GeometryFactory::createLineString(rayPoints);

    bool haveHit = false;
    bool haveNear = false;
    Point bestHit;
    Point bestNear;
    double hitDistance = 0;
    double nearDistance = 0;
    for (const LinkGeometryEntry& candidate : candidates) {
        if (candidate.geometry == nullptr)
            continue;
        if (GeosBridge::GeometryAlgo::intersects(ray, candidate.geometry)) {
            Geometries::Geometry* meet = GeosBridge::GeometryAlgo::intersection(ray, candidate.geometry);
            std::vector<Point> hits;
            pipeLinkRayHits(meet, e, hits);
            Geometries::GeometryFactory::destoryGeometry(meet);
            for (const Point& hit : hits) {
                const double distance = pipeLinkSquared(hit, e);
                if (!haveHit || distance < hitDistance) {
                    haveHit = true;
                    hitDistance = distance;
                    bestHit = hit;
                }
            }
            // A candidate on the ray is not weighed by its nearest point too, which keeps the two
            // kinds of distance apart.
            continue;
        }
        Point nearest;
        if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(e, candidate.geometry, nearest, false))
            continue;
        const double distance = pipeLinkSquared(nearest, e);
        if (!haveNear || distance < nearDistance) {
            haveNear = true;
            nearDistance = distance;
            bestNear = nearest;
        }
    }
    // Released before the check below, so that both ways out have freed the ray.
    Geometries::GeometryFactory::destoryGeometry(ray);
    if (!haveHit && !haveNear)
        return false;
    end = e;
    neighbour = d;
    whichEnd = which;
    target = haveHit ? bestHit : bestNear;
    return true;
}

PipeLinkBuilding::~PipeLinkBuilding()
{
    clear();
}

PipeLinkBuilding* PipeLinkBuilding::create()
{
    return new PipeLinkBuilding();
}

// The pointer is taken by reference and set to null, so a second call deletes null, which does
// nothing.
void PipeLinkBuilding::destroy(PipeLinkBuilding*& object)
{
    delete object;
    object = nullptr;
}

// Only the pointer is passed on, and snapping writes through it, so the geometry must live until
// process has run and may be changed by it.
void PipeLinkBuilding::addGeometry(Geometries::Geometry* geometry, int featureId, int layerId)
{
    m_input.addGeometry(geometry, featureId, layerId);
}

void PipeLinkBuilding::addGeometrySpatialInfo(const Geometries::Geometry* geometry,
                                              const LinkInputModel::GeometryList& neighbours)
{
    m_input.addGeometrySpatialInfo(geometry, neighbours);
}

// A link line made by this object is destroyed by clear, so the pointer handed out here must not
// be used after that. An index past the end gives false and leaves the outputs unchanged.
bool PipeLinkBuilding::getResLinkLine(std::size_t index, Geometries::LineString*& line, int& featureId,
                                      int& layerId) const
{
    if (index >= m_results.size())
        return false;
    line = m_results[index].line;
    featureId = m_results[index].featureId;
    layerId = m_results[index].layerId;
    return true;
}

// Empties the input together with its role layers, but keeps the content keys from setArcInfoMap;
// reset drops those as well.
void PipeLinkBuilding::clear()
{
    m_input.clear();
    m_reported.clear();
    // Only the lines this object made are its own; reported pipes are the
    // caller's whatever the mode.
    for (Result& result : m_results)
        if (result.owned)
            Geometries::GeometryFactory::destoryGeometry(result.line);
    m_results.clear();
    // The ends and their index must be emptied together, because the ids in the index are
    // positions in m_refusedEnds.
    m_refusedEnds.clear();
    m_refusedIndex.removeAll();
}

void PipeLinkBuilding::reportPipe(const LinkGeometryEntry& entry)
{
    if (entry.geometry == nullptr || entry.geometry->getGeometryType() != Geometries::GeometryType_LineString)
        return;
    // insert tells whether the pointer is new, so a pipe that neighbours three attachments is
    // still reported once.
    if (!m_reported.insert(entry.geometry).second)
        return;
    Result result;
    result.line = static_cast<Geometries::LineString*>(entry.geometry);
    result.layerId = entry.layerId;
    result.featureId = entry.featureId;
    m_results.push_back(result);
}

void PipeLinkBuilding::exportLine(const LinkGeometryList& lines)
{
    for (const LinkGeometryEntry& entry : lines)
        reportPipe(entry);
}

// Asks whether a building or wall geometry other than the pipe already lies at the end; true makes
// snapAttachment leave the end alone. m_geometryIndex must not be null here, which process checks
// before it starts.
bool PipeLinkBuilding::endConnected(const Point& end, const Geometries::Geometry* pipe) const
{
    CartoKernel::GeometryRTree::LayerList layers;
    for (int layer : m_input.getBuildingLayerIDs())
        layers.push_back(layer);
    for (int layer : m_input.getWallLayerIDs())
        layers.push_back(layer);
    Geometries::Envelope box(end.getX(), end.getY(), end.getX(), end.getY());
    // The box is the end point grown by the tolerance on each side: (10, 20) with 0.5 gives 9.5 to
    // 10.5 and 19.5 to 20.5. It only preselects; the distance to each geometry found is tested
    // below.
    box.expandBy(m_fuzzyTolerance, m_fuzzyTolerance);
    CartoKernel::GeometryRTree::GeometryList found;
    m_geometryIndex->search(layers, box, found);
    if (found.empty())
        return true; // nothing there at all: the end is left where it is
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The pipe would touch its own end and count as a connection, so it is passed over. If it
        // is the only geometry found, the end is unconnected.
        if (found[i] == pipe || found[i] == nullptr)
            continue;
        Point nearest;
        if (CartoKernel::LineStringDistance::cacGeoNearestPoint(end, found[i], nearest, false)
            && Point::Equal(nearest, end, m_fuzzyTolerance))
            return true;
    }
    return false;
}

// Reports the pipes near an attachment, then moves their near ends to the points that
// findLinkTarget gives on the neighbouring buildings.
void PipeLinkBuilding::snapAttachment(const LinkGeometryEntry& attachment)
{
    LinkGeometryList pipes;
    if (!m_input.filterTargetGeos(attachment.geometry, pipes, LinkInputModel::kWallRole))
        return;
    // Reporting comes before the building check, so the pipes are exported even when there is no
    // building to move them to.
    exportLine(pipes);
    LinkGeometryList buildings;
    if (!m_input.filterTargetGeos(attachment.geometry, buildings, LinkInputModel::kBuildingRole))
        return;
    struct Move {
        Geometries::LineString* pipe;
        int whichEnd;
        Point target;
    };
    // Targets are gathered for all pipes before one is changed, so a move cannot influence the
    // search for another pipe of this attachment. Attachments handled later do see the moved ends.
    std::vector<Move> moves;
    const double squaredLimit = m_bufferDistance * m_bufferDistance;
    for (const LinkGeometryEntry& entry : pipes) {
        if (entry.geometry->getGeometryType() != Geometries::GeometryType_LineString)
            continue;
        auto* pipe = static_cast<Geometries::LineString*>(entry.geometry);
        Point end;
        Point neighbour;
        int whichEnd = -1;
        Point target;
        if (!findLinkTarget(pipe, attachment.geometry, buildings, squaredLimit, end, neighbour, whichEnd, target))
            continue;
        if (isRefusedEnd(end) || endConnected(end, pipe))
            continue;
        moves.push_back(Move{pipe, whichEnd, target});
    }
    for (const Move& move : moves) {
        const std::size_t n = move.pipe->getPointsCount();
        // The target is written into the registered line itself, so the line already reported
        // carries the new end.
        move.pipe->getPoint(move.whichEnd == 0 ? 0 : n - 1) = move.target;
    }
}

// The three lists run in parallel, and lists of unequal length are ignored as a whole. emplace
// keeps the first key given for a pair of layer and feature, also across calls, until reset
// empties the map.
void PipeLinkBuilding::setArcInfoMap(const Algorithm::AlgorithmVectorT<int>& layerIds,
                                     const Algorithm::AlgorithmVectorT<int>& featureIds,
                                     const Algorithm::AlgorithmVectorT<unsigned long long>& contentKeys)
{
    if (layerIds.empty() || layerIds.size() != featureIds.size() || layerIds.size() != contentKeys.size())
        return;
    for (std::size_t i = 0; i < layerIds.size(); ++i)
        m_arcInfo.emplace(std::make_pair(layerIds[i], featureIds[i]), contentKeys[i]);
}

// Tests a link by angle (flag 0x1) and by length (flag 0x2); a test is skipped when its epsilon is
// not positive. The length is not looked at once the angle has failed. With record set, a refused
// end is remembered, and snapAttachment then leaves that end in place.
bool PipeLinkBuilding::filterAngleLength(const Point& end, const Point& neighbour, const Point& link,
                                         unsigned char flags, bool record)
{
    bool pass = true;
    if (m_linkAngleEpsilon > 0 && (flags & 0x1) != 0) {
        const double angle = Algorithm::GeometryAlgorithm::cacAngle(end, neighbour, link, 1e-12);
        // acos(-1) is pi, the angle of a straight continuation, so this limits the bend: an angle
        // of 3.0 is about 0.14 short of pi and passes with an epsilon of 0.2.
        pass = std::acos(-1.0) - angle <= m_linkAngleEpsilon;
    }
    if (pass && m_linkLengthEpsilon > 0 && (flags & 0x2) != 0)
        pass = std::sqrt(pipeLinkSquared(end, link)) <= m_linkLengthEpsilon;
    if (pass)
        return true;
    if (record) {
        const double box[2] = {end.getX(), end.getY()};
        // The size is read before push_back, so the id equals the position that the end is about
        // to take.
        m_refusedIndex.insertRect(box, box, static_cast<unsigned long long>(m_refusedEnds.size()));
        m_refusedEnds.push_back(end);
    }
    return false;
}

bool PipeLinkBuilding::isRefusedEnd(const Point& end)
{
    if (m_refusedEnds.empty())
        return false;
    // The box has no extent and no tolerance is added here, so the lookup is for the recorded
    // coordinates themselves.
    const double box[2] = {end.getX(), end.getY()};
    return !m_refusedIndex.searchRect(box, box).empty();
}

void PipeLinkBuilding::reset()
{
    clear();
    m_arcInfo.clear();
}

// The line is marked as owned, which is what makes clear destroy it. The ids are those of the pipe
// that the caller lets the link belong to.
void PipeLinkBuilding::addLinkLine(const Point& from, const Point& to, int layerId, int featureId)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(from);
    points.push_back(to);
    Result result;
    result.line = Geometries::GeometryFactory::createLineString(points);
    result.layerId = layerId;
    result.featureId = featureId;
    result.owned = true;
    m_results.push_back(result);
}

namespace {

// A pipe still in play at one attachment. The length is computed once, as both sorts in
// linkAttachment compare it repeatedly.
struct PipeLinkCandidate {
    LinkGeometryEntry entry;
    Geometries::LineString* line = nullptr;
    double length = 0;
};

// A pipe whose near end has been found. used is set as soon as it starts or receives a link, so a
// record takes part in one link at most.
struct PipeLinkRecord {
    LinkGeometryEntry entry;
    Point end;
    Point neighbour;
    bool used = false;
};

// The halfway point of the attachment's intersection with the line when
// that is a line string.
bool pipeLinkHalfway(const Geometries::Geometry* attachment, const Geometries::LineString* line, Point& point)
{
    Geometries::Geometry* inside = GeosBridge::GeometryAlgo::intersection(attachment, line);
    bool found = false;
    // If the line cuts the attachment into several pieces, the intersection is not a single line
    // string and no point is given.
    if (inside != nullptr && inside->getGeometryType() == Geometries::GeometryType_LineString) {
        point = Algorithm::GeometryAlgorithm::cacPointOnLineString(static_cast<const Geometries::LineString*>(inside),
                                                                   0.5, 0.0);
        found = true;
    }
    Geometries::GeometryFactory::destoryGeometry(inside);
    return found;
}

} // namespace

// Links the ends of pipes that stop at one attachment. Pipes running through it are set apart
// first and the rest are thinned to one per end point. Then the remaining ends are either joined
// to points on the crossing pipes or paired with each other. Fewer than two line string pipes
// nearby leave nothing to do.
void PipeLinkBuilding::linkAttachment(const LinkGeometryEntry& attachment)
{
    const Geometries::Geometry* area = attachment.geometry;
    LinkGeometryList near;
    if (!m_input.filterTargetGeos(area, near, LinkInputModel::kWallRole) || near.size() < 2)
        return;
    std::vector<PipeLinkCandidate> pipes;
    for (const LinkGeometryEntry& entry : near) {
        if (entry.geometry->getGeometryType() != Geometries::GeometryType_LineString)
            continue;
        PipeLinkCandidate candidate;
        candidate.entry = entry;
        candidate.line = static_cast<Geometries::LineString*>(entry.geometry);
        candidate.length = candidate.line->getLength();
        pipes.push_back(candidate);
    }
    if (pipes.size() < 2)
        return;
    const double squaredLimit = m_bufferDistance * m_bufferDistance;
    const double squaredTolerance = m_fuzzyTolerance * m_fuzzyTolerance;

    // Pipes that still run into the attachment when cut short at both ends
    // cross it.
    LineList crossing;
    PointList crossingEnds;
    // Going backwards keeps the indexes still to be visited valid when an element is erased.
    for (std::size_t i = pipes.size(); i-- > 0;) {
        Geometries::GeoVectorT<Point> points;
        for (std::size_t k = 0; k < pipes[i].line->getPointsCount(); ++k)
            points.push_back(pipes[i].line->getPoint(k));
        // The shortening changes the line it is given, so it works on a copy and the registered
        // pipe keeps its points.
        Geometries::LineString* shortened = Geometries::GeometryFactory::createLineString(points);
        CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(shortened, 3, 0.01);
        const bool crosses = GeosBridge::GeometryAlgo::intersects(shortened, area);
        Geometries::GeometryFactory::destoryGeometry(shortened);
        if (!crosses)
            continue;
        crossing.push_back(pipes[i].line);
        crossingEnds.push_back(pipes[i].line->getPoint(0));
        crossingEnds.push_back(pipes[i].line->getPoint(pipes[i].line->getPointsCount() - 1));
        pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    Point end;
    Point neighbour;
    int whichEnd = -1;
    // Runs only when some pipe crosses. A pipe whose near end coincides with an end of a crossing
    // pipe already meets it and needs no link; a pipe without a near end goes as well.
    if (!pipes.empty() && !crossingEnds.empty())
        for (std::size_t i = pipes.size(); i-- > 0;)
            if (!findNearEnd(pipes[i].line, area, squaredLimit, end, neighbour, whichEnd)
                || hasEqualPoint(end, crossingEnds, squaredTolerance))
                pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
    // Of pipes ending at one point only the longest stays.
    if (pipes.size() >= 2) {
        // Ascending order with a walk from the back visits the longest pipe first. For lengths 3,
        // 5 and 9, where 5 and 9 end at one point, 9 is kept and 5 is erased.
        std::stable_sort(pipes.begin(), pipes.end(),
                         [](const PipeLinkCandidate& a, const PipeLinkCandidate& b) { return a.length < b.length; });
        PointList keptEnds;
        for (std::size_t i = pipes.size(); i-- > 0;) {
            if (!findNearEnd(pipes[i].line, area, squaredLimit, end, neighbour, whichEnd)
                || hasEqualPoint(end, keptEnds, squaredTolerance)) {
                pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            keptEnds.push_back(end);
        }
    }
    // In this mode a single remaining pipe is enough, because it is led to a crossing pipe and not
    // to another end.
    const bool toCrossing = (m_linkMode & 0x8) != 0;
    PointList targets;
    if (toCrossing) {
        if (pipes.empty() || crossing.empty())
            return;
        Point halfway;
        if (crossing.size() == 1) {
            if (!pipeLinkHalfway(area, crossing[0], halfway))
                return;
            targets.push_back(halfway);
        } else {
            // Points where the crossing pipes meet inside the attachment are preferred. Only
            // without such a point do the halfway points of the single pipes take their place.
            PointList crossPoints;
            cacCrossPoints(crossing, crossPoints);
            for (std::size_t i = 0; i < crossPoints.size(); ++i)
                if (GeosBridge::GeometryAlgo::contains(area, &crossPoints[i]))
                    targets.push_back(crossPoints[i]);
            if (targets.empty())
                for (std::size_t i = 0; i < crossing.size(); ++i)
                    if (pipeLinkHalfway(area, crossing[i], halfway))
                        targets.push_back(halfway);
        }
        if (targets.empty())
            return;
    } else if (pipes.size() < 2) {
        return;
    }

    // Now the longest pipe comes first, so it chooses its partner before the others and its ids go
    // to the link line.
    std::stable_sort(pipes.begin(), pipes.end(),
                     [](const PipeLinkCandidate& a, const PipeLinkCandidate& b) { return a.length > b.length; });
    std::vector<PipeLinkRecord> records;
    for (const PipeLinkCandidate& pipe : pipes) {
        PipeLinkRecord record;
        if (!findNearEnd(pipe.line, area, squaredLimit, record.end, record.neighbour, whichEnd))
            continue;
        record.entry = pipe.entry;
        records.push_back(record);
    }
    if (records.size() < (toCrossing ? 1u : 2u))
        return;
    const double pi = std::acos(-1.0);
    const bool byKey = (m_linkMode & 0x4) != 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].used)
            continue;
        records[i].used = true;
        if (toCrossing) {
            Point target;
            // targets cannot be empty here because of the returns above, so the result needs no
            // check.
            cacNearestListPoint(records[i].end, targets, target);
            addLinkLine(records[i].end, target, records[i].entry.layerId, records[i].entry.featureId);
            continue;
        }
        // The first partner that fits is taken, in order of length and not of distance. If the
        // pipe of length 9 fits both 7 and 4, it pairs with 7, and 4 is left without a link.
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            if (records[j].used)
                continue;
            if (byKey) {
                auto a = m_arcInfo.find(std::make_pair(records[i].entry.layerId, records[i].entry.featureId));
                auto b = m_arcInfo.find(std::make_pair(records[j].entry.layerId, records[j].entry.featureId));
                // A pipe without a stored key matches nothing, not even another pipe without one.
                if (a == m_arcInfo.end() || b == m_arcInfo.end() || a->second != b->second)
                    continue;
            }
            const double atFirst =
                Algorithm::GeometryAlgorithm::cacAngle(records[i].end, records[i].neighbour, records[j].end, 1e-12);
            const double atSecond =
                Algorithm::GeometryAlgorithm::cacAngle(records[j].end, records[j].neighbour, records[i].end, 1e-12);
            // Both ends are tested, since a link can run straight on from one pipe and still bend
            // sharply into the other.
            if (pi - atFirst > m_linkAngleEpsilon || pi - atSecond > m_linkAngleEpsilon)
                continue;
            addLinkLine(records[i].end, records[j].end, records[i].entry.layerId, records[i].entry.featureId);
            records[j].used = true;
            break;
        }
    }
}

// Runs through the registered geometries in order and fills the result list. False means that no
// geometry index is set; that check comes first, so nothing has been reported or moved then.
bool PipeLinkBuilding::process()
{
    if (m_geometryIndex == nullptr)
        return false;
    const LinkGeometryList geometries = m_input.getGeometries();
    for (const LinkGeometryEntry& entry : geometries) {
        if (entry.geometry == nullptr)
            continue;
        // Bit 0x2 chooses linking over snapping, and 0x4 and 0x8 matter only when linking. Mode 7
        // (1 + 2 + 4) therefore reports wall pipes and links ends with equal content keys.
        if (m_input.isAttachmentLayer(entry.layerId)) {
            if ((m_linkMode & 0x2) != 0)
                linkAttachment(entry);
            else
                snapAttachment(entry);
            continue;
        }
        // Snapping may already have reported this pipe; reportPipe drops the repeat.
        if ((m_linkMode & 0x1) != 0 && m_input.isWallLayer(entry.layerId))
            reportPipe(entry);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
