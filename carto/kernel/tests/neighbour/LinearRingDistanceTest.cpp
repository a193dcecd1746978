// Closest points of two rings: the vertex search within the buffer distance,
// the refinement by nearest points, the ownership of densified copies, and
// the end-to-end measures of lines and rings.

#include <CartoKernel/neighbour/LinearRingDistance.h>

#include "reshape/ReshapeTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::LinearRingDistance;

Owned<LinearRing> box(double x0, double y0, double x1, double y1)
{
    return ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

struct Found {
    bool ok = false;
    Point a{-1, -1};
    Point b{-1, -1};
    std::uint64_t indexA = 999;
    std::uint64_t indexB = 999;
    double distance() const { return Point::Distance(a, b, true); }
};

Found closest(LinearRingDistance& distance, const LinearRing* a, const LinearRing* b)
{
    Found found;
    distance.reset();
    distance.setLinearRingA(a);
    distance.setLinearRingB(b);
    found.ok = distance.process(found.a, found.b, found.indexA, found.indexB);
    return found;
}

TEST(LinearRingDistanceProcess, ClosestPointsOnFacingEdges)
{
    // Facing edges x = 10 and x = 11; the nearest corners are not level.
    Owned<LinearRing> a = box(0, 0, 10, 10);
    Owned<LinearRing> b = box(11, 9, 21, 19);
    struct Case {
        const char* name;
        bool density;
    };
    for (const Case& c : {Case{"densified", true}, Case{"corner vertices refined", false}}) {
        SCOPED_TRACE(c.name);
        LinearRingDistance distance;
        distance.setBufferDis(2);
        distance.setDensity(c.density);
        const Found found = closest(distance, a.get(), b.get());
        ASSERT_TRUE(found.ok);
        EXPECT_NEAR(found.distance(), 1, 1e-12);
        EXPECT_NEAR(found.a.getX(), 10, 1e-12);
        EXPECT_NEAR(found.b.getX(), 11, 1e-12);
        EXPECT_GE(found.a.getY(), 9 - 1e-12);
        EXPECT_LE(found.a.getY(), 10 + 1e-12);
        // The vertex indexes name the closest vertex pair of the rings used.
        const Point& va = distance.getLinearRingA()->getPoint(found.indexA);
        const Point& vb = distance.getLinearRingB()->getPoint(found.indexB);
        EXPECT_LE(Point::Distance(va, vb, true), std::sqrt(2.0) + 1e-12);
    }
}

TEST(LinearRingDistanceProcess, FalseBeyondTheBufferOrWithoutARing)
{
    Owned<LinearRing> a = box(0, 0, 10, 10);
    Owned<LinearRing> far = box(13, 0, 23, 10);
    LinearRingDistance distance;
    distance.setBufferDis(2);
    Found found = closest(distance, a.get(), far.get());
    EXPECT_FALSE(found.ok);
    EXPECT_EQ(found.indexA, 999u);  // outputs untouched
    EXPECT_TRUE(near(found.a, -1, -1));

    distance.reset();
    distance.setLinearRingA(a.get());
    EXPECT_FALSE(distance.process(found.a, found.b, found.indexA, found.indexB));

    // The default buffer distance 0 finds only coinciding vertices.
    LinearRingDistance touching;
    touching.setDensity(false);
    Owned<LinearRing> neighbour = box(10, 0, 20, 10);
    EXPECT_TRUE(closest(touching, a.get(), neighbour.get()).ok);
    EXPECT_FALSE(closest(touching, a.get(), box(10.5, 0, 20, 10).get()).ok);
}

TEST(LinearRingDistanceProcess, DensifyingStaysBoundedForATinySegment)
{
    // Buffer distance 0: the step is the shortest segment, 1e-6 long, which
    // would put 4e8 vertices on the 100 m sides; the step is coarsened.
    Owned<LinearRing> a = ring({{0, 0}, {100, 0}, {100, 100}, {1e-6, 100}, {0, 100}, {0, 0}});
    Owned<LinearRing> b = box(0, 100, 100, 200);
    LinearRingDistance distance;
    const Found found = closest(distance, a.get(), b.get());
    ASSERT_TRUE(found.ok);
    EXPECT_NEAR(found.distance(), 0, 1e-12);
    EXPECT_LE(distance.getLinearRingA()->getPointsCount(),
              2 * LinearRingDistance::kDensityVertexFloor + a->getPointsCount());
}

// The densified copies handed out are the library densifier's rings, vertex
// for vertex (SRIDs included), also when a second process densifies the
// copies again; the search reads the same vertices (its indexes name them).
TEST(LinearRingDistanceProcess, DensifiedCopiesAreTheLibraryDensifiersRings)
{
    using Algorithm::GeometryAlgorithm;
    struct Case {
        const char* name;
        Owned<LinearRing> ring;
        double buffer;
        int srid;
    };
    Case cases[] = {
        {"long sides", box(0, 0, 23, 7), 2, 0},
        {"sides between 1.2 and 2 steps get a midpoint", box(0, 0, 3.5, 3.1), 2, 0},
        {"a side nearly parallel to the y axis", ring({{0, 0}, {1e-11, 20}, {-8, 20}, {0, 0}}), 3, 0},
        {"a slanted side far from the origin", ring({{7.5e5, 2.4e5}, {7.5e5 + 17.3, 2.4e5 + 9.1}, {7.5e5, 2.4e5 + 9.1},
                                                    {7.5e5, 2.4e5}}), 2.5, 0},
        {"vertices carrying an SRID", box(0, 0, 23, 7), 2, 4326},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.srid != 0)
            for (std::uint64_t i = 0; i < c.ring->getPointsCount(); ++i)
                c.ring->getPoint(i).setSRID(c.srid);
        Owned<LineString> once(GeometryAlgorithm::densityLineString(c.ring.get(), c.buffer, 1.2, 2));
        Owned<LineString> twice(GeometryAlgorithm::densityLineString(once.get(), c.buffer, 1.2, 2));
        // A ring just below the first vertex.
        const Point& first = c.ring->getPoint(0);
        Owned<LinearRing> other =
            box(first.getX() - 5, first.getY() - 3, first.getX() + 1, first.getY() - c.buffer / 2);
        LinearRingDistance distance;
        distance.setBufferDis(c.buffer);
        distance.setLinearRingA(c.ring.get());
        distance.setLinearRingB(other.get());
        Found found;
        ASSERT_TRUE(distance.process(found.a, found.b, found.indexA, found.indexB));
        for (const LineString* expected : {once.get(), twice.get()}) {
            const LinearRing* dense = distance.getLinearRingA();
            ASSERT_NE(dense, nullptr);
            ASSERT_EQ(dense->getPointsCount(), expected->getPointsCount());
            for (std::uint64_t i = 0; i < dense->getPointsCount(); ++i) {
                EXPECT_EQ(dense->getPoint(i), expected->getPoint(i)) << "vertex " << i;
                EXPECT_EQ(dense->getPoint(i).getSRID(), expected->getPoint(i).getSRID()) << "vertex " << i;
            }
            const Point& va = dense->getPoint(found.indexA);
            const Point& vb = distance.getLinearRingB()->getPoint(found.indexB);
            EXPECT_LE(Point::Distance(va, vb, true), c.buffer * std::sqrt(2.0));
            // Again without reset: the copy is densified once more.
            ASSERT_TRUE(distance.process(found.a, found.b, found.indexA, found.indexB));
        }
    }
}

