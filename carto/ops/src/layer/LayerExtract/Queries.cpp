/*
 * Holds the forms of the LayerExtract operations that work on open stores, on which the path forms
 * build. Most hand their arguments to DataStoreExtract or DataStoreFilter and add at most a fixed
 * argument. The work done here is the union of queries over several geometries, the turning of an
 * envelope into a polygon, and the random selection. That selection has two levels: one method
 * thins a FID list, the other prepares the list, calls the first and copies what was kept.
 */
#include <CartoOps/layer/LayerExtract.h>

#include "../../support/FeatureBlocks.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <memory>
#include <set>
#include <numeric>
#include <random>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr std::uint64_t kExtractMoveBlock = 2048;
constexpr std::uint64_t kExtractRandomBlock = 10240;
// One fixed seed: equal calls keep equal features, on every run.
constexpr std::uint32_t kExtractRandomSeed = 48101u;

// The union of what each geometry of the list selects, ascending.
template <class Query>
LayerExtract::FidList extractUnionOver(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, Query query)
{
    // The set removes duplicates and sorts: geometries that select 5, 2 and 2, 9 give 2, 5, 9.
    // Null entries add nothing, and an empty geometry list gives an empty result rather than the
    // whole layer.
    std::set<int> fids;
    for (std::size_t i = 0; i < geometries.size(); ++i)
        if (geometries[i] != nullptr)
            for (int fid : query(geometries[i]))
                fids.insert(fid);
    LayerExtract::FidList result;
    for (int fid : fids)
        result.push_back(fid);
    return result;
}

} // namespace

LayerExtract::FidList LayerExtract::spatialFilterQuery(StoreCore::DataStore* store,
    const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, StoreCore::SpatialOperations op)
{
    // The lambda may capture by reference because it runs only inside this call. The store is
    // queried once per geometry, so the cost grows with the length of the list.
    return extractUnionOver(geometries, [&](const Geometries::Geometry* geometry) {
        return OverlayOps::DataStoreExtract::spatialFilterQuery(store, geometry, op, false);
    });
}

LayerExtract::FidList LayerExtract::filterQuery(StoreCore::DataStore* store, const char* where,
    const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, StoreCore::SpatialOperations op)
{
    // The where text goes into each geometry's query, so the union needs no further filtering.
    return extractUnionOver(geometries, [&](const Geometries::Geometry* geometry) {
        return OverlayOps::DataStoreExtract::filterQuery(store, where, geometry, op);
    });
}

LayerExtract::FidList LayerExtract::filterQuery(StoreCore::DataStore* store, const Geometries::Envelope& envelope,
    const char* where, StoreCore::SpatialOperations op)
{
    // The polygon goes back through the geometry factory rather than delete. Holding it in a
    // unique_ptr keeps it alive through the query and releases it on return, even if the query
    // throws.
    std::unique_ptr<Geometries::Polygon, void (*)(const Geometries::Geometry*)> box(envelope.toPolygon(),
        Geometries::GeometryFactory::destoryGeometry);
    return OverlayOps::DataStoreExtract::filterQuery(store, where, box.get(), op);
}

LayerExtract::FidList LayerExtract::filterQuery2(StoreCore::DataStore* store, const char* where,
    const Geometries::Geometry* geometry, StoreCore::SpatialOperations op)
{
    // The same call as filterQuery with a single geometry; a change to one has to be made to the
    // other if they are to stay equal.
    return OverlayOps::DataStoreExtract::filterQuery(store, where, geometry, op);
}

LayerExtract::FidList LayerExtract::filterQuery2(StoreCore::DataStore* store, const char* where,
    const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, StoreCore::SpatialOperations op)
{
    // Goes through filterQuery above, so the result is again free of duplicates and ascending.
    return filterQuery(store, where, geometries, op);
}

LayerExtract::FidList LayerExtract::spatialFilterQuery(StoreCore::DataStore* store,
    const Geometries::Geometry* geometry, StoreCore::SpatialOperations op)
{
    // The fixed false is the same as in the form for several geometries, so one geometry is
    // queried alike through either.
    return OverlayOps::DataStoreExtract::spatialFilterQuery(store, geometry, op, false);
}

LayerExtract::FidList LayerExtract::attributeFilterQuery(StoreCore::DataStore* store, const char* where)
{
    return OverlayOps::DataStoreExtract::attributeFilterQuery(store, where);
}

LayerExtract::FidList LayerExtract::filterQuery(StoreCore::DataStore* store, const char* where,
    const Geometries::Geometry* geometry, StoreCore::SpatialOperations op)
{
    return OverlayOps::DataStoreExtract::filterQuery(store, where, geometry, op);
}

