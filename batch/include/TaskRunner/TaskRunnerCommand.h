#pragma once

#include <cstdio>

namespace Vel {
namespace TaskRunner {

// Exit status of the command-line host.
inline constexpr int kExitAllSucceeded = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitNotRun = 2;

// The command line of taskrunner:
//   taskrunner MISSION_FILE [--base DIR] [--console]
//   taskrunner --encipher IN.xml OUT.mlib
//   taskrunner --mission FILE [--base DIR] [--console]
//   taskrunner --help
// Runs the file through FunctionsProcessing::DoXMLFile and writes the summary
// line (and --help) to out, complaints to err. Returns kExitAllSucceeded when
// every mission succeeded, kExitSomeFailed when a mission or a linked file
// failed, kExitNotRun when the file could not be read or held no mission.
// --mission runs the one Mission element of FILE through FunctionsProcessing::
// DoMissionNode (the worker of multi-process runs), without a summary line:
// kExitAllSucceeded or kExitSomeFailed by its outcome.
int runTaskRunnerCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace TaskRunner
} // namespace Vel
