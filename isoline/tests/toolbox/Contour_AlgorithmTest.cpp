// The contour toolbox: side tests, the self-intersection test, the
// utilities, the characteristic vertices and the four simplifiers.

#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Line.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <pthread.h>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Vel::IsolineKernel::Contour_Algorithm;

using LinePtr = std::unique_ptr<LineString, Geometries::GeometryDestroyer>;
using Points = std::vector<Point>;
using Indices = Contour_Algorithm::IndexList;

LinePtr line(const Points& points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return LinePtr(GeometryFactory::createLineString(vertices));
}

Points pointsOf(const LineString* l) { return Points(l->begin(), l->end()); }

// Evenly spaced vertices along the x axis: 0, spacing, ..., (count-1) spacing.
Points straight(int count, double spacing)
{
    Points points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(i * spacing, 0.0);
    return points;
}

// A simple spiral (no self-touch): radius grows by `gap` per turn.
Points spiral(int count, int perTurn, double gap)
{
    Points points;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * pi * i / perTurn;
        const double radius = 10.0 + gap * i / perTurn;
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}

TEST(ContourAlgorithmSideTest, LeftOrRightAndInsideAngle)
{
    struct Case {
        const char* name;
        Point p0, p1, p2;
        int expected;
    };
    for (const Case& c : {Case{"left", {0, 0}, {2, 0}, {1, 1}, 1}, Case{"right", {0, 0}, {2, 0}, {1, -1}, 2},
                          Case{"collinear beyond the end", {0, 0}, {2, 2}, {3, 3}, 0},
                          Case{"collinear before the start", {0, 0}, {2, 2}, {-1, -1}, 0},
                          Case{"on the start point", {0, 0}, {2, 2}, {0, 0}, 0},
                          Case{"on the end point", {0, 0}, {2, 2}, {2, 2}, 0},
                          Case{"strictly inside", {0, 0}, {2, 2}, {1, 1}, 3},
                          Case{"vertical, between the y values", {1, 0}, {1, 4}, {1, 2}, 3},
                          Case{"vertical, beyond", {1, 0}, {1, 4}, {1, 5}, 0},
                          Case{"horizontal, inside", {0, 3}, {4, 3}, {1, 3}, 3},
                          Case{"degenerate segment", {1, 1}, {1, 1}, {1, 1}, 0}}) {
        EXPECT_EQ(Contour_Algorithm::leftOrRight(c.p0, c.p1, c.p2), c.expected) << c.name;
    }
    const Point apex(0, 0), a(4, 0), b(0, 4);
    EXPECT_TRUE(Contour_Algorithm::isInsideAngle(apex, a, b, Point(1, 1)));
    EXPECT_TRUE(Contour_Algorithm::isInsideAngle(apex, b, a, Point(1, 1)));
    EXPECT_FALSE(Contour_Algorithm::isInsideAngle(apex, a, b, Point(2, 0))) << "on the ray apex->a";
    EXPECT_FALSE(Contour_Algorithm::isInsideAngle(apex, a, b, Point(0, 7))) << "on the ray apex->b";
    EXPECT_FALSE(Contour_Algorithm::isInsideAngle(apex, a, b, Point(-1, 1)));

    EXPECT_TRUE(Contour_Algorithm::isOnTheSameSide(Point(0, 1), Point(5, 2), Point(0, 0), Point(1, 0)));
    EXPECT_FALSE(Contour_Algorithm::isOnTheSameSide(Point(0, 1), Point(5, -2), Point(0, 0), Point(1, 0)));
    EXPECT_FALSE(Contour_Algorithm::isOnTheSameSide(Point(3, 0), Point(5, 2), Point(0, 0), Point(1, 0)))
        << "a point on the line is on no side";
    EXPECT_EQ(Contour_Algorithm::calculatePointLineSide(Point(0, 1), Point(1, 0), Point(0, 0)), 1);
    EXPECT_EQ(Contour_Algorithm::calculatePointLineSide(Point(0, -1), Point(1, 0), Point(0, 0)), 0);
    EXPECT_EQ(Contour_Algorithm::calculatePointLineSide(Point(2, 0), Point(1, 0), Point(0, 0)), -1);
}

