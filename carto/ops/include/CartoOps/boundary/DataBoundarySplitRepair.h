#pragma once

// Mission 279: polygons that splitter lines (roads, rivers) cut into
// slivers where they run along a boundary (administrative or map-sheet
// lines) are joined again. The topology holds the source layers, the split
// layers (or splitter features selected from the sources) and the boundary
// layers, read only near the buffered outline of the splitters. An arc that
// a source, a splitter and a boundary feature share is a split arc.
//
// preSplitRepair removes splitter stretches on the boundary that carry no
// source and merges the polygons beside them, in one case rerouting the
// splitter along the centre line of the merged pair. splitRepair then joins
// each splitter's stretch of split arcs to the rest of the feature by
// connector arcs and removes the stretch, so that the polygons on both
// sides merge with their identities carried over.
//
// Calling order: create, the layer setters, the settings, buildTopology,
// splitRepair, exportResultData, destroy. Stores are the caller's. Failures
// answer false with the reason in StoreCore::LastError; nothing is printed.
// The error layers and the merge-road flag are kept and change nothing.

#include <CartoOps/boundary/BoundarySplitArcs.h>
#include <CartoOps/topology/TopologyEditFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DataBoundarySplitRepair {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;
    typedef std::set<int> IdSet;
    typedef BoundarySplitArcs::PairSet PairSet;
    typedef BoundarySplitArcs::ArcList ArcList;

    // The five sets the passes classify arcs by. With split layers the
    // source and split ids are filled; without, the selected pairs (the
    // splitter features) and the unselected pairs of the sources.
    struct Classification {
        IdSet sourceIds;
        IdSet splitIds;
        PairSet unselectedPairs;
        PairSet selectedPairs;
        IdSet boundaryIds;
    };

    DataBoundarySplitRepair();
    virtual ~DataBoundarySplitRepair();
    // One owner of the spatial check and the part builder.
    DataBoundarySplitRepair(const DataBoundarySplitRepair&) = delete;
    DataBoundarySplitRepair& operator=(const DataBoundarySplitRepair&) = delete;

    static DataBoundarySplitRepair* create();
    // Null is fine; clears the pointer.
    static void destroy(DataBoundarySplitRepair*& op);
    // A new object with the default settings, not a copy.
    virtual DataBoundarySplitRepair* clone() const;
    virtual void dispose();

    // ---- Layers -------------------------------------------------------------

    // The sources reach the spatial check at the build.
    void setSourceLayers(const StoreList& stores);
    void addSourceLayer(StoreCore::DataStore* store);
    void setResultLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store);
    void setResultErrorLayers(const StoreList& stores);
    void addResultErrorLayer(StoreCore::DataStore* store);
    void addSpiltLayer(StoreCore::DataStore* store);
    void addBoundaryLayer(StoreCore::DataStore* store);
    // Nothing for a null store or an empty list; otherwise merged into the
    // store's entry. Used only without split layers.
    void addSplitSelections(StoreCore::DataStore* store, const FidList& fids);
    // The features the where text selects through the store's own criteria
    // query; a text matching none selects none.
    void addSplitSelections(StoreCore::DataStore* store, const char* where);
    const StoreList& getSourceLayers() const { return m_sources; }
    const StoreList& getSplitLayers() const { return m_splitLayers; }
    const StoreList& getBoundaryLayers() const { return m_boundaryLayers; }
    const StoreList& getResultErrorLayers() const { return m_errorLayers; }
    const std::vector<std::pair<StoreCore::DataStore*, FidList>>& getSplitSelections() const
    {
        return m_splitSelections;
    }

    // ---- Settings -----------------------------------------------------------

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setLinkArcStyle(unsigned char style);
    void setMemeoryLinkFIDs(bool value);
    void setTesselationMode(bool value);
    void setPrecision(int precision);
    void setTopoConnectionString(const char* text) { m_frame.setTopoConnectionString(text); }
    void setOutputTopoStyle(unsigned char style) { m_frame.setOutputTopoStyle(style); }
    void setIsResultTopology(bool value) { m_frame.setIsResultTopology(value); }
    void setIsOnlyArcBuilder(bool value) { m_frame.setIsOnlyArcBuilder(value); }
    void setOutputFilterUnCertainty(bool value) { m_frame.setOutputFilterUnCertainty(value); }
    void setIsProcess(bool value) { m_frame.setIsProcess(value); }
    void setUnCertaintyAreaRatio(double value) { m_frame.setUnCertaintyAreaRatio(value); }
    void setCoorTransformResolution(std::uint64_t value) { m_frame.setCoorTransformResolution(value); }
    void setMergeRoadGeometry(bool value) { m_mergeRoadGeometry = value; }
    bool getMergeRoadGeometry() const { return m_mergeRoadGeometry; }
    void setDebugFolder(const std::string& folder) { m_frame.setDebugFolder(folder); }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    Algorithm::Topology* getResultTopology() const { return m_frame.getTopology(); }
    OverlayOps::TopologyPartBuilder* getPartBuilder() const { return m_frame.getPartBuilder(); }
    const std::string& getDiagnostics() const { return m_frame.getDiagnostics(); }

    // ---- Steps --------------------------------------------------------------

    void buildTopology();
    // The pre-repair and the repair pass; false when there was nothing to
    // do (no processing, no topology, no classification, no split arc).
    bool splitRepair();
    bool exportResultData();

    // The classification sets of the layers; false (with the reason) without
    // a boundary layer, without a source next to split layers, or without
    // selected or unselected pairs when there is no split layer.
    bool cacClassification(Classification& sets);
    // Appends to splitArcs every arc that a source, a splitter and a
    // boundary feature share, in the topology's order.
    static void cacSplitArcs(Algorithm::Topology& topology, ArcList& splitArcs, const Classification& sets);
    // Splitter stretches on the boundary without a source: the polygon they
    // enclose merges into its neighbour. True when the topology was edited.
    bool preSplitRepair(Algorithm::Topology& topology, const ArcList& splitArcs, const Classification& sets);

    // Forgets the topology and the result, error, split and boundary layers
    // and the split selections; the sources and the settings stay.
    void reset();

private:
    // The repair pass over the topology and its split arcs.
    void repairSplitters(Algorithm::Topology& topology, const ArcList& splitArcs, const Classification& sets);

    TopologyEditFrame m_frame;
    StoreList m_sources;
    StoreList m_errorLayers;
    StoreList m_splitLayers;
    StoreList m_boundaryLayers;
    std::vector<std::pair<StoreCore::DataStore*, FidList>> m_splitSelections;
    bool m_mergeRoadGeometry = false;
};

} // namespace CartoKernel
} // namespace Vel
