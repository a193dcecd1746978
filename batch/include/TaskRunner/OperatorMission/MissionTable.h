#pragma once

// A mission that runs one operator, described as data: its input roles,
// output roles with the role whose stores are their templates, and its
// settings with kind, conversion, default and setter, in the order the
// setters are called. The frame reads a mission element against such a
// table into a call plan (CallPlan.h) before any store opens; a handler
// opens the stores the plan names, applies the calls and adds only what
// its mission does differently.

#include <TaskRunner/MissionReaders.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

struct CallPlan;

// How a setting's text becomes a value.
enum class SettingKind {
    Real,              // leading number ("12abc" is 12)
    Integer,           // leading whole number ("12.5" is 12)
    Boolean,           // "true" or "false"; any other text keeps the default, with a warning
    Text,              // the text as written
    Angle,             // degrees, passed in radians
    Path,              // a store path, joined to the base unless absolute
    JoinedPath,        // a path joined to the base unless absolute
    List,              // pieces between commas, empty pieces dropped
    Millimetres,       // map millimetres, in ground units by Scale
    SquareMillimetres, // square map millimetres, in ground units by Scale
    Connection,        // a topology connection string, resolved as every mission's (resolveTopologyConnection)
};

// What the setter's argument type asks of an integer.
enum class Narrowing {
    None,
    Byte,        // an unsigned 8-bit argument: 0-255, anything else refused
    SignWidened, // an unsigned 64-bit argument: the int widened with its sign
};

// When the setter is called: while the settings are read (right after the
// operator exists) or after the outputs exist.
enum class SetterTime { Deferred, Immediate };

struct SettingRow {
    // A child of ParaIn/Parameter, or a path under it: "a/b" the child b of
    // its child a, "@name" (last) an attribute of the element before it.
    const char* element;
    SettingKind kind;
    Narrowing narrowing;
    const char* setter;         // null: read for the handler itself (Scale, a two-part setter)
    const char* defaultText;    // read as the kind; null: no call without a value
    SetterTime time = SetterTime::Deferred;
    bool usedWhenPresent = false; // an element with empty text counts as a value
    // What the reference says of the value where the kind alone does not
    // tell it (ground metres, a bit sum, the accepted numbers); null: the
    // kind's own words.
    const char* unit = nullptr;
    const char* range = nullptr;
    // What the setting does, in a cartographer's words; null: nothing to
    // add to the kind, unit and range. A table with any such text gets a
    // column for it in the reference.
    const char* meaning = nullptr;
    // A length, area, scale or tolerance with no meaning below 0: a
    // negative value fails the mission before any store opens.
    bool notNegative = false;
};

// Which children of a role's Layers elements a role takes.
struct InputRoleRow {
    const char* role;              // the Layers element's note, compared exactly
    const char* list;              // the store list its layers go to
    bool main = false;             // the mission needs one of its main lists' stores
    bool selection = false;        // reads the attribute "sql"
    const char* flagAttribute = nullptr; // children with this attribute "true" go to flagList
    const char* flagList = nullptr;      // null: they stay in list, marked flagged (one store, two roles)
    const char* areaAttribute = nullptr; // an area in square map millimetres per layer
    // A count setting (an integer child of Parameter): above 1, each layer
    // element of the role is opened that many times, with the indexes 0 to
    // count-1 appended to its name; otherwise once as written.
    const char* repeatSetting = nullptr;
    // Flagged children stay in list too (flagList then holds them twice:
    // once in their own place, once among the flagged).
    bool flagAlsoInList = false;
    bool replaces = false;         // a later element of the role replaces the earlier one's layers
};

struct OutputRoleRow {
    const char* role;              // the Layers element's note; "*" takes every other note
    const char* list;
    const char* templateList;      // the input list whose k-th store is the k-th output's template
    int geometryType = 0;          // 0 keeps the template's
    bool countAcrossElements = false; // k runs on over every visited element instead of restarting
    const char* thenList = nullptr;   // the template list goes on with this list's stores
    bool firstMadeOnly = false;       // one output: the first of the role's elements that could be made
    bool firstOnly = false;        // NamedChildren: only the first child of the name, after store 0
    bool allFromFirst = false;     // LayerGroups: every child after store 0 of the template list
};

// How the input side is laid out.
enum class RoleWalk {
    Standard,  // Layers elements from the first on; a repeated role adds its layers
    RoleLists, // as Standard, but a repeated role's later element replaces the earlier
    ListInputs,     // every child of the first Layers element, no roles
    DirectElements, // layer elements are children of ParaIn itself
    NamedElements,  // the first child of ParaIn named as each role
    ChildNotes,     // every child of the first Layers element, its own note naming its role; a role
                    // row named "*" takes the children of every other note; a row's flag attribute and
                    // replaces work as in the Standard walk, child by child
    ParaInNotes,    // every child of ParaIn, its own note naming its role; other notes are skipped
    MissionChildren, // every child of Mission itself that names a layer ("FilePath" in its name, or
                     // "DataSource"); ParaIn is not read
    RoleLayerChild,  // the first child of ParaIn named as each role holds the layer: its first FilePath
                     // child, else its first DataSource child (the role element keeps the layer's own settings)
};

// How the output side is laid out.
enum class OutputWalk {
    LayerGroups, // Layers elements by their note, k counted in each
    Children,    // every child of ParaOut, the k-th after the k-th store of the first output row's list
    NamedChildren, // the children of ParaOut named as each row's role, the k-th of a name after the k-th
                   // store of its row's list (a firstOnly row: the first such child only)
    FirstGroup,  // the children of the first child element of ParaOut, whatever its name and note, the k-th
                 // after the k-th store of the first output row's list
};

// Where the setting rows are read.
enum class SettingsAt {
    Parameter, // children of ParaIn/Parameter
    ParaIn,    // children of ParaIn itself
    MissionParameter, // children of Mission/Parameter (ParaIn/Parameter is not read)
};

struct MissionTable {
    int id;
    const char* handler;
    const char* operatorClass;
    RoleWalk walk = RoleWalk::Standard;
    std::vector<InputRoleRow> inputs;
    std::vector<OutputRoleRow> outputs;
    std::vector<SettingRow> settings;
    // Settings the rows cannot say (a group of elements, a pair setter),
    // read into the plan after the rows; null for none.
    bool (*readExtra)(const MissionElement* parameter, CallPlan& plan) = nullptr;
    // Whether the settings are read at all when the plan's inputs decide
    // otherwise (192 reads them in its mosaic mode only): null reads always.
    bool (*readsSettings)(const CallPlan& plan) = nullptr;
    OutputWalk outputWalk = OutputWalk::LayerGroups;
    // A setting given twice counts with its last occurrence (the children
    // of Parameter matched one after the other) instead of its first.
    bool lastOccurrence = false;
    // Whether the mission needs ParaOut: one that changes its layer in
    // place reads none.
    bool readsParaOut = true;
    SettingsAt settingsAt = SettingsAt::Parameter;
};

// The table with the named rows marked as refusing negative values.
MissionTable refusingNegative(MissionTable table, std::initializer_list<const char*> elements);

// Every table of this build, by ascending id: the one listing the mission
// reference is generated from.
const std::vector<const MissionTable*>& missionTables();
// The table of the id, or null.
const MissionTable* findMissionTable(int id);

// The names the reference writes for kinds and narrowings.
const char* settingKindName(SettingKind kind);
const char* narrowingName(Narrowing narrowing);

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