TEST(ContourAlgorithmSelfIntersectTest, Table)
{
    struct Case {
        const char* name;
        Points points;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"figure-eight", {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}, true},
        {"closed square ring", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, false},
        {"open zigzag", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, false},
        // Vertex (2, 0) lies on the earlier segment (0,0)-(4,0); its
        // neighbours lie above and below it: the line passes through.
        {"vertex on an earlier segment, passing", {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 0}, {2, -2}}, true},
        // Same vertex, but both neighbours lie above: touch and turn back.
        {"vertex on an earlier segment, touching", {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 0}, {1, 2}}, false},
        {"crossing of far segments", {{0, 0}, {10, 0}, {10, 1}, {5, 1}, {5, -1}}, true},
        {"two vertices", {{0, 0}, {1, 1}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Contour_Algorithm::isSelfIntersect(line(c.points).get(), 1e-9), c.expected) << c.name;

    // A long simple spiral answers false (and fast: the candidate pairs come
    // from an index, not from all 5e9 pairs); closing it across its turns
    // makes it cross itself.
    Points turns = spiral(100000, 500, 1.0);
    EXPECT_FALSE(Contour_Algorithm::isSelfIntersect(line(turns).get(), 1e-9));
    turns.push_back(turns.front());
    EXPECT_TRUE(Contour_Algorithm::isSelfIntersect(line(turns).get(), 1e-9));
}

// The plain pairwise scan, for comparison on random lines.
bool pairwiseSelfIntersect(const Points& p, double tolerance)
{
    std::vector<std::pair<std::size_t, std::size_t>> touching;
    const std::size_t n = p.size();
    for (std::size_t i = 0; i + 3 <= n; ++i) {
        for (std::size_t j = i + 1; j + 2 <= n; ++j) {
            const Geometries::LineSegment si(p[i], p[i + 1]), sj(p[j], p[j + 1]);
            const auto meet = Geometries::LineSegment::Intersection(si, sj, 1e-10);
            if (!meet.first)
                continue;
            auto at = [&](const Geometries::LineSegment& s) {
                return Point::Equal(meet.second, s.getStart(), tolerance) || Point::Equal(meet.second, s.getEnd(), tolerance);
            };
            if (!at(si) && !at(sj))
                return true;
            if (j != i + 1)
                touching.emplace_back(i, j);
        }
    }
    for (std::size_t a = 0; a < touching.size(); ++a) {
        for (std::size_t b = a + 1; b < touching.size(); ++b) {
            if (touching[b].first == touching[a].first && touching[b].second == touching[a].second + 1) {
                const std::size_t i = touching[a].first, j = touching[a].second;
                if (!Contour_Algorithm::isOnTheSameSide(p[i], p[i + 1], Geometries::Line(p[j], p[j + 2])))
                    return true;
            }
        }
    }
    return false;
}

TEST(ContourAlgorithmSelfIntersectTest, AgreesWithThePairwiseScanOnRandomLines)
{
    std::mt19937 random(7);
    // Integer coordinates on a small grid: many touching vertices.
    std::uniform_int_distribution<int> coordinate(0, 6);
    int crossing = 0;
    for (int trial = 0; trial < 400; ++trial) {
        Points points;
        const int count = 3 + trial % 9;
        for (int k = 0; k < count; ++k)
            points.emplace_back(coordinate(random), coordinate(random));
        const bool expected = pairwiseSelfIntersect(points, 1e-9);
        crossing += expected ? 1 : 0;
        ASSERT_EQ(Contour_Algorithm::isSelfIntersect(line(points).get(), 1e-9), expected) << "trial " << trial;
    }
    EXPECT_GT(crossing, 50);
    EXPECT_LT(crossing, 390);

    // Walks of long runs in one quadrant: long monotone chains, whose
    // envelopes the search halves, with repeated vertices (zero steps)
    // touching inside a chain and runs that come back across earlier ones.
    std::uniform_int_distribution<int> step(0, 2), runLength(1, 12), sign(0, 1);
    int walksCrossing = 0;
    const int walks = 150;
    for (int trial = 0; trial < walks; ++trial) {
        Points points{{0, 0}};
        const int count = 30 + trial % 90;
        while (static_cast<int>(points.size()) < count) {
            const int sx = sign(random) == 0 ? -1 : 1, sy = sign(random) == 0 ? -1 : 1;
            for (int k = runLength(random); k > 0 && static_cast<int>(points.size()) < count; --k)
                points.emplace_back(points.back().getX() + sx * step(random), points.back().getY() + sy * step(random));
        }
        const bool expected = pairwiseSelfIntersect(points, 1e-9);
        walksCrossing += expected ? 1 : 0;
        ASSERT_EQ(Contour_Algorithm::isSelfIntersect(line(points).get(), 1e-9), expected) << "walk " << trial;
    }
    EXPECT_GT(walksCrossing, 10);
    EXPECT_LT(walksCrossing, walks - 10);
}

