#pragma once

// Gap polygons (small polygons of the gap layers lying between the
// polygons of the main layers) given to the neighbour they belong to: one
// topology is built from the polygon layers and the gap layers; a gap face
// bounded by two arcs goes to the neighbour meeting it at the sharper angle,
// a face of more arcs to the owner of its longest arc when that arc is
// longer than the max line length ratio times the others together. The arcs
// between gap and neighbour are removed, the gap's other arcs take the
// neighbour's identity, and the polygon layers are written back through the
// part builder.
//
// A where text that matches nothing selects nothing; one the store refuses
// makes the run fail. Failures answer false with the reason in
// StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm
namespace OverlayOps {
class TopologyPartBuilder;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataGapPolygonMerge {
public:
    static DataGapPolygonMerge* create();
    static void destroy(DataGapPolygonMerge*& op);

    DataGapPolygonMerge();
    ~DataGapPolygonMerge();
    DataGapPolygonMerge(const DataGapPolygonMerge&) = delete;
    DataGapPolygonMerge& operator=(const DataGapPolygonMerge&) = delete;

    // A null store is ignored.
    void addPolygonLayer(StoreCore::DataStore* store);
    void addNeedMergePolygonLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    void addNoMergePolygonLayer(StoreCore::DataStore* store);
    void addSplitSelections(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addSplitSelections(StoreCore::DataStore* store, const char* where);

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(int value);
    void addNameFields(const char* name);
    void setTesselationMode(bool value);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);
    void setFlagField(const char* text) { m_flagField = text != nullptr ? text : ""; }
    void setMaxLineLengthRatio(double value) { m_maxLineLengthRatio = value; }

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultLayers() { return m_outputs; }
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }

    void reset();

    bool buildTopology();
    bool process();
    bool exportResultData();

private:
    bool mergeGapPolygon();
    bool isGapLayer(int layerId) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygons;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_gaps;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_noMerges;
    OverlayOps::SelectionMap m_selections;
    TopologyOperatorFrame m_frame;
    KernelPtr<OverlayOps::TopologyPartBuilder> m_partBuilder;
    std::string m_flagField;
    double m_maxLineLengthRatio = 1.2;
};

} // namespace RefineOps
} // namespace Vel
