/*
 * Runs the line-buffer cut on small made-up layers whose results can be worked out by hand.
 * Table-driven tests build fresh source, road and output layers for each row, set up one operator,
 * call beginCut and compare the areas or lengths written. One test covers polygons losing road
 * buffers, one lines losing the parts inside polygons that hold their ends, and two cover ids and
 * refused set-ups. The operator is configured completely before beginCut, and the CODE attribute
 * ties each written feature to its source.
 */
#include "../polygonselect/PolygonSelectTestSupport.h"

#include <CartoOps/polygoncut/PolygonCutWithLineBuffer.h>

#include <StoreCore/LastError.h>

#include <numeric>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::PolyLineCrossPolygonType;
using Vel::CartoKernel::PolygonCutWithLineBuffer;

// The block of every case: 100 x 50, area 5000, CODE 7.
const std::string kCutBlock = boxWkt(0, 0, 100, 50);

class PolygonCutWithLineBufferTest : public PolygonSelectTest {
protected:
    // Sorting makes the comparison independent of the order in which pieces are written. The check
    // for 7 holds every piece to the block's own CODE, so this helper suits layers fed by that
    // single block.
    static std::vector<double> sortedAreas(DataStore* store)
    {
        std::vector<double> areas;
        for (const WrittenFeature& entry : writtenOf(store)) {
            EXPECT_EQ(entry.code, 7) << entry.wkt;
            areas.push_back(entry.area);
        }
        std::sort(areas.begin(), areas.end());
        return areas;
    }
};

TEST_F(PolygonCutWithLineBufferTest, PolygonsLoseTheBuffersOfTheLinesThroughThem)
{
    struct Case {
        const char* name;
        std::vector<std::string> roads;      // the lines of the first road layer
        std::vector<std::string> moreRoads;  // a second road layer, when any
        // Either empty or two entries, one per road layer. The code below reads both entries and
        // adds both layers, so a row with widths must also fill moreRoads.
        std::vector<double> widths;          // per-layer widths, when any
        // The distance to each side of the line: width 1 takes out a strip 2 wide.
        double width;
        // The share below which pieces are dropped, as 1/rate: 5 stands for 20 %, or 1000 of the
        // block's 5000. With the road at x = 10 the left piece is 9 x 50 = 450 and goes, the right
        // one is 89 x 50 = 4450 and stays.
        double rate;
        bool onlyCross;
        // With this off, the road ending at (50, 25) takes out 2 x 25 = 50 and leaves 4950. A
        // rounded end would take about 1.57 more, so the expected value also fixes that the buffer
        // ends flat.
        bool bothCross;
        // Lets a line that misses the block still cut it. The line at x = 102 has width 3 and
        // reaches in to x = 99, taking 1 x 50 and leaving 4950.
        bool searchBuffer;
        std::vector<double> areas;  // the pieces written, ascending; -1 any area below 5000
    };
    // The road at x = 40 with width 1 removes 39 to 41 and leaves 39 x 50 = 1950 and 59 x 50 =
    // 2950. With widths 1 at x = 30 and 3 at x = 70 the pieces are 29, 36 and 27 wide, so 1450,
    // 1800 and 1350. Width 0 leaves 2000 and 3000 within the tolerance, as a strip of 2e-8 x 50 is
    // far below 1e-3.
    const std::vector<Case> cases{
        {"no line comes near: the block unchanged", {"LINESTRING(200 -10,200 60)"}, {}, {}, 1, 5, true, true, false,
            {5000}},
        {"a crossing road splits the block", {"LINESTRING(40 -10,40 60)"}, {}, {}, 1, 5, true, true, false,
            {1950, 2950}},
        {"a piece of 20 % or less is dropped", {"LINESTRING(10 -10,10 60)"}, {}, {}, 1, 5, true, true, false,
            {4450}},
        {"a road ending inside does not cut with both ends required", {"LINESTRING(50 -10,50 25)"}, {}, {}, 1, 5,
            true, true, false, {5000}},
        {"a road ending inside is subtracted without", {"LINESTRING(50 -10,50 25)"}, {}, {}, 1, 5, true, false,
            false, {4950}},
        {"a touching line leaves the block with only-cross on", {"LINESTRING(20 60,50 50,80 60)"}, {}, {}, 1, 5,
            true, true, false, {5000}},
        {"a touching line's buffer is subtracted with only-cross off", {"LINESTRING(20 60,50 50,80 60)"}, {}, {}, 1,
            5, false, true, false, {-1}},
        {"buffers covering the block write nothing", {"LINESTRING(50 -10,50 60)"}, {}, {}, 200, 5, true, true, false,
            {}},
        {"per-layer widths buffer each layer's pieces by its width", {"LINESTRING(30 -10,30 60)"},
            {"LINESTRING(70 -10,70 60)"}, {1, 3}, 1, 5, true, true, false, {1350, 1450, 1800}},
        {"the search buffer takes the largest width", {"LINESTRING(500 -10,500 60)"},
            {"LINESTRING(102 -10,102 60)"}, {1, 3}, 1, 5, true, true, true, {4950}},
        {"rate 0 counts as 5", {"LINESTRING(40 -10,40 60)"}, {}, {}, 1, 0, true, true, false, {1950, 2950}},
        {"width 0 counts as 1e-8", {"LINESTRING(40 -10,40 60)"}, {}, {}, 0, 5, true, true, false, {2000, 3000}},
    };
    // The rows share one fixture, so the running number gives every row its own layer names.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        auto lines = [](const std::vector<std::string>& wkts) {
            std::vector<TopoOpsFeature> features;
            for (const std::string& text : wkts)
                features.push_back({text, 1});
            return features;
        };
        DataStore* blocks =
            referencedLayer(("blocks" + suffix).c_str(), Geometries::GeometryType_Polygon, {{kCutBlock, 7}});
        DataStore* roads = referencedLayer(("roads" + suffix).c_str(), Geometries::GeometryType_LineString, lines(c.roads));
        DataStore* more = c.moreRoads.empty() ? nullptr
            : referencedLayer(("more" + suffix).c_str(), Geometries::GeometryType_LineString, lines(c.moreRoads));
        DataStore* output = emptyLayer(("output" + suffix).c_str(), Geometries::GeometryType_Polygon);
        PolygonCutWithLineBuffer cut;
        if (c.widths.empty()) {
            cut.addRoadDataStore(roads);
        } else {
            cut.addRoadDataStore(roads, c.widths[0]);
            cut.addRoadDataStore(more, c.widths[1]);
        }
        cut.setBuildingDataStore(blocks);
        cut.setDstDataStore(output);
        cut.setBufferWidth(c.width);
        cut.setAreaReduceRate(c.rate);
        cut.setOnlyCutWithCrossLine(c.onlyCross);
        cut.setLineTerminalPointBothCross(c.bothCross);
        cut.setBufferPolygonForSearch(c.searchBuffer);
        ASSERT_TRUE(cut.beginCut()) << StoreCore::LastError::text();
        const std::vector<double> areas = sortedAreas(output);
        // Fatal, because the loop below indexes the expected areas by the position in the written
        // ones.
        ASSERT_EQ(areas.size(), c.areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i) {
            if (c.areas[i] < 0) {
                // The loss depends on how the buffer rounds the line's bend at (50, 50), so the
                // area is held between bounds: something must go, but less than 10.
                EXPECT_LT(areas[i], 5000 - 1e-3);
                EXPECT_GT(areas[i], 4990);
            } else {
                EXPECT_NEAR(areas[i], c.areas[i], 1e-3) << i;
            }
        }
    }
}

