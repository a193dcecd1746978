// The tables of the missions that square, link or find lines over one
// topology of their layers: building corners squared (159), named lines
// linked along polygon outlines (167) and line pieces linked through their
// pseudo nodes (175).

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// The kind says how a row's text is read, and the narrowing what the number goes through
// afterwards: LinkMode in mission 175 is read as an Integer and has the Byte narrowing.
constexpr SettingKind kShapeReal = SettingKind::Real;
constexpr SettingKind kShapeInteger = SettingKind::Integer;
constexpr SettingKind kShapeBoolean = SettingKind::Boolean;
constexpr Narrowing kShapePlain = Narrowing::None;
constexpr Narrowing kShapeByte = Narrowing::Byte;

// Mission 159 writes line strings when the features are not rebuilt.
bool rectangularityOutputType(const MissionElement*, CallPlan& plan)
{
    // The IsRestructEntity row has no default, so the value may be absent from the plan. The
    // outputs then keep the type already planned for them, just as they do when the value is true.
    const auto found = plan.values.find("IsRestructEntity");
    // std::get throws when the variant holds another type, so this line relies on the row staying
    // of the Boolean kind. The end() test has to come first, since found may not be dereferenced
    // without it.
    if (found != plan.values.end() && !std::get<bool>(found->second)) {
        // The type is replaced in the plan of each output, so a mission with several Layers gets
        // line strings throughout and not for its first layer alone.
        for (PlannedOutput& output : plan.outputs)
            output.geometryType = 2;
    }
    return true;
}

// Mission 167's scale is read as a whole number ("2000.7" is 2000), and
// scales only the length epsilon.
bool polygonLineFindLength(const MissionElement*, CallPlan& plan)
{
    // The cast cuts towards zero, so a Scale of 0.9 becomes 0 and counts as no scale at all. A
    // missing Scale gives 0 as well.
    const int scale = static_cast<int>(plan.number("Scale", 0));
    const double length = plan.number("LengthEpsilon", 0.0);
    // The rows of Scale and LengthEpsilon name no setter, so this call is what carries the length
    // to the operator. With a LengthEpsilon of 0.5 and a Scale of 2000 it passes 0.5 * 2000 *
    // 0.001 = 1.0; with a Scale of 0 it passes 0.5 as written.
    plan.deferredCalls.push_back({"setLengthEpsilon", scale > 0 ? length * scale * 0.001 : length, "LengthEpsilon"});
    return true;
}

// Mission 175 sets the four empty-link values together whenever Parameter
// exists, each with its own default, and none of them without it.
bool linkLineEmptyValues(const MissionElement* parameter, CallPlan& plan)
{
    // A mission without Parameter is no failure here: the plan goes on with its deferred calls
    // unchanged, and the defaults in the four rows are not sent.
    if (parameter == nullptr)
        return true;
    // The fallback of true further down repeats the default in the IsEmptyLink row. The two have
    // to be changed together, or the value would depend on whether the plan holds the flag.
    const auto flag = plan.values.find("IsEmptyLink");
    plan.deferredCalls.push_back(
        {"setEmptyLink", flag != plan.values.end() ? std::get<bool>(flag->second) : true, "IsEmptyLink"});
    // Each pair holds the element's name first and the setter's name second. Their rows in the
    // table have no setter, so a pair removed here would leave its element read but never passed
    // on.
    const char* const kTexts[][2] = {
        {"EmptyValue", "setEmptyValue"},
        {"MinValField", "setMinValField"},
        {"MaxValField", "setMaxValField"},
    };
    // The calls are added in the order of the pairs, after setEmptyLink. The last item of each
    // call names the element its value came from.
    for (const auto& text : kTexts)
        plan.deferredCalls.push_back({text[1], plan.text(text[0]), text[0]});
    return true;
}

} // namespace

