/*
 * Replaces stretches of centre line that run outside a road polygon with lines taken from a
 * skeleton, then rewrites the centre-line layers. Both exports start with prepareRun, which builds
 * the shared topology and sorts its layers into roads and centre lines, and end with finishRun,
 * which applies the changes. One filters all arcs first and groups them by polygon; the other
 * walks the nodes and replaces spokes as it goes. Polygons and their prepared forms are cached
 * during a run, and arcs to add or remove are only listed until finishRun.
 */
#include <CartoOps/roadsurface/RoadCentreLineAbsorb.h>

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/split/PolygonPartSplit.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using GeosBridge::GeometryPreparedAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kCentreLineAbsorbSubject = "road centre-line absorption";

// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes: outlines and centre lines share nodes
// wherever they meet.
const std::uint64_t kCentreLineAbsorbProcessType = 63;
const unsigned char kCentreLineAbsorbLinkArcStyle = 7;
// Every cleaning step from self-intersections to faces, no simple nodes.
const std::uint16_t kCentreLineAbsorbCleanSteps = 511;
// How far from a right angle (radians) a centre line may meet an outline
// for the node-driven run to guard short neighbouring pieces.
const double kCentreLineAbsorbRightAngleTolerance = 0.3;

// Geometries handed out by the buffer and delegate-point helpers are owned here and go back
// through the factory, not through a plain delete.
struct CentreLineAbsorbGeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, CentreLineAbsorbGeometryRelease> CentreLineAbsorbGeometry;

// The (layer id, feature id) pairs an arc carries: its common pairs, then
// its own.
std::vector<RoadCentreLineAbsorb::FeatureKey> centreLineAbsorbFeaturesOf(const TopoArc* arc)
{
    std::vector<RoadCentreLineAbsorb::FeatureKey> keys;
    const auto& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        keys.emplace_back(common[i], common[i + 1]);
    // The arc's own pair is appended without checking whether the common pairs already hold it, so
    // callers must tolerate a repeated key.
    keys.emplace_back(arc->getLayerID(), arc->getID());
    return keys;
}

// The other spoke at the node that belongs to the same feature as the arc.
TopoArc* centreLineAbsorbNeighbour(const TopoNode* node, const TopoArc* arc)
{
    if (node == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < node->getArcSpokeSize(); ++i) {
        TopoArc* spoke = node->getSpoke(i);
        if (spoke != arc && spoke != nullptr && spoke->getLayerID() == arc->getLayerID()
            && spoke->getID() == arc->getID())
            return spoke;
    }
    return nullptr;
}

// Moves the neighbour's vertex at the node onto the point.
void centreLineAbsorbBend(TopoArc* neighbour, const TopoNode* node, const Point& point)
{
    Geometries::LineString* line = neighbour != nullptr ? neighbour->getLineString() : nullptr;
    if (line == nullptr || line->getPointsCount() == 0)
        return;
    // An arc that starts at the node has its touching vertex at index 0; otherwise the node is
    // taken to be its end, so the last vertex is moved. Only the line changes here, not the
    // position stored in the node.
    const std::uint64_t index = neighbour->getStartNode() == node ? 0 : line->getPointsCount() - 1;
    line->getPoint(index) = point;
}

// The angle at the node between two spokes, each seen through its second
// vertex counted from the node; 0 when either has no length.
double centreLineAbsorbSpokeAngle(const TopoNode* node, TopoArc* first, TopoArc* second)
{
    const auto towards = [node](TopoArc* arc, double& dx, double& dy) {
        const Geometries::LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
        dx = dy = 0.0;
        if (line == nullptr || line->getPointsCount() < 2)
            return;
        const Point& next =
            arc->getStartNode() == node ? line->getPoint(1) : line->getPoint(line->getPointsCount() - 2);
        dx = next.getX() - node->getPoint().getX();
        dy = next.getY() - node->getPoint().getY();
    };
    double ax, ay, bx, by;
    towards(first, ax, ay);
    towards(second, bx, by);
    // The absolute cross product makes the result independent of the order of the spokes and keeps
    // it between 0 and pi. Directions (1,0) and (0,2) give a cross product of 2 and a dot product
    // of 0, hence pi/2.
    return std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by);
}

