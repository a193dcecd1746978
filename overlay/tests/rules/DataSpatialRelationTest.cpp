/*
 * Tests the DataSpatialRelation rules by building small layers from WKT texts, running one rule
 * and comparing the feature ids it reports with the expected ones. The tables name the expected
 * offenders by position in the layer, and the layer's at() turns positions into the ids of the
 * stored features. Wrong layer types are reported through a char* reference that otherwise stays
 * null. Trouble with writing points or repaired polygons goes to LastError instead, while the list
 * of ids is still returned.
 */
#include "SpatialRulesTestSupport.h"

#include "../extract/RecordingStore.h"

#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <cmath>

namespace SpatialRulesTests {
namespace {

using G = Geometries::GeometryType;
const G kRelPoint = Geometries::GeometryType_Point;
const G kRelLine = Geometries::GeometryType_LineString;
const G kRelPolygon = Geometries::GeometryType_Polygon;

typedef std::function<RuleFids(char*&, DataStore*, DataStore*)> TwoLayerRule;
typedef std::function<RuleFids(char*&, DataStore*)> OneLayerRule;

// ---- Two-layer rules ------------------------------------------------------------

struct RelationRuleCase {
    const char* name;
    TwoLayerRule rule;
    G testedType;
    std::vector<std::string> tested;
    G referenceType;
    std::vector<std::string> reference;
    std::vector<int> broken; // positions in the tested layer
};

// Squares A and B leave the strip from x = 10 to x = 20 free, so POINT(15 5) is outside both.
const std::string kRelSquareA = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
const std::string kRelSquareB = "POLYGON((20 0,30 0,30 10,20 10,20 0))";

// Each row mixes features that pass with features that fail, so a rule that reports everything or
// nothing is caught. Rules that exist for both one and two layers are wrapped in lambdas, which
// fix the form that is called.
std::vector<RelationRuleCase> relationRuleCases()
{
    // One fitting reference is enough for a point: (10 5) touches A and is far from B. A disjoint
    // line must avoid all references, so (5 -1,5 20) fails. A polygon equal to B is no overlap.
    // The part from x = 8 to 12 straddles the shared edge at x = 10, so neither neighbour holds
    // it, and inside a multipolygon it fails the whole feature. A line passes with just one end on
    // a point, and a ring drawn the other way round is still equal.
    return {
        {"point touching one of two polygons passes, one inside fails", DataSpatialRelation::pt_touch_polygon,
         kRelPoint, {"POINT(10 5)", "POINT(5 5)", "POINT(50 50)"}, kRelPolygon, {kRelSquareA, kRelSquareB}, {1, 2}},
        {"point inside one polygon passes, one on an edge or outside fails", DataSpatialRelation::pt_inside_polygon,
         kRelPoint, {"POINT(25 5)", "POINT(0 5)", "POINT(15 5)"}, kRelPolygon, {kRelSquareA, kRelSquareB}, {1, 2}},
        {"disjoint lines pass, one crossing any reference line fails",
         [](char*& e, DataStore* a, DataStore* b) { return DataSpatialRelation::lineStr_disjoint_lineStr(e, a, b); },
         kRelLine, {"LINESTRING(0 5,4 5)", "LINESTRING(5 -1,5 20)", "LINESTRING(100 0,101 1)"}, kRelLine,
         {"LINESTRING(0 0,10 0)", "LINESTRING(0 10,10 10)"}, {1}},
        {"one overlap fails both ways of the two-layer form",
         [](char*& e, DataStore* a, DataStore* b) { return DataSpatialRelation::poly_notOverlap_poly(e, a, b); },
         kRelPolygon, {"POLYGON((5 5,15 5,15 15,5 15,5 5))", "POLYGON((40 0,41 0,41 1,40 0))", kRelSquareB},
         kRelPolygon, {kRelSquareA, kRelSquareB}, {0}},
        {"a line along a polygon's edge lies in its boundary; one through its interior does not",
         DataSpatialRelation::lineStr_coveredByBoundaryOf_poly, kRelLine,
         {"LINESTRING(0 0,10 0)", "LINESTRING(0 0,10 10)", "LINESTRING(10 2,10 8)", "LINESTRING(-5 0,5 0)"},
         kRelPolygon, {kRelSquareA}, {1, 3}},
        {"a part that two touching polygons cover only together fails; one inside a single polygon passes",
         DataSpatialRelation::poly_coveredBy_onePoly, kRelPolygon,
         {"POLYGON((8 2,12 2,12 4,8 4,8 2))", "POLYGON((1 1,2 1,2 2,1 2,1 1))",
          "MULTIPOLYGON(((1 1,2 1,2 2,1 2,1 1)),((8 2,12 2,12 4,8 4,8 2)))"},
         kRelPolygon, {kRelSquareA, "POLYGON((10 0,20 0,20 10,10 10,10 0))"}, {0, 2}},
        {"line ends on a reference point: the end is the boundary in a point",
         DataSpatialRelation::lineStr_coveredBy_pt, kRelLine, {"LINESTRING(0 0,5 0)", "LINESTRING(0 1,5 1)"},
         kRelPoint, {"POINT(5 0)"}, {1}},
        {"polygons equal to a reference polygon pass", DataSpatialRelation::poly_equal_poly, kRelPolygon,
         {"POLYGON((0 0,0 10,10 10,10 0,0 0))", "POLYGON((0 0,5 0,5 5,0 0))"}, kRelPolygon, {kRelSquareA}, {1}},
        {"the two-layer interior rule lets ends meet ends only",
         [](char*& e, DataStore* a, DataStore* b) {
             // The reference runs from (0 0) to (10 0). A line starting at (10 0) meets its end
             // and passes; one starting at (5 0) touches its interior and fails.
             return DataSpatialRelation::lineStr_notIntersOrTouchInterior_lineStr(e, a, b);
         },
         kRelLine, {"LINESTRING(10 0,10 5)", "LINESTRING(5 0,5 5)", "LINESTRING(50 50,60 60)"}, kRelLine,
         {"LINESTRING(0 0,10 0)"}, {1}},
    };
}

class RelationRuleTest : public SpatialRulesTest, public ::testing::WithParamInterface<RelationRuleCase> {};

TEST_P(RelationRuleTest, ReportsTheTestedFeaturesBreakingTheRule)
{
    const RelationRuleCase& c = GetParam();
    RuleLayer tested = ruleLayer("tested", c.testedType, c.tested);
    RuleLayer reference = ruleLayer("reference", c.referenceType, c.reference);
    ASSERT_NE(tested.store, nullptr);
    ASSERT_NE(reference.store, nullptr);
    // Must start as null: the rule leaves it alone for right layer types, and the check for null
    // below relies on that.
    char* error = nullptr;
    EXPECT_EQ(ruleFidVector(c.rule(error, tested.store, reference.store)), tested.at(c.broken)) << c.name;
    EXPECT_EQ(error, nullptr) << "right types leave the text null";
    std::free(error);
}

INSTANTIATE_TEST_SUITE_P(Rules, RelationRuleTest, ::testing::ValuesIn(relationRuleCases()));

// ---- Error texts -------------------------------------------------------------------

struct RuleErrorCase {
    const char* name;
    TwoLayerRule rule;
    G testedType;
    G referenceType;
    const char* text;
};

class RuleErrorTextTest : public SpatialRulesTest, public ::testing::WithParamInterface<RuleErrorCase> {};

// The layers are empty, so an empty list alone proves little; the text shows that the types were
// checked. In it srsDataStore stands for the first layer argument and dstDataStore for the second.
TEST_P(RuleErrorTextTest, WrongLayerTypesGiveAnEmptyListAndTheText)
{
    const RuleErrorCase& c = GetParam();
    RuleLayer tested = ruleLayer("tested", c.testedType, {});
    RuleLayer reference = ruleLayer("reference", c.referenceType, {});
    RuleErrorText error;
    EXPECT_TRUE(c.rule(error.text, tested.store, reference.store).empty());
    EXPECT_EQ(error.value(), c.text) << c.name;
}

// One-layer rules get a lambda that ignores the second layer, so the reference type in those rows
// has no effect. The last row is the counterpart, where right types leave the text null.
INSTANTIATE_TEST_SUITE_P(
    Texts, RuleErrorTextTest,
    ::testing::Values(
        RuleErrorCase{"polygon layer first", DataSpatialRelation::pt_touch_polygon, kRelPolygon, kRelPolygon,
                      "srsDataStore GeometryType is not GeometryType_Point"},
        RuleErrorCase{"point then line", DataSpatialRelation::pt_touch_polygon, kRelPoint, kRelLine,
                      "dstDataStore GeometryType is not GeometryType_Polygon"},
        RuleErrorCase{"tiling rule, reference of lines",
                      [](char*& e, DataStore* a, DataStore* b) {
                          RuleFids extra;
                          return DataSpatialRelation::ploy_BoundaryCoveredByBoundaryOf_poly(e, a, b, extra);
                      },
                      kRelPolygon, kRelLine, "dstDataStore GeometryType is not GeometryType_Polygon"},
        RuleErrorCase{"gap rule on lines",
                      [](char*& e, DataStore* a, DataStore*) { return DataSpatialRelation::poly_noGaps_poly(e, a); },
                      kRelLine, kRelLine, "srsDataStore GeometryType is not GeometryType_Polygon"},
        RuleErrorCase{"dangle rule on points",
                      [](char*& e, DataStore* a, DataStore*) {
                          return DataSpatialRelation::lineStr_withoutDangles(e, a);
                      },
                      kRelPoint, kRelLine, "srsDataStore GeometryType is not GeometryType_LineString"},
        RuleErrorCase{"right types", DataSpatialRelation::pt_touch_polygon, kRelPoint, kRelPolygon, "<null>"}));

TEST_F(SpatialRulesTest, NullLayersGiveEmptyListsAndLeaveTheTextAlone)
{
    RuleLayer points = ruleLayer("points", kRelPoint, {"POINT(1 1)"});
    RuleErrorText error;
    EXPECT_TRUE(DataSpatialRelation::pt_touch_polygon(error.text, points.store, nullptr).empty());
    // The second layer holds points, not polygons, and still no text appears: a null layer ends
    // the rule without a type message.
    EXPECT_TRUE(DataSpatialRelation::pt_touch_polygon(error.text, nullptr, points.store).empty());
    EXPECT_TRUE(DataSpatialRelation::lineStr_withoutPseudos(error.text, nullptr).empty());
    EXPECT_TRUE(DataSpatialRelation::poly_noGaps_poly(error.text, nullptr).empty());
    EXPECT_TRUE(DataSpatialRelation::checkVertexRedundancy(nullptr, 1.0).empty());
    EXPECT_EQ(error.text, nullptr);
}

// ---- One-layer line rules -------------------------------------------------------------

struct LineRuleCase {
    const char* name;
    OneLayerRule rule;
    std::vector<std::string> lines;
    std::vector<int> broken;
};

std::vector<LineRuleCase> lineRuleCases()
{
    const OneLayerRule dangles = DataSpatialRelation::lineStr_withoutDangles;
    const OneLayerRule pseudos = DataSpatialRelation::lineStr_withoutPseudos;
    const OneLayerRule disjoint = [](char*& e, DataStore* a) { return DataSpatialRelation::lineStr_disjoint_lineStr(e, a); };
    const OneLayerRule interior = [](char*& e, DataStore* a) {
        return DataSpatialRelation::lineStr_notIntersOrTouchInterior_lineStr(e, a);
    };
    const OneLayerRule overlap = [](char*& e, DataStore* a) {
        return DataSpatialRelation::lineStr_notOverlap_lineStr(e, a);
    };
    // The lines of the X cross at (5 5), but their ends are free, so both dangle. An end on a
    // middle vertex of a ring, as at (10 10), does not. A pseudo node joins exactly two lines: at
    // (10 0) two fail and three pass. An overlap needs a common stretch, here x = 5 to 10; the
    // crossing at (2 0) is none. Where two lines break a rule together, both are listed.
    return {
        {"dangles: one straight line", dangles, {"LINESTRING(0 0,10 0)"}, {0}},
        {"dangles: both lines of an X", dangles, {"LINESTRING(0 0,10 10)", "LINESTRING(0 10,10 0)"}, {0, 1}},
        {"dangles: a closed ring alone", dangles, {"LINESTRING(0 0,10 0,10 10,0 0)"}, {}},
        {"dangles: a line between two rings has none", dangles,
         {"LINESTRING(0 0,10 0,10 10,0 0)", "LINESTRING(10 10,20 20)", "LINESTRING(20 20,30 20,30 30,20 20)"}, {}},
        {"pseudo nodes: two lines end to end", pseudos, {"LINESTRING(0 0,10 0)", "LINESTRING(10 0,20 5)"}, {0, 1}},
        {"pseudo nodes: three lines at one end point", pseudos,
         {"LINESTRING(0 0,10 0)", "LINESTRING(10 0,20 5)", "LINESTRING(10 0,10 -10)"}, {}},
        {"one-layer disjoint: A and B touch, C apart", disjoint,
         {"LINESTRING(0 0,10 0)", "LINESTRING(10 0,10 10)", "LINESTRING(50 50,60 60)"}, {0, 1}},
        {"one-layer interior rule: end to end passes", interior, {"LINESTRING(0 0,10 0)", "LINESTRING(10 0,20 5)"}, {}},
        {"one-layer interior rule: an end inside another line fails both", interior,
         {"LINESTRING(0 0,10 0)", "LINESTRING(5 0,5 5)", "LINESTRING(50 50,60 60)"}, {0, 1}},
        {"one-layer interior rule: a crossing fails both", interior,
         {"LINESTRING(0 0,10 10)", "LINESTRING(0 10,10 0)"}, {0, 1}},
        {"one-layer overlap: a shared stretch fails both, a crossing does not", overlap,
         {"LINESTRING(0 0,10 0)", "LINESTRING(5 0,15 0)", "LINESTRING(2 -5,2 5)"}, {0, 1}},
        {"self overlap: back along the first segment", DataSpatialRelation::lineStr_noSelfOverlap,
         {"LINESTRING(0 0,4 0,4 2,2 2,2 0,3 0)", "LINESTRING(0 0,4 0,2 0)", "LINESTRING(0 0,1 0,1 1)"}, {0}},
        {"self intersection: a figure eight", DataSpatialRelation::lineStr_noSelfIntersect,
         {"LINESTRING(0 0,10 10,10 0,0 10)", "LINESTRING(0 0,10 0,10 10)"}, {0}},
    };
}

class LineRuleTest : public SpatialRulesTest, public ::testing::WithParamInterface<LineRuleCase> {};

TEST_P(LineRuleTest, ReportsTheLinesBreakingTheRule)
{
    const LineRuleCase& c = GetParam();
    RuleLayer lines = ruleLayer("lines", kRelLine, c.lines);
    ASSERT_NE(lines.store, nullptr);
    char* error = nullptr;
    EXPECT_EQ(ruleFidVector(c.rule(error, lines.store)), lines.at(c.broken)) << c.name;
    EXPECT_EQ(error, nullptr);
    std::free(error);
}

INSTANTIATE_TEST_SUITE_P(Rules, LineRuleTest, ::testing::ValuesIn(lineRuleCases()));

// Three vertices make two segments, which are neighbours, so such a line can't break this rule. In
// the ring the first and last segments meet only at (0 0), which is no overlap. The multi-line has
// its folded line in the second part, so testing the first part alone is not enough.
TEST(SpatialRelationLineTest, SelfOverlapComparesOnlySegmentsThatAreNoNeighbours)
{
    struct {
        const char* wkt;
        bool overlaps;
    } cases[] = {
        {"LINESTRING(0 0,4 0,2 0)", false},                 // folds back on its neighbour only
        {"LINESTRING(0 0,4 0,4 2,2 2,2 0,3 0)", true},      // segment 5 lies on segment 1
        {"LINESTRING(0 0,4 0,4 2)", false},                 // three vertices
        {"LINESTRING(0 0,4 0,4 2,0 2,0 0)", false},         // a closed ring
        {"MULTILINESTRING((0 0,1 0),(0 0,4 0,4 2,2 2,2 0,3 0))", true},
    };
    for (const auto& c : cases) {
        GeometryPtr geometry = wkt(c.wkt);
        ASSERT_NE(geometry, nullptr) << c.wkt;
        EXPECT_EQ(DataSpatialRelation::lineSelfOverlap(geometry.get()), c.overlaps) << c.wkt;
    }
}

// Rows without geometry are skipped in each layer on its own before pairing. Square A at position
// 0 therefore meets the outline at position 1 and passes. The triangle at position 2 meets the
// larger outline, which does not run along its side at x = 1, and is reported. Position 3 finds no
// partner and is not reported.
TEST_F(SpatialRulesTest, PairedReadingPairsTheNthFeaturesWithGeometry)
{
    // The third polygon has no partner; the second's outline is not its own.
    RuleLayer polygons = ruleLayer("polygons", kRelPolygon,
                                   {kRelSquareA, "", "POLYGON((0 0,1 0,1 1,0 0))", "POLYGON((5 5,6 5,6 6,5 5))"});
    RuleLayer outlines = ruleLayer("outlines", kRelLine,
                                   {"", "LINESTRING(0 0,10 0,10 10,0 10,0 0)", "LINESTRING(0 0,2 0,2 2,0 0)"});
    char* error = nullptr;
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::ploy_BoundaryCoveredBy_lineStr(error, polygons.store, outlines.store)),
              polygons.at({2}));
    EXPECT_EQ(error, nullptr);
}

