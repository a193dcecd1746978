// The tables of the missions that run OverlayOps operators.

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Short names keep a settings row on one line; kinds without one, such as Millimetres or Path, are
// written out in the rows.
constexpr SettingKind kReal = SettingKind::Real;
constexpr SettingKind kInteger = SettingKind::Integer;
constexpr SettingKind kBoolean = SettingKind::Boolean;
// Has to be written even where no narrowing is wanted, because rows are filled by position and the
// setter name comes next.
constexpr Narrowing kPlain = Narrowing::None;
// Used in these tables only on kInteger rows, for style, mode and method settings.
constexpr Narrowing kByte = Narrowing::Byte;

// The settings are read only when some source is a mosaic layer: the copy
// mode has none.
bool overlayMosaicReadsSettings(const CallPlan& plan)
{
    // Depends on the list name "mosaic" in the SourceDataStore row of kPolylineMosaicMission; a
    // name changed in one place only would leave this list empty and the settings unread.
    return !plan.layers("mosaic").empty();
}

// One walk over the elements of one name from the first: an element without
// a NeedMergeValue text ends it; each pair of pieces is one call.
void overlayReadValuePairs(const MissionElement* parameter, const char* name, const char* setter, CallPlan& plan)
{
    for (const MissionElement* element = firstChildElement(parameter, name); element != nullptr;
         element = element->next_sibling(name)) {
        std::string need;
        if (!readChildText(element, "NeedMergeValue", need))
            break;
        // Declared inside the loop, so a value from the previous element cannot carry over. The
        // result of the read is not checked: an element without MergeValue does not end the walk,
        // unlike one without NeedMergeValue.
        std::string merge;
        readChildText(element, "MergeValue", merge);
        // Pairs each piece with each piece rather than by position: A and B against X and Y queue
        // four calls, AX, AY, BX, BY, in that order.
        for (const std::string& needPiece : listPieces(need)) {
            for (const std::string& mergePiece : listPieces(merge))
                plan.immediateCalls.push_back({setter, TextPair(needPiece, mergePiece), name});
        }
    }
}

// Adds calls to the plan in a fixed order: field names, priority values, matching pairs, then
// non-matching pairs. It only queues text; no operator is touched here.
bool overlayReadSemantics(const MissionElement* parameter, CallPlan& plan)
{
    const MissionElement* semantics = firstChildElement(parameter, "Semantics");
    for (const std::string& piece : readChildList(semantics, "FieldName"))
        plan.immediateCalls.push_back({"addSemanticsFieldName", piece, "Semantics/FieldName"});
    for (const std::string& piece : readChildList(semantics, "PriorityFieldValue"))
        plan.immediateCalls.push_back({"addSemanticsFieldContent", piece, "Semantics/PriorityFieldValue"});
    // The two element names differ only in the setter they feed, so both use the same walk and the
    // same pairing.
    overlayReadValuePairs(parameter, "SemanticsMatch", "addSemanticsMatchFieldContent", plan);
    overlayReadValuePairs(parameter, "SemanticsNoMatch", "addSemanticsNoMatchFieldContent", plan);
    // There is no failing case: a mission that yields no semantics pieces simply adds no calls.
    return true;
}

} // namespace

// SourceDataStore can feed two lists, "source" and "mosaic", and the hook at the end looks at the
// second to decide whether the settings are read. The nullptr before it fills the place where
// kIterateBufferMergeMission puts overlayReadSemantics, so it cannot be left out. The names after
// the table repeat setting names from its rows and must be changed along with them. All three
// tolerances default to 0 here.
const MissionTable kPolylineMosaicMission = refusingNegative(MissionTable{
    192,
    "ParseDataPolylineMosaicMission",
    "Vel::OverlayOps::DataPolylineMosaic",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, false, "mosaic", "mosaic"},
        {"RefDataStore", "reference"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"FuzzyTolerance", kReal, kPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kReal, kPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kReal, kPlain, "setRedundancyVertexTolerance", "0"},
    },
    nullptr,
    &overlayMosaicReadsSettings,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Two outputs have different templates: "output" follows "source" and "splitOutput" follows
