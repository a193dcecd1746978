#pragma once

// The run both skeleton operators share, over the kernel type: each
// polygon feature triangulated alone (or, for the optimiser, every feature
// at once), the kernel run on the triangulation, the skeleton lines written
// with the feature's values into the output paired by the clamped rule, the
// triangulator's cleaned sources into the optimised-source layer of the
// same rule, and every triangle into the Delaunay layer when one is set.
//
// The optimiser without a constraint layer first tries the rectangle short
// cut: a hole-free polygon filling more than the area ratio of its minimum
// box gets the box's centre line along its long side, clipped to it.
//
// Values go into the outputs by field name. Stores are the caller's.
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace CartoKernel {
class TriangleGenerate;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

template <class Kernel>
class SkeletonOperatorT {
public:
    SkeletonOperatorT();
    ~SkeletonOperatorT();
    SkeletonOperatorT(const SkeletonOperatorT&) = delete;
    SkeletonOperatorT& operator=(const SkeletonOperatorT&) = delete;

    // Null stores are ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    void addOptimizeSourceLayer(StoreCore::DataStore* store);
    void setConstraintLayer(StoreCore::DataStore* store) { m_constraint = store; }
    void setDelaunayLayer(StoreCore::DataStore* store) { m_delaunay = store; }

    // To the triangulator.
    void setDensityScale(double value);
    void setDensityThreshold(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    // To the kernel.
    void setModeStyle(unsigned char value) { m_kernel->setModeStyle(value); }
    void setCrossLength(double value) { m_kernel->setCrossLength(value); }
    void setTShapeLength(double value) { m_kernel->setTShapeLength(value); }
    void setFuzzyTolerance(double value) { m_kernel->setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_kernel->setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_kernel->setRedundancyVertexTolerance(value); }

    // The box centre line of a hole-free polygon that fills more than the
    // area ratio of its minimum box (the caller's); null otherwise.
    Geometries::Geometry* dealMinRect(const Geometries::Geometry* geometry) const;

    // Empties the layer lists, clears the constraint and Delaunay layers and
    // resets the kernel and the triangulator; the single-entity flag and
    // the area ratio stay.
    void reset();

    Kernel& kernel() { return *m_kernel; }

protected:
    bool run();

    bool m_singleEntity = true;
    double m_minRectAreaRatio = 0;

private:
    bool runFeatureByFeature();
    bool runWholeLayers();
    // Triangulates what was added, exports the triangles and runs the
    // kernel; the kernel's lines stay until its reset.
    bool triangulateAndRun(bool insideSplit, bool inPolygon);
    bool rectangleShortCut(StoreCore::Feature& feature, StoreCore::DataStore* output, bool& written);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_optimizeSources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    StoreCore::DataStore* m_constraint = nullptr;
    StoreCore::DataStore* m_delaunay = nullptr;
    KernelPtr<Kernel> m_kernel;
    KernelPtr<CartoKernel::TriangleGenerate> m_triangles;
};

} // namespace RefineOps
} // namespace Vel
