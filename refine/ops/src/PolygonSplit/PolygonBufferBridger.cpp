/*
 * Joins source polygons that meet the same constraint polygon and writes the result as copies of
 * the constraint feature. process walks the constraint layers and passes their single polygons to
 * bridge, which collects the intersecting source polygons in the kernel. None gives no output, one
 * is written as it is, and with two or more the kernel computes the bridged polygons. The kernel
 * gathers sources until it is reset, so bridge resets it at the end.
 */
#include <RefineOps/PolygonSplit/PolygonBufferBridger.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

using BridgeFeaturePtr = std::unique_ptr<Feature, void (*)(Feature*)>;

// Goes by the geometry type the schema declares; no feature is read.
bool bridgeIsPolygonLayer(DataStore* store)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return false;
    const Geometries::GeometryType type = store->GetFeatureSchema()->GetGeomType();
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

// The returned pointers lead into the given geometry and are valid as long as it lives; null gives
// an empty list.
Geometries::GeoVectorT<const Geometry*> bridgeSingles(const Geometry* geometry)
{
    Geometries::GeoVectorT<const Geometry*> singles;
    if (geometry != nullptr)
        Algorithm::GeometryUtil::getSingleGeometry(geometry, singles);
    return singles;
}

} // namespace

PolygonBufferBridger* PolygonBufferBridger::create()
{
    return new (std::nothrow) PolygonBufferBridger();
}

void PolygonBufferBridger::destroy(PolygonBufferBridger*& op)
{
    delete op;
    op = nullptr;
}

PolygonBufferBridger::PolygonBufferBridger() : m_kernel(CartoKernel::PolygonBufferBridge::create())
{
}

// Layers that are null or not polygonal are dropped without an error here; process reports it when
// a list ends up empty.
void PolygonBufferBridger::addSourceLayer(DataStore* store)
{
    if (bridgeIsPolygonLayer(store))
        m_sources.push_back(store);
}

void PolygonBufferBridger::addOutputLayer(DataStore* store)
{
    if (bridgeIsPolygonLayer(store))
        m_outputs.push_back(store);
}

void PolygonBufferBridger::addConstraintLayer(DataStore* store)
{
    if (bridgeIsPolygonLayer(store))
        m_constraints.push_back(store);
}

void PolygonBufferBridger::reset()
{
    m_sources.clear();
    m_outputs.clear();
    m_constraints.clear();
}

// Constraint layers drive the run, each of them against the whole list of sources. One for which
// pairedLayer finds no output is skipped without an error.
bool PolygonBufferBridger::process()
{
    LastError::clear();
    if (m_sources.empty() || m_outputs.empty() || m_constraints.empty())
        return LastError::fail("buffer bridge", "a source, output or constraint layer is missing");
    bool ok = true;
    for (std::size_t i = 0; ok && i < m_constraints.size(); ++i) {
        DataStore* constraints = m_constraints[i];
        DataStore* output = pairedLayer(LayerPairing::clamped, i, m_constraints.size(), m_outputs);
        if (output == nullptr)
            continue;
        DataOperatorFrame writes;
        writes.beginWrite(output);
        constraints->ResetReading();
        while (ok) {
            BridgeFeaturePtr feature(constraints->GetNextFeature(), Feature::DestroyFeature);
            if (feature == nullptr)
                break;
            for (const Geometry* polygon : bridgeSingles(feature->GetGeometry()))
                if (ok)
                    ok = bridge(*feature, polygon, output);
        }
        constraints->ResetReading();
        if (!ok)
            LastError::addContext("constraint layer " + std::to_string(i));
    }
    return ok;
}

bool PolygonBufferBridger::bridge(const Feature& constraint, const Geometry* polygon, DataStore* output)
{
    for (DataStore* source : m_sources) {
        StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::spatialFilterQuery(
            source, polygon, StoreCore::SpatialOperations_Intersects, true);
        if (fids.empty())
            continue;
        StoreCoreVectorT<Feature*> found;
        source->GetFeature(fids, found);
        // A hit brings in all its parts, also those that lie away from the constraint. A lone
        // multi polygon of two parts counts as two sources and is bridged.
        for (Feature* hit : found) {
            BridgeFeaturePtr owned(hit, Feature::DestroyFeature);
            if (hit != nullptr)
                for (const Geometry* single : bridgeSingles(hit->GetGeometry()))
                    // The kernel keeps copies.
                    m_kernel->addSourcePolygon(const_cast<Geometry*>(single), false);
        }
    }
    const CartoKernel::PolygonBufferBridge::GeometryList& sources = m_kernel->getSourcePolygons();
    StoreCoreVectorT<Feature*> written;
    if (sources.size() == 1) {
        written.push_back(outputCopyOf(constraint, output));
        // Cloned because the kernel's list keeps its own polygon, which goes with the reset below.
        written.back()->SetGeometry(sources[0]->clone(), true);
    } else if (sources.size() > 1) {
        m_kernel->setOutLinePolygon(const_cast<Geometry*>(polygon), false);
        // Both ways leave their polygons in getResPolygons: one call in rough mode, three in
        // sequence otherwise.
        if (m_roughMode) {
            m_kernel->cacGapPolygon2();
        } else {
            m_kernel->cacGapPolygon();
            m_kernel->buildSourceGapTopo();
            m_kernel->cacBridgePolygon();
        }
        CartoKernel::PolygonBufferBridge::GeometryList& results = m_kernel->getResPolygons();
        // Taken results are nulled in the kernel's list, as the written copy owns them from here
        // on.
        for (Geometry*& result : results) {
            if (result == nullptr)
                continue;
            written.push_back(outputCopyOf(constraint, output));
            written.back()->SetGeometry(result, true);
            result = nullptr;
        }
        results.clear();
    }
    // Without the reset the next constraint polygon would start with these sources still in the
    // kernel.
    m_kernel->reset();
    return insertAndRelease(output, written);
}

} // namespace RefineOps
} // namespace Vel
