/*
 * Runs the arc splitter on small hand-written layers and compares the written pieces with expected
 * WKT. Three tests go through splitArcRun, which builds the layers, sets the tolerances, processes
 * once and hands back the pieces with their CODE values. Two tests drive DataSplitArc themselves,
 * because they need a second process() on the same operator or a result store that refuses to be
 * written. One calls the static cutAtFeet on a bare line, without layers or topology. Expected
 * texts pass through normalised() so that they match the writer's spelling.
 */
#include "DataSplitArcTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

namespace TopoOpsTests {
namespace {

using OverlayOps::DataSplitArc;

// The expected pieces are normalised before the comparison, so a row can list them in their order
// along the line.
struct SplitArcCase {
    const char* name;
    std::vector<TopoOpsFeature> lines;
    SplitArcOptions options;
    std::vector<std::string> expected;
};

// The fuzzy tolerance stays at 0.1 and the break values at 0; a case that needs other values sets
// them on the returned options.
SplitArcOptions splitArcOptions(std::vector<std::string> points, double buffer, unsigned char mode = 0)
{
    SplitArcOptions options;
    options.points = std::move(points);
    options.buffer = buffer;
    options.mode = mode;
    return options;
}

TEST_F(DataSplitArcTest, TopologyArcsAreCutAtTheFeetOfTheSplitPoints)
{
    // The point (5 0.5) used with this pair is 0.5 from the first line and 1.5 from the second. A
    // buffer of 3 reaches both, so distance alone does not rule out the far arc.
    const std::vector<TopoOpsFeature> parallel = {{"LINESTRING (0 0, 10 0)", 1}, {"LINESTRING (0 2, 10 2)", 2}};
    // This restricting line is far from the ways (5 0.5)-(5 0) and (5 0.5)-(5 2). Merely having a
    // restricting layer changes the result from cutting the nearest arc to cutting each arc whose
    // way is free.
    SplitArcOptions freeWays = splitArcOptions({"POINT (5 0.5)"}, 3);
    freeWays.restricting = {"LINESTRING (20 20, 30 30)"};
    // The line at y = 1.5 crosses the way from y = 0.5 up to y = 2 but not the way down to y = 0,
    // so the near arc is still cut.
    SplitArcOptions blockedWay = splitArcOptions({"POINT (5 0.5)"}, 3);
    blockedWay.restricting = {"LINESTRING (0 1.5, 10 1.5)"};
    SplitArcOptions endRule = splitArcOptions({"POINT (5 0)", "POINT (50 0)", "POINT (95 0)"}, 10, DataSplitArc::kEndRule);
    endRule.breakDistance = 1;
    // Copied after points, buffer and mode are set, so the two option sets differ in the break
    // distance alone.
    SplitArcOptions endRuleOff = endRule;
    endRuleOff.breakDistance = 0;

    // The feet behind the less obvious rows: (0.05 0.5) projects to (0.05 0), which is 0.05 from
    // the end and inside the fuzzy tolerance of 0.1. With buffer 0, (5 0.5) is outside the flat
    // envelopes at y = 0 and y = 2. The envelope 0..10 by 0..10 of the bent line holds (3 8),
    // which is 7 from the upright segment and 8 from the lower one, so the foot is (10 8). In the
    // tie both arcs are 0.5 away.
    const std::vector<SplitArcCase> cases = {
        {"between two parallel arcs only the nearer is cut", parallel, splitArcOptions({"POINT (5 0.5)"}, 3),
         {"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 10 0)", "LINESTRING (0 2, 10 2)"}},
        {"with a restricting layer blocking neither way both are cut", parallel, freeWays,
         {"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 10 0)", "LINESTRING (0 2, 5 2)", "LINESTRING (5 2, 10 2)"}},
        {"a restricting line across the way to the far arc keeps it whole", parallel, blockedWay,
         {"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 10 0)", "LINESTRING (0 2, 10 2)"}},
        {"a foot within the fuzzy tolerance of an end cuts nothing", {{"LINESTRING (0 0, 10 0)", 1}},
         splitArcOptions({"POINT (0.05 0.5)"}, 1), {"LINESTRING (0 0, 10 0)"}},
        {"buffer 0: an arc whose envelope misses the point is no candidate", parallel,
         splitArcOptions({"POINT (5 0.5)"}, 0), {"LINESTRING (0 0, 10 0)", "LINESTRING (0 2, 10 2)"}},
        {"buffer 0: an arc whose envelope holds the point is cut at its projection",
         {{"LINESTRING (0 0, 10 0, 10 10)", 1}}, splitArcOptions({"POINT (3 8)"}, 0),
         {"LINESTRING (0 0, 10 0, 10 8)", "LINESTRING (10 8, 10 10)"}},
        {"equally near arcs: the one made first is cut", {{"LINESTRING (0 0, 10 0)", 1}, {"LINESTRING (0 1, 10 1)", 2}},
         splitArcOptions({"POINT (5 0.5)"}, 1),
         {"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 10 0)", "LINESTRING (0 1, 10 1)"}},
        {"three points on three segments give four pieces", {{"LINESTRING (0 0, 10 0, 10 10, 0 10)", 1}},
         splitArcOptions({"POINT (5 10)", "POINT (5 0)", "POINT (10 5)"}, 0.5),
         {"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 10 0, 10 5)", "LINESTRING (10 5, 10 10, 5 10)",
          "LINESTRING (5 10, 0 10)"}},
        {"two points on one segment give three pieces", {{"LINESTRING (0 0, 10 0)", 1}},
         splitArcOptions({"POINT (7 0)", "POINT (3 0)"}, 0.5),
         {"LINESTRING (0 0, 3 0)", "LINESTRING (3 0, 7 0)", "LINESTRING (7 0, 10 0)"}},
        {"end rule on one segment: only the cut at 50 stays", {{"LINESTRING (0 0, 100 0)", 1}}, endRule,
         {"LINESTRING (0 0, 50 0)", "LINESTRING (50 0, 100 0)"}},
        {"end rule over three segments: only the cut at 50 stays", {{"LINESTRING (0 0, 30 0, 70 0, 100 0)", 1}},
         endRule, {"LINESTRING (0 0, 30 0, 50 0)", "LINESTRING (50 0, 70 0, 100 0)"}},
        {"end rule with break distance 0 drops none", {{"LINESTRING (0 0, 100 0)", 1}}, endRuleOff,
         {"LINESTRING (0 0, 5 0)", "LINESTRING (5 0, 50 0)", "LINESTRING (50 0, 95 0)", "LINESTRING (95 0, 100 0)"}},
    };
    for (const SplitArcCase& entry : cases) {
        // The rows share the same checks, so the trace is what tells which row failed; the checks
        // do not abort, and later rows still run.
        SCOPED_TRACE(entry.name);
        const SplitArcWritten written = splitArcRun(entry.lines, entry.options);
        EXPECT_TRUE(written.answered) << LastError::text();
        EXPECT_EQ(written.pieces, normalised(entry.expected));
        // The piece texts do not show whose attributes were written. This catches a piece that has
        // the right shape but carries the CODE of another line.
        expectPiecesOnTheirSources(entry.lines, written);
    }
}

TEST_F(DataSplitArcTest, BendsAreSplitBeforeTheSplitPointsAndWrittenWithoutSplitLayers)
{
    // The two segments are 50 and about 50.25 long and meet at about 5.7 degrees, which is sharp
    // against the break angle of 60 and long against the break length of 20.
    const std::vector<TopoOpsFeature> spike = {{"LINESTRING (0 0, 50 0, 0 5)", 1}};
    struct BendCase {
        const char* name;
        double breakLength;
        std::vector<std::string> points;
        std::vector<std::string> expected;
    };
    // In the last row the point lies on the first bend piece. The returning segment passes about 3
    // away from it, outside the buffer of 0.5, and stays whole.
    const std::vector<BendCase> cases = {
        {"break length 0 makes no bend split", 0, {}, {"LINESTRING (0 0, 50 0, 0 5)"}},
        {"without split layers the bend split is written", 20, {},
         {"LINESTRING (0 0, 50 0)", "LINESTRING (50 0, 0 5)"}},
        {"split points then cut the bend pieces", 20, {"POINT (20 0)"},
         {"LINESTRING (0 0, 20 0)", "LINESTRING (20 0, 50 0)", "LINESTRING (50 0, 0 5)"}},
    };
    for (const BendCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // An empty point list makes splitArcRun add no split layer, so the first two rows show the
        // bend split by itself.
        SplitArcOptions options = splitArcOptions(entry.points, 0.5, DataSplitArc::kBendSplit);
        options.breakLength = entry.breakLength;
        options.breakAngleDegrees = 60;
        const SplitArcWritten written = splitArcRun(spike, options);
        EXPECT_TRUE(written.answered) << LastError::text();
        EXPECT_EQ(written.pieces, normalised(entry.expected));
    }
}

TEST_F(DataSplitArcTest, WithoutSplitLayersOrBendsTheLinesAreCopied)
{
    // Crossing lines stay whole: the copy bypasses the topology.
    const std::vector<TopoOpsFeature> lines = {{"LINESTRING (0 0, 10 0)", 1}, {"LINESTRING (5 -5, 5 5)", 2}};
    // The default options have no points, mode 0 and break length 0, so nothing asks for a cut,
    // not even at the crossing (5 0).
    const SplitArcWritten written = splitArcRun(lines, SplitArcOptions());
    EXPECT_TRUE(written.answered);
    EXPECT_EQ(written.pieces, normalised({"LINESTRING (0 0, 10 0)", "LINESTRING (5 -5, 5 5)"}));
    EXPECT_EQ(written.codes, (std::vector<int>{1, 2}));
}

TEST_F(DataSplitArcTest, ASecondProcessExportsAgainWithoutCuttingAgain)
{
    DataStore* lines = layerOf("againLines", Geometries::GeometryType_LineString,
                               std::vector<TopoOpsFeature>{{"LINESTRING (0 0, 10 0)", 1}});
    // The points are given against the direction of the line; their cuts at 2 and 5 leave the arcs
    // 0-2, 2-5 and 5-10.
    DataStore* points = layerOf("againPoints", Geometries::GeometryType_Point,
                                std::vector<TopoOpsFeature>{{"POINT (5 0)", 1}, {"POINT (2 0)", 2}});
    DataStore* result = resultLayer("againResult", Geometries::GeometryType_LineString);
    DataSplitArc op;
    op.addOriginDataStore(lines);
    op.addSplitDataStore(points);
    op.addResultDataStore(result);
    op.setFuzzyTolerance(0.1);
    op.setBufferDistance(0.5);
    // Asserted, because the checks below read the topology this run leaves in the operator.
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_EQ(op.getDataSpatialCheck()->getTopology()->getTopoArcsSize(), 3u);
    // The points are not applied to the pieces again: the same three arcs
    // are written a second time.
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_EQ(op.getDataSpatialCheck()->getTopology()->getTopoArcsSize(), 3u);
    // The result layer is not emptied between the runs, so each of the three pieces is expected
    // twice.
    EXPECT_EQ(wktsOf(result), normalised({"LINESTRING (0 0, 2 0)", "LINESTRING (0 0, 2 0)", "LINESTRING (2 0, 5 0)",
                                          "LINESTRING (2 0, 5 0)", "LINESTRING (5 0, 10 0)",
                                          "LINESTRING (5 0, 10 0)"}));
}

TEST_F(DataSplitArcTest, CutAtFeetOrdersFeetAlongTheLineAndWritesVerticesOnce)
{
    // The number in each SplitPoint is the index of the segment holding the foot: 0 for (0 0)-(10
    // 0), 1 for (10 0)-(10 10). The foot (10 0) is given as the end of segment 0 and must not put
    // that vertex twice into a piece.
    GeometryPtr geometry = wkt("LINESTRING (0 0, 10 0, 10 10)");
    // Borrowed from geometry, which has to outlive the calls to cutAtFeet.
    const auto* line = dynamic_cast<const Geometries::LineString*>(geometry.get());
    ASSERT_NE(line, nullptr);
    auto textsOf = [](std::vector<Geometries::LineString*> pieces) {
        std::vector<std::string> texts;
        for (Geometries::LineString* piece : pieces) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(piece);
            texts.push_back(text != nullptr ? text : "");
            GeosBridge::GeometryAlgo::freeBuffer(text);
            // The pieces returned by cutAtFeet belong to the caller, so they are destroyed here
            // once their text is taken.
            Geometries::GeometryFactory::destoryGeometry(piece);
        }
        return texts;
    };
    // The texts as the writer spells them, in the order given.
    auto inOrder = [](const std::vector<std::string>& texts) {
        // Each text is normalised in a call of its own, which keeps the given order; the
        // comparison then also checks that the pieces come out along the line.
        std::vector<std::string> spelled;
        for (const std::string& text : texts)
            spelled.push_back(normalised({text}).front());
        return spelled;
    };
    using Split = DataSplitArc::SplitPoint;
    // Given out of order, one foot exactly on the inner vertex.
    EXPECT_EQ(textsOf(DataSplitArc::cutAtFeet(line, {Split{Geometries::Point(10, 4), 1},
                                                      Split{Geometries::Point(10, 0), 0},
                                                      Split{Geometries::Point(6, 0), 0}})),
              inOrder({"LINESTRING (0 0, 6 0)", "LINESTRING (6 0, 10 0)", "LINESTRING (10 0, 10 4)",
                       "LINESTRING (10 4, 10 10)"}));
    // A foot on the first vertex leaves one piece: no cut.
    EXPECT_TRUE(DataSplitArc::cutAtFeet(line, {Split{Geometries::Point(0, 0), 0}}).empty());
}

TEST_F(DataSplitArcTest, AnUnwritableResultFailsInBothModesAndTheStagedOutputIsAbandoned)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    // The cast gives both list entries the same type, without which the loop could not deduce its
    // initializer list.
    for (const unsigned char mode : {static_cast<unsigned char>(0), DataSplitArc::kStoreMode}) {
        // The tag also goes into the layer names, keeping the two rounds apart.
        const std::string tag = mode == 0 ? "Topology" : "Store";
        SCOPED_TRACE(tag);
        DataStore* lines = layerOf(("failLines" + tag).c_str(), Geometries::GeometryType_LineString,
                                   std::vector<TopoOpsFeature>{{"LINESTRING (0 0, 10 0)", 1}});
        DataStore* points = layerOf(("failPoints" + tag).c_str(), Geometries::GeometryType_Point,
                                    std::vector<TopoOpsFeature>{{"POINT (5 0)", 1}});
        RefusingResult result = refusingResult("split" + tag);
        ASSERT_NE(result.store, nullptr);
        DataSplitArc op;
        op.addOriginDataStore(lines);
        op.addSplitDataStore(points);
        op.addResultDataStore(result.store);
        op.setFuzzyTolerance(0.1);
        op.setBufferDistance(0.5);
        op.setProcessMode(mode);
        // Cleared so that the text checked below can come only from this process() call.
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_FALSE(LastError::text().empty());
        expectAbandonedUntouched(result);
    }
}

} // namespace
} // namespace TopoOpsTests
