#pragma once

// Wall lines linked to the buildings and attachments they belong to: walls,
// buildings and attachments are indexed under one id sequence and cut into
// groups whose buffers overlap (as the pipe linker does); each group goes to
// the WallLinkBuilding kernel on its own, and its link lines are written
// into the result layers as copies of the features they name.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// The operator owns no store.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Building/DataPipeLinkBuilding/LinkBuildingLayers.h>
#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

namespace Vel {
namespace RefineOps {

class DataWallLinkBuilding {
public:
    DataWallLinkBuilding() = default;
    // The kernel and the index are the operator's own.
    DataWallLinkBuilding(const DataWallLinkBuilding&) = delete;
    DataWallLinkBuilding& operator=(const DataWallLinkBuilding&) = delete;

    static DataWallLinkBuilding* create();
    static void destroy(DataWallLinkBuilding*& op);

    // ---- Layers (null is ignored, except for result layers) ----------------
    void addWallLayer(StoreCore::DataStore* store) { m_layers.addLineLayer(store); }
    void addBuildingLayer(StoreCore::DataStore* store) { m_layers.addBuildingLayer(store); }
    void addAttachmentLayer(StoreCore::DataStore* store) { m_layers.addAttachmentLayer(store); }
    // Paired by position with the wall layers.
    void addResultLayer(StoreCore::DataStore* store) { m_layers.addResultLayer(store); }

    // ---- Settings, handed to the kernel --------------------------------------
    void setFilterLinkAngleMode(unsigned char value) { m_filterLinkAngleMode = value; }
    void setFilterLinkLengthMode(unsigned char value) { m_filterLinkLengthMode = value; }
    void setProcessMode(unsigned char value) { m_processMode = value; }
    void setProcessType(unsigned char value) { m_processType = value; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    // Radians.
    void setLinkAngleEpsilon(double value) { m_linkAngleEpsilon = value; }
    void setLinkLengthEpsilon(double value) { m_linkLengthEpsilon = value; }
    void setDangleSearchDis(double value) { m_dangleSearchDis = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }

    // Empties the layer lists, the index and the id sets and resets the
    // kernel; the settings stay.
    void reset();

    // Links and writes. False without wall or attachment layers, when no
    // parts overlap, or when the lines cannot be written.
    bool process();

    const LinkBuildingLayers& layers() const { return m_layers; }
    // Null before the first run.
    const RefineKernel::WallLinkBuilding* kernel() const { return m_kernel.get(); }

private:
    LinkBuildingLayers m_layers;
    KernelPtr<RefineKernel::WallLinkBuilding> m_kernel;
    unsigned char m_filterLinkAngleMode = 1;
    unsigned char m_filterLinkLengthMode = 1;
    unsigned char m_processMode = 1;
    unsigned char m_processType = 3;
    double m_bufferDistance = 0;
    // About 30 degrees.
    double m_linkAngleEpsilon = 1.5707963267948966 * 0.333333334;
    double m_linkLengthEpsilon = 0;
    double m_dangleSearchDis = 0;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
};

} // namespace RefineOps
} // namespace Vel