// Reads one layer's own epsilon and turns it into ground units at the given scale. When
// layerAttributeNumber finds no number the result is false and value is left untouched, so a
// caller can put its fallback in value beforehand.
bool rectangularityLayerEpsilon(const MissionElement* element, const char* attribute, double scale, double& value)
{
    double number = 0.0;
    if (!layerAttributeNumber(element, attribute, number))
        return false;
    value = mapLengthToGround(number, scale);
    return true;
}

// Of these rows only Scale has a default; the others pass nullptr in its place. Scale also has no
// setter, so no row hands it to the operator as a value of its own. Element and setter names are
// plain text that has to match letter for letter: this table has IsRestructEntity where mission
// 175 has IsRestuctEntity, and making them alike would change which element is read. The function
// at the end works on the finished plan and may still change its outputs.
const MissionTable kTopologyRectangularityMission = MissionTable{
    159,
    "ParseDataTopologyRectangularityMission",
    "Vel::CartoKernel::DataTopologyRectangularity",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source", 0},
    },
    {
        {"Scale", kShapeReal, kShapePlain, nullptr, "0"},
        {"DistanceEpsilon", SettingKind::Millimetres, kShapePlain, "setDistanceEpsilon", nullptr,
            SetterTime::Deferred, false, nullptr, nullptr,
            "runs of short segments within this of a corner are squared; per layer distEpsilon"},
        {"DistanceRateEpsilon", kShapeReal, kShapePlain, "setDistanceRateEpsilon", nullptr},
        {"AngleEpsilon", kShapeReal, kShapePlain, "setAngleEpsilon", nullptr, SetterTime::Deferred, false,
            "as written, no conversion"},
        {"CollinearAngleEpsilon", SettingKind::Angle, kShapePlain, "setCollinearAngleEpsilon", nullptr},
        {"MaxGroupCount", kShapeInteger, Narrowing::SignWidened, "setMaxGroupCount", nullptr},
        {"IsRestructEntity", kShapeBoolean, kShapePlain, "setRestructEntity", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "false: the outputs are line layers of the squared arcs"},
        {"FuzzyTolerance", kShapeReal, kShapePlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kShapeReal, kShapePlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kShapeReal, kShapePlain, "setRedundancyVertexTolerance", nullptr},
        {"TesselationMode", kShapeBoolean, kShapePlain, "setTesselationMode", nullptr},
        {"Precision", kShapeInteger, kShapePlain, "setPrecision", nullptr},
        {"TopologyConnectionString", SettingKind::Connection, kShapePlain, "setTopoConnectionString", nullptr},
        {"IsOnlyArcBuilder", kShapeBoolean, kShapePlain, "setIsOnlyArcBuilder", nullptr},
        {"UnCertaintyAreaRatio", kShapeReal, kShapePlain, "setUnCertaintyAreaRatio", nullptr},
        {"UnCertaintyLayerIDRule", kShapeInteger, kShapeByte, "setUnCertaintyLayerIDRule", nullptr},
        {"UnCertaintyUseDelagatePoint", kShapeBoolean, kShapePlain, "setUnCertaintyUseDelagatePoint", nullptr},
        {"OutputFilterUnCertainty", kShapeBoolean, kShapePlain, "setOutputFilterUnCertainty", nullptr},
    },
    &rectangularityOutputType,
};