// singleGeometry objects to the multi-line and the collection, lineStr_beSinglePart only to the
// multi-line. The row without geometry is reported by neither.
TEST_F(SpatialRulesTest, MultiPartRulesTellCollectionsApart)
{
    RuleLayer lines = ruleLayer("lines", kRelLine,
                                {"LINESTRING(0 0,1 1)", "MULTILINESTRING((0 0,1 1),(2 2,3 3))",
                                 "GEOMETRYCOLLECTION(LINESTRING(0 0,1 1),POINT(5 5))", ""});
    char* error = nullptr;
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::singleGeometry(lines.store)), lines.at({1, 2}));
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::lineStr_beSinglePart(error, lines.store)), lines.at({1}));
    DataSpatialRelation::StoreList stores;
    stores.push_back(lines.store);
    DataSpatialRelation relation;
    relation.dealPolylineDuplicate(true);
    EXPECT_TRUE(relation.exportPolylineDuplicate(stores).empty());
}

// ---- Polygon rules ----------------------------------------------------------------------

struct GapCase {
    const char* name;
    std::vector<std::string> polygons;
    std::vector<int> broken;
};

class GapRuleTest : public SpatialRulesTest, public ::testing::WithParamInterface<GapCase> {};

// The rule reports the polygons that border the uncovered face, not the face itself. Space open to
// the outside is no gap, so a single polygon passes.
TEST_P(GapRuleTest, ReportsThePolygonsRoundAFaceNoneCovers)
{
    const GapCase& c = GetParam();
    RuleLayer polygons = ruleLayer("polygons", kRelPolygon, c.polygons);
    char* error = nullptr;
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::poly_noGaps_poly(error, polygons.store)), polygons.at(c.broken))
        << c.name;
    EXPECT_EQ(error, nullptr);
}

