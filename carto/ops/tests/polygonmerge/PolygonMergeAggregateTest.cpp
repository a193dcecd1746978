// Merge aggregation of one layer and of several layers: classes by tool
// polygons, obstacle faces and districts, member lists, holes and multipart
// members, over small SQLite layers.

#include "PolygonMergeTestSupport.h"

#include <CartoOps/polygonmerge/PolygonMergeAggregate/PolygonMergeAggregate.h>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::PolygonMergeAggregate;

// A 20 m square with a 2 m square hole (4 m²) in its middle.
std::string squareWithHoleWkt()
{
    // The shell covers 400 m², so the polygon has 396 m² with the hole and 400 m² without it.
    return "POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (9 9, 11 9, 11 11, 9 11, 9 9))";
}

class PolygonMergeAggregateTest : public PolygonMergeTest {
protected:
    // No features are passed, so the layer starts empty and whatever is read from it later comes
    // from the export.
    DataStore* multiResult(const std::string& name)
    {
        return layerOf(name.c_str(), Geometries::GeometryType_MultiPolygon, std::vector<TopoOpsFeature>());
    }
};

TEST_F(PolygonMergeAggregateTest, SingleLayerMergesByDistanceHolesDistrictsAndLists)
{
    // One export of a single source layer. Squares are 10 m wide unless a size is given, and FIDs
    // count from 1 in the order of the sources.
    struct Case {
        const char* what;
        std::vector<TopoOpsFeature> sources;
        // Each polygon reaches out by this much, so a gap closes when it is under twice the value.
        // The 3 m gap between x = 10 and x = 13 closes at 2 (3 < 4) and stays at 1 (3 > 2);
        // closed, it adds 3 x 10 to the two squares: 230.
        double distance;
        double holeArea;
        // District: the field of its distance (CODE holds 0) and its hole
        // area text (empty: no district layer).
        std::string districtDistance;
        // Stored as the NAME of the district. When districtDistance is NAME too, the same text
        // also serves as the distance.
        std::string districtHole;
        // Null exports without member lists, and the lists are then not compared.
        const char* listField;
        // Areas of the results, ascending (within 2 %).
        std::vector<double> areas;
        std::vector<std::string> lists; // sorted, with a list field
    };
    // In the first case the squares at 0 and 10 touch, and the one at (15, 5) overlaps the second
    // by 5 x 5, which gives 300 - 25 = 275 beside the lone 100. In the last case one source
    // feature yields two results, so its FID is listed twice.
    const Case cases[] = {
        {"distance 0 unites touching and overlapping polygons",
         {{squareWkt(0, 0), 1}, {squareWkt(10, 0), 2}, {squareWkt(15, 5), 3}, {squareWkt(100, 0), 4}},
         0, 0, "", "", nullptr, {100, 275}, {}},
        {"polygons closer than 2d merge", {{squareWkt(0, 0), 1}, {squareWkt(13, 0), 2}}, 2, 0, "", "", nullptr,
         {230}, {}},
        {"polygons farther than 2d stay apart", {{squareWkt(0, 0), 1}, {squareWkt(13, 0), 2}}, 1, 0, "", "",
         nullptr, {100, 100}, {}},
        {"a hole exactly at the threshold stays", {{squareWithHoleWkt(), 1}}, 0, 4, "", "", nullptr, {396}, {}},
        {"a hole below the threshold goes", {{squareWithHoleWkt(), 1}}, 0, 4.5, "", "", nullptr, {400}, {}},
        {"a district holding only a hole area has no effect", {{squareWithHoleWkt(), 1}}, 0, 0, "CODE", "10",
         nullptr, {396}, {}},
        {"a district with a distance gives its hole area too", {{squareWithHoleWkt(), 1}}, 0, 0, "NAME", "10",
         nullptr, {400}, {}},
        {"a list field carries the member FIDs", {{squareWkt(0, 0), 1}, {squareWkt(10, 0), 2}, {squareWkt(50, 0), 3}},
         0, 0, "", "", "MEMBERS", {100, 200}, {"1,2", "3"}},
        {"apart parts of a multipart member are still written",
         {{"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((50 0, 60 0, 60 10, 50 10, 50 0)))", 1}}, 0, 0, "", "",
         "MEMBERS", {100, 100}, {"1", "1"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "single" + std::to_string(n++);
        // Multipolygon type, because one case has a source feature of two parts.
        DataStore* source = layerOf((name + "_in").c_str(), Geometries::GeometryType_MultiPolygon, c.sources);
        DataStore* output = multiResult(name + "_out");
        // Made by create() and given back through destroy(); the other tests keep the object on
        // the stack.
        PolygonMergeAggregate* merge = PolygonMergeAggregate::create();
        merge->setSourceLayer(source, nullptr);
        merge->setOffSetDis(c.distance);
        merge->setRemoveIslandAreaEpsilon(c.holeArea);
        if (!c.districtDistance.empty()) {
            // The district reaches the source's class through a tool polygon
            // round everything; its distance is the CODE text, its hole area
            // the NAME text.
            DataStore* districts = namedLayer((name + "_district").c_str(), Geometries::GeometryType_Polygon,
                                              {{squareWkt(-50, -50, 200), 0, c.districtHole}});
            // The district spans -50 to 150 and the tool polygon -40 to 140 both ways, so the tool
            // polygon lies wholly inside the district and both enclose the sources.
            merge->setDistrictIndexLayer(districts);
            merge->setDistrictIndexFiledName(c.districtDistance.c_str());
            merge->setDistrictIslandFiledName("NAME");
            merge->setToolLayer(polygons((name + "_tool").c_str(), {{squareWkt(-40, -40, 180), 0}}));
        }
        // Must not be an ASSERT: that would leave the test on failure and skip the destroy()
        // below.
        EXPECT_TRUE(merge->exportResultPolygon(output, c.listField)) << c.what << ": " << LastError::text();
        PolygonMergeAggregate::destroy(merge);
        std::vector<double> areas;
        for (const WrittenFeature& feature : writtenFeatures(output))
            areas.push_back(feature.area);
        // Results may be written in any order, so they are sorted to match the ascending expected
        // areas.
        std::sort(areas.begin(), areas.end());
        // Stops the test on a mismatch, as the loop below indexes the expected areas by the number
        // found.
        ASSERT_EQ(areas.size(), c.areas.size()) << c.what;
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(areas[i], c.areas[i], 0.02 * c.areas[i]) << c.what;
        if (c.listField != nullptr) {
            EXPECT_EQ(sortedFieldTexts(output, c.listField), c.lists) << c.what;
        }
    }
}

TEST_F(PolygonMergeAggregateTest, APolygonMetByTwoToolPolygonsIsWrittenOnce)
{
    DataStore* source = polygons("twice_in", {{squareWkt(0, 0), 1}, {squareWkt(30, 0), 2}});
    // The rectangles span x from -5 to 7 and from 5 to 45. The square at 0 to 10 meets both, the
    // one at 30 to 40 just the second.
    DataStore* tools = polygons("twice_tool", {{rectangleWkt(-5, -5, 12, 20), 0}, {rectangleWkt(5, -5, 40, 20), 0}});
    DataStore* output = multiResult("twice_out");
    PolygonMergeAggregate merge;
    merge.setSourceLayer(source, "");
    merge.setToolLayer(tools);
    // Closes gaps under 2 m; the squares are 20 m apart, so each has to come out alone and exactly
    // once.
    merge.setOffSetDis(1);
    EXPECT_TRUE(merge.exportResultPolygon(output, "MEMBERS"));
    EXPECT_EQ(sortedFieldTexts(output, "MEMBERS"), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(merge.getTraceText().empty());
}

TEST_F(PolygonMergeAggregateTest, AListTooLongForTheFieldIsCutAfterItsLastWholeEntry)
{
    // A row of 100 touching squares merges into one result listing FIDs 1
    // to 100 (291 characters); a shapefile keeps 254 of a text field.
    std::vector<TopoOpsFeature> row;
    // The codes run from 0 to 99 but the FIDs from 1 to 100, so a list that starts with 1 shows
    // that FIDs are listed. Its full length is 9 + 90 x 2 + 3 digits and 99 commas, 291 in all.
    for (int i = 0; i < 100; ++i)
        row.push_back({squareWkt(10.0 * i, 0), i});
    DataStore* source = polygons("long_in", row);
    DataStore* output = shapefileResult("long_out", Geometries::GeometryType_Polygon);
    ASSERT_NE(output, nullptr);
    PolygonMergeAggregate merge;
    merge.setSourceLayer(source, nullptr);
    // Clears older messages, so that the text found below stems from this export.
    LastError::clear();
    // Cutting a list is reported through LastError but doesn't make the export fail.
    ASSERT_TRUE(merge.exportResultPolygon(output, "MEMBERS"));
    EXPECT_NE(LastError::text().find("cut after its last whole entry"), std::string::npos) << LastError::text();
    const std::vector<std::string> lists = sortedFieldTexts(output, "MEMBERS");
    ASSERT_EQ(lists.size(), 1u);
    const std::string& list = lists[0];
    // The ids 1 to 9 take 17 characters with their commas and each later one 3 more, so 1 to 88
    // fill 17 + 79 x 3 = 254 exactly; the list can't go beyond 88.
    EXPECT_LE(list.size(), 254u);
    EXPECT_GT(list.size(), 200u);
    EXPECT_EQ(list.compare(0, 8, "1,2,3,4,"), 0) << list;
    EXPECT_NE(list.back(), ',');
    // The last entry is whole: the ids run on without a gap up to it.
    std::string expected;
    // Adds whole ids until the text is at least as long as the list. A list cut inside an id would
    // differ: ending in ",87,8" it has 253 characters, while this text jumps from 251 to 254.
    for (int id = 1; expected.size() < list.size(); ++id)
        expected += (id == 1 ? "" : ",") + std::to_string(id);
    EXPECT_EQ(list, expected);

    // A second export into the same output fills the list field it finds.
    PolygonMergeAggregate again;
    // The source is a new layer whose FIDs start at 1 again, so its two touching squares give the
    // list "1,2".
    DataStore* pair = polygons("long_pair", {{squareWkt(0, 50), 1}, {squareWkt(10, 50), 2}});
    again.setSourceLayer(pair, nullptr);
    ASSERT_TRUE(again.exportResultPolygon(output, "MEMBERS"));
    const std::vector<std::string> after = sortedFieldTexts(output, "MEMBERS");
    // Searched for rather than compared as a whole, because the test leaves open what else the
    // output holds after the second export.
    EXPECT_NE(std::find(after.begin(), after.end(), "1,2"), after.end());
}

TEST_F(PolygonMergeAggregateTest, SeveralLayersMergeIntoTheLargestMembersLayer)
{
    // One merge of layers A and B with a distance of 1, which is enough to close the 0.5 m between
    // them unless regions keep them apart.
    struct Case {
        const char* what;
        bool tool;
        bool obstacles;
        // Results per output: number of features; lists of output B.
        std::size_t countA;
        std::size_t countB;
        // With several layers the entries are the positions of the source layers, 0 for A and 1
        // for B.
        std::vector<std::string> listsB;
    };
    const Case cases[] = {
        {"without regions all layers merge as one", false, false, 0, 1, {"0,1"}},
        {"a tool polygon round both merges them", true, false, 0, 1, {"0,1"}},
        {"obstacle faces win over the tool layer", true, true, 1, 1, {"1"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "several" + std::to_string(n++);
        // A at position 0, B (the larger) at 1, half a metre apart.
        DataStore* a = polygons((name + "_a").c_str(), {{squareWkt(0, 0), 1}});
        DataStore* b = polygons((name + "_b").c_str(), {{rectangleWkt(10.5, 0, 12, 10), 2}});
        // Goes parallel to the source layers: a result is written to the output at the position of
        // the layer its largest member comes from. B has 120 m² against 100 m² for A, so a merged
        // result lands in outputs[1].
        StoreCoreVectorT<DataStore*> outputs;
        outputs.push_back(shapefileResult(name + "_ra", Geometries::GeometryType_Polygon));
        outputs.push_back(shapefileResult(name + "_rb", Geometries::GeometryType_Polygon));
        PolygonMergeAggregate merge;
        // The order of these calls sets the positions and has to match that of the outputs.
        merge.addSourceLayer(a, nullptr);
        merge.addSourceLayer(b, nullptr);
        merge.setOffSetDis(1);
        if (c.tool)
            merge.setToolLayer(polygons((name + "_tool").c_str(), {{squareWkt(-10, -10, 50), 0}}));
        // The two faces meet at x = 10.25, in the middle of the gap, so A and B fall into
        // different faces. The tool polygon given in the same case encloses both and would let
        // them merge.
        if (c.obstacles)
            merge.addObstacleLayer(polygons((name + "_obst").c_str(),
                                            {{rectangleWkt(-10, -10, 20.25, 30), 0}, {rectangleWkt(10.25, -10, 20, 30), 0}}));
        EXPECT_TRUE(merge.exportResultPolygon(outputs, "MEMBERS")) << c.what << ": " << LastError::text();
        EXPECT_EQ(writtenFeatures(outputs[0]).size(), c.countA) << c.what;
        EXPECT_EQ(writtenFeatures(outputs[1]).size(), c.countB) << c.what;
        EXPECT_EQ(sortedFieldTexts(outputs[1], "MEMBERS"), c.listsB) << c.what;
        if (c.countB == 1 && c.countA == 0) {
            // Both rectangles and the closed gap: 100 + 120 + 0.5 x 10 = 225.
            EXPECT_NEAR(writtenFeatures(outputs[1])[0].area, 225, 5) << c.what;
        }
    }
}

TEST_F(PolygonMergeAggregateTest, RefusesMissingOrUnpairedStores)
{
    DataStore* source = polygons("refuse_in", {{squareWkt(0, 0), 1}});
    PolygonMergeAggregate merge;
    // A typed null pointer selects the overload for a single output.
    DataStore* none = nullptr;
    EXPECT_FALSE(merge.exportResultPolygon(none, nullptr));
    merge.setSourceLayer(source, nullptr);
    // Now a source is set, so the null output alone has to cause the refusal.
    EXPECT_FALSE(merge.exportResultPolygon(none, nullptr));
    merge.addSourceLayer(source, nullptr);
    StoreCoreVectorT<DataStore*> outputs;
    // There are sources but not a single output to pair them with.
    EXPECT_FALSE(merge.exportResultPolygon(outputs, nullptr));
}

} // namespace
} // namespace PolygonMergeTests
