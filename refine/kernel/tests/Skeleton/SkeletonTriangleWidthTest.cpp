/*
 * Checks the width and length measured on single triangles, on sets of them and along part of a
 * line, using small hand-built triangulations whose answers can be worked out on paper. The first
 * test is a table: each case builds its triangles in a fresh triangulation, measures them and
 * returns a width and length to compare. The second test measures the triangles under a range of
 * line points, and the third covers the search for flagged triangles under a line and the outline
 * of one triangle. Flags and neighbour links decide the results as much as the coordinates do.
 */
#include <RefineKernel/Skeleton/SkeletonLineExtract.h>
#include <RefineKernel/Skeleton/SkeletonTriangleWidth.h>

#include "SkeletonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TriTopoPolygon;
using SkeletonTest::HandTriangulation;

// Width first, length second.
typedef std::pair<double, double> WidthLength;

// Opens the member measure to the tests.
class WidthTestExtract : public SkeletonLineExtract {
public:
    using SkeletonLineExtract::cacPartTrianglesHeight;
};

// A flagged end triangle (0,0) (2,0) (1,3) on the shared edge of a flagged
// neighbour below it.
std::pair<TriTopoPolygon*, TriTopoPolygon*> widthEndPair(HandTriangulation& h)
{
    // The shared edge runs from (0,0) to (2,0), so half of it is 1. The upper tip is 3 from its
    // midpoint (1,0) and the lower tip is 1, giving the pair widths 1 and 1 and lengths 3 and 1.
    const int a = h.node(0, 0);
    const int b = h.node(2, 0);
    const int tip = h.node(1, 3);
    const int below = h.node(1, -1);
    TriTopoPolygon* t = h.triangle(a, b, tip, true, 0);
    TriTopoPolygon* n = h.triangle(a, b, below, true, 0);
    return {t, n};
}

// A passage triangle with its outline side (0,0)-(4,0) and apex c, flagged
// neighbours across both apex edges (first across apex-(0,0)).
struct WidthPassage {
    TriTopoPolygon* t;
    TriTopoPolygon* first;
    TriTopoPolygon* second;
};

// p1 and p2 are the outer corners of the two neighbours, and o2x moves the far end of the outline
// side. In an empty triangulation the nodes get indices 0 to 4 in the order made, so the outline
// side is the edge between nodes 0 and 1.
WidthPassage widthPassage(HandTriangulation& h, double cx, double cy, std::pair<double, double> p1,
                          std::pair<double, double> p2, double o2x = 4.0)
{
    const int o1 = h.node(0, 0);
    const int o2 = h.node(o2x, 0);
    const int c = h.node(cx, cy);
    const int n1 = h.node(p1.first, p1.second);
    const int n2 = h.node(p2.first, p2.second);
    WidthPassage out;
    // The middle triangle comes first, so adding the others appends them to its neighbours in the
    // order first, second.
    out.t = h.triangle(o1, o2, c, true, 0);
    out.first = h.triangle(o1, c, n1, true, 0);
    out.second = h.triangle(o2, c, n2, true, 0);
    return out;
}

WidthLength widthCross(const WidthPassage& p, unsigned char mode)
{
    // Starting from -1 makes an output that was never written fail the comparison, since no case
    // expects a negative value.
    WidthLength out(-1, -1);
    cacTriangleCrossWidth(p.t, p.first, p.second, out.first, out.second, mode);
    return out;
}

// A measure that returns a fixed 0 as its length leaves the length unchecked; only its width is
// then tested.
struct WidthCase {
    std::string name;
    std::function<WidthLength(HandTriangulation&)> measure;
    double width;
    double length;
};

