#pragma once

// Fixtures of the layer facade tests: shapefile layers with a Double "LEN"
// and a String "name" field in a private folder, features placed by a
// builder, copies of the shared real layers (whole, or their first features
// meeting a condition), and layers read back with OGR.

#include "../simplify/SimplifyTestSupport.h"

#include <Geometries/Point.h>

#include <cpl_string.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace CartoOpsTests {

inline SchemaPtr layerTestSchema(Geometries::GeometryType type, const char* textField = "name")
{
    SchemaPtr schema(StoreCore::FeatureSchema::CreateFeatureSchema("layer"));
    schema->AddField(0, StoreCore::Field::CreateField("FID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FID");
    schema->AddField(1, StoreCore::Field::CreateField("LEN", "", StoreCore::DataType_Double, 16, 3, ""), true);
    schema->AddField(2, StoreCore::Field::CreateField(textField, "", StoreCore::DataType_String, 40, 0, ""), true);
    schema->AddField(3, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(type);
    return schema;
}

// A list of texts (names, values) as the facades take them.
inline StoreCore::StoreCoreVectorT<const char*> texts(std::initializer_list<const char*> values)
{
    StoreCore::StoreCoreVectorT<const char*> list;
    for (const char* v : values)
        list.push_back(v);
    return list;
}

// One layer read back with OGR: its geometry type, the "name" of each
// feature in file order and the field names.
struct LayerRead {
    bool opened = false;
    OGRwkbGeometryType type = wkbUnknown;
    std::vector<std::string> names;
    std::vector<std::string> fields;
    std::vector<OGRFieldType> fieldTypes;
    std::vector<int> fieldWidths;
};

inline LayerRead readLayer(const std::string& path)
{
    LayerRead read;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return read;
    read.opened = true;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    read.type = wkbFlatten(OGR_FD_GetGeomType(definition));
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
        OGRFieldDefnH field = OGR_FD_GetFieldDefn(definition, i);
        read.fields.push_back(OGR_Fld_GetNameRef(field));
        read.fieldTypes.push_back(OGR_Fld_GetType(field));
        read.fieldWidths.push_back(OGR_Fld_GetWidth(field));
    }
    const int nameIndex = OGR_FD_GetFieldIndex(definition, "name");
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        read.names.push_back(nameIndex >= 0 ? OGR_F_GetFieldAsString(feature, nameIndex) : "");
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return read;
}

// Whether ogrinfo opens every shapefile of the folder (and is there to ask).
inline bool shapefilesOpenInOgrinfo(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".shp")
            continue;
        const std::string command = "ogrinfo -ro -so '" + entry.path().string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "ogrinfo does not open " << entry.path();
            return false;
        }
    }
    return true;
}

class LayerFolderTest : public SimplifyFolderTest {
protected:
    StorePtr namedLayer(const std::string& name, Geometries::GeometryType type)
    {
        SchemaPtr schema = layerTestSchema(type);
        return createLayer(name, schema.get());
    }
    // Adds the feature (a null geometry makes one without) and gives its FID.
    static int add(StoreCore::DataStore* store, const std::string& name, double len, Geometries::Geometry* geometry)
    {
        StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
        feature.AddAttribute(1, StoreCore::Variant(len));
        feature.AddAttribute(2, StoreCore::Variant(name.c_str()));
        if (geometry != nullptr)
            feature.SetGeometry(geometry, true);
        return store->InsertFeature(&feature);
    }
    StorePtr reopen(const std::string& file, bool update)
    {
        const std::string stem = std::filesystem::path(file).stem().string();
        return StorePtr(OverlayOps::DataStoreImport::importDataStore(path(file).c_str(), stem.c_str(),
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, update));
    }
    // A copy of the shared layer in the private folder; its path, or empty
    // when the data are missing.
    std::string copyShared(const std::string& set, const std::string& layer, const std::string& as = "")
    {
        const std::filesystem::path from = std::filesystem::path(VEL_SHARED_DATA_DIR) / set;
        const std::string name = as.empty() ? layer : as;
        if (!std::filesystem::exists(from / (layer + ".shp")))
            return std::string();
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            if (std::filesystem::exists(from / (layer + ext)))
                std::filesystem::copy_file(from / (layer + ext), path(name + ext));
        return path(name + ".shp");
    }
    // The first count features of the shared layer (of those meeting the
    // condition when one is given), written with OGR under its name or as.
    std::string copySharedHead(const std::string& set, const std::string& layer, long long count,
        const char* where = nullptr, const std::string& as = "")
    {
        const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/" + set + "/" + layer + ".shp";
        GDALAllRegister();
        GDALDatasetH in = GDALOpenEx(from.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (in == nullptr)
            return std::string();
        OGRLayerH source = GDALDatasetGetLayer(in, 0);
        if (where != nullptr)
            OGR_L_SetAttributeFilter(source, where);
        const std::string to = path((as.empty() ? layer : as) + ".shp");
        GDALDatasetH out =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), to.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        char** options = CSLSetNameValue(nullptr, "ENCODING", "UTF-8");
        OGRLayerH target = GDALDatasetCreateLayer(out, layer.c_str(), OGR_L_GetSpatialRef(source),
            OGR_L_GetGeomType(source), options);
        CSLDestroy(options);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(source);
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
            EXPECT_EQ(OGRERR_NONE, OGR_L_CreateField(target, OGR_FD_GetFieldDefn(definition, i), TRUE));
        long long written = 0;
        while (written < count) {
            OGRFeatureH feature = OGR_L_GetNextFeature(source);
            if (feature == nullptr)
                break;
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(target));
            OGR_F_SetFrom(copy, feature, TRUE);
            EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(target, copy));
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
            ++written;
        }
        GDALClose(out);
        GDALClose(in);
        return to;
    }
    // The files of the private folder.
    std::vector<std::string> folderFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

} // namespace CartoOpsTests
