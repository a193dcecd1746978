#pragma once

// What the selectors that pick one point near each restricting point or
// grid node share: the representative points of every source layer with
// the FIDs they stand for, an index over each layer's points, the points
// of a square ranked, the positions picked, and the picked features
// written into the outputs paired with their sources.

#include <Algorithm/index/RTree.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

struct PointPickCandidate {
    std::size_t layer;
    std::size_t position;
    double key1;
    double key2;
};

class PointPickLayers {
public:
    struct Layer {
        std::vector<double> xs;
        std::vector<double> ys;
        std::vector<int> fids;
        // One value a point, only when the layer has the priority field.
        std::vector<double> values;
        bool hasValues = false;
        std::unique_ptr<Algorithm::RTree<int>> tree;
        std::set<std::size_t> picked;
    };

    // Reads the points of every source layer (null layers give none); with
    // a priority field name, each point also carries its feature's value
    // (-1 for a text that is empty or no number).
    void collect(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources, const char* priorField);

    std::size_t pointCount() const;
    std::vector<Layer>& layers() { return m_layers; }

    // The positions of the layer's points in the square around (x, y),
    // ascending, so that equal keys keep the order of reading.
    void pointsInSquare(std::size_t layer, double x, double y, double half, std::vector<int>& out) const;

    // The candidate ranked first after sorting by key 1 and key 2, both
    // ascending (stable); with descending, key 1 descending then key 2
    // ascending. Its position joins its layer's picks.
    void pickFirst(std::vector<PointPickCandidate>& candidates, bool descending);

    // The picked features of source k into output k (the picks of sources
    // without an output are not written), a multi-part feature as the
    // member its point meets. False with the reason when a write fails.
    bool writePicks(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& outputs) const;

private:
    std::vector<Layer> m_layers;
};

} // namespace RefineOps
} // namespace Vel
