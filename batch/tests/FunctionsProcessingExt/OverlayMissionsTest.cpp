// Missions 107, 128, 130, 132, 134, 136, 137, 140, 145, 152, 157, 160, 165 and 166: their plans read from mission
// text alone (a Scale beside Parameter and one inside it, the flags always
// told, lengths and areas scaled only by a positive Scale, a symbol size of
// one or two numbers), then runs on a 3x3 grid of squares: unions and
// intersections, round and mitred buffers, pieces outside and inside a road
// buffer tiling the grid, whole features dropped or cut by a clip square,
// merges by class, mosaics and copies, values in and out of a range,
// supplements of what a selected source lacks, outputs under their own names, and
// failures that leave every input as it was.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <set>
#include <sstream>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// paraIn and paraOut are raw XML fragments, so callers build them by joining strings, and a
// setting may stand beside Parameter or inside it just by where it is written. An empty paraOut
// makes a mission that names no output, which the failure cases below use.
std::string clipMission(int id, const std::string& paraIn, const std::string& paraOut)
{
    return operatorMission(id, paraIn, paraOut);
}

// Every call of the plan in order, as "setter=value" (a list's pieces
// joined by "+").
std::vector<std::string> clipCalls(const CallPlan& plan)
{
    std::vector<std::string> calls;
    // Immediate calls come first and deferred calls after them, with nothing in the text to mark
    // the boundary. An expected list must therefore be written in that order, and a call that
    // moves from one list to the other shows up only if its place in the joined sequence changes.
    for (const std::vector<PlannedCall>* list : {&plan.immediateCalls, &plan.deferredCalls}) {
        for (const PlannedCall& call : *list) {
            std::ostringstream text;
            text << call.setter << "=";
            // The value's type decides its text. A double uses the stream's default six
            // significant digits, so 20.0 reads "20" and two values that differ beyond the sixth
            // digit read alike. A bool reads true or false, so a flag planned as an int would show
            // as 1 and fail. A byte is cast to int because the stream would otherwise write it as
            // a character. An empty string or an empty list leaves nothing after the equals sign,
            // as in "setFieldName=".
            if (const double* value = std::get_if<double>(&call.value))
                text << *value;
            else if (const bool* flag = std::get_if<bool>(&call.value))
                text << (*flag ? "true" : "false");
            else if (const int* number = std::get_if<int>(&call.value))
                text << *number;
            else if (const unsigned char* byte = std::get_if<unsigned char>(&call.value))
                text << static_cast<int>(*byte);
            else if (const std::uint64_t* count = std::get_if<std::uint64_t>(&call.value))
                text << *count;
            else if (const TextPair* pair = std::get_if<TextPair>(&call.value))
                text << pair->first << "," << pair->second;
            else if (const std::string* word = std::get_if<std::string>(&call.value))
                text << *word;
            else if (const auto* pieces = std::get_if<std::vector<std::string>>(&call.value))
                for (size_t i = 0; i < pieces->size(); ++i)
                    text << (i == 0 ? "" : "+") << (*pieces)[i];
            calls.push_back(text.str());
        }
    }
    return calls;
}