LayerExtract::FidList LayerExtract::bufferDataStore(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
    double distance, StoreCore::SpatialOperations op, bool normalize)
{
    return OverlayOps::DataStoreExtract::bufferDataStore(store, geometry, distance, op, normalize);
}

LayerExtract::FidList LayerExtract::bufferDataStore(StoreCore::DataStore* store,
    const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, double distance, StoreCore::SpatialOperations op,
    bool normalize)
{
    // The whole geometry list goes down in one call, unlike in the filter queries above, which
    // combine their results here.
    return OverlayOps::DataStoreExtract::bufferDataStore(store, geometries, distance, op, normalize);
}

LayerExtract::FidList LayerExtract::bufferDataStore(StoreCore::DataStore* store, StoreCore::DataStore* bufferStore,
    double distance, StoreCore::SpatialOperations op, bool normalize)
{
    return OverlayOps::DataStoreExtract::bufferDataStore(store, bufferStore, distance, op, normalize);
}

// The ratio is the share to drop, not the share to keep: ten FIDs at 0.3 leave seven. The store is
// tested for null but not read.
LayerExtract::FidList LayerExtract::randSelect(StoreCore::DataStore* store, const FidList& fids, double ratio)
{
    if (store == nullptr || fids.empty() || ratio >= 1.0)
        return FidList();
    if (ratio <= 0.0)
        return fids;
    const std::size_t n = fids.size();
    // Halves round up, so five FIDs at 0.5 keep three. Rounding can also reach zero below a ratio
    // of 1: three FIDs at 0.9 give 0.3 and keep none. As the ratio is above 0 here, kept cannot
    // exceed n.
    const std::size_t kept = static_cast<std::size_t>(std::llround((1.0 - ratio) * static_cast<double>(n)));
    // A partial shuffle picks the kept positions; they are then read in list
    // order.
    std::vector<std::size_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::size_t(0));
    std::mt19937 draw(kExtractRandomSeed);
    // After pass i the first i + 1 positions are settled and distinct, so the loop can stop at
    // kept instead of shuffling the whole list.
    for (std::size_t i = 0; i < kept; ++i) {
        // Starting at i keeps settled positions from being swapped out again. The upper bound is
        // inclusive, hence n - 1. How the distribution maps the generator's numbers is left to the
        // standard library, so another library may keep other features for the same seed.
        std::uniform_int_distribution<std::size_t> pick(i, n - 1);
        std::swap(positions[i], positions[pick(draw)]);
    }
    // Marking positions instead of FIDs restores the list order without a sort, and a FID that is
    // listed twice counts as two separate entries.
    std::vector<bool> keep(n, false);
    for (std::size_t i = 0; i < kept; ++i)
        keep[positions[i]] = true;
    FidList result;
    result.reserve(kept);
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i])
            result.push_back(fids[i]);
    return result;
}

bool LayerExtract::randSelect(StoreCore::DataStore* store, FidList& fids, StoreCore::DataStore* output, double ratio)
{
    if (store == nullptr || output == nullptr)
        return StoreCore::LastError::fail("random selection", "no input or no output layer");
    // Tested here because the list form would answer with an empty list and give no reason.
    if (ratio >= 1.0)
        return StoreCore::LastError::fail(store->GetLayerName(), "a drop ratio of 1 or more keeps no feature");
    if (!listAllFeaturesIfEmpty(store, fids))
        return StoreCore::LastError::fail(store->GetLayerName(), "the layer holds no feature to select from");
    // The kept FIDs go into a list of their own, so fids still holds the full list that was drawn
    // from.
    FidList kept = randSelect(store, fids, ratio);
    // Reached when rounding leaves nothing, as with one feature at a ratio of 0.6.
    if (kept.empty())
        return StoreCore::LastError::fail(store->GetLayerName(), "the random selection keeps no feature");
    return StoreTools::DataStoreSetup::convertDataStore(store, kept, output, kExtractRandomBlock);
}

bool LayerExtract::moveSpatialData(StoreCore::DataStore* source, const FidList& fids, StoreCore::DataStore* output)
{
    // The same call as in moveData below; the two names differ only for the caller.
    return StoreTools::DataStoreFilter::moveData(source, fids, output, kExtractMoveBlock);
}

bool LayerExtract::moveSpatialData(StoreCore::DataStore* source, StoreCore::DataStore* output)
{
    // Without a FID list the choice of features is left to this moveData form, with the same block
    // size as the others.
    return StoreTools::DataStoreFilter::moveData(source, output, kExtractMoveBlock);
}

