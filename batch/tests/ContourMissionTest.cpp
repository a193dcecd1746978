// The contour missions: 197 (contours from DEMs), 5 (contour selection) and
// 96 (short-contour deletion), from their settings to their outputs.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/ContourMissionSettings.h>

#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <gdal.h>
#include <ogr_api.h>

namespace MissionTest {
namespace {

using TaskRunner::ContourFromDemSettings;
using TaskRunner::ContourSelectSettings;

// A 12 x 12 Int16 DEM of one round hill (heights 0 ... 300 m, 30 m cells)
// near the north border: its levels below 150 m run off the grid as open
// lines, the higher ones close round the top.
void writeHill(const std::string& file)
{
    // The drivers must be registered before one is looked up by name; calling this again for each
    // hill does no harm.
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), 12, 12, 1, GDT_Int16, nullptr);
    ASSERT_NE(dataset, nullptr);
    // The upper left corner lies at 500000, 5000000. The row step is negative, so row 0 is the
    // northern edge.
    double transform[6] = {500000, 30, 0, 5000000, 0, -30};
    GDALSetGeoTransform(dataset, transform);
    std::vector<double> samples(144);
    // The top at row 2.5, column 5.5 lies between cells. The four nearest are 0.707 cells away and
    // get 300 - 42.4, stored as 258, so a contour at 250 exists but none at 300. From five cells
    // away on the height is 0.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c)
            samples[r * 12 + c] = std::max(0.0, 300.0 - 60.0 * std::hypot(r - 2.5, c - 5.5));
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, 12, 12, samples.data(), 12, 12,
                  GDT_Float64, 0, 0),
        CE_None);
    // Closing writes out what is still in memory; before that the file may be incomplete for a
    // mission that opens it.
    GDALClose(dataset);
}

// The values of a Double field of every feature of a shapefile, ascending.
std::vector<double> fieldValues(const std::string& file, const char* field)
{
    // A file that does not open gives an empty list, just as a layer without features does, so
    // callers check for emptiness first.
    std::vector<double> values;
    GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return values;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureH feature;
    // The caller owns each feature returned here, so it is destroyed within the round and before
    // the dataset is closed.
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        values.push_back(OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, field)));
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    // Sorted, so two files can be compared whatever order their features were written in.
    std::sort(values.begin(), values.end());
    return values;
}

// The heights of the lines of a shapefile at least length long whose ends
// lie at least distance apart, ascending.
std::vector<double> keptHeights(const std::string& file, double length, double distance)
{
    std::vector<double> values;
    GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return values;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        // The line belongs to the feature and must not be used after the feature is destroyed
        // below.
        OGRGeometryH line = OGR_F_GetGeometryRef(feature);
        const int last = OGR_G_GetPointCount(line) - 1;
        // A closed ring starts and ends at the same point, which gives 0 and drops it for any
        // distance above 0.
        const double ends = std::hypot(OGR_G_GetX(line, last) - OGR_G_GetX(line, 0),
            OGR_G_GetY(line, last) - OGR_G_GetY(line, 0));
        // Both limits are inclusive: a line of exactly the given length is kept.
        if (OGR_G_Length(line) >= length && ends >= distance)
            values.push_back(OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "height")));
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    std::sort(values.begin(), values.end());
    return values;
}

// Runs missions as a whole job file, so reading the settings, running and logging are covered
// together. runJob writes and runs the job, contours builds the text of a contour mission for it,
// and log gives the batch log in which the tests look for reasons.
class ContourMissionTest : public MissionFixture {
protected:
    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }

    // True needs at least one mission that ran and none that failed, so a job in which no mission
    // ran does not pass as a success. dir_ is the base folder, which lets the missions use plain
    // names such as hill.tif.
    bool runJob(const std::string& missions)
    {
        writeFile(path("job.xml"), "<CartoJobFile>" + missions + "</CartoJobFile>");
        TaskRunner::RunSummary summary;
        TaskRunner::FunctionsProcessing::DoXMLFile(path("job.xml").c_str(), dir_.c_str(), false, &summary);
        return summary.missionsRun > 0 && summary.missionsFailed == 0;
    }

    // DEMs and outputs are paired by position, but the two lists may differ in length, which one
    // test uses. parameter is inserted as raw XML, so a test can pass values that are wrong or
    // missing.
    static std::string contours(const std::vector<std::string>& dems, const std::vector<std::string>& outputs,
        const std::string& parameter)
    {
        std::string text = "<Mission id=\"197\" note=\"dem\"><ParaIn><Layers note=\"DemDataStore\">";
        for (const std::string& dem : dems)
            text += "<FilePath>" + dem + "</FilePath>";
        text += "</Layers><Parameter>" + parameter + "</Parameter></ParaIn><ParaOut><Layers note=\"DstDataStore\">";
        for (const std::string& output : outputs)
            text += "<FilePath>" + output + "</FilePath>";
        return text + "</Layers></ParaOut></Mission>";
    }
};

