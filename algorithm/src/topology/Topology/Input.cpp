// How geometries enter a topology, the linking of arc ends to shared nodes,
// simple nodes of point features, pseudo-node joining and the removal of
// invalid nodes and arcs.

#include <Algorithm/topology/Topology.h>

#include "index/ExactPointTable.h"
#include "topology/EntityPrefetch.h"
#include "topology/TopologyListSlots.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Collections nested deeper than this are not descended into: real data
// never nests that far, and the bound keeps a malformed input from
// exhausting the stack.
const int kMaxCollectionDepth = 64;

// Takes over the two ordinates alone; a joined line built from such copies passes plainPoints at
// the next join and can then grow in place.
Point plainCopy(const Point& p)
{
    return Point(p.getX(), p.getY());
}

// Appends plain copies of the absorbed arc's points beyond the node it
// shares with the line (its start or its end); returns its other node.
// The points are read through the arc, which answers for a piece whose
// line is still at its nodes without making the line.
TopoNode* appendAbsorbed(GeoVectorT<Point>& line, const TopoArc* absorbed, const TopoNode* node)
{
    // The absorbed arc must have at least one point, since m - 1 in the backward loop would wrap
    // round for zero. linkArcs turns arcs without points away before it gets here.
    const std::size_t m = absorbed->getPointsCount();
    if (absorbed->getStartNode() == node) {
        // The shared node's point is already in the line, so it is skipped: an arc A, B, C joined
        // at A adds B, C.
        for (std::size_t i = 1; i < m; ++i)
            line.push_back(plainCopy(absorbed->getPoint(i)));
        return absorbed->getEndNode();
    }
    // The index is lowered before its first use, so the walk begins at m - 2: an arc A, B, C
    // joined at C adds B, A.
    for (std::size_t i = m - 1; i-- > 0;)
        line.push_back(plainCopy(absorbed->getPoint(i)));
    return absorbed->getStartNode();
}

// Whether every point is what Point(x, y) makes of it: no spatial
// reference of its own and no envelope prepared.
bool plainPoints(const GeoVectorT<Point>& points)
{
    for (const Point& p : points)
        if (p.getSRID() != 0 || p.getPreparedEnvelope() != nullptr)
            return false;
    // An empty list counts as plain.
    return true;
}

// Must follow every change of a line's points, or the envelope prepared earlier would go on
// describing the old ones. A null line, or one without a prepared envelope, is left as it is.
void resetPreparedEnvelope(LineString* line)
{
    if (line != nullptr && static_cast<const LineString*>(line)->getPreparedEnvelope() != nullptr)
        line->getPreparedEnvelope()->reset();
}

bool isDegenerateInput(const LineString* line)
{
    // A null line counts as degenerate too, so callers can drop the arc without a test of their
    // own.
    if (line == nullptr || line->getPointsCount() < 2)
        return true;
    // Only the two-point case is compared here. A spike A, B, A passes and is shortened later by
    // normalizeThreePointFirstBackEqual.
    return line->getPointsCount() == 2 && line->getPoint(0) == line->getPoint(1);
}

} // namespace

// ---- Adding geometry ------------------------------------------------------------------

void Topology::cutLineToPrecision(LineString* line) const
{
    GeometryUtil::roundGeometryCoordinates(line, m_precisionScale);
    resetPreparedEnvelope(line);
}

// The arc is cleaned, linked to its end nodes and only then listed. An arc that degenerates on the
// way is destroyed, and callers take a null arc afterwards to mean it was dropped, so the pointer
// must be read again after the call.
void Topology::addTopoArc(TopoArc*& arc, bool cutToPrecision, int startAttribute, int endAttribute)
{
    if (arc == nullptr)
        return;
    if (isDegenerateInput(arc->getLineString())) {
        TopoArc::destroyArc(arc);
        return;
    }
    // A negative precision turns the rounding off. It runs before the nodes are looked up, so that
    // ends which round to the same coordinates meet in one node.
    if (m_parameters.precision >= 0 && cutToPrecision)
        cutLineToPrecision(arc->getLineString());

    // The clean-up gets a local pointer because it may destroy the line or hand back another one;
    // both outcomes are checked below before the arc is used further.
    LineString* line = arc->getLineString();
    GeometryAlgorithm::removeRedundancyVertex(line, m_parameters.redundancyVertexTolerance, true, true, false);
    if (line == nullptr) {
        // The clean-up destroyed the degenerate line; the arc must not
        // touch it again.
        arc->setLineStringDirectly(nullptr);
        TopoArc::destroyArc(arc);
        return;
    }
    // When the clean-up put a new line in place of the old one, the arc must be pointed to it
    // before its end points are read.
    if (line != arc->getLineString())
        arc->setLineStringDirectly(line);
    resetPreparedEnvelope(line);

    // The nodes come first: the spike test in the last step compares the arc's start and end node,
    // which are set here.
    buildNodeAndArcTopo(arc, startAttribute, endAttribute);
    addTopoArcDirectly(arc);
    normalizeThreePointFirstBackEqual(arc, startAttribute, endAttribute);
}

