#pragma once

// The pseudo nodes of a line topology (nodes where exactly two arcs meet),
// in one of three modes chosen at process:
// - pseudo-node removal (the default): the two arcs are merged at every
//   pseudo node the link mode accepts, except at nodes that touch a
//   restricting layer;
// - entity unification (a filter where text is set): only at the pseudo
//   nodes at the ends of the arcs of the features the text selects, each
//   selected arc taking the layer and feature id of its unselected
//   neighbour first, so that the selected features are absorbed;
// - entity export (the export-entity flag): nothing merged; every arc is
//   written as a feature of its own with the number of its entity.
//
// Link-mode bits of the pseudo-node test: 0x1 same layer id, 0x2 same name
// id, 0x4 same feature id, 0x8 both arcs shared by the same features (this
// bit decides alone), 0x10 same attribute value.
//
// Life cycle: create, addLineSourceLayer for every line layer (its index is
// its layer id), addRestrictSourceLayer for those among them that protect
// their nodes, addOutputLayer, the setters, buildTopology, process,
// exportResultData, then the caller releases getResultLayers (the entity
// export may replace an entry by the store a field insertion answered).
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm
namespace RefineOps {

class DataRemovePsudoNode {
public:
    DataRemovePsudoNode();
    ~DataRemovePsudoNode();
    DataRemovePsudoNode(const DataRemovePsudoNode&) = delete;
    DataRemovePsudoNode& operator=(const DataRemovePsudoNode&) = delete;

    static DataRemovePsudoNode* create();
    static void destroy(DataRemovePsudoNode*& op);

    // The reader forgets its layers and topology (its settings stay); the
    // restricting stores, the restricted layer ids, the entity index and
    // the entity numbers are emptied.
    void reset();

    // A null store is ignored by each of these. A restricting store counts
    // only when it is also a line source layer.
    void addLineSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    void addRestrictSourceLayer(StoreCore::DataStore* store);
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultLayers() { return m_results; }
    // Null before the first build or import.
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // ---- The reader's settings --------------------------------------------
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(std::uint64_t value);
    void addNameFields(const char* name);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    void setRestuctEntity(bool value) { m_restructEntity = value; }
    void setDistinguishLayerIDOfNameID(bool value) { m_distinguishLayerIdOfNameId = value; }
    void setLinkMode(unsigned char mode) { m_linkMode = mode; }
    void setIsExportEntity(bool value) { m_exportEntity = value; }
    // UTF-8; brought into the data code page for a layer that does not
    // hold UTF-8.
    void setEntityField(const char* name) { m_entityField = name != nullptr ? name : ""; }
    // Null means none. The text reaches only the layers' own queries.
    void setFilterSQL(const char* where) { m_filterSql = where != nullptr ? where : ""; }

    // The topology named by the import connection string, or else one read
    // from the line source layers; the restricting layers' ids are noted
    // either way. False when neither gave a topology.
    bool buildTopology();
    // Runs the mode's step; false without a topology.
    bool process();
    // Writes the topology store (when an export connection string is set),
    // then the arcs: rebuilt into their features, or one feature per arc in
    // the entity export. False without a line source layer, a result layer
    // or a topology, or when a layer refused a feature or a field.
    bool exportResultData();
    // The entity export alone.
    bool exportResultData2();

    // The numbers the entity export gives, by arc; filled by process in the
    // entity-export mode.
    const std::map<const Algorithm::TopoArc*, int>& getArcEntityNumbers() const { return m_entityNumbers; }

private:
    bool isPseudoNodeUnderLinkMode(const Algorithm::TopoNode* node) const;
    bool touchesRestrictingLayer(const Algorithm::TopoNode* node) const;
    void noteRestrictedLayerIds();
    void fillArcFilter();
    bool processPsudoNode();
    bool unifyEntityInfo();
    void recordEntityInfo();
    // The result layer's index of the entity field (added when missing);
    // -1 without a name. False when the field can be neither found nor
    // added.
    bool prepareEntityField(std::size_t output, int& index, bool& added);

    TopologyOperatorFrame m_frame;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    std::vector<StoreCore::DataStore*> m_restricting;
    KernelPtr<RefineKernel::TopologyArcFilter> m_arcFilter;
    bool m_restructEntity = true;
    bool m_distinguishLayerIdOfNameId = false;
    unsigned char m_linkMode = 3;
    bool m_exportEntity = false;
    std::string m_entityField;
    std::map<const Algorithm::TopoArc*, int> m_entityNumbers;
    std::set<int> m_restrictedLayerIds;
    std::string m_filterSql;
};

} // namespace RefineOps
} // namespace Vel
