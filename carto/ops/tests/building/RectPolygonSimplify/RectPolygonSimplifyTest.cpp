/*
 * Checks a polygon simplifier from two sides: whole passes run on small hand-made rings, and
 * single steps reached through a test-access class or called as free line functions. Passes take
 * the line pointer by reference and may set it to null, so the tests there hand the pointer to an
 * owner after the call, not before. Steps that take a plain pointer get a line that is already
 * owned. Expected points of a closed ring repeat the first vertex at the end.
 */
#include "RectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace RectTests;
using Vel::CartoKernel::RectPolygonSimplify;
using Vel::CartoKernel::RectPolygonSimplifyTestAccess;
namespace RectLine = Vel::CartoKernel::RectLine;

namespace {

// Settings under which every vertex of a regular 16- or 32-gon is a flat
// vertex that the FV pass may remove.
void rectDriverFlatten(RectPolygonSimplify& s)
{
    s.setFlattenAngleArea(1e9);
    // Interior angles of a regular n-gon are pi - 2*pi/n, about 2.75 rad for 16 sides and 2.95 for
    // 32, so both rings lie above this limit.
    s.setFlattenAngleLimit(2.5);
    s.setFlattenAngleParallelLimit(1.3);
    s.setAcuteAreaPercent(0.5);
}

// The three outcomes are independent: a triangle returns true with its points unchanged, and the
// tiny ring is removed with true from the driver but false from the generic pass.
struct RectDriverCase {
    const char* name;
    Points ring;
    bool close;
    std::function<void(RectPolygonSimplify&)> configure;
    bool generic;       // run processRectGeometry2 instead of the driver
    bool result;
    // Compared only when the line survives, so the value carries no meaning in cases where removed
    // is true.
    bool changed;
    bool removed;
};

} // namespace

TEST(RectPolygonSimplifyTest, DriverAndGenericPass)
{
    // The tolerance of 100 used with this ring exceeds its longest side of about 14.1, yet the
    // vertices must stay, since a triangle has none to spare.
    const Points triangle{{0, 0}, {10, 0}, {0, 10}};
    // Sides run from about 38 to 52, far below the tolerance of 1000 set for it, so an unchanged
    // result shows that the four corners are kept in spite of the tolerance.
    const Points skewed{{0, 0}, {50, 2}, {49, 40}, {-3, 38}};
    // The farthest vertices are about 3.04 apart, less than the tolerance of 5, so the whole ring
    // falls within it and is removed.
    const Points tiny{{0, 0}, {3, 0}, {3, 0.2}, {1, 0.2}, {1, 0.5}, {0, 0.5}};
    const std::vector<RectDriverCase> cases{
        {"triangle, driver", triangle, true, [](RectPolygonSimplify& s) { s.setRedundancyVertexTolerance(100); },
            false, true, false, false},
        {"triangle, generic pass", triangle, true,
            [](RectPolygonSimplify& s) { s.setRedundancyVertexTolerance(100); }, true, true, false, false},
        {"32-gon near-circular", regularPolygon(32, 100), true, rectDriverFlatten, false, true, false, false},
        {"16-gon goes on to the cases", regularPolygon(16, 100), true, rectDriverFlatten, false, true, true, false},
        {"no case bit", rectWithBump(100, 50, 40, 10, 10), true,
            [](RectPolygonSimplify& s) { s.setRectProcessType(0); }, false, true, false, false},
        {"bump removed by the cases", rectWithBump(100, 50, 40, 10, 10), true, [](RectPolygonSimplify&) {}, false,
            true, true, false},
        {"quadrilateral near-rectangle kept by the generic pass", skewed, true,
            [](RectPolygonSimplify& s) { s.setRedundancyVertexTolerance(1000); }, true, true, false, false},
        {"degenerate ring removed, driver true", tiny, true,
            [](RectPolygonSimplify& s) { s.setRedundancyVertexTolerance(5); }, false, true, false, true},
        {"degenerate ring removed, generic pass false", tiny, true,
            [](RectPolygonSimplify& s) { s.setRedundancyVertexTolerance(5); }, true, false, false, true},
    };
    for (const RectDriverCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectPolygonSimplify s;
        c.configure(s);
        LineString* line = makeLine(c.ring, c.close);
        // The points are copied first because the call may edit or destroy the line.
        const Points before = pointsOf(line);
        const bool result = c.generic ? s.processRectGeometry2(line) : s.processRectGeometry(line);
        // Ownership starts once the call has settled the pointer; an owner made earlier would
        // still hold the old address after a removal.
        OwnedLine owner(line);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.removed, line == nullptr);
        if (line != nullptr) {
            EXPECT_EQ(c.changed, !samePoints(before, pointsOf(line)));
            EXPECT_TRUE(line->isClosed());
        }
    }
}

