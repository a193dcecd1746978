// The sorted selections of DataStoreEdit: a list of feature ids ordered by a
// field's values, by how much of a reference text a value shares, or by the
// distance of each feature from a reference geometry.

#include <OverlayOps/edit/DataStoreEdit.h>
#include <OverlayOps/fusion/FusionValues.h>

#include "EditSupport.h"
#include "SelectionOrder.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace OverlayOps {

using namespace DataStoreEditSupport;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;

namespace {

constexpr size_t kReadBatch = 512;

std::string quoted(const char* name)
{
    return std::string("\"") + (name != nullptr ? name : "") + "\"";
}

// The common start: an empty selection becomes every feature of the store.
// False (reason left) when there is still nothing to sort.
bool fillSelection(DataStore* store, Ids& selection, const char* step)
{
    if (selection.empty())
        selection = store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    if (selection.empty())
        return refuse(store, step, "the layer has no features to sort");
    return true;
}

// Fetches the selection 512 ids at a time, in its order, and hands every
// fetched feature to the reader, which makes its record.
template <typename Reader>
void readSelection(DataStore* store, const Ids& selection, Reader&& read)
{
    Ids batch;
    Features fetched;
    for (size_t first = 0; first < selection.size(); first += kReadBatch) {
        batch.clear();
        const size_t last = std::min(selection.size(), first + kReadBatch);
        for (size_t i = first; i < last; ++i)
            batch.push_back(selection[i]);
        fetched.clear();
        store->GetFeature(batch, fetched);
        for (Feature* feature : fetched) {
            if (feature != nullptr)
                read(*feature);
        }
        destroyAll(fetched);
    }
}

// The value's text under the key, "" when the feature has none.
std::string valueText(const Feature& feature, int key)
{
    const StoreCore::AttributeMap& attributes = feature.Attributemap();
    return attributes.find(key) ? variantToString(attributes.at(key)) : std::string();
}

template <typename Key>
struct Record {
    int fid;
    Key key;
};

// The selection replaced by the records' ids, in the records' order.
template <typename Key>
void takeOrder(const std::vector<Record<Key>>& records, Ids& selection)
{
    selection.clear();
    selection.reserve(records.size());
    for (const Record<Key>& record : records)
        selection.push_back(record.fid);
}

bool isTextType(StoreCore::DataType type)
{
    return type == StoreCore::DataType_Boolean || type == StoreCore::DataType_String ||
           type == StoreCore::DataType_WString;
}

// The sorts by a field's values start alike: the field must exist in the
// store's schema and an empty selection stands for every feature. Gives the
// schema (null, reason left, when the sort cannot go on) with the field's
// index and the selection to read.
FeatureSchema* prepareFieldSort(DataStore* store, const Ids& selection, const char* fieldName, const char* step,
                                int& key, Ids& order)
{
    FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr) {
        refuse(store, step, "the store has no schema");
        return nullptr;
    }
    key = fieldIndex(schema, fieldName);
    if (key < 0) {
        refuse(store, step, "the field " + quoted(fieldName) + " is not in the layer");
        return nullptr;
    }
    order = selection;
    return fillSelection(store, order, step) ? schema : nullptr;
}

// Sorts stably by the order "less" in the given direction (descending keeps
// equal records in their first order too) and replaces the selection by it.
template <typename Key, typename Less>
void sortInto(std::vector<Record<Key>>& records, bool ascending, Less less, Ids& selection)
{
    if (ascending)
        std::stable_sort(records.begin(), records.end(), less);
    else
        std::stable_sort(records.begin(), records.end(),
                         [&](const Record<Key>& a, const Record<Key>& b) { return less(b, a); });
    takeOrder(records, selection);
}

} // namespace

