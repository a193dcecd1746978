// Partial parallel lines: the angle and ratio gates, the Frechet test of
// the overlapping runs, the hit ratios and the overlay polygon between two
// lines.

#include <CartoKernel/line/PartLineParallel.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace Vel;
using CartoKernel::PartLineParallel;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

// Takes the base type, so the one deleter serves the line pointers here and the polygon pointers
// of the overlay test. unique_ptr skips it for a null pointer.
struct GeometryRelease {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<LineString, GeometryRelease> LinePtr;

// Copies the list as it stands and closes nothing: the ring of the overlay test has to repeat its
// first point itself.
GeoVectorT<Point> points(std::initializer_list<Point> list)
{
    GeoVectorT<Point> out;
    for (const Point& p : list)
        out.push_back(p);
    return out;
}

LinePtr makeLine(std::initializer_list<Point> list)
{
    return LinePtr(Geometries::GeometryFactory::createLineString(points(list)));
}

} // namespace

TEST(PartLineParallelTest, ParallelDecision)
{
    // densified tells whether process() is expected to put a line of its own in place of the first
    // source line, which can happen in rows that end as not parallel.
    struct Case {
        const char* name;
        LinePtr first;
        LinePtr second;
        double distanceThreshold;
        double densityThreshold;
        bool parallel;
        bool densified;
    };
    Case cases[] = {
        {"identical", makeLine({Point(0, 0), Point(10, 0)}), makeLine({Point(0, 0), Point(10, 0)}), 0, 0, true,
         true},
        {"right angle", makeLine({Point(0, 0), Point(10, 0)}), makeLine({Point(0, 0), Point(0, 10)}), 100, 1,
         false, false},
        // Opposite directions pass the angle gate; the first run is turned
        // so that the runs pair up start to start.
        {"opposite", makeLine({Point(0, 0), Point(10, 0)}), makeLine({Point(10, 1), Point(0, 1)}), 1.5, 1, true,
         true},
        {"same way", makeLine({Point(0, 0), Point(10, 0)}), makeLine({Point(0, 1), Point(10, 1)}), 1.5, 1, true,
         true},
        {"too far", makeLine({Point(0, 0), Point(10, 0)}), makeLine({Point(0, 3), Point(10, 3)}), 1.5, 1, false,
         true},
        {"closed first", makeLine({Point(0, 0), Point(10, 0), Point(10, 1), Point(0, 1), Point(0, 0)}),
         makeLine({Point(0, 0.5), Point(10, 0.5)}), 100, 1, false, true},
    };
    PartLineParallel* test = PartLineParallel::create();
    for (Case& c : cases) {
        // One object serves all rows, so reset has to come first, or the hit points of the
        // previous row would still be there. The setters follow it, so each row's thresholds hold
        // whatever reset does to them.
        test->reset();
        test->setDistanceThreshold(c.distanceThreshold);
        test->setDensityThreshold(c.densityThreshold);
        test->addSourceLineString(c.first.get(), c.second.get());
        EXPECT_EQ(test->process(), c.parallel) << c.name;
        // Compared by address: the same pointer means that process() gave up before replacing the
        // source line, as the right angle row expects.
        EXPECT_EQ(test->getFirstLine() != c.first.get(), c.densified) << c.name;
        EXPECT_TRUE(test->getMessage().empty()) << c.name;
    }
    // Copies own copies of the densified lines.
    PartLineParallel copy(*test);
    // The last row leaves densified lines behind, so there is something to copy. The copy is read
    // again after the original is destroyed, which works only if the two share no line.
    EXPECT_NE(copy.getFirstLine(), test->getFirstLine());
    PartLineParallel::destroy(test);
    EXPECT_EQ(test, nullptr);
    EXPECT_GT(copy.getFirstLine()->getPointsCount(), 2u);
}

