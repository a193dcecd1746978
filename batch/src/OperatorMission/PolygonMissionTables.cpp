// The tables of the polygon aggregation and merge missions: 100 (field
// values carried into a destination), 122 (shrink and expand merge) and
// 124 (annexing polygons to their neighbours).

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Declares five polygon missions as data: each table ties a mission number to a parser name, an
// operator class name, the layer roles, the outputs, and one row per setting giving its kind and
// the setter that receives it. What a row cannot express is left to three reader functions, which
// append further setter calls to the plan's immediateCalls in the order they must be made. A
// reader returns true to go on, including when its optional element is absent, and only the annex
// reader can refuse a mission, through LastError. Four tables pass through refusingNegative with
// the names of numeric settings to guard. polygonMissionTables hands out pointers to all five, so
// a table takes effect through that list.
constexpr SettingKind kMergeReal = SettingKind::Real;
constexpr SettingKind kMergeInteger = SettingKind::Integer;
constexpr SettingKind kMergeBoolean = SettingKind::Boolean;
// The narrowing is the third member of a setting row. Rows are filled by position, so it has to be
// written even for text, list and boolean settings, where nothing is narrowed.
constexpr Narrowing kMergePlain = Narrowing::None;
constexpr Narrowing kMergeByte = Narrowing::Byte;

// The priority field and its values: each value of the list gets the
// priority at its place in the other, so lists of different lengths would
// pair values with the wrong priorities and are refused.
bool annexReadSemantics(const MissionElement* parameter, CallPlan& plan)
{
    const MissionElement* semantics = firstChildElement(parameter, "Semantics");
    // Semantics is optional: without it no priority call is queued and the mission is still
    // accepted.
    if (semantics == nullptr)
        return true;
    MissionReport::noteAsked(parameter, "Semantics");
    // The element and everything noted under it are recorded before the checks below, so a mission
    // refused for its lists has already had them noted.
    MissionReport::noteAllAsked(semantics);
    std::string field;
    // The result of the read is not looked at. The field starts empty, and setPriorityFieldName is
    // queued with whatever it holds, ahead of the value and priority pairs.
    readChildText(semantics, "FieldName", field);
    plan.immediateCalls.push_back({"setPriorityFieldName", field, "Semantics/FieldName"});
    const std::vector<std::string> values = readChildList(semantics, "PriorityFieldValue");
    const std::vector<std::string> priorities = readChildList(semantics, "Priority");
    // The counts are compared before any pair is queued. Three values with two priorities give 3
    // against 2 and are refused with both counts in the message; two empty lists are equal, pass,
    // and add no pairs.
    if (values.size() != priorities.size()) {
        return StoreCore::LastError::fail("ParaIn/Parameter/Semantics",
            "PriorityFieldValue 有 " + std::to_string(values.size()) + " 项而 Priority 有 "
                + std::to_string(priorities.size()) + " 项，无法一一对应");
    }
    for (size_t i = 0; i < values.size(); ++i) {
        bool accepted = false;
        // The parsed number is thrown away: the conversion only tests the text. The pair queued
        // below carries the priority as it was written, so its spelling reaches
        // addPriorityFieldValue unchanged.
        stringToDouble(priorities[i], &accepted);
        if (!accepted) {
            // Nothing is rolled back here. With priorities 1, x, 3 the field name and the first
            // pair are already in the plan when x is refused, so after a failure the plan holds
            // only part of the semantics.
            return StoreCore::LastError::fail("ParaIn/Parameter/Semantics/Priority",
                "“" + priorities[i] + "”不是数字");
        }
        plan.immediateCalls.push_back({"addPriorityFieldValue", TextPair(values[i], priorities[i]), "Semantics"});
    }
    return true;
}

// The source and destination field names of one element; a missing
// attribute is an empty name, which keeps its slot and copies nothing.
TextPair aggregateFieldPair(const MissionElement* element)
{
    auto name = [element](const char* attribute) {
        const std::string text = getAttributeText(element, attribute);
        // A missing attribute comes back as the kMissingText marker, not as empty text. Without
        // this translation the marker itself would be passed on as a field name.
        return text == kMissingText ? std::string() : text;
    };
    return TextPair(name("srcField"), name("dstField"));
}

