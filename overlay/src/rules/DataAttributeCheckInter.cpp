/*
 * Collects the key-field values of several layers, records which layers hold each one and, on
 * request, writes a flag into the features carrying it. Layers are registered first; SartCheck
 * then gathers the values, and repeated CheckNext or CheckAndDoNext calls take them off one at a
 * time until one returns false. CheckAndDoNext also passes the layers to flagLayer, which rewrites
 * the key field. A layer's index is its position in m_checkDataStores, so that list must not
 * change between SartCheck and the last value taken.
 */
#include <OverlayOps/rules/DataAttributeCheckInter.h>

#include <OverlayOps/TextHelpers.h>
#include <OverlayOps/fusion/FusionValues.h>

#include "../SqlQuoting.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <unordered_map>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::LastError;
using StoreTools::DataStoreFilter;

namespace {

// Allocated with malloc to match the std::free in freeString. The extra byte holds the terminator;
// null comes back when memory runs out.
char* interMallocText(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The number at the start of the text (text-stream reading); 0 without one.
int interFlagNumber(const std::string& text)
{
    // Leading zeros and trailing text are lost: "007" gives 7 and "12a" gives 12. A number too
    // large for int fails the read and also gives 0.
    std::istringstream stream(text);
    int number = 0;
    if (!(stream >> number))
        return 0;
    return number;
}

// Whether the whole text reads as a number.
bool interWhollyNumber(const std::string& text)
{
    std::istringstream stream(text);
    double number = 0;
    if (!(stream >> number))
        return false;
    // Reading a char skips white space, so "12 " still counts as a number, while "12a" leaves an
    // 'a' and does not.
    char rest = 0;
    return !(stream >> rest);
}

// A range test on the enumeration: it depends on the order in which StoreCore declares its data
// types.
bool interIsNumeric(StoreCore::DataType type)
{
    return type >= StoreCore::DataType_Decimal && type <= StoreCore::DataType_Single;
}

// The kind of a declared geometry type: 0 point, 1 line, 2 polygon, -1 other.
int interKindOf(int type)
{
    switch (type) {
    case 1:
    case 5: return 0;
    case 2:
    case 6: return 1;
    case 4:
    case 7: return 2;
    default: return -1;
    }
}

} // namespace

DataAttributeCheckInter* DataAttributeCheckInter::create() { return new (std::nothrow) DataAttributeCheckInter(); }

// Takes the pointer by reference and nulls it, so a second call on the same variable deletes null
// and does nothing.
void DataAttributeCheckInter::destroy(DataAttributeCheckInter*& check)
{
    delete check;
    check = nullptr;
}

void DataAttributeCheckInter::AddDataStore(DataStore* store, const char* keyField)
{
    NameList names;
    names.push_back(keyField);
    AddDataStore(store, names);
}

// The names are copied, but the store is kept as a bare pointer and must outlive its use here. A
// null store is skipped without taking an index, so later layers move up by one.
void DataAttributeCheckInter::AddDataStore(DataStore* store, NameList& keyFields)
{
    if (store == nullptr)
        return;
    LayerRecord record{store, {}};
    for (const char* name : keyFields)
        record.keyFields.push_back(name != nullptr ? name : "");
    m_checkDataStores.push_back(record);
}

DataStore* DataAttributeCheckInter::getDataStoreByIndex(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_checkDataStores.size())
        return nullptr;
    return m_checkDataStores[static_cast<size_t>(index)].store;
}

void DataAttributeCheckInter::reset()
{
    m_checkDataStores.clear();
    m_checkValues.clear();
}

