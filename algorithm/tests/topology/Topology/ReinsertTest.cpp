// Copies of arcs a built topology already holds, inserted again: whatever
// they overlap, the topology must come out as it was, with the spokes of
// every node in angle order, no pseudo node left where a held arc was cut
// and no face or island made twice.

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include "topology/TopologyConsistency.h"
#include "topology/TopologyUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;

namespace {

// An arc by its vertices, read from the smaller end, and whether it runs
// the other way.
std::string reinsertArcKey(const TopoArc* arc, bool* reversed = nullptr)
{
    std::vector<std::string> forward;
    for (const Vel::Geometries::Point& p : arc->getLineString()->getPoints())
        forward.push_back("(" + std::to_string(p.getX()) + "," + std::to_string(p.getY()) + ")");
    std::vector<std::string> backward(forward.rbegin(), forward.rend());
    const bool back = backward < forward;
    if (reversed != nullptr)
        *reversed = back;
    std::string key;
    for (const std::string& point : back ? backward : forward)
        key += point;
    return key;
}

template <class Polygon>
std::string reinsertRingKey(const Polygon* polygon)
{
    if (polygon == nullptr)
        return "none";
    std::vector<std::string> keys;
    for (const TopoArc* arc : polygon->getTopoArcs())
        keys.push_back(arc != nullptr ? reinsertArcKey(arc) : "null");
    std::sort(keys.begin(), keys.end());
    std::string key = "[";
    for (const std::string& k : keys)
        key += k + ";";
    return key + "]";
}

// Everything that tells two topologies apart, without pointers: the nodes
// with their spokes in list order, the arcs with their sides, the faces
// with their islands, the islands with their outer faces.
std::vector<std::string> reinsertDescription(Topology& topology)
{
    std::vector<std::string> lines;
    for (const TopoNode* node : topology.getTopoNodes()) {
        std::string text = "node (" + std::to_string(node->getPoint().getX()) + "," +
                           std::to_string(node->getPoint().getY()) + "):";
        for (const TopoArc* spoke : node->getArcSpokes())
            text += " " + reinsertArcKey(spoke);
        lines.push_back(text);
    }
    for (const TopoArc* arc : topology.getTopoArcs()) {
        bool reversed = false;
        const std::string key = reinsertArcKey(arc, &reversed);
        const std::string left = reinsertRingKey(arc->getLeftPolygon());
        const std::string right = reinsertRingKey(arc->getRightPolygon());
        lines.push_back("arc " + key + " left " + (reversed ? right : left) + " right " + (reversed ? left : right));
    }
    for (const NetPolygon* face : topology.getNetPolygons()) {
        std::vector<std::string> islands;
        for (const IslandPolygon* island : face->getIslandPolygons())
            islands.push_back(reinsertRingKey(island));
        std::sort(islands.begin(), islands.end());
        std::string text = "face " + reinsertRingKey(face) + " islands";
        for (const std::string& island : islands)
            text += " " + island;
        lines.push_back(text);
    }
    for (const IslandPolygon* island : topology.getIslandPolygons())
        lines.push_back("island " + reinsertRingKey(island) + " in " + reinsertRingKey(island->getOuterPolygon()));
    // A point's arc is read only when the topology holds it: a removed arc
    // may be deleted already.
    const std::set<const TopoArc*> held(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
    for (const SimpleTopoNode* point : topology.getSimpleTopoNodes()) {
        const TopoArc* arc = point->getRelateArc();
        lines.push_back("point (" + std::to_string(point->getPoint().getX()) + "," +
                        std::to_string(point->getPoint().getY()) + ") on " +
                        (arc == nullptr ? std::string("none") : held.count(arc) != 0 ? reinsertArcKey(arc) : "gone") +
                        " in " + reinsertRingKey(point->getRelatePolygon()));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Two cells side by side, the left one's top bent and holding an island,
// a dangle into the right cell from its top corner, a dangle out of the
// outline, a bent line apart from them, and three points on arcs.
std::unique_ptr<Topology> reinsertPlan()
{
    std::unique_ptr<Topology> topology(new Topology());
    topology->setFuzzyTolerance(1e-4);
    topology->setIntersectionEpsilon(1e-6);
    addLine(*topology, {{0, 0}, {10, 0}});
    addLine(*topology, {{10, 0}, {20, 0}});
    addLine(*topology, {{0, 0}, {0, 10}});
    addLine(*topology, {{10, 0}, {10, 10}});
    addLine(*topology, {{20, 0}, {20, 10}});
    addLine(*topology, {{0, 10}, {3, 11}, {7, 11}, {10, 10}});
    addLine(*topology, {{10, 10}, {20, 10}});
    addLine(*topology, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}});
    addLine(*topology, {{20, 10}, {15, 5}});
    addLine(*topology, {{20, 0}, {25, -5}});
    addLine(*topology, {{30, 0}, {32, 3}, {35, 3}, {37, 0}});
    // Points on an outline arc, on the bent boundary and on the bent line.
    for (const XY& at : {XY(5, 0), XY(5, 11), XY(33, 3)}) {
        bool existed = false;
        topology->insertSimpleNode(Vel::Geometries::Point(at.first, at.second), existed, 0, 1, 1);
    }
    topology->dealNodeArcTopology(kStepsAll);
    return topology;
}

struct ReinsertCase {
    const char* name;
    std::vector<std::vector<XY>> lines; // empty: a copy of every arc
};

} // namespace

TEST(TopologyReinsert, CopiesOfHeldArcsLeaveTheTopologyAsItWas)
{
    const std::unique_ptr<Topology> original = reinsertPlan();
    ASSERT_TRUE(original->getTopoBuilded());
    ASSERT_EQ(original->getNetPolygonsSize(), 3u);
    ASSERT_EQ(original->getIslandPolygonsSize(), 2u);
    ASSERT_EQ(original->getSimpleTopoNodesSize(), 3u);
    const std::vector<std::string> expected = reinsertDescription(*original);
    const ReinsertCase cases[] = {
        {"an outline arc between a corner and a node of three spokes", {{{0, 0}, {10, 0}}}},
        {"the same arc reversed", {{{10, 0}, {0, 0}}}},
        {"an arc between two faces", {{{10, 10}, {10, 0}}}},
        {"a bent face boundary, cut at every vertex by its copy", {{{0, 10}, {3, 11}, {7, 11}, {10, 10}}}},
        {"a sub-piece of the bent boundary", {{{3, 11}, {7, 11}}}},
        {"over two arcs through a node", {{{0, 0}, {20, 0}}}},
        {"a dangle inside a face", {{{15, 5}, {20, 10}}}},
        {"a dangle out of the outline", {{{20, 0}, {25, -5}}}},
        {"the closed ring of an island", {{{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}}},
        {"a bent line in no face", {{{37, 0}, {35, 3}, {32, 3}, {30, 0}}}},
        {"a part of the bent line", {{{32, 3}, {35, 3}}}},
        {"several at once", {{{0, 0}, {10, 0}}, {{10, 10}, {10, 0}}, {{3, 11}, {7, 11}}, {{30, 0}, {32, 3}, {35, 3}, {37, 0}}}},
        {"every arc at once", {}},
    };
    for (const ReinsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Topology> edited(original->clone());
        AlgorithmVectorT<TopoArc*> arcs;
        if (c.lines.empty()) {
            for (const TopoArc* arc : original->getTopoArcs())
                arcs.push_back(TopoArc::createArc(arc->getLineString(), false));
        }
        for (const std::vector<XY>& points : c.lines) {
            Vel::Geometries::LineString* copy = Vel::Geometries::GeometryFactory::createLineString();
            for (const XY& p : points)
                copy->appendPoint(p.first, p.second);
            arcs.push_back(TopoArc::createArc(copy, true));
        }
        // The copies carry the held arcs' feature ids, so that they may be
        // joined with them.
        for (TopoArc* arc : arcs) {
            arc->setID(-1);
            arc->setLayerID(-1);
        }
        TopoUpdateInfo info = edited->updateInsertArc(arcs, true, 999999.0);
        edited->updateArcPostProcess(info);
        expectConsistent(*edited);
        EXPECT_EQ(reinsertDescription(*edited), expected);
    }
}

namespace {

// A river field: a stem along y = 0 with a confluence at every whole x, each
// tributary two reaches up to y = 2, and every fifth one braided by a
// channel bent through (x + 0.4, 0.5) beside its lower reach, the one ring
// (and face) of its own. Faces built.
std::unique_ptr<Topology> reinsertRiverField(int confluences)
{
    std::unique_ptr<Topology> topology(new Topology());
    int id = 0;
    for (int i = 0; i < confluences; ++i) {
        const double x = i;
        addLine(*topology, {{x, 0}, {x + 1, 0}}, id++);
        addLine(*topology, {{x, 0}, {x, 1}}, id++);
        addLine(*topology, {{x, 1}, {x, 2}}, id++);
        if (i % 5 == 0)
            addLine(*topology, {{x, 0}, {x + 0.4, 0.5}, {x, 1}}, id++);
    }
    topology->buildTopoPolygon();
    return topology;
}

std::uint64_t reinsertDigest(const std::vector<std::string>& lines)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::string& line : lines) {
        for (const char c : line + "\n") {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

} // namespace

// The put-back of a river source check: the upper reach of every third
// tributary and every other braid channel taken out, then copies of them
// inserted again in one batch (below the share that rebuilds every face).
// Each copy lies in no face, and the ring closing round it reaches the
// whole network: the topology is the one recorded when every arc the walk
// met had the network walked again from it, on a small and a medium field.
TEST(TopologyReinsert, PutBackOutsideEveryFaceAsRecorded)
{
    const struct {
        const char* name;
        int confluences;
        std::uint64_t digest;
    } cases[] = {
        {"field of 20 confluences", 20, 4651615270430634661ull},
        {"field of 120 confluences", 120, 3140077169499270112ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Topology> topology = reinsertRiverField(c.confluences);
        AlgorithmVectorT<TopoArc*> out;
        std::vector<TopoArc*> copies;
        for (TopoArc* arc : topology->getTopoArcs()) {
            const bool upper = arc->getStartPoint().getY() == 1 && arc->getEndPoint().getY() == 2;
            const bool braid = arc->getPointsCount() == 3;
            const int at = static_cast<int>(arc->getStartPoint().getX());
            if ((upper && at % 3 == 0) || (braid && at % 10 == 0)) {
                out.push_back(arc);
                copies.push_back(TopoArc::createArc(arc->getLineString()->clone(), true));
                copies.back()->setID(arc->getID());
            }
        }
        topology->updateDeleteArc(out, false);
        AlgorithmVectorT<TopoArc*> back;
        for (TopoArc* copy : copies)
            back.push_back(copy);
        TopoUpdateInfo added = topology->updateInsertArc(back, true, 0.2);
        topology->updateArcPostProcess(added);
        expectConsistent(*topology);
        const std::vector<std::string> lines = reinsertDescription(*topology);
        EXPECT_EQ(reinsertDigest(lines), c.digest);
    }
}

namespace {

// A random spanning tree of a lattice of width x height points one apart,
// grown by a depth-first walk from the corner; extra lattice links close
// that many rings in it, and a frame round it (two apart) puts the whole
// tree in a face as its island.
std::unique_ptr<Topology> reinsertRandomTree(unsigned seed, int width, int height, int rings, bool framed)
{
    std::mt19937 random(seed);
    std::unique_ptr<Topology> topology(new Topology());
    std::vector<char> seen(static_cast<std::size_t>(width * height), 0);
    std::set<std::pair<int, int> > links;
    std::vector<int> stack(1, 0);
    seen[0] = 1;
    auto neighbours = [&](int at) {
        std::vector<int> next;
        const int x = at % width;
        const int y = at / width;
        if (x > 0)
            next.push_back(at - 1);
        if (x + 1 < width)
            next.push_back(at + 1);
        if (y > 0)
            next.push_back(at - width);
        if (y + 1 < height)
            next.push_back(at + width);
        return next;
    };
    while (!stack.empty()) {
        std::vector<int> open;
        for (int next : neighbours(stack.back()))
            if (seen[static_cast<std::size_t>(next)] == 0)
                open.push_back(next);
        if (open.empty()) {
            stack.pop_back();
            continue;
        }
        const int next = open[random() % open.size()];
        seen[static_cast<std::size_t>(next)] = 1;
        links.insert(std::minmax(stack.back(), next));
        stack.push_back(next);
    }
    for (int made = 0; made < rings;) {
        const int at = static_cast<int>(random() % seen.size());
        const std::vector<int> next = neighbours(at);
        if (links.insert(std::minmax(at, next[random() % next.size()])).second)
            ++made;
    }
    int id = 0;
    for (const std::pair<int, int>& link : links)
        addLine(*topology,
                {{double(link.first % width), double(link.first / width)},
                 {double(link.second % width), double(link.second / width)}},
                id++);
    if (framed) {
        const double x0 = -2;
        const double y0 = -2;
        const double x1 = width + 1;
        const double y1 = height + 1;
        addLine(*topology, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, id++);
    }
    topology->buildTopoPolygon();
    return topology;
}

// Every arc of the tree taken out with the given chance, then copies of
// them put back in one batch; the full walk for free ends on or off.
std::vector<std::string> reinsertRandomPutBack(unsigned seed, int width, int height, int rings, bool framed,
                                               bool fullWalk)
{
    std::unique_ptr<Topology> topology = reinsertRandomTree(seed, width, height, rings, framed);
    topology->setFreeEndFullWalk(fullWalk);
    std::mt19937 random(seed + 1);
    AlgorithmVectorT<TopoArc*> out;
    AlgorithmVectorT<TopoArc*> back;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc->getStartNode() == arc->getEndNode() || random() % 100 >= 12)
            continue;
        out.push_back(arc);
        back.push_back(TopoArc::createArc(arc->getLineString()->clone(), true));
        back.back()->setID(arc->getID());
    }
    topology->updateDeleteArc(out, false);
    TopoUpdateInfo added = topology->updateInsertArc(back, true, 0.2);
    topology->updateArcPostProcess(added);
    expectConsistent(*topology);
    return reinsertDescription(*topology);
}

} // namespace

// Dangles put back skip the walk round their network: on random trees in no
// face, in a frame's face, and with rings closed in them (faces made and
// islands joined in the same batch), the topology is the one the full walk
// makes.
TEST(TopologyReinsert, FreeEndsPutBackAsTheFullWalkHasThem)
{
    const struct {
        const char* name;
        int width;
        int height;
        int rings;
        bool framed;
    } cases[] = {
        {"tree in no face", 12, 9, 0, false},
        {"tree in a frame's face", 12, 9, 0, true},
        {"tree with rings in no face", 14, 10, 6, false},
        {"tree with rings in a frame's face", 14, 10, 6, true},
    };
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const std::vector<std::string> full = reinsertRandomPutBack(seed, c.width, c.height, c.rings, c.framed, true);
            EXPECT_EQ(reinsertRandomPutBack(seed, c.width, c.height, c.rings, c.framed, false), full);
        }
    }
}

