// The adjoin processor over the Liechtenstein residential blocks and their
// buildings, and the cross lines of every land-use polygon and building.

#include <RefineKernel/PolygonAnalysis/AdjoinProcessor.h>
#include <RefineKernel/PolygonAnalysis/PolygonCrossline.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"
#endif

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

#if defined(VEL_TEST_HAVE_SHAPELIB)

using GeosBridge::GeometryAlgo;

// A sanitizer build takes every fifth block and polygon only.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kAdjoinRealStride = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has its own nested #if because a preprocessor without __has_feature cannot
// parse the call, even behind a defined() check in the same condition.
constexpr std::size_t kAdjoinRealStride = 5;
#else
constexpr std::size_t kAdjoinRealStride = 1;
#endif
#else
constexpr std::size_t kAdjoinRealStride = 1;
#endif

// Holds plain pointers into the land and building vectors given to adjoinRealBlocks, so those
// vectors must keep their polygons alive for as long as the blocks are used.
struct AdjoinRealBlock {
    const Geometries::Polygon* outline;
    std::vector<const Geometries::Polygon*> buildings;
};

// A null geometry counts as area 0, so an overlay that yields nothing adds nothing to a sum.
double adjoinRealArea(const Geometries::Geometry* geometry)
{
    return geometry == nullptr ? 0.0 : GeometryAlgo::getArea(geometry);
}

// Pairs with disjoint envelopes return exactly 0 without an overlay, which matters because the
// test compares every piece with every other piece and every building.
double adjoinRealCommonArea(const Geometries::Geometry* a, const Geometries::Geometry* b)
{
    if (!a->getEnvelope().intersect(b->getEnvelope()))
        return 0.0;
    KernelTest::OwnedGeometry common(GeometryAlgo::intersection(a, b));
    return adjoinRealArea(common.get());
}

// The residential blocks with the buildings whose centroids lie in them.
std::vector<AdjoinRealBlock> adjoinRealBlocks(const std::vector<KernelTest::OwnedPolygon>& lands,
                                              const std::vector<bool>& residential,
                                              const std::vector<KernelTest::OwnedPolygon>& buildings)
{
    // Computed once up front, since each centroid is tested against every residential block. Entry
    // j belongs to buildings[j], so a null centroid must keep its slot.
    std::vector<KernelTest::OwnedGeometry> centroids;
    for (const KernelTest::OwnedPolygon& building : buildings)
        centroids.emplace_back(GeometryAlgo::getCentroid(building.get()));
    std::vector<AdjoinRealBlock> blocks;
    for (std::size_t i = 0; i < lands.size(); ++i) {
        if (!residential[i])
            continue;
        AdjoinRealBlock block{lands[i].get(), {}};
        const Geometries::Envelope envelope = block.outline->getEnvelope();
        // The envelope test is a cheap filter before the exact containment test. A building chosen
        // by its centroid may still stick out of the block.
        for (std::size_t j = 0; j < buildings.size(); ++j) {
            if (!centroids[j] || !envelope.intersect(centroids[j]->getEnvelope()))
                continue;
            if (GeometryAlgo::contains(block.outline, centroids[j].get()))
                block.buildings.push_back(buildings[j].get());
        }
        // A block without buildings is kept too; the caller passes over it after processing.
        blocks.push_back(block);
    }
    return blocks;
}