using Vertices = std::vector<std::pair<double, double>>;

Owned<LinearRing> ringOf(const Vertices& vertices)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& [x, y] : vertices)
        points.push_back(Point(x, y));
    return Owned<LinearRing>(GeometryFactory::createLinearRing(std::move(points)));
}

// A vertex pair exactly at the buffer distance in x and in y still counts,
// near the origin and at projected coordinates, whichever ring is walked.
TEST(LinearRingDistanceProcess, PairsOnTheBufferBoxBorderAreFound)
{
    for (const double offset : {0.0, 7.5e5}) {
        SCOPED_TRACE(offset);
        const double o = offset;
        Owned<LinearRing> a = box(o, o, o + 10, o + 10);
        // Its corner (o + 12, o + 12) lies 2 from a's corner in x and in y.
        Owned<LinearRing> b = box(o + 12, o + 12, o + 30, o + 30);
        for (const bool swap : {false, true}) {
            LinearRingDistance distance;
            distance.setDensity(false);
            distance.setBufferDis(2);
            const Found found = swap ? closest(distance, b.get(), a.get()) : closest(distance, a.get(), b.get());
            ASSERT_TRUE(found.ok) << (swap ? "b walked" : "a walked");
            EXPECT_NEAR(found.distance(), 2 * std::sqrt(2.0), 1e-9);
        }
        LinearRingDistance beyond;
        beyond.setDensity(false);
        beyond.setBufferDis(2 - 1e-6);
        EXPECT_FALSE(closest(beyond, a.get(), b.get()).ok);
    }
}

