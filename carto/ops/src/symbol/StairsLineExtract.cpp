#include <CartoOps/symbol/StairsLineExtract.h>

#include "../support/LayerPaths.h"

#include <CartoKernel/point/StairsLineExtraction.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kStairsOperation = "stair line extraction";
constexpr std::size_t kStairsBlockSize = 512;

// The features of the ids, fetched in blocks, handed to visit with their
// block; every fetched feature is destroyed afterwards.
template <class Visit>
void stairsFetchBlocks(StoreCore::DataStore* store, const StairsLineExtract::FidList& ids, Visit visit)
{
    for (std::size_t start = 0; start < ids.size(); start += kStairsBlockSize) {
        StairsLineExtract::FidList block;
        for (std::size_t i = start; i < std::min(ids.size(), start + kStairsBlockSize); ++i)
            block.push_back(ids[i]);
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        store->GetFeature(block, features);
        visit(features);
        for (StoreCore::Feature* feature : features)
            StoreCore::Feature::DestroyFeature(feature);
    }
}

// The kernel's picks among the lines for one polygon; none when it rejects
// them.
std::vector<std::size_t> stairsPick(const Geometries::Polygon* polygon,
    const Geometries::GeoVectorT<Geometries::Geometry*>& lines, double percent, double buffer)
{
    StairsLineExtraction kernel;
    kernel.setSelectPercentage(percent);
    kernel.setBufferLength(buffer);
    kernel.setStairsLines(lines);
    kernel.setStairsPolygon(polygon);
    std::vector<std::size_t> picks;
    if (!kernel.selectStairsLines())
        return picks;
    Algorithm::AlgorithmVectorT<unsigned long long> result;
    kernel.getSelectResult(result);
    for (unsigned long long index : result)
        if (index < lines.size())
            picks.push_back(static_cast<std::size_t>(index));
    return picks;
}

} // namespace

void StairsLineExtract::RelateDeleter::operator()(OverlayOps::DataEntityRelate* relate) const
{
    OverlayOps::DataEntityRelate::destroy(relate);
}

StairsLineExtract::StairsLineExtract() : m_relate(OverlayOps::DataEntityRelate::create()) {}

StairsLineExtract::~StairsLineExtract() = default;

StairsLineExtract* StairsLineExtract::create() { return new StairsLineExtract(); }

void StairsLineExtract::destroy(StairsLineExtract*& extract)
{
    delete extract;
    extract = nullptr;
}

void StairsLineExtract::setDataStore_Entity(StoreCore::DataStore* polygons) { m_relate->setDataStore_Entity(polygons); }
void StairsLineExtract::setAttributeFilter_Entity(const char* where) { m_relate->setAttributeFilter_Entity(where); }
void StairsLineExtract::setSpatialFilter_Entity(const Geometries::Geometry* geometry, StoreCore::SpatialOperations op)
{
    m_relate->setSpatialFilter_Entity(geometry, op);
}
void StairsLineExtract::setSpatialFilter_Entity(const Geometries::Geometry* geometry, const char* pattern)
{
    m_relate->setSpatialFilter_Entity(geometry, pattern);
}
void StairsLineExtract::setDataStore_NeedEntity(StoreCore::DataStore* lines) { m_relate->setDataStore_NeedEntity(lines); }
void StairsLineExtract::setAttributeFilter_NeedEntity(const char* where)
{
    m_relate->setAttributeFilter_NeedEntity(where);
}
void StairsLineExtract::setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry,
    StoreCore::SpatialOperations op)
{
    m_relate->setSpatialFilter_NeedEntity(geometry, op);
}
void StairsLineExtract::setSpatialFilter_NeedEntity(const Geometries::Geometry* geometry, const char* pattern)
{
    m_relate->setSpatialFilter_NeedEntity(geometry, pattern);
}
void StairsLineExtract::setEntityFilter(const FidList& polygonIds) { m_relate->setEntityFilter(polygonIds); }
void StairsLineExtract::setNeedEntityFilter(const FidList& lineIds) { m_relate->setNeedEntityFilter(lineIds); }
void StairsLineExtract::setFilterEntityBuffer(double buffer) { m_relate->setFilterEntityBuffer(buffer); }
void StairsLineExtract::setRelateRule(StoreCore::SpatialOperations op) { m_relate->setRelateRule(op); }
void StairsLineExtract::setRelateRule(const char* pattern) { m_relate->setRelateRule(pattern); }
void StairsLineExtract::setIntersectGeometryType(int type) { m_relate->setIntersectGeometryType(type); }
void StairsLineExtract::setIntersectGeoLengthRatio(double ratio) { m_relate->setIntersectGeoLengthRatio(ratio); }
void StairsLineExtract::dealEntityFilter() { m_relate->dealEntityFilter(); }
void StairsLineExtract::dealNeedEntityFilter() { m_relate->dealNeedEntityFilter(); }
void StairsLineExtract::dealEntityRelate() { m_relate->dealEntityRelate(); }

