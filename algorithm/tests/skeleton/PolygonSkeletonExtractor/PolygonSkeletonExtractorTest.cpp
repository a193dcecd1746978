// Skeleton lines of polygons and rings over a triangle topology, the
// triangle and near-rectangle shortcuts and the dispatch over geometry types.

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include "skeleton/SkeletonTestShapes.h"
#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::MultiLineString;
using Geometries::Point;
using Geometries::Polygon;
using SkeletonTest::Coords;
using SkeletonTest::expectPoints;
using SkeletonTest::pt;
using TriTest::Owned;

// The corners lie about 4.1, 2.8 and 2.2 from the centroid, in the order (6, 0), (0, 3), (0, 0).
// The expected line joins the two farthest through the centroid and drops the nearest, so the
// right-angled corner does not appear in it.
const Coords kTriangle = {{0, 0}, {6, 0}, {0, 3}, {0, 0}};
// Corners ordered by distance from the centroid (2, 1): (6, 0), (0, 3), (0, 0).
const Coords kTriangleLine = {{6, 0}, {2, 1}, {0, 3}};

// Views a result as a line without taking ownership, so the owner of g must outlive the returned
// pointer. Rings are let through as well as plain lines; null and other types give nullptr. The
// type has to be tested first because static_cast checks nothing at run time.
const LineString* asLine(const Geometry* g)
{
    if (g == nullptr || (g->getGeometryType() != Geometries::GeometryType_LineString &&
                         g->getGeometryType() != Geometries::GeometryType_LinearRing))
        return nullptr;
    return static_cast<const LineString*>(g);
}

// Runs the same triangle through five entry points and expects the same three points in the same
// order from each, so a shortcut missing from one of them shows up as a different line.
TEST(PolygonSkeletonExtractorTest, TriangleGivesTheLineThroughItsCentroidFromEveryPolygonOperation)
{
    Owned<Polygon> triangle = TriTest::polygon(kTriangle);
    Owned<LineString> special(PolygonSkeletonExtractor::extractSpecialPolygonMainSkeletionLine(triangle.get()));
    expectPoints(special.get(), kTriangleLine);
    Owned<Geometry> main2(PolygonSkeletonExtractor::extractMainSkeletonLine2(triangle.get()));
    expectPoints(asLine(main2.get()), kTriangleLine);
    // The cast selects the overload for a general Geometry, which has to find out the type itself;
    // a Polygon pointer could select another form.
    Owned<Geometry> main(PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometry*>(triangle.get())));
    expectPoints(asLine(main.get()), kTriangleLine);
    Owned<MultiLineString> all(PolygonSkeletonExtractor::extractSkeletonLines2(triangle.get()));
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->getCount(), 1u);
    expectPoints(all->getLineString(0), kTriangleLine);
    Owned<MultiLineString> voronoi(PolygonSkeletonExtractor::extractSkeletonLinesByVoronoi(triangle.get(), true));
    ASSERT_NE(voronoi, nullptr);
    ASSERT_EQ(voronoi->getCount(), 1u);
    expectPoints(voronoi->getLineString(0), kTriangleLine);

    // With a hole the triangle is no special shape.
    Owned<Polygon> holed = TriTest::polygon({{0, 0}, {12, 0}, {0, 12}, {0, 0}}, {TriTest::square(2, 2, 1)});
    // The hole, 1 x 1 at (2, 2), lies well inside the triangle. Both shortcut functions must
    // answer nullptr, which tells a caller that the shape needs the general method.
    EXPECT_EQ(PolygonSkeletonExtractor::extractSpecialPolygonMainSkeletionLine(holed.get()), nullptr);
    EXPECT_EQ(PolygonSkeletonExtractor::extractSpecialPolygonSkeletionLine(holed.get()), nullptr);
}

