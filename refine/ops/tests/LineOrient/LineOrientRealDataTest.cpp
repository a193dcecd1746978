/*
 * Runs the two direction processors over real map layers and checks rules that must hold whatever
 * the data contains, rather than fixed coordinates. The fixture puts the layers into m_data and
 * cuts the water polygons out of the land use; each test then opens them, makes an empty output
 * per mode, runs the processor and reads the result back. Lines are matched to their source by
 * osm_id, while angles are parsed from the written text. The output is also counted with
 * ogrFeatureCount, so the file on disk has to agree with what the store reports.
 */
#include "LineOrientTestSupport.h"

#include <RefineOps/LineOrient/DataLineDirChangeRefPoly.h>
#include <RefineOps/LineOrient/DataPolygonDirRefPolyline.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// The Liechtenstein waterways turned by the water polygons of the land use
// (from shapefiles and from a GeoPackage, by ring and by inner point), and
// the land use given the direction of the roads.

namespace {

using namespace LineOrientTestSupport;
using Vel::RefineOps::DataLineDirChangeRefPoly;
using Vel::RefineOps::DataPolygonDirRefPolyline;
using Vel::StoreCore::LastError;

class LineOrientRealDataTest : public RefineOpsFolderTest {
public:
    LineOrientRealDataTest() : RefineOpsFolderTest("refineops-lineorientdata") {}

    // A skip or a failed assertion in here keeps the test body from running, so the tests can rely
    // on water.shp holding at least one feature.
    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        for (const char* name : {"waterways", "landuse", "roads"})
            if (!copySharedLayer("liechtenstein", name, std::string(name) == "roads" ? liechtensteinTestWindow() : ""))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
        // NATURAL is a keyword in SQL, hence the quotes around the column name; the backslashes
        // carry them through C++ and then through the shell. The command's outcome is not looked
        // at here, so the count below is what shows that the extraction worked.
        commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 -where \"\\\"natural\\\"='water' OR landuse IN "
                      "('reservoir','basin')\" '"
                      + m_data + "/water.shp' '" + m_data + "/landuse.shp' 2>&1");
        ASSERT_GT(ogrFeatureCount(m_data + "/water.shp", "water"), 0);
    }

    // osm_id -> vertices of a layer's features.
    static std::map<std::string, Vertices> verticesById(DataStore* store)
    {
        // Relies on unique ids: a repeated osm_id overwrites the earlier entry, and the map would
        // then be smaller than the number of features it is compared with.
        std::map<std::string, Vertices> out;
        for (const OsmFeature& feature : osmFeatures(store, nullptr))
            out[feature.osmId] = verticesOf(feature.wkt);
        return out;
    }
};

