// The river passes give on large nets the output they gave before their
// trees, chains and indexes were kept current instead of gathered afresh:
// river levels of the four search types, isolated rivers with the
// extension, the main-river touch, the network clean-up and the hierarchy,
// on a comb of 10,000 single-reach tributaries and a binary tree of depth
// 16, and the clean-up on the Liechtenstein waterways. Each row's digest
// was recorded from the earlier form. The sanitizer build runs the same
// passes on a comb of 1,000 and a tree of depth 10.

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <HydroKernel/Level/RiverLevel.h>
#include <HydroKernel/RiverNet/RiverHierarchy.h>
#include <HydroKernel/RiverNet/RiverNetDeal.h>
#include <HydroKernel/RiverNet/TouchMainRive.h>

#include "Level/RiverLevel/RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include "RiverNet/RiverNetWaterways.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::ResultDigest;
using RiverLevelTest::TopologyPtr;

constexpr int kRpabStream = 0;
constexpr int kRpabRestrict = 1;

// A main river of `teeth` reaches along the x axis, digitised downstream
// to the outlet at the origin, a tributary of one reach at every
// confluence whose length and slant vary, so that near the head some
// tributaries are the longer way.
std::vector<ArcSpec> rpabComb(int teeth)
{
    std::vector<ArcSpec> specs;
    for (int i = teeth; i > 0; --i) {
        const double x = 20.0 * i;
        specs.push_back({{{x, 0.5 * (i % 3)}, {x - 20, 0.5 * ((i - 1) % 3)}}, kRpabStream, i, 1});
        const double reach = 5.0 + 0.02 * i * (i % 4) + (i % 7);
        specs.push_back({{{x + 2.0 * (i % 5) - 4, reach}, {x, 0.5 * (i % 3)}}, kRpabStream, teeth + i, 2 + i});
    }
    return specs;
}

// A binary tree of the given depth, every reach from a child down to its
// parent, the outlet reach ending at the origin; the children of a fork
// spread unevenly and climb by varying steps, so that no two reaches have
// the same length.
std::vector<ArcSpec> rpabTree(int depth)
{
    struct Fork {
        double x, y, spread;
        int level;
    };
    std::vector<ArcSpec> specs;
    specs.push_back({{{0, 10}, {0, 0}}, kRpabStream, 1, 1});
    std::vector<Fork> stack{{0, 10, static_cast<double>(1 << depth), 0}};
    while (!stack.empty()) {
        const Fork at = stack.back();
        stack.pop_back();
        if (at.level == depth)
            continue;
        for (int side : {-1, 1}) {
            const Fork child{at.x + side * at.spread * (side < 0 ? 0.5 : 0.45),
                             at.y + 10 + (at.level % 3) + 0.25 * (side > 0), at.spread / 2, at.level + 1};
            const int id = static_cast<int>(specs.size()) + 1;
            specs.push_back({{{child.x, child.y}, {at.x, at.y}}, kRpabStream, id, side < 0 ? 1 + at.level : id});
            stack.push_back(child);
        }
    }
    return specs;
}

// The net with a restrict river along the x axis below it, 30 under the
// outlet, for the isolated rivers: the lowest reaches dangle within the
// extension distance of it.
std::vector<ArcSpec> rpabWithRestrict(std::vector<ArcSpec> specs)
{
    double low = 0, high = 0;
    for (const ArcSpec& spec : specs)
        for (const RiverLevelTest::XY& p : spec.path) {
            low = std::min(low, p.first);
            high = std::max(high, p.first);
        }
    specs.push_back({{{low - 40, -30}, {high + 40, -30}}, kRpabRestrict, 0, 0});
    return specs;
}

TopologyPtr rpabTopology(const std::vector<ArcSpec>& specs)
{
    return std::move(RiverLevelTest::riverNetOf(specs).topology);
}

// Levels from the outlet at the origin, every other dangling node a
// source, widths from a two-step table.
std::string rpabLevels(Algorithm::Topology& topology, int searchType)
{
    RiverLevel level;
    level.setTopology(&topology);
    TopoNode* outlet = nullptr;
    RiverLevel::TopoNodeVector sources;
    for (TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr)
            continue;
        if (node->getPoint().getX() == 0 && node->getPoint().getY() == 0)
            outlet = node;
        else if (node->getArcSpokeSize() == 1)
            sources.push_back(node);
    }
    RiverLevel::TopoNodeVector mouths;
    mouths.push_back(outlet);
    level.setToNodes(mouths);
    level.setFromNodes(sources);
    RiverLevel::LengthToWidth table = {{100, 0.3}, {1000, 0.6}};
    level.setRiverLengthToWidth(table);
    level.setRiverStandardLength(10000);
    level.setSearchInPolygonByAngle(false);
    level.setIsSelect(false);
    level.setSearchType(static_cast<std::uint64_t>(searchType));
    level.setOptimizeLengthRatio(0.8);
    level.processLevel();
    return RiverLevelTest::levelRunDigest(level, topology);
}

