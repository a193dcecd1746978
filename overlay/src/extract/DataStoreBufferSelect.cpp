// Buffer selection: the features of a store near a geometry, near each
// geometry of a list, or near each feature of a second store.

#include <OverlayOps/DataStoreExtract.h>

#include "OverlayWriting.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreTools/DataStoreSetup.h>

#include <set>

namespace Vel {
namespace OverlayOps {

using namespace OverlayWriting;
using Algorithm::OwnedGeometry;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

// Lines and rings shorter than this are points for the buffer.
constexpr double kMinLength = 1e-10;

bool shortLine(const Geometries::LineString* line, std::uint64_t minPoints)
{
    return line == nullptr || line->getPointsCount() < minPoints || line->getLength() < kMinLength;
}

// A line with fewer than 2 vertices, a ring or an exterior ring with fewer
// than 3, or any of them shorter than kMinLength. Other types pass.
bool degenerate(const Geometry* geometry)
{
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
        return shortLine(static_cast<const Geometries::LineString*>(geometry), 2);
    case Geometries::GeometryType_LinearRing:
        return shortLine(static_cast<const Geometries::LineString*>(geometry), 3);
    case Geometries::GeometryType_Polygon:
        return shortLine(static_cast<const Geometries::Polygon*>(geometry)->getExteriorRing(), 3);
    default:
        return false;
    }
}

Geometry* bufferOf(DataStore* store, const Geometry* geometry, double distance, bool normalize)
{
    if (distance == 0.0)
        return geometry->clone();
    if (normalize) {
        CartoKernel::GeometryUtilBufferNormalize normalizer;
        normalizer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(store));
        return normalizer.getBuffer(geometry, distance);
    }
    return GeometryAlgo::buffer(geometry, distance);
}

} // namespace

StoreCoreVectorT<int> DataStoreExtract::bufferDataStore(DataStore* store, const Geometry* geometry, double distance,
                                                        StoreCore::SpatialOperations relation, bool normalize)
{
    if (store == nullptr || geometry == nullptr || degenerate(geometry))
        return StoreCoreVectorT<int>();
    OwnedGeometry<Geometry> buffer(bufferOf(store, geometry, distance, normalize));
    if (buffer == nullptr)
        return StoreCoreVectorT<int>();
    return spatialFilterQuery(store, buffer.get(), relation, false);
}

StoreCoreVectorT<int> DataStoreExtract::bufferDataStore(DataStore* store, const GeometryList& geometries,
                                                        double distance, StoreCore::SpatialOperations relation,
                                                        bool normalize)
{
    StoreCoreVectorT<int> selected;
    if (store == nullptr)
        return selected;
    for (const Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        StoreCoreVectorT<int> part = bufferDataStore(store, geometry, distance, relation, normalize);
        if (part.empty())
            continue;
        if (selected.empty()) {
            selected = std::move(part);
            continue;
        }
        StoreCoreVectorT<int> joined;
        StoreTools::AggregateType unite = StoreTools::AggregateType_Union;
        aggregateOperate(selected, part, joined, unite);
        selected = std::move(joined);
    }
    return selected;
}

StoreCoreVectorT<int> DataStoreExtract::bufferDataStore(DataStore* store, DataStore* bufferStore, double distance,
                                                        StoreCore::SpatialOperations relation, bool normalize)
{
    if (store == nullptr || bufferStore == nullptr)
        return StoreCoreVectorT<int>();
    std::set<int> met;
    {
        AttributeSwitch geometriesOnly(bufferStore);
        bufferStore->ResetReading();
        bufferStore->SetAttributeFilter(nullptr);
        bufferStore->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        forEachNextFeature(bufferStore, [&](Feature& feature) {
            if (feature.GetGeometry() == nullptr)
                return;
            for (int id : bufferDataStore(store, feature.GetGeometry(), distance, relation, normalize))
                met.insert(id);
        });
    }
    StoreCoreVectorT<int> result;
    for (int id : met)
        result.push_back(id);
    return result;
}

} // namespace OverlayOps
} // namespace Vel
