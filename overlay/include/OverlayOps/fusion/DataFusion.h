#pragma once

#include <string>

// Static operations over the attribute values of stores, feature by feature.
// Each family of operations lives in source files of its own under
// src/fusion/DataFusion/; this header gathers their declarations, one block
// per family.

#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// The four shapes of value operation that dataFusion applies to the values
// of one feature: the values are copies of the feature's values of the
// chosen fields, in the order of the field names (names not found left
// out), never empty. constants are texts holding numbers. A result-field
// operation replaces result, which comes in as an empty value of the result
// field's type; an in-place operation changes the values and must leave as
// many as it was given, since they go back to their fields by position.
using FusionOperation = void (*)(const StoreCore::StoreCoreVectorT<StoreCore::Variant>& values,
                                 StoreCore::Variant& result);
using FusionOperationWithConstants = void (*)(const StoreCore::StoreCoreVectorT<StoreCore::Variant>& values,
                                              const StoreCore::StoreCoreVectorT<const char*>& constants,
                                              StoreCore::Variant& result);
using InPlaceFusionOperation = void (*)(StoreCore::StoreCoreVectorT<StoreCore::Variant>& values);
using InPlaceFusionOperationWithConstants = void (*)(StoreCore::StoreCoreVectorT<StoreCore::Variant>& values,
                                                     const StoreCore::StoreCoreVectorT<const char*>& constants);

class DataFusion {
public:
    // The messages of the last field walk on this thread, run together as
    // the operators word them ("Field:NAME doesn't exist!", a refused input,
    // a stopped walk); empty when it had none. A walk that fails also leaves
    // its reason, naming the layer, in StoreCore::LastError.
    static std::string getMessages();

    // ---- Field fusion and arithmetic over one store ----
    //
    // dataFusion walks every feature of the store in its own order, with the
    // store's filters cleared (they stay cleared afterwards) and its spatial
    // index updates off during the walk, one feature held at a time. Field
    // names are UTF-8 and are converted to the store's encoding before they
    // are looked up; a null name is passed over, a missing one is reported
    // and passed over, a name given twice gives its value twice.
    //
    // Failures keep one message for getMessages, without a line end, and
    // leave the same words in StoreCore::LastError under the store's layer
    // name: "datastore input is null!", "datastore input is empty!",
    // "originalField is empty!", "resultField is null!",
    // "flagField:<name> doesn't exist!", "Field:<name> doesn't exist!" (the
    // walk goes on without that name), and false when no name is found.
    //
    // Result-field forms: the operation's result goes into the result field
    // of every feature. A result of another type than the field's stops the
    // walk at once with "calculate result type different with field type!",
    // that feature unwritten, and gives false; features written before keep
    // their new values.
    //
    // In-place forms: the changed values go back into their own fields, and
    // every gathered field of every feature is written.
    //
    // A feature that has no value under one of the chosen fields is left
    // unwritten and the walk goes on with the next one.
    static bool dataFusion(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                           const char* resultFieldName, FusionOperation operation);
    static bool dataFusion(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                           const char* resultFieldName, const StoreCore::StoreCoreVectorT<const char*>& constants,
                           FusionOperationWithConstants operation);
    static bool dataFusion(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                           InPlaceFusionOperation operation);
    static bool dataFusion(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                           const StoreCore::StoreCoreVectorT<const char*>& constants,
                           InPlaceFusionOperationWithConstants operation);

    // dataArithmetic runs dataFusion with the value operation of a method
    // code: 1 sum, 2 difference, 3 product, 4 quotient (divisors nearer to
    // zero than GeometryAlgorithm::GeoALG_ZERO are skipped), 5 (result field
    // with constants only) 100 - 100 x the quotient. Numbers are read from
    // the values' texts and from the constants with numberFromText
    // (FusionValues.h): a text without a number counts as 0. An unknown
    // code gives false at once.
    //
    // Into a result field, from at least two field names (fewer: false
    // before the store is touched), left to right.
    static bool dataArithmetic(StoreCore::DataStore* store,
                               const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                               const char* resultFieldName, int method);
    // Into a result field, with constants; fieldsFirst puts the fields'
    // values before the constants (a - b - ... and a / b / ... then start
    // from the first field), otherwise the constants come first (with no
    // constants the first value starts). A null store, no field names or a
    // null result field name give false without a message.
    static bool dataArithmetic(StoreCore::DataStore* store,
                               const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                               const char* resultFieldName, const StoreCore::StoreCoreVectorT<const char*>& constants,
                               int method, bool fieldsFirst);
    // In place, with constants (codes 1 to 4): every field's value is
    // combined with its own constant when there are as many constants as
    // fields, otherwise with the constants folded into one number (summed for
    // 1 and 2, multiplied for 3 and 4). constantsFirst gives constant - value
    // and constant / value (values nearer to zero than GeoALG_ZERO are kept),
    // otherwise value - constant and value / constant (a constant nearer to
    // zero is skipped). Every value keeps its type. No constants: nothing
    // changes.
    static bool dataArithmetic(StoreCore::DataStore* store,
                               const StoreCore::StoreCoreVectorT<const char*>& fieldNames,
                               const StoreCore::StoreCoreVectorT<const char*>& constants, int method,
                               bool constantsFirst);
    // In place, without constants: codes 1 to 4 are accepted and every
    // feature is written back unchanged (no arithmetic is defined without
    // constants); true when a field name is found.
    static bool dataArithmetic(StoreCore::DataStore* store,
                               const StoreCore::StoreCoreVectorT<const char*>& fieldNames, int method);

    DataFusion() = delete;
};

} // namespace OverlayOps
} // namespace Vel
