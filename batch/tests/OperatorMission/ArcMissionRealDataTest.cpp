// The arc cleaning, triangulation and road line missions through the
// taskrunner program on copies of the Liechtenstein roads and waterways:
// what each writes, measured with GDAL, and a log that names each mission
// and each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/LineString.h>

#include <cmath>

namespace MissionTest {
namespace {

// Under the sanitizers the missions run on the features that meet a 3 km
// square around Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_ARC_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_ARC_MISSION_SANITIZED
// SetUp reads this to choose how the layers get into data/. The test compares each output with
// those copies, not with fixed counts, so the same expectations serve the window and the whole
// country.
const bool kArcMissionWindowOnly = true;
#else
const bool kArcMissionWindowOnly = false;
#endif

// Five missions that succeed, then two that fail: a LinkArcStyle of 300 and an input path that
// does not exist. Both failing ones write to out/never, so one check on that file covers them. Ids
// 74 and 78 each occur twice, so the note tells the runs apart; the test searches the log for the
// first five notes word for word, and a note changed here must change there too.
const char kArcMissions[] = R"(
  <Mission id="0" note="道路网综合：">
    <ParaIn>
      <Scale>10000</Scale>
      <Layers><FilePath simplify="true">data/roads</FilePath></Layers>
      <AloneLineLentgh ignore="false">3</AloneLineLentgh><BrokenLineLentgh ignore="false">2</BrokenLineLentgh>
    </ParaIn>
    <ParaOut><FilePath>out/roads_thinned</FilePath></ParaOut>
  </Mission>
  <Mission id="74" note="道路弧段清理：">
    <ParaIn>
      <Layers note="TargetDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter fuzzyTor="0.0001" intersectTor="0.000001" deletePsudoNode="true">
        <BrokenArcTorlerence>30</BrokenArcTorlerence><AloneArcTorlerence>30</AloneArcTorlerence>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/roads_cleaned</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="78" note="水系三角网：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Torlerences><a>0</a><b>0</b><c>0</c></Torlerences>
      <Options><DefaultFlag>true</DefaultFlag><InGeosFlag>true</InGeosFlag><BuildDelaunaySingle>false</BuildDelaunaySingle><GeometryType>4</GeometryType></Options>
    </ParaIn>
    <ParaOut><Layers><FilePath>out/waterway_triangles</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="79" note="道路弧段延伸：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <RefLayers><FilePath>data/waterways</FilePath></RefLayers>
      <Parameter><Scale>10000</Scale><ArcExtend>0.5</ArcExtend><NodeFitting>1</NodeFitting></Parameter>
    </ParaIn>
    <ParaOut><Layers><FilePath>out/roads_extended</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="95" note="道路方向反转：">
    <ParaIn>
      <FilePath>data/roads</FilePath>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Parameter><IsInside>true</IsInside><MaxDistance>50</MaxDistance></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/roads_reversed</FilePath></ParaOut>
  </Mission>
  <Mission id="74" note="连接方式超出范围：">
    <ParaIn>
      <Layers note="TargetDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><LinkArcStyle>300</LinkArcStyle></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="78" note="缺少输入：">
    <ParaIn>
      <Layers><FilePath>data/no_such_waterways</FilePath></Layers>
      <Torlerences><a>0</a><b>0</b><c>0</c></Torlerences>
      <Options><DefaultFlag>true</DefaultFlag><InGeosFlag>true</InGeosFlag><BuildDelaunaySingle>false</BuildDelaunaySingle></Options>
    </ParaIn>
    <ParaOut><Layers><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
)";

// Gives the test its own copies of both layers and two measures of a line network, built on pairs
// of geometries that meet: how many short lines hang loose, and how far an output strays from its
// input.
class ArcMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"roads", "waterways"}) {
            const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer;
            if (kArcMissionWindowOnly) {
                // The -spat box is 3000 m on each side and selects features without cutting them,
                // so a road that runs out of the square keeps its full length and gains no
                // artificial loose end. The exit status is not looked at here; a layer that was
                // not written shows up in the m_ready check.
                command("ogr2ogr -lco ENCODING=UTF-8 -spat 538000 5219500 541000 5222500 '" + path("data/") + layer
                    + ".shp' '" + from + ".shp'");
                continue;
            }
            copyShapefileSet(from, path("data/") + layer);
        }
        // Looks at the copies in data/, not at the shared source, so it covers both ways of
        // filling the directory. ogrinfo is tried last, and just when both layers exist, because
        // sql() depends on it.
        m_ready = exists(path("data/roads.shp")) && exists(path("data/waterways.shp"))
            && command("ogrinfo --version") == 0;
    }

    // Runs one query through ogrinfo's SQLite dialect and returns the numbers keyed by column
    // name, which is why the queries name their columns with AS. The query stands inside double
    // quotes on a shell command line, so it must not contain any itself. The table name in FROM is
    // the file's base name.
    std::map<std::string, double> sql(const std::string& file, const std::string& query)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(file) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    // Lines shorter than the length with an end that meets no other line
    // (within a millimetre, per GEOS): the dangling and isolated arcs a
    // clean-up of that length removes.
    size_t shortLooseLines(const std::string& file, double length) const
    {
        // Owns the geometries for the whole function: both maps below use the raw pointers as
        // keys, so this vector has to outlive them.
        const std::vector<MissionGeometry> geometries = layerGeometries(path(file));
        std::map<const Geometries::Geometry*, std::vector<Geometries::Point>> ends;
        for (const MissionGeometry& geometry : geometries) {
            const auto* line = dynamic_cast<const Geometries::LineString*>(geometry.get());
            // Other geometry types are not counted as loose lines, yet they can still be what a
            // short line's end meets, since meet() takes any geometry as its second argument.
            if (line == nullptr || line->getPointsCount() < 2)
                continue;
            const auto& points = line->getPoints();
            double total = 0.0;
            for (size_t k = 1; k < points.size(); ++k)
                total += std::hypot(points[k].getX() - points[k - 1].getX(), points[k].getY() - points[k - 1].getY());
            // The comparison is strict: with a length of 30, a line of 29.9 is recorded and one of
            // exactly 30 is not. Lines without an entry here are passed over by meet() and by the
            // final count.
            if (total < length)
                ends[line] = {points[0], points[points.size() - 1]};
        }
        // Two bits for each short line: 1 when its start meets another geometry, 2 when its end
        // does. A start that meets two others gives 1 | 1 = 1 and stays loose; start and end both
        // met give 1 | 2 = 3.
        std::map<const Geometries::Geometry*, int> met;
        const auto meet = [&](const Geometries::Geometry* line, const Geometries::Geometry* other) {
            auto found = ends.find(line);
            if (found == ends.end())
                return;
            for (int e = 0; e < 2; ++e) {
                // The distance is taken to the whole other geometry, so an end that touches the
                // middle of a road counts as met just like one at a shared node.
                if (GeosBridge::GeometryAlgo::distance(&found->second[e], other) < 1e-3)
                    met[line] |= 1 << e;
            }
        };
        // Each pair is tried both ways round, because either of the two may be the short line.
        forEachMeetingPair(geometries, [&](const Geometries::Geometry* a, const Geometries::Geometry* b) {
            meet(a, b);
            meet(b, a);
        });
        size_t loose = 0;
        for (const auto& entry : ends) {
            // The lookup adds a zero for a short line that met nothing, so an isolated line is
            // counted along with one that is met at a single end.
            if (met[entry.first] != 3)
                ++loose;
        }
        return loose;
    }

    // Output lines with a vertex farther than the tolerance from every
    // input line, and pairs of output lines whose interiors meet (a
    // crossing away from the arcs' shared ends).
    std::pair<size_t, size_t> offInputAndCrossings(const std::string& output, const std::string& input) const
    {
        // Output and input go into one list, output first, so that a single pass over the meeting
        // pairs serves both measures. An index below written is then an output line, and the rest
        // are input.
        std::vector<MissionGeometry> geometries = layerGeometries(path(output));
        const size_t written = geometries.size();
        for (MissionGeometry& geometry : layerGeometries(path(input)))
            geometries.push_back(std::move(geometry));
        // Built once the list is complete, to turn the pointers that the pair callback receives
        // back into positions.
        std::map<const Geometries::Geometry*, size_t> index;
        for (size_t i = 0; i < geometries.size(); ++i)
            index[geometries[i].get()] = i;
        // One flag for each vertex of an output line, set when some input geometry lies within the
        // tolerance.
        std::map<size_t, std::vector<bool>> onInput;
        for (size_t i = 0; i < written; ++i) {
            if (const auto* line = dynamic_cast<const Geometries::LineString*>(geometries[i].get()))
                onInput[i].assign(line->getPointsCount(), false);
        }
        size_t crossings = 0;
        // Flags add up over calls, so an output line that follows two input roads one after the
        // other passes once each has covered its share of the vertices. Vertices are tested, not
        // the stretches between them.
        const auto cover = [&](size_t out, const Geometries::Geometry* in) {
            const auto* line = dynamic_cast<const Geometries::LineString*>(geometries[out].get());
            if (line == nullptr)
                return;
            std::vector<bool>& covered = onInput[out];
            for (size_t k = 0; k < covered.size(); ++k) {
                if (!covered[k] && GeosBridge::GeometryAlgo::distance(&line->getPoints()[k], in) <= 1e-6)
                    covered[k] = true;
            }
        };
        forEachMeetingPair(geometries, [&](const Geometries::Geometry* a, const Geometries::Geometry* b) {
            const size_t i = index[a];
            const size_t j = index[b];
            if (i < written && j < written) {
                // The first cell of the DE-9IM pattern asks whether the two interiors meet. Arcs
                // that share an end point, or one that ends on the side of another, do not match;
                // a crossing or an overlap along a stretch does.
                if (GeosBridge::GeometryAlgo::relatePattern(a, b, "T********") != 0)
                    ++crossings;
            } else if (i < written) {
                cover(i, b);
            } else if (j < written) {
                cover(j, a);
            }
        });
        size_t off = 0;
        for (const auto& entry : onInput) {
            // One uncovered vertex is enough to count the line, and it is counted once however
            // many there are. Lines that met no input geometry still have all flags false.
            if (std::find(entry.second.begin(), entry.second.end(), false) != entry.second.end())
                ++off;
        }
        return {off, crossings};
    }

    bool m_ready = false;
};

