#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <CartoKernel/line/NearestLineSearch.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "skeleton/SkeletonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Vel;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using CartoKernel::SkeletonLineRepairAngle;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

typedef std::vector<Point> Points;

Points pointsOf(const LineString* line)
{
    return Points(line->begin(), line->end());
}

bool samePoint(const Point& a, const Point& b, double tolerance = 1e-9)
{
    return std::fabs(a.getX() - b.getX()) <= tolerance && std::fabs(a.getY() - b.getY()) <= tolerance;
}

const double kCos30 = std::cos(M_PI / 6);

SkeletonLineRepairAngle::ArcList arcList(std::initializer_list<TopoArc*> arcs)
{
    return KernelTest::listOf<SkeletonLineRepairAngle::ArcList>(arcs);
}

LineString* lineOf(std::initializer_list<Point> points)
{
    return GeometryFactory::createLineString(KernelTest::listOf<Geometries::GeoVectorT<Point> >(points));
}


// Skeleton lines in the square (0,0)-(100,100): a main line A (10,50)-(50,50),
// B (50,50)-(90,50) through the node N at (50,50), and a branch C leaving N.
struct YFixture {
    explicit YFixture(const Points& branch, double fuzzy = 1e-6)
    {
        topology.setFuzzyTolerance(fuzzy);
        a = add({Point(10, 50), Point(50, 50)});
        b = add({Point(50, 50), Point(90, 50)});
        c = add(branch);
        square.reset(GeometryFactory::createPolygon(
            GeometryFactory::createLinearRing(KernelTest::listOf<Geometries::GeoVectorT<Point> >(
                {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100), Point(0, 0)})),
            true));
        prepared = GeosBridge::GeometryPreparedAlgo::create(square.get());
        repair.setTopology(&topology);
        repair.setPreparedSourcePolygon(prepared);
        repair.setInArcs(arcList({a, b, c}));
        repair.setCanRepairArcs(arcList({c}));
    }
    ~YFixture() { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }

    TopoArc* add(const Points& points)
    {
        LineString* line = GeometryFactory::createLineString(KernelTest::listOf<Geometries::GeoVectorT<Point> >(points));
        return topology.addLineString(line, true, -1, -1, 0, -1);
    }

    // Every arc's points, and the node objects: a normalization replaces the nodes.
    std::vector<Points> arcPoints()
    {
        std::vector<Points> out;
        for (TopoArc* arc : topology.getTopoArcs())
            out.push_back(pointsOf(arc->getLineString()));
        return out;
    }

    struct Release {
        void operator()(Geometries::Geometry* g) const { GeometryFactory::destoryGeometry(g); }
    };
    Topology topology;
    TopoArc* a = nullptr;
    TopoArc* b = nullptr;
    TopoArc* c = nullptr;
    std::unique_ptr<Geometries::Polygon, Release> square;
    GeosBridge::PreparedGeometry* prepared = nullptr;
    SkeletonLineRepairAngle repair;
};

Point at30(double length)
{
    return Point(50 + length * kCos30, 50 + length * 0.5);
}

} // namespace

TEST(SkeletonLineRepairAngleProcess, SharpBranchIsReattachedAtTheFootOfItsSecondVertex)
{
    // The branch leaves N at 30 degrees, then turns up steeply: its new end
    // meets the main line straight, so it stays at the foot of vertex 1.
    const Point v1 = at30(20);
    const Point v2(v1.getX() + 5, 90);
    YFixture y({Point(50, 50), v1, v2});
    ASSERT_TRUE(y.repair.process());

    const Point foot(v1.getX(), 50);
    bool branchFound = false;
    for (TopoArc* arc : y.topology.getTopoArcs()) {
        const Points p = pointsOf(arc->getLineString());
        if (p.size() == 3 && samePoint(p[1], v1)) {
            branchFound = true;
            const bool forward = samePoint(p.front(), foot);
            EXPECT_TRUE(forward || samePoint(p.back(), foot));
            EXPECT_TRUE(samePoint(forward ? p.back() : p.front(), v2));
        }
    }
    EXPECT_TRUE(branchFound);
    // The main line is split at the foot; N became a pseudo node and went.
    EXPECT_EQ(y.topology.getTopoArcsSize(), 3u);
    for (TopoNode* node : y.topology.getTopoNodes())
        EXPECT_FALSE(samePoint(node->getPoint(), Point(50, 50)));
}

