#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>

#include "topology/TopologyUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;

namespace {

bool listed(const AlgorithmVectorT<NetPolygon*>& faces, const NetPolygon* face)
{
    return std::find(faces.begin(), faces.end(), face) != faces.end();
}

// Links an arc that was added to a built topology and repairs the faces
// round it, as a kernel does after placing an arc itself.
TopoUpdateInfo insertPrepared(Topology& topology, TopoArc* arc)
{
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(arc);
    AlgorithmVectorT<TopoNode*> nodes = TopologyUtil::getNodesFromArcs(arcs);
    TopoUpdateInfo info;
    topology.updateInsertPreparedArc(arcs, nodes, info);
    return info;
}

} // namespace

TEST(TopologyFaceRepair, DiagonalSplitsASquareFaceOfAGrid)
{
    Topology topology;
    addGrid(topology, 2, 2, 10);
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 4u);
    NetPolygon* square = faceAt(topology, 5, 5);
    NetPolygon* neighbour = faceAt(topology, 15, 5);
    ASSERT_NE(square, nullptr);

    TopoArc* diagonal = addLine(topology, {{0, 0}, {10, 10}});
    TopoUpdateInfo info = insertPrepared(topology, diagonal);

    ASSERT_EQ(info.removedNetPolygons->size(), 1u);
    EXPECT_EQ((*info.removedNetPolygons)[0], square);
    ASSERT_EQ(info.addedNetPolygons->size(), 2u);
    ASSERT_EQ(info.addedArcs->size(), 1u);
    EXPECT_EQ((*info.addedArcs)[0], diagonal);
    NetPolygon* a = (*info.addedNetPolygons)[0];
    NetPolygon* b = (*info.addedNetPolygons)[1];
    EXPECT_EQ(a->getArcsSize(), 3u);
    EXPECT_EQ(b->getArcsSize(), 3u);
    EXPECT_TRUE((diagonal->getLeftPolygon() == a && diagonal->getRightPolygon() == b) ||
                (diagonal->getLeftPolygon() == b && diagonal->getRightPolygon() == a));
    EXPECT_EQ(diagonal->getSearchFlag(), SearchFlag_BothDone);
    EXPECT_NEAR(a->getPolygon()->getAera() + b->getPolygon()->getAera(), 100.0, 1e-9);

    EXPECT_FALSE(listed(topology.getNetPolygons(), square));
    EXPECT_TRUE(listed(topology.getNetPolygons(), neighbour));
    // Every arc of the triangles names its triangle; nothing names the old face.
    for (TopoArc* arc : topology.getTopoArcs()) {
        EXPECT_NE(arc->getLeftPolygon(), square);
        EXPECT_NE(arc->getRightPolygon(), square);
        EXPECT_EQ(arc->getSearchFlag(), SearchFlag_BothDone);
    }
    // The neighbours keep their faces.
    EXPECT_EQ(neighbour->getArcsSize(), 4u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 5u);
    topology.updateArcPostProcess(info);
}

TEST(TopologyFaceRepair, DangleIntoAFaceLeavesTheFaces)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    topology.buildTopoPolygon();
    NetPolygon* face = topology.getNetPolygon(0);
    TopoArc* dangle = addLine(topology, {{0, 0}, {5, 5}});
    TopoUpdateInfo info = insertPrepared(topology, dangle);
    EXPECT_TRUE(info.removedNetPolygons->empty());
    EXPECT_TRUE(info.addedNetPolygons->empty());
    EXPECT_EQ(dangle->getLeftPolygon(), face);
    EXPECT_EQ(dangle->getRightPolygon(), face);
    EXPECT_EQ(dangle->getSearchFlag(), SearchFlag_BothDone);
    EXPECT_EQ(topology.getNetPolygonsSize(), 1u);
    topology.updateArcPostProcess(info);
}

