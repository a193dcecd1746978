#include "GeometryStoreWalk.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

namespace Vel {
namespace OverlayOps {
namespace GeometryStoreWalk {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

std::string storeLabel(const char* what, const DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return std::string(what) + " " + (name != nullptr && *name != '\0' ? name : "(unnamed)");
}

StoreCore::StoreCoreVectorT<int> allFeatureIds(DataStore* store)
{
    return store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
}

void WriteLog::insert(DataStore* store, Feature* feature)
{
    feature->SetFID(-1);
    if (store->InsertFeature(feature) < 0)
        ++m_refused;
}

void WriteLog::insert(DataStore* store, FeatureBlock& features)
{
    if (features.empty())
        return;
    for (Feature* feature : features)
        feature->SetFID(-1);
    if (!store->InsertFeature(features))
        ++m_refused;
}

bool WriteLog::finish(const DataStore* store) const
{
    if (m_refused == 0)
        return true;
    LastError::setIfNone(std::string(m_operation) + ": " + storeLabel("result layer", store),
                         "the layer refused " + std::to_string(m_refused) + " write(s)");
    return false;
}

bool run(const char* operation, DataStore* source, DataStore* result, StoreCore::StoreCoreVectorT<int>* selection,
         const BlockConverter& convert, DataStore* extra)
{
    if (source == nullptr)
        return LastError::fail(operation, "no source layer");
    if (result == nullptr)
        return LastError::fail(operation, "no result layer");

    StoreCore::StoreCoreVectorT<int> all;
    StoreCore::StoreCoreVectorT<int>* ids = selection;
    if (ids == nullptr) {
        all = allFeatureIds(source);
        ids = &all;
    } else if (ids->empty()) {
        *ids = allFeatureIds(source);
    }
    if (ids->empty())
        return LastError::fail(std::string(operation) + ": " + storeLabel("source layer", source),
                               "no features to read");

    result->SetUpdateSpatialIndex(false);
    if (extra != nullptr)
        extra->SetUpdateSpatialIndex(false);
    {
        // The block list outlives the reader, which may hold it.
        StoreCore::StoreCoreVectorT<int> fids;
        FeatureBlock block;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(source);
        reader.setFilterSelection(*ids);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, block))
            convert(block);
    }
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    if (extra != nullptr) {
        extra->SetUpdateSpatialIndex(true);
        extra->ResetReading();
    }
    return true;
}

} // namespace GeometryStoreWalk
} // namespace OverlayOps
} // namespace Vel
