/*
 * Builds road, building and grass layers, lets BlockBuilder turn the road faces into blocks, and
 * compares the sorted areas of the blocks it writes. Filtering and writing are separate steps:
 * dealFilter decides which blocks remain, and exportResultPolygon writes them to the current
 * result layer. The later tests use that split to write before a filter, to run twice on one
 * builder and to write into a layer that refuses inserts.
 */
#include "BuildingLayerSupport.h"

#include <CartoOps/building/BlockBuilder.h>

#include <StoreCore/LastError.h>

#include <algorithm>

namespace CartoOpsTests {
namespace {

using CartoKernel::BlockBuilder;

using BlockBuilderTest = BuildingLayerTest;

using Lines = std::vector<std::vector<std::pair<double, double>>>;

// A closed road around the rectangle.
std::vector<std::pair<double, double>> roadRing(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Rounding to six decimals and sorting let the areas be compared exactly, whatever the order of
// writing and the noise of the last digits.
std::vector<double> blockAreas(const std::vector<ReadFeature>& features)
{
    std::vector<double> areas;
    for (const ReadFeature& feature : features)
        areas.push_back(std::round(feature.area * 1e6) / 1e6);
    std::sort(areas.begin(), areas.end());
    return areas;
}

// The cases fill this by position, so the order of the fields matters. An empty initialiser takes
// the values given here.
struct BlockSettings {
    bool unionFilter = true;
    bool standardize = true;
    bool withIsland = false;
    double longWidth = 0;
    double minArea = 0;
    double buildingEpsilon = 0;
    double grassEpsilon = 0;
};

TEST_F(BlockBuilderTest, FiltersBlocksByShapeAndCover)
{
    struct Case {
        const char* name;
        Lines roads;
        // In the cover case 20 x 25 = 500 is 5 percent of a block and too little, while 40 x 50 =
        // 2000 is 20 percent and enough. The building cut by the road would bring 4000 if its
        // inner part counted.
        std::vector<BuildingRow> buildings;
        // In the grass case 75 x 80 = 6000 covers 60 percent and removes the block, while 40 x 90
        // = 3600 covers 36 percent and leaves it.
        std::vector<BuildingRow> grass;
        BlockSettings settings;
        std::vector<double> areas;  // written blocks, sorted
    };
    // The strip of the first case is 200 x 5: a quarter of its perimeter, 102.5, squared and
    // divided by its area of 1000 gives about 10.5, above 8, while a square gives 1. In the second
    // case 400 x 10 is long but large and 40 x 40 is small but square, so both stay. Only 200 x 5
    // is both long and below 2000, and it goes.
    const std::vector<Case> cases{
        {"defaults drop a face of narrowness above 8 and keep squares",
            {{{0, -5}, {200, -5}}, {{0, 0}, {200, 0}}, {{0, 100}, {200, 100}}, {{0, -5}, {0, 100}},
                {{100, 0}, {100, 100}}, {{200, -5}, {200, 100}}},
            {}, {}, {}, {10000, 10000}},
        {"every shape test must hold without the union filter",
            {roadRing(0, 0, 400, 10), roadRing(0, 100, 200, 105), roadRing(0, 200, 40, 240)}, {}, {},
            {false, false, false, 5, 2000}, {1600, 4000}},
        {"a block needs a tenth of it built",
            {roadRing(0, 0, 100, 100), roadRing(200, 0, 300, 100), roadRing(400, 0, 500, 100)},
            {{1, 0, 0, rectangle(210, 10, 230, 35)}, {2, 0, 0, rectangle(410, 10, 450, 60)},
                // Cut by the road: not contained, so it does not count.
                {3, 0, 0, rectangle(-10, 10, 50, 90)}},
            {}, {true, false, false, 0, 0, 0.1}, {10000}},
        {"a block more than half grass goes",
            {roadRing(0, 0, 100, 100), roadRing(200, 0, 300, 100)}, {},
            {{1, 0, 0, rectangle(10, 10, 85, 90)}, {2, 0, 0, rectangle(210, 10, 250, 110 - 10)}},
            {true, false, false, 0, 0, 0, 0.5}, {10000}},
        {"an island face is a hole of its block with the island flag",
            {roadRing(0, 0, 100, 100), roadRing(40, 40, 60, 60)}, {}, {}, {true, false, true}, {400, 9600}},
        {"without the flag the block keeps its outline",
            {roadRing(0, 0, 100, 100), roadRing(40, 40, 60, 60)}, {}, {}, {true, false, false}, {400, 10000}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        StorePtr roadLayer = roads("roads" + suffix, c.roads);
        StorePtr buildingLayer = buildings("buildings" + suffix, c.buildings);
        StorePtr grassLayer = buildings("grass" + suffix, c.grass);
        StorePtr result = layer("blocks" + suffix, Geometries::GeometryType_Polygon);
        BlockBuilder* builder = BlockBuilder::create();
        // The builder gets plain pointers, and the StorePtr variables keep the layers alive until
        // it is destroyed.
        builder->addRoadLayer(roadLayer.get());
        builder->setBuildingLayer(buildingLayer.get());
        builder->setGrassLayer(grassLayer.get());
        builder->setResultLayer(result.get());
        builder->setUnionFilter(c.settings.unionFilter);
        builder->setTopologyStandardize(c.settings.standardize);
        builder->setTopoPolygonWithIsland(c.settings.withIsland);
        builder->setLongWidthRatio(c.settings.longWidth);
        builder->setMinArea(c.settings.minArea);
        builder->setBuildingFilterEpsilon(c.settings.buildingEpsilon);
        builder->setGrassFilterEpsilon(c.settings.grassEpsilon);
        builder->dealFilter();
        builder->exportResultPolygon();
        BlockBuilder::destroy(builder);
        // Destroy takes the pointer by reference and must leave it null.
        EXPECT_EQ(builder, nullptr);
        EXPECT_EQ(blockAreas(finish(result, "blocks" + suffix)), c.areas);
    }
}

TEST_F(BlockBuilderTest, SecondRunReusesTheTopologyAndTheFilteredBlocks)
{
    StorePtr roadLayer = roads("roads", {{{0, -5}, {200, -5}}, {{0, 0}, {200, 0}}, {{0, 100}, {200, 100}},
                                            {{0, -5}, {0, 100}}, {{100, 0}, {100, 100}}, {{200, -5}, {200, 100}}});
    StorePtr first = layer("first", Geometries::GeometryType_Polygon);
    StorePtr second = layer("second", Geometries::GeometryType_Polygon);
    BlockBuilder builder;
    // Before any filter ran there are no blocks to write.
    builder.setResultLayer(first.get());
    // Has to add nothing to the first layer, whose final check expects just the two squares of the
    // export after the filter.
    builder.exportResultPolygon();
    builder.addRoadLayer(roadLayer.get());
    builder.dealFilter();
    builder.exportResultPolygon();
    // The narrow test switched off: the strip filtered by the first run
    // stays filtered, and no new topology is built from a released layer.
    roadLayer.reset();
    builder.setNarrowIndicator(0);
    // Only the target changes here. The first layer must still hold its two blocks at the end, and
    // the second must receive the same two.
    builder.setResultLayer(second.get());
    builder.dealFilter();
    builder.exportResultPolygon();
    EXPECT_EQ(blockAreas(finish(first, "first")), (std::vector<double>{10000, 10000}));
    EXPECT_EQ(blockAreas(finish(second, "second")), (std::vector<double>{10000, 10000}));
}

TEST_F(BlockBuilderTest, RefusedWritesAreReported)
{
    StorePtr roadLayer = roads("roads", {roadRing(0, 0, 100, 100)});
    StorePtr template_ = layer("template", Geometries::GeometryType_Polygon);
    StorePtr readOnly = readOnlyLike(template_.get(), "readonly");
    ASSERT_NE(readOnly, nullptr);
    BlockBuilder builder;
    builder.addRoadLayer(roadLayer.get());
    builder.setTopologyStandardize(false);
    builder.setResultLayer(readOnly.get());
    builder.dealFilter();
    // Cleared after the filter, so an error found below was raised by the export.
    StoreCore::LastError::clear();
    builder.exportResultPolygon();
    EXPECT_TRUE(StoreCore::LastError::has());
}

} // namespace
} // namespace CartoOpsTests
