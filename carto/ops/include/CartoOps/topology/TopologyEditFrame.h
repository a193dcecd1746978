#pragma once

// What the store-to-store topology operators of CartoOps share: the
// topology built from the source layers (or reloaded from topology layers a
// run saved), read only near the operator's overlay layers, and written
// back into the result layers through a part builder that copies the
// untouched features unchanged. Each operator holds one frame (no base
// class) and keeps its own setters over it.
//
// Contract the operators rely on:
// - Layer id = position among the spatial check's origin stores: the
//   sources first, then the layers a build appends after the filters.
// - Result i pairs with origin store i.
// - A second buildTopology does nothing (until reset).
// - A topology connection string that names no readable topology falls
//   back to a build from the sources.
// - exportResultData answers false without a topology, or with more result
//   layers than origin stores (writing nothing); otherwise the part
//   builder's answer.
//
// The spatial check and the part builder are owned; stores are the
// caller's. The debug dumps (outputTopoStyle other than 0) go into the
// debug folder (the working folder when none is set) and their answers are
// not looked at. The system's progress lines are kept in getDiagnostics;
// nothing is printed.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
class TopologyPartBuilder;
} // namespace OverlayOps

namespace CartoKernel {

class TopologyEditFrame {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    // A layer whose geometry selects the source features to read: the whole
    // layer, or exactly the listed features.
    struct OverlayLayer {
        StoreCore::DataStore* store = nullptr;
        bool whole = true;
        FidList fids;
    };

    // Features chosen per store (split selections): one entry a store, in
    // the order of their first addition.
    typedef std::vector<std::pair<StoreCore::DataStore*, FidList>> Selections;
    // Nothing for a null store or an empty list; otherwise merged into the
    // store's entry.
    static void addSelection(Selections& selections, StoreCore::DataStore* store, const FidList& fids);
    // The features the where text selects through the store's own criteria
    // query (one bound, read-only query); none for a null store or a text
    // matching nothing.
    static FidList selectWhere(StoreCore::DataStore* store, const char* where);
    // The store's entry; null without one.
    static const FidList* selectionOf(const Selections& selections, const StoreCore::DataStore* store);

    struct BuildSettings {
        std::vector<OverlayLayer> overlays;
        // The overlay geometry is the outline of the overlay features,
        // widened by the fuzzy tolerance; off, it is their union.
        bool outlineOverlay = true;
        // Origin stores appended after the filters are set (read whole).
        StoreList appendedLayers;
        // The appended layers are read only where their features meet the
        // overlay geometry (none without one); the part builder copies the
        // others unchanged when it writes them.
        bool filterAppendedByOverlay = false;
        // After a build (not an import) the split-arc duplicate check is
        // switched off in the spatial check and the new topology.
        bool splitCheckOffAfterBuild = false;
        // The dump name of the source topology.
        std::string sourceDumpName = "aabb11";
    };

    struct ExportSettings {
        bool passCoorTransformResolution = false;
        // The layers appended after the overlay filter are written too, as
        // far as result layers are given for them.
        bool allOriginsToBuilder = false;
        unsigned char unCertaintyLayerIDRule = 0;
    };

    TopologyEditFrame();
    ~TopologyEditFrame();
    TopologyEditFrame(const TopologyEditFrame&) = delete;
    TopologyEditFrame& operator=(const TopologyEditFrame&) = delete;

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }
    OverlayOps::TopologyPartBuilder* getPartBuilder() const { return m_builder.get(); }
    // The spatial check's topology once built or imported; null before.
    Algorithm::Topology* getTopology() const;
    bool isBuilt() const { return m_built; }
    // The last build was an import of saved topology layers.
    bool isImported() const { return m_imported; }

    // Null is kept (a result layer that receives nothing).
    void addResultLayer(StoreCore::DataStore* store) { m_results.push_back(store); }
    const StoreList& getResultLayers() const { return m_results; }

    // ---- Settings -----------------------------------------------------------

