/*
 * Fetches listed features in blocks and hands each one to a callback. For the duration of a read,
 * the ignore flags of the store's own schema are rewritten so that just the wanted fields load,
 * and a clone taken beforehand puts them back. Id lists from a query come out ascending and
 * without repeats.
 */
#include "StoreRead.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <algorithm>

namespace Vel {
namespace StoreTools {

using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;

namespace {

const size_t kBlock = 512;

} // namespace

// Sorting must come first, since unique drops just adjacent repeats: 7, 3, 7 becomes 3, 7.
std::vector<int> StoreRead::sorted(const StoreCoreVectorT<int>& ids)
{
    std::vector<int> result(ids.begin(), ids.end());
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::vector<int> StoreRead::allIds(StoreCore::DataStore* store)
{
    return sorted(store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects));
}

// Without a schema nothing is read and visit is not called.
void StoreRead::read(StoreCore::DataStore* store, const std::vector<int>& ids, const std::vector<uint64_t>& keys,
    bool withGeometry, const std::function<void(const Feature&)>& visit)
{
    FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return;
    FeatureSchema* saved = schema->Clone();
    const int fidKey = schema->GetFieldIndex(schema->GetFIDColumn());
    const int geometryKey = schema->GetFieldIndex(schema->GetGeometryColumn());
    for (uint64_t key = 0; key <= schema->GetMaxKey(); ++key) {
        StoreCore::Field* field = schema->GetField(key);
        if (field == nullptr || static_cast<int64_t>(key) == fidKey)
            continue;
        bool wanted = std::find(keys.begin(), keys.end(), key) != keys.end();
        // Geometry follows withGeometry alone, even when its key is listed in keys.
        if (static_cast<int64_t>(key) == geometryKey)
            wanted = withGeometry;
        field->SetIgnored(!wanted);
    }
    // 1,300 ids make blocks of 512, 512 and 276.
    for (size_t start = 0; start < ids.size(); start += kBlock) {
        StoreCoreVectorT<int> block;
        for (size_t i = start; i < std::min(ids.size(), start + kBlock); ++i)
            block.push_back(ids[i]);
        StoreCoreVectorT<Feature*> features;
        store->GetFeature(block, features);
        for (Feature* feature : features) {
            if (feature != nullptr)
                visit(*feature);
            // The feature ends here, so visit must not keep its reference.
            Feature::DestroyFeature(feature);
        }
    }
    schema->RestoreFieldIgnoreFlagWithClone(saved);
    FeatureSchema::DestroyFeatureSchema(saved);
}

} // namespace StoreTools
} // namespace Vel
