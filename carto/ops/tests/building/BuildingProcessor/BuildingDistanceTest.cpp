// The distance family of the building facade over small layers: the texts
// of neighbours and distances by FID, the FID list, the class and tool
// forms, and a text cut at a whole pair.

#include "BuildingMergeTestSupport.h"

#include <CartoOps/building/BuildingProcessor.h>

#include <StoreCore/Notes.h>

#include <cmath>
#include <functional>
#include <set>
#include <sstream>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::BuildingProcessor;

using BuildingDistanceTest = PolygonMergeTest;

// FID to distance text by CODE of the input.
std::map<int, std::string> distanceTextsByCode(DataStore* store, const char* field)
{
    // Joins two readings of the store, FID to text and CODE to FID, into CODE to text. The tests
    // can then name buildings by the codes they chose, while the FIDs are given by the store.
    const std::map<int, std::string> byFid = fieldTextsByFid(store, field);
    std::map<int, std::string> byCode;
    for (const auto& entry : buildingMergeFidsByCode(store))
        byCode[entry.first] = byFid.at(entry.second);
    return byCode;
}

// The expected texts with each "<n>" replaced by the FID of code n.
std::map<int, std::string> distanceExpected(const std::map<int, std::string>& byCode, const std::map<int, int>& fidOf)
{
    // With FID 5 for code 4 and FID 10 for code 9, "<4>,0,<9>,2" becomes "5,0,10,2". The brackets
    // keep code 1 from matching inside code 12 or inside a distance.
    std::map<int, std::string> expected;
    for (const auto& entry : byCode) {
        std::string text = entry.second;
        for (const auto& code : fidOf) {
            const std::string mark = "<" + std::to_string(code.first) + ">";
            // Searches from the start after each replacement until no mark is left. This ends
            // because the inserted text is digits only and can never form a new mark.
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(), std::to_string(code.second));
        }
        expected[entry.first] = text;
    }
    return expected;
}

// Ten squares of side 10 on a row 100 apart, the square of code 9 moved 2
// to the right of the one of code 4.
std::vector<NamedFeature> distanceRow()
{
    // The square of code 4 covers x from 400 to 410 and that of code 9 starts at 412, which makes
    // the gap of 2. The index doubles as the code, so all codes are distinct.
    std::vector<NamedFeature> row;
    for (int i = 0; i < 10; ++i)
        row.push_back({i == 9 ? squareWkt(412, 0) : squareWkt(100.0 * i, 0), i, i < 5 ? "a" : "b"});
    return row;
}

