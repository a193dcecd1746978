// The city and county merge runner: the data merge over county folders and
// the county, city and automatic mission files written from templates.

#include "MissionTestSupport.h"

#include <TaskRunner/CityMergeRunner.h>

#include <StoreCore/LastError.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>

namespace MissionTest {
namespace {

using TaskRunner::CityMergeRunner;

// Lays out small city folders and XML templates, runs the merge over them and compares the written
// files with exact expected content. makeCounties and makeTemplates prepare the input, runner
// gives a runner pointed at it, and a test then overrides one setting or spoils one file before it
// starts the export. The data merge and the template job are tested apart through the runner and
// together through a mission text. Failure tests also check that what was there before the run is
// still there afterwards.
constexpr char kAutomatic[] = "25-50万 XYZ(x)";
// The runner is given only tpl and the template names, so it has to find this folder from the
// automatic name: "25-50万 XYZ(x)" leads to 25系列 and, with 万 written as w, to 25-50wXYZ.
constexpr char kSeries[] = "tpl/25系列/25-50wXYZ";
// The part before the underscore is carried into the output names: 县级_模板 gives 县级_A.xml for county
// A, as 市级_模板 gives 市级_城市.xml for the city.
constexpr char kCountyTemplate[] = "县级_模板";
constexpr char kCityTemplate[] = "市级_模板";

// Input and output both lie under the folder of the test, and path turns the short names used here
// into full ones. The set-up helpers expect their target folders not to exist yet, so a test that
// lays out its input again removes the old tree first.
class CityMergeRunnerTest : public MissionFixture {
protected:
    // Makes one level only, so parents come first, and fails on a folder that exists. A failed
    // ASSERT leaves just this helper; the calling test goes on.
    void makeFolder(const std::string& name) { ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0) << name; }

    // Renames every member of a shapefile set to upper case, ending included.
    void upperCaseSet(const std::string& folder, const std::string& name)
    {
        // All four files must exist, since rename throws on a missing one.
        for (const char* ending : {".shp", ".shx", ".dbf", ".cpg"}) {
            std::string upper = name + ending;
            // Turns "houses.shp" into "HOUSES.SHP"; the folder part of the path is not touched.
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            std::filesystem::rename(path(folder + "/" + name + ending), path(folder + "/" + upper));
        }
    }

    // City "城市" with counties A, B and C.
    void makeCounties()
    {
        makeFolder("城市");
        for (const char* county : {"A", "B", "C"})
            makeFolder(std::string("城市/") + county);
        // A comes first among the counties, so its layers decide what is merged: roads and parks,
        // with lca kept apart.
        makeLayer("城市/A/roads.shp", "roads", {{1, 1, "A1", "", 0, {{2, 2}}}, {3, 3, "A2", "", 0, {{4, 4}}}});
        makeLayer("城市/A/parks.shp", "parks", {{1, 1, "A", "", 1}});
        makeLayer("城市/A/lca.shp", "lca", {{0, 0, "lcaA", "", 5}});
        makeLayer("城市/A/houses.shp", "houses", {{1, 1, "hA", "", 1}});
        // With its ending now ".SHP" this set no longer counts as a layer, although it lies in the
        // first county.
        upperCaseSet("城市/A", "houses");
        makeLayer("城市/B/roads.shp", "roads", {{5, 5, "B1", "", 0, {{6, 6}}}});
        // A has no rivers, so this layer is not merged.
        makeLayer("城市/B/rivers.shp", "rivers", {{5, 5, "R", "", 0, {{6, 6}}}});
        makeLayer("城市/B/lca.shp", "lca", {{0, 0, "lcaB", "", 5}});
        makeLayer("城市/C/roads.shp", "roads", {{7, 7, "C1", "", 0, {{8, 8}}}});
        // The road C1 therefore stays out of the merged roads, while the park of the same name,
        // written below, does reach the merged parks.
        upperCaseSet("城市/C", "roads");
        makeLayer("城市/C/parks.shp", "parks", {{1, 1, "C1", "", 1}, {2, 2, "C2", "", 1}});
        makeLayer("城市/C/lca.shp", "lca", {{0, 0, "lcaC", "", 5}});
    }