// A plain TEST without the fixture: no layer is created, and names such as "a" stand in the
// mission text only. Each case is parsed, planned and compared with its full list of calls, so a
// default that is no longer told fails just as a wrong value does.
TEST(ClipMissionPlan, ScalesAndDefaultsAsEachMissionReadsThem)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        // The complete list in the order clipCalls gives it. An empty list means that the mission
        // plans no setter call at all, as for 136 without Parameter.
        std::vector<std::string> calls;
        const char* unread; // a setting the report names as unread; "" for none
    };
    const std::string layers = operatorLayers("SourceDataStore", {"a"});
    const std::string polygons = operatorLayers("PolygonDataStore", {"a"});
    const std::string cluster = "<Layers><FilePath>a</FilePath></Layers>";
    // The six calls that each 140 case below expects with the same values, whatever its Parameter
    // holds. They sit between the settings told before them and those told after.
    const std::vector<std::string> clusterFixed = {"setPolygonSelftwineProcess=false", "setFuzzyTolerance=0",
        "setIntersectionEpsilon=1e-11", "setRedundancyVertexTolerance=1e-08", "setHoleRate=0.05",
        "setAggregateMode=1"};
    // Takes before by value, so the temporary list passed in can be extended and returned. For 140
    // without Scale it gives the two scaled settings, then the six fixed calls, then nothing:
    // eight in all.
    auto clusterCalls = [&clusterFixed](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), clusterFixed.begin(), clusterFixed.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    // One source and one clip layer for mission 132: the plain FilePath is the source, and the
    // note attribute marks the clip.
    const std::string trimLayers = "<Layers><FilePath>a</FilePath><FilePath note=\"clip\">c</FilePath></Layers>";
    // Neither 132 case sets any of these seven, so the expected values are what the plan tells
    // when the mission is silent. setClip is the true one among the clip flags.
    const std::vector<std::string> trimDefaults = {"setOnceMaxCountTransfer=10240", "setNewFeatureIDReset=true",
        "setClip=true", "setFIDIdentityFieldName=", "setMultiClip=false", "setMultiClipOutNoClip=false",
        "setMultiGridClip=false"};
    // Joins the expected calls of a 132 plan in their fixed order: settings given up front, the
    // seven defaults, the grid size, the two calls that both cases share, then whatever follows
    // them. The first case gives 1 + 7 + 1 + 2 + 1 = 12 calls. Grid and after are separate
    // arguments because the shared buffer and division calls stand between them.
    auto trimCalls = [&trimDefaults](std::vector<std::string> immediate, std::vector<std::string> grid,
                         std::vector<std::string> after) {
        immediate.insert(immediate.end(), trimDefaults.begin(), trimDefaults.end());
        immediate.insert(immediate.end(), grid.begin(), grid.end());
        immediate.push_back("setMultiGridClipBuffer=0");
        immediate.push_back("setUseDivisionPoint=false");
        immediate.insert(immediate.end(), after.begin(), after.end());
        return immediate;
    };
    // Lengths are scaled by Scale / 1000 and areas by its square: at 1:10000 a length of 2 becomes
    // 20 and an area of 3 becomes 300. Ratios, counts, the narrow length and the fuzzy tolerance
    // pass through unchanged, as NarrowLength 5 stays 5 in mission 160. Lists drop empty pieces,
    // so "NAME,,CLASS" gives NAME+CLASS, and a grid size of "4,3,9" keeps its first two numbers.
    // In mission 136 a Scale inside Parameter has no effect and is reported, while a Scale of 0 is
    // read but scales nothing.
    const std::vector<Case> cases = {
        // One grid number is the columns alone; a division point keeps its fractions.
        {"132 with a grid and a division point", 132,
            trimLayers + "<Parameter><GridSize>5</GridSize><FourGridDivisionPoint>100.7,200.2</FourGridDivisionPoint>"
                         "<IsClipResultSingleGeo>true</IsClipResultSingleGeo></Parameter>",
            trimCalls({"setClipResultSingleGeo=true"}, {"setGridSize=5,0"}, {"setFourGridDivisionPoint=100.7,200.2"}),
            ""},
        {"132 with a clip envelope", 132,
            trimLayers + "<Parameter><ClipEnvelope minx=\"1\" miny=\"2\" maxx=\"3\" maxy=\"4\"/>"
                         "<GridSize>4,3,9</GridSize></Parameter>",
            trimCalls({"setClipEnvelope=<ClipEnvelope minx=\"1\" miny=\"2\" maxx=\"3\" maxy=\"4\"/>"},
                {"setGridSize=4,3"}, {}),
            ""},
        {"128 at 1:10000", 128,
            "<Layers><FilePath select=\"true\">a</FilePath></Layers><Parameter><Scale>10000</Scale>"
            "<PolygonSelectParameter><Length>2</Length><Area>3</Area><NarrowLength>2</NarrowLength>"
            "</PolygonSelectParameter><TopologySelectParameter><CommonNodeSize>3</CommonNodeSize>"
            "</TopologySelectParameter></Parameter>",
            {"setFuzzyTolerance=0", "setIntersectionEpsilon=0", "setRedundancyVertexTolerance=0",
                "setTesselationMode=false", "setPrecision=-1", "setIsUnionModePolygonSelect=true",
                "setModePolygonSelect=0", "setPolygonArea=300", "setPolygonAverageWidth=0",
                "setPolygonNarrowLength=2", "setPolygonLength=20", "setIsUnionModeTopologySelect=true",
                "setModeTopologySelect=0", "setNeighborPolygonsWithCommonArcSize=0", "setConnectTopoArcSize=0",
                "setNeighborPolygonsWithCommonNodeSize=3"},
            ""},
        {"128 without Scale", 128,
            "<Layers><FilePath select=\"true\">a</FilePath></Layers><Parameter><PolygonSelectParameter>"
            "<Length>2</Length><Area>3</Area></PolygonSelectParameter></Parameter>",
            {"setFuzzyTolerance=0", "setIntersectionEpsilon=0", "setRedundancyVertexTolerance=0",
                "setTesselationMode=false", "setPrecision=-1", "setIsUnionModePolygonSelect=true",
                "setModePolygonSelect=0", "setPolygonArea=3", "setPolygonAverageWidth=0",
                "setPolygonNarrowLength=0", "setPolygonLength=2", "setIsUnionModeTopologySelect=true",
                "setModeTopologySelect=0", "setNeighborPolygonsWithCommonArcSize=0", "setConnectTopoArcSize=0",
                "setNeighborPolygonsWithCommonNodeSize=0"},
            ""},
        // The tool layer's field is set after the tool layer, which the handler hands over first.
        {"134 with match fields", 134,
            operatorLayers("SrsDataStores", {"a"}) + "<Parameter><MatchField>A,,B</MatchField>"
                                                     "<ToolLayFeatureField>NAME</ToolLayFeatureField></Parameter>",
            {"setAreaRatio=0", "setLengthRatio=0", "setAssociationType=1", "setFeatureMatchStyle=2",
                "addIdentityField=A+B", "setTargetUpdateOrigin=false", "setToolLayerField=NAME",
                "setTargetLayFieldUpdate=false"},
            ""},
        {"152 without Parameter", 152, operatorLayers("FirstDataStore", {"a"}),
            {"setBufferDistance=0", "setEntityOperator=-1", "setRoughPolygonOperator=false", "setMatchStyle=15"},
            ""},
        {"166 without Parameter", 166, "<Layers><FilePath>a</FilePath></Layers>",
            {"setFuzzyTolerance=0", "setIntersectionEpsilon=0", "setRedundancyVertexTolerance=0",
                "setSplitArcCheckDuplicate=false", "setTesselationMode=false", "setPrecision=-1",
                "setTopoConnectionString=", "setSpokeArcSize=0", "setSelectMethod=2",
                "setIsAnyOfIntersectionLayer=false", "setArcSplit=true", "setProcessMode=0"},
            ""},
        {"136 with Scale beside Parameter", 136,
            layers + "<Scale>10000</Scale><Parameter><BufferDistance>2</BufferDistance>"
                     "<FuzzyTolerance>0.001</FuzzyTolerance></Parameter>",
            {"setBufferDis=20", "setFuzzyTolerance=0.001"}, ""},
        {"136 with Scale inside Parameter", 136,
            layers + "<Parameter><Scale>10000</Scale><BufferDistance>2</BufferDistance></Parameter>",
            {"setBufferDis=2"}, "Scale"},
        {"136 with a Scale of 0", 136,
            layers + "<Scale>0</Scale><Parameter><BufferDistance>2</BufferDistance></Parameter>", {"setBufferDis=2"},
            ""},
        {"136 without Parameter", 136, layers + "<Scale>10000</Scale>", {}, "Scale"},
        {"137 without Parameter", 137, layers, {"setClip=false", "setOneByOneClip=false"}, ""},
        {"137 clipping one by one", 137,
            layers + "<Parameter><IsClip>true</IsClip><IsOneByOneClip>true</IsOneByOneClip></Parameter>",
            {"setClip=true", "setOneByOneClip=true"}, ""},
        {"140 at 1:10000", 140,
            cluster + "<Parameter><Scale>10000</Scale><BufferDis>2</BufferDis><PointSymbolSize>2</PointSymbolSize>"
                      "<RemoveIslandAreaEpsilon>3</RemoveIslandAreaEpsilon><ToolOverlayRatio>0.5</ToolOverlayRatio>"
                      "<NameField>NAME,,CLASS</NameField><MergeResultField>MERGED</MergeResultField>"
                      "<IsSingleLayerMerge>true</IsSingleLayerMerge></Parameter>",
            clusterCalls({"setBufferDis=20", "setPointSymbolSize=20,20", "setRemoveIslandAreaEpsilon=300",
                             "addMergeInfoField=NAME+CLASS", "addMergeInfoField=MERGED",
                             "setToolOverlayRatio=0.5"},
                {"setSingleLayerMerge=true"}),
            ""},
        {"140 with a symbol width and height", 140,
            cluster + "<Parameter><Scale>10000</Scale><ShrinkDis>1</ShrinkDis><PointSymbolSize>2,3</PointSymbolSize>"
                      "<LineWidth>0.5</LineWidth></Parameter>",
            clusterCalls({"setShrinkDis=10", "setPointSymbolSize=20,30", "setLineWidth=5"}, {}), ""},
        {"140 without Scale", 140, cluster + "<Parameter><BufferDis>2</BufferDis><PointSymbolSize>2</PointSymbolSize></Parameter>",
            clusterCalls({"setBufferDis=2", "setPointSymbolSize=2,2"}, {}), ""},
        {"157 without Parameter", 157, cluster,
            {"setFieldName=", "setIsAttributeRange=true", "setAttributeRange="}, ""},
        {"157 as spelt", 157,
            cluster + "<Parameter><FiledName>CLASS</FiledName><IsAttributeRange>false</IsAttributeRange>"
                      "<AttributeRange>a,b</AttributeRange></Parameter>",
            {"setFieldName=CLASS", "setIsAttributeRange=false", "setAttributeRange=a,b"}, ""},
        {"160 at 1:10000", 160,
            polygons + "<Parameter><Scale>10000</Scale><AreaEpsilon>3</AreaEpsilon><AverageWidth>2</AverageWidth>"
                       "<NarrowLength>5</NarrowLength><FilterType>9</FilterType></Parameter>",
            {"setFuzzyTolerance=0", "setIntersectionEpsilon=0", "setRedundancyVertexTolerance=0", "setFilterType=9",
                "setMethod=0", "setIsUnion=false", "setAreaEpsilon=300", "setAreaRatio=0", "setNarrowLength=5",
                "setAverageWidth=20"},
            ""},
        // Without Scale the lengths are in ground units already, not zero.
        {"160 without Scale", 160,
            polygons + "<Parameter><AreaEpsilon>3</AreaEpsilon><AverageWidth>2</AverageWidth></Parameter>",
            {"setFuzzyTolerance=0", "setIntersectionEpsilon=0", "setRedundancyVertexTolerance=0", "setFilterType=0",
                "setMethod=0", "setIsUnion=false", "setAreaEpsilon=3", "setAreaRatio=0", "setNarrowLength=0",
                "setAverageWidth=2"},
            ""},
    };
    for (const Case& c : cases) {
        // The parsed mission is a named local because the report and the plan both work on it
        // through mission(). It must stay alive until the report has been asked for its lines.
        ParsedMission parsed(clipMission(c.id, c.paraIn, ""));
        // The report is created before planning and questioned after it, since which settings
        // count as unread depends on what planning has looked at in between.
        Vel::TaskRunner::MissionReport report(parsed.mission());
        CallPlan plan;
        // An assertion rather than an expectation, because a failed plan would leave nothing
        // meaningful to compare. Each id in the list must have a mission table, as the lookup's
        // result is dereferenced at once.
        ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan)) << c.label;
        // Compares order and length as well as content, so an added setter must be entered in the
        // expected list of each case of its mission.
        EXPECT_EQ(clipCalls(plan), c.calls) << c.label;
        std::string unread;
        // The report may hold other lines as well. Only the setting warnings are collected, so the
        // rest cannot make a case fail.
        for (const std::string& line : report.lines(true)) {
            if (Vel::TaskRunner::MissionReport::isSettingWarning(line))
                unread += line;
        }
        // An empty unread demands that no setting warning appears, which proves that each setting
        // in the case was read. Otherwise one warning must contain the name. The check is a
        // substring search, so further warnings beside it are tolerated.
        if (c.unread[0] == '\0')
            EXPECT_TRUE(unread.empty()) << c.label << ": " << unread;
        else
            EXPECT_NE(unread.find(c.unread), std::string::npos) << c.label << ": " << unread;
    }
}

