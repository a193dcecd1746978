// The tables of the missions that put a layer's fields and values in shape
// through the CartoOps field and layer operators: field lists changed
// (102), values mapped (120), empty layers removed (121), random values
// written (149), a field's texts edited (172) and levels regrouped (174).
// The in-place missions read no ParaOut: their handlers stage a copy of
// each layer.

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Short names for the enumerators the rows of missions 149, 172 and 174 use. The list kind of
// CustomDefineLevel is written in full there because it occurs once.
constexpr SettingKind kFieldReal = SettingKind::Real;
constexpr SettingKind kFieldInteger = SettingKind::Integer;
constexpr SettingKind kFieldText = SettingKind::Text;
constexpr Narrowing kFieldPlain = Narrowing::None;

// The pieces of a list that pairs by position with another: an empty piece
// would hold no place and shift every later one onto the wrong partner, so
// such a list is refused naming where it stands.
bool fieldPairedPieces(const std::string& text, const std::string& where, std::vector<std::string>& pieces)
{
    // Clearing first makes the result depend on the text alone, whatever the caller's vector held
    // before.
    pieces.clear();
    // An absent or empty list is no error: it gives no pieces and succeeds. The refusal below is
    // for a gap inside a list that does have text.
    if (text.empty() || text == kMissingText)
        return true;
    size_t start = 0;
    // Each pass cuts one piece and leaves after the last. "A,B" gives A, then B from position 2,
    // where no comma is found and the loop returns. Pieces are not trimmed, so a space after a
    // comma stays part of the name.
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // This catches a leading, a doubled and a trailing comma. For "A," the last start equals
        // the length, where substr still yields an empty string, so the list is refused. The
        // pieces found before the gap stay in the vector, so a caller may use it only after
        // success.
        if (piece.empty())
            return StoreCore::LastError::fail(where, "“" + text + "”中有空项，按位置配对会错位");
        pieces.push_back(piece);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// Reads an attribute as whole numbers by position. The attribute name is joined to the place, so a
// message points at, say, Mission/InsertField@fieldType. An absent attribute gives an empty list
// and success; the callers decide whether that is enough. After a failure the vector may hold the
// numbers read so far.
bool fieldPairedIntegers(const MissionElement* element, const char* attribute, const std::string& where,
    std::vector<int>& values)
{
    values.clear();
    std::vector<std::string> pieces;
    if (!fieldPairedPieces(getAttributeText(element, attribute), where + "@" + attribute, pieces))
        return false;
    for (const std::string& piece : pieces) {
        bool accepted = false;
        // The flag, not the returned number, tells whether the piece was a number, since 0 is also
        // a proper value.
        const int value = stringToInt(piece, &accepted);
        if (!accepted)
            return StoreCore::LastError::fail(where + "@" + attribute, "“" + piece + "”不是整数");
        values.push_back(value);
    }
    return true;
}

// The type, size and precision of position i, each only where its list has
// that position and the value is 0 or more.
void fieldModifyShape(CallPlan& plan, const std::vector<int>& types, const std::vector<int>& sizes,
    const std::vector<int>& precisions, size_t i, const std::string& element)
{
    // A negative number holds a place without making a call: with sizes 10,-1,20 position 1 gets
    // no addFieldSize, and 20 still belongs to position 2. The bound is tested before the element
    // is read, as the lists may be shorter than the names.
    if (i < types.size() && types[i] >= 0)
        plan.immediateCalls.push_back({"addFieldType", types[i], element});
    if (i < sizes.size() && sizes[i] >= 0)
        plan.immediateCalls.push_back({"addFieldSize", sizes[i], element});
    if (i < precisions.size() && precisions[i] >= 0)
        plan.immediateCalls.push_back({"addFieldPrecision", precisions[i], element});
}

// Mission 102 reads its layers and its one mode directly under Mission:
// delete before insert before update, whatever their order in the file.
bool fieldModifyReadMode(const MissionElement*, CallPlan& plan)
{
    // The layers are put under the role "layer", the same name the mission's table gives to
    // Layers. They are planned before a mode is chosen, so they are in the plan even when no field
    // changes.
    for (const MissionElement* child : childElements(firstChildElement(plan.mission, "Layers"))) {
        PlannedLayer layer;
        layer.element = child;
        layer.role = "Layers";
        plan.inputs["layer"].push_back(layer);
    }
    const MissionElement* deletes = firstChildElement(plan.mission, "DeleteField");
    const MissionElement* inserts = firstChildElement(plan.mission, "InsertField");
    const MissionElement* updates = firstChildElement(plan.mission, "UpdateField");
    const std::string deleteText = elementText(deletes);
    // The first mode with text wins and the function returns, so a filled DeleteField means
    // InsertField and UpdateField are not read at all.
    if (!deleteText.empty()) {
        // Names to delete pair with no other list, so the plain listPieces is enough and an empty
        // piece cannot shift anything.
        for (const std::string& name : listPieces(deleteText))
            plan.immediateCalls.push_back({"addDeleteField", name, "DeleteField"});
        return true;
    }
    std::vector<int> types, sizes, precisions;
    const std::string insertText = elementText(inserts);
    if (!insertText.empty()) {
        std::vector<std::string> names;
        if (insertText != kMissingText && !fieldPairedPieces(insertText, "Mission/InsertField", names))
            return false;
        // The lists are read in turn and the first malformed one ends the mission with its own
        // message. Nothing has been queued for the insert at this point.
        if (!fieldPairedIntegers(inserts, "fieldType", "Mission/InsertField", types)
            || !fieldPairedIntegers(inserts, "fieldSize", "Mission/InsertField", sizes)
            || !fieldPairedIntegers(inserts, "precision", "Mission/InsertField", precisions))
            return false;
        // Unequal counts are a warning, not a failure: the mission goes on without inserting. Two
        // names with two types and one size stop here. The precision list is not compared, so a
        // shorter one merely leaves the later fields without a precision call.
        if (names.empty() || names.size() != types.size() || names.size() != sizes.size()) {
            MissionReport::warn("InsertField 的字段名、fieldType 与 fieldSize 个数不同，未插入字段");
            return true;
        }
        // The name is queued before its type, size and precision, so the calls of one field stay
        // together and in the order of the list.
        for (size_t i = 0; i < names.size(); ++i) {
            plan.immediateCalls.push_back({"addInsertField", names[i], "InsertField"});
            fieldModifyShape(plan, types, sizes, precisions, i, "InsertField");
        }
        return true;
    }
    // This mode is chosen by the presence of the element, not by its text, because its names stand
    // in the attributes old and new.
    if (updates == nullptr)
        return true;
    std::vector<std::string> olds, news;
    if (!fieldPairedPieces(getAttributeText(updates, "old"), "Mission/UpdateField@old", olds)
        || !fieldPairedPieces(getAttributeText(updates, "new"), "Mission/UpdateField@new", news))
        return false;
    // A missing name list reads as the one item "<..>".
    if (getAttributeText(updates, "old") == kMissingText)
        olds = {kMissingText};
    // The two lists are replaced separately, so a missing old list counts as one item: it pairs
    // with a single new name but fails the count below against two. An attribute that is present
    // but empty stays at no items.
    if (getAttributeText(updates, "new") == kMissingText)
        news = {kMissingText};
    if (!fieldPairedIntegers(updates, "fieldType", "Mission/UpdateField", types)
        || !fieldPairedIntegers(updates, "fieldSize", "Mission/UpdateField", sizes)
        || !fieldPairedIntegers(updates, "precision", "Mission/UpdateField", precisions))
        return false;
    // The old and new names must match one to one. The three shape lists are not compared here; a
    // position they lack simply gets no call.
    if (olds.size() != news.size()) {
        MissionReport::warn("UpdateField 的 old 与 new 个数不同，未修改字段");
        return true;
    }
    // Old name, new name and shape are queued together for each position, so the calls follow the
    // order of the lists.
    for (size_t i = 0; i < olds.size(); ++i) {
        plan.immediateCalls.push_back({"addOldField", olds[i], "UpdateField"});
        plan.immediateCalls.push_back({"addNewField", news[i], "UpdateField"});
        fieldModifyShape(plan, types, sizes, precisions, i, "UpdateField");
    }
    return true;
}

// Mission 120's value tables: each FieldName element names its field and
// its AttributeValue pairs go through a map ordered by old value, so a
// repeated old value keeps its first new value.
bool attributeValueMapReadTables(const MissionElement* parameter, CallPlan& plan)
{
    // The walk starts at the first FieldName but then takes every later sibling element, whatever
    // its name. An unrelated element placed after the tables would be read as a field too.
    for (const MissionElement* field = firstChildElement(parameter, "FieldName"); field != nullptr;
         field = field->next_sibling()) {
        if (field->type() != rapidxml::node_element)
            continue;
        MissionReport::noteAsked(parameter, field->name());
        // The field's name comes from the attribute note, not from the element's text or tag.
        plan.immediateCalls.push_back({"addField", getAttributeText(field, "note"), elementName(field)});
        // The keys are ordered as text, so "10" comes before "9". With the pairs 2 to a, 1 to b
        // and 2 to c, emplace ignores the third, and the flat list becomes 1, b, 2, a.
        std::map<std::string, std::string> pairs;
        for (const MissionElement* value = firstChildElement(field, "AttributeValue"); value != nullptr;
             value = value->next_sibling()) {
            if (value->type() == rapidxml::node_element)
                pairs.emplace(getAttributeText(value, "old"), getAttributeText(value, "new"));
        }
        // Old and new values alternate: an even index holds an old value and the next one its new
        // value. The count is therefore always even.
        std::vector<std::string> flat;
        for (const auto& pair : pairs) {
            flat.push_back(pair.first);
            flat.push_back(pair.second);
        }
        // Queued even when the field has no pairs, so each addField is followed by exactly one
        // addAttribute.
        plan.immediateCalls.push_back({"addAttribute", flat, elementName(field)});
    }
    return true;
}

// Mission 172's outputs: the children of every element after ParaOut, each
// parent counted from 0 again; an element named Layers names no layer.
bool fieldFeatureChangeOutputs(const MissionElement*, CallPlan& plan)
{
    // Starts from the outputs already planned, minus those named Layers, and builds a separate
    // list so that plan.outputs is not changed while it is being read.
    std::vector<PlannedOutput> outputs;
    for (const PlannedOutput& output : plan.outputs) {
        if (elementName(output.element) != "Layers")
            outputs.push_back(output);
    }
    const size_t sources = plan.layers("source").size();
    // Without a ParaOut the loop does not run and the filtered outputs are all that remains.
    for (const MissionElement* parent = plan.paraOut != nullptr ? plan.paraOut->next_sibling() : nullptr;
         parent != nullptr; parent = parent->next_sibling()) {
        if (parent->type() != rapidxml::node_element)
            continue;
        size_t k = 0;
        for (const MissionElement* child : childElements(parent)) {
            // An element named Layers is left out but still uses up its position. With two sources
            // and the children A, Layers, B, A goes to source 0, Layers takes position 1, and B at
            // position 2 is past the last source and dropped. Moving the increment into this
            // branch would pair B with source 1.
            if (k < sources && elementName(child) != "Layers")
                outputs.push_back({child, "output", "source", k, 0});
            ++k;
        }
    }
    plan.outputs = outputs;
    return true;
}

// Mission 174 regroups one layer into one output; a method other than 1
// and 2 is refused before anything is made.
bool levelSimplifyCheck(const MissionElement*, CallPlan& plan)
{
    // Extra layers are dropped without a message, and the outputs below are cut the same way, so
    // that at most one input and one output remain. An empty list is left as it is.
    if (plan.inputs["source"].size() > 1)
        plan.inputs["source"].resize(1);
    if (plan.outputs.size() > 1)
        plan.outputs.resize(1);
    // The fallback 1 repeats the one in the SimplifyMethod row of the table; change both together.
    const int method = static_cast<int>(plan.number("SimplifyMethod", 1));
    if (method != 1 && method != 2)
        return StoreCore::LastError::fail("ParaIn/Parameter/SimplifyMethod", "请选择正确的方法!");
    // The list is optional here: when it is absent, the method check is the whole test.
    const auto found = plan.values.find("CustomDefineLevel");
    if (found == plan.values.end())
        return true;
    // std::get throws when the stored value is of another type, so this line depends on the
    // CustomDefineLevel row being of kind List.
    for (const std::string& piece : std::get<std::vector<std::string>>(found->second)) {
        bool accepted = false;
        // The number itself is not kept; the call is made for its flag. The pieces are checked
        // under method 1 as well, so "5,x" is refused whichever method is set.
        stringToDouble(piece, &accepted);
        if (!accepted)
            return StoreCore::LastError::fail("ParaIn/Parameter/CustomDefineLevel", "“" + piece + "”不是数字");
    }
    return true;
}

} // namespace

