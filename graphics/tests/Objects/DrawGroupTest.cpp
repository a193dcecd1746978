/*
 * Checks the object factory, the plain object container and the group object, which is itself a
 * drawable that holds children. Smart pointers with custom deleters own what a test creates, and
 * release() marks the places where a container or group takes an object over. The boolean passed
 * when adding to a group decides between handing over the object and adding a copy, while the one
 * passed when removing from or clearing a container decides whether the objects are deleted. Child
 * 0 is the front of a group: it is drawn last and tested first for hits.
 */
#include "ObjectTestSupport.h"

#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ObjectCheck;
using Vel::Geometries::LineString;

namespace {

// Objects go back through the factory's own destroy function instead of a plain delete. With
// unique_ptr this also happens when a failed ASSERT leaves the test early.
struct GroupRelease {
    void operator()(DrawObject* object) const { DrawObjectFactory::destroyDrawObject(object); }
};
using GroupOwned = std::unique_ptr<DrawObject, GroupRelease>;

struct ContainerRelease {
    void operator()(DrawObjectContainer* c) const { DrawObjectContainer::destroy(c); }
};
using ContainerOwned = std::unique_ptr<DrawObjectContainer, ContainerRelease>;

// A kind the library cannot copy.
struct GroupUncopyable : DrawRectangle {
    GroupUncopyable() : DrawRectangle(Point(0, 0), Point(1, 1)) {}
    DrawObject* clone() const override { return nullptr; }
};

// A filled square of side 40 at (x, y), in a solid colour.
DrawRectangle* groupSquare(double x, double y, const Color& fill)
{
    DrawRectangle* r = DrawObjectFactory::createDrawRectangle(Point(x, y), Point(x + 40, y + 40));
    r->setGraphicsProperties(pixelStyle(fill, 1.0, &fill), true);
    return r;
}

class DrawGroupTest : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        poolOff();
    }
};

