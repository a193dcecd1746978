// Protected ranges of the simplification against references: merging, the
// ranges of offending parts on closed lines (also over the closing vertex)
// and the strip ring beside a reference line.

#include "line/LineSimplifyRefPolygon/ProtectedSegments.h"

#include "support/OwnedGeometry.h"

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Vel;
using CartoKernel::RefSimplify::SegmentList;
using Geometries::LineString;
using KernelTest::OwnedGeometry;

OwnedGeometry wkt(const std::string& text)
{
    return OwnedGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()));
}

} // namespace

TEST(ProtectedSegmentsTest, MergeJoinsChainedRangesOnly)
{
    struct Case {
        SegmentList input;
        SegmentList expected;
        bool joined;
    };
    // The pairs are first and last vertex indexes. In the third case sorting gives {1, 4}, {4, 6},
    // {6, 9}, which chain through their shared ends into {1, 9}. A range strictly inside another,
    // {2, 3} in {1, 8}, stays separate, while two equal ranges become one.
    const Case cases[] = {
        {{{5, 7}, {1, 3}}, {{1, 3}, {5, 7}}, false},
        {{{3, 6}, {1, 4}}, {{1, 6}}, true},
        {{{6, 9}, {1, 4}, {4, 6}}, {{1, 9}}, true},
        {{{1, 8}, {2, 3}}, {{1, 8}, {2, 3}}, false},
        {{{2, 3}, {2, 3}}, {{2, 3}}, true},
        {{{4, 5}}, {{4, 5}}, false},
    };
    for (const Case& c : cases) {
        SegmentList segments = c.input;
        // The list is changed in place, hence the copy. The return value tells whether ranges were
        // joined: the first case comes back reordered but still gives false.
        EXPECT_EQ(CartoKernel::RefSimplify::mergeNoSimplifySegment(segments), c.joined);
        EXPECT_EQ(segments, c.expected);
    }
}

TEST(ProtectedSegmentsTest, ClosedLineRanges)
{
    // A ring of nine vertices (the closing one included) around a square.
    OwnedGeometry ring = wkt("LINESTRING (0 0, 10 0, 20 0, 20 10, 20 20, 10 20, 0 20, 0 10, 0 0)");
    const auto* line = static_cast<const LineString*>(ring.get());
    struct Case {
        const char* part;
        SegmentList expected;
    };
    // The first part starts near vertex 7 and ends near vertex 1, passing the corner where
    // vertices 0 and 8 coincide, so its range splits into {7, 8} and {0, 1}. The last part runs
    // against the direction of the ring, and its range still comes out in ascending order.
    const Case cases[] = {
        // Beside the closing vertex: two ranges keep it and its neighbours.
        {"LINESTRING (0.5 9, 0.5 0.5, 9 0.5)", {{7, 8}, {0, 1}}},
        {"LINESTRING (9 1, 19 1, 19 19, 11 19)", {{1, 5}}},
        {"LINESTRING (19 5, 11 1)", {{1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        OwnedGeometry part = wkt(c.part);
        const auto* offending = static_cast<const LineString*>(part.get());
        int a = -1;
        int b = -1;
        ASSERT_TRUE(CartoKernel::RefSimplify::nearestVertex(line, offending->getStart(), a));
        ASSERT_TRUE(CartoKernel::RefSimplify::nearestVertex(line, offending->getEnd(), b));
        SegmentList segments;
        // The two nearest vertices alone don't say which way round the ring the part runs: 7 and 1
        // would also fit the long way, {1, 7}. The part itself is passed along to settle it.
        CartoKernel::RefSimplify::cacClosedLineSegment(line, offending, a, b, segments);
        EXPECT_EQ(segments, c.expected);
    }
}

TEST(ProtectedSegmentsTest, StripRingRunsBackAlongTheOffset)
{
    OwnedGeometry reference = wkt("LINESTRING (0 0, 10 0)");
    const auto* line = static_cast<const LineString*>(reference.get());
    struct Case {
        const char* offset;
        const char* expected;
    };
    // The ring follows the reference forwards, returns along the offset and closes at its start.
    // The first two cases differ only in the direction of the offset, which must not change the
    // ring; otherwise its sides would cross. An offset that is a point gives no ring, written here
    // as "".
    const Case cases[] = {
        {"LINESTRING (0 -2, 10 -2)", "LINESTRING (0 0, 10 0, 10 -2, 0 -2, 0 0)"},
        {"LINESTRING (10 -2, 0 -2)", "LINESTRING (0 0, 10 0, 10 -2, 0 -2, 0 0)"},
        {"POINT (3 3)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        OwnedGeometry offset = wkt(c.offset);
        OwnedGeometry ring(CartoKernel::RefSimplify::buildStripRing(line, offset.get()));
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(ring, nullptr);
            continue;
        }
        ASSERT_NE(ring, nullptr);
        OwnedGeometry expected = wkt(c.expected);
        const auto& got = static_cast<const LineString*>(ring.get())->getPoints();
        const auto& want = static_cast<const LineString*>(expected.get())->getPoints();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == want[i]) << i;
    }
}

TEST(ProtectedSegmentsTest, RangeCoverIsFullOnlyWhenEveryStretchIsCovered)
{
    // Ranges of vertex indexes on a line whose last vertex is 6 (stretches
    // 0..5): ranges that only touch at a vertex leave nothing between them.
    struct Case {
        SegmentList ranges;
        bool full;
    };
    // In {0, 3}, {4, 6} the stretch from vertex 3 to 4 stays open, so the cover isn't full. The
    // range {2, 2} spans no stretch and can't close the gap from 2 to 3. Ends beyond 0 and 6 do no
    // harm, as {-2, 3}, {3, 9} shows, and ranges that run backwards count for nothing.
    const Case cases[] = {
        {{{0, 6}}, true},
        {{{3, 6}, {0, 3}}, true},
        {{{0, 3}, {4, 6}}, false},
        {{{0, 5}}, false},
        {{{1, 6}}, false},
        {{{0, 4}, {1, 2}, {2, 5}, {4, 6}}, true},
        {{{0, 2}, {2, 2}, {3, 6}}, false},
        {{{-2, 3}, {3, 9}}, true},
        {{{6, 0}, {5, 1}}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        CartoKernel::RefSimplify::RangeCover cover(6);
        // The ranges go in as they are listed, neither sorted nor merged, so the cover must not
        // depend on their order: {3, 6} before {0, 3} is full.
        for (const auto& range : c.ranges)
            cover.add(range.first, range.second);
        EXPECT_EQ(cover.full(), c.full) << ::testing::PrintToString(c.ranges);
    }
}