    // Takes the whole text of each template. The county and city templates go into the series
    // folder, the automatic one directly under tpl, where the runner rewrites it in place.
    void makeTemplates(const std::string& county, const std::string& city, const std::string& automatic)
    {
        makeFolder("tpl");
        makeFolder("tpl/25系列");
        makeFolder(kSeries);
        writeFile(path(std::string(kSeries) + "/" + kCountyTemplate + ".xml"), county);
        writeFile(path(std::string(kSeries) + "/" + kCityTemplate + ".xml"), city);
        writeFile(path(std::string("tpl/") + kAutomatic + ".xml"), automatic);
    }

    // Every setting is filled with a value that works, so a test calls a setter again only for
    // what it examines. Nothing is read or written until one of the export methods is called.
    std::unique_ptr<CityMergeRunner> runner(const std::string& source = "城市")
    {
        auto result = std::make_unique<CityMergeRunner>();
        result->setSrcFilePath(path(source).c_str());
        result->setSrcTemplatePath(path("tpl").c_str());
        result->setDstFilePath(path("out").c_str());
        result->setLcaName("lca");
        result->setTemplateCounty(kCountyTemplate);
        result->setTemplateCity(kCityTemplate);
        result->setTemplateAutomatic(kAutomatic);
        return result;
    }

