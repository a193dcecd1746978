#pragma once

#include <CartoOps/contour/VIPContourPoint.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// Runs the important-point decimation over the vertices of the features of
// each source layer (each vertex at its feature's height) and copies the
// features that own an important point, once each, to the output layer of
// the same position (the last output layer for sources beyond the list).
//
// The layers are borrowed. Failures return false and leave their reason in
// StoreCore::LastError.
class DataVIPContourPoint {
public:
    static DataVIPContourPoint* create();
    static void destroy(DataVIPContourPoint*& data);

    DataVIPContourPoint() = default;
    DataVIPContourPoint(const DataVIPContourPoint&) = delete;
    DataVIPContourPoint& operator=(const DataVIPContourPoint&) = delete;

    // Forgets the layers and empties the decimation.
    void reset();
    void addSourceDataStore(StoreCore::DataStore* source);
    void addOutputDataStore(StoreCore::DataStore* output);
    // The height field of the sources (UTF-8).
    void setHeightField(const char* field) { m_heightField = field != nullptr ? field : ""; }
    void setRedundancyVertexEpsilon(double epsilon) { m_epsilon = epsilon; }
    void setExtremalDeltaHeight(double delta) { m_deltaHeight = delta; }

    // False without layers or height field, when no source has the field,
    // or when an output refused a feature. A source without the field is
    // passed over.
    bool process();

private:
    bool processSource(StoreCore::DataStore* source, int field, StoreCore::DataStore* output);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    std::string m_heightField;
    double m_epsilon = 0.0;
    double m_deltaHeight = 0.0;
    VIPContourPoint m_vip;
};

} // namespace CartoKernel
} // namespace Vel
