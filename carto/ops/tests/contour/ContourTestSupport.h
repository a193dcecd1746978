#pragma once

// Fixtures of the contour tests: a private folder per test, small DEMs
// written there with GDAL, line shapefiles read back with OGR, and line
// layers made through the system's own stores.

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace CartoOpsTests {

using namespace Vel;

inline std::string sharedDem(const std::string& name)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/dem/" + name;
}

// A DEM of rows x columns samples (row 0 the northernmost), cells of size
// cell with the top-left corner at (originX, originY).
struct DemGrid {
    int rows = 0;
    int columns = 0;
    std::vector<double> samples;
    double cell = 1.0;
    double originX = 0.0;
    double originY = 0.0;
    bool hasNoData = false;
    double noData = 0.0;
    GDALDataType type = GDT_Float64;

    DemGrid(int r, int c, double value = 0.0) : rows(r), columns(c), samples(static_cast<size_t>(r) * c, value) {}
    double& at(int row, int column) { return samples[static_cast<size_t>(row) * columns + column]; }
    // The grid node of trace row r (counted from the south) and column c.
    std::pair<double, double> node(int traceRow, int column) const
    {
        return {originX + cell / 2 + column * cell, originY - cell / 2 - (rows - 1 - traceRow) * cell};
    }
};

inline void writeDem(const std::string& path, const DemGrid& grid)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), grid.columns, grid.rows, 1, grid.type, nullptr);
    ASSERT_NE(dataset, nullptr);
    double transform[6] = {grid.originX, grid.cell, 0, grid.originY, 0, -grid.cell};
    GDALSetGeoTransform(dataset, transform);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    if (grid.hasNoData)
        GDALSetRasterNoDataValue(band, grid.noData);
    std::vector<double> samples = grid.samples;
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, grid.columns, grid.rows, samples.data(), grid.columns, grid.rows,
                  GDT_Float64, 0, 0),
        CE_None);
    GDALClose(dataset);
}

// The square window of side cells from cell (200, 200) of the DEM file,
// written as a GeoTIFF at target.
inline void cutDemWindow(const std::string& source, const std::string& target, int side)
{
    GDALAllRegister();
    std::string size = std::to_string(side);
    char* argv[] = {const_cast<char*>("-srcwin"), const_cast<char*>("200"), const_cast<char*>("200"), &size[0],
        &size[0], nullptr};
    GDALTranslateOptions* options = GDALTranslateOptionsNew(argv, nullptr);
    GDALDatasetH dataset = GDALOpen(source.c_str(), GA_ReadOnly);
    GDALDatasetH made = GDALTranslate(target.c_str(), dataset, options, nullptr);
    GDALTranslateOptionsFree(options);
    GDALClose(made);
    GDALClose(dataset);
}

// One line of a layer read back with OGR.
struct ReadLine {
    double height = 0.0;
    std::vector<std::pair<double, double>> points;
    bool valid = false;  // GEOS-valid, as OGR tells
    bool closed() const { return points.size() >= 2 && points.front() == points.back(); }
    size_t distinctPoints() const
    {
        std::vector<std::pair<double, double>> sorted = points;
        std::sort(sorted.begin(), sorted.end());
        return static_cast<size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
    }
};

// Every line of the shapefile with the value of the field; a multi-line
// gives one entry per part.
inline std::vector<ReadLine> readLines(const std::string& path, const char* field = "height")
{
    std::vector<ReadLine> lines;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr) << path;
    if (dataset == nullptr)
        return lines;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGR_L_ResetReading(layer);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        const int index = OGR_F_GetFieldIndex(feature, field);
        const double height = index >= 0 ? OGR_F_GetFieldAsDouble(feature, index) : 0.0;
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        std::vector<OGRGeometryH> parts;
        if (geometry != nullptr && OGR_G_GetGeometryCount(geometry) > 0
            && wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbMultiLineString) {
            for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
                parts.push_back(OGR_G_GetGeometryRef(geometry, i));
        } else if (geometry != nullptr) {
            parts.push_back(geometry);
        }
        for (OGRGeometryH part : parts) {
            ReadLine line;
            line.height = height;
            line.valid = OGR_G_IsValid(part) != 0;
            for (int i = 0; i < OGR_G_GetPointCount(part); ++i)
                line.points.emplace_back(OGR_G_GetX(part, i), OGR_G_GetY(part, i));
            lines.push_back(line);
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return lines;
}

struct StoreReleaser {
    void operator()(StoreCore::DataStore* store) const
    {
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
};
using StorePtr = std::unique_ptr<StoreCore::DataStore, StoreReleaser>;

struct SchemaDeleter {
    void operator()(StoreCore::FeatureSchema* schema) const { StoreCore::FeatureSchema::DestroyFeatureSchema(schema); }
};
using SchemaPtr = std::unique_ptr<StoreCore::FeatureSchema, SchemaDeleter>;

// FID, one Double field per name (or a Double "dist" for districts), the
// geometry; of the given type.
inline SchemaPtr doubleSchema(const std::vector<std::string>& fields, Geometries::GeometryType type)
{
    SchemaPtr schema(StoreCore::FeatureSchema::CreateFeatureSchema("layer"));
    schema->AddField(0, StoreCore::Field::CreateField("FID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FID");
    int position = 1;
    for (const std::string& name : fields)
        schema->AddField(position++,
            StoreCore::Field::CreateField(name.c_str(), "", StoreCore::DataType_Double, 16, 3, ""), true);
    schema->AddField(position, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""),
        true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(type);
    return schema;
}

// A private folder per test, removed afterwards.
class ContourFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "contour-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string path(const std::string& name) const { return m_folder + "/" + name; }

    // A copy of a shared DEM in the private folder (GDAL may write an
    // ".aux.xml" beside what it opens); empty when the shared data is
    // missing.
    std::string copyDem(const std::string& name)
    {
        const std::string source = sharedDem(name);
        if (!std::filesystem::exists(source))
            return std::string();
        const std::string target = path(name);
        std::filesystem::copy_file(source, target);
        return target;
    }

    // A new shapefile layer of the schema, released when the pointer goes.
    StorePtr createLayer(const std::string& name, StoreCore::FeatureSchema* schema)
    {
        const std::string file = path(name + ".shp");
        return StorePtr(OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP,
            file.c_str(), name.c_str(), schema, "", StoreCore::SpatialReferenceType_Uknown, true, false));
    }

    // Adds a feature with the values (fields 1, 2, ...) and geometry.
    static void addFeature(StoreCore::DataStore* store, const std::vector<double>& values,
        Geometries::Geometry* geometry)
    {
        StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
        for (size_t i = 0; i < values.size(); ++i)
            feature.AddAttribute(static_cast<int>(i) + 1, StoreCore::Variant(values[i]));
        feature.SetGeometry(geometry, true);
        ASSERT_GE(store->InsertFeature(&feature), 0);
    }

    static Geometries::LineString* line(const std::vector<std::pair<double, double>>& points)
    {
        Geometries::LineString* result = Geometries::GeometryFactory::createLineString();
        for (const auto& point : points)
            result->appendPoint(point.first, point.second);
        return result;
    }

    std::string m_folder;
};

#define SKIP_WITHOUT(path)                                                                                          \
    if ((path).empty())                                                                                              \
    GTEST_SKIP() << "shared data missing"

} // namespace CartoOpsTests