// Reads the settings alone, without running a mission, so the file names need not exist.
TEST_F(ContourMissionTest, ContourFromDemSettings)
{
    // Holds one entry for each reading rule: empty and blank paths, an absolute path beside
    // relative ones, a second layer of the same role, and an empty place in the list of levels.
    const ParsedMission parsed(
        "<Mission id=\"197\"><ParaIn><Layers note=\"DemDataStore\"><FilePath>a.tif</FilePath><FilePath/>"
        "<FilePath>/abs/b.tif</FilePath></Layers><Layers note=\"DemDataStore\"><FilePath>c.tif</FilePath></Layers>"
        "<Parameter><IsUseCustomContour>True</IsUseCustomContour><CustomContour>100,200,,300</CustomContour>"
        "<Interval>25</Interval></Parameter></ParaIn>"
        "<ParaOut><Layers note=\"DstDataStore\"><FilePath>out\\a</FilePath><FilePath>  </FilePath>"
        "<FilePath>/abs/b.shp</FilePath></Layers></ParaOut></Mission>");
    ContourFromDemSettings settings;
    ASSERT_TRUE(TaskRunner::readContourFromDemSettings(parsed.mission(), "/base", settings));
    // The empty path is dropped, the relative one gets the base in front, and c.tif is absent
    // because only the first layer with the role is read.
    EXPECT_EQ(settings.demPaths, (std::vector<std::string>{"/base/a.tif", "/abs/b.tif"}));
    // ".shp" is added to out\a, which lacks it, and not to b.shp. The backslash is kept as
    // written.
    EXPECT_EQ(settings.outputPaths, (std::vector<std::string>{"/base/out\\a.shp", "/abs/b.shp"}));
    // "True" is no flag word: the interval serves.
    EXPECT_FALSE(settings.useCustomLevels);
    EXPECT_EQ(settings.interval, 25.0);
    // The levels are read even though the flag is off, and the gap between the two commas gives no
    // level.
    EXPECT_EQ(settings.customLevels, (std::vector<double>{100, 200, 300}));
    // Nothing in the mission names the height field, so this is the default.
    EXPECT_EQ(settings.heightField, "height");

    // Each reason names what to write instead.
    struct Case {
        // reason is a part of the message, not all of it.
        const char* name;
        std::string mission;
        const char* reason;
    };
    for (const Case& c : {Case{"no DEM layer of the role",
                              "<Mission><ParaIn><Layers note=\"Other\"><FilePath>a.tif</FilePath></Layers></ParaIn>"
                              "<ParaOut><Layers note=\"DstDataStore\"><FilePath>o</FilePath></Layers></ParaOut>"
                              "</Mission>",
                              "note 不是 \"DemDataStore\""},
             Case{"output layers without their role",
                 "<Mission><ParaIn><Layers note=\"DemDataStore\"><FilePath>a.tif</FilePath></Layers></ParaIn>"
                 "<ParaOut><Layers><FilePath>o</FilePath></Layers></ParaOut></Mission>",
                 "<Layers note=\"DstDataStore\">"},
             Case{"no output path", "<Mission><ParaIn><Layers note=\"DemDataStore\"><FilePath>a.tif</FilePath>"
                                    "</Layers></ParaIn><ParaOut><Layers note=\"DstDataStore\"><FilePath/></Layers>"
                                    "</ParaOut></Mission>",
                 "没有 DstDataStore 图层"},
             Case{"no ParaOut", "<Mission><ParaIn/></Mission>", "缺少 ParaOut"}}) {
        SCOPED_TRACE(c.name);
        const ParsedMission bad(c.mission);
        ContourFromDemSettings none;
        // LastError outlasts a single case; without clearing it, the reason of the case before
        // could satisfy this one.
        StoreCore::LastError::clear();
        EXPECT_FALSE(TaskRunner::readContourFromDemSettings(bad.mission(), "/base", none));
        EXPECT_NE(std::string::npos, StoreCore::LastError::text().find(c.reason)) << StoreCore::LastError::text();
    }
}

