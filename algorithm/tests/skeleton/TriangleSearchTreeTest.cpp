#include "skeleton/TriangleSearchTree.h"

#include "triangulate/TriangulationTestSupport.h"

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;
using TriTest::Coords;
using TriTest::Owned;
using TriTest::XY;

typedef TriangleSearchTree::Record Record;
const unsigned long long kNone = Delaunay::NO_NEIGHBOR;

Coords coordsOf(const LineString* line)
{
    Coords out;
    for (const auto& p : line->getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

void expectCoords(const Coords& actual, const Coords& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << "vertex " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << "vertex " << i;
    }
}

// ---- A hand-made Y ------------------------------------------------------------------------
//
// Junction triangle J = (0,0), (4,0), (0,4); across each of its sides one
// arm triangle whose apex is placed for the wanted area (integer and half
// coordinates, so areas and their sums are exact and ties are real ties).
// The record lists the upper arm first (the root: its one neighbour is J),
// then J, then the arms across (p0, p2) and (p0, p1). The search only reads
// corners, neighbours and areas, so the arms need not lie side by side.
struct YRecord {
    Record record;
    XY apexUpper, apexA, apexB;
    XY midUpper, midA, midB; // midpoints of J's sides towards each arm
    XY centroid;
};

YRecord yRecord(double upper, double armA, double armB)
{
    YRecord y;
    const XY p0{0, 0}, p1{4, 0}, p2{0, 4};
    y.apexUpper = {2 + upper / 4, 2 + upper / 4};
    y.apexA = {-armA / 2, 2};
    y.apexB = {2, -armB / 2};
    y.midUpper = {2, 2};
    y.midA = {0, 2};
    y.midB = {2, 0};
    y.centroid = {4.0 / 3.0, 4.0 / 3.0};
    // Points: 0 p0, 1 p1, 2 p2, 3 upper apex, 4 apex A, 5 apex B.
    y.record.points = TriTest::points({p0, p1, p2, y.apexUpper, y.apexA, y.apexB});
    // Triangles: 0 upper (1, 2, 3), 1 J (0, 1, 2), 2 arm A (2, 0, 4), 3 arm B (0, 1, 5).
    y.record.triangles.push_back(TriTest::indices({1, 2, 3}));
    y.record.triangles.push_back(TriTest::indices({0, 1, 2}));
    y.record.triangles.push_back(TriTest::indices({2, 0, 4}));
    y.record.triangles.push_back(TriTest::indices({0, 1, 5}));
    y.record.neighbors.push_back(TriTest::indices({kNone, kNone, 1}));
    y.record.neighbors.push_back(TriTest::indices({0, 2, 3}));
    y.record.neighbors.push_back(TriTest::indices({kNone, kNone, 1}));
    y.record.neighbors.push_back(TriTest::indices({kNone, kNone, 1}));
    y.record.triangleCount = 4;
    return y;
}

TEST(TriangleSearchTree, AreaPruningDropsTheSmallestBranch)
{
    // The arm towards the root is the smallest: everything above the
    // junction goes and the line runs through the junction's centroid.
    {
        const YRecord y = yRecord(10, 20, 30);
        EXPECT_EQ(TriangleSearchTree::triangleArea(y.record, 0), 10.0);
        const Owned<LineString> line(TriangleSearchTree::mainPathLine(y.record));
        ASSERT_TRUE(line);
        expectCoords(coordsOf(line.get()), {y.apexA, y.midA, y.centroid, y.midB, y.apexB});
    }
    // A side arm is the smallest: it goes, and the junction contributes its
    // shared-side midpoint only.
    {
        const YRecord y = yRecord(30, 10, 20);
        const Owned<LineString> line(TriangleSearchTree::mainPathLine(y.record));
        ASSERT_TRUE(line);
        expectCoords(coordsOf(line.get()), {y.apexB, y.midB, y.midUpper, y.apexUpper});
    }
    // Two equal smallest arms are both cut.
    {
        const YRecord y = yRecord(20, 10, 10);
        const Owned<LineString> line(TriangleSearchTree::mainPathLine(y.record));
        ASSERT_TRUE(line);
        expectCoords(coordsOf(line.get()), {y.midUpper, y.apexUpper});
    }
    // All three equal: the junction is left alone, a single point: null.
    EXPECT_FALSE(Owned<LineString>(TriangleSearchTree::mainPathLine(yRecord(10, 10, 10).record)));
}

TEST(TriangleSearchTree, GrowthAndAreaSums)
{
    const YRecord y = yRecord(10, 20, 30);
    const SearchTriangleInfo root = TriangleSearchTree::findSearchRoot(y.record);
    EXPECT_EQ(root.triangleIndex, 0u);
    EXPECT_EQ(root.fromIndex, kNone);
    TriangleSearchTree::Tree tree(new TriangleSearchTree::Node(root));
    std::vector<char> visited;
    TriangleSearchTree::growSearchTree(tree.root, y.record, visited);
    // A root with one child keeps child count 0; the junction has 2.
    EXPECT_EQ(tree.root->value.childCount, 0);
    const TriangleSearchTree::Node* junction = tree.root->left;
    ASSERT_NE(junction, nullptr);
    EXPECT_EQ(junction->value.childCount, 2);
    ASSERT_NE(junction->left, nullptr);
    ASSERT_NE(junction->right, nullptr);
    EXPECT_EQ(junction->left->value.triangleIndex, 2u);
    EXPECT_EQ(junction->right->value.triangleIndex, 3u);
    EXPECT_NEAR(TriangleSearchTree::sumSearchSubtreeArea(junction->left), 20.0, 1e-9);
    EXPECT_NEAR(TriangleSearchTree::sumSearchUpperArea(junction), 10.0, 1e-9);
    EXPECT_NEAR(TriangleSearchTree::sumSearchUpperArea(junction->left),
                10.0 + 30.0 + TriangleSearchTree::triangleArea(y.record, 1), 1e-9);

    // Origin lines: the root's line to the junction, then the right branch
    // before the left one.
    const Owned<MultiLineString> lines(TriangleSearchTree::originLines(y.record));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->getCount(), 3u);
    expectCoords(coordsOf(lines->getLineString(0)), {y.apexUpper, y.midUpper, y.centroid});
    expectCoords(coordsOf(lines->getLineString(1)), {y.centroid, y.midB, y.apexB});
    expectCoords(coordsOf(lines->getLineString(2)), {y.centroid, y.midA, y.apexA});
}

