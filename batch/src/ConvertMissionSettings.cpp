#include <TaskRunner/ConvertMissionSettings.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr int kGeometryConvertMission = 20;
constexpr int kSkeletonMission = 21;
constexpr int kDistrictMergeMission = 33;
constexpr int kExcludeIslandMission = 38;
constexpr int kBufferMission = 39;
constexpr int kPolygonFromLineMission = 44;

} // namespace

void readConvertMissionSettings(int id, const MissionElement* paraIn, ConvertMissionSettings& settings)
{
    if (id == kGeometryConvertMission || id == kSkeletonMission)
        settings.method = readChildInt(paraIn, "Method", 0);
    if (id == kDistrictMergeMission) {
        std::string text;
        if (readChildText(paraIn, "MergeField", text))
            settings.mergeField = trimString(text);
    }
    if (id == kBufferMission) {
        settings.distance = readChildNumber(paraIn, "Distance", 0.0);
        settings.quadrantSegments = readChildInt(paraIn, "QuadrantSegments", -1);
    }
    if (id == kPolygonFromLineMission) {
        settings.fuzzyTolerance = readChildNumber(paraIn, "fuzzyTolerance", 0.0);
        settings.intersectTolerance = readChildNumber(paraIn, "intersectTol", 1e-10);
    }
}

bool checkConvertMissionSettings(int id, const MissionElement* mission, const MissionElement* paraIn)
{
    switch (id) {
    case kGeometryConvertMission:
        return checkChildIntRange(paraIn, "Method", "ParaIn/Method", 0, 9);
    case kSkeletonMission:
        return checkChildIntRange(paraIn, "Method", "ParaIn/Method", 0, 6);
    case kDistrictMergeMission:
        if (firstChildElement(paraIn, "MergeField") == nullptr)
            return StoreCore::LastError::fail("ParaIn/MergeField", "缺少合并字段，任务未执行");
        return true;
    case kExcludeIslandMission:
        if (firstChildElement(mission, "ParaOut") == nullptr)
            return StoreCore::LastError::fail("ParaOut", "缺少输出图层，任务未执行");
        return true;
    case kPolygonFromLineMission:
        return checkChildrenNotNegative(paraIn, {"fuzzyTolerance", "intersectTol"}, "ParaIn/");
    default:
        return true;
    }
}

} // namespace TaskRunner
} // namespace Vel
