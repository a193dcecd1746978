// The parallel line: orientation of open lines and rings, perpendicular
// ends, mitred corners with their clamp, and the loop cut-outs.

#include <CartoKernel/reshape/PolylinePlastic.h>

#include "reshape/PolylinePlastic/ParallelLine.h"
#include "reshape/ReshapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::PolylinePlastic;

// Rounding to six decimals lets computed offsets be compared with the exact pairs in the tables: a
// mitre at 9.0000000001 becomes 9. Order is kept, so comparing two of these vectors checks the
// direction of the line as well as its shape.
std::vector<std::pair<double, double> > vertices(const LineString* line)
{
    std::vector<std::pair<double, double> > out;
    for (const Point& p : line->getPoints())
        out.emplace_back(std::round(p.getX() * 1e6) / 1e6, std::round(p.getY() * 1e6) / 1e6);
    return out;
}

struct OpenCase {
    const char* name;
    Coords input;
    double d;
    Coords expected;
};

TEST(ParallelLine, OpenLinesOffsetPerpendicularlyWhateverTheirDigitisingDirection)
{
    // A line and its reverse must give the same offset, vertex order included. For south to north
    // the input {0,0},{0,10} is turned to run from y 10 down to 0. Left of that heading is east,
    // so d = 1 gives x = 1 and the result starts at {1,10}.
    const OpenCase cases[] = {
        {"west to east, left is north", {{0, 0}, {10, 0}}, 1, {{0, 1}, {10, 1}}},
        {"east to west is reversed first", {{10, 0}, {0, 0}}, 1, {{0, 1}, {10, 1}}},
        {"south to north is reversed: east", {{0, 0}, {0, 10}}, 1, {{1, 10}, {1, 0}}},
        {"north to south, left is east", {{0, 10}, {0, 0}}, 1, {{1, 10}, {1, 0}}},
        {"negative distance goes right", {{0, 0}, {10, 0}}, -1, {{0, -1}, {10, -1}}},
        {"right-angle corner mitred", {{0, 0}, {10, 0}, {10, 10}}, 1, {{0, 1}, {9, 1}, {9, 10}}},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<LineString> parallel(PolylinePlastic::parallelLineString(line(c.input).get(), c.d));
        ASSERT_NE(parallel, nullptr);
        EXPECT_EQ(vertices(parallel.get()), vertices(line(c.expected).get()));
    }
}

TEST(ParallelLine, RightAngleMitreLiesSqrtTwoFromTheCorner)
{
    Owned<LineString> parallel(PolylinePlastic::parallelLineString(line({{0, 0}, {10, 0}, {10, 10}}).get(), 1));
    ASSERT_NE(parallel, nullptr);
    // The offset arms run along y = 1 and x = 9 and meet at (9, 1), which is one unit away from
    // (10, 0) on both axes.
    EXPECT_NEAR(Point::Distance(parallel->getPoint(1), Point(10, 0), true), std::sqrt(2.0), 1e-12);
}

TEST(ParallelLine, MitreOfANearlyReversingCornerIsClampedAlongTheBisector)
{
    // The arms meet at about 0.57 degrees: unclamped the mitre would lie
    // some 200 units out.
    for (double d : {1.0, -1.0, 5.0}) {
        SCOPED_TRACE(d);
        Owned<LineString> parallel(
            PolylinePlastic::parallelLineString(line({{0, 0}, {10, 0}, {0, 0.1}}).get(), d));
        ASSERT_NE(parallel, nullptr);
        ASSERT_EQ(parallel->getPointsCount(), 3u);
        // The clamped reach grows with the size of d and not with its sign, so d = 5 puts the
        // vertex five times as far out as d = 1, while -1 only changes the side.
        EXPECT_NEAR(Point::Distance(parallel->getPoint(1), Point(10, 0), true),
                    CartoKernel::kParallelMitreLimit * std::fabs(d), 1e-9);
    }
}

