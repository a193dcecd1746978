// PolygonSplit: joining the split nodes that the extracted skeleton misses
// to it, and dividing junctions where one feature meets itself. The new
// lines become arcs of the skeleton topology, which is pruned afterwards.

#include "SkeletonJoining.h"

#include "../../line/SegmentDistance.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

// The squared distance from p to the rectangle (0 inside it).
double squaredDistanceToRect(const Algorithm::RTreeRect& rect, const Point& p)
{
    // On each axis at most one of the two differences is positive, and between the sides neither
    // is, which the outer max turns into 0. For a rectangle from x = 0 to 10, p at x = 13 gives
    // max(-13, 3) = 3, and p at x = 4 gives max(-4, -6) = -4, so 0.
    const double dx = std::max(0.0, std::max(rect.m_min[0] - p.getX(), p.getX() - rect.m_max[0]));
    const double dy = std::max(0.0, std::max(rect.m_min[1] - p.getY(), p.getY() - rect.m_max[1]));
    return dx * dx + dy * dy;
}

// The squared distance from p to the farthest point of the rectangle,
// grown so that it stays above the squared distance to any segment inside
// as squaredSegmentDistance rounds it: by a relative 1e-9 and by the
// square of 1e-9 of the coordinates' size, far above the few units in the
// last place that the segment's nearest point can be off by.
double squaredFarthestInRect(const Algorithm::RTreeRect& rect, const Point& p)
{
    // The farther of the two sides counts on each axis. With sides at x = 0 and 10 and p at x = 4
    // the differences are 4 and 6, so dx is 6.
    const double dx = std::max(p.getX() - rect.m_min[0], rect.m_max[0] - p.getX());
    const double dy = std::max(p.getY() - rect.m_min[1], rect.m_max[1] - p.getY());
    const double size = 1e-9 * (1 + std::fabs(p.getX()) + std::fabs(p.getY()) + std::fabs(dx) + std::fabs(dy));
    return (dx * dx + dy * dy) * (1 + 1e-9) + size * size;
}

const double kPi = 3.14159265358979323846;
// Bit of a triangle removed by the same-arc trimming.
const int kTrimmedBit = 2;
// The shortest ray cast into the skeleton, in data units.
const double kMinRayLength = 4000;
// How far inside (or outside) a junction sector the window of its
// division line reaches.
const double kWindowMargin = 0.01;

// Deleter that returns a geometry through the factory, so that results of the GEOS bridge and
// lines built here are released on each early return of the functions that hold them.
struct GeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, GeometryRelease> OwnedGeometry;

// The caller owns the line. The order of the points matters: lines made at a node start at the
// node, and splitJunctionNodes reads their last vertex as the direction in which they leave it.
LineString* twoPointLine(const Point& a, const Point& b)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    return GeometryFactory::createLineString(points);
}

// The vertex of the arc next to one of its end nodes: the second-to-last
// vertex at the end node, otherwise the second vertex.
const Point& vertexNextTo(const TopoArc* arc, const TopoNode* node)
{
    // The arc needs at least two vertices. On a closed arc both ends match the node and this test
    // comes first, so the second-to-last vertex is the one returned. The reference points into the
    // arc and lasts no longer than it does.
    if (arc->getEndNode() == node)
        return arc->getPoint(arc->getPointsCount() - 2);
    return arc->getPoint(1);
}

// Compares the node objects and not their coordinates.
bool isClosed(const TopoArc* arc) { return arc->getStartNode() == arc->getEndNode(); }

bool inWindow(double angle, double low, double high)
{
    // Both bounds are excluded. A window whose low bound isn't below its high one passes through
    // angle zero: with low = 6 and high = 0.5, the angles 6.2 and 0.2 are inside and 3 is not.
    if (low < high)
        return low < angle && angle < high;
    return angle > low || angle < high;
}

// P is close to the segment: inside its envelope grown by the tolerance,
// none of its end points, and nearer to its line than the squared
// tolerance t.
bool pointCloseToSegment(const Point& p, const LineSegment& s, double tolerance, double t)
{
    // The box cuts off the part of the endless line beyond the segment. For a segment from (0, 0)
    // to (10, 0) and a tolerance of 1, the point (50, 0) is on the line but outside the box, so it
    // isn't close.
    Envelope box = s.getEnvelope();
    box.expandBy(tolerance);
    if (!box.contain(p) || p == s.getStart() || p == s.getEnd())
        return false;
    return GeometryAlgorithm::cacPtDistToLine(s.getStart(), s.getEnd(), p, true, false, 0) < t;
}

double squaredLength(const LineSegment& s) { return GeometryAlgorithm::cacPtDist(s.getStart(), s.getEnd(), false); }

// A plain function, since TriangleFinder::firstHolding takes its test as a function pointer.
bool insideOrTrimmed(const TriTopoPolygon* triangle)
{
    return triangle->getFlag() || TriTopoPolygon::isBitFlag(triangle, kTrimmedBit);
}

// Next and previous arc of a circular list, from the first occurrence of
// the arc; null for a list of fewer than two arcs or an arc not in it.
const TopoArc* stepArc(const std::vector<const TopoArc*>& arcs, const TopoArc* arc, bool forward)
{
    // A lone arc would come out as its own neighbour, and a sector needs two arcs to bound it.
    if (arcs.size() < 2 || arc == nullptr)
        return nullptr;
    const auto found = std::find(arcs.begin(), arcs.end(), arc);
    if (found == arcs.end())
        return nullptr;
    const std::size_t i = static_cast<std::size_t>(found - arcs.begin());
    // Adding size - 1 steps back without letting the unsigned index go below zero: from index 0 of
    // 4 arcs, (0 + 3) % 4 = 3.
    return forward ? arcs[(i + 1) % arcs.size()] : arcs[(i + arcs.size() - 1) % arcs.size()];
}

} // namespace

