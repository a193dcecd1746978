// The width measure on shapes whose widths are known: box estimates of
// rectangle-like polygons, the triangle formula, the verdict mode, the
// statistics of the width samples and the lazy getters.

#include <CartoKernel/narrow/GeometryWidth.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "narrow/WidthStatistic.h"

#include "support/OwnedGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryWidth;
using Geometries::Polygon;
using KernelTest::makePolygon;

typedef KernelTest::OwnedPolygon PolygonPtr;

PolygonPtr rectangle(double w, double h)
{
    return makePolygon({{0, 0}, {w, 0}, {w, h}, {0, h}});
}

// An L of arms 10 long and 2 wide: neither box-like nor a triangle.
PolygonPtr lShape()
{
    return makePolygon({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}});
}

double measure(const Polygon* polygon, double refWidth = 0)
{
    GeometryWidth width;
    width.setRefWidth(refWidth);
    width.setSourcePolygon(polygon);
    width.calcPolygonWidth();
    return width.getPolygonWidth();
}

TEST(GeometryWidthTest, MeasuringModeOnKnownShapes)
{
    struct Case {
        const char* name;
        PolygonPtr polygon;
        double expected;
    };
    std::vector<Case> cases;
    cases.push_back({"10 x 2 rectangle, box short side", rectangle(10, 2), 2});
    cases.push_back({"2 x 1.5 rectangle, H 3.5 < 2L 4", rectangle(2, 1.5), 1.5});
    // A 10 x 2 bar with a 2.4 x 1 notch: area share 0.88 of its box,
    // half perimeter 13, so (S + (H - L)) / 2 = (2 + 3) / 2.
    cases.push_back({"box share 0.88 averages S and H - L",
                     makePolygon({{0, 0}, {10, 0}, {10, 2}, {6.2, 2}, {6.2, 1}, {3.8, 1}, {3.8, 2}, {0, 2}}), 2.5});
    // Corners (4,0) and (0,3) lie farthest from the centroid: two thirds of
    // the height 2.4 over the hypotenuse.
    cases.push_back({"3-4-5 triangle", makePolygon({{0, 0}, {4, 0}, {0, 3}}), 1.6});
    for (const Case& c : cases)
        EXPECT_NEAR(measure(c.polygon.get()), c.expected, 1e-9) << c.name;
}

TEST(GeometryWidthTest, ShapesThatFailTheBoxTestAreMeasuredFromTheirTriangles)
{
    // A 2 x 2 square: 2L = 4 is not above H = 4, so no box estimate.
    const double square = measure(rectangle(2, 2).get());
    EXPECT_GT(square, 0.5);
    EXPECT_LE(square, 2.0 + 1e-9);
    EXPECT_NE(square, 2.0);
    const double l = measure(lShape().get());
    EXPECT_GT(l, 1.0);
    EXPECT_LT(l, 3.0);
}

