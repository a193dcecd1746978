#ifndef VEL_STORETOOLS_DATASTOREFILTER_H
#define VEL_STORETOOLS_DATASTOREFILTER_H

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace StoreTools {

// How aggregateOperate combines two id lists (any int is a value, so that
// aggregateOperate can refuse the ones that name no operation).
enum AggregateType : int {
    AggregateType_Union = 1,        // the ids of a, then those of b not in a
    AggregateType_Intersection = 2, // the ids of a that are in b
    AggregateType_Difference = 3,   // the ids of a that are not in b
};

// Queries that answer with feature-id lists (ascending) and leave the
// store's reading pass as it was, set operations on id lists, and the
// classification of a store by field values.
class DataStoreFilter {
public:
    // The features whose geometry stands in the relation op to geometry
    // (feature Within geometry, feature Contains geometry, ...), tested on the
    // exact geometries after an envelope pass; EnvelopeIntersects compares
    // envelopes only. The flag is kept for the callers' form of the call and
    // changes nothing: every relation is tested exactly.
    static StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, StoreCore::SpatialOperations op, bool flag);
    // The features whose DE-9IM matrix with the geometry matches the pattern
    // (DataGeometryRule::isRelatePattern): with geometryFirst the geometry's
    // cells come first in the pattern, otherwise the feature's. Features whose
    // envelopes miss the geometry's count as disjoint from it. Empty for a
    // text that is no pattern.
    static StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store,
        const Geometries::Geometry* geometry, const char* pattern, bool geometryFirst);
    // The features that satisfy the condition, in the store's condition
    // language; an empty condition gives every feature.
    static StoreCore::StoreCoreVectorT<int> attributeFilterQuery(StoreCore::DataStore* store, const char* condition);
    // Queries about one field (its name in UTF-8): type 2 gives the features
    // whose field holds no value, asked through the provider's condition
    // path with the name quoted in the store's code page. Other types, a
    // missing field or a name the code page cannot hold give an empty list.
    // The number is kept for the callers' form of the call.
    static StoreCore::StoreCoreVectorT<int> attributeFilterQuery(StoreCore::DataStore* store, const char* fieldName,
        uint64_t reserved, int type);
    // The features whose field (named in UTF-8) stands to the split value
    // by the comparison code: 0 below it, 1 above it, 2 equal to it. A
    // numeric field is compared by number when the value reads as one
    // whole; otherwise the field's text (UTF-8) is compared by bytes, on
    // its first length characters when length is above 0. Features without
    // a value are in no list; a missing field or another code gives an
    // empty list. Ascending.
    static StoreCore::StoreCoreVectorT<int> attributeFilterQuery(StoreCore::DataStore* store, const char* fieldName,
        const char* value, uint64_t length, int type);
    // Both: the features that satisfy the condition and, with a geometry,
    // stand in the relation to it.
    static StoreCore::StoreCoreVectorT<int> filterQuery(StoreCore::DataStore* store, const char* condition,
        const Geometries::Geometry* geometry, StoreCore::SpatialOperations op);

    // The features whose geometry has more than one part (members of a
    // multi-geometry or collection) with multiPart, else those with exactly
    // one; features without a geometry are in neither list. Ascending.
    static StoreCore::StoreCoreVectorT<int> geometryMultiQuery(StoreCore::DataStore* store, bool multiPart);

    // out becomes the combination of a and b, each id once, in the order of
    // a (then b); a, b and out may be the same list. False for an unknown
    // type.
    static bool aggregateOperate(StoreCore::StoreCoreVectorT<int>& a, StoreCore::StoreCoreVectorT<int>& b,
        StoreCore::StoreCoreVectorT<int>& out, AggregateType type);

    // The distinct values of a field as texts (DataStoreStream's text of each
    // value, "" for a feature without one), numbers in numeric order and
    // texts in byte order. The field is the one under fieldKey when that is
    // 0 or more and the schema has it, else the one named fieldName (UTF-8;
    // looked up in the store's code page too). Empty for a missing field.
    // Every text is released with freeString.
    static StoreCore::StoreCoreVectorT<char*> classifyField(
        StoreCore::DataStore* store, const char* fieldName, int fieldKey);
    // The same, with per class the number of features and their ids as one
    // text joined by "," (ascending).
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store, const char* fieldName,
        StoreCore::StoreCoreVectorT<int>& counts, StoreCore::StoreCoreVectorT<char*>& fidTexts, int fieldKey);
    // Classes by several fields: a class text joins the fields' texts with
    // ","; ordered field by field. Empty when a field is missing.
    static StoreCore::StoreCoreVectorT<char*> classifyField(StoreCore::DataStore* store,
        const StoreCore::StoreCoreVectorT<const char*>& fieldNames, StoreCore::StoreCoreVectorT<int>& counts,
        StoreCore::StoreCoreVectorT<char*>& fidTexts);

    // The listed features grouped by equal value of the field (named as for
    // classifyField), the groups in classifyField's value order and each in
    // the order of fids; ids the store does not hold are left out. A missing
    // field gives one group of every listed id. False for a missing store.
    static bool classifyValueFIDs(StoreCore::DataStore* store, const char* fieldName,
        const StoreCore::StoreCoreVectorT<int>& fids, StoreCore::StoreCoreVectorT<StoreCore::StoreCoreVectorT<int>>& groups);

    // The ids of one class as the class forms above join them (decimal,
    // by ","), in their order; empty for null.
    static StoreCore::StoreCoreVectorT<int> classIds(const char* fidText);

    // One feature id per distinct value of the field (the lowest id holding
    // it; features without a value count as one value), ascending: what
    // removes the features whose value an earlier feature has already. Empty
    // for a missing store or field.
    static StoreCore::StoreCoreVectorT<int> distinctValueFIDs(StoreCore::DataStore* store, const char* fieldName);

    // Copies the listed features of source into target unchanged (values
    // matched by field name, geometries copied) as new features, blockSize
    // at a time: DataStoreSetup::convertDataStore. False when a store is
    // missing or a write failed.
    static bool moveData(StoreCore::DataStore* source, const StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* target, uint64_t blockSize);
    // The same for every feature of source.
    static bool moveData(StoreCore::DataStore* source, StoreCore::DataStore* target, uint64_t blockSize);

    // Splits the store into one new layer per value of the field, written
    // beside it on its connection (a shapefile in its folder, a layer in its
    // database): "<layer>_<value>" with keepLayerName, else "<value>", the
    // value as UTF-8 with separators, "..", a leading dot and characters
    // other systems refuse in file names made "_". Features without a value
    // go into no layer; with dropWithoutGeometry a feature without a
    // geometry is left out, and a value left with no feature makes no layer.
    // Every layer is written under a staged name and all move into place
    // together once the last is written; with replace they take the place of
    // layers of their names, without it a name already taken refuses the
    // split. False, writing nothing, for a missing store, schema, connection
    // or field, and when two values give one name (reason in LastError).
    static bool layeredLayer(StoreCore::DataStore* store, const char* fieldName, bool keepLayerName,
        bool dropWithoutGeometry, bool replace);
    // The same for the listed values only (UTF-8; an empty list: every
    // value); a listed value no feature holds makes no layer.
    static bool layeredLayer(StoreCore::DataStore* store, const char* fieldName,
        StoreCore::StoreCoreVectorT<const char*>& values, bool keepLayerName, bool dropWithoutGeometry,
        bool replace);
    // One layer per combination of the fields' values, the values joined by
    // "_" in the name; a feature lacking any of them goes into none.
    static bool layeredLayer(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<const char*>& fieldNames,
        bool keepLayerName, bool dropWithoutGeometry, bool replace);

    // ---- Regular-expression edits of one field (PCRE2 syntax) ----
    //
    // The pattern, the replacement and the field name are UTF-8; a layer in
    // a local code page is matched in that code page. A match counts only
    // where matchStyle lets it stand (a bit set: kRegexAtStart, the match
    // begins the value; kRegexInside, it neither begins nor ends it;
    // kRegexAtEnd, it ends it; 7 everywhere). Every value is matched under
    // kRegexMatchLimit steps, so that a pattern which backtracks without end
    // fails instead of hanging. All new values are worked out before the
    // first is written: a failure (no store, field or valid pattern, a limit
    // reached, a write refused) writes nothing and leaves its reason, naming
    // the pattern or the field, in LastError. An empty selection changes
    // nothing. Only changed features are written.
    static const int kRegexAtStart = 1;
    static const int kRegexInside = 2;
    static const int kRegexAtEnd = 4;
    static const uint32_t kRegexMatchLimit = 1000000;

    // Replaces every counted match by the replacement, in which "$n" and
    // "${n}" stand for group n of the match and "$$" for "$" (null counts
    // as ""). After an empty match the search goes on one character later.
    static bool regexMinusAtrribute(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& fids,
        const char* fieldName, const char* pattern, const char* replacement, int matchStyle);
    // Keeps of each value the text of group (0: the whole match) of its
    // counted match number matchIndex (from 0; a negative index: the first).
    // A value without that match, or whose group took no part in it, stays
    // as it is. A group the pattern does not have fails.
    static bool regexSelectAtrribute(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& fids,
        const char* fieldName, const char* pattern, int group, int matchIndex, int matchStyle);

    // Releases a text of this class; null is ignored.
    static void freeString(char* text);

    DataStoreFilter() = delete;
};

} // namespace StoreTools
} // namespace Vel

#endif