// Returns null both for a null line and for an arc that was dropped as degenerate, so the result
// has to be tested before use.
TopoArc* Topology::addLineString(LineString* line, bool takeOver, int id, int layerId, std::uint64_t attribute,
                                 int nameId)
{
    if (line == nullptr)
        return nullptr;
    TopoArc* arc = new (m_entityPool) TopoArc(line, takeOver);
    // For the ids, -1 means not given, and the arc keeps what its constructor set. The attribute
    // has no such value and is written in every case.
    if (id != -1)
        arc->setID(id);
    if (layerId != -1)
        arc->setLayerID(layerId);
    if (nameId != -1)
        arc->setNameID(nameId);
    arc->setAttribute(attribute);
    addTopoArc(arc, true, -1, -1);
    // This is null if addTopoArc dropped the arc, since it works on this very pointer.
    return arc;
}

TopoArc* Topology::addLineString(AlgorithmVectorT<TopoArc*>& arcs, LineString* line, bool takeOver, int id,
                                 int layerId, std::uint64_t attribute, int nameId)
{
    // The arc enters the topology either way; the list merely records those that survived the
    // clean-up.
    TopoArc* arc = addLineString(line, takeOver, id, layerId, attribute, nameId);
    if (arc != nullptr)
        arcs.push_back(arc);
    return arc;
}

void Topology::addGeometry(const Geometry* geometry, int id, int layerId, std::uint64_t attribute, int nameId)
{
    addGeometryTo(nullptr, geometry, id, layerId, attribute, nameId, 0);
}

void Topology::addGeometry(AlgorithmVectorT<TopoArc*>& arcs, const Geometry* geometry, int id, int layerId,
                           std::uint64_t attribute, int nameId)
{
    addGeometryTo(&arcs, geometry, id, layerId, attribute, nameId, 0);
}

// Each ring becomes an arc of its own with the same ids, so a polygon with two holes gives up to
// three arcs. Nothing kept here ties the rings together again.
void Topology::addPolygonRings(AlgorithmVectorT<TopoArc*>* arcs, const Geometry* geometry, int id, int layerId,
                               std::uint64_t attribute, int nameId)
{
    // The cast is unchecked: callers must have tested the geometry type first.
    const Polygon* polygon = static_cast<const Polygon*>(geometry);
    auto addRing = [&](const LineString* ring) {
        if (ring == nullptr)
            return;
        // The ring is cloned and the clone handed over with takeOver set, so the caller's polygon
        // is neither changed by the rounding and clean-up nor tied to the arc's lifetime.
        if (arcs != nullptr)
            addLineString(*arcs, ring->clone(), true, id, layerId, attribute, nameId);
        else
            addLineString(ring->clone(), true, id, layerId, attribute, nameId);
    };
    addRing(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        addRing(polygon->getInteriorRing(i));
}

// Sorts a geometry by its type: points become simple nodes, lines and rings become arcs. The list
// may be null, in which case the arcs go into the topology without being reported.
void Topology::addGeometryTo(AlgorithmVectorT<TopoArc*>* arcs, const Geometry* geometry, int id, int layerId,
                             std::uint64_t attribute, int nameId, int depth)
{
    if (geometry == nullptr)
        return;
    bool existed = false;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        // Points never reach the arc list. Whether a simple node was already there is reported in
        // existed, which nobody reads here.
        insertSimpleNode(*static_cast<const Point*>(geometry), existed, attribute, id, layerId);
        break;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing: {
        // The source is const and stays with its owner, while addTopoArc rounds and thins the
        // points, so it works on a copy.
        LineString* copy = static_cast<const LineString*>(geometry)->clone();
        if (arcs != nullptr)
            addLineString(*arcs, copy, true, id, layerId, attribute, nameId);
        else
            addLineString(copy, true, id, layerId, attribute, nameId);
        break;
    }
    case Geometries::GeometryType_Polygon:
        addPolygonRings(arcs, geometry, id, layerId, attribute, nameId);
        break;
    case Geometries::GeometryType_MultiPoint: {
        const GeometryCollection* points = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < points->getCount(); ++i) {
            const Geometry* member = points->getGeometry(i);
            // A member of another type is skipped, as the cast to a point would be wrong for it.
            if (member != nullptr && member->getGeometryType() == Geometries::GeometryType_Point)
                insertSimpleNode(*static_cast<const Point*>(member), existed, attribute, id, layerId);
        }
        break;
    }
    case Geometries::GeometryType_MultiLineString: {
        const GeometryCollection* lines = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
            const Geometry* member = lines->getGeometry(i);
            if (member == nullptr)
                continue;
            const Geometries::GeometryType type = member->getGeometryType();
            // Only lines and rings are passed on, so this recursion ends one level down and needs
            // no check of the depth.
            if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing)
                addGeometryTo(arcs, member, id, layerId, attribute, nameId, depth + 1);
        }
        break;
    }
    case Geometries::GeometryType_MultiPolygon: {
        const GeometryCollection* polygons = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
            const Geometry* member = polygons->getGeometry(i);
            if (member != nullptr && member->getGeometryType() == Geometries::GeometryType_Polygon)
                addPolygonRings(arcs, member, id, layerId, attribute, nameId);
        }
        break;
    }
    case Geometries::GeometryType_GeometryCollection: {
        // The outermost collection has depth 0, so those at depths 0 to 63 are opened and one at
        // depth 64 is passed over without an error.
        if (depth >= kMaxCollectionDepth)
            break;
        const GeometryCollection* members = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            addGeometryTo(arcs, members->getGeometry(i), id, layerId, attribute, nameId, depth + 1);
        break;
    }
    default:
        break;
    }
}

