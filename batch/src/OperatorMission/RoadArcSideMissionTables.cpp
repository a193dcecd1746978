// The tables of the missions that work on a line topology beside the road
// arc missions: the ends of topology arcs adjusted onto polygon boundaries
// (264), road lines grouped into parallel strokes (266) and auxiliary roads
// recognised beside main roads (284).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Declares missions 264, 266 and 284 as constant tables and supplies the code that pairs the two
// code lists of 284. Most rows carry their own setter; MainCode and AuxiCode have none, because a
// call needs one piece from each list, and auxiRoadCodePairs builds those calls from the values
// already in the plan. The tables share element names but not always kinds, narrowings, defaults
// or meanings, so each row holds for its own operator only. roadArcSideMissionTables hands the
// tables out by address.
constexpr SettingKind kArcSideReal = SettingKind::Real;
constexpr SettingKind kArcSideInteger = SettingKind::Integer;
constexpr SettingKind kArcSideBoolean = SettingKind::Boolean;
// Lengths that go with Scale; all three tables have that row and at least one length of this kind.
// The tolerances are plain numbers instead.
constexpr SettingKind kArcSideLength = SettingKind::Millimetres;
constexpr SettingKind kArcSideConnection = SettingKind::Connection;
constexpr Narrowing kArcSidePlain = Narrowing::None;
constexpr Narrowing kArcSideByte = Narrowing::Byte;
// ProcessMode shows why this is chosen row by row: it is sign-widened in 266 and a byte in 264.
// TopoProcessType likewise is plain in 264 and 266 and sign-widened in 284.
constexpr Narrowing kArcSideWide = Narrowing::SignWidened;
constexpr SetterTime kArcSideLater = SetterTime::Deferred;
// Taken only by the two Semantics rows of 284, the field name and its ranked values. The code
// pairs join the plan's immediate calls as well, but through auxiRoadCodePairs rather than through
// this column.
constexpr SetterTime kArcSideAtOnce = SetterTime::Immediate;

// Must equal the element name in the table of 284 letter for letter, since the pieces are looked
// up in the plan under it; the same holds for the auxiliary code.
const char kArcSideMainCode[] = "CodePair/MainCode";
const char kArcSideAuxiCode[] = "CodePair/AuxiCode";

// Returns a copy of the pieces, or an empty list when the element is missing or its value is not a
// list.
std::vector<std::string> arcSidePieces(const CallPlan& plan, const char* element)
{
    auto found = plan.values.find(element);
    if (found == plan.values.end() || !std::holds_alternative<std::vector<std::string>>(found->second))
        return {};
    return std::get<std::vector<std::string>>(found->second);
}

// The code pairs of 284, main and auxiliary code position by position. Two
// lists of different lengths would pair nothing at all and the run would
// recognise no road by its codes: that is refused, naming both elements.
bool auxiRoadCodePairs(const MissionElement*, CallPlan& plan)
{
    const std::vector<std::string> mains = arcSidePieces(plan, kArcSideMainCode);
    const std::vector<std::string> auxiliaries = arcSidePieces(plan, kArcSideAuxiCode);
    // Equal counts also keep auxiliaries[i] in range in the loop below. Two empty lists pass and
    // add no call, so the pairs may be left out altogether; 3 main codes with 2 auxiliary codes
    // fail with both counts in the message.
    if (mains.size() != auxiliaries.size())
        return StoreCore::LastError::fail("ParaIn/Parameter/CodePair（MainCode、AuxiCode）",
            std::to_string(mains.size()) + " 个主路编码与 " + std::to_string(auxiliaries.size()) + " 个辅路编码不成对");
    // Codes stay text and are neither sorted nor checked for repeats. Mains 100, 200 with
    // auxiliaries 110, 210 give the calls (100, 110) and (200, 210), so the order of the pieces
    // decides what is paired.
    for (size_t i = 0; i < mains.size(); ++i)
        plan.immediateCalls.push_back({"addCodePair", TextPair{mains[i], auxiliaries[i]}, "CodePair"});
    return true;
}

} // namespace

