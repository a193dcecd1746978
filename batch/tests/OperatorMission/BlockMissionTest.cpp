// Missions 64 (buildings merged hierarchically), 68 and 681 (city blocks
// from roads) and 82 (building necks) on a road grid of four 100 m blocks
// with a few buildings: what each hands its operator, which stores it
// chooses, what it writes and what it refuses. How blocks are filtered,
// buildings merged and necks found is tested with the operators.

#include "MissionRefusalFixture.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <OverlayOps/DataStoreImport.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Three 20 m squares in a row joined by two corridors 2 m wide and 20 m
// long: a building with two necks.
Geometries::Geometry* blockTestNeckedBuilding()
{
    Geometries::GeoVectorT<Geometries::Point> ring;
    for (const auto& corner : std::vector<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 9}, {40, 9}, {40, 0},
             {60, 0}, {60, 9}, {80, 9}, {80, 0}, {100, 0}, {100, 20}, {80, 20}, {80, 11}, {60, 11}, {60, 20},
             {40, 20}, {40, 11}, {20, 11}, {20, 20}, {0, 20}, {0, 0}})
        ring.push_back(Geometries::Point(corner.first, corner.second + 300));
    return Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(std::move(ring)),
        true);
}

class BlockMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        // A road grid 200 m on a side: four blocks of 100 m, the roads
        // crossing at the middle.
        makeLayer("in/roads.shp", "roads",
            {{0, 0, "south", "", 0, {{200, 0}}}, {0, 100, "middle", "", 0, {{200, 100}}},
                {0, 200, "north", "", 0, {{200, 200}}}, {0, 0, "west", "", 0, {{0, 200}}},
                {100, 0, "centre", "", 0, {{100, 200}}}, {200, 0, "east", "", 0, {{200, 200}}}});
        // Two buildings 2 m apart in the south-west block, one alone in the
        // north-east block.
        makeLayer("in/buildings.shp", "buildings",
            {{10, 10, "b1", "", 20}, {32, 10, "b2", "", 20}, {150, 150, "b3", "", 20}});
        // Grass over the whole north-west block.
        makeLayer("in/grass.shp", "grass", {{0, 100, "meadow", "", 100}});
        // Two work areas: the south-west block and the north-east one.
        makeLayer("in/areas.shp", "areas", {{0, 0, "a1", "", 100}, {100, 100, "a2", "", 100}});
        makeLayer("in/other.shp", "other", {{500, 500, "o1", "", 20}});
        makeLayer("in/necked.shp", "necked", {{200, 300, "square", "", 20}});
        Vel::StoreCore::DataStore* necked = Vel::OverlayOps::DataStoreImport::importDataStore(
            path("in/necked.shp").c_str(), "necked", Vel::StoreCore::DatastoreType_SHP,
            Vel::StoreCore::Encoding_UTF8, true);
        ASSERT_NE(necked, nullptr) << LastError::text();
        Vel::StoreCore::Feature feature(-1, "", necked->GetFeatureSchema());
        feature.AddAttribute(1, Vel::StoreCore::Variant("necked"));
        feature.SetGeometry(blockTestNeckedBuilding(), true);
        EXPECT_GE(necked->InsertFeature(&feature), 0);
        Vel::TaskRunner::releaseDataStore(necked);
    }

    static std::string blockParaIn(const std::string& covers, const std::string& parameter)
    {
        return operatorLayers("roads", {"in/roads"}) + covers + parameter;
    }

    // The areas of the features of the output, ascending.
    std::vector<double> outputAreas(const std::string& file) const
    {
        std::vector<double> areas;
        for (const MissionGeometry& geometry : layerGeometries(path(file)))
            areas.push_back(std::round(Vel::GeosBridge::GeometryAlgo::getArea(geometry.get())));
        std::sort(areas.begin(), areas.end());
        return areas;
    }
};

const std::string kBlockOut = "<FilePath>o/1</FilePath>";
const std::string kBlockBuildings = "<FilePath note=\"BuildingLayer\">in/buildings</FilePath>";
const std::string kNeckParameter = "<Parameter><DensityThreshold>1</DensityThreshold><DensityScale>-1</DensityScale>"
                                   "<AverageLengthThreshold>3</AverageLengthThreshold>"
                                   "<SingleHeightThreshold>3</SingleHeightThreshold></Parameter>";

