// The building and polygon merge missions: 55 (buildings of each class
// merged into one outline), 56 (polygons of every class merged across narrow
// gaps) and 62 (building outlines simplified), from their settings to their
// outputs.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/BuildingMissionSettings.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/MultiPolygon.h>

#include <cmath>

namespace MissionTest {
namespace {

using TaskRunner::BuildingOutlineSettings;
using TaskRunner::BuildingSimplifySettings;
using TaskRunner::PolygonMergeSettings;

// One written feature: "class/aux", its area, ring points and bounds.
struct Written {
    std::string text;
    double area = 0.0;
    int points = 0;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

// Counts the points of outer and inner rings together, with the closing point of a ring included:
// an untouched square gives 5. A multipolygon is the sum of its members.
int ringPoints(const Geometries::Geometry* geometry)
{
    // No geometry counts as 0 points, which is kept apart from the -1 returned for a geometry of
    // another type.
    if (geometry == nullptr)
        return 0;
    // The type is checked before the static_cast, which does no check of its own.
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
        int count = static_cast<int>(polygon->getExteriorRing()->getPointsCount());
        for (uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            count += static_cast<int>(polygon->getInteriorRing(i)->getPointsCount());
        return count;
    }
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* members = static_cast<const Geometries::MultiPolygon*>(geometry);
        int count = 0;
        for (uint64_t i = 0; i < members->getCount(); ++i)
            count += ringPoints(members->getPolygon(i));
        return count;
    }
    return -1;
}

class BuildingMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        // One database holds both the input layers and the output. Tests address a layer in it as
        // the file name, a semicolon and the layer name.
        database_ = path("data.sqlite");
    }

    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }

    // Runs one mission over layer "in" of the database into "out" as a job
    // (so that its lines reach the log); its outcome.
    bool runMission(int id, const std::string& settings, const std::string& input = "in")
    {
        // The settings are raw XML placed inside ParaIn behind the input path. The bare names "in"
        // and "out" are read as layers of the database, because the database is passed to
        // DoXMLFile as the place of the data.
        writeFile(path("job.xml"),
            "<CartoJobFile><Mission id=\"" + std::to_string(id) + "\" note=\"building\"><ParaIn><FilePath>" + input
                + "</FilePath>" + settings
                + "</ParaIn><ParaOut><FilePath>out</FilePath></ParaOut></Mission></CartoJobFile>");
        TaskRunner::RunSummary summary;
        TaskRunner::FunctionsProcessing::DoXMLFile(path("job.xml").c_str(), database_.c_str(), false, &summary);
        // Both counts are needed: a job in which no mission ran would also show no failures.
        return summary.missionsRun == 1 && summary.missionsFailed == 0;
    }

    bool outputExists() const
    {
        // Existence is tested by opening the layer, so a store that does open has to be released
        // again here.
        DataStore* store = openStore(database_ + ";out");
        if (store == nullptr)
            return false;
        TaskRunner::releaseDataStore(store);
        return true;
    }

    std::vector<Written> written() const
    {
        std::vector<Written> result;
        // Texts and geometries come from two separate readings of the layer and are paired by
        // position. This holds as long as both readings return the features in the same order.
        const std::vector<std::string> texts = features(database_ + ";out");
        DataStore* store = openStore(database_ + ";out");
        if (store == nullptr)
            return result;
        // Reading starts from the first feature, so that the index below begins in step with the
        // texts.
        store->ResetReading();
        size_t i = 0;
        while (StoreCore::Feature* feature = store->GetNextFeature()) {
            Written one;
            one.text = i < texts.size() ? texts[i] : "";
            ++i;
            const Geometries::Geometry* geometry = feature->GetGeometry();
            // A feature without geometry stays in the result with its text, and its measures
            // remain zero.
            if (geometry != nullptr) {
                one.area = Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
                one.points = ringPoints(geometry);
                const Geometries::Envelope bounds = geometry->getEnvelope();
                one.minX = bounds.getMinX();
                one.minY = bounds.getMinY();
                one.maxX = bounds.getMaxX();
                one.maxY = bounds.getMaxY();
            }
            result.push_back(one);
            // Each feature read must be destroyed by the reader. The area, point count and bounds
            // have been copied into the result by then, so nothing there refers to the feature.
            StoreCore::Feature::DestroyFeature(feature);
        }
        TaskRunner::releaseDataStore(store);
        return result;
    }

    std::string database_;
};

