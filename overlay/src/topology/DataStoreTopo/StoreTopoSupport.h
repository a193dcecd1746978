#pragma once

// What the source files of DataStoreTopo share: owners for geometries,
// features, topologies and classification texts, a guard that reads a store
// with its attributes ignored (but for the fields asked for) and restores the
// flags, a guard that holds a result store's index updating off, value texts
// and name keys.

#include <OverlayOps/DataStoreExtract.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <IO/StringConvert.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {
namespace StoreTopoSupport {

struct GeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, GeometryDeleter> GeometryHolder;

struct FeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
typedef std::unique_ptr<StoreCore::Feature, FeatureDeleter> FeatureHolder;

struct TopologyDeleter {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyDeleter> TopologyHolder;

// The texts of a classification, released at the end.
struct TextList {
    StoreCore::StoreCoreVectorT<char*> texts;
    TextList() = default;
    TextList(const TextList&) = delete;
    TextList& operator=(const TextList&) = delete;
    ~TextList()
    {
        for (char* text : texts)
            DataStoreExtract::freeString(text);
    }
};

// Switches the store's index updating off while alive; at the end it is
// switched back on and the reading restarts.
class IndexUpdatesOff {
public:
    explicit IndexUpdatesOff(StoreCore::DataStore* store) : m_store(store) { m_store->SetUpdateSpatialIndex(false); }
    ~IndexUpdatesOff()
    {
        m_store->SetUpdateSpatialIndex(true);
        m_store->ResetReading();
    }
    IndexUpdatesOff(const IndexUpdatesOff&) = delete;
    IndexUpdatesOff& operator=(const IndexUpdatesOff&) = delete;

private:
    StoreCore::DataStore* m_store;
};

// The key of a field of the schema, the name converted to the data code page
// unless the schema holds UTF-8; -1 when the schema or the field is missing.
inline int fieldKeyOf(const StoreCore::FeatureSchema* schema, const char* name)
{
    if (schema == nullptr)
        return -1;
    if (name == nullptr)
        name = "";
    if (schema->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return schema->GetFieldIndex(name);
    char* converted = IO::StringConvert::convertUTF8_To_Ascii(name);
    const int key = schema->GetFieldIndex(converted != nullptr ? converted : "");
    IO::StringConvert::freeString(converted);
    return key;
}

// While alive, every attribute of the store's schema is ignored but for the
// fields read through readField; the flags are restored at the end.
class IgnoredAttributes {
public:
    explicit IgnoredAttributes(StoreCore::DataStore* store)
        : m_schema(store != nullptr ? store->GetFeatureSchema() : nullptr)
    {
        if (m_schema == nullptr)
            return;
        m_saved = m_schema->Clone();
        m_schema->SetAttributeIgnored(true);
    }
    ~IgnoredAttributes()
    {
        if (m_saved == nullptr)
            return;
        m_schema->RestoreFieldIgnoreFlagWithClone(m_saved);
        StoreCore::FeatureSchema::DestroyFeatureSchema(m_saved);
    }
    IgnoredAttributes(const IgnoredAttributes&) = delete;
    IgnoredAttributes& operator=(const IgnoredAttributes&) = delete;

    // The key of the field (-1 when missing), now read.
    int readField(const char* name)
    {
        const int key = fieldKeyOf(m_schema, name);
        if (key >= 0)
            if (StoreCore::Field* field = m_schema->GetField(static_cast<std::uint64_t>(key)))
                field->SetIgnored(false);
        return key;
    }

private:
    StoreCore::FeatureSchema* m_schema;
    StoreCore::FeatureSchema* m_saved = nullptr;
};

// The text of a value of the feature; "" for a missing or empty value.
inline std::string valueText(const StoreCore::Feature* feature, int key)
{
    const StoreCore::AttributeMap& values = feature->Attributemap();
    if (!values.find(key))
        return std::string();
    char* text = DataStoreExtract::getVariantString(values.at(key));
    std::string result = text != nullptr ? text : "";
    DataStoreExtract::freeString(text);
    return result;
}

// The texts of the fields joined by ",".
inline std::string nameKeyOf(const StoreCore::Feature* feature, const std::vector<int>& keys)
{
    std::string key;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            key += ',';
        key += valueText(feature, keys[i]);
    }
    return key;
}

// Whether features may be written to the store: it has a connection that
// allows updating.
inline bool allowsUpdate(const StoreCore::DataStore* store)
{
    if (store == nullptr)
        return false;
    const StoreCore::Connection* connection = store->GetConnection();
    return connection != nullptr && connection->GetAccessUpdate();
}

// The store's layer name for messages.
inline std::string storeName(const StoreCore::DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr && *name != '\0' ? std::string("layer ") + name : std::string("a layer");
}

} // namespace StoreTopoSupport
} // namespace OverlayOps
} // namespace Vel
