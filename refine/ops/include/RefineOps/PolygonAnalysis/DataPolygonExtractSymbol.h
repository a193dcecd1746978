#pragma once

// Symbol points placed in every polygon part of every feature of the
// source layers by the symbol extraction kernel, each a point feature with
// the feature's values; the face polygons they were placed in go, when
// polygon output layers are given, to those. Source i writes into output
// min(i, outputs - 1), for points and polygons alike.
//
// process answers nothing: a refused write stops the run with the reason
// in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace RefineKernel {
class PolygonExtractSymbol;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataPolygonExtractSymbol {
public:
    static DataPolygonExtractSymbol* create();
    static void destroy(DataPolygonExtractSymbol*& op);

    DataPolygonExtractSymbol();
    ~DataPolygonExtractSymbol();
    DataPolygonExtractSymbol(const DataPolygonExtractSymbol&) = delete;
    DataPolygonExtractSymbol& operator=(const DataPolygonExtractSymbol&) = delete;

    // A null store is ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    void addPolygonOutputLayer(StoreCore::DataStore* store);

    void setSymbolSize(double value);
    void setSeparationX(double value);
    void setSeparationY(double value);
    void setOffset(double value);
    void setBranchAreaEpsilon(double value);
    void setBranchLengthEpsilon(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setSymbolStyle(unsigned char value);
    void setModeStyle(unsigned char value);

    // Empties the three lists and resets the kernel.
    void reset();
    // LastError is cleared first and holds the reason afterwards when a
    // write was refused.
    void process();

private:
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygonOutputs;
    KernelPtr<RefineKernel::PolygonExtractSymbol> m_kernel;
};

} // namespace RefineOps
} // namespace Vel