bool DataStoreEdit::sortSelections(DataStore* store, Ids& selection, const char* fieldName, bool ascending,
                                   bool lengthFirst, bool numeric)
{
    static const char* const kStep = "sorting a selection by field";
    if (store == nullptr)
        return refuse(store, kStep, "no store given");
    if (fieldName == nullptr)
        return refuse(store, kStep, "no field name given");
    int key = -1;
    Ids order;
    FeatureSchema* schema = prepareFieldSort(store, selection, fieldName, kStep, key, order);
    if (schema == nullptr)
        return false;
    if (order.size() == 1) {
        selection = order;
        return true;
    }
    const bool onNumbers = numeric && !isTextType(fieldType(schema, key));

    if (onNumbers) {
        std::vector<Record<double>> records;
        records.reserve(order.size());
        {
            ReadOnlyFieldsScope only(schema, {key});
            readSelection(store, order, [&](const Feature& feature) {
                const StoreCore::AttributeMap& attributes = feature.Attributemap();
                records.push_back({feature.FID(), attributes.find(key) ? numberFromValue(attributes.at(key)) : 0.0});
            });
        }
        // numberFromValue never gives NaN, so this is a strict weak order.
        sortInto(records, ascending, [](const Record<double>& a, const Record<double>& b) { return a.key < b.key; },
                 selection);
        return true;
    }

    std::vector<Record<std::string>> records;
    records.reserve(order.size());
    {
        ReadOnlyFieldsScope only(schema, {key});
        readSelection(store, order, [&](const Feature& feature) { records.push_back({feature.FID(), valueText(feature, key)}); });
    }
    const auto less = [lengthFirst](const Record<std::string>& a, const Record<std::string>& b) {
        if (lengthFirst && a.key.size() != b.key.size())
            return a.key.size() < b.key.size();
        // Bytes compared as unsigned, as std::string::compare does.
        return a.key < b.key;
    };
    sortInto(records, ascending, less, selection);
    return true;
}

bool DataStoreEdit::sortSelections(DataStore* store, Ids& selection, const char* fieldName, const char* referenceText)
{
    static const char* const kStep = "sorting a selection by a reference text";
    if (store == nullptr)
        return refuse(store, kStep, "no store given");
    if (fieldName == nullptr)
        return refuse(store, kStep, "no field name given");
    if (referenceText == nullptr || *referenceText == '\0')
        return refuse(store, kStep, "no reference text given");
    int key = -1;
    Ids order;
    FeatureSchema* schema = prepareFieldSort(store, selection, fieldName, kStep, key, order);
    if (schema == nullptr)
        return false;
    if (order.size() == 1) {
        selection = order;
        return true;
    }
    const std::string reference = referenceText;
    std::vector<Record<size_t>> records;
    records.reserve(order.size());
    {
        ReadOnlyFieldsScope only(schema, {key});
        readSelection(store, order, [&](const Feature& feature) {
            records.push_back({feature.FID(), longestCommonSubstring(valueText(feature, key), reference).size()});
        });
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record<size_t>& a, const Record<size_t>& b) { return a.key > b.key; });
    takeOrder(records, selection);
    return true;
}

bool DataStoreEdit::sortSelections(DataStore* store, Ids& selection, const Geometries::Geometry* referenceGeometry)
{
    static const char* const kStep = "sorting a selection by distance";
    if (store == nullptr)
        return refuse(store, kStep, "no store given");
    if (referenceGeometry == nullptr)
        return refuse(store, kStep, "no reference geometry given");
    FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return refuse(store, kStep, "the store has no schema");
    Ids order = selection;
    if (!fillSelection(store, order, kStep))
        return false;
    if (order.size() == 1) {
        selection = order;
        return true;
    }
    const Geometries::Point reference = representativePoint(referenceGeometry);
    std::vector<Record<double>> records;
    records.reserve(order.size());
    {
        // The geometry alone is read.
        ReadOnlyFieldsScope only(schema, {schema->GetFieldIndex(schema->GetGeometryColumn())});
        readSelection(store, order, [&](const Feature& feature) {
            const Geometries::Geometry* geometry = feature.GetGeometry();
            if (geometry == nullptr)
                return;
            const Geometries::Point point = representativePoint(geometry);
            records.push_back({feature.FID(), Algorithm::GeometryAlgorithm::cacPtDist(point, reference, true)});
        });
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record<double>& a, const Record<double>& b) { return a.key < b.key; });
    takeOrder(records, selection);
    return true;
}

} // namespace OverlayOps
} // namespace Vel
