/*
 * Checks how centre lines are sorted by the width of the polygon around them: a wide stretch is
 * written as a buffer polygon, a narrow one as the line itself. The helper divide() sets up the
 * polygons, centre lines and two result stores, runs dividePolygon() and passes the stores to
 * read(), which collects envelopes, areas, codes and line texts. The further tests look at a width
 * on the limit and at paired lists of unequal length. As dividePolygon() is judged through
 * LastError and the stores, the error is cleared beforehand wherever it is checked.
 */
#include "PolygonTopoTestSupport.h"

#include <CartoOps/polygontopo/PolygonDivision.h>

#include <Geometries/Envelope.h>

namespace PolygonTopoTests {
namespace {

using Vel::CartoKernel::PolygonDivision;

const char* const kDivisionWide = "POLYGON((0 0,100 0,100 30,0 30,0 0))";       // 30 wide
const char* const kDivisionNarrow = "POLYGON((0 100,100 100,100 110,0 110,0 100))"; // 10 wide
// Both inner lines run midway between the long sides, at y 15 of 0 to 30 and y 105 of 100 to 110,
// so the distance to either side is half the width: 15 and 5.
const char* const kDivisionInWide = "LINESTRING(10 15,90 15)";
const char* const kDivisionInNarrow = "LINESTRING(10 105,90 105)";
const char* const kDivisionOutside = "LINESTRING(200 200,300 200)";

class PolygonDivisionTest : public TopoOpsTest {
protected:
    // The buffers go into a file of their own: two layers of one SQLite
    // file cannot both hold back their spatial index at once.
    DataStore* areaLayer(const std::string& name)
    {
        // The schema stays owned by this pointer and is freed on return; the call that creates the
        // store gets only the raw pointer.
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Polygon));
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_Sqlite, (m_folder + "/" + name + ".sqlite").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // here and the null check keeps the pointer out of the store list.
        EXPECT_NE(store, nullptr) << name;
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The contents of both result stores as plain values, so the checks need no open features.
    struct Output {
        // Envelope and area of each buffer written, in order.
        std::vector<std::pair<Geometries::Envelope, double>> areas;
        // CODE of each line written, in order.
        std::vector<int> lineCodes;
        std::vector<std::string> lines;
    };

    // Divides the polygons along the centre lines (CODE 40, 41, ...) with
    // limit width 20, measuring the middle half of each line.
    Output divide(const std::string& name, const std::vector<std::string>& centreLines, int joinStyle = 1)
    {
        DataStore* polygons = layerOf((name + "_polygons").c_str(), Geometries::GeometryType_Polygon,
                                      std::vector<std::string>{kDivisionWide, kDivisionNarrow});
        std::vector<TopoOpsFeature> lines;
        for (std::size_t i = 0; i < centreLines.size(); ++i)
            lines.push_back({centreLines[i], 40 + static_cast<int>(i)});
        DataStore* centre = layerOf((name + "_centre").c_str(), Geometries::GeometryType_LineString, lines);
        DataStore* areas = areaLayer(name + "_areas");
        DataStore* written = resultLayer((name + "_lines").c_str(), Geometries::GeometryType_LineString);
        PolygonDivision op;
        op.setSrcDataStore(polygons);
        op.addCentreLineDataStore(centre);
        op.addLimitAvgWidth(20.0);
        op.addDstDataStoreLine(written);
        op.setDstDataStorePolygon(areas);
        // The inner lines run from x 10 to 90, so the middle half lies between x 30 and 70, well
        // away from the short polygon sides at 0 and 100 that could distort the measured width.
        op.setStartScale(0.25);
        op.setEndScale(0.75);
        op.setSampleNumber(10);
        op.setJoinStyle(joinStyle);
        // A store read to its end before still gives every line.
        while (Feature* feature = centre->GetNextFeature())
            Feature::DestroyFeature(feature);
        LastError::clear();
        op.dividePolygon();
        EXPECT_FALSE(LastError::has()) << LastError::text();
        return read(areas, written);
    }

