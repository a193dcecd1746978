// The vertex transforms and buffers of DataGeometryProcess, and its doors to
// the geometry rules of StoreTools.

#include <OverlayOps/geometry/DataGeometryProcess.h>

#include "../../GeometryVertexTransform.h"
#include "../FieldNumber.h"
#include "GeometryStoreWalk.h"

#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometryRule.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// Features copied per block when a zero-distance buffer copies the
// selection.
const uint64_t kCopyBlockSize = 2048;

// Calls change on every vertex in structure order, then drops the cached
// envelopes that the change left stale.
template <class Change> void changeVertices(Geometry* geometry, Change change)
{
    if (geometry == nullptr)
        return;
    for (Point* vertex : collectVertices(geometry))
        change(*vertex);
    resetPreparedEnvelopes(geometry);
}

} // namespace

void DataGeometryProcess::getGeometryPoints(Geometry* geometry, GeoVectorT<Point>& points)
{
    points.clear();
    if (geometry == nullptr)
        return;
    GeoVectorT<Point*> vertices;
    GeometryAlgorithm::geometry2PointAry(geometry, vertices, false);
    points.reserve(vertices.size());
    for (const Point* vertex : vertices)
        points.push_back(*vertex);
}

void DataGeometryProcess::setGeometryPoints(Geometry* geometry, GeoVectorT<Point>& points, size_t& position)
{
    changeVertices(geometry, [&](Point& vertex) {
        if (position < points.size())
            vertex = points[position++];
    });
}

void DataGeometryProcess::transformGeometry(Geometry* geometry, double* params, PointTransform transform)
{
    if (transform == nullptr)
        return;
    changeVertices(geometry, [&](Point& vertex) { transform(vertex, params); });
}

bool DataGeometryProcess::transformGeometry(DataStore* source, DataStore* result, double* params,
                                            PointTransform transform)
{
    const char* operation = "transformGeometry";
    if (transform == nullptr)
        return LastError::fail(operation, "no point transform");
    const bool inPlace = source == result;
    int refused = 0;
    const bool walked = GeometryStoreWalk::run(operation, source, result, nullptr,
                                               [&](GeometryStoreWalk::FeatureBlock& block) {
        GeometryStoreWalk::FeatureBlock changed;
        for (Feature* feature : block) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            transformGeometry(feature->GetGeometry(), params, transform);
            changed.push_back(feature);
        }
        if (changed.empty())
            return;
        // Both list writes keep the features' ids.
        const bool written = inPlace ? result->UpdateFeature(changed) : result->InsertFeature(changed);
        if (!written)
            ++refused;
    });
    if (!walked)
        return false;
    if (refused > 0)
        return LastError::fail(std::string(operation) + ": " + GeometryStoreWalk::storeLabel("result layer", result),
                               "the layer refused " + std::to_string(refused) + " block write(s)");
    return true;
}

void DataGeometryProcess::moveScaleRotateGeometry(Geometry* geometry, double cx, double cy, double angle, double sx,
                                                  double sy, double dx, double dy)
{
    changeVertices(geometry, [&](Point& vertex) {
        double x = 0.0;
        double y = 0.0;
        GeometryAlgorithm::transformGeometry(vertex.getX() + dx, vertex.getY() + dy, cx, cy, angle, sx, sy, x, y);
        vertex.setX(x);
        vertex.setY(y);
    });
}

bool DataGeometryProcess::bufferGeometry(DataStore* source, IdList& selection, DataStore* result,
                                         const char* distanceField, double distance, int quadrantSegments)
{
    const char* operation = "bufferGeometry";
    if (source == nullptr)
        return LastError::fail(operation, "no source layer");
    if (result == nullptr)
        return LastError::fail(operation, "no result layer");
    if (selection.empty())
        selection = GeometryStoreWalk::allFeatureIds(source);
    if (selection.empty())
        return LastError::fail(std::string(operation) + ": " + GeometryStoreWalk::storeLabel("source layer", source),
                               "no features to read");
    if (distance == 0.0)
        return StoreTools::DataStoreFilter::moveData(source, selection, result, kCopyBlockSize);

    result->SetUpdateSpatialIndex(false);
    StoreCore::FeatureSchema* sourceSchema = source->GetFeatureSchema();
    if (sourceSchema == nullptr) {
        result->SetUpdateSpatialIndex(true);
        return LastError::fail(std::string(operation) + ": " + GeometryStoreWalk::storeLabel("source layer", source),
                               "the layer has no schema");
    }
    const std::string fieldName = stringFromUTF8(distanceField != nullptr ? distanceField : "",
                                                 sourceSchema->GetStringEncoding());
    const int fieldKey = fieldName.empty() ? -1 : sourceSchema->GetFieldIndex(fieldName.c_str());

    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(DataStoreSetup::isDataStoreGeographic(source));
    buffer.setQuadrantSegments(quadrantSegments);

    StoreCore::FeatureSchema* resultSchema = result->GetFeatureSchema();
    int refused = 0;
    {
        // The block list outlives the reader, which may hold it.
        StoreCore::StoreCoreVectorT<int> fids;
        GeometryStoreWalk::FeatureBlock block;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(source);
        reader.setFilterSelection(selection);
        reader.resetReading(false);
        GeoVectorT<Geometry*> polygons;
        while (reader.getNextBlock(fids, block)) {
            for (Feature* feature : block) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                double featureDistance = distance;
                if (!readFieldNumber(*feature, fieldKey, featureDistance) || featureDistance == 0.0)
                    featureDistance = distance;
                Geometry* grown = buffer.getBuffer(feature->GetGeometry(), featureDistance);
                if (grown == nullptr)
                    continue;
                polygons.clear();
                StoreTools::DataGeometryRule::getPureGeometry(grown, Geometries::GeometryType_Polygon, polygons);
                GeometryFactory::destoryGeometry(grown);
                feature->SetFeatureSchema(resultSchema);
                // Each polygon is the caller's: the feature takes it over
                // and releases it when the next one comes.
                for (Geometry* polygon : polygons) {
                    feature->SetGeometry(polygon, true);
                    feature->SetFID(-1);
                    if (result->InsertFeature(feature) < 0)
                        ++refused;
                }
            }
        }
    }
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    if (refused > 0)
        return LastError::fail(std::string(operation) + ": " + GeometryStoreWalk::storeLabel("result layer", result),
                               "the layer refused " + std::to_string(refused) + " write(s)");
    return true;
}

bool DataGeometryProcess::bufferGeometry(DataStore* source, IdList& selection, DataStore* result, double distance,
                                         int quadrantSegments)
{
    return bufferGeometry(source, selection, result, nullptr, distance, quadrantSegments);
}

void DataGeometryProcess::getPureGeometry(Geometry* geometry, int kind, GeoVectorT<Geometry*>& out)
{
    StoreTools::DataGeometryRule::getPureGeometry(geometry, static_cast<Geometries::GeometryType>(kind), out);
}

bool DataGeometryProcess::hasPureGeometry(const Geometry* geometry, int kind)
{
    return StoreTools::DataGeometryRule::hasPureGeometry(geometry, static_cast<Geometries::GeometryType>(kind));
}

Geometry* DataGeometryProcess::mergePolygons(const GeoVectorT<Geometry*>& polygons)
{
    return StoreTools::DataGeometryRule::mergePolygons(polygons);
}

} // namespace OverlayOps
} // namespace Vel
