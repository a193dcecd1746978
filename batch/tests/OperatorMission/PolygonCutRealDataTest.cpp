// The building and parcel selections and the road-buffer cut over the
// shared Liechtenstein and Czech cadastre layers, run from mission files
// through the taskrunner program: mission 60 keeps exactly the buildings an
// ogr2ogr area filter keeps, mission 87 leaves no building piece inside a
// road buffer, mission 4 keeps the parcels a GEOS area filter keeps, every
// output opens with ogrinfo, and a missing Parameter fails by name.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <GeosBridge/GeometryAlgo.h>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// Under the sanitizers mission 87 cuts the buildings and roads that meet a
// 2 km square around Vaduz: the GEOS check of every piece against every
// road buffer is what takes long.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_POLYGON_CUT_SANITIZED 1
#endif
#endif
#ifdef VEL_POLYGON_CUT_SANITIZED
const char kPolygonCutWindow[] = " -spat 539000 5220000 541000 5222000";
#else
const char kPolygonCutWindow[] = "";
#endif

class PolygonCutRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"buildings", "roads"})
            copyShapefileSet(std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer, path("data/") + layer);
        copyShapefileSet(std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz/parcely", path("data/parcely"));
        m_ready = exists(path("data/buildings.shp")) && exists(path("data/roads.shp"))
            && exists(path("data/parcely.shp"));
    }

    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }

    // The feature count ogrinfo reads from the layer with the condition;
    // -1 when it cannot.
    double ogrCount(const std::string& layer, const std::string& where = "")
    {
        const std::map<std::string, double> numbers = ogrSqlNumbers(path("data/" + layer + ".shp"),
            "SELECT COUNT(*) AS n FROM " + layer + (where.empty() ? "" : " WHERE " + where));
        const auto found = numbers.find("n");
        return found != numbers.end() ? found->second : -1.0;
    }

    bool m_ready = false;
};

// With merges across crossing outlines only (which outlines never do), the
// selection alone decides: exactly the buildings of 200 m² or more.
TEST_F(PolygonCutRealDataTest, Mission60KeepsTheBuildingsAnAreaFilterKeeps)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    ASSERT_EQ(command("cd '" + path("data") + "' && ogr2ogr -dialect SQLite -sql 'SELECT *, ST_Area(geometry) AS "
                                                 "AREA FROM buildings' buildings_area.shp buildings.shp"),
        0)
        << readFile(path("command.out"));
    const std::string settings = "<AreaField>AREA</AreaField><AreaTolerance>200</AreaTolerance>";
    ASSERT_EQ(runMissions("<Mission id=\"60\" note=\"a\"><ParaIn><FilePath>data/buildings_area.shp</FilePath>"
                          "<Parameter>"
            + settings
            + "<MergeSpatialRelation>1</MergeSpatialRelation></Parameter></ParaIn><ParaOut><FilePath>"
              "data/selected.shp</FilePath></ParaOut></Mission>"
              "<Mission id=\"60\" note=\"b\"><ParaIn><FilePath>data/buildings_area.shp</FilePath><Parameter>"
            + settings
            + "</Parameter></ParaIn><ParaOut><FilePath>data/merged.shp</FilePath></ParaOut></Mission>"),
        0)
        << log();
    const double filtered = ogrCount("buildings_area", "AREA >= 200");
    EXPECT_GT(filtered, 1000.0);
    EXPECT_EQ(ogrCount("selected"), filtered);
    EXPECT_EQ(ogrCount("selected", "AREA < 200"), 0.0);
    // Merging the touching ones leaves fewer, none below the limit.
    const double merged = ogrCount("merged");
    EXPECT_GT(merged, 0.0);
    EXPECT_LT(merged, filtered);
    EXPECT_EQ(ogrCount("merged", "AREA < 200"), 0.0);
}

