#include <TaskRunner/MissionStoreSet.h>

namespace Vel {
namespace TaskRunner {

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

void MissionStoreSet::finishPair(size_t i, bool succeeded)
{
    StoreCore::DataStore* in = input(i);
    StoreCore::DataStore* out = output(i);
    if (in == nullptr && out == nullptr)
        return;
    finishSameFileOutput(in, out, succeeded);
    if (i < m_inputs.size())
        m_inputs[i] = nullptr;
    if (i < m_outputs.size())
        m_outputs[i] = nullptr;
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
}

} // namespace TaskRunner
} // namespace Vel
