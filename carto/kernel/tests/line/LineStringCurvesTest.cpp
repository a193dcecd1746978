// Bend removal on curves: turning runs grouped in threes and judged against
// width, height, length and area limits.

#include <CartoKernel/line/LineStringCurves.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include "support/OwnedGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringCurves;
using Geometries::LineString;
using Geometries::Point;
using KernelTest::OwnedLine;

typedef std::vector<std::pair<double, double>> Coords;

OwnedLine makeLine(const Coords& coords)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& c : coords)
        points.push_back(Point(c.first, c.second));
    return OwnedLine(Geometries::GeometryFactory::createLineString(points));
}

Coords coordsOf(const LineString* line)
{
    Coords out;
    for (const Point& p : line->getPoints())
        out.push_back({p.getX(), p.getY()});
    return out;
}

struct Limits {
    double width = 0;
    double height = 0;
    double length = 0;
    double area = 0;
    bool anyOne = false;
    bool deal = false;
};

OwnedLine run(const Coords& input, const Limits& limits)
{
    OwnedLine line = makeLine(input);
    LineStringCurves curves;
    if (limits.width > 0)
        curves.setWidthEpsilon(limits.width);
    if (limits.height > 0)
        curves.setHeightEpsilon(limits.height);
    curves.setLengthEpsilon(limits.length);
    curves.setAreaEpsilon(limits.area);
    curves.setAnyOneCondition(limits.anyOne);
    curves.setDealMode(limits.deal);
    curves.addSourceLineString(line.get());
    return OwnedLine(curves.process());
}

// A right bend, a deep left U and a right bend: chords 10.25, 10 and 10.25;
// areas 5, 100 and 5.
const Coords kDeepU = {{-1, 0.2}, {0, 0}, {0, -10}, {10, -10}, {10, 0}, {11, 0.2}};
// Right, left, right bends of one interior vertex each, areas all 1.
const Coords kZigzag = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
// Three bends of three vertices; only the first has a chord below 2.5.
const Coords kShortFirst = {{0, 0}, {1, 1}, {2, 0}, {4, 1}, {5, 0}};

struct CurveCase {
    const char* name;
    Coords input;
    Limits limits;
    Coords expected;
};

Limits widthLimit(double w, bool anyOne, bool deal = false)
{
    Limits limits;
    limits.width = w;
    limits.anyOne = anyOne;
    limits.deal = deal;
    return limits;
}

Limits allBends(bool deal = false)
{
    Limits limits;
    limits.deal = deal;
    return limits;
}

TEST(LineStringCurvesTest, RemovesBendsByLimitsAndTriples)
{
    Limits strict = widthLimit(100, false);
    strict.area = 1000;
    const Coords semicircle = {{0, 0}, {1, -1}, {2, -1.2}, {2, -1.2}, {3, -1}, {4, 0}};
    const CurveCase cases[] = {
        // Clean-up only: duplicates and vertices within 3 degrees of straight.
        {"straight line", {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0.01}}, strict, {{0, 0}, {3, 0.01}}},
        {"one way turning", semicircle, strict, {{0, 0}, {1, -1}, {2, -1.2}, {3, -1}, {4, 0}}},
        {"an S forms no triple", {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, -1}, {5, -1}, {6, 0}}, strict,
         {{0, 0}, {1, 1}, {2, 1}, {4, -1}, {5, -1}, {6, 0}}},
        // Every bend fails the empty limits: the middle goes unless it
        // outweighs the outer two together.
        {"all limits 0, equal areas lose the middle", kZigzag, allBends(), {{0, 0}, {1, 1}, {3, 1}, {4, 0}}},
        {"all limits 0, dominant middle keeps it", kDeepU, allBends(), {{-1, 0.2}, {0, -10}, {10, -10}, {11, 0.2}}},
        {"no limit with any-one marks nothing", kDeepU, widthLimit(0, true), kDeepU},
        // Width only: marked exactly when the end vertices are closer than w.
        {"width at the middle chord", kDeepU, widthLimit(10, false), kDeepU},
        {"width above the middle chord", kDeepU, widthLimit(10.1, false), {{-1, 0.2}, {0, 0}, {10, 0}, {11, 0.2}}},
        {"width above the middle chord, any one", kDeepU, widthLimit(10.1, true),
         {{-1, 0.2}, {0, 0}, {10, 0}, {11, 0.2}}},
        {"width above every chord", kDeepU, widthLimit(10.3, true), {{-1, 0.2}, {0, -10}, {10, -10}, {11, 0.2}}},
        {"width marks the short first bend", kShortFirst, widthLimit(2.5, false), {{0, 0}, {2, 0}, {4, 1}, {5, 0}}},
        // Deal mode replaces a bend by a corner point, but not one of three
        // vertices.
        {"deal mode keeps a three-vertex bend", kShortFirst, widthLimit(2.5, false, true), kShortFirst},
        {"deal mode replaces the U by a corner", kDeepU, widthLimit(10.1, false, true),
         {{-1, 0.2}, {0, 0}, {10, 0}, {11, 0.2}}},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedLine result = run(c.input, c.limits);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(coordsOf(result.get()), c.expected);
    }
}

