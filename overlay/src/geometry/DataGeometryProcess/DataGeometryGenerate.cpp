// The generators of DataGeometryProcess: graticule meshes, random points,
// points along lines, point lists with their origin, and the polygons that
// a set of lines encloses.

#include <OverlayOps/geometry/DataGeometryProcess.h>

#include "GeometryStoreWalk.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/PointID.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <IO/StringConvert.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>
#include <memory>
#include <string>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using GeometryStoreWalk::WriteLog;

namespace {

typedef std::unique_ptr<Feature, void (*)(Feature*)> FeaturePtr;

std::string subject(const char* operation, const char* what, const DataStore* store)
{
    return std::string(operation) + ": " + GeometryStoreWalk::storeLabel(what, store);
}

// The one feature a generator writes through: the store's schema and its
// default values.
FeaturePtr outputFeature(DataStore* store)
{
    FeaturePtr feature(Feature::CreateFeature(-1, ""), Feature::DestroyFeature);
    feature->SetFeatureSchema(store->GetFeatureSchema());
    feature->FillDefault();
    return feature;
}

bool isPointLayer(const FeatureSchema* schema)
{
    return schema != nullptr
        && (schema->GetGeomType() == Geometries::GeometryType_Point
            || schema->GetGeomType() == Geometries::GeometryType_MultiPoint);
}

// Reads every feature of a store through its own reading pass with the
// attributes ignored; the schema's ignore flags are restored afterwards.
template <class Visit> void readGeometries(DataStore* store, Visit visit)
{
    FeatureSchema* schema = store->GetFeatureSchema();
    std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> flags(
        schema != nullptr ? schema->Clone() : nullptr, FeatureSchema::DestroyFeatureSchema);
    if (schema != nullptr)
        schema->SetAttributeIgnored(true);
    store->ResetReading();
    store->SetAttributeFilter(nullptr);
    store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    while (Feature* feature = store->GetNextFeature()) {
        FeaturePtr owned(feature, Feature::DestroyFeature);
        if (feature->GetGeometry() != nullptr)
            visit(feature);
    }
    if (schema != nullptr)
        schema->RestoreFieldIgnoreFlagWithClone(flags.get());
}

// The key of a field named in UTF-8 and its type (String when missing).
int fieldKey(const FeatureSchema* schema, const char* name, StoreCore::DataType& type)
{
    type = StoreCore::DataType_String;
    if (name == nullptr || *name == '\0')
        return -1;
    int key = -1;
    if (schema->GetStringEncoding() == StoreCore::Encoding_UTF8) {
        key = schema->GetFieldIndex(name);
    } else {
        char* local = IO::StringConvert::convertUTF8_To_Ascii(name);
        key = schema->GetFieldIndex(local != nullptr ? local : name);
        IO::StringConvert::freeString(local);
    }
    if (key >= 0) {
        const StoreCore::Field* field = schema->GetField(static_cast<uint64_t>(key));
        if (field != nullptr)
            type = field->Datatype();
    }
    return key;
}

void appendPointIDs(DataStore* store, char layerId, GeoVectorT<Geometries::PointID*>& points)
{
    readGeometries(store, [&](Feature* feature) {
        GeoVectorT<const Point*> vertices;
        GeometryAlgorithm::geometry2PointAryConst(feature->GetGeometry(), vertices, false);
        for (const Point* vertex : vertices)
            if (vertex != nullptr)
                points.push_back(GeometryFactory::createPointID(*vertex, feature->FID(), layerId));
    });
    store->ResetReading();
}

} // namespace

