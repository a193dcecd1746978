/*
 * Checks line measures, near-part merging and the sunken test of GeoSpatialCaculationComplex on
 * small figures whose answers can be worked out by hand. Most tests pair a regular case with the
 * special results for null, one-vertex or out-of-range input, which are 0, -1, false or an
 * untouched output depending on the method. The merge test goes through the point-list, new-line
 * and in-place forms in that order, and the last of these rewrites the lines the others read.
 */
#include <SpatialCalc/GeoSpatialCaculationComplex.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using SpatialCalc::ConstValue;
typedef SpatialCalc::GeoSpatialCaculationComplex C;

// The first points go 2 forward and 1 back along x: sunken at ratio 0.4 but no longer at 0.5, so
// the limit itself does not count. A list that returns to its start is sunken even at ratio 5, a
// steady diagonal not even at 0, and an empty list never reaches a ratio.
TEST(IsSunkenTest, TravelRatiosPerAxis)
{
    struct Case {
        Points list;
        double ratio;
        bool sunken;
    } cases[] = {
        {points({{0, 0}, {2, 0}, {1, 0}}), 0.4, true},  {points({{0, 0}, {2, 0}, {1, 0}}), 0.5, false},
        {points({{0, 0}, {2, 0}, {1, 0}}), 0, true},    {points({{0, 0}, {1, 1}, {2, 2}}), 0, false},
        {points({{0, 0}, {1, 1}, {2, 2}}), 0.7, false}, {points({{0, 0}, {1, 0}, {0, 0}}), 0, true},
        {points({{0, 0}, {1, 0}, {0, 0}}), 0.9, true},  {points({{0, 0}, {1, 0}, {0, 0}}), 5, true},
        {points({{0, 0}, {0, 4}, {0, 1}}), 0.5, true},  {Points(), 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sunken, C::IsSunken(c.list, c.ratio)) << c.list.size() << " vertices, ratio " << c.ratio;
}

TEST(LineFirstIndexOfMaxSegmentTest, FirstLongestSegment)
{
    // The segment lengths are 3, 4 and 3, and the index counts segments from 0. In the next case
    // two lengths of 2 tie and the first wins.
    EXPECT_EQ(1, C::LineFirstIndexOfMaxSegment(line({{0, 0}, {3, 0}, {3, 4}, {0, 4}}).get()));
    EXPECT_EQ(0, C::LineFirstIndexOfMaxSegment(line({{0, 0}, {0, 2}, {2, 2}}).get()));
    // Segments of zero length still count, so the answer is 0. The value -1 is kept for lines
    // without a segment, and for null.
    EXPECT_EQ(0, C::LineFirstIndexOfMaxSegment(line({{1, 1}, {1, 1}, {1, 1}}).get()));
    EXPECT_EQ(-1, C::LineFirstIndexOfMaxSegment(line({{1, 1}}).get()));
    EXPECT_EQ(-1, C::LineFirstIndexOfMaxSegment(nullptr));
}

TEST(IsLineExistExtentionTest, StraightContinuationAtEitherJoint)
{
    auto a = line({{0, 0}, {1, 0}});
    // The angle is the one between the two lines at their shared point, so a straight continuation
    // gives PI. The second row is the first with b reversed: the joint is found at either end of
    // b. Bending by atan(0.01), about 0.01, stays within the tolerance of 0.1, while a right angle
    // does not. A b of zero length reports angle 0.
    struct Case {
        Owned<Geometries::LineString> b;
        bool extends;
        double angle;
    } cases[] = {
        {line({{1, 0}, {2, 0.01}}), true, ConstValue::PI - std::atan(0.01)},
        {line({{2, 0.01}, {1, 0}}), true, ConstValue::PI - std::atan(0.01)},
        {line({{1, 0}, {1, 1}}), false, ConstValue::PI / 2},
        {line({{-1, 0}, {0, 0}}), true, ConstValue::PI},
        {line({{0, 0}, {0, -1}}), false, ConstValue::PI / 2},
        {line({{1, 0}, {1, 0}}), false, 0},
    };
    for (const Case& c : cases) {
        // A value no angle can take, so a method that leaves the output unwritten is noticed.
        double angle = -7;
        EXPECT_EQ(c.extends, C::IsLineExistExtention(a.get(), c.b.get(), 0.1, angle)) << c.angle;
        EXPECT_NEAR(c.angle, angle, 1e-12);
        EXPECT_EQ(c.extends, C::IsLineExistExtention(a.get(), c.b.get(), 0.1));
    }
    // No joint tested: the out angle is left alone.
    auto apart = line({{5, 5}, {6, 5}});
    auto single = line({{1, 0}});
    // In turn: the line itself, a line sharing no end with it, a single vertex on its end, and
    // null. The cast is needed because a braced list must deduce one element type.
    for (const Geometries::LineString* b : {a.get(), apart.get(), single.get(),
                                            static_cast<Geometries::LineString*>(nullptr)}) {
        double angle = -7;
        EXPECT_FALSE(C::IsLineExistExtention(a.get(), b, 0.1, angle));
        EXPECT_EQ(-7, angle);
    }
}

TEST(AverageDistanceLine2PolygonTest, SignedSamplesAcrossSquareAndHole)
{
    auto square = squarePolygon(0, 0, 10, {});
    auto across = line({{-5, 5}, {15, 5}});
    // Four steps give samples at x = -5, 0, 5, 10 and 15 with signed distances 5, 0, -5, 0 and 5;
    // their sum 5 over 5 samples is 1. Restricted to the inside, the sample at x = 5 alone remains
    // and gives -5; the two on the boundary do not count.
    EXPECT_NEAR(1, C::AverageDistanceLine2Polygon(across.get(), square.get(), 0, 1, 4, false), 1e-12);
    EXPECT_NEAR(-5, C::AverageDistanceLine2Polygon(across.get(), square.get(), 0, 1, 4, true), 1e-12);
    // The start fraction lies beyond the end fraction, which gives 0.
    EXPECT_EQ(0, C::AverageDistanceLine2Polygon(across.get(), square.get(), 0.6, 0.5, 4, false));
    // Outside only: inside-only finds nothing.
    auto outside = line({{20, 0}, {30, 0}});
    EXPECT_EQ(0, C::AverageDistanceLine2Polygon(outside.get(), square.get(), 0, 1, 4, true));
    // Inside a hole counts as outside, positive by the hole's nearest vertex.
    auto holed = squarePolygon(0, 0, 10, {{3, 3, 4}});
    // With both fractions 0 the start vertex alone is sampled. From (5, 5) the hole's edges at 3
    // and 7 are 2 away.
    auto inHole = line({{5, 5}, {5, 5.5}});
    EXPECT_NEAR(2, C::AverageDistanceLine2Polygon(inHole.get(), holed.get(), 0, 0, 1, false), 1e-12);
    // The outer edge is 1 away and the hole 2 away, so the nearer ring sets the distance.
    auto between = line({{1, 5}, {1, 6}});
    EXPECT_NEAR(-1, C::AverageDistanceLine2Polygon(between.get(), holed.get(), 0, 0, 1, false), 1e-12);
}

TEST(LineAverageDistanceTest, GuardedEndsAndParallels)
{
    auto b = line({{0, 0}, {10, 0}});
    auto parallel = line({{0, 2}, {10, 2}});
    EXPECT_DOUBLE_EQ(2, C::LineAverageDistance(parallel.get(), b.get()));
    auto across = line({{20, -5}, {20, 4}});
    EXPECT_EQ(0, C::LineAverageDistance(across.get(), b.get()));
    // The overhang beyond B's end gives no distance.
    auto overhang = line({{0, 3}, {20, 3}});
    // Half of the line lies beyond B. That half is left out of the average and not counted as 0,
    // which would have pulled the result down to 1.5.
    EXPECT_DOUBLE_EQ(3, C::LineAverageDistance(overhang.get(), b.get()));
    // A result of 0 is ambiguous: coinciding lines, null and a one-vertex line all give it.
    EXPECT_EQ(0, C::LineAverageDistance(b.get(), b.get()));
    EXPECT_EQ(0, C::LineAverageDistance(nullptr, b.get()));
    EXPECT_EQ(0, C::LineAverageDistance(line({{1, 1}}).get(), b.get()));
}

TEST(LineMainDistanceTest, MostFrequentBin)
{
    auto b = line({{0, 0}, {10, 0}});
    auto parallel = line({{0, 3}, {10, 3}});
    // The result is the distance itself and not a bound or the middle of a bin: a width of 5 still
    // gives 3. A width of 0 is accepted as well.
    for (double width : {0.0, 0.1, 5.0})
        EXPECT_DOUBLE_EQ(3, C::LineMainDistance(parallel.get(), b.get(), width, 100)) << width;
    // Mostly 1 away with a short excursion to 5.
    auto bumpy = line({{0, 1}, {8, 1}, {8, 5}, {10, 5}});
    // The stretch at distance 1 covers 8 of the 10 units along B, so its bin wins. An average
    // would have been pulled towards 5.
    EXPECT_DOUBLE_EQ(1, C::LineMainDistance(bumpy.get(), b.get(), 0.1, 100));
    EXPECT_EQ(-1, C::LineMainDistance(line({{1, 1}}).get(), b.get(), 0.1, 100));
    EXPECT_EQ(-1, C::LineMainDistance(parallel.get(), b.get(), 0.1, -1));
}

TEST(LineNearPartPercentTest, NearStretchesOfDensifiedLine)
{
    auto b = line({{0, 1}, {10, 1}});
    auto a = line({{0, 0}, {10, 0}, {10, 10}});
    // The first edge counts in full, as the next case confirms. Its 10 units and 1 unit of the
    // rising edge make 11 of 20, or 0.55.
    EXPECT_NEAR(0.55, C::LineNearPartPercent(a.get(), b.get(), 1.5), 1e-12);
    EXPECT_NEAR(1, C::LineNearPartPercent(line({{0, 0}, {10, 0}}).get(), b.get(), 1.5), 1e-12);
    EXPECT_EQ(0, C::LineNearPartPercent(line({{0, 5}, {10, 5}}).get(), b.get(), 1.5));
    EXPECT_EQ(0, C::LineNearPartPercent(nullptr, b.get(), 1.5));
}

TEST(LineNearPartMergeTest, NearPartsMeetOnMiddleLine)
{
    auto a = line({{0, 0}, {10, 0}});
    auto b = line({{0, 1}, {10, 1}});
    Points outA, outB;
    // The gap of 1 is within the limit of 2, so both lines move halfway, to y = 0.5, and end up
    // with the same vertices.
    ASSERT_TRUE(C::LineNearPartMerge(a.get(), b.get(), 2, outA, outB));
    EXPECT_TRUE(samePoints(outA, outB));
    for (std::size_t i = 0; i < outA.size(); ++i)
        EXPECT_DOUBLE_EQ(0.5, outA[i].getY());

    // Null out lines receive new lines; a distance below the gap makes none.
    Geometries::LineString* newA = nullptr;
    Geometries::LineString* newB = nullptr;
    EXPECT_FALSE(C::LineNearPartMerge(a.get(), b.get(), 0.5, newA, newB));
    EXPECT_EQ(nullptr, newA);
    ASSERT_TRUE(C::LineNearPartMerge(a.get(), b.get(), 2, newA, newB));
    // The new lines belong to the caller. Owning them before the remaining checks frees them even
    // when one of those returns early.
    Owned<Geometries::LineString> ownA(newA), ownB(newB);
    ASSERT_NE(nullptr, newB);
    EXPECT_TRUE(samePoints(outA, newA->getPoints()));
    EXPECT_TRUE(samePoints(outB, newB->getPoints()));

    // In place: the same objects carry the merged vertices.
    Geometries::LineString* pa = a.get();
    Geometries::LineString* pb = b.get();
    ASSERT_TRUE(C::LineNearPartMerge(pa, pb, 2));
    EXPECT_EQ(a.get(), pa);
    EXPECT_TRUE(samePoints(outA, a->getPoints()));
    EXPECT_TRUE(samePoints(outB, b->getPoints()));

    // Only the near end merges: the far vertex keeps its place.
    auto c = line({{0, 0}, {10, 0}});
    auto d = line({{0, 1}, {10, 9}});
    Points outC, outD;
    // The gap is 1 at the left end and 9 at the right, so the limit of 2 merges the first vertices
    // to (0, 0.5) and leaves the last ones.
    ASSERT_TRUE(C::LineNearPartMerge(c.get(), d.get(), 2, outC, outD));
    EXPECT_EQ(Point(0, 0.5), outC.front());
    EXPECT_EQ(Point(10, 9), outD.back());
    Points untouched = points({{7, 7}});
    // A null line fails before the output is touched, so the caller's earlier content survives.
    EXPECT_FALSE(C::LineNearPartMerge(nullptr, d.get(), 2, untouched, outD));
    EXPECT_EQ(1u, untouched.size());
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
