// PolygonSplit: the skeleton lines of the source polygon. One split node
// gives a main skeleton line or a direction line; otherwise the boundary
// arcs, merged from split node to split node, are triangulated each with
// its own value and the skeleton of the inside triangles is extracted,
// trimmed, pruned and repaired.

#include <CartoKernel/split/PolygonSplit.h>

#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "BoundaryArcs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::PolygonSkeletonExtractor;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TopoPolygon;
using Algorithm::Topology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;
using Geometries::Polygon;
using SplitArcs::boundaryArcs;
using SplitArcs::isNetPolygon;

namespace {

const double kPi = 3.14159265358979323846;
// Skeleton mode of the triangulation while the multi-arc skeleton is made.
const unsigned char kSkeletonMode = 4;
// The tiny flat triangle test of the inside triangles.
const unsigned char kFlatTypeBits = 2;
const double kFlatLengthRatio = 1.1;
// Bit of a triangle removed by the same-arc trimming.
const int kTrimmedBit = 2;
// An end arc continues an outside arc when the two differ from a straight
// line by less than this.
const double kInLineAngle = kPi / 6;
// Upper bounds of the loops that shrink the skeleton one step at a time.
const std::size_t kMaxPruneRounds = 100000;
const std::size_t kMaxThinRounds = 100000;

// The box is a square reaching grow to each side of the point. With 0 it shrinks to the point
// itself, so point (5, 7) gives the box (5, 7, 5, 7) and a search with it asks for what lies
// exactly there.
Envelope pointBox(const Point& point, double grow)
{
    return Envelope(point.getX() - grow, point.getY() - grow, point.getX() + grow, point.getY() + grow);
}

// The vertex of the arc next to one of its end nodes: the second-to-last
// vertex at the end node, otherwise the second vertex.
const Point& vertexNextTo(const TopoArc* arc, const TopoNode* node)
{
    // The arc needs at least two vertices, or both indexes below leave the list; the callers check
    // this first. On a closed arc, whose two ends are the same node, the end test comes first and
    // the second-to-last vertex is returned.
    const std::size_t count = arc->getPointsCount();
    if (arc->getEndNode() == node)
        return arc->getPoint(count - 2);
    return arc->getPoint(1);
}

// Copies the arcs with their end nodes into a new topology. Each copied
// node keeps, in their order, the copies of its spokes that are listed.
// The copy is read through its lists only (the pseudo-node pass joins
// arcs without searching an index, the triangulation takes the arc list),
// so its arcs and nodes enter as build input: the indexes are packed from
// the lists should anything ask them, instead of taking every copy one by
// one.
Topology* copyArcsToTopology(const AlgorithmVectorT<TopoArc*>& arcs, PolygonSplit::ArcCopyMap& copies)
{
    Topology* topology = Topology::createTopology();
    // The end nodes once each in creation order, sorted by the serials
    // kept beside them rather than read from the nodes at every step.
    std::vector<std::pair<std::uint64_t, TopoNode*> > ends;
    // Each arc contributes up to two end nodes, and a node shared by several arcs is listed once
    // per arc here. Null arcs and null ends are left out, so the node lookups below have to deal
    // with arcs that lack an end.
    ends.reserve(2 * arcs.size());
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr)
                ends.push_back(std::make_pair(node->getSerial(), node));
    }
    const std::vector<TopoNode*> nodes = SplitArcs::inCreationOrder(ends);
    topology->beginBuildInput();
    // Looked up only, never walked.
    std::unordered_map<const TopoNode*, TopoNode*> nodeCopies;
    nodeCopies.reserve(nodes.size());
    for (TopoNode* node : nodes) {
        // All nodes are cloned before any arc, because an arc copy is wired to the copies of its
        // end nodes as soon as it is made.
        TopoNode* copy = node->clone();
        nodeCopies[node] = copy;
        topology->addTopoNodeDirectly(copy);
    }
    // The copies made here are looked up in a hash map; the map handed
    // back takes them at the end in creation order of their sources.
    const bool given = !copies.empty();
    std::unordered_map<const TopoArc*, TopoArc*> made;
    made.reserve(arcs.size());
    std::vector<std::pair<std::uint64_t, std::pair<TopoArc*, TopoArc*> > > entries;
    entries.reserve(arcs.size());
    for (TopoArc* arc : arcs) {
        // A map that arrives with entries means some arcs were copied earlier; those are not
        // copied again, and their earlier copies are picked up when the spokes are wired below.
        if (arc == nullptr || (given && copies.count(arc) != 0))
            continue;
        // The empty entry reserves the arc's place. An arc listed twice fails to insert the second
        // time and is skipped, so it gets one copy and not two lying on top of each other.
        const auto entry = made.emplace(arc, nullptr);
        if (!entry.second)
            continue;
        TopoArc* copy = arc->clone();
        entry.first->second = copy;
        entries.push_back(std::make_pair(arc->getSerial(), std::make_pair(arc, copy)));
        // The clone is pointed at the node copies, so the new topology does not hang on the
        // source's nodes. A closed arc gets the same node copy at both ends, and a missing end
        // stays null.
        copy->setStartNode(arc->getStartNode() != nullptr ? nodeCopies[arc->getStartNode()] : nullptr);
        copy->setEndNode(arc->getEndNode() != nullptr ? nodeCopies[arc->getEndNode()] : nullptr);
        topology->addTopoArcDirectly(copy);
        // Whoever needs the polygons beside an arc has to read them from the source arc:
        // collectArcWeights goes back through the copies map for that reason.
        Algorithm::TopologyUtil::setTopoPolygonNull(copy);
    }
    topology->endBuildInput();
    // Sorting by serial makes the order of insertion independent of the order in the arc list. The
    // hint at the end of the map affects speed alone; a wrong hint still inserts correctly.
    std::sort(entries.begin(), entries.end(),
              [](const std::pair<std::uint64_t, std::pair<TopoArc*, TopoArc*> >& a,
                 const std::pair<std::uint64_t, std::pair<TopoArc*, TopoArc*> >& b) { return a.first < b.first; });
    for (const auto& entry : entries)
        copies.emplace_hint(copies.end(), entry.second.first, entry.second.second);
    for (TopoNode* node : nodes) {
        TopoNode* copy = nodeCopies[node];
        // The spoke list is emptied and rebuilt, so that it holds arc copies and no source arcs.
        // Spokes of the source node that were not in the arc list have no copy and drop out, which
        // can leave a node copy with fewer spokes than its source.
        copy->clearArcSpokes();
        for (TopoArc* spoke : node->getArcSpokes()) {
            const auto found = made.find(spoke);
            if (found != made.end()) {
                copy->addArcSpoke(found->second);
                continue;
            }
            if (!given)
                continue;
            const auto earlier = copies.find(spoke);
            if (earlier != copies.end())
                copy->addArcSpoke(earlier->second);
        }
    }
    return topology;
}

