#include <Algorithm/triangulate/Delaunay.h>

#include "triangulate/LargestTriangle.h"
#include "triangulate/LargestTriangleChoice.h"
#include "triangulate/RingPredicates.h"
#include "triangulate/RingTriangulation.h"
#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TriTest;
using Vel::Geometries::LinearRing;
using Vel::Geometries::Polygon;

namespace {

typedef std::array<double, 6> Corners;

// The corners read counter-clockwise from the smallest, so that the same
// triangle from either triangulation compares equal.
Corners canonical(const Point& a, const Point& b, const Point& c)
{
    Point p[3] = {a, b, c};
    if (signedArea(a, b, c) < 0.0)
        std::swap(p[1], p[2]);
    int first = 0;
    for (int i = 1; i < 3; ++i) {
        if (p[i].getX() < p[first].getX() || (p[i].getX() == p[first].getX() && p[i].getY() < p[first].getY()))
            first = i;
    }
    Corners out;
    for (int i = 0; i < 3; ++i) {
        out[2 * i] = p[(first + i) % 3].getX();
        out[2 * i + 1] = p[(first + i) % 3].getY();
    }
    return out;
}

struct Answer {
    std::vector<Corners> triangles; // sorted
    Point center;
};

// The engine's constrained triangulation of the polygon, holes emptied.
Answer engineAnswer(const Polygon* p)
{
    Delaunay d;
    d.addGeometry(p, -1.0, true, true);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_Constrained);
    const Delaunay::DelaunayTriangulation& r = *d.getDelaunayTriangulation();
    Answer answer;
    LargestTriangleChoice choice;
    for (unsigned long long t = 0; t < r.triangles.size(); ++t) {
        const Point a = recordPoint(r, r.triangles[t][0]);
        const Point b = recordPoint(r, r.triangles[t][1]);
        const Point c = recordPoint(r, r.triangles[t][2]);
        answer.triangles.push_back(canonical(a, b, c));
        choice.offer(a.getX(), a.getY(), b.getX(), b.getY(), c.getX(), c.getY());
    }
    std::sort(answer.triangles.begin(), answer.triangles.end());
    answer.center = choice.center();
    return answer;
}

// The own triangulation of the polygon, its input laid out as the engine's
// (closing points left out, the hole points of the holes); false when it
// does not vouch for its triangles.
bool ownAnswer(const Polygon* p, Answer& answer)
{
    std::vector<double> xy;
    std::vector<std::size_t> ends;
    std::vector<double> holePoints;
    for (std::uint64_t r = 0; r <= p->getInteriorRingsCount(); ++r) {
        const LinearRing* rim = r == 0 ? p->getExteriorRing() : p->getInteriorRing(r - 1);
        std::size_t count = rim->getPointsCount();
        if (count >= 2 && rim->getStart() == rim->getEnd())
            --count;
        for (std::size_t i = 0; i < count; ++i) {
            xy.push_back(rim->getPoint(i).getX());
            xy.push_back(rim->getPoint(i).getY());
        }
        ends.push_back(xy.size() / 2);
        if (r > 0) {
            Point hole;
            if (!cacLinearRingHolePoint(rim, hole))
                return false;
            holePoints.push_back(hole.getX());
            holePoints.push_back(hole.getY());
        }
    }
    std::vector<std::uint32_t> corners;
    if (!triangulateSimpleRings(xy.data(), ends.data(), ends.size(), holePoints.data(), corners))
        return false;
    LargestTriangleChoice choice;
    for (std::size_t k = 0; k + 2 < corners.size(); k += 3) {
        const Point a(xy[2 * corners[k]], xy[2 * corners[k] + 1]);
        const Point b(xy[2 * corners[k + 1]], xy[2 * corners[k + 1] + 1]);
        const Point c(xy[2 * corners[k + 2]], xy[2 * corners[k + 2] + 1]);
        EXPECT_GT(signedArea(a, b, c), 0.0);
        answer.triangles.push_back(canonical(a, b, c));
        choice.offer(a.getX(), a.getY(), b.getX(), b.getY(), c.getX(), c.getY());
    }
    std::sort(answer.triangles.begin(), answer.triangles.end());
    answer.center = choice.center();
    return true;
}

} // namespace

