// The default handler's polygon and point bodies that drive one operator
// per pair (65, 72, 85, 86, 93, 97, 99, 143), in the shape of the frame's tables: the
// reference is written from these rows, which say what the bodies read.

#include "MissionTables.h"

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes eight missions whose work is done by the default handler, so that their settings can
// be listed like those of the other missions. The tables share one frame, filled in by
// polygonBodyTable, and differ in their number and rows. Two row lists are long and regular enough
// to be built by loops over name and setter pairs; the others are written out. Everything but the
// last function sits in an unnamed namespace, so that function is the way to reach the tables from
// outside.
constexpr SettingKind kPolygonBodyReal = SettingKind::Real;
constexpr SettingKind kPolygonBodyInteger = SettingKind::Integer;
constexpr SettingKind kPolygonBodyText = SettingKind::Text;
constexpr Narrowing kPolygonBodyPlain = Narrowing::None;
constexpr Narrowing kPolygonBodyByte = Narrowing::Byte;
constexpr SetterTime kPolygonBodyLater = SetterTime::Deferred;
// Shared unit text for lengths that are taken as they stand in the layer. The right-angle repair
// uses texts of its own instead, because its limits are given at map scale.
constexpr const char* kPolygonBodyGround = "ground metres (layer units)";

// Supplies what the eight tables have in common: the handler's name, no operator class, and
// FilePath as both input and output element. A change here therefore reaches all of them, while a
// mission that needs another input cannot use this function as it is.
MissionTable polygonBodyTable(int id, std::vector<SettingRow> rows)
{
    return MissionTable{id, "DoDefaultMission", nullptr, RoleWalk::DirectElements, {{"FilePath", "input", true}},
        {{"FilePath", "output", "input"}}, rows};
}

// The four tolerances fill all eleven places of a row, down to the closing flag, while the
// switches stop at their fallback "false". The angles are written in degrees and handed on in
// radians, so 180 arrives as pi.
const MissionTable kPolygonBodyBuildingPreprocess = polygonBodyTable(65,
    {
        {"CollinearAngleTolerance", SettingKind::Angle, kPolygonBodyPlain, "setCollinearAngleTolerance", "0",
            kPolygonBodyLater, false, "degrees, passed as exact radians", "0 or more",
            "the largest deviation from a straight line a removed vertex makes", true},
        {"LengthTolerance", kPolygonBodyReal, kPolygonBodyPlain, "setLengthTolerance", "0", kPolygonBodyLater, false,
            kPolygonBodyGround, "0 or more", nullptr, true},
        {"AreaTolerance", kPolygonBodyReal, kPolygonBodyPlain, "setAreaTolerance", "0", kPolygonBodyLater, false,
            "square ground metres", "0 or more", nullptr, true},
        {"AngleTolerance", SettingKind::Angle, kPolygonBodyPlain, "setAngleTolerance", "0", kPolygonBodyLater, false,
            "degrees, passed as exact radians", "0 or more", nullptr, true},
        {"LengthFilterFlag", SettingKind::Boolean, kPolygonBodyPlain, "setLengthFilterFlag", "false"},
        {"TinyHoleFilterFlag", SettingKind::Boolean, kPolygonBodyPlain, "setTinyHoleFilterFlag", "false"},
        {"TinyGapFilterFlag", SettingKind::Boolean, kPolygonBodyPlain, "setTinyGapFilterFlag", "false"},
        {"CollinearPointFilterFlag", SettingKind::Boolean, kPolygonBodyPlain, "setCollinearPointFilterFlag",
            "false"},
    });

