// The vertex index (GeometryPointRTree) and the segment index
// (LineSegmentRTree), which share one item scheme.

#include <CartoKernel/index/GeometryPointRTree.h>
#include <CartoKernel/index/LineSegmentRTree.h>

#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include "repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryPointRTree;
using CartoKernel::LineSegmentRTree;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

// The indexes are made by a static create() and given back through a static destroy(), so a
// unique_ptr needs this deleter in place of plain delete. An index is thus also given back when a
// failed ASSERT leaves the test early.
template <class Index>
struct Release {
    void operator()(Index* index) const { Index::destroy(index); }
};
typedef std::unique_ptr<GeometryPointRTree, Release<GeometryPointRTree> > PointIndex;
typedef std::unique_ptr<LineSegmentRTree, Release<LineSegmentRTree> > SegmentIndex;

typedef unsigned long long ItemId;

// The tests state which ids are found, not in what order a tree walk meets them, so both sides are
// compared in ascending order. Duplicates are kept: an item reported twice makes the comparison
// fail.
template <class List>
std::vector<ItemId> sorted(const List& list)
{
    std::vector<ItemId> out(list.begin(), list.end());
    std::sort(out.begin(), out.end());
    return out;
}

// Counts the items by searching a window far wider than the coordinates used in these tests, so it
// measures what a search can reach and not a stored counter.
template <class Index>
std::size_t itemCount(Index& index)
{
    typename Index::ItemList out;
    index.search(Envelope(-1e9, -1e9, 1e9, 1e9), out);
    return out.size();
}

TEST(LineItemIndex, ItemsOfRingsLinesAndPolygons)
{
    // Closed ring of five points, the last equal to the first: five vertex items with ids 0 to 4,
    // but four segment items with ids 0 to 3.
    const GeometryPtr ring = wkt("LINESTRING(0 0, 4 0, 4 4, 0 4, 0 0)");
    const GeometryPtr single = wkt("LINESTRING(1 1, 1 1)");
    PointIndex points(GeometryPointRTree::create());
    SegmentIndex segments(LineSegmentRTree::create());
    // The two numbers come back as fid 3 and lid 9 from getSearchInfo below.
    points->insert(ring.get(), 3, 9);
    segments->insert(ring.get(), 3, 9);
    EXPECT_EQ(itemCount(*points), 5u);
    EXPECT_EQ(itemCount(*segments), 4u);

    GeometryPointRTree::ItemList out;
    EXPECT_TRUE(points->search(Point(0, 0), out));
    // The ring's first and closing vertices lie on the same spot and stay separate items, hence
    // ids 0 and 4 for one point.
    EXPECT_EQ(sorted(out), (std::vector<ItemId>{0, 4}));
    EXPECT_FALSE(points->search(Point(0, 1e-9), out));

    // One vertex: a vertex item and no segment; no vertex: nothing.
    LineString* one = static_cast<LineString*>(single.get());
    // Dropping one of the two equal points leaves a line string with a single vertex.
    one->erase(one->getPoints().begin());
    // The ring used vertex ids 0 to 4, so this vertex becomes id 5. The segment index gains
    // nothing and its last id stays 3.
    points->insertLineString(one);
    segments->insertLineString(one);
    LineString* empty = Geometries::GeometryFactory::createLineString();
    points->insertLineString(empty);
    segments->insertLineString(empty);
    // The empty line added no items, so it can be destroyed while both indexes are still searched.
    Geometries::GeometryFactory::destoryGeometry(empty);
    points->insertLineString(nullptr);
    EXPECT_EQ(itemCount(*points), 6u);
    EXPECT_EQ(itemCount(*segments), 4u);

    // The line string and vertex index of an item; owner and IDs only for
    // items of a geometry.
    LineString* line = nullptr;
    // Starts at a value no vertex here has, so the 0 expected below proves that the call wrote it.
    std::uint64_t vertex = 99;
    Geometry* owner = nullptr;
    int fid = 0, lid = 0;
    ASSERT_TRUE(points->getSearchInfo(5, line, vertex));
    EXPECT_EQ(line, one);
    EXPECT_EQ(vertex, 0u);
    // Item 5 came in through insertLineString, with no geometry behind it: the line and vertex are
    // known, but the lookups of owner and of fid and lid return false. Id 6 is one past the last
    // item, so even the line lookup fails.
    EXPECT_FALSE(points->getSearchInfo(5, owner));
    EXPECT_FALSE(points->getSearchInfo(5, fid, lid));
    EXPECT_FALSE(points->getSearchInfo(6, line, vertex));
    // A segment is named by the vertex it starts from: id 3 is the ring's closing side, from
    // vertex 3 at (0, 4) to vertex 4 at (0, 0).
    ASSERT_TRUE(segments->getSearchInfo(3, line, vertex));
    EXPECT_EQ(vertex, 3u);
    ASSERT_TRUE(segments->getSearchInfo(3, owner));
    EXPECT_EQ(owner, ring.get());
    ASSERT_TRUE(segments->getSearchInfo(3, fid, lid));
    EXPECT_EQ(fid, 3);
    EXPECT_EQ(lid, 9);

    // A polygon numbers its exterior ring first, then its hole.
    const GeometryPtr holed = wkt("POLYGON((10 10, 20 10, 20 20, 10 20, 10 10), (12 12, 12 14, 14 14, 12 12))");
    // Clearing restarts the ids at 0, so the polygon's four exterior segments become 0 to 3 and
    // the hole's three become 4 to 6.
    segments->clear();
    EXPECT_FALSE(segments->getSearchInfo(0, line, vertex));
    segments->insert(holed.get());
    LineSegmentRTree::ItemList hits;
    // The window covers y 9 to 11. It meets the bottom side (0) and the lower ends of the right
    // side (1) and left side (3); the top side (2) at y 20 and the hole, which starts at y 12,
    // stay out.
    EXPECT_TRUE(segments->search(Envelope(9, 9, 21, 11), hits));
    EXPECT_EQ(sorted(hits), (std::vector<ItemId>{0, 1, 3}));
    // Around the hole's corner (12, 12) meet its first segment (4) and its closing one (6). The
    // list still held 0, 1 and 3 from the search before, so this also shows that a search replaces
    // the list's content.
    EXPECT_TRUE(segments->search(Envelope(11.9, 11.9, 12.1, 12.1), hits));
    EXPECT_EQ(sorted(hits), (std::vector<ItemId>{4, 6}));
}

