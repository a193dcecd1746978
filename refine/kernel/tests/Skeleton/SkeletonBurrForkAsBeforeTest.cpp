// The burr pass's forks on generated comb skeletons hold to the topologies
// recorded from the pass that cleaned the whole topology whenever a resolved
// fork's new end segment was not shown clean: tooth lines of two, three and
// four vertices, straight or bent by amounts round the clean-up's
// tolerances, forks short enough to resolve or not, and free arcs or arcs
// joined to the network across some teeth's extensions, which the clean-up
// splits.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "../TopologyEdit/TopologyDigest.h"
#include "SkeletonRealDataSupport.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

// Teeth 10 wide every 20, 60 high above a spine band 20 high; the band's
// lower side has a vertex below each tooth side, so that the triangulation
// stays local.
SkeletonTest::OwnedGeometry forkComb(int teeth)
{
    SkeletonTest::Corners ring;
    const double last = (teeth - 1) * 20.0;
    ring.emplace_back(-10, -10);
    for (int i = 0; i < teeth; ++i) {
        ring.emplace_back(i * 20.0 - 5, -10);
        ring.emplace_back(i * 20.0 + 5, -10);
    }
    ring.emplace_back(last + 10, -10);
    ring.emplace_back(last + 10, 10);
    for (int i = teeth - 1; i >= 0; --i) {
        const double x = i * 20.0;
        ring.emplace_back(x + 5, 10);
        ring.emplace_back(x + 5, 60);
        ring.emplace_back(x - 5, 60);
        ring.emplace_back(x - 5, 10);
    }
    ring.emplace_back(-10, 10);
    return SkeletonTest::makePolygon(ring);
}

// Offsets of a tooth line's inner vertex from straight: none, below, at and
// above the clean-up's tolerances, and plainly bent.
const double kForkCombBends[] = {0.0, 1e-12, 1e-10, 1e-9, 2e-9, 1e-6, 0.3, -0.3};

// A tooth's line up from the spine at x, with one of four bends drawn, to
// its fork at (x, top), and the fork's two dangles, long once in so many
// teeth (dangles of 3.6 resolve at a burr length of 10; of 7.2 they do
// not), handed to add in that order.
template <class Add>
void drawForkTooth(std::mt19937& random, double x, std::uint32_t longOneIn, const Add& add)
{
    const std::uint32_t kind = random() % 4;
    const double bend = kForkCombBends[random() % 8];
    const double top = 46.0 + static_cast<double>(random() % 3) * 3.0;
    if (kind == 0)
        add({{x, 0}, {x, top}});
    else if (kind == 1)
        add({{x, 0}, {x + bend, top / 2}, {x, top}});
    else if (kind == 2)
        add({{x, 0}, {x, 20}, {x + bend, 35}, {x, top}});
    else
        add({{x, 0}, {x + bend, 20}, {x, 35}, {x, top}});
    const double reach = random() % longOneIn == 0 ? 2.0 : 1.0;
    const double spread = static_cast<double>(random() % 3);
    add({{x, top}, {x - reach * (2 + spread / 4), top + reach * 3}});
    add({{x, top}, {x + reach * 2, top + reach * 3}});
}

// The comb's skeleton drawn from the seed: spine pieces, a line up each
// tooth of two to four vertices to its fork at (x, top), the fork's two
// dangles, and now and then a free arc across the tooth above the fork.
// With forks above, some teeth also hold a second fork above the first,
// later in the arc list, one of whose dangles crosses the first fork's
// extension: the clean-up after the first splits that dangle, so that the
// second fork is no fork any more.
void layForkComb(Algorithm::Topology& topology, int teeth, std::uint32_t seed, bool forksAbove = false)
{
    std::mt19937 random(seed);
    int id = 0;
    auto add = [&](const SkeletonTest::Corners& corners) {
        topology.addLineString(SkeletonTest::makeLine(corners), true, id++, 0, 0, -1);
    };
    for (int i = 0; i < teeth; ++i) {
        const double x = i * 20.0;
        if (i + 1 < teeth)
            add({{x, 0}, {x + 20, 0}});
        drawForkTooth(random, x, 5, add);
        if (random() % 6 == 0) {
            const double across = 56.0 + static_cast<double>(random() % 3);
            add({{x - 3, across}, {x + 3, across + 0.5}});
        } else if (forksAbove && random() % 3 == 0) {
            add({{x + 3.5, 50}, {x + 3.5, 57}});
            add({{x + 3.5, 57}, {x - 1, 58.5}});
            add({{x + 3.5, 57}, {x + 4, 59}});
        }
    }
}