// The same with ring B's vertices sorted by x and searched: the only vertex
// pair within the buffer distance lies exactly that far apart in x, among
// a dozen vertices of B level with ring A but farther from its corners, on
// either side of A.
TEST(LinearRingDistanceProcess, PairsOnTheWindowBorderAreFoundAmongManyVertices)
{
    for (const double side : {1.0, -1.0}) {
        SCOPED_TRACE(side);
        Owned<LinearRing> a = ringOf({{0, 0}, {10 * side, 0}, {10 * side, 30}, {0, 30}, {0, 0}});
        Vertices column{{12 * side, 0}, {20 * side, 0}, {20 * side, 26}};
        for (int y = 25; y >= 5; y -= 2)
            column.push_back({12 * side, double(y)});
        column.push_back({12 * side, 0});
        Owned<LinearRing> b = ringOf(column);
        LinearRingDistance distance;
        distance.setDensity(false);
        distance.setBufferDis(2);
        const Found found = closest(distance, a.get(), b.get());
        ASSERT_TRUE(found.ok);
        EXPECT_NEAR(found.distance(), 2, 1e-12);
        EXPECT_EQ(found.indexA, 1u);
        EXPECT_EQ(found.indexB, 0u);
    }
}

// Vertex pairs at the same distance are settled by the vertex order of the
// rings, whether ring B's vertices are checked whole (a few) or sorted by x
// and searched (many). Box A [0, 10]^2 faces ring B across x = 10 .. 12:
// its corners (10, 0) and (10, 10) lie 2 from B's corners (12, 0) and
// (12, 10); B's extra vertices on x = 12 lie farther from A's vertices.
TEST(LinearRingDistanceProcess, TiedPairsAreSettledByVertexOrderInBothSearches)
{
    Owned<LinearRing> a = box(0, 0, 10, 10);
    struct Case {
        const char* name;
        Vertices b;
        bool swap;
        std::uint64_t indexA, indexB;
        Point pointA, pointB;
    };
    Vertices many{{12, 0}, {22, 0}, {22, 10}, {12, 10}};
    for (int y = 9; y >= 1; --y)
        many.push_back({12, double(y)});
    many.push_back({12, 0});
    const Case cases[] = {
        {"few vertices", {{12, 0}, {22, 0}, {22, 10}, {12, 10}, {12, 0}}, false, 1, 0, Point(10, 0), Point(12, 0)},
        {"many vertices", many, false, 1, 0, Point(10, 0), Point(12, 0)},
        {"many vertices walked", many, true, 0, 1, Point(12, 0), Point(10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<LinearRing> b = ringOf(c.b);
        LinearRingDistance distance;
        distance.setDensity(false);
        distance.setBufferDis(3);
        const Found found = c.swap ? closest(distance, b.get(), a.get()) : closest(distance, a.get(), b.get());
        ASSERT_TRUE(found.ok);
        EXPECT_EQ(found.indexA, c.indexA);
        EXPECT_EQ(found.indexB, c.indexB);
        EXPECT_TRUE(Point::Equal2(found.a, c.pointA, 0));
        EXPECT_TRUE(Point::Equal2(found.b, c.pointB, 0));
    }
}

// With density on, rings none of whose sides is long enough to gain a
// vertex (sides up to 1.2 steps, the border included) are searched as they
// are: no copy is made and the answer is the one without density.
TEST(LinearRingDistanceProcess, RingsThatGainNoVertexAreSearchedAsTheyAre)
{
    struct Case {
        const char* name;
        Owned<LinearRing> a;
        Owned<LinearRing> b;
        double buffer;
    };
    Case cases[] = {
        {"sides of exactly 1.2 steps", box(0, 0, 3, 3), box(4, 0.5, 7, 3.5), 2.5},
        {"building squares side by side", box(0, 0, 12, 12), box(20, 0, 32, 12), 20},
        {"building squares corner to corner", box(0, 0, 12, 12), box(20, 20, 32, 32), 20},
        {"a nine-sided star", ring({{0, 0}, {3, -1}, {5, 1}, {7, 0}, {8, 3}, {6, 5}, {7, 8}, {3, 7}, {1, 4}, {0, 0}}),
         box(9, 2, 12, 6), 4},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinearRingDistance plain;
        plain.setDensity(false);
        plain.setBufferDis(c.buffer);
        const Found expected = closest(plain, c.a.get(), c.b.get());
        ASSERT_TRUE(expected.ok);
        LinearRingDistance distance;
        distance.setBufferDis(c.buffer);
        const Found found = closest(distance, c.a.get(), c.b.get());
        ASSERT_TRUE(found.ok);
        EXPECT_EQ(distance.getLinearRingA(), c.a.get());
        EXPECT_EQ(distance.getLinearRingB(), c.b.get());
        EXPECT_TRUE(Point::Equal2(found.a, expected.a, 0));
        EXPECT_TRUE(Point::Equal2(found.b, expected.b, 0));
        EXPECT_EQ(found.indexA, expected.indexA);
        EXPECT_EQ(found.indexB, expected.indexB);
    }
    // Just over 1.2 steps a side gains its midpoint.
    Owned<LinearRing> longer = box(0, 0, 3.01, 3.01);
    Owned<LinearRing> near = box(4, 0.5, 7, 3.5);
    LinearRingDistance distance;
    distance.setBufferDis(2.5);
    ASSERT_TRUE(closest(distance, longer.get(), near.get()).ok);
    EXPECT_EQ(distance.getLinearRingA()->getPointsCount(), 9u);
}

TEST(LinearRingDistanceOwnership, ResetReleasesOnlyTheDensifiedCopies)
{
    Owned<LinearRing> a = box(0, 0, 10, 10);
    Owned<LinearRing> b = box(11, 0, 21, 10);
    LinearRingDistance distance;
    distance.setBufferDis(2);

    // Density on: process swaps in copies, reset releases them once.
    ASSERT_TRUE(closest(distance, a.get(), b.get()).ok);
    EXPECT_NE(distance.getLinearRingA(), a.get());
    EXPECT_GT(distance.getLinearRingA()->getPointsCount(), a->getPointsCount());
    distance.reset();
    distance.reset();
    EXPECT_EQ(distance.getLinearRingA(), nullptr);
    EXPECT_EQ(distance.getLinearRingB(), nullptr);

    // Density off: the caller's rings are used and never released.
    distance.setDensity(false);
    ASSERT_TRUE(closest(distance, a.get(), b.get()).ok);
    EXPECT_EQ(distance.getLinearRingA(), a.get());
    distance.reset();
    distance.reset();
    EXPECT_EQ(a->getPointsCount(), 5u);
    EXPECT_EQ(b->getPointsCount(), 5u);

    // A second process without reset, with a smaller ring B: the indexes of
    // the first run are not searched again.
    distance.setDensity(true);
    Found first;
    distance.setLinearRingA(a.get());
    distance.setLinearRingB(b.get());
    ASSERT_TRUE(distance.process(first.a, first.b, first.indexA, first.indexB));
    Owned<LinearRing> small = ring({{10.5, 4}, {11, 4}, {11, 5}, {10.5, 4}});
    distance.setLinearRingB(small.get());
    Found second;
    ASSERT_TRUE(distance.process(second.a, second.b, second.indexA, second.indexB));
    EXPECT_NEAR(second.distance(), 0.5, 1e-12);
    EXPECT_LT(second.indexB, distance.getLinearRingB()->getPointsCount());

    // A copy keeps working after the original is gone.
    LinearRingDistance* original = LinearRingDistance::create();
    original->setBufferDis(2);
    ASSERT_TRUE(closest(*original, a.get(), b.get()).ok);
    LinearRingDistance copy(*original);
    LinearRingDistance::destroy(original);
    EXPECT_EQ(original, nullptr);
    Found again;
    ASSERT_TRUE(copy.process(again.a, again.b, again.indexA, again.indexB));
    EXPECT_NEAR(again.distance(), 1, 1e-12);
    LinearRingDistance::destroy(original);  // null is allowed
}

TEST(LinearRingDistanceProcess, RingAReadAgainMatchesAFreshObject)
{
    // One object walks ring A against several rings B, as a caller pairing
    // a ring with its neighbours does; every answer must be a fresh
    // object's, also after A is edited in place, and with the buffer
    // distance or the density changed between calls.
    Owned<LinearRing> a = box(0, 0, 10, 10);
    Owned<LinearRing> right = box(11, 3, 21, 13);
    Owned<LinearRing> above = box(2, 11.5, 8, 20);
    Owned<LinearRing> corner = box(-5, -5, -0.5, -0.25);
    struct Step {
        const char* name;
        double buffer;
        bool density;
        bool moveCorner; // moves A's corner (10, 10) to (10.75, 10) first
    };
    const Step steps[] = {
        {"densified", 2, true, false},    {"densified again", 2, true, false},
        {"A edited", 2, true, true},      {"plain vertices", 20, true, false},
        {"density off", 2, false, false}, {"densified after off", 2, true, false},
    };
    LinearRingDistance reused;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.moveCorner) {
            a->getPoints()[2] = Point(10.75, 10);
        }
        reused.setBufferDis(step.buffer);
        reused.setDensity(step.density);
        for (const LinearRing* b : {right.get(), above.get(), corner.get(), right.get()}) {
            LinearRingDistance fresh;
            fresh.setBufferDis(step.buffer);
            fresh.setDensity(step.density);
            const Found expected = closest(fresh, a.get(), b);
            const Found found = closest(reused, a.get(), b);
            ASSERT_EQ(found.ok, expected.ok);
            EXPECT_TRUE(Point::Equal2(found.a, expected.a, 0));
            EXPECT_TRUE(Point::Equal2(found.b, expected.b, 0));
            EXPECT_EQ(found.indexA, expected.indexA);
            EXPECT_EQ(found.indexB, expected.indexB);
            ASSERT_NE(reused.getLinearRingA(), nullptr);
            EXPECT_EQ(reused.getLinearRingA()->getPointsCount(), fresh.getLinearRingA()->getPointsCount());
        }
    }
    // The edit is seen: the right ring is nearer to A than before it.
    LinearRingDistance check;
    check.setBufferDis(2);
    EXPECT_NEAR(closest(check, a.get(), right.get()).distance(), 0.25, 1e-9);
}

