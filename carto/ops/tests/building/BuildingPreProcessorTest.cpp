#include "BuildingLayerSupport.h"

#include <CartoOps/building/BuildingPreProcessor.h>

#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <memory>

namespace CartoOpsTests {
namespace {

using CartoKernel::BuildingPreProcessor;
using PreprocGeometry = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

using BuildingPreProcessorTest = BuildingLayerTest;

// Vertices of every ring of a geometry, or -1 for none.
int preprocPoints(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return -1;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_LineString:
        return static_cast<int>(static_cast<const Geometries::LineString*>(geometry)->getPointsCount());
    case Geometries::GeometryType_Polygon: {
        const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
        int count = preprocPoints(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            count += preprocPoints(polygon->getInteriorRing(i));
        return count;
    }
    default: {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        int count = 0;
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            count += preprocPoints(collection->getGeometry(i));
        return count;
    }
    }
}

Geometries::LineString* preprocLine(const std::vector<std::pair<double, double>>& points)
{
    Geometries::LineString* result = Geometries::GeometryFactory::createLineString();
    for (const auto& point : points)
        result->appendPoint(point.first, point.second);
    return result;
}

int preprocHoles(const Geometries::Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon
        ? static_cast<int>(static_cast<const Geometries::Polygon*>(geometry)->getInteriorRingsCount())
        : -1;
}

// A 20 x 20 square with a forked spike on its top edge: the first sweep takes
// the spike's tip and the vertex after it, which leaves a second, narrower
// spike that only a further sweep takes.
const std::vector<std::pair<double, double>> kForkedSpike{{0, 0}, {20, 0}, {20, 20}, {11, 20}, {10.4, 35},
    {10.2, 40}, {10, 35}, {9, 20}, {0, 20}, {0, 0}};

// A 10 x 10 square with a slit 8 deep and 2 wide at its mouth.
Geometries::Polygon* slit()
{
    return Geometries::GeometryFactory::createPolygon(
        ring({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 2}, {4, 10}, {0, 10}, {0, 0}}), true);
}

TEST(BuildingPreProcessorSteps, ThinsShortSegments)
{
    struct Case {
        const char* name;
        Geometries::Geometry* input;
        double tolerance;
        int points; // -1: no result
        int holes;
    };
    const std::vector<Case> cases{
        {"zero tolerance removes only a repeated point",
            Geometries::GeometryFactory::createPolygon(
                ring({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true),
            0.0, 5, 0},
        {"a triangle is never thinned", Geometries::GeometryFactory::createPolygon(
                                            ring({{0, 0}, {1, 0}, {0, 1}, {0, 0}}), true),
            100.0, 4, 0},
        {"a square with one short edge loses a vertex",
            Geometries::GeometryFactory::createPolygon(
                ring({{0, 0}, {10, 0}, {10, 10}, {0.5, 10}, {0, 10}, {0, 0}}), true),
            1.0, 5, 0},
        {"an outline thinned below three vertices is no result", square(0, 0, 0.5), 1.0, -1, 0},
        {"a hole thinned below three vertices is left out",
            rectangleWithHole(0, 0, 10, 10, 4, 4, 4.5, 4.5), 1.0, 5, 0},
        {"a multipolygon keeps the members that thin to a polygon",
            multiPolygon({square(0, 0, 0.5), square(10, 0, 5)}), 1.0, 5, -1},
        {"a multipolygon without a member left is no result",
            multiPolygon({square(0, 0, 0.5), square(10, 0, 0.5)}), 1.0, -1, -1},
        {"an open line keeps its ends", preprocLine({{0, 0}, {0.2, 0}, {5, 0}, {5.1, 0}}), 1.0, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreprocGeometry input(c.input);
        PreprocGeometry result(CartoKernel::thinShortSegments(input.get(), c.tolerance));
        EXPECT_EQ(preprocPoints(result.get()), c.points);
        if (result != nullptr && c.holes >= 0) {
            EXPECT_EQ(preprocHoles(result.get()), c.holes);
        }
    }
}

TEST(BuildingPreProcessorSteps, RemovesTinyHolesBelowTheArea)
{
    struct Case {
        const char* name;
        Geometries::Geometry* input;
        double tolerance;
        bool changed;
        int points;
    };
    const std::vector<Case> cases{
        {"a hole below the tolerance goes", rectangleWithHole(0, 0, 10, 10, 2, 2, 4, 4), 4.5, true, 5},
        {"a hole of exactly the tolerance stays", rectangleWithHole(0, 0, 10, 10, 2, 2, 4, 4), 4.0, false, 0},
        {"a polygon without holes is unchanged", square(0, 0, 10), 100.0, false, 0},
        {"a multipolygon copies its unchanged members",
            multiPolygon({rectangleWithHole(0, 0, 10, 10, 2, 2, 4, 4), square(20, 0, 1)}), 4.5, true, 10},
        {"zero tolerance keeps every hole", rectangleWithHole(0, 0, 10, 10, 2, 2, 4, 4), 0.0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreprocGeometry input(c.input);
        Geometries::Geometry* out = nullptr;
        EXPECT_EQ(CartoKernel::removeTinyHoles(input.get(), c.tolerance, out), c.changed);
        PreprocGeometry result(out);
        EXPECT_EQ(result != nullptr, c.changed);
        if (c.changed) {
            EXPECT_EQ(preprocPoints(result.get()), c.points);
        }
    }
}

TEST(BuildingPreProcessorSteps, RemovesSlitsAndSpikes)
{
    Geometries::Polygon* spikedHole = square(-100, -100, 200);
    spikedHole->addInteriorRing(ring(kForkedSpike), true);
    struct Case {
        const char* name;
        Geometries::Geometry* input;
        double length;
        double angle;
        bool changed;
        int points;
    };
    const std::vector<Case> cases{
        {"an exterior ring is swept until it no longer changes",
            Geometries::GeometryFactory::createPolygon(ring(kForkedSpike), true), 3.0, 0.3, true, 6},
        {"a hole of an unchanged exterior gets one sweep", spikedHole, 3.0, 0.3, true, 5 + 8},
        {"zero tolerances change nothing", Geometries::GeometryFactory::createPolygon(ring(kForkedSpike), true),
            0.0, 0.0, false, 0},
        // The notch's tip and the vertex after it would leave two vertices.
        {"a ring that would keep fewer than three vertices stays",
            Geometries::GeometryFactory::createPolygon(
                ring({{0, 0}, {10, 0}, {5, 0.1}, {10, 0.2}, {5, 0.3}, {0, 0}}), true),
            20.0, 0.3, false, 0},
        {"a slit is removed with the vertex after it",
            slit(), 3.0, 0.5, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreprocGeometry input(c.input);
        Geometries::Geometry* out = nullptr;
        EXPECT_EQ(CartoKernel::removeTinyGaps(input.get(), c.length, 0.0, c.angle, out), c.changed);
        PreprocGeometry result(out);
        EXPECT_EQ(result != nullptr, c.changed);
        if (c.changed) {
            EXPECT_EQ(preprocPoints(result.get()), c.points);
        }
    }
    // A single sweep of the exterior leaves the narrower spike.
    PreprocGeometry exterior(ring(kForkedSpike));
    Geometries::LinearRing* once = nullptr;
    ASSERT_TRUE(CartoKernel::removeRingGapsOnce(static_cast<Geometries::LinearRing*>(exterior.get()), 3.0, 0.3, once));
    PreprocGeometry onceOwner(once);
    EXPECT_EQ(once->getPointsCount(), 8u);
}

TEST_F(BuildingPreProcessorTest, CopiesAndCleansTheLayer)
{
    struct Case {
        const char* name;
        bool flags;
        double length;
        double area;
        double angle;
        std::vector<int> points; // per written feature, in file order; 0 without geometry
    };
    // 1: a square with a repeated corner and a midpoint on one edge; 2: no
    // geometry; 3: a square with a hole of area 4; 4: a square with a slit.
    const std::vector<Case> cases{
        {"zero tolerances remove the collinear and repeated points only", true, 0, 0, 0, {5, 0, 10, 8}},
        // The slit's mouth is wider than the length tolerance: only its tip goes.
        {"every pass", true, 0.5, 5, 0.5, {5, 0, 5, 7}},
        {"all four flags off copy the layer unchanged", false, 0.5, 5, 0.5, {7, 0, 10, 8}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        StorePtr input = buildings("pre" + suffix,
            {{1, 0, 0, Geometries::GeometryFactory::createPolygon(
                           ring({{0, 0}, {10, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 0}}), true)},
                {2, 0, 0, nullptr}, {3, 0, 0, rectangleWithHole(20, 0, 30, 10, 22, 2, 24, 4)},
                {4, 0, 0, slit()}});
        StorePtr result = resultLike(input.get(), "preResult" + suffix);
        BuildingPreProcessor* processor = BuildingPreProcessor::create();
        processor->setBuildingLayer(input.get());
        processor->setResultLayer(result.get());
        processor->setLengthTolerance(c.length);
        processor->setAreaTolerance(c.area);
        processor->setAngleTolerance(c.angle);
        processor->setLengthFilterFlag(c.flags);
        processor->setTinyHoleFilterFlag(c.flags);
        processor->setTinyGapFilterFlag(c.flags);
        processor->setCollinearPointFilterFlag(c.flags);
        StoreCore::LastError::clear();
        processor->exportResultPolygon();
        EXPECT_FALSE(StoreCore::LastError::has()) << StoreCore::LastError::text();
        BuildingPreProcessor::destroy(processor);
        EXPECT_EQ(processor, nullptr);

        const std::vector<ReadFeature> written = finish(result, "preResult" + suffix);
        ASSERT_EQ(codes(written), (std::vector<double>{1, 2, 3, 4}));
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i].points, c.points[i]) << "feature " << i;
    }
}

TEST_F(BuildingPreProcessorTest, KeepsItsParametersAcrossAReset)
{
    BuildingPreProcessor processor;
    EXPECT_DOUBLE_EQ(processor.getCollinearAngleTolerance(), M_PI / 2 * 2.5 / 90);
    processor.setLengthTolerance(2);
    processor.setAreaTolerance(3);
    processor.setAngleTolerance(0.25);
    StorePtr input = buildings("resetInput", {{1, 0, 0, square(0, 0, 1)}});
    processor.setBuildingLayer(input.get());
    processor.reset();
    // Without layers the run does nothing.
    processor.exportResultPolygon();
    EXPECT_DOUBLE_EQ(processor.getLengthTolerance(), 2);
    EXPECT_DOUBLE_EQ(processor.getAreaTolerance(), 3);
    EXPECT_DOUBLE_EQ(processor.getAngleTolerance(), 0.25);
}

} // namespace
} // namespace CartoOpsTests
