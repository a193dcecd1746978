#include "../RefineOpsTestSupport.h"
#include "ConflictTestSupport.h"

#include <RefineOps/Conflict/PointConflictSolver.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <memory>

namespace {

using namespace RefineOpsTestSupport;
using ConflictTestSupport::ConflictRow;
using ConflictTestSupport::conflictRowsOf;
using Vel::RefineOps::PointConflictSolver;

using PointSolverPtr = ConflictTestSupport::ConflictOperatorPtr<PointConflictSolver>;

// (x, y, NAME) of the rows, in store order.
struct PointSolverSeen {
    double x;
    double y;
    std::string name;
    bool operator==(const PointSolverSeen& other) const
    {
        return x == other.x && y == other.y && name == other.name;
    }
};

std::ostream& operator<<(std::ostream& out, const PointSolverSeen& seen)
{
    return out << "(" << seen.x << " " << seen.y << " " << seen.name << ")";
}

std::vector<PointSolverSeen> pointSolverSeen(DataStore* store)
{
    std::vector<PointSolverSeen> seen;
    for (const ConflictRow& row : conflictRowsOf(store, {"NAME"}))
        seen.push_back(PointSolverSeen{row.x, row.y, row.texts[0]});
    return seen;
}

class PointConflictSolverTest : public RefineOpsFolderTest {
public:
    PointConflictSolverTest() : RefineOpsFolderTest("refineops-pointconflict") {}

    DataStore* sourceLayer(const std::string& name, Vel::Geometries::GeometryType type,
                           const std::vector<TextRow>& rows)
    {
        return textLayer(name, type, {"NAME"}, rows);
    }
    DataStore* outputLayer(const std::string& name) { return textLayer(name, Geometries::GeometryType_Point, {"NAME"}, {}); }

    // The solver over the sources with one visible output each (and one
    // invisible output each when asked), symbols of side, priorities by
    // position, the radius for all.
    PointSolverPtr solverFor(const std::vector<DataStore*>& sources, double side, double radius, bool invisible)
    {
        PointSolverPtr solver(PointConflictSolver::create());
        for (std::size_t n = 0; n < sources.size(); ++n) {
            solver->addSourceLayer(sources[n]);
            const std::string suffix = std::to_string(m_outputs++);
            visible.push_back(outputLayer("visible" + suffix));
            solver->addVisibleOutputLayer(visible.back());
            if (invisible) {
                hidden.push_back(outputLayer("hidden" + suffix));
                solver->addInvisibleOutputLayer(hidden.back());
            }
            solver->setPrior(sources[n], static_cast<double>(n));
            solver->setSymbolSize(sources[n], side, side);
            solver->setRemoveRadius(sources[n], radius);
        }
        return solver;
    }

    bool runSolver(PointConflictSolver& solver)
    {
        if (!solver.buildPointLabel())
            return false;
        solver.dealProcess();
        return solver.exportResultData();
    }

