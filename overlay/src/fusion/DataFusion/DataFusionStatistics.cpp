// Store statistics of DataFusion: how many features of one layer stand in a
// spatial relation to each feature of another, and summary numbers of one
// field.

#include "FusionStoreSteps.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <StoreCore/AttributeMap.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;
using StoreCore::Variant;
using namespace FusionSteps;

namespace {

bool refuse(DataStore* store, const char* step, const std::string& reason)
{
    const char* layer = store != nullptr ? store->GetLayerName() : nullptr;
    StoreCore::LastError::set(std::string(step) + " on layer " +
                                  (layer != nullptr && *layer != '\0' ? layer : "(unnamed)"),
                              reason);
    return false;
}

// The number a value's text reads as with formatted stream extraction in
// the classic locale; false for an empty text or one that does not start
// with a number (such values are skipped). Numbers held as numbers are
// taken as they are, which is what their shortest text reads back to.
bool valueNumber(const Variant& value, double& number)
{
    switch (value.type()) {
    case StoreCore::DataType_Double:
        number = value.toDouble();
        return std::isfinite(number);
    case StoreCore::DataType_Int16:
    case StoreCore::DataType_Int32:
    case StoreCore::DataType_UInt16:
        number = value.toInt32();
        return true;
    default:
        break;
    }
    const std::string text = variantToString(value);
    if (text.empty())
        return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    return static_cast<bool>(in >> number);
}

// Only the field is read (geometry and other fields marked ignored) while
// this lives; the schema's flags come back from a copy at its end.
class FieldOnlyScope {
public:
    FieldOnlyScope(FeatureSchema* schema, int key) : m_schema(schema), m_copy(schema->Clone())
    {
        m_schema->SetGeometryIgnored(true);
        if (StoreCore::Field* field = m_schema->GetField(static_cast<uint64_t>(key))) {
            m_schema->SetAttributeIgnored(true);
            field->SetIgnored(false);
        }
    }
    ~FieldOnlyScope()
    {
        m_schema->RestoreFieldIgnoreFlagWithClone(m_copy);
        FeatureSchema::DestroyFeatureSchema(m_copy);
    }
    FieldOnlyScope(const FieldOnlyScope&) = delete;
    FieldOnlyScope& operator=(const FieldOnlyScope&) = delete;

private:
    FeatureSchema* m_schema;
    FeatureSchema* m_copy;
};

const int kValueBits = 0x01 | 0x02 | 0x04 | 0x08;

struct ClassRecord {
    double value;
    int count;
};

// The peak values over the classes sorted by value: a class whose count
// rises above its left neighbour's and falls to its right, or a plateau of
// equal counts that ends above the class after it (its last class counts).
// Positions run from 1 while below n - 2, so the second-last class is never
// examined.
void appendPeaks(const std::vector<ClassRecord>& records, StoreCoreVectorT<double>& out)
{
    const size_t n = records.size();
    size_t i = 1;
    while (n >= 3 && i < n - 2) {
        const int before = records[i - 1].count;
        const int here = records[i].count;
        const int after = records[i + 1].count;
        if (before < here && here > after) {
            out.push_back(records[i].value);
            ++i;
            continue;
        }
        if (before < here && here == after) {
            size_t j = i + 2;
            while (j < n - 2 && records[j].count == here)
                ++j;
            if (j < n - 2) {
                if (records[j].count < here)
                    out.push_back(records[j - 1].value);
                i = j + 1;
                continue;
            }
        }
        ++i;
    }
}

} // namespace

