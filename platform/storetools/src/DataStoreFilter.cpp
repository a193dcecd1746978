/*
 * Selects features of a store and gives back their ids: by spatial relation, by condition, by
 * comparing one field with a value, or by grouping features with equal field values. The spatial
 * queries let the store narrow the features by envelope, test the exact shapes of those, and add
 * features outside the narrowing where the relation can hold for them. Id lists are sorted before
 * the standard set algorithms combine them, as those need ascending input. The grouping methods
 * share classify, whose texts are allocated with malloc and go back through freeString.
 */
#include <StoreTools/DataStoreFilter.h>

#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include "GeometryDimension.h"
#include "StoreRead.h"

#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreTools/DataGeometryRule.h>

#include <StoreCore/SpatialFilter.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <Geometries/Geometry.h>
#include <IO/StringConvert.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace Vel {
namespace StoreTools {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;

namespace {

StoreCoreVectorT<int> toList(const std::vector<int>& ids)
{
    StoreCoreVectorT<int> list;
    list.reserve(ids.size());
    for (int id : ids)
        list.push_back(id);
    return list;
}

// Both lists must be ascending, as std::set_intersection walks them side by side; the result is
// ascending too.
std::vector<int> intersection(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> result;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

// Makes a zero-terminated copy with malloc, to match the std::free in DataStoreFilter::freeString.
// The result is null when memory runs out, so users of these texts check for it.
char* copyText(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    return copy;
}

// ---------------------------------------------------------------- classes

// One part of a class key: an empty value, a number or a text. Empty values
// come first, then numbers by value, then texts by bytes.
struct KeyPart {
    int kind; // 0 empty, 1 number, 2 text
    double number;
    std::string text;

    bool operator<(const KeyPart& other) const
    {
        if (kind != other.kind)
            return kind < other.kind;
        if (kind == 1 && number != other.number)
            return number < other.number;
        // Reached for equal kinds, and for numbers only when they are equal. The text then still
        // separates values that became the same double: 9007199254740992 and 9007199254740993 both
        // convert to the first, yet stay two classes if their texts differ.
        return text < other.text;
    }
};

// Gives the value as a double for the integer and floating types. Other types, Boolean, DateTime
// and Decimal among them, return false and leave number untouched; callers then compare by text.
// 64-bit integers beyond 2^53 may be rounded.
bool numberOf(const StoreCore::Variant& value, double& number)
{
    switch (value.type()) {
    case StoreCore::DataType_Byte: number = value.toByte(); return true;
    case StoreCore::DataType_Double: number = value.toDouble(); return true;
    case StoreCore::DataType_Single: number = value.toFloat(); return true;
    case StoreCore::DataType_Int16: number = value.toInt16(); return true;
    case StoreCore::DataType_Int32: number = value.toInt32(); return true;
    case StoreCore::DataType_Int64: number = static_cast<double>(value.toInt64()); return true;
    case StoreCore::DataType_UInt16: number = value.toUInt16(); return true;
    case StoreCore::DataType_UInt32: number = value.toUInt32(); return true;
    case StoreCore::DataType_UInt64: number = static_cast<double>(value.toUInt64()); return true;
    default: return false;
    }
}

KeyPart partOf(const Feature& feature, int key)
{
    // Starts as the empty kind, so a feature without the attribute, or whose value has no text,
    // falls into the class of empty values instead of being dropped.
    KeyPart part{0, 0.0, ""};
    if (!feature.Attributemap().find(key))
        return part;
    const StoreCore::Variant& value = feature.Attributemap().at(key);
    char* text = DataStoreStream::getVariantString(value);
    if (text == nullptr)
        return part;
    part.text = text;
    DataStoreStream::freeString(text);
    part.kind = numberOf(value, part.number) ? 1 : 2;
    return part;
}

// The key of a field named in UTF-8, looked up as given and in the store's
// code page.
int fieldKey(const FeatureSchema& schema, const char* name, int key)
{
    // A key that the schema knows wins over the name, which is then not looked at. A negative or
    // unknown key falls through to the name.
    if (key >= 0 && schema.GetField(static_cast<uint64_t>(key)) != nullptr)
        return key;
    if (name == nullptr)
        return -1;
    if (schema.GetStringEncoding() != StoreCore::Encoding_UTF8) {
        char* local = IO::StringConvert::convertUTF8_To_Ascii(name);
        const int found = local != nullptr ? schema.GetFieldIndex(local) : -1;
        IO::StringConvert::freeString(local);
        if (found >= 0)
            return found;
    }
    return schema.GetFieldIndex(name);
}

// Groups all features by their values in the named fields. The returned texts, counts and fidTexts
// run in parallel: entry i of each describes the same class, and classes come in KeyPart order.
// With one field holding 5 in features 2 and 9 and 10 in feature 4, the texts are "5" and "10",
// the counts 2 and 1, the id texts "2,9" and "4".
StoreCoreVectorT<char*> classify(DataStore* store, const std::vector<const char*>& names, int key,
    StoreCoreVectorT<int>* counts, StoreCoreVectorT<char*>* fidTexts)
{
    StoreCoreVectorT<char*> classes;
    // The outputs are emptied before the early returns, so a call that finds no field does not
    // leave old entries behind.
    if (counts != nullptr)
        counts->clear();
    if (fidTexts != nullptr)
        fidTexts->clear();
    if (store == nullptr || store->GetFeatureSchema() == nullptr || names.empty())
        return classes;
    std::vector<uint64_t> keys;
    for (const char* name : names) {
        // The key stands for one field, so it is used only when a single name is given. One name
        // that cannot be found ends the whole call with no classes.
        const int found = fieldKey(*store->GetFeatureSchema(), name, names.size() == 1 ? key : -1);
        if (found < 0)
            return classes;
        keys.push_back(static_cast<uint64_t>(found));
    }
    std::map<std::vector<KeyPart>, std::vector<int>> groups;
    StoreRead::read(store, StoreRead::allIds(store), keys, false, [&](const Feature& feature) {
        std::vector<KeyPart> parts;
        for (uint64_t k : keys)
            parts.push_back(partOf(feature, static_cast<int>(k)));
        // Grouping goes by the separate parts, not by the joined text below: the pairs "a,b" and
        // "c", and "a" and "b,c", remain two classes although both read "a,b,c".
        groups[parts].push_back(feature.FID());
    });
    for (auto& group : groups) {
        std::string text;
        for (size_t i = 0; i < group.first.size(); ++i)
            text += (i > 0 ? "," : "") + group.first[i].text;
        classes.push_back(copyText(text));
        // The map orders the classes but not the ids inside one. distinctValueFIDs relies on this
        // sort when it takes the first id of a text as the lowest.
        std::sort(group.second.begin(), group.second.end());
        if (counts != nullptr)
            counts->push_back(static_cast<int>(group.second.size()));
        if (fidTexts != nullptr) {
            std::string ids;
            for (size_t i = 0; i < group.second.size(); ++i)
                ids += (i > 0 ? "," : "") + std::to_string(group.second[i]);
            fidTexts->push_back(copyText(ids));
        }
    }
    return classes;
}

} // namespace

// Returns the ids, ascending, of the features that stand in the given relation to the geometry.
// The last parameter has no name and no effect.
StoreCoreVectorT<int> DataStoreFilter::spatialFilterQuery(
    DataStore* store, const Geometries::Geometry* geometry, StoreCore::SpatialOperations op, bool)
{
    if (store == nullptr || geometry == nullptr)
        return StoreCoreVectorT<int>();
    const StoreCore::SpatialFilter filter(geometry, op);
    // Every provider can give the features whose envelopes meet the
    // geometry's; the exact relation is tested here.
    const std::vector<int> near = StoreRead::sorted(
        store->CriteriaQuery(nullptr, geometry, StoreCore::SpatialOperations_EnvelopeIntersects));
    std::vector<int> met;
    StoreRead::read(store, near, {}, true, [&](const Feature& feature) {
        const Geometries::Geometry* shape = feature.GetGeometry();
        bool decided = false;
        const bool meets
            = filter.acceptsEnvelope(shape != nullptr ? shape->getEnvelope() : Geometries::Envelope(), decided);
        // When the envelope alone settles the relation, decided is set and meets is the answer;
        // otherwise the shape itself is tested, which is the costlier step.
        if (decided ? meets : filter.accepts(shape))
            met.push_back(feature.FID());
    });
    std::sort(met.begin(), met.end());
    if (!filter.needsAllFeatures())
        return toList(met);
    // Disjoint: every feature whose envelope misses the geometry's, and
    // those near it that are disjoint all the same.
    std::vector<int> result;
    std::vector<int> all = StoreRead::allIds(store);
    std::vector<int> far;
    // With all = 1 2 3 4 5, near = 2 4 and met = 4, far becomes 1 3 5 and the merge gives 1 3 4 5.
    // far holds nothing from near, and met comes from near, so the merge brings in no id twice.
    std::set_difference(all.begin(), all.end(), near.begin(), near.end(), std::back_inserter(far));
    std::merge(far.begin(), far.end(), met.begin(), met.end(), std::back_inserter(result));
    return toList(result);
}

// Returns the ids, ascending, of the features whose relation to the geometry fits a nine-cell
// pattern. Features near the geometry are related exactly; the distant ones are judged by
// dimension alone, without computing a relation.
StoreCoreVectorT<int> DataStoreFilter::spatialFilterQuery(
    DataStore* store, const Geometries::Geometry* geometry, const char* pattern, bool geometryFirst)
{
    if (store == nullptr || geometry == nullptr || store->GetFeatureSchema() == nullptr
        || !DataGeometryRule::isRelatePattern(pattern))
        return StoreCoreVectorT<int>();
    // The geometry is always the prepared first operand: with the feature
    // first, the pattern is turned over (row and column swapped).
    std::string cells(pattern);
    if (!geometryFirst) {
        // Cell (row, column) takes the character at (column, row). "T*F**F***" becomes
        // "T*****FF*", the same condition seen from the other operand. The pattern check above
        // must come first, since nine characters are indexed here.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                cells[static_cast<size_t>(row * 3 + column)] = pattern[column * 3 + row];
    }
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(geometry);
    if (prepared == nullptr)
        return StoreCoreVectorT<int>();
    const std::vector<int> near = StoreRead::sorted(
        store->CriteriaQuery(nullptr, geometry, StoreCore::SpatialOperations_EnvelopeIntersects));
    std::vector<int> met;
    StoreRead::read(store, near, {}, true, [&](const Feature& feature) {
        if (GeosBridge::GeometryPreparedAlgo::preparedrelatePattern(prepared, feature.GetGeometry(), cells.c_str()))
            met.push_back(feature.FID());
    });
    // The prepared geometry is needed for the near features only, so it is released once they have
    // been read.
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    // Features whose envelopes miss the geometry's are disjoint from it: the
    // pattern takes those whose kind two disjoint geometries satisfy it
    // with. They are read unless the layer's kind already rules them out.
    std::vector<int> all = StoreRead::allIds(store);
    std::vector<int> far;
    std::set_difference(all.begin(), all.end(), near.begin(), near.end(), std::back_inserter(far));
    const int own = dimensionOf(geometry);
    const int layer = dimensionOfType(store->GetFeatureSchema()->GetGeomType());
    std::vector<int> disjoint;
    // A negative layer dimension means the layer's type does not settle the kind of its features,
    // so they have to be read and judged one by one. Otherwise the distant features are skipped at
    // once when the pattern cannot hold for that kind.
    if (!far.empty() && (layer < 0 || DataGeometryRule::disjointSatisfies(cells.c_str(), own, layer))) {
        StoreRead::read(store, far, {}, true, [&](const Feature& feature) {
            if (feature.GetGeometry() != nullptr
                && DataGeometryRule::disjointSatisfies(cells.c_str(), own, dimensionOf(feature.GetGeometry())))
                disjoint.push_back(feature.FID());
        });
        std::sort(disjoint.begin(), disjoint.end());
    }
    std::sort(met.begin(), met.end());
    std::vector<int> result;
    // Both lists are ascending here, and they share no id because the distant features exclude the
    // near ones.
    std::merge(disjoint.begin(), disjoint.end(), met.begin(), met.end(), std::back_inserter(result));
    return toList(result);
}

// The condition goes to the store as given, and the ids it returns are sorted like those of the
// spatial queries.
StoreCoreVectorT<int> DataStoreFilter::attributeFilterQuery(DataStore* store, const char* condition)
{
    if (store == nullptr)
        return StoreCoreVectorT<int>();
    return toList(StoreRead::sorted(store->CriteriaQuery(condition, nullptr, StoreCore::SpatialOperations_Intersects)));
}

// Finds the features whose field is null. 2 is the one type accepted here; any other gives an
// empty list. In the overload that takes a value, the same 2 asks for equality.
StoreCoreVectorT<int> DataStoreFilter::attributeFilterQuery(DataStore* store, const char* fieldName, uint64_t, int type)
{
    const int kNullValues = 2;
    if (store == nullptr || store->GetFeatureSchema() == nullptr || fieldName == nullptr || type != kNullValues)
        return StoreCoreVectorT<int>();
    const FeatureSchema& schema = *store->GetFeatureSchema();
    // The name the layer knows the field by, in its own code page.
    std::string local = fieldName;
    if (schema.GetStringEncoding() != StoreCore::Encoding_UTF8) {
        char* converted = IO::StringConvert::convertUTF8_To_Ascii(fieldName);
        if (converted == nullptr)
            return StoreCoreVectorT<int>();
        local = converted;
        IO::StringConvert::freeString(converted);
    }
    // Only a name the schema has goes into the condition. There is no second lookup with the UTF-8
    // spelling as in fieldKey, because the condition must use the very spelling that was found.
    if (schema.GetFieldIndex(local.c_str()) < 0)
        return StoreCoreVectorT<int>();
    // The name is quoted with its own quotes doubled: whatever it holds, it
    // stays one name.
    std::string condition = "\"";
    // A field named a"b gives the condition "a""b" IS NULL.
    for (char c : local) {
        condition += c;
        if (c == '"')
            condition += '"';
    }
    condition += "\" IS NULL";
    return toList(StoreRead::sorted(store->CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects)));
}

// Compares the field of every feature with value and returns the ids that lie below it (type 0),
// above it (1) or equal to it (2). Numbers are compared as numbers where field and value allow it,
// otherwise as UTF-8 text cut to length characters. Features without a value match none of the
// three.
StoreCoreVectorT<int> DataStoreFilter::attributeFilterQuery(DataStore* store, const char* fieldName,
    const char* value, uint64_t length, int type)
{
    const int kBelow = 0;
    const int kEqual = 2;
    if (store == nullptr || store->GetFeatureSchema() == nullptr || fieldName == nullptr || type < kBelow
        || type > kEqual)
        return StoreCoreVectorT<int>();
    const FeatureSchema& schema = *store->GetFeatureSchema();
    const int key = fieldKey(schema, fieldName, -1);
    if (key < 0)
        return StoreCoreVectorT<int>();
    const std::string split = value != nullptr ? value : "";
    const StoreCore::Field* field = schema.GetField(static_cast<uint64_t>(key));
    double splitNumber = 0.0;
    bool byNumber = false;
    if (field != nullptr && !split.empty()) {
        // A field is numeric when a number stored in its type stays one.
        double number = 0.0;
        // Only the returned bool matters here; the number itself is not used.
        if (numberOf(DataStoreStream::getVariantValue(field->Datatype(), 0.0), number)) {
            char* end = nullptr;
            splitNumber = std::strtod(split.c_str(), &end);
            // The whole text must be a number. For a numeric field, "12" compares by value, so 9
            // lies below it; "12a" falls back to text, where "9" lies above it.
            byNumber = end != nullptr && *end == '\0';
        }
    }
    const bool utf8 = schema.GetStringEncoding() == StoreCore::Encoding_UTF8;
    // The first length characters of a UTF-8 text (all of it for 0).
    auto leading = [length](const std::string& text) {
        if (length == 0)
            return text;
        uint64_t characters = 0;
        size_t at = 0;
        while (at < text.size()) {
            // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut
            // falls before the first byte of a character and never splits one. With length 2, the
            // bytes 6E C3 A9 65 are cut after the third: 6E is one character, C3 A9 the second.
            if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && characters++ == length)
                break;
            ++at;
        }
        return text.substr(0, at);
    };
    const std::string splitText = leading(split);
    std::vector<int> found;
    StoreRead::read(store, StoreRead::allIds(store), {static_cast<uint64_t>(key)}, false, [&](const Feature& feature) {
        if (!feature.Attributemap().find(key))
            return;
        const StoreCore::Variant& held = feature.Attributemap().at(key);
        int order = 0;
        double number = 0.0;
        if (byNumber && numberOf(held, number)) {
            order = number < splitNumber ? -1 : number > splitNumber ? 1 : 0;
        } else {
            char* text = DataStoreStream::getVariantString(held);
            if (text == nullptr)
                return;
            std::string own = text;
            DataStoreStream::freeString(text);
            // The value to compare with is UTF-8, so text from a store in another encoding is
            // converted first. A text that cannot be converted leaves its feature out.
            if (!utf8) {
                char* converted = IO::StringConvert::convertAscii_To_UTF8(own.c_str());
                if (converted == nullptr)
                    return;
                own = converted;
                IO::StringConvert::freeString(converted);
            }
            // Both sides are cut to the same length, so with length 2 "abd" equals "abc". The
            // comparison goes by unsigned bytes, which for UTF-8 is the order of the code points,
            // not that of a language.
            const int compared = leading(own).compare(splitText);
            order = compared < 0 ? -1 : compared > 0 ? 1 : 0;
        }
        if ((type == kBelow && order < 0) || (type == kEqual && order == 0) || (type == 1 && order > 0))
            found.push_back(feature.FID());
    });
    std::sort(found.begin(), found.end());
    return toList(found);
}

