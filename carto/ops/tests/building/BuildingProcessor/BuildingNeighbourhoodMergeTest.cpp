// The merge by neighbourhood of the building facade over small SQLite
// layers: one feature per neighbourhood, the attributes of its largest member
// and its members' FIDs, also when features without geometry come first.

#include "BuildingMergeTestSupport.h"

#include <CartoOps/building/BuildingProcessor.h>

#include <StoreCore/Notes.h>

#include <cstdlib>
#include <filesystem>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::BuildingProcessor;

// CODE to the text of the IDS field, for every written feature.
std::map<int, std::string> neighbourListsByCode(DataStore* store)
{
    std::map<int, std::string> lists;
    const int codeField = store->GetFeatureSchema()->GetFieldIndex("CODE");
    const int listField = store->GetFeatureSchema()->GetFieldIndex("IDS");
    store->ResetReading();
    // Each feature read is handed over to the caller, so it is destroyed at the end of the pass,
    // after its values are copied into the map.
    while (Feature* feature = store->GetNextFeature()) {
        const AttributeMap& values = feature->Attributemap();
        // Stays -1 when CODE is missing or unset. The map holds one entry per code, so two written
        // features with the same code would show as one, the later text replacing the earlier.
        int code = -1;
        if (values.find(codeField)) {
            // A copied schema may hold the code as a real.
            code = values.at(codeField).toInt32();
            // A zero from toInt32 can mean a real value or a true code 0. Reading it again as a
            // double settles both: a real 7.0 gives 7, and code 0, which the row of 120 squares
            // uses, stays 0.
            if (code == 0)
                code = static_cast<int>(values.at(codeField).toDouble());
        }
        std::string text;
        // The text stays empty when the layer has no IDS field, or the value is unset, not a
        // string or null. The null check has to come before the assignment, since a std::string
        // cannot be made from a null pointer.
        if (listField >= 0 && values.find(listField) && values.at(listField).type() == DataType_String
            && values.at(listField).toString() != nullptr)
            text = values.at(listField).toString();
        lists[code] = text;
        Feature::DestroyFeature(feature);
    }
    // Leaves the store at its first feature, so that a later reader of the same store sees them
    // all.
    store->ResetReading();
    return lists;
}

using BuildingNeighbourhoodMergeTest = PolygonMergeTest;

