// Point symbols moved off restrict lines: the target fan, the choice among
// its targets, obstacles, per-layer sizes, the result-layer mapping, the flag
// field and a refused write.

#include "../../RefineOpsTestSupport.h"

#include <RefineOps/Conflict/PointPolylineConflictSolver/PointPolylineConflictSolver.h>
#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <Geometries/Point.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::Geometries::Point;
using Vel::RefineOps::PointPolylineConflictSolver;
using Vel::StoreCore::LastError;

constexpr double kPplPi = 3.14159265358979323846;

struct PplSolverDeleter {
    void operator()(PointPolylineConflictSolver* solver) const { PointPolylineConflictSolver::destroy(solver); }
};
using PplSolverPtr = std::unique_ptr<PointPolylineConflictSolver, PplSolverDeleter>;

// Scale 1000: one map millimetre is one ground unit, so a 2 mm symbol has
// half size c = 1 and a 1 mm line a = 0.5; the clearance target is
// t = 1.5 x 1.01 from the line.
constexpr double kPplTarget = 1.5 * 1.01;

PointPolylineConflictSolver::StoreList pplStores(const std::vector<DataStore*>& stores)
{
    PointPolylineConflictSolver::StoreList list;
    for (DataStore* store : stores)
        list.push_back(store);
    return list;
}

Point pplPointOf(const std::string& text)
{
    GeometryPtr g = wkt(text);
    const auto* p = dynamic_cast<const Point*>(g.get());
    return p != nullptr ? *p : Point(NAN, NAN);
}

class PointPolylineConflictSolverTest : public RefineOpsFolderTest {
public:
    PointPolylineConflictSolverTest() : RefineOpsFolderTest("refineops-pointline") {}

    // A point (or multipoint) layer of the WKTs, NAME the row's text.
    DataStore* points(const std::string& name, const std::vector<std::string>& wkts)
    {
        std::vector<TextRow> rows;
        for (std::size_t i = 0; i < wkts.size(); ++i)
            rows.push_back({wkts[i], {name + std::to_string(i)}});
        const bool multi = !wkts.empty() && wkts[0].rfind("MULTIPOINT", 0) == 0;
        return textLayer(name, multi ? Geometries::GeometryType_MultiPoint : Geometries::GeometryType_Point,
                         {"NAME"}, rows);
    }

    PplSolverPtr solver(double sourceMm = 2.0, double lineMm = 1.0)
    {
        PplSolverPtr s(PointPolylineConflictSolver::create());
        s->setSrsDistanceEpsilon(sourceMm);
        s->setResDistanceEpsilon(lineMm);
        s->setScale(1000.0);
        s->setFlagField("FlagID");
        return s;
    }

    // The written points in write order, with their flags ("-" for none).
    struct Written {
        std::vector<std::string> wkts;
        std::vector<std::string> flags;
    };
    static Written written(DataStore* store)
    {
        Written out;
        const int flag = store->GetFeatureSchema()->GetFieldIndex("FlagID");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            out.wkts.push_back(wktOf(feature->GetGeometry()));
            const char* text = flag >= 0 && feature->Attributemap().find(flag)
                ? feature->Attributemap().at(flag).toString()
                : nullptr;
            out.flags.push_back(text != nullptr && *text != '\0' ? text : "-");
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }

    // Runs the solver over one source layer into a new result layer and
    // reads it back.
    Written run(PointPolylineConflictSolver& s, DataStore* source, const std::string& resultName)
    {
        DataStore* result = emptyLike(source, m_data + "/" + resultName + ".shp");
        EXPECT_NE(result, nullptr);
        s.addSourcePointLayer(source);
        s.addResultLayer(result);
        EXPECT_TRUE(s.process()) << LastError::text();
        PointPolylineConflictSolver::StoreList results;
        s.getDstDataStore(results);
        EXPECT_EQ(results.size(), 1u);
        for (DataStore* store : results)
            if (store != result)
                keep(store);
        return results.empty() || results[0] == nullptr ? Written() : written(results[0]);
    }
};

void pplExpectNear(const std::string& text, const Point& expected, const std::string& what)
{
    const Point got = pplPointOf(text);
    EXPECT_NEAR(got.getX(), expected.getX(), 1e-6) << what << ": " << text;
    EXPECT_NEAR(got.getY(), expected.getY(), 1e-6) << what << ": " << text;
}

