// Necks on shapes whose answer is known: a corridor between two squares is
// one neck, while a dead-end corridor, a strip narrow everywhere and a
// plain square have none; zero thresholds find nothing; the result is the
// source less its necks; the lifecycle of the getters.

#include <CartoKernel/narrow/PolygonNeckProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "support/OwnedGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonNeckProcessor;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using KernelTest::makePolygon;

typedef KernelTest::OwnedGeometry GeometryPtr;

double area(const Geometry* geometry)
{
    return geometry == nullptr ? 0 : GeometryAlgorithm::cacGeometryArea(geometry);
}

std::uint64_t vertexCount(const Geometry* polygon)
{
    return static_cast<const Geometries::Polygon*>(polygon)->getExteriorRing()->getPointsCount() - 1;
}

double perimeter(const Geometry* polygon)
{
    return GeometryAlgorithm::cacGeometryLength(static_cast<const Geometries::Polygon*>(polygon)->getExteriorRing());
}

// Two 20 x 20 squares joined by a corridor 2 wide and 20 long.
GeometryPtr dumbbell()
{
    return makePolygon({{0, 0}, {20, 0}, {20, 9}, {40, 9}, {40, 0}, {60, 0}, {60, 20}, {40, 20}, {40, 11},
                        {20, 11}, {20, 20}, {0, 20}});
}

// A 20 x 20 square with a dead-end corridor 2 wide and 20 long.
GeometryPtr peninsula()
{
    return makePolygon({{0, 0}, {20, 0}, {20, 9}, {40, 9}, {40, 11}, {20, 11}, {20, 20}, {0, 20}});
}

void configure(PolygonNeckProcessor& processor, double averageLength = 3, double singleHeight = 3)
{
    processor.setDensityScal(-1);
    processor.setDensityThreshold(1);
    processor.setAverageLengthThreshold(averageLength);
    processor.setSingleHeightThreshold(singleHeight);
}

TEST(PolygonNeckProcessorTest, CorridorBetweenTwoSquaresIsOneNeckCutFromTheSource)
{
    const GeometryPtr shape = dumbbell();
    PolygonNeckProcessor processor;
    configure(processor);
    processor.setSourceGeometry(shape.get());
    const PolygonNeckProcessor::GeometryList& necks = processor.getNeckGeometry();
    ASSERT_EQ(necks.size(), 1u);
    const Geometries::Envelope box = necks[0]->getEnvelope();
    EXPECT_GE(box.getMinX(), 19);
    EXPECT_LE(box.getMaxX(), 41);
    EXPECT_GE(box.getMinY(), 9 - 1e-9);
    EXPECT_LE(box.getMaxY(), 11 + 1e-9);
    EXPECT_GT(area(necks[0]), 20);

    processor.calcResultGeometry();
    ASSERT_NE(processor.getResultGeometry(), nullptr);
    EXPECT_NEAR(area(processor.getResultGeometry()) + area(necks[0]), area(shape.get()), 1e-6);
}

TEST(PolygonNeckProcessorTest, EachConnectedSetOfNeckTrianglesIsOneNeck)
{
    // Three squares in a row joined by two corridors: two necks, each one
    // polygon over its own corridor.
    const GeometryPtr shape =
        makePolygon({{0, 0}, {20, 0}, {20, 9}, {40, 9}, {40, 0}, {60, 0}, {60, 9}, {80, 9}, {80, 0}, {100, 0},
                     {100, 20}, {80, 20}, {80, 11}, {60, 11}, {60, 20}, {40, 20}, {40, 11}, {20, 11}, {20, 20},
                     {0, 20}});
    PolygonNeckProcessor processor;
    configure(processor);
    processor.setSourceGeometry(shape.get());
    const PolygonNeckProcessor::GeometryList& necks = processor.getNeckGeometry();
    ASSERT_EQ(necks.size(), 2u);
    double left = 1e300;
    double right = -1e300;
    for (const Geometry* neck : necks) {
        EXPECT_EQ(neck->getGeometryType(), Geometries::GeometryType_Polygon);
        const Geometries::Envelope box = neck->getEnvelope();
        EXPECT_LE(box.getWidth(), 22);
        left = std::min(left, box.getMinX());
        right = std::max(right, box.getMaxX());
    }
    EXPECT_GE(left, 19);
    EXPECT_LE(right, 81);
}

