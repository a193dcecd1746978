/*
 * Checks which polygon boundary arcs RoadOutlineRepair writes as road outlines, and which lines
 * its static copy picks out near the polygons. The cases are squares of side 10, so the expected
 * lengths follow from their perimeters of 40. Polygon and line stores are added first, then one
 * output call fills a result layer, which outlineSummary reduces to a total length and a seam
 * flag. The table test goes on to the defaults, a run without roads and an output that refuses
 * lines, all on one operator object that gets its roads only for the last of these.
 */
#include "../OperatorTestSupport.h"

#include <CartoOps/roadsurface/RoadOutlineRepair.h>

#include <Geometries/LineString.h>

#include <string>
#include <vector>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RoadOutlineRepair;

class RoadOutlineRepairTest : public TopoOpsTest {
protected:
    // The summed length of the written lines and whether one of them runs
    // along x = 10 (the seam of the two squares).
    static void outlineSummary(DataStore* store, double& length, bool& seam)
    {
        length = 0.0;
        seam = false;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry())) {
                length += line->getLength();
                // A line counts as the seam only if every one of its vertices has x = 10; an arc
                // that runs along the seam and then turns off it does not.
                bool along = true;
                for (std::size_t i = 0; i < line->getPointsCount(); ++i)
                    along = along && std::fabs(line->getPoint(i).getX() - 10.0) < 1e-9;
                seam = seam || along;
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
    }
};

const char* const kOutlineWest = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
const char* const kOutlineEast = "POLYGON((10 0,20 0,20 10,10 10,10 0))";

