/*
 * Checks GeometryAlgo's results on small shapes whose answers can be worked out by hand, and
 * compares IntersectionMatrix with the predicates GeometryAlgo offers. Operands are built by
 * helpers or parsed from WKT, passed as raw pointers, and held by owning pointers so that a failed
 * assertion does not leak them. Several tests fix what a missing operand means, where null and a
 * geometry GEOS cannot represent are treated alike. Returned text is freed through GeometryAlgo,
 * and normalization is the one operation here that replaces its caller's pointer.
 */
#include "GeosBridgeTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/IntersectionMatrix.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/PointZ.h>
#include <Geometries/PolygonZ.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace Vel::Geometries;
using Vel::GeosBridge::GeometryAlgo;
using Vel::GeosBridge::IntersectionMatrix;
using namespace GeosBridgeTest;

namespace {

PolygonZ* makeSquareZ(double x, double y, double size)
{
    LinearRingZ* ring = GeometryFactory::createLinearRingZ();
    // The first corner is repeated because a ring has to be closed, which makes five vertices. The
    // constant z of 7 plays no part in the planar results expected from these squares.
    const XY corners[] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    for (const XY& c : corners)
        ring->appendPoint(c.first, c.second, 7.0);
    return GeometryFactory::createPolygonZ(ring, true);
}

std::uint64_t exteriorVertexCount(const Geometry* geometry)
{
    // The type check guards the cast below. Answering 0 makes a null or unexpected result fail the
    // vertex count comparison instead of crashing the test.
    if (geometry == nullptr || geometry->getGeometryType() != GeometryType_Polygon)
        return 0;
    return static_cast<const Polygon*>(geometry)->getExteriorRing()->getPointsCount();
}

} // namespace

TEST(GeometryAlgoTest, PredicatesWithAMissingSideAreFalse)
{
    Owned<Polygon> square(makeSquare(0, 0, 10));
    EXPECT_FALSE(GeometryAlgo::intersects(square.get(), nullptr));
    // With a side missing, disjoint is false just as intersects is, so here one is not the
    // negation of the other.
    EXPECT_FALSE(GeometryAlgo::disjoint(square.get(), nullptr));
    EXPECT_FALSE(GeometryAlgo::equals(nullptr, square.get()));
    EXPECT_FALSE(GeometryAlgo::contains(nullptr, Envelope(0, 0, 1, 1)));
    EXPECT_EQ(GeometryAlgo::relate(square.get(), nullptr), nullptr);
    EXPECT_EQ(GeometryAlgo::relatePattern(square.get(), square.get(), nullptr), 0);
    // A line of one vertex has no GEOS form, so it counts as a missing side and even the
    // all-wildcard pattern answers 0. The integer results are 1 for a match, 0 for none and 2 for
    // an error.
    Owned<LineString> oneVertex(makeLine({{1, 1}}));
    EXPECT_EQ(GeometryAlgo::relatePattern(oneVertex.get(), square.get(), "*********"), 0);
    EXPECT_EQ(GeometryAlgo::relatePattern(square.get(), square.get(), "*********"), 1);
    EXPECT_EQ(GeometryAlgo::relatePattern(square.get(), square.get(), "**"), 2);  // GEOS refuses the pattern
    // Symbol by symbol, 2, 1, 2, 1, 2 meet the T positions and each F meets an F. The next pattern
    // fails at once because its first symbol wants F where the matrix has 2.
    EXPECT_EQ(GeometryAlgo::relatePatternMatch("2FF1FF212", "TFFTFFTTT"), 1);
    EXPECT_EQ(GeometryAlgo::relatePatternMatch("2FF1FF212", "FFFTFFTTT"), 0);
    EXPECT_EQ(GeometryAlgo::relatePatternMatch(nullptr, "FFFTFFTTT"), 2);
}