TEST(PartLineParallelTest, HitPointsThatMissFallBackToWholeLines)
{
    // The first pair is 5 apart and fails the threshold of 1; the second is 0.5 apart and passes.
    // The pairs lie 90 apart along x, so no hit point of the first can fall on the second.
    LinePtr a1 = makeLine({Point(0, 0), Point(10, 0)});
    LinePtr b1 = makeLine({Point(0, 5), Point(10, 5)});
    LinePtr a2 = makeLine({Point(100, 0), Point(110, 0)});
    LinePtr b2 = makeLine({Point(100, 0.5), Point(110, 0.5)});
    PartLineParallel test;
    test.setDistanceThreshold(1);
    test.setDensityThreshold(1);
    test.addSourceLineString(a1.get(), b1.get());
    EXPECT_FALSE(test.process());
    // Without reset the old hit points come first and lie off the new lines.
    test.addSourceLineString(a2.get(), b2.get());
    // Capturing has to start before the run, and GetCapturedStdout ends it.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(test.process());
    // The note is left for the caller; the library prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The message is set although process() returned true, so a caller must not read a non-empty
    // message as a negative decision.
    EXPECT_EQ(test.getMessage(), "insertPointNotOnLine failure!");
}

TEST(PartLineParallelTest, HitRatios)
{
    // Each ratio is the matched length over the line's own length. For the shifted chord x from 5
    // to 10 is shared: 5 / 10 and 5 / 20. In the bent row the ends (5, 1) and (9, 5) fall on (5,
    // 0) and (10, 5), which are 5 and 15 along the first line, so 10 of its 20 are matched.
    struct Case {
        const char* name;
        LinePtr a;
        LinePtr b;
        double ratioA;
        double ratioB;
    };
    Case cases[] = {
        {"identical", makeLine({Point(0, 0), Point(10, 0)}), makeLine({Point(0, 0), Point(10, 0)}), 1, 1},
        {"shifted chord", makeLine({Point(0, 0), Point(10, 0)}), makeLine({Point(5, 1), Point(25, 1)}), 0.5, 0.25},
        {"contained", makeLine({Point(0, 0), Point(10, 0)}), makeLine({Point(2, 1), Point(4, 1)}), 0.2, 1},
        {"disjoint", makeLine({Point(0, 0), Point(10, 0)}), makeLine({Point(20, 1), Point(30, 1)}), 0, 0},
        // Bent lines are matched by nearest points along them.
        {"bent", makeLine({Point(0, 0), Point(10, 0), Point(10, 10)}),
         makeLine({Point(5, 1), Point(9, 1), Point(9, 5)}), 10.0 / 20, 1},
    };
    for (Case& c : cases) {
        // Starts outside the range of a ratio: the disjoint row expects 0, so a start at 0 would
        // hide an output that was never written.
        double ratioA = -1;
        double ratioB = -1;
        PartLineParallel::cacLineStringHitRatio(c.a.get(), c.b.get(), ratioA, ratioB, 0.001);
        EXPECT_NEAR(ratioA, c.ratioA, 1e-9) << c.name;
        EXPECT_NEAR(ratioB, c.ratioB, 1e-9) << c.name;
    }
}

