#include "ResidentialTestSupport.h"

#include <CartoOps/settlement/RespAndReslMerge.h>
#include <StoreCore/Notes.h>

#include <functional>

namespace ResidentialTests {
namespace {

using Vel::CartoKernel::RespAndReslMerge;
typedef std::vector<std::vector<double>> Rectangles;
typedef std::vector<Point> Vertices;

struct MergeOutcome {
    std::vector<Vertices> fromLine;
    std::vector<Vertices> fromPoint;
    Vertices isolated;
    std::vector<int> isolatedFids;
    DataStore* lineOutput = nullptr;
    DataStore* pointOutput = nullptr;
};

class RespAndReslMergeTest : public ResidentialTest {
protected:
    // Runs the three steps over the areas, points and lines (the lines with
    // CODE 5); configure changes the settings, tool rectangles make a tool
    // layer.
    MergeOutcome merge(const std::string& name, const Rectangles& areas, const std::vector<ResidentialPoint>& points,
                       const std::vector<std::string>& lines,
                       const std::function<void(RespAndReslMerge&)>& configure = {},
                       const std::vector<std::string>& tools = {}, const std::vector<std::string>& multiPoints = {})
    {
        MergeOutcome outcome;
        DataStore* areaStore = areaLayer(name + "_areas", areas);
        DataStore* pointStore = pointLayer(name + "_points", points, multiPoints);
        std::vector<TopoOpsFeature> lineFeatures;
        for (const std::string& line : lines)
            lineFeatures.push_back({line, 5});
        DataStore* lineStore = layerOf((name + "_lines").c_str(), Geometries::GeometryType_LineString, lineFeatures);
        DataStore* toolStore =
            tools.empty() ? nullptr : layerOf((name + "_tools").c_str(), Geometries::GeometryType_Polygon, tools);
        outcome.lineOutput = resultLayer((name + "_out_lines").c_str(), Geometries::GeometryType_LineString);
        outcome.pointOutput = pointLayer(name + "_out_points", {});
        if (areaStore == nullptr || pointStore == nullptr || lineStore == nullptr || outcome.lineOutput == nullptr ||
            outcome.pointOutput == nullptr)
            return outcome;
        RespAndReslMerge op;
        setMergeLayers(op, pointStore, lineStore, areaStore, toolStore, outcome.lineOutput, outcome.pointOutput);
        if (configure)
            configure(op);
        EXPECT_TRUE(op.preProcess()) << name << ": " << LastError::text();
        op.processLink();
        EXPECT_TRUE(op.exportResult()) << name << ": " << LastError::text();
        for (std::size_t i = 0; i < op.getResLineFromLineCount(); ++i)
            outcome.fromLine.push_back(verticesOf(*op.getResLineFromLine(i)));
        for (std::size_t i = 0; i < op.getResLineFromPointCount(); ++i)
            outcome.fromPoint.push_back(verticesOf(*op.getResLineFromPoint(i)));
        for (std::size_t i = 0; i < op.getResPointCount(); ++i) {
            outcome.isolated.push_back(*op.getResPoint(i));
            int layer = -1;
            int fid = -1;
            EXPECT_TRUE(op.getResPointSource(i, layer, fid));
            outcome.isolatedFids.push_back(fid);
        }
        EXPECT_EQ(op.getResLineFromLine(op.getResLineFromLineCount()), nullptr);
        EXPECT_EQ(op.getResPoint(op.getResPointCount()), nullptr);
        return outcome;
    }

