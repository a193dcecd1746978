// processLongEdge: source boundary edges that make obtuse or sharp
// triangles next to the junctions of the flagged region are densified in
// the polygon sources, and the triangulation is built again.

#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include "../../repair/OwnedGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Deleter for the unique_ptr that holds the cloned topology. It hands the pointer to
// DelaunayTopology::destroy on every return path, so no exit has to free the clone by hand.
struct TopologyRelease {
    void operator()(DelaunayTopology* topology) const { DelaunayTopology::destroy(topology); }
};

// An arc counts as boundary as soon as one side has no polygon in the topology it belongs to. Used
// on the clone, this is judged by the clone's own polygons.
bool isBoundary(const TriTopoArc* arc)
{
    return arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr;
}

// The caller must pass a polygon that borders the arc: when from is not on the left, the left
// polygon is returned without a check. The result is null for a boundary arc.
TriTopoPolygon* across(TriTopoArc* arc, const TriTopoPolygon* from)
{
    return arc->getLeftPolygon() == from ? arc->getRightPolygon() : arc->getLeftPolygon();
}

// A limit only has an effect when its bit is set in tests. With neither bit set, any proper
// triangle passes.
struct AngleLimits {
    double largest;
    double smallest;
    unsigned char tests;
};

// The angle test of a triangle; on a pass, longest receives its longest
// edge.
bool passesAngleTest(const TriTopoPolygon* triangle, const AngleLimits& limits, TriTopoArc** longest)
{
    if (triangle->getNodesSize() != 3 || triangle->getArcsSize() != 3)
        return false;
    TriTopoArc* edges[3] = {triangle->getArc(0), triangle->getArc(1), triangle->getArc(2)};
    // Longest edge first, shortest last. The stable sort keeps the arc order for equal lengths, so
    // the edge reported as longest does not vary when there is a tie.
    std::stable_sort(edges, edges + 3,
                     [](const TriTopoArc* a, const TriTopoArc* b) { return a->getArcLength() > b->getArcLength(); });
    // In a triangle the largest angle faces the longest edge and the smallest faces the shortest,
    // so after the sort two angle computations are enough.
    const auto angleOpposite = [&](const TriTopoArc* edge) {
        const TriTopoNode* apex = triangle->getNodeNotOnArc(edge);
        return GeometryAlgorithm::cacAngle(apex->getPoint(), edge->getStartNode()->getPoint(),
                                           edge->getEndNode()->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
    };
    const double largest = angleOpposite(edges[0]);
    const double smallest = angleOpposite(edges[2]);
    // Both limits are inclusive, and both tests must hold if both bits are set. With a largest
    // limit of 120, an angle of 120 passes and 119 fails.
    if ((limits.tests & TriangleGenerate::kTestLargestAngle) && largest < limits.largest)
        return false;
    if ((limits.tests & TriangleGenerate::kTestSmallestAngle) && smallest > limits.smallest)
        return false;
    // Written only on a pass, so a caller must not read it after false. Callers that need only the
    // verdict pass null.
    if (longest != nullptr)
        *longest = edges[0];
    return true;
}

bool sharesNode(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    // One common node is enough; the triangles need not share an arc. This lets the walk fan
    // around a corner of the junction.
    for (unsigned long long i = 0; i < a->getNodesSize(); ++i) {
        if (b->containNode(a->getNode(i)))
            return true;
    }
    return false;
}

// Walks from the neighbour across the junction's longest edge along
// channel triangles that touch the junction, to the first whose single
// boundary edge is its longest edge.
TriTopoPolygon* walkToEndTriangle(TriTopoPolygon* junction, TriTopoPolygon* first)
{
    // Each entry pairs a triangle with the one it was entered from. A round pops one entry and
    // pushes at most one, so this is a single path, not a branching search.
    std::vector<std::pair<TriTopoPolygon*, TriTopoPolygon*> > stack(1, std::make_pair(first, junction));
    std::set<const TriTopoPolygon*> visited;
    while (!stack.empty()) {
        TriTopoPolygon* triangle = stack.back().first;
        TriTopoPolygon* previous = stack.back().second;
        stack.pop_back();
        visited.insert(triangle);
        // Exactly two flagged neighbours means the channel goes on without a fork. A dead end with
        // one, another junction with three, or a triangle that no longer touches the starting
        // junction ends the walk with no result.
        if (triangle->getFlagedNeighborPolygonSize(true) != 2 || !sharesNode(triangle, junction))
            return nullptr;
        int boundaries = 0;
        const TriTopoArc* boundary = nullptr;
        double longest = 0;
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
            const TriTopoArc* arc = triangle->getArc(i);
            longest = std::max(longest, arc->getArcLength());
            if (isBoundary(arc)) {
                ++boundaries;
                boundary = arc;
            }
        }
        // Ties count as longest: a boundary edge of 5 in a triangle with sides 5, 5 and 3 is
        // accepted. The count test comes first because boundary is still null when no boundary arc
        // was found.
        if (boundaries == 1 && !(longest > boundary->getArcLength()))
            return triangle;
        TriTopoPolygon* next = nullptr;
        for (unsigned long long i = 0; i < 2; ++i) {
            TriTopoPolygon* neighbour = triangle->getFlagedNeighborPolygon(i, true);
            if (neighbour != previous)
                next = neighbour;
        }
        // Without the visited test, a closed fan of channel triangles could be circled forever.
        if (next == nullptr || visited.count(next) != 0)
            return nullptr;
        stack.push_back(std::make_pair(next, triangle));
    }
    return nullptr;
}