TEST(RectPolygonSimplifyTest, GenericPassStyleGivesTheGenericAnswer)
{
    // Zero and a tolerance ten times the longest edge of 0.5 compare the two routes at both
    // extremes.
    for (double tolerance : {0.0, 5.0}) {
        SCOPED_TRACE(tolerance);
        RectPolygonSimplify s;
        s.setRedundancyVertexTolerance(tolerance);
        // The bit is added to the default style rather than replacing it, so the other style bits
        // stay as they were.
        s.setDealStyle(s.getDealStyle() | Vel::CartoKernel::kRectDealGenericPass);
        const Points ring{{0, 0}, {0.5, 0}, {0.5, 0.2}, {0.3, 0.2}, {0.3, 0.5}, {0, 0.5}};
        // Each route needs its own line, since either call may alter or destroy what it is given.
        LineString* a = makeLine(ring, true);
        LineString* b = makeLine(ring, true);
        const bool viaDriver = s.processRectGeometry(a);
        const bool direct = s.processRectGeometry2(b);
        OwnedLine ownA(a), ownB(b);
        EXPECT_EQ(direct, viaDriver);
        EXPECT_TRUE(samePoints(pointsOf(a), pointsOf(b)));
        EXPECT_EQ(a == nullptr, b == nullptr);
    }
    RectPolygonSimplify s;
    // A named variable is needed because the passes take a non-const reference, to which a literal
    // nullptr cannot bind.
    LineString* none = nullptr;
    EXPECT_FALSE(s.processRectGeometry(none));
    EXPECT_FALSE(s.processRectGeometry2(none));
}

TEST(RectPolygonSimplifyTest, SettingsCopyAndCreate)
{
    RectPolygonSimplify* s = RectPolygonSimplify::create();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(2u, s->getDealStyle());
    // 63 is binary 111111: the six lowest case bits are all on by default, whereas the driver test
    // clears them with 0.
    EXPECT_EQ(63u, s->getRectProcessType());
    EXPECT_DOUBLE_EQ(200.0, s->getLimitArea());
    EXPECT_DOUBLE_EQ(2.8, s->getFlattenAngleLimit());
    EXPECT_EQ(-1, s->settings().whileCount);
    s->setLimitArea(20);
    s->setWhileCount(3);
    RectPolygonSimplify copy;
    // One setting changed by its setter to a non-default value and one read through settings()
    // must both arrive by assignment.
    copy = *s;
    EXPECT_DOUBLE_EQ(20.0, copy.getLimitArea());
    EXPECT_EQ(3, copy.settings().whileCount);
    RectPolygonSimplify::destroy(s);
    // destroy takes the pointer by reference and clears it, so the caller keeps no dangling
    // address.
    EXPECT_EQ(nullptr, s);
}

TEST(RectPolygonSimplifyTest, RectangleCountRatio)
{
    OwnedLine rectangle(makeLine({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true));
    OwnedLine el(makeLine({{0, 0}, {10, 0}, {10, 5}}, false));
    // Two distinct vertices plus the closing point also make three points, but unlike the open
    // right-angled line this gives 0.
    OwnedLine closedThree(makeLine({{0, 0}, {10, 0}}, true));
    // The second leg turns by atan(0.3), about 0.29 rad, so the corner is far from a right angle
    // at a tolerance of 0.08.
    OwnedLine bent(makeLine({{0, 0}, {10, 0}, {20, 3}}, false));
    // The ratio is not capped at 1, so callers must not treat it as a fraction.
    EXPECT_DOUBLE_EQ(1.25, RectPolygonSimplify::cacRecangleCountRatio(rectangle.get(), 0.08));
    EXPECT_DOUBLE_EQ(1.0, RectPolygonSimplify::cacRecangleCountRatio(el.get(), 0.08));
    EXPECT_DOUBLE_EQ(0.0, RectPolygonSimplify::cacRecangleCountRatio(bent.get(), 0.08));
    EXPECT_DOUBLE_EQ(0.0, RectPolygonSimplify::cacRecangleCountRatio(closedThree.get(), 0.08));
    EXPECT_DOUBLE_EQ(0.0, RectPolygonSimplify::cacRecangleCountRatio(rectangle.get(), -0.1));
    EXPECT_DOUBLE_EQ(0.0, RectPolygonSimplify::cacRecangleCountRatio(nullptr, 0.08));
}

TEST(RectPolygonSimplifyTest, ReplaceVertexRange)
{
    const Points ring{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}, {0, 5}};
    const Point x(30, 30);
    LineString* line = makeLine(ring, true);
    // The range runs from 5 across the ring's start to 1, and both ends stay. Vertices 6 and 0
    // give way to x; as the old first vertex is gone, the ring now starts at (10, 0) and must be
    // closed there again.
    ASSERT_TRUE(RectLine::replaceVertexRange(5, 1, x, line));
    OwnedLine across(line);
    EXPECT_TRUE(samePoints(pointsOf(line),
        {{10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}, {30, 30}, {10, 0}}));
    LineString* open = makeLine(ring, false);
    // With noPoint nothing is inserted: vertices 2 and 3 go, and 1 and 4 become neighbours.
    ASSERT_TRUE(RectLine::replaceVertexRange(1, 4, RectLine::noPoint(), open));
    OwnedLine dropped(open);
    EXPECT_TRUE(samePoints(pointsOf(open), {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}));
    LineString* none = nullptr;
    EXPECT_FALSE(RectLine::replaceVertexRange(0, 2, x, none));
}

