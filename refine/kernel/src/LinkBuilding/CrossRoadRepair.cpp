// The cross-road repair: the input of one overlap group, the repair of each
// attachment polygon at its wall junction, and its geometry helpers (wall
// arcs chained into one line, an attachment polygon cut back along a chord
// of its ring).

#include <RefineKernel/LinkBuilding/CrossRoadRepair.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

// Appends the arc's vertices from the node on (backwards when the node is
// the arc's end node), the node's own vertex included.
void appendArcFromNode(LineString* line, const TopoArc* arc, const TopoNode* node)
{
    const LineString* from = arc->getLineString();
    const std::size_t n = from->getPointsCount();
    Geometries::GeoVectorT<Point>& points = line->getPoints();
    // A loop arc has the node at both ends and is taken forwards, hence the second test.
    if (arc->getEndNode() == node && arc->getStartNode() != node) {
        for (std::size_t i = n; i-- > 0;)
            points.push_back(from->getPoint(i));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            points.push_back(from->getPoint(i));
    }
}

// The arc's vertex next to the node: the second, or the second-to-last
// when the node is the arc's end node.
const Point& vertexBesideNode(const TopoArc* arc, const TopoNode* node)
{
    // Needs an arc of at least two vertices, or n - 2 wraps round; cacSpokeBisectorPoint checks
    // this first. With five vertices and the node at the end, index 3 is taken.
    const std::size_t n = arc->getPointsCount();
    return arc->getEndNode() == node ? arc->getPoint(n - 2) : arc->getPoint(1);
}

} // namespace

// Finds where the line leaves the polygon: of the two ends of the part inside, the one nearer to
// the exterior ring is the crossing. For a spoke that starts at a junction inside, the other end
// is the junction. An intersection in several pieces is no single LineString and fails. point is
// written only on success.
bool CrossRoadRepair::cacRingCrossPoint(const LineString* line, const Geometries::Polygon* polygon, Point& point)
{
    if (!polygon || !line || !polygon->getExteriorRing())
        return false;
    Geometries::Geometry* inside = GeosBridge::GeometryAlgo::intersection(polygon, line);
    const LineString* part = inside && inside->getGeometryType() == Geometries::GeometryType_LineString
                                 ? static_cast<const LineString*>(inside)
                                 : nullptr;
    bool found = false;
    if (part && part->getPointsCount() >= 2) {
        const Point& first = part->getPoint(0);
        const Point& last = part->getPoint(part->getPointsCount() - 1);
        Point nearFirst;
        Point nearLast;
        const LineString* ring = polygon->getExteriorRing();
        if (CartoKernel::LineStringDistance::cacNearestPoint(first, ring, nearFirst, false) &&
            CartoKernel::LineStringDistance::cacNearestPoint(last, ring, nearLast, false)) {
            const double dFirst = Point::Distance(first, nearFirst, false);
            const double dLast = Point::Distance(last, nearLast, false);
            point = dFirst < dLast ? first : last;
            found = true;
        }
    }
    // The intersection is owned here, so the paths above set found instead of returning early,
    // which would leak it.
    Geometries::GeometryFactory::destoryGeometry(inside);
    return found;
}

// Gives a point near the node, between two arcs. It aims at the midpoint of the two neighbouring
// vertices, which lies on the true bisector only when both are equally far away. Node (0, 0) with
// neighbours (2, 0) and (0, 2) aims at (1, 1); a distance of 0.1 is then a fraction of about 0.07.
Point CrossRoadRepair::cacSpokeBisectorPoint(const TopoArc* a, const TopoNode* node, const TopoArc* b,
                                             double distance)
{
    if (!node)
        return Point();
    const Point& at = node->getPoint();
    if (!a || !b || a->getPointsCount() < 2 || b->getPointsCount() < 2)
        return at;
    const Point& va = vertexBesideNode(a, node);
    const Point& vb = vertexBesideNode(b, node);
    const Point m((va.getX() + vb.getX()) / 2, (va.getY() + vb.getY()) / 2);
    const double length = Point::Distance(at, m, true);
    // Neighbours exactly opposite each other put the midpoint on the node and leave no direction;
    // the negated test also stops a NaN length.
    if (!(length > 0))
        return at;
    return GeometryAlgorithm::cacPointOnLine(at, m, distance / length);
}

