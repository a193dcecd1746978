/*
 * Checks DataStoreEdit::dataSumStatistics on real parcel data against sums computed independently
 * by GDAL. The shapefile is copied into the test folder, ogrinfo sums the areas per code, and
 * gdalSums turns its listing into a map. That map supplies both the rows of the target layer and
 * the expected values, so it has to be complete before the layer is built. Without the data, the
 * provider or a usable ogrinfo the test is skipped, not failed.
 */
#include "EditTestSupport.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/edit/DataStoreEdit.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataStoreEdit;

// The sums per land-use code that GDAL's SQLite dialect reports, from
// ogrinfo's listing ("  DruhPozemk (Integer) = 2", "  s (Integer) = 952123").
std::map<std::string, std::string> gdalSums(const std::string& path)
{
    // Error output is merged into the report, but it does no harm: lines that do not look like a
    // value of k or s are passed over, so a failed command ends as an empty map.
    const std::string report = commandOutput(
        "ogrinfo -ro -q -dialect SQLite -sql \"SELECT DruhPozemk AS k, SUM(VymeraParc) AS s FROM parcely "
        "GROUP BY DruhPozemk\" '" + path + "' 2>&1");
    std::map<std::string, std::string> sums;
    std::istringstream lines(report);
    std::string line;
    // Remembers the latest k line until its s line follows. "  k (Integer) = 2" and then "  s
    // (Integer) = 952123" give sums["2"] = "952123".
    std::string key;
    while (std::getline(lines, line)) {
        const std::string::size_type equals = line.find(" = ");
        if (equals == std::string::npos)
            continue;
        // Skips the three characters of " = ".
        const std::string value = line.substr(equals + 3);
        if (line.find("  k (") == 0)
            key = value;
        else if (line.find("  s (") == 0 && !key.empty())
            sums[key] = value;
    }
    return sums;
}

class DataStoreEditRealDataTest : public EditTest {
protected:
    DataStoreEditRealDataTest() : EditTest("overlayedit-real") {}
};

// Parcel areas summed by land-use code into a layer with one feature per
// code give the sums GDAL's SQLite dialect computes over the same file.
TEST_F(DataStoreEditRealDataTest, ParcelAreasSummedByLandUseMatchGdal)
{
    const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz";
    if (!m_haveShapefiles || !std::filesystem::exists(data / "parcely.shp"))
        GTEST_SKIP() << "parcel data or the shapefile provider missing";
    // A shapefile is spread over several files that share one base name, so they are copied
    // together.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        const std::filesystem::path target = std::filesystem::path(m_folder) / (std::string("parcely") + extension);
        std::filesystem::copy_file(data / (std::string("parcely") + extension), target);
        // A copy takes over the permissions of its source, so data kept read-only would give a
        // copy that cannot be opened for writing.
        std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    const std::string path = m_folder + "/parcely.shp";
    const std::map<std::string, std::string> expected = gdalSums(path);
    if (expected.empty())
        GTEST_SKIP() << "ogrinfo missing or without the SQLite dialect";

    DataStore* parcels = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, DatastoreType_SHP, Encoding_ASCII));
    ASSERT_NE(parcels, nullptr);
    m_stores.push_back(parcels);

    // One feature per code, and one code no parcel has.
    std::vector<Row> rows;
    // The -1 is a marker that a sum of areas will not produce, so a row that was never written can
    // be told from one that was.
    for (const auto& entry : expected)
        rows.push_back({"POINT (0 0)", {entry.first, std::string("-1")}});
    // Must stay the last row, because the checks below treat the final entry separately.
    rows.push_back({"POINT (0 0)", {std::string("999"), std::string("-1")}});
    DataStore* codes = layer("codes", Geometries::GeometryType_Point,
                             {{"CODE", DataType_Int32}, {"AREA", DataType_Double}}, rows);
    ASSERT_NE(codes, nullptr);

    ASSERT_TRUE(DataStoreEdit::dataSumStatistics(parcels, "DruhPozemk", "VymeraParc", codes, "CODE", "AREA"));
    const Texts keys = column(codes, "CODE");
    const Texts sums = column(codes, "AREA");
    ASSERT_EQ(sums.size(), expected.size() + 1);
    // Stops before the last row, whose code 999 is not in the map and would make at() throw. Rows
    // are matched by the code read back, and sums are compared as text.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        EXPECT_EQ(sums[i], expected.at(keys[i])) << "code " << keys[i];
    // A code without parcels keeps its old value; it is not set to 0.
    EXPECT_EQ(sums.back(), "-1");
}

} // namespace
