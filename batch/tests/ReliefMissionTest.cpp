// The relief missions of the operator-mission frame: contour values
// arranged (75) and contour lines inserted (76) in place.

#include "MissionTestSupport.h"

#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <filesystem>

#include <gdal.h>
#include <ogr_api.h>

namespace MissionTest {
namespace {

using namespace Vel::TaskRunner::OperatorMission;

// The value the plan hands the setter, or null when it makes no call.
const SettingValue* reliefPlannedValue(const CallPlan& plan, const std::string& setter)
{
    // The immediate calls are scanned before the deferred ones and the loop does not stop at a
    // match, so the last call to a setter is the one returned. If a plan held a setter in both
    // lists, the deferred value would be the one seen.
    const SettingValue* found = nullptr;
    for (const std::vector<PlannedCall>* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
        for (const PlannedCall& call : *calls) {
            if (call.setter == setter)
                found = &call.value;
        }
    }
    // The pointer leads into the plan's own call lists: it is valid only while the plan lives and
    // those lists are left unchanged. Null means that neither list names the setter, so callers
    // test for it before they compare values.
    return found;
}

// A line shapefile with a Real field E, one feature per (WKT, elevation).
void writeReliefLines(const std::string& file, const std::vector<std::pair<const char*, double>>& lines)
{
    // The drivers must be registered before one is looked up by name; registering them again in a
    // later call is harmless.
    GDALAllRegister();
    // Zero width, height and bands with GDT_Unknown is how GDAL creates a dataset that holds
    // vector layers only.
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), file.c_str(), 0, 0, 0, GDT_Unknown,
        nullptr);
    // A failed ASSERT returns from the function it stands in, which is why this helper returns
    // void. It ends the helper, not the test that called it.
    ASSERT_NE(dataset, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "lines", nullptr, wkbLineString, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("E", OFTReal);
    // The layer takes its own copy of the definition, so the field object can be destroyed
    // straight away. E is the first field created and therefore has index 0, the index used when
    // the elevation is written below.
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    for (const auto& [wkt, elevation] : lines) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGRGeometryH geometry = nullptr;
        // The parser advances the pointer it is given past the text it has read and does not write
        // to the characters, so it gets a local pointer with the const cast away.
        char* text = const_cast<char*>(wkt);
        OGR_G_CreateFromWkt(&text, nullptr, &geometry);
        // SetGeometryDirectly hands the geometry over to the feature. Destroying the feature below
        // frees both, and a separate destroy of the geometry would free it twice.
        OGR_F_SetGeometryDirectly(feature, geometry);
        OGR_F_SetFieldDouble(feature, 0, elevation);
        EXPECT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
        OGR_F_Destroy(feature);
    }
    // Closing writes out what is still buffered. A mission started before this could find an
    // incomplete shapefile.
    GDALClose(dataset);
}

// Fixture for missions that change a layer in place as well as for those that write new ones. It
// adds a contour layer with known heights and a folder listing that can be compared before and
// after a run. The tests either plan a mission and look at its calls, or run it and read back the
// layers and the log.
class ReliefMissionTest : public MissionFixture {
protected:
    // Five open contours 25 m apart, their heights as text in AUX, and
    // two open pieces of one 300 m contour 10 m apart.
    void makeContours(const std::string& file)
    {
        // Each contour runs along a constant y from x = 0 to x = 500. For i = 3 that is the line
        // at y = 300 with the text "175" in the fourth member, the one read back as AUX.
        std::vector<Shape> shapes;
        for (int i = 0; i < 5; ++i)
            shapes.push_back({0, 100.0 * i, "", std::to_string(100 + 25 * i), 0, {{500, 100.0 * i}}});
        // The first piece ends at x = 200 and the second starts at x = 210, on the same y and with
        // the same height, so the layer holds seven features on six distinct heights.
        shapes.push_back({0, 600, "", "300", 0, {{200, 600}}});
        shapes.push_back({210, 600, "", "300", 0, {{500, 600}}});
        makeLayer(file, "", shapes);
    }

    // The layers of the folder, the run's log left out.
    std::map<std::string, std::string> reliefLayers() const
    {
        // A refused run still writes its log, so a snapshot with the text files in it would differ
        // even when the layer was untouched.
        auto files = folderSnapshot(".");
        // The loop header has no increment on purpose: erase returns the entry after the removed
        // one, and next steps past an entry that is kept. Advancing an erased iterator would be
        // undefined.
        for (auto at = files.begin(); at != files.end();)
            at = std::filesystem::path(at->first).extension() == ".txt" ? files.erase(at) : std::next(at);
        return files;
    }
};