TEST_F(PolygonCutWithLineBufferTest, EveryWrittenPolygonTakesANewIdBesideTheDestinationsOwn)
{
    // Blocks 1 (untouched) and 2 (cut in two) into a layer that already holds
    // the ids 1 and 2.
    DataStore* blocks = referencedLayer("blocks", Geometries::GeometryType_Polygon,
        {{kCutBlock, 7}, {boxWkt(0, 100, 100, 150), 8}});
    // The road runs from y = 90 to 160, so it crosses the block at 100 to 150 and stays clear of
    // the one at 0 to 50. Its two pieces, 1950 and 2950, are both large enough to be kept.
    DataStore* roads =
        referencedLayer("roads", Geometries::GeometryType_LineString, {{"LINESTRING(40 90,40 160)", 1}});
    DataStore* output = referencedLayer("output", Geometries::GeometryType_Polygon,
        {{boxWkt(500, 0, 510, 10), 1}, {boxWkt(520, 0, 530, 10), 2}});
    PolygonCutWithLineBuffer cut;
    cut.addRoadDataStore(roads);
    cut.setBuildingDataStore(blocks);
    cut.setDstDataStore(output);
    cut.setBufferWidth(1);
    ASSERT_TRUE(cut.beginCut()) << StoreCore::LastError::text();
    // Five features: the two that were there, the untouched block once and the cut block twice. A
    // new polygon taking the place of id 1 or 2 would make a code go missing.
    EXPECT_EQ(codesOf(output), (std::vector<int>{1, 2, 7, 8, 8}));
}

