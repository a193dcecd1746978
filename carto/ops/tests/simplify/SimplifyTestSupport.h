#pragma once

// Fixtures of the simplification tests: layers made through the system's
// stores in a private folder (the contour fixtures), read back with OGR.

#include "../contour/ContourTestSupport.h"

#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <Geometries/LinearRing.h>

#include <ogr_api.h>

#include <string>
#include <vector>

namespace CartoOpsTests {

// One feature of a layer read back with OGR.
struct ReadFeature {
    double value = 0.0;  // the "code" field
    int points = 0;      // vertices of every part and ring
    int parts = 0;
    double area = 0.0;
    double length = 0.0;
};

inline int pointsOf(OGRGeometryH geometry)
{
    if (geometry == nullptr)
        return 0;
    const int members = OGR_G_GetGeometryCount(geometry);
    if (members == 0)
        return OGR_G_GetPointCount(geometry);
    int count = 0;
    for (int i = 0; i < members; ++i)
        count += pointsOf(OGR_G_GetGeometryRef(geometry, i));
    return count;
}

inline std::vector<ReadFeature> readFeatures(const std::string& path)
{
    std::vector<ReadFeature> features;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr) << path;
    if (dataset == nullptr)
        return features;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGR_L_ResetReading(layer);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        ReadFeature read;
        const int index = OGR_F_GetFieldIndex(feature, "code");
        read.value = index >= 0 ? OGR_F_GetFieldAsDouble(feature, index) : 0.0;
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry != nullptr) {
            read.points = pointsOf(geometry);
            const OGRwkbGeometryType type = wkbFlatten(OGR_G_GetGeometryType(geometry));
            read.parts = type == wkbMultiLineString || type == wkbMultiPolygon ? OGR_G_GetGeometryCount(geometry) : 1;
            read.area = OGR_G_Area(geometry);
            read.length = OGR_G_Length(geometry);
        }
        features.push_back(read);
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return features;
}

inline Geometries::LinearRing* ring(const std::vector<std::pair<double, double>>& points)
{
    Geometries::LinearRing* result = Geometries::GeometryFactory::createLinearRing();
    for (const auto& point : points)
        result->appendPoint(point.first, point.second);
    return result;
}

// A square of the side with its lower left corner at (x, y).
inline Geometries::Polygon* square(double x, double y, double side)
{
    return Geometries::GeometryFactory::createPolygon(
        ring({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}), true);
}

class SimplifyFolderTest : public ContourFolderTest {
protected:
    // A layer of the geometry type with one "code" field.
    StorePtr layer(const std::string& name, Geometries::GeometryType type)
    {
        SchemaPtr schema = doubleSchema({"code"}, type);
        return createLayer(name, schema.get());
    }
    // A result layer after the source's schema.
    StorePtr resultLike(StoreCore::DataStore* source, const std::string& name)
    {
        return createLayer(name, source->GetFeatureSchema());
    }
    // Releases the layer (so that its file is complete) and reads it back.
    std::vector<ReadFeature> finish(StorePtr& store, const std::string& name)
    {
        store.reset();
        return readFeatures(path(name + ".shp"));
    }
};

} // namespace CartoOpsTests
