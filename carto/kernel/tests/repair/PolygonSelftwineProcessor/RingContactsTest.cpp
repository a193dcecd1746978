// Ring contacts of the polygon repair: rings that share one vertex pulled
// apart, crossing points inserted as vertices, holes along the exterior
// opened.

#include <CartoKernel/repair/PolygonSelftwineProcessor.h>

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "../RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace Vel;
using CartoKernel::PolygonSelftwineProcessor;
using Geometries::Geometry;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

constexpr double kFuzzy = 1e-6;

struct Pieces {
    ~Pieces()
    {
        for (Geometry* g : exteriors)
            Geometries::GeometryFactory::destoryGeometry(g);
        for (Geometry* g : holes)
            Geometries::GeometryFactory::destoryGeometry(g);
    }
    const LinearRing* exterior(std::size_t i) const
    {
        return static_cast<const Polygon*>(exteriors[i])->getExteriorRing();
    }
    const LinearRing* hole(std::size_t i) const { return static_cast<const Polygon*>(holes[i])->getExteriorRing(); }
    PolygonSelftwineProcessor::GeometryList exteriors;
    PolygonSelftwineProcessor::GeometryList holes;
};

std::string ringText(const LinearRing* ring)
{
    return RepairTest::toWkt(ring);
}

void expectPoint(const Point& actual, double x, double y)
{
    EXPECT_NEAR(actual.getX(), x, 1e-12);
    EXPECT_NEAR(actual.getY(), y, 1e-12);
}


TEST(RingContactsTest, ExteriorPiecesTouchingAtOneCorner)
{
    // The larger piece is a square; the smaller one touches its corner
    // (10 10) at vertex 3.
    struct Case {
        const char* name;
        const char* smaller;
        double x;
        double y;
    };
    const Case cases[] = {
        // Convex corner: 1 % of the way towards the midpoint (11 11) of its
        // neighbours lies inside.
        {"towards the neighbours' midpoint", "POLYGON ((12 10, 12 12, 10 12, 10 10, 12 10))", 10.01, 10.01},
        // Reflex corner of a dart: the midpoint (8.5 8.5) lies outside, the
        // point 1 % away from it inside.
        {"away from the neighbours' midpoint", "POLYGON ((12 5, 16 16, 5 12, 10 10, 12 5))", 10.015, 10.015},
        // A sliver of no area contains neither point: the vertex stays.
        {"neither candidate inside", "POLYGON ((12 10, 20 10, 30 10, 10 10, 12 10))", 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonSelftwineProcessor processor;
        processor.setFuzzyTolerance(kFuzzy);
        Pieces pieces;
        pieces.exteriors.push_back(wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))").release());
        pieces.exteriors.push_back(wkt(c.smaller).release());
        const std::string larger = ringText(pieces.exterior(0));
        processor.dealOnePointPieces(pieces.exteriors, pieces.holes);
        expectPoint(pieces.exterior(1)->getPoint(3), c.x, c.y);
        EXPECT_EQ(ringText(pieces.exterior(0)), larger);
    }
}

TEST(RingContactsTest, HolePieceTouchingAtItsFirstVertex)
{
    PolygonSelftwineProcessor processor;
    processor.setFuzzyTolerance(kFuzzy);
    Pieces pieces;
    pieces.exteriors.push_back(wkt("POLYGON ((0 0, 10 0, 10 5, 10 10, 0 10, 0 0))").release());
    pieces.holes.push_back(wkt("POLYGON ((10 5, 8 6, 8 4, 10 5))").release());
    processor.dealOnePointPieces(pieces.exteriors, pieces.holes);
    // 1 % towards the midpoint (8 5) of the neighbours, first and closing
    // vertex alike.
    expectPoint(pieces.hole(0)->getPoint(0), 9.98, 5);
    expectPoint(pieces.hole(0)->getPoint(3), 9.98, 5);
    expectPoint(pieces.exterior(0)->getPoint(2), 10, 5);
}

