// The table of mission 23: a grid of cells, a graticule mesh or offset
// split lines over the inputs' extent (or a box). Its settings lie in two
// places under ParaIn, Grid and Parameter, so they are read from ParaIn.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr Narrowing kGridPlain = Narrowing::None;
constexpr SetterTime kGridLater = SetterTime::Deferred;

} // namespace

const MissionTable kPolygonSplitByOffsetXYMission = [] {
    MissionTable table{
        23,
        "ParsePolygonSplitByOffsetXYMission",
        "Vel::CartoKernel::DataGridGenerate",
        RoleWalk::ListInputs,
        {{"*", "inputs", true}},
        // The first child of ParaOut, a line layer made after the first
        // input; only the offset split lines are written into it.
        {{"*", "output", "inputs", 2}},
        {
            {"Grid/@horize", SettingKind::Integer, kGridPlain, "setHorize", nullptr, kGridLater, false, "count",
                "missing: the generator's own (none); the mesh gets 1", "the number of columns"},
            {"Grid/@vertical", SettingKind::Integer, kGridPlain, "setVertical", nullptr, kGridLater, false, "count",
                "missing: the generator's own (none); the mesh gets 1", "the number of rows"},
            {"Parameter/BufferDistance", SettingKind::Real, kGridPlain, "setBufferDistance", nullptr, kGridLater,
                false, "ground metres (layer units)", "missing: the generator's own (2)",
                "how far the box grows on every side"},
            {"Parameter/Mode", SettingKind::Boolean, kGridPlain, "setMode", nullptr, kGridLater, false, nullptr,
                "missing: true",
                "false: a grid of cells; true: offset split lines with an increment, else a graticule mesh"},
            {"Parameter/OriginPoint/@x", SettingKind::Real, kGridPlain, nullptr, "0", kGridLater, false,
                "ground coordinate", nullptr, "the origin the split lines are aligned to"},
            {"Parameter/OriginPoint/@y", SettingKind::Real, kGridPlain, nullptr, "0", kGridLater, false,
                "ground coordinate"},
            {"Parameter/GridIncrement/@x", SettingKind::Real, kGridPlain, nullptr, "0", kGridLater, false,
                "ground metres (layer units)", nullptr, "the spacing of the split lines"},
            {"Parameter/GridIncrement/@y", SettingKind::Real, kGridPlain, nullptr, "0", kGridLater, false,
                "ground metres (layer units)"},
            {"Parameter/OffsetValue/@offx", SettingKind::Integer, kGridPlain, nullptr, "0", kGridLater, false,
                "ground metres (layer units)", nullptr, "how far the split lines reach beyond the extent"},
            {"Parameter/OffsetValue/@offy", SettingKind::Integer, kGridPlain, nullptr, "0", kGridLater, false,
                "ground metres (layer units)"},
            {"BoundingBox/@minx", SettingKind::Real, kGridPlain, nullptr, nullptr, kGridLater, false,
                "ground coordinate", "all four or none", "a box used in place of the inputs' extent"},
            {"BoundingBox/@miny", SettingKind::Real, kGridPlain, nullptr, nullptr},
            {"BoundingBox/@maxx", SettingKind::Real, kGridPlain, nullptr, nullptr},
            {"BoundingBox/@maxy", SettingKind::Real, kGridPlain, nullptr, nullptr},
        },
    };
    table.outputWalk = OutputWalk::Children;
    table.settingsAt = SettingsAt::ParaIn;
    return table;
}();

std::vector<const MissionTable*> gridMissionTables()
{
    return {&kPolygonSplitByOffsetXYMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
