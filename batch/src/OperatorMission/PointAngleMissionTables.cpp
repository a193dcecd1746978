// The tables of the point angle and direction-line missions: feature points
// of lines with their angles (179), point angles from reference polygons
// (189) and direction lines from angle fields (216).

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes three missions as data: each table pairs input and output element names with roles,
// then lists settings with their kind, narrowing, setter name and fallback text. Two of the tables
// also carry a function that reads one setting by hand and leaves the result in the plan's values
// under a fixed key, which is how BuildTopology and AngleArea reach the run without a setter. The
// function at the end hands out pointers to the tables. Rows are filled by position, so a value
// inserted in the middle changes the meaning of those after it.
constexpr SettingKind kAngleReal = SettingKind::Real;
constexpr SettingKind kAngleInteger = SettingKind::Integer;
constexpr SettingKind kAngleBoolean = SettingKind::Boolean;
constexpr SettingKind kAngleText = SettingKind::Text;
constexpr SettingKind kAngleDegrees = SettingKind::Angle;
constexpr SettingKind kAngleMillimetres = SettingKind::Millimetres;
constexpr Narrowing kAnglePlain = Narrowing::None;
constexpr Narrowing kAngleByte = Narrowing::Byte;
// Positional initialisers cannot skip a place, so a row that carries a unit, range or note text
// has to spell out this value and put nullptr in the unused places before its text. Shorter rows
// leave those places to their defaults.
constexpr SetterTime kAngleLater = SetterTime::Deferred;

// BuildTopology of 179 is "true" or a whole number, non-zero meaning true;
// it decides a call of the run rather than a setter.
bool featurePointBuildTopology(const MissionElement* parameter, CallPlan& plan)
{
    // Trimmed before the comparison, so blanks around the word do no harm. The comparison itself
    // is exact: TRUE in capitals matches neither word and goes on to the number branch.
    const std::string text = trimString(elementText(firstChildElement(parameter, "BuildTopology")));
    bool build = false;
    if (text == "true" || text == "false") {
        build = text == "true";
    } else if (!text.empty()) {
        bool accepted = false;
        // "2" and "-1" give true, "0" gives false. Text that is no number is reported by
        // noteUnreadable, and build keeps the false it started with.
        const int number = stringToInt(text, &accepted);
        if (accepted)
            build = number != 0;
        else
            MissionReport::noteUnreadable(parameter, "BuildTopology", text, "true、false 或整数", "false");
    }
    // Written for an empty setting too, so a reader of the plan finds a definite false rather than
    // no entry. As the function returns true on each path, an unreadable value is noted but does
    // not fail the read.
    plan.values["BuildTopology"] = build;
    return true;
}

// AngleArea of 189: exactly two angles in degrees, the bounds of the
// accepted range, kept for the run in radians.
bool pointAngleArea(const MissionElement* parameter, CallPlan& plan)
{
    const std::string text = elementText(firstChildElement(parameter, "AngleArea"));
    const std::vector<std::string> pieces = listPieces(text);
    // Without any piece neither AngleArea key is written, so code that reads them from the plan
    // has to allow for their absence.
    if (pieces.empty())
        return true;
    // One angle, or three, ends the read with an error that quotes the text and the count, before
    // any number is parsed.
    if (pieces.size() != 2)
        return StoreCore::LastError::fail("ParaIn/Parameter/AngleArea " + text,
            "有 " + std::to_string(pieces.size()) + " 个角度，应为起止两个");
    double bounds[2] = {0.0, 0.0};
    // Both pieces are parsed before the plan is touched, so an unreadable second angle cannot
    // leave a start without its end.
    for (size_t i = 0; i < 2; ++i) {
        bool accepted = false;
        bounds[i] = stringToDouble(pieces[i], &accepted);
        if (!accepted)
            return StoreCore::LastError::fail("ParaIn/Parameter/AngleArea " + text, "“" + pieces[i] + "”不是数字");
    }
    // Converted once, here: "0" and "90" become 0 and about 1.5708, so the run must not convert
    // them again. Start is the first angle as written and end the second.
    plan.values["AngleArea/start"] = degreesToRadians(bounds[0]);
    plan.values["AngleArea/end"] = degreesToRadians(bounds[1]);
    return true;
}

} // namespace

