// The simplification missions over the shared Liechtenstein layers, run from
// a mission file through the taskrunner program and set beside GEOS as the
// SQLite dialect of ogrinfo offers it (Simplify: Douglas-Peucker,
// SimplifyPreserveTopology) and beside that dialect's own selections.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <cstdlib>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// Missions read copies of the layers under data/ and write under out/. The tests then judge an
// output by counts and sums queried from it, against figures queried from the input copy, or
// against a second output.
class SimplifyRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
        // Without the shared data this returns early and leaves m_ready false, so the tests skip
        // instead of failing.
        if (!exists(source + "/landuse.shp"))
            return;
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"waterways", "landuse", "roads"}) {
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                const std::string from = source + "/" + layer + ext;
                // Sidecar files may be absent, and copy_file would throw on a missing source.
                if (exists(from))
                    std::filesystem::copy_file(from, path("data/") + layer + ext);
            }
        }
        // The land-use outlines and holes as single lines.
        m_ready = command("ogr2ogr -explodecollections -nlt LINESTRING '" + path("data/landuse_lines.shp") + "' '"
                      + path("data/landuse.shp") + "'")
            == 0;
    }

    // The numbers the SQLite dialect's query gives under the names ("n",
    // "v", ...); -1 for a name it does not give.
    std::map<std::string, double> sql(const std::string& file, const std::string& query)
    {
        // The double quotes keep the parentheses and comparison signs of the query from the shell,
        // so a query must not contain double quotes itself. EXPECT is used because ASSERT cannot
        // return from a function that yields a value.
        EXPECT_EQ(command(std::string(VEL_OGRINFO) + " -ro -q -dialect SQLite -sql \"" + query + "\" '" + file + "'"),
            0);
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    // Names carry no extension and go into the XML unescaped. The settings land inside ParaIn,
    // after the input path.
    static std::string mission(int id, const std::string& input, const std::string& output,
        const std::string& settings)
    {
        return "<Mission id=\"" + std::to_string(id) + "\" note=\"m" + output + "\"><ParaIn><FilePath>data/" + input
            + "</FilePath>" + settings + "</ParaIn><ParaOut><FilePath>out/" + output
            + "</FilePath></ParaOut></Mission>";
    }

    // Turns true only when ogr2ogr has run and returned 0.
    bool m_ready = false;
};

TEST_F(SimplifyRealDataTest, DouglasPeuckerBesideGeos)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data or ogr2ogr missing";
    // One mission file holds all three runs. A nonzero exit stops the test here, before it queries
    // outputs that may not exist.
    ASSERT_EQ(runMissions(mission(6, "waterways", "waterways", "<Method>3</Method><SOV>5</SOV>")
                  + mission(6, "landuse_lines", "landuse_lines", "<Method>3</Method><SOV>5</SOV>")
                  + mission(7, "landuse", "landuse", "<Method>3</Method><SOV>5</SOV>")),
        0)
        << readFile(path(TaskRunner::kBatchLogFileName));

    // Waterways: 76 lines, 2,229 vertices.
    auto ours = sql(path("out/waterways.shp"),
        "SELECT COUNT(*) AS c, SUM(ST_NPoints(geometry)) AS n, SUM(ST_IsValid(geometry)) AS v, "
        "SUM(ST_IsSimple(geometry)) AS s FROM waterways");
    // The reference applies the same tolerance of 5 to the untouched input.
    auto geos = sql(path("data/waterways.shp"),
        "SELECT SUM(ST_NPoints(SimplifyPreserveTopology(geometry, 5))) AS n FROM waterways");
    EXPECT_EQ(ours["c"], 76);
    EXPECT_EQ(ours["v"], 76);
    // A valid or simple line adds 1 to its sum, so 76 of 76 means that no line was lost and none
    // crosses itself.
    EXPECT_EQ(ours["s"], 76);
    EXPECT_NEAR(ours["n"], geos["n"], 0.02 * geos["n"]);

    // The land-use outlines as lines: closed lines stay closed.
    ours = sql(path("out/landuse_lines.shp"),
        "SELECT COUNT(*) AS c, SUM(ST_NPoints(geometry)) AS n, SUM(ST_IsClosed(geometry)) AS k FROM landuse_lines");
    geos = sql(path("data/landuse_lines.shp"),
        "SELECT SUM(ST_NPoints(SimplifyPreserveTopology(geometry, 5))) AS n FROM landuse_lines");
    EXPECT_EQ(ours["k"], ours["c"]);
    // This floor keeps the equality above from passing on an output that lost many of its lines.
    EXPECT_GE(ours["c"], 175);
    EXPECT_NEAR(ours["n"], geos["n"], 0.02 * geos["n"]);

    // The land-use polygons: Douglas-Peucker promises no valid rings. What
    // it empties is small.
    ours = sql(path("out/landuse.shp"),
        "SELECT COUNT(*) AS c, SUM(ST_NPoints(geometry)) AS n, SUM(ST_IsValid(geometry)) AS v FROM landuse");
    // Plain Simplify is the match for polygons, as it too may collapse a small one to NULL.
    geos = sql(path("data/landuse.shp"),
        "SELECT SUM(ST_NPoints(Simplify(geometry, 5))) AS n, SUM(Simplify(geometry, 5) IS NULL) AS e, "
        "SUM(ST_Area(geometry) < 60) AS small FROM landuse");
    EXPECT_NEAR(ours["n"], geos["n"], 0.02 * geos["n"]);
    // Only as many polygons may vanish as have an area under 60: with 4 such polygons, at least
    // 176 must remain.
    EXPECT_GE(ours["c"], 180 - geos["small"]);
    // At most five of the polygons written may be invalid.
    EXPECT_GE(ours["v"], ours["c"] - 5);
}

