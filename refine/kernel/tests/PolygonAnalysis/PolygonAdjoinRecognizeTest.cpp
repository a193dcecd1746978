// The gap measure between two polygons.

#include <RefineKernel/PolygonAnalysis/PolygonAdjoinRecognize.h>

#include "AdjoinTestSupport.h"
#include "PolygonAnalysis/AdjoinTriangleGroups.h"

#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using AdjoinTest::box;
using AdjoinTest::combBox;
using AdjoinTest::overlapShare;
using Algorithm::TriTopoPolygon;

struct AdjoinRelease {
    void operator()(PolygonAdjoinRecognize* object) const { PolygonAdjoinRecognize::destroy(object); }
};
typedef std::unique_ptr<PolygonAdjoinRecognize, AdjoinRelease> AdjoinPtr;

constexpr double kAdjoinPi = 3.14159265358979323846;

AdjoinPtr adjoinPair(Geometries::Polygon* first, Geometries::Polygon* second, double w, double density = 0,
                     std::uint64_t mode = 0)
{
    AdjoinPtr adjoin(PolygonAdjoinRecognize::create());
    adjoin->setMaxBufferWidth(w);
    adjoin->setDensityThreshold(density);
    adjoin->setProcessMode(mode);
    adjoin->setSrsPolygons(first, second, true);
    return adjoin;
}

void expectAdjoinZero(const PolygonAdjoinRecognize& adjoin)
{
    EXPECT_EQ(adjoin.getWidth(), 0);
    EXPECT_EQ(adjoin.getLength(), 0);
    EXPECT_EQ(adjoin.getBridgeArea(), 0);
    EXPECT_EQ(adjoin.getTrueBridgeArea(), 0);
    EXPECT_EQ(adjoin.getBridgeGeo(), nullptr);
}