TEST(PolygonSkeletonExtractorTest, RectanglesJoinTheMidpointsOfTheirShortSides)
{
    struct Case {
        const char* name;
        Coords ring;
        Coords line;
    };
    // With corners p0 to p3 in ring order, the first case joins the midpoints of p1 p2 and p3 p0,
    // the second those of p0 p1 and p2 p3. In the square all sides are equal and the tie goes to
    // p1 p2 and p3 p0, giving (4, 2) to (0, 2).
    const std::vector<Case> cases = {
        {"10 x 2", {{0, 0}, {10, 0}, {10, 2}, {0, 2}, {0, 0}}, {{10, 1}, {0, 1}}},
        {"2 x 10", {{0, 0}, {2, 0}, {2, 10}, {0, 10}, {0, 0}}, {{1, 0}, {1, 10}}},
        {"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, {{4, 2}, {0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<Polygon> rectangle = TriTest::polygon(c.ring);
        // The general call and the direct shortcut below must agree, in the order of the points
        // too.
        Owned<Geometry> main(PolygonSkeletonExtractor::extractMainSkeletonLine2(rectangle.get()));
        expectPoints(asLine(main.get()), c.line);
        Owned<MultiLineString> lines(PolygonSkeletonExtractor::extractSpecialPolygonSkeletionLine(rectangle.get()));
        ASSERT_NE(lines, nullptr);
        ASSERT_EQ(lines->getCount(), 1u);
        expectPoints(lines->getLineString(0), c.line);
    }
}

TEST(PolygonSkeletonExtractorTest, NearRectanglesAreShortcutOnlyWithinFiveDegrees)
{
    struct Case {
        double cornerAtP1;
        double cornerAtP3;
        bool special;
    };
    // What counts is how far a corner is from 90 degrees. 86 and 92 are off by 4 and 2, 94 and 87
    // by 4 and 3, so both pass. The last two cases have one corner off by 6 and the other exact: a
    // single corner out of range is enough, be it at p1 or at p3.
    const Case cases[] = {{86, 92, true}, {94, 87, true}, {84, 90, false}, {90, 96, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cornerAtP1) + " / " + std::to_string(c.cornerAtP3));
        const Coords ring = SkeletonTest::quadWithCorners(c.cornerAtP1, c.cornerAtP3);
        Owned<Polygon> quad = TriTest::polygon(ring);
        Owned<LineString> special(PolygonSkeletonExtractor::extractSpecialPolygonMainSkeletionLine(quad.get()));
        Owned<Geometry> main(PolygonSkeletonExtractor::extractMainSkeletonLine2(quad.get()));
        const LineString* line = asLine(main.get());
        // Needed in both branches: a quadrilateral refused by the shortcut must still get a line
        // from the triangulation.
        ASSERT_NE(line, nullptr);
        if (c.special) {
            ASSERT_NE(special, nullptr);
            // The midpoints of the short sides p1 p2 and p3 p0.
            expectPoints(line, {{(ring[1].first + ring[2].first) / 2, (ring[1].second + ring[2].second) / 2},
                                {(ring[3].first + ring[0].first) / 2, (ring[3].second + ring[0].second) / 2}});
        } else {
            // The null result shows that the shortcut was refused, and the point count shows which
            // method drew the line instead: the shortcut gives two points, the triangulation
            // three.
            EXPECT_EQ(special, nullptr);
            // Two triangles: apex, the shared side's midpoint, apex.
            EXPECT_EQ(line->getPointsCount(), 3u);
        }
    }
}

