#include <RefineKernel/PointCut/PointCutTopoArc.h>

#include "../TopologyEdit/EditTestSupport.h"

#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::Point;
using TestSupport::line;

// Lines of one feature each (id 7, layer 3, name id 11, attribute 0x55,
// common FIDs (3, 8)), built into arcs and nodes without intersection
// splitting when asked, so that arcs may cross without a node.
std::unique_ptr<Topology> lineTopology(std::initializer_list<Geometries::LineString*> lines, bool split = true)
{
    std::unique_ptr<Topology> topology(new Topology());
    // A line far away keeps the topology from running empty during a cut:
    // an insertion into an empty topology joins pseudo nodes whatever it is
    // asked.
    topology->addGeometry(TestSupport::Owned(line({{100, 100}, {110, 100}})).get(), 1, 1, 0, -1);
    for (Geometries::LineString* l : lines) {
        TestSupport::Owned owned(l);
        topology->addGeometry(l, 7, 3, 0x55, 11);
    }
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc->getID() != 7)
            continue;
        arc->getCommonFIDs().push_back(3);
        arc->getCommonFIDs().push_back(8);
    }
    const std::uint16_t steps = split ? Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces
                                      : Algorithm::kStepRedundantVertices | Algorithm::kStepFaces;
    topology->dealNodeArcTopology(steps);
    return topology;
}

bool hasEndAt(const TopoArc* arc, const Point& p)
{
    return arc->getStartPoint() == p || arc->getEndPoint() == p;
}

constexpr std::size_t kUnchecked = static_cast<std::size_t>(-1);

struct CutCase {
    const char* name;
    std::function<std::unique_ptr<Topology>()> build;
    std::vector<Point> points;
    bool fuzzy;
    std::size_t removed;
    std::size_t added;
    int nodeDelta; // nodes after the cut less nodes before
    std::function<void(Topology&, const TopoUpdateInfo&)> extra;
};