// Each text starts with the building's own FID and the distance 0, followed by a pair of FID and
// distance for each neighbour. The cases check that form, the restriction to listed buildings, two
// kinds of distance, and the matching of texts to FIDs when a feature has no geometry.
TEST_F(BuildingDistanceTest, FidListFormWritesEachBuildingsNeighboursAndDistances)
{
    struct Case {
        const char* what;
        std::vector<NamedFeature> features;
        std::vector<int> listedCodes; // empty: every feature
        // Which distance is written: in these cases 1 is the smallest distance between the
        // outlines and 2 the distance between the centres. Type 0, the mean gap width, has its own
        // test.
        int type;
        // CODE to its text, "<n>" standing for the FID of code n.
        std::map<int, std::string> expected;
    };
    // Squares of side 10 at x = 0 and x = 12 have their centres at 5 and 17, which gives 12 for
    // type 2. At x = 0 and x = 15 the gap from 10 to 15 gives 5 for type 1.
    const std::vector<Case> cases{
        {"a single building lists itself alone", {{squareWkt(0, 0), 7, "a"}}, {}, 1, {{7, "<7>,0"}}},
        {"two listed neighbours name each other at the smallest distance", distanceRow(), {4, 9}, 1,
            {{0, ""}, {1, ""}, {2, ""}, {3, ""}, {4, "<4>,0,<9>,2"}, {5, ""}, {6, ""}, {7, ""}, {8, ""},
                {9, "<9>,0,<4>,2"}}},
        {"the centre distance", {{squareWkt(0, 0), 1, "a"}, {squareWkt(12, 0), 2, "a"}}, {}, 2,
            {{1, "<1>,0,<2>,12"}, {2, "<2>,0,<1>,12"}}},
        // Positions skip the feature without geometry: the texts still
        // name the right buildings.
        {"a feature without geometry takes no position",
            {{"", 1, "x"}, {squareWkt(0, 0), 2, "a"}, {squareWkt(15, 0), 3, "a"}}, {}, 1,
            {{1, ""}, {2, "<2>,0,<3>,5"}, {3, "<3>,0,<2>,5"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStore* store = namedLayer(("distance_list" + std::to_string(n++)).c_str(),
            Geometries::GeometryType_Polygon, c.features);
        ASSERT_NE(store, nullptr);
        // The FIDs are read before the call because the list must hold FIDs, while the cases name
        // the buildings by code.
        const std::map<int, int> fidOf = buildingMergeFidsByCode(store);
        // Declared anew in each round: the call fills an empty list, and a list kept from one case
        // would restrict the next.
        StoreCoreVectorT<int> fids;
        for (int code : c.listedCodes)
            fids.push_back(fidOf.at(code));
        ASSERT_TRUE(BuildingProcessor::processBuildingDistance(store, fids, "DIST", c.type, 0.5)) << LastError::text();
        // Compares all features and not just the listed ones, so it also shows that a building
        // left out of the list has an empty text.
        EXPECT_EQ(distanceTextsByCode(store, "DIST"), distanceExpected(c.expected, fidOf));
        // An empty list comes back holding every FID.
        if (c.listedCodes.empty()) {
            // The count includes the feature without geometry: it is in the returned list even
            // though it gets no text.
            EXPECT_EQ(fids.size(), c.features.size());
        }
    }
}

// Type 0 is measured between a square and a taller rectangle, so the two facing sides differ in
// length. The result must still not depend on which building the measurement starts from.
TEST_F(BuildingDistanceTest, MeanGapWidthIsTheSameFromBothSides)
{
    DataStore* store = namedLayer("distance_mean", Geometries::GeometryType_Polygon,
        {{squareWkt(0, 0), 1, "a"}, {rectangleWkt(13, -5, 10, 20), 2, "a"}});
    StoreCoreVectorT<int> every;
    ASSERT_TRUE(BuildingProcessor::processBuildingDistance(store, every, "DIST", 0, 0.5)) << LastError::text();
    const std::map<int, std::string> texts = distanceTextsByCode(store, "DIST");
    // With one neighbour there are four tokens: own FID, 0, the neighbour's FID and the distance.
    // Index 3 is therefore the distance, and the size checks below guard that access.
    const std::vector<std::string> first = buildingTextTokens(texts.at(1));
    const std::vector<std::string> second = buildingTextTokens(texts.at(2));
    ASSERT_EQ(first.size(), 4u) << texts.at(1);
    ASSERT_EQ(second.size(), 4u) << texts.at(2);
    // Compared as text, so both sides must agree in every written digit and not just within a
    // tolerance.
    EXPECT_EQ(first[3], second[3]);
    // The square ends at x = 10 and the rectangle starts at x = 13, a straight gap of 3. The mean
    // may differ from that by up to 0.5.
    EXPECT_NEAR(std::stod(first[3]), 3.0, 0.5);
}

// Runs one row of buildings through three groupings: the whole store, each class, and the
// buildings under each tool polygon. The gaps are 12 - 10 = 2, 24 - 22 = 2 and 200 - 34 = 166.
// Code 1 never lists code 3, as code 2 stands between them.
TEST_F(BuildingDistanceTest, ClassAndToolFormsMeasureWithinTheirGroups)
{
    // Codes 1 and 2 ("a") and 3 ("b") on a row 2 apart.
    const std::vector<NamedFeature> row{{squareWkt(0, 0), 1, "a"}, {squareWkt(12, 0), 2, "a"}, {squareWkt(24, 0), 3, "b"},
        {squareWkt(200, 0), 4, "b"}};
    struct Case {
        const char* what;
        const char* classField; // by tool when "tool"
        std::map<int, std::string> expected;
    };
    // By class, code 2 loses its neighbour 3 although that is only 2 away, because 3 belongs to
    // "b". By tool, code 2 lies under both polygons: the text from tool 2 replaces the one from
    // tool 1, while code 1 keeps naming code 2.
    const std::vector<Case> cases{
        {"without a class field the whole store runs once", nullptr,
            {{1, "<1>,0,<2>,2"}, {2, "<2>,0,<1>,2,<3>,2"}, {3, "<3>,0,<2>,2,<4>,166"}, {4, "<4>,0,<3>,166"}}},
        {"each class among itself", "NAME",
            {{1, "<1>,0,<2>,2"}, {2, "<2>,0,<1>,2"}, {3, "<3>,0,<4>,166"}, {4, "<4>,0,<3>,166"}}},
        // Tool 1 holds codes 1 and 2, tool 2 codes 2 and 3; code 4 lies
        // under none.
        {"each tool among its buildings, the later tool winning", "tool",
            {{1, "<1>,0,<2>,2"}, {2, "<2>,0,<3>,2"}, {3, "<3>,0,<2>,2"}, {4, ""}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suffix = std::to_string(n++);
        DataStore* store = namedLayer(("distance_class" + suffix).c_str(), Geometries::GeometryType_Polygon, row);
        ASSERT_NE(store, nullptr);
        bool done = false;
        // "tool" is a marker of this test and not a field of the layer. The null check comes first
        // because a std::string may not be built from a null pointer.
        if (c.classField != nullptr && std::string(c.classField) == "tool") {
            DataStore* tools = namedLayer(("distance_tools" + suffix).c_str(), Geometries::GeometryType_Polygon,
                {{rectangleWkt(-1, -1, 19, 12), 1, "t"}, {rectangleWkt(15, -1, 25, 12), 2, "t"}});
            done = BuildingProcessor::processBuildingDistanceByTool(store, tools, "DIST", 1, 0.5);
        } else {
            // A null class field is passed on as it is, since the first case tests what this form
            // does with it.
            done = BuildingProcessor::processBuildingDistanceByClass(store, c.classField, "DIST", 1, 0.5);
        }
        ASSERT_TRUE(done) << LastError::text();
        const std::map<int, int> fidOf = buildingMergeFidsByCode(store);
        EXPECT_EQ(distanceTextsByCode(store, "DIST"), distanceExpected(c.expected, fidOf));
    }
}

// The form with a separate result copies the features there and writes the field only in the copy.
// Eighty neighbours need at least four characters each, as in ",7,2", so 320 characters would be
// wanted where 254 fit.
TEST_F(BuildingDistanceTest, TwoStoreFormWritesACopyAndCutsAtAWholePair)
{
    // A large square ringed by 80 small ones 2 away: its text outgrows the
    // 254 characters of a shapefile text.
    std::vector<NamedFeature> ring{{squareWkt(0, 0, 100), 0, "big"}};
    // Each round puts one square of side 4 on each side of the large one, in steps of 5 so that
    // they stay apart. Codes 1 to 20 lie above, 21 to 40 below, 41 to 60 to the left and 61 to 80
    // to the right; they must be distinct because the FIDs are looked up by code.
    for (int i = 0; i < 20; ++i) {
        ring.push_back({squareWkt(5.0 * i, 102, 4), 1 + i, "s"});
        ring.push_back({squareWkt(5.0 * i, -6, 4), 21 + i, "s"});
        ring.push_back({squareWkt(-6, 5.0 * i, 4), 41 + i, "s"});
        ring.push_back({squareWkt(102, 5.0 * i, 4), 61 + i, "s"});
    }
    DataStore* input = namedLayer("distance_ring", Geometries::GeometryType_Polygon, ring);
    DataStore* result = shapefileResult("distance_ring_out", Geometries::GeometryType_Polygon);
    ASSERT_NE(result, nullptr);
    Vel::StoreCore::Notes::clear();
    ASSERT_TRUE(BuildingProcessor::processBuildingDistance(input, result, "DIST", 1, 0.5)) << LastError::text();
    // The input is only read.
    EXPECT_EQ(input->GetFeatureSchema()->GetFieldIndex("DIST"), -1);
    const std::map<int, std::string> texts = distanceTextsByCode(result, "DIST");
    ASSERT_EQ(texts.size(), ring.size());
    // The FIDs are taken from the result and not from the input, since the texts are read from the
    // copy and a shapefile numbers its features in its own way.
    const std::map<int, int> fidOf = buildingMergeFidsByCode(result);
    const std::vector<std::string> big = buildingTextTokens(texts.at(0));
    EXPECT_LE(texts.at(0).size(), 254u);
    // The lower bound shows that the cut keeps as many pairs as fit, more or less, instead of
    // dropping the whole text.
    EXPECT_GT(texts.at(0).size(), 200u);
    // Whole pairs only, each naming a small square, whose nearest vertex
    // lies 2 to sqrt(5) away.
    ASSERT_EQ(big.size() % 2, 0u) << texts.at(0);
    EXPECT_EQ(big[0], std::to_string(fidOf.at(0)));
    std::set<std::string> smallFids;
    for (const auto& entry : fidOf)
        if (entry.first != 0)
            smallFids.insert(std::to_string(entry.second));
    // Starts at 2 to pass over the building's own pair, then takes one pair per step: the FID at i
    // and its distance at i + 1.
    for (std::size_t i = 2; i + 1 < big.size(); i += 2) {
        EXPECT_EQ(smallFids.count(big[i]), 1u) << big[i];
        EXPECT_GE(std::stod(big[i + 1]), 2.0);
        EXPECT_LE(std::stod(big[i + 1]), std::sqrt(5.0) + 1e-9);
    }
    // The cut must be reported in a note that names the result layer, the one whose text was
    // shortened.
    bool noted = false;
    for (const std::string& line : Vel::StoreCore::Notes::lines())
        noted = noted || line.find("distance_ring_out") != std::string::npos;
    EXPECT_TRUE(noted);
}

// Five calls that must answer false with an error set. The checks after the loop show that none of
// them added the field to either store.
TEST_F(BuildingDistanceTest, RefusesWithoutAnUpdatableStoreOrAField)
{
    DataStore* store = namedLayer("distance_refused", Geometries::GeometryType_Polygon, {{squareWkt(0, 0), 1, "a"}});
    const std::string path = shapefileOf("distance_ro", Geometries::GeometryType_Polygon, {{squareWkt(0, 0), 1, "a"}});
    DataStore* readOnly = OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, DatastoreType_SHP,
        Encoding_ASCII, false);
    ASSERT_NE(readOnly, nullptr);
    StoreCoreVectorT<int> every;
    struct Case {
        const char* what;
        // The call is kept as a function so that it runs inside the loop, after the error has been
        // cleared, and not while the table is built.
        std::function<bool()> run;
    };
    const std::vector<Case> cases{
        {"a read-only store", [&] { return BuildingProcessor::processBuildingDistance(readOnly, every, "DIST", 1, 0.5); }},
        {"no field name", [&] { return BuildingProcessor::processBuildingDistance(store, every, nullptr, 1, 0.5); }},
        {"a read-only result", [&] { return BuildingProcessor::processBuildingDistance(store, readOnly, "DIST", 1, 0.5); }},
        {"a class field the store lacks",
            [&] { return BuildingProcessor::processBuildingDistanceByClass(store, "NOPE", "DIST", 1, 0.5); }},
        {"no tool store", [&] { return BuildingProcessor::processBuildingDistanceByTool(store, nullptr, "DIST", 1, 0.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LastError::clear();
        EXPECT_FALSE(c.run());
        EXPECT_TRUE(LastError::has());
    }
    EXPECT_EQ(readOnly->GetFeatureSchema()->GetFieldIndex("DIST"), -1);
    // This store can be updated, so the field is missing only because the null field name, the
    // unknown class field and the null tool store were refused before the schema was touched.
    EXPECT_EQ(store->GetFeatureSchema()->GetFieldIndex("DIST"), -1);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(readOnly, true);
}

} // namespace
} // namespace PolygonMergeTests