TEST(ParallelLine, SquareRingGivesOneClosedOffsetFromAnyStartAndOrientation)
{
    const std::vector<std::pair<double, double> > corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (double d : {1.0, -1.0}) {
        std::set<std::pair<double, double> > first;
        for (bool clockwise : {false, true})
            for (std::size_t start = 0; start < corners.size(); ++start) {
                SCOPED_TRACE(testing::Message() << "d " << d << " clockwise " << clockwise << " start " << start);
                Geometries::GeoVectorT<Point> pts;
                for (std::size_t k = 0; k <= corners.size(); ++k) {
                    // k runs to corners.size() inclusive, so the starting corner is pushed again
                    // and closes the ring. Clockwise counts down from size - k, which never goes
                    // below zero in the unsigned type: start 1 visits 1, 0, 3, 2, 1.
                    const std::size_t i = (start + (clockwise ? corners.size() - k : k)) % corners.size();
                    pts.push_back(Point(corners[i].first, corners[i].second));
                }
                Owned<LinearRing> input(GeometryFactory::createLinearRing(pts));
                Owned<LineString> parallel(PolylinePlastic::parallelLineString(input.get(), d));
                ASSERT_NE(parallel, nullptr);
                ASSERT_EQ(parallel->getPointsCount(), 5u);
                EXPECT_TRUE(parallel->getStart() == parallel->getEnd());
                std::vector<std::pair<double, double> > v = vertices(parallel.get());
                std::set<std::pair<double, double> > ringSet(v.begin(), v.end());
                // The first combination sets the reference and the other seven are held against
                // it. Sets are used because the start of the offset ring may move with the input,
                // and they also fold the repeated closing vertex into one entry.
                if (first.empty())
                    first = ringSet;
                EXPECT_EQ(ringSet, first);
            }
        // Left of the anticlockwise ring is its inside.
        const double o = d > 0 ? 1 : -1;
        // For d = 1 the corners are 1 and 9, a square of side 8. For d = -1 they are -1 and 11, a
        // square of side 12.
        EXPECT_EQ(first, (std::set<std::pair<double, double> >{{o, o}, {10 - o, o}, {10 - o, 10 - o}, {o, 10 - o}}));
    }
}

TEST(ParallelLine, InnerOffsetOfANarrowUHasItsLoopCutOut)
{
    // The arms are 3 apart; the inner offset at 2 would cross over itself.
    Owned<LineString> u = line({{0, 10}, {0, 5}, {0, 0}, {3, 0}, {3, 5}, {3, 10}});
    CartoKernel::ParallelLineOutcome outcome;
    Owned<LineString> parallel(CartoKernel::buildParallelLine(u.get(), 2, &outcome));
    ASSERT_NE(parallel, nullptr);
    // The left arm moves from x = 0 to 2 and the right arm from x = 3 to 1, so they change places
    // and the stretch near the base forms the loop. Cutting it costs vertices, but the ends at y =
    // 10 stay where the plain offset puts them.
    EXPECT_LT(parallel->getPointsCount(), u->getPointsCount());
    EXPECT_TRUE(near(parallel->getStart(), 2, 10));
    EXPECT_TRUE(near(parallel->getEnd(), 1, 10));
    EXPECT_FALSE(outcome.approachCapped);
    // The outer offset has no loop and keeps a point per vertex.
    Owned<LineString> outer(CartoKernel::buildParallelLine(u.get(), -2, &outcome));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getPointsCount(), u->getPointsCount());
}

TEST(ParallelLine, ThreeVertexLinePassesTheCleanUpUnchanged)
{
    // Its offset folds over itself, yet three points are never cut.
    Owned<LineString> parallel(PolylinePlastic::parallelLineString(line({{0, 0}, {10, 0}, {9, 0.5}}).get(), 3));
    ASSERT_NE(parallel, nullptr);
    EXPECT_EQ(parallel->getPointsCount(), 3u);
}

TEST(ParallelLine, DegenerateInputGivesNull)
{
    // Without two vertices there is no segment to offset from. Null is the only sign of this,
    // which is why the other tests assert a result before they read it.
    EXPECT_EQ(PolylinePlastic::parallelLineString(nullptr, 1), nullptr);
    EXPECT_EQ(PolylinePlastic::parallelLineString(line({{1, 1}}).get(), 1), nullptr);
}

} // namespace
