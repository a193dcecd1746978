/*
 * Turns a mission element and its table into a CallPlan: input layers grouped by list, outputs
 * tied to entries of a template list, setting values and the setter calls they lead to.
 * planMission finds the sections and the scale, then runs walkInputs, walkOutputs and readSettings
 * in that order, because layer areas need the scale and outputs are counted against inputs already
 * planned. Calls are only recorded here, in an immediate and a deferred list. The lookups on a
 * finished plan answer with empty or fallback values, and checkDistinctOutputs and
 * planOutputsByNote work on a plan that already has its elements.
 */
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// Gives a reference into the plan, or to one shared empty vector when the list is unknown, so
// callers can take the size without a check. The lookup adds no entry to inputs. The reference
// must not outlive the plan.
const std::vector<PlannedLayer>& CallPlan::layers(const std::string& list) const
{
    static const std::vector<PlannedLayer> kNone;
    auto found = inputs.find(list);
    return found != inputs.end() ? found->second : kNone;
}

// Adds the sizes of all lists joined by '+': for "line+point" with 2 and 3 layers the result is 5,
// so output indexes 0 to 4 have a template.
size_t CallPlan::templateSize(const std::string& templateList) const
{
    size_t size = 0;
    for (const std::string& name : templateListNames(templateList))
        size += layers(name).size();
    return size;
}

// Splits at each '+' and keeps empty pieces: "a+b" gives a and b, "a+" gives a and an empty name.
std::vector<std::string> templateListNames(const std::string& templateList)
{
    std::vector<std::string> names;
    size_t from = 0;
    for (size_t at = templateList.find('+'); at != std::string::npos; at = templateList.find('+', from)) {
        names.push_back(templateList.substr(from, at - from));
        from = at + 1;
    }
    // The piece after the last '+' is added here, so a text without any '+' comes back as its
    // single name and the result is never empty.
    names.push_back(templateList.substr(from));
    return names;
}

// Reads a setting held as double or int. Integers narrowed to a byte or widened to 64 bits are
// stored as other types, so they yield the fallback, as a missing element does.
double CallPlan::number(const std::string& element, double fallback) const
{
    auto found = values.find(element);
    if (found == values.end())
        return fallback;
    if (const double* value = std::get_if<double>(&found->second))
        return *value;
    if (const int* value = std::get_if<int>(&found->second))
        return *value;
    return fallback;
}

// An empty result may mean a missing element, an empty text or a value that is not held as a
// string; callers cannot tell these apart.
std::string CallPlan::text(const std::string& element) const
{
    auto found = values.find(element);
    if (found == values.end())
        return std::string();
    if (const std::string* value = std::get_if<std::string>(&found->second))
        return *value;
    return std::string();
}

// Adds a layer outside the table's walk and creates the list if needed. The list name doubles as
// the role; selection, area and index keep their initial values.
void planExtraLayer(CallPlan& plan, const std::string& list, const MissionElement* element)
{
    PlannedLayer layer;
    layer.element = element;
    layer.role = list;
    plan.inputs[list].push_back(layer);
}

// Empty pieces are dropped, so "A,,B," gives A and B, and a text of commas alone gives an empty
// list.
std::vector<std::string> listPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    for (const std::string& piece : splitByComma(text)) {
        if (!piece.empty())
            pieces.push_back(piece);
    }
    return pieces;
}

// An empty text stays empty instead of turning into the base folder, so a path that was not set
// can still be recognised.
std::string joinedSettingPath(const std::string& text, const std::string& base)
{
    if (text.empty() || isAbsoluteMissionPath(text))
        return text;
    return resolveRelativeDataPath(text, base);
}