TEST_F(PointPolylineConflictSolverTest, FanHoldsBLAndRAndTheDivisionPointsNearestLFirst)
{
    const Point n(10.0, 0.0);
    const Point p(10.0, 2.0);
    const double t = 2.0;
    const Point b(10.0, 2.0);
    const Point l(10.0 - 3.0 / std::sqrt(2.0), 3.0 / std::sqrt(2.0));
    const Point r(10.0 + 3.0 / std::sqrt(2.0), 3.0 / std::sqrt(2.0));
    struct Case {
        std::size_t divisions;
        std::vector<double> fractions; // of B -> L, before B, L, R
    };
    const std::vector<Case> cases = {{0, {}}, {1, {}}, {2, {0.5}}, {4, {0.75, 0.5, 0.25}}};
    for (const Case& c : cases) {
        PointPolylineConflictSolver::PointList targets{Point(-1.0, -1.0)};
        PointPolylineConflictSolver::cacPreparedTargetPoint(p, n, t, targets, c.divisions);
        ASSERT_EQ(targets.size(), 1 + c.fractions.size() + 3) << c.divisions;
        EXPECT_EQ(targets[0], Point(-1.0, -1.0)) << "appended, never cleared";
        for (std::size_t k = 0; k < c.fractions.size(); ++k) {
            const double f = c.fractions[k];
            EXPECT_NEAR(targets[1 + k].getX(), b.getX() + f * (l.getX() - b.getX()), 1e-9) << c.divisions;
            EXPECT_NEAR(targets[1 + k].getY(), b.getY() + f * (l.getY() - b.getY()), 1e-9) << c.divisions;
        }
        const std::size_t at = 1 + c.fractions.size();
        for (const auto& [index, expected] : {std::make_pair(at, b), std::make_pair(at + 1, l), std::make_pair(at + 2, r)}) {
            EXPECT_NEAR(targets[index].getX(), expected.getX(), 1e-9) << c.divisions << " target " << index;
            EXPECT_NEAR(targets[index].getY(), expected.getY(), 1e-9) << c.divisions << " target " << index;
        }
    }
    // A point lying on its line has no side: no target.
    PointPolylineConflictSolver::PointList none;
    PointPolylineConflictSolver::cacPreparedTargetPoint(n, n, t, none, 4);
    EXPECT_TRUE(none.empty());
}

// The fixture: a long line along y = 0 and a doubtful point P at (50, 1).
// B = (50, t), L and R at 1.5 t from N = (50, 0), turned by +-45 degrees.
TEST_F(PointPolylineConflictSolverTest, TheNearestFreeTargetIsChosen)
{
    const double s = 1.5 * kPplTarget / std::sqrt(2.0);
    const Point b(50.0, kPplTarget);
    const Point l(50.0 - s, s);
    const Point r(50.0 + s, s);
    struct Case {
        const char* name;
        std::vector<std::string> moreLines;   // beside the long line
        std::vector<std::string> fixedPoints; // a restrict point layer
        std::vector<double> pointSizes;       // the per-layer list (source, restrict points)
        Point expected;
    };
    const std::vector<Case> cases = {
        {"nothing blocks B", {}, {}, {}, b},
        // A fixed 0.2 mm symbol just over B's box; L's box is clear of it,
        // and L comes before R at the same distance.
        {"B's box meets an obstacle", {}, {"POINT (50 2.6)"}, {2.0, 0.2}, l},
        // A short line 0.495 from B (its widened form holds B) but 1.01
        // from P, so the long line stays the nearest.
        {"B lies in the widened lines", {"LINESTRING (49.9 2.01, 50.1 2.01)"}, {}, {}, l},
        // A fixed symbol over the left side as well: R remains.
        {"B and L meet obstacles", {}, {"POINT (50 2.6)", "POINT (48.4 2.7)"}, {2.0, 0.2}, r},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(k++);
        std::vector<std::string> lines = {"LINESTRING (0 0, 100 0)"};
        lines.insert(lines.end(), c.moreLines.begin(), c.moreLines.end());
        DataStore* restrict = lineLayer("lines" + tag, lines);
        PplSolverPtr s = solver();
        s->addRestrictLineLayer(restrict);
        if (!c.fixedPoints.empty())
            s->addRestrictPointLayer(points("fixed" + tag, c.fixedPoints));
        for (double size : c.pointSizes)
            s->addSrsPointDistanceEpsilon(size);
        const Written out = run(*s, points("src" + tag, {"POINT (50 1)"}), "out" + tag);
        ASSERT_EQ(out.wkts.size(), 1u);
        pplExpectNear(out.wkts[0], c.expected, c.name);
        EXPECT_EQ(out.flags[0], "1");
    }
}