// A loop whose start and end vertex coincide between two flat bends. Its
// height is the squared distance 32 from that vertex; against a height
// limit of 2.5 (6.25 squared) it passes, while the flat bends (squared
// heights 1.81) fail and go.
TEST(LineStringCurvesTest, HeightOfALoopIsSquaredLikeTheLimit)
{
    const Coords loop = {{-10, -5}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {-5, -10}};
    Limits limits;
    limits.height = 2.5;
    OwnedLine result = run(loop, limits);
    ASSERT_NE(result, nullptr);
    // The flat bends went, so the loop is cut off where the remaining line
    // crosses itself, at (-20/9, -20/9). Judged on the plain distance (5.66)
    // the loop would fail as well and, the smaller bend beside the flat ones'
    // areas, be the one removed, leaving (-10, -5), (0, 0), (-5, -10).
    ASSERT_EQ(result->getPointsCount(), 3u) << ::testing::PrintToString(coordsOf(result.get()));
    EXPECT_NEAR(result->getPoint(1).getX(), -20.0 / 9, 1e-6);
    EXPECT_NEAR(result->getPoint(1).getY(), -20.0 / 9, 1e-6);
}

TEST(LineStringCurvesTest, ClosedSelfIntersectingLineBecomesItsLargestPart)
{
    // A figure eight crossing at (1.5, 1.5): parts of area 1.5 and 13.5.
    OwnedLine result = run({{0, 0}, {6, 6}, {6, 0}, {0, 2}, {0, 0}}, widthLimit(0, true));
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->isClosed());
    double twiceArea = 0;
    const auto& p = result->getPoints();
    for (std::uint64_t k = 0; k + 1 < p.size(); ++k)
        twiceArea += p[k].getX() * p[k + 1].getY() - p[k + 1].getX() * p[k].getY();
    EXPECT_NEAR(std::fabs(twiceArea) / 2, 13.5, 1e-6);
}

TEST(LineStringCurvesTest, OwnershipOfTheWorkingLine)
{
    LineStringCurves* curves = LineStringCurves::create();
    EXPECT_EQ(curves->process(), nullptr);
    curves->addSourceLineString(nullptr);
    EXPECT_EQ(curves->process(), nullptr);

    OwnedLine input = makeLine(kDeepU);
    // A copy never handed out is released when the next line comes
    // (LeakSanitizer fails the run otherwise).
    curves->addSourceLineString(input.get());
    curves->addSourceLineString(input.get());
    curves->setWidthEpsilon(10.1);
    // reset keeps the working line and the settings.
    curves->reset();
    OwnedLine first(curves->process());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), input.get());
    EXPECT_EQ(coordsOf(first.get()), (Coords{{-1, 0.2}, {0, 0}, {10, 0}, {11, 0.2}}));
    EXPECT_EQ(coordsOf(input.get()), kDeepU);

    // A handed-out copy stays the caller's when another line comes and when
    // the object goes (ASan reports a double release otherwise).
    curves->addSourceLineString(input.get());
    LineStringCurves::destroy(curves);
    EXPECT_EQ(curves, nullptr);
    EXPECT_EQ(first->getPointsCount(), 4u);
}

} // namespace

// Deal mode on a long ripple: many replacement records per pass, adjacent
// ones sharing ends. The figures pin the result of applying the records one
// by one from the last to the first.
TEST(LineStringCurvesTest, DealModeAppliesManyNeighbouringRecords)
{
    Coords ripple;
    for (int i = 0; i < 400; ++i) {
        const double t = i * 0.05;
        ripple.push_back({t * 4, 0.6 * std::sin(i * 0.9) + 3 * std::sin(t)});
    }
    OwnedLine result = run(ripple, widthLimit(2, false, true));
    ASSERT_NE(result, nullptr);
    double sumX = 0, sumY = 0;
    for (const auto& p : coordsOf(result.get())) {
        sumX += p.first;
        sumY += p.second;
    }
    EXPECT_EQ(result->getPointsCount(), 76u);
    EXPECT_NEAR(sumX, 3084.972982968, 1e-6);
    EXPECT_NEAR(sumY, 4.551737715, 1e-6);
}
