/*
 * Runs the polygon selection on small layers whose areas can be worked out by hand, then compares
 * the codes and areas written with the expected ones. The fixture builds a source of two features,
 * the square with holes (CODE 1) and the two-part multipolygon (CODE 2). A test hands the
 * selection a source and an empty result store, sets the limits, calls select() and reads the
 * result store back. The first test is a table of size and hole limits; the second goes through a
 * spatial restriction, the mark mode, the length rate of lines and a selection without stores.
 */
#include "PolygonSelectTestSupport.h"

#include <CartoOps/polygonselect/PolygonSelection.h>

#include <StoreCore/LastError.h>

#include <functional>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::PolygonSelection;

// A 20 x 20 square with a 2 x 2 hole (area 4) and a 5 x 5 hole (area 25).
const char* const kTwoHoles = "POLYGON((0 0,20 0,20 20,0 20,0 0),(2 2,2 4,4 4,4 2,2 2),(10 10,10 15,15 15,15 10,10 10))";
// Parts of areas 50 and 200.
const char* const kTwoParts =
    "MULTIPOLYGON(((100 0,110 0,110 5,100 5,100 0)),((120 0,140 0,140 10,120 10,120 0)))";

// One row of the table: a change to a fresh selection and what the result store must hold
// afterwards. Codes and areas are sorted independently, so equal positions do not belong together:
// in {1, 2} and {250, 371} the area 371 is that of code 1.
struct SelectionCase {
    const char* name;
    std::function<void(PolygonSelection&)> configure;
    std::vector<int> codes;           // written, sorted
    std::vector<double> areas;        // written, sorted
};

class PolygonSelectionTest : public PolygonSelectTests::PolygonSelectTest {
protected:
    DataStore* fixture(const char* name)
    {
        return referencedLayer(name, Geometries::GeometryType_Polygon, {{kTwoHoles, 1}, {kTwoParts, 2}});
    }
    // Sorting makes the comparison independent of the order in which the features were written.
    static std::vector<double> areas(const std::vector<WrittenFeature>& written)
    {
        std::vector<double> values;
        for (const WrittenFeature& entry : written)
            values.push_back(entry.area);
        std::sort(values.begin(), values.end());
        return values;
    }
};

TEST_F(PolygonSelectionTest, PartsAndHolesBySizeAndShape)
{
    // The square covers 400 - 4 - 25 = 371 with its holes and 400 without them; the multipolygon
    // covers 50 + 200 = 250. The expected areas below are built from these numbers.
    const std::vector<SelectionCase> cases{
        {"all limits 0 copy everything, holes kept in the any mode", [](PolygonSelection&) {}, {1, 2},
            {250, 371}},
        {"all limits 0 in the all island mode remove every hole",
            [](PolygonSelection& s) { s.setIsUnionIsland(false); }, {1, 2}, {250, 400}},
        {"polygon method 2, area 100: the part of 200 alone",
            [](PolygonSelection& s) {
                // The limit works on single parts: 50 is not above 100 and drops out, 200 stays,
                // so feature 2 shrinks from 250 to 200. The square passes with 371 and keeps its
                // holes.
                s.setPolygonMethod(2);
                s.setPolygonArea(100);
            },
            {1, 2}, {200, 371}},
        {"island method 0, area 10: only the smaller hole goes",
            [](PolygonSelection& s) {
                // The hole of 4 lies under the limit of 10 and is filled, 371 + 4 = 375, while the
                // hole of 25 stays. The multipolygon has no holes and keeps its 250.
                s.setIslandMethod(0);
                s.setIslandArea(10);
            },
            {1, 2}, {250, 375}},
        {"island method 5, area 10: the small hole as a feature, no polygon",
            [](PolygonSelection& s) {
                // The hole of 4 is written as a polygon of its own with the code of the square it
                // came from. The hole of 25 exceeds the limit, and neither source polygon reaches
                // the result.
                s.setIslandMethod(5);
                s.setIslandArea(10);
            },
            {1}, {4}},
        {"polygon method 2 on the hole count 1: the square with its holes",
            [](PolygonSelection& s) {
                // The square has two holes, more than the limit of 1, and passes. Both parts of
                // the multipolygon have none, so feature 2 is missing from the result.
                s.setPolygonMethod(2);
                s.setPolygonIslandSize(1);
                s.setIslandMethod(9);  // no hole matches
            },
            {1}, {371}},
    };
    int run = 0;
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The number keeps the layer names of the cases apart, so no case reads what an earlier
        // one wrote.
        const std::string suffix = std::to_string(run++);
        DataStore* source = fixture(("source" + suffix).c_str());
        DataStore* result = emptyLayer(("result" + suffix).c_str(), Geometries::GeometryType_Polygon);
        PolygonSelection selection;
        selection.setSrcDataStore(source);
        selection.setDstDataStore(result);
        c.configure(selection);
        ASSERT_TRUE(selection.select()) << StoreCore::LastError::text();
        const auto written = writtenOf(result);
        EXPECT_EQ(codesOf(result), c.codes);
        const std::vector<double> got = areas(written);
        // The sizes must agree before the loop, which indexes both vectors by the same position.
        ASSERT_EQ(got.size(), c.areas.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.areas[i], 1e-9);
    }
}