TEST_F(LineOrientRealDataTest, EveryWaterwayIsWrittenOnceAsItWasOrReversed)
{
    const std::string gpkg = m_data + "/water.gpkg";
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/waterways.shp", gpkg, "waterways"));
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/water.shp", gpkg, "water"));
    struct Source {
        const char* name;
        DataStore* lines;
        DataStore* polygons;
    };
    const std::vector<Source> sources = {
        {"shapefiles", openShapefile(m_data + "/waterways.shp"), openShapefile(m_data + "/water.shp")},
        {"geopackage", openDatabaseLayer(gpkg, "waterways"), openDatabaseLayer(gpkg, "water")},
    };
    for (const Source& source : sources) {
        ASSERT_NE(source.lines, nullptr) << source.name;
        ASSERT_NE(source.polygons, nullptr) << source.name;
        // Read before the first run and kept for both modes, so each result is compared with the
        // source and not with the other result.
        const std::map<std::string, Vertices> before = verticesById(source.lines);
        for (unsigned char mode : {1, 2}) {
            SCOPED_TRACE(std::string(source.name) + " mode " + std::to_string(mode));
            // Serves as file name and as layer name, since a shapefile's layer is called after its
            // file: "shapefiles-1" is counted in shapefiles-1.shp.
            const std::string name = std::string(source.name) + "-" + std::to_string(mode);
            DataStore* result = emptyLike(source.lines, m_data + "/" + name + ".shp");
            DataLineDirChangeRefPoly* op = DataLineDirChangeRefPoly::create();
            op->addLineDataStore(source.lines);
            op->addPolygonDataStore(source.polygons);
            op->addOutputDataStore(result);
            op->setProcessMode(mode);
            op->setBufferDistance(10);
            ASSERT_TRUE(op->process()) << LastError::text();
            DataLineDirChangeRefPoly::destroy(op);
            const std::vector<OsmFeature> written = osmFeatures(result, nullptr);
            EXPECT_EQ(written.size(), before.size());
            EXPECT_EQ(ogrFeatureCount(m_data + "/" + name + ".shp", name), static_cast<long>(before.size()));
            std::map<std::string, int> seen;
            std::size_t turned = 0;
            for (const OsmFeature& feature : written) {
                ++seen[feature.osmId];
                // Hides the loop's source until the end of this inner loop; the printf further
                // down means the outer one again.
                const auto source = before.find(feature.osmId);
                ASSERT_NE(source, before.end()) << feature.osmId;
                const Vertices after = verticesOf(feature.wkt);
                // A line that reads the same from both ends, such as 0 0, 5 0, 0 0, counts as
                // unchanged and not as reversed.
                const bool same = after == source->second;
                EXPECT_TRUE(same || after == reversed(source->second)) << feature.osmId;
                turned += same ? 0 : 1;
            }
            // The total alone would accept one line written twice and another lost. With known
            // ids, an equal total and one occurrence per id, no source line can be missing.
            for (const auto& entry : seen)
                EXPECT_EQ(entry.second, 1) << entry.first;
            std::printf("[ waterways ] %s mode %d: %zu lines, %zu reversed\n", source.name, mode, written.size(),
                        turned);
        }
    }
}

TEST_F(LineOrientRealDataTest, EveryLandUseAngleReadsBackWithinOneTurn)
{
    DataStore* landuse = openShapefile(m_data + "/landuse.shp");
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(landuse, nullptr);
    ASSERT_NE(roads, nullptr);
    for (unsigned char mode : {1, 2}) {
        // The cast makes the trace show a number; an unsigned char would be streamed as a
        // character.
        SCOPED_TRACE(static_cast<int>(mode));
        const std::string name = "landuse-dir" + std::to_string(mode);
        DataStore* result = emptyLike(landuse, m_data + "/" + name + ".shp");
        DataPolygonDirRefPolyline* op = DataPolygonDirRefPolyline::create();
        op->addPolygonLayer(landuse);
        op->addLineLayer(roads);
        op->addResultLayer(result);
        op->setProcessMode(mode);
        op->setFlagField("DIR");
        ASSERT_TRUE(op->process()) << LastError::text();
        // The run may hand back another store than the one it was given, so the result is fetched
        // from the processor, and before the processor is destroyed.
        result = adoptReplacedIn(m_stores, result, op->getResultDataStores()[0]);
        DataPolygonDirRefPolyline::destroy(op);
        const std::vector<OsmFeature> written = osmFeatures(result, "DIR");
        // Without a written feature the loop below would pass without checking anything.
        EXPECT_GT(written.size(), 0u);
        EXPECT_EQ(ogrFeatureCount(m_data + "/" + name + ".shp", name), static_cast<long>(written.size()));
        for (const OsmFeature& feature : written) {
            char* end = nullptr;
            // strtod returns 0 for an empty text and leaves end at its terminator, which would
            // look like a valid angle; hence the separate test for empty. The test of *end rejects
            // trailing characters, as in "90x".
            const double angle = std::strtod(feature.field.c_str(), &end);
            EXPECT_TRUE(!feature.field.empty() && end != nullptr && *end == '\0') << feature.field;
            // The range is half open: 0 is accepted and 360 is not.
            EXPECT_GE(angle, 0);
            EXPECT_LT(angle, 360);
        }
        std::printf("[ landuse ] mode %d: %zu polygon parts with a road\n", mode, written.size());
    }
}

} // namespace
