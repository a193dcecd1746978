/*
 * Checks the prepared geometry predicates by asking the same question two ways and requiring equal
 * answers. The prepared form is first compared with the plain predicates, then serves as the
 * reference for polygonContainsPoint and polygonsIntersect, which work on polygon vertices. Those
 * two answer 1, 0 or -1, where -1 leaves the decision to the prepared form. Hand-written edge
 * cases are joined by pseudo-random ones from a fixed seed.
 */
#include "GeosBridgeTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Geometries/Envelope.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/PolygonZ.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Vel::Geometries;
using Vel::GeosBridge::GeometryAlgo;
using Vel::GeosBridge::GeometryPreparedAlgo;
using Vel::GeosBridge::PreparedGeometry;
using namespace GeosBridgeTest;

namespace {

// destroy also sets the pointer it is given to null, so it needs a variable to work on; here that
// is the operator's own parameter.
struct PreparedDeleter
{
    void operator()(PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};
using PreparedPtr = std::unique_ptr<PreparedGeometry, PreparedDeleter>;

// Arranged around the square from 0 to 10: points inside, on the edge and outside, lines across,
// inside and along the edge, then polygons that overlap, lie inside, enclose, share the edge x =
// 10 and equal the first source. The hole from 2 to 4 matters as well: the line from (2 2) to (8
// 8) runs through it, so the first source does not contain that line.
const char* const Candidates[] = {
    "POINT (5 5)",
    "POINT (0 5)",
    "POINT (20 20)",
    "LINESTRING (-5 5, 15 5)",
    "LINESTRING (2 2, 8 8)",
    "LINESTRING (0 0, 10 0)",
    "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))",
    "POLYGON ((3 3, 7 3, 7 7, 3 7, 3 3))",
    "POLYGON ((-1 -1, 11 -1, 11 11, -1 11, -1 -1))",
    "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))",
    "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))",
};

} // namespace

TEST(GeometryPreparedAlgoTest, CreateAndDestroy)
{
    EXPECT_EQ(GeometryPreparedAlgo::create(nullptr), nullptr);
    Owned<LineString> oneVertex(makeLine({{1, 1}}));
    EXPECT_EQ(GeometryPreparedAlgo::create(oneVertex.get()), nullptr);

    PreparedGeometry* none = nullptr;
    GeometryPreparedAlgo::destroy(none);
    EXPECT_EQ(none, nullptr);

    Owned<Polygon> square(makeSquare(0, 0, 10));
    PreparedGeometry* prepared = GeometryPreparedAlgo::create(square.get());
    ASSERT_NE(prepared, nullptr);
    GeometryPreparedAlgo::destroy(prepared);
    EXPECT_EQ(prepared, nullptr);
    GeometryPreparedAlgo::destroy(prepared);  // a second destroy through the same pointer does nothing
}

// Every prepared predicate answers as the plain predicate, also after the
// geometry it was made from has been destroyed.
TEST(GeometryPreparedAlgoTest, AnswersAsThePlainPredicatesAfterTheSourceIsGone)
{
    const char* sources[] = {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))",
                             "LINESTRING (0 5, 10 5)", "MULTIPOINT ((5 5), (0 5))"};
    for (const char* sourceWkt : sources) {
        GeometryPtr source = fromWkt(sourceWkt);
        GeometryPtr reference(source->clone());
        PreparedPtr prepared(GeometryPreparedAlgo::create(source.get()));
        ASSERT_TRUE(prepared) << sourceWkt;
        // Destroying the source before the first question is the point of the test: a prepared
        // form that kept pointers into it would read freed memory below.
        source.reset();

        for (const char* candidateWkt : Candidates) {
            GeometryPtr other = fromWkt(candidateWkt);
            const Geometry* a = reference.get();
            const Geometry* b = other.get();
            const PreparedGeometry* p = prepared.get();
            const std::string label = std::string(sourceWkt) + " / " + candidateWkt;
            EXPECT_EQ(GeometryPreparedAlgo::prepareddisjoint(p, b), GeometryAlgo::disjoint(a, b)) << label;
            EXPECT_EQ(GeometryPreparedAlgo::preparedtouches(p, b), GeometryAlgo::touches(a, b)) << label;
            EXPECT_EQ(GeometryPreparedAlgo::preparedintersects(p, b), GeometryAlgo::intersects(a, b)) << label;
            EXPECT_EQ(GeometryPreparedAlgo::preparedcrosses(p, b), GeometryAlgo::crosses(a, b)) << label;
            // The prepared geometry stands on the left, which matters for one-sided predicates:
            // this asks whether the source lies within b, not the reverse.
            EXPECT_EQ(GeometryPreparedAlgo::preparedwithin(p, b), GeometryAlgo::within(a, b)) << label;
            EXPECT_EQ(GeometryPreparedAlgo::preparedcontains(p, b), GeometryAlgo::contains(a, b)) << label;
            EXPECT_EQ(GeometryPreparedAlgo::preparedoverlaps(p, b), GeometryAlgo::overlaps(a, b)) << label;
            EXPECT_EQ(GeometryPreparedAlgo::preparedcovers(p, b), GeometryAlgo::covers(a, b)) << label;
            EXPECT_EQ(GeometryPreparedAlgo::preparedcoveredBy(p, b), GeometryAlgo::coveredBy(a, b)) << label;
        }
    }
}