// The triangle with one or two corners on split nodes lies between one
// boundary arc and itself (see flagDelaunayTopology).
bool isSameArcTriangle(const TriTopoPolygon* triangle, const std::vector<int>& corners, Topology* boundary,
                       const PolygonSplit::ArcValueMap& values)
{
    // An arc missing from the map reads as 0, the same value as the arc in slot 0, so the map has
    // to hold every arc of the boundary for the lookups below to be unambiguous.
    auto valueOf = [&values](TopoArc* arc) {
        const auto found = values.find(arc);
        return found == values.end() ? 0.0 : found->second;
    };
    auto firstArcWithValue = [&](double value) -> TopoArc* {
        // The values number the list's slots, one each
        // (buildDelaunayTopologyWithArcs), so the slot of the value holds
        // the one arc of that value; the walk is for a list numbered
        // otherwise.
        const AlgorithmVectorT<TopoArc*>& arcs = boundary->getTopoArcs();
        // The range test comes before the conversion because turning a negative, oversized or NaN
        // double into an integer is undefined; a NaN fails both comparisons. For a fractional
        // value such as 2.5 the slot is 2, which does not compare equal to 2.5, and the lookup
        // falls back to the walk.
        if (value >= 0 && value < static_cast<double>(arcs.size())) {
            const std::size_t slot = static_cast<std::size_t>(value);
            if (static_cast<double>(slot) == value && arcs[slot] != nullptr && valueOf(arcs[slot]) == value)
                return arcs[slot];
        }
        for (TopoArc* arc : arcs)
            if (arc != nullptr && valueOf(arc) == value)
                return arc;
        return nullptr;
    };
    // One corner on a split node: the values of the two other corners are compared, not that of
    // the split corner, since several arcs meet there and its value need not be the one of this
    // arc. For k = 0 the others are 2 and 1, for k = 1 they are 0 and 2, for k = 2 they are 0 and
    // 1.
    if (corners.size() == 1) {
        const int k = corners[0];
        const int first = k == 0 ? 2 : 0;
        const int second = k == 0 ? 1 : (k == 1 ? 2 : 1);
        TopoArc* a = firstArcWithValue(triangle->getNode(first)->getAttribute());
        TopoArc* b = firstArcWithValue(triangle->getNode(second)->getAttribute());
        if (a == nullptr || a != b)
            return false;
        const Point& p = triangle->getNode(k)->getPoint();
        // Equal values are not enough: the split corner must also be an end of that arc. Otherwise
        // the triangle spans from the arc to some other part of the boundary and has to stay in
        // the skeleton.
        return a->getStartPoint() == p || a->getEndPoint() == p;
    }
    if (corners.size() == 2) {
        // The corner indexes sum to 3, so the remaining one is the difference: corners 0 and 2
        // leave 1.
        const int third = 3 - corners[0] - corners[1];
        TopoArc* a = firstArcWithValue(triangle->getNode(third)->getAttribute());
        if (a == nullptr)
            return false;
        const Point& p1 = triangle->getNode(corners[0])->getPoint();
        const Point& p2 = triangle->getNode(corners[1])->getPoint();
        // The arc of the remaining corner must join the two split corners, in either direction.
        // The triangle then sits in the bend of that one arc.
        return (a->getStartPoint() == p1 && a->getEndPoint() == p2) ||
            (a->getStartPoint() == p2 && a->getEndPoint() == p1);
    }
    // With no split corner the caller has already compared the three values, and with three there
    // is no corner left whose value names a single arc. Both cases keep the triangle.
    return false;
}

// Removes the vertices of the arc that, three or more in a row, fall into
// (or on the edge lines of) one flagged triangle. True when any went.
bool thinSameTriangleVertices(TopoArc* arc, DelaunayTopology* triangulation, double squaredTolerance)
{
    // An arc of two vertices has no inner vertex to give up. The caller repeats this method until
    // it returns false, and each true result means that at least one vertex went, so the
    // repetition comes to an end.
    LineString* line = arc->getLineString();
    if (line == nullptr || line->getPointsCount() <= 2)
        return false;
    // The map is ordered by address, which differs from run to run. The separate order list keeps
    // the triangles as they were first met along the arc, and the marking below walks that list.
    std::map<const TriTopoPolygon*, std::vector<std::size_t> > recorded;
    std::vector<const TriTopoPolygon*> order;
    for (std::size_t i = 0; i < line->getPointsCount(); ++i) {
        const Point& p = line->getPoint(i);
        for (TriTopoPolygon* triangle : triangulation->getTriTopoPolygons(pointBox(p, 0))) {
            // Triangles without the flag are ignored: those outside the polygon, and also those
            // that flagDelaunayTopology took out when trimming.
            if (triangle == nullptr || !triangle->getFlag() || triangle->getNodesSize() < 3)
                continue;
            bool hit = triangle->isInteriorPoint(p);
            static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
            // A vertex close to an edge counts as a hit for that triangle too, so one vertex can
            // be recorded for several neighbouring triangles. The comparison is strict, so with a
            // tolerance of 0 the edge test accepts nothing.
            for (int e = 0; e < 3 && !hit; ++e)
                hit = GeometryAlgorithm::cacPtDistToLine(triangle->getNode(kEdges[e][0])->getPoint(),
                                                         triangle->getNode(kEdges[e][1])->getPoint(), p, true,
                                                         false, 0) < squaredTolerance;
            if (hit) {
                std::vector<std::size_t>& list = recorded[triangle];
                if (list.empty())
                    order.push_back(triangle);
                list.push_back(i);
            }
        }
    }
    std::vector<bool> marked(line->getPointsCount(), false);
    bool any = false;
    for (const TriTopoPolygon* triangle : order) {
        const std::vector<std::size_t>& list = recorded[triangle];
        // Two vertices in a triangle have nothing between them that could be dropped.
        if (list.size() <= 2)
            continue;
        const std::size_t lo = *std::min_element(list.begin(), list.end());
        const std::size_t hi = *std::max_element(list.begin(), list.end());
        // The indexes must form an unbroken run. Vertices 3, 4, 5 give 5 - 3 + 1 = 3, equal to the
        // count, and vertex 4 is dropped. Vertices 3, 4, 6 give 4 against a count of 3: the line
        // leaves the triangle and comes back, and it is left as it is.
        if (hi - lo + 1 != list.size())
            continue;
        // The first and last vertex of a run stay. The first and last vertex of the whole arc
        // therefore cannot be marked, and the arc keeps meeting its end nodes.
        for (std::size_t i = lo + 1; i < hi; ++i) {
            marked[i] = true;
            any = true;
        }
    }
    if (!any)
        return false;
    Geometries::GeoVectorT<Point> kept;
    for (std::size_t i = 0; i < line->getPointsCount(); ++i)
        if (!marked[i])
            kept.push_back(line->getPoint(i));
    // The reduced list is written into the arc's own line, so the skeleton topology sees the
    // change without replacing the arc.
    line->getPoints() = kept;
    return true;
}

} // namespace

