#pragma once

// Polygon entities (roads or rivers mapped as areas) turned into their two
// border lines by the double-polyline kernel, each result written with the
// attributes of its source feature; a polygon the kernel cannot split goes,
// whole, to the error layer paired with its destination. A multi-polygon is
// split member by member and reaches the error layer once, however many of
// its members fail.
//
// Sources pair with destinations by the limited rule: one destination
// takes every source, otherwise source i writes into destination i and
// sources beyond the destinations are not handled. Layers are the caller's.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace RefineKernel {
class EntityDoublePolyline;
}

namespace RefineOps {

class DataEntityDoublePolyline {
public:
    static DataEntityDoublePolyline* create();
    static void destroy(DataEntityDoublePolyline*& operation);

    DataEntityDoublePolyline();
    ~DataEntityDoublePolyline();
    DataEntityDoublePolyline(const DataEntityDoublePolyline&) = delete;
    DataEntityDoublePolyline& operator=(const DataEntityDoublePolyline&) = delete;

    // These append, a null store included (its pair is skipped).
    void addSourceLayer(StoreCore::DataStore* store) { m_sources.push_back(store); }
    void addDstLayer(StoreCore::DataStore* store) { m_destinations.push_back(store); }
    void addDstErrLayer(StoreCore::DataStore* store) { m_errors.push_back(store); }

    // The kernel's settings.
    void setTrustDistanceEpsilon(double value);
    void setDensityScale(double value);
    void setDensityThreshold(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    void setConsiderDirectNeighbor(bool value);
    void setTinyAreaScale(double value);
    void addPairAngleEpsilon(double low, double high);
    void setClockwiseType(std::size_t value);
    void setIsSkeletonByFirstPoint(bool value);
    void setIsResultByFirstPoint(bool value);
    void setModeStyle(unsigned char value);
    void setMaxWidth(double value);
    void setSkeletonLineLengthRate(double value);

    // Resets the kernel only; the layer lists stay.
    void reset();

    // False without a source or destination layer, or when a layer cannot
    // be read or refuses a feature (the reason in StoreCore::LastError).
    bool process();

private:
    bool processPair(StoreCore::DataStore* source, StoreCore::DataStore* destination, StoreCore::DataStore* error);

    KernelPtr<RefineKernel::EntityDoublePolyline> m_kernel;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_destinations;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_errors;
};

} // namespace RefineOps
} // namespace Vel
