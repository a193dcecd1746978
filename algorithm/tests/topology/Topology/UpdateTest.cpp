#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include "topology/TopologyUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Point;

TEST(TopologyUpdate, RemovingASharedEdgeMergesTwoFacesAndKeepsTheirIslands)
{
    Topology topology;
    addGrid(topology, 2, 1, 10);
    addSquare(topology, 2, 2, 2);
    addSquare(topology, 14, 4, 3);
    topology.buildTopoPolygon();
    NetPolygon* left = faceAt(topology, 5, 1);
    NetPolygon* right = faceAt(topology, 15, 1);
    ASSERT_EQ(left->getIslandPolygonSize(), 1u);
    ASSERT_EQ(right->getIslandPolygonSize(), 1u);
    IslandPolygon* leftIsland = left->getIslandPolygon(0);
    IslandPolygon* rightIsland = right->getIslandPolygon(0);
    TopoArc* shared = arcBetween(topology, {10, 0}, {10, 10});

    TopoUpdateInfo info = topology.updateRemoveArc(shared, false);
    ASSERT_EQ(info.removedNetPolygons->size(), 2u);
    EXPECT_TRUE(contains(*info.removedNetPolygons, left));
    EXPECT_TRUE(contains(*info.removedNetPolygons, right));
    ASSERT_EQ(info.addedNetPolygons->size(), 1u);
    ASSERT_EQ(info.removedArcs->size(), 1u);
    EXPECT_EQ((*info.removedArcs)[0], shared);
    // The removed arc keeps its line and attributes for the caller, but no links.
    EXPECT_EQ(shared->getStartNode(), nullptr);
    EXPECT_EQ(shared->getLeftPolygon(), nullptr);
    EXPECT_EQ(shared->getPointsCount(), 2u);

    NetPolygon* merged = (*info.addedNetPolygons)[0];
    EXPECT_EQ(merged->getArcsSize(), 6u);
    EXPECT_NEAR(merged->getPolygon()->getAera(), 200.0, 1e-9);
    EXPECT_EQ(faceAt(topology, 10, 5), merged);
    ASSERT_EQ(merged->getIslandPolygonSize(), 2u);
    for (IslandPolygon* island : {leftIsland, rightIsland}) {
        EXPECT_TRUE(merged->containIslandPolygon(island));
        EXPECT_EQ(island->getOuterPolygon(), merged);
        for (TopoArc* arc : island->getTopoArcs())
            EXPECT_TRUE(arc->getLeftPolygon() == merged || arc->getRightPolygon() == merged);
    }
    EXPECT_EQ(topology.getNetPolygonsSize(), 3u);
    EXPECT_FALSE(contains(topology.getNetPolygons(), left));
    EXPECT_FALSE(contains(topology.getTopoArcs(), shared));
    topology.updateArcPostProcess(info);
    topology.updateArcPostProcess(info); // a second call finds nothing to do
    EXPECT_EQ((*info.removedArcs)[0], nullptr);
    EXPECT_EQ(topology.getNetPolygonsSize(), 3u);
}

TEST(TopologyUpdate, RemovingADangleChangesNoFaceAndJoinsThePseudoNode)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    TopoArc* first = addLine(topology, {{20, 0}, {25, 0}}, 1, 1);
    TopoArc* second = addLine(topology, {{25, 0}, {30, 0}}, 2, 1);
    TopoArc* dangle = addLine(topology, {{25, 0}, {25, 3}}, 3, 1);
    topology.buildTopoPolygon();
    NetPolygon* face = topology.getNetPolygon(0);

    TopoUpdateInfo info = topology.updateRemoveArc(dangle, true);
    EXPECT_TRUE(info.removedNetPolygons->empty());
    EXPECT_TRUE(info.addedNetPolygons->empty());
    ASSERT_EQ(info.removedArcs->size(), 2u);
    ASSERT_EQ(info.changedArcs->size(), 1u);
    TopoArc* survivor = (*info.changedArcs)[0];
    EXPECT_TRUE(survivor == first || survivor == second);
    EXPECT_TRUE(contains(*info.removedArcs, dangle));
    EXPECT_TRUE(contains(*info.removedArcs, survivor == first ? second : first));
    EXPECT_EQ(survivor->getPointsCount(), 3u);
    EXPECT_EQ(topology.getTopoArcsSize(), 5u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 1u);
    EXPECT_EQ(topology.getNetPolygon(0), face);
    topology.updateArcPostProcess(info);
}