void Topology::normalize()
{
    normalizeArcs(false);
}

void Topology::normalizeForBuild()
{
    normalizeArcs(true);
}

// Empties the topology of its arcs and enters them again one by one, which links them to fresh end
// nodes. As build input, the loop is wrapped in beginBuildInput and endBuildInput, so nodes can be
// found through the table and the arc index is left for later.
void Topology::normalizeArcs(bool asBuildInput)
{
    const ListEditPause pause(*this);
    // A copy is needed because m_arcs is cleared below and filled again by addTopoArc while the
    // loop runs.
    AlgorithmVectorT<TopoArc*> arcs(m_arcs);
    for (TopoArc* arc : arcs)
        TopologyUtil::setTopoNull(arc);
    clearNodeArcPolygons(false, true, false);
    // The list, the tree, its pending state and the deferred moves all describe the old contents,
    // so they are dropped together; a move left over would be applied to a tree that no longer
    // holds its arc.
    m_arcs.clear();
    m_arcTree.removeAll();
    m_arcIndexPending = false;
    m_pendingArcOrder = nullptr;
    m_deferredArcMoves.clear();
    // The tree is empty now, so no arc may still be marked as entered in it.
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            arc->m_indexRect.indexed = false;

    // Holds bare addresses of destroyed arcs. They serve for comparison and must not be followed.
    std::unordered_set<const TopoArc*> dropped;
    if (asBuildInput)
        beginBuildInput();
    for (TopoArc* arc : arcs) {
        // addTopoArc nulls the pointer of a dropped arc, so the address is kept beforehand. It
        // also tells a dropped arc from a slot that was null to begin with.
        const TopoArc* original = arc;
        // The points are not rounded here, but redundant vertices are removed again, so an arc may
        // become degenerate and be dropped at this stage.
        addTopoArc(arc, false, -1, -1);
        if (arc == nullptr && original != nullptr)
            dropped.insert(original);
    }
    if (asBuildInput)
        endBuildInput();
    // Simple nodes must not keep a link to an arc that was dropped.
    if (!dropped.empty()) {
        for (SimpleTopoNode* node : m_simpleNodes)
            if (node != nullptr && dropped.count(node->getRelateArc()) != 0)
                node->setRelateArc(nullptr);
    }
}

// ---- Nodes ------------------------------------------------------------------------------------

struct Topology::InputNodes {
    // Nodes by their exact coordinates, filled by createNode and asked by isTopoNodesContainPoint
    // while build input runs with a tolerance of 0.
    ExactPointTable table;
};

// Starts only on an empty topology, because the table would not know nodes made earlier. When it
// declines, m_buildInput stays unset and the matching endBuildInput does nothing.
void Topology::beginBuildInput()
{
    if (m_buildInput || !m_arcs.empty() || !m_nodes.empty() || m_arcIndexPending)
        return;
    m_buildInput = true;
    m_arcIndexSuspended = true;
    // An exact table cannot find a node that is merely near. With a tolerance above 0 the node
    // tree therefore stays in use, and just the arc index is put off.
    if (m_parameters.fuzzyTolerance == 0.0) {
        // The table answers the lookups from here on; the tree is marked stale so that
        // ensureNodeIndex can bring it up before it is searched again.
        m_nodeIndexStale = true;
        m_inputNodes = new InputNodes();
    }
}

void Topology::endBuildInput()
{
    if (!m_buildInput)
        return;
    m_buildInput = false;
    // The table is dropped before plain input resumes, as it is meant for the nodes of this one
    // run.
    dropInputNodes();
    m_arcIndexSuspended = false;
    std::size_t held = 0;
    // Null slots do not count: a list of three slots with one null holds two arcs.
    for (const TopoArc* arc : m_arcs)
        held += arc != nullptr ? 1 : 0;
    if (held >= 2) {
        // The marked arcs are the index's contents, as after a full
        // intersection run.
        m_arcIndexPending = true;
        return;
    }
    // With fewer than two arcs the intersection step returns before it
    // rebuilds the index: enter them as plain input would have.
    for (TopoArc* arc : m_arcs) {
        if (arc == nullptr)
            continue;
        // The mark was set while the index was suspended, without the arc being in the tree. It is
        // cleared so that the arc is entered as a new one.
        arc->m_indexRect.indexed = false;
        addToTopoArcTree(arc);
    }
}

// Once the table is gone, lookups go to the node tree. May be called when there is none, since
// deleting null does nothing.
void Topology::dropInputNodes()
{
    delete m_inputNodes;
    m_inputNodes = nullptr;
}

