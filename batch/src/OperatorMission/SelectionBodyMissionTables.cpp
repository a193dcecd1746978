// The default handler's selection bodies of one operator each, in the
// shape of the frame's tables: 60 (buildings selected by area and floors,
// the close ones merged) and 402 (polygons and islands selected by size and
// shape). The reference is written from these rows, which say what the
// bodies read.

#include "MissionTables.h"

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Builds two mission tables through one helper that fixes what they share: the default handler, a
// FilePath input and a FilePath output paired with it. What differs is the rows and the element
// from which their names are resolved. Mission 60 uses bare names below Parameter, while 402 uses
// paths below ParaIn, because its settings are spread over several groups. Much of each row is
// descriptive text on units, ranges and meaning, so a change in how a setting behaves has to be
// carried into these texts as well.
constexpr SettingKind kSelectionBodyReal = SettingKind::Real;
constexpr SettingKind kSelectionBodyInteger = SettingKind::Integer;
constexpr SettingKind kSelectionBodyFlag = SettingKind::Boolean;
constexpr SettingKind kSelectionBodyText = SettingKind::Text;
constexpr Narrowing kSelectionBodyPlain = Narrowing::None;
// The same timing that rows in the other tables give as SetterTime::Deferred. Fields are filled by
// position, so a row has to spell the timing out as soon as it also gives a unit, a range or a
// meaning.
constexpr SetterTime kSelectionBodyLater = SetterTime::Deferred;
constexpr SetterTime kSelectionBodyAtOnce = SetterTime::Immediate;
// Unit text for the area rows of 402. Those rows have the kind Real, not SquareMillimetres, so
// this text is what tells a reader that the scale matters; the kind alone does not say so.
constexpr const char* kSelectionBodyArea = "square map millimetres at `Parameter/Scale` (as written without it)";
// The same for lengths: a row that shows this unit is still of kind Real and not Millimetres.
constexpr const char* kSelectionBodyLength = "map millimetres at `Parameter/Scale` (as written without it)";

// The id, the rows and the root of the setting names are the parts that vary. The operator class
// is null, so neither table names the class its setters belong to.
MissionTable selectionBodyTable(int id, std::vector<SettingRow> rows, SettingsAt at)
{
    // The values follow the member order of MissionTable: id, handler, operator class, role walk,
    // inputs, outputs, settings. The output's "input" refers to the role declared just before it,
    // so the two texts have to change together.
    MissionTable table{id, "DoDefaultMission", nullptr, RoleWalk::DirectElements, {{"FilePath", "input", true}},
        {{"FilePath", "output", "input"}}, rows};
    // Assigned separately because the braces above stop at the settings. The value must fit how
    // the row names are written: a path such as "Parameter/Scale" belongs to ParaIn, a bare name
    // such as "AreaTolerance" to Parameter.
    table.settingsAt = at;
    return table;
}