// These cases only plan. No c.shp is made here, so planning has to succeed without the layer being
// there.
TEST_F(ReliefMissionTest, SettingsReadAsTheContourMissionsReadThem)
{
    struct Case {
        const char* name;
        int id;
        std::string paraIn;
        const char* setter;
        SettingValue value;
    };
    // The expected values are spelled in the exact type the plan should hold, because two variants
    // are equal only if they hold the same alternative: 5.0 is a double, and an int 5 would not
    // match it. The first case gives 3 and then 5 for the same element and expects 5.0.
    const std::vector<Case> cases = {
        {"a repeated setting counts with its last occurrence", 75,
            "<FilePath>c.shp</FilePath><Parameter><ArrayIntervalValue>3</ArrayIntervalValue>"
            "<ArrayIntervalValue>5</ArrayIntervalValue></Parameter>",
            "setArrayIntervalValue", 5.0},
        {"a missing number passes 0, not the operator's default", 76,
            "<FilePath>c.shp</FilePath><Parameter><LinkMaxDis>40</LinkMaxDis></Parameter>", "setLinkPecent", 0.0},
        {"a missing text passes the empty text", 75, "<FilePath>c.shp</FilePath><Parameter/>", "setJiQuLineCode",
            std::string()},
        {"a text as written", 76, "<FilePath>c.shp</FilePath><Parameter><EleFieldName>ELEV</EleFieldName></Parameter>",
            "setEleFieldName", std::string("ELEV")},
    };
    // Every case gets its own parsed mission and its own empty plan, so a call planned for one
    // case cannot satisfy the next.
    for (const Case& c : cases) {
        const ParsedMission parsed("<Mission id=\"" + std::to_string(c.id) + "\"><ParaIn>" + c.paraIn
            + "</ParaIn></Mission>");
        CallPlan plan;
        // A plan that failed is not worth inspecting, so the test stops here and shows the text of
        // the last error.
        ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), dir_, plan))
            << c.name << ": " << Vel::StoreCore::LastError::text();
        const SettingValue* value = reliefPlannedValue(plan, c.setter);
        // The value is dereferenced on the next line. A setter that was not planned at all has to
        // fail here, by name, and not as a null access.
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_TRUE(*value == c.value) << c.name;
    }
}

// A run that cannot start names what it lacks and leaves the layer as it was.
TEST_F(ReliefMissionTest, RefusalsNameTheElementAndChangeNothing)
{
    // One snapshot serves all four cases, since none of them may alter the folder. A case that did
    // change something would therefore also fail the cases after it.
    makeContours("c.shp");
    const auto before = reliefLayers();
    struct Case {
        const char* name;
        std::string mission;
        const char* named;
    };
    // The last member is looked for as a substring of the log: the path of the element that is
    // lacking or, for the layer that does not open, its file name. The first case does point at
    // c.shp, which exists, but through DataSource, and this must not stand in for FilePath.
    for (const Case& c : {
             Case{"a DataSource is not the contour layer",
                 "<Mission id=\"75\"><ParaIn><DataSource><ConnectionString>c.shp</ConnectionString></DataSource>"
                 "<Parameter/></ParaIn></Mission>",
                 "ParaIn/FilePath"},
             Case{"no Parameter", "<Mission id=\"76\"><ParaIn><FilePath>c.shp</FilePath></ParaIn></Mission>",
                 "ParaIn/Parameter"},
             Case{"a layer that does not open",
                 "<Mission id=\"75\"><ParaIn><FilePath>none.shp</FilePath><Parameter/></ParaIn></Mission>",
                 "none.shp"},
             Case{"no ParaIn", "<Mission id=\"76\"/>", "ParaIn"},
         }) {
        EXPECT_FALSE(run(c.mission, dir_)) << c.name;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.name << ": " << log();
        // Comparing the maps compares the file names as well, so a newly created file fails the
        // case just as a changed one does.
        EXPECT_EQ(reliefLayers(), before) << c.name;
    }
}

