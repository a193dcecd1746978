// Building outline simplifier: its switches (length, area, holes, regression,
// angle pre-simplification), squaring of four-vertex outlines, narrow
// buildings, the shape codes and the bounded vertex loop.

#include <CartoKernel/building/BuildingSimplifier.h>

#include "reshape/ReshapeTestSupport.h"

#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::BuildingSimplifier;
typedef Geometries::GeoVectorT<Point> PointList;

// The negative angle threshold turns the angle pre-simplification off, so a test sees the effect
// of the length alone. Tests that want other switches set them on the returned copy.
BuildingSimplifier plainSimplifier(double length)
{
    BuildingSimplifier s;
    s.setAngleThreshold(-1.0);
    s.setLengthThreshold(length);
    return s;
}

// The cast is unchecked: the caller must know that the geometry is a polygon and not null.
const LinearRing* exteriorOf(const Geometry* g)
{
    return static_cast<const Polygon*>(g)->getExteriorRing();
}

// The points are copied into a temporary ring, because a result may be typed as a line string and
// the area is taken from a ring. The input must already be closed.
double ringArea(const LineString* ring)
{
    Owned<LinearRing> r(GeometryFactory::createLinearRing(ring->getPoints()));
    return std::fabs(r->getAera());
}

// Distance of p from the line through a and b.
double lineDistance(const Point& p, const Point& a, const Point& b)
{
    // The cross product divided by the length of ab gives the distance. For p (10,2) and the line
    // (0,0) to (20,0) it is 2 * 20 / 20 = 2. The points a and b must differ, or the division is by
    // zero.
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    return std::fabs((p.getX() - a.getX()) * dy - (p.getY() - a.getY()) * dx) / std::sqrt(dx * dx + dy * dy);
}

TEST(BuildingSimplifierTest, ZeroLengthThresholdGivesNoResult)
{
    BuildingSimplifier s = plainSimplifier(0.0);
    Owned<Polygon> p = square(0, 0, 10);
    s.setSourceGeometry(p.get());
    // A zero length turns the simplifier off: the call reports false and leaves no result, not a
    // copy of the source.
    EXPECT_FALSE(s.simplify());
    EXPECT_EQ(nullptr, s.getResultGeometry());
}

TEST(BuildingSimplifierTest, TriangleIsOnlyRotatedToItsLongestEdge)
{
    BuildingSimplifier s = plainSimplifier(0.1);
    s.setRegression(false);
    // The edges are about 3.16, 10 and 7.07 long, all far above the threshold of 0.1, so no edge
    // is short enough to be removed. The ring starts at (3,1), while the longest edge starts at
    // (0,0), which becomes the first vertex.
    Owned<LinearRing> r = ring({{3, 1}, {0, 0}, {10, 0}, {3, 1}});
    s.setSourceGeometry(r.get());
    ASSERT_TRUE(s.simplify());
    const LineString* out = static_cast<const LineString*>(s.getResultGeometry());
    ASSERT_EQ(4u, out->getPointsCount());
    EXPECT_TRUE(near(out->getPoint(0), 0, 0));
    EXPECT_TRUE(near(out->getPoint(1), 10, 0));
    EXPECT_TRUE(near(out->getPoint(2), 3, 1));
    EXPECT_TRUE(near(out->getPoint(3), 0, 0));
}

TEST(BuildingSimplifierTest, NearRectangleIsSquaredOnItsLongestEdges)
{
    BuildingSimplifier s = plainSimplifier(2.0);
    // Longest edge (0,0)-(20,0); the opposite edge runs (19.6,10)-(0,10.4).
    Owned<Polygon> p = polygon({{0, 10.4}, {0, 0}, {20, 0}, {19.6, 10}, {0, 10.4}});
    s.setSourceGeometry(p.get());
    ASSERT_TRUE(s.simplify());
    const LinearRing* out = exteriorOf(s.getResultGeometry());
    ASSERT_EQ(5u, out->getPointsCount());
    const Point a(0, 0), b(20, 0), c(19.6, 10), d(0, 10.4);
    // The first two corners must lie on the line of the longest edge and the next two on that of
    // the opposite edge, which is slightly tilted. The result therefore keeps both long directions
    // and need not be an exact rectangle.
    EXPECT_NEAR(0.0, lineDistance(out->getPoint(0), a, b), 1e-9);
    EXPECT_NEAR(0.0, lineDistance(out->getPoint(1), a, b), 1e-9);
    EXPECT_NEAR(0.0, lineDistance(out->getPoint(2), c, d), 1e-9);
    EXPECT_NEAR(0.0, lineDistance(out->getPoint(3), c, d), 1e-9);
    // The ends on the longest edge are the feet of the short sides' midpoints.
    EXPECT_TRUE(near(out->getPoint(0), 0, 0));
    // The right side runs from (20,0) to (19.6,10), so its midpoint is (19.8,5) and the foot
    // (19.8,0). The left side has its midpoint at (0,5.2) and its foot at (0,0).
    EXPECT_TRUE(near(out->getPoint(1), 19.8, 0));
}

