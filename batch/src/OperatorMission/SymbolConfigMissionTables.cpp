// The table of the symbol configuration mission: line and polygon symbols
// drawn for features by their attribute values (83), its symbol entries
// read from ParaIn/Parameter and every element after it.

#include "MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kSymbolConfigText = SettingKind::Text;
constexpr Narrowing kSymbolConfigPlain = Narrowing::None;

bool symbolConfigIsElement(const MissionElement* node)
{
    return node != nullptr && node->type() == rapidxml::node_element;
}

// A child's text into value when the child is there (an empty one gives an
// empty text); a missing child leaves the value in force.
void symbolConfigCarry(const MissionElement* parent, const char* name, std::string& value)
{
    MissionReport::noteAsked(parent, name);
    if (const MissionElement* child = firstChildElement(parent, name))
        value = elementText(child);
}

} // namespace

const MissionTable kGeneralConfigSymbolMission = MissionTable{
    83,
    "ParseGeneralConfigSymbolMission",
    "Vel::CartoKernel::GeneralConfigSymbol",
    RoleWalk::ParaInNotes,
    {
        {"srsDataStore", "source", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        {"dstDataStore_Line", "line", "source", 2},
        {"dstDataStore_Polygon", "polygon", "source", 4},
    },
    {
        {"SymboldFields/EntityField", kSymbolConfigText, kSymbolConfigPlain, "setEntityFieldName", "",
            SetterTime::Deferred, false, nullptr, nullptr, "the field whose equal values make one entity of up and down lines"},
        {"SymboldFields/UpDownLineField", kSymbolConfigText, kSymbolConfigPlain, "setUpDownLineFieldName", "",
            SetterTime::Deferred, false, nullptr, nullptr, "the field whose values the symbol entries are chosen by"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
    false,
    true,
    SettingsAt::ParaIn,
};

std::vector<SymbolEntryPlan> planSymbolEntries(const CallPlan& plan)
{
    std::vector<SymbolEntryPlan> entries;
    // Texts and the scale carry over from entry to entry.
    SymbolEntryPlan current;
    for (const MissionElement* entry = firstChildElement(plan.paraIn, "Parameter"); entry != nullptr;
         entry = entry->next_sibling()) {
        if (!symbolConfigIsElement(entry))
            continue;
        MissionReport::noteAsked(plan.paraIn, elementName(entry).c_str());
        MissionReport::noteAsked(entry, "SymboldValues");
        const MissionElement* values = firstChildElement(entry, "SymboldValues");
        if (values == nullptr)
            continue;
        MissionReport::noteAsked(values, "DownFieldValue");
        const MissionElement* down = firstChildElement(values, "DownFieldValue");
        current.pair = down != nullptr;
        if (current.pair) {
            current.fieldValue = elementText(down);
            symbolConfigCarry(values, "UpFieldValue", current.upFieldValue);
        } else {
            symbolConfigCarry(values, "FieldValue", current.fieldValue);
        }
        symbolConfigCarry(entry, "Name", current.symbolName);
        std::string scale;
        symbolConfigCarry(entry, "Scale", scale);
        if (firstChildElement(entry, "Scale") != nullptr) {
            bool accepted = false;
            const double number = stringToDouble(scale, &accepted);
            if (accepted)
                current.symbolScale = number;
            else
                MissionReport::noteUnreadable(entry, "Scale", scale, "数字", "上一项的比例");
        }
        entries.push_back(current);
    }
    return entries;
}

std::vector<const MissionTable*> symbolConfigMissionTables()
{
    return {&kGeneralConfigSymbolMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
