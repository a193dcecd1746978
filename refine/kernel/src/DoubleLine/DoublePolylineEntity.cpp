// Closing arcs at the open ends of double lines.

#include <RefineKernel/DoubleLine/DoublePolylineEntity.h>

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

const double kEntityPi = 3.14159265358979323846;
// The segment search of a cut point: the nearest point is computed, so it
// lies on its segment only to rounding; a topology without a fuzzy
// tolerance still finds it.
const double kEntityLeastHitTolerance = 1e-6;

// A reach of 0 gives the single-point box under which an open node is indexed; a positive reach
// gives the square searched around an open end.
void entityBoxAround(const Point& p, double reach, double low[2], double high[2])
{
    low[0] = p.getX() - reach;
    low[1] = p.getY() - reach;
    high[0] = p.getX() + reach;
    high[1] = p.getY() + reach;
}

// A node with one spoke whose arc is not a loop.
TopoArc* entityDanglingArc(const TopoNode* node)
{
    if (node == nullptr || node->getArcSpokeSize() != 1)
        return nullptr;
    TopoArc* arc = node->getSpoke(0);
    // Loops are refused because both of their ends meet at one node. The point count is checked
    // here because entityInnerPoint reads the second point from either end without a check of its
    // own.
    if (arc == nullptr || arc->getStartNode() == arc->getEndNode() || arc->getPointsCount() < 2)
        return nullptr;
    return arc;
}

// The vertex of the arc next to the node.
const Point& entityInnerPoint(const TopoArc* arc, const TopoNode* node)
{
    // The node must be one of the arc's two ends: if it is not the start node it is taken to be
    // the end node, and the last point but one is returned.
    return arc->getStartNode() == node ? arc->getPoint(1) : arc->getPoint(arc->getPointsCount() - 2);
}

// A possible target for one open end. Candidates made by cacEntityPoint leave node null, since a
// cut point inside an arc has no node yet; serial comes from the node in one search and from the
// arc in the other.
struct EntityCandidate {
    double angle;
    std::uint64_t serial;
    TopoNode* node;
    Point point;
};

// Equal angles fall back to the serial, so the winner does not depend on the order in which a tree
// returns its hits.
bool entityCandidateBefore(const EntityCandidate& a, const EntityCandidate& b)
{
    if (a.angle != b.angle)
        return a.angle < b.angle;
    return a.serial < b.serial;
}

} // namespace

DoublePolylineEntity* DoublePolylineEntity::create()
{
    return new DoublePolylineEntity();
}

void DoublePolylineEntity::destroy(DoublePolylineEntity*& object)
{
    delete object;
    object = nullptr;
}

// The node tree stores positions in m_singleNodes, so both have to be emptied together; a stale
// position would point at the wrong node in the next run.
void DoublePolylineEntity::reset()
{
    m_linkedNodes.clear();
    m_singleArcs.clear();
    m_singleNodes.clear();
    m_singleNodeSet.clear();
    m_singleNodeTree.removeAll();
    m_arcTree.removeAll();
}

// The order matters: the node tree and the sorted arcs feed entitySingleArc, which joins pairs of
// open ends, and entityCutArc then tries the ends that found no partner. Without a topology the
// call just leaves the object cleared.
void DoublePolylineEntity::process()
{
    reset();
    if (m_topology == nullptr)
        return;
    buildSingleNodeTree();
    searchSingleArc();
    entitySingleArc();
    entityCutArc();
}

void DoublePolylineEntity::buildSingleNodeTree()
{
    if (m_topology == nullptr)
        return;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (entityDanglingArc(node) == nullptr)
            continue;
        double low[2];
        double high[2];
        entityBoxAround(node->getPoint(), 0.0, low, high);
        // The stored value is the position the node is about to take, so the insertion has to come
        // before the push_back.
        m_singleNodeTree.insertRect(low, high, static_cast<std::uint64_t>(m_singleNodes.size()));
        m_singleNodes.push_back(node);
        m_singleNodeSet.insert(node);
    }
}

void DoublePolylineEntity::buildArcTree()
{
    if (m_topology == nullptr)
        return;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        // Layer -1 is what creatNewArc gives to closing arcs, so an open end is not cut against an
        // arc that was itself added to close another end.
        if (arc == nullptr || arc->getLayerID() == -1)
            continue;
        const Geometries::Envelope box = arc->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        m_arcTree.insertRect(low, high, arc);
    }
}