// The line from the start of the ring's first arc to the ring vertex
// farthest from the ring's first vertex, through the polygon's triangles.
static LineString* directionSkeletonLine(const TopoPolygon* polygon, double tinyScale)
{
    const Polygon* shape = polygon->getPolygonWithIsland();
    if (shape == nullptr || shape->getExteriorRing() == nullptr || polygon->getTopoArcs().empty() ||
        polygon->getTopoArcs()[0] == nullptr || polygon->getTopoArcs()[0]->getStartNode() == nullptr)
        return nullptr;
    // The start is taken from the arc's node while the distances below are measured from ring
    // vertex 0. Both points are copied, as they are used after the search.
    const Point start = polygon->getTopoArcs()[0]->getStartNode()->getPoint();
    const Geometries::LinearRing* ring = shape->getExteriorRing();
    if (ring->getPointsCount() == 0)
        return nullptr;
    const Point& first = ring->getPoint(0);
    Point far = first;
    double best = -1;
    for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i) {
        const double d = GeometryAlgorithm::cacPtDist(first, ring->getPoint(i), false);
        // Starting from -1 lets vertex 0, at distance 0, be accepted, so a point is found even
        // when all vertices coincide. The strict comparison keeps the first of equally far
        // vertices. For the ring (0, 0), (4, 0), (4, 3), (0, 3) the distances are 0, 4, 5, 3 and
        // (4, 3) is chosen.
        if (d > best) {
            best = d;
            far = ring->getPoint(i);
        }
    }
    // This triangulation is local and goes away on return; m_delaunayTopology is not touched. The
    // whole outline enters with the single value -1, as there are no separate arcs to tell apart
    // here.
    DelaunayTopology triangulation;
    triangulation.setTriangleSkeletonMode(kSkeletonMode);
    triangulation.addGeometry(shape, -1, true, false);
    triangulation.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
    // The inside flags are set first, then the tiny flat triangles are treated, and the extraction
    // comes last because it works on the triangles as flagged by these two steps.
    TriangleGenerate::setTriangleFlagInGeometry(&triangulation, shape, true);
    triangulation.setTinyFlatTriangleFlag(true, false, kFlatTypeBits, tinyScale, kFlatLengthRatio);
    // The caller takes over the returned line, which may be null.
    return PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(&triangulation, start, far, false);
}

