/*
 * Checks envelopes, vectors, lines and boxes against small values worked out by hand. Exact
 * comparison is used where the arithmetic leaves no rounding, and the DOUBLE_EQ form where roots,
 * angles or areas are computed. Polygons made by toPolygon belong to the test and go back through
 * the GeometryFactory at its end.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include <Geometries/Box.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Line.h>
#include <Geometries/Polygon.h>
#include <Geometries/Vector.h>

using namespace Vel::Geometries;

namespace {

void expectEnvelope(const Envelope& e, double minX, double minY, double maxX, double maxY)
{
    EXPECT_EQ(e.getMinX(), minX);
    EXPECT_EQ(e.getMinY(), minY);
    EXPECT_EQ(e.getMaxX(), maxX);
    EXPECT_EQ(e.getMaxY(), maxY);
}

} // namespace

TEST(Envelope, EmptyEnvelope)
{
    Envelope e;
    EXPECT_FALSE(e.isValid());
    // The empty envelope has its minimum at DBL_MAX and its maximum at -DBL_MAX, so the width
    // overflows to minus infinity, and the product of two such sides is plus infinity.
    EXPECT_EQ(e.getWidth(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(e.getAera(), std::numeric_limits<double>::infinity());
    e.expandToInclude(Point(2, 3));
    // A single point replaces both inverted corners, leaving a valid envelope of zero size.
    expectEnvelope(e, 2, 3, 2, 3);
    EXPECT_TRUE(e.isValid());
    EXPECT_EQ(e.getAera(), 0.0);

    Envelope n;
    n.normalize();
    // Normalizing puts the inverted corners in order, which turns the empty envelope into one
    // covering the whole range of double.
    expectEnvelope(n, -DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX);
}

TEST(Envelope, IncludingAnEmptyEnvelopeAddsNothing)
{
    Envelope e(0, 0, 1, 1);
    // Included as two plain corner points, the empty envelope would stretch e to the limits of
    // double, so it has to be passed over.
    e.expandToInclude(Envelope());
    expectEnvelope(e, 0, 0, 1, 1);

    Envelope empty;
    empty.expandToInclude(Envelope());
    expectEnvelope(empty, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);

    // Corners given in either order are still both included.
    Envelope f(0, 0, 1, 1);
    f.expandToInclude(Envelope(Point(5, 5), Point(3, -2)));
    expectEnvelope(f, 0, -2, 5, 5);
}

TEST(Envelope, IntersectAndIntersection)
{
    const Envelope a(0, 0, 1, 1), b(1, 1, 2, 2), c(2, 2, 3, 3);
    EXPECT_TRUE(a.intersect(b));
    EXPECT_TRUE(Envelope::Intersection(a, b));
    // Envelopes that share just a corner do intersect, and the result is that one point.
    expectEnvelope(a.intersection(b), 1, 1, 1, 1);
    EXPECT_FALSE(a.intersect(c));
    const Envelope apart = a.intersection(c);
    // The larger minimum is 2 and the smaller maximum is 1, so for envelopes apart the result is
    // inverted and therefore invalid.
    expectEnvelope(apart, 2, 2, 1, 1);
    EXPECT_FALSE(apart.isValid());

    EXPECT_TRUE(a.contain(a));
    EXPECT_TRUE(a.contain(Point(1, 0.5)));
    EXPECT_FALSE(a.contain(1.0001, 0.5));
    EXPECT_TRUE(Envelope::Equal(a, Envelope(0, 0, 1, 1)));
    // The tolerance comparison is strict: a difference of 0 is not below a tolerance of 0, but it
    // is below 1e-300.
    EXPECT_FALSE(Envelope::Equal2(a, a, 0.0));
    EXPECT_TRUE(Envelope::Equal2(a, a, 1e-300));
}

TEST(Envelope, OutcodeAndExpand)
{
    // Above and to the right gives 6, below and to the left gives 9, with no bit in common; a
    // point on the border gives 0.
    EXPECT_EQ(Envelope(0, 0, 1, 1).outcode(Point(5, 5)), 6);
    EXPECT_EQ(Envelope(0, 0, 1, 1).outcode(Point(0.5, 1)), 0);
    EXPECT_EQ(Envelope(0, 0, 1, 1).outcode(Point(-1, -1)), 9);
    // Zero width adds bit 1 to the 6 of the same point, so it counts as beyond both sides in x.
    EXPECT_EQ(Envelope(0, 0, 0, 1).outcode(Point(5, 5)), 7);

    Envelope e(0, 0, 1, 1);
    e.expandBy(1, 2);
    expectEnvelope(e, -1, -2, 2, 3);
    e.expandBy(-5);
    // Shrinking by 5 moves the x range from -1..2 to 4..-3, which is inverted.
    EXPECT_FALSE(e.isValid());
}

TEST(Envelope, ToPolygonRunsCounterclockwise)
{
    Envelope e(Point(0, 0), Point(2, 1));
    Polygon* p = e.toPolygon();
    const LinearRing* ring = p->getExteriorRing();
    ASSERT_EQ(ring->getPointsCount(), 5u);
    // Starts at the lower left corner and repeats it at the end to close the ring.
    const double expected[5][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ring->getPoint(i).getX(), expected[i][0]);
        EXPECT_EQ(ring->getPoint(i).getY(), expected[i][1]);
    }
    EXPECT_DOUBLE_EQ(p->getAera(), 2.0);
    EXPECT_TRUE(p->isCounterclockwise());
    EXPECT_EQ(p->getInteriorRingsCount(), 0u);
    GeometryFactory::destoryGeometry(p);
}

TEST(Vector, AnglesAndArithmetic)
{
    const double pi = std::acos(-1.0);
    EXPECT_DOUBLE_EQ(Vector::Angle(Vector(1, 0), Vector(0, 1)), pi / 2);
    EXPECT_DOUBLE_EQ(Vector::Angle(Vector(1, 0), Vector(-1, 0)), pi);
    // With one zero vector the other is measured against the x axis: ArcTan(1 / 1) is pi/4.
    EXPECT_DOUBLE_EQ(Vector::Angle(Vector(0, 0), Vector(1, 1)), pi / 4);
    EXPECT_EQ(Vector::Angle(Vector(0, 0), Vector(0, 0)), 0.0);

    const Vector perp = Vector(1, 0).Perp();
    EXPECT_EQ(perp.getX(), 0.0);
    // Perp turns clockwise, from the positive x axis to the negative y axis.
    EXPECT_EQ(perp.getY(), -1.0);
    EXPECT_EQ(Vector::Cross(Vector(1, 0), Vector(0, 1)), 1.0);
    EXPECT_EQ(Vector(1, 2) * Vector(3, 4), 11.0);

    const Vector zero = Vector::Normalization(Vector(0, 0));
    EXPECT_TRUE(std::isnan(zero.getX()) && std::isnan(zero.getY()));
    const Vector unit = Vector::Normalization(Vector(3, 4));
    EXPECT_DOUBLE_EQ(unit.getX(), 0.6);
    EXPECT_DOUBLE_EQ(unit.getY(), 0.8);

    Vector v(4, 6);
    v /= 2;
    EXPECT_EQ(v.getX(), 2.0);
    EXPECT_EQ(v.getY(), 3.0);
    v *= 4;
    EXPECT_EQ(v.getX(), 8.0);
    EXPECT_EQ(v.getY(), 12.0);
    EXPECT_EQ((-v).getX(), -8.0);
    EXPECT_EQ((2.0 * v).getY(), 24.0);

    Vector* heap = Vector::create();
    Vector::destroy(heap);
    EXPECT_EQ(heap, nullptr);
}

TEST(Line, NormalForms)
{
    const Line vertical(Point(1, 1), Point(1, 5));
    EXPECT_EQ(vertical.getA(), 1.0);
    EXPECT_EQ(vertical.getB(), 0.0);
    // The line is A*x + B*y + C = 0, so x = 1 is stored as 1, 0, -1.
    EXPECT_EQ(vertical.getC(), -1.0);
    EXPECT_TRUE(vertical.isPerpendicular());

    const Point p(0, 1), q(2, 5);
    const Line sloped(&p, &q);
    // Slope (5 - 1) / (2 - 0) = 2 and intercept 1 give -2x + y - 1 = 0.
    EXPECT_EQ(sloped.getA(), -2.0);
    EXPECT_EQ(sloped.getB(), 1.0);
    EXPECT_EQ(sloped.getC(), -1.0);

    const Line horizontal(Point(0, 3), Point(4, 3));
    EXPECT_TRUE(horizontal.isHorizontal());
    EXPECT_EQ(horizontal.getC(), -3.0);
}

TEST(Box, VerticesAndPolygon)
{
    EXPECT_FALSE(Box().isValid());
    // The last two arguments are half lengths along the axes, so the box measures 4 by 2 around
    // its centre and has area 8.
    const Box box(Point(0, 0), Vector(1, 0), Vector(0, 1), 2, 1);
    EXPECT_TRUE(box.isValid());
    Point corners[4];
    box.computeVertices(corners);
    const double expected[4][2] = {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].getX(), expected[i][0]);
        EXPECT_EQ(corners[i].getY(), expected[i][1]);
    }
    Polygon* p = box.toPolygon();
    EXPECT_EQ(p->getExteriorRing()->getPointsCount(), 5u);
    EXPECT_DOUBLE_EQ(p->getAera(), 8.0);
    EXPECT_TRUE(p->getExteriorRing()->isClosed());
    GeometryFactory::destoryGeometry(p);
}
