#pragma once

// The mission reference (docs/missions.md) and the mission list of
// `taskrunner --help`, both written from the handlers' tables so that they
// say what the runner reads.

#include <TaskRunner/OperatorMission/MissionTable.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// What the reference says of an id beside its table.
struct MissionDescription {
    int id;
    const char* family;   // one of missionFamilies()
    const char* title;
    const char* summary;  // one or two lines in plain words
    const char* settingsAt; // where the settings are read
};

// The families of the contents list, in their order.
const std::vector<const char*>& missionFamilies();

// The ids a mission file may name without being refused as unknown: those
// whose handler this build holds, by ascending id.
std::vector<int> acceptedMissionIds();

// The table of an accepted id (the frame's or one written for an older
// handler), or null.
const MissionTable* referenceTable(int id);
// Its description, or null.
const MissionDescription* missionDescription(int id);

// The words of a setting row in the reference.
std::string settingUnit(const SettingRow& row);
std::string settingRange(const SettingRow& row);
bool settingScaled(const SettingRow& row);

// The whole reference; examplesDir holds missions/<id>.xml, whose text is
// shown under its id.
std::string missionReference(const std::string& examplesDir);

// One line per family naming its built ids, for --help.
std::string missionFamilyLines();

// How docs/missions.md is rewritten.
inline constexpr const char* kMissionReferenceCommand = "cmake --build build --target mission_reference";

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
