// The default handler's missions of selection, conversion, linking and
// attribute edits, in the shape of the frame's tables: the reference is
// written from these rows, and the reference test holds them to the
// readers of the bodies.

#include "MissionTables.h"

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes the default handler's missions as constant tables and returns their addresses through
// defaultMissionTables. Three builders carry what the ids share: selectTable adds the common
// selection rows, linkTable pairs one input with one output, and inPlaceTable has no output at
// all. Mission 38 is written out by hand because it has two outputs. No table names a class and no
// row names a setter, so the rows state name, kind, default, range and meaning but plan no setter
// calls. What a row says must therefore follow the code that reads the setting.
constexpr SettingKind kDefaultText = SettingKind::Text;
constexpr SettingKind kDefaultFlag = SettingKind::Boolean;
constexpr Narrowing kDefaultPlain = Narrowing::None;
constexpr SetterTime kDefaultLater = SetterTime::Deferred;

// The rows every selection id reads, then the id's own.
MissionTable selectTable(int id, std::vector<SettingRow> own)
{
    // The SQL row is built per id: 11 and 13 get its meaning, while 12, 14 and 15 get the note
    // that the setting is not read. A new selection id that reads SQL must be added to both
    // conditions, or its row will deny it.
    std::vector<SettingRow> rows = {
        {"SQL", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "condition",
            id == 11 || id == 13 ? nullptr : "not read by this id",
            id == 11 || id == 13
                ? "a condition on the input in its own query language; empty: every feature"
                : nullptr},
        {"Flag", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "children `Field` and `Content`",
            "`Field` is written with `Content` on every feature of the output; when nothing is selected the field "
            "(text, 32 wide) is added to the output instead, and that answers the pair"},
        {"Complementary", kDefaultFlag, kDefaultPlain, nullptr, "false", kDefaultLater, false, nullptr, nullptr,
            "copy the features the selection missed instead"},
    };
    // The common rows come first and the id's own after them, so mission 11 ends with SQL, Flag,
    // Complementary and then GeometryMultiPart.
    rows.insert(rows.end(), own.begin(), own.end());
    // The output's third name, `input`, is the role of the input entry before it; renaming the
    // role in one list means renaming it in the other.
    return MissionTable{id, "DoDefaultMission", nullptr, RoleWalk::DirectElements, {{"FilePath", "input", true}},
        {{"FilePath", "output", "input"}}, rows};
}

// GeometryMultiPart has three states although its kind is Boolean, which is why it has no default.
// A feature of two parts is taken under `true` and left out under `false`, while an absent setting
// does not look at parts. A default of `false` would wrongly promise a single-part filter to
// missions that never asked for one.
const MissionTable kSqlSelectMission = selectTable(11,
    {
        {"GeometryMultiPart", kDefaultFlag, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, nullptr, nullptr,
            "present and not empty: `true` takes the features of more than one part, anything else those of one; "
            "with `SQL` only those that meet it too"},
    });

// Without GeometryFilter the selection is empty, which is the case where the shared Flag row adds
// its field to the output. Method is held as text although its choices are written as digits.
const MissionTable kGeometryFilterSelectMission = selectTable(12,
    {
        {"Method", kDefaultText, kDefaultPlain, nullptr, "0", kDefaultLater, false, "relation",
            "0 contains, 1 intersects, 2 point in region, 3 area share, 4 length share",
            "how a feature must stand to the regions of `GeometryFilter`"},
        {"GeometryFilter", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "children `FilePath`, `BoundingBox`, `Circle`, `BufferDis`, ...",
            "the regions searched; without it nothing is selected"},
    });

// Two settings are called Method here. The outer one combines the two result sets, the one inside
// SpatialSearch is the relation of mission 12. An outer 1 with an inner 0 keeps the features that
// meet SQL and also pass the contains search; an outer 0 keeps those that pass either. An outer 2
// acts like 1, since only 0 means union.
const MissionTable kSpatialSearchSelectMission = selectTable(13,
    {
        {"Method", kDefaultText, kDefaultPlain, nullptr, "0", kDefaultLater, false, "combination",
            "0 union, anything else intersection", "how the features of `SQL` and of `SpatialSearch` combine"},
        {"SpatialSearch", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "children `Method` (relation, \"0\") and `GeometryFilter`",
            "the spatial search, read as mission 12 reads its settings"},
    });

