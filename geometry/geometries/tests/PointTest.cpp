/*
 * Checks the three point classes as values: distances and tolerant equality, reported types,
 * spatial reference ids, operators and the cached envelope. The envelope has two ways in: the
 * non-const getter creates it on first use, while the const getter just looks and may return null.
 * The tests therefore cast to const whenever they ask whether an envelope exists, because a plain
 * call would create the very thing being tested for. Copying and assigning carry coordinates and
 * the reference id but not the envelope.
 */
#include <gtest/gtest.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/PointID.h>
#include <Geometries/PointZ.h>

#include <thread>
#include <vector>

using namespace Vel::Geometries;

TEST(Point, DistanceAndTolerancesFollowTheirOwnRules)
{
    const Point o(0, 0), p(3, 4);
    // The last argument chooses whether the root is taken: 9 + 16 gives 25 without it and 5 with
    // it.
    EXPECT_DOUBLE_EQ(Point::Distance(o, p, false), 25.0);
    EXPECT_DOUBLE_EQ(Point::Distance(o, p, true), 5.0);
    EXPECT_TRUE(Point::Equal(o, p, 5.0));     // inclusive
    EXPECT_FALSE(Point::Equal(o, p, 4.999));
    // Equal2 compares the squared distance with the tolerance as given, so the caller passes 25
    // for a reach of 5.
    EXPECT_TRUE(Point::Equal2(o, p, 25.0));
    EXPECT_FALSE(Point::Equal2(o, p, 24.0));
    EXPECT_TRUE(Point::Equal(o, o, 0.0));

    // Per axis and strict; z ignored.
    EXPECT_FALSE(PointZ::Equal(PointZ(1, 1, 1), PointZ(1, 1, 1), 0.0));
    EXPECT_TRUE(PointZ::Equal(PointZ(0, 0, 0), PointZ(0, 0, 100), 0.5));
    // Distance does count z, unlike the comparisons around it: 9 + 16 + 144 = 169, whose root is
    // 13.
    EXPECT_DOUBLE_EQ(PointZ::Distance(PointZ(0, 0, 0), PointZ(3, 4, 12)), 13.0);
    EXPECT_TRUE(PointZ(1, 2, 3) == PointZ(1, 2, 99));

    // The differing ids play no part, and the tolerance is again an inclusive distance.
    EXPECT_TRUE(PointID::Equal(PointID(0, 0, 1, 1), PointID(3, 4, 2, 2), 5.0));
    EXPECT_DOUBLE_EQ(PointID::Distance(PointID(0, 0, 1, 1), PointID(3, 4, 2, 2)), 5.0);
}

TEST(Point, TypesAndCoordinateDimensions)
{
    const Point p(1, 2);
    const PointZ z(1, 2, 3);
    const PointID id(1, 2, 7, 'a');
    // Called through the base pointer, all three classes report the plain point type, so the type
    // cannot tell them apart. The coordinate dimension does not separate PointZ from PointID
    // either, as both answer 3.
    const Point* all[] = {&p, &z, &id};
    for (const Point* q : all) {
        EXPECT_EQ(q->getGeometryType(), GeometryType_Point);
        EXPECT_EQ(q->getFlattenGeometryType(), GeometryType_Point);
        EXPECT_EQ(q->getDimension(), DimensionType_Point);
    }
    EXPECT_EQ(p.getCoordinateDimension(), 2);
    EXPECT_EQ(z.getCoordinateDimension(), 3);
    EXPECT_EQ(id.getCoordinateDimension(), 3);
    EXPECT_EQ(p.getArray()[0], 1.0);
    EXPECT_EQ(p.getArray()[1], 2.0);
}

TEST(Point, SridRules)
{
    Point p(1, 2);
    p.setSRID(4326);
    Point* c = p.clone();
    EXPECT_EQ(c->getSRID(), 4326);
    // A clone belongs to the caller and is given back through the factory.
    GeometryFactory::destoryGeometry(c);
    // Arithmetic makes a new point with reference id 0, while a copy and a clone keep 4326.
    EXPECT_EQ((p + Vector(1, 1)).getSRID(), 0);
    EXPECT_EQ(Point(p).getSRID(), 4326);

    PointID id(p, 7, 2);
    EXPECT_EQ(id.getSRID(), 4326);
    // The PointID takes the reference id over from the point, but the plain point read back out of
    // it does not carry it.
    EXPECT_EQ(id.getPoint().getSRID(), 0);
    PointID* idc = id.clone();
    EXPECT_EQ(idc->getID(), 7);
    EXPECT_EQ(idc->getLayerID(), 2);
    EXPECT_EQ(idc->getSRID(), 4326);
    GeometryFactory::destoryGeometry(idc);
}

