#pragma once

// The run both skeleton repair operators share, over the kernel type:
// polygon by polygon (each single part of each feature of each polygon
// layer), the skeleton lines of every source line layer that meet the part
// are handed to the kernel with the polygon, and the kernel's repaired
// lines are written with the values of the lines they came from into the
// result layer of their source layer (result k for source k). A line that
// meets several polygons is repaired and written once for each; a line
// that meets none is copied unchanged into its result layer.
//
// A part no line meets goes to the no-intersect layer, a part whose repair
// failed to the no-in-line layer, when those are set.
//
// The repair operator takes a branch length and a branch-iteration switch
// per polygon layer, the extension operator a buffer length; layers without
// an entry run on the kernel's values as they stood when process began.
// The extension operator also takes restrict lines meeting the part (or its
// outward search buffer under process-mode bit 4).
//
// Values go into the outputs by field name. Stores are the caller's.
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace CartoKernel {
class GeometryUtilBufferNormalize;
}

namespace RefineOps {

template <class Kernel>
class SkeletonRepairOperatorT {
public:
    SkeletonRepairOperatorT();
    ~SkeletonRepairOperatorT();
    SkeletonRepairOperatorT(const SkeletonRepairOperatorT&) = delete;
    SkeletonRepairOperatorT& operator=(const SkeletonRepairOperatorT&) = delete;

    // Null stores are ignored.
    void addSrcLineDataStore(StoreCore::DataStore* store);
    void addPolygonDataStore(StoreCore::DataStore* store);
    void addResLineDataStore(StoreCore::DataStore* store);
    void setNoIntersectPolygonDataStore(StoreCore::DataStore* store) { m_noIntersect = store; }
    // Replaces the layer set before.
    void addNoInLinePolygonDataStore(StoreCore::DataStore* store) { m_noInLine = store; }
    // A store already listed keeps its first value; null is ignored.
    void addPolygonDataStoreBranchLength(StoreCore::DataStore* store, double value);
    void addPolygonDataStoreBranchIterator(StoreCore::DataStore* store, bool value);

    void setFuzzyTolerance(double value) { m_kernel->setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_kernel->setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_kernel->setRedundancyVertexTolerance(value); }
    void setProcessMode(unsigned char value) { m_kernel->setProcessMode(value); }

    // Empties every layer list and both per-layer maps and resets the
    // kernel; the two report layers and the extension buffer stay.
    void reset();

    // False (nothing written) without source line or polygon layers, or
    // with a number of result layers other than that of the source line
    // layers; false too when a layer refused a feature.
    bool process();

    Kernel& kernel() { return *m_kernel; }

protected:
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_restricts;
    double m_outExtendBuffer = 0;

private:
    struct Collected;
    bool processPart(const StoreCore::Feature& polygon, const Geometries::Geometry* part, int layerId,
                     std::vector<StoreCore::StoreCoreVectorT<int>>& handled);
    bool collectLines(const Geometries::Geometry* area, Collected& collected,
                      std::vector<StoreCore::StoreCoreVectorT<int>>& handled);
    bool writeResults(Collected& collected);
    bool reportPolygon(StoreCore::DataStore* layer, const StoreCore::Feature& polygon,
                       const Geometries::Geometry* part);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygons;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::DataStore* m_noIntersect = nullptr;
    StoreCore::DataStore* m_noInLine = nullptr;
    // In the order the stores were added: a store's first entry counts.
    std::vector<std::pair<StoreCore::DataStore*, double>> m_branchLengths;
    std::vector<std::pair<StoreCore::DataStore*, bool>> m_branchIterators;
    KernelPtr<Kernel> m_kernel;
    // The extension's buffer builder during a run (the run owns it).
    CartoKernel::GeometryUtilBufferNormalize* m_searchBuffer = nullptr;
};

} // namespace RefineOps
} // namespace Vel
