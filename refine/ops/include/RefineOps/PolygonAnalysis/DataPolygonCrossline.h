#pragma once

// The cross lines of every polygon of the source layers, found by the
// cross-line kernel, each written as a line feature with its polygon's
// values. A feature with a polygon that gives no line is written whole to
// the error layer, once however many of its parts fail.
//
// With one destination every source writes into it; with several, source
// i writes into destination i and only as many sources as destinations
// are processed. The error layer follows the destination's index, clamped
// to the error list. process answers nothing: a refused write stops the
// run with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace RefineKernel {
class PolygonCrossline;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataPolygonCrossline {
public:
    static DataPolygonCrossline* create();
    static void destroy(DataPolygonCrossline*& op);

    DataPolygonCrossline();
    ~DataPolygonCrossline();
    DataPolygonCrossline(const DataPolygonCrossline&) = delete;
    DataPolygonCrossline& operator=(const DataPolygonCrossline&) = delete;

    // Null entries keep their place; a pass with a null source or
    // destination is skipped.
    void addSourceLayer(StoreCore::DataStore* store) { m_sources.push_back(store); }
    void addDstLayer(StoreCore::DataStore* store) { m_destinations.push_back(store); }
    void addDstErrLayer(StoreCore::DataStore* store) { m_errors.push_back(store); }

    void setDensityScale(double value);
    void setDensityThreshold(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    void setConsiderDirectNeighbor(bool value);
    void setTinyAreaScale(double value);
    void setIsBeginByFirstPoint(bool value);

    // Resets the kernel only; the layer lists stay.
    void reset();
    // LastError is cleared first and holds the reason afterwards when a
    // write was refused.
    void process();

private:
    KernelPtr<RefineKernel::PolygonCrossline> m_kernel;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_destinations;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_errors;
};

} // namespace RefineOps
} // namespace Vel