// Arcs across the extensions of the forks, drawn per tooth from the seed on
// the skeleton of layForkComb without its own free arcs: none; a free arc
// across the tooth, straight or through a vertex above or below the
// extension's line; two across one tooth; one across this tooth and the
// next (or the next two), which several extensions cross; a free arc ending
// on the extension's line or on the tooth's top corner line; and a second
// fork above the first whose dangle lies across the first's extension.
// Crossings near each other are common: the arc across several teeth and
// neighbouring teeth drawn alike. With everyTooth, every tooth has one free
// arc across it, straight or through a vertex. Wide arcs across one tooth
// reach 12 to either side, at heights alternating between neighbours: their
// pieces outlast the junction stage, so that the nodes the clean-ups make
// at the crossings stay in the topology with their places in the node list.
void layCrossingForkComb(Algorithm::Topology& topology, int teeth, std::uint32_t seed, bool everyTooth = false,
                         bool wide = false)
{
    std::mt19937 random(seed);
    int id = 0;
    auto add = [&](const SkeletonTest::Corners& corners) {
        topology.addLineString(SkeletonTest::makeLine(corners), true, id++, 0, 0, -1);
    };
    // Arcs across are laid after the tooth they cross or, now and then,
    // all at the end of the list.
    const bool acrossLast = random() % 3 == 0;
    std::vector<SkeletonTest::Corners> late;
    auto across = [&](const SkeletonTest::Corners& corners) {
        if (acrossLast)
            late.push_back(corners);
        else
            add(corners);
    };
    int covered = 0;
    for (int i = 0; i < teeth; ++i) {
        const double x = i * 20.0;
        if (i + 1 < teeth)
            add({{x, 0}, {x + 20, 0}});
        drawForkTooth(random, x, 6, add);
        const std::uint32_t drawn = random() % 9;
        const std::uint32_t cross = everyTooth ? 1 + drawn % 2 : drawn;
        const std::uint32_t level = random() % 4;
        const double height = wide ? 55.5 + (i % 2) * 2.5 + 0.25 * (level % 2) : 56.0 + level;
        const double tilt = static_cast<double>(random() % 3) * 0.25;
        const double half = wide ? 12.0 : 3.0;
        if (covered > i)
            continue;
        switch (cross) {
        case 0:
            break;
        case 1:
            across({{x - half, height}, {x + half, height + tilt}});
            break;
        case 2:
            across({{x - half, height}, {x + 0.5, height + 1}, {x + half, height}});
            break;
        case 3:
            across({{x - half, height}, {x + half, height + tilt}});
            across({{x + 3, height + 1.5}, {x - 3, height + 2}});
            break;
        case 4:
            if (i + 1 < teeth) {
                across({{x - 3, height}, {x + 23, height + tilt}});
                covered = i + 2;
            }
            break;
        case 5:
            if (i + 2 < teeth) {
                across({{x + 43, height}, {x + 10, height - tilt}, {x - 3, height}});
                covered = i + 3;
            }
            break;
        case 6:
            across({{x, height}, {x + 3, height + 1}});
            break;
        case 7:
            across({{x - 3, 60}, {x + 3, 60}});
            break;
        default:
            add({{x + 3.5, 50}, {x + 3.5, 57}});
            add({{x + 3.5, 57}, {x - 1, 58.5}});
            add({{x + 3.5, 57}, {x + 4, 59}});
            break;
        }
    }
    for (const SkeletonTest::Corners& corners : late)
        add(corners);
}

// Arcs joined to the rest of the network across the extensions of the
// forks, drawn per tooth from the seed on the skeleton of layForkComb
// without its own free arcs, as the skeleton of a river polygon whose side
// branches from both banks reach past each other: a spine at 75 above the
// teeth, from which a line hangs at x + 3 down past the fork and bends
// across the extension; through a vertex on the extension's line; two lines
// hanging at x - 3 and x + 3 joined by a bar across the extension (joined at
// both ends once the first clean-up has merged its pseudo-nodes), now and
// then with a short dangle at a corner; a hanging line ending in a fork of
// two short dangles of its own, the piece left there after the split long
// enough to resolve, now and then with a free arc across that fork's own
// extension, so that its clean-up splits too, or too short to resolve, so
// that the fork resolves before the split and not after; one bent across
// this tooth and the next, which two extensions cross; a line from the next
// tooth's foot on the spine below, bent across the extension; a hanging
// line ending on the extension's line; and a free arc across, as before.
// Arcs across are laid after the tooth they cross, before its line and
// fork, or all at the end of the list, and the upper spine's pieces at the
// end.
void layJoinedCrossingForkComb(Algorithm::Topology& topology, int teeth, std::uint32_t seed)
{
    std::mt19937 random(seed);
    int id = 0;
    auto add = [&](const SkeletonTest::Corners& corners) {
        topology.addLineString(SkeletonTest::makeLine(corners), true, id++, 0, 0, -1);
    };
    // 0: after the tooth, 1: at the end, 2: before the tooth's line.
    const std::uint32_t place = random() % 3;
    std::vector<SkeletonTest::Corners> late;
    std::vector<SkeletonTest::Corners> tooth;
    auto across = [&](const SkeletonTest::Corners& corners) {
        if (place == 1)
            late.push_back(corners);
        else
            add(corners);
    };
    auto toothArc = [&](const SkeletonTest::Corners& corners) {
        if (place == 2)
            tooth.push_back(corners);
        else
            add(corners);
    };
    const double spine = 75.0;
    std::vector<double> hangs;
    int covered = 0;
    for (int i = 0; i < teeth; ++i) {
        const double x = i * 20.0;
        if (i + 1 < teeth)
            add({{x, 0}, {x + 20, 0}});
        tooth.clear();
        drawForkTooth(random, x, 6, toothArc);
        const std::uint32_t cross = random() % 10;
        const std::uint32_t level = random() % 4;
        const double height = 56.0 + level;
        const double tilt = static_cast<double>(random() % 3) * 0.25;
        if (covered > i) {
            for (const SkeletonTest::Corners& corners : tooth)
                add(corners);
            continue;
        }
        switch (cross) {
        case 0:
            break;
        case 1:
        case 2:
            hangs.push_back(x + 3);
            across({{x + 3, spine}, {x + 3, height + tilt}, {x - 3, height}});
            break;
        case 3:
            hangs.push_back(x + 3);
            across({{x + 3, spine}, {x + 3, height}, {x, height + 0.5}, {x - 3, height}});
            break;
        case 4:
            hangs.push_back(x - 3);
            hangs.push_back(x + 3);
            across({{x + 3, spine}, {x + 3, height + tilt}});
            across({{x + 3, height + tilt}, {x - 3, height}});
            across({{x - 3, height}, {x - 3, spine}});
            if (level % 2 == 1)
                across({{x - 3, height}, {x - 4, height - 1.5}});
            break;
        case 5:
            hangs.push_back(x + 3);
            if (level % 2 == 0 && tilt > 0.0) {
                across({{x + 3, spine}, {x + 3, height + tilt}, {x - 3, height}});
                across({{x - 3, height}, {x - 4.5, height + 2}});
                across({{x - 3, height}, {x - 4.5, height - 2}});
                break;
            }
            across({{x + 3, spine}, {x + 3, height + tilt}, {x - 4, height}, {x - 4, height - 4.5}});
            across({{x - 4, height - 4.5}, {x - 4.5, height - 6.5}});
            across({{x - 4, height - 4.5}, {x - 3, height - 6.5}});
            if (level % 2 == 1)
                across({{x - 4.8, height - 8}, {x - 3.2, height - 8.25}});
            break;
        case 6:
            if (i + 1 < teeth) {
                hangs.push_back(x + 10);
                across({{x + 10, spine}, {x + 10, height + 4}, {x + 23, height + tilt}, {x + 10, height}, {x - 3,
                                                                                                          height}});
                covered = i + 2;
            }
            break;
        case 7:
            if (i + 1 < teeth)
                across({{x + 20, 0}, {x + 10, height + tilt}, {x - 3, height}});
            break;
        case 8:
            hangs.push_back(x + 3);
            across({{x + 3, spine}, {x + 3, height}, {x, height}});
            break;
        default:
            across({{x - 3, height}, {x + 3, height + tilt}});
            break;
        }
        for (const SkeletonTest::Corners& corners : tooth)
            add(corners);
    }
    for (const SkeletonTest::Corners& corners : late)
        add(corners);
    std::sort(hangs.begin(), hangs.end());
    double from = -20.0;
    for (double at : hangs) {
        add({{from, spine}, {at, spine}});
        from = at;
    }
    add({{from, spine}, {(teeth - 1) * 20.0 + 23.0, spine}});
}