// In the rows with a gap it is the square from (10 10) to (20 20), bordered by the first three
// polygons. The last row has five polygons and also five faces, four covered and one gap, so each
// face has to be tested. The doubled square at x = 40 does not border the gap and stays off the
// list.
INSTANTIATE_TEST_SUITE_P(
    Gaps, GapRuleTest,
    ::testing::Values(
        GapCase{"shared edge", {kRelSquareA, "POLYGON((10 0,20 0,20 10,10 10,10 0))"}, {}},
        GapCase{"a single polygon", {kRelSquareA}, {}},
        // The label point of the L is its inner corner, on the face's edge.
        GapCase{"an L of three cells beside the fourth",
                {"POLYGON((0 20,20 20,20 10,10 10,10 0,0 0,0 20))", "POLYGON((10 0,20 0,20 10,10 10,10 0))"},
                {}},
        GapCase{"three polygons tiling a square",
                {"POLYGON((0 0,30 0,30 10,0 10,0 0))", "POLYGON((0 10,10 10,10 20,0 20,0 10))",
                 "POLYGON((10 20,10 10,30 10,30 30,0 30,0 20,10 20))"},
                {}},
        GapCase{"three polygons enclosing a gap",
                {"POLYGON((0 0,30 0,30 10,0 10,0 0))", "POLYGON((0 10,10 10,10 30,0 30,0 10))",
                 "POLYGON((20 10,30 10,30 30,10 30,10 20,20 20,20 10))"},
                {0, 1, 2}},
        // A duplicate adds one polygon and the gap one face: a count would
        // find them equal.
        GapCase{"a duplicate polygon beside a gap",
                {"POLYGON((0 0,30 0,30 10,0 10,0 0))", "POLYGON((0 10,10 10,10 30,0 30,0 10))",
                 "POLYGON((20 10,30 10,30 30,10 30,10 20,20 20,20 10))", "POLYGON((40 0,50 0,50 10,40 10,40 0))",
                 "POLYGON((40 0,50 0,50 10,40 10,40 0))"},
                {0, 1, 2}}));

