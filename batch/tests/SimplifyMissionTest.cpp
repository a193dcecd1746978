// The simplification missions: 6 (lines), 7 (polygons) and 401 (lines by
// length, polygons by area), from their settings to their outputs.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/SimplifyMissionSettings.h>

#include <Geometries/LineString.h>
#include <IO/StringConvert.h>

#include <cmath>

namespace MissionTest {
namespace {

using TaskRunner::GeometrySimplifySettings;
using TaskRunner::LineSimplifySettings;

// Writes small layers and a job file into the test's folder, runs the job, and inspects the layers
// it leaves behind and the batch log.
class SimplifyMissionTest : public MissionFixture {
protected:
    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }

    // The job goes through DoXMLFile with the test folder as base, so file names in the missions
    // are relative to it. Requiring at least one mission run keeps a job in which nothing was
    // carried out from passing as a success.
    bool runJob(const std::string& missions)
    {
        writeFile(path("job.xml"), "<CartoJobFile>" + missions + "</CartoJobFile>");
        TaskRunner::RunSummary summary;
        TaskRunner::FunctionsProcessing::DoXMLFile(path("job.xml").c_str(), dir_.c_str(), false, &summary);
        return summary.missionsRun > 0 && summary.missionsFailed == 0;
    }

    // Settings are inserted as raw XML beside the input path, so the caller escapes them where
    // needed.
    static std::string simplify(int id, const std::string& input, const std::string& output,
        const std::string& settings)
    {
        return "<Mission id=\"" + std::to_string(id) + "\" note=\"simplify\"><ParaIn><FilePath>" + input
            + "</FilePath>" + settings + "</ParaIn><ParaOut><FilePath>" + output + "</FilePath></ParaOut></Mission>";
    }

    // Lines a, b, c: zig-zags whose teeth are 1, 4 and 10 high, 100 long.
    void makeLines()
    {
        std::vector<Shape> shapes;
        int row = 0;
        for (const auto& tooth : {std::pair<const char*, double>{"a", 1}, {"b", 4}, {"c", 10}}) {
            // The lines are 1000 apart, far more than the highest tooth, so they cannot touch each
            // other.
            const double y = 1000.0 * row++;
            // The shape starts with one point and the loop adds ten: odd ones raised by the tooth,
            // even ones on the base line. Each line thus has 11 vertices and both ends on the base
            // line, so flattening it fully leaves 2.
            Shape shape{500000, 5000000 + y, tooth.first};
            for (int i = 1; i <= 10; ++i)
                shape.line.emplace_back(500000 + 10 * i, 5000000 + y + (i % 2 == 1 ? tooth.second : 0));
            shapes.push_back(shape);
        }
        makeLayer("lines.shp", "lines", shapes);
    }
    // Squares of side 5, 20 and 200.
    void makeSquares()
    {
        // The areas are 25, 400 and 40000; the area limit of 300 used with mission 401 falls
        // between the first two.
        makeLayer("squares.shp", "squares",
            {{500000, 5000000, "small", "", 5}, {500100, 5000000, "mid", "", 20},
                {500400, 5000000, "large", "", 200}});
    }
    // Vertex counts of the features of a shapefile, in reading order.
    std::vector<int> vertexCounts(const std::string& file) const
    {
        std::vector<int> counts;
        DataStore* store = openStore(path(file));
        // A missing file gives an empty list, so a comparison with expected counts fails instead
        // of the test crashing.
        if (store == nullptr)
            return counts;
        store->ResetReading();
        while (StoreCore::Feature* feature = store->GetNextFeature()) {
            const Geometries::Geometry* geometry = feature->GetGeometry();
            int count = 0;
            // Polygons count their outer ring alone. Whatever else has a geometry is cast to a
            // line string unchecked, so this may be used just on layers of single polygons and
            // single lines.
            if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon)
                count = static_cast<int>(
                    static_cast<const Geometries::Polygon*>(geometry)->getExteriorRing()->getPointsCount());
            else if (geometry != nullptr)
                count = static_cast<int>(static_cast<const Geometries::LineString*>(geometry)->getPointsCount());
            // A feature without geometry adds 0, which keeps the counts lined up with the
            // features.
            counts.push_back(count);
            // The reader hands each feature to the caller, who has to destroy it before the store
            // is released.
            StoreCore::Feature::DestroyFeature(feature);
        }
        TaskRunner::releaseDataStore(store);
        return counts;
    }
};

