/*
 * Exercises the per-arc cache of editable line copies and the segment tree that tells whether a
 * segment crosses any indexed line. The cache test passes one map through every call and frees the
 * copies itself at the end. The tree tests build lines with a small helper, index them, and then
 * query. A tree and its entry list are filled together and searched together, so the two must stay
 * paired. Entries point at the caller's lines without copying them, so the line holders stay alive
 * through the searches.
 */
#include <RefineKernel/ArcRepair/ArcRepairRoutines.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>

#include "TwoSeparateArcs.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace Vel {
namespace RefineKernel {
namespace {

// Two separate arcs, (0,0) (3,4) (3,6) and (10,0) (11,0).
using CachedLineTopology = ArcRepairTest::TwoSeparateArcs;

TEST(ArcRepairRoutines, CachedArcLineStringIsOneCopyPerArc)
{
    CachedLineTopology t;
    Algorithm::TopoArc* arc = t.arcWithStart(0);
    Algorithm::TopoArc* other = t.arcWithStart(10);
    ASSERT_TRUE(arc && other);
    ArcLineStringMap lines;
    Geometries::LineString* copy = getCachedArcLineString(arc, lines);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, arc->getLineString());
    EXPECT_EQ(copy->getPointsCount(), 3u);
    // Marks the copy through the returned pointer. A second call that copied the arc again would
    // give back (0,0) here, not (-1,-1).
    copy->getPoint(0) = Geometries::Point(-1, -1);
    // The second touch finds the changed copy; the arc keeps its line.
    EXPECT_EQ(getCachedArcLineString(arc, lines), copy);
    EXPECT_EQ(getCachedArcLineString(arc, lines)->getPoint(0), Geometries::Point(-1, -1));
    EXPECT_NE(arc->getStartPoint(), Geometries::Point(-1, -1));
    EXPECT_NE(getCachedArcLineString(other, lines), copy);
    EXPECT_EQ(lines.size(), 2u);
    // A null arc yields null and must not leave an entry behind, so the map still counts two.
    EXPECT_EQ(getCachedArcLineString(nullptr, lines), nullptr);
    EXPECT_EQ(lines.size(), 2u);
    // The map holds plain pointers, so the caller frees each copy; its entries dangle after this
    // loop.
    for (auto& entry : lines)
        Geometries::GeometryFactory::destoryGeometry(entry.second);
}

// A line string of the given vertices; freed by the holder.
std::unique_ptr<Geometries::LineString, void (*)(Geometries::LineString*)> segmentTreeLineOf(
    std::initializer_list<Geometries::Point> vertices)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const Geometries::Point& p : vertices)
        points.push_back(p);
    // The lambda captures nothing, so it converts to the plain function pointer in the return
    // type.
    return {Geometries::GeometryFactory::createLineString(points),
            [](Geometries::LineString* line) { Geometries::GeometryFactory::destoryGeometry(line); }};
}

TEST(ArcRepairRoutines, SegmentTreeFindsOnlyCrossingsInsideBothSegments)
{
    // An L of two segments: (0,0)-(10,0) and (10,0)-(10,10).
    auto line = segmentTreeLineOf({Geometries::Point(0, 0), Geometries::Point(10, 0), Geometries::Point(10, 10)});
    SegmentRTree tree;
    SegmentEntryList entries;
    buildSegmentRTree(line.get(), tree, entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].segmentIndex, 0u);
    EXPECT_EQ(entries[1].segmentIndex, 1u);
    EXPECT_EQ(entries[1].line, line.get());

    struct Case {
        const char* name;
        Geometries::Point a, b;
        bool crossing;
    };
    // The first query meets y = 0 at (5,0), inside both segments. The query from (12,-2) to (8,2)
    // passes (10,0) at its own middle, but that point is an end of both indexed segments, so
    // neither counts.
    const Case cases[] = {
        {"crosses the first segment", {5, -5}, {5, 5}, true},
        {"crosses the second segment", {8, 5}, {12, 5}, true},
        {"ends on the first segment", {5, 0}, {5, 5}, false},
        {"passes through the shared vertex", {12, -2}, {8, 2}, false},
        {"runs parallel", {0, 1}, {9, 1}, false},
        {"overlaps collinearly", {2, 0}, {8, 0}, false},
        {"stops short of the line", {5, -5}, {5, -1}, false},
        {"lies far away", {20, 20}, {30, 30}, false},
    };
    for (const Case& c : cases) {
        const Geometries::LineSegment segment(c.a, c.b);
        EXPECT_EQ(searchSegmentIntersections(segment, tree, entries, 1e-6, 1e-10), c.crossing) << c.name;
    }
}

TEST(ArcRepairRoutines, SegmentTreeEntriesNameTheirLineString)
{
    auto first = segmentTreeLineOf({Geometries::Point(0, 0), Geometries::Point(10, 0)});
    auto second = segmentTreeLineOf({Geometries::Point(0, 20), Geometries::Point(10, 20), Geometries::Point(10, 30)});
    auto single = segmentTreeLineOf({Geometries::Point(50, 50)});
    SegmentRTree tree;
    SegmentEntryList entries;
    // Neither a null line nor a single vertex has a segment, so the tree and the list stay empty
    // and a search simply answers false.
    buildSegmentRTree(nullptr, tree, entries);
    buildSegmentRTree(single.get(), tree, entries);
    EXPECT_TRUE(tree.empty());
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(searchSegmentIntersections(Geometries::LineSegment(5, -5, 5, 5), tree, entries, 1e-6, 1e-10));

    buildSegmentRTree(first.get(), tree, entries);
    buildSegmentRTree(second.get(), tree, entries);
    // Building appends: entry 0 is the first line's, entries 1 and 2 are the second's. The segment
    // index restarts with each line, so entry 2 has index 1.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].line, first.get());
    EXPECT_EQ(entries[2].line, second.get());
    EXPECT_EQ(entries[2].segmentIndex, 1u);
    // Only the second line's second segment lies under this crossing.
    EXPECT_TRUE(searchSegmentIntersections(Geometries::LineSegment(8, 25, 12, 25), tree, entries, 1e-6, 1e-10));
    EXPECT_TRUE(searchSegmentIntersections(Geometries::LineSegment(5, -5, 5, 5), tree, entries, 1e-6, 1e-10));
    // Runs from y = 5 to y = 15, in the gap between the lines at y = 0 and y = 20.
    EXPECT_FALSE(searchSegmentIntersections(Geometries::LineSegment(5, 5, 5, 15), tree, entries, 1e-6, 1e-10));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