bool DataGeometryProcess::generateGratituleMesh(DataStore* store, const Geometries::Envelope& envelope, int columns,
                                                int rows, const char* xField, const char* yField)
{
    const char* operation = "generateGratituleMesh";
    if (store == nullptr)
        return LastError::fail(operation, "no result layer");
    if (columns <= 0 || rows <= 0)
        return LastError::fail(subject(operation, "result layer", store),
                               "column and row counts must be 1 or more (" + std::to_string(columns) + ", "
                                   + std::to_string(rows) + ")");
    const FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return LastError::fail(subject(operation, "result layer", store), "the layer has no schema");
    if (schema->GetGeomType() != Geometries::GeometryType_LineString
        && schema->GetGeomType() != Geometries::GeometryType_MultiLineString)
        return LastError::fail(subject(operation, "result layer", store), "not a line layer");

    const double minX = envelope.getMinX();
    const double minY = envelope.getMinY();
    const double dx = std::fabs((envelope.getMaxX() - minX) / columns);
    const double dy = std::fabs((envelope.getMaxY() - minY) / rows);
    StoreCore::DataType xType;
    StoreCore::DataType yType;
    const int xKey = fieldKey(schema, xField, xType);
    const int yKey = fieldKey(schema, yField, yType);

    WriteLog log(operation);
    store->SetUpdateSpatialIndex(false);
    FeaturePtr feature = outputFeature(store);
    for (int i = 0; i <= rows; ++i) {
        const double y = minY + i * dy;
        GeoVectorT<Point> points;
        points.reserve(static_cast<size_t>(columns) + 1);
        for (int j = 0; j <= columns; ++j)
            points.push_back(Point(minX + j * dx, y));
        if (yKey >= 0)
            feature->ChangeAttribute(yKey, StoreTools::DataStoreStream::getVariantValue(yType, y));
        feature->SetGeometry(GeometryFactory::createLineString(std::move(points)), true);
        log.insert(store, feature.get());
    }
    // The attributes are not reset: south-north lines keep the last y.
    for (int i = 0; i <= columns; ++i) {
        const double x = minX + i * dx;
        GeoVectorT<Point> points;
        points.reserve(static_cast<size_t>(rows) + 1);
        for (int j = 0; j <= rows; ++j)
            points.push_back(Point(x, minY + j * dy));
        if (xKey >= 0)
            feature->ChangeAttribute(xKey, StoreTools::DataStoreStream::getVariantValue(xType, x));
        feature->SetGeometry(GeometryFactory::createLineString(std::move(points)), true);
        log.insert(store, feature.get());
    }
    feature.reset();
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return log.finish(store);
}

bool DataGeometryProcess::generateRandPoints(DataStore* store, const Geometry* area, int count)
{
    const char* operation = "generateRandPoints";
    if (store == nullptr)
        return LastError::fail(operation, "no result layer");
    if (area == nullptr)
        return LastError::fail(subject(operation, "result layer", store), "no area");
    if (count == 1)
        return LastError::fail(subject(operation, "result layer", store), "a count of 1 is not drawn");
    if (store->GetFeatureSchema() == nullptr)
        return LastError::fail(subject(operation, "result layer", store), "the layer has no schema");
    if (!isPointLayer(store->GetFeatureSchema()))
        return LastError::fail(subject(operation, "result layer", store), "not a point layer");
    if (count <= 0)
        return true;

    const Geometries::Envelope envelope = area->getEnvelope();
    const int steps = 8 * count;
    const int draws = 32 * count;
    const double dx = std::fabs(envelope.getWidth() / steps);
    const double dy = std::fabs((envelope.getMaxY() - envelope.getMinY()) / steps);

    WriteLog log(operation);
    store->SetUpdateSpatialIndex(false);
    FeaturePtr feature = outputFeature(store);
    int remaining = count;
    int passes = 0;
    Algorithm::AlgorithmVectorT<int> a;
    Algorithm::AlgorithmVectorT<int> b;
    while (remaining > 0 && passes < kMaxRandomPasses) {
        ++passes;
        a.clear();
        b.clear();
        GeometryAlgorithm::randSelect(0, steps, draws, a);
        GeometryAlgorithm::randSelect(0, steps, draws, b);
        for (int i = 0; i < draws && remaining > 0; ++i) {
            Point candidate(envelope.getMinX() + a[static_cast<size_t>(i)] * dx,
                            envelope.getMinY() + b[static_cast<size_t>(draws - 1 - i)] * dy);
            if (!GeosBridge::GeometryAlgo::intersects(&candidate, area))
                continue;
            feature->SetGeometry(GeometryFactory::createPoint(candidate), true);
            log.insert(store, feature.get());
            --remaining;
        }
    }
    feature.reset();
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    const bool written = log.finish(store);
    if (remaining > 0)
        return LastError::fail(subject(operation, "result layer", store),
                               "only " + std::to_string(count - remaining) + " of " + std::to_string(count)
                                   + " points fell into the area after " + std::to_string(kMaxRandomPasses)
                                   + " passes");
    return written;
}