TEST(TopologyUpdate, RemovingAnOutlineArcBreaksTheIsland)
{
    Topology topology;
    addGrid(topology, 2, 1, 10);
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getIslandPolygonsSize(), 1u);
    NetPolygon* left = faceAt(topology, 5, 5);
    NetPolygon* right = faceAt(topology, 15, 5);
    TopoArc* bottom = arcBetween(topology, {0, 0}, {10, 0});

    TopoUpdateInfo info = topology.updateRemoveArc(bottom, false);
    ASSERT_EQ(info.removedNetPolygons->size(), 1u);
    EXPECT_EQ((*info.removedNetPolygons)[0], left);
    EXPECT_TRUE(info.addedNetPolygons->empty());
    // The right square is now a piece of its own; the left square's other
    // sides hang from it without faces.
    ASSERT_EQ(info.addedIslandPolygons->size(), 1u);
    IslandPolygon* outline = (*info.addedIslandPolygons)[0];
    EXPECT_TRUE(outline->arcsIdentity(right));
    EXPECT_EQ(outline->getOuterPolygon(), nullptr);
    ASSERT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_EQ(topology.getIslandPolygon(0), outline);
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    EXPECT_EQ(topology.getNetPolygon(0), right);
    for (TopoArc* arc : topology.getTopoArcs()) {
        EXPECT_NE(arc->getLeftPolygon(), left);
        EXPECT_NE(arc->getRightPolygon(), left);
        EXPECT_EQ(arc->getSearchFlag(), SearchFlag_BothDone);
    }
    TopoArc* hanging = arcBetween(topology, {0, 0}, {0, 10});
    EXPECT_EQ(hanging->getLeftPolygon(), nullptr);
    EXPECT_EQ(hanging->getRightPolygon(), nullptr);
    topology.updateArcPostProcess(info);
}

TEST(TopologyUpdate, RemovingTheLastArcOfAClosedIslandDropsItsFace)
{
    Topology topology;
    addSquare(topology, 0, 0, 100);
    TopoArc* ring = addLine(topology, {{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}});
    addSquare(topology, 40, 40, 10);
    topology.buildTopoPolygon();
    // The ring runs counter-clockwise: its face lies on its left.
    NetPolygon* inside = ring->getLeftPolygon();
    NetPolygon* outer = ring->getRightPolygon();
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outer, nullptr);
    IslandPolygon* small = inside->getIslandPolygon(0);
    ASSERT_NE(small, nullptr);

    TopoUpdateInfo info = topology.updateRemoveArc(ring, false);
    ASSERT_EQ(info.removedNetPolygons->size(), 1u);
    EXPECT_EQ((*info.removedNetPolygons)[0], inside);
    // The small square's island moves out to the big face.
    EXPECT_EQ(small->getOuterPolygon(), outer);
    EXPECT_TRUE(outer->containIslandPolygon(small));
    for (TopoArc* arc : small->getTopoArcs())
        EXPECT_TRUE(arc->getLeftPolygon() == outer || arc->getRightPolygon() == outer);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 2u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 2u);
    topology.updateArcPostProcess(info);
}

TEST(TopologyUpdate, RemovingSeveralArcsReportsTheBatch)
{
    Topology topology;
    addGrid(topology, 3, 1, 10);
    SimpleTopoNode* point = nullptr;
    bool existed = false;
    point = topology.insertSimpleNode(Point(10, 5), existed, 0, 1, 1);
    topology.buildTopoPolygon();
    topology.buildSimpleNodeTopo();
    TopoArc* first = arcBetween(topology, {10, 0}, {10, 10});
    TopoArc* second = arcBetween(topology, {20, 0}, {20, 10});
    ASSERT_EQ(point->getRelateArc(), first);

    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(first);
    arcs.push_back(second);
    arcs.push_back(first); // listed twice, removed once
    TopoUpdateInfo info = topology.updateDeleteArc(arcs, false);

    // The three squares and the face the first removal made are removed;
    // that face is not listed as added. Post-processing nulled the entries.
    EXPECT_EQ(info.removedNetPolygons->size(), 4u);
    EXPECT_EQ(info.addedNetPolygons->size(), 1u);
    EXPECT_EQ(info.removedArcs->size(), 2u);
    for (TopoArc* arc : *info.removedArcs)
        EXPECT_EQ(arc, nullptr);
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    NetPolygon* merged = topology.getNetPolygon(0);
    EXPECT_EQ(merged->getArcsSize(), 8u);
    EXPECT_EQ((*info.addedNetPolygons)[0], merged);
    EXPECT_EQ(topology.getTopoArcsSize(), 8u);
    // The point that lay on a removed arc now lies in the merged face.
    EXPECT_EQ(point->getRelateArc(), nullptr);
    EXPECT_EQ(point->getRelatePolygon(), merged);
}