    // The county and city files are written beside their templates, so this serves for both input
    // and output.
    std::string series(const std::string& file) const { return path(std::string(kSeries) + "/" + file); }
};

// The first county fixes the list of layers; the others only add shapes to it. Roads get A1 and A2
// from A and B1 from B, parks get A from A and C1 and C2 from C. A county without a layer is
// passed over and does not fail the run.
TEST_F(CityMergeRunnerTest, DataMergeTakesTheLayersOfTheFirstCountyAndCopiesTheKeptLayerPerCounty)
{
    makeCounties();
    auto run = runner();
    EXPECT_TRUE(run->exportDataResult()) << run->error();
    // C's ROADS.SHP is no "roads" layer; B lacks parks.
    EXPECT_EQ(features(path("out/roads.shp")), (std::vector<std::string>{"A1", "A2", "B1"}));
    EXPECT_EQ(features(path("out/parks.shp")), (std::vector<std::string>{"A", "C1", "C2"}));
    // Not in the first county, not a ".shp" ending, the kept layer.
    for (const char* absent : {"out/rivers.shp", "out/HOUSES.SHP", "out/HOUSES.shp", "out/houses.shp", "out/lca.shp"})
        EXPECT_FALSE(exists(path(absent))) << absent;
    for (const char* county : {"A", "B", "C"}) {
        const std::string copy = path(std::string("out/") + county + "/lca");
        // The copy has to bring the whole set, because a .shp without its index or table cannot be
        // read as a layer.
        for (const char* ending : {".shp", ".shx", ".dbf", ".cpg"})
            EXPECT_TRUE(exists(copy + ending)) << copy << ending;
        EXPECT_EQ(features(copy + ".shp"), (std::vector<std::string>{std::string("lca") + county}));
    }
}

// Bad folder settings must be noticed before the first write. The check covers both places the
// runner writes to: the destination folder and the template folder.
TEST_F(CityMergeRunnerTest, MissingOrUnnamedFoldersFailWithoutTouchingAnything)
{
    makeTemplates("<ChildPath>x</ChildPath>\n", "<Mission id=\"1\"/>\n", std::string(kCountyTemplate) + "\n");
    // The automatic template is input and output at once, so only its earlier text can show that
    // it was left alone.
    const std::string automaticBefore = readFile(path(std::string("tpl/") + kAutomatic + ".xml"));
    makeFolder("城市");
    makeFolder("城市/A");
    makeLayer("城市/A/roads.shp", "roads", {{1, 1, "A1", "", 0, {{2, 2}}}});
    // Round 0 empties the source, round 1 the destination (a null pointer counts as empty) and
    // round 2 the template folder. In round 2 the data merge alone would have all it needs, yet
    // the destination must not appear: the settings are checked before either job starts.
    for (int empty = 0; empty < 3; ++empty) {
        auto run = runner();
        if (empty == 0)
            run->setSrcFilePath("");
        if (empty == 1)
            run->setDstFilePath(nullptr);
        if (empty == 2)
            run->setSrcTemplatePath("");
        EXPECT_FALSE(run->exportResult()) << empty;
        EXPECT_FALSE(exists(path("out"))) << empty;
    }
    // A missing source folder fails both jobs and the whole run.
    auto run = runner("nowhere");
    EXPECT_FALSE(run->exportDataResult());
    EXPECT_FALSE(run->exportTemplateResult());
    EXPECT_FALSE(run->exportResult());
    // Read after the last of the three calls, so this is the reason given by the whole run.
    EXPECT_NE(run->error().find("nowhere"), std::string::npos) << run->error();
    EXPECT_FALSE(exists(path("out")));
    EXPECT_EQ(readFile(path(std::string("tpl/") + kAutomatic + ".xml")), automaticBefore);
    EXPECT_FALSE(exists(series("县级_A.xml")));
}

// Follows the template job through its three kinds of output: one file per county, one for the
// city and the links in the automatic template. The city and link files are parsed again with the
// runner's own element functions, so they are checked as the runner would read them.
TEST_F(CityMergeRunnerTest, TemplatesGiveCountyCityAndLinkFilesThatTheRunnerReads)
{
    makeCounties();
    // 4 characters of "<!--", 4993 of x and 3 of "-->" make 5000; a line of that length has to
    // come through in one piece.
    const std::string longLine = "<!--" + std::string(4993, 'x') + "-->";
    ASSERT_EQ(longLine.size(), 5000u);
    // The ChildPath line has leading spaces and a tail. Both are gone in the expected text below,
    // since the whole line is replaced and not just the value. All other lines stay as they are.
    makeTemplates("<CartoJobFile>\n    <ChildPath>old</ChildPath> tail\n" + longLine
            + "\n<Mission id=\"32\" note=\"c\"><FilePath>x</FilePath></Mission>\n</CartoJobFile>\n",
        "<CartoJobFile>\n<MissionWhileNum>1</MissionWhileNum>\n<Mission id=\"40\" note=\"city\"/>\n</CartoJobFile>\n",
        std::string("<CartoJobFileLink>\n<!-- ") + kCountyTemplate + " -->\n<!-- 又 " + kCountyTemplate
            + " -->\n</CartoJobFileLink>\n");
    auto run = runner();
    EXPECT_TRUE(run->exportTemplateResult()) << run->error();

    for (const char* county : {"A", "B", "C"}) {
        EXPECT_EQ(readFile(series(std::string("县级_") + county + ".xml")),
            "<CartoJobFile>\n<ChildPath>" + std::string(county) + "</ChildPath>\n" + longLine
                + "\n<Mission id=\"32\" note=\"c\"><FilePath>x</FilePath></Mission>\n</CartoJobFile>\n");
    }

    // The merge mission stands before the MissionWhileNum line and is the
    // first mission the runner finds.
    const std::string city = readFile(series("市级_城市.xml"));
    // If the merge mission is missing, find gives npos, the largest value, and the comparison
    // fails too.
    EXPECT_LT(city.find("<Mission id=\"301\""), city.find("<MissionWhileNum>"));
    ParsedMission cityFile(city);
    const TaskRunner::MissionElement* first = cityFile.mission()->first_node("Mission");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TaskRunner::getAttributeText(first, "id"), "301");
    EXPECT_EQ(TaskRunner::getAttributeText(first, "note"), "数据合并");
    std::vector<std::string> inputs;
    for (auto* file = first->first_node("ParaIn")->first_node("FilePath"); file != nullptr;
         file = file->next_sibling("FilePath"))
        inputs.push_back(TaskRunner::elementText(file));
    // One input per county, in the order of the counties. The paths match the places where the
    // data merge puts its copies, such as A/lca.shp under the destination.
    EXPECT_EQ(inputs, (std::vector<std::string>{"A/lca.shp", "B/lca.shp", "C/lca.shp"}));
    EXPECT_EQ(TaskRunner::elementText(first->first_node("ParaOut")->first_node("FilePath")), "lca.shp");
    // The mission of the template is kept and now follows the inserted one.
    EXPECT_EQ(TaskRunner::getAttributeText(first->next_sibling("Mission"), "id"), "40");