    static Output read(DataStore* areas, DataStore* written)
    {
        Output output;
        // Both stores are rewound first, since their read position after the writing is not known
        // here.
        areas->ResetReading();
        while (Feature* feature = areas->GetNextFeature()) {
            // The values are taken before the feature is destroyed, because the geometry belongs
            // to it.
            output.areas.emplace_back(feature->GetGeometry()->getEnvelope(), polygonAreaOf(feature->GetGeometry()));
            Feature::DestroyFeature(feature);
        }
        written->ResetReading();
        while (Feature* feature = written->GetNextFeature()) {
            // The value -1 stands for a line written without its code, which matches none of the
            // expected codes.
            output.lineCodes.push_back(feature->Attributemap().find(1) ? feature->Attributemap().at(1).toInt32() : -1);
            Feature::DestroyFeature(feature);
        }
        output.lines = wktsOf(written);
        return output;
    }
};

TEST_F(PolygonDivisionTest, WideStretchesBecomeBuffersAndNarrowOnesLines)
{
    // The body is 80 long and 30 wide, 2400, and the two half-round ends make a full circle of
    // radius 15, about 707. Together that is about 3107.
    const double kRoundCapsArea = 80.0 * 30.0 + M_PI * 15.0 * 15.0;
    struct Case {
        const char* what;
        std::vector<std::string> centreLines;
        int joinStyle;
        // Expected buffers (area, minX); -1 area: none.
        std::vector<std::pair<double, double>> buffers;
        std::vector<int> lineCodes;
    };
    // The round ends reach 15 beyond the line, so the buffer starts at x 10 - 15 = -5; with flat
    // ends it starts at 10 and covers 2400. In the last case the outer line has code 40, the
    // narrow one 41 and the wide one 42, so 41 is the code written and 42 turns into the buffer.
    const std::vector<Case> cases = {
        {"about 30 wide: a round-ended buffer 30 wide", {kDivisionInWide}, 1, {{kRoundCapsArea, -5.0}}, {}},
        {"join style 2: flat ends", {kDivisionInWide}, 2, {{80.0 * 30.0, 10.0}}, {}},
        {"about 10 wide: the line with its attributes", {kDivisionInNarrow}, 1, {}, {40}},
        {"outside every polygon: nothing", {kDivisionOutside}, 1, {}, {}},
        {"a multi-line: a buffer for one member, a line for the other",
         {"MULTILINESTRING((10 15,90 15),(10 105,90 105))"}, 1, {{kRoundCapsArea, -5.0}}, {40}},
        {"several lines, in order", {kDivisionOutside, kDivisionInNarrow, kDivisionInWide}, 2, {{2400.0, 10.0}}, {41}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Output output = divide("division" + std::to_string(n++), c.centreLines, c.joinStyle);
        // A differing number of buffers ends the test here, before the loop reads entries by
        // position.
        ASSERT_EQ(output.areas.size(), c.buffers.size()) << c.what;
        for (std::size_t i = 0; i < c.buffers.size(); ++i) {
            // 16 segments a quadrant fall short of the circle by under 1%.
            EXPECT_NEAR(output.areas[i].second, c.buffers[i].first, 0.01 * c.buffers[i].first) << c.what;
            EXPECT_NEAR(output.areas[i].first.getMinX(), c.buffers[i].second, 1e-6) << c.what;
            // The height equals the full width of the polygon, so the buffer distance is half the
            // measured width. Using the whole width would give 60.
            EXPECT_NEAR(output.areas[i].first.getHeight(), 30.0, 1e-6) << c.what;
        }
        EXPECT_EQ(output.lineCodes, c.lineCodes) << c.what;
        if (!c.lineCodes.empty()) {
            // In all cases that expect a line it is the narrow one, the multi-line included: its
            // member is written as a line of its own with the code of the whole.
            EXPECT_EQ(output.lines, normalised({kDivisionInNarrow})) << c.what;
        }
    }
}

// A width of exactly half the limit stays a line.
TEST_F(PolygonDivisionTest, HalfTheLimitWidthStaysALine)
{
    DataStore* polygons = layerOf("half_polygons", Geometries::GeometryType_Polygon,
                                  std::vector<std::string>{kDivisionNarrow});
    DataStore* centre = layerOf("half_centre", Geometries::GeometryType_LineString, std::vector<TopoOpsFeature>{{kDivisionInNarrow, 7}});
    DataStore* areas = areaLayer("half_areas");
    DataStore* lines = resultLayer("half_lines", Geometries::GeometryType_LineString);
    // The polygon is 10 wide. With the limit 10 the centre line is written as a line, with 9.99 it
    // becomes a buffer, so a width equal to the limit does not count as wide.
    for (double limit : {10.0, 9.99}) {
        PolygonDivision op;
        op.setSrcDataStore(polygons);
        op.addCentreLineDataStore(centre);
        op.addLimitAvgWidth(limit);
        // Both passes write to the same two stores, so the counts after the loop are totals: one
        // line and one buffer over both limits.
        op.addDstDataStoreLine(lines);
        op.setDstDataStorePolygon(areas);
        op.setStartScale(0.25);
        op.setEndScale(0.75);
        op.setSampleNumber(10);
        op.dividePolygon();
    }
    const Output output = read(areas, lines);
    EXPECT_EQ(output.lineCodes, std::vector<int>({7})) << "limit 10";
    EXPECT_EQ(output.areas.size(), 1u) << "limit 9.99";
}

TEST_F(PolygonDivisionTest, ShortPairedListsAreRefusedBeforeWriting)
{
    DataStore* polygons = layerOf("short_polygons", Geometries::GeometryType_Polygon,
                                  std::vector<std::string>{kDivisionWide, kDivisionNarrow});
    DataStore* first = layerOf("short_first", Geometries::GeometryType_LineString, std::vector<TopoOpsFeature>{{kDivisionInWide, 1}});
    DataStore* second = layerOf("short_second", Geometries::GeometryType_LineString, std::vector<TopoOpsFeature>{{kDivisionInNarrow, 2}});
    DataStore* areas = areaLayer("short_areas");
    DataStore* lines = resultLayer("short_lines", Geometries::GeometryType_LineString);
    // The number of line stores and widths to add for two centre-line stores; in either case one
    // of the two lists is one entry short.
    struct Case {
        const char* what;
        int lineStores;
        int widths;
    };
    // Widths and line stores are matched to the centre-line stores by position. The first centre
    // line has both partners in either case and would give a buffer, so a check made only on
    // reaching the second store would leave that buffer behind.
    for (const Case& c : {Case{"one line store for two centre-line stores", 1, 2},
                          Case{"one width for two centre-line stores", 2, 1}}) {
        PolygonDivision op;
        op.setSrcDataStore(polygons);
        op.addCentreLineDataStore(first);
        op.addCentreLineDataStore(second);
        for (int i = 0; i < c.lineStores; ++i)
            op.addDstDataStoreLine(lines);
        for (int i = 0; i < c.widths; ++i)
            op.addLimitAvgWidth(20.0);
        op.setDstDataStorePolygon(areas);
        op.setSampleNumber(10);
        op.setEndScale(1.0);
        LastError::clear();
        op.dividePolygon();
        EXPECT_TRUE(LastError::has()) << c.what;
        // The result stores are shared by both cases, so they must still be empty after the second
        // one too.
        EXPECT_TRUE(featureIdsOf(areas).empty()) << c.what;
        EXPECT_TRUE(featureIdsOf(lines).empty()) << c.what;
    }
}

} // namespace
} // namespace PolygonTopoTests