// Combines a condition and a geometry. Without a geometry the condition decides alone, and with an
// empty condition the geometry does; when both are given, an id must be in both results.
StoreCoreVectorT<int> DataStoreFilter::filterQuery(
    DataStore* store, const char* condition, const Geometries::Geometry* geometry, StoreCore::SpatialOperations op)
{
    if (store == nullptr)
        return StoreCoreVectorT<int>();
    if (geometry == nullptr)
        return attributeFilterQuery(store, condition);
    StoreCoreVectorT<int> spatial = spatialFilterQuery(store, geometry, op, false);
    if (condition == nullptr || *condition == '\0')
        return spatial;
    // The spatial ids are passed on without another sort because spatialFilterQuery already
    // returns them ascending.
    return toList(intersection(
        StoreRead::sorted(attributeFilterQuery(store, condition)), std::vector<int>(spatial.begin(), spatial.end())));
}

// Combines two id lists without repeating an id, in the order of a and then, for a union, of b.
// With a = 3 1 3 5 and b = 5 1, the union is 3 1 5, the intersection 1 5 and the difference 3. An
// unknown type returns false and leaves out as it was.
bool DataStoreFilter::aggregateOperate(
    StoreCoreVectorT<int>& a, StoreCoreVectorT<int>& b, StoreCoreVectorT<int>& out, AggregateType type)
{
    if (type != AggregateType_Union && type != AggregateType_Intersection && type != AggregateType_Difference)
        return false;
    const std::set<int> inB(b.begin(), b.end());
    std::set<int> seen;
    std::vector<int> result;
    for (int id : a) {
        // The second comparison serves two types: for an intersection its left side is true, so
        // the id must be in b; for a difference it is false, so the id must not be.
        const bool keep = type == AggregateType_Union || (type == AggregateType_Intersection) == (inB.count(id) > 0);
        if (keep && seen.insert(id).second)
            result.push_back(id);
    }
    if (type == AggregateType_Union) {
        for (int id : b) {
            if (seen.insert(id).second)
                result.push_back(id);
        }
    }
    // Written after both inputs have been read, so out may be the same list as a or b.
    out = toList(result);
    return true;
}

