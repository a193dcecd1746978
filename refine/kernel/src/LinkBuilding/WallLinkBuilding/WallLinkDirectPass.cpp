// The direct pass of wall linking: dangling wall ends joined to each other
// across an attachment or straight to the nearest building point.

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Geometries::Point;

namespace {

// Links dangling wall ends with two-point lines, first around attachments and then at wall ends
// still unused. For an attachment, process1() gathers the nearest free ends of the walls around it
// and either joins a pair of them or sends each towards a building; bit 0x4 of m_processType adds
// a search around the walls' own ends. The building routes meet in creatLinkLine(), which finds
// the target point, applies the limits and adds the line. Ends are registered as used on the way
// and skipped later, so the order of the steps decides which link an end gets.
double wallLinkSquared(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

Geometries::Envelope wallLinkBox(const Point& point, double grow)
{
    Geometries::Envelope box(point.getX(), point.getY(), point.getX(), point.getY());
    box.expandBy(grow, grow);
    return box;
}

} // namespace

// Measures both ends of the wall's line parts against the attachment and keeps the closest, with
// its neighbouring vertex in adjacent to give the wall's direction there. On false neither output
// has been written.
bool WallLinkBuilding::findNearestWallEnd(const Geometries::Geometry* wall, const Geometries::Geometry* attachment,
                                          Point& end, Point& adjacent)
{
    if (attachment == nullptr || wall == nullptr)
        return false;
    Geometries::GeoVectorT<const Geometries::LineString*> parts;
    Algorithm::GeometryUtil::getLineString(wall, parts);
    bool found = false;
    double best = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Geometries::LineString* part = parts[i];
        const std::size_t n = part != nullptr ? part->getPointsCount() : 0;
        if (n < 2)
            continue;
        for (int side = 0; side < 2; ++side) {
            const Point& vertex = part->getPoint(side == 0 ? 0 : n - 1);
            Point nearest;
            // An end that cannot be measured counts as farthest instead of being dropped, so it is
            // chosen only if no measured end beats it.
            const double distance =
                CartoKernel::LineStringDistance::cacGeoNearestPoint(vertex, attachment, nearest, false)
                    ? wallLinkSquared(vertex, nearest)
                    : std::numeric_limits<double>::max();
            if (!found || distance < best) {
                found = true;
                best = distance;
                end = vertex;
                adjacent = part->getPoint(side == 0 ? 1 : n - 2);
            }
        }
    }
    return found;
}

// Tells whether another geometry of the layers comes within m_fuzzyTolerance of the end. The
// output found says something else: whether the index returned anything at all, the wall itself
// included, which separates a free end from one the index knows nothing about.
bool WallLinkBuilding::endTouches(const Point& end, const Geometries::Geometry* wall, const LayerList& layers,
                                  bool& found) const
{
    CartoKernel::GeometryRTree::GeometryList hits;
    m_geometryIndex->search(layers, wallLinkBox(end, m_fuzzyTolerance), hits);
    found = !hits.empty();
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (hits[i] == nullptr || hits[i] == wall)
            continue;
        Point nearest;
        if (CartoKernel::LineStringDistance::cacGeoNearestPoint(end, hits[i], nearest, false)
            && Point::Equal(nearest, end, m_fuzzyTolerance))
            return true;
    }
    return false;
}

