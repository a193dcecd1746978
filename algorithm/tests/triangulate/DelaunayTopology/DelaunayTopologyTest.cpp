/*
 * Checks a topology of nodes, arcs and triangles made from a Delaunay triangulation: its links,
 * searches, copies and node attributes, and how long its entities live. Most tests add input,
 * build, and then walk the lists to see that sides, neighbours and spokes agree with each other.
 * Some build the same input twice, once by the topology's own run and once from an outer Delaunay,
 * and compare the results by list position, since the pointers differ. The lifetime tests take
 * entities out of the live lists, or clear without deleting, and then delete them by hand.
 */
#include "triangulate/RecycledBlocks.h"
#include "triangulate/TriangulationTestSupport.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using namespace TriTest;

// destroy sets the pointer it is given to null; here that is just the parameter, which is enough
// because the unique_ptr has already given it up.
struct TopologyRelease {
    void operator()(DelaunayTopology* t) const { DelaunayTopology::destroy(t); }
};
typedef std::unique_ptr<DelaunayTopology, TopologyRelease> OwnedTopology;

// The square ring (0, 0) - (10, 10) built as type 1.
void buildSquare(DelaunayTopology& topology, bool flag)
{
    // On a topology that still holds a build, this appends a second set of entities instead of
    // replacing the first; ListedBesideOthers relies on that.
    topology.addGeometry(ring(square(0, 0, 10)).get(), -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, flag);
}

// The arc of the topology between the points, or null.
TriTopoArc* arcBetween(DelaunayTopology& topology, const Point& a, const Point& b)
{
    // The direction of an arc depends on the mesh, so both orders of the end points count as a
    // match.
    for (TriTopoArc* arc : topology.getTriTopoArcs()) {
        const Point& s = arc->getStartNode()->getPoint();
        const Point& e = arc->getEndNode()->getPoint();
        if ((s == a && e == b) || (s == b && e == a))
            return arc;
    }
    return nullptr;
}

// Every arc has its left polygon to the left of start -> end and its right
// polygon (if any) to the right; every triangle's arcs name it.
void expectSidesConsistent(DelaunayTopology& topology)
{
    for (TriTopoArc* arc : topology.getTriTopoArcs()) {
        // A failed ASSERT leaves this helper alone, not the test that called it; it is here to
        // keep the next lines from reading through null.
        ASSERT_NE(arc->getLeftPolygon(), nullptr);
        const Point& s = arc->getStartNode()->getPoint();
        const Point& e = arc->getEndNode()->getPoint();
        // The sign tells the side: going from (0, 0) to (10, 0), a centre at (5, 3) gives a
        // positive value and one at (5, -3) a negative one.
        EXPECT_GT(signedArea(s, e, arc->getLeftPolygon()->getCenter()), 0.0);
        if (arc->getRightPolygon()) {
            EXPECT_LT(signedArea(s, e, arc->getRightPolygon()->getCenter()), 0.0);
        }
    }
    for (TriTopoPolygon* t : topology.getTriTopoPolygons()) {
        // The sizes are settled first, because the loop below reads arcs 0 to 2 without asking.
        ASSERT_EQ(t->getArcsSize(), 3u);
        ASSERT_EQ(t->getNodesSize(), 3u);
        for (unsigned long long i = 0; i < 3; ++i) {
            TriTopoArc* arc = t->getArc(i);
            EXPECT_TRUE(arc->getLeftPolygon() == t || arc->getRightPolygon() == t);
        }
    }
}

TEST(DelaunayTopologyTest, SquareRingBuild)
{
    // The flag must reach the triangles and change nothing else, so both values go through the
    // same checks.
    for (bool flag : {true, false}) {
        DelaunayTopology topology;
        buildSquare(topology, flag);
        ASSERT_EQ(topology.getTriTopoNodeSize(), 4u);
        // In a first build the id of a node is its place in the list; other tests use ids as
        // positions on this ground.
        for (unsigned long long i = 0; i < 4; ++i)
            EXPECT_EQ(topology.getTriTopoNode(i)->getID(), static_cast<int>(i));
        // Four sides and one diagonal.
        ASSERT_EQ(topology.getTriTopoArcSize(), 5u);
        ASSERT_EQ(topology.getTriTopoPolygonSize(), 2u);
        int twoSided = 0;
        int constrained = 0;
        for (TriTopoArc* arc : topology.getTriTopoArcs()) {
            const bool inner = arc->getRightPolygon() != nullptr;
            // A bool adds 0 or 1, so these sums count the arcs that meet the condition.
            twoSided += inner;
            constrained += arc->getType() == 1;
            // The sides come from the input ring and have type 1; the diagonal is the mesh's own
            // and has type 0.
            EXPECT_EQ(arc->getType(), inner ? 0 : 1);
            // Compared exactly: a side is 10 and the diagonal is the root of 10 * 10 + 10 * 10 =
            // 200.
            EXPECT_EQ(arc->getArcLength(), inner ? std::sqrt(200.0) : 10.0);
        }
        EXPECT_EQ(twoSided, 1);
        EXPECT_EQ(constrained, 4);
        // With two triangles each is the other's one neighbour, whichever diagonal was chosen.
        TriTopoPolygon* a = topology.getTriTopoPolygon(0);
        TriTopoPolygon* b = topology.getTriTopoPolygon(1);
        ASSERT_EQ(a->getNeighborPolygonSize(), 1u);
        ASSERT_EQ(b->getNeighborPolygonSize(), 1u);
        EXPECT_EQ(a->getNeighborPolygon(0), b);
        EXPECT_EQ(b->getNeighborPolygon(0), a);
        EXPECT_EQ(a->getFlag(), flag);
        EXPECT_EQ(b->getFlag(), flag);
        EXPECT_DOUBLE_EQ(a->getArea() + b->getArea(), 100.0);
        // The count and the list are two ways to the same spokes and must agree.
        for (TriTopoNode* node : topology.getTriTopoNodes())
            EXPECT_EQ(node->getArcSpokeSize(), node->getArcSpokes().size());
        expectSidesConsistent(topology);
    }
}

TEST(DelaunayTopologyTest, ConstrainLineCountLimitsTheConstrainedArcs)
{
    DelaunayTopology topology;
    // Has to be set before the build, which is where the arcs get their types.
    topology.setConstrainLineCount(2);
    buildSquare(topology, true);
    int constrained = 0;
    for (TriTopoArc* arc : topology.getTriTopoArcs())
        constrained += arc->getType() == 1;
    // The ring offers four sides, but no more than two may be marked as constrained.
    EXPECT_EQ(constrained, 2);
}

