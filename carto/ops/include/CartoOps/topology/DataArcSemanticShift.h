#pragma once

// Mission 203: the semantics of arcs (layer id and feature id) shifted
// between the features of the source layers and those of the shift layers
// (split lines, skeletons) by TopoArcSemanticShift, over a topology of the
// sources read only near the shift features and the shift layers read
// whole. Result i receives origin store i: the sources first, then the
// shift layers (which the arcs-only export leaves without features of their
// own unless result layers are given for them).
//
// Calling order: create, addSourceLayer / setSourceLayers, the result and
// shift layers, the settings, buildTopology, process, exportResultData,
// destroy. Stores are the caller's; the spatial check, the part builder and
// the kernel are owned. Failures answer false with the reason in
// StoreCore::LastError; nothing is printed.

#include <CartoOps/topology/TopologyEditFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <string>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class TopoArcSemanticShift;

class DataArcSemanticShift {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    DataArcSemanticShift();
    virtual ~DataArcSemanticShift();
    // One owner of the spatial check, the part builder and the kernel.
    DataArcSemanticShift(const DataArcSemanticShift&) = delete;
    DataArcSemanticShift& operator=(const DataArcSemanticShift&) = delete;

    // A new default object (not a copy of this one's settings).
    virtual DataArcSemanticShift* clone() const;
    // Destroys this object.
    virtual void dispose();

    // Null when memory runs out.
    static DataArcSemanticShift* create();
    // Null is fine; clears the pointer.
    static void destroy(DataArcSemanticShift*& op);

    // ---- Layers (the setters append) --------------------------------------

    // Each store becomes the next origin store at once; null stores are
    // ignored, so the later layers keep their pairing.
    void setSourceLayers(const StoreList& layers);
    void addSourceLayer(StoreCore::DataStore* store);
    const StoreList& getSourceLayers() const { return m_sources; }
    void setResultLayers(const StoreList& layers);
    void addResultLayer(StoreCore::DataStore* store);
    void setShiftLayers(const StoreList& layers);
    void addShiftLayer(StoreCore::DataStore* store);

    // ---- Settings ---------------------------------------------------------

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    // Kept by the spatial check; the build replaces it with style 7.
    void setLinkArcStyle(unsigned char style);
    // Kept by the spatial check; the build switches it on.
    void setMemeoryLinkFIDs(bool value);
    void setTesselationMode(bool value);
    void setPrecision(int value);
    void setTopoConnectionString(const char* text) { m_frame.setTopoConnectionString(text); }
    void setOutputTopoStyle(unsigned char style) { m_frame.setOutputTopoStyle(style); }
    void setIsResultTopology(bool value) { m_frame.setIsResultTopology(value); }
    void setIsOnlyArcBuilder(bool value) { m_frame.setIsOnlyArcBuilder(value); }
    void setOutputFilterUnCertainty(bool value) { m_frame.setOutputFilterUnCertainty(value); }
    void setIsProcess(bool value) { m_frame.setIsProcess(value); }
    void setUnCertaintyAreaRatio(double value) { m_frame.setUnCertaintyAreaRatio(value); }
    // The folder of the debug dumps; empty (the default): the working
    // folder.
    void setDebugFolder(const std::string& folder) { m_frame.setDebugFolder(folder); }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    Algorithm::Topology* getResultTopology() const { return m_frame.getTopology(); }
    TopoArcSemanticShift* getKernel() const { return m_kernel.get(); }
    // The system's progress lines of the last steps.
    const std::string& getDiagnostics() const { return m_frame.getDiagnostics(); }

    // ---- Steps ------------------------------------------------------------

    void buildTopology();
    // The kernel over the topology, layer ids up to the last source being
    // the sources; nothing with processing off or without a topology.
    void process();
    bool exportResultData();

    // Forgets the result and shift layers and the topology; the source list
    // stays (the spatial check forgets it, as the mission handlers expect).
    void reset();

private:
    struct KernelDeleter {
        void operator()(TopoArcSemanticShift* kernel) const;
    };

    StoreList m_sources;
    StoreList m_shifts;
    TopologyEditFrame m_frame;
    std::unique_ptr<TopoArcSemanticShift, KernelDeleter> m_kernel;
};

} // namespace CartoKernel
} // namespace Vel
