/*
 * Builds face nets from small line layers, exports them as a set of shapefiles, imports them again
 * and links label points to their faces. Both tests start from the lines writeGrid puts into the
 * private folder and pass the build a list of tolerances and a list of steps made by the helpers.
 * The second test is one chain: a single built topology is exported, exported again over its own
 * files, compared with its imported copy and finally linked, so its stages depend on their order.
 * Refused calls are also checked for what they leave behind, such as an empty topology or
 * untouched files.
 */
#include <CartoOps/layer/LayerTopology.h>

#include "LayerTestSupport.h"

#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

// Hands a topology from createTopology back to destroyTopology, also when a failed ASSERT leaves
// the test early.
struct LayerTopologyDeleter {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};
using LayerTopologyPtr = std::unique_ptr<Algorithm::Topology, LayerTopologyDeleter>;

// The build needs five values; another n makes a list of the wrong length for the refusal cases.
// With n = 4 the last value, 1e-9, is missing.
LayerTopology::Tolerances layerTopologyTolerances(std::size_t n = 5)
{
    LayerTopology::Tolerances list;
    const double values[] = {1e-6, 1e-6, 0.0, 0.0, 1e-9};
    for (std::size_t i = 0; i < n; ++i)
        list.push_back(values[i % 5]);
    return list;
}

LayerTopology::Steps layerTopologySteps(char code, std::size_t n = 9)
{
    LayerTopology::Steps list;
    for (std::size_t i = 0; i < n; ++i)
        list.push_back(code);
    // Dangles are kept: the fixture's grid has none, and nothing is extended.
    if (n == 9 && code == 1) {
        // Only the full list gets these exceptions. A list of eight stays all ones, since it is
        // there to be refused for its length.
        list[6] = 0;
        list[7] = 0;
    }
    return list;
}

// The entries point into the caller's strings. Temporaries passed in a call live until the whole
// expression ends, which covers the build that reads them.
LayerTopology::PathList layerTopologyPaths(const std::vector<std::string>& paths)
{
    LayerTopology::PathList list;
    for (const std::string& p : paths)
        list.push_back(p.c_str());
    return list;
}

class LayerTopologyTest : public LayerFolderTest {
protected:
    // Two unit squares side by side drawn as a frame and a middle line that
    // cross: a net of two faces once the crossings are split.
    void writeGrid()
    {
        // The middle line runs at x = 10 from y = -2 to 12 and crosses the frame at (10, 0) and
        // (10, 10), which leaves two faces of 10 by 10. The line in "more" runs at y = 5 from the
        // frame to the middle line and halves the west face, so both layers together give three.
        StorePtr grid = namedLayer("grid", Geometries::GeometryType_LineString);
        add(grid.get(), "frame", 0, line({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}));
        add(grid.get(), "middle", 0, line({{10, -2}, {10, 12}}));
        StorePtr more = namedLayer("more", Geometries::GeometryType_LineString);
        add(more.get(), "low", 0, line({{0, 5}, {10, 5}}));
    }
};

} // namespace

TEST_F(LayerTopologyTest, BuildSteps)
{
    writeGrid();
    StorePtr grid = reopen("grid.shp", false);
    LayerTopology::StoreList stores;
    stores.push_back(grid.get());
    {
        LayerTopologyPtr topology(Algorithm::Topology::createTopology());
        ASSERT_TRUE(LayerTopology::buildTopologyData(*topology, stores, layerTopologyTolerances(),
            layerTopologySteps(0)));
        // Nothing built: the two lines stand as they were added.
        EXPECT_EQ(2u, topology->getTopoArcsSize());
        EXPECT_EQ(0u, topology->getNetPolygonsSize());
    }
    {
        LayerTopologyPtr topology(Algorithm::Topology::createTopology());
        ASSERT_TRUE(LayerTopology::buildTopologyData(*topology, stores, layerTopologyTolerances(),
            layerTopologySteps(1)));
        EXPECT_EQ(2u, topology->getNetPolygonsSize());
    }
    struct ShortCase {
        std::size_t tolerances, steps;
    };
    // One tolerance too few, one step too few, and both lists empty. Each must be refused before a
    // line is added, hence the check for 0 arcs.
    for (const ShortCase c : {ShortCase{4, 9}, ShortCase{5, 8}, ShortCase{0, 0}}) {
        LayerTopologyPtr topology(Algorithm::Topology::createTopology());
        EXPECT_FALSE(LayerTopology::buildTopologyData(*topology, stores, layerTopologyTolerances(c.tolerances),
            layerTopologySteps(1, c.steps)));
        EXPECT_EQ(0u, topology->getTopoArcsSize());
    }
}

