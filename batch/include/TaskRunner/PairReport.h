#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

// How a mission of input/output pairs reports them: each pair that was not
// written gets a cause line naming its position, its input and output as the
// mission file writes them, and why; a count closes when any failed. A pair
// whose input did not open is not counted: the input's own line says so.
class PairReport {
public:
    void written() { ++m_written; }
    // Pair `position` (from 0) was not written, for `why` (empty: unknown).
    void failed(size_t position, const MissionElement* input, const MissionElement* output, const std::string& why);

    size_t writtenCount() const { return m_written; }
    size_t failedCount() const { return m_failures.size(); }

    // Logs the pairs that were not written and gives the mission's outcome:
    // with everyPair, true only when every pair that ran was written,
    // otherwise when one was. A mission that fails has its cause in
    // LastError: the one pair's own line when it was the only one, else the
    // count; noPair when no pair ran at all.
    bool close(bool everyPair, const std::string& noPair);

private:
    size_t m_written = 0;
    std::vector<std::string> m_failures;
};

} // namespace TaskRunner
} // namespace Vel
