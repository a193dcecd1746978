#pragma once

#include <string>

// Static operations over the attribute values of stores, feature by feature.
// Each family of operations lives in source files of its own under
// src/fusion/DataFusion/; this header gathers their declarations, one block
// per family.

#include <StoreCore/Enumerations.h>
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

    // ---- Attribute updates and flags between stores ----
    //
    // Target features are matched to source features by key: for every
    // source feature the target is asked for the features whose key fields
    // equal its key values ("KEY" = 'text' with quotes doubled, numbers
    // bare, the condition in UTF-8), through the store's condition query.
    // The condition names the source's key fields, so matched keys carry the
    // same name in both layers. A key pair with a null name is dropped, a
    // pair naming a missing field is dropped with "Field:<name> doesn't
    // exist!". Messages are kept for getMessages, never printed.
    //
    // dataUpdate copies the source values of operatorFields into the
    // targetFields of every matched target feature (no type conversion); a
    // target matched several times keeps the values of the last source
    // feature read. False on a failed write.
    static bool dataUpdate(StoreCore::DataStore* target, StoreCore::DataStore* source,
                           StoreCore::StoreCoreVectorT<const char*>& targetKeys,
                           StoreCore::StoreCoreVectorT<const char*>& sourceKeys,
                           StoreCore::StoreCoreVectorT<const char*>& targetFields,
                           StoreCore::StoreCoreVectorT<const char*>& operatorFields);
    // Writes flagValue (converted to the flag field's type) into the matched
    // target features, or with flagMatched false into all the others.
    static bool dataFlag(StoreCore::DataStore* target, StoreCore::DataStore* source,
                         StoreCore::StoreCoreVectorT<const char*>& targetKeys,
                         StoreCore::StoreCoreVectorT<const char*>& sourceKeys, const char* flagField,
                         const char* flagValue, bool flagMatched);
    // Writes flagValue into the listed features.
    static bool dataFlag(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& featureIds,
                         const char* flagField, const char* flagValue);
    // For every source feature relating to some target features by
    // operation, writes flagValue followed by a group number (0, 1, ...)
    // into those target features; the flag field must be a String field.
    static bool dataFlag(StoreCore::DataStore* target, StoreCore::DataStore* source, const char* flagField,
                         const char* flagValue, StoreCore::SpatialOperations operation);
    // Flags the target features whose geometry equals that of a source
    // feature (topologically with tolerance 0, else vertex by vertex within
    // tolerance); with flagWithSourceId the source feature's id is written
    // instead of flagValue.
    static bool dataFlagWithGeometry(StoreCore::DataStore* target, StoreCore::DataStore* source,
                                     const char* flagField, const char* flagValue, double tolerance,
                                     bool flagWithSourceId);

    // ---- Attribute merges ----
    //
    // Every target feature whose targetKeyField equals the sourceKeyField of
    // a source feature gets that feature's sourceValueField text in
    // targetResultField; classes are taken in classifyField's order, so a
    // key shared by several classes ends with the last one. Target features
    // without a matching key keep their value. A refused merge (a missing
    // store or field, an empty value, a key list that is not pairs, keys
    // that select nothing) leaves its reason in StoreCore::LastError under
    // the layer's name; the merges keep no messages.
    static bool dataAttributeMerge(StoreCore::DataStore* target, const char* targetKeyField,
                                   const char* targetResultField, StoreCore::DataStore* source,
                                   const char* sourceKeyField, const char* sourceValueField);
    // Writes value into resultField of the features whose keyField is one of
    // keys; false when none is selected or value is empty.
    static bool dataAttributeMerge(StoreCore::DataStore* store, const char* keyField,
                                   StoreCore::StoreCoreVectorT<const char*>& keys, const char* resultField,
                                   const char* value);
    // keyValues holds key and value alternately; a repeated key keeps its
    // first value. True when some key selected features that were written.
    static bool dataAttributeMerge(StoreCore::DataStore* store, const char* keyField, const char* resultField,
                                   const StoreCore::StoreCoreVectorT<const char*>& keyValues);

    // ---- Point orientation along lines ----
    //
    // Every point (or multi point member) is turned along the nearest line
    // within distance (lines ranked by their distance from the point, a hit
    // beyond a segment's end by the distance to that end): the line's local
    // direction is written into angleField in degrees counter-clockwise from
    // east in [0, 360), or 360 minus it with clockwise; bit 0 of catchPoint
    // moves the point onto the nearest point of the hit segment.
    // offsetSize k >= 1 smooths the direction over k vertices each side,
    // blending directions by their angular difference (never across the
    // 0/360 seam). False on bad input (a layer not of points, no angle field
    // and nothing to move), its reason kept for getMessages and left in
    // StoreCore::LastError; true once reading has started.
    static bool dataOrientation(StoreCore::DataStore* lines, StoreCore::DataStore*& points, const char* angleField,
                                double distance, bool clockwise, unsigned char catchPoint, int offsetSize);
    // The direction of the stretch of line a symbol of symbolLength covers
    // around the snapped point; symbolLength <= 0 runs dataOrientation.
    static bool dataOrientation2(StoreCore::DataStore* lines, StoreCore::DataStore*& points, const char* angleField,
                                 double distance, bool clockwise, unsigned char catchPoint, double symbolLength,
                                 int offsetSize);

    // ---- Store statistics ----
    //
    // Refusals give false with the reason, naming the layer, in
    // StoreCore::LastError; nothing is printed or kept for getMessages.

    // Every result feature with a geometry gets, in countField (UTF-8 name,
    // as the field's type), the number of counted features that stand in
    // the relation to it, and is written at once; features without a
    // geometry stay as they are. The result store's filters are cleared and
    // its spatial index updates are off during the walk.
    static bool dataStatistics(StoreCore::DataStore* counted, StoreCore::DataStore* result, const char* countField,
                               StoreCore::SpatialOperations operation);

    // Summary numbers of one field, appended to out (cleared first) in the
    // order of the mask bits: 0x01 minimum, 0x02 maximum, 0x04 mean, 0x08
    // population standard deviation, over the values of every feature (a
    // value whose text does not start with a number is skipped; with no
    // value at all nothing is appended and the call gives false). Only when
    // none of those bits is set, over the field's classes (distinct values
    // with their feature counts, by ascending value; a text without a number
    // counts as 0): 0x10 the first value at which the running share of
    // features exceeds one half, 0x20 the peaks, classes whose count rises
    // above the class before and falls to the class after (a plateau of
    // equal counts gives its last class), examined from the second class up
    // to the third-last. False also for mask 0 or a missing field.
    static bool dataStatistics(StoreCore::DataStore* store, const char* fieldName, int mask,
                               StoreCore::StoreCoreVectorT<double>& out);

    // Writes geometric measures of every feature with a geometry into the
    // fields that exist (UTF-8 names; null or empty names and missing fields
    // are passed over), each made into its field's type: length, area, the
    // polygon width and maximum width (CartoKernel::GeometryWidth; 0 for
    // anything but a polygon), the long and short side of the minimum
    // bounding box (0 without one) and the vertex count (a polygon's exterior
    // ring, a line string's points, 1 for a point, 0 for anything else).
    // Length and area are geodesic, on the sphere of radius 6378137, when
    // distinguishMeasure is true and the store is geographic; planar
    // otherwise. Features are written one at a time with the spatial index
    // updates off. A null store keeps "datastore input is null!" and a store
    // with none of the fields "rangeIndex:<length name> and areaIndex:<area
    // name> doesn't exist!" for getMessages (also in StoreCore::LastError),
    // and both give false with nothing written.
    static bool dataMeasure(StoreCore::DataStore*& store, const char* lengthField, const char* areaField,
                            const char* widthField, const char* rectXField, const char* rectYField,
                            const char* maxWidthField, const char* pointCountField, bool distinguishMeasure);

    DataFusion() = delete;
};

} // namespace OverlayOps
} // namespace Vel
