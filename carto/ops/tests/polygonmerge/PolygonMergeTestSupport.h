#pragma once

// Fixtures of the polygon merging tests: squares and rectangles as WKT, the
// features of a result layer read back with their geometry type, area and
// CODE and NAME values, and a list of FIDs as a text.

#include "../OperatorTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryCollection.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace PolygonMergeTests {

using namespace CartoOperatorTests;

// The axis-parallel rectangle from (x, y) of width w and height h.
inline std::string rectangleWkt(double x, double y, double w, double h)
{
    char text[256];
    std::snprintf(text, sizeof text, "POLYGON ((%.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g))", x,
                  y, x + w, y, x + w, y + h, x, y + h, x, y);
    return text;
}

inline std::string squareWkt(double x, double y, double side = 10)
{
    return rectangleWkt(x, y, side, side);
}

struct WrittenFeature {
    int type = 0;
    double area = 0;
    int code = 0;
    std::string name;
    std::string wkt;
    int parts = 0;
};

// Every feature of the store with a geometry, ordered by CODE then area.
inline std::vector<WrittenFeature> writtenFeatures(DataStore* store, int codeField = 1, int nameField = 2)
{
    std::vector<WrittenFeature> out;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        if (const Geometries::Geometry* geometry = feature->GetGeometry()) {
            WrittenFeature entry;
            entry.type = geometry->getGeometryType();
            entry.area = Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
            const AttributeMap& values = feature->Attributemap();
            if (codeField >= 0 && values.find(codeField))
                entry.code = values.at(codeField).toInt32();
            if (nameField >= 0 && values.find(nameField) && values.at(nameField).type() == DataType_String) {
                const char* text = values.at(nameField).toString();
                entry.name = text != nullptr ? text : "";
            }
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(geometry);
            entry.wkt = text != nullptr ? text : "";
            GeosBridge::GeometryAlgo::freeBuffer(text);
            if (const auto* collection = dynamic_cast<const Geometries::GeometryCollection*>(geometry))
                entry.parts = static_cast<int>(collection->getCount());
            else
                entry.parts = 1;
            out.push_back(entry);
        }
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    std::sort(out.begin(), out.end(), [](const WrittenFeature& a, const WrittenFeature& b) {
        return a.code != b.code ? a.code < b.code : a.area < b.area;
    });
    return out;
}

// The texts of a field by FID.
inline std::map<int, std::string> fieldTextsByFid(DataStore* store, const char* field)
{
    std::map<int, std::string> texts;
    const int index = store->GetFeatureSchema()->GetFieldIndex(field);
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const char* text = index >= 0 && feature->Attributemap().find(index)
                               ? feature->Attributemap().at(index).toString()
                               : nullptr;
        texts[feature->FID()] = text != nullptr ? text : "";
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return texts;
}

// The same texts, sorted.
inline std::vector<std::string> sortedFieldTexts(DataStore* store, const char* field)
{
    std::vector<std::string> texts;
    for (const auto& entry : fieldTextsByFid(store, field))
        texts.push_back(entry.second);
    std::sort(texts.begin(), texts.end());
    return texts;
}

struct NamedFeature {
    std::string wkt;
    int code = 0;
    std::string name;
};

class PolygonMergeTest : public TopoOpsTest {
protected:
    // A SQLite layer whose features carry the NAME texts given.
    DataStore* namedLayer(const char* layer, Geometries::GeometryType type, const std::vector<NamedFeature>& features)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = sqliteLayer(layer, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr) << layer;
        if (store == nullptr)
            return nullptr;
        store->SetUpdateSpatialIndex(false);
        for (const NamedFeature& entry : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(entry.code));
            feature.AddAttribute(2, Variant(entry.name.c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(entry.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << entry.wkt;
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    // An empty shapefile of the CODE and NAME schema in the test's folder:
    // several outputs written in one run each have a file of their own.
    DataStore* shapefileResult(const std::string& layer, Geometries::GeometryType type)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_folder + "/" + layer + ".shp").c_str(), layer.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        EXPECT_NE(store, nullptr) << layer;
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // A shapefile of the CODE and NAME schema written and closed again: the
    // input of a path form. Its path; empty when it cannot be made.
    std::string shapefileOf(const std::string& layer, Geometries::GeometryType type,
                            const std::vector<NamedFeature>& features)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        const std::string path = m_folder + "/" + layer + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), layer.c_str(), schema.get(), "", SpatialReferenceType_Uknown, true, false);
        EXPECT_NE(store, nullptr) << layer;
        if (store == nullptr)
            return "";
        for (const NamedFeature& entry : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(entry.code));
            feature.AddAttribute(2, Variant(entry.name.c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(entry.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << entry.wkt;
        }
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        return path;
    }

    DataStore* polygons(const char* name, const std::vector<TopoOpsFeature>& features)
    {
        return layerOf(name, Geometries::GeometryType_Polygon, features);
    }
    DataStore* polygonResult(const char* name) { return resultLayer(name, Geometries::GeometryType_Polygon); }
};

} // namespace PolygonMergeTests