// Each row holds the expected type code, a maker and the number of vertices that getPoint must
// report. Rows of one kind with and without arguments show that the empty form starts with no
// vertices, except where the maker takes coordinates in place of points.
TEST_F(DrawGroupTest, FactoryMakesEveryKindInItsConstructorsState)
{
    // The lambdas below capture these points by reference; they stay valid because the cases run
    // within this scope.
    const Point a(0, 0), b(10, 0), c(0, 10);
    struct Case {
        int kind;
        std::function<DrawObject*()> make;
        // Counts a closing vertex too: a polygon made from three points answers 4. A point or
        // point label answers 0 even when made at a position, because getPoint reports no vertex
        // for it.
        std::size_t vertices;
    };
    const std::vector<Case> cases = {
        {DrawObjectType_Arc, [] { return DrawObjectFactory::createDrawArc(); }, 0},
        {DrawObjectType_Arc, [&] { return DrawObjectFactory::createDrawArc(a, b, c); }, 3},
        {DrawObjectType_Arch, [&] { return DrawObjectFactory::createDrawArch(a, b, c); }, 3},
        {DrawObjectType_Pie, [&] { return DrawObjectFactory::createDrawPie(a, b, c); }, 3},
        {DrawObjectType_Bezier, [] { return DrawObjectFactory::createDrawBezier(); }, 0},
        {DrawObjectType_Bezier, [&] { return DrawObjectFactory::createDrawBezier(b); }, 1},
        {DrawObjectType_BezierClosed, [&] { return DrawObjectFactory::createDrawBezierClosed(b); }, 1},
        {DrawObjectType_Circle, [&] { return DrawObjectFactory::createDrawCircle(a, b); }, 2},
        {DrawObjectType_Circle, [] { return DrawObjectFactory::createDrawCircle(0, 0, 10, 0); }, 2},
        {DrawObjectType_Curve, [&] { return DrawObjectFactory::createDrawCurve(a, b); }, 2},
        {DrawObjectType_Curve, [] { return DrawObjectFactory::createDrawCurve(0, 0, 10, 0); }, 2},
        {DrawObjectType_CurveClosed, [&] { return DrawObjectFactory::createDrawCurveClosed(a, b, c); }, 4},
        {DrawObjectType_Ellipse, [&] { return DrawObjectFactory::createDrawEllipse(a, Point(10, 10)); }, 4},
        {DrawObjectType_Group, [] { return DrawObjectFactory::createDrawGroup(); }, 0},
        {DrawObjectType_Polyline, [&] { return DrawObjectFactory::createDrawLine(a, b); }, 2},
        {DrawObjectType_Polyline, [] { return DrawObjectFactory::createDrawLine(0, 0, 10, 0); }, 2},
        {DrawObjectType_LinkLine, [&] { return DrawObjectFactory::createDrawLinkLine(a, Point(10, 8)); }, 7},
        {DrawObjectType_Polygon, [&] { return DrawObjectFactory::createDrawPolygon(a, b, c); }, 4},
        {DrawObjectType_Rectangle, [] { return DrawObjectFactory::createDrawRectangle(); }, 0},
        {DrawObjectType_Point, [&] { return DrawObjectFactory::createDrawPoint(b); }, 0},
        {DrawObjectType_Balloon, [] { return DrawObjectFactory::createDrawBalloon(); }, 0},
        {DrawObjectType_Balloon, [&] { return DrawObjectFactory::createDrawBalloon(a, Point(10, 4), 1, 0.1, 0.3); }, 5},
        {DrawObjectType_Label, [] { return DrawObjectFactory::createDrawLabel(); }, 0},
        {DrawObjectType_Label, [&] { return DrawObjectFactory::createDrawLabel(a, Point(10, 4)); }, 4},
        {DrawObjectType_LabelPoint, [&] { return DrawObjectFactory::createDrawLabelPoint(b); }, 0},
        {DrawObjectType_Table, [] { return DrawObjectFactory::createDrawTable(); }, 0},
        {DrawObjectType_Table, [&] { return DrawObjectFactory::createDrawTable(a, Point(40, 30), 3, 4); }, 20},
    };
    for (const Case& k : cases) {
        GroupOwned object(k.make());
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(k.kind, object->getType());
        EXPECT_EQ(nullptr, object->getParent());
        EXPECT_EQ(1.0, object->getScale());
        EXPECT_TRUE(DrawObject::Matrix::Equals(DrawObject::Matrix::Identity(), object->getMatrix()));
        std::size_t n = 0;
        // Counts upward until getPoint answers its out-of-range x, so an object with no vertices
        // leaves n at 0.
        while (object->getPoint(static_cast<std::int32_t>(n), 0, 0, false).x != -999999.0)
            ++n;
        EXPECT_EQ(k.vertices, n) << k.kind;
    }
    GroupOwned point(DrawObjectFactory::createDrawPoint());
    EXPECT_EQ(3.0, static_cast<DrawPoint*>(point.get())->getModelScale());
    EXPECT_EQ(DrawPointType_Circle, static_cast<DrawPoint*>(point.get())->getDrawPointType());
    GroupOwned balloon(DrawObjectFactory::createDrawBalloon(a, Point(10, 4), 1, 0.1, 0.3));
    EXPECT_EQ(BalloonType_Ellipse, static_cast<DrawBalloon*>(balloon.get())->getBalloonType());
    EXPECT_EQ(0.3, static_cast<DrawBalloon*>(balloon.get())->getGapRate());
    GroupOwned label(DrawObjectFactory::createDrawLabel());
    EXPECT_EQ(0, static_cast<DrawLabel*>(label.get())->getLabelContent()->getCount());
    EXPECT_EQ(StringCode_UTF8, static_cast<DrawLabel*>(label.get())->getLabelContent()->getStringEnCoding());
    GroupOwned named(DrawObjectFactory::createDrawLabelPoint());
    EXPECT_STREQ("", static_cast<DrawLabelPoint*>(named.get())->getName());
    EXPECT_EQ(StringCode_UTF8, static_cast<DrawLabelPoint*>(named.get())->getStringEnCoding());
    GroupOwned bezier(DrawObjectFactory::createDrawBezier(a));
    EXPECT_EQ(-1, static_cast<DrawBezier*>(bezier.get())->getHitPointIndex());

    // The corner form is the default rectangle given its corners by init.
    GroupOwned cornered(DrawObjectFactory::createDrawRectangle(Point(10, 30), Point(4, 70)));
    // The corners are given with x reversed. Vertex 0 must be the minimum corner (4, 30) and
    // vertex 2 the maximum corner (10, 70), whatever the order of the arguments.
    EXPECT_EQ(Location(4, 30), cornered->getPoint(0, 0, 0, false));
    EXPECT_EQ(Location(10, 70), cornered->getPoint(2, 0, 0, false));
    DrawObjectFactory::destroyDrawObject(nullptr);
}