// Where the own triangulation vouches for its triangles they must be the
// engine's, and the largest-triangle point the same; where it cannot (the
// triangulation is not unique, a ring is not simple, the rings do not nest)
// it must say so. Either way the largest-triangle point is the engine's.
TEST(RingTriangulationTest, OwnTrianglesAreTheEnginesOrItStepsAside)
{
    const Coords irregular = {{0, 0}, {7, 1}, {9, 6}, {4, 4.5}, {1.5, 8}, {-1, 3}, {0, 0}};
    Coords reversed = irregular;
    std::reverse(reversed.begin(), reversed.end());
    const Coords cocircular = {{3, 0}, {7, 0}, {10, 3}, {10, 7}, {7, 10}, {3, 10}, {0, 7}, {0, 3}, {3, 0}};
    Coords octagon;
    for (int i = 0; i < 8; ++i)
        octagon.push_back({10.0 * std::cos(M_PI * i / 4.0), 10.0 * std::sin(M_PI * i / 4.0)});
    octagon.push_back(octagon.front());
    // One corner of a square nudged by the last bit: the in-circle tests
    // need the exact signs.
    const Coords nudged = {{0, 0}, {1, 0}, {1, std::nextafter(1.0, 2.0)}, {0, 1}, {0, 0}};
    Coords star;
    for (int i = 0; i < 24; ++i) {
        const double r = i % 2 == 0 ? 10.0 : 3.0 + 0.1 * i;
        star.push_back({r * std::cos(2 * M_PI * i / 24), r * std::sin(2 * M_PI * i / 24)});
    }
    star.push_back(star.front());
    const Coords hole = {{2, 2}, {2, 3}, {3.5, 3.2}, {3, 1.8}, {2, 2}};
    const Coords otherHole = {{5, 2}, {6, 2.5}, {5.5, 3.4}, {5, 2}};
    struct Case {
        const char* name;
        Owned<Polygon> polygon;
        bool own;
    };
    Case cases[] = {
        {"irregular ring", polygon(irregular), true},
        {"clockwise ring", polygon(reversed), true},
        {"star of 24 points", polygon(star), true},
        {"collinear run", polygon({{0, 0}, {2, 0}, {5, 0}, {9, 0}, {7, 4}, {1, 5}, {0, 0}}), true},
        {"sliver", polygon({{0, 0}, {100, 1e-9}, {200, 0}, {100, 1}, {0, 0}}), true},
        {"successive repeated points", polygon({{0, 0}, {5, 0}, {5, 0}, {7, 3}, {2, 6}, {2, 6}, {0, 0}}), true},
        {"unclosed ring", polygon({{0, 0}, {7, 1}, {9, 6}, {4, 4.5}, {1.5, 8}, {-1, 3}}), true},
        {"square nudged off its circle", polygon(nudged), true},
        {"cocircular square", polygon(square(0, 0, 4)), false},
        {"octagon on a circle", polygon(cocircular), false},
        {"regular octagon, rounded off its circle", polygon(octagon), true},
        {"spike turning back", polygon({{0, 0}, {6, 0}, {6, 4}, {6, 2}, {0, 5}, {0, 0}}), false},
        {"ring touching itself", polygon({{0, 0}, {6, 0}, {3, 3}, {6, 6}, {0, 6}, {3, 3}, {0, 0}}), false},
        {"bow tie", polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}), false},
        {"hole", polygon(irregular, {hole}), true},
        {"two holes", polygon({{0, 0}, {8, 0.4}, {8.3, 5}, {-0.2, 5.6}, {0, 0}}, {hole, otherHole}), true},
        {"rectangle with a hole (its corners on one circle)", polygon({{0, 0}, {8, 0}, {8, 5}, {0, 5}, {0, 0}}, {hole}),
         false},
        {"hole touching the outer ring", polygon(irregular, {{{0, 0}, {2, 3}, {3, 2}, {0, 0}}}), false},
        {"hole outside", polygon(irregular, {{{20, 20}, {21, 22}, {22, 20}, {20, 20}}}), false},
        {"hole in a hole",
         polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                 {{{1, 1}, {1, 9}, {9, 8}, {8, 1.5}, {1, 1}}, {{3, 3}, {3, 4}, {4.5, 4.2}, {4, 2.8}, {3, 3}}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer engine = engineAnswer(c.polygon.get());
        Answer own;
        const bool vouched = ownAnswer(c.polygon.get(), own);
        EXPECT_EQ(vouched, c.own);
        if (vouched) {
            EXPECT_EQ(own.triangles, engine.triangles);
            EXPECT_EQ(own.center.getX(), engine.center.getX());
            EXPECT_EQ(own.center.getY(), engine.center.getY());
        }
        Point center;
        ASSERT_TRUE(cacLargestTriangleCenter(c.polygon.get(), true, center));
        EXPECT_EQ(center.getX(), engine.center.getX());
        EXPECT_EQ(center.getY(), engine.center.getY());
    }
}

