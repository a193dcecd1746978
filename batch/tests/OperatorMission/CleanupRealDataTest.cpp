// The clean-up missions through the taskrunner program on copies of the
// Liechtenstein roads and waterways: what each writes, checked with GDAL,
// and a log that names each mission and each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <Geometries/LineString.h>

#include <cmath>
#include <set>

namespace MissionTest {
namespace {

// Under the sanitizers the whole layers take too long: there the missions
// run on the features that meet a 3 km square around Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_CLEANUP_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_CLEANUP_MISSION_SANITIZED
// ogr2ogr then cuts each layer in SetUp instead of the files being copied, so the assertions of
// the test have to hold for a part of the network as well as for the whole one. That is why they
// compare with measured values and not with fixed counts.
const bool kCleanupWindowOnly = true;
#else
// The feature tests above are nested because a compiler that does not know __has_feature could not
// parse it with an argument in one combined #if. Such a compiler lands here and runs on the whole
// layers.
const bool kCleanupWindowOnly = false;
#endif

// The first eight missions are to succeed and the last three to fail, each for another cause. The
// test searches the log for the note texts, so a changed note needs the same change there. Mission
// 199 runs once on the roads with their copy and once on the roads alone, so that the two results
// can be compared. The first 242 names one path as input and output; it has a copy of its own
// because the other missions still need data/roads unchanged. Both missions that write out/never
// must leave it absent.
const char kCleanupMissions[] = R"(
  <Mission id="205" note="道路悬挂弧段连接：">
    <ParaIn>
      <Layers note="LineDataStores"><FilePath>data/roads</FilePath></Layers>
      <Layers note="RefDataStores"><FilePath>data/waterways</FilePath></Layers>
      <Parameter><Scale>10000</Scale><ArcExtendDist>0.5</ArcExtendDist><FuzzyTolerance>0.001</FuzzyTolerance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/roads_hooked</FilePath><FilePath>out/waterways_hooked</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="196" note="道路垂直修正：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath><FilePath restrict="true">data/waterways</FilePath></Layers>
      <Parameter><Scale>10000</Scale><DistanceEpsilon>0.5</DistanceEpsilon><TopoProcessType>63</TopoProcessType><FuzzyTolerance>0.001</FuzzyTolerance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/roads_revised</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="199" note="道路重复要素删除：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/roads</FilePath><FilePath>data/roads_copy</FilePath></Layers>
      <Parameter><BufferDistance>0.01</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_once</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="199" note="道路自身重复要素删除：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><BufferDistance>0.01</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_self</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="209" note="道路重复弧段：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath><FilePath>data/roads_copy</FilePath></Layers>
      <Parameter><FuzzyTolerance>0.001</FuzzyTolerance><DuplicateMode>2</DuplicateMode></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/roads_duplicated_arcs</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="215" note="道路回头弯：">
    <ParaIn>
      <FilePath>data/roads</FilePath>
      <Parameter><Scale>10000</Scale><BackArcLength>2</BackArcLength></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/roads_back_shapes</FilePath></ParaOut>
  </Mission>
  <Mission id="230" note="道路小图形：">
    <ParaIn>
      <Layers note="SrsDataStores"><FilePath>data/roads</FilePath></Layers>
      <Layers note="RestrictDataStores"><FilePath>data/waterways</FilePath></Layers>
      <Parameter><Scale>10000</Scale><SmallNetPolygonArea>20</SmallNetPolygonArea><SmallArcLength>1</SmallArcLength></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_small_shapes</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="242" note="道路伪节点删除：">
    <ParaIn>
      <Layers note="SrsDataStores"><FilePath>data/roads_inplace</FilePath></Layers>
      <Parameter><NameField>name,highway</NameField><LinkMode>2</LinkMode></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/roads_inplace</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="242" note="缺少输入：">
    <ParaIn><Layers note="SrsDataStores"><FilePath>data/no_such_roads</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="199" note="排序方式超出范围：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><FidSortStyle>257</FidSortStyle></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="209" note="输出目录无法创建：">
    <ParaIn><Layers><FilePath>data/roads</FilePath><FilePath>data/roads_copy</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>blocker/arcs</FilePath></Layers></ParaOut>
  </Mission>
)";

// SetUp puts the input layers into the fixture's folder and records in m_ready whether the test
// can run. The results are then looked at in two ways: measures and sql let ogrinfo compute totals
// outside the program under test, while lines reads single features through the project's own
// DataStore, where end points and stored texts can be compared exactly.
class CleanupRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        // create_directory makes one level and fails when the parent is absent, so the fixture's
        // own folder has to exist before this line.
        std::filesystem::create_directory(path("data"));
        // Each pair is the source layer and the name of its copy. The roads come three times: as
        // the plain input, as the second layer that duplicates the first, and as the layer mission
        // 242 overwrites.
        const std::vector<std::pair<const char*, const char*>> copies = {
            {"roads", "roads"}, {"roads", "roads_copy"}, {"roads", "roads_inplace"}, {"waterways", "waterways"}};
        for (const auto& copy : copies) {
            const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + copy.first;
            if (kCleanupWindowOnly) {
                // The window runs from 538000 to 541000 and from 5219500 to 5222500, 3000 m each
                // way. -spat selects features without clipping them, so a road that crosses the
                // border keeps its full length. The exit status is not looked at here: a failed
                // cut shows as a missing file when m_ready is set.
                command("ogr2ogr -lco ENCODING=UTF-8 -spat 538000 5219500 541000 5222500 '" + path("data/")
                    + copy.second + ".shp' '" + from + ".shp'");
                continue;
            }
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                // copy_file throws when its source is missing, so an absent part is passed over. A
                // layer without its .shp then leads to a skipped test and not to an exception in
                // SetUp.
                if (exists(from + ext))
                    std::filesystem::copy_file(from + ext, path("data/") + copy.second + ext);
            }
        }
        // The two copies of the roads need no test of their own, having the same source. ogrinfo
        // is started last, and not at all when a layer is missing.
        m_ready = exists(path("data/roads.shp")) && exists(path("data/waterways.shp"))
            && command("ogrinfo --version") == 0;
    }

    // Gives one number per column alias of the query, read from command.out directly after the
    // command, before another command can write there. The query stands between double quotes in
    // the shell line, so double quotes inside it must arrive already escaped. A failed query
    // leaves its alias out of the map, and at() on it then throws.
    std::map<std::string, double> sql(const std::string& file, const std::string& query)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(file) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    // Takes the layer's path without extension; the table name is its last part. For
    // out/roads_once the file is out/roads_once.shp and the query reads FROM \"roads_once\", whose
    // backslashes the shell removes. bad adds 1 for each invalid geometry. Over an empty layer n
    // is 0, but the two sums are NULL.
    std::map<std::string, double> measures(const std::string& layer)
    {
        const std::string file = layer + ".shp";
        const std::string name = std::filesystem::path(layer).filename().string();
        return sql(file, "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length, SUM(NOT ST_IsValid(geometry)) AS "
                         "bad FROM \\\"" + name + "\\\"");
    }

    // One line reduced to what the search for pseudo nodes needs. The values are copies, so they
    // outlive the feature they were read from.
    struct CleanupLine {
        std::string attributes; // name and highway, as stored
        // Whole millimetres compare exactly and can serve as map keys, which raw doubles with tiny
        // differences could not. They need 64 bits: a northing of 5219500 m becomes 5219500000,
        // more than a 32-bit int holds.
        std::pair<long long, long long> ends[2];
    };

    // Every line's name and highway bytes and its end points to the
    // millimetre.
    std::vector<CleanupLine> lines(const std::string& file) const
    {
        std::vector<CleanupLine> result;
        DataStore* store = openStore(path(file));
        // A store that does not open gives an empty list and no failure here; the test notices it
        // by its lower bound on the number of distinct texts.
        if (store == nullptr)
            return result;
        const int name = store->GetFeatureSchema()->GetFieldIndex("name");
        const int highway = store->GetFeatureSchema()->GetFieldIndex("highway");
        store->ResetReading();
        while (StoreCore::Feature* feature = store->GetNextFeature()) {
            // The cast gives null for a feature without geometry or with another geometry type,
            // and such a feature is left out. With fewer than two points there would be no
            // separate first and last point to record.
            const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry());
            if (line != nullptr && line->getPointsCount() > 1) {
                CleanupLine entry;
                for (int field : {name, highway}) {
                    // The find comes before at so that a field the feature does not carry reads as
                    // no text. A missing field, a null text and an empty text therefore all count
                    // as the same value.
                    const char* text = feature->Attributemap().find(field) ? feature->Attributemap().at(field).toString()
                                                                           : nullptr;
                    // The bar closes each text so that different pairs stay different: "ab" with
                    // "c" gives "ab|c|", "a" with "bc" gives "a|bc|".
                    entry.attributes += std::string(text != nullptr ? text : "") + "|";
                }
                const Geometries::Point& first = line->getPoints()[0];
                const Geometries::Point& last = line->getPoints()[line->getPointsCount() - 1];
                // Rounding to the nearest millimetre makes ends meet that differ by less than the
                // data's precision: 538000.1234 and 538000.1231 both become 538000123.
                entry.ends[0] = {std::llround(first.getX() * 1000), std::llround(first.getY() * 1000)};
                entry.ends[1] = {std::llround(last.getX() * 1000), std::llround(last.getY() * 1000)};
                result.push_back(entry);
            }
            // The reader owns each feature it gets, so this stands outside the if and also frees
            // the skipped ones. The references to the points end here; entry has been copied by
            // then.
            StoreCore::Feature::DestroyFeature(feature);
        }
        // Released before returning, since the test calls this on data/roads_inplace.shp and
        // mission 242 replaces that very layer afterwards.
        TaskRunner::releaseDataStore(store);
        return result;
    }

    bool m_ready = false;
};

