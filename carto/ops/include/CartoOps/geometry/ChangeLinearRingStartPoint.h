#pragma once

// The closed rings of line and polygon features rotated so that each starts
// at its vertex nearest a point of the point layers: a ring whose search
// area (the feature's buffer by the width, or the ring itself for a width
// of 0) holds a point starts at its vertex nearest that point within the
// width, or at the point itself when asked. The features, rotated or not,
// are copied into the destination layers: source i into destination i, the
// last destination taking the rest, a single destination taking all.
//
// The layers are borrowed. Failures answer false with the reason in
// StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class ChangeLinearRingStartPoint {
public:
    ChangeLinearRingStartPoint() = default;
    ChangeLinearRingStartPoint(const ChangeLinearRingStartPoint&) = default;
    ChangeLinearRingStartPoint& operator=(const ChangeLinearRingStartPoint&) = default;

    static ChangeLinearRingStartPoint* create();
    static void destroy(ChangeLinearRingStartPoint*& change);

    // Null stores are ignored.
    void addSrsDataStore(StoreCore::DataStore* store);
    void addPointDataStore(StoreCore::DataStore* store);
    void addDstDataStore(StoreCore::DataStore* store);
    // In ground units.
    void setBufferWidth(double width) { m_bufferWidth = width; }
    // The ring starts and ends at the point itself instead of at its vertex.
    void setUseNewStartPoint(bool use) { m_useNewStartPoint = use; }
    // Forgets the three lists; the width and the flag stay.
    void reset();

    // False without point, source or destination layers, or when a
    // destination refused features.
    bool process();

private:
    StoreCore::DataStore* destinationFor(std::size_t source) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_points;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_destinations;
    double m_bufferWidth = 0.0;
    bool m_useNewStartPoint = false;
};

} // namespace CartoKernel
} // namespace Vel
