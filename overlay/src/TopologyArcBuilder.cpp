/*
 * Turns the arcs of a topology, or a list of processed arcs, back into features of the result
 * layers. restructGeometry checks the inputs, an arc filter groups the arcs by layer and key, and
 * a Run then writes layer by layer: it picks the source features, makes sure the entity and flag
 * fields exist, and builds the geometry for each key. That geometry is a given one, one rebuilt
 * from a small topology, or the plain arc lines. Finished features wait in two queues per layer,
 * results and errors, which flush inserts and then destroys. Layers and arcs must be set before
 * the run. The set of used arcs and the success flag are shared by all layers of a run.
 */
#include <OverlayOps/TopologyArcBuilder.h>

#include <OverlayOps/DataSchemaModify.h>
#include <OverlayOps/DataStoreExtract.h>

#include "topology/ResultLayerPlan.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyStandardize.h>

#include <GeosBridge/GeometryAlgo.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <IO/StringConvert.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace Vel {
namespace OverlayOps {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;

namespace {

bool isPolygonType(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

bool isLineType(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_MultiLineString;
}

// A missing store or schema gives the unknown type, which is neither a polygon nor a line type, so
// restructGeometry finds nothing to do for such a layer.
Geometries::GeometryType schemaType(DataStore* store)
{
    FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    return schema != nullptr ? schema->GetGeomType() : Geometries::GeometryType_Unknow;
}

// A missing geometry counts as area 0, so callers can compare areas without a null check of their
// own.
double area(const Geometry* geometry)
{
    return geometry != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) : 0.0;
}

void destroyGeometry(Geometry*& geometry)
{
    GeometryFactory::destoryGeometry(geometry);
    geometry = nullptr;
}

// Lets a unique_ptr release a topology through the library's own destroy function, on early
// returns as well.
struct TopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
using TopologyPtr = std::unique_ptr<Topology, TopologyDeleter>;

// A field of the result layer that receives a value: its key, its value type
// and whether it existed before the run (changed) or was added (added).
struct StampField {
    // -1 means that there is no such field; setValue then writes nothing.
    int key = -1;
    StoreCore::DataType type = StoreCore::DataType_String;
    bool existed = true;
};

} // namespace

// Orders arcs by serial number and not by address, so the order does not depend on where arcs lie
// in memory. Two arcs with equal serials count as the same arc in a set that uses this order.
// Neither pointer may be null.
bool TopologyArcBuilder::ArcLess::operator()(const TopoArc* a, const TopoArc* b) const
{
    return a->getSerial() < b->getSerial();
}

// One run of restructGeometry over the layers of an arc filter.
class TopologyArcBuilder::Run {
public:
    Run(TopologyArcBuilder& builder, RefineKernel::TopologyArcFilter& filter)
        : m_b(builder), m_filter(filter)
    {
        // Maps each processed arc to its position, which is also the position of its geometry in
        // m_processedGeometries. If an arc is listed twice, emplace keeps the first position.
        for (std::size_t i = 0; i < m_b.m_processedArcs.size(); ++i)
            m_processedIndex.emplace(m_b.m_processedArcs[i], i);
    }

    bool execute();

private:
    // Working state for one result layer. The stores and the schema are borrowed; the features in
    // results and errors belong to the queues until flush inserts and destroys them.
    struct Layer {
        int id = -1;
        DataStore* source = nullptr;
        DataStore* result = nullptr;
        DataStore* error = nullptr;
        FeatureSchema* resultSchema = nullptr;
        bool polygon = false;
        bool entityMode = false;
        StampField entity;
        std::vector<StampField> flags;
        StoreCoreVectorT<Feature*> results;
        StoreCoreVectorT<Feature*> errors;
    };

    void writeLayer(int layerId, std::size_t resultIndex, int errorIndex);
    void prepareFields(Layer& layer);
    bool prepareField(DataStore*& store, const std::string& name, StampField& field);
    void selectSources(Layer& layer, const AlgorithmVectorT<int>& keys, StoreCoreVectorT<int>& fids,
                       std::map<int, std::vector<int> >& featureKeys);
    void writeKey(Layer& layer, const Feature* source, int key);
    bool filterUsedArcs(AlgorithmVectorT<TopoArc*>& arcs);
    void rebuildEntity(Layer& layer, const Feature* source, int key, const AlgorithmVectorT<TopoArc*>& arcs);
    void writeArcs(Layer& layer, const Feature* source, int key, const AlgorithmVectorT<TopoArc*>& arcs);
    void writeProcessedGeometry(Layer& layer, const Feature* source, int key,
                                const AlgorithmVectorT<TopoArc*>& arcs);
    void emit(Layer& layer, const Feature* source, int key, Geometry* geometry, const TopoArc* flagArc);
    void queueError(Layer& layer, const Feature* source);
    void flush(Layer& layer);
    void moveUnreadToErrors(Layer& layer, StoreCoreVectorT<int>& readFids);

    Feature* resultCopy(const Feature* source, FeatureSchema* schema) const;
    void stamp(Layer& layer, Feature* feature, int key, const TopoArc* flagArc) const;
    void stampFlags(Layer& layer, Feature* feature, const TopoArc* arc) const;
    static void setValue(Feature* feature, const StampField& field, const StoreCore::Variant& value);
    bool flagsWanted() const;
    Geometry* clipped(const Geometry* geometry) const;