namespace SplitJoin {

// Best-first walk over the tree. The callables box and far give a lower and an upper bound on the
// distance to what a rectangle holds, entry gives the distance of one entry, and limit turns the
// least distance into the greatest one still taken. Ids are appended to out from near to far; the
// nearest one is returned, or the largest size_t if there is none. A finite seed has to be the
// distance of an entry in the tree, otherwise the walk could shut out the nearest one.
template <class Box, class Far, class Entry, class Limit>
std::size_t SkeletonNearest::Tree::nearest(Box box, Far far, Entry entry, Limit limit, double seed,
                                           std::vector<Item>& buffer, std::vector<std::size_t>& out) const
{
    // The standard heap functions keep the greatest item in front; the reversed comparison puts
    // the smallest key there instead.
    struct Farther {
        bool operator()(const Item& x, const Item& y) const { return x.key > y.key; }
    };
    const Farther farther;
    std::vector<Item>& queue = buffer;
    queue.clear();
    queue.push_back(Item{0.0, m_rootNode, 0});
    std::size_t first = static_cast<std::size_t>(-1);
    bool reached = false;
    // The bound is final and is set when the nearest entry comes off the queue. Until then the
    // ceiling holds the smallest upper bound met for the least distance, and the cap is the limit
    // that belongs to it.
    double bound = HUGE_VAL;
    double ceiling = HUGE_VAL;
    double cap = HUGE_VAL;
    if (std::isfinite(seed)) {
        ceiling = seed;
        cap = limit(seed);
    }
    // The front has the smallest key left, so once it passes the bound nothing behind it can
    // qualify. Before the first entry is reached the bound is infinite and the walk goes on.
    while (!queue.empty() && queue.front().key <= bound) {
        std::pop_heap(queue.begin(), queue.end(), farther);
        const Item item = queue.back();
        queue.pop_back();
        // A null node marks an entry. A rectangle's key is a lower bound for its contents, so the
        // first entry to come off the queue can't be beaten by anything still hidden in a queued
        // branch.
        if (item.node == nullptr) {
            if (!reached) {
                reached = true;
                first = item.id;
                bound = limit(item.key);
            }
            // The loop has tested the key against the bound, but for the first entry that bound
            // was still infinite and has just been replaced.
            if (item.key <= bound)
                out.push_back(item.id);
            continue;
        }
        const Node* node = item.node;
        // The keys are worked out in a pass of their own, so that the ceiling has seen the whole
        // node before a branch is queued and a later branch can still rule out an earlier one.
        double keys[MAXNODES];
        for (int i = 0; i < node->m_count; ++i) {
            const Branch& branch = node->m_branch[i];
            keys[i] = node->isInternal() ? box(branch.m_rect) : entry(branch.m_data);
            // Some entry lies no farther than this: the entry itself, or
            // any entry inside the rectangle. It is never nearer than the
            // key, so a key at the ceiling or beyond lowers nothing.
            if (!(keys[i] < ceiling))
                continue;
            // For an entry the upper bound is its own distance, already in the key. For a branch
            // it is the farthest point of its rectangle, which no entry inside can exceed.
            const double most = node->isInternal() ? far(branch.m_rect) : keys[i];
            if (most < ceiling) {
                ceiling = most;
                cap = limit(most);
            }
        }
        // The least distance is at most the ceiling, so the limit of the
        // ceiling bounds the limit of the least distance: nothing farther
        // can be taken.
        const double keep = std::min(bound, cap);
        // Suppose two branches have keys 1 and 30 and farthest distances 25 and 50. The first
        // lowers the ceiling to 25, so with a limit just above 25 the second is left out of the
        // queue.
        for (int i = 0; i < node->m_count; ++i) {
            const Branch& branch = node->m_branch[i];
            // A key that is not a number fails this comparison, and its branch or entry is
            // dropped.
            if (keys[i] <= keep) {
                queue.push_back(Item{keys[i], node->isInternal() ? branch.m_child : nullptr,
                                     node->isInternal() ? 0 : branch.m_data});
                std::push_heap(queue.begin(), queue.end(), farther);
            }
        }
    }
    return first;
}

SkeletonNearest::SkeletonNearest(const MultiLineString* skeleton)
{
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::size_t> ids;
    // A null skeleton leaves the index empty, and nearestPoints then answers null.
    for (std::uint64_t i = 0; skeleton != nullptr && i < skeleton->getCount(); ++i) {
        const LineString* line = static_cast<const LineString*>(skeleton->getGeometry(i));
        if (line == nullptr)
            continue;
        const auto& points = line->getPoints();
        // Written as k + 1 < size because size - 1 would wrap around for a line without points. A
        // line of n points gives n - 1 segments.
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const Point& a = points[k];
            const Point& b = points[k + 1];
            // Ids follow the skeleton's order: line by line, segment by
            // segment.
            ids.push_back(m_segments.size());
            rects.push_back(Algorithm::RTreeRect{{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())},
                                                 {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())}});
            // The segment lands at the index that was just stored as its id, so ids from the tree
            // can be used directly on m_segments. The end points are copied, so lines added to the
            // skeleton later don't show up here.
            m_segments.push_back({a, b});
        }
    }
    if (!rects.empty())
        m_tree.bulkLoad(rects, ids);
}