// The container stores the very pointers it is given, so one object may be listed more than once.
// The two unique_ptrs stay the owners until release() is called, which has to come before any call
// that deletes.
TEST_F(DrawGroupTest, ContainerInsertsRemovesAndClones)
{
    ContainerOwned list(DrawObjectContainer::create());
    GroupOwned a(DrawObjectFactory::createDrawLine(0, 0, 1, 0));
    GroupOwned b(DrawObjectFactory::createDrawLine(0, 0, 2, 0));
    list->add(nullptr, false);
    EXPECT_EQ(0u, list->getCount());
    // Nothing can be inserted at the end.
    list->insert(0, a.get(), false);
    EXPECT_EQ(0u, list->getCount());
    list->add(a.get(), false);
    // The list grows from [a] to [b, a] and then to [b, b, a]; an insert pushes the entry at that
    // index back.
    list->insert(0, b.get(), false);
    list->insert(1, b.get(), false);
    ASSERT_EQ(3u, list->getCount());
    EXPECT_EQ(b.get(), list->getObject(0));
    EXPECT_EQ(b.get(), list->getObject(1));
    EXPECT_EQ(a.get(), list->getObject(2));
    EXPECT_EQ(nullptr, list->getObject(3));

    // Both settings of the flag must give new objects that compare equal to the originals, never
    // the same pointers.
    for (bool deep : {false, true}) {
        ContainerOwned copy(list->clone(deep));
        ASSERT_EQ(3u, copy->getCount());
        for (std::uint64_t i = 0; i < 3; ++i) {
            EXPECT_NE(list->getObject(i), copy->getObject(i));
            EXPECT_EQ(*list->getObject(i), *copy->getObject(i));
        }
        // The copies have no other owner in this test, so they are deleted through the container.
        copy->clear(true);
        EXPECT_EQ(0u, copy->getCount());
    }

    // An object held twice goes with both entries and is deleted once.
    EXPECT_TRUE(list->remove(b.release(), true));
    ASSERT_EQ(1u, list->getCount());
    EXPECT_EQ(a.get(), list->getObject(0));
    // The cast selects the overload that takes an object; a bare nullptr would not say which type
    // is meant as plainly.
    EXPECT_FALSE(list->remove(static_cast<DrawObject*>(nullptr), true));
    EXPECT_FALSE(list->remove(1, false));
    // A literal 0 could be read as a null pointer or as an index, so the type is spelled out to
    // choose the index overload.
    EXPECT_TRUE(list->remove(std::uint64_t(0), false));
    EXPECT_EQ(0u, list->getCount());

    // Held twice and cleared with destroy: deleted once.
    list->add(a.get(), false);
    // Ownership is given up with the second add, after get() has supplied the first entry; the
    // other way round, get() would return null.
    list->add(a.release(), false);
    list->clear(true);
    EXPECT_EQ(0u, list->getCount());
}

// An empty group must give harmless answers instead of failing: a miss for hits, null for children
// and false for a removal.
TEST_F(DrawGroupTest, EmptyGroupAnswersNeutrally)
{
    GroupOwned owned(DrawObjectFactory::createDrawGroup());
    auto* g = static_cast<DrawGroup*>(owned.get());
    const Extent e = g->getExtent();
    // The extent starts inverted, with the largest double as minimum and its negative as maximum.
    // Merging it with a real extent by minimum and maximum leaves the real one unchanged.
    EXPECT_EQ(1.7976931348623157e308, e.getMinX());
    EXPECT_EQ(-1.7976931348623157e308, e.getMaxY());
    EXPECT_TRUE(g->isValid());
    EXPECT_EQ(1.0, g->getScale());
    EXPECT_TRUE(DrawObject::Matrix::Equals(DrawObject::Matrix::Identity(), g->getMatrix()));
    EXPECT_TRUE(g->getIsRectangleTransform());
    EXPECT_FALSE(g->intersectsWith(Extent(-1e9, -1e9, 1e9, 1e9)));
    DrawObject* hit = nullptr;
    int index = 0, ring = 0, part = 0, point = 0;
    Location at;
    EXPECT_FALSE(g->pointInObject(hit, index, Location(0, 0), 1.0));
    EXPECT_EQ(-1, g->hitTest(hit, ring, part, Location(0, 0), 1.0, false, false));
    EXPECT_EQ(-1, g->hitOutline(hit, Location(0, 0), at, point, ring, part, 1.0, false, false));
    EXPECT_EQ(nullptr, g->getParent());
    EXPECT_EQ(nullptr, g->getChild(0));
    EXPECT_FALSE(g->remove(std::uint64_t(0)));
}