// Each removal of an outline arc retraces the outline into a new island and
// deletes the old one: in a batch, the island made by the first removal is
// gone after the second. The record lists only the islands still in the
// topology, each once; listing a deleted one would hand the caller a freed
// island.
TEST(TopologyUpdate, ABatchRecordsOnlyTheIslandsLeftAtItsEnd)
{
    Topology topology;
    addGrid(topology, 3, 1, 10);
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getIslandPolygonsSize(), 1u);
    NetPolygon* last = faceAt(topology, 25, 5);
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(arcBetween(topology, {0, 0}, {10, 0}));
    arcs.push_back(arcBetween(topology, {10, 0}, {20, 0}));

    TopoUpdateInfo info = topology.updateRemoveArc(arcs, false);
    ASSERT_EQ(info.addedIslandPolygons->size(), 1u);
    IslandPolygon* outline = (*info.addedIslandPolygons)[0];
    ASSERT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_EQ(topology.getIslandPolygon(0), outline);
    EXPECT_TRUE(outline->arcsIdentity(last));
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    EXPECT_EQ(topology.getNetPolygon(0), last);
    topology.updateArcPostProcess(info);
}

// An arc belongs to the topology whose index holds it. An arc of a second
// topology over the same lines (entered under the same rectangle) handed to
// a batch removal is passed over, and the batch's own arc still goes; a
// removal that went by rectangle alone, or that reported an entry it did
// not find, would take the wrong arc or tear the second topology.
TEST(TopologyUpdate, AnArcOfAnotherTopologyIsPassedOver)
{
    Topology topology;
    addGrid(topology, 3, 1, 10);
    topology.buildTopoPolygon();
    Topology other;
    addGrid(other, 3, 1, 10);
    other.buildTopoPolygon();
    TopoArc* foreign = arcBetween(other, {10, 0}, {10, 10});
    TopoArc* own = arcBetween(topology, {20, 0}, {20, 10});
    TopoArc* twin = arcBetween(topology, {10, 0}, {10, 10});
    ASSERT_NE(foreign, twin);

    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(foreign);
    arcs.push_back(own);
    TopoUpdateInfo info = topology.updateRemoveArc(arcs, false);
    ASSERT_EQ(info.removedArcs->size(), 1u);
    EXPECT_EQ((*info.removedArcs)[0], own);
    topology.updateArcPostProcess(info);
    EXPECT_EQ(topology.getNetPolygonsSize(), 2u);
    EXPECT_TRUE(contains(topology.getTopoArcs(), twin));
    EXPECT_EQ(arcBetween(topology, {10, 0}, {10, 10}), twin);

    EXPECT_EQ(other.getNetPolygonsSize(), 3u);
    EXPECT_TRUE(contains(other.getTopoArcs(), foreign));
    EXPECT_NE(foreign->getLeftPolygon(), nullptr);
    EXPECT_NE(foreign->getRightPolygon(), nullptr);
    // The second topology's index still holds its arc: removing it there
    // merges its two faces.
    TopoUpdateInfo there = other.updateDeleteArc(foreign, false);
    EXPECT_EQ(there.removedNetPolygons->size(), 2u);
    EXPECT_EQ(other.getNetPolygonsSize(), 2u);
}

