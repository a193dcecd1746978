// The Czech parcels recoded by a map over their land-type code carry each
// target value as often as OGR's GROUP BY counts the codes behind it; the
// Liechtenstein land use receives the building counts OGR's SQLite dialect
// gives for points on surface; the parcels chosen for splitting by their
// common boundary with the buildings share that much of it by GEOS too.
// Every output opens with ogrinfo.

#include "AttributeTestSupport.h"

#include <CartoOps/attribute/GeometrySptialInfo.h>
#include <CartoOps/attribute/RegionAttributeMatch.h>
#include <CartoOps/polygoncut/DataPolygonSpiltIdentify.h>

#include <gdal.h>
#include <ogr_api.h>

#include <map>
#include <set>

// Under the sanitizers the buildings are counted in every sixth land use
// polygon only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_ATTRIBUTE_REAL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEL_ATTRIBUTE_REAL_SANITIZED 1
#endif
#ifdef VEL_ATTRIBUTE_REAL_SANITIZED
// The step governs both sides of the comparison, the ids handed to the operator and the rowid
// condition in the SQL, so the rows line up whatever its value.
const int kAttributeRealCountStep = 6;
#else
const int kAttributeRealCountStep = 1;
#endif

namespace AttributeTests {
namespace {

using Vel::CartoKernel::DataPolygonSpiltIdentify;
using Vel::CartoKernel::GeometrySptialInfo;
using Vel::CartoKernel::RegionAttributeMatch;

// Adds two outside witnesses to the shared fixture, SQL through GDAL and the ogrinfo tool. Both
// read the files on disk, so each test releases the stores it has written before asking them.
class AttributeRealDataTest : public AttributeTest {
protected:
    void SetUp() override
    {
        AttributeTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // looked for here before going on.
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
    }