// Lines across the extensions of several forks, drawn from the seed on the
// skeleton of layForkComb without its own free arcs: one or two lines, each
// across a run of neighbouring teeth, so that several extensions cross one
// line; straight and tilted, or with a vertex between each two teeth it
// crosses, or now and then one on the line of a tooth's extension; the
// second line crossed by the forks the first is, or by some of them; and a
// line that hangs from a spine above at its right end (joined there once
// the first clean-up has merged its pseudo-node), at its left end, or at
// neither. The lines are laid first, after the teeth or amid them.
void layManyCrossedForkComb(Algorithm::Topology& topology, int teeth, std::uint32_t seed)
{
    std::mt19937 random(seed);
    int id = 0;
    auto add = [&](const SkeletonTest::Corners& corners) {
        topology.addLineString(SkeletonTest::makeLine(corners), true, id++, 0, 0, -1);
    };
    const double spine = 75.0;
    std::vector<SkeletonTest::Corners> lines;
    std::vector<double> hangs;
    const std::uint32_t count = 1 + random() % 2;
    for (std::uint32_t k = 0; k < count; ++k) {
        const int first = static_cast<int>(random() % static_cast<std::uint32_t>(teeth / 2));
        const int last = first + 1 + static_cast<int>(random() % static_cast<std::uint32_t>(teeth - first - 1));
        const double height = 55.5 + static_cast<double>(random() % 4) * 0.5 + (k == 1 ? 1.75 : 0.0);
        const double tilt = static_cast<double>(random() % 3) * 0.25;
        const std::uint32_t shape = random() % 4;
        const std::uint32_t joined = random() % 3;
        const double from = first * 20.0 - 3.0;
        const double to = last * 20.0 + 3.0;
        auto at = [&](double x) { return height + tilt * (x - from) / (to - from); };
        SkeletonTest::Corners line;
        line.emplace_back(from, height);
        for (int i = first; i < last && shape >= 2; ++i) {
            // Between two teeth, a little above or below; on a tooth's
            // extension, now and then.
            const double x = i * 20.0 + (shape == 3 && random() % 4 == 0 ? 20.0 : 10.0);
            line.emplace_back(x, at(x) + (random() % 2 == 0 ? 0.5 : -0.5));
        }
        line.emplace_back(to, at(to));
        if (joined == 1) {
            hangs.push_back(to);
            line.emplace_back(to, spine);
        } else if (joined == 2) {
            hangs.push_back(from);
            line.insert(line.begin(), SkeletonTest::Corners::value_type(from, spine));
        }
        lines.push_back(line);
    }
    const std::uint32_t place = random() % 3;
    if (place == 0) {
        for (const SkeletonTest::Corners& line : lines)
            add(line);
    }
    for (int i = 0; i < teeth; ++i) {
        const double x = i * 20.0;
        if (i + 1 < teeth)
            add({{x, 0}, {x + 20, 0}});
        drawForkTooth(random, x, 6, add);
        if (place == 1 && i == teeth / 2) {
            for (const SkeletonTest::Corners& line : lines)
                add(line);
        }
    }
    if (place == 2) {
        for (const SkeletonTest::Corners& line : lines)
            add(line);
    }
    if (!hangs.empty()) {
        std::sort(hangs.begin(), hangs.end());
        double from = -20.0;
        for (double at : hangs) {
            if (at > from)
                add({{from, spine}, {at, spine}});
            from = std::max(from, at);
        }
        add({{from, spine}, {(teeth - 1) * 20.0 + 23.0, spine}});
    }
}

