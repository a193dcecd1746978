#pragma once

// Inputs and outputs of the contour steps. An input layer is released on
// every path out of a step. An output layer is written under a temporary
// name beside its final one and moved into place by commit once it is
// complete and released; otherwise it is removed, and an old layer of the
// final name stays as it was.

#include <StoreCore/DataStore.h>
#include <StoreTools/StagedOutput.h>

#include <string>

namespace Vel {
namespace IsolineKernel {

// The path with "/" separators; false (reason set) for an empty path or one
// with a drive letter, which names nothing here.
bool normalizeLayerPath(const char* path, std::string& normalized, std::string& reason);

// Drops the attribute and spatial filters of the store and starts reading
// from its first feature.
void clearFilters(StoreCore::DataStore* store);

class InputLayer {
public:
    InputLayer() = default;
    explicit InputLayer(StoreCore::DataStore* store) : m_store(store) {}
    ~InputLayer();
    InputLayer(const InputLayer&) = delete;
    InputLayer& operator=(const InputLayer&) = delete;

    StoreCore::DataStore* get() const { return m_store; }
    StoreCore::DataStore* operator->() const { return m_store; }
    explicit operator bool() const { return m_store != nullptr; }
    void reset(StoreCore::DataStore* store);

private:
    StoreCore::DataStore* m_store = nullptr;
};

class OutputLayer {
public:
    OutputLayer() = default;
    ~OutputLayer();
    OutputLayer(const OutputLayer&) = delete;
    OutputLayer& operator=(const OutputLayer&) = delete;

    // Stages the final path; false (reason set) when it cannot be staged.
    bool stage(const std::string& finalPath, std::string& reason);
    // Where the layer is to be created.
    const std::string& stagedPath() const { return m_stagedPath; }
    void adopt(StoreCore::DataStore* store) { m_store = store; }
    StoreCore::DataStore* get() const { return m_store; }
    StoreCore::DataStore* operator->() const { return m_store; }

    // Resets reading, releases the store and moves the layer into place;
    // false (reason set) when the release reports a failed write or the move
    // fails.
    bool commit(std::string& reason);

private:
    StoreTools::StagedOutput m_staging;
    std::string m_stagedPath;
    StoreCore::DataStore* m_store = nullptr;
};

} // namespace IsolineKernel
} // namespace Vel
