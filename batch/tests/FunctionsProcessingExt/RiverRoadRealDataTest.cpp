// The river, road network and relief missions through the taskrunner
// program on copies of real data: the Liechtenstein land use polygons, its
// water among them, drawn as centre lines (113), the waterways ordered (114), graded (138) and
// selected against the water polygons (170), the roads thinned by their
// strokes (117) and the extremum contours of contours traced from an SRTM
// tile (197, 126); what each writes checked with GDAL, and a log that
// names each mission and each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace MissionTest {
namespace {

const char kRiverRoadRealMissions[] = R"(
  <Mission id="113" note="水面中心线：">
    <ParaIn>
      <SrcFilePath>out/landuse</SrcFilePath>
      <Parameter><NameField>natural</NameField></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/landuse_centre</FilePath></ParaOut>
  </Mission>
  <Mission id="114" note="水系层次：">
    <ParaIn>
      <SrcFilePath>data/waterways</SrcFilePath>
      <Parameter><FuzzyTolerance>0.001</FuzzyTolerance></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/waterways_hierarchy</FilePath></ParaOut>
  </Mission>
  <Mission id="138" note="水系分级：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Parameter>
        <Scale>50000</Scale><RiverStandardLength>50</RiverStandardLength>
        <FuzzyToleranceSource>0.001</FuzzyToleranceSource><LinkArcStyle>7</LinkArcStyle><NameField>name</NameField>
      </Parameter>
    </ParaIn>
    <ParaOut>
      <FilePath>out/waterways_estuaries</FilePath>
      <Layers note="DstDataStores"><FilePath>out/waterways_levels</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="117" note="道路网选取：">
    <ParaIn>
      <Layers>
        <FilePath select="true" selectRate="0.6">data/roads_major</FilePath>
        <FilePath select="true" selectRate="0.4">data/roads_minor</FilePath>
      </Layers>
      <Parameter>
        <Scale>10000</Scale><NameIDField>name</NameIDField><FuzzyTolerance>0.001</FuzzyTolerance>
        <SeleteRate>0.5</SeleteRate><SimplifyLength>2</SimplifyLength>
      </Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/roads_major_kept</FilePath><FilePath>out/roads_minor_kept</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="170" note="水系按面选取：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath><FilePath restrict="true">out/water</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><FuzzyTolerance>0.001</FuzzyTolerance><LinkArcStyle>7</LinkArcStyle>
        <SelectType>1</SelectType><SelectLength>2</SelectLength><NameField>name</NameField>
      </Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/waterways_in_water</FilePath></Layers>
      <Layers note="DstErrorDataStores"><FilePath>out/waterways_elsewhere</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="197" note="等高线提取：">
    <ParaIn>
      <Layers note="DemDataStore"><FilePath>data/srtm1.tif</FilePath></Layers>
      <Parameter><Interval>100</Interval><HeightFeildName>height</HeightFeildName></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/contours</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="126" note="极值等高线：">
    <ParaIn>
      <FilePath>out/contours</FilePath>
      <Parameter><FuzzyTolerance>1e-7</FuzzyTolerance><TopoProcessType>511</TopoProcessType></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/contours_extremum</FilePath></ParaOut>
  </Mission>
  <Mission id="113" note="缺少输出：">
    <ParaIn><SrcFilePath>out/landuse</SrcFilePath></ParaIn>
    <ParaOut></ParaOut>
  </Mission>
  <Mission id="161" note="面积限制为负：">
    <ParaIn><Layers><FilePath>data/roads_major</FilePath></Layers><Parameter><LimitArea>-2</LimitArea></Parameter></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="150" note="城市合并：">
    <ParaIn><Parameter><SrcFilePath>data</SrcFilePath><SrcTemplatePath>data</SrcTemplatePath></Parameter></ParaIn>
  </Mission>
)";

class RiverRoadRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("data"));
        std::filesystem::create_directories(path("out"));
        const std::string shared = VEL_SHARED_DATA_DIR;
        const std::string liechtenstein = shared + "/liechtenstein/";
        copyShapefileSet(liechtenstein + "waterways", path("data/waterways"));
        copyShapefileSet(liechtenstein + "roads", path("data/roads"));
        // The land use and its water polygons beside the lines the missions
        // write, so that one SQL query reads both.
        copyShapefileSet(liechtenstein + "landuse", path("out/landuse"));
        copyShapefileSet(liechtenstein + "waterways", path("out/waterways_in"));
        command("ogr2ogr -lco ENCODING=UTF-8 -where \"\\\"natural\\\" = 'water'\" '" + path("out/water.shp") + "' '"
            + liechtenstein + "landuse.shp'");
        command("ogr2ogr -lco ENCODING=UTF-8 -where \"highway IN ('primary', 'secondary', 'tertiary')\" '"
            + path("data/roads_major.shp") + "' '" + path("data/roads.shp") + "'");
        command("ogr2ogr -lco ENCODING=UTF-8 -where \"highway NOT IN ('primary', 'secondary', 'tertiary')\" '"
            + path("data/roads_minor.shp") + "' '" + path("data/roads.shp") + "'");
        if (exists(shared + "/dem/srtm1.tif"))
            std::filesystem::copy_file(shared + "/dem/srtm1.tif", path("data/srtm1.tif"));
        m_ready = exists(path("data/waterways.shp")) && exists(path("out/water.shp"))
            && exists(path("data/roads_major.shp")) && exists(path("data/roads_minor.shp"))
            && exists(path("data/srtm1.tif")) && command("ogrinfo --version") == 0;
    }

    // The numbers of a SQLite-dialect query over the shapefiles of a folder.
    std::map<std::string, double> numbers(const std::string& folder, const std::string& query)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(folder) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    // The osm_id values of a layer.
    std::set<std::string> osmIds(const std::string& file)
    {
        std::set<std::string> ids;
        command("ogrinfo -ro -q -al '" + path(file) + "'");
        std::istringstream lines(readFile(path("command.out")));
        const std::string key = "osm_id (String) = ";
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(key);
            if (at != std::string::npos)
                ids.insert(line.substr(at + key.size()));
        }
        return ids;
    }

    bool m_ready = false;
};

