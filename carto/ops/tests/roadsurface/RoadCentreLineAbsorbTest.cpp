#include "../OperatorTestSupport.h"

#include <CartoOps/roadsurface/RoadCentreLineAbsorb.h>

#include <Geometries/LineString.h>

#include <string>
#include <vector>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RoadCentreLineAbsorb;

class RoadCentreLineAbsorbTest : public TopoOpsTest {
protected:
    // The lowest y of the written lines.
    static double lowestY(DataStore* store)
    {
        double lowest = 1e300;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry()))
                for (std::size_t i = 0; i < line->getPointsCount(); ++i)
                    lowest = std::min(lowest, line->getPoint(i).getY());
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return lowest;
    }
    static double totalLength(DataStore* store)
    {
        double total = 0.0;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            total += operatorLineLength(feature->GetGeometry());
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return total;
    }
};

// The road: a 100 x 10 strip. The detour runs 3 below its lower edge
// between (20, 0) and (80, 0), the rest of the centre line inside it.
const char* const kAbsorbRoad = "POLYGON((0 0,100 0,100 10,0 10,0 0))";
const char* const kAbsorbDetour = "LINESTRING(-20 5,10 5,20 0,25 -3,75 -3,80 0,90 5,120 5)";

TEST_F(RoadCentreLineAbsorbTest, CentreLinesOutsideTheirRoadAreAbsorbed)
{
    struct Case {
        const char* what;
        std::vector<std::string> centreLines;
        double width;
        bool answer;
        bool absorbed;
        const char* trace; // a test's trace line the run must leave, or empty
    };
    const Case cases[] = {
        {"a centre line inside its road", {"LINESTRING(-20 5,120 5)"}, 12, true, false, "否在面外 is 1."},
        {"a piece ending in a dangling node", {"LINESTRING(50 -20,50 0,50 30)"}, 12, true, false, "悬挂 is 1."},
        {"maximum road width 0", {kAbsorbDetour}, 0, true, false, ""},
        {"no centre-line arc", {}, 12, false, false, ""},
        {"a detour beside the road", {kAbsorbDetour}, 12, true, true, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* centre = layerOf(("caCentre" + tag).c_str(), Geometries::GeometryType_LineString, c.centreLines);
        DataStore* road = layerOf(("caRoad" + tag).c_str(), Geometries::GeometryType_Polygon, {kAbsorbRoad});
        DataStore* result = resultLayer(("caOut" + tag).c_str(), Geometries::GeometryType_LineString);
        RoadCentreLineAbsorb* op = RoadCentreLineAbsorb::create();
        op->addOriginDataStoreRoadCentreLine(centre);
        op->addOriginDataStoreRoad(road);
        op->addResultDataStoreLine(result);
        op->setMaxRoadWidth(c.width);
        EXPECT_EQ(op->exportResultData(), c.answer) << c.what << ": " << LastError::text();
        const std::string trace = op->getTraceText();
        RoadCentreLineAbsorb::destroy(op);
        EXPECT_EQ(op, nullptr);
        const std::vector<std::string> written = wktsOf(result);
        if (c.absorbed) {
            // The skeleton's ends are dropped and the neighbours bent onto its
            // new ends: the nodes where the detour left the road are gone.
            ASSERT_EQ(written.size(), 1u) << c.what;
            EXPECT_EQ(written[0].find("20.0000000000000000 0.0000000000000000"), std::string::npos) << written[0];
            EXPECT_EQ(written[0].find("80.0000000000000000 0.0000000000000000"), std::string::npos) << written[0];
            EXPECT_NE(written[0].find("10.0000000000000000 5.0000000000000000"), std::string::npos) << written[0];
        }
        if (!c.answer) {
            EXPECT_TRUE(written.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(written.size(), c.centreLines.size()) << c.what;
        // Unchanged lines only gain the vertices where they meet the outline.
        if (c.absorbed) {
            EXPECT_GT(lowestY(result), -1e-6) << c.what << ": " << written[0];
            EXPECT_LT(totalLength(result), totalLength(centre)) << c.what;
        } else {
            EXPECT_NEAR(totalLength(result), totalLength(centre), 1e-9) << c.what;
            EXPECT_EQ(lowestY(result), lowestY(centre)) << c.what;
        }
        if (*c.trace != 0) {
            EXPECT_NE(trace.find(c.trace), std::string::npos) << c.what << ": " << trace;
        }
    }
}

// A second road touching the first along the detour's stretch of outline:
// the detour is filed under the greater (layer id, feature id), whatever
// the run, and takes the skeleton of that road's strip.
TEST_F(RoadCentreLineAbsorbTest, TwoRoadsSharingBothNodesFileUnderTheGreater)
{
    std::vector<std::string> outputs;
    std::vector<double> lowest;
    for (int run = 0; run < 2; ++run) {
        const std::string tag = std::to_string(run);
        DataStore* centre = layerOf(("cbCentre" + tag).c_str(), Geometries::GeometryType_LineString,
                                    std::vector<std::string>{kAbsorbDetour});
        DataStore* road = layerOf(("cbRoad" + tag).c_str(), Geometries::GeometryType_Polygon,
                                  std::vector<std::string>{kAbsorbRoad, "POLYGON((20 0,80 0,80 -1,20 -1,20 0))"});
        DataStore* result = resultLayer(("cbOut" + tag).c_str(), Geometries::GeometryType_LineString);
        RoadCentreLineAbsorb* op = RoadCentreLineAbsorb::create();
        op->addOriginDataStoreRoadCentreLine(centre);
        op->addOriginDataStoreRoad(road);
        op->addResultDataStoreLine(result);
        op->setMaxRoadWidth(12);
        EXPECT_TRUE(op->exportResultData()) << LastError::text();
        RoadCentreLineAbsorb::destroy(op);
        const std::vector<std::string> written = wktsOf(result);
        ASSERT_EQ(written.size(), 1u);
        outputs.push_back(written[0]);
        lowest.push_back(lowestY(result));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_LT(lowest[0], 0.0) << outputs[0];
    EXPECT_GT(lowest[0], -1.0) << outputs[0];
}

} // namespace
} // namespace CartoOperatorTests