TEST(RectPolygonSimplifyTest, RemoveSameLinePoints)
{
    // Equal deflections go by vertex order; a ring of three vertices left
    // is no ring and is destroyed.
    LineString* line = makeLine({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}}, true);
    ASSERT_TRUE(RectLine::removeSameLinePoints(line, 0.01));
    OwnedLine kept(line);
    EXPECT_TRUE(samePoints(pointsOf(line), {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    LineString* flat = makeLine({{0, 0}, {5, 0}, {10, 0}, {5, 0.001}}, true);
    // Destroying the ring still counts as success, so callers must test the pointer as well as the
    // result.
    ASSERT_TRUE(RectLine::removeSameLinePoints(flat, 0.1));
    EXPECT_EQ(nullptr, flat);
    // The middle point deflects by about 0.0004 rad and goes; the right angle at (10, 0) and both
    // ends stay.
    LineString* open = makeLine({{0, 0}, {5, 0.001}, {10, 0}, {10, 10}}, false);
    ASSERT_TRUE(RectLine::removeSameLinePoints(open, 0.01));
    OwnedLine openKept(open);
    EXPECT_TRUE(samePoints(pointsOf(open), {{0, 0}, {10, 0}, {10, 10}}));
}

TEST(RectPolygonSimplifyTest, EditRecords)
{
    using Info = RectPolygonSimplify::SimplifyPointInfo;
    const Points ring{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}, {10, 20}, {0, 20}, {0, 10}};
    const Point n(15, 5);
    auto p = [&](int i) { return ring[i]; };
    struct EditCase {
        unsigned char kind;
        unsigned char forward;
        Points expected;
    };
    // With indices 1 to 4, kinds 0x01, 0x04 and 0x80 put the new point in place of vertices 2 and
    // 3, and 0x02 in place of 2, 3 and 4. Kind 0x08 drops 3 and 4, and 0x40 drops 1 and 2, with no
    // new point.
    const std::vector<EditCase> cases{
        {0x00, 1, pointsOf(OwnedLine(makeLine(ring, true)).get())},
        {0x00, 0, pointsOf(OwnedLine(makeLine(ring, true)).get())},
        {0x01, 1, {p(0), p(1), n, p(4), p(5), p(6), p(7), p(0)}},
        {0x04, 1, {p(0), p(1), n, p(4), p(5), p(6), p(7), p(0)}},
        {0x80, 1, {p(0), p(1), n, p(4), p(5), p(6), p(7), p(0)}},
        {0x02, 1, {p(0), p(1), n, p(5), p(6), p(7), p(0)}},
        {0x08, 1, {p(0), p(1), p(2), p(5), p(6), p(7), p(0)}},
        {0x40, 1, {p(0), p(3), p(4), p(5), p(6), p(7), p(0)}},
        {0x01, 0, {p(0), p(1), p(2), p(3), p(4), n, p(7), p(0)}},
        // The lowest bit set names the edit.
        {0x48, 1, {p(0), p(1), p(2), p(5), p(6), p(7), p(0)}},
    };
    RectPolygonSimplify s;
    for (const EditCase& c : cases) {
        // The kind is printed in decimal, so 0x40 appears as 64.
        SCOPED_TRACE(std::to_string(c.kind) + (c.forward ? " forward" : " reversed"));
        OwnedLine line(makeLine(ring, true));
        Info info;
        // A zero here means the indices count on the reversed ring, whose vertices 1 to 4 are
        // p(7), p(6), p(5), p(4). Kind 0x01 then replaces p(6) and p(5), and the result reads in
        // the original direction.
        info.forward = c.forward;
        info.index0 = 1;
        info.index1 = 2;
        info.index2 = 3;
        info.index3 = 4;
        info.newPoint = n;
        info.editKind = c.kind;
        RectPolygonSimplifyTestAccess::update(s, line.get(), info);
        EXPECT_TRUE(samePoints(c.expected, pointsOf(line.get())));
    }
}

TEST(RectPolygonSimplifyTest, AcuteEditTest)
{
    using Info = RectPolygonSimplify::SimplifyPointInfo;
    OwnedLine line(makeLine({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}}, true));
    Info info;
    info.index0 = 1;
    info.index1 = 1;
    info.index2 = 2;
    info.index3 = 3;
    // The new point sees vertices 1 and 3 at a needle's angle.
    info.newPoint = Point(100, 0.5);
    info.editKind = 0x01;
    RectPolygonSimplify s;
    info.moveEnd = 2;
    // Seen from (100, 0.5), vertices (10, 0) and (20, 10) lie about 0.12 rad apart, below the
    // limit of 0.5, and the answer is 2.
    EXPECT_EQ(2, RectPolygonSimplifyTestAccess::acute(s, line.get(), info, 0.5));
    info.moveEnd = 1;
    EXPECT_EQ(1, RectPolygonSimplifyTestAccess::acute(s, line.get(), info, 0.5));
    info.moveEnd = 2;
    info.editKind = 0x40;
    EXPECT_EQ(1, RectPolygonSimplifyTestAccess::acute(s, line.get(), info, 3.0));
    // 3.15 is just above pi, which no angle between two edges exceeds, so the same record that
    // gave 1 at 3.0 now gives 2.
    EXPECT_EQ(2, RectPolygonSimplifyTestAccess::acute(s, line.get(), info, 3.15));
    // A null line gives 1 even at the limit that has just given 2.
    EXPECT_EQ(1, RectPolygonSimplifyTestAccess::acute(s, nullptr, info, 3.15));
}

