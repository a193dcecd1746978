/*
 * Checks GeometryUtil in groups: flattening geometries into lists of parts, cutting coordinates to
 * a decimal grid, dropping degenerate parts, moving the start of closed lines, and cached
 * envelopes. The flattening tests mostly compare addresses, which shows that the lists point into
 * the source geometry, so the source must outlive them. The precision tests compare doubles
 * exactly, since the cut has to give the very double nearest to the decimal value. Functions that
 * may drop a whole geometry take the pointer by reference and set it to null, so those tests work
 * on released raw pointers and destroy the survivors by hand.
 */
#include <Algorithm/geom/GeometryUtil.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <Geometries/Envelope.h>
#include <Geometries/LineStringZ.h>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::GeometryUtil;

namespace {

TEST(GeometryUtilSingle, CollectionMembersComeOutLastFirstMultiMembersInOrder)
{
    auto l1 = line({ { 0, 0 }, { 1, 0 } });
    auto l2 = line({ { 0, 1 }, { 1, 1 } });
    // The addresses are read before the moves below, because collection() and multiLine() leave
    // the owning pointers empty.
    const Geometry* first = l1.get();
    const Geometry* second = l2.get();
    auto a = point(1, 1);
    auto c = point(3, 3);
    const Geometry* pa = a.get();
    const Geometry* pc = c.get();
    auto all = collection(std::move(a), multiLine(std::move(l1), std::move(l2)), std::move(c));

    GeoVectorT<const Geometry*> out;
    GeometryUtil::getSingleGeometry(static_cast<const Geometry*>(all.get()), out);
    // The outer collection is walked from its last member to its first, while the multiline in the
    // middle keeps its own order: c, then l1 and l2, then a.
    EXPECT_EQ(toStd(out), (std::vector<const Geometry*>{ pc, first, second, pa }));

    // Nested collections expand the same way: (A, (B, C), D) gives D, C, B, A.
    auto pb = point(2, 2);
    auto pd = point(4, 4);
    auto pe = point(5, 5);
    auto pf = point(6, 6);
    // Built before the moves for the same reason. The members read backwards at both levels: pf,
    // then pe and pd from the inner collection, then pb.
    std::vector<const Geometry*> expected = { pf.get(), pe.get(), pd.get(), pb.get() };
    auto nested = collection(std::move(pb), collection(std::move(pd), std::move(pe)), std::move(pf));
    GeoVectorT<Geometry*> nestedOut;
    GeometryUtil::getSingleGeometry(static_cast<Geometry*>(nested.get()), nestedOut);
    ASSERT_EQ(nestedOut.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(nestedOut[i], expected[i]);
}

// The output list is added to, not cleared: p stays at index 0, the null input adds nothing, and
// the line lands at index 1.
TEST(GeometryUtilSingle, AppendsAndSkipsNull)
{
    GeoVectorT<const Geometry*> out;
    auto p = point(0, 0);
    out.push_back(p.get());
    GeometryUtil::getSingleGeometry(static_cast<const Geometry*>(nullptr), out);
    auto l = line({ { 0, 0 }, { 1, 1 } });
    GeometryUtil::getSingleGeometry(static_cast<const Geometry*>(l.get()), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], l.get());
}

TEST(GeometryUtilPure, KindsCollected)
{
    auto r = ring(square(0, 0, 1));
    GeoVectorT<const Geometry*> out;
    // A ring is collected when line strings are asked for but not when rings are asked for, so the
    // second call leaves the count at 1.
    GeometryUtil::getPureGeometry(r.get(), GeometryType_LineString, out);
    EXPECT_EQ(out.size(), 1u);
    GeometryUtil::getPureGeometry(r.get(), GeometryType_LinearRing, out);
    EXPECT_EQ(out.size(), 1u);

    // A line with Z values matches none of the three kinds, not even the plain line string. The
    // list still holds the ring from above, so the expected count stays 1.
    Owned<LineStringZ> z(GeometryFactory::createLineStringZ());
    for (GeometryType kind : { GeometryType_Point, GeometryType_LineString, GeometryType_Polygon })
        GeometryUtil::getPureGeometry(z.get(), kind, out);
    EXPECT_EQ(out.size(), 1u);

    auto mixed = collection(point(1, 2), multiPoint({ { 3, 4 }, { 5, 6 } }), polygon(square(0, 0, 2)));
    GeoVectorT<const Geometry*> pts;
    GeometryUtil::getPureGeometry(mixed.get(), GeometryType_Point, pts);
    // The polygon gives no points, although it has vertices. That leaves two from the multipoint,
    // with x 3 and 5, and then the single point with x 1.
    ASSERT_EQ(pts.size(), 3u);
    // The multipoint (second member) comes out before the first member.
    EXPECT_EQ(static_cast<const Point*>(pts[0])->getX(), 3);
    EXPECT_EQ(static_cast<const Point*>(pts[2])->getX(), 1);
}

TEST(GeometryUtilPure, CopiesOfOneKind)
{
    auto one = collection(polygon(square(0, 0, 1)), line({ { 0, 0 }, { 1, 1 } }));
    // One match comes back as a plain polygon, not as a multipolygon of one. It is a new object,
    // as the address check shows, so it needs its own owner beside the source collection.
    Owned<Geometry> single(GeometryUtil::getPureGeometry(static_cast<const Geometry*>(one.get()),
        GeometryType_Polygon));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->getGeometryType(), GeometryType_Polygon);
    EXPECT_NE(single.get(), one->getGeometry(0));

