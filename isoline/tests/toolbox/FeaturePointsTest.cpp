#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Vel;
using Vel::Geometries::LinearRing;
using Vel::Geometries::Point;
using Vel::IsolineKernel::Contour_Algorithm;

namespace {

using RingPtr = std::unique_ptr<LinearRing, Geometries::GeometryDestroyer>;
using Indices = Contour_Algorithm::IndexList;
const double kPi = std::acos(-1.0);

RingPtr ring(std::vector<Point> points, bool reversed = false)
{
    if (reversed)
        std::reverse(points.begin(), points.end());
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return RingPtr(Geometries::GeometryFactory::createLinearRing(vertices));
}

// A counter-clockwise 10 x 10 square whose top edge's midpoint is pushed in
// to (5, 8): the dent is vertex 3, the corners 0, 1, 2 and 4.
const std::vector<Point> kDented{{0, 0}, {10, 0}, {10, 10}, {5, 8}, {0, 10}, {0, 0}};

} // namespace

// Valley and ridge points of single vertices follow the ring's orientation:
// the dent is a valley point and the corners ridge points either way round.
TEST(ContourFeaturePoints, ValleyAndRidgeVerticesOfBothOrientations)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        RingPtr r = ring(kDented, reversed);
        const std::uint64_t dent = reversed ? 2 : 3;
        const std::vector<std::uint64_t> corners = reversed ? std::vector<std::uint64_t>{1, 3, 4}
                                                            : std::vector<std::uint64_t>{1, 2, 4};
        EXPECT_TRUE(Contour_Algorithm::isValleyPoint(dent, r.get()));
        EXPECT_FALSE(Contour_Algorithm::isRidgePoint(dent, r.get()));
        for (std::uint64_t c : corners) {
            EXPECT_TRUE(Contour_Algorithm::isRidgePoint(c, r.get())) << c;
            EXPECT_FALSE(Contour_Algorithm::isValleyPoint(c, r.get())) << c;
            EXPECT_TRUE(Contour_Algorithm::isRidgePoint(r->getPoint(c - 1), r->getPoint(c), r->getPoint(c + 1),
                                                        r.get()));
        }
    }
}

// The candidate lists: right turns sharper than maxAngle (strictly) for
// valleys whatever the orientation, collinear characteristic vertices among
// the ridges.
TEST(ContourFeaturePoints, CandidateLists)
{
    const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const std::vector<Point> sided{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool reversed;
        bool ridge;
        double maxAngle;
        Indices expected;
    };
    const std::vector<Case> cases{
        // Clockwise dented square (0,0) (0,10) (5,8) (10,10) (10,0): the dent
        // turns left; the corners at (0,10) and (10,10) have 1.19 rad.
        {"clockwise dent, wide", kDented, true, false, 2.0, {0, 1, 3, 4}},
        {"clockwise dent, narrow", kDented, true, false, 1.5, {1, 3}},
        // The dent is a right turn of 2.38 rad.
        {"counter-clockwise dent, wide", kDented, false, false, 2.5, {3}},
        {"counter-clockwise dent, narrow", kDented, false, false, 2.0, {}},
        {"clockwise square above pi/2", square, true, false, kPi / 2 + 0.01, {0, 1, 2, 3}},
        {"clockwise square at pi/2", square, true, false, kPi / 2, {}},
        {"collinear ridge, counter-clockwise", sided, false, true, 0.0, {0, 1, 2, 3, 4}},
        {"collinear ridge, clockwise", sided, true, true, 0.0, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingPtr r = ring(c.points, c.reversed);
        const Indices got = c.ridge ? Contour_Algorithm::getRidgePoints(r.get(), 0.0)
                                    : Contour_Algorithm::getValleyPoints(r.get(), 0.5, c.maxAngle);
        EXPECT_EQ(got, c.expected);
    }
}

// The run of consecutive candidates around the nearest one.
TEST(ContourFeaturePoints, ConsecutiveRuns)
{
    struct Case {
        Indices candidates;
        std::size_t nearest;
        std::size_t first, last;
    };
    for (const Case& c : std::vector<Case>{{{10, 11, 12, 40}, 1, 0, 2},
                                           {{10, 11, 12, 40}, 3, 3, 3},
                                           {{10, 11, 12}, 0, 0, 2},
                                           {{3, 10, 11, 12}, 3, 1, 3}}) {
        const auto run = Contour_Algorithm::consecutiveRun(c.candidates, c.nearest);
        EXPECT_EQ(run.first, c.first);
        EXPECT_EQ(run.second, c.last);
    }
}

// Matching a vertex of ring a on ring b: -1 without a candidate on b; with
// only the distance weight the nearest candidate; a vertex at index 0 takes
// its previous neighbour across the closing point.
TEST(ContourFeaturePoints, FeaturePointMatching)
{
    // A counter-clockwise rectangle with two inward dents on its bottom edge,
    // at x 15 and x 25 (valley candidates 2 and 5).
    RingPtr lower = ring({{-30, -20}, {13, -20}, {15, -16}, {17, -20}, {23, -20}, {25, -16}, {27, -20},
                          {40, -20}, {40, 20}, {-30, 20}, {-30, -20}});
    // Dents of a smaller ring right above them; its dent at x 24 is vertex 0.
    RingPtr upper = ring({{24, -7}, {26, -10}, {30, -10}, {30, 10}, {10, 10}, {10, -10}, {22, -10}, {24, -7}});
    RingPtr convex = ring({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}});

    const Indices lowerValleys = Contour_Algorithm::getValleyPoints(lower.get(), 0.5, 2.0);
    ASSERT_EQ(lowerValleys, (Indices{2, 5}));

    const auto none = Contour_Algorithm::calculateFeaturePoint(0, upper.get(), convex.get(), 1, 1, 1, 0.5, 2.0);
    EXPECT_EQ(none.second, -1);

    const auto nearest = Contour_Algorithm::calculateFeaturePoint(0, upper.get(), lower.get(), 0, 0, 1, 0.5, 2.0);
    EXPECT_EQ(nearest.second, 5);
    EXPECT_EQ(nearest.first, Point(25, -16));
}

// The start vertex of a square with a vertex in the middle of each side is
// vertex 1: the straight midpoints weigh most, vertex 0 weighs nothing.
TEST(ContourFeaturePoints, StartFeaturePoint)
{
    RingPtr r = ring({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}});
    EXPECT_EQ(Contour_Algorithm::calculateStartFeaturePoint(r.get()), 1u);
}
