#pragma once

// Polygon boundaries made to follow the lines that run along them: for
// every part of every polygon the lines of the line layers lying along it
// (inside its buffer when a buffer distance is set) are handed one after
// the other to the boundary-replace kernel, each accepted replacement
// becoming the polygon the next line changes. Each part is written with its
// feature's values into the result layer of its polygon layer (the last
// result layer for polygon layers beyond them); with process-mode flag 4 a
// replacement is accepted only when every other line along the new boundary
// was used already, and the used line parts go into the result line layer.
//
// Without line layers the polygon layers are copied into their result
// layers as they are. Failures (no result or polygon layer, a refused
// write) answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace RefineKernel {
class PolygonBoundaryReplace;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataPolygonBoundaryReplace {
public:
    // Mode flag: a replacement must not run along a line not yet used.
    static constexpr unsigned char kModeUsedLinesOnly = 0x04;

    static DataPolygonBoundaryReplace* create();
    static void destroy(DataPolygonBoundaryReplace*& op);

    DataPolygonBoundaryReplace() = default;
    ~DataPolygonBoundaryReplace();
    DataPolygonBoundaryReplace(const DataPolygonBoundaryReplace&) = delete;
    DataPolygonBoundaryReplace& operator=(const DataPolygonBoundaryReplace&) = delete;

    // A null store is ignored, but for result layers, which keep their place.
    void addLineLayer(StoreCore::DataStore* store);
    void addPolygonLayer(StoreCore::DataStore* store);
    void addRestrictPointLayer(StoreCore::DataStore* store);
    void addResultLayer(StoreCore::DataStore* store) { m_results.push_back(store); }
    void setResultLineLayer(StoreCore::DataStore* store) { m_resultLine = store; }

    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    // Radians.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void setDistanceRatio(double value) { m_distanceRatio = value; }
    void setProcessMode(unsigned char value) { m_processMode = value; }
    void setBreakLengthEpsilon(double value) { m_breakLengthEpsilon = value; }
    void setBreakAngleEpsilon(double value) { m_breakAngleEpsilon = value; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setSmoothLengthEpsilon(double value) { m_smoothLengthEpsilon = value; }
    void setSmoothPointCount(std::uint64_t value) { m_smoothPointCount = value; }

    // Empties the four lists and resets the kernel.
    void reset();

    bool process();

private:
    bool processLayer(StoreCore::DataStore* polygonLayer, std::size_t layerIndex);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lines;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygons;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_restrictPoints;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::DataStore* m_resultLine = nullptr;
    double m_bufferDistance = 0;
    double m_lengthEpsilon = 0;
    double m_angleEpsilon = 0;
    double m_distanceRatio = 5.0;
    unsigned char m_processMode = 0;
    double m_breakLengthEpsilon = 0;
    double m_breakAngleEpsilon = 0;
    double m_areaRatio = 0.5;
    double m_lengthRatio = 0.5;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    KernelPtr<RefineKernel::PolygonBoundaryReplace> m_kernel;
    double m_smoothLengthEpsilon = 0;
    std::uint64_t m_smoothPointCount = 0;
};

} // namespace RefineOps
} // namespace Vel
