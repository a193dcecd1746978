#pragma once

// Joins the arcs of adjacent data sets (neighbouring map sheets, say) along
// their common boundary, the match edge. The match edge comes as lines
// (addMatchEdgeGeometry, addMatchEdgeSegment), as buffer polygons
// (addMatchEdgeBufferGeometry) or, when neither is given, from the arcs of
// the match-edge layer (setMatchEdgeLayerID). The buffer zone round it is
// built once (the merged buffer polygons, or the buffers of the lines) and
// tested through its prepared form.
//
// Two drivers:
// - dealProcess2, edge matching: every source-arc vertex inside the zone is
//   brought onto the edge (end vertices by extension along their arc where
//   the switches allow, else to the nearest point of the edge), the zone's
//   arcs and the match-edge arcs are rebuilt in a topology of their own and
//   put back, and feature identities are carried across the edge. The
//   polygons on either side of the matched edge pieces are kept as
//   uncertainty polygons (getUnCertaintyPolygon).
// - dealProcess, end snapping: the arc ends entering the zone (their first
//   or last vertex in it, the next one not) are grouped within
//   distanceEpsilon, and a group whose arcs come from two layers or more is
//   snapped onto its mean point; the topology is then cleaned. With a
//   maxDistanceEpsilon of at least distanceEpsilon a second stage searches
//   again at maxDistanceEpsilon, snapping only pairs of ends.
//
// Identities. Every arc has its own pair (layer id, feature id) and two
// lists of further pairs (common and linked features). An arc belongs to
// layer L when its own pair or a pair of either list has layer id L. During
// dealProcess2 the layers are renumbered (the match-edge layer becomes 0,
// every other layer l becomes l + 1) and restored afterwards; whole pairs
// move, so that afterwards every arc's own pair is one of its pairs of a
// source layer (the last one found, common list first), its match-edge
// pairs stay in the common list, no pair is made up or listed twice, and an
// arc that carries no source layer ends with layer -1.
//
// Design choices kept from the algorithm:
// - Every vertex inside the zone goes onto the edge, so a feature lying
//   wholly inside the zone collapses onto the edge.
// - The uncertainty polygons point into the topology and are valid until it
//   next changes (the next dealProcess2 empties them).
// - dealProcess keeps the match-edge lines, the buffer polygons and the
//   zone from its first stage to its second (each stage releases only its
//   edge points and units), so the second stage searches the same zone
//   again; the whole set-up is released when the call ends.
// - A detection replaces the edge points (and drops the units) of an
//   earlier one.
// - The match-edge layer id the caller set is back in place after
//   dealProcess2.
//
// Order: edge points are gathered in arc-list order and vertex order;
// grouped by arc, arcs go by creation serial; end moves of equal start
// position and flag keep that order (stable sort), the last of a run giving
// the target; unit and segment searches report hits in the order of their
// R-tree, which is filled in list order. Sets of arcs and polygons iterate
// by creation serial.
//
// The matcher never owns the topology. It owns the match-edge geometry, the
// zone and its records, which reset and destroy free.

