// The back-arc pass on the Liechtenstein roads: the main roads (primary to
// tertiary) on a restricting layer, names as name IDs, faces built.

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "RoadShapeRealData.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using RoadShapeTest::TopologyPtr;

using RoadShapeTest::kMainRoadLayer;
using RoadShapeTest::kRealRoadStep;

// Gives every run in the back-arc test the same settings, so that runs differ only in
// polygonMethod. The processor gets a bare pointer, and the TopologyPtr in the test has to outlive
// its use.
void configureBackArcs(RoadBackShapeProcessor& processor, Algorithm::Topology* topology, int polygonMethod)
{
    // Bits 0 to 2. The tests that go through configureFaces use bits 3 to 6 (0x78) or 5 and 6
    // (0x60), so no mode bit is shared with them.
    processor.setBackMode(0x07);
    processor.setBackArcLength(150);
    processor.setIArcLength(150);
    processor.setFArcLength(100);
    processor.setNetPolygonStyle(1);
    processor.setPolygonArea(10000);
    processor.setPolygonMethod(polygonMethod);
    processor.addRestrictLayerID(kMainRoadLayer);
    processor.setLineTopology(topology);
}

// A copy of what the test needs from an arc, held by value because process() removes arcs and
// merges faces, after which pointers taken earlier could not be followed.
struct BackArcState {
    int layer;
    std::vector<double> line;
    std::uint64_t left, right; // face serials, 0 outside
};

// A null side means the outside and becomes 0, so the outside can be grouped like a face. This
// relies on no real face having serial 0.
std::uint64_t faceSerial(const NetPolygon* face)
{
    return face == nullptr ? 0 : face->getSerial();
}

// Keyed by serial, which is how an arc is recognised again after the pass. Two arcs sharing a
// serial would collapse into one entry and show up in the size comparison after the idle run.
std::map<std::uint64_t, BackArcState> backArcStates(Algorithm::Topology& topology)
{
    std::map<std::uint64_t, BackArcState> arcs;
    for (const TopoArc* arc : topology.getTopoArcs())
        arcs[arc->getSerial()] = {arc->getLayerID(), RoadShapeTest::lineCoordinates(arc), faceSerial(arc->getLeftPolygon()),
                                  faceSerial(arc->getRightPolygon())};
    return arcs;
}

// A union-find over face serials that predicts which faces merge. After join(5, 7) and join(7, 0),
// find(5) goes 5, 7, 0 and returns 0: both faces have opened to the outside.
struct FaceGroups {
    std::map<std::uint64_t, std::uint64_t> parent;
    std::uint64_t find(std::uint64_t x)
    {
        // A serial seen for the first time becomes its own root; a known one keeps its parent,
        // since emplace does not overwrite.
        auto it = parent.emplace(x, x).first;
        if (it->second == x)
            return x;
        // Stores the root directly on the way back, so later lookups of x take one step.
        return it->second = find(it->second);
    }
    // Links root to root. When both sides are already in one group, the root is set to itself and
    // nothing changes.
    void join(std::uint64_t a, std::uint64_t b) { parent[find(a)] = find(b); }
};