// The most rings a polygon's own triangulation takes: an outer ring and
// eight holes, every hole bridged in. Its inner edges (the bridges among
// them) outnumber the places of the ring to clip, so the list of edges the
// flips start from must hold more than one edge a place. Run in a thread of
// its own, whose work lists are new and no larger than this polygon asks.
TEST(RingTriangulationTest, EightHolesInFreshWorkLists)
{
    std::vector<Coords> holes;
    for (int i = 0; i < 8; ++i) {
        const double x = 3.0 + 5.1 * i;
        const double y = 3.0 + 0.37 * i;
        const double k = 1.0 + 0.05 * i;
        holes.push_back({{x, y}, {x + 2.1 * k, y + 0.3}, {x + 2.4 * k, y + 2.6 * k}, {x + 0.2, y + 2.2 * k}, {x, y}});
    }
    // The outer ring with points enough near every hole: a bridge ends on
    // a point no other bridge ends on.
    Coords outer;
    for (int i = 0; i <= 16; ++i)
        outer.push_back({2.9 * i, -0.3 * std::sin(1.7 * i)});
    for (int i = 16; i >= 0; --i)
        outer.push_back({2.9 * i + 0.13, 11.0 + 0.4 * std::cos(1.3 * i)});
    outer.push_back(outer.front());
    const Owned<Polygon> shape = polygon(outer);
    for (const Coords& hole : holes)
        shape->addInteriorRing(ring(hole).release(), true);
    const Answer engine = engineAnswer(shape.get());
    Answer own;
    bool vouched = false;
    std::thread run([&] { vouched = ownAnswer(shape.get(), own); });
    run.join();
    ASSERT_TRUE(vouched);
    EXPECT_EQ(own.triangles, engine.triangles);
    EXPECT_EQ(own.center.getX(), engine.center.getX());
    EXPECT_EQ(own.center.getY(), engine.center.getY());
}

// The chosen triangle and its centroid do not depend on the order of the
// triangles nor on the corner each starts at; equal areas go to the triangle
// whose corners, read from the smallest, come first.
TEST(RingTriangulationTest, LargestTriangleChoiceIgnoresOrder)
{
    // Corners whose sums round differently in different orders.
    const double t[][6] = {
        {0.1, 0.7, 3.3, 0.2, 1.9, 5.3}, {3.3, 0.2, 4.1, 3.1, 1.9, 5.3}, {0.3, 0.1, 0.7, 0.2, 0.4, 0.9},
        {10, 0, 12, 0, 10, 2},          {0, 0, 2, 0, 0, 2},             // equal areas
    };
    const int count = sizeof(t) / sizeof(t[0]);
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    Point first;
    bool any = false;
    do {
        for (int rotation = 0; rotation < 3; ++rotation) {
            LargestTriangleChoice choice;
            for (int i : order) {
                const double* c = t[i];
                const int r = (rotation + i) % 3;
                choice.offer(c[2 * r], c[2 * r + 1], c[(2 * r + 2) % 6], c[(2 * r + 3) % 6], c[(2 * r + 4) % 6],
                             c[(2 * r + 5) % 6]);
            }
            const Point center = choice.center();
            if (!any) {
                first = center;
                any = true;
            }
            EXPECT_EQ(center.getX(), first.getX());
            EXPECT_EQ(center.getY(), first.getY());
        }
    } while (std::next_permutation(order.begin(), order.end()));
    // The first triangle is the largest, summed from its smallest corner.
    EXPECT_EQ(first.getX(), (0.1 + 3.3 + 1.9) / 3.0);
    EXPECT_EQ(first.getY(), (0.7 + 0.2 + 5.3) / 3.0);

    LargestTriangleChoice tie;
    tie.offer(10, 0, 12, 0, 10, 2);
    tie.offer(0, 0, 2, 0, 0, 2);
    EXPECT_EQ(tie.center().getX(), 2.0 / 3.0);
}


