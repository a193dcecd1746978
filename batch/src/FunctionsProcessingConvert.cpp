// The conversion missions of the default handler: geometry conversions
// (20), skeletons and interior points (21), district merges (33), polygons
// without their islands (38), buffers (39) and polygons from lines (44).

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/ConvertMissionSettings.h>
#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>

#include <CartoOps/geometry/DataGeometryProcessor.h>
#include <CartoOps/geometry/SkeletonExtract.h>
#include <CartoOps/layer/LayerExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

namespace {

using StoreCore::DataStore;
using Processor = CartoKernel::DataGeometryProcessor;
using Skeleton = CartoKernel::SkeletonExtract;
using FidList = StoreCore::StoreCoreVectorT<int>;

// These ids are the case labels of the dispatch in convertFeaturesIntoOutput. An id that is added
// here without a case there ends in the default branch and fails as not being a conversion
// mission.
constexpr int kConvertBodyGeometryConvertMission = 20;
constexpr int kConvertBodySkeletonMission = 21;
constexpr int kConvertBodyDistrictMergeMission = 33;
constexpr int kConvertBodyExcludeIslandMission = 38;
constexpr int kConvertBodyBufferMission = 39;
constexpr int kConvertBodyPolygonFromLineMission = 44;

// Handles mission 20. The method number is read from the mission and picks one processor call,
// whose result is passed straight back. The numbering is separate from that of extractSkeletons:
// method 6 gives convex hulls here and interior points there.
bool convertGeometries(int method, DataStore* input, DataStore* output)
{
    // Stays empty on purpose, since an empty id list stands for every feature. Only methods 6 and
    // 7 take a list.
    FidList all;
    switch (method) {
    case 0: return Processor::processPolyline2Polygon(input, output);
    case 1: return Processor::processPolygon2Polyline(input, output);
    case 2: return Processor::processMulti2Single(input, output);
    case 3: return Processor::processPolygon2SingleExhaustive(input, output);
    case 4: return Processor::processPolygons2IslandPolygon(input, output);
    case 5: return Processor::polygon2InteriorPoint(input, output);
    case 6: return Processor::geometryConvexHull(input, all, output);
    case 7: return Processor::geometryMinBox(input, all, output);
    case 8: return Processor::polyline2CenterPoint(input, output);
    case 9: return Processor::geometry2StartEndPoints(input, output);
    // The number goes into the message, so a mission asking for method 12 is reported under
    // "ParaIn/Method 12".
    default: return StoreCore::LastError::fail("ParaIn/Method " + std::to_string(method), "没有此转换方法");
    }
}

// Handles mission 21, which has no feature filter: each method is given the same empty list and so
// works on the whole layer.
bool extractSkeletons(int method, DataStore* input, DataStore* output)
{
    const FidList all;
    switch (method) {
    case 0: return Skeleton::extractMainSkeletonLine(input, all, output);
    case 1: return Skeleton::extractPolyInteriorPoint(input, all, output);
    case 2: return Skeleton::extractPolyTwoBorderLines(input, all, output);
    case 3: return Skeleton::extractPolySkeletonLines(input, all, output);
    // The last argument is fixed at 0.0 here and is not read from the mission.
    case 4: return Skeleton::extractAxialSkeletonLines(input, all, output, 0.0);
    case 5: return Skeleton::extractPolyInteriorPoint2(input, all, output);
    case 6: return Skeleton::extractPolyInteriorPoint3(input, all, output);
    default: return StoreCore::LastError::fail("ParaIn/Method " + std::to_string(method), "没有此骨架线方法");
    }
}

// The ids of a feature filter element: none given stands for every feature
// (the empty list); a filter that selects nothing selects none, and the
// pair fails naming the layer.
bool convertSelection(const MissionElement* paraIn, const char* name, DataStore* input, FidList& fids)
{
    const MissionElement* filter = firstChildElement(paraIn, name);
    // The list is left untouched on this path, so the caller has to pass it in empty for a missing
    // filter to mean the whole layer.
    if (filter == nullptr)
        return true;
    MissionReport::noteAllAsked(filter);
    fids = readFeatureIdFilter(filter, input);
    if (!fids.empty())
        return true;
    // An empty result must not reach the operator, which would take it for every feature: a buffer
    // filter matching nothing would then buffer the whole layer.
    return StoreCore::LastError::fail(
        "图层 " + storeLayerName(input), std::string("ParaIn/") + name + " 没有选出要素");
}

// The island layer of 38 is created after the input and held by a set of
// its own: it takes its place only when the pair succeeded, and every way
// out releases it.
bool excludeIslands(const MissionElement* paraOut, DataStore* input, DataStore* output, const std::string& base)
{
    const MissionElement* element = firstChildElement(paraOut, "FilePathIsland");
    if (element == nullptr)
        return Processor::polygonExcludeIsland(input, output, nullptr);
    MissionStoreSet islands;
    DataStore* islandStore = nullptr;
    // Cleared first so that a message found after a failed creation belongs to that creation and
    // not to an earlier step.
    StoreCore::LastError::clear();
    if (!createMissionOutputStore(input, element, base, islandStore, Geometries::GeometryType_Unknow, nullptr, -1,
            islands.staging(0))
        || islandStore == nullptr)
        return StoreCore::LastError::fail("ParaOut/FilePathIsland",
            StoreCore::LastError::has() ? StoreCore::LastError::take() : std::string("无法创建"));
    // The set works by index: this entry is pair 0, matching staging(0) above and finishPair(0)
    // below. The input slot is null because the input store belongs to the caller's pair.
    islands.inputs().push_back(nullptr);
    islands.outputs().push_back(islandStore);
    const bool done = Processor::polygonExcludeIsland(input, output, islandStore);
    // finishPair stands first in the condition so that it runs whether or not the operator
    // succeeded. Its own error is reported only when the operator succeeded; otherwise the
    // operator's failure is returned as it is.
    if (!islands.finishPair(0, done) && done)
        return StoreCore::LastError::fail("ParaOut/FilePathIsland", islands.lastError());
    return done;
}

} // namespace

