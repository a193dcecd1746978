// The tables of the isolated-feature and buffer-clip missions: features
// no other feature comes near selected by area and length (262), and the
// lines of fusion layers cut by buffers around the source features (282).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kIsonateReal = SettingKind::Real;
// Lengths of this kind are written in map millimetres and depend on the mission's scale: on a
// 1:10000 map, 0.5 mm stands for 5 metres of ground.
constexpr SettingKind kIsonateLength = SettingKind::Millimetres;
// An area grows with the square of the scale, so it needs a kind of its own: on a 1:10000 map, 1
// square millimetre covers 100 square metres, where 1 mm of length covers 10.
constexpr SettingKind kIsonateArea = SettingKind::SquareMillimetres;
constexpr Narrowing kIsonatePlain = Narrowing::None;
// Row fields are filled by position, so a row that goes on to a unit, a note or a description has
// to spell this out first.
constexpr SetterTime kIsonateLater = SetterTime::Deferred;
// Used in the rows of 282 that have a setter, together with a null default.
constexpr SetterTime kFusionAtOnce = SetterTime::Immediate;

} // namespace

// Every row has a default text, so a mission that leaves a setting out still gives its setter a
// value: without FilterArea the operator is told 0 and makes no area test. With both tests on, a
// feature that passes on area but fails on length is selected when FilterUnion is true and passed
// over when it is false. The list after the table repeats row names as plain text, so renaming a
// row means renaming it there too; Scale, the method codes and the booleans are not in it.
const MissionTable kDataSpatialIsonateMission = refusingNegative(MissionTable{
    262,
    "ParseDataSpatialIsonateMission",
    "Vel::OverlayOps::DataSpatialIsonate",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "source", true, true},
        {"RefDataStore", "reference", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        // One count runs on over every output element, whatever its note.
        {"DstDataStores", "output", "source", 0, true},
    },
    {
        {"Scale", kIsonateReal, kIsonatePlain, nullptr, "0"},
        {"BufferDistance", kIsonateLength, kIsonatePlain, "setBufferDistance", "0", kIsonateLater, false, nullptr,
            nullptr, "how far apart two features must stay for neither to count as near the other"},
        {"FilterArea", kIsonateArea, kIsonatePlain, "setFilterArea", "0", kIsonateLater, false, nullptr, nullptr,
            "the area an isolated feature is compared with (0: no area test)"},
        {"FilterLength", kIsonateLength, kIsonatePlain, "setFilterLength", "0", kIsonateLater, false, nullptr,
            nullptr, "the length an isolated feature is compared with (0: no length test)"},
        {"FilterMethod", SettingKind::Integer, Narrowing::Byte, "setFilterMethod", "0", kIsonateLater, false,
            "comparison code", "0 below, 1 equal, 2 above, 3 not above, 4 not below"},
        {"FilterUnion", SettingKind::Boolean, kIsonatePlain, "setFilterUnion", "true", kIsonateLater, false, nullptr,
            nullptr, "true: one passing test is enough; false: every test must pass"},
        {"RefFilterArea", kIsonateArea, kIsonatePlain, "setRefFilterArea", "0"},
        {"RefFilterLength", kIsonateLength, kIsonatePlain, "setRefFilterLength", "0"},
        {"RefFilterMethod", SettingKind::Integer, Narrowing::Byte, "setRefFilterMethod", "0", kIsonateLater, false,
            "comparison code", "0 below, 1 equal, 2 above, 3 not above, 4 not below"},
        {"RefFilterUnion", SettingKind::Boolean, kIsonatePlain, "setRefFilterUnion", "true"},
        {"FuzzyTolerance", kIsonateReal, kIsonatePlain, "setFuzzyTolerance", "0.000000001"},
        {"IntersectionEpsilon", kIsonateReal, kIsonatePlain, "setIntersectionEpsilon", "0.00000000001"},
        {"RedundancyVertexTolerance", kIsonateReal, kIsonatePlain, "setRedundancyVertexTolerance", "0.000000001"},
    },
},
    {"BufferDistance", "FilterArea", "FilterLength", "RefFilterArea", "RefFilterLength", "FuzzyTolerance",
        "IntersectionEpsilon", "RedundancyVertexTolerance"});

// A null default differs from "0" here: with "0", a mission that is silent on a setting would
// overwrite the operator's own value with zero. Both outputs name the source role, not the fusion
// layers whose lines are cut. The names listed at the end are those of the mission's elements, not
// of the setters, which can differ, as BufferDistance and setBufferDis do. At 1:10000 a
// RoughValidLength of 0.5 drops a piece 4 metres long and keeps one of 6.
const MissionTable kDataBufferClipFusionMission = refusingNegative(MissionTable{
    282,
    "ParseDataBufferClipFusionMission",
    "Vel::OverlayOps::DataBufferClipFusion",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
        {"FusionDataStore", "fusion", false, true},
    },
    {
        {"DstDataStores", "result", "source"},
        {"DstIntersectDataStores", "intersect", "source"},
    },
    // Each setter is called only when the mission gives its value: the
    // operator keeps its own default otherwise.
    {
        {"Scale", kIsonateReal, kIsonatePlain, nullptr, "0"},
        {"BufferDistance", kIsonateLength, kIsonatePlain, "setBufferDis", nullptr, kFusionAtOnce, false, nullptr,
            nullptr, "the width of the buffer around each source feature"},
        {"FuzzyTolerance", kIsonateReal, kIsonatePlain, "setFuzzyTolerance", nullptr, kFusionAtOnce},
        {"IntersectionEpsilon", kIsonateReal, kIsonatePlain, "setIntersectionEpsilon", nullptr, kFusionAtOnce},
        {"RedundancyVertexTolerance", kIsonateReal, kIsonatePlain, "setRedundancyVertexTolerance", nullptr,
            kFusionAtOnce},
        {"DifferenceLine", SettingKind::Boolean, kIsonatePlain, "setDifferenceLine", nullptr, kFusionAtOnce},
        {"PrepairedClipPolygon", SettingKind::Boolean, kIsonatePlain, "setPrepairedClipPolygon", nullptr,
            kFusionAtOnce, false, nullptr, nullptr, "true: cut with the polygon set operator instead of GEOS"},
        {"ValidLength", kIsonateLength, kIsonatePlain, "setValidLength", nullptr, kFusionAtOnce},
        {"RoughValidLength", kIsonateLength, kIsonatePlain, "setRoughValidLength", nullptr, kFusionAtOnce, false,
            nullptr, nullptr, "pieces shorter than this are dropped"},
        {"AlongBufferDis", kIsonateLength, kIsonatePlain, "setAlongBufferDis", nullptr, kFusionAtOnce, false,
            nullptr, nullptr, "a piece end running along its buffer within this distance is not extended"},
    },
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "ValidLength",
        "RoughValidLength", "AlongBufferDis"});

// The pointers refer to the namespace-level tables above, which last as long as the program, so
// the caller must not delete them. Called while another file's globals are still being set up, it
// may return addresses of tables not yet filled.
std::vector<const MissionTable*> isonateFusionMissionTables()
{
    // A table added to this file is handed out only once its address is listed here.
    return {&kDataSpatialIsonateMission, &kDataBufferClipFusionMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