    auto two = collection(polygon(square(0, 0, 1)), polygon(square(5, 5, 1)));
    // Two matches are wrapped in the multi type of the requested kind.
    Owned<Geometry> multi(GeometryUtil::getPureGeometry(static_cast<const Geometry*>(two.get()),
        GeometryType_Polygon));
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->getGeometryType(), GeometryType_MultiPolygon);
    EXPECT_EQ(static_cast<GeometryCollection*>(multi.get())->getCount(), 2u);

    // No match gives null rather than an empty geometry, and so does a null input.
    EXPECT_EQ(GeometryUtil::getPureGeometry(static_cast<const Geometry*>(two.get()), GeometryType_Point), nullptr);
    EXPECT_EQ(GeometryUtil::getPureGeometry(static_cast<const Geometry*>(two.get()), GeometryType_MultiLineString),
        nullptr);
    EXPECT_EQ(GeometryUtil::getPureGeometry(static_cast<const Geometry*>(nullptr), GeometryType_Point), nullptr);

    // Line and ring clones together make a multiline.
    GeoVectorT<const Geometry*> inputs;
    auto l = line({ { 0, 0 }, { 1, 1 } });
    auto r = ring(square(0, 0, 1));
    inputs.push_back(l.get());
    inputs.push_back(r.get());
    // This overload takes a list of geometries. The ring counts as a line here too, so there are
    // two matches and the result is a multiline. The inputs still belong to l and r.
    Owned<Geometry> lines(GeometryUtil::getPureGeometry(inputs, GeometryType_LineString));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->getGeometryType(), GeometryType_MultiLineString);
}

TEST(GeometryUtilLines, LinesBeforeRingsHolesInOrder)
{
    auto poly = polygon(square(0, 0, 10), { square(1, 1, 1), square(5, 5, 1) });
    GeoVectorT<const LineString*> rings;
    GeometryUtil::getLineString(static_cast<const Geometry*>(poly.get()), rings);
    ASSERT_EQ(rings.size(), 3u);
    // The exterior comes first and the holes follow by index. Comparing addresses proves that the
    // polygon's own rings are returned.
    EXPECT_EQ(rings[0], poly->getExteriorRing());
    EXPECT_EQ(rings[1], poly->getInteriorRing(0));
    EXPECT_EQ(rings[2], poly->getInteriorRing(1));

    auto l = line({ { 0, 0 }, { 1, 1 } });
    const LineString* lp = l.get();
    auto mixed = collection(polygon(square(0, 0, 1)), std::move(l));
    GeoVectorT<const LineString*> lines;
    GeometryUtil::getLineString(static_cast<const Geometry*>(mixed.get()), lines);
    ASSERT_EQ(lines.size(), 2u);
    // The line is the second member, yet it comes out ahead of the polygon's ring.
    EXPECT_EQ(lines[0], lp);
}