TEST(DelaunayTopologyTest, RandomPointsGiveAConsistentTopology)
{
    // A fixed seed repeats the same points on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    GeoVectorT<Point> pts;
    AlgorithmVectorT<int> attributes;
    for (int i = 0; i < 300; ++i) {
        pts.push_back(Point(coordinate(random), coordinate(random)));
        // The attribute follows from the index, which lets the loop below prove that the nodes
        // keep the order of the input.
        attributes.push_back(i % 7);
    }
    DelaunayTopology topology(pts, attributes);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Points, true);
    const unsigned long long n = topology.getTriTopoNodeSize();
    const unsigned long long t = topology.getTriTopoPolygonSize();
    // No point was dropped or merged; the arc count and the attribute check below depend on this.
    ASSERT_EQ(n, 300u);
    // Euler: edges = nodes + triangles - 1.
    EXPECT_EQ(topology.getTriTopoArcSize(), n + t - 1);
    expectSidesConsistent(topology);
    for (unsigned long long i = 0; i < n; ++i)
        EXPECT_EQ(topology.getTriTopoNode(i)->getAttribute(), static_cast<double>(i % 7));
    // Neighbours are mutual and share an arc.
    for (TriTopoPolygon* p : topology.getTriTopoPolygons()) {
        // For each neighbour q of p, p must be listed by q in turn, and the two must have one arc
        // object in common, not two equal ones.
        for (unsigned long long k = 0; k < p->getNeighborPolygonSize(); ++k) {
            TriTopoPolygon* q = p->getNeighborPolygon(k);
            bool back = false;
            for (unsigned long long j = 0; j < q->getNeighborPolygonSize(); ++j)
                back = back || q->getNeighborPolygon(j) == p;
            EXPECT_TRUE(back);
            int shared = 0;
            for (unsigned long long j = 0; j < 3; ++j)
                shared += q->containArc(p->getArc(j));
            // None would mean that they merely touch, and two would put both triangles on the same
            // three corners.
            EXPECT_EQ(shared, 1);
        }
    }
}

TEST(DelaunayTopologyTest, QueriesThroughTheIndexes)
{
    DelaunayTopology topology;
    buildSquare(topology, true);
    // The third corner of the ring is (10, 10), hence index 2. The suffix makes the argument an
    // exact match for the overload by index, beside the one taking a Point.
    EXPECT_EQ(topology.getTriTopoNode(Point(10, 10)), topology.getTriTopoNode(2ULL));
    // The lookup allows no tolerance: being off by 0.001 finds nothing.
    EXPECT_EQ(topology.getTriTopoNode(Point(10, 10.001)), nullptr);
    // Each triangle's box is the whole square, so a search by box gives both, whichever way the
    // diagonal runs.
    EXPECT_EQ(topology.getTriTopoPolygons(Geometries::Envelope(1, 1, 2, 2)).size(), 2u);
    EXPECT_EQ(topology.getTriTopoPolygons(Geometries::Envelope(20, 20, 30, 30)).size(), 0u);
    // An envelope made without coordinates finds nothing, rather than everything.
    EXPECT_EQ(topology.getTriTopoPolygons(Geometries::Envelope()).size(), 0u);
    // The window (4, -1) - (6, 1) meets the bottom side and the diagonal.
    EXPECT_EQ(topology.searchTriTopoArcs(Geometries::Envelope(4, -1, 6, 1)).size(), 2u);
    EXPECT_EQ(topology.getFlagedTriTopoPolygons(true).size(), 2u);
    // The flag is changed after a search, so the second one must read the present flags and not a
    // remembered result.
    topology.getTriTopoPolygon(0)->setFlag(false);
    EXPECT_EQ(topology.getFlagedTriTopoPolygons(true).size(), 1u);
}

TEST(DelaunayTopologyTest, BuildFromAnOuterTriangulationAppends)
{
    Delaunay delaunay(ring(square(0, 0, 10)).get());
    delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    DelaunayTopology topology;
    // The same triangulation is read twice on purpose: the second call must append to the entities
    // of the first and not replace or join them.
    topology.buildDelaunayTopology(delaunay, true);
    topology.buildDelaunayTopology(delaunay, false);
    // Twice the square's 4 nodes, 5 arcs and 2 triangles. Equal points of the two builds are not
    // merged.
    ASSERT_EQ(topology.getTriTopoNodeSize(), 8u);
    ASSERT_EQ(topology.getTriTopoArcSize(), 10u);
    ASSERT_EQ(topology.getTriTopoPolygonSize(), 4u);
    // The second build links only its own nodes and triangles.
    for (unsigned long long t = 2; t < 4; ++t) {
        TriTopoPolygon* p = topology.getTriTopoPolygon(t);
        EXPECT_FALSE(p->getFlag());
        for (unsigned long long i = 0; i < 3; ++i) {
            const TriTopoNode* node = p->getNode(i);
            const auto& nodes = topology.getTriTopoNodes();
            // The place in the list is used, as it alone shows which build a node came from: 0 to
            // 3 belong to the first and 4 to 7 to the second.
            const auto at = std::find(nodes.begin(), nodes.end(), node) - nodes.begin();
            EXPECT_GE(at, 4);
        }
        ASSERT_EQ(p->getNeighborPolygonSize(), 1u);
        // Triangles 2 and 3 are each other's neighbour: 5 - 2 = 3 and 5 - 3 = 2.
        EXPECT_EQ(p->getNeighborPolygon(0), topology.getTriTopoPolygon(5 - t));
    }
    // The Delaunay stays the caller's.
    EXPECT_EQ(delaunay.getDelaunayTriangulation()->triangleCount, 2);
}

// Arcs of two appended builds and one added directly between them, none
// searched before: every window finds exactly the arcs whose end points'
// box meets it, each build's under its own points.
TEST(DelaunayTopologyTest, ArcIndexHoldsTheArcsOfEveryBuildAndAddition)
{
    Delaunay first(ring(square(0, 0, 10)).get());
    first.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    // This square covers (20, 5) to (24, 9), clear of the first one and of the direct arc, so a
    // window can single out one source.
    Delaunay second(ring(square(20, 5, 4)).get());
    second.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    DelaunayTopology topology;
    topology.buildDelaunayTopology(first, true);
    TriTopoNode* a = new TriTopoNode(Point(12, 0));
    TriTopoNode* b = new TriTopoNode(Point(14, 3));
    topology.addTriTopoNodeDirectly(a);
    topology.addTriTopoNodeDirectly(b);
    // The ends are set before the arc is added, since the index places an arc by the box of its
    // end points.
    TriTopoArc* direct = new TriTopoArc();
    direct->setStartNode(a);
    direct->setEndNode(b);
    topology.addTriTopoArcDirectly(direct);
    topology.buildDelaunayTopology(second, false);
    // Five arcs of each square and the direct one between them.
    ASSERT_EQ(topology.getTriTopoArcSize(), 11u);
    using Geometries::Envelope;
    // In order, the windows meet the bottom side and diagonal of the first square, the direct arc
    // alone, the bottom side and diagonal of the second square, its right side and diagonal,
    // everything, and nothing.
    for (const Envelope& window : {Envelope(4, -1, 6, 1), Envelope(12.5, 1, 13, 2), Envelope(21, 4, 23, 6),
                                   Envelope(23, 6, 25, 8), Envelope(0, 0, 30, 30), Envelope(15, 15, 16, 16)}) {
        SCOPED_TRACE(testing::Message() << window.getMin().getX() << " " << window.getMin().getY());
        // The expected result comes from testing each arc in turn, without the index.
        std::set<const TriTopoArc*> expected;
        for (const TriTopoArc* arc : topology.getTriTopoArcs()) {
            if (arc->getEnvelope().intersect(window))
                expected.insert(arc);
        }
        const DelaunayTopology::TriTopoArcList found = topology.searchTriTopoArcs(window);
        EXPECT_EQ(std::set<const TriTopoArc*>(found.begin(), found.end()), expected);
        // A set hides duplicates; the size shows whether an arc was returned twice.
        EXPECT_EQ(found.size(), expected.size());
    }
}

