#pragma once

// The edge matcher: the line and polygon arcs of neighbouring map sheets
// joined along a match edge (a sheet border). One source layer is the
// match-edge layer (setMatchEdgeLayerID, its position among the sources);
// the others are read only where their features meet the buffer of the
// match edge (the part builder's query), built into one topology with the
// edge, and the match kernel extends and fits the arc ends that meet the
// edge. The export writes through the part builder: the features far from
// the edge are copied unchanged, those near it rebuilt from the topology,
// each into the result layer of its own source layer (result k pairs with
// the k-th source after the match-edge layer is taken out), and the
// polygons beside the matched edge are marked uncertain.
//
// Life cycle: create, addSourceLayer for every layer (the match-edge layer
// among them), the result and buffer layers, the settings, then
// dealProcessUnits2 (which builds on first use) and exportResultData.
//
// Stores stay the caller's; the path form's own shapefiles are released,
// and taken out of the result and error lists again, before it returns.
// The intermediate topologies ("aabb15", "aabb11", "topo16") are written
// only when the output topology style asks, into the debug folder (the
// working folder when none is set). Failures answer false with the reason
// in StoreCore::LastError; nothing is printed.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace OverlayOps {
class TopologyPartBuilder;
}

namespace RefineOps {

class TopoArcMatcher {
public:
    TopoArcMatcher();
    ~TopoArcMatcher();
    // The operator owns its reader, kernel and part builder: one owner each.
    TopoArcMatcher(const TopoArcMatcher&) = delete;
    TopoArcMatcher& operator=(const TopoArcMatcher&) = delete;

    static TopoArcMatcher* create();
    // Null is fine; clears the pointer.
    static void destroy(TopoArcMatcher*& op);

    // No source layers, an empty topology object, the reader's build
    // settings at their defaults, the kernel reset (its match-edge
    // geometries gone) and the part builder emptied. The result, error and
    // buffer lists, the connection string and the settings stay.
    void reset();

    void addSourceLayer(StoreCore::DataStore* store) { m_frame.addSourceLayer(store); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    // The reader's topology: null before the first build.
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    // The kernel's topology.
    Algorithm::Topology* getResultTopology() const;
    RefineKernel::TopoArcMatch* getKernel() const { return m_kernel.get(); }
    OverlayOps::TopologyPartBuilder* getPartBuilder() const { return m_partBuilder.get(); }

    // ---- Build settings (the reader's; the build sets memory link FIDs on
    // and link-arc style 7 over them) -------------------------------------------

    void setFuzzyTolerance_Source(double value);
    void setIntersectionEpsilon_Source(double value);
    void setRedundancyVertexTolerance_Source(double value);
    void setPrecision(int value);
    void setTesselationMode(bool value);
    void setTopoProcessType(int value);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char style);

    // ---- Kernel settings -------------------------------------------------------