void DoublePolylineEntity::searchSingleArc()
{
    if (m_topology == nullptr)
        return;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getStartNode() == arc->getEndNode())
            continue;
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        // One open end is enough for the arc to be listed; entitySingleArc checks its two ends
        // separately later.
        if ((start != nullptr && start->getArcSpokeSize() == 1) || (end != nullptr && end->getArcSpokeSize() == 1))
            m_singleArcs.emplace_back(arc, arc->getLineString()->getLength());
    }
    // Equal lengths keep the arcs' list order.
    std::stable_sort(m_singleArcs.begin(), m_singleArcs.end(),
                     [](const std::pair<TopoArc*, double>& a, const std::pair<TopoArc*, double>& b) {
                         // Longest first: entitySingleArc follows this order, so long arcs choose
                         // their partners before short ones do.
                         return a.second > b.second;
                     });
}

// Returns the arc of a node that is still open and fills the search box around it. The box is
// written only when an arc is returned, so callers must test the result before they search.
const TopoArc* DoublePolylineEntity::openEnd(const TopoNode* node, double low[2], double high[2]) const
{
    // This lookup compares the pointer alone and comes before the node is read, because a node
    // linked earlier may have been merged away by a topology update.
    if (m_linkedNodes.count(node) != 0)
        return nullptr;
    const TopoArc* own = entityDanglingArc(node);
    if (own != nullptr)
        entityBoxAround(node->getPoint(), m_distanceEpsilon, low, high);
    return own;
}

// Finds the open end that best continues as the other side of the same double line: among the open
// nodes in the box, the one whose arc runs most nearly in the same direction. The angle decides,
// not the distance.
bool DoublePolylineEntity::cacEntityNode(TopoNode* node, TopoNode*& partner)
{
    double low[2];
    double high[2];
    const TopoArc* own = openEnd(node, low, high);
    if (own == nullptr)
        return false;
    std::vector<std::uint64_t> hits;
    m_singleNodeTree.searchRect(low, high, hits);
    if (hits.empty())
        return false;
    const Point& at = node->getPoint();
    const Point& inner = entityInnerPoint(own, node);
    std::vector<EntityCandidate> candidates;
    for (std::uint64_t hit : hits) {
        TopoNode* other = m_singleNodes[hit];
        // The node is in the tree itself and so turns up in its own search.
        if (other == node || m_linkedNodes.count(other) != 0)
            continue;
        const TopoArc* arc = entityDanglingArc(other);
        // The far end of the same arc is passed over, since joining it would close the arc onto
        // itself.
        if (arc == nullptr || arc == own)
            continue;
        // Both directions run from the open end to the next vertex inwards. Two sides that stop
        // next to each other give an angle near 0, while two lines that meet head on give one near
        // pi and are refused below.
        const double angle = GeometryAlgorithm::cacAngle(at, inner, other->getPoint(), entityInnerPoint(arc, other),
                                                         GeometryAlgorithm::GeoALG_ZERO);
        candidates.push_back(EntityCandidate{angle, other->getSerial(), other, other->getPoint()});
    }
    if (candidates.empty())
        return false;
    std::sort(candidates.begin(), candidates.end(), entityCandidateBefore);
    // Written as a negated comparison so that an angle that is not a number is refused too.
    if (!(candidates.front().angle < m_angleEpsilon))
        return false;
    partner = candidates.front().node;
    return true;
}

void DoublePolylineEntity::creatNewArc(const Point& from, const Point& to, TopoArc*& arc) const
{
    // The -1 layer is the mark that buildArcTree looks for when it skips closing arcs.
    arc->setLayerID(-1);
    arc->setID(-1);
    arc->addPoint(from);
    arc->addPoint(to);
    arc->setStartPoint(from);
    arc->setEndPoint(to);
}

bool DoublePolylineEntity::cacNearestPoint(const Point& point, const TopoArc* arc, Point& nearest) const
{
    if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(point, arc->getLineString(), nearest, true))
        return false;
    // cacPtDist with false returns the squared distance, so the limit is squared as well: with a
    // limit of 5, a distance of 4 compares 16 with 25.
    return GeometryAlgorithm::cacPtDist(point, nearest, false) < m_distanceEpsilon * m_distanceEpsilon;
}

// Hands the whole batch to the topology in one update. The post-processing needs the info returned
// by the insertion, and the list is emptied afterwards so that the same arcs are not inserted
// twice.
void DoublePolylineEntity::insertArcs(std::vector<TopoArc*>& arcs)
{
    if (arcs.empty())
        return;
    Algorithm::AlgorithmVectorT<TopoArc*> list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    // 0.2: the share of new arcs beyond which the update rebuilds every face.
    Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(list, true, 0.2);
    m_topology->updateArcPostProcess(info);
    arcs.clear();
}