namespace {

std::string pointText(const Point& p)
{
    return "(" + std::to_string(p.getX()) + "," + std::to_string(p.getY()) + ")";
}

std::string arcText(const TopoArc* arc)
{
    return arc == nullptr ? "null" : pointText(arc->getStartPoint()) + "-" + pointText(arc->getEndPoint());
}

// All a caller reads of the faces and islands: the islands in list order,
// each with its arcs in order, its outer face and the rank of its serial;
// the faces in list order with their arcs; every arc's sides and walk flag.
std::vector<std::string> snapshot(Topology& topology)
{
    std::vector<const NetPolygon*> faces;
    for (const NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr)
            faces.push_back(face);
    auto faceText = [&](const NetPolygon* face) {
        if (face == nullptr)
            return std::string("none");
        const auto found = std::find(faces.begin(), faces.end(), face);
        return found == faces.end() ? std::string("unlisted") : "face" + std::to_string(found - faces.begin());
    };
    std::vector<const IslandPolygon*> islands;
    std::vector<std::uint64_t> serials;
    for (const IslandPolygon* island : topology.getIslandPolygons())
        if (island != nullptr) {
            islands.push_back(island);
            serials.push_back(island->getSerial());
        }
    std::sort(serials.begin(), serials.end());
    std::vector<std::string> lines;
    for (const IslandPolygon* island : islands) {
        std::string text = "island rank " +
                           std::to_string(std::lower_bound(serials.begin(), serials.end(), island->getSerial()) -
                                          serials.begin()) +
                           " in " + faceText(island->getOuterPolygon()) + ":";
        for (const TopoArc* arc : island->getTopoArcs())
            text += " " + arcText(arc);
        lines.push_back(text);
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        std::string text = faceText(faces[i]) + ":";
        for (const TopoArc* arc : faces[i]->getTopoArcs())
            text += " " + arcText(arc);
        lines.push_back(text);
    }
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            lines.push_back(arcText(arc) + " left " + faceText(arc->getLeftPolygon()) + " right " +
                            faceText(arc->getRightPolygon()) + " flag " + std::to_string(arc->getSearchFlag()));
    return lines;
}

void addCells(Topology& topology, std::initializer_list<XY> cells, double size)
{
    std::vector<std::pair<XY, XY> > edges;
    auto edge = [&](XY a, XY b) {
        if (b < a)
            std::swap(a, b);
        if (std::find(edges.begin(), edges.end(), std::make_pair(a, b)) == edges.end())
            edges.emplace_back(a, b);
    };
    for (const XY& c : cells) {
        const double x = c.first * size;
        const double y = c.second * size;
        edge({x, y}, {x + size, y});
        edge({x + size, y}, {x + size, y + size});
        edge({x, y + size}, {x + size, y + size});
        edge({x, y}, {x, y + size});
    }
    for (const auto& e : edges)
        addLine(topology, {e.first, e.second});
}

// The arc one of whose segments runs through the point (the removals
// below name arcs by a point, as joins at pseudo nodes replace arcs).
TopoArc* arcThrough(Topology& topology, XY at)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const auto& points = arc->getLineString()->getPoints();
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const double ax = points[i].getX();
            const double ay = points[i].getY();
            const double bx = points[i + 1].getX();
            const double by = points[i + 1].getY();
            const double cross = (bx - ax) * (at.second - ay) - (by - ay) * (at.first - ax);
            if (std::abs(cross) < 1e-9 && std::min(ax, bx) <= at.first && at.first <= std::max(ax, bx) &&
                std::min(ay, by) <= at.second && at.second <= std::max(ay, by))
                return arc;
        }
    }
    return nullptr;
}

struct OutlineCase {
    const char* name;
    void (*build)(Topology&);
    std::vector<XY> removals;
    bool joinPseudoNodes;
    bool splices;
};

} // namespace

