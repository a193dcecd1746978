/*
 * Edits the selected features of a store block by block, with the checks, encoding conversions and
 * text helpers such edits share. selectionWalk drives an edit: it reads a block, hands its
 * features to the caller's action and writes back before it reads the next. Names and texts pass
 * through toStore, because the schema is searched in its own encoding. ReadOnlyFieldsScope works
 * through flags on the shared schema, so its effect reaches everyone who uses that schema until it
 * ends.
 */
#include "EditSupport.h"

#include <OverlayOps/fusion/FusionValues.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace Vel {
namespace OverlayOps {
namespace DataStoreEditSupport {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;

void FeatureDestroyer::operator()(Feature* feature) const
{
    Feature::DestroyFeature(feature);
}

void destroyAll(Features& features)
{
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
    features.clear();
}

bool refuse(DataStore* store, const char* step, const std::string& reason)
{
    // A null store is accepted here, so a caller can report a missing store too; it then appears
    // as "(unnamed)".
    const char* layer = store != nullptr ? store->GetLayerName() : nullptr;
    StoreCore::LastError::set(std::string(step) + " on layer " +
                                  (layer != nullptr && *layer != '\0' ? layer : "(unnamed)"),
                              reason);
    return false;
}

bool isEditable(DataStore* store)
{
    const StoreCore::Connection* connection = store->GetConnection();
    return connection != nullptr && connection->GetAccessUpdate();
}

std::string toStore(const char* text, const FeatureSchema* schema)
{
    return stringFromUTF8(text != nullptr ? text : "", schema->GetStringEncoding());
}

int fieldIndex(const FeatureSchema* schema, const char* name)
{
    return schema->GetFieldIndex(toStore(name, schema).c_str());
}

StoreCore::DataType fieldType(const FeatureSchema* schema, int index)
{
    // fieldIndex gives -1 for a missing name; the cast would turn that into a huge key, so it is
    // caught first.
    const StoreCore::Field* field = index >= 0 ? schema->GetField(static_cast<uint64_t>(index)) : nullptr;
    return field != nullptr ? field->Datatype() : StoreCore::DataType_String;
}

ReadOnlyFieldsScope::ReadOnlyFieldsScope(FeatureSchema* schema, const std::vector<int>& keep) : m_schema(schema)
{
    if (m_schema == nullptr)
        return;
    // The feature id's own field is left out below: its flag is neither saved nor changed.
    const int fidKey = m_schema->GetFieldIndex(m_schema->GetFIDColumn());
    const uint64_t maxKey = m_schema->GetMaxKey();
    for (uint64_t key = 0; key <= maxKey; ++key) {
        StoreCore::Field* field = m_schema->GetField(key);
        if (field == nullptr || static_cast<int>(key) == fidKey)
            continue;
        // The flag is saved before it is overwritten, so a kept field that was ignored before
        // becomes ignored again afterwards.
        m_flags.emplace_back(key, field->IsIgnored());
        const bool kept = std::find(keep.begin(), keep.end(), static_cast<int>(key)) != keep.end();
        field->SetIgnored(!kept);
    }
}

ReadOnlyFieldsScope::~ReadOnlyFieldsScope()
{
    if (m_schema == nullptr)
        return;
    for (const auto& flag : m_flags) {
        // Looked up again by key, so a field no longer in the schema is passed over.
        if (StoreCore::Field* field = m_schema->GetField(flag.first))
            field->SetIgnored(flag.second);
    }
}

void selectionWalk(DataStore* store, const Ids& selection, WriteBack writeBack, const FeatureAction& action)
{
    store->SetUpdateSpatialIndex(false);
    {
        // The inner scope destroys the reader before the index is switched on and the store's
        // reading is reset.
        StoreTools::DataStoreRead reader;
        reader.setDataStore(store);
        reader.setFilterSelectionView(selection);
        reader.resetReading(false);
        Ids fids;
        Features block;
        Features changed;
        while (reader.getNextBlock(fids, block)) {
            // The list only borrows pointers from the block; left uncleared, it would write
            // features of earlier blocks again.
            changed.clear();
            for (Feature* feature : block) {
                if (feature != nullptr && action(*feature))
                    changed.push_back(feature);
            }
            // Whole ignores the action's answers and passes the block as read, null entries
            // included.
            if (writeBack == WriteBack::Whole)
                store->UpdateFeature(block);
            else if (!changed.empty())
                store->UpdateFeature(changed);
        }
    }
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
}

std::string replaceAll(const std::string& value, const std::string& search, const std::string& replacement)
{
    // An empty text is found at every position, so the loop below would not reach its end.
    if (search.empty())
        return value;
    std::string result = value;
    std::string::size_type from = 0;
    while ((from = result.find(search, from)) != std::string::npos) {
        result.replace(from, search.size(), replacement);
        // Replacing "a" by "aa" in "aba" gives "aaba", goes on at 2, finds the "a" at 3 and ends
        // with "aabaa".
        from += replacement.size();
    }
    return result;
}

std::string numberToText(double number)
{
    // The shortest form of a double needs at most 24 characters, so the buffer suffices; to_chars
    // writes no terminator, hence the length from written.ptr.
    std::array<char, 64> buffer{};
    const std::to_chars_result written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    return std::string(buffer.data(), written.ptr);
}

void sumStatisticsCallback(const Values& values, StoreCore::Variant& result)
{
    double sum = 0.0;
    for (const StoreCore::Variant& value : values)
        sum += numberFromValue(value);
    // The caller sets the result's type beforehand, as it is read here before the value is
    // replaced. No values give the text "0".
    result = StoreTools::DataStoreStream::getVariantValue(result.type(), numberToText(sum).c_str());
}

} // namespace DataStoreEditSupport
} // namespace OverlayOps
} // namespace Vel
