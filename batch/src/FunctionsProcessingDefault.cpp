// The default mission handler: the ids without a handler of their own. It
// opens a mission's stores once, pairs input i with output i and runs the
// body of the id on every pair.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/AttributeMissionSettings.h>
#include <TaskRunner/BuildingMissionSettings.h>
#include <TaskRunner/ConvertMissionSettings.h>
#include <TaskRunner/LinkMissionSettings.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/PairReport.h>
#include <TaskRunner/PolygonMissionSettings.h>
#include <TaskRunner/SelectMissionSettings.h>
#include <TaskRunner/SimplifyMissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/DataStoreFilter.h>

#include "GeometryKind.h"

#include <algorithm>
#include <iterator>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr int kLineSimplifyMission = 6;
constexpr int kPolygonSimplifyMission = 7;
constexpr int kMergeIntoInputMission = 30;
constexpr int kTargetStatisticsMission = 34;
constexpr int kBuildingOutlineMission = 55;
constexpr int kPolygonMergeMission = 56;
constexpr int kBuildingSimplifyMission = 62;
constexpr int kFieldClassMission = 88;
constexpr int kShortContourMission = 96;
constexpr int kFlagPoleMission = 72;
constexpr int kSelfIntersectionMission = 86;
constexpr int kPolygonBufferMission = 97;
constexpr int kInteriorPointMission = 99;
constexpr int kGeometryNormalizeMission = 85;
constexpr int kPolygonRepairMission = 93;
constexpr int kPolygonRepairNewMission = 143;
constexpr int kBuildingPreprocessMission = 65;
constexpr int kPolygonSelectionMission = 402;
constexpr int kBuildingSelectMergeMission = 60;
constexpr int kFirstSelectMission = 11;
constexpr int kLastSelectMission = 15;

// The ids whose body this handler holds.
constexpr int kDefaultMissionBodies[] = {kLineSimplifyMission, kPolygonSimplifyMission, 11, 12, 13, 14, 15, 17, 19,
    1701, 391, 20, 21, 33, 38, 39, 44, 9, 25, 26, 27, 28, 30, 34, 35, 36, 37, 48, 53, 54,
    kBuildingOutlineMission, kPolygonMergeMission, kBuildingSimplifyMission, kFieldClassMission,
    kShortContourMission,
    kFlagPoleMission, kSelfIntersectionMission, kPolygonBufferMission, kInteriorPointMission,
    kGeometryNormalizeMission, kPolygonRepairMission, kPolygonRepairNewMission, kBuildingPreprocessMission,
    kPolygonSelectionMission, kBuildingSelectMergeMission};

bool isSelectMission(int id) { return id >= kFirstSelectMission && id <= kLastSelectMission; }
bool isLinkMission(int id) { return id == 17 || id == 19 || id == 391 || id == 1701; }
bool isAttributeMission(int id)
{
    return isInPlaceAttributeMission(id) || id == 34 || id == 36 || id == 37 || id == 48;
}
bool isConvertMission(int id) { return id == 20 || id == 21 || id == 33 || id == 38 || id == 39 || id == 44; }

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
        // Start and end points are points whatever the template holds.
        case 9:
            return Geometries::GeometryType_Point;
        default:
            return Geometries::GeometryType_Unknow;
        }
    case 21: {
        const int method = readChildInt(paraIn, "Method", 0);
        return method == 1 || method == 5 || method == 6 ? Geometries::GeometryType_Point
                                                         : Geometries::GeometryType_LineString;
    }
    case 19: {
        LinkMissionSettings settings;
        readLinkMissionSettings(id, paraIn, settings);
        return settings.topologyLink == LinkMissionSettings::TopologyLink::Lines ? Geometries::GeometryType_LineString
                                                                                : Geometries::GeometryType_Polygon;
    }
    // Buffers are areas around whatever the input holds.
    case 39:
    case 44:
    case 55:
    case 56:
    case 97:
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
// why an output could not be created is kept in reasons[k].
void createOutputs(int id, const MissionElement* paraIn, const MissionElement* paraOut, const std::string& base,
    MissionStoreSet& stores, const std::vector<std::string>& lockFailures, std::vector<std::string>& reasons)
{
    size_t k = 0;
    for (const MissionElement* element : flatLayerElements(paraOut)) {
        StoreCore::DataStore* input = stores.input(k);
        StoreCore::DataStore* output = nullptr;
        StoreCore::LastError::clear();
        if (!lockFailures[k].empty()) {
            reasons.push_back(lockFailures[k]);
            stores.outputs().push_back(nullptr);
            ++k;
            continue;
        }
        if (input != nullptr
            && !createMissionOutputStore(input, element, base, output, outputGeometryType(id, paraIn, input),
                nullptr, -1, stores.staging(k)))
            output = nullptr;
        reasons.push_back(output == nullptr && input != nullptr
                ? (StoreCore::LastError::has() ? StoreCore::LastError::take() : std::string("无法创建"))
                : std::string());
        stores.outputs().push_back(output);
        ++k;
    }
}

