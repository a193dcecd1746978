// The branch split: the preprocessing (usable skeleton, short dangles and
// their name-id rule, ownership of the skeleton topology, repeated runs),
// the junction triangles and crossing relations, and the stroke assignment,
// over a T of three arms and a straight strip of triangles whose groups the
// tests make themselves.

#include <CartoKernel/split/PolygonBranchSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

// Reaches the steps of a run that the class keeps to itself.
class PolygonBranchSplitProbe {
public:
    typedef PolygonBranchSplit::TriangleGroup Group;
    typedef PolygonBranchSplit::TriangleGroupList Groups;
    explicit PolygonBranchSplitProbe(PolygonBranchSplit& split) : m_split(split) {}
    bool triangulate() { return m_split.buildTriangleTopology(); }
    bool preProcess() { return m_split.preProcess(); }
    bool removeDangles() { return m_split.removePartDangleArc(); }
    void nodeJunctions(const PolygonBranchSplit::NodeList& nodes, Group& junctions)
    {
        m_split.cacNodeInThreeTriTopoPolygons(nodes, junctions);
    }
    bool crossNodes(const Groups& branches, const PolygonBranchSplit::BoundaryMap& boundary, const Group& junctions,
                    Groups& related)
    {
        return m_split.cacCrossNodeRelateTriangles(branches, boundary, junctions, related);
    }
    void absorb(Groups& junctions, Groups& branches) { m_split.cacCrossTrisRelateTris(junctions, branches); }
    void assign(Groups& junctions, const Groups& branches, Groups& out)
    {
        m_split.cacCrossTrianglesWithStroke(junctions, branches, out);
    }
    static bool hitName(const PolygonBranchSplit::ArcList& arcs, const PolygonBranchSplit::StrokeRecords& records,
                        const std::map<int, double>& lengths, int& name)
    {
        return PolygonBranchSplit::cacHitNameID(arcs, records, lengths, name);
    }
    PolygonBranchSplit::BoundaryMap boundaryMap() const
    {
        // The map compares triangles through the split's own order object and holds a plain
        // pointer to it, so it must not outlive the split.
        return PolygonBranchSplit::BoundaryMap(TriangleSerialLess{m_split.m_order.get()});
    }

private:
    PolygonBranchSplit& m_split;
};

namespace {

using Algorithm::DelaunayTopology;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
typedef PolygonBranchSplitProbe::Group Group;
typedef PolygonBranchSplitProbe::Groups Groups;
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> GeometryPtr;

struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

struct SplitRelease {
    void operator()(PolygonBranchSplit* split) const { PolygonBranchSplit::destroy(split); }
};

// Closes the ring by repeating the first point, so callers list the corners once. The list must
// not be empty, since front() is read.
Polygon* polygon(const std::vector<Point>& ring)
{
    Geometries::GeoVectorT<Point> closed;
    for (const Point& p : ring)
        closed.push_back(p);
    closed.push_back(ring.front());
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(closed), true);
}

LineString* line(const std::vector<Point>& points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return GeometryFactory::createLineString(vertices);
}

struct NamedLine {
    std::vector<Point> points;
    int name;
};

// A planar skeleton topology of named lines (no faces).
Topology* skeleton(const std::vector<NamedLine>& lines)
{
    Topology* topology = Topology::createTopology();
    // Ids follow the order of the input from 0, while the name id is a separate argument: two
    // lines may share a name but not an id.
    int id = 0;
    for (const NamedLine& named : lines)
        topology->addLineString(line(named.points), true, id++, 0, 0, named.name);
    topology->dealNodeArcTopology(Algorithm::kStepsArcs);
    return topology;
}

// Three short arcs (four with cross) meeting at the point.
std::vector<NamedLine> star(const Point& at, bool cross)
{
    // Each arm is 0.5 long, the slanted ones too, since 0.4 and 0.3 are the legs of a 3-4-5
    // triangle. The far ends have one arc, so the centre alone passes the tests' spoke counts: 3
    // without cross and 4 with it.
    std::vector<NamedLine> arms = {{{at, Point(at.getX() + 0.5, at.getY())}, -1},
                                   {{at, Point(at.getX(), at.getY() + 0.5)}, -1},
                                   {{at, Point(at.getX() - 0.4, at.getY() - 0.3)}, -1}};
    if (cross)
        arms.push_back({{at, Point(at.getX() + 0.3, at.getY() - 0.4)}, -1});
    return arms;
}

double area(const Geometry* geometry)
{
    return geometry == nullptr ? 0 : Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
}

// A bar from x = -100 to 100, 10 high, with an arm from y = 10 to 60
// between x = 45 and 55: the arms are 150 (left), 50 (right) and 55 (up)
// long from the branch point (50, 5).
Polygon* tee()
{
    return polygon({Point(-100, 0), Point(100, 0), Point(100, 10), Point(55, 10), Point(55, 60), Point(45, 60),
                    Point(45, 10), Point(-100, 10)});
}
constexpr double kTeeArea = 200 * 10 + 50 * 10;
const Point kLeft(-10, 5);
const Point kRight(90, 5);
const Point kUp(50, 50);

std::vector<NamedLine> teeSkeleton(int left, int right, int up)
{
    return {{{Point(-100, 5), Point(50, 5)}, left}, {{Point(50, 5), Point(100, 5)}, right},
            {{Point(50, 5), Point(50, 60)}, up}};
}