    // The rows of a query of OGR's SQLite dialect over the shapefiles of the
    // test's folder, each as its fields' texts; false when the dialect has
    // no spatial functions here.
    bool sqliteRows(const std::string& sql, std::vector<std::vector<std::string>>& rows)
    {
        GDALAllRegister();
        // With only the shapefile driver allowed, the folder opens as one dataset with a layer per
        // file, which is why the SQL can name parcely or landuse as tables.
        const char* drivers[] = {"ESRI Shapefile", nullptr};
        GDALDatasetH folder = GDALOpenEx(m_folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the return follows by hand.
        EXPECT_NE(folder, nullptr);
        if (folder == nullptr)
            return false;
        OGRLayerH answer = GDALDatasetExecuteSQL(folder, sql.c_str(), nullptr, "SQLite");
        // The caller decides what a missing answer means: the recoding test fails on it, since its
        // query needs no spatial functions, while the building test skips.
        if (answer == nullptr) {
            GDALClose(folder);
            return false;
        }
        while (OGRFeatureH feature = OGR_L_GetNextFeature(answer)) {
            std::vector<std::string> row;
            // An unset or null field still gets an entry, so the positions in a row keep matching
            // the columns of the SELECT.
            for (int i = 0; i < OGR_F_GetFieldCount(feature); ++i)
                row.push_back(OGR_F_IsFieldSetAndNotNull(feature, i) ? OGR_F_GetFieldAsString(feature, i) : kNoValue);
            rows.push_back(row);
            OGR_F_Destroy(feature);
        }
        // The result set depends on the dataset and must be released before the dataset is closed.
        GDALDatasetReleaseResultSet(folder, answer);
        GDALClose(folder);
        return true;
    }

    void expectShapefileOpensWithOgrinfo(const std::string& name)
    {
        // Where the shell finds no ogrinfo the check is passed over without a failure, so the test
        // also runs on machines without the GDAL tools.
        if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0)
            return;
        const std::string info = commandOutput("ogrinfo -ro -so '" + m_folder + "/" + name + ".shp' '" + name + "' 2>&1");
        EXPECT_NE(info.find("Feature Count"), std::string::npos) << info;
    }
};

// Counts the target values in the written layer and compares them with OGR's counts of the source
// codes, sent through the same map. Codes 2 and 7 share the target 100, so their counts are added
// before the comparison.
TEST_F(AttributeRealDataTest, ParcelLandTypesRecodedAsOgrGroupsThem)
{
    DataStore* parcels = realLayer("cadastre-cz", "parcely");
    if (parcels == nullptr)
        GTEST_SKIP() << "the Czech parcels are missing";
    DataStore* recoded = shapefileLike(parcels, "recoded");
    ASSERT_NE(recoded, nullptr);
    // Arable and garden land to 100, forest 200, water 300, other area 400;
    // the last line written on Windows.
    const std::map<std::string, std::string> targets{
        {"2", "100"}, {"7", "100"}, {"10", "200"}, {"11", "300"}, {"14", "400"}};
    std::string map;
    // The map is ordered by its keys as text, 10, 11, 14, 2, 7, so the entry for 7 is the one that
    // ends the file.
    for (const auto& pair : targets)
        map += pair.first + " " + pair.second + (pair.first == "7" ? "\r\n" : "\n");
    RegionAttributeMatch match;
    match.addOriginDataStore(parcels);
    match.addResultDataStore(recoded);
    match.setCodeName("DruhPozemk");
    match.setFieldName("TARGET");
    match.setFilePath(writtenFile("landtypes.txt", map).c_str());
    ASSERT_TRUE(match.process()) << LastError::text();
    DataStore* written = match.getResultDataStores()[0];
    std::map<std::string, int> ours;
    for (const std::string& value : textsOf(written, "TARGET"))
        ++ours[value];
    // The values are read first, since the stores are let go here and the checks that follow open
    // the file anew.
    releaseEarly(written, recoded);
    expectShapefileOpensWithOgrinfo("recoded");

    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(sqliteRows("SELECT DruhPozemk, COUNT(*) FROM parcely GROUP BY DruhPozemk", rows));
    std::map<std::string, int> ogr;
    for (const std::vector<std::string>& row : rows) {
        const auto target = targets.find(row[0]);
        const int count = std::stoi(row[1]);
        if (target != targets.end())
            ogr[target->second] += count;
    }
    // The codes without a target leave the field without a value.
    int unmapped = 0;
    // The targets are keyed by source code, so a written value has to be searched for among the
    // mapped values. Whatever is not one of the four counts as unmapped.
    for (const auto& entry : ours)
        if (targets.end() == std::find_if(targets.begin(), targets.end(),
                [&](const auto& pair) { return pair.second == entry.first; }))
            unmapped += entry.second;
    for (const auto& entry : ogr)
        EXPECT_EQ(ours[entry.first], entry.second) << entry.first;
    // Written values outside the targets and OGR's mapped counts must add up to the whole layer,
    // so a parcel lost or doubled among the unmapped codes shows up too.
    EXPECT_EQ(unmapped + ogr["100"] + ogr["200"] + ogr["300"] + ogr["400"], 644);
    // Five codes lead to four targets, and each target must occur in the data, or a comparison
    // above would have been left out.
    EXPECT_EQ(ogr.size(), 4u);
    RecordProperty("unmapped", unmapped);
}

// The operator writes its count into the NUM field of the land use file itself, so one query can
// return the written number and OGR's own count side by side.
TEST_F(AttributeRealDataTest, BuildingCountsWrittenIntoTheLanduseAsOgrSqliteCountsThem)
{
    DataStore* copied = realLayer("liechtenstein", "landuse");
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (copied == nullptr || buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    // The copy is written in place: opened again for update.
    releaseEarly(copied);
    DataStore* landuse = OverlayOps::DataStoreImport::importDataStore(
        (m_folder + "/landuse.shp").c_str(), nullptr, DatastoreType_SHP, Encoding_UTF8, true);
    ASSERT_NE(landuse, nullptr);
    m_stores.push_back(landuse);
    GeometrySptialInfo info;
    info.addSrcDataStore(buildings);
    info.addPolygonDataStore(landuse);
    StoreCoreVectorT<int> window;
    const std::vector<int> fids = featureIdsOf(landuse);
    // With a step of 6 this takes positions 0, 6, 12 and so on. The condition rowid % 6 = 0 picks
    // the same polygons, as shapefile feature ids start at 0.
    for (std::size_t i = 0; i < fids.size(); i += kAttributeRealCountStep)
        window.push_back(fids[i]);
    info.addSrsDataStoreSelection(landuse, window);
    info.setAssociationType(2);
    info.setNumberField("NUM");
    info.setFieldType(0);
    ASSERT_TRUE(info.process()) << LastError::text();
    releaseEarly(info.getResultDataStores()[0], landuse);
    expectShapefileOpensWithOgrinfo("landuse");

    std::vector<std::vector<std::string>> rows;
    // The points are materialised once instead of being computed anew for each polygon, and the
    // cheap box test stands before the exact ST_Contains.
    const std::string sql = "WITH p AS MATERIALIZED (SELECT ST_PointOnSurface(geometry) AS g FROM buildings) "
                            "SELECT l.NUM, (SELECT COUNT(*) FROM p WHERE MbrContains(l.geometry, p.g) "
                            "AND ST_Contains(l.geometry, p.g)) FROM landuse l WHERE l.rowid % "
        + std::to_string(kAttributeRealCountStep) + " = 0";
    if (!sqliteRows(sql, rows))
        GTEST_SKIP() << "OGR's SQLite dialect has no spatial functions here";
    // The division rounds up, because position 0 is always taken: 13 polygons with a step of 6
    // give (13 + 5) / 6 = 3 rows, for positions 0, 6 and 12.
    EXPECT_EQ(rows.size(), (fids.size() + kAttributeRealCountStep - 1) / kAttributeRealCountStep);
    int counted = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], rows[i][1]) << "land use row " << i * kAttributeRealCountStep;
        counted += std::stoi(rows[i][1]);
    }
    // Without this, a run in which both sides count nothing would pass.
    EXPECT_GT(counted, 0);
    RecordProperty("buildingsCounted", counted);
}

