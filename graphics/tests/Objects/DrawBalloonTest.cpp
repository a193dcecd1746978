/*
 * Checks DrawBalloon from its stored geometry through the cairo path it builds to the pixels it
 * draws. The geometry is a line string of five points, four body corners followed by the tip, and
 * makePath turns it into an outline according to the balloon type. Path tests read the result back
 * from the context, while the last test draws through a flipped view and counts inked pixels in
 * chosen areas.
 */
#include "ObjectTestSupport.h"

#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ObjectCheck;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using BalloonGeo = GeometryFixture::Owned<LineString>;

namespace {

// Makes makePath callable from the tests, so a path can be checked without drawing it.
struct BalloonProbe : DrawBalloon {
    BalloonProbe() = default;
    BalloonProbe(const Point& a, const Point& b, BalloonType type, double round, double gap)
        : DrawBalloon(a, b, type, round, gap)
    {
    }
    using DrawBalloon::makePath;
};

// The cast is unchecked, so the geometry must be a non-null LineString.
std::vector<Location> balloonVertices(const Vel::Geometries::Geometry* g)
{
    std::vector<Location> out;
    for (const Point& p : static_cast<const LineString*>(g)->getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

// The points of a context's current path and the number of its sub-paths.
struct BalloonPath {
    std::vector<Location> points;
    int subPaths = 0;
};

// Collects the points of move and line elements; curve elements add nothing. A closed rectangle
// reads back as move, three lines, close and a further move, and must count as four points in one
// sub-path.
BalloonPath balloonPathOf(Context_Vel* context)
{
    BalloonPath out;
    cairo_path_t* path = cairo_copy_path(context->cairo);
    bool closed = false;
    // Elements vary in size, a header followed by its points, so the step is the length held in
    // the header.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& e = path->data[i];
        // Cairo restarts at the sub-path's start after a close.
        const bool restart = closed && e.header.type == CAIRO_PATH_MOVE_TO;
        closed = e.header.type == CAIRO_PATH_CLOSE_PATH;
        if (restart)
            continue;
        if (e.header.type == CAIRO_PATH_MOVE_TO)
            ++out.subPaths;
        if (e.header.type == CAIRO_PATH_MOVE_TO || e.header.type == CAIRO_PATH_LINE_TO)
            out.points.emplace_back(path->data[i + 1].point.x, path->data[i + 1].point.y);
    }
    // The copy belongs to the caller and is not freed with the context.
    cairo_path_destroy(path);
    return out;
}

// The five points of a body (0, 0)-(10, 4) with the tip given.
LineString* balloonBody(const Location& tip)
{
    LineString* line = GeometryFactory::createLineString();
    for (const Location& p : std::vector<Location>{{0, 0}, {10, 0}, {10, 4}, {0, 4}, tip})
        line->appendPoint(p.x, p.y);
    return line;
}

class DrawBalloonTest : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        poolOff();
    }
};

TEST_F(DrawBalloonTest, GeometryHasTheBodyCornersAndADefaultTip)
{
    // The corners are given in reverse and come out ordered from the smallest. The default tip
    // keeps the left x and lies half a body height past the largest y: 4 + 2 = 6.
    BalloonProbe b(Point(10, 4), Point(0, 0), BalloonType_Rect, 0.0, 0.2);
    EXPECT_EQ(DrawObjectType_Balloon, b.getType());
    EXPECT_EQ((std::vector<Location>{{0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 6}}), balloonVertices(b.getGeometry()));
    EXPECT_TRUE(b.isValid());
    // Two equal points still give five vertices, but a body without size is not valid.
    BalloonProbe same(Point(3, 3), Point(3, 3), BalloonType_Rect, 0.0, 0.2);
    EXPECT_EQ(std::vector<Location>(5, Location(3, 3)), balloonVertices(same.getGeometry()));
    EXPECT_FALSE(same.isValid());

    {
        std::unique_ptr<DrawBalloon> made(DrawObjectFactory::createDrawBalloon());
        EXPECT_EQ(BalloonType_Rect, made->getBalloonType());
        EXPECT_EQ(0.0, made->getRectRound());
        EXPECT_EQ(0.2, made->getGapRate());
        // No geometry exists until points are set, so callers must expect null from a fresh
        // balloon.
        EXPECT_EQ(nullptr, made->getGeometry());
    }

    // Only the tip moves; other indices answer themselves and change nothing.
    EXPECT_EQ(4, b.movePoint(5, -6, 4, 0, 0));
    EXPECT_EQ(Location(5, -6), b.getPoint(4, 0, 0, false));
    // The return value alone does not show a move: index 2 is answered although the corner stays
    // at (10, 4).
    EXPECT_EQ(2, b.movePoint(50, 50, 2, 0, 0));
    EXPECT_EQ(Location(10, 4), b.getPoint(2, 0, 0, false));
    EXPECT_EQ(-1, b.removePoint(4, 0, 0));
    EXPECT_EQ(-1, b.insertPoint(1, 1, 4, 0, 0, true));

    b.setBalloonType(BalloonType_Cloud);
    b.setGapRate(0.3);
    std::unique_ptr<DrawObject> copy(b.clone());
    auto* cb = static_cast<DrawBalloon*>(copy.get());
    EXPECT_EQ(BalloonType_Cloud, cb->getBalloonType());
    EXPECT_EQ(0.3, cb->getGapRate());
    EXPECT_EQ(balloonVertices(b.getGeometry()), balloonVertices(copy->getGeometry()));
    // The copy has equal vertices in a line string of its own, so moving one tip cannot move the
    // other.
    EXPECT_NE(b.getGeometry(), copy->getGeometry());
}

