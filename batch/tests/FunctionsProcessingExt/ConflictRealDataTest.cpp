// Missions 141, 144, 171 and 178 through the taskrunner program on copies
// of the Liechtenstein roads, waterways, land use and building centroids:
// the roads moved off the waterways written as their arcs, none nearer a
// waterway than before and each written once; the roads split by class
// moved off each other without moving a node; the building centroids moved
// apart within their remove radius and moved off the land use without
// entering a polygon, every point written once. What each writes is checked
// with the SQLite dialect of ogrinfo (GEOS); a log names each mission and
// the cause of each failure.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// Under the sanitizers the runs keep to a 2 km square of Vaduz, with a few
// waterways, land-use polygons and some ninety buildings.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_CONFLICT_REAL_DATA_SANITIZED 1
#endif
#endif
#ifdef VEL_CONFLICT_REAL_DATA_SANITIZED
const char kConflictWindow[] = "-spat 539000 5220000 541000 5222000 ";
#else
const char kConflictWindow[] = "";
#endif

// Every result goes into data/, beside the layers it is compared with, so
// that one query reads both.
const char kConflictMissions[] = R"(
  <Mission id="141" note="道路避让水系：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath><FilePath note="restrict">data/waterways</FilePath></Layers>
      <Parameter>
        <Scale>25000</Scale><SrsDistanceEpsilon>0.5</SrsDistanceEpsilon><ResDistanceEpsilon>0.3</ResDistanceEpsilon>
        <DistanceEpsilon>0.2</DistanceEpsilon><FuzzyTolerance>0.001</FuzzyTolerance>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/roads_off_water</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="144" note="分级道路冲突：">
    <ParaIn>
      <Layers>
        <FilePath layerDistanceEpsilon="0.5">data/roads_major</FilePath>
        <FilePath layerDistanceEpsilon="0.3">data/roads_minor</FilePath>
      </Layers>
      <Parameter>
        <Scale>10000</Scale><SrsDistanceEpsilon>0.5</SrsDistanceEpsilon><ResDistanceEpsilon>0.8</ResDistanceEpsilon>
        <DistanceEpsilon>0.2</DistanceEpsilon><FuzzyTolerance>0.001</FuzzyTolerance>
      </Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>data/major_moved</FilePath><FilePath>data/minor_moved</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="171" note="建筑点冲突：">
    <ParaIn>
      <Layers><FilePath width="1.5" height="1.5">data/building_points</FilePath></Layers>
      <Parameter><Scale>10000</Scale><Width>2</Width><Height>2</Height><RemoveRadius>1</RemoveRadius></Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="VisiblePointsDataStore"><FilePath>data/points_visible</FilePath></Layers>
      <Layers note="InvisiblePointsDataStore"><FilePath>data/points_hidden</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="178" note="建筑点避让土地利用：">
    <ParaIn>
      <Layers><FilePath>data/building_points</FilePath><FilePath note="restrictPolygon">data/landuse</FilePath></Layers>
      <Parameter><Scale>10000</Scale><PointSymbolX>2</PointSymbolX><PointSymbolY>2</PointSymbolY></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/points_off_landuse</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="144" note="单层道路冲突：">
    <ParaIn><Layers><FilePath>data/roads_major</FilePath></Layers><Parameter><Scale>10000</Scale></Parameter></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/never_moved</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="178" note="没有限制面：">
    <ParaIn><Layers><FilePath>data/building_points</FilePath></Layers><Parameter><Scale>10000</Scale></Parameter></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/never_off</FilePath></Layers></ParaOut>
  </Mission>
)";

// The major roads, by their highway class.
const char kConflictMajorRoads[] = "highway IN ('primary', 'secondary', 'tertiary', 'secondary_link')";

class ConflictRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string shared = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
        bool copied = command("ogrinfo --version") == 0;
        for (const char* layer : {"roads", "waterways", "landuse", "buildings"}) {
            copied = copied
                && command(std::string("ogr2ogr -lco ENCODING=UTF-8 ") + kConflictWindow + "'"
                       + path(std::string("data/") + layer + ".shp") + "' '" + shared + layer + ".shp'")
                    == 0;
        }
        // The building centroids, each keyed by its building's place.
        copied = copied
            && command("ogr2ogr -dialect SQLite -sql \"SELECT CAST(rowid AS TEXT) AS bid, ST_Centroid(geometry) AS "
                       "geometry FROM buildings\" -nln building_points -nlt POINT -lco ENCODING=UTF-8 '"
                       + path("data/building_points.shp") + "' '" + path("data/buildings.shp") + "'")
                == 0;
        for (const auto& split : {std::make_pair("roads_major", ""), std::make_pair("roads_minor", "NOT ")}) {
            copied = copied
                && command(std::string("ogr2ogr -lco ENCODING=UTF-8 -where \"") + split.second + kConflictMajorRoads
                       + "\" '" + path(std::string("data/") + split.first + ".shp") + "' '" + path("data/roads.shp")
                       + "'")
                    == 0;
        }
        m_ready = copied;
    }

    // The numbers of a SQLite-dialect query over every layer of data/.
    std::map<std::string, double> numbers(const std::string& query) { return ogrSqlNumbers(path("data"), query); }

    bool m_ready = false;
};

