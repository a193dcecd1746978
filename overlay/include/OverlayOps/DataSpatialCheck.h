#pragma once

// The topology check hub: turns feature layers (the origin stores) into one
// planar Topology. An operator hands it its input layers, feature selections,
// tolerances and name settings, builds, edits the topology it lends out and
// writes the result back.
//
// The layer id of every arc is the position of its store in the origin list,
// a null entry included. Origin stores, tesselation stores and filter keys
// are borrowed: the caller keeps them open while the object uses them. The
// object owns its topology.

#include <Algorithm/topology/TopologyParameters.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <Geometries/Envelope.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace Algorithm {
class Topology;
class PolygonCovertTopoArc;
} // namespace Algorithm

namespace OverlayOps {

// Name key text -> name id, filled while reading.
typedef std::map<std::string, int> NameKeyMap;

class DataSpatialCheck {
public:
    // name id -> name key of one layer, ascending name id.
    typedef std::map<int, std::string> LayerNameList;

    DataSpatialCheck();
    ~DataSpatialCheck();
    // A copy would share the owned topology.
    DataSpatialCheck(const DataSpatialCheck&) = delete;
    DataSpatialCheck& operator=(const DataSpatialCheck&) = delete;

    static DataSpatialCheck* create();
    static void destroy(DataSpatialCheck*& check);

    // ---- Life cycle and the held topology ----------------------------------

    void reset(bool resetParameters);
    // Empties stores, selections, field lists, simplify settings, export
    // layer ids and connection strings; tolerances, switches and the
    // attribute field stay.
    void clearDataStores();
    // With resetParameters the topology tolerances and switches return to
    // their defaults; the held topology is emptied (kept) and the layer name
    // lists are dropped.
    void clearTopology(bool resetParameters);
    // Destroys the held topology; holds the given one (takeOver) or a clone.
    void setTopology(Algorithm::Topology* topology, bool takeOver);
    // Holds the pointer as it is; a topology held before is the caller's.
    void setTopologyDirectly(Algorithm::Topology* topology);
    Algorithm::Topology* getTopology() const { return m_topology.get(); }
    // Hands the topology parameters to the held topology.
    void setTopoParameters();

    // ---- Origin stores and selections ---------------------------------------

    void addOriginDataStore(StoreCore::DataStore* store);
    StoreCore::DataStore* getOriginDataStore(std::uint64_t index) const;
    std::uint64_t getOriginDataStoreCount() const { return m_originStores.size(); }
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getOriginDataStores() { return m_originStores; }
    // Registers (or extends) the selection of a store. A store registered
    // with no ids is not read at all. The store itself is added with
    // addOriginDataStore.
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    // The selection of the features satisfying the where-clause.
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const char* where);
    void addTesselationDataStore(StoreCore::DataStore* store);
    void setBoundingBox(bool value) { m_boundingBox = value; }

    // ---- Tolerances and switches --------------------------------------------

    // The value handed to the topology (setTopoParameters) and to the
    // polygon converter; the accessors below read and write its fields.
    void setTopologyParameters(const Algorithm::TopologyParameters& parameters) { m_topologyParameters = parameters; }
    const Algorithm::TopologyParameters& getTopologyParameters() const { return m_topologyParameters; }