// False also stands for "no answer". With the one-vertex line both disjoint and intersects are
// false, so neither can be derived by negating the other unless both arguments are usable.
TEST(GeometryPreparedAlgoTest, MissingOrUnusableArgumentsAreFalse)
{
    Owned<Polygon> square(makeSquare(0, 0, 10));
    PreparedPtr prepared(GeometryPreparedAlgo::create(square.get()));
    Owned<LineString> oneVertex(makeLine({{1, 1}}));
    EXPECT_FALSE(GeometryPreparedAlgo::preparedcontains(prepared.get(), nullptr));
    EXPECT_FALSE(GeometryPreparedAlgo::preparedintersects(prepared.get(), oneVertex.get()));
    EXPECT_FALSE(GeometryPreparedAlgo::prepareddisjoint(prepared.get(), oneVertex.get()));
    EXPECT_FALSE(GeometryPreparedAlgo::preparedintersects(nullptr, square.get()));
    EXPECT_FALSE(GeometryPreparedAlgo::preparedcontains(nullptr, Envelope(1, 1, 2, 2)));
    EXPECT_FALSE(GeometryPreparedAlgo::preparedintersects(nullptr, Envelope(1, 1, 2, 2)));
}

// The envelope from 5 to 12 sticks out of the square, so it is met but not contained. A
// default-built envelope intersects nothing.
TEST(GeometryPreparedAlgoTest, EnvelopeForms)
{
    Owned<Polygon> square(makeSquare(0, 0, 10));
    PreparedPtr prepared(GeometryPreparedAlgo::create(square.get()));
    EXPECT_TRUE(GeometryPreparedAlgo::preparedcontains(prepared.get(), Envelope(1, 1, 2, 2)));
    EXPECT_FALSE(GeometryPreparedAlgo::preparedcontains(prepared.get(), Envelope(5, 5, 12, 12)));
    EXPECT_TRUE(GeometryPreparedAlgo::preparedintersects(prepared.get(), Envelope(5, 5, 12, 12)));
    EXPECT_FALSE(GeometryPreparedAlgo::preparedintersects(prepared.get(), Envelope(11, 11, 12, 12)));
    EXPECT_FALSE(GeometryPreparedAlgo::preparedintersects(prepared.get(), Envelope()));
}

