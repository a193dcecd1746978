/*
 * Tests jump drawing on lines placed so that the expected positions can be worked out by hand. The
 * first tests call the offset constructions directly; the others run the whole operator, which
 * finds where a source line conflicts with a restrict layer and writes the drawn pieces to a
 * result layer. Restrict, source and result layers have to be added before process is called. The
 * written layer is then read back and reduced to offset runs or x ranges for comparison.
 */
#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>
#include <RefineOps/Jump/DataJumpDrawing/DataJumpDrawing.h>

#include "../../LineEdit/LineEditTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <memory>

namespace {

using namespace LineEditTestSupport;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::RefineOps::DataJumpDrawing;

struct JumpLineDeleter {
    void operator()(LineString* line) const { Vel::Geometries::GeometryFactory::destoryGeometry(line); }
};
using JumpLinePtr = std::unique_ptr<LineString, JumpLineDeleter>;

JumpLinePtr jumpLine(const Vertices& vertices)
{
    Vel::Geometries::GeoVectorT<Point> points;
    for (const auto& v : vertices)
        points.push_back(Point(v.first, v.second));
    return JumpLinePtr(Vel::Geometries::GeometryFactory::createLineString(points));
}

// The size check comes first because the loop indexes both lists by the length of got. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void expectJumpVertices(const Vertices& got, const Vertices& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-9) << i;
    }
}

double jumpDistance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

// ---- Offset constructions ---------------------------------------------------

struct BisectorCase {
    const char* name;
    Point a, p, b;
    // The expected distance moved and where to (when moved).
    double moved;
    Point at;
};

TEST(JumpOffsetLinesTest, BisectorMovesByTheTurn)
{
    const double d = 1.0;
    // The arms of the hairpin point along pi and pi - 0.05, so their bisector points along pi -
    // 0.025. The move would be 1 / sin 0.025, about 40 d, which is past 10 d and is therefore cut
    // to 5 d.
    const double hairpinDirection = 3.14159265358979323846 - 0.025;
    // With c the angle between the arms at p, the move is d / sin(c / 2). A straight run has c =
    // 180 degrees and moves 1; the corner has c = 90 and moves 1 / sin 45 = 1.414, from (10, 0) to
    // (9, 1). A full reversal has c = 0, where the quotient has no value, and the point stays.
    const BisectorCase cases[] = {
        {"straight run moves d to the left", Point(0, 0), Point(5, 0), Point(10, 0), 1.0, Point(5, 1)},
        {"right-angle corner moves 1.414 d inside", Point(0, 0), Point(10, 0), Point(10, 10), std::sqrt(2.0),
         Point(9, 1)},
        {"hairpin past 10 d moves 5 d", Point(0, 0), Point(10, 0), Point(10 - 10 * std::cos(0.05), 10 * std::sin(0.05)),
         5.0, Point(10 + 5 * std::cos(hairpinDirection), 5 * std::sin(hairpinDirection))},
        {"full reversal stays", Point(0, 0), Point(10, 0), Point(0, 0), 0.0, Point(10, 0)},
    };
    for (const BisectorCase& c : cases) {
        // The vertex to move goes first, then its neighbours before and after, unlike the order a,
        // p, b in the table.
        const Point moved = Vel::RefineOps::cacBisectorOffsetPoint(c.p, c.a, c.b, d);
        EXPECT_NEAR(jumpDistance(moved, c.p), c.moved, 1e-9) << c.name;
        EXPECT_NEAR(moved.getX(), c.at.getX(), 1e-9) << c.name;
        EXPECT_NEAR(moved.getY(), c.at.getY(), 1e-9) << c.name;
    }
}