TEST_F(SimplifyMissionTest, LineSimplifySettings)
{
    struct Case {
        const char* name;
        std::string children;
        double sourceScale;
        double targetScale;
        int method;
        double acuteAngle;
    };
    // Used for the expected angle: 90 degrees is pi / 2.
    const double pi = std::acos(-1.0);
    // The scales are taken as a pair or not at all: one, three or unreadable numbers leave both at
    // 0. Cases that give no usable method expect 4.
    for (const Case& c : {
             Case{"two scales", "<Scale>10000,50000</Scale>", 10000, 50000, 4, 0},
             Case{"one scale gives none", "<Scale>10000</Scale>", 0, 0, 4, 0},
             Case{"three scales give none", "<Scale>1,2,3</Scale>", 0, 0, 4, 0},
             Case{"scales that are no numbers give none", "<Scale>a,b</Scale>", 0, 0, 4, 0},
             Case{"degrees become radians", "<AcuteAngle>90</AcuteAngle><Method>11</Method>", 0, 0, 11, pi / 2},
             Case{"a method that is no number falls back to 4", "<Method>three</Method>", 0, 0, 4, 0},
         }) {
        SCOPED_TRACE(c.name);
        ParsedMission mission("<Mission id=\"6\"><ParaIn>" + c.children + "</ParaIn></Mission>");
        // Fresh for each case, so a value read in one cannot pass for a default in the next.
        LineSimplifySettings settings;
        TaskRunner::readLineSimplifySettings(mission.paraIn(), settings);
        // The scales are whole numbers and compare exactly; the angle is computed and needs a
        // tolerance.
        EXPECT_EQ(settings.sourceScale, c.sourceScale);
        EXPECT_EQ(settings.targetScale, c.targetScale);
        EXPECT_EQ(settings.method, c.method);
        EXPECT_NEAR(settings.acuteAngle, c.acuteAngle, 1e-12);
        // No case sets these three, so they must keep their defaults whatever else is read.
        EXPECT_TRUE(settings.removeShortRing);
        EXPECT_FALSE(settings.removeShortLine);
        EXPECT_EQ(settings.stepCount, 4);
    }
}

TEST_F(SimplifyMissionTest, GeometrySimplifySettingsMissingGiveMinusOne)
{
    // Three ways of giving nothing: no attribute, an empty one, and the placeholder "<..>",
    // escaped here as XML requires. All must read as -1, or as an empty SQL text, so that a limit
    // left out can be told from a limit of 0.
    for (const char* attributes : {"", "Method=\"\" LimitArea=\"\" LimitLength=\"\" SQL=\"\"",
             "Method=\"&lt;..&gt;\" LimitArea=\"&lt;..&gt;\" LimitLength=\"&lt;..&gt;\" SQL=\"&lt;..&gt;\""}) {
        SCOPED_TRACE(attributes);
        ParsedMission mission(std::string("<Mission id=\"401\"><ParaIn><A ") + attributes
            + ">a.shp</A></ParaIn></Mission>");
        GeometrySimplifySettings settings;
        TaskRunner::readGeometrySimplifySettings(TaskRunner::firstChildElement(mission.paraIn(), "A"), settings);
        EXPECT_EQ(settings.method, -1);
        EXPECT_EQ(settings.limitArea, -1.0);
        EXPECT_EQ(settings.limitLength, -1.0);
        EXPECT_TRUE(settings.sql.empty());
    }
    // The counterpart: attributes that are filled in come through unchanged, including the quotes
    // inside the SQL.
    ParsedMission given("<Mission id=\"401\"><ParaIn><A Method=\"2\" LimitArea=\"5.5\" LimitLength=\"7\" "
                        "SQL=\"CLASS = 'a'\">a.shp</A></ParaIn></Mission>");
    GeometrySimplifySettings settings;
    TaskRunner::readGeometrySimplifySettings(TaskRunner::firstChildElement(given.paraIn(), "A"), settings);
    EXPECT_EQ(settings.method, 2);
    EXPECT_EQ(settings.limitArea, 5.5);
    EXPECT_EQ(settings.limitLength, 7.0);
    EXPECT_EQ(settings.sql, "CLASS = 'a'");
}

