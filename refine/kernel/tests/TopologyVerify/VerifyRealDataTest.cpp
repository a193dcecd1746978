// The verifiers on topologies of real layers: a full build is consistent,
// and inserting its arcs one at a time gives the same topology.

#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <RefineKernel/TopologyVerify/TopologyIdentify.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::Topology;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer, whose instrumentation slows the run, the step of 8 reads features 0, 8,
// 16 and so on, so a layer of 20 features contributes three.
const int kEvery = 8;
#else
const int kEvery = 1;
#endif

// A full build of every kEvery-th feature of the layer.
std::unique_ptr<Topology> buildLayer(const std::string& path, bool polygons)
{
    KernelTest::ShapeLayerReader layer(path);
    // A layer that does not open gives null, which the test's ASSERT_TRUE turns into a failure
    // before anything dereferences it.
    if (!layer.isOpen())
        return nullptr;
    std::unique_ptr<Topology> topology(new Topology());
    // The index doubles as the feature id, so ids keep their gaps when features are skipped.
    for (int i = 0; i < layer.count(); i += kEvery) {
        if (polygons) {
            KernelTest::OwnedGeometry g = layer.polygon(i);
            // A feature that yields no polygon is passed over and its id stays unused.
            if (g)
                topology->addGeometry(g.get(), i, 0, 0, -1);
        } else {
            // One feature may hold several lines; all of them go in under the same id.
            for (const KernelTest::OwnedGeometry& g : layer.linesOf(i))
                topology->addGeometry(g.get(), i, 0, 0, -1);
        }
    }
    // Runs once, after every geometry is in, so that lines of different features are noded against
    // each other.
    topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return topology;
}

// The arcs of the topology inserted one at a time into an empty one.
std::unique_ptr<Topology> insertOneByOne(Topology& source)
{
    std::unique_ptr<Topology> topology(new Topology());
    // Both topologies must work under the same parameters, or their nodes and arcs could differ
    // for reasons unrelated to insertion.
    topology->setParameters(source.getParameters());
    // Faces are kept up to date from the first insertion on.
    topology->setTopoBuilded(true);
    for (const TopoArc* arc : source.getTopoArcs()) {
        // Only the line is passed on here, so the arc id and layer id are carried over by hand
        // below.
        TopoArc* copy = TopoArc::createArc(arc->getLineString(), false);
        copy->setID(arc->getID());
        copy->setLayerID(arc->getLayerID());
        // The record of each insertion goes straight to the post-processing, which completes
        // before the next arc is inserted.
        Algorithm::TopoUpdateInfo record = topology->updateInsertArc(copy, false);
        topology->updateArcPostProcess(record);
    }
    return topology;
}

// The path has no extension; the flag chooses whether buildLayer reads polygons or lines.
struct Layer {
    const char* path;
    bool polygons;
};

TEST(VerifyRealDataTest, FullAndIncrementalBuildsAgree)
{
    const Layer layers[] = {
        {"liechtenstein/roads", false},
        {"liechtenstein/landuse", true},
        {"liechtenstein/waterways", false},
        {"cadastre-cz/parcely", true},
    };
    for (const Layer& l : layers) {
        SCOPED_TRACE(l.path);
        const std::string path = KernelTest::sharedDataFolder(l.path);
        // GTEST_SKIP returns from the test body, so the layers after a missing one are not run
        // either.
        if (!std::filesystem::exists(path + ".shp"))
            GTEST_SKIP() << "no shared data";
        std::unique_ptr<Topology> full = buildLayer(path, l.polygons);
        ASSERT_TRUE(full);
        // Two empty topologies would agree trivially, so an empty build must not pass.
        ASSERT_GT(full->getTopoArcsSize(), 0u);

        TopologyCheck check;
        check.setTopology(full.get());
        check.setOutPutInfoFlag(true);
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();

        std::unique_ptr<Topology> incremental = insertOneByOne(*full);
        // The same checker is pointed at the second topology, with its output flag left as set
        // above.
        check.setTopology(incremental.get());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();

        EXPECT_EQ(full->getTopoNodesSize(), incremental->getTopoNodesSize());
        EXPECT_EQ(full->getTopoArcsSize(), incremental->getTopoArcsSize());
        EXPECT_EQ(full->getNetPolygonsSize(), incremental->getNetPolygonsSize());
        EXPECT_EQ(full->getIslandPolygonsSize(), incremental->getIslandPolygonsSize());

        TopologyIdentify identify;
        identify.setOriginalTopology(full.get());
        identify.setUpdateTopology(incremental.get());
        identify.setOutPutInfoFlag(true);
        EXPECT_TRUE(identify.getTopoIdentifyResult()) << identify.getDiagnostics();
        // The mode is a char, hence the int cast in the message: streamed directly it would print
        // as a control character.
        for (const char mode : {0, 1, 2}) {
            // Fresh lists for each mode keep one mode's differences out of the next one's sum.
            TopologyIdentify::TopoNodeVector nodes;
            TopologyIdentify::TopoArcVector arcs;
            TopologyIdentify::NetPolygonVector polygons;
            TopologyIdentify::IslandPolygonVector islands;
            identify.calcDiffTopoNode(nodes, mode);
            identify.calcDiffTopoArc(arcs, mode);
            identify.calcDiffTopoNetPolygon(polygons, mode);
            identify.calcDiffTopoIslandPolygon(islands, mode);
            // The sizes are unsigned, so a sum of zero means that all four lists are empty.
            EXPECT_EQ(0u, nodes.size() + arcs.size() + polygons.size() + islands.size()) << "mode " << int(mode);
        }
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
