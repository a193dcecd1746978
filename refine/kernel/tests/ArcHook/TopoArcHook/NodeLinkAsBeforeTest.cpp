// The node links across gaps (0x80) on jittered street grids and on rows of
// dashes leave the topology they left when every sweep read every node
// afresh: the same arcs, faces and list orders (TopologyDigest.h), the same
// nodes in the same order with the same spokes. The grids' crossings are
// clusters of street ends and their streets stop short or break in the
// middle, so that ends compete for partners; on the dashes the ends choose
// in chains, and each sweep leaves ends whose partners the next finds anew
// (three to seven sweeps here).

#include "../../TopologyEdit/JitteredStreetGrid.h"
#include "../../TopologyEdit/TopologyDigest.h"

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
// A namespace of this file's own: in a unity batch the files share one
// anonymous namespace.
namespace NodeLinkAsBeforeTest {

using Algorithm::Topology;
using Geometries::Point;
using TestSupport::JitteredStreets::Path;
using TestSupport::JitteredStreets::TopologyPtr;
using TestSupport::JitteredStreets::gridTopology;
using TestSupport::JitteredStreets::nodesDigest;

// Rows of dashes 2 m apart, each 3 to 8 m long with gaps of 0.5 to 3 m,
// every end moved by up to 0.3 m across its row: an end faces the next
// dash of its own row and of the rows beside it, so that the ends choose
// in chains and a sweep leaves ends for the next. One random value a
// statement: the order is every compiler's.
TopologyPtr dashTopology(int rows, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> length(3.0, 8.0);
    std::uniform_real_distribution<double> gap(0.5, 3.0);
    std::uniform_real_distribution<double> across(-0.3, 0.3);
    std::vector<Path> dashes;
    for (int row = 0; row < rows; ++row) {
        double x = gap(random);
        while (x < 20.0 * rows) {
            const double end = x + length(random);
            const double y0 = 2.0 * row + across(random);
            const double y1 = 2.0 * row + across(random);
            dashes.push_back({Point(x, y0), Point(end, y1)});
            x = end + gap(random);
        }
    }
    TopologyPtr topology(Topology::createTopology());
    int id = 0;
    for (const Path& path : dashes) {
        Geometries::GeoVectorT<Point> points;
        for (const Point& p : path)
            points.push_back(p);
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id++, 0, 0, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    return topology;
}

// How the pass is set: the gap it bridges, how far from straight a link
// may leave each end, and the extend style (0x8 the crossing test, 0x10
// chord directions) and bend test.
// The sanitizer build runs fewer and smaller fields.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_NODELINK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VEL_NODELINK_SANITIZED)
#define VEL_NODELINK_SANITIZED 1
#endif
#if defined(VEL_NODELINK_SANITIZED)
const bool kSanitizedBuild = true;
#else
const bool kSanitizedBuild = false;
#endif

struct Setting {
    double distance;
    double angle;
    std::uint64_t extendStyle;
    bool bendTest;
};

const Setting kNarrow{6.0, 0.2, 3, false};
const Setting kWideCrossingTest{9.0, 0.7, 3 | TopoArcHook::kLinkCrossingTest, false};
const Setting kChordsBent{9.0, 0.7, 3 | TopoArcHook::kChordDirections, true};

void runNodeLinks(Topology& topology, const Setting& setting, bool fullRescan = false)
{
    TopoArcHook hook;
    hook.setNodeLinkFullRescan(fullRescan);
    hook.setTopology(&topology);
    hook.addLineLayerID(0);
    hook.setNodeLinkDistance(setting.distance);
    hook.setNodeLinkAngleEpsilon(setting.angle);
    hook.setExtendStyle(setting.extendStyle);
    if (setting.bendTest) {
        hook.setBendStyle(TopoArcHook::kBendNodeLinks);
        hook.setBendRatio(0.98);
    }
    hook.setModeStyle(TopoArcHook::kNodeLinks);
    ASSERT_TRUE(hook.process());
}

struct Recorded {
    const char* name;
    Setting setting;
    bool dashes;
    int side;
    unsigned seed;
    const char* arcs;
    const char* nodes;
};

// Recorded from the pass that scanned every node in every sweep.
const Recorded kRecorded[] = {
    {"narrow", kNarrow, false, 14, 20270104u, "47670cd966baf165", "ae2e30098392eee8"},
    {"narrow", kNarrow, false, 30, 7u, "4d6f77cda75214d7", "9c3efdc92f3a9396"},
    {"wide, crossing test", kWideCrossingTest, false, 14, 20270104u, "7d3a4e9e7568de93", "300b26de4744ae29"},
    {"wide, crossing test", kWideCrossingTest, false, 30, 7u, "4f37755ffa799d84", "fcf17ef552bb65b6"},
    {"wide, crossing test", kWideCrossingTest, false, 40, 11u, "d695eb92ffd28ff4", "c7d4a61073a6dffd"},
    {"chords, bend test", kChordsBent, false, 14, 20270104u, "2a84987cdfa17610", "43c025e1a41676c4"},
    {"chords, bend test", kChordsBent, false, 30, 7u, "24796110b96cfe87", "929b8ab010097a9a"},
    {"dashes, narrow", kNarrow, true, 12, 5u, "3abcf5e75ab71924", "617363bb3a8c7409"},
    {"dashes, wide, crossing test", kWideCrossingTest, true, 12, 5u, "437cc878339d5c00", "8f7551e5bde45a67"},
    {"dashes, wide, crossing test", kWideCrossingTest, true, 20, 9u, "6037a7c116d5e0ca", "5fb1c4735f1fc9ed"},
    {"dashes, chords, bend test", kChordsBent, true, 20, 9u, "629c03a0032b25d5", "0927438d866e2155"},
};

TEST(NodeLinkAsBefore, JitteredGridsAsRecorded)
{
    for (const Recorded& recorded : kRecorded) {
        SCOPED_TRACE(std::string(recorded.name) + " side " + std::to_string(recorded.side) + " seed " +
                     std::to_string(recorded.seed));
        TopologyPtr topology =
            recorded.dashes ? dashTopology(recorded.side, recorded.seed) : gridTopology(recorded.side, recorded.seed);
        const std::string before = TestSupport::topologyDigest(*topology);
        runNodeLinks(*topology, recorded.setting);
        EXPECT_NE(TestSupport::topologyDigest(*topology), before);
        EXPECT_EQ(TestSupport::topologyDigest(*topology), recorded.arcs);
        EXPECT_EQ(nodesDigest(*topology), recorded.nodes);
    }
}

// The sweeps that look again only near what the update before changed link
// as those that scan every node, on large fields of dashes (whose later
// sweeps are small beside them) and on street grids, at random settings,
// with and without a fuzzy tolerance by which the insertions move nodes.
TEST(NodeLinkAsBefore, LooksAgainAsAFullRescan)
{
    std::mt19937 random(20270104);
    for (int round = 0; round < (kSanitizedBuild ? 4 : 12); ++round) {
        const bool dashes = round % 3 != 2;
        const int size = dashes ? std::uniform_int_distribution<int>(24, kSanitizedBuild ? 30 : 48)(random)
                                : std::uniform_int_distribution<int>(10, 24)(random);
        const unsigned seed = static_cast<unsigned>(random());
        Setting setting;
        setting.distance = std::uniform_real_distribution<double>(4.0, 10.0)(random);
        setting.angle = std::uniform_real_distribution<double>(0.15, 0.8)(random);
        setting.extendStyle = 3;
        if (std::bernoulli_distribution(0.5)(random))
            setting.extendStyle |= TopoArcHook::kLinkCrossingTest;
        if (std::bernoulli_distribution(0.3)(random))
            setting.extendStyle |= TopoArcHook::kChordDirections;
        setting.bendTest = std::bernoulli_distribution(0.3)(random);
        const double fuzzy = std::bernoulli_distribution(0.5)(random) ? 0.05 : 0.0;
        SCOPED_TRACE(std::string(dashes ? "dashes " : "grid ") + std::to_string(size) + " seed " +
                     std::to_string(seed) + " distance " + std::to_string(setting.distance) + " angle " +
                     std::to_string(setting.angle) + " style " + std::to_string(setting.extendStyle) +
                     (setting.bendTest ? " bend test" : "") + (fuzzy > 0 ? " fuzzy" : ""));
        TopologyPtr looked = dashes ? dashTopology(size, seed) : gridTopology(size, seed);
        TopologyPtr scanned = dashes ? dashTopology(size, seed) : gridTopology(size, seed);
        looked->setFuzzyTolerance(fuzzy);
        scanned->setFuzzyTolerance(fuzzy);
        runNodeLinks(*looked, setting);
        runNodeLinks(*scanned, setting, true);
        EXPECT_EQ(TestSupport::topologyDigest(*looked), TestSupport::topologyDigest(*scanned));
        EXPECT_EQ(nodesDigest(*looked), nodesDigest(*scanned));
    }
}

} // namespace NodeLinkAsBeforeTest
} // namespace RefineKernel
} // namespace Vel