// Rows differ in which block holds an end of the line. Only the stretch joined to such an end is
// taken away; a stretch through a block between two outside points stays.
TEST_F(PolygonCutWithLineBufferTest, LinesLoseThePartsInsidePolygonsHoldingTheirEnds)
{
    // A second block right of the first.
    const std::string secondBlock = boxWkt(200, 0, 300, 50);
    struct Case {
        const char* name;
        std::string line;
        double length;  // of the written line
    };
    // In the third row the line is 300 long and starts in the first block, losing 50 to 100 and
    // keeping 250; the second block, from 200 to 300, is merely crossed. In the last row the line
    // is 165 long and loses the 25 up to y = 50, while the 50 on its way down at x = 80 stay.
    const std::vector<Case> cases{
        {"a line ending inside loses the inside part", "LINESTRING(-50 25,50 25)", 50},
        {"a line only crossing blocks is copied", "LINESTRING(-50 25,350 25)", 400},
        {"ending in one block and crossing the other loses the first part only", "LINESTRING(50 25,350 25)", 250},
        // 25 inside at the start, 50 inside touching no end, 90 outside.
        {"leaving and re-entering keeps the inner piece away from the ends",
            "LINESTRING(50 25,50 70,80 70,80 -20)", 140},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* blocks = referencedLayer(
            ("blocks" + suffix).c_str(), Geometries::GeometryType_Polygon, {{kCutBlock, 7}, {secondBlock, 8}});
        DataStore* roads =
            referencedLayer(("roads" + suffix).c_str(), Geometries::GeometryType_LineString, {{c.line, 3}});
        DataStore* output = emptyLayer(("output" + suffix).c_str(), Geometries::GeometryType_LineString);
        PolygonCutWithLineBuffer cut;
        cut.setPolyLineCrossPolygonType(PolyLineCrossPolygonType::CutWithLineNodeInsidePolygon);
        cut.addRoadDataStore(roads);
        cut.setBuildingDataStore(blocks);
        cut.setDstDataStore(output);
        ASSERT_TRUE(cut.beginCut()) << StoreCore::LastError::text();
        const std::map<int, double> lengths = lengthByCode(output);
        // One code must be present before at(3) is read, and that lookup then proves it is the
        // road's own code and not a block's.
        ASSERT_EQ(lengths.size(), 1u);
        EXPECT_NEAR(lengths.at(3), c.length, 1e-6);
        // lengthByCode gives one length per code, so a line written in several features could go
        // unnoticed there; the count shows it is a single one.
        EXPECT_EQ(featureCountOf(output), 1u);
    }
}

// Each operator here is set up with one thing to refuse: two destinations for one road layer, a
// building layer without features, and a type value that is none of the two used above.
TEST_F(PolygonCutWithLineBufferTest, MissingOrUnpairedLayersAnswerFalse)
{
    DataStore* blocks = referencedLayer("blocks", Geometries::GeometryType_Polygon, {{kCutBlock, 7}});
    DataStore* roads =
        referencedLayer("roads", Geometries::GeometryType_LineString, {{"LINESTRING(-50 25,50 25)", 3}});
    DataStore* first = emptyLayer("first", Geometries::GeometryType_LineString);
    DataStore* second = emptyLayer("second", Geometries::GeometryType_LineString);
    DataStore* empty = emptyLayer("empty", Geometries::GeometryType_Polygon);

    PolygonCutWithLineBuffer twoDestinations;
    twoDestinations.setPolyLineCrossPolygonType(PolyLineCrossPolygonType::CutWithLineNodeInsidePolygon);
    twoDestinations.addRoadDataStore(roads);
    twoDestinations.setBuildingDataStore(blocks);
    StoreCoreVectorT<DataStore*> destinations;
    destinations.push_back(first);
    destinations.push_back(second);
    twoDestinations.setDstDataStore(destinations);
    EXPECT_FALSE(twoDestinations.beginCut());

    PolygonCutWithLineBuffer noBuildings;
    noBuildings.addRoadDataStore(roads);
    noBuildings.setBuildingDataStore(empty);
    noBuildings.setDstDataStore(second);
    EXPECT_FALSE(noBuildings.beginCut());

    PolygonCutWithLineBuffer unknownType;
    // The cast gives a value the other tests don't use, to show that beginCut refuses it instead
    // of falling back to a default cut.
    unknownType.setPolyLineCrossPolygonType(static_cast<PolyLineCrossPolygonType>(3));
    unknownType.addRoadDataStore(roads);
    unknownType.setBuildingDataStore(blocks);
    unknownType.setDstDataStore(second);
    EXPECT_FALSE(unknownType.beginCut());
    // Both line layers serve as destinations of the refused runs, so a sum of 0 shows that none of
    // them wrote a feature before giving up.
    EXPECT_EQ(featureCountOf(first) + featureCountOf(second), 0u);
}

} // namespace
} // namespace PolygonSelectTests
