#pragma once

// Mission 94: subsidiary lines (service roads beside a highway, tracks
// beside a road) cut back where they run close to a main line. Each line
// with a main line within the threshold is resampled at a fixed step of its
// length; the runs of samples that stay at least the threshold away from
// those main lines are written as new features with the source attributes.
// A line with no main line within the threshold is written unchanged.
// No topology is built.
//
// Stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError; nothing is printed.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace StoreCore {
class DataStore;
class Feature;
}

namespace CartoKernel {

class LineSelectWithDistance {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    static LineSelectWithDistance* create();
    // Null is fine; clears the pointer.
    static void destroy(LineSelectWithDistance*& op);

    // A null store leaves the one set before.
    void setMainLine(StoreCore::DataStore* store);
    // Null is passed over.
    void addSubsidiaryLine(StoreCore::DataStore* store);
    // Empties the list first; false for an empty vector, else the non-null
    // stores are taken (result i for subsidiary store i) and true.
    bool setOutputSubsidiaryLines(StoreList& stores);

    void setDistanceThreshold(double value) { m_distanceThreshold = value; }
    double getDistanceThreshold() const { return m_distanceThreshold; }
    // The sampling step as a share of the line's length, in (0, 1].
    void setPointSelectPercent(double value) { m_pointSelectPercent = value; }
    double getPointSelectPercent() const { return m_pointSelectPercent; }

    // False, writing nothing, without a main store, subsidiary stores or
    // results, with fewer results than subsidiary stores or a step outside
    // (0, 1]; false at the first refused insert.
    bool lineSelect();

private:
    bool lineSelect(const Geometries::LineString* line, const StoreCore::Feature* source,
                    StoreCore::DataStore* output);

    StoreCore::DataStore* m_mainLine = nullptr;
    StoreList m_subsidiaryLines;
    StoreList m_outputLines;
    double m_distanceThreshold = 0.0;
    double m_pointSelectPercent = 0.01;
};

} // namespace CartoKernel
} // namespace Vel