// All seven missions go through one run of the program, then the outputs are measured one by one.
// The nonzero result comes from the last two missions, so success of the first five is read from
// the log.
TEST_F(ArcMissionRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogrinfo are missing";
    EXPECT_NE(runMissions(kArcMissions), 0) << "two missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line :
        {"道路网综合：任务执行成功!", "道路弧段清理：任务执行成功!", "水系三角网：任务执行成功!", "道路弧段延伸：任务执行成功!", "道路方向反转：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* cause : {"LinkArcStyle", "data/no_such_waterways"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));

    // Every output opens and holds valid features.
    for (const char* layer : {"roads_thinned", "roads_cleaned", "waterway_triangles", "roads_extended", "roads_reversed"}) {
        // NOT turns an invalid geometry into 1, so the sum is the number of invalid features. The
        // check on "n" comes before at(), which would throw if ogrinfo had returned no numbers,
        // and prints what ogrinfo said.
        const auto written = sql(std::string("out/") + layer + ".shp",
            std::string("SELECT count(*) AS n, SUM(NOT ST_IsValid(geometry)) AS bad FROM ") + layer);
        ASSERT_EQ(written.count("n"), 1u) << layer << "\n" << readFile(path("command.out"));
        EXPECT_GT(written.at("n"), 0) << layer;
        EXPECT_EQ(written.at("bad"), 0) << layer;
    }
    const double roads = sql("data/roads.shp", "SELECT count(*) AS n FROM roads").at("n");
    EXPECT_EQ(sql("out/roads_reversed.shp", "SELECT count(*) AS n FROM roads_reversed").at("n"), roads);

    // 0 keeps part of the roads, every kept arc on an input road and no two
    // crossing away from their shared ends.
    const double thinned = sql("out/roads_thinned.shp", "SELECT SUM(ST_Length(geometry)) AS length FROM roads_thinned")
                               .at("length");
    // Strictly shorter, so a mission that merely copied the roads would fail here although it
    // would pass the check for arcs off the input.
    EXPECT_LT(thinned, sql("data/roads.shp", "SELECT SUM(ST_Length(geometry)) AS length FROM roads").at("length"));
    const std::pair<size_t, size_t> checked = offInputAndCrossings("out/roads_thinned.shp", "data/roads.shp");
    EXPECT_EQ(checked.first, 0u) << "arcs off the input roads";
    EXPECT_EQ(checked.second, 0u) << "crossing arcs";

    // 74 leaves no dangling or isolated line shorter than its lengths, where
    // the roads had some.
    EXPECT_GT(shortLooseLines("data/roads.shp", 30), 0u);
    // The 30 is the BrokenArcTorlerence and AloneArcTorlerence given to the first mission 74;
    // change them together. The count on the input above must be positive, or a zero here would
    // prove nothing.
    EXPECT_EQ(shortLooseLines("out/roads_cleaned.shp", 30), 0u);

    // 78: one triangulation over every vertex covers their convex hull.
    const double triangles =
        sql("out/waterway_triangles.shp", "SELECT SUM(ST_Area(geometry)) AS area FROM waterway_triangles").at("area");
    const double hull = sql("data/waterways.shp",
        "SELECT ST_Area(ST_ConvexHull(ST_Collect(geometry))) AS area FROM waterways").at("area");
    // Gaps between triangles would make the sum too small and overlaps too large. The tolerance is
    // relative: a hull of 1e8 square metres allows a difference of 100.
    EXPECT_NEAR(triangles, hull, 1e-6 * hull);
}

} // namespace
} // namespace MissionTest
