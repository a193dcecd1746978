#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Envelope;
using Vel::Geometries::Point;

TEST(TopologyRemoval, RemovingTheOnlyArcOfANodeDeletesTheNode)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{0, 0}, {10, 0}});
    TopoArc* b = addLine(topology, {{10, 0}, {10, 10}});
    TopoNode* shared = a->getEndNode();
    topology.removeArcFromNodeSpoke(a);
    EXPECT_EQ(a->getStartNode(), nullptr);
    EXPECT_EQ(a->getEndNode(), shared);
    EXPECT_EQ(shared->getArcSpokeSize(), 1u);
    EXPECT_EQ(topology.getTopoNodesSize(), 2u);
    EXPECT_TRUE(topology.findTopoNode(Point(0, 0), 0).empty());
    EXPECT_TRUE(topology.remove_delete_Arc(a, false, true));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);
    EXPECT_EQ(topology.searchTopoArcs(Envelope(0, 0, 5, 0)).size(), 0u);
    EXPECT_EQ(b->getStartNode(), shared);
}

TEST(TopologyRemoval, RemoveNeedDeleteArcWithEmptySetChangesNothing)
{
    Topology topology;
    addLine(topology, {{0, 0}, {1, 0}});
    AlgorithmVectorT<TopoArc*> list = topology.getTopoArcs();
    topology.removeNeedDeleteArc(TopoSerialSet<TopoArc>(), list, true);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);
}

TEST(TopologyRemoval, PostProcessDeletesRemovedEntitiesOnce)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    TopoArc* extra = addLine(topology, {{20, 0}, {30, 0}});
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    NetPolygon* face = topology.getNetPolygon(0);

    TopoUpdateInfo info;
    topology.removeArcFromNodeSpoke(extra);
    info.removedArcs->push_back(extra);
    info.removedArcs->push_back(extra); // listed twice: deleted once
    info.removedNetPolygons->push_back(face);
    TopoUpdateInfo copy(info);
    EXPECT_EQ(copy.removedArcs->size(), 2u);
    topology.updateArcPostProcess(info);
    EXPECT_EQ(topology.getTopoArcsSize(), 4u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 0u);
    EXPECT_TRUE(topology.searchNetPolygons(Envelope(0, 0, 10, 10)).empty());
    EXPECT_EQ((*info.removedArcs)[0], nullptr);
    EXPECT_EQ((*info.removedArcs)[1], nullptr);
    EXPECT_EQ((*info.removedNetPolygons)[0], nullptr);
    topology.updateArcPostProcess(info);
    EXPECT_EQ(topology.getTopoArcsSize(), 4u);
}

TEST(TopologyRemoval, RemovedArcLeavesItsFacesAndIsland)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    topology.buildTopoPolygon();
    TopoArc* arc = topology.getTopoArc(0);
    NetPolygon* face = arc->getLeftPolygon() != nullptr ? arc->getLeftPolygon() : arc->getRightPolygon();
    ASSERT_NE(face, nullptr);
    IslandPolygon* island = topology.getIslandPolygon(0);
    EXPECT_TRUE(topology.maintainArcTopologyAfterRemoveArc(arc));
    EXPECT_FALSE(face->containArc(arc));
    EXPECT_FALSE(island->containArc(arc));
    EXPECT_EQ(face->getArcsSize(), 3u);
}

TEST(TopologyRemoval, ReplacingAnArcByPiecesUpdatesFaceAndIsland)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    topology.buildTopoPolygon();
    TopoArc* bottom = nullptr;
    for (TopoArc* a : topology.getTopoArcs())
        if (a->getEnvelope().getMaxY() == 0)
            bottom = a;
    ASSERT_NE(bottom, nullptr);
    NetPolygon* face = bottom->getLeftPolygon();
    TopoArc* left = TopoArc::createArc(line({{0, 0}, {5, 0}}), true);
    TopoArc* right = TopoArc::createArc(line({{5, 0}, {10, 0}}), true);
    left->setStartNode(bottom->getStartNode());
    right->setEndNode(bottom->getEndNode());
    AlgorithmVectorT<TopoArc*> pieces;
    pieces.push_back(left);
    pieces.push_back(right);
    topology.maintainTopologyAfterReplaceArc(bottom, pieces);
    EXPECT_FALSE(face->containArc(bottom));
    EXPECT_TRUE(face->containArc(left));
    EXPECT_TRUE(topology.getIslandPolygon(0)->containArc(right));
    EXPECT_DOUBLE_EQ(face->getPolygon()->getAera(), 100.0);
    // The pieces were never added to the topology.
    TopoArc::destroyArc(left);
    TopoArc::destroyArc(right);
}