namespace {

// The last child of the name: the one a reader that matches the children
// one after the other is left with.
const MissionElement* lastNamedChild(const MissionElement* parent, const char* name)
{
    const MissionElement* last = firstChildElement(parent, name);
    for (const MissionElement* next = last; next != nullptr; next = next->next_sibling(name))
        last = next;
    return last;
}

// These prefixes only name a setting in the messages of the range and sign checks; no element is
// looked up through them.
const char kParameterPath[] = "ParaIn/Parameter/";
const char kParaInPath[] = "ParaIn/";
const char kMissionParameterPath[] = "Mission/Parameter/";

// Has to agree with the way planMission picks plan.parameter: a new SettingsAt value needs a
// branch in both places, or messages would name the wrong element.
const char* settingsPath(const CallPlan& plan)
{
    if (plan.table != nullptr && plan.table->settingsAt == SettingsAt::MissionParameter)
        return kMissionParameterPath;
    return plan.table != nullptr && plan.table->settingsAt == SettingsAt::ParaIn ? kParaInPath : kParameterPath;
}

// next_sibling() without a name can also return nodes that are not elements, such as text or
// comments, which the sibling loops have to pass over.
bool isElement(const MissionElement* node)
{
    return node != nullptr && node->type() == rapidxml::node_element;
}

// The first row with the role wins. The walk by child notes also calls this with "*" to find a
// catch-all row.
const InputRoleRow* inputRole(const MissionTable& table, const std::string& role)
{
    for (const InputRoleRow& row : table.inputs) {
        if (role == row.role)
            return &row;
    }
    return nullptr;
}

const OutputRoleRow* outputRole(const MissionTable& table, const std::string& role)
{
    for (const OutputRoleRow& row : table.outputs) {
        if (role == row.role)
            return &row;
    }
    return nullptr;
}

// Needs the final plan.scale, because an area attribute is converted at once and not looked at
// again.
PlannedLayer planLayer(const InputRoleRow& row, const MissionElement* element, double scale)
{
    PlannedLayer layer;
    layer.element = element;
    layer.role = row.role;
    layer.flagged = row.flagAttribute != nullptr && getAttributeText(element, row.flagAttribute) == "true";
    if (row.selection) {
        // A missing sql attribute leaves selection as it was; one that is present but empty is
        // stored as an empty text.
        const std::string sql = getAttributeText(element, "sql");
        if (sql != kMissingText)
            layer.selection = sql;
    }
    // hasArea separates a layer without a readable area from one whose area is 0.
    if (row.areaAttribute != nullptr) {
        double value = 0.0;
        if (layerAttributeNumber(element, row.areaAttribute, value)) {
            layer.hasArea = true;
            layer.area = mapAreaToGround(value, scale);
        }
    }
    return layer;
}

// A layer of a role with a repeat count above 1 is planned once per index.
void planRepeatedLayer(const InputRoleRow& row, const MissionElement* element, CallPlan& plan)
{
    // planMission has already held this count to 0 to 65536, which bounds the loop below.
    const int count = row.repeatSetting != nullptr ? readChildInt(plan.parameter, row.repeatSetting, 0) : 0;
    // Counts of 0 and 1 both plan the layer once and leave its index untouched. A count of 3 plans
    // the same element three times, with indexes 0, 1 and 2.
    if (count <= 1) {
        plan.inputs[row.list].push_back(planLayer(row, element, plan.scale));
        return;
    }
    for (int index = 0; index < count; ++index) {
        PlannedLayer layer = planLayer(row, element, plan.scale);
        layer.index = index;
        plan.inputs[row.list].push_back(layer);
    }
}

// The role walk: the first Layers child and every element after it, whatever
// its name; a role the table does not name is skipped with its children.
void walkInputs(const MissionTable& table, CallPlan& plan)
{
    // A table without input rows reads no layer (its handler plans them).
    if (table.inputs.empty())
        return;
    // Indexing creates each list, so a role without layers still has an empty entry in
    // plan.inputs.
    for (const InputRoleRow& row : table.inputs) {
        plan.inputs[row.list];
        if (row.flagList != nullptr)
            plan.inputs[row.flagList];
    }
    // Only the first input row counts in this branch, and notes are not read.
    if (table.walk == RoleWalk::ListInputs || table.walk == RoleWalk::DirectElements) {
        const InputRoleRow& row = table.inputs.front();
        const std::vector<const MissionElement*> elements = table.walk == RoleWalk::ListInputs
            ? childElements(firstChildElement(plan.paraIn, "Layers"))
            : flatLayerElements(plan.paraIn);
        for (const MissionElement* element : elements) {
            const bool flagged = row.flagAttribute != nullptr && getAttributeText(element, row.flagAttribute) == "true";
            if (flagged && row.flagList != nullptr)
                plan.inputs[row.flagList].push_back(planLayer(row, element, plan.scale));
            // A flagged layer goes to the flag list alone unless flagAlsoInList puts it in both.
            // Without a flag list it stays in the ordinary one.
            if (!flagged || row.flagAlsoInList || row.flagList == nullptr)
                plan.inputs[row.list].push_back(planLayer(row, element, plan.scale));
        }
        return;
    }
    // Layers stand directly under the mission element here, which is why planMission lets this
    // walk do without ParaIn. Any name containing FilePath counts, but DataSource must match in
    // full.
    if (table.walk == RoleWalk::MissionChildren) {
        const InputRoleRow& row = table.inputs.front();
        for (const MissionElement* child : childElements(plan.mission)) {
            const std::string name = elementName(child);
            if (name.find("FilePath") != std::string::npos || name == "DataSource")
                plan.inputs[row.list].push_back(planLayer(row, child, plan.scale));
        }
        return;
    }
    // Takes at most one layer per row, the first element bearing the row's name; the lists follow
    // the table and not the order in the mission.
    if (table.walk == RoleWalk::NamedElements) {
        for (const InputRoleRow& row : table.inputs) {
            if (const MissionElement* element = firstChildElement(plan.paraIn, row.role))
                plan.inputs[row.list].push_back(planLayer(row, element, plan.scale));
        }
        return;
    }
    if (table.walk == RoleWalk::RoleLayerChild) {
        for (const InputRoleRow& row : table.inputs) {
            const MissionElement* role = firstChildElement(plan.paraIn, row.role);
            // FilePath is preferred wherever it stands; DataSource is looked for only when there
            // is none.
            const MissionElement* layer = firstChildElement(role, "FilePath");
            if (layer == nullptr)
                layer = firstChildElement(role, "DataSource");
            if (layer != nullptr)
                plan.inputs[row.list].push_back(planLayer(row, layer, plan.scale));
        }
        return;
    }
    // The note sits on each layer itself in these walks, not on a group around it.
    if (table.walk == RoleWalk::ChildNotes || table.walk == RoleWalk::ParaInNotes) {
        const MissionElement* parent =
            table.walk == RoleWalk::ChildNotes ? firstChildElement(plan.paraIn, "Layers") : plan.paraIn;
        std::map<std::string, bool> seenNotes;
        for (const MissionElement* child : childElements(parent)) {
            const InputRoleRow* row = inputRole(table, getAttributeText(child, "note"));
            // The catch-all row is tried only after an exact match fails, so its place in the
            // table does not matter.
            if (row == nullptr)
                row = inputRole(table, "*");
            if (row == nullptr)
                continue;
            // A role of one layer: its later child takes the earlier one's place.
            if (row->replaces && seenNotes[row->role])
                plan.inputs[row->list].clear();
            seenNotes[row->role] = true;
            const bool flagged = row->flagAttribute != nullptr && getAttributeText(child, row->flagAttribute) == "true";
            if (flagged && row->flagList != nullptr)
                plan.inputs[row->flagList].push_back(planLayer(*row, child, plan.scale));
            if (!flagged || row->flagAlsoInList || row->flagList == nullptr)
                planRepeatedLayer(*row, child, plan);
        }
        return;
    }
    std::map<std::string, bool> seen;
    for (const MissionElement* element = firstChildElement(plan.paraIn, "Layers"); element != nullptr;
         element = element->next_sibling()) {
        if (!isElement(element))
            continue;
        const InputRoleRow* row = inputRole(table, getAttributeText(element, "note"));
        if (row == nullptr)
            continue;
        // Under RoleLists two elements noted alike, with 3 layers and then 1, leave 1 layer. Under
        // Standard they leave 4, unless the row is marked as replacing.
        if ((table.walk == RoleWalk::RoleLists || row->replaces) && seen[row->role]) {
            plan.inputs[row->list].clear();
            if (row->flagList != nullptr)
                plan.inputs[row->flagList].clear();
        }
        // Set after the test above, so the first element of a role does not clear anything.
        seen[row->role] = true;
        for (const MissionElement* child : childElements(element)) {
            const bool flagged = row->flagAttribute != nullptr && getAttributeText(child, row->flagAttribute) == "true";
            if (flagged && row->flagList != nullptr)
                plan.inputs[row->flagList].push_back(planLayer(*row, child, plan.scale));
            if (!flagged || row->flagAlsoInList || row->flagList == nullptr)
                planRepeatedLayer(*row, child, plan);
        }
    }
}

// The output walk: each child of an output role is made after the k-th
// entry of its template list while k is below that list's size.
void walkOutputs(const MissionTable& table, CallPlan& plan)
{
    // Both walks use the first output row alone and pair the k-th child with the k-th template
    // layer.
    if (table.outputWalk == OutputWalk::Children || table.outputWalk == OutputWalk::FirstGroup) {
        if (table.outputs.empty())
            return;
        const OutputRoleRow& row = table.outputs.front();
        const MissionElement* parent = plan.paraOut;
        if (table.outputWalk == OutputWalk::FirstGroup) {
            const std::vector<const MissionElement*> groups = childElements(plan.paraOut);
            if (groups.empty())
                return;
            parent = groups.front();
        }
        size_t k = 0;
        for (const MissionElement* child : childElements(parent)) {
            if (k < plan.layers(row.templateList).size())
                plan.outputs.push_back({child, row.list, row.templateList, k, row.geometryType});
            ++k;
        }
        return;
    }
    // Counting starts anew for each row and takes in only children of that row's name, so
    // plan.outputs follows the order of the table and not that of ParaOut.
    if (table.outputWalk == OutputWalk::NamedChildren) {
        for (const OutputRoleRow& row : table.outputs) {
            size_t k = 0;
            for (const MissionElement* child : childElements(plan.paraOut)) {
                if (std::string(child->name()) != row.role)
                    continue;
                if (k < plan.layers(row.templateList).size())
                    plan.outputs.push_back({child, row.list, row.templateList, k, row.geometryType});
                if (row.firstOnly)
                    break;
                ++k;
            }
        }
        return;
    }
    // Counts the children of all elements from the first Layers on, while k starts again at 0 in
    // each element.
    size_t across = 0;
    for (const MissionElement* element = firstChildElement(plan.paraOut, "Layers"); element != nullptr;
         element = element->next_sibling()) {
        if (!isElement(element))
            continue;
        const OutputRoleRow* row = outputRole(table, getAttributeText(element, "note"));
        if (row == nullptr)
            row = outputRole(table, "*");
        size_t k = 0;
        for (const MissionElement* child : childElements(element)) {
            // Chooses the template entry. If the first element has 2 children, the first child of
            // the second has k = 0 and across = 2; allFromFirst gives 0 for every child.
            const size_t index = row == nullptr ? k
                : row->allFromFirst             ? 0
                : row->countAcrossElements      ? across
                                                : k;
            // Both counters advance before the row is tested, so children under an unknown note
            // still use up places in the count across elements.
            ++k;
            ++across;
            if (row == nullptr)
                continue;
            // Only this walk splits a template list at '+'; the others look it up as one name.
            // With 2 template layers and 3 in thenList, indexes 0 to 4 pass and 5 is dropped.
            const size_t templates = plan.templateSize(row->templateList)
                + (row->thenList != nullptr ? plan.layers(row->thenList).size() : 0);
            if (index >= templates)
                continue;
            plan.outputs.push_back({child, row->list, row->templateList, index, row->geometryType,
                row->thenList != nullptr ? row->thenList : "", row->firstMadeOnly});
        }
    }
}

// How a warning names what a text should have held.
const char* kindWord(SettingKind kind)
{
    // Text, path, list and connection settings are accepted whatever they hold, so the default
    // branch serves the numeric kinds only.
    switch (kind) {
    case SettingKind::Integer: return "整数";
    case SettingKind::Boolean: return "true 或 false";
    default: return "数字";
    }
}

// The value of a text of the kind; false when the text holds none (the
// warning names the element, its text and the default kept).
bool convertText(const SettingRow& row, const std::string& text, const std::string& base, double scale,
    const MissionElement* parameter, SettingValue& value, const char* name = nullptr)
{
    // value is written even when the text cannot be read, so the caller has to go by the returned
    // flag and not by value.
    bool accepted = true;
    switch (row.kind) {
    case SettingKind::Real:
    case SettingKind::Angle:
    case SettingKind::Millimetres:
    case SettingKind::SquareMillimetres: {
        double number = stringToDouble(text, &accepted);
        // An empty element counts as 0 only for rows with usedWhenPresent; other unreadable texts
        // are still rejected.
        if (!accepted && text.empty() && row.usedWhenPresent) {
            number = 0.0;
            accepted = true;
        }
        // Conversion depends on the kind alone: a written 60 becomes about 1.0472 for Angle and
        // stays 60 for Real.
        if (row.kind == SettingKind::Angle)
            number = degreesToRadians(number);
        else if (row.kind == SettingKind::Millimetres)
            number = mapLengthToGround(number, scale);
        else if (row.kind == SettingKind::SquareMillimetres)
            number = mapAreaToGround(number, scale);
        value = number;
        break;
    }
    case SettingKind::Integer: {
        int number = stringToInt(text, &accepted);
        if (!accepted && text.empty() && row.usedWhenPresent) {
            number = 0;
            accepted = true;
        }
        // The cast would turn 256 into 0, so readSettings checks the range of a written element
        // before coming here. SignWidened turns -1 into 18446744073709551615.
        if (row.narrowing == Narrowing::Byte)
            value = static_cast<unsigned char>(number);
        else if (row.narrowing == Narrowing::SignWidened)
            value = static_cast<std::uint64_t>(static_cast<std::int64_t>(number));
        else
            value = number;
        break;
    }
    case SettingKind::Boolean: {
        bool flag = stringToBool(text, &accepted);
        if (!accepted && text.empty() && row.usedWhenPresent) {
            flag = false;
            accepted = true;
        }
        value = flag;
        break;
    }
    case SettingKind::Text:
        value = text;
        break;
    case SettingKind::Path:
    case SettingKind::JoinedPath:
        value = joinedSettingPath(text, base);
        break;
    case SettingKind::List:
        value = listPieces(text);
        break;
    case SettingKind::Connection:
        value = resolveTopologyConnection(text, base);
        break;
    }
    // Defaults are converted with a null parameter, which keeps them from raising a warning.
    if (!accepted && parameter != nullptr) {
        MissionReport::noteUnreadable(parameter, name != nullptr ? name : row.element, text, kindWord(row.kind),
            row.defaultText != nullptr ? row.defaultText : "不设置");
    }
    return accepted;
}

void addCall(CallPlan& plan, const SettingRow& row, const SettingValue& value)
{
    // A row without a setter is a value for other code to read from plan.values, as Scale is.
    if (row.setter == nullptr)
        return;
    PlannedCall call{row.setter, value, row.element};
    (row.time == SetterTime::Immediate ? plan.immediateCalls : plan.deferredCalls).push_back(call);
}

// Where a row's text is: the element (or the element holding the
// attribute) its path names under the settings element, and the last
// name of the path.
struct SettingPlace {
    // Null when a step of the path is missing from the mission.
    const MissionElement* parent = nullptr;
    std::string name;
    bool attribute = false;
};

// Walks all names but the last: "A/B/@c" gives B under A as the parent, the name c and attribute
// set to true, while a plain "A" keeps the settings element as the parent.
SettingPlace settingPlace(const MissionElement* settings, const std::string& path)
{
    SettingPlace place;
    place.parent = settings;
    size_t from = 0;
    for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', from)) {
        const std::string piece = path.substr(from, at - from);
        // Reported before the lookup, so the name counts as asked for even when the element is
        // missing.
        MissionReport::noteAsked(place.parent, piece.c_str());
        place.parent = firstChildElement(place.parent, piece.c_str());
        from = at + 1;
    }
    place.name = path.substr(from);
    if (!place.name.empty() && place.name[0] == '@') {
        place.attribute = true;
        place.name.erase(0, 1);
    }
    return place;
}

