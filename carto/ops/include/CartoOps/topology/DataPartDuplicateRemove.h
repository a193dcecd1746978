#pragma once

// Mission 200: the owner of every part that several features share. An arc
// that two or more features use carries one identity (its layer id and
// feature id) and lists the others as common-feature pairs; the part
// builder writes the shared part under its owner. This operator picks the
// owner arc by arc over a topology of the split selections and the source
// features near them, then writes the result through the part builder,
// the selected features rebuilt and the others copied unchanged.
//
// Calling order: create, addOriginDataStore, addResultDataStore,
// addSplitSelections, the settings, process (which builds), then
// exportResultData, destroy. Stores are the caller's. Failures answer false
// with the reason in StoreCore::LastError; nothing is printed.

#include <CartoOps/topology/TopologyEditFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DataPartDuplicateRemove {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    DataPartDuplicateRemove();
    virtual ~DataPartDuplicateRemove();
    // One owner of the spatial check and the part builder.
    DataPartDuplicateRemove(const DataPartDuplicateRemove&) = delete;
    DataPartDuplicateRemove& operator=(const DataPartDuplicateRemove&) = delete;

    static DataPartDuplicateRemove* create();
    // Null is fine; clears the pointer.
    static void destroy(DataPartDuplicateRemove*& op);

    // ---- Layers -------------------------------------------------------------

    // The store becomes the next source layer (origin store).
    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    // Nothing for a null store or an empty list; otherwise merged into the
    // store's entry (entries in the order of their stores' first addition).
    void addSplitSelections(StoreCore::DataStore* store, const FidList& fids);
    // The features the where text selects through the store's own criteria
    // query; a text matching none selects none.
    void addSplitSelections(StoreCore::DataStore* store, const char* where);
    const std::vector<std::pair<StoreCore::DataStore*, FidList>>& getSplitSelections() const
    {
        return m_splitSelections;
    }

    // ---- Settings -----------------------------------------------------------

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    double getFuzzyTolerance() const;
    double getIntersectionEpsilon() const;
    double getRedundancyVertexTolerance() const;
    void setTopoConnectionString(const char* text) { m_frame.setTopoConnectionString(text); }
    void setOutputTopoStyle(unsigned char style) { m_frame.setOutputTopoStyle(style); }
    void setIsResultTopology(bool value) { m_frame.setIsResultTopology(value); }
    void setIsOnlyArcBuilder(bool value) { m_frame.setIsOnlyArcBuilder(value); }
    void setOutputFilterUnCertainty(bool value) { m_frame.setOutputFilterUnCertainty(value); }
    void setIsProcess(bool value) { m_frame.setIsProcess(value); }
    void setUnCertaintyAreaRatio(double value) { m_frame.setUnCertaintyAreaRatio(value); }
    void setUnCertaintyLayerIDRule(unsigned char rule) { m_unCertaintyLayerIDRule = rule; }
    // The ownership rule: 0 the larger identity of the pair list, 1 the
    // feature that continues furthest beyond the arc's ends, any other
    // value none. 0 by default (mission 200's "ProcessMode").
    void setIdentityMode(int mode) { m_identityMode = mode; }
    int getIdentityMode() const { return m_identityMode; }
    void setDebugFolder(const std::string& folder) { m_frame.setDebugFolder(folder); }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    OverlayOps::TopologyPartBuilder* getPartBuilder() const { return m_frame.getPartBuilder(); }
    const std::string& getDiagnostics() const { return m_frame.getDiagnostics(); }

    // ---- Steps --------------------------------------------------------------

    void buildTopology();
    void process();
    bool exportResultData();

    // The owner of one arc by the rule of the mode, in place: the arc takes
    // the winner's identity and its former identity takes the winner's
    // place in the pair list, so every feature stays listed once.
    static void applyIdentityRule(Algorithm::TopoArc& arc, int mode);

    // Forgets the topology, the source and result layers and the spatial
    // check's settings; the split selections and the operator's settings
    // stay.
    void reset();

private:
    TopologyEditFrame m_frame;
    std::vector<std::pair<StoreCore::DataStore*, FidList>> m_splitSelections;
    int m_identityMode = 0;
    unsigned char m_unCertaintyLayerIDRule = 8;
    // process handed the topology to the part builder.
    bool m_processed = false;
};

} // namespace CartoKernel
} // namespace Vel