// Each square has an area of 100. A holds tiles of 50 + 50, B only 50 and C none. D holds one tile
// of 50; the tile from x = 65 to 75 runs past its edge at x = 70, so it goes to the extra list
// instead of the sum.
TEST_F(SpatialRulesTest, TilingRuleSumsTheContainedAreasAndListsTheCrossingOnes)
{
    RuleLayer squares = ruleLayer("squares", kRelPolygon,
                                  {kRelSquareA, "POLYGON((20 0,30 0,30 10,20 10,20 0))",
                                   "POLYGON((40 0,50 0,50 10,40 10,40 0))", "POLYGON((60 0,70 0,70 10,60 10,60 0))"});
    RuleLayer tiles = ruleLayer("tiles", kRelPolygon,
                                {"POLYGON((0 0,5 0,5 10,0 10,0 0))", "POLYGON((5 0,10 0,10 10,5 10,5 0))", // A tiled
                                 "POLYGON((20 0,25 0,25 10,20 10,20 0))",                           // B half
                                 "POLYGON((60 0,65 0,65 10,60 10,60 0))", "POLYGON((65 0,75 0,75 10,65 10,65 0))"});
    RuleFids extra;
    extra.push_back(-7); // not cleared
    char* error = nullptr;
    // A passes; B misses a rectangle; C holds none; D holds one half, the
    // other crosses its edge and is not counted.
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::ploy_BoundaryCoveredByBoundaryOf_poly(error, squares.store,
                                                                                        tiles.store, extra)),
              squares.at({1, 2, 3}));
    std::vector<int> expectedExtra{-7};
    expectedExtra.push_back(tiles.fids[4]);
    EXPECT_EQ(ruleFidVector(extra), expectedExtra);
    EXPECT_EQ(error, nullptr);
}

