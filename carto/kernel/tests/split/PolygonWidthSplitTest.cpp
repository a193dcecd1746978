// The width split on shapes whose answer is known: the decisions taken
// before any set operation, a dumbbell whose corridor is thin or wide by
// its skeleton length, slivers handed to one side by their shared
// boundary, and the narrowness index.

#include <CartoKernel/split/PolygonWidthSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "support/OwnedGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonWidthSplit;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;
using Geometries::Polygon;
using KernelTest::makePolygon;

typedef KernelTest::OwnedGeometry GeometryPtr;

const Polygon* asPolygon(const GeometryPtr& geometry)
{
    return static_cast<const Polygon*>(geometry.get());
}

double area(const Geometry* geometry)
{
    return geometry == nullptr ? 0 : GeometryAlgorithm::cacGeometryArea(geometry);
}

// Two 20 x 20 squares joined by a corridor of the given width and length,
// centred on y = 10.
GeometryPtr dumbbell(double width, double length)
{
    const double lo = 10 - width / 2;
    const double hi = 10 + width / 2;
    const double right = 20 + length;
    return makePolygon({{0, 0}, {20, 0}, {20, lo}, {right, lo}, {right, 0}, {right + 20, 0}, {right + 20, 20},
                        {right, 20}, {right, hi}, {20, hi}, {20, 20}, {0, 20}});
}

struct Outcome {
    double wide;
    double thin;
};

Outcome splitOf(const Polygon* polygon, double w, double lengthScale = 1.0, double areaScale = 1.0)
{
    PolygonWidthSplit splitter;
    splitter.setWidthEpsilon(w);
    splitter.setFilterLengthScale(lengthScale);
    splitter.setFilterAreaScale(areaScale);
    splitter.setSourcePolygon(polygon);
    splitter.split();
    return {area(splitter.getWidePart()), area(splitter.getThinPart())};
}

