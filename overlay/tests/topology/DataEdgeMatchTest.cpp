// Joining features that a sheet edge cut in two: line pieces meeting at the
// edge, polygon pieces on either side of it, the zone width, and the result
// modes.

#include "StoreTopoTestSupport.h"

#include <OverlayOps/topology/DataEdgeMatch.h>

#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>

namespace OverlayOpsTests {

using OverlayOps::DataEdgeMatch;

namespace {

const Geometries::GeometryType kLine = Geometries::GeometryType_LineString;
const Geometries::GeometryType kPolygon = Geometries::GeometryType_Polygon;

// The pointer arrives by value, which gives destroy a local variable it can reset to null.
struct MatchDeleter {
    void operator()(DataEdgeMatch* match) const { DataEdgeMatch::destroy(match); }
};
using MatchPtr = std::unique_ptr<DataEdgeMatch, MatchDeleter>;

// A missing geometry counts as area 0, so it shows up as a wrong value in the sorted list instead
// of ending the test.
double areaOf(const Geometries::Geometry* geometry)
{
    return geometry != nullptr ? GeosBridge::GeometryAlgo::getArea(geometry) : 0.0;
}

// The sheet edge x = 10.
void addVerticalEdge(DataEdgeMatch& match)
{
    // Spans y from -50 to 50, well past the features used with it, so distance to the edge depends
    // on x alone.
    match.addMatchEdgeSegment(Geometries::Point(10, -50), Geometries::Point(10, 50));
}

} // namespace

// Reads results back as sorted lengths or areas, which lets the tests index them without relying
// on the order in which features were written.
class DataEdgeMatchTest : public SpatialCheckTest {
protected:
    // An empty layer of the sheets' schema for the result.
    DataStore* resultLayer(Geometries::GeometryType type) { return layer("result", type, {}); }

    // Names and lengths of the result lines, sorted by length.
    static std::vector<std::pair<double, std::string> > lines(DataStore* store)
    {
        std::vector<std::pair<double, std::string> > result;
        // Length comes first in the pair, so it decides the order and the name merely breaks ties.
        for (const ReadBack& feature : readAll(store))
            result.emplace_back(lineLength(feature.geometry.get()), feature.name);
        std::sort(result.begin(), result.end());
        return result;
    }