TEST(RingContactsTest, NearlyStraightVertexMovesAlongTheBisector)
{
    struct Case {
        const char* name;
        const char* smaller;
        std::size_t vertex;
    };
    const Case cases[] = {
        // Counter-clockwise, straight at (10 10): moves up, into the ring.
        {"straight", "POLYGON ((5 10, 10 10, 15 10, 15 12, 5 12, 5 10))", 1},
        // Clockwise, bent by 0.1 rad.
        {"bent by 0.1 rad", "POLYGON ((5 12, 15 12, 15 10.5, 10 10, 5 10.25, 5 12))", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonSelftwineProcessor processor;
        processor.setFuzzyTolerance(kFuzzy);
        Pieces pieces;
        pieces.exteriors.push_back(wkt("POLYGON ((0 0, 20 0, 10 10, 0 0))").release());
        pieces.exteriors.push_back(wkt(c.smaller).release());
        processor.dealOnePointPieces(pieces.exteriors, pieces.holes);
        const Point& moved = pieces.exterior(1)->getPoint(c.vertex);
        EXPECT_NEAR(std::hypot(moved.getX() - 10, moved.getY() - 10), 10 * kFuzzy, 1e-12);
        EXPECT_GT(moved.getY(), 10);
        EXPECT_TRUE(pieces.exterior(1)->containPoint(moved) || moved.getY() > 10);
    }
}

TEST(RingContactsTest, RingsSharingTwoVerticesAreLeftAlone)
{
    const char* smallerRings[] = {
        // A neighbour sharing the side (10 0)-(10 10).
        "POLYGON ((10 0, 15 0, 15 10, 10 10, 10 0))",
        // Two corners touching, the first vertex not among them.
        "POLYGON ((12 5, 10 10, 8 12, 10 0, 12 5))",
    };
    for (const char* smaller : smallerRings) {
        SCOPED_TRACE(smaller);
        PolygonSelftwineProcessor processor;
        processor.setFuzzyTolerance(kFuzzy);
        Pieces pieces;
        pieces.exteriors.push_back(wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))").release());
        pieces.exteriors.push_back(wkt(smaller).release());
        const std::string before = ringText(pieces.exterior(0)) + ringText(pieces.exterior(1));
        processor.dealOnePointPieces(pieces.exteriors, pieces.holes);
        EXPECT_EQ(ringText(pieces.exterior(0)) + ringText(pieces.exterior(1)), before);
    }
}

TEST(RingContactsTest, HoleAlongTheExteriorOpens)
{
    PolygonSelftwineProcessor processor;
    processor.setFuzzyTolerance(kFuzzy);
    processor.setIntersectionEpsilon(1e-9);
    GeometryPtr notched = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (0 2, 3 2, 3 4, 0 4, 0 2))");
    PolygonSelftwineProcessor::GeometryList out;
    ASSERT_TRUE(processor.cacExteriorInteriorRingCollinear(static_cast<const Polygon*>(notched.get()), out, false));
    ASSERT_EQ(out.size(), 1u);
    GeometryPtr opened(out[0]);
    EXPECT_EQ(static_cast<const Polygon*>(opened.get())->getInteriorRingsCount(), 0u);
    EXPECT_NEAR(RepairTest::area(opened.get()), 94.0, 1e-9);
    EXPECT_TRUE(RepairTest::isValid(opened.get()));

    // Nothing to do: no holes and the ring count unchanged.
    GeometryPtr square = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
    PolygonSelftwineProcessor::GeometryList none;
    EXPECT_FALSE(processor.cacExteriorInteriorRingCollinear(static_cast<const Polygon*>(square.get()), none, false));
    EXPECT_TRUE(none.empty());

    // The same through the repair with the collinear flag.
    processor.setCheckExteriorInteriorRingCollinear(true);
    processor.setSourcePolygon(notched.get());
    ASSERT_TRUE(processor.isSelftwine());
    processor.normalize();
    ASSERT_NE(processor.getResultGeometry(), nullptr);
    EXPECT_TRUE(RepairTest::isValid(processor.getResultGeometry()));
    EXPECT_NEAR(RepairTest::area(processor.getResultGeometry()), 94.0, 1e-9);
}

TEST(RingContactsTest, CrossingsBecomeVerticesOfBothRings)
{
    PolygonSelftwineProcessor processor;
    processor.setFuzzyTolerance(kFuzzy);
    processor.setIntersectionEpsilon(1e-9);
    GeometryPtr polygon = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (8 4, 12 4, 12 6, 8 6, 8 4))");
    auto* target = static_cast<Polygon*>(polygon.get());
    ASSERT_TRUE(processor.insertPointIntoPolygon(target));
    EXPECT_EQ(RepairTest::toWkt(target->getExteriorRing()),
              RepairTest::toWkt(wkt("LINEARRING (0 0, 10 0, 10 4, 10 6, 10 10, 0 10, 0 0)").get()));
    EXPECT_EQ(RepairTest::toWkt(target->getInteriorRing(0)),
              RepairTest::toWkt(wkt("LINEARRING (8 4, 10 4, 12 4, 12 6, 10 6, 8 6, 8 4)").get()));
    EXPECT_FALSE(processor.insertPointIntoPolygon(nullptr));
}

} // namespace
