// Corners near a reference angle made exact: the leg each vertex moves
// along, neighbouring corners, closed outlines, the do-nothing modes, the
// reference near pi and the revision of the finder's copy.

#include <RefineKernel/LineShape/LineStringAngleRevise.h>

#include "LineShapeTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;
using LineShapeTest::coordinatesOf;
using LineShapeTest::lineOf;
using LineShapeTest::XYList;

const double kReviseHalfPi = std::acos(-1.0) / 2;

double cornerAngleAt(const LineString* line, std::size_t i, std::size_t previous, std::size_t next)
{
    const auto& v = line->getPoints();
    return GeometryAlgorithm::cacAngle(v[i], v[previous], v[next], 1e-9);
}

// A vertex at the origin with a leg of 10 along the negative x axis and a
// leg of 3 turned by `angle` from it.
XYList cornerWithAngle(double angle)
{
    const double d = std::acos(-1.0) - angle;
    return {{-10, 0}, {0, 0}, {3 * std::cos(d), 3 * std::sin(d)}};
}

struct CornerReviser {
    explicit CornerReviser(unsigned char mode = LineStringAngleRevise::kAlongLonger)
    {
        revise.setAngleReference(kReviseHalfPi);
        revise.setAngleEpsilon(0.1);
        revise.setModeStyle(mode);
    }
    bool run(LineString* line)
    {
        revise.reset();
        revise.setOriginalLine(line);
        return revise.process();
    }
    LineStringAngleRevise revise;
};

TEST(LineStringAngleRevise, CornerWithinTheEpsilonBecomesExactAlongItsLongerLeg)
{
    CornerReviser reviser;
    auto line = lineOf(cornerWithAngle(1.5));
    ASSERT_TRUE(reviser.run(line.get()));
    EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(line.get(), 1, 0, 2), 1e-9);
    // The vertex slid along the long leg (the x axis); the short leg's far
    // end and the long leg's far end stayed.
    EXPECT_NEAR(0, line->getPoints()[1].getY(), 1e-12);
    EXPECT_EQ(cornerWithAngle(1.5)[0], coordinatesOf(line.get())[0]);
    EXPECT_EQ(cornerWithAngle(1.5)[2], coordinatesOf(line.get())[2]);

    auto wide = lineOf(cornerWithAngle(1.4));
    EXPECT_FALSE(reviser.run(wide.get()));
    EXPECT_EQ(cornerWithAngle(1.4), coordinatesOf(wide.get()));
}

TEST(LineStringAngleRevise, LegChosenByModeStyle)
{
    struct Case {
        unsigned char mode;
        bool alongLongLeg; // else along the short one
    } cases[] = {{1, true}, {2, false}, {8, true}, {16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        CornerReviser reviser(c.mode);
        auto line = lineOf(cornerWithAngle(1.5));
        ASSERT_TRUE(reviser.run(line.get()));
        EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(line.get(), 1, 0, 2), 1e-9);
        const Point moved = line->getPoints()[1];
        const Point shortEnd = line->getPoints()[2];
        const double onShortLeg = shortEnd.getY() * moved.getX() - shortEnd.getX() * moved.getY();
        if (c.alongLongLeg)
            EXPECT_NEAR(0, moved.getY(), 1e-12);
        else
            EXPECT_NEAR(0, onShortLeg, 1e-9);
    }
    // Bit 4 takes the move that changes the triangle's area less.
    CornerReviser previousLeg(1), nextLeg(2), leastChange(4 | 8);
    auto a = lineOf(cornerWithAngle(1.5)), b = lineOf(cornerWithAngle(1.5)), c = lineOf(cornerWithAngle(1.5));
    ASSERT_TRUE(previousLeg.run(a.get()) && nextLeg.run(b.get()) && leastChange.run(c.get()));
    const auto areaOf = [](const LineString* line) {
        const auto& v = line->getPoints();
        return std::fabs((v[1].getX() - v[0].getX()) * (v[2].getY() - v[0].getY()) -
                         (v[2].getX() - v[0].getX()) * (v[1].getY() - v[0].getY())) / 2;
    };
    auto original = lineOf(cornerWithAngle(1.5));
    const double before = areaOf(original.get());
    const bool previousLess = std::fabs(areaOf(a.get()) - before) < std::fabs(areaOf(b.get()) - before);
    EXPECT_EQ(coordinatesOf(previousLess ? a.get() : b.get()), coordinatesOf(c.get()));
    EXPECT_NE(coordinatesOf(a.get()), coordinatesOf(b.get()));
    // Modes without a move rule leave the corner but still report it.
    for (unsigned char mode : {0, 3, 32}) {
        SCOPED_TRACE(int(mode));
        CornerReviser reviser(mode);
        auto line = lineOf(cornerWithAngle(1.5));
        EXPECT_TRUE(reviser.run(line.get()));
        EXPECT_EQ(cornerWithAngle(1.5), coordinatesOf(line.get()));
    }
}