TEST(SkeletonTriangleWidth, MeasuresOfTrianglesAndSets)
{
    // From the apex (-1,1) to the midpoint (2,0) of the side (0,0)-(4,0): sqrt(3 * 3 + 1 * 1).
    const double steepOvershootWidth = std::sqrt(10.0);
    const std::vector<WidthCase> cases = {
        {"end triangle: half the shared edge, tip to its midpoint",
         [](HandTriangulation& h) {
             auto pair = widthEndPair(h);
             WidthLength out(-1, -1);
             EXPECT_NE(cacTriangleWidthHeight(pair.first, pair.second, out.first, out.second), nullptr);
             return out;
         },
         1.0, 3.0},
        {"end triangle through the one-triangle measure",
         [](HandTriangulation& h) {
             auto pair = widthEndPair(h);
             WidthLength out(-1, -1);
             SkeletonLineExtract::cacTriPolygonHeight({pair.first, pair.second}, pair.first, out.first, out.second, 0);
             return out;
         },
         1.0, 3.0},
        {"right-angled passage, foot inside, mode 0",
         [](HandTriangulation& h) { return widthCross(widthPassage(h, 1, 1, {-0.5, 1.5}, {2.5, 1.5}, 2.0), 0); },
         1.0, 1.0},
        {"right-angled passage, foot inside, mode 1",
         [](HandTriangulation& h) { return widthCross(widthPassage(h, 1, 1, {-0.5, 1.5}, {2.5, 1.5}, 2.0), 1); },
         1.0, 1.0},
        {"foot just outside, mode 1: still the perpendicular",
         [](HandTriangulation& h) {
             // The foot is at x = -0.1, only 0.1 beyond the side's end, and the width stays the
             // apex height 1. With the apex at x = -1 the same mode measures to the midpoint
             // instead.
             return WidthLength(widthCross(widthPassage(h, -0.1, 1, {-2, 0.5}, {3, 2}), 1).first, 0);
         },
         1.0, 0.0},
        {"foot far outside, mode 1: to the side's midpoint",
         [](HandTriangulation& h) {
             return WidthLength(widthCross(widthPassage(h, -1, 1, {-2, -0.5}, {2, 2}), 1).first, 0);
         },
         steepOvershootWidth, 0.0},
        {"foot far outside, mode 0: the perpendicular",
         [](HandTriangulation& h) {
             return WidthLength(widthCross(widthPassage(h, -1, 1, {-2, -0.5}, {2, 2}), 0).first, 0);
         },
         1.0, 0.0},
        {"junction with two neighbours in the set is a passage",
         [](HandTriangulation& h) {
             WidthPassage p = widthPassage(h, 1, 1, {-0.5, 1.5}, {2.5, 1.5}, 2.0);
             // Nodes 0 and 1 are the ends of the outline side, so this puts a third flagged
             // neighbour across it. It is left out of the set measured below, which is why the
             // result is that of a passage.
             h.triangle(0, 1, h.node(1, -1), true, 0);
             EXPECT_EQ(p.t->getFlagedNeighborPolygonSize(true), 3u);
             WidthLength out(-1, -1);
             SkeletonLineExtract::cacTriPolygonHeight({p.t, p.first, p.second}, p.t, out.first, out.second, 0);
             return out;
         },
         1.0, 1.0},
        {"set whose lengths sum to 0 has mean width 0",
         [](HandTriangulation& h) {
             // The tip on the shared edge's midpoint: width 1, length 0.
             const int a = h.node(0, 0);
             const int b = h.node(2, 0);
             TriTopoPolygon* t = h.triangle(a, b, h.node(1, 0), true, 0);
             // Gives the flat triangle a flagged neighbour, so that it is measured at all; only
             // the flat one is in the set. Its length 0 leaves nothing to weight the mean by.
             h.triangle(a, b, h.node(1, -1), true, 0);
             WidthLength out(-1, -1);
             SkeletonLineExtract::cacTrianglesHeight({t}, out.first, out.second, 0);
             return out;
         },
         0.0, 0.0},
        {"a triangle without flagged neighbours adds nothing to the sums",
         [](HandTriangulation& h) {
             auto pair = widthEndPair(h);
             // Alone, and beside an unflagged triangle only.
             TriTopoPolygon* alone = h.triangle(h.node(10, 0), h.node(12, 0), h.node(11, 5), true, 0);
             const int d = h.node(20, 0);
             const int e = h.node(22, 0);
             TriTopoPolygon* besideUnflagged = h.triangle(d, e, h.node(21, 4), true, 0);
             // Shares the edge d-e, so the triangle above does have a neighbour, but an unflagged
             // one.
             h.triangle(d, e, h.node(21, -4), false, 0);
             WidthLength out(-1, -1);
             SkeletonLineExtract::cacTrianglesHeight({pair.first, pair.second, alone, besideUnflagged}, out.first,
                                                     out.second, 0);
             return out;
         },
         // (1 * 3 + 1 * 1) / 4 over the end pair alone.
         1.0, 4.0},
        {"list overload gives the mean width",
         [](HandTriangulation& h) {
             auto pair = widthEndPair(h);
             SkeletonLineExtract::TriangleList list;
             list.push_back(pair.first);
             list.push_back(pair.second);
             // The repeated entry cannot shift the mean, because both triangles have width 1: (3 +
             // 1 + 3) / 7 = 1.
             list.push_back(pair.first);
             return WidthLength(SkeletonLineExtract::cacTrianglesHeight(list, 0), 0);
         },
         1.0, 0.0},
    };
    for (const WidthCase& c : cases) {
        // A new triangulation for each case keeps node indices starting at 0, which the junction
        // case relies on.
        HandTriangulation h;
        const WidthLength got = c.measure(h);
        EXPECT_NEAR(got.first, c.width, 1e-9) << c.name;
        EXPECT_NEAR(got.second, c.length, 1e-9) << c.name;
    }
}

