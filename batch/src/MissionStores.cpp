/*
 * Opens the input stores of a mission, creates its outputs and puts finished outputs in place. An
 * element is first resolved to a path and layer, then matched against the names on disk, and only
 * then opened or created. Database layers and shapefiles are written under staged names, so
 * finishMissionOutput has to release the stores and then commit or abandon the staging group.
 * Reasons for failure travel through StoreCore::LastError, while functions return null, false or a
 * list with gaps.
 */
#include <TaskRunner/MissionStores.h>

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/WorkingFiles.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreTools/StagedOutput.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/DatabasePath.h>
#include <StoreCore/LastError.h>
#include <StoreCore/SpatialLayerMeta.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace Vel {
namespace TaskRunner {

using StoreCore::DataStore;
using StoreCore::FeatureSchema;

namespace {

bool endsWithShp(const std::string& path)
{
    return path.size() >= 4 && toLowerString(path.substr(path.size() - 4)) == ".shp";
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The path must end in a four-character extension, which is cut off here. For process 812,
// "/d/nodes.shp" becomes "/d/nodes_velold812.shp"; the process number keeps concurrent runs from
// using the same name.
std::string asideShapefilePath(const std::string& path)
{
    return path.substr(0, path.size() - 4) + "_velold" + std::to_string(::getpid()) + ".shp";
}

// The template's store type, unless the path plainly names the other kind
// of store: a layer is never written as a shapefile under a database's name
// nor into a database named like a shapefile.
StoreCore::DatastoreType outputStoreType(DataStore* templateStore, const std::string& path)
{
    if (isDatabasePath(path))
        return StoreCore::DatastoreType_Sqlite;
    if (endsWithShp(path))
        return StoreCore::DatastoreType_SHP;
    // Reached only when the path is of neither kind. The connection is used unchecked, so callers
    // must have tested it for null, as both callers here do.
    return templateStore->GetConnection()->GetDatastoreType();
}

// Lists the fields by ascending key. Keys may have gaps, for which GetField gives null, so the
// loop runs up to the highest key instead of the field count. A null or empty schema gives an
// empty list.
std::vector<StoreCore::Field*> fieldsInOrder(const FeatureSchema* schema)
{
    std::vector<StoreCore::Field*> fields;
    if (schema == nullptr || schema->GetFieldCount() == 0)
        return fields;
    for (uint64_t key = 0; key <= schema->GetMaxKey(); ++key) {
        if (StoreCore::Field* field = schema->GetField(key))
            fields.push_back(field);
    }
    return fields;
}

// The output the element names, its case resolved as on disk; false when
// it names none or several stores match it.
bool resolveMissionOutput(const MissionElement* element, const std::string& base, int index,
    OutputStoreReference& out)
{
    out = resolveOutputStoreReference(element, base, index);
    // An empty layer is how resolveOutputStoreReference says that the element names no output.
    if (out.layer.empty())
        return false;
    std::string found;
    const StorePathLookup lookup = lookUpMissionStorePath(out.path, found);
    if (lookup == StorePathLookup::Ambiguous)
        return false;
    // The name found on disk replaces the written one, so "Roads.shp" addresses an existing
    // "roads.shp". A file's layer is named after the file and has to follow it; a database layer
    // keeps the name from the element.
    if (lookup == StorePathLookup::IgnoringCase) {
        out.path = found;
        if (out.kind == StoreKind::File)
            out.layer = referenceFileTitle(found);
    }
    return true;
}

// Logs what the staging group's clean-ups did (an interrupted replacement
// finished or undone, leftovers of killed runs removed).
void logStagingMessages(StoreTools::StagedOutput& staging)
{
    for (const std::string& line : staging.takeMessages())
        writeMissionLogLine(line);
}

// A staging call that gave no name: its reason (another process holding the
// output's lock, among others) is the cause of the failure.
bool stagingFailed(StoreTools::StagedOutput& staging, DataStore*& store)
{
    // Always returns false with a null store, so callers can return its result directly.
    logStagingMessages(staging);
    StoreCore::LastError::set(staging.lastError());
    store = nullptr;
    return false;
}

} // namespace

StorePathLookup lookUpMissionStorePath(const std::string& path, std::string& found)
{
    std::string message;
    // "a.sqlite;roads" is looked up as a layer within a database, while a path without ';' is
    // looked up as a store of its own.
    const StorePathLookup result = isDatabasePath(path) && path.find(';') != std::string::npos
        ? lookUpDatabaseLayerPath(path, found, message)
        : lookUpStorePath(path, found, message);
    // A match in another case is worth a line; several matches are the
    // cause of the failure that follows.
    if (result == StorePathLookup::IgnoringCase)
        writeMissionLogLine(message);
    else if (result == StorePathLookup::Ambiguous)
        StoreCore::LastError::set(message);
    return result;
}

// The returned string is the value of the element's first attribute, not a sign of success: it is
// also returned when the open failed, and is empty when the element has no attributes. Callers
// must test store to learn whether the input is open.
std::string openIndexedMissionInputStore(const MissionElement* element, DataStore*& store, const std::string& base,
    int index)
{
    store = nullptr;
    InputStoreReference reference;
    if (!resolveInputStoreReference(element, base, index, reference)) {
        // An error that is already set is kept, as it is likely to be closer to the cause than
        // this general one.
        StoreCore::LastError::setIfNone("图层元素 " + elementName(element), "未指明可打开的图层");
        return std::string();
    }
    // The reason of a failed open is the provider's when it gave one; a
    // reason held from before stays when the store opens.
    const std::string heldError = StoreCore::LastError::take();
    // A DataSource holds XML here, not a path, so there is nothing to look up on disk.
    if (!reference.dataSource) {
        std::string found;
        if (lookUpMissionStorePath(reference.path, found) == StorePathLookup::Ambiguous)
            return std::string();
        reference.path = found;
    }
    // The arguments differ in position: a DataSource passes its XML first and the base second, a
    // file passes null first and its resolved path second.
    StoreCore::SpatialDataStore* opened = reference.dataSource
        ? OverlayOps::DataStoreImport::loadDataStoreFromXML(reference.path.c_str(), base.c_str(),
            reference.editable, reference.openShared, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII)
        : OverlayOps::DataStoreImport::loadDataStoreFromXML(nullptr, reference.path.c_str(), reference.editable,
            reference.openShared, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII);
    store = dynamic_cast<DataStore*>(opened);
    if (store != nullptr)
        StoreCore::LastError::set(heldError);
    else if (!StoreCore::LastError::has())
        StoreCore::LastError::set("输入图层 " + (reference.dataSource ? std::string("（数据源）") : reference.path),
            "无法打开");
    const rapidxml::xml_attribute<char>* first = element->first_attribute();
    return first != nullptr ? std::string(first->value(), first->value_size()) : std::string();
}

std::string openMissionInputStore(const MissionElement* element, DataStore*& store, const std::string& base)
{
    // An index of -1 leaves the names without a number.
    return openIndexedMissionInputStore(element, store, base, -1);
}

// Builds the message for a mission without a usable input and tells an empty list apart from
// inputs that all failed. Null elements may be in the list, since layerElementText has a text for
// them.
std::string noInputOpened(const std::string& where, const std::vector<const MissionElement*>& elements)
{
    if (elements.empty())
        return where + ": 没有输入图层元素";
    std::string names;
    for (const MissionElement* element : elements)
        names += (names.empty() ? "" : "、") + layerElementText(element);
    return where + ": 没有一个输入图层能打开（" + names + "）";
}

// Opens the child elements in document order. With keepNull a failed input leaves a null in its
// place, so positions still match the elements; without it the list holds only opened stores and
// positions may shift. The caller has to release the stores.
DataStoreList openMissionInputStores(const MissionElement* list, const std::string& base, bool keepNull)
{
    DataStoreList stores;
    if (list == nullptr)
        return stores;
    MissionReport::noteAllAsked(list);
    for (const MissionElement* child = list->first_node(); child != nullptr; child = child->next_sibling()) {
        // Comments and text between the elements are skipped and take no position, even with
        // keepNull.
        if (child->type() != rapidxml::node_element)
            continue;
        DataStore* store = nullptr;
        openMissionInputStore(child, store, base);
        if (store != nullptr || keepNull)
            stores.push_back(store);
    }
    return stores;
}

// Creates one output with the template's structure. A null element returns false without setting
// an error or touching store. After success the data may still lie under a staged name, so the
// staging group must outlive the store and be committed once the store is released.
bool createMissionOutputStore(DataStore* templateStore, const MissionElement* element, const std::string& base,
    DataStore*& store, Geometries::GeometryType geometryType, FeatureSchema* schema, int index,
    StoreTools::StagedOutput& staging)
{
    if (element == nullptr)
        return false;
    if (templateStore == nullptr || templateStore->GetConnection() == nullptr)
        return StoreCore::LastError::fail("输出 " + layerElementText(element), "没有作模板的输入图层");
    OutputStoreReference out;
    if (!resolveMissionOutput(element, base, index, out)) {
        StoreCore::LastError::setIfNone("输出图层元素 " + elementName(element), "未指明输出图层");
        return false;
    }
    // The output is written under a temporary name beside the old one (an
    // output that names its own input included) and takes its place only
    // when the mission commits it.
    const StoreCore::DatastoreType type = outputStoreType(templateStore, out.path);
    // For a database the temporary name is that of a layer inside the real file, so the path is
    // passed on unchanged and only the layer differs.
    if (out.kind == StoreKind::Database || type == StoreCore::DatastoreType_Sqlite) {
        const std::string layer = staging.stageSqliteLayer(toNativePath(out.path), out.layer);
        if (layer.empty())
            return stagingFailed(staging, store);
        logStagingMessages(staging);
        return createStoreLikeSource(templateStore, out.path, layer, store, geometryType, schema);
    }
    // Only a ".shp" path gets a staged file name; a path of neither kind is created under its own
    // name.
    if (!endsWithShp(out.path))
        return createStoreLikeSource(templateStore, out.path, out.layer, store, geometryType, schema);
    const std::string path = staging.stageShapefile(toNativePath(out.path));
    if (path.empty())
        return stagingFailed(staging, store);
    logStagingMessages(staging);
    // A shapefile's layer is named after its file, so the layer is taken from the staged path and
    // not from out.layer.
    return createStoreLikeSource(templateStore, path, referenceFileTitle(path), store, geometryType, schema);
}

// Returns false only when a lock was refused, with the reason in LastError. An element that names
// no output counts as nothing to lock and gives true; createMissionOutputStore resolves it the
// same way and reports that failure.
bool lockMissionOutputStore(const MissionElement* element, const std::string& base, int index,
    StoreTools::StagedOutput& staging)
{
    OutputStoreReference out;
    if (element == nullptr || !resolveMissionOutput(element, base, index, out))
        return true;
    bool locked = true;
    if (out.kind == StoreKind::Database || isDatabasePath(out.path))
        locked = staging.lockSqliteLayer(toNativePath(out.path), out.layer);
    else if (endsWithShp(out.path))
        locked = staging.lockShapefile(toNativePath(out.path));
    if (!locked)
        StoreCore::LastError::set(staging.lastError());
    return locked;
}

// Pairs the n-th child element with the n-th template and stops when either runs out: three
// templates and two elements give two stores. A failed output stays in the list as null to keep
// the pairing, and all outputs share the one staging group.
DataStoreList createMissionOutputStores(const DataStoreList& templates, const MissionElement* list,
    const std::string& base, Geometries::GeometryType geometryType, StoreTools::StagedOutput& staging)
{
    DataStoreList stores;
    if (templates.size() == 0 || list == nullptr)
        return stores;
    MissionReport::noteAllAsked(list);
    size_t i = 0;
    for (const MissionElement* child = list->first_node(); child != nullptr && i < templates.size();
         child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        DataStore* store = nullptr;
        if (!createMissionOutputStore(templates[i], child, base, store, geometryType, nullptr, -1, staging))
            store = nullptr;
        stores.push_back(store);
        ++i;
    }
    return stores;
}

// Creates a store after the template, with an optional schema and geometry type of its own. The
// caller keeps its schema: changes are made to a clone that is destroyed here.
bool createStoreLikeSource(DataStore* templateStore, const std::string& path, const std::string& layer,
    DataStore*& store, Geometries::GeometryType geometryType, FeatureSchema* schema)
{
    store = nullptr;
    if (templateStore == nullptr || templateStore->GetConnection() == nullptr)
        return false;
    ensureParentDirectory(path);
    FeatureSchema* clone = schema != nullptr ? schema->Clone() : nullptr;
    // A given geometry type needs a schema to carry it, so the template's is cloned when the
    // caller passed none. With neither a schema nor a type the clone stays null.
    if (geometryType != Geometries::GeometryType_Unknow && templateStore->GetFeatureSchema() != nullptr) {
        if (clone == nullptr)
            clone = templateStore->GetFeatureSchema()->Clone();
        clone->SetGeomType(geometryType);
    }
    const StoreCore::DatastoreType type = outputStoreType(templateStore, path);
    store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(templateStore, path.c_str(), layer.c_str(), type,
        true, type == StoreCore::DatastoreType_Sqlite, clone);
    // Runs before the result is tested, so the clone is freed when the creation failed too.
    FeatureSchema::DestroyFeatureSchema(clone);
    if (store == nullptr)
        StoreCore::LastError::setIfNone("输出 " + path + (type == StoreCore::DatastoreType_Sqlite ? ";" + layer : ""),
            "无法创建");
    return store != nullptr;
}

// Creates the point store a node element names, replacing an existing shapefile. Null means that
// the element names no path, the old files could not be moved or the creation failed.
DataStore* createStoreFromSchemaNode(const MissionElement* element, const std::string& base)
{
    if (element == nullptr)
        return nullptr;
    const std::string path = resolveNodeDataPath(element, base);
    if (path.empty())
        return nullptr;
    // Only an existing shapefile has to be moved out of the way; other paths go straight to
    // creation.
    if (!endsWithShp(path) || !fileExists(path))
        return createUserPointStoreAtPath(path);
    // The old set goes aside and is dropped only once the new layer exists.
    const std::string aside = asideShapefilePath(path);
    // Files left under the aside name would block the move, so they are removed first. If the move
    // still fails, nothing is created.
    deleteShapefileSet(aside);
    if (!moveShapefileSet(path, aside, true))
        return nullptr;
    DataStore* store = createUserPointStoreAtPath(path);
    // On failure the old set is moved back to its name, so a failed creation does not cost the
    // user the earlier layer.
    if (store != nullptr)
        deleteShapefileSet(aside);
    else
        moveShapefileSet(aside, path, true);
    return store;
}

DataStore* createUserPointStoreAtPath(const std::string& path)
{
    return createUserPointStore(path, referenceFileTitle(path));
}

// Builds a schema with three fields under the keys 0 to 2: the primary key, the text field "userf"
// of width 32 and the geometry. The returned store may be null and belongs to the caller.
DataStore* createUserPointStore(const std::string& path, const std::string& layer)
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("nodeFeatureSchema");
    schema->SetStringEncoding(StoreCore::Encoding_ASCII);
    schema->SetGeomType(Geometries::GeometryType_Point);
    // The key and geometry names come from SpatialLayerMeta and are used twice each, for the field
    // and for the schema's column entry, which must agree.
    const char* fidName = StoreCore::SpatialLayerMeta::GetSpatialTableOfFIDField();
    const char* geometryName = StoreCore::SpatialLayerMeta::GetSpatialTableOfGeometryField();
    StoreCore::Field* fid = StoreCore::Field::CreateField(fidName, "", StoreCore::DataType_Int32, 10, 0, "");
    fid->SetPrimaryKey(true);
    fid->SetNotNULL(true);
    schema->AddField(0, fid, true);
    schema->SetFIDColumn(fidName);
    schema->AddField(1, StoreCore::Field::CreateField("userf", "", StoreCore::DataType_String, 32, 0, ""), true);
    schema->AddField(2, StoreCore::Field::CreateField(geometryName, "", StoreCore::DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn(geometryName);

    // There is no template to ask here, so the path alone decides: whatever is not an SQLite path
    // becomes a shapefile.
    const StoreCore::DatastoreType type
        = StoreCore::DatabasePath::isSqlite(path) ? StoreCore::DatastoreType_Sqlite : StoreCore::DatastoreType_SHP;
    ensureParentDirectory(path);
    DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(type, path.c_str(), layer.c_str(),
        schema, "", StoreCore::SpatialReferenceType_Uknown, true, false);
    FeatureSchema::DestroyFeatureSchema(schema);
    return store;
}

// The result matters for outputs: false means the last saves failed, and finishMissionOutput then
// refuses to commit. The store must not be used afterwards.
bool releaseDataStore(DataStore* store)
{
    return OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
}

// The pointers stay in the list after their release, so the caller must clear it or stop using it.
void releaseDataStores(DataStoreList& stores)
{
    for (DataStore* store : stores)
        releaseDataStore(store);
}

// Keeps the order but not the positions: a, null, b becomes a, b. The stores are shared with the
// source list, so they may be released through only one of the two.
DataStoreList compactDataStoreList(const DataStoreList& stores)
{
    DataStoreList result;
    for (DataStore* store : stores) {
        if (store != nullptr)
            result.push_back(store);
    }
    return result;
}

// An empty list, a null store or a store without a schema gives false; a single store with a
// schema gives true.
bool haveSameGeometryType(const DataStoreList& stores)
{
    if (stores.size() == 0 || stores[0] == nullptr || stores[0]->GetFeatureSchema() == nullptr)
        return false;
    const Geometries::GeometryType type = stores[0]->GetFeatureSchema()->GetGeomType();
    for (DataStore* store : stores) {
        if (store == nullptr || store->GetFeatureSchema() == nullptr
            || store->GetFeatureSchema()->GetGeomType() != type)
            return false;
    }
    return true;
}

// Compares the fields pairwise in key order, not the keys themselves: keys 0 and 2 match keys 0
// and 1 if the fields are equal. Two stores without fields count as the same.
bool haveSameFields(DataStore* first, DataStore* second)
{
    if (first == nullptr || second == nullptr)
        return false;
    const std::vector<StoreCore::Field*> a = fieldsInOrder(first->GetFeatureSchema());
    const std::vector<StoreCore::Field*> b = fieldsInOrder(second->GetFeatureSchema());
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(*a[i] == *b[i]))
            return false;
    }
    return true;
}

// Ends an input and output pair. Both of the caller's pointers are null afterwards, whatever the
// outcome. True means that the mission succeeded, the output was saved and the commit went
// through.
bool finishMissionOutput(DataStore*& input, DataStore*& output, StoreTools::StagedOutput& staging,
    bool missionSucceeded)
{
    // Nothing may hold the old or the new data while it is replaced.
    releaseDataStore(input);
    // The output's last saves happen as it is released (the headers of a
    // shapefile, the commit of a database): an output whose release failed
    // is incomplete and must not replace the old one.
    const bool saved = releaseDataStore(output);
    input = nullptr;
    output = nullptr;
    if (missionSucceeded && saved)
        return staging.commit();
    // Reached when the mission failed or the last save did; the staged data is given up and the
    // old output is not replaced.
    staging.abandon();
    return false;
}

std::string storeLayerName(StoreCore::DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    // A std::string must not be built from a null pointer, so a missing store or name becomes an
    // empty string.
    return name != nullptr ? name : "";
}

} // namespace TaskRunner
} // namespace Vel