// "split", and SplitDataStore names both an input and an output element. Scale has no setter of
// its own; each table here that has Millimetres rows also has a Scale row. NameField is a list
// with an immediate setter and a null default, where the other rows give default text. Precision
// defaults to -1, so it must stay out of the names after the table.
const MissionTable kSplitArcMission = refusingNegative(MissionTable{
    213,
    "ParseDataSplitArcMission",
    "Vel::OverlayOps::DataSplitArc",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
        {"SplitDataStore", "split", true},
        {"RistrictDataStore", "restrict"},
    },
    {
        {"DstDataStore", "output", "source"},
        {"SplitDataStore", "splitOutput", "split"},
    },
    {
        {"Scale", kReal, kPlain, nullptr, "0"},
        {"FuzzyTolerance", kReal, kPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kReal, kPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kReal, kPlain, "setRedundancyVertexTolerance", "0"},
        {"SplitArcCheckDuplicate", kBoolean, kPlain, "setSplitArcCheckDuplicate", "false"},
        {"TesselationMode", kBoolean, kPlain, "setTesselationMode", "false"},
        {"Precision", kInteger, kPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Path, kPlain, "setTopoConnectionString", ""},
        {"NameField", SettingKind::List, kPlain, "addNameField", nullptr, SetterTime::Immediate},
        {"LinkArcStyle", kInteger, kByte, "setLinkArcStyle", "7"},
        {"MemeoryLinkFIDs", kBoolean, kPlain, "setMemeoryLinkFIDs", "true"},
        {"MainIDNormalize", kBoolean, kPlain, "setMainIDNormalize", "true"},
        {"ProcessMode", kInteger, kByte, "setProcessMode", "0"},
        {"BreakLengthEpsilon", SettingKind::Millimetres, kPlain, "setBreakLengthEpsilon", "0"},
        {"BreakAngleEpsilon", SettingKind::Angle, kPlain, "setBreakAngleEpsilon", "0"},
        {"BufferDistance", SettingKind::Millimetres, kPlain, "setBufferDistance", "0"},
        {"BreakDistance", SettingKind::Millimetres, kPlain, "setBreakDistance", "0"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BreakLengthEpsilon", "BreakDistance"});

// SrsDataStore and NeedMergeDataStore both go into the list "common", so an index into that list
// counts across both, and outputs take their templates from it. The tolerances default to 1e-9,
// 1e-11 and 1e-9 instead of 0. AreaEpsilon is in square millimetres while BufferDistance is in
// millimetres, and only the former is among the names after the table. The last entry adds the
// semantics calls, which do not fit a plain settings row.
const MissionTable kIterateBufferMergeMission = refusingNegative(MissionTable{
    243,
    "ParseDataIterateBufferMergeMission",
    "Vel::OverlayOps::DataIterateBufferMerge",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "common", true, true, nullptr, nullptr, "areaepsilon"},
        {"NeedMergeDataStore", "common", true, true},
        {"DistrictDataStore", "district"},
    },
    {
        {"DstDataStores", "output", "common", 0, true},
    },
    {
        {"Scale", kReal, kPlain, nullptr, "0"},
        {"FuzzyTolerance", kReal, kPlain, "setFuzzyTolerance", "1e-9"},
        {"IntersectionEpsilon", kReal, kPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kReal, kPlain, "setRedundancyVertexTolerance", "1e-9"},
        {"BufferDistance", SettingKind::Millimetres, kPlain, "setBufferDistance", "0"},
        {"AreaEpsilon", SettingKind::SquareMillimetres, kPlain, "setAreaEpsilon", "0"},
        {"ProcessMode", kInteger, kByte, "setProcessMode", "0"},
        {"PriorMode", kInteger, kByte, "setPriorMode", "1"},
        {"MergePriorMode", kInteger, kByte, "setMergePriorMode", "1"},
        {"NeighborCount", kInteger, Narrowing::SignWidened, "setNeighborCount", "0"},
        // Both go to one two-part setter, called by the handler.
        {"NeedMergeField", SettingKind::Text, kPlain, nullptr, ""},
        {"MergeField", SettingKind::Text, kPlain, nullptr, ""},
    },
    &overlayReadSemantics,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "AreaEpsilon"});

// BufferDistance is a Millimetres setting here, as in kSplitArcMission, and is left out of the
// names after the table. The tables for duplicate removal and contain normalizing read the same
// element as a plain real and do list it, so a row copied between them changes meaning.
const MissionTable kSpatialReadjustMission = refusingNegative(MissionTable{
    244,
    "ParseDataSpatialReadjustMission",
    "Vel::OverlayOps::DataSpatialReadjust",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "source", true, true},
    },
    {
        {"DstDataStores", "output", "source", 0, true},
    },
    {
        {"Scale", kReal, kPlain, nullptr, "0"},
        {"BufferDistance", SettingKind::Millimetres, kPlain, "setBufferDistance", "0"},
        {"FuzzyTolerance", kReal, kPlain, "setFuzzyTolerance", "1e-9"},
        {"IntersectionEpsilon", kReal, kPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kReal, kPlain, "setRedundancyVertexTolerance", "1e-9"},
        {"RemoveSmallGeometry", kBoolean, kPlain, "setRemoveSmallGeometry", "false"},
        {"PreContainGeometry", kBoolean, kPlain, "setPreContainGeometry", "false"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Element and setter names are separate texts that need not agree: IsPrecisionCheck goes to
// setPrecisionCheck and FidSortStyle to setFIDSort. The compiler checks neither, so a renamed
// setter has to be changed here by hand; unboundSetter words the error for a setter the handler
// does not provide.
const MissionTable kDuplicateRemoveMission = refusingNegative(MissionTable{
    199,
    "ParseDataDuplicateRemoveMission",
    "Vel::OverlayOps::DataDuplicateRemove",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "source", true, true},
    },
    {
        {"DstDataStores", "output", "source", 0, true},
    },
    {
        {"BufferDistance", kReal, kPlain, "setBufferDistance", "0"},
        {"IsPrecisionCheck", kBoolean, kPlain, "setPrecisionCheck", "false"},
        {"FidSortStyle", kInteger, kByte, "setFIDSort", "0"},
        {"FuzzyTolerance", kReal, kPlain, "setFuzzyTolerance", "1e-9"},
        {"IntersectionEpsilon", kReal, kPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kReal, kPlain, "setRedundancyVertexTolerance", "1e-9"},
    },
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// IsContainMode defaults to true while the other two switches default to false, so a mission that
// leaves all three out still runs in contain mode. BufferDistance is a plain real, and this table
// has no Scale row.
const MissionTable kContainNormalizeMission = refusingNegative(MissionTable{
    201,
    "ParseDataContainNormalizeMission",
    "Vel::OverlayOps::DataContainNormalize",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "source", true, true},
    },
    {
        {"DstDataStores", "output", "source", 0, true},
    },
    {
        {"BufferDistance", kReal, kPlain, "setBufferDistance", "0"},
        {"FuzzyTolerance", kReal, kPlain, "setFuzzyTolerance", "1e-9"},
        {"IntersectionEpsilon", kReal, kPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kReal, kPlain, "setRedundancyVertexTolerance", "1e-9"},
        {"IsContainMode", kBoolean, kPlain, "setContainMode", "true"},
        {"RemoveSmallGeometry", kBoolean, kPlain, "setRemoveSmallGeometry", "false"},
        {"InterLayerCheck", kBoolean, kPlain, "setInterLayerCheck", "false"},
    },
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Unlike the other tables this one walks its inputs as ListInputs, with "Layers" as the only input
// row. DuplicateSize is sign-widened, so -1 turns into the largest unsigned value, as its row text
// says; adding it to the names after the table would conflict with that use. Its row also spells
// out the setter time, since the texts that follow are filled by position. Precision has a default
// of -1 here too.
const MissionTable kDuplicateArcMission = refusingNegative(MissionTable{
    209,
    "ParseDataDuplicateArcMission",
    "Vel::OverlayOps::DataDuplicateArc",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true, true},
    },
    {
        {"DstDataStore", "output", "source", 2},
    },
    {
        {"FuzzyTolerance", kReal, kPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kReal, kPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kReal, kPlain, "setRedundancyVertexTolerance", "0"},
        {"SplitArcCheckDuplicate", kBoolean, kPlain, "setSplitArcCheckDuplicate", "false"},
        {"TesselationMode", kBoolean, kPlain, "setTesselationMode", "false"},
        {"Precision", kInteger, kPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Path, kPlain, "setTopoConnectionString", ""},
        {"DuplicateSize", kInteger, Narrowing::SignWidened, "setDuplicateSize", "1", SetterTime::Deferred, false,
            "features, name ids or layers an arc is shared by", "-1: the largest number"},
        {"SelectMethod", kInteger, kByte, "setSelectMethod", "2"},
        {"DuplicateMode", kInteger, kByte, "setDuplicateMode", "0"},
        {"NameField", SettingKind::List, kPlain, "addNameField", nullptr, SetterTime::Immediate},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// A new table has to be added to this list as well, or callers of this function will not see it.
// The pointers refer to namespace-scope objects, so they stay valid for the whole run and must not
// be deleted. The tables are built during static initialization, so read them only once that is
// done.
std::vector<const MissionTable*> overlayMissionTables()
{
    return {&kPolylineMosaicMission, &kSplitArcMission, &kIterateBufferMergeMission, &kSpatialReadjustMission,
        &kDuplicateRemoveMission, &kContainNormalizeMission, &kDuplicateArcMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