TEST(PartLineParallelTest, FrechetDistance)
{
    const GeoVectorT<Point> p = points({Point(0, 0), Point(1, 0), Point(2, 0), Point(3, 0)});
    const GeoVectorT<Point> q = points({Point(0, 1), Point(1, 1), Point(2, 1), Point(3, 1)});
    const GeoVectorT<Point> back = points({Point(3, 1), Point(2, 1), Point(1, 1), Point(0, 1)});
    const double root2 = std::sqrt(2.0);
    // A negative mean marks a row whose mean is not checked.
    struct Case {
        const char* name;
        const GeoVectorT<Point>* p;
        const GeoVectorT<Point>* q;
        double threshold;
        double distance;
        bool hasMean;
        double mean;
    };
    const GeoVectorT<Point> shortP = points({Point(0, 0), Point(10, 0)});
    const GeoVectorT<Point> shortQ = points({Point(10, 1), Point(0, 1)});
    // In the band row each point is paired with a neighbour of its opposite, 1 along and 1 across,
    // hence root2; with the threshold at 1.2 the distance of 1 lies below it and the mean is that
    // of the direct pairs. Reversed runs must still pair their starts, (0, 0) with (3, 1), giving
    // the root of 10. The short runs are reversed too but yield 1, since the vertex Hausdorff
    // distance ignores order.
    const Case cases[] = {
        // The band one step off the diagonal.
        {"band", &p, &q, 0, 1, true, root2},
        {"below threshold", &p, &q, 1.2, 1, true, 1},
        {"reversed", &p, &back, 0, std::sqrt(10.0), true, -1},
        // Two-point runs: vertex Hausdorff distance, no mean.
        {"short", &shortP, &shortQ, 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        double mean = -5;
        // Starts as the opposite of the expected flag, so a call that leaves it unset fails.
        bool hasMean = !c.hasMean;
        EXPECT_NEAR(PartLineParallel::cacFrechetDistance(*c.p, *c.q, c.threshold, mean, hasMean), c.distance, 1e-12)
            << c.name;
        EXPECT_EQ(hasMean, c.hasMean) << c.name;
        if (c.mean >= 0) {
            EXPECT_NEAR(mean, c.mean, 1e-12) << c.name;
        }
    }
}

namespace {

// Carries input and result, since a thread function gets a single pointer. The distance starts at
// -1, which no real distance can equal.
struct LongRuns {
    GeoVectorT<Point> p;
    GeoVectorT<Point> q;
    double distance = -1;
};

void* runFrechet(void* data)
{
    LongRuns* runs = static_cast<LongRuns*>(data);
    double mean = 0;
    bool hasMean = false;
    runs->distance = PartLineParallel::cacFrechetDistance(runs->p, runs->q, 0, mean, hasMean);
    return nullptr;
}

} // namespace

TEST(PartLineParallelTest, LongRunsDoNotDeepenTheStack)
{
    // Thousands of points on a thread with a small stack: a table filled by
    // recursion from its last cell would overflow it.
    LongRuns runs;
    // The first run covers x from 0 to 199.99 in steps of 0.01, the second has a point every 50
    // units, 2 higher. The worst point lies midway between two of those, as at x = 25, so the
    // distance is hypot(25, 2).
    for (int i = 0; i < 20000; ++i)
        runs.p.push_back(Point(i * 0.01, 0));
    for (int i = 0; i < 5; ++i)
        runs.q.push_back(Point(i * 50.0, 2));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // Has to be an ASSERT: without a thread, the join below would use a handle that was never set.
    ASSERT_EQ(pthread_create(&thread, &attributes, runFrechet, &runs), 0);
    // The join must precede the check: it makes the thread's result visible and keeps runs alive
    // while the thread uses it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_NEAR(runs.distance, std::hypot(25.0, 2.0), 1e-9);
}

TEST(PartLineParallelTest, OverlayPolygonReplacesRings)
{
    LinePtr a = makeLine({Point(0, 0), Point(10, 0)});
    LinePtr b = makeLine({Point(0, 2), Point(10, 2)});
    LinePtr far = makeLine({Point(50, 0), Point(60, 5)});
    Geometries::Polygon* created = nullptr;
    ASSERT_TRUE(PartLineParallel::cacOverlayPolygon(a.get(), b.get(), created, 0.001, 5, 0, 0.3));
    // The call allocated the polygon because it was given a null pointer; from here on the caller
    // has to release it.
    std::unique_ptr<Geometries::Polygon, GeometryRelease> owned(created);
    // The sign of the area may depend on the ring's direction, so only its size is compared: 10
    // long times 2 apart.
    EXPECT_NEAR(std::fabs(created->getAera()), 20, 1e-9);

    Geometries::Polygon* existing = Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(
            points({Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 0)})),
        true);
    // Owns the polygon throughout; reused is only a second pointer to it, passed by reference, and
    // must not be released as well.
    std::unique_ptr<Geometries::Polygon, GeometryRelease> keep(existing);
    Geometries::Polygon* reused = existing;
    ASSERT_TRUE(PartLineParallel::cacOverlayPolygon(b.get(), a.get(), reused, 0.001, 5, 0, 0.3));
    EXPECT_EQ(reused, existing);
    EXPECT_NEAR(std::fabs(existing->getAera()), 20, 1e-9);
    // Four corners and the closing point; the triangle it started with had 4 points, so its old
    // ring is really gone.
    EXPECT_EQ(existing->getExteriorRing()->getPointsCount(), 5u);

    EXPECT_FALSE(PartLineParallel::cacOverlayPolygon(a.get(), far.get(), reused, 0.001, 5, 0, 0.3));
    EXPECT_FALSE(PartLineParallel::cacOverlayPolygon(a.get(), nullptr, reused, 0.001, 5, 0, 0.3));
}