    void setFuzzyTolerance(double value) { m_topologyParameters.fuzzyTolerance = value; }
    double getFuzzyTolerance() const { return m_topologyParameters.fuzzyTolerance; }
    void setIntersectionEpsilon(double value) { m_topologyParameters.intersectionEpsilon = value; }
    double getIntersectionEpsilon() const { return m_topologyParameters.intersectionEpsilon; }
    void setSelfIntersectionTolerance(double value) { m_topologyParameters.selfIntersectionTolerance = value; }
    double getSelfIntersectionTolerance() const { return m_topologyParameters.selfIntersectionTolerance; }
    void setRedundancyVertexTolerance(double value) { m_topologyParameters.redundancyVertexTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_topologyParameters.redundancyVertexTolerance; }
    void setDuplicateArcTolerance(double value) { m_topologyParameters.duplicateArcTolerance = value; }
    double getDuplicateArcTolerance() const { return m_topologyParameters.duplicateArcTolerance; }
    void setShortDangleArcTolerance(double value) { m_topologyParameters.shortDangleArcTolerance = value; }
    double getShortDangleArcTolerance() const { return m_topologyParameters.shortDangleArcTolerance; }
    void setLongDangleArcTolerance(double value) { m_topologyParameters.longDangleArcTolerance = value; }
    double getLongDangleArcTolerance() const { return m_topologyParameters.longDangleArcTolerance; }
    void setBreakFittingTolerance(double value) { m_breakFittingTolerance = value; }
    void setArcSimplifyTolerance(double value) { m_arcSimplifyTolerance = value; }
    double getArcSimplifyTolerance() const { return m_arcSimplifyTolerance; }
    void setArcSimplifyStyle(char style) { m_arcSimplifyStyle = static_cast<signed char>(style); }
    char getArcSimplifyStyle() const { return static_cast<char>(m_arcSimplifyStyle); }
    void setMemeoryLinkFIDs(bool value) { m_topologyParameters.memoryLinkFIDs = value; }
    bool getMemeoryLinkFIDs() const { return m_topologyParameters.memoryLinkFIDs; }
    void setMainIDNormalize(bool value) { m_topologyParameters.mainIDNormalize = value; }
    bool getMainIDNormalize() const { return m_topologyParameters.mainIDNormalize; }
    void setWriteLog(bool value) { m_topologyParameters.writeLog = value; }
    bool getWriteLog() const { return m_topologyParameters.writeLog; }
    void setLinkArcStyle(unsigned char style) { m_topologyParameters.linkArcStyle = style; }
    unsigned char getLinkArcStyle() const { return m_topologyParameters.linkArcStyle; }
    void setSplitArcCheckDuplicate(bool value) { m_topologyParameters.splitArcCheckDuplicate = value; }
    bool getSplitArcCheckDuplicate() const { return m_topologyParameters.splitArcCheckDuplicate; }
    void setTesselationMode(bool value) { m_tesselationMode = value; }
    bool getTesselationMode() const { return m_tesselationMode; }
    void setPrecision(int precision) { m_topologyParameters.precision = precision; }
    int getPrecision() const { return m_topologyParameters.precision; }
    // The switches of the topology's steps (the kSwitch bits of
    // Algorithm/topology/TopologyParameters.h).
    void setTopoProcessSwitch(std::uint64_t value) { m_topologyParameters.processType = value; }
    std::uint64_t getTopoProcessSwitch() const { return m_topologyParameters.processType; }
    // The steps that buildUserTopo runs (the kStep bits).
    void setTopoProcessType(std::uint64_t value) { m_topoProcessType = value; }
    std::uint64_t getTopoProcessType() const { return m_topoProcessType; }
    void setLinkNameIDToArc(bool value) { m_linkNameIdToArc = value; }
    void setDistinguishLayerIDOfNameID(bool value) { m_distinguishLayerIdOfNameId = value; }
    bool getDistinguishLayerIDOfNameID() const { return m_distinguishLayerIdOfNameId; }
    void setVoidNameIDNegativeOne(bool value) { m_voidNameIdNegativeOne = value; }
    void setSortNameID(bool value) { m_sortedNameIds = value; }
    void setUseOriginalNameID(bool value) { m_valueNameIds = value; }
    // Texts: null counts as "". The getters point into the object's storage,
    // valid until the setting changes.
    void setImportTopoConnectionString(const char* text);
    const char* getImportTopoConnectionString() const { return m_importConnection.c_str(); }
    void setExportTopoConnectionString(const char* text);
    const char* getExportTopoConnectionString() const { return m_exportConnection.c_str(); }
    void setAttributeField(const char* name);
    const char* getAttributeField() const { return m_attributeField.c_str(); }