    TopologyArcBuilder& m_b;
    RefineKernel::TopologyArcFilter& m_filter;
    std::unordered_map<const TopoArc*, std::size_t> m_processedIndex;
    // Arcs written in line layers, across layers, so that a shared arc is
    // written once.
    std::set<TopoArc*, ArcLess> m_usedArcs;
    // Turns false on the first failed insert or failed field and stays false. A failure does not
    // stop the run: later layers are still written, and execute reports the outcome at the end.
    bool m_ok = true;
};

// ---- Life cycle ------------------------------------------------------------------------------

TopologyArcBuilder::TopologyArcBuilder()
    : m_topology(nullptr), m_ownProcessedGeometries(false), m_identityWithNameID(false), m_restuctEntity(false),
      m_noRestuctPolygonRebuild(true), m_linkIDInArcIdentityInfo(true), m_restuctStyle(3), m_restuctSingleGeo(2),
      m_arcEntityStyle(0), m_overlayAreaRatio(0.5), m_clipGeometry(nullptr), m_sameFeatureSchema(true)
{
}

TopologyArcBuilder::TopologyArcBuilder(const TopologyArcBuilder& other)
{
    *this = other;
}

TopologyArcBuilder& TopologyArcBuilder::operator=(const TopologyArcBuilder& other)
{
    // Without this guard, a self-assignment would clear the list of processed geometries before
    // copying from it.
    if (this == &other)
        return *this;
    m_sourceLayers = other.m_sourceLayers;
    m_resultLayers = other.m_resultLayers;
    m_resultErrorLayers = other.m_resultErrorLayers;
    m_exportLayerIds = other.m_exportLayerIds;
    m_topoInOutLayerIds = other.m_topoInOutLayerIds;
    m_topology = other.m_topology;
    m_processedArcs = other.m_processedArcs;
    // Geometries that the other builder owns are copied, so that each owner
    // releases its own.
    m_processedGeometries.clear();
    for (const ProcessedGeometry& from : other.m_processedGeometries) {
        ProcessedGeometry entry;
        // A given entry whose geometry was already handed to a feature has neither owner nor
        // pointer left, and its copy stays empty as well. The entry is still added, because
        // positions in this list must keep matching those in m_processedArcs.
        entry.given = from.given;
        if (!from.given)
            entry.geometry = from.geometry;
        else if (from.owner != nullptr)
            entry.owner.reset(from.owner->clone());
        if (entry.owner != nullptr)
            entry.geometry = entry.owner.get();
        m_processedGeometries.push_back(std::move(entry));
    }
    m_ownProcessedGeometries = other.m_ownProcessedGeometries;
    m_flagArcs = other.m_flagArcs;
    m_flagArcContents = other.m_flagArcContents;
    m_identityWithNameID = other.m_identityWithNameID;
    m_restuctEntity = other.m_restuctEntity;
    m_noRestuctPolygonRebuild = other.m_noRestuctPolygonRebuild;
    m_linkIDInArcIdentityInfo = other.m_linkIDInArcIdentityInfo;
    m_restuctStyle = other.m_restuctStyle;
    m_restuctSingleGeo = other.m_restuctSingleGeo;
    m_arcEntityStyle = other.m_arcEntityStyle;
    m_overlayAreaRatio = other.m_overlayAreaRatio;
    m_entityField = other.m_entityField;
    m_flagValue = other.m_flagValue;
    m_flagFields = other.m_flagFields;
    m_clipGeometry = other.m_clipGeometry;
    m_sameFeatureSchema = other.m_sameFeatureSchema;
    // The polygon set operator is not copied: it is scratch space that each builder creates for
    // itself when restructFromNetPolygon first needs it.
    return *this;
}

TopologyArcBuilder::~TopologyArcBuilder() = default;

void TopologyArcBuilder::GeometryDeleter::operator()(Geometry* geometry) const
{
    GeometryFactory::destoryGeometry(geometry);
}

void TopologyArcBuilder::PolygonSetOperatorDeleter::operator()(
    Algorithm::PolygonSetOperator* polygonSetOperator) const
{
    Algorithm::PolygonSetOperator::destroy(polygonSetOperator);
}

TopologyArcBuilder* TopologyArcBuilder::create()
{
    return new TopologyArcBuilder();
}

// Takes the pointer by reference and nulls it, so that the caller is not left with a dangling
// pointer. A null builder is fine, as delete ignores it.
void TopologyArcBuilder::destroy(TopologyArcBuilder*& builder)
{
    delete builder;
    builder = nullptr;
}

// ---- Settings --------------------------------------------------------------------------------

void TopologyArcBuilder::setSourceLayers(const StoreCoreVectorT<DataStore*>& layers)
{
    for (DataStore* layer : layers)
        m_sourceLayers.push_back(layer);
}

void TopologyArcBuilder::addSourceLayer(DataStore* layer)
{
    m_sourceLayers.push_back(layer);
}

void TopologyArcBuilder::setResultLayers(const StoreCoreVectorT<DataStore*>& layers)
{
    for (DataStore* layer : layers)
        m_resultLayers.push_back(layer);
}

void TopologyArcBuilder::addResultLayer(DataStore* layer)
{
    m_resultLayers.push_back(layer);
}

void TopologyArcBuilder::setResultErrorLayers(const StoreCoreVectorT<DataStore*>& layers)
{
    for (DataStore* layer : layers)
        m_resultErrorLayers.push_back(layer);
}

void TopologyArcBuilder::addResultErrorLayer(DataStore* layer)
{
    m_resultErrorLayers.push_back(layer);
}

void TopologyArcBuilder::setExportLayerIDs(const AlgorithmVectorT<int>& layerIds)
{
    for (int id : layerIds)
        m_exportLayerIds.insert(id);
}

// -1 stands for no layer on either side, and such a pair is ignored.
void TopologyArcBuilder::addTopoInOutLayerID(int in, int out)
{
    if (in == -1 || out == -1)
        return;
    m_topoInOutLayerIds.emplace(in, out);
}

// Appends to what earlier calls gave. Arcs and geometries are paired by position, so if geometries
// are given at all, their total must equal the number of arcs, or restructGeometryWithArc refuses
// to run. With ownGeometries the builder takes the geometries over at once, and the caller must
// not release them; the arcs stay the caller's and must outlive the run.
void TopologyArcBuilder::setProcessedArcs(const AlgorithmVectorT<TopoArc*>& arcs,
                                          const GeoVectorT<Geometry*>& geometries, bool ownGeometries)
{
    for (TopoArc* arc : arcs)
        m_processedArcs.push_back(arc);
    // Geometries appended earlier keep the ownership they were given with.
    for (Geometry* geometry : geometries) {
        ProcessedGeometry entry;
        entry.geometry = geometry;
        entry.given = ownGeometries;
        if (ownGeometries)
            entry.owner.reset(geometry);
        m_processedGeometries.push_back(std::move(entry));
    }
    m_ownProcessedGeometries = ownGeometries;
}

void TopologyArcBuilder::setEntityField(const char* name)
{
    m_entityField = name != nullptr ? name : "";
}

void TopologyArcBuilder::setFlagValue(const char* value)
{
    m_flagValue = value != nullptr ? value : "";
}

void TopologyArcBuilder::addFlagField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_flagFields.push_back(name);
}

