#include <CartoOps/field/MultiFieldValueFilter.h>

#include "../support/FeatureBlocks.h"
#include "../support/FieldNames.h"
#include "../support/ValueNumbers.h"

#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

struct MultiFieldValueFilter::SortFieldValueInfo {
    Geometries::Geometry* geometry = nullptr;
    int sourceIndex = 0;
    int fid = -1;
    int part = 0;
    bool hasMain = false;
    bool hasSub = false;
    double mainValue = 0.0;
    double subValue = 0.0;
};

namespace {

const char* const kMultiFilterSubject = "multi field value filter";

using MultiFilterRecord = MultiFieldValueFilter::SortFieldValueInfo;

// The records own their part geometries for the whole run.
class MultiFilterRecords {
public:
    std::vector<MultiFilterRecord> records;
    MultiFilterRecords() = default;
    MultiFilterRecords(const MultiFilterRecords&) = delete;
    MultiFilterRecords& operator=(const MultiFilterRecords&) = delete;
    ~MultiFilterRecords()
    {
        for (MultiFilterRecord& record : records)
            Geometries::GeometryFactory::destoryGeometry(record.geometry);
    }
};

// Missing values rank after every value whichever the direction; values
// compare by the direction asked.
int multiFilterCompareValue(bool hasA, double a, bool hasB, double b, bool descending)
{
    if (hasA != hasB)
        return hasA ? -1 : 1;
    if (!hasA || a == b)
        return 0;
    return (a < b) != descending ? -1 : 1;
}

bool multiFilterRanksBefore(const MultiFilterRecord& a, const MultiFilterRecord& b, bool descending)
{
    if (a.sourceIndex != b.sourceIndex)
        return a.sourceIndex < b.sourceIndex;
    const int main = multiFilterCompareValue(a.hasMain, a.mainValue, b.hasMain, b.mainValue, descending);
    if (main != 0)
        return main < 0;
    return multiFilterCompareValue(a.hasSub, a.subValue, b.hasSub, b.subValue, descending) < 0;
}

} // namespace

MultiFieldValueFilter* MultiFieldValueFilter::create()
{
    return new MultiFieldValueFilter();
}

void MultiFieldValueFilter::destroy(MultiFieldValueFilter*& op)
{
    delete op;
    op = nullptr;
}

void MultiFieldValueFilter::setMainFieldName(const char* name)
{
    m_mainField = name != nullptr ? name : "";
}

void MultiFieldValueFilter::setSubFieldName(const char* name)
{
    m_subField = name != nullptr ? name : "";
}

void MultiFieldValueFilter::reset()
{
    m_sources.clear();
    m_results.clear();
}

bool MultiFieldValueFilter::collectRecords(int sourceIndex, std::vector<SortFieldValueInfo>& records,
    int& geometryType)
{
    StoreCore::DataStore* source = m_sources[static_cast<size_t>(sourceIndex)];
    if (source == nullptr || source->GetFeatureSchema() == nullptr)
        return true;
    const int mainKey = m_mainField.empty() ? -1 : findFieldByName(source, m_mainField.c_str());
    const int subKey = m_subField.empty() ? -1 : findFieldByName(source, m_subField.c_str());
    geometryType = static_cast<int>(source->GetFeatureSchema()->GetGeomType());
    return visitFeatureParts(source,
        [&](StoreCore::Feature& feature, const Geometries::GeoVectorT<const Geometries::Geometry*>& parts) {
            SortFieldValueInfo record;
            record.sourceIndex = sourceIndex;
            record.fid = feature.FID();
            record.hasMain = leadingNumberOfField(feature, mainKey, record.mainValue);
            record.hasSub = leadingNumberOfField(feature, subKey, record.subValue);
            for (size_t i = 0; i < parts.size(); ++i) {
                if (parts[i] == nullptr)
                    continue;
                record.geometry = parts[i]->clone();
                record.part = static_cast<int>(i);
                records.push_back(record);
            }
            return true;
        });
}

