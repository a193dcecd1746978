#pragma once

#include <TaskRunner/MissionDispatch.h>

#include <vector>

namespace Vel {
namespace TaskRunner {

// The mission handlers this build holds, by the names of the dispatch table.
struct MissionHandlerRegistry {
    // The handler served under the name, or null when this build has none.
    static MissionHandler builtInHandler(const char* name);
    // The default handler for the ids without a handler of their own.
    static DefaultMissionHandler builtInDefaultHandler();
    // Whether the built-in default handler runs the id.
    static bool builtInDefaultRuns(int id);
    // The ids the built-in default handler runs, in ascending order.
    static std::vector<int> builtInDefaultIds();
};

} // namespace TaskRunner
} // namespace Vel
