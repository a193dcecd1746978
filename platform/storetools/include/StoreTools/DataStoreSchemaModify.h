#ifndef VEL_STORETOOLS_DATASTORESCHEMAMODIFY_H
#define VEL_STORETOOLS_DATASTORESCHEMAMODIFY_H

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
class FeatureSchema;
class Field;
} // namespace StoreCore

namespace StoreTools {

// Changes to the schema of a layer that holds features.
class DataStoreSchemaModify {
public:
    // Adds a column for the field (its name in the layer's code page), with
    // empty values in the features there are, through the provider's
    // StoreCore::SchemaEditable (SQLite layers get a new column; a
    // shapefile's table is rewritten beside the original and takes its place
    // only when complete, then the layer is opened again). The store handle
    // left in store is the one to use afterwards. False, with the reason in
    // StoreCore::LastError, when a field of that name exists, the kind of
    // field has no column form, or the provider cannot add columns.
    static bool dataInsertField(StoreCore::DataStore*& store, StoreCore::Field* field);
    // Adds a String field of the given width (its name UTF-8, brought into
    // the layer's code page), as the form above adds it. False, with the
    // reason in StoreCore::LastError, for a null or empty name, a width
    // below 1, and wherever the form above refuses.
    static bool dataInsertField(StoreCore::DataStore*& store, const char* fieldName, int width);
    // Adds each field of the list (names in the layer's code page) in order,
    // as the field form does; a field whose name the layer already holds
    // counts as added. The store handle left in store is the one after the
    // last insertion. False, with the reason of the first refusal in
    // StoreCore::LastError, when some field was neither added nor there;
    // the fields after a refusal are still tried. Null entries are passed
    // over.
    static bool dataInsertField(StoreCore::DataStore*& store, const StoreCore::StoreCoreVectorT<StoreCore::Field*>& fields);
    // Adds a String field of width i for each name i (UTF-8), as the name
    // form does, going on after a refusal. False, with the first reason,
    // for lists of unequal length and when some field was not added.
    static bool dataInsertField(StoreCore::DataStore*& store, const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                                const StoreCore::StoreCoreVectorT<int>& widths);

    // Removes the field of that name (UTF-8, brought into the layer's code
    // page) with its values, through the provider. False, with the reason,
    // for a name the layer lacks and where the provider refuses.
    static bool dataDeleteField(StoreCore::DataStore*& store, const char* fieldName);
    // Removes each named field in order, going on after a refusal; false,
    // with the first reason, when some field was not removed.
    static bool dataDeleteField(StoreCore::DataStore*& store, const StoreCore::StoreCoreVectorT<const char*>& fieldNames);
    // Gives the field of that name (UTF-8) the definition of field (its name
    // in the layer's code page, kind, width, precision), keeping the values
    // the new kind holds. False, with the reason, for a name the layer
    // lacks, a new name another field holds and where the provider refuses.
    static bool dataUpdateField(StoreCore::DataStore*& store, const char* fieldName, StoreCore::Field* field);
    // Redefines old name i as field i, going on after a refusal; false,
    // with the first reason, for lists of unequal length and when some field
    // was not redefined.
    static bool dataUpdateField(StoreCore::DataStore*& store, const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                                const StoreCore::StoreCoreVectorT<StoreCore::Field*>& fields);
    // Trims the field list: every attribute field that no feature gives a
    // value (none, or an empty text) is removed, except that the last
    // attribute field of the layer always stays, since a table keeps at
    // least one column. True when nothing was to be removed.
    static bool dataRetrench(StoreCore::DataStore* store);
    // Writes each feature's FID into the Int32 field of that name (UTF-8),
    // added when the layer lacks it; an existing field of another kind is
    // refused. False, with the reason, when a feature cannot be written.
    static bool addFeatureIDField(StoreCore::DataStore* store, const char* fieldName);

    // ---- Comparisons of two schemas ------------------------------------------
    //
    // Fields are matched by name (exact bytes). False when a schema is null.
    // The names listed point into the schemas' fields and live as long as
    // they do; a list is cleared first.

    // The same fields (names, types, sizes and precisions) and the same
    // geometry type.
    static bool identityFeatureSchema(const StoreCore::FeatureSchema* a, const StoreCore::FeatureSchema* b);
    // identityFeatureSchema and the same text encoding.
    static bool identityEnCoding(const StoreCore::FeatureSchema* a, const StoreCore::FeatureSchema* b);
    // Whether a has fields b lacks; names: those fields of a.
    static bool moreField(const StoreCore::FeatureSchema* a, const StoreCore::FeatureSchema* b,
                          StoreCore::StoreCoreVectorT<const char*>& names);
    // Whether a lacks fields of b; names: those fields of b.
    static bool lessField(const StoreCore::FeatureSchema* a, const StoreCore::FeatureSchema* b,
                          StoreCore::StoreCoreVectorT<const char*>& names);
    // Whether every field both schemas name agrees in type (and size, and
    // precision); names: the fields of a that differ.
    static bool compareFieldType(const StoreCore::FeatureSchema* a, const StoreCore::FeatureSchema* b,
                                 StoreCore::StoreCoreVectorT<const char*>& names);
    static bool compareFieldTypeAndSize(const StoreCore::FeatureSchema* a, const StoreCore::FeatureSchema* b,
                                        StoreCore::StoreCoreVectorT<const char*>& names);
    static bool compareFieldTypeAndSizePrecision(const StoreCore::FeatureSchema* a, const StoreCore::FeatureSchema* b,
                                                 StoreCore::StoreCoreVectorT<const char*>& names);

    DataStoreSchemaModify() = delete;
};

} // namespace StoreTools
} // namespace Vel

#endif
