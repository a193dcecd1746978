// The bundled example run as the README runs it (tools/run-example.sh), its
// layers read back with GDAL's ogrinfo: what a user opens must be there.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string capture(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return output;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        output.append(buffer.data(), n);
    return output;
}

// What ogrinfo tells of one layer: geometry, feature count, field names.
struct LayerSummary {
    std::string geometry;
    long count = -1;
    std::vector<std::string> fields;
};

LayerSummary summarize(const std::string& file, const std::string& layer)
{
    LayerSummary summary;
    std::istringstream lines(capture("ogrinfo -ro -so -nomd '" + file + "' '" + layer + "' 2>&1"));
    std::string line;
    bool inFields = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Geometry: ", 0) == 0) {
            summary.geometry = line.substr(10);
        } else if (line.rfind("Feature Count: ", 0) == 0) {
            summary.count = std::stol(line.substr(15));
        } else if (line.rfind("Data axis to CRS axis mapping", 0) == 0 || line.rfind("Extent:", 0) == 0) {
            // The fields follow the reference system and axis lines.
            inFields = line.rfind("Data axis", 0) == 0;
        } else if (inFields && !line.empty() && line[0] != ' ' && line.find(": ") != std::string::npos) {
            summary.fields.push_back(line.substr(0, line.find(": ")));
        }
    }
    return summary;
}

const std::vector<std::string> kArcFields = {"VL_TOPOID", "VL_SNID", "VL_ENID", "VL_LPID", "VL_RPID", "VL_LAYERID",
    "VL_FEAID", "VL_COMID", "VL_LNKID", "VL_NAMEID", "VL_SNAMEID", "VL_ATTRI"};
const std::vector<std::string> kNodeFields = {"VL_TOPOID", "VL_ARCLIST"};
const std::vector<std::string> kNetPolygonFields = {"VL_TOPOID", "VL_ARCLIST", "VL_ISLLIST"};
const std::vector<std::string> kIslandFields = {"VL_TOPOID", "VL_ARCLIST", "VL_IOUTPID"};

