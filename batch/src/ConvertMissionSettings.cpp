#include <TaskRunner/ConvertMissionSettings.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr int kConvertSettingsGeometryConvertMission = 20;
constexpr int kConvertSettingsSkeletonMission = 21;
constexpr int kConvertSettingsDistrictMergeMission = 33;
constexpr int kConvertSettingsExcludeIslandMission = 38;
constexpr int kConvertSettingsBufferMission = 39;
constexpr int kConvertSettingsPolygonFromLineMission = 44;

} // namespace

void readConvertMissionSettings(int id, const MissionElement* paraIn, ConvertMissionSettings& settings)
{
    if (id == kConvertSettingsGeometryConvertMission || id == kConvertSettingsSkeletonMission)
        settings.method = readChildInt(paraIn, "Method", 0);
    if (id == kConvertSettingsDistrictMergeMission) {
        std::string text;
        if (readChildText(paraIn, "MergeField", text))
            settings.mergeField = trimString(text);
    }
    if (id == kConvertSettingsBufferMission) {
        settings.distance = readChildNumber(paraIn, "Distance", 0.0);
        settings.quadrantSegments = readChildInt(paraIn, "QuadrantSegments", -1);
    }
    if (id == kConvertSettingsPolygonFromLineMission) {
        settings.fuzzyTolerance = readChildNumber(paraIn, "fuzzyTolerance", 0.0);
        settings.intersectTolerance = readChildNumber(paraIn, "intersectTol", 1e-10);
    }
}

bool checkConvertMissionSettings(int id, const MissionElement* mission, const MissionElement* paraIn)
{
    switch (id) {
    case kConvertSettingsGeometryConvertMission:
        return checkChildIntRange(paraIn, "Method", "ParaIn/Method", 0, 9);
    case kConvertSettingsSkeletonMission:
        return checkChildIntRange(paraIn, "Method", "ParaIn/Method", 0, 6);
    case kConvertSettingsDistrictMergeMission:
        if (firstChildElement(paraIn, "MergeField") == nullptr)
            return StoreCore::LastError::fail("ParaIn/MergeField", "缺少合并字段，任务未执行");
        return true;
    case kConvertSettingsExcludeIslandMission:
        if (firstChildElement(mission, "ParaOut") == nullptr)
            return StoreCore::LastError::fail("ParaOut", "缺少输出图层，任务未执行");
        return true;
    case kConvertSettingsPolygonFromLineMission:
        return checkChildrenNotNegative(paraIn, {"fuzzyTolerance", "intersectTol"}, "ParaIn/");
    default:
        return true;
    }
}

} // namespace TaskRunner
} // namespace Vel