// The distance is found by its place as the first attribute, not by a name, so the order of
// attributes in a layer element matters. Each layer has its own distance, and one that fails to
// open does not stop the others from selecting.
const MissionTable kBufferSelectMission = selectTable(14,
    {
        {"BufferFilePath", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "layer elements, each with its distance as first attribute",
            "the features of the input within each layer's distance of its features; a layer that does not open "
            "is logged and passed over"},
        {"CheckSelfIntersection", kDefaultFlag, kDefaultPlain, nullptr, "false", kDefaultLater, false, nullptr,
            nullptr, "repair self-intersecting buffers"},
    });

// Whether the comparison is numeric changes the result: 9 is below 10 as a number, but the text
// `9` sorts after `10`. With Length 3 the texts `ABCD` and `ABCE` count as equal, because both are
// cut to `ABC`; a Length of -4 is taken as 0 and compares them whole. SplitValue and Length matter
// only when SplitValueMode is `true`.
const MissionTable kFieldValueSelectMission = selectTable(15,
    {
        {"Field", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "field name", nullptr,
            "the field compared; empty: nothing is selected"},
        {"Mark", kDefaultText, kDefaultPlain, nullptr, "=", kDefaultLater, false, "comparison", "<, > or =",
            "how the field stands to the split value; any other text fails the mission before any output is made"},
        {"SplitValueMode", kDefaultFlag, kDefaultPlain, nullptr, "false", kDefaultLater, false, nullptr, nullptr,
            "`true` compares the field with `SplitValue`; `false` takes the features whose field holds no value "
            "(with `Mark` =)"},
        {"SplitValue", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "value", nullptr,
            "compared as a number with a numeric field when it reads as one, else as text"},
        {"Length", SettingKind::Integer, kDefaultPlain, nullptr, "0", kDefaultLater, false, "characters",
            "below 0 counts as 0",
            "with `SplitValueMode`, only the first characters of the texts are compared; 0: all of them"},
    });

// The pairs of the linking ids: input i into output i.
MissionTable linkTable(int id, std::vector<SettingRow> rows)
{
    // The rows are taken as given, with none added, and may be empty, as for 36 and 48. Ids that
    // do no linking use this builder too, whenever they turn one input into one output.
    return MissionTable{id, "DoDefaultMission", nullptr, RoleWalk::DirectElements, {{"FilePath", "input", true}},
        {{"FilePath", "output", "input"}}, rows};
}

// Field, IsEmptyLink, EmptyValue and AidField work together. Field splits the lines into classes,
// and those holding EmptyValue form the empty class. IsEmptyLink decides whether that class is
// joined at all, and AidField then splits it further, so it has no effect on lines with a real
// value. If EmptyValue is `none`, lines holding `none` are joined by default, and stay apart when
// IsEmptyLink is `false`.
const MissionTable kLineLinkMission = linkTable(17,
    {
        {"Torlerence", SettingKind::Real, kDefaultPlain, nullptr, "0", kDefaultLater, false, "ground units", nullptr,
            "how far apart two line ends may lie and still meet", true},
        {"Field", SettingKind::List, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "field names", nullptr,
            "lines are joined only where these fields hold equal values; none: every line that meets another"},
        {"AidField", SettingKind::List, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "field names", nullptr,
            "the lines of the empty class are joined per value of these fields"},
        {"IsEmptyLink", kDefaultFlag, kDefaultPlain, nullptr, "true", kDefaultLater, false, nullptr, nullptr,
            "join the lines whose `Field` holds `EmptyValue` too"},
        {"EmptyValue", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "value", nullptr,
            "the text that counts as an empty value"},
        {"MinValField", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "field name", nullptr,
            "receives the smallest value of the joined lines"},
        {"MaxValField", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "field name", nullptr,
            "receives the largest value of the joined lines"},
        {"IsOptimize", kDefaultFlag, kDefaultPlain, nullptr, "false", kDefaultLater, false, nullptr, nullptr,
            "join along the straightest continuation at a node"},
    });

