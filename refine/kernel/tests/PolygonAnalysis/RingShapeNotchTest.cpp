#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include "../Skeleton/SkeletonTestSupport.h"

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::Corners;
using SkeletonTest::LineCoordinates;
using SkeletonTest::OwnedGenerate;
using SkeletonTest::OwnedGeometry;

// A polygon triangulated as the skeleton operators do, and an identifier
// set on its outline and triangulation.
struct NotchOutlineFixture {
    explicit NotchOutlineFixture(const Corners& corners)
        : polygon(SkeletonTest::makePolygon(corners)), generate(SkeletonTest::triangulate(polygon.get()))
    {
        identify.setLinearRing(static_cast<Geometries::Polygon*>(polygon.get())->getExteriorRing());
        identify.setDelaunayTopology(generate->getDelaunayTopology());
    }
    LineCoordinates lines() const { return SkeletonTest::coordinatesOf(identify.getSkeletonLines()); }

    OwnedGeometry polygon;
    OwnedGenerate generate;
    RingShapeIdentify identify;
};

// The flags and types of every triangle.
std::vector<std::pair<bool, unsigned char>> notchTriangleStates(const Algorithm::DelaunayTopology* topology)
{
    std::vector<std::pair<bool, unsigned char>> states;
    for (const Algorithm::TriTopoPolygon* triangle : topology->getTriTopoPolygons())
        states.emplace_back(triangle->getFlag(), triangle->getType());
    return states;
}

// An L with arms of width 2 and outer length 10.
const Corners kNotchThinL = {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}};

TEST(RingShapeNotch, RightAngledLGivesTheThreeMidpointLine)
{
    NotchOutlineFixture f(kNotchThinL);
    const auto before = notchTriangleStates(f.generate->getDelaunayTopology());
    EXPECT_EQ(f.identify.identify2(1), 3);
    EXPECT_EQ(f.lines(), (LineCoordinates{{{10, 1}, {1, 1}, {1, 10}}}));
    EXPECT_EQ(notchTriangleStates(f.generate->getDelaunayTopology()), before);

    // Another mode only classifies and leaves the line.
    const Geometries::Geometry* held = f.identify.getSkeletonLines();
    EXPECT_EQ(f.identify.identify2(0), 3);
    EXPECT_EQ(f.identify.getSkeletonLines(), held);
    EXPECT_EQ(notchTriangleStates(f.generate->getDelaunayTopology()), before);
}

TEST(RingShapeNotch, ArmRatiosChooseTheLLine)
{
    struct LCase {
        std::string name;
        Corners corners;
        LineCoordinates line;
    };
    const std::vector<LCase> cases = {
        {"thin arms", kNotchThinL, {{{10, 1}, {1, 1}, {1, 10}}}},
        {"fat L", {{0, 0}, {10, 0}, {10, 7}, {7, 7}, {7, 10}, {0, 10}}, {{{5, 10}, {5, 0}}}},
        {"short arm", {{0, 0}, {10, 0}, {10, 2}, {6, 2}, {6, 10}, {0, 10}}, {{{3, 0}, {3, 10}}}},
        {"long arm", {{0, 0}, {10, 0}, {10, 8}, {2, 8}, {2, 10}, {0, 10}}, {{{0, 4}, {10, 4}}}},
        {"long arm, reach below three quarters of the width",
         {{0, 0}, {10, 0}, {10, 6}, {2, 6}, {2, 10}, {0, 10}},
         {{{10, 3}, {1, 3}, {1, 10}}}},
        {"arm ratio of exactly one half", {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}, {}},
    };
    for (const LCase& c : cases) {
        SCOPED_TRACE(c.name);
        NotchOutlineFixture f(c.corners);
        f.identify.setLExtendAngleEpsilon(0);
        EXPECT_EQ(f.identify.identify2(1), 1);
        EXPECT_EQ(f.lines(), c.line);
    }
}

TEST(RingShapeNotch, PointCountAndModeBits)
{
    // A collinear extra vertex: eight points.
    NotchOutlineFixture eight({{0, 0}, {5, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}});
    EXPECT_EQ(eight.identify.identify2(1), 0);
    EXPECT_EQ(eight.identify.getSkeletonLines(), nullptr);

    // Without the notch search nothing is recognised.
    NotchOutlineFixture plain(kNotchThinL);
    plain.identify.setCheckSimpleShapeMode(RingShapeIdentify::kCheckPointCount);
    EXPECT_EQ(plain.identify.identify2(1), 0);
    // Without the point-count bit the count still decides.
    plain.identify.setCheckSimpleShapeMode(RingShapeIdentify::kCheckNotches);
    EXPECT_EQ(plain.identify.identify2(1), 3);
    // No triangulation: nothing.
    plain.identify.reset();
    plain.identify.setLinearRing(static_cast<Geometries::Polygon*>(plain.polygon.get())->getExteriorRing());
    EXPECT_EQ(plain.identify.identify2(1), 0);
}

TEST(RingShapeNotch, RepeatedVertexGivesNoLine)
{
    // A concave pentagon with a corner given twice: six corners, one notch,
    // but an edge of length 0.
    NotchOutlineFixture f({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}});
    f.identify.identify2(1);
    EXPECT_EQ(f.identify.getSkeletonLines(), nullptr);
}

struct TwoNotchCase {
    std::string name;
    Corners corners;
    double lTRemain;
    unsigned char code;
    LineCoordinates lines;
};

