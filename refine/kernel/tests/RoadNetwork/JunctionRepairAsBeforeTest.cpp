// Junction repair on jittered street grids leaves the topology it left
// before its rebuild was made cheaper: the same arcs, faces and list
// orders (TopologyDigest.h), the same nodes in the same order with the same
// spokes. The grids hold clusters of near nodes at the crossings, streets
// stopped short and streets with a gap, so that every kind of case is met;
// the distances and the topology's tolerances vary by row.

#include "../TopologyEdit/JitteredStreetGrid.h"
#include "../TopologyEdit/TopologyDigest.h"

#include <RefineKernel/RoadNetwork/RoadNetworkNormalize.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace RefineKernel {
// A namespace of this file's own: in a unity batch the files share one
// anonymous namespace.
namespace JunctionRepairAsBeforeTest {

// The grids, their topologies and the node digest (JitteredStreetGrid.h).
using Algorithm::Topology;
using TestSupport::JitteredStreets::TopologyPtr;
using TestSupport::JitteredStreets::gridTopology;
using TestSupport::JitteredStreets::nodesDigest;

struct Settings {
    double angleEpsilon;
    double distanceEpsilon;
    double fuzzyTolerance;
    double intersectionEpsilon;
};

struct Outcome {
    std::size_t cases = 0;
    std::string arcs;
    std::string nodes;
};

Outcome runRepair(Topology& topology, const Settings& settings, bool rebuildEntersOneByOne = false)
{
    topology.setFuzzyTolerance(settings.fuzzyTolerance);
    topology.setIntersectionEpsilon(settings.intersectionEpsilon);
    RoadNetworkNormalize normalize;
    normalize.setLineTopology(&topology);
    normalize.setProcessMode(RoadNetworkNormalize::kModeJunctions);
    normalize.setAngleEpsilon(settings.angleEpsilon);
    normalize.setDistanceEpsilon(settings.distanceEpsilon);
    normalize.setRebuildEntersOneByOne(rebuildEntersOneByOne);
    normalize.process();
    Outcome outcome;
    outcome.cases = normalize.getCrossArmCases().size() + normalize.getStaggeredCases().size() +
        normalize.getDanglePairCases().size();
    outcome.arcs = TestSupport::topologyDigest(topology);
    outcome.nodes = nodesDigest(topology);
    return outcome;
}

struct Recorded {
    int side;
    unsigned seed;
    Settings settings;
    std::size_t cases;
    const char* arcs;
    const char* nodes;
};

// Recorded from the code whose rebuild entered every arc and node into the
// indexes one at a time.
const Recorded kRecorded[] = {
    {14, 20270104u, {0.3, 3.0, 0.0, 0.0}, 775, "1e87a78fd02a2896", "0612f75621ea1971"},
    {24, 7u, {0.3, 3.0, 0.0, 0.0}, 2334, "eebbd2e4290ad83f", "1bc4858528ee3e3b"},
    {34, 11u, {0.3, 3.0, 0.0, 0.0}, 4773, "f830c3c60fde1b26", "7f5565d9aaf62e94"},
    {24, 7u, {0.2, 5.0, 0.0, 0.0}, 2479, "d24cc0ccb3d1ea08", "0c70ca4cb48284b4"},
    {24, 7u, {0.3, 3.0, 0.05, 0.0}, 2334, "b62179b33797129a", "7f94b95c45c179e6"},
    {24, 7u, {0.3, 3.0, 0.0, 0.01}, 2334, "b02f1c863eec4568", "2ed2804c8929719c"},
    {34, 11u, {0.5, 1.5, 0.05, 0.01}, 4483, "7b3c3d75d0d71188", "8e7567c80e62fc8b"},
};

TEST(JunctionRepairAsBefore, JitteredGridsAsRecorded)
{
    for (const Recorded& recorded : kRecorded) {
        SCOPED_TRACE("side " + std::to_string(recorded.side) + " seed " + std::to_string(recorded.seed) +
                     " angle " + std::to_string(recorded.settings.angleEpsilon) + " distance " +
                     std::to_string(recorded.settings.distanceEpsilon) + " fuzzy " +
                     std::to_string(recorded.settings.fuzzyTolerance) + " intersection " +
                     std::to_string(recorded.settings.intersectionEpsilon));
        TopologyPtr topology = gridTopology(recorded.side, recorded.seed);
        const Outcome outcome = runRepair(*topology, recorded.settings);
        EXPECT_EQ(outcome.cases, recorded.cases);
        EXPECT_EQ(outcome.arcs, recorded.arcs);
        EXPECT_EQ(outcome.nodes, recorded.nodes);
    }
}

// The rebuild that hands the arcs back as the clean-up build's input makes
// the topology of the one entering them one at a time, on grids of random
// sides and jitter, with random distances and tolerances.
TEST(JunctionRepairAsBefore, RebuildAsBuildInputAsOneByOne)
{
    std::mt19937 random(20270104);
    for (int round = 0; round < 8; ++round) {
        const int side = std::uniform_int_distribution<int>(4, 18)(random);
        const unsigned seed = static_cast<unsigned>(random());
        Settings settings;
        settings.angleEpsilon = std::uniform_real_distribution<double>(0.1, 0.6)(random);
        settings.distanceEpsilon = std::uniform_real_distribution<double>(0.5, 6.0)(random);
        const bool fuzzy = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        settings.fuzzyTolerance = fuzzy ? 0.05 : 0.0;
        const bool intersection = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        settings.intersectionEpsilon = intersection ? 0.01 : 0.0;
        SCOPED_TRACE("side " + std::to_string(side) + " seed " + std::to_string(seed) + " angle " +
                     std::to_string(settings.angleEpsilon) + " distance " + std::to_string(settings.distanceEpsilon) +
                     (fuzzy ? " fuzzy" : "") + (intersection ? " intersection" : ""));
        TopologyPtr oneByOne = gridTopology(side, seed);
        TopologyPtr asInput = gridTopology(side, seed);
        const Outcome before = runRepair(*oneByOne, settings, true);
        const Outcome after = runRepair(*asInput, settings, false);
        EXPECT_EQ(after.cases, before.cases);
        EXPECT_EQ(after.arcs, before.arcs);
        EXPECT_EQ(after.nodes, before.nodes);
    }
}

} // namespace JunctionRepairAsBeforeTest
} // namespace RefineKernel
} // namespace Vel
