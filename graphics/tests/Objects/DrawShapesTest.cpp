/*
 * Checks how rectangles, round shapes and point markers store their points, answer handle edits
 * and hit tests, and reach the pixels of a cairo context. Most tests build a probe object, change
 * or query it by handle number, and read the result back as vertices or an extent. The preview
 * tests attach a tool, move the mouse and ask the object for its draw geometry, which the caller
 * then owns. The drawing tests paint on 100 by 100 contexts and compare pixels or the inked box
 * with the geometry.
 */
#include "ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ObjectCheck;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using GeoOwned = GeometryFixture::Owned<Vel::Geometries::Geometry>;

namespace {

class DrawShapesTest : public ObjectFixture {
protected:
    void SetUp() override
    {
        // GoogleTest calls just this override, so the base fixture's set-up has to be called by
        // hand.
        ObjectFixture::SetUp();
        poolOff();
    }
};

std::vector<Location> shapesVertices(const Vel::Geometries::Geometry* g)
{
    // The cast is unchecked: g must point to a LineString or a type derived from it, and must not
    // be null. The points are copied out, so the result stays usable after g is edited or freed.
    std::vector<Location> out;
    for (const Point& p : static_cast<const LineString*>(g)->getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

void shapesExpectExtent(const Extent& e, double x0, double y0, double x1, double y1, const char* name)
{
    // The name goes into the message because callers check a table of cases in a loop.
    EXPECT_NEAR(x0, e.getMinX(), 1e-9) << name;
    EXPECT_NEAR(y0, e.getMinY(), 1e-9) << name;
    EXPECT_NEAR(x1, e.getMaxX(), 1e-9) << name;
    EXPECT_NEAR(y1, e.getMaxY(), 1e-9) << name;
}

TEST_F(DrawShapesTest, RectangleHandles)
{
    // Corners start at the minimum x and y whatever order the constructor gets them in: (10, 20)
    // and (0, 5) give (0, 5), (10, 5), (10, 20), (0, 20).
    const std::vector<Location> first = {{0, 5}, {10, 5}, {10, 20}, {0, 20}};
    RectangleProbe r(Point(10, 20), Point(0, 5));
    EXPECT_EQ(first, shapesVertices(r.getGeometry()));
    struct Case {
        int handle;
        Location to;
        int answer;
        std::vector<Location> after;
    };
    // Handles 0 to 3 are the corners and 4 to 7 the middles of the edges. Dragging corner 2 leaves
    // corner 0 in place, while handle 4 moves its edge in y alone, so the 3 in (3, 0) is ignored.
    // Corner 0 dragged past corner 2 keeps its index, which leaves the vertices starting at (12,
    // 25). Handles 8 and -1 lie outside the range: the answer is -1 and no vertex moves.
    const std::vector<Case> cases = {
        {2, {12, 25}, 2, {{0, 5}, {12, 5}, {12, 25}, {0, 25}}},
        {4, {3, 0}, 4, {{0, 0}, {10, 0}, {10, 20}, {0, 20}}},
        {0, {12, 25}, 0, {{12, 25}, {10, 25}, {10, 20}, {12, 20}}},
        {8, {3, 3}, -1, first},
        {-1, {3, 3}, -1, first},
    };
    for (const Case& k : cases) {
        // A new rectangle for each case keeps one drag from adding to the next.
        RectangleProbe m(Point(10, 20), Point(0, 5));
        EXPECT_EQ(k.answer, m.movePoint(k.to.x, k.to.y, k.handle, 0, 0)) << k.handle;
        EXPECT_EQ(k.after, shapesVertices(m.getGeometry())) << k.handle;
        if (k.handle == 0) {
            // The crossed-over rectangle comes out with its minimum corner (10, 20) first again.
            // At the start g is the rectangle's own geometry, so it goes to GeoOwned only after
            // the call has succeeded.
            Vel::Geometries::Geometry* g = m.getGeometry();
            ASSERT_TRUE(m.getGeometryTransform(g, true, true));
            GeoOwned normal(g);
            EXPECT_EQ((std::vector<Location>{{10, 20}, {12, 20}, {12, 25}, {10, 25}}), shapesVertices(normal.get()));
        }
    }
    DrawObject* hit = nullptr;
    int ring = -1, part = -1;
    // (5, 5.2) is 0.2 from handle 4 at (5, 5), and (0.3, 20) is 0.3 from corner 3, both within the
    // tolerance of 1.0.
    EXPECT_EQ(4, r.hitTest(hit, ring, part, Location(5, 5.2), 1.0, false, false));
    EXPECT_EQ(3, r.hitTest(hit, ring, part, Location(0.3, 20), 1.0, false, false));
    EXPECT_EQ(-1, r.hitTest(hit, ring, part, Location(30, 30), 1.0, false, false));
    // Handle 7 is the middle of the left edge, y = (5 + 20) / 2 = 12.5. An index past the last
    // handle gives the marker location (-999999, -999999).
    EXPECT_EQ(Location(0, 12.5), r.getPoint(7, 0, 0, false));
    EXPECT_EQ(Location(-999999, -999999), r.getPoint(9, 0, 0, false));
    // A rectangle keeps four corners, so removing and inserting points are both refused with -1.
    EXPECT_EQ(-1, r.removePoint(0, 0, 0));
    EXPECT_EQ(-1, r.insertPoint(1, 1, 0, 0, 0, false));
    EXPECT_EQ(first, shapesVertices(r.getGeometry()));
    // The closing edge, from corner 3 back to corner 0, can be hit.
    Location at;
    int vertex = -1;
    // The location handed back is the nearest point on the edge, not the mouse position: x moves
    // from 0.4 to 0 and y stays 12.
    EXPECT_EQ(0, r.hitOutline(hit, Location(0.4, 12), at, vertex, ring, part, 1.0, false, false));
    EXPECT_EQ(Location(0, 12), at);

    // Two equal corners span no area, which makes the rectangle invalid.
    RectangleProbe bad(Point(0, 0), Point(0, 0));
    EXPECT_FALSE(bad.isValid());

    ProbeTool tool(DrawToolType_Rectangle);
    FlipView view;
    RectangleProbe drawing(Point(10, 10), Point(10, 10));
    drawing.setTransformClientImpl(&view);
    drawing.setTool(&tool);
    // The view and the tool must be attached before the mouse moves. The view flips y over a
    // height of 100, so client (4, 70) is map (4, 30), and the preview spans that point and the
    // fixed corner (10, 10).
    moveMouse(tool, Point(4, 70));
    GeoOwned shown(drawing.getDrawGeometry());
    EXPECT_EQ((std::vector<Location>{{4, 10}, {10, 10}, {10, 30}, {4, 30}}), shapesVertices(shown.get()));
}

TEST_F(DrawShapesTest, SelectedRectangleShowsEightHandles)
{
    FlipView view;
    RectangleProbe r(Point(20, 20), Point(80, 80));
    r.setTransformClientImpl(&view);
    r.setGraphicsProperties(pixelStyle(PaintCheck::kBlue, 1.0), true);
    r.setSelected(true);
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    r.draw(c.get());
    RenderCheck::keepRender(c.get());
    // The square lies evenly about y = 50, so these eight places are the same in map and client
    // coordinates. Sampling 2 pixels right and down keeps off the thin blue outline and still
    // lands in the red handle.
    for (const Location& handle : std::vector<Location>{{20, 20}, {80, 20}, {80, 80}, {20, 80}, {50, 20}, {80, 50},
                                                        {50, 80}, {20, 50}})
        EXPECT_EQ(PaintCheck::kRed, RenderCheck::pixel(c.get(), int(handle.x) + 2, int(handle.y) + 2));
    // The style has no fill colour, so the middle stays transparent.
    EXPECT_EQ(0, RenderCheck::pixel(c.get(), 50, 50).alpha());
}

TEST_F(DrawShapesTest, ArcExtentsEditsAndPreview)
{
    struct Case {
        const char* name;
        Extent extent;
        double x0, y0, x1, y1;
    };
    // Both points are 5 from the centre, and the sweep from s to e runs through angle 0. There the
    // curve reaches x = 5, beyond either end point. The pie also includes its centre, which takes
    // its minimum x from 3 to 0.
    const Point c(0, 0), s(3, -4), e(3, 4);
    const Case cases[] = {
        {"quarter", ArcProbe(c, Point(1, 0), Point(0, 1)).getExtent(), 0, 0, 1, 1},
        {"three quarters across 0", ArcProbe(c, Point(0, 1), Point(1, 0)).getExtent(), -1, -1, 1, 1},
        {"arc across 0", ArcProbe(c, s, e).getExtent(), 3, -4, 5, 4},
        {"arch across 0", ArchProbe(c, s, e).getExtent(), 3, -4, 5, 4},
        {"pie across 0", PieProbe(c, s, e).getExtent(), 0, -4, 5, 4},
        {"circle", CircleProbe(5, 5, 5, 8).getExtent(), 2, 2, 8, 8},
    };
    for (const Case& k : cases)
        shapesExpectExtent(k.extent, k.x0, k.y0, k.x1, k.y1, k.name);

    // A start on the centre leaves a radius of zero and is invalid, whereas equal start and end
    // points are accepted.
    EXPECT_FALSE(ArcProbe(c, c, e).isValid());
    EXPECT_TRUE(ArcProbe(c, s, s).isValid());

    ArcProbe drag(c, Point(2, 0), Point(0, 2));
    // Dragging the start changes its angle but not the radius: (0, 5) is pulled back to (0, 2).
    // The answer for handle 1 is 0, not the handle number a rectangle gives.
    EXPECT_EQ(0, drag.movePoint(0, 5, 1, 0, 0));
    EXPECT_NEAR(0.0, drag.getPoint(1, 0, 0, false).x, 1e-12);
    EXPECT_NEAR(2.0, drag.getPoint(1, 0, 0, false).y, 1e-12);
    EXPECT_EQ(-1, drag.movePoint(0, 5, 3, 0, 0));
    EXPECT_EQ(-1, drag.removePoint(0, 0, 0));
    EXPECT_EQ(-1, drag.insertPoint(0, 0, 0, 0, 0, false));

    ArcProbe centre(Point(-1, 0), Point(3, 4), Point(0, 2));
    // Moving the centre leaves the start where it is and takes the radius anew from it: (0, 0) to
    // (3, 4) is 5. The end keeps its direction from the new centre and slides from (0, 2) out to
    // (0, 5).
    EXPECT_EQ(0, centre.movePoint(0, 0, 0, 0, 0));
    EXPECT_EQ(Location(3, 4), centre.getPoint(1, 0, 0, false));
    EXPECT_NEAR(0.0, centre.getPoint(2, 0, 0, false).x, 1e-12);
    EXPECT_NEAR(5.0, centre.getPoint(2, 0, 0, false).y, 1e-12);

    // While the start still sits on the centre, the start follows the mouse.
    ProbeTool tool(DrawToolType_Arc);
    ArcProbe placing(Point(1, 1), Point(1, 1), Point(1, 1));
    placing.setTool(&tool);
    // No view is attached here, so the mouse position is used as it is.
    moveMouse(tool, Point(4, 5));
    GeoOwned shown(placing.getDrawGeometry());
    EXPECT_EQ((std::vector<Location>{{1, 1}, {4, 5}, {1, 1}}), shapesVertices(shown.get()));

    // Any point near the full circle hits, the arc's gap included.
    ArcProbe quarter(c, Point(10, 0), Point(0, 10));
    DrawObject* hit = nullptr;
    Location at;
    int vertex = -1, ring = -1, part = -1;
    // (-10.5, 0) is 0.5 outside the circle of radius 10 and snaps to (-10, 0), while (-5, 0) is 5
    // away from it and misses.
    EXPECT_EQ(0, quarter.hitOutline(hit, Location(-10.5, 0), at, vertex, ring, part, 1.0, false, false));
    EXPECT_NEAR(-10.0, at.x, 1e-12);
    EXPECT_EQ(-1, quarter.hitOutline(hit, Location(-5, 0), at, vertex, ring, part, 1.0, false, false));
    // A pie is closed by its two radii, so a point beside the one along y = 0 hits. An arch is
    // closed by the chord from (10, 0) to (0, 10) instead: the same point misses, but (5.3, 5) is
    // about 0.2 from the chord.
    PieProbe pie(c, Point(10, 0), Point(0, 10));
    EXPECT_EQ(0, pie.hitOutline(hit, Location(5, 0.5), at, vertex, ring, part, 1.0, false, false));
    EXPECT_EQ(Location(5, 0), at);
    ArchProbe arch(c, Point(10, 0), Point(0, 10));
    EXPECT_EQ(-1, arch.hitOutline(hit, Location(5, 0.5), at, vertex, ring, part, 1.0, false, false));
    EXPECT_EQ(0, arch.hitOutline(hit, Location(5.3, 5), at, vertex, ring, part, 1.0, false, false));
}

TEST_F(DrawShapesTest, InkBoxOfEachRoundKindIsItsExtent)
{
    // Arcs are drawn without a view: their angles are taken in the frame
    // they are drawn in, so a view that flips y turns the drawn sweep the
    // other way round from the measured one.
    FlipView view;
    const Color blue = PaintCheck::kBlue;
    struct Case {
        DrawObject* object;
        bool flipped;
    };
    // The arc runs from angle 0 to 270 and so fills the whole box from 20 to 80, while the pie
    // covers just the quarter from 90 to 180.
    const Case cases[] = {
        {new CircleProbe(50, 50, 50, 80), true},
        {new ArcProbe(Point(50, 50), Point(80, 50), Point(50, 20)), false},
        {new PieProbe(Point(50, 50), Point(50, 80), Point(20, 50)), false},
        {new ArchProbe(Point(50, 50), Point(80, 50), Point(50, 80)), false},
        {new EllipseProbe(Point(10, 30), Point(90, 70)), true},
        {new RectangleProbe(Point(15, 25), Point(85, 60)), true},
    };
    for (const Case& k : cases) {
        // Takes over the raw pointer from the table, so the object is released at the end of its
        // turn.
        ObjectPtr<DrawObject> object(k.object);
        if (k.flipped)
            object->setTransformClientImpl(&view);
        object->setGraphicsProperties(pixelStyle(PaintCheck::kRed, 2.0, &blue), true);
        ContextPtr ctx = PaintCheck::sharpContext(100, 100);
        object->draw(ctx.get());
        RenderCheck::keepRender(ctx.get(), std::to_string(object->getType()));
        const Extent e = object->getExtent();
        const RenderCheck::InkBox box = RenderCheck::inkBox(ctx.get());
        // A flipped view swaps the ends of the y range: the rectangle's 25 to 60 becomes top 40
        // and bottom 75.
        const double top = k.flipped ? 100.0 - e.getMaxY() : e.getMinY();
        const double bottom = k.flipped ? 100.0 - e.getMinY() : e.getMaxY();
        // Half of the 2.0 wide pen lies outside the geometry, and one more pixel allows for
        // rounding to whole pixels.
        const double slack = 1.0 + 1.0;
        EXPECT_NEAR(e.getMinX(), box.x0, slack) << object->getType();
        EXPECT_NEAR(e.getMaxX(), box.x1, slack) << object->getType();
        EXPECT_NEAR(top, box.y0, slack) << object->getType();
        EXPECT_NEAR(bottom, box.y1, slack) << object->getType();
    }
}

TEST_F(DrawShapesTest, PointMarkers)
{
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    PointProbe x(10, 20);
    x.setDrawPointType(DrawPointType_X);
    ASSERT_TRUE(x.makePath(c.get(), x.getGeometry()));
    const std::vector<PaintCheck::PathOp> ops = PaintCheck::pathOps(c.get());
    // The X is two separate strokes, each a move and a line, reaching 3 units either side of (10,
    // 20).
    ASSERT_EQ(4u, ops.size());
    EXPECT_EQ(Point(7, 17), ops[0].points[0]);
    EXPECT_EQ(Point(13, 23), ops[1].points[0]);
    EXPECT_EQ(Point(7, 23), ops[2].points[0]);
    EXPECT_EQ(Point(13, 17), ops[3].points[0]);
    // The context is used again below, and operations left in its path would be counted with the
    // next marker's.
    cairo_new_path(c->cairo);

    PointProbe three;
    auto* points = GeometryFactory::createMultiPoint();
    points->addPoint(10, 10);
    points->addPoint(30, 10);
    points->addPoint(50, 10);
    three.setGeometry(points, true);
    ASSERT_TRUE(three.makePath(c.get(), three.getGeometry()));
    // A multi-point starts a new subpath for each of its three points.
    EXPECT_EQ(3, PaintCheck::opCount(PaintCheck::pathOps(c.get()), CAIRO_PATH_MOVE_TO));
    cairo_new_path(c->cairo);

    // These type values have no marker shape, so makePath() reports failure.
    for (int type : {0, 6}) {
        PointProbe odd(5, 5);
        odd.setDrawPointType(static_cast<DrawPointType>(type));
        EXPECT_FALSE(odd.makePath(c.get(), odd.getGeometry())) << type;
    }
    x.setModelScale(4.5);
    ObjectPtr<DrawObject> copy(x.clone());
    EXPECT_EQ(DrawPointType_X, static_cast<DrawPoint*>(copy.get())->getDrawPointType());
    EXPECT_EQ(4.5, static_cast<DrawPoint*>(copy.get())->getModelScale());

    // A point being placed follows the mouse.
    FlipView view;
    ProbeTool tool(DrawToolType_Point);
    x.setTransformClientImpl(&view);
    x.setTool(&tool);
    moveMouse(tool, Point(40, 60));
    GeoOwned shown(x.getDrawGeometry());
    EXPECT_EQ(Point(40, 40), *static_cast<Point*>(shown.get()));
}

} // namespace

// The drawing core's object entry point draws exactly what the object's own
// one-context draw does, and nothing for a missing context or object.
TEST_F(DrawShapesTest, TheDrawingCoreLetsAnObjectDrawItself)
{
    const Color blue = PaintCheck::kBlue;
    ObjectPtr<DrawObject> object(new RectangleProbe(Point(15, 25), Point(85, 60)));
    object->setGraphicsProperties(pixelStyle(PaintCheck::kRed, 2.0, &blue), true);
    ContextPtr direct = PaintCheck::sharpContext(100, 100);
    object->draw(direct.get());
    ContextPtr core = PaintCheck::sharpContext(100, 100);
    DoDrawObject::draw(core.get(), object.get());
    RenderCheck::keepRender(core.get(), "core");
    // Without ink, two blank images would pass the comparison below.
    ASSERT_GT(RenderCheck::inkCount(core.get(), 0, 0, 100, 100), 0);
    // An assertion stops at the first differing pixel instead of reporting up to 10,000 of them.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(RenderCheck::pixel(direct.get(), x, y).ToArgb(), RenderCheck::pixel(core.get(), x, y).ToArgb())
                << x << "," << y;
    ContextPtr untouched = PaintCheck::sharpContext(100, 100);
    DoDrawObject::draw(untouched.get(), nullptr);
    DoDrawObject::draw(nullptr, object.get());
    EXPECT_EQ(RenderCheck::inkCount(untouched.get(), 0, 0, 100, 100), 0);
}