TEST(GeometryAlgoTest, EnvelopePredicates)
{
    Owned<Polygon> square(makeSquare(0, 0, 10));
    // Both argument orders are tried, since the envelope may be either side. The square spans 0 to
    // 10, so an envelope starting at 9 shares the corner from 9 to 10, and one starting at 11
    // shares nothing.
    EXPECT_TRUE(GeometryAlgo::contains(square.get(), Envelope(1, 1, 2, 2)));
    EXPECT_FALSE(GeometryAlgo::contains(Envelope(1, 1, 2, 2), square.get()));
    EXPECT_TRUE(GeometryAlgo::contains(Envelope(-1, -1, 11, 11), square.get()));
    EXPECT_TRUE(GeometryAlgo::intersects(square.get(), Envelope(9, 9, 20, 20)));
    EXPECT_TRUE(GeometryAlgo::intersects(Envelope(9, 9, 20, 20), square.get()));
    EXPECT_FALSE(GeometryAlgo::intersects(square.get(), Envelope(11, 11, 20, 20)));
    // An empty envelope (min at +DBL_MAX, max at -DBL_MAX) covers no point;
    // read as a rectangle it would span the whole plane.
    EXPECT_FALSE(GeometryAlgo::intersects(square.get(), Envelope()));
    EXPECT_FALSE(GeometryAlgo::contains(Envelope(), square.get()));
}

TEST(GeometryAlgoTest, OneSidedSetOperationsAnswerCopies)
{
    // The rows treat a missing operand as an empty set: union and symmetric difference give the
    // other side, difference gives its left side, and intersection gives null. The one-vertex line
    // must behave exactly like null.
    Owned<Polygon> square(makeSquare(0, 0, 10));
    Owned<LineString> oneVertex(makeLine({{1, 1}}));
    const Geometry* sq = square.get();
    const Geometry* bad = oneVertex.get();

    struct Case {
        const char* name;
        // One signature for all four operations lets a single loop run the whole table.
        Geometry* (*operation)(const Geometry*, const Geometry*);
        const Geometry* a;
        const Geometry* b;
        const Geometry* copied;  // null: the result must be null
    };
    const Case cases[] = {
        {"Union(sq, null)", &GeometryAlgo::Union, sq, nullptr, sq},
        {"Union(null, sq)", &GeometryAlgo::Union, nullptr, sq, sq},
        {"Union(null, null)", &GeometryAlgo::Union, nullptr, nullptr, nullptr},
        {"Union(sq, 1-vertex line)", &GeometryAlgo::Union, sq, bad, sq},
        {"Union(1-vertex line, sq)", &GeometryAlgo::Union, bad, sq, sq},
        {"Union(bad, bad)", &GeometryAlgo::Union, bad, bad, nullptr},
        {"symDifference(null, sq)", &GeometryAlgo::symDifference, nullptr, sq, sq},
        {"symDifference(sq, bad)", &GeometryAlgo::symDifference, sq, bad, sq},
        {"difference(null, sq)", &GeometryAlgo::difference, nullptr, sq, nullptr},
        {"difference(sq, null)", &GeometryAlgo::difference, sq, nullptr, sq},
        {"difference(bad, sq)", &GeometryAlgo::difference, bad, sq, nullptr},
        {"difference(sq, bad)", &GeometryAlgo::difference, sq, bad, sq},
        {"intersection(sq, null)", &GeometryAlgo::intersection, sq, nullptr, nullptr},
        {"intersection(sq, bad)", &GeometryAlgo::intersection, sq, bad, nullptr},
    };
    for (const Case& c : cases) {
        GeometryPtr result(c.operation(c.a, c.b));
        if (c.copied == nullptr) {
            EXPECT_FALSE(result) << c.name;
            // Leaves before the checks below, which dereference the result.
            continue;
        }
        ASSERT_TRUE(result) << c.name;
        // The result and the operand have separate owners that both release, so handing back the
        // operand itself would free it twice.
        EXPECT_NE(result.get(), c.copied) << c.name << ": a copy is a new object";
        EXPECT_TRUE(GeometryAlgo::equalsexact(result.get(), c.copied, 0.0)) << c.name;
    }
}