// The first five rows are immediate and have no default; the other six are deferred and have one.
// Setter names differ in places: AreaTolerance goes to setMinAreaTolerance and IsAnd to
// setSelectByAreaAndFloor. As an example of the limits, take AreaTolerance 200 and FloorTolerance
// 5 with a building of area 250 and 3 floors: it reaches one limit, so it is selected when IsAnd
// is false and not when it is true. RemoveIslandAreaEpsilon is in ground units, so it must not be
// given in map millimetres.
const MissionTable kSelectionBodyBuildingMerge = selectionBodyTable(60,
    {
        {"MergeSpatialRelation", kSelectionBodyInteger, kSelectionBodyPlain, "setMergeSpatialRelation", nullptr,
            kSelectionBodyAtOnce, false, "relation",
            "0-10: the store's spatial operations, 2 sharing an edge or overlapping",
            "which neighbours of a selected building are merged with it"},
        {"MergeFilterSQL", kSelectionBodyText, kSelectionBodyPlain, "setMergeFilter", nullptr, kSelectionBodyAtOnce,
            false, "condition", nullptr, "only the buildings it selects are merged; the others are copied"},
        {"IsDirectUnion", kSelectionBodyFlag, kSelectionBodyPlain, "setDirectUnion", nullptr, kSelectionBodyAtOnce},
        {"ClassifyNames", SettingKind::List, kSelectionBodyPlain, "addClassifyNames", nullptr, kSelectionBodyAtOnce,
            false, "field names", nullptr, "buildings merge only within one class of these fields"},
        {"RemoveIslandAreaEpsilon", kSelectionBodyReal, kSelectionBodyPlain, "setRemoveIslandAreaEpsilon", nullptr,
            kSelectionBodyAtOnce, false, "square ground metres", "0 or more", nullptr, true},
        {"AreaTolerance", kSelectionBodyReal, kSelectionBodyPlain, "setMinAreaTolerance", "0", kSelectionBodyLater,
            false, "the area field's unit", nullptr, "buildings whose `AreaField` value reaches this are selected"},
        {"FloorTolerance", kSelectionBodyReal, kSelectionBodyPlain, "setMinFloorTolerance", "0", kSelectionBodyLater,
            false, "floors", nullptr, "buildings whose `FloorField` value reaches this are selected"},
        {"AreaField", kSelectionBodyText, kSelectionBodyPlain, "setAreaField", "", kSelectionBodyLater, false,
            "field name", "a field of the input when given", nullptr},
        {"FloorField", kSelectionBodyText, kSelectionBodyPlain, "setFloorField", "", kSelectionBodyLater, false,
            "field name", "a field of the input when given", nullptr},
        {"FloorDifference", kSelectionBodyReal, kSelectionBodyPlain, "setFloorDifference", "0", kSelectionBodyLater,
            false, "floors"},
        {"IsAnd", kSelectionBodyFlag, kSelectionBodyPlain, "setSelectByAreaAndFloor", "false", kSelectionBodyLater,
            false, nullptr, nullptr, "true: both limits must be reached; false: either"},
    },
    SettingsAt::Parameter);

