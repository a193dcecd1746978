#pragma once

// Displaces the lines of one or more source layers so that, drawn with their
// symbols, they keep clear of the lines of one restrict layer. Source and
// restrict lines are read into one topology; source arcs move vertex by
// vertex with their nodes, restrict arcs stay (a restrict end vertex follows
// a node it shares with a source arc only through movePoint2). Distances come
// from symbol widths and a gap in map millimetres and the map scale.
//
// Life cycle: create, the adders and setters, buildTopology, process or
// unNaturalProcess, exportResultData, destroy. Source layer i has layer id i;
// the restrict layer, added last, the next. Result i pairs with source i.
//
// process groups the source lines that lie side by side beside a restrict
// line and fans each group out (the k-th line to k half conflict distances),
// runs the vertex pass over the others and the outermost line of each group,
// then the T-arc and cross-node clean-ups. unNaturalProcess moves every
// conflicting vertex of a source arc that runs nearly parallel to a restrict
// arc by one common vector, so the arc keeps its shape.
//
// Working sets are ordered by creation serial, never by address, so runs
// repeat. A restrict buffer keeps its own line copy and the ids of its
// restrict arc: readers after a clean-up never go back to the arc.
//
// Nothing is printed; exportResultData answers false with the reason in
// StoreCore::LastError.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace CartoKernel {
class GeometryRTree;
}
namespace GeosBridge {
struct PreparedGeometry;
}

namespace RefineOps {

// ---- Toolbox functions shared with the other conflict solvers ---------------

// True when the arc's layer id differs from layer and no pair (layer id,
// feature id) of its common-feature list names layer.
bool isArcNotInLayer(const Algorithm::TopoArc* arc, int layer);
// p + unit(b - a) x dist.
Geometries::Point offsetPointAlong(const Geometries::Point& a, const Geometries::Point& b,
                                   const Geometries::Point& p, double dist);
// a + unit(b - a) x dist.
Geometries::Point cacPointAtDistance(const Geometries::Point& a, const Geometries::Point& b, double dist);
// start + dist along the direction start -> second turned by angle
// (counter-clockwise): pi/2 and a positive dist give the point on the left.
Geometries::Point cacOffsetPoint(const Geometries::Point& start, const Geometries::Point& second, double angle,
                                 double dist);
// The inner vertex p (previous vertex a, next vertex b) moved along the
// bisector of its two segments so that both lie at the signed distance d
// (positive to the left): on a straight run p moved by d to the left. A
// sharp turn, whose move would exceed 10 |d|, moves by 5 d; a fold back
// (the segments within 1e-6 rad of each other) leaves p where it is.
Geometries::Point cacBisectorOffsetPoint(const Geometries::Point& p, const Geometries::Point& a,
                                         const Geometries::Point& b, double d);
// Every vertex of the line moved by the signed distance d (positive to the
// left of its direction): the ends perpendicular to their segments, inner
// vertices by cacBisectorOffsetPoint. Null for fewer than two points.
Geometries::LineString* offsetLineVertices(const Geometries::LineString& line, double d);
// Cuts out the loops of a line that crosses itself, in place; a line free of
// self-intersections (or null) is left alone.
void repairSelfIntersection(Geometries::LineString* line, double fuzzyTolerance, double intersectionEpsilon);
// The text of a value; "" for a value without text.
std::string variantToString(const StoreCore::Variant& value);
// The GEOS nearest point of the line to p that is not p itself (from a
// multi-point the first member that differs from p); false when there is
// none.
bool nearestOtherPoint(const Geometries::Point& p, const Geometries::LineString* line, Geometries::Point& out);
// The GEOS nearest point of the line to p, on the line (p itself when p
// lies on it); false for a null line.
bool nearestPointOnLine(const Geometries::Point& p, const Geometries::LineString* line, Geometries::Point& out);
// The GEOS nearest point of the geometry to p, on the geometry (p itself
// when p lies on it); false for a null geometry.
bool nearestPointOnGeometry(const Geometries::Point& p, const Geometries::Geometry* geometry, Geometries::Point& out);

// The export of the conflict solvers: the source features rebuilt from the
// topology into the result layers (restructure entity off), the arcs given
// marked with the flag field and value. False, with the reason in
// StoreCore::LastError, without a topology or result layer, with more
// result than source layers, or when a feature could not be written.
bool exportConflictResult(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                          const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results,
                          const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& errors,
                          Algorithm::Topology* topology, const std::string& flagField, const std::string& flagValue,
                          const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& flagged);

class PolylineConflictSolver {
public:
    using ArcList = Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>;
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
    using ArcSet = Algorithm::TopoSerialSet<Algorithm::TopoArc>;
    using NodeSet = Algorithm::TopoSerialSet<Algorithm::TopoNode>;
    using SegmentIndex = Algorithm::RTree<std::uint64_t>;
    using SegmentList = std::vector<Geometries::LineSegment>;