// BuildTopology has no row because featurePointBuildTopology, named after the rows, reads it.
// SpokeArcSize and SelectMethod work as a pair: 3 with mode 1 means exactly three spokes, 3 with
// mode 4 at least three. The names after the table repeat row names for refusingNegative, so a row
// renamed here has to be renamed there as well.
const MissionTable kDataFeaturePointMission = refusingNegative(MissionTable{
    179,
    "ParseDataFeaturePointMission",
    "Vel::RefineOps::DataFeaturePoint",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
        {"RestrictLineDataStore", "restrict"},
    },
    {
        {"DstDataStores", "output", "source", 1},
    },
    {
        {"FuzzyTolerance", kAngleReal, kAnglePlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kAngleReal, kAnglePlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kAngleReal, kAnglePlain, "setRedundancyVertexTolerance", nullptr},
        {"TesselationMode", kAngleBoolean, kAnglePlain, "setTesselationMode", nullptr},
        {"Precision", kAngleInteger, kAnglePlain, "setPrecision", nullptr},
        {"TopologyConnectionString", SettingKind::Path, kAnglePlain, "setTopoConnectionString", nullptr},
        {"SpokeArcSize", kAngleInteger, Narrowing::SignWidened, "setTopoNodeArcSize", nullptr},
        {"SelectMethod", kAngleInteger, kAngleByte, "setTopoNodeArcSizeMode", nullptr, kAngleLater, false, nullptr,
            nullptr, "0 fewer than SpokeArcSize spokes, 1 exactly, 2 more, 3 at most, 4 at least"},
        {"OnlyTopoNodeProcess", kAngleBoolean, kAnglePlain, "setOnlyTopoNode", nullptr},
        {"AngleReference", kAngleDegrees, kAnglePlain, "setAngleReference", nullptr},
        {"AngleEpsilon", kAngleDegrees, kAnglePlain, "setAngleEpsilon", nullptr},
        {"LengthEpsilon", kAngleReal, kAnglePlain, "setLengthEpsilon", nullptr},
        {"LengthRestrictStyle", kAngleInteger, kAngleByte, "setLengthRestrictStyle", nullptr},
        {"LessAngleEpsilon", kAngleBoolean, kAnglePlain, "setLessAngleEpsilon", nullptr},
        {"ProcessMode", kAngleInteger, kAngleByte, "setProcessMode", nullptr, kAngleLater, false, "bit sum"},
        {"CollinearAngleEpsilon", kAngleDegrees, kAnglePlain, "setCollinearAngleEpsilon", nullptr},
        {"RedundancyVertexEpsilon", kAngleReal, kAnglePlain, "setRedundancyVertexEpsilon", nullptr},
        {"SampleLength", kAngleReal, kAnglePlain, "setFeaturePointSampleLength", nullptr},
        {"CatchBuffer", kAngleReal, kAnglePlain, "setCatchBuffer", nullptr},
        {"SimplifyEpsilon", kAngleReal, kAnglePlain, "setSimplifyEpsilon", nullptr},
        {"AngleField", kAngleText, kAnglePlain, "setAngleField", nullptr, kAngleLater, false, nullptr, nullptr,
            "the field each point's angle is written into"},
        {"IsClockwiseAngle", kAngleBoolean, kAnglePlain, "setClockwiseAngle", nullptr},
        {"AddAngle", kAngleDegrees, kAnglePlain, "setAddAngle", nullptr, kAngleLater, false, nullptr, nullptr,
            "added to every written angle"},
        {"AngleDegreeMeasure", kAngleBoolean, kAnglePlain, "setAngleDegreeMeasure", nullptr},
    },
    featurePointBuildTopology,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "LengthEpsilon", "RedundancyVertexEpsilon",
        "SampleLength", "CatchBuffer", "SimplifyEpsilon"});

