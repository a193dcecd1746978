#pragma once

// SQLite layers of any fields for the DataStoreEdit tests: every value given
// as text and made into its field's type, every geometry from WKT; and the
// values of a field read back by ascending feature id.

#include "../OverlayTestSupport.h"

#include <OverlayOps/fusion/FusionValues.h>

#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreTools/DataStoreStream.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace EditTestSupport {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;

using Names = StoreCoreVectorT<const char*>;
using Ids = StoreCoreVectorT<int>;

inline Names names(std::initializer_list<const char*> texts)
{
    Names list;
    for (const char* text : texts)
        list.push_back(text);
    return list;
}

inline Ids idList(std::initializer_list<int> values)
{
    Ids list;
    for (int id : values)
        list.push_back(id);
    return list;
}

inline Ids idRange(int first, int last)
{
    Ids list;
    for (int id = first; id <= last; ++id)
        list.push_back(id);
    return list;
}

struct FieldSpec {
    std::string name; // UTF-8; stored in the layer's encoding
    DataType type;
};

// One feature: its geometry and the texts of its values, field by field (a
// missing entry leaves the feature without that value).
struct Row {
    std::string geometry;
    std::vector<std::optional<std::string>> values;
};

class EditTest : public ProviderFolderTest {
protected:
    explicit EditTest(const char* prefix = "overlayedit") : ProviderFolderTest(prefix, true) {}

    // A new layer in data.sqlite: FEA_UID, then the fields with keys 1, 2,
    // ..., then GEOMETRY. Feature ids run from 1 in row order.
    DataStore* layer(const char* name, Geometries::GeometryType type, const std::vector<FieldSpec>& fields,
                     const std::vector<Row>& rows, Encoding encoding = Encoding_UTF8)
    {
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->SetStringEncoding(encoding);
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string local = OverlayOps::stringFromUTF8(fields[i].name.c_str(), encoding);
            const bool text = fields[i].type == DataType_String;
            schema->AddField(static_cast<int>(i + 1),
                             Field::CreateField(local.c_str(), "", fields[i].type, text ? 80 : 18, text ? 0 : 6, ""),
                             true);
        }
        const int geometryKey = static_cast<int>(fields.size() + 1);
        schema->AddField(geometryKey, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr);
        if (store == nullptr)
            return nullptr;
        std::vector<Feature*> features;
        for (const Row& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            for (size_t i = 0; i < row.values.size() && i < fields.size(); ++i) {
                if (row.values[i])
                    feature.AddAttribute(static_cast<int>(i + 1), StoreTools::DataStoreStream::getVariantValue(
                                                                        fields[i].type, row.values[i]->c_str()));
            }
            feature.SetGeometry(wkt(row.geometry).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return store;
    }

    // The same layer opened again without update access.
    DataStore* readOnly(const char* name)
    {
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/data.sqlite;" + name).c_str(), false, false, DatastoreType_Sqlite, Encoding_UTF8));
        EXPECT_NE(store, nullptr);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The texts of the field (UTF-8 name) of every feature by ascending id;
    // "-" for a feature without a value there.
    static std::vector<std::string> column(DataStore* store, const char* fieldName)
    {
        const FeatureSchema* schema = store->GetFeatureSchema();
        const int key = schema->GetFieldIndex(
            OverlayOps::stringFromUTF8(fieldName, schema->GetStringEncoding()).c_str());
        EXPECT_GE(key, 0) << fieldName;
        std::map<int, std::string> byId;
        store->SetAttributeFilter(nullptr);
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const AttributeMap& attributes = feature->Attributemap();
            byId[feature->FID()] = key >= 0 && attributes.find(key)
                                       ? OverlayOps::stringToUTF8(OverlayOps::variantToString(attributes.at(key)).c_str(),
                                                                  schema->GetStringEncoding())
                                       : std::string("-");
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        std::vector<std::string> values;
        for (const auto& entry : byId)
            values.push_back(entry.second);
        return values;
    }
};

using Texts = std::vector<std::string>;

} // namespace EditTestSupport