// A missing arc or line counts as not shorter, so a spoke without a continuation never triggers
// the short-piece guard in exportResultData1.
bool centreLineAbsorbShorter(const TopoArc* arc, double length)
{
    const Geometries::LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
    return line != nullptr && line->getLength() < length;
}

} // namespace

void RoadCentreLineAbsorb::PolygonRelease::operator()(Geometries::Polygon* polygon) const
{
    Geometries::GeometryFactory::destoryGeometry(polygon);
}

void RoadCentreLineAbsorb::PreparedRelease::operator()(GeosBridge::PreparedGeometry* prepared) const
{
    GeometryPreparedAlgo::destroy(prepared);
}

void RoadCentreLineAbsorb::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

RoadCentreLineAbsorb::RoadCentreLineAbsorb() : m_check(OverlayOps::DataSpatialCheck::create()) {}

// Members are destroyed after this body, so the checker lets go of its stores while it is still
// alive.
RoadCentreLineAbsorb::~RoadCentreLineAbsorb()
{
    if (m_check)
        m_check->clearDataStores();
}

RoadCentreLineAbsorb* RoadCentreLineAbsorb::create() { return new RoadCentreLineAbsorb(); }

void RoadCentreLineAbsorb::destroy(RoadCentreLineAbsorb*& op)
{
    delete op;
    op = nullptr;
}

// The store is registered twice: the checker feeds it to the topology, and m_roadStores lets
// prepareRun recognise it by pointer and find its layer id.
void RoadCentreLineAbsorb::addOriginDataStoreRoad(DataStore* store)
{
    m_check->addOriginDataStore(store);
    if (store != nullptr)
        m_roadStores.push_back(store);
}

void RoadCentreLineAbsorb::addOriginDataStoreRoadCentreLine(DataStore* store)
{
    m_check->addOriginDataStore(store);
    if (store != nullptr)
        m_centreLineStores.push_back(store);
}

// Order matters: finishRun sends the first centre-line layer to output 0, the next to output 1 and
// so on, so results have to be added in the same sequence.
void RoadCentreLineAbsorb::addResultDataStoreLine(DataStore* store) { m_resultStores.push_back(store); }

// The checker holds these settings for the topology build, and absorbArc reads the three
// tolerances back for its polygon split. They have to be set before a run, because buildTopology
// leaves an existing topology as it is.
void RoadCentreLineAbsorb::setFuzzyTolerance(double value) { m_check->setFuzzyTolerance(value); }
double RoadCentreLineAbsorb::getFuzzyTolerance() const { return m_check->getFuzzyTolerance(); }
void RoadCentreLineAbsorb::setIntersectionEpsilon(double value) { m_check->setIntersectionEpsilon(value); }
double RoadCentreLineAbsorb::getIntersectionEpsilon() const { return m_check->getIntersectionEpsilon(); }
void RoadCentreLineAbsorb::setRedundancyVertexTolerance(double value) { m_check->setRedundancyVertexTolerance(value); }
double RoadCentreLineAbsorb::getRedundancyVertexTolerance() const { return m_check->getRedundancyVertexTolerance(); }
void RoadCentreLineAbsorb::setSplitArcCheckDuplicate(bool value) { m_check->setSplitArcCheckDuplicate(value); }
void RoadCentreLineAbsorb::setPrecision(int precision) { m_check->setPrecision(precision); }

void RoadCentreLineAbsorb::reset()
{
    m_check->clearDataStores();
    m_resultStores.clear();
}

