#pragma once

// The helpers that join split nodes to an extracted skeleton and divide
// junctions where one feature meets itself: straight connections checked
// against the polygon boundary, the shortest interior triangulation edge as
// a fallback, and division lines cast as rays into the skeleton. Shared by
// the joining step of PolygonSplit and reached by the tests by path.

#include <CartoKernel/split/PolygonSplit.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class DelaunayTopology;
class TopoArc;
class TopoNode;
class TriTopoArc;
class TriTopoNode;
} // namespace Algorithm
namespace Geometries {
class Geometry;
class LineString;
class MultiLineString;
} // namespace Geometries

namespace CartoKernel {
namespace SplitJoin {

// The segments of the rings of a polygon, indexed by envelope; segment k of
// a ring runs from its vertex k to its vertex k + 1.
class BoundarySegments {
public:
    // Every ring of the polygon (exterior and holes); a ring of one point
    // is skipped.
    explicit BoundarySegments(const Geometries::Geometry* polygon);
    BoundarySegments(const BoundarySegments&) = delete;
    BoundarySegments& operator=(const BoundarySegments&) = delete;

    std::size_t size() const { return m_segments.size(); }
    // The segments whose envelopes meet the envelope of s grown by the
    // tolerance, less those that lie too far from s itself to cross it, to
    // touch it or to come within the tolerance of it as the straight
    // connection test measures (segment intersection with the tolerance
    // and the parameter epsilon, then segmentsTooClose). Envelopes alone
    // hand a long connection running close along the boundary every
    // boundary segment beside it; the index walk here also drops the
    // branches whose rectangles lie farther than that reach from the line
    // of s. In no particular order.
    std::vector<Geometries::LineSegment> near(const Geometries::LineSegment& s, double tolerance,
                                              double epsilon) const;
    // Whether blocks(g) holds for one of the segments g that near() hands
    // out; the walk stops at the first (near() is this walk with a blocks
    // that keeps every g). Defined where it is used.
    template <class Blocks>
    bool anyNear(const Geometries::LineSegment& s, double tolerance, double epsilon, Blocks blocks) const;

private:
    class SegmentTree : public Algorithm::RTree<std::size_t, double, 2, double, 8, 4> {
    public:
        const Node* root() const { return m_rootNode; }
        // Hands take(id) the entries below the node whose rectangles
        // keep(rect) accepts, entering only the nodes whose rectangles it
        // accepts; keep must accept every rectangle that holds one it
        // accepts. The walk stops when take returns true, and then
        // returns true.
        template <class Keep, class Take>
        bool collect(const Node* node, Keep keep, Take take) const;
    };
    std::vector<std::pair<std::size_t, const Geometries::LineString*> > m_segments;
    SegmentTree m_tree;
    // The longest segment and the largest coordinate (in absolute value)
    // of the rings, for the reach of near().
    double m_longest = 0;
    double m_scale = 0;
};

// The nearest point of a skeleton to a point, as
// GeosBridge::GeometryAlgo::nearestPoints(point, skeleton) gives it for the
// whole skeleton, without handing GEOS the whole skeleton for every point.
// The segments are indexed by envelope, and a best-first walk of the index
// (nodes and segments taken by their least distance to the point) finds the
// least distance to a segment and every segment within it (with room for
// rounding). GEOS answers for those segments alone, in their order in the
// skeleton (line by line, vertex by vertex): every segment at the least
// distance keeps its place, and GEOS measures a segment alike alone or
// within its line, so ties go where GEOS sends them; candidates that
// follow one another (each starting where the one before ends) go as one
// line, which GEOS measures segment by segment in the same order. The walk
// touches the segments near the point only, however finely the skeleton is
// divided.
class SkeletonNearest {
public:
    // The skeleton's lines are read here only; null is an empty skeleton.
    explicit SkeletonNearest(const Geometries::MultiLineString* skeleton);
    SkeletonNearest(const SkeletonNearest&) = delete;
    SkeletonNearest& operator=(const SkeletonNearest&) = delete;

    // What GeometryAlgo::nearestPoints(point, skeleton) gives (owned by the
    // caller); null for an empty skeleton.
    Geometries::Geometry* nearestPoints(const Geometries::Point& p) const;

private:
    struct Segment {
        Geometries::Point a, b;
    };

    // The tree with the best-first walk over its nodes.
    class Tree : public Algorithm::RTree<std::size_t, double, 2, double, 8, 4> {
    public:
        // A node (entry null) or an entry (node null) with its squared
        // distance.
        struct Item {
            double key;
            const Node* node;
            std::size_t id;
        };

        // Appends to out the ids of the entries whose squared distance
        // (entry(id)) is at most limit(least), least being the squared
        // distance of the first entry the walk reaches, which is the id
        // returned (out unchanged and the id unset when there is none);
        // box(rect) is the squared distance to a rectangle, never more
        // than that of an entry inside it, and far(rect) the squared
        // distance to its farthest point, never less; limit never
        // decreases. Branches beyond the limit of the least far() or
        // entry() seen so far are not entered; seed, the squared distance
        // of some entry when finite, counts as seen from the start. The
        // queue is kept in the buffer.
        template <class Box, class Far, class Entry, class Limit>
        std::size_t nearest(Box box, Far far, Entry entry, Limit limit, double seed, std::vector<Item>& buffer,
                            std::vector<std::size_t>& out) const;
    };

