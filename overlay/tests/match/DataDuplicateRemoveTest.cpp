// Duplicate removal: the first of two duplicates in reading order is kept,
// lines, rings, polygons and points by their measures (and the overlay of
// the precision check), multipart features written once, outputs and
// unfiltered features, repeated runs and failures.

#include "MatchTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/match/DataDuplicateRemove.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <string>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataDuplicateRemove;

// Reads the value at key 1, the TAG field, of each feature in reading order, so the results show
// which features were kept and in what order. A missing value gives an empty text instead of
// shifting the list.
std::vector<std::string> duplicateTags(DataStore* store)
{
    std::vector<std::string> tags;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        const char* text = feature.Attributemap().find(1) ? feature.Attributemap().at(1).toString() : nullptr;
        tags.push_back(text != nullptr ? text : "");
        return true;
    }));
    return tags;
}

typedef std::vector<std::pair<const char*, const char*> > DuplicateRows;

// Gives each feature a short tag, so that a test can tell which of two equal geometries was
// written.
class DataDuplicateRemoveTest : public MatchLayerTest {
protected:
    DataStore* layer(const std::string& name, Geometries::GeometryType type, const DuplicateRows& rows)
    {
        // Wraps each pair of tag and WKT into a table row with a single text value.
        std::vector<MatchLayerRow> table;
        for (const auto& row : rows)
            table.push_back({{row.first}, row.second});
        return matchTextLayer(name.c_str(), type, {"TAG"}, table);
    }
};

