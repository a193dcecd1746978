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
    // The segments whose envelopes meet the box, in index result order.
    std::vector<Geometries::LineSegment> search(double minX, double minY, double maxX, double maxY) const;

private:
    typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> SegmentTree;
    std::vector<std::pair<std::size_t, const Geometries::LineString*> > m_segments;
    mutable SegmentTree m_tree;
};

// Sentinel of an angle window that admits every direction.
constexpr double kNoWindow = -1;

// The entity pairs of an arc: its own (layer id, id) and those of its
// common-feature list.
PolygonSplit::EntitySet arcEntities(const Algorithm::TopoArc* arc);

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
// the triangulation node there; null when there is none.
Geometries::LineString* lineToShortestEdgeMidpoint(const Algorithm::DelaunayTopology* triangulation,
                                                   const Geometries::Point& point, double low, double high);

// The straight line along the segment when it neither crosses nor grazes
// the boundary and its midpoint lies in an inside (or trimmed same-arc)
// triangle; otherwise the shortest-interior-edge line from its start.
Geometries::LineString* connectNodeToSkeleton(const Geometries::LineSegment& segment,
                                              const BoundarySegments& boundary,
                                              const Algorithm::DelaunayTopology* triangulation, double tolerance,
                                              double epsilon, double t, double low, double high);

// The segment from the origin to the nearest point, other than the origin,
// where the ray from the origin through the point meets the geometry. The
// ray is rayLength long. False when it meets nothing.
bool castRayToSkeleton(const Geometries::Point& origin, const Geometries::Point& through,
                       const Geometries::Geometry* target, double rayLength, Geometries::LineSegment& out);

// Adds division lines at the junction entries so that each feature meeting
// itself there is divided into its own sectors. The skeleton lists the
// skeleton lines (not owned); new lines are appended to newLines (owned by
// the caller).
void splitJunctionNodes(PolygonSplit::JunctionList& entries, Geometries::MultiLineString* skeleton,
                        std::vector<Geometries::LineString*>& newLines, const BoundarySegments& boundary,
                        const Algorithm::DelaunayTopology* triangulation, double tolerance, double epsilon,
                        double t, int layerId, int featureId, double rayLength);

} // namespace SplitJoin
} // namespace CartoKernel
} // namespace Vel
