// The pair tests' shortcuts against the general segment intersection they
// stand in for: wherever a shortcut answers, the general test must give the
// same locations and the very same point, bit for bit, in either order of
// the pair and whatever the tolerance.

#include "topology/Topology/PairShortcuts.h"

#include "skeleton/SkeletonTestShapes.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using Vel::Geometries::Envelope;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LineSegment;
using Vel::Geometries::Point;
namespace Shortcuts = Vel::Algorithm::PairShortcuts;
namespace SkeletonTest = Vel::Algorithm::SkeletonTest;

namespace {

// The frame of the topology's pair tests.
const double kShortcutScale = 1000000.0;
const double kShortcutBackScale = 0.000001;

// Any: whichever shortcut answers (it may depend on the order of the pair),
// it must answer as the general test does.
enum class Expected { Twins, SharedEnd, CollinearShared, Neither, Any };

struct ShortcutCase {
    std::string name;
    Point as, ae, bs, be;
    Expected expected;
};

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Box {
    double minX, minY, maxX, maxY;
};

// The box the run gives a segment.
Box boxOf(const LineSegment& s)
{
    const Point& p = s.getStart();
    const Point& q = s.getEnd();
    return Box{std::min(p.getX(), q.getX()), std::min(p.getY(), q.getY()), std::max(p.getX(), q.getX()),
               std::max(p.getY(), q.getY())};
}

std::vector<ShortcutCase> shortcutCases()
{
    const double x = -688857.28;
    const double y = -1083195.74;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        {"TwinsReversed", Point(0, 0), Point(3, 4), Point(3, 4), Point(0, 0), Expected::Twins},
        {"TwinsSameWay", Point(0, 0), Point(3, 4), Point(0, 0), Point(3, 4), Expected::Twins},
        {"TwinsAtMapCoordinates", Point(x, y), Point(x + 0.37, y - 12.91), Point(x + 0.37, y - 12.91), Point(x, y),
         Expected::Twins},
        {"TwinsOfAPoint", Point(x, y), Point(x, y), Point(x, y), Point(x, y), Expected::Twins},
        {"SharedStartStart", Point(0, 0), Point(3, 4), Point(0, 0), Point(-2, 5), Expected::SharedEnd},
        {"SharedStartEnd", Point(0, 0), Point(3, 4), Point(-2, 5), Point(0, 0), Expected::SharedEnd},
        {"SharedEndStart", Point(0, 0), Point(3, 4), Point(3, 4), Point(7, 1), Expected::SharedEnd},
        {"SharedEndEnd", Point(0, 0), Point(3, 4), Point(7, 1), Point(3, 4), Expected::SharedEnd},
        // Mapped back from the frame, a's end comes out beside the vertex.
        {"SharedEndAtMapCoordinates", Point(x, y), Point(x + 0.37, y - 12.91), Point(x + 5.03, y + 0.1),
         Point(x + 0.37, y - 12.91), Expected::SharedEnd},
        {"SharedEndOfTinySegments", Point(x, y), Point(x + 1e-9, y + 3e-9), Point(x + 1e-9, y + 3e-9),
         Point(x - 2e-9, y + 1e-9), Expected::SharedEnd},
        {"SharedEndNearlyParallel", Point(x, y), Point(x + 100, y + 100), Point(x + 100, y + 100),
         Point(x + 200, y + 200.000001), Expected::SharedEnd},
        // Collinear in the frame, meeting at a shared end: onward, back
        // along a, beyond a, the other way, inside a.
        {"SharedEndCollinearOnward", Point(0, 0), Point(3, 4), Point(3, 4), Point(6, 8), Expected::CollinearShared},
        {"SharedEndCollinearBack", Point(0, 0), Point(3, 4), Point(0, 0), Point(1.5, 2), Expected::CollinearShared},
        {"SharedEndCollinearBeyond", Point(0, 0), Point(2, 0), Point(0, 0), Point(5, 0), Expected::CollinearShared},
        {"SharedStartCollinearOpposite", Point(0, 0), Point(3, 4), Point(0, 0), Point(-3, -4),
         Expected::CollinearShared},
        {"OverlapWithOneSharedEnd", Point(0, 0), Point(4, 0), Point(0, 0), Point(2, 0), Expected::CollinearShared},
        {"GridRowAtMapCoordinates", Point(x, y), Point(x + 10, y), Point(x + 20, y), Point(x + 10, y),
         Expected::CollinearShared},
        {"GridColumnAtMapCoordinates", Point(x, y + 10), Point(x, y), Point(x, y + 10), Point(x, y + 20),
         Expected::CollinearShared},
        {"SharedEndOfAPoint", Point(x, y), Point(x, y), Point(x, y), Point(x + 1, y), Expected::CollinearShared},
        {"SharedEndWithAPointSegment", Point(0, 0), Point(4, 0), Point(4, 0), Point(4, 0),
         Expected::CollinearShared},
        // Collinear without a shared end, or crossing: the general test.
        {"CrossingWithoutSharedEnd", Point(0, 0), Point(4, 4), Point(0, 4), Point(4, 0), Expected::Neither},
        {"TouchingWithoutSharedEnd", Point(0, 0), Point(4, 0), Point(2, 0), Point(2, 3), Expected::Neither},
        {"CollinearWithoutSharedEnd", Point(0, 0), Point(4, 0), Point(1, 0), Point(6, 0), Expected::Neither},
        // Collinear through infinity or near the end of the range.
        {"CollinearAtInfinity", Point(0, 0), Point(inf, 0), Point(inf, 0), Point(2 * inf, 0), Expected::Any},
        {"CollinearNearTheEndOfTheRange", Point(0, 0), Point(1e300, 0), Point(1e300, 0), Point(1.5e300, 0),
         Expected::Any},
        // Twins the frame cannot hold are left to the general test, which
        // then meets them at a shared end, as the shortcut does; so it does
        // beside a coordinate that is not a number.
        {"TwinsTooLargeForTheFrame", Point(-1e300, 0), Point(1e300, 1), Point(1e300, 1), Point(-1e300, 0),
         Expected::SharedEnd},
        {"TwinsThroughInfinity", Point(0, 0), Point(inf, 1), Point(inf, 1), Point(0, 0), Expected::SharedEnd},
        {"SharedEndTooLargeForTheFrame", Point(0, 0), Point(1e300, 1e300), Point(1e300, 1e300), Point(0, 1e300),
         Expected::SharedEnd},
        {"SharedEndBesideNotANumber", Point(0, 0), Point(3, 4), Point(3, 4), Point(nan, 1), Expected::SharedEnd},
    };
}