bool DataFusion::dataStatistics(DataStore* counted, DataStore* result, const char* countField,
                                StoreCore::SpatialOperations operation)
{
    static const char* const kStep = "counting related features";
    fusionMessages().clear();
    if (counted == nullptr || result == nullptr)
        return refuse(result != nullptr ? result : counted, kStep, "no counted or result store given");
    const FeatureSchema* schema = result->GetFeatureSchema();
    if (schema == nullptr)
        return refuse(result, kStep, "the result store has no schema");
    const int key = countField != nullptr ? fieldIndex(schema, countField) : -1;
    if (key < 0)
        return refuse(result, kStep,
                      "the count field \"" + std::string(countField != nullptr ? countField : "") +
                          "\" is not in the layer");
    const StoreCore::DataType type = fieldType(schema, key);

    result->SetUpdateSpatialIndex(false);
    clearFilters(result);
    while (FeaturePtr feature{result->GetNextFeature()}) {
        if (feature->GetGeometry() == nullptr)
            continue;
        const StoreCoreVectorT<int> related =
            StoreTools::DataStoreFilter::spatialFilterQuery(counted, feature->GetGeometry(), operation, false);
        feature->ChangeAttribute(key,
                                 StoreTools::DataStoreStream::getVariantValue(type, static_cast<int>(related.size())));
        result->UpdateFeature(feature.get());
    }
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    return true;
}

bool DataFusion::dataStatistics(DataStore* store, const char* fieldName, int mask, StoreCoreVectorT<double>& out)
{
    static const char* const kStep = "summary statistics";
    fusionMessages().clear();
    out.clear();
    if (store == nullptr || fieldName == nullptr)
        return refuse(store, kStep, "no store or field name given");
    if (mask == 0)
        return refuse(store, kStep, "no statistic asked for (mask 0)");
    FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return refuse(store, kStep, "the store has no schema");
    const int key = fieldIndex(schema, fieldName);
    if (key < 0)
        return refuse(store, kStep, "the field \"" + std::string(fieldName) + "\" is not in the layer");

    if ((mask & kValueBits) != 0) {
        std::vector<double> values;
        {
            FieldOnlyScope only(schema, key);
            clearFilters(store);
            while (FeaturePtr feature{store->GetNextFeature()}) {
                const StoreCore::AttributeMap& attributes = feature->Attributemap();
                double number = 0.0;
                if (attributes.find(key) && valueNumber(attributes.at(key), number))
                    values.push_back(number);
            }
            store->ResetReading();
        }
        // Without a single value there is no minimum, maximum or mean to
        // give: the starting values are not results.
        if (values.empty())
            return refuse(store, kStep, "the field \"" + std::string(fieldName) + "\" holds no number");
        double minimum = 9999999999999.0;
        double maximum = -9999999999999.0;
        double sum = 0.0;
        for (double value : values) {
            if (value < minimum)
                minimum = value;
            if (value > maximum)
                maximum = value;
            sum += value;
        }
        const double mean = sum / static_cast<double>(values.size());
        if ((mask & 0x01) != 0)
            out.push_back(minimum);
        if ((mask & 0x02) != 0)
            out.push_back(maximum);
        if ((mask & 0x04) != 0)
            out.push_back(mean);
        if ((mask & 0x08) != 0) {
            double squares = 0.0;
            for (double value : values)
                squares += (value - mean) * (value - mean);
            out.push_back(std::sqrt(squares / static_cast<double>(values.size())));
        }
        return true;
    }

    if ((mask & (0x10 | 0x20)) == 0)
        return true;
    StoreCoreVectorT<int> counts;
    StoreCoreVectorT<char*> fidTexts;
    StoreCoreVectorT<char*> classes = StoreTools::DataStoreFilter::classifyField(store, fieldName, counts, fidTexts, -1);
    std::vector<ClassRecord> records;
    for (size_t i = 0; i < classes.size(); ++i) {
        records.push_back({numberFromText(classes[i]), i < counts.size() ? counts[i] : 0});
        StoreTools::DataStoreFilter::freeString(classes[i]);
    }
    for (char* text : fidTexts)
        StoreTools::DataStoreFilter::freeString(text);
    std::stable_sort(records.begin(), records.end(),
                     [](const ClassRecord& a, const ClassRecord& b) { return a.value < b.value; });
    if ((mask & 0x10) != 0) {
        double total = 0.0;
        for (const ClassRecord& record : records)
            total += record.count;
        double share = 0.0;
        for (const ClassRecord& record : records) {
            share += record.count / total;
            if (share > 0.5) {
                out.push_back(record.value);
                break;
            }
        }
    }
    if ((mask & 0x20) != 0)
        appendPeaks(records, out);
    return true;
}

} // namespace OverlayOps
} // namespace Vel