TEST(ContourAlgorithmUtilityTest, IdsContoursAndKeyIndices)
{
    EXPECT_EQ(Contour_Algorithm::extractIDsFromText("12,40,7,"), (std::vector<int>{12, 40, 7}));
    EXPECT_EQ(Contour_Algorithm::extractIDsFromText(""), (std::vector<int>{0}));
    EXPECT_EQ(Contour_Algorithm::extractIDsFromText("5,"), (std::vector<int>{5}));

    // Three parts in order, each a clone; a polygon gives nothing.
    Geometries::MultiLineString* multi = GeometryFactory::createMultiLineString();
    const std::vector<Points> parts = {{{0, 0}, {1, 0}}, {{2, 0}, {3, 1}, {4, 0}}, {{5, 5}, {6, 6}}};
    for (const Points& part : parts)
        multi->addLineString(line(part).release(), true);
    const std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> owner(multi);
    Geometries::GeoVectorT<LineString*> single = Contour_Algorithm::singleTheContours(multi);
    ASSERT_EQ(single.size(), 3u);
    for (std::size_t i = 0; i < single.size(); ++i) {
        EXPECT_NE(single[i], multi->getLineString(i));
        EXPECT_EQ(pointsOf(single[i]), parts[i]);
        GeometryFactory::destoryGeometry(single[i]);
    }
    Geometries::GeoVectorT<Point> ringPoints;
    for (const Point& p : Points{{0, 0}, {1, 0}, {1, 1}, {0, 0}})
        ringPoints.push_back(p);
    const std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> polygon(
        GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ringPoints), true));
    EXPECT_TRUE(Contour_Algorithm::singleTheContours(polygon.get()).empty());

    const LinePtr square = line({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    EXPECT_EQ(Contour_Algorithm::getRingKeyIndices(square.get(), 1e-9), (Indices{0, 1, 2, 3}));
    EXPECT_EQ(Contour_Algorithm::getRingKeyIndices(square.get(), 100.0), (Indices{0, 2}));
    EXPECT_EQ(Contour_Algorithm::getMonotoneBreakIndices(line({{0, 0}, {1, 1}, {2, 0}}).get()), (Indices{0, 2}));
    EXPECT_EQ(Contour_Algorithm::getLineKeyIndices(line({{0, 0}, {1, 3}, {2, 0}, {3, 0}}).get(), 0.5),
              (Indices{0, 1, 2, 3}));
    EXPECT_EQ(Contour_Algorithm::getLineKeyIndices(line({{0, 0}, {1, 3}, {2, 0}, {3, 0}}).get(), 1.0),
              (Indices{0, 1, 3}));
}

// Two vertices whose offsets from the chord differ in the last bit but
// whose distances round to one value: the first of them is the farthest
// vertex, and the second, a hair from the new chord, is dropped.
TEST(ContourAlgorithmUtilityTest, KeyIndicesKeepTheFirstVertexAtTheLargestRoundedDistance)
{
    const Point start(0, 0), end(10, 3);
    const Geometries::Line chord(start, end);
    const double norm = std::sqrt(chord.getA() * chord.getA() + chord.getB() * chord.getB());
    auto offset = [&](double y) { return std::fabs(chord.getA() * 5.0 + chord.getB() * y + chord.getC()); };
    double lower = 7.0;
    double upper = 0.0;
    for (int step = 0; step < 10000 && upper == 0.0; ++step) {
        const double next = std::nextafter(lower, 10.0);
        if (offset(next) > offset(lower) && offset(next) / norm == offset(lower) / norm)
            upper = next;
        else
            lower = next;
    }
    ASSERT_NE(upper, 0.0);
    EXPECT_EQ(Contour_Algorithm::getLineKeyIndices(line({start, {5, lower}, {5, upper}, end}).get(), 0.5),
              (Indices{0, 1, 3}));
    EXPECT_EQ(Contour_Algorithm::getLineKeyIndices(line({start, {5, upper}, {5, lower}, end}).get(), 0.5),
              (Indices{0, 1, 3}));
}

// A zigzag of slowly shrinking amplitude: in every range the vertex after
// the first is the farthest from the chord, so a recursive split would nest
// once per vertex. The split runs on a thread with a 128 KiB stack, which
// such a recursion over thousands of vertices overflows.
struct SplitRun {
    const LineString* line = nullptr;
    std::uint64_t last = 0;
    Indices indices;
};

void* runSplit(void* argument)
{
    auto* run = static_cast<SplitRun*>(argument);
    Contour_Algorithm::splitIndexRange(run->line, 0, run->last, 1e-12, run->indices);
    return nullptr;
}

TEST(ContourAlgorithmUtilityTest, SplitIndexRangeKeepsDeepSplitsOffTheStack)
{
#ifdef __SANITIZE_ADDRESS__
    const int count = 4000;
#else
    const int count = 6000;
#endif
    Points points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(static_cast<double>(i), (i % 2 == 0 ? 1.0 : -1.0) * 1000.0 * std::pow(0.9999, i));
    const LinePtr zigzag = line(points);
    SplitRun run;
    run.line = zigzag.get();
    run.last = static_cast<std::uint64_t>(count - 1);
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, &runSplit, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // Every inner vertex, in the recursive order: 1, 2, 3, ...
    ASSERT_EQ(run.indices.size(), static_cast<std::size_t>(count - 2));
    for (std::size_t k = 0; k < run.indices.size(); ++k)
        ASSERT_EQ(run.indices[k], k + 1);
}

TEST(ContourAlgorithmSimplifierTest, LiOpenshawAndCircle)
{
    const LinePtr straightLine = line(straight(11, 1.0));
    const Points ends = {{0, 0}, {10, 0}};
    EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingOpenShawAlgorithm(straightLine.get(), 1000.0)).get()), ends);
    for (double radius : {0.0, -1.0})
        EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingOpenShawAlgorithm(straightLine.get(), radius)).get()),
                  ends);
    // Radius below the spacing: the centres walk 0.4 apart along the line;
    // every inner output point is the midpoint of two consecutive centres.
    const Points walked = pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingOpenShawAlgorithm(straightLine.get(), 0.4)).get());
    ASSERT_GT(walked.size(), 10u);
    EXPECT_EQ(walked.front(), Point(0, 0));
    EXPECT_EQ(walked.back(), Point(10, 0));
    for (std::size_t k = 1; k + 1 < walked.size(); ++k) {
        EXPECT_NEAR(walked[k].getX(), 0.4 * k - 0.2, 1e-9) << k;
        EXPECT_NEAR(walked[k].getY(), 0.0, 1e-12);
    }
    // From scales: (1 - 1e4/5e4) * 5e4 * 0.0005 = 20 > the line's length.
    EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingOpenShawAlgorithm(straightLine.get(), 1e4, 5e4, 0.0005)).get()),
              ends);

    // Radius 0.0 on unit segments is 0.5: every vertex stays.
    EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingCircleAlgorithm(straightLine.get(), 0.0)).get()),
              straight(11, 1.0));
    EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingCircleAlgorithm(straightLine.get(), 2.5)).get()),
              (Points{{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}}));
    EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingCircleAlgorithm(straightLine.get(), -1.0)).get()),
              straight(11, 1.0))
        << "a negative radius gives a copy";
}

