#pragma once

// Mission 124: selected polygons annexed into one neighbour each. The
// topology holds the selected features and the source features near them;
// the arcs a selected face shares with the chosen neighbour are removed, so
// the neighbour's feature takes the face's area, and the changed part of
// the topology is written back through the part builder.
//
// Calling order: create, the settings, addOriginDataStore and
// addResultDataStore (pairs by position), addSplitSelections,
// buildTopology, annex, exportResultData, destroy. Stores are the caller's.
// Failures answer false with the reason in StoreCore::LastError; nothing is
// printed (the progress lines are kept in getDiagnostics).

#include <CartoOps/topology/TopologyEditFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class PolygonAnnexor {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    // The rules that choose the neighbour (the mission's "PriorityType").
    // Layer order wins over the others, then area over shared length, then
    // length over the field priority; without any of them only a polygon
    // with a single neighbour is annexed.
    static constexpr int kPriorityLayerOrder = 1;
    static constexpr int kPriorityArea = 2;
    static constexpr int kPrioritySharedLength = 4;
    static constexpr int kPriorityFieldValue = 8;

    PolygonAnnexor();
    virtual ~PolygonAnnexor();
    // One owner of the spatial check and the part builder.
    PolygonAnnexor(const PolygonAnnexor&) = delete;
    PolygonAnnexor& operator=(const PolygonAnnexor&) = delete;

    static PolygonAnnexor* create();
    // Null is fine; clears the pointer.
    static void destroy(PolygonAnnexor*& op);

    // ---- Layers -------------------------------------------------------------

    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store) { m_frame.addResultLayer(store); }
    // Nothing for a null store or an empty list; a store met again gets the
    // ids appended. Selections keep the order of their stores' first
    // addition, which is the processing order.
    void addSplitSelections(StoreCore::DataStore* store, const FidList& fids);
    // The features the where text selects; a text matching none selects none.
    void addSplitSelections(StoreCore::DataStore* store, const char* where);
    const TopologyEditFrame::Selections& getSplitSelections() const { return m_selections; }

    // ---- Settings -----------------------------------------------------------

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setPrecision(int precision);
    void setTesselationMode(bool value);
    double getFuzzyTolerance() const;
    double getIntersectionEpsilon() const;
    double getRedundancyVertexTolerance() const;

    void setPriorityType(int type) { m_priorityType = type; }
    int getPriorityType() const { return m_priorityType; }
    // UTF-8; looked up in the schema of the first origin store.
    void setPriorityFieldName(const char* name) { m_priorityField = name != nullptr ? name : ""; }
    // A value given again keeps its first priority.
    void addPriorityFieldValue(const char* value, double priority);

    void setTopoConnectionString(const char* text) { m_frame.setTopoConnectionString(text); }
    void setOutputTopoStyle(unsigned char style) { m_frame.setOutputTopoStyle(style); }
    void setIsResultTopology(bool value) { m_frame.setIsResultTopology(value); }
    void setIsOnlyArcBuilder(bool value) { m_frame.setIsOnlyArcBuilder(value); }
    void setOutputFilterUnCertainty(bool value) { m_frame.setOutputFilterUnCertainty(value); }
    void setIsProcess(bool value) { m_frame.setIsProcess(value); }
    void setUnCertaintyAreaRatio(double value) { m_frame.setUnCertaintyAreaRatio(value); }
    void setUnCertaintyLayerIDRule(unsigned char rule) { m_unCertaintyLayerIDRule = rule; }
    // Where the topology dumps go (outputTopoStyle other than 0); none are
    // written without it.
    void setDebugFolder(const std::string& folder) { m_frame.setDebugFolder(folder); }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    OverlayOps::TopologyPartBuilder* getPartBuilder() const { return m_frame.getPartBuilder(); }
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    const std::string& getDiagnostics() const { return m_frame.getDiagnostics(); }

    // ---- Steps --------------------------------------------------------------

    void buildTopology();
    void annex();
    bool exportResultData();
    // Annexes the face into the neighbour the priority rule chooses; false
    // when it has no neighbour that qualifies.
    bool annexNetPolygon(Algorithm::NetPolygon* face, Algorithm::Topology& topology);
    // How many selected faces annex merged away.
    int getAnnexedCount() const { return m_annexedCount; }

    // Forgets the topology, the layers, the selections and the field
    // classes; the settings stay.
    void reset();

private:
    struct Candidate;
    void cacFeatureFieldValues();
    void candidatesByLayerOrder(const std::vector<Algorithm::NetPolygon*>& neighbours,
                                std::vector<Candidate>& candidates) const;
    void candidatesByFieldValue(const std::vector<Algorithm::NetPolygon*>& neighbours,
                                std::vector<Candidate>& candidates) const;
    double priorityOfEntity(int layerId, int featureId) const;

    TopologyEditFrame m_frame;
    TopologyEditFrame::Selections m_selections;
    int m_priorityType = kPriorityLayerOrder;
    std::string m_priorityField;
    std::map<std::string, double> m_priorities;
    std::map<std::string, int> m_valueClasses;
    std::map<int, std::string> m_classValues;
    std::map<std::pair<int, int>, int> m_entityClasses;
    unsigned char m_unCertaintyLayerIDRule = 32;
    int m_annexedCount = 0;
};

} // namespace CartoKernel
} // namespace Vel
