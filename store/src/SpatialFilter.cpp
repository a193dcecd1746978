/*
 * Decides whether a feature meets a query geometry or rectangle under one spatial relation, read
 * as "feature op filter". acceptsEnvelope answers from the bounding boxes where these suffice and
 * otherwise leaves decided false, in which case accepts runs the exact test on the full geometry.
 * The filter owns its copy of the geometry and a prepared form of it, built once in the
 * constructor and reused for each feature. Neither test changes the filter.
 */
#include <StoreCore/SpatialFilter.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

namespace Vel {
namespace StoreCore {

using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;

// The geometry is cloned, so the caller keeps its own. A null geometry gives a filter whose
// accepts is false for every feature.
SpatialFilter::SpatialFilter(const Geometries::Geometry* geometry, SpatialOperations op)
    : m_geometry(geometry != nullptr ? geometry->clone() : nullptr)
    , m_prepared(nullptr)
    , m_isRectangle(false)
    , m_op(op)
{
    if (m_geometry != nullptr)
        m_envelope = m_geometry->getEnvelope();
    prepare();
}

SpatialFilter::SpatialFilter(const Geometries::Envelope& rectangle, SpatialOperations op)
    : m_geometry(nullptr)
    , m_prepared(nullptr)
    , m_envelope(rectangle)
    , m_isRectangle(true)
    , m_op(op)
{
    // The corners are put in order before the polygon is built from them, and prepare comes last
    // because it reads m_geometry.
    m_envelope.normalize();
    m_geometry = m_envelope.toPolygon();
    prepare();
}

SpatialFilter::~SpatialFilter()
{
    // The prepared form goes first, since it was created from m_geometry.
    GeometryPreparedAlgo::destroy(m_prepared);
    Geometries::GeometryFactory::destoryGeometry(m_geometry);
}

// The envelope relation needs no exact test, so m_prepared stays null for it, and accepts uses
// that null to pick the envelope path.
void SpatialFilter::prepare()
{
    if (m_geometry != nullptr && m_op != StoreCore::SpatialOperations_EnvelopeIntersects)
        m_prepared = GeometryPreparedAlgo::create(m_geometry);
}

bool SpatialFilter::acceptsEnvelope(const Geometries::Envelope& feature, bool& decided) const
{
    // The return value counts only while decided is true. Without two valid envelopes nothing can
    // meet, so only Disjoint holds.
    decided = true;
    if (!feature.isValid() || !m_envelope.isValid())
        return m_op == StoreCore::SpatialOperations_Disjoint;
    const bool meet = m_envelope.intersect(feature);
    if (m_op == StoreCore::SpatialOperations_EnvelopeIntersects)
        return meet;
    if (!meet)
        return m_op == StoreCore::SpatialOperations_Disjoint;
    // Relations that need one envelope inside the other.
    switch (m_op) {
    // The feature can contain the filter only if its envelope does. The cases below need the
    // reverse: for Within, a filter over 0..10 rejects a feature over 5..15 here.
    case StoreCore::SpatialOperations_Contains:
        if (!feature.contain(m_envelope))
            return false;
        break;
    case StoreCore::SpatialOperations_Within:
    case StoreCore::SpatialOperations_Inside:
    case StoreCore::SpatialOperations_CoveredBy:
        if (!m_envelope.contain(feature))
            return false;
        break;
    default:
        break;
    }
    // A feature inside a rectangle meets it wherever it lies.
    if (m_isRectangle && m_envelope.contain(feature)) {
        if (m_op == StoreCore::SpatialOperations_Intersects)
            return true;
        if (m_op == StoreCore::SpatialOperations_Disjoint)
            return false;
    }
    // Overlapping envelopes prove nothing more: a feature can lie in the envelope of a triangle
    // and still miss the triangle.
    decided = false;
    return false;
}

bool SpatialFilter::accepts(const Geometries::Geometry* feature) const
{
    if (feature == nullptr || m_geometry == nullptr)
        return false;
    if (m_prepared == nullptr)
        return m_op == StoreCore::SpatialOperations_EnvelopeIntersects
            && m_envelope.intersect(feature->getEnvelope());
    // The prepared geometry is the filter and comes first, so one-sided relations are turned
    // round: the feature contains the filter when the filter is within the feature.
    switch (m_op) {
    case StoreCore::SpatialOperations_Contains:
        return GeometryPreparedAlgo::preparedwithin(m_prepared, feature);
    case StoreCore::SpatialOperations_Crosses:
        return GeometryPreparedAlgo::preparedcrosses(m_prepared, feature);
    case StoreCore::SpatialOperations_Disjoint:
        return GeometryPreparedAlgo::prepareddisjoint(m_prepared, feature);
    case StoreCore::SpatialOperations_Equals:
        return GeometryAlgo::equals(feature, m_geometry);
    case StoreCore::SpatialOperations_Intersects:
        return GeometryPreparedAlgo::preparedintersects(m_prepared, feature);
    case StoreCore::SpatialOperations_Overlaps:
        return GeometryPreparedAlgo::preparedoverlaps(m_prepared, feature);
    case StoreCore::SpatialOperations_Touches:
        return GeometryPreparedAlgo::preparedtouches(m_prepared, feature);
    case StoreCore::SpatialOperations_Within:
    case StoreCore::SpatialOperations_Inside:
        return GeometryPreparedAlgo::preparedcontains(m_prepared, feature);
    // Covers also takes a feature that lies wholly on the filter's boundary, which contains
    // refuses.
    case StoreCore::SpatialOperations_CoveredBy:
        return GeometryPreparedAlgo::preparedcovers(m_prepared, feature);
    default:
        return false;
    }
}

} // namespace StoreCore
} // namespace Vel