TEST(BuildingSimplifierTest, NarrowBuildingBecomesItsMinimumRectangle)
{
    BuildingSimplifier s = plainSimplifier(2.0);
    // 30 long, 1.5 wide with a small jog: the rectangle is at most L wide.
    Owned<Polygon> p = polygon({{0, 0}, {14, 0}, {14, 0.2}, {30, 0.2}, {30, 1.5}, {0, 1.5}, {0, 0}});
    s.setSourceGeometry(p.get());
    ASSERT_TRUE(s.simplify());
    const Geometry* g = s.getResultGeometry();
    // The result may be a polygon or a bare ring, so the outline is fetched according to the type.
    const LineString* out = g->getGeometryType() == Geometries::GeometryType_Polygon ? exteriorOf(g)
                                                                                      : static_cast<const LineString*>(g);
    EXPECT_EQ(5u, out->getPointsCount());
    // The jog takes 16 * 0.2 = 3.2 off the source, which covers 41.8. The expected 45 is the full
    // rectangle of 30 by 1.5 around it.
    EXPECT_NEAR(45.0, ringArea(out), 1e-6);
}

TEST(BuildingSimplifierTest, SmallRingsAreDroppedByArea)
{
    BuildingSimplifier s = plainSimplifier(1.0);
    // The squares of side 5 cover 25 and fall below the limit of 50, while the one of side 10
    // covers 100 and stays.
    s.setAreaThreshold(50.0);
    Owned<Polygon> small = square(0, 0, 5);
    s.setSourceGeometry(small.get());
    EXPECT_FALSE(s.simplify());

    Owned<Geometries::MultiPolygon> both(GeometryFactory::createMultiPolygon());
    // The square is a temporary that is freed at the end of the statement, so the multipolygon has
    // to hold its own copy.
    both->addPolygon(*square(0, 0, 5));
    both->addPolygon(*square(20, 0, 5));
    s.setSourceGeometry(both.get());
    // When all members are dropped the call fails, just as it does for a single small polygon.
    EXPECT_FALSE(s.simplify());

    both->addPolygon(*square(40, 0, 10));
    s.setSourceGeometry(both.get());
    ASSERT_TRUE(s.simplify());
    // One remaining member is still returned as a multipolygon, so the type follows the source and
    // not the number of parts left.
    ASSERT_EQ(Geometries::GeometryType_MultiPolygon, s.getResultGeometry()->getGeometryType());
    EXPECT_EQ(1u, static_cast<const Geometries::MultiPolygon*>(s.getResultGeometry())->getCount());
}

TEST(BuildingSimplifierTest, HoleSwitches)
{
    Owned<Polygon> p = square(0, 0, 100);
    // Two corners of the hole are slightly off a square, at (60.5,60) and (60,40.3). Simplifying
    // therefore moves vertices, and a simplified hole can be told from a copied one.
    p->addInteriorRing(GeometryFactory::createLinearRing(
                           points({{40, 40}, {40, 60}, {60.5, 60}, {60, 40.3}, {40, 40}})),
                       true);
    // Without hole output the simplify switch has no effect, and the last field of that row is not
    // read, as there is no hole to compare.
    struct Case {
        bool outputHole;
        bool holeSimplify;
        std::size_t holes;
        bool holeCopied;
    } cases[] = {{false, true, 0, false}, {true, false, 1, true}, {true, true, 1, false}};
    for (const Case& c : cases) {
        BuildingSimplifier s = plainSimplifier(2.0);
        s.setOutputHole(c.outputHole);
        s.setHoleSimplify(c.holeSimplify);
        s.setSourceGeometry(p.get());
        ASSERT_TRUE(s.simplify());
        const Polygon* out = static_cast<const Polygon*>(s.getResultGeometry());
        ASSERT_EQ(c.holes, out->getInteriorRingsCount()) << c.outputHole << c.holeSimplify;
        if (c.holes == 1) {
            const LinearRing* hole = out->getInteriorRing(0);
            const LinearRing* source = p->getInteriorRing(0);
            // Equal point counts are the first condition, and the loop stops at the first
            // difference, so no index runs past the shorter ring.
            bool same = hole->getPointsCount() == source->getPointsCount();
            for (std::uint64_t k = 0; same && k < hole->getPointsCount(); ++k)
                same = hole->getPoint(k) == source->getPoint(k);
            EXPECT_EQ(c.holeCopied, same) << c.holeSimplify;
        }
    }
}