// Gives each test the same small ground, chosen so that results can be worked out by hand: nine
// squares of 10 by 10 with a total area of 900, a road through the middle row and a 6 by 6 square
// inside the centre one. Tests judge a mission by the areas and feature counts it writes, not by
// exact outlines.
class ClipMissionRun : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        // Inputs live in their own folder, apart from the outputs under o. That lets the failure
        // test compare the whole input folder before and after a run, and lets loops remove o
        // without touching an input.
        fs::create_directories(path("in"));
        std::vector<Shape> grid;
        // Squares are numbered row by row from the lower left: g0 starts at (0, 0), g4 at (10, 10)
        // and g8 at (20, 20). The class is what the filters and selections below refer to, so the
        // numbering must not change without them.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                grid.push_back({column * 10.0, row * 10.0, "g" + std::to_string(row * 3 + column), "", 10});
        }
        makeLayer("in/grid.shp", "grid", grid);
        // A road along y = 15, through the middle row.
        makeLayer("in/road.shp", "road", {{-5, 15, "r1", "", 0, {{35, 15}}}});
        // The square spans 12 to 18 both ways, so its 36 units of area lie wholly inside g4. Both
        // are centred on (15, 15), which the representative point match of mission 152 depends on.
        makeLayer("in/square.shp", "square", {{12, 12, "s1", "", 6}});
    }

    // The areas of the layer's features, a multi-polygon's parts summed; a
    // geometry of another kind counts -1.
    std::vector<double> areas(const std::string& file) const
    {
        // Holds one entry per feature in file order, so its size is also the feature count. The
        // absolute value keeps a ring's direction from turning an area negative. A null geometry
        // fails both casts and counts -1 too, which the checks for positive areas catch.
        std::vector<double> result;
        for (const MissionGeometry& geometry : layerGeometries(path(file))) {
            if (const auto* polygon = dynamic_cast<const Vel::Geometries::Polygon*>(geometry.get())) {
                result.push_back(std::fabs(polygon->getAera()));
            } else if (const auto* multi = dynamic_cast<const Vel::Geometries::MultiPolygon*>(geometry.get())) {
                // The parts are summed into a single entry, so a feature split into several
                // polygons still counts as one in the size checks.
                double area = 0.0;
                for (uint64_t i = 0; i < multi->getCount(); ++i)
                    area += std::fabs(multi->getPolygon(i)->getAera());
                result.push_back(area);
            } else {
                result.push_back(-1.0);
            }
        }
        return result;
    }
    // Adds up areas feature by feature, so ground covered by two features counts twice. An empty
    // layer gives 0, and a geometry that areas marked with -1 lowers the sum and so upsets an
    // exact total.
    static double total(const std::vector<double>& values)
    {
        double sum = 0.0;
        for (double value : values)
            sum += value;
        return sum;
    }
    // A staged output carries "velstage" in its file name until it is committed, so such a name
    // left behind means an unfinished commit. The folder must exist, because the directory
    // iterator throws when it does not, and subfolders are not searched.
    void expectNoStagedFile(const std::string& folder) const
    {
        for (const auto& entry : fs::directory_iterator(path(folder)))
            EXPECT_EQ(entry.path().filename().string().find("velstage"), std::string::npos) << entry.path();
    }
};

