// The normalised buffer: the GEOS call chosen by the style settings, the
// shapes that skip the repair, the repair switch, the inverted holes of
// closed lines and the list form.

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include "RepairTestSupport.h"

#include <gtest/gtest.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace Vel;
using CartoKernel::GeometryUtilBufferNormalize;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using RepairTest::GeometryPtr;
using RepairTest::toWkt;
using RepairTest::wkt;

// A fuzzy tolerance far above the size of the shapes makes every checked
// buffer look self-intersecting and leaves the repair nothing: it shows
// which buffers go through the check.
constexpr double kSwampingTolerance = 1e3;

TEST(GeometryUtilBufferNormalizeTest, ZeroDistanceGivesAClone)
{
    GeometryUtilBufferNormalize buffer;
    GeometryPtr bowTie = wkt("POLYGON ((0 0, 10 10, 10 0, 0 10, 0 0))");
    GeometryPtr copy(buffer.getBuffer(bowTie.get(), 0.0));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), bowTie.get());
    EXPECT_EQ(toWkt(copy.get()), toWkt(bowTie.get()));
    EXPECT_EQ(buffer.getBuffer(nullptr, 1.0), nullptr);
}

TEST(GeometryUtilBufferNormalizeTest, StyleSelectsTheGeosCall)
{
    GeometryPtr line = wkt("LINESTRING (0 0, 10 0, 10 10)");
    struct Case {
        int quadrantSegments;
        int endCap;
        int join;
        double mitre;
        int arguments; // 1 distance only, 3 with quadrant segments, 6 styled
    };
    const Case cases[] = {
        {0, 2, 2, 5, 1}, {8, 1, 1, 0, 3}, {8, 1, 1, 2, 6}, {8, 2, 2, 3, 6}, {4, 3, 3, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quadrantSegments << " " << c.endCap << " " << c.join << " " << c.mitre);
        GeometryUtilBufferNormalize buffer;
        buffer.setQuadrantSegments(c.quadrantSegments);
        buffer.setEndCapStyle(c.endCap);
        buffer.setJoinStyle(c.join);
        buffer.setMitreLimit(c.mitre);
        GeometryPtr result(buffer.getBuffer(line.get(), 1.5));
        GeometryPtr expected;
        if (c.arguments == 1)
            expected.reset(GeometryAlgo::buffer(line.get(), 1.5));
        else if (c.arguments == 3)
            expected.reset(GeometryAlgo::buffer(line.get(), 1.5, c.quadrantSegments));
        else
            expected.reset(GeometryAlgo::buffer(line.get(), 1.5, c.quadrantSegments, c.endCap, c.join, c.mitre));
        ASSERT_TRUE(result);
        EXPECT_EQ(toWkt(result.get()), toWkt(expected.get()));
    }
}