// The arrangement writes the codes into the layer itself, adding the code
// field it lacks; one that fails half way (no interval) leaves the layer
// byte for byte as it was and no staged copy behind.
TEST_F(ReliefMissionTest, ArrangementReplacesTheLayerOnlyAfterSuccess)
{
    // The failing run comes first on purpose: it must leave the layer intact, because the
    // successful run below starts from the same file.
    makeContours("c.shp");
    const auto before = reliefLayers();
    // Layer, height field and code field are all given, and only ArrayIntervalValue is absent. The
    // mission is thus refused for its interval and not for an element such as FilePath or
    // Parameter.
    const std::string failing = "<Mission id=\"75\"><ParaIn><FilePath>c.shp</FilePath><Parameter>"
                                "<EleFieldName>AUX</EleFieldName><CodeFieldName>CODE</CodeFieldName>"
                                "</Parameter></ParaIn></Mission>";
    EXPECT_FALSE(run(failing, dir_));
    // This also covers leftovers: a staged copy that stayed in the folder would appear as an
    // additional key of the map, unless it ended in .txt.
    EXPECT_EQ(reliefLayers(), before);

    const std::string arranging = "<Mission id=\"75\"><ParaIn><FilePath>c.shp</FilePath><Parameter>"
                                  "<ArrayIntervalValue>1</ArrayIntervalValue><ShouQuLineCode>S</ShouQuLineCode>"
                                  "<JiQuLineCode>J</JiQuLineCode><EleFieldName>AUX</EleFieldName>"
                                  "<CodeFieldName>CLASS</CodeFieldName></Parameter></ParaIn></Mission>";
    ASSERT_TRUE(run(arranging, dir_)) << log();
    // The levels are counted by distinct height, not by height difference. In rising order 100,
    // 125, 150, 175, 200 and 300 have ranks 0 to 5, and with an interval of 1 every second rank,
    // starting with the lowest, gets J. So 300 with rank 5 gets S, although it lies eight steps of
    // 25 above 100, which would make it J. Both pieces at 300 share one rank; counted feature by
    // feature, the second would have become J.
    EXPECT_EQ(features("c.shp"),
        (std::vector<std::string>{"J/100", "S/125", "J/150", "S/175", "J/200", "S/300", "S/300"}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    // The first snapshot comparison was for the failed run; this one is for the successful run,
    // whose temporary names must be gone as well. The listing covers the folder itself and not its
    // subfolders.
    for (const std::string& name : names)
        EXPECT_EQ(name.find("thesamefilename"), std::string::npos) << name;
    // Coding changes attributes only: the five whole contours and the two pieces at 300 are still
    // separate features.
    EXPECT_EQ(layerGeometries("c.shp").size(), 7u);
}

// The insertion links the two pieces of the 300 m contour in the layer
// itself.
TEST_F(ReliefMissionTest, InsertionLinksTheLayerInPlace)
{
    // Here the height is a number in the field E, unlike the text in AUX that makeContours writes.
    // The third line has another height and no partner.
    writeReliefLines(path("c.shp"), {{"LINESTRING (0 600,200 600)", 300}, {"LINESTRING (210 600,500 600)", 300},
                                        {"LINESTRING (0 0,500 0)", 100}});
    // The gap between the pieces is 10, within the LinkMaxDis of 20. LinkPecent is not given and
    // so is passed as 0, as the settings test above shows for this mission.
    const std::string inserting = "<Mission id=\"76\"><ParaIn><FilePath>c.shp</FilePath><Parameter>"
                                  "<FuzzyTopoTorlerence>0.001</FuzzyTopoTorlerence><IntersectionTopoTorlerence>1e-9"
                                  "</IntersectionTopoTorlerence><LinkMaxDis>20</LinkMaxDis><EleFieldName>E</EleFieldName>"
                                  "</Parameter></ParaIn></Mission>";
    ASSERT_TRUE(run(inserting, dir_)) << log();
    // Three lines went in and four come out: the link is added as a feature of its own beside the
    // two pieces. Merging the pieces into one line would have left two features.
    EXPECT_EQ(layerGeometries("c.shp").size(), 4u);
}

// Mission 69's settings: every threshold 0 unless given, the four handed to
// setExThres in their order.
TEST_F(ReliefMissionTest, LabelPointThresholds)
{
    // The thresholds stand in the order LimitArea, LimitDis, MinDisBtwnPts, GridLen, so GridLen
    // alone gives {0, 0, 0, 50}. The last case uses four different values, which makes any two
    // that were swapped show up.
    struct Case {
        const char* name;
        const char* parameter;
        std::vector<double> thresholds;
        int method;
    };
    for (const Case& c : {Case{"no Parameter", "", {0, 0, 0, 0}, 0},
             Case{"GridLen alone", "<Parameter><GridLen>50</GridLen></Parameter>", {0, 0, 0, 50}, 0},
             Case{"all four and a method",
                 "<Parameter><SelectMethod>3</SelectMethod><LimitArea>1</LimitArea><LimitDis>2</LimitDis>"
                 "<MinDisBtwnPts>3</MinDisBtwnPts><GridLen>4</GridLen></Parameter>",
                 {1, 2, 3, 4}, 3}}) {
        // The two inputs are told apart by their note attribute. p, q and o are mere names here,
        // as planning is all that happens and no layer is made.
        const ParsedMission parsed(std::string("<Mission id=\"69\"><ParaIn><FilePath note=\"PolygonDataStore\">p"
                                               "</FilePath><FilePath note=\"ReduceDataStore\">q</FilePath>")
            + c.parameter + "</ParaIn><ParaOut><FilePath>o</FilePath></ParaOut></Mission>");
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(69), parsed.mission(), dir_, plan)) << c.name;
        std::vector<double> thresholds;
        // The fallback of -1 differs from the expected default of 0. A threshold missing from the
        // plan reads as -1 and fails, where a fallback of 0 would hide it.
        for (const char* name : {"LimitArea", "LimitDis", "MinDisBtwnPts", "GridLen"})
            thresholds.push_back(plan.number(name, -1));
        EXPECT_EQ(thresholds, c.thresholds) << c.name;
        const SettingValue* method = reliefPlannedValue(plan, "setSelectMethod");
        ASSERT_NE(method, nullptr) << c.name;
        // Building the expected value from an int also requires the plan to hold an int; a double
        // 3.0 would not compare equal.
        EXPECT_TRUE(*method == SettingValue(c.method)) << c.name;
        // The elevation field is given in none of the cases. It must still be planned, with an
        // empty text, and not be left out.
        const SettingValue* field = reliefPlannedValue(plan, "setElevField");
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_TRUE(*field == SettingValue(std::string())) << c.name;
    }
}

