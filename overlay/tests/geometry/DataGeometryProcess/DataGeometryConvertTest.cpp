// The store-to-store conversions: what each writes for the geometry kinds it
// meets, with which attributes, and what the shared store walk refuses.

#include "../GeometryOutputTestSupport.h"

#include <OverlayOps/geometry/DataGeometryProcess.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <StoreCore/LastError.h>

#include <cmath>

#include <functional>

namespace GeometryOutputTests {

using OverlayOps::DataGeometryProcess;

namespace {

// The alias is a std::function, not a plain function pointer, so the tables below can hold both
// the two-store static methods and a lambda that binds a third argument.
typedef std::function<bool(DataStore*, DataStore*)> Conversion;

// Drops the name and keeps the reading order, so a comparison of two such lists checks the number
// of features, their order, their codes and their texts in one go.
std::vector<std::pair<int, std::string>> codesAndWkt(const std::vector<Written>& written)
{
    // An empty layer gives an empty list, which equals an expected list without entries.
    std::vector<std::pair<int, std::string>> out;
    for (const Written& w : written)
        out.emplace_back(w.code, w.wkt);
    return out;
}

// Puts the hand-written texts through canonical. The read-back texts are compared as readBack
// delivers them, so both sides must end up in the same spelling; an expected text left out of this
// step could differ in format alone.
std::vector<std::pair<int, std::string>> canonicalAll(const std::vector<std::pair<int, std::string>>& expected)
{
    std::vector<std::pair<int, std::string>> out;
    for (const auto& e : expected)
        out.emplace_back(e.first, canonical(e.second));
    return out;
}

} // namespace

class DataGeometryConvertTest : public GeometryLayerTest {
protected:
    // Result layers start without features, so whatever readBack finds in them later was written
    // by the conversion under test.
    DataStore* empty(const char* name, Geometries::GeometryType type) { return layer(name, type, {}); }