TEST(GeometryAlgoTest, ZOperandsTakePartInSetOperations)
{
    // [0,10]^2 and [5,15]^2 overlap in [5,10]^2.
    Owned<Polygon> a(makeSquare(0, 0, 10));
    Owned<PolygonZ> bZ(makeSquareZ(5, 5, 10));
    GeometryPtr u(GeometryAlgo::Union(a.get(), bZ.get()));
    GeometryPtr sd(GeometryAlgo::symDifference(a.get(), bZ.get()));
    GeometryPtr dAB(GeometryAlgo::difference(a.get(), bZ.get()));
    GeometryPtr dBA(GeometryAlgo::difference(bZ.get(), a.get()));
    GeometryPtr i(GeometryAlgo::intersection(bZ.get(), a.get()));
    // Each square has area 100 and the overlap 25, so the union is 100 + 100 - 25 = 175, the
    // symmetric difference 175 - 25 = 150, and either difference 100 - 25 = 75.
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(u.get()), 175.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(sd.get()), 150.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(dAB.get()), 75.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(dBA.get()), 75.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(i.get()), 25.0);

    // The line enters the square at x = 0 and ends inside it, so only the piece from -5 to 0
    // survives the difference.
    LineStringZ* lineZ = GeometryFactory::createLineStringZ();
    lineZ->appendPoint(-5, 5, 1);
    lineZ->appendPoint(5, 5, 2);
    Owned<LineStringZ> line(lineZ);
    GeometryPtr cut(GeometryAlgo::difference(line.get(), a.get()));
    EXPECT_TRUE(sameGeometry(cut.get(), "LINESTRING (-5 5, 0 5)"));
}

TEST(GeometryAlgoTest, BufferUsesThirtySegmentsPerQuadrant)
{
    const Point centre(0, 0);
    GeometryPtr round(GeometryAlgo::buffer(&centre, 1.0));
    // A full circle has four quadrants plus the repeated closing vertex: 4 * 30 + 1 = 121 by
    // default, and 4 * 8 + 1 = 33 when 8 segments are asked for.
    EXPECT_EQ(exteriorVertexCount(round.get()), 121u);
    GeometryPtr coarse(GeometryAlgo::buffer(&centre, 1.0, 8));
    EXPECT_EQ(exteriorVertexCount(coarse.get()), 33u);

    Owned<LineString> line(makeLine({{0, 0}, {10, 0}}));
    // The area of 20 is a rectangle 10 long and 2 wide, so the ends must be cut off flat at the
    // line's end points; round ends would add about 3.14.
    GeometryPtr flat(GeometryAlgo::buffer(line.get(), 1.0, 8, 2, 2, 5.0));
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(flat.get()), 20.0);
    EXPECT_EQ(GeometryAlgo::buffer(nullptr, 1.0), nullptr);
}

TEST(GeometryAlgoTest, OffsetCurveKeepsTheLineDirection)
{
    Owned<LineString> line(makeLine({{0, 0}, {10, 0}}));
    // A positive distance goes to the left of the line's direction, here towards +y, and a
    // negative one to the right. Both expected curves start at x = 0, as the line does.
    GeometryPtr left(GeometryAlgo::offsetCurve(line.get(), 1.0, 8, 2, 5.0));
    GeometryPtr right(GeometryAlgo::offsetCurve(line.get(), -1.0, 8, 2, 5.0));
    EXPECT_TRUE(sameGeometry(left.get(), "LINESTRING (0 1, 10 1)")) << wktOf(left.get());
    EXPECT_TRUE(sameGeometry(right.get(), "LINESTRING (0 -1, 10 -1)")) << wktOf(right.get());
}

TEST(GeometryAlgoTest, NearestPointsOfDisjointPolygons)
{
    Owned<Polygon> a(makeSquare(0, 0, 1));
    Owned<Polygon> b(makeSquare(3, 0, 1));
    GeometryPtr points(GeometryAlgo::nearestPoints(a.get(), b.get()));
    ASSERT_TRUE(points);
    // Checked before the cast below, which itself verifies nothing.
    ASSERT_EQ(points->getGeometryType(), GeometryType_MultiPoint);
    const MultiPoint* mp = static_cast<const MultiPoint*>(points.get());
    ASSERT_EQ(mp->getCount(), 2u);
    // Points come in argument order, the one on the first geometry first. The facing edges are x =
    // 1 and x = 3.
    EXPECT_DOUBLE_EQ(mp->getPoint(0).getX(), 1.0);  // on a
    EXPECT_DOUBLE_EQ(mp->getPoint(1).getX(), 3.0);  // on b
    // The facing edges are parallel, so any y from 0 to 1 is equally near; only the equality of
    // the two can be required.
    EXPECT_DOUBLE_EQ(mp->getPoint(0).getY(), mp->getPoint(1).getY());
    EXPECT_EQ(GeometryAlgo::nearestPoints(a.get(), nullptr), nullptr);
}