// Replaces the whole list, unlike addFlagField. A null or empty name therefore leaves no flag
// field at all.
void TopologyArcBuilder::setFlagField(const char* name)
{
    m_flagFields.clear();
    addFlagField(name);
}

void TopologyArcBuilder::setFlagArcs(const AlgorithmVectorT<TopoArc*>& arcs)
{
    for (TopoArc* arc : arcs)
        addFlagArc(arc);
}

void TopologyArcBuilder::addFlagArc(TopoArc* arc)
{
    if (arc != nullptr)
        m_flagArcs.insert(arc);
}

void TopologyArcBuilder::addFlagArcContent(TopoArc* arc, const char* content)
{
    if (arc != nullptr)
        m_flagArcContents.emplace(arc, content != nullptr ? content : "");
}

// Drops the layer lists, the export ids, the layer pairs and the flag fields on top of what clear
// drops. The styles, the area ratio, the entity field name and the flag value survive both calls.
void TopologyArcBuilder::reset()
{
    m_sourceLayers.clear();
    m_resultLayers.clear();
    m_resultErrorLayers.clear();
    m_exportLayerIds.clear();
    m_topoInOutLayerIds.clear();
    m_flagFields.clear();
    clear();
}

// Drops the input of one run but keeps the layers, so the builder can be filled with new arcs for
// the same layers. Processed geometries that the builder still owns are released here. The set
// operator is emptied and kept for reuse.
void TopologyArcBuilder::clear()
{
    m_topology = nullptr;
    m_processedArcs.clear();
    m_processedGeometries.clear();
    m_flagArcs.clear();
    m_flagArcContents.clear();
    m_clipGeometry = nullptr;
    if (m_polygonSetOperator != nullptr)
        m_polygonSetOperator->clear();
}

// ---- Running ---------------------------------------------------------------------------------

bool TopologyArcBuilder::restructGeometry()
{
    // Needs arcs or a topology, at least one result layer, and no fewer source layers than result
    // layers.
    if ((m_processedArcs.empty() && m_topology == nullptr) || m_resultLayers.empty()
        || m_sourceLayers.size() < m_resultLayers.size())
        return false;
    // Bit 0x1 of the style asks for line layers and 0x2 for polygon layers; the default 3 asks for
    // both. The run is refused when no candidate source layer has a wanted type, for example with
    // style 2 and nothing but line layers. With no export ids set, every source layer is a
    // candidate.
    if ((m_restuctStyle & 0x3) != 0) {
        std::vector<int> candidates(m_exportLayerIds.begin(), m_exportLayerIds.end());
        if (candidates.empty())
            for (std::size_t i = 0; i < m_sourceLayers.size(); ++i)
                candidates.push_back(static_cast<int>(i));
        bool wanted = false;
        for (int id : candidates) {
            // Export ids come from the caller and are used as indexes into the source list, so
            // those outside it are skipped.
            if (id < 0 || static_cast<std::size_t>(id) >= m_sourceLayers.size())
                continue;
            const Geometries::GeometryType type = schemaType(m_sourceLayers[static_cast<std::size_t>(id)]);
            if (((m_restuctStyle & 0x1) != 0 && isLineType(type)) || ((m_restuctStyle & 0x2) != 0 && isPolygonType(type)))
                wanted = true;
        }
        if (!wanted)
            return false;
    }
    // Processed arcs take precedence: when both they and a topology are set, the topology is not
    // used.
    return m_processedArcs.empty() ? restructGeometryWithTopo() : restructGeometryWithArc();
}

// Groups the arcs of the whole topology. The identity settings go into the filter before
// buildEntityArcInfo, and the run starts after it, since it searches the arcs by key.
bool TopologyArcBuilder::restructGeometryWithTopo()
{
    RefineKernel::TopologyFilter filter;
    filter.setTopology(m_topology);
    filter.setIdentityWithNameID(m_identityWithNameID);
    filter.setLinkIDInArcIdentityInfo(m_linkIDInArcIdentityInfo);
    filter.buildEntityArcInfo();
    Run run(*this, filter);
    return run.execute();
}

bool TopologyArcBuilder::restructGeometryWithArc()
{
    // A geometry belongs to the arc at the same position, so the two lists must be of equal
    // length. No geometries at all is also valid: features are then built from the arcs
    // themselves.
    if (m_processedArcs.empty()
        || (!m_processedGeometries.empty() && m_processedGeometries.size() != m_processedArcs.size()))
        return false;
    RefineKernel::TopologyArcFilter filter;
    filter.setIdentityWithNameID(m_identityWithNameID);
    filter.setLinkIDInArcIdentityInfo(m_linkIDInArcIdentityInfo);
    filter.addTopoArc(m_processedArcs);
    filter.buildEntityArcInfo();
    Run run(*this, filter);
    return run.execute();
}

