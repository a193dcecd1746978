#pragma once

// Line features cut into shorter parts at their sharp bends and at the
// points of split layers.
//
// Topology mode (the default): the origin layers are built into a topology
// through the frame; with bit 0x1 its arcs are first split at bends (break
// length and angle epsilons), then each split point goes to the nearest arc
// within the buffer distance (to every arc it reaches without crossing a
// restricting feature, when there are restricting layers) and the arcs are
// cut there. The arcs are written through the arc writer.
//
// Store mode (bit 0x2): every line feature of the origin and split layers is
// cut on its own, store to store, and each piece written as a copy of its
// source feature; lines crossing each other are not cut at their crossings.
//
// Both modes keep one contract: the pieces of a line cover it exactly and
// carry its attributes. With the end rule (bit 0x4 and a break distance
// above 0) no cut falls within the buffer distance of either end of a line.
//
// Determinism: split lists are kept per arc in creation-serial order;
// candidate arcs at equal distance from a split point are ranked by serial,
// split points that share a segment are taken in the order they were found,
// and the spatial queries of store mode are read in ascending feature id.
//
// The frame (TopologyOperatorFrame) holds the builder, the origin stores and
// filters; split, restricting and result stores are borrowed.

#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <Geometries/Point.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace Algorithm {
class TopoArc;
}

namespace OverlayOps {

class DataSplitArc {
public:
    typedef TopologyOperatorFrame::FidList FidList;
    typedef TopologyOperatorFrame::StoreList StoreList;

    // Process-mode bits.
    static constexpr unsigned char kBendSplit = 0x1;
    static constexpr unsigned char kStoreMode = 0x2;
    static constexpr unsigned char kEndRule = 0x4;

    DataSplitArc();
    virtual ~DataSplitArc();
    DataSplitArc(const DataSplitArc&) = delete;
    DataSplitArc& operator=(const DataSplitArc&) = delete;

    static DataSplitArc* create();
    static void destroy(DataSplitArc*& op);

    // ---- Frame ----------------------------------------------------------------

    void addOriginDataStore(StoreCore::DataStore* store) { m_frame.addOriginDataStore(store); }
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids)
    {
        m_frame.addFilterSelections(store, fids);
    }
    void addFilterSelections(StoreCore::DataStore* store, const char* where)
    {
        m_frame.addFilterSelections(store, where);
    }
    void setTopoConnectionString(const char* text) { m_frame.setTopoConnectionString(text); }
    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setSplitArcCheckDuplicate(bool value);
    void setPrecision(int value);
    void setTesselationMode(bool value);
    void setMemeoryLinkFIDs(bool value);
    void setMainIDNormalize(bool value);
    void setLinkArcStyle(unsigned char style);
    void addNameField(const char* name);
    TopologyOperatorFrame& frame() { return m_frame; }
    DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // ---- Own settings -----------------------------------------------------------

    // Null is ignored by the three.
    void addSplitDataStore(StoreCore::DataStore* store);
    void addRestrictDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    unsigned char getProcessMode() const { return m_processMode; }
    // 0 turns the bend split off.
    void setBreakLengthEpsilon(double value) { m_breakLengthEpsilon = value; }
    // Radians.
    void setBreakAngleEpsilon(double value) { m_breakAngleEpsilon = value; }
    // The search radius round a split point, and the least distance of a cut
    // from a line end under the end rule.
    void setBufferDistance(double value) { m_bufferDistance = value; }
    // The end rule applies only while this is above 0.
    void setBreakDistance(double value) { m_breakDistance = value; }
    // The result layers; after a topology-mode export, the handles the
    // writer left.
    const StoreList& getResultDataStores() const { return m_resultStores; }

    // ---- Running ----------------------------------------------------------------

    // Store mode with bit 0x2; otherwise builds (bends and split points
    // included) and exports. False, with the reason in StoreCore::LastError,
    // when the export or a layer of the store mode failed.
    bool process();
    // The frame build (step flags 63, name ids not told apart by layer),
    // then the bend split (bit 0x1) and the split points. Nothing when the
    // topology was built since the last reset. True whenever a topology is
    // held, also when no split point was placed.
    bool buildTopology();
    // Without split stores and without bit 0x1, origin store i is copied
    // into result store i; otherwise the topology is written through the arc
    // writer (restruct style 11). False, with the reason in
    // StoreCore::LastError, without result stores, origin stores or
    // topology, or when a copy or the writer fails.
    bool exportResultData();

    // Empties the frame and the split, restricting and result stores; the
    // process mode, epsilons and distances stay.
    void reset();

    // ---- Pieces shared with the tests -------------------------------------------

    // A split point on an arc: its foot and the index of the segment holding it.
    struct SplitPoint {
        Geometries::Point foot;
        int segment = -1;
    };
    // The pieces of a line cut at the feet (each on its segment), in the
    // order along the line; consecutive equal vertices are written once.
    // Empty when fewer than two pieces result. The caller owns the pieces.
    static std::vector<Geometries::LineString*> cutAtFeet(const Geometries::LineString* line,
                                                          std::vector<SplitPoint> feet);

private:
    struct ArcSplits;
    struct StoreRun;

    // ---- Topology mode ----
    bool pointBreakLineString();
    void splitLineString(const Geometries::Point& point, ArcSplits& splits) const;
    std::vector<Geometries::LineString*> cutArc(const Geometries::LineString* line,
                                                std::vector<SplitPoint> points) const;

    // The pieces of the line cut at the points, each located on a copy of
    // the line and inserted into it, so that several points on one segment
    // cut it in turn. A point whose foot falls within the fuzzy tolerance of
    // the segment's first vertex (or, with clearOfNextVertex, its last) or
    // that the end rule drops is passed over; empty when nothing cuts.
    std::vector<Geometries::LineString*> cutOnCopy(const Geometries::LineString* line,
                                                   const std::vector<Geometries::Point>& points,
                                                   bool clearOfNextVertex) const;

    // ---- Store mode ----
    bool splitLineString();
    // False when the layer could not be written (the reason in LastError);
    // a layer that cannot be split (null, no schema, points) is passed over.
    bool splitLineString(StoreCore::DataStore* store, StoreCore::DataStore* result, StoreRun& run);
    bool splitLineString(const Geometries::LineString* line, StoreRun& run,
                         std::vector<Geometries::LineString*>& pieces) const;
    bool pointBreakLineString(const Geometries::LineString* line, StoreRun& run,
                              std::vector<Geometries::LineString*>& pieces) const;

    // Whether the end rule drops a cut at the foot on segment segment of a
    // line of length length.
    bool endRuleDrops(const Geometries::LineString* line, int segment, const Geometries::Point& foot,
                      double length) const;

    TopologyOperatorFrame m_frame;
    StoreList m_splitStores;
    StoreList m_restrictStores;
    StoreList m_resultStores;
    unsigned char m_processMode;
    double m_breakLengthEpsilon;
    double m_breakAngleEpsilon;
    double m_bufferDistance;
    double m_breakDistance;
};

} // namespace OverlayOps
} // namespace Vel