// ---- Vertex checks ----------------------------------------------------------------------

TEST_F(SpatialRulesTest, RedundancyReportsFeaturesWithoutGeometryAndCloseVertices)
{
    // With a limit of 0.1 the vertices at x = 10 and x = 10.01 are too close, while the first line
    // has steps of 10. The row without geometry is reported as well.
    RuleLayer lines = ruleLayer("lines", kRelLine,
                                {"LINESTRING(0 0,10 0,20 0)", "", "LINESTRING(0 0,10 0,10.01 0,20 5)"});
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::checkVertexRedundancy(lines.store, 0.1)), lines.at({1, 2}));
}

// Angles are in radians. The corner gives one point, the line with two right angles gives two and
// the straight line none, so the new layer holds 3. The row without geometry is listed too but has
// no vertex to write.
TEST_F(SpatialRulesTest, VertexAnglesAreWrittenToAPointLayerNamedAfterTheLayer)
{
    // A right-angled corner, a straight line, a line with two right angles.
    RuleLayer roads = ruleLayer("roads", kRelLine,
                                {"LINESTRING(0 0,10 0,10 10)", "LINESTRING(0 0,10 0,20 0)",
                                 "LINESTRING(0 0,0 10,10 10,10 20)", ""});
    // Null makes the first call create the point layer and hand it back through this pointer.
    DataStore* points = nullptr;
    const double halfPi = std::acos(-1.0) / 2;
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::checkVertexAngle(roads.store, points, halfPi, 0.05)),
              roads.at({0, 2, 3}));
    ASSERT_NE(points, nullptr) << LastError::text();
    m_stores.push_back(points);
    EXPECT_STREQ(points->GetLayerName(), "roadspoint");
    EXPECT_EQ(points->GetFeatureSchema()->GetGeomType(), kRelPoint);
    EXPECT_EQ(featureCount(points), 3);
    EXPECT_FALSE(LastError::has());

    // The layer handed back takes the points of the next call.
    DataStore* same = points;
    // A right angle is about 1.57 and below 3.0, a straight line about 3.14 and above it, so the
    // same rows are listed. Three more points join the three already there, which makes 6.
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::checkVertexAngle(roads.store, points, 3.0, false)),
              roads.at({0, 2, 3}));
    EXPECT_EQ(points, same);
    EXPECT_EQ(featureCount(points), 6);
}

