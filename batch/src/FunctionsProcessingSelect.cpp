// The selection missions of the default handler: features of the input
// chosen by SQL and part count (11), a geometry filter (12), a spatial
// search with SQL (13), buffers around other layers (14) or a field's
// value (15), copied into the output, with an optional flag field.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/RegionMissionSettings.h>
#include <TaskRunner/SelectMissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/layer/LayerExtract.h>
#include <CartoOps/layer/LayerFusion.h>
#include <OverlayOps/DataSchemaModify.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <string>

namespace Vel {
namespace TaskRunner {

namespace {

using StoreCore::DataStore;
using FidList = StoreCore::StoreCoreVectorT<int>;

constexpr int kSqlSelectMission = 11;
constexpr int kGeometryFilterSelectMission = 12;
constexpr int kSpatialSearchSelectMission = 13;
constexpr int kBufferSelectMission = 14;
constexpr int kFieldValueSelectMission = 15;
// The width of a flag field added to an output that received nothing.
constexpr int kFlagFieldWidth = 32;

// The selection a failure names: the SQL, or mission 15's comparison.
std::string selectionText(int id, const SelectMissionSettings& settings)
{
    if (id == kFieldValueSelectMission)
        return "（字段 “" + settings.field + "” " + settings.mark
            + (settings.splitValueMode ? " “" + settings.splitValue + "”" : std::string(" 空值")) + "）";
    return settings.sql.empty() ? std::string() : "（SQL “" + settings.sql + "”）";
}

// The features of the condition, asked in the layer's own code page; false
// with the reason left when the condition cannot be written in it.
bool selectBySql(const std::string& sql, DataStore* input, FidList& fids)
{
    std::string condition;
    StoreCore::LastError::clear();
    if (!conditionForStore(sql, input, condition))
        return StoreCore::LastError::fail("ParaIn/SQL “" + sql + "”", StoreCore::LastError::take());
    fids = CartoKernel::LayerExtract::attributeFilterQuery(input, condition.c_str());
    return true;
}

// The ids of mission 14: every BufferFilePath child that opens, searched
// around at its first attribute's distance. The layers are released on every
// way out by the set that holds them.
FidList selectByBuffers(const MissionElement* paraIn, DataStore* input, bool checkSelfIntersection,
    const std::string& base)
{
    FidList fids;
    const MissionElement* buffers = firstChildElement(paraIn, "BufferFilePath");
    if (buffers == nullptr)
        return fids;
    MissionReport::noteAllAsked(buffers);
    MissionStoreSet layers;
    for (const MissionElement* child : childElements(buffers)) {
        DataStore* layer = nullptr;
        openMissionInputStore(child, layer, base);
        if (layer == nullptr) {
            MissionReport::warn("ParaIn/BufferFilePath/" + elementName(child) + " 图层无法打开，已跳过："
                + StoreCore::LastError::take());
            continue;
        }
        layers.inputs().push_back(layer);
        const rapidxml::xml_attribute<char>* first = child->first_attribute();
        double distance = 0.0;
        if (first != nullptr && first->value_size() > 0) {
            bool accepted = false;
            distance = stringToDouble(trimString(first->value()), &accepted);
            if (!accepted) {
                MissionReport::warn("ParaIn/BufferFilePath/" + elementName(child) + " 的缓冲距离“"
                    + std::string(first->value()) + "”不是数字，按 0 处理");
                distance = 0.0;
            }
        }
        const FidList found = CartoKernel::LayerExtract::bufferDataStore(input, layer, distance,
            StoreCore::SpatialOperations_Intersects, checkSelfIntersection);
        for (int fid : found)
            fids.push_back(fid);
    }
    uniqueSortIds(fids);
    return fids;
}

// The list of the id; false with the reason left when it cannot be built.
bool selectedIds(int id, const SelectMissionSettings& settings, const MissionElement* paraIn, DataStore* input,
    const std::string& base, FidList& fids)
{
    switch (id) {
    case kSqlSelectMission:
        if (!settings.hasMultiPart)
            return selectBySql(settings.sql, input, fids);
        fids = StoreTools::DataStoreFilter::geometryMultiQuery(input, settings.multiPart);
        if (!settings.sql.empty()) {
            FidList bySql;
            if (!selectBySql(settings.sql, input, bySql))
                return false;
            StoreTools::DataStoreFilter::aggregateOperate(fids, bySql, fids, StoreTools::AggregateType_Intersection);
        }
        return true;
    case kGeometryFilterSelectMission:
        fids = buildBufferRegion(firstChildElement(paraIn, "GeometryFilter"), input, settings.method, base);
        return true;
    case kSpatialSearchSelectMission: {
        FidList bySql;
        if (!selectBySql(settings.sql, input, bySql))
            return false;
        const MissionElement* search = firstChildElement(paraIn, "SpatialSearch");
        FidList bySearch
            = buildBufferRegion(firstChildElement(search, "GeometryFilter"), input, settings.spatialMethod, base);
        StoreTools::DataStoreFilter::aggregateOperate(bySql, bySearch, fids,
            settings.method == "0" ? StoreTools::AggregateType_Union : StoreTools::AggregateType_Intersection);
        return true;
    }
    case kBufferSelectMission:
        fids = selectByBuffers(paraIn, input, settings.checkSelfIntersection, base);
        return true;
    case kFieldValueSelectMission:
        if (settings.field.empty())
            return true;
        fids = settings.splitValueMode
            ? StoreTools::DataStoreFilter::attributeFilterQuery(input, settings.field.c_str(),
                settings.splitValue.c_str(), static_cast<uint64_t>(settings.length), settings.markCode)
            : OverlayOps::DataStoreExtract::attributeFilterQuery(input, settings.field.c_str(),
                static_cast<uint64_t>(settings.length), settings.markCode);
        return true;
    default:
        return StoreCore::LastError::fail("任务编号 " + std::to_string(id), "不是选取任务");
    }
}

} // namespace

bool FunctionsProcessing::selectFeaturesIntoOutput(int id, const MissionElement* paraIn, DataStore* input,
    DataStore*& output, const std::string& base)
{
    if (input == nullptr || output == nullptr)
        return false;
    SelectMissionSettings settings;
    readSelectMissionSettings(id, paraIn, settings);
    FidList fids;
    if (!selectedIds(id, settings, paraIn, input, base, fids))
        return false;
    if (settings.complementary) {
        FidList all = CartoKernel::LayerExtract::attributeFilterQuery(input, "");
        StoreTools::DataStoreFilter::aggregateOperate(all, fids, fids, StoreTools::AggregateType_Difference);
    }
    bool done = false;
    if (!fids.empty()) {
        // A copy that failed is the pair's answer: flagging what part of it
        // arrived would report it as done.
        done = CartoKernel::LayerExtract::moveSpatialData(input, fids, output);
        if (!done)
            return false;
    } else {
        StoreCore::LastError::set("图层 " + storeLayerName(input), "没有选出要素" + selectionText(id, settings));
    }
    if (!settings.hasFlag)
        return done;
    if (fids.empty()) {
        StoreCore::LastError::clear();
        return OverlayOps::DataSchemaModify::dataInsertField(output, settings.flagField.c_str(), kFlagFieldWidth);
    }
    // Every feature the output holds is flagged: what it received now and
    // what it held before.
    FidList written = CartoKernel::LayerExtract::attributeFilterQuery(output, "");
    return CartoKernel::LayerFusion::dataFlag(output, written, settings.flagField.c_str(),
        settings.flagContent.c_str());
}

} // namespace TaskRunner
} // namespace Vel