// Rectangles 100 long and 20 thick, one above the other.
TEST(PolygonAdjoinRecognize, PairsOfRectanglesByGapAndBufferWidth)
{
    struct Case {
        const char* name;
        double w;
        double gap;
        bool result;
    };
    const Case cases[] = {
        {"zero width", 0, 2.5, false},
        {"negative width", -5, 2.5, false},
        {"farther than 1.5 W", 5, 8, false},
        {"half the width apart", 5, 2.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometries::Polygon* lower = box(0, 0, 100, 20);
        Geometries::Polygon* upper = box(0, 20 + c.gap, 100, 40 + c.gap);
        AdjoinPtr adjoin = adjoinPair(lower, upper, c.w, 0, PolygonAdjoinRecognize::kBuildBridgeGeometry);
        EXPECT_EQ(adjoin->process(), c.result);
        if (!(c.w > 0)) {
            expectAdjoinZero(*adjoin);
            EXPECT_FALSE(adjoin->hasTriangulation());
            continue;
        }
        if (!c.result) {
            EXPECT_EQ(adjoin->getBridgeArea(), 0);
            EXPECT_EQ(adjoin->getBridgeGeo(), nullptr);
            continue;
        }
        EXPECT_NEAR(adjoin->getWidth(), c.w / 2, 0.05 * c.w / 2);
        EXPECT_NEAR(adjoin->getLength(), 100, 10);
        EXPECT_NEAR(adjoin->getTrueBridgeArea(), 100 * c.gap, 1e-6);
        EXPECT_GE(adjoin->getBridgeArea(), adjoin->getTrueBridgeArea() - 1e-9);
        const Geometries::Geometry* bridge = adjoin->getBridgeGeo();
        ASSERT_NE(bridge, nullptr);
        EXPECT_EQ(bridge->getGeometryType(), 4);
        EXPECT_LT(overlapShare(bridge, lower), 1e-9);
        EXPECT_LT(overlapShare(bridge, upper), 1e-9);
        EXPECT_NEAR(AdjoinTest::areaOf(bridge), adjoin->getTrueBridgeArea(), 1e-6);

        // Both lists in triangulation order, the true set inside the other.
        PolygonAdjoinRecognize::TriangleList all;
        PolygonAdjoinRecognize::TriangleList chosen;
        adjoin->getBridgeTriangles(all);
        adjoin->getTrueBridgeTriangles(chosen);
        EXPECT_FALSE(chosen.empty());
        EXPECT_LE(chosen.size(), all.size());
        std::vector<TriTopoPolygon*> allList(all.begin(), all.end());
        for (TriTopoPolygon* triangle : chosen)
            EXPECT_NE(std::find(allList.begin(), allList.end(), triangle), allList.end());
    }
}

// Staggered rectangles: the end of the gap fans out into slivers from the
// corner of the lower one.
TEST(PolygonAdjoinRecognize, FilterAngleDropsSliversFromTheBridges)
{
    const double w = 5;
    AdjoinPtr plain = adjoinPair(box(0, 0, 100, 20), box(60, 22.5, 160, 42.5), w);
    AdjoinPtr filtered = adjoinPair(box(0, 0, 100, 20), box(60, 22.5, 160, 42.5), w);
    filtered->setBridgeFilterAngle(kAdjoinPi / 12);
    ASSERT_TRUE(plain->process());
    ASSERT_TRUE(filtered->process());

    PolygonAdjoinRecognize::TriangleList before;
    PolygonAdjoinRecognize::TriangleList after;
    plain->getBridgeTriangles(before);
    filtered->getBridgeTriangles(after);
    double sliverArea = 0;
    std::size_t slivers = 0;
    for (const TriTopoPolygon* triangle : before) {
        if (AdjoinTriangleGroups::cacTriangleMinAngle(triangle) < kAdjoinPi / 12) {
            sliverArea += triangle->getArea();
            ++slivers;
        }
    }
    ASSERT_GT(slivers, 0u) << "the fixture must hold slivers";
    EXPECT_EQ(after.size(), before.size() - slivers);
    for (const TriTopoPolygon* triangle : after)
        EXPECT_GE(AdjoinTriangleGroups::cacTriangleMinAngle(triangle), kAdjoinPi / 12);
    EXPECT_NEAR(filtered->getBridgeArea(), plain->getBridgeArea() - sliverArea, 1e-6);
}

// The lower side carries a vertex every 10 from x = 0, the upper one at 0
// and then 2.5 past each lower one: the only right-angled gap triangle
// stands at the left end on the upper side's first 2.5; its neighbour
// across the side towards the gap is an obtuse bridge (116.6 degrees,
// smallest angle 18.4), as are the gap triangles after it.
AdjoinPtr loneBridgeFixture(double filterAngle)
{
    std::vector<double> lowerXs;
    std::vector<double> upperXs;
    for (double x = 10; x < 100; x += 10) {
        lowerXs.push_back(x);
        upperXs.push_back(x - 7.5);
    }
    // No densification: the vertices are the ones placed.
    AdjoinPtr adjoin = adjoinPair(combBox(0, 0, 100, 20, lowerXs, true), combBox(0, 22.5, 95, 42.5, upperXs, false),
                                  5, 1000);
    adjoin->setBridgeFilterAngle(filterAngle);
    return adjoin;
}

TEST(PolygonAdjoinRecognize, LoneTrueBridgeIsWidenedByItsSideNeighbours)
{
    struct Case {
        const char* name;
        double filterAngle;
        bool result;
    };
    // A filter of 20 degrees takes the obtuse slivers out of the bridges,
    // so that no neighbour is left to widen the lone triangle.
    const Case cases[] = {
        {"bridge neighbour within 145 degrees", 0, true},
        {"no bridge neighbour", 20 * kAdjoinPi / 180, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdjoinPtr adjoin = loneBridgeFixture(c.filterAngle);
        EXPECT_EQ(adjoin->process(), c.result);
        PolygonAdjoinRecognize::TriangleList chosen;
        adjoin->getTrueBridgeTriangles(chosen);
        if (c.result) {
            EXPECT_GE(chosen.size(), 2u);
            // Only the lone triangle has a base edge to measure.
            EXPECT_NEAR(adjoin->getWidth(), 2.5, 1e-9);
            EXPECT_NEAR(adjoin->getLength(), 1.25, 1e-9);
        } else {
            EXPECT_EQ(chosen.size(), 1u);
            EXPECT_EQ(adjoin->getWidth(), 0);
            EXPECT_EQ(adjoin->getLength(), 0);
        }
    }
}

// Aligned vertices give right-angled (true) gap triangles; a stretch where
// the upper vertices sit halfway between the lower ones gives obtuse ones
// that touch the true bridges at both ends of the stretch.
TEST(PolygonAdjoinRecognize, TouchingGroupJoinsUnlessItHasALongEdge)
{
    struct Case {
        const char* name;
        double spacing; // of the staggered stretch
        bool promoted;
    };
    // W = 5: edges of 10 are not longer than 2 W, edges of 12 are.
    const Case cases[] = {
        {"short edges", 10, true},
        {"edge longer than 2 W", 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> lowerXs;
        std::vector<double> upperXs;
        for (double x = 10; x <= 30; x += 10) {
            lowerXs.push_back(x);
            upperXs.push_back(x);
        }
        const double start = 40;
        const double end = start + 4 * c.spacing;
        for (double x = start; x <= end + 1e-9; x += c.spacing)
            lowerXs.push_back(x);
        for (double x = start + c.spacing / 2; x < end; x += c.spacing)
            upperXs.push_back(x);
        upperXs.push_back(start);
        upperXs.push_back(end);
        for (double x = end + 10; x < 140; x += 10) {
            lowerXs.push_back(x);
            upperXs.push_back(x);
        }
        std::sort(upperXs.begin(), upperXs.end());
        AdjoinPtr adjoin = adjoinPair(combBox(0, 0, 140, 20, lowerXs, true),
                                      combBox(0, 22.5, 140, 42.5, upperXs, false), 5, 1000);
        ASSERT_TRUE(adjoin->process());
        PolygonAdjoinRecognize::TriangleList chosen;
        adjoin->getTrueBridgeTriangles(chosen);
        std::size_t obtuse = 0;
        for (const TriTopoPolygon* triangle : chosen)
            if (triangle->getMaxAngle() > AdjoinTriangleGroups::kTrueBridgeMaxAngle)
                ++obtuse;
        if (c.promoted)
            EXPECT_GE(obtuse, 7u);
        else
            EXPECT_EQ(obtuse, 0u);
        EXPECT_NEAR(adjoin->getWidth(), 2.5, 1e-9);
    }
}

TEST(PolygonAdjoinRecognize, ResultsAccumulateUntilReset)
{
    AdjoinPtr adjoin = adjoinPair(box(0, 0, 100, 20), box(0, 22.5, 100, 42.5), 5);
    ASSERT_TRUE(adjoin->process());
    const double bridgeArea = adjoin->getBridgeArea();
    const double trueArea = adjoin->getTrueBridgeArea();
    const double length = adjoin->getLength();
    const double width = adjoin->getWidth();
    ASSERT_TRUE(adjoin->process());
    EXPECT_NEAR(adjoin->getBridgeArea(), 2 * bridgeArea, 1e-9);
    EXPECT_NEAR(adjoin->getTrueBridgeArea(), 2 * trueArea, 1e-9);
    EXPECT_NEAR(adjoin->getLength(), 2 * length, 1e-9);
    EXPECT_NEAR(adjoin->getWidth(), width, 1e-9);

    adjoin->reset();
    expectAdjoinZero(*adjoin);
    EXPECT_FALSE(adjoin->hasTriangulation());
    EXPECT_EQ(adjoin->getMaxBufferWidth(), 5);
    // A new pair, half as long, measured from zero with the same width.
    adjoin->setSrsPolygons(box(0, 0, 50, 20), box(0, 22.5, 50, 42.5), true);
    ASSERT_TRUE(adjoin->process());
    EXPECT_NEAR(adjoin->getTrueBridgeArea(), trueArea / 2, 1e-6);
    EXPECT_NEAR(adjoin->getLength(), length / 2, 1e-6);
}

// A second pair stored without reset replaces the first (which the
// sanitizer build would report as leaked otherwise); a polygon handed back
// is kept.
TEST(PolygonAdjoinRecognize, StoringAPairAgainReplacesTheFirst)
{
    AdjoinPtr adjoin = adjoinPair(box(0, 0, 100, 20), box(0, 22.5, 100, 42.5), 5);
    Geometries::Polygon* lower = box(0, 0, 50, 20);
    Geometries::Polygon* upper = box(0, 22.5, 50, 42.5);
    adjoin->setSrsPolygons(lower, upper, true);
    adjoin->setSrsPolygons(upper, lower, true);
    adjoin->setSrsPolygons(nullptr, lower, true);
    ASSERT_TRUE(adjoin->process());
    EXPECT_NEAR(adjoin->getTrueBridgeArea(), 50 * 2.5, 1e-6);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
