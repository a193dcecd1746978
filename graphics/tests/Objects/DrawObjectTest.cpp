/*
 * Checks the behaviour that drawing objects share: default state, drawing, moving and turning,
 * scaling, colour replacement, vertex editing, cloning and hit tests. An object gets its geometry,
 * a view and a style, is changed, and is then judged by its accessors or by single pixels of a 100
 * by 100 image. Many cases turn on where a change is kept: a move stays in the matrix or goes into
 * the vertices, and a scale stays pending or goes into the style's width. Styles are unpooled by
 * default, and the tests about shared styles switch the pool on before they make one.
 */
#include "ObjectTestSupport.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

using namespace ObjectCheck;
using GeometryFixture::rawPolygon;
using GeometryFixture::XY;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using RenderCheck::pixel;
using Matrix = DrawObject::Matrix;

namespace {

class DrawObjectTest : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        poolOff();
    }
};

// A line from (10, 50) to (90, 50) in map units, drawn through the y-up view.
ObjectPtr<LineProbe> drawObjectRedLine(FlipView& view, double width = 2.0)
{
    // The line is given the address of the caller's view, so that view has to outlive the returned
    // object.
    ObjectPtr<LineProbe> line(new LineProbe(10, 50, 90, 50));
    line->setTransformClientImpl(&view);
    line->setGraphicsProperties(pixelStyle(PaintCheck::kRed, width), true);
    return line;
}

TEST_F(DrawObjectTest, DefaultObjectState)
{
    BaseProbe object;
    EXPECT_TRUE(object.getVisible());
    EXPECT_FALSE(object.getSelected());
    EXPECT_FALSE(object.getLocked());
    EXPECT_EQ(0, object.getID());
    EXPECT_EQ(1.0, object.getScale());
    EXPECT_EQ(UintType_Uknown, object.getUnitType());
    EXPECT_TRUE(Matrix::Equals(Matrix::Identity(), object.getMatrix()));
    EXPECT_EQ(0, object.getType());
    EXPECT_EQ(nullptr, object.clone());
    EXPECT_FALSE(object.isValid());
    // Without geometry the box is inside out, its minimum at the largest double and its maximum at
    // the lowest, so merging it with a real box by minimum and maximum yields the real box.
    const Extent e = object.getExtent();
    EXPECT_EQ(DBL_MAX, e.getMinX());
    EXPECT_EQ(-DBL_MAX, e.getMaxY());
}

TEST_F(DrawObjectTest, RedLineLandsWhereTheViewPutsItAndItsTrackerWhenSelected)
{
    FlipView view;
    ObjectPtr<LineProbe> line = drawObjectRedLine(view);
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    line->draw(c.get());
    RenderCheck::keepRender(c.get(), "plain");
    // Map y 50 is image row 50; the line spans x 10..90.
    EXPECT_EQ(PaintCheck::kRed, pixel(c.get(), 50, 50));
    EXPECT_EQ(0, pixel(c.get(), 50, 60).alpha());
    const RenderCheck::InkBox box = RenderCheck::inkBox(c.get());
    EXPECT_EQ(10, box.x0);
    EXPECT_EQ(90, box.x1);
    // This spot is blank while the line is unselected, which gives the handle check below its
    // meaning.
    EXPECT_EQ(0, pixel(c.get(), 8, 47).alpha());

    line->setSelected(true);
    // A new context keeps ink from the first drawing out of the second check.
    ContextPtr s = PaintCheck::sharpContext(100, 100);
    line->draw(s.get());
    RenderCheck::keepRender(s.get(), "selected");
    // A 10 x 10 red handle centred on each vertex.
    EXPECT_EQ(PaintCheck::kRed, pixel(s.get(), 8, 47));
    // The handle around (90, 50) reaches from 85 to 95 across and from 45 to 55 down, so (93, 53)
    // is inside it. At (50, 44), between the handles, nothing may be painted.
    EXPECT_EQ(PaintCheck::kRed, pixel(s.get(), 93, 53));
    EXPECT_EQ(0, pixel(s.get(), 50, 44).alpha());
}