// Removing an arc between a face and the outside splices the face's ring
// into the outline island instead of walking the whole outline again. The
// same removals run on a second topology whose every splice is compared
// with the full retrace, which that topology then goes on with: the rings
// must agree, and so must everything a caller reads afterwards (islands in
// list order with their arcs in order and serials in the same order, pinch
// loops as further islands, faces, sides and walk flags). A splice that
// kept the removed run, lost a dead end's flags, turned the walk round or
// took in a pinch would differ here.
TEST(TopologyUpdate, SplicedOutlinesMatchTheFullRetrace)
{
    const std::vector<OutlineCase> cases = {
        {"strip",
         [](Topology& t) { addGrid(t, 12, 2, 10); },
         {{55, 0}, {65, 0}, {35, 0}, {75, 20}, {45, 0},
          {5, 20}, {115, 0}, {85, 20}, {55, 20}},
         false,
         true},
        {"strip, pseudo nodes joined",
         [](Topology& t) { addGrid(t, 12, 2, 10); },
         {{55, 0}, {65, 0}, {35, 0}, {75, 20}, {5, 20}},
         true,
         false},
        {"grid corners",
         [](Topology& t) { addGrid(t, 3, 3, 10); },
         {{15, 0}, {5, 0}, {30, 25}, {5, 30}, {25, 0}},
         false,
         true},
        // Opening the corner cell leaves the outline through (10, 10) twice:
        // the cell above goes its own way as a loop island.
        {"pinch",
         [](Topology& t) { addCells(t, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}, 10); },
         {{25, 0}, {5, 0}, {15, 0}},
         false,
         false},
        // The bridge has the outside on both sides; the walk goes out along
        // it and back.
        {"bridge",
         [](Topology& t) {
             addCells(t, {{0, 0}, {1, 0}}, 10);
             addLine(t, {{20, 10}, {30, 10}});
             addCells(t, {{3, 0}, {4, 0}}, 10);
         },
         {{5, 0}, {35, 0}, {15, 0}, {25, 10}, {45, 0}},
         false,
         false},
        // A dead end inside one cell and an island inside the next.
        {"dead end and island inside",
         [](Topology& t) {
             addGrid(t, 4, 1, 10);
             addLine(t, {{10, 10}, {15, 5}});
             addSquare(t, 22, 2, 6);
         },
         {{5, 0}, {15, 0}, {25, 0}, {35, 10}},
         false,
         false},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Topology spliced;
        Topology checked;
        checked.setOutlineSpliceCheck(true);
        for (Topology* t : {&spliced, &checked}) {
            c.build(*t);
            t->buildTopoPolygon();
        }
        ASSERT_EQ(snapshot(spliced), snapshot(checked));
        for (const XY& removal : c.removals) {
            SCOPED_TRACE(arcText(arcThrough(spliced, removal)));
            std::vector<std::size_t> added;
            for (Topology* t : {&spliced, &checked}) {
                TopoArc* arc = arcThrough(*t, removal);
                ASSERT_NE(arc, nullptr);
                TopoUpdateInfo info = t->updateRemoveArc(arc, c.joinPseudoNodes);
                added.push_back(info.addedIslandPolygons->size());
                t->updateArcPostProcess(info);
            }
            EXPECT_EQ(added[0], added[1]);
            ASSERT_EQ(snapshot(spliced), snapshot(checked));
        }
        EXPECT_EQ(checked.getOutlineSpliceMismatches(), 0u);
        EXPECT_EQ(spliced.getOutlineSplices(), checked.getOutlineSplices());
        if (c.splices) {
            EXPECT_GT(spliced.getOutlineSplices(), 0u);
        }
    }
}

namespace {

// A ring of arcs by their end points, turned to start at its least
// rotation: rings that run the same arcs round the same way compare equal
// whatever arc they start from, rings run the other way round do not.
std::vector<std::string> cyclicRing(const AlgorithmVectorT<TopoArc*>& arcs)
{
    std::vector<std::string> ring;
    for (const TopoArc* arc : arcs)
        ring.push_back(arcText(arc));
    std::vector<std::string> least = ring;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        std::vector<std::string> turned(ring.begin() + static_cast<std::ptrdiff_t>(i), ring.end());
        turned.insert(turned.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(i));
        least = std::min(least, turned);
    }
    return least;
}

// The rings of every face, in no particular order, and the arcs of every
// island (a merge leaves an island its ring's walk, which the face build
// runs the other way round).
std::vector<std::vector<std::string> > faceRings(Topology& topology)
{
    std::vector<std::vector<std::string> > rings;
    for (const NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr)
            rings.push_back(cyclicRing(face->getTopoArcs()));
    for (const IslandPolygon* island : topology.getIslandPolygons()) {
        if (island == nullptr)
            continue;
        std::vector<std::string> arcs = cyclicRing(island->getTopoArcs());
        std::sort(arcs.begin(), arcs.end());
        arcs.insert(arcs.begin(), "island");
        rings.push_back(arcs);
    }
    std::sort(rings.begin(), rings.end());
    return rings;
}

