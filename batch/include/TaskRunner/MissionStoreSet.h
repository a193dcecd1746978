#pragma once

#include <TaskRunner/MissionStores.h>

namespace Vel {
namespace TaskRunner {

// The stores one mission handler holds: its inputs and outputs in document
// order, output i paired with input i. Whatever is still held when the set
// goes is released, so every path out of a handler lets its stores go.
class MissionStoreSet {
public:
    MissionStoreSet() = default;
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

    // Releases pair i and, when the pair's run succeeded, lets a same-file
    // output take its input's place; both entries become null.
    void finishPair(size_t i, bool succeeded);
    // Releases every store still held; the lists are emptied.
    void releaseAll();

private:
    DataStoreList m_inputs;
    DataStoreList m_outputs;
};

} // namespace TaskRunner
} // namespace Vel
