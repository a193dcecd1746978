// Orienting lines along a reference ring: lines on ring vertices, lines
// along ring edges, chords closing faces with the ring and lines outside it.

#include <CartoKernel/line/LineDirChangeRefPoly.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineDirChangeRefPoly;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

// One deleter serves both pointer types below, since a line and a ring each convert to the
// Geometry pointer taken here.
struct GeometryRelease {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<LineString, GeometryRelease> LinePtr;
typedef std::unique_ptr<Geometries::LinearRing, GeometryRelease> RingPtr;

GeoVectorT<Point> points(const std::vector<Point>& list)
{
    GeoVectorT<Point> out;
    for (const Point& p : list)
        out.push_back(p);
    return out;
}

// Counter-clockwise square 0..10 starting at the origin.
RingPtr square()
{
    // The first point is repeated at the end, so (0, 0) is both the first and the last of five
    // points, and a line running over it has to be followed across that seam.
    return RingPtr(Geometries::GeometryFactory::createLinearRing(
        points({Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10), Point(0, 0)})));
}

} // namespace

// One object handles all the cases: the ring is set once, and each round supplies a new line and
// catch buffer. Lines are turned in place, so the result is read from the caller's own line.
TEST(LineDirChangeRefPolyTest, OrientsLinesAlongTheRing)
{
    // The line is listed in the order it is handed over. The reversed flag says whether processing
    // must turn it, so that its last listed point becomes its start.
    struct Case {
        const char* name;
        std::vector<Point> line;
        double catchBuffer;
        bool reversed;
    };
    // A chord must run the same way as the ring's part around the smaller face. The chord x = 2
    // leaves faces of 20 and 80; around the smaller one the ring goes (2, 10), (0, 10), (0, 0),
    // (2, 0), so the line has to start at (2, 10), and the one given from (2, 0) is reversed.
    // Judged by the larger face the answer would be the opposite.
    const Case cases[] = {
        {"vertices in ring order", {Point(0, 0), Point(10, 0), Point(10, 10)}, -1, false},
        {"vertices backwards", {Point(10, 10), Point(10, 0), Point(0, 0)}, -1, true},
        {"over the closing vertex", {Point(0, 10), Point(0, 0), Point(10, 0)}, -1, false},
        {"over the closing vertex backwards", {Point(10, 0), Point(0, 0), Point(0, 10)}, -1, true},
        {"along an edge", {Point(3, 0), Point(7, 0)}, 0, false},
        {"along an edge backwards", {Point(7, 0), Point(3, 0)}, 0, true},
        // The smaller face (x < 2) decides.
        {"chord", {Point(2, 0), Point(2, 10)}, -1, true},
        {"chord backwards", {Point(2, 10), Point(2, 0)}, -1, false},
        {"chord near the other side", {Point(8, 10), Point(8, 0)}, -1, true},
        // Outside: tied to the ring by two connectors.
        {"outside", {Point(12, 2), Point(12, 8)}, -1, false},
        {"outside backwards", {Point(12, 8), Point(12, 2)}, -1, true},
        // A catch buffer of 0 locates nothing off the ring's segment boxes.
        {"outside, no catch", {Point(12, 8), Point(12, 2)}, 0, false},
        // Both ends nearest the same corner: the connectors touch however
        // they are swapped.
        {"connectors touching", {Point(12, 12), Point(13, 11)}, -1, false},
        {"connectors touching backwards", {Point(13, 11), Point(12, 12)}, -1, false},
    };
    RingPtr ring = square();
    LineDirChangeRefPoly* orient = LineDirChangeRefPoly::create();
    orient->setLinearRing(ring.get());
    for (const Case& c : cases) {
        LinePtr line(Geometries::GeometryFactory::createLineString(points(c.line)));
        orient->setCatchBuffer(c.catchBuffer);
        orient->setLine(line.get());
        orient->process();
        EXPECT_EQ(orient->getResLine(), line.get()) << c.name;
        // The case keeps its own points, untouched by the reversal of the line built from them, so
        // the expected start can still be read from either end of the list.
        const Point& expectedStart = c.reversed ? c.line.back() : c.line.front();
        EXPECT_EQ(line->getStart(), expectedStart) << c.name;
        // The connectors that tie an outside line to the ring must not end up as extra vertices of
        // the line.
        EXPECT_EQ(line->getPointsCount(), c.line.size()) << c.name;
        // With false the ring stays set, which the following rounds rely on. The result pointer
        // must be gone before the line it refers to is released at the end of the round.
        orient->reset(false);
        EXPECT_EQ(orient->getResLine(), nullptr);
    }
    LineDirChangeRefPoly::destroy(orient);
    EXPECT_EQ(orient, nullptr);
}

TEST(LineDirChangeRefPolyTest, ClonesLeaveTheCallersGeometry)
{
    RingPtr ring = square();
    LinePtr line(Geometries::GeometryFactory::createLineString(points({Point(10, 10), Point(10, 0), Point(0, 0)})));
    LineDirChangeRefPoly orient;
    orient.setGeometryClone(true);
    orient.setLinearRing(ring.get());
    orient.setLine(line.get());
    // Copied before processing, so the result checked on the copy further down comes from its own
    // run and not from one taken over.
    LineDirChangeRefPoly copy(orient);
    orient.process();
    ASSERT_NE(orient.getResLine(), line.get());
    EXPECT_EQ(orient.getResLine()->getStart(), Point(0, 0));
    // The caller's line still starts at (10, 10) although the result starts at (0, 0): only the
    // clone was turned.
    EXPECT_EQ(line->getStart(), Point(10, 10));
    // The copy works on its own clones.
    copy.process();
    ASSERT_NE(copy.getResLine(), orient.getResLine());
    EXPECT_EQ(copy.getResLine()->getStart(), Point(0, 0));
    // With true the ring is dropped as well. The same line that was reversed before now keeps its
    // start (10, 10), as there is nothing to orient it by.
    orient.reset(true);
    orient.setLine(line.get());
    orient.process();
    EXPECT_EQ(orient.getResLine()->getStart(), Point(10, 10));
}
