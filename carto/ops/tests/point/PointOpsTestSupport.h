#pragma once

// Fixtures of the point operator tests: shapefile point layers with a
// "name" and location fields held as texts ("XS", "YS"), numbers ("XD",
// "YD") and integers ("XI", "YI"), line and polygon layers from WKT, and
// layers read back with OGR as a name and a short text per feature.

#include "../geometry/GeometryOpsTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace CartoOpsTests {

struct PointRow {
    const char* name;
    const char* wkt;
    // Location texts (null: unset) and integers.
    const char* xs = nullptr;
    const char* ys = nullptr;
    int xi = 0;
    int yi = 0;
};

class PointFolderTest : public LayerFolderTest {
protected:
    // With moveFields the layer also has Double (16, 3) fields "dx" and "dy".
    StorePtr pointLayer(const std::string& name, const std::vector<PointRow>& rows, bool moveFields = false)
    {
        SchemaPtr schema(StoreCore::FeatureSchema::CreateFeatureSchema("layer"));
        schema->AddField(0, StoreCore::Field::CreateField("FID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FID");
        schema->AddField(1, StoreCore::Field::CreateField("name", "", StoreCore::DataType_String, 20, 0, ""), true);
        schema->AddField(2, StoreCore::Field::CreateField("XS", "", StoreCore::DataType_String, 20, 0, ""), true);
        schema->AddField(3, StoreCore::Field::CreateField("YS", "", StoreCore::DataType_String, 20, 0, ""), true);
        schema->AddField(4, StoreCore::Field::CreateField("XI", "", StoreCore::DataType_Int32, 10, 0, ""), true);
        schema->AddField(5, StoreCore::Field::CreateField("YI", "", StoreCore::DataType_Int32, 10, 0, ""), true);
        uint64_t key = 6;
        if (moveFields) {
            schema->AddField(key++, StoreCore::Field::CreateField("dx", "", StoreCore::DataType_Double, 16, 3, ""), true);
            schema->AddField(key++, StoreCore::Field::CreateField("dy", "", StoreCore::DataType_Double, 16, 3, ""), true);
        }
        schema->AddField(key, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""),
            true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_Point);
        StorePtr store = createLayer(name, schema.get());
        for (const PointRow& row : rows) {
            StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, StoreCore::Variant(row.name));
            if (row.xs != nullptr)
                feature.AddAttribute(2, StoreCore::Variant(row.xs));
            if (row.ys != nullptr)
                feature.AddAttribute(3, StoreCore::Variant(row.ys));
            feature.AddAttribute(4, StoreCore::Variant(static_cast<std::int32_t>(row.xi)));
            feature.AddAttribute(5, StoreCore::Variant(static_cast<std::int32_t>(row.yi)));
            if (row.wkt != nullptr)
                feature.SetGeometry(Vel::GeosBridge::GeometryAlgo::geometryFromWKT(row.wkt), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << StoreCore::LastError::text();
        }
        store->ResetReading();
        return store;
    }

    // A layer of the facades' schema holding the geometries, named "ref".
    StorePtr wktLayer(const std::string& name, Geometries::GeometryType type, const std::vector<const char*>& wkts)
    {
        StorePtr store = namedLayer(name, type);
        for (const char* text : wkts)
            add(store.get(), "ref", 0, Vel::GeosBridge::GeometryAlgo::geometryFromWKT(text));
        store->ResetReading();
        return store;
    }

    // Per feature of the file: its "name" and the texts of the fields
    // ("-" for unset), or its point, joined by spaces.
    std::vector<std::string> pointRead(const std::string& file, const std::vector<const char*>& fields,
        bool withPoint)
    {
        std::vector<std::string> out;
        forEachOgrFeature(path(file), [&](OGRFeatureH feature) {
            std::string text = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "name"));
            for (const char* field : fields) {
                const int index = OGR_F_GetFieldIndex(feature, field);
                text += " ";
                text += index >= 0 && OGR_F_IsFieldSetAndNotNull(feature, index)
                    ? shortNumber(OGR_F_GetFieldAsDouble(feature, index))
                    : "-";
            }
            OGRGeometryH point = OGR_F_GetGeometryRef(feature);
            if (withPoint)
                text += point != nullptr && wkbFlatten(OGR_G_GetGeometryType(point)) == wkbPoint
                    ? " " + shortNumber(OGR_G_GetX(point, 0)) + " " + shortNumber(OGR_G_GetY(point, 0))
                    : " " + geometrySummary(point);
            out.push_back(text);
        });
        return out;
    }
};

} // namespace CartoOpsTests
