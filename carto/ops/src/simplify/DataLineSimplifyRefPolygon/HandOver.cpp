#include "HandOver.h"

#include <CartoKernel/line/LineSimplifyRefPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <string>

namespace Vel {
namespace CartoKernel {
namespace RefPolygonRun {

namespace {
// Features per block of the copy of untouched lines.
constexpr std::uint64_t kHandOverCopyBlock = 2048;
} // namespace

ResultIndexPause::ResultIndexPause(const LayerList& results) : m_results(results)
{
    for (StoreCore::DataStore* result : m_results)
        result->SetUpdateSpatialIndex(false);
}

ResultIndexPause::~ResultIndexPause()
{
    for (StoreCore::DataStore* result : m_results)
        result->SetUpdateSpatialIndex(true);
    for (StoreCore::DataStore* result : m_results)
        result->ResetReading();
}

StoreCore::Feature* copyWithGeometry(const StoreCore::Feature& feature, Geometries::Geometry* geometry)
{
    StoreCore::Feature* copy = feature.Clone();
    copy->SetFID(-1);
    copy->SetGeometry(geometry, true);
    return copy;
}

void takeResults(LineSimplifyRefPolygon& kernel, const HandedFeatures& handed, Collected& collected)
{
    Geometries::GeoVectorT<Geometries::Geometry*>& results = kernel.getResultLine();
    for (std::uint64_t k = 0; k < results.size(); ++k) {
        int source = -1;
        int fid = -1;
        if (results[k] == nullptr || !kernel.getResultLineInfo(k, source, fid))
            continue;
        const auto found = handed.find({source, fid});
        if (found == handed.end())
            continue;
        collected[source].push_back(copyWithGeometry(*found->second, results[k]));
        results[k] = nullptr;
    }
}

bool insertCollected(const LayerList& results, Collected& collected)
{
    bool written = true;
    for (auto& entry : collected) {
        for (StoreCore::Feature* feature : entry.second) {
            if (written && entry.first >= 0 && static_cast<size_t>(entry.first) < results.size()
                && results[entry.first]->InsertFeature(feature) < 0) {
                const char* name = results[entry.first]->GetLayerName();
                StoreCore::LastError::setIfNone(std::string("result layer ") + (name != nullptr ? name : ""),
                    "refused a simplified line");
                written = false;
            }
            StoreCore::Feature::DestroyFeature(feature);
        }
    }
    collected.clear();
    return written;
}

void resetKernel(LineSimplifyRefPolygon& kernel, bool inPolygonBorrowed)
{
    if (inPolygonBorrowed)
        kernel.setOriginalInPolygon(nullptr);
    kernel.reset();
}

bool copyUntouched(const LayerList& sources, const LayerList& results, const std::vector<std::set<int>>& recorded)
{
    for (size_t i = 0; i < sources.size() && i < results.size(); ++i) {
        const StoreCore::StoreCoreVectorT<int> all =
            sources[i]->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        StoreCore::StoreCoreVectorT<int> untouched;
        for (int fid : all) {
            if (i >= recorded.size() || recorded[i].count(fid) == 0)
                untouched.push_back(fid);
        }
        if (untouched.size() == 0)
            continue;
        if (!StoreTools::DataStoreSetup::convertDataStore(sources[i], untouched, results[i], kHandOverCopyBlock))
            return false;
    }
    return true;
}

} // namespace RefPolygonRun
} // namespace CartoKernel
} // namespace Vel