TEST_F(BuildingMissionTest, Mission55MergesTheBuildingsOfEachClass)
{
    // A row gives x, y, class, auxiliary text and the side of a square; the trailing true makes a
    // feature without geometry. Five classes go in and four features come out, because class d has
    // nothing to merge.
    makeLayer("data.sqlite", "in",
        {
            {0, 0, "a", "one", 10},                              // a class of one: copied unchanged
            {100, 0, "b", "small", 10}, {112, 0, "b", "big", 12}, // across a gap of 2: the larger's attributes
            {200, 0, "c", "first", 10}, {212, 0, "c", "second", 10}, // equal areas: the later one's
            {300, 0, "d", "none", 0, {}, true},                   // no geometry: nothing written
            {400, 0, "e", "shape", 10}, {400, 20, "e", "bare", 0, {}, true}, // the one building is copied
        });
    ASSERT_TRUE(runMission(55, "<Field>CLASS</Field><Parameter/>")) << log();
    const std::vector<Written> out = written();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].text, "a/one");
    EXPECT_DOUBLE_EQ(out[0].area, 100.0);
    // Five points and exactly 100 in area show that the lone square was copied and not passed
    // through the outline operator.
    EXPECT_EQ(out[0].points, 5);
    EXPECT_EQ(out[1].text, "b/big");
    // One outline over both buildings and the gap, inside their bounds.
    EXPECT_EQ(out[1].minX, 100.0);
    // The right edge is that of the larger square: 112 + 12 = 124.
    EXPECT_EQ(out[1].maxX, 124.0);
    // The squares alone cover 10 * 10 + 12 * 12 = 244, so the outline may not be smaller.
    EXPECT_GE(out[1].area, 244.0);
    // The common bounding box is 24 wide and 12 high, 288 in all. The outline's exact shape
    // between these two limits is left open.
    EXPECT_LE(out[1].area, 24.0 * 12.0);
    EXPECT_EQ(out[2].text, "c/second");
    // Two squares of 100 each, so the outline has to cover at least 200.
    EXPECT_GE(out[2].area, 200.0);
    // The feature without geometry does not make this a class of two: the attributes and the area
    // are those of the one that has a shape.
    EXPECT_EQ(out[3].text, "e/shape");
    EXPECT_DOUBLE_EQ(out[3].area, 100.0);

    // A class without any geometry alone writes nothing, and the run stands.
    makeLayer("data.sqlite", "lone", {{0, 0, "a", "one", 10}, {300, 0, "d", "none", 0, {}, true}});
    ASSERT_TRUE(runMission(55, "<Field>CLASS</Field><Parameter/>", "lone")) << log();
    // The count is 1 and not 5, so the second run replaced the output layer of the first instead
    // of adding to it.
    ASSERT_EQ(written().size(), 1u);
}

TEST_F(BuildingMissionTest, Mission55ClassifiesByEveryField)
{
    // By CLASS alone the first three squares would be one group. With AUX added the third stands
    // alone, although its gap to the second is 2, the same as between the first two.
    makeLayer("data.sqlite", "in",
        {{0, 0, "a", "x", 10}, {12, 0, "a", "x", 10}, {24, 0, "a", "y", 10}, {36, 0, "b", "x", 10}});
    ASSERT_TRUE(runMission(55, "<Field>CLASS,AUX</Field><Parameter/>")) << log();
    const std::vector<Written> out = written();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].text, "a/x");
    // At least the two squares of 100 that share both values; the a/y square below keeps exactly
    // its own 100.
    EXPECT_GE(out[0].area, 200.0);
    EXPECT_EQ(out[1].text, "a/y");
    EXPECT_DOUBLE_EQ(out[1].area, 100.0);
    EXPECT_EQ(out[2].text, "b/x");
}

TEST_F(BuildingMissionTest, Mission56MergesEveryPolygonOfEveryClass)
{
    // Two classes of three squares in a row, 1 apart; the last is the largest.
    makeLayer("data.sqlite", "in",
        {{0, 0, "a", "1", 10}, {11, 0, "a", "2", 10}, {22, 0, "a", "3", 10}, {33, 0, "b", "4", 10},
            {44, 0, "b", "5", 10}, {55, 0, "b", "largest", 12}});
    // The gaps are 1 wide, for instance from 32 to 33 between the two classes, and so lie within
    // the distance of 5 given here.
    ASSERT_TRUE(runMission(56, "<Field>CLASS</Field><Parameter><DistanceFilterEpsilon>5</DistanceFilterEpsilon>"
                               "</Parameter>"))
        << log();
    const std::vector<Written> out = written();
    // One feature for two classes: unlike mission 55, the class field does not keep polygons
    // apart. The attributes come from the largest square.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "b/largest");
    // Every square is in it: its bounds reach from the first to the last.
    EXPECT_EQ(out[0].minX, 0.0);
    // The last square starts at 55 and is 12 wide, so the merged outline ends at 67.
    EXPECT_EQ(out[0].maxX, 67.0);
    // Five squares of 100 and one of 144 make 644; the small allowance is for rounding in the
    // computed area.
    EXPECT_GE(out[0].area, 5 * 100.0 + 144.0 - 1e-6);
}

