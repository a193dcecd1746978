#ifndef VEL_STORECORE_SPATIALFILTER_H
#define VEL_STORECORE_SPATIALFILTER_H

#include <StoreCore/Enumerations.h>

#include <Geometries/Envelope.h>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace GeosBridge {
struct PreparedGeometry;
}

namespace StoreCore {

// A filter geometry (or rectangle) with the relation a feature must stand in
// to it: feature Contains filter, feature Within filter, and so on;
// EnvelopeIntersects compares envelopes only. The filter geometry is
// prepared once for the many tests of a query. Providers filter with it
// (the SQLite stores do), and so does anything that wants the same
// relations over any store.
class SpatialFilter {
public:
    // Keeps a clone of geometry.
    SpatialFilter(const Geometries::Geometry* geometry, SpatialOperations op);
    SpatialFilter(const Geometries::Envelope& rectangle, SpatialOperations op);
    ~SpatialFilter();
    SpatialFilter(const SpatialFilter&) = delete;
    SpatialFilter& operator=(const SpatialFilter&) = delete;

    const Geometries::Envelope& envelope() const { return m_envelope; }
    SpatialOperations operation() const { return m_op; }
    // Disjoint is the one relation that features outside the envelope meet.
    bool needsAllFeatures() const { return m_op == SpatialOperations_Disjoint; }
    // False for a filter without a usable geometry (an empty one).
    bool valid() const { return m_envelope.isValid(); }

    // Whether a feature with this envelope may meet the relation; decides
    // without the geometry when it can (decided set true).
    bool acceptsEnvelope(const Geometries::Envelope& feature, bool& decided) const;
    // The relation of the feature's geometry to the filter.
    bool accepts(const Geometries::Geometry* feature) const;

private:
    void prepare();

    Geometries::Geometry* m_geometry;
    GeosBridge::PreparedGeometry* m_prepared;
    Geometries::Envelope m_envelope;
    bool m_isRectangle;
    SpatialOperations m_op;
};

} // namespace StoreCore
} // namespace Vel

#endif
