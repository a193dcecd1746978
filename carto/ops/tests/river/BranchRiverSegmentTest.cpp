/*
 * Runs the segmenting operator over small hand-made layers and judges the polygons it writes by
 * their areas alone. A table of rows supplies wide polygons, narrow polygons, lines and a length
 * limit; the loop turns a row into four layers, runs the operator and compares the rounded, sorted
 * areas read back from the result. A second test leaves two inputs unset and expects a refusal
 * with an empty result.
 */
#include "RiverOpsTestSupport.h"

#include <CartoOps/river/BranchRiverSegment.h>

#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <type_traits>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::BranchRiverSegment;

static_assert(!std::is_copy_constructible<BranchRiverSegment>::value, "the topology builder has one owner");

struct BranchCase {
    const char* what;
    std::vector<std::string> wide;
    std::vector<std::string> narrow;
    std::vector<std::string> lines;
    // Handed to setLength. A face is measured by the line inside it: in the second square
    // LINESTRING(14 5,16 5) gives 2, which is below a limit of 5, while LINESTRING(1 5,9 5) gives
    // the first square 8.
    double limit;
    // Areas of the written segments, ascending.
    std::vector<long> areas;
};

class BranchRiverSegmentTest : public RiverOpsTest {
protected:
    static std::vector<long> branchAreas(DataStore* store)
    {
        // Rounding yields whole numbers that compare exactly, and sorting makes the check
        // independent of the order in which the faces were written. A feature without geometry
        // adds no entry.
        std::vector<long> areas;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr)
                areas.push_back(std::lround(GeosBridge::GeometryAlgo::getArea(feature->GetGeometry())));
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        std::sort(areas.begin(), areas.end());
        return areas;
    }
};

TEST_F(BranchRiverSegmentTest, ShortFacesDissolveIntoTheirNeighbours)
{
    const std::string w1 = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
    const std::string w2 = "POLYGON((10 0,20 0,20 10,10 10,10 0))";
    const std::string w3 = "POLYGON((20 0,30 0,30 10,20 10,20 0))";
    // The squares have area 100 each, so 200 means that two were joined. With three squares and
    // limit 5 the lengths are 8, 2 and 0: the middle square joins the third, giving 100 and 200.
    // In the island row the outer ring covers 900 and the hole 100, leaving 800.
    const std::vector<BranchCase> cases{
        {"limit 0 dissolves a face measured at 0 into its one neighbour", {w1, w2}, {},
         {"LINESTRING(1 5,9 5)", "LINESTRING(20 5,25 5)"}, 0.0, {200}},
        {"limit 0 leaves faces measured above 0", {w1, w2}, {}, {"LINESTRING(1 5,9 5)", "LINESTRING(11 5,19 5)"}, 0.0,
         {100, 100}},
        {"one neighbour takes the face whatever its own length", {w1, w2}, {},
         {"LINESTRING(1 5,9 5)", "LINESTRING(14 5,16 5)"}, 5.0, {200}},
        {"several neighbours: only those below the limit, an unmeasured one counting 0", {w1, w2, w3}, {},
         {"LINESTRING(1 5,9 5)", "LINESTRING(14 5,16 5)"}, 5.0, {100, 200}},
        {"a face under both layers is measured as wide", {w1}, {"POLYGON((0 0,20 0,20 10,0 10,0 0))"},
         {"LINESTRING(1 5,9 5)", "LINESTRING(11 5,19 5)"}, 10.0, {200}},
        {"a face with an island keeps its hole", {"POLYGON((0 0,30 0,30 30,0 30,0 0))"},
         {"POLYGON((10 10,20 10,20 20,10 20,10 10))"}, {"LINESTRING(12 15,18 15)", "LINESTRING(1 1,5 1)"}, 0.0,
         {100, 800}},
    };
    int index = 0;
    for (const BranchCase& row : cases) {
        SCOPED_TRACE(row.what);
        // The number keeps the layer names of one row apart from those of the other rows.
        const std::string tag = std::to_string(index++);
        DataStore* wide = layerOf(("brsWide" + tag).c_str(), Geometries::GeometryType_Polygon, row.wide);
        DataStore* narrow = layerOf(("brsNarrow" + tag).c_str(), Geometries::GeometryType_Polygon, row.narrow);
        DataStore* lines = layerOf(("brsLines" + tag).c_str(), Geometries::GeometryType_LineString, row.lines);
        DataStore* out = resultLayer(("brsOut" + tag).c_str(), Geometries::GeometryType_Polygon);
        ASSERT_TRUE(wide != nullptr && narrow != nullptr && lines != nullptr && out != nullptr);
        BranchRiverSegment* op = BranchRiverSegment::create();
        op->setDataStoreNarrow(narrow);
        op->setDataStoreWide(wide);
        op->setDataStoreLine(lines);
        op->setDstDataStore(out);
        op->setLength(row.limit);
        EXPECT_TRUE(op->segmentRiver());
        BranchRiverSegment::destroy(op);
        EXPECT_EQ(branchAreas(out), row.areas);
    }
}

TEST_F(BranchRiverSegmentTest, MissingLayersWriteNothing)
{
    // The narrow and line layers stay unset, so the run must answer false and record an error.
    DataStore* wide = layerOf("brsOnlyWide", Geometries::GeometryType_Polygon, {"POLYGON((0 0,1 0,1 1,0 1,0 0))"});
    DataStore* out = resultLayer("brsOnlyOut", Geometries::GeometryType_Polygon);
    BranchRiverSegment* op = BranchRiverSegment::create();
    op->setDataStoreWide(wide);
    op->setDstDataStore(out);
    EXPECT_FALSE(op->segmentRiver());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
    BranchRiverSegment::destroy(op);
    EXPECT_EQ(featureCountOf(out), 0u);
}

} // namespace
} // namespace CartoOperatorTests