TEST(GeometryUtilBufferNormalizeTest, SimpleShapesAndTheSwitchSkipTheRepair)
{
    struct Case {
        const char* input;
        bool checked;
    };
    const Case cases[] = {
        {"POINT (0 0)", false},
        {"LINESTRING (0 0, 3 1)", false},
        {"LINESTRING (0 0, 3 0, 0 3, 0 0)", false},
        {"LINEARRING (0 0, 3 0, 0 3, 0 0)", false},
        {"POLYGON ((0 0, 3 0, 0 3, 0 0))", false},
        {"LINESTRING (0 0, 3 0, 3 3)", true},
        {"POLYGON ((0 0, 3 0, 3 3, 0 3, 0 0))", true},
        {"POLYGON ((0 0, 9 0, 0 9, 0 0), (1 1, 2 1, 1 2, 1 1))", true},
        {"MULTIPOINT ((0 0), (5 5))", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        GeometryPtr input = wkt(c.input);
        GeometryPtr plain(GeometryAlgo::buffer(input.get(), 0.5));
        ASSERT_TRUE(plain);
        GeometryUtilBufferNormalize buffer;
        buffer.setFuzzyTolerance(kSwampingTolerance);
        GeometryPtr result(buffer.getBuffer(input.get(), 0.5));
        if (c.checked) {
            EXPECT_FALSE(result && toWkt(result.get()) == toWkt(plain.get()));
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(toWkt(result.get()), toWkt(plain.get()));
        }
        // With the switch off every buffer comes back as GEOS made it.
        buffer.setProcessPolygonSelftwine(false);
        result.reset(buffer.getBuffer(input.get(), 0.5));
        ASSERT_TRUE(result);
        EXPECT_EQ(toWkt(result.get()), toWkt(plain.get()));
    }
}

// The closed line of a roundabout (a 12-gon of radius 9) beside a square
// ring of side 40: at 20 m GEOS contracts the 12-gon through itself and
// keeps the inverted ring as a hole that leaves part of the line out; the
// buffer drops that hole and keeps the square's true one (and the 12-gon's
// at 5 m), each buffer as GEOS made it otherwise.
TEST(GeometryUtilBufferNormalizeTest, InvertedHolesOfClosedLinesGoTrueHolesStay)
{
    std::string ring = "LINESTRING (";
    for (int k = 0; k <= 12; ++k) {
        const double a = 2 * M_PI * (k % 12) / 12 + 0.1;
        ring += (k ? ", " : "") + std::to_string(9 * std::cos(a)) + " " + std::to_string(9 * std::sin(a));
    }
    ring += ")";
    struct Case {
        std::string input;
        double distance;
        std::uint64_t holes;
    };
    const Case cases[] = {
        {ring, 20.0, 0},
        {ring, 5.0, 1},
        {"LINESTRING (0 0, 40 0, 40 40, 0 40, 0 0)", 5.0, 1},
        {"LINESTRING (0 0, 40 0, 40 40, 0 40, 0 0)", 19.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " at " + std::to_string(c.distance));
        GeometryPtr input = wkt(c.input.c_str());
        GeometryUtilBufferNormalize buffer;
        buffer.setGeographic(false);
        GeometryPtr result(buffer.getBuffer(input.get(), c.distance));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_Polygon);
        EXPECT_EQ(static_cast<const Geometries::Polygon*>(result.get())->getInteriorRingsCount(), c.holes);
        EXPECT_TRUE(RepairTest::isValid(result.get()));
        EXPECT_TRUE(GeometryAlgo::covers(result.get(), input.get()));
        // Only the hole differs from what GEOS made.
        GeometryPtr plain(GeometryAlgo::buffer(input.get(), c.distance));
        const auto* made = static_cast<const Geometries::Polygon*>(plain.get());
        GeometryPtr outline(Geometries::GeometryFactory::createPolygon(made->getExteriorRing(), false));
        EXPECT_NEAR(GeometryAlgo::getArea(result.get()), GeometryAlgo::getArea(c.holes == 0 ? outline.get() : made),
                    1e-9);
    }
}

TEST(GeometryUtilBufferNormalizeTest, ListFormAndNonFiniteDistances)
{
    GeometryPtr segment = wkt("LINESTRING (0 0, 3 1)");
    GeometryPtr bend = wkt("LINESTRING (0 0, 3 0, 3 3)");
    GeometryUtilBufferNormalize::GeometryList inputs;
    inputs.push_back(nullptr);
    inputs.push_back(segment.get());
    inputs.push_back(bend.get());

    GeometryUtilBufferNormalize buffer;
    buffer.setFuzzyTolerance(kSwampingTolerance);
    GeometryUtilBufferNormalize::GeometryList out;
    buffer.getBuffer(inputs, out, 0.5);
    ASSERT_EQ(out.size(), 2u);
    GeometryPtr first(out[0]);
    GeometryPtr second(out[1]);
    EXPECT_TRUE(first);
    // The bend's buffer cannot be repaired under the swamping tolerance.
    EXPECT_FALSE(second);

    // A distance that is not a finite number never reaches GEOS.
    buffer.setGeographic(false);
    const double distances[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
    for (double distance : distances) {
        EXPECT_EQ(buffer.getBuffer(segment.get(), distance), nullptr) << distance;
        GeometryUtilBufferNormalize::GeometryList nulls;
        buffer.getBuffer(inputs, nulls, distance);
        ASSERT_EQ(nulls.size(), 2u);
        EXPECT_EQ(nulls[0], nullptr);
        EXPECT_EQ(nulls[1], nullptr);
    }
}

TEST(GeometryUtilBufferNormalizeTest, ToleranceSets)
{
    GeometryUtilBufferNormalize buffer;
    EXPECT_DOUBLE_EQ(buffer.getFuzzyTolerance(), 1e-8);
    EXPECT_DOUBLE_EQ(buffer.getIntersectionEpsilon(), 1e-11);
    EXPECT_DOUBLE_EQ(buffer.getRedundancyVertexTolerance(), 1e-8);
    buffer.setGeographic(false);
    EXPECT_DOUBLE_EQ(buffer.getFuzzyTolerance(), 1e-6);
    EXPECT_DOUBLE_EQ(buffer.getIntersectionEpsilon(), 1e-9);
    EXPECT_DOUBLE_EQ(buffer.getRedundancyVertexTolerance(), 1e-6);
}

} // namespace