// SelectPercentage is a share in spite of its name: 0.25 keeps a quarter of a cluster, and 1
// rather than 100 keeps all of it. A distance equal to DisBetweenFlagPole still joins two poles
// into one cluster.
const MissionTable kPolygonBodyFlagPoles = polygonBodyTable(72,
    {
        {"SelectPercentage", kPolygonBodyReal, kPolygonBodyPlain, "setSelectPercentage", "0", kPolygonBodyLater,
            false, "share", "0 or more", "the share of each cluster kept: 1 all, 0 none", true},
        {"DisBetweenFlagPole", kPolygonBodyReal, kPolygonBodyPlain, "setDisBetweenFlagPole", "0", kPolygonBodyLater,
            false, kPolygonBodyGround, "0 or more", "poles at most this far apart form one cluster", true},
    });

// RedundancyVertexTolerance is the one setting here with a fallback, 1e-8; the others have none.
// The ring settings go to setters with different names, SmallRingRate to setHoleRate and
// SmallRingArea to setHoleAreaEpsilon, so a search for one name does not find the other.
const MissionTable kPolygonBodySelfIntersection = polygonBodyTable(86,
    {
        {"FuzzyTolerance", kPolygonBodyReal, kPolygonBodyPlain, "setFuzzyTolerance", nullptr, kPolygonBodyLater,
            false, kPolygonBodyGround, "0 or more", nullptr, true},
        {"IntersectionEpsilon", kPolygonBodyReal, kPolygonBodyPlain, "setIntersectionEpsilon", nullptr,
            kPolygonBodyLater, false, kPolygonBodyGround, "0 or more", nullptr, true},
        {"RedundancyVertexTolerance", kPolygonBodyReal, kPolygonBodyPlain, "setRedundancyVertexTolerance", "1e-8",
            kPolygonBodyLater, false, kPolygonBodyGround, "0 or more", "vertices nearer than this count as one",
            true},
        {"SmallRingRate", kPolygonBodyReal, kPolygonBodyPlain, "setHoleRate", nullptr, kPolygonBodyLater, false,
            "ratio", "0 or more", nullptr, true},
        {"SmallRingArea", kPolygonBodyReal, kPolygonBodyPlain, "setHoleAreaEpsilon", nullptr, kPolygonBodyLater,
            false, "square ground metres", "0 or more", nullptr, true},
        {"ModeStyle", kPolygonBodyInteger, kPolygonBodyByte, "setModeStyle", nullptr, kPolygonBodyLater},
    });

// The type is a sum of bits: 133 = 128 + 4 + 1 asks for ring orientation, redundant vertices and
// holes on the exterior. Its narrowing has to stay plain, as 256 and 512 do not fit in a byte. The
// value 8 has its meaning only when it stands alone, not as part of a sum. The hole bits 16 and 32
// go with the area and ratio tolerances further down.
const MissionTable kPolygonBodyNormalize = polygonBodyTable(85,
    {
        {"GeometryNormalizeType", kPolygonBodyInteger, kPolygonBodyPlain, "setGeometryNormalizeType", nullptr,
            kPolygonBodyLater, false, "bit sum",
            "4 redundant vertices, 64 lines closed, 2 degenerate rings, 1 holes on the exterior, 16 holes by area, "
            "32 holes by shape, 128 and 256 ring orientation, 512 spines; 8 alone: features without geometry "
            "dropped"},
        {"RedundancyVertexTolerance", kPolygonBodyReal, kPolygonBodyPlain, "setRedundancyVertexTolerance", nullptr,
            kPolygonBodyLater, false, kPolygonBodyGround, "0 or more", nullptr, true},
        {"FilterHoleLenWithRatioTolerance", kPolygonBodyReal, kPolygonBodyPlain,
            "setFilterPolygonHoleLengthWidthRatio", nullptr, kPolygonBodyLater, false, "ratio"},
        {"FilterHoleAreaTolerance", kPolygonBodyReal, kPolygonBodyPlain, "setFilterPolygonHoleAreaTolerance",
            nullptr, kPolygonBodyLater, false, "square ground metres", "0 or more", nullptr, true},
        {"DensityThreshold", kPolygonBodyReal, kPolygonBodyPlain, "setDensityLength", nullptr, kPolygonBodyLater,
            false, kPolygonBodyGround, "0 or more", nullptr, true},
        {"DensityScale", kPolygonBodyReal, kPolygonBodyPlain, "setDensityScale", nullptr, kPolygonBodyLater},
        {"RemoveLineStringSpineAngle", SettingKind::Angle, kPolygonBodyPlain, "setRemoveLineStringSpineAngleEpsilon",
            nullptr, kPolygonBodyLater, false, "degrees, passed as exact radians"},
        {"RemoveLineStringSpineArea", kPolygonBodyReal, kPolygonBodyPlain, "setRemoveLineStringSpineAreaEpsilon",
            nullptr, kPolygonBodyLater, false, "square ground metres", "0 or more", nullptr, true},
    });

