/*
 * Picks the orientation method from the geometry type of the first restrict layer and drives the
 * point-based methods from layer down to feature. process sends point references to the
 * triangulation and other layers to processByRiver; it does not pick the buffer method, which has
 * its own entry, processByBuffer. processByPoints fills one PointRun shared by the source layers,
 * and pointLayer updates its result fields before reading features. The helpers at the top hold
 * the ownership rules that the point methods rely on.
 */
#include "PointRun.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>
#include <StoreCore/Variant.h>

#include <cmath>
#include <new>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

// NaN marks a missing height, so callers can tell it from a real height of 0, and ordering
// comparisons against it come out false.
double lineOrientHeightOf(const Feature& feature, int field)
{
    double height = 0;
    return fieldNumber(feature, field, height, true) ? height : std::nan("");
}

Geometry* lineOrientArea(CartoKernel::GeometryUtilBufferNormalize* buffer, const Geometry* geometry, double distance)
{
    if (distance > 0 && buffer != nullptr)
        return buffer->getBuffer(geometry, distance);
    return geometry->clone();
}

Feature* lineOrientCopy(DataLineOrientedRefPoint::PointRun& run, const Feature& feature, Geometry* geometry)
{
    Feature* copy = outputCopyOf(feature, run.result);
    copy->SetGeometry(geometry, true);
    return copy;
}

void lineOrientSetValue(DataLineOrientedRefPoint::PointRun& run, Feature& copy, double value)
{
    if (run.outputField < 0)
        return;
    const StoreCore::Variant held = StoreTools::DataStoreStream::getVariantValue(run.outputType, value);
    // ChangeAttribute serves a field the copy already carries; a field it lacks, such as one just
    // added to the result layer, goes through AddAttribute.
    if (copy.Attributemap().find(run.outputField))
        copy.ChangeAttribute(run.outputField, held);
    else
        copy.AddAttribute(run.outputField, held);
}

void lineOrientRelease(StoreCoreVectorT<Feature*>& features)
{
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
    features.clear();
}

// Returns null when memory runs out instead of throwing; the object is given back through destroy.
DataLineOrientedRefPoint* DataLineOrientedRefPoint::create()
{
    return new (std::nothrow) DataLineOrientedRefPoint();
}

// Takes the pointer by reference so that the caller's variable becomes null; a null pointer is
// accepted.
void DataLineOrientedRefPoint::destroy(DataLineOrientedRefPoint*& op)
{
    delete op;
    op = nullptr;
}

DataLineOrientedRefPoint::DataLineOrientedRefPoint() = default;
DataLineOrientedRefPoint::~DataLineOrientedRefPoint() = default;

// Forgets the layers without destroying them and leaves mode, buffer distance and field names as
// they were.
void DataLineOrientedRefPoint::reset()
{
    m_sources.clear();
    m_results.clear();
    m_restricts.clear();
}

void DataLineOrientedRefPoint::addSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataLineOrientedRefPoint::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void DataLineOrientedRefPoint::addRestrictDataStore(DataStore* store)
{
    if (store != nullptr)
        m_restricts.push_back(store);
}

bool DataLineOrientedRefPoint::process()
{
    LastError::clear();
    if (m_sources.empty() || m_restricts.empty())
        return LastError::fail("line orientation", "no source or no restrict layer was given");
    // The first restrict layer alone decides. A missing schema falls through to the polygon
    // method.
    const StoreCore::FeatureSchema* schema = m_restricts[0]->GetFeatureSchema();
    if (schema != nullptr && schema->GetGeomType() == Geometries::GeometryType_Point)
        return processByDelaunay();
    return processByRiver();
}

bool DataLineOrientedRefPoint::processByDelaunay()
{
    return processByPoints(PointMethod::delaunay);
}

bool DataLineOrientedRefPoint::processByBuffer()
{
    return processByPoints(PointMethod::buffer);
}