// The bar 0..160 x 0..10 densified every 5 (at exact binary fractions of
// its sides): cell i (x from 5i to 5i + 5) holds two triangles of area 25.
Polygon* strip()
{
    return polygon({Point(0, 0), Point(160, 0), Point(160, 10), Point(0, 10)});
}

// A split over a source polygon, with ways to pick its triangles. The pickers read the Delaunay
// topology, so they need a successful triangulation first, through the probe's triangulate() or a
// run that includes it.
struct Fixture {
    explicit Fixture(Polygon* source, double buffer = 10) : split(PolygonBranchSplit::create())
    {
        split->setBufferDistance(buffer);
        split->setSourcePolygon(source, true);
    }
    // The body runs before the split member is released, so the split is destroyed with no
    // skeleton topology attached. A topology that a test attaches belongs to the test's own
    // TopologyPtr.
    ~Fixture() { split->setSkeletonLineTopology(nullptr); }
    TriangleList inside() const { return split->getDelaunayTopology()->getFlagedTriTopoPolygons(true); }
    // Picks inside triangles by their centre. In a cell with two triangles a centre lies a third
    // of the way in from one side, near 5i + 1.7 or 5i + 3.3, so the strict bounds lose none: cell
    // 7 takes the centres at 36.7 and 38.3.
    TriangleList cell(int i) const
    {
        TriangleList out;
        for (TriTopoPolygon* triangle : split->getDelaunayTopology()->getTriTopoPolygons()) {
            const double x = triangle->getCenter().getX();
            if (triangle->getFlag() && x > 5 * i && x < 5 * i + 5)
                out.push_back(triangle);
        }
        return out;
    }
    // Both ends are included: cells(0, 5) takes six cells, 12 triangles of the strip. makeGroup()
    // supplies the set, so groups from one split share its triangle order and can be compared.
    Group cells(int from, int to) const
    {
        Group group = split->makeGroup();
        for (int i = from; i <= to; ++i)
            for (TriTopoPolygon* triangle : cell(i))
                group.insert(triangle);
        return group;
    }
    std::unique_ptr<PolygonBranchSplit, SplitRelease> split;
};

// The output polygon holding the point, or -1.
int pieceAt(const PolygonBranchSplit::PolygonList& pieces, const Point& point)
{
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i]->getExteriorRing()->containPoint(point))
            return static_cast<int>(i);
    return -1;
}

std::size_t arcCount(Topology* topology)
{
    return topology->getTopoArcs().size();
}

// ---- Preprocessing ----------------------------------------------------------------

TEST(PolygonBranchSplitTest, WithoutBranchNodeGivesCloneAndFalse)
{
    struct Case {
        const char* name;
        bool topology;
        bool singleLine;
    };
    // Both skeletons lack a node with three arcs. The second one bends at (50, 5) inside a single
    // line, and a bend is a vertex, not a node.
    const Case cases[] = {{"straight skeleton topology", true, false}, {"single line as skeleton line", false, true}};
    for (const Case& c : cases) {
        Fixture run(tee());
        TopologyPtr topology;
        if (c.topology) {
            topology.reset(skeleton({{{Point(-100, 5), Point(100, 5)}, 1}}));
            run.split->setSkeletonLineTopology(topology.get());
        }
        if (c.singleLine)
            run.split->setSkeletonLine(line({Point(-100, 5), Point(50, 5), Point(50, 60)}), true);
        EXPECT_FALSE(run.split->split()) << c.name;
        // A false return still leaves one piece of the full 2500, so false here means not split
        // rather than no output.
        ASSERT_EQ(run.split->getSplitPolygons().size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(area(run.split->getSplitPolygons()[0]), kTeeArea) << c.name;
    }
    // Without a source nothing is added.
    PolygonBranchSplit empty;
    EXPECT_FALSE(empty.split());
    EXPECT_TRUE(empty.getSplitPolygons().empty());
}

// A bar with skeleton N1 = (40, 5) - N2 = (60, 5) (name 1), long arcs to
// both ends and a 3 long stub up from each node: the stubs are short
// dangles.
TEST(PolygonBranchSplitTest, ShortDanglesFollowTheNameRule)
{
    // b names the arc between the two nodes, x and a the long arc and the stub at (40, 5), y and c
    // those at (60, 5).
    struct Case {
        const char* name;
        int b, x, a, y, c;
        std::size_t arcsLeft;
        bool validNames;
    };
    const Case cases[] = {
        // Each stub continues its stroke; the arc leaving it leads to a node
        // whose stub leaves its stroke too: both stay.
        {"two named lines meet", 1, 2, 2, 3, 3, 5, true},
        // The second stub shares no name at its node: neither stays.
        {"second stub unnamed", 1, 2, 2, 3, 4, 3, true},
        {"all void", -1, -1, -1, -1, -1, 1, false},
    };
    for (const Case& c : cases) {
        Fixture run(polygon({Point(0, 0), Point(100, 0), Point(100, 10), Point(0, 10)}));
        TopologyPtr topology(skeleton({{{Point(40, 5), Point(60, 5)}, c.b},
                                       {{Point(40, 5), Point(0, 5)}, c.x},
                                       {{Point(40, 5), Point(40, 8)}, c.a},
                                       {{Point(60, 5), Point(100, 5)}, c.y},
                                       {{Point(60, 5), Point(60, 8)}, c.c}}));
        ASSERT_EQ(arcCount(topology.get()), 5u) << c.name;
        run.split->setSkeletonLineTopology(topology.get());
        EXPECT_EQ(run.split->hasValidNameID(), c.validNames) << c.name;
        PolygonBranchSplitProbe probe(*run.split);
        // With names 1, 2, 2, 3, 4 both stubs go, and the arcs left are named 2, 1 and 3, so none
        // join and 3 remain. With all names -1 the same three arcs join into 1.
        ASSERT_TRUE(probe.preProcess()) << c.name;
        // Removing both stubs leaves pseudo nodes; arcs of one name join.
        EXPECT_EQ(arcCount(topology.get()), c.arcsLeft) << c.name;
    }
}

// The square 0..10 triangulated into two triangles; its diagonal, 14.14
// long, is the longest edge.
TEST(PolygonBranchSplitTest, DangleCandidates)
{
    // Lengths against the diagonal of 14.14: the first line has 12.73 and goes, the second equals
    // it and stays, so the limit is strict. The open loop has about 6.8 and goes. The closed one
    // has about 10.9, also short, but without a free end it is no dangle.
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool removed;
    };
    const Case cases[] = {
        {"shorter than the diagonal", {Point(1, 1), Point(10, 10)}, true},
        {"exactly the diagonal", {Point(0, 0), Point(10, 10)}, false},
        {"open loop across the diagonal", {Point(4, 3), Point(7, 4), Point(5, 7)}, true},
        {"closed loop across the diagonal", {Point(4, 3), Point(7, 4), Point(5, 7), Point(4, 3)}, false},
    };
    for (const Case& c : cases) {
        Fixture run(polygon({Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10)}), 0);
        TopologyPtr topology(skeleton({{c.points, -1}}));
        ASSERT_EQ(arcCount(topology.get()), 1u) << c.name;
        run.split->setSkeletonLineTopology(topology.get());
        PolygonBranchSplitProbe probe(*run.split);
        // Only the triangulation is run, not preProcess(), so the arc count below shows the work
        // of the dangle step alone.
        ASSERT_TRUE(probe.triangulate());
        ASSERT_EQ(run.inside().size(), 2u);
        probe.removeDangles();
        EXPECT_EQ(arcCount(topology.get()), c.removed ? 0u : 1u) << c.name;
    }
}

