/*
 * Holds a mission's input and output stores by position, with one staging group per position. A
 * finished pair leaves the set and its output is committed or abandoned; whatever remains is
 * released and its staging abandoned by releaseAll, at the latest in the destructor.
 */
#include <TaskRunner/MissionStoreSet.h>

#include <StoreTools/StagedOutput.h>
#include <StoreCore/LastError.h>
#include <StoreCore/WriteFailures.h>

namespace Vel {
namespace TaskRunner {

MissionStoreSet::MissionStoreSet() = default;

MissionStoreSet::~MissionStoreSet()
{
    releaseAll();
}

StoreCore::DataStore* MissionStoreSet::input(size_t i) const
{
    return i < m_inputs.size() ? m_inputs[i] : nullptr;
}

StoreCore::DataStore* MissionStoreSet::output(size_t i) const
{
    return i < m_outputs.size() ? m_outputs[i] : nullptr;
}

bool MissionStoreSet::anyInput() const
{
    for (StoreCore::DataStore* store : m_inputs) {
        if (store != nullptr)
            return true;
    }
    return false;
}

// Groups are created on first use and held by pointer, so a reference given out earlier stays
// valid when the vector grows.
StoreTools::StagedOutput& MissionStoreSet::staging(size_t i)
{
    if (m_staging.size() <= i)
        m_staging.resize(i + 1);
    if (m_staging[i] == nullptr)
        m_staging[i] = std::make_unique<StoreTools::StagedOutput>();
    return *m_staging[i];
}

bool MissionStoreSet::finishPair(size_t i, bool succeeded)
{
    StoreCore::DataStore* in = input(i);
    StoreCore::DataStore* out = output(i);
    // The slots are emptied before the stores are released, otherwise releaseAll would release
    // them again.
    if (i < m_inputs.size())
        m_inputs[i] = nullptr;
    if (i < m_outputs.size())
        m_outputs[i] = nullptr;
    // The count is taken beforehand: if it has changed afterwards, a failed write is the cause,
    // otherwise the staging group's own error is reported.
    const unsigned long long failures = StoreCore::WriteFailures::total();
    const bool finished = finishMissionOutput(in, out, staging(i), succeeded);
    if (succeeded && !finished) {
        m_lastError = StoreCore::WriteFailures::total() != failures
            ? "the output cannot be saved: " + StoreCore::LastError::text()
            : staging(i).lastError();
    }
    return finished;
}

void MissionStoreSet::releaseAll()
{
    for (StoreCore::DataStore*& store : m_inputs) {
        releaseDataStore(store);
        store = nullptr;
    }
    for (StoreCore::DataStore*& store : m_outputs) {
        releaseDataStore(store);
        store = nullptr;
    }
    m_inputs.clear();
    m_outputs.clear();
    // Only released stores let their outputs go.
    for (std::unique_ptr<StoreTools::StagedOutput>& group : m_staging) {
        if (group != nullptr)
            group->abandon();
    }
    m_staging.clear();
}

} // namespace TaskRunner
} // namespace Vel