TEST(TopologyFaceRepair, ClosedArcInsideAFaceTakesTheIslandsItEncloses)
{
    Topology topology;
    addSquare(topology, 0, 0, 100);
    addSquare(topology, 40, 40, 10);
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 2u);
    ASSERT_EQ(topology.getIslandPolygonsSize(), 2u);
    NetPolygon* big = topology.getNetPolygon(0)->getEnvelope().getMaxX() == 100 ? topology.getNetPolygon(0)
                                                                                : topology.getNetPolygon(1);
    ASSERT_EQ(big->getIslandPolygonSize(), 1u);
    IslandPolygon* small = big->getIslandPolygon(0);

    TopoArc* ring = addLine(topology, {{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}});
    TopoUpdateInfo info = insertPrepared(topology, ring);

    ASSERT_EQ(info.addedNetPolygons->size(), 1u);
    ASSERT_EQ(info.addedIslandPolygons->size(), 1u);
    EXPECT_TRUE(info.removedNetPolygons->empty());
    NetPolygon* inside = (*info.addedNetPolygons)[0];
    IslandPolygon* outline = (*info.addedIslandPolygons)[0];
    EXPECT_EQ(outline->getOuterPolygon(), big);
    EXPECT_TRUE(big->containIslandPolygon(outline));
    // The small square now lies in the new face, and its outer arcs say so.
    EXPECT_EQ(small->getOuterPolygon(), inside);
    EXPECT_TRUE(inside->containIslandPolygon(small));
    for (TopoArc* arc : small->getTopoArcs())
        EXPECT_TRUE(arc->getLeftPolygon() == inside || arc->getRightPolygon() == inside);
    EXPECT_EQ(ring->getSearchFlag(), SearchFlag_BothDone);
    EXPECT_EQ(topology.getNetPolygonsSize(), 3u);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 3u);
    topology.updateArcPostProcess(info);
}