TEST(PolygonBranchSplitTest, ValidNameIDs)
{
    PolygonBranchSplit split;
    EXPECT_FALSE(split.hasValidNameID());
    TopologyPtr empty(Topology::createTopology());
    split.setSkeletonLineTopology(empty.get());
    EXPECT_FALSE(split.hasValidNameID());
    // A skeleton line still to be built counts as valid.
    split.setSkeletonLine(GeometryFactory::createMultiLineString(), true);
    EXPECT_TRUE(split.hasValidNameID());
    // Locals are destroyed in reverse order, so empty goes before split; detaching keeps the split
    // from holding a pointer to a released topology.
    split.setSkeletonLineTopology(nullptr);
}

TEST(PolygonBranchSplitTest, ResetEmptiesCallersTopology)
{
    TopologyPtr topology(skeleton(teeSkeleton(1, 1, 2)));
    ASSERT_FALSE(topology->getTopoArcs().empty());
    PolygonBranchSplit split;
    split.setSkeletonLineTopology(topology.get());
    // reset() empties the attached topology even though the caller owns it, and leaves it
    // attached. A caller that wants to run again must refill it first, as the arcs are gone.
    split.reset();
    EXPECT_TRUE(topology->getTopoArcs().empty());
    EXPECT_EQ(split.getSkeletonLineTopology(), topology.get());
    split.setSkeletonLineTopology(nullptr);
}

// A topology built from the skeleton line is the object's: replacing it
// releases it (the sanitizer build reports a leak otherwise).
TEST(PolygonBranchSplitTest, ReplacingBuiltTopologyReleasesIt)
{
    Fixture run(tee());
    Geometries::MultiLineString* lines = GeometryFactory::createMultiLineString();
    for (const NamedLine& named : teeSkeleton(-1, -1, -1))
        lines->addLineString(line(named.points), true);
    run.split->setSkeletonLine(lines, true);
    EXPECT_TRUE(run.split->split());
    EXPECT_EQ(run.split->getSplitPolygons().size(), 2u);
    Topology* built = run.split->getSkeletonLineTopology();
    ASSERT_NE(built, nullptr);
    TopologyPtr mine(Topology::createTopology());
    run.split->setSkeletonLineTopology(mine.get());
    EXPECT_EQ(run.split->getSkeletonLineTopology(), mine.get());
}

// Sorted, so that two runs can be compared whatever order their pieces come in.
std::vector<double> pieceAreas(PolygonBranchSplit& split)
{
    std::vector<double> areas;
    for (const Polygon* piece : split.getSplitPolygons())
        areas.push_back(area(piece));
    std::sort(areas.begin(), areas.end());
    return areas;
}