TEST(Point, PreparedEnvelopeIsACacheNobodyShares)
{
    Point p(1, 2);
    EXPECT_EQ(static_cast<const Point&>(p).getPreparedEnvelope(), nullptr);
    Envelope* e = p.getPreparedEnvelope();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<const Point&>(p).getPreparedEnvelope(), e);
    EXPECT_EQ(e->getMinX(), 1.0);
    EXPECT_EQ(e->getMaxY(), 2.0);

    // Edits do not refresh it; a reset does.
    p.setX(2);
    // The envelope still holds the old x of 1 although the point is now at 2, so code that edits a
    // point must reset the envelope itself.
    EXPECT_EQ(p.getPreparedEnvelope()->getMinX(), 1.0);
    // The reset empties the envelope in place, and the next non-const call fills it from the
    // current coordinates.
    e->reset();
    EXPECT_EQ(p.getPreparedEnvelope()->getMinX(), 2.0);

    // Copies start without one; assignment releases the target's own.
    Point copy(p);
    EXPECT_EQ(static_cast<const Point&>(copy).getPreparedEnvelope(), nullptr);
    Point target(5, 5);
    // Gives the target an envelope, so that the assignment has one to drop.
    target.getPreparedEnvelope();
    target = p;
    EXPECT_EQ(static_cast<const Point&>(target).getPreparedEnvelope(), nullptr);
    EXPECT_EQ(target.getX(), 2.0);

    // Assigning a point to itself keeps its envelope.
    Envelope* own = p.getPreparedEnvelope();
    // The reference names p itself, so the next line is a true self-assignment.
    const Point& self = p;
    p = self;
    EXPECT_EQ(static_cast<const Point&>(p).getPreparedEnvelope(), own);

    // Clearing leaves the coordinates of a point as they are.
    p.clear(true);
    EXPECT_EQ(p.getX(), 2.0);
}

TEST(Point, PreparedEnvelopesOfManyPointsEachStayWithTheirOwnPoint)
{
    // The envelopes are kept beside the points: each point finds its own,
    // the points a growing list copies start without one, and points
    // prepared on two threads at once each get theirs.
    std::vector<PointZ> points;
    for (int i = 0; i < 1000; ++i)
        points.emplace_back(i, -i, 0.0);
    for (std::size_t i = 0; i < points.size(); i += 2)
        points[i].getPreparedEnvelope();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Envelope* e = static_cast<const PointZ&>(points[i]).getPreparedEnvelope();
        // Even indices were prepared and odd ones were not, so an envelope showing up at an odd
        // index would belong to another point.
        ASSERT_EQ(e != nullptr, i % 2 == 0) << i;
        if (e != nullptr) {
            EXPECT_EQ(e->getMinX(), static_cast<double>(i));
        }
    }
    // Room for 4000 forces the list to move its 1000 points to new storage, where even the
    // prepared ones start without an envelope.
    points.reserve(4 * points.size());
    for (const PointZ& p : points)
        ASSERT_EQ(p.getPreparedEnvelope(), nullptr);

    // The two calls take the odd and the even indices and the list does not grow meanwhile, so no
    // point is touched by both threads.
    auto prepareHalf = [&points](std::size_t first) {
        for (std::size_t i = first; i < points.size(); i += 2)
            points[i].getPreparedEnvelope();
    };
    std::thread other(prepareHalf, 1);
    prepareHalf(0);
    // The join must come before the reads below, and before the thread object is destroyed, which
    // would otherwise end the program.
    other.join();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Envelope* e = static_cast<const PointZ&>(points[i]).getPreparedEnvelope();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getMaxY(), -static_cast<double>(i));
    }
}

TEST(Point, Operators)
{
    const Point a(3, 4), b(1, 1);
    const Vector d = a - b;
    EXPECT_EQ(d.getX(), 2.0);
    EXPECT_EQ(d.getY(), 3.0);
    EXPECT_TRUE(b + d == a);
    EXPECT_TRUE(a - d == b);
    EXPECT_TRUE(a != b);
    // Adding a plane vector moves x and y and leaves z at 9.
    const PointZ z = PointZ(1, 1, 9) + Vector(1, 2);
    EXPECT_EQ(z.getX(), 2.0);
    EXPECT_EQ(z.getY(), 3.0);
    EXPECT_EQ(z.getZ(), 9.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN equals nothing, itself included, so a point holding one differs even from an identical
    // point.
    EXPECT_FALSE(Point(nan, 0) == Point(nan, 0));
    EXPECT_TRUE(Point(nan, 0) != Point(nan, 0));
}