// Finds a node within the tolerance of the point, or null. It asks the cheapest source first: the
// exact table during build input, then the held end nodes, then the census of cells, and the tree
// search last.
TopoNode* Topology::isTopoNodesContainPoint(const Point& point)
{
    if (m_inputNodes != nullptr) {
        // Every node made since the input began is in the table, and with
        // a tolerance of 0 the index finds only a node at exactly the point.
        if (std::isfinite(point.getX()) && std::isfinite(point.getY()))
            return static_cast<TopoNode*>(m_inputNodes->table.find(point.getX(), point.getY()));
        // A NaN or infinite coordinate cannot be looked up in the table. The table is given up for
        // the rest of the input, and this and later points go through the tree.
        dropInputNodes();
    }
    const double f = m_parameters.fuzzyTolerance;
    // The window reaches the tolerance to each side: a point at (10, 20) with 0.5 gives 9.5 to
    // 10.5 by 19.5 to 20.5. With 0 it shrinks to the point itself.
    const double min[2] = {point.getX() - f, point.getY() - f};
    const double max[2] = {point.getX() + f, point.getY() + f};
    TopoNode* found = nullptr;
    // The index is brought up to date before it is asked, so that a node waiting for removal is
    // not handed out as a match.
    ensureNodeIndex();
    applyNodeRemovals();
    // Only while a modification links its new arcs (see heldEndNodeAt).
    if (m_heldEndNodes != nullptr)
        if (TopoNode* held = heldEndNodeAt(point))
            return held;
    // No node or one in the cells the window meets: the tree's search would
    // have tried that one at most.
    const int census = nodeCensus(min, max, found);
    if (census == 0)
        return nullptr;
    // The one candidate shares a cell with the window but may still lie outside the tolerance, so
    // it is compared before it is returned.
    if (census == 1)
        return Point::Equal(found->getPoint(), point, f) ? found : nullptr;
    m_nodeTree.findFirst(
        min, max, [&](const TopoNode* node) { return node != nullptr && Point::Equal(node->getPoint(), point, f); },
        found);
    return found;
}

// Keeps nodes unique: a new one is made only if the lookup finds none at the point. The flag tells
// the caller which case it was, so that an existing node's data is left alone.
TopoNode* Topology::createNode(const Point& point, bool& existed)
{
    TopoNode* node = isTopoNodesContainPoint(point);
    existed = node != nullptr;
    if (node == nullptr) {
        node = new (m_entityPool) TopoNode(point, -1);
        addTopoNodeDirectly(node);
        // Each node made during build input must enter the table, or the next arc ending there
        // would get a second node at the same point.
        if (m_inputNodes != nullptr)
            m_inputNodes->table.insert(node->getPoint().getX(), node->getPoint().getY(), node);
    }
    return node;
}

// The attribute is given to a new node only; a shared node keeps the one from the arc that made
// it. -1 leaves a new node's attribute unset.
TopoNode* Topology::findOrCreateEndNode(const Point& point, int attribute)
{
    bool existed = false;
    TopoNode* node = createNode(Point(point.getX(), point.getY()), existed);
    if (!existed && attribute != -1)
        node->setAttribute(attribute);
    return node;
}

void Topology::buildNodeAndArcTopo(TopoArc* arc, int startAttribute, int endAttribute)
{
    if (arc == nullptr || arc->getPointsCount() == 0)
        return;
    // The start is created before the end is looked up, so a closed arc finds its own start node
    // and gets one node for both ends.
    TopoNode* start = findOrCreateEndNode(arc->getStartPoint(), startAttribute);
    TopoNode* end = findOrCreateEndNode(arc->getEndPoint(), endAttribute);
    arc->setStartNode(start);
    arc->setEndNode(end);
    start->addArcSpoke(arc);
    // A closed arc is listed once at its node, so a spoke count of 1 can stand for a ring.
    // isPsudoNode therefore tests for closed arcs separately.
    if (end != start)
        end->addArcSpoke(arc);
}

// ---- Simple nodes ------------------------------------------------------------------------------

SimpleTopoNode* Topology::insertSimpleNode(const Point& point, bool& existed, std::uint64_t attribute, int id,
                                           int layerId)
{
    // The caller's point stays as it is: a copy is cut to the precision, and the search and the
    // new node both use the cut coordinates.
    Point at(point.getX(), point.getY());
    if (m_parameters.precision >= 0) {
        at.setX(GeometryUtil::cutToPrecision(at.getX(), m_precisionScale));
        at.setY(GeometryUtil::cutToPrecision(at.getY(), m_precisionScale));
    }
    const double corner[2] = {at.getX(), at.getY()};
    // The window has no extent, so a simple node matches at the cut coordinates alone. The fuzzy
    // tolerance plays no part here.
    const std::vector<SimpleTopoNode*> found = m_simpleNodeTree.searchRect(corner, corner);
    existed = !found.empty();
    if (existed) {
        // A repeated point makes no second node. Its ids are appended as a pair, layer first:
        // layer 3 with id 7 adds 3, 7. The attribute of the repeated point is not kept.
        SimpleTopoNode* node = found.front();
        node->getCommonFIDs().push_back(layerId);
        node->getCommonFIDs().push_back(id);
        return node;
    }
    SimpleTopoNode* node = SimpleTopoNode::create(at, attribute, id, layerId);
    addSimpleTopoNodeDirectly(node);
    return node;
}