StoreCoreVectorT<char*> DataStoreFilter::classifyField(DataStore* store, const char* fieldName, int fieldKey)
{
    return classify(store, {fieldName}, fieldKey, nullptr, nullptr);
}

StoreCoreVectorT<char*> DataStoreFilter::classifyField(DataStore* store, const char* fieldName,
    StoreCoreVectorT<int>& counts, StoreCoreVectorT<char*>& fidTexts, int fieldKey)
{
    return classify(store, {fieldName}, fieldKey, &counts, &fidTexts);
}

StoreCoreVectorT<char*> DataStoreFilter::classifyField(DataStore* store,
    const StoreCoreVectorT<const char*>& fieldNames, StoreCoreVectorT<int>& counts, StoreCoreVectorT<char*>& fidTexts)
{
    // Each field is found by name here; -1 says that no key is given.
    return classify(store, std::vector<const char*>(fieldNames.begin(), fieldNames.end()), -1, &counts, &fidTexts);
}

// Reads back an id text as classify writes it: "3,7,12" gives 3, 7 and 12. Null or empty text
// gives no ids, and reading stops at the first place where no number starts, keeping the ids
// before it.
StoreCoreVectorT<int> DataStoreFilter::classIds(const char* fidText)
{
    StoreCoreVectorT<int> ids;
    const char* at = fidText != nullptr ? fidText : "";
    while (*at != '\0') {
        char* end = nullptr;
        const long id = std::strtol(at, &end, 10);
        if (end == at)
            break;
        ids.push_back(static_cast<int>(id));
        at = *end == ',' ? end + 1 : end;
    }
    return ids;
}

