/*
 * Runs a release at once or, while the process is set to end after its run, keeps it until
 * releaseKept is called. The kept releases are shared between threads under one lock.
 */
#include <TaskRunner/ProcessEndRelease.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace ProcessEndRelease {

namespace {

std::atomic<bool> g_processEnds{false};

// Never destroyed: what is kept at the end of the process stays unreleased.
std::mutex& keptLock()
{
    static std::mutex* const lock = new std::mutex();
    return *lock;
}

std::vector<std::function<void()>>& kept()
{
    static std::vector<std::function<void()>>* const releases = new std::vector<std::function<void()>>();
    return *releases;
}

} // namespace

void setProcessEndsAfterRun(bool ends)
{
    g_processEnds.store(ends);
}

void releaseLater(std::function<void()> release)
{
    // Calling an empty function would throw.
    if (!release)
        return;
    if (g_processEnds.load()) {
        const std::lock_guard<std::mutex> lock(keptLock());
        kept().push_back(std::move(release));
        return;
    }
    release();
}

void releaseKept()
{
    std::vector<std::function<void()>> releases;
    {
        const std::lock_guard<std::mutex> lock(keptLock());
        // The list is taken out under the lock and run outside it, since a release that itself
        // calls releaseLater would otherwise lock the same mutex twice.
        releases.swap(kept());
    }
    for (std::function<void()>& release : releases)
        release();
}

} // namespace ProcessEndRelease
} // namespace TaskRunner
} // namespace Vel
