#pragma once

// Polygons sorted by the shape class of their outline, as the ring-shape
// kernel classifies it: those whose class is in the output set go to the
// output layer of their source, all others to its other-output layer, and
// the skeleton lines the kernel builds (unless bit 0 of the mode style is
// set) to its skeleton-line layer. A multipolygon is classified and written
// part by part. Written features carry their source's values.
//
// Output and other-output lists, when given, have one layer per source;
// the skeleton-line list may be shorter. process answers false without
// sources or outputs, for lists of unequal length, and when a write is
// refused (reason in StoreCore::LastError).

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <set>

namespace Vel {
namespace RefineKernel {
class RingShapeIdentify;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataRingShapeIdentify {
public:
    static DataRingShapeIdentify* create();
    static void destroy(DataRingShapeIdentify*& op);

    DataRingShapeIdentify();
    ~DataRingShapeIdentify();
    DataRingShapeIdentify(const DataRingShapeIdentify&) = delete;
    DataRingShapeIdentify& operator=(const DataRingShapeIdentify&) = delete;

    // Null entries keep their place and write nothing there.
    void addSourceLayer(StoreCore::DataStore* store) { m_sources.push_back(store); }
    void addOutputLayer(StoreCore::DataStore* store) { m_outputs.push_back(store); }
    void addOtherOutputLayer(StoreCore::DataStore* store) { m_others.push_back(store); }
    void addSkeletonLinesLayer(StoreCore::DataStore* store) { m_skeletons.push_back(store); }

    void setDensityScale(double value);
    void setDensityThreshold(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    void setCrossLength(double value);
    void setTShapeLength(double value);
    void setEndTShapeScale(double value);
    void setTipAngle(double value);
    void setLinkDoubleTShapeScale(double value);
    void setLinkTCrossShapeScale(double value);
    void setSmallCrossLength(double value);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setRadiusRatioEpsilon(double value);
    void setRectangleRatio(double value);
    void setAngleEpsilon(double value);
    // Handed to the kernel's identify; bit 0 builds no skeleton.
    void setModeStyle(unsigned char value) { m_modeStyle = value; }
    void addOutPutIdentifyType(char shapeClass) { m_outputTypes.insert(shapeClass); }

    // Empties the output set and the four lists and resets the kernel; the
    // mode style and the kernel's parameters stay.
    void reset();
    bool process();

private:
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_others;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_skeletons;
    KernelPtr<RefineKernel::RingShapeIdentify> m_kernel;
    unsigned char m_modeStyle = 0;
    std::set<char> m_outputTypes;
};

} // namespace RefineOps
} // namespace Vel