    // Each line naming the county template gets the whole set of links.
    ParsedMission automatic(readFile(path(std::string("tpl/") + kAutomatic + ".xml")));
    std::vector<std::string> links;
    for (auto* link = automatic.mission()->first_node("Link"); link != nullptr; link = link->next_sibling("Link")) {
        links.push_back(TaskRunner::elementText(link));
        // Links are relative to the folder of the automatic template, so each is looked up from
        // tpl.
        EXPECT_TRUE(exists(path("tpl/" + links.back()))) << links.back();
    }
    // The counties come first and the city last.
    const std::vector<std::string> set = {"25系列/25-50wXYZ/县级_A.xml", "25系列/25-50wXYZ/县级_B.xml",
        "25系列/25-50wXYZ/县级_C.xml", "25系列/25-50wXYZ/市级_城市.xml"};
    std::vector<std::string> twice = set;
    // Two lines of the template name the county template, and each yields four links, eight in
    // all. The second line has other text before the name, so the name may stand anywhere in the
    // line.
    twice.insert(twice.end(), set.begin(), set.end());
    EXPECT_EQ(links, twice);
}

TEST_F(CityMergeRunnerTest, CityTemplateWithoutMissionIsCopiedUnchanged)
{
    makeCounties();
    // Without a Mission element there is no place to insert the merge mission. The text has
    // leading spaces, a carriage return and no line feed at its end, to show which bytes survive.
    const std::string city = "<CartoJobFile>\n  <RelativePath>.</RelativePath>\r\n</CartoJobFile>";
    makeTemplates("<ChildPath/>\n", city, std::string(kCountyTemplate) + "\n");
    auto run = runner();
    EXPECT_TRUE(run->exportTemplateResult()) << run->error();
    // Every line ends with a line feed; the bytes of a line are kept.
    EXPECT_EQ(readFile(series("市级_城市.xml")), city + "\n");
}

// Each case must fail before the first file is written. An early write of, say, the county files
// would leave a half-made set when the city template then turns out to be missing.
TEST_F(CityMergeRunnerTest, MissingTemplateOrNameWithoutPartsWritesNothing)
{
    makeCounties();
    // removed is a path below the test folder that is deleted after the templates are made; an
    // empty one deletes nothing. automaticName and county are the names handed to the runner.
    struct Case {
        const char* name;
        std::string removed;
        const char* automaticName;
        const char* county;
    };
    const std::vector<Case> cases = {
        {"county template missing", std::string(kSeries) + "/" + kCountyTemplate + ".xml", kAutomatic, kCountyTemplate},
        {"city template missing", std::string(kSeries) + "/" + kCityTemplate + ".xml", kAutomatic, kCountyTemplate},
        {"automatic template missing", std::string("tpl/") + kAutomatic + ".xml", kAutomatic, kCountyTemplate},
        {"automatic name without series", "", "plain", kCountyTemplate},
        {"county name without prefix", "", kAutomatic, "__"},
    };
    for (const Case& c : cases) {
        // makeTemplates cannot make folders that already exist, and a case must not see what the
        // one before it changed.
        std::filesystem::remove_all(path("tpl"));
        makeTemplates("<ChildPath/>\n", "<Mission id=\"1\"/>\n", std::string(kCountyTemplate) + "\n");
        // Without the automatic template this file's name gives the series.
        writeFile(path("tpl/25-50万 XYZ(old).txt"), "");
        // The file is renamed along with the setting, so "plain" fails for the name, which holds
        // no series, and not for a file that is absent. Comparing with a std::string compares the
        // text, not the pointers.
        if (c.automaticName != std::string(kAutomatic))
            std::filesystem::rename(path(std::string("tpl/") + kAutomatic + ".xml"),
                path(std::string("tpl/") + c.automaticName + ".xml"));
        if (!c.removed.empty())
            std::filesystem::remove(path(c.removed));
        // Each entry is the path followed by the content, so a new, removed or changed file shows
        // up in the comparison. Folders add their path alone.
        std::vector<std::string> before;
        for (auto& entry : std::filesystem::recursive_directory_iterator(path("tpl")))
            before.push_back(entry.path().string() + (entry.is_regular_file() ? readFile(entry.path()) : ""));
        auto run = runner();
        run->setTemplateAutomatic(c.automaticName);
        // "__" has underscores but nothing before the first one, so no output name can be formed
        // from it.
        run->setTemplateCounty(c.county);
        EXPECT_FALSE(run->exportTemplateResult()) << c.name;
        EXPECT_FALSE(run->error().empty()) << c.name;
        std::vector<std::string> after;
        for (auto& entry : std::filesystem::recursive_directory_iterator(path("tpl")))
            after.push_back(entry.path().string() + (entry.is_regular_file() ? readFile(entry.path()) : ""));
        EXPECT_EQ(after, before) << c.name;
    }
}