// A split whose pieces all collapse within the tolerances replaces the arc
// by nothing. A closed arc round a face bounds that face alone and is an
// island of the face beyond (or of none): both go with it, as a build of
// the arcs left would never make them, and the arc names no face that went.
// A face or island with other arcs keeps them and stays.
TEST(TopologyRemoval, ReplacingAnArcByNothingDropsWhatItAloneBounded)
{
    struct Case {
        const char* name;
        double x; // the closed arc's lower left corner; none where negative
        std::size_t faces;
        std::size_t islands;
    };
    // The frame 0..20 is one face and an island in none; the closed arc
    // adds a face and an island.
    const Case cases[] = {{"closed arc inside the frame", 5, 1, 1},
                          {"closed arc outside the frame", 25, 1, 1},
                          {"side of the frame", -1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        addSquare(topology, 0, 0, 20);
        const double x = c.x;
        if (x >= 0)
            addLine(topology, {{x, 5}, {x + 1, 5}, {x + 1, 6}, {x, 6}, {x, 5}});
        topology.buildTopoPolygon();
        ASSERT_EQ(topology.getNetPolygonsSize(), x >= 0 ? 2u : 1u);
        ASSERT_EQ(topology.getIslandPolygonsSize(), x >= 0 ? 2u : 1u);
        TopoArc* replaced = nullptr;
        for (TopoArc* a : topology.getTopoArcs())
            if (x >= 0 ? a->getStartNode() == a->getEndNode() : a->getEnvelope().getMaxY() == 0)
                replaced = a;
        ASSERT_NE(replaced, nullptr);
        topology.maintainTopologyAfterReplaceArc(replaced, AlgorithmVectorT<TopoArc*>());
        EXPECT_EQ(topology.getNetPolygonsSize(), c.faces);
        EXPECT_EQ(topology.getIslandPolygonsSize(), c.islands);
        std::unordered_set<const NetPolygon*> faces;
        for (const NetPolygon* face : topology.getNetPolygons()) {
            faces.insert(face);
            EXPECT_FALSE(face->containArc(replaced));
            EXPECT_FALSE(face->getTopoArcs().empty());
        }
        std::unordered_set<const IslandPolygon*> islands;
        for (const IslandPolygon* island : topology.getIslandPolygons()) {
            islands.insert(island);
            EXPECT_FALSE(island->containArc(replaced));
            EXPECT_FALSE(island->getTopoArcs().empty());
            EXPECT_TRUE(island->getOuterPolygon() == nullptr || faces.count(island->getOuterPolygon()) != 0);
        }
        for (const NetPolygon* face : topology.getNetPolygons())
            for (const IslandPolygon* island : face->getIslandPolygons())
                EXPECT_EQ(islands.count(island), 1u) << "a face lists an island that went";
        for (const NetPolygon* side : {replaced->getLeftPolygon(), replaced->getRightPolygon()})
            EXPECT_TRUE(side == nullptr || faces.count(side) != 0) << "the arc names a face that went";
    }
}

namespace {

// A 3 x 3 grid of unit squares, one arc per side (ids in creation order),
// with a two-arc dangle at the top right corner, faces built.
void buildGrid(Topology& topology)
{
    int id = 0;
    for (int j = 0; j <= 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            addLine(topology, {{double(i), double(j)}, {double(i + 1), double(j)}}, id++);
            addLine(topology, {{double(j), double(i)}, {double(j), double(i + 1)}}, id++);
        }
    }
    addLine(topology, {{3, 3}, {4, 4}}, id++);
    addLine(topology, {{4, 4}, {5, 4}}, id++);
    topology.buildTopoPolygon();
}

// The lists as the accessors show them: arc ids, node points and the arc
// ids of each face, in list order. A null entry shows as "null".
std::string listsOf(Topology& topology)
{
    std::string out = "arcs";
    for (const TopoArc* arc : topology.getTopoArcs())
        out += arc == nullptr ? " null" : " " + std::to_string(arc->getID());
    out += " nodes";
    for (const TopoNode* node : topology.getTopoNodes())
        out += node == nullptr ? " null"
                               : " " + std::to_string(node->getPoint().getX()) + "," +
                std::to_string(node->getPoint().getY());
    for (const NetPolygon* face : topology.getNetPolygons()) {
        out += " face";
        if (face == nullptr) {
            out += " null";
            continue;
        }
        std::vector<int> ids;
        for (const TopoArc* arc : face->getTopoArcs())
            ids.push_back(arc->getID());
        std::sort(ids.begin(), ids.end());
        for (int id : ids)
            out += " " + std::to_string(id);
    }
    out += " islands " + std::to_string(topology.getIslandPolygons().size());
    return out;
}

TopoArc* arcWithId(Topology& topology, int id)
{
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc->getID() == id)
            return arc;
    return nullptr;
}

} // namespace