// The caller refills its topology and gives a new polygon: the second run
// must not meet the crossing triangles or skeleton lines of the first.
TEST(PolygonBranchSplitTest, SecondSplitWithoutResetMatchesFreshObject)
{
    // Names 1, 2, 3 differ from the first run's 1, 1, 2: the first run joins the left and right
    // arms, the second the left and upper arms, so state kept from the first run could show in the
    // areas.
    auto second = [](Topology& topology) {
        topology.clear(false);
        int id = 0;
        for (const NamedLine& named : teeSkeleton(1, 2, 3))
            topology.addLineString(line(named.points), true, id++, 0, 0, named.name);
        topology.dealNodeArcTopology(Algorithm::kStepsArcs);
    };
    TopologyPtr reused(skeleton(teeSkeleton(1, 1, 2)));
    PolygonBranchSplit split;
    split.setBufferDistance(10);
    split.setSkeletonLineTopology(reused.get());
    split.setSourcePolygon(tee(), true);
    ASSERT_TRUE(split.split());
    for (Polygon* piece : split.getSplitPolygons())
        GeometryFactory::destoryGeometry(piece);
    split.getSplitPolygons().clear();
    second(*reused);
    split.setSourcePolygon(tee(), true);
    ASSERT_TRUE(split.split());

    TopologyPtr own(Topology::createTopology());
    second(*own);
    PolygonBranchSplit fresh;
    fresh.setBufferDistance(10);
    fresh.setSkeletonLineTopology(own.get());
    fresh.setSourcePolygon(tee(), true);
    ASSERT_TRUE(fresh.split());
    // Exact equality is expected because both runs take the same polygon and the same skeleton
    // through the same steps; a tolerance could hide a small leftover of the first run.
    EXPECT_EQ(pieceAreas(split), pieceAreas(fresh));
    split.setSkeletonLineTopology(nullptr);
    fresh.setSkeletonLineTopology(nullptr);
}

// ---- Junction triangles and crossing relations ---------------------------------------

TEST(PolygonBranchSplitTest, JunctionTriangleOfBranchNode)
{
    // The three-neighbour triangle at the T's branch point.
    Fixture probeRun(tee());
    // This run only finds the branch triangle's centre, from which the node positions of the cases
    // are measured. The cases use fresh splits of the same tee, which give the same triangles.
    ASSERT_TRUE(PolygonBranchSplitProbe(*probeRun.split).triangulate());
    TriTopoPolygon* branch = nullptr;
    for (TriTopoPolygon* triangle : probeRun.inside())
        if (triangle->getFlagedNeighborPolygonSize(true) == 3)
            branch = triangle;
    ASSERT_NE(branch, nullptr);
    const Point centre = branch->getCenter();

    struct Case {
        const char* name;
        Point node;
        bool found;
    };
    // With b = 10 the reach 3b is 30: a node 25 to the side is within it, one 60 away is not. The
    // last node, at y = -4, lies below the bar's lower side at y = 0, so distance alone does not
    // decide.
    const Case cases[] = {
        {"inside the triangle", centre, true},
        {"in the bar within 3b", Point(centre.getX() + 25, 5), true},
        {"beyond 3b", Point(centre.getX() - 60, 5), false},
        // Within reach, but the way to the triangle leaves the polygon.
        {"outside, below the bar", Point(centre.getX() + 5, -4), false},
    };
    for (const Case& c : cases) {
        Fixture run(tee());
        PolygonBranchSplitProbe probe(*run.split);
        ASSERT_TRUE(probe.triangulate());
        // The nodes live in a topology that is not attached to the split, because nodeJunctions()
        // takes the node list directly. The star has three arms, so its centre is the one node
        // with 3 spokes.
        TopologyPtr nodes(skeleton(star(c.node, false)));
        PolygonBranchSplit::NodeList branchNodes;
        for (TopoNode* node : nodes->getTopoNodes())
            if (node->getArcSpokeSize() >= 3)
                branchNodes.push_back(node);
        ASSERT_EQ(branchNodes.size(), 1u) << c.name;
        Group junctions = run.split->makeGroup();
        probe.nodeJunctions(branchNodes, junctions);
        ASSERT_EQ(junctions.size(), c.found ? 1u : 0u) << c.name;
        if (c.found) {
            EXPECT_EQ((*junctions.begin())->getFlagedNeighborPolygonSize(true), 3u) << c.name;
        }
    }
}

// A bar with two arms: two branch triangles. The skeleton crosses all
// three inside neighbours of the far one and two of the near one.
TEST(PolygonBranchSplitTest, BestCandidatePrefersMoreCrossedNeighbours)
{
    Fixture run(polygon({Point(0, 0), Point(100, 0), Point(100, 10), Point(80, 10), Point(80, 40), Point(70, 40),
                     Point(70, 10), Point(30, 10), Point(30, 40), Point(20, 40), Point(20, 10), Point(0, 10)}));
    ASSERT_TRUE(PolygonBranchSplitProbe(*run.split).triangulate());
    TriTopoPolygon* near = nullptr;
    TriTopoPolygon* far = nullptr;
    for (TriTopoPolygon* triangle : run.inside())
        if (triangle->getFlagedNeighborPolygonSize(true) == 3)
            (triangle->getCenter().getX() < 50 ? near : far) = triangle;
    ASSERT_TRUE(near != nullptr && far != nullptr);
    Geometries::MultiLineString* marks = GeometryFactory::createMultiLineString();
    GeometryPtr holder(marks);
    // From a neighbour's centre to the middle of the edge it shares with
    // the branch triangle: it crosses that neighbour's outline only.
    auto mark = [&](const TriTopoPolygon* branch, const TriTopoPolygon* neighbour) {
        for (unsigned long long k = 0; k < 3; ++k) {
            const Algorithm::TriTopoArc* arc = neighbour->getArc(k);
            if (!branch->containArc(arc))
                continue;
            const Point a = arc->getStartNode()->getPoint();
            const Point b = arc->getEndNode()->getPoint();
            marks->addLineString(line({neighbour->getCenter(), Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2)}),
                                 true);
        }
    };
    for (unsigned long long i = 0; i < 3; ++i)
        mark(far, far->getFlagedNeighborPolygon(i, true));
    // Two marks here against three above: near has one inside neighbour left uncrossed, so the
    // counts are 2 and 3.
    for (unsigned long long i = 0; i < 2; ++i)
        mark(near, near->getFlagedNeighborPolygon(i, true));
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(marks);
    TriangleList both;
    both.push_back(near);
    both.push_back(far);
    // The reference point is near's own centre, so distance alone favours near. far wins the first
    // call by 3 crossed neighbours to 2; without a prepared skeleton there is nothing to count and
    // near wins the second.
    const Point point = near->getCenter();
    EXPECT_EQ(PolygonBranchSplit::cacBestThreeTriTopoPolygon(both, point, prepared), far);
    EXPECT_EQ(PolygonBranchSplit::cacBestThreeTriTopoPolygon(both, point, nullptr), near);
    // The prepared geometry refers to marks, so it goes before holder releases them at the end of
    // the test.
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
}

