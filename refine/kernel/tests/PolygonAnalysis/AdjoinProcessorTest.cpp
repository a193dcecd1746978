// Buildings inside a block made to adjoin along the centre lines of their
// gaps: the strip between two buildings, the gap parts that are dropped
// (notches, courtyards, slivers), shared edges, the skeleton-only mode, the
// pass-through of one source and the run on the integer grid.

#include <RefineKernel/PolygonAnalysis/AdjoinProcessor.h>

#include <Algorithm/geom/CoorTransform.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

static_assert(!std::is_copy_constructible<AdjoinProcessor>::value, "owns its topology");
static_assert(!std::is_copy_assignable<AdjoinProcessor>::value, "owns its topology");

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> AdjoinGeometryPtr;

AdjoinGeometryPtr adjoinWkt(const char* wkt)
{
    AdjoinGeometryPtr geometry(GeometryAlgo::geometryFromWKT(wkt));
    EXPECT_TRUE(geometry) << wkt;
    return geometry;
}

const char* const kAdjoinBlock = "POLYGON((0 0, 100 0, 100 50, 0 50, 0 0))";
// Each touches the top, the bottom and one side; a strip 10 wide between.
const char* const kAdjoinWest = "POLYGON((0 0, 45 0, 45 50, 0 50, 0 0))";
const char* const kAdjoinEast = "POLYGON((55 0, 100 0, 100 50, 55 50, 55 0))";

void adjoinSettings(AdjoinProcessor& processor)
{
    processor.setTShapeLength(10);
    processor.setCrossLength(5);
    processor.setFuzzyTolerance(1e-6);
    processor.setIntersectionEpsilon(1e-9);
}

void adjoinRun(AdjoinProcessor& processor, const char* outline, const std::vector<const char*>& sources)
{
    AdjoinGeometryPtr block = adjoinWkt(outline);
    processor.setOutLinePolygon(static_cast<const Geometries::Polygon*>(block.get()));
    for (const char* source : sources)
        processor.addSrsGeometry(adjoinWkt(source).get());
    processor.dealSimpleAdjoinProcess();
}

std::vector<const Geometries::LineString*> adjoinLinesOf(const Geometry* geometry)
{
    std::vector<const Geometries::LineString*> lines;
    if (geometry == nullptr)
        return lines;
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString) {
        lines.push_back(static_cast<const Geometries::LineString*>(geometry));
        return lines;
    }
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString ||
        geometry->getGeometryType() == Geometries::GeometryType_GeometryCollection) {
        auto* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i) {
            std::vector<const Geometries::LineString*> inner = adjoinLinesOf(members->getGeometry(i));
            lines.insert(lines.end(), inner.begin(), inner.end());
        }
    }
    return lines;
}

std::size_t adjoinPartCount(const Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon)
        return static_cast<const Geometries::MultiPolygon*>(geometry)->getCount();
    return 1;
}

// The results that contain the point.
std::size_t adjoinPiecesHolding(const AdjoinProcessor& processor, double x, double y)
{
    AdjoinGeometryPtr point(GeometryAlgo::geometryFromWKT(
        ("POINT(" + std::to_string(x) + " " + std::to_string(y) + ")").c_str()));
    std::size_t count = 0;
    for (const Geometry* piece : processor.getResGeometries())
        if (GeometryAlgo::contains(piece, point.get()))
            ++count;
    return count;
}