#include <RefineKernel/ArcSnap/ArcLines.h>
#include <RefineKernel/ArcSnap/DoubtfulPosition.h>
#include <RefineKernel/ArcMatch/LinesSegmentRTree.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class MultiLineString;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class NetPolygon;
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class TopoArcMatch {
public:
    // One vertex of one arc inside the buffer zone.
    struct EdgePointInformation {
        Algorithm::TopoArc* arc = nullptr;
        std::uint64_t vertexIndex = 0;
    };
    // Edge points grouped together: positions in getEdgePoints().
    struct ProcessUnit {
        std::vector<std::size_t> members;
    };
    // A unit member in the unit index: nodeType is always
    // ArcSnap::kInnerNode and nodeIndex its position in members.
    typedef ArcSnap::InsertPointTopoArc InsertPointTopoArc;
    // (layer id, feature id), ordered by layer id, then feature id.
    typedef std::pair<int, int> IdentityPair;
    typedef std::set<IdentityPair> IdentitySet;

    // The layer id of the match-edge arcs in the topology of the rebuilt
    // zone.
    static constexpr int kWorkingEdgeLayerID = 10000000;
    // Arcs to put back from which the topology is rebuilt whole instead of
    // updated.
    static constexpr std::size_t kRebuildArcCount = 1024;

    TopoArcMatch();
    ~TopoArcMatch();
    // A copy takes every parameter, the topology pointer and copies of the
    // match-edge lines and buffer polygons; the zone, the edge points, the
    // units and the uncertainty polygons are not copied.
    TopoArcMatch(const TopoArcMatch& other);
    TopoArcMatch& operator=(const TopoArcMatch& other);

    static TopoArcMatch* create();
    // Resets and deletes the matcher and clears the pointer; null is fine.
    static void destroy(TopoArcMatch*& matcher);

    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setMaxDistanceEpsilon(double value) { m_maxDistanceEpsilon = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Half-width of the buffer zone and length of the extension ray.
    void setMatchEdgeBuffer(double value) { m_matchEdgeBuffer = value; }
    double getMatchEdgeBuffer() const { return m_matchEdgeBuffer; }
    void setDirectExtend(bool value) { m_directExtend = value; }
    void setOnlyExtendArcNode(bool value) { m_onlyExtendArcNode = value; }
    // -1: none.
    void setMatchEdgeLayerID(int value) { m_matchEdgeLayerID = value; }
    int getMatchEdgeLayerID() const { return m_matchEdgeLayerID; }
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    // A rebuilt zone of kRebuildArcCount arcs or more is put back by
    // normalizing the whole topology before its arc clean-up: as build
    // input that the clean-up's intersection step packs into its indexes,
    // or (for tests) one arc and node at a time into the indexes.
    void setWholeInsertionAsBuildInput(bool value) { m_wholeInsertionAsBuildInput = value; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // A line string or ring is taken itself when owned, else cloned; of any
    // other geometry every line string and ring is cloned (and the geometry
    // destroyed when owned). Null is ignored.
    void addMatchEdgeGeometry(Geometries::Geometry* geometry, bool owned);
    // A polygon is taken itself when owned, else cloned; of any other
    // geometry every polygon part is cloned (and the geometry destroyed
    // when owned). Null is ignored.
    void addMatchEdgeBufferGeometry(Geometries::Geometry* geometry, bool owned);
    void addMatchEdgeSegment(const Geometries::Point& a, const Geometries::Point& b);
    // Destroys the match-edge lines only.
    void clearMatchEdgeGeometry();
    // Destroys the match-edge lines, the buffer polygons and the zone and
    // empties the edge points and units; parameters, topology and the
    // uncertainty polygons stay.
    void reset();

    // Edge points for dealProcess: the first or last vertex of an arc of
    // any layer meeting the zone, when the next vertex inward does not.
    // Nothing without arcs or match-edge lines.
    void processDoubtablePos();
    // Edge points for edge matching: every vertex inside the zone of every
    // arc outside the match-edge layer. Nothing without arcs or without a
    // match-edge layer id; without match-edge lines those of the match-edge
    // arcs are taken.
    void processDoubtablePos2();

    // Groups the edge points into units (dealProcess).
    void cacProcessUnits();
    // Snaps the units of two layers or more onto their mean points, every
    // arc at a member's end node with it.
    void processData();
    // The zone rebuilt (edge matching): see the source.
    void processData2();

    void dealProcess();
    void dealProcess2();

    // Appends the uncertainty polygons in creation order.
    void getUnCertaintyPolygon(Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>& polygons) const;

    // The mean of the unit's member vertices; (0, 0) for an empty unit.
    Geometries::Point calcFittingPoint(std::size_t unit) const;

    const std::vector<EdgePointInformation>& getEdgePoints() const { return m_edgePoints; }
    const std::vector<ProcessUnit>& getProcessUnits() const { return m_processUnits; }
    // The zone (null before it is built or when it could not be).
    const Geometries::Geometry* getMergedBuffer() const { return m_mergedBuffer; }
    const Geometries::GeoVectorT<Geometries::LineString*>& getMatchEdgeLines() const { return m_matchEdgeLines; }

    // ---- Identity steps ------------------------------------------------------

    // Own pair and every pair of both lists.
    static IdentitySet allIdentities(const Algorithm::TopoArc* arc);
    // Own pair and every pair of the common list.
    static IdentitySet mainIdentities(const Algorithm::TopoArc* arc);
    // The main identities but `pair`.
    static IdentitySet identitiesWithout(const Algorithm::TopoArc* arc, const IdentityPair& pair);
    // Nothing for an empty set; else the smallest pair becomes the arc's own
    // and the others, ascending, its common list (the linked list stays).
    static void applyIdentities(Algorithm::TopoArc* arc, const IdentitySet& identities);
    // The own layer id and every pair's layer id equal to `from` become
    // `to`; whether anything changed.
    static bool setArcLayerID(Algorithm::TopoArc* arc, int from, int to);
    static bool isMatchEdgeArc(const Algorithm::TopoArc* arc, int layerID);

private:
    // ---- Set-up and edge points (TopoArcMatch/EdgePoints.cpp) --------------
    void copyFrom(const TopoArcMatch& other);
    void releaseZone();
    void clearRecords();
    bool hasArcs() const;
    // The zone, when it is not built yet. forEdgeMatching: the zero buffer
    // of processDoubtablePos2 (1e-9) and the re-buffer of given polygons.
    void buildBufferZone(bool forEdgeMatching);
    bool zoneIntersects(const Algorithm::TopoArc* arc) const;
    bool zoneContains(const Geometries::Point& point) const;
    bool zoneIntersects(const Geometries::Point& point) const;
    // One dealProcess stage: units, snaps, the topology's clean-up, and the
    // release of the edge points and units.
    void snapStage();

    // ---- Layer renumbering (TopoArcMatch/Layers.cpp) -----------------------
    void shiftLayers(int edgeLayer);
    void restoreLayers(int edgeLayer);

    // ---- The zone rebuilt (TopoArcMatch/BufferZone.cpp) --------------------
    struct VertexMove {
        std::uint64_t index = 0;
        Geometries::Point target{0.0, 0.0};
        unsigned char flag = 0;
    };
    // The line of an end move is its arc's.
    struct EndMove {
        Geometries::Point start{0.0, 0.0};
        Algorithm::TopoArc* arc = nullptr;
        std::uint64_t index = 0;
        Geometries::Point target{0.0, 0.0};
        unsigned char flag = 0;
    };
    // The segment searches of one rebuild.
    struct SegmentSearch {
        Algorithm::RTree<std::uint64_t> tree;
        std::vector<LineSegmentReference> segments;
        void clear()
        {
            tree.removeAll();
            segments.clear();
        }
    };
    void releaseRebuildSearches();

    Algorithm::Topology* modifyBufferTopoArcs(int workingLayer, Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                                              Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& edgeArcs,
                                              std::vector<std::vector<std::uint64_t> >& indexLists);
    std::vector<VertexMove> vertexMoves(const Geometries::LineString& line, std::vector<std::uint64_t> indexes) const;
    void applyVertexMoves(Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                          const std::vector<std::vector<VertexMove> >& moves) const;
    void removeInnerPieces(Algorithm::Topology& rebuilt, int workingLayer);
    void moveInnerDangles(Algorithm::Topology& rebuilt, int workingLayer);
    static void mergeChainIdentities(Algorithm::Topology& rebuilt, int workingLayer);
    static void mergeCrossingIdentities(Algorithm::Topology& rebuilt, int workingLayer);
    // The extension of vertex w of the line away from vertex p onto the
    // match edge: true with the target when the ray meets exactly one edge
    // segment.
    bool extendOntoEdge(const Geometries::LineString& line, std::uint64_t w, std::uint64_t p,
                        Geometries::Point& target) const;
    // Whether the segment p..w crosses the boundary of the zone.
    bool crossesZoneBoundary(const Geometries::LineString& line, std::uint64_t w, std::uint64_t p) const;
    // The nearest point of the match edge; false for a point on it.
    bool nearestEdgePoint(const Geometries::Point& point, Geometries::Point& target) const;
    // Puts the rebuilt zone's arcs back into the topology.
    void insertRebuiltArcs(Algorithm::Topology& rebuilt);
    void settleEdgeArcs(int workingLayer);

    // ---- Identities at polygons (TopoArcMatch/Identities.cpp) --------------
    static void getNetPolygonInfo(Algorithm::NetPolygon* polygon, int workingLayer);
    static bool isNetPolygonContainOnlyOneArc(const Algorithm::NetPolygon* polygon, int workingLayer,
                                              Algorithm::TopoArc*& arc);
    static void searchArcEntityCutCommonID(Algorithm::TopoArc* arc, Algorithm::NetPolygon* polygon, int workingLayer,
                                           const Algorithm::AlgorithmVectorT<int>& featureIds,
                                           const Algorithm::AlgorithmVectorT<int>& layerIds);
    static void setBackCommonID(Algorithm::TopoArc* arc, const Algorithm::NetPolygon* polygon,
                                const Algorithm::NetPolygon* opposite, const IdentitySet& identities);

    double m_distanceEpsilon = 0.0;
    double m_maxDistanceEpsilon = 0.0;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    Algorithm::Topology* m_topology = nullptr;
    std::vector<EdgePointInformation> m_edgePoints;
    std::vector<ProcessUnit> m_processUnits;
    std::vector<InsertPointTopoArc> m_insertPoints;
    double m_matchEdgeBuffer = 0.0;
    Geometries::GeoVectorT<Geometries::LineString*> m_matchEdgeLines;
    Geometries::GeoVectorT<Geometries::Geometry*> m_matchEdgeBufferPolygons;
    Geometries::Geometry* m_mergedBuffer = nullptr;
    GeosBridge::PreparedGeometry* m_preparedBuffer = nullptr;
    bool m_directExtend = true;
    bool m_onlyExtendArcNode = true;
    int m_matchEdgeLayerID = -1;
    bool m_wholeInsertionAsBuildInput = true;
    Algorithm::TopoSerialSet<Algorithm::NetPolygon> m_unCertaintyPolygons;

    // Own lines: the snaps of dealProcess move the topology's nodes too.
    ArcSnap::ArcLines m_lines;
    // Made for one rebuild and released at its end: the segments of the
    // match-edge lines (with directExtend) and of the zone's boundary
    // (unless onlyExtendArcNode), and the edge lines as one geometry (not
    // owning them).
    SegmentSearch m_edgeSegments;
    SegmentSearch m_boundarySegments;
    Geometries::MultiLineString* m_edgeGeometry = nullptr;
};

} // namespace RefineKernel
} // namespace Vel