// The arc belongs to the cloned topology, so an entry is valid only while that clone lives. The
// step is the spacing of the points to insert, and may be zero until the fallback is applied.
struct LongEdge {
    TriTopoArc* arc;
    double step;
};

// Where a ring vertex sits: polygon part, ring (0 exterior, 1.. holes) and
// vertex position.
struct RingVertex {
    std::size_t polygon;
    std::size_t ring;
    std::size_t vertex;
};

typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> VertexTree;

// Finds the source ring vertex near a topology node. Each vertex is stored as a square reaching
// snapTolerance to every side, so a plain point query does the snapping: with a tolerance of 0.5,
// a vertex at (10, 10) is hit from (10.4, 9.6) but not from (10.6, 10).
class RingVertexIndex {
public:
    RingVertexIndex(const std::vector<Polygon*>& polygons, double snapTolerance)
    {
        for (std::size_t p = 0; p < polygons.size(); ++p) {
            const std::size_t rings = 1 + polygons[p]->getInteriorRingsCount();
            for (std::size_t r = 0; r < rings; ++r) {
                const LinearRing* ring = r == 0 ? polygons[p]->getExteriorRing() : polygons[p]->getInteriorRing(r - 1);
                if (ring == nullptr || ring->getPointsCount() < 2)
                    continue;
                // The closing point is left out because it repeats vertex 0; a ring of 5 points
                // gives vertices 0 to 3. The wrap test in processLongEdge relies on this
                // numbering.
                for (std::size_t v = 0; v + 1 < ring->getPointsCount(); ++v) {
                    const Point& point = ring->getPoint(v);
                    const double low[2] = {point.getX() - snapTolerance, point.getY() - snapTolerance};
                    const double high[2] = {point.getX() + snapTolerance, point.getY() + snapTolerance};
                    // The id stored in the tree is the position the entry is about to take in
                    // m_entries, so the insert has to come before the push_back.
                    m_tree.insertRect(low, high, m_entries.size());
                    m_entries.push_back(RingVertex{p, r, v});
                }
            }
        }
    }

    bool find(const Point& point, RingVertex& out)
    {
        const double at[2] = {point.getX(), point.getY()};
        const std::vector<std::uint64_t> hits = m_tree.searchRect(at, at);
        if (hits.empty())
            return false;
        out = m_entries[hits.front()];
        return true;
    }

private:
    VertexTree m_tree;
    std::vector<RingVertex> m_entries;
};

// The ring vertex at a node of a long edge, walking on along the boundary
// of the copy where the node itself has none.
bool ringVertexAt(RingVertexIndex& index, TriTopoNode* node, TriTopoArc* edge,
                  const std::set<const TriTopoArc*>& lookedUp, std::size_t boundaryCount, RingVertex& out)
{
    const TriTopoArc* used = edge;
    // The walk looks at no more than boundaryCount + 1 nodes, which ends it on a closed boundary
    // where no node matches a ring vertex.
    for (std::size_t step = 0; step <= boundaryCount; ++step) {
        if (index.find(node->getPoint(), out))
            return true;
        TriTopoArc* next = nullptr;
        // Skipping the arc just used keeps the walk from turning back. On the first step that arc
        // is the long edge itself, so the search moves away from it.
        for (TriTopoArc* spoke : node->getArcSpokes()) {
            if (spoke != used && isBoundary(spoke)) {
                next = spoke;
                break;
            }
        }
        // The walk also stops at long edges handled earlier, so the result depends on the order of
        // the edges.
        if (next == nullptr || lookedUp.count(next) != 0)
            return false;
        node = next->getStartNode() == node ? next->getEndNode() : next->getStartNode();
        used = next;
    }
    return false;
}

LinearRing* ringOf(Polygon* polygon, std::size_t ring)
{
    return ring == 0 ? polygon->getExteriorRing() : polygon->getInteriorRing(ring - 1);
}

} // namespace