void DataAttributeCheckInter::SartCheck()
{
    // Values left from an earlier run are dropped while the layers stay, so the check can be
    // repeated after flagging.
    m_checkValues.clear();
    // Position of each value in m_checkValues: a scan of the list for every
    // value would be quadratic in the number of values.
    std::unordered_map<std::string, size_t> positions;
    for (size_t i = 0; i < m_checkDataStores.size(); ++i) {
        const LayerRecord& layer = m_checkDataStores[i];
        StoreCore::StoreCoreVectorT<char*> classes;
        if (layer.keyFields.size() == 1) {
            classes = DataStoreFilter::classifyField(layer.store, layer.keyFields[0].c_str(), -1);
        } else {
            StoreCore::StoreCoreVectorT<const char*> names;
            for (const std::string& name : layer.keyFields)
                names.push_back(name.c_str());
            // This overload also fills counts and FID texts. Only the values are used, but the
            // texts still have to be freed here.
            StoreCore::StoreCoreVectorT<int> counts;
            StoreCore::StoreCoreVectorT<char*> fidTexts;
            classes = DataStoreFilter::classifyField(layer.store, names, counts, fidTexts);
            for (char* text : fidTexts)
                DataStoreFilter::freeString(text);
        }
        // Values are compared across layers as UTF-8, whatever each layer's
        // code page.
        const StoreCore::Encoding encoding = layer.store->GetFeatureSchema() != nullptr
            ? layer.store->GetFeatureSchema()->GetStringEncoding()
            : StoreCore::Encoding_UTF8;
        for (char* text : classes) {
            const std::string value = stringToUTF8(text != nullptr ? text : "", encoding);
            DataStoreFilter::freeString(text);
            // A null text became "" above, so this skips null and empty values alike. With the
            // option off they are gathered together as one empty value.
            if (value.empty() && m_ignoreNullValue)
                continue;
            const auto found = positions.find(value);
            if (found == positions.end()) {
                // The size is taken before the push, which makes it the index the new record will
                // have.
                positions.emplace(value, m_checkValues.size());
                m_checkValues.push_back(ValueRecord{value, {static_cast<int>(i)}});
                continue;
            }
            std::vector<int>& layers = m_checkValues[found->second].layers;
            // Layers are visited in ascending order, so comparing with the last entry is enough to
            // keep each layer listed once.
            if (layers.back() != static_cast<int>(i))
                layers.push_back(static_cast<int>(i));
        }
    }
}

// Values come off the back, the last found first, and each is handed out once. The caller releases
// the text with freeString; on false, both arguments are left as they were.
bool DataAttributeCheckInter::CheckNext(char*& value, IndexList& layers)
{
    if (m_checkValues.empty())
        return false;
    const ValueRecord record = m_checkValues.back();
    m_checkValues.pop_back();
    value = interMallocText(record.value);
    layers.clear();
    for (int index : record.layers)
        layers.push_back(index);
    return true;
}

bool DataAttributeCheckInter::CheckNext(char*& value, NameList& layers)
{
    IndexList indexes;
    if (!CheckNext(value, indexes))
        return false;
    layers.clear();
    for (int index : indexes)
        layers.push_back(getDataStoreByIndex(index) != nullptr ? getDataStoreByIndex(index)->GetLayerName() : nullptr);
    return true;
}

// True means that a value was taken, not that it was flagged. A layer that flagLayer turns down
// adds no entry, so flags can be shorter than layers and need not line up with it.
bool DataAttributeCheckInter::CheckAndDoNext(char*& value, IndexList& layers, FlagList& flags, bool alsoSingle)
{
    flags.clear();
    if (!CheckNext(value, layers))
        return false;
    LastError::clear();
    if (!alsoSingle && layers.size() <= 1)
        return true;
    // One counter for each geometry kind, started afresh for every value and shared by the layers
    // holding it.
    int counters[3] = {0, 0, 0};
    for (int index : layers) {
        if (index < 0 || static_cast<size_t>(index) >= m_checkDataStores.size())
            continue;
        std::string flag;
        if (flagLayer(m_checkDataStores[static_cast<size_t>(index)], value, counters, flag))
            flags.push_back(interMallocText(flag));
    }
    return true;
}

bool DataAttributeCheckInter::CheckAndDoNext(char*& value, NameList& layers, FlagList& flags, bool alsoSingle)
{
    IndexList indexes;
    if (!CheckAndDoNext(value, indexes, flags, alsoSingle))
        return false;
    layers.clear();
    for (int index : indexes)
        layers.push_back(getDataStoreByIndex(index) != nullptr ? getDataStoreByIndex(index)->GetLayerName() : nullptr);
    return true;
}

