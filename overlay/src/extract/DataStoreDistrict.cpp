// District operations: the dissolve of administrative polygons by a field,
// the cut of a store by district polygons, and the inspection output of a
// geometry list.

#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/FileStem.h>

#include "OverlayWriting.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <IO/StringConvert.h>
#include <StoreCore/Connection.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometryRule.h>
#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreSetup.h>

#include <memory>
#include <string>

namespace Vel {
namespace OverlayOps {

using namespace OverlayWriting;
using Algorithm::OwnedGeometry;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using StoreTools::DataGeometryRule;

namespace {

// The remainder region is the store's extent grown by this on each side.
constexpr double kFrameMargin = 0.5;

const char* const kMergeSubject = "district merge";
const char* const kClipSubject = "district clip";

// The field name in the store's text encoding: UTF-8 names are converted
// for a store that keeps its texts in the local code page (empty when the
// name does not convert).
std::string storeFieldName(const FeatureSchema& schema, const char* utf8Name)
{
    if (schema.GetStringEncoding() == StoreCore::Encoding_UTF8)
        return utf8Name;
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(utf8Name);
    const std::string name = converted != nullptr ? converted : "";
    IO::StringConvert::freeString(converted);
    return name;
}

// The values of the first feature (matched by field name) on a new feature
// of the result's schema with the geometry (taken over), written with
// FID -1.
void insertMerged(DataStore* result, const Feature& first, Geometry* merged)
{
    std::unique_ptr<Feature, FeatureRelease> output(Feature::CreateFeature(-1, ""));
    output->SetFeatureSchema(result->GetFeatureSchema());
    output->SetGeometry(merged, true);
    output->FillWithFeature(&first, false, false);
    output->SetFID(-1);
    result->InsertFeature(output.get());
}

// One district per value of the field, in classifyField's order of the
// values. One pass classifies the store; each class is then read by its
// FIDs, ascending, and its polygons merged at once. A feature without a
// value for the field joins no district: no value equals it.
void mergeByField(DataStore* store, const std::string& name, DataStore* result)
{
    IndexPause resultPause(result);
    const int key = store->GetFeatureSchema()->GetFieldIndex(name.c_str());
    StoreCoreVectorT<int> counts;
    StoreCoreVectorT<char*> fidTexts;
    StoreCoreVectorT<char*> values = DataStoreExtract::classifyField(store, name.c_str(), counts, fidTexts, -1);
    for (const char* fids : fidTexts) {
        StoreCoreVectorT<int> ids = StoreTools::DataStoreFilter::classIds(fids);
        StoreCoreVectorT<Feature*> features;
        if (!ids.empty())
            store->GetFeature(ids, features);
        std::vector<OwnedFeature> group;
        GeometryList geometries;
        const Feature* first = nullptr;
        for (Feature* feature : features) {
            group.emplace_back(feature);
            if (feature == nullptr || !feature->Attributemap().find(key))
                continue;
            if (first == nullptr)
                first = feature;
            if (feature->GetGeometry() != nullptr)
                geometries.push_back(feature->GetGeometry());
        }
        if (geometries.empty())
            continue;
        Geometry* merged = DataGeometryRule::mergePolygons(geometries);
        if (merged != nullptr)
            insertMerged(result, *first, merged);
    }
    for (char* value : values)
        DataStoreExtract::freeString(value);
    for (char* fids : fidTexts)
        DataStoreExtract::freeString(fids);
}

void mergeAll(DataStore* store, DataStore* result)
{
    GeometryList clones;
    {
        AttributeSwitch geometriesOnly(store);
        store->ResetReading();
        store->SetAttributeFilter(nullptr);
        store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        forEachNextFeature(store, [&](Feature& feature) {
            if (feature.GetGeometry() != nullptr)
                clones.push_back(feature.GetGeometry()->clone());
        });
    }
    Geometry* merged = DataGeometryRule::mergePolygons(clones);
    releaseAll(clones);
    if (merged != nullptr) {
        // A store starts its reading again after it has reported its end:
        // the next read gives the first feature, now with its attributes.
        OwnedFeature first(store->GetNextFeature());
        if (first == nullptr) {
            store->ResetReading();
            first.reset(store->GetNextFeature());
        }
        if (first != nullptr)
            insertMerged(result, *first, merged);
        else
            Geometries::GeometryFactory::destoryGeometry(merged);
    }
    result->ResetReading();
}

// The pieces of the features of the ids inside the region, of the store's
// kind, written into the target with FID -1.
void clipInto(DataStore* store, const StoreCoreVectorT<int>& ids, const Geometry* region, DataStore* target)
{
    if (target == nullptr)
        return;
    const Geometries::GeometryType kind = static_cast<Geometries::GeometryType>(layerType(store));
    IndexPause targetPause(target);
    forEachFeature(store, ids, [&](Feature& feature) {
        if (feature.GetGeometry() == nullptr)
            return;
        OwnedGeometry<Geometry> piece(GeometryAlgo::intersection(region, feature.GetGeometry()));
        if (piece == nullptr)
            return;
        GeometryList parts;
        DataGeometryRule::getPureGeometry(piece.get(), kind, parts);
        feature.SetFeatureSchema(target->GetFeatureSchema());
        insertPieces(target, feature, parts);
    });
}

} // namespace

bool DataStoreExtract::mergeDistrict(DataStore* store, const char* fieldName, DataStore* result)
{
    if (store == nullptr || fieldName == nullptr || result == nullptr)
        return LastError::fail(kMergeSubject, "no store, field name or result store given");
    const FeatureSchema* schema = store->GetFeatureSchema();
    if (schema != nullptr) {
        const std::string name = storeFieldName(*schema, fieldName);
        if (!name.empty() && schema->GetFieldIndex(name.c_str()) >= 0) {
            mergeByField(store, name, result);
            return true;
        }
    }
    mergeAll(store, result);
    return true;
}

bool DataStoreExtract::districtClip(DataStore* store, DataStore* districts, StoreCoreVectorT<DataStore*>& results,
                                    bool merged)
{
    if (store == nullptr || districts == nullptr || results.empty())
        return LastError::fail(kClipSubject, "no store, district store or result store given");
    if (store->GetFeatureSchema() == nullptr)
        return LastError::fail(kClipSubject, "the store has no schema");
    if (districts->GetFeatureSchema() != nullptr && !isPolygonType(layerType(districts)))
        return LastError::fail(kClipSubject, "the district layer does not hold polygons");
    GeometryList polygons;
    {
        AttributeSwitch geometriesOnly(districts);
        districts->ResetReading();
        districts->SetAttributeFilter(nullptr);
        districts->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        forEachNextFeature(districts, [&](Feature& feature) {
            if (feature.GetGeometry() != nullptr)
                polygons.push_back(feature.GetGeometry()->clone());
        });
        districts->ResetReading();
    }
    struct Release {
        GeometryList& list;
        ~Release() { releaseAll(list); }
    } releasePolygons{polygons};
    if (polygons.empty())
        return LastError::fail(kClipSubject, "the district store holds no polygon");
    // Every district needs its store; the two-argument form makes one per
    // district.
    if (!merged && results.size() < polygons.size())
        return LastError::fail(kClipSubject, std::to_string(polygons.size()) + " districts but "
                                                 + std::to_string(results.size()) + " result stores");

    OwnedGeometry<Geometry> region(DataGeometryRule::mergePolygons(polygons));
    if (region == nullptr)
        return true;
    bool remainder = false;
    if (merged) {
        clipInto(store, spatialFilterQuery(store, region.get(), StoreCore::SpatialOperations_Intersects, false),
                 region.get(), results[0]);
        remainder = results.size() > 1;
    } else {
        for (std::size_t i = 0; i < polygons.size() && i < results.size(); ++i)
            clipInto(store, spatialFilterQuery(store, polygons[i], StoreCore::SpatialOperations_Intersects, false),
                     polygons[i], results[i]);
        remainder = results.size() == polygons.size() + 1;
    }
    if (!remainder)
        return true;
    // The features not wholly inside the districts, found only when a
    // remainder store wants them.
    StoreCoreVectorT<int> all = allIds(store);
    StoreCoreVectorT<int> within = spatialFilterQuery(store, region.get(), StoreCore::SpatialOperations_Within, true);
    const StoreCoreVectorT<int> outside = without(all, within);
    if (outside.empty())
        return true;
    Geometries::Envelope frame = store->GetExtent(false);
    frame.expandBy(kFrameMargin, kFrameMargin);
    OwnedGeometry<Geometry> framePolygon(frame.toPolygon());
    OwnedGeometry<Geometry> rest(GeometryAlgo::difference(framePolygon.get(), region.get()));
    if (rest != nullptr)
        clipInto(store, outside, rest.get(), results[results.size() - 1]);
    return true;
}

bool DataStoreExtract::districtClip(DataStore* store, DataStore* districts)
{
    if (store == nullptr || districts == nullptr)
        return LastError::fail(kClipSubject, "no store or district store given");
    if (districts->GetFeatureCount(true) == 0)
        return LastError::fail(kClipSubject, "the district store holds no feature");
    if (store->GetConnection() == nullptr)
        return LastError::fail(kClipSubject, "the store has no connection to make result stores on");
    StoreCoreVectorT<DataStore*> results;
    // The new stores are written: they are opened for update.
    StoreTools::DataStoreSetup::createConnectionAndDataStores(store, store->GetLayerName(),
                                                              store->GetConnection()->GetDatastoreType(),
                                                              districts->GetFeatureCount(true), results, true,
                                                              false, nullptr);
    if (results.empty()) {
        LastError::setIfNone(kClipSubject, "no result store could be made beside the store");
        return false;
    }
    bool done = districtClip(store, districts, results, false);
    // A store whose writes fail as it is released is not complete.
    for (DataStore*& result : results)
        if (!StoreTools::DataStoreImport::releaseDataStoreAndConnection(result, true))
            done = false;
    return done;
}

void DataStoreExtract::outputTestPolygon(GeometryList& geometries, const char* templatePath, const char* outputPath,
                                         Geometries::GeometryType geometryType)
{
    const std::string templateText = templatePath != nullptr ? templatePath : "";
    const std::string outputText = outputPath != nullptr ? outputPath : "";
    StoreCore::SpatialDataStore* opened = StoreTools::DataStoreImport::importSpatialDataStore(
        templateText.c_str(), getFileStem(templateText).c_str(), StoreCore::DatastoreType_SHP,
        StoreCore::Encoding_ASCII, false);
    if (opened == nullptr)
        return;
    DataStore* templateStore = static_cast<DataStore*>(opened);
    std::unique_ptr<FeatureSchema> clone;
    if (geometryType != Geometries::GeometryType_Unknow && templateStore->GetFeatureSchema() != nullptr) {
        clone.reset(templateStore->GetFeatureSchema()->Clone());
        clone->SetGeomType(geometryType);
    }
    DataStore* output = StoreTools::DataStoreSetup::createConnectionAndDataStore(
        templateStore, outputText.c_str(), getFileStem(outputText).c_str(), StoreCore::DatastoreType_SHP, true,
        false, clone.get());
    if (output != nullptr) {
        std::unique_ptr<Feature, FeatureRelease> feature(Feature::CreateFeature(-1, ""));
        feature->SetFeatureSchema(output->GetFeatureSchema());
        for (Geometry* geometry : geometries) {
            feature->SetGeometry(geometry, false);
            feature->SetFID(-1);
            output->InsertFeature(feature.get());
        }
        output->ResetReading();
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(output, true);
    }
    StoreTools::DataStoreImport::releaseSpatialDataStoreAndConnection(opened, true);
}

} // namespace OverlayOps
} // namespace Vel