TEST_F(LayerTopologyTest, PathFormsBuildExportAndImport)
{
    writeGrid();
    {
        // A path that does not open refuses the build and is named.
        LayerTopologyPtr topology(Algorithm::Topology::createTopology());
        const std::string missing = path("missing.shp");
        // Cleared so that the text searched below can only come from this build. The missing path
        // stands between two good ones, so the layer before it must not leave arcs in the topology
        // either.
        StoreCore::LastError::clear();
        EXPECT_FALSE(LayerTopology::buildTopologyData(*topology,
            layerTopologyPaths({path("grid.shp"), missing, path("more.shp")}), layerTopologyTolerances(),
            layerTopologySteps(1)));
        EXPECT_NE(std::string::npos, StoreCore::LastError::text().find("missing.shp")) << StoreCore::LastError::text();
        EXPECT_EQ(0u, topology->getTopoArcsSize());
    }
    LayerTopologyPtr built(Algorithm::Topology::createTopology());
    ASSERT_TRUE(LayerTopology::buildTopologyData(*built, layerTopologyPaths({path("grid.shp"), path("more.shp")}),
        layerTopologyTolerances(), layerTopologySteps(1)));
    EXPECT_EQ(3u, built->getNetPolygonsSize());
    // The number of exported layers below rests on this, so the test stops here if it does not
    // hold.
    ASSERT_EQ(0u, built->getSimpleTopoNodesSize());

    std::filesystem::create_directory(path("topo"));
    const std::vector<std::string> before = folderFiles();
    ASSERT_TRUE(LayerTopology::topologyExport(*built, path("topo/net.shp").c_str(), nullptr, true, false))
        << StoreCore::LastError::text();
    std::vector<std::string> shapes;
    for (const auto& entry : std::filesystem::directory_iterator(path("topo")))
        if (entry.path().extension() == ".shp")
            shapes.push_back(entry.path().filename().string());
    // No simple nodes: four layers; written in the data code page and
    // without a spatial reference.
    EXPECT_EQ(4u, shapes.size());
    for (const auto& entry : std::filesystem::directory_iterator(path("topo"))) {
        if (entry.path().extension() == ".prj") {
            EXPECT_EQ(0u, std::filesystem::file_size(entry.path())) << entry.path();
        }
    }

    // Exporting again replaces the layers together; a simple-node layer an
    // earlier export left goes with them, and nothing staged stays behind.
    auto topoFiles = [&]() {
        std::map<std::string, std::uintmax_t> files;
        for (const auto& entry : std::filesystem::directory_iterator(path("topo")))
            files[entry.path().filename().string()] = std::filesystem::file_size(entry.path());
        return files;
    };
    const auto exported = topoFiles();
    // Plants a readable simple-node layer by copying the node layer under that name, as if an
    // earlier export had written it.
    for (const char* extension : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(path(std::string("topo/net_node_vel") + extension),
            path(std::string("topo/net_simpleNode_vel") + extension));
    ASSERT_TRUE(LayerTopology::topologyExport(*built, path("topo/net.shp").c_str(), nullptr, true, false))
        << StoreCore::LastError::text();
    // Names and sizes must match the first export exactly: the planted layer would show as an
    // extra name, and so would a leftover staged file.
    EXPECT_EQ(exported, topoFiles());
    // An export that cannot take one of its layers replaces none of them.
    auto writeTimes = [&]() {
        std::map<std::string, std::filesystem::file_time_type> times;
        for (const auto& entry : std::filesystem::directory_iterator(path("topo")))
            times[entry.path().filename().string()] = std::filesystem::last_write_time(entry.path());
        return times;
    };
    const auto written = writeTimes();
    {
        StoreTools::StagedOutput other;
        // Plays a second writer that holds just one layer of the set, the arcs.
        ASSERT_TRUE(other.lockShapefile(path("topo/net_arc_vel.shp"))) << other.lastError();
        // The waiting time is set for the class, not for one object, so it is shortened only
        // around this one export and changed again right after. The check between is an EXPECT,
        // because an ASSERT would return and leave 0.1 seconds in force.
        StoreTools::StagedOutput::setLockWaitSeconds(0.1);
        EXPECT_FALSE(LayerTopology::topologyExport(*built, path("topo/net.shp").c_str(), nullptr, true, false));
        StoreTools::StagedOutput::setLockWaitSeconds(-1);
        EXPECT_NE(std::string::npos, StoreCore::LastError::text().find("net.shp"));
    }
    // Lock files are taken out of this map before the comparison. Erasing invalidates the
    // iterator, so the loop goes on from the one erase returns.
    std::map<std::string, std::filesystem::file_time_type> after = writeTimes();
    // The lock file the other writer took is the one addition.
    for (auto at = after.begin(); at != after.end();)
        at = at->first.rfind(".vellock_", 0) == 0 ? after.erase(at) : std::next(at);
    // Write times are compared because a layer replaced with the same content would keep its size
    // and go unnoticed.
    EXPECT_EQ(written, after);

    LayerTopologyPtr read(Algorithm::Topology::createTopology());
    ASSERT_TRUE(LayerTopology::topologyImport(*read, path("topo/net.shp").c_str())) << StoreCore::LastError::text();
    EXPECT_EQ(built->getTopoNodesSize(), read->getTopoNodesSize());
    EXPECT_EQ(built->getTopoArcsSize(), read->getTopoArcsSize());
    EXPECT_EQ(built->getNetPolygonsSize(), read->getNetPolygonsSize());
    // An empty path and a base without layers are both refused. They come after the counts were
    // compared, so whatever they do to this topology no longer matters.
    EXPECT_FALSE(LayerTopology::topologyImport(*read, ""));
    EXPECT_FALSE(LayerTopology::topologyImport(*read, path("topo/none.shp").c_str()));

    // Linking label points to their faces by path makes a polygon layer.
    {
        // The block releases the store before the link below opens the labels by path.
        StorePtr labels = namedLayer("labels", Geometries::GeometryType_Point);
        add(labels.get(), "west", 0, Geometries::GeometryFactory::createPoint(5, 8));
        add(labels.get(), "east", 0, Geometries::GeometryFactory::createPoint(15, 5));
    }
    ASSERT_TRUE(LayerTopology::topologyLinkPolygons(*built, path("labels.shp").c_str(), path("faces.shp").c_str()))
        << StoreCore::LastError::text();
    const LayerRead faces = readLayer(path("faces.shp"));
    EXPECT_EQ(wkbPolygon, faces.type);
    // The label at (5, 8) lies in the upper west face and the one at (15, 5) in the east face. The
    // lower west face has no label and yields no polygon, so three faces give two features, in
    // label order.
    EXPECT_EQ((std::vector<std::string>{"west", "east"}), faces.names);
    EXPECT_FALSE(LayerTopology::topologyLinkPolygons(*built, path("labels.shp").c_str(), ""));
}