TEST(LineStringAngleRevise, NeighbouringCornersAndClosedOutlinesEndExact)
{
    CornerReviser reviser;
    auto open = lineOf({{0, 0}, {10, 0.4}, {10.3, 6}, {0.5, 6.3}});
    ASSERT_TRUE(reviser.run(open.get()));
    EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(open.get(), 1, 0, 2), 1e-9);
    EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(open.get(), 2, 1, 3), 1e-9);

    auto ring = lineOf({{0.2, -0.3}, {12, 0}, {12.4, 7}, {0, 7.2}, {0.2, -0.3}});
    ASSERT_TRUE(reviser.run(ring.get()));
    const auto& v = ring->getPoints();
    EXPECT_EQ(v.front(), v.back());
    EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(ring.get(), 0, 3, 1), 1e-9);
    for (std::size_t i = 1; i <= 3; ++i)
        EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(ring.get(), i, i - 1, i + 1), 1e-9) << i;

    // A chamfered corner after the first: the last corner slides with the
    // first point as pivot and turns it; the closing pass makes it exact
    // again, the chamfer's vertex taking up the change.
    auto chamfered = lineOf({{0.2, -0.3}, {9, 0}, {12, 3}, {12.4, 7}, {0, 7.2}, {0.2, -0.3}});
    ASSERT_TRUE(reviser.run(chamfered.get()));
    EXPECT_EQ(chamfered->getPoints().front(), chamfered->getPoints().back());
    EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(chamfered.get(), 0, 4, 1), 1e-9);
    EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(chamfered.get(), 3, 2, 4), 1e-9);
    EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(chamfered.get(), 4, 3, 5), 1e-9);
}

TEST(LineStringAngleRevise, ShortLinesAndReferencesNearPi)
{
    CornerReviser reviser;
    auto two = lineOf({{0, 0}, {1, 0}});
    EXPECT_FALSE(reviser.run(two.get()));

    // Reference 3.1 with the collinear epsilon off: only the finder's
    // clean-up of near-straight vertices runs, on its copy.
    LineStringAngleRevise straight;
    straight.setAngleReference(3.1);
    straight.setAngleEpsilon(0.1);
    const XYList input = {{0, 0}, {5, 0.01}, {10, 0}, {10, 5}};
    auto line = lineOf(input);
    straight.setOriginalLine(line.get());
    EXPECT_TRUE(straight.process());
    EXPECT_EQ(input, coordinatesOf(line.get()));
    EXPECT_EQ(-1, straight.getCollinearAngleEpsilon());
}

TEST(LineStringAngleRevise, RevisionOfTheFindersCopyReachesTheCallersLine)
{
    CornerReviser reviser;
    reviser.revise.setRedundancyVertexEpsilon(0);
    auto line = lineOf(cornerWithAngle(1.5));
    ASSERT_TRUE(reviser.run(line.get()));
    EXPECT_NEAR(kReviseHalfPi, cornerAngleAt(line.get(), 1, 0, 2), 1e-9);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