    // Null stores the empty text.
    void setTopoConnectionString(const char* text) { m_connection = text != nullptr ? text : ""; }
    const std::string& getTopoConnectionString() const { return m_connection; }
    // 0 no dump, 1 into a SQLite store, any other value into a shapefile.
    void setOutputTopoStyle(unsigned char style) { m_outputTopoStyle = style; }
    unsigned char getOutputTopoStyle() const { return m_outputTopoStyle; }
    // Which topology is dumped: true the result (at export), false the
    // source (at the build).
    void setIsResultTopology(bool value) { m_isResultTopology = value; }
    bool getIsResultTopology() const { return m_isResultTopology; }
    void setIsOnlyArcBuilder(bool value) { m_isOnlyArcBuilder = value; }
    bool getIsOnlyArcBuilder() const { return m_isOnlyArcBuilder; }
    void setOutputFilterUnCertainty(bool value) { m_outputFilterUnCertainty = value; }
    bool getOutputFilterUnCertainty() const { return m_outputFilterUnCertainty; }
    // Off: the whole sources are built and no processing runs.
    void setIsProcess(bool value) { m_isProcess = value; }
    bool getIsProcess() const { return m_isProcess; }
    void setUnCertaintyAreaRatio(double value) { m_unCertaintyAreaRatio = value; }
    double getUnCertaintyAreaRatio() const { return m_unCertaintyAreaRatio; }
    void setCoorTransformResolution(std::uint64_t value) { m_coorTransformResolution = value; }
    // The folder of the debug dumps; empty: the working folder.
    void setDebugFolder(const std::string& folder) { m_debugFolder = folder; }
    const std::string& getDebugFolder() const { return m_debugFolder; }

    // The system's progress lines ("TopologyStoreCore::topologyImport
    // Over!", "Source TopologyExport Over!", "Result TopologyExport Over!").
    const std::string& getDiagnostics() const { return m_diagnostics; }
    void addDiagnostic(const char* line) { m_diagnostics += line; }

    // ---- Steps ----------------------------------------------------------------

    // Imports the saved topology or builds one from the origin stores, the
    // sources read only near the overlay layers when processing is on.
    void buildTopology(const BuildSettings& settings);
    // A topology is held and processing is on: the kernel may run.
    bool canProcess() const { return m_isProcess && getTopology() != nullptr; }
    // Writes the topology back into the result layers.
    bool exportResultData(const ExportSettings& settings);
    // The part builder holds the source and result layers (the overlay
    // filter ran, or the export gave them).
    bool partLayersGiven() const { return m_partLayersGiven; }
    // Gives the part builder the origin stores and the result layers when
    // the overlay filter did not.
    void givePartLayers();

    // Writes the topology under "<name>.sqlite;<name>" (style 1) or
    // "<name>.shp" in the debug folder; false without a topology.
    bool dumpTopology(const Algorithm::Topology* topology, const std::string& sqliteName,
                      const std::string& shapefileName) const;

    // Forgets the result layers, the spatial check's stores, filters and
    // topology (its settings too with resetCheckSettings) and the part
    // builder's layers.
    void reset(bool resetCheckSettings = false);

private:
    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    struct BuilderDeleter {
        void operator()(OverlayOps::TopologyPartBuilder* builder) const;
    };

    void filterByOverlays(const BuildSettings& settings);

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_check;
    std::unique_ptr<OverlayOps::TopologyPartBuilder, BuilderDeleter> m_builder;
    StoreList m_results;
    std::string m_connection;
    unsigned char m_outputTopoStyle = 0;
    bool m_isResultTopology = true;
    bool m_isOnlyArcBuilder = true;
    bool m_outputFilterUnCertainty = false;
    bool m_isProcess = true;
    double m_unCertaintyAreaRatio = 0.01;
    std::uint64_t m_coorTransformResolution = 1024;
    std::string m_debugFolder;
    std::string m_diagnostics;
    bool m_built = false;
    bool m_imported = false;
    bool m_partLayersGiven = false;
    // How many origin stores the part builder holds as source layers.
    std::size_t m_partSourceCount = 0;
};

} // namespace CartoKernel
} // namespace Vel