// Cross nodes over the strip, whose triangles of chosen cells are the
// junction triangles; no branch group is small enough to matter. With
// b = 6 a node reaches the cells within 6, or within 12 when that finds
// none.
TEST(PolygonBranchSplitTest, CrossNodesTakeClustersOfJunctionTriangles)
{
    struct Case {
        const char* name;
        // (cell, triangle 0 or 1, or -1 for both)
        std::vector<std::pair<int, int> > junctions;
        std::vector<Point> nodes;
        // Cells of each node's set, in the nodes' stored order.
        std::vector<std::vector<int> > expected;
        // The same when the topology stores the nodes the other way round.
        std::vector<std::vector<int> > reversed;
    };
    // Cell 4 spans x = 20 to 25 and cell 8 spans 40 to 45. The node at 30 is 5 from cell 4 and 10
    // from cell 8; the node at 33 is 8 and 7 from them. With 30 first, each node gets one cell.
    // With 33 first, it finds none within 6, takes both within 12 and leaves nothing for 30, so a
    // single set comes out.
    const Case cases[] = {
        {"a cluster of two", {{4, -1}}, {Point(27, 5)}, {{4}}, {}},
        {"isolated singles", {{4, 0}, {6, 0}}, {Point(27, 5)}, {{}}, {}},
        // The node at 33 finds nothing within 6 and everything left
        // within 12; the node at 30 reaches cell 4 only.
        {"two nodes", {{4, -1}, {8, -1}}, {Point(30, 5), Point(33, 5)}, {{4}, {8}}, {{4, 8}}},
    };
    for (const Case& c : cases) {
        Fixture run(strip(), 10);
        PolygonBranchSplitProbe probe(*run.split);
        ASSERT_TRUE(probe.triangulate());
        // Set after the triangulation, which ran with 10, so the cells stay 5 wide while the
        // search distance becomes 6.
        run.split->setBufferDistance(6);
        Group junctions = run.split->makeGroup();
        for (const auto& entry : c.junctions) {
            const TriangleList cell = run.cell(entry.first);
            ASSERT_EQ(cell.size(), 2u);
            for (int i = 0; i < 2; ++i)
                if (entry.second < 0 || entry.second == i)
                    junctions.insert(cell[static_cast<unsigned long long>(i)]);
        }
        std::vector<NamedLine> lines;
        for (const Point& node : c.nodes)
            for (const NamedLine& arm : star(node, true))
                lines.push_back(arm);
        TopologyPtr topology(skeleton(lines));
        run.split->setSkeletonLineTopology(topology.get());
        std::vector<Point> stored;
        // Only the star centres have four spokes. The order the topology keeps them in decides
        // which node takes its triangles first, so it is read here rather than assumed.
        for (const TopoNode* node : topology->getTopoNodes())
            if (node->getArcSpokeSize() > 3)
                stored.push_back(node->getPoint());
        ASSERT_EQ(stored.size(), c.nodes.size()) << c.name;
        const auto& expected = stored.front() == c.nodes.front() ? c.expected : c.reversed;
        Groups related;
        EXPECT_TRUE(probe.crossNodes(Groups(), probe.boundaryMap(), junctions, related)) << c.name;
        // The isolated singles still produce an entry, an empty one: the triangles in cells 4 and
        // 6 are both in reach of the node at 27 but share no side, so they form no cluster.
        ASSERT_EQ(related.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            Group cells = run.split->makeGroup();
            for (int cell : expected[i])
                for (TriTopoPolygon* triangle : run.cell(cell))
                    cells.insert(triangle);
            EXPECT_TRUE(related[i] == cells) << c.name << " node " << i;
        }
        // topology is declared after run and so released first; the split lets go of it while it
        // still exists.
        run.split->setSkeletonLineTopology(nullptr);
    }
}