TEST(GeometryPreparedAlgoTest, ConvertGeometryGivesTheSourceBack)
{
    EXPECT_EQ(GeometryPreparedAlgo::convertGeometry(nullptr), nullptr);

    const char* wkt = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2), (6 6, 8 6, 8 8, 6 8, 6 6))";
    // The temporary from fromWkt is gone when this statement ends, so convertGeometry has to build
    // its result from what the prepared form holds. The caller owns that result.
    PreparedPtr prepared(GeometryPreparedAlgo::create(fromWkt(wkt).get()));
    GeometryPtr back(GeometryPreparedAlgo::convertGeometry(prepared.get()));
    EXPECT_TRUE(sameGeometry(back.get(), wkt));

    // A Z polygon is prepared through its x and y.
    LinearRingZ* ring = GeometryFactory::createLinearRingZ();
    const XY corners[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    for (const XY& c : corners)
        ring->appendPoint(c.first, c.second, 12.0);
    Owned<PolygonZ> polygonZ(GeometryFactory::createPolygonZ(ring, true));
    PreparedPtr preparedZ(GeometryPreparedAlgo::create(polygonZ.get()));
    // The corners have z = 12 and this point has no z, so a true answer shows that z takes no
    // part.
    const Point inside(1, 1);
    EXPECT_TRUE(GeometryPreparedAlgo::preparedcontains(preparedZ.get(), &inside));
}

// The vertex-level point test answers as the prepared form for every point
// that matters: vertices, points on and near the edges (diagonal ones too),
// points in holes, beyond the shell's envelope and spread at random. Rings
// the conversion leaves out count as it does: an open or short shell gives
// no prepared form (so nothing is contained), an open or short hole is left
// out, and a hole lying outside its shell does not take a point beyond the
// shell's envelope in.
TEST(GeometryPreparedAlgoTest, PolygonPointTestAnswersAsThePreparedForm)
{
    std::vector<GeometryPtr> polygons;
    for (const char* wkt : {
             "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))",
             "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2), (6 6, 8 7, 7 8.5, 6 6))",
             "POLYGON ((0.1 0.3, 7.7 1.9, 9.3 8.1, 4.4 5.5, 1.3 9.9, 0.1 0.3))",
             "POLYGON ((0 0, 3 0, 3 3, 6 3, 6 0, 9 0, 9 9, 0 9, 0 0), (1 4, 2 4, 2 5, 1 5, 1 4))",
             "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (20 0, 30 0, 30 10, 20 10, 20 0))",
             "POLYGON ((1e6 1e6, 1000000.3 1e6, 1000000.3 1000000.7, 1e6 1e6))",
         })
        polygons.push_back(fromWkt(wkt));
    // An open shell of four points, then a closed one of three. For both, create gives null and
    // preparedcontains on null is false, so polygonContainsPoint has to answer 0, not -1.
    polygons.emplace_back(GeometryFactory::createPolygon(makeRing({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), true));
    polygons.emplace_back(GeometryFactory::createPolygon(makeRing({{0, 0}, {4, 0}, {0, 0}}), true));
    // One hole is too short and the other is open, so both are left out: a point such as (6 5.5),
    // inside the open hole, still counts as contained.
    Polygon* shortHole = makeSquare(0, 0, 10);
    shortHole->addInteriorRing(makeRing({{2, 2}, {4, 2}, {2, 2}}), true);
    shortHole->addInteriorRing(makeRing({{5, 5}, {8, 5}, {8, 8}, {5, 8}}), true);
    polygons.emplace_back(shortHole);

    std::uint64_t seed = 12345;
    // A linear congruential generator whose unsigned product wraps modulo 2^64, which the language
    // defines. Shifting by 11 keeps the top 53 bits, and dividing by 2^53 gives a value from 0 up
    // to but not including 1.
    auto uniform = [&seed]() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (const GeometryPtr& geometry : polygons) {
        ASSERT_NE(geometry, nullptr);
        const Polygon* polygon = static_cast<const Polygon*>(geometry.get());
        PreparedPtr prepared(GeometryPreparedAlgo::create(polygon));
        std::vector<XY> points;
        std::vector<const LinearRing*> rings{polygon->getExteriorRing()};
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            rings.push_back(polygon->getInteriorRing(i));
        for (const LinearRing* ring : rings) {
            for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i) {
                const Point& a = ring->getPoint(i);
                // The modulo joins the last vertex to the first. In a closed ring that edge has no
                // length and repeats the vertex; in an open one it is the missing closing edge,
                // such as (0 4) to (0 0).
                const Point& b = ring->getPoint((i + 1) % ring->getPointsCount());
                points.emplace_back(a.getX(), a.getY());
                // On the edge from (0 0) to (10 0) these give x = 5, 3.33, 2.5 and 9.99. On
                // slanted edges rounding can put the point just beside the edge, where the two
                // methods could most easily disagree.
                for (double t : {0.5, 1.0 / 3.0, 0.25, 0.999})
                    points.emplace_back(a.getX() + t * (b.getX() - a.getX()), a.getY() + t * (b.getY() - a.getY()));
            }
        }
        const Envelope envelope = polygon->getEnvelope();
        const double width = envelope.getMaxX() - envelope.getMinX();
        const double height = envelope.getMaxY() - envelope.getMinY();
        points.emplace_back(envelope.getMinX() - width, envelope.getMinY());
        // Lies in the hole from 20 to 30 that is outside its shell, where counting crossings over
        // all rings would take the point in.
        points.emplace_back(25, 5);
        // Samples the envelope widened by a tenth on each side: for 0 to 10 that is -1 to 11, so
        // points fall outside too.
        for (int k = 0; k < 400; ++k)
            points.emplace_back(envelope.getMinX() - 0.1 * width + 1.2 * width * uniform(),
                                envelope.getMinY() - 0.1 * height + 1.2 * height * uniform());
        for (const XY& xy : points) {
            Owned<Point> point(GeometryFactory::createPoint(xy.first, xy.second));
            const bool expected = GeometryPreparedAlgo::preparedcontains(prepared.get(), point.get());
            // A result of -1 matches neither expected value, so the vertex test must decide each
            // of these polygons itself.
            EXPECT_EQ(expected ? 1 : 0, GeometryPreparedAlgo::polygonContainsPoint(polygon, *point))
                << wktOf(polygon) << " at " << xy.first << " " << xy.second;
        }
    }
}

