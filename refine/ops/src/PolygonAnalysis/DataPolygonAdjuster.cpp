#include <RefineOps/PolygonAnalysis/DataPolygonAdjuster.h>

#include "PolygonAnalysisShared.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <RefineKernel/PolygonAnalysis/PolygonAdjuster.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometrySearch.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Features are read and written this many ids at a time.
constexpr std::size_t kAdjusterBlock = 512;

using AdjusterGeometryMap = std::map<int, Geometry*>;

void adjusterRelease(AdjusterGeometryMap& map)
{
    for (auto& entry : map)
        GeometryFactory::destoryGeometry(entry.second);
    map.clear();
}

// The features of the ids (ascending) in blocks; visit sees each block's
// features, which are released afterwards whatever it answers.
template <class Visit>
bool adjusterForBlocks(DataStore* store, const std::vector<int>& ids, Visit visit)
{
    for (std::size_t at = 0; at < ids.size(); at += kAdjusterBlock) {
        StoreCoreVectorT<int> block;
        for (std::size_t k = at; k < std::min(ids.size(), at + kAdjusterBlock); ++k)
            block.push_back(ids[k]);
        StoreCoreVectorT<Feature*> features;
        store->GetFeature(block, features);
        const bool ok = visit(features);
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// The working data of one run; owns every adjusted geometry.
struct DataPolygonAdjuster::Run {
    std::vector<AdjusterGeometryMap> hutGeometries;
    AdjusterGeometryMap buildingGeometries;
    std::vector<std::set<int>> removed;
    std::vector<std::set<int>> touched;

    explicit Run(std::size_t hutLayers) : hutGeometries(hutLayers), removed(hutLayers), touched(hutLayers) {}
    ~Run()
    {
        for (AdjusterGeometryMap& map : hutGeometries)
            adjusterRelease(map);
        adjusterRelease(buildingGeometries);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

DataPolygonAdjuster::DataPolygonAdjuster() : m_kernel(RefineKernel::PolygonAdjuster::create()) {}

DataPolygonAdjuster::~DataPolygonAdjuster() { reset(); }

void DataPolygonAdjuster::setIntersectAreaEpsilon(double value) { m_kernel->setIntersectAreaEpsilon(value); }
void DataPolygonAdjuster::setRemainAreaEpsilon(double value) { m_kernel->setRemainAreaEpsilon(value); }
void DataPolygonAdjuster::setOffsetEpsilon(double value) { m_kernel->setOffsetEpsilon(value); }
void DataPolygonAdjuster::setShrinkEpsilon(double value) { m_kernel->setShrinkEpsilon(value); }
void DataPolygonAdjuster::setFilterHutInRing(bool value) { m_kernel->setFilterHutInRing(value); }
void DataPolygonAdjuster::setCrossProcess(bool value) { m_kernel->setCrossProcess(value); }

void DataPolygonAdjuster::reset()
{
    if (m_kernel != nullptr)
        m_kernel->reset();
    m_building = nullptr;
    m_resBuilding = nullptr;
    m_huts.clear();
    m_resHuts.clear();
    m_isolatedHuts.clear();
}

void DataPolygonAdjuster::process()
{
    LastError::clear();
    if (m_kernel == nullptr || m_building == nullptr || m_resBuilding == nullptr || m_huts.empty()
        || m_resHuts.empty() || m_huts.size() != m_resHuts.size())
        return;
    if (StoreTools::DataStoreSetup::isDataStoreGeographic(m_building)) {
        m_kernel->setFuzzyTolerance(1e-8);
        m_kernel->setIntersectionEpsilon(1e-11);
    } else {
        m_kernel->setFuzzyTolerance(1e-6);
        m_kernel->setIntersectionEpsilon(1e-9);
    }
    Run run(m_huts.size());
    DataOperatorFrame writes;
    writes.beginWrite(m_resBuilding);
    for (DataStore* result : m_resHuts)
        writes.beginWrite(result);
    if (!processAll(run))
        LastError::addContext("hut adjustment");
    m_kernel->reset();
}

bool DataPolygonAdjuster::processAll(Run& run)
{
    m_isolatedHuts.assign(m_huts.size(), StoreCoreVectorT<int>());
    KernelPtr<StoreTools::DataGeometrySearch> search(StoreTools::DataGeometrySearch::create());
    if (search == nullptr)
        return LastError::fail("hut search", "no memory for the search");
    for (DataStore* hut : m_huts)
        search->addDataStore(hut);

    const std::size_t layers = m_huts.size();
    m_building->ResetReading();
    while (Feature* building = m_building->GetNextFeature()) {
        const Geometry* shape = building->GetGeometry();
        if (shape == nullptr) {
            Feature::DestroyFeature(building);
            continue;
        }
        StoreCoreVectorT<int> pairs;
        search->search(shape, StoreCore::SpatialOperations_Intersects, pairs, false);
        std::vector<std::vector<int>> hits(layers);
        for (std::size_t at = 0; at + 1 < pairs.size(); at += 2)
            if (pairs[at] >= 0 && static_cast<std::size_t>(pairs[at]) < layers)
                hits[static_cast<std::size_t>(pairs[at])].push_back(pairs[at + 1]);

        m_kernel->reset();
        m_kernel->setSubjectPolygon(const_cast<Geometry*>(shape), false);
        // The huts handed over, in the order the kernel's results follow.
        std::vector<std::pair<std::size_t, int>> handed;
        for (std::size_t layer = 0; layer < layers; ++layer) {
            // A hut is read from its layer the first time a building meets
            // it; afterwards its adjusted form (or its removal) stands.
            StoreCoreVectorT<int> unread;
            for (int id : hits[layer])
                if (run.removed[layer].count(id) == 0 && run.hutGeometries[layer].count(id) == 0)
                    unread.push_back(id);
            std::map<int, Geometry*> stored;
            if (!unread.empty() && m_huts[layer] != nullptr) {
                StoreCoreVectorT<Feature*> features;
                m_huts[layer]->GetFeature(unread, features);
                for (Feature* hut : features) {
                    if (hut->GetGeometry() != nullptr && stored.count(hut->FID()) == 0)
                        stored[hut->FID()] = hut->GetGeometry()->clone();
                    Feature::DestroyFeature(hut);
                }
            }
            for (int id : hits[layer]) {
                if (run.removed[layer].count(id) != 0)
                    continue;
                Geometry* current = nullptr;
                auto adjusted = run.hutGeometries[layer].find(id);
                if (adjusted != run.hutGeometries[layer].end()) {
                    current = adjusted->second->clone();
                } else {
                    auto read = stored.find(id);
                    if (read == stored.end())
                        continue; // a hut without geometry takes no part
                    current = read->second;
                    stored.erase(read);
                }
                m_kernel->addClipPolygon(current, true);
                handed.emplace_back(layer, id);
            }
            adjusterRelease(stored);
        }
        m_kernel->dealProcess();

        const auto& clips = m_kernel->getResultClipPolygons();
        for (std::size_t at = 0; at < handed.size(); ++at) {
            const std::size_t layer = handed[at].first;
            const int id = handed[at].second;
            AdjusterGeometryMap& map = run.hutGeometries[layer];
            auto old = map.find(id);
            if (old != map.end()) {
                GeometryFactory::destoryGeometry(old->second);
                map.erase(old);
            }
            const Geometry* result = at < clips.size() ? clips[at] : nullptr;
            if (result != nullptr)
                map[id] = result->clone();
            else
                run.removed[layer].insert(id);
        }
        // A building the kernel leaves nothing of is kept as it was: huts
        // give way to buildings, never the reverse.
        const Geometry* adjustedBuilding = m_kernel->getResultSubjectPolygons();
        Geometry*& slot = run.buildingGeometries[building->FID()];
        GeometryFactory::destoryGeometry(slot);
        slot = (adjustedBuilding != nullptr ? adjustedBuilding : shape)->clone();
        for (std::size_t layer = 0; layer < layers; ++layer)
            run.touched[layer].insert(hits[layer].begin(), hits[layer].end());
        m_kernel->reset();
        Feature::DestroyFeature(building);
    }
    search.reset();
    if (!processUpdateGeos(run))
        return false;

    for (std::size_t layer = 0; layer < layers; ++layer) {
        if (m_huts[layer] == nullptr)
            continue;
        StoreCoreVectorT<int> all = m_huts[layer]->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        for (int id : all)
            if (run.touched[layer].count(id) == 0)
                m_isolatedHuts[layer].push_back(id);
    }
    return processIsolateHut();
}

bool DataPolygonAdjuster::processUpdateGeos(Run& run)
{
    const auto write = [](DataStore* source, DataStore* target, AdjusterGeometryMap& map, const std::string& role) {
        if (source == nullptr || target == nullptr || map.empty())
            return true;
        std::vector<int> ids;
        for (const auto& entry : map)
            ids.push_back(entry.first);
        const bool ok = adjusterForBlocks(source, ids, [&](StoreCoreVectorT<Feature*>& features) {
            StoreCoreVectorT<Feature*> copies;
            for (Feature* feature : features) {
                auto found = map.find(feature->FID());
                if (found == map.end() || found->second == nullptr)
                    continue;
                Feature* copy = outputCopyOf(*feature, target);
                copy->SetGeometry(found->second, true);
                found->second = nullptr;
                copies.push_back(copy);
            }
            return insertAndRelease(target, copies);
        });
        if (!ok)
            LastError::addContext(role);
        return ok;
    };
    for (std::size_t layer = 0; layer < m_huts.size(); ++layer)
        if (!write(m_huts[layer], m_resHuts[layer], run.hutGeometries[layer],
                   "result hut layer " + std::to_string(layer)))
            return false;
    return write(m_building, m_resBuilding, run.buildingGeometries, "result building layer");
}

bool DataPolygonAdjuster::processIsolateHut()
{
    const double least = m_kernel->getRemainAreaEpsilon();
    for (std::size_t layer = 0; layer < m_huts.size(); ++layer) {
        DataStore* target = m_resHuts[layer];
        if (m_huts[layer] == nullptr || target == nullptr || m_isolatedHuts[layer].empty())
            continue;
        const std::vector<int> ids(m_isolatedHuts[layer].begin(), m_isolatedHuts[layer].end());
        const bool ok = adjusterForBlocks(m_huts[layer], ids, [&](StoreCoreVectorT<Feature*>& features) {
            StoreCoreVectorT<Feature*> copies;
            for (Feature* hut : features) {
                if (PolygonAnalysisShared::polygonalArea(hut->GetGeometry()) < least)
                    continue;
                // New ids like every other write: the layer also holds the
                // adjusted huts, whose ids the store gave.
                Feature* copy = outputCopyOf(*hut, target);
                copy->SetGeometry(hut->GetGeometry() != nullptr ? hut->GetGeometry()->clone() : nullptr, true);
                copies.push_back(copy);
            }
            return insertAndRelease(target, copies);
        });
        if (!ok) {
            LastError::addContext("result hut layer " + std::to_string(layer));
            return false;
        }
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