// Returns one feature for each distinct value, the one with the lowest id. Classes with the ids
// "4,9" and "2,7" give 2 and 4, sorted by id and not by value.
StoreCoreVectorT<int> DataStoreFilter::distinctValueFIDs(DataStore* store, const char* fieldName)
{
    StoreCoreVectorT<int> counts;
    StoreCoreVectorT<char*> fidTexts;
    StoreCoreVectorT<char*> classes = classifyField(store, fieldName, counts, fidTexts, -1);
    std::vector<int> lowest;
    for (char* text : fidTexts) {
        // A class's ids are joined ascending, so its first id is its lowest.
        if (text != nullptr && *text != '\0')
            lowest.push_back(static_cast<int>(std::strtol(text, nullptr, 10)));
        freeString(text);
    }
    for (char* text : classes)
        freeString(text);
    std::sort(lowest.begin(), lowest.end());
    return toList(lowest);
}

// Splits the given ids into groups of equal field value. Groups follow the order of the classes,
// and ids inside a group keep their order in fids: with the classes "1,4" and "2,3", the ids 3 1 2
// become the groups 1 and 3 2. Ids that belong to no class are left out.
bool DataStoreFilter::classifyValueFIDs(DataStore* store, const char* fieldName, const StoreCoreVectorT<int>& fids,
    StoreCoreVectorT<StoreCoreVectorT<int>>& groups)
{
    groups.clear();
    if (store == nullptr)
        return false;
    StoreCoreVectorT<int> counts;
    StoreCoreVectorT<char*> fidTexts;
    StoreCoreVectorT<char*> classes = classifyField(store, fieldName, counts, fidTexts, -1);
    // Maps each feature id to the index of its class, so that the given ids can be placed without
    // searching the texts again.
    std::map<int, std::size_t> classOf;
    for (std::size_t i = 0; i < fidTexts.size(); ++i) {
        const char* cursor = fidTexts[i];
        while (cursor != nullptr && *cursor != '\0') {
            char* end = nullptr;
            const long id = std::strtol(cursor, &end, 10);
            if (end == cursor)
                break;
            classOf.emplace(static_cast<int>(id), i);
            cursor = *end == ',' ? end + 1 : end;
        }
        freeString(fidTexts[i]);
    }
    const bool fieldFound = !classes.empty();
    for (char* text : classes)
        freeString(text);
    // No classes come back for an unknown field, and also when no feature was read. The ids then
    // stay together as one group, and an empty list gives no group.
    if (!fieldFound) {
        if (fids.size() > 0)
            groups.push_back(fids);
        return true;
    }
    std::vector<StoreCoreVectorT<int>> byClass(fidTexts.size());
    for (int id : fids) {
        const auto found = classOf.find(id);
        if (found != classOf.end())
            byClass[found->second].push_back(id);
    }
    // Classes that none of the given ids belong to are dropped, so the index of a group is not the
    // index of its class.
    for (StoreCoreVectorT<int>& group : byClass) {
        if (group.size() > 0)
            groups.push_back(group);
    }
    return true;
}

// Copying unchanged is what the conversion does: values matched by field
// name, texts converted between the encodings, geometries copied.
bool DataStoreFilter::moveData(
    DataStore* source, const StoreCoreVectorT<int>& fids, DataStore* target, uint64_t blockSize)
{
    return DataStoreSetup::convertDataStore(source, fids, target, blockSize);
}

bool DataStoreFilter::moveData(DataStore* source, DataStore* target, uint64_t blockSize)
{
    return DataStoreSetup::convertDataStore(source, target, blockSize);
}

// Releases the texts made by copyText, hence std::free to match its malloc. Texts from
// getVariantString go back through DataStoreStream::freeString instead.
void DataStoreFilter::freeString(char* text) { std::free(text); }

} // namespace StoreTools
} // namespace Vel
