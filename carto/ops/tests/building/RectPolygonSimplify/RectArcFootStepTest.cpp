#include "RectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace RectTests;
using Vel::CartoKernel::RectPolygonSimplify;

namespace {

RectPolygonSimplify arcSimplifier()
{
    RectPolygonSimplify s;
    s.setArcAngleLimit(2.6);
    s.setArcSegmentRatio(1.5);
    s.setArcAngleDifference(0.1);
    return s;
}

// An open line: a lead-in along the tangent, `count` points of a circular
// arc of `sweep` radians and radius 10, a lead-out along the tangent.
Points arcLine(int count, double sweep)
{
    const double step = sweep / (count - 1);
    const double chord = 2 * 10 * std::sin(step / 2);
    Points p;
    const double a0 = M_PI / 2 + sweep / 2;
    p.push_back({10 * std::cos(a0) - chord * std::sin(a0), 10 * std::sin(a0) + chord * std::cos(a0)});
    for (int k = 0; k < count; ++k) {
        const double a = a0 - k * step;
        p.push_back({10 * std::cos(a), 10 * std::sin(a)});
    }
    const double a1 = a0 - sweep;
    p.push_back({10 * std::cos(a1) + chord * std::sin(a1), 10 * std::sin(a1) - chord * std::cos(a1)});
    return p;
}

// A counter-clockwise 10 x 5 rectangle with a half disc of radius 2 on its
// top edge, its 11 inner arc points 15 degrees apart; rotated so that the
// ring starts at the given point of the list.
Points arcBulgeRing(std::size_t start)
{
    Points p{{0, 0}, {10, 0}, {10, 5}, {7, 5}};
    for (int k = 1; k <= 11; ++k)
        p.push_back({5 + 2 * std::cos(k * M_PI / 12), 5 + 2 * std::sin(k * M_PI / 12)});
    p.push_back({3, 5});
    p.push_back({0, 5});
    Points rotated(p.begin() + static_cast<long>(start), p.end());
    rotated.insert(rotated.end(), p.begin(), p.begin() + static_cast<long>(start));
    return rotated;
}

bool arcHasPoint(const Points& points, const Point& p, double tol)
{
    for (const Point& q : points)
        if (std::fabs(q.getX() - p.getX()) < tol && std::fabs(q.getY() - p.getY()) < tol)
            return true;
    return false;
}

} // namespace

TEST(RectArcFootStepTest, DefaultsRunNeither)
{
    RectPolygonSimplify s;
    LineString* line = makeLine(arcBulgeRing(0), true);
    const Points before = pointsOf(line);
    EXPECT_FALSE(s.dealCircularArcChazhi(line));
    EXPECT_FALSE(s.dealFootStep(line, true));
    EXPECT_FALSE(s.dealFootStep(line, false));
    OwnedLine owner(line);
    EXPECT_TRUE(samePoints(before, pointsOf(line)));
    // Each of the three arc settings alone switches the case off.
    RectPolygonSimplify noDifference = arcSimplifier();
    noDifference.setArcAngleDifference(0);
    EXPECT_FALSE(noDifference.dealCircularArcChazhi(line));
    EXPECT_TRUE(samePoints(before, pointsOf(line)));
}

TEST(RectArcFootStepTest, ArcReplacedBySag)
{
    struct ArcCase {
        const char* name;
        int count;
        double sweep;
        std::size_t points; // afterwards
    };
    const ArcCase cases[] = {
        {"flat arc of three vertices: the middle vertex", 3, 0.4, 3},
        {"quarter arc: three run points", 9, M_PI / 2, 5},
    };
    const RectPolygonSimplify s = arcSimplifier();
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Points input = arcLine(c.count, c.sweep);
        LineString* line = makeLine(input, false);
        EXPECT_TRUE(s.dealCircularArcChazhi(line));
        OwnedLine owner(line);
        const Points after = pointsOf(line);
        ASSERT_EQ(c.points, after.size());
        EXPECT_TRUE(arcHasPoint(after, input.front(), 1e-12));
        EXPECT_TRUE(arcHasPoint(after, input.back(), 1e-12));
        // The arc's middle vertex stays, at the top of the arc.
        EXPECT_TRUE(arcHasPoint(after, {0, 10}, 1e-9));
    }
}

