#pragma once

#include <TaskRunner/FunctionsProcessing.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

// The worker processes of one multi-process call on this thread: each
// released mission goes into a private file (0600, in a folder of the
// group's own, 0700) and is handed to a worker program started with
// posix_spawn as "PROGRAM --mission FILE [--base DIR]", never through a
// shell. The group waits for every worker it started and removes its
// folder when it goes.
class MissionWorkerGroup {
public:
    explicit MissionWorkerGroup(std::string program);
    ~MissionWorkerGroup();
    MissionWorkerGroup(const MissionWorkerGroup&) = delete;
    MissionWorkerGroup& operator=(const MissionWorkerGroup&) = delete;

    // Whether the program can be started and the folder was made.
    bool ready() const { return m_ready; }
    // Starts a worker on the record; false (with the line to show in
    // *failure) when its file could not be written or the worker not
    // started.
    bool release(const MissionRecord& record, std::string* failure);
    // The group's workers still running; ended ones are reaped.
    static int running();

private:
    std::string m_program;
    std::string m_folder;
    size_t m_released = 0;
    bool m_ready = false;
};

} // namespace TaskRunner
} // namespace Vel