// Outputs and settings are empty because fieldModifyReadMode plans the layers and queues all calls
// itself. The two closing false values are shared by the four in-place missions of this file.
const MissionTable kFieldModifyMission = MissionTable{
    102,
    "ParseFieldModifyMission",
    "Vel::CartoKernel::FieldModify",
    RoleWalk::MissionChildren,
    {
        {"Layers", "layer", true},
    },
    {},
    {},
    &fieldModifyReadMode,
    nullptr,
    OutputWalk::LayerGroups,
    false,
    false,
};

// The nested value tables do not fit flat setting rows, so attributeValueMapReadTables turns them
// into addField and addAttribute calls.
const MissionTable kAttributeValueMapMission = MissionTable{
    120,
    "ParseAttributeValueMapMission",
    "Vel::CartoKernel::AttributeValueMap",
    RoleWalk::NamedElements,
    {
        {"FilePath", "layer", true},
    },
    {},
    {},
    &attributeValueMapReadTables,
    nullptr,
    OutputWalk::LayerGroups,
    false,
    false,
};

// The operator needs nothing but its layers, hence no settings and no hook.
const MissionTable kDeleteShpFileMission = MissionTable{
    121,
    "ParseDeleteShpFileNewMission",
    "Vel::CartoKernel::DeleteShpFile",
    RoleWalk::ListInputs,
    {
        {"Layers", "layer", true},
    },
    {},
    {},
    nullptr,
    nullptr,
    OutputWalk::LayerGroups,
    false,
    false,
};

