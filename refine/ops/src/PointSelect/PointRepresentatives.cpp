#include "PointRepresentatives.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <map>

namespace Vel {
namespace RefineOps {
namespace PointRepresentatives {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// While alive, the layer reads no attribute column; the flags are put back
// from the clone afterwards.
class PointReadAttributesOff {
public:
    explicit PointReadAttributesOff(DataStore* store, int keptField = -1)
        : m_schema(store->GetFeatureSchema()), m_saved(m_schema != nullptr ? m_schema->Clone() : nullptr)
    {
        if (m_schema == nullptr)
            return;
        m_schema->SetAttributeIgnored(true);
        if (keptField >= 0)
            if (StoreCore::Field* field = m_schema->GetField(static_cast<std::uint64_t>(keptField)))
                field->SetIgnored(false);
    }
    ~PointReadAttributesOff()
    {
        if (m_saved != nullptr) {
            m_schema->RestoreFieldIgnoreFlagWithClone(m_saved);
            FeatureSchema::DestroyFeatureSchema(m_saved);
        }
    }
    PointReadAttributesOff(const PointReadAttributesOff&) = delete;
    PointReadAttributesOff& operator=(const PointReadAttributesOff&) = delete;

private:
    FeatureSchema* m_schema;
    FeatureSchema* m_saved;
};

void pointsOfFeature(const Feature* feature, const std::function<void(const Feature&, double, double)>& point)
{
    const Geometries::Geometry* geometry = feature->GetGeometry();
    if (geometry == nullptr)
        return;
    Geometries::Geometry* delegate =
        Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(geometry, false);
    if (delegate == nullptr)
        return;
    if (delegate->getGeometryType() == Geometries::GeometryType_Point) {
        const auto* p = static_cast<const Geometries::Point*>(delegate);
        point(*feature, p->getX(), p->getY());
    } else if (delegate->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        const auto* points = static_cast<const Geometries::GeometryCollection*>(delegate);
        for (std::uint64_t k = 0; k < points->getCount(); ++k) {
            const Geometries::Geometry* member = points->getGeometry(k);
            if (member != nullptr && member->getGeometryType() == Geometries::GeometryType_Point) {
                const auto* p = static_cast<const Geometries::Point*>(member);
                point(*feature, p->getX(), p->getY());
            }
        }
    }
    Geometries::GeometryFactory::destoryGeometry(delegate);
}

bool isMultiPart(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_MultiPoint || type == Geometries::GeometryType_MultiLineString
           || type == Geometries::GeometryType_MultiPolygon || type == Geometries::GeometryType_GeometryCollection;
}

} // namespace

StoreCoreVectorT<int> allFeatureIds(DataStore* store)
{
    if (store == nullptr)
        return StoreCoreVectorT<int>();
    return store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
}

void removeEqualAttribute(DataStore* store, const std::string& field, StoreCoreVectorT<int>& ids)
{
    if (field.empty() || ids.empty())
        return;
    StoreCoreVectorT<int> distinct = StoreTools::DataStoreFilter::distinctValueFIDs(store, field.c_str());
    if (distinct.empty()) {
        ids.clear();
        return;
    }
    StoreTools::DataStoreFilter::aggregateOperate(ids, distinct, ids, StoreTools::AggregateType_Intersection);
}

void readPoints(DataStore* store, const StoreCoreVectorT<int>& ids, std::size_t blockSize, bool byReader,
                const std::function<void(int, double, double)>& fidPoint)
{
    if (store == nullptr || ids.empty())
        return;
    const std::function<void(const Feature&, double, double)> point = [&fidPoint](const Feature& feature, double x,
                                                                                  double y) {
        fidPoint(feature.FID(), x, y);
    };
    PointReadAttributesOff off(store);
    if (byReader) {
        // The block lists outlive the reader that fills them.
        StoreCoreVectorT<int> fids;
        StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(store);
        reader.setFilterSelection(ids);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, features))
            for (const Feature* feature : features)
                if (feature != nullptr)
                    pointsOfFeature(feature, point);
        return;
    }
    for (std::size_t begin = 0; begin < ids.size(); begin += blockSize) {
        const std::size_t end = std::min(ids.size(), begin + blockSize);
        StoreCoreVectorT<int> block;
        for (std::size_t k = begin; k < end; ++k)
            block.push_back(ids[k]);
        StoreCoreVectorT<Feature*> features;
        store->GetFeature(block, features);
        for (Feature* feature : features) {
            if (feature == nullptr)
                continue;
            pointsOfFeature(feature, point);
            Feature::DestroyFeature(feature);
        }
    }
}