TEST(LinearRingDistanceMeasure, PointHitDisOfLinePairs)
{
    struct Case {
        const char* name;
        Owned<LineString> s;
        Owned<LineString> t;
        double expected;
    };
    Case cases[] = {
        {"equal collinear segments: full length", line({{0, 0}, {4, 0}}), line({{0, 0}, {4, 0}}), 4},
        {"end to end on one line: 0", line({{0, 0}, {4, 0}}), line({{4, 0}, {8, 0}}), 0},
        {"t within s: full length", line({{0, 0}, {4, 0}}), line({{1, 1}, {3, 1}}), 4},
        {"one end within, the other before", line({{0, 0}, {4, 0}}), line({{-2, 1}, {1, 1}}), 1},
        {"one end within, the other beyond", line({{0, 0}, {4, 0}}), line({{1, 1}, {6, 1}}), 3},
        {"t spans s: full length", line({{0, 0}, {4, 0}}), line({{6, 2}, {-2, 2}}), 4},
        {"t beyond one end: 0", line({{0, 0}, {4, 0}}), line({{5, 1}, {9, 1}}), 0},
        {"length of the line, not the chord", line({{0, 0}, {2, 2}, {4, 0}}), line({{1, 0}, {3, 0}}),
         4 * std::sqrt(2.0)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        double hit = -1;
        LinearRingDistance::pointHitDis(c.s.get(), c.t.get(), hit);
        EXPECT_NEAR(hit, c.expected, 1e-12);
    }
    double untouched = -1;
    LinearRingDistance::pointHitDis(nullptr, cases[0].t.get(), untouched);
    EXPECT_EQ(untouched, -1);

    double ratioS = -1, ratioT = -1;
    LinearRingDistance::pointHitDisRatio(cases[4].s.get(), cases[4].t.get(), ratioS, ratioT);
    EXPECT_NEAR(ratioS, 0.75, 1e-12);
    EXPECT_NEAR(ratioT, 3.0 / 5.0, 1e-12);
}

TEST(LinearRingDistanceMeasure, IsExtendForRectanglesEndToEndNotSideBySide)
{
    Owned<LinearRing> a = box(0, 0, 20, 2);
    Owned<LinearRing> endToEnd = box(21, 0, 41, 2);
    Owned<LinearRing> sideBySide = box(0, 3, 20, 5);
    LinearRingDistance distance;
    distance.setLinearRingA(a.get());
    distance.setLinearRingB(endToEnd.get());
    EXPECT_TRUE(distance.isExtend());
    distance.setLinearRingB(sideBySide.get());
    EXPECT_FALSE(distance.isExtend());

    // The density setting is left as it was: a later process still
    // densifies.
    EXPECT_TRUE(distance.getDensity());
    distance.setBufferDis(2);
    Found found;
    distance.setLinearRingB(endToEnd.get());
    ASSERT_TRUE(distance.process(found.a, found.b, found.indexA, found.indexB));
    EXPECT_GT(distance.getLinearRingA()->getPointsCount(), a->getPointsCount());
}

} // namespace