// Fills found with the ids of the segments that may be nearest to p, in ascending order. It is
// const but writes m_lastNearest and the queue buffer, so one object serves one query at a time.
void SkeletonNearest::candidates(const Point& p, std::vector<std::size_t>& found) const
{
    found.clear();
    if (std::isfinite(p.getX()) && std::isfinite(p.getY())) {
        auto distance = [&](std::size_t index) {
            return squaredSegmentDistance(p, m_segments[index].a, m_segments[index].b);
        };
        // The distance of a segment bounds the least distance from above,
        // as the walk's own ceiling does: it only keeps the walk out of
        // branches that hold nothing it would take.
        const double seed = m_lastNearest < m_segments.size() ? distance(m_lastNearest) : HUGE_VAL;
        // Every segment within the least distance, with room for rounding,
        // can be the one GEOS takes.
        const std::size_t nearest =
            m_tree.nearest([&](const Algorithm::RTreeRect& rect) { return squaredDistanceToRect(rect, p); },
                           [&](const Algorithm::RTreeRect& rect) { return squaredFarthestInRect(rect, p); },
                           distance,
                           [](double least) {
                               // The distances are squared, so the margin is added to the root and
                               // the result squared again: a least value of 100 gives about
                               // 10.000000011 and a limit of about 100.00000022. A least value of
                               // 0 still gives 1e-18 and not 0, which leaves room for segments
                               // that touch p up to rounding.
                               const double limit = std::sqrt(least) * (1 + 1e-9) + 1e-9;
                               return limit * limit;
                           },
                           seed, m_queue, found);
        // When the walk finds nothing it returns an id past the end, and the remembered segment
        // stays as it was.
        if (nearest < m_segments.size())
            m_lastNearest = nearest;
    }
    if (found.empty()) {
        // No distance to measure (a point off the plane): GEOS sees every
        // segment.
        found.resize(m_segments.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            found[i] = i;
    }
    // The walk delivers ids by distance. The chain test in nearestPoints compares consecutive ids,
    // and GEOS has to meet the segments in skeleton order.
    std::sort(found.begin(), found.end());
}

// Asks GEOS for the nearest points, but hands it the few candidate segments instead of the whole
// skeleton. The caller owns the answer, which is null for a skeleton without segments. The list of
// candidates lives in m_found and is overwritten by the next call.
Geometry* SkeletonNearest::nearestPoints(const Point& p) const
{
    if (m_segments.empty())
        return nullptr;
    std::vector<std::size_t>& found = m_found;
    candidates(p, found);
    // Candidates that follow one another along the skeleton, each starting
    // where the one before ends, go to GEOS as one line: it measures the
    // same segments in the same order, without a collection to walk.
    bool chain = !found.empty();
    // Ids 4, 5 and 6 whose ends meet make one line of four points. Ids 5 and 7 break the chain,
    // and so do 5 and 6 if they belong to two lines that don't join end to start. A single
    // candidate counts as a chain.
    for (std::size_t i = 1; chain && i < found.size(); ++i)
        chain = found[i] == found[i - 1] + 1 && m_segments[found[i]].a == m_segments[found[i - 1]].b;
    Geometry* near = nullptr;
    if (chain) {
        Geometries::GeoVectorT<Point> points;
        // The first segment gives its start, then each segment its end, so a shared vertex is
        // entered once.
        points.push_back(m_segments[found.front()].a);
        for (std::size_t index : found)
            points.push_back(m_segments[index].b);
        near = GeometryFactory::createLineString(std::move(points));
    } else {
        // Candidates with gaps between them stay separate two-point lines. One line through them
        // would add stretches that the skeleton doesn't have.
        MultiLineString* lines = GeometryFactory::createMultiLineString();
        for (std::size_t index : found) {
            Geometries::GeoVectorT<Point> points;
            points.push_back(m_segments[index].a);
            points.push_back(m_segments[index].b);
            lines->addLineString(GeometryFactory::createLineString(std::move(points)), true);
        }
        near = lines;
    }
    Point origin(p.getX(), p.getY());
    Geometry* answer = GeosBridge::GeometryAlgo::nearestPoints(&origin, near);
    // The geometry built from the candidates belongs to this method and is released once the
    // answer exists.
    GeometryFactory::destoryGeometry(near);
    return answer;
}

// Indexes the segments of the polygon's rings. The entries refer to the rings instead of copying
// points, so the polygon has to outlive this object. A null polygon leaves it empty, and anyNear
// then finds nothing.
BoundarySegments::BoundarySegments(const Geometry* polygon)
{
    if (polygon == nullptr)
        return;
    Geometries::GeoVectorT<const LineString*> rings;
    GeometryAlgorithm::geometryPolygon2LineStringAryConst(polygon, rings);
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::size_t> ids;
    for (const LineString* ring : rings) {
        if (ring == nullptr || ring->getPointsCount() < 2)
            continue;
        for (std::size_t k = 0; k + 1 < ring->getPointsCount(); ++k) {
            const Point& a = ring->getPoint(k);
            const Point& b = ring->getPoint(k + 1);
            // The longest segment and the largest coordinate feed the reach in anyNear. Values
            // that are too small would shorten the reach and could hide a segment that blocks.
            m_longest = std::max(m_longest, std::hypot(b.getX() - a.getX(), b.getY() - a.getY()));
            m_scale = std::max({m_scale, std::fabs(a.getX()), std::fabs(a.getY()), std::fabs(b.getX()),
                                std::fabs(b.getY())});
            ids.push_back(m_segments.size());
            rects.push_back(Algorithm::RTreeRect{{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())},
                                                 {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())}});
            // A segment is stored as its ring and the number of its first vertex; anyNear rebuilds
            // it from vertices k and k + 1.
            m_segments.push_back(std::make_pair(k, ring));
        }
    }
    // Packed at once: the one reader tests every segment it is handed and
    // stops at the first that blocks, whatever their order.
    if (!rects.empty())
        m_tree.bulkLoad(rects, ids);
}

// Depth-first walk. The same keep test filters the rectangles of inner branches and of single
// entries, so it may reject a rectangle only if nothing inside it can matter. Returns true as soon
// as take does.
template <class Keep, class Take>
bool BoundarySegments::SegmentTree::collect(const Node* node, Keep keep, Take take) const
{
    for (int i = 0; i < node->m_count; ++i) {
        const Branch& branch = node->m_branch[i];
        if (!keep(branch.m_rect))
            continue;
        // A true from deeper down is passed up through each level, which ends the whole walk.
        if (node->isInternal() ? collect(branch.m_child, keep, take) : take(branch.m_data))
            return true;
    }
    return false;
}

// The callback stores the segment and answers false, so the walk isn't cut short. The segments
// come in the order of the tree and not in that of the rings.
std::vector<LineSegment> BoundarySegments::near(const LineSegment& s, double tolerance, double epsilon) const
{
    std::vector<LineSegment> out;
    anyNear(s, tolerance, epsilon, [&out](const LineSegment& g) {
        out.push_back(g);
        return false;
    });
    return out;
}

// Hands the boundary segments that may lie near s to blocks until it returns true. The filter
// works on rectangles and lets through segments that are not near, so blocks has to make the exact
// test itself.
template <class Blocks>
bool BoundarySegments::anyNear(const LineSegment& s, double tolerance, double epsilon, Blocks blocks) const
{
    if (m_segments.empty())
        return false;
    const double ax = s.getStart().getX();
    const double ay = s.getStart().getY();
    const double bx = s.getEnd().getX();
    const double by = s.getEnd().getY();
    const double minX = std::min(ax, bx);
    const double maxX = std::max(ax, bx);
    const double minY = std::min(ay, by);
    const double maxY = std::max(ay, by);
    // A segment has to pass two filters: its box overlaps this window, and the test against the
    // reach below doesn't rule it out.
    const Algorithm::RTreeRect window{{minX - tolerance, minY - tolerance}, {maxX + tolerance, maxY + tolerance}};
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A boundary segment g that the test can stop at lies within this of s:
    // a crossing, also one found on the copies extended by the tolerance or
    // snapped by the epsilon along either segment, lies on both within
    // 2 tolerance + epsilon (|s| + |g| + 4 tolerance); an exactly collinear
    // g near s in the envelope sense comes within 1.5 tolerance of it; and
    // an end point that segmentsTooClose finds near the other segment's
    // line inside its envelope grown by the tolerance lies within
    // 4 tolerance of that segment. The rest is room for rounding.
    const double scale = std::max({m_scale, std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)});
    // With a tolerance of 0.1, an epsilon of 1e-6, an s of length 100 and a longest boundary
    // segment of 50, the terms are 0.8, about 0.0006 and a rounding margin that grows with the
    // coordinates.
    const double reach = 8 * tolerance + 4 * epsilon * (length + m_longest + tolerance) +
        1e-9 * (1 + length + m_longest + scale);
    const double squaredReach = reach * reach;
    // The products below are distances multiplied by the length of s, so the reach is multiplied
    // too and no division is needed for each rectangle.
    const double lineReach = reach * length;
    // Whether the rectangle (and so any inside it) lies farther than the
    // reach from s: from its envelope, or wholly on one side of its line.
    auto beyond = [&](const Algorithm::RTreeRect& r) {
        // The gap between the two boxes along x, which is 0 where they overlap.
        const double gx = std::max(0.0, std::max(r.m_min[0] - maxX, minX - r.m_max[0]));
        const double gy = std::max(0.0, std::max(r.m_min[1] - maxY, minY - r.m_max[1]));
        if (gx * gx + gy * gy > squaredReach)
            return true;
        // A segment of length zero has no line with two sides, so the distance between the boxes
        // alone decides.
        if (!(length > 0))
            return false;
        // Cross products: the distances to the line times |s|.
        const double x0 = (r.m_min[0] - ax) * dy;
        const double x1 = (r.m_max[0] - ax) * dy;
        const double y0 = (r.m_min[1] - ay) * dx;
        const double y1 = (r.m_max[1] - ay) * dx;
        // The product at a corner is its y part minus its x part, so the extremes over the four
        // corners come from the extremes of the parts. For s from (0, 0) to (10, 0) and a
        // rectangle with y from 5 to 6, lowest is 50 and highest is 60; with a reach of 0.8 the
        // line reach is 8, and 50 > 8 puts the rectangle beyond.
        const double lowest = std::min(y0, y1) - std::max(x0, x1);
        const double highest = std::max(y0, y1) - std::min(x0, x1);
        return lowest > lineReach || highest < -lineReach;
    };
    return m_tree.collect(
        m_tree.root(),
        [&](const Algorithm::RTreeRect& rect) { return Algorithm::RTreeMeasure::overlap(window, rect) && !beyond(rect); },
        [&](std::size_t index) {
            const std::size_t k = m_segments[index].first;
            const LineString* ring = m_segments[index].second;
            // The points are taken in ring order, so the segment handed on runs in the direction
            // of its ring.
            return blocks(LineSegment(ring->getPoint(k), ring->getPoint(k + 1)));
        });
}