TEST(PointCutTopoArcTest, CutsAndNodes)
{
    const CutCase cases[] = {
        {"point 1e-9 beside a segment's interior",
         [] { return lineTopology({line({{0, 0}, {10, 0}})}); },
         {Point(5, 1e-9)}, true, 1, 2, 1,
         [](Topology&, const TopoUpdateInfo& info) {
             // Both pieces meet at the projection, not at the point.
             for (TopoArc* piece : *info.addedArcs)
                 EXPECT_TRUE(hasEndAt(piece, Point(5, 0)));
         }},
        {"point at an interior vertex",
         [] { return lineTopology({line({{0, 0}, {5, 0}, {5, 5}})}); },
         {Point(5, 0)}, true, 1, 2, 1,
         [](Topology&, const TopoUpdateInfo& info) {
             for (TopoArc* piece : *info.addedArcs) {
                 EXPECT_TRUE(hasEndAt(piece, Point(5, 0)));
                 EXPECT_FALSE(TestSupport::hasDoubledVertex(piece));
                 EXPECT_EQ(2u, piece->getPointsCount());
             }
         }},
        {"point where two arcs cross",
         [] { return lineTopology({line({{0, 0}, {10, 10}}), line({{0, 10}, {10, 0}})}, false); },
         // The second arc is split by the topology itself when the first
         // one's pieces are inserted; its record does not list those pieces.
         {Point(5, 5)}, true, 2, kUnchecked, 1,
         [](Topology& topology, const TopoUpdateInfo&) {
             const auto nodes = topology.findTopoNode(Point(5, 5), 1e-8);
             ASSERT_EQ(1u, nodes.size());
             EXPECT_EQ(4u, nodes[0]->getArcSpokeSize());
         }},
        {"point exactly on a segment",
         [] { return lineTopology({line({{0, 0}, {10, 0}})}); },
         {Point(3, 0)}, true, 1, 2, 1,
         [](Topology&, const TopoUpdateInfo& info) {
             for (TopoArc* piece : *info.addedArcs)
                 EXPECT_TRUE(hasEndAt(piece, Point(3, 0)));
         }},
        {"far point, fuzzy off",
         [] { return lineTopology({line({{0, 0}, {10, 0}})}); },
         {Point(5, 5)}, false, 0, 0, 0, nullptr},
        {"far point, fuzzy on",
         [] { return lineTopology({line({{0, 0}, {10, 0}})}); },
         {Point(5, 5)}, true, 0, 0, 1, nullptr},
        {"far point twice: the node made first is within the square",
         [] { return lineTopology({line({{0, 0}, {10, 0}})}); },
         {Point(5, 5), Point(5, 5 + 1e-9)}, true, 0, 0, 1, nullptr},
        {"point within the square of an arc's end node",
         [] { return lineTopology({line({{0, 0}, {10, 0}})}); },
         {Point(1e-9, 1e-9)}, true, 0, 0, 0, nullptr},
        {"point at a node where two arcs meet",
         [] { return lineTopology({line({{0, 0}, {10, 0}}), line({{10, 0}, {10, 10}})}); },
         {Point(10, 0)}, true, 0, 0, 0, nullptr},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Topology> topology = c.build();
        const std::size_t nodesBefore = topology->getTopoNodesSize();
        PointCutTopoArc cutter;
        cutter.setTopology(topology.get());
        cutter.setProcessFuzzy(c.fuzzy);
        for (const Point& p : c.points)
            cutter.addPoint(const_cast<Point*>(&p), false);
        cutter.dealPtCut();
        EXPECT_EQ(0u, cutter.getPassLimitHits());
        TopoUpdateInfo info;
        cutter.getTopoUpdateInfo(info);
        EXPECT_EQ(c.removed, info.removedArcs->size());
        if (c.added != kUnchecked) {
            EXPECT_EQ(c.added, info.addedArcs->size());
        }
        // Every piece stands for the features of the arc it was cut from.
        for (TopoArc* piece : *info.addedArcs) {
            EXPECT_EQ(7, piece->getID());
            EXPECT_EQ(3, piece->getLayerID());
            EXPECT_EQ(11, piece->getNameID());
            EXPECT_EQ(0x55u, piece->getAttribute());
            EXPECT_EQ((std::vector<int>{3, 8}), TestSupport::toVector(piece->getCommonFIDs()));
        }
        if (c.extra)
            c.extra(*topology, info);
        EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
        EXPECT_EQ(c.nodeDelta, static_cast<int>(topology->getTopoNodesSize()) - static_cast<int>(nodesBefore));
    }
}

// Two faces sharing an edge, a square island inside the first, a dangle
// off a corner, a loose line inside the second face (listed twice in its
// island outline) and a line with interior vertices; the features of
// lineTopology.
std::unique_ptr<Topology> facesTopology()
{
    std::unique_ptr<Topology> topology(new Topology());
    auto add = [&](Geometries::Geometry* g) {
        const TestSupport::Owned owned(g);
        topology->addGeometry(g, 7, 3, 0x55, 11);
    };
    add(TestSupport::box(0, 0, 10, 10));
    add(TestSupport::box(10, 0, 20, 10));
    add(TestSupport::box(3, 3, 6, 6));
    add(line({{10, 10}, {10, 15}}));
    add(line({{14, 2}, {17, 2}}));
    add(line({{30, 0}, {35, 0}, {35, 5}, {40, 5}}));
    topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return topology;
}

// One cutting run over the points, in place or through the general
// updates, completed by the topology's post-processing: what the record
// names and the topology left.
struct CutRun {
    std::size_t cuts = 0;
    std::size_t cutsInPlace = 0;
    std::size_t nodesAdded = 0;
    std::vector<TestSupport::TopologyShape::Line> pieces;
    std::vector<TestSupport::TopologyShape::Line> cutArcs; // the arcs cut, among those before the run
    TestSupport::TopologyShape shape;
};