TEST(RoadBackShapeRealDataTest, LiechtensteinBackArcs)
{
    TopologyPtr roads = RoadShapeTest::liechtensteinRoads();
    if (!roads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    // Guards against a nearly empty data set; the bar drops as kRealRoadStep grows, from 100 faces
    // at a step of 1.
    ASSERT_GT(roads->getNetPolygonsSize(), 100u / kRealRoadStep);
    // Taken ahead of the idle run, and still valid as the input state for the real run, which
    // works on the same topology.
    const std::map<std::uint64_t, BackArcState> before = backArcStates(*roads);
    std::map<std::uint64_t, double> faceArea;
    for (const NetPolygon* face : roads->getNetPolygons())
        faceArea[face->getSerial()] = face->getPolygon()->getAera();

    // The comparison of the side-face filter left unknown: no face passes
    // a threshold, so nothing is removed.
    {
        RoadBackShapeProcessor idle;
        configureBackArcs(idle, roads.get(), -1);
        // The return value is true although nothing is removed, so only the arc count tells
        // whether the pass changed anything.
        EXPECT_TRUE(idle.process());
        EXPECT_EQ(roads->getTopoArcsSize(), before.size());
    }

    RoadBackShapeProcessor processor;
    configureBackArcs(processor, roads.get(), 3);
    ASSERT_TRUE(processor.process());
    EXPECT_TRUE(RoadShapeTest::consistent(roads.get()));
    const std::map<std::uint64_t, BackArcState> after = backArcStates(*roads);
    // Strictly fewer arcs, otherwise the checks on removed arcs below would pass without testing
    // anything.
    EXPECT_LT(after.size(), before.size());
    // Only input arcs remain, each with its line unchanged, and every main
    // road arc does.
    FaceGroups groups;
    for (const auto& entry : after) {
        const auto was = before.find(entry.first);
        ASSERT_NE(was, before.end()) << "an arc that was not in the input";
        EXPECT_EQ(entry.second.line, was->second.line);
    }
    for (const auto& entry : before) {
        if (after.count(entry.first) != 0)
            continue;
        EXPECT_NE(entry.second.layer, kMainRoadLayer) << "a main road arc was removed";
        // Removing an arc opens its left face to its right one. An arc with the same face on both
        // sides joins that face to itself and leaves the groups as they were.
        groups.join(entry.second.left, entry.second.right);
    }
    // Each face now is one group of the faces that the removed arcs joined,
    // with their summed area; a group joined to the outside (0) is gone.
    std::map<std::uint64_t, const NetPolygon*> faceOfGroup;
    for (const TopoArc* arc : roads->getTopoArcs()) {
        // The lookup cannot throw: the loop over the remaining arcs has already asserted that each
        // serial is in the input.
        const BackArcState& was = before.at(arc->getSerial());
        const std::pair<std::uint64_t, const NetPolygon*> sides[] = {{was.left, arc->getLeftPolygon()},
                                                                     {was.right, arc->getRightPolygon()}};
        for (const auto& side : sides) {
            const std::uint64_t group = groups.find(side.first);
            // Looked up through find because 0 need not be the root of its own group: join(0, 5)
            // hangs the outside under 5.
            if (group == groups.find(0)) {
                EXPECT_EQ(side.second, nullptr);
                continue;
            }
            // The first arc side seen for a group fixes its face, and every later side of that
            // group has to show the same pointer.
            const auto placed = faceOfGroup.emplace(group, side.second);
            EXPECT_EQ(placed.first->second, side.second) << "one group of faces became two";
        }
    }
    std::map<const NetPolygon*, double> expectedArea;
    for (const auto& face : faceArea) {
        // Groups open to the outside were never placed, so their faces add no area here.
        const auto placed = faceOfGroup.find(groups.find(face.first));
        if (placed != faceOfGroup.end())
            expectedArea[placed->second] += face.second;
    }
    EXPECT_EQ(expectedArea.size(), roads->getNetPolygonsSize());
    for (const auto& face : expectedArea) {
        ASSERT_NE(face.first, nullptr);
        // The tolerance is relative: a merged face of 20,000 may differ from the sum of its parts
        // by 0.02.
        EXPECT_NEAR(face.first->getPolygon()->getAera(), face.second, 1e-6 * face.second);
    }

    // Nothing is left to remove.
    EXPECT_TRUE(processor.process());
    EXPECT_EQ(roads->getTopoArcsSize(), after.size());

    // A second build gives the same result.
    TopologyPtr copy = RoadShapeTest::liechtensteinRoads();
    RoadBackShapeProcessor other;
    configureBackArcs(other, copy.get(), 3);
    ASSERT_TRUE(other.process());
    EXPECT_EQ(RoadShapeTest::remainingArcs(*copy), RoadShapeTest::remainingArcs(*roads));
}

// Shared by the two tests below, which differ in backMode alone.
void configureFaces(RoadBackShapeProcessor& processor, Algorithm::Topology* topology, std::uint8_t backMode)
{
    processor.setBackMode(backMode);
    processor.setPolygonArea(5000);
    processor.setRingArcLength(200);
    processor.setPolygonMethod(3);
    processor.addRestrictLayerID(kMainRoadLayer);
    processor.setLineTopology(topology);
}

TEST(RoadBackShapeRealDataTest, LiechtensteinFacesRingsAndRoadEnds)
{
    TopologyPtr roads = RoadShapeTest::liechtensteinRoads();
    if (!roads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    // Serves as the set of input serials as well as the record of each arc's layer.
    std::map<std::uint64_t, int> layerBefore;
    for (const TopoArc* arc : roads->getTopoArcs())
        layerBefore[arc->getSerial()] = arc->getLayerID();

    RoadBackShapeProcessor processor;
    configureFaces(processor, roads.get(), 0x78);
    ASSERT_TRUE(processor.process());
    EXPECT_TRUE(RoadShapeTest::consistent(roads.get()));
    const std::size_t after = roads->getTopoArcsSize();
    EXPECT_LT(after, layerBefore.size());
    std::set<std::uint64_t> kept;
    for (const TopoArc* arc : roads->getTopoArcs()) {
        EXPECT_EQ(layerBefore.count(arc->getSerial()), 1u) << "an arc that was not in the input";
        kept.insert(arc->getSerial());
    }
    for (const auto& arc : layerBefore) {
        if (kept.count(arc.first) == 0) {
            EXPECT_NE(arc.second, kMainRoadLayer) << "a main road arc was removed";
        }
    }
    // Nothing is left to remove.
    EXPECT_TRUE(processor.process());
    EXPECT_EQ(roads->getTopoArcsSize(), after);

    TopologyPtr copy = RoadShapeTest::liechtensteinRoads();
    // A fresh processor on a separately loaded topology, so nothing left over from the first run
    // can influence the comparison.
    RoadBackShapeProcessor other;
    configureFaces(other, copy.get(), 0x78);
    ASSERT_TRUE(other.process());
    EXPECT_EQ(RoadShapeTest::remainingArcs(*copy), RoadShapeTest::remainingArcs(*roads));
}

TEST(RoadBackShapeRealDataTest, LiechtensteinRingsAndRoadEndsKeepNamesJoined)
{
    TopologyPtr roads = RoadShapeTest::liechtensteinRoads();
    if (!roads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    // Degrees are kept by node serial so that a node can be compared with itself after the pass.
    std::map<std::uint64_t, std::size_t> degreeBefore;
    for (const Algorithm::TopoNode* node : roads->getTopoNodes())
        if (node != nullptr)
            degreeBefore[node->getSerial()] = node->getArcSpokeSize();
    const std::size_t before = roads->getTopoArcsSize();

    RoadBackShapeProcessor processor;
    configureFaces(processor, roads.get(), 0x60);
    ASSERT_TRUE(processor.process());
    EXPECT_LT(roads->getTopoArcsSize(), before);
    EXPECT_TRUE(RoadShapeTest::consistent(roads.get()));
    // Both arcs of every node that a removal left with two carry one name.
    std::size_t joined = 0;
    for (const Algorithm::TopoNode* node : roads->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 2)
            continue;
        const auto was = degreeBefore.find(node->getSerial());
        // Nodes that had two arcs from the start are skipped, since the input itself may change
        // names there. A node going from three arcs to two is checked.
        if (was == degreeBefore.end() || was->second == 2)
            continue;
        ++joined;
        EXPECT_EQ(node->getSpoke(0)->getNameID(), node->getSpoke(1)->getNameID())
            << "at " << node->getPoint().getX() << " " << node->getPoint().getY();
    }
    // Without at least one such node the name check would have tested nothing.
    EXPECT_GT(joined, 0u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