void RoadCentreLineAbsorb::buildTopology()
{
    // A topology that already exists is reused, so options changed after the first build do not
    // reach it.
    if (m_check->getTopology() != nullptr)
        return;
    m_check->setTopoProcessType(kCentreLineAbsorbProcessType);
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(kCentreLineAbsorbLinkArcStyle);
    m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
}

// Sorts what meets at a node into centre-line spokes and road-polygon spokes, using the layer maps
// filled by prepareRun. A spoke shared by an outline and a centre line lands in both groups. A
// null node leaves the relation empty, which callers treat as no match.
void RoadCentreLineAbsorb::getNodeRelateInfos(const TopoNode* node, NodeRelation& relation) const
{
    relation = NodeRelation();
    if (node == nullptr)
        return;
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s) {
        const TopoArc* spoke = node->getSpoke(s);
        if (spoke == nullptr)
            continue;
        for (const FeatureKey& key : centreLineAbsorbFeaturesOf(spoke)) {
            if (m_centreLineLayers.count(key.first) != 0) {
                relation.centreLineSpokes.emplace(s, key);
            } else if (m_roadLayers.count(key.first) != 0) {
                relation.polygons.push_back(key);
                relation.polygonSpokes.emplace(s, key);
            }
        }
    }
    // candidatePasses runs set_intersection over two of these lists, which needs them sorted;
    // removing repeats also keeps a polygon touched by several spokes from being tested more than
    // once.
    std::sort(relation.polygons.begin(), relation.polygons.end());
    relation.polygons.erase(std::unique(relation.polygons.begin(), relation.polygons.end()), relation.polygons.end());
}

// Returns a cached clone of the road polygon, or null when the layer, the feature or a polygon
// geometry is missing. The cache keeps ownership, so the pointer is good only until m_polygons is
// cleared.
const Geometries::Polygon* RoadCentreLineAbsorb::polygonOf(const FeatureKey& key)
{
    auto found = m_polygons.find(key);
    if (found != m_polygons.end())
        return found->second.get();
    // The empty slot is created before the lookup, so a failure is remembered as null and the
    // store is not asked again during the run.
    std::unique_ptr<Geometries::Polygon, PolygonRelease>& slot = m_polygons[key];
    auto layer = m_roadLayers.find(key.first);
    if (layer == m_roadLayers.end() || layer->second == nullptr)
        return nullptr;
    Feature* feature = layer->second->GetFeature(key.second);
    if (feature == nullptr)
        return nullptr;
    const Geometries::Geometry* geometry = feature->GetGeometry();
    // Road polygons are single polygons; a multipolygon stands for its first.
    if (const auto* multi = dynamic_cast<const Geometries::MultiPolygon*>(geometry))
        geometry = multi->getCount() > 0 ? multi->getGeometry(0) : nullptr;
    if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry))
        slot.reset(static_cast<Geometries::Polygon*>(polygon->clone()));
    // The geometry belongs to the fetched feature, which is why it is cloned before the feature is
    // destroyed.
    Feature::DestroyFeature(feature);
    return slot.get();
}

// Built from the polygon cached by polygonOf and cached under the same key. A polygon that cannot
// be read gives a null entry, and callers have to check for it.
const GeosBridge::PreparedGeometry* RoadCentreLineAbsorb::preparedOf(const FeatureKey& key)
{
    auto found = m_prepared.find(key);
    if (found != m_prepared.end())
        return found->second.get();
    const Geometries::Polygon* polygon = polygonOf(key);
    std::unique_ptr<GeosBridge::PreparedGeometry, PreparedRelease>& slot = m_prepared[key];
    if (polygon != nullptr)
        slot.reset(GeometryPreparedAlgo::create(polygon));
    return slot.get();
}

