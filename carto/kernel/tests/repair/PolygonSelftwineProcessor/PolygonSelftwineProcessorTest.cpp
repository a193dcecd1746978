// Polygon self-intersection repair: detection, the rebuild of exteriors,
// holes and members, and the source filter.

#include <CartoKernel/repair/PolygonSelftwineProcessor.h>

#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "../RepairTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Vel;
using CartoKernel::PolygonSelftwineProcessor;
using Geometries::Geometry;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

const char* kSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
// Two triangles of area 25 (left and right) that meet where the exterior
// crosses itself, at (5 5).
const char* kBowTie = "POLYGON ((0 0, 10 10, 10 0, 0 10, 0 0))";

struct Repair {
    bool selftwine;
    GeometryPtr result;
};

Repair repair(PolygonSelftwineProcessor& processor, const char* text)
{
    processor.reset();
    GeometryPtr source = wkt(text);
    processor.setSourcePolygon(source.get());
    Repair out;
    out.selftwine = processor.isSelftwine();
    processor.normalize();
    if (processor.getResultGeometry() != nullptr)
        out.result.reset(processor.getResultGeometry()->clone());
    return out;
}

TEST(PolygonSelftwineProcessorTest, DetectsAndRebuilds)
{
    struct Case {
        const char* name;
        const char* input;
        bool selftwine;
        // Expected result (topologically equal), null for none.
        const char* expected;
    };
    const Case cases[] = {
        {"valid polygon", kSquare, false, nullptr},
        {"valid polygon with a free hole", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))", false,
         nullptr},
        {"exterior crossing itself once", kBowTie, true,
         "MULTIPOLYGON (((0 0, 5 5, 0 10, 0 0)), ((10 0, 10 10, 5 5, 10 0)))"},
        // A hole touching the exterior in one point is caught by the
        // prepared ring test, without the segment tests.
        {"hole touching the exterior", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (0 5, 3 4, 3 6, 0 5))", true,
         "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 5, 0 0), (0 5, 3 4, 3 6, 0 5))"},
        {"hole crossing the exterior", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (8 4, 12 4, 12 6, 8 6, 8 4))", true,
         "POLYGON ((0 0, 10 0, 10 4, 8 4, 8 6, 10 6, 10 10, 0 10, 0 0))"},
        {"two holes crossing", "POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (2 2, 8 2, 8 8, 2 8, 2 2), "
                               "(6 6, 12 6, 12 12, 6 12, 6 6))",
         true, "POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (2 2, 8 2, 8 6, 12 6, 12 12, 6 12, 6 8, 2 8, 2 2))"},
        // Every member is rebuilt and all are united.
        {"multipolygon with one invalid member",
         "MULTIPOLYGON (((0 0, 10 10, 10 0, 0 10, 0 0)), ((20 0, 30 0, 30 10, 20 10, 20 0)), "
         "((25 5, 35 5, 35 15, 25 15, 25 5)))",
         true,
         "MULTIPOLYGON (((0 0, 5 5, 0 10, 0 0)), ((10 0, 10 10, 5 5, 10 0)), "
         "((20 0, 30 0, 30 5, 35 5, 35 15, 25 15, 25 10, 20 10, 20 0)))"},
    };
    PolygonSelftwineProcessor processor;
    processor.setFuzzyTolerance(1e-6);
    processor.setIntersectionEpsilon(1e-9);
    processor.setRedundancyVertexTolerance(1e-6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Repair out = repair(processor, c.input);
        EXPECT_EQ(out.selftwine, c.selftwine);
        if (c.expected == nullptr) {
            EXPECT_FALSE(out.result);
            continue;
        }
        ASSERT_TRUE(out.result);
        EXPECT_TRUE(RepairTest::isValid(out.result.get())) << RepairTest::toWkt(out.result.get());
        EXPECT_TRUE(RepairTest::sameShape(out.result.get(), wkt(c.expected).get()))
            << RepairTest::toWkt(out.result.get());
    }
}