// The topology's arcs and faces (TopologyDigest), with the nodes in list
// order: their points and their spokes by place in the arc list, which the
// junction stage and later passes read in that order.
std::string forkCombDigest(Algorithm::Topology& topology)
{
    TestSupport::Digest digest;
    const TestSupport::TopologyPlaces places(topology);
    for (const Algorithm::TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr)
            continue;
        digest.addDouble(node->getPoint().getX());
        digest.addDouble(node->getPoint().getY());
        TestSupport::addArcPlaces(digest, places, node->getArcSpokes());
    }
    return TestSupport::topologyDigest(topology) + "/" + digest.text();
}

// The tolerances of a run: the topology's fuzzy, redundancy and
// self-intersection tolerances, none or round the bends of the tooth lines;
// with a self-intersection tolerance, near misses of a line with itself
// count.
struct ForkCombTolerances {
    double fuzzy = 0.0;
    double redundancy = 0.0;
    double self = 0.0;
};

// How the comb's skeleton is drawn: layForkComb without or with second forks
// above, or layCrossingForkComb, with every tooth crossed or not, by narrow
// or wide arcs, layJoinedCrossingForkComb, or layManyCrossedForkComb.
enum class ForkCombLayout {
    Plain,
    ForksAbove,
    Crossing,
    CrossingWide,
    CrossingEveryTooth,
    CrossingJoined,
    ManyCrossed
};

std::string forkCombRun(Algorithm::DelaunayTopology* triangulation, int teeth, std::uint32_t seed,
                        bool cleanEveryFork = false, ForkCombTolerances tolerances = {},
                        ForkCombLayout layout = ForkCombLayout::Plain, bool joinedCrossingsCleanEach = false,
                        bool sharedCrossingsCleanEach = false)
{
    SkeletonLinesOptimize optimize;
    optimize.setTShapeLength(10);
    optimize.setDelaunayTopology(triangulation);
    optimize.setForkBurrsCleanEveryFork(cleanEveryFork);
    optimize.setForkBurrsJoinedCrossingsCleanEach(joinedCrossingsCleanEach);
    optimize.setForkBurrsSharedCrossingsCleanEach(sharedCrossingsCleanEach);
    optimize.getTopology()->setFuzzyTolerance(tolerances.fuzzy);
    optimize.getTopology()->setRedundancyVertexTolerance(tolerances.redundancy);
    optimize.getTopology()->setSelfIntersectionTolerance(tolerances.self);
    if (tolerances.self > 0.0)
        optimize.getTopology()->setTopoProcessType(Algorithm::kSwitchSelfNearMiss);
    if (layout == ForkCombLayout::CrossingJoined)
        layJoinedCrossingForkComb(*optimize.getTopology(), teeth, seed);
    else if (layout == ForkCombLayout::ManyCrossed)
        layManyCrossedForkComb(*optimize.getTopology(), teeth, seed);
    else if (layout == ForkCombLayout::Crossing || layout == ForkCombLayout::CrossingWide ||
        layout == ForkCombLayout::CrossingEveryTooth)
        layCrossingForkComb(*optimize.getTopology(), teeth, seed, layout == ForkCombLayout::CrossingEveryTooth,
                            layout != ForkCombLayout::Crossing);
    else
        layForkComb(*optimize.getTopology(), teeth, seed, layout == ForkCombLayout::ForksAbove);
    optimize.dealBurr();
    return forkCombDigest(*optimize.getTopology());
}