std::string rpabIsolate(Algorithm::Topology& topology)
{
    IsolateRiver isolate;
    isolate.setTopology(&topology);
    isolate.addRestictLayerID(kRpabRestrict);
    isolate.setModeStyle(0x01);
    isolate.setDistanceEpsilon(50);
    isolate.setExtendStyle(0x03);
    ResultDigest digest;
    digest.add(static_cast<std::uint64_t>(isolate.process()));
    const std::map<const TopoArc*, std::uint64_t> places = digest.addArcs(topology);
    digest.add(static_cast<std::uint64_t>(isolate.getIsolateRiver().size()));
    for (const TopoArc* arc : isolate.getIsolateRiver()) {
        const auto place = places.find(arc);
        digest.add(place == places.end() ? ~std::uint64_t(0) : place->second);
    }
    return digest.text();
}

std::string rpabTouch(Algorithm::Topology& topology)
{
    TouchMainRive rivers;
    rivers.setTopology(&topology);
    rivers.setAngleEpsilon(0.2);
    rivers.process();
    ResultDigest digest;
    digest.add(static_cast<std::uint64_t>(rivers.getPasses()));
    digest.addArcs(topology);
    digest.addArcs(*rivers.getTopology());
    return digest.text();
}

std::string rpabCleanUp(Algorithm::Topology& topology)
{
    RiverNetDeal deal;
    deal.setTopology(&topology);
    deal.setLengthEpsilon(15);
    deal.Process();
    ResultDigest digest;
    digest.add(static_cast<std::uint64_t>(deal.getDeletedArcs().size()));
    digest.addArcs(topology);
    return digest.text();
}

std::string rpabHierarchy(Algorithm::Topology& topology)
{
    RiverHierarchy hierarchy;
    hierarchy.setTopology(&topology);
    hierarchy.setLengthEpsilon(15);
    hierarchy.setAngleEpsilon(0.2);
    hierarchy.process();
    ResultDigest digest;
    digest.add(static_cast<std::uint64_t>(hierarchy.getLevel3Passes()));
    digest.add(static_cast<std::uint64_t>(hierarchy.getOpenNodes().size()));
    digest.addArcs(topology);
    return digest.text();
}

TEST(RiverPassesAsBefore, LargeNetsGiveTheRecordedOutput)
{
    typedef std::function<std::string(Algorithm::Topology&)> Pass;
    struct PassCase {
        std::string pass;
        Pass run;
        // Isolated rivers run on the net with a restrict river below it.
        bool restrict;
        // Comb then tree, full size, then the sanitizer build's sizes.
        std::vector<std::string> digests;
    };
    const auto level = [](int type) { return [type](Algorithm::Topology& t) { return rpabLevels(t, type); }; };
    const std::vector<PassCase> cases = {
        {"levels of search type 0", level(0), false,
         {"37538f0da59e0cde", "a1dcd83cf085eafa", "0a773d12babbebd4", "c5c6bb5ebd8a8b07"}},
        {"levels of search type 1", level(1), false,
         {"37538f0da59e0cde", "c374d75ed22c072b", "0a773d12babbebd4", "0cc2eb3fad43dca6"}},
        {"levels of search type 2", level(2), false,
         {"37538f0da59e0cde", "c386e780df616c34", "0a773d12babbebd4", "8127457ae89fc130"}},
        {"levels of search type 3", level(3), false,
         {"37538f0da59e0cde", "2be2e7ff851be917", "0a773d12babbebd4", "a8345b5096ef6d35"}},
        {"isolated rivers", rpabIsolate, true,
         {"5724a14a54c9d676", "d822f1d63e5fea9e", "18c19af341a18cdd", "f79c8d3f6329cced"}},
        {"main-river touch", rpabTouch, false,
         {"b1623e461993747b", "d191215a8c39979f", "9d0f9b47d09d39c6", "1b37846034489b75"}},
        {"network clean-up", rpabCleanUp, false,
         {"7e786e81e650aff8", "dd2c19fdd7d75387", "a1420c0670e3d491", "accc5be132e84a4a"}},
        {"hierarchy", rpabHierarchy, false,
         {"83717a4ba44f4835", "cd69bfde31ada7bd", "9ed3c0f11a0d783c", "e0c837b52fa9a8a7"}},
    };
#if defined(__SANITIZE_ADDRESS__)
    int teeth = 1000, depth = 10;
    const std::size_t first = 2;
#else
    int teeth = 10000, depth = 16;
    const std::size_t first = 0;
#endif
    const std::vector<std::pair<std::string, std::function<std::vector<ArcSpec>()> > > nets = {
        {"comb of " + std::to_string(teeth) + " tributaries", [teeth] { return rpabComb(teeth); }},
        {"binary tree of depth " + std::to_string(depth), [depth] { return rpabTree(depth); }},
    };
    for (const PassCase& tc : cases)
        for (std::size_t n = 0; n < nets.size(); ++n) {
            SCOPED_TRACE(tc.pass + " on the " + nets[n].first);
            const std::vector<ArcSpec> specs = nets[n].second();
            TopologyPtr topology = rpabTopology(tc.restrict ? rpabWithRestrict(specs) : specs);
            EXPECT_EQ(tc.run(*topology), tc.digests[first + n]);
        }
#if defined(VEL_TEST_HAVE_SHAPELIB)
    const RiverNetTest::TopologyPtr waterways = RiverNetTest::readNamedWaterways();
    if (waterways) {
        SCOPED_TRACE("network clean-up on the Liechtenstein waterways");
        EXPECT_EQ(rpabCleanUp(*waterways), "a6cb088ccd73afc5");
    }
#endif
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