    static Vertices verticesOf(const Geometries::LineString& line)
    {
        return Vertices(line.getPoints().begin(), line.getPoints().end());
    }
};

// Two long areas side by side along x, 10 apart.
const Rectangles kPair = {{-20, -5, 20, 5}, {30, -5, 70, 5}};

ResidentialPoint resPoint(double x, double y, double angle = std::nan(""), int code = 0)
{
    ResidentialPoint point;
    point.x = x;
    point.y = y;
    point.angle = angle;
    point.code = code;
    return point;
}

// ---- Input and relations --------------------------------------------------------

TEST_F(RespAndReslMergeTest, MultipointGivesOnePointPerMemberWithTheFeaturesId)
{
    // Areas far apart: nothing links, every member stands alone.
    const MergeOutcome outcome =
        merge("multi", {{-20, -5, 20, 5}, {200, -5, 240, 5}}, {}, {}, {}, {}, {"MULTIPOINT((0 0),(220 0))"});
    ASSERT_EQ(outcome.isolated.size(), 2u);
    EXPECT_EQ(outcome.isolatedFids[0], outcome.isolatedFids[1]);
    const std::vector<WrittenLine> written = writtenLines(outcome.pointOutput);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].code, 99);
    EXPECT_EQ(written[1].code, 99);
}

// The field angle decides the axis: 45 degrees reaches a point up the
// diagonal, 360 - 45 does not; a missing field leaves the points without
// angle, which link whatever the direction.
TEST_F(RespAndReslMergeTest, FieldAnglesAndTheirDirection)
{
    struct Case {
        const char* name;
        const char* field;
        bool direction;
        std::size_t lines;
    };
    const Case cases[] = {
        {"counter", "ANGLE", false, 1},
        {"clockwise", "ANGLE", true, 0},
        {"missing", "NO_SUCH", true, 1},
    };
    for (const Case& c : cases) {
        const MergeOutcome outcome =
            merge(c.name, {{-20, -5, 20, 5}, {10, 25, 50, 35}}, {resPoint(0, 0, 45), resPoint(30, 30, 45)}, {},
                  [&](RespAndReslMerge& op) {
                      op.setPointAngleFieldName(c.field);
                      op.setAngleDirection(c.direction);
                      op.setSpaceDistance(30);
                  });
        EXPECT_EQ(outcome.fromPoint.size(), c.lines) << c.name;
        EXPECT_EQ(outcome.isolated.size(), 2 - 2 * c.lines) << c.name;
    }
}

TEST_F(RespAndReslMergeTest, AnAreaWithALineKeepsTheLine)
{
    const MergeOutcome outcome =
        merge("keeps_line", {{-20, -5, 20, 5}, {200, -5, 240, 5}},
              {resPoint(0, 2, std::nan(""), 21), resPoint(220, 0, std::nan(""), 22)}, {"LINESTRING(-10 0,10 0)"});
    ASSERT_EQ(outcome.fromLine.size(), 1u);
    expectSameVertices(outcome.fromLine[0], {{-10, 0}, {10, 0}}, "the line unchanged");
    // The point beside the line stands for no area, so it links with
    // nothing; after the far one, alone in its area, it is written as read.
    expectSameVertices(outcome.isolated, {{220, 0}, {0, 2}}, "isolated");
    const std::vector<WrittenLine> written = writtenLines(outcome.pointOutput);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].code, 22);
    EXPECT_EQ(written[1].code, 21);
    bool counted = false;
    for (const std::string& line : StoreCore::Notes::lines())
        counted = counted || line == "passed through unchanged count is 1 (points 1, lines 0).";
    EXPECT_TRUE(counted);
}

// A, B and C side by side: a tool polygon over A alone (as one polygon of a
// multipolygon) keeps A from B; B and C, under no tool, form the last group
// and link.
TEST_F(RespAndReslMergeTest, ToolPolygonsSeparateGroups)
{
    const Rectangles areas = {{-20, -5, 20, 5}, {30, -5, 70, 5}, {80, -5, 120, 5}};
    const std::vector<ResidentialPoint> points = {resPoint(0, 0), resPoint(50, 0), resPoint(100, 0)};
    const MergeOutcome untooled = merge("untooled", areas, points, {});
    ASSERT_EQ(untooled.fromPoint.size(), 1u);
    EXPECT_EQ(untooled.fromPoint[0].size(), 5u) << "three points and two end repairs";
    const MergeOutcome tooled =
        merge("tooled", areas, points, {}, {}, {"MULTIPOLYGON(((-25 -10,25 -10,25 10,-25 10,-25 -10)),((500 500,510 500,510 510,500 500)))"});
    ASSERT_EQ(tooled.fromPoint.size(), 1u);
    expectSameVertices(tooled.fromPoint[0], {{30, 0}, {50, 0}, {100, 0}, {120, 0}}, "B to C");
    ASSERT_EQ(tooled.isolated.size(), 1u);
    EXPECT_DOUBLE_EQ(tooled.isolated[0].getX(), 0.0);
}