// The literal loop: the smallest area below the threshold, first on ties,
// removed one at a time with a scan over all interior vertices.
Points literalGradual(Points p, double threshold)
{
    while (p.size() >= 3) {
        std::size_t best = 0;
        double bestArea = 0.0;
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            const double area = Algorithm::TriTopoPolygon::getTriArea(p[i - 1], p[i], p[i + 1]);
            if (area < threshold && (best == 0 || area < bestArea)) {
                best = i;
                bestArea = area;
            }
        }
        if (best == 0)
            break;
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return p;
}

TEST(ContourAlgorithmSimplifierTest, GradualMatchesTheLiteralLoop)
{
    const Points wiggle = {{0, 0}, {1, 0.5}, {2, 0}, {3, 2}, {4, 0}, {5, 0.1}, {6, 0}};
    EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingGradualAlgorithm(line(wiggle).get(), 0.0)).get()), wiggle);
    EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingGradualAlgorithm(line(wiggle).get(), 1e30)).get()),
              (Points{{0, 0}, {6, 0}}));

    std::mt19937 random(11);
    // Integer grid: many equal areas, so the tie rule matters.
    std::uniform_int_distribution<int> coordinate(0, 8);
    for (int trial = 0; trial < 200; ++trial) {
        Points points;
        const int count = 3 + trial % 40;
        for (int k = 0; k < count; ++k)
            points.emplace_back(coordinate(random), coordinate(random));
        const double threshold = 0.5 * (trial % 12);
        ASSERT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingGradualAlgorithm(line(points).get(), threshold)).get()),
                  literalGradual(points, threshold))
            << "trial " << trial;
    }
    // Longer lines: the smallest area is looked up over many blocks of
    // vertices, and a removal changes areas in neighbouring blocks.
    for (int trial = 0; trial < 16; ++trial) {
        Points points;
        const int count = 60 + 25 * trial;
        for (int k = 0; k < count; ++k)
            points.emplace_back(coordinate(random), coordinate(random));
        const double threshold = 1.0 + 0.5 * (trial % 8);
        ASSERT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingGradualAlgorithm(line(points).get(), threshold)).get()),
                  literalGradual(points, threshold))
            << "long trial " << trial;
    }
    // A vertex without coordinates gives its own and its neighbours'
    // triangles no area: the scan never picks them, and removals elsewhere
    // go on.
    Points gap = {{0, 0}, {1, 0.1}, {2, 0}, {3, 0.2}, {4, 0}, {5, 0.1}, {6, 0}, {7, 0.3}, {8, 0}, {9, 0.1}, {10, 0}};
    gap[5] = Point(std::numeric_limits<double>::quiet_NaN(), 0.0);
    const Points kept = pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingGradualAlgorithm(line(gap).get(), 1.0)).get());
    const Points expectedKept = literalGradual(gap, 1.0);
    ASSERT_EQ(kept.size(), expectedKept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_TRUE(kept[k] == expectedKept[k] || (std::isnan(kept[k].getX()) && std::isnan(expectedKept[k].getX())))
            << k;
    }
    EXPECT_LT(kept.size(), gap.size());
}

