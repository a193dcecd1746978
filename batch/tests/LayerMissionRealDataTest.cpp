// The layer missions through the taskrunner program on copies of the
// Liechtenstein roads, land use, municipalities and buildings: what each writes,
// checked against GEOS through GDAL's SQLite dialect, and a log that names
// each failure's cause.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <cmath>

namespace MissionTest {
namespace {

// Under the sanitizers the buildings are those that meet a 2 km square
// around Vaduz: the GEOS query that checks every flag is what takes long.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_LAYER_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_LAYER_MISSION_SANITIZED
const bool kLayerWindowOnly = true;
#else
const bool kLayerWindowOnly = false;
#endif

const char kLayerMissions[] = R"(
  <Mission id="47" note="用地与行政区求交：">
    <ParaIn>
      <SrcFilePath>data/landuse</SrcFilePath>
      <ToolFilePath>data/municipalities</ToolFilePath>
      <GeometryType>4</GeometryType>
    </ParaIn>
    <ParaOut><FilePath>out/landuse_municipal.shp</FilePath></ParaOut>
  </Mission>
  <Mission id="51" note="建筑用地标记：">
    <ParaIn>
      <TargetFilePath>data/buildings</TargetFilePath>
      <OperatorFilePath>data/landuse</OperatorFilePath>
      <FlagField>INLU</FlagField>
      <BaseFlagContent>lu</BaseFlagContent>
      <Method>1</Method>
    </ParaIn>
  </Mission>
  <Mission id="43" note="随机点：">
    <ParaIn>
      <Box minx="536000" miny="5209500" maxx="538000" maxy="5211000" randomCount="200"/>
      <Ring randomCount="100">538000 5213000, 540000 5213000, 539000 5215000</Ring>
    </ParaIn>
    <ParaOut><FilePath>out/points.shp</FilePath></ParaOut>
  </Mission>
  <Mission id="46" note="标识字段：">
    <FilePath>data/landuse_copy</FilePath>
    <FilePath>data/no_such_layer</FilePath>
  </Mission>
  <Mission id="18" note="道路拓扑打断：">
    <ParaIn><Layers><FilePath>data/roads</FilePath></Layers></ParaIn>
    <ParaOut><FilePath>out/roads_split.shp</FilePath></ParaOut>
  </Mission>
  <Mission id="16" note="道路拓扑：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter><ExportTopoConnectionString>out/roads_topology</ExportTopoConnectionString></Parameter>
    </ParaIn>
  </Mission>
  <Mission id="31" note="道路按等级分层：">
    <ParaIn><FilePath field="highway">split/roads</FilePath></ParaIn>
  </Mission>
  <Mission id="52" note="缺少目标：">
    <ParaIn>
      <TargetFilePath>data/no_such_target</TargetFilePath>
      <OperatorFilePath>data/landuse</OperatorFilePath>
      <FlagField>INLU</FlagField>
    </ParaIn>
  </Mission>
)";

class LayerMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
        const std::string window = kLayerWindowOnly ? " -spat 539000 5220000 541000 5222000" : "";
        command("ogr2ogr -lco ENCODING=UTF-8" + window + " '" + path("data/buildings.shp") + "' '" + from
            + "buildings.shp'");
        command("ogr2ogr -lco ENCODING=UTF-8 -where \"admin_leve='8'\" '" + path("data/municipalities.shp") + "' '"
            + from + "admin.shp'");
        std::filesystem::create_directory(path("split"));
        for (const auto& [layer, copy] : std::vector<std::pair<std::string, std::string>>{{"landuse", "data/landuse"},
                 {"landuse", "data/landuse_copy"}, {"roads", "data/roads"}, {"roads", "split/roads"}}) {
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
                std::filesystem::copy_file(from + layer + ext, path(copy) + ext);
        }
        m_ready = exists(path("data/buildings.shp")) && exists(path("data/municipalities.shp"))
            && command("ogrinfo --version") == 0;
    }

    std::map<std::string, double> sql(const std::string& source, const std::string& query)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(source) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(LayerMissionRealDataTest, MissionsWriteWhatGeosFinds)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogrinfo are missing";
    const auto overlap = sql("data", "SELECT SUM(ST_Area(ST_Intersection(l.geometry, m.geometry))) AS area FROM "
                                     "landuse l, municipalities m WHERE ST_Intersects(l.geometry, m.geometry)");
    ASSERT_EQ(overlap.count("area"), 1u) << readFile(path("command.out"));
    const int status = runMissions(kLayerMissions);
    EXPECT_NE(status, 0) << "two missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"用地与行政区求交：任务执行成功!", "建筑用地标记：任务执行成功!", "随机点：任务执行成功!",
             "道路拓扑打断：任务执行成功!", "道路拓扑：任务执行成功!", "道路按等级分层：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* cause : {"data/no_such_layer", "data/no_such_target"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;

    // The land use cut by the municipalities keeps the area GEOS finds in
    // their intersection.
    const auto pieces = sql("out/landuse_municipal.shp",
        "SELECT count(*) AS n, SUM(ST_Area(geometry)) AS area FROM landuse_municipal");
    ASSERT_EQ(pieces.count("area"), 1u) << readFile(path("command.out"));
    EXPECT_GT(pieces.at("n"), 0);
    EXPECT_NEAR(pieces.at("area"), overlap.at("area"), overlap.at("area") * 1e-6);

    // Exactly the buildings GEOS finds meeting a land-use area are flagged.
    const auto flags = sql("data",
        "SELECT count(*) AS n, SUM(INLU IS NOT NULL AND INLU <> '') AS flagged, SUM((INLU IS NOT NULL AND INLU <> '') "
        "<> EXISTS (SELECT 1 FROM landuse l WHERE ST_Intersects(b.geometry, l.geometry))) AS differ FROM buildings b");
    ASSERT_EQ(flags.count("differ"), 1u) << readFile(path("command.out"));
    EXPECT_GT(flags.at("flagged"), 0);
    EXPECT_LT(flags.at("flagged"), flags.at("n"));
    EXPECT_EQ(flags.at("differ"), 0);

    // Every random point lies in its polygon (the operation draws whole
    // coordinates, so a point may fall on the triangle's edge).
    const auto points = sql("out/points.shp",
        "SELECT count(*) AS n, SUM(ST_Intersects(geometry, BuildMbr(536000, 5209500, 538000, 5211000)) OR "
        "ST_Intersects(geometry, GeomFromText('POLYGON((538000 5213000, 540000 5213000, 539000 5215000, 538000 "
        "5213000))'))) AS inside FROM points");
    ASSERT_EQ(points.count("n"), 1u) << readFile(path("command.out"));
    EXPECT_EQ(points.at("n"), 300);
    EXPECT_EQ(points.at("inside"), 300);

    // Mission 46 still gave the copy that opened its field, though the
    // mission failed naming the layer that did not.
    const auto fid = sql("data/landuse_copy.shp", "SELECT count(*) AS n, SUM(f_uid IS NOT NULL) AS given FROM landuse_copy");
    ASSERT_EQ(fid.count("given"), 1u) << readFile(path("command.out"));
    EXPECT_EQ(fid.at("given"), fid.at("n"));

    // The roads split at their topology nodes are as many lines as the
    // topology export of the same roads has arcs.
    const auto split = sql("out/roads_split.shp", "SELECT count(*) AS n FROM roads_split");
    const auto arcs = sql("out/roads_topology_arc_vel.shp", "SELECT count(*) AS n FROM roads_topology_arc_vel");
    ASSERT_EQ(split.count("n"), 1u);
    ASSERT_EQ(arcs.count("n"), 1u);
    EXPECT_GT(split.at("n"), 2751);
    EXPECT_EQ(split.at("n"), arcs.at("n"));

    // One layer per highway class beside the roads, their counts summing
    // to the roads'.
    const auto classes = sql("split/roads.shp", "SELECT count(DISTINCT highway) AS d, count(*) AS n FROM roads");
    ASSERT_EQ(classes.count("d"), 1u);
    double layers = 0;
    double features = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path("split"))) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() != ".shp" || name == "roads")
            continue;
        ++layers;
        const auto count = sql("split/" + name + ".shp", "SELECT count(*) AS n FROM \\\"" + name + "\\\"");
        ASSERT_EQ(count.count("n"), 1u) << name << "\n" << readFile(path("command.out"));
        features += count.at("n");
    }
    EXPECT_EQ(layers, classes.at("d"));
    EXPECT_EQ(features, classes.at("n"));

    // Every output opens with ogrinfo.
    for (const char* output : {"out/landuse_municipal.shp", "out/points.shp", "data/buildings.shp", "out/roads_split.shp"})
        EXPECT_EQ(command("ogrinfo -ro -so -al '" + path(output) + "'"), 0) << output;
}

} // namespace
} // namespace MissionTest
