#include "ResidentialTestSupport.h"

#include <CartoOps/settlement/ResLSplit.h>

namespace ResidentialTests {
namespace {

using Vel::CartoKernel::ResLSplit;

class ResLSplitTest : public ResidentialTest {
protected:
    // Runs the split of the line over the polygons (min 5, max 100 unless
    // given) and answers the lines written.
    std::vector<WrittenLine> split(const std::string& name, const std::string& line,
                                   const std::vector<std::string>& polygons, double minLength = 5.0,
                                   double maxLength = 100.0)
    {
        DataStore* lines = layerOf((name + "_in").c_str(), Geometries::GeometryType_LineString,
                                   std::vector<TopoOpsFeature>{{line, 7}});
        DataStore* areas = layerOf((name + "_areas").c_str(), Geometries::GeometryType_Polygon, polygons);
        DataStore* result = resultLayer((name + "_out").c_str(), Geometries::GeometryType_LineString);
        if (lines == nullptr || areas == nullptr || result == nullptr)
            return {};
        ResLSplit op;
        op.setLineLayer(lines);
        op.setPolygonLayer(areas);
        op.setResLineLayer(result);
        op.setMaxLength(maxLength);
        op.setMinLength(minLength);
        EXPECT_TRUE(op.process()) << name << ": " << LastError::text();
        return writtenLines(result);
    }
};

// Squares of side 40 across the x axis, from x0 to x0 + width.
std::string splitArea(double x0, double width)
{
    return rectangleWkt(x0, -20.0, x0 + width, 20.0);
}

// Each piece runs from where the line enters a polygon's box to where it
// leaves it, in box order; the line's own ends close the first and last
// pieces when they lie inside a box; short pieces merge into their shorter
// neighbour (into the successor on a tie, and always when there is no
// predecessor); a line left with fewer than two pieces, or crossing a box
// an odd number of times other than once, is written as it stands.
TEST_F(ResLSplitTest, PiecesRunFromEntryToExitOfEachBoxAndShortOnesMerge)
{
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> areas;
        std::vector<std::vector<Point>> expected;
    };
    const std::vector<Case> cases = {
        {"three", "LINESTRING(0 0,300 0)", {splitArea(20, 40), splitArea(120, 40), splitArea(220, 40)},
         {{{20, 0}, {60, 0}}, {{120, 0}, {160, 0}}, {{220, 0}, {260, 0}}}},
        {"starts_inside", "LINESTRING(30 0,300 0)", {splitArea(20, 40), splitArea(120, 40)},
         {{{30, 0}, {60, 0}}, {{120, 0}, {160, 0}}}},
        {"ends_inside", "LINESTRING(0 0,140 0)", {splitArea(20, 40), splitArea(120, 40)},
         {{{20, 0}, {60, 0}}, {{120, 0}, {140, 0}}}},
        {"drawn_backwards", "LINESTRING(300 0,0 0)", {splitArea(20, 40), splitArea(120, 40)},
         {{{60, 0}, {20, 0}}, {{160, 0}, {120, 0}}}},
        // B (2 long) goes into C (30 < 40): C starts where B started.
        {"merge_into_shorter", "LINESTRING(0 0,300 0)", {splitArea(20, 40), splitArea(100, 2), splitArea(140, 30)},
         {{{20, 0}, {60, 0}}, {{100, 0}, {170, 0}}}},
        {"merge_tie_to_successor", "LINESTRING(0 0,300 0)", {splitArea(20, 30), splitArea(100, 2), splitArea(140, 30)},
         {{{20, 0}, {50, 0}}, {{100, 0}, {170, 0}}}},
        {"first_short_into_long_successor", "LINESTRING(0 0,300 0)",
         {splitArea(20, 3), splitArea(60, 100), splitArea(200, 10)},
         {{{20, 0}, {160, 0}}, {{200, 0}, {210, 0}}}},
        {"one_piece_left", "LINESTRING(0 0,300 0)", {splitArea(20, 3), splitArea(60, 50)},
         {{{0, 0}, {300, 0}}}},
        {"one_polygon", "LINESTRING(0 0,300 0)", {splitArea(20, 40)}, {{{0, 0}, {300, 0}}}},
        {"too_short", "LINESTRING(0 0,90 0)", {splitArea(10, 20), splitArea(50, 20)}, {{{0, 0}, {90, 0}}}},
        // The box reaches 10 beyond the polygon across the line: the line
        // enters it at y 25, outside the polygon.
        {"widened", "LINESTRING(0 25,40 25,40 0,300 0)", {splitArea(20, 40), splitArea(120, 40)},
         {{{20, 25}, {60, 0}}, {{120, 0}, {160, 0}}}},
        // The line leaves the first box, comes back and ends in it: three
        // crossings of one box.
        {"three_crossings", "LINESTRING(120 0,40 0,40 50,50 50,50 0)", {splitArea(20, 40), splitArea(100, 40)},
         {{{120, 0}, {40, 0}, {40, 50}, {50, 50}, {50, 0}}}},
    };
    for (const Case& c : cases) {
        const std::vector<WrittenLine> written = split(c.name, c.line, c.areas);
        ASSERT_EQ(written.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].code, 7) << c.name << " " << i;
            expectSameVertices(written[i].points, c.expected[i], c.name);
        }
    }
}

