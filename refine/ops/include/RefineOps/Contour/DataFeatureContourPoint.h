#pragma once

// The contours that carry the local high and low points of the relief.
// The vertices of every contour of a source layer that holds the height
// field go, with the contour's height and feature id, to the feature-point
// finder; every contour that holds a feature point is copied once into
// output i (the last output when there are fewer).
//
// Input layers are never changed. Failures answer false with the reason in
// StoreCore::LastError.

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace RefineKernel {
class FeatureContourPoint;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataFeatureContourPoint {
public:
    static DataFeatureContourPoint* create();
    static void destroy(DataFeatureContourPoint*& op);

    DataFeatureContourPoint();
    ~DataFeatureContourPoint();
    DataFeatureContourPoint(const DataFeatureContourPoint&) = delete;
    DataFeatureContourPoint& operator=(const DataFeatureContourPoint&) = delete;

    // Empties both layer lists and resets the finder.
    void reset();

    // A null store is ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    // UTF-8; null stores an empty name.
    void setHeightField(const char* name) { m_heightField = name != nullptr ? name : ""; }
    void setRedundancyVertexEpsilon(double value) { m_redundancyVertexEpsilon = value; }
    void setExtremalDeltaHeight(double value) { m_extremalDeltaHeight = value; }
    void setExtremalDeltaDis(double value) { m_extremalDeltaDis = value; }

    // True when at least one source layer had the height field.
    bool process();

private:
    bool processLayer(StoreCore::DataStore* source, int heightField, StoreCore::DataStore* output);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    std::string m_heightField;
    double m_redundancyVertexEpsilon = 0.0;
    double m_extremalDeltaHeight = 0.0;
    double m_extremalDeltaDis = 0.0;
    KernelPtr<RefineKernel::FeatureContourPoint> m_finder;
    DataOperatorFrame m_writes;
};

} // namespace RefineOps
} // namespace Vel
