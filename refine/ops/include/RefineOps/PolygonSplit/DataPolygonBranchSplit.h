#pragma once

// Polygons split into branch pieces along the skeleton lines that meet
// them: for every single polygon of every polygon layer, a planar topology
// of the lines meeting it (arc name ids from the name fields) goes with
// the polygon to the branch split kernel, and every piece is written with
// the polygon feature's values (by field name) into the result layer of
// its polygon layer. A polygon the kernel cannot split is written whole.
//
// Stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <CartoKernel/split/PolygonBranchSplit.h>
#include <OverlayOps/DataSpatialCheck.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class DataPolygonBranchSplit {
public:
    static DataPolygonBranchSplit* create();
    static void destroy(DataPolygonBranchSplit*& op);

    DataPolygonBranchSplit() = default;
    ~DataPolygonBranchSplit();
    DataPolygonBranchSplit(const DataPolygonBranchSplit&) = delete;
    DataPolygonBranchSplit& operator=(const DataPolygonBranchSplit&) = delete;

    // Null is ignored.
    void addLineLayer(StoreCore::DataStore* store);
    void addPolygonLayer(StoreCore::DataStore* store);
    // Null is kept: its polygon layer's pieces are dropped.
    void addResultLayer(StoreCore::DataStore* store) { m_results.push_back(store); }
    // Empty and null names are ignored; names are used as given.
    void addNameFields(const char* name);

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    // Kept for the mission's form of the call; the split does not read it.
    void setLengthRatio(double value) { m_lengthRatio = value; }

    // Empties the layer lists and the name fields, the topology builder's
    // stores and topology, and resets the kernel; the settings stay.
    void reset();

    // False (nothing written) without line or polygon layers, or with a
    // number of result layers other than that of the polygon layers; false
    // too when a topology cannot be built or a layer refused a feature.
    bool process() { return processWithPolygon(); }
    bool processWithPolygon();

private:
    bool buildSkeletonTopology(const Geometries::Geometry* polygon);
    bool splitPolygon(const StoreCore::Feature& feature, const Geometries::Geometry* polygon,
                      StoreCore::DataStore* result);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lines;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygons;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    KernelPtr<OverlayOps::DataSpatialCheck> m_builder;
    double m_lengthRatio = 0;
    KernelPtr<CartoKernel::PolygonBranchSplit> m_kernel;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    std::vector<std::string> m_nameFields;
    double m_bufferDistance = 0;
};

} // namespace RefineOps
} // namespace Vel
