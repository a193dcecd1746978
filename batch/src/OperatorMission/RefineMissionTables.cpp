// The tables of the refinement missions: grid selection layer by layer
// (89) and linear entities repaired over several layers (91).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Holds the constant descriptions of missions 89 and 91, two operators fed from the children of a
// Layers element and writing one output after each source. A setting row ties a key of the mission
// file to a kind, a narrowing, a setter name and a default. Both tables pass through
// refusingNegative with a list of keys while they are built, and refineMissionTables returns
// pointers to the finished objects.
constexpr SettingKind kRefineReal = SettingKind::Real;
constexpr SettingKind kRefineInteger = SettingKind::Integer;
constexpr Narrowing kRefinePlain = Narrowing::None;
constexpr SetterTime kRefineLater = SetterTime::Deferred;
// A string literal lives as long as the program, so the rows can hold this pointer without owning
// it.
constexpr const char* kRefineGround = "ground metres (layer units)";

} // namespace

// The setter cannot be derived from the key: ControlSelcetNum goes to setWholeSelcetNum. Odd
// spellings such as RemoveEqualAtrributeField belong to the mission file's format, and correcting
// one here would stop existing files from matching. Scale alone has a default and no setter; the
// other rows have a setter and a null default. The names at the end cover Scale and the two
// millimetre settings, while the counts, fractions and mode number are not among them.
// SelNumScaleMode is the one row with a narrowing other than None.
const MissionTable kDataGridSelectorMission = refusingNegative(MissionTable{
    89,
    "ParseDataGridSelectorMission",
    "Vel::RefineOps::DataGridSelector",
    RoleWalk::ListInputs,
    // Each layer's own attributes prior (1 without it), constraint and
    // selectrate are read by the handler.
    {{"Layers", "source", true}},
    {
        {"*", "output", "source"},
    },
    {
        {"Scale", kRefineReal, kRefinePlain, nullptr, "0"},
        {"GridWidthNum", kRefineInteger, kRefinePlain, "setGridWidthNum", nullptr, kRefineLater, false, "count"},
        {"GridHeightNum", kRefineInteger, kRefinePlain, "setGridHeightNum", nullptr, kRefineLater, false, "count"},
        {"GridSelNum", kRefineInteger, kRefinePlain, "setGridSelNum", nullptr, kRefineLater, false, "count", nullptr,
            "points a cell keeps"},
        {"GridSelMaxNum", kRefineInteger, kRefinePlain, "setGridSelMaxNum", nullptr, kRefineLater, false, "count",
            nullptr, "points a cell keeps at the most"},
        {"RemoveEqualAtrributeField", SettingKind::Text, kRefinePlain, "setRemoveEqualAtrributeField", nullptr,
            kRefineLater, false, "field name", nullptr, "of points of one value in a cell one stays"},
        {"GridSize", SettingKind::Millimetres, kRefinePlain, "setGridSize", nullptr, kRefineLater, false, nullptr,
            nullptr, "side of the grid cells"},
        {"SelRate", kRefineReal, kRefinePlain, "setSelRate", nullptr, kRefineLater, false, "fraction"},
        {"SelMaxRate", kRefineReal, kRefinePlain, "setSelMaxRate", nullptr, kRefineLater, false, "fraction"},
        {"MinDistance", SettingKind::Millimetres, kRefinePlain, "setMinDistance", nullptr, kRefineLater, false,
            nullptr, nullptr, "kept points lie at least this far apart"},
        {"HasBlankRate", kRefineReal, kRefinePlain, "setHasBlankRate", nullptr, kRefineLater, false, "fraction"},
        {"ControlSelcetNum", kRefineInteger, kRefinePlain, "setWholeSelcetNum", nullptr, kRefineLater, false, "count",
            nullptr, "points kept over the whole grid"},
        {"SortPriorWithFeatureCount", SettingKind::Boolean, kRefinePlain, "setSortPriorWithFeatureCount", nullptr},
        {"GridPrior", SettingKind::Boolean, kRefinePlain, "setGridPrior", nullptr},
        {"SelectNumLayerAverage", SettingKind::Boolean, kRefinePlain, "setSelectNumLayerAverage", nullptr},
        {"SelNumScaleMode", kRefineInteger, Narrowing::SignWidened, "setSelNumScaleMode", nullptr, kRefineLater,
            false, "mode number"},
        {"OnlyMinDistanceValid", SettingKind::Boolean, kRefinePlain, "setOnlyMinDistanceValid", nullptr},
    },
},
    {"Scale", "GridSize", "MinDistance"});

