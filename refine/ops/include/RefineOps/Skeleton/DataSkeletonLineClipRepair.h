#pragma once

// Skeleton lines repaired where they leave their polygons: for each single
// polygon of each polygon layer, the lines meeting it (the plain
// intersection test with a length ratio of 0, otherwise the overlap-length
// test at that ratio) go with the polygon to the clip repair kernel, and
// the arcs of the kernel's topology are written with the values of their
// source lines into the result layer of their line layer (result k for
// line layer k). Outside arcs the kernel left whose line still runs along
// some polygon (overlap-length test at the ratio, 0.01 for a ratio not
// above 0) are left out. A line that meets several polygons is written
// once for each; a line that meets none is copied unchanged.
//
// Values go into the outputs by field name. Stores are the caller's.
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/Skeleton/SkeletonLineClipRepair.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <memory>
#include <utility>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class DataSkeletonLineClipRepair {
public:
    static DataSkeletonLineClipRepair* create();
    static void destroy(DataSkeletonLineClipRepair*& op);

    DataSkeletonLineClipRepair() = default;
    ~DataSkeletonLineClipRepair();
    DataSkeletonLineClipRepair(const DataSkeletonLineClipRepair&) = delete;
    DataSkeletonLineClipRepair& operator=(const DataSkeletonLineClipRepair&) = delete;

    // Null is ignored.
    void addLineLayer(StoreCore::DataStore* store);
    void addPolygonLayer(StoreCore::DataStore* store);
    // Null is kept: its line layer's output is dropped.
    void addResultLayer(StoreCore::DataStore* store) { m_results.push_back(store); }

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }

    // Empties the three lists and resets the kernel; the settings stay.
    void reset();

    // False (nothing written) without line or polygon layers, or with a
    // number of result layers other than that of the line layers; false too
    // when a layer refused a feature.
    bool process();

private:
    using FeaturePtr = std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)>;
    using KeptLines = std::map<std::pair<int, int>, FeaturePtr>;

    bool processPolygon(const StoreCore::Feature& polygon, const Geometries::Geometry* part, int layerId,
                        std::vector<StoreCore::StoreCoreVectorT<int>>& handled);
    void chooseArcs(Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& chosen);
    bool writeArcs(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, const KeptLines& kept);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lines;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygons;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    // 0 until set: the plain intersection test.
    double m_lengthRatio = 0;
    KernelPtr<RefineKernel::SkeletonLineClipRepair> m_kernel;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    double m_bufferDistance = 0;
};

} // namespace RefineOps
} // namespace Vel
