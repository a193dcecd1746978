// Isolated rivers with the extension give the arcs and the result list they
// gave when the extension indexes were built afresh after every extension:
// each case's digest of the extended topology and of the listed arcs is the
// one recorded from that form.

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <HydroKernel/Level/RiverLevel.h>

#include "../../Level/RiverLevel/RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <gtest/gtest.h>

#include "IsolateWaterways.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using RiverLevelTest::ArcSpec;

constexpr int kIsolateEqStream = 0;
constexpr int kIsolateEqRestrict = 1;

// The topology's arcs, then the listed arcs' places among them in the
// list's order.
std::string isolateEqDigestOf(Algorithm::Topology& topology, const IsolateRiver::TopoArcVector& listed)
{
    RiverLevelTest::ResultDigest digest;
    const std::map<const TopoArc*, std::uint64_t> places = digest.addArcs(topology);
    digest.add(static_cast<std::uint64_t>(listed.size()));
    for (const TopoArc* arc : listed) {
        const auto place = places.find(arc);
        digest.add(place == places.end() ? ~std::uint64_t(0) : place->second);
    }
    return digest.text();
}

// A restrict river along the x axis and `teeth` small stream trees above
// it, each a stem and one branch. Two teeth in three dangle within the
// extension distance of the river (the others too far above it); every
// fifth stem leans, so that its probe meets the river at a slant.
std::vector<ArcSpec> isolateEqComb(int teeth)
{
    std::vector<ArcSpec> arcs;
    arcs.push_back({{{0, 0}, {20.0 * teeth + 20, 0}}, kIsolateEqRestrict, 100000, 1});
    for (int i = 0; i < teeth; ++i) {
        const double x = 20.0 * i + 10;
        const double low = i % 3 == 2 ? 70 : 5 + (i % 4);
        const double lean = i % 5 == 0 ? 3 : 0;
        arcs.push_back({{{x + lean, low}, {x, low + 40}}, kIsolateEqStream, 2 * i + 1, 2});
        arcs.push_back({{{x, low + 40}, {x + 6, low + 60}}, kIsolateEqStream, 2 * i + 2, 2});
    }
    return arcs;
}

void isolateEqConfigure(IsolateRiver& isolate, Algorithm::Topology* topology, unsigned char extendStyle)
{
    isolate.setTopology(topology);
    isolate.addRestictLayerID(kIsolateEqRestrict);
    isolate.setModeStyle(0x01);
    isolate.setDistanceEpsilon(50);
    isolate.setExtendStyle(extendStyle);
}

TEST(IsolateRiverEqualityTest, ExtendedTopologyAndResultAsWithIndexesRebuiltPerExtension)
{
    struct EqualityCase {
        std::string name;
        std::function<RiverLevelTest::TopologyPtr()> make;
        unsigned char extendStyle;
        std::string digest;
    };
    const auto comb = [](int teeth) {
        return [teeth]() { return std::move(RiverLevelTest::riverNetOf(isolateEqComb(teeth)).topology); };
    };
    std::vector<EqualityCase> cases = {
        {"comb of 60 by probe", comb(60), 0x01, "dabf05c8dfb49e7e"},
        {"comb of 60 by nearest point", comb(60), 0x02, "a51e0c9f46d4bc07"},
        {"comb of 300 by probe or nearest point", comb(300), 0x03, "230d5f9558bcbd2b"},
    };
#if defined(VEL_TEST_HAVE_SHAPELIB)
    const auto waterways = [] { return RiverLevelTest::TopologyPtr(IsolateTest::readWaterways().release()); };
    cases.push_back({"Liechtenstein waterways by probe", waterways, 0x01, "783ca0eaeaed7b04"});
    cases.push_back({"Liechtenstein waterways by nearest point", waterways, 0x02, "1ebc72e14befce55"});
#endif
    for (const EqualityCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        RiverLevelTest::TopologyPtr topology = tc.make();
        if (!topology)
            continue;
        std::size_t streams = 0;
        for (const TopoArc* arc : topology->getTopoArcs())
            streams += arc != nullptr && arc->getLayerID() == kIsolateEqStream ? 1 : 0;
        IsolateRiver isolate;
        isolateEqConfigure(isolate, topology.get(), tc.extendStyle);
        ASSERT_TRUE(isolate.process());
        EXPECT_LT(isolate.getIsolateRiver().size(), streams) << "some tree was extended";
        EXPECT_EQ(isolateEqDigestOf(*topology, isolate.getIsolateRiver()), tc.digest);
        RefineKernel::TopologyCheck check;
        check.setTopology(topology.get());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    }
}

// The river trees are the trees RiverLevel's whole-tree search (type 3)
// gathers from both ends of an arc, each arc in one tree: on the comb, on a
// star of 40 streams with rings through its hub (a node of many spokes,
// walks that meet again) and on the Liechtenstein waterways.
TEST(IsolateRiverEqualityTest, TreesAreTheWholeTreeSearchesFromBothEnds)
{
    std::vector<ArcSpec> star;
    for (int i = 0; i < 40; ++i) {
        const double a = 0.157 * i;
        const Geometries::Point tip(100 * std::cos(a), 100 * std::sin(a));
        star.push_back({{{0, 0}, {tip.getX(), tip.getY()}}, kIsolateEqStream, i + 1, 1});
        if (i % 8 == 0)
            star.push_back({{{tip.getX(), tip.getY()}, {100 * std::cos(a + 0.157), 100 * std::sin(a + 0.157)}},
                            kIsolateEqStream, 100 + i, 1});
    }
    star.push_back({{{500, 0}, {600, 0}}, kIsolateEqStream, 200, 1});
    struct TreesCase {
        std::string name;
        std::function<RiverLevelTest::TopologyPtr()> make;
    };
    std::vector<TreesCase> cases = {
        {"comb of 300", [] { return std::move(RiverLevelTest::riverNetOf(isolateEqComb(300)).topology); }},
        {"star with rings", [star] { return std::move(RiverLevelTest::riverNetOf(star).topology); }},
    };
#if defined(VEL_TEST_HAVE_SHAPELIB)
    cases.push_back({"Liechtenstein waterways",
                     [] { return RiverLevelTest::TopologyPtr(IsolateTest::readWaterways().release()); }});
#endif
    for (const TreesCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        RiverLevelTest::TopologyPtr topology = tc.make();
        if (!topology)
            continue;
        Algorithm::AlgorithmVectorT<IsolateRiver::TopoArcVector> trees;
        Algorithm::AlgorithmVectorT<double> lengths;
        ASSERT_TRUE(IsolateRiver::proArcTrees(topology.get(), trees, lengths));
        EXPECT_GT(trees.size(), 1u);
        RiverLevel level;
        level.setTopology(topology.get());
        std::size_t held = 0;
        for (const IsolateRiver::TopoArcVector& tree : trees) {
            ASSERT_FALSE(tree.empty());
            RiverLevel::TopoArcVector searched;
            level.cacRiverTree(tree.front()->getStartNode(), searched, 3);
            level.cacRiverTree(tree.front()->getEndNode(), searched, 3);
            const std::set<const TopoArc*> expected(searched.begin(), searched.end());
            const std::set<const TopoArc*> got(tree.begin(), tree.end());
            EXPECT_EQ(got, expected);
            held += tree.size();
        }
        EXPECT_EQ(held, topology->getTopoArcsSize()) << "every arc in exactly one tree";
    }
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
