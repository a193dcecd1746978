// The tables of the missions that thin or sample point and settlement
// layers: points kept by a grid (181), by their buffers (185), settlements
// kept by criteria weights (186), points sampled (227) and settlement points
// kept by distance inside their outer polygons (229).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Holds five mission descriptions as constant data, with no logic beyond a function that returns
// their addresses. In each table the third text of the output row repeats the role of an input
// row, which ties the output to that input, so the two texts have to change together. Four tables
// pass through refusingNegative with a list of their own setting names; the settlement selection
// by criteria does not. The short constants keep the rows readable and add no meaning of their
// own.
constexpr SettingKind kSelectReal = SettingKind::Real;
constexpr SettingKind kSelectInteger = SettingKind::Integer;
constexpr SettingKind kSelectBoolean = SettingKind::Boolean;
constexpr SettingKind kSelectText = SettingKind::Text;
constexpr SettingKind kSelectList = SettingKind::List;
constexpr SettingKind kSelectMillimetres = SettingKind::Millimetres;
constexpr Narrowing kSelectPlain = Narrowing::None;
// Has to be written out in rows that carry a unit, range or note, because those texts come after
// it by position.
constexpr SetterTime kSelectLater = SetterTime::Deferred;

} // namespace

// The two nullptr entries after the rows only fill places, so that OutputWalk::FirstGroup lands in
// its own. GridXOffset and GridYOffset are not among the names given to refusingNegative, unlike
// the cell sizes and the buffer width.
const MissionTable kDataGridPointSelectorMission = refusingNegative(MissionTable{
    181,
    "ParseDataGridPointSelectorMission",
    "Vel::RefineOps::DataGridPointSelector",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"Scale", kSelectReal, kSelectPlain, nullptr, "0"},
        {"GridXSize", kSelectMillimetres, kSelectPlain, "setGridXSize", nullptr, kSelectLater, false, nullptr, nullptr,
            "the width of a grid cell"},
        {"GridYSize", kSelectMillimetres, kSelectPlain, "setGridYSize", nullptr, kSelectLater, false, nullptr, nullptr,
            "the height of a grid cell"},
        {"GridXOffset", kSelectMillimetres, kSelectPlain, "setGridXOffset", nullptr},
        {"GridYOffset", kSelectMillimetres, kSelectPlain, "setGridYOffset", nullptr},
        {"WellShape", kSelectBoolean, kSelectPlain, "setWellShape", nullptr},
        {"BufferWidth", kSelectMillimetres, kSelectPlain, "setBufferWidth", nullptr},
    },
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
},
    {"GridXSize", "GridYSize", "BufferWidth"});

// BufferDistance is half the side of the square: 2 mm gives a square 4 mm wide, centred on the
// point. It goes to setBufferWidth, but the list after the table needs the setting's name.
// PriorName and PriorMode belong together, the first naming the field that settles which of two
// meeting points stays.
const MissionTable kDataPointBufferSelectorMission = refusingNegative(MissionTable{
    185,
    "ParseDataPointBufferSelectorMission",
    "Vel::RefineOps::DataPointBufferSelector",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
        {"RestrictDataStore", "restrict"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kSelectReal, kSelectPlain, nullptr, "0"},
        {"BufferDistance", kSelectMillimetres, kSelectPlain, "setBufferWidth", nullptr, kSelectLater, false, nullptr,
            nullptr, "the half side of the square around a point that no kept point may meet"},
        {"PriorName", kSelectText, kSelectPlain, "setPriorName", nullptr, kSelectLater, false, nullptr, nullptr,
            "the field whose values decide which of two meeting points is kept"},
        {"PriorMode", kSelectInteger, Narrowing::SignWidened, "setPriorMode", nullptr},
    },
},
    {"BufferDistance"});