// The literal loop's removals with the interior vertices kept in an ordered
// set of (area, position) instead of scanned: the same order, fast enough
// for lines of many thousand vertices.
Points orderedSetGradual(const Points& p, double threshold)
{
    const std::size_t n = p.size();
    std::vector<std::size_t> previous(n), next(n);
    std::vector<double> areas(n, 0.0);
    std::vector<char> queued(n, 0);
    std::set<std::pair<double, std::size_t>> queue;
    for (std::size_t k = 0; k < n; ++k) {
        previous[k] = k - 1;
        next[k] = k + 1;
    }
    auto refresh = [&](std::size_t k) {
        if (queued[k])
            queue.erase({areas[k], k});
        areas[k] = Algorithm::TriTopoPolygon::getTriArea(p[previous[k]], p[k], p[next[k]]);
        queued[k] = areas[k] < threshold ? 1 : 0;
        if (queued[k])
            queue.insert({areas[k], k});
    };
    for (std::size_t k = 1; k + 1 < n; ++k)
        refresh(k);
    while (!queue.empty()) {
        const std::size_t k = queue.begin()->second;
        queue.erase(queue.begin());
        queued[k] = 0;
        next[previous[k]] = next[k];
        previous[next[k]] = previous[k];
        for (std::size_t neighbour : {previous[k], next[k]}) {
            if (neighbour != 0 && neighbour + 1 != n)
                refresh(neighbour);
        }
    }
    Points kept;
    for (std::size_t k = 0; k < n; k = next[k])
        kept.push_back(p[k]);
    return kept;
}

bool sameVertices(const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const bool bothMissing = std::isnan(a[k].getX()) && std::isnan(b[k].getX());
        if (!(a[k] == b[k]) && !bothMissing)
            return false;
    }
    return true;
}