namespace {

// The faces and the islands in list order, each with its arcs in its own
// order from its first arc: a walk spliced in the wrong place, or begun at
// another arc, tells apart here where the sorted description does not.
std::vector<std::string> reinsertRingsInOrder(Topology& topology)
{
    std::vector<std::string> lines;
    auto ring = [](const TopoPolygon* polygon) {
        std::string text;
        for (const TopoArc* arc : polygon->getTopoArcs())
            text += (arc != nullptr ? reinsertArcKey(arc) : std::string("null")) + ";";
        return text;
    };
    for (const NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr)
            lines.push_back("face " + ring(face));
    for (const IslandPolygon* island : topology.getIslandPolygons())
        if (island != nullptr)
            lines.push_back("island " + ring(island));
    return lines;
}

// A river-like network: a stem along y = 0, at every whole x a tributary of
// a random height with a short side branch off some of its nodes, a braid
// channel beside some reaches (a ring of two arcs) and a cross link to the
// next tributary at some heights (a ring of many). A frame round it puts
// the whole network in a face.
std::unique_ptr<Topology> reinsertRiverLikeTree(unsigned seed, int confluences, bool framed)
{
    std::mt19937 random(seed);
    std::unique_ptr<Topology> topology(new Topology());
    std::vector<int> heights;
    for (int i = 0; i <= confluences; ++i)
        heights.push_back(1 + static_cast<int>(random() % 5));
    int id = 0;
    for (int i = 0; i < confluences; ++i) {
        const double x = i;
        addLine(*topology, {{x, 0}, {x + 1, 0}}, id++);
        for (int k = 0; k < heights[static_cast<std::size_t>(i)]; ++k) {
            const double y = k;
            addLine(*topology, {{x, y}, {x, y + 1}}, id++);
            if (random() % 4 == 0)
                addLine(*topology, {{x, y + 1}, {x - 0.3, y + 1.4}}, id++);
            if (random() % 6 == 0)
                addLine(*topology, {{x, y}, {x + 0.3, y + 0.5}, {x, y + 1}}, id++);
            if (k > 0 && k < heights[static_cast<std::size_t>(i + 1)] && random() % 7 == 0)
                addLine(*topology, {{x, y}, {x + 0.5, y + 0.1}, {x + 1, y}}, id++);
        }
    }
    if (framed) {
        const double x1 = confluences + 2;
        addLine(*topology, {{-2, -2}, {x1, -2}, {x1, 8}, {-2, 8}, {-2, -2}}, id++);
    }
    topology->buildTopoPolygon();
    return topology;
}

// Arcs taken out with a chance of one in eight, closed ones kept, then
// copies put back in one batch: among them arcs that close a ring in their
// network and arcs that join two networks, with and without free ends.
// With open sides, every arc between two faces is left open to walks
// beforehand (no pass here leaves them so; made so that walks leave the
// network through them).
std::vector<std::string> reinsertPutBackOf(Topology& topology, unsigned seed, bool fullWalk, bool openSides = false)
{
    topology.setFreeEndFullWalk(fullWalk);
    topology.setClosingArcFullWalk(fullWalk);
    topology.setJoiningArcFullWalk(fullWalk);
    topology.setDeadEndFullWalk(fullWalk);
    std::mt19937 random(seed + 7);
    AlgorithmVectorT<TopoArc*> out;
    AlgorithmVectorT<TopoArc*> back;
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc->getStartNode() == arc->getEndNode() || random() % 8 != 0)
            continue;
        out.push_back(arc);
        back.push_back(TopoArc::createArc(arc->getLineString()->clone(), true));
        back.back()->setID(arc->getID());
    }
    topology.updateDeleteArc(out, false);
    if (openSides)
        for (TopoArc* arc : topology.getTopoArcs())
            if (arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr &&
                arc->getLeftPolygon() != arc->getRightPolygon())
                arc->setSearchFlag(SearchFlag_None);
    TopoUpdateInfo added = topology.updateInsertArc(back, true, 0.2);
    topology.updateArcPostProcess(added);
    expectConsistent(topology);
    std::vector<std::string> lines = reinsertDescription(topology);
    for (std::string& line : reinsertRingsInOrder(topology))
        lines.push_back(std::move(line));
    return lines;
}

