#pragma once

// Mission 110: selected polygons split along their skeleton lines and their
// area shared out among the neighbours. The topology holds the selected
// features and the source features near them (or is reloaded from saved
// topology layers); each selected face loses its boundary arcs and gains
// split arcs (attribute kSplitArcAttribute), parts may be linked by new
// T-shaped arcs, and the changed part of the topology is written back
// through the part builder.
//
// Calling order: create, the settings, addOriginDataStore and
// addResultDataStore (pairs by position), addSplitSelections, the optional
// flag, single-link, split-result and no-property stores, buildTopology,
// splitAggregate, exportResultData, getFlagSplitDataStores, destroy.
// Stores are the caller's. Failures answer false (or, for the steps without
// an answer, leave the reason in StoreCore::LastError); nothing is printed
// (the progress lines are kept in getDiagnostics).

#include <CartoOps/topology/TopologyEditFrame.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class TopoArc;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class PolygonSplitAggregate;

class PolygonSplitAggregation {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;

    // Every arc a split inserts carries this attribute; the export finds
    // the processed part by it.
    static constexpr std::uint64_t kSplitArcAttribute = 8;

    PolygonSplitAggregation();
    virtual ~PolygonSplitAggregation();
    // One owner of the spatial check and the part builder.
    PolygonSplitAggregation(const PolygonSplitAggregation&) = delete;
    PolygonSplitAggregation& operator=(const PolygonSplitAggregation&) = delete;

    static PolygonSplitAggregation* create();
    // Null is fine; clears the pointer.
    static void destroy(PolygonSplitAggregation*& op);

    // ---- Layers -------------------------------------------------------------

    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store) { m_frame.addResultLayer(store); }
    // Nothing for a null store or an empty list; a store met again gets the
    // ids appended. Selections keep the order of their stores' first
    // addition: the processing order and the layer ids of stores that are
    // no origin store.
    void addSplitSelections(StoreCore::DataStore* store, const FidList& fids);
    void addSplitSelections(StoreCore::DataStore* store, const char* where);
    const TopologyEditFrame::Selections& getSplitSelections() const { return m_selections; }
    // Both needed; a source registered before keeps its first flag store.
    void addFlagSplitDataStore(StoreCore::DataStore* source, StoreCore::DataStore* flagStore);
    // A store registered before keeps its first flag.
    void addOnlySingleSplitDataStore(StoreCore::DataStore* store, bool flag);
    void setSplitResultDataStore(StoreCore::DataStore* store) { m_splitResult = store; }
    void setNoPropertyDataStore(StoreCore::DataStore* store) { m_noProperty = store; }
    // Appends the flag store of every registered source, as a field
    // insertion may have replaced it.
    void getFlagSplitDataStores(StoreList& out) const;
    // The origin indexes without a selection, after splitAggregate.
    const Algorithm::AlgorithmVectorT<int>& getUnselectedLayers() const { return m_unselectedLayers; }

    // ---- Settings -----------------------------------------------------------

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setPrecision(int precision);
    void setTesselationMode(bool value);
    void setSplitArcCheckDuplicate(bool value);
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
    // Where the topology dumps go (outputTopoStyle other than 0).
    void setDebugFolder(const std::string& folder) { m_frame.setDebugFolder(folder); }
    void setInputAllData(bool value) { m_inputAllData = value; }
    void setUnCertaintyLayerIDRule(unsigned char rule) { m_unCertaintyLayerIDRule = rule; }
    void setSourcePolygonTinyTriangleAreaScale(double value) { m_tinyTriangleAreaScale = value; }
    void setTrimSameArcTriangle(bool value) { m_trimSameArcTriangle = value; }
    void setUpdateInsertPreparedArc(bool value) { m_updateInsertPreparedArc = value; }
    void setCheckNodeOnSourcePolygon(bool value) { m_checkNodeOnSourcePolygon = value; }
    // On: every face's arcs are collected first and inserted in one update.
    void setBatchInsertPreparedArc(bool value) { m_batchInsert = value; }
    void setRemoveBoundaryArc(bool value) { m_removeBoundaryArc = value; }
    void setRemoveSourceTopoPolygonArc(bool value) { m_removeSourceTopoPolygonArc = value; }
    void setDistinguishTrueSplitArc(bool value) { m_distinguishTrueSplitArc = value; }
    void setPolylineSplitPolygon(bool value) { m_polylineSplit = value; }
    void setRestructEntity(bool value) { m_restructEntity = value; }
    void setSplitOnlySingleArcLink(bool value) { m_splitOnlySingleArcLink = value; }
    void setRepairBoundarySplitLine(bool value) { m_repairBoundary = value; }
    void setOptimizeSplitArc(bool value) { m_optimizeSplitArc = value; }
    void setWeightSplitArc(bool value) { m_weightSplitArc = value; }
    void setRepairShortEdgeSplitLine(double length) { m_repairShortEdgeLength = length; }
    void setCrossLength(double value) { m_crossLength = value; }
    void setTShapeLength(double value) { m_tShapeLength = value; }
    void setSmallCrossLength(double value) { m_smallCrossLength = value; }
    // UTF-8 names.
    void setSplitFlagField(const char* name) { m_splitFlagField = name != nullptr ? name : ""; }
    void setAttributeField(const char* name) { m_attributeField = name != nullptr ? name : ""; }
    void addNameFields(const char* name);
    void setSplitNodeCount(std::uint64_t count) { m_splitNodeCount = count; }
    void setSplitNodeCountCondition(unsigned char condition) { m_splitNodeCountCondition = condition; }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    OverlayOps::TopologyPartBuilder* getPartBuilder() const { return m_frame.getPartBuilder(); }
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    // "TopologyStoreCore::topologyImport Over!", the feature lines of an
    // immediate run and the dump lines.
    const std::string& getDiagnostics() const { return m_frame.getDiagnostics(); }
    // How many selected faces were split in the last run.
    int getSplitCount() const { return m_splitCount; }

    // ---- Steps --------------------------------------------------------------

    void buildTopology();
    void splitAggregate();
    bool exportResultData();
    // The arcs that link the parts of the face (a clone of one of its arcs
    // for every optimised skeleton line); none at two or more junctions.
    ArcList makeLinkArcs(Algorithm::NetPolygon& face) const;

    // Forgets the topology, the layers, the selections, the registered
    // stores, the unselected layers and the name fields; the settings stay.
    void reset();

