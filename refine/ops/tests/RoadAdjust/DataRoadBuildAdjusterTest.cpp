/*
 * Drives DataRoadBuildAdjuster over small shapefile layers in the test folder and reads the
 * written roads back. The fixture turns shape texts into polygon layers, runs the operation with
 * one fixed pair of distances, and sums line parts per road code, so a test states its expectation
 * as a small map. One test runs with no work area and with two adjoining ones. The other gives the
 * operation a missing tool layer or a result opened read-only, and checks both the reported reason
 * and that the result stays empty.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadAdjust/DataRoadBuildAdjuster.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataRoadBuildAdjuster;

// Road 0 runs through both work areas between a pair of buildings in each;
// road 1 runs between a pair in the first area only and keeps two short
// ends; road 2 lies in no area.
const std::vector<std::string> kAdjustRoads = {"LINESTRING (0 0, 70 0)", "LINESTRING (3 30, 17 30)",
                                               "LINESTRING (100 100, 120 100)"};
// Each building edge facing a road lies 2 from it, for example y 2 and y -2 around road 0 and y 32
// and y 28 around road 1. That is less than the buffer distance of 3 set in adjust(), so moving a
// building further out than that changes the expected gaps.
const std::vector<std::string> kAdjustBuildings = {
    "POLYGON ((18 2, 22 2, 22 5, 18 5, 18 2))",     "POLYGON ((18 -2, 22 -2, 22 -5, 18 -5, 18 -2))",
    "POLYGON ((48 2, 52 2, 52 5, 48 5, 48 2))",     "POLYGON ((48 -2, 52 -2, 52 -5, 48 -5, 48 -2))",
    "POLYGON ((8 32, 12 32, 12 35, 8 35, 8 32))",   "POLYGON ((8 28, 12 28, 12 25, 8 25, 8 28))"};
// The two areas meet at x 35 and road 0 crosses that line, so each area holds one of its building
// pairs: x 18 to 22 in the first, x 48 to 52 in the second.
const std::vector<std::string> kAdjustAreas = {"POLYGON ((0 -10, 35 -10, 35 40, 0 40, 0 -10))",
                                               "POLYGON ((35 -10, 80 -10, 80 10, 35 10, 35 -10))"};

class DataRoadBuildAdjusterTest : public RefineOpsFolderTest {
public:
    DataRoadBuildAdjusterTest() : RefineOpsFolderTest("refineops-roadadjust") {}

    DataStore* polygons(const std::string& name, const std::vector<std::string>& shapes)
    {
        // The layer name doubles as the ID of each row, so the rows of one layer differ by shape
        // alone.
        std::vector<TextRow> rows;
        for (const std::string& shape : shapes)
            rows.push_back({shape, {name}});
        return textLayer(name, Geometries::GeometryType_Polygon, {"ID"}, rows);
    }

    // The written roads: CODE -> number of line parts.
    std::map<int, std::size_t> partsByCode(DataStore* result)
    {
        std::map<int, std::size_t> parts;
        const StoreContent content = contentOf(result);
        for (const auto& entry : content.geometries) {
            GeometryPtr g = wkt(entry.second);
            // Parts are added up per code, so a road written as three features and one written as
            // a single three-part line both count 3. A road with no written feature has no entry
            // at all, rather than an entry of 0.
            parts[content.codes.at(entry.first)] += linePartsOf(g.get()).size();
        }
        return parts;
    }

    bool adjust(DataStore* buildings, DataStore* roads, DataStore* result, DataStore* tools)
    {
        DataRoadBuildAdjuster op;
        op.setBuildingLayer(buildings);
        op.setRoadLayer(roads);
        op.setResRoadLayer(result);
        op.setToolLayer(tools);
        // Both distances fit the coordinates at the top. Road 1 runs from x 3 to 17 past buildings
        // at x 8 to 12, so what is left on either side is at most 5 long, which is the filter
        // distance.
        op.setBufferDis(3);
        op.setFilterDistance(5);
        return op.process();
    }
};

TEST_F(DataRoadBuildAdjusterTest, RoadsAreAdjustedAreaAfterAreaAndTheRestCopied)
{
    DataStore* buildings = polygons("buildings", kAdjustBuildings);
    DataStore* roads = lineLayer("roads", kAdjustRoads);
    struct Case {
        const char* name;
        std::vector<std::string> areas;
        std::map<int, std::size_t> expected;
    };
    // Code 1 is absent from the expectation with two areas because road 1 must vanish completely,
    // while road 2, outside both areas, must still arrive in one part.
    for (const Case& c : std::vector<Case>{
             {"no work area: every road as it was", {}, {{0, 1}, {1, 1}, {2, 1}}},
             // The second area cuts the road the first one left: both gaps.
             {"two areas", kAdjustAreas, {{0, 3}, {2, 1}}},
         }) {
        SCOPED_TRACE(c.name);
        // The number of areas goes into the layer and result names, giving areas0 and areas2,
        // which keeps the cases apart in the shared folder. Another case with the same number of
        // areas would need a different name.
        DataStore* tools = polygons("areas" + std::to_string(c.areas.size()), c.areas);
        DataStore* result = emptyLike(roads, m_data + "/result" + std::to_string(c.areas.size()) + ".shp");
        ASSERT_TRUE(adjust(buildings, roads, result, tools)) << LastError::text();
        EXPECT_EQ(partsByCode(result), c.expected);
        // Part counts alone would not notice a moved vertex, so without work areas the geometries
        // themselves must equal the input.
        if (c.areas.empty()) {
            EXPECT_EQ(contentOf(result).geometries, contentOf(roads).geometries);
        }
    }
}

TEST_F(DataRoadBuildAdjusterTest, RunsThatCannotWriteTheirResultAreRefusedAndWriteNothing)
{
    polygons("buildings", kAdjustBuildings);
    DataStore* roads = lineLayer("roads", kAdjustRoads);
    polygons("areas", kAdjustAreas);
    ASSERT_NE(emptyLike(roads, m_data + "/readonly.shp"), nullptr);
    ASSERT_NE(emptyLike(roads, m_data + "/result.shp"), nullptr);
    // The layers are first written, then released and opened again, so that one result can be
    // opened read-only. Pointers obtained before this call are not used after it, which is why
    // roads is assigned anew below.
    releaseAll();
    DataStore* buildings = openShapefile(m_data + "/buildings.shp");
    roads = openShapefile(m_data + "/roads.shp");
    DataStore* areas = openShapefile(m_data + "/areas.shp");
    DataStore* readOnly = openShapefile(m_data + "/readonly.shp", false);
    DataStore* result = openShapefile(m_data + "/result.shp", true);
    struct Case {
        const char* name;
        DataStore* result;
        DataStore* tools;
        const char* reason;
    };
    for (const Case& c : std::vector<Case>{{"no tool layer", result, nullptr, "must all be given"},
                                           {"a read-only result", readOnly, areas, "cannot be updated"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(adjust(buildings, roads, c.result, c.tools));
        // Checking the reason as well as the false answer keeps a case from passing when the run
        // fails for some unrelated cause.
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
        EXPECT_TRUE(contentOf(c.result).geometries.empty());
    }
}

} // namespace