TEST(RectPolygonSimplifyTest, AcuteVertexSlide)
{
    // A needle tip at (25, 30) that no old vertex marks slides towards its
    // farther neighbour until its angle opens; the same tip marked as old
    // stays.
    const Points ring{{0, 0}, {40, 0}, {40, 10}, {30, 10}, {25, 30}, {24, 10}, {0, 10}};
    RectPolygonSimplify s;
    // This length must be positive for the slide to act; the last part of the test sets it to 0
    // and expects the ring untouched.
    s.setLimitLengthZ(0.5);
    s.setLimitAreaZ(1000);
    s.setAcuteAngleLimit(0.5);
    Points old = ring;
    // Dropping index 4 leaves the tip out of the old vertices, which frees it to move. Its angle
    // is about 0.29 rad, below the limit of 0.5, and its farther neighbour is (30, 10), at about
    // 20.6 against 20.0.
    old.erase(old.begin() + 4);
    LineString* line = makeLine(ring, true);
    RectPolygonSimplifyTestAccess::slide(s, line, old);
    OwnedLine slid(line);
    const Points after = pointsOf(line);
    EXPECT_FALSE(samePoints(pointsOf(OwnedLine(makeLine(ring, true)).get()), after));
    EXPECT_TRUE(line->isClosed());
    // The tip is moved, not removed: seven vertices plus the closing point remain, so index 4 is
    // still the tip in the angle check.
    EXPECT_EQ(ring.size() + 1, after.size());
    EXPECT_GT(Vel::CartoKernel::RectLine::vertexAngle(after[4], after[3], after[5]), 0.5);
    LineString* marked = makeLine(ring, true);
    RectPolygonSimplifyTestAccess::slide(s, marked, ring);
    OwnedLine kept(marked);
    EXPECT_TRUE(samePoints(pointsOf(OwnedLine(makeLine(ring, true)).get()), pointsOf(marked)));
    LineString* open = makeLine(ring, false);
    // An open line keeps its points even though its tip is just as sharp and unmarked.
    RectPolygonSimplifyTestAccess::slide(s, open, old);
    OwnedLine openKept(open);
    EXPECT_TRUE(samePoints(ring, pointsOf(open)));
    s.setLimitLengthZ(0);
    LineString* noStep = makeLine(ring, true);
    RectPolygonSimplifyTestAccess::slide(s, noStep, old);
    OwnedLine noStepKept(noStep);
    EXPECT_TRUE(samePoints(pointsOf(OwnedLine(makeLine(ring, true)).get()), pointsOf(noStep)));
}
