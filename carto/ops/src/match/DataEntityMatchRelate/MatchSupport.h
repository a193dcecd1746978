#pragma once

// What the relating and the writing of the entity match share: features
// fetched by id and owned for a scope, and an attribute value as text.

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

// Features fetched by id (those that exist, in fetch order), destroyed when
// the list goes.
struct MatchFetchedFeatures {
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    MatchFetchedFeatures(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int> ids)
    {
        store->GetFeature(ids, features);
    }
    ~MatchFetchedFeatures()
    {
        for (StoreCore::Feature* feature : features)
            StoreCore::Feature::DestroyFeature(feature);
    }
    MatchFetchedFeatures(const MatchFetchedFeatures&) = delete;
    MatchFetchedFeatures& operator=(const MatchFetchedFeatures&) = delete;
};

using MatchFeaturePtr = std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)>;

inline MatchFeaturePtr matchFetchFeature(StoreCore::DataStore* store, int id)
{
    return MatchFeaturePtr(store->GetFeature(id), StoreCore::Feature::DestroyFeature);
}

// The value under the key as StoreTools writes it; empty without one.
inline std::string matchValueText(const StoreCore::Feature& feature, int key)
{
    if (key < 0 || !feature.Attributemap().find(key))
        return std::string();
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(key));
    std::string result = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return result;
}

} // namespace CartoKernel
} // namespace Vel