// A private run folder holding copies of the named entries (files or
// folders) of the examples folder; empty when it cannot be made.
fs::path exampleRunFolder(const std::vector<std::string>& entries)
{
    std::string pattern = (fs::temp_directory_path() / "vel-example-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        return fs::path();
    const fs::path dir = pattern;
    const fs::path examples = VEL_TASKRUNNER_EXAMPLES_DIR;
    for (const std::string& entry : entries)
        fs::copy(examples / entry, dir / entry, fs::copy_options::recursive);
    return dir;
}

TEST(BundledExample, RunsAndWritesLayersThatGdalReads)
{
    if (std::system("ogrinfo --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogrinfo (Debian package gdal-bin) is not installed";
    const fs::path dir = exampleRunFolder({"liechtenstein.xml", "liechtenstein"});
    ASSERT_FALSE(dir.empty());

    // As the script runs it: from the run folder, without --console, so that
    // the log is written there.
    const std::string command = "cd '" + dir.string() + "' && '" + VEL_TASKRUNNER_PROGRAM
        + "' liechtenstein.xml > summary.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << capture("cat '" + (dir / "summary.txt").string() + "'");
    std::ifstream log(dir / "地图综合日志.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    for (const char* line : {"道路与土地利用拓扑构建：任务执行成功!", "土地利用面拓扑构建：任务执行成功!",
             "道路按等级选取：任务执行成功!", "建筑物按类别抽稀：任务执行成功!", "水系线化简：任务执行成功!",
             "土地利用面化简：任务执行成功!", "面积与长度选取：任务执行成功!", "建筑物按街区合并：任务执行成功!",
             "建筑物化简：任务执行成功!", "土地利用面合并：任务执行成功!"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    struct Expected {
        const char* layer;
        const char* geometry;
        long count;
        std::vector<std::string> fields;
    };
    // Topology counts are those of the build over this data: a change means
    // the topology came out differently, and wants a look.
    const std::vector<Expected> expected = {
        {"network_arc_vel", "Line String", 1469, kArcFields},
        {"network_node_vel", "Point", 1005, kNodeFields},
        {"network_netPolygon_vel", "Polygon", 0, kNetPolygonFields},
        {"network_islandPolygon_vel", "Polygon", 0, kIslandFields},
        {"landuse_arc_vel", "Line String", 86, kArcFields},
        {"landuse_node_vel", "Point", 60, kNodeFields},
        {"landuse_netPolygon_vel", "Polygon", 62, kNetPolygonFields},
        {"landuse_islandPolygon_vel", "Polygon", 36, kIslandFields},
        // One road per highway class of the data (14 classes).
        {"roads_by_class", "Line String", 14, {"osm_id", "name", "highway"}},
        {"buildings_thinned", "Polygon", 101, {"osm_way_id", "building"}},
        // Simplification keeps every feature and its fields.
        {"waterways_simplified", "Line String", 17, {"osm_id", "name", "waterway"}},
        {"landuse_simplified", "Polygon", 49, {"osm_way_id", "landuse", "natural"}},
        // The counts that ogr2ogr's SQLite dialect selects (ST_Area >= 10000,
        // ST_Length >= 100).
        {"landuse_large", "Polygon", 35, {"osm_way_id", "landuse", "natural"}},
        {"roads_long", "Line String", 288, {"osm_id", "name", "highway"}},
        // One outline per 100 m block (307 blocks).
        {"building_blocks", "Polygon", 307, {"osm_way_id", "building", "block"}},
        // Every building simplified at 5 m, none dropped.
        {"buildings_simplified", "Polygon", 1632, {"osm_way_id", "building"}},
        // Every land-use area of every class merged into one feature.
        {"landuse_merged", "Polygon", 1, {"osm_way_id", "landuse", "natural"}},
    };
    for (const Expected& e : expected) {
        const LayerSummary summary = summarize((dir / "out" / (std::string(e.layer) + ".shp")).string(), e.layer);
        EXPECT_EQ(summary.geometry, e.geometry) << e.layer;
        EXPECT_EQ(summary.count, e.count) << e.layer;
        EXPECT_EQ(summary.fields, e.fields) << e.layer;
    }
    // One feature per class: the highway values are all different.
    const std::string values = capture("ogrinfo -ro -q -sql \"SELECT COUNT(DISTINCT highway) AS n FROM roads_by_class\" '"
        + (dir / "out" / "roads_by_class.shp").string() + "'");
    EXPECT_NE(values.find("n (Integer) = 14"), std::string::npos) << values;
    // Douglas-Peucker at 5 m leaves the 713 vertices of the waterways at 338,
    // every line valid.
    const std::string vertices = capture("ogrinfo -ro -q -dialect sqlite -sql \"SELECT SUM(ST_NPoints(geometry)) AS n, "
                                         "SUM(ST_IsValid(geometry)) AS v FROM waterways_simplified\" '"
        + (dir / "out" / "waterways_simplified.shp").string() + "'");
    EXPECT_NE(vertices.find("n (Integer) = 338"), std::string::npos) << vertices;
    EXPECT_NE(vertices.find("v (Integer) = 17"), std::string::npos) << vertices;
    // The merged and simplified polygons are all valid.
    for (const char* layer : {"building_blocks", "buildings_simplified", "landuse_merged"}) {
        const std::string valid = capture("ogrinfo -ro -q -dialect sqlite -sql \"SELECT SUM(NOT ST_IsValid(geometry)) "
                                          "AS bad FROM " + std::string(layer) + "\" '"
            + (dir / "out" / (std::string(layer) + ".shp")).string() + "'");
        EXPECT_NE(valid.find("bad (Integer) = 0"), std::string::npos) << layer << valid;
    }
    // No polygon output holds a ring of fewer than 3 distinct corners or of
    // no area (the block outlines held zero-width needles and empty holes).
    for (const char* layer : {"building_blocks", "buildings_simplified", "landuse_merged", "landuse_simplified"}) {
        const std::string rings = capture("ogrinfo -ro -q -dialect sqlite -sql \"WITH RECURSIVE "
            "parts(g, i) AS (SELECT geometry, 1 FROM " + std::string(layer)
            + " UNION ALL SELECT g, i + 1 FROM parts WHERE i < ST_NumGeometries(g)), "
              "polygons(p, j) AS (SELECT ST_GeometryN(g, i), 0 FROM parts "
              "UNION ALL SELECT p, j + 1 FROM polygons WHERE j < ST_NumInteriorRing(p)), "
              "rings AS (SELECT CASE WHEN j = 0 THEN ST_ExteriorRing(p) ELSE ST_InteriorRingN(p, j) END AS r "
              "FROM polygons) SELECT count(*) AS bad FROM rings "
              "WHERE ST_NPoints(RemoveRepeatedPoints(r)) < 4 OR ST_Area(ST_MakePolygon(r)) < 1e-6\" '"
            + (dir / "out" / (std::string(layer) + ".shp")).string() + "'");
        EXPECT_NE(rings.find("bad (Integer) = 0"), std::string::npos) << layer << rings;
    }

    std::error_code error;
    fs::remove_all(dir, error);
}

// The contour example: a DEM traced every 25 m, every 100 m kept, the long
// open lines kept of those and simplified. Counts are those of the run over
// this DEM.
TEST(BundledExample, ContoursFromTheBundledDem)
{
    if (std::system("ogrinfo --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogrinfo (Debian package gdal-bin) is not installed";
    const fs::path dir = exampleRunFolder({"contours.xml", "contours"});
    ASSERT_FALSE(dir.empty());
    const std::string command = "cd '" + dir.string() + "' && '" + VEL_TASKRUNNER_PROGRAM
        + "' contours.xml > summary.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << capture("cat '" + (dir / "summary.txt").string() + "'");
    std::ifstream log(dir / "地图综合日志.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    for (const char* line : {"等高线提取：任务执行成功!", "等高线按等高距选取：任务执行成功!", "短等高线删除：任务执行成功!",
             "等高线化简：任务执行成功!"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    struct Expected {
        const char* layer;
        long count;
    };
    for (const Expected& e : {Expected{"hills_c25", 530}, Expected{"hills_c100", 125}, Expected{"hills_long", 33},
             Expected{"hills_smooth", 33}}) {
        const LayerSummary summary = summarize((dir / "out" / (std::string(e.layer) + ".shp")).string(), e.layer);
        EXPECT_EQ(summary.geometry, "Line String") << e.layer;
        EXPECT_EQ(summary.count, e.count) << e.layer;
        EXPECT_EQ(summary.fields, std::vector<std::string>{"height"}) << e.layer;
    }
    std::error_code error;
    fs::remove_all(dir, error);
}


// The texts between each open and close tag of a name within [from, to).
std::vector<std::string> bundledTagTexts(const std::string& text, const std::string& tag, size_t from, size_t to)
{
    std::vector<std::string> texts;
    // The tag with or without attributes (an output noted with its role).
    const std::string open = "<" + tag;
    const std::string close = "</" + tag + ">";
    for (size_t at = text.find(open, from); at < to; at = text.find(open, at + 1)) {
        const char after = text[at + open.size()];
        if (after != '>' && after != ' ')
            continue;
        const size_t begin = text.find('>', at) + 1;
        texts.push_back(text.substr(begin, text.find(close, begin) - begin));
    }
    return texts;
}

// The value of an attribute within one tag text.
std::string bundledAttribute(const std::string& tag, const std::string& name)
{
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return std::string();
    const size_t begin = at + name.size() + 3;
    return tag.substr(begin, tag.find('"', begin) - begin);
}

// The layers a mission file leaves behind, in the order its missions make
// them: its ParaOut layers (island layers too), the inputs mission 30
// makes, and the topology layers of its exports; a later
// mission 32 takes its layers off the list (into gone), a later mission 40
// renames them.
struct BundledOutputs {
    std::vector<std::string> present;
    std::vector<std::string> gone;
};

BundledOutputs outputPaths(const std::string& text)
{
    BundledOutputs outputs;
    auto drop = [&outputs](const std::string& path) {
        const auto at = std::find(outputs.present.begin(), outputs.present.end(), path);
        if (at != outputs.present.end())
            outputs.present.erase(at);
    };
    for (size_t from = text.find("<Mission "); from != std::string::npos; from = text.find("<Mission ", from + 1)) {
        const size_t end = text.find("</Mission>", from);
        const std::string id = bundledAttribute(text.substr(from, text.find('>', from) - from), "id");
        if (id == "32") {
            for (const std::string& path : bundledTagTexts(text, "FilePath", from, end)) {
                drop(path);
                outputs.gone.push_back(path);
            }
            continue;
        }
        if (id == "40") {
            for (size_t at = text.find("<Name ", from); at < end; at = text.find("<Name ", at + 1)) {
                const std::string tag = text.substr(at, text.find('>', at) - at);
                drop(bundledAttribute(tag, "from"));
                outputs.gone.push_back(bundledAttribute(tag, "from"));
                outputs.present.push_back(bundledAttribute(tag, "to"));
            }
            continue;
        }
        // Mission 30 makes its input when it is not there yet.
        if (id == "30") {
            const size_t paraIn = text.find("<ParaIn>", from);
            const std::string first = bundledTagTexts(text, "FilePath", paraIn, text.find("</ParaIn>", paraIn)).front();
            if (std::find(outputs.present.begin(), outputs.present.end(), first) == outputs.present.end())
                outputs.present.push_back(first);
        }
        for (const std::string& topology : bundledTagTexts(text, "ExportTopoConnectionString", from, end)) {
            outputs.present.push_back(topology + "_node_vel");
            outputs.present.push_back(topology + "_arc_vel");
        }
        const size_t paraOut = text.find("<ParaOut>", from);
        if (paraOut < end) {
            for (const std::string& path : bundledTagTexts(text, "FilePath", paraOut, text.find("</ParaOut>", paraOut)))
                outputs.present.push_back(path);
            // Mission 38's island layer is an output of its own.
            for (const std::string& path :
                bundledTagTexts(text, "FilePathIsland", paraOut, text.find("</ParaOut>", paraOut)))
                outputs.present.push_back(path);
        }
    }
    return outputs;
}

// A layer path of a mission file as the file it names.
fs::path bundledShapefile(const fs::path& dir, const std::string& path)
{
    fs::path file = dir / path;
    if (file.extension() != ".shp")
        file += ".shp";
    return file;
}

// The worked mission examples, by file name.
std::vector<std::string> missionExampleNames()
{
    std::vector<std::string> names;
    const fs::path examples = VEL_TASKRUNNER_EXAMPLES_DIR;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(examples / "missions", error)) {
        if (entry.path().extension() == ".xml")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every worked mission example runs over the bundled data in a folder of
// its own, and every output it names opens with GDAL with some feature in
// it. One case per example, so that the test program's shards share them.
class MissionExample : public ::testing::TestWithParam<std::string> {};

TEST_P(MissionExample, RunsAndItsOutputsOpen)
{
    if (std::system("ogrinfo --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogrinfo (Debian package gdal-bin) is not installed";
    const fs::path dir = exampleRunFolder({"missions", "liechtenstein", "contours", "city"});
    ASSERT_FALSE(dir.empty());
    const fs::path examples = VEL_TASKRUNNER_EXAMPLES_DIR;
    const std::string name = GetParam();
    const std::string command = "cd '" + (dir / "missions").string() + "' && '" + VEL_TASKRUNNER_PROGRAM + "' '"
        + name + "' > summary.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << name << "\n"
                                               << capture("cat '" + (dir / "missions" / "summary.txt").string() + "'");
    std::ifstream in(examples / "missions" / name);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const BundledOutputs outputs = outputPaths(text);
    EXPECT_FALSE(outputs.present.empty()) << name;
    for (const std::string& output : outputs.present) {
        const fs::path file = bundledShapefile(dir / "missions", output);
        const LayerSummary summary = summarize(file.string(), file.stem().string());
        EXPECT_GT(summary.count, 0) << name << " " << output;
    }
    for (const std::string& output : outputs.gone)
        EXPECT_FALSE(fs::exists(bundledShapefile(dir / "missions", output))) << name << " " << output;
    std::error_code error;
    fs::remove_all(dir, error);
}

// The case name is the mission file's stem, which is its id.
INSTANTIATE_TEST_SUITE_P(BundledExample, MissionExample, ::testing::ValuesIn(missionExampleNames()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        return "mission" + info.param.substr(0, info.param.size() - 4);
    });

TEST(BundledExample, MissionExamplesAreThere)
{
    EXPECT_GT(missionExampleNames().size(), 100u);
}

} // namespace