// The put-back of a network made by `make`: the walks that read only what
// they meet leave the topology the full walk leaves, also with the arcs
// between two faces left open to walks, and the full walk's is the one
// recorded.
template <class Make>
void expectPutBackAsTheFullWalk(const Make& make, unsigned seed, std::uint64_t digest)
{
    const std::unique_ptr<Topology> fullTopology = make();
    const std::vector<std::string> full = reinsertPutBackOf(*fullTopology, seed, true);
    const std::unique_ptr<Topology> local = make();
    EXPECT_EQ(reinsertPutBackOf(*local, seed, false), full);
    EXPECT_EQ(reinsertDigest(full), digest);
    const std::unique_ptr<Topology> fullOpen = make();
    const std::vector<std::string> open = reinsertPutBackOf(*fullOpen, seed, true, true);
    const std::unique_ptr<Topology> localOpen = make();
    EXPECT_EQ(reinsertPutBackOf(*localOpen, seed, false, true), open);
}

} // namespace

// Arcs put back that meet other arcs at both ends, closing rings in their
// network or joining two networks, on random lattice trees and river-like
// networks in no face and in a frame's face: the topology, with every face's
// and island's arcs in their order, is the one the full walk makes, and
// the one recorded before the walk read only what it met; also when the
// arcs between two faces are left open to walks, so that walks leave the
// network through them.
TEST(TopologyReinsert, ClosingArcsPutBackAsTheFullWalkHasThem)
{
    const struct {
        const char* name;
        bool river;
        bool framed;
        std::uint64_t digests[3];
    } cases[] = {
        {"lattice tree with rings in no face", false, false, {13510231894208684244ull, 9584687648620807858ull,
          367798152153336791ull}},
        {"lattice tree with rings in a frame's face", false, true, {384127961826931773ull, 876375322880324749ull,
          11307855646184122854ull}},
        {"river-like network in no face", true, false, {250287529264015255ull, 14484075720120432846ull,
          2997609317172225485ull}},
        {"river-like network in a frame's face", true, true, {15301179680899075892ull, 1032394406331547852ull,
          7332891714600406620ull}},
    };
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            expectPutBackAsTheFullWalk(
                [&]() {
                    return c.river ? reinsertRiverLikeTree(seed, 30, c.framed)
                                   : reinsertRandomTree(seed, 13, 10, 8, c.framed);
                },
                seed, c.digests[seed - 1]);
        }
    }
}