// ---- Real triangulations --------------------------------------------------------------------

const Record& triangulate(Delaunay& delaunay, const Geometries::Polygon* polygon, bool holes,
                          Delaunay::DelaunayType type = Delaunay::DelaunayType_Constrained)
{
    delaunay.addGeometry(polygon, -1.0, true, holes);
    delaunay.buildDelaunayTriangulation(type);
    return *delaunay.getDelaunayTriangulation();
}

TEST(TriangleSearchTree, CorridorGivesOneLineEitherWay)
{
    // Six vertices, four triangles in a row.
    const auto corridor = TriTest::polygon({{0, 0}, {3, -1}, {6, -1}, {9, 0}, {6, 1}, {3, 1}, {0, 0}});
    Delaunay delaunay;
    const Record& record = triangulate(delaunay, corridor.get(), true);
    ASSERT_EQ(record.triangleCount, 4);
    const Owned<LineString> main(TriangleSearchTree::mainPathLine(record));
    ASSERT_TRUE(main);
    const Coords points = coordsOf(main.get());
    ASSERT_EQ(points.size(), 5u);
    // From one end apex to the other through the three shared sides.
    const bool forward = points.front() == XY(9, 0);
    EXPECT_EQ(forward ? points.back() : points.front(), XY(0, 0));
    EXPECT_EQ(forward ? points.front() : points.back(), XY(9, 0));

    const Owned<MultiLineString> origin(TriangleSearchTree::originLines(record));
    ASSERT_TRUE(origin);
    ASSERT_EQ(origin->getCount(), 1u);
    Coords reversed = coordsOf(origin->getLineString(0));
    std::reverse(reversed.begin(), reversed.end());
    expectCoords(reversed, points);

    // The polygon forms give the same lines.
    const Owned<LineString> viaPolygon(PolygonSkeletonExtractor::extractMainSkeletonLine(corridor.get(), true));
    ASSERT_TRUE(viaPolygon);
    expectCoords(coordsOf(viaPolygon.get()), points);
    const Owned<MultiLineString> originViaPolygon(
        PolygonSkeletonExtractor::extractSkeletonLinesOrigin(corridor.get(), true));
    ASSERT_TRUE(originViaPolygon);
    EXPECT_EQ(originViaPolygon->getCount(), 1u);
}

TEST(TriangleSearchTree, RingAroundAHoleIsCutWhereTheWalkMeetsItself)
{
    const auto ring = TriTest::polygon(TriTest::square(0, 0, 10), {TriTest::square(3, 3, 4)});
    Delaunay delaunay;
    const Record& record = triangulate(delaunay, ring.get(), true);
    ASSERT_GE(record.triangleCount, 8);
    const SearchTriangleInfo root = TriangleSearchTree::findSearchRoot(record);
    EXPECT_EQ(root.triangleIndex, 0u);
    EXPECT_EQ(root.fromIndex, 0u);
    EXPECT_EQ(root.area, 0.0);

    // The tree spans every triangle once.
    TriangleSearchTree::Tree tree(new TriangleSearchTree::Node(root));
    std::vector<char> visited;
    TriangleSearchTree::growSearchTree(tree.root, record, visited);
    std::vector<int> seen(static_cast<std::size_t>(record.triangleCount), 0);
    std::vector<const TriangleSearchTree::Node*> stack{tree.root};
    while (!stack.empty()) {
        const TriangleSearchTree::Node* node = stack.back();
        stack.pop_back();
        ++seen[node->value.triangleIndex];
        for (const TriangleSearchTree::Node* child : {node->left, node->right})
            if (child != nullptr)
                stack.push_back(child);
    }
    for (int count : seen)
        EXPECT_EQ(count, 1);

    const Owned<LineString> main(TriangleSearchTree::mainPathLine(record));
    ASSERT_TRUE(main);
    EXPECT_GE(main->getPointsCount(), 2u);
    for (const auto& p : main->getPoints())
        EXPECT_TRUE(ring->containPoint(p) || ring->containNode(p));
}