bool StairsLineExtract::dealExtraction()
{
    FidList polygonIds;
    StoreCore::StoreCoreVectorT<FidList> related;
    m_relate->getEntityResult(polygonIds, related);
    if (polygonIds.empty() || related.empty() || polygonIds.size() != related.size())
        return StoreCore::LastError::fail(kStairsOperation, "the relation gave no polygons with their lines");
    StoreCore::DataStore* polygons = m_relate->getDataStore_Entity();
    StoreCore::DataStore* lines = m_relate->getDataStore_NeedEntity();
    if (polygons == nullptr || lines == nullptr)
        return StoreCore::LastError::fail(kStairsOperation, "the polygon and line layers are needed");

    // The fetched features are matched to their relation entries by FID, so
    // a polygon that cannot be fetched shifts no other polygon's lines.
    std::unordered_map<int, std::size_t> entryOf;
    for (std::size_t i = 0; i < polygonIds.size(); ++i)
        entryOf.emplace(polygonIds[i], i);
    stairsFetchBlocks(polygons, polygonIds, [&](StoreCore::StoreCoreVectorT<StoreCore::Feature*>& fetched) {
        for (StoreCore::Feature* polygonFeature : fetched) {
            if (polygonFeature == nullptr || polygonFeature->GetGeometry() == nullptr)
                continue;
            const auto entry = entryOf.find(polygonFeature->FID());
            if (entry == entryOf.end() || related[entry->second].empty())
                continue;
            std::vector<const Geometries::Polygon*> members;
            const Geometries::Geometry* geometry = polygonFeature->GetGeometry();
            if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry))
                members.push_back(polygon);
            else if (const auto* multi = dynamic_cast<const Geometries::MultiPolygon*>(geometry))
                for (std::size_t m = 0; m < multi->getCount(); ++m)
                    members.push_back(multi->getPolygon(m));
            if (members.empty())
                continue;

            stairsFetchBlocks(lines, related[entry->second],
                [&](StoreCore::StoreCoreVectorT<StoreCore::Feature*>& lineFeatures) {
                    Geometries::GeoVectorT<Geometries::Geometry*> geometries;
                    std::vector<int> lineIds;
                    for (StoreCore::Feature* line : lineFeatures) {
                        if (line == nullptr || line->GetGeometry() == nullptr)
                            continue;
                        geometries.push_back(line->GetGeometry());
                        lineIds.push_back(line->FID());
                    }
                    if (geometries.empty())
                        return;
                    // Each member of a multipolygon picks among the lines on
                    // its own.
                    for (const Geometries::Polygon* member : members)
                        for (std::size_t pick : stairsPick(member, geometries, m_extractPercent, m_entityBuffer))
                            m_selectedLineIds.push_back(lineIds[pick]);
                });
        }
    });
    return true;
}

bool StairsLineExtract::exportExtractResult(StoreCore::DataStore* output)
{
    StoreCore::DataStore* lines = m_relate->getDataStore_NeedEntity();
    if (output == nullptr || lines == nullptr)
        return StoreCore::LastError::fail(kStairsOperation, "an output and the line layer are needed");
    if (output->GetConnection() == nullptr || !output->GetConnection()->GetAccessUpdate())
        return StoreCore::LastError::fail(kStairsOperation, "the output is not open for updating");
    if (m_selectedLineIds.empty())
        return StoreCore::LastError::fail(kStairsOperation, "no line was selected");

    // A line picked for several polygons is written once.
    FidList once;
    std::unordered_set<int> seen;
    for (int id : m_selectedLineIds)
        if (seen.insert(id).second)
            once.push_back(id);

    bool written = true;
    output->SetUpdateSpatialIndex(false);
    stairsFetchBlocks(lines, once, [&](StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features) {
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> present;
        for (StoreCore::Feature* feature : features)
            if (feature != nullptr)
                present.push_back(feature);
        if (written && !present.empty() && !output->InsertFeature(present)) {
            StoreCore::LastError::setIfNone(kStairsOperation, "the output refused a block of lines");
            written = false;
        }
    });
    output->SetUpdateSpatialIndex(true);
    output->ResetReading();
    return written;
}

bool StairsLineExtract::exportExtractResult(const char* path)
{
    StoreCore::DataStore* lines = m_relate->getDataStore_NeedEntity();
    if (lines == nullptr || !layerPathGiven(path))
        return StoreCore::LastError::fail(kStairsOperation, "the line layer and an output path are needed");
    LayerPaths layers;
    StoreCore::DataStore* output = layers.createOutput(lines, path);
    return layers.finish(output != nullptr && exportExtractResult(output));
}

} // namespace CartoKernel
} // namespace Vel