// The result says whether the node was in the list. It is taken out of the tree and, if asked,
// destroyed even when it was not listed.
bool Topology::removeSimpleNode(SimpleTopoNode*& node, bool deleteNode)
{
    if (node == nullptr)
        return false;
    auto found = std::find(m_simpleNodes.begin(), m_simpleNodes.end(), node);
    const bool listed = found != m_simpleNodes.end();
    if (listed)
        m_simpleNodes.erase(found);
    // Must come before the destruction, as the removal from the tree takes the node itself.
    removeFromSimpleTopoNodeTree(node);
    if (deleteNode)
        SimpleTopoNode::destroy(node);
    return listed;
}

// ---- Pseudo nodes and joining ----------------------------------------------------------------

bool Topology::isPsudoNode(const TopoNode* node) const
{
    // A node can be dissolved if exactly two open arcs meet there and the style finds them alike.
    // At three or more spokes it is a real junction, and a closed arc has no other end to join on
    // to.
    if (node == nullptr || node->getArcSpokeSize() != 2)
        return false;
    const TopoArc* a = node->getSpoke(0);
    const TopoArc* b = node->getSpoke(1);
    if (a == nullptr || b == nullptr || a->getStartNode() == a->getEndNode() || b->getStartNode() == b->getEndNode())
        return false;
    // Each bit asks for one more property to agree: 0x10 attribute, 0x1 layer, 0x2 name, 0x4 id.
    // Style 0x5 needs equal layers and equal ids, while style 0 lets any two open arcs join.
    const unsigned char style = m_parameters.linkArcStyle;
    // This bit decides alone, by the common ids; the other bits are not looked at. An arc without
    // common ids cannot be joined under it.
    if (style & 0x8) {
        if (a->getCommonFIDs().empty() || b->getCommonFIDs().empty())
            return false;
        return !TopologyUtil::isFeaIDNoEqualInCommon(a, b);
    }
    if (((style & 0x10) && a->getAttribute() != b->getAttribute()) ||
        ((style & 0x1) && a->getLayerID() != b->getLayerID()) ||
        ((style & 0x2) && a->getNameID() != b->getNameID()) || ((style & 0x4) && a->getID() != b->getID()))
        return false;
    // Without common ids on either side, the comparison of the arcs' own fields above is the whole
    // answer.
    if (a->getCommonFIDs().empty() && b->getCommonFIDs().empty())
        return true;
    if ((style & 0x4) && TopologyUtil::isFeaIDNoEqualInCommon(a, b))
        return false;
    if ((style & 0x1) && TopologyUtil::isLyrIDNoEqualInCommon(a, b))
        return false;
    return true;
}

bool Topology::survivorIsSecond(const TopoArc* first, const TopoArc* second) const
{
    // The arc with the smaller layer id survives when layers decide.
    if ((m_parameters.linkArcStyle & 0x1) && second->getLayerID() != first->getLayerID())
        return second->getLayerID() < first->getLayerID();
    // The longer line survives, and at equal length the first one stays: lengths of 12 and 30 make
    // the second the survivor.
    if (m_parameters.mainIDNormalize)
        return second->getLineString()->getLength() > first->getLineString()->getLength();
    // The smaller id wins within one layer: ids 9 and 4 keep the second arc. If the layers differ,
    // the first stays.
    return second->getLayerID() == first->getLayerID() && second->getID() < first->getID();
}