std::size_t PolygonSplit::SplitPointHash::operator()(const std::pair<double, double>& p) const
{
    // std::hash<double> hashes 0.0 and -0.0 alike, as == matches them.
    const std::hash<double> h;
    const std::size_t seed = h(p.first);
    // The second hash is mixed with shifted copies of the first instead of a plain exclusive or,
    // under which (1, 2) and (2, 1) would collide and any point with equal coordinates would hash
    // to 0.
    return seed ^ (h(p.second) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Fills the exact-point map and the ordered list that findSplitNode and splitNodeTree read. It
// appends without clearing, and it has to run before the multi-arc skeleton, which asks for split
// nodes by point.
void PolygonSplit::indexSplitNodes()
{
    for (const TopoNode* node : m_splitNodes) {
        m_splitNodeOrder.push_back(node);
        if (std::isnan(node->getPoint().getX()) || std::isnan(node->getPoint().getY()))
            m_splitNodeNaN = true;
        // The first node at a point claims the entry. When a second, different node has the same
        // coordinates the entry is set to null, which marks the point as shared: it still counts
        // as a split node position, but findSplitNode must ask the tree which node to return.
        const auto entry = m_splitNodeAt.emplace(std::make_pair(node->getPoint().getX(), node->getPoint().getY()), node);
        if (!entry.second && entry.first->second != node)
            entry.first->second = nullptr;
    }
}

// The tree is filled on first use and not when the nodes are indexed, since most lookups are
// answered by the map. m_splitNodeTreeFilled counts the nodes already inserted, so a later call
// adds just those appended since and inserts none twice.
PolygonSplit::NodeTree& PolygonSplit::splitNodeTree() const
{
    for (; m_splitNodeTreeFilled < m_splitNodeOrder.size(); ++m_splitNodeTreeFilled) {
        const Point& p = m_splitNodeOrder[m_splitNodeTreeFilled]->getPoint();
        const double xy[2] = {p.getX(), p.getY()};
        m_splitNodeRTree.insertRect(xy, xy, m_splitNodeOrder[m_splitNodeTreeFilled]);
    }
    return m_splitNodeRTree;
}

// Answers from the hash map when it can and from the tree otherwise. A point absent from the map
// gives null at once; a point with one node gives that node; a point shared by several nodes, or
// any NaN involved, goes on to the tree, where the first hit is taken.
const TopoNode* PolygonSplit::findSplitNode(const Point& point) const
{
    // The tree matches a point to the nodes of equal coordinates; a NaN,
    // which it matches to any value, is left to the tree.
    if (!m_splitNodeNaN && !std::isnan(point.getX()) && !std::isnan(point.getY())) {
        // A NaN coordinate is not equal to itself, so such a key could not be found in the map
        // again. That is why a single NaN among the split nodes switches the map off for all
        // lookups.
        const auto found = m_splitNodeAt.find(std::make_pair(point.getX(), point.getY()));
        if (found == m_splitNodeAt.end())
            return nullptr;
        if (found->second != nullptr)
            return found->second;
    }
    const double lo[2] = {point.getX(), point.getY()};
    const std::vector<const TopoNode*> all = splitNodeTree().searchRect(lo, lo);
    return all.empty() ? nullptr : all.front();
}

// Chooses the route by the number of split nodes and leaves the result in m_skeletonLines. The
// single-node route makes the lines first and builds the topology from them; the multi-arc route
// builds and repairs the topology first and takes the lines from it at the end.
void PolygonSplit::calcSkeletonLines()
{
    if (m_sourcePolygon == nullptr)
        return;
    // The split nodes are counted right after this call, so it has to come first.
    getNeighborNodes();
    const std::size_t n = m_splitNodes.size();
    if (n == 0 || !isSplitInNodeCountCondition() || (m_polylineSplitPolygon && n == 1)) {
        m_needSplit = false;
        return;
    }
    if (n == 1) {
        // Results 1 and 2 end the work here, with or without lines. Result 0 means that one split
        // node is not handled as a simple case, and the multi-arc route below takes over.
        const char result = calcSingleArcPolygonSkeleton();
        if (result == 1 || result == 2) {
            // Without any line the method leaves before m_needSplit is changed and before a
            // skeleton topology is made.
            if (m_skeletonLines.empty())
                return;
            m_needSplit = false;
            buildSketelonTopology(m_skeletonLines);
            return;
        }
    }
    indexSplitNodes();
    calcMultiArcPolygonSkeleton();
    // Trimming can cut away the triangles that led the skeleton to a split node. If any split node
    // is left without a skeleton node, everything is computed again with trimming off. In that
    // second run calcMultiArcPolygonSkeleton also prunes loose ends, since the switch it tests is
    // now false.
    if (m_trimSameArcTriangle && !isAllNeighborNodeRelateArc()) {
        m_trimSameArcTriangle = false;
        // Building the topology adds to what is there, so the lines of the first run have to be
        // removed or they would mix with those of the second.
        if (m_skeletonTopology != nullptr)
            m_skeletonTopology->clear(false);
        calcMultiArcPolygonSkeleton();
        m_messages.push_back(kRetryMessage);
        m_trimSameArcTriangle = true;
    }
    // Both repairs change the skeleton topology in place and so must run before the lines are
    // cloned. The second also reads the triangulation, which therefore has to live until then.
    repairSmallAngle();
    repairArcInSameTriTopoPolygon();
    if (m_skeletonTopology == nullptr)
        return;
    // The list gets clones, so the lines in it do not depend on the life of the topology's arcs.
    for (const TopoArc* arc : m_skeletonTopology->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            m_skeletonLines.push_back(arc->getLineString()->clone());
    // No later step reads the triangulation: its memory goes back now, for
    // the pieces and the entity lists to build in, rather than at the reset.
    if (m_delaunayTopology != nullptr)
        m_delaunayTopology->clear(true);
}

// Handles a polygon with exactly one split node. Returns 1 when that node has a single spoke and a
// main skeleton was tried, 2 when a direction line was tried, and 0 when the multi-arc route
// should do the work. Results 1 and 2 say nothing about success: m_skeletonLines may still be
// empty.
char PolygonSplit::calcSingleArcPolygonSkeleton()
{
    const TopoNode* node = *m_splitNodes.begin();
    if (node->getArcSpokeSize() == 1) {
        const Polygon* shape = m_sourcePolygon->getPolygonWithIsland();
        if (shape == nullptr)
            return 1;
        // A polygon with holes can need several lines running around them, so it goes to the
        // general extraction; one without holes is reduced to its main line.
        Geometry* result = shape->getInteriorRingsCount() > 0
            ? static_cast<Geometry*>(PolygonSkeletonExtractor::extractSkeletonLines(static_cast<const Geometry*>(shape)))
            : PolygonSkeletonExtractor::extractMainSkeletonLine2(shape);
        if (result != nullptr) {
            Geometries::GeoVectorT<const LineString*> lines;
            Algorithm::GeometryUtil::getLineString(static_cast<const Geometry*>(result), lines);
            for (const LineString* line : lines)
                m_skeletonLines.push_back(line->clone());
            // The collected pointers lead into the result, so it is destroyed after all its lines
            // have been cloned.
            GeometryFactory::destoryGeometry(result);
        }
        return 1;
    }
    bool anyPasses = false;
    for (const TopoNode* ringNode : m_sourcePolygon->getTopoNodes())
        if (ringNode != nullptr && passesSplitNodeFilter(ringNode))
            anyPasses = true;
    // Islands matter when no ring node passes the split node filter. An island made of one closed
    // arc, whose only node has further spokes, has something else attached to it; a single
    // direction line would ignore that, so the decision is handed back with 0.
    if (!anyPasses && isNetPolygon(m_sourcePolygon)) {
        const NetPolygon* net = static_cast<const NetPolygon*>(m_sourcePolygon);
        for (const Algorithm::IslandPolygon* island : net->getIslandPolygons()) {
            if (island == nullptr || island->getArcsSize() != 1)
                continue;
            const AlgorithmVectorT<TopoNode*> nodes = island->getTopoNodes();
            if (nodes.size() == 1 && nodes[0]->getArcSpokeSize() > 1)
                return 0;
        }
    }
    LineString* line = directionSkeletonLine(m_sourcePolygon, m_tinyTriangleAreaScale);
    // The line goes into the list as it is, without a clone, and the list holds it from here on.
    if (line != nullptr)
        m_skeletonLines.push_back(line);
    return 2;
}

// Runs one complete pass: triangulate the merged boundary arcs, optionally weight and trim,
// extract the skeleton and build the skeleton topology. It can be called again for the retry,
// because the triangulation is cleared at the start and calcSkeletonLines clears the skeleton
// topology in between.
void PolygonSplit::calcMultiArcPolygonSkeleton()
{
    ArcValueMap values;
    ArcCopyMap copies;
    Topology* boundary = buildDelaunayTopologyWithArcs(values, copies);
    AlgorithmVectorT<double> labels;
    AlgorithmVectorT<double> weights;
    if (m_weightSplitArc)
        collectArcWeights(values, copies, labels, weights);
    // The mode is changed just for this pass. Both ways out below put the old one back, and a new
    // early return would have to do the same.
    const unsigned char mode = m_delaunayTopology->getTriangleSkeletonMode();
    m_delaunayTopology->setTriangleSkeletonMode(kSkeletonMode);
    // Trimming needs the boundary arcs and their values, so it happens before these are released,
    // and before the extraction that is to ignore the trimmed triangles.
    if (m_trimSameArcTriangle)
        flagDelaunayTopology(boundary, values);
    // Both maps hold pointers to arcs of the boundary topology. They are emptied before it is
    // destroyed, so no dangling pointer stays behind; the labels and weights are plain numbers and
    // remain usable.
    values.clear();
    copies.clear();
    Topology::destroyTopology(boundary);
    MultiLineString* result = m_weightSplitArc
        ? PolygonSkeletonExtractor::extractSkeletonLines(m_delaunayTopology, labels, weights, true, true)
        : PolygonSkeletonExtractor::extractSkeletonLines(m_delaunayTopology, true, true);
    if (result != nullptr && result->isEmpty()) {
        GeometryFactory::destoryGeometry(result);
        result = nullptr;
    }
    // A polygon of two arcs can be so narrow that no skeleton comes out of its triangles. It still
    // gets one line joining its two nodes, wrapped in a collection so that the code below needs no
    // second path.
    if (result == nullptr && m_sourcePolygon->getTopoArcs().size() == 2) {
        LineString* line = twoArcLine();
        if (line != nullptr) {
            result = GeometryFactory::createMultiLineString();
            result->addLineString(line, true);
        }
    }
    // With no line at all the polygon is reported as not to be split, and the skeleton topology is
    // left as it was.
    if (result == nullptr) {
        m_needSplit = false;
        m_delaunayTopology->setTriangleSkeletonMode(mode);
        return;
    }
    buildSketelonTopology(result);
    // This must follow the building step, which has taken the line strings out of the collection;
    // what is freed here is the collection and whatever was left in it.
    GeometryFactory::destoryGeometry(result);
    joinSplitNodes();
    m_delaunayTopology->setTriangleSkeletonMode(mode);
    // Without trimming, the triangles inside the bends of a single arc also send out branches that
    // end at no split node. They are pruned here; with trimming on, those triangles were taken out
    // beforehand.
    if (!m_trimSameArcTriangle)
        removeNotPolygonNodeRelateArc();
}

// Copies the boundary, merges its arcs so that they run from split node to split node, and
// triangulates them with one value per arc. The values tell later steps which arc a triangle
// corner came from. The caller owns the returned topology and must destroy it after it is done
// with both maps.
Topology* PolygonSplit::buildDelaunayTopologyWithArcs(ArcValueMap& values, ArcCopyMap& copies)
{
    if (m_delaunayTopology == nullptr)
        m_delaunayTopology = DelaunayTopology::create();
    m_delaunayTopology->clear(true);
    Topology* boundary = copyArcsToTopology(boundaryArcs(m_sourcePolygon), copies);
    AlgorithmVectorT<TopoNode*> candidates;
    // Nodes that are no split nodes merely interrupt an arc. They are offered for merging, while
    // the split nodes are held back so that arcs still end there.
    for (TopoNode* node : boundary->getTopoNodes())
        if (node != nullptr && findSplitNode(node->getPoint()) == nullptr)
            candidates.push_back(node);
    boundary->setLinkArcStyle(1);
    if (!candidates.empty()) {
        AlgorithmVectorT<TopoArc*> removed;
        AlgorithmVectorT<TopoArc*> kept;
        AlgorithmVectorT<TopoArc*> invalid;
        boundary->dealPsudoNode(candidates, removed, kept, invalid, true);
    }
    // The index also advances over null slots, so the value of an arc equals its place in the
    // list: arc, null, arc gives the values 0 and 2. isSameArcTriangle relies on this to find an
    // arc directly from its value.
    std::size_t index = 0;
    for (TopoArc* arc : boundary->getTopoArcs()) {
        if (arc == nullptr) {
            ++index;
            continue;
        }
        const double value = static_cast<double>(index++);
        // The list mostly runs in creation order: the end is the hint.
        values.emplace_hint(values.end(), arc, value)->second = value;
        m_delaunayTopology->addGeometry(arc->getLineString(), value, true, false);
    }
    // All arcs have to be added before this call, and the flags below can be set only once the
    // triangles exist.
    m_delaunayTopology->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
    TriangleGenerate::setTriangleFlagInGeometry(m_delaunayTopology, m_sourcePolygon->getPolygonWithIsland(), true);
    m_delaunayTopology->setTinyFlatTriangleFlag(true, false, kFlatTypeBits, m_tinyTriangleAreaScale,
                                                kFlatLengthRatio);
    return boundary;
}

// Fills two parallel lists: labels[i] is the value of an arc in the triangulation and weights[i]
// the weight of the polygon across it. An arc with value 2 beside a neighbour of area 350 that has
// no given weight adds 2 and 350.
void PolygonSplit::collectArcWeights(const ArcValueMap& values, const ArcCopyMap& copies,
                                     AlgorithmVectorT<double>& labels, AlgorithmVectorT<double>& weights) const
{
    // The copies map leads from source to copy and is turned round here. The pointers in it are
    // just compared, not followed, so entries for copies that merging has removed do no harm.
    std::map<const TopoArc*, const TopoArc*> sourceOf;
    for (const auto& entry : copies)
        sourceOf[entry.second] = entry.first;
    for (const auto& entry : values) {
        const auto found = sourceOf.find(entry.first);
        // An arc that has no source in the map gets neither label nor weight, which keeps the two
        // lists in step.
        if (found == sourceOf.end())
            continue;
        const TopoArc* source = found->second;
        // One side of a boundary arc is the source polygon, so the neighbour is the other side. It
        // is null at the outer border, and the weight then stays 0.
        const NetPolygon* neighbour =
            source->getLeftPolygon() == m_sourcePolygon ? source->getRightPolygon() : source->getLeftPolygon();
        double weight = 0;
        if (neighbour != nullptr) {
            // A weight set for the neighbour takes precedence, even when it is 0. The area is the
            // fallback.
            const auto given = m_neighborPolygonWeights.find(neighbour);
            if (given != m_neighborPolygonWeights.end()) {
                weight = given->second;
            } else {
                const Polygon* shape = neighbour->getPolygon();
                weight = shape != nullptr ? shape->getAera() : 0;
            }
        }
        labels.push_back(entry.second);
        weights.push_back(weight);
    }
}

// Takes triangles out of the skeleton that lie between one boundary arc and itself, since a line
// through them would not separate two different arcs. Clearing the flag removes them from the
// later steps that test it; the extra bit records that trimming was the cause.
void PolygonSplit::flagDelaunayTopology(Topology* boundary, const ArcValueMap& values)
{
    for (TriTopoPolygon* triangle : m_delaunayTopology->getTriTopoPolygons()) {
        if (triangle == nullptr || !triangle->getFlag() || triangle->getNodesSize() < 3)
            continue;
        // Three corners with the same value settle the matter without looking at split nodes.
        const double a = triangle->getNode(0)->getAttribute();
        if (a == triangle->getNode(1)->getAttribute() && a == triangle->getNode(2)->getAttribute()) {
            triangle->setFlag(false);
            TriTopoPolygon::setBitFlag(triangle, kTrimmedBit);
            continue;
        }
        // A corner on a split node: exactly at one of the indexed split
        // nodes, looked up by point (a NaN equals none).
        std::vector<int> corners;
        // Presence in the map is enough here, so a point shared by several split nodes, whose
        // entry is null, counts as a split corner as well.
        for (int k = 0; k < 3; ++k) {
            const Point& p = triangle->getNode(k)->getPoint();
            if (!std::isnan(p.getX()) && !std::isnan(p.getY()) &&
                m_splitNodeAt.count(std::make_pair(p.getX(), p.getY())) != 0)
                corners.push_back(k);
        }
        if (isSameArcTriangle(triangle, corners, boundary, values)) {
            triangle->setFlag(false);
            TriTopoPolygon::setBitFlag(triangle, kTrimmedBit);
        }
    }
}

// Creates the topology on first use and sets the tolerances again on every call. It runs before
// lines are added, so that the intersection step works with the current values.
void PolygonSplit::prepareSkeletonTopology()
{
    if (m_skeletonTopology == nullptr)
        m_skeletonTopology = Topology::createTopology();
    m_skeletonTopology->setFuzzyTolerance(m_fuzzyTolerance);
    m_skeletonTopology->setIntersectionEpsilon(m_intersectionEpsilon);
    m_skeletonTopology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
}

void PolygonSplit::buildSketelonTopology(MultiLineString* lines)
{
    prepareSkeletonTopology();
    // The intersection step rebuilds the arc index from the arc list.
    m_skeletonTopology->beginBuildInput();
    // The arcs keep the lines themselves, not copies of lines that would
    // be freed right after; their places in the collection are emptied.
    for (auto it = lines->begin(); it != lines->end(); ++it) {
        // Plain lines and rings are moved into the topology, and emptying their place keeps the
        // later destruction of the collection from freeing them a second time. Other geometry
        // types stay in the collection and are freed with it.
        Geometry* line = *it;
        if (line == nullptr)
            continue;
        const Geometries::GeometryType type = line->getGeometryType();
        if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
            *it = nullptr;
            m_skeletonTopology->addLineString(static_cast<LineString*>(line), true, -1, -1, 0, -1);
        } else {
            m_skeletonTopology->addGeometry(line, -1, -1, 0, -1);
        }
    }
    m_skeletonTopology->endBuildInput();
    m_skeletonTopology->dealArcsIntersection();
}

void PolygonSplit::buildSketelonTopology(const GeometryList& lines)
{
    // Here the lines stay with the caller: the list is m_skeletonLines, which remains the result,
    // so nothing is moved out of it.
    prepareSkeletonTopology();
    // The intersection step rebuilds the arc index from the arc list.
    m_skeletonTopology->beginBuildInput();
    for (const Geometry* line : lines)
        if (line != nullptr)
            m_skeletonTopology->addGeometry(line, -1, -1, 0, -1);
    m_skeletonTopology->endBuildInput();
    m_skeletonTopology->dealArcsIntersection();
}

// Looks at the first two arcs, which is the whole ring for the two-arc polygon this serves. The
// first straight arc of two vertices wins; null means that both arcs bend.
const LineString* PolygonSplit::findTwoPointArc() const
{
    const AlgorithmVectorT<TopoArc*>& arcs = m_sourcePolygon->getTopoArcs();
    for (std::size_t i = 0; i < 2 && i < arcs.size(); ++i)
        if (arcs[i] != nullptr && arcs[i]->getLineString() != nullptr &&
            arcs[i]->getLineString()->getPointsCount() == 2)
            return arcs[i]->getLineString();
    return nullptr;
}

// Makes the line for a two-arc polygon with one straight arc. Joining the two nodes directly would
// run along that arc, so the line bends through the centre of the triangle on it: start, centre,
// end.
LineString* PolygonSplit::calcSkeletonForCase1(const LineString* straightArc) const
{
    TriTopoNode* a = m_delaunayTopology->getTriTopoNode(straightArc->getPoint(0));
    TriTopoNode* b = m_delaunayTopology->getTriTopoNode(straightArc->getPoint(straightArc->getPointsCount() - 1));
    if (a == nullptr || b == nullptr)
        return nullptr;
    // The triangle edge along the straight arc is the spoke that both end nodes have in common.
    // None, or more than one, leaves the edge undetermined, and no line is made.
    TriTopoArc* edge = nullptr;
    std::size_t shared = 0;
    for (TriTopoArc* spoke : a->getArcSpokes())
        for (TriTopoArc* other : b->getArcSpokes())
            if (spoke == other) {
                edge = spoke;
                ++shared;
            }
    if (shared != 1)
        return nullptr;
    const TriTopoPolygon* left = edge->getLeftPolygon();
    const TriTopoPolygon* right = edge->getRightPolygon();
    const Point start = edge->getStartNode()->getPoint();
    const Point end = edge->getEndNode()->getPoint();
    auto through = [&](const Point& middle) {
        Geometries::GeoVectorT<Point> points;
        points.push_back(start);
        points.push_back(middle);
        points.push_back(end);
        return GeometryFactory::createLineString(points);
    };
    // An edge on the hull has a triangle on one side, and its centre is used without a further
    // test. With triangles on both sides, the one whose centre lies in the polygon is wanted; the
    // left is tried first, then the right.
    if (left == nullptr && right == nullptr)
        return nullptr;
    if (left == nullptr)
        return through(right->getCenter());
    if (right == nullptr)
        return through(left->getCenter());
    const Polygon* shape = m_sourcePolygon->getPolygonWithIsland();
    if (shape == nullptr)
        return nullptr;
    const Point cl = left->getCenter();
    if (shape->containPoint(cl))
        return through(cl);
    const Point cr = right->getCenter();
    if (shape->containPoint(cr))
        return through(cr);
    return nullptr;
}

// Both arcs bend, so the straight line between the first two nodes does not coincide with either
// of them. Whether it stays inside the polygon is not tested.
LineString* PolygonSplit::calcSkeletonForCase2() const
{
    const AlgorithmVectorT<TopoNode*> nodes = m_sourcePolygon->getTopoNodes();
    if (nodes.size() < 2)
        return nullptr;
    Geometries::GeoVectorT<Point> points;
    points.push_back(nodes[0]->getPoint());
    points.push_back(nodes[1]->getPoint());
    return GeometryFactory::createLineString(points);
}

LineString* PolygonSplit::twoArcLine() const
{
    const LineString* straight = findTwoPointArc();
    return straight != nullptr ? calcSkeletonForCase1(straight) : calcSkeletonForCase2();
}

// True when each split node has a skeleton node exactly at its point. A missing skeleton topology
// counts as false as soon as there is one split node, which makes calcSkeletonLines run the
// untrimmed pass in that case too.
bool PolygonSplit::isAllNeighborNodeRelateArc() const
{
    for (const TopoNode* node : m_splitNodes) {
        if (m_skeletonTopology == nullptr)
            return false;
        if (m_skeletonTopology->searchTopoNodes(pointBox(node->getPoint(), 0)).empty())
            return false;
    }
    return true;
}

// Collects the loose ends: nodes with fewer than two spokes that lie on no split node. A node
// without any spoke is collected as well, and the pruning has to skip it.
void PolygonSplit::isAnyPointNotPolygonNode(AlgorithmVectorT<TopoNode*>& out) const
{
    if (m_skeletonTopology == nullptr)
        return;
    for (TopoNode* node : m_skeletonTopology->getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() < 2 && findSplitNode(node->getPoint()) == nullptr)
            out.push_back(node);
}

// Prunes the skeleton from its loose ends inwards, one layer of arcs per round. Removing an arc
// can turn its other end into a new loose end, so the search is repeated until all remaining ends
// lie on split nodes.
void PolygonSplit::removeNotPolygonNodeRelateArc()
{
    if (m_skeletonTopology == nullptr)
        return;
    for (std::size_t round = 0; round < kMaxPruneRounds; ++round) {
        AlgorithmVectorT<TopoNode*> ends;
        isAnyPointNotPolygonNode(ends);
        if (ends.empty())
            return;
        AlgorithmVectorT<TopoArc*> arcs;
        std::set<TopoArc*> chosen;
        AlgorithmVectorT<TopoNode*> candidates;
        for (TopoNode* end : ends) {
            if (end->getArcSpokeSize() == 0)
                continue;
            TopoArc* arc = end->getSpoke(0);
            // An arc loose at both ends is met twice, once from each end; the set lets it be
            // removed once.
            if (chosen.insert(arc).second)
                arcs.push_back(arc);
            TopoNode* other = arc->getStartNode() == end ? arc->getEndNode() : arc->getStartNode();
            if (other != nullptr && other != end)
                candidates.push_back(other);
        }
        // When the loose ends left are all nodes without spokes, nothing can be removed, and going
        // on would repeat the same round up to the limit.
        if (arcs.empty())
            return;
        Algorithm::TopoUpdateInfo info = m_skeletonTopology->updateRemoveArc(arcs, false);
        m_skeletonTopology->updateArcPostProcess(info);
        // A candidate whose arcs all went was deleted with them.
        const std::unordered_set<TopoNode*> alive(m_skeletonTopology->getTopoNodes().begin(),
                                                  m_skeletonTopology->getTopoNodes().end());
        // Two pruned arcs may have met at the same node, so a candidate is taken once. Candidates
        // are tested by address against the surviving nodes before they are used, as a deleted one
        // must not be followed.
        AlgorithmVectorT<TopoNode*> merge;
        for (TopoNode* node : candidates)
            if (alive.count(node) != 0 && std::find(merge.begin(), merge.end(), node) == merge.end())
                merge.push_back(node);
        // Where three arcs met and one went, the other two now form one line. Joining them lets
        // the next round treat it as one arc. The link style is needed for this call alone and is
        // put back afterwards.
        if (!merge.empty()) {
            const unsigned char style = m_skeletonTopology->getLinkArcStyle();
            m_skeletonTopology->setLinkArcStyle(1);
            AlgorithmVectorT<TopoArc*> removed;
            AlgorithmVectorT<TopoArc*> kept;
            AlgorithmVectorT<TopoArc*> invalid;
            m_skeletonTopology->dealPsudoNode(merge, removed, kept, invalid, true);
            m_skeletonTopology->setLinkArcStyle(style);
        }
    }
}

// Hands the skeleton arcs to the angle repairer together with a prepared form of the polygon. It
// needs at least two arcs, since a single one forms no angle with another. Returns what the
// repairer reports, or false when a precondition fails.
bool PolygonSplit::repairSmallAngle()
{
    if (!m_smallAngleRepair || m_skeletonTopology == nullptr || m_skeletonTopology->getTopoArcsSize() < 2 ||
        m_sourcePolygon == nullptr)
        return false;
    const Polygon* shape = m_sourcePolygon->getPolygonWithIsland();
    if (shape == nullptr)
        return false;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(shape);
    if (prepared == nullptr)
        return false;
    if (m_angleRepairer == nullptr)
        m_angleRepairer = SkeletonLineRepairAngle::create();
    m_angleRepairer->reset();
    m_angleRepairer->setTopology(m_skeletonTopology);
    m_angleRepairer->setPreparedSourcePolygon(prepared);
    // The list is copied because the repairer works on the same topology, whose own list may
    // change meanwhile. All arcs are both input and open to repair.
    const SkeletonLineRepairAngle::ArcList arcs = m_skeletonTopology->getTopoArcs();
    m_angleRepairer->setInArcs(arcs);
    m_angleRepairer->setCanRepairArcs(arcs);
    const bool repaired = m_angleRepairer->process();
    // The repairer is kept for later calls, so it is reset before the prepared polygon is
    // destroyed and does not hold on to it.
    m_angleRepairer->reset();
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return repaired;
}

// Thins the vertices of skeleton arcs near split nodes where several in a row fall into one
// triangle. End arcs that continue an outside arc nearly straight are spared. Returns true when
// there were arcs to treat, even if no vertex was dropped.
bool PolygonSplit::repairArcInSameTriTopoPolygon()
{
    if (!m_optimizeSplitArc || m_skeletonTopology == nullptr || m_delaunayTopology == nullptr ||
        m_skeletonTopology->getTopoArcsSize() <= 1)
        return false;
    const AlgorithmVectorT<TopoArc*> sourceList = boundaryArcs(m_sourcePolygon);
    // The set tells the polygon's own boundary arcs from the other arcs that meet at a split node;
    // just the latter can be continued by a skeleton line.
    const std::set<const TopoArc*> sourceArcs(sourceList.begin(), sourceList.end());
    const double tolerance = m_skeletonTopology->getFuzzyTolerance();

    Algorithm::TopoSerialSet<TopoArc> endArcs;
    Algorithm::TopoSerialSet<TopoArc> repairArcs;
    for (TopoNode* node : m_skeletonTopology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 1)
            continue;
        TopoArc* arc = node->getSpoke(0);
        if (arc->getStartNode() == arc->getEndNode())
            continue;
        // The arc is recorded as an end arc before the tests below, so that arcs too short to
        // thin, or already in line, are known later and are not thinned as somebody's neighbour.
        endArcs.insert(arc);
        if (arc->getPointsCount() < 3)
            continue;
        // The search box reaches one tolerance to each side, because the skeleton end may have
        // been moved slightly when the topology was built.
        const double lo[2] = {node->getPoint().getX() - tolerance, node->getPoint().getY() - tolerance};
        const double hi[2] = {node->getPoint().getX() + tolerance, node->getPoint().getY() + tolerance};
        const std::vector<const TopoNode*> found = splitNodeTree().searchRect(lo, hi);
        if (found.empty())
            continue;
        const TopoNode* h = found.front();
        const Point& p = vertexNextTo(arc, node);
        bool inLine = false;
        for (const TopoArc* spoke : h->getArcSpokes()) {
            if (spoke == nullptr || sourceArcs.count(spoke) != 0 || spoke->getPointsCount() < 2)
                continue;
            const Point& q = vertexNextTo(spoke, h);
            // The angle is taken at the split node between the next vertex of the skeleton arc and
            // that of the outside arc; kPi means straight on. An angle of 3.0 differs by about
            // 0.14, below the limit of about 0.52, and is in line; 2.5 differs by about 0.64 and
            // is not.
            const double angle = GeometryAlgorithm::cacAngle(h->getPoint(), p, q, 0);
            if (std::fabs(kPi - angle) < kInLineAngle)
                inLine = true;
        }
        if (!inLine)
            repairArcs.insert(arc);
    }
    if (repairArcs.empty())
        return false;
    // Gathers the arcs that meet the inner end of an arc to be repaired. The repaired arc is among
    // them, which does no harm as end arcs are filtered out below.
    Algorithm::TopoSerialSet<TopoArc> neighbourArcs;
    for (TopoNode* node : m_skeletonTopology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 1 || repairArcs.count(node->getSpoke(0)) == 0)
            continue;
        TopoArc* arc = node->getSpoke(0);
        TopoNode* other = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
        if (other == nullptr || other == node)
            continue;
        for (TopoArc* spoke : other->getArcSpokes())
            neighbourArcs.insert(spoke);
    }
    if (neighbourArcs.empty())
        return false;
    // Thinned are the repair arcs and those neighbours that are not end arcs themselves. An end
    // arc left out above because it was in line thus stays untouched.
    Algorithm::TopoSerialSet<TopoArc> thin(repairArcs);
    for (TopoArc* arc : neighbourArcs)
        if (endArcs.count(arc) == 0)
            thin.insert(arc);
    // The edge test in thinSameTriangleVertices compares squared distances, so the tolerance is
    // squared once here.
    const double squared = tolerance * tolerance;
    // Dropping vertices can make new runs within a triangle, so each arc is treated again until a
    // pass changes nothing.
    for (TopoArc* arc : thin)
        for (std::size_t round = 0; round < kMaxThinRounds; ++round)
            if (!thinSameTriangleVertices(arc, m_delaunayTopology, squared))
                break;
    return true;
}