// Removals inside a list-edit scope leave the lists exactly as the same
// removals outside one, step by step, and the accessors and size queries
// never show an emptied slot, also when arcs are added between removals.
TEST(TopologyRemoval, ListEditScopeMatchesPlainRemovalStepByStep)
{
    // Interior sides (merging faces), a boundary side (breaking the outer
    // island), the dangle (its pseudo node joined), an added arc, more.
    const int script[] = {7, 10, 0, 25, -1, 16, 13, 24};
    Topology plain;
    Topology scoped;
    buildGrid(plain);
    buildGrid(scoped);
    const Topology::ListEditScope scope(&scoped);
    for (int id : script) {
        if (id < 0) {
            TopoUpdateInfo a = plain.updateInsertArc(TopoArc::createArc(line({{0.5, 0.5}, {0.5, 2.5}}), true), true);
            plain.updateArcPostProcess(a);
            TopoUpdateInfo b = scoped.updateInsertArc(TopoArc::createArc(line({{0.5, 0.5}, {0.5, 2.5}}), true), true);
            scoped.updateArcPostProcess(b);
        } else {
            TopoUpdateInfo a = plain.updateRemoveArc(arcWithId(plain, id), true);
            plain.updateArcPostProcess(a);
            TopoUpdateInfo b = scoped.updateRemoveArc(arcWithId(scoped, id), true);
            scoped.updateArcPostProcess(b);
        }
        EXPECT_EQ(scoped.getTopoArcsSize(), plain.getTopoArcsSize()) << "after " << id;
        EXPECT_EQ(scoped.getTopoNodesSize(), plain.getTopoNodesSize()) << "after " << id;
        EXPECT_EQ(scoped.getNetPolygonsSize(), plain.getNetPolygonsSize()) << "after " << id;
        // Reading the lists closes them up; the next removal starts from
        // closed lists and must still find its entities.
        if (id == 0 || id == 16) {
            EXPECT_EQ(listsOf(scoped), listsOf(plain)) << "after " << id;
        }
    }
    EXPECT_EQ(listsOf(scoped), listsOf(plain));
    EXPECT_EQ(listsOf(scoped).find("null"), std::string::npos);
}

