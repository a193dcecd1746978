#pragma once

// The nodes of a topology that pass three filters, written as points to a
// result layer:
// - with intersection layers given (and more than one origin store), the
//   node must be reached by arcs of every one of them, or with the any-of
//   switch of at least one; an arc reaches its own layer and the layers of
//   its common and linked features;
// - process mode bit 0x1 keeps only nodes with an arc shared by several
//   features, bit 0x2 drops them;
// - the number of arcs at the node passes the select method against the
//   spoke arc size (0: <, 1: =, 2: >, 3: <=, 4: >=; any other never).
// With arc split on (the default) arcs are cut at their crossings during
// the build, so every crossing becomes a node; off, the build runs no
// clean-up step.
//
// Intersection layers are origin stores; their layer ids are those of the
// build (positions among the non-null origin stores). The frame
// (TopologyOperatorFrame) holds the builder, the origin stores and
// filters; the result store is borrowed.

#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <cstdint>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoNode;
}

namespace OverlayOps {

class DataIntersectionNode {
public:
    typedef TopologyOperatorFrame::FidList FidList;

    DataIntersectionNode();
    virtual ~DataIntersectionNode();
    DataIntersectionNode(const DataIntersectionNode&) = delete;
    DataIntersectionNode& operator=(const DataIntersectionNode&) = delete;

    static DataIntersectionNode* create();
    static void destroy(DataIntersectionNode*& op);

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
    TopologyOperatorFrame& frame() { return m_frame; }
    DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // ---- Own settings -----------------------------------------------------------

    void setResultDataStore(StoreCore::DataStore* store) { m_resultStore = store; }
    // A store added twice is held once; null is ignored.
    void addIntersectionLayer(StoreCore::DataStore* store);
    void setSpokeArcSize(std::uint64_t size) { m_spokeArcSize = size; }
    void setSelectMethod(int method) { m_selectMethod = method; }
    void setIsAnyOfIntersectionLayer(bool value) { m_anyOfIntersectionLayer = value; }
    void setArcSplit(bool value) { m_arcSplit = value; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }

    // ---- Running ----------------------------------------------------------------

    // The frame build: step flags 63 with arc split on, else 0; memory link
    // FIDs on; link-arc style 7. Nothing when built since the last reset.
    void buildTopology();
    // Selects the nodes anew (an earlier selection is dropped).
    void process();
    const std::vector<Algorithm::TopoNode*>& getSelectedNodes() const { return m_selectedNodes; }
    // Writes the selected nodes' points with default attributes. False, with
    // the reason in StoreCore::LastError, without a result store, without
    // selected nodes or when an insert fails.
    bool exportResultData();

    // Empties the frame, the result store, the intersection layers and the
    // selection; the settings and the connection string stay.
    void reset();

private:
    bool reachesLayers(Algorithm::TopoNode* node, const std::set<int>& layers) const;

    TopologyOperatorFrame m_frame;
    StoreCore::DataStore* m_resultStore;
    // In the order added.
    std::vector<StoreCore::DataStore*> m_intersectionLayers;
    std::vector<Algorithm::TopoNode*> m_selectedNodes;
    std::uint64_t m_spokeArcSize;
    int m_selectMethod;
    bool m_anyOfIntersectionLayer;
    bool m_arcSplit;
    unsigned char m_processMode;
};

} // namespace OverlayOps
} // namespace Vel