// Checks that the result of run is the runner's own result, and that one mission does both jobs:
// the roads come from the data merge and the city file from the template job.
TEST_F(CityMergeRunnerTest, MissionPassesTheRunnersResultOn)
{
    makeCounties();
    makeTemplates("<ChildPath/>\n", "<Mission id=\"1\"/>\n", std::string(kCountyTemplate) + "\n");
    auto mission = [this](const std::string& source) {
        return "<Mission id=\"150\"><ParaIn><Parameter><SrcFilePath>" + path(source)
            + "</SrcFilePath><SrcTemplatePath>" + path("tpl") + "</SrcTemplatePath><DstFilePath>" + path("out")
            + "</DstFilePath><LcaName>lca</LcaName><TemplateCounty>" + kCountyTemplate
            + "</TemplateCounty><TemplateCity>" + kCityTemplate + "</TemplateCity><TemplateAutomatic>" + kAutomatic
            + "</TemplateAutomatic></Parameter></ParaIn></Mission>";
    };
    // The failing run comes first, so the good one after it also shows that nothing left behind
    // stands in its way.
    EXPECT_FALSE(run(mission("nowhere"), dir_));
    EXPECT_TRUE(run(mission("城市"), dir_));
    EXPECT_EQ(features(path("out/roads.shp")), (std::vector<std::string>{"A1", "A2", "B1"}));
    EXPECT_TRUE(exists(series("市级_城市.xml")));
}