TEST(SkeletonLineRepairAngleProcess, NodesThatMustNotBeRepairedLeaveTheTopologyAlone)
{
    const Point v1 = at30(20);
    const Point v2(v1.getX() + 5, 90);
    struct Case {
        std::string name;
        Points branch;
        std::function<void(YFixture&)> setUp;
    };
    const std::vector<Case> cases = {
        {"branch of two vertices", {Point(50, 50), at30(20)}, nullptr},
        {"branch at 90 degrees", {Point(50, 50), Point(50, 70), Point(55, 90)}, nullptr},
        {"third arc not an input arc", {Point(50, 50), v1, v2},
         [](YFixture& y) { y.repair.setInArcs(arcList({y.a, y.c})); }},
        {"protected node", {Point(50, 50), v1, v2},
         [](YFixture& y) { y.repair.setNoRepairNodes(
                 KernelTest::listOf<SkeletonLineRepairAngle::NodeList>({y.c->getStartNode()})); }},
        {"node of four arcs", {Point(50, 50), v1, v2},
         [](YFixture& y) {
             TopoArc* d = y.add({Point(50, 50), Point(50, 10)});
             y.repair.setInArcs(arcList({y.a, y.b, y.c, d}));
         }},
        {"closed repairable arc", {Point(50, 50), v1, v2},
         [](YFixture& y) {
             TopoArc* loop = y.add({Point(90, 50), Point(95, 60), Point(85, 60), Point(90, 50)});
             y.repair.setInArcs(arcList({y.a, y.b, y.c, loop}));
             y.repair.setCanRepairArcs(arcList({loop}));
         }},
        {"no repairable arcs", {Point(50, 50), v1, v2},
         [](YFixture& y) { y.repair.setCanRepairArcs(arcList({})); }},
        {"no polygon", {Point(50, 50), v1, v2},
         [](YFixture& y) { y.repair.setPreparedSourcePolygon(nullptr); }},
    };
    for (const Case& c : cases) {
        YFixture y(c.branch);
        if (c.setUp)
            c.setUp(y);
        const std::vector<Points> before = y.arcPoints();
        const std::vector<TopoNode*> nodes(y.topology.getTopoNodes().begin(), y.topology.getTopoNodes().end());
        EXPECT_FALSE(y.repair.process()) << c.name;
        EXPECT_EQ(y.arcPoints().size(), before.size()) << c.name;
        const std::vector<Points> after = y.arcPoints();
        for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
            ASSERT_EQ(after[i].size(), before[i].size()) << c.name;
            for (std::size_t k = 0; k < before[i].size(); ++k)
                EXPECT_TRUE(samePoint(after[i][k], before[i][k], 0)) << c.name;
        }
        // Not normalized: the same node objects.
        EXPECT_EQ(std::vector<TopoNode*>(y.topology.getTopoNodes().begin(), y.topology.getTopoNodes().end()), nodes)
            << c.name;
    }
}

TEST(SkeletonLineRepairAngleProcess, StartClosingOnTheOtherEndStaysWithinTheFuzzyTolerance)
{
    // The foot of vertex 1 on B, (60,50), lies 2.2 from the branch's other
    // end (61,52): within a fuzzy tolerance of 3 the start stays, and the
    // walk-back finds its new end as close, so nothing changes.
    const Points branch = {Point(50, 50), Point(60, 58), Point(61, 52)};
    YFixture wide(branch, 3);
    const std::vector<TopoNode*> nodes(wide.topology.getTopoNodes().begin(), wide.topology.getTopoNodes().end());
    EXPECT_FALSE(wide.repair.process());
    const Points after = pointsOf(wide.c->getLineString());
    ASSERT_EQ(after.size(), branch.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(samePoint(after[i], branch[i], 0));
    // Nothing moved, so the topology was not normalized: the same nodes.
    EXPECT_EQ(std::vector<TopoNode*>(wide.topology.getTopoNodes().begin(), wide.topology.getTopoNodes().end()), nodes);

    YFixture narrow(branch, 1e-6);
    EXPECT_TRUE(narrow.repair.process());
}

TEST(SkeletonLineRepairAngleLineEnds, ShrinkMovesTheEndsAlongTheirSegments)
{
    LineString* open = lineOf({Point(0, 0), Point(10, 0), Point(10, 10)});
    SkeletonLineRepairAngle::shrinkLineStringNode(open, 3, 0.1);
    EXPECT_TRUE(samePoint(open->getStart(), Point(1, 0)));
    EXPECT_TRUE(samePoint(open->getEnd(), Point(10, 9)));

    // A closed ring moves only its start, and the closing vertex with it.
    LineString* ring =
        lineOf({Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10), Point(0, 0)});
    SkeletonLineRepairAngle::shrinkLineStringNode(ring, 3, 0.01);
    EXPECT_TRUE(samePoint(ring->getStart(), Point(0.1, 0)));
    EXPECT_TRUE(samePoint(ring->getEnd(), Point(0.1, 0)));
    EXPECT_TRUE(samePoint(ring->getPoint(3), Point(0, 10)));
    GeometryFactory::destoryGeometry(open);
    GeometryFactory::destoryGeometry(ring);
}

