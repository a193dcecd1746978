// Isolated rivers on the Liechtenstein waterways, read as two source layers:
// the Rhine, its riverbanks and the canals (the restrict layer) and the
// streams, drains and ditches.

#include <HydroKernel/Isolate/IsolateRiver.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "IsolateWaterways.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;

// Runs the isolated-river search on real waterways and checks its answer against rules worked out
// again here. The first test only selects, then groups the same topology into connected trees and
// tests restrict contact, length and longest named stroke for each tree. The second also lets
// trees be extended, applies the rules to the changed topology and looks for crossings. Results
// are matched by arc pointer, so the trees have to come from the topology that was processed, and
// after the processing. Without the waterway data both tests skip.
constexpr int kIsolateRealRestrict = IsolateTest::kWaterwayRestrict;
typedef IsolateTest::TopologyPtr IsolateRealTopology;

IsolateRealTopology isolateRealRead()
{
    return IsolateTest::readWaterways();
}

bool isolateRealHasRestrict(const IsolateRiver::TopoArcVector& tree)
{
    for (const TopoArc* arc : tree)
        if (arc->getLayerID() == kIsolateRealRestrict)
            return true;
    return false;
}

// The longest named stroke of the tree: the summed length of its arcs of one
// name, unnamed arcs left out.
double isolateRealStroke(const IsolateRiver::TopoArcVector& tree)
{
    // Lengths add up per name wherever the arcs lie in the tree: 900 and 700 of one name beside
    // 1200 of another give 1600. A tree without a named arc gives 0, which passes the stroke
    // limit.
    std::map<int, double> sums;
    for (const TopoArc* arc : tree)
        if (arc->getNameID() != -1)
            sums[arc->getNameID()] += arc->getLineString()->getLength();
    double best = 0;
    for (const auto& entry : sums)
        best = std::max(best, entry.second);
    return best;
}

// Both limits are inclusive and meeting one is enough: a tree of 2600 whose longest stroke is 1400
// is isolated, one of 2600 with a stroke of 1600 is not.
constexpr double kIsolateRealLength = 2000;
constexpr double kIsolateRealStrokeLimit = 1500;

// Mode bit 0x08 turns on the stroke test and bit 0x01 the extension, so 0x08 only selects while
// 0x09 also edits the topology. The topology stays with the caller and has to outlive the run.
void isolateRealConfigure(IsolateRiver& isolate, Algorithm::Topology* topology, unsigned char mode)
{
    isolate.setTopology(topology);
    isolate.addRestictLayerID(kIsolateRealRestrict);
    isolate.setLengthEpsilon(kIsolateRealLength);
    isolate.setMaxStrokeLength(kIsolateRealStrokeLimit);
    isolate.setModeStyle(mode);
    isolate.setDistanceEpsilon(50);
}

