/*
 * Exercises a topology from outside: each test builds a small one from lines or squares, calls the
 * operation under test and checks what the getters report. Faces and islands exist only after
 * buildTopoPolygon, and a loose point gets its face from buildSimpleNodeTopo, so tests that need
 * both run them in that order. Much of the checking is about ownership and links: which arcs
 * survive their topology, which pointers are nulled, and whether a clone refers back to its
 * source. The log test also changes the working directory of the whole process and puts it back.
 */
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Envelope;
using Vel::Geometries::Point;

TEST(Topology, DefaultsAndClear)
{
    Topology topology;
    EXPECT_EQ(topology.getIntersectionEpsilon(), 1e-10);
    EXPECT_EQ(topology.getLinkArcStyle(), 3);
    EXPECT_EQ(topology.getTopoProcessType(), 31u);
    EXPECT_EQ(topology.getPrecision(), -1);
    EXPECT_EQ(topology.getFuzzyTolerance(), 0.0);
    EXPECT_EQ(topology.getRedundancyVertexTolerance(), 0.0);
    EXPECT_FALSE(topology.getTopoBuilded());
    EXPECT_FALSE(topology.getMemeoryLinkFIDs());
    EXPECT_FALSE(topology.getMainIDNormalize());
    EXPECT_FALSE(topology.getSplitArcCheckDuplicate());

    topology.setFuzzyTolerance(0.5);
    topology.setPrecision(3);
    // The scale is ten to the power of the precision: 3 gives 1000, and 2 in the clone test gives
    // 100.
    EXPECT_DOUBLE_EQ(topology.getPrecisionScale(), 1000.0);
    addSquare(topology, 0, 0, 10);
    topology.addIntersectArcInfo(1, 2, 3, 4);
    // With false the entities and the recorded intersections go but the parameters stay, so the
    // tolerance is still 0.5. With true the parameters also return to the defaults checked above.
    topology.clear(false);
    EXPECT_EQ(topology.getTopoArcsSize(), 0u);
    EXPECT_EQ(topology.getTopoNodesSize(), 0u);
    EXPECT_TRUE(topology.getIntersectArcInfos().empty());
    EXPECT_EQ(topology.getFuzzyTolerance(), 0.5);
    topology.clear(true);
    EXPECT_EQ(topology.getFuzzyTolerance(), 0.0);
    EXPECT_EQ(topology.getPrecision(), -1);
}

TEST(Topology, SearchesCountTouchingRectangles)
{
    Topology topology;
    addLine(topology, {{0, 0}, {10, 0}, {10, 10}});
    // The window meets the arc's rectangle only in the corner (10, 10), and shared borders count
    // as a hit. Moving the window off by 0.001 loses it.
    EXPECT_EQ(topology.searchTopoArcs(Envelope(10, 10, 20, 20)).size(), 1u);
    EXPECT_EQ(topology.searchTopoArcs(Envelope(10.001, 10.001, 20, 20)).size(), 0u);
    // The tolerance is half the side of a square window, not a radius: the node at (0, 0) lies
    // about 0.707 away, yet the window from 0 to 1 touches it. With 0.49 the window starts at 0.01
    // and misses.
    EXPECT_EQ(topology.findTopoNode(Point(0.5, 0.5), 0.5).size(), 1u);
    EXPECT_EQ(topology.findTopoNode(Point(0.5, 0.5), 0.49).size(), 0u);
    EXPECT_EQ(topology.getSurburbanTopoArcs().size(), 1u);
}

