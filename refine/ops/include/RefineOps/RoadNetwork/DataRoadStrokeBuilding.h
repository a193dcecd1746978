#pragma once

// Road strokes over layers: the arcs of one or more road layers read into
// one topology, numbered into strokes by RoadStrokeBuilding (the kernel
// writes each stroke's number into the name id of its arcs), and every arc
// written back as one feature of the result layer paired with its source
// layer, with its source feature's attributes and its stroke number in the
// stroke name field.
//
// Life cycle: create, addLineSourceLayer for every road layer (its index
// is its layer id), addLayerLinkMode where a layer follows its own rule,
// addOutputLayer for every result layer (result i pairs with source i),
// the setters, process, destroy. A second process reuses the topology and
// writes the result layers again.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>

namespace Vel {
namespace RefineOps {

class DataRoadStrokeBuilding {
public:
    DataRoadStrokeBuilding();
    ~DataRoadStrokeBuilding();
    DataRoadStrokeBuilding(const DataRoadStrokeBuilding&) = delete;
    DataRoadStrokeBuilding& operator=(const DataRoadStrokeBuilding&) = delete;

    static DataRoadStrokeBuilding* create();
    static void destroy(DataRoadStrokeBuilding*& op);

    // Resets the kernel, empties the reader (no origin stores, an empty
    // topology object, the reader's settings kept) and the layer lists and
    // link modes. The stroke name field stays.
    void reset();

    // Null before the first build or import.
    Algorithm::Topology* getLineTopology() const { return m_frame.getTopology(); }
    RefineKernel::RoadStrokeBuilding* getKernel() const { return m_kernel.get(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // ---- Layers ------------------------------------------------------------
    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    // The first mode given for a store stays; a store that is no source
    // layer has no effect.
    void addLayerLinkMode(StoreCore::DataStore* store, unsigned char mode) { m_linkModes.emplace(store, mode); }
    // The link modes process hands to the kernel: by source index, only for
    // source layers that were given one.
    std::map<int, unsigned char> getLayerLinkModesByIndex() const;
    // Null gives an empty name: the arcs are written without a stroke field.
    void setStrokeNameField(const char* name) { m_strokeNameField = name != nullptr ? name : ""; }
    const std::string& getStrokeNameField() const { return m_strokeNameField; }
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() { return m_results; }

    // ---- The reader's settings ---------------------------------------------
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(int value);
    void addNameFields(const char* name);
    void addSubNameField(const char* name);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    // ---- The kernel's settings ---------------------------------------------
    void setLinkMode(unsigned char value) { m_kernel->setLinkMode(value); }
    void setGeoLinkMode(unsigned char value) { m_kernel->setGeoLinkMode(value); }
    void setGeoNodeLinkMode(unsigned char value) { m_kernel->setGeoNodeLinkMode(value); }
    void setStrategyMode(unsigned char value) { m_kernel->setStrategyMode(value); }
    void setAngleEpsilon(double radians) { m_kernel->setAngleEpsilon(radians); }
    void setSimplifyEpsilon(double value) { m_kernel->setSimplifyEpsilon(value); }
    void setLinkStrokeEpsilon(double value) { m_kernel->setLinkStrokeEpsilon(value); }
    void setLinkStrokeDistanceEpsilon(double value) { m_kernel->setLinkStrokeDistanceEpsilon(value); }
    void setHLinkAngleEpsilon(double radians) { m_kernel->setHLinkAngleEpsilon(radians); }

    // ---- Processing --------------------------------------------------------
    // Answers whether the topology was built from the layers: false without
    // a reader or source layer, and false after a successful import (the
    // imported topology is then the one process uses).
    bool buildTopology();
    // The lazy build when no topology exists, the link modes by layer
    // index, the kernel's run, the export. True only when the kernel
    // succeeded and, with result layers, every arc was written.
    bool process();
    // The kernel's topology to the export connection string (when set),
    // then every arc into its result layer. False, writing nothing, without
    // source or result layers or a topology.
    bool exportResultData();

private:
    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::RoadStrokeBuilding> m_kernel;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    std::map<StoreCore::DataStore*, unsigned char> m_linkModes;
    std::string m_strokeNameField;
};

} // namespace RefineOps
} // namespace Vel
