// The mesh density selection on the Liechtenstein roads: the main roads
// (primary to tertiary) on the restricting layer, names as name IDs.

#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>
#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "RoadShapeRealData.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RoadShapeTest::kMainRoadLayer;
using RoadShapeTest::TopologyPtr;

// Holds the name besides the line and layer, because the pass may name unnamed arcs and the test
// has to know which ones started without a name.
struct MeshArcState {
    int layer;
    int name;
    std::vector<double> line;
};

// Flattens each line to x, y, x, y, so (1, 2), (3, 4) becomes 1, 2, 3, 4. Lines are later compared
// exactly, without a tolerance.
std::map<std::uint64_t, MeshArcState> meshArcStates(Algorithm::Topology& topology)
{
    std::map<std::uint64_t, MeshArcState> out;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        std::vector<double> line;
        for (const Geometries::Point& p : arc->getLineString()->getPoints()) {
            line.push_back(p.getX());
            line.push_back(p.getY());
        }
        out[arc->getSerial()] = {arc->getLayerID(), arc->getNameID(), line};
    }
    return out;
}

// Called again after reset() and for the second build, so that all runs of one mode have equal
// settings.
void configureMeshes(RoadMeshDensitySelect& select, Algorithm::Topology* topology, std::uint64_t control)
{
    select.setLineTopology(topology);
    select.addRestrictLayerID(kMainRoadLayer);
    select.setMeshDensity(0.05);
    select.setEndStrokeControlType(control);
}

TEST(RoadMeshDensityRealDataTest, LiechtensteinMeshes)
{
    const struct {
        const char* name;
        std::uint64_t control;
    } modes[] = {{"name mode", 0}, {"chain mode", RoadMeshDensitySelect::kChainMode}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        TopologyPtr roads = RoadShapeTest::liechtensteinRoads();
        // The skip returns from the whole test, so missing data in the first mode also ends the
        // second. Each mode loads its own roads, because the selection changes them in place.
        if (!roads)
            GTEST_SKIP() << "the Liechtenstein roads are not available";
        const std::map<std::uint64_t, MeshArcState> before = meshArcStates(*roads);
        std::map<std::uint64_t, std::size_t> degreeBefore;
        // Recorded before the selection runs; the two later scans of the nodes use it to tell
        // junctions that a removal reduced from nodes that had two arcs already.
        for (const TopoNode* node : roads->getTopoNodes())
            degreeBefore[node->getSerial()] = node->getArcSpokeSize();
        const std::size_t facesBefore = roads->getNetPolygonsSize();

        RoadMeshDensitySelect select;
        configureMeshes(select, roads.get(), mode.control);
        ASSERT_TRUE(select.process());

        EXPECT_TRUE(RoadShapeTest::consistent(roads.get()));

        // What is left is input arcs with their lines; in name mode no main
        // road lost an arc.
        const std::map<std::uint64_t, MeshArcState> after = meshArcStates(*roads);
        for (const auto& arc : after) {
            const auto was = before.find(arc.first);
            ASSERT_NE(was, before.end()) << "an arc the input did not hold";
            EXPECT_EQ(arc.second.line, was->second.line);
        }
        std::size_t removed = 0;
        for (const auto& arc : before) {
            if (after.count(arc.first) != 0)
                continue;
            ++removed;
            // Only name mode is held to keeping the main roads whole. In chain mode a removed arc
            // counts towards the total, whatever its layer.
            if (mode.control == 0) {
                EXPECT_NE(arc.second.layer, kMainRoadLayer) << "a main road arc was removed";
            }
        }
        EXPECT_GT(removed, 0u);
        // Thinning has to merge or open faces, not just drop dead ends that leave the face count
        // alone.
        EXPECT_LT(roads->getNetPolygonsSize(), facesBefore);

        // Where a removal left a junction with two arcs, they carry one name.
        std::size_t madePseudo = 0;
        for (const TopoNode* node : roads->getTopoNodes()) {
            const auto was = degreeBefore.find(node->getSerial());
            // Keeps nodes that went from three or more arcs to exactly two. A node with two arcs
            // before and after is passed over, as its names may differ in the input.
            if (was == degreeBefore.end() || was->second < 3 || node->getArcSpokeSize() != 2)
                continue;
            ++madePseudo;
            EXPECT_EQ(node->getArcSpokes()[0]->getNameID(), node->getArcSpokes()[1]->getNameID())
                << "at (" << node->getPoint().getX() << ", " << node->getPoint().getY() << ")";
        }
        EXPECT_GT(madePseudo, 0u);
        // An unnamed arc takes a name only on a road a removal joined: on a
        // chain through such a node.
        RoadArcSet joined;
        for (TopoNode* node : roads->getTopoNodes()) {
            const auto was = degreeBefore.find(node->getSerial());
            // The same condition as in the scan above, so the chains are gathered from the very
            // nodes whose names were compared. One spoke is enough to start from, as both of its
            // end nodes are handed over; the set collects the chains of all such nodes.
            if (was != degreeBefore.end() && was->second >= 3 && node->getArcSpokeSize() == 2)
                collectPseudoNodeChain(node->getSpoke(0), node->getSpoke(0)->getStartNode(),
                                       node->getSpoke(0)->getEndNode(), joined);
        }
        for (TopoArc* arc : roads->getTopoArcs()) {
            // The name -1 means unnamed. An arc going from -1 to 12 has to be in the joined set,
            // while arcs still at -1 and arcs named in the input are not examined.
            if (before.at(arc->getSerial()).name == -1 && arc->getNameID() != -1) {
                EXPECT_EQ(joined.count(arc), 1u) << "an unnamed arc off the joined roads took a name";
            }
        }

        // Nothing is left to thin; a second build gives the same result.
        const std::size_t arcs = roads->getTopoArcsSize();
        // The settings are given anew after reset(), in that order, so the repeated run thins by
        // the same density and control as the first.
        select.reset();
        configureMeshes(select, roads.get(), mode.control);
        ASSERT_TRUE(select.process());
        // The repeated run works on the already thinned roads, so an equal count shows that one
        // pass reaches a stable result.
        EXPECT_EQ(roads->getTopoArcsSize(), arcs);
        TopologyPtr copy = RoadShapeTest::liechtensteinRoads();
        RoadMeshDensitySelect other;
        configureMeshes(other, copy.get(), mode.control);
        ASSERT_TRUE(other.process());
        // Compares the arcs that remain, not just their number, so a run that removed as many but
        // different arcs would fail.
        EXPECT_EQ(RoadShapeTest::remainingArcs(*copy), RoadShapeTest::remainingArcs(*roads));
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
