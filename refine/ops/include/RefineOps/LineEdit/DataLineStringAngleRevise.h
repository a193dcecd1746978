#pragma once

// Near-right (or near-reference) corners made exact, line by line: every
// line and every part of a multi line of the source layers goes through the
// angle revision kernel on its own, and is written with its source values
// into its result layer. With one result layer every source writes into it;
// with several, source i writes into result i and the sources beyond the
// results are not read. Features of other geometry types are not written.
// The error layers only have their index upkeep paused while their source
// runs; nothing is written into them.
//
// Every parameter lives in the kernel; the setters forward at once.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace RefineKernel {
class LineStringAngleRevise;
}
namespace RefineOps {

class DataLineStringAngleRevise {
public:
    DataLineStringAngleRevise();
    ~DataLineStringAngleRevise();
    DataLineStringAngleRevise(const DataLineStringAngleRevise&) = delete;
    DataLineStringAngleRevise& operator=(const DataLineStringAngleRevise&) = delete;

    static DataLineStringAngleRevise* create();
    static void destroy(DataLineStringAngleRevise*& op);

    // Resets the kernel; the layer lists stay.
    void reset();

    // Null entries keep their place; the run skips them.
    void addSourceLayer(StoreCore::DataStore* store) { m_sourceLayers.push_back(store); }
    void addDstLayer(StoreCore::DataStore* store) { m_resultLayers.push_back(store); }
    void addDstErrLayer(StoreCore::DataStore* store) { m_errorLayers.push_back(store); }

    // Angles in radians.
    void setAngleReference(double value);
    void setAngleEpsilon(double value);
    void setCollinearAngleEpsilon(double value);
    void setLengthEpsilon(double value);
    void setLengthRestrictStyle(unsigned char value);
    void setRedundancyVertexEpsilon(double value);
    void setPreProcessWithLengthEpsilon(bool value);
    void setModeStyle(unsigned char value);

    // Nothing to do (true) without a source or result layer; false when a
    // result layer refused a line (the later sources are not run).
    bool process();

private:
    bool processSource(StoreCore::DataStore* source, StoreCore::DataStore* result);

    KernelPtr<RefineKernel::LineStringAngleRevise> m_kernel;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sourceLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_errorLayers;
};

} // namespace RefineOps
} // namespace Vel