TEST_F(ContourMissionTest, ContourSelectSettings)
{
    // check looks only at the values its case is about; the reading itself must succeed in each of
    // them.
    struct Case {
        const char* name;
        std::string settings;
        std::function<void(const ContourSelectSettings&)> check;
    };
    // The height field is required, so every case that should succeed starts with it.
    const std::string field = "<ContoursField>height</ContoursField>";
    const std::vector<Case> cases = {
        {"a region of two numbers", field + "<Region>100,500</Region>",
            [](const ContourSelectSettings& s) {
                EXPECT_EQ(s.minElevation, 100);
                EXPECT_EQ(s.maxElevation, 500);
                // The case gives no StartDatumMode, so 1 is the default.
                EXPECT_EQ(s.datumStyle, 1);
            }},
        {"a region of one number is open", field + "<Region>100</Region>",
            [](const ContourSelectSettings& s) {
                // A single number is not taken as a lower limit: the 100 is ignored and both ends
                // are open.
                EXPECT_EQ(s.minElevation, -99999999);
                EXPECT_EQ(s.maxElevation, 99999999);
            }},
        {"a distance replaces the mode and clears the skip count",
            field + "<Region>0,1</Region><Distance>10</Distance><SepraterNum>5</SepraterNum><StartMode>2</StartMode>",
            [](const ContourSelectSettings& s) {
                // The distance 10 becomes the mode itself, so StartMode 2 has no effect and the 5
                // of SepraterNum becomes 0.
                EXPECT_EQ(s.mode, 10);
                EXPECT_EQ(s.skip, 0);
            }},
        {"without a distance", field + "<Region>0,1</Region><SepraterNum>5</SepraterNum><StartMode>2</StartMode>"
                                       "<StartDatumMode>2</StartDatumMode>",
            [](const ContourSelectSettings& s) {
                EXPECT_EQ(s.mode, 2);
                EXPECT_EQ(s.skip, 5);
                EXPECT_EQ(s.datumStyle, 2);
            }},
        {"landform lists of different lengths add no pair",
            field + "<Region>0,1</Region><LandformsParameter turnon=\"true\"><LandformsType>1000,3000</LandformsType>"
                    "<HeightInterval>20</HeightInterval></LandformsParameter>",
            [](const ContourSelectSettings& s) { EXPECT_TRUE(s.landforms.empty()); }},
        {"landform pairs", field + "<Region>0,1</Region><LandformsParameter turnon=\"true\"><LandformsType>1000,3000"
                                   "</LandformsType><HeightInterval>20,50</HeightInterval></LandformsParameter>",
            [](const ContourSelectSettings& s) {
                // The two lists are joined by position: 1000 goes with 20 and 3000 with 50. With
                // two types and one interval, as in the case before, no pair is formed at all.
                EXPECT_EQ(s.landforms, (std::vector<std::pair<double, double>>{{1000, 20}, {3000, 50}}));
            }},
        {"landforms not turned on", field + "<Region>0,1</Region><LandformsParameter turnon=\"True\"><LandformsType>"
                                            "1000</LandformsType><HeightInterval>20</HeightInterval>"
                                            "</LandformsParameter>",
            [](const ContourSelectSettings& s) { EXPECT_TRUE(s.landforms.empty()); }},
        {"no district parameter", field + "<Region>0,1</Region>",
            [](const ContourSelectSettings& s) { EXPECT_TRUE(s.districtField.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedMission parsed("<Mission id=\"5\"><ParaIn>" + c.settings + "</ParaIn></Mission>");
        ContourSelectSettings settings;
        ASSERT_TRUE(TaskRunner::readContourSelectSettings(parsed.paraIn(), settings));
        c.check(settings);
    }
    // Missing required settings, and a datum style that 8 bits cannot hold
    // (it would run as another).
    for (const std::string& missing : {std::string("<Region>0,1</Region>"), field,
             field + "<Region>0,1</Region><StartDatumMode>258</StartDatumMode>"}) {
        // 258 cut to 8 bits would be 258 - 256 = 2, a style that a case above reads as valid, so
        // the number has to be refused before it is narrowed.
        const ParsedMission parsed("<Mission id=\"5\"><ParaIn>" + missing + "</ParaIn></Mission>");
        ContourSelectSettings settings;
        EXPECT_FALSE(TaskRunner::readContourSelectSettings(parsed.paraIn(), settings));
    }
}

TEST_F(ContourMissionTest, ContoursFromADemPairByPairUntilOneFails)
{
    writeHill(path("hill.tif"));
    writeFile(path("text.tif"), "no raster");
    // The first pair runs, the second DEM does not open: the run stops there
    // and its output, like the third, is never made.
    EXPECT_FALSE(runJob(contours({"hill.tif", "text.tif", "hill.tif"}, {"one", "two", "three"},
        "<Interval>abc</Interval><HeightFeildName>elev</HeightFeildName>")));
    // The element HeightFeildName is spelled this way in the mission; it moves the heights from
    // the default field "height" to "elev".
    const std::vector<double> heights = fieldValues(path("one.shp"), "elev");
    // The loop below checks nothing when the list is empty, so this must hold first.
    EXPECT_FALSE(heights.empty());
    for (double height : heights)
        EXPECT_EQ(std::fmod(height, 50.0), 0.0) << "the interval falls back to 50";
    EXPECT_FALSE(exists(path("two.shp")));
    EXPECT_FALSE(exists(path("three.shp")));
    const std::string text = log();
    // The bad interval does not fail the mission, but the log still has to name the setting and
    // the value that was replaced, along with the DEM that stopped the run.
    EXPECT_NE(text.find("Interval"), std::string::npos) << text;
    EXPECT_NE(text.find("abc"), std::string::npos) << text;
    EXPECT_NE(text.find("text.tif"), std::string::npos) << text;

    // A surplus DEM is ignored; custom levels serve every pair.
    EXPECT_TRUE(runJob(contours({"hill.tif", "missing.tif"}, {"custom"},
        "<IsUseCustomContour>true</IsUseCustomContour><CustomContour>100,,250,</CustomContour>")));
    const std::vector<double> custom = fieldValues(path("custom.shp"), "height");
    ASSERT_FALSE(custom.empty());
    // Only 100 and 250 are levels; the empty places in the list are dropped and do not become 0.
    // The highest cell is about 258, so 250 is still drawn.
    EXPECT_EQ(custom.front(), 100.0);
    EXPECT_EQ(custom.back(), 250.0);
}

// A run that fails before or while tracing leaves an old output of the name
// as it was.
TEST_F(ContourMissionTest, AFailedTraceReplacesNoOutput)
{
    writeHill(path("hill.tif"));
    // A good run first makes the output that the failing runs below must leave alone.
    ASSERT_TRUE(runJob(contours({"hill.tif"}, {"kept"}, "<Interval>100</Interval>")));
    const std::string before = readFile(path("kept.shp"));
    ASSERT_FALSE(before.empty());
    struct Case {
        const char* name;
        std::string dem;
        std::string parameter;
        const char* logged;
    };
    // The cases fail at different points: a value out of range, an input that does not open, and
    // custom levels switched on with an empty list.
    for (const Case& c : {Case{"an interval below 1", "hill.tif", "<Interval>0.5</Interval>", "Interval 0.5: 超出范围，应不小于 1"},
             Case{"a DEM that does not exist", "nothere.tif", "", "nothere.tif"},
             Case{"custom levels without a level", "hill.tif", "<IsUseCustomContour>true</IsUseCustomContour>",
                 "no level"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(runJob(contours({c.dem}, {"kept"}, c.parameter)));
        // Compares the bytes, so even a file written again with the same lines in another order
        // would be noticed.
        EXPECT_EQ(readFile(path("kept.shp")), before);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    }
}

// Traces one set of contours and feeds it to both later missions, so each runs on a real output of
// mission 197. The expected results are worked out here from that traced file and not written down
// as numbers.
TEST_F(ContourMissionTest, SelectionAndDeletionRunOnTheTracedContours)
{
    writeHill(path("hill.tif"));
    ASSERT_TRUE(runJob(contours({"hill.tif"}, {"all"}, "<Interval>25</Interval>")));
    const std::vector<double> all = fieldValues(path("all.shp"), "height");
    ASSERT_FALSE(all.empty());
    std::vector<double> expected;
    for (double height : all) {
        // Of the levels 100, 125, 150, 175 and 200 this keeps 100 and 200, which is what a
        // distance of 100 counted from 0 should select.
        if (std::fmod(height, 100.0) == 0.0)
            expected.push_back(height);
    }
    ASSERT_FALSE(expected.empty());
    // Some lines must go and some must stay; otherwise a mission that merely copied its input
    // would pass.
    ASSERT_LT(expected.size(), all.size());

    // The region is wider than the heights of the hill, so the distance alone decides which lines
    // are kept.
    const std::string select = "<Mission id=\"5\" note=\"select\"><ParaIn><FilePath>all</FilePath>"
                               "<ContoursField>height</ContoursField><Region>-1000,10000</Region>"
                               "<Distance>100</Distance><StartDatumMode>0</StartDatumMode></ParaIn>"
                               "<ParaOut><FilePath>hundreds</FilePath></ParaOut></Mission>";
    EXPECT_TRUE(runJob(select));
    EXPECT_EQ(fieldValues(path("hundreds.shp"), "height"), expected);

    // Mission 96 keeps the lines at least 100 long whose ends lie at least
    // 40 apart (closed rings never), each with its height.
    EXPECT_TRUE(runJob("<Mission id=\"96\" note=\"long\"><ParaIn><FilePath>all</FilePath><Parameter><LineLength>100"
                       "</LineLength><NodeDistance>40</NodeDistance></Parameter></ParaIn><ParaOut><FilePath>long"
                       "</FilePath></ParaOut></Mission>"));
    // Applies the same two limits to the input of the mission, giving the expected heights without
    // using its output.
    const std::vector<double> kept = keptHeights(path("all.shp"), 100.0, 40.0);
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), all.size());
    EXPECT_EQ(fieldValues(path("long.shp"), "height"), kept);
    // Without the Parameter block there are no limits to go by, and the mission fails instead of
    // copying all lines.
    EXPECT_FALSE(runJob("<Mission id=\"96\"><ParaIn><FilePath>all</FilePath></ParaIn><ParaOut><FilePath>none"
                        "</FilePath></ParaOut></Mission>"));
}

TEST_F(ContourMissionTest, ASelectionThatCannotRunCreatesNoOutput)
{
    writeHill(path("hill.tif"));
    // The input layer is sound, so each failure below comes from the settings. No height field is
    // named, so the layer has "height" and lacks "elev".
    ASSERT_TRUE(runJob(contours({"hill.tif"}, {"all"}, "")));
    struct Case {
        const char* name;
        std::string settings;
        const char* logged;
    };
    for (const Case& c : {Case{"no height field", "<Region>0,1000</Region>", "ContoursField"},
             Case{"no region", "<ContoursField>height</ContoursField>", "Region"},
             Case{"a field the layer lacks", "<ContoursField>elev</ContoursField><Region>0,1000</Region>", "elev"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(runJob("<Mission id=\"5\" note=\"select\"><ParaIn><FilePath>all</FilePath>" + c.settings
            + "</ParaIn><ParaOut><FilePath>selected</FilePath></ParaOut></Mission>"));
        // The settings and the field must be checked before the output is created, or an empty
        // shapefile would be left behind.
        EXPECT_FALSE(exists(path("selected.shp")));
        EXPECT_NE(log().find(c.logged), std::string::npos);
    }
}

} // namespace
} // namespace MissionTest