// Seams between road polygons, boundary arcs covered by outlines, and
// stores that only shape the topology.
TEST_F(RoadOutlineRepairTest, BoundaryArcsWrittenUnlessSeamsCoveredOrNotOutlineSources)
{
    struct Case {
        const char* what;
        std::vector<std::string> roads;  // added as outline sources
        std::vector<std::string> others; // added without the flag
        std::vector<std::string> outlines;
        double length;
        bool seam;
    };
    // Two squares have 80 of boundary, of which the shared edge takes 10 on either side: 60
    // without the seam, 70 when it is written once. The small third polygon is no outline source,
    // so its own perimeter of 6 is absent from the 70. For one square, a covering line of 10 is 25
    // % of 40 and drops the whole boundary, while 7 is 17.5 % and leaves all 40.
    const Case cases[] = {
        {"a seam whose probe meets exactly its two polygons", {kOutlineWest, kOutlineEast}, {}, {}, 60, false},
        {"a seam whose probe meets a third polygon",
         {kOutlineWest, kOutlineEast},
         {"POLYGON((10.5 4,11.5 4,11.5 6,10.5 6,10.5 4))"},
         {},
         70,
         true},
        {"outlines cover 25 % within 1.0", {kOutlineWest}, {}, {"LINESTRING(0 -0.5,10 -0.5)"}, 0, false},
        {"outlines cover 17.5 % within 1.0", {kOutlineWest}, {}, {"LINESTRING(0 -0.5,7 -0.5)"}, 40, false},
        {"outlines farther than 1.0", {kOutlineWest}, {}, {"LINESTRING(0 -1.5,10 -1.5)"}, 40, false},
        {"a store added without the outline flag", {}, {kOutlineWest, kOutlineEast}, {}, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* roads = layerOf(("orRoad" + tag).c_str(), Geometries::GeometryType_Polygon, c.roads);
        DataStore* others = layerOf(("orOther" + tag).c_str(), Geometries::GeometryType_Polygon, c.others);
        DataStore* outlines = layerOf(("orLine" + tag).c_str(), Geometries::GeometryType_LineString, c.outlines);
        DataStore* output = resultLayer(("orOut" + tag).c_str(), Geometries::GeometryType_LineString);
        // Checked before the operator is created, because a failed assertion leaves the test at
        // once and would skip the destroy call.
        ASSERT_TRUE(roads && others && outlines && output) << c.what;
        RoadOutlineRepair* op = RoadOutlineRepair::create();
        // Stores without features are not added, so the last case runs with unflagged polygons
        // alone; it must still answer true and write nothing.
        if (!c.roads.empty())
            op->addRoadPolygonData(roads, true);
        if (!c.others.empty())
            op->addRoadPolygonData(others, false);
        if (!c.outlines.empty())
            op->addRoadOutlineData(outlines);
        EXPECT_TRUE(op->outputRoadOutlineData(output)) << c.what;
        RoadOutlineRepair::destroy(op);
        double length = 0.0;
        bool seam = false;
        outlineSummary(output, length, seam);
        EXPECT_NEAR(length, c.length, 1e-6) << c.what;
        EXPECT_EQ(seam, c.seam) << c.what;
    }
    RoadOutlineRepair op;
    // The default of 20 lies between the 17.5 % and 25 % of the table, which therefore relies on
    // it.
    EXPECT_EQ(op.getOutlineOverLayPercent(), 20.0);
    EXPECT_EQ(op.getTopoFuzzyTolerence(), 0.001);
    EXPECT_EQ(op.getTopoIntersectionTolerence(), 1e-6);
    LastError::clear();
    // This operator has no polygons yet. It is used again below, so the failed call must leave it
    // able to take a road layer and run.
    EXPECT_FALSE(op.outputRoadOutlineData(resultLayer("orNoRoads", Geometries::GeometryType_LineString)));
    EXPECT_NE(LastError::text().find("no road polygon layer"), std::string::npos);

    // An output that refuses its first line ends the run with the reason,
    // and the old output stays as it was.
    RefusingResult refusing = refusingResult("orRefusing");
    // Without such a store the test ends here quietly, so anything that must run in every setup
    // belongs above this line.
    if (refusing.store == nullptr)
        return;
    DataStore* roads = layerOf("orRefRoad", Geometries::GeometryType_Polygon, {kOutlineWest});
    op.addRoadPolygonData(roads, true);
    LastError::clear();
    EXPECT_FALSE(op.outputRoadOutlineData(refusing.store));
    EXPECT_NE(LastError::text().find("road outline repair"), std::string::npos) << LastError::text();
    expectAbandonedUntouched(refusing);
}

// The static copy: lines within 0.1 of a road polygon, each line store read
// from its start; lists of other sizes answer false and write nothing.
TEST_F(RoadOutlineRepairTest, LinesOnTheRoadPolygonsFromTheStartOfEachStore)
{
    DataStore* roads = layerOf("orsRoad", Geometries::GeometryType_Polygon, {kOutlineWest});
    // The first line lies 0.05 below the square and the third inside it, so both are within 0.1;
    // the second is 0.5 away.
    DataStore* lines = layerOf("orsLine", Geometries::GeometryType_LineString,
                               {"LINESTRING(0 -0.05,10 -0.05)", "LINESTRING(0 -0.5,10 -0.5)", "LINESTRING(2 2,8 8)"});
    DataStore* second = layerOf("orsLine2", Geometries::GeometryType_LineString, {"LINESTRING(30 30,40 40)"});
    DataStore* output = resultLayer("orsOut", Geometries::GeometryType_LineString);
    DataStore* output2 = resultLayer("orsOut2", Geometries::GeometryType_LineString);
    RoadOutlineRepair::StoreList polygonList, lineList, outputList;
    polygonList.push_back(roads);
    lineList.push_back(lines);
    lineList.push_back(second);
    outputList.push_back(output);
    LastError::clear();
    // Two line stores face one output here. The lone polygon store is no obstacle, since the later
    // call succeeds with one polygon store, two line stores and two outputs.
    EXPECT_FALSE(RoadOutlineRepair::outputLinesOnTheRoadPolygon(polygonList, lineList, outputList));
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(featureCountOf(output), 0u);

    outputList.push_back(output2);
    // A reader that stopped after the first line.
    lines->ResetReading();
    // Moves the read position past the line at -0.05. If the copy went on from there instead of
    // rewinding, that line would be missing from the expected output.
    Feature::DestroyFeature(lines->GetNextFeature());
    EXPECT_TRUE(RoadOutlineRepair::outputLinesOnTheRoadPolygon(polygonList, lineList, outputList));
    EXPECT_EQ(wktsOf(output), normalised({"LINESTRING(0 -0.05,10 -0.05)", "LINESTRING(2 2,8 8)"}));
    EXPECT_EQ(featureCountOf(output2), 0u);
}

} // namespace
} // namespace CartoOperatorTests