void WallLinkBuilding::process1()
{
    // Attachment layers are not in this list, because an end resting on its attachment is still
    // one to link here.
    LayerList searchLayers;
    for (int layer : m_input.getBuildingLayerIDs())
        searchLayers.push_back(layer);
    for (int layer : m_input.getWallLayerIDs())
        searchLayers.push_back(layer);

    // The walk copies the list: nothing registers during the pass, but the
    // copy keeps the walk safe whatever the helpers do.
    const LinkGeometryList geometries = m_input.getGeometries();
    if (m_geometryIndex != nullptr) {
        for (const LinkGeometryEntry& attachment : geometries) {
            if (attachment.geometry == nullptr || !m_input.isAttachmentLayer(attachment.layerId))
                continue;
            LinkGeometryList near;
            if (!m_input.filterTargetGeos(attachment.geometry, near, LinkInputModel::kWallRole))
                continue;
            PointList ends;
            PointList adjacent;
            LinkGeometryList walls;
            for (const LinkGeometryEntry& wall : near) {
                Point end;
                Point next;
                if (!findNearestWallEnd(wall.geometry, attachment.geometry, end, next))
                    continue;
                if (isUsedEndPoint(end))
                    continue;
                bool found = false;
                // Drops ends already joined to a building or another wall, and ends around which
                // the index holds nothing, not even their own wall.
                if (endTouches(end, wall.geometry, searchLayers, found) || !found)
                    continue;
                // The three lists grow together, so index i stands for the same wall in each.
                ends.push_back(end);
                adjacent.push_back(next);
                walls.push_back(wall);
            }
            if (walls.empty())
                continue;
            // Two free ends are first tried against each other. The 3 asks for both the angle and
            // the length limit, whatever the filter modes say. A refusal registers nothing, so
            // both ends stay open to the building links below.
            if ((m_processType & 0x1) != 0 && walls.size() == 2
                && linkToAttachment(attachment.geometry, ends, adjacent, walls, 3))
                continue;
            if ((m_processType & 0x2) != 0 || (m_processType & 0x8) != 0)
                for (std::size_t i = 0; i < walls.size(); ++i)
                    linkToBuilding(walls[i], attachment.geometry, ends[i], adjacent[i]);
        }
    }

    // This part comes after the attachments, so ends they used up are skipped.
    if ((m_processType & 0x4) == 0)
        return;
    LayerList buildingLayers;
    // Attachments count here, unlike above: an end resting on one is not dangling for this search.
    LayerList allRoles;
    for (int layer : m_input.getBuildingLayerIDs()) {
        buildingLayers.push_back(layer);
        allRoles.push_back(layer);
    }
    for (int layer : m_input.getAttachmentLayerIDs())
        allRoles.push_back(layer);
    for (int layer : m_input.getWallLayerIDs())
        allRoles.push_back(layer);
    for (const LinkGeometryEntry& wall : geometries) {
        if (wall.geometry == nullptr || !m_input.isWallLayer(wall.layerId))
            continue;
        Geometries::GeoVectorT<const Geometries::LineString*> parts;
        Algorithm::GeometryUtil::getLineString(static_cast<const Geometries::Geometry*>(wall.geometry), parts);
        // Only the first part of a wall is looked at, and it needs two points to give an end and a
        // neighbour.
        if (parts.empty() || parts[0] == nullptr || parts[0]->getPointsCount() < 2)
            continue;
        const Geometries::LineString* line = parts[0];
        const std::size_t n = line->getPointsCount();
        processDangleNode(wall, line, line->getPoint(0), line->getPoint(1), allRoles, buildingLayers);
        processDangleNode(wall, line, line->getPoint(n - 1), line->getPoint(n - 2), allRoles, buildingLayers);
    }
}

// Joins two wall ends directly and registers them only once the limits have passed. A limit of
// zero or less switches its check off.
bool WallLinkBuilding::linkToAttachment(const Geometries::Geometry* attachment, const PointList& ends,
                                        const PointList& adjacent, const LinkGeometryList& walls,
                                        unsigned char flags)
{
    if (attachment == nullptr || ends.size() != 2 || adjacent.size() != 2 || walls.size() != 2)
        return false;
    const Point& e0 = ends[0];
    const Point& e1 = ends[1];
    if (m_linkAngleEpsilon > 0 && (flags & 0x1) != 0) {
        const double pi = std::acos(-1.0);
        const double zero = Algorithm::GeometryAlgorithm::GeoALG_ZERO;
        const double a0 = Algorithm::GeometryAlgorithm::cacAngle(e0, adjacent[0], e1, zero);
        const double a1 = Algorithm::GeometryAlgorithm::cacAngle(e1, adjacent[1], e0, zero);
        // A link that carries straight on from the wall makes an angle of pi, so the shortfall is
        // tested. With a limit of 0.5, an angle of 2.9 falls short by 0.24 and passes, while 2.4
        // falls short by 0.74 and refuses the link.
        if (pi - a0 > m_linkAngleEpsilon || pi - a1 > m_linkAngleEpsilon)
            return false;
    }
    if (m_linkLengthEpsilon > 0 && (flags & 0x2) != 0
        && wallLinkSquared(e0, e1) > m_linkLengthEpsilon * m_linkLengthEpsilon)
        return false;
    // The line takes its ids from the wall with the lower layer id. On equal layers the longer
    // wall wins, and equal lengths keep the first. Layers 7 and 3 give the second wall, however
    // short it is.
    const LinkGeometryEntry* owner = &walls[0];
    if (walls[1].layerId < walls[0].layerId) {
        owner = &walls[1];
    } else if (walls[1].layerId == walls[0].layerId
               && Algorithm::GeometryAlgorithm::cacGeometryLength(walls[1].geometry)
                      > Algorithm::GeometryAlgorithm::cacGeometryLength(walls[0].geometry)) {
        owner = &walls[1];
    }
    addLinkLine(e0, e1, *owner);
    registerUsedEndPoint(e0);
    registerUsedEndPoint(e1);
    return true;
}