TEST_F(DrawObjectTest, ShadowStylePaintsTheOffsetCopyFirst)
{
    FlipView view;
    ObjectPtr<LineProbe> line(new LineProbe(10, 50, 90, 50));
    line->setTransformClientImpl(&view);
    GraphicsShadowProperties* style = PropertyFactory::createGraphicsShadowProperties();
    style->setLineProperties(PaintCheck::pixelLine(PaintCheck::kRed, 4.0), true, false);
    ShadowProperties* shadow = PropertyFactory::createShadowProperties();
    shadow->setShadow(true);
    shadow->setUnitType(UintType_Pixel);
    shadow->setOffsetX(0.0);
    // A positive y offset goes down the image, although map y points up in this view. The line's
    // rows 48 to 51 become 50 to 53 for the shadow, so row 53 belongs to the shadow alone.
    shadow->setOffsetY(2.0);
    shadow->setLineProperties(PaintCheck::pixelLine(PaintCheck::kBlue, 4.0), true, false);
    style->setShadowProperties(shadow, true, false);
    line->setGraphicsProperties(style, true);
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    line->draw(c.get());
    RenderCheck::keepRender(c.get());
    // The line covers rows 48..51; the shadow, two rows lower, shows below
    // it and is covered where they overlap.
    EXPECT_EQ(PaintCheck::kRed, pixel(c.get(), 50, 49));
    EXPECT_EQ(PaintCheck::kBlue, pixel(c.get(), 50, 53));
    EXPECT_EQ(0, pixel(c.get(), 50, 46).alpha());
}

TEST_F(DrawObjectTest, RotatedMatrixDrawsTheTurnedShapeAndItsEnvelope)
{
    FlipView view;
    ObjectPtr<LineProbe> line(new LineProbe(0, 0, 40, 0));
    line->setTransformClientImpl(&view);
    line->setGraphicsProperties(pixelStyle(PaintCheck::kRed, 2.0), true);
    // Turning first leaves the vertex (0, 0) where it is, so the move alone brings it to (30, 30).
    line->rotate(std::atan(1.0), false);
    line->move(30, 30, false);
    const Extent e = line->getExtent();
    // A 45 degree turn splits the length of 40 into equal legs of about 28.28, so the extent runs
    // from 30 to 58.28 in x and from 1.72 to 30 in y.
    const double side = 40.0 * std::sqrt(0.5);
    EXPECT_NEAR(30.0, e.getMinX(), 1e-9);
    EXPECT_NEAR(30.0 + side, e.getMaxX(), 1e-9);
    // The matrices turn clockwise in a y-up frame: (40, 0) goes to
    // (side, -side).
    EXPECT_NEAR(30.0 - side, e.getMinY(), 1e-9);
    EXPECT_NEAR(30.0, e.getMaxY(), 1e-9);
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    line->draw(c.get());
    RenderCheck::keepRender(c.get());
    // The diagonal's middle (30 + side / 2, 30 - side / 2) is row 70 + side / 2.
    const int mid = static_cast<int>(std::lround(30.0 + side / 2.0));
    EXPECT_EQ(PaintCheck::kRed, pixel(c.get(), mid, static_cast<int>(std::lround(70.0 + side / 2.0))));
    const RenderCheck::InkBox box = RenderCheck::inkBox(c.get());
    EXPECT_NEAR(e.getMinX(), box.x0, 2.0);
    EXPECT_NEAR(e.getMaxX(), box.x1, 2.0);
    EXPECT_NEAR(100.0 - e.getMaxY(), box.y0, 2.0);
}

TEST_F(DrawObjectTest, MoveRecordsInTheMatrixOrInTheGeometry)
{
    struct Case {
        bool toGeometry;
        double matrixDx;
        double geometryX;
    };
    // Two moves of 10 add up to 20 in exactly one place, the matrix or the vertices. The
    // transformed point and the extent read 20 either way; recording a move in both would give 40.
    for (const Case& k : {Case{false, 20.0, 0.0}, Case{true, 0.0, 20.0}}) {
        LineProbe line(0, 0, 10, 0);
        line.move(10, 0, k.toGeometry);
        line.move(10, 0, k.toGeometry);
        EXPECT_EQ(k.matrixDx, line.getMatrix().m20) << k.toGeometry;
        EXPECT_EQ(k.geometryX, line.getPoint(0, 0, 0, false).x) << k.toGeometry;
        EXPECT_EQ(20.0, line.getPoint(0, 0, 0, true).x) << k.toGeometry;
        EXPECT_EQ(20.0, line.getExtent().getMinX()) << k.toGeometry;
    }
}