// Takes the rows in table order and stops at the first refused value, leaving the plan partly
// filled; after a false result the plan must not be used.
bool readSettings(const MissionTable& table, const std::string& base, CallPlan& plan)
{
    const MissionElement* settings = plan.parameter;
    const std::string prefix = settingsPath(plan);
    for (const SettingRow& row : table.settings) {
        const SettingPlace place = settingPlace(settings, row.element);
        std::string text;
        bool given = false;
        if (place.attribute) {
            text = place.parent != nullptr ? getAttributeText(place.parent, place.name.c_str()) : kMissingText;
            // An empty text counts as not given and falls back to the default, unless the row has
            // usedWhenPresent.
            given = text != kMissingText && (!text.empty() || row.usedWhenPresent);
        } else {
            MissionReport::noteAsked(place.parent, place.name.c_str());
            // Decides which of several elements with the same name is used: the last one when the
            // table asks for it, otherwise the first.
            const MissionElement* element = table.lastOccurrence ? lastNamedChild(place.parent, place.name.c_str())
                                                                 : firstChildElement(place.parent, place.name.c_str());
            text = elementText(element);
            given = element != nullptr && (!text.empty() || row.usedWhenPresent);
        }
        // The checks apply to written elements only and fail the mission, whereas a text that
        // cannot be converted leads to a warning and the default.
        if (given && !place.attribute && row.kind == SettingKind::Integer && row.narrowing == Narrowing::Byte
            && !checkChildIntRange(place.parent, place.name.c_str(), prefix + row.element, 0, 255))
            return false;
        if (given && !place.attribute && row.notNegative
            && !checkChildNotNegative(place.parent, place.name.c_str(), prefix + row.element))
            return false;
        SettingValue value;
        bool valued = given && convertText(row, text, base, plan.scale, place.parent, value, place.name.c_str());
        // Defaults are in the operator's units already: never scaled.
        if (!valued && row.defaultText != nullptr) {
            // The copy changes the kind to Real, so a default of 1.0471975511965976 for an angle
            // is not converted a second time.
            SettingRow unscaled = row;
            if (row.kind == SettingKind::Millimetres || row.kind == SettingKind::SquareMillimetres
                || row.kind == SettingKind::Angle)
                unscaled.kind = SettingKind::Real;
            valued = convertText(unscaled, row.defaultText, base, 0.0, nullptr, value);
        }
        // Neither a readable text nor a default: no value is stored and no call planned, so the
        // operator keeps its own setting.
        if (!valued)
            continue;
        // Stored under the full path of the row, including any '/' and '@', and also for rows
        // without a setter.
        plan.values[row.element] = value;
        if (row.kind == SettingKind::List && row.defaultText == nullptr && !given)
            continue;
        addCall(plan, row, value);
    }
    // readExtra runs last and can rely on the values and calls of all rows; its false result fails
    // the planning.
    return table.readExtra == nullptr || table.readExtra(plan.parameter, plan);
}

} // namespace

