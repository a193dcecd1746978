// Mission 16: topology build and export.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/DataSpatialCheckSettings.h>

#include <IO/StringConvert.h>
#include <StoreTools/StagedOutput.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace MissionTest {
namespace {

using Vel::TaskRunner::DataSpatialCheckSettings;
using Vel::TaskRunner::readDataSpatialCheckSettings;

struct Parsed {
    std::vector<char> text;
    rapidxml::xml_document<char> document;

    explicit Parsed(const std::string& xml) : text(xml.begin(), xml.end())
    {
        text.push_back('\0');
        document.parse<0>(text.data());
    }
    const TaskRunner::MissionElement* root() const { return document.first_node(); }
};

TEST(DataSpatialCheckSettings, MissingSettingsTakeTheMissionDefaults)
{
    Parsed empty("<Parameter><TopoProcessType></TopoProcessType><LinkArcStyle>x</LinkArcStyle></Parameter>");
    for (const TaskRunner::MissionElement* parameter : {static_cast<const TaskRunner::MissionElement*>(nullptr),
             empty.root()}) {
        const DataSpatialCheckSettings s = readDataSpatialCheckSettings(parameter, "/data");
        EXPECT_EQ(s.topology.fuzzyTolerance, 0.0);
        EXPECT_EQ(s.topology.intersectionEpsilon, 0.0);
        EXPECT_EQ(s.topology.redundancyVertexTolerance, 0.0);
        EXPECT_FALSE(s.topology.splitArcCheckDuplicate);
        EXPECT_FALSE(s.tesselationMode);
        EXPECT_EQ(s.topology.precision, -1);
        EXPECT_EQ(s.importConnection, "");
        EXPECT_EQ(s.exportConnection, "");
        EXPECT_EQ(s.topology.linkArcStyle, 7);
        EXPECT_FALSE(s.topology.memoryLinkFIDs);
        EXPECT_FALSE(s.topology.mainIDNormalize);
        EXPECT_TRUE(s.nameFields.empty());
        EXPECT_EQ(s.topoProcessType, 63u);
        EXPECT_EQ(s.attributeField, "");
        EXPECT_TRUE(s.distinguishLayerIdOfNameId);
        EXPECT_TRUE(s.linkNameIdToArc);
    }

    Parsed given("<Parameter><FuzzyTolerance>0.5</FuzzyTolerance><IntersectionEpsilon>1e-6</IntersectionEpsilon>"
                 "<RedundancyVertexTolerance>0.1</RedundancyVertexTolerance>"
                 "<SplitArcCheckDuplicate>true</SplitArcCheckDuplicate><TesselationMode>true</TesselationMode>"
                 "<Precision>3</Precision><LinkArcStyle>2</LinkArcStyle><MemeoryLinkFIDs>true</MemeoryLinkFIDs>"
                 "<MainIDNormalize>true</MainIDNormalize><NameField>name,ref</NameField>"
                 "<TopoProcessType>319</TopoProcessType><AttributeField>code</AttributeField>"
                 "<DistinguishLayerIDOfNameID>false</DistinguishLayerIDOfNameID>"
                 "<LinkNameIDToArc>false</LinkNameIDToArc></Parameter>");
    const DataSpatialCheckSettings s = readDataSpatialCheckSettings(given.root(), "/data");
    EXPECT_EQ(s.topology.fuzzyTolerance, 0.5);
    EXPECT_EQ(s.topology.intersectionEpsilon, 1e-6);
    EXPECT_EQ(s.topology.redundancyVertexTolerance, 0.1);
    EXPECT_TRUE(s.topology.splitArcCheckDuplicate);
    EXPECT_TRUE(s.tesselationMode);
    EXPECT_EQ(s.topology.precision, 3);
    EXPECT_EQ(s.topology.linkArcStyle, 2);
    EXPECT_TRUE(s.topology.memoryLinkFIDs);
    EXPECT_TRUE(s.topology.mainIDNormalize);
    EXPECT_EQ(s.nameFields, (std::vector<std::string>{"name", "ref"}));
    EXPECT_EQ(s.topoProcessType, 319u);
    EXPECT_EQ(s.attributeField, "code");
    EXPECT_FALSE(s.distinguishLayerIdOfNameId);
    EXPECT_FALSE(s.linkNameIdToArc);
}

TEST(DataSpatialCheckSettings, ConnectionStringsResolveAgainstTheBase)
{
    struct Case {
        std::string text;
        std::string base;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{
             {"out/topo", "/data", "/data/out/topo.shp"},
             {"topo.shp", "/data", "/data/topo.shp"},
             {"/other/topo.shp", "/data", "/other/topo.shp"},
             {"/other/topo", "/data", "/other/topo.shp"},
             {"/other.d/topo", "/data", "/other.d/topo.shp"},
             {"/other/db.sqlite;topo", "/data", "/other/db.sqlite;topo"},
             {"D:\\work\\topo.shp", "/data", "D:\\work\\topo.shp"},
             {"topo", "/data/db.sqlite", "/data/db.sqlite;topo"},
             {"topo.shp", "/data/db.sqlite", "/data/db.sqlite;topo"},
         }) {
        Parsed p("<Parameter><ExportTopoConnectionString>" + c.text + "</ExportTopoConnectionString>"
            + "<TopologyConnectionString>" + c.text + "</TopologyConnectionString></Parameter>");
        const DataSpatialCheckSettings s = readDataSpatialCheckSettings(p.root(), c.base);
        EXPECT_EQ(s.exportConnection, c.expected) << c.text << " " << c.base;
        EXPECT_EQ(s.importConnection, c.expected) << c.text << " " << c.base;
    }
}

// Two crossing roads, a third apart, and a square of land use they cross.
class TopologyMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        makeLayer("roads.shp", "roads",
            {{0, 5, "main", "", 0, {{20, 5}}}, {10, 0, "main", "", 0, {{10, 20}}}, {30, 0, "side", "", 0, {{30, 9}}}});
        makeLayer("landuse.shp", "landuse", {{2, 2, "forest", "", 6}});
    }

    std::string mission(const std::string& layers, const std::string& parameter) const
    {
        return "<Mission id=\"16\"><ParaIn><Layers>" + layers + "</Layers><Parameter>" + parameter
            + "</Parameter></ParaIn></Mission>";
    }

    // The number of features of an exported topology layer; -1 when it does
    // not open.
    static int count(const std::string& location)
    {
        DataStore* store = openStore(location);
        if (store == nullptr)
            return -1;
        const int n = store->GetFeatureCount(true);
        TaskRunner::releaseDataStore(store);
        return n;
    }

    // The areas of the polygons of a store, ascending; empty when it does not
    // open.
    static std::vector<double> polygonAreas(const std::string& location)
    {
        std::vector<double> areas;
        DataStore* store = openStore(location);
        if (store == nullptr)
            return areas;
        store->ResetReading();
        while (StoreCore::Feature* feature = store->GetNextFeature()) {
            if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(feature->GetGeometry()))
                areas.push_back(std::fabs(polygon->getAera()));
            StoreCore::Feature::DestroyFeature(feature);
        }
        TaskRunner::releaseDataStore(store);
        std::sort(areas.begin(), areas.end());
        return areas;
    }
};

