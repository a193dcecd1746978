#pragma once

// Mission 135: polygons cut at map-sheet or grid seams are split afresh
// beside the roads. The topology holds the source features near the
// overlay layer (the seam lines); the seam kernel prepares the arcs around
// road pieces that a seam cuts, the features those arcs touch are read as
// well and the topology is built again, and the kernel removes the seam
// arcs and rebuilds the road pieces along them.
//
// Calling order: create, the layer setters, the settings, buildTopology,
// splitSeam, exportResultData, destroy. Stores are the caller's; the road
// geometry that splitSeam reads is the operator's until reset. Failures
// answer false with the reason in StoreCore::LastError; nothing is printed.
// The error layers are kept and receive nothing.

#include <CartoOps/topology/TopologyEditFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class BoundarySplitSeam;

class DataBoundarySplitSeam {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    DataBoundarySplitSeam();
    virtual ~DataBoundarySplitSeam();
    // One owner of the spatial check, the part builder and the kernel.
    DataBoundarySplitSeam(const DataBoundarySplitSeam&) = delete;
    DataBoundarySplitSeam& operator=(const DataBoundarySplitSeam&) = delete;

    static DataBoundarySplitSeam* create();
    // Null is fine; clears the pointer.
    static void destroy(DataBoundarySplitSeam*& op);
    // A new object with the default settings, not a copy.
    virtual DataBoundarySplitSeam* clone() const;
    virtual void dispose();

    // ---- Layers -------------------------------------------------------------

    // Each store becomes the next origin store of the spatial check at once.
    void setSourceLayers(const StoreList& stores);
    void addSourceLayer(StoreCore::DataStore* store);
    void setResultLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store);
    void setResultErrorLayers(const StoreList& stores);
    void addResultErrorLayer(StoreCore::DataStore* store);
    void setOverlayLayer(StoreCore::DataStore* store) { m_overlayLayer = store; }
    void setRoadGeometryLayer(StoreCore::DataStore* store) { m_roadLayer = store; }
    const StoreList& getSourceLayers() const { return m_sources; }
    const StoreList& getResultErrorLayers() const { return m_errorLayers; }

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
    // Union the road polygons before the kernel sees them.
    void setMergeRoadGeometry(bool value) { m_mergeRoadGeometry = value; }
    void setBoundaryHorVerEpsilon(double value);
    void setBoundaryRelateArcInRoad(bool value);
    void setUpdateInsertPreparedArc(bool value);
    void setSeamGridCount(std::uint64_t count);
    void setDebugFolder(const std::string& folder) { m_frame.setDebugFolder(folder); }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    OverlayOps::TopologyPartBuilder* getPartBuilder() const { return m_frame.getPartBuilder(); }
    // The kernel's topology: after splitSeam the one built again.
    Algorithm::Topology* getResultTopology() const;
    BoundarySplitSeam* getKernel() const { return m_kernel.get(); }
    // The road geometry splitSeam gave the kernel (null without roads).
    const Geometries::Geometry* getRoadGeometry() const { return m_roadGeometry.get(); }
    // splitSeam built the topology again around the prepared arcs.
    bool wasRebuilt() const { return m_rebuilt; }
    const std::string& getDiagnostics() const { return m_frame.getDiagnostics(); }

    // ---- Steps --------------------------------------------------------------

    void buildTopology();
    void splitSeam();
    bool exportResultData();

    // Forgets the topology, the result and error layers, the overlay and
    // road layers and the road geometry; the sources and settings stay.
    void reset();

private:
    struct KernelDeleter {
        void operator()(BoundarySplitSeam* kernel) const;
    };
    struct GeometryDeleter {
        void operator()(Geometries::Geometry* geometry) const;
    };

    void readRoadGeometry();
    // Reads the features the prepared arcs touch and builds again; false
    // when no store gained a feature.
    bool widenAndRebuild(const Geometries::Geometry& lines);

    TopologyEditFrame m_frame;
    std::unique_ptr<BoundarySplitSeam, KernelDeleter> m_kernel;
    std::unique_ptr<Geometries::Geometry, GeometryDeleter> m_roadGeometry;
    StoreList m_sources;
    StoreList m_errorLayers;
    StoreCore::DataStore* m_overlayLayer = nullptr;
    StoreCore::DataStore* m_roadLayer = nullptr;
    bool m_mergeRoadGeometry = false;
    bool m_rebuilt = false;
};

} // namespace CartoKernel
} // namespace Vel
