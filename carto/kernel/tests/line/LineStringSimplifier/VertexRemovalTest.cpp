// The vertex-removal methods against a plain rescan: the heap that picks
// the next vertex must remove the same vertices in the same order (the
// smallest measure, the first vertex on ties), on open and closed lines.

#include <CartoKernel/line/LineStringSimplifier.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringSimplifier;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
// Random lines are simplified by the library and by rescan, a direct quadratic-style reference
// that recomputes its measures after each removal, and the two vertex lists must be equal. The
// test supplies rescan with its own version of each measure, an admission rule and a limit, which
// together have to express the same criterion as the library call beside it. Equality of the final
// lists is what is checked; the removal order shows through it, since each removal changes the
// measures of the neighbours.
typedef Geometries::GeoVectorT<Point> Points;

struct Deleter {
    void operator()(LineString* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<LineString, Deleter> LinePtr;

typedef std::function<double(const Point&, const Point&, const Point&)> Measure;

// Rescans every measured vertex after each removal.
Points rescan(const Points& input, bool closed, const Measure& measure, const std::function<bool(double)>& admit,
              double limit)
{
    // The closing point of a closed line repeats the first, so it is taken off and the rest is
    // treated as a cycle.
    Points w = input;
    if (closed)
        w.erase(w.begin() + (w.size() - 1));
    while (w.size() > (closed ? 1u : 2u)) {
        const std::size_t n = w.size();
        bool found = false;
        std::size_t best = 0;
        double bestValue = 0;
        // An open line is measured from 1 to n - 2, so its end points can never be removed; on a
        // closed line every vertex is a candidate.
        for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
            // Adding n before subtracting 1 keeps the unsigned index from wrapping: with n = 5 and
            // i = 0 the previous vertex is 4.
            const double m = measure(w[(i + n - 1) % n], w[i], w[(i + 1) % n]);
            // The strict comparison keeps the earlier vertex on ties: measures 2, 1, 1 select the
            // second. Vertices that are not admitted take no part in the choice.
            if (admit(m) && (!found || m < bestValue)) {
                found = true;
                best = i;
                bestValue = m;
            }
        }
        // A measure equal to the limit is still removed. The negated form also stops on a NaN,
        // which a plain greater-than would let through.
        if (!found || !(bestValue <= limit))
            break;
        w.erase(w.begin() + best);
    }
    // Closes the line again at its present first vertex, which is another one than in the input if
    // that was removed.
    if (closed)
        w.push_back(w[0]);
    return w;
}

::testing::AssertionResult samePoints(const Points& a, const Points& b)
{
    bool same = a.size() == b.size();
    // With different sizes the loop does not start, so neither list is read past its end.
    for (std::size_t i = 0; same && i < a.size(); ++i)
        same = a[i] == b[i];
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.size() << " points against " << b.size();
}

double distance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

// Integer coordinates: many equal measures, so the tie rule is exercised.
Points randomLine(std::mt19937& random, std::size_t n, bool closed)
{
    std::uniform_int_distribution<int> step(-3, 3);
    Points points;
    int x = 0, y = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // x grows by 1 to 4 at each step, so neighbouring vertices never coincide and the open
        // part never turns back.
        x += 1 + std::abs(step(random));
        y += step(random);
        points.push_back(Point(x, y));
    }
    if (closed) {
        points.push_back(Point(x, y + 20));
        points.push_back(Point(0, 20));
        points.push_back(points[0]);
    }
    return points;
}

} // namespace

TEST(VertexRemovalTest, HeapOrderMatchesRescan)
{
    // The fixed seed makes every run use the same lines, while the rounds differ because they draw
    // on one generator.
    std::mt19937 random(7);
    const Measure turn = [](const Point& p, const Point& v, const Point& n) {
        return Algorithm::GeometryAlgorithm::GeoALG_PI -
               Algorithm::GeometryAlgorithm::cacAngle(v, p, n, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    };
    const Measure ratio = [](const Point& p, const Point& v, const Point& n) {
        const double c = distance(p, n);
        // A straight vertex gives 1 and a detour more: (0,0), (1,1), (2,0) gives 2.83 / 2, about
        // 1.41, and stays under a limit of 1.1. Coinciding neighbours would divide by zero, and
        // the infinite value keeps their vertex.
        return c == 0 ? HUGE_VAL : (distance(p, v) + distance(v, n)) / c;
    };
    const Measure area = [](const Point& p, const Point& v, const Point& n) {
        return std::fabs((v.getX() - p.getX()) * (n.getY() - p.getY()) - (v.getY() - p.getY()) * (n.getX() - p.getX())) /
               2;
    };
    const auto all = [](double) { return true; };
    for (int round = 0; round < 20; ++round) {
        for (bool closed : {false, true}) {
            SCOPED_TRACE(round);
            SCOPED_TRACE(closed);
            const Points points = randomLine(random, 60, closed);
            LinePtr line(GeometryFactory::createLineString(points));

            LinePtr angle(LineStringSimplifier::simplifyThreePointAngle(line.get(), 0.8, true));
            EXPECT_TRUE(samePoints(angle->getPoints(), rescan(points, closed, turn, all, 0.8)));
            LinePtr detour(LineStringSimplifier::simplifyThreeLengthRatio(line.get(), 1.1));
            EXPECT_TRUE(samePoints(detour->getPoints(), rescan(points, closed, ratio, all, 1.1)));
            if (!closed) {
                const double limit = 4;
                LinePtr gradual(LineStringSimplifier::simplifyUsingGradual(line.get(), limit));
                // Here the strict limit sits in the admission rule and the other limit is
                // infinite, so an area of exactly 4 stays. The triangle (0,0), (1,3), (2,0) has
                // area 3, so its middle vertex may go.
                EXPECT_TRUE(samePoints(gradual->getPoints(),
                                       rescan(points, false, area, [limit](double a) { return a < limit; }, HUGE_VAL)));
            }
        }
    }
    // Gradual removal with an area of 0 removes nothing.
    const Points points = randomLine(random, 30, false);
    LinePtr line(GeometryFactory::createLineString(points));
    // Even a collinear vertex, whose area is 0, has to stay, because 0 is not below 0.
    LinePtr same(LineStringSimplifier::simplifyUsingGradual(line.get(), 0));
    EXPECT_TRUE(samePoints(same->getPoints(), points));
}
