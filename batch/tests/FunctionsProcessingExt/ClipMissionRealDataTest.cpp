// Missions 107, 132, 136, 137 and 140 through the taskrunner program on copies of the
// Liechtenstein data: the buildings split at a 5 m buffer of the roads into
// pieces whose areas sum to the buildings', the land use with the
// municipality of Vaduz laid over it, what is left of it agreeing with what
// ogr2ogr -clipsrc cuts out, the land use trimmed to Vaduz as ogr2ogr
// -clipsrc trims it, road junctions each on two roads or more, the land use united as GEOS unites it, and the
// buildings within 5 m of each other
// merged into fewer valid polygons; a log that names each mission and the
// cause of each failure.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <Geometries/Envelope.h>
#include <GeosBridge/GeometryAlgo.h>

namespace MissionTest {
namespace {

// Under the sanitizers the buffer clip of every building takes too long:
// there the buildings and roads are those of a window around Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_CLIP_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_CLIP_MISSION_SANITIZED
const char kClipMissionWindow[] = "-spat 540000 5220000 543000 5223000 ";
#else
const char kClipMissionWindow[] = "";
#endif

const char kClipMissions[] = R"(
  <Mission id="136" note="道路缓冲区裁切建筑：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/buildings</FilePath></Layers>
      <Layers note="ClipDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><BufferDistance>5</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/buildings_away</FilePath></Layers>
      <Layers note="DstIntersectDataStores"><FilePath>out/buildings_near</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="137" note="瓦杜兹叠加土地利用：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/landuse</FilePath></Layers>
      <Layers note="ClipDataStore"><FilePath sql="name = 'Vaduz'">data/admin</FilePath></Layers>
      <Parameter><IsClip>true</IsClip></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/landuse_beside_vaduz</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="132" note="瓦杜兹裁切土地利用：">
    <ParaIn>
      <Layers>
        <FilePath>data/landuse</FilePath>
        <FilePath note="clip" sql="name = 'Vaduz'">data/admin</FilePath>
      </Layers>
      <Parameter><FIDIdentityFieldName>SRC_FID</FIDIdentityFieldName></Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/landuse_trimmed</FilePath></Layers>
      <Layers note="NoClipDataStores"><FilePath>out/landuse_untrimmed</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="166" note="道路交叉结点：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter><SpokeArcSize>3</SpokeArcSize></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/road_junctions</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="140" note="建筑聚类合并：">
    <ParaIn>
      <Layers><FilePath>data/buildings</FilePath></Layers>
      <Parameter><BufferDis>5</BufferDis></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/buildings_clustered</FilePath></ParaOut>
  </Mission>
  <Mission id="107" note="土地利用合并：">
    <ParaIn><Layers note="SubjectDataStore"><FilePath>data/landuse</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/landuse_union</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="140" note="缺少参数：">
    <ParaIn><Layers><FilePath>data/buildings</FilePath></Layers></ParaIn>
    <ParaOut><FilePath>out/never</FilePath></ParaOut>
  </Mission>
  <Mission id="137" note="缺少源图层：">
    <ParaIn><Layers note="ClipDataStore"><FilePath>data/admin</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="136" note="缓冲距离为负：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/buildings</FilePath></Layers>
      <Layers note="ClipDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><BufferDistance>-5</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
)";

class ClipMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("data"));
        const std::string shared = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
        for (const char* layer : {"buildings", "roads"}) {
            command(std::string("ogr2ogr -lco ENCODING=UTF-8 ") + kClipMissionWindow + "'" + path("data/") + layer
                + ".shp' '" + shared + layer + ".shp'");
        }
        for (const char* layer : {"landuse", "admin"}) {
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                if (exists(shared + layer + ext))
                    std::filesystem::copy_file(shared + layer + ext, path("data/") + layer + ext);
            }
        }
        m_ready = exists(path("data/buildings.shp")) && exists(path("data/roads.shp"))
            && exists(path("data/landuse.shp")) && exists(path("data/admin.shp"));
    }

    // Count, area and invalid features of a SQLite-dialect query over one
    // shapefile, with an optional condition.
    std::map<std::string, double> clipMeasures(const std::string& file, const std::string& where = "")
    {
        const std::string layer = std::filesystem::path(file).stem().string();
        command("ogrinfo -ro -q -dialect sqlite -sql \"SELECT count(*) AS n, SUM(ST_Area(geometry)) AS area, "
                "SUM(NOT ST_IsValid(geometry)) AS bad FROM "
            + layer + (where.empty() ? "" : " WHERE " + where) + "\" '" + path(file) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(ClipMissionRealDataTest, ClipsAgreeWithWhatGdalMeasures)
{
    if (!m_ready)
        GTEST_SKIP() << "the shared data or ogr2ogr are missing";
    const auto buildings = clipMeasures("data/buildings.shp");
    const auto landuse = clipMeasures("data/landuse.shp");
    const auto vaduz = clipMeasures("data/admin.shp", "name = 'Vaduz'");
    ASSERT_EQ(vaduz.at("n"), 1);
    EXPECT_NE(runMissions(kClipMissions), 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line :
        {"道路缓冲区裁切建筑：任务执行成功!", "瓦杜兹叠加土地利用：任务执行成功!", "瓦杜兹裁切土地利用：任务执行成功!", "道路交叉结点：任务执行成功!",
            "建筑聚类合并：任务执行成功!",
            "土地利用合并：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* cause : {"缺少源图层", "缓冲距离为负", "BufferDistance", "缺少参数", "Parameter"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));

    // The pieces away from the roads and near them tile the buildings.
    const auto away = clipMeasures("out/buildings_away.shp");
    const auto near = clipMeasures("out/buildings_near.shp");
    EXPECT_GT(near.at("n"), 0);
    EXPECT_GT(near.at("area"), 0.0);
    EXPECT_NEAR(away.at("area") + near.at("area"), buildings.at("area"), 1e-6 * buildings.at("area"));
    EXPECT_EQ(away.at("bad") + near.at("bad"), 0);

    // What ogr2ogr cuts out of the land use with Vaduz is what the mission
    // no longer has, once the Vaduz polygon it appends is taken away again.
    ASSERT_EQ(command("ogr2ogr -clipsrc '" + path("data/admin.shp") + "' -clipsrcwhere \"name = 'Vaduz'\" '"
                  + path("out/landuse_in_vaduz.shp") + "' '" + path("data/landuse.shp") + "'"),
        0)
        << readFile(path("command.out"));
    const auto inside = clipMeasures("out/landuse_in_vaduz.shp");
    const auto beside = clipMeasures("out/landuse_beside_vaduz.shp");
    EXPECT_GT(inside.at("n"), 0);
    EXPECT_NEAR(beside.at("area") - vaduz.at("area"), landuse.at("area") - inside.at("area"),
        1e-6 * landuse.at("area"));
    EXPECT_EQ(beside.at("bad"), 0);
    EXPECT_LT(beside.at("n"), landuse.at("n") + 1);
    // The trim cuts what ogr2ogr cuts, feature for feature, and keeps the rest.
    const auto trimmed = clipMeasures("out/landuse_trimmed.shp");
    const auto untrimmed = clipMeasures("out/landuse_untrimmed.shp");
    EXPECT_EQ(trimmed.at("n"), inside.at("n"));
    EXPECT_NEAR(trimmed.at("area"), inside.at("area"), 1e-6 * landuse.at("area"));
    EXPECT_NEAR(trimmed.at("area") + untrimmed.at("area"), landuse.at("area"), 1e-6 * landuse.at("area"));
    EXPECT_EQ(trimmed.at("bad") + untrimmed.at("bad"), 0);

    // Every junction of three or more arcs lies on two roads or more.
    const std::vector<MissionGeometry> roads = layerGeometries(path("data/roads.shp"));
    const std::vector<MissionGeometry> junctions = layerGeometries(path("out/road_junctions.shp"));
    EXPECT_GT(junctions.size(), 0u);
    size_t lonely = 0;
    for (const MissionGeometry& junction : junctions) {
        size_t on = 0;
        const Geometries::Envelope at = junction->getEnvelope();
        for (const MissionGeometry& road : roads) {
            Geometries::Envelope box = road->getEnvelope();
            box.expandBy(1e-6, 1e-6);
            if (box.intersect(at) && GeosBridge::GeometryAlgo::distance(road.get(), junction.get()) < 1e-6)
                ++on;
        }
        lonely += on < 2 ? 1 : 0;
    }
    EXPECT_EQ(lonely, 0u) << junctions.size() << " junctions";

    // Merged at 5 m: fewer polygons, all valid, at least the buildings' area.
    const auto clustered = clipMeasures("out/buildings_clustered.shp");
    EXPECT_GT(clustered.at("n"), 0);
    EXPECT_LT(clustered.at("n"), buildings.at("n"));
    EXPECT_EQ(clustered.at("bad"), 0);
    EXPECT_GE(clustered.at("area"), buildings.at("area"));

    // United: as much ground as GEOS's union of the land use, all valid.
    command("ogrinfo -ro -q -dialect sqlite -sql \"SELECT ST_Area(ST_Union(geometry)) AS area FROM landuse\" '"
        + path("data/landuse.shp") + "'");
    const double unitedByGeos = ogrInfoNumbers(readFile(path("command.out"))).at("area");
    const auto united = clipMeasures("out/landuse_union.shp");
    EXPECT_NEAR(united.at("area"), unitedByGeos, 1e-9 * unitedByGeos);
    EXPECT_EQ(united.at("bad"), 0);
    EXPECT_LT(united.at("n"), landuse.at("n"));
    for (const char* layer :
        {"buildings_away", "buildings_near", "landuse_beside_vaduz", "landuse_trimmed", "landuse_untrimmed", "road_junctions", "buildings_clustered", "landuse_union"})
        EXPECT_EQ(command(std::string("ogrinfo -ro -so '") + path("out/") + layer + ".shp'"), 0) << layer;
}

} // namespace
} // namespace MissionTest
