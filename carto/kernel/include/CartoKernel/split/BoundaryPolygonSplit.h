#pragma once

// Hands a polygon lying against the data boundary to its inner neighbours.
// The source polygon touches the boundary with one-sided arcs (a polygon on
// one side only) and meets its neighbours along two-sided (inner) arcs. From
// every corner where two of its inner arcs meet away from the boundary, a
// split line runs across the polygon, along the bisector of the two arcs, to
// the boundary arc. The boundary arc is cut at those points and the
// polygon's area rebuilt from the pieces in a scratch topology; the real
// topology then loses the boundary arc and the inner arcs and gains the
// pieces and split lines, so that each strip between two split lines joins
// the neighbour whose inner arc bounds it.
//
// The topology is edited in place and not owned. The update is applied only
// when every corner got its split line and every piece found its strip;
// otherwise the topology is left as it was.
//
// Per source polygon: reset, setSourcePolygon, splitBoundary. The arc sets
// point into the topology and are stale after a split.
//
// A corner that gets no split line is reported in messages(), one line each
// ("0-not intersect(x, y)!" when the corner lacks two inner arcs,
// "boundaryArc null!", "line null!", "1-not intersect(x, y)!" when no split
// line reaches the boundary arc); the library prints nothing itself, the
// caller logs them.

#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class TopoPolygon;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class BoundaryPolygonSplit {
public:
    // One crossing of a split line with the boundary arc.
    struct NewPoint {
        std::uint64_t nodeIndex = 0;  // position of the corner among the insert-location nodes
        Geometries::Point point;      // where the split line meets the boundary arc
        double distance = 0;          // along the boundary arc from its first vertex
        int segmentIndex = -1;        // the boundary segment (vertex i to i + 1) holding the point
    };

    // How far a split line reaches from its corner before it is cut by the
    // boundary arc, unless the polygon's envelope diagonal is longer.
    static constexpr double kSplitReach = 100000;
    // Below this in both coordinates the two inner arcs leave the corner in
    // opposite directions and the split runs perpendicular to them.
    static constexpr double kOppositeEpsilon = 1e-6;
    // The tolerance with which a crossing is placed on a boundary segment.
    static constexpr double kSegmentHitTolerance = 1e-5;

    BoundaryPolygonSplit();
    ~BoundaryPolygonSplit();
    BoundaryPolygonSplit(const BoundaryPolygonSplit&) = delete;
    BoundaryPolygonSplit& operator=(const BoundaryPolygonSplit&) = delete;

    // Empties both arc sets and the messages; polygon and topology stay.
    void reset();
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Sorts the polygon's own arcs (islands not included) into inner arcs
    // (polygons on both sides) and boundary arcs. The sets are not emptied
    // first: call reset before switching polygons.
    void setSourcePolygon(const Algorithm::TopoPolygon* polygon);
    const Algorithm::TopoPolygon* getSourceTopoPolygon() const { return m_sourcePolygon; }

    // The whole split. Nothing happens without a topology, for a polygon of
    // exactly two arcs, without a boundary arc or without a corner.
    void splitBoundary();

    const std::vector<std::string>& messages() const { return m_messages; }

private:
    typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ArcSet;
    typedef std::vector<const Algorithm::TopoNode*> NodeList;
    typedef std::vector<Geometries::LineString*> LineList;

    // The ends of inner arcs that are no end of a boundary arc, in creation
    // order: the polygon's corners away from the boundary.
    NodeList getInsertLocationNodes() const;
    // The first two inner arcs among the node's spokes, in spoke order;
    // outputs that find none keep their value.
    void getRelateArcs(const Algorithm::TopoNode* node, const Algorithm::TopoArc*& first,
                       const Algorithm::TopoArc*& second) const;
    // The crossing of every corner's split line with the boundary arc; a
    // corner without one is reported and left out. False when some corner
    // failed.
    bool calcIntersectPoints(const NodeList& nodes, std::vector<NewPoint>& points);
    // Places each point on its boundary segment and sorts the points along
    // the boundary arc. False when a point lies on no segment.
    bool sortIntersectPoints(std::vector<NewPoint>& points, const Algorithm::TopoArc* boundaryArc) const;
    // The split lines (corner to crossing, in order along the boundary arc)
    // and the pieces of the boundary arc between the crossings. False when
    // some corner got no split line; both outputs are then empty.
    bool calcSpliteLines(const NodeList& nodes, LineList& pieces, LineList& splitLines);

    const Algorithm::TopoArc* boundaryArc() const;
    void report(const char* format, const Geometries::Point* point);

    const Algorithm::TopoPolygon* m_sourcePolygon = nullptr;
    ArcSet m_boundaryArcs;
    ArcSet m_innerArcs;
    Algorithm::Topology* m_topology = nullptr;
    std::vector<std::string> m_messages;
};

} // namespace CartoKernel
} // namespace Vel