TEST(PairShortcutsTest, AnswerAsTheGeneralIntersectionDoes)
{
    const double tolerances[] = {0.0, 0.001};
    for (const ShortcutCase& c : shortcutCases()) {
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(c.name + (order == 0 ? " a, b" : " b, a"));
            const LineSegment a = order == 0 ? LineSegment(c.as, c.ae) : LineSegment(c.bs, c.be);
            const LineSegment b = order == 0 ? LineSegment(c.bs, c.be) : LineSegment(c.as, c.ae);
            const bool twins = Shortcuts::twins(a.getStart(), a.getEnd(), b.getStart(), b.getEnd(), kShortcutScale);
            double meetingX = 0.0;
            double meetingY = 0.0;
            const bool shared = !twins && Shortcuts::sharedEnd(a.getStart(), a.getEnd(), b.getStart(), b.getEnd(),
                                                               kShortcutScale, kShortcutBackScale, meetingX, meetingY);
            const bool collinear = !twins && !shared &&
                                   Shortcuts::collinearAtSharedEnd(a.getStart(), a.getEnd(), b.getStart(), b.getEnd(),
                                                                   kShortcutScale);
            if (c.expected != Expected::Any) {
                EXPECT_EQ(twins, c.expected == Expected::Twins);
                EXPECT_EQ(shared, c.expected == Expected::SharedEnd);
                EXPECT_EQ(collinear, c.expected == Expected::CollinearShared);
            }
            for (double td : tolerances) {
                const LineSegment::IntersectionInfo general = LineSegment::IntersectionWithInformation2(
                    a, b, td, 1e-10, 3, kShortcutScale, kShortcutBackScale);
                if (twins) {
                    EXPECT_EQ(general.first.first, LineSegment::CollinearOverlap);
                    EXPECT_EQ(general.first.second, LineSegment::CollinearOverlap);
                    // The overlap's points, which the run records on both.
                    GeoVectorT<Point> overlap;
                    LineSegment::CollinearIntersectPoints(a, b, a.getEnvelope(), b.getEnvelope(), overlap);
                    ASSERT_EQ(overlap.size(), 2u);
                    EXPECT_TRUE(overlap[0] == a.getStart());
                    EXPECT_TRUE(overlap[1] == a.getEnd());
                }
                if (collinear) {
                    EXPECT_EQ(general.first.first, LineSegment::CollinearOverlap);
                    EXPECT_EQ(general.first.second, LineSegment::CollinearOverlap);
                    // The same points, in the same order.
                    GeoVectorT<Point> overlap;
                    LineSegment::CollinearIntersectPoints(a, b, a.getEnvelope(), b.getEnvelope(), overlap);
                    const Point* points[2] = {nullptr, nullptr};
                    const int count = Shortcuts::collinearSharedEndPoints(
                        a.getStart(), a.getEnd(), b.getStart(), b.getEnd(), boxOf(a), boxOf(b), points);
                    ASSERT_EQ(static_cast<std::size_t>(count), overlap.size());
                    for (int k = 0; k < count; ++k) {
                        EXPECT_TRUE(sameBits(points[k]->getX(), overlap[k].getX()));
                        EXPECT_TRUE(sameBits(points[k]->getY(), overlap[k].getY()));
                    }
                }
                if (shared) {
                    EXPECT_EQ(general.first.first, LineSegment::AtEndPoint);
                    EXPECT_EQ(general.first.second, LineSegment::AtEndPoint);
                    EXPECT_TRUE(sameBits(general.second.getX(), meetingX));
                    EXPECT_TRUE(sameBits(general.second.getY(), meetingY));
                }
            }
        }
    }
}

} // namespace

