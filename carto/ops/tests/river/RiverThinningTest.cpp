/*
 * Runs the river thinning on a small network in which each feature but the river falls to one rule
 * at a chosen length, and compares the CODE values that survive with the expected set. The same
 * rules are reached through several forms of one call: lists of stores with a region layer or with
 * region geometries, a single pair of stores, and file paths. Regions carry their own switches and
 * thresholds as a text in NAME, and arcs outside them follow the defaults. Other tests check that
 * refused input leaves the output empty or absent, and that a run that deletes nothing gives the
 * source geometries back.
 */
#include "RiverOpsTestSupport.h"
#include "../../src/support/StoreHelpers.h"

#include <CartoOps/river/RiverSimplify.h>

#include <Geometries/Geometry.h>

#include <set>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RiverSimplify;

// A river (1) with a dangle of 10 (2) and one of 50 (5), a lone line of 5
// (3) and an island of perimeter 40 (4).
// A river (1) with a dangle of 10 (2) and one of 50 (5) far from its
// ends, a lone line of 5 (3) and an island of perimeter 40 (4).
const std::vector<RiverOpsFeature> kThinningNetwork = {
    {"LINESTRING(0 0,1000 0)", 1, "river"},
    {"LINESTRING(500 0,500 10)", 2, "short dangle"},
    {"LINESTRING(2000 0,2005 0)", 3, "lone"},
    {"LINESTRING(3000 0,3010 0,3010 10,3000 10,3000 0)", 4, "island"},
    {"LINESTRING(700 0,700 50)", 5, "long dangle"},
};

// Holds the whole of the lone line, x from 2000 to 2005, and touches nothing else in the network.
const char* const kAroundLone = "POLYGON((1990 -10,2020 -10,2020 10,1990 10,1990 -10))";
// Starts at y = 5, so it covers just the upper half of the short dangle and keeps clear of the
// river at y = 0. A region thus governs an arc it meets, without having to contain it.
const char* const kAroundDangle = "POLYGON((490 5,510 5,510 20,490 20,490 5))";
const char* const kNowhere = "POLYGON((9000 9000,9010 9000,9010 9010,9000 9010,9000 9000))";
const char* const kEverything = "POLYGON((-10 -10,4000 -10,4000 100,-10 100,-10 -10))";

// The CODE values of the store (a shapefile holds them as reals).
std::set<int> codesOf(DataStore* store)
{
    std::set<int> codes;
    const int key = store->GetFeatureSchema()->GetFieldIndex("CODE");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // Going through text and a real number reads both kinds of store: an integer 4 and a real
        // 4.0 both become 4.
        if (feature->Attributemap().find(key))
            codes.insert(static_cast<int>(std::stod(Vel::CartoKernel::variantToText(feature->Attributemap().at(key)))));
        Feature::DestroyFeature(feature);
    }
    // Leaves the store at its first feature for whoever reads it next.
    store->ResetReading();
    return codes;
}

class RiverThinningTest : public RiverOpsTest {};