// Every part of a multipart area is an area of its own: the point in the
// second part links with the point of the area beside that part.
TEST_F(RespAndReslMergeTest, EachPartOfAMultipartAreaIsAnArea)
{
    DataStore* areas = layerOf("parts_areas", Geometries::GeometryType_Polygon,
                               std::vector<std::string>{"MULTIPOLYGON(((-20 -5,20 -5,20 5,-20 5,-20 -5)),"
                                                        "((200 -5,240 -5,240 5,200 5,200 -5)))",
                                                        rectangleWkt(250, -5, 290, 5)});
    DataStore* points = pointLayer("parts_points", {resPoint(0, 0), resPoint(220, 0), resPoint(270, 0)});
    DataStore* lines = resultLayer("parts_lines", Geometries::GeometryType_LineString);
    DataStore* lineOutput = resultLayer("parts_out", Geometries::GeometryType_LineString);
    ASSERT_TRUE(areas && points && lines && lineOutput);
    RespAndReslMerge op;
    setMergeLayers(op, points, lines, areas, nullptr, lineOutput, nullptr);
    ASSERT_TRUE(op.preProcess()) << LastError::text();
    EXPECT_TRUE(op.processLink());
    ASSERT_EQ(op.getResLineFromPointCount(), 1u);
    expectSameVertices(verticesOf(*op.getResLineFromPoint(0)), {{200, 0}, {220, 0}, {270, 0}, {290, 0}}, "parts");
    ASSERT_EQ(op.getResPointCount(), 1u);
    EXPECT_DOUBLE_EQ(op.getResPoint(0)->getX(), 0.0);
}

// A seed point with neighbours on both sides (the west one due south of it,
// read first, so it sorts before the seed): the east one turns back on the
// line the west one began (5 degrees at the seed), so the line ends at the
// seed and the east neighbour, taken already, is written alone.
TEST_F(RespAndReslMergeTest, EastNeighbourRefusedAtTheLineEndStandsAlone)
{
    const MergeOutcome outcome =
        merge("stranded", {{-5, -5, 5, 5}, {-5, -65, 2, -55}, {3, -65, 10, -55}},
              {resPoint(0, -60), resPoint(0, 0), resPoint(5, -60)}, {},
              [](RespAndReslMerge& op) { op.setSpaceDistance(70); });
    ASSERT_EQ(outcome.fromPoint.size(), 1u);
    const Vertices& line = outcome.fromPoint[0];
    ASSERT_GE(line.size(), 2u);
    bool west = false;
    for (const Point& vertex : line)
        west = west || (vertex.getX() == 0 && vertex.getY() == -60);
    EXPECT_TRUE(west);
    ASSERT_EQ(outcome.isolated.size(), 1u);
    expectSameVertices(outcome.isolated, {{5, -60}}, "stranded");
}

TEST_F(RespAndReslMergeTest, NoInputOrNoOutputBuildsNothing)
{
    DataStore* areas = areaLayer("none_areas", kPair);
    DataStore* points = pointLayer("none_points", {resPoint(0, 0)});
    DataStore* output = resultLayer("none_out", Geometries::GeometryType_LineString);
    ASSERT_NE(output, nullptr);
    RespAndReslMerge::StoreList list;
    list.push_back(points);
    struct Case {
        bool input;
        bool out;
        bool polygons;
    };
    for (const Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}}) {
        RespAndReslMerge* op = RespAndReslMerge::create();
        if (c.input)
            op->setPointLayers(list);
        if (c.out)
            op->setResLineLayer(output);
        op->setPolygonLayer(c.polygons ? areas : nullptr);
        LastError::clear();
        EXPECT_FALSE(op->preProcess());
        EXPECT_TRUE(LastError::has());
        EXPECT_FALSE(op->processLink());
        EXPECT_EQ(op->getResPointCount(), 0u);
        RespAndReslMerge::destroy(op);
        EXPECT_EQ(op, nullptr);
    }
}