TEST(SkeletonBurrForkAsBefore, GeneratedCombsGiveTheRecordedTopologies)
{
    const int teeth = 24;
    const SkeletonTest::OwnedGeometry comb = forkComb(teeth);
    const SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(comb.get());
    const struct {
        std::uint32_t seed;
        const char* expected;
    } cases[] = {
        {1, "faf39fe733a75239/3ae91bde7c4bb354"},
        {2, "f6a8293f4d469c97/2e8ef2f655fb4ee8"},
        {3, "e50a1d17429ebc8c/357725f5b653910f"},
        {4, "bb1243103ff59078/773fdc42cff47888"},
        {5, "af4cf31419553eb2/547355e29f4e953a"},
        {6, "5516b6c88404f174/f4625fd212a589bb"},
        {7, "231b0bde211b5481/6a4af3558b6a0639"},
        {8, "2bb32f4cf9c5f299/bbd02b79c9c086ce"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(forkCombRun(generate->getDelaunayTopology(), teeth, c.seed), c.expected);
    }
}

// The pass that goes on past the forks it shows clean leaves what the pass
// that cleans the whole topology after every fork leaves, on combs drawn
// from many seeds and with tolerances at and round the tooth lines' bends.
TEST(SkeletonBurrForkAsBefore, GoingOnPastCleanForksLeavesWhatEveryForkCleanUpLeaves)
{
    const int teeth = 16;
    const SkeletonTest::OwnedGeometry comb = forkComb(teeth);
    const SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(comb.get());
    const ForkCombTolerances tolerances[] = {{0.0, 0.0, 0.0},  {1e-9, 0.0, 0.0},  {0.0, 1e-6, 0.0},
                                             {1e-6, 1e-6, 0.0}, {1e-3, 1e-10, 0.0}, {0.0, 0.0, 1e-6}};
    for (std::uint32_t seed = 100; seed < 148; ++seed) {
        const ForkCombTolerances& t = tolerances[seed % 6];
        SCOPED_TRACE(seed);
        const ForkCombLayout layout = (seed / 6) % 2 == 0 ? ForkCombLayout::ForksAbove : ForkCombLayout::Plain;
        EXPECT_EQ(forkCombRun(generate->getDelaunayTopology(), teeth, seed, false, t, layout),
                  forkCombRun(generate->getDelaunayTopology(), teeth, seed, true, t, layout));
    }
}

// Combs whose extensions cross other arcs, one or several near each other,
// hold to the topologies recorded from the pass that cleaned the whole
// topology after each such fork, with and without the tolerances.
TEST(SkeletonBurrForkAsBefore, CrossedExtensionsGiveTheRecordedTopologies)
{
    const int teeth = 24;
    const SkeletonTest::OwnedGeometry comb = forkComb(teeth);
    const SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(comb.get());
    const ForkCombTolerances tolerances[] = {{0.0, 0.0, 0.0}, {1e-6, 1e-6, 0.0}, {0.0, 0.0, 1e-6}};
    const struct {
        std::uint32_t seed;
        const char* expected;
    } cases[] = {
        {11, "59761955d7c69124/71669d8af1ecaf75"},
        {12, "a307a236e112332a/51d4f71a79ea99b7"},
        {13, "ad2b2c20941b60d9/bc1545df3aad910d"},
        {14, "ca737943ac161be9/7ce893f417146a59"},
        {15, "6d84ef3f726a7d56/8085489d001e3ae7"},
        {16, "5113afe91e71f59f/7f02b412e4f0b17a"},
        {17, "a1923c278e9052b8/17179bf25cf4caa2"},
        {18, "8ebb6304b3c9f914/600a2c921aef464d"},
        {19, "9bc31f76e07be269/bb7aae968089f0a8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(forkCombRun(generate->getDelaunayTopology(), teeth, c.seed, false, tolerances[c.seed % 3],
                              ForkCombLayout::Crossing),
                  c.expected);
    }
    const struct {
        std::uint32_t seed;
        ForkCombLayout layout;
        const char* expected;
    } wideCases[] = {
        {21, ForkCombLayout::CrossingWide, "36534c94232311f7/ce69a482bb7855f2"},
        {22, ForkCombLayout::CrossingWide, "aa3b21cf8d448e9c/54e1cd77941973ee"},
        {23, ForkCombLayout::CrossingWide, "eafa3bcd89fdea50/f94550f7e1c0d109"},
        {24, ForkCombLayout::CrossingWide, "e9a366a87a0455d0/82292139dc7716ab"},
        {25, ForkCombLayout::CrossingWide, "9d1715ab123e706c/c9cdbff7cd78fbd0"},
        {26, ForkCombLayout::CrossingWide, "fd7fac37437f2ec6/6501a8718d5ae30a"},
        {31, ForkCombLayout::CrossingEveryTooth, "4e2f0f096bffc4fb/0f6034940987b10b"},
        {32, ForkCombLayout::CrossingEveryTooth, "8e2eef2b6fedd138/26f8212bca0b74b7"},
        {33, ForkCombLayout::CrossingEveryTooth, "c2c79ce10323c220/dadde2eacc266609"},
    };
    for (const auto& c : wideCases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(forkCombRun(generate->getDelaunayTopology(), teeth, c.seed, false, tolerances[c.seed % 3], c.layout),
                  c.expected);
    }
}

// The old path a drawn comb's pass is also compared with, beside the
// clean-up after every fork.
enum class OldWait { None, JoinedCleanEach, SharedCleanEach };

struct DrawnCombs {
    int teeth;
    ForkCombLayout layout;
    std::uint32_t first;
    std::uint32_t seeds;
};

// The pass on every drawn comb leaves what the clean-up after every fork
// leaves (but where everyForkHolds says not) and what the old path leaves;
// the sanitizer build takes every sanitizedStride-th seed.
void expectDrawnCombsAsEveryForkCleanUp(const std::vector<DrawnCombs>& runs,
                                        const std::vector<ForkCombTolerances>& tolerances,
                                        std::uint32_t sanitizedStride, OldWait old,
                                        bool (*everyForkHolds)(int teeth, std::uint32_t seed) = nullptr)
{
#if defined(VEL_SKELETON_DATA_SANITIZED)
    const std::uint32_t stride = sanitizedStride;
#else
    const std::uint32_t stride = 1;
    (void)sanitizedStride;
#endif
    for (const DrawnCombs& run : runs) {
        const SkeletonTest::OwnedGeometry comb = forkComb(run.teeth);
        const SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(comb.get());
        for (std::uint32_t seed = run.first; seed < run.first + run.seeds; seed += stride) {
            const ForkCombTolerances& t = tolerances[seed % tolerances.size()];
            SCOPED_TRACE(std::to_string(run.teeth) + " teeth, seed " + std::to_string(seed));
            const std::string waiting =
                forkCombRun(generate->getDelaunayTopology(), run.teeth, seed, false, t, run.layout);
            if (!everyForkHolds || everyForkHolds(run.teeth, seed)) {
                EXPECT_EQ(waiting, forkCombRun(generate->getDelaunayTopology(), run.teeth, seed, true, t, run.layout));
            }
            if (old != OldWait::None) {
                EXPECT_EQ(waiting, forkCombRun(generate->getDelaunayTopology(), run.teeth, seed, false, t, run.layout,
                                               old == OldWait::JoinedCleanEach, old == OldWait::SharedCleanEach));
            }
        }
    }
}