bool TopologyArcBuilder::Run::execute()
{
    const std::size_t L = m_filter.getLayerCount();
    ResultLayerPlan plan(m_b.m_exportLayerIds, m_b.m_topoInOutLayerIds, m_b.m_sourceLayers.size(),
                         m_b.m_resultLayers.size(), m_b.m_resultErrorLayers.size(), L);
    // The layers come from the filter, that is, from the arcs. The plan decides for each one
    // whether it is written and to which result and error layer; an error index of -1 means that
    // there is no error layer.
    for (std::size_t position = 0; position < L; ++position) {
        const int e = m_filter.getLayerID(position);
        std::size_t resultIndex = 0;
        long errorIndex = -1;
        if (plan.place(e, m_b.m_sourceLayers, m_b.m_resultLayers, resultIndex, errorIndex))
            writeLayer(e, resultIndex, static_cast<int>(errorIndex));
    }
    return m_ok;
}

// Writes one layer: selects the source features, prepares the fields, then reads the source block
// by block and writes the keys of each feature.
void TopologyArcBuilder::Run::writeLayer(int layerId, std::size_t resultIndex, int errorIndex)
{
    Layer layer;
    layer.id = layerId;
    layer.source = m_b.m_sourceLayers[static_cast<std::size_t>(layerId)];
    layer.result = m_b.m_resultLayers[resultIndex];
    layer.error = errorIndex >= 0 ? m_b.m_resultErrorLayers[static_cast<std::size_t>(errorIndex)] : nullptr;
    // The result layer's type decides, not the source's. Anything that is not a polygon type is
    // handled as a line layer from here on and needs style bit 0x1.
    layer.polygon = isPolygonType(schemaType(layer.result));
    if ((layer.polygon && (m_b.m_restuctStyle & 0x2) == 0) || (!layer.polygon && (m_b.m_restuctStyle & 0x1) == 0))
        return;
    const AlgorithmVectorT<int> keys = m_filter.getLayerArcIDs(layerId);
    if (keys.empty())
        return;

    StoreCoreVectorT<int> fids;
    std::map<int, std::vector<int> > featureKeys;
    selectSources(layer, keys, fids, featureKeys);
    prepareFields(layer);
    // The schema is fetched after prepareFields, because adding a field can replace the store and
    // with it the schema.
    layer.resultSchema = layer.result->GetFeatureSchema();
    // Entities are rebuilt only on request. In line layers style bit 0x8 switches this off again,
    // so that each arc becomes a feature of its own.
    layer.entityMode = m_b.m_restuctEntity && (layer.polygon || (m_b.m_restuctStyle & 0x8) == 0);

    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(layer.source);
    reader.setFilterSelection(fids);
    reader.resetReading(false);
    StoreCoreVectorT<int> blockFids;
    while (reader.getNextBlock(blockFids, features)) {
        for (Feature* feature : features) {
            if (feature == nullptr)
                continue;
            // Feature ids lead back to the keys that use the feature's attributes; with name ids
            // one feature can serve several keys and is then written once for each.
            auto keysOfFeature = featureKeys.find(feature->FID());
            if (keysOfFeature == featureKeys.end())
                continue;
            for (int key : keysOfFeature->second)
                writeKey(layer, feature, key);
        }
        // Flushing after each block keeps no more than the results of one block in memory.
        flush(layer);
    }
    flush(layer);

    // Bit 0x10 of m_restuctSingleGeo leaves the reading position of the result layer untouched.
    if ((m_b.m_restuctSingleGeo & 0x10) == 0)
        layer.result->ResetReading();
    if (layer.error != nullptr)
        moveUnreadToErrors(layer, fids);
}

// Fills featureKeys with the keys to write for each source feature, and fids with the features to
// read. Without name ids a key is itself the feature id, so key 7 is written from feature 7. With
// name ids, if keys 7 and 9 are both represented by feature 3, featureKeys[3] is {7, 9} and fids
// holds a single 3.
void TopologyArcBuilder::Run::selectSources(Layer& layer, const AlgorithmVectorT<int>& keys,
                                            StoreCoreVectorT<int>& fids,
                                            std::map<int, std::vector<int> >& featureKeys)
{
    if (!m_b.m_identityWithNameID) {
        for (int key : keys)
            featureKeys[key].push_back(key);
    } else {
        // A name id is written with the attributes of one feature that
        // carries it: the first arc not marked 0x2, else the first arc.
        for (int key : keys) {
            AlgorithmVectorT<TopoArc*> arcs;
            m_filter.searchTopoArcs(key, layer.id, arcs);
            if (arcs.empty())
                continue;
            // The representative's id is a feature id of its own layer: an
            // arc that came from another layer (linked across layers) names
            // a feature there, not in this layer's source.
            const TopoArc* representative = nullptr;
            for (const TopoArc* arc : arcs) {
                if (arc->getLayerID() != layer.id)
                    continue;
                // The first arc of this layer is the fallback. An arc without mark 0x2 replaces it
                // and ends the search.
                if (representative == nullptr)
                    representative = arc;
                if ((arc->getFlag() & 0x2) == 0) {
                    representative = arc;
                    break;
                }
            }
            if (representative == nullptr)
                continue;
            featureKeys[representative->getID()].push_back(key);
        }
    }
    for (auto& entry : featureKeys) {
        std::vector<int>& list = entry.second;
        // Sorting first brings duplicates together, which std::unique needs; a key listed twice
        // would otherwise write its feature twice. The map already yields the feature ids in
        // ascending order and without repeats.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        fids.push_back(entry.first);
    }
}

// ---- Entity and flag fields ------------------------------------------------------------------

