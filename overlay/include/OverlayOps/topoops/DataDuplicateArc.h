#pragma once

// The arcs of a topology shared by several source features, name ids or
// layers, written as lines to a result layer.
//
// The topology is built with duplicate arcs merged, so an arc two features
// have in common exists once and lists the other features in its common
// features. process counts, per arc with common features, the distinct
// features (duplicate mode 0), name ids (bit 0x1) or layers (bit 0x2 without
// 0x1) behind it, and keeps the arcs whose count passes the select method
// against the duplicate size:
//   0: count < size, 1: count = size, 2: count > size, 3: count <= size,
//   4: count >= size; any other method keeps nothing.
// Any other mode counts 0. With the defaults (mode 0, method 2, size 1)
// every arc of at least two features is kept.
//
// The frame (TopologyOperatorFrame) holds the builder, the origin stores
// and filters; the result store is borrowed.

#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
}

namespace OverlayOps {

class DataDuplicateArc {
public:
    typedef TopologyOperatorFrame::FidList FidList;

    DataDuplicateArc();
    virtual ~DataDuplicateArc();
    DataDuplicateArc(const DataDuplicateArc&) = delete;
    DataDuplicateArc& operator=(const DataDuplicateArc&) = delete;

    static DataDuplicateArc* create();
    static void destroy(DataDuplicateArc*& op);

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
    // An empty or null name adds nothing.
    void addNameField(const char* name);
    TopologyOperatorFrame& frame() { return m_frame; }
    DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // ---- Own settings -----------------------------------------------------------

    void setResultDataStore(StoreCore::DataStore* store) { m_resultStore = store; }
    void setDuplicateSize(std::uint64_t size) { m_duplicateSize = size; }
    void setSelectMethod(char method) { m_selectMethod = method; }
    void setDuplicateMode(unsigned char mode) { m_duplicateMode = mode; }

    // ---- Running ----------------------------------------------------------------

    // The frame build: step flags 63 (duplicate arcs merged, no faces),
    // memory link FIDs on, link-arc style 7, name ids not told apart by
    // layer. Nothing when built since the last reset.
    void buildTopology();
    // Selects the arcs anew (an earlier selection is dropped).
    void process();
    const std::vector<Algorithm::TopoArc*>& getSelectedArcs() const { return m_selectedArcs; }
    // Writes the selected arcs' lines with default attributes. False, with
    // the reason in StoreCore::LastError, without a result store, without
    // selected arcs or when an insert fails.
    bool exportResultData();

    // Empties the frame, the result store and the selection; the settings
    // and the connection string stay.
    void reset();

private:
    // The number of distinct features, name ids or layers of the arc.
    std::uint64_t countOf(const Algorithm::TopoArc* arc) const;

    TopologyOperatorFrame m_frame;
    StoreCore::DataStore* m_resultStore;
    std::vector<Algorithm::TopoArc*> m_selectedArcs;
    std::uint64_t m_duplicateSize;
    char m_selectMethod;
    unsigned char m_duplicateMode;
};

} // namespace OverlayOps
} // namespace Vel