// Each case writes one input layer to one output layer. The tags left over show which feature
// counted as the duplicate.
TEST_F(DataDuplicateRemoveTest, TheFirstOfTwoDuplicatesIsKept)
{
    const char* square = "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))";
    // The length is 4 + 4 + 2 + 2 + 2 + 2 = 16, as for the square, but the enclosed area is 12
    // instead of 16. Only the area can tell the two rings apart, and it differs by 4.
    const char* ell = "LINESTRING (0 0, 4 0, 4 4, 2 4, 2 2, 0 2, 0 0)"; // envelope and length of the square ring
    const char* ring = "LINESTRING (0 0, 4 0, 4 4, 0 4, 0 0)";
    // "distance" goes to setBufferDistance(), "precision" to setPrecisionCheck(), and "written"
    // lists the expected tags in order.
    struct Case {
        const char* name;
        Geometries::GeometryType type;
        DuplicateRows rows;
        double distance;
        bool precision;
        std::vector<std::string> written;
    };
    // Both diagonals have the same envelope and a length of about 10.05, so only the precision
    // check separates them. For the rings the limit is the squared distance: 2.0 gives 4, which
    // the difference of 4 just meets, while 1.9 gives 3.61 and both stay. The second multipolygon
    // with new parts has two of them and is still written once. At distance 0 a point 1e-13 away
    // is kept, and only the exact repeat is dropped.
    const std::vector<Case> cases = {
        {"identical lines", Geometries::GeometryType_LineString,
         {{"a", "LINESTRING (0 0, 10 0, 10 5)"}, {"b", "LINESTRING (0 0, 10 0, 10 5)"}}, 0, false, {"a"}},
        {"a reversed line", Geometries::GeometryType_LineString,
         {{"a", "LINESTRING (0 0, 10 0, 10 5)"}, {"b", "LINESTRING (10 5, 10 0, 0 0)"}}, 0, false, {"a"}},
        {"a reversed line, precision check", Geometries::GeometryType_LineString,
         {{"a", "LINESTRING (0 0, 10 0, 10 5)"}, {"b", "LINESTRING (10 5, 10 0, 0 0)"}}, 0, true, {"a"}},
        {"crossing diagonals match by their measures", Geometries::GeometryType_LineString,
         {{"a", "LINESTRING (0 0, 10 1)"}, {"b", "LINESTRING (0 1, 10 0)"}}, 0.5, false, {"a"}},
        {"crossing diagonals do not coincide", Geometries::GeometryType_LineString,
         {{"a", "LINESTRING (0 0, 10 1)"}, {"b", "LINESTRING (0 1, 10 0)"}}, 0.5, true, {"a", "b"}},
        {"rings whose areas differ by the squared distance", Geometries::GeometryType_LineString,
         {{"a", ring}, {"b", ell}}, 2.0, false, {"a"}},
        {"rings whose areas differ by more", Geometries::GeometryType_LineString, {{"a", ring}, {"b", ell}}, 1.9,
         false, {"a", "b"}},
        {"a multipolygon of repeated parts is not written", Geometries::GeometryType_MultiPolygon,
         {{"a", "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 4, 0 0)), ((10 0, 14 0, 14 4, 10 4, 10 0)))"},
          {"b", "MULTIPOLYGON (((10 0, 14 0, 14 4, 10 4, 10 0)), ((0 0, 4 0, 4 4, 0 4, 0 0)))"}},
         0, false, {"a"}},
        {"with one new part it is written once", Geometries::GeometryType_MultiPolygon,
         {{"a", "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 4, 0 0)))"},
          {"b", "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 4, 0 0)), ((20 0, 24 0, 24 4, 20 4, 20 0)), "
                "((30 0, 34 0, 34 4, 30 4, 30 0)))"}},
         0, false, {"a", "b"}},
        {"identical polygons", Geometries::GeometryType_Polygon, {{"a", square}, {"b", square}}, 0, false, {"a"}},
        {"points closer than the fuzzy tolerance at distance 0 do not meet", Geometries::GeometryType_Point,
         {{"a", "POINT (1 1)"}, {"b", "POINT (1.0000000000001 1)"}, {"c", "POINT (1 1)"}}, 0, false, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* input = layer("input", c.type, c.rows);
        DataStore* output = layer("output", c.type, {});
        // A new operator for each case, so that distance and precision check start from their
        // defaults.
        DataDuplicateRemove op;
        op.addDataStore(input);
        op.addOutputDataStore(output);
        op.setBufferDistance(c.distance);
        op.setPrecisionCheck(c.precision);
        ASSERT_TRUE(op.process()) << LastError::text();
        // Compares the order as well as the tags.
        EXPECT_EQ(duplicateTags(output), c.written);
    }
}

// The square occurs as f2 in the first layer and as s1 in the second, so a duplicate has to be
// found across layers.
TEST_F(DataDuplicateRemoveTest, LayersOutputsAndUnfilteredFeatures)
{
    const char* square = "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))";
    DataStore* first = layer("first", Geometries::GeometryType_Polygon,
                             {{"f1", "POLYGON ((10 0, 14 0, 14 4, 10 4, 10 0))"}, {"f2", square}});
    DataStore* second = layer("second", Geometries::GeometryType_Polygon,
                              {{"s1", square}, {"s2", "POLYGON ((20 0, 24 0, 24 4, 20 4, 20 0))"}});
    {
        // One output per input: the earlier layer keeps the repeated square.
        DataStore* out1 = layer("out1", Geometries::GeometryType_Polygon, {});
        DataStore* out2 = layer("out2", Geometries::GeometryType_Polygon, {});
        DataDuplicateRemove op;
        // The order in which the layers are added decides which copy stays: f2 is read before s1,
        // so s1 is the one dropped.
        op.addDataStore(first);
        op.addDataStore(second);
        op.addOutputDataStore(out1);
        op.addOutputDataStore(out2);
        ASSERT_TRUE(op.process());
        EXPECT_EQ(duplicateTags(out1), (std::vector<std::string>{"f1", "f2"}));
        EXPECT_EQ(duplicateTags(out2), (std::vector<std::string>{"s2"}));
        // A second run starts afresh and writes the same again.
        ASSERT_TRUE(op.process());
        // The output is not emptied between runs, so it holds both results. Had the second run
        // still known the features of the first, it would have taken all of them for duplicates
        // and added nothing.
        EXPECT_EQ(duplicateTags(out1), (std::vector<std::string>{"f1", "f2", "f1", "f2"}));
    }
    {
        // One output for both; with the filter and outputNoFilter, the
        // features the filter leaves out come first.
        DataStore* out = layer("out", Geometries::GeometryType_Polygon, {});
        DataDuplicateRemove op;
        op.addDataStore(first);
        op.addDataStore(second);
        op.addOutputDataStore(out);
        // Only the second layer is filtered, and its s1 falls outside the filter.
        op.addFilterSelections(second, "TAG = 's2'");
        op.setOutputNoFilter(true);
        ASSERT_TRUE(op.process()) << LastError::text();
        // s1 is written although it repeats the square of f2: features outside the filter are
        // passed on without being compared.
        EXPECT_EQ(duplicateTags(out), (std::vector<std::string>{"f1", "f2", "s1", "s2"}));
    }
}

// Every failure must return false and leave a reason in LastError that contains the text given in
// the case.
TEST_F(DataDuplicateRemoveTest, Failures)
{
    DataStore* input = layer("input", Geometries::GeometryType_Point, {{"a", "POINT (1 1)"}, {"b", "POINT (2 2)"}});
    DataStore* empty = layer("empty", Geometries::GeometryType_Point, {});
    DataStore* output = layer("output", Geometries::GeometryType_Point, {});
    struct Case {
        const char* name;
        DataStore* input;
        DataStore* output;
        const char* where;
        const char* reason;
    };
    // A null layer counts as not added, hence "no input" and "no output". An input without
    // features is a failure too, because nothing is kept. The last case names a field the layer
    // does not have.
    const std::vector<Case> cases = {
        {"no input", nullptr, output, nullptr, "no input"},
        {"no output", input, nullptr, nullptr, "no output"},
        {"nothing kept", empty, output, nullptr, "no feature was kept"},
        {"refused where text", input, output, "NO_SUCH = 1", "where text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataDuplicateRemove op;
        op.addDataStore(c.input);
        op.addOutputDataStore(c.output);
        if (c.where != nullptr)
            op.addFilterSelections(c.input, c.where);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
    }
    // The cases share one output layer, so this shows that none of them wrote a feature before
    // failing. It has to come before the next run, which is given a store wrapped around the same
    // layer.
    EXPECT_TRUE(duplicateTags(output).empty());
    // Here the failure comes from the output store during writing, and the store's own reason, "no
    // room", must still be in the error text after process() returns.
    OperatorRunSupport::RefusingStore refusing(output, 1);
    DataDuplicateRemove op;
    op.addDataStore(input);
    op.addOutputDataStore(&refusing);
    EXPECT_FALSE(op.process());
    EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
}

} // namespace
} // namespace OverlayOpsTests