    // Positions in m_segments of the segments GEOS is handed for p.
    void candidates(const Geometries::Point& p, std::vector<std::size_t>& found) const;

    std::vector<Segment> m_segments;
    Tree m_tree;
    // The nearest segment to the last point asked for: split nodes come
    // one after another along the boundary, so its distance to the next
    // point bounds the walk from the root down. The queue of the walk is
    // kept from point to point.
    mutable std::size_t m_lastNearest = static_cast<std::size_t>(-1);
    mutable std::vector<Tree::Item> m_queue;
    // The candidates of the last point, kept from point to point.
    mutable std::vector<std::size_t> m_found;
};

// Point questions to a triangulation (which triangle holds a point, which
// node lies at one) answered from an index of its own, packed at the first
// question, where the triangulation would insert every triangle into its
// index one by one. The index holds the triangles the triangulation indexes
// (those of three nodes) under the same boxes, so a point meets the same
// triangles in both; only the order differs. An answer that the order
// could decide (triangles holding the point that the test tells apart, or
// two nodes lying there) is the triangulation's own. The triangulation must
// not change while the finder is in use.
class TriangleFinder {
public:
    // Null is no triangulation: no triangle, no node.
    explicit TriangleFinder(const Algorithm::DelaunayTopology* triangulation);
    TriangleFinder(const TriangleFinder&) = delete;
    TriangleFinder& operator=(const TriangleFinder&) = delete;

    const Algorithm::DelaunayTopology* triangulation() const { return m_triangulation; }
    // Whether test holds for the first triangle of getTriTopoPolygons(the
    // point's box) whose isInteriorPoint holds for p; false when there is
    // none. A point on an edge or a corner lies in several triangles, and
    // when the test gives all of them the same answer, no order is needed.
    bool firstHolding(const Geometries::Point& p, bool (*test)(const Algorithm::TriTopoPolygon*)) const;
    // What getTriTopoNode(p) gives.
    const Algorithm::TriTopoNode* nodeAt(const Geometries::Point& p) const;

private:
    typedef Algorithm::RTree<const Algorithm::TriTopoPolygon*, double, 2, double, 8, 4> Tree;
    // The triangles whose boxes hold p, into m_found.
    void search(const Geometries::Point& p) const;

    const Algorithm::DelaunayTopology* m_triangulation;
    mutable bool m_built = false;
    mutable Tree m_tree;
    mutable std::vector<const Algorithm::TriTopoPolygon*> m_found;
};

// Sentinel of an angle window that admits every direction.
constexpr double kNoWindow = -1;

// The entity pairs of an arc: its own (layer id, id) and those of its
// common-feature list.
PolygonSplit::EntitySet arcEntities(const Algorithm::TopoArc* arc);
// Whether the pair is among the arc's entity pairs (arcEntities).
bool hasEntity(const Algorithm::TopoArc* arc, const PolygonSplit::EntityPair& entity);

// Whether the node is a junction where one feature meets itself. With a
// split entity (neither id -1) the spokes of that entity decide; without,
// a node of four or more spokes is one when every spoke shares an entity
// with the first.
bool isEntityJunctionNode(const Algorithm::TopoNode* node, int layerId, int featureId);

// Whether segment g runs so close to segment s (within the tolerance,
// squared distance below t) that a straight connection along s would graze
// the boundary. location is where the two meet on s.
bool segmentsTooClose(int location, const Geometries::LineSegment& s, const Geometries::LineSegment& g,
                      double tolerance, double t);

// The shortest triangulation edge at the node with a flagged triangle on
// both sides, whose direction lies in the window (low, high) unless low is
// kNoWindow; null when there is none.
const Algorithm::TriTopoArc* shortestInteriorEdge(const Algorithm::TriTopoNode* node, double low, double high);

// The line from the point to the midpoint of the shortest interior edge at
// the triangulation node there (found through the finder); null when there
// is none.
Geometries::LineString* lineToShortestEdgeMidpoint(const TriangleFinder& triangles, const Geometries::Point& point,
                                                   double low, double high);

// The straight line along the segment when it neither crosses nor grazes
// the boundary and its midpoint lies in an inside (or trimmed same-arc)
// triangle; otherwise the shortest-interior-edge line from its start. The
// triangles are found through the finder.
Geometries::LineString* connectNodeToSkeleton(const Geometries::LineSegment& segment,
                                              const BoundarySegments& boundary, const TriangleFinder& triangles,
                                              double tolerance, double epsilon, double t, double low, double high);

// The segment from the origin to the nearest point, other than the origin,
// where the ray from the origin through the point meets the geometry. The
// ray is rayLength long. False when it meets nothing.
bool castRayToSkeleton(const Geometries::Point& origin, const Geometries::Point& through,
                       const Geometries::Geometry* target, double rayLength, Geometries::LineSegment& out);

// Adds division lines at the junction entries so that each feature meeting
// itself there is divided into its own sectors. The skeleton lists the
// skeleton lines (not owned); new lines are appended to newLines (owned by
// the caller). The triangles are found through the finder.
void splitJunctionNodes(PolygonSplit::JunctionList& entries, Geometries::MultiLineString* skeleton,
                        std::vector<Geometries::LineString*>& newLines, const BoundarySegments& boundary,
                        const TriangleFinder& triangles, double tolerance, double epsilon, double t, int layerId,
                        int featureId, double rayLength);

} // namespace SplitJoin
} // namespace CartoKernel
} // namespace Vel
