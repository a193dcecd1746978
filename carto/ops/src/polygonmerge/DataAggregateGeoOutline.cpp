#include <CartoOps/polygonmerge/DataAggregateGeoOutline.h>

#include "../support/FeatureBlocks.h"
#include "PolygonMergeSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/aggregate/AggregateGeoOutline.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdlib>
#include <map>
#include <new>
#include <utility>

namespace Vel {
namespace CartoKernel {

namespace {

using OutlineClones = std::vector<std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>>;

// Reads the features (all of the store without a selection) and indexes a
// clone of every single part of their geometries.
void outlineIndexParts(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>* selection,
                       GeometryRTree& index, OutlineClones& clones)
{
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(store);
    if (selection != nullptr)
        reader.setFilterSelection(*selection);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    while (reader.getNextBlock(fids, features)) {
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<Geometries::Geometry*> parts;
            Algorithm::GeometryAlgorithm::geometryMulti2SingleAry(feature->GetGeometry(), parts);
            for (Geometries::Geometry* part : parts) {
                if (part == nullptr)
                    continue;
                clones.emplace_back(part->clone());
                index.insert(clones.back().get());
            }
        }
    }
}

} // namespace

void DataAggregateGeoOutline::KernelDeleter::operator()(AggregateGeoOutline* kernel) const
{
    AggregateGeoOutline::destroy(kernel);
}

void DataAggregateGeoOutline::IndexDeleter::operator()(GeometryRTree* index) const
{
    GeometryRTree::destroy(index);
}

DataAggregateGeoOutline::DataAggregateGeoOutline() : m_kernel(AggregateGeoOutline::create()) {}

DataAggregateGeoOutline::~DataAggregateGeoOutline() = default;

DataAggregateGeoOutline* DataAggregateGeoOutline::create()
{
    return new (std::nothrow) DataAggregateGeoOutline();
}

void DataAggregateGeoOutline::destroy(DataAggregateGeoOutline*& outline)
{
    delete outline;
    outline = nullptr;
}

void DataAggregateGeoOutline::addSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataAggregateGeoOutline::addResDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void DataAggregateGeoOutline::addClassifyFieldName(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_classifyFields.emplace_back(name);
}

void DataAggregateGeoOutline::setBufferDistance(double distance)
{
    m_bufferDistance = distance;
    m_kernel->setBufferDistance(distance);
}

void DataAggregateGeoOutline::reset()
{
    m_sources.clear();
    m_results.clear();
    m_classifyFields.clear();
    m_kernel->reset();
}

bool DataAggregateGeoOutline::process()
{
    if (m_sources.empty() || m_results.empty())
        return StoreCore::LastError::fail("aggregated outline", "no source or no result layer given");
    for (StoreCore::DataStore* result : m_results)
        result->SetUpdateSpatialIndex(false);
    std::unique_ptr<GeometryRTree, IndexDeleter> index(GeometryRTree::create());
    if (m_classifyFields.empty()) {
        OutlineClones clones;
        for (StoreCore::DataStore* source : m_sources)
            outlineIndexParts(source, nullptr, *index, clones);
        writeOutlines(*index);
    } else {
        // Class key: the value texts of the fields a store has, in name
        // order, joined by ","; keys are visited in ascending text order.
        std::map<std::string, std::vector<StoreCore::StoreCoreVectorT<int>>> classes;
        for (std::size_t s = 0; s < m_sources.size(); ++s) {
            std::vector<int> fields;
            for (const std::string& name : m_classifyFields) {
                const int field = polygonMergeFieldIndex(m_sources[s], name);
                if (field >= 0)
                    fields.push_back(field);
            }
            StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
            StoreTools::DataStoreRead reader;
            reader.reset();
            reader.setDataStore(m_sources[s]);
            reader.resetReading(false);
            StoreCore::StoreCoreVectorT<int> fids;
            while (reader.getNextBlock(fids, features)) {
                for (StoreCore::Feature* feature : features) {
                    if (feature == nullptr)
                        continue;
                    std::string key;
                    for (std::size_t f = 0; f < fields.size(); ++f) {
                        char* text = feature->Attributemap().find(fields[f])
                                         ? StoreTools::DataStoreStream::getVariantString(
                                               feature->Attributemap().at(fields[f]))
                                         : nullptr;
                        key += (f == 0 ? "" : ",") + std::string(text != nullptr ? text : "");
                        std::free(text);
                    }
                    std::vector<StoreCore::StoreCoreVectorT<int>>& members = classes[key];
                    members.resize(m_sources.size());
                    members[s].push_back(feature->FID());
                }
            }
        }
        for (auto& entry : classes) {
            OutlineClones clones;
            for (std::size_t s = 0; s < m_sources.size(); ++s)
                if (entry.second[s].size() > 0)
                    outlineIndexParts(m_sources[s], &entry.second[s], *index, clones);
            writeOutlines(*index);
            index->clear();
        }
    }
    index.reset();
    for (StoreCore::DataStore* result : m_results) {
        result->SetUpdateSpatialIndex(true);
        result->ResetReading();
    }
    return true;
}

void DataAggregateGeoOutline::writeOutlines(GeometryRTree& index)
{
    GeometryRTree::GroupList groups;
    if (!index.searchOverlayGroup(groups, m_bufferDistance) && groups.empty()) {
        index.clear();
        return;
    }
    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> feature(
        StoreCore::Feature::CreateFeature(-1, ""), &StoreCore::Feature::DestroyFeature);
    StoreCore::DataStore* result = m_results[0];
    auto write = [&](Geometries::Geometry* outline) {
        feature->SetFID(-1);
        feature->SetGeometryRef(outline);
        if (result->InsertFeature(feature.get()) < 0) {
            const char* layer = result->GetLayerName();
            StoreCore::LastError::setIfNone(std::string("outline result layer ") + (layer != nullptr ? layer : ""),
                                            "refused an outline");
        }
        feature->SetGeometryRef(nullptr);
    };
    for (GeometryRTree::GeometryList& group : groups) {
        if (group.size() == 1) {
            if (group[0] != nullptr && group[0]->getGeometryType() == Geometries::GeometryType_Polygon)
                write(group[0]);
            continue;
        }
        for (Geometries::Geometry* member : group)
            m_kernel->addGeometry(member, 0, 0);
        m_kernel->buildTriangleTopology();
        if (m_kernel->cacOutline() && m_kernel->getResultGeometry() != nullptr)
            write(m_kernel->getResultGeometry());
        m_kernel->reset();
    }
    index.clear();
}

} // namespace CartoKernel
} // namespace Vel