TEST(RectArcFootStepTest, HalfDiscBecomesABox)
{
    const RectPolygonSimplify s = arcSimplifier();
    // Started at the rectangle, then at the top of the half disc, so that
    // the arc runs across the ring's start.
    for (std::size_t start : {std::size_t{0}, std::size_t{9}}) {
        SCOPED_TRACE(start);
        LineString* line = makeLine(arcBulgeRing(start), true);
        EXPECT_TRUE(s.processCircleArc(line));
        OwnedLine owner(line);
        ASSERT_NE(nullptr, line);
        EXPECT_TRUE(line->isClosed());
        const Points after = pointsOf(line);
        EXPECT_EQ(9u, after.size());
        // The corners stand square over the chord of the first and last arc
        // vertices, at the height of the sag, on the bulge's side.
        const double x = 2 * std::cos(M_PI / 12);
        EXPECT_TRUE(arcHasPoint(after, {5 + x, 7}, 1e-9));
        EXPECT_TRUE(arcHasPoint(after, {5 - x, 7}, 1e-9));
    }
}

TEST(RectArcFootStepTest, ArcRoundTheWholeRingLeftAlone)
{
    const RectPolygonSimplify s = arcSimplifier();
    LineString* line = makeLine(regularPolygon(24, 10), true);
    const Points before = pointsOf(line);
    EXPECT_FALSE(s.processCircleArc(line));
    OwnedLine owner(line);
    EXPECT_TRUE(samePoints(before, pointsOf(line)));
}

namespace {

RectPolygonSimplify footSimplifier()
{
    RectPolygonSimplify s;
    s.setRightAngleLimit(0.2);
    s.setRatioRightAngle(1.5);
    return s;
}

} // namespace

TEST(RectArcFootStepTest, FootSteps)
{
    struct FootCase {
        const char* name;
        Points line;
        Points expected;
        double rightAngle = 0.2;
    };
    // Steps 1.4 wide up to (2.8, 2), then 0.7 wide: at 0.15 the chord turns
    // there by more than twice the limit, so the run splits in two, and the
    // first part, extended at its outer end only, has four indices.
    auto splitStairs = [](double beforeY) {
        return Points{{-6, 2}, {-3, beforeY}, {0, 0}, {1.4, 0}, {1.4, 1}, {2.8, 1}, {2.8, 2}, {3.5, 2}, {3.5, 3},
            {4.2, 3}, {4.2, 4}, {8, 4}};
    };
    const FootCase cases[] = {
        // Open lines get no corner fill: the straight join of the ends.
        {"open staircase", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}}, {{0, 0}, {4, 3}}},
        // The five-index run starts at a vertex whose neighbour lies on the
        // staircase's side: the run gives up its first index and is tested
        // again from the next step.
        {"start trimmed",
            {{-6, 2}, {-3, 2}, {0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {6, 2}},
            {{-6, 2}, {-3, 2}, {0, 0}, {1, 0}, {2, 2}, {6, 2}}},
        // The four-index part starts where its neighbour lies on the
        // staircase's side: it is too short to give up a step and is left;
        // the second part is joined straight.
        {"four-index start fails", splitStairs(2),
            {{-6, 2}, {-3, 2}, {0, 0}, {1.4, 0}, {1.4, 1}, {2.8, 1}, {2.8, 2}, {4.2, 4}, {8, 4}}, 0.15},
        // With the neighbour on the far side the same part is joined too.
        {"four-index start holds", splitStairs(-2), {{-6, 2}, {-3, -2}, {0, 0}, {2.8, 1}, {2.8, 2}, {4.2, 4}, {8, 4}},
            0.15},
    };
    for (const FootCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectPolygonSimplify s = footSimplifier();
        s.setRightAngleLimit(c.rightAngle);
        LineString* line = makeLine(c.line, false);
        EXPECT_TRUE(s.dealFootStep(line, true));
        OwnedLine owner(line);
        ASSERT_NE(nullptr, line);
        EXPECT_TRUE(samePoints(c.expected, pointsOf(line)));
    }
}

TEST(RectArcFootStepTest, RightAngleModeEndsRunsAtOffRightCorners)
{
    // A zigzag of unit steps whose corners are all 110 degrees: outside the
    // right band, but each like the one before it.
    Points zigzag{{0, 0}};
    double direction = 0.0;
    for (int k = 0; k < 8; ++k) {
        const Point& last = zigzag.back();
        zigzag.push_back({last.getX() + std::cos(direction), last.getY() + std::sin(direction)});
        direction = k % 2 == 0 ? 70.0 * M_PI / 180.0 : 0.0;
    }
    const RectPolygonSimplify s = footSimplifier();
    LineString* line = makeLine(zigzag, false);
    EXPECT_FALSE(s.dealFootStep(line, true));
    EXPECT_TRUE(samePoints(zigzag, pointsOf(line)));
    EXPECT_TRUE(s.dealFootStep(line, false));
    OwnedLine owner(line);
    EXPECT_TRUE(samePoints({zigzag.front(), zigzag.back()}, pointsOf(line)));
}