// ---- Linking ----------------------------------------------------------------------

TEST_F(RespAndReslMergeTest, Linking)
{
    struct Case {
        const char* name;
        Rectangles areas;
        std::vector<ResidentialPoint> points;
        std::vector<std::string> lines;
        std::function<void(RespAndReslMerge&)> configure;
        std::vector<Vertices> fromLine;
        std::vector<Vertices> fromPoint;
        Vertices isolated;
    };
    const Rectangles shortPair = {{-10, -2, 5, 2}, {15, -2, 30, 2}};
    const Rectangles column = {{-5, -20, 5, 20}, {-5, 30, 5, 70}};
    const std::vector<Case> cases = {
        {"one_line", {{-20, -5, 20, 5}}, {}, {"LINESTRING(10 0,-10 0)"}, {}, {{{10, 0}, {-10, 0}}}, {}, {}},
        // Grown east from its west end; the end at the point is carried to
        // the edge of the point's area.
        {"east_to_west", kPair, {resPoint(40, 0)}, {"LINESTRING(10 0,-10 0)"}, {},
         {{{-10, 0}, {10, 0}, {40, 0}, {70, 0}}}, {}, {}},
        {"two_points", kPair, {resPoint(50, 0), resPoint(0, 0)}, {}, {}, {},
         {{{-20, 0}, {0, 0}, {50, 0}, {70, 0}}}, {}},
        {"two_points_two_vertices", kPair, {resPoint(50, 0), resPoint(0, 0)}, {},
         [](RespAndReslMerge& op) { op.setIsTwoPointLine(true); }, {}, {{{-20, 0}, {70, 0}}}, {}},
        // Of two east candidates the nearer is taken; the far one lies off
        // the axis the two make.
        {"nearer_east", {{-20, -5, 20, 5}, {30, -5, 70, 5}, {80, 35, 120, 45}},
         {resPoint(0, 0), resPoint(50, 0), resPoint(100, 40)}, {},
         [](RespAndReslMerge& op) { op.setSpaceDistance(70); }, {}, {{{-20, 0}, {0, 0}, {50, 0}, {70, 0}}},
         {{100, 40}}},
        {"min_length_kept", shortPair, {resPoint(0, 0), resPoint(20, 0)}, {},
         [](RespAndReslMerge& op) { op.setMinLinkLineLength(30); }, {}, {{{-10, 0}, {0, 0}, {20, 0}, {30, 0}}},
         {}},
        {"min_length_refused", shortPair, {resPoint(20, 0), resPoint(0, 0)}, {},
         [](RespAndReslMerge& op) { op.setMinLinkLineLength(50); }, {}, {}, {{0, 0}, {20, 0}}},
        {"vertical_refused", column, {resPoint(0, 0), resPoint(0, 50)}, {},
         [](RespAndReslMerge& op) { op.setVerticalAngleEpsilon(0.1); }, {}, {}, {{0, 0}, {0, 50}}},
        {"vertical_accepted", column, {resPoint(0, 0), resPoint(0, 50)}, {},
         [](RespAndReslMerge& op) { op.setVerticalAngleEpsilon(0); }, {},
         {{{0, 70}, {0, 50}, {0, 0}, {0, -20}}}, {}},
        // The longest line takes the other two; neither seeds again.
        {"taken_once", {{-20, -5, 20, 5}, {25, -5, 65, 5}, {70, -5, 110, 5}}, {},
         {"LINESTRING(-15 0,15 0)", "LINESTRING(35 0,55 0)", "LINESTRING(85 0,95 0)"}, {},
         {{{-15, 0}, {15, 0}, {35, 0}, {55, 0}, {85, 0}, {95, 0}}}, {}, {}},
        // Elements that stand for no area link with nothing and come out
        // as they were read, after the results of the linking.
        {"point_beside_line", {{-20, -5, 20, 5}}, {resPoint(0, 2)}, {"LINESTRING(-10 0,10 0)"}, {},
         {{{-10, 0}, {10, 0}}}, {}, {{0, 2}}},
        // Two fifths in each area: neither holds it, and its ends (in two
        // neighbouring areas) do not link in its place.
        {"line_held_by_none", kPair, {}, {"LINESTRING(0 0,50 0)"}, {}, {{{0, 0}, {50, 0}}}, {}, {}},
        {"point_outside_every_area", kPair, {resPoint(200, 0), resPoint(50, 0), resPoint(0, 0)}, {}, {}, {},
         {{{-20, 0}, {0, 0}, {50, 0}, {70, 0}}}, {{200, 0}}},
        {"second_point_of_an_area", kPair, {resPoint(0, 0), resPoint(10, 1), resPoint(50, 0)}, {}, {}, {},
         {{{-20, 0}, {0, 0}, {50, 0}, {70, 0}}}, {{10, 1}}},
        {"second_line_of_an_area", {{-20, -5, 20, 5}}, {}, {"LINESTRING(-15 0,-5 0)", "LINESTRING(5 1,15 1)"}, {},
         {{{-15, 0}, {-5, 0}}, {{5, 1}, {15, 1}}}, {}, {}},
    };
    for (const Case& c : cases) {
        const MergeOutcome outcome = merge(c.name, c.areas, c.points, c.lines, c.configure);
        ASSERT_EQ(outcome.fromLine.size(), c.fromLine.size()) << c.name;
        for (std::size_t i = 0; i < c.fromLine.size(); ++i)
            expectSameVertices(outcome.fromLine[i], c.fromLine[i], c.name);
        ASSERT_EQ(outcome.fromPoint.size(), c.fromPoint.size()) << c.name;
        for (std::size_t i = 0; i < c.fromPoint.size(); ++i)
            expectSameVertices(outcome.fromPoint[i], c.fromPoint[i], c.name);
        expectSameVertices(outcome.isolated, c.isolated, c.name);
    }
}