TEST(LineItemIndex, SegmentSearchFindsCrossings)
{
    const GeometryPtr line = wkt("LINESTRING(0 0, 10 0, 10 10)");
    SegmentIndex segments(LineSegmentRTree::create());
    segments->insert(line.get());
    // Segment 0 runs from (0, 0) to (10, 0) and segment 1 from there to (10, 10). Touching at an
    // end point counts as a hit, while lying along the same line does not, whether the two overlap
    // or just meet end to end. Expected ids must be listed in ascending order.
    struct Case {
        LineSegment query;
        std::vector<ItemId> found;
    } cases[] = {
        {LineSegment(5, -1, 5, 1), {0}},        // crosses the first at its middle
        {LineSegment(2, 0, 8, 0), {}},          // collinear and overlapping
        {LineSegment(10, 0, 12, 0), {1}},       // continues the first; meets the second at its end
        {LineSegment(-3, 0, 0, 0), {}},         // continues it backwards
        {LineSegment(9, 5, 11, 5), {1}},        // crosses the second
        {LineSegment(5, 1, 5, 3), {}},          // envelope apart
        {LineSegment(5, 0, 5, 3), {0}},         // starts on the first
    };
    LineSegmentRTree::ItemList out;
    for (const Case& c : cases) {
        // The return value must say whether anything was found. The same list serves the whole
        // table, so a case without hits that follows one with hits also checks that old ids are
        // dropped.
        EXPECT_EQ(segments->search(c.query, out), !c.found.empty());
        EXPECT_EQ(sorted(out), c.found) << c.query.getStart().getX() << " " << c.query.getStart().getY();
    }
}

// A segment is tested from its tree rectangle unless that rectangle does
// not give its ends back: with a NaN end the rectangle shrinks to a line
// the query crosses, yet the segment itself crosses nothing.
TEST(LineItemIndex, SegmentSearchReadsSegmentsTheirRectanglesLose)
{
    const GeometryPtr line = wkt("LINESTRING(0 0, 9 5, 20 20)");
    // The NaN must be in place before the line is indexed, since the rectangles are made from the
    // vertices at that time.
    static_cast<LineString*>(line.get())->getPoint(1).setX(std::nan(""));
    // The first pass fills the index by insert, the second by bulkLoad; both must fall back to the
    // real segment in the same way.
    for (int packed = 0; packed < 2; ++packed) {
        SegmentIndex segments(LineSegmentRTree::create());
        if (packed)
            segments->bulkLoad(std::vector<Geometry*>{line.get()});
        else
            segments->insert(line.get());
        LineSegmentRTree::ItemList out;
        // Shows that the rectangle of the first segment is really hit: it spans y 0 to 5 at x 0,
        // and the flat window passes through it at y 2. Without this check the next expectation
        // could hold just because the tree found no candidate.
        EXPECT_TRUE(segments->search(Envelope(-1, 2, 1, 2), out));
        EXPECT_FALSE(segments->search(LineSegment(-1, 2, 1, 2), out)) << packed;
    }
}