// Outputs run through the three roles in turn: with two line layers, one polygon layer and one
// reference layer, outputs 1 and 2 follow the lines, 3 the polygons and 4 the reference. The
// ProcessMode default 6 contains the 4 of its note but neither 1 nor 8, so ends are not prolonged
// unless a mission adds 8, which makes 14. RateEpsilon is named to refusingNegative although it is
// a rate and not a length.
const MissionTable kArcEndAdjusterMission = refusingNegative(MissionTable{
    264,
    "ParseTopoArcEndAdjusterMission",
    "Vel::RefineOps::TopoArcEndAdjuster",
    RoleWalk::RoleLists,
    {
        {"LineDataStores", "line", true},
        {"PolygonDataStores", "polygon"},
        {"RefDataStores", "reference"},
    },
    {
        // Output k after the k-th of the lines, then the polygons, then the
        // reference layers.
        {"DstDataStore", "output", "line+polygon+reference"},
    },
    {
        {"Scale", kArcSideReal, kArcSidePlain, nullptr, "0"},
        {"DistanceEpsilon", kArcSideLength, kArcSidePlain, "setDistanceEpsilon", "0", kArcSideLater, false, nullptr,
            nullptr, "how far an arc end may lie from the boundary it is adjusted onto"},
        {"RateEpsilon", kArcSideReal, kArcSidePlain, "setRateEpsilon", "2"},
        {"ExtendEpsilon", kArcSideLength, kArcSidePlain, "setExtendEpsilon", "0", kArcSideLater, false, nullptr,
            nullptr, "how far an arc end is prolonged to meet a boundary"},
        {"ProcessMode", kArcSideInteger, kArcSideByte, "setProcessMode", "6", kArcSideLater, false, "bit sum",
            "1: one topology of every layer, each written to its own output; 4: a line belongs to the polygon "
            "holding its middle; 8: ends prolonged",
            nullptr},
        {"TopoProcessType", kArcSideInteger, kArcSidePlain, "setTopoProcessType", "0", kArcSideLater, false,
            "bit sum"},
        {"LinkArcStyle", kArcSideInteger, kArcSideByte, "setLinkArcStyle", "0"},
        {"FuzzyTolerance", kArcSideReal, kArcSidePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kArcSideReal, kArcSidePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kArcSideReal, kArcSidePlain, "setRedundancyVertexTolerance", "0"},
        {"MemeoryLinkFIDs", kArcSideBoolean, kArcSidePlain, "setMemeoryLinkFIDs", "true"},
        {"IsRestuctEntity", kArcSideBoolean, kArcSidePlain, "setRestructEntity", "true"},
        {"ImportTopoConnectionString", kArcSideConnection, kArcSidePlain, "setImportTopoConnectionString", "",
            kArcSideLater, false, nullptr, nullptr, "a saved topology read instead of building one"},
        {"ExportTopoConnectionString", kArcSideConnection, kArcSidePlain, "setExportTopoConnectionString", "",
            kArcSideLater, false, nullptr, nullptr, "where the built topology is saved"},
    },
},
    {"DistanceEpsilon", "RateEpsilon", "ExtendEpsilon", "FuzzyTolerance", "IntersectionEpsilon",
        "RedundancyVertexTolerance"});

