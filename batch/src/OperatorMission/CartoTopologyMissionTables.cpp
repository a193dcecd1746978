// The tables of the missions that run CartoOps topology operators: parts
// shared by several features given one owner (200), arc attributes shifted
// from the shift layers (203) and line ends repaired (231); and the CartoOps
// entity matching of two layers (255).

#include "MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// These three kinds recur through the tables below, hence the short names. Kinds such as Path,
// List, Text and Angle have none and are written out in their rows.
constexpr SettingKind kCartoReal = SettingKind::Real;
constexpr SettingKind kCartoInteger = SettingKind::Integer;
constexpr SettingKind kCartoBoolean = SettingKind::Boolean;
// The columns of a row are positional, so even a Real or Text row has to give its narrowing before
// it can name its setter and default.
constexpr Narrowing kCartoPlain = Narrowing::None;
// In this file only integer rows carry it: OutputTopoStyle, UnCertaintyLayerIDRule, ProcessMode
// and MatchMode. Precision, an integer whose default is -1, stays on kCartoPlain.
constexpr Narrowing kCartoByte = Narrowing::Byte;
// The rows of this file that use it have a null default: when the element is absent, there is no
// fallback text to set.
constexpr SetterTime kCartoAtOnce = SetterTime::Immediate;

} // namespace

// A row reads as element, kind, narrowing, setter, the text used when the element is absent, then
// optional columns such as the setter time. The names after the table, given to refusingNegative,
// repeat element names letter for letter, so a renamed row must be renamed there too.
// SplitAggregationSelection has a null setter, so its row gives no setter call of its own. The
// tolerances default to 1e-9 and 1e-11 here, while those of 203 and 231 default to 0.
const MissionTable kPartDuplicateRemoveMission = refusingNegative(MissionTable{
    200,
    "ParseDataPartDuplicateRemoveMission",
    "Vel::CartoKernel::DataPartDuplicateRemove",
    RoleWalk::Standard,
    {
        // A layer marked split="true" stays in its place among the sources.
        {"SrsDataStore", "source", true, false, "split", "source"},
    },
    {
        {"DstDataStores", "output", "source", 0, true},
    },
    {
        {"FuzzyTolerance", kCartoReal, kCartoPlain, "setFuzzyTolerance", "1e-9"},
        {"IntersectionEpsilon", kCartoReal, kCartoPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kCartoReal, kCartoPlain, "setRedundancyVertexTolerance", "1e-9"},
        {"TopologyConnectionString", SettingKind::Path, kCartoPlain, "setTopoConnectionString", ""},
        {"OutputTopoStyle", kCartoInteger, kCartoByte, "setOutputTopoStyle", "0"},
        {"IsResultTopology", kCartoBoolean, kCartoPlain, "setIsResultTopology", "true"},
        {"UnCertaintyAreaRatio", kCartoReal, kCartoPlain, "setUnCertaintyAreaRatio", "0.01"},
        {"UnCertaintyLayerIDRule", kCartoInteger, kCartoByte, "setUnCertaintyLayerIDRule", "8"},
        // Handed with every split layer by the handler.
        {"SplitAggregationSelection", SettingKind::Text, kCartoPlain, nullptr, "", SetterTime::Deferred, false,
            nullptr, nullptr, "the features of each split layer whose parts are decided; empty: every feature"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "UnCertaintyAreaRatio"});

// The three tolerance elements end in Source although their setters do not, so a plain
// FuzzyTolerance, as written for 200, matches no row here. Precision defaults to -1 and therefore
// cannot join the names given to refusingNegative. OutputTopoStyle and IsResultTopology also
// differ from 200: there an absent element becomes 0 and true, here it has no fallback.
const MissionTable kArcSemanticShiftMission = refusingNegative(MissionTable{
    203,
    "ParseDataArcSemanticShiftMission",
    "Vel::CartoKernel::DataArcSemanticShift",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "source", true},
        {"ShiftDataStore", "shift", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"FuzzyToleranceSource", kCartoReal, kCartoPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilonSource", kCartoReal, kCartoPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexToleranceSource", kCartoReal, kCartoPlain, "setRedundancyVertexTolerance", "0"},
        {"TesselationMode", kCartoBoolean, kCartoPlain, "setTesselationMode", "false"},
        {"Precision", kCartoInteger, kCartoPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Path, kCartoPlain, "setTopoConnectionString", ""},
        {"OutputTopoStyle", kCartoInteger, kCartoByte, "setOutputTopoStyle", nullptr, kCartoAtOnce},
        {"IsOnlyArcBuilder", kCartoBoolean, kCartoPlain, "setIsOnlyArcBuilder", nullptr, kCartoAtOnce},
        {"UnCertaintyAreaRatio", kCartoReal, kCartoPlain, "setUnCertaintyAreaRatio", nullptr, kCartoAtOnce},
        {"OutputFilterUnCertainty", kCartoBoolean, kCartoPlain, "setOutputFilterUnCertainty", nullptr, kCartoAtOnce},
        {"IsProcess", kCartoBoolean, kCartoPlain, "setIsProcess", nullptr, kCartoAtOnce},
        {"IsResultTopology", kCartoBoolean, kCartoPlain, "setIsResultTopology", nullptr, kCartoAtOnce},
    },
},
    {"FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource", "UnCertaintyAreaRatio"});