// Finding and writing are separate: when the target store refuses a point or a repaired polygon,
// the list of ids is complete all the same and only LastError tells of the refusal.
TEST_F(SpatialRulesTest, RefusedPointsAndRepairsAreReportedButTheListsStay)
{
    RuleLayer roads = ruleLayer("roads", kRelLine, {"LINESTRING(0 0,10 0,10 10)", "LINESTRING(0 0,0 10,10 10)"});
    RuleLayer sink = ruleLayer("sink", kRelPoint, {});
    // Each insert fails with a reason and never reaches the wrapped sink, which therefore stays
    // empty.
    struct Refusing : OverlayExtractTests::RecordingStore {
        using RecordingStore::RecordingStore;
        int InsertFeature(Feature*) override
        {
            LastError::set("test store", "disk full");
            return -1;
        }
    } refusing(sink.store);
    DataStore* points = &refusing;
    // An old reason must not survive the call, or it would be taken for the reason of this one.
    LastError::set("stale", "an earlier reason");
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::checkVertexAngle(roads.store, points, std::acos(-1.0) / 2, 0.05)),
              roads.fids);
    EXPECT_NE(LastError::text().find("disk full"), std::string::npos) << LastError::text();
    EXPECT_EQ(LastError::text().find("earlier"), std::string::npos);
    EXPECT_EQ(featureCount(sink.store), 0);

    RuleLayer eights = ruleLayer("eights", kRelPolygon,
                                 {"POLYGON((0 0,10 10,10 0,0 10,0 0))", "POLYGON((0 0,1 0,1 1,0 0))"});
    // The call before left the same words in LastError; clearing them ensures that the text found
    // below comes from this call.
    LastError::clear();
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::lineSelfIntersect(eights.store, &refusing, 0.0, 1e-10)),
              eights.at({0}));
    EXPECT_NE(LastError::text().find("disk full"), std::string::npos) << LastError::text();

    RuleLayer repaired = ruleLayer("repaired", kRelPolygon, {});
    // A run that writes without trouble must clear an old reason too. Only the polygon that
    // crosses itself at (5 5) is written, hence the count of 1.
    LastError::set("stale", "an earlier reason");
    EXPECT_EQ(ruleFidVector(DataSpatialRelation::lineSelfIntersect(eights.store, repaired.store, 0.0, 1e-10)),
              eights.at({0}));
    EXPECT_FALSE(LastError::has()) << LastError::text();
    EXPECT_EQ(featureCount(repaired.store), 1);
}