// Insertions and modifications inside a scope work beside the emptied
// slots of earlier removals without closing the lists: the new arcs split
// the arcs they cross, split themselves where they cross themselves, lose
// their duplicates and join at pseudo nodes exactly as outside a scope.
// The lists are read only at the end, so every step meets the slots of the
// steps before it; the records must match step by step as well.
TEST(TopologyRemoval, ListEditScopeMatchesPlainInsertionAndModification)
{
    enum Kind { Remove, Insert, Modify };
    struct Step {
        Kind kind;
        int id;  // the arc removed or modified; the id given to an inserted arc
        std::vector<XY> path;
        bool psudoNode;
    };
    const std::vector<Step> script = {
        {Remove, 25, {}, false},                                      // the newest arc: a slot at the tail
        {Insert, 100, {{0.5, 0.2}, {2.5, 0.2}}, false},               // crosses two sides
        {Remove, 7, {}, true},                                        // merges two faces
        {Modify, 10, {{1, 2}, {1.5, 2.1}, {2, 2}}, false},            // bent inside its faces
        {Insert, 101, {{0.2, 2.2}, {0.8, 2.8}, {0.8, 2.2}, {0.2, 2.8}}, false},  // crosses itself
        {Insert, 102, {{2, 3}, {3, 3}}, false},                       // a duplicate of a side
        {Remove, 0, {}, true},
        {Insert, 103, {{1.5, 0.5}, {1.5, 3.5}}, true},                // crosses three sides, leaves the grid
        {Modify, 100, {{0.5, 0.3}, {2.5, 0.3}}, true},                // a piece of an inserted arc
    };
    Topology plain;
    Topology scoped;
    buildGrid(plain);
    buildGrid(scoped);
    const Topology::ListEditScope scope(&scoped);
    auto firstWithId = [](Topology& topology, int id) {
        TopoArc* found = nullptr;
        for (TopoArc* arc : topology.getTopoArcs())
            if (arc->getID() == id && (found == nullptr || arc->getSerial() < found->getSerial()))
                found = arc;
        return found;
    };
    auto apply = [&firstWithId](Topology& topology, const Step& step, bool readFirst) {
        // Finding the arc reads the list; the scoped topology is searched
        // through its index instead, which leaves its slots in place.
        TopoArc* arc = nullptr;
        if (step.kind != Insert) {
            if (readFirst) {
                arc = firstWithId(topology, step.id);
            } else {
                for (TopoArc* near : topology.searchTopoArcs(Envelope(-10, -10, 10, 10)))
                    if (near->getID() == step.id && (arc == nullptr || near->getSerial() < arc->getSerial()))
                        arc = near;
            }
        }
        TopoUpdateInfo info;
        if (step.kind == Remove) {
            info = topology.updateRemoveArc(arc, step.psudoNode);
        } else {
            Vel::Geometries::LineString* path = Vel::Geometries::GeometryFactory::createLineString();
            for (const XY& xy : step.path)
                path->getPoints().push_back(Point(xy.first, xy.second));
            if (step.kind == Modify) {
                info = topology.updateModifyArc(arc, path, true, step.psudoNode);
            } else {
                TopoArc* made = TopoArc::createArc(path, true);
                made->setID(step.id);
                info = topology.updateInsertArc(made, step.psudoNode);
            }
        }
        const std::string record = std::to_string(info.removedArcs->size()) + " " +
            std::to_string(info.addedArcs->size()) + " " + std::to_string(info.changedArcs->size()) + " " +
            std::to_string(info.removedNetPolygons->size()) + " " + std::to_string(info.addedNetPolygons->size());
        topology.updateArcPostProcess(info);
        return record;
    };
    for (const Step& step : script) {
        const std::string expected = apply(plain, step, true);
        EXPECT_EQ(apply(scoped, step, false), expected) << "step on arc " << step.id;
    }
    EXPECT_EQ(listsOf(scoped), listsOf(plain));
    EXPECT_EQ(listsOf(scoped).find("null"), std::string::npos);
    EXPECT_EQ(scoped.getTopoArcsSize(), plain.getTopoArcsSize());
}