    // One restrict buffer: the buffer polygon and the line copy it was made
    // from (both owned), the restrict arc and its ids and conflict distance
    // as recorded when the buffer was made. The arc pointer is set to null
    // once a topology step (the merge step, a clean-up) has deleted the arc;
    // readers take the line, distance and ids from the entry.
    struct RestrictBuffer {
        Geometries::Geometry* buffer = nullptr;
        Geometries::LineString* line = nullptr;
        Algorithm::TopoArc* arc = nullptr;
        std::uint64_t arcSerial = 0;
        int layerId = -1;
        int id = -1;
        double distance = 0.0;
    };

    PolylineConflictSolver();
    ~PolylineConflictSolver();
    // The solver owns its reader and buffer index: one owner each.
    PolylineConflictSolver(const PolylineConflictSolver&) = delete;
    PolylineConflictSolver& operator=(const PolylineConflictSolver&) = delete;

    static PolylineConflictSolver* create();
    static void destroy(PolylineConflictSolver*& solver);

    // ---- Layers (a null store is ignored) -------------------------------------
    void addSourceLayer(StoreCore::DataStore* store);
    void setSourceLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store);
    void setResultLayers(const StoreList& stores);
    void addResultErrorLayer(StoreCore::DataStore* store);
    void setResultErrorLayers(const StoreList& stores);
    void setRestrictLayer(StoreCore::DataStore* store) { m_restrictLayer = store; }

    // ---- Settings ---------------------------------------------------------------
    // Forwarded to the reader.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    // The same-feature condition (bit 0x4) is always added: every road
    // keeps arcs of its own, so each is written back as itself.
    static constexpr unsigned char kSameFeatureLink = 0x4;
    void setLinkArcStyle(unsigned char style);
    void setMemeoryLinkFIDs(bool value);
    // Map millimetres.
    void setSrsDistanceEpsilon(double value) { m_sourceWidth = value; }
    void setResDistanceEpsilon(double value) { m_restrictWidth = value; }
    void setDistanceEpsilon(double value) { m_gap = value; }
    void setScale(double value) { m_scale = value; }
    // Merge mode: take source arcs lying on a restrict arc into it first.
    void setMode(bool value) { m_mergeMode = value; }
    // Null is taken as "".
    void setEntityField(const char* field, const char* value);
    void setNodeFiting(bool value) { m_nodeFitting = value; }
    // Map millimetres.
    void setNodeFitingVal(double value) { m_nodeFittingValue = value; }
    // Null is taken as "".
    void setResFromField(const char* field) { m_restrictFromField = field != nullptr ? field : ""; }
    void setResToField(const char* field) { m_restrictToField = field != nullptr ? field : ""; }
    // Radians.
    void setAngleEpsilon(double value) { m_angleTolerance = value; }
    void setProcessCrossNode(bool value) { m_crossNodeCleanUp = value; }
    // Radians.
    void setSimplifyAcuteAngleEpsilon(double value) { m_acuteAngleTolerance = value; }

