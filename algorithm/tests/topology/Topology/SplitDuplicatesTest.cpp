// A full build merges the duplicate pieces of its split in pairs as it
// makes them, when no third arc joins the same two nodes. The result must
// be what the steps give one by one: the same build with the intersection
// run apart from the duplicate step (which then finds every duplicate
// itself) gives the same arcs (vertices, ids, feature lists), nodes and
// faces, in the same order. The pieces that stay after the merge keep no
// line until the duplicate step joins them; every arc the build leaves
// holds its own line again, with the coordinates its ring gave it (a node
// takes -0.0 and 0.0 for one point, the piece keeps its own).

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Vel::Algorithm;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Point;

namespace {

struct NumberedRing {
    std::vector<Point> points; // closed
    int id;
};

// The closed square [x, x + 1] x [y, y + 1], counter-clockwise from its
// lower left corner.
NumberedRing unitSquare(double x, double y, int id)
{
    return NumberedRing{{Point(x, y), Point(x + 1, y), Point(x + 1, y + 1), Point(x, y + 1), Point(x, y)}, id};
}

// A k x k block of unit squares from (x, y), numbered from firstId on in
// the order given by step (+1 or -1), or all firstId when step is 0.
void addBlock(std::vector<NumberedRing>& rings, double x, double y, int k, int firstId, int step)
{
    int id = firstId;
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            rings.push_back(unitSquare(x + i, y + j, id));
            id += step;
        }
    }
}

// The closed rectangle [x, x + w] x [y, y + h] with a vertex every quarter
// along its sides, counter-clockwise from its lower left corner or the
// other way round.
NumberedRing finelyDrawn(double x, double y, double w, int id, bool clockwise, double h = 1)
{
    std::vector<Point> corners = {Point(x, y), Point(x + w, y), Point(x + w, y + h), Point(x, y + h)};
    NumberedRing ring{{}, id};
    for (std::size_t c = 0; c < corners.size(); ++c) {
        const Point& from = corners[c];
        const Point& to = corners[(c + 1) % corners.size()];
        const int steps = static_cast<int>(4 * std::max(std::fabs(to.getX() - from.getX()), std::fabs(to.getY() - from.getY())));
        for (int k = 0; k < steps; ++k)
            ring.points.push_back(Point(from.getX() + (to.getX() - from.getX()) * k / steps,
                                        from.getY() + (to.getY() - from.getY()) * k / steps));
    }
    ring.points.push_back(ring.points.front());
    if (clockwise)
        std::reverse(ring.points.begin(), ring.points.end());
    return ring;
}

std::string text(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", value);
    return buffer;
}

// Everything the build leaves, in list order: each arc's layer, id,
// vertices and feature lists; each node's point and its spokes by their
// place in the arc list; each face's arc count and envelope.
std::string fingerprint(Topology& topology)
{
    std::string out;
    const AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
    std::unordered_map<const TopoArc*, std::size_t> places;
    for (std::size_t i = 0; i < arcs.size(); ++i)
        places.emplace(arcs[i], i);
    auto placeOf = [&](const TopoArc* arc) {
        const auto found = places.find(arc);
        return found != places.end() ? std::to_string(found->second) : std::string("?");
    };
    for (const TopoArc* arc : arcs) {
        out += "arc " + std::to_string(arc->getLayerID()) + " " + std::to_string(arc->getID()) + " flag " +
            std::to_string(arc->getFlag()) + " :";
        for (const Point& p : arc->getLineString()->getPoints())
            out += " " + text(p.getX()) + "," + text(p.getY());
        out += " common";
        for (int v : arc->getCommonFIDs())
            out += " " + std::to_string(v);
        out += " names";
        for (int v : arc->getSharedNameIDs())
            out += " " + std::to_string(v);
        out += "\n";
    }
    for (const TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr) {
            out += "node missing\n";
            continue;
        }
        out += "node " + text(node->getPoint().getX()) + "," + text(node->getPoint().getY()) + " :";
        for (const TopoArc* spoke : node->getArcSpokes())
            out += " " + placeOf(spoke);
        out += "\n";
    }
    for (const NetPolygon* face : topology.getNetPolygons()) {
        const Vel::Geometries::Envelope& e = face->getEnvelope();
        out += "face " + std::to_string(face->getArcsSize()) + " " + text(e.getMinX()) + " " + text(e.getMinY()) +
            " " + text(e.getMaxX()) + " " + text(e.getMaxY()) + "\n";
    }
    return out;
}

