/*
 * Collects geometries under their source layer index and feature id, then writes each one as a new
 * feature with the source feature's attributes and optional info texts. Layers, info field names
 * and geometries are registered first; outPutGeometry then resolves the info fields on the result
 * layers and passes each layer's run of ids to writeGroup. Geometries are held as plain pointers
 * and cloned only when written, so they must stay alive until then. The same pointer joins a
 * geometry to its info texts. A failed field or group does not stop the others, but it turns the
 * final result false.
 */
#include <OverlayOps/geometry/DataGeometryOutput.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <IO/StringConvert.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>
#include <set>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;

namespace {

// Length of an info field the collector adds.
const int kInfoFieldLength = 1024;

// The measure that unique mode compares, or a negative value for kinds that
// are all kept (points, collections and every Z kind).
double uniqueMeasure(Geometries::GeometryType type, const Geometry* geometry)
{
    switch (type) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_MultiLineString:
        return Algorithm::GeometryAlgorithm::cacGeometryLength(geometry);
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        return Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
    default:
        return -1.0;
    }
}

// A UTF-8 text in the code page of a schema; the text itself when the
// schema is UTF-8 or the text has no form in the local code page.
std::string inStoreEncoding(const FeatureSchema* schema, const std::string& text)
{
    if (schema == nullptr || schema->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return text;
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(text.c_str());
    if (converted == nullptr)
        return text;
    // The text is copied out before freeString ends the life of the converter's buffer.
    std::string result(converted);
    IO::StringConvert::freeString(converted);
    return result;
}

std::string storeName(const DataStore* store)
{
    // A null store, a null name and an empty name all end as "(unnamed)", because a null pointer
    // must not reach the string concatenation.
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return std::string("result layer ") + (name != nullptr && *name != '\0' ? name : "(unnamed)");
}

// Destroys the features of a write batch however the batch ends.
struct FeatureBatch {
    // The batch owns these features. Each is added right after its creation, so leaving the scope
    // early still destroys it.
    StoreCore::StoreCoreVectorT<Feature*> features;
    ~FeatureBatch() { clear(); }
    void clear()
    {
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
        // The list is emptied after the destruction because the destructor calls clear again and
        // would otherwise destroy the same features twice.
        features.clear();
    }
};

} // namespace

// One info field of one result layer: its key, its data type and whether it
// existed before (values are then changed) or was added (values are added).
// A field that could not be added has key -1 and receives nothing.
struct DataGeometryOutput::InfoField {
    int key = -1;
    StoreCore::DataType type = StoreCore::DataType_String;
    bool existing = false;
};

DataGeometryOutput::DataGeometryOutput() : m_uniqueGeometryInfo(false) {}

DataGeometryOutput* DataGeometryOutput::create() { return new DataGeometryOutput(); }

void DataGeometryOutput::destroy(DataGeometryOutput*& output)
{
    // The pointer comes by reference so that the caller's own variable becomes null; a further
    // call then deletes a null pointer, which does nothing.
    delete output;
    output = nullptr;
}

void DataGeometryOutput::setSourceLayers(const StoreList& layers)
{
    // Layers are appended to those already set. The position in the list is the sourceLayerIndex
    // that addGeometry expects, so null entries are stored too and keep the later positions right.
    for (DataStore* layer : layers)
        m_sourceLayers.push_back(layer);
}

void DataGeometryOutput::addSourceLayer(DataStore* layer) { m_sourceLayers.push_back(layer); }

void DataGeometryOutput::setResultLayers(const StoreList& layers)
{
    // Appends as well. With two or more result layers, the position matters: the layer at position
    // i receives the geometries of source layer i.
    for (DataStore* layer : layers)
        m_resultLayers.push_back(layer);
}

void DataGeometryOutput::addResultLayer(DataStore* layer) { m_resultLayers.push_back(layer); }

void DataGeometryOutput::addResultInfoField(const char* name)
{
    // A dropped name takes no position, so the j-th info text of a geometry belongs to the j-th
    // name that was kept.
    if (name != nullptr && *name != '\0')
        m_infoFieldNames.push_back(name);
}

void DataGeometryOutput::addGeometry(const Geometry* geometry, int32_t sourceFeatureId, int32_t sourceLayerIndex)
{
    if (geometry == nullptr)
        return;
    // The look-up creates an empty list for a new key, and the branch below fills it at once, so
    // no key is left with an empty list.
    GeometryList& list = m_geometries[GeometryKey(sourceLayerIndex, sourceFeatureId)];
    if (list.empty() || !m_uniqueGeometryInfo) {
        list.push_back(geometry);
        return;
    }
    const Geometries::GeometryType type = list.front()->getGeometryType();
    // In unique mode a feature keeps its largest line or polygon. Areas 4, 9, 9 arriving in that
    // order leave the first 9: it replaces the 4, and the second 9 is not strictly larger.
    const double kept = uniqueMeasure(type, list.front());
    if (kept < 0.0) {
        list.push_back(geometry);
        return;
    }
    // The first geometry's kind decides how both are measured.
    if (uniqueMeasure(type, geometry) > kept)
        list.front() = geometry;
}

