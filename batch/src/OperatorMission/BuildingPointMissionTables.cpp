// The tables of the building and residential point missions: buildings
// kept along skeleton lines (207), residential points and lines linked
// (239) and building points with the angle of their building (233).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Settings in degrees or ground units that the operator takes as written use this kind, so no
// conversion is applied to them.
constexpr SettingKind kHouseReal = SettingKind::Real;
constexpr SettingKind kHouseInteger = SettingKind::Integer;
constexpr SettingKind kHouseBoolean = SettingKind::Boolean;
constexpr SettingKind kHouseText = SettingKind::Text;
constexpr SettingKind kHouseAngle = SettingKind::Angle;
constexpr SettingKind kHouseMillimetres = SettingKind::Millimetres;
constexpr Narrowing kHousePlain = Narrowing::None;
// A deferred row puts its call into plan.deferredCalls, apart from plan.immediateCalls; within
// each list the calls keep the order of the rows.
constexpr SetterTime kHouseLater = SetterTime::Deferred;

} // namespace

// With RoleLists, a second Layers element of the same note replaces the layers of the first
// instead of adding to them. ClusterAngleEpsilon is Real and not Angle, so 20 stays 20 degrees.
// AreaEpsilon and LengthEpsilon feed setAreaRatio and setLengthRatio, yet plan.values keeps them
// under their element names. No row is in millimetres, so the table does without Scale; adding
// such a row would call for one.
const MissionTable kDataBuildingSelectorMission = refusingNegative(MissionTable{
    207,
    "ParseDataBuildingSelectorMission",
    "Vel::RefineOps::DataBuildingSelector",
    RoleWalk::RoleLists,
    {
        {"SrsDataStores", "source", true},
        {"SkeletonDataStores", "skeleton"},
        {"PolygonDataStores", "polygon"},
    },
    {
        {"DstDataStores", "output", "source", 0, true},
    },
    {
        {"AngleField", kHouseText, kHousePlain, "setAngleField", ""},
        {"AngleIn180", kHouseBoolean, kHousePlain, "setAngleIn180", "true"},
        {"ClusterAngleEpsilon", kHouseReal, kHousePlain, "setClusterAngleEpsilon", "20", kHouseLater, false,
            "degrees, as written", nullptr, "the widest spread of building angles that still counts as one group"},
        {"SampleCount", kHouseInteger, Narrowing::SignWidened, "setSampleCount", "2"},
        {"IsSkeletonSplit", kHouseBoolean, kHousePlain, "setSkeletonSplit", "false"},
        {"SkeletonInPolygon", kHouseInteger, Narrowing::Byte, "setSkeletonInPolygon", "0"},
        {"AreaEpsilon", kHouseReal, kHousePlain, "setAreaRatio", "0.5"},
        {"LengthEpsilon", kHouseReal, kHousePlain, "setLengthRatio", "0.5"},
    },
},
    {"ClusterAngleEpsilon", "AreaEpsilon", "LengthEpsilon"});

// Lines and points are paired with outputs separately: with one line layer and two point layers, a
// second line output is dropped while two point outputs are kept. The default of ExtendAngle is in
// radians, because defaults are not converted: 1.0471975511965976 is 60 degrees, the same value a
// written 60 gives.
const MissionTable kRespAndReslMergeMission = refusingNegative(MissionTable{
    239,
    "ParseRespAndReslMergeMission",
    "Vel::CartoKernel::RespAndReslMerge",
    RoleWalk::RoleLists,
    {
        {"LineDataStores", "line"},
        {"PointDataStores", "point"},
        {"PolygonLayer", "polygon"},
        {"ToolLayer", "tool"},
    },
    {
        {"DstLineDataStore", "lineOutput", "line", 2},
        {"DstPointDataStore", "pointOutput", "point", 1},
    },
    {
        {"Scale", kHouseReal, kHousePlain, nullptr, "0"},
        {"SpaceDistance", kHouseMillimetres, kHousePlain, "setSpaceDistance", "0"},
        {"LinkAngle", kHouseAngle, kHousePlain, "setLinkAngle", "0"},
        {"LinkParaDis", kHouseMillimetres, kHousePlain, "setLinkParaDis", "0"},
        {"PointAngleFieldName", kHouseText, kHousePlain, "setPointAngleFieldName", ""},
        {"AngleDirection", kHouseBoolean, kHousePlain, "setAngleDirection", "false"},
        {"VerticalAngleEpsilon", kHouseAngle, kHousePlain, "setVerticalAngleEpsilon", "0"},
        {"MinLinkLineLength", kHouseMillimetres, kHousePlain, "setMinLinkLineLength", "0"},
        {"PointAngleAdjustRatio", kHouseReal, kHousePlain, "setPointAngleAdjustRatio", "2"},
        {"IsTwoPointLine", kHouseBoolean, kHousePlain, "setIsTwoPointLine", "false"},
        {"LineSimEpsilon", kHouseMillimetres, kHousePlain, "setLineSimEpsilon", "0"},
        {"ExtendAngle", kHouseAngle, kHousePlain, "setExtendAngle", "1.0471975511965976"},
    },
},
    {"SpaceDistance", "LinkParaDis", "MinLinkLineLength", "LineSimEpsilon"});

// Neither walk reads a note here: the inputs are the children of the first Layers element in
// ParaIn, the outputs the children of the first element in ParaOut, so the role "*" is not
// compared with anything. No setting has a default, so one left out plans no call. FirstGroup is
// given by position, after two null members, and has to stay in that place.
const MissionTable kPointHouseAngleCalculateMission = MissionTable{
    233,
    "ParsePointHouseAngleCalculateMission",
    "Vel::CartoKernel::PointHouseAngleCalculate",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source", 1},
    },
    {
        {"Field", kHouseText, kHousePlain, "setFieldName", nullptr, kHouseLater, false, nullptr, nullptr,
            "the field the building's angle is written into"},
        {"InnerPointMode", kHouseInteger, Narrowing::Byte, "setInnerPointMode", nullptr},
        {"AngleDirection", kHouseBoolean, kHousePlain, "setAngleDirection", nullptr},
    },
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
};

// The order of this list is independent of the order in which the tables are defined above.
std::vector<const MissionTable*> buildingPointMissionTables()
{
    return {&kDataBuildingSelectorMission, &kPointHouseAngleCalculateMission, &kRespAndReslMergeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
