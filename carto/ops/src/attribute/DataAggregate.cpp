/*
 * Appends features of a source layer to a destination layer, pairing their fields by position in
 * two name lists. exportResult chooses the path: with a key index of -1 appendSelection takes the
 * whole source, otherwise selectNewKeys first collects the FIDs whose key text the destination
 * lacks. Both layers must be set and carry schemas before it runs. exportResult returns no value,
 * so a failure shows only in StoreCore::LastError.
 */
#include <CartoOps/attribute/DataAggregate.h>

#include "../polygonselect/SelectionRules.h"
#include "../support/FeatureBlocks.h"

#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <new>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kAggregateOperation = "appending by key";

// The distinct texts of the field, and with fidTexts the FIDs of each; the
// texts are released here.
std::vector<std::pair<std::string, std::string>> aggregateClasses(StoreCore::DataStore* store, const std::string& name)
{
    StoreCore::StoreCoreVectorT<int> counts;
    StoreCore::StoreCoreVectorT<char*> fidTexts;
    StoreCore::StoreCoreVectorT<char*> values =
        OverlayOps::DataStoreExtract::classifyField(store, name.c_str(), counts, fidTexts, -1);
    std::vector<std::pair<std::string, std::string>> classes;
    // The FID list may be shorter than the value list, so a class without an FID text gets the
    // empty text. A null value is kept as the empty text too.
    for (std::size_t i = 0; i < values.size(); ++i) {
        classes.emplace_back(values[i] != nullptr ? values[i] : "",
            i < fidTexts.size() && fidTexts[i] != nullptr ? fidTexts[i] : "");
        OverlayOps::DataStoreExtract::freeString(values[i]);
    }
    for (char* text : fidTexts)
        OverlayOps::DataStoreExtract::freeString(text);
    return classes;
}

// A value that holds nothing: the source had none for the field.
bool aggregateValueIsNull(const StoreCore::AttributeMap& values, int index)
{
    return !values.find(index) || values.at(index).type() == StoreCore::DataType_Invalid;
}

} // namespace

DataAggregate* DataAggregate::create()
{
    return new (std::nothrow) DataAggregate();
}

void DataAggregate::destroy(DataAggregate*& aggregate)
{
    // Deleting null does nothing and the caller's pointer is cleared, so a second call with the
    // same pointer has no effect.
    delete aggregate;
    aggregate = nullptr;
}

void DataAggregate::setSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}

void DataAggregate::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

bool DataAggregate::selectNewKeys(std::vector<int>& fids) const
{
    // A negative index other than -1 wraps to a huge position here and fails the size tests below,
    // so it ends in the error instead of reading outside the lists.
    const std::size_t key = static_cast<std::size_t>(m_primaryFieldIndex);
    if (key >= m_srcFields.size() || key >= m_dstFields.size() || fieldIndexOf(m_source, m_srcFields[key]) < 0
        || fieldIndexOf(m_destination, m_dstFields[key]) < 0)
        return StoreCore::LastError::fail(kAggregateOperation,
            "the key pair " + std::to_string(m_primaryFieldIndex) + " names no field of both layers");
    // Keys are compared as text. With A and B in the destination, and A (FID 1) and C (FIDs 2 and
    // 5) in the source, fids receives 2 and 5: source features that share a new key are all
    // appended.
    std::set<std::string> present;
    for (const auto& entry : aggregateClasses(m_destination, m_dstFields[key]))
        present.insert(entry.first);
    for (const auto& entry : aggregateClasses(m_source, m_srcFields[key]))
        if (present.count(entry.first) == 0)
            for (int fid : StoreTools::DataStoreFilter::classIds(entry.second.c_str()))
                fids.push_back(fid);
    return true;
}

bool DataAggregate::appendSelection(const std::vector<int>* fids) const
{
    // Pairs whose two fields both exist; the others copy nothing.
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t j = 0; j < m_srcFields.size() && j < m_dstFields.size(); ++j) {
        const int from = fieldIndexOf(m_source, m_srcFields[j]);
        const int to = fieldIndexOf(m_destination, m_dstFields[j]);
        if (from >= 0 && to >= 0)
            pairs.emplace_back(from, to);
    }
    // The block lists outlive the reader, which releases its last block.
    StoreCore::StoreCoreVectorT<int> block;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(m_source);
    // A null list sets no filter, so the reader is left on the whole source.
    if (fids != nullptr) {
        StoreCore::StoreCoreVectorT<int> selection;
        for (int fid : *fids)
            selection.push_back(fid);
        reader.setFilterSelection(selection);
    }
    reader.resetReading(false);
    BulkInsert writer(m_destination);
    while (reader.getNextBlock(block, features)) {
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            // The copy is built on the destination's schema with FID -1 and gets its defaults
            // first, so a field that no pair covers, or whose source value is null, keeps its
            // default.
            StoreCore::Feature copy(-1, "", m_destination->GetFeatureSchema());
            copy.FillDefault();
            copy.SetGeometry(feature->GetGeometry(), false);
            const StoreCore::AttributeMap& values = feature->Attributemap();
            for (const auto& pair : pairs)
                if (!aggregateValueIsNull(values, pair.first))
                    copy.ChangeAttribute(pair.second, values.at(pair.first));
            if (!writer.insert(copy)) {
                StoreCore::LastError::addContext(std::string(kAggregateOperation) + ": destination layer "
                    + selectionLayerName(m_destination));
                return false;
            }
        }
    }
    return true;
}

void DataAggregate::exportResult()
{
    if (m_source == nullptr || m_destination == nullptr || m_source->GetFeatureSchema() == nullptr
        || m_destination->GetFeatureSchema() == nullptr) {
        StoreCore::LastError::fail(kAggregateOperation, "needs source and destination layers with schemas");
        return;
    }
    if (m_primaryFieldIndex == -1) {
        appendSelection(nullptr);
        return;
    }
    std::vector<int> fids;
    // Without a new key there is nothing to append, and the test keeps an empty list from reaching
    // the reader as a filter.
    if (selectNewKeys(fids) && !fids.empty())
        appendSelection(&fids);
}

} // namespace CartoKernel
} // namespace Vel