// Adding null changes nothing, and an index past the end gives null. The first filter list given
// for a store is kept even though it is empty, and the later one holding 3 is dropped. reset()
// empties the stores and filters but keeps the check type; a copy made earlier has its own store
// list and is not touched.
TEST(SpatialRelationMembersTest, StoresAndSelections)
{
    DataSpatialRelation* relation = DataSpatialRelation::create();
    ASSERT_NE(relation, nullptr);
    // A made-up address that serves only as a key: there is no store behind it, so nothing called
    // here may read through it or delete it.
    auto* store = reinterpret_cast<DataStore*>(0x10);
    relation->addOriginDataStore(nullptr);
    relation->addOriginDataStore(store);
    EXPECT_EQ(relation->getOriginDataStoreCount(), 1u);
    EXPECT_EQ(relation->getOriginDataStore(0), store);
    EXPECT_EQ(relation->getOriginDataStore(1), nullptr);
    RuleFids first;
    RuleFids second;
    second.push_back(3);
    relation->addOriginDataStoreFilter(store, first);
    relation->addOriginDataStoreFilter(store, second);
    ASSERT_NE(relation->getFilterSelections().find(store), nullptr);
    EXPECT_TRUE(relation->getFilterSelections().find(store)->empty()) << "first list wins";
    relation->setSpatialCheckType(Vel::OverlayOps::SpatialCheckType_Polygon);
    DataSpatialRelation copy(*relation);
    relation->reset();
    EXPECT_EQ(relation->getOriginDataStoreCount(), 0u);
    EXPECT_TRUE(relation->getFilterSelections().empty());
    EXPECT_EQ(copy.getOriginDataStoreCount(), 1u);
    EXPECT_EQ(relation->getSpatialCheckType(), Vel::OverlayOps::SpatialCheckType_Polygon);
    DataSpatialRelation::destroy(relation);
    EXPECT_EQ(relation, nullptr);
}

} // namespace
} // namespace SpatialRulesTests