namespace {

// Whether the topology's pair test could record anything for the pair: the
// segment intersection (both extension modes, either order) finds a point
// or an overlap, or an end point lies within the reach of a near miss (two
// and a half tolerances) of the other segment.
bool pairTestMayHit(const Point& as, const Point& ae, const Point& bs, const Point& be, double tolerance,
                    double epsilon)
{
    const LineSegment a(as, ae);
    const LineSegment b(bs, be);
    for (unsigned char mode : {3, 4})
        for (int order = 0; order < 2; ++order) {
            const LineSegment::IntersectionInfo info = LineSegment::IntersectionWithInformation2(
                order == 0 ? a : b, order == 0 ? b : a, tolerance, epsilon, mode, kShortcutScale, kShortcutBackScale);
            if (info.first.first != LineSegment::NoIntersection || info.first.second != LineSegment::NoIntersection)
                return true;
        }
    const double reach = 2.5 * tolerance;
    return SkeletonTest::distanceToSegment(as, bs, be) <= reach || SkeletonTest::distanceToSegment(ae, bs, be) <= reach ||
        SkeletonTest::distanceToSegment(bs, as, ae) <= reach || SkeletonTest::distanceToSegment(be, as, ae) <= reach;
}

struct ApartCase {
    std::string name;
    Point as, ae, bs, be;
    double tolerance, epsilon;
    bool apart;
};

TEST(PairShortcutsTest, ApartOnlyWhereThePairTestCanFindNothing)
{
    const double x = -688857.28;
    const double y = -1083195.74;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tol = 1e-6;
    const std::vector<ApartCase> cases = {
        // Two lines of a fan from one side to a far edge: boxes overlap, the
        // lines stay 0.0096 apart.
        {"FanLines", Point(950.195, 100), Point(999.995, 99.514), Point(951.172, 100), Point(999.995, 99.5236), tol,
         1e-9, true},
        {"FanLineOverTheSide", Point(950.195, 100), Point(999.995, 99.514), Point(960, 100), Point(961, 100), tol, 1e-9,
         true},
        {"FanAtMapCoordinates", Point(x + 950.195, y + 100), Point(x + 999.995, y + 99.514), Point(x + 951.172, y + 100),
         Point(x + 999.995, y + 99.5236), tol, 1e-9, true},
        {"DegenerateFarFromALine", Point(5, 3), Point(5, 3), Point(0, 0), Point(10, 0), tol, 1e-9, true},
        {"Crossing", Point(0, 0), Point(4, 4), Point(0, 4), Point(4, 0), tol, 1e-9, false},
        {"SharedEnd", Point(0, 0), Point(4, 0), Point(4, 0), Point(8, 5), tol, 1e-9, false},
        {"CollinearApart", Point(0, 0), Point(4, 0), Point(6, 0), Point(9, 0), tol, 1e-9, false},
        // An end a near miss away, straight and on a nearly horizontal
        // segment whose foot keeps the point's x.
        {"NearMissAtTheTolerance", Point(0, 0), Point(10, 0), Point(5, 0.9 * tol), Point(5, 3), tol, 1e-9, false},
        {"NearMissOnANearlyFlatSegment", Point(0, 0), Point(10, 0.5 * tol), Point(5, 2.4 * tol), Point(12, 3),
         tol, 1e-9, false},
        // The lines cross just beyond both ends, within the extension.
        {"CrossingOfTheExtensions", Point(0, 0), Point(10, 0), Point(10.5 * tol + 10, -1), Point(10 + 0.5 * tol, -0.5 * tol),
         tol, 1e-9, false},
        // Without a tolerance, the crossing a parameter snap of 1e-3 away
        // from b's start is b's start (0.005 from a's line).
        {"CrossingWithinTheSnap", Point(0, 0), Point(10, 0), Point(5, 0.005), Point(5, 10.005), 0.0, 1e-3, false},
        {"FarBeyondTheSnap", Point(0, 0), Point(10, 0), Point(5, 0.5), Point(5, 10.5), 0.0, 1e-3, true},
        {"NotANumber", Point(0, 0), Point(10, 0), Point(5, nan), Point(5, 3), tol, 1e-9, false},
        {"ToleranceNotANumber", Point(0, 0), Point(10, 0), Point(5, 1), Point(5, 3), nan, 1e-9, false},
    };
    for (const ApartCase& c : cases)
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(c.name + (order == 0 ? " a, b" : " b, a"));
            const Point& as = order == 0 ? c.as : c.bs;
            const Point& ae = order == 0 ? c.ae : c.be;
            const Point& bs = order == 0 ? c.bs : c.as;
            const Point& be = order == 0 ? c.be : c.ae;
            const bool apart = Shortcuts::apart(as, ae, bs, be, c.tolerance, c.epsilon);
            EXPECT_EQ(apart, c.apart);
            // The same answer from segments that hold copies of their ends.
            EXPECT_EQ(Shortcuts::ApartTest(c.tolerance, c.epsilon)(Shortcuts::CopiedApartSegment(as, ae),
                                                                  Shortcuts::CopiedApartSegment(bs, be)),
                      apart);
            if (apart && std::isfinite(c.tolerance)) {
                EXPECT_FALSE(pairTestMayHit(as, ae, bs, be, c.tolerance, c.epsilon));
            }
        }

