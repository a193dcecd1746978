/*
 * Traces skeleton lines through a Delaunay triangulation by stepping from triangle to neighbouring
 * triangle, and passes requests for a whole geometry on to PolygonSkeletonExtractor. traceLines
 * looks for triangles with a single neighbour and starts a Tracer there; walk follows a strip
 * until it ends, closes or forks, and a fork ends the line and queues a new one per unvisited
 * neighbour. Two switches choose triangle centres or edge midpoints, and the whole triangulation
 * or just its flagged triangles. In the flagged modes the caller must have set the triangle flags
 * beforehand.
 */
#include <CartoKernel/skeleton/SkeletonExtraction.h>

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::GeoVectorT;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

// One trace over a triangulation: by centroids or by edge midpoints, over
// all triangles or over the flagged ones. The visited set is shared by all
// lines of one call.
class Tracer {
public:
    // Use one Tracer per call and triangulation: the visited set is never cleared, so a reused one
    // would treat old triangles as done.
    Tracer(bool filtered, bool midpoint) : m_filtered(filtered), m_midpoint(midpoint) {}

    // With the filter on, only flagged neighbours count, so a triangle with three neighbours can
    // act as a leaf or as a link of a strip when some of them are unflagged.
    unsigned long long neighbourCount(const TriTopoPolygon* t) const
    {
        return m_filtered ? t->getFlagedNeighborPolygonSize(true) : t->getNeighborPolygonSize();
    }
    TriTopoPolygon* neighbour(const TriTopoPolygon* t, unsigned long long k) const
    {
        return m_filtered ? t->getFlagedNeighborPolygon(k, true) : t->getNeighborPolygon(k);
    }
    // A triangle with no neighbour is not a leaf, so a lone triangle gives no line.
    bool isLeaf(const TriTopoPolygon* t) const
    {
        if (t == nullptr || (m_filtered && !t->getFlag()))
            return false;
        return neighbourCount(t) == 1;
    }
    bool visited(const TriTopoPolygon* t) const { return m_visited.count(t) != 0; }

    // Traces from the leaf with the starting line; lines of two or more
    // points go to the result. Neighbours are followed with an explicit
    // stack: a long strip would otherwise nest one call per triangle.
    void trace(TriTopoPolygon* start, GeoVectorT<Point> line, MultiLineString& result)
    {
        std::vector<Frame> stack;
        stack.push_back(Frame{start, std::move(line)});
        while (!stack.empty()) {
            // The frame is moved out and popped before the walk, because walk pushes onto the same
            // stack and could invalidate a reference into it.
            Frame frame = std::move(stack.back());
            stack.pop_back();
            walk(frame.triangle, frame.line, result, stack);
        }
    }

    // The starting line of the midpoint traces; false when the leaf is not
    // traced.
    bool startLine(const TriTopoPolygon* leaf, GeoVectorT<Point>& line) const
    {
        line.clear();
        if (!m_midpoint)
            return true;
        // Without the filter a missing apex only shortens the line; with it, the leaf is skipped.
        if (!m_filtered) {
            const TriTopoNode* apex = apexWithTwoEdges(leaf);
            if (apex != nullptr)
                line.push_back(apex->getPoint());
            return true;
        }
        const TriTopoNode* apex = nodeNotShared(leaf, neighbour(leaf, 0));
        if (apex == nullptr)
            return false;
        line.push_back(apex->getPoint());
        return true;
    }

private:
    struct Frame {
        TriTopoPolygon* triangle;
        GeoVectorT<Point> line;
    };

    static void emit(GeoVectorT<Point>& line, MultiLineString& result)
    {
        // A line of one point is discarded. The clear() afterwards also brings a moved-from line
        // back to a known empty state.
        if (line.size() >= 2)
            result.addLineString(Geometries::GeometryFactory::createLineString(std::move(line)), true);
        line.clear();
    }

