// The missions whose handlers read their settings themselves, described in
// the shape of the frame's tables so that the mission reference walks one
// kind of row. Nothing runs from these rows: they say what the handlers'
// readers read, and the reference test holds them to those readers.

#include "MissionTables.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// The setter column is nullptr in all rows below, because the handlers take the values themselves;
// kind, default and unit are there to describe.
constexpr SettingKind kLegacyReal = SettingKind::Real;
constexpr SettingKind kLegacyInteger = SettingKind::Integer;
constexpr SettingKind kLegacyFlag = SettingKind::Boolean;
constexpr SettingKind kLegacyText = SettingKind::Text;
constexpr SettingKind kLegacyList = SettingKind::List;
constexpr Narrowing kLegacyPlain = Narrowing::None;
// Marks the two bit sums `StartDatumMode` (mission 5) and `LinkArcStyle` (mission 16).
constexpr Narrowing kLegacyByte = Narrowing::Byte;
constexpr SetterTime kLegacyLater = SetterTime::Deferred;
constexpr const char* kGround = "ground metres (layer units)";
// Unit text of mission 150's three folders, which are of the Text kind; the connection strings of
// mission 16 are of the Path kind.
constexpr const char* kCityFolder = "folder, joined to the base's folder unless absolute";

// The interval comes from one of two settings. `Distance` 10 gives an interval of 10 and sets
// `SepraterNum` aside; with `Distance` 0, `StartMode` 10 is the interval and `SepraterNum` 4 skips
// four heights after each kept one, so counting from 0 the heights 0, 50 and 100 stay. The default
// `StartDatumMode` 1 has bit value 2 clear, so `StartDatum` is the datum until that bit is set.
const MissionTable kContourSelectMission = {
    5,
    "ParseDataContourSelectMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "contours", true}},
    {{"FilePath", "output", "contours"}},
    {
        {"ContoursField", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field name", "required"},
        {"Region", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, kGround, "\"min,max\"; required"},
        {"Distance", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"StartMode", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"SepraterNum", kLegacyInteger, kLegacyPlain, nullptr, "0", kLegacyLater, false, "count"},
        {"StartDatum", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"StartDatumMode", kLegacyInteger, kLegacyByte, nullptr, "1", kLegacyLater, false, "bit sum"},
    },
};

// `Torlerence` is left out of the closing list because 0 or less is a valid choice, the mean
// segment length; `FuzzyTolerance` has no such reading. Only bit 0 of `ProcessMode` counts: 2 adds
// vertices as 0 does, 3 reworks outlines as 1 does. The angle 0.5236 rad is 30 degrees. The
// meanings stand in the rows themselves, as kLegacyMeanings has no entry for 22.
const MissionTable kGeometryDensifyMission = refusingNegative(MissionTable{
    22,
    "ParseGeometryDensifyMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"Torlerence", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround,
            "0 or less: each line's or ring's mean segment length", "spacing of the added vertices (ProcessMode "
            "bit 0 clear)"},
        {"FuzzyTolerance", kLegacyReal, kLegacyPlain, nullptr, "0.001", kLegacyLater, false, kGround, "0 or more",
            "snap tolerance of the long-edge rework (ProcessMode bit 0 set)"},
        {"ProcessMode", kLegacyInteger, kLegacyPlain, nullptr, "0", kLegacyLater, false, "bit sum",
            "bit 0 only", "bit 0 set: polygon outlines reworked where their triangulation has long edges (edge "
            "ratio 1.92, angle 0.5236 rad, both angle tests; other layers copied); clear: vertices added along "
            "every segment"},
    },
},
    {"FuzzyTolerance"});