bool LayerExtract::moveData(StoreCore::DataStore* source, const FidList& fids, StoreCore::DataStore* output)
{
    return StoreTools::DataStoreFilter::moveData(source, fids, output, kExtractMoveBlock);
}

bool LayerExtract::moveData(StoreCore::DataStore* source, StoreCore::DataStore* output)
{
    return StoreTools::DataStoreFilter::moveData(source, output, kExtractMoveBlock);
}

bool LayerExtract::overlayDataStore(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
    OverlayOps::OverlayType type, StoreCore::DataStore* result, StoreCore::DataStore* rest)
{
    return OverlayOps::DataStoreExtract::overlayDataStore(store, geometry, type, result, rest);
}

bool LayerExtract::overlayDataStore(StoreCore::DataStore* store, StoreCore::DataStore* overlay,
    OverlayOps::OverlayType type, StoreCore::DataStore* result, StoreCore::DataStore* rest)
{
    return OverlayOps::DataStoreExtract::overlayDataStore(store, overlay, type, result, rest);
}

bool LayerExtract::intersectDataStore(StoreCore::DataStore* store, StoreCore::DataStore* clipStore,
    StoreCore::DataStore* output, int geometryType)
{
    // The final true is fixed and not offered to callers. The type number goes on as given; the
    // test for 1, 2 and 4 belongs to the path form.
    return OverlayOps::DataStoreExtract::intersectDataStore(store, clipStore, output, geometryType, true);
}

bool LayerExtract::layeredLayer(StoreCore::DataStore* store, const char* fieldName, bool keepLayerName,
    bool dropWithoutGeometry)
{
    return OverlayOps::DataStoreExtract::layeredLayer(store, fieldName, keepLayerName, dropWithoutGeometry);
}

bool LayerExtract::layeredLayer(StoreCore::DataStore* store, const char* fieldName, TextList& values,
    bool keepLayerName, bool dropWithoutGeometry)
{
    // The path form without a values argument also ends here, with an empty list of its own.
    return OverlayOps::DataStoreExtract::layeredLayer(store, fieldName, values, keepLayerName, dropWithoutGeometry);
}

bool LayerExtract::layeredLayer(StoreCore::DataStore* store, TextList& fieldNames, bool keepLayerName,
    bool dropWithoutGeometry)
{
    return OverlayOps::DataStoreExtract::layeredLayer(store, fieldNames, keepLayerName, dropWithoutGeometry);
}

bool LayerExtract::mergeDistrict(StoreCore::DataStore* store, const char* fieldName, StoreCore::DataStore* output)
{
    return OverlayOps::DataStoreExtract::mergeDistrict(store, fieldName, output);
}

bool LayerExtract::districtClip(StoreCore::DataStore* store, StoreCore::DataStore* districts,
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& outputs, bool merged)
{
    // The order of outputs matters. The path form supplies two layers when merged is true, and
    // otherwise one more than there are districts.
    return OverlayOps::DataStoreExtract::districtClip(store, districts, outputs, merged);
}

StoreCore::StoreCoreVectorT<char*> LayerExtract::classifyField(StoreCore::DataStore* store, const char* fieldName,
    int fieldKey)
{
    // The texts come back as plain char pointers, which have no destructor to release them;
    // freeString below takes one such text at a time.
    return OverlayOps::DataStoreExtract::classifyField(store, fieldName, fieldKey);
}

StoreCore::StoreCoreVectorT<char*> LayerExtract::classifyField(StoreCore::DataStore* store, const char* fieldName,
    FidList& counts, StoreCore::StoreCoreVectorT<char*>& fidTexts, int fieldKey)
{
    return OverlayOps::DataStoreExtract::classifyField(store, fieldName, counts, fidTexts, fieldKey);
}

StoreCore::StoreCoreVectorT<char*> LayerExtract::classifyField(StoreCore::DataStore* store,
    const TextList& fieldNames, FidList& counts, StoreCore::StoreCoreVectorT<char*>& fidTexts)
{
    return OverlayOps::DataStoreExtract::classifyField(store, fieldNames, counts, fidTexts);
}

// All arguments are non-const references, so a caller needs named variables, even for the type:
// the constant AggregateType_Intersection cannot be passed directly.
bool LayerExtract::aggregateOperate(FidList& a, FidList& b, FidList& out, StoreTools::AggregateType& type)
{
    return OverlayOps::DataStoreExtract::aggregateOperate(a, b, out, type);
}

void LayerExtract::freeString(char* text) { OverlayOps::DataStoreExtract::freeString(text); }

} // namespace CartoKernel
} // namespace Vel