// The answer -1 depends on the type and not on the shape: the multipolygon covers the same area as
// the square and is still passed on.
TEST(GeometryPreparedAlgoTest, PolygonPointTestLeavesOtherGeometriesToThePreparedForm)
{
    Owned<Point> inside(GeometryFactory::createPoint(5, 5));
    Owned<Point> notFinite(GeometryFactory::createPoint(std::nan(""), 5));
    Owned<Polygon> square(makeSquare(0, 0, 10));
    GeometryPtr multi = fromWkt("MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)))");
    GeometryPtr line = fromWkt("LINESTRING (0 0, 10 10)");
    EXPECT_EQ(1, GeometryPreparedAlgo::polygonContainsPoint(square.get(), *inside));
    EXPECT_EQ(-1, GeometryPreparedAlgo::polygonContainsPoint(square.get(), *notFinite));
    EXPECT_EQ(-1, GeometryPreparedAlgo::polygonContainsPoint(multi.get(), *inside));
    EXPECT_EQ(-1, GeometryPreparedAlgo::polygonContainsPoint(line.get(), *inside));
    EXPECT_EQ(-1, GeometryPreparedAlgo::polygonContainsPoint(nullptr, *inside));
}

// The vertex-level intersection test answers as the prepared form for every
// ordered pair of a set rich in touches: shared vertices and edges,
// collinear overlaps, a polygon in another's hole or touching its boundary,
// one inside another without meeting its boundary, crossings far from any
// vertex, and rectangles and triangles on a small integer grid.
TEST(GeometryPreparedAlgoTest, PolygonIntersectionTestAnswersAsThePreparedForm)
{
    // The second polygon lies free in the first one's hole and does not meet it, while the third
    // shares the hole's corner at (2 2) and does. The U-shaped one has a notch from x = 3 to 6, in
    // which the polygon from 4 to 5 stands without touching.
    std::vector<GeometryPtr> polygons;
    for (const char* wkt : {
             "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 8 2, 8 8, 2 8, 2 2))",
             "POLYGON ((3 3, 7 3, 7 7, 3 7, 3 3))",
             "POLYGON ((2 2, 5 2, 5 5, 2 5, 2 2))",
             "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))",
             "POLYGON ((10 10, 12 10, 12 12, 10 12, 10 10))",
             "POLYGON ((4 -1, 6 -1, 6 11, 4 11, 4 -1))",
             "POLYGON ((-50 4.5, 50 4.5, 50 5.5, -50 5.5, -50 4.5))",
             "POLYGON ((0.5 0.5, 1.5 0.5, 1.5 1.5, 0.5 1.5, 0.5 0.5))",
             "POLYGON ((0 0, 9 0, 9 9, 6 9, 6 3, 3 3, 3 9, 0 9, 0 0))",
             "POLYGON ((4 4, 5 4, 5 8, 4 8, 4 4))",
             "POLYGON ((0.1 0.3, 7.7 1.9, 9.3 8.1, 4.4 5.5, 1.3 9.9, 0.1 0.3))",
         })
        polygons.push_back(fromWkt(wkt));
    std::uint64_t seed = 99;
    // Shifting by 33 leaves 31 bits, which fit an int, and uses the high bits because the low bits
    // of such a generator repeat soon. The result runs from 0 to n - 1.
    auto next = [&seed](int n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
    };
    for (int k = 0; k < 40; ++k) {
        // Corners fall on 0 to 7 and sides are 1 to 4 long, so no coordinate exceeds 11 and shared
        // corners and edges are likely.
        const double x = next(8), y = next(8), w = 1 + next(4), h = 1 + next(4);
        polygons.emplace_back(k % 2 == 0 ? static_cast<Geometry*>(makeSquare(x, y, w))
                                         : GeometryFactory::createPolygon(
                                               makeRing({{x, y}, {x + w, y}, {x, y + h}, {x, y}}), true));
    }
    int meeting = 0;
    for (const GeometryPtr& a : polygons) {
        ASSERT_NE(a, nullptr);
        PreparedPtr prepared(GeometryPreparedAlgo::create(a.get()));
        for (const GeometryPtr& b : polygons) {
            const bool expected = GeometryPreparedAlgo::preparedintersects(prepared.get(), b.get());
            meeting += expected ? 1 : 0;
            EXPECT_EQ(expected ? 1 : 0, GeometryPreparedAlgo::polygonsIntersect(a.get(), b.get()))
                << wktOf(a.get()) << " and " << wktOf(b.get());
        }
    }
    // Both answers are well represented.
    EXPECT_GT(meeting, 300);
    EXPECT_LT(meeting, 2000);
}

