#pragma once

// Road attributes linked along named roads over layers: the road and
// reference layers read into one topology, each source feature ranked by
// its classification code (the code's position in the caller's priority
// list) and grouped by its name, and RoadAttributeLink's absorption run on
// that table; the edited features are then written back, into open stores
// or into new shapefiles at paths.
//
// Semantic records, one per feature of a layer that has both fields, go to
// the kernel in ascending (layer id, feature id): the GB rank is the first
// position of the feature's code text in the list (999999 when not listed),
// the name group the number of its name text among all distinct name texts
// in byte order (shorter first on a common prefix; the empty name is a
// group like any other). Field names are given in UTF-8 and are copied.
//
// Life cycle: create, addLineLayer and addRefLayer (the call order gives
// the layer ids), addRestrictLayerID for each reference layer, the setters,
// process, exportResultData, destroy.
//
// Every call answers whether it did its work; a failure leaves its reason in
// StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/RoadNetwork/RoadAttributeLink.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

class RoadAttributeLinker {
public:
    // A code text or feature without a name record gets this rank.
    static constexpr std::uint64_t kUnranked = 999999;

    // One source feature's semantic information.
    struct SemanticRecord {
        int layerId;
        int featureId;
        std::uint64_t gbRank;
        std::uint64_t nameGroup;
    };

    RoadAttributeLinker();
    ~RoadAttributeLinker();
    RoadAttributeLinker(const RoadAttributeLinker&) = delete;
    RoadAttributeLinker& operator=(const RoadAttributeLinker&) = delete;

    static RoadAttributeLinker* create();
    static void destroy(RoadAttributeLinker*& op);

    // Empties the reader (no origin stores, an empty topology object, the
    // reader's settings at their defaults) and resets the kernel; the held
    // settings and the GB content list stay.
    void reset();

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    // The kernel's topology; null before process.
    Algorithm::Topology* getTopology() const { return m_kernel->getTopology(); }
    RefineKernel::RoadAttributeLink* getKernel() const { return m_kernel.get(); }

    // ---- Layers ------------------------------------------------------------
    // A null store is ignored.
    void addLineLayer(StoreCore::DataStore* store) { m_frame.addSourceLayer(store); }
    void addRefLayer(StoreCore::DataStore* store) { m_frame.addSourceLayer(store); }
    void addRestrictLayerID(int layerId) { m_kernel->addRestrictLayerID(layerId); }

    // ---- Settings ----------------------------------------------------------
    // Null gives an empty name.
    void setSemanticGBField(const char* name) { m_gbField = name != nullptr ? name : ""; }
    void setSemanticNameField(const char* name) { m_nameField = name != nullptr ? name : ""; }
    // Null and empty texts are ignored.
    void addSemanticsGBContent(const char* code);
    void setAngleEpsilon(double radians) { m_kernel->setAngleEpsilon(radians); }
    void setLengthEpsilon(double value) { m_kernel->setLengthEpsilon(value); }
    void setRestructEntity(bool value) { m_restructEntity = value; }

    // ---- The reader's settings ---------------------------------------------
    void addNameFields(const char* name);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(int value);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    // ---- Processing --------------------------------------------------------
    // The semantic records of the origin stores, handed to the kernel.
    // False without a reader or origin store.
    bool bulidSemanticInfo();
    // The records bulidSemanticInfo hands over, in that order.
    std::vector<SemanticRecord> getSemanticRecords() const { return m_records; }
    // The import of the topology or its build from the layers, the
    // semantic records and the kernel's absorption run. False without a
    // reader or topology.
    bool process();
    // Every feature rebuilt from its arcs into result layer i of origin
    // store i (reference layers included). False when nothing could be
    // written or a store refused a feature.
    bool exportResultData(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results);
    // The same into new shapefiles at the paths, with the schema and
    // reference of origin store i, written under temporary names and moved
    // into place only when every one is complete.
    bool exportResultData(StoreCore::StoreCoreVectorT<const char*>& paths);

private:
    // Standard export, no topology store, the restructure-entity flag.
    TopologyOperatorFrame::ExportSettings exportSettings() const;

    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::RoadAttributeLink> m_kernel;
    bool m_restructEntity = true;
    std::string m_gbField;
    std::string m_nameField;
    std::vector<std::string> m_gbContents;
    std::vector<SemanticRecord> m_records;
};

} // namespace RefineOps
} // namespace Vel