    // The first node (in node order) that ends exactly two edges: the
    // apex of a triangle at the end of a strip.
    static const TriTopoNode* apexWithTwoEdges(const TriTopoPolygon* t)
    {
        for (unsigned long long i = 0; i < t->getNodesSize(); ++i) {
            const TriTopoNode* node = t->getNode(i);
            if (node != nullptr && node->getArcSpokeSize() == 2)
                return node;
        }
        return nullptr;
    }

    // The first node of t that n does not have: the node off the shared edge.
    static const TriTopoNode* nodeNotShared(const TriTopoPolygon* t, const TriTopoPolygon* n)
    {
        if (n == nullptr)
            return nullptr;
        for (unsigned long long i = 0; i < t->getNodesSize(); ++i) {
            const TriTopoNode* node = t->getNode(i);
            if (node != nullptr && !n->containNode(node))
                return node;
        }
        return nullptr;
    }

    // The midpoint of the edge t shares with n (its two common nodes).
    static Point sharedEdgeMidpoint(const TriTopoPolygon* t, const TriTopoPolygon* n)
    {
        const TriTopoNode* ends[2] = {nullptr, nullptr};
        int found = 0;
        for (unsigned long long i = 0; i < t->getNodesSize() && found < 2; ++i) {
            const TriTopoNode* node = t->getNode(i);
            if (node != nullptr && n->containNode(node))
                ends[found++] = node;
        }
        if (found < 2)
            return t->getCenter();
        return Point((ends[0]->getPoint().getX() + ends[1]->getPoint().getX()) * 0.5,
                     (ends[0]->getPoint().getY() + ends[1]->getPoint().getY()) * 0.5);
    }

    // Exact comparison is enough here: the midpoint of an edge adds the same two coordinates
    // whichever triangle it is asked from, and the order of the two does not change the sum.
    static bool contains(const GeoVectorT<Point>& line, const Point& p)
    {
        for (const Point& q : line)
            if (q.getX() == p.getX() && q.getY() == p.getY())
                return true;
        return false;
    }

    // For a strip of three triangles, midpoint mode gives four points: the first apex, the two
    // shared edge midpoints and the last apex. Centre mode gives the three centres.
    void walk(TriTopoPolygon* t, GeoVectorT<Point>& line, MultiLineString& result, std::vector<Frame>& stack)
    {
        while (true) {
            // True only for a queued branch whose first triangle was reached by another branch in
            // the meantime, as can happen around a hole; the later steps go to unvisited
            // triangles. The filtered midpoint mode keeps the short link, the others drop it.
            if (visited(t)) {
                if (m_filtered && m_midpoint) {
                    if (neighbourCount(t) == 3)
                        line.push_back(t->getCenter());
                    emit(line, result);
                }
                return;
            }
            m_visited.insert(t);
            if (!m_midpoint)
                line.push_back(t->getCenter());
            const unsigned long long n = neighbourCount(t);
            // One neighbour means either the leaf at which the trace starts or the far end of a
            // strip; whether the neighbour is still unvisited tells them apart.
            if (n == 1) {
                TriTopoPolygon* next = neighbour(t, 0);
                if (next != nullptr && !visited(next)) {
                    if (m_midpoint)
                        line.push_back(sharedEdgeMidpoint(t, next));
                    t = next;
                    continue;
                }
                if (m_midpoint) {
                    const TriTopoNode* end =
                        m_filtered ? nodeNotShared(t, next) : apexWithTwoEdges(t);
                    if (end != nullptr)
                        line.push_back(end->getPoint());
                }
                emit(line, result);
                return;
            }
            if (n == 2) {
                TriTopoPolygon* a = neighbour(t, 0);
                TriTopoPolygon* b = neighbour(t, 1);
                const bool aOpen = a != nullptr && !visited(a);
                const bool bOpen = b != nullptr && !visited(b);
                if (aOpen != bOpen) {
                    TriTopoPolygon* next = aOpen ? a : b;
                    if (m_midpoint)
                        line.push_back(sharedEdgeMidpoint(t, next));
                    t = next;
                    continue;
                }
                if (!aOpen && !bOpen && m_filtered && m_midpoint && a != nullptr && b != nullptr) {
                    // A loop closes: end at the shared edge not yet on the line.
                    const Point first = sharedEdgeMidpoint(t, a);
                    // If the walk entered through a, that midpoint is already on the line and the
                    // edge to b is used.
                    line.push_back(contains(line, first) ? sharedEdgeMidpoint(t, b) : first);
                    emit(line, result);
                }
                return;
            }
            if (n == 3) {
                // The centre ends the incoming line and starts each outgoing one, so the lines
                // meet in exactly the same point.
                const Point centre = t->getCenter();
                if (m_midpoint)
                    line.push_back(centre);
                emit(line, result);
                // One line into each neighbour open now; pushed in reverse so
                // that they run in neighbour order, each to its end before
                // the next starts.
                std::vector<TriTopoPolygon*> open;
                for (unsigned long long k = 0; k < 3; ++k) {
                    TriTopoPolygon* next = neighbour(t, k);
                    if (next != nullptr && !visited(next))
                        open.push_back(next);
                }
                for (auto it = open.rbegin(); it != open.rend(); ++it) {
                    GeoVectorT<Point> branch;
                    branch.push_back(centre);
                    if (m_midpoint)
                        branch.push_back(sharedEdgeMidpoint(t, *it));
                    stack.push_back(Frame{*it, std::move(branch)});
                }
                return;
            }
            return;
        }
    }

