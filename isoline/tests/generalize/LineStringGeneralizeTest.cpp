#include <IsolineKernel/generalize/LineStringGeneralize.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Vel;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::IsolineKernel::DouglasBendNodeInfo;
using Vel::IsolineKernel::GeneralizePara;
using Vel::IsolineKernel::LineStringGeneralize;

namespace {

using LinePtr = std::unique_ptr<LineString, Geometries::GeometryDestroyer>;
using Bends = std::vector<LineStringGeneralize::Bend>;
const double kPi = std::acos(-1.0);

LinePtr line(const std::vector<Point>& points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return LinePtr(Geometries::GeometryFactory::createLineString(vertices));
}

std::vector<Point> pointsOf(const LineString* l)
{
    std::vector<Point> points;
    if (l != nullptr)
        for (std::uint64_t i = 0; i < l->getPointsCount(); ++i)
            points.push_back(l->getPoint(i));
    return points;
}

GeneralizePara generous()
{
    GeneralizePara para;
    para.maxBaseLength = 1e6;
    para.maxHeight = 1e6;
    para.maxArea = 1e6;
    para.maxLengthRatio = 1e6;
    return para;
}

// Half of a regular 12-gon of radius 10 from (10, 0) to (-10, 0), counter-
// clockwise: every inner vertex turns left.
std::vector<Point> leftArc()
{
    std::vector<Point> points;
    for (int k = 0; k <= 6; ++k)
        points.emplace_back(10.0 * std::cos(k * kPi / 6.0), 10.0 * std::sin(k * kPi / 6.0));
    return points;
}

} // namespace

// One pass: a line compressed to two points, a convex arc that turns left
// everywhere (no bend with the left sense splitting it, one bend with the
// right sense, removed only when its four measures pass).
TEST(LineStringGeneralize, RemovalPass)
{
    const std::vector<Point> arc = leftArc();
    struct Case {
        const char* name;
        std::vector<Point> points;
        double tolerance;
        bool sense;
        double thresholdScale; // para thresholds x this
        Bends bends;
        std::vector<Point> result;
    };
    const std::vector<Case> cases{
        {"compressed to two points", {{0, 0}, {5, 0.1}, {10, 0}}, 1.0, false, 1.0, {}, {{0, 0}, {10, 0}}},
        {"left arc, left sense", arc, 0.0, false, 1.0, {}, arc},
        {"left arc, right sense, passing", arc, 0.0, true, 1.0, {{0, 6}}, {arc.front(), arc.back()}},
        {"left arc, right sense, too high", arc, 0.0, true, 1e-6, {{0, 6}}, arc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinePtr input = line(c.points);
        if (c.tolerance == 0.0) {
            const auto tree = LineStringGeneralize::buildBendTree(input.get(), c.sense);
            EXPECT_EQ(LineStringGeneralize::getBends(*tree), c.bends);
        }
        GeneralizePara para = generous();
        para.maxHeight *= c.thresholdScale;
        LinePtr result(LineStringGeneralize::removalPass(input.get(), c.tolerance, 100.0, c.sense, para));
        EXPECT_EQ(pointsOf(result.get()), c.result);
    }
    // The coastline pass is the left-sense pass, here on the reversed arc
    // (which turns right everywhere: one bend, removed).
    LinePtr input = line(arc);
    LinePtr reversed(LineStringGeneralize::generalizeCoastline(input.get(), 0, 100, generous(), 0, true));
    EXPECT_EQ(pointsOf(reversed.get()), (std::vector<Point>{arc.back(), arc.front()}));
    EXPECT_EQ(LineStringGeneralize::generalizeCoastline(nullptr, 0, 100, generous(), 0, false), nullptr);
}

// The delete list: adjacent selected bends vanish with their shared vertex,
// a single bend loses only its inner vertices.
TEST(LineStringGeneralize, RemoveSelectedBends)
{
    std::vector<Point> nine;
    for (int i = 0; i < 9; ++i)
        nine.emplace_back(i, i % 2);
    LinePtr input = line(nine);
    struct Case {
        Bends selected;
        std::vector<Point> result;
    };
    for (const Case& c : std::vector<Case>{{{{4, 8}, {0, 4}}, {nine[0], nine[8]}},
                                           {{{0, 4}}, {nine[0], nine[4], nine[5], nine[6], nine[7], nine[8]}}}) {
        LinePtr result(LineStringGeneralize::removeBends(input.get(), c.selected));
        EXPECT_EQ(pointsOf(result.get()), c.result);
    }
}

// Bends are split at the farthest vertex turning in the sense; a leaf keeps
// its split index unset.
TEST(LineStringGeneralize, BendTreeOfAZigzag)
{
    // Left turns at 2 and 4 (y 0), right turns at 1 and 3 (y 1).
    LinePtr zigzag = line({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}});
    const auto tree = LineStringGeneralize::buildBendTree(zigzag.get(), false);
    ASSERT_NE(tree->root, nullptr);
    // From the chord (0,0)-(5,1) vertex 4 lies farther than vertex 2.
    EXPECT_EQ(tree->root->value.split, 4u);
    EXPECT_EQ(tree->root->right, nullptr);
    EXPECT_EQ(LineStringGeneralize::getBends(*tree), (Bends{{0, 2}, {2, 4}}));
    ASSERT_NE(tree->root->left, nullptr);
    const auto* leaf = tree->root->left->left;
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->value.isBend);
    EXPECT_EQ(leaf->value.split, DouglasBendNodeInfo::kUnset);

    // A long zigzag splits off one bend at a time: a tree as deep as the line
    // is long, built and freed without recursion.
#if defined(__SANITIZE_ADDRESS__)
    const int count = 6000;
#else
    const int count = 100000;
#endif
    std::vector<Point> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(i, i % 2);
    LinePtr longZigzag = line(points);
    const auto deep = LineStringGeneralize::buildBendTree(longZigzag.get(), false);
    EXPECT_EQ(LineStringGeneralize::getBends(*deep).size(), static_cast<std::size_t>((count - 2) / 2));
}

// Measures: turning angle, smoothing deviation and the degenerate lines.
TEST(LineStringGeneralize, Measures)
{
    struct Case {
        const char* name;
        std::vector<Point> points;
        double angle;
        double length;
        double curveDiff;
    };
    const std::vector<Case> cases{
        {"right angle", {{0, 0}, {10, 0}, {10, 10}}, kPi / 2, 20.0, -1.0},
        {"straight", {{0, 0}, {5, 5}, {10, 10}, {20, 20}}, 0.0, std::sqrt(800.0), 0.0},
        {"one point", {{3, 3}}, 0.0, 0.0, 0.0},
        {"no length", {{3, 3}, {3, 3}, {3, 3}}, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinePtr l = line(c.points);
        EXPECT_NEAR(LineStringGeneralize::calLineStringAngle(l.get()), c.angle, 1e-7);
        EXPECT_NEAR(LineStringGeneralize::calLineStringLength(l.get()), c.length, 1e-12);
        if (c.curveDiff >= 0.0) {
            EXPECT_NEAR(LineStringGeneralize::calLineStringCurveDiff(l.get(), 0), c.curveDiff, 1e-12);
            EXPECT_NEAR(LineStringGeneralize::calLineStringComplexity(l.get(), 0), c.angle * c.curveDiff, 1e-12);
        }
        if (c.length == 0.0) {
            EXPECT_EQ(LineStringGeneralize::calLineStringCurveQuotiety(l.get(), 0), 0.0);
        }
    }
}
