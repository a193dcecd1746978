#pragma once

#include <functional>

namespace Vel {
namespace TaskRunner {

// Memory a mission held only for itself (a topology of a million entities,
// say) takes a while to hand back piece by piece; when the process ends
// right after the run, the system takes it back whole. The taskrunner
// command says so before its run; everywhere else releases run at once.
namespace ProcessEndRelease {

// Whether the process ends once the current run of missions ends.
void setProcessEndsAfterRun(bool ends);

// Runs release now, or, while the process ends after the run, keeps it
// until the next mission starts (releaseKept), so that missions of one run
// do not pile up memory. What is still kept when the process ends is never
// run. release must only free memory: files and stores are closed by the
// mission itself.
void releaseLater(std::function<void()> release);

// Runs the releases kept so far, oldest first.
void releaseKept();

} // namespace ProcessEndRelease
} // namespace TaskRunner
} // namespace Vel