// A diamond ring closed inside a square face that holds a grid of small
// square islands: the islands inside the diamond move into the new face,
// those only inside its envelope (the diamond's corners) stay. The same
// outcome, island order included, whether the face has few islands or many
// (then the candidates are looked up through the island index).
TEST(TopologyFaceRepair, ClosedArcTakesTheEnclosedIslandsOfAFaceWithFewOrManyIslands)
{
    struct Case {
        const char* name;
        double step; // spacing of the island grid
        int perSide;
    };
    const Case cases[] = {{"few islands", 23, 4}, {"many islands", 9, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        addSquare(topology, 0, 0, 100);
        // Squares of side 2; none straddles the diamond |x-50| + |y-50| = 30.
        auto l1 = [](double x, double y) { return std::fabs(x - 50) + std::fabs(y - 50); };
        std::vector<std::pair<double, double> > corners;
        for (int i = 0; i < c.perSide; ++i) {
            for (int j = 0; j < c.perSide; ++j) {
                const double x = 7 + c.step * i;
                const double y = 7 + c.step * j;
                const double near = std::min({l1(x, y), l1(x + 2, y), l1(x, y + 2), l1(x + 2, y + 2)});
                const double far = std::max({l1(x, y), l1(x + 2, y), l1(x, y + 2), l1(x + 2, y + 2)});
                if ((near > 30.5 || far < 29.5) && !(x <= 50 && 50 <= x + 2) && !(y <= 50 && 50 <= y + 2)) {
                    addSquare(topology, x, y, 2);
                    corners.push_back({x, y});
                }
            }
        }
        topology.buildTopoPolygon();
        NetPolygon* big = faceAt(topology, 1, 1);
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(big->getIslandPolygonSize(), corners.size());
        const std::vector<IslandPolygon*> before(big->getIslandPolygons().begin(), big->getIslandPolygons().end());
        auto enclosed = [&](const IslandPolygon* island) {
            const Vel::Geometries::Envelope& e = island->getEnvelope();
            return l1(e.getMinX(), e.getMinY()) < 30 && l1(e.getMaxX(), e.getMaxY()) < 30 &&
                   l1(e.getMinX(), e.getMaxY()) < 30 && l1(e.getMaxX(), e.getMinY()) < 30;
        };
        std::vector<IslandPolygon*> moved;
        std::vector<IslandPolygon*> kept;
        std::size_t inEnvelopeOnly = 0;
        for (IslandPolygon* island : before) {
            (enclosed(island) ? moved : kept).push_back(island);
            if (!enclosed(island) && island->getEnvelope().intersect(Vel::Geometries::Envelope(20, 20, 80, 80)))
                ++inEnvelopeOnly;
        }
        ASSERT_GE(moved.size(), 2u);
        ASSERT_GE(inEnvelopeOnly, 1u);
        ASSERT_EQ(before.size() > 32, std::string(c.name) == "many islands");

        TopoArc* ring = addLine(topology, {{50, 20}, {80, 50}, {50, 80}, {20, 50}, {50, 20}});
        TopoUpdateInfo info = insertPrepared(topology, ring);

        ASSERT_EQ(info.addedNetPolygons->size(), 1u);
        ASSERT_EQ(info.addedIslandPolygons->size(), 1u);
        NetPolygon* inside = (*info.addedNetPolygons)[0];
        IslandPolygon* outline = (*info.addedIslandPolygons)[0];
        // The new face lists the islands it took from the last of the old
        // list back to the first; the square keeps the rest in order, then
        // the diamond's outline.
        const std::vector<IslandPolygon*> taken(inside->getIslandPolygons().begin(),
                                                inside->getIslandPolygons().end());
        EXPECT_EQ(taken, std::vector<IslandPolygon*>(moved.rbegin(), moved.rend()));
        kept.push_back(outline);
        const std::vector<IslandPolygon*> left(big->getIslandPolygons().begin(), big->getIslandPolygons().end());
        EXPECT_EQ(left, kept);
        for (IslandPolygon* island : moved) {
            EXPECT_EQ(island->getOuterPolygon(), inside);
            for (TopoArc* arc : island->getTopoArcs())
                EXPECT_TRUE(arc->getLeftPolygon() == inside || arc->getRightPolygon() == inside);
        }
        for (IslandPolygon* island : kept)
            EXPECT_EQ(island->getOuterPolygon(), big);
        EXPECT_EQ(topology.getIslandPolygonsSize(), before.size() + 2);
        topology.updateArcPostProcess(info);
    }
}

// A face whose arc list lacks two of its sides cannot be split in two by
// a diagonal. Either the walk round the far side finds no ring (the arc it
// needs was used up by the near side), or it comes back round the near
// side. Either way the split is undone, so that no new face lies over the
// old one, and the error line is printed.
TEST(TopologyFaceRepair, FailedSplitIsRolledBack)
{
    struct Case {
        const char* name;
        int missing[2];      // sides left out of the face's list: 0 bottom, 1 right, 2 top, 3 left
        int walkedOnce;      // a side marked as walked on one side already, or -1
    };
    const Case cases[] = {{"far side finds no ring", {1, 3}, 3}, {"far side repeats the near side", {2, 3}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        TopoArc* sides[4] = {addLine(topology, {{0, 0}, {10, 0}}), addLine(topology, {{10, 0}, {10, 10}}),
                             addLine(topology, {{10, 10}, {0, 10}}), addLine(topology, {{0, 10}, {0, 0}})};
        topology.buildTopoPolygon();
        NetPolygon* face = topology.getNetPolygon(0);
        ASSERT_NE(face->getPolygon(), nullptr); // the square stays cached
        face->removeArc(sides[c.missing[0]]);
        face->removeArc(sides[c.missing[1]]);
        if (c.walkedOnce >= 0)
            sides[c.walkedOnce]->setSearchFlag(SearchFlag_RightDone);

        TopoArc* diagonal = addLine(topology, {{0, 0}, {10, 10}});
        testing::internal::CaptureStdout();
        TopoUpdateInfo info = insertPrepared(topology, diagonal);
        const std::string printed = testing::internal::GetCapturedStdout();

        // The failed split is rolled back silently: the library prints nothing.
        EXPECT_TRUE(printed.empty()) << printed;
        EXPECT_TRUE(info.addedNetPolygons->empty());
        EXPECT_TRUE(info.removedNetPolygons->empty());
        ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
        EXPECT_EQ(topology.getNetPolygon(0), face);
        // The old face is still found through the index, and the sides are back.
        EXPECT_TRUE(listed(topology.searchNetPolygons(face->getEnvelope()), face));
        EXPECT_EQ(diagonal->getLeftPolygon(), face);
        EXPECT_EQ(diagonal->getRightPolygon(), face);
        for (TopoArc* side : sides) {
            EXPECT_TRUE(side->getLeftPolygon() == face || side->getRightPolygon() == face);
            EXPECT_TRUE(side->getLeftPolygon() == nullptr || side->getRightPolygon() == nullptr);
        }
        topology.updateArcPostProcess(info);
    }
}