// Builds the rings as the topology build takes a layer of polygons (each
// ring one arc under its polygon's id), all steps in one call or with the
// intersection steps among them in a call of their own.
std::string build(const std::vector<NumberedRing>& rings, bool oneCall, std::uint16_t steps, double fuzzy = 0.0,
                  std::uint64_t switches = kSwitchesAll)
{
    Topology topology;
    if (fuzzy != 0.0) {
        topology.setFuzzyTolerance(fuzzy);
        topology.setIntersectionEpsilon(1e-6);
    }
    topology.setTopoProcessType(switches);
    topology.beginBuildInput();
    for (const NumberedRing& ring : rings) {
        GeoVectorT<Point> points;
        for (const Point& p : ring.points)
            points.push_back(p);
        topology.addLineString(GeometryFactory::createLineString(std::move(points)), true, ring.id, 1, 0, -1);
    }
    topology.endBuildInput();
    if (oneCall) {
        topology.dealNodeArcTopology(steps);
        for (const TopoArc* arc : topology.getTopoArcs())
            EXPECT_NE(arc->getHeldLineString(), nullptr);
    } else {
        const std::uint16_t intersections = kStepSelfIntersections | kStepArcIntersections;
        topology.dealNodeArcTopology(steps & intersections);
        topology.dealNodeArcTopology(steps & ~intersections);
    }
    return fingerprint(topology);
}