TEST(RingShapeNotch, TOutlines)
{
    const std::vector<TwoNotchCase> cases = {
        {"long bar, thin arms: junction lines",
         {{0, 0}, {100, 0}, {100, 10}, {55, 10}, {55, 60}, {45, 60}, {45, 10}, {0, 10}},
         0,
         4,
         {{{0, 5}, {100, 5}}, {{50, 5}, {50, 60}}}},
        {"short stem below the remain length: bar line only",
         {{0, 0}, {100, 0}, {100, 4}, {55, 4}, {55, 10}, {45, 10}, {45, 4}, {0, 4}},
         7,
         4,
         {{{0, 2}, {100, 2}}}},
        {"short bar end below the remain length: that arm dropped",
         {{0, 0}, {40, 0}, {40, 4}, {15, 4}, {15, 30}, {5, 30}, {5, 4}, {0, 4}},
         6,
         4,
         {{{40, 2}, {10, 2}, {10, 30}}}},
        {"the same with the default remain length: no arm dropped",
         {{0, 0}, {40, 0}, {40, 4}, {15, 4}, {15, 30}, {5, 30}, {5, 4}, {0, 4}},
         0,
         4,
         {{{0, 2}, {40, 2}}, {{10, 2}, {10, 30}}}},
    };
    for (const TwoNotchCase& c : cases) {
        SCOPED_TRACE(c.name);
        NotchOutlineFixture f(c.corners);
        f.identify.setLTRemainLengthEpsilon(c.lTRemain);
        const auto before = notchTriangleStates(f.generate->getDelaunayTopology());
        EXPECT_EQ(f.identify.identify2(1), c.code);
        EXPECT_EQ(f.lines(), c.lines);
        EXPECT_EQ(notchTriangleStates(f.generate->getDelaunayTopology()), before);
    }
}

TEST(RingShapeNotch, LineLeavingTheOutlineIsDropped)
{
    // A building whose stem is nearly as wide as its bar: the box line
    // across (x about 3.17) passes right of the bar's lower edge (x 3.0).
    NotchOutlineFixture f({{0.359, 6.967},
                           {3.297, 6.986},
                           {3.302, 6.252},
                           {5.960, 6.259},
                           {5.972, 2.024},
                           {2.996, 2.005},
                           {3.004, 0.727},
                           {0.376, 0.721}});
    EXPECT_EQ(f.identify.identify2(1), 4);
    EXPECT_EQ(f.identify.getSkeletonLines(), nullptr);
}

// The corners of a line.
std::size_t notchLinePointCount(const LineCoordinates& lines)
{
    return lines.size() == 1 ? lines[0].size() : 0;
}

TEST(RingShapeNotch, StepOutlines)
{
    // A step with a wide middle: the line (0,10)-(30,10) buffered by 8
    // covers 480 of its 560.
    NotchOutlineFixture fat({{0, 0}, {20, 0}, {20, 2}, {30, 2}, {30, 20}, {10, 20}, {10, 18}, {0, 18}});
    EXPECT_EQ(fat.identify.identify2(1), 8);
    LineCoordinates straight = fat.lines();
    ASSERT_EQ(notchLinePointCount(straight), 2u);
    if (straight[0][0].first > straight[0][1].first)
        std::swap(straight[0][0], straight[0][1]);
    EXPECT_EQ(straight, (LineCoordinates{{{0, 10}, {30, 10}}}));
    // The same step with a narrow middle is no longer covered by its line.
    NotchOutlineFixture narrow({{0, 0}, {20, 0}, {20, 10}, {30, 10}, {30, 20}, {10, 20}, {10, 10}, {0, 10}});
    EXPECT_EQ(narrow.identify.identify2(1), 8);
    EXPECT_GT(notchLinePointCount(narrow.lines()), 2u);

    // A thin step: a stepped line from one end edge's middle to the other's.
    NotchOutlineFixture thin({{0, 0}, {50, 0}, {50, 20}, {100, 20}, {100, 24}, {46, 24}, {46, 4}, {0, 4}});
    const auto before = notchTriangleStates(thin.generate->getDelaunayTopology());
    EXPECT_EQ(thin.identify.identify2(1), 8);
    const LineCoordinates lines = thin.lines();
    const std::size_t count = notchLinePointCount(lines);
    EXPECT_GE(count, 3u);
    EXPECT_LE(count, 6u);
    if (count >= 2) {
        std::pair<double, double> ends[2] = {lines[0].front(), lines[0].back()};
        if (ends[0].first > ends[1].first)
            std::swap(ends[0], ends[1]);
        EXPECT_EQ(ends[0], std::make_pair(0.0, 2.0));
        EXPECT_EQ(ends[1], std::make_pair(100.0, 22.0));
    }
    EXPECT_EQ(notchTriangleStates(thin.generate->getDelaunayTopology()), before);

    // Taken as a T without the two-notch tests, the step's apexes are not
    // three corners apart: code 4 and no line.
    thin.identify.reset();
    thin.identify.setLinearRing(static_cast<Geometries::Polygon*>(thin.polygon.get())->getExteriorRing());
    thin.identify.setDelaunayTopology(thin.generate->getDelaunayTopology());
    thin.identify.setCheckSimpleShapeMode(RingShapeIdentify::kCheckPointCount | RingShapeIdentify::kCheckNotches);
    EXPECT_EQ(thin.identify.identify2(1), 4);
    EXPECT_EQ(thin.identify.getSkeletonLines(), nullptr);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