TEST_F(DrawGroupTest, FrontChildDrawsLastAndHitsFirst)
{
    FlipView view;
    GroupOwned owned(DrawObjectFactory::createDrawGroup());
    auto* g = static_cast<DrawGroup*>(owned.get());
    DrawObject* a = groupSquare(20, 20, PaintCheck::kRed);
    DrawObject* c = groupSquare(40, 40, PaintCheck::kBlue);
    g->addChild(a, true);
    g->addChild(c, true);
    g->insertChild(1, groupSquare(30, 30, PaintCheck::kGreen), true);
    // Index 3 equals the child count, so this insert is refused and the count stays at 3.
    g->insertChild(3, a, false);
    ASSERT_EQ(3u, g->getChildCount());
    // The green square was passed straight to insertChild, so its pointer is fetched back for the
    // checks below.
    DrawObject* b = g->getChild(1);
    g->setTransformClientImpl(&view);
    for (std::uint64_t i = 0; i < 3; ++i)
        EXPECT_EQ(g, g->getChild(i)->getParent());

    ContextPtr ctx = PaintCheck::sharpContext(100, 100);
    g->draw(ctx.get());
    RenderCheck::keepRender(ctx.get());
    // All three cover map (45, 45): A's red lies on top; B's green shows
    // where only B and C overlap, C's blue where C is alone.
    EXPECT_EQ(PaintCheck::kRed, RenderCheck::pixel(ctx.get(), 45, 55));
    EXPECT_EQ(PaintCheck::kGreen, RenderCheck::pixel(ctx.get(), 65, 35));
    EXPECT_EQ(PaintCheck::kBlue, RenderCheck::pixel(ctx.get(), 75, 25));

    DrawObject* hit = nullptr;
    int point = 0, ring = 0, part = 0;
    Location at;
    // (60, 50) lies on A's right side and inside C.
    ASSERT_EQ(0, g->hitOutline(hit, Location(60, 50), at, point, ring, part, 1.0, false, false));
    // The hit object is the child whose outline was found, not the group.
    EXPECT_EQ(a, hit);
    ASSERT_EQ(0, g->hitOutline(hit, Location(80, 50), at, point, ring, part, 1.0, false, false));
    EXPECT_EQ(c, hit);

    const Extent e = g->getExtent();
    EXPECT_EQ(Extent(20, 20, 80, 80).getMin(), e.getMin());
    EXPECT_EQ(Location(80, 80), e.getMax());
    EXPECT_TRUE(g->remove(c));
    // With C gone, B reaches farthest: 30 + 40 = 70. The extent must be worked out from the
    // remaining children and not kept from the earlier call.
    EXPECT_EQ(Location(70, 70), g->getExtent().getMax());
    // Not a child: nothing is destroyed.
    GroupOwned stranger(DrawObjectFactory::createDrawLine(0, 0, 1, 1));
    EXPECT_FALSE(g->remove(stranger.get()));
    EXPECT_EQ(b, g->getChild(1));
    // The children are now [A, B], so the first call takes B and the second finds index 1 out of
    // range.
    EXPECT_TRUE(g->remove(std::uint64_t(1)));
    EXPECT_FALSE(g->remove(std::uint64_t(1)));
    EXPECT_EQ(Location(60, 60), g->getExtent().getMax());
}