// The range is half open: a minimum of 1 and a maximum of 4 give 1, 2 or 3.
const MissionTable kRandomFieldValueMission = MissionTable{
    149,
    "ParseDataRandomFieldValue",
    "Vel::CartoKernel::DataRandomFieldValue",
    RoleWalk::NamedElements,
    {
        {"FilePath", "layer", true},
    },
    {},
    {
        {"MinValue", kFieldReal, kFieldPlain, "setMinRandomRange", "0", SetterTime::Deferred, false, nullptr,
            nullptr, "the smallest whole number drawn"},
        {"MaxValue", kFieldReal, kFieldPlain, "setMaxRandomRange", "0", SetterTime::Deferred, false, nullptr,
            nullptr, "the draws stay below it"},
        {"RandomField", kFieldText, kFieldPlain, "setFieldName", "", SetterTime::Deferred, false, nullptr, nullptr,
            "the field that receives the numbers; added as a text field when the layer lacks it"},
    },
    nullptr,
    nullptr,
    OutputWalk::LayerGroups,
    false,
    false,
};

// The "*" row takes outputs of any name, and fieldFeatureChangeOutputs then drops those named
// Layers and adds the ones found after ParaOut.
const MissionTable kFieldFeatureChangeMission = MissionTable{
    172,
    "ParseFieldFeatureChangeMission",
    "Vel::CartoKernel::FieldFeatureChange",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"ChangeField", kFieldText, kFieldPlain, "setChangeField", "", SetterTime::Deferred, false, nullptr, nullptr,
            "the field whose texts are edited"},
        {"ChangeType", kFieldInteger, kFieldPlain, "setChangeType", "1", SetterTime::Deferred, false, nullptr,
            nullptr, "the edit: decimals cut, text inserted, deleted or replaced"},
        {"FieldSize", kFieldInteger, kFieldPlain, "setFieldSize", "16"},
        {"AddString", kFieldText, kFieldPlain, "setInsertString", ""},
        {"Precision", kFieldInteger, kFieldPlain, "setPrecision", "2"},
        {"ModifyLength", kFieldInteger, kFieldPlain, "setStringModifyLength", "2"},
        {"LocationIndex", kFieldInteger, kFieldPlain, "setStringIndex", "0"},
    },
    &fieldFeatureChangeOutputs,
    nullptr,
    OutputWalk::Children,
};

