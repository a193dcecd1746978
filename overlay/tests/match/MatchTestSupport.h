#pragma once

// Small SQLite layers for the match classes: text fields named as asked, a
// geometry per row; a null value leaves the field without attribute.

#include "../FacadeTestSupport.h"

#include <StoreCore/LastError.h>

#include <vector>

namespace OverlayOpsTests {

struct MatchLayerRow {
    std::vector<const char*> values; // one per field; null: no attribute
    const char* shape;
};

class MatchLayerTest : public FacadeTest {
protected:
    // FEA_UID, the text fields, GEOMETRY; FIDs from 1 in row order. A
    // database holds one encoding: a layer in the data code page goes into a
    // database of its own.
    DataStore* matchTextLayer(const char* name, Geometries::GeometryType type, const std::vector<const char*>& fields,
                              const std::vector<MatchLayerRow>& rows, Encoding encoding = Encoding_UTF8)
    {
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        for (size_t i = 0; i < fields.size(); ++i)
            schema->AddField(i + 1, Field::CreateField(fields[i], "", DataType_String, 20, 0, ""), true);
        schema->AddField(fields.size() + 1, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        schema->SetStringEncoding(encoding);
        DataStore* store = nullptr;
        if (encoding == Encoding_UTF8) {
            store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, true);
        } else {
            store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(DatastoreType_Sqlite,
                (m_folder + "/local.sqlite").c_str(), name, schema.get(), "", SpatialReferenceType_Uknown, true, true);
            if (store != nullptr)
                m_stores.push_back(store);
        }
        EXPECT_TRUE(store == nullptr || store->GetFeatureSchema()->GetStringEncoding() == encoding);
        EXPECT_NE(store, nullptr) << LastError::text();
        if (store == nullptr)
            return nullptr;
        for (const MatchLayerRow& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            for (size_t i = 0; i < row.values.size(); ++i)
                if (row.values[i] != nullptr)
                    feature.AddAttribute(static_cast<int>(i + 1), Variant(row.values[i]));
            feature.SetGeometry(wkt(row.shape).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << row.shape;
        }
        store->ResetReading();
        return store;
    }
};

} // namespace OverlayOpsTests