TEST(AdjoinProcessor, StripBetweenTwoBuildingsSplitsTheBlockAlongItsCentre)
{
    AdjoinProcessor processor;
    adjoinSettings(processor);
    adjoinRun(processor, kAdjoinBlock, {kAdjoinWest, kAdjoinEast});

    ASSERT_NE(processor.getGapGeo(), nullptr);
    EXPECT_NEAR(GeometryAlgo::getArea(processor.getGapGeo()), 500.0, 1e-6);
    const auto lines = adjoinLinesOf(processor.getGapSkeleton());
    ASSERT_FALSE(lines.empty());
    // Snapped onto the top and the bottom of the block.
    double low = 1e9, high = -1e9;
    for (const Geometries::LineString* line : lines) {
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
            EXPECT_NEAR(line->getPoint(i).getX(), 50.0, 1.0);
            low = std::min(low, line->getPoint(i).getY());
            high = std::max(high, line->getPoint(i).getY());
        }
    }
    EXPECT_NEAR(low, 0.0, 1e-9);
    EXPECT_NEAR(high, 50.0, 1e-9);

    ASSERT_EQ(processor.getResGeometries().size(), 2u);
    for (const Geometry* piece : processor.getResGeometries())
        EXPECT_NEAR(GeometryAlgo::getArea(piece), 2500.0, 50.0);
    EXPECT_EQ(adjoinPiecesHolding(processor, 20, 25), 1u);
    EXPECT_EQ(adjoinPiecesHolding(processor, 80, 25), 1u);
    EXPECT_EQ(adjoinPiecesHolding(processor, 47, 25), 1u);
    EXPECT_EQ(adjoinPiecesHolding(processor, 53, 25), 1u);
    // West building and the west half of the strip share a piece.
    const Geometry* west = nullptr;
    AdjoinGeometryPtr westPoint = adjoinWkt("POINT(20 25)");
    for (const Geometry* piece : processor.getResGeometries())
        if (GeometryAlgo::contains(piece, westPoint.get()))
            west = piece;
    ASSERT_NE(west, nullptr);
    AdjoinGeometryPtr nearStrip = adjoinWkt("POINT(48 25)");
    EXPECT_TRUE(GeometryAlgo::contains(west, nearStrip.get()));
}