TEST_F(ClipMissionRun, BufferClipSplitsTheGridIntoPiecesThatTileIt)
{
    ASSERT_TRUE(run(clipMission(136,
                        operatorLayers("SourceDataStore", {"in/grid"}) + operatorLayers("ClipDataStore", {"in/road"})
                            + "<Scale>1000</Scale><Parameter><BufferDistance>2</BufferDistance></Parameter>",
                        operatorLayers("DstDataStores", {"o/outside"})
                            + operatorLayers("DstIntersectDataStores", {"o/inside"})),
        dir_))
        << LastError::text();
    // The road runs from -5 to 35, past the grid on both sides, so the shape of the buffer's ends
    // does not matter within the grid. Each middle square should give up a 10 by 4 strip, 40 of
    // its 100.
    const std::vector<double> outside = areas("o/outside.shp");
    const std::vector<double> inside = areas("o/inside.shp");
    // Rules out empty slivers, which the totals alone would not show, and any geometry that is not
    // a polygon, since those count as -1.
    for (double area : outside)
        EXPECT_GT(area, 0.0);
    for (double area : inside)
        EXPECT_GT(area, 0.0);
    // 2 mm at 1:1000 is a 2 m buffer: a 4 m strip through the middle row.
    EXPECT_EQ(inside.size(), 3u);
    EXPECT_NEAR(total(inside), 120.0, 1e-6);
    // Outside should hold 780: six untouched squares and three times 60 from the middle row.
    // Adding both outputs shows that the cut neither loses ground nor writes it twice.
    EXPECT_NEAR(total(outside) + total(inside), 900.0, 1e-6);
    expectNoStagedFile("o");
    // Stores opened for the mission must be released once it is done. A count above zero here
    // would mean that one outlived the run.
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, OverlayClipDropsOrCutsWhatTheClipSquareCovers)
{
    struct Case {
        const char* settings;
        // The clip square's own area is not included. The check below adds it, because the square
        // is written to the same output.
        double gridArea; // what is left of the grid's nine squares
    };
    // Without IsClip a grid square that the clip touches is dropped whole, so g4 costs 100
    // although just 36 of it are covered. With IsClip only the covered 36 go and the rest of g4
    // stays.
    for (const Case& c : {Case{"", 900.0 - 100.0}, Case{"<Parameter><IsClip>true</IsClip></Parameter>", 900.0 - 36.0}}) {
        // Clearing the outputs keeps a file from the previous case from passing for this one's
        // result. The run has to create the folder again itself.
        fs::remove_all(path("o"));
        ASSERT_TRUE(run(clipMission(137,
                            operatorLayers("SourceDataStore", {"in/grid"})
                                + operatorLayers("ClipDataStore", {"in/square"}) + c.settings,
                            operatorLayers("DstDataStores", {"o/clipped"})),
            dir_))
            << c.settings << ": " << LastError::text();
        // The clip square follows the grid's features in the result.
        const std::vector<double> written = areas("o/clipped.shp");
        // Expects 836 in total when g4 is dropped and 900 when it is cut, as the clip square then
        // fills exactly the hole it made.
        EXPECT_NEAR(total(written), c.gridArea + 36.0, 1e-6) << c.settings;
        expectNoStagedFile("o");
    }
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// Runs mission 132 twice. The first run shows which of several clip elements counts and that a
// source's selection is respected, the second that a clip layer, a clip window and an envelope
// narrow the clip together.
TEST_F(ClipMissionRun, StoreTrimCutsToTheClipAndKeepsTheRestOutside)
{
    // The road's layer is listed for its extent only: a clip window.
    ASSERT_TRUE(run(clipMission(132,
                        "<Layers><FilePath sql=\"CLASS <> 'g4'\">in/grid</FilePath>"
                        "<FilePath note=\"clip\">in/road</FilePath><FilePath note=\"clip\">in/square</FilePath>"
                        "</Layers><Parameter><FIDIdentityFieldName>SRC</FIDIdentityFieldName></Parameter>",
                        operatorLayers("DstDataStores", {"o/inside"}) + operatorLayers("NoClipDataStores", {"o/outside"})),
        dir_))
        << LastError::text();
    // The later clip element replaced the earlier: the 6 m square at (12, 12)
    // lies in the selected-away centre square g4 alone.
    EXPECT_TRUE(areas("o/inside.shp").empty());
    // Eight selected squares of 100 each. None meets the clip, so all of them go outside, and g4
    // appears in neither output because the selection left it out.
    EXPECT_NEAR(total(areas("o/outside.shp")), 800.0, 1e-6);
    // Writes to the same two output names without clearing them first, so the figures below hold
    // only if the second run replaces the files of the first.
    ASSERT_TRUE(run(clipMission(132,
                        "<Layers><FilePath>in/grid</FilePath><FilePath note=\"clip\">in/square</FilePath>"
                        "<FilePath clipwin=\"true\" note=\"clip\">in/square</FilePath></Layers>"
                        "<Parameter><ClipEnvelope minx=\"0\" miny=\"0\" maxx=\"15\" maxy=\"30\"/>"
                        "<FIDIdentityFieldName>SRC</FIDIdentityFieldName></Parameter>",
                        operatorLayers("DstDataStores", {"o/inside"}) + operatorLayers("NoClipDataStores", {"o/outside"})),
        dir_))
        << LastError::text();
    // The square cut by the envelope: x 12..15.
    EXPECT_NEAR(total(areas("o/inside.shp")), 18.0, 1e-6);
    // The remaining clip, 3 wide and 6 high, lies within g4, so it must arrive as one feature and
    // not in pieces.
    EXPECT_EQ(areas("o/inside.shp").size(), 1u);
    // The envelope limits the clip and not the source. Squares beyond x = 15 still reach the
    // outside layer, together with the 82 that remain of g4.
    EXPECT_NEAR(total(areas("o/outside.shp")), 900.0 - 18.0, 1e-6);
    expectNoStagedFile("o");
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, MatchesAndRelationsWriteTheFeaturesTheyFind)
{
    // 134: the grid squares the tool square lies on.
    ASSERT_TRUE(run(clipMission(134,
                        operatorLayers("SrsDataStores", {"in/grid"}) + operatorLayers("ToolDataStore", {"in/square"}),
                        operatorLayers("DstDataStores", {"o/matched"})),
        dir_))
        << LastError::text();
    // The matched square is written whole, with its full 100 and not just the 36 under the tool.
    // Exact comparison works because its corners are whole numbers.
    EXPECT_EQ(areas("o/matched.shp"), (std::vector<double>{100.0}));
    // 152: the centre square g4 and the clip square share their
    // representative point; of two output children the last is the output.
    struct Case {
        // Selects which features of the first layer are written: "0" the one that matches, "1" the
        // eight that do not, and "-1", which is also the default in the plan test, none.
        const char* entityOperator;
        size_t written;
    };
    for (const Case& c : {Case{"0", 1u}, Case{"1", 8u}, Case{"-1", 0u}}) {
        fs::remove_all(path("o"));
        // The first source, in/none, does not exist, yet the run must succeed, because one first
        // layer that opens is enough. The failure test below covers the case where none opens.
        ASSERT_TRUE(run(clipMission(152,
                            operatorLayers("FirstDataStore", {"in/none", "in/grid"})
                                + operatorLayers("SecondDataStore", {"in/square"})
                                + "<Parameter><BufferDistance>1</BufferDistance><MatchStyle>1</MatchStyle>"
                                  "<EntityOperator>"
                                + c.entityOperator + "</EntityOperator></Parameter>",
                            operatorLayers("DstDataStores", {"o/unused", "o/related"})),
            dir_))
            << c.entityOperator << ": " << LastError::text();
        EXPECT_EQ(areas("o/related.shp").size(), c.written) << c.entityOperator;
        // Shows that the earlier output child is ignored altogether and not written as an empty
        // layer.
        EXPECT_FALSE(fs::exists(path("o/unused.shp"))) << c.entityOperator;
        expectNoStagedFile("o");
    }
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, IntersectionNodesLieWhereTheRoadCrossesTheGrid)
{
    ASSERT_TRUE(run(clipMission(166,
                        "<Layers><FilePath>in/grid</FilePath><FilePath cross=\"true\">in/road</FilePath></Layers>"
                        "<Parameter><SpokeArcSize>3</SpokeArcSize></Parameter>",
                        operatorLayers("DstDataStore", {"o/nodes", "o/never"})),
        dir_))
        << LastError::text();
    // A set, so a node written twice at one place passes. The test asks where nodes lie, not how
    // many there are.
    std::set<double> xs;
    for (const MissionGeometry& geometry : layerGeometries(path("o/nodes.shp"))) {
        // The cast is checked before use, so a layer of another geometry kind ends the test
        // instead of dereferencing null. The y check then matters as well: grid corners such as
        // (10, 10) also join several arcs, but they do not lie on the road and must be left out.
        const auto* point = dynamic_cast<const Vel::Geometries::Point*>(geometry.get());
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->getY(), 15.0);
        xs.insert(point->getX());
    }
    // Where the road crosses the grid's four vertical lines; its free ends
    // hold one arc each.
    EXPECT_EQ(xs, (std::set<double>{0.0, 10.0, 20.0, 30.0}));
    // Here the first output child is the one written, the opposite of mission 152, where the last
    // one counts.
    EXPECT_FALSE(fs::exists(path("o/never.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, NeighbourStatisticsMergeSmallSquaresIntoTheirNeighbours)
{
    // The centre square, the one the filter selects, is below 150 m²: it
    // goes, merging into its neighbours, and the grid's ground stays covered.
    ASSERT_TRUE(run(clipMission(128,
                        "<Layers><FilePath select=\"true\">in/grid</FilePath></Layers><Parameter>"
                        "<Filter>CLASS = 'g4'</Filter><PolygonSelectParameter><SelectMode>1</SelectMode>"
                        "<Area>150</Area></PolygonSelectParameter></Parameter>",
                        operatorLayers("DstDataStores", {"o/thinned"})),
        dir_))
        << LastError::text();
    // All nine squares are smaller than 150, so it is the filter that limits the change to g4.
    // Eight features with a total of 900 mean that its 100 went to neighbours. A plain deletion
    // would leave 800.
    const std::vector<double> written = areas("o/thinned.shp");
    EXPECT_EQ(written.size(), 8u);
    EXPECT_NEAR(total(written), 900.0, 1e-6);
    expectNoStagedFile("o");
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, ScatterSelectionCommitsBothOutputsUnderTheirNames)
{
    ASSERT_TRUE(run(clipMission(160,
                        operatorLayers("PolygonDataStore", {"in/grid"}) + operatorLayers("LineDataStore", {"in/road"})
                            + "<Parameter><FilterType>1</FilterType><AreaEpsilon>60</AreaEpsilon></Parameter>",
                        operatorLayers("BigDataStore", {"o/wide"}) + operatorLayers("SmallDataStore", {"o/thin"})),
        dir_))
        << LastError::text();
    // Both files must be there under their final names, whichever of them receives the ground.
    EXPECT_TRUE(exists(path("o/wide.shp")));
    EXPECT_TRUE(exists(path("o/thin.shp")));
    // How the squares are shared between wide and thin is left open. The sum only requires that
    // nothing is lost or written to both.
    EXPECT_NEAR(total(areas("o/wide.shp")) + total(areas("o/thin.shp")), 900.0, 1e-6);
    expectNoStagedFile("o");
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, ClusterMergeCoversEverySourceWithFewerPolygons)
{
    // Two 4 by 4 squares, one over x 100 to 104 and the other over 106 to 110, which leaves a gap
    // of exactly 2. They lie far enough from the grid not to take part in its merging.
    makeLayer("in/far.shp", "far", {{100, 100, "f1", "", 4}, {106, 100, "f2", "", 4}});
    // The second source names a class field it lacks (one class, warned);
    // the tool layer that does not open leaves the merge without one.
    ASSERT_TRUE(run(clipMission(140,
                        "<Layers><FilePath classField=\"CLASS\">in/grid</FilePath>"
                        "<FilePath classField=\"NOSUCH\">in/far</FilePath></Layers>"
                        "<FilePath note=\"toolDataStore\">in/none</FilePath>"
                        "<Parameter><Scale>1000</Scale><BufferDis>2</BufferDis></Parameter>",
                        "<FilePath>o/grid</FilePath><FilePath>o/far</FilePath>"),
        dir_))
        << LastError::text();
    // The grid squares are one class each: none merges with another; the
    // two far squares 2 m apart merge at a 2 m distance.
    EXPECT_EQ(areas("o/grid.shp").size(), 9u);
    // Outputs pair with sources by position: the second FilePath of ParaOut receives the result of
    // the second source. The 2 mm distance at 1:1000 becomes 2 m, just enough to bridge the gap.
    const std::vector<double> far = areas("o/far.shp");
    ASSERT_EQ(far.size(), 1u);
    // The merged polygon must cover at least both squares, 2 x 16 = 32. How much of the gap it
    // fills is not fixed, hence a lower bound, with a small allowance for rounding.
    EXPECT_GE(far[0], 32.0 - 1e-9);
    expectNoStagedFile("o");
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, PolygonSetOperationsWriteUnderTheirOwnNames)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        double area;
    };
    const std::string grid = operatorLayers("SubjectDataStore", {"in/grid"});
    const std::string square = operatorLayers("ClipDataStore", {"in/square"});
    // Grows the 6 by 6 square by 1 on each side. That adds 4 x 6 = 24 along the edges, and the
    // join type decides what is added at the corners.
    const std::string offset = "<IsOffsetOperator>true</IsOffsetOperator><OffsetDelta>1</OffsetDelta>";
    const std::string one = operatorLayers("SubjectDataStore", {"in/square"});
    // Differencing leaves 900 - 36 = 864. Mitred joins fill four unit corners, which makes an 8 by
    // 8 square of 64. Round joins add four quarters that together form a 32-sided polygon of
    // radius 1, whose area is 16 sin(pi / 16), about 3.121, giving about 63.121.
    const std::vector<Case> cases = {
        {"107 without Parameter unites", 107, grid, 900.0},
        {"107 intersecting", 107, grid + square + "<Parameter><OperateType>0</OperateType></Parameter>", 36.0},
        {"130 intersecting", 130, grid + square + "<Parameter><OperateType>0</OperateType></Parameter>", 36.0},
        {"130 differencing", 130, grid + square + "<Parameter><OperateType>1</OperateType></Parameter>", 864.0},
        // Round joins of eight segments a quarter: the corners are 32-gons.
        {"130 with round joins", 130, one + "<Parameter>" + offset + "<JoinType>0</JoinType></Parameter>",
            36.0 + 24.0 + 16.0 * std::sin(M_PI / 16.0)},
        {"130 with mitred joins", 130, one + "<Parameter>" + offset + "<JoinType>1</JoinType></Parameter>",
            36.0 + 24.0 + 4.0},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        ASSERT_TRUE(run(clipMission(c.id, c.paraIn, operatorLayers("DstDataStores", {"o/r"})), dir_))
            << c.label << ": " << LastError::text();
        // The tolerance is tight enough to notice a change in the number of round join segments: a
        // true circle would add 3.142 at the corners instead of 3.121.
        EXPECT_NEAR(total(areas("o/r.shp")), c.area, 1e-6) << c.label;
        expectNoStagedFile("o");
    }
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, MosaicCopiesWithoutMosaicLayersAndBuildsOneWithThem)
{
    makeLayer("in/far.shp", "far", {{100, 100, "f1", "", 4}, {106, 100, "f2", "", 4}});
    // Two sources and one result: both copied into it.
    ASSERT_TRUE(run(clipMission(145, "<Layers><FilePath>in/grid</FilePath><FilePath>in/far</FilePath></Layers>",
                        operatorLayers("DstDataStores", {"o/copy"})),
        dir_))
        << LastError::text();
    // Nine grid squares and two far ones. Features are counted here and not areas, since without a
    // mosaic layer each must simply arrive.
    EXPECT_EQ(features(path("o/copy.shp")).size(), 11u);
    // The square set into the grid: the same ground, cut at its outline.
    ASSERT_TRUE(run(clipMission(145,
                        "<Layers><FilePath>in/grid</FilePath><FilePath mosaic=\"true\">in/square</FilePath></Layers>",
                        operatorLayers("DstDataStores", {"o/mosaic"}) + operatorLayers("DstErrorDataStores", {"o/errors"})),
        dir_))
        << LastError::text();
    // The square's outline divides g4 into the inset and what surrounds it, so more than nine
    // features are expected. The unchanged total shows that the inset replaced the ground under it
    // and was not laid on top, which would give 936.
    EXPECT_GT(areas("o/mosaic.shp").size(), 9u);
    EXPECT_NEAR(total(areas("o/mosaic.shp")), 900.0, 1e-6);
    // Existence is checked before emptiness, so an error layer that was never written cannot pass
    // for one without errors.
    EXPECT_TRUE(exists(path("o/errors.shp")));
    EXPECT_TRUE(features(path("o/errors.shp")).empty());
    expectNoStagedFile("o");
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, AttributeCheckKeepsWhatLiesInsideOrOutsideTheRange)
{
    // The range "g0,g4" works as a list of two values, not as a span: with true two features are
    // kept, where a span would keep five. With false the other seven are kept, g1 to g3 among
    // them.
    for (const char* inside : {"true", "false"}) {
        fs::remove_all(path("o"));
        ASSERT_TRUE(run(clipMission(157,
                            "<Layers><FilePath>in/grid</FilePath></Layers><Parameter><FiledName>CLASS</FiledName>"
                            "<IsAttributeRange>"
                                + std::string(inside)
                                + "</IsAttributeRange><AttributeRange>g0,g4</AttributeRange></Parameter>",
                            operatorLayers("DstDataStores", {"o/checked"})
                                + operatorLayers("DstErrorDataStores", {"o/errors"})),
            dir_))
            << inside << ": " << LastError::text();
        const std::vector<std::string> kept = features(path("o/checked.shp"));
        EXPECT_EQ(kept.size(), std::string(inside) == "true" ? 2u : 7u) << inside;
        for (const std::string& feature : kept) {
            // The text of a feature starts with its class, which ends at the first slash.
            const std::string cls = feature.substr(0, feature.find('/'));
            // Comparing the two truth values covers both directions in one line: with true each
            // kept class must be listed, with false none may be.
            EXPECT_EQ(cls == "g0" || cls == "g4", std::string(inside) == "true") << feature;
        }
        // Features left out of the result are not reported as errors, so the error layer stays
        // empty in both runs.
        EXPECT_TRUE(features(path("o/errors.shp")).empty());
        expectNoStagedFile("o");
    }
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ClipMissionRun, SupplementWritesWhatTheSelectedSourcesLack)
{
    struct Case {
        const char* source;
        // With only g0 selected the source lacks the other eight squares. With the whole grid as
        // source nothing is missing and the output must be empty.
        size_t written;
    };
    // The source's selection reaches the operator: only g0 counts as present.
    for (const Case& c : {Case{"<FilePath sql=\"CLASS = 'g0'\">in/grid</FilePath>", 8u},
             Case{"<FilePath>in/grid</FilePath>", 0u}}) {
        fs::remove_all(path("o"));
        // The source's Layers element is written out here because its FilePath may carry an sql
        // attribute, while the supplement needs only a layer name.
        ASSERT_TRUE(run(clipMission(165,
                            "<Layers note=\"SourceDataStore\">" + std::string(c.source) + "</Layers>"
                                + operatorLayers("SupplementDataStore", {"in/grid"})
                                + "<Parameter><BufferWidth>0.5</BufferWidth></Parameter>",
                            operatorLayers("DstDataStore", {"o/supplemented"})),
            dir_))
            << c.source << ": " << LastError::text();
        EXPECT_EQ(features(path("o/supplemented.shp")).size(), c.written) << c.source;
        expectNoStagedFile("o");
    }
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// Each case must be refused with a message that names the cause, leave no output under its final
// name and hold no store afterwards. The cases cover missing elements, layers that do not open and
// values out of range.
TEST_F(ClipMissionRun, FailuresLeaveEveryInputAsItWas)
{
    struct Case {
        const char* label;
        std::string mission;
        // Text that the error message must contain: an element, a setting or a layer name.
        // Rewording a message is harmless as long as this part stays.
        const char* named;
    };
    const std::string clipRoad = operatorLayers("ClipDataStore", {"in/road"});
    const std::string clusterGrid = "<Layers><FilePath>in/grid</FilePath></Layers>";
    // Layers marked as clip or mosaic do not count as sources, so a mission with nothing else
    // fails over ParaIn/Layers. The modes 300 and 256 lie just past what a byte can hold: narrowed
    // without a check they would become 44 and 0 and pass as ordinary modes. All cases that name
    // an output use o/r, which lets the loop below check a single file.
    const std::vector<Case> cases = {
        {"132 with a clip layer alone",
            clipMission(132, "<Layers><FilePath note=\"clip\">in/square</FilePath></Layers>",
                operatorLayers("DstDataStores", {"o/r"})),
            "ParaIn/Layers"},
        {"132 without a clip region",
            clipMission(132, "<Layers><FilePath>in/grid</FilePath></Layers>", operatorLayers("DstDataStores", {"o/r"})),
            "no clip region"},
        {"128 without a layer marked select",
            clipMission(128, "<Layers><FilePath>in/grid</FilePath></Layers>", operatorLayers("DstDataStores", {"o/r"})),
            "select"},
        {"134 without a tool layer",
            clipMission(134, operatorLayers("SrsDataStores", {"in/grid"}), operatorLayers("DstDataStores", {"o/r"})),
            "ToolDataStore"},
        {"134 whose tool layer does not open",
            clipMission(134, operatorLayers("SrsDataStores", {"in/grid"}) + operatorLayers("ToolDataStore", {"in/gone"}),
                operatorLayers("DstDataStores", {"o/r"})),
            "in/gone"},
        {"152 of which no first layer opens",
            clipMission(152, operatorLayers("FirstDataStore", {"in/none"}), operatorLayers("DstDataStores", {"o/r"})),
            "in/none"},
        {"166 with a process mode of 300",
            clipMission(166, "<Layers><FilePath>in/grid</FilePath></Layers><Parameter><ProcessMode>300</ProcessMode>"
                             "</Parameter>",
                operatorLayers("DstDataStore", {"o/r"})),
            "ProcessMode"},
        {"136 without a source element", clipMission(136, clipRoad, operatorLayers("DstDataStores", {"o/r"})),
            "ParaIn/Layers"},
        {"136 of which nothing opens",
            clipMission(136,
                operatorLayers("SourceDataStore", {"in/none"}) + operatorLayers("ClipDataStore", {"in/gone"}),
                operatorLayers("DstDataStores", {"o/r"})),
            "in/gone"},
        {"136 with a negative buffer distance",
            clipMission(136,
                operatorLayers("SourceDataStore", {"in/grid"}) + clipRoad
                    + "<Parameter><BufferDistance>-1</BufferDistance></Parameter>",
                operatorLayers("DstDataStores", {"o/r"})),
            "BufferDistance"},
        {"137 without an output", clipMission(137, operatorLayers("SourceDataStore", {"in/grid"}) + clipRoad, ""),
            "DstDataStores"},
        {"137 whose source does not open",
            clipMission(137, operatorLayers("SourceDataStore", {"in/none"}) + clipRoad,
                operatorLayers("DstDataStores", {"o/r"})),
            "in/none"},
        {"107 with clip layers only",
            clipMission(107, operatorLayers("ClipDataStore", {"in/square"}), operatorLayers("DstDataStores", {"o/r"})),
            "DstDataStores"},
        {"130 of which nothing opens",
            clipMission(130, operatorLayers("SubjectDataStore", {"in/none"}), operatorLayers("DstDataStores", {"o/r"})),
            "in/none"},
        {"130 with a negative mitre limit",
            clipMission(130, operatorLayers("SubjectDataStore", {"in/grid"}) + "<Parameter><MitreLimit>-1</MitreLimit></Parameter>",
                operatorLayers("DstDataStores", {"o/r"})),
            "MitreLimit"},
        {"145 copying from a source that does not open",
            clipMission(145, "<Layers><FilePath>in/none</FilePath></Layers>", operatorLayers("DstDataStores", {"o/r"})),
            "in/none"},
        {"145 without a source", clipMission(145, "<Layers><FilePath mosaic=\"true\">in/square</FilePath></Layers>",
                                     operatorLayers("DstDataStores", {"o/r"})),
            "ParaIn/Layers"},
        {"157 without an output", clipMission(157, "<Layers><FilePath>in/grid</FilePath></Layers>", ""),
            "DstDataStores"},
        {"165 without any layer", clipMission(165, "", operatorLayers("DstDataStore", {"o/r"})), "ParaIn/Layers"},
        {"165 with a process mode of 300",
            clipMission(165,
                operatorLayers("SourceDataStore", {"in/grid"}) + "<Parameter><ProcessMode>300</ProcessMode></Parameter>",
                operatorLayers("DstDataStore", {"o/r"})),
            "ProcessMode"},
        {"140 without Parameter", clipMission(140, clusterGrid, "<FilePath>o/r</FilePath>"), "Parameter"},
        {"140 whose source does not open",
            clipMission(140, "<Layers><FilePath>in/none</FilePath></Layers><Parameter/>", "<FilePath>o/r</FilePath>"),
            "in/none"},
        {"140 without an output", clipMission(140, clusterGrid + "<Parameter/>", ""), "ParaOut"},
        {"140 with an aggregate mode of 256",
            clipMission(140, clusterGrid + "<Parameter><AggregateMode>256</AggregateMode></Parameter>",
                "<FilePath>o/r</FilePath>"),
            "AggregateMode"},
        {"160 with a negative average width",
            clipMission(160,
                operatorLayers("PolygonDataStore", {"in/grid"})
                    + "<Parameter><AverageWidth>-2</AverageWidth></Parameter>",
                operatorLayers("BigDataStore", {"o/r"})),
            "AverageWidth"},
        {"160 without an output", clipMission(160, operatorLayers("PolygonDataStore", {"in/grid"}), ""),
            "BigDataStore"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so that a change to the inputs is blamed on the case that made
        // it.
        const auto before = folderSnapshot("in");
        // Without clearing, a message left by an earlier case could contain the expected name and
        // hide that this one reported nothing.
        LastError::clear();
        // Expectations are used throughout the loop, so one case that fails does not keep the
        // later ones from running.
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_EQ(folderSnapshot("in"), before) << c.label;
        // The output folder is not cleared between cases, since none of them may write this file.
        // One left by a case would fail the later cases as well, so the first label reported is
        // the one to look at.
        EXPECT_FALSE(exists(path("o/r.shp"))) << c.label;
        EXPECT_NE(LastError::text().find(c.named), std::string::npos) << c.label << ": " << LastError::text();
        // Checked within the loop, so that a store kept open on an early exit is traced to its own
        // case.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

} // namespace
} // namespace MissionTest
