// Mission 16: topology build and export.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/DataSpatialCheckSettings.h>

#include <StoreTools/StagedOutput.h>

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

// An input whose spatial index no longer matches it is read through a
// rebuilt index, and the batch log says so.
TEST_F(TopologyMissionTest, RebuiltIndexOfAnInputIsLogged)
{
    writeFile(path("roads.rsi"), "not an index");
    ASSERT_TRUE(run(mission("<FilePath>roads</FilePath>",
                        "<ExportTopoConnectionString>topo</ExportTopoConnectionString>"),
        dir_));
    const std::string log = readFile(path(Vel::TaskRunner::kBatchLogFileName));
    EXPECT_NE(log.find("说明：" + path("roads.rsi") + ": rebuilt"), std::string::npos) << log;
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
