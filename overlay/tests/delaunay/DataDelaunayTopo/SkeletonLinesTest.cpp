/*
 * Extracts skeleton and border lines from small polygon layers and reads the output layer back to
 * judge them by text, geometry and source values. The fixture supplies the layers, the readers and
 * a way to make inserts fail, while DataDelaunayTopo works from an input layer, an id list and an
 * output layer. An empty id list stands for the whole input layer. The last two tests turn to
 * refusal: unusable layers must set the last error, and a failed insert must leave the output
 * empty.
 */
#include "DelaunayTopoTestSupport.h"

namespace DelaunayTopoTests {

namespace {

// An irregular (not near-rectangular) polygon.
const char* const kSkeletonPlain = "POLYGON ((0 0, 40 0, 44 9, 30 14, 8 12, 0 0))";
// A triangle, and the same with a repeated corner, which redundant-vertex
// removal takes out even at tolerance 0: only then is it the triangle the
// skeleton extractor knows a shortcut for.
const char* const kSkeletonTriangle = "POLYGON ((0 0, 30 0, 10 20, 0 0))";
const char* const kSkeletonPadded = "POLYGON ((0 0, 30 0, 30 0, 10 20, 0 0))";
// Two rings in one polygon, so border extraction has a hole to deal with as well as an outline.
const char* const kSkeletonHoled =
    "POLYGON ((0 0, 60 0, 64 10, 50 20, 4 18, 0 0), (10 5, 20 5, 20 10, 10 10, 10 5))";
// The first member equals kSkeletonPlain and the second is the same shape moved 100 to the right,
// so the two never touch.
const char* const kSkeletonPair =
    "MULTIPOLYGON (((0 0, 40 0, 44 9, 30 14, 8 12, 0 0)), ((100 0, 140 0, 144 9, 130 14, 108 12, 100 0)))";

} // namespace

class DataDelaunayTopoSkeletonTest : public DelaunayTopoLayerTest {};

TEST_F(DataDelaunayTopoSkeletonTest, ToleranceZeroStillThinsMinusOneDoesNot)
{
    // Thinned at tolerance 0 the padded triangle is the plain one; at -1 it
    // keeps its repeated corner.
    DataStore* plain = layer("plain", Geometries::GeometryType_Polygon, {{1, "p", kSkeletonTriangle}});
    DataStore* padded = layer("padded", Geometries::GeometryType_Polygon, {{1, "p", kSkeletonPadded}});
    struct Case {
        DataStore* input;
        double tolerance;
        const char* output;
    };
    // The order matters: results[0] is the plain triangle that the two later entries are compared
    // with by index.
    const std::vector<Case> cases = {
        {plain, -1, "plainRaw"}, {padded, 0, "paddedThinned"}, {padded, -1, "paddedRaw"}};
    std::vector<std::multiset<std::string> > results;
    for (const Case& c : cases) {
        DataStore* out = lineOutput(c.output);
        ASSERT_TRUE(DataDelaunayTopo::extractPolySkeletonLines(c.input, {}, out, c.tolerance)) << c.output;
        // A multiset ignores the order in which lines were written but still notices a line that
        // is missing or doubled.
        results.push_back(wktSet(out));
        EXPECT_FALSE(results.back().empty()) << c.output;
        for (const Written& w : readBack(out))
            EXPECT_EQ(w.name, "p");
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_NE(results[2], results[0]);
}

TEST_F(DataDelaunayTopoSkeletonTest, AMultiLineMainSkeletonGivesOneFeaturePerMemberWithThePolygonsValues)
{
    DataStore* in = layer("pairs", Geometries::GeometryType_Polygon,
                          {{7, "pair", kSkeletonPair}, {8, "single", kSkeletonPlain}});
    DataStore* out = lineOutput("mains");
    ASSERT_TRUE(DataDelaunayTopo::extractMainSkeletonLine(in, {}, out));
    const std::vector<Written> written = readBack(out);
    // Two lines are due from the two members of the pair and one from the single polygon.
    ASSERT_EQ(written.size(), 3u);
    GeometryPtr pair = wkt(kSkeletonPair);
    int fromPair = 0;
    for (const Written& w : written) {
        GeometryPtr line = wkt(w.wkt);
        ASSERT_EQ(line->getGeometryType(), Geometries::GeometryType_LineString);
        if (w.code == 7) {
            ++fromPair;
            EXPECT_EQ(w.name, "pair");
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(pair.get(), line.get()));
        } else {
            EXPECT_EQ(w.code, 8);
            EXPECT_EQ(w.name, "single");
        }
    }
    EXPECT_EQ(fromPair, 2);
}

TEST_F(DataDelaunayTopoSkeletonTest, BorderLinesCoverEveryRingOfEveryPolygon)
{
    DataStore* in = layer("rings", Geometries::GeometryType_Polygon,
                          {{1, "holed", kSkeletonHoled}, {2, "pair", kSkeletonPair}});
    DataStore* out = lineOutput("borders");
    ASSERT_TRUE(DataDelaunayTopo::extractPolyTwoBorderLines(in, {}, out));
    for (int code : {1, 2}) {
        SCOPED_TRACE(code);
        GeometryPtr source = wkt(code == 1 ? kSkeletonHoled : kSkeletonPair);
        GeometryPtr rings(GeosBridge::GeometryAlgo::boundary(source.get()));
        double length = 0;
        int lines = 0;
        for (const Written& w : readBack(out)) {
            if (w.code != code)
                continue;
            GeometryPtr line = wkt(w.wkt);
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(rings.get(), line.get())) << w.wkt;
            length += GeosBridge::GeometryAlgo::getLength(line.get());
            ++lines;
        }
        // Two sides per ring: the hole's included.
        EXPECT_EQ(lines, 4);
        // Covered lines alone could leave gaps, so their summed length must also equal that of the
        // rings. The tolerance is relative to the length found.
        EXPECT_NEAR(length, GeosBridge::GeometryAlgo::getLength(rings.get()), 1e-9 * length);
    }
}