const std::vector<ForkCombTolerances> kBendTolerances = {{0.0, 0.0, 0.0},  {1e-9, 0.0, 0.0},   {0.0, 1e-6, 0.0},
                                                         {1e-6, 1e-6, 0.0}, {1e-3, 1e-10, 0.0}, {0.0, 0.0, 1e-6}};

// On combs whose extensions cross other arcs the pass leaves what the pass
// that cleans the whole topology after every fork leaves, over many seeds
// and the tolerances round the tooth lines' bends; and on longer combs whose
// every tooth is crossed, where many forks wait at once. Seed 878 draws an
// arc ending 5e-9 beside an extension bent by 2e-9: the clean-up after that
// fork leaves a piece of that length, which the next clean-up removes,
// making a fork of the extension's top and the arc's piece. The sanitizer
// build takes every third seed.
TEST(SkeletonBurrForkAsBefore, CrossedExtensionsLeaveWhatEveryForkCleanUpLeaves)
{
    expectDrawnCombsAsEveryForkCleanUp({{16, ForkCombLayout::Crossing, 200, 96},
                                        {16, ForkCombLayout::Crossing, 878, 1},
                                        {16, ForkCombLayout::CrossingWide, 200, 96},
                                        {48, ForkCombLayout::CrossingEveryTooth, 200, 12}},
                                       kBendTolerances, 3, OldWait::None);
}

// Combs whose extensions cross arcs joined to the rest of the network hold
// to the topologies recorded from the pass that cleaned the whole topology
// after each such fork, with and without the tolerances.
TEST(SkeletonBurrForkAsBefore, JoinedCrossingsGiveTheRecordedTopologies)
{
    const int teeth = 24;
    const SkeletonTest::OwnedGeometry comb = forkComb(teeth);
    const SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(comb.get());
    const ForkCombTolerances tolerances[] = {{0.0, 0.0, 0.0}, {1e-6, 1e-6, 0.0}, {0.0, 0.0, 1e-6}};
    const struct {
        std::uint32_t seed;
        const char* expected;
    } cases[] = {
        {41, "46c01eb6bbb91431/59b8a6b90974dc93"},
        {42, "8f6b9b00c414ed86/4d0677356b599932"},
        {43, "820da83c904c2674/0ed7bab029a29175"},
        {44, "25593939e4120222/aba341b44dd55f34"},
        {45, "265231d8d494118e/cebbf7bef8185d5f"},
        {46, "c3d72741e428c2e9/f45399287633d9f0"},
        {47, "b1aa08f8c319831e/14f6a791f77747e1"},
        {48, "42f6cbc0a7cd2257/e58e62dcb7490c56"},
        {49, "5b41f6246bc1edc0/11eaedab5478cfea"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(forkCombRun(generate->getDelaunayTopology(), teeth, c.seed, false, tolerances[c.seed % 3],
                              ForkCombLayout::CrossingJoined),
                  c.expected);
    }
}

// On combs whose extensions cross joined arcs, one or several near each
// other, the pass leaves what the pass that cleans the whole topology after
// every fork leaves, and what it leaves when only forks crossing free arcs
// wait, over many seeds and the tolerances round the tooth lines' bends.
// The sanitizer build takes every third seed.
TEST(SkeletonBurrForkAsBefore, JoinedCrossingsLeaveWhatEveryForkCleanUpLeaves)
{
    expectDrawnCombsAsEveryForkCleanUp(
        {{16, ForkCombLayout::CrossingJoined, 300, 120}, {48, ForkCombLayout::CrossingJoined, 500, 12}},
        kBendTolerances, 3, OldWait::JoinedCleanEach);
}

// Combs whose extensions cross one line, or two, several at a time hold to
// the topologies recorded from the pass that cleaned the whole topology
// after each such fork, with and without the tolerances: the clean-up after
// each fork takes the next split point from the piece of the line that the
// split before left.
TEST(SkeletonBurrForkAsBefore, ManyForksAcrossOneLineGiveTheRecordedTopologies)
{
    const int teeth = 12;
    const SkeletonTest::OwnedGeometry comb = forkComb(teeth);
    const SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(comb.get());
    const ForkCombTolerances tolerances[] = {{0.0, 0.0, 0.0},  {1e-9, 0.0, 0.0},  {0.0, 1e-6, 0.0},
                                             {1e-6, 1e-6, 0.0}, {1e-3, 1e-10, 0.0}, {0.0, 0.0, 1e-6}};
    const struct {
        std::uint32_t seed;
        const char* expected;
    } cases[] = {
        {61, "91b964dde22245aa/208c6413bba00cee"},
        {62, "b36dd82b8662cab7/45530adbc97eda37"},
        {63, "9af6a349fccbcffc/9187003de0a3c2ad"},
        {64, "62fb24a15dfeaa8d/95df7f6fb55daaad"},
        {65, "a7cb0fce6e384ea6/016e25a7f061ed01"},
        {66, "fdbf61cb875c2f91/058707aef857e8a3"},
        {67, "8b9769604e86c566/888250caaf878840"},
        {68, "b67f4958dc01f9d5/6997e3c759a2970b"},
        {69, "088d3b22a23edb9d/0431af786e2080f6"},
        {70, "bb5f313d13f67766/6c4dae54c49833d7"},
        {71, "e378b3b3e90c6a95/c3ca72214edfcdfd"},
        {72, "3f8e60e75f0b7ab8/51b84ff4389c1cbb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(forkCombRun(generate->getDelaunayTopology(), teeth, c.seed, false, tolerances[c.seed % 6],
                              ForkCombLayout::ManyCrossed),
                  c.expected);
    }
    // Longer combs, without a near-miss distance of the arc-arc step.
    const int longer = 16;
    const SkeletonTest::OwnedGeometry longComb = forkComb(longer);
    const SkeletonTest::OwnedGenerate longGenerate = SkeletonTest::triangulate(longComb.get());
    const ForkCombTolerances exact[] = {{0.0, 0.0, 0.0}, {0.0, 1e-6, 0.0}, {0.0, 0.0, 1e-6}};
    const struct {
        std::uint32_t seed;
        const char* expected;
    } longCases[] = {
        {81, "5fcdbc5ab1cddeb4/63b2ae36bf0198f1"},
        {82, "2b5083b745c6c182/1620f92e7d6b4f69"},
        {83, "6bf2408f5685ca13/f82dfffd70a9be72"},
        {84, "99a345d36fa033c5/83aa1f03664d0fd6"},
        {85, "1726ca0d734400cc/369fd1865ebcaefc"},
        {86, "30e3f3cfc6108fd5/47f3f1a085fa1de6"},
        {87, "9ee550b424c8433d/3eb1472f9361997f"},
        {88, "c31d925532610ee1/3b3db51bb3236198"},
        {89, "3c8675d8ac994e64/ff277a2982ad4292"},
        {90, "e741db2856a42fef/7937bbbf0bcb0d0d"},
        {91, "d7021edc2ebabce9/c26538cec1eb1dcc"},
        {92, "8dab8bb397f2708f/35bfd99ebc709a1e"},
        {93, "ef463e322a65753c/1f3024b2ba6afe64"},
        {94, "6c027d42139bea89/4b0e04ecdf76f3ca"},
        {95, "65ee2c777d4076bc/8dd26191ef56f149"},
        {96, "7a41557929639753/caecd459ccd8704c"},
        {97, "25a724198b366e81/cdbbddb25451e30e"},
        {98, "1c883b9cda90a451/dff67e05aa0cdd9e"},
        {99, "d7f0c7cecf3cc9ad/dfc584c952945225"},
        {100, "11f945235bdaee5a/860e9c8c17c40e36"},
        {101, "417b365a3de95d59/4d678cb26ffc692d"},
        {102, "8ce774ce5531ab8b/69be8e444b584d52"},
        {103, "150ff2a5c2c394fe/0c05b56fc646f50c"},
        {104, "067eb6fd1ea2b5f7/8e42ecc42418afdb"},
    };
    for (const auto& c : longCases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(forkCombRun(longGenerate->getDelaunayTopology(), longer, c.seed, false, exact[c.seed % 3],
                              ForkCombLayout::ManyCrossed),
                  c.expected);
    }
}