// ---- Filters, repair and export ---------------------------------------------------

TEST_F(RespAndReslMergeTest, Filters)
{
    struct Case {
        const char* name;
        Rectangles areas;
        std::vector<ResidentialPoint> points;
        std::vector<std::string> lines;
        std::function<void(RespAndReslMerge&)> configure;
        bool linked;
    };
    const auto tightAngle = [](RespAndReslMerge& op) { op.setLinkAngle(0.01); };
    const std::vector<Case> cases = {
        // The squared distance from the axis is compared strictly.
        {"axis_9.9", {{-20, -3, 20, 3}, {25, 6.9, 35, 12.9}}, {resPoint(0, 0, 0), resPoint(30, 9.9, 0)}, {}, {}, true},
        {"axis_10", {{-20, -3, 20, 3}, {25, 7, 35, 13}}, {resPoint(0, 0, 0), resPoint(30, 10, 0)}, {}, {}, false},
        // 270 and 90 degrees are one direction.
        {"opposite_senses", {{-5, -20, 5, 20}, {-5, 25, 5, 65}}, {resPoint(0, 0, 270), resPoint(0, 30, 90)}, {},
         tightAngle, true},
        {"ten_degrees_off", {{-5, -20, 5, 20}, {-5, 25, 5, 65}}, {resPoint(0, 0, 270), resPoint(0, 30, 80)}, {},
         tightAngle, false},
        // At the line end (0, 0) coming from (-10, 0): 45 degrees turns
        // back, 135 goes on.
        {"turns_back", {{-12, -2, 2, 2}, {-8, 3, -2, 7}}, {resPoint(-5, 5, 0)}, {"LINESTRING(-10 0,0 0)"}, {}, false},
        {"goes_on", {{-12, -2, 2, 2}, {3, 3, 8, 7}}, {resPoint(5, 5, 0)}, {"LINESTRING(-10 0,0 0)"}, {}, true},
    };
    for (const Case& c : cases) {
        const MergeOutcome outcome = merge(c.name, c.areas, c.points, c.lines, c.configure);
        const std::size_t linked = outcome.fromPoint.size() +
                                   (outcome.fromLine.size() == 1 && outcome.fromLine[0].size() > 2 ? 1u : 0u);
        EXPECT_EQ(linked, c.linked ? 1u : 0u) << c.name;
        EXPECT_EQ(outcome.isolated.size(), c.linked ? 0u : c.points.size()) << c.name;
    }
}