struct Case {
    const char* name;
    std::vector<NumberedRing> rings;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    {
        // Every inner edge shared by two squares; the square split later
        // (the lower id) keeps the pair.
        Case c{"ids ascending", {}};
        addBlock(c.rings, 0, 0, 5, 0, 1);
        all.push_back(c);
    }
    {
        // Squares far from every other ring listed among a block's: the run
        // leaves them out, so the arcs whose pairs are counted and the
        // run's slots, whose pieces are counted with them, part ways and
        // meet again all along the list.
        Case c{"lone squares among a block's", {}};
        std::vector<NumberedRing> block;
        addBlock(block, 0, 0, 6, 1, 1);
        for (std::size_t i = 0; i < block.size(); ++i) {
            c.rings.push_back(block[i]);
            if (i % 3 != 2)
                c.rings.push_back(unitSquare(100.0 + 3.0 * static_cast<double>(i), 50.0, 500 + static_cast<int>(i)));
        }
        all.push_back(c);
    }
    {
        // A ring crossing itself, listed before a block it shares edges
        // with: the split merges the pieces the self-intersection step made
        // of it (the last arcs listed) with the squares' edges.
        Case c{"a ring crossing itself before a block", {}};
        c.rings.push_back(NumberedRing{{Point(0, 0), Point(2, 2), Point(2, 0), Point(0, 2), Point(0, 0)}, 50});
        addBlock(c.rings, 0, 0, 3, 1, 1);
        all.push_back(c);
    }
    {
        // The square split earlier keeps the pair.
        Case c{"ids descending", {}};
        addBlock(c.rings, 0, 0, 5, 100, -1);
        all.push_back(c);
    }
    {
        // Equal ids: the older piece (first in the list) keeps the pair.
        Case c{"one id", {}};
        addBlock(c.rings, 0, 0, 5, 7, 0);
        all.push_back(c);
    }
    {
        // Two polygons along a boundary of many vertices, as in a land-cover
        // mosaic: its pieces merge in pairs and are then joined again at
        // the nodes between them, which the duplicate step does itself
        // once it found duplicates (before the pseudo-node step joins the
        // rest).
        Case c{"shared boundary of many vertices", {}};
        std::vector<Point> left = {Point(0, 0), Point(1, 0)};
        std::vector<Point> right = {Point(1, 0), Point(2, 0), Point(2, 8), Point(1, 8)};
        for (int y = 1; y <= 8; ++y)
            left.push_back(Point(1 + 0.1 * (y % 2), y));
        for (int y = 7; y >= 1; --y)
            right.push_back(Point(1 + 0.1 * (y % 2), y));
        left.push_back(Point(0, 8));
        left.push_back(Point(0, 0));
        right.push_back(Point(1, 0));
        c.rings.push_back(NumberedRing{left, 1});
        c.rings.push_back(NumberedRing{right, 2});
        all.push_back(c);
    }
    {
        // The edge held by three rings among a block of 24 x 24 squares:
        // thousands of pairs to count, so that a pair of the three taken
        // for a pair alone would be merged early (and the duplicate step
        // would no longer see all three).
        Case c{"three on one edge among many pairs", {}};
        addBlock(c.rings, 10, 0, 24, 5000, -1);
        c.rings.push_back(NumberedRing{{Point(0, 0), Point(0, 1), Point(-0.5, 1), Point(-0.5, 0), Point(0, 0)}, 1});
        c.rings.push_back(unitSquare(0, 0, 2));
        c.rings.push_back(unitSquare(-1, 0, 3));
        c.rings.push_back(unitSquare(-1, -1, 4));
        c.rings.push_back(unitSquare(0, -1, 5));
        all.push_back(c);
    }
    {
        // A block of 80 x 80 squares: more vertices and split points than
        // the run keeps of the arcs' sequences between the count and the
        // split, so that the first arcs' pieces are made from the kept
        // sequences and the others' from the split points read again. The
        // one case large enough for the split to join the runs of shared
        // segments early; the smaller ones leave the joins to the
        // duplicate step.
        Case c{"more arcs than the kept sequences cover", {}};
        addBlock(c.rings, 0, 0, 80, 1, 1);
        all.push_back(c);
    }
    {
        // The boundary of many vertices at x = -0.0 in the left ring and
        // 0.0 in the right one, beside enough pairs for the early merging:
        // its nodes take the coordinates of whichever ring comes first,
        // while each piece keeps its own.
        Case c{"shared boundary at -0.0 and 0.0", {}};
        addBlock(c.rings, 10, 0, 5, 1000, 1);
        std::vector<Point> left = {Point(-1, 0), Point(-0.0, 0)};
        std::vector<Point> right = {Point(0.0, 0), Point(1, 0), Point(1, 8), Point(0.0, 8)};
        for (int y = 1; y <= 8; ++y)
            left.push_back(Point(-0.0, y));
        for (int y = 7; y >= 1; --y)
            right.push_back(Point(0.0, y));
        left.push_back(Point(-1, 8));
        left.push_back(Point(-1, 0));
        right.push_back(Point(0.0, 0));
        c.rings.push_back(NumberedRing{left, 1});
        c.rings.push_back(NumberedRing{right, 2});
        all.push_back(c);
    }
    for (const int order : {1, -1, 0}) {
        // Squares drawn with many vertices, so that their shared sides
        // become runs of segments joined again between the corners where
        // four squares meet; rings of either orientation, and ids rising,
        // falling or mixed, so that each run's survivor, its direction and
        // the order its corners list their spokes in vary.
        Case c{order == 1 ? "finely drawn squares, ids rising"
                          : order == -1 ? "finely drawn squares, ids falling" : "finely drawn squares, ids mixed",
               {}};
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                const int id = order == 0 ? (i * 7 + j * 3) % 11 : order * (6 * i + j);
                c.rings.push_back(finelyDrawn(i, j, 1, id, (i + j) % 3 == 0));
            }
        all.push_back(c);
    }
    {
        // Bricks in rows offset by half a brick: three faces meet at each
        // corner, and a corner lies inside the side of the brick below.
        Case c{"finely drawn bricks", {}};
        for (int row = 0; row < 6; ++row)
            for (int k = 0; k < 4; ++k)
                c.rings.push_back(finelyDrawn(2 * k + (row % 2), row, 2, 40 - 4 * row - k, (row + k) % 2 == 1));
        all.push_back(c);
    }
    for (const bool clockwise : {false, true}) {
        // Islands in holes of the same outline, among squares enough for
        // the early merging: each island's boundary is a ring of shared
        // segments with no node where three faces meet, joined round to
        // its oldest node.
        Case c{clockwise ? "finely drawn islands, clockwise" : "finely drawn islands", {}};
        addBlock(c.rings, 20, 0, 5, 300, 1);
        for (int k = 0; k < 3; ++k) {
            c.rings.push_back(finelyDrawn(4 * k, 0, 3, 10 + k, false, 3));
            c.rings.push_back(finelyDrawn(4 * k + 1, 1, 1, 10 + k, !clockwise));
            c.rings.push_back(finelyDrawn(4 * k + 1, 1, 1, 20 - k, clockwise));
        }
        all.push_back(c);
    }
    for (const int order : {1, -1}) {
        // Two islands in holes of one outline that touch at a corner,
        // among squares enough for the early merging: each island's
        // boundary is a run of shared segments from that corner round to
        // it, joined into one closed arc there, beside the other island's.
        Case c{order == 1 ? "islands touching at a corner, ids rising" : "islands touching at a corner, ids falling",
               {}};
        addBlock(c.rings, 20, 0, 5, 300, 1);
        c.rings.push_back(finelyDrawn(0, 0, 4, 50, false, 4));
        for (int k = 0; k < 2; ++k) {
            c.rings.push_back(finelyDrawn(1 + k, 1 + k, 1, 50, k == 0));
            c.rings.push_back(finelyDrawn(1 + k, 1 + k, 1, 50 + order * (k + 1), k == 1));
        }
        all.push_back(c);
    }
    for (const int order : {1, -1}) {
        // A face between two others whose boundary meets the rest at two
        // corners only: two runs of shared segments between the same two
        // nodes, a straight one and a bent one, and at one of the corners
        // a third run that ends elsewhere.
        Case c{order == 1 ? "two runs between two corners, ids rising" : "two runs between two corners, ids falling",
               {}};
        addBlock(c.rings, 20, 0, 5, 300, 1);
        const int id = order == 1 ? 1 : 4;
        // The face between (0, 1) and (2, 1).
        c.rings.push_back(NumberedRing{{Point(0, 1), Point(0.5, 1), Point(1, 1), Point(1.5, 1), Point(2, 1),
                                        Point(2, 1.5), Point(1.5, 2), Point(1, 2), Point(0.5, 1.5), Point(0, 1)},
                                       id});
        // Below it.
        c.rings.push_back(NumberedRing{{Point(-1, 0), Point(3, 0), Point(3, 1), Point(2.5, 1), Point(2, 1),
                                        Point(1.5, 1), Point(1, 1), Point(0.5, 1), Point(0, 1), Point(-0.5, 1),
                                        Point(-1, 1), Point(-1, 0)},
                                       id + order});
        // Above it, left of x = 0 and right of it.
        c.rings.push_back(NumberedRing{{Point(-1, 1), Point(-0.5, 1), Point(0, 1), Point(0, 1.5), Point(0, 2),
                                        Point(0, 2.5), Point(0, 3), Point(-1, 3), Point(-1, 1)},
                                       id + 2 * order});
        c.rings.push_back(NumberedRing{{Point(0, 1), Point(0.5, 1.5), Point(1, 2), Point(1.5, 2), Point(2, 1.5),
                                        Point(2, 1), Point(2.5, 1), Point(3, 1), Point(3, 3), Point(0, 3),
                                        Point(0, 2.5), Point(0, 2), Point(0, 1.5), Point(0, 1)},
                                       id + 3 * order});
        all.push_back(c);
    }
    {
        // Rings that run out along a side and back, or out to a spike tip
        // and back, among enough pairs for the early merging: built without
        // the self-intersection step, the out and back pieces of one ring
        // share their end points.
        Case c{"rings out along a side and back", {}};
        addBlock(c.rings, 10, 0, 5, 1000, 1);
        c.rings.push_back(NumberedRing{{Point(0, 0), Point(1, 0), Point(1, 1), Point(1, 0.5), Point(1, 1), Point(0, 1), Point(0, 0)}, 1});
        c.rings.push_back(NumberedRing{{Point(3, 0), Point(4, 0), Point(5, 0), Point(4, 0), Point(4, 1), Point(3, 1), Point(3, 0)}, 2});
        c.rings.push_back(unitSquare(4, 0, 3));
        // A spike out and back between two points that other rings touch
        // with a vertex each: two pieces of one ring, of two points each,
        // between the same two nodes.
        c.rings.push_back(NumberedRing{{Point(0, 3), Point(1, 3), Point(1, 4), Point(1.5, 4.5), Point(1, 4), Point(0, 4), Point(0, 3)}, 4});
        c.rings.push_back(NumberedRing{{Point(1.5, 4.5), Point(2, 4.5), Point(2, 5), Point(1.5, 4.5)}, 5});
        c.rings.push_back(NumberedRing{{Point(1, 4), Point(1.6, 4.2), Point(1.6, 3.9), Point(1, 4)}, 6});
        all.push_back(c);
    }
    for (const double zero : {0.0, -0.0}) {
        // One edge (x = 0 from y = 0 to 1) held by three rings, split in the
        // order of falling ids (the last one entered first), among enough
        // pairs for the early merging to run; the squares below split the
        // rings so that no other piece joins the edge's two nodes. Merged
        // two by two as they come, the kept arc would list the others'
        // features in the wrong order: the three must meet in the
        // duplicate step, where the kept one takes the others in the order
        // its node lists them. The first ring's copy of the edge lies at
        // x = 0.0 or -0.0, one coordinate either way.
        Case c{zero == 0.0 && !std::signbit(zero) ? "three on one edge" : "three on one edge, one at -0.0", {}};
        addBlock(c.rings, 10, 0, 5, 1000, -1);
        c.rings.push_back(
            NumberedRing{{Point(zero, 0), Point(zero, 1), Point(-0.5, 1), Point(-0.5, 0), Point(zero, 0)}, 1});
        c.rings.push_back(unitSquare(0, 0, 2));
        c.rings.push_back(unitSquare(-1, 0, 3));
        c.rings.push_back(unitSquare(-1, -1, 4));
        c.rings.push_back(unitSquare(0, -1, 5));
        all.push_back(c);
    }
    return all;
}