// Lines without an end segment were read past their last vertex.
TEST(SkeletonLineRepairAngleLineEnds, LinesWithoutAnEndSegmentStay)
{
    LineString* single = lineOf({Point(3, 4)});
    SkeletonLineRepairAngle::shrinkLineStringNode(single, 3, 0.5);
    SkeletonLineRepairAngle::extendLineStringNode(single, 1, 0x6B);
    ASSERT_EQ(single->getPointsCount(), 1u);
    EXPECT_TRUE(samePoint(single->getStart(), Point(3, 4), 0));
    LineString* empty = GeometryFactory::createLineString();
    SkeletonLineRepairAngle::shrinkLineStringNode(empty, 3, 0.5);
    SkeletonLineRepairAngle::extendLineStringNode(empty, 1, 0x2B);
    EXPECT_EQ(empty->getPointsCount(), 0u);
    GeometryFactory::destoryGeometry(single);
    GeometryFactory::destoryGeometry(empty);
}

TEST(SkeletonLineRepairAngleLineEnds, ExtendMovesOrAddsEndVertices)
{
    struct Case {
        double amount;
        unsigned char flags;
        Points expected;
    };
    // The line (0,0) (10,0) (10,20).
    const std::vector<Case> cases = {
        {0, 0x6B, {Point(0, 0), Point(10, 0), Point(10, 20)}},
        {-1, 0x2B, {Point(0, 0), Point(10, 0), Point(10, 20)}},
        {2, 0x6B, {Point(-2, 0), Point(0, 0), Point(10, 0), Point(10, 20), Point(10, 22)}},
        {2, 0x2B, {Point(-2, 0), Point(10, 0), Point(10, 22)}},
        {0.5, 0x19, {Point(-5, 0), Point(10, 0), Point(10, 20)}},
        {0.25, 0x16, {Point(0, 0), Point(10, 0), Point(10, 15)}},
        // An inward distance beyond the segment stops at 0.4 of it.
        {30, 0x25, {Point(4, 0), Point(10, 0), Point(10, 20)}},
        // Neither inward nor outward: nothing moves.
        {2, 0x23, {Point(0, 0), Point(10, 0), Point(10, 20)}},
    };
    for (const Case& c : cases) {
        LineString* line = lineOf({Point(0, 0), Point(10, 0), Point(10, 20)});
        SkeletonLineRepairAngle::extendLineStringNode(line, c.amount, c.flags);
        const Points got = pointsOf(line);
        ASSERT_EQ(got.size(), c.expected.size()) << "flags " << int(c.flags);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(samePoint(got[i], c.expected[i])) << "flags " << int(c.flags) << " vertex " << i;
        GeometryFactory::destoryGeometry(line);
    }
}

TEST(SkeletonLineRepairAngleFlatten, MidpointsOnAStraightLine)
{
    Geometries::GeoVectorT<Point> vertices;
    for (int i = 0; i <= 10; ++i)
        vertices.push_back(Point(i, 0));
    LineString* line = GeometryFactory::createLineString(vertices);

    // Without a straightness limit: every midpoint whose circle of 2.2
    // crosses the line before and after it (segments 3 to 7), no directions.
    Geometries::GeoVectorT<Point> points;
    Geometries::GeoVectorT<double> directions;
    EXPECT_TRUE(SkeletonLineRepairAngle::cacFlattenMiddlePoints(line, points, directions, 2.2, 0));
    ASSERT_EQ(points.size(), 5u);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(samePoint(points[i], Point(3.5 + i, 0)));
    EXPECT_TRUE(directions.empty());

    // With one: the straightest first, then only points more than the
    // radius from those kept, each with the direction of the line.
    points.clear();
    EXPECT_TRUE(SkeletonLineRepairAngle::cacFlattenMiddlePoints(line, points, directions, 2.2, 0.9));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_TRUE(samePoint(points[0], Point(3.5, 0)));
    EXPECT_TRUE(samePoint(points[1], Point(6.5, 0)));
    ASSERT_EQ(directions.size(), 2u);
    EXPECT_NEAR(directions[0], 0, 1e-12);

    EXPECT_FALSE(SkeletonLineRepairAngle::cacFlattenMiddlePoints(nullptr, points, directions, 2.2, 0));
    GeometryFactory::destoryGeometry(line);
}