    bool m_filtered;
    bool m_midpoint;
    std::unordered_set<const TriTopoPolygon*> m_visited;
};

// Null is returned only for a topology without nodes; with nodes but no leaf, as in a closed ring
// of triangles, the result is an empty multiline that the caller owns.
MultiLineString* traceLines(const DelaunayTopology& topology, bool filtered, bool midpoint)
{
    if (topology.getTriTopoNodeSize() == 0)
        return nullptr;
    MultiLineString* result = Geometries::GeometryFactory::createMultiLineString();
    Tracer tracer(filtered, midpoint);
    for (TriTopoPolygon* t : topology.getTriTopoPolygons()) {
        if (!tracer.isLeaf(t))
            continue;
        if (filtered && tracer.visited(t))
            continue;
        GeoVectorT<Point> line;
        if (tracer.startLine(t, line))
            tracer.trace(t, std::move(line), *result);
        // Without the filter one start is used and the rest is reached through the neighbours;
        // flagged triangles may form several separate groups, so there each unvisited leaf starts
        // a trace.
        if (!filtered)
            break;
    }
    return result;
}

} // namespace

MultiLineString* SkeletonExtraction::extractSkeletonLines(const Geometries::Geometry* geometry)
{
    return Algorithm::PolygonSkeletonExtractor::extractSkeletonLines(geometry);
}

MultiLineString* SkeletonExtraction::extractSkeletonLinesByVoronoi(const Geometries::Geometry* geometry)
{
    return Algorithm::PolygonSkeletonExtractor::extractSkeletonLinesByVoronoi(geometry);
}

Geometries::Geometry* SkeletonExtraction::extractMainSkeletonLine(const Geometries::Geometry* geometry)
{
    return Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(geometry);
}

// The first switch of traceLines is the flag filter, the second the midpoints. Here both are off,
// so the lines run through triangle centres from the first leaf found.
MultiLineString* SkeletonExtraction::extractSkeletonLinesByCenter(const DelaunayTopology& topology)
{
    return traceLines(topology, false, false);
}

MultiLineString* SkeletonExtraction::extractSkeletonLinesByMidpoint(const DelaunayTopology& topology)
{
    return traceLines(topology, false, true);
}

MultiLineString* SkeletonExtraction::extractFilterSkeletonLinesByCenter(const DelaunayTopology& topology)
{
    return traceLines(topology, true, false);
}

// With both switches on, this is the one mode that still emits a line when a loop closes on
// itself.
MultiLineString* SkeletonExtraction::extractFilterSkeletonLinesByMidpoint(const DelaunayTopology& topology)
{
    return traceLines(topology, true, true);
}

} // namespace CartoKernel
} // namespace Vel