// The buildings cut by every road near them, each road 2 m wide (0.2 mm at
// 1:10000, 1 m on either side, ending flat where the road ends): no piece
// keeps area inside a road's buffer. The check buffer is 3 % narrower, as
// two polygonal approximations of one round join differ along their arcs.
TEST_F(PolygonCutRealDataTest, Mission87LeavesNoPieceInsideARoadBuffer)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    for (const char* layer : {"buildings", "roads"}) {
        ASSERT_EQ(command("cd '" + path("data") + "' && ogr2ogr -lco ENCODING=UTF-8" + kPolygonCutWindow + " "
                      + layer + "_cut_input.shp " + layer + ".shp"),
            0)
            << readFile(path("command.out"));
    }
    ASSERT_EQ(runMissions("<Mission id=\"87\" note=\"cut\"><ParaIn>"
                          "<FilePath note=\"srsDataStore\">data/buildings_cut_input.shp</FilePath>"
                          "<FilePath note=\"obstacleDataStore\">data/roads_cut_input.shp</FilePath>"
                          "<Parameter><Scale>10000</Scale><BufferWidth>0.2</BufferWidth>"
                          "<OnlyCutWithCrossLine>false</OnlyCutWithCrossLine>"
                          "<BufferPolygonForSearch>true</BufferPolygonForSearch></Parameter></ParaIn>"
                          "<ParaOut><FilePath>data/cut.shp</FilePath></ParaOut></Mission>"),
        0)
        << log();
    const std::vector<MissionGeometry> roads = layerGeometries(path("data/roads_cut_input.shp"));
    std::vector<MissionGeometry> buffers;
    for (const MissionGeometry& road : roads)
        buffers.emplace_back(GeosBridge::GeometryAlgo::buffer(road.get(), 1.0 * 0.97, 8, 2, 1, 5.0));
    const std::vector<MissionGeometry> pieces = layerGeometries(path("data/cut.shp"));
    // A building lying under a road loses its pieces; nearly all stay.
    EXPECT_GE(10.0 * static_cast<double>(pieces.size()), 9.0 * ogrCount("buildings_cut_input"));
    size_t inside = 0;
    for (const MissionGeometry& piece : pieces) {
        const Geometries::Envelope box = piece->getEnvelope();
        for (const MissionGeometry& buffer : buffers) {
            if (buffer == nullptr || !box.intersect(buffer->getEnvelope()))
                continue;
            const MissionGeometry common(GeosBridge::GeometryAlgo::intersection(piece.get(), buffer.get()));
            if (common != nullptr && GeosBridge::GeometryAlgo::getArea(common.get()) > 1e-6)
                ++inside;
        }
    }
    EXPECT_EQ(inside, 0u);
    EXPECT_EQ(ogrCount("cut"), static_cast<double>(pieces.size()));
}

// The parcels of 500 m² or more (5 mm² at 1:10000) are kept, as many as
// GEOS measures; the features listed in NotDeleteFeatures stay whatever
// their size.
TEST_F(PolygonCutRealDataTest, Mission4KeepsTheParcelsAGeosAreaFilterKeeps)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    size_t large = 0;
    size_t smallKept = 0;
    const std::vector<MissionGeometry> parcels = layerGeometries(path("data/parcely.shp"));
    for (size_t i = 0; i < parcels.size(); ++i) {
        const bool reaches = GeosBridge::GeometryAlgo::getArea(parcels[i].get()) >= 500.0;
        large += reaches ? 1 : 0;
        smallKept += !reaches && (i == 0 || i == 1) ? 1 : 0;
    }
    const std::string input = "<FilePath>data/parcely.shp</FilePath><Scale>10000</Scale><LimitArea>5</LimitArea>";
    ASSERT_EQ(runMissions(operatorMission(4, input, "<FilePath>data/parcels_large.shp</FilePath>")
                  + operatorMission(4, input + "<NotDeleteFeatures><FID>0,1</FID></NotDeleteFeatures>",
                      "<FilePath>data/parcels_kept.shp</FilePath>")),
        0)
        << log();
    EXPECT_GT(large, 100u);
    EXPECT_LT(large, parcels.size());
    EXPECT_EQ(ogrCount("parcels_large"), static_cast<double>(large));
    EXPECT_EQ(ogrCount("parcels_kept"), static_cast<double>(large + smallKept));
}

TEST_F(PolygonCutRealDataTest, AMissingParameterFailsByName)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    EXPECT_NE(runMissions("<Mission id=\"87\" note=\"cut\"><ParaIn>"
                          "<FilePath note=\"srsDataStore\">data/buildings.shp</FilePath>"
                          "<FilePath note=\"obstacleDataStore\">data/roads.shp</FilePath></ParaIn>"
                          "<ParaOut><FilePath>data/cut.shp</FilePath></ParaOut></Mission>"),
        0);
    EXPECT_FALSE(exists(path("data/cut.shp")));
    EXPECT_NE(log().find("ParaIn/Parameter"), std::string::npos) << log();
}

} // namespace
} // namespace MissionTest

#endif