TEST_F(SimplifyRealDataTest, ScaleModeEqualsThePlainTolerance)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data or ogr2ogr missing";
    // (50000 - 10000) x 0.0002 = 8 m.
    ASSERT_EQ(runMissions(
                  mission(7, "landuse", "scaled", "<Method>3</Method><Scale>10000,50000</Scale><SOV>0.0002</SOV>")
                  + mission(7, "landuse", "plain", "<Method>3</Method><SOV>8</SOV>")),
        0);
    // Comparing bytes demands the same vertices in the same order, not just equal counts.
    EXPECT_EQ(readFile(path("out/scaled.shp")), readFile(path("out/plain.shp")));
    // The attribute records must match as well, so both modes keep the same features.
    EXPECT_EQ(readFile(path("out/scaled.dbf")), readFile(path("out/plain.dbf")));
}

TEST_F(SimplifyRealDataTest, SelectionKeepsWhatTheSqlDialectSelects)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data or ogr2ogr missing";
    // Inputs and outputs pair by position: the area limit governs landuse, the length limit roads.
    ASSERT_EQ(runMissions("<Mission id=\"401\" note=\"sizes\"><ParaIn>"
                          "<FilePath LimitArea=\"10000\" Method=\"4\">data/landuse</FilePath>"
                          "<FilePath LimitLength=\"100\" Method=\"4\">data/roads</FilePath>"
                          "</ParaIn><ParaOut><FilePath>out/landuse</FilePath><FilePath>out/roads</FilePath>"
                          "</ParaOut></Mission>"),
        0);
    // Both limits are inclusive: a polygon of exactly 10000 counts as kept. Each sql call parses
    // its numbers before it returns, so the two calls can share command.out.
    EXPECT_EQ(sql(path("out/landuse.shp"), "SELECT COUNT(*) AS n FROM landuse")["n"],
        sql(path("data/landuse.shp"), "SELECT COUNT(*) AS n FROM landuse WHERE ST_Area(geometry) >= 10000")["n"]);
    EXPECT_EQ(sql(path("out/roads.shp"), "SELECT COUNT(*) AS n FROM roads")["n"],
        sql(path("data/roads.shp"), "SELECT COUNT(*) AS n FROM roads WHERE ST_Length(geometry) >= 100")["n"]);
    // The outputs have the inputs' fields.
    EXPECT_EQ(command(std::string(VEL_OGRINFO) + " -ro -so '" + path("out/roads.shp") + "' roads"), 0);
    // Read before another command runs, since the text belongs to the ogrinfo call just made. With
    // -so it lists the fields and their types but no features.
    const std::string info = readFile(path("command.out"));
    for (const char* field : {"osm_id:", "name:", "highway:"})
        EXPECT_NE(info.find(field), std::string::npos) << info;
}

} // namespace
} // namespace MissionTest

#endif