// The key pair first, then the first Field element and every element after
// it, whatever its name.
bool aggregateReadFieldPairs(const MissionElement* parameter, CallPlan& plan)
{
    // The key pair has to be queued before all others because the index sent after it is the fixed
    // number 0, the slot of the first addFieldPair call. Queuing a Field ahead of it would make
    // that Field the key. Without a PrimaryField no index is sent, and the first Field takes slot
    // 0.
    if (const MissionElement* primary = firstChildElement(parameter, "PrimaryField")) {
        MissionReport::noteAsked(parameter, "PrimaryField");
        plan.immediateCalls.push_back({"addFieldPair", aggregateFieldPair(primary), "PrimaryField"});
        plan.immediateCalls.push_back({"setPrimaryFieldIndex", 0, "PrimaryField"});
    }
    // Only the start of the walk looks for the name Field; next_sibling without a name then steps
    // over every following node. With the children PrimaryField, Note, Field, Extra the pairs come
    // from PrimaryField, Field and Extra, while Note is passed over because it stands before the
    // first Field.
    for (const MissionElement* field = firstChildElement(parameter, "Field"); field != nullptr;
         field = field->next_sibling()) {
        // The sibling chain can also hold comments and text nodes, which have no srcField or
        // dstField and would otherwise each add an empty pair and shift the slots after them.
        if (field->type() != rapidxml::node_element)
            continue;
        const std::string name = elementName(field);
        MissionReport::noteAsked(parameter, field->name());
        plan.immediateCalls.push_back({"addFieldPair", aggregateFieldPair(field), name});
    }
    return true;
}

// Only the first piece of the list names the field.
bool splitAggregationReadAttributeField(const MissionElement*, CallPlan& plan)
{
    // This reader works from the values already in the plan, not from the element, so it has to
    // run after the settings rows have been read. If AttributeField is not there, no call is
    // queued.
    auto found = plan.values.find("AttributeField");
    if (found == plan.values.end())
        return true;
    // get_if gives a null pointer when the stored value is not a list, so a value of another kind
    // is passed over instead of throwing. A list of A and B queues setAttributeField with A; an
    // empty list queues nothing, which also keeps front() off an empty vector.
    const auto* pieces = std::get_if<std::vector<std::string>>(&found->second);
    if (pieces != nullptr && !pieces->empty())
        plan.immediateCalls.push_back({"setAttributeField", pieces->front(), "AttributeField"});
    return true;
}

} // namespace

// The destination is a role beside the source, so the outputs list is empty, and so is the
// settings list. Everything else this mission needs comes from aggregateReadFieldPairs. With no
// numeric settings there is nothing to wrap in refusingNegative.
const MissionTable kDataAggregateMission = MissionTable{
    100,
    "ParseDataAggregateMission",
    "Vel::CartoKernel::DataAggregate",
    RoleWalk::NamedElements,
    {
        {"SrcFilePath", "source", true},
        {"DstFilePath", "destination", true},
    },
    {},
    {},
    &aggregateReadFieldPairs,
};