// Decides whether a centre-line arc may be absorbed. Both ends must touch centre lines and at
// least one common road polygon, the arc's inner point must lie outside every common polygon, and
// the outline piece linking the ends must stay close to the arc. On success filedUnder names the
// polygon to split against. Rejections by these tests are traced with the candidate's position and
// feature id.
bool RoadCentreLineAbsorb::candidatePasses(TopoArc* arc, int position, FeatureKey& filedUnder)
{
    const int id = arc->getID();
    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    // With fewer than two spokes an end is dangling: nothing but the arc itself meets there.
    if (start == nullptr || end == nullptr || start->getArcSpokeSize() < 2 || end->getArcSpokeSize() < 2) {
        m_trace.print(" %d悬挂 is %d.\n", position, id);
        return false;
    }
    NodeRelation first;
    NodeRelation second;
    getNodeRelateInfos(start, first);
    if (first.polygons.empty() || first.centreLineSpokes.empty() || first.polygonSpokes.empty()) {
        m_trace.print(" %d1关联仅线或面 is %d.\n", position, id);
        return false;
    }
    getNodeRelateInfos(end, second);
    if (second.polygons.empty() || second.centreLineSpokes.empty() || second.polygonSpokes.empty()) {
        m_trace.print(" %d2关联仅线或面 is %d.\n", position, id);
        return false;
    }
    std::vector<FeatureKey> shared;
    // Only polygons touched at both ends survive: (0,3), (0,7) at the start and (0,7), (0,9) at
    // the end leave (0,7).
    std::set_intersection(first.polygons.begin(), first.polygons.end(), second.polygons.begin(),
                          second.polygons.end(), std::back_inserter(shared));
    if (shared.empty()) {
        m_trace.print(" %d否关联有公共面 is %d.\n", position, id);
        return false;
    }
    Geometries::GeoVectorT<Point> delegates;
    // The end points sit on the outlines and cannot tell inside from outside, so a representative
    // point of the line is tested instead.
    Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(arc->getLineString(), delegates);
    if (delegates.empty()) {
        m_trace.print(" %d取线的代表点 is %d.\n", position, id);
        return false;
    }
    const Point delegate = delegates[0];
    for (const FeatureKey& key : shared) {
        const GeosBridge::PreparedGeometry* prepared = preparedOf(key);
        if (prepared != nullptr && GeometryPreparedAlgo::preparedcontains(prepared, &delegate)) {
            m_trace.print(" %d否在面外 is %d.\n", position, id);
            return false;
        }
    }
    // The list is sorted, so this is the common polygon with the highest layer and feature id;
    // exportResultData groups the arcs under it.
    filedUnder = shared.back();

    // The outline piece is searched by pointer: an arc that is a polygon spoke at the start node
    // as well as at the end node connects the two.
    std::vector<TopoArc*> startOutline;
    for (const auto& spoke : first.polygonSpokes)
        startOutline.push_back(start->getSpoke(spoke.first));
    std::vector<TopoArc*> common;
    for (const auto& spoke : second.polygonSpokes) {
        TopoArc* candidate = end->getSpoke(spoke.first);
        if (std::find(startOutline.begin(), startOutline.end(), candidate) != startOutline.end()
            && std::find(common.begin(), common.end(), candidate) == common.end())
            common.push_back(candidate);
    }
    // Keep the start node's order among the arcs found at both ends.
    std::vector<TopoArc*> both;
    for (TopoArc* candidate : startOutline)
        if (std::find(common.begin(), common.end(), candidate) != common.end()
            && std::find(both.begin(), both.end(), candidate) == both.end())
            both.push_back(candidate);
    TopoArc* outline = nullptr;
    // A single shared arc is taken without further tests. With several, or none, the loop accepts
    // just an arc that runs directly between the two nodes and belongs to the first common
    // polygon.
    if (both.size() == 1) {
        outline = both.front();
    } else {
        for (TopoArc* candidate : both) {
            const bool between = (candidate->getStartNode() == start && candidate->getEndNode() == end)
                                 || (candidate->getStartNode() == end && candidate->getEndNode() == start);
            if (between && candidate->getLayerID() == shared.front().first
                && candidate->getID() == shared.front().second) {
                outline = candidate;
                break;
            }
        }
    }
    if (outline == nullptr) {
        m_trace.print(" %d否求面外线的邻接面边线 is %d.\n", position, id);
        return false;
    }

    GeometryUtilBufferNormalize buffer;
    buffer.setQuadrantSegments(1);
    // The corridor reaches m_maxRoadWidth to each side of the arc. Requiring the whole outline
    // piece inside it rejects an arc whose outline swings farther away, even if both ends meet.
    CentreLineAbsorbGeometry corridor(buffer.getBuffer(arc->getLineString(), m_maxRoadWidth));
    if (!corridor)
        return false;
    GeosBridge::PreparedGeometry* prepared = GeometryPreparedAlgo::create(corridor.get());
    if (prepared == nullptr)
        return false;
    const bool covers = GeometryPreparedAlgo::preparedcontains(prepared, outline->getLineString());
    GeometryPreparedAlgo::destroy(prepared);
    if (!covers) {
        m_trace.print(" %d否buffer是否包含了相邻的面边线 is %d.\n", position, id);
        return false;
    }
    return true;
}

