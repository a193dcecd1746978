#pragma once

// Mission 175: line features cut into pieces joined back together. The
// source layers are read into one topology (pseudo nodes kept, so that the
// pieces of a line meet at nodes of two arcs), or a saved topology is
// imported; runs of arcs through pseudo nodes are merged into one line and
// written into the output layer of the source layer's index.
//
// The same-layer step joins the arcs of one name within one layer (the
// name ids come from the name fields) and writes each run as the feature
// of its first piece, with the smallest and largest values of two numeric
// fields over the run's pieces. The arc step joins arcs through pseudo
// nodes under a rule (same layer, feature or name) and edits the joined
// arcs into the topology; the stroke step cuts the strokes of every entity
// into straight runs. Both write through the arc builder.
//
// Calling order: create, addSourceDataStore, the settings, addNameField,
// addOutputDataStore, linkLine (which builds), destroy. Stores are the
// caller's. Failures answer false with the reason in StoreCore::LastError;
// nothing is printed (the import line is kept in getDiagnostics).

#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace RefineKernel {
class TopologyFilter;
}

namespace CartoKernel {

class DataTopologyLinkLine {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    // Link mode bits.
    static constexpr unsigned char kLinkSameLayerPseudo = 0x1;
    static constexpr unsigned char kLinkArcPseudo = 0x2;
    // Link process mode bits.
    static constexpr unsigned char kProcessPseudo = 0x1;
    static constexpr unsigned char kProcessStroke = 0x2;

    DataTopologyLinkLine();
    ~DataTopologyLinkLine();
    // One owner of the spatial check.
    DataTopologyLinkLine(const DataTopologyLinkLine&) = delete;
    DataTopologyLinkLine& operator=(const DataTopologyLinkLine&) = delete;

    static DataTopologyLinkLine* create();
    // Null is fine; clears the pointer.
    static void destroy(DataTopologyLinkLine*& op);

    // ---- Layers -------------------------------------------------------------

    // A non-null store becomes the next origin store; its index is its
    // layer id.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    const StoreList& getOutputDataStores() const { return m_outputs; }
    // A name field of the arcs' name ids (null reads as empty; an empty
    // name goes to the spatial check only).
    void addNameField(const char* name);

    // ---- Settings -----------------------------------------------------------

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setPrecision(int precision);
    void setTesselationMode(bool value);
    void setLinkNameIDToArc(bool value);
    // Null reads as empty.
    void setTopoConnectionString(const char* text) { m_connection = text != nullptr ? text : ""; }
    void setMinValField(const char* name) { m_minField = name != nullptr ? name : ""; }
    void setMaxValField(const char* name) { m_maxField = name != nullptr ? name : ""; }
    // Kept for the mission; no step reads it.
    void setEmptyValue(const char* text) { m_emptyValue = text != nullptr ? text : ""; }
    const std::string& getEmptyValue() const { return m_emptyValue; }
    void setDistinguishLayerIDOfNameID(bool value) { m_distinguishLayerIdOfNameId = value; }
    // Kept for the mission; no step reads it.
    void setEmptyLink(bool value) { m_emptyLink = value; }
    bool getEmptyLink() const { return m_emptyLink; }
    void setRestuctEntity(bool value) { m_restructEntity = value; }
    void setLinkMode(unsigned char mode) { m_linkMode = mode; }
    void setLinkArcMode(unsigned char mode) { m_linkArcMode = mode; }
    void setLinkProcessMode(unsigned char mode) { m_linkProcessMode = mode; }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }
    // The spatial check's topology once built or imported; null before.
    Algorithm::Topology* getTopology() const;
    // The import line ("TopologyStoreCore::topologyImport Over!").
    const std::string& getDiagnostics() const { return m_diagnostics; }

    // ---- Steps --------------------------------------------------------------

    // Imports the saved topology or builds one from the origin stores;
    // nothing while a topology with arcs is held.
    void buildTopology();
    // The steps the modes choose; true when a step that ran succeeded.
    bool linkLine();

    // Forgets the output stores, the name fields and the spatial check's
    // stores and topology; the settings stay.
    void reset();

private:
    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };

    bool linkLine_SameLayer_Pseudo();
    // Joins arcs through pseudo nodes under the link arc mode's rule and
    // puts the joined arcs into the topology in their place, then writes.
    bool linkLine_Arc_Pseudo();
    // Cuts every entity's strokes into straight runs and writes them.
    bool linkLine_Arc();
    // Writes through the arc builder: the topology's arcs, or the processed
    // arcs with their new lines (taken over); the outputs become the
    // builder's result layers.
    bool writeLinkedArcs(Algorithm::Topology* topology, const std::vector<Algorithm::TopoArc*>* arcs,
                         std::vector<Geometries::LineString*>* lines);
    // Writes the linked runs and lone arcs of layer v; false when the
    // output refused a feature.
    bool linkSameLayer(const RefineKernel::TopologyFilter& filter, int layerId);

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_check;
    StoreList m_outputs;
    std::string m_connection;
    std::string m_minField;
    std::string m_maxField;
    std::string m_emptyValue;
    std::vector<std::string> m_nameFields;
    bool m_distinguishLayerIdOfNameId = false;
    bool m_emptyLink = true;
    bool m_restructEntity = false;
    unsigned char m_linkMode = kLinkSameLayerPseudo;
    unsigned char m_linkArcMode = 0;
    unsigned char m_linkProcessMode = kProcessPseudo;
    std::string m_diagnostics;
    bool m_built = false;
};

} // namespace CartoKernel
} // namespace Vel
