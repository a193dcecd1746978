/*
 * Checks DataFusion's summary numbers and per-feature measures on a real parcel shapefile against
 * outside references: SQL aggregates run through ogrinfo, and areas and rings obtained through
 * GeosBridge and the geometry classes. The tests take their layer from parcels(), which copies the
 * shapefile into the test folder, and they skip when it gives null. The first test only reads the
 * layer and compares it with parsed command output. The second adds two fields, has dataMeasure
 * fill them, and then walks the features to compare the stored values with the geometry.
 */
#include "../edit/EditTestSupport.h"

#include <OverlayOps/DataSchemaModify.h>
#include <OverlayOps/fusion/DataFusion.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataFusion;

class DataFusionStatisticsRealDataTest : public EditTest {
protected:
    DataFusionStatisticsRealDataTest() : EditTest("overlayfusionstats-real") {}

    // A writable copy of the parcels, or null (the test is then skipped).
    DataStore* parcels()
    {
        const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz";
        if (!m_haveShapefiles || !std::filesystem::exists(data / "parcely.shp"))
            return nullptr;
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
            const std::filesystem::path to = std::filesystem::path(m_folder) / (std::string("parcely") + extension);
            std::filesystem::copy_file(data / (std::string("parcely") + extension), to);
            // Where copy_file carries the source's mode over, a read-only data set would give
            // read-only copies, and ParcelMeasuresMatchGeos has to add columns to them.
            std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/parcely.shp").c_str(), true, false, DatastoreType_SHP, Encoding_ASCII));
        // A failed load is not pushed, so after a non-null return m_stores.back() is this store;
        // ParcelMeasuresMatchGeos depends on that.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }
};

// The minimum, maximum and mean of the parcel areas are those GDAL's SQLite
// dialect computes over the same file.
TEST_F(DataFusionStatisticsRealDataTest, ParcelAreaSummaryMatchesGdal)
{
    DataStore* store = parcels();
    if (store == nullptr)
        GTEST_SKIP() << "parcel data or the shapefile provider missing";
    // The aliases mn, mx and av are the labels the loop below looks for. 2>&1 brings the error
    // output into the report, so the skip message can show why no numbers came.
    const std::string report = commandOutput(
        "ogrinfo -ro -q -dialect SQLite -sql \"SELECT MIN(VymeraParc) AS mn, MAX(VymeraParc) AS mx, "
        "AVG(VymeraParc) AS av FROM parcely\" '" + m_folder + "/parcely.shp' 2>&1");
    // NaN marks a number that has not turned up. One still NaN after the loop means the query gave
    // no usable answer.
    double expected[3] = {NAN, NAN, NAN};
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string::size_type equals = line.find(" = ");
        if (equals == std::string::npos)
            continue;
        // The number starts after the three characters of " = ", so "  mn (Real) = 12.5" gives
        // 12.5. The conversion runs before the label is checked, so the query must return numeric
        // columns only.
        const double value = std::stod(line.substr(equals + 3));
        if (line.find("  mn (") == 0)
            expected[0] = value;
        else if (line.find("  mx (") == 0)
            expected[1] = value;
        else if (line.find("  av (") == 0)
            expected[2] = value;
    }
    if (std::isnan(expected[0]) || std::isnan(expected[1]) || std::isnan(expected[2]))
        GTEST_SKIP() << "ogrinfo missing or without the SQLite dialect: " << report;
    StoreCoreVectorT<double> out;
    // Mask 0x07 joins the bits 0x01, 0x02 and 0x04, and the results come in bit order: minimum,
    // maximum, mean.
    ASSERT_TRUE(DataFusion::dataStatistics(store, "VymeraParc", 0x07, out));
    ASSERT_EQ(out.size(), 3u);
    // Minimum and maximum are values picked from the data, so they must match exactly. The mean
    // depends on the order and rounding of the sum, so it gets a relative tolerance.
    EXPECT_EQ(out[0], expected[0]);
    EXPECT_EQ(out[1], expected[1]);
    EXPECT_NEAR(out[2], expected[2], std::fabs(expected[2]) * 1e-12);
}

// Each parcel's area is the one GEOS gives and its vertex count that of its
// exterior ring.
TEST_F(DataFusionStatisticsRealDataTest, ParcelMeasuresMatchGeos)
{
    DataStore* store = parcels();
    if (store == nullptr)
        GTEST_SKIP() << "parcel data or the shapefile provider missing";
    // This refers to the vector's own slot, so a pointer replaced through it is replaced in
    // m_stores too. The local store is not used after this.
    DataStore*& held = m_stores.back();
    Field area("AREA", "", DataType_Double, 24, 6, "");
    Field points("NPTS", "", DataType_Int32, 9, 0, "");
    ASSERT_TRUE(OverlayOps::DataSchemaModify::dataInsertField(held, &area));
    ASSERT_TRUE(OverlayOps::DataSchemaModify::dataInsertField(held, &points));
    ASSERT_TRUE(DataFusion::dataMeasure(held, nullptr, "AREA", nullptr, nullptr, nullptr, nullptr, "NPTS", false));

    const FeatureSchema* schema = held->GetFeatureSchema();
    // The keys are looked up after both inserts, because the inserts change the schema.
    const int areaKey = schema->GetFieldIndex("AREA");
    const int pointsKey = schema->GetFieldIndex("NPTS");
    size_t polygons = 0;
    held->ResetReading();
    while (Feature* feature = held->GetNextFeature()) {
        const Geometries::Geometry* geometry = feature->GetGeometry();
        ASSERT_NE(geometry, nullptr);
        // The tolerance below changes over at an area of 1000: an area of 500 is allowed 1e-6, the
        // column's last decimal, and one of 50000 is allowed 5e-5.
        const double expected = GeosBridge::GeometryAlgo::getArea(geometry);
        // Six decimals in the dBASE column.
        EXPECT_NEAR(feature->Attributemap().at(areaKey).toDouble(), expected, std::max(1e-9 * expected, 1e-6))
            << "parcel " << feature->FID();
        // The cast below holds only for a plain polygon. Other geometry types have their area
        // checked but not their vertex count.
        if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
            const auto* ring = static_cast<const Geometries::Polygon*>(geometry)->getExteriorRing();
            EXPECT_EQ(feature->Attributemap().at(pointsKey).toInt32(), static_cast<int>(ring->getPointsCount()));
            ++polygons;
        }
        // The geometry and ring belong to the feature, so it is destroyed only after the last use
        // of them.
        Feature::DestroyFeature(feature);
    }
    held->ResetReading();
    // Without this, a walk that met few or no plain polygons would pass with hardly any vertex
    // count compared.
    EXPECT_GT(polygons, 600u);
}

} // namespace
