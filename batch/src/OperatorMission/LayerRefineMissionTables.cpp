// The tables of the refinement missions: a layer adjoined to one in another
// spatial reference (10), grid selection layer by layer (89) and linear
// entities repaired over several layers (91).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Rows are filled by position: element, kind, narrowing, setter, default, setter time, a flag,
// unit, remark on the values, meaning. A column left out in the middle would shift the later texts
// into the wrong place, so a row that gives a meaning spells out nullptr for an empty unit or
// remark, as `GridSize` does in mission 89.
constexpr SettingKind kRefineReal = SettingKind::Real;
constexpr SettingKind kRefineInteger = SettingKind::Integer;
constexpr Narrowing kRefinePlain = Narrowing::None;
// Stands in the sixth column of rows that go on to a unit, remark or meaning. Rows that end at the
// default, such as `Scale`, leave the setter time to the row type's own default.
constexpr SetterTime kRefineLater = SetterTime::Deferred;
// The unit of mission 91's lengths, which are of the Real kind. `GridSize` and `MinDistance` of
// mission 89 are of the Millimetres kind instead and carry no unit text.
constexpr const char* kRefineGround = "ground metres (layer units)";
// A length in map millimetres by Scale when its element carries
// RefScale="true", else as written.
constexpr const char* kRefineMmWithRef = "map millimetres with `RefScale=\"true\"`, else ground units";

} // namespace

// `RefScale` occurs in two senses here: as an attribute "true" on a length element it makes that
// length map millimetres (0.5 at `Scale` 10000 is 5 m on the ground), and as a row of its own it
// is a scale number. With `UseCoorTransform` false and `RefScale` 10000, a `Scale` of 50000 or of
// exactly 10000 turns the transformation on, and 5000 leaves it off. `Scale` and `RefScale` name
// no setter. A `CoorTransformResolution` of 1024 is not passed on, 1025 is. The closing list names
// elements by their text, so a renamed row must be renamed there too.
const MissionTable kDataAdjoinProcessorMission = refusingNegative(MissionTable{
    10,
    "ParseDataAdjoinProcessorMission",
    "Vel::RefineOps::DataAdjoinProcessor",
    RoleWalk::ListInputs,
    {
        // InSrsLayer="true" marks the in-reference layer; the last of each
        // kind serves.
        {"Layers", "main", true, false, "InSrsLayer", "insrs"},
    },
    {},
    {
        {"Scale", kRefineReal, kRefinePlain, nullptr, "0"},
        {"DensityScale", kRefineReal, kRefinePlain, "setDensityScale", "0"},
        {"DensityThreshold", kRefineReal, kRefinePlain, "setDensityThreshold", "0"},
        {"CollinearAngleEpsilon", SettingKind::Angle, kRefinePlain, "setCollinearAngleEpsilon", "0"},
        {"RedundancyVertexEpsilon", kRefineReal, kRefinePlain, "setRedundancyVertexEpsilon", "0"},
        {"CrossLength", kRefineReal, kRefinePlain, "setCrossLength", "0", kRefineLater, false, kRefineMmWithRef},
        {"TShapeLength", kRefineReal, kRefinePlain, "setTShapeLength", "0", kRefineLater, false, kRefineMmWithRef},
        {"SmallCrossLength", kRefineReal, kRefinePlain, "setSmallCrossLength", "0", kRefineLater, false,
            kRefineMmWithRef},
        {"EndTShapeScale", kRefineReal, kRefinePlain, "setEndTShapeScale", "0"},
        {"TipAngle", SettingKind::Angle, kRefinePlain, "setTipAngle", "0"},
        {"LinkDoubleTShapeScale", kRefineReal, kRefinePlain, "setLinkDoubleTShapeScale", "0.4"},
        {"LinkTCrossShapeScale", kRefineReal, kRefinePlain, "setLinkTCrossShapeScale", "0.4"},
        {"LShapeToIShapeScale", kRefineReal, kRefinePlain, "setLShapeToIShapeScale", "2.0"},
        {"LShapeToIShapeLength", kRefineReal, kRefinePlain, "setLShapeToIShapeLength", "20", kRefineLater, false,
            kRefineMmWithRef},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "1e-10"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"AreaRatioThreshold", kRefineReal, kRefinePlain, "setAreaRatioThreshold", "0.001"},
        {"AddSrsGeoCommonEdge", SettingKind::Boolean, kRefinePlain, "setAddSrsGeoCommonEdge", "false"},
        {"OnlyOutputSkeletonLine", SettingKind::Boolean, kRefinePlain, "setIsOnlyOutputSkeletonLine", "false",
            kRefineLater, false, nullptr, nullptr, "true writes only the gap skeleton lines (a line result layer)"},
        {"UseCoorTransform", SettingKind::Boolean, kRefinePlain, "setUseCoorTransform", "false", kRefineLater, false,
            nullptr, nullptr, "false with `Scale` and `RefScale` above 0: true exactly when `Scale` >= `RefScale`"},
        {"RefScale", kRefineReal, kRefinePlain, nullptr, nullptr, kRefineLater, false, "scale number", nullptr,
            "the scale from which on the coordinates are transformed (see `UseCoorTransform`)"},
        {"CoorTransformResolution", kRefineInteger, Narrowing::SignWidened, "setCoorTransformResolution", "4096",
            kRefineLater, false, "count", "passed only above 1024"},
    },
},
    {"Scale", "CrossLength", "TShapeLength", "SmallCrossLength", "LShapeToIShapeLength", "RefScale"});

// The null defaults mean that this table states no value for a missing element, unlike the "0" and
// "false" of mission 10. Element and setter are separate columns and need not agree:
// `ControlSelcetNum` goes to `setWholeSelcetNum`, a limit over the whole grid, while `GridSelNum`
// and `GridSelMaxNum` count within one cell. `GridSize` and `MinDistance` are map millimetres, so
// the same number covers more ground at a smaller map scale: 2 is 20 m at 1:10000 and 100 m at
// 1:50000. The closing list holds the scale and these two lengths; counts, rates and the mode
// number are not in it.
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

// Two angles are treated differently: `CollinearAngleEpsilon` is of the Angle kind, while
// `TurnAngleEpsilon` is a plain Real, so a 30 written there reaches the setter as 30. Changing its
// kind would change the meaning of existing settings. `ProDataMode` has a gap in its numbers: 3 is
// not a data kind and writes the topology unrepaired, just as 5 does. `NameField` is a list whose
// order counts, since the values together name an entity. The closing list takes in the eight
// settings measured in ground units; a new length needs both a row and an entry there.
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

// Gives the three tables in the order of their definition, not of their numbers' use elsewhere; a
// table added above is not found by callers until it is listed here as well.
std::vector<const MissionTable*> layerRefineMissionTables()
{
    // These are addresses of namespace-scope constants, not copies, so they stay valid for the
    // whole run and the caller must not delete them. The tables get their content during start-up,
    // so they should not be read from another file's static initialiser.
    return {&kDataAdjoinProcessorMission, &kDataGridSelectorMission, &kDataEntityRepairMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