TEST_F(BuildingMissionTest, Mission62SimplifiesTheSelectedBuildings)
{
    // Squares of 10 (kept) and of 1 (below the area threshold: dropped).
    makeLayer("data.sqlite", "in",
        {{0, 0, "a", "1", 10}, {20, 0, "b", "2", 10}, {40, 0, "c", "3", 1}, {60, 0, "d", "4", 10}});
    // An AreaEpsilon of 5 lies between the small square's area of 1 and the 100 of the others, so
    // only feature c/3 falls below it.
    const std::string parameter = "<Parameter><ResultScale>1000</ResultScale><Epsilon>0.003</Epsilon>"
                                  "<AreaEpsilon>5</AreaEpsilon></Parameter>";
    struct Case {
        const char* name;
        std::string selection;
        std::vector<std::string> written;
    };
    // The FID list picks b/2 and c/3, as the ids of this layer count from 1, and c/3 is then
    // dropped for its size. That leaves b/2 alone.
    for (const Case& c : {
             Case{"every feature", "", {"a/1", "b/2", "d/4"}},
             Case{"an FID list", "<SelectionFeatures><FID>2,3</FID></SelectionFeatures>", {"b/2"}},
             Case{"an SQL condition", "<SelectionFeatures><SQL>CLASS IN ('a','d')</SQL></SelectionFeatures>",
                 {"a/1", "d/4"}},
         }) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runMission(62, c.selection + parameter)) << log();
        // The whole list is compared, so features left over from the previous selection would show
        // up here.
        EXPECT_EQ(features(database_ + ";out"), c.written);
    }
    EXPECT_NE(log().find("未写出"), std::string::npos) << log();
    // A selection of nothing would mean every feature: the pair fails.
    EXPECT_FALSE(runMission(62, "<SelectionFeatures><SQL>CLASS = 'z'</SQL></SelectionFeatures>" + parameter));
    EXPECT_NE(log().find("SelectionFeatures"), std::string::npos) << log();
}

