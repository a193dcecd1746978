/*
 * Runs the building split against one straight road and counts what comes out, on small layers
 * written from WKT. The cases build their building and road layers, an empty result layer shaped
 * like the buildings and an operator with fixed tolerances, then hand the stores over by role and
 * call process(). The first test compares the number of written pieces per building ID with a
 * table. The second passes layer lists that do not fit together and expects a failure with a
 * reason and a result that stays empty.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/Building/DataBuildingSplitRefRoad.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataBuildingSplitRefRoad;

// A building with a notch the road runs out of: a short stretch of the
// road crosses it beside a square corner, so the kernel cuts it.
const char* const kSplitNotched = "((-5 0.3, 0 0.3, 0 -5, 4 -5, 4 5, -5 5, -5 0.3))";
// Lies far from the road, so it has to come out whole. It serves both as the second part of a
// multipolygon and as a building of its own.
const char* const kSplitAway = "((100 100, 110 100, 110 110, 100 110, 100 100))";
// Runs along y = 0 and is inside the notched building from x = 0 to x = 4 only. That stretch of 4
// is below the 5 that splitter() passes to setCutLengthEpsilon.
const char* const kSplitRoad = "LINESTRING (-10 0, 30 0)";

class DataBuildingSplitRefRoadTest : public RefineOpsFolderTest {
public:
    DataBuildingSplitRefRoadTest() : RefineOpsFolderTest("refineops-buildsplit") {}

    // The written pieces by the ID of their building.
    std::map<std::string, int> piecesById(DataStore* store)
    {
        std::map<std::string, int> pieces;
        const int id = store->GetFeatureSchema()->GetFieldIndex("ID");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const char* text = feature->Attributemap().find(id) ? feature->Attributemap().at(id).toString() : nullptr;
            // The text is copied into the map key before the feature that holds it is destroyed. A
            // feature without an ID value counts under the empty string.
            ++pieces[text != nullptr ? text : ""];
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return pieces;
    }

    // The caller owns the returned operator and must give it back through
    // DataBuildingSplitRefRoad::destroy.
    DataBuildingSplitRefRoad* splitter(double defaultWidth)
    {
        DataBuildingSplitRefRoad* op = DataBuildingSplitRefRoad::create();
        op->setFuzzyTolerance(1e-6);
        op->setIntersectionEpsilon(1e-9);
        op->setRedundancyVertexTolerance(1e-6);
        op->setLineWidth(defaultWidth);
        op->setLineWidthFieldName("WIDTH");
        op->setCutLengthEpsilon(5);
        op->setCutLengthRatioEpsilon(0.5);
        return op;
    }
};

TEST_F(DataBuildingSplitRefRoadTest, PartsCrossedByARoadAreCutAtItsWidthAndTheRestKeptWithTheirBuilding)
{
    struct Case {
        const char* name;
        bool widthField;
        const char* width;
        double defaultWidth;
        std::map<std::string, int> expected;
    };
    // Uncut, the multipolygon is written as its 2 parts; cutting the notched part makes 3. The
    // second case sets the default to 0, so its cut can come only from the WIDTH field, while the
    // third can be cut only through the default of 2.
    const std::vector<Case> cases = {
        {"no width field: the default width", false, "", 2, {{"two parts", 3}, {"away", 1}}},
        {"the road's own width", true, "2", 0, {{"two parts", 3}, {"away", 1}}},
        {"a width that is no number: the default", true, "wide", 2, {{"two parts", 3}, {"away", 1}}},
        {"width 0 and default 0: nothing cut", true, "0", 0, {{"two parts", 2}, {"away", 1}}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the running number keeps their layer files apart.
        const std::string tag = std::to_string(run++);
        DataStore* buildings = textLayer("buildings" + tag, Geometries::GeometryType_Polygon, {"ID"},
                                         {{std::string("MULTIPOLYGON (") + kSplitNotched + ", " + kSplitAway + ")",
                                           {"two parts"}},
                                          {std::string("POLYGON ") + kSplitAway, {"away"}}});
        std::vector<std::string> fields = {"NAME"};
        std::vector<std::string> values = {"main"};
        // Names and values are matched by position, so both lists must grow together.
        if (c.widthField) {
            fields.push_back("WIDTH");
            values.push_back(c.width);
        }
        DataStore* roads = textLayer("roads" + tag, Geometries::GeometryType_LineString, fields, {{kSplitRoad, values}});
        DataStore* result = emptyLike(buildings, m_data + "/result" + tag + ".shp");
        DataBuildingSplitRefRoad* op = splitter(c.defaultWidth);
        op->addBuildingDataStore(buildings);
        op->addRoadDataStore(roads);
        op->addResBuildingDataStore(result);
        ASSERT_TRUE(op->process()) << LastError::text();
        DataBuildingSplitRefRoad::destroy(op);
        EXPECT_EQ(piecesById(result), c.expected);
        EXPECT_EQ(firstInvalidGeometry(result), "");
    }
}

TEST_F(DataBuildingSplitRefRoadTest, LayerListsThatDoNotPairAreRefusedBeforeAnythingIsWritten)
{
    DataStore* buildings = textLayer("buildings", Geometries::GeometryType_Polygon, {"ID"},
                                     {{std::string("POLYGON ") + kSplitNotched, {"b"}}});
    DataStore* more = textLayer("more", Geometries::GeometryType_Polygon, {"ID"},
                                {{std::string("POLYGON ") + kSplitAway, {"m"}}});
    DataStore* roads = textLayer("roads", Geometries::GeometryType_LineString, {"NAME"}, {{kSplitRoad, {"r"}}});
    DataStore* result = emptyLike(buildings, m_data + "/result.shp");
    struct Case {
        const char* name;
        bool secondBuildings;
        bool road;
        const char* reason;
    };
    // Each case breaks one condition only: the first has its road, the second has as many results
    // as building layers. The expected reason therefore identifies the check that refused.
    for (const Case& c : std::vector<Case>{{"two building layers, one result", true, true, "result layers for"},
                                           {"no road layer", false, false, "no road layer"}}) {
        SCOPED_TRACE(c.name);
        DataBuildingSplitRefRoad* op = splitter(2);
        op->addBuildingDataStore(buildings);
        if (c.secondBuildings)
            op->addBuildingDataStore(more);
        if (c.road)
            op->addRoadDataStore(roads);
        op->addResBuildingDataStore(result);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
        DataBuildingSplitRefRoad::destroy(op);
    }
    // Both cases were given the same result store, so one look after the loop covers them both.
    EXPECT_TRUE(piecesById(result).empty());
}

} // namespace