// The set of layer and feature pairs an arc belongs to: its own, and those in its list of common
// ids. A null arc gives an empty set, which shares nothing with another.
PolygonSplit::EntitySet arcEntities(const TopoArc* arc)
{
    PolygonSplit::EntitySet set;
    if (arc == nullptr)
        return set;
    set.insert(PolygonSplit::EntityPair(arc->getLayerID(), arc->getID()));
    const AlgorithmVectorT<int>& pairs = arc->getCommonFIDs();
    // The list is flat, with layer and feature in turn, so it is read in steps of two. A single
    // value left at the end is ignored.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        set.insert(PolygonSplit::EntityPair(pairs[i], pairs[i + 1]));
    return set;
}

// Answers the same question as a lookup in arcEntities without building the set. The arc must not
// be null.
bool hasEntity(const TopoArc* arc, const PolygonSplit::EntityPair& entity)
{
    if (arc->getLayerID() == entity.first && arc->getID() == entity.second)
        return true;
    const AlgorithmVectorT<int>& pairs = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == entity.first && pairs[i + 1] == entity.second)
            return true;
    return false;
}

// Tells whether one feature meets itself at the node. With an entity given, the spokes of that
// entity are examined; with -1 for either id, the node needs more than three spokes that are
// linked by shared entities.
bool isEntityJunctionNode(const TopoNode* node, int layerId, int featureId)
{
    if (node == nullptr)
        return false;
    const AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
    if (layerId != -1 && featureId != -1) {
        const PolygonSplit::EntityPair entity(layerId, featureId);
        // The first three spokes of the entity and how many there are.
        const TopoArc* arcs[3] = {nullptr, nullptr, nullptr};
        std::size_t count = 0;
        for (const TopoArc* spoke : spokes)
            if (spoke != nullptr && hasEntity(spoke, entity)) {
                if (count < 3)
                    arcs[count] = spoke;
                ++count;
            }
        if (count < 2)
            return false;
        // In terms of arc ends, the cases ask for at least four at the node, a closed arc having
        // two. Two spokes reach four only if both are closed: a closed and an open one give 2 + 1
        // = 3.
        if (count == 2)
            return isClosed(arcs[0]) && isClosed(arcs[1]) && arcs[1]->getEndNode() == arcs[0]->getStartNode();
        // Three open arcs give three ends, while one closed arc and two open ones give 2 + 1 + 1 =
        // 4.
        if (count == 3)
            return isClosed(arcs[0]) || isClosed(arcs[1]) || isClosed(arcs[2]);
        return true;
    }
    if (spokes.size() <= 3)
        return false;
    const PolygonSplit::EntitySet first = arcEntities(spokes[0]);
    // Each further spoke is compared with the first one, and the shared pair may differ from spoke
    // to spoke. A null spoke has an empty set and makes the answer false.
    for (std::size_t i = 1; i < spokes.size(); ++i) {
        const PolygonSplit::EntitySet other = arcEntities(spokes[i]);
        bool shared = false;
        for (const PolygonSplit::EntityPair& pair : other)
            if (first.count(pair) != 0) {
                shared = true;
                break;
            }
        if (!shared)
            return false;
    }
    return true;
}

// The location says how the intersection test placed the contact on s, and t is the square of the
// tolerance. Unless the contact is at an end point, each of the four end points is tested against
// the other segment, and one hit is enough.
bool segmentsTooClose(int location, const LineSegment& s, const LineSegment& g, double tolerance, double t)
{
    if (location != LineSegment::AtEndPoint)
        return pointCloseToSegment(s.getStart(), g, tolerance, t) || pointCloseToSegment(s.getEnd(), g, tolerance, t) ||
            pointCloseToSegment(g.getStart(), s, tolerance, t) || pointCloseToSegment(g.getEnd(), s, tolerance, t);
    // Segments that meet at an end point can still run almost on top of each other. That shows at
    // the far end of the shorter one, which is measured against the longer; at equal length s
    // counts as the longer.
    const bool sLonger = squaredLength(s) >= squaredLength(g);
    const LineSegment& longer = sLonger ? s : g;
    const LineSegment& shorter = sLonger ? g : s;
    // The end of the shorter segment that is not shared. For a longer one from (0, 0) to (10, 0)
    // and a shorter one from (0, 0) to (5, 0.01), it is (5, 0.01).
    const Point* free = nullptr;
    if (shorter.getStart() == longer.getStart() || shorter.getStart() == longer.getEnd())
        free = &shorter.getEnd();
    else if (shorter.getEnd() == longer.getStart() || shorter.getEnd() == longer.getEnd())
        free = &shorter.getStart();
    // Meeting at an end point without a shared one leaves no free end to
    // test: not close.
    if (free == nullptr)
        return false;
    // Keeps the test to the stretch covered by the longer segment, since the distance below is
    // measured to its line.
    Envelope box = longer.getEnvelope();
    box.expandBy(tolerance);
    if (!box.contain(*free))
        return false;
    return GeometryAlgorithm::cacPtDistToLine(longer.getStart(), longer.getEnd(), *free, true, false, 0) < t;
}

