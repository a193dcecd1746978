/*
 * Snaps query points onto the arcs of small hand-made topologies and compares the results with
 * positions worked out by hand. A PointRemake is given a topology, a buffer distance and a mode,
 * then the out points; process() computes the answers, and getResPoints looks one up by the
 * coordinates of its query. The topology is borrowed and has to outlive the objects using it,
 * which the tests ensure by declaring it first, so that it is destroyed last. The later tests
 * cover ties, repeated runs, reset and copies.
 */
#include <RefineKernel/PointAnalysis/PointRemake.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;

typedef std::vector<std::pair<double, double> > RemakeLine;

struct RemakeTopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, RemakeTopologyRelease> RemakeTopologyPtr;

struct RemakeRelease {
    void operator()(PointRemake* r) const { PointRemake::destroy(r); }
};
typedef std::unique_ptr<PointRemake, RemakeRelease> RemakePtr;

// One arc a line, in the order given.
RemakeTopologyPtr remakeTopology(const std::vector<RemakeLine>& lines)
{
    RemakeTopologyPtr topology(Algorithm::Topology::createTopology());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Geometries::GeoVectorT<Point> points;
        for (const auto& xy : lines[i])
            points.push_back(Point(xy.first, xy.second));
        // The line's position in the list becomes the arc's id. The new line string is handed to
        // the topology and not used here again.
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, static_cast<int>(i), 0,
                                0, -1);
    }
    return topology;
}

// An L from (0, 0) to (10, 0) to (10, 10), and a diagonal far off.
const std::vector<RemakeLine> kRemakeLines = {{{0, 0}, {10, 0}, {10, 10}}, {{100, 0}, {110, 10}}};

struct PointRemakeCase {
    const char* name;
    // A small number held in a char: mode 1 is the value 1, not the character '1'.
    char mode;
    double buffer;
    Point query;
    bool found;
    // Compared only when found is true; the cases without an answer leave it at the default.
    Point snapped;
};

// Mode 1 drops (4, 3) straight onto the L at (4, 0), 3 away, so buffer 5 finds it and 2.5 does
// not. Mode 2 takes the vertex (0, 0) instead, which is exactly 5 away and still counts with
// buffer 5. A buffer of 0 finds nothing even for (4, 0), which lies on the arc.
TEST(PointRemakeTest, SnapsByMode)
{
    const PointRemakeCase cases[] = {
        {"mode 1 inside a segment", 1, 5, Point(4, 3), true, Point(4, 0)},
        {"mode 1 at the bend", 1, 5, Point(12, -1), true, Point(10, 0)},
        {"mode 1 on the arc", 1, 5, Point(10, 4), true, Point(10, 4)},
        {"mode 2 to the nearest vertex", 2, 5, Point(4, 3), true, Point(0, 0)},
        {"mode 2 near the far end", 2, 5, Point(9, 8), true, Point(10, 10)},
        {"another mode finds nothing", 3, 5, Point(4, 3), false, Point()},
        {"mode 0 finds nothing", 0, 5, Point(4, 3), false, Point()},
        {"buffer 0 finds nothing", 1, 0, Point(4, 0), false, Point()},
        {"beyond the buffer", 1, 2.5, Point(4, 3), false, Point()},
        // The window meets the diagonal's box; the disc misses the line
        // (5.66 away).
        {"the box in reach, the line not", 1, 5, Point(109, 1), false, Point()},
        {"nothing in reach", 2, 5, Point(50, 50), false, Point()},
    };
    RemakeTopologyPtr topology = remakeTopology(kRemakeLines);
    for (const PointRemakeCase& c : cases) {
        // A new object for each case keeps points and answers of earlier cases out; the topology
        // is shared, since these runs leave it as it was.
        RemakePtr remake(PointRemake::create());
        remake->setTopology(topology.get());
        remake->setProcessMode(c.mode);
        remake->setBufferDis(c.buffer);
        remake->addOutPoint(c.query);
        remake->process();
        // No case expects (-1, -1), so a result reported as found but never written would be
        // noticed.
        Point result(-1, -1);
        ASSERT_EQ(c.found, remake->getResPoints(c.query, result)) << c.name;
        if (c.found) {
            EXPECT_NEAR(c.snapped.getX(), result.getX(), 1e-12) << c.name;
            EXPECT_NEAR(c.snapped.getY(), result.getY(), 1e-12) << c.name;
        }
    }
}