// Takes the short way for a triangular polygon without holes, with no triangulation. False means
// the shape does not qualify or has no neighbour; true means the case was taken, though for some
// arrangements of arcs no line is added.
bool PolygonSplit::calcTriangleSkeletonLines()
{
    if (m_sourcePolygon == nullptr || !isNetPolygon(m_sourcePolygon))
        return false;
    const Polygon* shape = m_sourcePolygon->getPolygon();
    // A closed ring repeats its first point, so a triangle has 4 points.
    if (shape == nullptr || shape->getExteriorRing() == nullptr || shape->getExteriorRing()->getPointsCount() > 4)
        return false;
    const Polygon* withIslands = m_sourcePolygon->getPolygonWithIsland();
    if (withIslands != nullptr && withIslands->getInteriorRingsCount() > 0)
        return false;
    // The arcs are grouped by the polygon across them. Arcs without a neighbour join no group, and
    // the later cases depend on how many arcs that leaves out.
    std::vector<std::pair<const NetPolygon*, std::vector<TopoArc*> > > groups;
    for (TopoArc* arc : m_sourcePolygon->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const NetPolygon* neighbour = nullptr;
        if (arc->getLeftPolygon() == m_sourcePolygon && arc->getRightPolygon() != nullptr)
            neighbour = arc->getRightPolygon();
        else if (arc->getRightPolygon() == m_sourcePolygon && arc->getLeftPolygon() != nullptr)
            neighbour = arc->getLeftPolygon();
        if (neighbour == nullptr)
            continue;
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [neighbour](const std::pair<const NetPolygon*, std::vector<TopoArc*> >& g) {
                                      return g.first == neighbour;
                                  });
        if (found == groups.end())
            groups.push_back(std::make_pair(neighbour, std::vector<TopoArc*>(1, arc)));
        else
            found->second.push_back(arc);
    }
    if (groups.empty())
        return false;
    // The map is ordered by its keys: creation order of the neighbours.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::pair<const NetPolygon*, std::vector<TopoArc*> >& a,
                        const std::pair<const NetPolygon*, std::vector<TopoArc*> >& b) {
                         return a.first->getSerial() < b.first->getSerial();
                     });
    calcTriangleSkeletonLines(groups);
    return true;
}