// The names in the closing list must match setting rows letter for letter, since text is all that
// links them; the same holds for the "Filed" spelling in the district rows and their setters.
// IntersectionEpsilonSource goes to setIntersectTolerance here but to setIntersectionEpsilon in
// missions 110 and 124, so rows cannot be copied between the tables unchecked. The two null
// members after the settings are placeholders that bring OutputWalk::Children to its position. The
// first of them is the extra reader, which this mission does not use.
const MissionTable kPolygonMergeNewMission = refusingNegative(MissionTable{
    103,
    "ParsePolygonMergeNewMission",
    "Vel::CartoKernel::PolygonMergeAggregate",
    RoleWalk::ParaInNotes,
    {
        {"srsDataStore", "source", true},
        {"obstacleDataStore", "obstacle"},
        {"toolDataStore", "tool"},
        {"districtIndexDataStore", "district"},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"BufferDis", kMergeReal, kMergePlain, "setOffSetDis", nullptr, SetterTime::Deferred, true, "ground units",
            nullptr, "polygons closer than this merge"},
        {"RemoveIslandAreaEpsilon", kMergeReal, kMergePlain, "setRemoveIslandAreaEpsilon", nullptr,
            SetterTime::Deferred, true, "square ground units", nullptr, "holes smaller than this are filled"},
        {"FuzzyToleranceSource", kMergeReal, kMergePlain, "setFuzzyTolerance", nullptr, SetterTime::Deferred, true},
        {"IntersectionEpsilonSource", kMergeReal, kMergePlain, "setIntersectTolerance", nullptr, SetterTime::Deferred,
            true},
        {"RedundancyVertexToleranceSource", kMergeReal, kMergePlain, "setRedundancyVertexTolerance", nullptr,
            SetterTime::Deferred, true},
        {"TesselationMode", kMergeBoolean, kMergePlain, "setTesselationMode", nullptr},
        {"Precision", kMergeInteger, kMergePlain, "setPrecision", nullptr},
        {"IsNormalize", kMergeBoolean, kMergePlain, "setNormalize", nullptr, SetterTime::Deferred, true},
        {"DistrictIndexFiledName", SettingKind::Text, kMergePlain, "setDistrictIndexFiledName", nullptr},
        {"DistrictIslandFiledName", SettingKind::Text, kMergePlain, "setDistrictIslandFiledName", nullptr},
        // Handed to the export by the handler.
        {"DstField", SettingKind::Text, kMergePlain, nullptr, "", SetterTime::Deferred, false, nullptr, nullptr,
            "a field of the outputs that lists each result's members"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
},
    {"BufferDis", "RemoveIslandAreaEpsilon", "FuzzyToleranceSource", "IntersectionEpsilonSource",
        "RedundancyVertexToleranceSource"});

// The single Layers row supplies both the source and the split role, and the third member of each
// output row names one of them: results and split lines follow source, flags and noProperty follow
// split. Renaming a role therefore means changing both lists. Rows with a null setter need other
// code to use their value: the two MissionWhile rows and SplitAggregationSelection go to the
// handler, and AttributeField to the reader above, which queues its call among the immediate ones
// just as its row is marked. Precision stays off the closing list because its own row carries -1.
// SplitNodeCount is the one row that is sign-widened, and it is on that list.
const MissionTable kPolygonSplitAggregationMission = refusingNegative(MissionTable{
    110,
    "ParsePolygonSplitAggregation",
    "Vel::CartoKernel::PolygonSplitAggregation",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true, false, "split", "split", nullptr, nullptr, true},
    },
    {
        {"DstDataStores", "result", "source"},
        {"SplitLineDataStores", "splitLine", "source", 2},
        {"FlagSplitDataStores", "flag", "split"},
        {"NoPropertyDataStores", "noProperty", "split"},
    },
    {
        // Read by the handler: the passes run.
        {"MissionWhileNum", kMergeInteger, kMergePlain, nullptr, "0", SetterTime::Deferred, false, "count", nullptr,
            "passes; with `MissionWhileStartIndex` each pass reads and writes the layers whose names end in its index"},
        {"MissionWhileStartIndex", kMergeInteger, kMergePlain, nullptr, "0", SetterTime::Deferred, false, "count",
            nullptr, "the index of the first pass"},
        {"OutputTopoStyle", kMergeInteger, kMergeByte, "setOutputTopoStyle", nullptr, SetterTime::Immediate},
        {"IsOnlyArcBuilder", kMergeBoolean, kMergePlain, "setIsOnlyArcBuilder", nullptr, SetterTime::Immediate},
        {"UnCertaintyAreaRatio", kMergeReal, kMergePlain, "setUnCertaintyAreaRatio", nullptr, SetterTime::Immediate},
        {"UnCertaintyLayerIDRule", kMergeInteger, kMergeByte, "setUnCertaintyLayerIDRule", nullptr,
            SetterTime::Immediate},
        {"OutputFilterUnCertainty", kMergeBoolean, kMergePlain, "setOutputFilterUnCertainty", nullptr,
            SetterTime::Immediate},
        {"IsProcess", kMergeBoolean, kMergePlain, "setIsProcess", nullptr, SetterTime::Immediate},
        {"IsResultTopology", kMergeBoolean, kMergePlain, "setIsResultTopology", nullptr, SetterTime::Immediate},
        {"TrimSameArcTriangle", kMergeBoolean, kMergePlain, "setTrimSameArcTriangle", nullptr, SetterTime::Immediate},
        {"UpdateInsertPreparedArc", kMergeBoolean, kMergePlain, "setUpdateInsertPreparedArc", nullptr,
            SetterTime::Immediate},
        {"CheckNodeOnSourcePolygon", kMergeBoolean, kMergePlain, "setCheckNodeOnSourcePolygon", nullptr,
            SetterTime::Immediate},
        {"IsBatchInsertPreparedArc", kMergeBoolean, kMergePlain, "setBatchInsertPreparedArc", nullptr,
            SetterTime::Immediate},
        {"IsRemoveBoundaryArc", kMergeBoolean, kMergePlain, "setRemoveBoundaryArc", nullptr, SetterTime::Immediate},
        {"IsRemoveSourceTopoPolygonArc", kMergeBoolean, kMergePlain, "setRemoveSourceTopoPolygonArc", nullptr,
            SetterTime::Immediate},
        {"IsDistinguishTrueSplitArc", kMergeBoolean, kMergePlain, "setDistinguishTrueSplitArc", nullptr,
            SetterTime::Immediate},
        {"IsRepairBoundarySplitLine", kMergeBoolean, kMergePlain, "setRepairBoundarySplitLine", nullptr,
            SetterTime::Immediate},
        {"RepairShortEdgeSplitLine", kMergeReal, kMergePlain, "setRepairShortEdgeSplitLine", nullptr,
            SetterTime::Immediate},
        {"IsOptimizeSplitArc", kMergeBoolean, kMergePlain, "setOptimizeSplitArc", nullptr, SetterTime::Immediate},
        {"IsWeightSplitArc", kMergeBoolean, kMergePlain, "setWeightSplitArc", nullptr, SetterTime::Immediate},
        {"IsPolylineSplitPolygon", kMergeBoolean, kMergePlain, "setPolylineSplitPolygon", nullptr,
            SetterTime::Immediate},
        {"IsRestructEntity", kMergeBoolean, kMergePlain, "setRestructEntity", nullptr, SetterTime::Immediate},
        {"NameField", SettingKind::List, kMergePlain, "addNameFields", nullptr, SetterTime::Immediate},
        // Its first piece only, called by the table's extra reader.
        {"AttributeField", SettingKind::List, kMergePlain, nullptr, nullptr, SetterTime::Immediate, false, nullptr,
            nullptr, "the first piece names the attribute field"},
        {"SplitOnlySingleArcLink", kMergeBoolean, kMergePlain, "setSplitOnlySingleArcLink", nullptr,
            SetterTime::Immediate},
        {"CrossLength", kMergeReal, kMergePlain, "setCrossLength", nullptr, SetterTime::Immediate},
        {"TShapeLength", kMergeReal, kMergePlain, "setTShapeLength", nullptr, SetterTime::Immediate},
        {"SmallCrossLength", kMergeReal, kMergePlain, "setSmallCrossLength", nullptr, SetterTime::Immediate},
        {"SplitNodeCount", kMergeInteger, Narrowing::SignWidened, "setSplitNodeCount", nullptr, SetterTime::Immediate,
            false, "count"},
        {"SplitNodeCountCondition", kMergeInteger, kMergeByte, "setSplitNodeCountCondition", nullptr,
            SetterTime::Immediate},
        {"SplitFlagField", SettingKind::Text, kMergePlain, "setSplitFlagField", nullptr, SetterTime::Immediate},
        {"FuzzyToleranceSource", kMergeReal, kMergePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilonSource", kMergeReal, kMergePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexToleranceSource", kMergeReal, kMergePlain, "setRedundancyVertexTolerance", "0"},
        {"SplitArcCheckDuplicate", kMergeBoolean, kMergePlain, "setSplitArcCheckDuplicate", "false"},
        {"TesselationMode", kMergeBoolean, kMergePlain, "setTesselationMode", "false"},
        {"Precision", kMergeInteger, kMergePlain, "setPrecision", "-1"},
        // Handed with each split layer by the handler.
        {"SplitAggregationSelection", SettingKind::Text, kMergePlain, nullptr, ""},
        {"TinyTriangleAreaScale", kMergeReal, kMergePlain, "setSourcePolygonTinyTriangleAreaScale", "0.0001"},
        {"TopologyConnectionString", SettingKind::Connection, kMergePlain, "setTopoConnectionString", ""},
    },
    &splitAggregationReadAttributeField,
},
    {"MissionWhileNum", "MissionWhileStartIndex", "SplitNodeCount", "RepairShortEdgeSplitLine", "CrossLength",
        "TShapeLength", "SmallCrossLength", "FuzzyToleranceSource", "IntersectionEpsilonSource",
        "RedundancyVertexToleranceSource", "TinyTriangleAreaScale"});