TEST_F(SimplifyMissionTest, LinesAndPolygonsBySettings)
{
    makeLines();
    makeSquares();
    // Douglas-Peucker at 5: the teeth of 1 and 4 go, those of 10 stay.
    ASSERT_TRUE(runJob(simplify(6, "lines.shp", "dp.shp", "<Method>3</Method><SOV>5</SOV>")));
    // Lines a and b shrink to their two end points; c keeps all 11 vertices.
    EXPECT_EQ(vertexCounts("dp.shp"), (std::vector<int>{2, 2, 11}));
    EXPECT_EQ(features(path("dp.shp")), (std::vector<std::string>{"a", "b", "c"}));
    // Scale mode: (50000 - 10000) x 0.00008 = 3.2 m; the teeth of 4 stay too.
    ASSERT_TRUE(runJob(simplify(6, "lines.shp", "scaled.shp",
        "<Method>3</Method><Scale>10000,50000</Scale><SOV>0.00008</SOV>")));
    const std::vector<int> scaled = vertexCounts("scaled.shp");
    ASSERT_EQ(scaled.size(), 3u);
    EXPECT_EQ(scaled[0], 2);
    // Just a lower bound, because b can lose some teeth even though 4 exceeds 3.2. A chord from a
    // peak to the far end runs closer to the points between: from (70, 4) to (100, 0) it is 2.67
    // high at 80, so that point is within the tolerance and may go.
    EXPECT_GT(scaled[1], 2);
    EXPECT_EQ(scaled[2], 11);
    // Mission 6's method 5 is the line operation's (three-point length).
    ASSERT_TRUE(runJob(simplify(6, "lines.shp", "three.shp", "<Method>5</Method><SOV>5</SOV>")));
    // Checks just that the method runs and keeps the three features, not the shape they get.
    EXPECT_EQ(features(path("three.shp")).size(), 3u);
    // Mission 7 with a line method simplifies the outlines and keeps them
    // closed.
    ASSERT_TRUE(runJob(simplify(7, "squares.shp", "outlines.shp", "<Method>12</Method><SOV>1</SOV>")));
    EXPECT_EQ(features(path("outlines.shp")), (std::vector<std::string>{"small", "mid", "large"}));
    // The smallest closed ring is a triangle whose first point is repeated at the end, which makes
    // 4 points.
    for (int count : vertexCounts("outlines.shp"))
        EXPECT_GE(count, 4);
}

// The FIDs of a layer, in reading order.
std::vector<int> featureIds(DataStore* store)
{
    std::vector<int> ids;
    // The function takes over the store and releases it at the end, so callers can pass the result
    // of openStore() directly. A store that did not open gives an empty list.
    if (store == nullptr)
        return ids;
    store->ResetReading();
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        ids.push_back(feature->FID());
        StoreCore::Feature::DestroyFeature(feature);
    }
    TaskRunner::releaseDataStore(store);
    return ids;
}

