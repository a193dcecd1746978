#include <RefineOps/PolygonAnalysis/DataPolygonAdjuster.h>

#include "PolygonAnalysisTestSupport.h"

#include <StoreCore/LastError.h>

using namespace PolygonAnalysisTestSupport;
using Vel::RefineOps::DataPolygonAdjuster;

namespace {

class DataPolygonAdjusterTest : public PolygonAnalysisFolderTest {
public:
    DataPolygonAdjusterTest() : PolygonAnalysisFolderTest("vel-hutadjust") {}

    // One run over the layers with the remain and intersect areas.
    static void adjust(DataStore* buildings, DataStore* resBuildings, const std::vector<DataStore*>& huts,
                       const std::vector<DataStore*>& resHuts, double remainArea = 0, double intersectArea = 0)
    {
        DataPolygonAdjuster op;
        op.setBuildingLayer(buildings);
        op.setResBuildingLayer(resBuildings);
        for (DataStore* hut : huts)
            op.addHutLayer(hut);
        for (DataStore* hut : resHuts)
            op.addResHutLayer(hut);
        op.setRemainAreaEpsilon(remainArea);
        op.setIntersectAreaEpsilon(intersectArea);
        op.process();
    }
};

// Two buildings side by side with a gap of 2 between them.
const std::string kAdjusterLeft = analysisBox(0, 0, 10, 10);
const std::string kAdjusterRight = analysisBox(12, 0, 22, 10);

TEST_F(DataPolygonAdjusterTest, HutsGiveWayToEveryBuildingTheyMeetAndAreWrittenOnceInTheirFinalForm)
{
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> buildings;
        std::vector<std::pair<std::string, std::string>> huts;
        double remainArea;
        double intersectArea;
        // Names in the result hut layer, in order.
        std::vector<std::string> hutsWritten;
        std::vector<std::string> buildingsWritten;
    };
    const Row rows[] = {
        // The hut bridges the gap: cut by the left, then (cut) by the right.
        {"two buildings", {{kAdjusterLeft, "L"}, {kAdjusterRight, "R"}}, {{analysisBox(8, 3, 14, 6), "h"}}, 0, 0, {"h"},
         {"L", "R"}},
        // Inside the left building and below the intersect area the hut
        // vanishes; the right one, which it also touches, never sees it.
        {"removed by the first", {{kAdjusterLeft, "L"}, {analysisBox(4, 2, 8, 4), "R"}},
         {{analysisBox(2, 2, 4, 4), "in"}}, 0, 5, {}, {"L", "R"}},
        // Far from both: copied when large enough, dropped when not.
        {"isolated kept", {{kAdjusterLeft, "L"}}, {{analysisBox(50, 50, 53, 53), "far"}}, 9, 0, {"far"}, {"L"}},
        {"isolated dropped", {{kAdjusterLeft, "L"}}, {{analysisBox(50, 50, 53, 53), "far"}}, 9.5, 0, {}, {"L"}},
        // A building that meets no hut still runs through and is written.
        {"no hut met", {{kAdjusterLeft, "L"}, {analysisBox(30, 0, 40, 10), "lone"}},
         {{analysisBox(8, 3, 11, 6), "h"}}, 0, 0, {"h"}, {"L", "lone"}},
        // Adjusted huts first, then the isolated ones, each by id.
        {"order", {{kAdjusterLeft, "L"}},
         {{analysisBox(60, 0, 62, 2), "iso0"}, {analysisBox(9, 5, 12, 7), "adj1"}, {analysisBox(70, 0, 72, 2), "iso2"},
          {analysisBox(9, 1, 12, 3), "adj3"}},
         0, 0, {"adj1", "adj3", "iso0", "iso2"}, {"L"}},
    };
    int run = 0;
    GeosSession geos;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        DataStore* buildings = polygons("b" + tag, row.buildings);
        DataStore* huts = polygons("h" + tag, row.huts);
        DataStore* resBuildings = output("rb" + tag, Geometries::GeometryType_Polygon);
        DataStore* resHuts = output("rh" + tag, Geometries::GeometryType_Polygon);
        ASSERT_TRUE(buildings && huts && resBuildings && resHuts);
        adjust(buildings, resBuildings, {huts}, {resHuts}, row.remainArea, row.intersectArea);
        EXPECT_FALSE(LastError::has()) << LastError::text();
        const std::vector<AnalysisFeature> written = analysisFeaturesOf(resHuts);
        const std::vector<AnalysisFeature> writtenBuildings = analysisFeaturesOf(resBuildings);
        std::vector<std::string> names;
        for (const AnalysisFeature& hut : written) {
            names.push_back(hut.name);
            for (const AnalysisFeature& building : writtenBuildings)
                EXPECT_LT(analysisOverlap(geos, hut.wkt, building.wkt), 1e-6) << hut.name << " " << building.name;
        }
        EXPECT_EQ(names, row.hutsWritten);
        std::vector<std::string> buildingNames;
        for (const AnalysisFeature& building : writtenBuildings)
            buildingNames.push_back(building.name);
        EXPECT_EQ(buildingNames, row.buildingsWritten);
        EXPECT_TRUE(resHuts->GetUpdateSpatialIndex());
    }
}

