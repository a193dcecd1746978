#pragma once

// Crossings of wall (pipe) lines repaired against buildings and
// attachments, cluster by cluster: every feature of the wall, building and
// attachment layers is read, part by part, into one geometry index; the
// geometries that overlap within the fuzzy tolerance form clusters; each
// cluster goes to CrossRoadRepair, and the attachment polygons it reports
// are written as new features, with their source feature's attributes,
// into the result layers.
//
// Layer ids: the wall layers first (0 to W-1, in call order), then the
// building layers, then the attachment layers; the output's source layers
// are listed in the same order, so the ids index them. Result layers: one
// for all, or one for every source layer in that order.
//
// Life cycle: create, the layer adders, addResultLayer, the settings,
// process, destroy. Every process starts from an empty index: a second
// call repairs and writes each geometry once again, not twice.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Building/DataPipeLinkBuilding/LinkBuildingLayers.h>
#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/LinkBuilding/CrossRoadRepair.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace RefineOps {

class DataCrossRoadRepair {
public:
    DataCrossRoadRepair();
    ~DataCrossRoadRepair();
    DataCrossRoadRepair(const DataCrossRoadRepair&) = delete;
    DataCrossRoadRepair& operator=(const DataCrossRoadRepair&) = delete;

    static DataCrossRoadRepair* create();
    static void destroy(DataCrossRoadRepair*& op);

    // Empties the four layer lists, the working geometries, the index and
    // the id sets and resets the kernel; the settings stay.
    void reset();

    // ---- Layers (a null store is ignored) ----------------------------------
    void addWallLayer(StoreCore::DataStore* store) { m_layers.addLineLayer(store); }
    void addBuildingLayer(StoreCore::DataStore* store) { m_layers.addBuildingLayer(store); }
    void addAttachmentLayer(StoreCore::DataStore* store) { m_layers.addAttachmentLayer(store); }
    void addResultLayer(StoreCore::DataStore* store);

    // ---- Settings (handed to the kernel by process) ------------------------
    // Radians.
    void setLinkAngleEpsilon(double value) { m_linkAngleEpsilon = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setLinkMode(unsigned char value) { m_linkMode = value; }

    // Reads, clusters, repairs and writes. False, reading nothing, without a
    // wall or an attachment layer; false when a layer cannot be read, no
    // geometries overlap within the fuzzy tolerance, or the results cannot
    // be written.
    bool process();

    // ---- What the last run read --------------------------------------------
    // The single parts of every feature read, copies owned by the operator.
    const std::vector<Geometries::Geometry*>& getWorkingGeometries() const { return m_layers.geometries(); }
    // Null before the first run; it records each working geometry's
    // feature id and layer id.
    CartoKernel::GeometryRTree* getGeometryIndex() const { return m_layers.index(); }
    const std::set<int>& getWallLayerIDs() const { return m_layers.lineIds(); }
    const std::set<int>& getBuildingLayerIDs() const { return m_layers.buildingIds(); }
    const std::set<int>& getAttachmentLayerIDs() const { return m_layers.attachmentIds(); }

private:
    // The walls, buildings and attachments, their ids, parts and groups.
    LinkBuildingLayers m_layers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    // About 30 degrees.
    double m_linkAngleEpsilon = 1.5707963267948966 * 0.333333334;
    KernelPtr<RefineKernel::CrossRoadRepair> m_kernel;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    unsigned char m_linkMode = 1;
};

} // namespace RefineOps
} // namespace Vel