// Two topologies agree entity by entity: arcs by their node positions,
// sides, type and length, triangles by their arcs, nodes and area (and the
// first listedNeighbours of them by their neighbours), spokes by their
// order; each edge of read has one arc.
void expectSameTopology(const DelaunayTopology& own, const DelaunayTopology& read, std::size_t listedNeighbours)
{
    // The sizes must match before anything else, because the loops take their bounds from own and
    // use the same indices on read.
    ASSERT_EQ(own.getTriTopoNodeSize(), read.getTriTopoNodeSize());
    ASSERT_EQ(own.getTriTopoArcSize(), read.getTriTopoArcSize());
    ASSERT_EQ(own.getTriTopoPolygonSize(), read.getTriTopoPolygonSize());
    // Pointers of two topologies can't be compared, so each is turned into its place in its own
    // list. Null gives -1, so an arc without a right polygon matches only another such arc. The
    // search is linear, which is fine for some hundred entities; the large test below uses a map.
    auto position = [](const auto& list, const auto* item) {
        return item ? std::find(list.begin(), list.end(), item) - list.begin() : -1;
    };
    for (unsigned long long i = 0; i < own.getTriTopoArcSize(); ++i) {
        const TriTopoArc* a = own.getTriTopoArc(i);
        const TriTopoArc* b = read.getTriTopoArc(i);
        EXPECT_EQ(a->getStartNode()->getID(), b->getStartNode()->getID());
        EXPECT_EQ(a->getEndNode()->getID(), b->getEndNode()->getID());
        EXPECT_EQ(a->getType(), b->getType());
        // Exact equality is meant: the two ways of building must give the same bits, not merely
        // close values.
        EXPECT_EQ(a->getArcLength(), b->getArcLength());
        EXPECT_EQ(position(own.getTriTopoPolygons(), a->getLeftPolygon()),
                  position(read.getTriTopoPolygons(), b->getLeftPolygon()));
        EXPECT_EQ(position(own.getTriTopoPolygons(), a->getRightPolygon()),
                  position(read.getTriTopoPolygons(), b->getRightPolygon()));
    }
    for (unsigned long long t = 0; t < own.getTriTopoPolygonSize(); ++t) {
        const TriTopoPolygon* a = own.getTriTopoPolygon(t);
        const TriTopoPolygon* b = read.getTriTopoPolygon(t);
        for (unsigned long long i = 0; i < 3; ++i) {
            EXPECT_EQ(position(own.getTriTopoArcs(), a->getArc(i)), position(read.getTriTopoArcs(), b->getArc(i)));
            EXPECT_EQ(position(own.getTriTopoNodes(), a->getNode(i)), position(read.getTriTopoNodes(), b->getNode(i)));
        }
        EXPECT_EQ(a->getArea(), b->getArea());
        // Past this count the neighbours don't come from the record's lists, so neither their
        // number nor their order is compared; arcs, nodes and area still are.
        if (t >= listedNeighbours)
            continue;
        ASSERT_EQ(a->getNeighborPolygonSize(), b->getNeighborPolygonSize());
        for (unsigned long long i = 0; i < a->getNeighborPolygonSize(); ++i)
            EXPECT_EQ(position(own.getTriTopoPolygons(), a->getNeighborPolygon(i)),
                      position(read.getTriTopoPolygons(), b->getNeighborPolygon(i)));
    }
    for (unsigned long long n = 0; n < own.getTriTopoNodeSize(); ++n) {
        const TriTopoNode* a = own.getTriTopoNode(n);
        const TriTopoNode* b = read.getTriTopoNode(n);
        ASSERT_EQ(a->getArcSpokeSize(), b->getArcSpokeSize());
        // The order counts too, not just which arcs meet at the node.
        for (unsigned long long i = 0; i < a->getArcSpokeSize(); ++i)
            EXPECT_EQ(position(own.getTriTopoArcs(), a->getSpoke(i)), position(read.getTriTopoArcs(), b->getSpoke(i)));
    }
    // The smaller id goes first, so arcs 3 to 5 and 5 to 3 make the same pair; the second
    // insertion then fails and shows an edge that has two arcs.
    std::set<std::pair<int, int> > ends;
    for (const TriTopoArc* arc : read.getTriTopoArcs()) {
        const int s = arc->getStartNode()->getID();
        const int e = arc->getEndNode()->getID();
        EXPECT_TRUE(ends.insert(std::make_pair(std::min(s, e), std::max(s, e))).second);
    }
}

// The topology of the own run (listed flat) and that of the same run read
// from an outer triangulation (one list a triangle) agree entity by entity,
// also when the outer run lists the neighbours of only some triangles (or
// none), or lists some past the last triangle, so that the build turns to
// searching the spokes part way through.
// Random points with crossing and touching constraint lines give hull
// edges, shared edges and constrained ones.
TEST(DelaunayTopologyTest, OwnRunAndOuterTriangulationGiveTheSameTopology)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0.0, 50.0);
    GeoVectorT<Point> pts;
    AlgorithmVectorT<int> attributes;
    for (int i = 0; i < 200; ++i) {
        pts.push_back(Point(coordinate(random), coordinate(random)));
        attributes.push_back(i);
    }
    // Each line is a list of point indices; the first repeats index 0 to close itself.
    Delaunay::IndexLists lines;
    lines.push_back(indices({0, 1, 2, 3, 0}));
    lines.push_back(indices({10, 20, 30}));
    lines.push_back(indices({40, 41}));

    DelaunayTopology own(pts, attributes, lines);
    own.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
    // A mesh of n points with h of them on the hull has 2n - 2 - h triangles, so 200 points give
    // 398 - h, and points added at crossings raise that further.
    ASSERT_GT(own.getTriTopoPolygonSize(), 300u);
    int constrained = 0;
    for (const TriTopoArc* arc : own.getTriTopoArcs())
        constrained += arc->getType() == 1;
    // The lines have 4 + 2 + 1 = 7 segments. Where they cross they are cut into more pieces, so 7
    // is the least to expect.
    EXPECT_GE(constrained, 7);
    expectSidesConsistent(own);

    // The outer run takes the attribute of a point as its z value; own got the same numbers as a
    // separate list.
    GeoVectorT<Geometries::PointZ> attributed;
    for (int i = 0; i < 200; ++i)
        attributed.push_back(Geometries::PointZ(pts[i].getX(), pts[i].getY(), i));
    struct Case {
        // The part of the neighbour lists that is kept, from 0 for none to 1 for the full record.
        double listedShare;
        // Every so many triangles one neighbour is named past the end
        // (0: none), which only the spokes can answer.
        std::size_t strayEvery;
    };
    // In order: every list kept, the first half, none, and every list kept but with strays in some
    // of them.
    for (const Case& c : {Case{1.0, 0}, Case{0.5, 0}, Case{0.0, 0}, Case{1.0, 7}}) {
        SCOPED_TRACE(testing::Message() << c.listedShare << " " << c.strayEvery);
        // Made anew for each case, because the record is changed below.
        Delaunay outer(attributed, lines);
        outer.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
        // Makes sure that this run wrote one list a triangle, the form that the changes below work
        // on.
        ASSERT_FALSE(outer.getDelaunayTriangulation()->triangles.empty());
        // The record is the outer run's own (not const): only its
        // neighbour lists are cut short or changed.
        auto& record = const_cast<Delaunay::DelaunayTriangulation&>(*outer.getDelaunayTriangulation());
        // Rounded down: with 385 lists a share of 0.5 keeps the first 192.
        const std::size_t listed = static_cast<std::size_t>(c.listedShare * record.neighbors.size());
        record.neighbors.resize(listed);
        std::size_t strays = 0;
        for (std::size_t t = 0; c.strayEvery != 0 && t < listed; t += c.strayEvery) {
            // At most one entry a triangle is changed, and only one that names a lower triangle.
            // Triangle 0 has no lower neighbour and so gets no stray.
            for (unsigned long long& n : record.neighbors[t]) {
                if (n != Delaunay::NO_NEIGHBOR && n < t) {
                    // No list was cut in this case, so the size is the number of triangles and
                    // five more lies past the last one.
                    n = record.neighbors.size() + 5;
                    ++strays;
                    break;
                }
            }
        }
        // Guards the test itself: the last case must really have made strays, and the others none.
        EXPECT_EQ(strays > 0, c.strayEvery != 0);
        DelaunayTopology read;
        read.buildDelaunayTopology(outer, true);
        // A neighbour named past the end is left out of the lists.
        expectSameTopology(own, read, c.strayEvery != 0 ? 0 : listed);
    }
}