TEST(LineItemIndex, ClearStartsIdsAgain)
{
    const GeometryPtr first = wkt("LINESTRING(0 0, 1 0)");
    const GeometryPtr second = wkt("LINESTRING(5 5, 6 5)");
    PointIndex points(GeometryPointRTree::create());
    points->insert(first.get(), 1, 1);
    points->clear();
    LineString* line = nullptr;
    std::uint64_t vertex = 0;
    Geometry* owner = nullptr;
    int fid = 0, lid = 0;
    // The three lookups must forget id 0, not just the tree that the searches walk.
    EXPECT_FALSE(points->getSearchInfo(0, line, vertex));
    EXPECT_FALSE(points->getSearchInfo(0, owner));
    EXPECT_FALSE(points->getSearchInfo(0, fid, lid));
    // Inserted without a fid and lid on purpose. Id 0 now belongs to the second line, and the last
    // check fails if the 1 and 1 given with the first line are still stored under that id.
    points->insert(second.get());
    GeometryPointRTree::ItemList out;
    EXPECT_TRUE(points->search(Point(5, 5), out));
    EXPECT_EQ(sorted(out), (std::vector<ItemId>{0}));
    ASSERT_TRUE(points->getSearchInfo(0, owner));
    EXPECT_EQ(owner, second.get());
    EXPECT_FALSE(points->getSearchInfo(0, fid, lid));
}

// A packed load gives the items that clear and one insert per geometry in
// list order give (ids, lines, vertices, owners; nulls passed over), the
// same hits for every window and query segment, and drops what was indexed
// before.
template <class Index>
void expectBulkLoadAsInserts()
{
    // The fixed seed gives the same sequence of random numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(5u);
    std::uniform_real_distribution<double> at(0.0, 100.0);
    std::vector<GeometryPtr> owned;
    // Lines of 2 to 6 vertices, 24 of each length, which makes 480 vertices and 360 segments.
    for (int k = 0; k < 120; ++k) {
        std::string text = "LINESTRING(";
        for (int v = 0; v < 2 + k % 5; ++v)
            text += (v ? "," : "") + std::to_string(at(random)) + " " + std::to_string(at(random));
        owned.push_back(wkt(text + ")"));
    }
    owned.push_back(wkt("POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,4 2,4 4,2 2))"));
    std::vector<Geometry*> list;
    for (const GeometryPtr& g : owned) {
        // The null lands once, at position 7 of the list. It must take no id, or the items after
        // it would be numbered differently in the two indexes.
        list.push_back(g.get());
        if (list.size() == 7)
            list.push_back(nullptr);
    }
    std::unique_ptr<Index, Release<Index> > inserted(Index::create());
    for (Geometry* g : list)
        inserted->insert(g);
    std::unique_ptr<Index, Release<Index> > loaded(Index::create());
    // Its diagonal crosses the whole test area. If bulkLoad kept it, the ids would shift and
    // windows along the diagonal would report extra hits.
    const GeometryPtr stale = wkt("LINESTRING(0 0,100 100)");
    loaded->insert(stale.get());
    loaded->bulkLoad(list);

    ItemId id = 0;
    // Walks the ids upwards until both indexes stop knowing them. The ASSERT ends the walk as soon
    // as one index runs out before the other, and it needs the enclosing function to return void.
    for (;; ++id) {
        LineString* lineA = nullptr;
        LineString* lineB = nullptr;
        std::uint64_t vertexA = 0, vertexB = 0;
        const bool has = inserted->getSearchInfo(id, lineA, vertexA);
        ASSERT_EQ(has, loaded->getSearchInfo(id, lineB, vertexB)) << id;
        if (!has)
            break;
        EXPECT_EQ(lineA, lineB);
        EXPECT_EQ(vertexA, vertexB);
        Geometry* ownerA = nullptr;
        Geometry* ownerB = nullptr;
        EXPECT_TRUE(loaded->getSearchInfo(id, ownerB));
        // The result is not checked here: on failure ownerA stays null and differs from the owner
        // just read from the loaded index.
        inserted->getSearchInfo(id, ownerA);
        EXPECT_EQ(ownerA, ownerB);
    }
    // With the polygon there are 489 vertices or 367 segments. The bound makes sure the walk did
    // not end early with both indexes nearly empty.
    EXPECT_GT(id, 300u);
    const auto sorted = [](const typename Index::ItemList& items) {
        std::vector<ItemId> out(items.begin(), items.end());
        std::sort(out.begin(), out.end());
        return out;
    };
    for (int w = 0; w < 60; ++w) {
        // The corner can lie near 100, so a window may reach past the data and find little or
        // nothing; the two results must still agree.
        const double x = at(random), y = at(random);
        typename Index::ItemList a, b;
        EXPECT_EQ(inserted->search(Envelope(x, y, x + 15, y + 15), a), loaded->search(Envelope(x, y, x + 15, y + 15), b));
        EXPECT_EQ(sorted(a), sorted(b));
    }
}

