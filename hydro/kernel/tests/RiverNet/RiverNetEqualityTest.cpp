// Named rivers and the river hierarchy give the arcs they gave before their
// chains through pseudo nodes were walked with a hash set of the chain's
// arcs: each case's digest of the output is the one recorded from the
// earlier form, on a comb whose main river runs through a pseudo node
// between every two confluences, a binary tree and the Liechtenstein
// waterways.

#include <HydroKernel/RiverNet/RiverHierarchy.h>
#include <HydroKernel/RiverNet/TouchMainRive.h>

#include "../Level/RiverLevel/RiverLevelTestSupport.h"
#include "RiverNetTestSupport.h"

#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include "RiverNetWaterways.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using RiverNetTest::Path;

// A main river of 2 x teeth arcs along the x axis, digitised downstream to
// the outlet at the origin, a pseudo node halfway between every two
// confluences, and a single-reach tributary of varying length and slant at
// every confluence.
RiverNetTest::Net riverEqComb(int teeth)
{
    std::vector<Path> paths;
    for (int i = teeth; i > 0; --i) {
        const double x = 20.0 * i;
        paths.push_back({{x, 0}, {x - 10, 0.5 * (i % 3)}});
        paths.push_back({{x - 10, 0.5 * (i % 3)}, {x - 20, 0}});
        paths.push_back({{x + 4.0 * (i % 5) - 8, 15.0 + 7 * (i % 7)}, {x, 0}});
    }
    return RiverNetTest::netOf(paths);
}

// A binary tree of the given depth: every reach runs from a child down to
// its parent, the two children of a node spread by half its own spread and
// a little unevenly, so that no two reaches have the same length.
RiverNetTest::Net riverEqTree(int depth)
{
    std::vector<Path> paths;
    struct Fork {
        double x, y, spread;
        int level;
    };
    std::vector<Fork> stack{{0, 0, static_cast<double>(1 << depth), 0}};
    paths.push_back({{0, 10}, {0, 0}});
    stack.back().y = 10;
    while (!stack.empty()) {
        const Fork at = stack.back();
        stack.pop_back();
        if (at.level == depth)
            continue;
        for (int side : {-1, 1}) {
            const Fork child{at.x + side * at.spread * (side < 0 ? 0.5 : 0.45), at.y + 10 + (at.level % 3),
                             at.spread / 2, at.level + 1};
            paths.push_back({{child.x, child.y}, {at.x, at.y}});
            stack.push_back(child);
        }
    }
    return RiverNetTest::netOf(paths);
}

// The named rivers' result topology, then the hierarchy's output on a
// fresh copy of the same input.
std::string riverEqDigestOf(const std::function<RiverNetTest::TopologyPtr()>& make)
{
    RiverLevelTest::ResultDigest digest;
    {
        RiverNetTest::TopologyPtr working = make();
        TouchMainRive rivers;
        rivers.setTopology(working.get());
        rivers.setAngleEpsilon(0.2);
        rivers.process();
        digest.add(static_cast<std::uint64_t>(rivers.getPasses()));
        digest.addArcs(*rivers.getTopology());
    }
    RiverNetTest::TopologyPtr topology = make();
    RiverHierarchy hierarchy;
    hierarchy.setTopology(topology.get());
    hierarchy.setLengthEpsilon(15);
    hierarchy.setAngleEpsilon(0.2);
    hierarchy.process();
    digest.add(static_cast<std::uint64_t>(hierarchy.getLevel3Passes()));
    digest.addArcs(*topology);
    return digest.text();
}

TEST(RiverNetEqualityTest, NamedRiversAndHierarchyAsBefore)
{
    struct EqualityCase {
        std::string name;
        std::function<RiverNetTest::TopologyPtr()> make;
        std::string digest;
    };
    std::vector<EqualityCase> cases = {
        {"comb of 1000 tributaries", [] { return std::move(riverEqComb(1000).topology); }, "6d50161d53aadc34"},
        {"binary tree of depth 10", [] { return std::move(riverEqTree(10).topology); }, "83849de9d4f4c3a5"},
    };
#if defined(VEL_TEST_HAVE_SHAPELIB)
    if (RiverNetTest::readNamedWaterways())
        cases.push_back({"Liechtenstein waterways", RiverNetTest::readNamedWaterways, "733b3f3f27527af2"});
#endif
    for (const EqualityCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(riverEqDigestOf(tc.make), tc.digest);
    }
}

// The hierarchy keeps its level-3 chains across the passes and measures
// again only the chains a pass's deletions touched: its output and pass
// count are the ones recorded when every pass measured every chain afresh,
// on a comb of 10,000 tributaries and a binary tree of depth 16 (both left
// out of the sanitizer build).
TEST(RiverNetEqualityTest, HierarchyOnLargeNetsAsBefore)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "large nets run in the plain build only";
#else
    struct LargeCase {
        std::string name;
        std::function<RiverNetTest::TopologyPtr()> make;
        std::string digest;
    };
    const std::vector<LargeCase> cases = {
        {"comb of 10000 tributaries", [] { return std::move(riverEqComb(10000).topology); }, "0e055609cc90cbec"},
        {"binary tree of depth 16", [] { return std::move(riverEqTree(16).topology); }, "214b2da08478dce5"},
    };
    for (const LargeCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        RiverNetTest::TopologyPtr topology = tc.make();
        RiverHierarchy hierarchy;
        hierarchy.setTopology(topology.get());
        hierarchy.setLengthEpsilon(15);
        hierarchy.setAngleEpsilon(0.2);
        hierarchy.process();
        RiverLevelTest::ResultDigest digest;
        digest.add(static_cast<std::uint64_t>(hierarchy.getLevel3Passes()));
        digest.add(static_cast<std::uint64_t>(hierarchy.getOpenNodes().size()));
        digest.addArcs(*topology);
        EXPECT_EQ(digest.text(), tc.digest);
    }
#endif
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