// Mission 69 from its layers: a missing role fails naming it; a run writes
// a subset of the points into the first child of ParaOut.
TEST_F(ReliefMissionTest, LabelPointsFromTheirRoles)
{
    // Two points, at (50, 50) and (52, 52), fall in the polygon that starts at the origin with
    // size 100; the one at (300, 300) lies outside it.
    makeLayer("poly.shp", "", {{0, 0, "a", "", 100}});
    makeLayer("pts.shp", "", {{50, 50, "in"}, {52, 52, "near"}, {300, 300, "out"}});
    const std::string roles = "<FilePath note=\"PolygonDataStore\">poly.shp</FilePath>"
                              "<FilePath note=\"ReduceDataStore\">pts.shp</FilePath>";
    // Only the polygon role is left out here. The points are given with their note, so the log has
    // to name the role and not just a missing path.
    EXPECT_FALSE(run("<Mission id=\"69\"><ParaIn><FilePath note=\"ReduceDataStore\">pts.shp</FilePath></ParaIn>"
                     "<ParaOut><FilePath>o.shp</FilePath></ParaOut></Mission>",
        dir_));
    EXPECT_NE(log().find("PolygonDataStore"), std::string::npos) << log();
    // This must be checked before the next run, which writes to the same o.shp.
    EXPECT_FALSE(std::filesystem::exists(path("o.shp")));
    // ParaOut has two children here. Only the first is the output, and the second must not be
    // created.
    ASSERT_TRUE(run("<Mission id=\"69\"><ParaIn>" + roles
                        + "<Parameter><LimitDis>-1000</LimitDis><MinDisBtwnPts>10</MinDisBtwnPts></Parameter></ParaIn>"
                          "<ParaOut><FilePath>o.shp</FilePath><FilePath>unused.shp</FilePath></ParaOut></Mission>",
        dir_))
        << log();
    // The polygon keeps one of its two candidates.
    const std::vector<std::string> kept = features("o.shp");
    // The two candidates are about 2.8 apart (2 in x and 2 in y), less than the MinDisBtwnPts of
    // 10, so at most one of them can stay. Which one is left open.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0] == "in" || kept[0] == "near") << kept[0];
    EXPECT_FALSE(std::filesystem::exists(path("unused.shp")));
}