TEST(IsolateRiverRealDataTest, ReportedTreesReachNoRestrictArcAndTheOthersFailTheRules)
{
    IsolateRealTopology topology = isolateRealRead();
    if (!topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    IsolateRiver isolate;
    isolateRealConfigure(isolate, topology.get(), 0x08);
    ASSERT_TRUE(isolate.process());
    const std::unordered_set<const TopoArc*> listed(isolate.getIsolateRiver().begin(),
                                                    isolate.getIsolateRiver().end());
    Algorithm::AlgorithmVectorT<IsolateRiver::TopoArcVector> trees;
    Algorithm::AlgorithmVectorT<double> lengths;
    // The two outputs run in parallel: lengths[i] belongs to trees[i].
    ASSERT_TRUE(IsolateRiver::proArcTrees(topology.get(), trees, lengths));
    std::size_t reported = 0;
    std::size_t joined = 0;
    for (std::size_t i = 0; i < trees.size(); ++i) {
        const IsolateRiver::TopoArcVector& tree = trees[i];
        const bool restrict = isolateRealHasRestrict(tree);
        std::size_t inResult = 0;
        // The sum reaches the tree's size only when each of its arcs is listed; a tree is taken or
        // left as a whole.
        for (const TopoArc* arc : tree)
            inResult += listed.count(arc);
        if (inResult > 0) {
            ++reported;
            EXPECT_FALSE(restrict) << "tree " << i << " is reported but shares a node with a restrict arc";
            EXPECT_EQ(inResult, tree.size()) << "tree " << i << " is reported in part";
            EXPECT_TRUE(lengths[i] <= kIsolateRealLength || isolateRealStroke(tree) <= kIsolateRealStrokeLimit)
                << "tree " << i;
        } else {
            joined += restrict ? 1 : 0;
            // The reverse check: a tree left out needs a reason, either contact with the restrict
            // layer or failing both limits.
            EXPECT_TRUE(restrict ||
                        (lengths[i] > kIsolateRealLength && isolateRealStroke(tree) > kIsolateRealStrokeLimit))
                << "tree " << i << " of length " << lengths[i] << " is neither joined nor rejected";
        }
    }
    // These two keep the loop from passing on data that exercises only one of its branches.
    EXPECT_GT(reported, 0u);
    EXPECT_GT(joined, 0u);
}

TEST(IsolateRiverRealDataTest, ExtendedTreesJoinTheRestrictLayerAndNothingCrosses)
{
    // The data is read twice because the extension changes its topology; the plain selection on a
    // separate copy supplies the count to compare with.
    IsolateRealTopology plain = isolateRealRead();
    if (!plain)
        GTEST_SKIP() << "no Liechtenstein waterways";
    IsolateRiver selection;
    isolateRealConfigure(selection, plain.get(), 0x08);
    ASSERT_TRUE(selection.process());
    const std::size_t selectedCount = selection.getIsolateRiver().size();

    IsolateRealTopology topology = isolateRealRead();
    IsolateRiver isolate;
    isolateRealConfigure(isolate, topology.get(), 0x09);
    ASSERT_TRUE(isolate.process());
    const IsolateRiver::TopoArcVector& result = isolate.getIsolateRiver();
    EXPECT_LT(result.size(), selectedCount) << "some tree was extended";
    const std::unordered_set<const TopoArc*> listed(result.begin(), result.end());
    const auto& held = topology->getTopoArcs();
    for (const TopoArc* arc : result)
        EXPECT_NE(std::find(held.begin(), held.end(), arc), held.end()) << "a listed arc left the topology";

    // Every tree still listed reaches no restrict arc; every tree the
    // selection had that is no longer listed now does.
    Algorithm::AlgorithmVectorT<IsolateRiver::TopoArcVector> trees;
    Algorithm::AlgorithmVectorT<double> lengths;
    ASSERT_TRUE(IsolateRiver::proArcTrees(topology.get(), trees, lengths));
    std::size_t listedTrees = 0;
    for (std::size_t i = 0; i < trees.size(); ++i) {
        std::size_t inResult = 0;
        for (const TopoArc* arc : trees[i])
            inResult += listed.count(arc);
        if (inResult == 0)
            continue;
        ++listedTrees;
        EXPECT_FALSE(isolateRealHasRestrict(trees[i])) << "tree " << i;
    }
    EXPECT_GT(listedTrees, 0u);
    // A stream arc left out is on a tree that is joined now or fails the
    // length and stroke rules.
    for (std::size_t i = 0; i < trees.size(); ++i) {
        if (isolateRealHasRestrict(trees[i]) ||
            (lengths[i] > kIsolateRealLength && isolateRealStroke(trees[i]) > kIsolateRealStrokeLimit))
            continue;
        for (const TopoArc* arc : trees[i])
            EXPECT_EQ(listed.count(arc), 1u) << "tree " << i << " is isolated but not listed";
    }

    for (std::size_t a = 0; a < held.size(); ++a) {
        // The topology's list may hold null entries, so both indices are tested before use.
        if (held[a] == nullptr)
            continue;
        for (std::size_t b = a + 1; b < held.size(); ++b) {
            // Comparing envelopes first keeps the exact test to pairs whose boxes meet, which
            // matters because the number of pairs grows with the square of the arc count.
            if (held[b] == nullptr ||
                !Geometries::Envelope::Intersection(held[a]->getLineString()->getEnvelope(),
                                                    held[b]->getLineString()->getEnvelope()))
                continue;
            // Arcs that merely share a node are among these pairs and must not count as crossing.
            EXPECT_FALSE(GeosBridge::GeometryAlgo::crosses(held[a]->getLineString(), held[b]->getLineString()))
                << "arcs " << held[a]->getID() << " and " << held[b]->getID() << " cross";
        }
    }
    RefineKernel::TopologyCheck check;
    check.setTopology(topology.get());
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
#endif