TEST(TriangleSearchTree, TooFewTrianglesAndSpecialShapes)
{
    Record single;
    single.points = TriTest::points({{0, 0}, {1, 0}, {0, 1}});
    single.triangles.push_back(TriTest::indices({0, 1, 2}));
    single.neighbors.push_back(TriTest::indices({kNone, kNone, kNone}));
    single.triangleCount = 1;
    EXPECT_FALSE(Owned<LineString>(TriangleSearchTree::mainPathLine(single)));
    EXPECT_FALSE(Owned<MultiLineString>(TriangleSearchTree::originLines(single)));
    const Owned<MultiLineString> none(Geometries::GeometryFactory::createMultiLineString());
    EXPECT_FALSE(TriangleSearchTree::voronoiLines(single, none.get()));

    // A triangle polygon takes its special line, not circumcentres.
    const auto triangle = TriTest::polygon({{0, 0}, {4, 0}, {0, 3}, {0, 0}});
    const Owned<MultiLineString> voronoi(PolygonSkeletonExtractor::extractSkeletonLinesByVoronoi(triangle.get(), false));
    ASSERT_TRUE(voronoi);
    ASSERT_EQ(voronoi->getCount(), 1u);
    const Owned<MultiLineString> special(PolygonSkeletonExtractor::extractSpecialPolygonSkeletionLine(triangle.get()));
    ASSERT_TRUE(special);
    expectCoords(coordsOf(voronoi->getLineString(0)), coordsOf(special->getLineString(0)));
    EXPECT_FALSE(Owned<MultiLineString>(PolygonSkeletonExtractor::extractSkeletonLinesByVoronoi(static_cast<const Geometries::Polygon*>(nullptr), true)));
    EXPECT_FALSE(Owned<LineString>(PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometries::Polygon*>(nullptr), true)));
}

TEST(TriangleSearchTree, CircumcentresAndVoronoiLines)
{
    const Point c = TriangleSearchTree::circumcentre(Point(0, 0), Point(2, 0), Point(0, 2));
    EXPECT_NEAR(c.getX(), 1.0, 1e-12);
    EXPECT_NEAR(c.getY(), 1.0, 1e-12);
    // Collinear corners have no circumcentre: the centroid stands in, so no
    // line gets a point at infinity.
    const Point flat = TriangleSearchTree::circumcentre(Point(0, 0), Point(1, 0), Point(3, 0));
    EXPECT_NEAR(flat.getX(), 4.0 / 3.0, 1e-12);
    EXPECT_EQ(flat.getY(), 0.0);

    // An L-shaped polygon: conforming triangles, lines of finite points.
    const auto l = TriTest::polygon({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}, {0, 0}});
    const Owned<MultiLineString> lines(PolygonSkeletonExtractor::extractSkeletonLinesByVoronoi(l.get(), true));
    ASSERT_TRUE(lines);
    ASSERT_GE(lines->getCount(), 1u);
    for (std::uint64_t i = 0; i < lines->getCount(); ++i)
        for (const auto& p : lines->getLineString(i)->getPoints())
            EXPECT_TRUE(std::isfinite(p.getX()) && std::isfinite(p.getY()));
}

TEST(TriangleSearchTree, LongCorridorStaysFast)
{
    // A wavy corridor of 20,000 vertices: the main line spans its length.
    const int n = 10000;
    Coords exterior;
    for (int i = 0; i < n; ++i)
        exterior.emplace_back(i, std::sin(i * 0.01) * 50.0 + ((i % 7) == 0 ? 0.3 : 0.0));
    for (int i = n - 1; i >= 0; --i)
        exterior.emplace_back(i, std::sin(i * 0.01) * 50.0 + 3.0 - ((i % 5) == 0 ? 0.4 : 0.0));
    exterior.push_back(exterior.front());
    const auto corridor = TriTest::polygon(exterior);
    const auto start = std::chrono::steady_clock::now();
    const Owned<LineString> main(PolygonSkeletonExtractor::extractMainSkeletonLine(corridor.get(), true));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(main);
    const double span = std::fabs(main->getEnd().getX() - main->getStart().getX());
    EXPECT_GT(span, 0.9 * n);
    EXPECT_LT(seconds, 10.0);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