bool DataGeometryProcess::generatePointsOnPolylines(DataStore* source, DataStore* result, double interval,
                                                    bool evenSpacing)
{
    const char* operation = "generatePointsOnPolylines";
    if (source == nullptr)
        return LastError::fail(operation, "no source layer");
    if (result == nullptr)
        return LastError::fail(operation, "no result layer");
    if (interval == 0.0)
        return LastError::fail(subject(operation, "source layer", source), "the interval is 0");

    WriteLog log(operation);
    result->SetUpdateSpatialIndex(false);
    FeaturePtr output = outputFeature(result);
    GeoVectorT<const LineString*> lines;
    readGeometries(source, [&](Feature* feature) {
        lines.clear();
        GeometryAlgorithm::geometry2LineStringAryConst(feature->GetGeometry(), lines);
        for (const LineString* line : lines) {
            if (line == nullptr)
                continue;
            const double length = line->getLength();
            const double ratio = length / interval;
            if (!(ratio >= 1.0) || !std::isfinite(ratio))
                continue;
            const double n = std::floor(ratio);
            const double spacing =
                evenSpacing && ratio - n > GeometryAlgorithm::GeoALG_ZERO ? length / n : interval;
            const long count = static_cast<long>(n);
            for (long j = 0; j < count; ++j) {
                const Point at = GeometryAlgorithm::cacPointOnLineString(line, j * spacing / length,
                                                                         GeometryAlgorithm::GeoALG_ZERO);
                output->SetGeometry(GeometryFactory::createPoint(at), true);
                output->FillWithFeature(feature, false, false);
                log.insert(result, output.get());
            }
        }
    });
    output.reset();
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    return log.finish(result);
}

bool DataGeometryProcess::extractPointIDs(DataStore* store, char layerId, GeoVectorT<Geometries::PointID*>& points)
{
    const char* operation = "extractPointIDs";
    if (store == nullptr)
        return LastError::fail(operation, "no source layer");
    if (store->GetFeatureSchema() == nullptr)
        return LastError::fail(subject(operation, "source layer", store), "the layer has no schema");
    if (!isPointLayer(store->GetFeatureSchema()))
        return LastError::fail(subject(operation, "source layer", store), "not a point layer");
    appendPointIDs(store, layerId, points);
    return true;
}

bool DataGeometryProcess::extractPointIDs(StoreList& stores, GeoVectorT<Geometries::PointID*>& points, bool oneLayer)
{
    if (stores.empty())
        return LastError::fail("extractPointIDs", "no source layers");
    for (size_t i = 0; i < stores.size(); ++i) {
        DataStore* store = stores[i];
        if (store == nullptr || !isPointLayer(store->GetFeatureSchema()))
            continue;
        appendPointIDs(store, oneLayer ? 0 : static_cast<char>(i), points);
    }
    return true;
}

bool DataGeometryProcess::extractPolygonFromPolyline(DataStore* source, IdList& selection, DataStore* result,
                                                     double fuzzyTolerance, double intersectionEpsilon)
{
    const char* operation = "extractPolygonFromPolyline";
    if (source == nullptr)
        return LastError::fail(operation, "no source layer");
    if (result == nullptr)
        return LastError::fail(operation, "no result layer");

    Algorithm::Topology topology;
    topology.setFuzzyTolerance(fuzzyTolerance);
    topology.setIntersectionEpsilon(intersectionEpsilon);
    if (selection.empty())
        selection = GeometryStoreWalk::allFeatureIds(source);
    if (selection.empty())
        return LastError::fail(subject(operation, "source layer", source), "no features to read");

    FeatureSchema* schema = source->GetFeatureSchema();
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> flags(
            schema != nullptr ? schema->Clone() : nullptr, FeatureSchema::DestroyFeatureSchema);
        if (schema != nullptr)
            schema->SetAttributeIgnored(true);
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<Feature*> block;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(source);
        reader.setFilterSelection(selection);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, block))
            for (Feature* feature : block)
                if (feature != nullptr && feature->GetGeometry() != nullptr)
                    topology.addGeometry(feature->GetGeometry(), -1, -1, 0, -1);
        reader.reset();
        if (schema != nullptr)
            schema->RestoreFieldIgnoreFlagWithClone(flags.get());
    }

    topology.dealArcSelfIntersection();
    topology.dealArcsIntersection();
    topology.dealRedundancyVertex();
    topology.dealNodeFitting();
    topology.dealDuplicateArcs();
    topology.dealPsudoNode();
    topology.dealLongDangleArcExtend();
    topology.dealShortDangleArc(true);
    topology.buildTopoPolygon();

    WriteLog log(operation);
    result->SetUpdateSpatialIndex(false);
    FeaturePtr feature = outputFeature(result);
    for (Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        const Geometries::Polygon* polygon = face != nullptr ? face->getPolygon() : nullptr;
        if (polygon == nullptr)
            continue;
        feature->SetGeometry(polygon->clone(), true);
        log.insert(result, feature.get());
    }
    feature.reset();
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    return log.finish(result);
}

} // namespace OverlayOps
} // namespace Vel