    // Pairs around a segment at every scale of distance from it, at two
    // coordinate sizes and three tolerances: wherever the pair test may
    // find something, the pair is not apart.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto uniform = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    std::size_t apartCount = 0;
    std::size_t hitCount = 0;
    for (double origin : {0.0, 1e6})
        for (double tolerance : {0.0, 1e-6, 0.01})
            for (int i = 0; i < 4000; ++i) {
                const Point as(origin + uniform() * 10, origin + uniform() * 10);
                const Point ae(as.getX() + (uniform() - 0.5) * 20, as.getY() + (uniform() - 0.5) * 0.2);
                // b starts near a point of a (or beyond its ends), off by a
                // distance between 1e-4 and 1e2 tolerances (or 1e-9 to 1).
                const double u = uniform() * 1.2 - 0.1;
                const double scale = tolerance > 0 ? tolerance : 1e-3;
                const double off = scale * std::pow(10.0, uniform() * 6 - 4) * (uniform() < 0.5 ? -1 : 1);
                const Point bs(as.getX() + u * (ae.getX() - as.getX()) + (uniform() - 0.5) * scale,
                               as.getY() + u * (ae.getY() - as.getY()) + off);
                const Point be(bs.getX() + (uniform() - 0.5) * 20, bs.getY() + (uniform() - 0.5) * 0.2);
                const double epsilon = uniform() < 0.5 ? 1e-10 : 1e-3;
                const bool apart = Shortcuts::apart(as, ae, bs, be, tolerance, epsilon);
                const bool hit = pairTestMayHit(as, ae, bs, be, tolerance, epsilon);
                EXPECT_EQ(Shortcuts::ApartTest(tolerance, epsilon)(Shortcuts::CopiedApartSegment(as, ae),
                                                                   Shortcuts::CopiedApartSegment(bs, be)),
                          apart);
                apartCount += apart ? 1 : 0;
                hitCount += hit ? 1 : 0;
                if (apart && hit)
                    ADD_FAILURE() << "apart with a hit: tolerance " << tolerance << " epsilon " << epsilon << " a ("
                                  << as.getX() << ' ' << as.getY() << ", " << ae.getX() << ' ' << ae.getY()
                                  << ") b (" << bs.getX() << ' ' << bs.getY() << ", " << be.getX() << ' '
                                  << be.getY() << ')';
            }
    // Both answers are common.
    EXPECT_GT(apartCount, 2000u);
    EXPECT_GT(hitCount, 2000u);
}

} // namespace