TEST(PolygonWidthSplitTest, EarlyDecisionsTakeTheWholeSourceToOneSide)
{
    const GeometryPtr bar = makePolygon({{0, 0}, {100, 0}, {100, 3}, {0, 3}});
    const GeometryPtr small = makePolygon({{0, 0}, {5, 0}, {5, 2}, {0, 2}});
    struct Case {
        const char* name;
        const Polygon* polygon;
        double w;
        bool wide;
    } cases[] = {
        {"bar of width 3 at w = 5", asPolygon(bar), 5, false},
        {"bar of width 3 at w = 2", asPolygon(bar), 2, true},
        {"area 10 below 16 at w = 4", asPolygon(small), 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = splitOf(c.polygon, c.w);
        EXPECT_DOUBLE_EQ(c.wide ? outcome.wide : outcome.thin, area(c.polygon));
        EXPECT_EQ(c.wide ? outcome.thin : outcome.wide, 0);
    }
}

TEST(PolygonWidthSplitTest, NoSourceLeavesBothPartsNullAndResetForgetsTheParts)
{
    PolygonWidthSplit splitter;
    splitter.setWidthEpsilon(4);
    splitter.setSourcePolygon(nullptr);
    splitter.split();
    EXPECT_EQ(splitter.getWidePart(), nullptr);
    EXPECT_EQ(splitter.getThinPart(), nullptr);

    const GeometryPtr shape = dumbbell(2, 20);
    splitter.setSourcePolygon(asPolygon(shape));
    splitter.split();
    EXPECT_TRUE(splitter.getWidePart() != nullptr || splitter.getThinPart() != nullptr);
    splitter.reset();
    EXPECT_EQ(splitter.getWidePart(), nullptr);
    EXPECT_EQ(splitter.getThinPart(), nullptr);
}

TEST(PolygonWidthSplitTest, DumbbellCorridorIsThinOnlyWhenItsSkeletonIsLongEnough)
{
    // w = 4, L0 = 4; the corridor is 3 wide. A 20 long corridor keeps a
    // skeleton of about 20 inside it, a 3 long one of about 3. The area
    // scale lets the short corridor (area 9) pass as a piece rather than a
    // sliver. The square joins of the opening leave a small bevelled bulge
    // of each square at the corridor's mouths, and the bevels of the outer
    // corners are slivers that go back to the squares.
    struct Case {
        double length;
        bool corridorThin;
    } cases[] = {{20, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const GeometryPtr shape = dumbbell(3, c.length);
        PolygonWidthSplit splitter;
        splitter.setWidthEpsilon(4);
        splitter.setFilterAreaScale(0.1);
        splitter.setSourcePolygon(asPolygon(shape));
        splitter.split();
        const Geometry* wide = splitter.getWidePart();
        const Geometry* thin = splitter.getThinPart();
        EXPECT_NEAR(area(wide) + area(thin), area(shape.get()), 1e-6);
        if (!c.corridorThin) {
            EXPECT_EQ(thin, nullptr);
            continue;
        }
        ASSERT_NE(thin, nullptr);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(thin->getGeometryType(), Geometries::GeometryType_Polygon);
        const Geometries::Envelope box = thin->getEnvelope();
        EXPECT_NEAR(box.getMinX(), 20, 1e-9);
        EXPECT_NEAR(box.getMaxX(), 40, 1e-9);
        EXPECT_GT(area(thin), 0.9 * 3 * c.length);
        EXPECT_LE(area(thin), 3 * c.length + 1e-9);
        // Both squares, whole corners included, are wide.
        for (const Point& corner : {Point(0, 0), Point(0, 20), Point(60, 0), Point(60, 20)}) {
            GeometryPtr probe(GeometryFactory::createPoint(corner.getX(), corner.getY()));
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(wide, probe.get()));
        }
    }
}

TEST(PolygonWidthSplitTest, WidePieceWithAShortSkeletonGoesThinInWorldAndRasterCoordinates)
{
    // A 20 x 20 square with a corridor 3 wide and 40 long ending in a knob:
    // at w = 4 the opening keeps the knob as a wide piece of its own. With
    // L0 = 12 the skeleton's stretch inside a 5 x 5 knob is shorter than
    // L0 and the knob goes to the thin side; inside a 6 x 6 knob it is not
    // and the knob stays wide. The same holds with the skeleton tests in
    // the 512 x 512 raster over the skeleton's extent (taken for any number
    // of pieces above 0), where lengths and L0 are in pixels, and the pieces
    // come back in world coordinates.
    struct Case {
        double knob;
        bool knobThin;
    } cases[] = {{5, true}, {6, false}};
    const double corridor = 3 * 40;
    for (const Case& c : cases) {
        const double k0 = 10 - c.knob / 2;
        const double k1 = 10 + c.knob / 2;
        const GeometryPtr shape = makePolygon({{0, 0}, {20, 0}, {20, 8.5}, {60, 8.5}, {60, k0}, {60 + c.knob, k0},
                                               {60 + c.knob, k1}, {60, k1}, {60, 11.5}, {20, 11.5}, {20, 20}, {0, 20}});
        for (std::uint64_t count : {PolygonWidthSplit::kDefaultUseCoorTransformCount, std::uint64_t(0)}) {
            SCOPED_TRACE(std::to_string(c.knob) + (count == 0 ? " knob, raster" : " knob, world"));
            PolygonWidthSplit splitter;
            splitter.setWidthEpsilon(4);
            splitter.setFilterAreaScale(0.1);
            splitter.setFilterLengthScale(3);
            splitter.setUseCoorTransformCount(count);
            splitter.setSourcePolygon(asPolygon(shape));
            splitter.split();
            const double thin = area(splitter.getThinPart());
            EXPECT_NEAR(area(splitter.getWidePart()) + thin, area(shape.get()), 1e-6);
            EXPECT_GT(thin, 0.9 * corridor);
            if (c.knobThin)
                EXPECT_GT(thin, corridor + 0.9 * c.knob * c.knob);
            else
                EXPECT_LE(thin, corridor);
        }
    }
}

TEST(PolygonWidthSplitTest, SharpJointOfTheCommonBoundaryIsSmoothed)
{
    // A slanted corridor leaves the left square at (20, 8) in a sharp
    // corner between the corridor's side and the cut across its mouth. The
    // smoothing moves that corner onto the corridor's side; with the angle
    // epsilon at 0 it stays. Either way the sides add up to the source.
    const GeometryPtr shape = makePolygon({{0, 0}, {20, 0}, {20, 8}, {50, 18}, {50, 0}, {70, 0}, {70, 20}, {50, 20},
                                           {50, 21}, {20, 11}, {20, 20}, {0, 20}});
    const GeometryPtr corner(GeometryFactory::createPoint(20, 8));
    struct Case {
        double epsilon;
        bool cornerOnThin;
    } cases[] = {{PolygonWidthSplit::kDefaultSharpAngleEpsilon, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epsilon);
        PolygonWidthSplit splitter;
        splitter.setWidthEpsilon(4);
        splitter.setSharpAngleEpsilon(c.epsilon);
        splitter.setSharpAngleDistanceScale(0.5);
        splitter.setSourcePolygon(asPolygon(shape));
        splitter.split();
        ASSERT_NE(splitter.getThinPart(), nullptr);
        EXPECT_NEAR(area(splitter.getWidePart()) + area(splitter.getThinPart()), area(shape.get()), 1e-6);
        EXPECT_EQ(GeosBridge::GeometryAlgo::intersects(splitter.getThinPart(), corner.get()), c.cornerOnThin);
    }
}

TEST(PolygonWidthSplitTest, SliverJoinsTheWidePartWhenItsSharedBoundaryIsLong)
{
    // A 1 x 3 spike on an L of arms 20 wide is a sliver at w = 4 (area 3 <=
    // 16). Its outline is R = 8 and its base l = 1: (R - 2 L0) / l is 0
    // with L0 = 4 (joins the L) and 7.2 with L0 = 0.4 (thin). The L fills
    // too little of its box to pass for a bar.
    const GeometryPtr shape = makePolygon(
        {{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {11, 40}, {11, 43}, {10, 43}, {10, 40}, {0, 40}});
    struct Case {
        double lengthScale;
        double thin;
    } cases[] = {{1.0, 0}, {0.1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthScale);
        const Outcome outcome = splitOf(asPolygon(shape), 4, c.lengthScale);
        EXPECT_NEAR(outcome.thin, c.thin, 1e-6);
        EXPECT_NEAR(outcome.wide, area(shape.get()) - c.thin, 1e-6);
    }
}

TEST(PolygonWidthSplitTest, WithoutSkeletonThePiecesKeepTheSidesOfTheOpening)
{
    // A triangle whose top edge runs back over itself to a 3 x 30 corridor:
    // no skeleton can be extracted from that ring. The opening's pieces
    // must still reach the outcome: the triangle wide, the corridor thin,
    // and nothing counted twice.
    const GeometryPtr shape =
        makePolygon({{0, 0}, {60, 0}, {0, 60}, {30, 60}, {30, 90}, {27, 90}, {27, 60}, {0, 60}});
    PolygonWidthSplit splitter;
    splitter.setWidthEpsilon(4);
    splitter.setSourcePolygon(asPolygon(shape));
    splitter.split();
    EXPECT_NEAR(area(splitter.getThinPart()), 90, 1e-6);
    EXPECT_NEAR(area(splitter.getWidePart()), 1800, 1e-6);
}

TEST(PolygonWidthSplitTest, NarrownessIndex)
{
    const GeometryPtr square = makePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const GeometryPtr bar = makePolygon({{0, 0}, {4, 0}, {4, 1}, {0, 1}});
    const GeometryPtr flat = makePolygon({{0, 0}, {4, 0}, {8, 0}});
    EXPECT_DOUBLE_EQ(PolygonWidthSplit::PolygonNarrow(asPolygon(square)), 1.0);
    EXPECT_DOUBLE_EQ(PolygonWidthSplit::PolygonNarrow(asPolygon(bar)), 1.5625);
    EXPECT_EQ(PolygonWidthSplit::PolygonNarrow(asPolygon(flat)), 0);
    EXPECT_EQ(PolygonWidthSplit::PolygonNarrow(nullptr), 0);
    EXPECT_EQ(CartoKernel::formatIntToString(3, 2), "3+2");
    EXPECT_EQ(CartoKernel::formatIntToString(-1, 12), "-1+12");
}

} // namespace