TEST_F(PointPolylineConflictSolverTest, TheFarSideIsTriedOnlyWithTheModeFalseAndNeverAcrossALine)
{
    // A big fixed symbol (half size 3) blocks every target on P's side.
    struct Case {
        const char* name;
        std::string line;
        std::string p;
        std::string blocker;
        bool mode;
        std::string expected;
    };
    // P beyond the end of a short line: the far side's L' passes round the
    // end; B' and R' would cross the line.
    const Point n(50.0, 0.0);
    const Point mirrored(49.4, -0.8);
    const Point farL = Vel::RefineOps::cacOffsetPoint(
        n, Point(n.getX() + (mirrored.getX() - n.getX()) * kPplTarget, n.getY() + (mirrored.getY() - n.getY()) * kPplTarget),
        kPplPi / 4.0, 1.5 * kPplTarget);
    const std::vector<Case> cases = {
        {"long line, mode true", "LINESTRING (0 0, 100 0)", "POINT (50 1)", "POINT (50 3)", true, "POINT (50 1)"},
        {"long line, mode false: every far target crosses", "LINESTRING (0 0, 100 0)", "POINT (50 1)", "POINT (50 3)",
         false, "POINT (50 1)"},
        {"short line, mode true", "LINESTRING (0 0, 50 0)", "POINT (50.6 0.8)", "POINT (51 3)", true,
         "POINT (50.6 0.8)"},
        {"short line, mode false", "LINESTRING (0 0, 50 0)", "POINT (50.6 0.8)", "POINT (51 3)", false,
         "POINT (" + std::to_string(farL.getX()) + " " + std::to_string(farL.getY()) + ")"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(k++);
        PplSolverPtr s = solver();
        s->setMode(c.mode);
        s->addRestrictLineLayer(lineLayer("lines" + tag, {c.line}));
        s->addRestrictPointLayer(points("fixed" + tag, {c.blocker}));
        s->addSrsPointDistanceEpsilon(2.0);
        s->addSrsPointDistanceEpsilon(6.0);
        const Written out = run(*s, points("src" + tag, {c.p}), "out" + tag);
        ASSERT_EQ(out.wkts.size(), 1u);
        pplExpectNear(out.wkts[0], pplPointOf(c.expected), c.name);
        EXPECT_EQ(out.flags[0], "1") << "doubtful, moved or not";
    }
    EXPECT_LT(farL.getY(), 0.0);
}

TEST_F(PointPolylineConflictSolverTest, PointsThatStayAndPointsMovedEarlierAreObstacles)
{
    const double s = 1.5 * kPplTarget / std::sqrt(2.0);
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        std::vector<std::string> expected; // in write order
        std::vector<std::string> flags;
    };
    const std::string l = "POINT (" + std::to_string(50.0 - s) + " " + std::to_string(s) + ")";
    const std::vector<Case> cases = {
        // Q at (50.5, 3.5) is far from the line: unchanged, unflagged, and
        // its box meets B's and R's, so P takes L.
        {"a far point", {"POINT (50 1)", "POINT (50.5 3.5)"}, {l, "POINT (50.5 3.5)"}, {"1", "-"}},
        // P moves to B first; the second point's B and L meet P's new box.
        {"a moved point",
         {"POINT (50 1)", "POINT (50.5 1)"},
         {"POINT (50 " + std::to_string(kPplTarget) + ")",
          "POINT (" + std::to_string(50.5 + s) + " " + std::to_string(s) + ")"},
         {"1", "1"}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(k++);
        PplSolverPtr solverPtr = solver();
        solverPtr->addRestrictLineLayer(lineLayer("lines" + tag, {"LINESTRING (0 0, 100 0)"}));
        const Written out = run(*solverPtr, points("src" + tag, c.sources), "out" + tag);
        ASSERT_EQ(out.wkts.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            pplExpectNear(out.wkts[i], pplPointOf(c.expected[i]), c.name);
            EXPECT_EQ(out.flags[i], c.flags[i]) << i;
        }
    }
}

TEST_F(PointPolylineConflictSolverTest, MultipointMembersBlockButNeverMove)
{
    const double s = 1.5 * kPplTarget / std::sqrt(2.0);
    DataStore* multi = points("multi", {"MULTIPOINT ((50.5 3.5), (70 0.5))"});
    DataStore* single = points("single", {"POINT (50 1)"});
    // A shapefile layer read back names its type Point: the result is made
    // as a multipoint layer of its own.
    DataStore* multiOut = textLayer("multi_out", Geometries::GeometryType_MultiPoint, {"NAME"}, {});
    DataStore* singleOut = emptyLike(single, m_data + "/single_out.shp");
    PplSolverPtr solverPtr = solver();
    solverPtr->addRestrictLineLayer(lineLayer("lines", {"LINESTRING (0 0, 100 0)"}));
    solverPtr->addSourcePointLayer(multi);
    solverPtr->addSourcePointLayer(single);
    solverPtr->addResultLayer(multiOut);
    solverPtr->addResultLayer(singleOut);
    ASSERT_TRUE(solverPtr->process()) << LastError::text();
    PointPolylineConflictSolver::StoreList results;
    solverPtr->getDstDataStore(results);
    ASSERT_EQ(results.size(), 2u);
    for (DataStore* store : results)
        if (store != multiOut && store != singleOut)
            keep(store);
    const Written multiWritten = written(results[0]);
    ASSERT_EQ(multiWritten.wkts.size(), 1u);
    EXPECT_EQ(multiWritten.wkts[0], wktOf(wkt("MULTIPOINT ((50.5 3.5), (70 0.5))").get()));
    EXPECT_EQ(multiWritten.flags[0], "-");
    const Written singleWritten = written(results[1]);
    ASSERT_EQ(singleWritten.wkts.size(), 1u);
    pplExpectNear(singleWritten.wkts[0], Point(50.0 - s, s), "blocked by a member");
}

TEST_F(PointPolylineConflictSolverTest, PerLayerListsApplyOnlyAtTheirFullLength)
{
    // Source sizes: the common 2 mm gives c = 1 and B at 1.515; 4 mm gives
    // c = 2 and B at (2 + 0.5) x 1.01.
    struct SourceCase {
        std::vector<double> sizes;
        double expectedY;
    };
    const std::vector<SourceCase> sourceCases = {
        {{}, kPplTarget}, {{4.0}, 2.5 * 1.01}, {{4.0, 4.0}, kPplTarget}};
    int k = 0;
    for (const SourceCase& c : sourceCases) {
        const std::string tag = "s" + std::to_string(k++);
        SCOPED_TRACE(tag);
        PplSolverPtr s = solver();
        s->addRestrictLineLayer(lineLayer("lines" + tag, {"LINESTRING (0 0, 100 0)"}));
        for (double size : c.sizes)
            s->addSrsPointDistanceEpsilon(size);
        const Written out = run(*s, points("src" + tag, {"POINT (50 1)"}), "out" + tag);
        ASSERT_EQ(out.wkts.size(), 1u);
        pplExpectNear(out.wkts[0], Point(50.0, c.expectedY), "source sizes");
    }
    // Line widths over two layers (the second far away): its own entry
    // widens a layer, the largest entry sets the clearance; a list of
    // another length leaves the common 1 mm everywhere. P at y = 1.7 meets
    // only a line widened by more than 0.7.
    struct LineCase {
        std::vector<double> widths;
        std::string expected;
        std::string flag;
    };
    const std::vector<LineCase> lineCases = {
        {{}, "POINT (50 1.7)", "-"},
        {{1.0, 3.0}, "POINT (50 1.7)", "-"},
        {{3.0, 1.0}, "POINT (50 " + std::to_string(2.5 * 1.01) + ")", "1"},
        {{3.0}, "POINT (50 1.7)", "-"},
    };
    for (const LineCase& c : lineCases) {
        const std::string tag = "l" + std::to_string(k++);
        SCOPED_TRACE(tag);
        PplSolverPtr s = solver();
        s->addRestrictLineLayer(lineLayer("near" + tag, {"LINESTRING (0 0, 100 0)"}));
        s->addRestrictLineLayer(lineLayer("far" + tag, {"LINESTRING (0 100, 100 100)"}));
        for (double width : c.widths)
            s->addResLineDistanceEpsilon(width);
        const Written out = run(*s, points("src" + tag, {"POINT (50 1.7)"}), "out" + tag);
        ASSERT_EQ(out.wkts.size(), 1u);
        pplExpectNear(out.wkts[0], pplPointOf(c.expected), "line widths");
        EXPECT_EQ(out.flags[0], c.flag);
    }
}

TEST_F(PointPolylineConflictSolverTest, ASecondRunAfterResetRepeatsTheFirst)
{
    DataStore* source = points("src", {"POINT (50 1)", "POINT (50.5 1)", "POINT (20 0.2)"});
    PplSolverPtr s = solver();
    s->addRestrictLineLayer(lineLayer("lines", {"LINESTRING (0 0, 100 0)"}));
    s->setFlagField(nullptr);
    const Written first = run(*s, source, "out");
    ASSERT_EQ(first.wkts.size(), 3u);
    // The settings stay in map millimetres and reset forgets the obstacles:
    // the second run appends the same three features to the same layer.
    s->reset();
    ASSERT_TRUE(s->process()) << LastError::text();
    PointPolylineConflictSolver::StoreList results;
    s->getDstDataStore(results);
    ASSERT_EQ(results.size(), 1u);
    const Written both = written(results[0]);
    ASSERT_EQ(both.wkts.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(both.wkts[3 + i], first.wkts[i]) << i;
    EXPECT_NE(first.wkts[0], wktOf(wkt("POINT (50 1)").get()));
}

TEST_F(PointPolylineConflictSolverTest, ResultListsThatMapNoLayerAndRefusedWritesFail)
{
    DataStore* a = points("a", {"POINT (50 1)"});
    DataStore* b = points("b", {"POINT (60 1)"});
    DataStore* c = points("c", {"POINT (70 1)"});
    DataStore* lines = lineLayer("lines", {"LINESTRING (0 0, 100 0)"});
    {
        DataStore* outA = emptyLike(a, m_data + "/outA.shp");
        DataStore* outB = emptyLike(b, m_data + "/outB.shp");
        PplSolverPtr s = solver();
        s->setSourcePointLayers(pplStores({a, b, c}));
        s->setResultLayers(pplStores({outA, outB}));
        s->addRestrictLineLayer(lines);
        EXPECT_FALSE(s->process());
        EXPECT_NE(LastError::text().find("2 result layers for 3 source layers"), std::string::npos)
            << LastError::text();
        EXPECT_EQ(outA->GetFeatureCount(true), 0);
        EXPECT_EQ(outB->GetFeatureCount(true), 0);
    }
    {
        // One result layer takes every source.
        DataStore* all = emptyLike(a, m_data + "/all.shp");
        PplSolverPtr s = solver();
        s->setSourcePointLayers(pplStores({a, b, c}));
        s->addResultLayer(all);
        s->addRestrictLineLayer(lines);
        ASSERT_TRUE(s->process()) << LastError::text();
        PointPolylineConflictSolver::StoreList results;
        s->getDstDataStore(results);
        ASSERT_EQ(results.size(), 1u);
        if (results[0] != all)
            keep(results[0]);
        EXPECT_EQ(results[0]->GetFeatureCount(true), 3);
    }
    // A result layer that refuses every feature: the run fails with the
    // reason, and the staged output is abandoned untouched.
    RefusedRun run;
    stageRefusedRun(a, "a", "moved", run);
    ASSERT_FALSE(HasFatalFailure());
    PplSolverPtr s = solver();
    s->setFlagField("");
    s->addSourcePointLayer(a);
    s->addResultLayer(run.refusing);
    s->addRestrictLineLayer(lines);
    LastError::set("an earlier reason");
    EXPECT_FALSE(s->process());
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
    s.reset();
    abandonRefusedRun(run);
}

} // namespace
