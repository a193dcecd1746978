#pragma once

// What both modes of the reference-point operator share: the features
// pending for one result layer, inserted in one call.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

// Clones of source features, each with the result layer's schema and a
// geometry of its own, written to the layer in one insert.
class RefPointPending {
public:
    explicit RefPointPending(StoreCore::DataStore* result) : m_result(result) {}
    ~RefPointPending();
    RefPointPending(const RefPointPending&) = delete;
    RefPointPending& operator=(const RefPointPending&) = delete;

    // A clone of source carrying the geometry (taken over; null keeps the
    // source's own).
    void add(const StoreCore::Feature& source, Geometries::Geometry* geometry);
    // Inserts what is pending (nothing pending is no insert) and resets the
    // layer's reading; false, with the reason, when the layer refuses.
    bool write(const char* operation);

private:
    StoreCore::DataStore* m_result;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> m_features;
};

} // namespace CartoKernel
} // namespace Vel
