// Reading the origin stores into the topology and the clean-up steps after
// reading.

#include <OverlayOps/DataSpatialCheck.h>

#include <OverlayOps/DataStoreExtract.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/PolygonCovertTopoArc.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <IO/StringConvert.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Vel {
namespace OverlayOps {

using Algorithm::PolygonCovertTopoArc;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;

namespace {

// The attribute of a feature whose attribute field holds no text.
const std::uint64_t kEmptyAttribute = 99999999;

// Lets unique_ptr release geometries through the factory instead of plain delete. unique_ptr does
// not call it for a null pointer.
struct GeometryDeleter {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, GeometryDeleter> GeometryHolder;

// The key of a field of the schema, the name converted to the data code
// page unless the schema holds UTF-8; -1 when the schema lacks it.
int resolveField(const FeatureSchema* schema, const char* name)
{
    if (schema == nullptr || name == nullptr || *name == '\0')
        return -1;
    if (schema->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return schema->GetFieldIndex(name);
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(name);
    // A failed conversion is looked up as an empty name, which keeps a null pointer away from the
    // schema. The converted text is freed only after the lookup has used it.
    const int key = schema->GetFieldIndex(converted != nullptr ? converted : "");
    IO::StringConvert::freeString(converted);
    return key;
}

// Resolves the names in order, drops the missing ones and un-ignores the
// fields found.
std::vector<int> resolveFields(FeatureSchema* schema, const StoreCoreVectorT<const char*>& names)
{
    // The keys keep the order of the names, and nameKeyOf joins the values in that order.
    // Reordering them would change the name keys.
    std::vector<int> keys;
    for (const char* name : names) {
        const int key = resolveField(schema, name);
        if (key < 0)
            continue;
        keys.push_back(key);
        // Undoes the blanket ignore that readOriginStore sets beforehand; a field that is not
        // reached here is not fetched.
        if (StoreCore::Field* field = schema->GetField(static_cast<std::uint64_t>(key)))
            field->SetIgnored(false);
    }
    return keys;
}

// The text of a value of the feature; "" for a missing or empty value.
std::string valueText(const Feature* feature, int key)
{
    const StoreCore::AttributeMap& values = feature->Attributemap();
    if (!values.find(key))
        return std::string();
    // The returned text has to go back through DataStoreExtract::freeString, so it is copied into
    // a string first.
    char* text = DataStoreExtract::getVariantString(values.at(key));
    std::string result = text != nullptr ? text : "";
    DataStoreExtract::freeString(text);
    return result;
}

// Decides whether the rest after a number may be disregarded. An empty rest passes; a line break
// or any other character does not.
bool onlySpaces(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return *text == '\0';
}

// The attribute read from a value text. Integer texts keep all 64 bits;
// decimal texts are rounded to the nearest integer. A text that is no
// number, or one outside the 64-bit range, gives the default attribute.
std::uint64_t attributeFromText(const std::string& text, std::uint64_t defaultAttribute)
{
    // An empty text has a value of its own and does not fall back to defaultAttribute. A text of
    // blanks only is not empty: neither parser finds a number in it, so it gives the default.
    if (text.empty())
        return kEmptyAttribute;
    const char* begin = text.c_str();
    char* end = nullptr;
    // The C library does not clear errno on success, so an old error would otherwise be taken for
    // a range error. It is reset again before strtod for the same reason.
    errno = 0;
    const long long whole = std::strtoll(begin, &end, 10);
    // Returning here keeps large integers exact, since a double holds integers exactly only up to
    // 2^53. Negative numbers wrap in the cast: "-1" becomes 18446744073709551615. For "12.6"
    // strtoll stops at the point, the rest is not blank, and the decimal path below takes over.
    if (end != begin && errno == 0 && onlySpaces(end))
        return static_cast<std::uint64_t>(whole);
    errno = 0;
    const double value = std::strtod(begin, &end);
    // The finite test is needed because strtod also accepts texts such as "inf" and "nan".
    if (end == begin || errno != 0 || !std::isfinite(value))
        return defaultAttribute;
    // Halves go away from zero: "12.5" gives 13 and "-0.5" gives -1. The range test has to come
    // before the cast, as converting a double that does not fit into long long is undefined.
    const double rounded = std::round(value);
    // 2^63 is exactly representable; the range is [-2^63, 2^63).
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        return defaultAttribute;
    return static_cast<std::uint64_t>(static_cast<long long>(rounded));
}

// The name key of a feature: the name values joined by ",", or, when that is
// empty and sub-name fields exist, ":" and the sub-name values joined by ",".
std::string nameKeyOf(const Feature* feature, const std::vector<int>& nameKeys, const std::vector<int>& subNameKeys)
{
    std::string key;
    for (std::size_t i = 0; i < nameKeys.size(); ++i) {
        if (i > 0)
            key += ',';
        key += valueText(feature, nameKeys[i]);
    }
    // Only a fully empty key leads to the sub-names. Two name fields without text give ",", which
    // is not empty, so that key stays. One empty name field with sub-names "x" and "y" gives
    // ":x,y"; the leading colon sets it apart from the name key "x,y".
    if (key.empty() && !subNameKeys.empty()) {
        key = ":";
        for (std::size_t i = 0; i < subNameKeys.size(); ++i) {
            if (i > 0)
                key += ',';
            key += valueText(feature, subNameKeys[i]);
        }
    }
    return key;
}

// The basic kind (1 points, 2 lines, 4 polygons) of a geometry type.
GeometryType basicKindOf(GeometryType type)
{
    switch (type) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint:
    case Geometries::GeometryType_MultiPointZ:
        return Geometries::GeometryType_Point;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_LineStringZ:
    case Geometries::GeometryType_LinearRingZ:
    case Geometries::GeometryType_MultiLineStringZ:
        return Geometries::GeometryType_LineString;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_PolygonZ:
    case Geometries::GeometryType_MultiPolygonZ:
        return Geometries::GeometryType_Polygon;
    default:
        // Geometry collections and other unlisted types have no single kind.
        return Geometries::GeometryType_Unknow;
    }
}

// A store without a schema counts as no polygon store, so in tesselation mode it is left to the
// main pass unless it is registered in m_tesselationStores.
bool isPolygonSchema(const DataStore* store)
{
    const FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return false;
    const GeometryType type = schema->GetGeomType();
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

// The pointers refer to the buffers of the given strings, so the strings must outlive the list and
// stay unchanged while it is in use. readOriginStores therefore passes member lists, not
// temporaries.
StoreCoreVectorT<const char*> textPointers(const std::vector<std::string>& texts)
{
    StoreCoreVectorT<const char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(text.c_str());
    return pointers;
}

// The ids to read: the selection (or all) narrowed to the geometry.
StoreCoreVectorT<int> fidsToRead(DataStore* store, const StoreCoreVectorT<int>* selection, const Geometry* geometry)
{
    // A null selection means that every feature may be read, unlike an empty one, which
    // readOriginStore has already turned away.
    if (selection == nullptr) {
        if (geometry != nullptr)
            return DataStoreExtract::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Intersects,
                                                        false);
        return store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    }
    if (geometry == nullptr)
        return *selection;
    // The intersection works on a copy, so the caller's selection stays as it is. With selection
    // {1, 2, 5} and features 2, 5 and 9 inside the geometry, 2 and 5 are read.
    StoreCoreVectorT<int> chosen = *selection;
    StoreCoreVectorT<int> inside =
        DataStoreExtract::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Intersects, false);
    StoreCoreVectorT<int> both;
    StoreTools::AggregateType type = StoreTools::AggregateType_Intersection;
    DataStoreExtract::aggregateOperate(chosen, inside, both, type);
    return both;
}

} // namespace

// ---- Free functions -----------------------------------------------------------

bool addFeatureGeometry(PolygonCovertTopoArc* converter, Topology* topology, const Feature* feature, int layerId,
                        std::uint64_t attribute, int nameId, const Geometry* clip)
{
    // False stands for a missing feature or geometry, or for a cut that gave no result. A cut
    // without parts of the right kind still gives true and simply adds nothing.
    if (feature == nullptr || feature->GetGeometry() == nullptr)
        return false;
    const Geometry* geometry = feature->GetGeometry();
    const int fid = feature->FID();
    // Declared outside the branch because the cut must live until the loop over its parts has
    // ended.
    GeometryHolder cut;
    Geometries::GeoVectorT<const Geometry*> parts;
    if (clip != nullptr) {
        cut.reset(GeosBridge::GeometryAlgo::intersection(clip, geometry));
        if (!cut)
            return false;
        // The cut keeps only the parts of the feature's own kind (a polygon
        // cut along a border may also leave lines and points).
        Algorithm::GeometryUtil::getPureGeometry(static_cast<const Geometry*>(cut.get()),
                                                 basicKindOf(geometry->getGeometryType()), parts);
    } else {
        parts.push_back(geometry);
    }
    for (const Geometry* part : parts) {
        // The converter takes precedence: when both targets are given, as in the polygon pass,
        // nothing goes to the topology directly.
        if (converter != nullptr)
            converter->addGeometry(part, fid, layerId, attribute, nameId);
        else if (topology != nullptr)
            topology->addGeometry(part, fid, layerId, attribute, nameId);
    }
    return true;
}

// Reads one store block by block and passes its features to addFeatureGeometry, giving name ids by
// way of names. The field flags of the store's schema are changed for the duration of the read and
// restored at the end.
bool readOriginStore(PolygonCovertTopoArc* converter, Topology* topology, DataStore* store,
                     const StoreCoreVectorT<int>* selection, const StoreCoreVectorT<const char*>& nameFields,
                     const StoreCoreVectorT<const char*>& subNameFields, const char* attributeField,
                     std::uint64_t defaultAttribute, int layerId, const Geometry* geometry, bool clip,
                     NameKeyMap& names, bool linkNameId, bool voidNameIdNegativeOne)
{
    if (store == nullptr)
        return false;
    // An empty selection reads nothing (never everything).
    if (selection != nullptr && selection->empty())
        return true;

    // Only the name, sub-name and attribute fields are fetched.
    FeatureSchema* schema = store->GetFeatureSchema();
    // Remembers the ignore flags as they were, for the restore after reading.
    FeatureSchema* schemaCopy = nullptr;
    std::vector<int> nameKeys, subNameKeys;
    int attributeKey = -1;
    if (schema != nullptr) {
        schemaCopy = schema->Clone();
        // Has to precede the resolveFields calls, which switch single fields back on. The other
        // way round, the wanted fields would be ignored too.
        schema->SetAttributeIgnored(true);
        nameKeys = resolveFields(schema, nameFields);
        StoreCoreVectorT<const char*> attributeList;
        if (attributeField != nullptr && *attributeField != '\0')
            attributeList.push_back(attributeField);
        const std::vector<int> attributeKeys = resolveFields(schema, attributeList);
        if (!attributeKeys.empty())
            attributeKey = attributeKeys.front();
        subNameKeys = resolveFields(schema, subNameFields);
    }

    // New ids continue from the size of the map, so stores sharing one map get distinct ids: with
    // three names present the next id is 3. An empty name set to -1 below keeps its entry and
    // still counts, so no id is given out twice.
    int nextNameId = static_cast<int>(names.size());
    const StoreCoreVectorT<int> fids = fidsToRead(store, selection, geometry);
    const Geometry* clipGeometry = clip ? geometry : nullptr;

    std::size_t featuresRead = 0;
    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(store);
    reader.setFilterSelection(fids);
    reader.resetReading(false);
    StoreCoreVectorT<int> blockFids;
    // With no ids to read the reader is not asked at all, and the final comparison of 0 with 0
    // reports success.
    while (!fids.empty() && reader.getNextBlock(blockFids, features)) {
        for (Feature* feature : features) {
            if (feature == nullptr)
                continue;
            // Counted before the geometry test, so a feature that was read but has no geometry is
            // not reported as a failure.
            ++featuresRead;
            if (feature->GetGeometry() == nullptr)
                continue;
            int nameId = -1;
            // Without resolved name fields no key is built: names is left alone, the feature keeps
            // name id -1, and sub-name fields alone have no effect.
            if (!nameKeys.empty()) {
                const std::string key = nameKeyOf(feature, nameKeys, subNameKeys);
                auto found = names.find(key);
                if (found == names.end())
                    found = names.insert(std::make_pair(key, nextNameId++)).first;
                // The key has entered the map by now even if ids are not linked to arcs, so the
                // caller still receives the list of names. Features with an empty key get -1 here
                // when voidNameIdNegativeOne is set, matching the map entry changed after the
                // loop.
                if (linkNameId && !(voidNameIdNegativeOne && key.empty()))
                    nameId = found->second;
            }
            const std::uint64_t attribute =
                attributeKey >= 0 ? attributeFromText(valueText(feature, attributeKey), defaultAttribute)
                                  : defaultAttribute;
            addFeatureGeometry(converter, topology, feature, layerId, attribute, nameId, clipGeometry);
        }
    }
    reader.reset();

    // Done after the loop so that the recorded list shows -1 for the empty name, just as its
    // features do.
    if (voidNameIdNegativeOne) {
        auto empty = names.find(std::string());
        if (empty != names.end())
            empty->second = -1;
    }
    // There is no return between the cloning and this point. An early exit added in between would
    // leave the store's fields ignored and the clone undeleted.
    if (schemaCopy != nullptr) {
        schema->RestoreFieldIgnoreFlagWithClone(schemaCopy);
        FeatureSchema::DestroyFeatureSchema(schemaCopy);
    }
    // Ids that were selected but gave no feature are a partial failure.
    return featuresRead == fids.size();
}

// Gives a new copy of the name, which the caller must release with delete[]. The type is the index
// into the table, so 4 gives "GeometryType_Polygon"; numbers outside 0 to 8 give null.
char* getGeometryTypeName(int type)
{
    static const char* const kNames[] = {
        "GeometryType_Unknow",         "GeometryType_Point",           "GeometryType_LineString",
        "GeometryType_LinearRing",     "GeometryType_Polygon",         "GeometryType_MultiPoint",
        "GeometryType_MultiLineString", "GeometryType_MultiPolygon",   "GeometryType_GeometryCollection",
    };
    if (type < 0 || type > 8)
        return nullptr;
    const char* name = kNames[type];
    char* copy = new char[std::strlen(name) + 1];
    std::strcpy(copy, name);
    return copy;
}

// ---- Building -------------------------------------------------------------------

bool DataSpatialCheck::storeSelection(DataStore* store, StoreCoreVectorT<int>& selection, bool& hasSelection) const
{
    auto registered = m_fidFilters.find(store);
    hasSelection = registered != m_fidFilters.end();
    if (!hasSelection)
        return true;
    selection = registered->second;
    return !selection.empty();
}

// Splits the stores into two groups that do not overlap, so in tesselation mode a store is read in
// one of the two passes and not in both.
bool DataSpatialCheck::isPolygonPassStore(DataStore* store) const
{
    return isPolygonSchema(store) || m_tesselationStores.count(store) != 0;
}

bool DataSpatialCheck::readOriginStores(PolygonCovertTopoArc* converter, const Geometry* geometry, bool clip,
                                        bool polygonPass)
{
    const StoreCoreVectorT<const char*> nameFields = textPointers(m_nameFields);
    const StoreCoreVectorT<const char*> subNameFields = textPointers(m_subNameFields);
    NameKeyMap sharedNames;
    bool complete = true;
    // The position in m_originStores is the layer id. Skipped stores still use up their position:
    // with a null store in the middle of three, the others keep the ids 0 and 2.
    for (std::size_t index = 0; index < m_originStores.size(); ++index) {
        DataStore* store = m_originStores[index];
        if (store == nullptr)
            continue;
        // In tesselation mode the polygon pass reads the polygon stores and
        // the main pass the others.
        if (m_tesselationMode && isPolygonPassStore(store) != polygonPass)
            continue;
        StoreCoreVectorT<int> selection;
        bool hasSelection = false;
        if (!storeSelection(store, selection, hasSelection))
            continue;
        const int layerId = static_cast<int>(index);
        NameKeyMap layerNames;
        // With one map per layer, ids start at 0 in each layer and equal names in two layers are
        // unrelated. With the shared map, equal names get the same id across the stores of this
        // call, and the list recorded for a later layer also holds the names of earlier ones.
        NameKeyMap& names = m_distinguishLayerIdOfNameId ? layerNames : sharedNames;
        // A store that could not be read completely only lowers the result; the remaining stores
        // are still read.
        if (!readOriginStore(converter, m_topology.get(), store, hasSelection ? &selection : nullptr, nameFields,
                             subNameFields, m_attributeField.c_str(), 0, layerId, geometry, clip, names,
                             m_linkNameIdToArc, m_voidNameIdNegativeOne))
            complete = false;
        recordLayerNameList(layerId, names);
    }
    return complete;
}

// The polygon pass of tesselation mode: polygons are gathered in a converter, turned into arcs
// there, and the arcs are then moved into the topology. The other stores follow in the main pass
// of buildTopology.
bool DataSpatialCheck::creatTopoFromPolygonFeatures(const Geometry* geometry, bool clip)
{
    if (m_topology == nullptr)
        return false;
    PolygonCovertTopoArc* converter = PolygonCovertTopoArc::create();
    converter->setParameters(m_topologyParameters);
    const bool complete = readOriginStores(converter, geometry, clip, true);
    // Runs once, after the stores of this pass were read, so the arcs come from the polygons of
    // all these layers together.
    converter->split();
    Algorithm::AlgorithmVectorT<TopoArc*>& arcs = converter->getResult();
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        m_topology->addTopoArc(arc, false, -1, -1);
    }
    // The topology owns the arcs now (or deleted the degenerate ones).
    arcs.clear();
    PolygonCovertTopoArc::destroy(converter);
    return complete;
}

