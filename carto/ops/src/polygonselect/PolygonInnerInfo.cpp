#include <CartoOps/polygonselect/PolygonInnerInfo.h>

#include "SelectionRules.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreStream.h>

#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kInnerInfoOperation = "statistics of features inside polygons";

StoreCore::DataType innerInfoTypeOf(StoreCore::DataStore* store, int index)
{
    return store->GetFeatureSchema()->GetField(index)->Datatype();
}

} // namespace

PolygonInnerInfo* PolygonInnerInfo::create()
{
    return new (std::nothrow) PolygonInnerInfo();
}

void PolygonInnerInfo::destroy(PolygonInnerInfo*& info)
{
    delete info;
    info = nullptr;
}

void PolygonInnerInfo::addSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void PolygonInnerInfo::addPolygonDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_polygons.push_back(store);
}

void PolygonInnerInfo::addSrsDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
{
    addPolygonSelection(m_polygonSelections, store, fids);
}

void PolygonInnerInfo::addSrsDataStoreSelection(StoreCore::DataStore* store, const char* where)
{
    if (store != nullptr)
        addPolygonSelection(m_polygonSelections, store,
            store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects));
}

void PolygonInnerInfo::reset()
{
    m_sources.clear();
    m_polygons.clear();
}

StoreCore::StoreCoreVectorT<int> PolygonInnerInfo::spatialFilterQuery(
    StoreCore::DataStore* store, const Geometries::Geometry* geometry)
{
    return associatedFeatures(store, geometry, m_associationType, m_areaRatio, m_lengthRatio);
}

bool PolygonInnerInfo::processPolygonStore(std::size_t position, int refAreaIndex, int refLengthIndex)
{
    StoreCore::DataStore*& store = m_polygons[position];
    StoreCore::DataStore* const original = store;
    StoreCore::DataType type = StoreCore::DataType_Double;
    int width = 16;
    createdFieldKind(m_fieldType, type, width);
    const auto prepare = [&](std::uint64_t bit, const std::string& name) {
        if ((m_processMode & bit) == 0 || name.empty())
            return -1;
        return ensureSelectionField(store, name, type, width, kInnerInfoOperation);
    };
    const int numberIndex = prepare(ProcessMode_Count, m_numberField);
    if ((m_processMode & ProcessMode_Count) != 0 && !m_numberField.empty() && numberIndex < 0)
        return false;
    const int areaIndex = prepare(ProcessMode_Area, m_areaField);
    if ((m_processMode & ProcessMode_Area) != 0 && !m_areaField.empty() && areaIndex < 0)
        return false;
    const int lengthIndex = prepare(ProcessMode_Length, m_lengthField);
    if ((m_processMode & ProcessMode_Length) != 0 && !m_lengthField.empty() && lengthIndex < 0)
        return false;
    moveSelection(m_polygonSelections, original, store);
    if (numberIndex < 0 && areaIndex < 0 && lengthIndex < 0)
        return true;

    const bool fetch = (m_processMode & (ProcessMode_Area | ProcessMode_Length)) != 0;
    store->SetUpdateSpatialIndex(false);
    const bool ok = visitSelectedFeatures(store, m_polygonSelections, [&](StoreCore::Feature& polygon) {
        long long count = 0;
        double area = 0.0;
        double length = 0.0;
        for (StoreCore::DataStore* source : m_sources) {
            StoreCore::StoreCoreVectorT<int> fids = spatialFilterQuery(source, polygon.GetGeometry());
            count += static_cast<long long>(fids.size());
            if (!fetch || fids.size() == 0)
                continue;
            StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
            source->GetFeature(fids, features);
            for (StoreCore::Feature* feature : features) {
                if (feature == nullptr)
                    continue;
                area += refAreaIndex >= 0 ? fieldNumber(*feature, refAreaIndex)
                                          : Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
                length += refLengthIndex >= 0
                    ? fieldNumber(*feature, refLengthIndex)
                    : Algorithm::GeometryAlgorithm::cacGeometryLength(feature->GetGeometry());
                StoreCore::Feature::DestroyFeature(feature);
            }
        }
        if (numberIndex >= 0)
            setSelectionAttribute(polygon, numberIndex,
                StoreTools::DataStoreStream::getVariantValue(
                    innerInfoTypeOf(store, numberIndex), static_cast<int>(count)));
        if (areaIndex >= 0)
            setSelectionAttribute(
                polygon, areaIndex, StoreTools::DataStoreStream::getVariantValue(innerInfoTypeOf(store, areaIndex), area));
        if (lengthIndex >= 0)
            setSelectionAttribute(polygon, lengthIndex,
                StoreTools::DataStoreStream::getVariantValue(innerInfoTypeOf(store, lengthIndex), length));
        if (store->UpdateFeature(&polygon))
            return true;
        return StoreCore::LastError::fail(std::string(kInnerInfoOperation) + " polygon layer "
                + selectionLayerName(store), "refused to update polygon " + std::to_string(polygon.FID()));
    });
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return ok;
}

bool PolygonInnerInfo::process()
{
    if (m_sources.size() == 0 || m_polygons.size() == 0 || m_sources[0]->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kInnerInfoOperation, "needs source and polygon layers and the first source's schema");
    const int refAreaIndex = fieldIndexOf(m_sources[0], m_refAreaField);
    const int refLengthIndex = fieldIndexOf(m_sources[0], m_refLengthField);
    for (std::size_t i = 0; i < m_polygons.size(); ++i)
        if (!processPolygonStore(i, refAreaIndex, refLengthIndex))
            return false;
    return true;
}

} // namespace CartoKernel
} // namespace Vel