// Two crossing huts that between them take the whole building: the
// building is not lost but written as it was.
TEST_F(DataPolygonAdjusterTest, ABuildingTheHutsTakeWholeIsWrittenUnchanged)
{
    DataStore* buildings = polygons("b", {{kAdjusterLeft, "L"}});
    DataStore* huts = polygons("h", {{analysisBox(-1, -1, 6, 11), "w"}, {analysisBox(4, -1, 11, 11), "e"}});
    DataStore* resBuildings = output("rb", Geometries::GeometryType_Polygon);
    DataStore* resHuts = output("rh", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(buildings && huts && resBuildings && resHuts);
    adjust(buildings, resBuildings, {huts}, {resHuts});
    const std::vector<AnalysisFeature> written = analysisFeaturesOf(resBuildings);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, "L");
    EXPECT_NEAR(written[0].area, 100, 1e-9);
}

// Two hut layers but one result hut layer: nothing is written.
TEST_F(DataPolygonAdjusterTest, MismatchedHutLayersDoNothing)
{
    DataStore* buildings = polygons("b", {{kAdjusterLeft, "L"}});
    DataStore* hutsA = polygons("ha", {{analysisBox(8, 3, 14, 6), "a"}});
    DataStore* hutsB = polygons("hb", {{analysisBox(50, 3, 54, 6), "b"}});
    DataStore* resBuildings = output("rb", Geometries::GeometryType_Polygon);
    DataStore* resHuts = output("rh", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(buildings && hutsA && hutsB && resBuildings && resHuts);
    adjust(buildings, resBuildings, {hutsA, hutsB}, {resHuts});
    EXPECT_TRUE(analysisFeaturesOf(resBuildings).empty());
    EXPECT_TRUE(analysisFeaturesOf(resHuts).empty());
}

// Two hut layers, each into its own result; written huts take new ids
// (the isolated copies included), so the layer's ids stay distinct.
TEST_F(DataPolygonAdjusterTest, EachHutLayerWritesIntoItsOwnResultWithNewIds)
{
    DataStore* buildings = polygons("b", {{kAdjusterLeft, "L"}});
    DataStore* hutsA = polygons("ha", {{analysisBox(40, 0, 42, 2), "a0"}, {analysisBox(8, 3, 14, 6), "a1"}});
    DataStore* hutsB = polygons("hb", {{analysisBox(-3, 3, 1, 6), "b0"}});
    DataStore* resBuildings = output("rb", Geometries::GeometryType_Polygon);
    DataStore* resA = output("ra", Geometries::GeometryType_Polygon);
    DataStore* resB = output("rbh", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(buildings && hutsA && hutsB && resBuildings && resA && resB);
    adjust(buildings, resBuildings, {hutsA, hutsB}, {resA, resB});
    const std::vector<AnalysisFeature> a = analysisFeaturesOf(resA);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].name, "a1");
    EXPECT_EQ(a[1].name, "a0");
    EXPECT_NE(a[0].fid, a[1].fid);
    EXPECT_EQ(analysisNamesOf(resB), std::vector<std::string>{"b0"});
}

// A refused write stops the run and leaves its reason.
TEST_F(DataPolygonAdjusterTest, ARefusedWriteLeavesItsReason)
{
    DataStore* buildings = polygons("b", {{kAdjusterLeft, "L"}});
    DataStore* huts = polygons("h", {{analysisBox(8, 3, 14, 6), "h"}});
    DataStore* resBuildings = output("rb", Geometries::GeometryType_Polygon);
    DataStore* resHuts = refusing("rh", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(buildings && huts && resBuildings && resHuts);
    adjust(buildings, resBuildings, {huts}, {resHuts});
    EXPECT_TRUE(LastError::has());
    EXPECT_NE(LastError::text().find("result hut layer 0"), std::string::npos) << LastError::text();
    // The hut layer is written before the buildings: the run stopped there.
    EXPECT_TRUE(analysisFeaturesOf(resBuildings).empty());
}

} // namespace
