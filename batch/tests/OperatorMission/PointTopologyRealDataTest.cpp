// The topology pre-processing and point-group thinning missions through
// the taskrunner program on copies of the Liechtenstein roads, waterways
// and a point on each building (its osm_id the building's number): what
// each writes, read back with GDAL, and a log that names each mission and
// each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <set>
#include <sstream>

namespace MissionTest {
namespace {

// Under the sanitizers the missions run on the features that meet a 3 km
// square around Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_POINT_TOPOLOGY_SANITIZED 1
#endif
#endif
#ifdef VEL_POINT_TOPOLOGY_SANITIZED
// The two clang feature names stand in a nested test because a compiler without __has_feature
// could not parse the call in the same condition as its defined() check.
const bool kPointTopologyWindowOnly = true;
#else
// Also the choice when __has_feature is not defined: the macro then stays unset and the missions
// run on the whole layers.
const bool kPointTopologyWindowOnly = false;
#endif

// Five missions run from one text. The first three must succeed; the fourth asks for a
// LinkArcStyle of 300 and the fifth reads a layer that SetUp never makes, so both must fail. The
// notes matter to the test, which looks for them in the log's success lines. Paths carry no
// extension here, while the checks read the same names with .shp.
const char kPointTopologyMissions[] = R"(
  <Mission id="70" note="拓扑预处理：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath><FilePath>data/waterways</FilePath></Layers>
      <Parameter><FuzzyToleranceSource>0.0001</FuzzyToleranceSource><DistanceEpsilon>0.5</DistanceEpsilon>
        <TinyAngle>5</TinyAngle></Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/roads_pre</FilePath><FilePath>out/waterways_pre</FilePath></Layers>
      <Layers note="DstErrorDataStores"><FilePath>out/roads_pre_errors</FilePath>
        <FilePath>out/waterways_pre_errors</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="70" note="自身拓扑预处理：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter><DistanceEpsilon>0.5</DistanceEpsilon><IsSelfProcess>true</IsSelfProcess></Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/roads_self</FilePath></Layers>
      <Layers note="DstErrorDataStores"><FilePath>out/roads_self_errors</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="1" note="点群简化：">
    <ParaIn>
      <Layers><FilePath deletePercent="50">data/points</FilePath></Layers>
      <NotDeleteFeatures>
        <RoadLimit>
          <RoadLayers><FilePath>data/roads</FilePath></RoadLayers>
          <Paras><Intersection ignore="false" buffer="20" selectCount="1"/><Dangle ignore="false" selectCount="1"/></Paras>
        </RoadLimit>
        <FID layerID="0">0,10,20</FID>
      </NotDeleteFeatures>
    </ParaIn>
    <ParaOut><FilePath>out/points_thinned</FilePath></ParaOut>
  </Mission>
  <Mission id="70" note="连接方式超出范围：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter><LinkArcStyle>300</LinkArcStyle></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="1" note="缺少输入：">
    <ParaIn><Layers><FilePath deletePercent="50">data/no_such_points</FilePath></Layers></ParaIn>
    <ParaOut><FilePath>out/never_points</FilePath></ParaOut>
  </Mission>
)";

class PointTopologyRealDataTest : public MissionFixture {
protected:
    // Failures of the single commands are not checked one by one: a layer that could not be made
    // leaves no file, and the existence checks at the end turn that into a skipped test.
    void SetUp() override
    {
        // Comes first because create_directory makes one level only, so the directory that path()
        // leads into has to exist by then.
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        // The order is xmin ymin xmax ymax, 3000 m each way. -spat selects features that meet the
        // box and does not clip them, so a road crossing its edge keeps its full length. The
        // leading space separates it from the option before it.
        const std::string window = kPointTopologyWindowOnly ? " -spat 538000 5219500 541000 5222500" : "";
        for (const char* layer : {"roads", "waterways"}) {
            const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer;
            if (kPointTopologyWindowOnly) {
                command("ogr2ogr -lco ENCODING=UTF-8" + window + " '" + path("data/") + layer + ".shp' '" + from
                    + ".shp'");
                continue;
            }
            copyShapefileSet(from, path("data/") + layer);
        }
        // The CAST makes osm_id a text field. As a number ogrinfo would print it with another type
        // name, and the "(String)" key in osmIds would match nothing. ROWID differs for each
        // building, which lets the thinning checks tell points apart by id alone.
        command("ogr2ogr -lco ENCODING=UTF-8" + window + " -dialect sqlite -sql \"SELECT ST_PointOnSurface(geometry) "
                "AS geometry, CAST(ROWID AS TEXT) AS osm_id FROM buildings\" '" + path("data/points.shp") + "' '" + VEL_SHARED_DATA_DIR
            + "/liechtenstein/buildings.shp'");
        // ogrinfo is tried too, since osmIds reads each layer through it; it runs only when all
        // three layers are there.
        m_ready = exists(path("data/roads.shp")) && exists(path("data/waterways.shp"))
            && exists(path("data/points.shp")) && command("ogrinfo --version") == 0;
    }