// A run large enough that its mesh keeps its records in blocks it leaves to
// the topology, whose pools then hold their first entities in them: the
// topology is the one read from an outer run (whose mesh takes the heap and
// leaves nothing), entity for entity, and no block is kept after the build.
TEST(DelaunayTopologyTest, LargeOwnRunBuildsInTheBlocksItsMeshLeaves)
{
    // The points are spread over a large square, so the short chains made below run far across it
    // and cross each other often.
    std::mt19937 random(23);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    GeoVectorT<Point> pts;
    AlgorithmVectorT<int> attributes;
    constexpr int kPoints = 20000;
    for (int i = 0; i < kPoints; ++i) {
        pts.push_back(Point(coordinate(random), coordinate(random)));
        attributes.push_back(i % 5);
    }
    // Crossing chains: the run cuts them and adds points.
    Delaunay::IndexLists lines;
    // Chain k joins four points in a row and skips the fifth: chain 0 uses points 0 to 3, chain 1
    // uses 5 to 8 and chain 199 uses 995 to 998. No two chains share a point, so they meet by
    // crossing.
    for (unsigned long long k = 0; k < 200; ++k)
        lines.push_back(indices({5 * k, 5 * k + 1, 5 * k + 2, 5 * k + 3}));

    DelaunayTopology own(pts, attributes, lines);
    own.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
    // Null says that no block is waiting any more: what the build didn't use has been given back.
    EXPECT_EQ(takeRecycledBlock(), nullptr);
    ASSERT_GT(own.getTriTopoPolygonSize(), static_cast<unsigned long long>(kPoints));
    // More nodes than points proves that crossings did add some, so the comparison covers added
    // nodes as well.
    ASSERT_GT(own.getTriTopoNodeSize(), static_cast<unsigned long long>(kPoints));

    GeoVectorT<Geometries::PointZ> attributed;
    for (int i = 0; i < kPoints; ++i)
        attributed.push_back(Geometries::PointZ(pts[i].getX(), pts[i].getY(), attributes[i]));
    // Same points, attributes, lines and type as the own run; nothing but the way into the
    // topology differs.
    Delaunay outer(attributed, lines);
    outer.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    DelaunayTopology read;
    read.buildDelaunayTopology(outer, true);

    // The maps and loops below index both topologies by the same numbers, so unequal sizes must
    // end the test here.
    ASSERT_EQ(own.getTriTopoNodeSize(), read.getTriTopoNodeSize());
    ASSERT_EQ(own.getTriTopoArcSize(), read.getTriTopoArcSize());
    ASSERT_EQ(own.getTriTopoPolygonSize(), read.getTriTopoPolygonSize());
    // Maps each triangle to its place in the list. With more than 20000 triangles, searching the
    // list for each arc and neighbour would take far too long.
    const auto places = [](const DelaunayTopology& topology) {
        std::map<const TriTopoPolygon*, long long> place;
        for (unsigned long long t = 0; t < topology.getTriTopoPolygonSize(); ++t)
            place[topology.getTriTopoPolygon(t)] = static_cast<long long>(t);
        // Lets a missing right polygon be looked up like any other, as at() throws for a key it
        // doesn't hold.
        place[nullptr] = -1;
        return place;
    };
    const auto ownPlace = places(own);
    const auto readPlace = places(read);
    for (unsigned long long i = 0; i < own.getTriTopoNodeSize(); ++i) {
        // ASSERT stops at the first difference and names its index; EXPECT could report thousands
        // of entities that are off for the same reason.
        ASSERT_EQ(own.getTriTopoNode(i)->getPoint(), read.getTriTopoNode(i)->getPoint()) << i;
        ASSERT_EQ(own.getTriTopoNode(i)->getAttribute(), read.getTriTopoNode(i)->getAttribute()) << i;
        ASSERT_EQ(own.getTriTopoNode(i)->getArcSpokeSize(), read.getTriTopoNode(i)->getArcSpokeSize()) << i;
    }
    for (unsigned long long i = 0; i < own.getTriTopoArcSize(); ++i) {
        const TriTopoArc* a = own.getTriTopoArc(i);
        const TriTopoArc* b = read.getTriTopoArc(i);
        ASSERT_EQ(a->getStartNode()->getID(), b->getStartNode()->getID()) << i;
        ASSERT_EQ(a->getEndNode()->getID(), b->getEndNode()->getID()) << i;
        ASSERT_EQ(a->getType(), b->getType()) << i;
        ASSERT_EQ(ownPlace.at(a->getLeftPolygon()), readPlace.at(b->getLeftPolygon())) << i;
        // On the hull both sides give -1, so a polygon missing in one topology alone is noticed.
        ASSERT_EQ(ownPlace.at(a->getRightPolygon()), readPlace.at(b->getRightPolygon())) << i;
    }
    for (unsigned long long t = 0; t < own.getTriTopoPolygonSize(); ++t) {
        const TriTopoPolygon* a = own.getTriTopoPolygon(t);
        const TriTopoPolygon* b = read.getTriTopoPolygon(t);
        // Here an id stands for the node's place, which avoids a search through the node list.
        for (unsigned long long i = 0; i < 3; ++i)
            ASSERT_EQ(a->getNode(i)->getID(), b->getNode(i)->getID()) << t;
        ASSERT_EQ(a->getNeighborPolygonSize(), b->getNeighborPolygonSize()) << t;
        // The neighbours are compared in order; the sizes were matched on the line before, so the
        // index is valid for both.
        for (unsigned long long i = 0; i < a->getNeighborPolygonSize(); ++i)
            ASSERT_EQ(ownPlace.at(a->getNeighborPolygon(i)), readPlace.at(b->getNeighborPolygon(i))) << t;
        ASSERT_EQ(a->getFlag(), b->getFlag()) << t;
    }
}