bool TopologyArcBuilder::Run::prepareField(DataStore*& store, const std::string& name, StampField& field)
{
    // Finds the field by name or adds it as a string field of width 64. The name arrives in UTF-8
    // and is converted first if the schema uses another encoding, or the lookup would miss
    // existing names with characters beyond ASCII. On failure the key stays negative.
    FeatureSchema* schema = store->GetFeatureSchema();
    std::string localName = name;
    if (schema->GetStringEncoding() != StoreCore::Encoding_UTF8) {
        char* converted = IO::StringConvert::convertUTF8_To_Ascii(name.c_str());
        if (converted != nullptr)
            localName = converted;
        IO::StringConvert::freeString(converted);
    }
    field.key = schema->GetFieldIndex(localName.c_str());
    if (field.key >= 0) {
        field.existed = true;
        field.type = schema->GetField(static_cast<std::uint64_t>(field.key))->Datatype();
        return true;
    }
    StoreCore::Field* created =
        StoreCore::Field::CreateField(localName.c_str(), localName.c_str(), StoreCore::DataType_String, 64, 0, "");
    // The insert takes the store by reference and may put another one in its place. The schema
    // fetched above must not be used after this call, so the index is looked up through the store
    // again.
    const bool inserted = DataSchemaModify::dataInsertField(store, created);
    StoreCore::Field::DestroyField(created);
    if (!inserted || store == nullptr)
        return false;
    field.key = store->GetFeatureSchema()->GetFieldIndex(localName.c_str());
    field.existed = false;
    field.type = StoreCore::DataType_String;
    return field.key >= 0;
}

void TopologyArcBuilder::Run::prepareFields(Layer& layer)
{
    DataStore* store = layer.result;
    if (!m_b.m_entityField.empty() && !prepareField(store, m_b.m_entityField, layer.entity))
        m_ok = false;
    for (const std::string& name : m_b.m_flagFields) {
        StampField field;
        if (!prepareField(store, name, field))
            m_ok = false;
        // A field that could not be prepared is added too, with key -1, since stampFlags pairs
        // fields with flag pieces by position. Leaving it out would shift the values of the fields
        // after it.
        layer.flags.push_back(field);
    }
    if (store != layer.result) {
        // Later users of the list see the store with its new fields.
        for (DataStore*& entry : m_b.m_resultLayers)
            if (entry == layer.result)
                entry = store;
        layer.result = store;
    }
}

void TopologyArcBuilder::Run::setValue(Feature* feature, const StampField& field, const StoreCore::Variant& value)
{
    if (field.key < 0)
        return;
    // A field that the layer already had is changed in the copied feature; one added for this run
    // has no value there yet and gets its attribute added.
    if (field.existed)
        feature->ChangeAttribute(field.key, value);
    else
        feature->AddAttribute(field.key, value);
}

// Flags need all three: a field to write to, a value or an arc content to write, and at least one
// flagged arc.
bool TopologyArcBuilder::Run::flagsWanted() const
{
    return !m_b.m_flagFields.empty() && (!m_b.m_flagValue.empty() || !m_b.m_flagArcContents.empty())
        && !m_b.m_flagArcs.empty();
}

// Writes one piece of a comma-separated text into each flag field in order. The arc's own content
// is used if it has one, else the common flag value. Fields beyond the last piece get the common
// flag value: content "A,B" with flag value "1" and three fields writes A, B and 1.
void TopologyArcBuilder::Run::stampFlags(Layer& layer, Feature* feature, const TopoArc* arc) const
{
    auto content = m_b.m_flagArcContents.find(const_cast<TopoArc*>(arc));
    const std::string& text = content != m_b.m_flagArcContents.end() ? content->second : m_b.m_flagValue;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no comma left, the end of the text acts as one, and start then moves past the size
        // and ends the loop. Empty pieces are not kept, so "A,,B" yields two pieces and B goes
        // into the second field.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    for (std::size_t k = 0; k < layer.flags.size(); ++k) {
        const std::string& piece = k < pieces.size() ? pieces[k] : m_b.m_flagValue;
        setValue(feature, layer.flags[k], DataStoreExtract::getVariantValue(layer.flags[k].type, piece.c_str()));
    }
}

// Writes the key into the entity field and, for a flagged arc, the flag fields. A null flagArc
// means that the feature gets no flags.
void TopologyArcBuilder::Run::stamp(Layer& layer, Feature* feature, int key, const TopoArc* flagArc) const
{
    if (layer.entity.key >= 0)
        setValue(feature, layer.entity, DataStoreExtract::getVariantValue(layer.entity.type, key));
    if (flagArc != nullptr && flagsWanted())
        stampFlags(layer, feature, flagArc);
}

// ---- Writing features ------------------------------------------------------------------------

Feature* TopologyArcBuilder::Run::resultCopy(const Feature* source, FeatureSchema* schema) const
{
    return copyResultFeature(source, schema, m_b.m_sameFeatureSchema);
}

// Queues a copy of the source feature in the error layer's schema. Without an error layer nothing
// is recorded.
void TopologyArcBuilder::Run::queueError(Layer& layer, const Feature* source)
{
    if (layer.error != nullptr)
        layer.errors.push_back(resultCopy(source, layer.error->GetFeatureSchema()));
}

Geometry* TopologyArcBuilder::Run::clipped(const Geometry* geometry) const
{
    return GeosBridge::GeometryAlgo::intersection(m_b.m_clipGeometry, geometry);
}

// Inserts both queues and empties them. The features are destroyed whether or not the insert
// succeeded, because the queues own them; a failed insert is remembered in m_ok.
void TopologyArcBuilder::Run::flush(Layer& layer)
{
    auto insert = [this](DataStore* store, StoreCoreVectorT<Feature*>& features) {
        if (!features.empty() && !store->InsertFeature(features))
            m_ok = false;
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
        features.clear();
    };
    insert(layer.result, layer.results);
    if (layer.error != nullptr)
        insert(layer.error, layer.errors);
}

// Copies the source features that the run did not select to the error layer. With features 1, 2
// and 3 in the source and 1 and 3 in readFids, feature 2 is copied; the source layer is not
// changed.
void TopologyArcBuilder::Run::moveUnreadToErrors(Layer& layer, StoreCoreVectorT<int>& readFids)
{
    layer.error->ResetReading();
    StoreCoreVectorT<int> all = layer.source->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    StoreCoreVectorT<int> unread;
    StoreTools::DataStoreFilter::aggregateOperate(all, readFids, unread, StoreTools::AggregateType_Difference);
    if (!unread.empty()) {
        StoreCoreVectorT<Feature*> features;
        layer.source->GetFeature(unread, features);
        for (Feature* feature : features)
            if (feature != nullptr)
                feature->SetFID(-1);
        StoreCoreVectorT<Feature*> present;
        for (Feature* feature : features)
            if (feature != nullptr)
                present.push_back(feature);
        if (!present.empty() && !layer.error->InsertFeature(present))
            m_ok = false;
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
    }
    layer.error->ResetReading();
}