// Closing arcs are collected first and inserted after the loop, so spoke counts and node pointers
// stay as they were while partners are being chosen.
void DoublePolylineEntity::entitySingleArc()
{
    if (m_topology == nullptr || m_singleArcs.empty())
        return;
    std::vector<TopoArc*> made;
    for (const auto& entry : m_singleArcs) {
        TopoArc* arc = entry.first;
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr || node->getArcSpokeSize() != 1)
                continue;
            TopoNode* partner = nullptr;
            if (!cacEntityNode(node, partner))
                continue;
            TopoArc* closing = TopoArc::createArc();
            creatNewArc(node->getPoint(), partner->getPoint(), closing);
            // Both ends are marked at once; when the partner's own arc comes up, openEnd refuses
            // it and no second arc is laid over the first.
            m_linkedNodes.insert(node);
            m_linkedNodes.insert(partner);
            made.push_back(closing);
        }
    }
    insertArcs(made);
}

// Finds a point on a nearby arc where an open end can be tied in. The arc has to run roughly
// parallel to the open one, in either direction.
bool DoublePolylineEntity::cacEntityPoint(TopoNode* node, Point& point)
{
    double low[2];
    double high[2];
    const TopoArc* own = openEnd(node, low, high);
    if (own == nullptr)
        return false;
    std::vector<TopoArc*> hits;
    m_arcTree.searchRect(low, high, hits);
    if (hits.empty())
        return false;

    // The open arc and the arcs that meet at its far node are left out, so the end is not tied
    // back to its own line or to a direct neighbour of it.
    std::vector<const TopoArc*> excluded(1, own);
    if (const TopoNode* far = own->getStartNode() == node ? own->getEndNode() : own->getStartNode())
        excluded.insert(excluded.end(), far->getArcSpokes().begin(), far->getArcSpokes().end());

    const Point& at = node->getPoint();
    const Point& inner = entityInnerPoint(own, node);
    const double tolerance = std::max(m_topology->getFuzzyTolerance(), kEntityLeastHitTolerance);
    std::vector<EntityCandidate> candidates;
    for (TopoArc* arc : hits) {
        if (arc == nullptr || arc->getLineString() == nullptr
            || std::find(excluded.begin(), excluded.end(), arc) != excluded.end())
            continue;
        Point nearest;
        if (!cacNearestPoint(at, arc, nearest))
            continue;
        int segment = -1;
        Point hit;
        double distance = 0.0;
        if (!GeometryAlgorithm::hitOutline(arc->getLineString(), nearest, tolerance, &hit, &segment, &distance, false,
                                           true, true, GeometryAlgorithm::GeoALG_ZERO)
            || segment < 0)
            continue;
        const std::size_t k = static_cast<std::size_t>(segment);
        // The segment's end point is read below, so a segment index without a following vertex is
        // dropped.
        if (k + 1 >= arc->getPointsCount())
            continue;
        const double angle = GeometryAlgorithm::cacAngle(at, inner, arc->getPoint(k), arc->getPoint(k + 1),
                                                         GeometryAlgorithm::GeoALG_ZERO);
        candidates.push_back(EntityCandidate{angle, arc->getSerial(), nullptr, nearest});
    }
    if (candidates.empty())
        return false;
    std::sort(candidates.begin(), candidates.end(), entityCandidateBefore);
    const EntityCandidate& first = candidates.front();
    // A segment may be stored in either direction, so an angle near pi counts as parallel too.
    // With a limit of 0.5, an angle of 3.0 passes because pi - 3.0 is about 0.14.
    if (!(m_angleEpsilon > first.angle || m_angleEpsilon > kEntityPi - first.angle))
        return false;
    point = first.point;
    return true;
}

void DoublePolylineEntity::entityCutArc()
{
    if (m_topology == nullptr || !m_cutMode)
        return;
    // Built at this point, after entitySingleArc has inserted its arcs, so that the tree holds the
    // arcs as they stand after that update.
    buildArcTree();
    std::vector<TopoArc*> made;
    for (TopoNode* node : m_singleNodeSet) {
        // A closed end is recognised by identity before it is looked at: the
        // update that closed it may have joined its node away.
        if (m_linkedNodes.count(node) != 0)
            continue;
        Point cut;
        if (!cacEntityPoint(node, cut))
            continue;
        TopoArc* arc = TopoArc::createArc();
        creatNewArc(node->getPoint(), cut, arc);
        // Just this node is marked: the other end of the new arc is a point on an existing arc,
        // not an open node.
        m_linkedNodes.insert(node);
        made.push_back(arc);
    }
    insertArcs(made);
}

} // namespace RefineKernel
} // namespace Vel