// A listed triangle naming a corner past the points is never made: the
// triangle list holds only those made, in their order, and the others link
// to them alone, for per-triangle and flat records (whose edges are read
// from the neighbours' places).
TEST(DelaunayTopologyTest, TrianglesNamingNoPointAreLeftOut)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(0.0, 20.0);
    GeoVectorT<Point> pts;
    for (int i = 0; i < 40; ++i)
        pts.push_back(Point(coordinate(random), coordinate(random)));
    // The record comes in two forms, one list a triangle or one flat array, and the build reads
    // them by different paths.
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        Delaunay outer(pts);
        // Set before the run, which writes its record in the chosen form.
        outer.setFlatLists(flat);
        outer.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
        auto& record = const_cast<Delaunay::DelaunayTriangulation&>(*outer.getDelaunayTriangulation());
        const unsigned long long count = static_cast<unsigned long long>(record.triangleCount);
        // Leaves room for triangle 7 and a last triangle that differ from each other, with plenty
        // remaining around them.
        ASSERT_GT(count, 20u);
        // The first, one in the middle and the last, so that leaving out is tried at both ends of
        // the list and inside it.
        const std::set<unsigned long long> dropped = {0, 7, count - 1};
        for (unsigned long long t : dropped) {
            // In the flat form triangle t has its corners at 3t, 3t + 1 and 3t + 2, so the second
            // corner of triangle 7 is entry 22. It now names point 43, while the points end at 39.
            if (flat)
                record.flatTriangles[3 * t + 1] = static_cast<std::uint32_t>(pts.size() + 3);
            else
                record.triangles[t][1] = pts.size() + 3;
        }
        DelaunayTopology read;
        read.buildDelaunayTopology(outer, true);
        ASSERT_EQ(read.getTriTopoPolygonSize(), count - dropped.size());
        const auto& triangles = read.getTriTopoPolygons();
        // Used below to check that no link leads to a triangle that isn't in the list.
        const std::set<const TriTopoPolygon*> listed(triangles.begin(), triangles.end());
        // A triangle left out must not leave a null in its place either.
        ASSERT_EQ(listed.count(nullptr), 0u);
        // The triangles made keep the order of the record.
        std::size_t k = 0;
        for (unsigned long long t = 0; t < count; ++t) {
            if (dropped.count(t) != 0)
                continue;
            // k moves on for made triangles alone: with 0 and 7 dropped, triangle 1 of the record
            // is at place 0, triangle 6 at 5 and triangle 8 at 6.
            const TriTopoPolygon* triangle = triangles[k++];
            for (int i = 0; i < 3; ++i) {
                const unsigned long long corner = flat ? record.flatTriangles[3 * t + i] : record.triangles[t][i];
                // Corners are looked up by point index, as nodes exist for all the points,
                // including those of dropped triangles.
                EXPECT_TRUE(triangle->containNode(read.getTriTopoNode(corner))) << t;
            }
        }
        // The record still names the dropped triangles as neighbours; those entries must not turn
        // into links.
        for (const TriTopoPolygon* triangle : triangles) {
            for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i)
                EXPECT_EQ(listed.count(triangle->getNeighborPolygon(i)), 1u);
        }
        for (const TriTopoArc* arc : read.getTriTopoArcs()) {
            // The left side must be filled even where the triangle on one side was dropped, so the
            // one that remains has to be on the left of its arc.
            EXPECT_EQ(listed.count(arc->getLeftPolygon()), 1u);
            if (arc->getRightPolygon()) {
                EXPECT_EQ(listed.count(arc->getRightPolygon()), 1u);
            }
        }
        // Confirms by geometry that the side each arc names is the true one, after the drops as
        // well.
        expectSidesConsistent(read);
    }
}

// The triangle index and the centroid tests see each triangle where its
// corners were when it was added, built or added directly, also when the
// nodes move before the first search and when the arc index is searched
// first (and is done with its waiting arcs).
TEST(DelaunayTopologyTest, TriangleEntriesKeepTheirCornersAsAdded)
{
    for (const bool arcsFirst : {false, true}) {
        SCOPED_TRACE(arcsFirst);
        DelaunayTopology topology;
        buildSquare(topology, true);
        // A third triangle, away from the square, that doesn't come from a build and so enters the
        // index by the other path.
        addTriangleDirectly(topology, Point(20, 20), Point(24, 20), Point(20, 24));
        if (arcsFirst) {
            EXPECT_EQ(topology.searchTriTopoArcs(Geometries::Envelope(4, -1, 6, 1)).size(), 2u);
        }
        // Moves the corners by 100 in x before any triangle search has run; an index filled late
        // from the nodes would see the new places.
        for (TriTopoNode* node : topology.getTriTopoNodes())
            node->setPoint(Point(node->getPoint().getX() + 100, node->getPoint().getY()));
        EXPECT_EQ(topology.getTriTopoPolygons(Geometries::Envelope(1, 1, 2, 2)).size(), 2u);
        // This window lies inside the added triangle as it was: its far corner has x + y = 43, and
        // the long side runs along x + y = 44.
        EXPECT_EQ(topology.getTriTopoPolygons(Geometries::Envelope(21, 21, 21.5, 21.5)).size(), 1u);
        // Nothing is found where the nodes are now.
        EXPECT_EQ(topology.getTriTopoPolygons(Geometries::Envelope(101, 1, 102, 2)).size(), 0u);
        // The polygon covers (-1, -1) to (29, 29), which holds the three triangles where they were
        // added and none of the moved nodes. All three must lose their flag.
        topology.setTriangleFlagInGeometry(polygon(square(-1, -1, 30)).get(), false, false);
        EXPECT_EQ(topology.getFlagedTriTopoPolygons(false).size(), 3u);
    }
}

TEST(DelaunayTopologyTest, CopiesOfSubsets)
{
    DelaunayTopology topology;
    buildSquare(topology, true);
    TriTopoPolygon* first = topology.getTriTopoPolygon(0);
    // Both values differ from what the copy is expected to have, which shows that the copy starts
    // with its own type and flag instead of taking these over.
    first->setType(7);
    first->setFlag(false);

    DelaunayTopology::TriTopoPolygonList one;
    one.push_back(first);
    OwnedTopology copy(topology.clone(one));
    ASSERT_EQ(copy->getTriTopoPolygonSize(), 1u);
    // The shared diagonal is copied as well, since it is one of the chosen triangle's three arcs.
    ASSERT_EQ(copy->getTriTopoArcSize(), 3u);
    ASSERT_EQ(copy->getTriTopoNodeSize(), 3u);
    TriTopoPolygon* copied = copy->getTriTopoPolygon(0);
    EXPECT_NE(copied, first);
    // The neighbour isn't in the subset, so the copy must not point back into the source.
    EXPECT_EQ(copied->getNeighborPolygonSize(), 0u);
    EXPECT_TRUE(copied->getFlag());
    EXPECT_EQ(copied->getType(), 0);
    EXPECT_DOUBLE_EQ(copied->getArea(), first->getArea());
    for (TriTopoArc* arc : copy->getTriTopoArcs()) {
        // Comparing the two tests for null with != demands that exactly one side is empty. Which
        // side that is depends on the direction of the arc in the source.
        EXPECT_TRUE((arc->getLeftPolygon() == nullptr) != (arc->getRightPolygon() == nullptr));
        EXPECT_TRUE(copied->containArc(arc));
        EXPECT_TRUE(copied->containNode(arc->getStartNode()));
    }
    for (TriTopoNode* node : copy->getTriTopoNodes()) {
        // At each corner of a lone triangle two arcs meet; the source node may have three.
        EXPECT_EQ(node->getArcSpokeSize(), 2u);
        for (TriTopoArc* spoke : node->getArcSpokes())
            EXPECT_TRUE(copied->containArc(spoke));
    }
    // The copy finds its triangle through its own index.
    EXPECT_EQ(copy->getTriTopoPolygons(copied->getEnvelope()).size(), 1u);

    // By flag: none of the flagged-false set but the first triangle.
    OwnedTopology unflagged(topology.clone(false));
    // The argument chooses triangles by their flag, and just the first was set to false.
    EXPECT_EQ(unflagged->getTriTopoPolygonSize(), 1u);
    first->setFlag(true);
    OwnedTopology none(topology.clone(false));
    // When nothing matches, the result is still a topology, but an empty one.
    EXPECT_EQ(none->getTriTopoPolygonSize(), 0u);
    EXPECT_EQ(none->getTriTopoNodeSize(), 0u);

    // Both triangles: the diagonal stays two-sided, neighbours stay mutual.
    topology.setTriangleSkeletonMode(9);
    // This form of clone fills a topology that the caller supplies; the skeleton mode must come
    // along with the entities.
    DelaunayTopology target;
    topology.clone(target, topology.getTriTopoPolygons());
    EXPECT_EQ(target.getTriTopoArcSize(), 5u);
    EXPECT_EQ(target.getTriangleSkeletonMode(), 9);
    EXPECT_EQ(target.getTriTopoPolygon(0)->getNeighborPolygon(0), target.getTriTopoPolygon(1));
    expectSidesConsistent(target);
    // Two bools that differ: exactly one of the two possible diagonals is there, and the test
    // doesn't care which.
    EXPECT_NE(arcBetween(target, Point(0, 0), Point(10, 10)) != nullptr,
              arcBetween(target, Point(10, 0), Point(0, 10)) != nullptr);
}