// Adds the absorbed arc's points to the survivor at the shared node and moves that end of the
// survivor to the absorbed arc's far node. The shared point is kept once, and the survivor keeps
// its direction whichever way the absorbed arc runs.
void Topology::extendSurvivor(TopoArc* survivor, TopoArc* absorbed, TopoNode* node)
{
    // Read as const: a piece with its line at its nodes answers without
    // making the line it is about to lose.
    const TopoArc* from = absorbed;
    const std::size_t m = from->getPointsCount();
    const bool atStart = survivor->getStartNode() == node;
    // A survivor with its line at its nodes gets the line made here, in the
    // topology's pool of lines when it uses one (getLineString would make it
    // on the heap): joined at its end, with room for the absorbed points at
    // once (the room the line made for two would grow to below), not for
    // two and grown again; joined at its start, as getLineString makes it.
    if (survivor->m_lineAtNodes)
        survivor->makeLineFromNodes(!atStart && m > 0 ? 2 + m - 1 : 2, poolOfLinesMadeOfNodes());
    GeoVectorT<Point>& own = survivor->getLineString()->getPoints();
    const Geometries::LineString* otherLine = from->getHeldLineString();
    // Two arcs may hold the very same line. Growing it in place would then read from the list
    // being written, so that case goes through the separate copy below.
    const bool sameLine = otherLine != nullptr && &otherLine->getPoints() == &own;
    TopoNode* newEnd = nullptr;
    if (!atStart && m > 0 && !sameLine && plainPoints(own)) {
        // Joined at its end, a line of plain points (what the copies below
        // would make of them) takes the absorbed points in place: a long
        // chain of joins (the pieces of one shared boundary) then copies
        // each point once instead of the whole line at every join.
        const std::size_t needed = own.size() + m - 1;
        // Grows by at least half, so that a chain of joins does not move the line each time: 100
        // points joined with 5 need 104 and get room for 150.
        if (own.capacity() < needed)
            own.reserve(std::max(needed, own.size() + own.size() / 2));
        newEnd = appendAbsorbed(own, absorbed, node);
    } else {
        // Built beside the old line because at the start the new points go in front, and points
        // that are not plain have to be replaced by plain copies.
        GeoVectorT<Point> joined;
        joined.reserve(own.size() + m);
        if (atStart) {
            if (absorbed->getStartNode() == node) {
                // The absorbed arc leaves the node, so it is turned round: N, B, C before N, X
                // gives C, B, N, X.
                for (std::size_t i = m; i-- > 1;)
                    joined.push_back(plainCopy(from->getPoint(i)));
                newEnd = absorbed->getEndNode();
            } else {
                // The absorbed arc already runs towards the node, so its order is kept and its
                // last point left out: C, B, N before N, X gives C, B, N, X.
                for (std::size_t i = 0; i + 1 < m; ++i)
                    joined.push_back(plainCopy(from->getPoint(i)));
                newEnd = absorbed->getStartNode();
            }
            for (const Point& p : own)
                joined.push_back(plainCopy(p));
        } else {
            for (const Point& p : own)
                joined.push_back(plainCopy(p));
            newEnd = appendAbsorbed(joined, absorbed, node);
        }
        // Moved in last, since the absorbed arc may still be read from the same points until here.
        own = std::move(joined);
    }
    resetPreparedEnvelope(survivor->getLineString());

    if (newEnd != nullptr) {
        AlgorithmVectorT<TopoArc*>& spokes = newEnd->getArcSpokes();
        // If both arcs ran between the same two nodes, the survivor is already a spoke of the far
        // node and closes to a ring. It must not be listed there twice.
        if (std::find(spokes.begin(), spokes.end(), survivor) == spokes.end())
            newEnd->addArcSpoke(survivor);
    }
    if (atStart)
        survivor->setStartNode(newEnd);
    else
        survivor->setEndNode(newEnd);
}

// Joins two arcs at a node they share and returns the absorbed one, or null with nothing changed.
// The absorbed arc loses its nodes but is neither taken off the arc list nor destroyed here; that
// is left to the caller.
TopoArc* Topology::linkArcs(TopoArc*& first, TopoArc*& second, TopoNode* node)
{
    // No points also stands for no line; the count does not make the line
    // of a piece that still has it at its nodes.
    if (first == nullptr || second == nullptr || first == second || node == nullptr || first->getPointsCount() == 0 ||
        second->getPointsCount() == 0)
        return nullptr;
    const bool touchesFirst = first->getStartNode() == node || first->getEndNode() == node;
    const bool touchesSecond = second->getStartNode() == node || second->getEndNode() == node;
    if (!touchesFirst || !touchesSecond)
        return nullptr;

    // Both are references, so after the swap the caller's first is the survivor and its second the
    // absorbed arc, whichever order they came in.
    if (survivorIsSecond(first, second))
        std::swap(first, second);
    TopoArc* kept = first;
    TopoArc* absorbed = second;

    // The survivor leaves the tree before its points change, because it was entered under its old
    // rectangle. It goes back in once the line and nodes are final.
    removeFromArcTree(kept);
    extendSurvivor(kept, absorbed, node);

    // The far node is worked out while the absorbed arc still has its nodes; they are cleared
    // further down.
    TopoNode* far = absorbed->getStartNode() == node ? absorbed->getEndNode() : absorbed->getStartNode();
    if (far != nullptr)
        far->removeArcSpoke(absorbed);
    node->removeArcSpoke(absorbed);
    maintainArcTopologyAfterRemoveArc(absorbed);
    // Its nodes are cleared next, which would make its line first.
    if (m_absorbedLinesFreed && m_arcIndexSuspended && absorbed->m_lineAtNodes)
        absorbed->m_lineAtNodes = false;
    absorbed->setStartNode(nullptr);
    absorbed->setEndNode(nullptr);

    addToTopoArcTree(kept);
    // The survivor now reaches another node, so once the topology is built the spokes there must
    // be put back in angular order. A ring has one node, which is sorted once.
    if (m_topoBuilded) {
        TopologyUtil::sortArcSpokesByAngle(kept->getStartNode());
        if (kept->getEndNode() != kept->getStartNode())
            TopologyUtil::sortArcSpokesByAngle(kept->getEndNode());
    }
    // Bit 0x1 passes to the survivor if either arc carried it; the survivor's other flags stay as
    // they were.
    if (absorbed->getFlag() & 0x1)
        kept->setFlag(static_cast<unsigned char>(kept->getFlag() | 0x1));
    return absorbed;
}

