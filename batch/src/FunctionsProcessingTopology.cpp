// Mission 16: a planar topology built from layers and exported as topology
// layers.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/DataSpatialCheckSettings.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/WorkingFiles.h>

#include <OverlayOps/DataSpatialCheck.h>

namespace Vel {
namespace TaskRunner {

using OverlayOps::DataSpatialCheck;

namespace {

// Opens every child of ParaIn/Layers in order, nulls kept; a "sql" condition
// selects the features of its store through the provider's own query.
void openLayers(const MissionElement* layers, const std::string& base, MissionStoreSet& stores,
    DataSpatialCheck& check)
{
    for (const MissionElement* element : childElements(layers)) {
        StoreCore::DataStore* store = nullptr;
        openMissionInputStore(element, store, base);
        stores.inputs().push_back(store);
        const std::string sql = getAttributeText(element, "sql");
        if (store != nullptr && sql != kMissingText && !sql.empty())
            check.addOriginDataStoreFilter(store, sql.c_str());
    }
}

// The folder of the topology layers (or of their database) is made when
// missing, as for every other output of a mission.
void ensureExportFolder(const std::string& connection)
{
    if (connection.empty())
        return;
    const size_t semicolon = connection.rfind(';');
    ensureParentDirectory(isDatabasePath(connection) && semicolon != std::string::npos
            ? connection.substr(0, semicolon)
            : connection);
}

} // namespace

bool FunctionsProcessing::ParseDataSpatialCheckMission(const MissionElement* mission, const std::string& base)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    if (paraIn == nullptr)
        return false;
    DataSpatialCheck* check = DataSpatialCheck::create();
    if (check == nullptr)
        return false;
    MissionStoreSet stores;
    openLayers(firstChildElement(paraIn, "Layers"), base, stores, *check);
    for (StoreCore::DataStore* store : stores.inputs()) {
        if (store != nullptr)
            check->addOriginDataStore(store);
    }
    bool result = false;
    if (stores.anyInput()) {
        const DataSpatialCheckSettings settings
            = readDataSpatialCheckSettings(firstChildElement(paraIn, "Parameter"), base);
        applyDataSpatialCheckSettings(settings, *check);
        // A build that could not read every selected feature is not written
        // out as if it were the whole topology.
        if (check->buildTopology(nullptr, false)) {
            ensureExportFolder(settings.exportConnection);
            result = check->exportTopology(true, false);
        }
    }
    // The stores go before the builder that read them.
    stores.releaseAll();
    DataSpatialCheck::destroy(check);
    return result;
}

} // namespace TaskRunner
} // namespace Vel
