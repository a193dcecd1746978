// Split aggregation: the skeleton lines of a polygon become arcs of the
// caller's topology, immediately or after the last polygon of a layer.

#include <CartoKernel/split/PolygonSplitAggregate.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TopoPolygon;
using Algorithm::Topology;
using Algorithm::TopologyUtil;
using Algorithm::TopoUpdateInfo;
using Geometries::Geometry;
using Geometries::LineString;

namespace {

// Projects p onto the line through a and b, then limits t to 0..1 so that the distance to the
// segment counts and not that to the endless line. With a (0,0), b (10,0) and p (13,4), t is 1.3,
// becomes 1 and the result is 5. A segment of no length uses t = 0, so the distance to a is
// returned instead of dividing by zero.
double distanceToSegment(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& p)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    return std::hypot(a.getX() + t * dx - p.getX(), a.getY() + t * dy - p.getY());
}

// An arc counts as shared when it has a face on both sides and at least one common feature. Null
// gives false, so callers may pass list entries unchecked.
bool isSharedArc(const TopoArc* arc)
{
    return arc != nullptr && arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr &&
           !arc->getCommonFIDs().empty();
}

// The arcs of the coverage's outer edge (a face on one side only) are kept
// even when every arc of the polygon goes: removing one opens the polygon to
// the outside, and with the polygon's other arcs gone its neighbours' faces
// would open to the outside too and vanish with their area.
void appendInnerArcs(const PolygonSplitAggregate::ArcList& arcs, PolygonSplitAggregate::ArcList& out)
{
    // Appends without clearing out, because preSplitAggregate passes the list that grows over the
    // whole layer.
    for (TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr)
            out.push_back(arc);
}

// Removes the arcs and hands the record to the post-process at once.
void removeArcs(Topology* topology, PolygonSplitAggregate::ArcList& arcs, bool mergePseudoNodes)
{
    // An empty list leaves the topology untouched.
    if (arcs.empty())
        return;
    TopoUpdateInfo info = topology->updateRemoveArc(arcs, mergePseudoNodes);
    topology->updateArcPostProcess(info);
}

// Saves the topology's precision, sets -1 while arcs go in and restores it.
class PrecisionOff {
public:
    // The old precision is read in the initialiser list, before the body overwrites it with -1.
    explicit PrecisionOff(Topology* topology) : m_topology(topology), m_saved(topology->getPrecision())
    {
        m_topology->setPrecision(-1);
    }
    // Restoring in the destructor covers every way out of the scope, including an exception thrown
    // during insertion.
    ~PrecisionOff() { m_topology->setPrecision(m_saved); }
    // A copy would restore the precision when it is destroyed, while arcs might still be going in,
    // so copying is ruled out.
    PrecisionOff(const PrecisionOff&) = delete;
    PrecisionOff& operator=(const PrecisionOff&) = delete;

private:
    Topology* m_topology;
    int m_saved;
};

} // namespace

// By default source arcs are removed and the prepared route may be used. Attribute 0 means that
// new arcs get no mark, and boundary layer -1 means that repairBoundarySplitLine does not filter
// by layer.
PolygonSplitAggregate::PolygonSplitAggregate()
    : m_topology(nullptr), m_removeSourceArc(true), m_insertPrepared(true), m_insertArcAttribute(0),
      m_boundaryLayerID(-1)
{
}

// The cloned polygons belong to this object and are not freed by clearing a container, so
// clearSplitNodesRTree has to run here.
PolygonSplitAggregate::~PolygonSplitAggregate()
{
    PolygonSplit::reset();
    m_sourceArcs.clear();
    clearSplitNodesRTree();
}