// Joins arcs into one line by walking from node to node, and succeeds only if every listed arc was
// reached. Among several arcs, a null one, one without line or nodes, or a disconnected group
// makes it false. A null line is created here and belongs to the caller, even when the answer is
// false.
bool CrossRoadRepair::chainArcsToLine(LineString*& line, const ArcList& arcs)
{
    if (!line)
        line = Geometries::GeometryFactory::createLineString();
    line->getPoints().clear();
    if (arcs.empty())
        return false;
    if (arcs.size() == 1) {
        if (!arcs[0] || !arcs[0]->getLineString())
            return false;
        appendArcFromNode(line, arcs[0], arcs[0]->getStartNode());
        return true;
    }

    const Algorithm::TopoSerialLess less;
    std::map<TopoNode*, std::vector<TopoArc*>, Algorithm::TopoSerialLess> atNode;
    for (TopoArc* arc : arcs) {
        if (!arc || !arc->getLineString() || !arc->getStartNode() || !arc->getEndNode())
            continue;
        atNode[arc->getStartNode()].push_back(arc);
        if (arc->getEndNode() != arc->getStartNode())
            atNode[arc->getEndNode()].push_back(arc);
    }
    if (atNode.empty())
        return false;
    for (auto& entry : atNode)
        std::sort(entry.second.begin(), entry.second.end(), less);

    std::set<const TopoArc*> used;
    std::set<const TopoNode*> handled;
    // The walk starts at the smallest node in TopoSerialLess order, which may lie in the middle of
    // the chain, so the line can grow at both ends.
    std::vector<TopoNode*> stack{atNode.begin()->first};
    while (!stack.empty()) {
        TopoNode* node = stack.back();
        stack.pop_back();
        if (!handled.insert(node).second)
            continue;
        for (TopoArc* arc : atNode[node]) {
            if (!used.insert(arc).second)
                continue;
            // Vertices are only appended at the back, so when the node is not there the line is
            // reversed, extended and reversed again. For arcs A-B and B-C walked from B, the first
            // gives B..A; the line is then turned to A..B, extended to A..B..C and ends as
            // C..B..A.
            const bool turn = line->getPointsCount() > 0 &&
                              line->getPoint(line->getPointsCount() - 1) != node->getPoint();
            if (turn)
                line->reverse();
            appendArcFromNode(line, arc, node);
            if (turn)
                line->reverse();
            TopoNode* far = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
            if (!handled.count(far))
                stack.push_back(far);
        }
    }
    for (const TopoArc* arc : arcs) {
        if (!used.count(arc))
            return false;
    }
    return true;
}