// Mission 77 without lakes copies each channel into the output of its
// position; a channel that does not open leaves its output unmade and the
// next channel still goes to the next output.
TEST_F(ReliefMissionTest, ChannelsCopiedByPositionWithoutLakes)
{
    // The inputs differ in name and in number of lines, so the features read back tell which
    // channel ended up in which output.
    makeLayer("c1.shp", "", {{0, 0, "one", "", 0, {{10, 0}}}});
    makeLayer("c3.shp", "", {{0, 0, "three", "", 0, {{10, 0}}}, {0, 5, "three", "", 0, {{10, 5}}}});
    // The outputs carry the tags FilePath, FilePath2 and FilePath3 while the inputs all use
    // FilePath: pairing goes by place in the list, not by tag. The mission as a whole succeeds
    // although its second input does not open.
    ASSERT_TRUE(run("<Mission id=\"77\"><ParaIn><FilePath>c1.shp</FilePath><FilePath>none.shp</FilePath>"
                    "<FilePath>c3.shp</FilePath></ParaIn><ParaOut><FilePath>o1.shp</FilePath>"
                    "<FilePath2>o2.shp</FilePath2><FilePath3>o3.shp</FilePath3></ParaOut></Mission>",
        dir_))
        << log();
    EXPECT_EQ(features("o1.shp"), (std::vector<std::string>{"one"}));
    // If the input that did not open were dropped from the count, c3 would have moved up into
    // o2.shp.
    EXPECT_FALSE(std::filesystem::exists(path("o2.shp")));
    EXPECT_EQ(features("o3.shp"), (std::vector<std::string>{"three", "three"}));
}

// With a lake the deletion runs: it needs Parameter, and keeps the channels
// outside the lake.
TEST_F(ReliefMissionTest, ChannelsCutAgainstLakes)
{
    // The lake starts at the origin with size 100. One channel, from (50, 50) to (60, 60), lies
    // wholly in it; the other, from (200, 0) to (300, 0), lies wholly beyond it. No channel
    // crosses the shore, so no line has to be split.
    makeLayer("lake.shp", "", {{0, 0, "lake", "", 100}});
    makeLayer("c.shp", "", {{50, 50, "inside", "", 0, {{60, 60}}}, {200, 0, "outside", "", 0, {{300, 0}}}});
    // Both runs share these inputs and differ only in Parameter, so the refusal of the first can
    // come from nothing else.
    const std::string layers = "<FilePath>c.shp</FilePath><Layers><FilePath>lake.shp</FilePath></Layers>";
    EXPECT_FALSE(run("<Mission id=\"77\"><ParaIn>" + layers
                         + "</ParaIn><ParaOut><FilePath>o.shp</FilePath></ParaOut></Mission>",
        dir_));
    EXPECT_NE(log().find("ParaIn/Parameter"), std::string::npos) << log();
    EXPECT_FALSE(std::filesystem::exists(path("o.shp")));
    ASSERT_TRUE(run("<Mission id=\"77\"><ParaIn>" + layers
                        + "<Parameter><OutsideLineString>true</OutsideLineString></Parameter></ParaIn>"
                          "<ParaOut><FilePath>o.shp</FilePath></ParaOut></Mission>",
        dir_))
        << log();
    // The inside channel disappears as a whole and the outside one keeps its attributes, since it
    // is still found by its name.
    EXPECT_EQ(features("o.shp"), (std::vector<std::string>{"outside"}));
}