    std::vector<DataStore*> visible;
    std::vector<DataStore*> hidden;

private:
    int m_outputs = 0;
};

TEST_F(PointConflictSolverTest, APointAtATakenCoordinateIsWrittenHiddenInItsOwnLayer)
{
    DataStore* first = sourceLayer("first", Geometries::GeometryType_Point, {{"POINT (0 0)", {"a"}}});
    DataStore* second = sourceLayer("second", Geometries::GeometryType_Point,
                                    {{"POINT (0 0)", {"b"}}, {"POINT (100 100)", {"c"}}});
    for (bool withInvisible : {true, false}) {
        SCOPED_TRACE(withInvisible ? "with invisible outputs" : "without invisible outputs");
        visible.clear();
        hidden.clear();
        PointSolverPtr solver = solverFor({first, second}, 1.0, 0.0, withInvisible);
        ASSERT_TRUE(runSolver(*solver)) << LastError::text();
        EXPECT_EQ(pointSolverSeen(visible[0]), (std::vector<PointSolverSeen>{{0, 0, "a"}}));
        if (withInvisible) {
            EXPECT_EQ(pointSolverSeen(visible[1]), (std::vector<PointSolverSeen>{{100, 100, "c"}}));
            EXPECT_TRUE(pointSolverSeen(hidden[0]).empty());
            EXPECT_EQ(pointSolverSeen(hidden[1]), (std::vector<PointSolverSeen>{{0, 0, "b"}}));
        } else {
            EXPECT_EQ(pointSolverSeen(visible[1]), (std::vector<PointSolverSeen>{{100, 100, "c"}, {0, 0, "b"}}));
        }
    }
}

TEST_F(PointConflictSolverTest, EveryDistinctPointOfAFeatureIsWrittenWithItsAttributes)
{
    struct Case {
        const char* name;
        Geometries::GeometryType type;
        const char* wkt;
        std::vector<PointSolverSeen> expected;
    };
    const std::vector<Case> cases = {
        {"multipoint", Geometries::GeometryType_MultiPoint, "MULTIPOINT ((0 0), (20 0), (40 0))",
         {{0, 0, "m"}, {20, 0, "m"}, {40, 0, "m"}}},
        {"closed line", Geometries::GeometryType_LineString, "LINESTRING (0 0, 30 0, 30 30, 0 0)",
         {{0, 0, "m"}, {30, 0, "m"}, {30, 30, "m"}}},
        {"line through one vertex twice", Geometries::GeometryType_LineString,
         "LINESTRING (0 0, 30 0, 30 30, 30 0, 60 0)", {{0, 0, "m"}, {30, 0, "m"}, {30, 30, "m"}, {60, 0, "m"}}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        visible.clear();
        DataStore* source = sourceLayer("source" + std::to_string(k++), c.type, {{c.wkt, {"m"}}});
        PointSolverPtr solver = solverFor({source}, 1.0, 0.0, false);
        ASSERT_TRUE(runSolver(*solver)) << LastError::text();
        EXPECT_EQ(pointSolverSeen(visible[0]), c.expected);
    }
}

TEST_F(PointConflictSolverTest, HiddenPointsFollowTheVisibleOnesAndMovedPointsStayWithinTheirRadius)
{
    // b overlaps a; with no room to move it is hidden, with room it moves.
    DataStore* source = sourceLayer("crowd", Geometries::GeometryType_Point,
                                    {{"POINT (0 0)", {"a"}}, {"POINT (0.5 0)", {"b"}}, {"POINT (50 50)", {"c"}}});
    {
        PointSolverPtr solver = solverFor({source}, 2.0, 0.0, false);
        ASSERT_TRUE(runSolver(*solver)) << LastError::text();
        EXPECT_EQ(pointSolverSeen(visible[0]),
                  (std::vector<PointSolverSeen>{{0, 0, "a"}, {50, 50, "c"}, {0.5, 0, "b"}}));
    }
    visible.clear();
    PointSolverPtr solver = solverFor({source}, 2.0, 5.0, true);
    ASSERT_TRUE(runSolver(*solver)) << LastError::text();
    const std::vector<PointSolverSeen> seen = pointSolverSeen(visible[0]);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(pointSolverSeen(hidden[0]).empty());
    EXPECT_EQ(seen[0], (PointSolverSeen{0, 0, "a"}));
    EXPECT_EQ(seen[2], (PointSolverSeen{50, 50, "c"}));
    EXPECT_EQ(seen[1].name, "b");
    EXPECT_FALSE(seen[1].x == 0.5 && seen[1].y == 0.0);
    EXPECT_LE(std::hypot(seen[1].x - 0.5, seen[1].y), 5.0 + 1e-9);
    // The moved box no longer overlaps a's.
    EXPECT_TRUE(std::fabs(seen[1].x) >= 2.0 - 1e-9 || std::fabs(seen[1].y) >= 2.0 - 1e-9);
}

TEST_F(PointConflictSolverTest, WrittenFeaturesTakeNewIdsAndASecondBuildHandsNothingOverTwice)
{
    DataStore* source = sourceLayer("ids", Geometries::GeometryType_Point,
                                    {{"POINT (0 0)", {"a"}}, {"POINT (10 0)", {"b"}}});
    PointSolverPtr solver = solverFor({source}, 1.0, 0.0, false);
    // The output holds two features already: new ones follow them.
    for (const char* at : {"POINT (90 90)", "POINT (91 91)"}) {
        Feature feature(-1, "", visible[0]->GetFeatureSchema());
        feature.SetGeometry(wkt(at).release(), true);
        ASSERT_GE(visible[0]->InsertFeature(&feature), 0);
    }
    ASSERT_TRUE(solver->buildPointLabel());
    ASSERT_TRUE(solver->buildPointLabel());
    solver->dealProcess();
    ASSERT_TRUE(solver->exportResultData()) << LastError::text();
    const std::vector<ConflictRow> rows = conflictRowsOf(visible[0], {"NAME"});
    ASSERT_EQ(rows.size(), 4u);
    std::set<int> fids;
    for (const ConflictRow& row : rows)
        fids.insert(row.fid);
    EXPECT_EQ(fids.size(), 4u);
    EXPECT_EQ(rows[2].texts[0], "a");
    EXPECT_EQ(rows[3].texts[0], "b");
}

TEST_F(PointConflictSolverTest, ListsShorterThanTheSourceLayersBuildNothing)
{
    DataStore* first = sourceLayer("first", Geometries::GeometryType_Point, {{"POINT (0 0)", {"a"}}});
    DataStore* second = sourceLayer("second", Geometries::GeometryType_Point, {{"POINT (9 9)", {"b"}}});
    DataStore* out0 = outputLayer("out0");
    DataStore* out1 = outputLayer("out1");
    struct Case {
        const char* name;
        int sizes;
        int priors;
        int radii;
        int visibles;
        int invisibles;
    };
    const std::vector<Case> cases = {
        {"one symbol size", 1, 2, 2, 2, 0},     {"one priority", 2, 1, 2, 2, 0},
        {"one remove radius", 2, 2, 1, 2, 0},   {"one visible output", 2, 2, 2, 1, 0},
        {"one invisible output", 2, 2, 2, 2, 1}, {"three invisible outputs", 2, 2, 2, 2, 3},
    };
    DataStore* sources[2] = {first, second};
    DataStore* outputs[2] = {out0, out1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointSolverPtr solver(PointConflictSolver::create());
        solver->addSourceLayer(first);
        solver->addSourceLayer(second);
        for (int i = 0; i < c.sizes; ++i)
            solver->setSymbolSize(sources[i], 1.0, 1.0);
        for (int i = 0; i < c.priors; ++i)
            solver->setPrior(sources[i], i);
        for (int i = 0; i < c.radii; ++i)
            solver->setRemoveRadius(sources[i], 0.0);
        for (int i = 0; i < c.visibles; ++i)
            solver->addVisibleOutputLayer(outputs[i]);
        for (int i = 0; i < c.invisibles; ++i)
            solver->addInvisibleOutputLayer(outputs[i % 2]);
        LastError::clear();
        EXPECT_FALSE(solver->buildPointLabel());
        EXPECT_TRUE(LastError::has());
        solver->dealProcess();
        EXPECT_TRUE(solver->exportResultData());
        EXPECT_EQ(out0->GetFeatureCount(true), 0);
        EXPECT_EQ(out1->GetFeatureCount(true), 0);
    }
}

TEST_F(PointConflictSolverTest, AnUnwritableInvisibleLayerFailsTheRunAndLeavesTheEarlierOutput)
{
    DataStore* source = sourceLayer("points", Geometries::GeometryType_Point,
                                    {{"POINT (0 0)", {"a"}}, {"POINT (0.5 0)", {"b"}}});
    RefusedRun run;
    stageRefusedRun(source, "points", "visible", run);
    ASSERT_FALSE(HasFatalFailure());
    {
        PointSolverPtr solver(PointConflictSolver::create());
        solver->addSourceLayer(source);
        solver->addVisibleOutputLayer(run.staged);
        solver->addInvisibleOutputLayer(run.refusing);
        solver->setPrior(source, 0);
        solver->setSymbolSize(source, 2.0, 2.0);
        solver->setRemoveRadius(source, 0.0);
        LastError::set("an earlier reason");
        EXPECT_FALSE(runSolver(*solver));
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
        EXPECT_NE(LastError::text().find("invisible output layer 0"), std::string::npos) << LastError::text();
    }
    abandonRefusedRun(run);
}

} // namespace