PolygonSplitAggregate* PolygonSplitAggregate::create()
{
    return new PolygonSplitAggregate();
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable does
// nothing.
void PolygonSplitAggregate::destroy(PolygonSplitAggregate*& split)
{
    delete split;
    split = nullptr;
}

// Prepares for the next polygon. The remove and insert lists and the split node tree survive,
// since they collect results over a layer; clearArcs and clearSplitNodesRTree empty those.
void PolygonSplitAggregate::reset()
{
    PolygonSplit::reset();
    m_sourceArcs.clear();
}

// The three tolerances are read from the topology at this call, so call it again after changing
// them there. A null topology leaves the earlier tolerances in force, and the split methods then
// return false.
void PolygonSplitAggregate::setTopology(Topology* topology)
{
    m_topology = topology;
    if (topology == nullptr)
        return;
    setFuzzyTolerance(topology->getFuzzyTolerance());
    setIntersectionEpsilon(topology->getIntersectionEpsilon());
    setRedundancyVertexTolerance(topology->getRedundancyVertexTolerance());
}

void PolygonSplitAggregate::clearArcs()
{
    m_sourceArcs.clear();
    m_removeArcs.clear();
    m_insertArcs.clear();
}

// The tree refers to nodes it does not own, whereas the polygons are clones made by
// insertToSplitNodesRTree and must go back to the geometry factory.
void PolygonSplitAggregate::clearSplitNodesRTree()
{
    m_splitNodesRTree.removeAll();
    for (Geometry*& copy : m_untrueSplitPolygons)
        Geometries::GeometryFactory::destoryGeometry(copy);
    m_untrueSplitPolygons.clear();
}

// Fills m_sourceArcs with the arcs of the outer ring and then those of the islands. The list is
// cleared first, so after a false return it is empty and holds nothing of an earlier polygon.
bool PolygonSplitAggregate::getSourceTopoPolygonArcs()
{
    m_sourceArcs.clear();
    const TopoPolygon* source = getSourceTopoPolygon();
    if (source == nullptr || source->getTopoArcs().empty())
        return false;
    for (TopoArc* arc : source->getTopoArcs())
        m_sourceArcs.push_back(arc);
    // The type check is what makes the static_cast valid; other polygon types contribute just
    // their own arcs.
    if (source->getTopoPolygonType() == TopoPolygon::TopoPolygonType_NetPolygon) {
        const NetPolygon* net = static_cast<const NetPolygon*>(source);
        for (const Algorithm::IslandPolygon* island : net->getIslandPolygons()) {
            if (island == nullptr)
                continue;
            for (TopoArc* arc : island->getTopoArcs())
                m_sourceArcs.push_back(arc);
        }
    }
    return true;
}

// Turns the skeleton lines of the current polygon into arcs that belong to no topology yet; the
// caller must insert or destroy them. True with an empty list means that no split is needed, false
// that a split was needed but gave no arc.
bool PolygonSplitAggregate::cacSplitTopoArcs(ArcList& out)
{
    out.clear();
    calcSkeletonLines();
    // A polygon that needs no split is only aggregated; this is asked
    // before the lines, which a polygon with one split node may keep.
    if (!getNeedSplit())
        return true;
    if (PolygonSplit::getSkeletonLines().empty())
        return false;
    EntityLists ids;
    const GeometryList& lines = getSkeletonLines(ids);
    const std::uint64_t originStart = getOriginBoudaryStartIndex();
    // The index counts lines and not created arcs, so skipped geometries do not shift the match
    // with ids and originStart.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Geometry* geometry = lines[i];
        if (geometry == nullptr)
            continue;
        const Geometries::GeometryType type = geometry->getGeometryType();
        if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_LinearRing)
            continue;
        const LineString* line = static_cast<const LineString*>(geometry);
        if (line->getPoints().size() < 2)
            continue;
        TopoArc* arc = TopoArc::createArc(const_cast<LineString*>(line), false);
        if (arc == nullptr)
            continue;
        // The ids are flat: layer and feature of the arc itself, then further pairs. {3, 17, 3,
        // 21} gives layer 3, ID 17 and the common pair (3, 21). A single value left over at the
        // end is ignored.
        if (i < ids.size() && ids[i].size() >= 2) {
            const AlgorithmVectorT<int>& pairs = ids[i];
            arc->setLayerID(pairs[0]);
            arc->setID(pairs[1]);
            for (std::size_t k = 2; k + 1 < pairs.size(); k += 2) {
                arc->getCommonFIDs().push_back(pairs[k]);
                arc->getCommonFIDs().push_back(pairs[k + 1]);
            }
        }
        if (m_insertArcAttribute != 0 && (i < originStart || getPolylineSplitPolygon()))
            arc->setAttribute(m_insertArcAttribute);
        out.push_back(arc);
    }
    return !out.empty();
}

// Sorts arcs into two lists and appends to both without clearing, so results of several polygons
// can gather in one list. Null entries end up in others.
void PolygonSplitAggregate::cacBoundaryTopoArcs(const ArcList& arcs, ArcList& shared, ArcList& others)
{
    for (TopoArc* arc : arcs) {
        if (isSharedArc(arc))
            shared.push_back(arc);
        else
            others.push_back(arc);
    }
}

// Returns false just when shared arcs were asked for and none exists, before the topology is
// changed. With removal switched off, or with removeAll, it returns true even if nothing was
// removed.
bool PolygonSplitAggregate::removeSourceTopoPolygonArcs(bool mergePseudoNodes, bool removeAll)
{
    if (!m_removeSourceArc)
        return true;
    if (removeAll) {
        ArcList arcs;
        appendInnerArcs(m_sourceArcs, arcs);
        removeArcs(m_topology, arcs, mergePseudoNodes);
        return true;
    }
    ArcList shared;
    ArcList others;
    cacBoundaryTopoArcs(m_sourceArcs, shared, others);
    if (shared.empty())
        return false;
    removeArcs(m_topology, shared, mergePseudoNodes);
    return true;
}

