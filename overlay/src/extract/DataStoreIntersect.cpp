// Store intersection: the data of a store inside (or outside) a clip
// region given as the polygons of a clip store, a list of geometries, one
// geometry or a rectangle.

#include <OverlayOps/DataStoreExtract.h>

#include "OverlayWriting.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometryRule.h>

namespace Vel {
namespace OverlayOps {

using namespace OverlayWriting;
using Algorithm::OwnedGeometry;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using StoreTools::DataGeometryRule;

namespace {

constexpr int kKindPoints = 1;
constexpr int kKindLines = 2;
constexpr int kKindPolygons = 4;
constexpr int kKindAny = 8;
// Stands for a kind still to be looked up. The list form replaces it through kindOfLayer before it
// cuts, so the later kind tests there see 1, 2, 4 or 8.
constexpr int kKindOfLayer = 16;

const char* const kSubject = "store intersection";

// Whether a geometry of the type is kept under the kind (1, 2 or 4).
bool keeps(int kind, int type)
{
    // Kind 0 is refused first because kindOf gives 0 for types outside the three kinds, and 0
    // would otherwise match them.
    return kind != 0 && kindOf(type) == kind;
}

// Writes a copy of the geometry on the feature with FID -1.
void insertCopy(DataStore* result, Feature& feature, const Geometry* geometry)
{
    feature.SetGeometry(const_cast<Geometry*>(geometry), false);
    // One source feature can be written several times, once per clip feature or per collection
    // member, so its own FID cannot serve for the copies.
    feature.SetFID(-1);
    result->InsertFeature(&feature);
}

// The intersection written by the kind: whole when its type is kept (any
// type for 8), member by member when it is a collection.
void writeKept(DataStore* result, Feature& feature, const Geometry* piece, int kind)
{
    const int type = piece->getGeometryType();
    // With kind 8 a collection is written whole as one feature. With kind 4 a collection of a
    // polygon and a line fails this test and falls through to the loop, which writes the polygon
    // alone.
    if (kind == kKindAny || keeps(kind, type)) {
        insertCopy(result, feature, piece);
        return;
    }
    // A plain geometry of another kind is dropped here. With kind 4, a polygon that only shares an
    // edge with the region yields a line, and nothing is written for it.
    if (type != Geometries::GeometryType_GeometryCollection)
        return;
    for (const Geometry* member : *static_cast<const Geometries::GeometryCollection*>(piece))
        if (member != nullptr && keeps(kind, member->getGeometryType()))
            insertCopy(result, feature, member);
}

// The kind a layer of the type holds; any kind for a layer of mixed or
// unknown type.
int kindOfLayer(int layerType)
{
    // A polygon layer gives 4, so its cut pieces stay polygons. A mixed layer gives 0 here, which
    // becomes 8 and lets each piece through.
    const int kind = kindOf(layerType);
    return kind != 0 ? kind : kKindAny;
}

// Inserts the features of the ids whole, FIDs kept, as one list.
void copyWhole(DataStore* store, StoreCoreVectorT<int>& ids, DataStore* result)
{
    StoreCoreVectorT<Feature*> features;
    if (!ids.empty())
        store->GetFeature(ids, features);
    if (!features.empty())
        result->InsertFeature(features);
    // The fetched features belong to this function and are destroyed once the result has taken the
    // list in, so the insert must come first.
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
    result->ResetReading();
}

} // namespace

// With clip set, the parts of features inside the clip regions are written, filtered by kind.
// Without it, the features that meet no region are written whole and kind plays no part.
bool DataStoreExtract::intersectDataStore(DataStore* store, DataStore* clipStore, DataStore* result, int kind,
                                          bool clip)
{
    if (store == nullptr || clipStore == nullptr || result == nullptr)
        return LastError::fail(kSubject, "no store, clip store or result store given");
    // An empty store is reported as a failure and not as an empty result, so callers must expect
    // false here.
    if (store->GetFeatureCount(true) == 0)
        return LastError::fail(kSubject, "the store holds no feature");
    if (clipStore->GetFeatureCount(true) == 0)
        return LastError::fail(kSubject, "the clip store holds no feature");
    StoreCoreVectorT<int> met;
    {
        // The pause and the attribute switch last until this block closes, which is before
        // copyWhole writes to the same result store.
        IndexPause resultPause(result);
        AttributeSwitch geometriesOnly(clipStore);
        clipStore->ResetReading();
        // Both filters are cleared so that each clip feature is read; one left over from earlier
        // use would hide regions. They are not put back afterwards.
        clipStore->SetAttributeFilter(nullptr);
        clipStore->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        forEachNextFeature(clipStore, [&](Feature& clipFeature) {
            const Geometry* region = clipFeature.GetGeometry();
            if (region == nullptr)
                return;
            // Each clip feature is handled on its own. A store feature that meets two of them is
            // cut twice and gives two output features, unlike the list form, which merges the
            // regions first.
            StoreCoreVectorT<int> ids
                = store->CriteriaQuery(nullptr, region, StoreCore::SpatialOperations_Intersects);
            forEachFeature(store, ids, [&](Feature& feature) {
                if (feature.GetGeometry() == nullptr)
                    return;
                // Nothing is written during the loop in this mode, because a feature outside this
                // region may still meet a later one. Only the ids are noted, and an id can be
                // noted more than once.
                if (!clip) {
                    met.push_back(feature.FID());
                    return;
                }
                // The piece lives until the end of this callback, so writeKept has to insert it
                // before then.
                OwnedGeometry<Geometry> piece(GeometryAlgo::intersection(region, feature.GetGeometry()));
                if (piece != nullptr)
                    writeKept(result, feature, piece.get(), kind);
            });
        });
    }
    if (!clip) {
        StoreCoreVectorT<int> all = allIds(store);
        // With store ids 1 to 5 and met holding 2, 4, 2, the features 1, 3 and 5 are copied.
        StoreCoreVectorT<int> untouched = without(all, met);
        copyWhole(store, untouched, result);
    }
    return true;
}

// Only clip together with inside cuts geometries. Inside without clip copies the met features
// whole, and outside copies the unmet ones whole whatever clip says; kind matters for cutting
// alone.
bool DataStoreExtract::intersectDataStore(DataStore* store, const GeometryList& geometries, DataStore* result,
                                          bool clip, int kind, bool inside)
{
    if (store == nullptr || result == nullptr)
        return LastError::fail(kSubject, "no store or result store given");
    if (geometries.empty())
        return LastError::fail(kSubject, "no clip geometry given");
    if (store->GetFeatureSchema() == nullptr)
        return LastError::fail(kSubject, "the store has no schema");
    if (store->GetFeatureCount(true) == 0)
        return LastError::fail(kSubject, "the store holds no feature");
    if (kind == kKindOfLayer)
        kind = kindOfLayer(layerType(store));
    StoreCoreVectorT<int> met;
    for (const Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        StoreCoreVectorT<int> part = spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Intersects, false);
        StoreCoreVectorT<int> joined;
        StoreTools::AggregateType unite = StoreTools::AggregateType_Union;
        // The union keeps a feature that meets several geometries from being selected twice: 1, 3
        // joined with 3, 5 gives 1, 3, 5. It goes into a fresh list because met is also an input.
        aggregateOperate(met, part, joined, unite);
        met = std::move(joined);
    }
    StoreCoreVectorT<int> selected;
    if (inside) {
        selected = met;
    } else {
        StoreCoreVectorT<int> all = allIds(store);
        selected = without(all, met);
    }
    if (!(clip && inside)) {
        copyWhole(store, selected, result);
        return true;
    }
    // Merging first means a feature that spans two adjoining clip geometries is cut once against
    // their union and not once per geometry.
    OwnedGeometry<Geometry> region(DataGeometryRule::mergePolygons(geometries));
    IndexPause resultPause(result);
    if (region == nullptr)
        return true;
    forEachFeature(store, selected, [&](Feature& feature) {
        if (feature.GetGeometry() == nullptr)
            return;
        OwnedGeometry<Geometry> piece(GeometryAlgo::intersection(region.get(), feature.GetGeometry()));
        if (piece == nullptr)
            return;
        if (kind == kKindAny) {
            insertCopy(result, feature, piece.get());
        } else if (kind == kKindPoints || kind == kKindLines || kind == kKindPolygons) {
            GeometryList parts;
            // The cast relies on kinds 1, 2 and 4 being the type codes for points, lines and
            // polygons, which is why the branch above admits just these three.
            DataGeometryRule::getPureGeometry(piece.get(), static_cast<Geometries::GeometryType>(kind), parts);
            insertPieces(result, feature, parts);
        }
    });
    return true;
}

bool DataStoreExtract::intersectDataStore(DataStore* store, const Geometry* geometry, DataStore* result, bool clip,
                                          int kind, bool inside)
{
    // The list form skips null entries, so a null let through here would count as a region that
    // meets nothing, and an outside request would copy the entire store.
    if (geometry == nullptr)
        return LastError::fail(kSubject, "no clip geometry given");
    // The list holds non-const pointers, so it gets a clone, which must stay alive until the list
    // form returns.
    OwnedGeometry<Geometry> copy(geometry->clone());
    GeometryList one;
    one.push_back(copy.get());
    return intersectDataStore(store, one, result, clip, kind, inside);
}

bool DataStoreExtract::intersectDataStore(DataStore* store, const Geometries::Envelope& envelope,
                                          DataStore* result, bool clip, int kind, bool inside)
{
    // The rectangle is owned here for the length of the call below.
    OwnedGeometry<Geometry> rectangle(envelope.toPolygon());
    return intersectDataStore(store, rectangle.get(), result, clip, kind, inside);
}

} // namespace OverlayOps
} // namespace Vel