TEST(BuildingSimplifierTest, ClosedLineStringGivesRing)
{
    BuildingSimplifier s = plainSimplifier(1.0);
    Owned<LineString> l = line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    s.setSourceGeometry(l.get());
    ASSERT_TRUE(s.simplify());
    // A closed line string changes its type on the way through and comes back as a ring.
    EXPECT_EQ(Geometries::GeometryType_LinearRing, s.getResultGeometry()->getGeometryType());
}

TEST(BuildingSimplifierTest, RegressionRunsWithTheLongestEdgeThenTheFullLength)
{
    // Every edge is at most 4 long; L is 5 and the building is 12 wide.
    Owned<Polygon> p = polygon({{0, 0}, {4, 0}, {4, 1}, {8, 1}, {8, 0}, {12, 0}, {12, 4}, {11, 4}, {11, 8},
                                {12, 8}, {12, 12}, {8, 12}, {8, 11}, {4, 11}, {4, 12}, {0, 12}, {0, 8}, {1, 8},
                                {1, 4}, {0, 4}, {0, 0}});
    // Regression is left on here. The two simplifiers below repeat its passes by hand, first with
    // the longest edge, 4, and then with the full length, 5.
    BuildingSimplifier both = plainSimplifier(5.0);
    both.setSourceGeometry(p.get());
    ASSERT_TRUE(both.simplify());

    BuildingSimplifier first = plainSimplifier(4.0);
    first.setRegression(false);
    first.setSourceGeometry(p.get());
    ASSERT_TRUE(first.simplify());
    BuildingSimplifier second = plainSimplifier(5.0);
    second.setRegression(false);
    // The second pass starts from the result of the first and not from the source, which is what
    // chains the two lengths.
    second.setSourceGeometry(first.getResultGeometry());
    ASSERT_TRUE(second.simplify());

    const LinearRing* a = exteriorOf(both.getResultGeometry());
    const LinearRing* b = exteriorOf(second.getResultGeometry());
    // The counts are checked first because the loop reads both rings by the same index.
    ASSERT_EQ(b->getPointsCount(), a->getPointsCount());
    for (std::uint64_t k = 0; k < a->getPointsCount(); ++k)
        EXPECT_TRUE(near(a->getPoint(k), b->getPoint(k).getX(), b->getPoint(k).getY(), 1e-9)) << k;

}

TEST(BuildingSimplifierTest, NegativeAngleThresholdKeepsCollinearVertices)
{
    // A collinear vertex on a long edge: the angle pre-simplification removes
    // it, a clone keeps it. A tiny L leaves the outline otherwise alone.
    Owned<Polygon> p = polygon({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}});
    // Regression is off in both runs, so the angle threshold is the only setting in which they
    // differ.
    BuildingSimplifier cloned = plainSimplifier(1e-6);
    cloned.setRegression(false);
    cloned.setSourceGeometry(p.get());
    ASSERT_TRUE(cloned.simplify());
    BuildingSimplifier angled = plainSimplifier(1e-6);
    angled.setRegression(false);
    // Five degrees in radians, about 0.087. The vertex (10,0) does not turn at all and so falls
    // under it.
    angled.setAngleThreshold(5.0 * 3.14159265358979 / 180.0);
    angled.setSourceGeometry(p.get());
    ASSERT_TRUE(angled.simplify());
    // The counts include the closing point: the clone keeps all five corners plus one, the other
    // loses (10,0).
    EXPECT_EQ(6u, exteriorOf(cloned.getResultGeometry())->getPointsCount());
    EXPECT_EQ(5u, exteriorOf(angled.getResultGeometry())->getPointsCount());
}

