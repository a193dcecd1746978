/*
 * Copies polygons into result layers and sets their reference field from the source features
 * related to them. Each source text stands for a code; combinedCode joins the codes of the related
 * features with a bitwise or, and process turns the joined code back into a text.
 * addAttributeValueMap fills the two maps behind this, so it has to be called before process. The
 * polygon layers themselves are not updated.
 */
#include <CartoOps/attribute/PolygonAttributeMerge.h>

#include "../polygonselect/SelectionRules.h"
#include "../support/FeatureBlocks.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kAttributeMergeOperation = "attribute merge by coded values";

} // namespace

PolygonAttributeMerge* PolygonAttributeMerge::create()
{
    return new (std::nothrow) PolygonAttributeMerge();
}

void PolygonAttributeMerge::destroy(PolygonAttributeMerge*& merge)
{
    delete merge;
    merge = nullptr;
}

void PolygonAttributeMerge::addSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void PolygonAttributeMerge::addResultDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void PolygonAttributeMerge::addPolygonDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_polygons.push_back(store);
}

void PolygonAttributeMerge::addSrsDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
{
    addPolygonSelection(m_selections, store, fids);
}

void PolygonAttributeMerge::addSrsDataStoreSelection(StoreCore::DataStore* store, const char* where)
{
    addWhereSelection(m_selections, store, where, kAttributeMergeOperation);
}

void PolygonAttributeMerge::addAttributeValueMap(std::uint64_t code, const char* value)
{
    if (value == nullptr || value[0] == '\0')
        return;
    // emplace keeps the first entry for a key. After (1, A) and (1, B) both texts read as code 1,
    // but code 1 is written as A.
    m_codeValues.emplace(code, value);
    m_valueCodes.emplace(value, code);
}

void PolygonAttributeMerge::reset()
{
    m_sources.clear();
    m_results.clear();
    m_polygons.clear();
    m_selections.clear();
    m_valueCodes.clear();
    m_codeValues.clear();
}

std::uint64_t PolygonAttributeMerge::combinedCode(const StoreCore::Feature& polygon) const
{
    std::uint64_t code = 0;
    for (StoreCore::DataStore* source : m_sources) {
        // The position is looked up per source because field orders may differ; a source without
        // the field contributes nothing.
        const int index = fieldIndexOf(source, m_refField);
        if (index < 0)
            continue;
        StoreCore::StoreCoreVectorT<int> fids =
            associatedFeatures(source, polygon.GetGeometry(), m_associationType, m_areaRatio, m_lengthRatio);
        if (fids.size() == 0)
            continue;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        source->GetFeature(fids, features);
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr)
                continue;
            // With A = 1 and B = 2, a polygon related to two A features and one B gets 1 | 1 | 2 =
            // 3, so repeats do not change the code. A text without a code is ignored, and a
            // polygon with no coded feature ends at 0.
            const auto entry = m_valueCodes.find(fieldText(*feature, index));
            if (entry != m_valueCodes.end())
                code |= entry->second;
            StoreCore::Feature::DestroyFeature(feature);
        }
    }
    return code;
}

bool PolygonAttributeMerge::process()
{
    if (m_sources.size() == 0 || m_polygons.size() == 0 || m_results.size() == 0 || m_refField.empty())
        return StoreCore::LastError::fail(
            kAttributeMergeOperation, "needs source, polygon and result layers and a reference field");
    // Only the first source must have the field; combinedCode passes over later ones that lack it.
    if (fieldIndexOf(m_sources[0], m_refField) < 0)
        return StoreCore::LastError::fail(std::string(kAttributeMergeOperation) + " source layer "
                + selectionLayerName(m_sources[0]), "has no field " + m_refField);
    // One writer per result layer lives through the whole loop, since several polygon layers may
    // write into the same result.
    std::vector<std::unique_ptr<BulkInsert>> writers;
    for (StoreCore::DataStore* result : m_results)
        writers.push_back(std::make_unique<BulkInsert>(result));
    for (std::size_t i = 0; i < m_polygons.size(); ++i) {
        StoreCore::DataStore* polygons = m_polygons[i];
        // Each layer's own position of the field: the polygon layers need not
        // share the sources' field order.
        const int index = fieldIndexOf(polygons, m_refField);
        const StoreCore::DataType type =
            index >= 0 ? polygons->GetFeatureSchema()->GetField(index)->Datatype() : StoreCore::DataType_Invalid;
        // Polygon layer i goes to result i, and the surplus goes to the last result: with three
        // polygon layers and two results the writers are 0, 1 and 1. A single result takes
        // everything.
        BulkInsert& writer = *writers[m_results.size() < 2 ? 0 : std::min(i, m_results.size() - 1)];
        const bool ok = visitSelectedFeatures(polygons, m_selections, [&](StoreCore::Feature& polygon) {
            // When the joined code has no text, or the layer lacks the field, the polygon is still
            // written and keeps its own attributes. This holds for code 0 too, unless a text was
            // given for it.
            const auto value = m_codeValues.find(combinedCode(polygon));
            if (index >= 0 && value != m_codeValues.end())
                polygon.ChangeAttribute(
                    index, StoreTools::DataStoreStream::getVariantValue(type, value->second.c_str()));
            // The FID belongs to the polygon layer; -1 drops it so that the result layer receives
            // a new feature.
            polygon.SetFID(-1);
            if (writer.insert(polygon))
                return true;
            StoreCore::LastError::addContext(kAttributeMergeOperation);
            return false;
        });
        if (!ok)
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