TEST(TopologySplitDuplicates, OneCallBuildsWhatTheStepsBuildApart)
{
    // With the faces, and without them, whose build orders the spokes of
    // every node by angle; and without the self-intersection step, which
    // leaves a ring's own overlaps to the split.
    for (const std::uint16_t steps :
         {kStepsAll, kStepsArcs, static_cast<std::uint16_t>(kStepsAll & ~kStepSelfIntersections)}) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.name) + (steps == kStepsAll    ? ""
                                                : steps == kStepsArcs ? ", no faces"
                                                                      : ", no self-intersections"));
            const std::string apart = build(c.rings, false, steps);
            const std::string whole = build(c.rings, true, steps);
            EXPECT_EQ(whole, apart);
            // The shared edges became single arcs answering for both rings.
            if (c.rings.front().id != c.rings.back().id) {
                EXPECT_NE(apart.find("common 1 "), std::string::npos);
            }
        }
    }
}

// A block of more squares than a run takes before it closes up its lists
// now and then as the split goes (65536 rings), finely drawn, so that the
// split's joins take the nodes inside the shared sides out of the list: the
// lists closed up while the pieces are merged leave the very topology the
// steps apart build, every list without holes.
TEST(TopologySplitDuplicates, ALargeRunBuildsWhatTheStepsBuildApart)
{
    std::vector<NumberedRing> rings;
    for (int i = 0; i < 257; ++i)
        for (int j = 0; j < 257; ++j)
            rings.push_back(finelyDrawn(i, j, 1, 257 * i + j, (i + j) % 3 == 0));
    const std::string whole = build(rings, true, kStepsAll);
    EXPECT_EQ(whole.find("missing"), std::string::npos);
    EXPECT_TRUE(whole == build(rings, false, kStepsAll));
}