void WallLinkBuilding::neighbourBuildings(const Geometries::Geometry* geometry, LinkGeometryList& buildings) const
{
    const LinkInputModel::GeometryList* neighbours = m_input.getNeighbours(geometry);
    if (neighbours == nullptr)
        return;
    // Seeding the set with what the list already holds lets linkToBuilding2() call this for
    // several attachments and still get each building once.
    std::unordered_set<const Geometries::Geometry*> seen;
    for (const LinkGeometryEntry& entry : buildings)
        seen.insert(entry.geometry);
    for (std::size_t i = 0; i < neighbours->size(); ++i) {
        const LinkGeometryEntry* entry = m_input.findGeometry((*neighbours)[i]);
        if (entry == nullptr || entry->geometry == nullptr || !m_input.isBuildingLayer(entry->layerId))
            continue;
        if (seen.insert(entry->geometry).second)
            buildings.push_back(*entry);
    }
}

namespace {

bool wallLinkStartsAt(const Geometries::Geometry* wall, const Point& end, double tolerance)
{
    // The cast is unchecked; both callers test for GeometryType_LineString first.
    const auto* line = static_cast<const Geometries::LineString*>(wall);
    return line->getPointsCount() > 0 && Point::Equal(end, line->getPoint(0), tolerance);
}

} // namespace

// Picks the route by whether the attachment has neighbouring buildings. With some, only the 0x2
// route is open and there is no fallback to the other; with none, only the 0x8 route through
// further attachments is.
bool WallLinkBuilding::linkToBuilding(const LinkGeometryEntry& wall, const Geometries::Geometry* attachment,
                                      const Point& end, const Point& adjacent)
{
    if (wall.geometry == nullptr || attachment == nullptr)
        return false;
    LinkGeometryList buildings;
    neighbourBuildings(attachment, buildings);
    if (!buildings.empty()) {
        if ((m_processType & 0x2) == 0)
            return false;
        if (wall.geometry->getGeometryType() != Geometries::GeometryType_LineString)
            return false;
        // The filter modes use the same bit as the route, here 0x2, and are repacked as flag 1 for
        // the angle and flag 2 for the length. An angle mode of 2 with a length mode of 0 gives 1,
        // so just the angle is checked.
        const unsigned char flags = static_cast<unsigned char>(((m_filterAngleMode & 0x2) != 0 ? 1 : 0)
                                                               | ((m_filterLengthMode & 0x2) != 0 ? 2 : 0));
        return creatLinkLine(end, adjacent, wall, buildings, wallLinkStartsAt(wall.geometry, end, m_fuzzyTolerance),
                             flags);
    }
    if ((m_processType & 0x8) == 0)
        return false;
    const unsigned char flags = static_cast<unsigned char>(((m_filterAngleMode & 0x8) != 0 ? 1 : 0)
                                                           | ((m_filterLengthMode & 0x8) != 0 ? 2 : 0));
    return linkToBuilding2(wall, attachment, end, adjacent, flags);
}

bool WallLinkBuilding::linkToBuilding2(const LinkGeometryEntry& wall, const Geometries::Geometry* attachment,
                                       const Point& end, const Point& adjacent, unsigned char flags)
{
    if (wall.geometry == nullptr)
        return false;
    LinkGeometryList attachments;
    if (!m_input.filterTargetGeos(attachment, attachments, LinkInputModel::kAttachmentRole))
        return false;
    LinkGeometryList candidates;
    for (const LinkGeometryEntry& other : attachments)
        neighbourBuildings(other.geometry, candidates);
    if (candidates.empty())
        return false;
    LinkGeometryList own;
    neighbourBuildings(wall.geometry, own);
    // A single building shared by the wall's own neighbours and the candidates calls the link off,
    // even if other candidates remain.
    for (const LinkGeometryEntry& mine : own)
        for (const LinkGeometryEntry& candidate : candidates)
            if (mine.geometry == candidate.geometry)
                return false;
    if (wall.geometry->getGeometryType() != Geometries::GeometryType_LineString)
        return false;
    return creatLinkLine(end, adjacent, wall, candidates, wallLinkStartsAt(wall.geometry, end, m_fuzzyTolerance),
                         flags);
}