// The path is a stem to which the layer suffixes are added: `roads` stands for `roads_node_vel`,
// `roads_arc_vel` and so on. A first attribute of 2 links the lines of layer 2, while -1 links
// polygons, the same as giving no attribute.
const MissionTable kTopologyLinkMission = linkTable(19,
    {
        {"TopoFilePath", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "path",
            "required; first attribute `isPoint` or a layer number",
            "the topology layers (`<path>_node_vel`, `_arc_vel`, ...) read as written; `isPoint=\"true\"` links "
            "polygons by their interior points, any other attribute links the lines of that layer number (below 0: "
            "polygons), none links polygons; missing, the mission fails before any output is made"},
    });

// The two settings fail differently: a missing LinkField stops the mission, while a node layer
// that cannot be opened is only logged and the run goes on without nodes. LinkNode is an element,
// so the defaults of its children stand in the note and not in the row's default.
const MissionTable kNodeLinkMission = linkTable(1701,
    {
        {"LinkField", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "field name", "required",
            "the line field the link is written to; missing, the mission fails before any output is made"},
        {"LinkNode", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "children `FilePath` (else `DataSource`), `Tolerance` (0) and `LinkNodeField` (empty)",
            "the node layer, how far a node may lie from a line end, and the node field linked; a node layer that "
            "does not open is logged and no nodes are used"},
    });

// Method decides the geometry kind of the output, so a change to one method has to be checked
// against the list at the end of the row. The methods that fall under its last case are 6 and 7:
// convex hulls and minimum boxes keep the input's geometry. An absent Method counts as 0 and so
// turns lines into polygons.
const MissionTable kGeometryConvertMission = linkTable(20,
    {
        {"Method", SettingKind::Integer, kDefaultPlain, nullptr, "0", kDefaultLater, false, "method",
            "0-9, anything else fails the mission before any output is made",
            "0 lines to polygons, 1 polygons to lines, 2 multi-part to single parts, 3 polygons to single parts "
            "(holes apart), 4 polygons to island polygons, 5 interior points, 6 convex hulls, 7 minimum boxes, "
            "8 line centre points, 9 start and end points; the output holds polygons for 0, 3 and 4, lines for 1, "
            "the input's kind for 2, points for 5, 8 and 9 and the input's geometry otherwise"},
    });

// The range ends at 6, not at 9 as for mission 20, so Method 7 is valid there and fails here.
// Methods 0, 2, 3 and 4 write lines.
const MissionTable kSkeletonMission = linkTable(21,
    {
        {"Method", SettingKind::Integer, kDefaultPlain, nullptr, "0", kDefaultLater, false, "method",
            "0-6, anything else fails the mission before any output is made",
            "0 main skeleton line, 1 interior points, 2 the two border lines, 3 skeleton lines, 4 axial skeleton "
            "lines, 5 and 6 interior points by the second and third rule; points for 1, 5 and 6, lines otherwise"},
    });

// MergeField has no default, since no field could be assumed to hold the districts' value.
const MissionTable kDistrictMergeMission = linkTable(33,
    {
        {"MergeField", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, true, "field name", "required",
            "the districts of each value of this field are merged into one; missing, the mission fails before any "
            "output is made"},
    });

// Both outputs name the same `input` role, so each input has a result layer and an islands layer.
// linkTable cannot express this, as it makes a single output entry. The empty list at the end
// means the mission has no settings of its own.
const MissionTable kExcludeIslandMission = MissionTable{38, "DoDefaultMission", nullptr, RoleWalk::DirectElements,
    {{"FilePath", "input", true}}, {{"FilePath", "output", "input"}, {"FilePathIsland", "islands", "input"}},
    {}};

// A missing BufferFeatures and one that finds nothing are opposite cases: the first buffers the
// whole input, the second fails that pair and not a whole mission of several pairs.
// QuadrantSegments counts a quarter circle, so 8 gives 32 segments for a full one.
const MissionTable kBufferMission = linkTable(39,
    {
        {"BufferFeatures", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "children `FID` and `SQL`",
            "the features buffered; missing: every feature; a filter that selects none fails the pair"},
        {"Distance", SettingKind::Real, kDefaultPlain, nullptr, "0", kDefaultLater, false, "ground units", nullptr,
            "the buffer distance; the output holds polygons"},
        {"QuadrantSegments", SettingKind::Integer, kDefaultPlain, nullptr, "-1", kDefaultLater, false, nullptr,
            nullptr, "segments per quarter circle; -1: the buffer's own"},
    });

