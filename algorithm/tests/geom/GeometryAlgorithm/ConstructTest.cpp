// Ellipse control points, segment buffer rectangles and random selection.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <set>

#include <gtest/gtest.h>

#include <Geometries/Envelope.h>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::GeometryAlgorithm;

namespace {

// The envelope from (0, 0) to (4, 2) has centre (2, 1) and half axes 2 and 1. Thirteen points
// describe four cubic curves that share their ends, so indices 0, 3, 6 and 9 lie on the ellipse at
// left, top, right and bottom, and index 12 repeats index 0 to close it.
TEST(GeometryAlgorithmEllipse, ControlPoints)
{
    Envelope e(0, 0, 4, 2);
    Point pts[13];
    GeometryAlgorithm::convertEllipseToBezier(e, pts);
    EXPECT_EQ(pts[0], Point(0, 1));
    EXPECT_EQ(pts[3], Point(2, 2));
    EXPECT_EQ(pts[6], Point(4, 1));
    EXPECT_EQ(pts[9], Point(2, 0));
    EXPECT_EQ(pts[12], pts[0]);
    // The points in between are handles, 0.5523 of a half axis away from the axis: 2 * 0.5523 =
    // 1.1046 along x, and 1 * 0.5523 along y.
    EXPECT_NEAR(pts[4].getX() - 2, 1.1046, 1e-4);
    EXPECT_NEAR(pts[1].getY() - 1, 0.5523, 1e-4);
}

TEST(GeometryAlgorithmBuffer, SegmentRectangle)
{
    GeoVectorT<Point> out;
    GeometryAlgorithm::getLineSegmentBufferPoints(Point(0, 0), Point(10, 0), 1, out, GeometryAlgorithm::GeoALG_ZERO);
    ASSERT_EQ(out.size(), 4u);
    // The distance of 1 also extends the rectangle past both ends of the segment, so x runs from
    // -1 to 11 and not from 0 to 10.
    const Coords expected = { { 11, -1 }, { 11, 1 }, { -1, 1 }, { -1, -1 } };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].getX(), expected[i].first, 1e-12);
        EXPECT_NEAR(out[i].getY(), expected[i].second, 1e-12);
    }
    // Neither a zero distance nor a zero-length segment adds points or empties the list, so the
    // four corners from the first call remain.
    GeometryAlgorithm::getLineSegmentBufferPoints(Point(0, 0), Point(10, 0), 0, out, GeometryAlgorithm::GeoALG_ZERO);
    GeometryAlgorithm::getLineSegmentBufferPoints(Point(3, 3), Point(3, 3), 1, out, GeometryAlgorithm::GeoALG_ZERO);
    EXPECT_EQ(out.size(), 4u);
}

TEST(GeometryAlgorithmRandom, RangeDrawsStayInBounds)
{
    AlgorithmVectorT<int> same;
    same.push_back(-1);
    // An empty range (a == b) yields a itself, 5 times here, appended after the -1 already in the
    // list.
    GeometryAlgorithm::randSelect(7, 7, 5, same);
    EXPECT_EQ(toStd(same), (std::vector<int>{ -1, 7, 7, 7, 7, 7 }));

    // Wide ranges too: every value lies in [a, b).
    for (int b : { 3, 1000000, 2000000000 }) {
        AlgorithmVectorT<int> values;
        GeometryAlgorithm::randSelect(0, b, 5000, values);
        ASSERT_EQ(values.size(), 5000u);
        std::set<int> seen;
        for (int v : values) {
            ASSERT_GE(v, 0);
            ASSERT_LT(v, b);
            seen.insert(v);
        }
        // With 5000 draws from three values, missing one of them is practically impossible.
        if (b == 3) {
            EXPECT_EQ(seen.size(), 3u);
        }
    }
}

TEST(GeometryAlgorithmRandom, GeneratorIsNotReseededPerCall)
{
    // Calls within one second must not repeat one selection.
    std::set<std::vector<int>> selections;
    for (int i = 0; i < 20; ++i) {
        AlgorithmVectorT<int> values;
        GeometryAlgorithm::randSelect(0, 1000000, 4, values);
        selections.insert(toStd(values));
    }
    EXPECT_GT(selections.size(), 1u);
}

TEST(GeometryAlgorithmRandom, ItemSelection)
{
    AlgorithmVectorT<int> items;
    for (int i = 0; i < 50; ++i)
        items.push_back(100 + i);

    AlgorithmVectorT<int> out;
    out.push_back(1);
    // A count of 0 empties the output list.
    GeometryAlgorithm::randSelect(items, 0, out);
    EXPECT_TRUE(out.empty());

    out.push_back(1);
    // A count equal to the list size appends the whole list in order: 1 + 50 = 51 entries, with
    // the first item, 100, at index 1.
    GeometryAlgorithm::randSelect(items, 50, out);
    EXPECT_EQ(out.size(), 51u);
    EXPECT_EQ(out[1], 100);

    for (int round = 0; round < 20; ++round) {
        // A smaller count replaces the old contents, here 51 entries in the first round. The
        // result may be shorter than the 10 asked for, but has at least one item.
        GeometryAlgorithm::randSelect(items, 10, out);
        ASSERT_LE(out.size(), 10u);
        ASSERT_GE(out.size(), 1u);
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_GE(out[i], 100);
            ASSERT_LT(out[i], 150);
            if (i > 0) {
                ASSERT_LT(out[i - 1], out[i]); // distinct, in list order
            }
        }
    }

    AlgorithmVectorT<int> empty;
    AlgorithmVectorT<int> untouched;
    untouched.push_back(5);
    // An empty source list leaves the output as it was.
    GeometryAlgorithm::randSelect(empty, 3, untouched);
    EXPECT_EQ(untouched.size(), 1u);
}

} // namespace