// Apart from Precision with its -1, the numeric rows default to 0, so an absent end length, angle
// or scale counts as 0 and not as unset. EndAngle is not among the names given to
// refusingNegative, while EndTwoPointLength and EndLengthScale are. NameField is the one row set
// at once; it is a list for an add setter. The element IsProjectMode goes to setProjectMode, so
// neither string can be derived from the other.
const MissionTable kPolylineEndRepairMission = refusingNegative(MissionTable{
    231,
    "ParseDataPolylineEndRepairMission",
    "Vel::CartoKernel::DataPolylineEndRepair",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true, true},
    },
    {
        {"DstDataStore", "output", "source", 2},
    },
    {
        {"NameField", SettingKind::List, kCartoPlain, "addNameField", nullptr, kCartoAtOnce},
        {"FuzzyTolerance", kCartoReal, kCartoPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kCartoReal, kCartoPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kCartoReal, kCartoPlain, "setRedundancyVertexTolerance", "0"},
        {"SplitArcCheckDuplicate", kCartoBoolean, kCartoPlain, "setSplitArcCheckDuplicate", "false"},
        {"TesselationMode", kCartoBoolean, kCartoPlain, "setTesselationMode", "false"},
        {"Precision", kCartoInteger, kCartoPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Path, kCartoPlain, "setTopoConnectionString", ""},
        {"EndTwoPointLength", kCartoReal, kCartoPlain, "setEndTwoPointLength", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "an end segment shorter than this may lose its end vertex"},
        {"EndAngle", SettingKind::Angle, kCartoPlain, "setEndAngle", "0", SetterTime::Deferred, false, nullptr,
            nullptr, "the bend at an end segment beyond which the end is repaired"},
        {"EndLengthScale", kCartoReal, kCartoPlain, "setEndLengthScale", "0"},
        {"IsProjectMode", kCartoBoolean, kCartoPlain, "setProjectMode", "false", SetterTime::Deferred, false,
            nullptr, nullptr, "an end that kinks is put onto the direction of the segment before instead of cut"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "EndTwoPointLength", "EndLengthScale"});

namespace {

// The texts of the children of a role's Fields element, in order (a child
// without text names the empty field).
std::vector<std::string> entityMatchFieldNames(const MissionElement* role)
{
    // Only the texts count, the tag names of the children are not looked at, and order and repeats
    // are kept. Three children with the texts A, nothing and B give three entries, the middle one
    // empty, so the list keeps the same length as a partner list of three.
    std::vector<std::string> names;
    for (const MissionElement* child : childElements(firstChildElement(role, "Fields")))
        names.push_back(elementText(child));
    return names;
}

// The two roles' field lists, entity first: one call per name, after the
// settings. The operator refuses lists that are empty or of two lengths.
bool readEntityMatchFields(const MissionElement* paraIn, CallPlan& plan)
{
    // push_back puts the lists behind the calls already in the plan. Each list is one planned call
    // that holds all its names, and its last member gives the place in the mission as a slash
    // path, in the same form as the setting rows.
    plan.deferredCalls.push_back(
        {"addEntityFieldName", entityMatchFieldNames(firstChildElement(paraIn, "Entity")), "Entity/Fields"});
    plan.deferredCalls.push_back({"addNeedEntityFieldName",
        entityMatchFieldNames(firstChildElement(paraIn, "NeedEntity")), "NeedEntity/Fields"});
    // Nothing is checked here: three names against two are planned as they are, and the refusal
    // comes from the operator.
    return true;
}

} // namespace