TEST_F(RiverThinningTest, RulesRunPerRegionWithTheDefaultsForTheRest)
{
    // The text holds six numbers, three switches and then three thresholds, each in the order
    // dangles, lone lines, islands. It is stored in the NAME field, which the call is told to
    // read.
    struct Region {
        const char* polygon;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Region> regions;
        std::vector<unsigned char> switches;
        std::vector<double> thresholds;
        std::set<int> kept;
    };
    // Under these limits the dangle of 10, the lone line of 5 and the island of perimeter 40 fall,
    // while the dangle of 50 is over its limit of 20. That leaves 1 and 5 wherever all three rules
    // are on.
    const std::vector<double> usual = {20, 20, 50};
    // A switch of 2 depends on the regions: without a usable region it counts as off, with one it
    // counts as on for the arcs outside. That is why the text of seven pieces keeps everything,
    // while the valid region around the lone line loses 2 and 4 elsewhere. The last case raises
    // the dangle limit to 60, so the dangle of 50 goes as well.
    const Case cases[] = {
        {"no regions, switches off", {}, {0, 0, 0}, usual, {1, 2, 3, 4, 5}},
        {"no regions, switches on", {}, {1, 1, 1}, usual, {1, 5}},
        {"no regions, a switch of 2 is off", {}, {2, 2, 2}, usual, {1, 2, 3, 4, 5}},
        {"thresholds of 0 delete nothing", {}, {1, 1, 1}, {0, 0, 0}, {1, 2, 3, 4, 5}},
        {"a text of five pieces is no region", {{kAroundLone, "0,0,0,20,20"}}, {1, 1, 1}, usual, {1, 5}},
        {"a text of seven pieces is no region", {{kAroundLone, "0,0,0,20,20,50,1"}}, {2, 2, 2}, usual,
         {1, 2, 3, 4, 5}},
        {"a region with its switches off keeps its lone line, the rest reads 2 as on",
         {{kAroundLone, "0,0,0,20,20,50"}}, {2, 2, 2}, usual, {1, 3, 5}},
        {"a region's own thresholds", {{kAroundDangle, "1,0,0,5,0,0"}}, {0, 0, 0}, usual, {1, 2, 3, 4, 5}},
        {"a region's own thresholds reach its dangle", {{kAroundDangle, "1,0,0,11,0,0"}}, {0, 0, 0}, usual,
         {1, 3, 4, 5}},
        {"a region no arc meets is dropped", {{kNowhere, "1,1,1,1000,1000,1000"}}, {0, 0, 0}, usual,
         {1, 2, 3, 4, 5}},
        {"a region over everything", {{kEverything, "1,1,1,60,20,50"}}, {0, 0, 0}, usual, {1}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // All cases run inside one test, so the number keeps their layer names apart.
        const std::string tag = std::to_string(n++);
        DataStore* rivers = namedLayer(("rtRivers" + tag).c_str(), Geometries::GeometryType_LineString,
                                       kThinningNetwork);
        std::vector<RiverOpsFeature> regionFeatures;
        for (const Region& region : c.regions)
            regionFeatures.push_back({region.polygon, 0, region.text});
        // A case without regions still passes a region layer, one with no features in it. The null
        // layer is used in the tests further down.
        DataStore* regions = namedLayer(("rtRegions" + tag).c_str(), Geometries::GeometryType_Polygon,
                                        regionFeatures);
        DataStore* output = resultLayer(("rtOut" + tag).c_str(), Geometries::GeometryType_LineString);
        RiverSimplify::StoreList inputs;
        inputs.push_back(rivers);
        RiverSimplify::StoreList outputs;
        outputs.push_back(output);
        RiverSimplify::Thresholds thresholds;
        for (double value : c.thresholds)
            thresholds.push_back(value);
        RiverSimplify::Switches switches;
        for (unsigned char value : c.switches)
            switches.push_back(value);
        // Cleared for each case, so that a reason printed below belongs to this run and not to an
        // earlier one.
        LastError::clear();
        ASSERT_TRUE(RiverSimplify::simpleRiverSimplify(inputs, outputs, thresholds, switches, regions, "NAME", 0.0))
            << c.what << ": " << LastError::text();
        EXPECT_EQ(codesOf(output), c.kept) << c.what;
        // The single-layer form takes no regions, so it can be compared only where the case has
        // none. Its switches are plain char, hence the second pair of lists.
        if (c.regions.empty()) {
            // The single-layer form thins as the defaults do.
            DataStore* single = resultLayer(("rtSingle" + tag).c_str(), Geometries::GeometryType_LineString);
            StoreCoreVectorT<double> singleThresholds;
            for (double value : c.thresholds)
                singleThresholds.push_back(value);
            StoreCoreVectorT<char> singleSwitches;
            for (unsigned char value : c.switches)
                singleSwitches.push_back(static_cast<char>(value));
            ASSERT_TRUE(RiverSimplify::simpleRiverSimplify(rivers, single, 0.0, singleThresholds, singleSwitches))
                << c.what << ": " << LastError::text();
            EXPECT_EQ(codesOf(single), c.kept) << c.what << " (one layer)";
        }
    }
}

#ifdef VEL_TEST_HAVE_GEOS
// Nothing deleted: every feature rebuilt from its arcs is the source
// geometry again, the river split by its dangles included, and a feature
// continuing the river (6) through a pseudo node stays a feature of its own.
TEST_F(RiverThinningTest, NothingDeletedRebuildsEveryFeatureAsItsSource)
{
    std::vector<RiverOpsFeature> network = kThinningNetwork;
    // Starts where the river ends, at (1000 0), so just two lines meet there. Were they joined
    // across that node, one feature would be missing from the count at the end.
    network.push_back({"LINESTRING(1000 0,1100 0)", 6, "river"});
    DataStore* rivers = namedLayer("rtSame", Geometries::GeometryType_LineString, network);
    DataStore* output = resultLayer("rtSameOut", Geometries::GeometryType_LineString);
    RiverSimplify::StoreList inputs;
    inputs.push_back(rivers);
    RiverSimplify::StoreList outputs;
    outputs.push_back(output);
    RiverSimplify::Thresholds thresholds;
    RiverSimplify::Switches switches;
    // The limit of 100 is above both dangles, the lone line and the island, so it is the switches
    // of 0 alone that keep them.
    for (int i = 0; i < 3; ++i) {
        thresholds.push_back(100);
        switches.push_back(0);
    }
    ASSERT_TRUE(RiverSimplify::simpleRiverSimplify(inputs, outputs, thresholds, switches, nullptr, nullptr, 0.0))
        << LastError::text();
    TopoOpsGeos geos;
    std::map<int, GEOSGeometry*> sources;
    for (const RiverOpsFeature& feature : network) {
        sources[feature.code] = GEOSWKTReader_read_r(geos.handle, geos.reader, feature.wkt.c_str());
        // The list takes over the geometry, while the map only points to it for the comparison
        // below.
        geos.owned.push_back(sources[feature.code]);
    }
    std::size_t written = 0;
    output->ResetReading();
    while (Feature* feature = output->GetNextFeature()) {
        const int code = feature->Attributemap().at(output->GetFeatureSchema()->GetFieldIndex("CODE")).toInt32();
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
        GEOSGeometry* rebuilt = GEOSWKTReader_read_r(geos.handle, geos.reader, text);
        geos.owned.push_back(rebuilt);
        GeosBridge::GeometryAlgo::freeBuffer(text);
        // GEOS compares the shapes, not the vertex lists. The river may therefore come back with
        // extra vertices at (500 0) and (700 0), where its dangles split it, and still be equal.
        // An error answers 2 and fails.
        EXPECT_EQ(GEOSEquals_r(geos.handle, rebuilt, sources[code]), 1) << code;
        ++written;
        Feature::DestroyFeature(feature);
    }
    // The loop checks what was written; the count catches a feature that was left out or written
    // twice.
    EXPECT_EQ(written, network.size());
}
#endif

// A region meeting arcs of the first layer only leaves the second layer's
// dangles, outside it, to the defaults.
TEST_F(RiverThinningTest, ARegionsRulesReachOnlyItsOwnArcsInEveryLayer)
{
    DataStore* first = namedLayer("rtFirst", Geometries::GeometryType_LineString, kThinningNetwork);
    // The second dangle is also 10 long, under the region's limit of 11, so it would vanish if the
    // region's rules reached beyond the arcs the region meets.
    DataStore* second = namedLayer("rtSecond", Geometries::GeometryType_LineString,
                                   {{"LINESTRING(0 500,1000 500)", 11, "other river"},
                                    {"LINESTRING(500 500,500 510)", 12, "other dangle"}});
    DataStore* regions = namedLayer("rtFirstRegion", Geometries::GeometryType_Polygon,
                                    {{kAroundDangle, 0, "1,0,0,11,0,0"}});
    RiverSimplify::StoreList inputs;
    inputs.push_back(first);
    inputs.push_back(second);
    RiverSimplify::StoreList outputs;
    // Outputs pair with inputs by position: the first layer's result first, the second's after it.
    outputs.push_back(resultLayer("rtFirstOut", Geometries::GeometryType_LineString));
    outputs.push_back(resultLayer("rtSecondOut", Geometries::GeometryType_LineString));
    RiverSimplify::Thresholds thresholds;
    RiverSimplify::Switches off;
    for (int i = 0; i < 3; ++i) {
        thresholds.push_back(20);
        off.push_back(0);
    }
    ASSERT_TRUE(RiverSimplify::simpleRiverSimplify(inputs, outputs, thresholds, off, regions, "NAME", 0.0))
        << LastError::text();
    // The default switches are off, so 3 and 4 stay, and the region takes the dangle of 10 alone.
    // The parentheses keep the macro from splitting the set at its commas.
    EXPECT_EQ(codesOf(outputs[0]), (std::set<int>{1, 3, 4, 5}));
    EXPECT_EQ(codesOf(outputs[1]), (std::set<int>{11, 12}));
}

// Lists too short, region lists of other lengths, unpaired layers and a
// rebuild that fails: false with the reason.
TEST_F(RiverThinningTest, ShortListsAndFailedRebuildsAnswerFalse)
{
    DataStore* rivers = namedLayer("rtBad", Geometries::GeometryType_LineString, kThinningNetwork);
    DataStore* output = resultLayer("rtBadOut", Geometries::GeometryType_LineString);
    RiverSimplify::StoreList inputs;
    inputs.push_back(rivers);
    RiverSimplify::StoreList outputs;
    outputs.push_back(output);
    RiverSimplify::Thresholds three;
    RiverSimplify::Switches on;
    RiverSimplify::Thresholds two;
    for (int i = 0; i < 3; ++i) {
        three.push_back(20);
        on.push_back(1);
        if (i < 2)
            two.push_back(20);
    }
    // Cleared before a refused call, so the reason found afterwards must come from that call.
    LastError::clear();
    EXPECT_FALSE(RiverSimplify::simpleRiverSimplify(inputs, outputs, two, on, nullptr, nullptr, 0.0));
    EXPECT_TRUE(LastError::has());

    RiverSimplify::Regions regions;
    GeometryPtr polygon = wkt(kAroundLone);
    // The list holds plain pointers, so the geometry's owner has to outlive the calls that use it.
    regions.push_back(polygon.get());
    RiverSimplify::RegionThresholds regionThresholds;
    regionThresholds.push_back(three);
    // One region and one list of thresholds, but no list of switches: the three lists must be of
    // equal length.
    RiverSimplify::RegionSwitches noSwitches;
    LastError::clear();
    EXPECT_FALSE(RiverSimplify::simpleRiverSimplify(inputs, outputs, three, on, regions, regionThresholds, noSwitches,
                                                    0.0))
        << "a region without switches";
    EXPECT_TRUE(LastError::has());
    RiverSimplify::RegionSwitches shortSwitches;
    // Here the lengths agree, but the region's own list has no entries where three are needed.
    shortSwitches.push_back(RiverSimplify::Switches());
    LastError::clear();
    EXPECT_FALSE(RiverSimplify::simpleRiverSimplify(inputs, outputs, three, on, regions, regionThresholds,
                                                    shortSwitches, 0.0))
        << "a region's switch list of none";
    StoreCoreVectorT<double> singleTwo;
    singleTwo.push_back(20);
    StoreCoreVectorT<char> singleOn;
    for (int i = 0; i < 3; ++i)
        singleOn.push_back(1);
    LastError::clear();
    EXPECT_FALSE(RiverSimplify::simpleRiverSimplify(rivers, output, 0.0, singleTwo, singleOn));
    EXPECT_TRUE(LastError::has());
    RiverSimplify::StoreList twoOutputs = outputs;
    // Two outputs for one input, so the second has no layer to pair with.
    twoOutputs.push_back(output);
    EXPECT_FALSE(RiverSimplify::simpleRiverSimplify(inputs, twoOutputs, three, on, nullptr, nullptr, 0.0));
    // All the refused runs above were given this output, and none may have written to it. The
    // check has to stand before the run below, which does fill it.
    EXPECT_TRUE(wktsOf(output).empty());

    // The regions keep their parameters in step with the regions that met
    // an arc, the rest's defaults last.
    RiverSimplify::Regions regionPair;
    GeometryPtr nowhere = wkt(kNowhere);
    regionPair.push_back(nowhere.get());
    regionPair.push_back(polygon.get());
    RiverSimplify::RegionThresholds pairThresholds;
    RiverSimplify::RegionSwitches pairSwitches;
    // The first entry goes with the region that meets nothing, the second with the one around the
    // lone line.
    for (double first : {1000.0, 7.0}) {
        RiverSimplify::Thresholds entry;
        for (int i = 0; i < 3; ++i)
            entry.push_back(first);
        pairThresholds.push_back(entry);
        pairSwitches.push_back(on);
    }
    // The call changes the two parameter lists it is given, which is what the checks after it look
    // at.
    ASSERT_TRUE(RiverSimplify::simpleRiverSimplify(inputs, outputs, three, on, regionPair, pairThresholds,
                                                   pairSwitches, 0.0))
        << LastError::text();
    ASSERT_EQ(pairThresholds.size(), 2u);
    ASSERT_EQ(pairSwitches.size(), 2u);
    // The entry of 1000 left with its region, 7 moved up to the front and the default of 20 was
    // added at the end. The size is 2 before and after, so the values have to be checked as well.
    EXPECT_EQ(pairThresholds[0][0], 7.0);
    EXPECT_EQ(pairThresholds[1][0], 20.0);

    // A plain return and not a skip, since the checks above have already run and their result
    // should stand.
    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("rtRefusing");
    ASSERT_NE(refusing.store, nullptr);
    RiverSimplify::StoreList refusingOutputs;
    refusingOutputs.push_back(refusing.store);
    LastError::clear();
    EXPECT_FALSE(RiverSimplify::simpleRiverSimplify(inputs, refusingOutputs, three, on, nullptr, nullptr, 0.0));
    EXPECT_TRUE(LastError::has());
    expectAbandonedUntouched(refusing);
}

// The path form stages its output: a failed run leaves nothing behind.
TEST_F(RiverThinningTest, PathFormWritesItsOutputsOnlyWhenDone)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    // Written and released first, because the path form opens its inputs by itself.
    const std::string input = namedShapefile("rivers", Geometries::GeometryType_LineString, kThinningNetwork);
    const std::string regions = namedShapefile("regions", Geometries::GeometryType_Polygon,
                                               {{kAroundLone, 0, "0,0,0,20,20,50"}});
    RiverSimplify::PathList inputs;
    inputs.push_back(input);
    RiverSimplify::PathList outputs;
    // The backslash is deliberate: the result is opened below under the same path with a forward
    // slash, so the call must accept either separator.
    outputs.push_back(m_folder + "\\thinned.shp");
    RiverSimplify::Thresholds thresholds;
    RiverSimplify::Switches switches;
    for (int i = 0; i < 3; ++i) {
        thresholds.push_back(20);
        // With a usable region present, 2 means on for the arcs outside it.
        switches.push_back(2);
    }
    // Raised from 20 so that the island's perimeter of 40 falls under the limit.
    thresholds[2] = 50;
    ASSERT_TRUE(RiverSimplify::simpleRiverSimplify(inputs, outputs, thresholds, switches, regions.c_str(), "NAME", 0.0))
        << LastError::text();
    DataStore* thinned = openShapefile(m_folder + "/thinned.shp");
    ASSERT_NE(thinned, nullptr);
    // The lone line stays because its region has all switches off; the short dangle and the island
    // outside it go by the defaults.
    EXPECT_EQ(codesOf(thinned), (std::set<int>{1, 3, 5}));

    RiverSimplify::Thresholds two;
    two.push_back(1);
    two.push_back(1);
    // A new name, so that the file left by the successful run cannot be mistaken for output of the
    // refused one.
    outputs[0] = m_folder + "/refused.shp";
    EXPECT_FALSE(RiverSimplify::simpleRiverSimplify(inputs, outputs, two, switches, regions.c_str(), "NAME", 0.0));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/refused.shp"));
}

} // namespace
} // namespace CartoOperatorTests
