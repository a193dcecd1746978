/*
 * Selects features of a layer by length, area and name criteria, optionally within a geometry, and
 * can copy the selection into an output layer. The list form turns the geometry and each enabled
 * criterion into a FID list and intersects them through one running result. The copying form calls
 * it once without a range layer, or once per range feature that has a geometry, whose own field
 * text may replace the criteria. An empty list is a valid answer, so failure travels through
 * LastError, which the copying form clears before each list query and tests after it.
 */
#include <CartoOps/layer/LayerExtract.h>

#include "../../common/TextHelpers.h"
#include "../../support/FieldNames.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr std::size_t kCriteriaCount = 3;
// Three switches followed by their three values.
constexpr std::size_t kRangeParts = 6;
constexpr std::uint64_t kLengthAreaMoveBlock = 2048;

// The where text of a length or area criterion. The name is quoted as an
// identifier and the value as a text, each with its quote doubled, so that
// neither can end its quotes early and add conditions.
std::string lengthAreaWhereText(const char* fieldName, const char* value, int comparison)
{
    const std::string valueText = value != nullptr ? value : "";
    const char* op = nullptr;
    switch (comparison) {
    case 0: op = " < '"; break;
    case 1: op = " > '"; break;
    case 2: op = " = '"; break;
    // Any other code makes the value a complete where text of its own, and the field name plays no
    // part.
    default: return valueText;
    }
    std::string where = "\"";
    for (const char* c = fieldName != nullptr ? fieldName : ""; *c != '\0'; ++c)
        where += (*c == '"') ? std::string("\"\"") : std::string(1, *c);
    where += "\"";
    where += op;
    for (char c : valueText)
        where += (c == '\'') ? std::string("''") : std::string(1, c);
    where += "'";
    // For the field NAME, the value O'Hara and comparison 2 the text is "NAME" = 'O''Hara'.
    return where;
}

// A running result joined by AND with each criterion's FIDs.
struct LengthAreaRunning {
    LayerExtract::FidList fids;
    // Tells "no criterion yet" from "a criterion selected nothing". By the list alone, an empty
    // first result would be overwritten by the next one instead of keeping the intersection empty.
    bool started = false;

    void join(LayerExtract::FidList next)
    {
        if (!started) {
            fids = std::move(next);
            started = true;
            return;
        }
        // The intersection of 1, 2, 3 with 2, 3, 5 leaves 2, 3. It is built in a separate list
        // because fids is an input of the same call.
        LayerExtract::FidList joined;
        StoreTools::DataStoreFilter::aggregateOperate(fids, next, joined, StoreTools::AggregateType_Intersection);
        fids = std::move(joined);
    }
};

struct LengthAreaFeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};

std::string lengthAreaRangeText(const StoreCore::Feature& feature, int key)
{
    if (key < 0 || !feature.Attributemap().find(key))
        return std::string();
    // The text is copied into the result before freeString gives the buffer back.
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(key));
    std::string result = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return result;
}

} // namespace

LayerExtract::FidList LayerExtract::extractFromLengthAreaName(StoreCore::DataStore* store,
    const Geometries::Geometry* geometry, StoreCore::SpatialOperations op, const CodeList& enabled,
    const TextList& fieldNames, const TextList& values, const CodeList& comparisons)
{
    if (store == nullptr)
        return FidList();
    LengthAreaRunning running;
    if (geometry != nullptr)
        running.join(OverlayOps::DataStoreExtract::spatialFilterQuery(store, geometry, op, false));
    // Without usable criteria the geometry's selection stands alone, and with no geometry either
    // the result is empty, not the whole layer. No error is set.
    if (enabled.empty() || values.size() != fieldNames.size() || comparisons.size() != fieldNames.size())
        return running.fids;
    // Lists that agree in length but are too short are an error, which the caller can read from
    // LastError since the returned list is empty either way.
    if (enabled.size() < kCriteriaCount || fieldNames.size() < kCriteriaCount) {
        StoreCore::LastError::set(store->GetLayerName(),
            "the length, area and name criteria need three entries in every list");
        return FidList();
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (enabled[i] != 1)
            continue;
        // The field has to exist just for codes 0 to 2, the ones that put its name into the where
        // text.
        const bool comparesField = comparisons[i] >= 0 && comparisons[i] <= 2;
        // A comparison with a field the layer lacks selects nothing (a
        // database may read an unknown quoted name as a text).
        if (comparesField && findFieldByName(store, fieldNames[i]) < 0) {
            // Joining an empty list, rather than skipping the criterion, empties the result for
            // good: no later join can bring a feature back.
            running.join(FidList());
            continue;
        }
        const std::string where = lengthAreaWhereText(fieldNames[i], values[i], comparisons[i]);
        running.join(OverlayOps::DataStoreExtract::attributeFilterQuery(store, where.c_str()));
    }
    if (enabled[2] == 1) {
        // A value that is no whole number, or one below 1, asks for 0.
        const int n = values[2] != nullptr ? stringToInt(values[2]) : 0;
        // Negative numbers are raised to 0 before the cast, since -1 would turn into the largest
        // unsigned value.
        running.join(StoreTools::DataStoreFilter::attributeFilterQuery(store, fieldNames[2],
            static_cast<std::uint64_t>(n < 1 ? 0 : n), comparisons[2]));
    }
    return running.fids;
}