TEST(GeometryAlgoTest, SegmentIntersectionIsWhereOverlaysSplit)
{
    // Two segments crossing between their ends: the point is, bit for bit,
    // where GEOS's noding of the two lines splits them.
    const Point a0(0.1, 0.0), a1(10.3, 3.7), b0(3.3, -1.1), b1(4.9, 5.3);
    // A start value that none of the expected points has, so an output left unwritten would show.
    Point at(-1, -1);
    ASSERT_TRUE(GeometryAlgo::segmentIntersection(a0, a1, b0, b1, at));
    GeometryPtr lines(fromWkt("MULTILINESTRING ((0.1 0, 10.3 3.7), (3.3 -1.1, 4.9 5.3))"));
    GeometryPtr noded(GeometryAlgo::getNode(lines.get()));
    ASSERT_TRUE(noded);
    const GeometryCollection* parts = static_cast<const GeometryCollection*>(noded.get());
    // One crossing cuts each of the two lines in two, which makes four parts. The first part runs
    // from the start of the first line to the crossing, so its last vertex is the split point.
    ASSERT_EQ(parts->getCount(), 4u);
    const LineString* first = static_cast<const LineString*>(parts->getGeometry(0));
    // Plain equality, not EXPECT_DOUBLE_EQ, because a difference in the last bit already counts as
    // failure here.
    EXPECT_EQ(first->getPoint(first->getPointsCount() - 1).getX(), at.getX());
    EXPECT_EQ(first->getPoint(first->getPointsCount() - 1).getY(), at.getY());

    // An end on the other segment is that end; apart, nothing.
    ASSERT_TRUE(GeometryAlgo::segmentIntersection(Point(0, 0), Point(4, 0), Point(2, 0), Point(2, 5), at));
    // The second segment starts at (2, 0), in the middle of the first, and that end must come back
    // unrounded.
    EXPECT_EQ(at.getX(), 2.0);
    EXPECT_EQ(at.getY(), 0.0);
    // Parallel segments at y = 0 and y = 1 have no common point; only the return value is checked,
    // not the output point.
    EXPECT_FALSE(GeometryAlgo::segmentIntersection(Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1), at));
}

TEST(GeometryAlgoTest, ConstructiveOperations)
{
    Owned<Polygon> square(makeSquare(0, 0, 10));
    // The point (5, 5) lies inside the other four and must vanish from the hull. The temporary
    // made by fromWkt lives until the end of the full statement, so its raw pointer stays valid
    // during the call.
    GeometryPtr hull(GeometryAlgo::convexHull(fromWkt("MULTIPOINT ((0 0), (10 0), (5 5), (10 10), (0 10))").get()));
    EXPECT_TRUE(GeometryAlgo::equals(hull.get(), square.get()));
    GeometryPtr outline(GeometryAlgo::boundary(square.get()));
    EXPECT_TRUE(sameGeometry(outline.get(), "LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)"));
    GeometryPtr centre(GeometryAlgo::getCentroid(square.get()));
    EXPECT_TRUE(sameGeometry(centre.get(), "POINT (5 5)"));
    GeometryPtr inside(GeometryAlgo::getInteriorPoint(square.get()));
    // Only the property is tested, as an interior point may be any point inside the square.
    EXPECT_TRUE(GeometryAlgo::within(inside.get(), square.get()));

    GeometryPtr crossing = fromWkt("MULTILINESTRING ((0 0, 10 10), (0 10, 10 0))");
    GeometryPtr noded(GeometryAlgo::getNode(crossing.get()));
    // The diagonals meet at (5, 5), which splits each into two pieces.
    EXPECT_EQ(static_cast<const GeometryCollection*>(noded.get())->getCount(), 4u);
    GeometryPtr merged(GeometryAlgo::lineMerge(fromWkt("MULTILINESTRING ((0 0, 1 1), (1 1, 2 0))").get()));
    // The two lines share the end (1, 1), so they join into one line that keeps it as a middle
    // vertex.
    EXPECT_TRUE(sameGeometry(merged.get(), "LINESTRING (0 0, 1 1, 2 0)"));
    GeometryPtr unioned(GeometryAlgo::unaryUnion(
        fromWkt("MULTIPOLYGON (((0 0, 2 0, 2 2, 0 2, 0 0)), ((1 1, 3 1, 3 3, 1 3, 1 1)))").get()));
    // Two squares of area 4 overlap in a unit square: 4 + 4 - 1 = 7.
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(unioned.get()), 7.0);

    // The end (10, 0.05) is 0.05 from the snap point, within the tolerance of 0.1, and moves onto
    // it; the start is 10 away and stays.
    GeometryPtr snapped(GeometryAlgo::snapGeometry(fromWkt("LINESTRING (0 0, 10 0.05)").get(),
                                                   fromWkt("POINT (10 0)").get(), 0.1));
    EXPECT_TRUE(sameGeometry(snapped.get(), "LINESTRING (0 0, 10 0)"));
    // Both lines run towards +x and share x from 5 to 10, so the common stretch belongs to the
    // same-direction part.
    GeometryPtr shared(GeometryAlgo::sharedPaths(fromWkt("LINESTRING (0 0, 10 0)").get(),
                                                 fromWkt("LINESTRING (5 0, 20 0)").get()));
    // The empty opposite-direction part is left out.
    EXPECT_TRUE(sameGeometry(shared.get(), "GEOMETRYCOLLECTION (MULTILINESTRING ((5 0, 10 0)))"))
        << wktOf(shared.get());
    GeometryPtr triangles(GeometryAlgo::delaunayTriangulation(square.get(), 0.0, 0));
    // Four corners of a convex shape triangulate into two triangles along one diagonal.
    EXPECT_EQ(static_cast<const GeometryCollection*>(triangles.get())->getCount(), 2u);
}

