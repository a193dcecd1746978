// The direct union: every class of the classify names united into its
// separate blocks, whether its buildings touch or not.

#include <CartoOps/building/BuildingSelectAndMerge.h>

#include "../../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreTools/DataStoreFilter.h>

#include <map>
#include <memory>

namespace Vel {
namespace CartoKernel {

namespace {

// The features read for the classes, by FID; the first read for a FID stays.
struct UnionFeatures {
    // Owns its features: the destructor destroys each one, and copying is deleted because two
    // copies would destroy the same features twice.
    std::map<int, StoreCore::Feature*> byFid;
    UnionFeatures() = default;
    UnionFeatures(const UnionFeatures&) = delete;
    UnionFeatures& operator=(const UnionFeatures&) = delete;
    ~UnionFeatures()
    {
        for (auto& entry : byFid)
            StoreCore::Feature::DestroyFeature(entry.second);
    }
};

// Reading in blocks of 512 FIDs keeps one fetch small.
constexpr std::uint64_t kUnionReadBlock = 512;

// The union of the polygon parts of the features; null when it fails.
Geometries::Geometry* unionOfClass(const StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features)
{
    Geometries::GeoVectorT<Geometries::Geometry*> parts;
    for (StoreCore::Feature* feature : features)
        Algorithm::GeometryUtil::getPureGeometry(feature->GetGeometry(), Geometries::GeometryType_Polygon, parts);
    // Features without a polygon part give null just like a failed union, so the caller treats
    // both the same way.
    if (parts.empty())
        return nullptr;
    // The multipolygon borrows the parts and gives them back unreleased.
    std::unique_ptr<Geometries::MultiPolygon, Geometries::GeometryDestroyer> borrowed(
        Geometries::GeometryFactory::createMultiPolygon());
    for (Geometries::Geometry* part : parts)
        borrowed->addGeometry(part, true);
    Geometries::Geometry* united = GeosBridge::GeometryAlgo::unaryUnion(borrowed.get());
    // Must come before borrowed goes out of scope, since destroying it with the parts inside would
    // destroy geometry that belongs to the features.
    borrowed->clear(false);
    return united;
}

} // namespace

// Reads the members of all classes, then writes each class as its separate blocks, and at the end
// copies over the features that no class took.
bool BuildingSelectAndMerge::mergeTopoClose_Dir()
{
    if (m_origin == nullptr)
        return false;
    StoreCore::StoreCoreVectorT<int> working;
    bool failed = false;
    // Without a merge filter the whole origin layer is worked on. With one, the features outside
    // it are copied first, and only the filter's FIDs count for the final copy.
    if (m_mergeFilter.empty()) {
        working = m_origin->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    } else {
        copyOutsideMergeFilter(failed);
        working = m_mergeFilter;
    }

    StoreCore::StoreCoreVectorT<int> merged;
    {
        const BulkInsert output(m_mergeResult);
        const std::vector<StoreCore::StoreCoreVectorT<int>> classes = mergeClasses();
        for (const StoreCore::StoreCoreVectorT<int>& members : classes)
            for (int fid : members)
                merged.push_back(fid);

        UnionFeatures read;
        // With 1100 FIDs the blocks hold 512, 512 and 76.
        for (std::uint64_t start = 0; start < merged.size(); start += kUnionReadBlock) {
            StoreCore::StoreCoreVectorT<int> ids;
            for (std::uint64_t i = start; i < merged.size() && i < start + kUnionReadBlock; ++i)
                ids.push_back(merged[i]);
            StoreCore::StoreCoreVectorT<StoreCore::Feature*> block;
            m_origin->GetFeature(ids, block);
            for (StoreCore::Feature* feature : block) {
                // emplace refuses a FID that is already held, for instance one listed by two
                // classes, and the second copy is destroyed below because nothing else would own
                // it.
                if (feature != nullptr && read.byFid.emplace(feature->FID(), feature).second)
                    continue;
                StoreCore::Feature::DestroyFeature(feature);
            }
        }

        for (const StoreCore::StoreCoreVectorT<int>& members : classes) {
            StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
            for (int fid : members) {
                const auto found = read.byFid.find(fid);
                if (found != read.byFid.end() && found->second->GetGeometry() != nullptr)
                    features.push_back(found->second);
            }
            if (features.empty())
                continue;
            std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> united(unionOfClass(features));
            if (united == nullptr) {
                writeUnmerged(features);
                continue;
            }
            // Picked before SetGeometry replaces its shape. This one feature carries all blocks of
            // the class, so two buildings that stand apart give two output features made from the
            // same one.
            StoreCore::Feature* largest = features[getMaxAreaFeatrueIndex(features)];
            Geometries::GeoVectorT<Geometries::Geometry*> blocks;
            Algorithm::GeometryUtil::getSingleGeometry(united.get(), blocks);
            for (Geometries::Geometry* block : blocks) {
                // A negative epsilon leaves the holes as they are.
                removeSmallIslands(block, m_removeIslandAreaEpsilon);
                largest->SetGeometry(block, false);
                insertMerged(*largest);
            }
        }
    }

    StoreCore::StoreCoreVectorT<int> rest;
    // With {1, 2, 3, 4} to work on and classes holding 1 and 3, the rest is {2, 4}.
    StoreTools::DataStoreFilter::aggregateOperate(working, merged, rest, StoreTools::AggregateType_Difference);
    const bool copied = rest.empty() || copyUnchanged(rest);
    // True only if the rest was copied, the copy outside the filter reported no failure and no
    // write was refused.
    return copied && !failed && !m_writeRefused;
}

} // namespace CartoKernel
} // namespace Vel
