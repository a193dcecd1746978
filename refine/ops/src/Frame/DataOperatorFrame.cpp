/*
 * Supplies the steps operators share when they write layers: pairing source layers with result
 * layers, finding or adding output fields, copying whole layers or single features, and reading
 * attribute values as numbers. The functions that write leave a reason in LastError when they
 * fail. The frame class keeps m_writing, the stores whose spatial index is switched off:
 * beginWrite() adds a store and endWrites() restores the whole list. Adding a field can change a
 * store's pointer, so a store already in that list has to go through replaced() before endWrites()
 * runs.
 */
#include <RefineOps/Frame/DataOperatorFrame.h>

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <IO/StringConvert.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Blocks of this many features per copy, as every operator copies.
constexpr std::uint64_t kDataFrameCopyBlock = 2048;

// The name in the store's code page; empty when it cannot be held there.
std::string dataFrameStoreName(DataStore* store, const char* utf8Name)
{
    if (utf8Name == nullptr || *utf8Name == '\0')
        return std::string();
    if (store->GetFeatureSchema()->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return utf8Name;
    // The converted text is a separate C string, so it is copied into name before freeString()
    // gives it back. A null conversion becomes an empty name, which callers treat as "cannot be
    // written".
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(utf8Name);
    std::string name = converted != nullptr ? converted : "";
    IO::StringConvert::freeString(converted);
    return name;
}

// Default widths, used by ensureOutputField() when its caller passes a width of 0 or less.
int dataFrameFieldWidth(StoreCore::DataType type)
{
    switch (type) {
    case StoreCore::DataType_Double:
        return 16;
    case StoreCore::DataType_Int32:
        return 10;
    default:
        return 64;
    }
}

} // namespace

// Answers which result layer takes the source at this index, or -1 for none. A single result takes
// the output of all sources under either rule. With 5 sources and 3 results, the clamped rule
// gives 0, 1, 2, 2, 2 and the other rule gives 0, 1, 2, -1, -1.
int pairedResultIndex(LayerPairing rule, std::size_t source, std::size_t sourceCount, std::size_t resultCount)
{
    if (resultCount == 0 || source >= sourceCount)
        return -1;
    if (resultCount == 1)
        return 0;
    if (rule == LayerPairing::clamped)
        return static_cast<int>(std::min(source, resultCount - 1));
    return source < resultCount ? static_cast<int>(source) : -1;
}

DataStore* pairedLayer(LayerPairing rule, std::size_t source, std::size_t sourceCount,
                       const StoreCoreVectorT<DataStore*>& layers)
{
    const int at = pairedResultIndex(rule, source, sourceCount, layers.size());
    return at < 0 ? nullptr : layers[static_cast<std::size_t>(at)];
}

// The list has sourceCount entries, with null where a source has no partner, so index i still
// means source i.
StoreCoreVectorT<DataStore*> pairedLayerList(LayerPairing rule, std::size_t sourceCount,
                                             const StoreCoreVectorT<DataStore*>& layers)
{
    StoreCoreVectorT<DataStore*> paired;
    for (std::size_t i = 0; i < sourceCount; ++i)
        paired.push_back(pairedLayer(rule, i, sourceCount, layers));
    return paired;
}

int findFieldIndex(DataStore* store, const char* utf8Name)
{
    // Must come before the name lookup, because dataFrameStoreName() reads the schema without
    // checking it.
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return -1;
    const std::string name = dataFrameStoreName(store, utf8Name);
    return name.empty() ? -1 : store->GetFeatureSchema()->GetFieldIndex(name.c_str());
}