TEST(Topology, ArcFieldsBesideTheIndexRectangleSurviveItsUpkeep)
{
    // The index rectangle lends its padding to the flags and ids behind it:
    // entering the index, leaving it and searching it must leave them as
    // they were, for the arcs that stay and for the one that leaves.
    Topology topology;
    TopoArc* arcs[3] = {addLine(topology, {{0, 0}, {10, 0}}, 7, 3, 11),
                        addLine(topology, {{0, 5}, {10, 5}}, 8, 4, 12),
                        addLine(topology, {{0, 9}, {10, 9}}, 9, 5, 13)};
    // The first two patterns are complements, so between them each bit is tested both set and
    // clear; the third sets all eight.
    const unsigned char flags[3] = {0xA5, 0x5A, 0xFF};
    const SearchFlag searches[3] = {SearchFlag_Pending, SearchFlag_LeftDone, SearchFlag_BothDone};
    for (int k = 0; k < 3; ++k) {
        arcs[k]->setFlag(flags[k]);
        arcs[k]->setSearchFlag(searches[k]);
    }
    auto expectFields = [&](int k) {
        EXPECT_EQ(arcs[k]->getFlag(), flags[k]) << k;
        EXPECT_EQ(arcs[k]->getSearchFlag(), searches[k]) << k;
        EXPECT_EQ(arcs[k]->getID(), 7 + k) << k;
        EXPECT_EQ(arcs[k]->getLayerID(), 3 + k) << k;
        EXPECT_EQ(arcs[k]->getNameID(), 11 + k) << k;
    };
    EXPECT_EQ(topology.searchTopoArcs(Envelope(0, 0, 10, 10)).size(), 3u);
    for (int k = 0; k < 3; ++k)
        expectFields(k);
    // The removal works on a separate pointer variable, so arcs[1] still names the arc for the
    // field check and for destroying it, whatever the call does with its argument.
    TopoArc* leaving = arcs[1];
    ASSERT_TRUE(topology.remove_delete_Arc(leaving, true, false));
    expectFields(1);
    EXPECT_EQ(topology.searchTopoArcs(Envelope(0, 0, 10, 10)).size(), 2u);
    expectFields(0);
    expectFields(2);
    // The removal took the arc out of the topology without freeing it, so the test has to destroy
    // it.
    TopoArc::destroyArc(arcs[1]);
}

TEST(Topology, BufferedArcSearchAndNodeTestAnswerAsTheListSearches)
{
    // A 6 x 6 grid of squares: windows over arcs, over nodes, between both
    // and outside everything.
    Topology topology;
    // Seven grid lines each way, six unit arcs on each, give 84 arcs. The second line of each pass
    // is the first with x and y swapped.
    for (int j = 0; j <= 6; ++j)
        for (int i = 0; i < 6; ++i) {
            addLine(topology, {{i * 1.0, j * 1.0}, {i + 1.0, j * 1.0}});
            addLine(topology, {{j * 1.0, i * 1.0}, {j * 1.0, i + 1.0}});
        }
    topology.dealNodeArcTopology(kStepsAll);
    TopoArc* marker = topology.getTopoArc(0);
    for (int k = 0; k < 200; ++k) {
        // The window centres run from (-1, 7.5) down to about (7.7, -0.68), crossing the grid from
        // beyond its upper left to beyond its lower right. Half sizes cycle from 0.01 to 0.028,
        // far below the cell size of 1, so many windows hold nothing.
        const double x = -1.0 + 0.0437 * k;
        const double y = 7.5 - 0.0411 * k;
        const double half = 0.01 + 0.003 * (k % 7);
        const Envelope window(x - half, y - half, x + half, y + half);
        const AlgorithmVectorT<TopoArc*> listed = topology.searchTopoArcs(window);
        // Appended behind what the buffer holds, in the same order.
        std::vector<TopoArc*> buffered(1, marker);
        topology.searchTopoArcs(window, buffered);
        ASSERT_EQ(buffered.size(), listed.size() + 1) << k;
        EXPECT_EQ(buffered.front(), marker);
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(buffered[i + 1], listed[i]) << k;
        EXPECT_EQ(topology.hasTopoNodeIn(window), !topology.searchTopoNodes(window).empty()) << k;
    }
    // A window of no size still finds the node it lies on, while one inside a cell finds none.
    EXPECT_TRUE(topology.hasTopoNodeIn(Envelope(3, 3, 3, 3)));
    EXPECT_FALSE(topology.hasTopoNodeIn(Envelope(3.5, 3.5, 3.6, 3.6)));
}

