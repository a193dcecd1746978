#pragma once

// Static operations that change the attribute values of a store's features:
// editors over a selection of feature ids, and statistics that fill a field
// of one store from the features of another. The class spans several source
// files under src/edit/DataStoreEdit/, one per family of operations.

#include <OverlayOps/fusion/DataFusion.h>

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>

#include <cstddef>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// A statistic over several value fields: values holds, feature by feature,
// fieldCount values next to each other in the order of the field names;
// result comes in as an empty value of the target field's type.
using MultiFieldStatisticsOperation = void (*)(const StoreCore::StoreCoreVectorT<StoreCore::Variant>& values,
                                               size_t fieldCount, StoreCore::Variant& result);

class DataStoreEdit {
public:
    // ---- Attribute editors over a selection ----
    //
    // Shared rules: field names and texts are UTF-8 and are brought into the
    // store's encoding before use (a UTF-8 store keeps them as they are, any
    // other gets the local code page). A value is made from the field's type
    // and a text by DataStoreStream::getVariantValue (a field the schema
    // gives no definition for counts as a text field). Every editor but the
    // spatial copy needs a store whose connection grants update access.
    //
    // The selection (feature ids) is read block by block; each block is
    // written back with one list update while the store's spatial index
    // updates are off, and they are switched on again and the store's
    // reading reset at the end. The selection itself is not changed.
    //
    // Each returns false, with nothing written, for a refused argument or
    // store; the reason (naming the layer) is left in StoreCore::LastError.
    // Nothing is printed.

    // Sets one field of every selected feature to the value made from the
    // text. Every block is written back whole.
    static bool updateAtrribute(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& selection,
                                const char* fieldName, const char* value);
    // Sets several fields, field k to value k (in list order, so a field
    // named twice ends with its last value). One missing name refuses the
    // whole call; a null name or value counts as the empty text.
    static bool updateAtrribute(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& selection,
                                StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                                StoreCore::StoreCoreVectorT<const char*>& values);
    // Each target feature takes the values of the first source feature (by
    // the ascending ids of the spatial query) that stands in the relation op
    // to its geometry: every field the source has under the same name; the
    // target's id, geometry and other fields stay. Every target feature is
    // rewritten, matched or not. Targets are handled 512 at a time. The
    // target need not grant update access beyond what its provider needs.
    static bool updateAtrribute(StoreCore::DataStore* target, StoreCore::DataStore* source,
                                StoreCore::SpatialOperations op);

    // Copies, per selected feature, source field k into target field k.
    // Source names the store lacks are dropped and the target names used
    // from the first onwards for the sources found (targets x, y, z with
    // sources a, q, b where q is missing: a into x, b into y, z unused). A
    // missing target field is added first as a copy of its source field's
    // definition; adding may replace the store, so store then names the new
    // one. A feature without a value under a source field skips that pair,
    // and a pair whose target could not be added is skipped.
    static bool cloneAtrribute(StoreCore::DataStore*& store, StoreCore::StoreCoreVectorT<int>& selection,
                               StoreCore::StoreCoreVectorT<const char*>& targetFieldNames,
                               StoreCore::StoreCoreVectorT<const char*>& sourceFieldNames);

    // Places, a bit set: at the start of the value, inside it (neither at
    // its start nor at its end), at its end. Positions count bytes of the
    // value's text in the store's encoding.
    static const unsigned char kPlaceStart = 1;
    static const unsigned char kPlaceInside = 2;
    static const unsigned char kPlaceEnd = 4;

    // Replaces every occurrence of search in the field's value by
    // replacement (removes it when replacement is empty or null), for the
    // features whose first occurrence stands at one of the places and, when
    // position is 0 or more, at that byte offset. An empty search text
    // leaves every value unchanged. Only changed features are written.
    static bool minusAtrribute(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& selection,
                               const char* fieldName, const char* search, const char* replacement,
                               unsigned char places, int position);
    // Puts text before the value (places has kPlaceStart), else into it at
    // the byte offset position (kPlaceInside, 0 <= position < length), else
    // after it (kPlaceEnd; an empty outcome is not written). Only changed
    // features are written.
    static bool addAtrribute(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& selection,
                             const char* fieldName, const char* text, unsigned char places, int position);

    // ---- Store statistics ----
    //
    // The target is written, the source only read; neither needs update
    // access beyond what its provider asks. Refusals give false with the
    // reason in StoreCore::LastError and nothing written.

    // By position: for every source feature with a geometry (in the
    // source's reading order), every target feature in the relation op to
    // it gets the source value's text, or the source feature's id when the
    // source field is missing (null counts as ""), made into the target
    // field's type and written at once. A target related to several source
    // features ends with the one read last. The source's filters are left
    // cleared and both stores' reading reset.
    static bool spatialStatistics(StoreCore::DataStore* target, const char* targetFieldName,
                                  StoreCore::DataStore* source, const char* sourceFieldName,
                                  StoreCore::SpatialOperations op);

