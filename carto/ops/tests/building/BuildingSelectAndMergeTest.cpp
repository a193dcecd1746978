/*
 * Checks how buildings are selected by area and floor count and how neighbouring ones are then
 * merged into single outlines. A BuildingSelectAndMerge object is given an origin layer, field
 * names and limits; the selection run fills a list of FIDs, which can be exported or, with no
 * merge filter set, feeds the merge. That is why the tests select before they merge. Results are
 * compared by the code and area of the written features. The last test calls the free functions
 * behind the neighbour test, the hole removal and the grouping directly.
 */
#include "BuildingLayerSupport.h"

#include <CartoOps/building/BuildingSelectAndMerge.h>

#include <OverlayOps/DataStoreImport.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <algorithm>

namespace CartoOpsTests {
namespace {

using CartoKernel::BuildingSelectAndMerge;
using StoreCore::StoreCoreVectorT;

using BuildingSelectAndMergeTest = BuildingLayerTest;

// Order and repeated entries are kept, so a FID that was selected twice shows up twice.
std::vector<int> listOf(const StoreCoreVectorT<int>& fids)
{
    return std::vector<int>(fids.begin(), fids.end());
}

// The written codes and areas, each sorted, against the expected ones.
void expectWritten(const std::vector<ReadFeature>& features, const std::vector<double>& codes,
    const std::vector<double>& areas)
{
    // Codes and areas are sorted apart from each other, so the expected lists must be given in
    // rising order, and equal positions in them need not belong to the same feature.
    std::vector<double> writtenCodes;
    std::vector<double> writtenAreas;
    for (const ReadFeature& feature : features) {
        writtenCodes.push_back(feature.value);
        writtenAreas.push_back(feature.area);
    }
    std::sort(writtenCodes.begin(), writtenCodes.end());
    std::sort(writtenAreas.begin(), writtenAreas.end());
    EXPECT_EQ(writtenCodes, codes);
    // The loop below indexes both lists by the expected size, so a difference in size has to stop
    // the helper here.
    ASSERT_EQ(writtenAreas.size(), areas.size());
    for (size_t i = 0; i < areas.size(); ++i)
        EXPECT_NEAR(writtenAreas[i], areas[i], 1e-9);
}

TEST_F(BuildingSelectAndMergeTest, SelectsByAreaAndFloors)
{
    struct Case {
        const char* name;
        const char* areaField;
        const char* floorField;
        bool both;
        bool answer;
        // Expected FIDs in layer order. With an area limit of 50 and a floor limit of 3, FID 0
        // (50) and FID 4 (3 floors) just meet a limit, as reaching it is enough, and 49.999 misses
        // it. FID 3 has 500 and 9 floors but no geometry, so it appears only when neither field is
        // found. With both limits needed only FID 4 is left, since FID 1 lacks the area and FID 2
        // the floors.
        std::vector<int> selection;
    };
    // Buildings (FIDs 0 to 4): area 50, area 49.999 with 6 floors, area 80
    // with 1 floor, no geometry with area 500, area 200 with 3 floors.
    const std::vector<Case> cases{
        {"neither field: every FID, answered false", "height", "levels", false, false, {0, 1, 2, 3, 4}},
        {"area only: the threshold itself is reached", "area", nullptr, false, true, {0, 2, 4}},
        {"floors only", nullptr, "floors", false, true, {1, 4}},
        {"either suffices with the flag off", "area", "floors", false, true, {0, 1, 2, 4}},
        {"both needed with the flag on", "area", "floors", true, true, {4}},
        {"field names ignore case", "AREA", nullptr, false, true, {0, 2, 4}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selection goes by the area attribute and not by the outline: each square here covers 25,
        // whatever its row says.
        StorePtr input = buildings("select" + std::to_string(run++),
            {{1, 50, 0, square(0, 0, 5)}, {2, 49.999, 6, square(10, 0, 5)}, {3, 80, 1, square(20, 0, 5)},
                {4, 500, 9, nullptr}, {5, 200, 3, square(40, 0, 5)}});
        BuildingSelectAndMerge* object = BuildingSelectAndMerge::create();
        object->setOriginDataStore(input.get());
        object->setAreaField(c.areaField);
        object->setFloorField(c.floorField);
        object->setMinAreaTolerance(50);
        object->setMinFloorTolerance(3);
        object->setSelectByAreaAndFloor(c.both);
        EXPECT_EQ(object->selectWithAreaAndFloor(), c.answer);
        StoreCoreVectorT<int> selection;
        object->getSelection(selection);
        EXPECT_EQ(listOf(selection), c.selection);
        BuildingSelectAndMerge::destroy(object);
        // The destroy call also sets the caller's pointer to null.
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(BuildingSelectAndMergeTest, SelectionAppendsAndExportsOnlyIntoWritableLayers)
{
    StorePtr input = buildings("source", {{1, 100, 0, square(0, 0, 5)}, {2, 10, 0, square(10, 0, 5)}});
    BuildingSelectAndMerge object;
    // A where text before the origin layer is set changes nothing.
    object.setMergeFilter("code = 2");
    object.setOriginDataStore(input.get());
    object.setAreaField("area");
    object.setMinAreaTolerance(50);
    ASSERT_TRUE(object.selectWithAreaAndFloor());
    input->ResetReading();
    ASSERT_TRUE(object.selectWithAreaAndFloor());
    StoreCoreVectorT<int> selection;
    object.getSelection(selection);
    // The second run adds to the list instead of replacing it, so FID 0 stands there twice.
    // Building 2 has an area attribute of 10, below the limit of 50.
    EXPECT_EQ(listOf(selection), (std::vector<int>{0, 0}));

    StorePtr written = resultLike(input.get(), "written");
    object.setSelectResultDataStore(written.get());
    object.exportSelection();
    // Export writes one feature for each list entry, repeated ones included.
    EXPECT_EQ(codes(finish(written, "written")), (std::vector<double>{1, 1}));

    StorePtr readOnly = readOnlyLike(input.get(), "readonly");
    ASSERT_NE(readOnly, nullptr);
    object.setSelectResultDataStore(readOnly.get());
    object.exportSelection();
    EXPECT_TRUE(finish(readOnly, "readonly").empty());

    // With no merge filter set, the merge takes the selection.
    StorePtr merged = resultLike(input.get(), "merged");
    object.setMergeResultDataStore(merged.get());
    EXPECT_TRUE(object.mergeTopoClose());
    // Unlike the export, the merge gives one feature for the FID that is listed twice.
    EXPECT_EQ(codes(finish(merged, "merged")), (std::vector<double>{1}));
}

// Buildings of the merge cases: code, area attribute (below 50 is not
// selected) and outline.
struct MergeCase {
    const char* name;
    std::vector<BuildingRow> rows;
    // Holes with an area up to this value are filled; -1 keeps them all.
    double islandEpsilon;
    std::vector<double> codes;  // written codes, sorted
    std::vector<double> areas;  // written areas, sorted
};

std::vector<MergeCase> neighbourCases()
{
    // The selected rows all have the area attribute 100, so which building is the larger one is
    // decided by its outline: in the first case 100 against 150 gives code 2 and a union of 250.
    // In the chain, B with 120 is the largest of 100 + 120 + 100 = 320. The courtyard blocks add
    // up to 300 + 300 + 100 + 100 = 800 around a hole of 100, which an epsilon of 100.5 fills to
    // make 900; of the two blocks of 300 the first gives the code.
    return {
        {"a shared wall gives one feature with the larger one's attributes",
            {{1, 100, 0, rectangle(0, 0, 10, 10)}, {2, 100, 0, rectangle(10, 0, 25, 10)}}, -1, {2}, {250}},
        {"a corner touch leaves two",
            {{1, 100, 0, rectangle(0, 0, 10, 10)}, {2, 100, 0, rectangle(10, 10, 20, 20)}}, -1, {1, 2}, {100, 100}},
        {"a chain A-B-C gives one",
            {{1, 100, 0, rectangle(0, 0, 10, 10)}, {2, 100, 0, rectangle(10, 0, 20, 12)},
                {3, 100, 0, rectangle(20, 0, 30, 10)}},
            -1, {2}, {320}},
        {"a selected building beside an unselected one is written alone",
            {{1, 100, 0, rectangle(0, 0, 10, 10)}, {2, 10, 0, rectangle(10, 0, 30, 10)}}, -1, {1}, {100}},
        {"squares C-D-E in a row and an isolated F give two",
            {{1, 100, 0, rectangle(0, 0, 10, 10)}, {2, 100, 0, rectangle(10, 0, 20, 10)},
                {3, 100, 0, rectangle(20, 0, 30, 10)}, {4, 100, 0, rectangle(100, 0, 110, 10)}},
            -1, {1, 4}, {100, 300}},
        {"a courtyard stays at epsilon -1",
            {{1, 100, 0, rectangle(0, 0, 30, 10)}, {2, 100, 0, rectangle(0, 20, 30, 30)},
                {3, 100, 0, rectangle(0, 10, 10, 20)}, {4, 100, 0, rectangle(20, 10, 30, 20)}},
            -1, {1}, {800}},
        {"a courtyard goes above its area",
            {{1, 100, 0, rectangle(0, 0, 30, 10)}, {2, 100, 0, rectangle(0, 20, 30, 30)},
                {3, 100, 0, rectangle(0, 10, 10, 20)}, {4, 100, 0, rectangle(20, 10, 30, 20)}},
            100.5, {1}, {900}},
    };
}

TEST_F(BuildingSelectAndMergeTest, MergesNeighboursUnderEachRelation)
{
    // The expected results do not depend on the relation. Buildings that touch only at a corner
    // stay apart under Intersects and Touches too.
    const std::vector<BuildingSelectAndMerge::MergeSpatialRelation> relations{
        BuildingSelectAndMerge::MergeSpatialRelation_SharesEdgeOrOverlaps,
        BuildingSelectAndMerge::MergeSpatialRelation_Intersects,
        BuildingSelectAndMerge::MergeSpatialRelation_Touches};
    const std::vector<MergeCase> cases = neighbourCases();
    int run = 0;
    for (const BuildingSelectAndMerge::MergeSpatialRelation relation : relations) {
        for (const MergeCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", relation " + std::to_string(relation));
            const std::string suffix = std::to_string(run++);
            std::vector<BuildingRow> rows;
            // The same case shapes serve all three relations, so each run gets clones and the
            // originals are freed after the last one. A row used here needs a shape, since clone
            // is called on it.
            for (const BuildingRow& row : c.rows)
                rows.push_back({row.code, row.area, row.floors, row.shape->clone()});
            StorePtr input = buildings("source" + suffix, rows);
            StorePtr output = resultLike(input.get(), "merged" + suffix);
            BuildingSelectAndMerge object;
            object.setOriginDataStore(input.get());
            object.setMergeResultDataStore(output.get());
            object.setAreaField("area");
            object.setMinAreaTolerance(50);
            object.setMergeSpatialRelation(relation);
            object.setRemoveIslandAreaEpsilon(c.islandEpsilon);
            ASSERT_TRUE(object.selectWithAreaAndFloor());
            EXPECT_TRUE(object.mergeTopoClose());
            expectWritten(finish(output, "merged" + suffix), c.codes, c.areas);
        }
    }
    for (const MergeCase& c : cases)
        for (const BuildingRow& row : c.rows)
            Geometries::GeometryFactory::destoryGeometry(row.shape);
}

TEST_F(BuildingSelectAndMergeTest, MergeFilterAndClasses)
{
    struct Case {
        const char* name;
        std::vector<int> filter;
        bool classes;
        bool direct;
        // 3, 1 and 2 stand in a row, 100 each. The neighbourhood alone joins them to 300. Filter
        // {0, 2} joins only 1 and 3 to 200. Classes by floors also join 1 and 3, but leave 2 out
        // because it has 2 floors. Direct union joins a whole class, touching or not, and splits
        // the result into blocks: 1 + 3 (200) and 6 (400) both get code 6, and 4 and 5 both get
        // code 4. Within filter {0, 1, 3, 4} only 4 and 5 share a class, while 3 and 6 are copied.
        std::vector<double> codes;
        std::vector<double> areas;
    };
    // 1 and 2 share a wall (floors 1 and 2); 3 shares a wall with 1 (floors
    // 1); 4 (floors 3) and 5 (floors 3) lie apart from everything; 6
    // (floors 1) lies far away and is the largest.
    const std::vector<Case> cases{
        // Of equal areas the first building read gives the attributes.
        {"neighbourhood alone", {}, false, false, {1, 4, 5, 6}, {100, 100, 300, 400}},
        {"a filter copies the rest unchanged", {0, 2}, false, false, {1, 2, 4, 5, 6}, {100, 100, 100, 200, 400}},
        {"classes keep two classes apart and copy lone members", {}, true, false, {1, 2, 4, 5, 6},
            {100, 100, 100, 200, 400}},
        {"direct union: separate blocks each with the largest's attributes", {}, true, true, {2, 4, 4, 6, 6},
            {100, 100, 100, 200, 400}},
        {"direct union within a filter", {0, 1, 3, 4}, true, true, {1, 2, 3, 4, 4, 6},
            {100, 100, 100, 100, 100, 400}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        StorePtr input = buildings("source" + suffix,
            {{1, 100, 1, rectangle(0, 0, 10, 10)}, {2, 100, 2, rectangle(10, 0, 20, 10)},
                {3, 100, 1, rectangle(-10, 0, 0, 10)}, {4, 100, 3, rectangle(100, 0, 110, 10)},
                {5, 100, 3, rectangle(200, 0, 210, 10)}, {6, 100, 1, rectangle(300, 0, 320, 20)}});
        StorePtr output = resultLike(input.get(), "merged" + suffix);
        BuildingSelectAndMerge object;
        object.setOriginDataStore(input.get());
        object.setMergeResultDataStore(output.get());
        object.setAreaField("area");
        object.setMinAreaTolerance(50);
        ASSERT_TRUE(object.selectWithAreaAndFloor());
        StoreCoreVectorT<int> filter;
        for (int fid : c.filter)
            filter.push_back(fid);
        // Set in every case, even when empty. An empty filter restricts nothing, and the merge
        // works on the whole selection.
        object.setMergeFilter(filter);
        if (c.classes) {
            object.addClassifyNames("floors");
            object.addClassifyNames("");
        }
        object.setDirectUnion(c.direct);
        EXPECT_TRUE(object.mergeTopoClose()) << StoreCore::LastError::text();
        expectWritten(finish(output, "merged" + suffix), c.codes, c.areas);
    }
}

TEST_F(BuildingSelectAndMergeTest, RefusedWritesFailTheMerge)
{
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct union" : "neighbourhood");
        const std::string suffix = direct ? "d" : "n";
        // 1 and 2 share a wall and a class, while 3 is alone in its class, so there is both a
        // union and a lone building to write.
        StorePtr input = buildings("source" + suffix,
            {{1, 100, 1, rectangle(0, 0, 10, 10)}, {2, 100, 1, rectangle(10, 0, 20, 10)},
                {3, 100, 2, rectangle(40, 0, 50, 10)}});
        StorePtr readOnly = readOnlyLike(input.get(), "readonly" + suffix);
        ASSERT_NE(readOnly, nullptr);
        BuildingSelectAndMerge object;
        object.setOriginDataStore(input.get());
        object.setMergeResultDataStore(readOnly.get());
        object.setAreaField("area");
        object.setMinAreaTolerance(50);
        object.addClassifyNames("floors");
        object.setDirectUnion(direct);
        ASSERT_TRUE(object.selectWithAreaAndFloor());
        // Cleared after the selection, so that an error found below stems from the merge.
        StoreCore::LastError::clear();
        EXPECT_FALSE(object.mergeTopoClose());
        EXPECT_TRUE(StoreCore::LastError::has());
    }
    // Without a merge result layer nothing is written and the merge fails.
    StorePtr input = buildings("alone", {{1, 100, 1, rectangle(0, 0, 10, 10)}});
    BuildingSelectAndMerge object;
    object.setOriginDataStore(input.get());
    EXPECT_FALSE(object.mergeTopoClose());
}

TEST(BuildingMergeFunctionsTest, NeighbourTestAndHoles)
{
    struct Case {
        const char* name;
        Geometries::Geometry* a;
        Geometries::Geometry* b;
        bool neighbours;
    };
    const std::vector<Case> cases{
        {"a shared wall", rectangle(0, 0, 10, 10), rectangle(10, 0, 20, 10), true},
        {"part of a wall", rectangle(0, 0, 10, 10), rectangle(10, 5, 20, 20), true},
        {"a corner only", rectangle(0, 0, 10, 10), rectangle(10, 10, 20, 20), false},
        {"overlapping", rectangle(0, 0, 10, 10), rectangle(5, 5, 20, 20), true},
        {"one inside the other", rectangle(0, 0, 10, 10), rectangle(2, 2, 4, 4), true},
        {"apart", rectangle(0, 0, 10, 10), rectangle(30, 0, 40, 10), false},
        {"a missing geometry", rectangle(0, 0, 10, 10), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer must not depend on the order of the arguments. The swap also puts the missing
        // geometry first and the inner rectangle in the outer one's place.
        EXPECT_EQ(CartoKernel::sharesEdgeOrOverlaps(c.a, c.b), c.neighbours);
        EXPECT_EQ(CartoKernel::sharesEdgeOrOverlaps(c.b, c.a), c.neighbours);
        Geometries::GeometryFactory::destoryGeometry(c.a);
        Geometries::GeometryFactory::destoryGeometry(c.b);
    }

    // Holes of 4 and 25: epsilon 0 keeps both, 4 removes the first, -1 none.
    for (const auto& [epsilon, holes] : std::vector<std::pair<double, std::uint64_t>>{{-1, 2}, {0, 2}, {4, 1}, {25, 0}}) {
        // This hole measures 2 x 2 = 4 and the one added next 5 x 5 = 25. Epsilon 4 removes the
        // hole of exactly 4, so the limit is inclusive, yet 0 and -1 both leave the two holes
        // alone.
        Geometries::Polygon* polygon = rectangleWithHole(0, 0, 100, 100, 10, 10, 12, 12);
        polygon->addInteriorRing(ring({{50, 50}, {50, 55}, {55, 55}, {55, 50}, {50, 50}}), true);
        Geometries::MultiPolygon* multi = multiPolygon({polygon});
        CartoKernel::removeSmallIslands(multi, epsilon);
        EXPECT_EQ(static_cast<Geometries::Polygon*>(multi->getGeometry(0))->getInteriorRingsCount(), holes)
            << "epsilon " << epsilon;
        Geometries::GeometryFactory::destoryGeometry(multi);
    }

    // The walk reaches every FID linked through rows, and only those.
    const std::map<int, std::uint64_t> rowIndex{{1, 0}, {2, 1}, {3, 2}, {7, 3}};
    // rowIndex leads from a FID to its row here. From 1, row 0 adds 2, whose row 1 adds 3, whose
    // row 2 adds nothing new. 9 is named in row 1 but has no row of its own, so it stays out of
    // the group, and no row on the way names 7.
    const std::vector<std::set<int>> table{{1, 2}, {2, 3, 9}, {3}, {7}};
    std::set<int> group;
    CartoKernel::collectMergeGroup(1, rowIndex, table, group);
    EXPECT_EQ(group, (std::set<int>{1, 2, 3}));
}

} // namespace
} // namespace CartoOpsTests