namespace {

// A river field (see reinsertRiverField) in a frame's face, its braids the
// face's islands; tied, the ends of its stem are joined to the frame's
// corners below it, so that the field and the frame make one network and
// the stem bounds the faces on either side.
std::unique_ptr<Topology> reinsertFramedRiverField(int confluences, bool tied)
{
    std::unique_ptr<Topology> topology(new Topology());
    int id = 0;
    for (int i = 0; i < confluences; ++i) {
        const double x = i;
        addLine(*topology, {{x, 0}, {x + 1, 0}}, id++);
        addLine(*topology, {{x, 0}, {x, 1}}, id++);
        addLine(*topology, {{x, 1}, {x, 2}}, id++);
        if (i % 5 == 0)
            addLine(*topology, {{x, 0}, {x + 0.4, 0.5}, {x, 1}}, id++);
    }
    const double x1 = confluences + 2;
    addLine(*topology, {{-2, -2}, {x1, -2}, {x1, 4}, {-2, 4}, {-2, -2}}, id++);
    if (tied) {
        addLine(*topology, {{-2, -2}, {0, 0}}, id++);
        addLine(*topology, {{confluences, 0}, {x1, -2}}, id++);
    }
    topology->buildTopoPolygon();
    return topology;
}

} // namespace

// Arcs put back in a frame's face that holds a river field: braids closed
// again among the face's other islands, islands joined by the batch, and,
// with the field tied to the frame, rings closed on the face's own ring
// that split it. The topology, with every face's and island's arcs in
// their order, is the one the full walk makes, and the one recorded
// before the walks read only what they met.
TEST(TopologyReinsert, PutBackInAFrameFaceWithIslandsAsTheFullWalkHasThem)
{
    const struct {
        const char* name;
        int confluences;
        bool tied;
        std::uint64_t digests[3];
    } cases[] = {
        {"field of 20 confluences", 20, false, {18207452582359283663ull, 9282973790793295ull,
          8706489534927633763ull}},
        {"field of 60 confluences", 60, false, {4776935412365056414ull, 9890979329195274491ull,
          11277012639966127477ull}},
        {"field of 20 confluences tied to the frame", 20, true, {2166499990389993496ull, 6600959792098158773ull,
          14543690064548126508ull}},
        {"field of 60 confluences tied to the frame", 60, true, {6818538702288574727ull, 6004784450016646390ull,
          3940561277148122780ull}},
    };
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            expectPutBackAsTheFullWalk([&]() { return reinsertFramedRiverField(c.confluences, c.tied); }, seed,
                                       c.digests[seed - 1]);
        }
    }
}