// The same rectangle gives two points as a main line and three when all lines are asked for, so
// the point count tells the two methods apart.
TEST(PolygonSkeletonExtractorTest, RingsAreShortcutForTheMainLineButTriangulatedForAllLines)
{
    Owned<LinearRing> rectangle = TriTest::ring({{0, 0}, {10, 0}, {10, 2}, {0, 2}, {0, 0}});
    Owned<Geometry> main(PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometry*>(rectangle.get())));
    expectPoints(asLine(main.get()), {{10, 1}, {0, 1}});
    Owned<MultiLineString> all(PolygonSkeletonExtractor::extractSkeletonLines(static_cast<const Geometry*>(rectangle.get())));
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->getCount(), 1u);
    // Two triangles share one diagonal of the rectangle, so the line runs from a corner through
    // (5, 1) to the opposite corner. Both diagonals have that midpoint, but the corners depend on
    // the one chosen, which is why only the number of points is checked.
    EXPECT_EQ(all->getLineString(0)->getPointsCount(), 3u);

    Owned<LinearRing> triangle = TriTest::ring(kTriangle);
    Owned<Geometry> triangleMain(PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometry*>(triangle.get())));
    expectPoints(asLine(triangleMain.get()), kTriangleLine);
    // Unlike the call for all lines above, the Voronoi form does take the shortcut for a ring: a
    // triangle gives its centroid line.
    Owned<MultiLineString> triangleVoronoi(
        PolygonSkeletonExtractor::extractSkeletonLinesByVoronoi(static_cast<const Geometry*>(triangle.get())));
    ASSERT_NE(triangleVoronoi, nullptr);
    ASSERT_EQ(triangleVoronoi->getCount(), 1u);
    expectPoints(triangleVoronoi->getLineString(0), kTriangleLine);
    // Closed but with only two distinct corners, so it encloses no area and gives no line.
    Owned<LinearRing> tooShort = TriTest::ring({{0, 0}, {1, 0}, {0, 0}});
    EXPECT_EQ(PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometry*>(tooShort.get())), nullptr);
}

TEST(PolygonSkeletonExtractorTest, CorridorMainLineRunsThroughEverySharedSide)
{
    // Bottom (0,0) .. (6,0), top (1,1) .. (5,1): a strip of five triangles.
    Owned<Polygon> corridor = TriTest::polygon(SkeletonTest::zigzagCorridor(4));
    Owned<Geometry> main(PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometry*>(corridor.get())));
    const LineString* line = asLine(main.get());
    ASSERT_NE(line, nullptr);
    // The two end corners and the midpoints of the four shared sides, written from left to right.
    Coords expected = {{0, 0}, {1.5, 0.5}, {2.5, 0.5}, {3.5, 0.5}, {4.5, 0.5}, {6, 0}};
    // The line may begin at either end. If it does not start at (0, 0), the expected list is
    // turned round, and a line starting anywhere but (6, 0) then fails at its first point.
    if (line->getStart() != Point(0, 0))
        expected.assign(expected.rbegin(), expected.rend());
    expectPoints(line, expected);
    // The same line from the topology road with all lines.
    Owned<MultiLineString> all(PolygonSkeletonExtractor::extractSkeletonLines2(corridor.get()));
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->getCount(), 1u);
    // Two end corners plus four midpoints. The direction is left open here, so only the number is
    // compared.
    EXPECT_EQ(all->getLineString(0)->getPointsCount(), 6u);
}