TEST_F(DrawObjectTest, ScaleInMillimetresDoublesTheDrawnWidthOnce)
{
    FlipView view;
    ObjectPtr<LineProbe> line(new LineProbe(10, 50, 90, 50));
    line->setTransformClientImpl(&view);
    GraphicsProperties* style = pixelStyle(PaintCheck::kRed, 3.0);
    style->getLineProperties()->setUnitType(UintType_Millimeter);
    line->setGraphicsProperties(style, true);
    const double before = line->getGraphicsProperties()->getLineProperties()->getWidth();
    // With false the factor is just remembered and the style keeps its width.
    line->setScale(2, UintType_Millimeter, false);
    EXPECT_EQ(2.0, line->getScale());
    // With true the factor goes into the width and the pending scale returns to 1. The 2 replaces
    // the factor remembered above instead of multiplying it, so the width goes from 3 to 6, not to
    // 12.
    line->setScale(2, UintType_Millimeter, true);
    EXPECT_EQ(1.0, line->getScale());
    EXPECT_EQ(2.0 * before, line->getGraphicsProperties()->getLineProperties()->getWidth());
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    line->draw(c.get());
    RenderCheck::keepRender(c.get());
    // Column 50 crosses the line at a right angle, so its inked pixels measure the drawn
    // thickness, expected to be 6 mm converted to pixels.
    const double px = 6.0 * Context_Vel_Underground::getWorld2Display(UintType_Millimeter, true);
    EXPECT_NEAR(px, RenderCheck::inkCount(c.get(), 50, 0, 51, 100), 1.5);
}

TEST_F(DrawObjectTest, ReplaceColorOnASharedPooledStyleLeavesTheOtherHolder)
{
    // The fixture has turned pooling off, so it is switched on before the style is made.
    ASSERT_TRUE(StyleCheck::pools().setUsePool(true));
    FlipView view;
    const Color fillRed = PaintCheck::kRed;
    StyleCheck::OwnedGraphicsPtr<> made(pixelStyle(PaintCheck::kRed, 2.0, &fillRed));
    ObjectPtr<PolygonProbe> a(new PolygonProbe());
    ObjectPtr<PolygonProbe> b(new PolygonProbe());
    a->setGeometry(rawPolygon({{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}}), true);
    b->setGeometry(rawPolygon({{60, 10}, {90, 10}, {90, 40}, {60, 40}, {60, 10}}), true);
    for (DrawPolygon* p : {a.get(), b.get()}) {
        p->setTransformClientImpl(&view);
        p->setGraphicsProperties(made.get(), false);
    }
    // Without a shared style the checks below would prove nothing about the other holder.
    ASSERT_EQ(a->getGraphicsProperties(), b->getGraphicsProperties());
    GraphicsProperties* shared = a->getGraphicsProperties();

    // Mode 1 recolours the outline and mode 2 the fill. The first call also gives this polygon a
    // style of its own, so the shared one stays red for its neighbour.
    a->replaceColor(PaintCheck::kRed, PaintCheck::kBlue, 1);
    EXPECT_NE(shared, a->getGraphicsProperties());
    EXPECT_EQ(PaintCheck::kBlue, a->getGraphicsProperties()->getLineProperties()->getColor());
    EXPECT_EQ(PaintCheck::kRed, static_cast<SolidFillProperties*>(a->getGraphicsProperties()->getFillProperties())->getColor());
    a->replaceColor(PaintCheck::kRed, PaintCheck::kBlue, 2);
    EXPECT_EQ(PaintCheck::kBlue, static_cast<SolidFillProperties*>(a->getGraphicsProperties()->getFillProperties())->getColor());

    ContextPtr c = PaintCheck::sharpContext(100, 100);
    a->draw(c.get());
    b->draw(c.get());
    RenderCheck::keepRender(c.get());
    // The squares' centres are at map y = 25, which is row 100 - 25 = 75.
    EXPECT_EQ(PaintCheck::kBlue, pixel(c.get(), 25, 75));
    EXPECT_EQ(PaintCheck::kRed, pixel(c.get(), 75, 75));
}

