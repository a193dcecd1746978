/*
 * Runs the road network simplification on small hand-written line layers and compares the written
 * WKTs with results that can be worked out on paper. Layers are built from WKT text, handed to the
 * entry points as stores or as file paths, and read back in a normalised form so that plain string
 * comparison works. Three of the entry points are wrapped to share one signature, which lets the
 * same checks loop over them. Input and output lists are parallel: position i of one belongs to
 * position i of the other, and restrict indices and layer flags count in the same order. LastError
 * is cleared before a call whose error state is checked, so that what it holds afterwards comes
 * from that call.
 */
#include "../OperatorTestSupport.h"

#include <CartoOps/roadnet/RoadSimplify.h>

#include <Geometries/GeometryFactory.h>

#include <filesystem>
#include <functional>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RoadSimplify;

// Adds two layer builders to the shared fixture. namedLayerOf hands back an open store to work on,
// while shapefileOf closes its store and hands back just the path, which is what the path forms of
// the operators take.
class RoadSimplifyTest : public TopoOpsTest {
protected:
    // A line layer whose NAME holds the text of each feature.
    DataStore* namedLayerOf(const char* name, Geometries::GeometryType type,
                            const std::vector<std::pair<std::string, std::string>>& features)
    {
        // The schema object is freed on return, so the features below are built on the schema that
        // the store itself reports.
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr);
        // EXPECT_NE records a failure but carries on, and the ASSERT macros cannot be used in a
        // function that returns a value. The explicit test keeps a null store from being
        // dereferenced.
        if (store == nullptr)
            return nullptr;
        for (const auto& entry : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            // Index 1 is CODE and index 2 is NAME. CODE is the same 0 for each feature because
            // only the text matters to the callers.
            feature.AddAttribute(1, Variant(0));
            feature.AddAttribute(2, Variant(entry.second.c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(entry.first.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        // Puts the reading back to the first feature, so that the caller does not depend on where
        // the inserts left it.
        store->ResetReading();
        return store;
    }

    // A line shapefile of the WKTs (CODE = position), released again.
    std::string shapefileOf(const std::string& name, const std::vector<std::string>& wkts)
    {
        // Same two attributes as in namedLayerOf, but here CODE tells the features apart and NAME
        // is a constant filler.
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, true, false);
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return path;
        // Counts from 0 in step with the WKT list: the third text gets CODE 2.
        int code = 0;
        for (const std::string& text : wkts) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(code++));
            feature.AddAttribute(2, Variant("n"));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        // The store is released before the path is returned, so the operators open a finished file
        // by name and no handle from here is still on it.
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        return path;
    }
};

// Three meshes side by side (a ladder of 300 by 100) and, apart, one road
// of three parts.
const std::vector<std::string> kRsLadder = {
    "LINESTRING(0 0,100 0,200 0,300 0)", "LINESTRING(300 0,300 100)", "LINESTRING(300 100,200 100,100 100,0 100)",
    "LINESTRING(0 100,0 0)", "MULTILINESTRING((400 0,500 0),(400 50,500 50),(400 100,500 100))"};
// The rungs at x 100 and x 200 cut the 300 by 100 ring into three meshes of 100 by 100; the
// ladder's long sides have vertices at those places. They sit in a layer of their own so that a
// test can name them as the restrict layer.
const std::vector<std::string> kRsRungs = {"LINESTRING(100 0,100 100)", "LINESTRING(200 0,200 100)"};

using RsListCall = std::function<bool(RoadSimplify::StoreList&, RoadSimplify::StoreList&, const std::vector<int>&,
                                      const char*)>;

// One simplification entry point reduced to what the tests vary: the two lists, the restrict
// indices and the topology path. The result expected for the lone three-part road travels with it,
// so the loops need no case per family.
struct RsFamily {
    const char* name;
    // Returns the success flag of the wrapped call unchanged; the reason for a failure is read
    // from LastError.
    RsListCall call;
    // How many parts of the three-part road the family keeps apart from
    // the meshes (count and percent delete single arcs too).
    std::size_t partsKept;
};

// Builds the table of the three families. All share the same trailing numbers, and count and
// percent add their own amount, 1 and 0.5. Of the three lone parts, similarity keeps 3, a count of
// 1 keeps 2, and a percentage of 0.5 keeps none. Changing an amount here means working out
// partsKept again.
std::vector<RsFamily> rsFamilies()
{
    return {
        {"similarity",
         [](RoadSimplify::StoreList& in, RoadSimplify::StoreList& out, const std::vector<int>& restrict,
            const char* path) {
             return RoadSimplify::roadNetworkSimplifyByTopoSimilar(in, out, restrict, path, 0.001, 1e9, 1e9, true);
         },
         3},
        {"count",
         [](RoadSimplify::StoreList& in, RoadSimplify::StoreList& out, const std::vector<int>& restrict,
            const char* path) {
             return RoadSimplify::roadNetworkSimplifyByCount(in, out, 1, restrict, path, 0.001, 1e9, 1e9, true);
         },
         2},
        {"percent",
         [](RoadSimplify::StoreList& in, RoadSimplify::StoreList& out, const std::vector<int>& restrict,
            const char* path) {
             return RoadSimplify::roadNetworkSimplifyByPercent(in, out, 0.5, restrict, path, 0.001, 1e9, 1e9, true);
         },
         0},
    };
}

// Over the three families: a restrict layer keeps all its arcs and is not
// written, its output left as given; the three-part road gives one copy of
// its feature per part; the meshes of the other layer are thinned.
TEST_F(RoadSimplifyTest, RestrictLayersShapeTheMeshesAndAreNotWritten)
{
    // Numbers the turns of the loop so that layer names do not repeat within the test: rsLadder0,
    // rsLadder1, rsLadder2.
    int n = 0;
    for (const RsFamily& family : rsFamilies()) {
        const std::string tag = std::to_string(n++);
        DataStore* ladder = layerOf(("rsLadder" + tag).c_str(), Geometries::GeometryType_LineString, kRsLadder);
        DataStore* rungs = layerOf(("rsRungs" + tag).c_str(), Geometries::GeometryType_LineString, kRsRungs);
        DataStore* ladderOut = resultLayer(("rsLadderOut" + tag).c_str(), Geometries::GeometryType_LineString);
        // The restrict layer's output starts with a line of its own, away from the network at y
        // -50. An output that was written to and one that was emptied would both show up in the
        // comparison further down.
        DataStore* rungsOut = layerOf(("rsRungsOut" + tag).c_str(), Geometries::GeometryType_LineString,
                                      {"LINESTRING(0 -50,10 -50)"});
        // Read from the first feature wherever the reading stood.
        Feature::DestroyFeature(ladder->GetNextFeature());
        RoadSimplify::StoreList in;
        // The order counts: the ladder takes index 0 and the rungs index 1, so the restrict list
        // {1} in the call means the rungs. The outputs are pushed in the same order.
        in.push_back(ladder);
        in.push_back(rungs);
        RoadSimplify::StoreList out;
        out.push_back(ladderOut);
        out.push_back(rungsOut);
        LastError::clear();
        ASSERT_TRUE(family.call(in, out, {1}, "")) << family.name << ": " << LastError::text();
        EXPECT_EQ(wktsOf(rungsOut), normalised({"LINESTRING(0 -50,10 -50)"})) << family.name;
        // Read once and used for two checks, the copies of the lone road and the total number of
        // lines.
        const std::vector<std::string> written = wktsOf(ladderOut);
        // Sums the occurrences of the three parts instead of just looking them up, so a part
        // written twice would push the sum over partsKept. For similarity the sum is 1 + 1 + 1 =
        // 3.
        std::size_t parts = 0;
        for (const std::string& line : normalised({"LINESTRING(400 0,500 0)", "LINESTRING(400 50,500 50)",
                                                   "LINESTRING(400 100,500 100)"}))
            parts += static_cast<std::size_t>(std::count(written.begin(), written.end(), line));
        EXPECT_EQ(parts, family.partsKept) << family.name << ": one copy per surviving part";
        EXPECT_LT(written.size(), 4u + 3u + 2u) << family.name << ": the meshes are thinned";
    }
}

// A saved topology is thinned instead of the inputs: a feature added after
// it was saved is never read, the features whose ids survive are written.
// A topology that cannot be read is a failure, not an empty success.
TEST_F(RoadSimplifyTest, ASavedTopologyServesInsteadOfTheInputs)
{
    DataStore* roads = layerOf("rsSaved", Geometries::GeometryType_LineString,
                               std::vector<std::string>{"LINESTRING(0 0,100 0)", "LINESTRING(0 50,100 50)"});
    // The topology is addressed by a file path and a name joined with a semicolon. The same text
    // is used to save it and, as the path argument, to read it back.
    const std::string connection = m_folder + "/rsSavedTopo.sqlite;saved";
    ASSERT_TRUE(saveTopology({roads}, connection)) << LastError::text();
    // This line at y 500 gets into the road layer but not into the topology, which is already
    // saved. If it turned up in an output, the operator would have read the input layer.
    Feature added(-1, "", roads->GetFeatureSchema());
    added.AddAttribute(1, Variant(9));
    added.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT("LINESTRING(0 500,100 500)"), true);
    roads->SetUpdateSpatialIndex(false);
    ASSERT_GE(roads->InsertFeature(&added), 0);
    roads->SetUpdateSpatialIndex(true);
    // The insert may have moved the reading, and the same road store serves as input for each
    // family in the loop.
    roads->ResetReading();
    for (const RsFamily& family : rsFamilies()) {
        DataStore* out = resultLayer(("rsSavedOut" + std::string(family.name)).c_str(),
                                     Geometries::GeometryType_LineString);
        RoadSimplify::StoreList in;
        in.push_back(roads);
        RoadSimplify::StoreList outs;
        outs.push_back(out);
        ASSERT_TRUE(family.call(in, outs, {}, connection.c_str())) << family.name << ": " << LastError::text();
        // Two lines are expected although the input layer now holds three.
        EXPECT_EQ(wktsOf(out), normalised({"LINESTRING(0 0,100 0)", "LINESTRING(0 50,100 50)"})) << family.name;
        DataStore* none = resultLayer(("rsSavedNone" + std::string(family.name)).c_str(),
                                      Geometries::GeometryType_LineString);
        RoadSimplify::StoreList noneOut;
        noneOut.push_back(none);
        // The name differs from the saved one in its case alone, so the call has to take the path
        // exactly as it was written for this to fail.
        const std::string missing = m_folder + "/RSSAVEDTOPO.sqlite;saved";
        LastError::clear();
        EXPECT_FALSE(family.call(in, noneOut, {}, missing.c_str())) << family.name << ": the path as given";
        EXPECT_TRUE(LastError::has());
        // A failed call must leave its output as empty as it was, besides returning false and
        // setting an error.
        EXPECT_TRUE(wktsOf(none).empty());
    }
}