    // An empty layer in a database of its own: two layers written at once
    // must not share a SQLite file, whose writer lock one of them holds.
    DataStore* emptyIn(const char* database, const char* name, Geometries::GeometryType type)
    {
        // The schema stays owned by this function and is destroyed on return; the creating call
        // only borrows the pointer.
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        // The database name becomes a file under the test's folder, so two different names give
        // two different SQLite files.
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_Sqlite, (m_folder + "/" + database).c_str(), name, schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        // Only a store that was really created is recorded. A failure comes back as null, so
        // callers have to check the result before they use it.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }
};

// Each conversion of a small source, read back as (CODE, WKT) in writing
// order: every written feature carries its source feature's CODE.
TEST_F(DataGeometryConvertTest, ConvertsEachGeometryKind)
{
    using namespace Geometries;
    // The two types are the declared kinds of the layers, not of each feature: a polygon layer
    // below also holds a point, and a line layer holds a multi-line. The expected list is in
    // writing order, and one source feature may appear in it several times or not at all.
    struct Case {
        const char* label;
        Conversion convert;
        GeometryType sourceType;
        std::vector<SourceFeature> source;
        GeometryType resultType;
        std::vector<std::pair<int, std::string>> expected;
    };
    // One shell and two triangular holes, three rings in total, so the line conversion has to
    // produce one multi-line with three members in ring order.
    const std::string twoHoles = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 2 1, 2 2, 1 1), (5 5, 6 5, 6 6, 5 5))";
    // Where a source code is absent from the expected list, the conversion skips that feature and
    // still succeeds: the point with code 3 in the polygon to line case and the line with code 5
    // in the polygon to single case. The centre points are measured along the line: (5 0, 5 2, 7
    // 2) has length 4, so its middle at 2 is the vertex (5 2), whereas the middle of its extent
    // would be (6 1).
    const std::vector<Case> cases = {
        {"multi to single: three parts, then one polygon", DataGeometryProcess::geometryMulti2Single,
         GeometryType_MultiPolygon,
         {{7, "m", "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 0, 6 0, 6 1, 5 0)), ((9 0, 10 0, 10 1, 9 0)))"},
          {8, "p", "POLYGON ((0 5, 1 5, 1 6, 0 5))"}},
         GeometryType_MultiPolygon,
         {{7, "POLYGON ((0 0, 1 0, 1 1, 0 0))"},
          {7, "POLYGON ((5 0, 6 0, 6 1, 5 0))"},
          {7, "POLYGON ((9 0, 10 0, 10 1, 9 0))"},
          {8, "POLYGON ((0 5, 1 5, 1 6, 0 5))"}}},
        {"polygon to line: two holes give one multi-line, none a ring", DataGeometryProcess::polygon2Polyline,
         GeometryType_Polygon,
         {{1, "a", twoHoles}, {2, "b", "POLYGON ((20 0, 21 0, 21 1, 20 0))"}, {3, "c", "POINT (4 4)"}},
         GeometryType_MultiLineString,
         {{1, "MULTILINESTRING ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 2 1, 2 2, 1 1), (5 5, 6 5, 6 6, 5 5))"},
          {2, "LINEARRING (20 0, 21 0, 21 1, 20 0)"}}},
        {"line to polygon on a point layer: one empty polygon per point", DataGeometryProcess::polyline2Polygon,
         GeometryType_Point, {{1, "a", "POINT (0 0)"}, {2, "b", "POINT (1 1)"}}, GeometryType_Polygon,
         {{1, "POLYGON EMPTY"}, {2, "POLYGON EMPTY"}}},
        {"line to polygon: open lines are closed, closed ones kept", DataGeometryProcess::polyline2Polygon,
         GeometryType_LineString,
         {{1, "open", "LINESTRING (0 0, 4 0, 4 4)"},
          {2, "closed", "LINESTRING (0 0, 4 0, 4 4, 0 0)"},
          {3, "multi", "MULTILINESTRING ((0 0, 9 0, 9 9, 0 9), (1 1, 2 1, 2 2, 1 1))"}},
         GeometryType_Polygon,
         {{1, "POLYGON ((0 0, 4 0, 4 4, 0 0))"},
          {2, "POLYGON ((0 0, 4 0, 4 4, 0 0))"},
          {3, "POLYGON ((0 0, 9 0, 9 9, 0 9, 0 0), (1 1, 2 1, 2 2, 1 1))"}}},
        {"polygon to single: each ring its own polygon", DataGeometryProcess::polygon2Single, GeometryType_Polygon,
         {{4, "h", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 2 1, 2 2, 1 1))"},
          {5, "l", "LINESTRING (0 0, 1 1)"}},
         GeometryType_Polygon,
         {{4, "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"}, {4, "POLYGON ((1 1, 2 1, 2 2, 1 1))"}}},
        {"vertices of a closed line: five points, first equal to last", DataGeometryProcess::geometry2Points,
         GeometryType_LineString, {{6, "r", "LINESTRING (0 0, 3 0, 3 3, 0 3, 0 0)"}}, GeometryType_Point,
         {{6, "POINT (0 0)"}, {6, "POINT (3 0)"}, {6, "POINT (3 3)"}, {6, "POINT (0 3)"}, {6, "POINT (0 0)"}}},
        {"start and end points: one for closed, two for open, points copied",
         DataGeometryProcess::geometry2StartEndPoints, GeometryType_LineString,
         {{1, "closed", "LINESTRING (0 0, 3 0, 3 3, 0 0)"},
          {2, "open", "LINESTRING (5 5, 6 5, 7 7)"},
          {3, "point", "POINT (9 9)"}},
         GeometryType_Point,
         {{1, "POINT (0 0)"}, {2, "POINT (5 5)"}, {2, "POINT (7 7)"}, {3, "POINT (9 9)"}}},
        {"centre points of lines and of each member line", DataGeometryProcess::polyline2CenterPoint,
         GeometryType_LineString,
         {{1, "l", "LINESTRING (0 0, 10 0)"}, {2, "m", "MULTILINESTRING ((0 0, 0 4), (5 0, 5 2, 7 2))"}},
         GeometryType_Point, {{1, "POINT (5 0)"}, {2, "POINT (0 2)"}, {2, "POINT (5 2)"}}},
    };
    // Numbers the layers, because all cases run inside one test and share its fixture; without it
    // the second case would ask for the names of the first again.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ++run;
        // The joined name is a temporary string that lives until the end of this statement, so its
        // c_str() is valid during the call but must not be kept.
        DataStore* source = layer(("src" + std::to_string(run)).c_str(), c.sourceType, c.source);
        DataStore* result = empty(("res" + std::to_string(run)).c_str(), c.resultType);
        // A fatal assertion here ends the whole test, not just this case, so the cases after it do
        // not run. The trace label tells which case stopped it.
        ASSERT_NE(source, nullptr);
        ASSERT_NE(result, nullptr);
        // Fatal as well, since reading back after a failed conversion would only add a misleading
        // second failure.
        ASSERT_TRUE(c.convert(source, result)) << LastError::text();
        const std::vector<Written> written = readBack(result);
        // Both lists are compared as a whole: a missing, extra or reordered feature fails just as
        // a wrong geometry does.
        EXPECT_EQ(codesAndWkt(written), canonicalAll(c.expected));
        // The code was compared above. For the name it is enough that it is not empty, as every
        // source feature in the table has one.
        for (const Written& w : written)
            EXPECT_FALSE(w.name.empty()) << "attributes go with every written feature";
    }
}