// The two tolerances serve different steps: fuzzyTolerance closes gaps between line ends,
// intersectTol applies where lines cross. Ends 0.3 apart snap with a fuzzyTolerance of 0.5 but not
// with the default 0. Defaults are held as text, which is why the small one reads `1e-10`.
const MissionTable kPolygonFromLineMission = linkTable(44,
    {
        {"SelectionFeatures", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "children `FID` and `SQL`",
            "the lines used; missing: every line; a filter that selects none fails the pair"},
        {"fuzzyTolerance", SettingKind::Real, kDefaultPlain, nullptr, "0", kDefaultLater, false, "ground units",
            nullptr, "how close line ends snap together", true},
        {"intersectTol", SettingKind::Real, kDefaultPlain, nullptr, "1e-10", kDefaultLater, false, "ground units",
            nullptr, "the tolerance of the crossings", true},
    });

// The in-place ids: the input is edited through a staged copy, ParaOut is
// not read.
MissionTable inPlaceTable(int id, std::vector<SettingRow> rows)
{
    // The empty list is the outputs. An id that writes a separate layer belongs in linkTable, or
    // its output would be missing from the table.
    return MissionTable{id, "DoDefaultMission", nullptr, RoleWalk::DirectElements, {{"FilePath", "input", true}},
        {}, rows};
}

// Built by linkTable, so it has an output, unlike the in-place tables around it. Onebyone is a
// text and not a Boolean because its rule is its own: absent means true, but when present only the
// exact word `true` does, so `1` switches it off.
const MissionTable kPolygonLinkMission = linkTable(391,
    {
        {"FilePathPoly", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "layer element",
            "required", "the polygons within which the lines are linked; one that does not open fails the pair"},
        {"Onebyone", kDefaultText, kDefaultPlain, nullptr, "true", kDefaultLater, false, "flag word",
            "present: true only for `true`", "link the lines of one polygon at a time"},
    });

// The notes place these settings directly under `Mission`, which no other table here does; a
// reader that looks for them beside the other ids' settings would not find them.
const MissionTable kAggregateMission = inPlaceTable(9,
    {
        {"WriteField", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "field name",
            "child of `Mission`", "receives each polygon's group number"},
        {"Torlerence", SettingKind::Real, kDefaultPlain, nullptr, "0", kDefaultLater, false, "ground units",
            "child of `Mission`", "polygons this close belong to one group", true},
        {"Precision", SettingKind::Real, kDefaultPlain, nullptr, "1", kDefaultLater, false, nullptr,
            "child of `Mission`", "the scale of the tolerance", true},
    });

// All the measures are attributes of one element, so the table has one row. distinguishMeasure is
// an eighth attribute that chooses how to measure and names no field, so a Paras with nothing else
// still fails the mission.
const MissionTable kMeasureMission = inPlaceTable(25,
    {
        {"Paras", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "attributes `length`, `area`, `width`, `rectX`, `rectY`, `maxWidth`, `pointCount`, `distinguishMeasure`",
            "each attribute names the field receiving that measure (empty: not written); with none of the seven the "
            "mission fails before any store opens; `distinguishMeasure` (true unless not \"true\") measures "
            "geographic layers on the ellipsoid"},
    });

// Scale turns map lengths into ground lengths: a distance of 2 at a scale of 10000 is 2 mm times
// 10000, which is 20 metres, and a SymbolLength of 3 becomes 30 metres. With Scale 0 the 2 is used
// as 2 ground units. Leaving Scale out therefore changes how far lines are searched and does not
// raise an error.
const MissionTable kOrientationMission = inPlaceTable(26,
    {
        {"LineFilePath", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "layer element",
            "required", "the lines the features of the input are oriented along"},
        {"Paras", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "attributes `writeField`, `distance` (map mm), `clockwise`, `catchPoint` (0-255)",
            "the field receiving the angle, how far a line is searched, the turning sense and the catch point; "
            "`distance`, `clockwise` and one of `writeField` and `catchPoint` are required"},
        {"Scale", SettingKind::Real, kDefaultPlain, nullptr, "0", kDefaultLater, false, "scale denominator",
            nullptr, "turns `distance` and `SymbolLength` from map millimetres into ground units; 0: both as given",
            true},
        {"SymbolLength", SettingKind::Millimetres, kDefaultPlain, nullptr, "0", kDefaultLater, false, nullptr,
            nullptr, "above 0: orient by the stretch of line a symbol of this length covers", true},
        {"OffsetSize", SettingKind::Integer, kDefaultPlain, nullptr, "10", kDefaultLater, false, nullptr, nullptr,
            "handed to the orientation"},
    });