// Every arc with the rings of the faces on its sides ("none" for no
// face): arcs inside a merged face that neither face listed (dead ends,
// free arcs) must carry the merged face, as the face build sets them.
std::vector<std::string> arcSides(Topology& topology)
{
    auto side = [](const NetPolygon* face) {
        std::string text;
        if (face == nullptr)
            return std::string("none");
        for (const std::string& arc : cyclicRing(face->getTopoArcs()))
            text += " " + arc;
        return text;
    };
    std::vector<std::string> sides;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            sides.push_back(arcText(arc) + " left" + side(arc->getLeftPolygon()) + " right" +
                            side(arc->getRightPolygon()));
    std::sort(sides.begin(), sides.end());
    return sides;
}

// Eight triangles round (20, 20).
void addFan(Topology& topology)
{
    const std::vector<XY> rim = {{0, 0}, {20, -5}, {40, 0}, {45, 20}, {40, 40}, {20, 45}, {0, 40}, {-5, 20}};
    for (std::size_t i = 0; i < rim.size(); ++i) {
        const XY& a = rim[i];
        const XY& b = rim[(i + 1) % rim.size()];
        topology.addLineString(line({a, b}), true, -1, -1, 0, -1);
        topology.addLineString(line({a, {20, 20}}), true, -1, -1, 0, -1);
    }
}

struct MergeCase {
    const char* name;
    void (*build)(Topology&);
    // Points on the arcs removed one after the other.
    std::vector<XY> removals;
    // Run after the face build, before the removals.
    void (*prepare)(Topology&) = nullptr;
};

} // namespace

// Removing the arc between two faces traces the merged face's ring again
// (most rings are walked once and turned round rather than walked back).
// After every removal the faces must run the same arcs round the same way
// as those a face build of the arcs left makes, and the islands hold the
// same arcs: a ring turned
// round where the walk back would have taken another turn (a pinch, a
// second ring, a dead end), or turned round about the wrong arc, differs.
TEST(TopologyUpdate, MergedFacesRunAsTheFaceBuildRunsThem)
{
    const std::vector<MergeCase> cases = {
        {"row", [](Topology& t) { addGrid(t, 3, 1, 10); }, {{10, 5}, {20, 5}}},
        {"grid, growing face", [](Topology& t) { addGrid(t, 3, 3, 10); },
         {{10, 5}, {5, 10}, {15, 20}, {20, 25}, {25, 10}}},
        // The last removal closes a path of cells round the cell (1, 2):
        // the merged face meets itself at (20, 20), where four of its arcs
        // meet.
        {"pinch", [](Topology& t) { addGrid(t, 4, 4, 10); },
         {{10, 15}, {5, 20}, {5, 30}, {10, 35}, {20, 35}, {25, 30}}},
        // Merging the cells round the middle one leaves it an island.
        {"ring round a cell", [](Topology& t) { addGrid(t, 3, 3, 10); },
         {{10, 5}, {20, 5}, {25, 10}, {25, 20}, {20, 25}, {10, 25}, {5, 20}}},
        {"dead end and island inside",
         [](Topology& t) {
             addGrid(t, 3, 1, 10);
             addLine(t, {{10, 10}, {15, 5}});
             addSquare(t, 22, 2, 6);
         },
         {{10, 5}, {20, 5}}},
        // Arcs inside the cells that touch no ring, and dead ends off the
        // shared arcs and off the outline: only the arcs in the merged
        // face's envelope tell them.
        {"free arcs and dead ends inside",
         [](Topology& t) {
             addGrid(t, 3, 1, 10);
             addLine(t, {{2, 2}, {4, 3}});
             addLine(t, {{14, 4}, {16, 7}});
             addLine(t, {{20, 5}, {23, 6}});
             addLine(t, {{25, 0}, {26, 3}});
         },
         {{10, 7.5}, {20, 2.5}}},
        {"fan", addFan, {{10, 10}, {30, 20}, {20, 32.5}, {20, 7.5}}},
        // Arcs whose walk flags were left open beside the merged ring: the
        // walks may turn into them.
        {"open arcs beside the ring", addFan, {{20, 7.5}},
         [](Topology& t) {
             for (XY at : {XY{42.5, 10}, XY{32.5, 20}})
                 arcThrough(t, at)->setSearchFlag(SearchFlag_None);
         }},
        // The merged face outgrows 32 arcs: its ring is longer than the run
        // of arcs looked at together before the walks.
        {"long row",
         [](Topology& t) { addGrid(t, 18, 1, 10); },
         {{10, 5}, {20, 5}, {30, 5}, {40, 5}, {50, 5}, {60, 5}, {70, 5}, {80, 5}, {90, 5}, {100, 5},
          {110, 5}, {120, 5}, {130, 5}, {140, 5}, {150, 5}, {160, 5}, {170, 5}}},
        {"open arcs beside a grid", [](Topology& t) { addGrid(t, 3, 1, 10); },
         {{10, 5}},
         [](Topology& t) {
             for (XY at : {XY{25, 0}, XY{30, 5}, XY{25, 10}})
                 arcThrough(t, at)->setSearchFlag(SearchFlag_None);
         }},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Topology merged;
        c.build(merged);
        merged.buildTopoPolygon();
        if (c.prepare != nullptr)
            c.prepare(merged);
        for (const XY& removal : c.removals) {
            TopoArc* arc = arcThrough(merged, removal);
            ASSERT_NE(arc, nullptr);
            SCOPED_TRACE(arcText(arc));
            TopoUpdateInfo info = merged.updateRemoveArc(arc, false);
            merged.updateArcPostProcess(info);

            Topology built;
            for (const TopoArc* left : merged.getTopoArcs())
                if (left != nullptr)
                    built.addLineString(left->getLineString()->clone(), true, -1, -1, 0, -1);
            built.buildTopoPolygon();
            EXPECT_EQ(faceRings(merged), faceRings(built));
            EXPECT_EQ(arcSides(merged), arcSides(built));
        }
    }
}