// The shared walk: a missing store or a source without features gives false
// with the reason, and the result layer stays untouched.
TEST_F(DataGeometryConvertTest, RefusesMissingStoresAndEmptySources)
{
    // The layer name matters: the error text is searched for it further down.
    DataStore* none = empty("none", Geometries::GeometryType_Polygon);
    // The result layer starts with one feature, so both an added feature and a cleared layer would
    // show in the count.
    DataStore* result = layer("kept", Geometries::GeometryType_Polygon, {{9, "k", "POLYGON ((0 0, 1 0, 1 1, 0 0))"}});
    // The island conversion takes three arguments; the lambda fixes the island store to null so
    // that it fits the two-store signature.
    const std::vector<std::pair<const char*, Conversion>> conversions = {
        {"geometryMulti2Single", DataGeometryProcess::geometryMulti2Single},
        {"polygon2Polyline", DataGeometryProcess::polygon2Polyline},
        {"polygon2InteriorPoint", DataGeometryProcess::polygon2InteriorPoint},
        {"geometry2Points", DataGeometryProcess::geometry2Points},
        {"polygonExcludeIsland",
         [](DataStore* s, DataStore* r) { return DataGeometryProcess::polygonExcludeIsland(s, r, nullptr); }},
    };
    for (const auto& conversion : conversions) {
        SCOPED_TRACE(conversion.first);
        // Clearing first makes sure the text read after the next call was set by this conversion
        // and not left over from the one before.
        LastError::clear();
        EXPECT_FALSE(conversion.second(none, result));
        EXPECT_NE(LastError::text().find("no features"), std::string::npos) << LastError::text();
        // The phrase "no features" does not contain "none", so this is a separate check that the
        // message carries the layer's name.
        EXPECT_NE(LastError::text().find("none"), std::string::npos) << "names the layer";
        EXPECT_FALSE(conversion.second(nullptr, result));
        EXPECT_FALSE(conversion.second(none, nullptr));
    }
    // One count after the loop covers all fifteen refused calls, three for each of the five
    // conversions.
    EXPECT_EQ(readBack(result).size(), 1u);
    // The start and end points read the source whole: an empty one is done.
    EXPECT_TRUE(DataGeometryProcess::geometry2StartEndPoints(none, result));
    // Success here means nothing was written: the polygon put in at the start is still the single
    // feature.
    EXPECT_EQ(readBack(result).size(), 1u);
}