TEST(JumpOffsetLinesTest, PlainAndGradualOffsetLines)
{
    std::unique_ptr<DataJumpDrawing, void (*)(DataJumpDrawing*)> drawing(
        DataJumpDrawing::create(), [](DataJumpDrawing* d) { DataJumpDrawing::destroy(d); });
    drawing->setOffsetDistance(1.0);

    JumpLinePtr segment = jumpLine({{0, 0}, {10, 0}});
    // false asks for the left side, seen along the line, which is +y for a line towards +x; true
    // asks for the right.
    JumpLinePtr left(drawing->getParallelPolyline(segment.get(), false));
    ASSERT_NE(left, nullptr);
    expectJumpVertices(verticesOf(left.get()), {{0, 1}, {10, 1}});
    JumpLinePtr right(drawing->getParallelPolyline(segment.get(), true));
    ASSERT_NE(right, nullptr);
    expectJumpVertices(verticesOf(right.get()), {{0, -1}, {10, -1}});
    JumpLinePtr point = jumpLine({{0, 0}});
    EXPECT_EQ(drawing->getParallelPolyline(point.get(), false), nullptr);

    // The gradual line starts on the line, is at D from 25 % of the length
    // on, and below D before.
    JumpLinePtr straight = jumpLine({{0, 0}, {100, 0}});
    JumpLinePtr gradual(drawing->getParallelPolylineByChangeD2(straight.get(), false));
    ASSERT_NE(gradual, nullptr);
    const Vertices v = verticesOf(gradual.get());
    ASSERT_GE(v.size(), 3u);
    EXPECT_NEAR(v.front().first, 0.0, 1e-9);
    EXPECT_NEAR(v.front().second, 0.0, 1e-9);
    EXPECT_NEAR(v.back().first, 100.0, 1e-9);
    EXPECT_NEAR(v.back().second, 1.0, 1e-9);
    // The loop looks at vertices only, so it would also pass if the line reached D as late as x =
    // 40. A vertex exactly at 25 rules that out.
    bool reachesAtQuarter = false;
    for (const auto& p : v) {
        if (p.first >= 25.0 - 1e-9)
            EXPECT_NEAR(p.second, 1.0, 1e-9) << p.first;
        else
            EXPECT_LT(p.second, 1.0 - 1e-9) << p.first;
        reachesAtQuarter = reachesAtQuarter || std::fabs(p.first - 25.0) < 1e-9;
    }
    EXPECT_TRUE(reachesAtQuarter);
    EXPECT_EQ(drawing->getParallelPolylineByChangeD2(nullptr, false), nullptr);
}

// ---- The operator -------------------------------------------------------------

// An offset run of a written layer: side (+1 left of a line along +x, -1
// right) and the x range where it lies at the offset distance 2 from y = 0.
struct JumpRun {
    int side;
    double from;
    double to;
};

// Works segment by segment, so a run is found even inside a longer line. Parts on y = 0 and
// slanted joins drop out, and touching segments on one side are joined again.
std::vector<JumpRun> offsetRunsOf(DataStore* store, double origin)
{
    std::vector<JumpRun> runs;
    for (const WrittenLine& line : writtenLines(store))
        for (std::size_t k = 0; k + 1 < line.vertices.size(); ++k) {
            const auto& a = line.vertices[k];
            const auto& b = line.vertices[k + 1];
            // Keeps a segment only if its start lies 2 from y = 0 on either side and its end has
            // the same y.
            if (std::fabs(std::fabs(a.second) - 2.0) > 1e-6 || std::fabs(b.second - a.second) > 1e-6)
                continue;
            runs.push_back({a.second > 0 ? 1 : -1, std::min(a.first, b.first) - origin,
                            std::max(a.first, b.first) - origin});
        }
    std::sort(runs.begin(), runs.end(), [](const JumpRun& x, const JumpRun& y) { return x.from < y.from; });
    std::vector<JumpRun> merged;
    for (const JumpRun& run : runs) {
        // Only the last kept run is compared, which is why the runs are sorted first. Right 0 to
        // 10 and left 10 to 20 stay two runs; 0 to 5 and 5 to 10 on one side become one.
        if (!merged.empty() && merged.back().side == run.side && run.from <= merged.back().to + 1e-6)
            merged.back().to = std::max(merged.back().to, run.to);
        else
            merged.push_back(run);
    }
    return merged;
}

class DataJumpDrawingTest : public RefineOpsFolderTest {
public:
    DataJumpDrawingTest() : RefineOpsFolderTest("jump-drawing") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        m_drawing = DataJumpDrawing::create();
        // L = 10 m, a stretch is long from 20 m, the offset distance and the
        // zone's half width are 2 m.
        m_drawing->setScale(1000);
        // 10 mm at 1:1000 is the L of 10 m, and with times 1 a stretch is long from 1 x 10 + 10 =
        // 20 m.
        m_drawing->setSymbolLen(10);
        m_drawing->setTimes(1);
        m_drawing->setDistanceEpsilon(2);
        m_drawing->setSrsDistanceEpsilon(0);
        m_drawing->setResDistanceEpsilon(0);
        m_drawing->setChangeSlowFirstOrEnd(false);
    }
    void TearDown() override
    {
        DataJumpDrawing::destroy(m_drawing);
        RefineOpsFolderTest::TearDown();
    }

    // The source line along y = 0 with a restrict line on it from 100 to
    // 100 + covered: a conflict stretch of covered + 4 from x = 98.
    DataStore* runOverStretch(double covered)
    {
        DataStore* source = lineLayer("water", {"LINESTRING(0 0,1000 0)"}, 7);
        std::ostringstream road;
        // 17 digits bring a double back unchanged. The default of six could round the road's end,
        // and one case lies only 0.001 below the limit.
        road.precision(17);
        road << "LINESTRING(100 0," << 100 + covered << " 0)";
        DataStore* roads = lineLayer("roads", {road.str()});
        DataStore* out = emptyLike(source, m_data + "/out.shp");
        m_drawing->addRestrictLayer(roads);
        m_drawing->addSourceLayer(source);
        m_drawing->addResultLayer(out);
        // ASSERT returns without a value and would not compile in a method that returns a store.
        EXPECT_TRUE(m_drawing->process()) << Vel::StoreCore::LastError::text();
        return out;
    }

    DataJumpDrawing* m_drawing = nullptr;
};