// The table is built in a lambda that runs once, so that settingsAt can be assigned by name after
// the positional members while the constant itself stays const. It is not wrapped in
// refusingNegative like the other three tables here; its RelateRule uses -1 for none. No row has a
// default, so an absent element has no fallback text.
const MissionTable kEntityMatchRelateMission = [] {
    MissionTable table{
        255,
        "ParseDataEntityMatchRelateMission",
        "Vel::CartoKernel::DataEntityMatchRelate",
        RoleWalk::RoleLayerChild,
        {
            {"Entity", "entity", true},
            {"NeedEntity", "needEntity", true},
        },
        {
            // Each role takes the last of its outputs that could be made.
            {"DstEntityDataStore", "entityOut", "entity"},
            {"DstNeedEntityDataStore", "needEntityOut", "needEntity"},
            {"DstEntityDataStore_Possible", "entityPossible", "entity"},
            {"DstNeedEntityDataStore_Possible", "needEntityPossible", "needEntity"},
            {"DstEntityDataStore_NoPossible", "entityNoPossible", "entity"},
            {"DstNeedEntityDataStore_NoPossible", "needEntityNoPossible", "needEntity"},
        },
        {
            {"Entity/Buffer", kCartoReal, kCartoPlain, "setFilterEntityBuffer", nullptr, SetterTime::Deferred, true,
                "ground units, never scaled", nullptr, "the entity features are widened by this before relating"},
            {"Parameter/Method", kCartoInteger, kCartoPlain, "setRelateRuleOperation", nullptr,
                SetterTime::Deferred, false, "0 or other", "0 contains, any other number intersects",
                "the relation an entity and a need-entity feature must stand in"},
            {"Parameter/MatchPattern", SettingKind::Text, kCartoPlain, "setRelateRulePattern", nullptr,
                SetterTime::Deferred, false, "relation pattern", nullptr, "a DE-9IM pattern in place of Method"},
            {"Parameter/RelateRule", kCartoInteger, kCartoPlain, "setRelateRuleAssociation", nullptr,
                SetterTime::Deferred, false, "association number",
                "-1 none, 0 contained, 1 intersecting, 2 point inside, 3 length, 4 area", "how a related pair is judged"},
            {"Parameter/IntersectGeometryType", kCartoInteger, kCartoPlain, "setIntersectGeometryType", nullptr},
            {"Parameter/IntersectGeoLengthRatio", kCartoReal, kCartoPlain, "setIntersectGeoLengthRatio", nullptr},
            {"Parameter/IntersectGeoAreaRatio", kCartoReal, kCartoPlain, "setIntersectGeoAreaRatio", nullptr},
            {"Parameter/ProcessMode", kCartoInteger, kCartoByte, "setProcessMode", nullptr, SetterTime::Deferred,
                false, "bit sum", nullptr, "where possible matches go when their outputs are not given"},
            {"Parameter/MatchMode", kCartoInteger, kCartoByte, "setMatchMode", nullptr, SetterTime::Deferred, false,
                "bit sum", nullptr, "bit 1: only the best-matching need-entity feature of an entity"},
            {"Parameter/MatchRatio", kCartoReal, kCartoPlain, "setMatchRatio", nullptr, SetterTime::Deferred, false,
                "share 0-1", nullptr, "how alike the compared texts must be"},
        },
        &readEntityMatchFields,
    };
    // The row names start with Entity/ or Parameter/, and readEntityMatchFields looks for Entity
    // and NeedEntity directly under the element it is given. Both work only when reading starts at
    // ParaIn and not at its Parameter child.
    table.settingsAt = SettingsAt::ParaIn;
    return table;
}();

std::vector<const MissionTable*> cartoTopologyMissionTables()
{
    // The pointers refer to the constants above, which live until the program ends, so the caller
    // must not free them. The tables are built by function calls during start-up; a static
    // initialiser in another source file must not read them through this list, as they may not be
    // built yet. A new table appears here only when its address is added.
    return {&kPartDuplicateRemoveMission, &kArcSemanticShiftMission, &kPolylineEndRepairMission,
        &kEntityMatchRelateMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