    static std::vector<double> areas(DataStore* store)
    {
        std::vector<double> result;
        for (const ReadBack& feature : readAll(store))
            result.push_back(areaOf(feature.geometry.get()));
        std::sort(result.begin(), result.end());
        return result;
    }
};

// Varies one condition at a time: the join needs both equal names and end points within the
// tolerance.
TEST_F(DataEdgeMatchTest, LinePiecesJoinOnlyWithinToleranceAndWithEqualIdentity)
{
    struct Case {
        const char* label;
        const char* westName;
        const char* eastName;
        double eastStart; // x of the east piece's first vertex
        double tolerance;
        std::vector<double> lengths; // of the result lines, ascending
    };
    // In the first case the gap is 0.0005, below 0.001, and the two pieces become one line of
    // length 20. In the last the east piece starts 0.5 from the edge, still inside the zone of
    // width 1, so it is the point tolerance that keeps the pieces apart, leaving 9.5 and 10.
    const std::vector<Case> cases = {
        {"equal names within tolerance", "R1", "R1", 10.0005, 0.001, {5, 20}},
        {"different names", "R1", "R2", 10.0005, 0.001, {5, 10, 10}},
        {"gap beyond tolerance", "R1", "R1", 10.5, 0.001, {5, 9.5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The position of the case in the vector, taken from its address, gives the layers of each
        // case names of their own.
        const std::string tag = std::to_string(&c - cases.data());
        DataStore* west = layer(("west" + tag).c_str(), kLine,
                                {// Far from the edge: copied as it is.
                                 {"LINESTRING(0 5, 5 5)", "FAR", "2"},
                                 {"LINESTRING(0 0, 10 0)", c.westName, "1"}});
        DataStore* east = layer(("east" + tag).c_str(), kLine,
                                {{"LINESTRING(" + std::to_string(c.eastStart) + " 0, 20 0)", c.eastName, "1"}});
        DataStore* result = layer(("result" + tag).c_str(), kLine, {});
        ASSERT_TRUE(west && east && result);
        MatchPtr match(DataEdgeMatch::create());
        match->addOriginDataStore(west);
        match->addOriginDataStore(east);
        addVerticalEdge(*match);
        // The line named FAR ends at x = 5, five units from the edge, and so stays outside this
        // zone.
        match->setMatchEdgeBuffer(1);
        match->setPointTolerance(c.tolerance);
        match->addIdentityField("NAME");
        match->dealMatchEdge();
        ASSERT_TRUE(match->exportMatchResult(result, 1)) << StoreCore::LastError::text();
        const auto written = lines(result);
        // Ends the test on a wrong count, since the loop below indexes both vectors by the same
        // position.
        ASSERT_EQ(written.size(), c.lengths.size());
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_NEAR(written[i].first, c.lengths[i], 1e-3) << written[i].second;
        // FAR is the shortest line with length 5, so it sorts to the front in all three cases.
        EXPECT_EQ(written[0].second, "FAR");
        for (std::size_t i = 1; i < written.size(); ++i)
            EXPECT_NE(written[i].second, "FAR") << "joined pieces carry their own attributes";
    }
}

TEST_F(DataEdgeMatchTest, PolygonSplitByTheEdgeComesOutWholeWhileCrossingPolygonsStay)
{
    // The outcome must be the same for both settings, as the two halves also agree in NAME.
    for (const char* identity : {"", "NAME"}) {
        SCOPED_TRACE(std::string("identity field '") + identity + "'");
        const std::string tag = *identity == '\0' ? "plain" : "named";
        // P is the western half, 100 in area, and ends exactly on the edge x = 10. Q reaches from
        // x = 5 to x = 15 and also measures 100.
        DataStore* west = layer(("west" + tag).c_str(), kPolygon,
                                {{"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))", "P", "1"},
                                 // Crosses the edge zone without lying in it.
                                 {"POLYGON((5 20, 15 20, 15 30, 5 30, 5 20))", "Q", "2"}});
        DataStore* east =
            layer(("east" + tag).c_str(), kPolygon, {{"POLYGON((10 0, 20 0, 20 10, 10 10, 10 0))", "P", "1"}});
        DataStore* result = layer(("result" + tag).c_str(), kPolygon, {});
        ASSERT_TRUE(west && east && result);
        MatchPtr match(DataEdgeMatch::create());
        match->addOriginDataStore(west);
        match->addOriginDataStore(east);
        addVerticalEdge(*match);
        match->setMatchEdgeBuffer(0.01);
        match->setPointTolerance(0.001);
        match->addIdentityField(identity);
        match->dealMatchEdge();
        EXPECT_TRUE(match->isPolygonMode());
        ASSERT_TRUE(match->exportMatchResult(result, 1)) << StoreCore::LastError::text();
        // Q stays at 100 and the halves of P merge into 200. Had Q been cut or P left in pieces,
        // the count of two would not hold.
        const std::vector<double> written = areas(result);
        ASSERT_EQ(written.size(), 2u);
        EXPECT_NEAR(written[0], 100, 1e-6);
        EXPECT_NEAR(written[1], 200, 1e-6);
    }
}

TEST_F(DataEdgeMatchTest, ZeroBufferMatchesOnlyFeaturesTouchingAnEdgeLine)
{
    std::vector<int> fids;
    // The second line ends 0.01 before the edge, which is enough to miss a zone of width zero,
    // while the other two have an end point on x = 10.
    DataStore* sheet = layer("sheet", kLine,
                             {{"LINESTRING(0 0, 10 0)", "touches", "1"},
                              {"LINESTRING(0 1, 9.99 1)", "stops short", "2"},
                              {"LINESTRING(10 2, 15 2)", "starts on it", "3"}},
                             &fids);
    ASSERT_NE(sheet, nullptr);
    MatchPtr match(DataEdgeMatch::create());
    match->addOriginDataStore(sheet);
    addVerticalEdge(*match);
    match->setMatchEdgeBuffer(0);
    match->dealMatchEdge();
    // A match is a pair of origin layer position and FID. With a single origin the first number is
    // 0.
    const std::vector<std::pair<int, int> > expected = {{0, fids[0]}, {0, fids[2]}};
    std::vector<std::pair<int, int> > matched = match->getMatchedFeatures();
    std::sort(matched.begin(), matched.end());
    EXPECT_EQ(matched, expected);
}

TEST_F(DataEdgeMatchTest, PolygonEdgesMatchAlongTheirOutlineOnly)
{
    std::vector<int> fids;
    // The inside line keeps at least 2 units from the outline, more than the buffer of 0.5. The
    // other one passes through the outline at (5, 10).
    DataStore* sheet = layer("sheet", kLine,
                             {{"LINESTRING(2 2, 8 2)", "inside", "1"}, {"LINESTRING(5 5, 5 15)", "crosses", "2"}},
                             &fids);
    ASSERT_NE(sheet, nullptr);
    MatchPtr match(DataEdgeMatch::create());
    match->addOriginDataStore(sheet);
    // With true the match takes over the geometry, so the smart pointer has to release it first or
    // it would be freed twice.
    match->addMatchEdgeGeometry(wkt("POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))").release(), true);
    match->setMatchEdgeBuffer(0.5);
    match->dealMatchEdge();
    const std::vector<std::pair<int, int> > expected = {{0, fids[1]}};
    EXPECT_EQ(match->getMatchedFeatures(), expected);
}

TEST_F(DataEdgeMatchTest, WithoutEdgesEveryFeatureIsCopiedUnchanged)
{
    // These pieces meet at (10, 0) and share a name, so they would be candidates for joining if an
    // edge ran there.
    DataStore* sheet = layer("sheet", kLine, {{"LINESTRING(0 0, 10 0)", "A", "1"}, {"LINESTRING(10 0, 20 0)", "A", "1"}});
    DataStore* result = resultLayer(kLine);
    ASSERT_TRUE(sheet && result);
    MatchPtr match(DataEdgeMatch::create());
    match->addOriginDataStore(sheet);
    match->addIdentityField("NAME");
    match->dealMatchEdge();
    EXPECT_TRUE(match->getMatchedFeatures().empty());
    ASSERT_TRUE(match->exportMatchResult(result, 1));
    const auto written = lines(result);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NEAR(written[0].first, 10, 1e-9);
    EXPECT_NEAR(written[1].first, 10, 1e-9);
}

// Mode 2 writes into the origin layer itself, so the merged line has to take the place of its two
// pieces rather than be added beside them.
TEST_F(DataEdgeMatchTest, ModeTwoEditsTheOnlyOriginLayerInPlace)
{
    DataStore* sheet = layer("sheet", kLine,
                             {{"LINESTRING(0 0, 10 0)", "A", "1"},
                              {"LINESTRING(10 0, 20 0)", "A", "1"},
                              {"LINESTRING(0 5, 5 5)", "FAR", "2"}});
    ASSERT_NE(sheet, nullptr);
    MatchPtr match(DataEdgeMatch::create());
    match->addOriginDataStore(sheet);
    addVerticalEdge(*match);
    match->setMatchEdgeBuffer(0.01);
    match->addIdentityField("NAME");
    match->dealMatchEdge();
    // Confirms that the two pieces at the edge were found and the line ending at x = 5 was not.
    ASSERT_EQ(match->getMatchedFeatures().size(), 2u);
    DataStore* result = sheet;
    ASSERT_TRUE(match->exportMatchResult(result, 2)) << StoreCore::LastError::text();
    const auto written = lines(sheet);
    // Three features became two: the untouched line of length 5 and the merged one, 10 + 10 = 20
    // long.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].second, "FAR");
    EXPECT_NEAR(written[1].first, 20, 1e-9);
    EXPECT_EQ(written[1].second, "A");
}

TEST_F(DataEdgeMatchTest, ExportRefusals)
{
    DataStore* west = layer("west", kLine, {{"LINESTRING(0 0, 10 0)", "A", "1"}});
    DataStore* east = layer("east", kLine, {{"LINESTRING(10 0, 20 0)", "A", "1"}});
    DataStore* result = resultLayer(kLine);
    ASSERT_TRUE(west && east && result);
    MatchPtr match(DataEdgeMatch::create());
    match->addOriginDataStore(west);
    match->addOriginDataStore(east);
    addVerticalEdge(*match);
    // An export before dealMatchEdge is refused although origins, edge and result layer are
    // already in place.
    EXPECT_FALSE(match->exportMatchResult(result, 1)) << "before any matching";
    match->dealMatchEdge();
    DataStore* none = nullptr;
    EXPECT_FALSE(match->exportMatchResult(none, 1));
    EXPECT_FALSE(match->exportMatchResult(result, 0));
    // Editing in place is refused here because the match has two origins; the case that succeeds
    // has one.
    EXPECT_FALSE(match->exportMatchResult(result, 2)) << "two origin layers";
}

TEST_F(DataEdgeMatchTest, EdgeGeometriesByKindAndLifetime)
{
    struct Case {
        const char* wkt;
        std::uint64_t edges;
    };
    // The expected count follows the polygon parts: two for the multipolygon, while a polygon with
    // a hole or a multi-line stays one edge. A point is not accepted as an edge and adds nothing.
    const Case cases[] = {
        {"LINESTRING(0 0, 1 1)", 1},
        {"MULTILINESTRING((0 0, 1 1), (2 2, 3 3))", 1},
        {"POLYGON((0 0, 9 0, 9 9, 0 9, 0 0), (1 1, 2 1, 2 2, 1 1))", 1},
        {"MULTIPOLYGON(((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))", 2},
        {"POINT(1 1)", 0},
    };
    for (const Case& c : cases) {
        // Runs each shape under both ownership rules, including the point that is refused, so
        // taking over must also work for a geometry that is not kept.
        for (bool take : {false, true}) {
            SCOPED_TRACE(std::string(c.wkt) + (take ? " taken" : " copied"));
            DataEdgeMatch* match = DataEdgeMatch::create();
            ASSERT_NE(match, nullptr);
            GeometryPtr geometry = wkt(c.wkt);
            // When copied, the smart pointer still owns its geometry and frees it at the end of
            // the round, after the match is gone. The match must therefore hold a copy of its own.
            match->addMatchEdgeGeometry(take ? geometry.release() : geometry.get(), take);
            EXPECT_EQ(match->getMatchEdgeGeometryCount(), c.edges);
            DataEdgeMatch::destroy(match);
            // destroy resets the caller's pointer, so a stale handle cannot be used by mistake.
            EXPECT_EQ(match, nullptr);
        }
    }
}

} // namespace OverlayOpsTests
