#include "RectTestSupport.h"

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace RectTests;
using Vel::CartoKernel::RectPolygonSimplify;
using Vel::CartoKernel::RectPolygonSimplifyTestAccess;
using Vel::CartoKernel::RectLine::MovedCorners;

namespace {

// A counter-clockwise ring whose top edge, running west, steps up: P0 at
// the end of a slanted edge, the first leg P0P1 (legA long) at y = 10, the
// riser P1P2 and the second leg P2P3 (legB long) at y = 10 + rise. The
// step's first corner P1 is concave; no other window is a right-angled
// stair step.
Points zStepRing(double legA, double rise, double legB)
{
    const double x1 = legB + 0.4;
    const double w = x1 + legA + 9.0;
    return {{0, 0}, {w, 0}, {w, 6}, {x1 + legA, 10}, {x1, 10}, {x1, 10 + rise}, {0.4, 10 + rise}};
}

bool zHasPoint(const Points& points, const Point& p)
{
    for (const Point& q : points)
        if (std::fabs(q.getX() - p.getX()) < 1e-9 && std::fabs(q.getY() - p.getY()) < 1e-9)
            return true;
    return false;
}

// A counter-clockwise rectangle of area 100 whose top-left corner carries a
// 1 x 1 step: the step's second corner is concave.
Points zCornerStep() { return {{0, -0.1}, {10, -0.1}, {10, 10}, {1, 10}, {1, 9}, {0, 9}}; }

} // namespace

TEST(RectZShapeTest, DefaultsChangeNothing)
{
    RectPolygonSimplify s;
    for (const Points& ring : {zCornerStep(), zStepRing(1.6, 1, 1)}) {
        LineString* line = makeLine(ring, true);
        const Points before = pointsOf(line);
        EXPECT_TRUE(s.dealZShape(line));
        EXPECT_FALSE(RectPolygonSimplifyTestAccess::slantedSteps(s, line));
        EXPECT_TRUE(RectPolygonSimplifyTestAccess::concaveSteps(s, line));
        EXPECT_TRUE(RectPolygonSimplifyTestAccess::legSteps(s, line));
        EXPECT_TRUE(s.dealZShapeRect2(line));
        EXPECT_TRUE(s.dealZShapeRect3(line, true));
        OwnedLine owner(line);
        EXPECT_TRUE(samePoints(before, pointsOf(line)));
    }
    LineString* none = nullptr;
    EXPECT_FALSE(s.dealZShapeRect3(none, true));
    EXPECT_FALSE(s.dealZShapeRect2(none));
}

TEST(RectZShapeTest, ConcaveCornerFlipped)
{
    RectPolygonSimplify s;
    s.setLimitAreaZ(2);
    LineString* line = makeLine(zCornerStep(), true);
    EXPECT_TRUE(RectPolygonSimplifyTestAccess::concaveSteps(s, line));
    OwnedLine owner(line);
    ASSERT_NE(nullptr, line);
    // The step is gone: its collinear remains fall in the next scan.
    EXPECT_TRUE(samePoints({{0, -0.1}, {10, -0.1}, {10, 10}, {0, 10}, {0, -0.1}}, pointsOf(line)));
}

TEST(RectZShapeTest, FlipChoices)
{
    struct FlipCase {
        const char* name;
        bool concavePass;
        double legA, legB;
        double lengthZ;
        bool changed;
        bool firstCornerMoved; // P1 now stands at P0 + P2 - P1
    };
    const FlipCase cases[] = {
        // Flip measures 1.6 (the concave corner) and 1.0: 1.6 > 1.5 x 1.0.
        {"concave flip 1.6 against 1.0", true, 1.6, 1.0, 0, false, false},
        {"concave flip 1.4 against 1.0", true, 1.4, 1.0, 0, true, true},
        {"short first leg", false, 3, 8, 5, true, true},
        {"both legs long", false, 6, 8, 5, false, false},
    };
    for (const FlipCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectPolygonSimplify s;
        s.setLimitAreaZ(c.concavePass ? 2 : 100);
        s.setLimitLengthZ(c.lengthZ);
        const Points ring = zStepRing(c.legA, 1, c.legB);
        LineString* line = makeLine(ring, true);
        const bool result = c.concavePass ? RectPolygonSimplifyTestAccess::concaveSteps(s, line)
                                          : RectPolygonSimplifyTestAccess::legSteps(s, line);
        EXPECT_TRUE(result);
        OwnedLine owner(line);
        ASSERT_NE(nullptr, line);
        const Points after = pointsOf(line);
        Points closedRing = ring;
        closedRing.push_back(ring.front());
        EXPECT_EQ(c.changed, !samePoints(closedRing, after));
        EXPECT_TRUE(line->isClosed());
        const Point flipped(ring[3].getX(), ring[5].getY());
        EXPECT_EQ(c.firstCornerMoved, zHasPoint(after, flipped));
        EXPECT_EQ(!c.changed, zHasPoint(after, ring[4]));
    }
}

TEST(RectZShapeTest, RegisterStopsFlipsToAndFro)
{
    MovedCorners moved;
    const Point p(0, 0), c(1, 1);
    EXPECT_TRUE(moved.admit(p, c, true));   // first flip of P registers its new place
    EXPECT_FALSE(moved.admit(c, p, false)); // the other corner kind may not move it back
    EXPECT_TRUE(moved.admit(c, p, true));   // the same kind may, once: the record turns
    EXPECT_FALSE(moved.admit(c, p, true));
    EXPECT_TRUE(moved.admit(c, p, false));
}