// Joins the first two spokes without asking whether the node is a pseudo node; that test is up to
// the caller. Success shows in absorbed being set, as survivor can be set even when the join was
// refused.
void Topology::removeDeletePsudoNode(TopoNode*& node, TopoArc*& absorbed, TopoArc*& survivor, bool deleteNode)
{
    absorbed = nullptr;
    survivor = nullptr;
    if (node == nullptr || node->getArcSpokeSize() < 2)
        return;
    survivor = node->getSpoke(0);
    absorbed = node->getSpoke(1);
    // linkArcs may swap the two pointers, so spoke 0 is not sure to be the survivor. The names
    // hold from here on.
    if (linkArcs(survivor, absorbed, node) == nullptr) {
        absorbed = nullptr;
        return;
    }
    if (deleteNode)
        remove_delete_Node(node);
    else
        removeFromTopoNodeTree(node);

    // Merges the ids while the absorbed arc still exists; the caller may discard it after the
    // return.
    if (m_parameters.memoryLinkFIDs) {
        survivor->unionLinkFIDs(absorbed, m_parameters.mainIDNormalize);
        survivor->unionNameIDs(absorbed, m_parameters.mainIDNormalize);
        TopologyUtil::normalizeArcAttribute(survivor, absorbed);
    }
}

// Returns null when the node does not qualify or the join was refused. Otherwise the absorbed arc
// is handed to the caller, who still has to take it off the arc list.
TopoArc* Topology::remove_delete_PsudoNode(TopoNode* node, TopoArc*& survivor, bool deleteNode)
{
    survivor = nullptr;
    if (!isPsudoNode(node))
        return nullptr;
    TopoArc* absorbed = nullptr;
    removeDeletePsudoNode(node, absorbed, survivor, deleteNode);
    return absorbed;
}

// Taking an arc away can leave two spokes at either of its ends, so each end is tried for a join.
// Both lists in info must be set, as they are written without a check.
bool Topology::remove_PsudoNode_DuetoRemoveArc(TopoArc* arc, TopoUpdateInfo& info)
{
    if (arc == nullptr)
        return false;
    TopoNode* ends[2] = {arc->getStartNode(), arc->getEndNode()};
    // A closed arc has one node at both ends, which is handled once.
    if (ends[1] == ends[0])
        ends[1] = nullptr;
    bool joined = false;
    for (int k = 0; k < 2; ++k) {
        TopoNode* node = ends[k];
        if (node == nullptr || node->getArcSpokeSize() != 2 || !isPsudoNode(node))
            continue;
        TopoArc* absorbed = nullptr;
        TopoArc* survivor = nullptr;
        removeDeletePsudoNode(node, absorbed, survivor, true);
        if (absorbed == nullptr)
            continue;
        joined = true;
        info.removedArcs->push_back(absorbed);
        // If the second join keeps the same survivor as the first, it is already last in the list
        // and is not added again.
        if (k == 0 || info.changedArcs->empty() || info.changedArcs->back() != survivor)
            info.changedArcs->push_back(survivor);
        // The absorbed arc leaves the tree, the list and the spokes but is not destroyed, since
        // removedArcs still points to it.
        removeFromArcTree(absorbed);
        eraseFromArcList(absorbed);
        removeArcFromNodeSpoke(absorbed);
    }
    return joined;
}

// ---- Invalid entities ----------------------------------------------------------------------------

void Topology::removeInvalidNode(const AlgorithmVectorT<TopoNode*>& nodes)
{
    const ListEditPause pause(*this);
    TopoSerialSet<TopoNode> collected;
    // Collects the nodes without spokes before removing any, so the given list can be m_nodes
    // itself without being changed during the walk.
    for (std::size_t i = nodes.size(); i-- > 0;) {
        TopoNode* node = nodes[i];
        if (node != nullptr && node->getArcSpokeSize() == 0)
            collected.insert(node);
    }
    if (collected.empty())
        return;
    // The nodes leave the tree first, while they still exist; the call after the loop takes them
    // off the list and deletes them.
    for (TopoNode* node : collected)
        removeFromTopoNodeTree(node);
    removeNeedDeleteNode(collected, m_nodes, true);
}

// Appends the invalid arcs to the output from the last to the first and removes nothing itself, so
// it can run over m_arcs. Null slots are skipped.
template <class List>
void Topology::collectInvalidArcs(const List& input, AlgorithmVectorT<TopoArc*>& output, bool threePoint) const
{
    // Squared once for the whole walk: a tolerance of 0.1 is passed on as 0.01. The simple test
    // does not use it.
    const double squaredFuzzy = m_parameters.fuzzyTolerance * m_parameters.fuzzyTolerance;
    // A list is walked by position, so that the arcs can be fetched ahead.
    constexpr bool byPosition = std::is_same<List, AlgorithmVectorT<TopoArc*> >::value;
    [[maybe_unused]] std::size_t position = input.size();
    // Goes by the size of the whole topology, not of the input: a short list can still point to
    // arcs spread over a lot of memory.
    [[maybe_unused]] const bool fetchAhead = EntityPrefetch::fetchesAhead(m_arcs.size());
    for (auto it = input.rbegin(); it != input.rend(); ++it) {
        if constexpr (byPosition) {
            // Starts at the size and is lowered before use, so it matches the arc under the
            // iterator: for three arcs it runs 2, 1, 0.
            --position;
            if (fetchAhead)
                EntityPrefetch::arcsBehind(input, position);
        }
        TopoArc* arc = *it;
        if (arc == nullptr)
            continue;
        const bool invalid =
            threePoint ? TopologyUtil::isThreePointInvalid(arc, squaredFuzzy) : TopologyUtil::isSimpleInvalid(arc);
        if (invalid)
            output.push_back(arc);
    }
}

