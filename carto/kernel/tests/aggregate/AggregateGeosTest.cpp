// Buffer aggregation: closing, point circles and the two engines.

#include <CartoKernel/aggregate/AggregateGeos.h>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace Vel;
using CartoKernel::AggregateGeos;
using Geometries::Geometry;
using RepairTest::wkt;

struct AggregateDeleter {
    void operator()(AggregateGeos* aggregate) const { AggregateGeos::destroy(aggregate); }
};
typedef std::unique_ptr<AggregateGeos, AggregateDeleter> AggregatePtr;

// Only the distance is set here, so a test that needs a certain join, mode or circle number has to
// set it before adding geometries or running a step.
AggregatePtr makeAggregate(double delta)
{
    AggregatePtr aggregate(AggregateGeos::create());
    aggregate->setDeltaDistance(delta);
    return aggregate;
}

void add(AggregateGeos& aggregate, const char* text)
{
    // release gives up the pointer and the flag true passes ownership on, so nothing here may
    // delete the geometry afterwards.
    aggregate.addGeometry(wkt(text).release(), true);
}

std::uint64_t vertexCount(const Geometry* geometry)
{
    // The cast is unchecked, so the caller must know that it holds a polygon. Holes are not
    // counted, and the closing point is: a plain square gives 5.
    const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
    return polygon->getExteriorRing()->getPointsCount();
}

const char* kSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
const char* kSquareThreeRight = "POLYGON ((13 0, 23 0, 23 10, 13 10, 13 0))";

TEST(AggregateGeosTest, ExpandJoinsKeepTheirMeaning)
{
    // The join enumeration is that of the set operator (0 square, 1 mitre,
    // 2 round), not the clipping library's own numbering.
    struct Case {
        int join;
        double area;
        std::uint64_t maxVertices;
    };
    // Offsetting the 10 by 10 square by 5 with mitres gives 20 * 20 = 400 and 4 corners plus the
    // closing point. Round joins give the square, four side strips of 10 * 5 = 50 and four quarter
    // circles that make one circle of radius 5, about 378.5 together. The area 0.0 of the square
    // join is not read; its branch below tests a range, and 9 points are an octagon with its
    // closing point.
    const Case cases[] = {
        {Algorithm::PolygonSetOperator::Miter, 400.0, 5},
        {Algorithm::PolygonSetOperator::Square, 0.0, 9},
        {Algorithm::PolygonSetOperator::Round, 100 + 4 * 50 + 3.14159265 * 25, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.join);
        AggregatePtr aggregate = makeAggregate(5);
        aggregate->setJoinType(c.join);
        add(*aggregate, kSquare);
        aggregate->expandBuffer();
        ASSERT_EQ(aggregate->getResult().size(), 1u);
        const Geometry* result = aggregate->getResult()[0];
        EXPECT_LE(vertexCount(result), c.maxVertices);
        if (c.join == Algorithm::PolygonSetOperator::Miter) {
            EXPECT_TRUE(RepairTest::sameShape(result, wkt("POLYGON ((-5 -5, 15 -5, 15 15, -5 15, -5 -5))").get()))
                << RepairTest::toWkt(result);
        } else if (c.join == Algorithm::PolygonSetOperator::Round) {
            // An arc is drawn as short chords, so its area misses that of the true circle by a
            // little; hence the wide tolerance.
            EXPECT_NEAR(RepairTest::area(result), c.area, 1.0);
            EXPECT_GT(vertexCount(result), 8u);
        } else {
            EXPECT_LT(RepairTest::area(result), 400.0);
            // A square join cuts each corner somewhere between a straight bevel, which adds 5 * 5
            // / 2 = 12.5, and the full mitre, which adds 25. The area therefore lies between 350
            // and 400.
            EXPECT_GT(RepairTest::area(result), 100 + 4 * 50 + 4 * 12.5);
        }
    }
}