TEST(AdjoinProcessor, GapPartsThatDoNotCrossTheBlockAreDropped)
{
    const struct {
        const char* name;
        std::vector<const char*> sources;
        std::size_t gapParts;
    } cases[] = {
        // A notch into the east building from the top: one arc on the
        // outline; the strip stays.
        {"notch", {kAdjoinWest, "POLYGON((55 0, 100 0, 100 50, 80 50, 80 40, 70 40, 70 50, 55 50, 55 0))"}, 1},
        // A courtyard inside the east building, off the outline.
        {"courtyard",
         {kAdjoinWest, "POLYGON((55 0, 100 0, 100 50, 55 50, 55 0), (70 20, 80 20, 80 30, 70 30, 70 20))"},
         1},
        // A sliver of 0.25 x 0.25 (1/8000 of the strip) in the west building's
        // corner is dropped; the strip stays.
        {"sliver", {"POLYGON((0 0.25, 0.25 0.25, 0.25 0, 45 0, 45 50, 0 50, 0 0.25))", kAdjoinEast}, 1},
        // A second strip, crossing the block, stays.
        {"two strips",
         {kAdjoinWest, "POLYGON((55 0, 70 0, 70 50, 55 50, 55 0))", "POLYGON((80 0, 100 0, 100 50, 80 50, 80 0))"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdjoinProcessor processor;
        adjoinSettings(processor);
        processor.setIsOnlyOutputSkeletonLine(true);
        adjoinRun(processor, kAdjoinBlock, c.sources);
        EXPECT_EQ(adjoinPartCount(processor.getGapGeo()), c.gapParts);
        EXPECT_TRUE(processor.getResGeometries().empty());
        // Centre lines only where a kept part lies: around x 50 (and 75).
        const auto lines = adjoinLinesOf(processor.getGapSkeleton());
        ASSERT_FALSE(lines.empty());
        for (const Geometries::LineString* line : lines) {
            const double x = line->getPoint(0).getX();
            EXPECT_TRUE(std::fabs(x - 50) < 2 || (c.gapParts == 2 && std::fabs(x - 75) < 2)) << x;
        }
    }
}

TEST(AdjoinProcessor, SharedEdgeSeparatesTheSourcesOnRequest)
{
    // Two buildings meeting along x = 50 fill the block but for a strip at
    // the east end: without the shared edge they stay in one piece.
    const std::vector<const char*> sources = {"POLYGON((0 0, 50 0, 50 50, 0 50, 0 0))",
                                              "POLYGON((50 0, 90 0, 90 50, 50 50, 50 0))"};
    for (bool commonEdge : {false, true}) {
        SCOPED_TRACE(commonEdge);
        AdjoinProcessor processor;
        adjoinSettings(processor);
        processor.setAddSrsGeoCommonEdge(commonEdge);
        adjoinRun(processor, kAdjoinBlock, sources);
        ASSERT_FALSE(processor.getResGeometries().empty());
        EXPECT_EQ(adjoinPiecesHolding(processor, 25, 25), 1u);
        EXPECT_EQ(adjoinPiecesHolding(processor, 75, 25), 1u);
        bool together = false;
        AdjoinGeometryPtr a = adjoinWkt("POINT(25 25)");
        AdjoinGeometryPtr b = adjoinWkt("POINT(75 25)");
        for (const Geometry* piece : processor.getResGeometries())
            together = together || (GeometryAlgo::contains(piece, a.get()) && GeometryAlgo::contains(piece, b.get()));
        EXPECT_EQ(together, !commonEdge);
    }
}

TEST(AdjoinProcessor, DanglingEndsAreSnappedOntoTheOutlineWithinTheTShapeLength)
{
    // Two buildings span the block's width and share x = 50; the strips
    // above and below them run along the outline in one arc each, so they
    // are dropped like notches. The shared edge stops 5 short of the top
    // and the bottom: within the snap distance it is pulled onto them and
    // cuts the block in two, beyond it it dangles and cuts nothing.
    const std::vector<const char*> sources = {"POLYGON((0 5, 50 5, 50 45, 0 45, 0 5))",
                                              "POLYGON((50 5, 100 5, 100 45, 50 45, 50 5))"};
    const struct {
        double tShapeLength;
        double low;
        double high;
        std::size_t pieces;
    } cases[] = {
        {10, 0, 50, 2},
        {3, 5, 45, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tShapeLength);
        AdjoinProcessor processor;
        adjoinSettings(processor);
        processor.setTShapeLength(c.tShapeLength);
        processor.setAddSrsGeoCommonEdge(true);
        adjoinRun(processor, kAdjoinBlock, sources);
        EXPECT_EQ(processor.getGapGeo(), nullptr);
        const auto lines = adjoinLinesOf(processor.getGapSkeleton());
        ASSERT_EQ(lines.size(), 1u);
        const Geometries::LineString* line = lines.front();
        const double a = line->getPoint(0).getY();
        const double b = line->getPoint(line->getPointsCount() - 1).getY();
        EXPECT_EQ(std::min(a, b), c.low);
        EXPECT_EQ(std::max(a, b), c.high);
        EXPECT_EQ(processor.getResGeometries().size(), c.pieces);
    }
}

TEST(AdjoinProcessor, OneSourceIsPassedThroughAndSkeletonModeGivesNoResult)
{
    const struct {
        const char* name;
        std::vector<const char*> sources;
        bool onlySkeleton;
        std::size_t results;
    } cases[] = {
        {"one source", {kAdjoinWest}, false, 1},
        {"one source, skeleton only", {kAdjoinWest}, true, 0},
        {"no source", {}, false, 0},
        {"two sources, skeleton only", {kAdjoinWest, kAdjoinEast}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdjoinProcessor processor;
        adjoinSettings(processor);
        processor.setIsOnlyOutputSkeletonLine(c.onlySkeleton);
        adjoinRun(processor, kAdjoinBlock, c.sources);
        ASSERT_EQ(processor.getResGeometries().size(), c.results);
        if (c.results == 1) {
            EXPECT_NEAR(GeometryAlgo::getArea(processor.getResGeometries().front()), 2250.0, 1e-9);
        }
        if (c.sources.size() == 2) {
            EXPECT_NE(processor.getGapGeo(), nullptr);
            EXPECT_NE(processor.getGapSkeleton(), nullptr);
            EXPECT_EQ(processor.getGapSkeleton()->getGeometryType(), Geometries::GeometryType_GeometryCollection);
        }
    }
}

TEST(AdjoinProcessor, OutlineReplacedAndResetKeepsTheSettings)
{
    AdjoinProcessor processor;
    adjoinSettings(processor);
    AdjoinGeometryPtr first = adjoinWkt("POLYGON((0 0, 1 0, 1 1, 0 1, 0 0))");
    processor.setOutLinePolygon(static_cast<const Geometries::Polygon*>(first.get()));
    // The second outline replaces the first (which is released, as the
    // sanitizers check) and is the one that is cut.
    adjoinRun(processor, kAdjoinBlock, {kAdjoinWest, kAdjoinEast});
    EXPECT_EQ(processor.getResGeometries().size(), 2u);
    processor.setOutLinePolygon(nullptr);
    ASSERT_NE(processor.getOutLinePolygon(), nullptr);
    EXPECT_NEAR(GeometryAlgo::getArea(processor.getOutLinePolygon()), 5000.0, 1e-9);

    processor.reset();
    EXPECT_EQ(processor.getOutLinePolygon(), nullptr);
    EXPECT_TRUE(processor.getResGeometries().empty());
    EXPECT_EQ(processor.getGapGeo(), nullptr);
    adjoinRun(processor, kAdjoinBlock, {kAdjoinWest, kAdjoinEast});
    EXPECT_EQ(processor.getResGeometries().size(), 2u);
}

TEST(AdjoinProcessor, IntegerGridRunGivesWorldResults)
{
    // A block at world coordinates far from the origin, 100 x 50 m.
    const char* block = "POLYGON((500000 5200000, 500100 5200000, 500100 5200050, 500000 5200050, 500000 5200000))";
    const char* west = "POLYGON((500000 5200000, 500045 5200000, 500045 5200050, 500000 5200050, 500000 5200000))";
    const char* east = "POLYGON((500055 5200000, 500100 5200000, 500100 5200050, 500055 5200050, 500055 5200000))";
    AdjoinProcessor processor;
    adjoinSettings(processor);
    processor.setUseCoorTransform(true);
    processor.setCoorTransformResolution(4096);
    adjoinRun(processor, block, {west, east});

    // The work copies lie on the integer grid of 4096 x 4096.
    ASSERT_NE(processor.getOutLinePolygon(), nullptr);
    auto* outline = static_cast<const Geometries::Polygon*>(processor.getOutLinePolygon());
    ASSERT_NE(outline->getExteriorRing(), nullptr);
    for (std::uint64_t i = 0; i < outline->getExteriorRing()->getPointsCount(); ++i) {
        const double x = outline->getExteriorRing()->getPoint(i).getX();
        EXPECT_EQ(x, std::floor(x));
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, 4096.0);
    }
    for (const Geometry* source : processor.getSrsGeometries()) {
        auto* polygon = static_cast<const Geometries::Polygon*>(source);
        std::vector<const Geometries::LineString*> ring = {polygon->getExteriorRing()};
        for (const Geometries::LineString* line : ring)
            for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
                EXPECT_EQ(line->getPoint(i).getY(), std::floor(line->getPoint(i).getY()));
    }

    ASSERT_EQ(processor.getResGeometries().size(), 2u);
    for (const Geometry* piece : processor.getResGeometries()) {
        EXPECT_NEAR(GeometryAlgo::getArea(piece), 2500.0, 60.0);
        EXPECT_GT(piece->getEnvelope().getMinX(), 499999.0);
        EXPECT_LT(piece->getEnvelope().getMaxY(), 5200051.0);
    }
    ASSERT_NE(processor.getGapGeo(), nullptr);
    EXPECT_GT(processor.getGapGeo()->getEnvelope().getMinX(), 500040.0);
    EXPECT_NEAR(GeometryAlgo::getArea(processor.getGapGeo()), 500.0, 30.0);
}

TEST(AdjoinProcessor, GridRunWithoutSurvivingSourceStopsAndKeepsTheWorldInput)
{
    // Two specks far smaller than a grid cell over a 4 km block.
    const char* block = "POLYGON((0 0, 4000 0, 4000 4000, 0 4000, 0 0))";
    const char* a = "POLYGON((10.1 10.1, 10.2 10.1, 10.2 10.2, 10.1 10.2, 10.1 10.1))";
    const char* b = "POLYGON((20.1 20.1, 20.2 20.1, 20.2 20.2, 20.1 20.2, 20.1 20.1))";
    AdjoinProcessor processor;
    adjoinSettings(processor);
    processor.setUseCoorTransform(true);
    processor.setCoorTransformResolution(4096);
    adjoinRun(processor, block, {a, b});
    EXPECT_TRUE(processor.getResGeometries().empty());
    EXPECT_EQ(processor.getGapGeo(), nullptr);
    EXPECT_EQ(processor.getGapSkeleton(), nullptr);
    ASSERT_EQ(processor.getSrsGeometries().size(), 2u);
    EXPECT_NEAR(processor.getSrsGeometries().front()->getEnvelope().getMinX(), 10.1, 1e-12);
    ASSERT_NE(processor.getOutLinePolygon(), nullptr);
    EXPECT_NEAR(processor.getOutLinePolygon()->getEnvelope().getMaxX(), 4000.0, 1e-12);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
