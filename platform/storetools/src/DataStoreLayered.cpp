// A store split into one new layer per value of its fields, written beside
// it on its own connection.

#include <StoreTools/DataStoreFilter.h>

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/StagedOutput.h>

#include "StorePathTitle.h"
#include "StoreRead.h"

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <IO/StringConvert.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace StoreTools {

using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr uint64_t kLayeredBlock = 2048;
const char* const kLayeredSubject = "layers by field value";

// A text in the store's code page as UTF-8 (file and layer names are
// UTF-8); as it stands when it does not convert.
std::string layeredUtf8Of(const DataStore& store, const std::string& text)
{
    if (store.GetFeatureSchema()->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return text;
    char* converted = IO::StringConvert::convertAscii_To_UTF8(text.c_str());
    const std::string utf8 = converted != nullptr ? converted : text;
    IO::StringConvert::freeString(converted);
    return utf8;
}

// A UTF-8 text in the store's code page; empty when it does not convert.
std::string layeredLocalOf(const DataStore& store, const char* utf8)
{
    if (store.GetFeatureSchema()->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return utf8;
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(utf8);
    const std::string local = converted != nullptr ? converted : "";
    IO::StringConvert::freeString(converted);
    return local;
}

// A value made a name part that stays one file in the store's folder:
// separators, characters no file name of other systems takes, control
// characters and a dot beside a dot or at the start become "_". The
// values of several fields are joined by "_".
std::string layeredSafeName(const std::string& value)
{
    std::string name;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool dotRun = c == '.' && (i == 0 || value[i - 1] == '.' || (i + 1 < value.size() && value[i + 1] == '.'));
        const bool unsafe = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<'
            || c == '>' || c == '|' || c == ',' || static_cast<unsigned char>(c) < 0x20;
        name += dotRun || unsafe ? '_' : c;
    }
    return name;
}

// Whether the connection holds a layer of the name already (a database) or
// its folder a shapefile of it.
bool layeredNameTaken(StoreCore::Connection* connection, const std::string& folder, const std::string& name)
{
    if (!connection->IsDB()) {
        std::error_code error;
        const std::string stem = folder + "/" + name;
        return std::filesystem::exists(stem + ".shp", error) || std::filesystem::exists(stem + ".dbf", error);
    }
    const std::string heldError = LastError::text();
    DataStore* existing = DataStoreImport::importDataStore(connection, name.c_str());
    const bool taken = existing != nullptr;
    DataStoreImport::releaseDataStoreAndConnection(existing, false);
    LastError::set(heldError);
    return taken;
}

// One class of features: the name part its values give and its ids.
struct LayeredClass {
    std::string name;
    std::vector<int> ids;
};

// Writes each class into a new layer named after the store's layer and the
// class (or the class alone), all staged and moved into place together
// once every one is written: a split either replaces every layer it names
// or leaves the connection as it was.
bool layeredWrite(DataStore* store, const std::vector<LayeredClass>& classes, bool keepLayerName,
    bool dropWithoutGeometry, bool replace)
{
    StoreCore::Connection* connection = store->GetConnection();
    const char* place = connection->GetConnectionString();
    const std::string connectionText = place != nullptr ? place : "";
    std::string folder = connectionText;
    const std::size_t separator = folder.find_last_of("\\/");
    folder = separator == std::string::npos ? "." : folder.substr(0, separator);
    const bool database = connection->IsDB();
    const std::string layer = store->GetLayerName() != nullptr ? store->GetLayerName() : storeFileTitle(connectionText);

    StagedOutput staging;
    std::set<std::string> names;
    for (const LayeredClass& group : classes) {
        std::vector<int> ids = group.ids;
        if (dropWithoutGeometry) {
            ids.clear();
            StoreRead::read(store, group.ids, {}, true, [&](const StoreCore::Feature& feature) {
                if (feature.GetGeometry() != nullptr)
                    ids.push_back(feature.FID());
            });
        }
        // A class left with no feature makes no layer: every layer written
        // holds what it is named after.
        if (ids.empty())
            continue;
        const std::string name = keepLayerName ? layer + "_" + group.name : group.name;
        if (!names.insert(name).second)
            return LastError::fail(kLayeredSubject, "two values give the layer name " + name);
        if (!replace && layeredNameTaken(connection, folder, name))
            return LastError::fail(kLayeredSubject, "a layer " + name + " is there already");
        std::string path;
        std::string created;
        if (database) {
            created = staging.stageSqliteLayer(connectionText, name);
            path = connectionText;
        } else {
            path = staging.stageShapefile(folder + "/" + name + ".shp");
            created = storeFileTitle(path);
        }
        if (created.empty() || path.empty())
            return LastError::fail(name, staging.lastError().empty() ? "the layer cannot be staged" : staging.lastError());
        DataStore* output = DataStoreSetup::createConnectionAndDataStore(store, path.c_str(), created.c_str(),
            database ? connection->GetDatastoreType() : StoreCore::DatastoreType_SHP, true, false, nullptr);
        if (output == nullptr) {
            LastError::setIfNone(name, "the layer cannot be created");
            return false;
        }
        StoreCoreVectorT<int> list;
        for (int id : ids)
            list.push_back(id);
        const bool copied = DataStoreSetup::convertDataStore(store, list, output, kLayeredBlock);
        // A layer whose writes fail as it is released is not complete.
        const bool released = DataStoreImport::releaseDataStoreAndConnection(output, true);
        if (!copied || !released) {
            LastError::setIfNone(name, "the layer could not be written");
            return false;
        }
    }
    if (!staging.empty() && !staging.commit())
        return LastError::fail(kLayeredSubject, staging.lastError());
    return true;
}

// The classes of the fields, those of the wanted values only when any are
// given (values in UTF-8). Features without a value under a field make no
// class: there is nothing to name their layer after.
bool layeredClasses(DataStore* store, const std::vector<const char*>& fieldNames,
    const StoreCoreVectorT<const char*>* values, std::vector<LayeredClass>& out)
{
    StoreCoreVectorT<const char*> names;
    for (const char* name : fieldNames) {
        if (name == nullptr || *name == '\0')
            return LastError::fail(kLayeredSubject, "a field name is empty");
        names.push_back(name);
    }
    StoreCoreVectorT<int> counts;
    StoreCoreVectorT<char*> fidTexts;
    StoreCoreVectorT<char*> classes = names.size() == 1
        ? DataStoreFilter::classifyField(store, names[0], counts, fidTexts, -1)
        : DataStoreFilter::classifyField(store, names, counts, fidTexts);
    std::set<std::string> wanted;
    if (values != nullptr)
        for (const char* value : *values)
            if (value != nullptr)
                wanted.insert(layeredLocalOf(*store, value));
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const std::string text = classes[i] != nullptr ? classes[i] : "";
        // Class texts join the fields' texts with ",": an empty part is a
        // feature without that value.
        const bool incomplete = text.empty()
            || (names.size() > 1
                && (text.front() == ',' || text.back() == ',' || text.find(",,") != std::string::npos));
        if (!incomplete && (wanted.empty() || wanted.count(text) > 0) && i < fidTexts.size()) {
            StoreCoreVectorT<int> ids = DataStoreFilter::classIds(fidTexts[i]);
            out.push_back({layeredSafeName(layeredUtf8Of(*store, text)), std::vector<int>(ids.begin(), ids.end())});
        }
    }
    const bool none = classes.empty();
    for (char* text : classes)
        DataStoreFilter::freeString(text);
    for (char* text : fidTexts)
        DataStoreFilter::freeString(text);
    if (none && store->GetFeatureCount(true) > 0)
        return LastError::fail(store->GetLayerName(), "a field to split by is missing");
    return true;
}

bool layeredRun(DataStore* store, const std::vector<const char*>& fieldNames,
    const StoreCoreVectorT<const char*>* values, bool keepLayerName, bool dropWithoutGeometry, bool replace)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr || store->GetConnection() == nullptr)
        return LastError::fail(kLayeredSubject, "no store, or a store without schema or connection");
    if (fieldNames.empty())
        return LastError::fail(kLayeredSubject, "no field to split by");
    std::vector<LayeredClass> classes;
    if (!layeredClasses(store, fieldNames, values, classes))
        return false;
    const bool written = layeredWrite(store, classes, keepLayerName, dropWithoutGeometry, replace);
    store->ResetReading();
    return written;
}

} // namespace

bool DataStoreFilter::layeredLayer(DataStore* store, const char* fieldName, bool keepLayerName,
    bool dropWithoutGeometry, bool replace)
{
    return layeredRun(store, {fieldName}, nullptr, keepLayerName, dropWithoutGeometry, replace);
}

bool DataStoreFilter::layeredLayer(DataStore* store, const char* fieldName, StoreCoreVectorT<const char*>& values,
    bool keepLayerName, bool dropWithoutGeometry, bool replace)
{
    return layeredRun(store, {fieldName}, &values, keepLayerName, dropWithoutGeometry, replace);
}

bool DataStoreFilter::layeredLayer(DataStore* store, StoreCoreVectorT<const char*>& fieldNames, bool keepLayerName,
    bool dropWithoutGeometry, bool replace)
{
    return layeredRun(store, std::vector<const char*>(fieldNames.begin(), fieldNames.end()), nullptr, keepLayerName,
        dropWithoutGeometry, replace);
}

} // namespace StoreTools
} // namespace Vel
