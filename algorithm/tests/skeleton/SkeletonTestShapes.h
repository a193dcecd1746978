#pragma once

// Shapes and checks shared by the polygon skeleton tests: corridors, a
// three-armed area with arms of chosen length, near-rectangles with chosen
// corner angles, and distances from points to lines.

#include "triangulate/TriangulationTestSupport.h"

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vel {
namespace Algorithm {
namespace SkeletonTest {

using TriTest::Coords;
using TriTest::XY;

// Points (2k, 0) along the bottom and (2k + 1, 1) along the top, k < n:
// its constrained triangulation is a strip of 2n - 1 triangles whose shared
// sides have their midpoints at (k + 0.5, 0.5).
inline Coords zigzagCorridor(int n)
{
    Coords ring;
    for (int k = 0; k < n; ++k)
        ring.push_back({2.0 * k, 0.0});
    for (int k = n - 2; k >= 0; --k)
        ring.push_back({2.0 * k + 1.0, 1.0});
    ring.push_back(ring.front());
    return ring;
}

// A unit equilateral junction triangle with a rectangular arm of width 1
// standing outward on each side; arm i has the given length (its area).
// Arms are listed counter-clockwise, the first on the bottom side.
struct ThreeArms {
    Coords ring;
    XY tips[3];  // middle of each arm's far side
    XY centre;   // centroid of the junction triangle
};

inline ThreeArms threeArms(double a0, double a1, double a2)
{
    const double h = std::sqrt(3.0) / 2.0;
    const XY corners[3] = {{0.0, 0.0}, {1.0, 0.0}, {0.5, h}};
    const double lengths[3] = {a0, a1, a2};
    ThreeArms shape;
    shape.centre = {0.5, h / 3.0};
    for (int i = 0; i < 3; ++i) {
        const XY& p = corners[i];
        const XY& q = corners[(i + 1) % 3];
        // Outward normal of a counter-clockwise side: (dy, -dx).
        const double nx = q.second - p.second;
        const double ny = -(q.first - p.first);
        const XY pFar = {p.first + lengths[i] * nx, p.second + lengths[i] * ny};
        const XY qFar = {q.first + lengths[i] * nx, q.second + lengths[i] * ny};
        shape.ring.push_back(p);
        shape.ring.push_back(pFar);
        shape.ring.push_back(qFar);
        shape.tips[i] = {(pFar.first + qFar.first) / 2.0, (pFar.second + qFar.second) / 2.0};
    }
    shape.ring.push_back(shape.ring.front());
    return shape;
}

// p0 (0, 0), p1 (10, 0), then p2 and p3 such that the interior corners at
// p1 and p3 measure the given angles (degrees); the corner at p3 is made by
// a side p3 -> p0 running straight down the y axis.
inline Coords quadWithCorners(double cornerAtP1, double cornerAtP3)
{
    const double toRadian = M_PI / 180.0;
    const double turn1 = (180.0 - cornerAtP1) * toRadian;
    const XY p2 = {10.0 + 2.0 * std::cos(turn1), 2.0 * std::sin(turn1)};
    // Direction p2 -> p3 turns left into (0, -1) by 180 - cornerAtP3.
    const double direction = (90.0 + cornerAtP3) * toRadian;
    const double t = -p2.first / std::cos(direction);
    const XY p3 = {0.0, p2.second + t * std::sin(direction)};
    return {{0.0, 0.0}, {10.0, 0.0}, p2, p3, {0.0, 0.0}};
}

inline double distance(const Geometries::Point& a, const Geometries::Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

inline double distanceToSegment(const Geometries::Point& p, const Geometries::Point& a, const Geometries::Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.getX() - (a.getX() + t * dx), p.getY() - (a.getY() + t * dy));
}

inline double distanceToLine(const Geometries::Point& p, const Geometries::LineString& line)
{
    if (line.getPointsCount() == 1)
        return distance(p, line.getPoint(0));
    double best = std::numeric_limits<double>::infinity();
    for (std::uint64_t i = 0; i + 1 < line.getPointsCount(); ++i)
        best = std::min(best, distanceToSegment(p, line.getPoint(i), line.getPoint(i + 1)));
    return best;
}

inline Geometries::Point pt(const XY& xy) { return Geometries::Point(xy.first, xy.second); }

inline void expectPoints(const Geometries::LineString* line, const Coords& expected, double tolerance = 1e-9)
{
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->getPointsCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(line->getPoint(i).getX(), expected[i].first, tolerance) << "point " << i;
        EXPECT_NEAR(line->getPoint(i).getY(), expected[i].second, tolerance) << "point " << i;
    }
}

} // namespace SkeletonTest
} // namespace Algorithm
} // namespace Vel