// Frames the full extents of the stores; fid filters and the query geometry do not narrow it. It
// relies on buildTopology having created the topology, as it does not test for null.
void DataSpatialCheck::addBoundingBox()
{
    Geometries::Envelope extent;
    for (DataStore* store : m_originStores) {
        if (store == nullptr)
            continue;
        const Geometries::Envelope storeExtent = store->GetExtent(false);
        if (!storeExtent.isValid())
            continue;
        const bool single = storeExtent.getMinX() == storeExtent.getMaxX() &&
                            storeExtent.getMinY() == storeExtent.getMaxY();
        // An extent of a single point may stem from a store without features and would then
        // stretch the frame to a place where nothing lies. A store with one real point has the
        // same kind of extent, so the feature count decides.
        if (single && store->GetFeatureCount(true) == 0)
            continue;
        extent.expandToInclude(storeExtent);
    }
    if (!extent.isValid())
        return;
    GeometryHolder box(extent.toPolygon());
    // The ids -1 mark the frame as belonging to no layer, feature or name.
    if (box)
        m_topology->addGeometry(box.get(), -1, -1, 0, -1);
}

// Fixed order: read the input, add the frame, run the topology steps, relate the names, break the
// arcs. A partial read does not stop it; the topology is still built from what was read, and only
// the result says so. Without stores it returns at once and leaves an existing topology as it was.
bool DataSpatialCheck::buildTopology(const Geometry* geometry, bool clip, const std::function<void()>& inputRead)
{
    if (m_originStores.empty())
        return false;
    if (m_topology != nullptr)
        m_topology->clear(false);
    else
        m_topology.reset(Topology::createTopology());
    // Set for a new and a reused topology alike, and before any geometry is added.
    setTopoParameters();

    // When the build intersects the arcs, that step rebuilds the indexes the
    // input would otherwise fill one entry at a time.
    if (m_topoProcessType & Algorithm::kStepArcIntersections)
        m_topology->beginBuildInput();
    bool complete = true;
    if (m_tesselationMode && !creatTopoFromPolygonFeatures(geometry, clip))
        complete = false;
    // A null converter sends the geometries straight into the topology. Outside tesselation mode
    // this one pass reads every store, polygons included.
    if (!readOriginStores(nullptr, geometry, clip, false)) {
        StoreCore::LastError::setIfNone("topology build", "not every selected feature of the layers could be read");
        complete = false;
    }
    // Called once the stores are read but before the frame and the topology steps; an empty
    // function is skipped.
    if (inputRead)
        inputRead();
    if (m_boundingBox)
        addBoundingBox();
    m_topology->endBuildInput();
    buildUserTopo();
    // Relating by value wins when both flags are set.
    if (m_valueNameIds)
        relateOriginalNameValue(true);
    else if (m_sortedNameIds)
        relateOriginalNameValue(false);
    // Comes after the steps and the name relation, so it cuts the arcs as those have left them.
    breakArcWithPoint();
    return complete;
}

