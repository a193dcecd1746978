// The attribute, measure and aggregation missions of the default handler
// on small shapefile layers: the in-place edit through a staged copy (a
// failed body leaves the input byte for byte as it was), what each setting
// requires, and the merges into an output.

#include "MissionTestSupport.h"

#include <TaskRunner/AttributeMissionSettings.h>

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <fstream>
#include <set>
#include <iterator>

namespace MissionTest {
namespace {

class AttributeMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        // Squares of class p (two touching, one apart) and q; AUX texts.
        makeLayer("parcels.shp", "parcels",
            {{0, 0, "p", "alpha", 4}, {4, 0, "p", "beta", 4}, {20, 0, "p", "gamma", 4}, {40, 0, "q", "delta", 4}});
    }

    bool edit(int id, const std::string& settings, const std::string& missionExtra = "")
    {
        return run("<Mission id=\"" + std::to_string(id) + "\">" + missionExtra + "<ParaIn><FilePath>parcels</FilePath>"
                + settings + "</ParaIn></Mission>",
            dir_);
    }

    // The bytes of the layer's files, to compare before and after.
    std::string bytes() const
    {
        std::string all;
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            std::ifstream in(path(std::string("parcels") + ext), std::ios::binary);
            all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return all;
    }

    int fieldIndex(const char* name) const
    {
        DataStore* store = openStore(path("parcels.shp"));
        if (store == nullptr)
            return -2;
        const int index = store->GetFeatureSchema()->GetFieldIndex(name);
        TaskRunner::releaseDataStore(store);
        return index;
    }
};

// A body that adds its result field and then fails leaves the input as it
// was; one that succeeds replaces it.
TEST_F(AttributeMissionTest, InPlaceEditReplacesTheInputOnlyWhenItSucceeded)
{
    const std::string before = bytes();
    Vel::StoreCore::LastError::clear();
    // Arithmetic adds RES to the copy, then refuses a single source field.
    EXPECT_FALSE(edit(28, "<Paras writeField=\"RES\" oprateFields=\"CLASS\" method=\"1\"/>"));
    EXPECT_NE(Vel::StoreCore::LastError::text().find("field arithmetic"), std::string::npos)
        << Vel::StoreCore::LastError::text();
    EXPECT_EQ(bytes(), before);
    EXPECT_LT(fieldIndex("RES"), 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("velstage"), std::string::npos) << entry.path();

    ASSERT_TRUE(edit(25, "<Paras area=\"AREA\" pointCount=\"POINTS\"/>")) << Vel::StoreCore::LastError::text();
    EXPECT_NE(bytes(), before);
    EXPECT_GE(fieldIndex("AREA"), 0);
    EXPECT_GE(fieldIndex("POINTS"), 0);
    EXPECT_LT(fieldIndex("LENGTH"), 0);
    EXPECT_EQ(features(path("parcels.shp")).size(), 4u);
}

// What each id cannot run without fails the mission naming it, before the
// input is touched.
TEST_F(AttributeMissionTest, MissingRequirementsFailBeforeTheInputIsTouched)
{
    struct Row {
        int id;
        std::string settings;
        const char* named;
    } rows[] = {
        {25, "", "ParaIn/Paras"},
        {25, "<Paras length=\"\" area=\"&lt;..&gt;\"/>", "ParaIn/Paras"},
        {28, "", "ParaIn/Paras"},
        {28, "<Paras writeField=\"W\" oprateFields=\"CLASS\" method=\"16\"/>", "@method 16"},
        {28, "<Paras writeField=\"W\" oprateFields=\"CLASS\" method=\"0\"/>", "@method 0"},
        {28, "<Paras writeField=\"W\" method=\"1\"/>", "@oprateFields"},
        {28, "<Paras oprateFields=\"CLASS,AUX\" method=\"3\"/>", "@writeField"},
        {28, "<Paras writeField=\"W\" oprateFields=\"CLASS\" method=\"9\"/>", "@const"},
        {28, "<Paras oprateFields=\"CLASS\" method=\"13\"/>", "@const"},
        {35, "<ClassField>CLASS</ClassField><RegionThreshold>5</RegionThreshold>", "ParaIn/RegionFlagField"},
        {35, "<RegionFlagField>R</RegionFlagField><RegionThreshold>5</RegionThreshold>", "ParaIn/ClassField"},
        {35, "<RegionFlagField>R</RegionFlagField><ClassField>CLASS</ClassField>", "ParaIn/RegionThreshold"},
        {35, "<RegionFlagField>R</RegionFlagField><ClassField>CLASS</ClassField><RegionThreshold>-1</RegionThreshold>",
            "ParaIn/RegionThreshold"},
        {53, "", "ParaIn/RelateFilePath"},
        {27, "<Paras writeField=\"N\"/>", "ParaIn/PolygonFilePath"},
        {27, "<PolygonFilePath>parcels</PolygonFilePath><Paras method=\"1\"/>", "@writeField"},
        {30, "<Paras/>", "ParaIn/FilePath2"},
        {30, "<FilePath2>parcels</FilePath2>", "ParaIn/Paras"},
        {34, "<TargetFlagField>F</TargetFlagField>", "ParaIn/FilePathTarget"},
        {26, "<Paras distance=\"1\" clockwise=\"true\" writeField=\"A\"/>", "ParaIn/LineFilePath"},
        {26, "<LineFilePath>parcels</LineFilePath><Paras clockwise=\"true\" writeField=\"A\"/>", "@distance"},
        {26, "<LineFilePath>parcels</LineFilePath><Paras distance=\"1\" clockwise=\"true\"/>", "@writeField"},
        {26, "<LineFilePath>parcels</LineFilePath><Paras distance=\"1\" clockwise=\"true\" catchPoint=\"300\"/>",
            "@catchPoint"},
        {54, "<OperatorFilePath>parcels</OperatorFilePath>", "ParaIn/FlagField"},
        {54, "<FlagField>F</FlagField>", "ParaIn/OperatorFilePath"},
    };
    const std::string before = bytes();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.id) + " " + row.settings);
        Vel::StoreCore::LastError::clear();
        EXPECT_FALSE(edit(row.id, row.settings));
        const std::string reason = Vel::StoreCore::LastError::text();
        EXPECT_NE(reason.find(row.named), std::string::npos) << reason;
        EXPECT_EQ(bytes(), before);
    }
    Vel::StoreCore::LastError::clear();
    EXPECT_FALSE(edit(9, "", "<WriteField>G</WriteField><Torlerence>-2</Torlerence>"));
    EXPECT_NE(Vel::StoreCore::LastError::text().find("Torlerence"), std::string::npos);
    EXPECT_EQ(bytes(), before);
}