TEST(SkeletonLineRepairAngleEndPoint, SharpStartIsWalkedBackOntoTheNearestLine)
{
    // A line starting on the main line at 30 degrees: its straight end
    // still meets the main line sharply, so vertex 1 goes too and the line
    // is re-attached at the foot of vertex 2, keeping its direction.
    YFixture y({Point(50, 50), Point(50, 60), Point(50, 70)});
    const Point v1 = at30(20);
    const Point v2(v1.getX() + 5, 90);
    LineString* line = lineOf({Point(50, 50), v1, v2});
    LineString* main = lineOf({Point(10, 50), Point(90, 50)});
    LineString* work = GeometryFactory::createLineString();
    SkeletonLineRepairAngle::LineList others = KernelTest::listOf<SkeletonLineRepairAngle::LineList>({main});
    LineString* nearLine = main;
    EXPECT_TRUE(SkeletonLineRepairAngle::repairEndPoint2(
        1e-6, y.prepared, others, nearLine, work, line, Point(50, 50), SkeletonLineRepairAngle::kDefaultRepairEndAngle,
        SkeletonLineRepairAngle::kDefaultMainLineAngle, false));
    const Points got = pointsOf(line);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(samePoint(got[0], Point(v2.getX(), 50)));
    EXPECT_TRUE(samePoint(got[1], v2));
    EXPECT_EQ(nearLine, main);

    // The other end is not at the point: the line's end is repaired, and
    // with nothing to attach to it stays.
    LineString* alone = lineOf({Point(50, 50), v1, v2});
    SkeletonLineRepairAngle::LineList none;
    LineString* noLine = nullptr;
    EXPECT_FALSE(SkeletonLineRepairAngle::repairEndPoint2(
        1e-6, y.prepared, none, noLine, work, alone, Point(1, 1), SkeletonLineRepairAngle::kDefaultRepairEndAngle,
        SkeletonLineRepairAngle::kDefaultMainLineAngle, false));
    EXPECT_EQ(pointsOf(alone).size(), 3u);
    for (LineString* l : {line, main, work, alone})
        GeometryFactory::destoryGeometry(l);
}

// Through a search over the lines that keeps one segment index, the end is
// walked back and re-attached as through the list itself: same vertices,
// and of two lines at the same place the one listed first.
TEST(SkeletonLineRepairAngleEndPoint, IndexedSearchRepairsAsTheList)
{
    YFixture y({Point(50, 50), Point(50, 60), Point(50, 70)});
    const Point v1 = at30(20);
    const Point v2(v1.getX() + 5, 90);
    LineString* main = lineOf({Point(10, 50), Point(90, 50)});
    LineString* twin = lineOf({Point(10, 50), Point(90, 50)});
    LineString* work = GeometryFactory::createLineString();
    for (bool twinFirst : {false, true}) {
        SkeletonLineRepairAngle::LineList listed = KernelTest::listOf<SkeletonLineRepairAngle::LineList>(
            twinFirst ? std::initializer_list<LineString*>{twin, main} : std::initializer_list<LineString*>{main, twin});
        LineString* first = listed[0];
        LineString* byList = lineOf({v2, v1, Point(50, 50)});
        LineString* listNear = main;
        const bool listResult = SkeletonLineRepairAngle::repairEndPoint(
            1e-6, y.prepared, listed, listNear, work, byList, SkeletonLineRepairAngle::kDefaultRepairEndAngle,
            SkeletonLineRepairAngle::kDefaultMainLineAngle, false);
        CartoKernel::NearestLineSearch search(listed);
        search.buildIndex();
        LineString* byIndex = lineOf({v2, v1, Point(50, 50)});
        LineString* indexNear = main;
        const bool indexResult = SkeletonLineRepairAngle::repairEndPoint(
            1e-6, y.prepared, search, indexNear, work, byIndex, SkeletonLineRepairAngle::kDefaultRepairEndAngle,
            SkeletonLineRepairAngle::kDefaultMainLineAngle, false);
        EXPECT_TRUE(listResult);
        EXPECT_EQ(indexResult, listResult);
        const Points got = pointsOf(byIndex);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_TRUE(samePoint(got[0], v2));
        EXPECT_TRUE(samePoint(got[1], Point(v2.getX(), 50)));
        const Points expected = pointsOf(byList);
        ASSERT_EQ(expected.size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(samePoint(got[i], expected[i], 0));
        EXPECT_EQ(listNear, first);
        EXPECT_EQ(indexNear, first);
        GeometryFactory::destoryGeometry(byList);
        GeometryFactory::destoryGeometry(byIndex);
    }
    for (LineString* l : {main, twin, work})
        GeometryFactory::destoryGeometry(l);
}