TEST(GeometryUtilPoints, ClosingVertexLeftOutOnRequest)
{
    auto closed = ring(square(0, 0, 1));
    auto open = line({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } });
    GeoVectorT<const Point*> a;
    GeometryUtil::getPoint(static_cast<const Geometry*>(closed.get()), a, true);
    // The square ring stores five vertices and the last repeats the first, so four remain.
    EXPECT_EQ(a.size(), 4u);
    GeoVectorT<const Point*> b;
    GeometryUtil::getPoint(static_cast<const Geometry*>(open.get()), b, true);
    // The same flag has no effect on an open line: its ends differ, so all five vertices stay. The
    // address check shows that the list points at the line's own vertices.
    EXPECT_EQ(b.size(), 5u);
    EXPECT_EQ(b[4], &open->getPoint(4));

    // Point members first, then the vertices of the lines.
    auto mixed = collection(line({ { 7, 7 }, { 8, 8 } }), point(1, 1));
    GeoVectorT<Point*> c;
    GeometryUtil::getPoint(static_cast<Geometry*>(mixed.get()), c, false);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0]->getX(), 1);
    EXPECT_EQ(c[1]->getX(), 7);
}

TEST(GeometryUtilPrecision, ScaleIsExactPowerOfTen)
{
    struct Case {
        int digits;
        double scale;
    };
    // Compared exactly, without a tolerance. Powers of ten above 1e22 have no exact double, so the
    // cases at 25 and -25 would reveal rounding errors piled up by repeated multiplication. For
    // -25 the expected value is the quotient 1.0 / 1e25.
    const Case cases[] = { { 0, 1.0 }, { 3, 1000.0 }, { -2, 0.01 }, { 20, 1e20 }, { -20, 1e-20 }, { 25, 1e25 },
        { -25, 1.0 / 1e25 } };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryUtil::getPrecisionScale(c.digits), c.scale) << c.digits;
}