// Mission 26's lengths follow the frame's rule: map millimetres by a
// positive Scale, as given without one (the symbol length once became 0).
TEST_F(AttributeMissionTest, OrientationLengthsFollowTheScale)
{
    struct Row {
        const char* settings;
        double distance;
        double symbolLength;
    } rows[] = {
        {"<Paras distance=\"2\" clockwise=\"true\"/><Scale>50000</Scale><SymbolLength>3</SymbolLength>", 100, 150},
        {"<Paras distance=\"2\" clockwise=\"true\"/><SymbolLength>3</SymbolLength>", 2, 3},
        {"<Paras distance=\"2\" clockwise=\"true\"/><Scale>-1</Scale><SymbolLength>3</SymbolLength>", 2, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings);
        ParsedMission parsed(std::string("<Mission id=\"26\"><ParaIn>") + row.settings + "</ParaIn></Mission>");
        TaskRunner::AttributeMissionSettings settings;
        TaskRunner::readAttributeMissionSettings(
            26, parsed.mission(), TaskRunner::firstChildElement(parsed.mission(), "ParaIn"), settings);
        EXPECT_DOUBLE_EQ(settings.distance, row.distance);
        EXPECT_DOUBLE_EQ(settings.symbolLength, row.symbolLength);
        EXPECT_TRUE(settings.clockwise);
    }
    makeLayer("points.shp", "points", {{2, 1, "a"}, {6, 3, "b"}});
    makeLayer("lines.shp", "lines", {{0, 0, "l", "", 0.0, {{10, 0}}}});
    ASSERT_TRUE(run("<Mission id=\"26\"><ParaIn><FilePath>points</FilePath><LineFilePath>lines</LineFilePath>"
                    "<Paras writeField=\"AUX\" distance=\"5\" clockwise=\"true\"/></ParaIn></Mission>",
        dir_))
        << Vel::StoreCore::LastError::text();
    for (const std::string& text : features(path("points.shp")))
        EXPECT_NE(text.find('/'), std::string::npos) << text;
}

// Mission 30 makes an input that is not there yet after its second layer
// and appends to it; a condition that finds nothing appends nothing. Mission
// 34 edits its target layer through a staged copy; 27 counts into the
// input.
TEST_F(AttributeMissionTest, MergesAndStatisticsEditTheirLayers)
{
    auto merge = [this](const char* sql) {
        return run(std::string("<Mission id=\"30\"><ParaIn><FilePath>made.shp</FilePath><FilePath2>parcels"
                               "</FilePath2><Paras SQL=\"")
                + sql + "\"/></ParaIn></Mission>",
            dir_);
    };
    ASSERT_TRUE(merge("CLASS = 'p'")) << Vel::StoreCore::LastError::text();
    EXPECT_EQ(features(path("made.shp")).size(), 3u);
    ASSERT_TRUE(merge("CLASS = 'q'"));
    EXPECT_EQ(features(path("made.shp")).size(), 4u);
    EXPECT_FALSE(merge("CLASS = 'none'"));
    EXPECT_EQ(features(path("made.shp")).size(), 4u);

    makeLayer("sites.shp", "sites", {{1, 1, "s1"}, {41, 1, "s2"}});
    ASSERT_TRUE(run("<Mission id=\"27\"><ParaIn><FilePath>parcels</FilePath><PolygonFilePath>sites"
                    "</PolygonFilePath><Paras writeField=\"AUX\" method=\"1\"/></ParaIn></Mission>",
        dir_))
        << Vel::StoreCore::LastError::text();
    EXPECT_EQ(features(path("parcels.shp")), (std::vector<std::string>{"p/1", "p/0", "p/0", "q/1"}));

    ASSERT_TRUE(run("<Mission id=\"34\"><ParaIn><FilePath>sites</FilePath><FilePathTarget>parcels"
                    "</FilePathTarget><TargetFlagField>AUX</TargetFlagField><OpratorFlagField>CLASS</OpratorFlagField>"
                    "</ParaIn></Mission>",
        dir_))
        << Vel::StoreCore::LastError::text();
    const std::vector<std::string> flagged = features(path("parcels.shp"));
    ASSERT_EQ(flagged.size(), 4u);
    EXPECT_EQ(flagged[0], "p/s1");
    EXPECT_EQ(flagged[3], "q/s2");
    EXPECT_EQ(features(path("sites.shp")), (std::vector<std::string>{"s1", "s2"}));
}