// Without Parameter 68 hands every setter its default: the flags as the
// operator's mission defaults and every number 0; 681 plans the same calls
// from the same body. 82's angle reaches the operator in radians, and a
// setting it is not given is never set.
TEST_F(BlockMissionTest, SettingsReachTheOperatorsAsPlanned)
{
    struct Case {
        int id;
        std::string paraIn;
        const char* setter;
        SettingValue value;
    };
    const std::string bare = blockParaIn("", "");
    const std::vector<Case> cases = {
        {68, bare, "setTopologyStandardize", true},
        {68, bare, "setUnionFilter", true},
        {68, bare, "setTopoPolygonWithIsland", false},
        {68, bare, "setIsOutputFilteredPolygon", false},
        {68, blockParaIn("", "<Parameter><UnionFilter>false</UnionFilter></Parameter>"), "setUnionFilter", false},
        {68, blockParaIn("", "<Parameter><MaxWidth>12</MaxWidth></Parameter>"), "setAverageWidth", 12.0},
        {82, "<FilePath>in/necked</FilePath><Parameter><AngleThreshold>90</AngleThreshold></Parameter>",
            "setAngleThreshold", M_PI / 2},
    };
    for (const Case& c : cases) {
        const std::vector<SettingValue> values = plannedValues(c.id, operatorMission(c.id, c.paraIn, kBlockOut),
            c.setter);
        ASSERT_EQ(values.size(), 1u) << c.id << " " << c.setter;
        EXPECT_EQ(values[0], c.value) << c.id << " " << c.setter << " " << c.paraIn;
    }
    for (const char* setter : {"setBuildingFilterEpsilon", "setGrassFilterEpsilon", "setLongWidthRatio",
             "setAreaPerimeterRatio", "setNarrowIndicator", "setAverageWidth", "setMinArea", "setFuzzyTolerance",
             "setIntersectTolerance", "setRedundancyVertexTolerance"}) {
        EXPECT_EQ(plannedValues(68, operatorMission(68, bare, kBlockOut), setter), std::vector<SettingValue>{0.0})
            << setter;
    }
    CallPlan first;
    CallPlan second;
    const std::string body = blockParaIn(kBlockBuildings, "<Parameter><MinArea>50</MinArea></Parameter>");
    ASSERT_TRUE(plan(68, operatorMission(68, body, kBlockOut), first));
    ASSERT_TRUE(plan(681, operatorMission(681, body, kBlockOut), second));
    ASSERT_EQ(first.deferredCalls.size(), second.deferredCalls.size());
    for (size_t i = 0; i < first.deferredCalls.size(); ++i) {
        EXPECT_EQ(first.deferredCalls[i].setter, second.deferredCalls[i].setter);
        EXPECT_EQ(first.deferredCalls[i].value, second.deferredCalls[i].value) << first.deferredCalls[i].setter;
    }
    EXPECT_TRUE(plannedValues(82, operatorMission(82, "<FilePath>in/necked</FilePath><Parameter/>", kBlockOut),
        "setTinyAreaScale")
                    .empty());
}