TEST(SkeletonTriangleWidth, PartHeightNeedsARangeAndATriangulation)
{
    HandTriangulation h;
    widthEndPair(h);
    Geometries::GeoVectorT<Geometries::Point> points;
    // The first point lies in the lower triangle and the other two in the upper one, so a range
    // starting at point 0 crosses the shared edge, while 1 to 2 stays inside the upper triangle.
    points.push_back(Geometries::Point(1, -0.5));
    points.push_back(Geometries::Point(1, 1));
    points.push_back(Geometries::Point(1, 2));
    SkeletonTest::OwnedGeometry work(Geometries::GeometryFactory::createLineString());
    auto* line = static_cast<Geometries::LineString*>(work.get());

    WidthTestExtract extract;
    // No triangulation (lines given by a caller): no width.
    EXPECT_EQ(extract.cacPartTrianglesHeight(line, points, 0, 2, 0), 0.0);
    extract.setDelaunayTopology(h.topology());
    // Both triangles lie under the stretch: (1 * 3 + 1 * 1) / 4.
    EXPECT_NEAR(extract.cacPartTrianglesHeight(line, points, 0, 2, 0), 1.0, 1e-9);
    // Three corners and the first one again to close the ring.
    EXPECT_EQ(line->getPointsCount(), 4u) << "work holds the last outline";
    // The work line is optional, and the range 0 to 1 already crosses the shared edge, so both
    // triangles count as before.
    EXPECT_NEAR(extract.cacPartTrianglesHeight(nullptr, points, 0, 1, 0), 1.0, 1e-9);
    // A stretch inside one triangle meets no outline.
    EXPECT_EQ(extract.cacPartTrianglesHeight(line, points, 1, 2, 0), 0.0);
    // The remaining calls give ranges that yield no width: a single point, an end index past the
    // last point 2, and an empty point list.
    EXPECT_EQ(extract.cacPartTrianglesHeight(line, points, 1, 1, 0), 0.0);
    EXPECT_EQ(extract.cacPartTrianglesHeight(line, points, 0, 3, 0), 0.0);
    EXPECT_EQ(extract.cacPartTrianglesHeight(line, {}, 0, 1, 0), 0.0);
}

TEST(SkeletonTriangleWidth, SearchFindsFlaggedTrianglesUnderTheLine)
{
    HandTriangulation h;
    auto pair = widthEndPair(h);
    // The probe crosses both triangles of the pair, so clearing this flag shows that the search
    // goes by the flag as well as by position.
    pair.second->setFlag(false);
    TriTopoPolygon* far = h.triangle(h.node(10, 0), h.node(12, 0), h.node(11, 3), true, 0);
    SkeletonTest::OwnedGeometry work(Geometries::GeometryFactory::createLineString());
    auto* line = static_cast<Geometries::LineString*>(work.get());
    SkeletonTest::OwnedGeometry probe(SkeletonTest::makeLine({{1, -0.5}, {1, 2}}));

    SkeletonLineExtract::TriangleList found;
    // A leftover entry that is not under the probe: the single result expected below shows that
    // the search empties the list before filling it.
    found.push_back(far);
    EXPECT_TRUE(searchTrianglesOnLine(line, probe.get(), h.topology(), found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], pair.first);

    // Without a triangulation the search reports failure and still clears the earlier result.
    EXPECT_FALSE(searchTrianglesOnLine(line, probe.get(), nullptr, found));
    EXPECT_TRUE(found.empty());
    SkeletonTest::OwnedGeometry away(SkeletonTest::makeLine({{30, 30}, {31, 31}}));
    EXPECT_FALSE(searchTrianglesOnLine(line, away.get(), h.topology(), found));

    // The work line is reused here, and its former points are replaced, not added to: the count is
    // again 4.
    cacTriangleOutline(far, line);
    ASSERT_EQ(line->getPointsCount(), 4u);
    EXPECT_EQ(line->getPoint(0), line->getPoint(3));
    // Index 2 holds the third corner given to the triangle, its tip.
    EXPECT_EQ(line->getPoint(2), Geometries::Point(11, 3));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