// The outline repair's limits, each passed to the setter of its name when
// given, in this order.
std::vector<SettingRow> polygonBodyRepairRows()
{
    // DealStyle is put in first and by hand, because it is an integer with a range text, unlike
    // the uniform real limits appended below.
    std::vector<SettingRow> rows = {{"DealStyle", kPolygonBodyInteger, kPolygonBodyPlain, "setDealStyle", nullptr,
        kPolygonBodyLater, false, "style", "0 and 2 repair every ring, others none; without it 2"}};
    // Pairs of setting name and setter name, the setter being the name with "set" in front. The
    // spellings Sunkun and Convax are part of both names and have to be kept in step.
    static const char* const kLimits[][2] = {{"NearPointDistanceLimit", "setNearPointDistanceLimit"},
        {"SmoothAngleLimit", "setSmoothAngleLimit"}, {"SmoothLengthLimit", "setSmoothLengthLimit"},
        {"SmoothAreaLimit", "setSmoothAreaLimit"}, {"PolygonAreaLimit", "setPolygonAreaLimit"},
        {"IslandAreaLimit", "setIslandAreaLimit"}, {"VSunkunLimitAngle", "setVSunkunLimitAngle"},
        {"VSunkunLimitArea", "setVSunkunLimitArea"}, {"VSunkunLimitAreaPercent", "setVSunkunLimitAreaPercent"},
        {"USunkunLimitAngle", "setUSunkunLimitAngle"}, {"USunkunLimitArea", "setUSunkunLimitArea"},
        {"USunkunLimitAreaPercent", "setUSunkunLimitAreaPercent"}, {"USunkunLimitNarrow", "setUSunkunLimitNarrow"},
        {"USunkunLimitMaxWidth", "setUSunkunLimitMaxWidth"}, {"VConvaxLimitAngle", "setVConvaxLimitAngle"},
        {"VConvaxLimitArea", "setVConvaxLimitArea"}, {"VConvaxLimitAreaPercent", "setVConvaxLimitAreaPercent"},
        {"UConvaxLimitAngle", "setUConvaxLimitAngle"}, {"UConvaxLimitArea", "setUConvaxLimitArea"},
        {"UConvaxLimitAreaPercent", "setUConvaxLimitAreaPercent"}, {"UConvaxLimitNarrow", "setUConvaxLimitNarrow"},
        {"AcuteAngleLimit", "setAcuteAngleLimit"}, {"AcuteCutLenLimit", "setAcuteCutLenLimit"},
        {"ArcAngleLimit", "setArcAngleLimit"}, {"Ratio", "setRatio"}, {"Difference", "setDifference"},
        {"RatioRightAngle", "setRatioRightAngle"}, {"RightAngleLimit", "setRightAngleLimit"}};
    // Appends the limits in array order, so the order of the pairs is the order of the rows. They
    // share one unit text and have no fallback, range or closing flag.
    for (const auto& limit : kLimits)
        rows.push_back({limit[0], kPolygonBodyReal, kPolygonBodyPlain, limit[1], nullptr, kPolygonBodyLater, false,
            "the repair's own unit"});
    return rows;
}

// The rows are built while the program's global objects are initialised. That works in any order
// among the files, because the constants and arrays used are fixed at compile time.
const MissionTable kPolygonBodyRepair = polygonBodyTable(93, polygonBodyRepairRows());