// 68 and 681 write the same blocks from the same body; the building layer
// is the output's template when given (its fields, its polygons), the first
// road layer as a polygon layer otherwise; the covers filter the blocks.
TEST_F(BlockMissionTest, BlocksComeFromTheRoadsFilteredByTheirCovers)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::vector<double> areas;
    };
    const std::vector<double> four(4, 10000.0);
    const std::vector<Case> cases = {
        {"68 alone", 68, blockParaIn("", ""), four},
        {"681 alone", 681, blockParaIn("", ""), four},
        // Only the two blocks with a building cover above 1 % stay.
        {"68 with buildings", 68,
            blockParaIn(kBlockBuildings, "<Parameter><BuildingFilterEpsilon>0.01</BuildingFilterEpsilon></Parameter>"),
            {10000, 10000}},
        {"681 with buildings", 681,
            blockParaIn(kBlockBuildings, "<Parameter><BuildingFilterEpsilon>0.01</BuildingFilterEpsilon></Parameter>"),
            {10000, 10000}},
        // The later building element serves: the one far away covers none.
        {"68 with two building layers", 68,
            blockParaIn(kBlockBuildings + "<FilePath note=\"BuildingLayer\">in/other</FilePath>",
                "<Parameter><BuildingFilterEpsilon>0.01</BuildingFilterEpsilon></Parameter>"),
            {}},
        {"68 with grass", 68,
            blockParaIn("<FilePath note=\"GrassLayer\">in/grass</FilePath>",
                "<Parameter><GrassFilterEpsilon>0.5</GrassFilterEpsilon></Parameter>"),
            {10000, 10000, 10000}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        EXPECT_TRUE(run(operatorMission(c.id, c.paraIn, kBlockOut), dir_)) << c.label << "\n"
                                                                           << LastError::text() << "\n"
                                                                           << log();
        EXPECT_EQ(outputAreas("o/1.shp"), c.areas) << c.label;
        EXPECT_EQ(layerGeometryType("o/1.shp"), Geometries::GeometryType_Polygon) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// 64 merges the buildings within the merge threshold; without a tool layer
// over the whole layer, with one area by area (a building outside every
// area is not written); of two source elements the later serves.
TEST_F(BlockMissionTest, BuildingsMergeAreaByAreaOrOverTheLayer)
{
    struct Case {
        const char* label;
        std::string paraIn;
        std::vector<double> areas;
    };
    const std::string parameter = "<Parameter><MergeThreshold>5</MergeThreshold></Parameter>";
    const std::string source = "<FilePath note=\"srsDataStore\">in/buildings</FilePath>";
    const std::string areas = "<FilePath note=\"toolDataStore\">in/areas</FilePath>";
    const std::vector<Case> cases = {
        // b1 and b2 merged across their 2 m gap (their 40 m² between them
        // filled), b3 alone.
        {"without a tool layer", source + parameter, {400, 840}},
        {"with a tool layer", source + areas + parameter, {400, 840}},
        {"with a tool layer over no building", source + "<FilePath note=\"toolDataStore\">in/grass</FilePath>" + parameter,
            {}},
        {"with two sources", source + "<FilePath note=\"srsDataStore\">in/other</FilePath>" + parameter, {400}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        EXPECT_TRUE(run(operatorMission(64, c.paraIn, kBlockOut), dir_)) << c.label << "\n"
                                                                         << LastError::text() << "\n"
                                                                         << log();
        EXPECT_EQ(outputAreas("o/1.shp"), c.areas) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
    fs::remove_all(path("o"));
    ASSERT_TRUE(run(operatorMission(64, source + "<FilePath note=\"srsDataStore\">in/other</FilePath>" + parameter,
                        kBlockOut),
        dir_));
    EXPECT_EQ(features(path("o/1.shp")), std::vector<std::string>{"o1"});
}

// 82 with only a neck output writes the necks and no result layer; with
// both, the buildings without their necks and the necks; the input stays as
// it was.
TEST_F(BlockMissionTest, NecksGoToTheirOwnOutput)
{
    const std::string before = readFile(path("in/necked.shp"));
    ASSERT_TRUE(run(operatorMission(82, "<FilePath>in/necked</FilePath>" + kNeckParameter,
                        "<FilePath note=\"neckDataStore\">o/necks</FilePath>"),
        dir_))
        << LastError::text() << "\n"
        << log();
    EXPECT_EQ(features(path("o/necks.shp")), (std::vector<std::string>{"necked", "necked"}));
    EXPECT_EQ(outputAreas("o/necks.shp"), (std::vector<double>{40, 40}));
    size_t layers = 0;
    for (const auto& entry : fs::directory_iterator(path("o")))
        layers += entry.path().extension() == ".shp" ? 1 : 0;
    EXPECT_EQ(layers, 1u);
    EXPECT_EQ(readFile(path("in/necked.shp")), before);
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    fs::remove_all(path("o"));
    // The later element of a note serves; an element of another note is
    // skipped.
    ASSERT_TRUE(run(operatorMission(82, "<FilePath>in/necked</FilePath>" + kNeckParameter,
                        "<FilePath note=\"dstDataStore\">o/first</FilePath><FilePath note=\"dstDataStore\">o/1</FilePath>"
                        "<FilePath note=\"neckDataStore\">o/necks</FilePath><FilePath note=\"x\">o/x</FilePath>"),
        dir_))
        << LastError::text() << "\n"
        << log();
    EXPECT_EQ(outputAreas("o/1.shp"), (std::vector<double>{400, 1200}));
    EXPECT_EQ(features(path("o/necks.shp")).size(), 2u);
    EXPECT_FALSE(exists(path("o/first.shp")));
    EXPECT_FALSE(exists(path("o/x.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // A result output that names the input takes its place once written,
    // under the input's own name.
    ASSERT_TRUE(run(operatorMission(82, "<FilePath>in/necked</FilePath>" + kNeckParameter,
                        "<FilePath note=\"dstDataStore\">in/necked</FilePath>"),
        dir_))
        << LastError::text() << "\n"
        << log();
    EXPECT_EQ(outputAreas("in/necked.shp"), (std::vector<double>{400, 1200}));
    for (const auto& entry : fs::directory_iterator(path("in")))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos) << entry.path();
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// A failure names its cause, writes nothing and leaves the inputs as they
// were.
TEST_F(BlockMissionTest, RefusalsNameTheirCause)
{
    const std::string source = "<FilePath note=\"srsDataStore\">in/buildings</FilePath>";
    expectRefused({
        missionRefusal("64 without Parameter", 64, source, kBlockOut, "Parameter"),
        missionRefusal("64 without a source", 64, "<FilePath note=\"toolDataStore\">in/areas</FilePath><Parameter/>",
            kBlockOut, "srsDataStore"),
        missionRefusal("64 with no source opening", 64, "<FilePath note=\"srsDataStore\">in/none</FilePath><Parameter/>",
            kBlockOut, "in/none"),
        missionRefusal("64 without an output", 64, source + "<Parameter/>", "", "ParaOut"),
        missionRefusal("64 with DistanceMode 300", 64, source + "<Parameter><DistanceMode>300</DistanceMode></Parameter>",
            kBlockOut, "DistanceMode"),
        missionRefusal("64 with an unwritable output", 64, source + "<Parameter/>", "<FilePath>blocker/1</FilePath>",
            "ParaOut"),
        missionRefusal("68 without road layers", 68, kBlockBuildings, kBlockOut, "Layers"),
        missionRefusal("68 with no road opening", 68, operatorLayers("roads", {"in/none"}) + kBlockBuildings, kBlockOut,
            "in/none"),
        missionRefusal("681 without an output", 681, blockParaIn(kBlockBuildings, ""), "", "ParaOut"),
        missionRefusal("68 with an unwritable output", 68, blockParaIn("", ""), "<FilePath>blocker/1</FilePath>",
            "ParaOut"),
        missionRefusal("82 without Parameter", 82, "<FilePath>in/necked</FilePath>",
            "<FilePath note=\"dstDataStore\">o/1</FilePath>", "Parameter"),
        missionRefusal("82 without an input", 82, kNeckParameter, "<FilePath note=\"dstDataStore\">o/1</FilePath>",
            "ParaIn/FilePath"),
        missionRefusal("82 with no input opening", 82, "<FilePath>in/none</FilePath>" + kNeckParameter,
            "<FilePath note=\"dstDataStore\">o/1</FilePath>", "in/none"),
        missionRefusal("82 without ParaOut/FilePath", 82, "<FilePath>in/necked</FilePath>" + kNeckParameter,
            "<DataSource note=\"dstDataStore\">o/1</DataSource>", "ParaOut/FilePath"),
        missionRefusal("82 with no output of its notes", 82, "<FilePath>in/necked</FilePath>" + kNeckParameter,
            "<FilePath note=\"result\">o/1</FilePath>", "neckDataStore"),
        missionRefusal("82 with no output made", 82, "<FilePath>in/necked</FilePath>" + kNeckParameter,
            "<FilePath note=\"dstDataStore\">blocker/1</FilePath>", "ParaOut"),
    },
        {"in/buildings.shp", "in/roads.shp", "in/necked.shp"});
}

} // namespace
} // namespace MissionTest