TEST(GeometryAlgoTest, Polygonize)
{
    GeoVectorT<Geometry*> lines;
    // An empty list and a list holding only nulls both give null.
    EXPECT_EQ(GeometryAlgo::polygonize(lines), nullptr);
    lines.push_back(nullptr);
    lines.push_back(nullptr);
    EXPECT_EQ(GeometryAlgo::polygonize(lines), nullptr);

    // Neither line is closed on its own; together they form the outline of a 4 by 4 square, hence
    // the area of 16. The one-vertex line and the two nulls already in the list must be skipped
    // without spoiling the result.
    Owned<LineString> bottom(makeLine({{0, 0}, {4, 0}, {4, 4}}));
    Owned<LineString> top(makeLine({{4, 4}, {0, 4}, {0, 0}}));
    Owned<LineString> oneVertex(makeLine({{9, 9}}));
    lines.push_back(bottom.get());
    lines.push_back(oneVertex.get());
    lines.push_back(top.get());
    GeometryPtr polygons(GeometryAlgo::polygonize(lines));
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(polygons.get()), 16.0);
    // The input is only read: two nulls and three lines remain in the list, and the lines keep
    // their vertices.
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(bottom->getPointsCount(), 3u);
}

TEST(GeometryAlgoTest, Measures)
{
    Owned<Polygon> square(makeSquare(0, 0, 10));
    // The legs measure 5 (a 3-4-5 triangle) and 6, 11 in total. The point (3, 7) lies on the
    // second leg, 3 beyond its start, so it projects to 5 + 3 = 8, or 8/11 of the length.
    Owned<LineString> line(makeLine({{0, 0}, {3, 4}, {3, 10}}));
    const Point p(3, 7);
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(square.get()), 100.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::getLength(square.get()), 40.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::getGeomLength(line.get()), 11.0);
    // Here the two length functions differ: getLength gives a polygon's perimeter, while
    // getGeomLength gives 0 for it.
    EXPECT_DOUBLE_EQ(GeometryAlgo::getGeomLength(square.get()), 0.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::project(line.get(), &p), 8.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::projectNormalized(line.get(), &p), 8.0 / 11.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::project(line.get(), nullptr), 0.0);
    // The nearest corner is (10, 10), which is 3 and 4 away along the axes, so the distance is 5.
    EXPECT_DOUBLE_EQ(GeometryAlgo::distance(square.get(), fromWkt("POINT (13 14)").get()), 5.0);
    EXPECT_DOUBLE_EQ(GeometryAlgo::hausdorffDistance(fromWkt("LINESTRING (0 0, 10 0)").get(),
                                                     fromWkt("LINESTRING (0 1, 10 1)").get()),
                     1.0);
    // The peak at (5, 3) stands 3 above the flat line, which is the largest gap between the two.
    EXPECT_NEAR(GeometryAlgo::hausdorffDistanceDensify(fromWkt("LINESTRING (0 0, 10 0)").get(),
                                                       fromWkt("LINESTRING (0 1, 5 3, 10 1)").get(), 0.5),
                3.0, 1e-12);
    EXPECT_DOUBLE_EQ(GeometryAlgo::getArea(nullptr), 0.0);
    // A missing side gives 0, the same number as touching geometries, so callers cannot tell the
    // two apart by the value.
    EXPECT_DOUBLE_EQ(GeometryAlgo::distance(square.get(), nullptr), 0.0);
}