// Of two arcs at one distance the first the index yields wins; a nearer
// arc found later wins over it.
TEST(PointRemakeTest, NearestArcAndTies)
{
    // From (5, 0) the two long arcs are both 2 away and the short one, ending at (3, -1.5), is 2.5
    // away. From (1, 0) the short arc is nearest at 1.5.
    RemakeTopologyPtr topology = remakeTopology({{{0, 2}, {10, 2}}, {{0, -2}, {10, -2}}, {{0, -1.5}, {3, -1.5}}});
    const Point tie(5, 0);
    // The square of buffer 5 around the tie point. The expected winner is read from the index's
    // own order for this window rather than assumed from the order of insertion.
    const Geometries::Envelope window(0, -5, 10, 5);
    std::vector<Algorithm::TopoArc*> order;
    topology->searchTopoArcs(window, order);
    const Algorithm::TopoArc* first = nullptr;
    for (const Algorithm::TopoArc* arc : order)
        if (arc->getLineString()->getLength() == 10.0) {
            first = arc;
            break;
        }
    ASSERT_NE(nullptr, first);
    RemakePtr remake(PointRemake::create());
    remake->setTopology(topology.get());
    // No mode is set here, yet the answers lie inside segments: a new object behaves as in mode 1.
    remake->setBufferDis(5);
    remake->addOutPoint(tie);
    remake->addOutPoint(Point(1, 0));
    remake->process();
    Point result;
    ASSERT_TRUE(remake->getResPoints(tie, result));
    // The tied arcs are horizontal, so the winner's start point already gives the y of the snapped
    // point.
    EXPECT_EQ(Point(5, first->getStartPoint().getY()), result);
    ASSERT_TRUE(remake->getResPoints(Point(1, 0), result));
    EXPECT_EQ(Point(1, -1.5), result);
}

// A point without an arc in reach leaves the others answered; the first
// out point at given coordinates answers for them.
TEST(PointRemakeTest, EachPointAnsweredOnItsOwn)
{
    RemakeTopologyPtr topology = remakeTopology(kRemakeLines);
    RemakePtr remake(PointRemake::create());
    remake->setTopology(topology.get());
    remake->setBufferDis(5);
    remake->addOutPoint(Point(4, 3));
    remake->addOutPoint(Point(50, 50));
    remake->addOutPoint(Point(9, 0.5));
    remake->process();
    Point result;
    ASSERT_TRUE(remake->getResPoints(Point(4, 3), result));
    EXPECT_EQ(Point(4, 0), result);
    EXPECT_FALSE(remake->getResPoints(Point(50, 50), result));
    ASSERT_TRUE(remake->getResPoints(Point(9, 0.5), result));
    EXPECT_EQ(Point(9, 0), result);
    // (9, 1.5) is only 1 away from the upright part of the L but was never added. Answers exist
    // for added points alone; none is computed on demand.
    EXPECT_FALSE(remake->getResPoints(Point(9, 1.5), result));

    // A second run answers the same, not twice over.
    remake->process();
    ASSERT_TRUE(remake->getResPoints(Point(9, 0.5), result));
    EXPECT_EQ(Point(9, 0), result);
    EXPECT_FALSE(remake->getResPoints(Point(50, 50), result));
}

// reset drops the topology and the points; the buffer distance and the
// mode stay. Copies share the topology and copy the lists.
TEST(PointRemakeTest, ResetAndCopies)
{
    RemakeTopologyPtr topology = remakeTopology(kRemakeLines);
    RemakePtr remake(PointRemake::create());
    remake->setTopology(topology.get());
    remake->setBufferDis(5);
    remake->setProcessMode(2);
    // Switched on only to see that the flag survives the reset below.
    remake->setChangeTopo(true);
    remake->addOutPoint(Point(4, 3));
    remake->process();
    // Copied after process(), so the copy takes the finished answers with it and needs no run of
    // its own.
    PointRemake copy(*remake);
    Point result;
    ASSERT_TRUE(copy.getResPoints(Point(4, 3), result));
    EXPECT_EQ(Point(0, 0), result);
    EXPECT_EQ(topology.get(), copy.getTopology());

    remake->reset();
    EXPECT_EQ(nullptr, remake->getTopology());
    EXPECT_FALSE(remake->getResPoints(Point(4, 3), result));
    EXPECT_TRUE(remake->getChangeTopo());
    // With neither topology nor points, a run must simply do nothing.
    remake->process();
    EXPECT_FALSE(remake->getResPoints(Point(4, 3), result));
    // Buffer and mode are not set again. The answer (10, 10) proves that mode 2 was kept, as mode
    // 1 would give (10, 8).
    remake->setTopology(topology.get());
    remake->addOutPoint(Point(9, 8));
    remake->process();
    ASSERT_TRUE(remake->getResPoints(Point(9, 8), result));
    EXPECT_EQ(Point(10, 10), result);
    // The copy still answers after the original was reset and run with another point, so the two
    // lists are separate.
    ASSERT_TRUE(copy.getResPoints(Point(4, 3), result));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
