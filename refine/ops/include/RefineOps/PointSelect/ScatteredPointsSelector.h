#pragma once

// Scattered point layers thinned by the scattered-point kernel: the
// distinct positions of all source layers (a position an earlier point
// holds is skipped) go to the kernel with their layer's weight, the kernel
// selects by its style and rate, and every selected point is written into
// the output of its layer as a copy of its own feature with the point as
// geometry. Call order: buildScatteredPoints, process, exportResultData.
//
// Layers are shared, never owned; null entries keep their place and are
// skipped. The kernel is the object's own, so the object is not copied.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace RefineKernel {
class ScatteredPointsSelect;
}

namespace RefineOps {

class ScatteredPointsSelector {
public:
    static ScatteredPointsSelector* create();
    static void destroy(ScatteredPointsSelector*& object);

    ScatteredPointsSelector();
    ~ScatteredPointsSelector();
    ScatteredPointsSelector(const ScatteredPointsSelector&) = delete;
    ScatteredPointsSelector& operator=(const ScatteredPointsSelector&) = delete;

    void addSourceLayer(StoreCore::DataStore* store) { m_sourceLayers.push_back(store); }
    void addOutputLayer(StoreCore::DataStore* store) { m_outputLayers.push_back(store); }
    // Pair k belongs to source layer k; its second value is the weight of
    // the layer's points (a layer without a pair weighs 0).
    void setPrior(std::size_t first, std::size_t weight) { m_priors.emplace_back(first, weight); }
    void setSelectRate(double rate);
    // Styles 0 to 8; any other value keeps the style set before.
    void setSelectStyle(std::size_t style);

    // Feeds the points of every source layer, each read from its start.
    void buildScatteredPoints();
    void process();
    // Writes the selected points. False, with the reason in
    // StoreCore::LastError, when a feature cannot be written.
    bool exportResultData();

    // Empties the layer lists, the prior pairs and the kernel.
    void reset();

private:
    std::unique_ptr<RefineKernel::ScatteredPointsSelect> m_kernel;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sourceLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputLayers;
    std::vector<std::pair<std::size_t, std::size_t>> m_priors;
    // The FID of point j of layer k: the kernel carries j.
    std::vector<std::vector<int>> m_pointFids;
};

} // namespace RefineOps
} // namespace Vel