// `SOV` changes its unit with `Method`: a distance for most, a ratio for 6, radians for 7. With
// method 6 a right-angled vertex between equal sides has the ratio 2 / 1.414 = 1.414, so it stays
// at `SOV` 1.2 and goes at 1.5. Method numbers 9 and 10 do not exist. `StepCount` is not in the
// closing list because a negative count means no limit. Mission 7 is copied from this table, so a
// change here changes both.
const MissionTable kLineSimplifyMission = refusingNegative(MissionTable{
    6,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"Method", kLegacyInteger, kLegacyPlain, nullptr, "4", kLegacyLater, false, "method number", "0-8, 11-13"},
        {"Scale", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "scale numbers",
            "\"source,target\""},
        {"SOV", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround, "0 or more"},
        {"RemoveShortLineaRing", kLegacyFlag, kLegacyPlain, nullptr, "true"},
        {"RemoveShortLineSegment", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"FuzzyTolerance", kLegacyReal, kLegacyPlain, nullptr, "1e-9", kLegacyLater, false, kGround},
        {"IntersectionEpsilon", kLegacyReal, kLegacyPlain, nullptr, "1e-10", kLegacyLater, false, kGround},
        {"StepCount", kLegacyInteger, kLegacyPlain, nullptr, "4", kLegacyLater, false, "count", "negative: no limit"},
        {"AcuteAngle", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "degrees"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon"});

// Missions 6 and 7 read the same settings, so 7 takes the finished table of 6, including what
// refusingNegative made of it, and cannot drift from it.
MissionTable polygonSimplifyTable()
{
    MissionTable table = kLineSimplifyMission;
    // The id is what describedTable looks up, and kLegacyMeanings names 7 beside 6, so the copy
    // gets the same meanings.
    table.id = 7;
    return table;
}
// Must stay below kLineSimplifyMission: constants of one file are initialised in the order of
// their definition, and a copy taken earlier would be of a table not yet filled.
const MissionTable kPolygonSimplifyMission = polygonSimplifyTable();

// There is no output row, because the result goes where `ExportTopoConnectionString` says.
// `TopoProcessType` 63 is 0x3f, so the steps 0x1 to 0x20 run by default, among them vertex removal
// (0x4) and node fitting (0x8), and 0x40 to 0x200 do not. `LinkArcStyle` 7 is 0x1 + 0x2 + 0x4:
// layer, name id and feature must all agree before two arcs are joined. `Precision` stays out of
// the closing list because below 0 means uncut; 0 itself cuts to whole units.
const MissionTable kSpatialCheckMission = refusingNegative(MissionTable{
    16,
    "ParseDataSpatialCheckMission",
    "Vel::OverlayOps::DataSpatialCheck",
    RoleWalk::ListInputs,
    {{"Layers", "source", true, true}},
    {},
    {
        {"FuzzyTolerance", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"IntersectionEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"RedundancyVertexTolerance", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"SplitArcCheckDuplicate", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"TesselationMode", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"Precision", kLegacyInteger, kLegacyPlain, nullptr, "-1", kLegacyLater, false, "decimal places",
            "below 0: not cut"},
        {"TopologyConnectionString", SettingKind::Path, kLegacyPlain, nullptr, ""},
        {"ExportTopoConnectionString", SettingKind::Path, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, nullptr,
            "required: a shapefile name or \"<database>.sqlite;<name>\""},
        {"LinkArcStyle", kLegacyInteger, kLegacyByte, nullptr, "7", kLegacyLater, false, "bit sum"},
        {"MemeoryLinkFIDs", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"MainIDNormalize", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"NameField", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field names"},
        {"TopoProcessType", kLegacyInteger, kLegacyPlain, nullptr, "63", kLegacyLater, false, "bit sum",
            "bits 0x1-0x200"},
        {"AttributeField", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "field name"},
        {"DistinguishLayerIDOfNameID", kLegacyFlag, kLegacyPlain, nullptr, "true"},
        {"LinkNameIDToArc", kLegacyFlag, kLegacyPlain, nullptr, "true"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// A `MissionWhileNum` of 1 is not the same as 0: with start index 0, `roads` and 1 delete
// `roads0`, while 0 deletes `roads` itself. Below 1 the start index has no effect. Negative counts
// have this meaning too, so the table is not wrapped in refusingNegative.
const MissionTable kDeleteStoresMission = {
    32,
    "ParseDeleteDataStoresMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "delete", true}},
    {},
    {
        {"MissionWhileNum", kLegacyInteger, kLegacyPlain, nullptr, "0", kLegacyLater, false, "count",
            "below 1: each store once"},
        {"MissionWhileStartIndex", kLegacyInteger, kLegacyPlain, nullptr, "0", kLegacyLater, false, "index"},
    },
};

// The stores are found through `Name` elements, not `FilePath` as in mission 32, and there are no
// settings to describe.
const MissionTable kRenameStoresMission = {
    40,
    "ParseRenameDataStoresMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"Name", "rename", true}},
    {},
    {},
};

// `ShapeScale` alone has no effect; it needs `AlphaScale` beside it. No entry of kLegacyMeanings
// covers 55, so its rows reach the reference with units and remarks but no meaning.
const MissionTable kBuildingOutlineMission = refusingNegative(MissionTable{
    55,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input", 3}},
    {
        {"Field", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field names", "required"},
        {"AlphaScale", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "factor"},
        {"ShapeScale", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "factor",
            "counts only with AlphaScale"},
    },
},
    {"AlphaScale", "ShapeScale"});

// For `DistanceFilterEpsilon` the default 0 is the widest setting, not the narrowest: it bridges
// every gap. The two angles are Real values in degrees and are not in the closing list.
const MissionTable kPolygonMergeMission = refusingNegative(MissionTable{
    56,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input", 3}},
    {
        {"Field", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field names", "required"},
        {"DensityScale", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "factor"},
        {"DistanceFilterEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround,
            "0 bridges every gap"},
        {"CollinearAngleEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "degrees"},
        {"ObtuseAngleEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "degrees"},
        {"IslandRemovedFlag", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"RectlizeTriangleFlag", kLegacyFlag, kLegacyPlain, nullptr, "false"},
    },
},
    {"DensityScale", "DistanceFilterEpsilon"});

// `Epsilon` is multiplied out by the scale: with `ResultScale` 10000 the default 0.001 is 10 m on
// the ground, and an `Epsilon` of 0 or below counts as 0.003 and gives 30 m. With `ResultScale` 0
// the 0.001 is a length of one millimetre. Since values not above 0 have a meaning,
// refusingNegative is not used.
const MissionTable kBuildingSimplifyMission = {
    62,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"ResultScale", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "scale number",
            "0: Epsilon is the length itself"},
        {"Epsilon", kLegacyReal, kLegacyPlain, nullptr, "0.001", kLegacyLater, false, "ground metres per scale unit",
            "not above 0 counts as 0.003"},
        {"AreaEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "square ground metres"},
        {"IsHoleSimplify", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"IsOutputHole", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"IsRegression", kLegacyFlag, kLegacyPlain, nullptr, "false"},
    },
};

// With `BufferDis` above 0 the nearness test is a square, not a circle: at 10, a point 9 away in x
// and 9 in y is too near, although it lies 12.7 away, and one 11 away in x alone is not. Features
// are compared with kept ones only, so of three points at 0, 6 and 12, taken in id order, the
// second goes and the third stays. The default -1 keeps the first of each class, and `AuxField` is
// then not used.
const MissionTable kFieldClassMission = {
    88,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"Field", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field name", "required"},
        {"BufferDis", kLegacyReal, kLegacyPlain, nullptr, "-1", kLegacyLater, false, kGround,
            "0 or less: the first of each class"},
        {"AuxField", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field name",
            "with the attribute value"},
    },
};

// Both settings are ground lengths with the default 0, and both are in the closing list. Like 55,
// this mission has no entry in kLegacyMeanings.
const MissionTable kShortContourMission = refusingNegative(MissionTable{
    96,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"LineLength", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"NodeDistance", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
    },
},
    {"LineLength", "NodeDistance"});

// Input and output rows are empty because the folders come as plain settings. A relative
// `SrcFilePath` such as `counties` means that folder below the base's folder; an absolute one is
// taken as it stands.
const MissionTable kCityMergeMission = {
    150,
    "ParseCityMergeRunnerMission",
    "Vel::TaskRunner::CityMergeRunner",
    RoleWalk::DirectElements,
    {},
    {},
    {
        {"SrcFilePath", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, kCityFolder,
            "required: a folder of county folders"},
        {"SrcTemplatePath", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, kCityFolder,
            "required"},
        {"DstFilePath", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, kCityFolder, "required"},
        {"LcaName", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "layer name"},
        {"TemplateCounty", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "file name"},
        {"TemplateCity", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "file name"},
        {"TemplateAutomatic", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "file name"},
    },
};

const MissionTable kContourFromDemMission = {
    197,
    "ParseGetContourFromDemMission",
    nullptr,
    RoleWalk::ListInputs,
    {{"DemDataStore", "dem", true}},
    {{"DstDataStore", "output", "dem", 2}},
    {
        {"IsUseCustomContour", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"Interval", kLegacyReal, kLegacyPlain, nullptr, "50", kLegacyLater, false, "height units", "1 or more"},
        {"CustomContour", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "height units"},
        {"HeightFeildName", kLegacyText, kLegacyPlain, nullptr, "height", kLegacyLater, false, "field name"},
    },
};

// The defaults let everything through: -1 as `Method` means at least, and any length or area is at
// least -1. With "less" the same -1 would let nothing through, which is why a negative limit
// beside a positive one counts as no limit there: `Method` 0 with `LimitArea` 100 tests the area
// alone. Negative limits are therefore valid and the table is not wrapped in refusingNegative.
const MissionTable kLengthAreaSelectMission = {
    401,
    "ParseGeometrySimplifyMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"Method", kLegacyInteger, kLegacyPlain, nullptr, "-1", kLegacyLater, false, "comparison",
            "0 less, 1 equal, 2 greater, 3 at most, 4 or -1 at least"},
        {"LimitLength", kLegacyReal, kLegacyPlain, nullptr, "-1", kLegacyLater, false, kGround},
        {"LimitArea", kLegacyReal, kLegacyPlain, nullptr, "-1", kLegacyLater, false, "square ground metres"},
        {"SQL", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "condition"},
    },
};

// What each older mission's settings do, as the reference shows them.
struct LegacyMeanings {
    // One entry can serve several missions, as {6, 7} does.
    std::vector<int> ids;
    // The element must be spelled exactly as in the row, odd spellings such as `SepraterNum`
    // included. The meaning's pointer is stored in the row as it is, so the texts must be literals
    // or live as long.
    std::vector<std::pair<const char*, const char*>> meanings; // element, meaning
};

// Missions without an entry keep whatever meanings their rows already hold: 22 has its own, 40 has
// no rows. An element that matches no row is passed over without a message, so a renamed row loses
// its text silently.
const std::vector<LegacyMeanings> kLegacyMeanings = {
    {{5},
        {
            {"ContoursField",
                "the height field"},
            {"Region",
                "the elevation range; a text of other than two numbers leaves it open"},
            {"Distance",
                "above 0: the interval (and `SepraterNum` is 0)"},
            {"StartMode",
                "the interval when `Distance` is not above 0; 0 keeps every height of the range"},
            {"SepraterNum",
                "heights skipped after each kept one"},
            {"StartDatum",
                "the datum"},
            {"StartDatumMode",
                "bit value 2: the datum is the lowest height present"},
        }},
    {{6, 7},
        {
            {"Method",
                "0 bend tree, 1 circle, 2 gradual (triangle area), 3 Douglas-Peucker, 4 Li-Openshaw, 5 "
                "three-point length, 6 three-length ratio, 7 three-point angle, 8 Douglas-Peucker then "
                "Li-Openshaw; 11 sharp-spike removal, 12 Douglas-Peucker keeping at most `StepCount` split "
                "vertices, 13 circle walk between inflections. Other numbers fail the mission before anything is "
                "written. Mission 7 with 5 runs the polygon bend simplification instead: bends whose area is "
                "below the square of the tolerance are removed over a triangulation of each ring"},
            {"Scale",
                "with two non-zero numbers the tolerance is the one for the target scale: `SOV` is the size of "
                "the smallest visible object (on a geographic layer in metres); anything but two numbers: none, "
                "and `SOV` is the tolerance itself"},
            {"SOV",
                "the tolerance (or the object size with `Scale`). Methods 6 and 7 take no distance: 6 removes "
                "vertices while their detour ratio (the two sides at the vertex over the chord between its "
                "neighbours) is at most `SOV`, so 1 or less keeps every bend and 2 leaves little but the end "
                "points; 7 removes vertices while their turning angle is at most `SOV` radians, and from pi on it"
                " removes them all, which leaves nothing of a closed line"},
            {"RemoveShortLineaRing",
                "drop rings that come out as an out-and-back A, B, A after being cut in two (every method but 5, "
                "6 and 7)"},
            {"RemoveShortLineSegment",
                "drop lines that come out as a short two-point line"},
            {"FuzzyTolerance",
                "tolerance of the geometric tests"},
            {"IntersectionEpsilon",
                "tolerance of the segment intersection tests"},
            {"StepCount",
                "method 12: the most split vertices kept; negative: no limit"},
            {"AcuteAngle",
                "method 11: the sharpest angle that counts as a spike"},
        }},
    {{16},
        {
            {"FuzzyTolerance",
                "snapping distance: nodes and line ends closer than this are merged (node fitting, step 0x8)"},
            {"IntersectionEpsilon",
                "tolerance of the segment intersection tests"},
            {"RedundancyVertexTolerance",
                "a vertex closer than this to the vertex before it is removed (step 0x4)"},
            {"SplitArcCheckDuplicate",
                "when arcs are split at crossings, check the pieces for duplicates"},
            {"TesselationMode",
                "read polygon layers first in a pass of their own, cut into shared-boundary arcs"},
            {"Precision",
                "coordinates are cut to this many decimal places; below 0, not cut"},
            {"TopologyConnectionString",
                "a stored topology, handed to the builder; mission 16 itself builds from the layers and does not "
                "read it"},
            {"ExportTopoConnectionString",
                "where the topology goes: `out/network` writes the shapefile sets `out/network_node_vel.shp`, "
                "`_arc_vel`, `_netPolygon_vel` and `_islandPolygon_vel`; `out/topo.sqlite;network` writes layers "
                "of those names into the database. Relative paths are joined to the base, \".shp\" added when the "
                "text has no \".\"; the folder is made when missing. Empty: the mission fails"},
            {"LinkArcStyle",
                "which arcs are joined at a pseudo node (a node with two arcs): bits 0x1 same layer, 0x2 same "
                "name id, 0x4 same feature, 0x10 same attribute must hold; 0x8 joins only arcs from the same "
                "features"},
            {"MemeoryLinkFIDs",
                "arcs remember the ids of every feature they came from"},
            {"MainIDNormalize",
                "arcs that merge unite their feature and name ids; at a pseudo node the longer arc survives"},
            {"NameField",
                "fields whose values, joined, form each feature's name key; arcs carry its name id"},
            {"TopoProcessType",
                "the steps of the build, below"},
            {"AttributeField",
                "a field whose value each arc carries as its attribute"},
            {"DistinguishLayerIDOfNameID",
                "name ids are counted per layer (false: one numbering for all layers)"},
            {"LinkNameIDToArc",
                "arcs carry the name id of their feature"},
        }},
    {{32},
        {
            {"MissionWhileNum",
                "below 1: each store once, as named; otherwise each store with the indexes "
                "`MissionWhileStartIndex` ... + `MissionWhileNum` - 1 appended to its name (`roads` with 2 and 3 "
                "deletes `roads2`, `roads3`, `roads4`)"},
            {"MissionWhileStartIndex",
                "the first index"},
        }},
    {{88},
        {
            {"Field",
                "the field whose values form the classes; missing: the mission fails"},
            {"BufferDis",
                "0 or less: the first feature of each class is kept. Above 0: in each class, features are kept in"
                " id order unless one of their representative points (one per part: the label point of a polygon,"
                " the middle point of a line, the point itself) lies within this distance, in x and in y alike, "
                "of a representative point of a feature kept before; outlines of kept features may come closer "
                "than this"},
            {"AuxField",
                "with `BufferDis` above 0 only: a feature is kept only when its value of that field contains the "
                "attribute `value`"},
        }},
    {{197},
        {
            {"IsUseCustomContour",
                "the levels of `CustomContour` instead of an interval"},
            {"Interval",
                "levels every this many units from the truncated lowest height of the DEM up to its highest (the "
                "band's exact minimum and maximum, its no-data cells left out); below 1 the mission fails"},
            {"CustomContour",
                "the levels (empty pieces skipped)"},
            {"HeightFeildName",
                "the field that receives the level"},
        }},
    {{401},
        {
            {"Method",
                "the comparison: 0 less, 1 equal, 2 greater, 3 at most, 4 (and -1) at least, 5 and above: nothing"},
            {"LimitLength",
                "the length of lines; for polygons the perimeter"},
            {"LimitArea",
                "the area of polygons (with `Method` 0 or 3 a negative limit beside a positive one is no limit)"},
            {"SQL",
                "a condition on the layer; a condition that selects nothing fails that pair (an empty selection "
                "would mean every feature)"},
        }},
};

// A copy of the table with the meaning texts of its rows.
MissionTable describedTable(const MissionTable& table)
{
    // The tables are const, so the meanings go into a copy and the originals stay as defined.
    MissionTable described = table;
    for (const LegacyMeanings& entry : kLegacyMeanings) {
        // Table 7 finds its id in {6, 7} and goes on; table 55 finds it nowhere and comes back as
        // a plain copy.
        if (std::find(entry.ids.begin(), entry.ids.end(), table.id) == entry.ids.end())
            continue;
        for (const auto& [element, meaning] : entry.meanings) {
            for (SettingRow& row : described.settings) {
                // The std::string makes this a comparison of characters; `element` is a const
                // char*, and two such pointers would be compared by address. The loop does not
                // stop at a match, so rows sharing an element would all get the text, and a
                // meaning already in the row is replaced.
                if (std::string(row.element) == element)
                    row.meaning = meaning;
            }
        }
    }
    return described;
}

} // namespace

std::vector<const MissionTable*> legacyMissionTables()
{
    // Built once, on the first call, and kept for the run. That call must come after start-up:
    // made from another file's static initialiser, it could copy tables and meanings not yet
    // filled and would keep them so.
    static const std::vector<MissionTable> kDescribed = [] {
        std::vector<MissionTable> tables;
        // This list decides which tables are returned and in what order; a table defined above but
        // not named here does not appear. The braces need one common pointer type, so each table
        // has to be const.
        for (const MissionTable* table : {&kContourSelectMission, &kLineSimplifyMission, &kPolygonSimplifyMission,
                 &kSpatialCheckMission, &kDeleteStoresMission, &kRenameStoresMission, &kBuildingOutlineMission,
                 &kPolygonMergeMission, &kBuildingSimplifyMission, &kFieldClassMission, &kShortContourMission,
                 &kCityMergeMission, &kContourFromDemMission, &kLengthAreaSelectMission,
                 &kGeometryDensifyMission})
            tables.push_back(describedTable(*table));
        return tables;
    }();
    // The pointers lead into kDescribed, whose storage no longer moves once it is built, so they
    // stay valid after the call; the vector itself is new each time and the caller may sort or
    // shorten it.
    std::vector<const MissionTable*> tables;
    // The reference matters: a loop variable by value would yield the address of a copy that is
    // gone after each step.
    for (const MissionTable& table : kDescribed)
        tables.push_back(&table);
    return tables;
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