// Compares the lists as exact text, so the order of the members and the separators count as well
// as the membership. Each case gets its own pair of layers.
TEST_F(BuildingNeighbourhoodMergeTest, WritesOneFeaturePerNeighbourhoodWithItsMembers)
{
    struct Case {
        const char* what;
        std::vector<NamedFeature> features;
        // CODE of each written feature to the CODEs of its members.
        std::map<int, std::vector<int>> expected;
    };
    // The squares have sides of 10. In the second case the square (area 100) ends at x = 10, where
    // the rectangle (area 200) begins, so they form one neighbourhood carrying code 2. In the
    // third, the buildings at positions 0 and 1 are the second and fourth features; a position
    // taken for a place among all features would list code 1, which has no geometry.
    const std::vector<Case> cases{
        {"isolated buildings each give a feature listing itself",
            {{squareWkt(0, 0), 1, "a"}, {squareWkt(20, 0), 2, "b"}, {squareWkt(40, 0), 3, "c"}},
            {{1, {1}}, {2, {2}}, {3, {3}}}},
        {"touching buildings give one feature with the largest member's attributes",
            {{squareWkt(0, 0), 1, "a"}, {rectangleWkt(10, 0, 20, 10), 2, "b"}, {squareWkt(100, 0), 3, "c"}},
            {{2, {1, 2}}, {3, {3}}}},
        // Positions skip the features without geometry: the members are
        // still the right buildings.
        {"features without geometry take no position",
            {{"", 1, "x"}, {squareWkt(0, 0), 2, "a"}, {"", 3, "y"}, {rectangleWkt(10, 0, 20, 10), 4, "b"},
                {squareWkt(100, 0), 5, "c"}},
            {{4, {2, 4}}, {5, {5}}}},
        {"of equal largest areas the first member carries the attributes",
            {{squareWkt(0, 0), 1, "a"}, {squareWkt(10, 0), 2, "b"}}, {{1, {1, 2}}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The running number keeps the layer names of the cases apart.
        const std::string suffix = std::to_string(n++);
        DataStore* input = namedLayer(("neighbour_in" + suffix).c_str(), Geometries::GeometryType_Polygon, c.features);
        DataStore* result = namedLayer(("neighbour_out" + suffix).c_str(), Geometries::GeometryType_Polygon, {});
        ASSERT_NE(input, nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(BuildingProcessor::processBuildingMerge(input, result, "IDS")) << LastError::text();
        // The FIDs are looked up by CODE rather than assumed, because the numbering is the store's
        // own affair.
        const std::map<int, int> fidOf = buildingMergeFidsByCode(input);
        std::map<int, std::string> expected;
        // Turns the expected member codes into the text the merge should write: {4, {2, 4}}
        // becomes the FID of code 2, a comma and the FID of code 4. A code missing from the input
        // makes at() throw instead of giving a wrong FID.
        for (const auto& entry : c.expected) {
            std::string text;
            for (int member : entry.second)
                text += (text.empty() ? "" : ",") + std::to_string(fidOf.at(member));
            expected[entry.first] = text;
        }
        EXPECT_EQ(neighbourListsByCode(result), expected);
    }
}

TEST_F(BuildingNeighbourhoodMergeTest, ListTooLongForTheShapefileEndsAtAWholeFid)
{
    // A row of 120 touching squares: their list needs far more than the 254
    // characters a shapefile text keeps.
    std::vector<NamedFeature> row;
    // The codes run from 0 to 119, as expectListCutAtWholeFid looks them up by that index. Even
    // with FIDs 0 to 119 the full list would take 250 digits and 119 commas, 369 characters.
    for (int i = 0; i < 120; ++i)
        row.push_back({squareWkt(10.0 * i, 0), i, "r"});
    DataStore* input = namedLayer("neighbour_row", Geometries::GeometryType_Polygon, row);
    DataStore* result = shapefileResult("neighbour_row_out", Geometries::GeometryType_Polygon);
    ASSERT_NE(result, nullptr);
    // Notes from earlier work are dropped, so the note looked for below has to come from this
    // merge.
    StoreCore::Notes::clear();
    EXPECT_TRUE(BuildingProcessor::processBuildingMerge(input, result, "IDS")) << LastError::text();
    const std::map<int, std::string> lists = neighbourListsByCode(result);
    // One neighbourhood gives one feature. This has to stop the test on failure, since begin() of
    // an empty map must not be dereferenced.
    ASSERT_EQ(lists.size(), 1u);
    const std::string text = lists.begin()->second;
    // The cut text must hold whole FIDs from the start of the row, with nothing skipped, and a
    // note must name the result layer.
    expectListCutAtWholeFid(text, input, 120, "neighbour_row_out");
}

// Only paths are handed over here: the merge creates the output file itself, and the test reads it
// back through a store of its own.
TEST_F(BuildingNeighbourhoodMergeTest, PathFormWritesANewShapefileWithTheLists)
{
    const std::string input = shapefileOf("neighbour_path_in", Geometries::GeometryType_Polygon,
        {{squareWkt(0, 0), 1, "a"}, {rectangleWkt(10, 0, 20, 10), 2, "b"}, {squareWkt(100, 0), 3, "c"}});
    const std::string output = m_folder + "/neighbour_path_out.shp";
    ASSERT_TRUE(BuildingProcessor::processBuildingMerge(input.c_str(), output.c_str(), "IDS")) << LastError::text();
    DataStore* written = OverlayOps::DataStoreImport::importDataStore(output.c_str(), nullptr, DatastoreType_SHP,
        Encoding_ASCII, false);
    ASSERT_NE(written, nullptr);
    // Shapefile FIDs run from 0.
    EXPECT_EQ(neighbourListsByCode(written), (std::map<int, std::string>{{2, "0,1"}, {3, "2"}}));
    // The store is released before another program opens the same file.
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(written, true);
    // An exit code of 0 means ogrinfo could open the file. The quotes keep a folder name with
    // spaces in one piece; the test needs ogrinfo on the search path.
    EXPECT_EQ(std::system(("ogrinfo -ro -so '" + output + "' >/dev/null 2>&1").c_str()), 0);

    // A missing input creates nothing.
    const std::string none = m_folder + "/neighbour_none.shp";
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge((m_folder + "/missing.shp").c_str(), none.c_str(), "IDS"));
    EXPECT_FALSE(std::filesystem::exists(none));
    // A good input does not make up for an empty output path: the call fails.
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge(input.c_str(), "", "IDS"));
}

TEST_F(BuildingNeighbourhoodMergeTest, RefusesWithoutAnUpdatableResult)
{
    DataStore* input = namedLayer("neighbour_refused_in", Geometries::GeometryType_Polygon,
        {{squareWkt(0, 0), 1, "a"}});
    const std::string path = shapefileOf("neighbour_ro", Geometries::GeometryType_Polygon, {});
    DataStore* readOnly = OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, DatastoreType_SHP,
        Encoding_ASCII, false);
    ASSERT_NE(readOnly, nullptr);
    // Cleared so that the error found afterwards can only stem from the refused call. The same is
    // done before the second refusal.
    LastError::clear();
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge(input, readOnly, "IDS"));
    EXPECT_TRUE(LastError::has());
    // The refusal leaves the schema as it was: -1 means the list field was not added.
    EXPECT_EQ(readOnly->GetFeatureSchema()->GetFieldIndex("IDS"), -1);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(readOnly, true);
    LastError::clear();
    // Here the store is input and result at once and the list field has no name; the call must
    // fail and set an error.
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge(input, input, nullptr));
    EXPECT_TRUE(LastError::has());
}

} // namespace
} // namespace PolygonMergeTests
