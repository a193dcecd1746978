/*
 * Copies the line and polygon parts of the origin layers that are large enough into the result
 * layers, one new feature for each part. Ids gathered by addSelections narrow what is read from an
 * origin layer; a layer without an entry is read with no selection filter. exportResultData then
 * goes through the layers in the order they were added, reads in blocks, splits multi geometries,
 * measures each part and inserts the ones that pass. The stores are kept as raw pointers, so they
 * must stay alive until the export has run.
 */
#include <CartoOps/roadfeature/RoadBridgeSelection.h>

#include "../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kRoadBridgeSelection = "road bridge selection";

// The measure of a part that has a representative point: a polygon's area,
// a line's length; false for other kinds and parts without a point.
bool roadBridgeMeasure(const Geometry* part, double& measure)
{
    if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(part)) {
        // The point serves only as a test that one exists, so it is released at once and only the
        // area is handed back.
        Geometry* point = GeosBridge::GeometryAlgo::getInteriorPoint(polygon);
        if (point == nullptr)
            return false;
        Geometries::GeometryFactory::destoryGeometry(point);
        measure = polygon->getAera();
        return true;
    }
    if (const auto* line = dynamic_cast<const Geometries::LineString*>(part)) {
        Geometries::GeoVectorT<Geometries::Point> points;
        Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(line, points);
        if (points.empty())
            return false;
        measure = line->getLength();
        return true;
    }
    return false;
}

} // namespace

RoadBridgeSelection* RoadBridgeSelection::create()
{
    // When memory runs out this gives null instead of throwing, so callers must test the result.
    return new (std::nothrow) RoadBridgeSelection();
}

void RoadBridgeSelection::destroy(RoadBridgeSelection*& op)
{
    delete op;
    op = nullptr;
}

void RoadBridgeSelection::addOriginDataStore(DataStore* store)
{
    // A null store is dropped without an error and takes no position. Adding A, null, B puts B at
    // index 1, and the result layers have to be counted in the same way.
    if (store != nullptr)
        m_originStores.push_back(store);
}

void RoadBridgeSelection::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

void RoadBridgeSelection::addSelections(DataStore* store, const StoreCoreVectorT<int>& fids)
{
    // An empty list leaves no entry behind, which the export treats like a store for which no
    // selection was ever made.
    if (store == nullptr || fids.empty())
        return;
    // Repeated calls for one store add up in a single entry. Ids given twice stay in it twice.
    StoreCoreVectorT<int>& entry = m_selections[store];
    for (int fid : fids)
        entry.push_back(fid);
}

void RoadBridgeSelection::addSelections(DataStore* store, const char* where)
{
    if (store == nullptr)
        return;
    // The query runs now and not at export time, so its ids are fixed from here on. They join
    // those already recorded for the store.
    addSelections(store, store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects));
}

bool RoadBridgeSelection::exportResultData()
{
    if (m_originStores.empty() || m_resultStores.empty())
        return LastError::fail(kRoadBridgeSelection, "no origin or result layer set");
    // Checked before anything is written: origin i writes into result i.
    if (m_resultStores.size() < m_originStores.size())
        return LastError::fail(kRoadBridgeSelection, "fewer result layers than origin layers");

    // A limit of zero or below is off, and a measure equal to a limit passes. With limits of 10
    // and 25 both set, 25 passes and 20 does not.
    const auto passes = [this](double measure) {
        return (m_limitLength <= 0.0 || measure >= m_limitLength) && (m_limitArea <= 0.0 || measure >= m_limitArea);
    };
    for (std::size_t l = 0; l < m_originStores.size(); ++l) {
        DataStore* origin = m_originStores[l];
        DataStore* result = m_resultStores[l];
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(origin);
        // Looked up with find, since operator[] would create an empty entry for a layer that has
        // no selection.
        const auto selection = m_selections.find(origin);
        if (selection != m_selections.end())
            reader.setFilterSelection(selection->second);
        reader.resetReading(true);
        BulkInsert insert(result);
        StoreCoreVectorT<int> fids;
        StoreCoreVectorT<Feature*> features;
        while (reader.getNextBlock(fids, features)) {
            for (Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                const Geometries::GeometryType type = feature->GetGeometry()->getGeometryType();
                if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_Polygon
                    && type != Geometries::GeometryType_MultiLineString
                    && type != Geometries::GeometryType_MultiPolygon)
                    continue;
                Geometries::GeoVectorT<const Geometry*> parts;
                // The parts are const pointers and are not freed here. A single geometry and a
                // multi geometry then go through the same loop.
                Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(feature->GetGeometry(), parts);
                for (const Geometry* part : parts) {
                    double measure = 0.0;
                    if (!roadBridgeMeasure(part, measure) || !passes(measure))
                        continue;
                    // The insert takes a reference, so the copy stays owned here and is destroyed
                    // on success and on failure alike. A feature with three passing parts gives
                    // three copies with the same attributes.
                    std::unique_ptr<Feature, void (*)(Feature*)> copy(feature->CloneWithoutGeometry(),
                                                                      [](Feature* f) { Feature::DestroyFeature(f); });
                    copy->SetFeatureSchema(result->GetFeatureSchema());
                    // The source id is dropped, as several parts of one feature would otherwise
                    // all carry it.
                    copy->SetFID(-1);
                    copy->SetGeometry(part->clone(), true);
                    // The first failed insert ends the whole export: later parts and later layers
                    // are not tried.
                    if (!insert.insert(*copy))
                        return false;
                }
            }
        }
        // The loop above ends on a false from getNextBlock, so a failed page has to be told apart
        // from the end of the data here.
        if (reader.pageFailed())
            return LastError::fail(origin->GetLayerName(), "the bridges were not all read");
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