// Here the fallback is to intersect: a method of `2` counts intersecting polygons. In missions 34,
// 53 and 54 the fallback is to contain, so the same `2` has the opposite effect there.
const MissionTable kStatisticsMission = inPlaceTable(27,
    {
        {"PolygonFilePath", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "layer element",
            "required", "the polygons counted for each feature of the input"},
        {"Paras", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "attributes `writeField` (required), `method`",
            "the field receiving the count; `method` \"0\" or missing counts the polygons a feature contains, any "
            "other text those it intersects"},
    });

// The input may be missing here, in which case it is created after FilePath2; the layer that must
// exist is FilePath2. An SQL that finds nothing fails the pair and does not count as an empty
// append.
const MissionTable kMergeIntoInputMission = inPlaceTable(30,
    {
        {"FilePath2", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "layer element",
            "required",
            "the layer whose features are appended to the input; an input that does not exist yet is made after it"},
        {"Paras", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "attributes `SQL`, `deleteDuplicate`",
            "`SQL` selects the features of `FilePath2` appended (none found fails the pair); `deleteDuplicate` "
            "(only \"true\") leaves out features the input holds already"},
    });

// Uses linkTable although a layer is edited in place, because that layer is FilePathTarget and not
// the input. The staged copy replaces the target only after success, so a failed run leaves the
// target as it was.
const MissionTable kTargetStatisticsMission = linkTable(34,
    {
        {"FilePathTarget", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "layer element",
            "required",
            "the layer edited in place (through a staged copy, replaced only when the statistics succeeded)"},
        {"TargetFlagField", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "field name", nullptr,
            "the field of the target receiving the statistics"},
        {"OpratorFlagField", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "field name", nullptr,
            "the field of the input written"},
        {"Method", SettingKind::Integer, kDefaultPlain, nullptr, "1", kDefaultLater, false, "relation",
            "1 intersects, anything else contains", nullptr},
    });

// The method number decides which other settings count. SQL limits methods 12 to 15 only, so
// methods 1 to 11 are not narrowed by it, and RegexMatch matters for 12 alone. MatchStyle adds up
// its places: the default 7 is 1 + 2 + 4 and accepts a match anywhere, while 5 accepts one at the
// start or the end but not inside. Its attributes matchIndex, replace and group belong to the
// MatchStyle element, not to Paras.
const MissionTable kFieldEditMission = inPlaceTable(28,
    {
        {"Paras", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "attributes `writeField`, `oprateFields`, `method` (1-15), `const`",
            "1-4 arithmetic of the source fields into `writeField`; 5-11 with the constant `const`; 12 removes or "
            "replaces `const` in the first source field (a regular expression with `RegexMatch`); 13 copies the "
            "source fields into the `writeField` list, or without it writes the `const` values; 14 adds `const`; "
            "15 keeps the group `MatchStyle@group` of the pattern `const`; a missing field or constant the method "
            "needs fails the mission before any store opens"},
        {"SQL", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "condition", nullptr,
            "methods 12-15: the features edited; empty: every feature; a condition that finds none fails the pair"},
        {"MatchStyle", SettingKind::Integer, kDefaultPlain, nullptr, "7", kDefaultLater, false, "bit sum",
            "1 at the start, 2 inside, 4 at the end; attributes `matchIndex` (-1), `replace`, `group` (0)",
            "where a match counts, which match, the replacement of 12 and the group of 15"},
        {"RegexMatch", kDefaultFlag, kDefaultPlain, nullptr, "false", kDefaultLater, false, nullptr, nullptr,
            "method 12 reads `const` as a regular expression (bounded by a match limit)"},
    });