void readLayerPoints(DataStore* store, int keptField,
                     const std::function<void(const Feature&, double, double)>& point)
{
    if (store == nullptr)
        return;
    PointReadAttributesOff off(store, keptField);
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(store);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features))
        for (const Feature* feature : features)
            if (feature != nullptr)
                pointsOfFeature(feature, point);
}

bool writeChosen(DataStore* source, DataStore* output, const std::vector<ChosenPoint>& chosen, std::size_t blockSize)
{
    if (source == nullptr || output == nullptr)
        return LastError::fail(layerLabel(source == nullptr ? source : output), "is missing");
    output->SetUpdateSpatialIndex(false);
    bool ok = true;
    for (std::size_t begin = 0; begin < chosen.size() && ok; begin += blockSize) {
        const std::size_t end = std::min(chosen.size(), begin + blockSize);
        // Each feature is fetched once a block and matched by its FID, so
        // that a feature chosen twice, or one the store does not return,
        // shifts no other feature onto the wrong point.
        StoreCoreVectorT<int> block;
        std::map<int, Feature*> byId;
        for (std::size_t k = begin; k < end; ++k)
            if (byId.emplace(chosen[k].fid, nullptr).second)
                block.push_back(chosen[k].fid);
        StoreCoreVectorT<Feature*> features;
        source->GetFeature(block, features);
        for (Feature* feature : features) {
            if (feature == nullptr)
                continue;
            auto found = byId.find(feature->FID());
            if (found != byId.end() && found->second == nullptr)
                found->second = feature;
            else
                Feature::DestroyFeature(feature);
        }
        for (std::size_t k = begin; k < end && ok; ++k) {
            const Feature* feature = byId[chosen[k].fid];
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            const Geometries::Geometry* geometry = feature->GetGeometry();
            Geometries::Geometry* written = nullptr;
            if (isMultiPart(geometry->getGeometryType())) {
                const Geometries::Point at(chosen[k].x, chosen[k].y);
                const auto* parts = static_cast<const Geometries::GeometryCollection*>(geometry);
                for (std::uint64_t p = 0; p < parts->getCount() && written == nullptr; ++p) {
                    const Geometries::Geometry* part = parts->getGeometry(p);
                    if (part != nullptr && GeosBridge::GeometryAlgo::intersects(part, &at))
                        written = part->clone();
                }
                if (written == nullptr)
                    continue;
            }
            Feature copy(*feature);
            copy.SetFeatureSchema(output->GetFeatureSchema());
            copy.SetFID(-1);
            if (written != nullptr)
                copy.SetGeometry(written, true);
            if (output->InsertFeature(&copy) < 0)
                ok = LastError::fail(layerLabel(output), (LastError::has() ? LastError::text() + "; " : std::string())
                                                             + "feature " + std::to_string(chosen[k].fid) + " of "
                                                             + layerLabel(source) + " cannot be written");
        }
        for (auto& entry : byId)
            if (entry.second != nullptr)
                Feature::DestroyFeature(entry.second);
    }
    output->SetUpdateSpatialIndex(true);
    output->ResetReading();
    return ok;
}

std::string layerLabel(const DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return std::string("layer") + (name != nullptr && *name != '\0' ? std::string(" ") + name : std::string());
}

} // namespace PointRepresentatives
} // namespace RefineOps
} // namespace Vel
