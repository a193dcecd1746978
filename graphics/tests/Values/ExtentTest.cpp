/*
 * Checks bounding boxes with inclusive edges and exact comparison, and the arithmetic of Location.
 * An empty extent is stored inside out, its minima at DBL_MAX and its maxima at -DBL_MAX, and much
 * follows from that: the first point included sets all four sides, and an ordinary extent does not
 * intersect it.
 */
#include <GraphicsKit/Values/Extent.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using Vel::GraphicsKit::Extent;
using Vel::GraphicsKit::Location;

namespace {

struct ExtentPairCase {
    const char* name;
    Extent a;
    Extent b;
    bool intersect;
    bool aContainsB;
};

void expectExtent(const Extent& e, double minX, double minY, double maxX, double maxY)
{
    EXPECT_EQ(minX, e.getMinX());
    EXPECT_EQ(minY, e.getMinY());
    EXPECT_EQ(maxX, e.getMaxX());
    EXPECT_EQ(maxY, e.getMaxY());
}

} // namespace

TEST(Extent, PairsIntersectAndContainInclusively)
{
    // No tolerance: a gap of 1e-7 already separates two extents. Containment is asked one way,
    // whether a holds b. The empty extent counts as held because its minima lie above and its
    // maxima below those of the other extent.
    const std::vector<ExtentPairCase> cases = {
        {"shared edge", Extent(0, 0, 1, 1), Extent(1, 0, 2, 1), true, false},
        {"1e-7 apart", Extent(0, 0, 1, 1), Extent(1.0000001, 0, 2, 1), false, false},
        {"apart in y only", Extent(0, 0, 1, 1), Extent(0, 1.5, 1, 2), false, false},
        {"corner touch", Extent(0, 0, 1, 1), Extent(1, 1, 2, 2), true, false},
        {"same", Extent(0, 0, 1, 1), Extent(0, 0, 1, 1), true, true},
        {"inner", Extent(0, 0, 4, 4), Extent(1, 1, 2, 2), true, true},
        {"outer", Extent(1, 1, 2, 2), Extent(0, 0, 4, 4), true, false},
        {"empty against ordinary", Extent(), Extent(0, 0, 1, 1), false, false},
        {"ordinary holds the empty extent", Extent(0, 0, 1, 1), Extent(), false, true},
    };
    for (const ExtentPairCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.intersect, c.a.intersect(c.b));
        EXPECT_EQ(c.intersect, Extent::intersection(c.a, c.b));
        EXPECT_EQ(c.intersect, c.b.intersect(c.a));
        EXPECT_EQ(c.aContainsB, c.a.contain(c.b));
    }
}

TEST(Extent, EmptyExtentMeasuresAndGrowth)
{
    Extent empty;
    expectExtent(empty, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);
    EXPECT_FALSE(empty.contain(0.0, 0.0));
    // -DBL_MAX - DBL_MAX overflows to minus infinity, and the product of two such sides is plus
    // infinity, so a positive area does not rule out an empty extent.
    EXPECT_TRUE(std::isinf(empty.getWidth()) && empty.getWidth() < 0);
    EXPECT_TRUE(std::isinf(empty.getHeight()) && empty.getHeight() < 0);
    EXPECT_TRUE(std::isinf(empty.getAera()) && empty.getAera() > 0);

    Extent grown;
    grown.expandToInclude(Location(3, -2));
    expectExtent(grown, 3, -2, 3, -2);
    EXPECT_TRUE(grown.contain(Location(3, -2)));
    EXPECT_EQ(0.0, grown.getAera());

    // Sides only move outward: -1 replaces 3 as the minimum x, while 3 stays the maximum x against
    // 0.
    grown.expandToInclude(Extent(-1, 5, 0, 6));
    expectExtent(grown, -1, -2, 3, 6);
    grown.expandToInclude(grown);
    expectExtent(grown, -1, -2, 3, 6);
    grown.expandBy(1, 2);
    expectExtent(grown, -2, -4, 4, 8);
    grown.reset();
    EXPECT_TRUE(Extent::equal(Extent(), grown));
}

TEST(Extent, NormalizeAndExactEquality)
{
    Extent swapped(5, 0, 1, 10);
    swapped.normalize();
    expectExtent(swapped, 1, 0, 5, 10);
    Extent both(2, 3, -2, -3);
    both.normalize();
    expectExtent(both, -2, -3, 2, 3);

    const Extent base(0, 0, 1, 1);
    EXPECT_TRUE(Extent::equal(base, Extent(Location(0, 0), Location(1, 1))));
    // 1e-15 is a few steps of a double near 1, so the sum really differs from 1.
    EXPECT_FALSE(Extent::equal(base, Extent(0, 0, 1 + 1e-15, 1)));
    EXPECT_FALSE(Extent::equal(Extent(NAN, 0, 1, 1), Extent(NAN, 0, 1, 1)));

    Extent* made = Extent::createExtent();
    EXPECT_TRUE(Extent::equal(Extent(), *made));
    Extent::destroy(made);
    Extent::destroy(nullptr);
}

TEST(Location, MinusIsArgumentMinusObjectAndUnsetIsOrigin)
{
    const Location a(1, 2);
    const Location b(4, 6);
    // The left operand is the one subtracted: 4 - 1 and 6 - 2.
    EXPECT_EQ(Location(3, 4), a - b);
    EXPECT_EQ(Location(5, 8), a + b);
    EXPECT_NE(Location(NAN, 0), Location(NAN, 0));
    const Location unset;
    EXPECT_EQ(Location(0, 0), unset);
}