TEST(AggregateGeosTest, ExpandShrinkClosesGaps)
{
    struct Case {
        double delta;
        std::size_t parts;
    };
    // The gap is 3 wide. Growing both squares by 2 covers 4 and joins them, and shrinking back
    // keeps the bridge; growing by 1 covers only 2, so two parts remain.
    const Case cases[] = {{2.0, 1}, {1.0, 2}};
    for (unsigned char mode : {1, 2}) {
        for (const Case& c : cases) {
            // The mode is cast to int because an unsigned char would be streamed as a character.
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " delta " << c.delta);
            AggregatePtr aggregate = makeAggregate(c.delta);
            aggregate->setAggregateMode(mode);
            aggregate->setGeographic(false);
            aggregate->setJoinStyle(2); // mitre buffers of GEOS
            aggregate->setMitreLimit(5);
            aggregate->setQuadrantSegments(8);
            add(*aggregate, kSquare);
            add(*aggregate, kSquareThreeRight);
            aggregate->expandShrink();
            ASSERT_EQ(aggregate->getResult().size(), c.parts);
            for (const Geometry* part : aggregate->getResult())
                EXPECT_TRUE(RepairTest::isValid(part));
            if (c.parts == 1) {
                // Two squares of 100 and the closed gap of 3 * 10 make 230. The tight tolerance
                // holds because mitred corners come back sharp after the shrinking, where rounded
                // ones would lose area.
                EXPECT_NEAR(RepairTest::area(aggregate->getResult()[0]), 230.0, 1e-6);
            }
        }
    }
}

// Normalising only what it can change gives the closing that normalising
// everything gives: offsets overlapping, a courtyard that stays a hole, two
// buildings meeting at a corner, and a crossing source that only its
// normalisation makes an area.
TEST(AggregateGeosTest, ClosingIsTheSameWhenOnlyWhatNeedsItIsNormalised)
{
    // The second shape starts 3 to the right of the first, so offsets of 2 overlap. The third
    // touches the second only at (33, 20). The last ring crosses itself at (4, 17), and its two
    // lobes cancel out in signed area.
    const char* const group[] = {
        kSquare,
        "POLYGON ((13 0, 33 0, 33 20, 13 20, 13 0), (16 3, 16 17, 30 17, 30 3, 16 3))",
        "POLYGON ((33 20, 40 20, 40 27, 33 27, 33 20))",
        "POLYGON ((0 13, 8 21, 8 13, 0 21, 0 13))",
    };
    Geometries::GeoVectorT<Geometry*> closings[2];
    // Declared outside the loop because the lists above hold plain pointers into the results: both
    // aggregates have to live until the comparison is done.
    AggregatePtr aggregates[2];
    for (int normalizeAll = 0; normalizeAll < 2; ++normalizeAll) {
        AggregatePtr& aggregate = aggregates[normalizeAll];
        aggregate = makeAggregate(2.0);
        aggregate->setNormalize(true);
        aggregate->setNormalizeAll(normalizeAll == 1);
        for (const char* text : group)
            add(*aggregate, text);
        aggregate->expandShrink();
        closings[normalizeAll] = aggregate->getResult();
    }
    ASSERT_EQ(closings[0].size(), closings[1].size());
    // Without this check two empty results would agree and the loop below would test nothing.
    ASSERT_FALSE(closings[0].empty());
    // The courtyard spans 16 to 30 by 3 to 17. Growing by 2 narrows it to 10 by 10, so it does not
    // vanish and shrinking opens it again. This probe stays 1 inside its walls, so that small
    // differences along the edges do not count as overlap.
    const auto courtyard = wkt("POLYGON ((17 4, 29 4, 29 16, 17 16, 17 4))");
    for (std::size_t i = 0; i < closings[0].size(); ++i) {
        EXPECT_TRUE(RepairTest::isValid(closings[0][i])) << RepairTest::toWkt(closings[0][i]);
        // Parts are compared index by index, so both runs must also give them in the same order.
        EXPECT_TRUE(RepairTest::sameShape(closings[0][i], closings[1][i])) << RepairTest::toWkt(closings[0][i]);
        // The courtyard stays open.
        RepairTest::GeometryPtr common(
            GeosBridge::GeometryAlgo::intersection(closings[0][i], courtyard.get()));
        EXPECT_TRUE(common == nullptr || RepairTest::area(common.get()) < 1e-9);
    }
}