void Topology::removeInvalidArc(const AlgorithmVectorT<TopoArc*>& input, AlgorithmVectorT<TopoArc*>& output)
{
    collectInvalidArcs(input, output, false);
}

void Topology::removeInvalidArc(const TopoSerialSet<TopoArc>& input, AlgorithmVectorT<TopoArc*>& output)
{
    collectInvalidArcs(input, output, false);
}

void Topology::removeInvalidArcThreePoint(const AlgorithmVectorT<TopoArc*>& input, AlgorithmVectorT<TopoArc*>& output)
{
    collectInvalidArcs(input, output, true);
}

void Topology::removeInvalidArcThreePoint(const TopoSerialSet<TopoArc>& input, AlgorithmVectorT<TopoArc*>& output)
{
    collectInvalidArcs(input, output, true);
}

// Finds and removes the invalid arcs of the whole topology and returns their number. Arcs already
// in the output are not removed or counted: with 2 there and 3 found, 3 are removed and 3
// returned.
int Topology::removeInvalidArc(AlgorithmVectorT<TopoArc*>& output, bool deleteArcs)
{
    const ListEditPause pause(*this);
    const std::size_t before = output.size();
    collectInvalidArcs(m_arcs, output, false);
    AlgorithmVectorT<TopoArc*> collected;
    collected.insert(collected.end(), output.cbegin() + static_cast<std::ptrdiff_t>(before), output.cend());
    remove_delete_Arc(collected, true, deleteArcs);
    // The arcs are destroyed by now, so their pointers must not stay in the output. This empties
    // the whole list, including entries the caller had put there.
    if (deleteArcs)
        output.clear();
    return static_cast<int>(collected.size());
}

// Works as removeInvalidArc does, with the three-point test and the fuzzy tolerance in place of
// the simple one.
int Topology::removeInvalidArcThreePoint(AlgorithmVectorT<TopoArc*>& output, bool deleteArcs)
{
    const ListEditPause pause(*this);
    const std::size_t before = output.size();
    collectInvalidArcs(m_arcs, output, true);
    AlgorithmVectorT<TopoArc*> collected;
    collected.insert(collected.end(), output.cbegin() + static_cast<std::ptrdiff_t>(before), output.cend());
    remove_delete_Arc(collected, true, deleteArcs);
    if (deleteArcs)
        output.clear();
    return static_cast<int>(collected.size());
}

void Topology::normalizeThreePointFirstBackEqual(TopoArc*& arc, int startAttribute, int endAttribute)
{
    if (arc == nullptr || arc->getPointsCount() != 3 || arc->getStartNode() == nullptr ||
        arc->getStartNode() != arc->getEndNode())
        return;
    // A spike A, B, A: keep B, A.
    removeFromArcTree(arc);
    // The arc is taken out everywhere before its line is cut: the tree knows it by its old
    // rectangle and the spokes by its old nodes.
    eraseFromArcList(arc);
    removeArcFromNodeSpoke(arc);
    arc->setStartNode(nullptr);
    arc->setEndNode(nullptr);
    LineString* line = arc->getLineString();
    // Dropping the first point leaves B, A, an open arc with two different ends, so its nodes have
    // to be looked up afresh and a node made at B if there is none.
    line->erase(line->begin());
    resetPreparedEnvelope(line);
    buildNodeAndArcTopo(arc, startAttribute, endAttribute);
    addTopoArcDirectly(arc);
}

// Tells whether cutting an arc gave back a single piece with the source's own ends, in either
// direction. That piece is then discarded, and true means the source stands for it. Only the end
// points are compared, not those between.
bool Topology::isOriginalArcOfNewArc(AlgorithmVectorT<TopoArc*>& newArcs, const TopoArc* source, bool deleteOnly)
{
    if (newArcs.size() != 1 || source == nullptr || newArcs[0] == nullptr || source->getPointsCount() == 0 ||
        newArcs[0]->getPointsCount() == 0)
        return false;
    TopoArc* piece = newArcs[0];
    // Equal2 is given the squared epsilon: 0.001 is passed as 0.000001.
    const double tolerance = m_parameters.intersectionEpsilon * m_parameters.intersectionEpsilon;
    const Point& s = source->getStartPoint();
    const Point& e = source->getEndPoint();
    const Point& ps = piece->getStartPoint();
    const Point& pe = piece->getEndPoint();
    const bool same = Point::Equal2(ps, s, tolerance) && Point::Equal2(pe, e, tolerance);
    const bool reversed = Point::Equal2(ps, e, tolerance) && Point::Equal2(pe, s, tolerance);
    if (!same && !reversed)
        return false;
    // deleteOnly is for a piece not yet entered into the topology, as it is destroyed without
    // being unlinked. Otherwise the piece is also taken out of the topology.
    if (deleteOnly)
        TopoArc::destroyArc(piece);
    else
        remove_delete_Arc(piece, true, true);
    // The piece no longer exists, so its pointer must not stay in the caller's list.
    newArcs.clear();
    return true;
}

} // namespace Algorithm
} // namespace Vel
