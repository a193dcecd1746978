/*
 * Buffers the polygons of a source layer by the configured width and writes each result to the
 * destination layer as a feature of its own. A multi-polygon is taken apart first, so its members
 * are buffered singly and never merged with each other. The written features carry geometry only,
 * no attributes of the feature they came from. Both layers must be set before the run, and the
 * first refused insert ends it.
 */
#include <CartoOps/polygonrepair/PolygonBuffer.h>

#include "../support/FeatureBlocks.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <memory>
#include <new>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kPolygonBufferOperation = "polygon buffering";
constexpr int kPolygonBufferQuadrantSegments = 16;
// GEOS's own mitre limit: with the buffer's limit of 0 a mitred corner
// would be cut back to a bevel.
constexpr double kPolygonBufferMitreLimit = 5.0;

struct PolygonBufferFeatureRelease {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};

} // namespace

PolygonBuffer* PolygonBuffer::create()
{
    return new (std::nothrow) PolygonBuffer();
}

void PolygonBuffer::destroy(PolygonBuffer*& buffer)
{
    delete buffer;
    buffer = nullptr;
}

void PolygonBuffer::setSrcDataStore(StoreCore::DataStore* store)
{
    // A null store is ignored, so the layer set before stays in place and this call cannot clear
    // it.
    if (store != nullptr)
        m_source = store;
}

void PolygonBuffer::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

bool PolygonBuffer::executePolygonBuffer()
{
    // The schema test comes last because it already goes through the source pointer.
    if (m_source == nullptr || m_destination == nullptr || m_source->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kPolygonBufferOperation, "needs a source layer with a schema and a destination layer");
    GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(m_source));
    buffer.setQuadrantSegments(kPolygonBufferQuadrantSegments);
    // The setting shapes the corners: an end cap does nothing on a polygon.
    buffer.setJoinStyle(m_joinStyle);
    buffer.setMitreLimit(kPolygonBufferMitreLimit);

    BulkInsert writer(m_destination);
    while (StoreCore::Feature* read = m_source->GetNextFeature()) {
        // Destroys the feature at the end of each pass, also when the loop is left early. The
        // polygon pointers collected below point into its geometry and must not be used after
        // that.
        std::unique_ptr<StoreCore::Feature, PolygonBufferFeatureRelease> feature(read);
        const Geometries::Geometry* geometry = feature->GetGeometry();
        // Stays empty for a missing geometry or one of another type, and the feature then writes
        // nothing.
        std::vector<const Geometries::Polygon*> polygons;
        if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
            polygons.push_back(static_cast<const Geometries::Polygon*>(geometry));
        } else if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* members = static_cast<const Geometries::MultiPolygon*>(geometry);
            for (std::uint64_t i = 0; i < members->getCount(); ++i)
                polygons.push_back(members->getPolygon(i));
        }
        for (const Geometries::Polygon* polygon : polygons) {
            Geometries::Geometry* buffered = buffer.getBuffer(polygon, m_limitWidth);
            // A shrink that leaves nothing writes nothing.
            if (buffered == nullptr)
                continue;
            std::unique_ptr<StoreCore::Feature, PolygonBufferFeatureRelease> written(
                StoreCore::Feature::CreateFeature(-1, ""));
            // The buffer result is handed to the feature here, and nothing in this loop deletes it
            // separately.
            written->SetGeometry(buffered, true);
            if (!writer.insert(*written)) {
                StoreCore::LastError::addContext(kPolygonBufferOperation);
                return false;
            }
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