// Turns the envelope into a rectangle and builds with that as the geometry. The rectangle is owned
// here and freed when the build has returned.
bool DataSpatialCheck::buildTopology(const Geometries::Envelope& envelope, bool clip)
{
    // An envelope without positive width, also one with NaN bounds, means no spatial limit. Then
    // clip has no effect either, as there is no geometry to cut with.
    if (!(envelope.getMaxX() > envelope.getMinX()))
        return buildTopology(static_cast<const Geometry*>(nullptr), clip);
    Geometries::GeoVectorT<Geometries::Point> corners;
    corners.push_back(Geometries::Point(envelope.getMinX(), envelope.getMinY()));
    corners.push_back(Geometries::Point(envelope.getMaxX(), envelope.getMinY()));
    corners.push_back(Geometries::Point(envelope.getMaxX(), envelope.getMaxY()));
    corners.push_back(Geometries::Point(envelope.getMinX(), envelope.getMaxY()));
    // Repeats the first corner, because a linear ring has to be closed.
    corners.push_back(Geometries::Point(envelope.getMinX(), envelope.getMinY()));
    GeometryHolder box(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(corners), true));
    return buildTopology(box.get(), clip);
}

// Shared by buildTopology and simplifyTopoArc, so both run the same selection of steps.
void DataSpatialCheck::buildUserTopo()
{
    if (m_topology == nullptr)
        return;
    // Bits above the steps select nothing.
    m_topology->dealNodeArcTopology(static_cast<std::uint16_t>(m_topoProcessType & Algorithm::kStepsAll));
}

// Adds one store to a topology given by the caller, outside the list of origin stores. No
// attribute field is named, so every feature gets the given attribute.
bool DataSpatialCheck::insertTopologyData(Topology* topology, DataStore* store,
                                          const StoreCoreVectorT<int>* selection,
                                          const StoreCoreVectorT<const char*>& nameFields, int layerId,
                                          std::uint64_t attribute, const Geometry* geometry, bool clip,
                                          bool linkNameId)
{
    if (store == nullptr)
        return false;
    // The map lives for this call only: name ids start at 0 each time, so equal ids from two calls
    // do not imply equal names.
    NameKeyMap names;
    return readOriginStore(nullptr, topology, store, selection, nameFields, StoreCoreVectorT<const char*>(), "",
                           attribute, layerId, geometry, clip, names, linkNameId, false);
}

} // namespace OverlayOps
} // namespace Vel