// The eight names at the end are exactly the rows measured in kRefineGround, so a new ground
// length belongs in both places. The two angles differ in kind: CollinearAngleEpsilon is an Angle,
// but TurnAngleEpsilon is a plain Real whose number reaches the setter as written, and changing
// its kind would change the result for existing files. ProMode is a bit sum, so 5 asks for bits 1
// and 4 together. ProDataMode skips 3, which by its note counts among the values that leave the
// topology unrepaired. NameField keeps the order of its fields.
const MissionTable kDataEntityRepairMission = refusingNegative(MissionTable{
    91,
    "ParseDataEntityRepairMission",
    "Vel::RefineOps::DataEntityRepair",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {
        // Output k of ParaOut's Layers after source k, whatever its note.
        {"*", "output", "source"},
    },
    {
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", nullptr, kRefineLater, false, kRefineGround},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", nullptr, kRefineLater, false,
            kRefineGround},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", nullptr, kRefineLater,
            false, kRefineGround},
        {"ConnectDisEpsilon", kRefineReal, kRefinePlain, "setConnectDisEpsilon", nullptr, kRefineLater, false,
            kRefineGround, nullptr, "ends closer than this are connected"},
        {"CollinearAngleEpsilon", SettingKind::Angle, kRefinePlain, "setCollinearAngleEpsilon", nullptr, kRefineLater,
            false, nullptr, nullptr, "arcs meeting within this angle of a straight line count as one"},
        {"CollinearLineDisEpsilon", kRefineReal, kRefinePlain, "setCollinearLineDisEpsilon", nullptr, kRefineLater,
            false, kRefineGround},
        {"ShortArcLengthEpsilon", kRefineReal, kRefinePlain, "setShortArcLengthEpsilon", nullptr, kRefineLater, false,
            kRefineGround},
        {"ProMode", kRefineInteger, kRefinePlain, "setProMode", nullptr, kRefineLater, false, "bit sum"},
        {"ProDataMode", kRefineInteger, kRefinePlain, "setProDataMode", nullptr, kRefineLater, false, "data kind",
            "0 power lines, 1 canals, 2 roads, 4 contours; other values write the topology unrepaired"},
        {"TurnAngleEpsilon", kRefineReal, kRefinePlain, "setTurnAngleEpsilon", nullptr, kRefineLater, false,
            "as written", nullptr, "passed without a degree conversion"},
        {"TurnLengthEpsilon", kRefineReal, kRefinePlain, "setTurnLengthEpsilon", nullptr, kRefineLater, false,
            kRefineGround},
        {"TurnLengthRatioEpsilon", kRefineReal, kRefinePlain, "setTurnLengthRatioEpsilon", nullptr, kRefineLater,
            false, "ratio"},
        {"ContourInterval", kRefineReal, kRefinePlain, "setContourInterval", nullptr, kRefineLater, false,
            kRefineGround},
        {"NameField", SettingKind::List, kRefinePlain, "addNameField", nullptr, kRefineLater, false, "field names",
            nullptr, "the fields whose values name an entity, in order"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "ConnectDisEpsilon",
        "CollinearLineDisEpsilon", "ShortArcLengthEpsilon", "TurnLengthEpsilon", "ContourInterval"});

std::vector<const MissionTable*> refineMissionTables()
{
    // A table added to this file is reached through this list only if its address is put here too.
    // The pointers refer to the constants above, not to copies.
    return {&kDataGridSelectorMission, &kDataEntityRepairMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