TEST_F(DrawObjectTest, TwoContextDrawCopiesTheBackOntoTheFront)
{
    FlipView view;
    ObjectPtr<LineProbe> line = drawObjectRedLine(view);
    ContextPtr back = PaintCheck::sharpContext(100, 100);
    ContextPtr front = PaintCheck::sharpContext(100, 100);
    RenderCheck::fill(back.get(), PaintCheck::kGreen);
    // The front receives the back's pixels and then the line, so the back stays a clean background
    // for the next repaint.
    line->draw(back.get(), front.get());
    RenderCheck::keepRender(front.get());
    EXPECT_EQ(PaintCheck::kGreen, pixel(front.get(), 5, 5));
    EXPECT_EQ(PaintCheck::kRed, pixel(front.get(), 50, 50));
    // The back buffer itself is not drawn on.
    EXPECT_EQ(PaintCheck::kGreen, pixel(back.get(), 50, 50));
}

TEST_F(DrawObjectTest, TouchingExtentsIntersect)
{
    LineProbe line(0, 0, 10, 10);
    // The boxes share just the corner (10, 10), and that counts as intersecting; a gap of 0.5 does
    // not.
    EXPECT_TRUE(line.intersectsWith(Extent(10, 10, 20, 20)));
    EXPECT_FALSE(line.intersectsWith(Extent(10.5, 0, 20, 20)));
}