    // The osm_id of every feature of the layer, in reading order.
    std::vector<std::string> osmIds(const std::string& file)
    {
        // GDAL names a shapefile's layer after the file without its extension, and the SQL needs
        // that name: out/roads_pre.shp is queried as roads_pre.
        const std::string layer = std::filesystem::path(file).stem().string();
        // The exit status is ignored: a layer that cannot be read gives no matching line and so an
        // empty list, which callers have to rule out where it matters.
        command("ogrinfo -ro -q -dialect sqlite -sql \"SELECT osm_id FROM " + layer + "\" '" + path(file) + "'");
        std::vector<std::string> ids;
        std::istringstream lines(readFile(path("command.out")));
        std::string line;
        const std::string key = "osm_id (String) = ";
        while (std::getline(lines, line)) {
            // A line such as "  osm_id (String) = 417" yields "417"; headings and other lines lack
            // the key and are passed over.
            const size_t at = line.find(key);
            if (at != std::string::npos)
                ids.push_back(line.substr(at + key.size()));
        }
        return ids;
    }

    // Stays false unless SetUp reaches its last statement with everything in place.
    bool m_ready = false;
};

TEST_F(PointTopologyRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogrinfo are missing";
    EXPECT_NE(runMissions(kPointTopologyMissions), 0) << "two missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"拓扑预处理：任务执行成功!", "自身拓扑预处理：任务执行成功!", "点群简化：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* cause : {"LinkArcStyle", "data/no_such_points"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));
    EXPECT_FALSE(exists(path("out/never_points.shp")));

    // 70: every input feature is written once, into its cleaned layer or
    // its error layer, with either processor.
    const struct {
        const char* input;
        const char* result;
        const char* errors;
    } kCovers[] = {{"data/roads.shp", "out/roads_pre.shp", "out/roads_pre_errors.shp"},
        {"data/waterways.shp", "out/waterways_pre.shp", "out/waterways_pre_errors.shp"},
        {"data/roads.shp", "out/roads_self.shp", "out/roads_self_errors.shp"}};
    // Compares sorted lists, not sets, so repeats count. With input 1, 2, 3, a result of 1, 3 and
    // errors of 2 match; were 2 in the result as well, the written list 1, 2, 2, 3 would differ.
    for (const auto& cover : kCovers) {
        std::vector<std::string> input = osmIds(cover.input);
        std::vector<std::string> written = osmIds(cover.result);
        // Stops a run that put every feature into the error layer, which the comparison below
        // would accept.
        ASSERT_FALSE(written.empty()) << cover.result;
        for (const std::string& id : osmIds(cover.errors))
            written.push_back(id);
        std::sort(input.begin(), input.end());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, input) << cover.result;
    }

    // 1: part of the points kept, each an input point written once, the
    // listed ones among them.
    const std::vector<std::string> points = osmIds("data/points.shp");
    const std::vector<std::string> kept = osmIds("out/points_thinned.shp");
    // Only the bounds are checked, at least one point and fewer than all, not the 50 percent asked
    // for.
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), points.size());
    const std::set<std::string> keptSet(kept.begin(), kept.end());
    // The set drops repeats, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(keptSet.size(), kept.size()) << "a point written twice";
    const std::set<std::string> pointSet(points.begin(), points.end());
    for (const std::string& id : keptSet)
        EXPECT_EQ(pointSet.count(id), 1u) << id;
    // Guards points[20] below, which needs at least 21 points, in the windowed run too.
    ASSERT_GT(points.size(), 20u);
    // The mission lists feature numbers, not osm_ids. Shapefile numbers start at 0 and follow
    // reading order, so points[10] is the osm_id of feature 10.
    for (size_t fid : {0u, 10u, 20u})
        EXPECT_EQ(keptSet.count(points[fid]), 1u) << "listed point " << fid;
}

} // namespace
} // namespace MissionTest