// Junction groups and one branch group over the strip. Triangle areas
// differ in their last bits, so the group exactly as large as its junction
// group is the triangle next to it plus a far triangle that makes the sum
// equal.
TEST(PolygonBranchSplitTest, SmallBranchGroupsJoinTheirOnlyJunctionGroup)
{
    // Cell9 is the whole of cell 9, area 50. AsLarge is two triangles whose summed area equals the
    // junction group's to the last bit; Larger adds a third one.
    enum class Branch { Cell9, AsLarge, Larger };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int> > junctions;
        Branch branch;
        bool absorbed;
    };
    // Areas in round numbers: cell 9 has 50 against 100 for cells 7 and 8, so it joins. Against
    // cell 8 alone, two triangles tie at 50 and still join, while three make 75 and do not. In the
    // last case 50 is below 100 again, but cell 9 touches both cell 8 and cell 10, and with two
    // junction groups beside it the branch group stays.
    const Case cases[] = {
        {"smaller", {{7, 8}}, Branch::Cell9, true},
        {"as large as the junction group", {{8, 8}}, Branch::AsLarge, true},
        {"larger", {{8, 8}}, Branch::Larger, false},
        {"smaller, between two junction groups", {{7, 8}, {10, 10}}, Branch::Cell9, false},
    };
    for (const Case& c : cases) {
        Fixture run(strip(), 10);
        ASSERT_TRUE(PolygonBranchSplitProbe(*run.split).triangulate());
        Groups junctions;
        for (const auto& range : c.junctions)
            junctions.push_back(run.cells(range.first, range.second));
        Group branch = run.split->makeGroup();
        if (c.branch == Branch::Cell9) {
            branch = run.cells(9, 9);
        } else {
            TriTopoPolygon* next = nullptr;
            for (TriTopoPolygon* triangle : run.cell(9))
                for (unsigned long long k = 0; k < 3; ++k)
                    if (junctions[0].count(triangle->getNeighborPolygon(k)) != 0)
                        next = triangle;
            ASSERT_NE(next, nullptr);
            const double target = PolygonBranchSplit::cacTrianglesArea(junctions[0]);
            // Tries partners for next until the sum equals the target exactly, as the tie has to
            // hold in floating point. Cells 6 to 12 are skipped, so the partner neither touches
            // the junction group nor lies in cell 12, from which the Larger case takes its extra
            // triangle.
            for (int i = 0; i < 20 && branch.empty(); ++i)
                for (TriTopoPolygon* far : run.cell(i)) {
                    if (i >= 6 && i <= 12)
                        continue;
                    Group pair = run.split->makeGroup();
                    pair.insert(next);
                    pair.insert(far);
                    if (branch.empty() && PolygonBranchSplit::cacTrianglesArea(pair) == target)
                        branch = pair;
                }
            ASSERT_FALSE(branch.empty()) << c.name;
            if (c.branch == Branch::Larger)
                branch.insert(run.cell(12)[0]);
        }
        // A copy of branch goes into the list, so its size can still be read after absorb() has
        // emptied the list.
        Groups branches = {branch};
        const std::size_t before = junctions[0].size();
        PolygonBranchSplitProbe(*run.split).absorb(junctions, branches);
        EXPECT_EQ(branches.empty(), c.absorbed) << c.name;
        EXPECT_EQ(junctions[0].size(), c.absorbed ? before + branch.size() : before) << c.name;
    }
}

// ---- Stroke assignment and assembly ----------------------------------------------------

TEST(PolygonBranchSplitTest, StrokesDecideWhichArmsJoinTheJunction)
{
    struct Case {
        const char* name;
        int left, right, up;
        // Arms in the junction's piece; the others are pieces of their own.
        std::vector<Point> joined;
        std::vector<Point> alone;
    };
    // From the branch point the arms are 150, 50 and 55 long (left, right, up). Names 1, 1, 2
    // carry stroke 1 through left and right, so these stay with the junction. Names 1, 2, 3 carry
    // no stroke through, and the two longest arms, 150 and 55, join it, leaving the right arm of
    // 50 alone.
    const Case cases[] = {
        {"one stroke through two arms", 1, 1, 2, {kLeft, kRight}, {kUp}},
        {"one stroke through two arms, upward", 1, 2, 1, {kLeft, kUp}, {kRight}},
        {"three strokes: the two longest", 1, 2, 3, {kLeft, kUp}, {kRight}},
    };
    for (const Case& c : cases) {
        Fixture run(tee());
        TopologyPtr topology(skeleton(teeSkeleton(c.left, c.right, c.up)));
        run.split->setSkeletonLineTopology(topology.get());
        ASSERT_TRUE(run.split->split()) << c.name;
        const auto& pieces = run.split->getSplitPolygons();
        ASSERT_EQ(pieces.size(), 1 + c.alone.size()) << c.name;
        const int junction = pieceAt(pieces, Point(50, 5));
        for (const Point& arm : c.joined)
            EXPECT_EQ(pieceAt(pieces, arm), junction) << c.name;
        for (const Point& arm : c.alone) {
            EXPECT_NE(pieceAt(pieces, arm), junction) << c.name;
            EXPECT_NE(pieceAt(pieces, arm), -1) << c.name;
        }
        // The pieces must add up to 2500: a lost triangle would lower the sum and one used twice
        // would raise it.
        double sum = 0;
        for (const Polygon* piece : pieces)
            sum += area(piece);
        EXPECT_NEAR(sum, kTeeArea, 1e-9) << c.name;
    }
}

