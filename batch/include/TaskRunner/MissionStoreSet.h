#pragma once

#include <TaskRunner/MissionStores.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

// The stores one mission handler holds: its inputs and outputs in document
// order, output i paired with input i, each output staged in a group of its
// own (created under a temporary name, moved into place when its pair
// succeeds). Whatever is still held when the set goes is released and every
// output not committed is removed, so every path out of a handler lets its
// stores go and leaves the old outputs as they were.
class MissionStoreSet {
public:
    MissionStoreSet();
    ~MissionStoreSet();
    MissionStoreSet(const MissionStoreSet&) = delete;
    MissionStoreSet& operator=(const MissionStoreSet&) = delete;

    DataStoreList& inputs() { return m_inputs; }
    DataStoreList& outputs() { return m_outputs; }

    // Input i, or null beyond the list; output i likewise.
    StoreCore::DataStore* input(size_t i) const;
    StoreCore::DataStore* output(size_t i) const;
    // Whether some input is not null.
    bool anyInput() const;

    // The staging group of output i (made on first use); create output i
    // through it (createMissionOutputStore).
    StoreTools::StagedOutput& staging(size_t i);

    // Releases pair i and, when the pair's run succeeded, moves its output
    // into place (over its input for a same-file output); otherwise the
    // output is removed. Both entries become null. True when the pair
    // succeeded and its output is in place; lastError tells why a commit
    // failed.
    bool finishPair(size_t i, bool succeeded);
    // Releases every store still held and removes every output not
    // committed; the lists are emptied.
    void releaseAll();

    const std::string& lastError() const { return m_lastError; }

private:
    DataStoreList m_inputs;
    DataStoreList m_outputs;
    std::vector<std::unique_ptr<StoreTools::StagedOutput>> m_staging;
    std::string m_lastError;
};

} // namespace TaskRunner
} // namespace Vel
