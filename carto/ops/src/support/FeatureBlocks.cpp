/*
 * Walks the features of a layer for a run that writes another layer, and keeps account of what was
 * left out. The two visit functions put the reading behind a callback whose false result ends the
 * walk and becomes their own result, so a visitor that returns what BulkInsert::insert gave stops
 * the run at a refused feature. BulkInsert brackets the writing: index updating comes back only in
 * its destructor, so its scope should end when the inserts do. LeftOutFeatures collects FIDs until
 * note turns them into one message.
 */
#include "FeatureBlocks.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <string>
#include <utility>

namespace Vel {
namespace CartoKernel {

namespace {
// Upper limit on the features visitFeatureBlocks requests and holds at one time.
constexpr size_t kBlockSize = 512;
}

bool listAllFeaturesIfEmpty(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids)
{
    if (fids.size() == 0)
        fids = source->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    return fids.size() > 0;
}

bool visitFeatureBlocks(StoreCore::DataStore* source, const StoreCore::StoreCoreVectorT<int>& fids,
    const std::function<bool(StoreCore::Feature&)>& visit)
{
    bool going = true;
    // For 1200 FIDs the blocks cover positions 0 to 511, 512 to 1023 and 1024 to 1199. An empty
    // list runs no block and gives true.
    for (size_t start = 0; start < fids.size() && going; start += kBlockSize) {
        StoreCore::StoreCoreVectorT<int> block;
        const size_t end = std::min<size_t>(fids.size(), start + kBlockSize);
        for (size_t i = start; i < end; ++i)
            block.push_back(fids[i]);
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        source->GetFeature(block, features);
        for (StoreCore::Feature* feature : features) {
            // Once visit has returned false the rest of the block is still walked, because
            // features already read must be destroyed even though they are no longer visited.
            if (feature != nullptr && going)
                going = visit(*feature);
            StoreCore::Feature::DestroyFeature(feature);
        }
    }
    return going;
}

bool visitFeatureParts(StoreCore::DataStore* source,
    const std::function<bool(StoreCore::Feature&, const Geometries::GeoVectorT<const Geometries::Geometry*>&)>& visit)
{
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(source);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    while (reader.getNextBlock(fids, features)) {
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<const Geometries::Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(feature->GetGeometry(), parts);
            if (!visit(*feature, parts))
                return false;
        }
    }
    return true;
}

BulkInsert::BulkInsert(StoreCore::DataStore* result) : m_result(result)
{
    // The result layer must not be null and must outlive this object, since the destructor calls
    // it again.
    m_result->SetUpdateSpatialIndex(false);
}

BulkInsert::~BulkInsert()
{
    m_result->SetUpdateSpatialIndex(true);
    m_result->ResetReading();
}

bool BulkInsert::insert(StoreCore::Feature& feature)
{
    if (m_result->InsertFeature(&feature) >= 0)
        return true;
    const char* name = m_result->GetLayerName();
    StoreCore::LastError::setIfNone(std::string("result layer ") + (name != nullptr ? name : ""),
        "refused feature " + std::to_string(feature.FID()));
    return false;
}

LeftOutFeatures::LeftOutFeatures(std::string operation, StoreCore::DataStore* source)
    : m_operation(std::move(operation)), m_source(source)
{
}

void LeftOutFeatures::note() const
{
    if (m_fids.empty())
        return;
    constexpr size_t kShown = 100;
    std::string list;
    for (size_t i = 0; i < m_fids.size() && i < kShown; ++i)
        list += (i == 0 ? "" : ", ") + std::to_string(m_fids[i]);
    // With 250 FIDs the list shows 100 and ends in "and 150 more"; with exactly 100 nothing is
    // appended.
    if (m_fids.size() > kShown)
        list += " and " + std::to_string(m_fids.size() - kShown) + " more";
    const char* layer = m_source != nullptr ? m_source->GetLayerName() : nullptr;
    StoreCore::Notes::add(m_operation + " of layer " + (layer != nullptr ? layer : "") + ": "
        + std::to_string(m_fids.size()) + " features left out, their simplification gave nothing: FID " + list);
}

} // namespace CartoKernel
} // namespace Vel