TEST(BuildingSimplifierTest, SelfCrossingResultIsReturnedAndFlagged)
{
    BuildingSimplifier s = plainSimplifier(1.0);
    // The edges (0,0) to (10,10) and (10,0) to (0,10) cross at (5,5).
    Owned<LinearRing> bow = ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}});
    s.setSourceGeometry(bow.get());
    // A crossing does not make the call fail, so a caller has to ask for the flag separately.
    ASSERT_TRUE(s.simplify());
    EXPECT_TRUE(s.isResultGeoSelfIntersect());
    // The same instance then gets a plain square, which shows that the flag is worked out anew and
    // does not stick from the previous source.
    Owned<Polygon> p = square(0, 0, 10);
    s.setSourceGeometry(p.get());
    ASSERT_TRUE(s.simplify());
    EXPECT_FALSE(s.isResultGeoSelfIntersect());
}

TEST(BuildingSimplifierTest, CopiesOwnTheirGeometries)
{
    // The original is on the heap so that it can be destroyed while its copies live on. Anything
    // they still shared with it would be read after being freed.
    BuildingSimplifier* original = new BuildingSimplifier(plainSimplifier(1.0));
    Owned<Polygon> p = square(0, 0, 10);
    original->setSourceGeometry(p.get());
    ASSERT_TRUE(original->simplify());
    BuildingSimplifier copy(*original);
    BuildingSimplifier assigned;
    assigned = *original;
    // Different addresses show that the result itself was copied and not just the pointer to it.
    EXPECT_NE(original->getResultGeometry(), copy.getResultGeometry());
    delete original;
    ASSERT_NE(nullptr, copy.getResultGeometry());
    EXPECT_NEAR(100.0, ringArea(exteriorOf(copy.getResultGeometry())), 1e-9);
    EXPECT_NEAR(100.0, ringArea(exteriorOf(assigned.getResultGeometry())), 1e-9);
    // Running again makes the copy use its source as well as its result, so both must have
    // survived the original.
    EXPECT_TRUE(copy.simplify());
}

TEST(BuildingSimplifierTest, ShapeCodes)
{
    // The length of 5 sets the tolerance for equal sides to 5 / 5 = 1, which the cases below
    // depend on.
    BuildingSimplifier s = plainSimplifier(5.0);
    struct Case {
        // The code depends on where q0 and q3 lie against the line q1q2, here x = 10. On opposite
        // sides they give a Z, otherwise a U whose number tells which of the sides q0q1 and q2q3
        // is longer. In the fifth case 10 and 9.5 differ by 0.5, within the tolerance of 1, and
        // count as equal.
        Point q0, q1, q2, q3;
        char code;
    } cases[] = {
        {Point(0, 0), Point(10, 0), Point(10, 2), Point(20, 2), BuildingSimplifier::kShapeZ},
        {Point(0, 0), Point(10, 0), Point(10, 2), Point(0, 2), BuildingSimplifier::kShapeU3},
        {Point(0, 0), Point(10, 0), Point(10, 2), Point(8, 2), BuildingSimplifier::kShapeU1},   // 10 vs 2
        {Point(6, 0), Point(10, 0), Point(10, 2), Point(0, 2), BuildingSimplifier::kShapeU2},   // 4 vs 10
        {Point(0, 0), Point(10, 0), Point(10, 2), Point(0.5, 2), BuildingSimplifier::kShapeU3}, // within L/5
        {Point(0, 0), Point(10, 0), Point(10, 2), Point(10, 5), BuildingSimplifier::kShapeU1},  // q3 on the line q1q2
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, s.getShapeType(c.q0, c.q1, c.q2, c.q3)) << c.q3.getX();
    // Three points are too few for a shape code, so both list versions answer with their value for
    // no shape.
    PointList three;
    three.push_back(Point(0, 0));
    three.push_back(Point(1, 0));
    three.push_back(Point(1, 1));
    EXPECT_EQ(BuildingSimplifier::kShapeNone, s.getShapeType(three));
    EXPECT_EQ('0', BuildingSimplifier::getShapeUZType(three));

    // The overload with given side lengths tests q0 and q2 against the line q3q1.
    EXPECT_EQ(BuildingSimplifier::kShapeZ,
              s.getShapeType(Point(0, 1), Point(0, 0), Point(2, -1), Point(5, 0), 1.0, 1.0));
    // Now q0 and q2 both lie above the line y = 0, which makes it a U. The lengths passed in
    // decide its number: q2 and q3 are about 3.16 apart, but the 1.0 given is what counts.
    EXPECT_EQ(BuildingSimplifier::kShapeU1,
              s.getShapeType(Point(0, 1), Point(0, 0), Point(2, 1), Point(5, 0), 5.0, 1.0));
    EXPECT_EQ(BuildingSimplifier::kShapeU2,
              s.getShapeType(Point(0, 1), Point(0, 0), Point(2, 1), Point(5, 0), 1.0, 5.0));
    // The given lengths 1.0 and 1.5 differ by less than the tolerance of 1, so the sides count as
    // equal.
    EXPECT_EQ(BuildingSimplifier::kShapeU3,
              s.getShapeType(Point(0, 1), Point(0, 0), Point(2, 1), Point(5, 0), 1.0, 1.5));
}