    // ---- Name, attribute and simplify settings ------------------------------

    // Values are joined in the order the fields were added; "" is ignored.
    void addNameFields(const char* name);
    void addSubNameField(const char* name);
    void addSharedNoSimplifyLayerID(int layerId);
    // A layer keeps the first tolerance recorded for it.
    void addSimplifyToleranceOfLayerID(int layerId, double tolerance);
    void setExportLayerIDs(const StoreCore::StoreCoreVectorT<int>& layerIds);
    const StoreCore::StoreCoreVectorT<int>& getExportLayerIDs() const { return m_exportLayerIds; }

    // ---- Name-id queries over the layer name lists of the last build --------

    // The smallest name id of the layer whose key is empty; -1 when none.
    int getVoidNameID(int layerId) const;
    std::uint64_t getLayerNameIDSize(int layerId) const;
    // Appends every (name id, key) of the layer in ascending name-id order;
    // the keys point into the object and live until the lists change.
    void getLayerName(int layerId, StoreCore::StoreCoreVectorT<int>& nameIds,
                      StoreCore::StoreCoreVectorT<const char*>& keys) const;
    // Leaves key unchanged when the layer or the name id is missing.
    void getNameIDContent(int layerId, int nameId, const char*& key) const;
    // Moves the key of the layer to newId and renames the arcs carrying the
    // old id (also in their shared name ids).
    void setContentNameID(int layerId, const char* key, int newId);
    std::uint64_t getMaxAttributeID() const { return m_maxAttributeId; }
    // The layer name lists as read (layer id -> list).
    const std::map<int, LayerNameList>& getLayerNameLists() const { return m_layerNameLists; }

    // ---- Building -----------------------------------------------------------

    // Reads every origin store into the emptied (or new) topology, limited to
    // the features meeting the geometry when one is given (cut to it with
    // clip), then cleans and relates the arcs. False when a store or some of
    // its features could not be read; what could be read is in the topology.
    // False without building anything when there is no origin store.
    // inputRead, when given, is called once the features have been read,
    // before the arcs are cleaned (work to start beside the build that
    // should not compete with the reading).
    bool buildTopology(const Geometries::Geometry* geometry, bool clip,
                       const std::function<void()>& inputRead = nullptr);
    // The same limited to the envelope; an envelope without x extent reads
    // everything.
    bool buildTopology(const Geometries::Envelope& envelope, bool clip);
    // Runs the clean-up steps selected by the topo process type.
    void buildUserTopo();
    // The tesselation pass: polygon layers (and the tesselation stores) are
    // cut into shared-boundary arcs first. False when some store failed.
    bool creatTopoFromPolygonFeatures(const Geometries::Geometry* geometry, bool clip);
    // Reads one store into the topology with the default attribute for every
    // feature, a name map of its own and no void-name handling.
    static bool insertTopologyData(Algorithm::Topology* topology, StoreCore::DataStore* store,
                                   const StoreCore::StoreCoreVectorT<int>* selection,
                                   const StoreCore::StoreCoreVectorT<const char*>& nameFields, int layerId,
                                   std::uint64_t attribute, const Geometries::Geometry* geometry, bool clip,
                                   bool linkNameId);

    // The topology store and the result layers.
    bool importTopology();
    // Writes the topology to the export connection string: net polygons with
    // their islands as holes, and zero-area polygons too, when asked.
    bool exportTopology(bool netPolygonWithIsland, bool zeroAreaPolygons);
    bool exportResults(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& resultStores,
                       StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& errorStores, bool restructEntity,
                       bool identityWithNameId);

    // ---- Arc clean-up passes ------------------------------------------------