// Two outputs clash when both the resolved path and the layer name are equal, so one path may hold
// several differently named layers. The error names both elements.
bool checkDistinctOutputs(const CallPlan& plan, const std::string& base)
{
    std::map<std::pair<std::string, std::string>, const MissionElement*> named;
    for (const PlannedOutput& output : plan.outputs) {
        const OutputStoreReference reference = resolveOutputStoreReference(output.element, base, -1);
        // An output without a layer name is left out of the comparison.
        if (reference.layer.empty())
            continue;
        const auto key = std::make_pair(reference.path, reference.layer);
        const auto found = named.find(key);
        if (found != named.end()) {
            return StoreCore::LastError::fail("ParaOut 输出图层 " + layerElementText(output.element),
                "与 " + layerElementText(found->second) + " 是同一图层，两个结果会互相覆盖");
        }
        named.emplace(key, output.element);
    }
    return true;
}

void planOutputsByNote(CallPlan& plan, const MissionElement* first)
{
    std::map<std::string, size_t> taken;
    for (const MissionElement* element = first; element != nullptr; element = element->next_sibling()) {
        if (!isElement(element))
            continue;
        const std::string note = getAttributeText(element, "note");
        for (const OutputRoleRow& row : plan.table->outputs) {
            if (note != row.role)
                continue;
            const PlannedOutput output{element, row.list, row.templateList, 0, row.geometryType};
            auto found = taken.find(row.list);
            if (found == taken.end()) {
                // The position is taken before push_back, so it is the index the new output gets.
                taken[row.list] = plan.outputs.size();
                plan.outputs.push_back(output);
            } else {
                plan.outputs[found->second] = output;
            }
        }
    }
}

