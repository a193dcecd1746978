#pragma once

// Line features cut at the points of point layers. The line layers (the
// frame's origin stores) are built into a topology; every arc is broken at
// each gathered point that lies on it within the fuzzy tolerance or, with a
// buffer distance, inside the buffer of the arc (process-mode bit 0x4
// projects the point onto the arc first). A restricting feature crossing
// the way from the point to its foot vetoes the cut; with the end rule
// (bit 0x8 and a break distance above 0) no cut falls within the buffer
// distance of a dangling end. The pieces keep their source feature and are
// written back to the result layers.
//
// Process-mode bits: 0x1 writes with the restruct-entity switch off (one
// feature per piece), 0x2 builds with step flags 0, 0x4 projects each point
// onto the arc, 0x8 turns the end rule on.
//
// Of two points within the fuzzy tolerance of each other, the one gathered
// first cuts (the later one meets its vertex). The veto, the end rule and
// the cut of a line at vertex indices are static members for the other
// operators that cut arcs.
//
// The frame (TopologyOperatorFrame) holds the builder, the origin stores
// and filters; point, restricting and result stores are borrowed.

#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace Algorithm {
class TopoArc;
class Topology;
}

namespace OverlayOps {

class DataPointSplitArc {
public:
    typedef TopologyOperatorFrame::FidList FidList;
    typedef TopologyOperatorFrame::StoreList StoreList;

    DataPointSplitArc();
    virtual ~DataPointSplitArc();
    DataPointSplitArc(const DataPointSplitArc&) = delete;
    DataPointSplitArc& operator=(const DataPointSplitArc&) = delete;

    static DataPointSplitArc* create();
    static void destroy(DataPointSplitArc*& op);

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
    void setPrecision(int value);
    void setTesselationMode(bool value);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char style);
    void addNameField(const char* name);
    TopologyOperatorFrame& frame() { return m_frame; }
    DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // ---- Own settings -----------------------------------------------------------

    // Null is ignored by the three.
    void addPointDataStore(StoreCore::DataStore* store);
    void addRestrictDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    // Nothing for a null store or an empty list; otherwise a copy of the
    // list, or the list appended to the store's entry (order and duplicates
    // kept).
    void addPointFilter(StoreCore::DataStore* store, const FidList& fids);
    // The ids of the store's features matching the where text, through the
    // store's own criteria query.
    void addPointFilter(StoreCore::DataStore* store, const char* where);
    const std::map<StoreCore::DataStore*, FidList>& getPointFilters() const { return m_pointFilters; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    unsigned char getProcessMode() const { return m_processMode; }
    // The search buffer is at least kMinBufferTolerances fuzzy tolerances
    // wide; the end rule keeps the distance as given.
    static constexpr double kMinBufferTolerances = 10.0;
    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setBreakDistance(double value) { m_breakDistance = value; }
    // The result layers; after process, the handles the writer left.
    const StoreList& getResultDataStores() const { return m_resultStores; }

    // ---- Running ----------------------------------------------------------------

    // Builds (the frame's build: step flags 0 with bit 0x2, else 63; name
    // ids not told apart by layer), cuts the arcs and writes the result;
    // the result of the export.
    bool process();
    // The frame build with this operator's settings.
    void buildTopology();
    // Cuts every arc at the gathered points. False without point stores or
    // without a topology; true otherwise, also when nothing was cut.
    bool pointBreakArc();
    // Without point stores, origin store i is copied into result store i
    // (false when a copy fails); otherwise the topology is written through
    // the arc writer. False, with the reason in StoreCore::LastError,
    // without result stores, origin stores or topology, or when the writer
    // fails.
    bool exportResultData();

    // Empties the frame and the point, restricting and result stores and
    // the point filters; the process mode and distances stay.
    void reset();

    // ---- Pieces shared with the other arc-cutting operators ---------------------

    // Whether a feature of the restricting stores crosses the way from the
    // point to its foot, both ends pulled in by 1 % of its length (so that a
    // feature touching only the point does not veto).
    static bool isVetoed(const StoreList& restrictStores, const Geometries::Point& point,
                         const Geometries::Point& foot);
    // The dangling state of an arc's ends: an end is dangling when its node
    // has exactly one arc end; on a closed arc (one node) neither is.
    static void danglingEnds(const Algorithm::TopoArc* arc, bool& start, bool& end);
    // The distance along the line from its first vertex to the foot on
    // segment segment.
    static double distanceAlong(const Geometries::LineString* line, int segment, const Geometries::Point& foot);
    // Whether a cut at distance d along a line of length length falls within
    // the distance of a dangling end.
    static bool nearDanglingEnd(double d, double length, bool danglingStart, bool danglingEnd, double distance);
    // The pieces of the line between the vertex indices (sorted, the first
    // and last vertex dropped, then put at both ends); empty when no inner
    // index is left. The caller owns the pieces.
    static std::vector<Geometries::LineString*> cutAtVertices(const Geometries::LineString* line,
                                                              std::vector<std::size_t> indices);

    // The two exports the arc-cutting operators share. copyOrigins copies
    // origin store i into result store i for each pair (false, with the
    // reason, when a copy fails); writeArcs writes the frame's topology
    // through the arc writer, result i pairing with origin i when there are
    // fewer results (false, with the reason, without results, origins or
    // topology, or when the writer fails); results become the handles the
    // writer left. subject names the operator in the reason.
    static bool copyOrigins(const StoreList& origins, const StoreList& results, const char* subject);
    static bool writeArcs(TopologyOperatorFrame& frame, StoreList& results, bool restructEntity,
                          std::optional<unsigned char> restructStyle, const char* subject);

    // Replaces each arc that was cut into two or more pieces by copies of
    // it owning the pieces (node and face links cleared, then added anew);
    // an arc with fewer pieces stays. Takes the pieces over.
    static void replaceArcsByPieces(Algorithm::Topology* topology,
                                    std::vector<std::pair<Algorithm::TopoArc*, std::vector<Geometries::LineString*> > >& cuts);

private:
    struct PointIndex;
    // The pieces of one arc; empty when it is not cut. The arc's line gets
    // the break vertices.
    std::vector<Geometries::LineString*> pointBreakLineString(Algorithm::TopoArc* arc, const PointIndex& index,
                                                              double tolerance) const;
    void gatherPoints(PointIndex& index) const;

    TopologyOperatorFrame m_frame;
    StoreList m_pointStores;
    StoreList m_restrictStores;
    StoreList m_resultStores;
    std::map<StoreCore::DataStore*, FidList> m_pointFilters;
    unsigned char m_processMode;
    double m_bufferDistance;
    double m_breakDistance;
};

} // namespace OverlayOps
} // namespace Vel