// Mission 81's settings: degrees in exact radians, the four always-set
// values without Parameter and no other call, a restricting layer only the
// constraint.
TEST_F(ReliefMissionTest, SkeletonOptimizerPlan)
{
    // The attribute is matched with its case: "true" makes r.shp a constraint, while "True" does
    // not, and b.shp stays an ordinary source.
    const std::string layers = "<Layers><FilePath>a.shp</FilePath><FilePath restrict=\"true\">r.shp</FilePath>"
                               "<FilePath restrict=\"True\">b.shp</FilePath></Layers>";
    const std::string out = "<ParaOut><Layers><FilePath>o.shp</FilePath></Layers></ParaOut>";
    {
        const ParsedMission parsed("<Mission id=\"81\"><ParaIn>" + layers + "</ParaIn>" + out + "</Mission>");
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(81), parsed.mission(), dir_, plan));
        std::vector<std::string> setters;
        // Comparing the whole list of names checks number and order at once: a further call
        // planned without Parameter fails here, as does a changed sequence.
        for (const PlannedCall& call : plan.deferredCalls)
            setters.push_back(call.setter);
        EXPECT_EQ(setters, (std::vector<std::string>{"setIsOptimizeDelaunay", "setDelaunayTShapeLength",
                               "setDelaunayTShapeScale", "setDelaunayTShapeMode"}));
        EXPECT_TRUE(*reliefPlannedValue(plan, "setIsOptimizeDelaunay") == SettingValue(true));
        EXPECT_TRUE(*reliefPlannedValue(plan, "setDelaunayTShapeLength") == SettingValue(0.0));
        EXPECT_TRUE(*reliefPlannedValue(plan, "setDelaunayTShapeScale") == SettingValue(2.0));
        // The mode has to be held as an unsigned 64-bit value. A plain int 12 would be another
        // alternative and compare unequal.
        EXPECT_TRUE(*reliefPlannedValue(plan, "setDelaunayTShapeMode") == SettingValue(std::uint64_t{12}));
        // The sizes are asserted before the lists are indexed. With r.shp taken out, the sources
        // are a.shp and b.shp in document order, so b.shp is at index 1.
        ASSERT_EQ(plan.layers("source").size(), 2u);
        EXPECT_EQ(TaskRunner::layerElementText(plan.layers("source")[1].element), "b.shp");
        ASSERT_EQ(plan.layers("constraint").size(), 1u);
        EXPECT_EQ(TaskRunner::layerElementText(plan.layers("constraint")[0].element), "r.shp");
    }
    const ParsedMission parsed("<Mission id=\"81\"><ParaIn>" + layers
        + "<Parameter><TipAngle>45</TipAngle><ShearAngleEpsilon>180</ShearAngleEpsilon></Parameter></ParaIn>" + out
        + "</Mission>");
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(81), parsed.mission(), dir_, plan));
    // 45 degrees times pi / 180 is pi / 4, compared to within a few units in the last place. The
    // 180 degrees below must come out as exactly M_PI, with no rounding allowed. std::get throws
    // if the plan holds the angle as anything but a double.
    EXPECT_DOUBLE_EQ(std::get<double>(*reliefPlannedValue(plan, "setTipAngle")), M_PI / 4);
    EXPECT_EQ(std::get<double>(*reliefPlannedValue(plan, "setShearAngleEpsilon")), M_PI);
}

// Mission 81's outputs and its Delaunay layer are put in place after the
// run, under their own names, the Delaunay path resolved as a store path
// with either separator.
TEST_F(ReliefMissionTest, SkeletonOptimizerFinishesItsOutputs)
{
    makeLayer("p.shp", "", {{0, 0, "a", "", 100}, {300, 0, "b", "", 60}});
    // The doubled backslash is one in the mission text, so the path reads sub\tri, without an
    // extension. The test does not create the folder sub, yet the layer is expected at
    // sub/tri.shp.
    ASSERT_TRUE(run("<Mission id=\"81\"><ParaIn><Layers><FilePath>p.shp</FilePath></Layers><Parameter>"
                    "<DelaunayLayer>sub\\tri</DelaunayLayer></Parameter></ParaIn><ParaOut><Layers>"
                    "<FilePath>lines.shp</FilePath></Layers><Layers note=\"OptimizeSrsDataStores\">"
                    "<FilePath>optimized.shp</FilePath></Layers><Layers note=\"Other\"><FilePath>skipped.shp"
                    "</FilePath></Layers></ParaOut></Mission>",
        dir_))
        << log();
    EXPECT_FALSE(layerGeometries("lines.shp").empty());
    // The outputs are chosen by the note on Layers: the group without one takes the lines,
    // OptimizeSrsDataStores the second result. A note the mission does not know, such as Other, is
    // passed over without failing the run.
    EXPECT_TRUE(std::filesystem::exists(path("optimized.shp")));
    EXPECT_FALSE(std::filesystem::exists(path("skipped.shp")));
    EXPECT_FALSE(layerGeometries("sub/tri.shp").empty());
    // The walk is recursive because the Delaunay layer lies in a subfolder, where a temporary name
    // could be left behind too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("velstage"), std::string::npos) << name;
        EXPECT_EQ(name.find("thesamefilename"), std::string::npos) << name;
    }
    // The element is there but empty, so the refusal has to name the Layers inside it.
    EXPECT_FALSE(run("<Mission id=\"81\"><ParaIn/><ParaOut/></Mission>", dir_));
    EXPECT_NE(log().find("ParaIn/Layers"), std::string::npos) << log();
}

} // namespace
} // namespace MissionTest