TEST(DelaunayTopologyTest, SortArcSpokesByAngle)
{
    // Arcs are given by where they lead from the centre, in input order and in the order wanted
    // after sorting.
    struct Case {
        std::vector<XY> directions;
        std::vector<XY> expected;
    };
    // The expected order runs counter-clockwise with angles above 0 and up to 360 degrees. The
    // direction (1, 0) therefore comes last and not first: (3, 1) is at about 18 degrees, (-1, 5)
    // at 101, (-2, 0) at 180 and (1, 0) at 360.
    const Case cases[] = {
        {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {{0, 1}, {-1, 0}, {0, -1}, {1, 0}}},
        {{{1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {2, 0}}, {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {2, 0}}},
        {{{-1, 0}, {1, 0}}, {{-1, 0}, {1, 0}}},
        {{{1, 0}, {3, 1}, {-2, 0}, {-1, 5}}, {{3, 1}, {-1, 5}, {-2, 0}, {1, 0}}},
        {{{0, -1}, {-2, -1}, {1, -3}, {-1, 0}}, {{-1, 0}, {-2, -1}, {0, -1}, {1, -3}}},
        {{{0, -1}, {0, 1}}, {{0, 1}, {0, -1}}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<TriTopoNode> > ends;
        std::vector<std::unique_ptr<TriTopoArc> > arcs;
        // Placed away from the origin, so that sorting by the bare coordinates of the far ends
        // would give a wrong order.
        TriTopoNode centre(Point(5, 5));
        DelaunayTopology::TriTopoArcList list;
        for (const XY& d : c.directions) {
            ends.emplace_back(new TriTopoNode(Point(5 + d.first, 5 + d.second)));
            arcs.emplace_back(new TriTopoArc());
            // Half the arcs point away from the centre, half towards it.
            if (arcs.size() % 2) {
                arcs.back()->setStartNode(&centre);
                arcs.back()->setEndNode(ends.back().get());
            } else {
                arcs.back()->setStartNode(ends.back().get());
                arcs.back()->setEndNode(&centre);
            }
            list.push_back(arcs.back().get());
        }
        // Sorts the list in place and needs no topology; the vectors above keep ownership of the
        // arcs and nodes.
        DelaunayTopology::sortArcSpokesByAngle(&centre, list);
        ASSERT_EQ(list.size(), c.expected.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const TriTopoArc* arc = list[i];
            // The far end of the arc, whichever way it points.
            const TriTopoNode* end = arc->getStartNode() == &centre ? arc->getEndNode() : arc->getStartNode();
            EXPECT_EQ(end->getPoint(), Point(5 + c.expected[i].first, 5 + c.expected[i].second)) << i;
        }
    }
}

TEST(DelaunayTopologyTest, NodeAttributes)
{
    DelaunayTopology topology;
    AlgorithmVectorT<double> first;
    first.push_back(1.0);
    AlgorithmVectorT<double> second;
    second.push_back(2.0);
    second.push_back(3.0);
    // The last argument is a tolerance for finding a point again; with 0 the two calls for (1, 1)
    // meet at the same entry.
    topology.addNodeAttributes(Point(1, 1), first, 0.0);
    topology.addNodeAttributes(Point(1, 1), second, 0.0);
    // A point entered without any values.
    topology.addNodeAttributes(Point(9, 9), AlgorithmVectorT<double>(), 0.0);

    AlgorithmVectorT<double> out;
    // A value put in beforehand shows whether a failed search touches the output.
    out.push_back(-5.0);
    // The point is 0.5 away and the tolerance is 0, so the search fails and must leave the list as
    // it was.
    EXPECT_FALSE(topology.searchNodeAttributes(Point(1.5, 1), out, 0.0));
    EXPECT_EQ(out.size(), 1u);
    // An entry with no values counts as not found.
    EXPECT_FALSE(topology.searchNodeAttributes(Point(9, 9), out, 0.0));
    ASSERT_TRUE(topology.searchNodeAttributes(Point(1.5, 1), out, 1.0));
    // The two additions for the point are joined into 1, 2, 3, and the earlier -5 is replaced, not
    // kept in front.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[2], 3.0);

    // Clearing drops the stored attributes along with the entities.
    topology.clear(true);
    EXPECT_FALSE(topology.searchNodeAttributes(Point(1, 1), out, 1.0));
}

TEST(DelaunayTopologyTest, ClearAndBuildAgain)
{
    DelaunayTopology* topology = DelaunayTopology::create();
    // Settings are made once, before the first build; the skeleton mode is checked again after the
    // clear.
    topology->setTinyAreaScale(0.5);
    topology->setTriangleSkeletonMode(4);
    buildSquare(*topology, true);
    topology->clear(true);
    EXPECT_EQ(topology->getTriTopoNodeSize(), 0u);
    // The search index has to be emptied too, or it would return triangles that are gone.
    EXPECT_EQ(topology->getTriTopoPolygons(Geometries::Envelope(0, 0, 10, 10)).size(), 0u);
    buildSquare(*topology, true);
    EXPECT_EQ(topology->getTriTopoNodeSize(), 4u);
    // Ids start from 0 again after a clear and don't carry on from the last build.
    EXPECT_EQ(topology->getTriTopoNode(0ULL)->getID(), 0);
    EXPECT_EQ(topology->getTriangleSkeletonMode(), 4);

    // clear(false) forgets the entities; the caller deletes them.
    DelaunayTopology::TriTopoPolygonList kept = topology->getTriTopoPolygons();
    // Copies of the lists, taken before the clear: it empties the topology's own lists, and
    // without these the entities could no longer be reached or deleted.
    DelaunayTopology::TriTopoArcList arcs = topology->getTriTopoArcs();
    DelaunayTopology::TriTopoNodeList nodes = topology->getTriTopoNodes();
    topology->clear(false);
    EXPECT_EQ(topology->getTriTopoPolygonSize(), 0u);
    for (TriTopoPolygon* p : kept)
        delete p;
    for (TriTopoArc* a : arcs)
        delete a;
    for (TriTopoNode* n : nodes)
        delete n;
    DelaunayTopology::destroy(topology);
    // destroy takes the pointer by reference and sets it to null.
    EXPECT_EQ(topology, nullptr);
}

// Built entities share blocks of storage, yet each lives as long as it
// would on its own: one the caller takes (out of the lists, or by clearing
// without deleting) outlives the topology until the caller deletes it, and
// one deleted alone leaves its slot to a later build. Under the address
// sanitizer a slot read after its release is reported.
TEST(DelaunayTopologyTest, BuiltEntitiesLiveUntilTheirOwnerDeletesThem)
{
    enum class Taken {
        AfterClearWithoutDelete,
        OutOfListBeforeClear,
        OutOfListBeforeDestroy,
        DeletedAloneThenRebuilt,
        ListedBesideOthers
    };
    for (Taken taken : {Taken::AfterClearWithoutDelete, Taken::OutOfListBeforeClear, Taken::OutOfListBeforeDestroy,
                        Taken::DeletedAloneThenRebuilt, Taken::ListedBesideOthers}) {
        SCOPED_TRACE(static_cast<int>(taken));
        DelaunayTopology* topology = DelaunayTopology::create();
        buildSquare(*topology, true);
        // Noted before anything is removed; the sizes expected after the rebuilds are worked out
        // from it.
        const std::size_t triangles = topology->getTriTopoPolygonSize();
        ASSERT_GE(triangles, 2u);
        TriTopoPolygon* kept = topology->getTriTopoPolygon(0ULL);
        TriTopoArc* keptArc = kept->getArc(0);
        TriTopoNode* keptNode = kept->getNode(0);
        // The values are copied now, to be compared with what the entities still hold once the
        // topology is gone.
        const Point corner = keptNode->getPoint();
        const double area = kept->getArea();
        // A reference to the live list, so erasing from it takes the triangle away from the
        // topology. It must not be used once the topology is destroyed.
        DelaunayTopology::TriTopoPolygonList& list = topology->getTriTopoPolygons();
        switch (taken) {
        case Taken::AfterClearWithoutDelete: {
            DelaunayTopology::TriTopoPolygonList polygons = list;
            DelaunayTopology::TriTopoArcList arcs = topology->getTriTopoArcs();
            DelaunayTopology::TriTopoNodeList nodes = topology->getTriTopoNodes();
            topology->clear(false);
            // Destroying the topology must leave the storage of the handed over entities alone, as
            // they are read and deleted only after this.
            DelaunayTopology::destroy(topology);
            EXPECT_EQ(kept->getArea(), area);
            EXPECT_EQ(keptArc->getLeftPolygon() == kept || keptArc->getRightPolygon() == kept, true);
            EXPECT_EQ(keptNode->getPoint(), corner);
            for (TriTopoPolygon* p : polygons)
                TriTopoPolygon::destroy(p);
            for (TriTopoArc* a : arcs)
                delete a;
            for (TriTopoNode* n : nodes)
                delete n;
            break;
        }
        case Taken::OutOfListBeforeClear:
            // Erasing drops the pointer and not the triangle. The clear below deletes what is
            // still listed, so this one is now the caller's.
            list.erase(list.begin());
            topology->clear(true);
            DelaunayTopology::destroy(topology);
            EXPECT_EQ(kept->getArea(), area);
            // Just the count is read: the nodes themselves were still listed and went with the
            // topology, so getNode must not be followed here.
            EXPECT_EQ(kept->getNodesSize(), 3u);
            TriTopoPolygon::destroy(kept);
            break;
        case Taken::OutOfListBeforeDestroy: {
            // The topology's own node list as well: the node outlives it.
            DelaunayTopology::TriTopoNodeList& nodes = topology->getTriTopoNodes();
            // The node must leave the list before destroy, which deletes the listed ones;
            // otherwise the delete below would be the second.
            nodes.erase(std::find(nodes.begin(), nodes.end(), keptNode));
            list.erase(list.begin());
            DelaunayTopology::destroy(topology);
            EXPECT_EQ(kept->getArea(), area);
            EXPECT_EQ(keptNode->getPoint(), corner);
            TriTopoPolygon::destroy(kept);
            delete keptNode;
            break;
        }
        case Taken::ListedBesideOthers: {
            // An arc of another topology's build and a node from the heap,
            // listed with the built ones, are deleted as theirs: the other
            // topology's storage stays sound and nothing leaks.
            DelaunayTopology* other = DelaunayTopology::create();
            buildSquare(*other, true);
            DelaunayTopology::TriTopoArcList& otherArcs = other->getTriTopoArcs();
            TriTopoArc* foreign = otherArcs.back();
            // Taken off its old list before it joins the new one, so that one topology alone
            // deletes it.
            otherArcs.erase(otherArcs.end() - 1);
            topology->addTriTopoArcDirectly(foreign);
            topology->addTriTopoNodeDirectly(TriTopoNode::create());
            DelaunayTopology::destroy(topology);
            // Reading the other topology after the first is gone shows that deleting the foreign
            // arc left its storage intact. Half the square is 50.
            EXPECT_NEAR(other->getTriTopoPolygon(0ULL)->getArea(), 50.0, 1e-9);
            // Another build on the same topology draws on that storage again and is appended,
            // which doubles the triangles.
            buildSquare(*other, false);
            EXPECT_EQ(other->getTriTopoPolygonSize(), 2 * triangles);
            DelaunayTopology::destroy(other);
            break;
        }
        case Taken::DeletedAloneThenRebuilt: {
            list.erase(list.begin());
            // Done after the erase, so the list holds no pointer to a deleted triangle when the
            // next build and the destroy go through it.
            TriTopoPolygon::destroy(kept);
            EXPECT_EQ(kept, nullptr);
            // The second build is appended; its triangles may take the
            // freed slot.
            Delaunay delaunay(ring(square(0, 0, 10)).get());
            delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
            topology->buildDelaunayTopology(delaunay, false);
            // One triangle is left of the first two, and the second build adds two: 2 * 2 - 1 = 3.
            EXPECT_EQ(topology->getTriTopoPolygonSize(), 2 * triangles - 1);
            std::set<const TriTopoPolygon*> distinct(list.begin(), list.end());
            // Equal addresses would mean that one slot had been given to two living triangles.
            EXPECT_EQ(distinct.size(), list.size());
            // The new triangles start behind the one that remains, at place triangles - 1. Their
            // false flag tells them from the first build, which used true.
            for (std::size_t t = triangles - 1; t < list.size(); ++t) {
                EXPECT_FALSE(list[t]->getFlag());
                EXPECT_NEAR(list[t]->getArea(), 50.0, 1e-9);
            }
            DelaunayTopology::destroy(topology);
            break;
        }
        }
    }
}

// A ring of count points round a circle of the radius.
Coords circle(std::size_t count, double radius)
{
    Coords points;
    for (std::size_t i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * static_cast<double>(i) / static_cast<double>(count);
        points.push_back(XY(radius * std::cos(angle), radius * std::sin(angle)));
    }
    // The ring is closed with a copy of the first point. Computing the angle for i = count could
    // differ in the last digits and leave a tiny gap.
    points.push_back(points.front());
    return points;
}

// A topology cleared with its entities keeps their nodes for the next
// build: a smaller build after a larger one leaves spares over, which must
// neither show in the nodes made (point, id, attribute, spokes as from a
// fresh topology) nor outlive a clear that hands the entities over, nor
// keep a node the caller took out of the list from outliving the topology.
TEST(DelaunayTopologyTest, NodesKeptFromAnEarlierBuildAreAsNewOnes)
{
    enum class End { Destroy, ClearWithoutDelete, NodeTakenOut };
    for (End end : {End::Destroy, End::ClearWithoutDelete, End::NodeTakenOut}) {
        SCOPED_TRACE(static_cast<int>(end));
        DelaunayTopology* reused = DelaunayTopology::create();
        // Attribute 7 marks the nodes of the larger build; the later one uses 2, so a leftover
        // value would show.
        reused->addGeometry(ring(circle(40, 10)).get(), 7.0, true, false);
        reused->buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
        // The closing point of the ring makes no node of its own.
        ASSERT_EQ(reused->getTriTopoNodeSize(), 40u);
        reused->clear(true);
        DelaunayTopology fresh;
        // Both topologies get the same calls. The reused one needs 12 of its 40 nodes, so 28 are
        // left over.
        for (DelaunayTopology* topology : {reused, &fresh}) {
            topology->addGeometry(ring(circle(12, 3)).get(), 2.0, true, false);
            topology->buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
        }
        ASSERT_EQ(reused->getTriTopoNodeSize(), fresh.getTriTopoNodeSize());
        for (unsigned long long i = 0; i < fresh.getTriTopoNodeSize(); ++i) {
            const TriTopoNode* a = reused->getTriTopoNode(i);
            const TriTopoNode* b = fresh.getTriTopoNode(i);
            EXPECT_EQ(a->getPoint(), b->getPoint());
            EXPECT_EQ(a->getID(), b->getID());
            EXPECT_EQ(a->getAttribute(), b->getAttribute());
            // A node that still held spokes of the larger build would have a different count.
            EXPECT_EQ(a->getArcSpokeSize(), b->getArcSpokeSize());
        }
        switch (end) {
        case End::Destroy:
            DelaunayTopology::destroy(reused);
            break;
        case End::ClearWithoutDelete: {
            DelaunayTopology::TriTopoPolygonList polygons = reused->getTriTopoPolygons();
            DelaunayTopology::TriTopoArcList arcs = reused->getTriTopoArcs();
            DelaunayTopology::TriTopoNodeList nodes = reused->getTriTopoNodes();
            // The lists hold the 12 nodes of the present build, and the caller now owns these. The
            // nodes left over are not in them and remain the topology's to free.
            reused->clear(false);
            DelaunayTopology::destroy(reused);
            for (TriTopoPolygon* p : polygons)
                delete p;
            for (TriTopoArc* a : arcs)
                delete a;
            for (TriTopoNode* n : nodes) {
                EXPECT_EQ(n->getAttribute(), 2.0);
                delete n;
            }
            break;
        }
        case End::NodeTakenOut: {
            DelaunayTopology::TriTopoNodeList& nodes = reused->getTriTopoNodes();
            TriTopoNode* taken = nodes[0];
            const Point where = taken->getPoint();
            // Taken out before the clear, so this node must be neither kept for a later build nor
            // freed with the topology.
            nodes.erase(nodes.begin());
            reused->clear(true);
            DelaunayTopology::destroy(reused);
            EXPECT_EQ(taken->getPoint(), where);
            delete taken;
            break;
        }
        }
    }
}

// A node with more spokes than it keeps in itself (the centre of a fan of
// fourteen triangles) lists every arc that ends at it, in the order of the
// arc list, through either accessor; also when its node was kept from an
// earlier build whose spokes had moved to the node's list.
TEST(DelaunayTopologyTest, ManySpokesOfANodeFollowTheArcList)
{
    for (const bool reusedNodes : {false, true}) {
        SCOPED_TRACE(reusedNodes);
        DelaunayTopology topology;
        const Point centre(0, 0);
        // A ring with a point in its middle: each ring side and the centre form one triangle, so
        // count is also the number of spokes at the centre.
        const auto buildFan = [&](std::size_t count) {
            topology.addGeometry(ring(circle(count, 10)).get(), -1.0, true, false);
            topology.addGeometry(&centre, -1.0, false, false);
            topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
        };
        if (reusedNodes) {
            // The larger fan comes first, so the nodes kept by the clear include one that had more
            // spokes than the fan built next.
            buildFan(20);
            topology.clear(true);
        }
        buildFan(14);
        // Fourteen points on the ring and the centre.
        ASSERT_EQ(topology.getTriTopoNodeSize(), 15u);
        const TriTopoNode* hub = nullptr;
        for (const TriTopoNode* node : topology.getTriTopoNodes()) {
            // Found by its position, as its place in the list isn't taken for granted.
            if (node->getPoint() == centre)
                hub = node;
        }
        ASSERT_NE(hub, nullptr);
        for (const TriTopoNode* node : topology.getTriTopoNodes()) {
            // The expected spokes, gathered by walking the arc list, which also fixes the order
            // they must have.
            std::vector<const TriTopoArc*> atNode;
            for (const TriTopoArc* arc : topology.getTriTopoArcs()) {
                if (arc->getStartNode() == node || arc->getEndNode() == node)
                    atNode.push_back(arc);
            }
            // A node on the ring has its two ring sides and the one arc to the centre.
            EXPECT_EQ(atNode.size(), node == hub ? 14u : 3u);
            ASSERT_EQ(node->getArcSpokeSize(), atNode.size());
            for (std::size_t i = 0; i < atNode.size(); ++i)
                EXPECT_EQ(node->getSpoke(i), atNode[i]);
            const DelaunayTopology::TriTopoArcList& list = node->getArcSpokes();
            ASSERT_EQ(list.size(), atNode.size());
            for (std::size_t i = 0; i < atNode.size(); ++i)
                EXPECT_EQ(list[i], atNode[i]);
        }
    }
}

TEST(DelaunayTopologyTest, DirectAdditionsAreIndexed)
{
    DelaunayTopology topology;
    // These entities come from the heap and go to the topology when they are added, so the test
    // deletes none of them.
    TriTopoNode* a = new TriTopoNode(Point(0, 0));
    TriTopoNode* b = new TriTopoNode(Point(2, 0));
    TriTopoNode* c = new TriTopoNode(Point(0, 2));
    topology.addTriTopoNodeDirectly(a);
    topology.addTriTopoNodeDirectly(b);
    topology.addTriTopoNodeDirectly(c);
    // The corners run counter-clockwise, (0, 0), (2, 0), (0, 2), so the triangle lies to the left
    // of each of the three arcs.
    TriTopoNode* ends[3][2] = {{a, b}, {b, c}, {c, a}};
    TriTopoPolygon* t = new TriTopoPolygon();
    for (auto& e : ends) {
        TriTopoArc* arc = new TriTopoArc();
        arc->setStartNode(e[0]);
        arc->setEndNode(e[1]);
        arc->setLeftPolygon(t);
        topology.addTriTopoArcDirectly(arc);
        t->addArc(arc);
    }
    // A null arc is ignored; the size below is still 3.
    topology.addTriTopoArcDirectly(nullptr);
    // Added last, when its three arcs and their ends are known, since the triangle index records
    // the corners at this moment.
    topology.addTriTopoPolygonDirectly(t);
    EXPECT_EQ(topology.getTriTopoArcSize(), 3u);
    EXPECT_EQ(topology.getTriTopoNode(Point(2, 0)), b);
    // A window shrunk to the point (1, 1) still works. It meets the box of the slanted arc, (0, 0)
    // to (2, 2), while the other two arcs lie on the axes.
    EXPECT_EQ(topology.searchTriTopoArcs(Geometries::Envelope(1, 1, 1, 1)).size(), 1u);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