// AngleArea keeps a row that states its unit and range, but has no setter name, since
// pointAngleArea checks and stores it. The list for refusingNegative holds setting names, not
// setter names: BufferDistance stands there although its setter is setBufferEpsilon.
const MissionTable kDataPointReferencePolygonOriAngleMission = refusingNegative(MissionTable{
    189,
    "ParseDataPointReferencePolygonOriAngleMission",
    "Vel::RefineOps::DataPointReferencePolygonOriAngle",
    RoleWalk::Standard,
    {
        {"PointDataStore", "point", true},
        {"PolygonDataStore", "polygon"},
        {"BigPolygonDataStore", "big"},
        {"LineDataStore", "line"},
    },
    {
        {"DstDataStores", "output", "point"},
    },
    {
        {"Scale", kAngleReal, kAnglePlain, nullptr, "0"},
        {"BufferDistance", kAngleMillimetres, kAnglePlain, "setBufferEpsilon", nullptr, kAngleLater, false, nullptr,
            nullptr, "how far from a point its reference polygon is looked for"},
        {"AngleField", kAngleText, kAnglePlain, "setAngleField", nullptr},
        {"AngleDegreeMeasure", kAngleBoolean, kAnglePlain, "setAngleDegreeMeasure", nullptr},
        {"AngleArea", kAngleText, kAnglePlain, nullptr, nullptr, kAngleLater, false, "two angles in degrees",
            "exactly two, start and end; any other count fails the mission"},
        {"AddAngle", kAngleDegrees, kAnglePlain, "setAddAngle", nullptr},
        {"NearestPointByExteriorRing", kAngleBoolean, kAnglePlain, "setNearestPointByExteriorRing", nullptr},
        {"IsRefInnerPoint", kAngleBoolean, kAnglePlain, "setIsRefInnerPoint", nullptr},
        {"ProcessMode", kAngleInteger, kAngleByte, "setProcessMode", nullptr},
        {"BufferEpsilonBigPoly", kAngleMillimetres, kAnglePlain, "setBufferEpsilon_BigPolygon", nullptr},
        {"BufferEpsilonRefLine", kAngleMillimetres, kAnglePlain, "setBufferEpsilon_RefLine", nullptr},
        {"BufferEpsilonPrior", kAngleMillimetres, kAnglePlain, "setBufferEpsilon_Prior", nullptr},
    },
    pointAngleArea,
},
    {"BufferDistance", "BufferEpsilonBigPoly", "BufferEpsilonRefLine", "BufferEpsilonPrior"});

// AddAngle differs from the two tables above, where it is an Angle handed to setAddAngle. Here it
// is a Real without a setter, because its unit depends on the field: with radians in the field, 90
// degrees has to be added as about 1.5708.
const MissionTable kDataDirectionLineMission = refusingNegative(MissionTable{
    216,
    "ParseDataDirectionLineMission",
    "Vel::CartoKernel::DataDirectionLine",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source", 2},
    },
    {
        {"Scale", kAngleReal, kAnglePlain, nullptr, "0"},
        {"AngleField", kAngleText, kAnglePlain, "setAngleField", nullptr, kAngleLater, false, nullptr, nullptr,
            "the field holding each point's angle"},
        {"IsClockwiseAngle", kAngleBoolean, kAnglePlain, "setClockwiseAngle", nullptr},
        // Added to the field's value before it is read as an angle: passed in
        // the field's own unit by the handler.
        {"AddAngle", kAngleReal, kAnglePlain, nullptr, nullptr, kAngleLater, false, "degrees",
            nullptr, "added to every point's angle"},
        {"AngleDegreeMeasure", kAngleBoolean, kAnglePlain, "setAngleDegreeMeasure", nullptr},
        {"Mode", kAngleInteger, kAngleByte, "setMode", nullptr},
        {"DistanceEpsilon", kAngleMillimetres, kAnglePlain, "setDistanceEpsilon", nullptr, kAngleLater, false,
            nullptr, nullptr, "the length of each direction line"},
    },
},
    {"DistanceEpsilon"});

std::vector<const MissionTable*> pointAngleMissionTables()
{
    // The pointers refer to namespace-scope objects, so they stay valid for the whole run and the
    // caller must not free them. A table added above is not part of the result until its address
    // is listed here.
    return {&kDataFeaturePointMission, &kDataPointReferencePolygonOriAngleMission, &kDataDirectionLineMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
