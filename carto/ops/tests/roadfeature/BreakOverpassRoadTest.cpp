/*
 * Builds small road and crossing-point layers, runs BreakOverpassRoad on them and measures the
 * written lines by road code. Each road layer goes in with a break flag and a width of its own,
 * and each has a result layer at the same position in the result list. The first test varies the
 * geometry and compares total lengths, so it checks how much is cut away but not the exact
 * vertices. The second test leaves layers out and expects a refusal that writes nothing.
 */
#include "RoadFeatureTestSupport.h"

#include <CartoOps/roadfeature/BreakOverpassRoad.h>

#include <type_traits>

namespace RoadFeatureTests {
namespace {

using Vel::CartoKernel::BreakOverpassRoad;

static_assert(!std::is_copy_constructible<BreakOverpassRoad>::value, "the builder has one owner");

// Adds nothing to the base fixture; it gives these tests their own group name while the layer
// helpers stay inherited.
class BreakOverpassRoadTest : public RoadFeatureTest {};

// A break road (code 2) against through roads (code 1) of two layers with
// their own widths: the break road's length after the run, the through
// roads kept whole.
TEST_F(BreakOverpassRoadTest, BreakRoadsLoseHalfAWidthAtEachCrossing)
{
    struct Case {
        const char* what;
        std::vector<std::string> breakRoads;
        std::vector<std::string> throughA; // width 10
        std::vector<std::string> throughB; // no width
        std::vector<std::string> points;
        // When true, layer A goes in as a break layer while its features keep code 1, so its
        // length is still counted under throughLength.
        bool pointsAreBreak; // the through layer A flagged as break too
        double breakLength;
        double throughLength;
    };
    // At a crossing each arc end gives up half the width. A road of 100 crossed at its middle by
    // width 10 becomes two arcs of 50 - 5, so 90. Crossings at 20 and 80 leave 15 + 50 + 15 = 80.
    // With width 10 at one and 4 at the other, 100 - 10 - 4 = 86. In the last case the arc of 3
    // below the crossing is shorter than 5 and vanishes, and the upper one keeps 50 - 5 = 45.
    const Case cases[] = {
        {"a crossing of width 10", {"LINESTRING(50 -50,50 50)"}, {"LINESTRING(0 0,100 0)"}, {}, {"POINT(50 0)"}, false,
         90, 100},
        {"only break roads meet", {"LINESTRING(50 -50,50 50)"}, {"LINESTRING(0 0,100 0)"}, {}, {"POINT(50 0)"}, true,
         100, 100},
        {"only through roads meet", {"LINESTRING(50 10,50 50)"}, {"LINESTRING(0 0,100 0)"},
         {"LINESTRING(50 -50,50 50)"}, {"POINT(50 0)"}, false, 40, 200},
        {"a dangle on the point", {"LINESTRING(50 5,50 50)"}, {"LINESTRING(0 0,100 0)"}, {}, {"POINT(50 5)"}, false,
         45, 100},
        {"a node farther than 0.5", {"LINESTRING(50 -50,50 50)"}, {"LINESTRING(0 0,100 0)"}, {}, {"POINT(50 0.6)"},
         false, 100, 100},
        {"an arc between two crossings loses half a width at each end", {"LINESTRING(0 0,100 0)"},
         {"LINESTRING(20 -50,20 50)", "LINESTRING(80 -50,80 50)"}, {}, {"POINT(20 0)", "POINT(80 0)"}, false, 80,
         200},
        // Width 10 at the first crossing, the operator's 4 at the second,
        // in either order of the nodes.
        {"each crossing its own width", {"LINESTRING(0 0,100 0)"}, {"LINESTRING(20 -50,20 50)"},
         {"LINESTRING(80 -50,80 50)"}, {"POINT(20 0)", "POINT(80 0)"}, false, 86, 200},
        {"each crossing its own width, drawn the other way", {"LINESTRING(100 0,0 0)"}, {"LINESTRING(80 -50,80 50)"},
         {"LINESTRING(20 -50,20 50)"}, {"POINT(20 0)", "POINT(80 0)"}, false, 86, 200},
        {"half a width longer than the arc removes it", {"LINESTRING(50 -3,50 50)"}, {"LINESTRING(0 0,100 0)"}, {},
         {"POINT(50 0)"}, false, 45, 100},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The case number goes into the layer names, so one case never reuses the layers of
        // another.
        const std::string tag = std::to_string(n++);
        std::vector<TopoOpsFeature> breakRoads;
        for (const std::string& w : c.breakRoads)
            breakRoads.push_back({w, 2});
        std::vector<TopoOpsFeature> throughA;
        for (const std::string& w : c.throughA)
            throughA.push_back({w, 1});
        std::vector<TopoOpsFeature> throughB;
        for (const std::string& w : c.throughB)
            throughB.push_back({w, 1});
        DataStore* broken = layerOf(("borBreak" + tag).c_str(), Geometries::GeometryType_LineString, breakRoads);
        DataStore* a = layerOf(("borA" + tag).c_str(), Geometries::GeometryType_LineString, throughA);
        DataStore* b = layerOf(("borB" + tag).c_str(), Geometries::GeometryType_LineString, throughB);
        DataStore* points = layerOf(("borPoints" + tag).c_str(), Geometries::GeometryType_Point, c.points);
        // The order must match the addOriginDataStore calls below: results[0] receives the break
        // roads, results[1] layer A and results[2] layer B.
        std::vector<DataStore*> results;
        for (const char* side : {"Break", "A", "B"})
            results.push_back(resultLayer(("borResult" + std::string(side) + tag).c_str(),
                                          Geometries::GeometryType_LineString));
        BreakOverpassRoad op;
        op.addOriginDataStore(broken, true, 0);
        op.addOriginDataStore(a, c.pointsAreBreak, 10);
        // Width 0 means the layer has none of its own, so crossings with it fall back to the
        // operator's setRoadWidth value, here 4.
        op.addOriginDataStore(b, false, 0);
        op.addOriginDataStorePoint(points);
        for (DataStore* result : results)
            op.addResultDataStoreLine(result);
        op.setRoadWidth(4);
        // An earlier reader left the points at their end.
        points->ResetReading();
        // GetNextFeature hands each feature to the caller, who has to destroy it. The run must
        // rewind the points itself; if it read on from here it would see no crossing and the first
        // case would keep 100 instead of 90.
        while (Feature* feature = points->GetNextFeature())
            Feature::DestroyFeature(feature);
        // Cleared for each case so that a failure message shows the error of this run and not one
        // left by an earlier case.
        LastError::clear();
        ASSERT_TRUE(op.exportResultData()) << c.what << ": " << LastError::text();
        EXPECT_NEAR(lengthByCode(results[0])[2], c.breakLength, 1e-9) << c.what;
        // The two through layers are added together, so an empty layer B simply contributes
        // nothing.
        EXPECT_NEAR(lengthByCode(results[1])[1] + lengthByCode(results[2])[1], c.throughLength, 1e-9) << c.what;
        // Layer A's width of 10 was used during the run; it must not have been stored over the
        // operator's own 4.
        EXPECT_DOUBLE_EQ(op.getRoadWidth(), 4) << c.what << ": the setting is not replaced";
    }
}

// Refusals before anything is written.
TEST_F(BreakOverpassRoadTest, MissingOrShortLayerListsAnswerFalse)
{
    DataStore* roads = layerOf("borBadRoads", Geometries::GeometryType_LineString,
                               std::vector<TopoOpsFeature>{{"LINESTRING(0 0,100 0)", 1}});
    DataStore* roads2 = layerOf("borBadRoads2", Geometries::GeometryType_LineString,
                                std::vector<TopoOpsFeature>{{"LINESTRING(50 -50,50 50)", 2}});
    DataStore* points = layerOf("borBadPoints", Geometries::GeometryType_Point, {"POINT(50 0)"});
    DataStore* result = resultLayer("borBadResult", Geometries::GeometryType_LineString);
    {
        BreakOverpassRoad op;
        op.addOriginDataStore(roads, false, 0);
        op.addResultDataStoreLine(result);
        LastError::clear();
        EXPECT_FALSE(op.exportResultData()) << "no point layer";
        EXPECT_TRUE(LastError::has());
    }
    {
        BreakOverpassRoad op;
        // Two road layers need two result layers, since they are paired by position; the second
        // would have nowhere to go.
        op.addOriginDataStore(roads, false, 0);
        op.addOriginDataStore(roads2, true, 0);
        op.addOriginDataStorePoint(points);
        op.addResultDataStoreLine(result);
        LastError::clear();
        EXPECT_FALSE(op.exportResultData()) << "two road layers, one result";
        // A null topology shows that the refusal comes before the road network is built.
        EXPECT_EQ(op.getTopology(), nullptr);
    }
    // Both refused runs were given this same result layer, so one count at the end covers the two
    // of them.
    EXPECT_EQ(featureCountOf(result), 0u);
}

} // namespace
} // namespace RoadFeatureTests