TEST(Topology, ArcsMadeInThePoolMayOutliveTheTopology)
{
    std::unique_ptr<Topology> topology(new Topology());
    EXPECT_EQ(topology->createArcInPool(nullptr), nullptr);
    Vel::Geometries::LineString* single = line({{1, 1}});
    EXPECT_EQ(topology->createArcInPool(single), nullptr);
    // A line of one point makes no arc, and the refused line stays with the caller, who must
    // destroy it.
    Vel::Geometries::GeometryFactory::destoryGeometry(single);
    TopoArc* dropped = topology->createArcInPool(line({{0, 0}, {1, 0}}));
    TopoArc* kept = topology->createArcInPool(line({{0, 0}, {2, 3}}));
    ASSERT_NE(dropped, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_LT(dropped->getSerial(), kept->getSerial());
    EXPECT_EQ(kept->getStartNode(), nullptr);
    TopoArc::destroyArc(dropped);
    // One pool arc is already destroyed and the other still alive when the topology goes. The
    // reads after this need the arc and its line to be intact without it.
    topology.reset();
    EXPECT_EQ(kept->getPointsCount(), 2u);
    EXPECT_EQ(kept->getEndPoint().getY(), 3.0);
    TopoArc::destroyArc(kept);
}

TEST(Topology, CloneCopiesEveryEntityAndParameter)
{
    Topology topology;
    topology.setSplitArcCheckDuplicate(true);
    topology.setDuplicateArcTolerance(0.25);
    topology.setPrecision(2);
    addSquare(topology, 0, 0, 10);
    addSquare(topology, 2, 2, 2);
    bool existed = false;
    // The point lies inside the big square but outside the small one, which spans 2 to 4. Its face
    // is therefore the one holding the small square as an island.
    SimpleTopoNode* point = topology.insertSimpleNode(Point(5, 5), existed, 0, 1, 1);
    point->getCommonFIDs().push_back(1);
    point->getCommonFIDs().push_back(2);
    topology.buildTopoPolygon();
    topology.buildSimpleNodeTopo();

    std::unique_ptr<Topology> copy(topology.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getSplitArcCheckDuplicate());
    EXPECT_EQ(copy->getDuplicateArcTolerance(), 0.25);
    EXPECT_EQ(copy->getPrecision(), 2);
    EXPECT_DOUBLE_EQ(copy->getPrecisionScale(), 100.0);
    EXPECT_TRUE(copy->getTopoBuilded());
    ASSERT_EQ(copy->getTopoArcsSize(), topology.getTopoArcsSize());
    ASSERT_EQ(copy->getTopoNodesSize(), topology.getTopoNodesSize());
    ASSERT_EQ(copy->getNetPolygonsSize(), topology.getNetPolygonsSize());
    ASSERT_EQ(copy->getIslandPolygonsSize(), topology.getIslandPolygonsSize());
    ASSERT_EQ(copy->getSimpleTopoNodes().size(), 1u);

    // Nothing of the copy points into the source.
    std::set<const void*> source;
    for (TopoArc* a : topology.getTopoArcs())
        source.insert(a);
    for (TopoNode* n : topology.getTopoNodes())
        source.insert(n);
    for (NetPolygon* p : topology.getNetPolygons())
        source.insert(p);
    for (std::size_t i = 0; i < copy->getTopoArcsSize(); ++i) {
        const TopoArc* a = copy->getTopoArc(i);
        const TopoArc* original = topology.getTopoArc(i);
        EXPECT_EQ(source.count(a), 0u);
        EXPECT_EQ(source.count(a->getStartNode()), 0u);
        EXPECT_EQ(source.count(a->getLeftPolygon()), 0u);
        EXPECT_EQ(source.count(a->getRightPolygon()), 0u);
        // Pointers of the two topologies can't be compared, so the test only asks that a side
        // without a face in the source has none in the copy. Arcs are paired by index, which
        // relies on the clone keeping their order.
        EXPECT_EQ(a->getLeftPolygon() == nullptr, original->getLeftPolygon() == nullptr);
        EXPECT_EQ(a->getRightPolygon() == nullptr, original->getRightPolygon() == nullptr);
    }
    for (TopoNode* n : copy->getTopoNodes())
        for (TopoArc* spoke : n->getArcSpokes())
            EXPECT_EQ(source.count(spoke), 0u);
    const SimpleTopoNode* copiedPoint = copy->getSimpleTopoNodes()[0];
    // The source point carries the FIDs 1 and 2, but its copy is expected to have none.
    EXPECT_TRUE(copiedPoint->getCommonFIDs().empty());
    ASSERT_NE(copiedPoint->getRelatePolygon(), nullptr);
    EXPECT_EQ(source.count(copiedPoint->getRelatePolygon()), 0u);
    EXPECT_EQ(copiedPoint->getRelatePolygon()->getIslandPolygonSize(), 1u);
    // The copy stands on its own.
    copy->buildTopoPolygon();
    // Building again replaces the copied faces instead of adding to them, so there are still two.
    EXPECT_EQ(copy->getNetPolygonsSize(), 2u);
}

TEST(Topology, CloneOfAnInconsistentTopologyFailsCleanly)
{
    Topology topology;
    TopoArc* arc = addLine(topology, {{0, 0}, {1, 0}});
    // This node belongs to no topology, so the clone has no copied node to link the arc to and
    // returns null as a whole.
    TopoNode stray(Point(5, 5), -1);
    TopoNode* linked = arc->getStartNode();
    arc->setStartNode(&stray);
    EXPECT_EQ(topology.clone(), nullptr);
    // The link must be put back: the clone below needs it, and the stray node is destroyed before
    // the topology, whose arc would otherwise point to a dead node.
    arc->setStartNode(linked);
    Topology* copy = topology.clone();
    ASSERT_NE(copy, nullptr);
    Topology::destroyTopology(copy);
    // Destroying also nulls the caller's pointer.
    EXPECT_EQ(copy, nullptr);
}

TEST(Topology, ClearingNodesOrPolygonsLeavesNoDanglingLinks)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    bool existed = false;
    SimpleTopoNode* point = topology.insertSimpleNode(Point(5, 5), existed, 0, 1, 1);
    topology.buildTopoPolygon();
    topology.buildSimpleNodeTopo();
    // Without a face here, the null check after the clearing would prove nothing.
    ASSERT_NE(point->getRelatePolygon(), nullptr);
    topology.clearNodeArcPolygons(false, true, false);
    EXPECT_EQ(point->getRelatePolygon(), nullptr);
    for (TopoArc* arc : topology.getTopoArcs()) {
        EXPECT_EQ(arc->getStartNode(), nullptr);
        EXPECT_EQ(arc->getLeftPolygon(), nullptr);
    }
    EXPECT_FALSE(topology.getTopoBuilded());
}