// A batch's record lists each face and arc once, in creation order
// whatever the order of the removals, and a face a step made and a later
// step merged again is removed, not added: the tables are removal orders
// of the arcs between the cells of a row of four (the arc at x = 10 * k),
// one with an arc listed twice and one taking an outline arc too.
TEST(TopologyUpdate, ABatchRecordsEachEntryOnceInCreationOrder)
{
    struct Batch {
        std::vector<XY> removals;
        std::size_t removedFaces;
    };
    const std::vector<Batch> batches = {
        {{{30, 5}, {10, 5}, {20, 5}}, 6},
        {{{20, 5}, {30, 5}, {20, 5}, {10, 5}}, 6},
        {{{10, 5}, {35, 0}, {30, 5}}, 4},
    };
    for (const Batch& batch : batches) {
        Topology topology;
        addGrid(topology, 4, 1, 10);
        topology.buildTopoPolygon();
        AlgorithmVectorT<TopoArc*> arcs;
        std::vector<const TopoArc*> expectedArcs;
        for (const XY& at : batch.removals) {
            arcs.push_back(arcThrough(topology, at));
            ASSERT_NE(arcs.back(), nullptr);
            if (!contains(expectedArcs, arcs.back()))
                expectedArcs.push_back(arcs.back());
        }
        std::sort(expectedArcs.begin(), expectedArcs.end(), TopoSerialLess());
        std::vector<const NetPolygon*> before(topology.getNetPolygons().begin(), topology.getNetPolygons().end());

        TopoUpdateInfo info = topology.updateRemoveArc(arcs, false);
        EXPECT_EQ(std::vector<const TopoArc*>(info.removedArcs->begin(), info.removedArcs->end()), expectedArcs);
        const AlgorithmVectorT<NetPolygon*>& removed = *info.removedNetPolygons;
        EXPECT_EQ(removed.size(), batch.removedFaces);
        EXPECT_TRUE(std::is_sorted(removed.begin(), removed.end(), [](const NetPolygon* a, const NetPolygon* b) {
            return a->getSerial() <= b->getSerial();
        }));
        for (const NetPolygon* face : before)
            EXPECT_TRUE(contains(removed, face) != contains(topology.getNetPolygons(), face));
        // What was added is what the topology has now and did not have.
        std::vector<const NetPolygon*> added;
        for (const NetPolygon* face : topology.getNetPolygons())
            if (face != nullptr && !contains(before, face))
                added.push_back(face);
        EXPECT_EQ(std::vector<const NetPolygon*>(info.addedNetPolygons->begin(), info.addedNetPolygons->end()), added);
        for (const NetPolygon* face : *info.addedNetPolygons)
            EXPECT_FALSE(contains(removed, face));
        topology.updateArcPostProcess(info);
    }
}
