// Mission 22: each flat input densified into the output of its position,
// the operation chosen by bit 0 of ProcessMode.

#include "MissionTestSupport.h"

#include <TaskRunner/ContourMissionSettings.h>

#include <StoreCore/LastError.h>

#include <filesystem>

#include <gdal.h>
#include <ogr_api.h>

namespace MissionTest {
namespace {

// The vertex counts of the lines of a shapefile, in reading order; empty
// when it does not open.
std::vector<int> densifyVertexCounts(const std::string& file)
{
    std::vector<int> counts;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return counts;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        counts.push_back(OGR_G_GetPointCount(OGR_F_GetGeometryRef(feature)));
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return counts;
}

class DensifyMissionTest : public MissionFixture {
protected:
    // Two lines: 100 m in one segment, 30 m in two.
    void makeDensifyLines(const std::string& file)
    {
        makeLayer(file, "", {{0, 0, "a", "", 0, {{100, 0}}}, {0, 50, "b", "", 0, {{10, 50}, {30, 50}}}});
    }

    static std::string densifyMission(const std::vector<std::string>& inputs,
        const std::vector<std::string>& outputs, const std::string& settings)
    {
        std::string text = "<Mission id=\"22\" note=\"d\"><ParaIn>";
        for (const std::string& input : inputs)
            text += "<FilePath>" + input + "</FilePath>";
        text += settings + "</ParaIn><ParaOut>";
        for (const std::string& output : outputs)
            text += "<FilePath>" + output + "</FilePath>";
        return text + "</ParaOut></Mission>";
    }
};

TEST_F(DensifyMissionTest, SettingsAndDefaults)
{
    struct Case {
        const char* settings;
        double spacing;
        double fuzzy;
        bool longEdges;
    };
    for (const Case& c : {Case{"", 0.0, 0.001, false},
             Case{"<Torlerence>5</Torlerence><FuzzyTolerance>0.01</FuzzyTolerance><ProcessMode>3</ProcessMode>", 5.0,
                 0.01, true},
             Case{"<ProcessMode>2</ProcessMode><Torlerence></Torlerence>", 0.0, 0.001, false}}) {
        const ParsedMission parsed(std::string("<Mission id=\"22\"><ParaIn>") + c.settings + "</ParaIn></Mission>");
        TaskRunner::DensifySettings settings;
        ASSERT_TRUE(TaskRunner::readDensifySettings(parsed.paraIn(), settings)) << c.settings;
        EXPECT_EQ(settings.spacing, c.spacing) << c.settings;
        EXPECT_EQ(settings.fuzzyTolerance, c.fuzzy) << c.settings;
        EXPECT_EQ(settings.longEdges(), c.longEdges) << c.settings;
    }
    const ParsedMission negative("<Mission id=\"22\"><ParaIn><FuzzyTolerance>-1</FuzzyTolerance></ParaIn></Mission>");
    TaskRunner::DensifySettings settings;
    StoreCore::LastError::clear();
    EXPECT_FALSE(TaskRunner::readDensifySettings(negative.paraIn(), settings));
    EXPECT_NE(StoreCore::LastError::text().find("FuzzyTolerance"), std::string::npos);
}

// Bit 0 clear adds vertices along the lines; bit 0 set reworks polygon
// outlines only, so a line layer comes through as it was.
TEST_F(DensifyMissionTest, ProcessModeChoosesTheOperation)
{
    makeDensifyLines("lines.shp");
    struct Case {
        const char* mode;
        std::vector<int> counts;
    };
    for (const Case& c : {Case{"2", {11, 4}}, Case{"3", {2, 3}}}) {
        const std::string output = std::string("out") + c.mode + ".shp";
        ASSERT_TRUE(run(densifyMission({"lines.shp"}, {output},
                            std::string("<Torlerence>10</Torlerence><ProcessMode>") + c.mode + "</ProcessMode>"),
            dir_))
            << c.mode << ": " << log();
        EXPECT_EQ(densifyVertexCounts(path(output)), c.counts) << c.mode;
    }
}

// Input i goes to output i; an input that does not open leaves its output
// unmade and the others still run.
TEST_F(DensifyMissionTest, PairsByPosition)
{
    makeDensifyLines("first.shp");
    makeLayer("second.shp", "", {{0, 0, "c", "", 0, {{0, 40}}}});
    ASSERT_TRUE(run(densifyMission({"first.shp", "missing.shp", "second.shp"}, {"o1.shp", "o2.shp", "o3.shp"},
                        "<Torlerence>10</Torlerence>"),
        dir_))
        << log();
    EXPECT_EQ(densifyVertexCounts(path("o1.shp")), (std::vector<int>{11, 4}));
    EXPECT_FALSE(std::filesystem::exists(path("o2.shp")));
    EXPECT_EQ(densifyVertexCounts(path("o3.shp")), (std::vector<int>{5}));
}

// Refusals before anything is made: the inputs stay as they were and no
// output (staged or final) is left behind.
TEST_F(DensifyMissionTest, RefusalsLeaveNothingBehind)
{
    makeDensifyLines("a.shp");
    makeDensifyLines("b.shp");
    // The layers of the folder, the run's log left out.
    const auto layers = [this] {
        auto files = folderSnapshot(".");
        for (auto at = files.begin(); at != files.end();)
            at = at->first.size() > 4 && at->first.compare(at->first.size() - 4, 4, ".txt") == 0 ? files.erase(at)
                                                                                              : std::next(at);
        return files;
    };
    const auto before = layers();
    struct Case {
        const char* name;
        std::string mission;
        const char* named;
    };
    for (const Case& c : {Case{"two inputs, one output", densifyMission({"a.shp", "b.shp"}, {"o.shp"}, ""),
                              "ParaOut/FilePath"},
             Case{"no input element", densifyMission({}, {"o.shp"}, ""), "ParaIn/FilePath"},
             Case{"no ParaOut", "<Mission id=\"22\"><ParaIn><FilePath>a.shp</FilePath></ParaIn></Mission>",
                 "ParaOut"},
             Case{"no input opens", densifyMission({"none.shp"}, {"o.shp"}, ""), "none.shp"},
             Case{"negative tolerance", densifyMission({"a.shp"}, {"o.shp"}, "<FuzzyTolerance>-2</FuzzyTolerance>"),
                 "FuzzyTolerance"}}) {
        StoreCore::LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.name;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.name << ": " << log();
        EXPECT_EQ(layers(), before) << c.name;
    }
}

} // namespace
} // namespace MissionTest
