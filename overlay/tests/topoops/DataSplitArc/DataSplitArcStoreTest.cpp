/*
 * Runs DataSplitArc in store mode on small hand-written lines and compares the written pieces with
 * expected WKT. A helper builds options that always select store mode and a 60 degree bend limit,
 * and the tests vary points, break length, buffer, end rule and restricting lines on top. The
 * table test feeds one layer per case, the next test feeds two origin layers into one result, and
 * both go through splitArcRun. The last test drives the operation directly, because it needs
 * setups with a store left out.
 */
#include "DataSplitArcTestSupport.h"

namespace TopoOpsTests {
namespace {

using OverlayOps::DataSplitArc;

// The cases are filled by position, so reordering these fields means reordering every table entry.
struct StoreSplitCase {
    const char* name;
    std::vector<TopoOpsFeature> lines;
    SplitArcOptions options;
    // An empty list means the run succeeds and writes no piece.
    std::vector<std::string> expected;
};

// A break length of 0 turns bend cutting off, so only the points can cut. The buffer is how far a
// point may lie from a line and still cut it.
SplitArcOptions storeSplitOptions(std::vector<std::string> points, double breakLength, double buffer = 0.5)
{
    SplitArcOptions options;
    options.mode = DataSplitArc::kStoreMode;
    options.points = std::move(points);
    options.breakLength = breakLength;
    options.breakAngleDegrees = 60;
    options.buffer = buffer;
    return options;
}

TEST_F(DataSplitArcTest, StoreModeCutsEachLineOnItsOwn)
{
    // The point is 2 from its foot (5 0), inside the buffer of 3, so distance alone would allow
    // the cut. Only the line at y = 1, lying between point and foot, stops it.
    SplitArcOptions restricted = storeSplitOptions({"POINT (5 2)"}, 0, 3);
    restricted.restricting = {"LINESTRING (0 1, 10 1)"};
    SplitArcOptions endRule = storeSplitOptions({"POINT (5 0)", "POINT (50 0)", "POINT (95 0)"}, 0, 10);
    // The flag is or-ed in, since a plain assignment would drop the store mode set by the helper.
    endRule.mode |= DataSplitArc::kEndRule;
    endRule.breakDistance = 1;

    // Bend example: at (50 0) the line turns back with about 6 degrees between its segments, well
    // under 60, and both segments are longer than 20, so it is cut there. Going on to (100 5)
    // leaves about 174 degrees and no cut.
    const std::vector<StoreSplitCase> cases = {
        {"a multi-line is cut member by member",
         {{"MULTILINESTRING ((0 0, 10 0), (0 5, 10 5))", 3}},
         storeSplitOptions({"POINT (4 0)", "POINT (6 5)"}, 0),
         {"LINESTRING (0 0, 4 0)", "LINESTRING (4 0, 10 0)", "LINESTRING (0 5, 6 5)", "LINESTRING (6 5, 10 5)"}},
        {"break length 0 leaves only the point cuts", {{"LINESTRING (0 0, 50 0, 0 5)", 3}},
         storeSplitOptions({"POINT (20 0)"}, 0), {"LINESTRING (0 0, 20 0)", "LINESTRING (20 0, 50 0, 0 5)"}},
        {"bends first, then the points cut the bend pieces", {{"LINESTRING (0 0, 50 0, 0 5)", 3}},
         storeSplitOptions({"POINT (20 0)"}, 20),
         {"LINESTRING (0 0, 20 0)", "LINESTRING (20 0, 50 0)", "LINESTRING (50 0, 0 5)"}},
        {"no sharp bend and no split layer: written whole", {{"LINESTRING (0 0, 50 0, 100 5)", 3}},
         storeSplitOptions({}, 20), {"LINESTRING (0 0, 50 0, 100 5)"}},
        {"one point on an inner vertex cuts there", {{"LINESTRING (0 0, 5 0, 10 0)", 3}},
         storeSplitOptions({"POINT (5 0)"}, 0), {"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 10 0)"}},
        {"of several points one at a vertex cuts nothing", {{"LINESTRING (0 0, 5 0, 10 0)", 3}},
         storeSplitOptions({"POINT (5 0)", "POINT (8 0)"}, 0), {"LINESTRING (0 0, 5 0, 8 0)", "LINESTRING (8 0, 10 0)"}},
        {"a foot within the fuzzy tolerance of an end cuts nothing", {{"LINESTRING (0 0, 10 0)", 3}},
         storeSplitOptions({"POINT (0.05 0.2)"}, 0), {"LINESTRING (0 0, 10 0)"}},
        {"buffer 0 finds only points on the line", {{"LINESTRING (0 0, 10 0)", 3}},
         storeSplitOptions({"POINT (4 0.2)", "POINT (6 0)"}, 0, 0), {"LINESTRING (0 0, 6 0)", "LINESTRING (6 0, 10 0)"}},
        {"a restricting line across the way to the foot stops the cut", {{"LINESTRING (0 0, 10 0)", 3}}, restricted,
         {"LINESTRING (0 0, 10 0)"}},
        {"end rule: of 5, 50 and 95 only 50 cuts", {{"LINESTRING (0 0, 100 0)", 3}}, endRule,
         {"LINESTRING (0 0, 50 0)", "LINESTRING (50 0, 100 0)"}},
        {"crossing lines are not cut at their crossing",
         {{"LINESTRING (0 0, 10 0)", 3}, {"LINESTRING (5 -5, 5 5)", 4}}, storeSplitOptions({"POINT (8 0)"}, 0),
         {"LINESTRING (0 0, 8 0)", "LINESTRING (8 0, 10 0)", "LINESTRING (5 -5, 5 5)"}},
        {"a polygon in a line layer writes nothing", {{"POLYGON ((0 0, 10 0, 10 10, 0 0))", 3}},
         storeSplitOptions({"POINT (5 0)"}, 0), {}},
    };
    for (const StoreSplitCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        const SplitArcWritten written = splitArcRun(entry.lines, entry.options);
        // The polygon case must pass here too: an unusable geometry is skipped, not reported as a
        // failure.
        EXPECT_TRUE(written.answered) << LastError::text();
        EXPECT_EQ(written.pieces, normalised(entry.expected));
        expectPiecesOnTheirSources(entry.lines, written);
    }
}

TEST_F(DataSplitArcTest, StoreModeWritesTwoOriginLayersIntoOneResult)
{
    SplitArcOptions options = storeSplitOptions({"POINT (5 0)", "POINT (5 9)"}, 0);
    // Each inner list is one origin layer. The lines are 9 apart and the buffer is 0.5, so each
    // point reaches just one of them.
    const std::vector<std::vector<TopoOpsFeature> > layers = {{{"LINESTRING (0 0, 10 0)", 1}},
                                                              {{"LINESTRING (0 9, 10 9)", 2}}};
    const SplitArcWritten written = splitArcRun(layers, options);
    EXPECT_TRUE(written.answered) << LastError::text();
    EXPECT_EQ(written.pieces, normalised({"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 10 0)", "LINESTRING (0 9, 5 9)",
                                          "LINESTRING (5 9, 10 9)"}));
    // Two pieces per line, each keeping the code of its source line, show that attributes stay
    // with their layer.
    EXPECT_EQ(written.codes, (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(DataSplitArcTest, StoreModeRefusesMissingStores)
{
    DataStore* lines = layerOf("missingLines", Geometries::GeometryType_LineString,
                               std::vector<TopoOpsFeature>{{"LINESTRING (0 0, 10 0)", 1}});
    {
        DataSplitArc op;
        op.addOriginDataStore(lines);
        op.setProcessMode(DataSplitArc::kStoreMode);
        // Clearing first ensures that the text found below comes from this run.
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("no result store"), std::string::npos) << LastError::text();
    }
    {
        DataSplitArc op;
        // The result store is present here, so the missing origin layer is what gets reported.
        op.addResultDataStore(resultLayer("missingResult", Geometries::GeometryType_LineString));
        op.setProcessMode(DataSplitArc::kStoreMode);
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("no line layer"), std::string::npos) << LastError::text();
    }
}

} // namespace
} // namespace TopoOpsTests