// Removes arcs that were already written and marks the rest as used. An arc with common feature
// ids stays in when entities are rebuilt, since each entity that shares it needs it for its own
// shape. False means that nothing is left to write for this key.
bool TopologyArcBuilder::Run::filterUsedArcs(AlgorithmVectorT<TopoArc*>& arcs)
{
    if (!m_usedArcs.empty()) {
        AlgorithmVectorT<TopoArc*> kept;
        for (TopoArc* arc : arcs)
            if (m_usedArcs.count(arc) == 0 || (m_b.m_restuctEntity && !arc->getCommonFIDs().empty()))
                kept.push_back(arc);
        arcs = kept;
        if (arcs.empty())
            return false;
    }
    for (TopoArc* arc : arcs)
        m_usedArcs.insert(arc);
    return true;
}

void TopologyArcBuilder::Run::writeKey(Layer& layer, const Feature* source, int key)
{
    AlgorithmVectorT<TopoArc*> arcs;
    m_filter.searchTopoArcs(key, layer.id, arcs);
    if (arcs.empty()) {
        // With name ids a key stands for a name and not for this one feature, so a key without
        // arcs is no error of the feature.
        if (!m_b.m_identityWithNameID)
            queueError(layer, source);
        return;
    }
    // Polygon layers skip this filter: neighbouring polygons share their boundary arcs, and each
    // needs all of its own.
    if (!layer.polygon && !filterUsedArcs(arcs)) {
        if (!m_b.m_identityWithNameID)
            queueError(layer, source);
        return;
    }
    // Given geometries come first, then rebuilt entities, and plain arcs last. They replace any
    // rebuilding, even when entity mode is on.
    if (!m_b.m_processedGeometries.empty())
        writeProcessedGeometry(layer, source, key, arcs);
    else if (layer.entityMode)
        rebuildEntity(layer, source, key, arcs);
    else
        writeArcs(layer, source, key, arcs);
}

// Writes one feature per arc, all with the attributes of the same source feature: a key with three
// usable arcs gives three features.
void TopologyArcBuilder::Run::writeArcs(Layer& layer, const Feature* source, int key,
                                        const AlgorithmVectorT<TopoArc*>& arcs)
{
    const bool processedRun = !m_b.m_processedArcs.empty();
    for (const TopoArc* arc : arcs) {
        const Geometries::LineString* line = arc->getLineString();
        // A processed arc may have shrunk to fewer than two points, which makes no line, and is
        // left out. For a topology run the point count is not checked.
        if (line == nullptr || (processedRun && line->getPointsCount() < 2))
            continue;
        Geometry* geometry = m_b.m_clipGeometry != nullptr ? clipped(line) : line->clone();
        if (geometry == nullptr)
            continue;
        const bool flagged = m_b.m_flagArcs.count(const_cast<TopoArc*>(arc)) != 0;
        Feature* feature = resultCopy(source, layer.resultSchema);
        feature->SetGeometry(geometry, true);
        if (layer.entity.key >= 0) {
            // Entity style bit 0x1 writes the arc's name id in place of the key. This differs from
            // stamp, so the entity field is filled here and stamp is not called.
            const int value = (m_b.m_arcEntityStyle & 0x1) != 0 ? arc->getNameID() : key;
            setValue(feature, layer.entity, DataStoreExtract::getVariantValue(layer.entity.type, value));
        }
        if (flagged && flagsWanted())
            stampFlags(layer, feature, arc);
        layer.results.push_back(feature);
    }
}

// Writes at most one feature for the key, from the first arc that has an entry among the processed
// arcs and, in polygon layers, was not used before. An empty geometry or an empty clip result ends
// the key without a feature.
void TopologyArcBuilder::Run::writeProcessedGeometry(Layer& layer, const Feature* source, int key,
                                                     const AlgorithmVectorT<TopoArc*>& arcs)
{
    for (TopoArc* arc : arcs) {
        // Only polygon layers check this here. In line layers writeKey has just marked these arcs
        // as used through filterUsedArcs, so the same test would skip them all.
        if (layer.polygon && m_usedArcs.count(arc) != 0)
            continue;
        auto found = m_processedIndex.find(arc);
        if (found == m_processedIndex.end())
            continue;
        m_usedArcs.insert(arc);
        const std::size_t index = found->second;
        ProcessedGeometry& processed = m_b.m_processedGeometries[index];
        Geometry* geometry = processed.geometry;
        if (geometry == nullptr)
            return;
        // A shared arc of rebuilt entities is written for each entity: its
        // geometry stays with the builder and every entity gets a copy.
        const bool writtenAgain = m_b.m_restuctEntity && !arc->getCommonFIDs().empty();
        Geometry* written;
        if (m_b.m_clipGeometry != nullptr) {
            written = clipped(geometry);
        } else if (processed.owner != nullptr && !writtenAgain) {
            // An owned geometry is handed over instead of copied. The entry stays in the list with
            // a null pointer, so that the positions of the others do not move and a later use of
            // this arc finds nothing to write.
            written = processed.owner.release();
            processed.geometry = nullptr;
        } else {
            written = geometry->clone();
        }
        if (written == nullptr)
            return;
        Feature* feature = resultCopy(source, layer.resultSchema);
        feature->SetGeometry(written, true);
        stamp(layer, feature, key, m_b.m_flagArcs.count(arc) != 0 ? arc : nullptr);
        layer.results.push_back(feature);
        return;
    }
}