// The main line keeps the two larger arms, whichever arm holds the tree's
// root: arms rotated through the three sides.
TEST(PolygonSkeletonExtractorTest, ThreeArmedAreaLosesItsSmallestArm)
{
    // Each row moves the three sizes on by one place, so each arm position holds the smallest, the
    // middle and the largest size once. A result that depended on the position of an arm instead
    // of its size would fail in some row.
    const double arms[3][3] = {{10, 20, 30}, {20, 30, 10}, {30, 10, 20}};
    for (const auto& a : arms) {
        SCOPED_TRACE(std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(a[2]));
        const SkeletonTest::ThreeArms shape = SkeletonTest::threeArms(a[0], a[1], a[2]);
        Owned<Polygon> polygon = TriTest::polygon(shape.ring);
        // Trimmed triangle tree, and the area-pruned search tree.
        Owned<Geometry> trimmed(PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometry*>(polygon.get())));
        // The second way to the main line, through the Polygon overload. Both results go through
        // the same checks below, but they are not compared with each other, so their vertices may
        // differ.
        Owned<Geometry> searched(PolygonSkeletonExtractor::extractMainSkeletonLine(polygon.get(), true));
        for (const Geometry* g : {trimmed.get(), searched.get()}) {
            const LineString* line = asLine(g);
            ASSERT_NE(line, nullptr);
            for (int i = 0; i < 3; ++i) {
                // Distance from the tip of the arm to the nearest place on the line: small if the
                // line runs out to the tip, about the size of the arm if the arm was dropped.
                const double reach = SkeletonTest::distanceToLine(pt(shape.tips[i]), *line);
                // An exact comparison of doubles is sound here, because the value is copied
                // unchanged from the table above.
                if (a[i] == 10)
                    EXPECT_GT(reach, 8.0) << "arm " << i << " of area 10 kept";
                else
                    EXPECT_LT(reach, 1.0) << "arm " << i << " of area " << a[i] << " lost";
            }
            // Both kept arms must be joined through the junction, not by a line that passes it at
            // a distance.
            EXPECT_LT(SkeletonTest::distanceToLine(pt(shape.centre), *line), 1.0);
        }
    }
}

// Where the trimmed tree's root ends up at the junction its main lines come
// as two pieces from the junction; the main line joins them whole.
TEST(PolygonSkeletonExtractorTest, MainLineOfATopologyJoinsItsPieces)
{
    const double arms[3][3] = {{10, 20, 30}, {20, 30, 10}, {30, 10, 20}};
    for (const auto& a : arms) {
        const SkeletonTest::ThreeArms shape = SkeletonTest::threeArms(a[0], a[1], a[2]);
        Owned<Polygon> polygon = TriTest::polygon(shape.ring);
        // Declared inside the loop so that each arrangement starts from newly built triangles;
        // both extractions below pass false and then work on this same topology one after the
        // other.
        DelaunayTopology topology;
        topology.addGeometry(polygon.get(), -1.0, true, false);
        topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
        Owned<MultiLineString> pieces(PolygonSkeletonExtractor::extractMainSkeletonLines(&topology, false, false));
        ASSERT_NE(pieces, nullptr);
        double total = 0.0;
        for (std::uint64_t i = 0; i < pieces->getCount(); ++i)
            total += pieces->getLineString(i)->getLength();
        // Joining must neither lose nor double a stretch, so the joined length equals the sum over
        // the pieces. The tolerance only absorbs rounding from adding in another order.
        Owned<LineString> main(PolygonSkeletonExtractor::extractMainSkeletonLine(&topology, false));
        ASSERT_NE(main, nullptr);
        EXPECT_NEAR(main->getLength(), total, 1e-9);
        // The joined line runs from one arm to another and must stay open.
        EXPECT_FALSE(main->isClosed());
    }
}