TEST(RectZShapeTest, SlantedStepAcrossTheRingStart)
{
    RectPolygonSimplify s;
    s.setLimitAngleZ(0.2);
    s.setLimitAreaZ(2);
    // The ring starts at the slanted step's first corner.
    LineString* line = makeLine({{5, 10}, {4, 9}, {0, 9}, {0, 0}, {10, 0}, {10, 10}}, true);
    EXPECT_TRUE(RectPolygonSimplifyTestAccess::slantedSteps(s, line));
    OwnedLine owner(line);
    ASSERT_NE(nullptr, line);
    EXPECT_TRUE(line->isClosed());
    const Points after = pointsOf(line);
    EXPECT_TRUE(zHasPoint(after, {4.5, 10}));
    EXPECT_TRUE(zHasPoint(after, {4.5, 9}));
    EXPECT_EQ(7u, after.size());
}

namespace {

// A 20 x 20 ring whose north-east corner is a staircase of `steps` unit
// steps from (20, 20 - steps) to (20 - steps, 20).
Points zStairRing(int steps, double step)
{
    Points p{{0, 0}, {20, 0}, {20, 20 - steps * step}};
    for (int k = 0; k < steps; ++k) {
        const double x = 20 - k * step, y = 20 - (steps - k) * step;
        p.push_back({x - step, y});
        p.push_back({x - step, y + step});
    }
    p.push_back({0, 20});
    return p;
}

} // namespace

TEST(RectZShapeTest, GenericPassSquaresStairs)
{
    RectPolygonSimplify s;
    s.setDealStyle(0x4);
    s.setLimitLengthZ(1.5);
    s.setLimitAreaZ(4);
    s.setLimitAngleZ(0.2);
    const Points stairs = zStairRing(6, 1.0);
    LineString* line = makeLine(stairs, true);
    EXPECT_TRUE(s.processRectGeometry(line));
    OwnedLine owner(line);
    ASSERT_NE(nullptr, line);
    EXPECT_TRUE(line->isClosed());
    const Points once = pointsOf(line);
    EXPECT_LT(once.size(), stairs.size());
    // No short edge is left that a rule admits: the step pass finds nothing.
    LineString* again = makeLine(once, false);
    EXPECT_TRUE(s.dealZShapeRect3(again, true));
    OwnedLine againOwner(again);
    EXPECT_TRUE(samePoints(once, pointsOf(again)));
    // The same on every run.
    LineString* second = makeLine(stairs, true);
    s.processRectGeometry2(second);
    OwnedLine secondOwner(second);
    EXPECT_TRUE(samePoints(once, pointsOf(second)));
    // Each edit moves the area by at most LimitAreaZ.
    OwnedLine input(makeLine(stairs, true));
    const double edits = static_cast<double>(stairs.size() + 1 - once.size());
    EXPECT_LE(std::fabs(areaOf(input.get()) - areaOf(line)), edits * 4.0);
}

TEST(RectZShapeTest, ShortEdgePassSquaresAStep)
{
    RectPolygonSimplify s;
    s.setLimitLengthZ(2);
    s.setLimitAreaZ(10);
    // Equal legs: the step goes to the foot of the first vertex on the far
    // leg's line; the line's first point has no edge before it to meet.
    LineString* line = makeLine({{0, 0}, {10, 0}, {10, 1}, {20, 1}, {20, 10}, {30, 10}}, false);
    EXPECT_TRUE(s.dealZShapeRect2(line));
    OwnedLine owner(line);
    EXPECT_TRUE(samePoints({{0, 0}, {0, 1}, {20, 1}, {20, 10}, {30, 10}}, pointsOf(line)));
    // Above the area limit nothing changes.
    s.setLimitAreaZ(9);
    LineString* kept = makeLine({{0, 0}, {10, 0}, {10, 1}, {20, 1}, {20, 10}, {30, 10}}, false);
    const Points before = pointsOf(kept);
    EXPECT_TRUE(s.dealZShapeRect2(kept));
    OwnedLine keptOwner(kept);
    EXPECT_TRUE(samePoints(before, pointsOf(kept)));
}

TEST(RectZShapeTest, GenericPassSlidesTheNewAcuteCorner)
{
    // The short edge (10, 0)-(10, 1) goes and (20, 1) moves down to the
    // bottom edge's line, to (20 + 5/9, 0): a new corner of about 61 degrees
    // that slides along the bottom edge, LimitLengthZ at a time, while its
    // angle stays below AcuteAngleLimit and the cut-off triangle within
    // LimitAreaZ; the old corners stay where they are.
    const Points ring{{0, 0}, {10, 0}, {10, 1}, {20, 1}, {15, 10}, {0, 10}};
    const double moved = 20.0 + 5.0 / 9.0;
    struct SlideCase {
        const char* name;
        bool close;
        double lengthZ, areaZ, acute;
        double cornerX;
    };
    const SlideCase cases[] = {
        {"one step opens the angle", true, 2, 12, 1.2, moved - 2},
        {"steps until the triangle limit, then again from there", true, 2, 12, 1.5, moved - 6},
        {"the first step's triangle is over the limit", true, 2.5, 10.5, 1.2, moved},
        {"no acute limit", true, 2, 12, 0, moved},
        {"open lines never slide", false, 2, 12, 1.5, moved},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectPolygonSimplify s;
        s.setDealStyle(0x4);
        s.setLimitLengthZ(c.lengthZ);
        s.setLimitAreaZ(c.areaZ);
        s.setAcuteAngleLimit(c.acute);
        LineString* line = makeLine(ring, c.close);
        EXPECT_TRUE(s.processRectGeometry(line));
        OwnedLine owner(line);
        ASSERT_NE(nullptr, line);
        Points expected{{0, 0}, {c.cornerX, 0}, {15, 10}, {0, 10}};
        if (c.close)
            expected.push_back(expected.front());
        EXPECT_TRUE(samePoints(expected, pointsOf(line)));
    }
}