// Path forms: a failing second pair leaves no output and no staged file;
// a successful run puts every output in place, the restrict layer's never.
TEST_F(RoadSimplifyTest, PathFormsPutAllOutputsInPlaceOrNone)
{
    // Path forms work on files, so the test needs the shapefile provider; the store-based tests
    // above do without it.
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    const std::string ladder = shapefileOf("rsPathLadder", kRsLadder);
    const std::string rungs = shapefileOf("rsPathRungs", kRsRungs);
    const std::string out0 = m_folder + "/rsPathOut0.shp";
    const std::string out1 = m_folder + "/rsPathOut1.shp";
    // Never created. It stands second in the list, so the first pair is a good one and could be
    // finished before the failure shows.
    const std::string missing = m_folder + "/rsPathMissing.shp";
    LastError::clear();
    EXPECT_FALSE(RoadSimplify::roadNetworkSimplifyByCount(RoadSimplify::PathList{ladder.c_str(), missing.c_str()},
                                                          RoadSimplify::PathList{out0.c_str(), out1.c_str()}, 1, {},
                                                          "", 0.001, 1e9, 1e9, true));
    EXPECT_TRUE(LastError::has());
    // The first output must not appear even though its own input was fine: the outputs go in place
    // together or not at all. Files with the prefix velstage_ are the staged ones, and none may be
    // left over.
    EXPECT_FALSE(std::filesystem::exists(out0));
    EXPECT_TRUE(filesStartingWith(m_folder, "velstage_").empty());

    // Uses the same output paths as the failed run, which therefore must not have blocked them.
    // The rungs are now the restrict layer at index 1.
    ASSERT_TRUE(RoadSimplify::roadNetworkSimplifyByCount(RoadSimplify::PathList{ladder.c_str(), rungs.c_str()},
                                                         RoadSimplify::PathList{out0.c_str(), out1.c_str()}, 1, {1},
                                                         "", 0.001, 1e9, 1e9, true))
        << LastError::text();
    EXPECT_GT(ogrFeatureCount(out0), 0);
    EXPECT_FALSE(std::filesystem::exists(out1)) << "a restrict layer's output is never put in place";
    EXPECT_TRUE(filesStartingWith(m_folder, "velstage_").empty());
    // Every store was released: the inputs can be removed and made again.
    EXPECT_TRUE(std::filesystem::remove(ladder));
}

