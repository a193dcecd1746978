#pragma once

// Moves the point symbols of several point layers apart. Every distinct
// point of every source layer becomes a label with its layer's symbol box,
// priority and remove radius; the point conflict kernel moves overlapping
// labels within their radius or hides them; every point is then written at
// its final position to the visible or the invisible output of its layer,
// with its source attributes.
//
// Life cycle: create, the adders and setters (one symbol size, priority and
// remove radius a source layer, matched to the source layers by position),
// buildPointLabel, dealProcess, exportResultData, destroy. Source layer n
// has layer index n; visible output n (and invisible output n, when given)
// pairs with it.
//
// Of several points at one coordinate only the first met (the earlier
// layer, within it the first feature read) gets a label; the points of
// other features there are written hidden at that position, so no feature
// is lost. A feature's own repeated coordinate (a ring's closing vertex)
// gives nothing more.
//
// Nothing is printed; buildPointLabel and exportResultData answer false with
// the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace RefineKernel {
class PointConflictSolve;
}

namespace RefineOps {

class PointConflictSolver {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    PointConflictSolver();
    ~PointConflictSolver();
    // The solver owns its kernel: one owner.
    PointConflictSolver(const PointConflictSolver&) = delete;
    PointConflictSolver& operator=(const PointConflictSolver&) = delete;

    static PointConflictSolver* create();
    static void destroy(PointConflictSolver*& solver);

    // Appended in order; a null source layer keeps its position and is
    // skipped.
    void addSourceLayer(StoreCore::DataStore* store);
    void addVisibleOutputLayer(StoreCore::DataStore* store);
    void addInvisibleOutputLayer(StoreCore::DataStore* store);
    // Ground units. Each call appends an entry; the n-th entry belongs to the
    // n-th source layer whatever store it names.
    void setSymbolSize(StoreCore::DataStore* store, double width, double height);
    void setPrior(StoreCore::DataStore* store, double prior);
    void setRemoveRadius(StoreCore::DataStore* store, double radius);

    // Empties the kernel and hands it one label a distinct point. True with
    // nothing done without a source or a visible output layer; false, with
    // nothing handed over, when a parameter list or the visible outputs are
    // shorter than the source layers or the invisible outputs are neither
    // empty nor as many.
    bool buildPointLabel();
    void dealProcess();
    // Writes every point read by buildPointLabel; false when a feature
    // cannot be fetched or written, or an output layer is missing.
    bool exportResultData();

    // Empties the layer and parameter lists, the labels and the kernel.
    void reset();

    const StoreList& getSourceLayers() const { return m_sourceLayers; }

private:
    struct SymbolSize {
        StoreCore::DataStore* store;
        double width;
        double height;
    };
    using StoreValue = std::pair<StoreCore::DataStore*, double>;
    // One point to write: a settled label, or a point whose coordinate an
    // earlier point took (hidden, at its own position).
    struct OutputPoint {
        std::uint16_t layer;
        std::int32_t id;
        double x;
        double y;
        bool visible;
    };

    bool writeLayer(std::size_t layer, const std::vector<OutputPoint>& points, std::size_t begin,
                    std::size_t end);

    StoreList m_sourceLayers;
    StoreList m_visibleLayers;
    StoreList m_invisibleLayers;
    RefineKernel::PointConflictSolve* m_kernel;
    std::vector<SymbolSize> m_symbolSizes;
    std::vector<StoreValue> m_priors;
    std::vector<StoreValue> m_removeRadii;
    std::vector<OutputPoint> m_taken;
};

} // namespace RefineOps
} // namespace Vel