// Outer shells only without an island store; with one, every hole becomes a
// feature of it with the polygon's attributes. A line source is refused.
TEST_F(DataGeometryConvertTest, ExcludesIslandsIntoTheirOwnStore)
{
    // Feature 1 has one shell and two holes. Feature 2 has two members of which the second has a
    // hole, so it must give two shells but one island.
    const std::vector<SourceFeature> source = {
        {1, "a", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 2 1, 2 2, 1 1), (5 5, 6 5, 6 6, 5 5))"},
        {2, "b", "MULTIPOLYGON (((20 0, 30 0, 30 10, 20 0)), ((40 0, 50 0, 50 10, 40 10, 40 0), (41 1, 42 1, 42 2, 41 1)))"},
    };
    DataStore* polygons = layer("polygons", Geometries::GeometryType_Polygon, source);
    // Shared by both runs below: the shells must come out the same whether or not the holes are
    // collected. The multipolygon is split, so code 2 occurs twice.
    const std::vector<std::pair<int, std::string>> shells = canonicalAll({
        {1, "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {2, "POLYGON ((20 0, 30 0, 30 10, 20 0))"},
        {2, "POLYGON ((40 0, 50 0, 50 10, 40 10, 40 0))"},
    });

    DataStore* shellsOnly = empty("shells_only", Geometries::GeometryType_Polygon);
    // With a null island store the holes are dropped and the call still succeeds.
    ASSERT_TRUE(DataGeometryProcess::polygonExcludeIsland(polygons, shellsOnly, nullptr)) << LastError::text();
    EXPECT_EQ(codesAndWkt(readBack(shellsOnly)), shells);

    DataStore* outer = empty("outer", Geometries::GeometryType_Polygon);
    // The shells and the islands are written during the same call, so the second target gets its
    // own database file.
    DataStore* islands = emptyIn("islands.sqlite", "islands", Geometries::GeometryType_Polygon);
    ASSERT_NE(islands, nullptr) << LastError::text();
    ASSERT_TRUE(DataGeometryProcess::polygonExcludeIsland(polygons, outer, islands)) << LastError::text();
    EXPECT_EQ(codesAndWkt(readBack(outer)), shells);
    // The holes follow the order of the source features and, within a feature, the order of its
    // rings. Each hole ring is now the shell of a polygon: two for code 1, one for code 2.
    EXPECT_EQ(codesAndWkt(readBack(islands)), canonicalAll({
                                                  {1, "POLYGON ((1 1, 2 1, 2 2, 1 1))"},
                                                  {1, "POLYGON ((5 5, 6 5, 6 6, 5 5))"},
                                                  {2, "POLYGON ((41 1, 42 1, 42 2, 41 1))"},
                                              }));

    // The refusal depends on the kind of the layer, so one ordinary line feature is enough to
    // trigger it.
    DataStore* lines = layer("lines", Geometries::GeometryType_LineString, {{1, "l", "LINESTRING (0 0, 1 1)"}});
    DataStore* refused = empty("refused", Geometries::GeometryType_Polygon);
    LastError::clear();
    EXPECT_FALSE(DataGeometryProcess::polygonExcludeIsland(lines, refused, nullptr));
    EXPECT_NE(LastError::text().find("not a polygon layer"), std::string::npos) << LastError::text();
    // The refusal has to come before the first write.
    EXPECT_TRUE(readBack(refused).empty());
}