// Relative folders of the mission are the base's, wherever the run started.
TEST_F(CityMergeRunnerTest, MissionReadsRelativeFoldersAgainstTheBase)
{
    makeCounties();
    makeTemplates("<ChildPath/>\n", "<Mission id=\"1\"/>\n", std::string(kCountyTemplate) + "\n");
    ASSERT_TRUE(std::filesystem::create_directory(path("elsewhere")));
    // The new working folder holds neither 城市 nor tpl, so a path taken from there would find no
    // input.
    ASSERT_EQ(chdir(path("elsewhere").c_str()), 0);
    const std::string mission = "<Mission id=\"150\"><ParaIn><Parameter><SrcFilePath>城市</SrcFilePath>"
                                "<SrcTemplatePath>tpl</SrcTemplatePath><DstFilePath>out</DstFilePath><LcaName>lca</LcaName>"
                                "<TemplateCounty>"
        + std::string(kCountyTemplate) + "</TemplateCounty><TemplateCity>" + kCityTemplate
        + "</TemplateCity><TemplateAutomatic>" + kAutomatic + "</TemplateAutomatic></Parameter></ParaIn></Mission>";
    // The result is kept and the working folder set back before it is checked. A check that left
    // the test early would otherwise leave the process in "elsewhere" for the tests that follow.
    const bool succeeded = run(mission, dir_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(features(path("out/roads.shp")), (std::vector<std::string>{"A1", "A2", "B1"}));
    EXPECT_FALSE(std::filesystem::exists(path("elsewhere/out")));
}

// A county layer that cannot be read whole, or a merged layer that cannot be
// written, fails the data merge naming the county or the destination, and
// the merged layer of the run before stays as it was.
TEST_F(CityMergeRunnerTest, UnreadableCountyLayerOrUnwritableDestinationFailsKeepingTheOldMergedLayer)
{
    // Each spoil works on the finished shapefile and gets its full path; the lambdas capture
    // nothing, so they convert to plain function pointers. named is the text the error must
    // contain.
    struct Case {
        const char* name;
        void (*spoil)(const std::string& roads); // B's roads.shp
        const char* named;
    };
    const std::vector<Case> cases = {
        {"missing index",
            [](const std::string& roads) { std::filesystem::remove(roads.substr(0, roads.size() - 4) + ".shx"); },
            "county B: layer roads"},
        {"missing table",
            [](const std::string& roads) { std::filesystem::remove(roads.substr(0, roads.size() - 4) + ".dbf"); },
            "county B: layer roads"},
        {"empty", [](const std::string& roads) { std::filesystem::resize_file(roads, 0); }, "county B: layer roads"},
        {"truncated",
            [](const std::string& roads) {
                // A line record with two points takes 88 bytes, so cutting 20 falls inside the
                // last one, B3. The header and the records before it stay readable, which means
                // the damage shows only when the layer is read to its end.
                std::filesystem::resize_file(roads, std::filesystem::file_size(roads) - 20);
            },
            "county B: layer roads"},
    };
    for (const Case& c : cases) {
        // The spoiled counties and the output of the case before are both cleared, since
        // makeCounties needs new folders and the "old" layer must start unmerged.
        std::filesystem::remove_all(path("城市"));
        std::filesystem::remove_all(path("out"));
        makeCounties();
        // Three roads take the place of the single B1, so a cut at the end still leaves roads that
        // could be read.
        makeLayer("城市/B/roads.shp", "roads",
            {{5, 5, "B1", "", 0, {{6, 6}}}, {7, 7, "B2", "", 0, {{8, 8}}}, {9, 9, "B3", "", 0, {{9, 8}}}});
        makeFolder("out");
        // Stands for the result of an earlier run. If roads were written straight into this file,
        // A1 and A2 would already have replaced "old" by the time B fails.
        makeLayer("out/roads.shp", "roads", {{1, 1, "old", "", 0, {{2, 2}}}});
        c.spoil(path("城市/B/roads.shp"));
        auto run = runner();
        EXPECT_FALSE(run->exportDataResult()) << c.name;
        EXPECT_NE(run->error().find(c.named), std::string::npos) << c.name << ": " << run->error();
        EXPECT_EQ(features(path("out/roads.shp")), (std::vector<std::string>{"old"})) << c.name;
        // The other layers still merge.
        EXPECT_EQ(features(path("out/parks.shp")), (std::vector<std::string>{"A", "C1", "C2"})) << c.name;
    }

    // A destination that is a file cannot be made a folder.
    std::filesystem::remove_all(path("out"));
    // "out" is now a plain file, so "out/city" cannot be made below it, and the error has to name
    // the folder that was asked for.
    writeFile(path("out"), "not a folder");
    auto run = runner();
    run->setDstFilePath(path("out/city").c_str());
    EXPECT_FALSE(run->exportDataResult());
    EXPECT_NE(run->error().find(path("out/city")), std::string::npos) << run->error();
}

// A destination folder several levels deep is made whole.
TEST_F(CityMergeRunnerTest, DestinationFolderIsMadeWithItsParents)
{
    makeCounties();
    auto run = runner();
    // None of the three levels exists before the run.
    run->setDstFilePath(path("out/city/merged").c_str());
    EXPECT_TRUE(run->exportDataResult()) << run->error();
    EXPECT_EQ(features(path("out/city/merged/roads.shp")), (std::vector<std::string>{"A1", "A2", "B1"}));
}

// A full or read-only destination, on a small file system of its own where
// the machine allows mounting one.
class CityMergeFullDiskTest : public CityMergeRunnerTest {
protected:
    // The base set-up comes first because path needs the test folder, and the mount point must
    // exist before the mount. When mounting fails, the test body is skipped but TearDown still
    // runs.
    void SetUp() override
    {
        CityMergeRunnerTest::SetUp();
        makeFolder("out");
        if (::mount("tmpfs", path("out").c_str(), "tmpfs", 0, "size=96k") != 0)
            GTEST_SKIP() << "no small file system can be mounted here";
        mounted_ = true;
    }

    void TearDown() override
    {
        // Unmounts before the base cleans up, so the base finds an ordinary folder again.
        // MNT_DETACH takes the mount away even if a file on it is still open.
        if (mounted_)
            ::umount2(path("out").c_str(), MNT_DETACH);
        CityMergeRunnerTest::TearDown();
    }

    // Set only after a successful mount, so TearDown does not unmount anything after a skip.
    bool mounted_ = false;
};

TEST_F(CityMergeFullDiskTest, FullOrReadOnlyDestinationFailsNamingItAndKeepsTheOldLayer)
{
    makeCounties();
    // Enough roads in B that their merged copy does not fit.
    std::vector<Shape> many;
    // Even at 88 bytes for a two-point line, 1500 roads need 132,000 bytes, more than the 98,304
    // of "size=96k".
    for (int i = 0; i < 1500; ++i)
        many.push_back({double(i), 0, "B" + std::to_string(i), "", 0, {{double(i), 1}, {double(i) + 0.5, 2}}});
    makeLayer("城市/B/roads.shp", "roads", many);
    // Written while there is still room. The counties lie outside the small file system, so only
    // the merged layers compete for its space.
    makeLayer("out/roads.shp", "roads", {{1, 1, "old", "", 0, {{2, 2}}}});
    // The writable round has to come first, as the remount below leaves the file system read-only
    // for the rest of the test.
    for (const bool readOnly : {false, true}) {
        if (readOnly) {
            // A remount changes only the flags of the existing mount, so the "old" layer stays in
            // it for the second round.
            ASSERT_EQ(::mount(nullptr, path("out").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        auto run = runner();
        EXPECT_FALSE(run->exportDataResult()) << readOnly;
        // The counties are readable here, so the reason names the destination file and not a
        // county.
        EXPECT_NE(run->error().find(path("out/roads.shp")), std::string::npos) << readOnly << ": " << run->error();
        EXPECT_EQ(features(path("out/roads.shp")), (std::vector<std::string>{"old"})) << readOnly;
    }
}

// A second run gives the same link file, not a second set of links.
TEST_F(CityMergeRunnerTest, AutomaticTemplateGetsItsLinksOnce)
{
    makeCounties();
    makeTemplates("<ChildPath/>\n", "<Mission id=\"1\"/>\n",
        std::string("<CartoJobFileLink>\n<!-- ") + kCountyTemplate + " -->\n</CartoJobFileLink>\n");
    const std::string automatic = path(std::string("tpl/") + kAutomatic + ".xml");
    // Each call uses a new runner, so the file on disk is all that passes from one run to the
    // next.
    ASSERT_TRUE(runner()->exportTemplateResult());
    const std::string first = readFile(automatic);
    // Without this check two runs that both wrote no links would also count as equal.
    EXPECT_NE(first.find("县级_A.xml"), std::string::npos) << first;
    ASSERT_TRUE(runner()->exportTemplateResult());
    EXPECT_EQ(readFile(automatic), first);
}

// Through the mission: a county layer cut short fails the run with a reason
// naming the county.
TEST_F(CityMergeRunnerTest, MissionFailsNamingTheCountyOfATruncatedLayer)
{
    makeCounties();
    makeTemplates("<ChildPath/>\n", "<Mission id=\"1\"/>\n", std::string(kCountyTemplate) + "\n");
    // B gets a second road, so the cut below falls into B2 and leaves B1 readable.
    makeLayer("城市/B/roads.shp", "roads", {{5, 5, "B1", "", 0, {{6, 6}}}, {7, 7, "B2", "", 0, {{8, 8}}}});
    std::filesystem::resize_file(path("城市/B/roads.shp"), std::filesystem::file_size(path("城市/B/roads.shp")) - 20);
    const std::string mission = "<Mission id=\"150\"><ParaIn><Parameter><SrcFilePath>" + path("城市")
        + "</SrcFilePath><SrcTemplatePath>" + path("tpl") + "</SrcTemplatePath><DstFilePath>" + path("out")
        + "</DstFilePath><LcaName>lca</LcaName><TemplateCounty>" + kCountyTemplate + "</TemplateCounty><TemplateCity>"
        + kCityTemplate + "</TemplateCity><TemplateAutomatic>" + kAutomatic
        + "</TemplateAutomatic></Parameter></ParaIn></Mission>";
    EXPECT_FALSE(run(mission, dir_));
    // The test has no hold on the runner that the mission makes, so the reason is read from
    // LastError.
    EXPECT_NE(StoreCore::LastError::text().find("county B: layer roads"), std::string::npos)
        << StoreCore::LastError::text();
    // There was no merged layer before, so none may appear now, not even one with just the roads
    // of A.
    EXPECT_FALSE(exists(path("out/roads.shp")));
}

} // namespace
} // namespace MissionTest