TEST(AggregateGeosTest, ZeroDistanceHandsInputsOnThenUnites)
{
    AggregatePtr aggregate = makeAggregate(0);
    add(*aggregate, kSquare);
    add(*aggregate, "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))");
    aggregate->expand(1.0);
    // Moved unchanged, the source list emptied.
    ASSERT_EQ(aggregate->getResult().size(), 2u);
    EXPECT_TRUE(aggregate->getSources().empty());
    EXPECT_TRUE(RepairTest::sameShape(aggregate->getResult()[0], wkt(kSquare).get()));
    aggregate->merge();
    // The sources are already empty here, so with a distance of zero this call has to leave the
    // united result in place.
    aggregate->expand(-1.0);
    ASSERT_EQ(aggregate->getResult().size(), 1u);
    // The squares overlap in 5 * 5, so the union is 100 + 100 - 25 = 175.
    EXPECT_NEAR(RepairTest::area(aggregate->getResult()[0]), 175.0, 1e-9);
}

// The points here are handed over (add passes ownership): each is released
// once replaced by its circle, which the sanitizer build checks.
TEST(AggregateGeosTest, PointsBecomeCircles)
{
    {
        AggregatePtr aggregate = makeAggregate(1);
        add(*aggregate, "POINT (3 4)");
        ASSERT_EQ(aggregate->getSources().size(), 1u);
        // With no circle number set, the point becomes an upright box reaching the distance 1 to
        // each side.
        EXPECT_TRUE(RepairTest::sameShape(aggregate->getSources()[0], wkt("POLYGON ((2 3, 4 3, 4 5, 2 5, 2 3))").get()));
    }
    {
        AggregatePtr aggregate = makeAggregate(1);
        aggregate->setPointCircleBufferNum(8);
        add(*aggregate, "POINT (3 4)");
        ASSERT_EQ(aggregate->getSources().size(), 1u);
        const auto* ring = static_cast<const Geometries::Polygon*>(aggregate->getSources()[0])->getExteriorRing();
        // Eight corners plus the closing point. The first lies at angle zero, at (3 + 1, 4).
        ASSERT_EQ(ring->getPointsCount(), 9u);
        EXPECT_DOUBLE_EQ(ring->getPoint(0).getX(), 4.0);
        EXPECT_DOUBLE_EQ(ring->getPoint(0).getY(), 4.0);
        EXPECT_NEAR(ring->getPoint(2).getX(), 3.0, 1e-12); // a quarter turn on: counter-clockwise
        EXPECT_NEAR(ring->getPoint(2).getY(), 5.0, 1e-12);
    }
    {
        // A circle number below four is raised to four.
        AggregatePtr aggregate = makeAggregate(1);
        aggregate->setPointCircleBufferNum(2);
        add(*aggregate, "MULTIPOINT ((0 0), (10 0), (20 0))");
        ASSERT_EQ(aggregate->getSources().size(), 1u);
        const Geometry* circles = aggregate->getSources()[0];
        ASSERT_EQ(circles->getGeometryType(), Geometries::GeometryType_MultiPolygon);
        EXPECT_EQ(static_cast<const Geometries::MultiPolygon*>(circles)->getCount(), 3u);
        // Each point gives a 2 by 2 box of area 4, so three give 12. Four corners set on the
        // circle itself would give only 2 each, 6 in all.
        EXPECT_DOUBLE_EQ(RepairTest::area(circles), 12.0);
    }
    {
        // A borrowed point is left to the caller.
        AggregatePtr aggregate = makeAggregate(1);
        // Being declared later, the point is destroyed before the aggregate; had the aggregate
        // released it too, it would be freed twice.
        RepairTest::GeometryPtr point = wkt("POINT (1 1)");
        aggregate->addGeometry(point.get(), false);
        EXPECT_EQ(aggregate->getSources().size(), 1u);
    }
    {
        // With distance zero there is no radius, so the point is kept as a point.
        AggregatePtr aggregate = makeAggregate(0);
        add(*aggregate, "POINT (3 4)");
        ASSERT_EQ(aggregate->getSources().size(), 1u);
        EXPECT_EQ(aggregate->getSources()[0]->getGeometryType(), Geometries::GeometryType_Point);
    }
}