TEST_F(PolygonSelectionTest, RestrictionMarksAndLineRate)
{
    {
        SCOPED_TRACE("complement of the intersecting restriction: only parts meeting no selected feature");
        DataStore* source = fixture("restrictSource");
        // Feature 1 meets the part of 50; feature 2 (not selected) the square.
        DataStore* restriction = referencedLayer("restriction", Geometries::GeometryType_Polygon,
            {{boxWkt(104, 1, 106, 3), 1}, {boxWkt(5, 5, 6, 6), 2}});
        DataStore* result = emptyLayer("restrictResult", Geometries::GeometryType_Polygon);
        PolygonSelection selection;
        selection.setSrcDataStore(source);
        selection.setDstDataStore(result);
        // Only restriction feature 1 is selected here. Its box from (104, 1) to (106, 3) lies
        // inside the part of 50.
        selection.addFilterSelections(restriction, "CODE = 1");
        // A selection without a store must have no effect. If CODE = 2 were applied to the
        // restriction layer, the box inside the square would count as well and the square would be
        // missing from the result.
        selection.addFilterSelections(nullptr, "CODE = 2");
        selection.setFilterMethod(1);
        // The complement turns the test round: the part of 50 meets the selected box and goes,
        // while the part of 200 and the square stay.
        selection.setFilterComplementary(true);
        selection.setPolygonMethod(4);
        // Both remaining areas, 200 and 371, are far above 1, so the expected result depends on
        // the restriction alone.
        selection.setPolygonArea(1);
        ASSERT_TRUE(selection.select()) << StoreCore::LastError::text();
        const auto written = writtenOf(result);
        EXPECT_EQ(codesOf(result), (std::vector<int>{1, 2}));
        EXPECT_EQ(areas(written), (std::vector<double>{200, 371}));
    }
    {
        SCOPED_TRACE("mark mode: a new text field of width 64, every feature written once");
        DataStore* source = fixture("markSource");
        DataStore* result = emptyLayer("markResult", Geometries::GeometryType_Polygon);
        PolygonSelection selection;
        selection.setSrcDataStore(source);
        selection.setDstDataStore(result);
        selection.setPolygonMethod(2);
        // The square passes with 371. The parts of 50 and 200 both miss the limit, so feature 2 is
        // still written but gets no mark.
        selection.setPolygonArea(300);
        selection.setFieldName("SEL");
        selection.setFieldValue("big");
        ASSERT_TRUE(selection.select()) << StoreCore::LastError::text();
        const FeatureSchema* schema = result->GetFeatureSchema();
        const int index = schema->GetFieldIndex("SEL");
        // The index must be valid before it is used to fetch the field and the attribute.
        ASSERT_GE(index, 0);
        EXPECT_EQ(schema->GetField(index)->Datatype(), DataType_String);
        EXPECT_EQ(schema->GetField(index)->Length(), 64);
        std::map<int, std::string> marks;
        for (int fid : featureIdsOf(result)) {
            Feature* feature = result->GetFeature(fid);
            const int code = feature->Attributemap().at(1).toInt32();
            // The map holds one entry per code, so a second feature with the same code would
            // overwrite the first unnoticed. This check catches it.
            EXPECT_EQ(marks.count(code), 0u) << code;
            // A missing attribute and a null text both end as an empty string, so the expected map
            // need not tell them apart. The text is copied into the map before the feature is
            // destroyed.
            const char* mark =
                feature->Attributemap().find(index) ? feature->Attributemap().at(index).toString() : nullptr;
            marks[code] = mark != nullptr ? mark : "";
            Feature::DestroyFeature(feature);
        }
        EXPECT_EQ(marks, (std::map<int, std::string>{{1, "big"}, {2, ""}}));
    }
    {
        SCOPED_TRACE("the length rate of an open line 10 long with ends 5 apart is 2");
        // 0 0 -> 0 2.5 -> 5 2.5 -> 5 0: length 10, ends 5 apart.
        DataStore* lines = referencedLayer("lines", Geometries::GeometryType_LineString,
            {{"LINESTRING(0 0,0 2.5,5 2.5,5 0)", 1}, {"LINESTRING(0 10,10 10)", 2}});
        // The limits enclose the rate 10 / 5 = 2 of the bent line: it passes at 1.9 and fails at
        // 2.1. The straight line has the rate 10 / 10 = 1 and fails at both. Both passes read the
        // same source layer.
        for (double limit : {1.9, 2.1}) {
            // The limit goes into the layer name, so the second pass starts with an empty result.
            DataStore* result = emptyLayer(("rate" + std::to_string(static_cast<int>(limit * 10))).c_str(),
                Geometries::GeometryType_LineString);
            PolygonSelection selection;
            selection.setSrcDataStore(lines);
            selection.setDstDataStore(result);
            selection.setPolygonMethod(2);
            selection.setPolygonLengthRate(limit);
            ASSERT_TRUE(selection.select()) << StoreCore::LastError::text();
            EXPECT_EQ(codesOf(result), limit < 2 ? std::vector<int>{1} : std::vector<int>{}) << limit;
        }
    }
    // Without a source and a result store, select() must report failure.
    PolygonSelection empty;
    EXPECT_FALSE(empty.select());
}

} // namespace
} // namespace PolygonSelectTests
