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

constexpr SettingKind kDefaultText = SettingKind::Text;
constexpr SettingKind kDefaultFlag = SettingKind::Boolean;
constexpr Narrowing kDefaultPlain = Narrowing::None;
constexpr SetterTime kDefaultLater = SetterTime::Deferred;

// The rows every selection id reads, then the id's own.
MissionTable selectTable(int id, std::vector<SettingRow> own)
{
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
    rows.insert(rows.end(), own.begin(), own.end());
    return MissionTable{id, "DoDefaultMission", nullptr, RoleWalk::DirectElements, {{"FilePath", "input", true}},
        {{"FilePath", "output", "input"}}, rows};
}

const MissionTable kSqlSelectMission = selectTable(11,
    {
        {"GeometryMultiPart", kDefaultFlag, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, nullptr, nullptr,
            "present and not empty: `true` takes the features of more than one part, anything else those of one; "
            "with `SQL` only those that meet it too"},
    });

const MissionTable kGeometryFilterSelectMission = selectTable(12,
    {
        {"Method", kDefaultText, kDefaultPlain, nullptr, "0", kDefaultLater, false, "relation",
            "0 contains, 1 intersects, 2 point in region, 3 area share, 4 length share",
            "how a feature must stand to the regions of `GeometryFilter`"},
        {"GeometryFilter", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "children `FilePath`, `BoundingBox`, `Circle`, `BufferDis`, ...",
            "the regions searched; without it nothing is selected"},
    });

const MissionTable kSpatialSearchSelectMission = selectTable(13,
    {
        {"Method", kDefaultText, kDefaultPlain, nullptr, "0", kDefaultLater, false, "combination",
            "0 union, anything else intersection", "how the features of `SQL` and of `SpatialSearch` combine"},
        {"SpatialSearch", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "children `Method` (relation, \"0\") and `GeometryFilter`",
            "the spatial search, read as mission 12 reads its settings"},
    });

const MissionTable kBufferSelectMission = selectTable(14,
    {
        {"BufferFilePath", kDefaultText, kDefaultPlain, nullptr, nullptr, kDefaultLater, false, "element",
            "layer elements, each with its distance as first attribute",
            "the features of the input within each layer's distance of its features; a layer that does not open "
            "is logged and passed over"},
        {"CheckSelfIntersection", kDefaultFlag, kDefaultPlain, nullptr, "false", kDefaultLater, false, nullptr,
            nullptr, "repair self-intersecting buffers"},
    });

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

} // namespace

std::vector<const MissionTable*> defaultMissionTables()
{
    return {&kSqlSelectMission, &kGeometryFilterSelectMission, &kSpatialSearchSelectMission, &kBufferSelectMission,
        &kFieldValueSelectMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