// SimplifyMethod, NumberOfLevel and CustomDefineLevel have no setter, so their rows alone cause no
// operator call. StartLevel is an offset: with 10, the new level 2 is written as 12.
const MissionTable kLevelSimplifyMission = MissionTable{
    174,
    "ParseSimplifyLevelMission",
    "Vel::CartoKernel::LevelSimplify",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"ChangeField", kFieldText, kFieldPlain, "setFieldName", "", SetterTime::Deferred, false, nullptr, nullptr,
            "the level field"},
        {"StartLevel", kFieldReal, kFieldPlain, "setStartLevel", "0", SetterTime::Deferred, false, nullptr, nullptr,
            "added to every new level number"},
        {"SimplifyMethod", kFieldInteger, kFieldPlain, nullptr, "1", SetterTime::Deferred, false, nullptr, "1 or 2",
            "1: NumberOfLevel equal steps; 2: the breaks of CustomDefineLevel"},
        {"NumberOfLevel", kFieldInteger, kFieldPlain, nullptr, "1"},
        {"CustomDefineLevel", SettingKind::List, kFieldPlain, nullptr, nullptr, SetterTime::Deferred, false,
            "level values", nullptr, "the rising breaks of method 2"},
    },
    &levelSimplifyCheck,
    nullptr,
    OutputWalk::FirstGroup,
};

// The pointers refer to tables with static storage, so they stay valid and are not the caller's to
// free. A new table of this file has to be added to the list as well.
std::vector<const MissionTable*> fieldMissionTables()
{
    return {&kFieldModifyMission, &kAttributeValueMapMission, &kDeleteShpFileMission, &kRandomFieldValueMission,
        &kFieldFeatureChangeMission, &kLevelSimplifyMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
