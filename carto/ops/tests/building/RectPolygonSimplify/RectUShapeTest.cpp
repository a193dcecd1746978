/*
 * Checks how the simplifier removes rectangular bumps and notches from closed rings, mostly by
 * comparing ring areas before and after a pass. Fixtures build a ring, a pass edits it through the
 * raw pointer, and an owner takes that pointer afterwards to free it. Two tests also run a single
 * scan, since the full pass hides which candidate went first.
 */
#include "RectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace RectTests;
using Vel::CartoKernel::RectPolygonSimplify;
using Vel::CartoKernel::RectPolygonSimplifyTestAccess;

TEST(RectUShapeTest, BumpRemovedByAreaLimits)
{
    struct BumpCase {
        const char* name;
        double w, h, bw, bh;
        bool enlarge;
        bool removed;
    };
    // Rings measured with their bump: 4850 + 150 and 1250 + 150.
    const BumpCase cases[] = {
        {"150 on 5000", 100, 48.5, 15, 10, false, true},
        {"150 on 1400", 50, 25, 15, 10, false, false},
        {"250 without permission", 100, 100, 25, 10, false, false},
        {"250 with permission", 100, 100, 25, 10, true, true},
        {"310 with permission", 100, 100, 31, 10, true, false},
    };
    for (const BumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectPolygonSimplify s;
        LineString* line = makeLine(rectWithBump(c.w, c.h, 10, c.bw, c.bh), true);
        // The result is true even in the cases where the bump stays, so only the area and point
        // count tell whether anything was removed. The owner is made after the call so that it
        // holds whatever pointer the pass leaves.
        EXPECT_TRUE(s.dealUShape(line, c.enlarge));
        OwnedLine owner(line);
        ASSERT_NE(nullptr, line);
        EXPECT_TRUE(line->isClosed());
        EXPECT_NEAR(c.removed ? c.w * c.h : c.w * c.h + c.bw * c.bh, areaOf(line), 1e-6);
        if (c.removed) {
            // Four corners plus the closing point: the bump's two feet, now in the middle of a
            // straight top edge, must go as well.
            EXPECT_EQ(5u, line->getPointsCount());
        }
    }
}

TEST(RectUShapeTest, NoAreaLimitOrSmallRingChangesNothing)
{
    RectPolygonSimplify s;
    // This is the ring whose bump the first test removes under the default limit, so the zero
    // alone keeps it here.
    s.setLimitArea(0);
    const Points ring = rectWithBump(100, 48.5, 10, 15, 10);
    LineString* line = makeLine(ring, true);
    EXPECT_TRUE(s.dealUShape(line, false));
    OwnedLine owner(line);
    EXPECT_TRUE(samePoints(pointsOf(OwnedLine(makeLine(ring, true)).get()), pointsOf(line)));
    LineString* none = nullptr;
    // A null line counts as success for this pass but as failure for the concave one.
    EXPECT_TRUE(s.dealUShape(none, false));
    EXPECT_FALSE(s.dealConcaveUShape(none));
}

TEST(RectUShapeTest, OneScanRemovesTheSmallerBump)
{
    // Ring of 1500 with bumps of 150 and 100: the smaller goes first, after
    // which 150 exceeds a tenth of the ring and stays.
    Points ring{{0, 0}, {50, 0}, {50, 25}, {45, 25}, {45, 35}, {35, 35}, {35, 25}, {25, 25}, {25, 35}, {10, 35},
        {10, 25}, {0, 25}};
    RectPolygonSimplify s;
    LineString* line = makeLine(ring, true);
    ASSERT_NEAR(1500, areaOf(line), 1e-9);
    // Order decides the result: taking 150 first would leave 1350, where 100 is still under a
    // tenth, and both bumps would go, ending at 1250.
    EXPECT_TRUE(RectPolygonSimplifyTestAccess::uScan(s, line, false));
    OwnedLine owner(line);
    EXPECT_NEAR(1400, areaOf(line), 1e-9);
    LineString* whole = makeLine(ring, true);
    EXPECT_TRUE(s.dealUShape(whole, false));
    OwnedLine wholeOwner(whole);
    EXPECT_NEAR(1400, areaOf(whole), 1e-9);
}

TEST(RectUShapeTest, FillBeatsEveryCut)
{
    // A chamfered corner (fill of area 12.5) and a 2 x 2 bump (cut of 4):
    // the scan squares the corner first.
    const Points ring{{0, 0}, {100, 0}, {100, 95}, {95, 100}, {52, 100}, {52, 102}, {50, 102}, {50, 100}, {0, 100}};
    RectPolygonSimplify s;
    LineString* line = makeLine(ring, true);
    EXPECT_TRUE(RectPolygonSimplifyTestAccess::uScan(s, line, false));
    OwnedLine owner(line);
    const Points after = pointsOf(line);
    bool corner = false, bump = false;
    for (const Point& p : after) {
        corner = corner || (p.getX() == 100 && p.getY() == 100);
        bump = bump || (p.getX() == 52 && p.getY() == 102);
    }
    EXPECT_TRUE(corner);
    EXPECT_TRUE(bump);
    // The ring starts at 9991.5, and filling the corner adds 12.5. Cutting the bump first would
    // give 9987.5 instead.
    EXPECT_NEAR(100 * 100 + 4, areaOf(line), 1e-9);
}

TEST(RectUShapeTest, ConcavePassTakesNotchesOnly)
{
    struct ConcaveCase {
        const char* name;
        double bh;
        bool reversed;
        double concave;
        bool removed;
    };
    const ConcaveCase cases[] = {
        {"notch of a counter-clockwise ring", -10, false, 1, true},
        {"notch of a clockwise ring", -10, true, 1, true},
        {"bump of a counter-clockwise ring", 10, false, 1, false},
        {"bump of a clockwise ring", 10, true, 1, false},
        {"pass off", -10, false, 0, false},
    };
    for (const ConcaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectPolygonSimplify s;
        s.setUConcaveArea(c.concave);
        Points ring = rectWithBump(100, 50, 40, 10, c.bh);
        // Reversal swaps left and right turns, so a notch must be recognised relative to the
        // ring's direction.
        if (c.reversed)
            std::reverse(ring.begin(), ring.end());
        LineString* line = makeLine(ring, true);
        const double before = areaOf(line);
        EXPECT_TRUE(s.dealConcaveUShape(line));
        OwnedLine owner(line);
        EXPECT_TRUE(line->isClosed());
        // The notch ring starts at 4900 and the bump ring at 5100; clockwise rings expect positive
        // areas too.
        EXPECT_NEAR(c.removed ? 5000.0 : before, areaOf(line), 1e-9);
    }
}
