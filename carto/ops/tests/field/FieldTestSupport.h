#pragma once

// Fixtures of the schema and field operator tests: small layers (shapefile
// or SQLite/GeoPackage) in a private provider folder, built from a list of
// field definitions and rows of value texts, each row a point feature (or
// one without geometry); values read back through the store and through
// OGR, and whether ogrinfo opens a file.

#include "../../../../overlay/tests/OverlayTestSupport.h"

#include <IO/StringConvert.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <ogr_api.h>
#include <gdal.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace FieldOpsTests {

using namespace OverlayTestSupport;

struct FieldDef {
    const char* name;
    DataType type;
    int width;
    int precision;
};

// One feature: its value texts in field order (null: unset) and whether it
// has a geometry (a point at its row number).
struct FieldRow {
    std::vector<const char*> values;
    bool geometry = true;
};

enum class FieldLayerKind { Shapefile, GeoPackage };

inline const char* fieldLayerKindName(FieldLayerKind kind)
{
    return kind == FieldLayerKind::Shapefile ? "shapefile" : "geopackage";
}

inline FeatureSchema* fieldSchema(const std::vector<FieldDef>& fields, Encoding encoding)
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("layer");
    schema->SetStringEncoding(encoding);
    schema->AddField(0, Field::CreateField("FID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FID");
    uint64_t key = 1;
    for (const FieldDef& field : fields)
        schema->AddField(key++, Field::CreateField(field.name, "", field.type, field.width, field.precision, ""), true);
    schema->AddField(key, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_Point);
    return schema;
}

// A UTF-8 text in the local code page (GBK); "" when it has no form there.
inline std::string localCodePageText(const char* utf8)
{
    char* local = IO::StringConvert::convertUTF8_To_Ascii(utf8);
    std::string text = local != nullptr ? local : "";
    IO::StringConvert::freeString(local);
    return text;
}

// The text of a value ("" for none).
inline std::string fieldValueText(const Variant& value)
{
    char* text = StoreTools::DataStoreStream::getVariantString(value);
    std::string out = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return out;
}

class FieldLayerTest : public ProviderFolderTest {
protected:
    FieldLayerTest() : ProviderFolderTest("fieldops", true) {}

    std::string layerPath(FieldLayerKind kind, const std::string& name) const
    {
        return kind == FieldLayerKind::Shapefile ? m_folder + "/" + name + ".shp" : m_folder + "/data.sqlite";
    }

    // A new layer holding the rows, released at the end of the test (or
    // earlier through releaseLayer).
    DataStore* fieldLayer(FieldLayerKind kind, const std::string& name, const std::vector<FieldDef>& fields,
        const std::vector<FieldRow>& rows, Encoding encoding = Encoding_UTF8)
    {
        std::unique_ptr<FeatureSchema> schema(fieldSchema(fields, encoding));
        DataStore* store = nullptr;
        if (kind == FieldLayerKind::GeoPackage) {
            store = sqliteLayer(name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, false);
        } else {
            store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(DatastoreType_SHP,
                layerPath(kind, name).c_str(), name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, true,
                false);
            if (store != nullptr)
                m_stores.push_back(store);
        }
        EXPECT_NE(nullptr, store) << name << ": " << LastError::text();
        if (store == nullptr)
            return nullptr;
        addRows(store, rows);
        return store;
    }

    static void addRows(DataStore* store, const std::vector<FieldRow>& rows)
    {
        FeatureSchema* schema = store->GetFeatureSchema();
        double x = 0;
        for (const FieldRow& row : rows) {
            Feature feature(-1, "", schema);
            for (size_t i = 0; i < row.values.size(); ++i) {
                if (row.values[i] == nullptr)
                    continue;
                const int key = static_cast<int>(i) + 1;
                feature.AddAttribute(key, StoreTools::DataStoreStream::getVariantValue(
                    schema->GetField(static_cast<uint64_t>(key))->Datatype(), row.values[i]));
            }
            if (row.geometry)
                feature.SetGeometry(Geometries::GeometryFactory::createPoint(x, 0.0), true);
            x += 1;
            EXPECT_GE(store->InsertFeature(&feature), 0) << LastError::text();
        }
        store->ResetReading();
    }

    // Releases a layer of the test early (its files complete); the pointer
    // is cleared.
    void releaseLayer(DataStore*& store)
    {
        for (DataStore*& held : m_stores)
            if (held == store)
                held = nullptr;
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        store = nullptr;
    }

    // A store replaced by a schema change takes the place of the one held.
    void holdInstead(DataStore* held, DataStore* replacement)
    {
        for (DataStore*& store : m_stores)
            if (store == held)
                store = replacement;
    }

    // The texts of the field (by its name in the schema) of every feature,
    // in FID order; "-" for a feature without the value.
    static std::vector<std::string> valuesOf(DataStore* store, const char* field)
    {
        std::vector<std::string> out;
        const int key = store->GetFeatureSchema()->GetFieldIndex(field);
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const AttributeMap& values = feature->Attributemap();
            const std::string text = key >= 0 && values.find(key) ? fieldValueText(values.at(key)) : "";
            out.push_back(text.empty() ? "-" : text);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }

    // The attribute field names of the store's schema, in key order.
    static std::vector<std::string> fieldNamesOf(DataStore* store)
    {
        std::vector<std::string> names;
        const FeatureSchema* schema = store->GetFeatureSchema();
        for (uint64_t key = 0; key <= schema->GetMaxKey(); ++key) {
            const Field* field = schema->GetField(key);
            if (field == nullptr || field->Datatype() == DataType_Geometry
                || Field::StringEqual(field->Name(), schema->GetFIDColumn()))
                continue;
            names.push_back(field->Name());
        }
        return names;
    }
};

// Whether ogrinfo opens the file (and lists its layers' summaries).
inline bool opensInOgrinfo(const std::string& path)
{
    const std::string command = "ogrinfo -ro -so -al '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// One layer of a file read with OGR: per field name its width and its
// values in feature order.
struct OgrLayerRead {
    bool opened = false;
    std::vector<std::string> fields;
    std::map<std::string, int> widths;
    std::map<std::string, OGRFieldType> types;
    std::map<std::string, std::vector<std::string>> values;
    long long features = 0;
};

inline OgrLayerRead readOgrLayer(const std::string& path, const char* layerName = nullptr)
{
    OgrLayerRead read;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return read;
    OGRLayerH layer = layerName != nullptr ? GDALDatasetGetLayerByName(dataset, layerName)
                                           : GDALDatasetGetLayer(dataset, 0);
    if (layer == nullptr) {
        GDALClose(dataset);
        return read;
    }
    read.opened = true;
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
        OGRFieldDefnH field = OGR_FD_GetFieldDefn(definition, i);
        const std::string name = OGR_Fld_GetNameRef(field);
        read.fields.push_back(name);
        read.widths[name] = OGR_Fld_GetWidth(field);
        read.types[name] = OGR_Fld_GetType(field);
    }
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        ++read.features;
        for (int i = 0; i < static_cast<int>(read.fields.size()); ++i)
            read.values[read.fields[static_cast<size_t>(i)]].push_back(
                OGR_F_IsFieldSetAndNotNull(feature, i) ? OGR_F_GetFieldAsString(feature, i) : "-");
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return read;
}

} // namespace FieldOpsTests