// Works out the replacement for one arc: splits the polygon along the line, triangulates the
// resulting strip and takes its main skeleton. Neighbouring arcs are bent at once, while the new
// and the old arc are only appended to the lists. False means that the strip could not be made and
// nothing was changed.
bool RoadCentreLineAbsorb::absorbArc(const Geometries::Polygon* polygon, TopoArc* arc, bool nodeDriven,
                                     std::vector<TopoArc*>& newArcs, std::vector<TopoArc*>& removedArcs)
{
    Geometries::LineString* line = arc->getLineString();
    if (polygon == nullptr || line == nullptr || line->getPointsCount() < 2)
        return false;
    PolygonPartSplit split;
    split.setFuzzyTolerance(getFuzzyTolerance());
    split.setIntersectionEpsilon(getIntersectionEpsilon());
    split.setRedundancyVertexTolerance(getRedundancyVertexTolerance());
    // The node-driven run sets no length limit on the split lines; the arc-driven run limits them
    // to the largest road width.
    if (!nodeDriven)
        split.setMaxSplitLineLength(m_maxRoadWidth);
    split.setSourcePolygon(polygon);
    split.setOutPolygonLine(line);
    if (!split.split() || split.getSplitPolygon() == nullptr)
        return false;
    // The strip is not freed here and stays with the split object, which therefore has to outlive
    // the triangulation that works on it.
    const Geometries::Polygon* strip = split.getSplitPolygon();
    Algorithm::DelaunayTopology triangles;
    triangles.addGeometry(strip, -1, true, false);
    triangles.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
    if (nodeDriven) {
        triangles.setTriangleFlagInGeometry(strip, true, false);
    } else {
        TriangleGenerate::setTriangleFlagInGeometry(&triangles, strip, true);
        triangles.setTinyFlatTriangleFlag(true, false, 2, 0.0001, 1.1);
    }
    const Point from = line->getPoint(0);
    const Point to = line->getPoint(line->getPointsCount() - 1);
    Geometries::LineString* skeleton =
        Algorithm::PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(&triangles, from, to, false);
    if (skeleton == nullptr)
        return true;
    const std::uint64_t count = skeleton->getPointsCount();
    // The outermost skeleton segments are dropped and the neighbours pulled to the new ends. For
    // points P0 to P4 running forward, the start neighbour moves to P1, the end neighbour to P3,
    // and P1, P2, P3 remain. With three points both neighbours move to P1 and a single point is
    // left, so no new arc is made. Two points are kept untrimmed.
    if (count > 2) {
        // The skeleton may run from the end node back to the start.
        const bool reversed =
            Point::Distance(skeleton->getPoint(0), to, false) < Point::Distance(skeleton->getPoint(0), from, false);
        const Point nearFirst = skeleton->getPoint(1);
        const Point nearLast = skeleton->getPoint(count - 2);
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        centreLineAbsorbBend(centreLineAbsorbNeighbour(start, arc), start, reversed ? nearLast : nearFirst);
        centreLineAbsorbBend(centreLineAbsorbNeighbour(end, arc), end, reversed ? nearFirst : nearLast);
        auto& points = skeleton->getPoints();
        points.erase(points.begin());
        points.pop_back();
    }
    if (skeleton->getPointsCount() >= 2) {
        // The new arc takes over the layer and properties of the one it replaces, so that it is
        // exported with the same centre-line layer.
        TopoArc* created = TopoArc::createArc(skeleton, true);
        created->setLayerID(arc->getLayerID());
        created->setPropertity(arc, true, false);
        newArcs.push_back(created);
    } else {
        // No arc takes the skeleton in this branch, so it has to be released here.
        Geometries::GeometryFactory::destoryGeometry(skeleton);
    }
    // The topology still holds the arc at this point; finishRun removes it. Until then the node
    // spokes stay intact for the arcs handled next.
    removedArcs.push_back(arc);
    return true;
}