// Picks the shortest edge at the node that has inside triangles on both sides, optionally within a
// window of directions. The edge belongs to the triangulation. The result is null if the node is
// null or no edge qualifies.
const TriTopoArc* shortestInteriorEdge(const TriTopoNode* node, double low, double high)
{
    if (node == nullptr)
        return nullptr;
    const TriTopoArc* best = nullptr;
    double bestLength = 0;
    for (const TriTopoArc* edge : node->getArcSpokes()) {
        if (edge == nullptr)
            continue;
        const TriTopoPolygon* left = edge->getLeftPolygon();
        const TriTopoPolygon* right = edge->getRightPolygon();
        // An edge with a missing or unflagged triangle on one side lies on the border of the
        // inside area, and a line along it would not divide anything.
        if (left == nullptr || right == nullptr || !left->getFlag() || !right->getFlag())
            continue;
        const TriTopoNode* other = edge->getStartNode() == node ? edge->getEndNode() : edge->getStartNode();
        if (other == nullptr)
            continue;
        // The direction is taken from the node outwards, whichever way the edge is stored. A low
        // bound of kNoWindow turns the filter off.
        if (low > kNoWindow &&
            !inWindow(GeometryAlgorithm::cacOrientationAngle(node->getPoint(), other->getPoint(), 0), low, high))
            continue;
        const double length = GeometryAlgorithm::cacPtDist(node->getPoint(), other->getPoint(), false);
        // The strict comparison keeps the first of several edges of equal length.
        if (best == nullptr || length < bestLength) {
            best = edge;
            bestLength = length;
        }
    }
    return best;
}

TriangleFinder::TriangleFinder(const DelaunayTopology* triangulation) : m_triangulation(triangulation) {}

// Leaves in m_found the triangles whose boxes contain p. They are only candidates, so both callers
// test the triangles themselves. The list is shared and is replaced by the next search.
void TriangleFinder::search(const Point& p) const
{
    // The index is built at the first search and then kept, so the set of triangles and their
    // corner points must not change afterwards. The flags are not copied and are read at each
    // query.
    if (!m_built) {
        m_built = true;
        std::vector<Algorithm::RTreeRect> rects;
        std::vector<const TriTopoPolygon*> ids;
        for (const TriTopoPolygon* triangle : m_triangulation->getTriTopoPolygons()) {
            // The triangulation indexes a triangle of three nodes alone,
            // under the box of its nodes' points.
            if (triangle == nullptr || triangle->getNodesSize() != 3)
                continue;
            double box[4];
            triangle->getBounds(box);
            rects.push_back(Algorithm::RTreeRect{{box[0], box[1]}, {box[2], box[3]}});
            ids.push_back(triangle);
        }
        if (!rects.empty())
            m_tree.bulkLoad(rects, ids);
    }
    m_found.clear();
    // The point serves as both corners of the search rectangle, which gives the boxes that contain
    // it.
    const double xy[2] = {p.getX(), p.getY()};
    m_tree.searchRect(xy, xy, m_found);
}

// Applies the test to the triangle that holds p, and answers false if there is none. Several
// triangles can hold a point on a shared edge, and as long as they agree, their order in the index
// doesn't matter.
bool TriangleFinder::firstHolding(const Point& p, bool (*test)(const TriTopoPolygon*)) const
{
    if (m_triangulation == nullptr)
        return false;
    search(p);
    bool any = false;
    bool answer = false;
    for (const TriTopoPolygon* triangle : m_found) {
        if (!triangle->isInteriorPoint(p))
            continue;
        const bool holds = test(triangle);
        // The packed index lists triangles in an order of its own, so it can't decide which one
        // comes first; the triangulation is asked only in this case.
        if (any && holds != answer) {
            // The triangles the point lies in disagree: the first in the
            // triangulation's order answers.
            const Envelope box(p.getX(), p.getY(), p.getX(), p.getY());
            for (const TriTopoPolygon* listed : m_triangulation->getTriTopoPolygons(box))
                if (listed != nullptr && listed->isInteriorPoint(p))
                    return test(listed);
            return false;
        }
        any = true;
        answer = holds;
    }
    return answer;
}

// The node of the triangulation at p, or null. The triangles around a node report the same object,
// so several finds normally agree.
const TriTopoNode* TriangleFinder::nodeAt(const Point& p) const
{
    if (m_triangulation == nullptr)
        return nullptr;
    search(p);
    const TriTopoNode* node = nullptr;
    for (const TriTopoPolygon* triangle : m_found) {
        const TriTopoNode* here = triangle->searchTopoNode(p);
        if (here == nullptr)
            continue;
        // Two nodes at the point: the first in the triangulation's order.
        if (node != nullptr && here != node)
            return m_triangulation->getTriTopoNode(p);
        node = here;
    }
    return node;
}

// Makes a line from the point along the first half of the shortest inner edge that leaves it: an
// edge from (0, 0) to (4, 2) ends the line at (2, 1). Null without a triangulation, without a node
// at the point, or without an edge in the window. The caller owns the line.
LineString* lineToShortestEdgeMidpoint(const TriangleFinder& triangles, const Point& point, double low, double high)
{
    if (triangles.triangulation() == nullptr)
        return nullptr;
    const TriTopoArc* edge = shortestInteriorEdge(triangles.nodeAt(point), low, high);
    if (edge == nullptr)
        return nullptr;
    const Point& a = edge->getStartNode()->getPoint();
    const Point& b = edge->getEndNode()->getPoint();
    return twoPointLine(point, Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2));
}

// Joins the start of the segment to its end if the straight line stays clear of the boundary and
// inside the area. Otherwise the line goes to the middle of an inner edge within the window, and
// null means that this failed too. The caller owns the result.
LineString* connectNodeToSkeleton(const LineSegment& segment, const BoundarySegments& boundary,
                                  const TriangleFinder& triangles, double tolerance, double epsilon, double t,
                                  double low, double high)
{
    const Point& a = segment.getStart();
    const Point& b = segment.getEnd();
    auto fallback = [&]() { return lineToShortestEdgeMidpoint(triangles, a, low, high); };
    // Any boundary segment it crosses or grazes sends the line to the
    // fallback, whichever is met first: the walk stops there.
    const bool blocked = boundary.anyNear(segment, tolerance, epsilon, [&](const LineSegment& g) {
        // The pair holds the kind of contact on the new segment first and the kind on the boundary
        // segment second.
        const LineSegment::IntersectionInfo info =
            LineSegment::IntersectionWithInformation(segment, g, tolerance, epsilon, 4);
        const int l1 = info.first.first;
        const int l2 = info.first.second;
        // A contact at an end point of the new segment doesn't block by itself; segmentsTooClose
        // decides whether the two then run side by side. The second location catches an end that
        // touches the boundary segment between its vertices.
        return l1 == LineSegment::InsideSegment || l1 == LineSegment::CollinearOverlap ||
            l1 == LineSegment::CollinearNear || l2 == LineSegment::InsideSegment ||
            segmentsTooClose(l1, segment, g, tolerance, t);
    });
    if (blocked)
        return fallback();
    if (triangles.triangulation() == nullptr)
        return nullptr;
    // The line has been found clear of the boundary by now, so it doesn't pass between inside and
    // outside, and its midpoint can speak for the whole of it.
    const Point m(a.getX() + (b.getX() - a.getX()) / 2, a.getY() + (b.getY() - a.getY()) / 2);
    // The midpoint lies in an inside triangle, or in one the same-arc
    // trimming took out.
    if (triangles.firstHolding(m, insideOrTrimmed))
        return twoPointLine(a, b);
    return fallback();
}