// Blocks of squares with a few rectangles drawn over them, some of whose
// corners lie a little off the block's (closer than a fuzzy tolerance of
// 0.01): their nodes snap to the block's and node fitting moves arcs
// between nodes, so that third arcs join the nodes of pairs of equal
// pieces, and pairs' nodes become one. The rectangles come from a fixed
// sequence of pseudo-random numbers.
std::vector<Case> nearCases()
{
    std::vector<Case> all;
    unsigned state = 12345;
    const auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) & 0xffff);
    };
    const auto offset = [&next]() { return (next() % 9 - 4) * 0.0015; };
    for (int k = 0; k < 32; ++k) {
        Case c{"rectangles over a block, corners a little off", {}};
        const int firstId = 1 + next() % 3;
        addBlock(c.rings, 0, 0, 5, firstId, next() % 2 ? 1 : -1);
        const int extra = 2 + next() % 4;
        for (int e = 0; e < extra; ++e) {
            const double x = next() % 5;
            const double y = next() % 5;
            const double w = 1 + next() % 2;
            const double h = 1 + next() % 2;
            NumberedRing ring{{Point(x, y), Point(x + w, y), Point(x + w, y + h), Point(x, y + h), Point(x, y)},
                              next() % 40};
            for (std::size_t i = 0; i + 1 < ring.points.size(); ++i) {
                // Off in y alone for a third of them: the corner and the
                // block's share their x.
                if (next() % 2) {
                    const double dx = next() % 3 == 0 ? 0.0 : offset();
                    ring.points[i] = Point(ring.points[i].getX() + dx, ring.points[i].getY() + offset());
                }
            }
            ring.points.back() = ring.points.front();
            c.rings.push_back(ring);
        }
        all.push_back(c);
    }
    return all;
}