// Cuts the polygon along the chord between p1 and p2 and keeps the part away from cross. All three
// points are first moved to their nearest places on the ring and made vertices of it, so that the
// cut can work on indices. This edits the polygon's own ring, so a return after that step can
// leave extra vertices in it.
void CrossRoadRepair::cutPolygonAtCross(Geometries::Polygon* polygon, const Point& p1, const Point& p2,
                                        const Point& cross, double tolerance, double squaredTolerance)
{
    if (!polygon || !polygon->getExteriorRing())
        return;
    Geometries::LinearRing* ring = polygon->getExteriorRing();
    const Point* given[3] = {&p1, &p2, &cross};
    Point q[3];
    for (int i = 0; i < 3; ++i) {
        if (!CartoKernel::LineStringDistance::cacNearestPoint(*given[i], ring, q[i], false))
            return;
    }
    for (const Point& point : q) {
        int segment = -1;
        Point hit;
        // Searched afresh for each point, because the insertion before may have shifted the
        // segments.
        if (!GeometryAlgorithm::hitOutline(ring, point, tolerance, &hit, &segment, nullptr, false, true, true,
                                           GeometryAlgorithm::GeoALG_ZERO) ||
            segment < 0)
            return;
        const std::size_t k = static_cast<std::size_t>(segment);
        // A point on the segment's far vertex is that vertex too (not put
        // in again beside it).
        if (!Point::Equal2(point, ring->getPoint(k), squaredTolerance) &&
            !(k + 1 < ring->getPointsCount() && Point::Equal2(point, ring->getPoint(k + 1), squaredTolerance))) {
            // Segment k runs from vertex k to vertex k + 1, so the new vertex goes in at k + 1.
            Geometries::GeoVectorT<Point>& points = ring->getPoints();
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(k + 1), point);
        }
    }
    // The indices are looked up only after all insertions, since each insertion moves the later
    // vertices by one.
    int k[3] = {-1, -1, -1};
    const int m = static_cast<int>(ring->getPointsCount());
    for (int i = 0; i < 3; ++i) {
        Point hit;
        if (!GeometryAlgorithm::hitNode(ring, q[i], tolerance, &hit, &k[i], nullptr, false, true, true) || k[i] < 0 ||
            k[i] >= m)
            return;
    }
    const int k1 = k[0];
    const int k2 = k[1];
    const int k3 = k[2];
    if (k1 == k2)
        return;
    Geometries::GeoVectorT<Point> out;
    auto take = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            out.push_back(ring->getPoint(static_cast<std::size_t>(i)));
    };
    const int lo = std::min(k1, k2);
    const int hi = std::max(k1, k2);
    if (lo < k3 && k3 < hi) {
        // The stretch lo..hi holds the cross point: the other way round.
        take(hi, m - 1);
        // With m = 7, lo = 1, hi = 4 and the cross point at 3, the vertices taken are 4, 5, 6, 0,
        // 1 and then 4 again to close the ring.
        take(0, lo);
        out.push_back(ring->getPoint(static_cast<std::size_t>(hi)));
    } else {
        // The cross point lies outside the stretch or on one of its ends, so the stretch is kept:
        // lo = 1 and hi = 4 give 1, 2, 3, 4, 1.
        take(lo, hi);
        out.push_back(ring->getPoint(static_cast<std::size_t>(lo)));
    }
    // A closed ring needs three corners and the repeated first one. Neighbouring chord ends 2 and
    // 3 give only 2, 3, 2, and the ring is not replaced.
    if (out.size() < 4)
        return;
    polygon->setExteriorRing(Geometries::GeometryFactory::createLinearRing(std::move(out)), true);
}

namespace {

// One side of an unmatched spoke: the neighbouring spoke and what the probe
// between them found.
struct CrossRoadSide {
    TopoArc* spoke = nullptr;
    bool hit = false;
    // Set when result holds a point to cut to; hit alone is not enough, because a hit may also be
    // a wall line.
    bool hasResult = false;
    Algorithm::NetPolygon* face = nullptr;
    Point result;
    // An owning raw pointer: the record stored in the list is the one through which
    // repairAttachment() frees it.
    LineString* wallLine = nullptr;
};

// An unmatched spoke with the point where it leaves the attachment polygon.
struct CrossRoadRecord {
    TopoArc* spoke = nullptr;
    Point cross;
    CrossRoadSide next;
    CrossRoadSide previous;
};

bool crossRoadMeets(const std::vector<int>& layers, const std::set<int>& roleLayers)
{
    for (int layer : layers)
        if (roleLayers.count(layer) != 0)
            return true;
    return false;
}

} // namespace

CrossRoadRepair::CrossRoadRepair() = default;

CrossRoadRepair::~CrossRoadRepair()
{
    clear();
}

// The copy takes no working topologies, since two objects destroying the same one would free it
// twice.
CrossRoadRepair::CrossRoadRepair(const CrossRoadRepair& other)
    : m_input(other.m_input), m_results(other.m_results), m_linkAngleEpsilon(other.m_linkAngleEpsilon),
      m_fuzzyTolerance(other.m_fuzzyTolerance), m_intersectionEpsilon(other.m_intersectionEpsilon),
      m_redundancyVertexTolerance(other.m_redundancyVertexTolerance), m_linkMode(other.m_linkMode)
{
}