    // By key: for each target feature, the source features whose key field
    // holds the target's key text (its key field's value as UTF-8 text, or
    // its feature id in decimal when the target key field is missing) give
    // the list of their value-field values (ascending source ids), and the
    // callback turns it into the target field's value. The key condition
    // quotes the source key field's name and binds the key text; a target
    // without a matching source feature is left unchanged.
    static bool dataStatistics(StoreCore::DataStore* source, const char* sourceKeyFieldName,
                               const char* valueFieldName, StoreCore::DataStore* target,
                               const char* targetKeyFieldName, const char* targetFieldName,
                               FusionOperation operation);
    // The same with several value fields: the values of all of them, source
    // feature by source feature, and the number of names go to the
    // callback. A value field the source lacks contributes an empty value.
    // Targets are handled 512 at a time and each matched one written at once.
    static bool dataStatistics(StoreCore::DataStore* source, const char* sourceKeyFieldName,
                               StoreCore::StoreCoreVectorT<const char*>& valueFieldNames,
                               StoreCore::DataStore* target, const char* targetKeyFieldName,
                               const char* targetFieldName, MultiFieldStatisticsOperation operation);
    // dataStatistics with the sum of the values (numberFromValue: a text
    // without a number adds 0), written as the shortest text that reads back
    // to the same double and made into the target field's type.
    static bool dataSumStatistics(StoreCore::DataStore* source, const char* sourceKeyFieldName,
                                  const char* valueFieldName, StoreCore::DataStore* target,
                                  const char* targetKeyFieldName, const char* targetFieldName);

    // ---- Entity naming by overlap ----
    //
    // Every entity feature that intersects a source feature gets, in the
    // entity field, the name prefix_FID (the source feature's id in decimal;
    // a null prefix counts as "", so names then begin with "_"), made into
    // the field's type. With geometryKind 1 or more (a GeometryType) the
    // intersection of the two geometries must also hold a member of that kind
    // (DataGeometryRule::hasPureGeometry). Source features are taken 512 at a
    // time in order, each answered by one spatial query on the entity store;
    // an entity feature that overlaps several source features ends with the
    // name of the last one taken. The names are gathered first and each
    // named entity is then written once, by ascending id.
    // Features without a geometry are passed over. Field names and the prefix
    // are UTF-8. A refusal gives false, writes nothing and leaves the reason
    // in StoreCore::LastError.

    // Only the entity features of entitySelection, named by the source
    // features of sourceSelection (in its order).
    static bool dataEntity(StoreCore::DataStore*& entityStore, StoreCore::StoreCoreVectorT<int>& entitySelection,
                           const char* entityFieldName, StoreCore::DataStore* sourceStore,
                           StoreCore::StoreCoreVectorT<int>& sourceSelection, const char* prefix, int geometryKind);
    // Per class of the source's class field (in the classification's byte
    // order): classPairs holds a class text, then the entity key value that
    // belongs to it, and so on (an odd last entry is unused; a class given
    // twice keeps its first key value; null counts as ""). The entity
    // features whose key field holds the key value (a bound, read-only
    // condition) are named by the source features of the class, with the
    // class text as prefix. A missing entity field is first added as a String
    // field of width 32 (dataInsertField), which may replace the store:
    // entityStore then names the new one.
    static bool dataEntity(StoreCore::DataStore*& entityStore, const char* entityKeyFieldName,
                           const char* entityFieldName, StoreCore::DataStore* sourceStore,
                           const char* classFieldName, StoreCore::StoreCoreVectorT<const char*>& classPairs,
                           int geometryKind);
    // Every entity feature, named by every source feature by ascending id.
    static bool dataEntity(StoreCore::DataStore*& entityStore, const char* entityFieldName,
                           StoreCore::DataStore* sourceStore, const char* prefix, int geometryKind);

    // ---- Sorted selections ----
    //
    // Each reorders selection in place. An empty selection stands for every
    // feature of the store; a selection of one id comes back as it is
    // without reading the store. Features that cannot be fetched drop out.
    // Only what the sort needs is read (the schema's ignore flags are the
    // same afterwards), 512 features at a time. Sorts are stable: features
    // with equal keys keep the order they had in the selection. A refusal
    // gives false with the selection unchanged and the reason in
    // StoreCore::LastError; nothing is printed.

    // By the values of a field (UTF-8 name). Boolean and text fields, and any
    // field when numeric is false, sort on the value's text by bytes (with
    // lengthFirst: shorter texts first, equal lengths by bytes); otherwise
    // on the number the text starts with (numberFromText: a text without a
    // number sorts as 0). ascending false reverses the order.
    static bool sortSelections(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& selection,
                               const char* fieldName, bool ascending, bool lengthFirst, bool numeric);
    // By the length of the longest run of bytes that the value's text shares
    // with the reference text (used as given, in the store's encoding),
    // longest first. An empty or null reference text is refused.
    static bool sortSelections(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& selection,
                               const char* fieldName, const char* referenceText);
    // By the distance of each feature's representative point (points as
    // they are, lines their half-length point, areas the mean of their
    // interior points) from that of the reference geometry, nearest first.
    // Features without a geometry drop out. A null reference is refused.
    static bool sortSelections(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& selection,
                               const Geometries::Geometry* referenceGeometry);

    // ---- Deletion percentages ----
    //
    // Every area feature of the target gets a deletion percentage that grows
    // with the density of the source features intersecting it: countField
    // receives the number of intersecting source features
    // (DataFusion::dataStatistics) for every target feature with a geometry;
    // the density is that count divided by the feature's area; densities map
    // linearly onto [minPercent, maxPercent], the densest feature getting
    // maxPercent and the sparsest minPercent (swapped bounds swap the ends).
    // One measurable feature, or several of one density, get the mean of the
    // bounds. Features without a geometry or with area 0 keep their percent
    // value. A missing count or percent field is first added as a String
    // field of width 32, which may replace the store: target then names the
    // new one. False when refused or when no feature has an area (the counts
    // stay written then), with the reason in StoreCore::LastError.
    static bool cacDeletePercent(StoreCore::DataStore* source, StoreCore::DataStore*& target, const char* percentField,
                                 double minPercent, double maxPercent, const char* countField);

    DataStoreEdit() = delete;
};

} // namespace OverlayOps
} // namespace Vel