// The right-angle repair's rows; A follows Scale as map mm², B as map mm,
// C by the deal style.
std::vector<SettingRow> polygonBodyRepairNewRows()
{
    // These pointers are local, but the literals they point to last as long as the program, so
    // rows may keep them after the function returns. As an example of the scaling, at 1:10000 one
    // map millimetre is 10 m on the ground and one square map millimetre is 100 square metres.
    constexpr const char* kArea = "square map millimetres at `Scale` (as written without it)";
    constexpr const char* kLength = "map millimetres at `Scale` (as written without it)";
    // The parity of DealStyle picks the unit: 2 means square map millimetres, 3 means map
    // millimetres times LengthStyleScale. A mission without DealStyle is scaled as if it were 2,
    // and so as an area.
    constexpr const char* kByStyle = "at `Scale`: square map millimetres for an even `DealStyle`, map millimetres "
                                     "times `LengthStyleScale` for an odd one (as written without it)";
    // The rows that do not fit the loop come first. Scale and LengthStyleScale have no setter,
    // since they only convert the other limits. Range text and closing flag are separate entries:
    // RectProcessType states "0 or more" without the flag, Scale has both.
    std::vector<SettingRow> rows = {
        {"Scale", kPolygonBodyReal, kPolygonBodyPlain, nullptr, "0", kPolygonBodyLater, false, "scale denominator",
            "0 or more", "0: every limit as written", true},
        {"RectProcessType", kPolygonBodyInteger, kPolygonBodyPlain, "setRectProcessType", nullptr, kPolygonBodyLater,
            false, "bit sum", "0 or more"},
        {"DealStyle", kPolygonBodyInteger, kPolygonBodyPlain, "setDealStyle", nullptr, kPolygonBodyLater, false,
            "bit sum", "0 or more; without it 2 for the scaling"},
        {"PolygonAreaLimit", kPolygonBodyReal, kPolygonBodyPlain, "setPolygonAreaLimit", nullptr, kPolygonBodyLater,
            false, kArea},
        {"IslandAreaLimit", kPolygonBodyReal, kPolygonBodyPlain, "setIslandAreaLimit", nullptr, kPolygonBodyLater,
            false, kArea},
        {"LengthStyleScale", kPolygonBodyReal, kPolygonBodyPlain, nullptr, "1", kPolygonBodyLater, false, "factor",
            "0 or more", nullptr, true},
    };
    // The third column says how a limit follows Scale, and nullptr marks one that does not. A
    // limit added without its letter would be described as being in the repair's own unit.
    static const char* const kLimits[][3] = {{"LimitAngle", "setLimitAngle", nullptr},
        {"LimitAreaPercent", "setLimitAreaPercent", nullptr}, {"LimitArea", "setLimitArea", "C"},
        {"LimitLengthRate", "setLimitLengthRate", nullptr}, {"ObtuseAngleLimit", "setObtuseAngleLimit", nullptr},
        {"RedundancyVertexTolerance", "setRedundancyVertexTolerance", nullptr},
        {"SameLinePointAngle", "setSameLinePointAngle", nullptr}, {"LengthWidthRatio", "setLengthWidthRatio", nullptr},
        {"UConcaveArea", "setUConcaveArea", "C"}, {"AcuteAngleLimit", "setAcuteAngleLimit", nullptr},
        {"AcuteArea", "setAcuteArea", "A"}, {"AcuteAreaPercent", "setAcuteAreaPercent", nullptr},
        {"LimitLengthRateAcute", "setLimitLengthRateAcute", nullptr},
        {"FlattenAngleParallelLimit", "setFlattenAngleParallelLimit", nullptr},
        {"FlattenAngleLimit", "setFlattenAngleLimit", nullptr}, {"FlattenAngleArea", "setFlattenAngleArea", "A"},
        {"FlattenAngleLimitMin", "setFlattenAngleLimitMin", nullptr},
        {"FlattenAngleAreaMin", "setFlattenAngleAreaMin", "A"}, {"LimitLengthZ", "setLimitLengthZ", "B"},
        {"LimitAreaZ", "setLimitAreaZ", "C"}, {"LimitAreaZPercent", "setLimitAreaZPercent", nullptr},
        {"LimitAngleZ", "setLimitAngleZ", nullptr}, {"RightAngleLimit", "setRightAngleLimit", nullptr},
        {"RatioRightAngle", "setRatioRightAngle", nullptr}, {"RightAreaLimit", "setRightAreaLimit", "C"},
        {"ArcAngleLimit", "setArcAngleLimit", nullptr}, {"ArcSegmentRatio", "setArcSegmentRatio", nullptr},
        {"ArcAngleDifference", "setArcAngleDifference", nullptr}};
    for (const auto& limit : kLimits) {
        // The null test must come first, because the next tests read the first character of the
        // letter. LimitLengthZ has "B" and gets the length text, AcuteArea has "A" and gets the
        // area text. Any other letter ends in the text that depends on the deal style, so a fourth
        // kind needs a test of its own before that last branch.
        const char* unit = limit[2] == nullptr ? "the repair's own unit"
            : limit[2][0] == 'A'               ? kArea
            : limit[2][0] == 'B'               ? kLength
                                               : kByStyle;
        rows.push_back({limit[0], kPolygonBodyReal, kPolygonBodyPlain, limit[1], nullptr, kPolygonBodyLater, false,
            unit});
    }
    return rows;
}

