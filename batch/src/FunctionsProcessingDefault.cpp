// The default mission handler: the ids without a handler of their own. It
// opens a mission's stores once, pairs input i with output i and runs the
// body of the id on every pair.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/BuildingMissionSettings.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreCore/FeatureSchema.h>

#include "GeometryKind.h"

namespace Vel {
namespace TaskRunner {

namespace {

constexpr int kLineSimplifyMission = 6;
constexpr int kPolygonSimplifyMission = 7;
constexpr int kMergeIntoInputMission = 30;
constexpr int kBuildingOutlineMission = 55;
constexpr int kPolygonMergeMission = 56;
constexpr int kBuildingSimplifyMission = 62;
constexpr int kFieldClassMission = 88;
constexpr int kShortContourMission = 96;

// The kind of the input's geometry for mission 20's method 2: point,
// line string or polygon, 0 for anything else.
Geometries::GeometryType inputKind(StoreCore::DataStore* input)
{
    const StoreCore::FeatureSchema* schema = input != nullptr ? input->GetFeatureSchema() : nullptr;
    return schema != nullptr ? geometryKindOf(schema->GetGeomType()) : Geometries::GeometryType_Unknow;
}

// The geometry type of the outputs of an id; 0 keeps the template's.
Geometries::GeometryType outputGeometryType(int id, const MissionElement* paraIn, StoreCore::DataStore* input)
{
    switch (id) {
    case 20:
        switch (readChildInt(paraIn, "Method", 0)) {
        case 0:
        case 3:
        case 4:
            return Geometries::GeometryType_Polygon;
        case 1:
            return Geometries::GeometryType_LineString;
        case 2:
            return inputKind(input);
        case 5:
        case 8:
            return Geometries::GeometryType_Point;
        default:
            return Geometries::GeometryType_Unknow;
        }
    case 21: {
        const int method = readChildInt(paraIn, "Method", 0);
        return method == 1 || method == 5 || method == 6 ? Geometries::GeometryType_Point
                                                         : Geometries::GeometryType_LineString;
    }
    case 44:
    case 55:
    case 56:
        return Geometries::GeometryType_Polygon;
    case 99:
        return Geometries::GeometryType_Point;
    default:
        return Geometries::GeometryType_Unknow;
    }
}

// Opens every flat layer element of ParaIn, keeping nulls so that input i
// stays paired with output i.
void openInputs(const MissionElement* paraIn, const std::string& base, MissionStoreSet& stores)
{
    for (const MissionElement* element : flatLayerElements(paraIn)) {
        StoreCore::DataStore* store = nullptr;
        openMissionInputStore(element, store, base);
        stores.inputs().push_back(store);
        if (store == nullptr)
            MissionReport::warn(std::string("图层无法打开，已跳过：") + StoreCore::LastError::take());
    }
}

// Creates output k after input k for every flat layer element of ParaOut;
// whether at least one was created.
bool createOutputs(int id, const MissionElement* paraIn, const MissionElement* paraOut, const std::string& base,
    MissionStoreSet& stores)
{
    bool created = false;
    size_t k = 0;
    for (const MissionElement* element : flatLayerElements(paraOut)) {
        StoreCore::DataStore* input = stores.input(k);
        StoreCore::DataStore* output = nullptr;
        if (input != nullptr
            && !createMissionOutputStore(input, element, base, output, outputGeometryType(id, paraIn, input),
                nullptr, -1, stores.staging(k)))
            output = nullptr;
        created = created || output != nullptr;
        stores.outputs().push_back(output);
        ++k;
    }
    return created;
}

} // namespace

bool FunctionsProcessing::hasDefaultMissionBody(int id)
{
    return id == kFieldClassMission || id == kShortContourMission || id == kLineSimplifyMission
        || id == kPolygonSimplifyMission || id == kBuildingOutlineMission || id == kPolygonMergeMission
        || id == kBuildingSimplifyMission;
}

bool FunctionsProcessing::DoDefaultMission(const MissionElement* mission, int id, const std::string& base)
{
    // An id without a body must not open, create or replace anything: its
    // outputs would be made empty and, for a same-file output, put in place
    // of the input.
    if (mission == nullptr)
        return false;
    if (!hasDefaultMissionBody(id))
        return StoreCore::LastError::fail("任务编号 " + std::to_string(id), "未知，本程序没有此任务");
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    if (paraIn == nullptr || flatLayerElements(paraIn).empty())
        return StoreCore::LastError::fail("任务元素", "ParaIn 中没有 FilePath 或 DataSource 图层");
    const MissionElement* paraOut = firstChildElement(mission, "ParaOut");
    MissionStoreSet stores;
    // Each output is held before any input is read: an output that names
    // its input must not be replaced by another process in between.
    size_t k = 0;
    for (const MissionElement* element : flatLayerElements(paraOut)) {
        if (!lockMissionOutputStore(element, base, -1, stores.staging(k++)))
            return false;
    }
    openInputs(paraIn, base, stores);
    if (!stores.anyInput() && id != kMergeIntoInputMission)
        return StoreCore::LastError::fail("没有可打开的输入图层", "");
    // Settings a body cannot run without are checked before any output is
    // created: a mission that cannot run creates and replaces nothing.
    if (!checkBuildingMission(id, paraIn, stores.inputs()))
        return false;
    const bool anyOutput = createOutputs(id, paraIn, paraOut, base, stores);

    bool result = false;
    for (size_t i = 0; i < stores.inputs().size(); ++i) {
        StoreCore::DataStore* input = stores.input(i);
        StoreCore::DataStore* output = stores.output(i);
        if ((input == nullptr && id != kMergeIntoInputMission) || (anyOutput && output == nullptr))
            continue;
        bool succeeded = false;
        switch (id) {
        case kFieldClassMission:
            succeeded = selectFeaturesByFieldClass(paraIn, input, output);
            break;
        case kShortContourMission:
            succeeded = deleteShortContours(paraIn, input, output);
            break;
        case kLineSimplifyMission:
        case kPolygonSimplifyMission:
            succeeded = simplifyLinesOrPolygons(id, paraIn, input, output);
            break;
        case kBuildingOutlineMission:
            succeeded = mergeBuildingsByClass(paraIn, input, output);
            break;
        case kPolygonMergeMission:
            succeeded = mergePolygonsByClass(paraIn, input, output);
            break;
        case kBuildingSimplifyMission:
            succeeded = simplifyBuildings(paraIn, input, output);
            break;
        default:
            break;
        }
        // An output (a same-file output too) takes the place of the old one
        // only after its pair succeeded; otherwise the old one stays as it
        // was.
        const bool finished = stores.finishPair(i, succeeded);
        result = result || finished;
    }
    return result;
}

} // namespace TaskRunner
} // namespace Vel