TEST(PolygonNeckProcessorTest, ShapesWithoutANeck)
{
    const GeometryPtr square = makePolygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    const GeometryPtr strip = makePolygon({{0, 0}, {40, 0}, {40, 2}, {0, 2}});
    const GeometryPtr deadEnd = peninsula();
    const GeometryPtr shape = dumbbell();
    struct Case {
        const char* name;
        const Geometry* geometry;
        double averageLength;
        double singleHeight;
    } cases[] = {
        {"square", square.get(), 3, 3},
        {"strip narrow everywhere", strip.get(), 3, 3},
        {"dead-end corridor", deadEnd.get(), 3, 3},
        {"dumbbell with average length threshold 0", shape.get(), 0, 3},
        {"dumbbell with single height threshold 0", shape.get(), 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonNeckProcessor processor;
        configure(processor, c.averageLength, c.singleHeight);
        processor.setSourceGeometry(c.geometry);
        processor.calcResultGeometry();
        EXPECT_TRUE(processor.getNeckGeometry().empty());
        const Geometry* result = processor.getResultGeometry();
        ASSERT_NE(result, nullptr);
        EXPECT_NEAR(area(result), area(c.geometry), 1e-9);
        // The source as densified for the triangulation (a vertex at least
        // every metre), not the source as given.
        ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_Polygon);
        EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(result, c.geometry));
        EXPECT_GE(vertexCount(result), perimeter(c.geometry));
    }
}

TEST(PolygonNeckProcessorTest, FailedCutKeepsTheLastResult)
{
    // The dumbbell beside a self-crossing ring: the neck is found, but no
    // difference with this source succeeds. The source must not be lost.
    GeometryPtr shape = dumbbell();
    GeometryPtr bowtie = makePolygon({{100, 0}, {110, 10}, {110, 0}, {100, 10}});
    Geometries::GeoVectorT<Geometries::Polygon*> members;
    members.push_back(static_cast<Geometries::Polygon*>(shape.release()));
    members.push_back(static_cast<Geometries::Polygon*>(bowtie.release()));
    const GeometryPtr source(GeometryFactory::createMultiPolygon(members, true));
    PolygonNeckProcessor processor;
    configure(processor);
    processor.setSourceGeometry(source.get());
    processor.calcResultGeometry();
    EXPECT_EQ(processor.getNeckGeometry().size(), 1u);
    ASSERT_NE(processor.getResultGeometry(), nullptr);
    EXPECT_NEAR(area(processor.getResultGeometry()), area(source.get()), 1e-9);
}

TEST(PolygonNeckProcessorTest, ResultOnlyAfterItsComputationAndResetEmptiesEverything)
{
    const GeometryPtr shape = dumbbell();
    PolygonNeckProcessor processor;
    configure(processor);
    processor.setSourceGeometry(shape.get());
    EXPECT_FALSE(processor.getNeckGeometry().empty());
    EXPECT_EQ(processor.getResultGeometry(), nullptr);
    processor.calcResultGeometry();
    EXPECT_NE(processor.getResultGeometry(), nullptr);
    processor.reset();
    EXPECT_EQ(processor.getResultGeometry(), nullptr);
    processor.calcResultGeometry();
    EXPECT_EQ(processor.getResultGeometry(), nullptr);
    EXPECT_TRUE(processor.getNeckGeometry().empty());

    // Parameters survive the reset: the same source finds the neck again.
    processor.reset();
    processor.setSourceGeometry(shape.get());
    EXPECT_EQ(processor.getNeckGeometry().size(), 1u);
}

} // namespace
