// The outline of the triangles of a topology: rings traced along the arcs
// with one triangle, assembled into polygons with holes by a planar topology.

#include <Algorithm/triangulate/DelaunayTopology.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::GeometryFactory;
using Geometries::Point;

namespace {

// An arc with no triangle on either side also passes this test. getTrianglesContour rejects those
// before tracing, because the fan walk needs the one triangle of a boundary arc to start from.
bool isBoundary(const TriTopoArc* arc)
{
    return !arc->getLeftPolygon() || !arc->getRightPolygon();
}

// The node must be an end of the arc: for any other node this returns the start node.
TriTopoNode* otherEnd(TriTopoArc* arc, const TriTopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// Traces the rings of the boundary arcs of one topology.
class RingTracer {
public:
    explicit RingTracer(const DelaunayTopology::TriTopoArcList& arcs) : m_arcs(arcs)
    {
        // Candidates are ordered by their place in the arc list.
        for (std::size_t i = 0; i < arcs.size(); ++i)
            m_position.emplace(arcs[i], i);
    }

    // The next arc that starts a ring, or null.
    TriTopoArc* nextStart()
    {
        // The scan position stays on the arc it returns, so the same arc comes back until trace
        // marks it visited. Arcs already passed need no second look, since a visited arc never
        // becomes unvisited.
        for (; m_scan < m_arcs.size(); ++m_scan) {
            TriTopoArc* arc = m_arcs[m_scan];
            if (arc && isBoundary(arc) && !m_visited.count(arc))
                return arc;
        }
        return nullptr;
    }

    GeoVectorT<Point> trace(TriTopoArc* start);

private:
    std::vector<TriTopoArc*> candidatesAt(const TriTopoNode* node) const;
    TriTopoArc* continueFan(const TriTopoNode* node, TriTopoArc* previous) const;
    TriTopoArc* straightest(const std::vector<TriTopoArc*>& candidates, const TriTopoArc* previous) const;

    // Held by reference: the list must outlive the tracer and stay unchanged while it is in use,
    // or m_position and m_scan no longer match it.
    const DelaunayTopology::TriTopoArcList& m_arcs;
    std::unordered_map<const TriTopoArc*, std::size_t> m_position;
    std::unordered_set<const TriTopoArc*> m_visited;
    std::size_t m_scan = 0;
};

std::vector<TriTopoArc*> RingTracer::candidatesAt(const TriTopoNode* node) const
{
    std::vector<TriTopoArc*> candidates;
    for (unsigned long long i = 0; i < node->getArcSpokeSize(); ++i) {
        TriTopoArc* arc = node->getSpoke(i);
        // An arc listed twice among the spokes counts once; otherwise a plain vertex would look
        // like one where several triangle sets meet.
        if (arc && isBoundary(arc) && !m_visited.count(arc) &&
            std::find(candidates.begin(), candidates.end(), arc) == candidates.end())
            candidates.push_back(arc);
    }
    // Sorting by list position makes the choice independent of the order of the spokes. Arcs
    // missing from the list share the key m_arcs.size() and so go last.
    std::sort(candidates.begin(), candidates.end(), [this](const TriTopoArc* a, const TriTopoArc* b) {
        auto pa = m_position.find(a);
        auto pb = m_position.find(b);
        const std::size_t ka = pa == m_position.end() ? m_arcs.size() : pa->second;
        const std::size_t kb = pb == m_position.end() ? m_arcs.size() : pb->second;
        return ka < kb;
    });
    return candidates;
}

// Walks round the node through the triangles of the fan the previous arc
// belongs to and returns the boundary arc that closes the fan. The walk
// crosses each spoke at most once.
TriTopoArc* RingTracer::continueFan(const TriTopoNode* node, TriTopoArc* previous) const
{
    // A boundary arc has a triangle on one side only, and the walk starts there. With three
    // triangles between spokes a, b, c and d, entering by a crosses b and c and reaches d, whose
    // far side is empty, so d is returned.
    TriTopoPolygon* triangle = previous->getLeftPolygon() ? previous->getLeftPolygon() : previous->getRightPolygon();
    TriTopoArc* crossed = previous;
    // The bound ends the walk even if the links between triangles and arcs run in a circle without
    // reaching an empty side; the result is then null and the caller falls back to the angle.
    for (unsigned long long step = 0; triangle && step <= node->getArcSpokeSize(); ++step) {
        TriTopoArc* next = triangle->searchOtherArc(node, crossed);
        if (!next)
            return nullptr;
        crossed = next;
        triangle = next->getLeftPolygon() == triangle ? next->getRightPolygon() : next->getLeftPolygon();
        if (!triangle)
            return crossed;
    }
    return nullptr;
}

TriTopoArc* RingTracer::straightest(const std::vector<TriTopoArc*>& candidates, const TriTopoArc* previous) const
{
    TriTopoArc* best = nullptr;
    double bestAngle = 0.0;
    for (TriTopoArc* candidate : candidates) {
        const double angle = GeometryAlgorithm::cacAngle(
            candidate->getStartNode()->getPoint(), candidate->getEndNode()->getPoint(),
            previous->getStartNode()->getPoint(), previous->getEndNode()->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
        // The strict comparison keeps the earlier candidate on equal angles, so ties follow the
        // order of the arc list.
        if (!best || angle < bestAngle) {
            best = candidate;
            bestAngle = angle;
        }
    }
    return best;
}

GeoVectorT<Point> RingTracer::trace(TriTopoArc* start)
{
    GeoVectorT<Point> ring;
    m_visited.insert(start);
    // The ring begins at the end node of the start arc and finishes on reaching its start node.
    // For a triangle A, B, C with start arc A to B the points are B, C, A; the caller repeats B to
    // close the ring.
    const TriTopoNode* closing = start->getStartNode();
    const TriTopoNode* node = start->getEndNode();
    TriTopoArc* previous = start;
    ring.push_back(Point(node->getPoint().getX(), node->getPoint().getY()));
    // Each step uses one boundary arc, so the arc count bounds the ring.
    for (std::size_t step = 0; step < m_arcs.size(); ++step) {
        const std::vector<TriTopoArc*> candidates = candidatesAt(node);
        // With no unvisited boundary arc left here the ring ends early, and the caller joins its
        // last point to its first.
        if (candidates.empty())
            break;
        TriTopoArc* next = candidates.front();
        if (candidates.size() > 1) {
            // Triangle sets meeting at a vertex: keep to the same fan.
            next = continueFan(node, previous);
            // The arc that closes the fan may already belong to a ring. Only an unvisited
            // candidate is accepted, so no arc is traced twice.
            if (!next || m_visited.count(next) ||
                std::find(candidates.begin(), candidates.end(), next) == candidates.end())
                next = straightest(candidates, previous);
        }
        m_visited.insert(next);
        const TriTopoNode* following = otherEnd(next, node);
        if (!following)
            break;
        ring.push_back(Point(following->getPoint().getX(), following->getPoint().getY()));
        if (following == closing)
            break;
        node = following;
        previous = next;
    }
    return ring;
}

// Starts the ring at its highest vertex (largest y, then largest x) and
// turns it counter-clockwise.
void normaliseRing(GeoVectorT<Point>& ring)
{
    const std::size_t count = ring.size();
    std::size_t top = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const Point& p = ring[i];
        const Point& t = ring[top];
        if (p.getY() > t.getY() || (p.getY() == t.getY() && p.getX() > t.getX()))
            top = i;
    }
    // Expects a closed ring, with the first point repeated at the end. If the top is at either
    // end, the ring already starts there.
    if (top != 0 && top != count - 1) {
        GeoVectorT<Point> rotated;
        rotated.reserve(count);
        for (std::size_t i = top; i < count; ++i)
            rotated.push_back(ring[i]);
        // Index 0 is left out because the closing point has already added it. A B C D A with its
        // top at C becomes C D A, then B, then C.
        for (std::size_t i = 1; i < top; ++i)
            rotated.push_back(ring[i]);
        rotated.push_back(ring[top]);
        ring = std::move(rotated);
    }
    // Reversing a closed ring keeps the same vertex at both ends, so the highest vertex stays
    // first.
    if (!Geometries::LinearRing::isCounterclockwise(ring)) {
        GeoVectorT<Point> reversed;
        reversed.reserve(count);
        for (std::size_t i = count; i > 0; --i)
            reversed.push_back(ring[i - 1]);
        ring = std::move(reversed);
    }
}

// Cleans the traced rings in a planar topology and returns its valid faces
// with their islands as holes, new and owned by the caller.
std::vector<Geometries::Polygon*> assemble(const std::vector<Geometries::Polygon*>& rings)
{
    Topology topology;
    for (const Geometries::Polygon* ring : rings)
        topology.addGeometry(ring, -1, -1, 0, -1);
    topology.dealArcSelfIntersection();
    topology.dealArcsIntersection();
    topology.dealRedundancyVertex(topology.getTopoArcs());
    AlgorithmVectorT<TopoArc*> fitted;
    topology.dealNodeFitting(topology.getTopoNodes(), fitted, topology.getFuzzyTolerance(), true);
    topology.dealDuplicateArcs();
    topology.dealPsudoNode();
    topology.dealLongDangleArcExtend();
    topology.dealShortDangleArc(true);
    topology.buildTopoPolygon();

    TopologyStandardize standardize;
    standardize.setTopology(&topology);
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();
    AlgorithmVectorT<NetPolygon*> valid;
    AlgorithmVectorT<NetPolygon*> invalid;
    standardize.getValidNetPolygons(valid, invalid);

    std::vector<Geometries::Polygon*> polygons;
    for (NetPolygon* face : valid) {
        if (!face)
            continue;
        const Geometries::Polygon* polygon = face->getPolygonWithIsland();
        // Cloned because the topology and the standardizer are local and end with this function,
        // while the caller keeps the polygons.
        if (polygon)
            polygons.push_back(polygon->clone());
    }
    return polygons;
}

} // namespace

// Returns null if an arc has no triangle at all, if there is no boundary arc or if no valid face
// results; otherwise one polygon, or a multipolygon for several. The caller owns the result.
Geometries::Geometry* DelaunayTopology::getTrianglesContour(bool normalise) const
{
    for (const TriTopoArc* arc : m_arcs) {
        if (arc && !arc->getLeftPolygon() && !arc->getRightPolygon())
            return nullptr;
    }
    RingTracer tracer(m_arcs);
    std::vector<Geometries::Polygon*> rings;
    for (TriTopoArc* start = tracer.nextStart(); start; start = tracer.nextStart()) {
        GeoVectorT<Point> ring = tracer.trace(start);
        // trace returns at least one point, so front and back are valid. Closing has to come
        // before normaliseRing, whose rotation relies on the repeated point.
        if (!(ring.front() == ring.back()))
            ring.push_back(ring.front());
        if (normalise)
            normaliseRing(ring);
        rings.push_back(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(ring)), true));
    }
    if (rings.empty())
        return nullptr;

    const std::vector<Geometries::Polygon*> polygons = assemble(rings);
    // assemble only reads the rings and returns polygons of its own, so the rings are released
    // here, before the early return below.
    for (Geometries::Polygon* ring : rings)
        GeometryFactory::destoryGeometry(ring);
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return polygons.front();
    Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    for (Geometries::Polygon* polygon : polygons)
        multi->addPolygon(polygon, true);
    return multi;
}

} // namespace Algorithm
} // namespace Vel