// The first two outputs follow the lines, the third the polygon layers. Rows marked as having no
// effect still keep a setter and a default, and three of them, InterValMaxDis, StrokeLength and
// BoundaryStrokeLength, are still named to refusingNegative. The angle default is 30 degrees in
// radians: strokes heading 25 and 50 degrees can run parallel, 25 and 60 cannot. A
// ParallelDistrictCount of 3 flags a block with three parallel strokes but not one with two.
const MissionTable kPolylineStrokeGroupMission = refusingNegative(MissionTable{
    266,
    "ParseDataPolylineStrokeGroupMission",
    "Vel::RefineOps::DataPolylineStrokeGroup",
    RoleWalk::Standard,
    {
        {"LineDataStores", "line", true},
        {"RestrictDataStores", "restrict", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"BoudaryDataStores", "boundary", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"PolygonDataStores", "polygon", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        {"DstDataStores", "output", "line"},
        {"NoSelectDstDataStores", "noSelect", "line"},
        {"IdentifyPolygonDataStores", "identify", "polygon"},
    },
    {
        {"Scale", kArcSideReal, kArcSidePlain, nullptr, "0"},
        {"FuzzyTolerance", kArcSideReal, kArcSidePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kArcSideReal, kArcSidePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kArcSideReal, kArcSidePlain, "setRedundancyVertexTolerance", "0"},
        {"IsRestuctEntity", kArcSideBoolean, kArcSidePlain, "setRestuctEntity", "false"},
        {"MemeoryLinkFIDs", kArcSideBoolean, kArcSidePlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kArcSideInteger, kArcSideByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kArcSideInteger, kArcSidePlain, "setTopoProcessType", "63", kArcSideLater, false,
            "bit sum"},
        {"NameField", SettingKind::List, kArcSidePlain, "addNameFields", nullptr, kArcSideLater, false, nullptr,
            nullptr, "fields whose equal values let two lines join one stroke"},
        {"SubNameField", SettingKind::List, kArcSidePlain, "addSubNameField", nullptr},
        {"ImportTopoConnectionString", kArcSideConnection, kArcSidePlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", kArcSideConnection, kArcSidePlain, "setExportTopoConnectionString", ""},
        {"BendRatio", kArcSideReal, kArcSidePlain, "setBendRatio", "0.9", kArcSideLater, false, "has no effect"},
        {"AngleDiffEpsilon", SettingKind::Angle, kArcSidePlain, "setAngleDiffEpsilon", "0.5235987755982988",
            kArcSideLater, false, nullptr, nullptr, "how far two strokes' directions may differ to run parallel"},
        {"InterValMaxDis", kArcSideLength, kArcSidePlain, "setInterValMaxDis", "0", kArcSideLater, false,
            "has no effect"},
        {"InterValDis", kArcSideLength, kArcSidePlain, "setInterValDis", "30", kArcSideLater, false, nullptr, nullptr,
            "the spacing of the sections along which two strokes are compared"},
        {"StepNumber", kArcSideInteger, kArcSideWide, "setStepNumber", "4"},
        {"MultiParallelMode", kArcSideInteger, kArcSideByte, "setMultiParallelMode", "0"},
        {"StrokeLength", kArcSideLength, kArcSidePlain, "setStrokeLength", "0", kArcSideLater, false, "has no effect"},
        {"BoundaryArcAreaRatio", kArcSideReal, kArcSidePlain, "setBoundaryArcAreaRatio", "2", kArcSideLater, false,
            "has no effect"},
        {"BoundaryArcLengthRatio", kArcSideReal, kArcSidePlain, "setBoundaryArcLengthRatio", "3", kArcSideLater,
            false, "has no effect"},
        {"BoundaryStrokeLength", kArcSideLength, kArcSidePlain, "setBoundaryStrokeLength", "0", kArcSideLater, false,
            "has no effect"},
        {"BoundaryStepNumber", kArcSideInteger, kArcSideWide, "setBoundaryStepNumber", "1", kArcSideLater, false,
            "has no effect"},
        {"ProcessMode", kArcSideInteger, kArcSideWide, "setProcessMode", "0", kArcSideLater, false, "has no effect"},
        {"ParallelDistrictCount", kArcSideInteger, kArcSideWide, "setParallelDistrictCount", "0", kArcSideLater,
            false, nullptr, nullptr, "the least number of parallel strokes for which a block is flagged; 0 never flags"},
        {"IdentifyFieldName", SettingKind::Text, kArcSidePlain, "setIdentifyFieldName", "", kArcSideLater, false,
            "field name", nullptr, "the field of the identify polygons that takes their group"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "InterValMaxDis", "InterValDis",
        "StrokeLength", "BoundaryStrokeLength"});

// InterValDis shares its name, kind and default of 30 with the row in 266 but means something
// else: there it spaces the sections, here it limits how far apart the two roads may run. Both
// Semantics rows are immediate, the field name standing before the values that rank it. The order
// of PriorityFieldValue is itself the ranking, so its pieces must not be rearranged. The two
// CodePair rows only get the lists read; the function named after the rows makes the calls.
const MissionTable kAuxiRoadRecognizeMission = refusingNegative(MissionTable{
    284,
    "ParseDataAuxiRoadRecognizeMission",
    "Vel::RefineOps::DataAuxiRoadRecognize",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "road", true},
        {"PolygonDataStores", "polygon", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        {"DstDataStores", "output", "road"},
    },
    {
        {"Scale", kArcSideReal, kArcSidePlain, nullptr, "0"},
        {"Semantics/FieldName", SettingKind::Text, kArcSidePlain, "setCodeFieldName", nullptr, kArcSideAtOnce, true,
            "field name", nullptr, "the road field whose values rank the roads by PriorityFieldValue"},
        {"Semantics/PriorityFieldValue", SettingKind::List, kArcSidePlain, "addSemanticsFieldContent", nullptr,
            kArcSideAtOnce, false, nullptr, nullptr, "the code values from the highest road class down"},
        {"CodePair/MainCode", SettingKind::List, kArcSidePlain, nullptr, nullptr, kArcSideLater, false, nullptr,
            "as many pieces as AuxiCode", "the main road code of each pair"},
        {"CodePair/AuxiCode", SettingKind::List, kArcSidePlain, nullptr, nullptr, kArcSideLater, false, nullptr,
            "as many pieces as MainCode", "the auxiliary road code that runs beside the main code at its place"},
        {"FuzzyTolerance", kArcSideReal, kArcSidePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kArcSideReal, kArcSidePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kArcSideReal, kArcSidePlain, "setRedundancyVertexTolerance", "0"},
        {"IsRestuctEntity", kArcSideBoolean, kArcSidePlain, "setRestuctEntity", "false"},
        {"MemeoryLinkFIDs", kArcSideBoolean, kArcSidePlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kArcSideInteger, kArcSideByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kArcSideInteger, kArcSideWide, "setTopoProcessType", "63", kArcSideLater, false,
            "bit sum"},
        {"NameField", SettingKind::List, kArcSidePlain, "addNameFields", nullptr, kArcSideLater, false, nullptr,
            nullptr, "fields whose equal values make one road"},
        {"ImportTopoConnectionString", kArcSideConnection, kArcSidePlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", kArcSideConnection, kArcSidePlain, "setExportTopoConnectionString", ""},
        {"AngleDiffEpsilon", SettingKind::Angle, kArcSidePlain, "setAngleDiffEpsilon", "0.5235987755982988",
            kArcSideLater, false, nullptr, nullptr, "how far an auxiliary road's direction may differ from its main road's"},
        {"InterValDis", kArcSideLength, kArcSidePlain, "setInterValDis", "30", kArcSideLater, false, nullptr, nullptr,
            "how far apart an auxiliary road and its main road may run"},
    },
    auxiRoadCodePairs,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "InterValDis"});

// The vector holds addresses of constants that live as long as the program; a further table of
// this group has to be added to it to be handed out.
std::vector<const MissionTable*> roadArcSideMissionTables()
{
    return {&kArcEndAdjusterMission, &kPolylineStrokeGroupMission, &kAuxiRoadRecognizeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
