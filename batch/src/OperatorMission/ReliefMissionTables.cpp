// The tables of the relief and hydrography missions: label points selected
// against polygons (69), contour values arranged (75) and contour lines
// inserted (76) in place, channels deleted by their relation to lakes (77),
// skeleton lines optimized (81).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes five missions as constant tables that differ mainly in how their inputs and outputs
// are found. Two contour tables pass first through refusingNegative and then through
// contourInPlaceTable, two others through refusingNegative alone, and the skeleton table is used
// as written. Most rows join a key to a setter name; those without one carry a value that no
// setter named here receives. reliefMissionTables gathers the addresses of all five, and nothing
// changes a table once it is built.
constexpr SettingKind kReliefReal = SettingKind::Real;
constexpr SettingKind kReliefText = SettingKind::Text;
constexpr Narrowing kReliefPlain = Narrowing::None;
// A label for the unit of a row only; the kind of these rows is Real, not Millimetres.
constexpr const char* kReliefGround = "ground metres (layer units)";

// Takes the table by value, changes two members of that copy and returns it, so whatever
// refusingNegative prepared beforehand is kept. Both contour missions go through here, which keeps
// their two flags from drifting apart.
MissionTable contourInPlaceTable(MissionTable table)
{
    table.lastOccurrence = true;
    // These missions change their input layers and list no output roles, so there is nothing to
    // look up in ParaOut.
    table.readsParaOut = false;
    return table;
}

} // namespace