TEST_F(ResLSplitTest, BadSettingsAnswerFalseAndWriteNothing)
{
    DataStore* lines = layerOf("bad_in", Geometries::GeometryType_LineString,
                               std::vector<std::string>{"LINESTRING(0 0,300 0)"});
    DataStore* areas = layerOf("bad_areas", Geometries::GeometryType_Polygon,
                               std::vector<std::string>{splitArea(20, 40), splitArea(120, 40)});
    DataStore* result = resultLayer("bad_out", Geometries::GeometryType_LineString);
    ASSERT_NE(result, nullptr);
    struct Case {
        double maxLength;
        double minLength;
        bool withStores;
    };
    const Case cases[] = {{0, 5, true}, {100, 0, true}, {10, 20, true}, {-1, -2, true}, {100, 5, false}};
    for (const Case& c : cases) {
        LastError::clear();
        ResLSplit* op = ResLSplit::create();
        op->setLineLayer(lines);
        op->setPolygonLayer(areas);
        op->setResLineLayer(c.withStores ? result : nullptr);
        op->setMaxLength(c.maxLength);
        op->setMinLength(c.minLength);
        EXPECT_FALSE(op->process()) << c.maxLength << " " << c.minLength;
        EXPECT_TRUE(LastError::has());
        ResLSplit::destroy(op);
        EXPECT_EQ(op, nullptr);
        EXPECT_TRUE(writtenLines(result).empty());
    }
}

// A second run writes the whole layer again; a copy of the operator keeps
// the settings and stores.
TEST_F(ResLSplitTest, SecondRunAndCopyWriteTheSame)
{
    DataStore* lines = layerOf("again_in", Geometries::GeometryType_LineString,
                               std::vector<TopoOpsFeature>{{"LINESTRING(0 0,300 0)", 3}, {"LINESTRING(0 90,20 90)", 4}});
    DataStore* areas = layerOf("again_areas", Geometries::GeometryType_Polygon,
                               std::vector<std::string>{splitArea(20, 40), splitArea(120, 40)});
    DataStore* result = resultLayer("again_out", Geometries::GeometryType_LineString);
    ASSERT_NE(result, nullptr);
    ResLSplit op;
    op.setLineLayer(lines);
    op.setPolygonLayer(areas);
    op.setResLineLayer(result);
    op.setMaxLength(100);
    op.setMinLength(5);
    op.setMaxInterLength(1000);
    ASSERT_TRUE(op.process()) << LastError::text();
    const std::vector<WrittenLine> once = writtenLines(result);
    ASSERT_EQ(once.size(), 3u);
    ResLSplit copy;
    copy = op;
    ASSERT_TRUE(copy.process()) << LastError::text();
    const std::vector<WrittenLine> twice = writtenLines(result);
    ASSERT_EQ(twice.size(), 6u);
    // In block order: the two features, then the copy made for the piece.
    const int codes[] = {3, 4, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(once[i].code, codes[i]);
        EXPECT_EQ(twice[i + 3].code, codes[i]);
        expectSameVertices(twice[i + 3].points, once[i].points, "second run");
    }
}

TEST_F(ResLSplitTest, RefusedResultAnswersFalse)
{
    DataStore* lines = layerOf("refused_in", Geometries::GeometryType_LineString,
                               std::vector<std::string>{"LINESTRING(0 0,300 0)"});
    DataStore* areas = layerOf("refused_areas", Geometries::GeometryType_Polygon,
                               std::vector<std::string>{splitArea(20, 40), splitArea(120, 40)});
    RefusingResult refusing = refusingResult("refused_out");
    if (refusing.store == nullptr)
        GTEST_SKIP() << "no shapefile provider";
    ResLSplit op;
    op.setLineLayer(lines);
    op.setPolygonLayer(areas);
    op.setResLineLayer(refusing.store);
    op.setMaxLength(100);
    op.setMinLength(5);
    LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_NE(LastError::text().find("refused"), std::string::npos) << LastError::text();
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace ResidentialTests