TEST_F(DrawBalloonTest, RectanglePointerLeavesTheHalfSideFacingTheTip)
{
    BalloonProbe b;
    struct Case {
        Location tip;
        double side;
        Location a, b;
    };
    // The gap is 0.2 of the side's length, 2 of 10, centred a quarter of the way from a corner:
    // 2.5 gives 1.5 to 3.5, and 7.5 gives 6.5 to 8.5.
    for (const Case& k : std::vector<Case>{{{5, -6}, 0, {1.5, 0}, {3.5, 0}}, {{0, 6}, 1, {6.5, 0}, {8.5, 0}}}) {
        BalloonGeo body(balloonBody(k.tip));
        Point a, bb;
        EXPECT_EQ(k.side, b.getGapPoint(a, bb, body.get()));
        EXPECT_NEAR(k.a.x, a.getX(), 1e-12);
        EXPECT_NEAR(k.a.y, a.getY(), 1e-12);
        EXPECT_NEAR(k.b.x, bb.getX(), 1e-12);
        EXPECT_NEAR(k.b.y, bb.getY(), 1e-12);
    }

    ContextPtr c = PaintCheck::sharpContext(20, 20);
    BalloonGeo body(balloonBody({5, -6}));
    ASSERT_TRUE(b.makePath(c.get(), body.get()));
    // The tip is visited between the two gap points, so pointer and body form one outline.
    EXPECT_EQ((std::vector<Location>{{0, 0}, {1.5, 0}, {5, -6}, {3.5, 0}, {10, 0}, {10, 4}, {0, 4}}),
              balloonPathOf(c.get()).points);

    // A tip at the centre faces no side: the body alone, no lines to (0, 0).
    BalloonGeo inside(balloonBody({5, 2}));
    // Uses the same context again, so the points expected below also show that the earlier path is
    // gone.
    ASSERT_TRUE(b.makePath(c.get(), inside.get()));
    EXPECT_EQ((std::vector<Location>{{0, 0}, {10, 0}, {10, 4}, {0, 4}}), balloonPathOf(c.get()).points);

    b.setBalloonType(BalloonType_Unknown);
    ASSERT_TRUE(b.makePath(c.get(), body.get()));
    // An unknown type still reports success, but it leaves an empty path rather than the previous
    // one.
    EXPECT_TRUE(balloonPathOf(c.get()).points.empty());
}

