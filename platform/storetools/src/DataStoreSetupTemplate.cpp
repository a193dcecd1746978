/*
 * Makes new layers modelled on a template layer, which supplies the spatial reference, the frame
 * type and, unless another is given, the schema. The single form hands these to the overload that
 * takes a type and a path; the plural form finds a free name for each layer and then calls the
 * single form. New layers join the template's own database when it is one of the wanted type, and
 * otherwise become files in the template's folder. A name search or creation that fails in the
 * plural form is told through LastError.
 */
#include <StoreTools/DataStoreSetup.h>

#include "StorePathTitle.h"

#include <StoreTools/DataStoreImport.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <filesystem>
#include <string>

namespace Vel {
namespace StoreTools {

namespace {

// Names tried for one new layer before giving up: a folder that already
// holds this many layers of the name is taken as a fault of the caller.
constexpr int kNameAttempts = 100000;

bool fileTaken(const std::string& stem, const char* extension)
{
    std::error_code error;
    // A shapefile is several files sharing one stem, so a leftover .shx or .dbf alone also blocks
    // the name.
    if (std::string(extension) == ".shp")
        return std::filesystem::exists(stem + ".shp", error) || std::filesystem::exists(stem + ".shx", error)
            || std::filesystem::exists(stem + ".dbf", error);
    return std::filesystem::exists(stem + extension, error);
}

// Whether the connection's database already holds a layer of the name.
bool layerTaken(StoreCore::Connection* connection, const std::string& name)
{
    // A free name shows itself by a failed import, which may leave an error text behind. The text
    // held before is put back, so that a successful search does not look like a failure.
    const std::string heldError = StoreCore::LastError::text();
    StoreCore::DataStore* existing = DataStoreImport::importDataStore(connection, name.c_str());
    const bool taken = existing != nullptr;
    DataStoreImport::releaseDataStoreAndConnection(existing, false);
    StoreCore::LastError::set(heldError);
    return taken;
}

} // namespace

StoreCore::DataStore* DataStoreSetup::createConnectionAndDataStore(StoreCore::DataStore* templateStore,
    const char* path, const char* layerName, StoreCore::DatastoreType type, bool update, bool shared,
    StoreCore::FeatureSchema* schema)
{
    if (templateStore == nullptr)
        return nullptr;
    StoreCore::FeatureSchema* layerSchema = schema != nullptr ? schema : templateStore->GetFeatureSchema();
    const char* reference = templateStore->GetSpatialRef();
    return createConnectionAndDataStore(type, path, layerName, layerSchema, reference != nullptr ? reference : "",
        templateStore->GetRefFrameType(), update, shared);
}

void DataStoreSetup::createConnectionAndDataStores(StoreCore::DataStore* templateStore, const char* layerName,
    StoreCore::DatastoreType type, int count, StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& out, bool update,
    bool shared, StoreCore::FeatureSchema* schema)
{
    if (templateStore == nullptr || layerName == nullptr || *layerName == '\0' || count < 1)
        return;
    StoreCore::Connection* connection = templateStore->GetConnection();
    const char* place = connection != nullptr ? connection->GetConnectionString() : nullptr;
    const std::string templatePath = place != nullptr ? place : "";
    const bool sameDatabase = connection != nullptr && connection->IsDB() && connection->GetDatastoreType() == type
        && !templatePath.empty();
    const char* extension = type == StoreCore::DatastoreType_Sqlite ? ".sqlite" : ".shp";
    const std::string folder = storeFolderOf(templatePath);

    // A single layer first tries the bare name, then road_1, road_2 and so on. Several layers are
    // numbered from 1: three after road, with road_2 taken, become road_1, road_3 and road_4.
    int number = count == 1 ? 0 : 1;
    for (int made = 0; made < count; ++made) {
        std::string name;
        std::string path;
        bool found = false;
        // The number also advances after a hit, so the next layer starts past the name just used,
        // while the attempts start again at 0.
        for (int attempt = 0; attempt < kNameAttempts && !found; ++attempt, ++number) {
            name = number == 0 ? std::string(layerName) : std::string(layerName) + "_" + std::to_string(number);
            path = sameDatabase ? templatePath : folder + "/" + name + extension;
            found = sameDatabase ? !layerTaken(connection, name) : !fileTaken(folder + "/" + name, extension);
        }
        if (!found) {
            StoreCore::LastError::set(std::string("new layers after ") + layerName,
                "no free layer name in " + (sameDatabase ? templatePath : folder));
            return;
        }
        StoreCore::DataStore* store
            = createConnectionAndDataStore(templateStore, path.c_str(), name.c_str(), type, update, shared, schema);
        // Layers made before the failure stay in out.
        if (store == nullptr) {
            StoreCore::LastError::addContext("new layer " + name + " at " + path);
            return;
        }
        out.push_back(store);
    }
}

} // namespace StoreTools
} // namespace Vel