TEST_F(DrawGroupTest, ListOperationsCloneAndForwarding)
{
    GroupOwned owned(DrawObjectFactory::createDrawGroup());
    auto* g = static_cast<DrawGroup*>(owned.get());
    std::vector<DrawObject*> made;
    for (int i = 0; i < 5; ++i) {
        // The lines have lengths 1 to 5, so no two children compare equal by accident.
        made.push_back(DrawObjectFactory::createDrawLine(0, 0, i + 1, 0));
        g->addChild(made.back(), true);
    }
    g->reverse();
    for (std::uint64_t i = 0; i < 5; ++i)
        EXPECT_EQ(made[4 - i], g->getChild(i));
    g->swapChild(0, 4);
    // Index 5 is out of range; the swap must leave the order alone, as the next two checks
    // confirm.
    g->swapChild(0, 5);
    EXPECT_EQ(made[0], g->getChild(0));
    EXPECT_EQ(made[4], g->getChild(4));
    EXPECT_EQ(nullptr, (*g)[5]);

    // A copy added keeps the caller's object its own.
    GroupOwned outside(DrawObjectFactory::createDrawLine(0, 0, 9, 9));
    g->addChild(outside.get(), false);
    // The original gets no parent, because the group holds a copy of it at index 5.
    EXPECT_EQ(nullptr, outside->getParent());
    EXPECT_NE(outside.get(), g->getChild(5));
    EXPECT_EQ(6u, g->getChildCount());

    // Scale is passed down to the children, including the copy just added.
    g->setScale(2.0, UintType_Uknown, false);
    for (std::uint64_t i = 0; i < 6; ++i)
        EXPECT_EQ(2.0, g->getChild(i)->getScale());
    EXPECT_EQ(2.0, g->getScale());
    // Set before cloning, so that the clone can be checked for the group's own state and for the
    // selection of its children.
    g->setSelected(true);
    g->setLocked(true);
    g->setID(7);

    // Uncopyable children are left out of the clone, in order.
    g->insertChild(1, new GroupUncopyable(), true);
    GroupOwned copy(g->clone());
    auto* cg = static_cast<DrawGroup*>(copy.get());
    ASSERT_EQ(6u, cg->getChildCount());
    EXPECT_EQ(7, cg->getID());
    EXPECT_TRUE(cg->getLocked());
    for (std::uint64_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cg, cg->getChild(i)->getParent());
        EXPECT_TRUE(cg->getChild(i)->getSelected());
        // The uncopyable child sits at index 1 of the source, so clone index 0 matches source 0
        // and clone index i matches source i + 1. Clone child 1, for instance, is compared with
        // source child 2.
        EXPECT_NE(g->getChild(i == 0 ? 0 : i + 1), cg->getChild(i));
        EXPECT_EQ(*g->getChild(i == 0 ? 0 : i + 1), *cg->getChild(i));
    }

    // Nested, a group answers its own parent, so walks up end at the top.
    GroupOwned topOwned(DrawObjectFactory::createDrawGroup());
    auto* top = static_cast<DrawGroup*>(topOwned.get());
    // After release() the top group owns the clone, and copy must not be used again; cg and inner
    // point to the same object.
    top->addChild(copy.release(), true);
    DrawObject* inner = top->getChild(0);
    EXPECT_EQ(top, inner->getParent());
    EXPECT_EQ(nullptr, top->getParent());
    int steps = 0;
    // The walk visits the child, the inner group and the top group, then reaches null: 3 steps.
    // The limit of 10 ends it if a group ever answered itself as parent.
    for (DrawObject* up = static_cast<DrawGroup*>(inner)->getChild(0); up && steps < 10; up = up->getParent())
        ++steps;
    EXPECT_EQ(3, steps);

    // An empty child widens nothing.
    GroupOwned pair(DrawObjectFactory::createDrawGroup());
    auto* two = static_cast<DrawGroup*>(pair.get());
    two->addChild(DrawObjectFactory::createDrawLine(1, 2, 3, 4), true);
    two->addChild(DrawObjectFactory::createDrawGroup(), true);
    const Extent e = two->getExtent();
    EXPECT_EQ(Location(1, 2), e.getMin());
    EXPECT_EQ(Location(3, 4), e.getMax());
}

} // namespace