// District texts: six numbers make a district (switches then tolerances);
// five parts, an empty middle part or a non-number make none.
TEST_F(RoadSimplifyTest, DistrictTextsOfSixNumbersMakeDistricts)
{
    // One square serves all five rows, so whether a row becomes a district depends on its text
    // alone.
    const char* square = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
    DataStore* districts = namedLayerOf("rsDistrictTexts", Geometries::GeometryType_Polygon,
                                        {{square, "1,0,1,50,0,200"},
                                         {square, "1,0,1,50,0"},
                                         {square, "1,0,,50,0,200"},
                                         {square, "1,0,x,50,0,200"},
                                         {square, "0,1,0,2.5,7,9"}});
    Geometries::GeoVectorT<Geometries::Geometry*> geometries;
    RoadSimplify::DistrictTolerances tolerances;
    RoadSimplify::DistrictSwitches switches;
    // Fills three parallel lists: entry i of the geometries, the tolerances and the switches
    // describes the same district.
    RoadSimplify::readDistricts(districts, "NAME", geometries, tolerances, switches);
    ASSERT_EQ(geometries.size(), 2u);
    ASSERT_EQ(tolerances.size(), 2u);
    // The text 1,0,1,50,0,200 splits into the switches 1,0,1 and the tolerances 50,0,200.
    EXPECT_EQ(std::vector<double>(tolerances[0].begin(), tolerances[0].end()), (std::vector<double>{50, 0, 200}));
    EXPECT_EQ(std::vector<char>(switches[0].begin(), switches[0].end()), (std::vector<char>{1, 0, 1}));
    // Entry 1 comes from the fifth row. The three refused rows in between leave no gap, so a
    // position in these lists is not a row number.
    EXPECT_EQ(std::vector<double>(tolerances[1].begin(), tolerances[1].end()), (std::vector<double>{2.5, 7, 9}));
    // The geometries belong to the caller. The list holds plain pointers, so they are destroyed
    // before it is cleared.
    for (Geometries::Geometry*& geometry : geometries)
        Geometries::GeometryFactory::destoryGeometry(geometry);
    geometries.clear();
    // A field that the layer lacks gives no district, whatever the rows hold. The tolerances and
    // switches still carry their earlier entries here, which is why just the geometries are
    // checked.
    RoadSimplify::readDistricts(districts, "MISSING", geometries, tolerances, switches);
    EXPECT_TRUE(geometries.empty());
}