// Draws straight lines from ring vertices to an inner point, chosen by the number of neighbours
// and arcs. The lines go directly into m_skeletonLines; the skeleton topology is not involved.
void PolygonSplit::calcTriangleSkeletonLines(
    const std::vector<std::pair<const NetPolygon*, std::vector<TopoArc*> > >& groups)
{
    const Geometries::LinearRing* ring = m_sourcePolygon->getPolygon()->getExteriorRing();
    if (ring->getPointsCount() < 3)
        return;
    const Point r0 = ring->getPoint(0);
    const Point r1 = ring->getPoint(1);
    const Point r2 = ring->getPoint(2);
    // The mean of the three corners lies inside the triangle: (0, 0), (6, 0), (0, 3) give (2, 1).
    const Point c((r0.getX() + r1.getX() + r2.getX()) / 3, (r0.getY() + r1.getY() + r2.getY()) / 3);
    auto append = [this](const Point& a, const Point& b) {
        Geometries::GeoVectorT<Point> points;
        points.push_back(a);
        points.push_back(b);
        m_skeletonLines.push_back(GeometryFactory::createLineString(points));
    };
    const AlgorithmVectorT<TopoArc*>& ringArcs = m_sourcePolygon->getTopoArcs();
    std::size_t inMap = 0;
    auto isInMap = [&groups](const TopoArc* arc) {
        for (const auto& g : groups)
            if (std::find(g.second.begin(), g.second.end(), arc) != g.second.end())
                return true;
        return false;
    };
    // The sum counts the arcs that have a neighbour. Compared with the number of ring arcs it
    // shows whether a side is left without one.
    for (const auto& g : groups)
        inMap += g.second.size();
    // One neighbour all round, or a different one for each group of three: all corners are joined
    // to the centre, which gives each side its own part.
    if (groups.size() == 1 || groups.size() == 3) {
        append(r0, c);
        append(r1, c);
        append(r2, c);
        return;
    }
    if (groups.size() != 2)
        return;
    // Two sides have neighbours and the third has none. The meeting point is not the centre here
    // but is taken on the line from the middle of the third side to the centre. For an outside arc
    // from (0, 0) to (6, 0) that middle is (3, 0).
    if (ringArcs.size() == 3 && inMap == 2) {
        const TopoArc* outside = nullptr;
        for (const TopoArc* arc : ringArcs)
            if (arc != nullptr && !isInMap(arc)) {
                outside = arc;
                break;
            }
        if (outside == nullptr)
            return;
        const Point m((outside->getStartPoint().getX() + outside->getEndPoint().getX()) / 2,
                      (outside->getStartPoint().getY() + outside->getEndPoint().getY()) / 2);
        const Point p = GeometryAlgorithm::cacPointOnLine(m, c, 0.1);
        append(r0, p);
        append(r1, p);
        append(r2, p);
        return;
    }
    const TopoArc* a = nullptr;
    // Two arcs make up the three sides, so one has three vertices and covers two sides, the other
    // has two vertices and covers one. The arc wanted is the one covering a single side.
    if (ringArcs.size() == 2 && inMap == 2) {
        a = ringArcs[0];
        if (a != nullptr && a->getPointsCount() == 3)
            a = ringArcs[1];
    } else if (ringArcs.size() == 3 && inMap == 3) {
        // Three arcs shared by two neighbours split into a group of two and a group of one. The
        // arc of the smaller group is taken, again the side that stands alone.
        a = groups[0].second.size() >= 2 ? groups[1].second.front() : groups[0].second.front();
    }
    if (a == nullptr)
        return;
    // The two lines from the ends of that side to the centre separate it from the other two sides,
    // which stay together because they face the same neighbour.
    append(a->getStartPoint(), c);
    append(a->getEndPoint(), c);
}

} // namespace CartoKernel
} // namespace Vel
