#include <CartoOps/polygonselect/PolygonInnerSelect.h>

#include "SelectionRules.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kInnerSelectOperation = "features inside polygons";

// One related source feature of a polygon with its reference value.
struct InnerSelectRecord {
    StoreCore::Feature* feature;
    std::size_t source;
    double value;
};

StoreCore::DataStore* addInnerSelectStore(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& list,
    StoreCore::DataStore* store)
{
    if (store != nullptr)
        list.push_back(store);
    return store;
}

} // namespace

PolygonInnerSelect* PolygonInnerSelect::create()
{
    return new (std::nothrow) PolygonInnerSelect();
}

void PolygonInnerSelect::destroy(PolygonInnerSelect*& select)
{
    delete select;
    select = nullptr;
}

void PolygonInnerSelect::addSrcDataStore(StoreCore::DataStore* store)
{
    addInnerSelectStore(m_sources, store);
}

void PolygonInnerSelect::addResultDataStore(StoreCore::DataStore* store)
{
    addInnerSelectStore(m_results, store);
}

void PolygonInnerSelect::addPolygonDataStore(StoreCore::DataStore* store)
{
    addInnerSelectStore(m_polygons, store);
}

void PolygonInnerSelect::addSrsDataStoreSelection(
    StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
{
    addPolygonSelection(m_polygonSelections, store, fids);
}

void PolygonInnerSelect::addSrsDataStoreSelection(StoreCore::DataStore* store, const char* where)
{
    if (store != nullptr)
        addPolygonSelection(m_polygonSelections, store,
            store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects));
}

void PolygonInnerSelect::reset()
{
    m_sources.clear();
    m_results.clear();
    m_polygons.clear();
}

StoreCore::StoreCoreVectorT<int> PolygonInnerSelect::spatialFilterQuery(
    StoreCore::DataStore* store, const Geometries::Geometry* geometry)
{
    return associatedFeatures(store, geometry, m_associationType, m_areaRatio, m_lengthRatio);
}

StoreCore::DataStore* PolygonInnerSelect::resultFor(std::size_t sourcePosition) const
{
    if (m_results.size() < 2)
        return m_results[0];
    return m_results[std::min<std::size_t>(sourcePosition, m_results.size() - 1)];
}

bool PolygonInnerSelect::prepareRefFields()
{
    StoreCore::DataType type = StoreCore::DataType_String;
    bool found = false;
    for (StoreCore::DataStore*& result : m_results) {
        const int existing = fieldIndexOf(result, m_refField);
        if (existing >= 0) {
            if (!found) {
                type = result->GetFeatureSchema()->GetField(existing)->Datatype();
                found = true;
            }
            continue;
        }
        const int width = type == StoreCore::DataType_Double ? 16 : type == StoreCore::DataType_Int32 ? 10 : 64;
        if (ensureSelectionField(result, m_refField, type, width, kInnerSelectOperation) < 0)
            return false;
    }
    return true;
}

bool PolygonInnerSelect::insertTargetFeature(StoreCore::DataStore* polygonStore, StoreCore::Feature* polygon,
    StoreCore::Feature* chosen, std::size_t sourcePosition, int chosenFid,
    std::set<std::pair<std::size_t, int>>& written, std::size_t resultCount)
{
    if (m_removeDeplicate && !written.insert({sourcePosition, chosenFid}).second)
        return false;
    StoreCore::DataStore* result = resultCount < 2 ? m_results[0] : resultFor(sourcePosition);
    chosen->SetFID(-1);
    if (result->InsertFeature(chosen) < 0) {
        m_refused = true;
        StoreCore::LastError::setIfNone(
            std::string(kInnerSelectOperation) + " result layer " + selectionLayerName(result), "refused a feature");
        return false;
    }
    chosen->SetFID(chosenFid);
    if ((m_processMode & ProcessMode_FillPolygon) != 0) {
        polygon->FillWithFeature(chosen, false, false);
        if (!polygonStore->UpdateFeature(polygon)) {
            m_refused = true;
            StoreCore::LastError::setIfNone(std::string(kInnerSelectOperation) + " polygon layer "
                    + selectionLayerName(polygonStore), "refused to update polygon " + std::to_string(polygon->FID()));
            return false;
        }
    }
    return true;
}