// With the bound of the points' span given, the signs are still the exact
// ones where the rounded determinant is noise: points of a box far from the
// origin, three on one line or four on one circle, each moved by a few
// units in the last place.
TEST(RingTriangulationTest, SpanBoundedSignsAreExact)
{
    namespace P = RingPredicates;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> ulps(-3, 3);
    const auto nudged = [&](double v) {
        for (int k = ulps(random); k != 0; k += k > 0 ? -1 : 1)
            v = std::nextafter(v, k > 0 ? 2.0 * v : 0.0);
        return v;
    };
    struct Box {
        double x0, y0, size;
    };
    const Box boxes[] = {{0.0, 0.0, 1.0}, {1e6, -3e5, 80.0}, {-2.5e7, 4e7, 1e-3}, {3e3, 3e3, 1e4}};
    int decided = 0;
    for (const Box& box : boxes) {
        const double span = box.size;
        const double turnBound = P::orientationSpanBound(span);
        const double circleBound = P::inCircleSpanBound(span);
        const auto inBox = [&](double u, double v, double& x, double& y) {
            x = nudged(box.x0 + span * u);
            y = nudged(box.y0 + span * v);
            x = std::min(std::max(x, box.x0), box.x0 + span);
            y = std::min(std::max(y, box.y0), box.y0 + span);
        };
        for (int i = 0; i < 20000; ++i) {
            double ax, ay, bx, by, cx, cy;
            inBox(unit(random), unit(random), ax, ay);
            inBox(unit(random), unit(random), bx, by);
            // c on the line through a and b, within the box.
            const double t = unit(random);
            inBox((ax + t * (bx - ax) - box.x0) / span, (ay + t * (by - ay) - box.y0) / span, cx, cy);
            const int turn = P::orientation(ax, ay, bx, by, cx, cy, turnBound);
            ASSERT_EQ(turn, P::exactOrientation(ax, ay, bx, by, cx, cy));
            // Four lattice points on a circle round the box's middle, scaled
            // by a power of two: exactly on it before they are moved.
            static const int lattice[][2] = {{65, 0},   {63, 16},  {60, 25},   {56, 33},   {52, 39},  {39, 52},
                                             {33, 56},  {25, 60},  {16, 63},   {0, 65},    {-16, 63}, {-33, 56},
                                             {-52, 39}, {-65, 0},  {-60, -25}, {-39, -52}, {0, -65},  {25, -60},
                                             {52, -39}, {63, -16}};
            const int count = sizeof(lattice) / sizeof(lattice[0]);
            const double scale = std::exp2(std::floor(std::log2(span / 130.0)));
            int pick[4];
            for (int k = 0; k < 4; ++k)
                pick[k] = static_cast<int>(unit(random) * count) % count;
            std::sort(pick, pick + 4);
            if (std::unique(pick, pick + 4) != pick + 4)
                continue;
            double corner[8];
            for (int k = 0; k < 4; ++k) {
                corner[2 * k] = nudged(box.x0 + span / 2 + scale * lattice[pick[k]][0]);
                corner[2 * k + 1] = nudged(box.y0 + span / 2 + scale * lattice[pick[k]][1]);
            }
            // The corners counter-clockwise, the fourth point any of them.
            const int d = static_cast<int>(unit(random) * 4) % 4;
            const int abc[3] = {d == 0 ? 1 : 0, d <= 1 ? 2 : 1, d <= 2 ? 3 : 2};
            const double* a = corner + 2 * abc[0];
            const double* b = corner + 2 * abc[1];
            const double* c = corner + 2 * abc[2];
            const double* e = corner + 2 * d;
            if (P::exactOrientation(a[0], a[1], b[0], b[1], c[0], c[1]) <= 0)
                continue;
            const int side = P::inCircle(a[0], a[1], b[0], b[1], c[0], c[1], e[0], e[1], circleBound);
            ASSERT_EQ(side, P::exactInCircle(a[0], a[1], b[0], b[1], c[0], c[1], e[0], e[1]));
            ++decided;
        }
    }
    EXPECT_GT(decided, 10000);
}
