#ifndef VEL_REFINEKERNEL_TOPOARCENDADJUST_H
#define VEL_REFINEKERNEL_TOPOARCENDADJUST_H

// Straightens the ends of line arcs (roads, paths) where they meet a
// polygon boundary or dangle. An end whose last segment is a short hook is
// cut back to the vertex where the arc's own direction is still reliable,
// and a straight prolongation of that direction is laid onto the target;
// with extend mode bit 0x2 an end whose last segment is long is prolonged
// straight on from its node.
//
// Two target modes:
//  - polygon-layer mode (a polygon layer is set): the targets of an end are
//    the polygon boundary arcs it touches, the other spokes of its node. A
//    dangling end, gathered with extend mode bit 0x1, has no such spoke: its
//    targets are the arcs of the polygon layers that the topology's arc
//    index finds within the ray's length of its anchor, hit, checked for
//    obstacles and accepted by the same rules;
//  - source-polygon mode (no polygon layer, a source polygon set): the
//    targets are the rings of that polygon, with no obstacle test.
//
// The extension ray runs from the anchor away from the direction point, 1.5
// times the reach long. A hit within the reach is taken; one up to √2 times
// the reach only while it lies nearer than the anchor's direction point. All
// ends are decided on the unchanged topology, each changed arc edits one
// clone of its line (both ends of an arc land in one replacement), and the
// topology is updated once per run (Topology::updateModifyArc): a changed
// arc keeps its ids, attribute, flag byte and feature lists.
//
// The static cacAngleLinePoint (eight-argument form) and extendLineString
// serve the arc hook too. Copies are not supported.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineSegment;
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class ArcWorkingLines;
namespace ArcHookSegments {
struct RayHit;
} // namespace ArcHookSegments

class TopoArcEndAdjust {
public:
    // Extend mode bits.
    // In polygon-layer mode, dangling ends are gathered too.
    static constexpr unsigned char kGatherDangles = 0x1;
    // Ends with a long last segment, and arcs of two vertices, are processed.
    static constexpr unsigned char kLongEnds = 0x2;

    // One indexed segment: from vertex vertexIndex to vertexIndex + 1 of line
    // (not owned).
    struct SegmentRef {
        std::uint64_t vertexIndex = 0;
        Geometries::LineString* line = nullptr;
    };

    // One candidate end.
    struct TopoArcEndInfo {
        Algorithm::TopoArc* arc = nullptr;
        // The end of arc to adjust.
        Algorithm::TopoNode* node = nullptr;
        std::uint64_t layerID = 0;
        double arcLength = 0.0;
        // Squared distance of the node's point and the arc vertex next to it.
        double endSquaredDistance = 0.0;
    };

    typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> SegmentRTree;

    TopoArcEndAdjust();
    ~TopoArcEndAdjust();
    TopoArcEndAdjust(const TopoArcEndAdjust&) = delete;
    TopoArcEndAdjust& operator=(const TopoArcEndAdjust&) = delete;

    static TopoArcEndAdjust* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(TopoArcEndAdjust*& adjust);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // An end segment this long or shorter is a hook to replace; also the
    // length walked back along the arc for a reliable direction. Default 0.
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    // The second segment gives the direction only when it is at least this
    // many times as long as the end segment. Default 2.
    void setRateEpsilon(double value) { m_rateEpsilon = value; }
    // Reach of an extension; 0 (the default) or less disables them all.
    void setExtendEpsilon(double value) { m_extendEpsilon = value; }
    void setExtendMode(unsigned char mode) { m_extendMode = mode; }
    // The polygon whose rings are the targets in source-polygon mode; not
    // owned.
    void setSrsPolygon(Geometries::Geometry* polygon) { m_srsPolygon = polygon; }
    // When some are given, only the end nodes of these arcs are examined;
    // null is ignored.
    void addProcessTopoArc(Algorithm::TopoArc* arc);
    void addLineLayerID(int layerId) { m_lineLayerIDs.insert(layerId); }
    void addPolygonLayerID(int layerId) { m_polygonLayerIDs.insert(layerId); }
    // Arcs of these layers are never adjusted, even when they are line layers.
    void addRefLayerID(int layerId) { m_refLayerIDs.insert(layerId); }

    // Adjusts the ends. False, changing nothing, without a line layer, a
    // topology, a polygon layer or source polygon, or arcs, and when no end
    // is a candidate; true once candidates were processed, whether or not an
    // arc changed.
    bool process();
    // Why the last process returned false; empty after a run.
    const std::string& getErrorMessage() const { return m_error; }