TEST_F(BuildingMissionTest, AMissionThatCannotRunCreatesNoOutput)
{
    // The loop shares this input and one output name. It has to come before the successful run at
    // the end of the test, which creates the output and would make outputExists() true.
    makeLayer("data.sqlite", "in", {{0, 0, "a", "1", 10}, {12, 0, "a", "2", 10}});
    struct Case {
        const char* name;
        int id;
        std::string settings;
        const char* logged;
    };
    for (const Case& c : {
             Case{"55 without Parameter", 55, "<Field>CLASS</Field>", "Parameter"},
             Case{"55 without Field", 55, "<Parameter/>", "Field"},
             Case{"55 with an empty field list", 55, "<Field> , </Field><Parameter/>", "Field"},
             Case{"55 with a field the layer lacks", 55, "<Field>CLASS,NOSUCH</Field><Parameter/>", "NOSUCH"},
             Case{"56 without Parameter", 56, "<Field>CLASS</Field>", "Parameter"},
             Case{"56 with a field the layer lacks", 56, "<Field>NOSUCH</Field><Parameter/>", "NOSUCH"},
             Case{"62 without Parameter", 62, "", "Parameter"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(runMission(c.id, c.settings));
        EXPECT_FALSE(outputExists());
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    }
    // An input that does not open.
    writeFile(path("job.xml"), "<CartoJobFile><Mission id=\"55\"><ParaIn><FilePath>nowhere.shp</FilePath>"
                               "<Field>CLASS</Field><Parameter/></ParaIn><ParaOut><FilePath>made.shp</FilePath>"
                               "</ParaOut></Mission></CartoJobFile>");
    TaskRunner::RunSummary summary;
    // Here the data place is the test's folder and not the database, so the input and output paths
    // are files in that folder.
    TaskRunner::FunctionsProcessing::DoXMLFile(path("job.xml").c_str(), dir_.c_str(), false, &summary);
    EXPECT_EQ(summary.missionsFailed, 1);
    EXPECT_FALSE(exists(path("made.shp")));
    EXPECT_NE(log().find("nowhere"), std::string::npos) << log();
    // A number that does not read falls back to its default, and says so.
    ASSERT_TRUE(runMission(55, "<Field>CLASS</Field><Parameter><AlphaScale>wide</AlphaScale></Parameter>"));
    EXPECT_NE(log().find("wide"), std::string::npos) << log();
}

TEST_F(BuildingMissionTest, SettingsReachTheOperatorsAsConverted)
{
    struct OutlineCase {
        const char* parameter;
        double alpha;
        double shape;
    };
    // The shape scale counts only together with an alpha scale: given alone, as in the third case,
    // it is read as 0.
    for (const OutlineCase& c : {
             OutlineCase{"<AlphaScale>2</AlphaScale><ShapeScale>0.5</ShapeScale>", 2, 0.5},
             OutlineCase{"<AlphaScale>2</AlphaScale>", 2, 0},
             OutlineCase{"<ShapeScale>0.5</ShapeScale>", 0, 0},
             OutlineCase{"", 0, 0},
         }) {
        SCOPED_TRACE(c.parameter);
        const ParsedMission parsed(std::string("<Mission><ParaIn><Field>A, B</Field><Parameter>") + c.parameter
            + "</Parameter></ParaIn></Mission>");
        BuildingOutlineSettings settings;
        readBuildingOutlineSettings(parsed.paraIn(), settings);
        EXPECT_TRUE(settings.hasParameter);
        EXPECT_EQ(settings.alphaScale, c.alpha);
        EXPECT_EQ(settings.shapeScale, c.shape);
        // The field list is split at the comma and the blank before B is removed.
        EXPECT_EQ(settings.fields, (std::vector<std::string>{"A", "B"}));
    }
    {
        const ParsedMission parsed("<Mission><ParaIn><Field>A</Field><Parameter><DensityScale>3</DensityScale>"
                                   "<DistanceFilterEpsilon>5</DistanceFilterEpsilon>"
                                   "<CollinearAngleEpsilon>90</CollinearAngleEpsilon>"
                                   "<ObtuseAngleEpsilon>45</ObtuseAngleEpsilon>"
                                   "<IslandRemovedFlag>true</IslandRemovedFlag>"
                                   "<RectlizeTriangleFlag>true</RectlizeTriangleFlag></Parameter></ParaIn></Mission>");
        PolygonMergeSettings settings;
        readPolygonMergeSettings(parsed.paraIn(), settings);
        EXPECT_EQ(settings.densityScale, 3);
        EXPECT_EQ(settings.distanceFilterEpsilon, 5);
        // Angles are given in degrees and kept in radians. The expected numbers use 3.14159265 for
        // pi: 90 gives 3.14159265 / 2 and 45 gives a quarter of it. EXPECT_DOUBLE_EQ allows only a
        // few units in the last place, so a conversion with a more precise pi would not match.
        EXPECT_DOUBLE_EQ(settings.collinearAngleEpsilon, 1.570796325);
        EXPECT_DOUBLE_EQ(settings.obtuseAngleEpsilon, 0.7853981625);
        EXPECT_TRUE(settings.islandRemoved);
        EXPECT_TRUE(settings.rectlizeTriangle);
        // An empty Parameter element leaves the angle at 0 and both flags false.
        const ParsedMission bare("<Mission><ParaIn><Parameter/></ParaIn></Mission>");
        PolygonMergeSettings defaults;
        readPolygonMergeSettings(bare.paraIn(), defaults);
        EXPECT_EQ(defaults.collinearAngleEpsilon, 0);
        EXPECT_FALSE(defaults.islandRemoved);
        EXPECT_FALSE(defaults.rectlizeTriangle);
    }
    {
        const ParsedMission parsed("<Mission><ParaIn><Parameter><ResultScale>10000</ResultScale>"
                                   "<IsOutputHole>true</IsOutputHole></Parameter></ParaIn></Mission>");
        BuildingSimplifySettings settings;
        readBuildingSimplifySettings(parsed.paraIn(), settings);
        EXPECT_TRUE(settings.hasParameter);
        EXPECT_EQ(settings.resultScale, 10000);
        // Only the scale and the hole output are set in the text; the other values checked here
        // are defaults.
        EXPECT_EQ(settings.epsilon, 0.001);
        EXPECT_EQ(settings.areaEpsilon, 0);
        EXPECT_FALSE(settings.holeSimplify);
        EXPECT_TRUE(settings.outputHole);
        EXPECT_FALSE(settings.regression);
    }
}

} // namespace
} // namespace MissionTest