    // ---- Build, drivers, export -------------------------------------------------
    // Empties the reader (no layers read, an empty topology, the reader's
    // settings at their defaults), the buffers and every working set. The
    // layer lists and the solver's settings stay.
    void reset();
    // Nothing without a restrict layer. Reads the source layers, then the
    // restrict layer, with process type 63.
    void buildTopology();
    Algorithm::Topology* getTopology() const;
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_check; }
    // The two drivers; nothing without a built topology.
    void process();
    void unNaturalProcess();
    // Writes the source features with their moved lines into the result
    // layers. False (reason in LastError) when a feature could not be written.
    bool exportResultData();

    // ---- Working data (the passes read it) --------------------------------------
    double getConflictDistance() const { return m_conflictDistance; }
    double getProbeLength() const { return m_probeLength; }
    int getRestrictLayerID() const { return m_restrictLayerId; }
    // The restrict map's distance of the arc's feature, else the conflict
    // distance.
    double getRestrictArcDistance(const Algorithm::TopoArc* arc) const;
    double getRestrictDistance(int layerId, int id) const;
    const std::map<std::pair<int, int>, double>& getRestrictDistanceMap() const { return m_restrictDistanceMap; }
    const std::vector<std::unique_ptr<RestrictBuffer>>& getRestrictBuffers() const { return m_buffers; }
    CartoKernel::GeometryRTree* getBufferIndex() const { return m_bufferIndex; }
    const ArcList& getRestrictArcs() const { return m_restrictArcs; }
    const NodeSet& getRestrictNodes() const { return m_restrictNodes; }
    NodeSet& getMovedNodes() { return m_movedNodes; }
    ArcSet& getGroupedArcs() { return m_groupedArcs; }
    // After process, a member that a clean-up deleted is null.
    std::vector<ArcList>& getGroups() { return m_groups; }
    const SegmentIndex& getRestrictSegmentIndex() const { return m_restrictSegmentIndex; }
    const SegmentList& getRestrictSegments() const { return m_restrictSegments; }
    // The source arcs whose envelopes meet the envelope, in serial order.
    ArcList searchSourceArcs(double minX, double minY, double maxX, double maxY) const;
    std::size_t getSourceArcCount() const { return m_sourceArcCount; }

    // The steps of process up to the restrict segment index (process runs
    // them first); false, with nothing done, without a built topology or a
    // restrict layer.
    bool prepareDisplacement();
    // The steps of the drivers, run by them in order.
    void cacRestrictBufferMap();
    void nodeFitingProcess();
    void buildGeometryRTree();
    void preProcess();
    void buildSrsArcTree();
    void buildRestrictSegmentTree();
    // The arcs of no restrict feature, in topology order, into pure (emptied
    // first); mixed is left alone.
    void arcClassify(ArcList& pure, ArcList& mixed) const;
    // The grouping: probes drawn from the restrict line across each pure
    // source arc not yet grouped collect the source arcs beside it; two or
    // more make a group (restrict arc, then the arcs by ascending distance),
    // appended to groups and their arcs to the grouped arcs.
    void aggregationArc(const ArcList& pure, std::vector<ArcList>& groups);
    // Every group of more than two members fanned out from its restrict arc,
    // the farthest member first, member k to k half conflict distances.
    void process0(const std::vector<ArcList>& groups);
    // The vertices of the arc (three or more) within distance of the
    // reference arc pushed out to that distance, unless the move crosses a
    // restrict segment or the local index.
    void processArc(Algorithm::TopoArc* arc, const Algorithm::TopoArc* reference, double distance,
                    const SegmentIndex& localIndex, const SegmentList& localSegments);
    // The slide direction (from a to b) at an end node of the arc: the spoke
    // leaving the node nearest perpendicular to the restrict copy's chord
    // (within twice the tolerance), oriented away from the restrict segment
    // nearest the node.
    bool cacArcOfVector(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, double tolerance,
                        const Algorithm::TopoArc* restrictCopy, Geometries::Point& a, Geometries::Point& b) const;
    // The vertex pass: the arcs parallel to their nearest restrict line
    // first, every vertex in a restrict buffer pushed to its arc's conflict
    // distance unless the move crosses a restrict or neighbouring line; a
    // node moves once.
    void process1(const ArcList& arcs);
    // The target of vertex i (pushed from its nearest restrict point, or the
    // restrict touch point of a crowded node) and whether it may move there.
    bool isMovePoint(Algorithm::TopoArc* arc, std::size_t i, const SegmentIndex& localIndex,
                     const SegmentList& localSegments, Geometries::Point& target) const;
    // Short source arcs between two crossing nodes made straight between the
    // neighbouring arcs' vertices, pushed clear of the restrict lines first.
    void processTArcs();
    // A node of four spokes with exactly one source spoke other than the
    // arc: that spoke, its far node and its vertex next to the node (pushed
    // to the conflict distance when it was closer and the push crosses
    // nothing).
    bool isTNode(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, Geometries::Point& point,
                 Algorithm::TopoArc*& other, Algorithm::TopoNode*& otherNode) const;
    // The vertex next to a crossing node dropped where the crossing is
    // nearly straight or the arc turns by nearly a right angle before it.
    void processCrossNode();
    // Four spokes, exactly two of them source arcs: those two in spoke order.
    bool isCrossNode(const Algorithm::TopoNode* node, Algorithm::TopoArc*& first, Algorithm::TopoArc*& second) const;
    // A crossing node whose two source spokes make an angle above the given
    // one at the node.
    bool isCrossNode(const Algorithm::TopoNode* node, double angle) const;
    // Whether the arc turns by nearly a right angle (within the tolerance)
    // at its vertex next to the node.
    static bool isCrossNode2(const Algorithm::TopoNode* node, const Algorithm::TopoArc* arc, double tolerance);

    // ---- Toolbox ------------------------------------------------------------------
    // No spoke of the node belongs to the layer.
    bool isMoveNode(const Algorithm::TopoNode* node, int layer) const;
    // The four end nodes of the two arcs are exactly two nodes.
    static bool isArcNodeEqual(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b);
    // The second arc's common-feature list becomes the sorted union of its
    // pairs, the first arc's pairs and the first arc's own (layer id, id).
    static void addArcLayerID(const Algorithm::TopoArc* first, Algorithm::TopoArc* second);
    // False without a source spoke and for one source spoke between two
    // restrict spokes; true otherwise.
    bool isMoveResNode(const Algorithm::TopoNode* node, int restrictLayer) const;
    // For a node of more than three spokes, two of them source: the first
    // source spoke whose move to target touches a restrict segment gives the
    // touch point.
    bool isCacResNode(const Algorithm::TopoNode* node, int restrictLayer, const Geometries::Point& target,
                      Geometries::Point& out) const;
    // Vertex i of the arc to p; at an end vertex the node and the source
    // spokes' vertices there move with it (movePoint2: every spoke's).
    void movePoint(Algorithm::TopoArc* arc, std::size_t i, const Geometries::Point& p) const;
    void movePoint2(Algorithm::TopoArc* arc, std::size_t i, const Geometries::Point& p) const;
    static void buildSegmentTree(const ArcList& arcs, SegmentIndex& index, SegmentList& segments);
    static void buildSegmentTree(const Algorithm::TopoArc* arc, SegmentIndex& index, SegmentList& segments);
    // The segments of the arc's node spokes and of the source arcs within the
    // conflict distance of its envelope, the arc itself left out.
    void getSpokeAndSearchArcs(const Algorithm::TopoArc* arc, SegmentIndex& index, SegmentList& segments) const;
    // Whether moving vertex i of the arc to p makes a proper crossing (with
    // the indexed segments, or between the two new segments).
    static bool isCrossRestrictArc(const Algorithm::TopoArc* arc, std::size_t i, const Geometries::Point& p,
                                   const SegmentIndex& index, const SegmentList& segments);
    // Whether a new segment of the move touches an indexed segment; out
    // receives the first touch point.
    static bool isCrossRestrictArc(const Algorithm::TopoArc* arc, std::size_t i, const Geometries::Point& p,
                                   const SegmentIndex& index, const SegmentList& segments, Geometries::Point& out);
    // Whether the segment p-q touches an indexed segment.
    static bool isCrossRestrictArc(const Geometries::Point& p, const Geometries::Point& q, const SegmentIndex& index,
                                   const SegmentList& segments);
    // The first intersection of the probe with the arc's segments (in the
    // order of the arc's segment index search).
    static bool lineSegmentIntersection(const Geometries::LineSegment& probe, const Algorithm::TopoArc* arc,
                                        double tolerance, Geometries::Point& out);
    // The nearest point to p on the restrict line of a buffer that holds p
    // (first in search order among equal distances); false when p lies in
    // no buffer.
    bool cacNearestPoint(const Geometries::Point& p, Geometries::Point& out, const RestrictBuffer*& outBuffer) const;
    // Self-intersection repair and three-point angle simplification of a
    // moved arc's line.
    void finishArc(Algorithm::TopoArc* arc) const;

