#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>

namespace Vel {
namespace TaskRunner {

// A mission handler: runs one mission from its element and the base folder
// of its relative store paths (UTF-8); true when the mission succeeded.
using MissionHandler = bool (*)(const MissionElement* mission, const std::string& base);

// The handler of every number that no handler of its own serves.
using DefaultMissionHandler = bool (*)(const MissionElement* mission, int number, const std::string& base);

// The highest number the dispatch table covers.
inline constexpr int kLastTableNumber = 681;

// The handler name that serves a number of the table, or null for a number
// that goes to the default handler.
const char* missionHandlerName(int number);

// Installs the handler under its name (for example "ParsePolygonSelectMission")
// for every number that name serves, and returns the handler it replaces
// (null when none was installed). Passing null removes the handler. An unknown
// name installs nothing and returns null. The handlers this build holds are
// installed from the start; others are installed once at start-up, before
// any run.
MissionHandler setMissionHandler(const char* name, MissionHandler handler);

// Installs the default handler and returns the one it replaces; null puts
// back the built-in default, which runs the default missions this build
// holds and refuses every other id without touching a store.
DefaultMissionHandler setDefaultMissionHandler(DefaultMissionHandler handler);

// Runs one mission through the handler of its id: the id attribute is read
// as a decimal int (leading white space skipped, reading stops at the first
// character that cannot continue the number, so " 4 " and "4x" are 4).
// Numbers the table lists go to their handler, every other number to the
// default handler. A number whose handler is not installed fails without
// touching any store; so does a mission whose id is missing or does not start
// with a number that fits an int.
bool dispatchMission(const MissionElement* mission, const std::string& base);

} // namespace TaskRunner
} // namespace Vel