TEST(PolygonSkeletonExtractorTest, PolygonWithOneIslandGivesAClosedRingAroundIt)
{
    struct Case {
        const char* name;
        Coords outer;
        Coords hole;
        Point inHole;
    };
    // Both holes span 4 to 6 in x and y, with (5, 5) in the middle. In the long frame the hole
    // sits near the left end and leaves 24 units free on its right, so the closed ring has to be
    // picked out from lines that lead away from it.
    const std::vector<Case> cases = {
        {"square frame", TriTest::square(0, 0, 10), TriTest::square(4, 4, 2), Point(5, 5)},
        // The skeleton has spurs towards both short ends.
        {"long frame", {{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}}, TriTest::square(4, 4, 2), Point(5, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<Polygon> polygon = TriTest::polygon(c.outer, {c.hole});
        Owned<Geometry> loop(PolygonSkeletonExtractor::extractMainSkeletonHasIsland(polygon.get()));
        ASSERT_NE(loop, nullptr);
        // Checked before the cast below, which relies on it. A plain line would mean that no loop
        // was closed.
        ASSERT_EQ(loop->getGeometryType(), Geometries::GeometryType_LinearRing);
        const LinearRing* ring = static_cast<const LinearRing*>(loop.get());
        // Four is the least for a closed ring: three distinct points and the repeated first one.
        ASSERT_GE(ring->getPointsCount(), 4u);
        EXPECT_EQ(ring->getStart(), ring->getEnd());
        // Shows that the ring goes round the hole. A closed ring lying wholly to one side of it
        // would pass the other checks but not this one.
        EXPECT_TRUE(ring->containPoint(c.inHole));
        for (const Point& p : ring->getPoints()) {
            EXPECT_TRUE(polygon->containPoint(p)) << p.getX() << " " << p.getY();
            // The hole reaches 1 from its centre to the middle of each side, so the strict
            // comparison also refuses a vertex at the midpoint of a hole side, which is exactly 1
            // away.
            EXPECT_GT(SkeletonTest::distance(p, c.inHole), 1.0);
        }
    }

    // Without holes the plain main line is given.
    Owned<Polygon> rectangle = TriTest::polygon({{0, 0}, {10, 0}, {10, 2}, {0, 2}, {0, 0}});
    // The function's return type is the general Geometry because the result differs: a ring for a
    // polygon with an island, an open line here.
    Owned<Geometry> main(PolygonSkeletonExtractor::extractMainSkeletonHasIsland(rectangle.get()));
    expectPoints(asLine(main.get()), {{10, 1}, {0, 1}});
}

TEST(PolygonSkeletonExtractorTest, TopologyFormsLeaveTheCallersFlagsWhenAskedTo)
{
    const SkeletonTest::ThreeArms shape = SkeletonTest::threeArms(10, 20, 30);
    Owned<Polygon> polygon = TriTest::polygon(shape.ring);
    DelaunayTopology topology;
    topology.addGeometry(polygon.get(), -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    // Unflag one arm tip so that the flags are not uniform.
    topology.getTriTopoPolygon(0)->setFlag(false);
    AlgorithmVectorT<char> before;
    topology.memoryTriangleFlag(before);

    // The three extractions run one after another on the same topology, each with true as the
    // argument after it, and the flags are compared once at the end.
    Owned<MultiLineString> mains(PolygonSkeletonExtractor::extractMainSkeletonLines(&topology, true, true));
    ASSERT_NE(mains, nullptr);
    Owned<LineString> main(PolygonSkeletonExtractor::extractMainSkeletonLine(&topology, true));
    ASSERT_NE(main, nullptr);
    Owned<MultiLineString> all(PolygonSkeletonExtractor::extractSkeletonLines(&topology, true, false));
    ASSERT_NE(all, nullptr);

    AlgorithmVectorT<char> after;
    topology.memoryTriangleFlag(after);
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "triangle " << i;

    // A bare nullptr would fit several pointer overloads, so the cast names the topology form.
    EXPECT_EQ(PolygonSkeletonExtractor::extractSkeletonLines(static_cast<DelaunayTopology*>(nullptr), true, true),
              nullptr);
    EXPECT_EQ(PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<DelaunayTopology*>(nullptr), true),
              nullptr);
}

TEST(PolygonSkeletonExtractorTest, WeightedFormsWithoutWeightsMatchThePlainLines)
{
    Owned<Polygon> corridor = TriTest::polygon(SkeletonTest::zigzagCorridor(5));
    // Both lists stay empty on purpose of the test: without labels and weights the weighted form
    // has to fall back to the plain result.
    AlgorithmVectorT<double> labels;
    AlgorithmVectorT<double> weights;
    Owned<MultiLineString> plain(PolygonSkeletonExtractor::extractSkeletonLines(static_cast<const Geometry*>(corridor.get())));
    Owned<MultiLineString> weighted(
        PolygonSkeletonExtractor::extractSkeletonLines(static_cast<const Geometry*>(corridor.get()), labels, weights));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(weighted, nullptr);
    // The number of lines is checked first, as the loop uses one index for both results.
    ASSERT_EQ(plain->getCount(), weighted->getCount());
    for (std::uint64_t i = 0; i < plain->getCount(); ++i) {
        // The plain line is turned into a coordinate list because expectPoints takes its expected
        // points in that form. The comparison is by position, so order and direction of the points
        // must match as well.
        Coords expected;
        for (const Point& p : plain->getLineString(i)->getPoints())
            expected.push_back({p.getX(), p.getY()});
        expectPoints(weighted->getLineString(i), expected);
    }
}

TEST(PolygonSkeletonExtractorTest, CollectionsGatherTheLinesOfTheirMembers)
{
    // Held by a plain pointer while it is being filled; release() hands each polygon over to it,
    // and from the Owned below on the collection is freed automatically.
    Geometries::MultiPolygon* parts = GeometryFactory::createMultiPolygon();
    parts->addPolygon(TriTest::polygon({{0, 0}, {10, 0}, {10, 2}, {0, 2}, {0, 0}}).release(), true);
    // Three ring points: no special shape and no triangle, so no line.
    parts->addPolygon(TriTest::polygon({{20, 0}, {21, 1}, {20, 0}}).release(), true);
    parts->addPolygon(TriTest::polygon(kTriangle).release(), true);
    Owned<Geometry> multi(parts);

    Owned<Geometry> mains(PolygonSkeletonExtractor::extractMainSkeletonLine(multi.get()));
    ASSERT_NE(mains, nullptr);
    ASSERT_EQ(mains->getGeometryType(), Geometries::GeometryType_MultiLineString);
    const MultiLineString* mainLines = static_cast<const MultiLineString*>(mains.get());
    // Three members but two lines: the member without a line leaves no empty entry, and the
    // remaining lines keep the order of the members, rectangle first and then triangle.
    ASSERT_EQ(mainLines->getCount(), 2u);
    expectPoints(mainLines->getLineString(0), {{10, 1}, {0, 1}});
    expectPoints(mainLines->getLineString(1), kTriangleLine);

    Owned<MultiLineString> all(PolygonSkeletonExtractor::extractSkeletonLines(multi.get()));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->getCount(), 2u);

    Geometries::GeometryCollection* mixed = GeometryFactory::createGeometryCollection();
    // A clone goes in because multi still owns the original; adding that one would give it two
    // owners.
    mixed->addGeometry(multi->clone(), true);
    mixed->addGeometry(GeometryFactory::createPoint(1, 1), true);
    mixed->addGeometry(TriTest::ring(kTriangle).release(), true);
    Owned<Geometry> collection(mixed);
    Owned<Geometry> collected(PolygonSkeletonExtractor::extractMainSkeletonLine(collection.get()));
    ASSERT_NE(collected, nullptr);
    // Two lines from the nested collection, none from the point and one from the triangular ring.
    // They come back in one flat list, not nested like the input.
    EXPECT_EQ(static_cast<const MultiLineString*>(collected.get())->getCount(), 3u);

    // Nothing to draw for points or null; an empty collection stays empty.
    Owned<Geometry> point(GeometryFactory::createPoint(1, 1));
    // A type that has no skeleton and a null argument give nullptr, while the empty collection
    // below gives a result object with no lines, so callers must be ready for both.
    EXPECT_EQ(PolygonSkeletonExtractor::extractMainSkeletonLine(point.get()), nullptr);
    EXPECT_EQ(PolygonSkeletonExtractor::extractSkeletonLines(static_cast<const Geometry*>(nullptr)), nullptr);
    Owned<Geometry> empty(GeometryFactory::createMultiPolygon());
    Owned<MultiLineString> none(PolygonSkeletonExtractor::extractSkeletonLines(empty.get()));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getCount(), 0u);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