TEST_F(SimplifyMissionTest, FeaturesKeepTheirIdsAndThoseWithoutResultAreLeftOut)
{
    // In a database layer, whose ids the store keeps: the first line is
    // shorter than the circle walk's radius and vanishes.
    makeLayer("data.sqlite", "lines",
        {{500000, 5000000, "short", "", 0, {{500003, 5000000}}}, {500000, 5000100, "a", "", 0, {{500300, 5000100}}},
            {500000, 5000200, "b", "", 0, {{500100, 5000210}, {500200, 5000200}, {500300, 5000210}}}});
    // The line "short" is 3 long against a radius of 5; the other two are about 300 long and
    // survive.
    ASSERT_TRUE(run(simplify(6, "lines", "walked", "<Method>13</Method><SOV>5</SOV>"), path("data.sqlite")));
    const std::vector<int> source = featureIds(openStore(path("data.sqlite;lines")));
    // Has to stop the test here, since the next check reads source[1] and source[2].
    ASSERT_EQ(source.size(), 3u);
    // The ids are compared with those of the source, not with a fresh count: were the source ids
    // 1, 2, 3, the output would have to hold 2, 3. Renumbering the remaining features would fail.
    EXPECT_EQ(featureIds(openStore(path("data.sqlite;walked"))), (std::vector<int>{source[1], source[2]}));
    EXPECT_EQ(features(path("data.sqlite;walked")), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SimplifyMissionTest, AMissionThatCannotRunCreatesNoOutput)
{
    makeLines();
    makeSquares();
    struct Case {
        const char* name;
        std::string mission;
        const char* logged;
    };
    // The cases can share the name out.shp because none of them may create it. Their log texts
    // differ from each other, so a line logged for one case cannot satisfy the check of the next;
    // a new case needs a text of its own.
    for (const Case& c : {
             Case{"an unknown method", simplify(6, "lines.shp", "out.shp", "<Method>14</Method><SOV>5</SOV>"),
                 "Method 14"},
             Case{"methods 9 and 10 simplify nothing", simplify(6, "lines.shp", "out.shp", "<Method>9</Method>"),
                 "Method 9"},
             Case{"an input that does not open", simplify(6, "nowhere.shp", "out.shp", "<Method>3</Method>"),
                 "nowhere"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(runJob(c.mission));
        EXPECT_FALSE(exists(path("out.shp")));
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    }
    // Mission 7 with method 5 runs the polygon bend simplification.
    EXPECT_TRUE(runJob(simplify(7, "squares.shp", "bends.shp", "<Method>5</Method><SOV>5</SOV>"))) << log();
    EXPECT_TRUE(exists(path("bends.shp")));
    // A number that does not read falls back to the default, and says so.
    ASSERT_TRUE(runJob(simplify(6, "lines.shp", "fallback.shp", "<Method>3</Method><SOV>five</SOV>")));
    // The log must quote the text that could not be read, although the mission itself succeeds.
    EXPECT_NE(log().find("five"), std::string::npos);
}

TEST_F(SimplifyMissionTest, Mission401KeepsPolygonsByAreaAndLinesByLength)
{
    makeSquares();
    // The roads are 50 and 300 long, on either side of the limit of 100.
    makeLayer("roads.shp", "roads",
        {{500000, 5000000, "short", "", 0, {{500050, 5000000}}}, {500000, 5000100, "long", "", 0, {{500300, 5000100}}}});
    // Inputs and outputs are matched by position: the squares go to the first output path, the
    // roads to the second. Each input carries its own limits as attributes.
    const std::string mission = "<Mission id=\"401\" note=\"sizes\"><ParaIn>"
                                "<FilePath LimitArea=\"300\" Method=\"4\">squares.shp</FilePath>"
                                "<FilePath LimitLength=\"100\">roads.shp</FilePath>"
                                "</ParaIn><ParaOut><FilePath>bigsquares.shp</FilePath><FilePath>longroads.shp</FilePath></ParaOut></Mission>";
    ASSERT_TRUE(runJob(mission)) << log();
    // 400 and 40000 reach the limit of 300; the small square with 25 does not.
    EXPECT_EQ(features(path("bigsquares.shp")), (std::vector<std::string>{"mid", "large"}));
    EXPECT_EQ(features(path("longroads.shp")), (std::vector<std::string>{"long"}));

    // An SQL that selects nothing would hand on an empty list, which means
    // every feature: that pair fails, and with it the mission, though the
    // other pair ran.
    const std::string failing = "<Mission id=\"401\" note=\"sizes\"><ParaIn>"
                                "<FilePath LimitArea=\"300\" Method=\"4\" SQL=\"CLASS = 'none'\">squares.shp</FilePath>"
                                "<FilePath LimitLength=\"100\">roads.shp</FilePath>"
                                "</ParaIn><ParaOut><FilePath>nosquares.shp</FilePath><FilePath>roads2.shp</FilePath></ParaOut></Mission>";
    EXPECT_FALSE(runJob(failing));
    EXPECT_FALSE(exists(path("nosquares.shp")));
    EXPECT_NE(log().find("CLASS = 'none'"), std::string::npos);

    // Here the condition names a field the layer lacks. That too must fail the pair and name the
    // field, rather than leave the condition out and keep every road longer than 100.
    const std::string unknownField = "<Mission id=\"401\" note=\"sizes\"><ParaIn>"
                                     "<FilePath LimitLength=\"100\" SQL=\"NOSUCH = 1\">roads.shp</FilePath>"
                                     "</ParaIn><ParaOut><FilePath>roads3.shp</FilePath></ParaOut></Mission>";
    EXPECT_FALSE(runJob(unknownField));
    EXPECT_FALSE(exists(path("roads3.shp")));
    EXPECT_NE(log().find("NOSUCH"), std::string::npos);
}

TEST_F(SimplifyMissionTest, ConditionsSelectAlikeWhateverTheLayersCodePage)
{
    // With UTF-8 as the data code page both layers would hold the same bytes, and the comparison
    // would show nothing.
    if (IO::StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "the data code page is UTF-8";
    // The same squares in a UTF-8 layer and in one of the data code page:
    // a condition of the mission file (UTF-8) selects the same features of
    // both.
    const std::vector<Shape> squares{{500000, 5000000, "长江路", "主干道", 20},
        {500100, 5000000, "黄河大街", "次干道", 20}, {500200, 5000000, "Brückle", "支路", 20}};
    makeLayer("utf8.shp", "utf8", squares);
    // Encoding_ASCII stands here for text in the data code page, not for plain ASCII: the names
    // contain Chinese characters and "ü".
    makeLayer("local.shp", "local", squares, StoreCore::Encoding_ASCII);
    struct Case {
        const char* condition;
        std::vector<std::string> selected;
    };
    // Numbers the outputs across both loops, out0.shp to out5.shp, so that no run reads the result
    // of another.
    int run = 0;
    // In the second case both AUX values ending in 干道 match, and the CLASS part then removes 长江路,
    // leaving one feature. The third joins a match on CLASS with one on AUX and has to give them
    // in layer order.
    for (const Case& c : {
             Case{"CLASS = '长江路'", {"长江路/主干道"}},
             Case{"AUX LIKE '%干道' AND CLASS <> '长江路'", {"黄河大街/次干道"}},
             Case{"CLASS = 'Brückle' OR AUX = '主干道'", {"长江路/主干道", "Brückle/支路"}},
         }) {
        for (const auto& layer : {std::make_pair("utf8", StoreCore::Encoding_UTF8),
                 std::make_pair("local", StoreCore::Encoding_ASCII)}) {
            SCOPED_TRACE(std::string(c.condition) + " on " + layer.first);
            const std::string output = "out" + std::to_string(run++) + ".shp";
            // Every square has an area of 400, so the limit of 1 excludes none and the condition
            // alone decides.
            ASSERT_TRUE(runJob("<Mission id=\"401\" note=\"sql\"><ParaIn><FilePath LimitArea=\"1\" Method=\"4\" SQL=\""
                + std::string(c.condition) + "\">" + layer.first + ".shp</FilePath></ParaIn><ParaOut><FilePath>"
                + output + "</FilePath></ParaOut></Mission>"))
                << log();
            std::vector<std::string> expected;
            // The expected texts are written in UTF-8 in this source and are converted for the
            // layer's encoding before they are compared with what was read.
            for (const std::string& text : c.selected)
                expected.push_back(dataText(text, layer.second));
            EXPECT_EQ(features(path(output)), expected);
        }
    }
    // A text that the layer's code page cannot hold fails with that reason.
    EXPECT_FALSE(runJob("<Mission id=\"401\" note=\"sql\"><ParaIn><FilePath LimitArea=\"1\" SQL=\"CLASS = 'Dvořák'\">"
                        "local.shp</FilePath></ParaIn><ParaOut><FilePath>none.shp</FilePath></ParaOut></Mission>"));
    EXPECT_FALSE(exists(path("none.shp")));
    // The "ř" is what the code page lacks; "ü" was found in this same layer above. The log must
    // quote the condition and give the code page as the reason, so that the failure is not taken
    // for a selection that found nothing.
    EXPECT_NE(log().find("CLASS = 'Dvořák'”: 条件含有图层代码页"), std::string::npos) << log();
}

} // namespace
} // namespace MissionTest
