// Dangling-arc deletion on the Liechtenstein roads (layer 0) and waterways
// (layer 1) in one topology.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "arcedit/ArcEditTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

namespace {

using namespace ArcEditTest;
using namespace Vel::KernelTest;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::TopoArcDelete;

#ifdef __SANITIZE_ADDRESS__
// Loads both layers from the shared data, deletes the road dangles below a limit of 50 and
// compares the layer lengths before and after. Each run builds a new topology from the same lines,
// so the records of separate runs can be compared. The test is skipped when the data folder is
// absent, but fails when the folder exists and a layer cannot be opened. With address sanitizer
// only every eighth line is loaded.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

// Slots of the arc array can be null, so they are skipped before the layer is read.
double layerLength(Topology& topology, int layer)
{
    double sum = 0.0;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == layer)
            sum += arc->getLineString()->getLength();
    return sum;
}

TEST(TopoArcDeleteRealData, RoadDanglesGoAndWaterwaysStay)
{
    if (!std::filesystem::is_directory(sharedDataFolder("liechtenstein")))
        GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
    ShapeLayerReader roads(sharedDataFolder("liechtenstein"), "roads");
    ShapeLayerReader waterways(sharedDataFolder("liechtenstein"), "waterways");
    ASSERT_TRUE(roads.isOpen() && waterways.isOpen());
    const std::vector<OwnedGeometry> roadLines = roads.lines();
    const std::vector<OwnedGeometry> waterLines = waterways.lines();
    ASSERT_GT(roadLines.size(), 1000u);

    // Layer, feature id and length of a removed arc, copied out because the arc itself is
    // destroyed inside the run.
    typedef std::tuple<int, int, double> Removal;
    auto run = [&](bool removePseudo, double& waterBefore, double& waterAfter, double& roadBefore, double& roadAfter) {
        TopologyPtr topology(Topology::createTopology());
        for (std::size_t i = 0; i < roadLines.size(); i += kStride)
            topology->addGeometry(roadLines[i].get(), static_cast<int>(i), 0, 0, -1);
        for (std::size_t i = 0; i < waterLines.size(); i += kStride)
            topology->addGeometry(waterLines[i].get(), static_cast<int>(i), 1, 0, -1);
        topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup | Vel::Algorithm::kStepFaces);
        // Measured after the build, so that the differences come from the deletion alone and not
        // from the cleanup.
        waterBefore = layerLength(*topology, 1);
        roadBefore = layerLength(*topology, 0);
        AlgorithmVectorT<TopoArc*> removed;
        AlgorithmVectorT<int> layers;
        // Only layer 0 is open to deletion; the waterways take part in the junctions but must not
        // be removed.
        layers.push_back(0);
        AlgorithmVectorT<AlgorithmVectorT<int> > features;
        EXPECT_TRUE(TopoArcDelete::dangleArcDelete(removed, topology.get(), 50.0, layers, features, nullptr, removePseudo,
                                                   0.0, 0.0, 0x2, 0.0, true));
        expectLinked(*topology);
        waterAfter = layerLength(*topology, 1);
        roadAfter = layerLength(*topology, 0);
        std::vector<Removal> record;
        for (TopoArc*& arc : removed) {
            EXPECT_EQ(arc->getStartNode(), nullptr);
            record.emplace_back(arc->getLayerID(), arc->getID(), arc->getLineString()->getLength());
            TopoArc::destroyArc(arc);
        }
        return record;
    };
    double waterBefore = 0, waterAfter = 0, roadBefore = 0, roadAfter = 0;
    const std::vector<Removal> first = run(true, waterBefore, waterAfter, roadBefore, roadAfter);
    EXPECT_FALSE(first.empty());
    EXPECT_NEAR(waterAfter, waterBefore, 1e-6 * waterBefore);
    EXPECT_LT(roadAfter, roadBefore);
    double w2 = 0, wa2 = 0, r2 = 0, ra2 = 0;
    // The vectors are compared exactly, so a repeated run must remove the same arcs in the same
    // order with identical lengths.
    EXPECT_EQ(run(true, w2, wa2, r2, ra2), first);

    // Without pseudo-node merges the record holds only deleted arcs: road
    // arcs of chains shorter than the limit.
    const std::vector<Removal> deleted = run(false, w2, wa2, r2, ra2);
    // An empty record would let the loop below pass without checking anything.
    EXPECT_FALSE(deleted.empty());
    EXPECT_NEAR(wa2, w2, 1e-6 * w2);
    // These checks are not made on the first record, since arcs absorbed by merges are recorded
    // there too and can be longer than the limit.
    for (const Removal& removal : deleted) {
        EXPECT_EQ(std::get<0>(removal), 0);
        EXPECT_LT(std::get<2>(removal), 50.0);
    }
}

} // namespace

#endif