private:
    struct FlagTarget;
    bool splitSelection(PolygonSplitAggregate& kernel, std::size_t selection, int layerId,
                        std::vector<const Algorithm::NetPolygon*>& handled, ArcList& linkArcs);
    bool prepareFlagStore(StoreCore::DataStore* source, FlagTarget& target);
    bool writeFlag(const FlagTarget& target, const StoreCore::Feature& source, int value);
    void repairAfterSplit(PolygonSplitAggregate& kernel, bool sourceArcsKept);
    void cacBoundaryNoPropertyNetPolygon();

    TopologyEditFrame m_frame;
    TopologyEditFrame::Selections m_selections;
    std::vector<std::pair<StoreCore::DataStore*, StoreCore::DataStore*>> m_flagStores;
    std::vector<std::pair<StoreCore::DataStore*, bool>> m_singleLinkStores;
    StoreCore::DataStore* m_splitResult = nullptr;
    StoreCore::DataStore* m_noProperty = nullptr;
    Algorithm::AlgorithmVectorT<int> m_unselectedLayers;
    bool m_inputAllData = false;
    unsigned char m_unCertaintyLayerIDRule = 8;
    double m_tinyTriangleAreaScale = 0.0001;
    bool m_trimSameArcTriangle = false;
    bool m_updateInsertPreparedArc = true;
    bool m_checkNodeOnSourcePolygon = true;
    bool m_batchInsert = true;
    bool m_removeBoundaryArc = true;
    bool m_removeSourceTopoPolygonArc = true;
    bool m_distinguishTrueSplitArc = false;
    bool m_polylineSplit = false;
    bool m_restructEntity = true;
    bool m_splitOnlySingleArcLink = false;
    bool m_repairBoundary = false;
    bool m_optimizeSplitArc = false;
    bool m_weightSplitArc = false;
    double m_repairShortEdgeLength = 0.0;
    double m_crossLength = 0.0;
    double m_tShapeLength = 0.0;
    double m_smallCrossLength = 0.0;
    std::string m_splitFlagField;
    std::string m_attributeField;
    std::vector<std::string> m_nameFields;
    std::uint64_t m_splitNodeCount = 1;
    unsigned char m_splitNodeCountCondition = 2;
    // The source-arc removal of the last run (cleared for it when the
    // short-edge repair runs without polyline split).
    bool m_runRemovesSourceArcs = true;
    // The true split lines of each face written as it is split.
    bool m_perPolygonTrueSplit = false;
    int m_splitCount = 0;
};

} // namespace CartoKernel
} // namespace Vel