    // Empties the process arcs, the topology and source polygon and the
    // segment index; the layer sets and parameters stay.
    void clear();
    // Empties the layer sets too; the parameters stay.
    void reset();

    // The vertices of an end are named from its node: for an end at the
    // start node P1, P2, P3 ... are the arc's vertices 1, 2, 3 ...; for an
    // end at the end node of an arc of n vertices, vertices n-2, n-3 ....
    // The node's point is P0.

    // out = P1 when adjacent; otherwise P2, or P1 for an arc of at most two
    // vertices.
    static void cacAngleLinePointDir(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                                     Geometries::Point& out, bool adjacent);
    // The anchor (where a prolongation starts) and the direction point
    // (behind it) of an end. A two-vertex arc, or an end segment longer than
    // the distance epsilon (squared), gives P0 and P1. A short end gives P1
    // and P2, and when P2 is too close (the second segment shorter than the
    // distance epsilon, or than the rate epsilon times the end segment, both
    // squared) the walk of the five-argument form moves them on. A squared
    // end distance of 0 is measured from the arc.
    static void cacAngleLinePoint(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                                  Geometries::Point& anchor, Geometries::Point& direction, double distanceEpsilon,
                                  double squaredDistanceEpsilon, double squaredRateEpsilon,
                                  double squaredEndDistance);
    // The walk: far = P2 (P1 for two vertices); while the length exceeds
    // the end segment and the arc has more than three vertices, near and far
    // step on along the arc until the length walked from P1 exceeds it. An
    // arc that runs out leaves near and far on its last vertex, which gives
    // no prolongation.
    static void cacAngleLinePoint(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                                  Geometries::Point& far, Geometries::Point& near, double length);
    // out = P2 (P1 for two vertices); when the end segment is longer than the
    // second and the arc has more than three vertices, out steps on to P3,
    // P4 ... until the length from P1 exceeds the end segment's.
    static void cacAngleLinePoint(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                                  Geometries::Point& out);
    // Edits the line in place so that it ends at newEnd (its last vertex
    // with atEnd, else its first), prolonged on from the anchor. A line of
    // two vertices has that end vertex replaced. A longer one has the anchor
    // looked up by exact coordinates from that end; the vertices between the
    // end and the anchor are removed and newEnd added beyond the anchor. An
    // anchor not found, or a line of fewer than two vertices, is left as it is.
    static void extendLineString(bool atEnd, Geometries::LineString* line, const Geometries::Point& newEnd,
                                 const Geometries::Point& anchor);

private:
    bool checkPreconditions();
    // Appends the candidate ends, sorted, to infos; false (infos as they
    // were) when none was found.
    bool cacTargetDangleNode(std::vector<TopoArcEndInfo>& infos, bool dangleOnly);
    // Appends candidate node and arc pairs; false when none was found.
    bool cacTargetDangleNode(Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes,
                             Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, bool dangleOnly);
    // Prolongs one end onto its nearest accepted hit; true when the arc's
    // working line changed.
    bool extendArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, const Geometries::Point& anchor,
                   const Geometries::Point& direction, double reach, ArcWorkingLines& working);
    void indexSegments(const Geometries::GeoVectorT<Geometries::LineString*>& lines);
    void clearSegments();
    // The hit of the ray on the indexed segments nearest to its start;
    // false when none.
    bool nearestIndexedHit(const Geometries::LineSegment& ray, ArcHookSegments::RayHit& hit) const;
    // Whether the segment from the anchor to the hit crosses an indexed
    // segment in the interiors of both.
    bool crossesIndexedSegment(const Geometries::Point& anchor, const ArcHookSegments::RayHit& hit) const;

    double m_distanceEpsilon = 0.0;
    double m_rateEpsilon = 2.0;
    double m_extendEpsilon = 0.0;
    unsigned char m_extendMode = 0;
    Algorithm::Topology* m_topology = nullptr;
    Geometries::Geometry* m_srsPolygon = nullptr;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_processArcs;
    std::set<int> m_lineLayerIDs;
    std::set<int> m_polygonLayerIDs;
    std::set<int> m_refLayerIDs;
    SegmentRTree m_segmentTree;
    std::vector<SegmentRef> m_segmentRefs;
    std::string m_error;
};

} // namespace RefineKernel
} // namespace Vel

#endif