// The prepared route links the arcs as they are, without cutting the arcs
// of the topology or merging duplicates: an arc ending inside an existing
// arc, or running twice (over an existing arc or another new one), would
// leave overlapping faces behind. Such a list takes the other route.
bool PolygonSplitAggregate::endOnNodes(const ArcList& arcs) const
{
    // The floor keeps the search box from shrinking to a point when the topology's tolerance is
    // zero.
    const double tolerance = std::max(m_topology->getFuzzyTolerance(), 1e-12);
    // Compares vertex counts and end points in either direction, not the vertices between. Two
    // different paths with equal ends and counts therefore count as the same, which merely sends
    // the list down the other route.
    auto same = [](const LineString* a, const LineString* b) {
        const auto& pa = a->getPoints();
        const auto& pb = b->getPoints();
        if (pa.size() != pb.size())
            return false;
        return (pa.front() == pb.front() && pa.back() == pb.back()) ||
               (pa.front() == pb.back() && pa.back() == pb.front());
    };
    auto clean = [&](const TopoArc* arc, const Geometries::Point& point) {
        const Geometries::Envelope box(point.getX() - tolerance, point.getY() - tolerance,
                                       point.getX() + tolerance, point.getY() + tolerance);
        // Touching existing arcs is expected where a node already lies, so there the distance test
        // is skipped and just the duplicate test remains.
        const bool onNode = !m_topology->findTopoNode(point, tolerance).empty();
        for (TopoArc* other : m_topology->searchTopoArcs(box)) {
            if (same(other->getLineString(), arc->getLineString()))
                return false;
            if (onNode)
                continue;
            const auto& points = other->getLineString()->getPoints();
            for (std::size_t i = 0; i + 1 < points.size(); ++i)
                if (distanceToSegment(points[i], points[i + 1], point) <= tolerance)
                    return false;
        }
        return true;
    };
    // New arcs already checked, keyed by the exact coordinates of their first vertex. Each new
    // line looks up both of its ends, so a reversed copy is found too: (0,0)-(5,0) is stored under
    // (0,0), and (5,0)-(0,0) meets it through its last vertex.
    std::multimap<std::pair<double, double>, const LineString*> starts;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getLineString()->getPoints().empty())
            continue;
        if (!clean(arc, arc->getStartPoint()) || !clean(arc, arc->getEndPoint()))
            return false;
        const LineString* line = arc->getLineString();
        for (const Geometries::Point* end : {&line->getPoints().front(), &line->getPoints().back()}) {
            auto range = starts.equal_range(std::make_pair(end->getX(), end->getY()));
            for (auto it = range.first; it != range.second; ++it)
                if (same(it->second, line))
                    return false;
        }
        starts.insert(std::make_pair(std::make_pair(line->getPoints().front().getX(),
                                                    line->getPoints().front().getY()), line));
    }
    return true;
}

// Large lists drop the faces, change the arcs and build all polygons once at the end; smaller ones
// update the topology step by step. removeFirst is read in the large branch alone, so a caller
// with a smaller list must remove those arcs beforehand.
void PolygonSplitAggregate::insertArcsIntoTopology(ArcList& arcs, ArcList* removeFirst)
{
    if (arcs.size() >= kRebuildArcCount) {
        m_topology->clearNodeArcPolygons(false, false, true);
        if (removeFirst != nullptr)
            removeArcs(m_topology, *removeFirst, false);
        // endOnNodes has to run after the removal, as it tests the new arcs against the arcs that
        // remain.
        if (m_insertPrepared && endOnNodes(arcs)) {
            // The face references of the existing arcs are reset before the new arcs join and
            // buildTopoPolygon assigns faces afresh.
            for (TopoArc* arc : m_topology->getTopoArcs())
                TopologyUtil::setLeftRightPolygon(arc, nullptr);
            for (TopoArc* arc : arcs)
                m_topology->addTopoArc(arc, true, -1, -1);
        } else {
            if (removeFirst == nullptr)
                m_topology->setTopoBuilded(false);
            TopoUpdateInfo info = m_topology->updateInsertArc(arcs, true, kInsertRebuildRatio);
            m_topology->updateArcPostProcess(info);
        }
        m_topology->buildTopoPolygon();
        return;
    }
    if (m_insertPrepared && endOnNodes(arcs)) {
        ArcList added;
        for (TopoArc* arc : arcs) {
            TopoArc* kept = arc;
            // The pointer is read again after the call, so the nodes below are collected from what
            // the call left in it, and a null is dropped.
            m_topology->addTopoArc(kept, true, -1, -1);
            if (kept != nullptr)
                added.push_back(kept);
        }
        AlgorithmVectorT<TopoNode*> nodes = TopologyUtil::getNodesFromArcs(added);
        TopoUpdateInfo info;
        m_topology->updateInsertPreparedArc(added, nodes, info);
        m_topology->updateArcPostProcess(info);
    } else {
        TopoUpdateInfo info = m_topology->updateInsertArc(arcs, true, kInsertRebuildRatio);
        m_topology->updateArcPostProcess(info);
    }
}