void DataGeometryOutput::setGeometryInfo(const Geometry* geometry, const char* info)
{
    // A single info fills the first info field; any further fields get empty texts when the
    // feature is written. A null info is stored as an empty text, since a std::string cannot be
    // built from null.
    if (geometry != nullptr)
        m_geometryInfos.emplace(geometry, std::vector<std::string>{info != nullptr ? info : ""});
}

void DataGeometryOutput::addGeometryInfo(const Geometry* geometry, const std::vector<std::string>& infos)
{
    if (geometry != nullptr)
        m_geometryInfos.emplace(geometry, infos);
}

void DataGeometryOutput::addGeometryInfo(const Geometry* geometry, const std::vector<const char*>& infos)
{
    if (geometry == nullptr)
        return;
    // The texts are copied into strings here, so the caller's character arrays need not outlive
    // the call. A null entry becomes an empty text and keeps its position, which ties it to its
    // field.
    std::vector<std::string> texts;
    texts.reserve(infos.size());
    for (const char* info : infos)
        texts.emplace_back(info != nullptr ? info : "");
    m_geometryInfos.emplace(geometry, std::move(texts));
}

void DataGeometryOutput::clearGeometry()
{
    // Both tables are cleared together because the infos are keyed by geometry address: a later
    // geometry placed at a reused address would otherwise pick up old texts.
    m_geometries.clear();
    m_geometryInfos.clear();
}

void DataGeometryOutput::reset()
{
    // Drops layers, field names and geometries, but leaves the unique mode flag as it is.
    m_sourceLayers.clear();
    m_resultLayers.clear();
    m_infoFieldNames.clear();
    clearGeometry();
}

bool DataGeometryOutput::outPutGeometry()
{
    if (m_sourceLayers.empty())
        return LastError::fail("geometry output", "no source layer was given");
    if (m_resultLayers.empty())
        return LastError::fail("geometry output", "no result layer was given");
    if (m_geometries.empty())
        return LastError::fail("geometry output", "no geometry was collected");

    std::vector<std::vector<InfoField>> fields;
    // This has to come before any writing: adding a field may replace a layer object, and the loop
    // below must read the updated slots and field keys.
    bool complete = resolveInfoFields(fields);

    // The table is ordered by layer index, then feature id: each run of one
    // layer index is one group, its feature ids ascending.
    auto group = m_geometries.begin();
    // Keys (0,3), (0,8) and (2,5) form two groups: layer 0 with the ids 3 and 8, then layer 2 with
    // the id 5.
    while (group != m_geometries.end()) {
        const int32_t layerIndex = group->first.first;
        StoreCore::StoreCoreVectorT<int> ids;
        auto next = group;
        for (; next != m_geometries.end() && next->first.first == layerIndex; ++next)
            ids.push_back(next->first.second);
        // The iterator moves on before the checks below, since their continue statements would
        // otherwise meet the same group again without end.
        group = next;

        if (layerIndex < 0 || static_cast<size_t>(layerIndex) >= m_sourceLayers.size()
            || m_sourceLayers[static_cast<size_t>(layerIndex)] == nullptr)
            continue;
        // A single result layer takes every group. With two result layers, source layer 1 goes to
        // result layer 1, while a group of source layer 2 has no target and is passed over.
        const size_t resultIndex = m_resultLayers.size() < 2 ? 0 : static_cast<size_t>(layerIndex);
        if (resultIndex >= m_resultLayers.size() || m_resultLayers[resultIndex] == nullptr)
            continue;
        if (!writeGroup(layerIndex, ids, fields[resultIndex], m_resultLayers[resultIndex]))
            complete = false;
    }
    return complete;
}

bool DataGeometryOutput::resolveInfoFields(std::vector<std::vector<InfoField>>& fields)
{
    bool complete = true;
    // The outer vector runs parallel to the result layers, null ones included, so outPutGeometry
    // can index both with the same number.
    fields.assign(m_resultLayers.size(), std::vector<InfoField>());
    for (size_t r = 0; r < m_resultLayers.size(); ++r) {
        if (m_resultLayers[r] == nullptr)
            continue;
        for (const std::string& utf8Name : m_infoFieldNames) {
            InfoField field;
            // The layer is read from its slot again for each name, because inserting the field
            // before may have put another object there.
            DataStore* layer = m_resultLayers[r];
            const std::string name = inStoreEncoding(layer->GetFeatureSchema(), utf8Name);
            const FeatureSchema* schema = layer->GetFeatureSchema();
            const int key = schema != nullptr ? schema->GetFieldIndex(name.c_str()) : -1;
            if (key >= 0) {
                field.key = key;
                field.type = schema->GetField(static_cast<uint64_t>(key))->Datatype();
                field.existing = true;
            } else {
                // The description stays owned here and is destroyed at the end of this branch,
                // whether or not the insertion succeeds.
                std::unique_ptr<StoreCore::Field, void (*)(StoreCore::Field*)> created(
                    StoreCore::Field::CreateField(name.c_str(), name.c_str(), StoreCore::DataType_String,
                                                  kInfoFieldLength, 0, nullptr),
                    StoreCore::Field::DestroyField);
                DataStore* before = layer;
                const bool added = StoreTools::DataStoreSchemaModify::dataInsertField(layer, created.get());
                if (layer != before)
                    replaceStore(before, layer);
                // The key is looked up in the schema of the layer as it stands after the
                // insertion; a schema pointer taken earlier may belong to a replaced store.
                const FeatureSchema* again = layer != nullptr ? layer->GetFeatureSchema() : nullptr;
                field.key = added && again != nullptr ? again->GetFieldIndex(name.c_str()) : -1;
                field.type = StoreCore::DataType_String;
                if (field.key < 0) {
                    LastError::addContext(storeName(layer != nullptr ? layer : before) + ": info field \""
                                          + utf8Name + "\" could not be added");
                    complete = false;
                }
            }
            // A field that failed is pushed too, with key -1, so that position j still matches
            // info text j for the fields after it.
            fields[r].push_back(field);
        }
    }
    return complete;
}