TEST(GeometryWidthTest, VerdictMode)
{
    const struct {
        const char* name;
        PolygonPtr polygon;
        double refWidth;
        double expected;
    } cases[] = {
        {"10 x 2 rectangle, reference 3", rectangle(10, 2), 3, 1.0},
        {"10 x 2 rectangle, reference 1", rectangle(10, 2), 1, 0.0},
        {"3-4-5 triangle, side 3 within 3", makePolygon({{0, 0}, {4, 0}, {0, 3}}), 3, 1.0},
        {"3-4-5 triangle, no side within 2.9", makePolygon({{0, 0}, {4, 0}, {0, 3}}), 2.9, 0.0},
        {"L of arms 2 wide, reference 5", lShape(), 5, 1.0},
        {"L of arms 2 wide, reference 0.5", lShape(), 0.5, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measure(c.polygon.get(), c.refWidth), c.expected) << c.name;
}

TEST(GeometryWidthTest, SampleStatistics)
{
    using CartoKernel::WidthStatistic::combineSamples;
    std::vector<double> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(i);
    std::vector<double> twentyOne(many.begin(), many.begin() + 21);
    twentyOne.back() = 100;
    const struct {
        const char* name;
        std::vector<double> samples;
        unsigned char style;
        int eraseSize;
        double expected;
    } cases[] = {
        {"median of three is their mean", {3, 1, 2.5}, 2, 10, 6.5 / 3},
        {"median of four is the third smallest", {4, 1, 3, 2}, 2, 10, 3},
        {"window, fewer than 22 samples: plain mean", twentyOne, 4, 10, (210.0 - 20 + 100) / 21},
        {"window of 10 around the median of 30", many, 4, 10, 15},
        {"trimmed mean below the erase size: plain mean", {1, 2, 6}, 1, 10, 3},
        {"trimmed mean, negative erase size: plain mean", {1, 2, 6}, 1, -1, 3},
        {"trimmed mean with every sample kept", many, 1, 0, 14.5},
        {"no known style bit", {1, 2}, 16, 10, 0},
        {"no samples", {}, 1, 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(combineSamples(c.samples, c.style, 1.0, c.eraseSize), c.expected, 1e-12) << c.name;
}

TEST(GeometryWidthTest, ValidScaleOtherThanOneIsTakenAsOne)
{
    // With erase size 0 the trimmed mean runs over every sample count: a
    // scale of 0 divided by zero, a negative one read outside the samples.
    GeometryWidth reference;
    reference.setEraseSizeEpsilon(0);
    reference.setSourcePolygon(lShape().get());
    const double expected = reference.getPolygonWidth();
    ASSERT_GT(expected, 0);
    for (int scale : {0, -3, 5}) {
        GeometryWidth width;
        width.setEraseSizeEpsilon(0);
        width.setValidScale(scale);
        EXPECT_EQ(width.getValidScale(), 1.0) << scale;
        width.setSourcePolygon(lShape().get());
        EXPECT_EQ(width.getPolygonWidth(), expected) << scale;
    }
}

TEST(GeometryWidthTest, LazyGettersAndIgnoredInputs)
{
    GeometryWidth width;
    width.setSourcePolygon(rectangle(10, 2).get());
    EXPECT_EQ(width.getPolygonWidth(), 2);
    // A stored width is not computed again: a new source without reset
    // keeps it, and a null source changes nothing.
    width.setSourcePolygon(rectangle(10, 4).get());
    EXPECT_EQ(width.getPolygonWidth(), 2);
    width.setSourcePolygon(nullptr);
    width.reset();
    EXPECT_EQ(width.getPolygonWidth(), 0);
    width.setSourcePolygon(rectangle(10, 4).get());
    width.setSourcePolygon(nullptr);
    EXPECT_EQ(width.getPolygonWidth(), 4);

    // A result of 0 counts as not computed: the getter runs again.
    GeometryWidth verdict;
    verdict.setRefWidth(1);
    verdict.setSourcePolygon(rectangle(10, 2).get());
    EXPECT_EQ(verdict.getPolygonWidth(), 0.0);
    verdict.setRefWidth(3);
    EXPECT_EQ(verdict.getPolygonWidth(), 1.0);
}

TEST(GeometryWidthTest, GeographicFlagChangesNoResult)
{
    for (const bool geographic : {false, true}) {
        GeometryWidth plain;
        GeometryWidth flagged;
        flagged.setGeographic(geographic);
        plain.setSourcePolygon(lShape().get());
        flagged.setSourcePolygon(lShape().get());
        EXPECT_EQ(plain.getPolygonWidth(), flagged.getPolygonWidth());
        EXPECT_EQ(plain.getMaxWidth(), flagged.getMaxWidth());
        EXPECT_GT(flagged.getMaxWidth(), 0);
    }
}

TEST(GeometryWidthTest, CreateAndDestroy)
{
    GeometryWidth* width = GeometryWidth::create();
    width->setSourcePolygon(rectangle(10, 2).get());
    EXPECT_EQ(width->getMaxWidth(), 2);
    GeometryWidth::destroy(width);
    EXPECT_EQ(width, nullptr);
}

} // namespace