TEST(GeometryUtilPrecision, CutTruncatesTowardZeroButKeepsGridValues)
{
    struct Case {
        double value;
        double scale;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Truncation alone would turn 0.29 into 0.28, because the product falls just short of 29.
    // Values that close to a grid line must stay on it, while 0.2899999 scales to 28.99999, which
    // is far enough away to drop to 0.28. For -1e18 the scaled value is -1e20, past the 64-bit
    // range of about 9.2e18, so the input is returned unchanged.
    const Case cases[] = {
        { 1.239, 100, 1.23 },
        { -1.239, 100, -1.23 },
        { 0.29, 100, 0.29 }, // 0.29 * 100 is 28.999999999999996
        { -0.29, 100, -0.29 },
        { 0.57, 100, 0.57 },
        { 1.005, 1000, 1.005 },
        { 2.9, 1, 2 },
        { -2.9, 1, -2 },
        { 0.2899999, 100, 0.28 },
        { 1e300, 100, 1e300 },   // beyond a 64-bit integer: left alone
        { -1e18, 100, -1e18 },
        { 5.5, 0, 5.5 },         // no grid
        { 5.5, -10, 5.5 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryUtil::cutToPrecision(c.value, c.scale), c.expected) << c.value << " @ " << c.scale;
    // NaN never equals itself, so it can't be a row of the table.
    EXPECT_TRUE(std::isnan(GeometryUtil::cutToPrecision(nan, 100)));
    // -0.001 scales to -0.1 and truncates to zero. The sign bit is tested because -0.0 == 0.0
    // would hide a negative zero from EXPECT_EQ.
    EXPECT_FALSE(std::signbit(GeometryUtil::cutToPrecision(-0.001, 100)));

    // Every value of a 0.01 grid stays where it is.
    for (int k = -20000; k <= 20000; ++k) {
        const double v = k / 100.0;
        ASSERT_EQ(GeometryUtil::cutToPrecision(v, 100), v) << v;
    }
}

TEST(GeometryUtilPrecision, CellIsTheCutAsAnInteger)
{
    struct Case
    {
        double value;
        double scale;
        std::int64_t cell;
    };
    // The third row scales to about -1.5 and gives -1, and -7.9 gives -7: negative values also
    // move toward zero, not down to the next lower cell.
    const std::vector<Case> cases { { 0.29, 100.0, 29 }, { 1.239, 100.0, 123 }, { -0.0000000015, 1e9, -1 },
        { -7.9, 1.0, -7 }, { 123456.789, 1e9, 123456789000000 } };
    for (const Case& c : cases) {
        std::int64_t cell = 0;
        ASSERT_TRUE(GeometryUtil::cutToCell(c.value, c.scale, cell)) << c.value;
        EXPECT_EQ(cell, c.cell) << c.value;
        // Ties the two functions together: dividing the cell by the scale must give exactly the
        // double that cutToPrecision returns.
        EXPECT_EQ(static_cast<double>(cell) / c.scale, GeometryUtil::cutToPrecision(c.value, c.scale));
    }
    // Within four steps above the nearest grid line a value stays on it,
    // further away it is truncated; the step is the one above the line, which
    // at a power of two is twice the step below it.
    const double p40 = std::ldexp(1.0, 40);
    // This is the spacing of doubles just below 2^40; above it the spacing is 2^-12. Four of the
    // upper steps equal eight of these, so 8 * below still counts as on the line and 9 * below
    // falls to 2^40 - 1. Around 3 the spacing is 2^-51 on both sides, so the limit lies between 4
    // and 5 steps.
    const double below = std::ldexp(1.0, -13);
    const std::vector<Case> edges { { p40 - 8 * below, 1.0, std::int64_t(1) << 40 },
        { p40 - 9 * below, 1.0, (std::int64_t(1) << 40) - 1 }, { -(p40 - 8 * below), 1.0, -(std::int64_t(1) << 40) },
        { -(p40 - 9 * below), 1.0, -(std::int64_t(1) << 40) + 1 }, { 3 - 4 * std::ldexp(1.0, -51), 1.0, 3 },
        { 3 - 5 * std::ldexp(1.0, -51), 1.0, 2 }, { 1e-320, 1.0, 0 }, { -1e-320, 1.0, 0 } };
    for (const Case& c : edges) {
        // Starts at 7, a value no row expects, so a call that returned true without writing the
        // cell would fail.
        std::int64_t cell = 7;
        ASSERT_TRUE(GeometryUtil::cutToCell(c.value, c.scale, cell)) << c.value;
        EXPECT_EQ(cell, c.cell) << std::hexfloat << c.value;
    }
    // A refused value must leave the output as it was. The refusals are NaN, a product of 1e309
    // that overflows to infinity, and a scale of zero.
    std::int64_t untouched = 42;
    EXPECT_FALSE(GeometryUtil::cutToCell(std::nan(""), 100.0, untouched));
    EXPECT_FALSE(GeometryUtil::cutToCell(1e300, 1e9, untouched));
    EXPECT_FALSE(GeometryUtil::cutToCell(1.0, 0.0, untouched));
    EXPECT_EQ(untouched, 42);
}

// The cell is the nearest integer (ties to even) when the scaled value lies
// within four steps of it, else the value truncated toward zero. Ties only
// decide where a step reaches an eighth of a unit (from 2^49 on), and from
// 2^52 on every double is an integer.
TEST(GeometryUtilPrecision, CellFollowsNearestIntegerAtEveryMagnitude)
{
    // An independent statement of the rule to compare against. At 2^49 the step is 0.125 and the
    // guard is 0.5, so 2^49 + 1.5 lies within the guard of its nearest even integer and gives 2^49
    // + 2, where truncation would give 2^49 + 1. For 2.5 the guard is tiny, so the value is
    // truncated to 2. nearbyint follows the current rounding mode, which is ties to even by
    // default.
    const auto expected = [](double scaled) {
        const double nearest = std::nearbyint(scaled);
        const double magnitude = std::fabs(nearest);
        const double guard = 4.0 * (std::nextafter(magnitude, std::numeric_limits<double>::max()) - magnitude);
        return static_cast<std::int64_t>(std::fabs(scaled - nearest) <= guard ? nearest : std::trunc(scaled));
    };
    std::vector<double> values { 0.5, 1.5, 2.5, -0.5, -2.5, 0.0, -0.0, 7.25, -7.75 };
    // 62 is the largest exponent here because the result must fit a signed 64-bit integer; 2^63
    // would not.
    for (int exponent : { 49, 50, 51, 52, 53, 62 }) {
        const double p = std::ldexp(1.0, exponent);
        for (double offset : { -1.5, -1.0, -0.75, -0.5, -0.25, 0.0, 0.25, 0.5, 1.0, 1.5, 2.0, 3.0 }) {
            values.push_back(p + offset);
            values.push_back(-(p + offset));
        }
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(-std::nextafter(p, 0.0));
    }
    // Values a few steps beside integers of every size in between.
    for (double magnitude = 3.0; magnitude < 1e18; magnitude *= 7.3) {
        const double line = std::floor(magnitude);
        double below = line;
        double above = line;
        // Six steps cross the guard of four. Below 21, the first four neighbours still give 21 and
        // the last two give 20; above 21, all six give 21 either way.
        for (int k = 0; k < 6; ++k) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
            values.insert(values.end(), { below, above, -below, -above });
        }
    }
    for (double scaled : values) {
        std::int64_t cell = 0;
        // With a scale of 1 the product is exact, so the function sees the same value as the
        // lambda.
        ASSERT_TRUE(GeometryUtil::cutToCell(scaled, 1.0, cell)) << std::hexfloat << scaled;
        EXPECT_EQ(cell, expected(scaled)) << std::hexfloat << scaled;
    }
}

TEST(GeometryUtilPrecision, RoundsEveryCoordinateOfEveryPart)
{
    auto g = collection(point(1.239, -1.239), polygon({ { 0.291, 0 }, { 1.999, 0 }, { 1.999, 1.001 }, { 0.291, 0 } },
        { { { 0.5, 0.555 }, { 0.6, 0.555 }, { 0.6, 0.6 }, { 0.5, 0.555 } } }),
        multiLine(line({ { 3.14159, 2.71828 }, { 0.29, 0.57 } })));
    // Takes a digit count, so 2 means a scale of 100. The geometry is changed in place, and its
    // parts are read back from g.
    GeometryUtil::transformGeometryPrecision(g.get(), 2);
    const Point* p = static_cast<const Point*>(g->getGeometry(0));
    EXPECT_EQ(p->getX(), 1.23);
    EXPECT_EQ(p->getY(), -1.23);
    const Polygon* poly = static_cast<const Polygon*>(g->getGeometry(1));
    // Both ends of the ring start as 0.291 and are cut to the same 0.29, so the ring stays closed.
    EXPECT_EQ(coordsOf(*poly->getExteriorRing()), (Coords{ { 0.29, 0 }, { 1.99, 0 }, { 1.99, 1 }, { 0.29, 0 } }));
    EXPECT_EQ(poly->getInteriorRing(0)->getPoint(0).getY(), 0.55);
    const MultiLineString* ml = static_cast<const MultiLineString*>(g->getGeometry(2));
    EXPECT_EQ(coordsOf(*ml->getLineString(0)), (Coords{ { 3.14, 2.71 }, { 0.29, 0.57 } }));

    // Takes the scale itself, not digits. The test only requires that null is accepted without a
    // crash.
    GeometryUtil::roundGeometryCoordinates(nullptr, 100);
}

TEST(GeometryUtilNormalize, DropsDegenerateParts)
{
    // release() gives up ownership because the call may set g to null; an Owned that still held
    // the address would destroy it again. This ring has only two distinct vertices, so the whole
    // polygon goes.
    Geometry* g = polygon({ { 0, 0 }, { 1, 0 }, { 0, 0 } }).release();
    GeometryUtil::normalizeGeometry(g);
    EXPECT_EQ(g, nullptr);

    g = multiLine(line({ { 0, 0 } })).release();
    GeometryUtil::normalizeGeometry(g);
    EXPECT_EQ(g, nullptr);

    // Only the one-vertex line is removed. The collection survives because the point is left in
    // it.
    g = collection(line({ { 0, 0 } }), point(1, 1)).release();
    GeometryUtil::normalizeGeometry(g);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(static_cast<GeometryCollection*>(g)->getCount(), 1u);
    EXPECT_EQ(static_cast<GeometryCollection*>(g)->getGeometry(0)->getGeometryType(), GeometryType_Point);
    GeometryFactory::destoryGeometry(g);

    g = polygon(square(0, 0, 10), { { { 1, 1 }, { 2, 1 }, { 1, 1 } }, square(5, 5, 1) }).release();
    GeometryUtil::normalizeGeometry(g);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(static_cast<Polygon*>(g)->getInteriorRingsCount(), 1u);
    // The flat hole was first, so the square hole moves up to index 0 and its first vertex has x
    // 5.
    EXPECT_EQ(static_cast<Polygon*>(g)->getInteriorRing(0)->getPoint(0).getX(), 5);
    GeometryFactory::destoryGeometry(g);

    g = multiPolygon(polygon({ { 0, 0 }, { 1, 0 }, { 0, 0 } }), polygon(square(0, 0, 1))).release();
    GeometryUtil::normalizeGeometry(g);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(static_cast<GeometryCollection*>(g)->getCount(), 1u);
    GeometryFactory::destoryGeometry(g);

    // Points and multipoints, even empty ones, stay.
    g = GeometryFactory::createMultiPoint();
    GeometryUtil::normalizeGeometry(g);
    EXPECT_NE(g, nullptr);
    GeometryFactory::destoryGeometry(g);
}

TEST(GeometryUtilEmptyRings, CountsDistinctVerticesOfARing)
{
    EXPECT_EQ(GeometryUtil::countRingVertices(nullptr), 0u);
    EXPECT_EQ(GeometryUtil::countRingVertices(ring(square(0, 0, 1)).get()), 4u);
    // Repeats of the point before, and the closing point, do not count.
    EXPECT_EQ(GeometryUtil::countRingVertices(ring({ { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 1 }, { 0, 0 } }).get()), 3u);
    // Four stored vertices, less one repeat and the closing one, leave two, too few to enclose an
    // area.
    EXPECT_EQ(GeometryUtil::countRingVertices(ring({ { 0, 0 }, { 5, 0 }, { 5, 0 }, { 0, 0 } }).get()), 2u);
}

// The needles and empty holes an overlay leaves at UTM coordinates (a
// 40 m spike whose third corner lies 1e-8 m off its line, a hole of a few
// rounding errors) go; real small parts and holes, and triangles, stay.
TEST(GeometryUtilEmptyRings, RemovesRingsThatHoldNoArea)
{
    const double x = 537900.0, y = 5211600.0;
    const Coords block = square(x, y, 50);
    // The needle and the empty hole each have three distinct corners, so counting vertices would
    // not find them. Their areas are about 2e-7 and 5e-13, against 0.01 for the small hole that
    // must stay. Doubles near y are about 1e-9 apart, so the offset of 1e-8 is only some ten
    // steps. The spike has just two distinct corners.
    const Coords needle = { { x + 60, y }, { x + 100, y + 1e-3 }, { x + 100, y + 1e-3 + 1e-8 }, { x + 60, y } };
    const Coords emptyHole = { { x + 10, y + 10 }, { x + 10 + 1e-6, y + 10 }, { x + 10, y + 10 + 1e-6 },
        { x + 10, y + 10 } };
    const Coords smallHole = square(x + 20, y + 20, 0.1);
    const Coords triangle = { { x + 200, y }, { x + 210, y }, { x + 200, y + 10 }, { x + 200, y } };
    const Coords spike = { { x + 300, y }, { x + 310, y }, { x + 300, y } };

    Geometry* g = multiPolygon(polygon(block, { emptyHole, smallHole }), polygon(needle), polygon(triangle),
        polygon(spike)).release();
    GeometryUtil::removeEmptyRings(g);
    ASSERT_NE(g, nullptr);
    const auto* kept = static_cast<const MultiPolygon*>(g);
    // The block and the triangle remain in their original order, and the block keeps only its
    // small hole.
    ASSERT_EQ(kept->getCount(), 2u);
    ASSERT_EQ(kept->getPolygon(0)->getInteriorRingsCount(), 1u);
    EXPECT_EQ(coordsOf(*kept->getPolygon(0)->getInteriorRing(0)), smallHole);
    EXPECT_EQ(coordsOf(*kept->getPolygon(1)->getExteriorRing()), triangle);
    GeometryFactory::destoryGeometry(g);

    // A lone needle, and a collection of nothing but needles, go whole;
    // other members of a collection stay.
    g = polygon(needle).release();
    GeometryUtil::removeEmptyRings(g);
    EXPECT_EQ(g, nullptr);
    g = collection(polygon(needle), point(1, 1)).release();
    GeometryUtil::removeEmptyRings(g);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(static_cast<GeometryCollection*>(g)->getCount(), 1u);
    EXPECT_EQ(static_cast<GeometryCollection*>(g)->getGeometry(0)->getGeometryType(), GeometryType_Point);
    GeometryFactory::destoryGeometry(g);
    g = multiPolygon(polygon(needle), polygon(spike)).release();
    GeometryUtil::removeEmptyRings(g);
    EXPECT_EQ(g, nullptr);
    g = nullptr;
    GeometryUtil::removeEmptyRings(g);
    EXPECT_EQ(g, nullptr);
}

TEST(GeometryUtilStart, RotatesClosedLineToNearestVertex)
{
    auto sq = line(square(0, 0, 10));
    GeometryUtil::changeLineStringStartPoint(sq.get(), 2.0, Point(10.5, 10.2), false);
    // (10, 10) is about 0.54 from the given point, within the tolerance of 2. The vertices keep
    // their direction, and the closing vertex is rewritten to match the new start, so the count
    // stays at five.
    EXPECT_EQ(coordsOf(*sq), (Coords{ { 10, 10 }, { 0, 10 }, { 0, 0 }, { 10, 0 }, { 10, 10 } }));

    auto moved = line(square(0, 0, 10));
    GeometryUtil::changeLineStringStartPoint(moved.get(), 2.0, Point(10.5, 10.2), true);
    // With true the chosen vertex also takes the given position, at both the start and the end, so
    // the line stays closed.
    EXPECT_EQ(coordsOf(*moved), (Coords{ { 10.5, 10.2 }, { 0, 10 }, { 0, 0 }, { 10, 0 }, { 10.5, 10.2 } }));

    // Tolerance 0 accepts only an exact vertex; an open line never moves.
    auto exact = line(square(0, 0, 10));
    GeometryUtil::changeLineStringStartPoint(exact.get(), 0.0, Point(10, 0.001), false);
    EXPECT_EQ(coordsOf(*exact), square(0, 0, 10));
    GeometryUtil::changeLineStringStartPoint(exact.get(), 0.0, Point(10, 0), false);
    EXPECT_EQ(exact->getPoint(0).getX(), 10);
    // The point is exactly the line's last vertex and the tolerance is generous, so only the line
    // being open can keep it from changing.
    auto open = line({ { 0, 0 }, { 5, 0 }, { 5, 5 } });
    GeometryUtil::changeLineStringStartPoint(open.get(), 10.0, Point(5, 5), false);
    EXPECT_EQ(open->getPoint(0).getX(), 0);

    auto poly = polygon(square(0, 0, 10), { square(4, 4, 2) });
    // Each ring looks for its own nearest vertex: (10, 10) on the exterior, about 5.7 away, and
    // (6, 6) on the hole, an exact hit.
    GeometryUtil::changePolygonStartPoint(poly.get(), 100.0, Point(6, 6), false);
    EXPECT_EQ(poly->getExteriorRing()->getPoint(0).getX(), 10);
    EXPECT_EQ(poly->getInteriorRing(0)->getPoint(0).getX(), 6);
    EXPECT_EQ(poly->getInteriorRing(0)->getPointsCount(), 5u);
}

TEST(GeometryUtilEnvelope, PreparedEnvelopeIsCachedByTheGeometry)
{
    auto l = line({ { 0, 0 }, { 3, 4 } });
    const Envelope* e = GeometryUtil::getGeometryPreparedEnvelope(l.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getMaxY(), 4);
    // The second call returns the same address, so the envelope belongs to the geometry and
    // callers must not free it.
    EXPECT_EQ(GeometryUtil::getGeometryPreparedEnvelope(l.get()), e);
    EXPECT_EQ(GeometryUtil::getGeometryPreparedEnvelope(nullptr), nullptr);
    EXPECT_TRUE(GeometryUtil::isValidLineString(l.get()));
    EXPECT_FALSE(GeometryUtil::isValidLinearRing(ring({ { 0, 0 }, { 1, 0 }, { 0, 0 } }).get()));
}

} // namespace