// An "@" in a path marks an attribute, so "Parameter/Polygon/@Method" is read from the Polygon
// element itself. The defaults for IsUnion and Method are false and -1 here, while the Polygon
// group of mission 215 uses true and 0, so the two must not be merged. Island has fewer limits
// than Polygon: there are no rows for its LengthRate or IslandSize. LengthEpsilon and AreaEpsilon
// go to setLengthRatio and setAreaRatio. CollinearAngleEpsilon is written in degrees and
// converted, so 5 becomes about 0.0873; the AngleEpsilon of the road shape missions is already in
// radians.
const MissionTable kSelectionBodyPolygons = selectionBodyTable(402,
    {
        {"Parameter/Polygon/@IsUnion", kSelectionBodyFlag, kSelectionBodyPlain, "setIsUnionPolygon", "false"},
        {"Parameter/Polygon/@Method", kSelectionBodyInteger, kSelectionBodyPlain, "setPolygonMethod", "-1",
            kSelectionBodyLater, false, "method", nullptr, "how the polygon limits combine"},
        {"Parameter/Island/@IsUnion", kSelectionBodyFlag, kSelectionBodyPlain, "setIsUnionIsland", "false"},
        {"Parameter/Island/@Method", kSelectionBodyInteger, kSelectionBodyPlain, "setIslandMethod", "-1",
            kSelectionBodyLater, false, "method", nullptr, "how the island limits combine"},
        {"Parameter/Scale", kSelectionBodyReal, kSelectionBodyPlain, nullptr, "0", kSelectionBodyLater, false,
            "scale denominator", "0 or more", "0: every size as written"},
        {"Parameter/Polygon/Area", kSelectionBodyReal, kSelectionBodyPlain, "setPolygonArea", nullptr,
            kSelectionBodyLater, false, kSelectionBodyArea},
        {"Parameter/Polygon/Length", kSelectionBodyReal, kSelectionBodyPlain, "setPolygonLength", nullptr,
            kSelectionBodyLater, false, kSelectionBodyLength},
        {"Parameter/Polygon/AverageWidth", kSelectionBodyReal, kSelectionBodyPlain, "setPolygonAverageWidth",
            nullptr, kSelectionBodyLater, false, kSelectionBodyLength},
        {"Parameter/Polygon/LengthRate", kSelectionBodyReal, kSelectionBodyPlain, "setPolygonLengthRate", nullptr,
            kSelectionBodyLater, false, kSelectionBodyLength},
        {"Parameter/Polygon/NarrowLength", kSelectionBodyReal, kSelectionBodyPlain, "setPolygonNarrowLength",
            nullptr},
        {"Parameter/Polygon/PointSize", kSelectionBodyInteger, kSelectionBodyPlain, "setPolygonPointSize", nullptr,
            kSelectionBodyLater, false, "vertices"},
        {"Parameter/Polygon/IslandSize", kSelectionBodyInteger, kSelectionBodyPlain, "setPolygonIslandSize",
            nullptr, kSelectionBodyLater, false, "holes"},
        {"Parameter/Island/Area", kSelectionBodyReal, kSelectionBodyPlain, "setIslandArea", nullptr,
            kSelectionBodyLater, false, kSelectionBodyArea},
        {"Parameter/Island/Length", kSelectionBodyReal, kSelectionBodyPlain, "setIslandLength", nullptr,
            kSelectionBodyLater, false, kSelectionBodyLength},
        {"Parameter/Island/AverageWidth", kSelectionBodyReal, kSelectionBodyPlain, "setIslandAverageWidth", nullptr,
            kSelectionBodyLater, false, kSelectionBodyLength},
        {"Parameter/Island/NarrowLength", kSelectionBodyReal, kSelectionBodyPlain, "setIslandNarrowLength", nullptr},
        {"Parameter/Island/PointSize", kSelectionBodyInteger, kSelectionBodyPlain, "setIslandPointSize", nullptr,
            kSelectionBodyLater, false, "vertices"},
        {"Parameter/FilterPolygonFilterIsland", kSelectionBodyFlag, kSelectionBodyPlain,
            "setFilterPolygonFilterIsland", nullptr},
        {"Parameter/FilterOnlyIsland", kSelectionBodyFlag, kSelectionBodyPlain, "setFilterOnlyIsland", nullptr},
        {"Parameter/NarrowLengthReverse", kSelectionBodyFlag, kSelectionBodyPlain, "setNarrowLengthReverse",
            nullptr},
        {"Parameter/FieldName", kSelectionBodyText, kSelectionBodyPlain, "setFieldName", nullptr},
        {"Parameter/FieldValue", kSelectionBodyText, kSelectionBodyPlain, "setFieldValue", nullptr},
        {"RistrictData/Method", kSelectionBodyInteger, kSelectionBodyPlain, "setFilterMethod", "0",
            kSelectionBodyLater, false, "relation", nullptr,
            "how a polygon meets the filter layers of `RistrictData/GeometryFilter` (each child a layer, its "
            "`sql` selecting); called only with `RistrictData`"},
        {"RistrictData/Complementary", kSelectionBodyFlag, kSelectionBodyPlain, "setFilterComplementary", "false",
            kSelectionBodyLater, false, nullptr, nullptr, "called only with `RistrictData`"},
        {"RistrictData/LengthEpsilon", kSelectionBodyReal, kSelectionBodyPlain, "setLengthRatio", nullptr},
        {"RistrictData/AreaEpsilon", kSelectionBodyReal, kSelectionBodyPlain, "setAreaRatio", nullptr},
        {"RefWidthScale", kSelectionBodyReal, kSelectionBodyPlain, "setRefWidthScale", nullptr},
        {"ValidEpsilon", kSelectionBodyReal, kSelectionBodyPlain, "setValidEpsilon", nullptr},
        {"DensityScale", kSelectionBodyReal, kSelectionBodyPlain, "setDensityScale", nullptr},
        {"IsAllTriangleStatistics", kSelectionBodyFlag, kSelectionBodyPlain, "setAllTriangleStatistics", nullptr},
        {"CollinearAngleEpsilon", SettingKind::Angle, kSelectionBodyPlain, "setCollinearAngleEpsilon", nullptr,
            kSelectionBodyLater, false, "degrees, passed as exact radians"},
    },
    SettingsAt::ParaIn);

} // namespace

// Both tables have internal linkage, so other source files reach them through this function. The
// pointers stay valid for the whole run and pass no ownership.
std::vector<const MissionTable*> selectionBodyMissionTables()
{
    return {&kSelectionBodyBuildingMerge, &kSelectionBodyPolygons};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
