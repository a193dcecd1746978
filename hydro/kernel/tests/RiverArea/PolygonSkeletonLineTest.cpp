// River areas replaced by their skeleton lines: what goes, what comes in,
// the identity the new arcs carry, and how areas form groups.

#include <HydroKernel/RiverArea/PolygonSkeletonLine.h>

#include <HydroKernel/Identity/RepairAfterSingleEntity.h>

#include "../RiverNet/RiverNetTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using RiverNetTest::Net;
using RiverNetTest::Path;

// A rectangular outline (arcs 0-3, ID 7, name 5) around two islands (4, 5),
// then the given extra paths (named 9, ID 30 + index).
Net psklNet(const std::vector<Path>& extra)
{
    // The outline must come first, then the islands, because the loop below assigns IDs and names
    // by index. Each island is one closed path, so it is a single arc.
    std::vector<Path> paths = {{{0, 0}, {100, 0}},
                               {{100, 0}, {100, 10}},
                               {{100, 10}, {0, 10}},
                               {{0, 10}, {0, 0}},
                               {{20, 3}, {30, 3}, {30, 7}, {20, 7}, {20, 3}},
                               {{60, 3}, {70, 3}, {70, 7}, {60, 7}, {60, 3}}};
    paths.insert(paths.end(), extra.begin(), extra.end());
    Net net = RiverNetTest::netOf(paths);
    for (std::size_t i = 0; i < net.arcs.size(); ++i) {
        // The islands get IDs 34 and 35 but share name 5 with the outline. An ID of 7 on a
        // skeleton arc therefore comes from the outline and not from an island. The first extra
        // path has index 6 and so gets ID 36.
        net.arcs[i]->setID(i < 4 ? 7 : 30 + static_cast<int>(i));
        net.arcs[i]->setNameID(i < 6 ? 5 : 9);
        // The flag starts at 0, so a flag of 1 found after a run was put there by the run.
        net.arcs[i]->setFlag(0);
    }
    net.topology->buildTopoPolygon();
    return net;
}

Algorithm::AlgorithmVectorT<int> psklIds(std::vector<int> flat)
{
    // The void names are passed as a flat list that is read two by two: {0, 0} is one pair.
    Algorithm::AlgorithmVectorT<int> out;
    for (int v : flat)
        out.push_back(v);
    return out;
}

TEST(PolygonSkeletonLineTest, AnOutlineWithIslandsBecomesNamedSkeletonArcs)
{
    Net net = psklNet({});
    PolygonSkeletonLine liner;
    liner.setTopology(net.topology.get());
    liner.setVoidNameIDs(psklIds({0, 0}));
    liner.findBoundaryIslandsAndProcess();
    // remaining() gives the indices of the input arcs still in the topology, so an empty set means
    // that all six were taken out.
    EXPECT_TRUE(net.remaining().empty()) << "outline and islands are gone";
    std::size_t count = 0;
    for (TopoArc* arc : net.topology->getTopoArcs()) {
        // The arc list can hold null slots, so arcs are counted one by one instead of taking the
        // list's size.
        if (arc == nullptr)
            continue;
        ++count;
        EXPECT_TRUE(Algorithm::TopologyUtil::isTopoArcFlag(arc, 1));
        EXPECT_EQ(arc->getLayerID(), 0);
        EXPECT_EQ(arc->getID(), 7);
        // The outline is the rectangle [0,100] x [0,10], so plain coordinate bounds are enough to
        // show that no skeleton vertex leaves the area.
        for (const auto& p : arc->getLineString()->getPoints()) {
            EXPECT_GE(p.getX(), 0.0);
            EXPECT_LE(p.getX(), 100.0);
            EXPECT_GE(p.getY(), 0.0);
            EXPECT_LE(p.getY(), 10.0);
        }
    }
    EXPECT_GT(count, 0u) << "skeleton arcs came in";
    // Stops the test here if the skeleton has no branches, since the name check that follows is
    // meant to cover them as well as the main line.
    ASSERT_GT(count, 2u) << "the fixture's skeleton has branches";
    for (TopoArc* arc : net.topology->getTopoArcs()) {
        if (arc != nullptr) {
            EXPECT_EQ(arc->getNameID(), 5) << "the outline's only name";
        }
    }
    // The two islands belong to the outline's area and add no group of their own.
    EXPECT_EQ(liner.getLastGroups().size(), 1u);
    EXPECT_EQ(liner.getEntityRepairer().getAngleEpsilon(), 1.57);
}