// The body is a square from 40 to 60, so the ellipse is a circle of radius 10 about (50, 50), with
// the tip 40 away along y.
TEST_F(DrawBalloonTest, EllipseOpensTowardsTheTipAndCloudTrailsBubbles)
{
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    LineString* body = GeometryFactory::createLineString();
    for (const Location& p : std::vector<Location>{{40, 40}, {60, 40}, {60, 60}, {40, 60}, {50, 90}})
        body->appendPoint(p.x, p.y);
    BalloonGeo owned(body);
    BalloonProbe ellipse;
    ellipse.setBalloonType(BalloonType_Ellipse);
    ASSERT_TRUE(ellipse.makePath(c.get(), owned.get()));
    const BalloonPath arc = balloonPathOf(c.get());
    // The helper skips curve elements, so this many points means the arc was drawn as short lines.
    ASSERT_GT(arc.points.size(), 8u);
    EXPECT_EQ(Location(50, 90), arc.points.back());
    const double towards = std::atan2(40.0, 0.0);
    double nearest = 10.0;
    // Leaves out the last point, which is the tip and not on the arc.
    for (std::size_t i = 0; i + 1 < arc.points.size(); ++i) {
        const double a = std::atan2(arc.points[i].y - 50.0, arc.points[i].x - 50.0);
        // The remainder folds the difference into -pi to pi, so angles on both sides of atan2's
        // jump compare correctly.
        nearest = std::min(nearest, std::fabs(std::remainder(a - towards, 2.0 * M_PI)));
        EXPECT_NEAR(10.0, std::hypot(arc.points[i].x - 50.0, arc.points[i].y - 50.0), 0.05);
    }
    // Cairo keeps path points in 1/256 units.
    EXPECT_NEAR(0.1, nearest, 1e-3);

    BalloonProbe cloud;
    cloud.setBalloonType(BalloonType_Cloud);
    ASSERT_TRUE(cloud.makePath(c.get(), owned.get()));
    cairo_path_t* path = cairo_copy_path(c->cairo);
    std::vector<double> widths;
    double lo = 1e9, hi = -1e9;
    bool closed = false;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& e = path->data[i];
        const bool restart = closed && e.header.type == CAIRO_PATH_MOVE_TO;
        closed = e.header.type == CAIRO_PATH_CLOSE_PATH;
        // A close element has no point after it, so reading the next slot would take another
        // element's header for coordinates.
        if (restart || closed)
            continue;
        // A new sub-path ends the one before it. At the first move hi is still below lo, so no
        // width is stored.
        if (e.header.type == CAIRO_PATH_MOVE_TO && hi > lo) {
            widths.push_back(hi - lo);
            lo = 1e9, hi = -1e9;
        }
        lo = std::min(lo, path->data[i + 1].point.x);
        hi = std::max(hi, path->data[i + 1].point.x);
    }
    // The last sub-path has no later move to end it.
    widths.push_back(hi - lo);
    cairo_path_destroy(path);
    ASSERT_EQ(4u, widths.size());
    // The three bubbles come first, each half as wide as the one before, and then the body with
    // its full 20.
    const double want[] = {4.0, 2.0, 1.0, 20.0};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(want[k], widths[k], 0.05) << k;
}

TEST_F(DrawBalloonTest, EveryBodyDrawsItsPointerToTheTipThroughAView)
{
    // Declared before the balloons, which keep its address, so it outlives them.
    FlipView view;
    struct Case {
        BalloonType type;
        double round;
    };
    const Color fill = PaintCheck::kBlue;
    for (const Case& k : std::vector<Case>{{BalloonType_Rect, 0.0},
                                           {BalloonType_Rect, 0.2},
                                           {BalloonType_Ellipse, 0.0},
                                           {BalloonType_Cloud, 0.0}}) {
        BalloonProbe b(Point(20, 20), Point(80, 60), k.type, k.round, 0.2);
        b.setTransformClientImpl(&view);
        b.setGraphicsProperties(pixelStyle(PaintCheck::kRed, 1.0, &fill), true);
        ContextPtr c = PaintCheck::sharpContext(100, 100);
        b.draw(c.get());
        RenderCheck::keepRender(c.get(), std::to_string(k.type) + "-" + std::to_string(int(k.round * 10)));
        // The tip (20, 80) is pixel (20, 20); the body's top edge is row 40.
        EXPECT_GT(RenderCheck::inkCount(c.get(), 18, 18, 23, 23), 0) << k.type << " " << k.round;
        EXPECT_GT(RenderCheck::inkCount(c.get(), 45, 45, 55, 55), 0) << k.type;
        // Between tip and body the pointer is narrow, not the body's width.
        EXPECT_LT(RenderCheck::inkCount(c.get(), 0, 28, 100, 29), 20) << k.type << " " << k.round;
    }
}

} // namespace