struct StretchCase {
    const char* name;
    double length;
    int jumpTimes;
    std::vector<JumpRun> runs;
    // Units a stretch must exceed; below 0.6 a one-unit stretch can be
    // shorter than 1.6 L.
    double times = 1.0;
};

TEST_F(DataJumpDrawingTest, StretchLengthsGivePieces)
{
    // The 190 m case draws three pieces of 20 and one of 30, which leaves 190 - 90 = 100 m for the
    // three gaps between them.
    const double third = 100.0 / 3.0;
    // Times 0.5 lowers the limit to 0.5 x 10 + 10 = 15 m, so 16.5 and 15.5 both count as long.
    // Then 1.6 L = 16 decides between two halves of 8.25 and one arch over the full length.
    const StretchCase cases[] = {
        {"exactly L times + L: two pieces", 20.0, 4, {{-1, 0, 10}, {1, 10, 20}}},
        {"a hair shorter: unchanged", 19.999, 4, {}},
        {"n = 2: right from the start, left to the end", 45.0, 4, {{-1, 0, 10}, {1, 35, 45}}},
        {"n = 9, jump times 4: three of 2L, the last from l - 3L",
         190.0,
         4,
         {{-1, 0, 20}, {1, 20 + third, 40 + third}, {-1, 40 + 2 * third, 60 + 2 * third}, {1, 160, 190}}},
        {"one unit from 1.6 L: two halves", 16.5, 4, {{-1, 0, 8.25}, {1, 8.25, 16.5}}, 0.5},
        {"one unit below 1.6 L: one arch on the right", 15.5, 4, {{-1, 0, 15.5}}, 0.5},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows reuse the three layer names, so the old stores are closed and their files
        // removed first.
        releaseAll();
        for (const char* name : {"water", "roads", "out"})
            for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj", ".sbn", ".sbx", ".spx"})
                std::filesystem::remove(m_data + "/" + name + ext);
        // Drops the layers of the row before. Scale, symbol length and distances have to survive
        // the reset, as the expected numbers still rest on L = 10 and an offset of 2.
        m_drawing->reset();
        ASSERT_TRUE(m_drawing->setJumpTimes(c.jumpTimes));
        m_drawing->setTimes(c.times);
        DataStore* out = runOverStretch(c.length - 4.0);
        const std::vector<JumpRun> runs = offsetRunsOf(out, 98.0);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].side, c.runs[i].side) << i;
            EXPECT_NEAR(runs[i].from, c.runs[i].from, 1e-6) << i;
            EXPECT_NEAR(runs[i].to, c.runs[i].to, 1e-6) << i;
        }
        for (const WrittenLine& line : writtenLines(out))
            EXPECT_EQ(line.code, 7);
    }
}

TEST_F(DataJumpDrawingTest, AllShortConflictsWriteTheLayerUnchanged)
{
    // 10 m of road give a stretch of 14 m, below the limit of 20, so even the two vertices stay as
    // they were.
    DataStore* out = runOverStretch(10.0);
    const std::vector<WrittenLine> lines = writtenLines(out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].vertices, (Vertices{{0, 0}, {1000, 0}}));
    EXPECT_EQ(lines[0].code, 7);
    EXPECT_EQ(m_drawing->getSymbolLen(), 10.0);
    EXPECT_NEAR(m_drawing->getOffsetDistance(), 2.0, 1e-12);
}