// Returns the index of the named field, adding it first when the layer lacks it, or -1 with a
// reason. The store is passed by reference because the insert may leave it pointing at another
// store. Only the caller's variable and roleList are brought up to date here; m_writing needs its
// own call to replaced().
int ensureOutputField(DataStore*& store, const char* utf8Name, StoreCore::DataType type,
                      StoreCoreVectorT<DataStore*>* roleList, int width)
{
    if (store == nullptr) {
        LastError::set("output field", "no layer was given");
        return -1;
    }
    // A field that already exists is taken as it is: its type and width are not compared with
    // those asked for.
    const int found = findFieldIndex(store, utf8Name);
    if (found >= 0)
        return found;
    const std::string name = dataFrameStoreName(store, utf8Name);
    if (name.empty()) {
        LastError::set("output field", std::string("the name \"") + (utf8Name != nullptr ? utf8Name : "")
                                           + "\" is empty or cannot be written in the layer's code page");
        return -1;
    }
    // Kept so that a changed pointer can be noticed after the insert and its old value found in
    // roleList.
    DataStore* before = store;
    StoreCore::Field* field =
        StoreCore::Field::CreateField(name.c_str(), name.c_str(), type, width > 0 ? width : dataFrameFieldWidth(type), 0, nullptr);
    const bool added = StoreTools::DataStoreSchemaModify::dataInsertField(store, field);
    StoreCore::Field::DestroyField(field);
    // Done before the result of the insert is looked at, so the list follows the store even when
    // the field was refused.
    if (roleList != nullptr && store != before)
        std::replace(roleList->begin(), roleList->end(), before, store);
    if (!added) {
        // A reason left by the insert itself is more exact and stays; this text only fills a gap.
        // From here on utf8Name cannot be null, as a null name gave an empty one above and
        // returned.
        LastError::setIfNone("output field", "the layer refused the field \"" + std::string(utf8Name) + "\"");
        LastError::addContext("layer", store != nullptr && store->GetLayerName() != nullptr ? store->GetLayerName() : "");
        return -1;
    }
    // Looked up afresh in the store as it is now, since the insert may have changed the pointer.
    const int index = findFieldIndex(store, utf8Name);
    if (index < 0)
        LastError::set("output field", "the field \"" + std::string(utf8Name) + "\" is missing after it was added");
    return index;
}

// The layer only decides whether the buffer works in geographic coordinates, and a null layer
// means it does not. The result is null when no buffer can be created, so callers have to check
// it.
KernelPtr<CartoKernel::GeometryUtilBufferNormalize> makeStandardBuffer(DataStore* geographyOf)
{
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> buffer(CartoKernel::GeometryUtilBufferNormalize::create());
    if (buffer == nullptr)
        return buffer;
    buffer->setGeographic(geographyOf != nullptr && StoreTools::DataStoreSetup::isDataStoreGeographic(geographyOf));
    buffer->setQuadrantSegments(16);
    buffer->setEndCapStyle(3);
    buffer->setJoinStyle(1);
    return buffer;
}

// Association types 0 and 1 are plain filters (contains, intersects), 2 is a point filter, and 3
// and 4 share the overlay filter, the only case that uses the two ratios. Any other number gives
// an empty list, not an error.
StoreCoreVectorT<int> associatedFeatures(DataStore* store, const Geometries::Geometry* search, int associationType,
                                         double areaRatio, double lengthRatio)
{
    switch (associationType) {
    case 0:
        return StoreTools::DataStoreFilter::spatialFilterQuery(store, search, StoreCore::SpatialOperations_Contains,
                                                               true);
    case 1:
        return StoreTools::DataStoreFilter::spatialFilterQuery(store, search, StoreCore::SpatialOperations_Intersects,
                                                               true);
    case 2:
        return OverlayOps::DataOverlayStatics::spatialIntersectPointFilter(store, search);
    case 3:
    case 4:
        return OverlayOps::DataOverlayStatics::spatialIntersectFilter(store, search, areaRatio, lengthRatio, false);
    default:
        return StoreCoreVectorT<int>();
    }
}

bool copyWholeLayer(DataStore* source, DataStore* result)
{
    if (source == nullptr || result == nullptr)
        return LastError::fail("layer copy", "a source or result layer is missing");
    // The right-hand side runs only when the copy failed. It repeats the reason already in
    // LastError under this step's name, or a general one if there is none.
    return StoreTools::DataStoreSetup::convertDataStore(source, result, kDataFrameCopyBlock)
        || LastError::fail("layer copy", LastError::has() ? LastError::text() : std::string("a write failed"));
}

