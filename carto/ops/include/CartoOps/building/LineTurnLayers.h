#pragma once

// The three layers a line-turning operator borrows (building lines against
// roads, skeleton lines against polygons).

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

// The layers of a line-turning operator: the lines turned, the layer whose
// segments give the directions, and the result. The first two setters keep
// the layer they hold when given null; the result may be cleared.
struct LineTurnLayers {
    StoreCore::DataStore* lines = nullptr;
    StoreCore::DataStore* reference = nullptr;
    StoreCore::DataStore* result = nullptr;

    void setLines(StoreCore::DataStore* store)
    {
        if (store != nullptr)
            lines = store;
    }
    void setReference(StoreCore::DataStore* store)
    {
        if (store != nullptr)
            reference = store;
    }
    void reset() { lines = reference = result = nullptr; }
    // False, with the reason left for the operation, unless the three are
    // set and the lines are a layer of line strings or multi-line strings.
    bool check(const char* operation) const;
};

} // namespace CartoKernel
} // namespace Vel
