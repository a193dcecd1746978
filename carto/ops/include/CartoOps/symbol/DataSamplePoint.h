#pragma once

// Point symbols placed along line features: at a spacing, a number per
// line or at the middles of the straight stretches between bends, on the
// line or on a line offset to its right, optionally with the symbol's
// direction in degrees written into an angle field (as 360 minus the angle
// when clockwise). Samples carry no values but their angle.
//
// Stores are the caller's. process fails with the reason in
// StoreCore::LastError (a missing or non-point result layer, a spacing of 0
// for sampling by distance, a refused field or write) and prints nothing.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class DataSamplePoint {
public:
    static constexpr int kModeDistance = 1;
    static constexpr int kModeCount = 2;
    static constexpr int kModeBends = 4;

    DataSamplePoint() = default;
    DataSamplePoint(const DataSamplePoint&) = default;
    DataSamplePoint& operator=(const DataSamplePoint&) = default;
    ~DataSamplePoint() = default;

    static DataSamplePoint* create() { return new DataSamplePoint(); }
    // Null is fine; clears the pointer.
    static void destroy(DataSamplePoint*& op);

    // Lengths in ground units.
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setSampleDistance(double value) { m_sampleDistance = value; }
    void setOffsetDistance(double value) { m_offsetDistance = value; }
    void setSymbolWidth(double value) { m_symbolWidth = value; }
    void setBendRatio(double value) { m_bendRatio = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    // Stored only.
    void setOffsetMode(bool value) { m_offsetMode = value; }
    void setSampleSymbolCount(int value) { m_sampleSymbolCount = value; }
    // Bits kModeDistance, kModeCount, kModeBends; the lowest set one decides.
    void setSampleMode(int value) { m_sampleMode = value; }
    void setIsCalculateDirection(bool value) { m_calculateDirection = value; }
    // An empty name is ignored.
    void setAngleField(const char* name);
    void setIsClock(bool value) { m_clockwise = value; }

    // Null layers are not added.
    void addLineLayer(StoreCore::DataStore* store);
    void addResultLayer(StoreCore::DataStore* store);
    // Only the listed features of the layer are sampled; lists add up. A
    // condition that matches nothing selects nothing of the layer.
    void addDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addDataStoreSelection(StoreCore::DataStore* store, const char* where);
    // A result layer may have been replaced while the angle field was added.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> getResultLayer() const { return m_results; }
    void reset();

    // Line layer i into result layer i (the first one when there are fewer);
    // true when any layer succeeded.
    bool process();
    bool process(StoreCore::DataStore* lines, StoreCore::DataStore*& result);

    // The line offset by distance to the right of its direction (left for a
    // negative distance); the caller's.
    Geometries::LineString* offsetLine(const Geometries::LineString* line, double distance) const;

private:
    double m_distanceEpsilon = 0.0;
    double m_sampleDistance = 0.0;
    double m_offsetDistance = 0.0;
    double m_symbolWidth = 5.0;
    double m_bendRatio = 0.9;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    bool m_offsetMode = false;
    int m_sampleSymbolCount = 2;
    int m_sampleMode = kModeCount;
    bool m_calculateDirection = false;
    std::string m_angleField;
    bool m_clockwise = true;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lines;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    std::map<StoreCore::DataStore*, std::vector<int>> m_selections;
};

} // namespace CartoKernel
} // namespace Vel