CutRun cutOnce(Topology& topology, const std::vector<Point>& points, bool inPlace)
{
    CutRun run;
    const std::size_t nodesBefore = topology.getTopoNodesSize();
    const Algorithm::AlgorithmVectorT<TopoArc*> before = topology.getTopoArcs();
    PointCutTopoArc cutter;
    cutter.setTopology(&topology);
    cutter.setCutInPlace(inPlace);
    for (const Point& p : points)
        cutter.addPoint(const_cast<Point*>(&p), false);
    cutter.dealPtCut();
    TopoUpdateInfo info;
    cutter.getTopoUpdateInfo(info);
    run.cuts = cutter.getCutCount();
    run.cutsInPlace = cutter.getCutsInPlace();
    run.pieces = TestSupport::linesOf(*info.addedArcs);
    run.cutArcs = TestSupport::linesAmong(*info.removedArcs, before);
    EXPECT_TRUE(TestSupport::completeEdit(topology, info));
    run.nodesAdded = topology.getTopoNodesSize() - nodesBefore;
    run.shape = TestSupport::shapeOf(topology);
    return run;
}

// Cutting in place gives what the general removal and insertion give: the
// same arcs (lines, features, the faces on either side), nodes, faces and
// islands, and a record naming the same pieces and the same arcs cut. The
// general updates cut a piece again where several points lie on one arc
// (their record also lists those pieces as removed); in place an arc is
// split once into all its pieces.
TEST(PointCutTopoArcTest, CutsInPlaceMatchTheGeneralUpdates)
{
    const std::vector<Point> points = {
        Point(5, 0),         Point(2, 0),        Point(7.5, 1e-9), // three cuts of one side, one off it
        Point(10, 4),        Point(10, 6),                         // the shared edge
        Point(4.5, 3),       Point(6, 4 - 1e-9),                   // the island
        Point(10, 12.5),                                           // the dangle
        Point(15, 2),        Point(16, 2 + 1e-9),                  // the loose line
        Point(35, 0),        Point(37, 5),                         // an interior vertex, the last segment
        Point(20, 5),        Point(12, 10),      Point(50, 50),    // more sides, a point off every arc
    };
    CutRun runs[2];
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
        SCOPED_TRACE(inPlace ? "in place" : "general updates");
        std::unique_ptr<Topology> topology = facesTopology();
        ASSERT_EQ(3u, topology->getNetPolygonsSize());
        runs[inPlace] = cutOnce(*topology, points, inPlace == 1);
    }
    EXPECT_EQ(14u, runs[0].cuts);
    EXPECT_EQ(runs[0].cuts, runs[1].cuts);
    EXPECT_EQ(0u, runs[0].cutsInPlace);
    // The island's closed arc takes the general updates.
    EXPECT_EQ(runs[1].cuts - 1, runs[1].cutsInPlace);
    EXPECT_EQ(runs[0].pieces, runs[1].pieces);
    EXPECT_EQ(7u, runs[0].cutArcs.size());
    EXPECT_EQ(runs[0].cutArcs, runs[1].cutArcs);
    const TestSupport::TopologyShape& general = runs[0].shape;
    const TestSupport::TopologyShape& inPlace = runs[1].shape;
    EXPECT_EQ(general.nodes, inPlace.nodes);
    EXPECT_EQ(general.faces, inPlace.faces);
    EXPECT_EQ(general.islands, inPlace.islands);
    ASSERT_EQ(general.arcs.size(), inPlace.arcs.size());
    for (std::size_t i = 0; i < general.arcs.size(); ++i)
        EXPECT_TRUE(general.arcs[i] == inPlace.arcs[i]) << "arc " << i;
}