// For the bodies that edit their input: input k copied whole into a staged
// store named like it, which the body edits and which takes the input's
// place only when the pair succeeded; a body that fails half-way leaves the
// input as it was. Why a copy could not be made is kept in reasons[k].
void createEditCopies(int id, const MissionElement* paraIn, const std::string& base, MissionStoreSet& stores,
    const std::vector<std::string>& lockFailures, std::vector<std::string>& reasons)
{
    const std::vector<const MissionElement*> elements = flatLayerElements(paraIn);
    for (size_t k = 0; k < elements.size(); ++k) {
        StoreCore::DataStore* input = stores.input(k);
        StoreCore::DataStore* copy = nullptr;
        StoreCore::LastError::clear();
        if (k < lockFailures.size() && !lockFailures[k].empty()) {
            reasons.push_back(lockFailures[k]);
        } else if (input == nullptr && id == kMergeIntoInputMission) {
            // Mission 30 makes an input that is not there yet after its
            // second layer, empty; the body fills it.
            MissionStoreSet second;
            StoreCore::DataStore* templateStore = nullptr;
            openMissionInputStore(firstChildElement(paraIn, "FilePath2"), templateStore, base);
            if (templateStore != nullptr)
                second.inputs().push_back(templateStore);
            if (templateStore == nullptr
                || !createMissionOutputStore(templateStore, elements[k], base, copy, Geometries::GeometryType_Unknow,
                    nullptr, -1, stores.staging(k))
                || copy == nullptr) {
                reasons.push_back("无法建立输入图层："
                    + (StoreCore::LastError::has() ? StoreCore::LastError::take() : std::string("无法创建")));
                stores.outputs().push_back(nullptr);
                continue;
            }
            reasons.push_back(std::string());
        } else if (input != nullptr
            && (!createMissionOutputStore(input, elements[k], base, copy, Geometries::GeometryType_Unknow, nullptr,
                    -1, stores.staging(k))
                || copy == nullptr || !StoreTools::DataStoreFilter::moveData(input, copy, 10240))) {
            reasons.push_back("无法建立编辑副本："
                + (StoreCore::LastError::has() ? StoreCore::LastError::take() : std::string("无法创建")));
            // A partial copy is released here and removed with its staging
            // group: no body may run on it.
            if (copy != nullptr)
                releaseDataStore(copy);
            stores.outputs().push_back(nullptr);
            continue;
        } else {
            reasons.push_back(std::string());
        }
        stores.outputs().push_back(copy);
    }
}