const MissionTable kPolygonBodyRepairNew = polygonBodyTable(143, polygonBodyRepairNewRows());

// LimitWidth may be negative, which shrinks the polygon, so the row leaves out the "0 or more"
// text and the closing flag that many other lengths here carry. At width 0, the value used when
// none is given, no distance is added.
const MissionTable kPolygonBodyBuffer = polygonBodyTable(97,
    {
        {"JoinStyle", kPolygonBodyInteger, kPolygonBodyPlain, "setJoinStyle", nullptr, kPolygonBodyLater, false,
            "corner style", "1 round, 2 mitre, 3 bevel; without it round"},
        {"LimitWidth", kPolygonBodyReal, kPolygonBodyPlain, "setLimitWidth", nullptr, kPolygonBodyLater, false,
            kPolygonBodyGround, "negative shrinks", "the buffer width; without it 0"},
    });

// ConvexRatio has no fallback although the operator requires it, so the mission has to supply a
// value above 0 and up to 1. AngleField names a field that is written, not read, and its values
// are radians, so a direction of 90 degrees appears as about 1.5708.
const MissionTable kPolygonBodyInteriorPoints = polygonBodyTable(99,
    {
        {"AngleField", kPolygonBodyText, kPolygonBodyPlain, "setAngleField", nullptr, kPolygonBodyLater, false,
            "field name", nullptr, "receives the polygon's direction at the point (radians, 0 to pi)"},
        {"AreaRatio", kPolygonBodyReal, kPolygonBodyPlain, "setAreaRatio", nullptr, kPolygonBodyLater, false,
            "ratio", "0 to 1", nullptr, true},
        {"ConvexRatio", kPolygonBodyReal, kPolygonBodyPlain, "setConvexRatio", nullptr, kPolygonBodyLater, false,
            "ratio", "above 0, at most 1; required by the operator", nullptr, true},
    });

} // namespace

std::vector<const MissionTable*> polygonBodyMissionTables()
{
    // Ordered by mission number, not by place in the file: 85 precedes 86, and 143 comes last. A
    // new table has to be entered here as well, since its name cannot be seen from other files.
    return {&kPolygonBodyBuildingPreprocess, &kPolygonBodyFlagPoles, &kPolygonBodyNormalize, &kPolygonBodySelfIntersection, &kPolygonBodyRepair,
        &kPolygonBodyBuffer, &kPolygonBodyInteriorPoints, &kPolygonBodyRepairNew};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
