#pragma once

// Pushes the roads of lower-ranked layers off the roads of higher-ranked
// ones. Every road layer is read into one topology, highest rank first, so
// source layer i has layer id i. The run goes stage by stage: the stage's
// restrict layer is buffered at the conflict distance, and the interior
// vertices of every arc that has not yet served as restrict arc and lie in
// one of those buffers move out by one vector per arc, taken from the
// vertex nearest a restrict line. A layer that has served as restrict layer
// never moves again.
//
// Only vertices 2 to n-3 of an arc of n vertices move, so no node moves and
// the network's junctions stay; arcs of four vertices or fewer never move.
// A vertex whose move would touch any indexed segment stays. The segment
// index holds every arc's segments and follows the moves from arc to arc,
// so each crossing test sees where the roads are now.
//
// Life cycle: create, the adders and setters, buildTopology, process,
// exportResultData, destroy. reset empties the topology and every working
// set, so one object can serve another run after new adders.
//
// Working sets are ordered by creation serial, never by address, so runs
// repeat. Nothing is printed; exportResultData answers false with the
// reason in StoreCore::LastError.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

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
namespace RefineKernel {
class TopologyArcFilter;
}

namespace RefineOps {

class RoadConflictSolver {
public:
    using ArcList = Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>;
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
    using ArcSet = Algorithm::TopoSerialSet<Algorithm::TopoArc>;
    using SegmentIndex = Algorithm::RTree<std::uint64_t>;
    using SegmentList = std::vector<Geometries::LineSegment>;

    // One restrict buffer: the buffer polygon and the line copy it was made
    // from (both owned) and its restrict arc.
    struct RestrictBuffer {
        Geometries::Geometry* buffer = nullptr;
        Geometries::LineString* line = nullptr;
        Algorithm::TopoArc* arc = nullptr;
    };

    RoadConflictSolver();
    ~RoadConflictSolver();
    // The solver owns its reader, layer filter and buffer index: one owner
    // each.
    RoadConflictSolver(const RoadConflictSolver&) = delete;
    RoadConflictSolver& operator=(const RoadConflictSolver&) = delete;

    static RoadConflictSolver* create();
    static void destroy(RoadConflictSolver*& solver);

    // ---- Layers (a null store is ignored, so a position stays a layer id) -------
    void addSourceLayer(StoreCore::DataStore* store);
    void setSourceLayers(const StoreList& stores);
    // Map millimetres; the first width given for a layer id wins.
    void addLayerIDAndDistanceEpsilon(int layerId, double width);
    void addResultLayer(StoreCore::DataStore* store);
    void setResultLayers(const StoreList& stores);
    void addResultErrorLayer(StoreCore::DataStore* store);
    void setResultErrorLayers(const StoreList& stores);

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
    // Null is taken as "".
    void setEntityField(const char* field, const char* value);
    void setNodeFiting(bool value) { m_nodeFitting = value; }
    // Map millimetres.
    void setNodeFitingVal(double value) { m_nodeFittingValue = value; }
    // k of 2 or more starts the stages at layer k - 1; 0 or 1 at layer 0.
    void setRestrictLayerCount(int value) { m_restrictLayerCount = value; }

    // ---- Build, driver, export --------------------------------------------------
    // Empties the reader (no layers read, an empty topology, the reader's
    // settings at their defaults), the buffers, the layer filter, the fixed
    // arcs and every working set. Layer lists, layer widths and settings stay.
    void reset();
    // Nothing with fewer than two source layers. Reads them in order with
    // process type 63.
    void buildTopology();
    Algorithm::Topology* getTopology() const;
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_check; }
    // The stages; nothing without a built topology of two layers or more.
    void process();
    // Writes the source features with their moved lines into the result
    // layers. False (reason in LastError) when a feature could not be written.
    bool exportResultData();