bool DataLineOrientedRefPoint::processByPoints(PointMethod method)
{
    LastError::clear();
    if (m_sources.empty() || m_restricts.empty())
        return LastError::fail("line orientation by points", "no source or no restrict layer was given");
    if (m_results.empty())
        return LastError::fail("line orientation by points", "no result layer was given");
    // Without a mode bit no feature would be written at all.
    if ((m_modeStyle & (kOrderDoubleLines | kSingleLineDifference)) == 0)
        return LastError::fail("line orientation by points",
                               "mode style " + std::to_string(m_modeStyle) + " asks for neither double lines nor single lines");
    PointRun run;
    // The point methods read just the first restrict layer; processByRiver goes through the whole
    // list.
    run.reference = m_restricts[0];
    const bool geographic = StoreTools::DataStoreSetup::isDataStoreGeographic(run.reference);
    run.buffer = makeStandardBuffer(run.reference);
    // The tolerance is in layer units, so coordinates in degrees need the smaller figure.
    run.pointTolerance = geographic ? 1e-6 : 0.001;
    // delaunayFeature dereferences the triangulator, so it has to be there before the first
    // feature; the buffer method leaves it null.
    if (method == PointMethod::delaunay)
        run.triangulator.reset(CartoKernel::TriangleGenerate::create());
    run.heightField = findFieldIndex(run.reference, m_heightField.c_str());
    bool ok = true;
    // Stops at the first failed layer, yet still reaches endWrites, the counterpart of beginWrite
    // in pointLayer.
    for (std::size_t i = 0; i < m_sources.size() && ok; ++i)
        ok = pointLayer(run, i, method);
    m_writes.endWrites();
    return ok;
}

bool DataLineOrientedRefPoint::pointLayer(PointRun& run, std::size_t index, PointMethod method)
{
    DataStore* source = m_sources[index];
    const int resultIndex = pairedResultIndex(LayerPairing::clamped, index, m_sources.size(), m_results.size());
    // A reference into m_results, not a copy: when adding the field replaces the layer, later
    // sources paired with the same slot pick up the new one.
    DataStore*& result = m_results[static_cast<std::size_t>(resultIndex)];
    // A reference layer without the height field leaves nothing to orient
    // by: the lines go through as they are.
    if (run.heightField < 0) {
        if (!copyWholeLayer(source, result)) {
            LastError::addContext("line orientation, copy of source layer", std::to_string(index));
            return false;
        }
        return true;
    }
    // Reset per source, because run still holds the field of the previous layer, which may not
    // match this result.
    run.outputField = -1;
    run.outputType = StoreCore::DataType_String;
    if ((m_modeStyle & kSingleLineDifference) != 0 && !m_outputHeightField.empty()) {
        const int found = findFieldIndex(result, m_outputHeightField.c_str());
        if (found >= 0) {
            run.outputField = found;
            run.outputType = result->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(found))->Datatype();
        } else {
            DataStore* before = result;
            run.outputField =
                ensureOutputField(result, m_outputHeightField.c_str(), StoreCore::DataType_String, &m_results);
            // An earlier source may have begun writing to this layer under its old pointer, so
            // m_writes is told of the swap before beginWrite.
            m_writes.replaced(before, result);
            if (run.outputField < 0) {
                LastError::addContext("line orientation, output height field of result", std::to_string(resultIndex));
                return false;
            }
        }
    }
    m_writes.beginWrite(result);
    run.result = result;
    StoreCoreVectorT<Feature*> written;
    const bool ok = OverlayOps::readBlocks(
        source, nullptr,
        [&](int, Feature& feature) {
            // Other geometry types are passed over and do not reach the result layer; returning
            // true keeps the reading going.
            const Geometries::GeometryType type = feature.GetGeometry()->getGeometryType();
            if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_MultiLineString)
                return true;
            Feature* copy = method == PointMethod::delaunay ? delaunayFeature(run, feature) : bufferFeature(run, feature);
            if (copy != nullptr)
                written.push_back(copy);
            return true;
        },
        [&]() { return insertAndRelease(result, written); });
    // Frees copies still waiting in the list when reading stopped early.
    lineOrientRelease(written);
    if (!ok)
        LastError::addContext("line orientation of source layer", std::to_string(index));
    return ok;
}

// The returned features belong to the caller, who must pass them to lineOrientRelease.
StoreCoreVectorT<Feature*> DataLineOrientedRefPoint::referencesAround(PointRun& run, const Geometry* geometry)
{
    StoreCoreVectorT<Feature*> features;
    std::unique_ptr<Geometry, void (*)(const Geometry*)> area(
        lineOrientArea(run.buffer.get(), geometry, m_bufferDistance), Geometries::GeometryFactory::destoryGeometry);
    // No area gives an empty list, which the point methods treat as a line without references.
    if (area == nullptr)
        return features;
    StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::spatialFilterQuery(
        run.reference, area.get(), StoreCore::SpatialOperations_Intersects, false);
    if (!fids.empty())
        run.reference->GetFeature(fids, features);
    // Features without geometry keep their place, so that positions stay
    // those of the query.
    return features;
}

} // namespace RefineOps
} // namespace Vel