// Lengths, areas, scales and tolerances of the bodies, none of which means
// anything below 0: refused before any store is opened or held.
bool checkDefaultMissionLengths(int id, const MissionElement* paraIn)
{
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    switch (id) {
    case kFlagPoleMission:
    case kSelfIntersectionMission:
    case kPolygonBufferMission:
    case kInteriorPointMission:
    case kGeometryNormalizeMission:
    case kPolygonRepairMission:
    case kPolygonRepairNewMission:
    case kBuildingPreprocessMission:
    case kPolygonSelectionMission:
    case kBuildingSelectMergeMission:
        return checkPolygonBodySettings(id, paraIn);
    case kShortContourMission:
        return checkChildrenNotNegative(parameter, {"LineLength", "NodeDistance"}, "ParaIn/Parameter/");
    case kLineSimplifyMission:
    case kPolygonSimplifyMission:
        return checkChildrenNotNegative(paraIn, {"FuzzyTolerance", "IntersectionEpsilon"}, "ParaIn/");
    case kBuildingOutlineMission:
        return checkChildrenNotNegative(parameter, {"AlphaScale", "ShapeScale"}, "ParaIn/Parameter/");
    case kPolygonMergeMission:
        return checkChildrenNotNegative(parameter, {"DensityScale", "DistanceFilterEpsilon"}, "ParaIn/Parameter/");
    default:
        return true;
    }
}

} // namespace

bool FunctionsProcessing::hasDefaultMissionBody(int id)
{
    for (int body : kDefaultMissionBodies) {
        if (body == id)
            return true;
    }
    return false;
}