TEST(GeometryAlgoTest, Validity)
{
    // Three answers are possible: 1 valid, 0 invalid, and 2 when there is no geometry to judge.
    EXPECT_EQ(GeometryAlgo::isValid(nullptr), 2);
    Owned<Polygon> square(makeSquare(0, 0, 10));
    EXPECT_EQ(GeometryAlgo::isValid(square.get()), 1);
    // The first and third edges cross at (5, 5), so the ring intersects itself.
    GeometryPtr bowtie = fromWkt("POLYGON ((0 0, 10 10, 10 0, 0 10, 0 0))");
    EXPECT_EQ(GeometryAlgo::isValid(bowtie.get()), 0);
    char* reason = GeometryAlgo::isValidReason(bowtie.get());
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::strstr(reason, "Self-intersection"), nullptr) << reason;
    // Freed only after the check above, whose failure message still prints the text.
    GeometryAlgo::freeBuffer(reason);
    EXPECT_EQ(GeometryAlgo::isValidReason(nullptr), nullptr);
}

TEST(GeometryAlgoTest, NormalizeReplacesTheCallersGeometry)
{
    // Raw pointers are used because the function takes the pointer by reference and may replace
    // what it points to, which an owning smart pointer would not notice.
    Geometry* none = nullptr;
    EXPECT_EQ(GeometryAlgo::normalizeGeometry(none), -1);
    EXPECT_EQ(none, nullptr);

    Geometry* oneVertex = makeLine({{1, 1}});
    Geometry* kept = oneVertex;
    EXPECT_EQ(GeometryAlgo::normalizeGeometry(oneVertex), -1);
    // On failure the caller's pointer is unchanged and the geometry still belongs to the caller,
    // who releases it on the next line.
    EXPECT_EQ(oneVertex, kept);
    GeometryFactory::destoryGeometry(oneVertex);

    Geometry* point = GeometryFactory::createPointZ(1, 2, 3);
    point->setSRID(4326);
    EXPECT_EQ(GeometryAlgo::normalizeGeometry(point), 0);
    ASSERT_NE(point, nullptr);
    // Success returns a geometry rebuilt from GEOS, where only x and y cross: the z of 3 is gone,
    // and the SRID falls from 4326 to 0.
    EXPECT_EQ(static_cast<Point*>(point)->getCoordinateDimension(), 2);
    EXPECT_EQ(point->getSRID(), 0);
    GeometryFactory::destoryGeometry(point);

    // release() gives up ownership first; otherwise the smart pointer would later free an object
    // that normalization has already replaced.
    Geometry* polygon = fromWkt("POLYGON ((10 10, 10 0, 0 0, 0 10, 10 10))").release();
    EXPECT_EQ(GeometryAlgo::normalizeGeometry(polygon), 0);
    // The ring already ran clockwise, so only its start moves, from (10, 10) to the lowest corner
    // (0, 0).
    EXPECT_TRUE(sameGeometry(polygon, "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))"));
    GeometryFactory::destoryGeometry(polygon);
}

