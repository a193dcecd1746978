#pragma once

// A mission element read against its table, before any store or operator
// exists: the layer elements of each input list, the outputs with the
// input each is made from, and the operator calls with converted values in
// the order they are made. Everything that is wrong with the settings is
// found here, so a mission that cannot run opens nothing.

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/OperatorMission/MissionTable.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

using TextPair = std::pair<std::string, std::string>;
using SettingValue = std::variant<double, int, bool, unsigned char, std::uint64_t, std::string,
    std::vector<std::string>, TextPair>;

struct PlannedCall {
    std::string setter;
    SettingValue value;
    std::string element; // the setting it comes from ("" for a handler's own call)
};

struct PlannedLayer {
    const MissionElement* element = nullptr;
    std::string role;
    std::string selection;  // the "sql" text; empty without one
    bool hasArea = false;   // the area attribute, in ground units
    double area = 0.0;
    int index = -1;         // appended to the layer's name when 0 or more
    bool flagged = false;   // its role's flag attribute is "true"
};

struct PlannedOutput {
    const MissionElement* element = nullptr;
    std::string list;
    std::string templateList;
    size_t templateIndex = 0; // position in the template list, nulls included
    int geometryType = 0;
    std::string thenList = {}; // where the template list goes on; empty for none
    bool firstMadeOnly = false; // left out once an output of its list was made
    int index = -1;             // appended to the output's name when 0 or more
};

struct CallPlan {
    const MissionTable* table = nullptr;
    const MissionElement* mission = nullptr;
    const MissionElement* paraIn = nullptr;
    const MissionElement* paraOut = nullptr;
    const MissionElement* parameter = nullptr;
    std::map<std::string, std::vector<PlannedLayer>> inputs;
    // The folder the input layers' relative paths are joined to; empty: the
    // mission's base. A handler whose setting asks for another folder names
    // it here before any store opens; outputs always join the mission's base.
    std::string inputBase;
    std::vector<PlannedOutput> outputs;
    // Made while the settings are read, then after the outputs exist.
    std::vector<PlannedCall> immediateCalls;
    std::vector<PlannedCall> deferredCalls;
    // Every row's value (its default where the mission gives none); rows
    // without a value or default are absent.
    std::map<std::string, SettingValue> values;
    double scale = 0.0;

    const std::vector<PlannedLayer>& layers(const std::string& list) const;
    // The entries of a template list; one named "a+b" is the lists a and b
    // joined in that order.
    size_t templateSize(const std::string& templateList) const;
    // The row's value, or fallback when it has none.
    double number(const std::string& element, double fallback) const;
    std::string text(const std::string& element) const;
};

// Reads the mission against the table. False, with the element and the
// reason in StoreCore::LastError, when ParaIn or ParaOut is missing or a
// setting is out of its range; warnings (a text that does not read as its
// kind, a selection) go to the mission's report.
bool planMission(const MissionTable& table, const MissionElement* mission, const std::string& base, CallPlan& plan);

// Plans the outputs of a mission whose output elements name their role by
// their own note: first and every element after it under the same parent,
// each whose note is an output row's role planned after store 0 of the
// row's template list; a later element of a role takes the earlier one's
// place. Elements of other notes are skipped.
void planOutputsByNote(CallPlan& plan, const MissionElement* first);
// Plans one more layer element into the list, after those the walk
// planned: a layer the table's walk does not reach (a region, a district).
void planExtraLayer(CallPlan& plan, const std::string& list, const MissionElement* element);

// Refuses, before anything is created, two planned outputs that name one
// layer: each would replace the other's result. The second is named in
// LastError.
bool checkDistinctOutputs(const CallPlan& plan, const std::string& base);

// The outputs planned again, from every child of ParaOut, as above.
void planOutputsByNote(CallPlan& plan);

// The lists a template list names ("a+b": a, then b).
std::vector<std::string> templateListNames(const std::string& templateList);

// The piece lists of the "list" kind.
std::vector<std::string> listPieces(const std::string& text);

// A path setting: absolute kept, relative joined to the base (a folder
// or a ".sqlite" database, as layer paths join); no base leaves the text.
std::string joinedSettingPath(const std::string& text, const std::string& base);

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