// BufferDis feeds setOffSetDis as in mission 103, but its kind here is Millimetres where that
// table reads a plain real in ground units, so the same number does not mean the same distance in
// both missions. Scale has no setter in its row, and it is the only name on the closing list;
// BufferDis is not covered by it. The table ends after its settings, leaving the extra reader and
// the output walk at the defaults of MissionTable.
const MissionTable kShrinkExpandMergeMission = refusingNegative(MissionTable{
    122,
    "ParsePolygonShrinkExpandMerge",
    "Vel::CartoKernel::PolygonShrinkExpandMerge",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"Scale", kMergeReal, kMergePlain, nullptr, "0"},
        {"BufferDis", SettingKind::Millimetres, kMergePlain, "setOffSetDis", "0", SetterTime::Deferred, true, nullptr,
            nullptr, "shrink, then expand by this distance: gaps narrower than twice it close"},
        {"EndType", kMergeInteger, kMergePlain, "setEndType", "0"},
        {"JoinType", kMergeInteger, kMergePlain, "setJoinType", "1"},
        {"PolyFillType", kMergeInteger, kMergePlain, "setPolyFillType", "1"},
        {"IsNormalize", kMergeBoolean, kMergePlain, "setNormalize", "false"},
        {"IsSmallOutPut", kMergeBoolean, kMergePlain, "setSmallOutPut", "false"},
        {"IsMultiPart", kMergeBoolean, kMergePlain, "setMultiPart", "false"},
    },
},
    {"Scale"});

