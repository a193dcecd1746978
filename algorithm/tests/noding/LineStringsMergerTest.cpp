#include <Algorithm/noding/LineStringsMerger.h>

#include "triangulate/TriangulationTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using Geometries::GeoVectorT;
using Geometries::GeometryFactory;
using Geometries::LineString;
using TriTest::Coords;
using TriTest::Owned;

// Owns the input lines; null entries stand as given.
class Lines {
public:
    Lines& add(const Coords& xys)
    {
        m_lines.push_back(GeometryFactory::createLineString(TriTest::points(xys)));
        return *this;
    }
    Lines& addNull()
    {
        m_lines.push_back(nullptr);
        return *this;
    }
    ~Lines()
    {
        for (LineString* line : m_lines)
            GeometryFactory::destoryGeometry(line);
    }
    const GeoVectorT<LineString*>& get() const { return m_lines; }

private:
    GeoVectorT<LineString*> m_lines;
};

Coords coordsOf(const LineString* line)
{
    Coords out;
    for (const auto& p : line->getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

Owned<LineString> merge(const Lines& lines, double tolerance)
{
    return Owned<LineString>(LineStringsMerger::mergeLineStrings(lines.get(), tolerance));
}

TEST(LineStringsMerger, JoinsPiecesMeetingEndToEnd)
{
    Lines lines;
    lines.add({{0, 0}, {1, 0}}).addNull().add({{1, 0}, {2, 0}});
    const Owned<LineString> merged = merge(lines, 0.0);
    ASSERT_TRUE(merged);
    EXPECT_EQ(coordsOf(merged.get()), (Coords{{0, 0}, {1, 0}, {2, 0}}));
    // The input is not changed.
    EXPECT_EQ(lines.get()[0]->getPointsCount(), 2u);
}

TEST(LineStringsMerger, NearlyMeetingEndsNeedATolerance)
{
    Lines lines;
    lines.add({{0, 0}, {1, 0}}).add({{1.05, 0}, {2, 0}});
    const Owned<LineString> apart = merge(lines, 0.0);
    ASSERT_TRUE(apart);
    EXPECT_EQ(coordsOf(apart.get()), (Coords{{0, 0}, {1, 0}}));

    const Owned<LineString> joined = merge(lines, 0.1);
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->getPointsCount(), 3u);
    EXPECT_NEAR(joined->getLength(), 2.0, 0.11);
}

TEST(LineStringsMerger, YFollowsTheTwoLongestArms)
{
    // Arms of length 1, 2 and 3 from the centre; the result runs from the
    // end of the arm of 2 through the centre to the end of the arm of 3,
    // in the direction of the arm of 3.
    Lines lines;
    lines.add({{0, 0}, {0, 1}}).add({{0, 0}, {-1, 0}, {-2, 0}}).add({{0, 0}, {1.5, 0}, {3, 0}});
    const Owned<LineString> merged = merge(lines, 0.0);
    ASSERT_TRUE(merged);
    EXPECT_EQ(coordsOf(merged.get()), (Coords{{-2, 0}, {-1, 0}, {0, 0}, {1.5, 0}, {3, 0}}));

    // Arms drawn towards the centre: the longest arm's line starts at its
    // free end, so the result grows at its back.
    Lines inward;
    inward.add({{0, 1}, {0, 0}}).add({{-2, 0}, {0, 0}}).add({{3, 0}, {0, 0}});
    const Owned<LineString> back = merge(inward, 0.0);
    ASSERT_TRUE(back);
    EXPECT_EQ(coordsOf(back.get()), (Coords{{3, 0}, {0, 0}, {-2, 0}}));
}

TEST(LineStringsMerger, TakesTheLongerWayRoundACycle)
{
    Lines lines;
    lines.add({{-5, 0}, {0, 0}})
        .add({{0, 0}, {10, 0}})
        .add({{0, 0}, {5, 8}, {10, 0}})
        .add({{10, 0}, {14, 0}})
        .add({{0, 0}, {0, -1}});
    const Owned<LineString> merged = merge(lines, 0.0);
    ASSERT_TRUE(merged);
    EXPECT_EQ(coordsOf(merged.get()), (Coords{{-5, 0}, {0, 0}, {5, 8}, {10, 0}, {14, 0}}));
}

TEST(LineStringsMerger, DegenerateGraphs)
{
    Lines none;
    EXPECT_FALSE(merge(none, 0.0));

    Lines nulls;
    nulls.addNull().add({{1, 1}, {1, 1}});
    EXPECT_FALSE(merge(nulls, 0.0));

    // Three arcs between two nodes: no dangling node, the longest arc.
    Lines theta;
    theta.add({{0, 0}, {4, 0}}).add({{0, 0}, {2, 3}, {4, 0}}).add({{0, 0}, {2, -1}, {4, 0}});
    const Owned<LineString> longest = merge(theta, 0.0);
    ASSERT_TRUE(longest);
    EXPECT_EQ(coordsOf(longest.get()), (Coords{{0, 0}, {2, 3}, {4, 0}}));
}

TEST(LineStringsMerger, LongestDanglingArcStandingAloneIsNotDoubledBack)
{
    // The isolated line is the arc at two dangling nodes and the longest:
    // it is the result as it stands, not run there and back.
    Lines lines;
    lines.add({{0, 5}, {10, 5}}).add({{0, 0}, {1, 0}}).add({{0, 0}, {-1, 0}}).add({{0, 0}, {0, 1}});
    const Owned<LineString> merged = merge(lines, 0.0);
    ASSERT_TRUE(merged);
    EXPECT_EQ(coordsOf(merged.get()), (Coords{{0, 5}, {10, 5}}));
}

TEST(LineStringsMerger, LargeInputsStayFast)
{
    // A comb of 3,000 teeth: a tree, searched once per arc.
    Lines comb;
    const int teeth = 3000;
    for (int i = 0; i < teeth; ++i) {
        comb.add({{double(i), 0}, {double(i + 1), 0}});
        comb.add({{double(i + 1), 0}, {double(i + 1), (i == teeth / 2) ? 5.0 : 0.5}});
    }
    comb.add({{0, 0}, {0, -2}});
    auto start = std::chrono::steady_clock::now();
    const Owned<LineString> spine = merge(comb, 0.0);
    ASSERT_TRUE(spine);
    EXPECT_NEAR(spine->getLength(), 2.0 + teeth / 2 + 1 + 5.0, 1e-9);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);

    // A grid has more simple paths than any search can list: the search
    // stops at its step limit and reports no result instead of running on.
    Lines grid;
    const int n = 9;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            grid.add({{double(j), double(i)}, {double(j + 1), double(i)}});
            grid.add({{double(i), double(j)}, {double(i), double(j + 1)}});
        }
    grid.add({{0, 0}, {-1, -1}}).add({{double(n), double(n)}, {n + 1.0, n + 1.0}});
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(merge(grid, 0.0));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