// The district run: a district that meets no arc of a partitioned layer
// (here only arcs of a layer flagged 2) loses its entries, the defaults
// come last; the flag-2 layer is written, the flag-0 layer is not; short
// isolated parts go, leaving one copy per surviving part.
TEST_F(RoadSimplifyTest, DistrictsWithoutArcsLoseTheirEntriesAndTheDefaultsComeLast)
{
    // The first feature has parts of length 100, 100 and 2, so one part can go while its siblings
    // stay. The line at y 300 has a district of its own, and the one at y 900 lies in none and
    // falls to the defaults.
    DataStore* roads = layerOf("rsNewRoads", Geometries::GeometryType_LineString,
                               std::vector<std::string>{"MULTILINESTRING((0 0,100 0),(0 10,100 10),(0 20,2 20))", "LINESTRING(0 300,100 300)",
                                                        "LINESTRING(0 900,100 900)"});
    DataStore* flagged = layerOf("rsNewTwo", Geometries::GeometryType_LineString, {"LINESTRING(500 0,600 0)"});
    // With length 1 and flag 0 this line is shorter than any tolerance used here, but its layer
    // takes no part in the output.
    DataStore* kept = layerOf("rsNewZero", Geometries::GeometryType_LineString, {"LINESTRING(0 700,1 700)"});
    DataStore* roadsOut = resultLayer("rsNewRoadsOut", Geometries::GeometryType_LineString);
    DataStore* flaggedOut = resultLayer("rsNewTwoOut", Geometries::GeometryType_LineString);
    DataStore* keptOut = resultLayer("rsNewZeroOut", Geometries::GeometryType_LineString);
    RoadSimplify::StoreList in;
    RoadSimplify::StoreList out;
    for (DataStore* store : {roads, flagged, kept})
        in.push_back(store);
    for (DataStore* store : {roadsOut, flaggedOut, keptOut})
        out.push_back(store);
    // One flag per input, by position: 1 for the roads, 2 for the flagged layer, 0 for the kept
    // one.
    Algorithm::AlgorithmVectorT<int> flags;
    for (int flag : {1, 2, 0})
        flags.push_back(flag);
    // Tolerances and switches pair up by index. Just the middle one is switched on, with 5 as its
    // default tolerance.
    RoadSimplify::Tolerances defaults;
    RoadSimplify::Switches defaultSwitches;
    for (double value : {0.0, 5.0, 0.0})
        defaults.push_back(value);
    for (char value : {0, 1, 0})
        defaultSwitches.push_back(value);
    Geometries::GeoVectorT<Geometries::Geometry*> districts;
    RoadSimplify::DistrictTolerances tolerances;
    RoadSimplify::DistrictSwitches switches;
    // The first area surrounds the three-part road, the second the line of the flag-2 layer alone,
    // and the third the line at y 300.
    const char* areas[] = {"POLYGON((-10 -10,110 -10,110 30,-10 30,-10 -10))",
                           "POLYGON((450 -10,650 -10,650 10,450 10,450 -10))",
                           "POLYGON((-10 290,110 290,110 310,-10 310,-10 290))"};
    // Gives the districts the middle tolerances 10, 11 and 12. The values differ so that the
    // entries left after the run show which district was dropped.
    for (int d = 0; d < 3; ++d) {
        districts.push_back(GeosBridge::GeometryAlgo::geometryFromWKT(areas[d]));
        RoadSimplify::Tolerances values;
        RoadSimplify::Switches on;
        for (double value : {0.0, 10.0 + d, 0.0})
            values.push_back(value);
        for (char value : {0, 1, 0})
            on.push_back(value);
        tolerances.push_back(values);
        switches.push_back(on);
    }
    // The tolerance and switch lists are changed by the call, which is why they are read again
    // afterwards.
    ASSERT_TRUE(RoadSimplify::roadNetworkSimplifyNew(in, out, flags, defaults, defaultSwitches, districts, tolerances,
                                                     switches, "", 0.001, 0.0, true))
        << LastError::text();
    // Three entries went in, one is dropped and the defaults are added, which makes three again.
    // The size alone proves nothing, so the values are checked: 10 and 12 stay, 11 is gone, 5 is
    // last.
    ASSERT_EQ(tolerances.size(), 3u);
    EXPECT_EQ(tolerances[0][1], 10.0);
    EXPECT_EQ(tolerances[1][1], 12.0);
    EXPECT_EQ(tolerances[2][1], 5.0) << "the defaults come last";
    EXPECT_EQ(switches.size(), 3u);
    // The part of length 2 is below its district's 10. The lines of length 100 are above 10, 12
    // and the default 5.
    EXPECT_EQ(wktsOf(roadsOut), normalised({"LINESTRING(0 0,100 0)", "LINESTRING(0 10,100 10)",
                                             "LINESTRING(0 300,100 300)", "LINESTRING(0 900,100 900)"}))
        << "the short part goes, the two others are copies of their feature";
    EXPECT_EQ(wktsOf(flaggedOut).size(), 1u);
    EXPECT_TRUE(wktsOf(keptOut).empty());
    // The test made these geometries and still owns them after the call, including the one whose
    // entries were dropped.
    for (Geometries::Geometry*& geometry : districts)
        Geometries::GeometryFactory::destoryGeometry(geometry);
}

} // namespace
} // namespace CartoOperatorTests

