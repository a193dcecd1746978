#pragma once

// Fixtures of the attribute operator tests: layers of any fields made from
// rows of WKT and value texts (null for no value), and the texts of one
// field read back.

#include "../polygonselect/PolygonSelectTestSupport.h"

#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <fstream>
#include <string>
#include <vector>

namespace AttributeTests {

using namespace PolygonSelectTests;

struct AttributeField {
    const char* name;
    DataType type;
};

struct AttributeRow {
    std::string wkt;
    std::vector<const char*> values;  // one a field, in order; null for none
};

// The text written for a feature without a value.
constexpr const char* kNoValue = "<none>";

class AttributeTest : public PolygonSelectTest {
protected:
    // A layer (FEA_UID, the fields, GEOMETRY) under a projected reference.
    DataStore* fieldLayer(const char* name, Geometries::GeometryType type, const std::vector<AttributeField>& fields,
        const std::vector<AttributeRow>& rows)
    {
        FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        int key = 1;
        for (const AttributeField& field : fields)
            schema->AddField(key++,
                Field::CreateField(field.name, "", field.type, field.type == DataType_String ? 32 : 16, 0, ""), true);
        schema->AddField(key, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        DataStore* store = sqliteLayer(name, schema, "EPSG:3857", SpatialReferenceType_EPSG, false);
        FeatureSchema::DestroyFeatureSchema(schema);
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return nullptr;
        store->SetUpdateSpatialIndex(false);
        for (const AttributeRow& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            for (std::size_t i = 0; i < row.values.size() && i < fields.size(); ++i)
                if (row.values[i] != nullptr)
                    feature.AddAttribute(static_cast<int>(i) + 1,
                        StoreTools::DataStoreStream::getVariantValue(fields[i].type, row.values[i]));
            if (!row.wkt.empty())
                feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(row.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << row.wkt;
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    // The value texts of the field in FID order (kNoValue for none); empty
    // when the layer has no such field.
    static std::vector<std::string> textsOf(DataStore* store, const char* field)
    {
        std::vector<std::string> texts;
        const int index = store->GetFeatureSchema()->GetFieldIndex(field);
        if (index < 0)
            return texts;
        for (int fid : featureIdsOf(store)) {
            Feature* feature = store->GetFeature(fid);
            if (feature == nullptr)
                continue;
            char* text = feature->Attributemap().find(index)
                ? StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(index))
                : nullptr;
            texts.push_back(text != nullptr ? text : kNoValue);
            StoreTools::DataStoreStream::freeString(text);
            Feature::DestroyFeature(feature);
        }
        return texts;
    }

    static DataType typeOf(DataStore* store, const char* field)
    {
        const int index = store->GetFeatureSchema()->GetFieldIndex(field);
        return index >= 0 ? store->GetFeatureSchema()->GetField(index)->Datatype() : DataType_Invalid;
    }

    // A text file in the test's folder.
    std::string writtenFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

} // namespace AttributeTests