// Several points on one arc (0,0)-(10,0)-(10,10)-(20,10), in any order
// along it, some on one segment, some at one position, up to nine: in
// place the arc is split once, into one piece more than there are distinct
// cut positions, and the result is what cutting point after point gives.
TEST(PointCutTopoArcTest, SeveralCutsOnOneArc)
{
    struct Case {
        const char* name;
        std::vector<Point> points;
        std::size_t cuts;
    };
    const Case cases[] = {
        {"reverse order along the arc", {Point(18, 10), Point(10, 5), Point(10, 2), Point(6, 0), Point(1, 0)}, 5},
        {"one segment, back and forth", {Point(2, 0), Point(8, 0), Point(5, 1e-9), Point(6, 0), Point(3, 0)}, 5},
        {"one position twice, and beside it", {Point(4, 0), Point(4, 0), Point(4, 1e-9), Point(7, 0)}, 2},
        {"an interior vertex between cuts of its segments", {Point(10, 3), Point(10, 0), Point(9, 0)}, 3},
        {"cuts next to a cut at an interior vertex", {Point(10, 0), Point(10, 3), Point(9, 0)}, 3},
        // Cut on both segments: at the vertex and at the point's projection.
        {"beside an interior vertex, between cuts", {Point(9, 0), Point(10, 1), Point(10, 1e-9)}, 4},
        {"within the square of a queued cut", {Point(3, 0), Point(6, 0), Point(3 + 5e-9, 5e-9)}, 2},
        // More cuts than the queue's first room on the heap, and than the
        // room it grows to, each between two queued ones.
        {"nine on one segment, from both ends inwards",
         {Point(1, 0), Point(9, 0), Point(2, 0), Point(8, 0), Point(3, 0), Point(7, 0), Point(4, 0), Point(6, 0),
          Point(5, 0)},
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TopologyShape shapes[2];
        std::vector<TestSupport::TopologyShape::Line> pieces[2];
        for (int inPlace = 0; inPlace < 2; ++inPlace) {
            SCOPED_TRACE(inPlace ? "in place" : "general updates");
            std::unique_ptr<Topology> topology = lineTopology({line({{0, 0}, {10, 0}, {10, 10}, {20, 10}})});
            const std::size_t nodesBefore = topology->getTopoNodesSize();
            PointCutTopoArc cutter;
            cutter.setTopology(topology.get());
            cutter.setCutInPlace(inPlace == 1);
            for (const Point& p : c.points)
                cutter.addPoint(const_cast<Point*>(&p), false);
            cutter.dealPtCut();
            TopoUpdateInfo info;
            cutter.getTopoUpdateInfo(info);
            EXPECT_EQ(c.cuts, cutter.getCutCount());
            EXPECT_EQ(inPlace ? c.cuts : 0u, cutter.getCutsInPlace());
            EXPECT_EQ(c.cuts + 1, info.addedArcs->size());
            if (inPlace) {
                EXPECT_EQ(1u, info.removedArcs->size());
            }
            for (TopoArc* piece : *info.addedArcs)
                EXPECT_FALSE(TestSupport::hasDoubledVertex(piece));
            pieces[inPlace] = TestSupport::linesOf(*info.addedArcs);
            EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
            EXPECT_EQ(nodesBefore + c.cuts, topology->getTopoNodesSize());
            shapes[inPlace] = TestSupport::shapeOf(*topology);
        }
        EXPECT_EQ(pieces[0], pieces[1]);
        EXPECT_TRUE(shapes[0] == shapes[1]);
    }
}

// A long run of points on a grid of 16 x 16 cells, several on most edges,
// broken at points 400 and 900 by a point at a node and at 1,000 by one far
// from every arc (a free node): the long stretches of plain cuts are looked
// up ahead in blocks, the breaks change the topology in the middle of a
// block, and the result is still what the general updates give. A run of
// 3,000 without breaks grows the blocks past a thousand points and puts
// many cuts on most edges (more than an arc's queue holds in itself). On a
// grid of 40 x 40 cells a run cuts well over a thousand arcs beside well
// over a thousand faces, and the record's arcs and the faces' rewriting are
// ordered as long lists are. Free nodes (without spokes) put on edges
// before the run stop the plain cuts of the points at them in the middle
// of a block: a probe that looked only at the ends of the arcs it found
// would miss them.
TEST(PointCutTopoArcTest, LongRunsMatchTheGeneralUpdates)
{
    auto grid = [](int cells) {
        std::unique_ptr<Topology> topology(new Topology());
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i < cells; ++i) {
                topology->addGeometry(TestSupport::Owned(line({{i * 10.0, j * 10.0}, {i * 10.0 + 10, j * 10.0}})).get(),
                                      7, 3, 0x55, 11);
                topology->addGeometry(TestSupport::Owned(line({{j * 10.0, i * 10.0}, {j * 10.0, i * 10.0 + 10}})).get(),
                                      7, 3, 0x55, 11);
            }
        topology->dealNodeArcTopology(Algorithm::kStepsAll);
        return topology;
    };
    struct Case {
        int cells;
        std::size_t points;
        bool breaks;
        bool freeNodes;
        std::size_t minCuts;
    };
    for (const Case& c : {Case{16, 1200, true, false, 600}, Case{16, 3000, false, false, 1500},
                          Case{40, 2500, false, false, 2000}, Case{16, 1200, false, true, 600}}) {
        SCOPED_TRACE(c.points);
        std::vector<Point> points;
        std::uint64_t seed = 20261220;
        auto next = [&seed](std::uint64_t n) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return (seed >> 33) % n;
        };
        for (std::size_t i = 0; i < c.points; ++i) {
            if (c.breaks && (i == 400 || i == 900)) {
                points.push_back(Point(50, 70));
                continue;
            }
            if (c.breaks && i == 1000) {
                points.push_back(Point(5, 5));
                continue;
            }
            const std::uint64_t cells = static_cast<std::uint64_t>(c.cells);
            const double along = 10.0 * static_cast<double>(next(cells)) + 1.0 + 0.5 * static_cast<double>(next(17));
            const double across = 10.0 * static_cast<double>(next(cells + 1)) + (i % 2 ? 1e-9 : 0.0);
            points.push_back(next(2) == 0 ? Point(along, across) : Point(across, along));
        }
        // Free nodes at the points 600 and 800 (well inside a block, and on
        // their edges): the cuts there meet them and take the general
        // updates, which put the cut's node onto the free one.
        const std::size_t nearFree[] = {600, 800};
        CutRun runs[2];
        for (int inPlace = 0; inPlace < 2; ++inPlace) {
            SCOPED_TRACE(inPlace ? "in place" : "general updates");
            std::unique_ptr<Topology> topology = grid(c.cells);
            if (c.freeNodes)
                for (std::size_t i : nearFree)
                    topology->addTopoNodeDirectly(
                        Algorithm::TopoNode::createTopoNode(Point(points[i].getX(), points[i].getY()), -1));
            runs[inPlace] = cutOnce(*topology, points, inPlace == 1);
            // One node per cut, and the free node.
            if (!c.freeNodes) {
                EXPECT_EQ(runs[inPlace].cuts + (c.breaks ? 1 : 0), runs[inPlace].nodesAdded);
            }
        }
        EXPECT_GT(runs[0].cuts, c.minCuts);
        EXPECT_EQ(runs[0].cuts, runs[1].cuts);
        // The points beside the free nodes take the general updates.
        EXPECT_EQ(runs[1].cuts, runs[1].cutsInPlace + (c.freeNodes ? 2 : 0));
        EXPECT_TRUE(runs[0].pieces == runs[1].pieces);
        EXPECT_TRUE(runs[0].cutArcs == runs[1].cutArcs);
        EXPECT_TRUE(runs[0].shape == runs[1].shape);
    }
}