// A batch removal outside any scope hands back closed lists in their old
// order: a list reference the caller took before the batch shows neither
// the removed entities nor an emptied slot, with or without the join of
// pseudo nodes at the removed arcs' ends.
TEST(TopologyRemoval, BatchRemovalOutsideAScopeLeavesClosedOrderedLists)
{
    for (const bool psudoNode : {false, true}) {
        Topology topology;
        // Ten isolated segments, then a chain of two arcs whose middle node
        // becomes a pseudo node when the spur at it goes.
        for (int i = 0; i < 10; ++i)
            addLine(topology, {{double(3 * i), 0}, {double(3 * i + 1), 0}}, i);
        addLine(topology, {{0, 10}, {5, 10}}, 11);
        addLine(topology, {{5, 10}, {10, 10}}, 13);
        addLine(topology, {{5, 10}, {5, 12}}, 12);
        AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
        AlgorithmVectorT<TopoNode*>& nodes = topology.getTopoNodes();
        AlgorithmVectorT<TopoArc*> doomed;
        std::vector<int> expectedArcs;
        std::vector<std::string> expectedNodes;
        for (TopoArc* arc : arcs) {
            if (arc->getID() % 2 == 0) {
                doomed.push_back(arc);
                continue;
            }
            expectedArcs.push_back(arc->getID());
        }
        for (const TopoNode* node : nodes) {
            const double x = node->getPoint().getX();
            const double y = node->getPoint().getY();
            const bool odd = y == 0 && (int(x) % 6 == 3 || int(x) % 6 == 4);
            const bool chain = y == 10 && (x != 5 || !psudoNode);
            if (odd || chain)
                expectedNodes.push_back(std::to_string(x) + "," + std::to_string(y));
        }
        TopoUpdateInfo info = topology.updateDeleteArc(doomed, psudoNode);
        std::vector<int> arcIds;
        for (const TopoArc* arc : arcs) {
            ASSERT_NE(arc, nullptr);
            arcIds.push_back(arc->getID());
        }
        std::vector<std::string> nodePoints;
        for (const TopoNode* node : nodes) {
            ASSERT_NE(node, nullptr);
            nodePoints.push_back(std::to_string(node->getPoint().getX()) + "," +
                                 std::to_string(node->getPoint().getY()));
        }
        if (psudoNode) {
            // Arcs 11 and 13 join at (5, 10): one of them stays, in its place.
            ASSERT_FALSE(arcIds.empty());
            const int survivor = arcIds.back();
            EXPECT_TRUE(survivor == 11 || survivor == 13);
            expectedArcs.erase(std::find(expectedArcs.begin(), expectedArcs.end(), survivor == 11 ? 13 : 11));
        }
        EXPECT_EQ(arcIds, expectedArcs) << "pseudo-node join " << psudoNode;
        EXPECT_EQ(nodePoints, expectedNodes) << "pseudo-node join " << psudoNode;
        EXPECT_EQ(topology.getTopoArcsSize(), expectedArcs.size());
        EXPECT_EQ(topology.getTopoNodesSize(), expectedNodes.size());
    }
}

// The record of a long run of cuts: more arcs than a handful, some listed
// twice, some still in the lists (the cut arcs) and, in the mixed cases,
// some taken out of them already by a removal of their own. Post-processing
// inside and outside a list-edit scope leaves the other arcs in their
// order, out of the index the arcs recorded, and every entry nulled.
TEST(TopologyRemoval, PostProcessOfALongRecordKeepsTheOtherArcsInOrder)
{
    struct Case {
        bool scope;
        bool someAlreadyOut;
    };
    const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        Topology topology;
        for (int i = 0; i < 30; ++i)
            addLine(topology, {{double(3 * i), 0}, {double(3 * i + 1), 0}}, i);
        const Topology::ListEditScope scope(c.scope ? &topology : nullptr);
        TopoUpdateInfo record;
        std::vector<int> expected;
        std::vector<TopoArc*> alreadyOut;
        for (TopoArc* arc : topology.getTopoArcs()) {
            const int id = arc->getID();
            if (id % 3 == 1) {
                expected.push_back(id);
                continue;
            }
            if (c.someAlreadyOut && id % 6 == 0) {
                alreadyOut.push_back(arc);
                continue;
            }
            // Still listed and indexed, as a cut arc is until the caller's
            // post-processing; every other one is listed twice.
            topology.removeArcFromNodeSpoke(arc);
            record.removedArcs->push_back(arc);
            if (id % 2 == 0)
                record.removedArcs->push_back(arc);
        }
        for (TopoArc* arc : alreadyOut) {
            TopoUpdateInfo removal = topology.updateRemoveArc(arc, false);
            for (TopoArc* removed : *removal.removedArcs) {
                record.removedArcs->push_back(removed);
                record.removedArcs->push_back(removed);
            }
        }
        ASSERT_GT(record.removedArcs->size(), 8u);
        topology.updateArcPostProcess(record);
        std::vector<int> ids;
        for (const TopoArc* arc : topology.getTopoArcs())
            ids.push_back(arc->getID());
        EXPECT_EQ(ids, expected) << "scope " << c.scope << " some already out " << c.someAlreadyOut;
        EXPECT_EQ(topology.getTopoArcsSize(), expected.size());
        std::vector<int> indexed;
        for (const TopoArc* arc : topology.searchTopoArcs(Envelope(-1, -1, 100, 1)))
            indexed.push_back(arc->getID());
        std::sort(indexed.begin(), indexed.end());
        EXPECT_EQ(indexed, expected) << "scope " << c.scope << " some already out " << c.someAlreadyOut;
        for (const TopoArc* arc : *record.removedArcs)
            EXPECT_EQ(arc, nullptr);
    }
}