// The free end at a point with an angle goes to the short side of the
// point's box ahead of the line.
TEST_F(RespAndReslMergeTest, FreeEndReachesTheBoxSideAhead)
{
    const MergeOutcome outcome =
        merge("box_end", {{-12, -2, 2, 2}, {3, 3, 8, 7}}, {resPoint(5, 5, 0)}, {"LINESTRING(-10 0,0 0)"});
    ASSERT_EQ(outcome.fromLine.size(), 1u);
    expectSameVertices(outcome.fromLine[0], {{-10, 0}, {0, 0}, {5, 5}, {8, 5}}, "box end");
}

// A point without angle in a nearly square area (10 by 12, ratio 2) is
// scored by the direction across its box, and the line's end repair uses
// the two box points recorded for it.
TEST_F(RespAndReslMergeTest, AngleLessCandidateInASquareAreaTakesItsBoxDirection)
{
    const MergeOutcome outcome =
        merge("square", {{-12, -2, 2, 2}, {4, -5, 16, 5}}, {resPoint(10, 0)}, {"LINESTRING(-10 0,0 0)"});
    ASSERT_EQ(outcome.fromLine.size(), 1u);
    expectSameVertices(outcome.fromLine[0], {{-10, 0}, {0, 0}, {10, 0}, {16, 0}}, "square");
}

// Copies of the seeds carry their attributes by field name: a line grown
// from points takes CODE from its seed point although the point layer has
// an ANGLE field the line layer lacks.
TEST_F(RespAndReslMergeTest, ExportCopiesSeedAttributesByName)
{
    const MergeOutcome outcome =
        merge("export", {{-20, -5, 20, 5}, {30, -5, 70, 5}, {200, -5, 240, 5}},
              {resPoint(0, 0, std::nan(""), 11), resPoint(50, 0, std::nan(""), 12), resPoint(220, 0, 15, 13)}, {});
    const std::vector<WrittenLine> lines = writtenLines(outcome.lineOutput);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].code, 11);
    std::size_t points = 0;
    outcome.pointOutput->ResetReading();
    while (Feature* feature = outcome.pointOutput->GetNextFeature()) {
        ++points;
        EXPECT_EQ(feature->Attributemap().at(1).toInt32(), 13);
        EXPECT_DOUBLE_EQ(feature->Attributemap().at(2).toDouble(), 15.0);
        Feature::DestroyFeature(feature);
    }
    EXPECT_EQ(points, 1u);
    bool counted = false;
    for (const std::string& line : StoreCore::Notes::lines())
        counted = counted || line == "_ResLineFromPoint count is 1.";
    EXPECT_TRUE(counted);
}

TEST_F(RespAndReslMergeTest, RefusedOutputAnswersFalse)
{
    DataStore* areas = areaLayer("refused_areas", kPair);
    DataStore* points = pointLayer("refused_points", {resPoint(0, 0), resPoint(50, 0)});
    DataStore* lines = resultLayer("refused_lines", Geometries::GeometryType_LineString);
    RefusingResult refusing = refusingResult("refused_out");
    if (refusing.store == nullptr)
        GTEST_SKIP() << "no shapefile provider";
    RespAndReslMerge op;
    setMergeLayers(op, points, lines, areas, nullptr, refusing.store, nullptr);
    ASSERT_TRUE(op.preProcess()) << LastError::text();
    EXPECT_TRUE(op.processLink());
    LastError::clear();
    EXPECT_FALSE(op.exportResult());
    EXPECT_NE(LastError::text().find("refused"), std::string::npos) << LastError::text();
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace ResidentialTests