TEST(TopologySplitDuplicates, WithAFuzzyToleranceOneCallBuildsWhatTheStepsBuildApart)
{
    // The split merges early only where the tolerance changes no node: the
    // cases above (no two points within 0.1) merge as without one, those
    // with points nearer than the tolerance must come out as if the steps
    // ran apart all the same.
    std::vector<Case> all = cases();
    for (Case& c : nearCases())
        all.push_back(c);
    {
        // A block large enough that the points the split looks nodes up at
        // are gathered in several rounds, the one corner a little off (in
        // the last square, whose points come last) among them.
        Case c{"large block, the last square's corner a little off", {}};
        addBlock(c.rings, 0, 0, 30, 1, 1);
        std::vector<Point>& last = c.rings.back().points;
        last.front() = Point(last.front().getX() + 0.004, last.front().getY() - 0.003);
        last.back() = last.front();
        all.push_back(c);
    }
    {
        // Every vertex far from every other, but a rectangle's edge crosses
        // a block's edge 0.004 from the block's corner: only that split
        // point, no vertex, lies within the tolerance of another point.
        Case c{"a crossing a little off a block's corner", {}};
        addBlock(c.rings, 0, 0, 5, 1, 1);
        c.rings.push_back(
            NumberedRing{{Point(2.004, 0.5), Point(3.5, 0.5), Point(3.5, 1.5), Point(2.004, 1.5), Point(2.004, 0.5)}, 7});
        all.push_back(c);
    }
    // Near misses within the tolerance split the arcs there or not: without
    // those splits the points near one another stay apart until their
    // nodes are looked up.
    for (const std::uint64_t switches : {kSwitchesAll, kSwitchesAll & ~(kSwitchArcsNearMiss | kSwitchSelfNearMiss)}) {
        for (const std::uint16_t steps : {kStepsAll, kStepsArcs}) {
            for (const Case& c : all) {
                SCOPED_TRACE(std::string(c.name) + (steps == kStepsAll ? "" : ", no faces") +
                             (switches == kSwitchesAll ? "" : ", no near misses"));
                EXPECT_EQ(build(c.rings, true, steps, 0.01, switches), build(c.rings, false, steps, 0.01, switches));
            }
        }
    }
}

} // namespace