    void setDistanceEpsilon(double value) { kernel()->setDistanceEpsilon(value); }
    void setMaxDistanceEpsilon(double value) { kernel()->setMaxDistanceEpsilon(value); }
    void setFuzzyTolerance(double value) { kernel()->setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { kernel()->setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { kernel()->setRedundancyVertexTolerance(value); }
    void setMatchEdgeBuffer(double value) { kernel()->setMatchEdgeBuffer(value); }
    double getMatchEdgeBuffer() const { return m_kernel != nullptr ? m_kernel->getMatchEdgeBuffer() : 0.0; }
    void setDirectExtend(bool value) { kernel()->setDirectExtend(value); }
    void setOnlyExtendArcNode(bool value) { kernel()->setOnlyExtendArcNode(value); }
    // The position of the match-edge layer among the source layers; -1
    // none.
    void setMatchEdgeLayerID(int layerId) { kernel()->setMatchEdgeLayerID(layerId); }

    // ---- Held by the operator ----------------------------------------------------

    // Kept; the export always rebuilds whole features.
    void setRestructEntity(bool value) { m_restructEntity = value; }
    void setUnCertaintyAreaRatio(double value) { m_unCertaintyAreaRatio = value; }
    // Off: a plain build of every source layer, whole.
    void setForceEdgeMatch(bool value) { m_forceEdgeMatch = value; }
    // A stored topology to import instead of building (null: none).
    void setTopoConnectionString(const char* text) { m_topoConnection = text != nullptr ? text : ""; }
    // 0 writes no intermediate topology, 1 a SQLite store, others a
    // shapefile.
    void setOutputTopoStyle(unsigned char style) { m_outputTopoStyle = style; }
    // Which intermediate topology is written: false the source topology
    // after the build, true the result topology at export.
    void setIsResultTopology(bool value) { m_isResultTopology = value; }
    void setIsOnlyArcBuilder(bool value) { m_onlyArcBuilder = value; }
    void setOutputFilterUnCertainty(bool value) { m_outputFilterUnCertainty = value; }
    // Null is kept (and never written).
    void addResultDataStore(StoreCore::DataStore* store) { m_results.push_back(store); }
    // Null is kept; no export writes into these.
    void addErrorDataStore(StoreCore::DataStore* store) { m_errors.push_back(store); }
    // Null is skipped.
    void addMatchEdgeBufferLayer(StoreCore::DataStore* store);
    // The folder of the intermediate topologies; empty: the working folder.
    void setDebugFolder(const std::string& folder) { m_frame.setDebugFolder(folder); }

    // The lines the system keeps for the batch log ("TopologyStoreCore::
    // topologyImport Over!", "Source TopologyExport Over!", "Result
    // TopologyExport Over!").
    const std::string& getDiagnostics() const { return m_diagnostics; }

    // The outline of the layer's extent becomes a match edge of the kernel;
    // nothing for a null store, an invalid extent, or the one-point extent
    // of a layer without features.
    void addLayerEdge(StoreCore::DataStore* store);

    // ---- Building and processing ---------------------------------------------

    // Once after construction or reset: imports the stored topology or
    // builds one of the edge layer and the sources restricted to the
    // features meeting the match-edge buffer (all of every source with
    // force edge match off). False without source layers or when a layer
    // could not be read wholly (what was read is built).
    bool buildTopology();
    // End snapping: the kernel's search (with the lazy build).
    bool processDoubtablePos();
    // The kernel's end snapping on the topology processDoubtablePos handed
    // it; false when it has none.
    bool dealProcessUnits();
    // Edge matching (with the lazy build): the kernel gets the buffer area
    // of the build's query and matches the arcs inside it. False, doing
    // nothing, without arcs, without a match-edge layer or without a buffer
    // area.
    bool dealProcessUnits2();

    // ---- Export --------------------------------------------------------------------

    // Writes every feature into the result layer of its source layer. False,
    // writing nothing, without a topology or arc, without a match-edge layer,
    // or with more result layers than source layers; false with the reason
    // when a layer refused a feature.
    bool exportResultData();
    // The same into new shapefiles (result i and error i after the source
    // layer result i pairs with); the error shapefiles stay empty. They
    // replace what lies at the paths only once all of them are written.
    bool exportResultData(StoreCore::StoreCoreVectorT<const char*>& resultPaths,
                          StoreCore::StoreCoreVectorT<const char*>& errorPaths);
    // The kernel keeps no doubtful positions: the store form writes none,
    // the path form creates an empty point layer.
    bool exportDoubtablePos(StoreCore::DataStore* store);
    bool exportDoubtablePos(const char* path);

private:
    RefineKernel::TopoArcMatch* kernel();
    // The position of the match-edge store among the origin stores; -1 when
    // the kernel's id names none.
    int matchEdgePosition() const;
    // The source layers of the part builder: the origin stores but the
    // match-edge store, in order.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> partSources() const;
    // The source topology built or imported, taking the kernel's topology.
    Algorithm::Topology* lazyTopology();
    bool importStoredTopology();
    void restrictToMatchEdgeBuffer();
    void writeIntermediate(const char* sqliteName, const char* shapefileName, const char* line);

    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::TopoArcMatch> m_kernel;
    KernelPtr<OverlayOps::TopologyPartBuilder> m_partBuilder;
    bool m_restructEntity = true;
    double m_unCertaintyAreaRatio = 0.01;
    bool m_forceEdgeMatch = true;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_errors;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_bufferLayers;
    std::string m_topoConnection;
    unsigned char m_outputTopoStyle = 0;
    bool m_isResultTopology = true;
    bool m_onlyArcBuilder = false;
    bool m_outputFilterUnCertainty = false;
    // A build or import ran since construction or the last reset.
    bool m_built = false;
    // The part builder holds the source layers of a query.
    bool m_partSourcesGiven = false;
    std::string m_diagnostics;
};

} // namespace RefineOps
} // namespace Vel