// Longer combs across one line, or two, under a near-miss distance of the
// arc-arc step (the process type's default) and the fuzzy tolerances the
// skeleton missions set, hold to the topologies recorded from the pass that
// cleaned up at once every fork crossing an arc a waiting fork crosses.
TEST(SkeletonBurrForkAsBefore, ManyForksAcrossOneLineUnderANearMissGiveTheRecordedTopologies)
{
    const ForkCombTolerances fuzzy[] = {{1e-9, 0.0, 0.0}, {1e-6, 0.0, 0.0}, {1e-3, 0.0, 0.0}, {1e-6, 1e-6, 0.0}};
    const struct {
        int teeth;
        std::uint32_t seed;
        const char* expected;
    } cases[] = {
        {16, 121, "15a7790e521d0c67/082f0a77a175c9d6"},
        {16, 122, "1668b5dae0a5d633/f0bab3f3379cf18e"},
        {16, 123, "76456d1142002c59/1d573ee24ab37571"},
        {16, 124, "27e8986fe3d6e40d/37043673382078c7"},
        {16, 125, "5940a73b41ec84d7/075b7f6211288d72"},
        {16, 126, "c8a2e9f1738d5d8d/cf6d628386824145"},
        {16, 127, "b2c75b0617e17161/c0257d4b96634082"},
        {16, 128, "d56daca7ebf175cc/418ee0e9cb9ff2dd"},
        {16, 129, "7d14e138d1b2e6a0/1567b8a438f508be"},
        {16, 130, "10784a09b35a372a/99ad19fe6ec348de"},
        {16, 131, "4551875677dae712/8ae647f62fe445dc"},
        {16, 132, "638d16751927c9b6/c16d0fe5633d1724"},
        {32, 141, "67a38cd59a9a87e2/f7b68539f5f8202a"},
        {32, 142, "39c37cb49365e5f5/6e01bd1825e64cc5"},
        {32, 143, "5e24781ef1b5261f/0ebff66af15825a8"},
        {32, 144, "e206186e66e05286/fa1c9ac99c169381"},
    };
    for (const int teeth : {16, 32}) {
        const SkeletonTest::OwnedGeometry comb = forkComb(teeth);
        const SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(comb.get());
        for (const auto& c : cases) {
            if (c.teeth != teeth)
                continue;
            SCOPED_TRACE(std::to_string(teeth) + " teeth, seed " + std::to_string(c.seed));
            EXPECT_EQ(forkCombRun(generate->getDelaunayTopology(), teeth, c.seed, false, fuzzy[c.seed % 4],
                                  ForkCombLayout::ManyCrossed),
                      c.expected);
        }
    }
}