// The priority field and its pairs have no rows here, because a row describes one setting and
// these are two lists that must be matched item by item; annexReadSemantics reads them instead.
// Both outputs follow the source role. TopologyConnectionString is sent at Immediate time with a
// null fifth member, while mission 110 gives it empty text and no explicit time, so the two rows
// are not interchangeable. Precision again carries -1 and has to stay off the closing list.
const MissionTable kPolygonAnnexMission = refusingNegative(MissionTable{
    124,
    "ParsePolygonAnnex",
    "Vel::CartoKernel::PolygonAnnexor",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"FuzzyToleranceSource", kMergeReal, kMergePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilonSource", kMergeReal, kMergePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexToleranceSource", kMergeReal, kMergePlain, "setRedundancyVertexTolerance", "0"},
        {"TesselationMode", kMergeBoolean, kMergePlain, "setTesselationMode", "false"},
        // Handed with each split layer by the handler.
        {"SplitAggregationSelection", SettingKind::Text, kMergePlain, nullptr, "", SetterTime::Deferred, false,
            nullptr, nullptr, "the polygons of the `split=\"true\"` layers to annex; empty: all of them"},
        {"PriorityType", kMergeInteger, kMergePlain, "setPriorityType", "1"},
        {"Precision", kMergeInteger, kMergePlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Connection, kMergePlain, "setTopoConnectionString", nullptr,
            SetterTime::Immediate},
        {"OutputTopoStyle", kMergeInteger, kMergeByte, "setOutputTopoStyle", nullptr, SetterTime::Immediate},
        {"IsOnlyArcBuilder", kMergeBoolean, kMergePlain, "setIsOnlyArcBuilder", nullptr, SetterTime::Immediate},
        {"UnCertaintyAreaRatio", kMergeReal, kMergePlain, "setUnCertaintyAreaRatio", nullptr, SetterTime::Immediate},
        {"OutputFilterUnCertainty", kMergeBoolean, kMergePlain, "setOutputFilterUnCertainty", nullptr,
            SetterTime::Immediate},
        {"UnCertaintyLayerIDRule", kMergeInteger, kMergeByte, "setUnCertaintyLayerIDRule", nullptr,
            SetterTime::Immediate},
        {"IsProcess", kMergeBoolean, kMergePlain, "setIsProcess", nullptr, SetterTime::Immediate},
        {"IsResultTopology", kMergeBoolean, kMergePlain, "setIsResultTopology", nullptr, SetterTime::Immediate},
    },
    &annexReadSemantics,
},
    {"FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource"});

std::vector<const MissionTable*> polygonMissionTables()
{
    // The pointers refer to the namespace-scope tables above, so callers borrow them and must not
    // delete them; only the vector is new on each call. A table added to this file also needs its
    // address here, or callers of this function will not see it.
    return {&kDataAggregateMission, &kPolygonMergeNewMission, &kPolygonSplitAggregationMission,
        &kShrinkExpandMergeMission, &kPolygonAnnexMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
