// The checks of the default handler's polygon and point body settings.

#include <TaskRunner/PolygonMissionSettings.h>

#include <TaskRunner/MissionSettings.h>

#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

namespace {

// These are the mission numbers that both switches below compare id with. A new one takes effect
// only once it has a case there.
constexpr int kPolygonCheckFlagPoleMission = 72;
constexpr int kPolygonCheckSelfIntersectionMission = 86;
constexpr int kPolygonCheckBufferMission = 97;
constexpr int kPolygonCheckInteriorPointMission = 99;
constexpr int kPolygonCheckNormalizeMission = 85;
constexpr int kPolygonCheckRepairMission = 93;
constexpr int kPolygonCheckRepairNewMission = 143;
constexpr int kPolygonCheckPreprocessMission = 65;
constexpr int kPolygonCheckSelectionMission = 402;
constexpr int kPolygonCheckBuildingMergeMission = 60;

} // namespace

// Works in two passes: the first demands Parameter for the missions listed in it, the second
// checks the values. A mission with no case in either passes unchecked.
bool checkPolygonBodySettings(int id, const MissionElement* paraIn)
{
    // May be null. Missions 60, 65 and 72 are not in the first switch, so for them a null goes on
    // to the checks.
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    switch (id) {
    case kPolygonCheckSelfIntersectionMission:
    case kPolygonCheckBufferMission:
    case kPolygonCheckInteriorPointMission:
    case kPolygonCheckNormalizeMission:
    case kPolygonCheckRepairMission:
    case kPolygonCheckRepairNewMission:
    case kPolygonCheckSelectionMission:
        // A mission that cannot run creates nothing.
        if (parameter == nullptr)
            return StoreCore::LastError::fail("ParaIn/Parameter", "缺少此元素");
        break;
    default:
        break;
    }
    // The list check gets this bare prefix, while the single range check gets the full path with
    // the element's name.
    const std::string where = "ParaIn/Parameter/";
    switch (id) {
    case kPolygonCheckFlagPoleMission:
        return checkChildrenNotNegative(parameter, {"SelectPercentage", "DisBetweenFlagPole"}, where);
    // The checks are joined by &&, so the first to fail ends the chain. ModeStyle has to fit the
    // range of one byte.
    case kPolygonCheckSelfIntersectionMission:
        return checkChildrenNotNegative(parameter,
                   {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SmallRingRate",
                       "SmallRingArea"},
                   where)
            && checkChildIntRange(parameter, "ModeStyle", where + "ModeStyle", 0, 255);
    // Both bounds belong to the range: 1, 2 and 3 pass, 0 and 4 do not.
    case kPolygonCheckBufferMission:
        return checkChildIntRange(parameter, "JoinStyle", where + "JoinStyle", 1, 3);
    case kPolygonCheckInteriorPointMission:
        return checkChildrenNotNegative(parameter, {"AreaRatio", "ConvexRatio"}, where);
    // The upper bound 0x7fffffff is the largest 32-bit int, so in effect only negative values are
    // refused.
    case kPolygonCheckRepairNewMission:
        // The deal style and rectangle type are bit sums: no negative value.
        return checkChildrenNotNegative(parameter, {"Scale", "LengthStyleScale"}, where)
            && checkChildIntRange(parameter, "DealStyle", where + "DealStyle", 0, 0x7fffffff)
            && checkChildIntRange(parameter, "RectProcessType", where + "RectProcessType", 0, 0x7fffffff);
    case kPolygonCheckPreprocessMission:
        return checkChildrenNotNegative(parameter,
            {"CollinearAngleTolerance", "LengthTolerance", "AreaTolerance", "AngleTolerance"}, where);
    // The range 0 to 10 holds exactly eleven values.
    case kPolygonCheckBuildingMergeMission:
        // The relation is one of the store's eleven spatial operations.
        return checkChildIntRange(parameter, "MergeSpatialRelation", where + "MergeSpatialRelation", 0, 10)
            && checkChildrenNotNegative(parameter, {"RemoveIslandAreaEpsilon"}, where);
    case kPolygonCheckNormalizeMission:
        return checkChildrenNotNegative(parameter,
            {"RedundancyVertexTolerance", "FilterHoleAreaTolerance", "DensityThreshold", "RemoveLineStringSpineArea"},
            where);
    // Missions 93 and 402 end here too: they need Parameter, but none of its values is checked.
    default:
        return true;
    }
}

} // namespace TaskRunner
} // namespace Vel