TEST_F(ConflictRealDataTest, MovedFeaturesKeepClearOfWhatRestrictsThem)
{
    if (!m_ready)
        GTEST_SKIP() << "the shared data, ogrinfo or ogr2ogr are missing";
    EXPECT_NE(runMissions(kConflictMissions), 0) << "two missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* note : {"道路避让水系：", "分级道路冲突：", "建筑点冲突：", "建筑点避让土地利用："})
        EXPECT_NE(log.find(std::string(note) + "任务执行成功!"), std::string::npos) << note << "\n" << log;
    EXPECT_NE(log.find("失败原因：任务 144（单层道路冲突：）：ParaIn/Layers"), std::string::npos) << log;
    EXPECT_NE(log.find("失败原因：任务 178（没有限制面：）：ParaIn/Layers（restrictPolygon）"), std::string::npos) << log;
    EXPECT_FALSE(exists(path("data/never_moved.shp")));
    EXPECT_FALSE(exists(path("data/never_off.shp")));

    // 141 writes the roads as the arcs of their topology: no arc twice, and
    // every road in some arc unless it lies exactly on another road (the
    // two then share their arcs). No road comes nearer a waterway: what
    // moves, moves away.
    const auto arcs = numbers("SELECT COUNT(*) AS n, COUNT(DISTINCT ST_AsText(geometry)) AS distinct_arcs, "
                              "SUM(ST_IsValid(geometry)) AS valid FROM roads_off_water");
    ASSERT_GT(arcs.at("n"), 0) << log;
    EXPECT_EQ(arcs.at("distinct_arcs"), arcs.at("n"));
    EXPECT_EQ(arcs.at("valid"), arcs.at("n"));
    const auto lost = numbers(
        "WITH a AS MATERIALIZED (SELECT osm_id AS id, ROUND(ST_Length(geometry), 6) AS len, geometry AS g FROM roads), "
        "o AS MATERIALIZED (SELECT DISTINCT osm_id AS oid FROM roads_off_water) "
        "SELECT COUNT(*) AS lost FROM a WHERE a.id NOT IN (SELECT oid FROM o) AND NOT EXISTS "
        "(SELECT 1 FROM a b WHERE b.len = a.len AND b.id <> a.id AND ST_Equals(b.g, a.g))");
    EXPECT_EQ(lost.at("lost"), 0);
    const auto distances = numbers(
        "WITH w AS (SELECT ST_Union(geometry) AS wg FROM waterways), "
        "o AS MATERIALIZED (SELECT osm_id AS oid, ST_Union(geometry) AS og FROM roads_off_water GROUP BY osm_id) "
        "SELECT SUM(ST_Distance(o.og, w.wg) < ST_Distance(r.geometry, w.wg) - 1e-6) AS nearer, "
        "SUM(ST_Distance(o.og, w.wg) > ST_Distance(r.geometry, w.wg) + 1e-6) AS farther FROM roads r, o, w "
        "WHERE r.osm_id = o.oid");
    EXPECT_EQ(distances.at("nearer"), 0);
    EXPECT_GT(distances.at("farther"), 0);

    // 144 moves no node: every end of an open road is an end of a result
    // arc (a closed road's start is no node: its arcs start where its
    // meetings are).
    const auto nodes = numbers(
        "WITH i AS MATERIALIZED (SELECT geometry FROM roads_major UNION ALL SELECT geometry FROM roads_minor), "
        "o AS MATERIALIZED (SELECT geometry FROM major_moved UNION ALL SELECT geometry FROM minor_moved), "
        "ie AS MATERIALIZED (SELECT ST_AsText(ST_StartPoint(geometry)) AS p FROM i WHERE NOT ST_IsClosed(geometry) "
        "UNION SELECT ST_AsText(ST_EndPoint(geometry)) FROM i WHERE NOT ST_IsClosed(geometry)), "
        "oe AS MATERIALIZED (SELECT ST_AsText(ST_StartPoint(geometry)) AS p FROM o "
        "UNION SELECT ST_AsText(ST_EndPoint(geometry)) FROM o) "
        "SELECT (SELECT COUNT(*) FROM ie) AS nodes, (SELECT COUNT(*) FROM ie WHERE p NOT IN (SELECT p FROM oe)) AS moved, "
        "(SELECT COUNT(*) FROM major_moved) AS major, (SELECT COUNT(*) FROM minor_moved) AS minor");
    EXPECT_GT(nodes.at("nodes"), 0);
    EXPECT_EQ(nodes.at("moved"), 0);
    EXPECT_GT(nodes.at("major"), 0);
    EXPECT_GT(nodes.at("minor"), 0);

    // 171 writes every centroid once, visible or hidden, none moved beyond
    // its remove radius (1 map millimetre at 1:10000).
    const auto points = numbers(
        "WITH s AS MATERIALIZED (SELECT bid AS sbid, geometry AS sg FROM building_points), "
        "o AS MATERIALIZED (SELECT bid, geometry FROM points_visible UNION ALL SELECT bid, geometry FROM points_hidden) "
        "SELECT (SELECT COUNT(*) FROM s) AS sources, COUNT(*) AS n, COUNT(DISTINCT o.bid) AS written, "
        "SUM(ST_Distance(o.geometry, s.sg) > 0) AS moved, MAX(ST_Distance(o.geometry, s.sg)) AS farthest "
        "FROM o JOIN s ON s.sbid = o.bid");
    ASSERT_GT(points.at("sources"), 0);
    EXPECT_EQ(points.at("n"), points.at("sources"));
    EXPECT_EQ(points.at("written"), points.at("sources"));
    EXPECT_GT(points.at("moved"), 0);
    EXPECT_LE(points.at("farthest"), 10.0 + 1e-6);

    // 178 pushes a centroid off the outline it meets, each to its own side:
    // no moved point ends inside a land-use polygon it was not in.
    const auto pushed = numbers(
        "WITH s AS MATERIALIZED (SELECT bid AS sbid, geometry AS sg FROM building_points), "
        "m AS MATERIALIZED (SELECT p.geometry AS mg, s.sg AS sg FROM points_off_landuse p JOIN s ON s.sbid = p.bid "
        "WHERE ST_Distance(p.geometry, s.sg) > 0) "
        "SELECT (SELECT COUNT(*) FROM points_off_landuse) AS n, COUNT(*) AS moved, "
        "SUM((SELECT COUNT(*) FROM landuse l WHERE MbrContains(l.geometry, m.mg) AND ST_Within(m.mg, l.geometry) "
        "AND NOT ST_Within(m.sg, l.geometry))) AS entered FROM m");
    EXPECT_EQ(pushed.at("n"), points.at("sources"));
    EXPECT_GT(pushed.at("moved"), 0);
    EXPECT_EQ(pushed.at("entered"), 0);

    for (const char* layer : {"roads_off_water", "major_moved", "minor_moved", "points_visible", "points_hidden",
             "points_off_landuse"}) {
        EXPECT_EQ(command(std::string(VEL_OGRINFO) + " -ro -so '" + path("data") + "' " + layer), 0) << layer;
    }
}

} // namespace
} // namespace MissionTest

#endif