TEST(PolygonSelftwineProcessorTest, OnePointContactsPassSeparatesATouchingHole)
{
    // The hole touches the exterior at the exterior's vertex (10 5).
    const char* touching = "POLYGON ((0 0, 10 0, 10 5, 10 10, 0 10, 0 0), (10 5, 8 6, 8 4, 10 5))";
    PolygonSelftwineProcessor processor;
    processor.setFuzzyTolerance(1e-6);
    processor.setIntersectionEpsilon(1e-9);
    processor.setModeStyle(PolygonSelftwineProcessor::kModeOnePointContacts);
    const Repair out = repair(processor, touching);
    ASSERT_TRUE(out.selftwine);
    ASSERT_TRUE(out.result);
    ASSERT_EQ(out.result->getGeometryType(), Geometries::GeometryType_Polygon);
    const auto* polygon = static_cast<const Geometries::Polygon*>(out.result.get());
    // The hole keeps its own ring, moved 1 % into itself, off the exterior.
    ASSERT_EQ(polygon->getInteriorRingsCount(), 1u);
    EXPECT_TRUE(RepairTest::isValid(polygon));
    EXPECT_FALSE(GeosBridge::GeometryAlgo::touches(polygon->getExteriorRing(), polygon->getInteriorRing(0)));
    EXPECT_NEAR(RepairTest::area(polygon), 100 - 1.98, 1e-9);
}

TEST(PolygonSelftwineProcessorTest, SegmentTestsCatchRingsWithinTheFuzzyTolerance)
{
    struct Case {
        const char* name;
        const char* input;
    };
    // Rings that do not touch but come within 0.05 of each other.
    const Case cases[] = {
        {"hole near the exterior", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (0.05 4, 3 4, 3 6, 0.05 6, 0.05 4))"},
        {"holes near each other", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2), "
                                  "(4.05 2, 6 2, 6 4, 4.05 4, 4.05 2))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonSelftwineProcessor processor;
        processor.setFuzzyTolerance(0.1);
        processor.setIntersectionEpsilon(1e-9);
        GeometryPtr polygon = wkt(c.input);
        processor.setSourcePolygon(polygon.get());
        EXPECT_FALSE(processor.isSelftwine());
        processor.setModeStyle(PolygonSelftwineProcessor::kModeSegmentTests);
        EXPECT_TRUE(processor.isSelftwine());
    }
}

TEST(PolygonSelftwineProcessorTest, SourceFilterDropsLoopsOutsideTheSource)
{
    // Only the left lobe of the bow-tie lies inside the source area.
    GeometryPtr source = wkt("POLYGON ((-1 -1, 4 -1, 4 11, -1 11, -1 -1))");
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(source.get());
    ASSERT_NE(prepared, nullptr);
    PolygonSelftwineProcessor processor;
    processor.setFuzzyTolerance(1e-6);
    processor.setIntersectionEpsilon(1e-9);
    processor.setSrsPreparedGeometry(prepared);
    const Repair out = repair(processor, kBowTie);
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    ASSERT_TRUE(out.result);
    EXPECT_TRUE(RepairTest::sameShape(out.result.get(), wkt("POLYGON ((0 0, 5 5, 0 10, 0 0))").get()))
        << RepairTest::toWkt(out.result.get());
}

TEST(PolygonSelftwineProcessorTest, RejectsOtherTypesAndReleasesReplacedSources)
{
    PolygonSelftwineProcessor processor;
    GeometryPtr line = wkt("LINESTRING (0 0, 10 10, 10 0, 0 10)");
    processor.setSourcePolygon(line.get());
    EXPECT_FALSE(processor.isSelftwine());
    processor.normalize();
    EXPECT_EQ(processor.getResultGeometry(), nullptr);

    // A second source replaces the first (the first is released, which the
    // leak checker of the sanitizer build watches).
    GeometryPtr bowTie = wkt(kBowTie);
    GeometryPtr square = wkt(kSquare);
    processor.setSourcePolygon(bowTie.get());
    processor.setSourcePolygon(square.get());
    EXPECT_FALSE(processor.isSelftwine());

    // normalize needs the flag of isSelftwine.
    processor.reset();
    processor.setSourcePolygon(bowTie.get());
    processor.normalize();
    EXPECT_EQ(processor.getResultGeometry(), nullptr);
}

} // namespace