TEST_F(DataDelaunayTopoSkeletonTest, WrongLayerTypesNullLayersAndEmptySelectionsAnswerFalse)
{
    DataStore* polygons = layer("polys", Geometries::GeometryType_Polygon, {{1, "p", kSkeletonPlain}});
    DataStore* lines = lineOutput("lines");
    DataStore* morePolygons = layer("polyOut", Geometries::GeometryType_Polygon, {});
    DataStore* empty = layer("none", Geometries::GeometryType_Polygon, {});
    // The shared signature has no tolerance, so the three-layer-argument calls fit directly and
    // the skeleton call is wrapped in a lambda. It captures nothing, which is what lets it convert
    // to a plain function pointer.
    typedef bool (*Operation)(DataStore*, const StoreCoreVectorT<int>&, DataStore*);
    const std::vector<Operation> operations = {
        &DataDelaunayTopo::extractMainSkeletonLine, &DataDelaunayTopo::extractPolyTwoBorderLines,
        [](DataStore* in, const StoreCoreVectorT<int>& fids, DataStore* out) {
            return DataDelaunayTopo::extractPolySkeletonLines(in, fids, out, -1);
        }};
    struct Case {
        DataStore* input;
        DataStore* output;
    };
    // In order: a polygon output, a line input, a null input, a null output, and an input of the
    // right type that holds no features.
    const std::vector<Case> cases = {
        {polygons, morePolygons}, {lines, lines}, {nullptr, lines}, {polygons, nullptr}, {empty, lines}};
    for (size_t op = 0; op < operations.size(); ++op) {
        for (size_t c = 0; c < cases.size(); ++c) {
            // Cleared before each call, or an error left by the previous case would satisfy the
            // check below.
            StoreCore::LastError::clear();
            EXPECT_FALSE(operations[op](cases[c].input, {}, cases[c].output)) << op << " " << c;
            EXPECT_TRUE(StoreCore::LastError::has()) << op << " " << c;
        }
    }
    // The cases share these two outputs, so one look at the end shows whether some refused call
    // wrote to them.
    EXPECT_TRUE(readBack(lines).empty());
    EXPECT_TRUE(readBack(morePolygons).empty());
}

TEST_F(DataDelaunayTopoSkeletonTest, AWriteFailingMidWayLeavesNoLine)
{
    DataStore* in = layer("midRings", Geometries::GeometryType_Polygon,
                          {{1, "holed", kSkeletonHoled}, {2, "pair", kSkeletonPair}});
    DataStore* out = lineOutput("midBorders");
    // Eight border lines are due, four from each feature, so a refusal after five strikes when
    // there is already something to take back.
    ASSERT_TRUE(refuseInsertsAfter("midBorders", 5));
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataDelaunayTopo::extractPolyTwoBorderLines(in, {}, out));
    EXPECT_TRUE(StoreCore::LastError::has());
    EXPECT_TRUE(readBack(out).empty());
    // The upkeep is on again after the failure.
    EXPECT_TRUE(out->GetUpdateSpatialIndex());
}

} // namespace DelaunayTopoTests