TEST_F(TopologyMissionTest, BuildsAndExportsBesideTheBase)
{
    // Relative and without an extension: a shapefile set beside the base.
    ASSERT_TRUE(run(mission("<FilePath>roads</FilePath><FilePath sql=\"&lt;..&gt;\">landuse</FilePath>",
                        "<ExportTopoConnectionString>topo</ExportTopoConnectionString>"),
        dir_));
    // The roads split each other at (10, 5) and the square's edges: arcs of
    // both layers, the square cut into pieces by the roads.
    const int arcs = count(path("topo_arc_vel.shp"));
    EXPECT_GT(arcs, 8);
    EXPECT_GT(count(path("topo_node_vel.shp")), 4);

    // A condition selects the features of its layer: without the main
    // roads fewer arcs remain.
    ASSERT_TRUE(run(mission("<FilePath sql=\"CLASS = 'side'\">roads</FilePath><FilePath>landuse</FilePath>",
                        "<ExportTopoConnectionString>" + path("topo2.shp") + "</ExportTopoConnectionString>"),
        dir_));
    EXPECT_GT(count(path("topo2_arc_vel.shp")), 0);
    EXPECT_LT(count(path("topo2_arc_vel.shp")), arcs);
}

TEST_F(TopologyMissionTest, ConditionsSelectAlikeInALayerOfTheDataCodePage)
{
    if (IO::StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "the data code page is UTF-8";
    // The roads again, their classes in Chinese, once in UTF-8 and once in
    // the data code page: the mission file's condition picks the same roads.
    const std::vector<Shape> roads{
        {0, 5, "主干道", "", 0, {{20, 5}}}, {10, 0, "主干道", "", 0, {{10, 20}}}, {30, 0, "支路", "", 0, {{30, 9}}}};
    makeLayer("utf8.shp", "utf8", roads);
    makeLayer("local.shp", "local", roads, StoreCore::Encoding_ASCII);
    for (const char* layer : {"utf8", "local"}) {
        SCOPED_TRACE(layer);
        const std::string topology = std::string("t_") + layer;
        ASSERT_TRUE(run(mission(std::string("<FilePath sql=\"CLASS = '主干道'\">") + layer + "</FilePath>",
                            "<ExportTopoConnectionString>" + topology + "</ExportTopoConnectionString>"),
            dir_))
            << readFile(path(TaskRunner::kBatchLogFileName));
        // The two crossing roads, split where they cross; the third is left.
        EXPECT_EQ(count(path(topology + "_arc_vel.shp")), 4);
    }
}

TEST_F(TopologyMissionTest, PolygonsNeedTheirStepInTheProcessType)
{
    // The default steps (63) build no net polygons; 0x100 does.
    const std::string database = path("topo.sqlite");
    ASSERT_TRUE(run(mission("<FilePath>roads</FilePath><FilePath>landuse</FilePath>",
                        "<ExportTopoConnectionString>" + database + ";plain</ExportTopoConnectionString>"),
        dir_));
    EXPECT_EQ(count(database + ";plain_netPolygon_vel"), 0);
    ASSERT_TRUE(run(mission("<FilePath>roads</FilePath><FilePath>landuse</FilePath>",
                        "<TopoProcessType>319</TopoProcessType><ExportTopoConnectionString>" + database
                            + ";full</ExportTopoConnectionString>"),
        dir_));
    EXPECT_GT(count(database + ";full_netPolygon_vel"), 0);
}

// The layers ogrinfo lists in a database: name, geometry type and count.
std::map<std::string, std::pair<std::string, int>> ogrLayers(const std::string& database)
{
    std::map<std::string, std::pair<std::string, int>> layers;
    FILE* pipe = popen(("ogrinfo -ro -so -al '" + database + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return layers;
    char line[1024];
    std::string name;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text = line;
        auto value = [&](const char* key) { return text.substr(std::strlen(key), text.size() - std::strlen(key) - 1); };
        if (text.rfind("Layer name: ", 0) == 0)
            name = value("Layer name: ");
        else if (text.rfind("Geometry: ", 0) == 0)
            layers[name].first = value("Geometry: ");
        else if (text.rfind("Feature Count: ", 0) == 0)
            layers[name].second = std::atoi(value("Feature Count: ").c_str());
    }
    pclose(pipe);
    return layers;
}

// A topology exported to SQLite is a GeoPackage that GDAL lists layer by
// layer, as the system counts them, and that its validator accepts.
TEST_F(TopologyMissionTest, SqliteExportOpensInOgrinfo)
{
    if (std::system("ogrinfo --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogrinfo is not installed (gdal-bin)";
    const std::string database = path("topo.sqlite");
    ASSERT_TRUE(run(mission("<FilePath>roads</FilePath><FilePath>landuse</FilePath>",
                        "<TopoProcessType>319</TopoProcessType><ExportTopoConnectionString>" + database
                            + ";topo</ExportTopoConnectionString>"),
        dir_));
    const auto layers = ogrLayers(database);
    const std::map<std::string, std::string> expected = {{"topo_node_vel", "Point"},
        {"topo_arc_vel", "Line String"}, {"topo_netPolygon_vel", "Polygon"}, {"topo_islandPolygon_vel", "Polygon"}};
    for (const auto& layer : expected) {
        auto found = layers.find(layer.first);
        ASSERT_NE(found, layers.end()) << layer.first;
        EXPECT_EQ(found->second.first, layer.second) << layer.first;
        EXPECT_EQ(found->second.second, count(database + ";" + layer.first)) << layer.first;
    }
    EXPECT_GT(layers.at("topo_arc_vel").second, 8);
    EXPECT_GT(layers.at("topo_netPolygon_vel").second, 0);

    const char* script = "/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py";
    if (!std::filesystem::exists(script)) {
        std::printf("validate_gpkg.py not found (apt-get install python3-gdal): %s not validated\n", database.c_str());
        return;
    }
    std::filesystem::copy_file(database, path("topo.gpkg"));
    EXPECT_EQ(std::system(("python3 " + std::string(script) + " -q '" + path("topo.gpkg") + "'").c_str()), 0);
}

// The files of the folder with their bytes.
std::map<std::string, std::string> folderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

const char* g_killStep = "";

void killAtStep(const char* step)
{
    if (std::strncmp(step, g_killStep, std::strlen(g_killStep)) == 0)
        ::raise(SIGKILL);
}

// A run of the mission killed while it puts its topology layers in place
// (the first old file set aside, the first new file moved in) leaves the
// earlier export as it was; the next run clears what the killed one left
// and writes its layers.
TEST_F(TopologyMissionTest, KilledRunLeavesTheEarlierExportAndTheNextRunCleansUp)
{
    std::filesystem::create_directory(path("out"));
    const std::string first = mission("<FilePath>roads</FilePath>",
        "<ExportTopoConnectionString>out/topo</ExportTopoConnectionString>");
    const std::string second = mission("<FilePath>roads</FilePath><FilePath>landuse</FilePath>",
        "<TopoProcessType>319</TopoProcessType><ExportTopoConnectionString>out/topo</ExportTopoConnectionString>");
    ASSERT_TRUE(run(first, dir_));
    const auto earlier = folderFiles(path("out"));
    for (const char* step : {"aside ", "move "}) {
        SCOPED_TRACE(step);
        const pid_t child = ::fork();
        if (child == 0) {
            g_killStep = step;
            Vel::StoreTools::StagedOutput::setStepHook(&killAtStep);
            run(second, dir_);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";
        // The clean-up that the next run starts with puts the earlier export
        // back as it was and removes what the killed run left.
        std::string error;
        ASSERT_TRUE(Vel::StoreTools::StagedOutput::cleanUpFolder(path("out"), &error)) << error;
        EXPECT_EQ(folderFiles(path("out")), earlier);
    }
    // Killed once more; this time the next mission's own clean-up undoes the
    // half-done replacement, and the batch log says so.
    const pid_t child = ::fork();
    if (child == 0) {
        g_killStep = "move ";
        Vel::StoreTools::StagedOutput::setStepHook(&killAtStep);
        run(second, dir_);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";
    ASSERT_TRUE(run(second, dir_));
    const std::string log = readFile(path(Vel::TaskRunner::kBatchLogFileName));
    EXPECT_NE(log.find("说明：put back the old"), std::string::npos) << log;
    EXPECT_GT(count(path("out/topo_netPolygon_vel.shp")), 0);
    for (const auto& file : folderFiles(path("out")))
        EXPECT_EQ(file.first.rfind("vel", 0), std::string::npos) << file.first;
}

// The topology mission reads its input whole, which needs no spatial index:
// an index file that no longer matches the input is left for the first
// search to rebuild, and the batch log has nothing to say about it.
TEST_F(TopologyMissionTest, AnInputReadWholeLeavesItsIndexFileAlone)
{
    writeFile(path("roads.rsi"), "not an index");
    ASSERT_TRUE(run(mission("<FilePath>roads</FilePath>",
                        "<ExportTopoConnectionString>topo</ExportTopoConnectionString>"),
        dir_));
    const std::string log = readFile(path(Vel::TaskRunner::kBatchLogFileName));
    EXPECT_EQ(log.find("roads.rsi"), std::string::npos) << log;
    EXPECT_EQ(readFile(path("roads.rsi")), "not an index");
}

// A crop of a generated land-cover mosaic whose T-junctions sit a few metres
// from the x axis: there a crossing computed from the segments' parameters
// lands a rounding error beside the vertex, the neighbour's edge was split
// at a second node and one tile's face was lost. Every tile must come back
// as one face of its own area, with the mission's default settings and the
// snapping of the bundled example.
TEST_F(TopologyMissionTest, MosaicCropKeepsEveryTile)
{
    const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/repro/topology-lost-face";
    if (!exists(source + "/mosaic-crop.shp"))
        GTEST_SKIP() << "the mosaic crop is not in " << VEL_SHARED_DATA_DIR;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::filesystem::copy_file(source + "/mosaic-crop" + ext, path("crop") + ext);
        std::filesystem::permissions(path("crop") + ext, std::filesystem::perms::owner_read
            | std::filesystem::perms::owner_write);
    }
    const std::vector<double> tiles = polygonAreas(path("crop.shp"));
    ASSERT_EQ(tiles.size(), 19u);
    const char* const settings[] = {"", "<FuzzyTolerance>0.01</FuzzyTolerance><IntersectionEpsilon>1e-6</IntersectionEpsilon>"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(settings[i]);
        const std::string name = "topo" + std::to_string(i);
        ASSERT_TRUE(run(mission("<FilePath>crop</FilePath>",
                            std::string("<TopoProcessType>319</TopoProcessType>") + settings[i]
                                + "<ExportTopoConnectionString>" + name + "</ExportTopoConnectionString>"),
            dir_));
        const std::vector<double> faces = polygonAreas(path(name + "_netPolygon_vel.shp"));
        ASSERT_EQ(faces.size(), tiles.size());
        for (std::size_t k = 0; k < faces.size(); ++k)
            EXPECT_NEAR(faces[k], tiles[k], 1e-9 * tiles[k]);
    }
}

TEST_F(TopologyMissionTest, FailsWithoutParaInInputsOrExport)
{
    const std::string exportTo = "<ExportTopoConnectionString>topo</ExportTopoConnectionString>";
    EXPECT_FALSE(run("<Mission id=\"16\"/>", dir_));
    EXPECT_FALSE(run("<Mission id=\"16\"><ParaOut/></Mission>", dir_));
    EXPECT_FALSE(run(mission("<FilePath>missing</FilePath><FilePath></FilePath>", exportTo), dir_));
    EXPECT_FALSE(run(mission("", exportTo), dir_));
    EXPECT_FALSE(exists(path("topo_arc_vel.shp")));
    // Nowhere to export: the build's result is not reported as success.
    EXPECT_FALSE(run(mission("<FilePath>roads</FilePath>", ""), dir_));
}

} // namespace
} // namespace MissionTest