// Only the first key field is searched and rewritten. The flag is set only when the result is
// true.
bool DataAttributeCheckInter::flagLayer(const LayerRecord& layer, const std::string& value, int counters[3],
                                        std::string& flag)
{
    StoreCore::FeatureSchema* schema = layer.store->GetFeatureSchema();
    if (layer.keyFields.empty() || schema == nullptr)
        return false;
    const std::string& field = layer.keyFields[0];
    const StoreCore::Encoding encoding = schema->GetStringEncoding();
    const std::string localName = stringFromUTF8(field.c_str(), encoding);
    const int key = localName.empty() ? -1 : schema->GetFieldIndex(localName.c_str());
    if (key < 0)
        return false;
    const StoreCore::Field* definition = schema->GetField(static_cast<uint64_t>(key));
    // The value is compared as a number only in a numeric field: the text
    // "012" of a text field is found as it stands.
    const std::string localValue = stringFromUTF8(value.c_str(), encoding);
    const std::string where = SqlQuoting::identifier(localName) + " = "
        + (interIsNumeric(definition->Datatype()) && interWhollyNumber(localValue) ? localValue
                                                                                  : SqlQuoting::literal(localValue));
    StoreCore::StoreCoreVectorT<int> matched
        = layer.store->CriteriaQuery(where.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
    // Returning before the counters are touched means that a layer without the value uses up no
    // number.
    if (matched.empty())
        return false;

    const std::string flags[3] = {m_pointLayerFlag, m_lineLayerFlag, m_polygonLayerFlag};
    const int kind = interKindOf(schema->GetGeomType());
    std::string text;
    if (kind >= 0) {
        const int n = counters[kind]++;
        // Numbering needs a positive number in all three flags, even though only the one for this
        // kind is used.
        const bool numbered = m_accumulatePre && interFlagNumber(flags[0]) > 0 && interFlagNumber(flags[1]) > 0
            && interFlagNumber(flags[2]) > 0;
        if (numbered) {
            // With flag "01" and m_sameAddNum on, the first layer of a kind gets 1, padded back to
            // "01", the second 11 and the third 21.
            const int m = interFlagNumber(flags[kind]) + (m_sameAddNum ? n * 10 : 0);
            text = intToString(m);
            if (text.size() < flags[kind].size())
                text = std::string(flags[kind].size() - text.size(), '0') + text;
        } else {
            text = flags[kind];
            // A textual flag "P" gives "P" for the first layer, then "P1" and "P2".
            if (m_sameAddNum && n > 0)
                text += intToString(n);
        }
    }
    // Value "A7" with flag "01" becomes "01A7" in front or "A701" behind. A layer of another
    // geometry kind has an empty flag and keeps its value.
    const std::string rewritten = m_addFlagPre ? text + value : value + text;
    if (rewritten.empty()) {
        flag = text;
        return true;
    }
    // A value the field cannot hold would be cut by the store.
    const size_t width = stringFromUTF8(rewritten.c_str(), encoding).size();
    // The width is counted in the layer's own encoding, and a length of zero or less means no
    // limit. Testing before any feature is fetched leaves a refused layer unchanged.
    if (definition->Length() > 0 && width > static_cast<size_t>(definition->Length())) {
        LastError::set("flagging " + value + " in " + (layer.store->GetLayerName() ? layer.store->GetLayerName() : ""),
                       "the flagged value is " + std::to_string(width) + " bytes, the field holds "
                           + std::to_string(definition->Length()));
        return false;
    }
    // Written here rather than by DataStoreEdit::updateAtrribute, which does
    // not tell a refused update.
    const StoreCore::Variant written
        = StoreTools::DataStoreStream::getVariantValue(definition->Datatype(), stringFromUTF8(rewritten.c_str(), encoding).c_str());
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    layer.store->GetFeature(matched, features);
    for (StoreCore::Feature* feature : features)
        if (feature != nullptr)
            feature->ChangeAttribute(key, written);
    const bool updated = layer.store->UpdateFeature(features);
    // The fetched features are destroyed here whether or not the update went through.
    for (StoreCore::Feature* feature : features)
        StoreCore::Feature::DestroyFeature(feature);
    layer.store->ResetReading();
    if (!updated) {
        // A reason already recorded is kept; the general one only fills the gap.
        LastError::setIfNone("flagging " + value, "the layer refused the update");
        LastError::addContext("layer", layer.store->GetLayerName() != nullptr ? layer.store->GetLayerName() : "");
        return false;
    }
    flag = text;
    return true;
}

void DataAttributeCheckInter::freeString(char*& text)
{
    std::free(text);
    text = nullptr;
}

} // namespace OverlayOps
} // namespace Vel