// Joins the arcs of one key into a single geometry, checks polygons against the source shape, and
// falls back to restructFromNetPolygon when the result is missing or poor. If that gives nothing
// either, the source feature goes to the error layer.
void TopologyArcBuilder::Run::rebuildEntity(Layer& layer, const Feature* source, int key,
                                            const AlgorithmVectorT<TopoArc*>& arcs)
{
    const Geometry* original = source->GetGeometry();
    // For line layers, bit 0x8 of m_restuctSingleGeo gathers the arc lines as they are, without
    // building a topology. One line stays a line string, and several become a multi line string
    // that takes over the clones.
    const bool gatherLines = !layer.polygon && (m_b.m_restuctSingleGeo & 0x8) != 0;
    const bool hierarchy = (m_b.m_restuctSingleGeo & 0x4) != 0;
    TopologyPtr topology;
    Geometry* geometry = nullptr;
    if (!gatherLines) {
        topology.reset(Algorithm::TopologyStandardize::clone(arcs, layer.polygon));
        if (topology)
            geometry = m_b.restructGeoFromTopology(topology.get(), layer.polygon, hierarchy, hierarchy);
    } else {
        GeoVectorT<Geometries::LineString*> lines;
        for (const TopoArc* arc : arcs)
            if (arc->getLineString() != nullptr)
                lines.push_back(arc->getLineString()->clone());
        if (lines.size() == 1)
            geometry = lines[0];
        else if (lines.size() > 1)
            geometry = GeometryFactory::createMultiLineString(lines, true);
    }

    bool overlay = false;
    bool rebuild = geometry == nullptr;
    // Style bit 0x4 selects the stricter check by shapeTest and, in the rebuild, a comparison of
    // each face with the source. Otherwise a plain area check applies: with a ratio of 0.5 and a
    // source area of 100, a joined area of 40 is rebuilt and one of 60 is kept.
    if (layer.polygon && (m_b.m_restuctStyle & 0x4) != 0) {
        overlay = true;
        rebuild = rebuild || !m_b.shapeTest(geometry, original);
    } else if (layer.polygon && m_b.m_noRestuctPolygonRebuild) {
        rebuild = rebuild || area(geometry) < area(original) * m_b.m_overlayAreaRatio;
    }
    if (rebuild) {
        // After gathering lines there is no topology, and this call returns null; a key without
        // any usable line therefore ends up in the error layer.
        Geometry* rebuilt = m_b.restructFromNetPolygon(original, topology.get(), overlay);
        destroyGeometry(geometry);
        geometry = rebuilt;
    }
    // The topology has to live until the rebuild is done. Both ways of building return clones, so
    // the geometry stays valid without it.
    topology.reset();

    if (geometry == nullptr) {
        queueError(layer, source);
        return;
    }
    // The first flagged arc in the list gives the flags for the whole entity.
    const TopoArc* flagArc = nullptr;
    for (const TopoArc* arc : arcs) {
        if (m_b.m_flagArcs.count(const_cast<TopoArc*>(arc)) != 0) {
            flagArc = arc;
            break;
        }
    }
    emit(layer, source, key, geometry, flagArc);
}

// Takes over the geometry and queues it as one feature or, if it is a multi geometry of a kind to
// be split, as one feature per part. The clip geometry, if set, is applied to what is written.
void TopologyArcBuilder::Run::emit(Layer& layer, const Feature* source, int key, Geometry* geometry,
                                   const TopoArc* flagArc)
{
    Feature* feature = resultCopy(source, layer.resultSchema);
    // Stamping comes before the split, so the clones made for further parts carry the same entity
    // and flag values.
    stamp(layer, feature, key, flagArc);
    const Geometries::GeometryType type = geometry->getGeometryType();
    // Bit 0x2 splits multi polygons and bit 0x1 multi line strings. With the default 2, a multi
    // polygon of three parts gives three features, while a multi line string stays whole.
    const bool split = m_b.m_restuctSingleGeo != 0
        && ((type == Geometries::GeometryType_MultiPolygon && (m_b.m_restuctSingleGeo & 0x2) != 0)
            || (type == Geometries::GeometryType_MultiLineString && (m_b.m_restuctSingleGeo & 0x1) != 0));
    if (split) {
        GeoVectorT<Geometry*> parts;
        Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
        bool firstUsed = false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            Geometry* part = m_b.m_clipGeometry != nullptr ? clipped(parts[i]) : parts[i]->clone();
            if (part == nullptr)
                continue;
            // The first part uses the feature itself and the others use clones of it. The id -1
            // keeps a clone from carrying the same feature id as the first.
            if (i == 0) {
                feature->SetGeometry(part, true);
                layer.results.push_back(feature);
                firstUsed = true;
            } else {
                Feature* copy = feature->Clone();
                copy->SetFeatureSchema(layer.resultSchema);
                copy->SetFID(-1);
                copy->SetGeometry(part, true);
                layer.results.push_back(copy);
            }
        }
        // When the first part was clipped away, the feature was never queued and still has to be
        // destroyed. This waits until after the loop because later parts are cloned from it.
        if (!firstUsed)
            Feature::DestroyFeature(feature);
        destroyGeometry(geometry);
        return;
    }
    if (m_b.m_clipGeometry != nullptr) {
        Geometry* part = clipped(geometry);
        destroyGeometry(geometry);
        if (part == nullptr) {
            Feature::DestroyFeature(feature);
            return;
        }
        geometry = part;
    }
    feature->SetGeometry(geometry, true);
    layer.results.push_back(feature);
}

// ---- Geometry from a small topology ----------------------------------------------------------