TEST(Topology, ProgressLogIsWrittenToTheWorkingFolderOnlyWhenAsked)
{
    char folder[] = "/tmp/topologXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // The log is opened by bare name, so the process moves to a fresh folder where no older log
    // can be found.
    ASSERT_EQ(chdir(folder), 0);

    // The quiet build has to come first, as the logging one leaves a file that would spoil the
    // check for none.
    Topology quiet;
    addSquare(quiet, 0, 0, 1);
    quiet.buildTopoPolygon();
    std::FILE* none = std::fopen("topolog.txt", "r");
    EXPECT_EQ(none, nullptr);
    if (none != nullptr)
        std::fclose(none);

    Topology topology;
    topology.setWriteLog(true);
    addSquare(topology, 0, 0, 1);
    topology.buildTopoPolygon();
    std::string text;
    if (std::FILE* file = std::fopen("topolog.txt", "r")) {
        char buffer[512];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    // The file goes first because rmdir only removes an empty folder. Cleaning up before the text
    // is checked means a failed assertion below leaves neither the folder nor the changed
    // directory behind.
    std::remove("topolog.txt");
    EXPECT_EQ(chdir(previous), 0);
    rmdir(folder);

    const std::string begin = "buildTopoPolygon() begin:\n";
    const std::string end = "buildTopoPolygon() end:\n";
    // Guards the substr calls: with a text shorter than the end mark, the unsigned subtraction
    // would wrap and substr would throw.
    ASSERT_GE(text.size(), begin.size() + end.size());
    EXPECT_EQ(text.substr(0, begin.size()), begin);
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_NE(text.find("topoArcID:(-1,-1),firstNode:("), std::string::npos);
}