bool PolygonInnerSelect::selectInPolygon(StoreCore::DataStore* polygonStore, StoreCore::Feature& polygon,
    const Geometries::Geometry* search, int refIndex, std::set<std::pair<std::size_t, int>>& written)
{
    std::vector<InnerSelectRecord> records;
    std::vector<std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)>> fetched;
    for (std::size_t k = 0; k < m_sources.size(); ++k) {
        StoreCore::StoreCoreVectorT<int> fids = spatialFilterQuery(m_sources[k], search);
        if (fids.size() == 0)
            continue;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        m_sources[k]->GetFeature(fids, features);
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr)
                continue;
            fetched.emplace_back(feature, &StoreCore::Feature::DestroyFeature);
            records.push_back({feature, k, fieldNumber(*feature, refIndex)});
        }
    }
    // Equal values keep their reading order: the same feature is chosen on
    // every run.
    std::stable_sort(records.begin(), records.end(),
        [](const InnerSelectRecord& a, const InnerSelectRecord& b) { return a.value < b.value; });
    if (records.empty())
        return true;
    const bool largest = (m_processMode & (ProcessMode_Largest | ProcessMode_LargestTwo)) != 0;
    const bool smallest = !largest && (m_processMode & (ProcessMode_Smallest | ProcessMode_SmallestTwo)) != 0;
    const auto write = [&](const InnerSelectRecord& record) {
        insertTargetFeature(polygonStore, &polygon, record.feature, record.source, record.feature->FID(), written,
            m_results.size());
        return !m_refused;
    };
    if (largest && !write(records.back()))
        return false;
    if (smallest && !write(records.front()))
        return false;
    if (records.size() >= 2 && m_lessAreaRatio > 0.0) {
        if ((m_processMode & ProcessMode_LargestTwo) != 0) {
            const InnerSelectRecord& second = records[records.size() - 2];
            if (second.value > m_lessAreaRatio * records.back().value && !write(second))
                return false;
        } else if ((m_processMode & ProcessMode_SmallestTwo) != 0) {
            const InnerSelectRecord& second = records[1];
            if (second.value > m_lessAreaRatio * records.front().value && !write(second))
                return false;
        }
    }
    return true;
}

bool PolygonInnerSelect::markInPolygon(StoreCore::Feature& polygon, const Geometries::Geometry* search,
    std::set<std::pair<std::size_t, int>>& written)
{
    const std::string polygonFid = std::to_string(polygon.FID());
    for (std::size_t k = 0; k < m_sources.size(); ++k) {
        StoreCore::StoreCoreVectorT<int> fids = spatialFilterQuery(m_sources[k], search);
        if (fids.size() == 0)
            continue;
        StoreCore::DataStore* result = resultFor(k);
        const int refIndex = fieldIndexOf(result, m_refField);
        if (refIndex < 0)
            return StoreCore::LastError::fail(std::string(kInnerSelectOperation) + " result layer "
                    + selectionLayerName(result), "has no field " + m_refField);
        const StoreCore::Variant value = StoreTools::DataStoreStream::getVariantValue(
            result->GetFeatureSchema()->GetField(refIndex)->Datatype(), polygonFid.c_str());
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        m_sources[k]->GetFeature(fids, features);
        bool going = true;
        for (StoreCore::Feature* feature : features) {
            if (feature != nullptr && going
                && (!m_removeDeplicate || written.insert({k, feature->FID()}).second)) {
                std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
                    feature->Clone(), &StoreCore::Feature::DestroyFeature);
                copy->SetFeatureSchema(result->GetFeatureSchema());
                copy->SetFID(-1);
                setSelectionAttribute(*copy, refIndex, value);
                if (result->InsertFeature(copy.get()) < 0) {
                    StoreCore::LastError::setIfNone(std::string(kInnerSelectOperation) + " result layer "
                            + selectionLayerName(result), "refused a feature");
                    going = false;
                }
            }
            StoreCore::Feature::DestroyFeature(feature);
        }
        if (!going)
            return false;
    }
    return true;
}

bool PolygonInnerSelect::process()
{
    if (m_sources.size() == 0 || m_polygons.size() == 0 || m_results.size() == 0 || m_refField.empty()
        || m_sources[0]->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kInnerSelectOperation,
            "needs source, polygon and result layers, a reference field and the first source's schema");
    const bool marking = (m_processMode & ProcessMode_MarkPolygonFid) != 0;
    int refIndex = -1;
    if (!marking) {
        refIndex = fieldIndexOf(m_sources[0], m_refField);
        if (refIndex < 0)
            return StoreCore::LastError::fail(std::string(kInnerSelectOperation) + " source layer "
                    + selectionLayerName(m_sources[0]), "has no field " + m_refField);
    }
    GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(m_sources[0]));
    buffer.setQuadrantSegments(16);
    buffer.setEndCapStyle(3);
    buffer.setJoinStyle(1);
    if (marking && !prepareRefFields())
        return false;
    for (StoreCore::DataStore* result : m_results)
        result->SetUpdateSpatialIndex(false);

    const bool fill = (m_processMode & ProcessMode_FillPolygon) != 0;
    std::set<std::pair<std::size_t, int>> written;
    m_refused = false;
    bool ok = true;
    for (StoreCore::DataStore* polygonStore : m_polygons) {
        if (!ok)
            break;
        if (fill)
            polygonStore->SetUpdateSpatialIndex(false);
        ok = visitSelectedFeatures(polygonStore, m_polygonSelections, [&](StoreCore::Feature& polygon) {
            std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> made(
                m_bufferDis > 0.0 ? buffer.getBuffer(polygon.GetGeometry(), m_bufferDis) : nullptr);
            const Geometries::Geometry* search = made != nullptr ? made.get() : polygon.GetGeometry();
            return marking ? markInPolygon(polygon, search, written)
                           : selectInPolygon(polygonStore, polygon, search, refIndex, written);
        });
        if (fill) {
            polygonStore->SetUpdateSpatialIndex(true);
            polygonStore->ResetReading();
        }
    }
    for (StoreCore::DataStore* result : m_results) {
        result->SetUpdateSpatialIndex(true);
        result->ResetReading();
    }
    return ok;
}

} // namespace CartoKernel
} // namespace Vel