// Mission 28's text edits: plain and regular-expression replacement, group
// selection, values written and fields copied, on the features of SQL.
TEST_F(AttributeMissionTest, FieldEditsReachTheSelectedFeatures)
{
    struct Row {
        const char* name;
        std::string settings;
        std::vector<std::string> expected;
    } rows[] = {
        {"12 regular expression, group in the replacement",
            "<Paras oprateFields=\"AUX\" method=\"12\" const=\"^(.)(.*)$\"/><MatchStyle replace=\"$2$1\">7</MatchStyle>"
            "<RegexMatch>true</RegexMatch>",
            {"p/lphaa", "p/etab", "p/ammag", "q/eltad"}},
        {"15 the pattern's group", "<Paras oprateFields=\"AUX\" method=\"15\" const=\"^.(..)\"/>"
                                   "<MatchStyle group=\"1\">7</MatchStyle><SQL>CLASS = 'p'</SQL>",
            {"p/ph", "p/ta", "p/mm", "q/eltad"}},
        {"13 values written into the fields of SQL's features",
            "<Paras oprateFields=\"CLASS,AUX\" method=\"13\" const=\"r,new\"/><SQL>AUX = 'mm'</SQL>",
            {"p/ph", "p/ta", "r/new", "q/eltad"}},
        {"13 a field copied", "<Paras writeField=\"AUX\" oprateFields=\"CLASS\" method=\"13\"/>",
            {"p/p", "p/p", "r/r", "q/q"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Vel::StoreCore::LastError::clear();
        ASSERT_TRUE(edit(28, row.settings)) << Vel::StoreCore::LastError::text();
        EXPECT_EQ(features(path("parcels.shp")), row.expected);
    }
    // A condition that finds nothing edits nothing and fails naming the
    // layer.
    const std::string before = bytes();
    Vel::StoreCore::LastError::clear();
    EXPECT_FALSE(edit(28, "<Paras oprateFields=\"AUX\" method=\"14\" const=\"x\"/><SQL>AUX = 'none'</SQL>"));
    EXPECT_NE(Vel::StoreCore::LastError::text().find("没有选出要素"), std::string::npos);
    EXPECT_EQ(bytes(), before);
}

// The thresholds and class fields reach their operations: a threshold
// wider than the gaps puts the class's squares into fewer groups; one
// merged feature per class.
TEST_F(AttributeMissionTest, AggregationsAndMergesFollowTheirSettings)
{
    auto groups = [this](const char* threshold) {
        EXPECT_TRUE(edit(35, std::string("<RegionFlagField>AUX</RegionFlagField><ClassField>CLASS</ClassField>"
                                         "<RegionThreshold>")
                + threshold + "</RegionThreshold>"))
            << Vel::StoreCore::LastError::text();
        const std::vector<std::string> texts = features(path("parcels.shp"));
        return std::set<std::string>(texts.begin(), texts.end());
    };
    const std::set<std::string> narrow = groups("1");
    const std::set<std::string> wide = groups("100");
    EXPECT_LT(wide.size(), narrow.size());

    ASSERT_TRUE(run("<Mission id=\"37\"><ParaIn><FilePath>parcels</FilePath><ClassField>CLASS</ClassField>"
                    "<RegionThreshold>1</RegionThreshold></ParaIn><ParaOut><FilePath>merged</FilePath></ParaOut>"
                    "</Mission>",
        dir_))
        << Vel::StoreCore::LastError::text();
    EXPECT_EQ(features(path("merged.shp")).size(), 2u);
    // The touching pair of squares is merged into the larger (the first).
    ASSERT_TRUE(run("<Mission id=\"36\"><ParaIn><FilePath>parcels</FilePath></ParaIn><ParaOut><FilePath>copied"
                    "</FilePath></ParaOut></Mission>",
        dir_));
    EXPECT_EQ(features(path("copied.shp")).size(), 3u);
}

} // namespace
} // namespace MissionTest