void RoadCentreLineAbsorb::adjustRoadLines(const AbsorptionMap& absorption, std::vector<TopoArc*>& newArcs,
                                           std::vector<TopoArc*>& removedArcs)
{
    // The polygon is looked up once per group. If it cannot be read, absorbArc gets null, returns
    // false and leaves the arcs as they were.
    for (const auto& entry : absorption) {
        const Geometries::Polygon* polygon = polygonOf(entry.first);
        for (TopoArc* arc : entry.second)
            absorbArc(polygon, arc, false, newArcs, removedArcs);
    }
}

// Common start of both exports: checks that road, centre-line and result stores are present,
// builds the topology and fills the layer maps. Each failure is reported with its own message, and
// the export stops before any arc is touched.
bool RoadCentreLineAbsorb::prepareRun()
{
    m_trace.clear();
    if (!m_check)
        return LastError::fail(kCentreLineAbsorbSubject, "no topology builder");
    if (m_resultStores.empty())
        return LastError::fail(kCentreLineAbsorbSubject, "no result layer");
    if (m_roadStores.empty())
        return LastError::fail(kCentreLineAbsorbSubject, "no road-polygon layer");
    if (m_centreLineStores.empty())
        return LastError::fail(kCentreLineAbsorbSubject, "no centre-line layer");
    buildTopology();
    if (m_check->getTopology() == nullptr)
        return LastError::fail(kCentreLineAbsorbSubject, "the road topology cannot be built");

    for (std::uint64_t i = 0; i < m_check->getOriginDataStoreCount(); ++i) {
        DataStore* store = m_check->getOriginDataStore(i);
        if (store == nullptr)
            continue;
        // The layer id of an arc is the position of its store among the checker's origin stores,
        // counting null entries. Roads at 0 and centre lines at 1 give road layer 0 and
        // centre-line layer 1. A store added under both roles counts as a road.
        const int layer = static_cast<int>(i);
        if (std::find(m_roadStores.begin(), m_roadStores.end(), store) != m_roadStores.end())
            m_roadLayers.emplace(layer, store);
        else if (std::find(m_centreLineStores.begin(), m_centreLineStores.end(), store) != m_centreLineStores.end())
            m_centreLineLayers.emplace(layer, store);
    }
    return true;
}