    // ---- Working data (the tests read it) ---------------------------------------
    // The settings' conflict distance, ground units.
    double getConflictDistance() const { return m_conflictDistance; }
    // The conflict distance of the arc against the current restrict layer:
    // the layer widths of the restrict layer and of the arc's own layer when
    // given, the settings otherwise.
    double getArcConflictDistance(const Algorithm::TopoArc* arc) const;
    int getRestrictLayerID() const { return m_restrictLayerId; }
    // The restrict layer id of every stage run, in order.
    const std::vector<int>& getStageLayerIDs() const { return m_stageLayers; }
    const ArcList& getRestrictArcs() const { return m_restrictArcs; }
    const ArcSet& getFixedArcs() const { return m_fixedArcs; }
    const std::vector<std::unique_ptr<RestrictBuffer>>& getRestrictBuffers() const { return m_buffers; }
    const SegmentIndex& getSegmentIndex() const { return m_segmentIndex; }
    const SegmentList& getSegments() const { return m_segments; }

    // ---- Steps of process (public for the tests) ----------------------------------
    void nodeFitingProcess();
    // One stage: the buffers of the restrict arcs, the segment index of every
    // arc of the topology, then the vertex pass over the moving arcs.
    void conflictProcess(const ArcList& movingArcs, const ArcList& restrictArcs);
    void buildGeometryRTree(const ArcList& restrictArcs);
    // Every arc's segments, in topology order; each arc's positions are
    // recorded so that its segments can be replaced once it has moved.
    void buildSegmentTree();
    void process1(const ArcList& movingArcs);
    // The nearest point to p on the restrict line of a buffer that holds p
    // (from a GEOS multi-point answer the last member that differs from p;
    // the first buffer in search order among equal distances). With layer
    // widths, false when it lies beyond the arc's conflict distance.
    bool cacNearestPoint(const Algorithm::TopoArc* arc, const Geometries::Point& p, Geometries::Point& out,
                         Algorithm::TopoArc*& outArc) const;
    // Whether a new segment of moving vertex i of the arc to p touches an
    // indexed segment (the new segments are not tested against each other).
    static bool isCrossRestrictArc(const Algorithm::TopoArc* arc, std::size_t i, const Geometries::Point& p,
                                   const SegmentIndex& index, const SegmentList& segments);

private:
    void runStage(int layer);
    void clearBuffers();
    void clearWorkingSets();
    void replaceArcSegments(const Algorithm::TopoArc* arc);
    double distanceOf(double restrictWidth, double sourceWidth) const;

    StoreList m_sourceLayers;
    StoreList m_resultLayers;
    StoreList m_resultErrorLayers;
    OverlayOps::DataSpatialCheck* m_check = nullptr;
    double m_gap = 0.0;
    double m_sourceWidth = 0.0;
    double m_restrictWidth = 0.0;
    double m_scale = 0.0;
    double m_conflictDistance = 0.0;
    bool m_nodeFitting = false;
    double m_nodeFittingValue = 0.0;
    std::string m_flagField;
    std::string m_flagValue;
    int m_restrictLayerCount = 0;
    Algorithm::Topology* m_topology = nullptr;
    RefineKernel::TopologyArcFilter* m_layerFilter = nullptr;
    int m_restrictLayerId = -1;
    ArcList m_restrictArcs;
    CartoKernel::GeometryRTree* m_bufferIndex = nullptr;
    std::vector<std::unique_ptr<RestrictBuffer>> m_buffers;
    std::unordered_map<const Geometries::Geometry*, RestrictBuffer*> m_bufferMap;
    SegmentIndex m_segmentIndex;
    SegmentList m_segments;
    // The positions of each arc's present segments in m_segments.
    std::unordered_map<const Algorithm::TopoArc*, std::pair<std::size_t, std::size_t>> m_arcSegments;
    ArcSet m_fixedArcs;
    std::map<int, double> m_layerWidths;
    std::vector<int> m_stageLayers;
};

} // namespace RefineOps
} // namespace Vel