const MissionTable kContourArrayMission = contourInPlaceTable(refusingNegative(MissionTable{
    75,
    "ParseContourArrayMission",
    "Vel::CartoKernel::ContourLineGener",
    RoleWalk::NamedElements,
    {{"FilePath", "contours", true}},
    {},
    {
        {"FuzzyTopoTorlerence", kReliefReal, kReliefPlain, "setFuzzyTopoTorlerence", "0", SetterTime::Deferred,
            false, kReliefGround},
        {"IntersectionTopoTorlerence", kReliefReal, kReliefPlain, "setIntersectionTopoTorlerence", "0",
            SetterTime::Deferred, false, kReliefGround},
        {"ArrayIntervalValue", kReliefReal, kReliefPlain, "setArrayIntervalValue", "0", SetterTime::Deferred, false,
            "count", "above 0 (truncated)", "intermediate contours between two index contours"},
        {"ArrayTorlerence", kReliefReal, kReliefPlain, "setArrayTorlerence", "0", SetterTime::Deferred, false,
            kReliefGround, nullptr, "kept for older mission files; the arrangement does not read it"},
        {"ShouQuLineCode", kReliefText, kReliefPlain, "setShouQuLineCode", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the code written into intermediate contours"},
        {"JiQuLineCode", kReliefText, kReliefPlain, "setJiQuLineCode", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the code written into index contours"},
        {"EleFieldName", kReliefText, kReliefPlain, "setEleFieldName", "", SetterTime::Deferred, false,
            "field name", "required by the arrangement", "the elevation field"},
        {"CodeFieldName", kReliefText, kReliefPlain, "setCodeFieldName", "", SetterTime::Deferred, false,
            "field name", "required by the arrangement", "the field that receives the code"},
    },
},
    {"FuzzyTopoTorlerence", "IntersectionTopoTorlerence", "ArrayTorlerence"}));

const MissionTable kContourInsertMission = contourInPlaceTable(refusingNegative(MissionTable{
    76,
    "ParseContourInsertMission",
    "Vel::CartoKernel::ContourLineGener",
    RoleWalk::NamedElements,
    {{"FilePath", "contours", true}},
    {},
    {
        {"FuzzyTopoTorlerence", kReliefReal, kReliefPlain, "setFuzzyTopoTorlerence", "0", SetterTime::Deferred,
            false, kReliefGround},
        {"IntersectionTopoTorlerence", kReliefReal, kReliefPlain, "setIntersectionTopoTorlerence", "0",
            SetterTime::Deferred, false, kReliefGround},
        {"LinkMaxDis", kReliefReal, kReliefPlain, "setLinkMaxDis", "0", SetterTime::Deferred, false, kReliefGround,
            nullptr, "half side of the square searched around an open end for the end it is linked to"},
        {"LinkPecent", kReliefReal, kReliefPlain, "setLinkPecent", "0", SetterTime::Deferred, false, "fraction",
            nullptr, "longest gap, as a share of its line's length, across which a line is closed on itself"},
        {"EleFieldName", kReliefText, kReliefPlain, "setEleFieldName", "", SetterTime::Deferred, false,
            "field name", "without it nothing is linked", "the elevation field; only ends of one elevation link"},
    },
},
    {"FuzzyTopoTorlerence", "IntersectionTopoTorlerence", "LinkMaxDis", "LinkPecent"}));

// LimitDis is left out of the names at the end because its negative values have a meaning: with
// -10, a point at -4 passes and one at -15 lies too deep. Adding it there would take that use
// away. The four limits name no setter, unlike ElevField and SelectMethod. Methods 4 and 5 share
// one description, and only 4, 5 and 6 depend on elevations. The two null entries near the end
// hold the places of members before the output walk; without them OutputWalk::Children would
// initialise the wrong member.
const MissionTable kLabelPtSelectMission = refusingNegative(MissionTable{
    69,
    "ParseLabelPtSelectMission",
    "Vel::CartoKernel::LabelPtSelect",
    RoleWalk::ParaInNotes,
    {
        // The last child of a role serves.
        {"PolygonDataStore", "polygons", true},
        {"ReduceDataStore", "points", true},
    },
    {
        // The first child of ParaOut, after the point layer.
        {"*", "output", "points"},
    },
    {
        {"ElevField", kReliefText, kReliefPlain, "setElevField", "", SetterTime::Deferred, false, "field name",
            nullptr, "the elevation field the elevation methods read"},
        {"SelectMethod", SettingKind::Integer, kReliefPlain, "setSelectMethod", "0", SetterTime::Deferred, false,
            "method number", "0-7",
            "the candidate a polygon keeps: 0 interior point, 1 least summed distance, 2 vertex mean, 3 centroid, "
            "4 and 5 highest elevation, 6 lowest elevation, 7 the first"},
        {"LimitArea", kReliefReal, kReliefPlain, nullptr, "0", SetterTime::Deferred, false, "square ground metres",
            nullptr, "polygons smaller than this keep no label point"},
        {"LimitDis", kReliefReal, kReliefPlain, nullptr, "0", SetterTime::Deferred, false, kReliefGround, nullptr,
            "the least signed distance to its polygon's rings (negative inside) a polygon's point may have: -10 "
            "keeps a point no deeper than 10 m inside, 0 or more none strictly inside"},
        {"MinDisBtwnPts", kReliefReal, kReliefPlain, nullptr, "0", SetterTime::Deferred, false, kReliefGround,
            nullptr, "selected points closer than this thin each other out"},
        {"GridLen", kReliefReal, kReliefPlain, nullptr, "0", SetterTime::Deferred, false, kReliefGround, nullptr,
            "side of the grid cells that keep one point each outside the polygons"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
},
    {"LimitArea", "MinDisBtwnPts", "GridLen"});

// The list of names is empty because LakeBuffer accepts 0 or less as a request to use the lakes
// unchanged: -5 has the same effect as 0. The two flags work together. For a channel that crosses
// one lake, OutsideLineString true keeps two parts, one on each side; MultiLineString then decides
// whether they become one multi-line or two features.
const MissionTable kDeleteChannelMission = refusingNegative(MissionTable{
    77,
    "ParseDeleteChannelMission",
    "Vel::CartoKernel::DeleteChannel",
    RoleWalk::ListInputs,
    {
        // The lakes: the children of ParaIn/Layers. The channels are the
        // FilePath children of ParaIn, read by the handler.
        {"Layers", "lakes"},
    },
    {},
    {
        {"OutsideLineString", SettingKind::Boolean, kReliefPlain, "setOutsideLineString", nullptr,
            SetterTime::Deferred, false, nullptr, nullptr,
            "true keeps the parts of the channels outside the lakes, false those inside"},
        {"MultiLineString", SettingKind::Boolean, kReliefPlain, "setMultiLineString", nullptr, SetterTime::Deferred,
            false, nullptr, nullptr, "true writes one multi-line per channel, false one feature per part"},
        {"LakeBuffer", kReliefReal, kReliefPlain, "setLakeBuffer", nullptr, SetterTime::Deferred, false,
            kReliefGround, "0 or less: the lakes as they are", "the lakes grown by this distance first"},
        {"OffsetDis", kReliefReal, kReliefPlain, "setOffsetDis", nullptr, SetterTime::Deferred, false, kReliefGround,
            nullptr, "kept for older mission files; the deletion does not read it"},
    },
},
    {});

// Four Delaunay rows have defaults, so a silent mission still sets true, 0, 2 and 12; the other
// rows default to null. Setters do not always follow their keys: ConstraintBuffer goes to
// setOutlineBuffer, and IsDangleLengthMinus loses its prefix. Angles use the kind Angle and
// lengths are Real, so a new row must pick its kind by its unit. Of three Layers children where
// the second and third are marked restrict, the first is a source and the third is the constraint.
// No list of refused negatives is given here. DelaunayLayer names a file: out/tri becomes
// out/tri.shp under the base.
const MissionTable kSkeletonLinesOptimizerMission = MissionTable{
    81,
    "ParseSkeletonLinesOptimizerMission",
    "Vel::RefineOps::SkeletonLinesOptimizer",
    RoleWalk::ListInputs,
    {
        // A child marked restrict="true" is the constraint layer instead of
        // a source (the last such child serves).
        {"Layers", "source", true, false, "restrict", "constraint"},
    },
    {},
    {
        {"CrossLength", kReliefReal, kReliefPlain, "setCrossLength", nullptr},
        {"LinkDoubleTShapeScale", kReliefReal, kReliefPlain, "setLinkDoubleTShapeScale", nullptr},
        {"LinkTCrossShapeScale", kReliefReal, kReliefPlain, "setLinkTCrossShapeScale", nullptr},
        {"IShapeFittingAngle", SettingKind::Angle, kReliefPlain, "setIShapeFittingAngle", nullptr},
        {"MinLineLengthEpsilon", kReliefReal, kReliefPlain, "setMinLineLengthEpsilon", nullptr},
        {"TShapeLength", kReliefReal, kReliefPlain, "setTShapeLength", nullptr},
        {"TipAngle", SettingKind::Angle, kReliefPlain, "setTipAngle", nullptr},
        {"EndTShapeScale", kReliefReal, kReliefPlain, "setEndTShapeScale", nullptr},
        {"SmallCrossLength", kReliefReal, kReliefPlain, "setSmallCrossLength", nullptr},
        {"DoubleWaveAngleEpsilon", SettingKind::Angle, kReliefPlain, "setDoubleWaveAngleEpsilon", nullptr},
        {"LShapeToIShapeScale", kReliefReal, kReliefPlain, "setLShapeToIShapeScale", nullptr},
        {"LShapeToIShapeLength", kReliefReal, kReliefPlain, "setLShapeToIShapeLength", nullptr},
        {"IsOptimizeDelaunay", SettingKind::Boolean, kReliefPlain, "setIsOptimizeDelaunay", "true", SetterTime::Deferred,
            false, nullptr, nullptr, "always set, after the outputs"},
        {"DelaunayTShapeLength", kReliefReal, kReliefPlain, "setDelaunayTShapeLength", "0", SetterTime::Deferred,
            false, nullptr, nullptr, "always set, after the outputs"},
        {"DelaunayTShapeScale", kReliefReal, kReliefPlain, "setDelaunayTShapeScale", "2", SetterTime::Deferred,
            false, nullptr, nullptr, "always set, after the outputs"},
        {"DelaunayTShapeMode", SettingKind::Integer, Narrowing::SignWidened, "setDelaunayTShapeMode", "12", SetterTime::Deferred,
            false, nullptr, nullptr, "always set, after the outputs"},
        {"ConstraintBuffer", kReliefReal, kReliefPlain, "setOutlineBuffer", nullptr},
        {"IsDangleLengthMinus", SettingKind::Boolean, kReliefPlain, "setDangleLengthMinus", nullptr},
        {"MinRectAreaRatio", kReliefReal, kReliefPlain, "setMinRectAreaRatio", nullptr},
        {"DensityScale", kReliefReal, kReliefPlain, "setDensityScale", nullptr},
        {"DensityThreshold", kReliefReal, kReliefPlain, "setDensityThreshold", nullptr},
        {"CollinearAngleEpsilon", SettingKind::Angle, kReliefPlain, "setCollinearAngleEpsilon", nullptr},
        {"RedundancyVertexEpsilon", kReliefReal, kReliefPlain, "setRedundancyVertexEpsilon", nullptr},
        {"FuzzyTolerance", kReliefReal, kReliefPlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kReliefReal, kReliefPlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kReliefReal, kReliefPlain, "setRedundancyVertexTolerance", nullptr},
        {"SingleEntityDelaunay", SettingKind::Boolean, kReliefPlain, "setSingleEntityDelaunay", nullptr},
        {"IsOptimizeOriginalPolygon", SettingKind::Boolean, kReliefPlain, "setOptimizeOriginalPolygon", nullptr},
        {"OptimizeMaxSpokeSize", SettingKind::Integer, Narrowing::SignWidened, "setOptimizeMaxSpokeSize", nullptr},
        {"OptimizeDeltaAngle", SettingKind::Angle, kReliefPlain, "setOptimizeDeltaAngle", nullptr},
        {"OptimizeMaxMinScale", kReliefReal, kReliefPlain, "setOptimizeMaxMinScale", nullptr},
        {"ModeStyle", SettingKind::Integer, Narrowing::Byte, "setModeStyle", nullptr},
        {"CheckSimpleShapeMode", SettingKind::Integer, Narrowing::Byte, "setCheckSimpleShapeMode", nullptr},
        {"ShearDisEpsilon", kReliefReal, kReliefPlain, "setShearDisEpsilon", nullptr},
        {"ShearAngleEpsilon", SettingKind::Angle, kReliefPlain, "setShearAngleEpsilon", nullptr},
        {"LExtendAngleEpsilon", SettingKind::Angle, kReliefPlain, "setLExtendAngleEpsilon", nullptr},
        {"LTRemainLengthEpsilon", kReliefReal, kReliefPlain, "setLTRemainLengthEpsilon", nullptr},
        {"DelaunayLayer", kReliefText, kReliefPlain, nullptr, nullptr, SetterTime::Deferred, false, "layer name",
            nullptr, "a polygon shapefile of the triangulation, resolved as every store path (relative to the base, "
            "\".shp\" added)"},
    },
};

// Builds a new vector on each call, so a caller may reorder or shorten its own list without
// affecting others; the tables behind the pointers are shared and constant.
std::vector<const MissionTable*> reliefMissionTables()
{
    // Listed by rising mission number, 69 to 81, which is not the order of the definitions above.
    return {&kLabelPtSelectMission, &kContourArrayMission, &kContourInsertMission, &kDeleteChannelMission,
        &kSkeletonLinesOptimizerMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