TEST(LineItemIndex, BulkLoadAnswersAsInsertsInListOrder)
{
    expectBulkLoadAsInserts<GeometryPointRTree>();
    expectBulkLoadAsInserts<LineSegmentRTree>();

    // Segment searches too.
    std::mt19937 random(9u);
    std::uniform_real_distribution<double> at(0.0, 50.0);
    std::vector<GeometryPtr> owned;
    std::vector<Geometry*> list;
    for (int k = 0; k < 80; ++k) {
        // C++ leaves open in which order these calls to at run, so the coordinates may differ
        // between compilers. Both indexes read the same parsed geometries, so the comparison does
        // not depend on it.
        owned.push_back(wkt("LINESTRING(" + std::to_string(at(random)) + " " + std::to_string(at(random)) + "," +
                            std::to_string(at(random)) + " " + std::to_string(at(random)) + "," +
                            std::to_string(at(random)) + " " + std::to_string(at(random)) + ")"));
        list.push_back(owned.back().get());
    }
    SegmentIndex inserted(LineSegmentRTree::create());
    for (Geometry* g : list)
        inserted->insert(g);
    SegmentIndex loaded(LineSegmentRTree::create());
    loaded->bulkLoad(list);
    int crossings = 0;
    for (int q = 0; q < 200; ++q) {
        const LineSegment query(at(random), at(random), at(random), at(random));
        LineSegmentRTree::ItemList a, b;
        inserted->search(query, a);
        loaded->search(query, b);
        std::vector<ItemId> sa(a.begin(), a.end()), sb(b.begin(), b.end());
        std::sort(sa.begin(), sa.end());
        std::sort(sb.begin(), sb.end());
        EXPECT_EQ(sa, sb);
        crossings += static_cast<int>(sa.size());
    }
    // Two empty answers would agree as well, so the sum proves that the 200 queries against 160
    // segments really found crossings.
    EXPECT_GT(crossings, 200);
}

// Searching reads the indexed lines: their change stamps stay, so caches
// built on them stay valid.
TEST(LineItemIndex, SearchesLeaveTheLinesUnedited)
{
    const GeometryPtr line = wkt("LINESTRING(0 0,10 0,10 10,0 10)");
    SegmentIndex segments(LineSegmentRTree::create());
    segments->insert(line.get());
    PointIndex vertices(GeometryPointRTree::create());
    vertices->insert(line.get());
    const auto* read = static_cast<const LineString*>(line.get());
    // Taken after both inserts, so the comparison at the end covers the searches alone.
    const std::uint64_t stamp = read->getChangeStamp();
    LineSegmentRTree::ItemList found;
    // Each search is expected to hit, so the lines are really reached: this query crosses the
    // first segment at (5, 0), and the vertex window below holds the vertex (0, 0).
    EXPECT_TRUE(segments->search(LineSegment(5, -5, 5, 5), found));
    EXPECT_TRUE(segments->search(Envelope(-1, -1, 11, 11), found));
    GeometryPointRTree::ItemList near;
    EXPECT_TRUE(vertices->search(Envelope(-1, -1, 1, 1), near));
    EXPECT_EQ(read->getChangeStamp(), stamp);
}

} // namespace