bool RoadCentreLineAbsorb::finishRun(const std::vector<TopoArc*>& newArcs, const std::vector<TopoArc*>& removedArcs)
{
    // The prepared forms go before the polygons they were built from. Both caches are finished
    // with once the arcs have been chosen.
    m_prepared.clear();
    m_polygons.clear();
    Algorithm::Topology* topology = m_check->getTopology();
    if (!removedArcs.empty() || !newArcs.empty()) {
        Algorithm::AlgorithmVectorT<TopoArc*> removed;
        for (TopoArc* arc : removedArcs)
            removed.push_back(arc);
        // Old arcs leave the topology before the new ones enter, so a replacement never meets the
        // arc it stands for. Cleaning comes last because the new arcs and the bent neighbours
        // still have to be joined at nodes. With both lists empty the topology is exported
        // unchanged.
        Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(removed, true);
        topology->updateArcPostProcess(info);
        topology->normalize();
        for (TopoArc* arc : newArcs)
            topology->addTopoArc(arc, false, -1, -1);
        topology->dealNodeArcTopology(kCentreLineAbsorbCleanSteps);
    }

    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_check->getOriginDataStores());
    builder.setResultLayers(m_resultStores);
    Algorithm::AlgorithmVectorT<int> exported;
    int out = 0;
    for (const auto& layer : m_centreLineLayers) {
        exported.push_back(layer.first);
        // Outputs are numbered from 0 in the order of the centre-line layers, whatever their own
        // ids: if layers 1 and 2 are centre lines, 1 goes to output 0 and 2 to output 1. Road
        // layers are not exported.
        builder.addTopoInOutLayerID(layer.first, out++);
    }
    builder.setExportLayerIDs(exported);
    builder.setTopology(topology);
    builder.setRestuctEntity(true);
    const bool written = builder.restructGeometry();
    // The builder's list replaces the member even when writing failed, so the return value has to
    // be checked before the results are used.
    m_resultStores = builder.getResultLayers();
    if (!written)
        return LastError::fail(kCentreLineAbsorbSubject, LastError::has() ? LastError::text()
                                                                          : std::string("the result layers were not written"));
    return true;
}

// Arc-driven run. Every candidate is tested before the first one is absorbed, so the tests see the
// original lines and not neighbours already bent by absorbArc.
bool RoadCentreLineAbsorb::exportResultData()
{
    if (!prepareRun())
        return false;
    std::vector<TopoArc*> candidates;
    auto& arcs = m_check->getTopology()->getTopoArcs();
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        if (arc == nullptr)
            continue;
        for (const FeatureKey& key : centreLineAbsorbFeaturesOf(arc))
            if (m_centreLineLayers.count(key.first) != 0) {
                candidates.push_back(arc);
                // Stopping at the first centre-line key lists an arc once even when several
                // features share it; a repeat would put it twice into the removal list.
                break;
            }
    }
    if (candidates.empty())
        return LastError::fail(kCentreLineAbsorbSubject, "the topology holds no centre-line arc");

    AbsorptionMap absorption;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        FeatureKey polygon;
        if (candidatePasses(candidates[i], static_cast<int>(i), polygon))
            absorption[polygon].push_back(candidates[i]);
    }

    std::vector<TopoArc*> newArcs;
    std::vector<TopoArc*> removedArcs;
    adjustRoadLines(absorption, newArcs, removedArcs);
    return finishRun(newArcs, removedArcs);
}