void planOutputsByNote(CallPlan& plan)
{
    // Drops what walkOutputs planned, so the outputs are replaced and not doubled.
    plan.outputs.clear();
    const std::vector<const MissionElement*> outputElements = childElements(plan.paraOut);
    planOutputsByNote(plan, outputElements.empty() ? nullptr : outputElements.front());
}

// Fills plan from scratch and keeps pointers to the table and the mission's elements, so both must
// outlive it. On false the plan may be partly filled.
bool planMission(const MissionTable& table, const MissionElement* mission, const std::string& base, CallPlan& plan)
{
    plan = CallPlan();
    plan.table = &table;
    if (mission == nullptr)
        return StoreCore::LastError::fail("任务元素", "为空");
    plan.mission = mission;
    plan.paraIn = firstChildElement(mission, "ParaIn");
    plan.paraOut = firstChildElement(mission, "ParaOut");
    // Only the walk over the mission's own children can work without ParaIn; a missing ParaOut is
    // accepted when the table does not read it.
    if (plan.paraIn == nullptr && table.walk != RoleWalk::MissionChildren)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn");
    if (plan.paraOut == nullptr && table.readsParaOut)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaOut");
    plan.parameter = table.settingsAt == SettingsAt::ParaIn ? plan.paraIn : firstChildElement(plan.paraIn, "Parameter");
    if (table.settingsAt == SettingsAt::MissionParameter)
        plan.parameter = firstChildElement(mission, "Parameter");
    // Scale comes first: layer attributes and millimetre settings use it.
    for (const SettingRow& row : table.settings) {
        // Without a Scale row plan.scale keeps its initial value, even if the mission holds a
        // Scale element.
        if (std::string(row.element) == "Scale")
            plan.scale = readChildNumber(plan.parameter, "Scale", 0.0);
    }
    for (const InputRoleRow& row : table.inputs) {
        // Checked before walkInputs, which would otherwise plan as many layers as the text asks
        // for; the limit is 65536.
        if (row.repeatSetting != nullptr
            && !checkChildIntRange(plan.parameter, row.repeatSetting, kParameterPath + std::string(row.repeatSetting),
                0, 1 << 16))
            return false;
    }
    // Has to come before walkOutputs, which drops each output whose index reaches the size of its
    // template list: with no inputs planned, every output would be lost.
    walkInputs(table, plan);
    walkOutputs(table, plan);
    // A table can decide from the planned layers that no settings are needed; this counts as
    // success, with values and calls left empty.
    if (table.readsSettings != nullptr && !table.readsSettings(plan))
        return true;
    return readSettings(table, base, plan);
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