// The guard lives until the return, so the precision stays at -1 through the post-process as well.
bool PolygonSplitAggregate::insertSplitTopoArcs(ArcList& arcs)
{
    if (arcs.empty())
        return false;
    PrecisionOff precision(m_topology);
    insertArcsIntoTopology(arcs, nullptr);
    return true;
}

// Records what cacTrueSplitArcs needs later: split nodes as rectangles of no size, and a clone of
// each polygon split while true skeleton splitting is off. The clone stays until
// clearSplitNodesRTree frees it.
void PolygonSplitAggregate::insertToSplitNodesRTree()
{
    if (!getDistinguishTrueSplitArc())
        return;
    NodeList nodes;
    getSplitNodes(nodes);
    for (const TopoNode* node : nodes) {
        const double xy[2] = {node->getPoint().getX(), node->getPoint().getY()};
        m_splitNodesRTree.insertRect(xy, xy, node);
    }
    if (!getTrueSplitSkeletonEnable() && getSourceTopoPolygon() != nullptr) {
        const Geometries::Polygon* polygon = getSourceTopoPolygon()->getPolygonWithIsland();
        if (polygon != nullptr)
            m_untrueSplitPolygons.push_back(polygon->clone());
    }
}

// Splits one polygon at once. The new arcs are computed before anything is removed, so a failed
// computation leaves the topology as it was. If no split is needed, success means that the source
// arcs were dealt with and nothing was inserted.
bool PolygonSplitAggregate::splitAggregate(bool removeAll)
{
    if (m_topology == nullptr || !getSourceTopoPolygonArcs())
        return false;
    ArcList arcs;
    if (!cacSplitTopoArcs(arcs)) {
        for (TopoArc*& arc : arcs)
            TopoArc::destroyArc(arc);
        return false;
    }
    if (!removeSourceTopoPolygonArcs(false, removeAll)) {
        // The arcs made from the skeleton lines belong to no topology yet.
        for (TopoArc*& arc : arcs)
            TopoArc::destroyArc(arc);
        return false;
    }
    if (!getNeedSplit())
        return true;
    const bool inserted = insertSplitTopoArcs(arcs);
    insertToSplitNodesRTree();
    return inserted;
}

// Does the same work as splitAggregate but just queues the arcs, so the topology keeps its state
// until postSplitAggregate. Finding no shared arc is no failure here.
bool PolygonSplitAggregate::preSplitAggregate(bool removeAll)
{
    if (m_topology == nullptr || !getSourceTopoPolygonArcs())
        return false;
    ArcList arcs;
    if (!cacSplitTopoArcs(arcs)) {
        for (TopoArc*& arc : arcs)
            TopoArc::destroyArc(arc);
        return false;
    }
    if (getNeedSplit()) {
        for (TopoArc* arc : arcs)
            m_insertArcs.push_back(arc);
        insertToSplitNodesRTree();
    }
    if (!m_removeSourceArc)
        return true;
    if (removeAll) {
        appendInnerArcs(m_sourceArcs, m_removeArcs);
    } else {
        ArcList others;
        cacBoundaryTopoArcs(m_sourceArcs, m_removeArcs, others);
    }
    return true;
}

bool PolygonSplitAggregate::postSplitAggregate()
{
    if (m_topology == nullptr)
        return false;
    // The same arc may come from both polygons it bounds.
    const ArcSet unique(m_removeArcs.begin(), m_removeArcs.end());
    m_removeArcs.clear();
    for (TopoArc* arc : unique)
        if (arc != nullptr)
            m_removeArcs.push_back(arc);

    // Below the threshold the removal happens now and the list is emptied. Above it the list is
    // passed on, so that the faces are cleared before the arcs are removed.
    if (m_insertArcs.size() < kRebuildArcCount) {
        removeArcs(m_topology, m_removeArcs, false);
        m_removeArcs.clear();
    }
    // False says that nothing was inserted; queued removals may already have been carried out
    // above.
    if (m_insertArcs.empty())
        return false;
    {
        PrecisionOff precision(m_topology);
        insertArcsIntoTopology(m_insertArcs, &m_removeArcs);
    }
    // Forgets the pointers without destroying arcs.
    clearArcs();
    return true;
}

} // namespace CartoKernel
} // namespace Vel