    // Simplifies every arc (per-layer tolerances, shared arcs of protected
    // layers kept), then re-runs the clean-up steps.
    void simplifyTopoArc();
    // Breaks arcs at the point features lying within the break fitting
    // tolerance of them (an arc near a single point stays whole).
    void breakArcWithPoint();

    // ---- Names and attributes of arcs ---------------------------------------

    // Value mode (true): the name id becomes the key's numeric value; rank
    // mode (false): the key's rank by value, largest first.
    void relateOriginalNameValue(bool valueMode);
    void relateOriginalNameID();
    void sortNameID();
    // Codes in each arc's attribute which parts of its name key are empty.
    void sortAttributeWithName();

private:
    bool readOriginStores(Algorithm::PolygonCovertTopoArc* converter, const Geometries::Geometry* geometry,
                          bool clip, bool polygonPass);
    void addBoundingBox();
    void recordLayerNameList(int layerId, const NameKeyMap& names);
    bool storeSelection(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& selection,
                        bool& hasSelection) const;
    bool isPolygonPassStore(StoreCore::DataStore* store) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_originStores;
    Algorithm::TopologyParameters m_topologyParameters;
    bool m_tesselationMode;
    bool m_linkNameIdToArc;
    bool m_distinguishLayerIdOfNameId;
    bool m_voidNameIdNegativeOne;
    bool m_sortedNameIds;
    bool m_valueNameIds;
    std::uint64_t m_topoProcessType;
    struct TopologyDeleter {
        void operator()(Algorithm::Topology* topology) const;
    };
    std::unique_ptr<Algorithm::Topology, TopologyDeleter> m_topology;
    std::vector<std::string> m_nameFields;
    std::vector<std::string> m_subNameFields;
    // Selections in registration order of their stores.
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int> > m_fidFilters;
    std::map<int, LayerNameList> m_layerNameLists;
    std::set<StoreCore::DataStore*> m_tesselationStores;
    bool m_boundingBox;
    double m_arcSimplifyTolerance;
    signed char m_arcSimplifyStyle;
    std::set<int> m_sharedNoSimplifyLayerIds;
    std::map<int, double> m_layerSimplifyTolerances;
    std::string m_importConnection;
    std::string m_exportConnection;
    std::string m_attributeField;
    StoreCore::StoreCoreVectorT<int> m_exportLayerIds;
    double m_breakFittingTolerance;
    std::uint64_t m_maxAttributeId;
};

// Reads one store into the topology (or, with a converter, into the
// converter): the selected features (all when selection is null, none when
// it is empty) that meet the geometry, each with its FID, the layer id, the
// attribute read from the attribute field and the id of its name key in
// names. False when the store has no schema or some selected features could
// not be read; the features that could be read are added all the same.
bool readOriginStore(Algorithm::PolygonCovertTopoArc* converter, Algorithm::Topology* topology,
                     StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>* selection,
                     const StoreCore::StoreCoreVectorT<const char*>& nameFields,
                     const StoreCore::StoreCoreVectorT<const char*>& subNameFields, const char* attributeField,
                     std::uint64_t defaultAttribute, int layerId, const Geometries::Geometry* geometry, bool clip,
                     NameKeyMap& names, bool linkNameId, bool voidNameIdNegativeOne);
// Adds one feature's geometry (cut to the clip geometry when given); false
// when it has none or nothing of it is left.
bool addFeatureGeometry(Algorithm::PolygonCovertTopoArc* converter, Algorithm::Topology* topology,
                        const StoreCore::Feature* feature, int layerId, std::uint64_t attribute, int nameId,
                        const Geometries::Geometry* clip);
// A new copy of the name of the geometry type code, released with
// delete[]; null for an unknown code.
char* getGeometryTypeName(int type);
// The parts of the text between the delimiter characters, empty parts kept.
std::vector<std::string> splitAtAnyOf(const std::string& text, const char* delimiters);

} // namespace OverlayOps
} // namespace Vel