// Unlike the other two tables, each setting here has a default, so a mission that leaves elements
// out still gets a full set of values. The default of VoidNameContent is a single backslash,
// written as two in C++. Scale and LengthEpsilon have no setter because polygonLineFindLength
// joins them into one call; giving LengthEpsilon a setter here would send it a second time,
// unscaled. The table is built first and then passed through refusingNegative, with
// TopoProcessType named separately.
const MissionTable kPolygonLineFindMission = refusingNegative(MissionTable{
    167,
    "ParseDataPolygonLineFindMission",
    "Vel::CartoKernel::PolygonLineFind",
    RoleWalk::Standard,
    {
        {"SourceDataStores", "source", true},
        {"TargetDataStores", "target", true},
    },
    {
        {"DstDataStore", "output", "source", 0, true, nullptr, true},
    },
    {
        {"FuzzyTolerance", kShapeReal, kShapePlain, "setFuzzyTolerance", "0.001"},
        {"IntersectionEpsilon", kShapeReal, kShapePlain, "setIntersectionEpsilon", "0.00001"},
        {"RedundancyVertexTolerance", kShapeReal, kShapePlain, "setRedundancyVertexTolerance", "0.001"},
        {"IsMemeoryLinkFIDs", kShapeBoolean, kShapePlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kShapeInteger, kShapeByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kShapeInteger, kShapePlain, "setTopoProcessType", "63"},
        {"Scale", kShapeInteger, kShapePlain, nullptr, "0", SetterTime::Deferred, false, "a whole number",
            nullptr, "scales LengthEpsilon only"},
        {"LengthEpsilon", kShapeReal, kShapePlain, nullptr, "0", SetterTime::Deferred, false,
            "map millimetres, by Scale when above 0", nullptr, "shorter link lines are dropped"},
        {"BufferWidth", kShapeReal, kShapePlain, "setBufferWidth", "0", SetterTime::Deferred, false,
            "ground units, never scaled", nullptr, "the search area around the outlines"},
        {"NameField", SettingKind::Text, kShapePlain, "setNameField", "NAME", SetterTime::Deferred, true},
        {"VoidNameContent", SettingKind::Text, kShapePlain, "setVoidNameContent", "\\", SetterTime::Deferred, true,
            nullptr, nullptr, "the name that counts as none"},
        {"ProcessMode", kShapeInteger, kShapeByte, "setProcessMode", "0", SetterTime::Deferred, true},
    },
    &polygonLineFindLength,
},
    {"TopoProcessType"});

// Only the four empty-link rows have defaults, and they are also the ones without a setter, since
// linkLineEmptyValues makes their calls. The three modes at the end are whole numbers narrowed to
// a byte. Field is of the List kind, so one element can bring several names to addNameField.
const MissionTable kTopologyLinkLineMission = MissionTable{
    175,
    "ParseDataTopologyLinkLineMission",
    "Vel::CartoKernel::DataTopologyLinkLine",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source", 2},
    },
    {
        {"FuzzyTolerance", kShapeReal, kShapePlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kShapeReal, kShapePlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kShapeReal, kShapePlain, "setRedundancyVertexTolerance", nullptr},
        {"TesselationMode", kShapeBoolean, kShapePlain, "setTesselationMode", nullptr},
        {"Precision", kShapeInteger, kShapePlain, "setPrecision", nullptr},
        {"TopologyConnectionString", SettingKind::Connection, kShapePlain, "setTopoConnectionString", nullptr},
        {"Field", SettingKind::List, kShapePlain, "addNameField", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "the name fields whose equal values link lines"},
        // The four empty-link values go to the operator together.
        {"IsEmptyLink", kShapeBoolean, kShapePlain, nullptr, "true"},
        {"EmptyValue", SettingKind::Text, kShapePlain, nullptr, ""},
        {"MinValField", SettingKind::Text, kShapePlain, nullptr, ""},
        {"MaxValField", SettingKind::Text, kShapePlain, nullptr, ""},
        {"IsRestuctEntity", kShapeBoolean, kShapePlain, "setRestuctEntity", nullptr},
        {"LinkMode", kShapeInteger, kShapeByte, "setLinkMode", nullptr},
        {"LinkArcMode", kShapeInteger, kShapeByte, "setLinkArcMode", nullptr},
        {"LinkProcessMode", kShapeInteger, kShapeByte, "setLinkProcessMode", nullptr},
    },
    &linkLineEmptyValues,
};

// Hands out the addresses of the tables, not copies; they are constants of the whole process, so
// the pointers stay valid after the call. A table added to this file has to be listed here too, or
// callers of this function will not see it.
std::vector<const MissionTable*> topologyShapeMissionTables()
{
    return {&kTopologyRectangularityMission, &kPolygonLineFindMission, &kTopologyLinkLineMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