// The general insertion into an emptied topology joined the two pieces of
// its only arc again; cut in place they stay apart.
TEST(PointCutTopoArcTest, TheOnlyArcIsCut)
{
    std::unique_ptr<Topology> topology(new Topology());
    topology->addGeometry(TestSupport::Owned(line({{0, 0}, {10, 0}})).get(), 7, 3, 0x55, 11);
    topology->dealNodeArcTopology(Algorithm::kStepsAll);
    ASSERT_EQ(1u, topology->getTopoArcsSize());
    PointCutTopoArc cutter;
    cutter.setTopology(topology.get());
    Point p(4, 0);
    cutter.addPoint(&p, false);
    cutter.dealPtCut();
    TopoUpdateInfo info;
    cutter.getTopoUpdateInfo(info);
    EXPECT_EQ(1u, info.removedArcs->size());
    EXPECT_EQ(2u, info.addedArcs->size());
    EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
    EXPECT_EQ(2u, topology->getTopoArcsSize());
    EXPECT_EQ(3u, topology->getTopoNodesSize());
}

// A two-point arc cut in place gives its line to its last piece and
// answers for its points from its end nodes: the record reads the arcs cut
// as they were, also after a later point of the run took the general
// updates on that piece (which delete the node at its free end and make
// another), and an arc cut makes a line of its points again when asked.
TEST(PointCutTopoArcTest, TheRecordReadsTheArcsCutInPlace)
{
    typedef TestSupport::TopologyShape::Line Line;
    const Line cut = {0, 0, 10, 0};
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool freeNodeAtLast; // the last point's cut meets it: the general updates
        std::vector<Line> removed;
    };
    const Case cases[] = {
        {"one cut", {Point(4, 0)}, false, {cut}},
        {"two cuts", {Point(7, 0), Point(4, 0)}, false, {cut}},
        {"then the general updates on the last piece", {Point(4, 0), Point(7, 0)}, true, {cut, {4, 0, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Topology> topology = lineTopology({line({{0, 0}, {10, 0}})});
        if (c.freeNodeAtLast)
            topology->addTopoNodeDirectly(Algorithm::TopoNode::createTopoNode(c.points.back(), -1));
        PointCutTopoArc cutter;
        cutter.setTopology(topology.get());
        for (const Point& p : c.points)
            cutter.addPoint(const_cast<Point*>(&p), false);
        cutter.dealPtCut();
        TopoUpdateInfo info;
        cutter.getTopoUpdateInfo(info);
        EXPECT_EQ(c.points.size(), cutter.getCutCount());
        EXPECT_EQ(c.freeNodeAtLast ? 1u : c.points.size(), cutter.getCutsInPlace());
        std::vector<Line> removed = TestSupport::linesOf(*info.removedArcs);
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(c.removed, removed);
        for (TopoArc* arc : *info.removedArcs) {
            const Algorithm::TopoArc* held = arc;
            if (TestSupport::lineOf(held) != cut)
                continue;
            // Without the general updates the arc still answers from its
            // nodes (else the case tests nothing); its line, asked for, is
            // what it was.
            EXPECT_EQ(c.freeNodeAtLast, arc->getHeldLineString() != nullptr);
            ASSERT_NE(nullptr, arc->getLineString());
            EXPECT_EQ(2u, arc->getLineString()->getPointsCount());
            EXPECT_EQ(cut, TestSupport::lineOf(held));
        }
        EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
    }
}

TEST(PointCutTopoArcTest, WithoutRecordingTheUpdatesCompleteAtOnce)
{
    std::unique_ptr<Topology> topology = lineTopology({line({{0, 0}, {10, 0}})});
    PointCutTopoArc cutter;
    cutter.setTopology(topology.get());
    cutter.setDoUpdateInfo(false);
    Point p(4, 0);
    cutter.addPoint(&p, false);
    cutter.dealPtCut();
    TopoUpdateInfo info;
    cutter.getTopoUpdateInfo(info);
    EXPECT_TRUE(info.addedArcs->empty());
    EXPECT_TRUE(info.removedArcs->empty());
    EXPECT_TRUE(info.removedNetPolygons->empty());
    EXPECT_EQ(3u, topology->getTopoArcsSize());
    EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
}

TEST(PointCutTopoArcTest, PointsAreTakenOverOrCopied)
{
    std::unique_ptr<Topology> topology = lineTopology({line({{0, 0}, {10, 0}}), line({{0, 0}, {0, 10}})});
    Algorithm::TopoNode* first = topology->getTopoNode(0);
    Algorithm::TopoNode* second = topology->getTopoNode(1);
    PointCutTopoArc cutter;
    Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> nodes;
    nodes.push_back(first);
    nodes.push_back(nullptr);
    nodes.push_back(second);
    cutter.addNodes(nodes, true);
    ASSERT_EQ(1u, cutter.getPointCount());
    EXPECT_EQ(first->getPoint(), *cutter.getPoint(0));
    EXPECT_NE(&first->getPoint(), cutter.getPoint(0));

    // Taken over: released by the cutter (a leak or double release shows
    // under the sanitizers); copied: the caller's point is not kept.
    PointCutTopoArc::PointVector points;
    points.push_back(Geometries::GeometryFactory::createPoint(1, 1));
    points.push_back(nullptr);
    cutter.addPoints(points, true);
    Point mine(2, 2);
    cutter.addPoint(&mine, false);
    cutter.addPoint(nullptr, true);
    ASSERT_EQ(3u, cutter.getPointCount());
    EXPECT_EQ(points[0], cutter.getPoint(1));
    EXPECT_NE(&mine, cutter.getPoint(2));

    // A copy stays where it was while many more are added.
    const Point* copy = cutter.getPoint(2);
    for (int i = 0; i < 1000; ++i) {
        Point more(i, -i);
        cutter.addPoint(&more, false);
    }
    ASSERT_EQ(1003u, cutter.getPointCount());
    EXPECT_EQ(copy, cutter.getPoint(2));
    EXPECT_EQ(Point(2, 2), *cutter.getPoint(2));
    EXPECT_EQ(Point(999, -999), *cutter.getPoint(1002));
}

// The lines a cut makes for its pieces stay the topology's after the
// cutter is gone: grown, emptied of their points, cut again or deleted
// with the topology, each line and its points are freed once (the
// sanitizer build sees one freed twice or never), and they read what the
// cut and the later edits made.
TEST(PointCutTopoArcTest, PieceLinesOutliveTheCutter)
{
    using Points = Geometries::GeoVectorT<Point>;
    // Cuts the arcs of id 7 at the points; the cutter is gone on return.
    const auto cut = [](Topology& topology, std::initializer_list<Point> points) {
        PointCutTopoArc cutter;
        cutter.setTopology(&topology);
        for (const Point& p : points)
            cutter.addPoint(const_cast<Point*>(&p), false);
        cutter.dealPtCut();
        TopoUpdateInfo info;
        cutter.getTopoUpdateInfo(info);
        return TestSupport::completeEdit(topology, info);
    };
    // The start of each arc of id 7, in x order.
    const auto starts = [](Topology& topology) {
        Points xs;
        for (TopoArc* arc : topology.getTopoArcs())
            if (arc != nullptr && arc->getID() == 7)
                xs.push_back(arc->getStartPoint());
        std::sort(xs.begin(), xs.end(), [](const Point& a, const Point& b) { return a.getX() < b.getX(); });
        return xs;
    };
    struct Case {
        const char* name;
        // Done to the topology and the line of its first piece once the
        // cutter is gone; what it returns outlives the topology.
        std::function<Points(Topology&, Geometries::LineString&)> after;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"deleted with the topology", [](Topology&, Geometries::LineString&) { return Points(); }, {}},
        {"grown past its room",
         [](Topology&, Geometries::LineString& l) {
             l.appendPoint(3, 1);
             l.appendPoint(2, 2);
             return l.getPoints();
         },
         {0, 4, 3, 2}},
        {"its points moved out", [](Topology&, Geometries::LineString& l) { return std::move(l.getPoints()); }, {0, 4}},
        {"cut again",
         [&](Topology& t, Geometries::LineString&) {
             EXPECT_TRUE(cut(t, {Point(2, 0)}));
             return starts(t);
         },
         {0, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points kept;
        {
            std::unique_ptr<Topology> topology = lineTopology({line({{0, 0}, {10, 0}})});
            ASSERT_TRUE(cut(*topology, {Point(4, 0)}));
            TopoArc* first = nullptr;
            for (TopoArc* arc : topology->getTopoArcs())
                if (arc != nullptr && arc->getID() == 7 && arc->getStartPoint() == Point(0, 0))
                    first = arc;
            ASSERT_NE(nullptr, first);
            ASSERT_EQ(2u, first->getPointsCount());
            kept = c.after(*topology, *first->getLineString());
        }
        std::vector<double> xs;
        for (const Point& p : kept)
            xs.push_back(p.getX());
        EXPECT_EQ(c.xs, xs);
    }
}

TEST(PointCutTopoArcTest, WithoutTopologyNothingHappens)
{
    PointCutTopoArc cutter;
    Point p(1, 1);
    cutter.addPoint(&p, false);
    cutter.dealPtCut();
    TopoUpdateInfo info;
    cutter.getTopoUpdateInfo(info);
    EXPECT_TRUE(info.addedArcs->empty());
    EXPECT_TRUE(info.removedArcs->empty());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