// Single removals outside a scope find each arc however far the removals
// before it moved it from the slot it was given: from the front (every
// later arc moves), from the back, every third arc, and after the caller
// reversed the list. Each leaves the other arcs in their order.
TEST(TopologyRemoval, SingleRemovalsOutsideAScopeKeepTheOrder)
{
    const int kArcs = 600;
    enum Order { FrontFirst, BackFirst, EveryThird, Reversed };
    for (const Order order : {FrontFirst, BackFirst, EveryThird, Reversed}) {
        Topology topology;
        for (int i = 0; i < kArcs; ++i)
            addLine(topology, {{double(3 * i), 0}, {double(3 * i + 1), 0}}, i);
        AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
        if (order == Reversed)
            std::reverse(arcs.begin(), arcs.end());
        std::vector<TopoArc*> doomed;
        for (TopoArc* arc : arcs)
            if (order != EveryThird || arc->getID() % 3 == 0)
                doomed.push_back(arc);
        if (order == BackFirst)
            std::reverse(doomed.begin(), doomed.end());
        // Half of them go, so that the arcs left show whether any other
        // arc went in their place.
        doomed.resize(doomed.size() / 2);
        const std::unordered_set<const TopoArc*> gone(doomed.begin(), doomed.end());
        std::vector<int> expected;
        for (const TopoArc* arc : arcs)
            if (gone.count(arc) == 0)
                expected.push_back(arc->getID());
        for (TopoArc* arc : doomed)
            ASSERT_TRUE(topology.remove_delete_Arc(arc, true, true)) << "order " << order;
        std::vector<int> left;
        for (const TopoArc* arc : topology.getTopoArcs())
            left.push_back(arc->getID());
        EXPECT_EQ(left, expected) << "order " << order;
        EXPECT_EQ(topology.getTopoNodesSize(), 2 * expected.size()) << "order " << order;
    }
}

// A caller may reorder a list through its accessor inside a scope: the
// slots the topology remembered are then stale, and the next removals must
// still take out the right entities and keep the caller's order.
TEST(TopologyRemoval, ListEditScopeSurvivesAListReorderedByTheCaller)
{
    Topology topology;
    buildGrid(topology);
    const Topology::ListEditScope scope(&topology);
    TopoUpdateInfo first = topology.updateRemoveArc(arcWithId(topology, 7), false);
    topology.updateArcPostProcess(first);
    AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
    std::reverse(arcs.begin(), arcs.end());
    std::vector<int> expected;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc->getID() != 10 && arc->getID() != 13)
            expected.push_back(arc->getID());
    for (int id : {10, 13}) {
        TopoUpdateInfo info = topology.updateRemoveArc(arcWithId(topology, id), false);
        topology.updateArcPostProcess(info);
    }
    std::vector<int> left;
    for (const TopoArc* arc : topology.getTopoArcs())
        left.push_back(arc->getID());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(topology.getTopoArcsSize(), expected.size());
}