// Returns false when there is nothing to densify, leaving the current triangulation as it is. It
// returns true once long edges were found, even if no point could be placed in a ring. The
// arguments from initialFlag on are only passed to the new build.
bool TriangleGenerate::processLongEdge(double snapTolerance, double largestAngleLimit, double smallestAngleLimit,
                                       unsigned char angleTests, bool initialFlag, bool insideFlag, bool setFlatType,
                                       unsigned char flatTypeBits, bool unflagFlat, bool splitSegments)
{
    // All searching runs on a clone of the flagged triangles. It must outlive longEdges, whose
    // arcs point into it.
    std::unique_ptr<DelaunayTopology, TopologyRelease> copy(
        m_delaunayTopology->clone(m_delaunayTopology->getFlagedTriTopoPolygons(true)));
    if (!copy)
        return false;
    const AngleLimits limits{largestAngleLimit, smallestAngleLimit, angleTests};

    std::vector<TriTopoPolygon*> junctions;
    for (TriTopoPolygon* triangle : copy->getTriTopoPolygons()) {
        // A flagged triangle with flagged neighbours on all three sides is where channels meet.
        if (triangle->getFlag() && triangle->getFlagedNeighborPolygonSize(true) == 3)
            junctions.push_back(triangle);
    }
    if (junctions.empty())
        return false;
    std::size_t boundaryCount = 0;
    for (const TriTopoArc* arc : copy->getTriTopoArcs()) {
        if (isBoundary(arc))
            ++boundaryCount;
    }

    // Two junctions can reach the same end triangle; the set drops the repeat, while the vector
    // keeps the order of discovery rather than pointer order.
    std::vector<TriTopoPolygon*> ends;
    std::set<const TriTopoPolygon*> seenEnds;
    for (TriTopoPolygon* junction : junctions) {
        TriTopoArc* longest = nullptr;
        if (!passesAngleTest(junction, limits, &longest))
            continue;
        TriTopoPolygon* neighbour = across(longest, junction);
        if (neighbour == nullptr || !neighbour->getFlag())
            continue;
        TriTopoPolygon* end = walkToEndTriangle(junction, neighbour);
        if (end != nullptr && seenEnds.insert(end).second)
            ends.push_back(end);
    }
    std::vector<LongEdge> longEdges;
    for (TriTopoPolygon* end : ends) {
        if (!passesAngleTest(end, limits, nullptr))
            continue;
        // The walk only returns triangles with one boundary arc, so each end adds exactly one long
        // edge.
        for (unsigned long long i = 0; i < end->getArcsSize(); ++i) {
            TriTopoArc* arc = end->getArc(i);
            if (!isBoundary(arc))
                continue;
            const TriTopoNode* apex = end->getNodeNotOnArc(arc);
            // The step is the distance from the opposite node to the boundary edge, so points are
            // spaced by the height of the end triangle.
            const double step =
                GeometryAlgorithm::cacPtDistToLine(arc->getStartNode()->getPoint(), arc->getEndNode()->getPoint(),
                                                   apex->getPoint(), true, true, GeometryAlgorithm::GeoALG_ZERO);
            longEdges.push_back(LongEdge{arc, step});
        }
    }
    if (longEdges.empty())
        return false;
    if (m_sourceGeometries.empty())
        return true;

    // Copies of the single parts: polygons to densify, the rest as they are.
    Geometries::GeoVectorT<Geometry*> parts;
    Algorithm::GeometryUtil::getSingleGeometry(m_sourceGeometries, parts);
    OwnedGeometryList others;
    std::vector<Polygon*> polygons;
    // Owns the clones that polygons merely points to. The position in polygons is the number kept
    // in RingVertex::polygon.
    OwnedGeometryList polygonOwner;
    for (Geometry* part : parts) {
        if (part == nullptr)
            continue;
        if (part->getGeometryType() == Geometries::GeometryType_Polygon) {
            Polygon* polygon = static_cast<Polygon*>(part->clone());
            polygonOwner.push_back(polygon);
            polygons.push_back(polygon);
        } else {
            others.push_back(part->clone());
        }
    }

    // Insertions per ring keyed by insertion position (the vertex they go
    // after); the first insertion at a position wins.
    std::map<std::pair<std::size_t, std::size_t>, std::map<std::size_t, std::vector<Point> > > insertions;
    {
        RingVertexIndex index(polygons, snapTolerance);
        std::set<const TriTopoArc*> lookedUp;
        for (const LongEdge& edge : longEdges) {
            RingVertex a{}, b{};
            const bool foundA =
                ringVertexAt(index, edge.arc->getStartNode(), edge.arc, lookedUp, boundaryCount, a);
            // The second end is searched only if the first was found; otherwise the edge is
            // dropped anyway.
            const bool foundB = foundA && ringVertexAt(index, edge.arc->getEndNode(), edge.arc, lookedUp,
                                                       boundaryCount, b);
            // Recorded whether or not the lookups succeeded, so walks for later edges stop here
            // too.
            lookedUp.insert(edge.arc);
            if (!foundA || !foundB || a.polygon != b.polygon || a.ring != b.ring || a.vertex == b.vertex)
                continue;
            const LinearRing* ring = ringOf(polygons[a.polygon], a.ring);
            const std::size_t g = std::min(a.vertex, b.vertex);
            const std::size_t h = std::max(a.vertex, b.vertex);
            double step = edge.step;
            // A flat end triangle has no usable height, so the shortest length in the ring stands
            // in. The negated comparison also catches NaN, and the second check keeps the division
            // below from getting a zero step.
            if (!(step > 0))
                step = GeometryAlgorithm::cacMinLengthInGeometry(ring, 2);
            if (!(step > 0))
                continue;
            const std::size_t lastVertex = ring->getPointsCount() - 2;
            // Only ring neighbours qualify. In a ring of 5 points, 1 and 2 are a forward pair, and
            // 0 and 3 wrap over the closing point; 0 and 2 are skipped because other vertices lie
            // between them.
            const bool forward = h == g + 1;
            const bool wrap = g == 0 && h == lastVertex && !forward;
            if (!forward && !wrap)
                continue;
            const Point& from = ring->getPoint(g);
            const Point& to = ring->getPoint(h);
            const double distance = Point::Distance(from, to, true);
            // A distance of 10 with step 3 gives points at 3, 6 and 9. A distance of 9 also gives
            // a count of 3, but the loop test drops the one at 9.
            const std::size_t count = static_cast<std::size_t>(std::floor(distance / step));
            std::vector<Point> points;
            // A point that falls on vertex h (d a multiple of the step)
            // would only repeat it.
            for (std::size_t k = 1; k <= count && static_cast<double>(k) * step < distance; ++k)
                points.push_back(
                    GeometryAlgorithm::cacPointOnLine(from, to, static_cast<double>(k) * step / distance));
            // Between h and the closing vertex the ring runs from h to g.
            if (wrap)
                std::reverse(points.begin(), points.end());
            auto& ringInsertions = insertions[std::make_pair(a.polygon, a.ring)];
            // A wrapped edge is inserted after the last distinct vertex, which puts its points
            // just before the closing point: with 5 points and h = 3, they go in at index 4.
            const std::size_t position = forward ? g : h;
            if (!points.empty() && ringInsertions.count(position) == 0)
                ringInsertions[position] = points;
        }
    }

    OwnedGeometryList rebuilt;
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        Geometries::GeoVectorT<LinearRing*> rings;
        const std::size_t ringCount = 1 + polygons[p]->getInteriorRingsCount();
        for (std::size_t r = 0; r < ringCount; ++r) {
            const LinearRing* ring = ringOf(polygons[p], r);
            if (ring == nullptr)
                continue;
            Geometries::GeoVectorT<Point> points = ring->getPoints();
            const auto found = insertions.find(std::make_pair(p, r));
            if (found != insertions.end()) {
                // Working from the highest position down keeps the lower positions valid, since
                // each insertion shifts only what follows it. The inner loop runs backwards for
                // the same index, so p2 goes in first and p1 then lands in front of it.
                for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
                    const std::size_t at = it->first + 1;
                    for (std::size_t k = it->second.size(); k > 0; --k)
                        points.insert(points.begin() + at, it->second[k - 1]);
                }
            }
            rings.push_back(GeometryFactory::createLinearRing(points));
        }
        if (rings.empty())
            continue;
        Polygon* polygon = GeometryFactory::createPolygon(rings[0], true);
        for (std::size_t r = 1; r < rings.size(); ++r)
            polygon->addInteriorRing(rings[r], true);
        rebuilt.push_back(polygon);
    }

    // What is needed from the source geometries has been cloned by now, so the new build does not
    // depend on what the reset leaves of them.
    reset();
    const double angleEpsilon = m_collinearAngleEpsilon;
    // Held at -1 while the sources are added and the topology is built, then put back. The
    // inserted points lie on straight ring edges, so they are collinear with their neighbours.
    m_collinearAngleEpsilon = -1;
    // Non-polygon parts are added first and the polygons after them, so the sources do not keep
    // their former order, and all are added with kNoAttribute.
    for (const Geometry* other : others.list())
        addSourceGeometry(other, kNoAttribute);
    for (const Geometry* polygon : rebuilt.list())
        addSourceGeometry(polygon, kNoAttribute);
    buildDelaunayTopo(initialFlag, insideFlag, setFlatType, flatTypeBits, unflagFlat, splitSegments);
    m_collinearAngleEpsilon = angleEpsilon;
    return true;
}

} // namespace CartoKernel
} // namespace Vel