// Node-driven run. Spokes are absorbed while the nodes are walked, so later nodes see neighbours
// that earlier ones have bent. It asks for no common polygon at both ends and no outline piece
// near the arc, as candidatePasses does.
bool RoadCentreLineAbsorb::exportResultData1()
{
    if (!prepareRun())
        return false;
    std::vector<TopoArc*> newArcs;
    std::vector<TopoArc*> removedArcs;
    std::set<const TopoNode*> handled;
    auto& nodes = m_check->getTopology()->getTopoNodes();
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        TopoNode* node = nodes[n];
        if (node == nullptr || node->getArcSpokeSize() < 2 || handled.count(node) != 0)
            continue;
        NodeRelation relation;
        getNodeRelateInfos(node, relation);
        if (relation.centreLineSpokes.empty() || relation.polygonSpokes.empty())
            continue;
        // One angle is measured per node, between the first centre-line spoke and the first
        // polygon spoke, and it applies to all centre-line spokes there. The tolerance of 0.3
        // accepts about 1.27 to 1.87 radians, or 73 to 107 degrees.
        const double angle = centreLineAbsorbSpokeAngle(node, node->getSpoke(relation.centreLineSpokes.begin()->first),
                                                        node->getSpoke(relation.polygonSpokes.begin()->first));
        const bool rightAngle =
            std::fabs(angle - Mathematics::MathT<double>::PI_HALF) < kCentreLineAbsorbRightAngleTolerance;
        for (const auto& entry : relation.centreLineSpokes) {
            TopoArc* spoke = node->getSpoke(entry.first);
            m_trace.print("%d,%d\n", spoke->getLayerID(), spoke->getID());
            // A closed spoke sits twice in the list; it is replaced once.
            if (std::find(removedArcs.begin(), removedArcs.end(), spoke) != removedArcs.end())
                continue;
            Geometries::GeoVectorT<Point> delegates;
            Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(spoke->getLineString(),
                                                                                    delegates);
            if (delegates.empty())
                continue;
            const Point delegate = delegates[0];
            const Geometries::Polygon* polygon = nullptr;
            // Takes the first polygon in key order that does not contain the point. If (0,2)
            // contains it and (0,5) does not, the spoke is split against (0,5); if all contain it,
            // the spoke is left alone.
            for (const FeatureKey& key : relation.polygons) {
                const GeosBridge::PreparedGeometry* prepared = preparedOf(key);
                if (prepared != nullptr && !GeometryPreparedAlgo::preparedcontains(prepared, &delegate)) {
                    polygon = polygonOf(key);
                    break;
                }
            }
            if (polygon == nullptr)
                continue;
            // Absorbing would move the end vertex of the same feature's next piece. Near a right
            // angle, a piece shorter than the largest road width at either end keeps the spoke as
            // it is.
            if (rightAngle
                && (centreLineAbsorbShorter(centreLineAbsorbNeighbour(spoke->getStartNode(), spoke), m_maxRoadWidth)
                    || centreLineAbsorbShorter(centreLineAbsorbNeighbour(spoke->getEndNode(), spoke), m_maxRoadWidth)))
                continue;
            if (absorbArc(polygon, spoke, true, newArcs, removedArcs)) {
                // Marking both ends stops a later visit from starting at them again; the remaining
                // spokes of the current node are still processed.
                handled.insert(spoke->getStartNode());
                handled.insert(spoke->getEndNode());
            }
        }
    }
    return finishRun(newArcs, removedArcs);
}

// Relies on the layer maps from prepareRun; without them no spoke is recognised and the result is
// false. False leaves index untouched, and true means that it holds the position of a centre-line
// spoke at the node.
bool RoadCentreLineAbsorb::identifyLineOutOfPolygon(TopoNode* node, int& index)
{
    if (node == nullptr || node->getArcSpokeSize() <= 1)
        return false;
    NodeRelation relation;
    getNodeRelateInfos(node, relation);
    if (relation.centreLineSpokes.empty() || relation.polygons.empty())
        return false;
    for (const auto& entry : relation.centreLineSpokes) {
        index = static_cast<int>(entry.first);
        CentreLineAbsorbGeometry point(Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(
            node->getSpoke(entry.first)->getLineString(), true));
        bool inside = false;
        for (const FeatureKey& key : relation.polygons) {
            const GeosBridge::PreparedGeometry* prepared = point ? preparedOf(key) : nullptr;
            if (prepared != nullptr && GeometryPreparedAlgo::preparedcontains(prepared, point.get())) {
                inside = true;
                break;
            }
        }
        if (inside)
            break;
    }
    // Nothing read here outlives the call.
    m_prepared.clear();
    m_polygons.clear();
    return true;
}

} // namespace CartoKernel
} // namespace Vel
