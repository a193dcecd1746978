#pragma once

// Fixtures of the entity match tests: shapefile layers with one text field
// "name" made in a private folder, features placed by a builder, and the
// layers read back with OGR by their "name" values.

#include "../simplify/SimplifyTestSupport.h"

#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>

#include <set>
#include <string>
#include <vector>

namespace CartoOpsTests {

inline SchemaPtr matchTextSchema(Geometries::GeometryType type)
{
    SchemaPtr schema(StoreCore::FeatureSchema::CreateFeatureSchema("layer"));
    schema->AddField(0, StoreCore::Field::CreateField("FID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FID");
    schema->AddField(1, StoreCore::Field::CreateField("name", "", StoreCore::DataType_String, 40, 0, ""), true);
    schema->AddField(2, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(type);
    return schema;
}

// One layer read back: the "name" of each feature, and of the given
// text field when asked.
struct MatchReadLayer {
    std::multiset<std::string> names;
    std::vector<std::pair<std::string, std::string>> fieldByName;  // (name, field value)
    std::vector<std::pair<std::string, double>> areaByName;
    bool hasField = false;
};

inline MatchReadLayer matchReadLayer(const std::string& path, const char* field = nullptr)
{
    MatchReadLayer read;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr) << path;
    if (dataset == nullptr)
        return read;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    const int fieldIndex = field != nullptr ? OGR_FD_GetFieldIndex(definition, field) : -1;
    read.hasField = fieldIndex >= 0;
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        const std::string name = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "name"));
        read.names.insert(name);
        if (fieldIndex >= 0)
            read.fieldByName.emplace_back(name, OGR_F_GetFieldAsString(feature, fieldIndex));
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        const bool surface = geometry != nullptr && OGR_G_GetDimension(geometry) == 2;
        read.areaByName.emplace_back(name, surface ? OGR_G_Area(geometry) : -1.0);
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return read;
}

class MatchFolderTest : public SimplifyFolderTest {
protected:
    StorePtr textLayer(const std::string& name, Geometries::GeometryType type)
    {
        SchemaPtr schema = matchTextSchema(type);
        return createLayer(name, schema.get());
    }
    // Adds the feature (a null geometry makes one without) and gives its FID.
    static int add(StoreCore::DataStore* store, const std::string& name, Geometries::Geometry* geometry)
    {
        StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
        feature.AddAttribute(1, StoreCore::Variant(name.c_str()));
        if (geometry != nullptr)
            feature.SetGeometry(geometry, true);
        return store->InsertFeature(&feature);
    }
    static Geometries::Point* point(double x, double y)
    {
        return Geometries::GeometryFactory::createPoint(x, y);
    }
    // Releases the layer and reads it back.
    MatchReadLayer finishLayer(StorePtr& store, const std::string& name, const char* field = nullptr)
    {
        store.reset();
        return matchReadLayer(path(name + ".shp"), field);
    }
    // The layer opened again, writable or not.
    StorePtr reopen(const std::string& name, bool update)
    {
        return StorePtr(OverlayOps::DataStoreImport::importDataStore(path(name + ".shp").c_str(), name.c_str(),
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, update));
    }
};

} // namespace CartoOpsTests