private:
    using ArcCopies = std::unordered_map<const Algorithm::TopoArc*, Algorithm::TopoArc*>;
    void parallelChordPass(const ArcCopies& copies);
    void parallelChordMove(Algorithm::TopoArc* arc, const Algorithm::TopoArc* restrictArc,
                           const Algorithm::TopoArc* restrictCopy, const Algorithm::TopoArc* sourceCopy,
                           const Geometries::Geometry* buffer, const GeosBridge::PreparedGeometry* prepared);
    // Whether moving end vertex i of the arc to p, which takes the node and
    // every spoke's vertex there along, makes another spoke's new segment
    // cross a restrict line or a neighbouring line.
    bool isEndMoveCrossingSpokes(const Algorithm::TopoArc* arc, std::size_t i, const Geometries::Point& p) const;
    void clearWorkingSets();
    void deriveDistances(bool withProbe);
    void clearBuffers();
    void refreshAfterCleanUp();
    double sourceVertexTolerance() const;
    void movePointAt(Algorithm::TopoArc* arc, std::size_t i, const Geometries::Point& p, bool allSpokes) const;
    bool isMovedNode(const Algorithm::TopoNode* node) const;
    // Adds the node to the moved nodes with its creation serial, so that a
    // clean-up that deletes it can be told apart from one that keeps it.
    void markMovedNode(Algorithm::TopoNode* node);

    StoreCore::DataStore* m_restrictLayer = nullptr;
    StoreList m_sourceLayers;
    StoreList m_resultLayers;
    StoreList m_resultErrorLayers;
    OverlayOps::DataSpatialCheck* m_check = nullptr;
    double m_gap = 0.0;
    double m_sourceWidth = 0.0;
    double m_restrictWidth = 0.0;
    double m_scale = 0.0;
    double m_conflictDistance = 0.0;
    int m_restrictLayerId = -1;
    Algorithm::Topology* m_topology = nullptr;
    ArcList m_restrictArcs;
    CartoKernel::GeometryRTree* m_bufferIndex = nullptr;
    std::vector<std::unique_ptr<RestrictBuffer>> m_buffers;
    std::unordered_map<const Geometries::Geometry*, RestrictBuffer*> m_bufferMap;
    ArcSet m_flaggedArcs;
    std::string m_flagField;
    std::string m_flagValue;
    bool m_mergeMode = false;
    bool m_nodeFitting = false;
    double m_nodeFittingValue = 0.0;
    double m_acuteAngleTolerance;
    double m_angleTolerance;
    bool m_crossNodeCleanUp = true;
    double m_probeLength = 0.0;
    std::vector<ArcList> m_groups;
    std::vector<std::vector<std::uint64_t>> m_groupSerials;
    Algorithm::RTree<Algorithm::TopoArc*> m_sourceArcIndex;
    std::size_t m_sourceArcCount = 0;
    ArcSet m_groupedArcs;
    NodeSet m_restrictNodes;
    NodeSet m_movedNodes;
    std::vector<std::pair<const Algorithm::TopoNode*, std::uint64_t>> m_movedNodeSerials;
    SegmentIndex m_restrictSegmentIndex;
    SegmentList m_restrictSegments;
    std::map<std::pair<int, int>, double> m_restrictDistanceMap;
    std::string m_restrictFromField;
    std::string m_restrictToField;
};

} // namespace RefineOps
} // namespace Vel
