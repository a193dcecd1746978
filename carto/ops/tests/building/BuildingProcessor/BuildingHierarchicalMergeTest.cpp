// The hierarchical merge of the building facade over small layers: one
// feature per merged group with its largest member's attributes and its
// members' FIDs, region by region, and without a list field it cannot make.

#include "BuildingMergeTestSupport.h"

#include <CartoOps/building/BuildingProcessor.h>

#include <StoreCore/Notes.h>

#include <cstdlib>
#include <sstream>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::BuildingProcessor;

using BuildingHierarchicalMergeTest = PolygonMergeTest;

// CODE of every written feature to its IDS text translated to CODEs of the
// input, empty when the feature has no list.
std::map<int, std::vector<int>> hierarchicalGroups(DataStore* result, DataStore* input)
{
    std::map<int, int> codeOfFid;
    for (const auto& entry : buildingMergeFidsByCode(input))
        codeOfFid[entry.second] = entry.first;
    std::map<int, std::vector<int>> groups;
    const std::map<int, std::string> lists = fieldTextsByFid(result, "IDS");
    const std::map<int, int> written = buildingMergeFidsByCode(result);
    for (const auto& entry : written) {
        std::vector<int>& members = groups[entry.first];
        const auto list = lists.find(entry.second);
        if (list == lists.end())
            continue;
        for (const std::string& token : buildingTextTokens(list->second)) {
            const int fid = std::atoi(token.c_str());
            members.push_back(codeOfFid.count(fid) != 0 ? codeOfFid.at(fid) : -1);
        }
    }
    return groups;
}

// Codes 1 and 2 (the larger) 1 apart, code 3 far off, code 4 without
// geometry.
const std::vector<NamedFeature>& hierarchicalRow()
{
    static const std::vector<NamedFeature> row{{squareWkt(0, 0), 1, "a"}, {rectangleWkt(11, 0, 12, 10), 2, "b"},
        {squareWkt(200, 0), 3, "c"}, {"", 4, "x"}};
    return row;
}

TEST_F(BuildingHierarchicalMergeTest, WritesOneFeaturePerGroupWithItsMembers)
{
    struct Case {
        const char* what;
        // Regions as rectangles (x, y, w, h); none: the FID-list form.
        std::vector<std::vector<double>> regions;
        std::map<int, std::vector<int>> expected;
    };
    const std::vector<Case> cases{
        {"close buildings merge, a far one stays alone", {}, {{2, {1, 2}}, {3, {3}}}},
        {"a region without buildings is skipped, none outside the regions is written",
            {{-5, -5, 40, 20}, {500, 500, 10, 10}}, {{2, {1, 2}}}},
        // The second region reaches code 2 again: it is written once.
        {"a building under two regions goes with the first", {{-5, -5, 40, 20}, {15, -5, 200, 20}},
            {{2, {1, 2}}, {3, {3}}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suffix = std::to_string(n++);
        DataStore* input = namedLayer(("hier_in" + suffix).c_str(), Geometries::GeometryType_Polygon, hierarchicalRow());
        DataStore* result = namedLayer(("hier_out" + suffix).c_str(), Geometries::GeometryType_Polygon, {});
        ASSERT_NE(result, nullptr);
        bool done = false;
        if (c.regions.empty()) {
            StoreCoreVectorT<int> every;
            done = BuildingProcessor::processBuildingHierarchicalMerge(input, every, result, "IDS", 0.5, 5.0, 0, 0);
            EXPECT_EQ(every.size(), hierarchicalRow().size());
        } else {
            std::vector<NamedFeature> regionFeatures;
            for (const std::vector<double>& r : c.regions)
                regionFeatures.push_back({rectangleWkt(r[0], r[1], r[2], r[3]), 0, "r"});
            DataStore* regions = namedLayer(("hier_regions" + suffix).c_str(), Geometries::GeometryType_Polygon,
                regionFeatures);
            done = BuildingProcessor::processBuildingHierarchicalMerge(input, regions, result, "IDS", 0.5, 5.0, 0, 0);
        }
        ASSERT_TRUE(done) << LastError::text();
        EXPECT_EQ(hierarchicalGroups(result, input), c.expected);
        // The merged feature covers both buildings.
        for (const WrittenFeature& feature : writtenFeatures(result)) {
            if (feature.code == 2) {
                EXPECT_GT(feature.area, 220.0);
            }
        }
    }
}

TEST_F(BuildingHierarchicalMergeTest, ListFieldThatCannotBeMadeLeavesTheListsOut)
{
    DataStore* input = namedLayer("hier_nolist_in", Geometries::GeometryType_Polygon, hierarchicalRow());
    DataStore* result = shapefileResult("hier_nolist_out", Geometries::GeometryType_Polygon);
    ASSERT_NE(result, nullptr);
    Vel::StoreCore::Notes::clear();
    LastError::clear();
    StoreCoreVectorT<int> every;
    // A dBASE column name holds at most 10 characters: the field cannot be made.
    ASSERT_TRUE(BuildingProcessor::processBuildingHierarchicalMerge(input, every, result, "MEMBER_IDS_OF_GROUP", 0.5,
        5.0, 0, 0))
        << LastError::text();
    EXPECT_FALSE(LastError::has()) << LastError::text();
    EXPECT_EQ(buildingMergeFidsByCode(result).size(), 2u);
    bool noted = false;
    for (const std::string& line : Vel::StoreCore::Notes::lines())
        noted = noted || line.find("without lists") != std::string::npos;
    EXPECT_TRUE(noted);
}

TEST_F(BuildingHierarchicalMergeTest, RefusesWithoutUsableStores)
{
    DataStore* input = namedLayer("hier_refused_in", Geometries::GeometryType_Polygon, hierarchicalRow());
    const std::string path = shapefileOf("hier_ro", Geometries::GeometryType_Polygon, {});
    DataStore* readOnly = OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, DatastoreType_SHP,
        Encoding_ASCII, false);
    ASSERT_NE(readOnly, nullptr);
    StoreCoreVectorT<int> every;
    LastError::clear();
    EXPECT_FALSE(BuildingProcessor::processBuildingHierarchicalMerge(input, every, readOnly, "IDS", 0.5, 5.0, 0, 0));
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(readOnly->GetFeatureSchema()->GetFieldIndex("IDS"), -1);
    LastError::clear();
    EXPECT_FALSE(BuildingProcessor::processBuildingHierarchicalMerge(input, nullptr, input, "IDS", 0.5, 5.0, 0, 0));
    EXPECT_TRUE(LastError::has());
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(readOnly, true);
}

} // namespace
} // namespace PolygonMergeTests