// Shoots a ray from origin in the direction of through and reports the segment to the nearest
// point where it meets the target. Only the direction of through counts, not its distance. The
// output is written only when the result is true.
bool castRayToSkeleton(const Point& origin, const Point& through, const Geometry* target, double rayLength,
                       LineSegment& out)
{
    if (target == nullptr)
        return false;
    const double dx = through.getX() - origin.getX();
    const double dy = through.getY() - origin.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Two equal points give no direction, and the division below would fail.
    if (length == 0)
        return false;
    // The direction is scaled to length 1 and then to the ray: from (0, 0) through (3, 4) with a
    // length of 4000, the end is (2400, 3200).
    const Point end(origin.getX() + rayLength * dx / length, origin.getY() + rayLength * dy / length);
    OwnedGeometry ray(twoPointLine(origin, end));
    OwnedGeometry hit(GeosBridge::GeometryAlgo::intersection(ray.get(), target));
    if (hit == nullptr)
        return false;
    // Only point results count. If the ray runs along a part of the target, the intersection has
    // another type and the call reports no hit, so the caller can try another direction.
    if (hit->getGeometryType() == Geometries::GeometryType_Point) {
        const Point& p = *static_cast<const Point*>(hit.get());
        // The origin can lie on the target itself, and a segment back to it would have no length.
        if (p == origin)
            return false;
        out = LineSegment(origin, p);
        return true;
    }
    if (hit->getGeometryType() != Geometries::GeometryType_MultiPoint)
        return false;
    const Geometries::MultiPoint* points = static_cast<const Geometries::MultiPoint*>(hit.get());
    const Point* best = nullptr;
    double bestDistance = 0;
    // Of several crossings the one closest to the origin is taken, so the segment doesn't run on
    // through the target to a farther one.
    for (std::uint64_t i = 0; i < points->getCount(); ++i) {
        const Point* p = static_cast<const Point*>(points->getGeometry(i));
        if (p == nullptr || *p == origin)
            continue;
        const double d = GeometryAlgorithm::cacPtDist(origin, *p, false);
        if (best == nullptr || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    if (best == nullptr)
        return false;
    out = LineSegment(origin, *best);
    return true;
}

// Adds dividing lines at nodes where a feature meets itself, until the sectors between its arcs
// are served. An entry's lines show the sectors already served, the first being the one to count
// from. Results are appended to newLines; the entries' own lines are only read.
void splitJunctionNodes(PolygonSplit::JunctionList& entries, MultiLineString* skeleton,
                        std::vector<LineString*>& newLines, const BoundarySegments& boundary,
                        const TriangleFinder& triangles, double tolerance, double epsilon, double t, int layerId,
                        int featureId, double rayLength)
{
    if (entries.empty() || skeleton == nullptr)
        return;
    // The lines made so far have to be in the skeleton before the union is taken, so that rays can
    // end on them. Lines made in this method are not in the union and can't be hit by later rays.
    for (LineString* line : newLines)
        skeleton->addLineString(line, true);
    OwnedGeometry skeletonUnion(GeosBridge::GeometryAlgo::unaryUnion(skeleton));
    const bool withEntity = layerId != -1 && featureId != -1;
    const PolygonSplit::EntityPair entity(layerId, featureId);
    for (PolygonSplit::JunctionEntry& entry : entries) {
        // The cast is needed because sorting the spokes by angle changes the node.
        TopoNode* node = const_cast<TopoNode*>(entry.first);
        if (node == nullptr || entry.second.empty() || entry.second.front() == nullptr)
            continue;
        const LineString* reference = entry.second.front();
        // A working copy: a line is taken out once its sector has been met, while the entry keeps
        // its list.
        std::vector<const LineString*> others(entry.second.begin() + 1, entry.second.end());
        const Point& n = node->getPoint();

        std::vector<const TopoArc*> arcs;
        if (!withEntity)
            arcs.assign(node->getArcSpokes().begin(), node->getArcSpokes().end());
        Algorithm::TopologyUtil::sortArcSpokesByAngle(node);
        if (withEntity)
            for (const TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && hasEntity(spoke, entity)) {
                    arcs.push_back(spoke);
                    // Both ends of a closed arc are at the node, so it fills two places in the
                    // list that is paired into sectors below.
                    if (isClosed(spoke))
                        arcs.push_back(spoke);
                }

        // Two arc ends bound one sector, and each line present serves one. Six ends and one line
        // leave 3 - 1 = 2 to do; four ends and two lines leave none. The casts make the difference
        // signed, since it can fall below zero. Past this point the list has at least four
        // entries.
        long w = static_cast<long>(arcs.size() / 2) - static_cast<long>(entry.second.size());
        if (w <= 0)
            continue;
        // The far end of the first line gives its direction as seen from the node.
        const Point referenceEnd = reference->getPoint(reference->getPointsCount() - 1);
        const TopoArc* a3 = nullptr;
        double smallest = 0;
        // Finds the arc that makes the smallest angle with the first line; it is one side of the
        // sector that holds the line.
        for (const TopoArc* arc : arcs) {
            const double angle = GeometryAlgorithm::cacAngle(n, vertexNextTo(arc, node), referenceEnd, 0);
            if (a3 == nullptr || angle < smallest) {
                a3 = arc;
                smallest = angle;
            }
        }
        if (a3 == nullptr)
            continue;
        const int side = GeometryAlgorithm::cacLeftRightOn(n, referenceEnd, vertexNextTo(a3, node), tolerance);
        // The pair holds the arcs on both sides of the first line, with the later one in list
        // order in front. Which neighbour completes it depends on the side of the line on which
        // the nearest arc lies.
        std::pair<const TopoArc*, const TopoArc*> v = side == 1
            ? std::make_pair(a3, stepArc(arcs, a3, false))
            : std::make_pair(stepArc(arcs, a3, true), a3);
        // Each pass skips the gap after the current sector and takes the next one. With arcs 0 to
        // 5 and the first line between 0 and 1, the passes take the sectors from 2 to 3 and from 4
        // to 5.
        for (; w > 0; --w) {
            const TopoArc* a = stepArc(arcs, v.first, true);
            const TopoArc* b = stepArc(arcs, a, true);
            if (a == nullptr || b == nullptr)
                break;
            v = std::make_pair(b, a);
            const Point& p2 = vertexNextTo(a, node);
            const Point& p3 = vertexNextTo(b, node);
            const double g2 = GeometryAlgorithm::cacOrientationAngle(n, p2, 0);
            const double g3 = GeometryAlgorithm::cacOrientationAngle(n, p3, 0);
            // A sector that already holds one of the node's lines needs no
            // new one; that line is not counted again.
            auto held = std::find_if(others.begin(), others.end(), [&](const LineString* line) {
                const double e =
                    GeometryAlgorithm::cacOrientationAngle(n, line->getPoint(line->getPointsCount() - 1), 0);
                return g3 > g2 ? (g2 < e && e < g3) : (e > g2 || e < g3);
            });
            if (held != others.end()) {
                others.erase(held);
                continue;
            }
            // The opening of the sector from g2 to g3. When it passes through angle zero the
            // difference is negative and a full turn is added: 0.5 - 5.5 = -5 becomes about 1.28.
            double h = g3 - g2;
            if (h < 0)
                h += 2 * kPi;
            LineSegment division;
            bool found = false;
            // Below half a turn the middle between the two neighbouring vertices lies inside the
            // sector. In a wider one it would lie on the opposite side of the node.
            if (h < kPi) {
                const Point middle((p2.getX() + p3.getX()) / 2, (p2.getY() + p3.getY()) / 2);
                found = castRayToSkeleton(n, middle, skeletonUnion.get(), rayLength, division);
            }
            // The directions tried if the middle gave nothing, as shares of the opening from g2.
            // The half comes first and differs from the middle when the two vertices are not
            // equally far from the node. For an opening of 2 the turns are 1, 0.4, 0.8, 1.2 and
            // 1.6.
            static const double kFractions[] = {0.5, 0.2, 0.4, 0.6, 0.8};
            for (std::size_t i = 0; !found && i < sizeof(kFractions) / sizeof(kFractions[0]); ++i) {
                double x = 0;
                double y = 0;
                // Turns p2 about the node by that share of the opening; the scale factors of 1
                // keep its distance.
                GeometryAlgorithm::transformGeometry(p2.getX(), p2.getY(), n.getX(), n.getY(), h * kFractions[i], 1,
                                                     1, x, y);
                found = castRayToSkeleton(n, Point(x, y), skeletonUnion.get(), rayLength, division);
            }
            if (!found)
                continue;
            // For g2 = 1 and g3 = 2 the window runs from 0.99 to 2.01. For a sector through angle
            // zero, such as g2 = 6 and g3 = 1, it takes angles above 6.01 or below 0.99.
            const double low = g3 > g2 ? g2 - kWindowMargin : g2 + kWindowMargin;
            const double high = g3 > g2 ? g3 + kWindowMargin : g3 - kWindowMargin;
            // The window matters if the direct line is blocked: the inner edge used instead then
            // has to leave the node within this sector.
            LineString* line =
                connectNodeToSkeleton(division, boundary, triangles, tolerance, epsilon, t, low, high);
            if (line != nullptr)
                newLines.push_back(line);
        }
    }
}

} // namespace SplitJoin

// The diagonal of the polygon's box is the greatest distance between two of its points, so a ray
// of that length from one of them crosses the whole shape. A box of 3000 by 4000 gives 5000, and
// one of 300 by 400 stays at the minimum of 4000.
double PolygonSplit::rayLength() const
{
    double length = kMinRayLength;
    const Geometries::Polygon* shape = m_sourcePolygon != nullptr ? m_sourcePolygon->getPolygonWithIsland() : nullptr;
    if (shape != nullptr) {
        const Envelope box = shape->getEnvelope();
        length = std::max(length, std::hypot(box.getWidth(), box.getHeight()));
    }
    return length;
}

// Sorts the split nodes into those without a loose skeleton end on them and, among the others,
// those where a feature meets itself. For the latter it builds short lines along the skeleton,
// which the caller has to destroy.
void PolygonSplit::getDiffPoint(NodeList& unreached, JunctionList& rays)
{
    unreached.clear();
    rays.clear();
    // Without a topology there is no skeleton, so each split node is unreached.
    if (m_skeletonTopology == nullptr) {
        for (const TopoNode* node : m_splitNodes)
            unreached.push_back(node);
        return;
    }
    // Only whether a split node has a loose end on it is asked: the index
    // is packed at once.
    std::vector<Algorithm::RTreeRect> endRects;
    std::vector<const TopoNode*> endNodes;
    // A loose end is a node with exactly one arc.
    for (const TopoNode* node : m_skeletonTopology->getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 1) {
            const Point& p = node->getPoint();
            endRects.push_back(Algorithm::RTreeRect{{p.getX(), p.getY()}, {p.getX(), p.getY()}});
            endNodes.push_back(node);
        }
    NodeTree looseEnds;
    if (!endRects.empty())
        looseEnds.bulkLoad(endRects, endNodes);
    for (const TopoNode* split : m_splitNodes) {
        const Point& p = split->getPoint();
        const double xy[2] = {p.getX(), p.getY()};
        // The search rectangle is a single point, so the coordinates have to be equal; an end that
        // is merely close doesn't count.
        if (looseEnds.searchRect(xy, xy).empty()) {
            unreached.push_back(split);
            continue;
        }
        if (!SplitJoin::isEntityJunctionNode(split, m_splitEntityLayerID, m_splitEntityFeatureID))
            continue;
        const TopoNode* here = nullptr;
        // Several nodes can share the coordinates. The lowest serial number decides, so the choice
        // doesn't depend on the order in which the search returns them.
        for (const TopoNode* node : m_skeletonTopology->searchTopoNodes(Envelope(p.getX(), p.getY(), p.getX(), p.getY())))
            if (node != nullptr && node->getPoint() == p && (here == nullptr || node->getSerial() < here->getSerial()))
                here = node;
        if (here == nullptr || here->getArcSpokeSize() == 0)
            continue;
        std::vector<LineString*> lines;
        // Each line starts at the split node and ends at the next vertex of the arc, which is all
        // that splitJunctionNodes needs to tell the sector it runs in.
        for (const TopoArc* spoke : here->getArcSpokes())
            if (spoke != nullptr && spoke->getPointsCount() >= 2)
                lines.push_back(twoPointLine(p, vertexNextTo(spoke, here)));
        rays.push_back(JunctionEntry(split, lines));
    }
}

// Builds the lines that join the unreached nodes, divides the junctions and inserts the lines as
// arcs. The early returns come before a line is made, so they leave nothing to release. The lines
// in rays stay with the caller.
void PolygonSplit::calcNewSkeleton(DelaunayTopology* triangulation, const NodeList& unreached, JunctionList& rays,
                                   MultiLineString* skeleton)
{
    if (triangulation == nullptr || m_skeletonTopology == nullptr || m_sourcePolygon == nullptr)
        return;
    const auto flagged = triangulation->getFlagedTriTopoPolygons(true);
    if (flagged.empty())
        return;
    AlgorithmVectorT<TopoNode*> ends;
    isAnyPointNotPolygonNode(ends);
    NodeTree looseEnds;
    for (const TopoNode* node : ends) {
        const double xy[2] = {node->getPoint().getX(), node->getPoint().getY()};
        looseEnds.insertRect(xy, xy, node);
    }
    std::vector<LineString*> newLines;
    // An area of a single inside triangle is handled without the skeleton: its three corners are
    // joined to its centre.
    if (flagged.size() == 1) {
        const TriTopoPolygon* triangle = flagged.front();
        const Point centre = triangle->getCenter();
        for (int k = 0; k < 3; ++k)
            newLines.push_back(twoPointLine(triangle->getNode(k)->getPoint(), centre));
    } else {
        const SplitJoin::BoundarySegments boundary(m_sourcePolygon->getPolygonWithIsland());
        const SplitJoin::TriangleFinder triangles(triangulation);
        const double t = m_fuzzyTolerance * m_fuzzyTolerance;
        JunctionList junctions;
        // Built before splitJunctionNodes adds lines to the skeleton, so each unreached node is
        // measured against the skeleton as it came in.
        const SplitJoin::SkeletonNearest nearestOnSkeleton(skeleton);
        for (const TopoNode* d : unreached) {
            const Point& p = d->getPoint();
            std::vector<Point> candidates;
            {
                // The points are copied out of the answer, which is released at the end of this
                // block.
                OwnedGeometry nearest(nearestOnSkeleton.nearestPoints(p));
                if (nearest != nullptr) {
                    if (nearest->getGeometryType() == Geometries::GeometryType_Point) {
                        candidates.push_back(*static_cast<const Point*>(nearest.get()));
                    } else if (nearest->getGeometryType() == Geometries::GeometryType_MultiPoint) {
                        const Geometries::MultiPoint* points = static_cast<const Geometries::MultiPoint*>(nearest.get());
                        for (std::uint64_t i = 0; i < points->getCount(); ++i)
                            if (points->getGeometry(i) != nullptr)
                                candidates.push_back(*static_cast<const Point*>(points->getGeometry(i)));
                    }
                }
            }
            std::vector<LineString*> own;
            for (const Point& q : candidates) {
                // The answer can include p itself, and a line from p to p would have no length.
                if (Point::Equal(q, p, 0))
                    continue;
                const double xy[2] = {q.getX(), q.getY()};
                const std::vector<const TopoNode*> atQ = looseEnds.searchRect(xy, xy);
                std::vector<LineString*> made;
                // The nearest point decides how the node is joined. If it is no loose end, the
                // straight line to it is tried; a loose end is handled by one of the two branches
                // below.
                if (atQ.empty()) {
                    made.push_back(SplitJoin::connectNodeToSkeleton(LineSegment(p, q), boundary, triangles,
                                                                    m_fuzzyTolerance, m_intersectionEpsilon, t,
                                                                    SplitJoin::kNoWindow, SplitJoin::kNoWindow));
                } else if (m_weightSplitArc) {
                    // The node is joined to the middle of the loose end's last segment and not to
                    // the end itself: an end at (0, 0) with its next vertex at (2, 4) gives (1,
                    // 2).
                    for (const TopoNode* end : atQ) {
                        if (end->getArcSpokeSize() != 1 || end->getSpoke(0)->getPointsCount() < 2)
                            continue;
                        const Point& next = vertexNextTo(end->getSpoke(0), end);
                        const Point& e = end->getPoint();
                        made.push_back(twoPointLine(
                            p, Point((e.getX() + next.getX()) / 2, (e.getY() + next.getY()) / 2)));
                    }
                } else {
                    // The nearest point is passed over here, and the line follows an inner edge
                    // that leaves the node.
                    made.push_back(SplitJoin::lineToShortestEdgeMidpoint(triangles, p, SplitJoin::kNoWindow,
                                                                         SplitJoin::kNoWindow));
                }
                // The functions above give null when no line is possible. The list own holds the
                // same pointers as newLines and doesn't own them.
                for (LineString* line : made)
                    if (line != nullptr) {
                        newLines.push_back(line);
                        own.push_back(line);
                    }
            }
            // A junction that got a line here may still have sectors without one, so it is passed
            // on with its lines.
            if (!own.empty() && SplitJoin::isEntityJunctionNode(d, m_splitEntityLayerID, m_splitEntityFeatureID))
                junctions.push_back(JunctionEntry(d, own));
        }
        // Dividing has to wait until each unreached node has been handled, because the rays are
        // cast at the union of the skeleton and those lines. The copied entries point to the same
        // lines as rays, and those remain the caller's.
        junctions.insert(junctions.end(), rays.begin(), rays.end());
        SplitJoin::splitJunctionNodes(junctions, skeleton, newLines, boundary, triangles, m_fuzzyTolerance,
                                      m_intersectionEpsilon, t, m_splitEntityLayerID, m_splitEntityFeatureID,
                                      rayLength());
    }
    if (newLines.empty())
        return;
    // From here on the lines are geometry of arcs, and this method doesn't destroy them.
    AlgorithmVectorT<TopoArc*> arcs;
    for (LineString* line : newLines)
        arcs.push_back(TopoArc::createArc(line, true));
    // The insertion returns the record of changes that the post-processing needs, so the order is
    // fixed. The pruning comes last and sees the topology with the new arcs in it.
    Algorithm::TopoUpdateInfo info = m_skeletonTopology->updateInsertArc(arcs, false, 0.2);
    m_skeletonTopology->updateArcPostProcess(info);
    removeNotPolygonNodeRelateArc();
}

// Entry point of the joining: collects the skeleton, sorts the split nodes, has the missing lines
// made, then releases what is temporary. Without a skeleton topology it does nothing.
void PolygonSplit::joinSplitNodes()
{
    if (m_skeletonTopology == nullptr)
        return;
    // A temporary collection filled with the line strings of the arcs themselves and not with
    // copies.
    MultiLineString* skeleton = GeometryFactory::createMultiLineString();
    for (TopoArc* arc : m_skeletonTopology->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            skeleton->addLineString(arc->getLineString(), true);
    NodeList unreached;
    JunctionList rays;
    getDiffPoint(unreached, rays);
    if (!unreached.empty())
        calcNewSkeleton(m_delaunayTopology, unreached, rays, skeleton);
    // These lines only served to show directions and didn't become arcs, so they are destroyed
    // here, after calcNewSkeleton has read them.
    for (JunctionEntry& entry : rays)
        for (LineString* line : entry.second)
            GeometryFactory::destoryGeometry(line);
    // The collection holds lines that arcs use, among them new ones that splitJunctionNodes may
    // have added, so it is emptied before it is destroyed.
    skeleton->clear(false);
    GeometryFactory::destoryGeometry(skeleton);
}

} // namespace CartoKernel
} // namespace Vel