TEST_F(DataJumpDrawingTest, EveryPieceKeepsItsOwnFeature)
{
    DataStore* source = codedLineLayer("water", {{11, "LINESTRING(0 0,1000 0)"}, {22, "LINESTRING(0 100,1000 100)"}});
    DataStore* roads = lineLayer("roads", {"LINESTRING(100 0,200 0)", "LINESTRING(300 100,400 100)"});
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    m_drawing->addRestrictLayer(roads);
    m_drawing->addSourceLayer(source);
    m_drawing->addResultLayer(out);
    ASSERT_TRUE(m_drawing->process()) << Vel::StoreCore::LastError::text();
    const std::vector<WrittenLine> lines = writtenLines(out);
    ASSERT_GE(lines.size(), 4u);
    std::set<int> codes;
    for (const WrittenLine& line : lines) {
        ASSERT_FALSE(line.vertices.empty());
        // Offsets reach 2 m and the lines lie 100 m apart, so a first vertex above y = 50 belongs
        // to the line with code 22.
        const int expected = line.vertices.front().second > 50 ? 22 : 11;
        EXPECT_EQ(line.code, expected);
        codes.insert(line.code);
    }
    EXPECT_EQ(codes, (std::set<int>{11, 22}));
}

TEST_F(DataJumpDrawingTest, LinePolygonCentresOnePieceForOneUnit)
{
    DataStore* source = lineLayer("water", {"LINESTRING(0 0,1000 0)"}, 7);
    // The block covers the line from x = 100 to 125. The middle is 112.5, so one piece of L = 10
    // runs from 107.5 to 117.5.
    DataStore* blocks = textLayer("blocks", Vel::Geometries::GeometryType_Polygon, {},
                                  {{"POLYGON((100 -5,125 -5,125 5,100 5,100 -5))", {}}});
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    m_drawing->addRestrictLayer(blocks);
    m_drawing->addSourceLayer(source);
    m_drawing->addResultLayer(out);
    ASSERT_TRUE(m_drawing->process()) << Vel::StoreCore::LastError::text();
    std::vector<std::pair<double, double>> ranges;
    for (const WrittenLine& line : writtenLines(out)) {
        double lo = 1e300, hi = -1e300;
        for (const auto& v : line.vertices) {
            // Against polygons the line is broken and not shifted, so its vertices stay on y = 0.
            EXPECT_NEAR(v.second, 0.0, 1e-6);
            lo = std::min(lo, v.first);
            hi = std::max(hi, v.first);
        }
        ranges.emplace_back(lo, hi);
        EXPECT_EQ(line.code, 7);
    }
    std::sort(ranges.begin(), ranges.end());
    ASSERT_EQ(ranges.size(), 3u);
    // The cuts lie on the polygon's edges at 100 and 125, not 2 m outside them as with a restrict
    // line. The parts from 100 to 107.5 and from 117.5 to 125 are left out.
    const std::vector<std::pair<double, double>> expected = {{0, 100}, {107.5, 117.5}, {125, 1000}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(ranges[i].first, expected[i].first, 1e-6) << i;
        EXPECT_NEAR(ranges[i].second, expected[i].second, 1e-6) << i;
    }
}

TEST_F(DataJumpDrawingTest, UnusableSettingsWriteNothing)
{
    EXPECT_FALSE(m_drawing->setJumpTimes(1));
    EXPECT_FALSE(m_drawing->setJumpTimes(0));
    EXPECT_EQ(m_drawing->getJumpTimes(), 4);

    DataStore* source = lineLayer("water", {"LINESTRING(0 0,1000 0)"});
    DataStore* roads = lineLayer("roads", {"LINESTRING(100 0,200 0)"});
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    m_drawing->addRestrictLayer(roads);
    m_drawing->addSourceLayer(source);

    // No result layer for the source.
    EXPECT_FALSE(m_drawing->process());
    m_drawing->addResultLayer(out);
    for (double scale : {0.0, -1000.0}) {
        m_drawing->setScale(scale);
        EXPECT_FALSE(m_drawing->process()) << scale;
    }
    // The good scale is put back so that the zero symbol length is the only thing wrong.
    m_drawing->setScale(1000);
    m_drawing->setSymbolLen(0);
    EXPECT_FALSE(m_drawing->process());
    EXPECT_TRUE(writtenLines(out).empty());

    std::unique_ptr<DataJumpDrawing, void (*)(DataJumpDrawing*)> fresh(
        DataJumpDrawing::create(), [](DataJumpDrawing* d) { DataJumpDrawing::destroy(d); });
    fresh->addRestrictLayer(roads);
    fresh->addSourceLayer(source);
    fresh->addResultLayer(out);
    // Layers alone are not enough: a new drawing with no scale, symbol length or distance set
    // refuses to run.
    EXPECT_FALSE(fresh->process());
    EXPECT_TRUE(writtenLines(out).empty());
}

} // namespace