// Removing arcs with the pseudo-node flag joins only at the removed arcs'
// end nodes: a node of degree two elsewhere (the dangle's bend) was there
// before and stays, and the record names the joined arcs, not every arc.
TEST(TopologyRemoval, PseudoNodeJoinStaysAtTheRemovedArcsEnds)
{
    Topology topology;
    buildGrid(topology);
    const std::size_t arcsBefore = topology.getTopoArcsSize();
    // Arc 6 runs (0,1)-(1,1): (0,1) is left between arcs 1 and 3.
    AlgorithmVectorT<TopoArc*> doomed;
    doomed.push_back(arcWithId(topology, 6));
    TopoArc* below = arcWithId(topology, 1);
    TopoArc* above = arcWithId(topology, 3);
    TopoUpdateInfo info = topology.updateRemoveArc(doomed, true);

    ASSERT_EQ(info.changedArcs->size(), 1u);
    TopoArc* survivor = (*info.changedArcs)[0];
    ASSERT_TRUE(survivor == below || survivor == above);
    TopoArc* absorbed = survivor == below ? above : below;
    std::vector<TopoArc*> removed(info.removedArcs->begin(), info.removedArcs->end());
    std::sort(removed.begin(), removed.end());
    std::vector<TopoArc*> expected = {doomed[0], absorbed};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    EXPECT_TRUE(info.addedArcs->empty());
    EXPECT_EQ(survivor->getLineString()->getPointsCount(), 3u);
    topology.updateArcPostProcess(info);

    EXPECT_EQ(topology.getTopoArcsSize(), arcsBefore - 2);
    ASSERT_NE(arcWithId(topology, 24), nullptr);
    ASSERT_NE(arcWithId(topology, 25), nullptr);
    EXPECT_EQ(arcWithId(topology, 24)->getEndNode()->getArcSpokeSize(), 2u);
    for (const TopoArc* arc : topology.getTopoArcs()) {
        EXPECT_NE(arc->getStartNode(), nullptr);
        EXPECT_NE(arc->getEndNode(), nullptr);
    }
}

// A removal batch of at least a quarter of the arcs held takes its arcs out
// of the arc index by their marks and packs the index once, from the arcs
// that stay: the lists, the faces, every arc search and a later insertion
// are those of the same arcs removed one at a time (each a tree removal).
// An arc of another topology in the batch sends it the tree's way: that
// arc stays where it is.
TEST(TopologyRemoval, QuarterBatchLeavesTheIndexAsOneRemovalAtATime)
{
    const struct {
        const char* name;
        std::vector<int> ids;
        bool foreign;
    } cases[] = {
        {"seven sides, inner and outer, and the dangle", {7, 10, 0, 25, 16, 13, 24}, false},
        {"every other arc", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}, false},
        {"the outer ring's sides", {0, 2, 4, 18, 20, 22, 1, 3, 5, 19, 21, 23}, false},
        {"seven sides and an arc of another topology", {7, 10, 0, 25, 16, 13, 24}, true},
    };
    const Envelope windows[] = {Envelope(0, 0, 5, 5), Envelope(0.5, 0.5, 1.5, 1.5), Envelope(2, 2, 4.5, 4.5),
                                Envelope(0, 0, 0.2, 3)};
    auto searched = [](Topology& topology, const Envelope& window) {
        std::vector<int> ids;
        for (const TopoArc* arc : topology.searchTopoArcs(window))
            ids.push_back(arc->getID());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Without pseudo-node joins, which a batch makes once after all its
    // removals.
    const bool psudoNode = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Topology batched;
        Topology single;
        Topology other;
        buildGrid(batched);
        buildGrid(single);
        TopoArc* foreign = addLine(other, {{0, 0}, {1, 0}}, 0);
        AlgorithmVectorT<TopoArc*> batch;
        for (int id : c.ids)
            batch.push_back(arcWithId(batched, id));
        if (c.foreign)
            batch.push_back(foreign);
        TopoUpdateInfo all = batched.updateDeleteArc(batch, psudoNode);
        EXPECT_EQ(all.removedArcs->size(), c.ids.size());
        for (int id : c.ids) {
            AlgorithmVectorT<TopoArc*> one;
            one.push_back(arcWithId(single, id));
            single.updateDeleteArc(one, psudoNode);
        }
        EXPECT_EQ(listsOf(batched), listsOf(single));
        for (const Envelope& window : windows)
            EXPECT_EQ(searched(batched, window), searched(single, window));
        EXPECT_EQ(other.getTopoArcsSize(), 1u);
        EXPECT_EQ(foreign->getStartNode(), other.getTopoNodes()[0]);
        EXPECT_EQ(searched(other, windows[0]), std::vector<int>{0});
        for (Topology* topology : {&batched, &single}) {
            TopoUpdateInfo added =
                topology->updateInsertArc(TopoArc::createArc(line({{0.5, 0.5}, {2.5, 2.5}}), true), psudoNode);
            topology->updateArcPostProcess(added);
        }
        EXPECT_EQ(listsOf(batched), listsOf(single));
        for (const Envelope& window : windows)
            EXPECT_EQ(searched(batched, window), searched(single, window));
    }
}