TEST_F(RiverRoadRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the shared data or ogrinfo are missing";
    EXPECT_NE(runMissions(kRiverRoadRealMissions), 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"水面中心线：任务执行成功!", "水系层次：任务执行成功!", "水系分级：任务执行成功!",
             "道路网选取：任务执行成功!", "水系按面选取：任务执行成功!", "极值等高线：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* cause : {"缺少输出：任务执行失败", "ParaOut/FilePath", "面积限制为负：任务执行失败", "LimitArea",
             "城市合并：任务执行失败", "DstFilePath"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));

    // Centre lines lie inside the land use they were drawn from, but where
    // they cross the small gaps between its polygons. (A lake that meets
    // nothing has no way through it and no centre line.)
    const char* kCentre = "SELECT SUM(ST_Length(c.geometry)) AS total, SUM(ST_Length(ST_Intersection(c.geometry, "
                          "(SELECT ST_Buffer(ST_Union(geometry), %s) FROM landuse)))) AS inside FROM landuse_centre c";
    for (const auto& check : {std::make_pair("0", 0.98), std::make_pair("5", 0.99)}) {
        char query[400];
        std::snprintf(query, sizeof(query), kCentre, check.first);
        const auto centre = numbers("out", query);
        ASSERT_GT(centre.at("total"), 0) << check.first;
        EXPECT_GE(centre.at("inside"), check.second * centre.at("total")) << check.first;
    }

    // The waterways graded: every arc once (where two waterways ran on top
    // of each other, once for both), each with its level.
    const char* kTwice = "(SELECT SUM(ST_Length(ST_Intersection(a.geometry, b.geometry))) FROM %s a, %s b WHERE "
                         "a.rowid < b.rowid AND ST_Intersects(a.geometry, b.geometry))";
    char twice[300];
    std::snprintf(twice, sizeof(twice), kTwice, "waterways", "waterways");
    const auto input = numbers("data",
        std::string("SELECT SUM(ST_Length(geometry)) AS length, ") + twice + " AS twice FROM waterways");
    std::snprintf(twice, sizeof(twice), kTwice, "waterways_levels", "waterways_levels");
    const auto levels = numbers("out",
        std::string("SELECT SUM(ST_Length(geometry)) AS length, SUM(RivLevel IS NULL) AS nolevel, ") + twice
            + " AS twice FROM waterways_levels");
    const double once = input.at("length") - std::max(input.at("twice"), 0.0);
    EXPECT_NEAR(levels.at("length"), once, 1e-3 * once);
    EXPECT_EQ(levels.at("nolevel"), 0);
    EXPECT_LT(levels.at("twice"), 1e-6);
    // Ordered into river entities: each lies on the waterways.
    const auto hierarchy = numbers("out",
        "SELECT COUNT(*) AS n, SUM(NOT ST_Covers((SELECT ST_Buffer(ST_Union(geometry), 0.01) FROM waterways_in), "
        "h.geometry)) AS outside FROM waterways_hierarchy h");
    EXPECT_GT(hierarchy.at("n"), 0);
    EXPECT_EQ(hierarchy.at("outside"), 0);

    // The roads thinned per layer: a non-empty subset of each layer's roads.
    for (const char* layer : {"roads_major", "roads_minor"}) {
        const std::set<std::string> all = osmIds(std::string("data/") + layer + ".shp");
        const std::set<std::string> kept = osmIds(std::string("out/") + layer + "_kept.shp");
        EXPECT_FALSE(kept.empty()) << layer;
        EXPECT_LT(kept.size(), all.size()) << layer;
        for (const std::string& id : kept)
            EXPECT_EQ(all.count(id), 1u) << layer << " " << id;
    }

    // The selected waterways all meet a water polygon.
    const auto selected = numbers("out",
        "SELECT COUNT(*) AS n, SUM(NOT ST_Intersects(w.geometry, (SELECT ST_Union(ST_Buffer(geometry, 0.01)) FROM "
        "water))) AS away FROM waterways_in_water w");
    EXPECT_GT(selected.at("n"), 0);
    EXPECT_EQ(selected.at("away"), 0);

    // The extremum contours are contours of the input.
    const auto extremum = numbers("out",
        "SELECT COUNT(*) AS n, SUM(NOT ST_Covers((SELECT ST_Union(ST_Buffer(geometry, 1e-7)) FROM contours), "
        "e.geometry)) AS outside FROM contours_extremum e");
    EXPECT_GT(extremum.at("n"), 0);
    EXPECT_EQ(extremum.at("outside"), 0);

    for (const char* layer : {"landuse_centre", "waterways_hierarchy", "waterways_levels", "waterways_estuaries",
             "roads_major_kept", "roads_minor_kept", "waterways_in_water", "contours_extremum"})
        EXPECT_EQ(command(std::string("ogrinfo -ro -so '") + path("out/") + layer + ".shp'"), 0) << layer;
}

} // namespace
} // namespace MissionTest