// On combs whose extensions cross one line, or two, several at a time, the
// pass leaves what the pass that cleans the whole topology after every fork
// leaves, and what it leaves when every fork crossing an arc a waiting fork
// crosses is cleaned up at once, over many seeds and the tolerances round
// the tooth lines' bends. On 12 teeth, seed 843 draws two forks across two
// pieces of one line, each joined at an end, under a fuzzy tolerance of
// 1e-6 (under which forks across one arc are cleaned up at once); on 12
// teeth, seed 2483, only the second comparison holds (see the combs that
// differed below). On 48 teeth, seed 7013 draws a fork across an arc listed
// before its extended arc whose split point the order of the two changes.
// The sanitizer build takes every third seed.
TEST(SkeletonBurrForkAsBefore, ManyForksAcrossOneLineLeaveWhatEveryForkCleanUpLeaves)
{
    expectDrawnCombsAsEveryForkCleanUp({{12, ForkCombLayout::ManyCrossed, 700, 150},
                                        {24, ForkCombLayout::ManyCrossed, 900, 60},
                                        {48, ForkCombLayout::ManyCrossed, 1000, 12},
                                        {12, ForkCombLayout::ManyCrossed, 2483, 1},
                                        {48, ForkCombLayout::ManyCrossed, 7013, 1}},
                                       kBendTolerances, 3, OldWait::SharedCleanEach,
                                       [](int teeth, std::uint32_t seed) { return teeth != 12 || seed != 2483; });
}

// Combs whose extensions cross one line, or two, several at a time, on which
// the pass once left another topology than the clean-up after every fork,
// hold to the topologies recorded from that clean-up, and the pass leaves
// them too: most with a fuzzy tolerance, 12 teeth seed 2952 and 24 teeth
// seed 5136 without. All but 2483 draw two forks across two pieces of one
// line joined to the network, which waited together: the clean-up after
// each fork listed the pieces of each split in the order the forks were
// made, one clean-up of both in the order of the split arcs. On 12 teeth,
// seed 2483, and 24 teeth, seed 51899, under a self-intersection tolerance
// of 1e-6, the pass leaves another node order even with no fork waiting: a
// fork's extension crosses the line 5e-9 from one of its vertices, and from
// then on every clean-up splits the line's two pieces there under that
// tolerance and joins them again at the pseudo-node, listing them last and
// the nodes after them anew, so that a clean-up put off over the clean
// forks after it leaves the nodes in another order.
TEST(SkeletonBurrForkAsBefore, ManyCrossedCombsThatDifferedGiveWhatEveryForkCleanUpGives)
{
    const ForkCombTolerances tolerances[] = {{0.0, 0.0, 0.0},  {1e-9, 0.0, 0.0},  {0.0, 1e-6, 0.0},
                                             {1e-6, 1e-6, 0.0}, {1e-3, 1e-10, 0.0}, {0.0, 0.0, 1e-6}};
    const struct {
        int teeth;
        std::uint32_t seed;
        const char* expected;
    } cases[] = {
        {12, 843, "0047fded1d6143ac/963e7ccf29ba4264"},  {12, 2073, "a14ea6ed995fd6aa/c4642f5991c930bd"},
        {12, 2361, "760f22c91128790a/d893a51780d06f58"}, {12, 2469, "022da999cb5d65b0/0f91752249ad2e28"},
        {12, 2483, "e5c181d2aa6af835/0daf246d918f191a"}, {12, 2663, "35dd26085a35a834/c9b5ff3f25c696c4"},
        {12, 2751, "6a95543e16bd3f40/a30913381994aedb"}, {12, 2952, "6acbde6fabf9a67e/3888810147626a05"},
        {12, 3313, "e02614d8b5da0727/64314a4fba38cabd"}, {24, 5136, "1f9790c7da3ec792/d0f08264682c3582"},
        {24, 51899, "58d5c2832a660bc1/661dc896019dd7fc"},
    };
    int made = 0;
    SkeletonTest::OwnedGeometry comb;
    SkeletonTest::OwnedGenerate generate;
    for (const auto& c : cases) {
        if (c.teeth != made) {
            generate.reset();
            comb = forkComb(c.teeth);
            generate = SkeletonTest::triangulate(comb.get());
            made = c.teeth;
        }
        SCOPED_TRACE(std::to_string(c.teeth) + " teeth, seed " + std::to_string(c.seed));
        const ForkCombTolerances& t = tolerances[c.seed % 6];
        EXPECT_EQ(forkCombRun(generate->getDelaunayTopology(), c.teeth, c.seed, true, t, ForkCombLayout::ManyCrossed),
                  c.expected);
        if (c.seed != 2483 && c.seed != 51899) {
            EXPECT_EQ(forkCombRun(generate->getDelaunayTopology(), c.teeth, c.seed, false, t,
                                  ForkCombLayout::ManyCrossed),
                      c.expected);
        }
    }
}

// The same under a near-miss distance of the arc-arc step and the fuzzy
// tolerances alone, where the forks across one line wait together on the
// node the crossing and its feet on both lines join (12 teeth, seed 843,
// and 48 teeth, seeds 916 and 973, draw two forks across two pieces of one
// joined line, which no longer wait together). The sanitizer build takes
// every fifth seed.
TEST(SkeletonBurrForkAsBefore, ManyForksAcrossOneLineUnderANearMissLeaveWhatEveryForkCleanUpLeaves)
{
    expectDrawnCombsAsEveryForkCleanUp({{12, ForkCombLayout::ManyCrossed, 700, 300},
                                        {24, ForkCombLayout::ManyCrossed, 900, 80},
                                        {48, ForkCombLayout::ManyCrossed, 900, 80}},
                                       {{1e-9, 0.0, 0.0}, {1e-6, 0.0, 0.0}, {1e-3, 0.0, 0.0}, {1e-6, 1e-6, 0.0}}, 5,
                                       OldWait::SharedCleanEach);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