#ifdef VEL_TEST_HAVE_GEOS
// Measures with GEOS how much of each parcel's boundary runs along buildings and holds the
// operator's choice against it from both sides, with a margin around the rate.
TEST_F(AttributeRealDataTest, ParcelsSharingBoundaryWithBuildingsChosenForSplitting)
{
    DataStore* parcels = realLayer("cadastre-cz", "parcely");
    DataStore* buildings = realLayer("cadastre-cz", "budovy");
    if (parcels == nullptr || buildings == nullptr)
        GTEST_SKIP() << "the Czech data are missing";
    DataStore* chosen = shapefileLike(parcels, "chosen");
    ASSERT_NE(chosen, nullptr);
    constexpr double kRate = 0.5;
    DataPolygonSpiltIdentify identify;
    identify.setSourceDataStore(parcels);
    identify.setReferenceDataStore(buildings);
    identify.setOutputDataStore(chosen);
    identify.setLengthRate(kRate);
    ASSERT_TRUE(identify.process()) << LastError::text();
    const std::vector<std::string> chosenIds = textsOf(chosen, "Id");
    releaseEarly(chosen);
    expectShapefileOpensWithOgrinfo("chosen");

    // The share of each parcel's boundary GEOS finds on building outlines.
    TopoOpsGeos geos;
    std::vector<GEOSGeometry*> outlines;
    for (GEOSGeometry* building : geos.read(buildings))
        outlines.push_back(geos.keep(GEOSBoundary_r(geos.handle, building)));
    // The union dissolves lines that coincide, so a wall shared by two buildings is not there
    // twice when the common length is measured.
    GEOSGeometry* buildingLines = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(outlines)));
    const std::vector<std::string> ids = textsOf(parcels, "Id");
    const std::vector<GEOSGeometry*> shapes = geos.read(parcels);
    // Ids and shapes come from two separate readings and are paired by position, so their numbers
    // must agree before the loop.
    ASSERT_EQ(ids.size(), shapes.size());
    std::map<std::string, double> shares;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        GEOSGeometry* boundary = geos.keep(GEOSBoundary_r(geos.handle, shapes[i]));
        GEOSGeometry* common = geos.keep(GEOSIntersection_r(geos.handle, boundary, buildingLines));
        // A boundary of 40 with 22 on building outlines gives a share of 0.55.
        shares[ids[i]] = geos.length(common) / geos.length(boundary);
    }
    // An empty choice would let the next loop pass without testing a parcel.
    ASSERT_FALSE(chosenIds.empty());
    RecordProperty("parcels", static_cast<int>(ids.size()));
    RecordProperty("chosen", static_cast<int>(chosenIds.size()));
    std::set<std::string> chosenSet(chosenIds.begin(), chosenIds.end());
    // At a rate of 0.5 a chosen parcel must share more than 0.49. An id missing from the shares
    // gets 0 from the map and fails.
    for (const std::string& id : chosenIds)
        EXPECT_GT(shares[id], kRate - 0.01) << "parcel " << id;
    // The clear cases the other way: a parcel that shares well over the rate
    // is chosen.
    for (const auto& entry : shares) {
        // Only shares above 0.55 must be chosen. Between 0.49 and 0.55 either answer passes, so
        // small differences between the two ways of measuring do not fail the test.
        if (entry.second > kRate + 0.05) {
            EXPECT_EQ(chosenSet.count(entry.first), 1u) << "parcel " << entry.first << " shares " << entry.second;
        }
    }
}
#endif

} // namespace
} // namespace AttributeTests