bool copyUnhandledFeatures(DataStore* source, const StoreCoreVectorT<int>& handled, DataStore* result)
{
    if (source == nullptr || result == nullptr)
        return LastError::fail("layer copy", "a source or result layer is missing");
    // With no search geometry or condition this asks for the ids of the whole layer. Taking away
    // the handled ids leaves the rest: ids 1, 2, 3, 4 with 2 and 4 handled leave 1 and 3.
    StoreCoreVectorT<int> all = source->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    StoreCoreVectorT<int> done = handled;
    StoreCoreVectorT<int> rest;
    StoreTools::DataStoreFilter::aggregateOperate(all, done, rest, StoreTools::AggregateType_Difference);
    // Nothing left to copy counts as success, and the result layer is not touched.
    if (rest.empty())
        return true;
    return StoreTools::DataStoreSetup::convertDataStore(source, rest, result, kDataFrameCopyBlock)
        || LastError::fail("layer copy", LastError::has() ? LastError::text() : std::string("a write failed"));
}

// Without a format or precision, to_chars gives the shortest text that reads back as the same
// double, so 0.1 becomes "0.1" whatever the locale. At most 24 characters are needed, and no
// terminator is written, hence the end pointer.
std::string numberText(double value)
{
    char buffer[32];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

// Reads an attribute as a finite number, and leaves value unchanged when it returns false. For
// text, leadingOnly accepts trailing characters: "12.5 m" gives 12.5 with it and is refused
// without it, while "12.5" followed by blanks or tabs passes both ways.
bool fieldNumber(const Feature& feature, int field, double& value, bool leadingOnly)
{
    if (field < 0 || !feature.Attributemap().find(field))
        return false;
    const StoreCore::Variant& held = feature.Attributemap().at(field);
    if (held.type() == StoreCore::DataType_String) {
        const char* text = held.toString();
        if (text == nullptr || *text == '\0')
            return false;
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it, so an old error would
        // otherwise reject a good number. The isfinite test is needed as well, because strtod
        // accepts "inf" and "nan".
        errno = 0;
        const double read = std::strtod(text, &end);
        if (end == nullptr || end == text || errno != 0 || !std::isfinite(read))
            return false;
        while (!leadingOnly && (*end == ' ' || *end == '\t'))
            ++end;
        if (!leadingOnly && *end != '\0')
            return false;
        value = read;
        return true;
    }
    if (held.type() == StoreCore::DataType_Invalid)
        return false;
    const double read = held.toDouble();
    if (!std::isfinite(read))
        return false;
    value = read;
    return true;
}

// Makes a new feature on the result's schema, owned by the caller until it is destroyed or passed
// to insertAndRelease(). The id is set to -1 again after filling, so the copy does not carry the
// source's id into the result. The result layer must not be null.
Feature* outputCopyOf(const Feature& source, DataStore* result)
{
    Feature* copy = Feature::CreateFeature(-1, "");
    copy->SetFeatureSchema(result->GetFeatureSchema());
    copy->FillWithFeature(&source, false, false);
    copy->SetFID(-1);
    return copy;
}

// Takes over the features: they are destroyed and the list is emptied whether or not the insert
// worked, so the caller must not use them afterwards. An empty list succeeds even without a layer.
bool insertAndRelease(DataStore* result, StoreCoreVectorT<Feature*>& features)
{
    bool ok = true;
    if (!features.empty()) {
        if (result == nullptr)
            ok = LastError::fail("result layer", "no layer was given");
        else if (!result->InsertFeature(features))
            ok = LastError::fail("result layer", LastError::has() ? LastError::text()
                                                                   : std::string("the layer refused a feature"));
    }
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
    features.clear();
    return ok;
}

// Listing a store once is enough, so several roles may name the same store. The index stays off
// until endWrites().
void DataOperatorFrame::beginWrite(DataStore* store)
{
    if (store == nullptr || std::find(m_writing.begin(), m_writing.end(), store) != m_writing.end())
        return;
    store->SetUpdateSpatialIndex(false);
    m_writing.push_back(store);
}

// Has to follow the last write, also after a failure, or the stores stay with index updates off.
// Emptying the list makes a second call harmless.
void DataOperatorFrame::endWrites()
{
    for (DataStore* store : m_writing) {
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
    }
    m_writing.clear();
}

// Without this, endWrites() would call into the old pointer and leave the new store's index off.
void DataOperatorFrame::replaced(DataStore* before, DataStore* after)
{
    std::replace(m_writing.begin(), m_writing.end(), before, after);
}

} // namespace RefineOps
} // namespace Vel