// A store object replaced by a schema edit is named by every slot that
// named the old one, so that no slot is left pointing at a released store.
void DataGeometryOutput::replaceStore(DataStore* before, DataStore* after)
{
    for (DataStore*& slot : m_resultLayers)
        if (slot == before)
            slot = after;
    for (DataStore*& slot : m_sourceLayers)
        if (slot == before)
            slot = after;
}

bool DataGeometryOutput::writeGroup(int32_t layerIndex, const StoreCore::StoreCoreVectorT<int>& ids,
                                    const std::vector<InfoField>& fields, DataStore* result)
{
    bool complete = true;
    FeatureSchema* resultSchema = result->GetFeatureSchema();
    const bool textsConverted =
        resultSchema != nullptr && resultSchema->GetStringEncoding() != StoreCore::Encoding_UTF8;
    // The layer's own setting is remembered and put back after the last block. The function has no
    // return in between; an added one would have to restore it as well.
    const bool keepIndex = result->GetUpdateSpatialIndex();
    result->SetUpdateSpatialIndex(false);

    StoreCore::StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(m_sourceLayers[static_cast<size_t>(layerIndex)]);
    reader.setFilterSelection(ids);
    reader.resetReading(false);
    // Remembers the ids already handled, so a feature that the reader delivers twice does not get
    // its geometries written twice.
    std::set<int> written;
    StoreCore::StoreCoreVectorT<int> blockIds;
    FeatureBatch batch;
    while (reader.getNextBlock(blockIds, block)) {
        for (const Feature* source : block) {
            if (source == nullptr || source->GetGeometry() == nullptr || !written.insert(source->FID()).second)
                continue;
            auto found = m_geometries.find(GeometryKey(layerIndex, source->FID()));
            if (found == m_geometries.end())
                continue;
            for (const Geometry* geometry : found->second) {
                // The source's attributes under the result layer's schema;
                // the source geometry is not copied only to be replaced.
                Feature* feature = Feature::CreateFeature(-1, source->TypeName());
                // From here the batch owns the feature, so the continue below needs no clean-up: a
                // feature without infos simply stays in the batch and is written.
                batch.features.push_back(feature);
                feature->SetAttributeMap(source->Attributemap());
                feature->SetFeatureSchema(resultSchema);
                // The collected geometry is const and stays with whoever supplied it, so the
                // feature receives its own clone.
                feature->SetGeometry(geometry->clone(), true);
                auto infos = m_geometryInfos.find(geometry);
                if (infos == m_geometryInfos.end() || fields.empty())
                    continue;
                std::vector<std::string>& texts = infos->second;
                // Missing texts become empty strings, which keeps texts[j] in range for each
                // field. Surplus texts are left unread.
                if (texts.size() < fields.size())
                    texts.resize(fields.size());
                for (size_t j = 0; j < fields.size(); ++j) {
                    if (fields[j].key < 0)
                        continue;
                    const std::string text = textsConverted ? inStoreEncoding(resultSchema, texts[j]) : texts[j];
                    const StoreCore::Variant value =
                        StoreTools::DataStoreStream::getVariantValue(fields[j].type, text.c_str());
                    if (fields[j].existing)
                        feature->ChangeAttribute(fields[j].key, value);
                    else
                        feature->AddAttribute(fields[j].key, value);
                }
            }
        }
        // One insertion covers all features built from a block. If it fails, the batch is still
        // destroyed and the next block is still tried.
        if (!batch.features.empty() && !result->InsertFeature(batch.features)) {
            LastError::addContext(storeName(result) + ": writing the geometries of source layer "
                                  + std::to_string(layerIndex));
            complete = false;
        }
        batch.clear();
    }
    result->SetUpdateSpatialIndex(keepIndex);
    result->ResetReading();
    return complete;
}

} // namespace OverlayOps
} // namespace Vel
