#pragma once

// What the operations of DataStoreEdit share, private to the library: the
// selection walk, the checks of a store, texts in and out of a store's
// encoding, and the text helpers of the editors and statistics.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
class FeatureSchema;
} // namespace StoreCore

namespace OverlayOps {
namespace DataStoreEditSupport {

using Features = StoreCore::StoreCoreVectorT<StoreCore::Feature*>;
using Ids = StoreCore::StoreCoreVectorT<int>;
using Values = StoreCore::StoreCoreVectorT<StoreCore::Variant>;

struct FeatureDestroyer {
    void operator()(StoreCore::Feature* feature) const;
};
using FeaturePtr = std::unique_ptr<StoreCore::Feature, FeatureDestroyer>;

// Destroys every feature of the list and empties it.
void destroyAll(Features& features);

// Leaves "<step> on layer <name>: <reason>" in StoreCore::LastError; false.
bool refuse(StoreCore::DataStore* store, const char* step, const std::string& reason);

// Whether the store's connection grants update access.
bool isEditable(StoreCore::DataStore* store);

// The UTF-8 text (null counts as "") in the schema's encoding.
std::string toStore(const char* text, const StoreCore::FeatureSchema* schema);
// The field index of a UTF-8 name (null counts as ""); -1 when missing.
int fieldIndex(const StoreCore::FeatureSchema* schema, const char* name);
// The type of field index: its definition's, or DataType_String when the
// schema gives none.
StoreCore::DataType fieldType(const StoreCore::FeatureSchema* schema, int index);

// While it lives, the store reads only the feature id and the fields under
// the given keys (the geometry and every other field are marked ignored);
// the fields' own flags come back when it ends.
class ReadOnlyFieldsScope {
public:
    ReadOnlyFieldsScope(StoreCore::FeatureSchema* schema, const std::vector<int>& keep);
    ~ReadOnlyFieldsScope();
    ReadOnlyFieldsScope(const ReadOnlyFieldsScope&) = delete;
    ReadOnlyFieldsScope& operator=(const ReadOnlyFieldsScope&) = delete;

private:
    StoreCore::FeatureSchema* m_schema;
    std::vector<std::pair<uint64_t, bool>> m_flags;
};

// How the walk writes a block back: the whole block, or only the features
// the action reports changed (one list update when there is at least one).
enum class WriteBack { Whole, Changed };

// The action for one feature of a block; true when it changed the feature.
using FeatureAction = std::function<bool(StoreCore::Feature&)>;

// Reads the selection block by block (StoreTools::DataStoreRead, in the
// order given, from the caller's list without a copy of it), runs the action on each feature in order (null entries
// skipped) and writes the block back with one list update. The store's
// spatial index updates are off during the walk; at its end they are on
// again and the store's reading is reset.
void selectionWalk(StoreCore::DataStore* store, const Ids& selection, WriteBack writeBack,
                   const FeatureAction& action);

// Every occurrence of search in value replaced by replacement, searching on
// just after each inserted replacement (a replacement holding the search
// text is not searched again). An empty search text leaves value as it is.
std::string replaceAll(const std::string& value, const std::string& search, const std::string& replacement);

// The shortest text that reads back to the same double ("0.1", "2.5",
// "100", "-0.25", "1e+300", "0.30000000000000004"), in plain or exponent
// form, whichever is shorter (std::to_chars); "inf", "-inf", "nan" for
// numbers that are not finite.
std::string numberToText(double number);

// The sum of the values' numbers (numberFromValue: a text without a number
// adds 0), its text (numberToText) made into the result's type.
void sumStatisticsCallback(const Values& values, StoreCore::Variant& result);

} // namespace DataStoreEditSupport
} // namespace OverlayOps
} // namespace Vel
