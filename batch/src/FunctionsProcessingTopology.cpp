// Mission 16: a planar topology built from layers and exported as topology
// layers.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/CodePages.h>
#include <TaskRunner/DataSpatialCheckSettings.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/ProcessEndRelease.h>
#include <TaskRunner/WorkingFiles.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <memory>

namespace Vel {
namespace TaskRunner {

using OverlayOps::DataSpatialCheck;

namespace {

constexpr char kLayerSkipped[] = "图层无法打开，已跳过：";

struct CheckDeleter {
    void operator()(DataSpatialCheck* check) const { DataSpatialCheck::destroy(check); }
};
using CheckPtr = std::unique_ptr<DataSpatialCheck, CheckDeleter>;

// The topology hub of one run and the layers it reads.
struct TopologyRun {
    CheckPtr check;
    MissionStoreSet stores;

    TopologyRun() = default;
    TopologyRun(const TopologyRun&) = delete;
    TopologyRun& operator=(const TopologyRun&) = delete;
    // The hub holds memory only (its topology and settings; the layers are
    // the store set's): it may outlive the run when the process ends then.
    ~TopologyRun()
    {
        DataSpatialCheck* hub = check.release();
        if (hub != nullptr)
            ProcessEndRelease::releaseLater([hub]() mutable { DataSpatialCheck::destroy(hub); });
    }
};

// The store's path (a shapefile, or "<database>;<layer>") as messages show it.
std::string storeLocation(StoreCore::DataStore* store)
{
    StoreCore::Connection* connection = store->GetConnection();
    const char* path = connection != nullptr ? connection->GetConnectionString() : nullptr;
    const char* layer = store->GetLayerName();
    std::string location = path != nullptr ? path : "";
    if (connection != nullptr && connection->IsDB() && layer != nullptr)
        location += std::string(";") + layer;
    return location;
}

// Opens every child of ParaIn/Layers in order, nulls kept; a layer that does
// not open is a warning and the others go on. A "sql" condition selects the
// features of its store through the provider's own query; a condition the
// provider cannot use fails the mission (false, the reason in LastError):
// the build would otherwise run on no features of that layer.
bool openLayers(const MissionElement* layers, const std::string& base, MissionStoreSet& stores,
    DataSpatialCheck& check)
{
    for (const MissionElement* element : childElements(layers)) {
        StoreCore::DataStore* store = nullptr;
        openMissionInputStore(element, store, base);
        stores.inputs().push_back(store);
        if (store == nullptr) {
            MissionReport::warn(std::string(kLayerSkipped) + StoreCore::LastError::take());
            continue;
        }
        const std::string sql = getAttributeText(element, "sql");
        if (sql == kMissingText || sql.empty())
            continue;
        StoreCore::LastError::clear();
        std::string condition;
        if (conditionForStore(sql, store, condition))
            check.addOriginDataStoreFilter(store, condition.c_str());
        if (StoreCore::LastError::has()) {
            StoreCore::LastError::addContext("图层 " + storeLocation(store) + " 的 sql 条件无法使用");
            return false;
        }
    }
    if (!stores.anyInput())
        StoreCore::LastError::set(noInputOpened("ParaIn/Layers", childElements(layers)));
    return true;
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
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn");
    // Tolerances have no meaning below 0; nothing is opened before this.
    if (!checkChildrenNotNegative(firstChildElement(paraIn, "Parameter"),
            {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"}, "ParaIn/Parameter/"))
        return false;
    TopologyRun run;
    run.check.reset(DataSpatialCheck::create());
    if (run.check == nullptr)
        return StoreCore::LastError::fail("拓扑构建", "无法创建拓扑检查对象");
    DataSpatialCheck* const check = run.check.get();
    MissionStoreSet& stores = run.stores;
    const bool filtered = openLayers(firstChildElement(paraIn, "Layers"), base, stores, *check);
    for (StoreCore::DataStore* store : stores.inputs()) {
        if (store != nullptr)
            check->addOriginDataStore(store);
    }
    bool result = false;
    if (filtered && stores.anyInput()) {
        const DataSpatialCheckSettings settings
            = readDataSpatialCheckSettings(firstChildElement(paraIn, "Parameter"), base);
        // The style is a byte: a number it cannot hold would join other
        // arcs. Nothing is built or written before this check.
        if (!checkChildIntRange(firstChildElement(paraIn, "Parameter"), "LinkArcStyle",
                "ParaIn/Parameter/LinkArcStyle", 0, 255))
            return false;
        applyDataSpatialCheckSettings(settings, *check);
        // A topology with nowhere to go is not built at all.
        if (settings.exportConnection.empty())
            return StoreCore::LastError::fail("ParaIn/Parameter/ExportTopoConnectionString", "未给出拓扑的导出位置");
        // The reference a database export records is identified while the
        // arcs are cleaned: started once the features are read, PROJ's
        // loading does not slow the reading down.
        const auto& inputs = stores.inputs();
        const auto first = std::find_if(inputs.begin(), inputs.end(), [](StoreCore::DataStore* s) { return s != nullptr; });
        std::unique_ptr<RefFrame::ReferenceIdentificationAhead> identification;
        const auto identifyAhead = [&]() {
            identification = OverlayOps::TopologyStoreCore::identifyReferenceAhead(
                settings.exportConnection.c_str(), first != inputs.end() ? *first : nullptr);
        };
        // A build that could not read every selected feature is not written
        // out as if it were the whole topology.
        if (!check->buildTopology(nullptr, false, identifyAhead)) {
            StoreCore::LastError::setIfNone("拓扑构建", "失败");
        } else {
            ensureExportFolder(settings.exportConnection);
            result = check->exportTopology(true, false);
            if (!result)
                StoreCore::LastError::setIfNone("拓扑导出", "失败");
        }
    }
    return result;
}

} // namespace TaskRunner
} // namespace Vel