TEST(PolygonSkeletonLineTest, GroupsConfigurationAndRunsWithNothingToDo)
{
    struct PsklGroupCase {
        std::string name;
        std::vector<Path> extra;
        std::size_t groups;
    };
    // The first extra square shares the outline's corner (100,10) and nothing else, which is
    // enough to join the groups. The second starts at x = 200, 100 away from the outline, and
    // stays a group of its own.
    const std::vector<PsklGroupCase> cases = {
        {"a second area touching at one node: one group",
         {{{100, 10}, {110, 10}, {110, 20}, {100, 20}, {100, 10}}}, 1},
        {"a second area apart: two groups", {{{200, 0}, {210, 0}, {210, 10}, {200, 10}, {200, 0}}}, 2},
    };
    for (const PsklGroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        Net net = psklNet(c.extra);
        PolygonSkeletonLine liner;
        liner.setTopology(net.topology.get());
        // No void names are set here, so the grouping is tested without them.
        liner.findBoundaryIslandsAndProcess();
        EXPECT_EQ(liner.getLastGroups().size(), c.groups);
        EXPECT_TRUE(net.remaining().empty());
    }

    // No boundary island: nothing changes, the repairer is configured.
    Net tree = RiverNetTest::netOf({{{0, 0}, {10, 0}}, {{10, 0}, {20, 5}}});
    // Two arcs in a chain enclose no face, so the run below has no area to replace and must leave
    // both in place.
    tree.topology->buildTopoPolygon();
    PolygonSkeletonLine* liner = PolygonSkeletonLine::create();
    liner->findBoundaryIslandsAndProcess(); // no topology: nothing
    liner->setTopology(tree.topology.get());
    liner->setVoidNameIDs(psklIds({1, 0}));
    // The second list has an odd length: 0 and 3 form a pair and the 9 is left over. With (1, 0)
    // from the first call that makes two pairs, and first() yields (0, 3) although (1, 0) was
    // given earlier.
    liner->setVoidNameIDs(psklIds({0, 3, 9}));
    liner->findBoundaryIslandsAndProcess();
    EXPECT_EQ(tree.remaining().size(), 2u);
    EXPECT_EQ(liner->getEntityRepairer().getAngleEpsilon(), 1.57);
    EXPECT_EQ(liner->getVoidNamePairs().pairs().size(), 2u) << "both lists kept";
    EXPECT_EQ(liner->getEntityRepairer().getVoidNamePairs().first(), VoidNamePairs::Pair(0, 3));
    // Reset has to clear the repairer's copy of the void names too, or the next run would still
    // work with the old pairs.
    liner->reset();
    EXPECT_EQ(liner->getTopology(), nullptr);
    EXPECT_TRUE(liner->getEntityRepairer().getVoidNamePairs().empty());
    // destroy sets the caller's pointer to null, which the next check relies on.
    PolygonSkeletonLine::destroy(liner);
    EXPECT_EQ(liner, nullptr);
}

TEST(PolygonSkeletonLineTest, OneArcFacesBecomeSkeletonArcsAtOnce)
{
    // A closed lake outline of one arc, and a second one with a tail.
    Net net = RiverNetTest::netOf({{{0, 0}, {40, 0}, {40, 8}, {0, 8}, {0, 0}},
                                   {{100, 0}, {140, 0}, {140, 8}, {100, 8}, {100, 0}},
                                   {{90, -10}, {100, 0}}});
    net.topology->buildTopoPolygon();
    PolygonSkeletonLine liner;
    liner.getAllNetPolygonSingleString(); // no topology: nothing
    liner.setTopology(net.topology.get());
    liner.getAllNetPolygonSingleString();
    // The tail ends at (100,0), where the second outline starts and closes. That outline is
    // therefore still a single arc and qualifies like the first.
    EXPECT_EQ(net.remaining(), std::set<int>({2})) << "both outlines gone, the tail kept";
    std::size_t lake = 0, tailed = 0;
    for (TopoArc* arc : net.topology->getTopoArcs()) {
        // Skips empty slots and the kept tail, so only the new skeleton arcs reach the checks
        // below.
        if (arc == nullptr || arc == net.arcs[2])
            continue;
        // The lines are arcs of the topology now, not raw geometries.
        EXPECT_EQ(arc->getID(), -1);
        // Unlike findBoundaryIslandsAndProcess, this call leaves ID and name at -1 and does not
        // pass on the outline's identity.
        EXPECT_EQ(arc->getNameID(), -1);
        // The lake spans x from 0 to 40 and the tailed outline from 100 to 140, so x = 50 tells
        // their skeletons apart.
        const auto& first = arc->getLineString()->getPoints().front();
        (first.getX() < 50 ? lake : tailed) += 1;
        for (const auto& p : arc->getLineString()->getPoints()) {
            EXPECT_GE(p.getY(), 0.0);
            EXPECT_LE(p.getY(), 8.0);
        }
    }
    EXPECT_GT(lake, 0u);
    EXPECT_GT(tailed, 0u);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