// No row names a setter, so these values reach the operator by another way than a setter call by
// name. TargetScale falls back to "0", which is itself a failing value, so in effect the mission
// has to give it. MatrixVuale is read row by row: counting from zero, row 1 and column 2 is entry
// 3 * 1 + 2 = 5, the sixth number. The odd spelling is the name looked for in the mission and has
// to stay.
const MissionTable kSettlementSelectMission = MissionTable{
    186,
    "ParseSettlementSelectMission",
    "Vel::CartoKernel::SettlementSelect",
    RoleWalk::Standard,
    {
        {"SrcDataStore", "source", true},
        // Each criteria layer carries its weight and type as attributes.
        {"LineDataStore", "criteria"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"CurrentScale", kSelectReal, kSelectPlain, nullptr, "0", kSelectLater, false, "scale denominator"},
        {"TargetScale", kSelectReal, kSelectPlain, nullptr, "0", kSelectLater, false, "scale denominator",
            "above 0; absent or 0 fails the mission"},
        {"MatrixVuale", kSelectList, kSelectPlain, nullptr, nullptr, kSelectLater, false, nullptr,
            "nine numbers; fewer fail the mission",
            "the 3 x 3 pairwise comparison matrix of the criteria, row by row"},
        {"District", kSelectText, kSelectPlain, nullptr, "", kSelectLater, false, nullptr, nullptr,
            "the field of the settlements that names their district"},
    },
};

// Field is a list and goes to addField, while the other two settings with a setter hold one value
// each. PointNum is a count and BufferDis a distance in map millimetres, and both are named for
// refusingNegative.
const MissionTable kPointSampleMission = refusingNegative(MissionTable{
    227,
    "ParsePointSampleMission",
    "Vel::CartoKernel::PointSample",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source", 1},
    },
    {
        {"Scale", kSelectReal, kSelectPlain, nullptr, "0"},
        {"BufferDis", kSelectMillimetres, kSelectPlain, "setBufferDis", nullptr},
        {"PointNum", kSelectInteger, Narrowing::SignWidened, "setPointNum", nullptr},
        {"Field", kSelectList, kSelectPlain, "addField", nullptr},
    },
},
    {"BufferDis", "PointNum"});

// The four distances carry the fallback "0" where most rows of the tables above have none.
// WidthValue and LengthValue are stand-bys for layers that give no size, so a layer's own size
// comes before them.
const MissionTable kSettlementPointSelectionMission = refusingNegative(MissionTable{
    229,
    "ParseSettlementPointSelectionMission",
    "Vel::CartoKernel::SettlementPointSelection",
    RoleWalk::ListInputs,
    {
        {"Layers", "settlement", true},
    },
    {
        {"ResSettlementDataStores", "output", "settlement"},
    },
    {
        {"Scale", kSelectReal, kSelectPlain, nullptr, "0"},
        {"WidthValue", kSelectMillimetres, kSelectPlain, "setDefaultWidth", "0", kSelectLater, false, nullptr, nullptr,
            "the width of a settlement whose layer gives none"},
        {"LengthValue", kSelectMillimetres, kSelectPlain, "setDefaultLength", "0", kSelectLater, false, nullptr,
            nullptr, "the length of a settlement whose layer gives none"},
        {"MinPointDis", kSelectMillimetres, kSelectPlain, "setMinPointDis", "0", kSelectLater, false, nullptr,
            nullptr, "the least distance between two kept points"},
        {"ContourBufferDis", kSelectMillimetres, kSelectPlain, "setContourBufferDis", "0"},
    },
},
    {"WidthValue", "LengthValue", "MinPointDis", "ContourBufferDis"});

std::vector<const MissionTable*> pointSelectMissionTables()
{
    // Lists the tables by ascending mission number. The objects have static storage, so callers
    // may keep the pointers but must not delete them.
    return {&kDataGridPointSelectorMission, &kDataPointBufferSelectorMission, &kSettlementSelectMission,
        &kPointSampleMission, &kSettlementPointSelectionMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