TEST(ContourAlgorithmSimplifierTest, GradualOnLongLinesKeepsTheSmallestFirstOrder)
{
    std::mt19937 random(23);
    // The ordered-set reference is the literal loop itself on short lines.
    std::uniform_int_distribution<int> small(0, 6);
    for (int trial = 0; trial < 40; ++trial) {
        Points points;
        for (int k = 0; k < 5 + trial * 3; ++k)
            points.emplace_back(small(random), small(random));
        ASSERT_EQ(orderedSetGradual(points, 1.5), literalGradual(points, 1.5)) << "trial " << trial;
    }

    // Lines long enough for the simplifier's bucketed queue (from 16,384
    // vertices on).
    struct Case {
        const char* name;
        Points points;
        std::vector<double> thresholds;
    };
    std::vector<Case> cases;
    {
        // A lattice walk: zero areas, and many equal ones, so the tie rule
        // decides most removals.
        Points walk{{0.0, 0.0}};
        std::uniform_int_distribution<int> step(-1, 1);
        for (int k = 1; k < 30000; ++k)
            walk.emplace_back(walk.back().getX() + step(random), walk.back().getY() + step(random));
        cases.push_back({"lattice walk", walk, {0.5, 1.0, 3.0, 1e30}});
    }
    {
        // Areas from about 1e-12 to 1e12 along the line: more than one run
        // of buckets.
        Points scales;
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        const int count = 25000;
        for (int k = 0; k < count; ++k)
            scales.emplace_back(k, noise(random) * std::pow(10.0, -12.0 + 24.0 * k / count));
        cases.push_back({"many scales", scales, {1e-6, 1.0, 1e30}});
    }
    {
        // A wiggly ring: new areas often fall into buckets already taken.
        Points ring;
        const double pi = std::acos(-1.0);
        for (int k = 0; k < 20000; ++k) {
            const double t = 2.0 * pi * k / 20000;
            const double r = 1000.0 + 40.0 * std::sin(60.0 * t) + 3.0 * std::sin(997.0 * t);
            ring.emplace_back(r * std::cos(t), r * std::sin(t));
        }
        ring.push_back(ring.front());
        cases.push_back({"wiggly ring", ring, {50.0}});
        // Vertices without coordinates: never removed, nor their neighbours.
        Points gaps = ring;
        for (std::size_t k = 7; k + 1 < gaps.size(); k += 997)
            gaps[k] = Point(std::numeric_limits<double>::quiet_NaN(), 0.0);
        cases.push_back({"ring with gaps", gaps, {50.0}});
    }
    for (const Case& c : cases) {
        for (double threshold : c.thresholds) {
            const Points simplified =
                pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingGradualAlgorithm(line(c.points).get(), threshold)).get());
            const Points expected = orderedSetGradual(c.points, threshold);
            EXPECT_TRUE(sameVertices(simplified, expected))
                << c.name << " at " << threshold << ": " << simplified.size() << " vertices, expected " << expected.size();
        }
    }
}

TEST(ContourAlgorithmSimplifierTest, ImprovedJoinsThePiecesAndShortLinesAreCopied)
{
    // An S curve: two monotone pieces, each kept whole by a zero tolerance.
    const Points s = {{0, 0}, {1, 1}, {2, 1.5}, {3, 1.6}, {4, 1.5}, {5, 1}, {6, 0}, {7, -1}, {8, -1.5}, {9, -1.6},
                      {10, -1.5}};
    const LinePtr curve = line(s);
    EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingImprovedAlgorithm(
                                   curve.get(), &Contour_Algorithm::simplifyLineUsingGradualAlgorithm, 0.0))
                           .get()),
              s);
    const Points simplified = pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingImprovedAlgorithm(
                                                   curve.get(), &Contour_Algorithm::simplifyLineUsingGradualAlgorithm, 1e30))
                                           .get());
    const Indices breaks = Contour_Algorithm::getMonotoneBreakIndices(curve.get());
    ASSERT_GE(breaks.size(), 3u);
    ASSERT_EQ(simplified.size(), breaks.size());
    for (std::size_t k = 0; k < breaks.size(); ++k)
        EXPECT_EQ(simplified[k], s[breaks[k]]);

    for (const Points& shortLine : {Points{{0, 0}, {3, 4}}, Points{{1, 1}}}) {
        const LinePtr l = line(shortLine);
        EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingOpenShawAlgorithm(l.get(), 1.0)).get()), shortLine);
        EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingCircleAlgorithm(l.get(), 1.0)).get()), shortLine);
        EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingGradualAlgorithm(l.get(), 1.0)).get()), shortLine);
        EXPECT_EQ(pointsOf(LinePtr(Contour_Algorithm::simplifyLineUsingImprovedAlgorithm(
                                       l.get(), &Contour_Algorithm::simplifyLineUsingCircleAlgorithm, 1.0))
                               .get()),
                  shortLine);
    }
}

} // namespace