CrossRoadRepair& CrossRoadRepair::operator=(const CrossRoadRepair& other)
{
    if (this == &other)
        return *this;
    m_input = other.m_input;
    m_results = other.m_results;
    m_linkAngleEpsilon = other.m_linkAngleEpsilon;
    m_fuzzyTolerance = other.m_fuzzyTolerance;
    m_intersectionEpsilon = other.m_intersectionEpsilon;
    m_redundancyVertexTolerance = other.m_redundancyVertexTolerance;
    m_linkMode = other.m_linkMode;
    // The working topologies stay this object's own; they are rebuilt for
    // every polygon anyway.
    return *this;
}

CrossRoadRepair* CrossRoadRepair::create()
{
    return new CrossRoadRepair();
}

void CrossRoadRepair::destroy(CrossRoadRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

void CrossRoadRepair::addGeometry(Geometries::Geometry* geometry, int featureId, int layerId)
{
    m_input.addGeometry(geometry, featureId, layerId);
}

void CrossRoadRepair::addGeometrySpatialInfo(const Geometries::Geometry* geometry,
                                             const LinkInputModel::GeometryList& neighbours)
{
    m_input.addGeometrySpatialInfo(geometry, neighbours);
}

// The outputs stay untouched when the index is past the end. The geometry is the one from the
// input list, which process() may have cut in place.
bool CrossRoadRepair::getResGeometry(std::size_t index, Geometries::Geometry*& geometry, int& featureId,
                                     int& layerId) const
{
    if (index >= m_results.size())
        return false;
    geometry = m_results[index].geometry;
    featureId = m_results[index].featureId;
    layerId = m_results[index].layerId;
    return true;
}

void CrossRoadRepair::clear()
{
    m_input.clear();
    m_results.clear();
    Algorithm::Topology::destroyTopology(m_wallTopology);
    Algorithm::Topology::destroyTopology(m_linkTopology);
}

// Fills one of two topologies. Without link it takes the walls alone, which gives the junctions;
// with link it adds the buildings and the attachment and builds the faces that
// findFaceLinkTarget() searches. A null geometry fails in both modes.
bool CrossRoadRepair::buildTopo(Geometries::Geometry* geometry, int layerId, int featureId,
                                const LinkGeometryList& walls, const LinkGeometryList& buildings, bool link)
{
    if (geometry == nullptr)
        return false;
    // A reference to the member pointer, so a topology created here is kept and reused for the
    // next polygon.
    Algorithm::Topology*& topology = link ? m_linkTopology : m_wallTopology;
    if (topology == nullptr)
        topology = Algorithm::Topology::createTopology();
    topology->clear(false);
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    topology->setMemeoryLinkFIDs(true);
    topology->setLinkArcStyle(7);
    for (const LinkGeometryEntry& wall : walls)
        topology->addGeometry(wall.geometry, wall.featureId, wall.layerId, 0, -1);
    if (!link) {
        topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
        return true;
    }
    for (const LinkGeometryEntry& building : buildings)
        topology->addGeometry(building.geometry, building.featureId, building.layerId, 0, -1);
    topology->addGeometry(geometry, featureId, layerId, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);
    return true;
}

// Looks in the face around the probe for something to cut to. Success comes in two kinds: result
// is set and wallLine left alone, or wallLine holds the chained wall arcs and result is left
// alone. The caller tells them apart by wallLine, which therefore has to be null on entry. face
// may be set even when the answer is false.
bool CrossRoadRepair::findFaceLinkTarget(const Point& probe, Algorithm::Topology* topology,
                                         Algorithm::NetPolygon*& face, Point& result, LineString*& wallLine,
                                         const std::set<int>& wallLayers, const std::set<int>& buildingLayers,
                                         const std::set<int>& attachmentLayers)
{
    if (topology == nullptr)
        return false;
    face = nullptr;
    for (Algorithm::NetPolygon* candidate : topology->getNetPolygons()) {
        const Geometries::Polygon* polygon = candidate != nullptr ? candidate->getPolygon() : nullptr;
        if (polygon != nullptr && GeosBridge::GeometryAlgo::contains(polygon, &probe)) {
            face = candidate;
            break;
        }
    }
    if (face == nullptr)
        return false;
    const auto& arcs = face->getTopoArcs();
    std::vector<std::vector<int>> layers(arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const auto& common = arcs[i]->getCommonFIDs();
        // The list is read in pairs with the layer first: {3, 17, 5, 20} on an arc of layer 3
        // gives the layers 3, 5 and 3.
        for (std::size_t k = 0; k + 1 < common.size(); k += 2)
            layers[i].push_back(common[k]);
        layers[i].push_back(arcs[i]->getLayerID());
    }
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i]->getCommonFIDs().empty())
            continue;
        if (!crossRoadMeets(layers[i], buildingLayers) || !crossRoadMeets(layers[i], attachmentLayers))
            continue;
        // The answer is the end opposite the node with four spokes. When both ends have four, this
        // test comes first and the end node is returned.
        if (arcs[i]->getStartNode()->getArcSpokeSize() == 4) {
            result = arcs[i]->getEndNode()->getPoint();
            return true;
        }
        if (arcs[i]->getEndNode()->getArcSpokeSize() == 4) {
            result = arcs[i]->getStartNode()->getPoint();
            return true;
        }
        // Only the first arc shared by a building and an attachment is tried; without a four-spoke
        // end the wall arcs decide.
        break;
    }
    ArcList wallArcs;
    for (std::size_t i = 0; i < arcs.size(); ++i)
        if (crossRoadMeets(layers[i], wallLayers))
            wallArcs.push_back(arcs[i]);
    // Walls must make up just a part of the boundary: with none there is nothing to chain, and
    // with all of them the chain would be the whole boundary.
    if (wallArcs.empty() || wallArcs.size() == arcs.size())
        return false;
    return chainArcsToLine(wallLine, wallArcs);
}