std::vector<int> FunctionsProcessing::defaultMissionBodyIds()
{
    std::vector<int> ids(std::begin(kDefaultMissionBodies), std::end(kDefaultMissionBodies));
    std::sort(ids.begin(), ids.end());
    return ids;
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
    if (!checkDefaultMissionLengths(id, paraIn) || !checkSelectMissionSettings(id, paraIn)
        || !checkLinkMissionSettings(id, paraIn) || !checkConvertMissionSettings(id, mission, paraIn)
        || !checkAttributeMissionSettings(id, mission, paraIn))
        return false;
    const MissionElement* paraOut = firstChildElement(mission, "ParaOut");
    MissionStoreSet stores;
    // Each output is held before any input is read: an output that names
    // its input must not be replaced by another process in between.
    // An output that cannot be held (its folder is a file, another process
    // holds it) fails its pair, not the others.
    std::vector<std::string> lockFailures;
    size_t k = 0;
    // A body that edits its input holds the input itself.
    const bool inPlace = isInPlaceAttributeMission(id);
    for (const MissionElement* element : flatLayerElements(inPlace ? paraIn : paraOut)) {
        StoreCore::LastError::clear();
        lockFailures.push_back(lockMissionOutputStore(element, base, -1, stores.staging(k++))
                ? std::string()
                : StoreCore::LastError::take());
    }
    openInputs(paraIn, base, stores);
    if (!stores.anyInput() && id != kMergeIntoInputMission) {
        StoreCore::LastError::set(noInputOpened("ParaIn", flatLayerElements(paraIn)));
        return false;
    }
    // Settings a body cannot run without are checked before any output is
    // created: a mission that cannot run creates and replaces nothing.
    if (!checkBuildingMission(id, paraIn, stores.inputs()) || !checkLineSimplifySettings(id, paraIn))
        return false;
    if (id == kShortContourMission || id == kLineSimplifyMission || id == kPolygonSimplifyMission
        || id == kBuildingSimplifyMission) {
        const std::vector<const MissionElement*> elements = flatLayerElements(paraIn);
        for (size_t i = 0; i < stores.inputs().size(); ++i) {
            const std::string where = "ParaIn/" + (i < elements.size() ? elementName(elements[i]) + " "
                    + layerElementText(elements[i]) : std::string("FilePath"));
            if (!checkNotPointLayer(stores.input(i), where))
                return false;
        }
    }
    std::vector<std::string> createFailures;
    if (inPlace)
        createEditCopies(id, paraIn, base, stores, lockFailures, createFailures);
    else
        createOutputs(id, paraIn, paraOut, base, stores, lockFailures, createFailures);
    const std::vector<const MissionElement*> inputElements = flatLayerElements(paraIn);
    const std::vector<const MissionElement*> outputElements = flatLayerElements(inPlace ? paraIn : paraOut);

    // The mission succeeds when one pair was written; each pair that was not
    // is logged with its input, output and cause, and the count closes.
    PairReport pairs;
    for (size_t i = 0; i < stores.inputs().size(); ++i) {
        StoreCore::DataStore* input = stores.input(i);
        StoreCore::DataStore* output = stores.output(i);
        const MissionElement* outElement = i < outputElements.size() ? outputElements[i] : nullptr;
        // An input that did not open was logged when it was skipped.
        if (input == nullptr && id != kMergeIntoInputMission)
            continue;
        std::string why;
        // Mission 34 reads its input and edits its FilePathTarget layer
        // through a staged copy of its own: it has no output.
        if (id == kTargetStatisticsMission) {
            StoreCore::LastError::clear();
            if (editAttributes(id, mission, paraIn, stores.inputs()[i], nullptr, base)) {
                pairs.written();
                continue;
            }
            pairs.failed(i, i < inputElements.size() ? inputElements[i] : nullptr, nullptr, StoreCore::LastError::take());
            continue;
        }
        if (output == nullptr) {
            why = outElement == nullptr ? std::string("ParaOut 中没有与之成对的输出图层") : createFailures[i];
        } else {
            StoreCore::LastError::clear();
            bool succeeded = false;
            if (isSelectMission(id))
                succeeded = selectFeaturesIntoOutput(id, paraIn, input, stores.outputs()[i], base);
            if (isLinkMission(id))
                succeeded = linkFeaturesIntoOutput(id, paraIn, input, output, base);
            if (isConvertMission(id))
                succeeded = convertFeaturesIntoOutput(id, mission, paraIn, input, output, base);
            if (isAttributeMission(id)) {
                StoreCore::DataStore* merged = input;
                succeeded = inPlace ? editAttributes(id, mission, paraIn, stores.outputs()[i], nullptr, base)
                                    : editAttributes(id, mission, paraIn, merged, output, base);
            }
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
            case kFlagPoleMission:
                succeeded = selectFlagPoles(paraIn, input, output);
                break;
            case kSelfIntersectionMission:
                succeeded = repairSelfIntersectingPolygons(paraIn, input, output);
                break;
            case kPolygonBufferMission:
                succeeded = bufferPolygons(paraIn, input, output);
                break;
            case kInteriorPointMission:
                succeeded = placeInteriorPointsWithAngles(paraIn, input, output);
                break;
            case kGeometryNormalizeMission:
                succeeded = normalizeGeometries(paraIn, input, output);
                break;
            case kPolygonRepairMission:
                succeeded = repairPolygonOutlines(paraIn, input, output);
                break;
            case kPolygonRepairNewMission:
                succeeded = repairPolygonOutlinesByRightAngles(paraIn, input, output);
                break;
            case kBuildingPreprocessMission:
                succeeded = preprocessBuildings(paraIn, input, output);
                break;
            case kPolygonSelectionMission:
                succeeded = selectPolygonsAndIslands(paraIn, input, output, base);
                break;
            case kBuildingSelectMergeMission:
                succeeded = selectAndMergeBuildings(paraIn, input, output);
                break;
            default:
                break;
            }
            if (!succeeded)
                why = StoreCore::LastError::take();
            // An output (a same-file output too) takes the place of the old
            // one only after its pair succeeded; otherwise the old one stays
            // as it was.
            if (stores.finishPair(i, succeeded)) {
                pairs.written();
                continue;
            }
            if (succeeded)
                why = stores.lastError();
        }
        pairs.failed(i, i < inputElements.size() ? inputElements[i] : nullptr, outElement, why);
    }
    return pairs.close(false, "没有一对输入输出可运行");
}

} // namespace TaskRunner
} // namespace Vel