bool WallLinkBuilding::processDangleNode(const LinkGeometryEntry& wall, const Geometries::LineString* line,
                                         const Point& end, const Point& adjacent, const LayerList& allRoles,
                                         const LayerList& buildingLayers)
{
    if (m_geometryIndex == nullptr || isUsedEndPoint(end))
        return false;
    CartoKernel::GeometryRTree::GeometryList hits;
    m_geometryIndex->search(allRoles, wallLinkBox(end, m_fuzzyTolerance), hits);
    // A single hit is taken to be the wall itself, so the closer test runs only from two hits on.
    if (hits.size() > 1)
        for (std::size_t i = 0; i < hits.size(); ++i) {
            // The wall itself is found under its registered geometry; the
            // line is its first part.
            if (hits[i] == nullptr || hits[i] == wall.geometry || hits[i] == line)
                continue;
            Point nearest;
            if (CartoKernel::LineStringDistance::cacGeoNearestPoint(end, hits[i], nearest, false)
                && Point::Equal(nearest, end, m_fuzzyTolerance))
                return false;
        }
    CartoKernel::GeometryRTree::GeometryList near;
    // The box is square and admits buildings beyond the distance: with 10, one at offset (9, 9) is
    // about 12.7 away. Only the length limit can cap that, and it needs bit 0x4 in
    // m_filterLengthMode.
    m_geometryIndex->search(buildingLayers, wallLinkBox(end, m_dangleSearchDis), near);
    if (near.empty())
        return false;
    LinkGeometryList targets;
    for (std::size_t i = 0; i < near.size(); ++i) {
        if (near[i] == nullptr)
            continue;
        // Only the geometry is filled in, as creatLinkLine() takes the line's ids from the wall.
        LinkGeometryEntry target;
        target.geometry = near[i];
        targets.push_back(target);
    }
    const unsigned char flags = static_cast<unsigned char>(((m_filterAngleMode & 0x4) != 0 ? 1 : 0)
                                                           | ((m_filterLengthMode & 0x4) != 0 ? 2 : 0));
    const bool reverse = line->getPointsCount() > 0 && Point::Equal(end, line->getPoint(0), m_fuzzyTolerance);
    return creatLinkLine(end, adjacent, wall, targets, reverse, flags);
}

// Without bit 0x1 of m_processMode no line is made and no limit is checked, yet the end is still
// registered and the result is true.
bool WallLinkBuilding::creatLinkLine(const Point& end, const Point& adjacent, const LinkGeometryEntry& wall,
                                     const LinkGeometryList& targets, bool reverse, unsigned char flags)
{
    if ((m_processMode & 0x1) != 0) {
        Point link;
        // Finding no link point leaves the end unregistered, so a later step may still use it; a
        // refusal by the limits below registers it and rules that out.
        if (!findNearestLinkPoint(end, targets, m_fuzzyTolerance, link))
            return false;
        if ((flags & 0x3) != 0 && !filterAngleLength(end, adjacent, link, flags, true))
            return false;
        // The line follows the wall's direction: at the wall's start it runs into the end, at its
        // finish it leads away from it.
        if (reverse)
            addLinkLine(link, end, wall);
        else
            addLinkLine(end, link, wall);
    }
    registerUsedEndPoint(end);
    return true;
}

// Fails as a whole when a measured target lies within the tolerance of the end, even if another
// target already gave a point, since the end is then joined.
bool WallLinkBuilding::findNearestLinkPoint(const Point& end, const LinkGeometryList& targets, double tolerance,
                                            Point& link) const
{
    if (targets.empty())
        return false;
    if (targets.size() < 2) {
        Point nearest;
        if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(end, targets[0].geometry, nearest, false)
            || Point::Equal(nearest, end, tolerance))
            return false;
        link = nearest;
        return true;
    }
    bool found = false;
    double best = 0;
    for (const LinkGeometryEntry& target : targets) {
        Point nearest;
        if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(end, target.geometry, nearest, false))
            continue;
        if (Point::Equal(nearest, end, tolerance))
            return false;
        const double distance = wallLinkSquared(end, nearest);
        if (!found || distance < best) {
            found = true;
            best = distance;
            link = nearest;
        }
    }
    return found;
}

bool WallLinkBuilding::filterAngleLength(const Point& end, const Point& adjacent, const Point& link,
                                         unsigned char flags, bool registerEnd)
{
    bool pass = true;
    if (m_linkAngleEpsilon > 0 && (flags & 0x1) != 0) {
        const double angle = Algorithm::GeometryAlgorithm::cacAngle(end, adjacent, link,
                                                                    Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        pass = std::acos(-1.0) - angle <= m_linkAngleEpsilon;
    }
    // Both sides are squared: with a limit of 5, a link of offset (3, 4) gives 25 against 25 and
    // just passes.
    if (pass && m_linkLengthEpsilon > 0 && (flags & 0x2) != 0)
        pass = wallLinkSquared(end, link) <= m_linkLengthEpsilon * m_linkLengthEpsilon;
    if (pass)
        return true;
    if (registerEnd)
        registerUsedEndPoint(end);
    return false;
}

} // namespace RefineKernel
} // namespace Vel