Geometry* TopologyArcBuilder::restructGeoFromTopology(Topology* topology, bool polygon, bool includeHierarchy,
                                                      bool outHierarchy)
{
    Algorithm::TopologyEntityBuild build;
    build.setTopology(topology);
    build.setPolyEntity(polygon);
    build.setIncludeHierarchy(includeHierarchy);
    build.setOutHierarchy(outHierarchy);
    build.buildEntity();
    if (polygon && outHierarchy) {
        GeoVectorT<Geometry*> levels;
        // Levels 0 and 2 are asked for and combined. If one exists, it is the result; if both do,
        // their single parts are pooled, so one polygon on one level and two on the other give a
        // multi polygon of three.
        for (std::uint64_t level : {0ull, 2ull}) {
            Geometry* entity = build.getHierarchyEntity(level);
            if (entity != nullptr)
                levels.push_back(entity);
        }
        if (levels.size() == 1)
            return levels[0]->clone();
        if (levels.size() == 2) {
            GeoVectorT<Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(levels, parts);
            if (parts.size() == 1)
                return parts[0]->clone();
            if (!parts.empty()) {
                GeoVectorT<Geometries::Polygon*> polygons;
                for (Geometry* part : parts)
                    if (part->getGeometryType() == Geometries::GeometryType_Polygon)
                        polygons.push_back(static_cast<Geometries::Polygon*>(part->clone()));
                return GeometryFactory::createMultiPolygon(polygons, true);
            }
        }
    }
    // Reached when no hierarchy was asked for, and also when the levels gave no parts.
    const Geometry* entity = build.getEntity();
    return entity != nullptr ? entity->clone() : nullptr;
}

// Rebuilds a polygon from the faces of the topology instead of its joined rings. The faces of each
// boundary island are collected, with overlay those that lie too little inside the source are
// dropped, and the rest are cloned into one polygon or a multi polygon. Null is returned when no
// face remains.
Geometry* TopologyArcBuilder::restructFromNetPolygon(const Geometry* source, Topology* topology, bool overlay)
{
    if (source == nullptr || topology == nullptr)
        return nullptr;
    if (overlay) {
        // The operator is created on first use and kept for later entities. The source is loaded
        // once as the clip side; in the loop below just the subject side changes from face to
        // face.
        if (m_polygonSetOperator == nullptr)
            m_polygonSetOperator.reset(Algorithm::PolygonSetOperator::create());
        m_polygonSetOperator->clear();
        m_polygonSetOperator->addGeometry(source, Algorithm::PolygonSetOperator::Clip, 0);
    }
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(topology);
    standardize.setIncludeHierarchy(true);
    // The islands must be found and mapped to their faces before getNetPolygonInBoundaryIsland is
    // asked for them below.
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();

    GeoVectorT<Geometries::Polygon*> kept;
    for (Algorithm::IslandPolygon* island : standardize.getBoundaryIslands()) {
        // An island without a shell polygon or with zero area has no face worth keeping.
        const Geometries::Polygon* shell = island->getPolygonWithIsland();
        if (shell == nullptr || shell->getAera() == 0.0)
            continue;
        AlgorithmVectorT<AlgorithmVectorT<Algorithm::NetPolygon*> > groups;
        standardize.getNetPolygonInBoundaryIsland(island, groups);
        if (groups.empty())
            continue;
        for (Algorithm::NetPolygon* face : groups[0]) {
            Geometries::Polygon* shape = face->getPolygonWithIsland();
            if (shape == nullptr)
                continue;
            if (overlay) {
                m_polygonSetOperator->clearPolygon(Algorithm::PolygonSetOperator::Subject);
                m_polygonSetOperator->addGeometry(shape, Algorithm::PolygonSetOperator::Subject, 0);
                Geometry* common = m_polygonSetOperator->execute(Algorithm::PolygonSetOperator::Intersection);
                // The share of the face that lies in the source decides. With a ratio of 0.5, a
                // face of area 10 that has 4 in common is dropped and one that has 6 is kept;
                // exactly half is dropped too.
                const bool drop = common != nullptr && area(common) / area(shape) <= m_overlayAreaRatio;
                GeometryFactory::destoryGeometry(common);
                if (drop)
                    continue;
            }
            kept.push_back(shape);
        }
    }
    if (kept.empty())
        return nullptr;
    // The kept shapes are not owned here, so clones are returned. A single face stays a plain
    // polygon, which emit does not split.
    if (kept.size() == 1)
        return kept[0]->clone();
    GeoVectorT<Geometries::Polygon*> copies;
    for (Geometries::Polygon* polygon : kept)
        copies.push_back(polygon->clone());
    return GeometryFactory::createMultiPolygon(copies, true);
}

// Tells whether the joined polygon is close enough to the source to be used as it is: same
// geometry type, same number of polygons, and an area within limits. It compares counts and areas,
// not the course of the boundary.
bool TopologyArcBuilder::shapeTest(const Geometry* joined, const Geometry* source) const
{
    if (joined == nullptr || source == nullptr || joined->getGeometryType() != source->getGeometryType())
        return false;
    GeoVectorT<const Geometry*> joinedParts, sourceParts;
    Algorithm::GeometryUtil::getPureGeometry(joined, Geometries::GeometryType_Polygon, joinedParts);
    Algorithm::GeometryUtil::getPureGeometry(source, Geometries::GeometryType_Polygon, sourceParts);
    if (joinedParts.size() != sourceParts.size())
        return false;
    // Holes are compared only for a single polygon. With several parts the order may differ
    // between the two shapes, and the counts by position would say little.
    if (joinedParts.size() == 1
        && static_cast<const Geometries::Polygon*>(joinedParts[0])->getInteriorRingsCount()
            != static_cast<const Geometries::Polygon*>(sourceParts[0])->getInteriorRingsCount())
        return false;
    const double sourceArea = area(source);
    // A source without area would lead to a division by zero; it fails the test, and the caller
    // rebuilds.
    if (sourceArea == 0.0)
        return false;
    const double ratio = area(joined) / sourceArea;
    // With a ratio of 0.5 and a source area of 100, a joined area of 105 passes, while 45 and 112
    // fail. The upper limit allows for a slight growth of the shape.
    return m_overlayAreaRatio <= ratio && ratio <= 1.1;
}

} // namespace OverlayOps
} // namespace Vel