TEST_F(CleanupRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    // Missing data or tools say nothing about the missions, so the test is skipped and not failed.
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogrinfo are missing";
    // A regular file of this name keeps the folder blocker/ from being created, which the last
    // mission needs for its output. It has to be in place before the run.
    writeFile(path("blocker"), "a file where a folder should be");
    // Read before the run because mission 242 overwrites this layer; afterwards the old texts are
    // gone.
    const std::vector<CleanupLine> before = lines("data/roads_inplace.shp");
    const auto roads = measures("data/roads");
    const int status = runMissions(kCleanupMissions);
    // One status covers the whole batch, so the failures must show in it although eight missions
    // succeed. Which mission did what is told by the log alone.
    EXPECT_NE(status, 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    // Each text is a mission's note followed directly by the success message.
    for (const char* line : {"道路悬挂弧段连接：任务执行成功!", "道路垂直修正：任务执行成功!", "道路重复要素删除：任务执行成功!", "道路自身重复要素删除：任务执行成功!",
             "道路重复弧段：任务执行成功!", "道路回头弯：任务执行成功!", "道路小图形：任务执行成功!",
             "道路伪节点删除：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Finding all three causes also shows that a failed mission does not end the batch, since the
    // later ones still ran and were logged.
    for (const char* cause : {"data/no_such_roads", "FidSortStyle 257", "blocker/arcs"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));

    // Outputs open, stay valid and hold no more roads or length than came in.
    for (const char* layer : {"out/roads_hooked", "out/roads_revised"}) {
        const auto written = measures(layer);
        // An ASSERT, because without n the at() calls below would throw, and the message then
        // carries what ogrinfo printed.
        ASSERT_EQ(written.count("n"), 1u) << layer << "\n" << readFile(path("command.out"));
        EXPECT_GT(written.at("n"), 0) << layer;
        EXPECT_LE(written.at("n"), roads.at("n")) << layer;
        EXPECT_EQ(written.at("bad"), 0) << layer;
    }
    for (const char* layer : {"out/roads_back_shapes", "out/roads_small_shapes"}) {
        const auto written = measures(layer);
        ASSERT_EQ(written.count("n"), 1u) << layer << "\n" << readFile(path("command.out"));
        // These layers may be small, so there is no lower bound. The factor leaves room for
        // rounding in the sums: 1 mm in 1000 km.
        EXPECT_LE(written.at("length"), roads.at("length") * (1 + 1e-9)) << layer;
    }
    // The roads and their copy: every copy is a duplicate, so what stays is
    // what stays of the roads alone (a few roads of the data run twice on
    // one path); every arc is shared by a road and its copy, so the
    // duplicated arcs are the whole network, each arc once: as long as the
    // roads' union.
    const double unionLength =
        sql("data/roads.shp", "SELECT ST_Length(ST_Union(geometry)) AS length FROM roads").at("length");
    const auto once = measures("out/roads_once");
    // With ten roads of which two are the same, the pair of layers holds twenty features and must
    // come down to nine, just as the roads alone do.
    EXPECT_EQ(once.at("n"), measures("out/roads_self").at("n"));
    EXPECT_LE(once.at("n"), roads.at("n"));
    const auto arcs = measures("out/roads_duplicated_arcs");
    // EXPECT_NEAR takes an absolute bound, so the relative one is multiplied out: for a network of
    // 1000 km it allows 1 m.
    EXPECT_NEAR(arcs.at("length"), unionLength, 1e-6 * unionLength);

    // Mission 242 replaced its input with its arcs, each once (as long as the
    // union), no pseudo node left between two lines of one name and class,
    // the texts byte for byte.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path("data")))
        names.insert(entry.path().filename().string());
    for (const std::string& name : names) {
        // Neither text may remain in a file name of the folder once an input has been replaced by
        // its output.
        EXPECT_EQ(name.find("thesamefilename"), std::string::npos) << name;
        EXPECT_EQ(name.find(".vel"), std::string::npos) << name;
    }
    const auto merged = measures("data/roads_inplace");
    EXPECT_NEAR(merged.at("length"), unionLength, 1e-6 * unionLength);
    EXPECT_EQ(merged.at("bad"), 0);
    const std::vector<CleanupLine> after = lines("data/roads_inplace.shp");
    // Maps each end point to the indices of the lines that end there. A closed line has both ends
    // on one point and so enters its index twice.
    std::map<std::pair<long long, long long>, std::vector<size_t>> nodes;
    for (size_t i = 0; i < after.size(); ++i) {
        nodes[after[i].ends[0]].push_back(i);
        nodes[after[i].ends[1]].push_back(i);
    }
    size_t pseudo = 0;
    for (const auto& node : nodes) {
        const std::vector<size_t>& at = node.second;
        // Two ends of different lines with equal texts could have been joined. Three or more ends
        // make a real junction, a change of name or highway justifies the node, and the index
        // comparison leaves out a closed line that meets nothing else.
        if (at.size() == 2 && at[0] != at[1] && after[at[0]].attributes == after[at[1]].attributes)
            ++pseudo;
    }
    EXPECT_EQ(pseudo, 0u);
    std::set<std::string> textsBefore;
    std::set<std::string> textsAfter;
    for (const CleanupLine& line : before)
        textsBefore.insert(line.attributes);
    for (const CleanupLine& line : after)
        textsAfter.insert(line.attributes);
    // Without this bound the comparison below would prove nothing: unread fields would give the
    // single text "||" on both sides, and an unopened store two empty sets.
    EXPECT_GT(textsBefore.size(), 10u) << "the name and highway fields were read";
    // Sets are compared and not lists, because splitting and merging change how many lines carry a
    // text but must neither lose nor alter one.
    EXPECT_EQ(textsAfter, textsBefore);
}

} // namespace
} // namespace MissionTest