bool MultiFieldValueFilter::process()
{
    if (m_sources.empty() || m_results.empty())
        return StoreCore::LastError::fail(kMultiFilterSubject, "no source or no result layer");
    if ((m_processMode & (kModeLargest | kModeSmallest)) != 0)
        return processMinMax();
    MultiFilterRecords owned;
    int geometryType = 1;
    for (size_t b = 0; b < m_sources.size(); ++b)
        if (!collectRecords(static_cast<int>(b), owned.records, geometryType))
            return false;
    const bool descending = (m_processMode & kModeDescending) != 0;
    std::vector<const SortFieldValueInfo*> ranked;
    ranked.reserve(owned.records.size());
    for (const SortFieldValueInfo& record : owned.records)
        ranked.push_back(&record);
    std::stable_sort(ranked.begin(), ranked.end(), [descending](const SortFieldValueInfo* a, const SortFieldValueInfo* b) {
        return multiFilterRanksBefore(*a, *b, descending);
    });
    if (!(m_bufferDistance > 0.0))
        return exportResult(ranked);

    std::unique_ptr<GeometryRTree, void (*)(GeometryRTree*)> kept(
        GeometryRTree::create(), [](GeometryRTree* index) { GeometryRTree::destroy(index); });
    std::vector<const SortFieldValueInfo*> chosen;
    GeometryRTree::GeometryList hits;
    if (geometryType == Geometries::GeometryType_Point || geometryType == Geometries::GeometryType_MultiPoint) {
        // Two windows of half-width d overlap exactly when either point lies
        // in the other's envelope grown by 2d, so the kept points themselves
        // stand for their windows.
        for (const SortFieldValueInfo* record : ranked) {
            Geometries::Envelope window = record->geometry->getEnvelope();
            window.expandBy(2.0 * m_bufferDistance);
            hits.clear();
            kept->search(window, hits);
            if (hits.size() > 0)
                continue;
            kept->insert(record->geometry);
            chosen.push_back(record);
        }
        return exportResult(chosen);
    }

    GeometryUtilBufferNormalize buffers;
    StoreCore::DataStore* first = m_sources[0];
    buffers.setGeographic(first != nullptr && OverlayOps::DataStoreSetup::isDataStoreGeographic(first));
    std::vector<std::unique_ptr<Geometries::Geometry, void (*)(Geometries::Geometry*)>> made;
    for (const SortFieldValueInfo* record : ranked) {
        Geometries::Geometry* buffer = buffers.getBuffer(record->geometry, m_bufferDistance);
        if (buffer == nullptr) {
            // A part the buffer leaves nothing of excludes nothing.
            chosen.push_back(record);
            continue;
        }
        made.emplace_back(buffer, [](Geometries::Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); });
        hits.clear();
        kept->search(buffer, StoreCore::SpatialOperations_Intersects, hits, true);
        if (hits.size() > 0)
            continue;
        kept->insert(buffer);
        chosen.push_back(record);
    }
    return exportResult(chosen);
}

bool MultiFieldValueFilter::processMinMax()
{
    for (size_t b = 0; b < m_sources.size(); ++b) {
        MultiFilterRecords owned;
        int geometryType = 1;
        if (!collectRecords(static_cast<int>(b), owned.records, geometryType))
            return false;
        if (owned.records.empty())
            continue;
        std::vector<const SortFieldValueInfo*> ranked;
        for (const SortFieldValueInfo& record : owned.records)
            ranked.push_back(&record);
        std::stable_sort(ranked.begin(), ranked.end(), [](const SortFieldValueInfo* x, const SortFieldValueInfo* y) {
            return multiFilterRanksBefore(*x, *y, false);
        });
        std::vector<const SortFieldValueInfo*> selection;
        if ((m_processMode & kModeLargest) != 0) {
            // Missing values sort last: the largest is the last record with
            // a main value, a missing one only when none has a value.
            size_t last = ranked.size() - 1;
            for (size_t i = ranked.size(); i-- > 0;)
                if (ranked[i]->hasMain) {
                    last = i;
                    break;
                }
            selection.push_back(ranked[last]);
        }
        if ((m_processMode & kModeSmallest) != 0)
            selection.push_back(ranked.front());
        if (!exportResult(selection))
            return false;
    }
    return true;
}

bool MultiFieldValueFilter::exportResult(const std::vector<const SortFieldValueInfo*>& records)
{
    if (records.empty())
        return false;
    const int sourceCount = static_cast<int>(m_sources.size());
    for (size_t start = 0; start < records.size();) {
        const int b = records[start]->sourceIndex;
        size_t end = start;
        // Per feature its kept parts in ranked order; a feature is listed,
        // and written, once however many of its parts are kept.
        std::map<int, std::vector<const Geometries::Geometry*>> partsOf;
        for (; end < records.size() && records[end]->sourceIndex == b; ++end)
            partsOf[records[end]->fid].push_back(records[end]->geometry);
        const size_t runEnd = end;
        StoreCore::DataStore* result = m_results.size() < 2 ? m_results[0]
            : static_cast<size_t>(b) < m_results.size()     ? m_results[static_cast<size_t>(b)]
                                                            : m_results[m_results.size() - 1];
        if (b < 0 || b >= sourceCount || m_sources[static_cast<size_t>(b)] == nullptr || result == nullptr
            || result->GetFeatureSchema() == nullptr) {
            start = runEnd;
            continue;
        }
        StoreCore::StoreCoreVectorT<int> fids;
        for (const auto& entry : partsOf)
            fids.push_back(entry.first);
        std::set<int> written;
        BulkInsert insert(result);
        const bool done = visitFeatureBlocks(m_sources[static_cast<size_t>(b)], fids, [&](StoreCore::Feature& feature) {
            const auto parts = partsOf.find(feature.FID());
            if (feature.GetGeometry() == nullptr || parts == partsOf.end() || !written.insert(feature.FID()).second)
                return true;
            for (const Geometries::Geometry* part : parts->second) {
                std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(
                    feature.CloneWithoutGeometry(), [](StoreCore::Feature* f) { StoreCore::Feature::DestroyFeature(f); });
                copy->SetFeatureSchema(result->GetFeatureSchema());
                copy->SetFID(-1);
                copy->SetGeometry(part->clone(), true);
                if (!insert.insert(*copy))
                    return false;
            }
            return true;
        });
        if (!done)
            return false;
        start = runEnd;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