TEST(BuildingSimplifierTest, SameSideAndLongestSegment)
{
    const Point c(0, 0), d(10, 0);
    EXPECT_TRUE(BuildingSimplifier::isOnSameSide(Point(1, 1), Point(5, 3), c, d));
    EXPECT_FALSE(BuildingSimplifier::isOnSameSide(Point(1, 1), Point(5, -3), c, d));
    EXPECT_TRUE(BuildingSimplifier::isOnSameSide(Point(1, 0), Point(5, -3), c, d));  // on the line
    // The point (20,0) lies beyond d but on the same line, so the test is against the endless line
    // and not the segment, and a point on it agrees with either side.
    EXPECT_TRUE(BuildingSimplifier::isOnSameSide(Point(1, 1), Point(20, 0), c, d));

    // The value 42 stands in for an index the call must not touch. Null returns -1 and a single
    // point 0, and in both cases there is no segment to name.
    int index = 42;
    EXPECT_EQ(-1.0, BuildingSimplifier::getMaxLengthIndex(nullptr, index));
    EXPECT_EQ(42, index);
    Owned<LineString> one = line({{0, 0}});
    EXPECT_EQ(0.0, BuildingSimplifier::getMaxLengthIndex(one.get(), index));
    EXPECT_EQ(42, index);
    Owned<LineString> l = line({{0, 0}, {1, 0}, {4, 0}, {4, 3}, {1, 3}});
    // The segments measure 1, 3, 3 and 3. The first of equal lengths wins, so the index is 1.
    EXPECT_DOUBLE_EQ(3.0, BuildingSimplifier::getMaxLengthIndex(l.get(), index));
    EXPECT_EQ(1, index);
}

} // namespace

namespace {

// The vertex loop stops after a full pass that changes nothing and after at
// most as many passes as the list had vertices, whatever the outline.
TEST(BuildingSimplifierLoopTest, EndsWithinItsBound)
{
    // These are open vertex lists that do not repeat the first point, unlike the rings in the
    // tests above.
    const PointList outlines[] = {
        points({{2.5, -7.5}, {2.5, -2.5}, {7.5, -2.5}, {7.5, 2.5}, {2.5, 2.5}, {2.5, 7.5}, {-2.5, 7.5},
                {-2.5, 2.5}, {-7.5, 2.5}, {-7.5, -2.5}, {-2.5, -2.5}, {-2.5, -7.5}}),
        points({{0, 0}, {4, 0}, {4, 1}, {8, 1}, {8, 0}, {12, 0}, {12, 4}, {11, 4}, {11, 8}, {12, 8}, {12, 12},
                {8, 12}, {8, 11}, {4, 11}, {4, 12}, {0, 12}, {0, 8}, {1, 8}, {1, 4}, {0, 4}}),
        points({{0, 0}, {30, 0}, {30, 0.5}, {31, 0.5}, {31, 10}, {15, 10}, {15, 10.3}, {0, 10.3}}),
    };
    // All edges of the first outline are exactly 5 long, so 5.0 and 5.0000000001 put the threshold
    // right on them and just above, where a comparison can tip either way.
    for (double length : {1.0, 2.5, 5.0, 5.0000000001, 20.0}) {
        for (const PointList& outline : outlines) {
            BuildingSimplifier s = plainSimplifier(length);
            const PointList out = s.runVertexLoop(outline);
            const unsigned long long n = outline.size();
            // As many passes as vertices, each over all of them, makes n * n steps: 144 for the 12
            // vertices of the first outline.
            EXPECT_LE(s.getLastLoopSteps(), n * n) << length;
            // The list may grow while the loop runs, but to no more than three times its size,
            // such as 36 points from 12.
            EXPECT_LE(out.size(), n + 2 * n) << length;
        }
    }
}

} // namespace