bool LayerExtract::extractFromLengthAreaName(StoreCore::DataStore* input, StoreCore::DataStore* output,
    StoreCore::DataStore* range, StoreCore::SpatialOperations op, const char* rangeField, const CodeList& enabled,
    const TextList& fieldNames, const TextList& values, const CodeList& comparisons)
{
    if (input == nullptr)
        return StoreCore::LastError::fail("length, area and name extraction", "no input layer");
    if (range == nullptr) {
        // An error left by earlier work would otherwise be taken for a failure of this query.
        StoreCore::LastError::clear();
        FidList fids = extractFromLengthAreaName(input, nullptr, op, enabled, fieldNames, values, comparisons);
        if (StoreCore::LastError::has())
            return false;
        return moveSpatialData(input, fids, output);
    }
    if (range->GetFeatureSchema() == nullptr || rangeField == nullptr)
        return StoreCore::LastError::fail(range->GetLayerName(), "no schema or no range field name");
    const int rangeKey = findFieldByName(range, rangeField);
    if (rangeKey < 0)
        return StoreCore::LastError::fail(range->GetLayerName(),
            std::string("the range field \"") + rangeField + "\" does not exist");

    // The range layer is read to its end before the first query, so a query on the input cannot
    // disturb this reading even when both are the same store.
    std::vector<std::unique_ptr<StoreCore::Feature, LengthAreaFeatureDeleter>> rangeFeatures;
    range->ResetReading();
    range->SetAttributeFilter(nullptr);
    range->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    while (StoreCore::Feature* feature = range->GetNextFeature())
        rangeFeatures.emplace_back(feature);
    range->ResetReading();

    // A feature met by several range features is written once, in the order
    // the range features first select it.
    FidList selected;
    std::set<int> seen;
    for (const auto& feature : rangeFeatures) {
        // A null geometry would drop the spatial condition and run the criteria over the whole
        // input layer.
        if (feature->GetGeometry() == nullptr)
            continue;
        // Fresh copies for each range feature, so that one feature's own criteria do not carry
        // over to the next.
        CodeList ownEnabled = enabled;
        TextList ownValues = values;
        const std::vector<std::string> parts = splitString(lengthAreaRangeText(*feature, rangeKey), ",");
        // A text such as "1,0,1,50,0,3" replaces the switches with 1, 0, 1 and the values with 50,
        // 0, 3. With any other number of parts the caller's lists stay in force. Field names and
        // comparisons are the caller's in both cases.
        if (parts.size() == kRangeParts) {
            ownEnabled = CodeList();
            ownValues = TextList();
            for (std::size_t i = 0; i < kCriteriaCount; ++i) {
                ownEnabled.push_back(static_cast<char>(stringToInt(parts[i])));
                // These pointers reach into parts, which therefore has to live until the query
                // below has returned.
                ownValues.push_back(parts[kCriteriaCount + i].c_str());
            }
        }
        StoreCore::LastError::clear();
        FidList fids = extractFromLengthAreaName(input, feature->GetGeometry(), op, ownEnabled, fieldNames,
            ownValues, comparisons);
        // One failing range feature ends the whole call. Nothing has been copied by then, because
        // the copy follows the loop.
        if (StoreCore::LastError::has())
            return false;
        for (int fid : fids)
            if (seen.insert(fid).second)
                selected.push_back(fid);
    }
    // Selecting nothing counts as success and leaves the output untouched.
    if (selected.empty())
        return true;
    return StoreTools::DataStoreFilter::moveData(input, selected, output, kLengthAreaMoveBlock);
}

} // namespace CartoKernel
} // namespace Vel