// Hulls and boxes: an empty selection is filled with every feature id; a
// given selection limits what is written; a degenerate box is left out.
TEST_F(DataGeometryConvertTest, HullsAndBoxesFollowTheSelection)
{
    // The first polygon is concave: its own area is 12, while its hull is the full 4 by 4 square.
    // The second feature is a line with all points on y = 0, so its extent has no height. The
    // third is a 2 by 1 rectangle.
    DataStore* source = layer("shapes", Geometries::GeometryType_Polygon,
                              {{1, "a", "POLYGON ((0 0, 4 0, 2 1, 4 4, 0 4, 0 0))"},
                               {2, "b", "LINESTRING (10 0, 11 0, 12 0)"},
                               {3, "c", "POLYGON ((20 0, 22 0, 22 1, 20 1, 20 0))"}});
    DataStore* hulls = empty("hulls", Geometries::GeometryType_Polygon);
    // The selection is both input and output: it goes in empty and comes back filled, so a caller
    // that reuses the vector afterwards passes a real selection.
    StoreCoreVectorT<int> selection;
    ASSERT_TRUE(DataGeometryProcess::geometryConvexHull(source, selection, hulls)) << LastError::text();
    EXPECT_EQ(std::vector<int>(selection.begin(), selection.end()), (std::vector<int>{1, 2, 3}));
    const std::vector<Written> written = readBack(hulls);
    // Guards the access to the first element below. The number of hulls is not fixed here; only
    // the first one is examined.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[0].code, 1);
    // An area of 16 instead of 12 shows that the dent at (2 1) was closed. The absolute value
    // keeps the check free of the sign that ring direction could bring, and the parsed geometry
    // lives until the statement ends.
    EXPECT_NEAR(std::fabs(Algorithm::GeometryAlgorithm::cacGeometryArea(wkt(written[0].wkt).get())), 16.0, 1e-9);

    DataStore* boxes = empty("boxes", Geometries::GeometryType_Polygon);
    // Id 1 is left out on purpose of the check: its box would be 4 by 4, and it must not appear in
    // the result.
    StoreCoreVectorT<int> some;
    some.push_back(2);
    some.push_back(3);
    ASSERT_TRUE(DataGeometryProcess::geometryMinBox(source, some, boxes)) << LastError::text();
    const std::vector<Written> box = readBack(boxes);
    // Two ids were selected and one box is expected, so the degenerate feature is skipped without
    // making the call fail.
    ASSERT_EQ(box.size(), 1u) << "the straight line has no box";
    EXPECT_EQ(box[0].code, 3);
    // The box of the rectangle is the rectangle itself, 2 times 1.
    EXPECT_NEAR(std::fabs(Algorithm::GeometryAlgorithm::cacGeometryArea(wkt(box[0].wkt).get())), 2.0, 1e-9);
}

// Island polygons by field value: the largest of three polygons with the
// other two exterior rings as holes; a group of multipolygons writes
// nothing; a value with a single quote is a group of its own.
TEST_F(DataGeometryConvertTest, PolygonlizesGroupsByFieldValue)
{
    // In group A the largest polygon is the second one, so shape and attributes come from
    // different features. Read as condition syntax, the quotes in the last value would form a test
    // that is true for every feature; as plain text it matches its own feature alone.
    DataStore* source = layer("groups", Geometries::GeometryType_Polygon,
                              {{1, "A", "POLYGON ((2 2, 3 2, 3 3, 2 3, 2 2))"},
                               {2, "A", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
                               {3, "A", "POLYGON ((5 5, 6 5, 6 6, 5 5))"},
                               {4, "M", "MULTIPOLYGON (((20 0, 21 0, 21 1, 20 0)))"},
                               {5, "O'Neil", "POLYGON ((30 0, 31 0, 31 1, 30 0))"},
                               {6, "O", "POLYGON ((40 0, 41 0, 41 1, 40 0))"},
                               {7, "O'Neil' OR 'x'='x", "POLYGON ((50 0, 51 0, 51 1, 50 0))"}});
    DataStore* result = empty("islands", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(DataGeometryProcess::dataPolygonlize(source, "NAME", result)) << LastError::text();
    const std::vector<Written> written = readBack(result);
    // The code is left out of these pairs and checked on its own at the end. Five groups give four
    // pairs, as M holds just a multipolygon. The order is that of the values, not of the source: O
    // with code 6 comes before O'Neil with code 5, because a prefix sorts first.
    std::vector<std::pair<std::string, std::string>> byName;
    for (const Written& w : written)
        byName.emplace_back(w.name, w.wkt);
    // Values in byte order; the group takes the first feature's values.
    EXPECT_EQ(byName, (std::vector<std::pair<std::string, std::string>>{
                          {"A", canonical("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 3 2, 3 3, 2 3, 2 2), "
                                          "(5 5, 6 5, 6 6, 5 5))")},
                          {"O", canonical("POLYGON ((40 0, 41 0, 41 1, 40 0))")},
                          {"O'Neil", canonical("POLYGON ((30 0, 31 0, 31 1, 30 0))")},
                          {"O'Neil' OR 'x'='x", canonical("POLYGON ((50 0, 51 0, 51 1, 50 0))")},
                      }));
    // Needed before the access below, as the comparison above does not stop the test when it
    // fails.
    ASSERT_FALSE(written.empty());
    // The shape of group A is that of feature 2, but its attributes are those of feature 1, the
    // first one in the group.
    EXPECT_EQ(written[0].code, 1);
}

} // namespace GeometryOutputTests