namespace CartoOperatorTests {
namespace {

// One store: a polygon makes no arc and is not written, an attribute index
// outside the field list is no fault, and an output that refuses the
// roads fails the run with the reason kept.
TEST_F(RoadSimplifyTest, OnlyLinesMakeArcsAndARefusedOutputFails)
{
    // The open geometry type lets one layer hold both a line and a polygon. The polygon starts at
    // y 10, clear of the line.
    DataStore* mixed = layerOf("rsMixed", Geometries::GeometryType_Unknow,
                               std::vector<std::string>{"LINESTRING(0 0,100 0)",
                                                        "POLYGON((0 10,10 10,10 20,0 20,0 10))"});
    DataStore* out = resultLayer("rsMixedOut", Geometries::GeometryType_Unknow);
    LastError::clear();
    ASSERT_TRUE(RoadSimplify::roadNetworkSimplifyByCount(mixed, out, 99, 1, {}, "", 0.001, 1e9, 1e9, true))
        << LastError::text();
    EXPECT_EQ(wktsOf(out), normalised({"LINESTRING(0 0,100 0)"}));
    // A plain return, not a skip: the checks above have already run and should count as passed
    // where shapefiles are not built.
    if (!m_haveShapefiles)
        return;
    // The input is an ordinary line like the one that was just written without trouble, so the
    // output is what makes this run fail.
    DataStore* lines = layerOf("rsRefusedIn", Geometries::GeometryType_LineString,
                               std::vector<std::string>{"LINESTRING(0 0,100 0)"});
    RefusingResult refusing = refusingResult("rsRefusing");
    ASSERT_NE(refusing.store, nullptr);
    LastError::clear();
    EXPECT_FALSE(RoadSimplify::roadNetworkSimplifyByCount(lines, refusing.store, 1, 1, {}, "", 0.001, 1e9, 1e9, true));
    EXPECT_TRUE(LastError::has());
    // Failing is not enough: the refused output must also be left as it was before the call.
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace CartoOperatorTests