TEST(AggregateGeosTest, MergeEngines)
{
    {
        // A union that is no polygon leaves nothing.
        AggregatePtr aggregate = makeAggregate(0);
        add(*aggregate, "LINESTRING (0 0, 10 0)");
        aggregate->merge();
        EXPECT_TRUE(aggregate->getResult().empty());
    }
    {
        AggregatePtr aggregate = makeAggregate(0);
        add(*aggregate, kSquare);
        aggregate->merge_geos();
        ASSERT_EQ(aggregate->getResult().size(), 1u);
        // The sources survive merge_geos, and even a single one comes out as a separate geometry,
        // so the two lists do not share an object.
        EXPECT_NE(aggregate->getResult()[0], aggregate->getSources()[0]);
        EXPECT_TRUE(RepairTest::sameShape(aggregate->getResult()[0], wkt(kSquare).get()));
    }
    {
        // Two lines that do not meet put more than one input through the union; the outcome is
        // still no polygon, so the list stays empty.
        AggregatePtr aggregate = makeAggregate(0);
        add(*aggregate, "LINESTRING (0 0, 10 0)");
        add(*aggregate, "LINESTRING (0 5, 10 5)");
        aggregate->merge_geos();
        EXPECT_TRUE(aggregate->getResult().empty());
    }
}

TEST(AggregateGeosTest, AggregateModeChoosesEngines)
{
    // A mitre offset of the clipper keeps the square's four corners; a GEOS
    // buffer with the normaliser's round joins rounds them.
    struct Case {
        unsigned char mode;
        bool roundCorners;
    };
    const Case cases[] = {{1, false}, {4, false}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        AggregatePtr aggregate = makeAggregate(2);
        aggregate->setAggregateMode(c.mode);
        add(*aggregate, kSquare);
        add(*aggregate, kSquareThreeRight);
        aggregate->expand(1.0);
        // The offsets of 2 overlap across the gap of 3, yet expand keeps one result for each
        // source; only merge unites them.
        ASSERT_EQ(aggregate->getResult().size(), 2u);
        // Five points are four corners and the closing point, so more than five means rounded
        // corners.
        EXPECT_EQ(vertexCount(aggregate->getResult()[0]) > 5, c.roundCorners);
        aggregate->merge();
        ASSERT_EQ(aggregate->getResult().size(), 1u);
        EXPECT_TRUE(RepairTest::isValid(aggregate->getResult()[0]));
    }
}

TEST(AggregateGeosTest, PerGeometryDistancesNeedMatchingCounts)
{
    // With an empty result list the per-geometry distances are not used:
    // the delta distance applies.
    AggregatePtr aggregate = makeAggregate(1);
    add(*aggregate, kSquare);
    aggregate->addDeltaDistance(5);
    aggregate->expand(1.0);
    ASSERT_EQ(aggregate->getResult().size(), 1u);
    // Delta 1 turns the square into 12 * 12 = 144; the added distance 5 would have given 20 * 20 =
    // 400.
    EXPECT_NEAR(RepairTest::area(aggregate->getResult()[0]), 144.0, 1e-9);
}

TEST(AggregateGeosTest, ResetKeepsSettings)
{
    AggregatePtr aggregate = makeAggregate(2);
    aggregate->setJoinType(0);
    add(*aggregate, kSquare);
    // Run first so that reset has a result to drop, not only sources.
    aggregate->expand(1.0);
    aggregate->reset();
    EXPECT_TRUE(aggregate->getResult().empty());
    EXPECT_TRUE(aggregate->getSources().empty());
    EXPECT_EQ(aggregate->getJoinType(), 0);
    EXPECT_EQ(aggregate->getDeltaDistance(), 2.0);
}

} // namespace