// The matrix built from GEOS's relate text must answer every named relation
// the way GEOS's own predicates do.
TEST(GeometryAlgoTest, RelateMatrixAgreesWithGeosPredicates)
{
    // The pairs mix dimensions and contacts: equal, apart, meeting at a corner or along an edge,
    // overlapping, and one inside the other. The overlapping squares at 0 and 5 give "212101212",
    // which is also one of the patterns tried below.
    const char* pairs[][2] = {
        {"POINT (1 1)", "POINT (1 1)"},
        {"POINT (1 1)", "POINT (2 2)"},
        {"POINT (0 0)", "LINESTRING (0 0, 10 0)"},
        {"POINT (5 0)", "LINESTRING (0 0, 10 0)"},
        {"POINT (5 5)", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"POINT (0 5)", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"MULTIPOINT ((5 5), (20 20))", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"MULTIPOINT ((1 1), (2 2))", "MULTIPOINT ((2 2), (3 3))"},
        {"LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)"},
        {"LINESTRING (0 0, 10 0)", "LINESTRING (5 0, 15 0)"},
        {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 10 10)"},
        {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 0 0)"},
        {"LINESTRING (-5 5, 15 5)", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"LINESTRING (2 2, 8 8)", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"LINESTRING (0 0, 10 0)", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((2 2, 8 2, 8 8, 2 8, 2 2))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((0 0, 5 0, 5 5, 0 5, 0 0))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((10 10, 20 10, 20 20, 10 20, 10 10))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))"},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((20 20, 30 20, 30 30, 20 30, 20 20))"},
        {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), ((5 5, 6 5, 6 6, 5 6, 5 5)))",
         "POLYGON ((0.5 0.5, 5.5 0.5, 5.5 5.5, 0.5 5.5, 0.5 0.5))"},
        {"GEOMETRYCOLLECTION (POINT (50 50), LINESTRING (0 0, 1 1))", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
    };
    for (const auto& pair : pairs) {
        // Each pair runs in both orders, so relations that depend on the order, such as within and
        // contains, and both mixed-dimension branches of isCrosses() are exercised.
        for (int order = 0; order < 2; ++order) {
            GeometryPtr a = fromWkt(pair[order]);
            GeometryPtr b = fromWkt(pair[1 - order]);
            ASSERT_TRUE(a && b) << pair[order];
            char* text = GeometryAlgo::relate(a.get(), b.get());
            ASSERT_NE(text, nullptr);
            const IntersectionMatrix m(text);
            // The label copies the text and the matrix has already read it, so the buffer can be
            // freed before the comparisons.
            const std::string label = std::string(pair[order]) + " / " + pair[1 - order] + " = " + text;
            GeometryAlgo::freeBuffer(text);
            // touches, crosses, overlaps and equals need the dimensions of both geometries, in the
            // same order as the matrix was computed.
            const int da = a->getDimension();
            const int db = b->getDimension();
            EXPECT_EQ(m.isDisjoint(), GeometryAlgo::disjoint(a.get(), b.get())) << label;
            EXPECT_EQ(m.isIntersects(), GeometryAlgo::intersects(a.get(), b.get())) << label;
            EXPECT_EQ(m.isTouches(da, db), GeometryAlgo::touches(a.get(), b.get())) << label;
            EXPECT_EQ(m.isCrosses(da, db), GeometryAlgo::crosses(a.get(), b.get())) << label;
            EXPECT_EQ(m.isWithin(), GeometryAlgo::within(a.get(), b.get())) << label;
            EXPECT_EQ(m.isContains(), GeometryAlgo::contains(a.get(), b.get())) << label;
            EXPECT_EQ(m.isOverlaps(da, db), GeometryAlgo::overlaps(a.get(), b.get())) << label;
            EXPECT_EQ(m.isCovers(), GeometryAlgo::covers(a.get(), b.get())) << label;
            EXPECT_EQ(m.isCoveredBy(), GeometryAlgo::coveredBy(a.get(), b.get())) << label;
            EXPECT_EQ(m.isEquals(da, db), GeometryAlgo::equals(a.get(), b.get())) << label;
            // The patterns cover wildcards, T, F and exact digits. Comparing with 1 turns the
            // three-way result into a bool, so an error answer of 2 counts as no match.
            for (const char* pattern : {"T*F**FFF*", "FF*FF****", "T********", "0********", "212101212"})
                EXPECT_EQ(m.matches(pattern), GeometryAlgo::relatePattern(a.get(), b.get(), pattern) == 1)
                    << label << " ~ " << pattern;
        }
    }
}