// Groups by distance as mission 9 does, but never across classes: with a RegionThreshold of 5, two
// polygons 3 apart share a group only when their ClassField values are equal. Unlike in mission 9,
// the field and the distance are required and so have no default.
const MissionTable kRegionAggregateMission = inPlaceTable(35,
    {
        {"RegionFlagField", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "field name",
            "required", "receives each polygon's group"},
        {"ClassField", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "field name", "required",
            "polygons are grouped within each class of this field"},
        {"RegionThreshold", SettingKind::Real, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "ground units",
            "required", "polygons this close belong to one group", true},
        {"ThresholdScale", SettingKind::Real, kDefaultPlain, nullptr, "1", kDefaultLater, false, nullptr, nullptr,
            "the scale of the threshold", true},
    });

// Missions 36 and 48 read nothing beyond their input and output paths, hence the empty row lists.
// Each needs a table of its own because a table holds a single id.
const MissionTable kDefaultPolygonMerge36 = linkTable(36, {});
const MissionTable kDefaultPolygonMerge48 = linkTable(48, {});

// Takes the same class, threshold and scale settings as mission 35, but writes merged polygons to
// an output where 35 writes a group into its input. There is no field to receive a group here, so
// RegionFlagField is absent.
const MissionTable kClassMergeMission = linkTable(37,
    {
        {"ClassField", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "field name", "required",
            "one merged polygon per class of this field"},
        {"RegionThreshold", SettingKind::Real, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "ground units",
            "required", "handed to the merge", true},
        {"ThresholdScale", SettingKind::Real, kDefaultPlain, nullptr, "1", kDefaultLater, false, nullptr, nullptr,
            "handed to the merge", true},
    });

// The input is the layer changed, and RelateFilePath only supplies attributes. Method is compared
// as text, so `1` alone means intersects and any other word falls back to contains.
const MissionTable kRelatedUpdateMission = inPlaceTable(53,
    {
        {"RelateFilePath", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "layer element",
            "required", "the layer whose attributes the input's features take"},
        {"Method", kDefaultText, kDefaultPlain, nullptr, "1", kDefaultLater, false, "relation",
            "1 intersects, anything else contains", "how a related feature must stand to the input's"},
    });

// Resembles mission 34 with the sides exchanged: here the input receives the statistics in
// FlagField and the second layer is the one counted, while in 34 the second layer receives them.
const MissionTable kOperatorStatisticsMission = inPlaceTable(54,
    {
        {"OperatorFilePath", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "layer element",
            "required", "the operator layer counted"},
        {"FlagField", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "field name", "required",
            "receives the statistics"},
        {"OpIdentityField", kDefaultText, kDefaultPlain, nullptr, "", kDefaultLater, false, "field name", nullptr,
            "the operator layer's field written"},
        {"Method", kDefaultText, kDefaultPlain, nullptr, "1", kDefaultLater, false, "relation",
            "1 intersects, anything else contains", nullptr},
    });

} // namespace

// The tables sit in the unnamed namespace, so this list is the only way other files reach them.
// The tables are built at run time during static initialisation, so code that runs in another
// file's static initialisers must not read through these pointers.
std::vector<const MissionTable*> defaultMissionTables()
{
    // The order is not by id: 1701 stands between 19 and 20, and 391 before 9. Code that looks up
    // an id has to scan the list or index it first, not search it as sorted.
    return {&kSqlSelectMission, &kGeometryFilterSelectMission, &kSpatialSearchSelectMission, &kBufferSelectMission,
        &kFieldValueSelectMission, &kLineLinkMission, &kTopologyLinkMission, &kNodeLinkMission, &kGeometryConvertMission,
        &kSkeletonMission, &kDistrictMergeMission, &kExcludeIslandMission, &kBufferMission, &kPolygonFromLineMission,
        &kPolygonLinkMission, &kAggregateMission, &kMeasureMission, &kOrientationMission, &kStatisticsMission,
        &kFieldEditMission, &kMergeIntoInputMission, &kTargetStatisticsMission, &kRegionAggregateMission, &kDefaultPolygonMerge36,
        &kClassMergeMission, &kDefaultPolygonMerge48, &kRelatedUpdateMission, &kOperatorStatisticsMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