TEST(PolygonBranchSplitTest, NameOfACrossedNeighbour)
{
    // Arcs p (name 1, 100 long) and q (name 2) meet at the origin; the
    // third arc there is short.
    struct Case {
        const char* name;
        int third;
        int expected;
    };
    // The third arc is 1.41 long. Named 2, it makes stroke 2 run on through the node, and 2 wins
    // although it has 11.41 in all against 100 for name 1. Named 3, it leaves no stroke running
    // through, and the longest, name 1, wins.
    const Case cases[] = {
        {"the third continues q: the stroke through the node", 2, 2},
        {"three names: the longest stroke", 3, 1},
    };
    for (const Case& c : cases) {
        TopologyPtr topology(skeleton({{{Point(0, 0), Point(100, 0)}, 1},
                                       {{Point(0, 0), Point(0, 10)}, 2},
                                       {{Point(0, 0), Point(-1, -1)}, c.third}}));
        PolygonBranchSplit::ArcList hits;
        std::map<int, double> lengths;
        for (TopoArc* arc : topology->getTopoArcs()) {
            // Every arc adds to its name's total, the short third one included, but only arcs
            // longer than 5 become hits: p and q.
            lengths[arc->getNameID()] += arc->getLineString()->getLength();
            if (arc->getLineString()->getLength() > 5)
                hits.push_back(arc);
        }
        ASSERT_EQ(hits.size(), 2u);
        PolygonBranchSplit::StrokeRecords records;
        // A record holds the whole length of the arc's stroke, not the length of the arc: for q in
        // the first case 11.41 rather than 10.
        for (TopoArc* arc : hits)
            records.emplace_back(arc->getNameID(), lengths[arc->getNameID()]);
        int name = 0;
        ASSERT_TRUE(PolygonBranchSplitProbe::hitName(hits, records, lengths, name));
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

TEST(PolygonBranchSplitTest, StrokeNameOfRecords)
{
    struct Case {
        const char* name;
        PolygonBranchSplit::StrokeRecords records;
        int expected;
    };
    // In the last case names 1 and 2 occur twice and 3 once. The repeated ones have lengths 9 and
    // 3, so 2 wins; 3 is shorter still with length 1 but does not repeat.
    const Case cases[] = {
        {"single", {{4, 1}}, 4},
        {"no repeats: longest", {{1, 5}, {2, 9}, {3, 7}}, 2},
        {"repeats: the shortest repeated", {{1, 9}, {2, 3}, {1, 9}, {3, 1}, {2, 3}}, 2},
    };
    for (const Case& c : cases) {
        int name = 0;
        ASSERT_TRUE(PolygonBranchSplitProbe::hitName(PolygonBranchSplit::ArcList(), c.records, {}, name));
        EXPECT_EQ(name, c.expected) << c.name;
    }
    int name = 0;
    EXPECT_FALSE(PolygonBranchSplitProbe::hitName(PolygonBranchSplit::ArcList(), {}, {}, name));
}

// Hand-made groups over the strip: junction groups take the junction bit.
struct StripGroups {
    explicit StripGroups(Fixture& run) : run(run) {}
    // The bit is set on the mesh triangles themselves, not in the group, so it shows in whichever
    // group holds them. A fresh fixture per case keeps marks from one case out of the next.
    Group junction(int from, int to)
    {
        Group group = run.cells(from, to);
        for (TriTopoPolygon* triangle : group)
            TriTopoPolygon::setBitFlag(triangle, PolygonBranchSplit::kJunctionBit);
        return group;
    }
    Fixture& run;
};

// Which output group holds each of the given groups (their first triangle).
std::vector<std::size_t> outputOf(const Groups& out, const std::vector<Group>& groups)
{
    std::vector<std::size_t> found;
    for (const Group& group : groups) {
        // out.size() marks a group found nowhere. The given groups must not be empty, since the
        // first triangle is read and speaks for the whole group.
        std::size_t at = out.size();
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].count(*group.begin()) != 0)
                at = i;
        found.push_back(at);
    }
    return found;
}

TEST(PolygonBranchSplitTest, AssignmentOverStripGroups)
{
    // arm1: cells 0-5, J1: cell 6, s: the triangle of cell 7 next to J1,
    // J2: the other triangle of cell 7 and cell 8, arm2: cells 9-31.
    struct Case {
        const char* name;
        std::vector<NamedLine> lines;
        // Output group of arm1, J1, s, J2, arm2, as equal or not.
        std::vector<std::size_t> pattern;
        std::size_t outputs;
    };
    // J1 spans x = 30 to 35 and J2 ends at 45. The line at y = 500 misses the strip, so five
    // groups stay five. The line ending at 29 stops in cell 5, just short of J1, and the one
    // starting at 46 begins in cell 9, just past J2, so each crosses one arm: arm1, J1 and s form
    // one output, J2 and arm2 the other. Without the second line J2 and arm2 stay apart, which
    // makes three.
    const Case cases[] = {
        {"no stroke next to a junction group", {{{Point(0, 500), Point(160, 500)}, 1}}, {0, 1, 2, 3, 4}, 5},
        {"one crossed arm each; the single joins the first", {{{Point(0, 5), Point(29, 5)}, 1},
                                                              {{Point(46, 5), Point(160, 5)}, 1}},
         {0, 0, 0, 1, 1}, 2},
        {"only the first arm crossed", {{{Point(0, 5), Point(29, 5)}, 1}}, {0, 0, 0, 1, 2}, 3},
    };
    for (const Case& c : cases) {
        Fixture run(strip(), 10);
        ASSERT_TRUE(PolygonBranchSplitProbe(*run.split).triangulate());
        TriTopoPolygon* single = nullptr;
        TriTopoPolygon* other = nullptr;
        // The triangle of cell 7 that shares a side with cell 6 is s, the other belongs to J2. The
        // sides decide, so the order of the two in the list does not matter.
        for (TriTopoPolygon* triangle : run.cell(7)) {
            bool touchesSix = false;
            for (TriTopoPolygon* left : run.cell(6))
                for (unsigned long long k = 0; k < 3; ++k)
                    touchesSix = touchesSix || left->getNeighborPolygon(k) == triangle;
            (touchesSix ? single : other) = triangle;
        }
        ASSERT_TRUE(single != nullptr && other != nullptr);
        StripGroups make(run);
        Group j2 = make.junction(8, 8);
        j2.insert(other);
        // junction(8, 8) marked cell 8 alone, so the added triangle needs its junction bit set by
        // hand.
        TriTopoPolygon::setBitFlag(other, PolygonBranchSplit::kJunctionBit);
        Groups junctions = {make.junction(6, 6), j2};
        Group s = run.split->makeGroup();
        s.insert(single);
        Groups branches = {run.cells(0, 5), s, run.cells(9, 31)};
        TopologyPtr topology(skeleton(c.lines));
        run.split->setSkeletonLineTopology(topology.get());
        // Copied before assign(), which takes the junction groups by non-const reference and may
        // change them; outputOf() needs them as they were.
        const std::vector<Group> parts = {branches[0], junctions[0], s, junctions[1], branches[2]};
        Groups out;
        PolygonBranchSplitProbe(*run.split).assign(junctions, branches, out);
        EXPECT_EQ(out.size(), c.outputs) << c.name;
        const std::vector<std::size_t> found = outputOf(out, parts);
        // Compares pairs for being in the same output, so the numbers in pattern need not match
        // the order of the outputs.
        for (std::size_t i = 0; i < parts.size(); ++i)
            for (std::size_t k = 0; k < parts.size(); ++k)
                EXPECT_EQ(found[i] == found[k], c.pattern[i] == c.pattern[k]) << c.name << " parts " << i << ", " << k;
        run.split->setSkeletonLineTopology(nullptr);
    }
}