TEST(GeometryPreparedAlgoTest, PolygonIntersectionTestLeavesOtherGeometriesToThePreparedForm)
{
    Owned<Polygon> square(makeSquare(0, 0, 10));
    GeometryPtr multi = fromWkt("MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)))");
    GeometryPtr line = fromWkt("LINESTRING (0 0, 10 10)");
    // An open shell gives -1 here, whereas polygonContainsPoint answers 0 for one.
    Owned<Polygon> open(GeometryFactory::createPolygon(makeRing({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), true));
    Owned<Polygon> notFinite(
        GeometryFactory::createPolygon(makeRing({{0, 0}, {std::nan(""), 0}, {4, 4}, {0, 0}}), true));
    EXPECT_EQ(1, GeometryPreparedAlgo::polygonsIntersect(square.get(), square.get()));
    for (const Geometry* other : {static_cast<const Geometry*>(multi.get()), static_cast<const Geometry*>(line.get()),
                                  static_cast<const Geometry*>(open.get()),
                                  static_cast<const Geometry*>(notFinite.get()), static_cast<const Geometry*>(nullptr)}) {
        // Either argument can be the unusable one, so both orders are asked.
        EXPECT_EQ(-1, GeometryPreparedAlgo::polygonsIntersect(square.get(), other));
        EXPECT_EQ(-1, GeometryPreparedAlgo::polygonsIntersect(other, square.get()));
    }
}