// False means only that there was no input; true does not tell whether a polygon was cut. Results
// are appended, so a second call without clear() adds to the first.
bool CrossRoadRepair::process()
{
    if (m_input.empty())
        return false;
    // The list may grow while the results are taken; walk a copy.
    const LinkGeometryList geometries = m_input.getGeometries();
    for (const LinkGeometryEntry& entry : geometries)
        if (entry.geometry != nullptr && m_input.isAttachmentLayer(entry.layerId))
            repairAttachment(entry);
    return true;
}

// Cuts one attachment polygon if exactly one wall junction lies in it. Junction spokes that reach
// a building are matched; an unmatched spoke between two matched ones can give a cut, running
// between the points found on its two sides.
void CrossRoadRepair::repairAttachment(const LinkGeometryEntry& attachment)
{
    if (attachment.geometry->getGeometryType() != Geometries::GeometryType_Polygon)
        return;
    Geometries::Polygon* polygon = static_cast<Geometries::Polygon*>(attachment.geometry);
    LinkGeometryList walls;
    if (!filterTargetGeos(polygon, walls, LinkInputModel::kWallRole))
        return;
    LinkGeometryList buildings;
    filterTargetGeos(polygon, buildings, LinkInputModel::kBuildingRole);
    if (buildings.size() < 2)
        return;
    // Recorded before the junction is looked for, so the attachment is among the results even when
    // it is not cut. The entry points to the same polygon, so a later cut shows in it.
    m_results.push_back(attachment);

    buildTopo(polygon, attachment.layerId, attachment.featureId, walls, buildings, false);
    TopoNode* junction = nullptr;
    std::size_t junctions = 0;
    for (TopoNode* node : m_wallTopology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() <= 1)
            continue;
        if (!GeosBridge::GeometryAlgo::contains(polygon, &node->getPoint()))
            continue;
        junction = node;
        ++junctions;
    }
    if (junctions != 1)
        return;
    // This fills the other topology, so the junction and its spokes from the wall topology stay
    // valid.
    buildTopo(polygon, attachment.layerId, attachment.featureId, walls, buildings, true);

    // Each spoke reaching a building takes the first building not yet taken.
    auto& spokes = junction->getArcSpokes();
    // The matching below is greedy, so its outcome depends on this order.
    std::sort(spokes.begin(), spokes.end(), Algorithm::TopoSerialLess());
    std::set<std::pair<int, int>> takenBuildings;
    std::set<const TopoArc*> matched;
    ArcList unmatched;
    for (TopoArc* spoke : spokes) {
        bool found = false;
        for (const LinkGeometryEntry& building : buildings) {
            // Entries with the same layer and feature id count as one building.
            const std::pair<int, int> key(building.layerId, building.featureId);
            if (takenBuildings.count(key) != 0)
                continue;
            if (GeosBridge::GeometryAlgo::intersects(building.geometry, spoke->getLineString())) {
                // If two spokes touch the same building, the first takes it and the second gets
                // another one it touches or stays unmatched.
                takenBuildings.insert(key);
                matched.insert(spoke);
                found = true;
                break;
            }
        }
        if (!found)
            unmatched.push_back(spoke);
    }
    if (matched.size() < 2 || unmatched.empty())
        return;
    // The neighbours taken below are meant by angle, so the order used for matching is replaced
    // first.
    Algorithm::TopologyUtil::sortArcSpokesByAngle(junction);

    const double pi = std::acos(-1.0);
    std::vector<CrossRoadRecord> records;
    for (TopoArc* spoke : unmatched) {
        CrossRoadRecord record;
        record.spoke = spoke;
        if (!cacRingCrossPoint(spoke->getLineString(), polygon, record.cross))
            continue;
        record.next.spoke = Algorithm::TopologyUtil::getNextSpoke(junction, spoke);
        record.previous.spoke = Algorithm::TopologyUtil::getPreviousSpoke(junction, spoke);
        for (CrossRoadSide* side : {&record.next, &record.previous}) {
            // A missing or unmatched neighbour leaves hasResult false, and then the record makes
            // no cut.
            if (side->spoke == nullptr || matched.count(side->spoke) == 0)
                continue;
            const double angle = cacArcsAngleAtNode(spoke, junction, side->spoke);
            // Nearly straight pairs are skipped: the midpoint between their vertices can fall
            // almost on the node, which gives the probe no reliable direction.
            if (!(pi - angle > m_linkAngleEpsilon))
                continue;
            // The probe stays 0.1 coordinate units from the junction, to land in the face between
            // the two spokes.
            const Point probe = cacSpokeBisectorPoint(spoke, junction, side->spoke, 0.1);
            side->hit = findFaceLinkTarget(probe, m_linkTopology, side->face, side->result, side->wallLine,
                                           m_input.getWallLayerIDs(), m_input.getBuildingLayerIDs(),
                                           m_input.getAttachmentLayerIDs());
            side->hasResult = side->hit && side->wallLine == nullptr;
        }
        // Stored even when a side found nothing, because the wall lines are freed through this
        // list. The copy is made after the loop, since side points into the local record.
        records.push_back(record);
    }
    // A side resolved through its wall line has no point to cut to: such a
    // record makes no cut.
    for (const CrossRoadRecord& record : records)
        if (record.next.hasResult && record.previous.hasResult)
            cutPolygonAtCross(polygon, record.next.result, record.previous.result, record.cross, m_fuzzyTolerance,
                              m_fuzzyTolerance * m_fuzzyTolerance);
    for (CrossRoadRecord& record : records) {
        Geometries::GeometryFactory::destoryGeometry(record.next.wallLine);
        Geometries::GeometryFactory::destoryGeometry(record.previous.wallLine);
    }
}

} // namespace RefineKernel
} // namespace Vel