// Every arc on one name id: the three-entry rule joins the first two branch
// groups by number, whichever arms they are.
TEST(PolygonBranchSplitTest, OneNameJoinsTheFirstTwoBranchGroups)
{
    // 0 is the left arm, 1 the right and 2 the upper one. With the order 2, 0, 1 the upper and
    // left arms join the junction and the right one stays apart.
    const std::vector<std::vector<int> > orders = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    for (const std::vector<int>& order : orders) {
        Fixture run(tee());
        TopologyPtr topology(skeleton(teeSkeleton(7, 7, 7)));
        run.split->setSkeletonLineTopology(topology.get());
        PolygonBranchSplitProbe probe(*run.split);
        // Comes before the nodes are read, since preprocessing may remove or join arcs of the
        // topology and so change its nodes.
        ASSERT_TRUE(probe.preProcess());
        PolygonBranchSplit::NodeList nodes;
        for (TopoNode* node : topology->getTopoNodes())
            if (node->getArcSpokeSize() > 2)
                nodes.push_back(node);
        Group junction = run.split->makeGroup();
        probe.nodeJunctions(nodes, junction);
        Group added = run.split->makeGroup();
        PolygonBranchSplit::cacNeighborThreeTriangles(junction, added);
        ASSERT_FALSE(junction.empty());
        for (TriTopoPolygon* triangle : junction) {
            TriTopoPolygon::setBitFlag(triangle, PolygonBranchSplit::kJunctionBit);
        }
        // The arms: left, right, up.
        Groups arms(3, run.split->makeGroup());
        // Sorts the remaining inside triangles into arms by their centre: above y = 10, the top of
        // the bar, is the upper arm, and within the bar x = 50 parts left from right.
        for (TriTopoPolygon* triangle : run.inside()) {
            if (junction.count(triangle) != 0)
                continue;
            const Point c = triangle->getCenter();
            arms[c.getY() > 10 ? 2 : (c.getX() < 50 ? 0 : 1)].insert(triangle);
        }
        Groups branches;
        for (int arm : order)
            branches.push_back(arms[arm]);
        Groups junctions = {junction};
        Groups out;
        probe.assign(junctions, branches, out);
        ASSERT_EQ(out.size(), 2u);
        // Position 0 is the junction; positions 1 to 3 follow the order under test. The first two
        // arms must share the junction's output, and the third makes up the other one.
        const std::vector<std::size_t> found = outputOf(out, {junction, arms[order[0]], arms[order[1]], arms[order[2]]});
        EXPECT_EQ(found[1], found[0]);
        EXPECT_EQ(found[2], found[0]);
        EXPECT_NE(found[3], found[0]);
        run.split->setSkeletonLineTopology(nullptr);
    }
}

// Two triangles meeting only at a corner unite into two polygons: both
// are output.
TEST(PolygonBranchSplitTest, GroupMeetingAtACornerKeepsItsArea)
{
    Fixture run(strip(), 10);
    ASSERT_TRUE(PolygonBranchSplitProbe(*run.split).triangulate());
    const TriangleList inside = run.inside();
    Group corner = run.split->makeGroup();
    for (std::size_t i = 0; i < inside.size() && corner.empty(); ++i)
        for (std::size_t k = i + 1; k < inside.size() && corner.empty(); ++k) {
            // Counts common corners: 2 means a shared side, 1 a meeting at a point. k starts after
            // i, so a triangle is not compared with itself, which would give 3.
            int shared = 0;
            for (unsigned long long n = 0; n < 3; ++n)
                shared += inside[k]->containNode(inside[i]->getNode(n)) ? 1 : 0;
            if (shared == 1) {
                corner.insert(inside[i]);
                corner.insert(inside[k]);
            }
        }
    ASSERT_EQ(corner.size(), 2u);
    PolygonBranchSplit::PolygonList pieces;
    EXPECT_TRUE(run.split->cacGroupPolygons({corner}, pieces));
    // One group goes in and two polygons come out, as areas joined only at a point do not make one
    // valid polygon. Together they keep 25 + 25 = 50.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(area(pieces[0]) + area(pieces[1]), PolygonBranchSplit::cacTrianglesArea(corner));
    for (Polygon* piece : pieces)
        GeometryFactory::destoryGeometry(piece);
}

} // namespace
} // namespace CartoKernel
} // namespace Vel