// Converts one input and output pair. The id decides both which settings are read and which branch
// runs; mission and base serve only the island layer of 38.
bool FunctionsProcessing::convertFeaturesIntoOutput(int id, const MissionElement* mission,
    const MissionElement* paraIn, DataStore* input, DataStore* output, const std::string& base)
{
    // Checked once here, because the helpers below use both stores without testing them again.
    if (input == nullptr || output == nullptr)
        return false;
    ConvertMissionSettings settings;
    readConvertMissionSettings(id, paraIn, settings);
    FidList fids;
    switch (id) {
    case kConvertBodyGeometryConvertMission:
        return convertGeometries(settings.method, input, output);
    case kConvertBodySkeletonMission:
        return extractSkeletons(settings.method, input, output);
    case kConvertBodyDistrictMergeMission:
        // The text pointer comes from the local settings, which live until this call has returned.
        return CartoKernel::LayerExtract::mergeDistrict(input, settings.mergeField.c_str(), output);
    case kConvertBodyExcludeIslandMission:
        return excludeIslands(firstChildElement(mission, "ParaOut"), input, output, base);
    case kConvertBodyBufferMission:
        // Without a BufferFeatures element fids stays empty and every feature is buffered; with
        // one, only the selected ids are.
        if (!convertSelection(paraIn, "BufferFeatures", input, fids))
            return false;
        return Processor::bufferGeometry(input, fids, output, settings.distance, settings.quadrantSegments);
    case kConvertBodyPolygonFromLineMission:
        if (!convertSelection(paraIn, "SelectionFeatures", input, fids))
            return false;
        return Processor::extractPolygonFromPolyline(input, fids, output, settings.fuzzyTolerance,
            settings.intersectTolerance);
    default:
        return StoreCore::LastError::fail("任务编号 " + std::to_string(id), "不是转换任务");
    }
}

} // namespace TaskRunner
} // namespace Vel