TEST_F(DrawObjectTest, EditingAnswersAndRefusals)
{
    struct Case {
        const char* name;
        int expected;
        std::function<int()> run;
    };
    auto polygonOf = [](XY ring) {
        ObjectPtr<PolygonProbe> p(new PolygonProbe());
        p->setGeometry(rawPolygon(ring), true);
        return p;
    };
    // A closed ring needs at least four points. Removing one here would leave three, so the call
    // is refused, while the five-point ring can spare one.
    ObjectPtr<PolygonProbe> four = polygonOf({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
    ObjectPtr<PolygonProbe> five = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    LineProbe two(0, 0, 10, 0);
    LinkProbe link(Point(0, 0), Point(10, 8));
    BaseProbe point;
    point.setGeometry(GeometryFactory::createPoint(5, 5), true);
    LineProbe three(0, 0, 10, 0);
    // The third vertex makes 3 the first index past the end, which the cases below probe.
    three.insertPoint(20, 0, 1, 0, 0, true);
    // The calls run in the loop, not while the table is built, and several share an object. A
    // refused edit must therefore leave its object untouched, or later cases and the checks after
    // the loop would see the damage.
    const std::vector<Case> cases = {
        {"closed four-vertex ring", -1, [&] { return four->removePoint(1, 0, 0); }},
        {"closed five-vertex ring", 0, [&] { return five->removePoint(0, 0, 0); }},
        {"two-vertex line", -1, [&] { return two.removePoint(0, 0, 0); }},
        {"seven-vertex link line", -1, [&] { return link.removePoint(3, 0, 0); }},
        {"move on a point", -1, [&] { return point.movePoint(1, 1, 0, 0, 0); }},
        {"move at the count", -1, [&] { return three.movePoint(1, 1, 3, 0, 0); }},
        {"move beyond the count", -1, [&] { return three.movePoint(1, 1, 99, 0, 0); }},
        {"remove beyond the count", -1, [&] { return three.removePoint(7, 0, 0); }},
        {"insert at a negative index", -1, [&] { return three.insertPoint(1, 1, -1, 0, 0, false); }},
        {"ring beyond the holes", -1, [&] { return five->movePoint(1, 1, 0, 2, 0); }},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.expected, k.run()) << k.name;
    // The five-vertex ring lost vertex 0 and stays closed.
    EXPECT_EQ(Location(10, 0), five->getPoint(0, 0, 0, false));
    // The vertices are now (10, 0), (10, 10), (0, 10), (10, 0): the closing vertex was rewritten
    // to match the new first one.
    EXPECT_EQ(Location(10, 0), five->getPoint(3, 0, 0, false));
    EXPECT_EQ(3u, static_cast<LineString*>(three.getGeometry())->getPointsCount());
    // The index equal to the count and a negative one both give this value in place of a vertex.
    // Code that reads vertices until the end, like drawLineVertices in DrawLineTest, depends on
    // it.
    EXPECT_EQ(Location(-999999, -999999), three.getPoint(3, 0, 0, false));
    EXPECT_EQ(Location(-999999, -999999), three.getPoint(-1, 0, 0, true));

    DrawObject* hit = nullptr;
    int ring = 7, part = 7;
    // Even a click exactly on the point finds nothing: a point geometry has no vertices to hit.
    EXPECT_EQ(-1, point.hitTest(hit, ring, part, Location(5, 5), 1.0, false, false));

    // Both start with values that no result here uses, so the checks show that a miss resets them
    // to -1 instead of leaving old values behind.
    Location at(3, 3);
    int vertex = 5;
    EXPECT_EQ(-1, two.hitOutline(hit, Location(5, 50), at, vertex, ring, part, 1.0, false, false));
    EXPECT_EQ(Location(-1, -1), at);
    EXPECT_EQ(-1, vertex);
    EXPECT_EQ(0, two.hitOutline(hit, Location(5, 0.5), at, vertex, ring, part, 1.0, false, false));
    // The reported place is the nearest point on the line, (5, 0), not the clicked (5, 0.5).
    EXPECT_EQ(Location(5, 0), at);
}

TEST_F(DrawObjectTest, MovingAClosedRingEndKeepsItClosed)
{
    PolygonProbe p;
    p.setGeometry(rawPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true);
    p.move(100, 0, false);
    // The target is given in moved coordinates, so the matrix shift of 100 is taken off before
    // storing: x = 101 - 100 = 1. Index 4 is the closing vertex, so vertex 0 has to follow it, and
    // the answer is 0 rather than 4.
    EXPECT_EQ(0, p.movePoint(101, 1, 4, 0, 0));
    EXPECT_EQ(Location(1, 1), p.getPoint(0, 0, 0, false));
    EXPECT_EQ(Location(1, 1), p.getPoint(4, 0, 0, false));
    EXPECT_EQ(Location(101, 1), p.getPoint(0, 0, 0, true));
}

TEST_F(DrawObjectTest, SetGeometryWithItsOwnGeometryKeepsIt)
{
    LineProbe line(0, 0, 10, 0);
    Vel::Geometries::Geometry* held = line.getGeometry();
    // Setting the geometry that is already held must not free it first, or the object would keep a
    // dangling pointer; the checks below read it again.
    line.setGeometry(held, true);
    EXPECT_EQ(held, line.getGeometry());
    EXPECT_TRUE(line.isValid());
    EXPECT_EQ(10.0, line.getExtent().getMaxX());
}

TEST_F(DrawObjectTest, ClearLeavesTheIdentityMatrix)
{
    LineProbe line(0, 0, 10, 0);
    line.move(5, 5, false);
    line.clear();
    EXPECT_TRUE(Matrix::Equals(Matrix::Identity(), line.getMatrix()));
    EXPECT_EQ(nullptr, line.getGeometry());
    // A move after clear starts from the identity, so the matrix holds 1 and not 5 + 1 = 6. It
    // works without a geometry.
    line.move(1, 0, false);
    EXPECT_EQ(1.0, line.getMatrix().m20);
}

TEST_F(DrawObjectTest, CloneCopiesStateAndOwnsItsStyle)
{
    FlipView view;
    ObjectPtr<LineProbe> line = drawObjectRedLine(view);
    line->setID(12);
    line->setLocked(true);
    line->move(3, 0, false);
    ObjectPtr<DrawObject> copy(line->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(DrawObjectType_Polyline, copy->getType());
    EXPECT_EQ(12, copy->getID());
    EXPECT_TRUE(copy->getLocked());
    // Different pointers show that the copy has its own geometry and style, so editing one object
    // cannot reach the other.
    EXPECT_NE(line->getGeometry(), copy->getGeometry());
    EXPECT_NE(line->getGraphicsProperties(), copy->getGraphicsProperties());
    EXPECT_TRUE(*line == *copy);
    // Equal envelopes are enough, vertices are not compared.
    LineProbe zig(0, 0, 10, 10);
    // The extra vertex (0, 10) is a corner of the box from (0, 0) to (10, 10), so the envelope
    // does not change.
    zig.insertPoint(0, 10, 0, 0, 0, true);
    LineProbe straight(0, 0, 10, 10);
    EXPECT_TRUE(zig == straight);
}

} // namespace

namespace {

TEST_F(DrawObjectTest, PointInObjectByFillOutlineOrStroke)
{
    FlipView view;
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    ObjectPtr<PolygonProbe> square(new PolygonProbe());
    square->setGeometry(rawPolygon({{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}}), true);
    ObjectPtr<LineProbe> line(new LineProbe(10, 70, 90, 70));
    // Centre (70, 30) and a point on the rim, which makes the radius 15.
    ObjectPtr<CircleProbe> circle(new CircleProbe(70, 30, 70, 45));
    for (DrawObject* o : {static_cast<DrawObject*>(square.get()), static_cast<DrawObject*>(line.get()),
                          static_cast<DrawObject*>(circle.get())}) {
        o->setTransformClientImpl(&view);
        o->setContext(c.get());
    }
    struct Case {
        DrawObject* object;
        Location at;
        bool inside;
    };
    // The square accepts (50.5, 30), half a unit outside, because its outline is within the
    // tolerance of 1. The line is hit from 0.5 away but not from 10, and (70, 50) is 5 units
    // beyond the circle's rim.
    const Case cases[] = {
        {square.get(), {30, 30}, true},  {square.get(), {60, 30}, false}, {square.get(), {50.5, 30}, true},
        {line.get(), {50, 70.5}, true},  {line.get(), {50, 60}, false},   {circle.get(), {70, 30}, true},
        {circle.get(), {70, 50}, false},
    };
    for (const Case& k : cases) {
        DrawObject* hit = nullptr;
        int index = -1;
        EXPECT_EQ(k.inside, k.object->pointInObject(hit, index, k.at, 1.0)) << k.object->getType() << " " << k.at.x;
        // The object and index are filled in for misses too, so just the returned bool tells
        // whether the point is inside.
        EXPECT_EQ(k.object, hit);
        EXPECT_EQ(0, index);
    }
    BaseProbe empty;
    DrawObject* hit = nullptr;
    int index = -1;
    EXPECT_FALSE(empty.pointInObject(hit, index, Location(0, 0), 1.0));
}

} // namespace

namespace {

// This test uses the base fixture directly, so the poolOff in DrawObjectTest's SetUp does not run
// for it.
TEST_F(ObjectFixture, RescalingAPooledStyleLeavesItsOtherHolders)
{
    ASSERT_TRUE(StyleCheck::pools().setUsePool(true));
    StyleCheck::OwnedGraphicsPtr<> made(pixelStyle(PaintCheck::kRed, 3.0));
    made->getLineProperties()->setUnitType(UintType_Millimeter);
    LineProbe a(0, 0, 10, 0), b(0, 5, 10, 5);
    a.setGraphicsProperties(made.get(), false);
    b.setGraphicsProperties(made.get(), false);
    // The two lines have to hold the same style here, or b's unchanged width would show nothing.
    ASSERT_EQ(a.getGraphicsProperties(), b.getGraphicsProperties());
    // Writing the factor into the width gives a its own style at 3 * 2 = 6 and puts its scale back
    // to 1, while b still reads 3.
    a.setScale(2, UintType_Millimeter, true);
    EXPECT_EQ(6.0, a.getGraphicsProperties()->getLineProperties()->getWidth());
    EXPECT_EQ(3.0, b.getGraphicsProperties()->getLineProperties()->getWidth());
    EXPECT_EQ(1.0, a.getScale());
    // Without a style the factor stays pending.
    LineProbe bare(0, 0, 1, 1);
    bare.setScale(2, UintType_Millimeter, true);
    EXPECT_EQ(2.0, bare.getScale());
}

} // namespace