TEST(AdjoinProcessorRealData, ResidentialBlocksAreTiledByTheirPieces)
{
    KernelTest::ShapeLayerReader landReader(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    KernelTest::ShapeLayerReader buildingReader(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    if (!landReader.isOpen() || !buildingReader.isOpen())
        GTEST_SKIP() << "no Liechtenstein land use or buildings";
    std::vector<KernelTest::OwnedPolygon> lands;
    std::vector<bool> residential;
    for (auto& entry : landReader.polygons()) {
        // Both vectors grow by one for each entry, because adjoinRealBlocks pairs them by index.
        residential.push_back(landReader.text(entry.first, "landuse") == "residential");
        lands.push_back(std::move(entry.second));
    }
    std::vector<KernelTest::OwnedPolygon> buildings;
    for (auto& entry : buildingReader.polygons())
        buildings.push_back(std::move(entry.second));
    const std::vector<AdjoinRealBlock> blocks = adjoinRealBlocks(lands, residential, buildings);
    ASSERT_FALSE(blocks.empty());

    // One processor serves all blocks. The settings are made once, as reset() keeps them while it
    // clears the outline and the results.
    AdjoinProcessor processor;
    processor.setTShapeLength(10);
    processor.setCrossLength(5);
    processor.setFuzzyTolerance(1e-6);
    processor.setIntersectionEpsilon(1e-9);
    std::size_t cut = 0;
    std::size_t separated = 0;
    std::size_t clipped = 0;
    for (std::size_t b = 0; b < blocks.size(); b += kAdjoinRealStride) {
        const AdjoinRealBlock& block = blocks[b];
        SCOPED_TRACE(testing::Message() << "block " << b << " with " << block.buildings.size() << " buildings");
        // Needed before each block so that nothing of the previous one is carried over; the
        // outline and the sources must be set before the run. The piece list is a reference into
        // the processor and is read before the next reset.
        processor.reset();
        processor.setOutLinePolygon(block.outline);
        for (const Geometries::Polygon* building : block.buildings)
            processor.addSrsGeometry(building);
        processor.dealSimpleAdjoinProcess();
        const AdjoinProcessor::GeometryList& pieces = processor.getResGeometries();
        // A single source is passed through as it is, so its result has the building's area and
        // not the block's, and the tiling checks below would fail. A block left in one piece has
        // no cut to check.
        if (block.buildings.size() < 2 || pieces.size() < 2)
            continue;
        ++cut;

        // No overlap between pieces.
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (std::size_t j = i + 1; j < pieces.size(); ++j)
                EXPECT_LT(adjoinRealCommonArea(pieces[i], pieces[j]),
                          1e-6 * std::min(adjoinRealArea(pieces[i]), adjoinRealArea(pieces[j])))
                    << "pieces " << i << " and " << j;
        // Together they cover the block.
        double total = 0.0;
        for (const Geometries::Geometry* piece : pieces)
            total += adjoinRealArea(piece);
        // The plain sum and the sum clipped to the block must both match. The plain sum alone
        // could hide a hole offset by a piece that sticks out, and the clipped sum alone would not
        // notice the part outside.
        const double blockArea = adjoinRealArea(block.outline);
        double covered = 0.0;
        for (const Geometries::Geometry* piece : pieces)
            covered += adjoinRealCommonArea(piece, block.outline);
        EXPECT_NEAR(total, blockArea, 1e-6 * blockArea);
        EXPECT_NEAR(covered, blockArea, 1e-6 * blockArea);

        // A building lies in one piece: the centre lines run in the gaps.
        // A snapped end may clip a building's corner where it stands
        // within the snap distance of the outline; that stays rare.
        for (const Geometries::Polygon* building : block.buildings) {
            // Shares are taken of the part inside the block, since pieces cannot hold what lies
            // beyond the outline.
            const double inBlock = adjoinRealCommonArea(building, block.outline);
            // Avoids a division by zero below; written negated so that a NaN area is skipped too.
            if (!(inBlock > 0))
                continue;
            std::size_t holding = 0;
            std::size_t mostly = 0;
            for (const Geometries::Geometry* piece : pieces) {
                const double share = adjoinRealCommonArea(piece, building) / inBlock;
                // Shares up to 1e-6 count as rounding noise. A building split 0.97 to 0.03 gives
                // mostly 1 and holding 2, so it passes but counts as clipped; a split of 0.5 to
                // 0.5 gives mostly 0 and fails.
                holding += share > 1e-6 ? 1 : 0;
                mostly += share > 0.95 ? 1 : 0;
            }
            EXPECT_EQ(mostly, 1u);
            clipped += holding > 1 ? 1 : 0;
            ++separated;
        }
    }
    // Without these two checks the test would pass even if no block had been cut.
    EXPECT_GT(cut, 0u);
    EXPECT_GT(separated, 0u);
    // At most one building in 200 may be clipped: 400 buildings allow 2, and fewer than 200 allow
    // none. Multiplying avoids the rounding of an integer division.
    EXPECT_LE(clipped * 200, separated);
    RecordProperty("clipped", static_cast<int>(clipped));
    RecordProperty("separated", static_cast<int>(separated));
}

TEST(AdjoinProcessorRealData, CrossLinesOfLandUseAndBuildings)
{
    std::vector<KernelTest::OwnedPolygon> polygons;
    for (const char* layer : {"landuse", "buildings"}) {
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), layer);
        if (!reader.isOpen())
            GTEST_SKIP() << "no Liechtenstein " << layer;
        for (auto& entry : reader.polygons())
            polygons.push_back(std::move(entry.second));
    }
    PolygonCrossline crossline;
    std::size_t crossed = 0;
    for (std::size_t i = 0; i < polygons.size(); i += kAdjoinRealStride) {
        SCOPED_TRACE(testing::Message() << "polygon " << i);
        const Geometries::Polygon* polygon = polygons[i].get();
        crossline.reset();
        crossline.setPolygon(polygon);
        crossline.process();
        PolygonCrossline::GeometryList results;
        crossline.getResultCrossline(results);
        if (results.empty())
            continue;
        ++crossed;
        // These are assertions because front() and the cast below depend on them.
        ASSERT_EQ(results.size(), 1u);
        ASSERT_EQ(results.front()->getGeometryType(), Geometries::GeometryType_MultiLineString);
        auto* lines = static_cast<const Geometries::MultiLineString*>(results.front());
        EXPECT_EQ(lines->getCount(), 2u);
        // The cross runs inside the polygon and ends on its boundary (a
        // spoke may reach a hole's ring).
        KernelTest::OwnedGeometry grown(GeometryAlgo::buffer(polygon, 1e-6));
        // The boundary includes the rings of holes, so a spoke that ends on a hole is at distance
        // 0 as well.
        KernelTest::OwnedGeometry ring(GeometryAlgo::boundary(polygon));
        for (std::uint64_t k = 0; k < lines->getCount(); ++k) {
            const Geometries::LineString* line = lines->getLineString(k);
            // Tested against the slightly grown polygon, because a computed end can fall just
            // outside the exact ring through rounding.
            EXPECT_TRUE(GeometryAlgo::covers(grown.get(), line)) << "line " << k;
            for (const Geometries::Point& end : {line->getPoint(0), line->getPoint(line->getPointsCount() - 1)}) {
                KernelTest::OwnedGeometry point(Geometries::GeometryFactory::createPoint(end));
                EXPECT_LT(GeometryAlgo::distance(ring.get(), point.get()), 1e-6) << "line " << k;
            }
        }
    }
    // Polygons without a cross are passed over above, but more than half must give one. With 1003
    // polygons and a stride of 5, 201 are visited and the integer divisions give 100, so at least
    // 101 are needed.
    EXPECT_GT(crossed, polygons.size() / kAdjoinRealStride / 2);
}

#endif

} // namespace
} // namespace RefineKernel
} // namespace Vel
