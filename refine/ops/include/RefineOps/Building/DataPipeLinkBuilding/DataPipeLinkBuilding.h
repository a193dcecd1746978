#pragma once

// Pipe lines linked to the buildings they serve: pipes, buildings and
// attachments are indexed under one id sequence and cut into groups whose
// buffers overlap; each group goes to the PipeLinkBuilding kernel, and its
// link lines are written into the result layers as copies of the features
// they name. With bit 0x10 of the link mode the line layers hold roads
// instead, and road ends that face each other inside a building are joined
// (the road job); every road is then written once.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// The operator owns no store.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Building/DataPipeLinkBuilding/LinkBuildingLayers.h>
#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/LinkBuilding/PipeLinkBuilding.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/match/DataSemanticsContent.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoNode;
}
namespace RefineOps {

class DataPipeLinkBuilding {
public:
    // Bit of the link mode that runs the road job.
    static const unsigned char kLinkModeRoad = 0x10;

    DataPipeLinkBuilding();
    // The kernel, the index and the topology are the operator's own.
    DataPipeLinkBuilding(const DataPipeLinkBuilding&) = delete;
    DataPipeLinkBuilding& operator=(const DataPipeLinkBuilding&) = delete;

    static DataPipeLinkBuilding* create();
    static void destroy(DataPipeLinkBuilding*& op);

    // ---- Layers (null is ignored, except for result layers) ----------------
    // Pipes (roads for the road job).
    void addWallLayer(StoreCore::DataStore* store) { m_layers.addLineLayer(store); }
    void addBuildingLayer(StoreCore::DataStore* store) { m_layers.addBuildingLayer(store); }
    void addAttachmentLayer(StoreCore::DataStore* store) { m_layers.addAttachmentLayer(store); }
    // Paired by position with the pipe layers.
    void addResultLayer(StoreCore::DataStore* store) { m_layers.addResultLayer(store); }
    // Null and "" are ignored.
    void addNameFields(const char* name);

    // ---- Settings ----------------------------------------------------------
    void setBufferDistance(double value) { m_bufferDistance = value; }
    // Radians.
    void setLinkAngleEpsilon(double value) { m_linkAngleEpsilon = value; }
    void setLinkLengthEpsilon(double value) { m_linkLengthEpsilon = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setLinkMode(unsigned char mode) { m_linkMode = mode; }

    // Empties the layer lists, the index, the id sets and the name fields,
    // and resets the kernel, the topology and the semantics index.
    void reset();

    // Links and writes. False without pipe or attachment layers (roads or
    // buildings for the road job), when no parts overlap, or when the lines
    // cannot be written.
    bool process();

    // ---- What the last run indexed -----------------------------------------
    const LinkBuildingLayers& layers() const { return m_layers; }

    // ---- The road job's link rules, over a topology ------------------------
    // The vertex that gives the direction of a dangling end: the one before
    // the end, or the one before that when the last segment is shorter than
    // the link length and the segment before it is more than twice as long.
    static Geometries::Point directionPoint(const Algorithm::TopoNode* node, double linkLength);
    // Joins dangling road ends inside the building with straight arcs in
    // the topology; equal-distance ties go to the node met first.
    static void linkRoad(Algorithm::Topology& topology, const Geometries::Geometry* building, double linkLength,
                         double linkAngleEpsilon);

private:
    bool processRoad();
    bool buildTopology(const std::vector<std::pair<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>>>& filters);

    LinkBuildingLayers m_layers;
    KernelPtr<RefineKernel::PipeLinkBuilding> m_kernel;
    KernelPtr<OverlayOps::DataSemanticsContent> m_semantics;
    KernelPtr<OverlayOps::DataSpatialCheck> m_topology;
    std::vector<std::string> m_nameFields;
    double m_bufferDistance = 0;
    // About 30 degrees.
    double m_linkAngleEpsilon = 1.5707963267948966 * 0.333333334;
    double m_linkLengthEpsilon = 0;
    double m_lengthRatio = 0.1;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    unsigned char m_linkMode = 1;
};

} // namespace RefineOps
} // namespace Vel
