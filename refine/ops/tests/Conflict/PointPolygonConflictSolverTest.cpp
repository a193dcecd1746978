#include "../RefineOpsTestSupport.h"
#include "ConflictTestSupport.h"

#include <RefineOps/Conflict/PointPolygonConflictSolver.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <memory>

namespace {

using namespace RefineOpsTestSupport;
using ConflictTestSupport::ConflictRow;
using ConflictTestSupport::conflictRowsOf;
using Vel::RefineOps::PointPolygonConflictSolver;

using PointPolygonPtr = ConflictTestSupport::ConflictOperatorPtr<PointPolygonConflictSolver>;

// Half the diagonal of the unit half-size box the tests use.
const double kPointPolygonHalfDiagonal = std::sqrt(2.0);

class PointPolygonConflictSolverTest : public RefineOpsFolderTest {
public:
    PointPolygonConflictSolverTest() : RefineOpsFolderTest("refineops-pointpolygon") {}

    DataStore* polygons(const std::vector<std::string>& wkts)
    {
        std::vector<TextRow> rows;
        for (const std::string& text : wkts)
            rows.push_back(TextRow{text, {}});
        return textLayer("restrict" + std::to_string(m_layers++), Geometries::GeometryType_Polygon, {}, rows);
    }
    DataStore* points(const std::vector<TextRow>& rows, Geometries::GeometryType type = Geometries::GeometryType_Point)
    {
        return textLayer("points" + std::to_string(m_layers++), type, {"NAME"}, rows);
    }
    DataStore* result(Geometries::GeometryType type = Geometries::GeometryType_Point)
    {
        return textLayer("result" + std::to_string(m_layers++), type, {"NAME"}, {});
    }

    // One source, one result, the polygons, unit half sizes, "FlagID".
    PointPolygonPtr solverFor(DataStore* source, DataStore* out, DataStore* restrict)
    {
        PointPolygonPtr solver(PointPolygonConflictSolver::create());
        solver->addPointSymbol(source, 1.0, 1.0);
        solver->addSourcePointLayer(source);
        solver->addResultLayer(out);
        solver->addRestrictPolygonLayer(restrict);
        solver->setUnifyPointSymbolX(1.0);
        solver->setUnifyPointSymbolY(1.0);
        solver->setFlagField("FlagID");
        return solver;
    }

    // The rows of the (possibly replaced) result layer: NAME, FlagID.
    std::vector<ConflictRow> resultRows(PointPolygonConflictSolver& solver, std::size_t index = 0)
    {
        PointPolygonConflictSolver::StoreList stores;
        solver.getDstDataStore(stores);
        if (index >= stores.size() || stores[index] == nullptr)
            return {};
        return conflictRowsOf(stores[index], {"NAME", "FlagID"});
    }

private:
    int m_layers = 0;
};

TEST_F(PointPolygonConflictSolverTest, PointsAreMovedOffTheOutlineOrLeftWhereAMoveWouldMeetAnotherPolygon)
{
    struct Case {
        const char* name;
        std::vector<std::string> polygons;
        double x;
        double y;
        double expectedX;
        double expectedY;
        const char* flag;
    };
    const double d = kPointPolygonHalfDiagonal;
    const char* square = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
    const std::vector<Case> cases = {
        {"box touching no polygon", {square}, 30, 30, 30, 30, ""},
        {"outside one polygon", {square}, 10.5, 5, 10 + d, 5, "1"},
        {"outside, the moved box meets a second polygon", {square, "POLYGON ((12 0, 20 0, 20 10, 12 10, 12 0))"},
         10.5, 5, 10.5, 5, ""},
        // Inside the first of three candidates: moved inside it, onto the
        // island, and not checked again.
        {"inside one of several candidates",
         {square, "POLYGON ((10.2 0, 20 0, 20 10, 10.2 10, 10.2 0))", "POLYGON ((7 4, 7.8 4, 7.8 6, 7 6, 7 4))"},
         9.5, 5, 10 - d, 5, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* source = points({{"POINT (" + std::to_string(c.x) + " " + std::to_string(c.y) + ")", {"p"}}});
        DataStore* out = result();
        PointPolygonPtr solver = solverFor(source, out, polygons(c.polygons));
        ASSERT_TRUE(solver->process()) << LastError::text();
        const std::vector<ConflictRow> rows = resultRows(*solver);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NEAR(rows[0].x, c.expectedX, 1e-9);
        EXPECT_NEAR(rows[0].y, c.expectedY, 1e-9);
        EXPECT_EQ(rows[0].texts, (std::vector<std::string>{"p", c.flag}));
    }
}

TEST_F(PointPolygonConflictSolverTest, LinesAndPolygonsAreCopiedAndEachSourceWritesToItsOwnResult)
{
    DataStore* restrict = polygons({"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"});
    DataStore* pointLayer = points({{"POINT (10.5 5)", {"p"}}, {"POINT (40 40)", {"q"}}});
    DataStore* lineLayer = points({{"LINESTRING (5 5, 15 5)", {"l"}}}, Geometries::GeometryType_LineString);
    DataStore* areaLayer = points({{"POLYGON ((9 4, 11 4, 11 6, 9 6, 9 4))", {"a"}}}, Geometries::GeometryType_Polygon);
    DataStore* pointOut = result();
    DataStore* lineOut = result(Geometries::GeometryType_LineString);
    DataStore* areaOut = result(Geometries::GeometryType_Polygon);
    PointPolygonPtr solver(PointPolygonConflictSolver::create());
    for (DataStore* source : {pointLayer, lineLayer, areaLayer})
        solver->addSourcePointLayer(source);
    PointPolygonConflictSolver::StoreList results;
    for (DataStore* out : {pointOut, lineOut, areaOut})
        results.push_back(out);
    solver->setResultLayers(results);
    solver->addRestrictPolygonLayer(restrict);
    solver->setUnifyPointSymbolX(1.0);
    solver->setUnifyPointSymbolY(1.0);
    solver->setFlagField("FlagID");
    ASSERT_TRUE(solver->process()) << LastError::text();

    const std::vector<ConflictRow> moved = resultRows(*solver, 0);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NEAR(moved[0].x, 10 + kPointPolygonHalfDiagonal, 1e-9);
    EXPECT_EQ(moved[0].texts, (std::vector<std::string>{"p", "1"}));
    EXPECT_EQ(moved[1].texts, (std::vector<std::string>{"q", ""}));
    PointPolygonConflictSolver::StoreList after;
    solver->getDstDataStore(after);
    ASSERT_EQ(after.size(), 3u);
    const int flag = after[0]->GetFeatureSchema()->GetFieldIndex("FlagID");
    ASSERT_GE(flag, 0);
    EXPECT_EQ(after[0]->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(flag))->Datatype(), DataType_String);
    EXPECT_EQ(after[0]->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(flag))->Length(), 64);
    for (std::size_t k : {1u, 2u}) {
        const std::vector<ConflictRow> copied = resultRows(*solver, k);
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0].texts[1], "");
    }
    // As the source layers hold them (a shapefile orders its rings).
    EXPECT_EQ(contentOf(after[1]).geometries.begin()->second, contentOf(lineLayer).geometries.begin()->second);
    EXPECT_EQ(contentOf(after[2]).geometries.begin()->second, contentOf(areaLayer).geometries.begin()->second);
}

TEST_F(PointPolygonConflictSolverTest, ASecondProcessReadsEveryPolygonOnce)
{
    DataStore* restrict = polygons({"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))",
                                    "MULTIPOLYGON (((20 0, 30 0, 30 10, 20 10, 20 0)), ((40 0, 50 0, 50 10, 40 10, 40 0)))"});
    DataStore* source = points({{"POINT (10.5 5)", {"p"}}});
    DataStore* out = result();
    PointPolygonPtr solver = solverFor(source, out, restrict);
    ASSERT_TRUE(solver->process()) << LastError::text();
    EXPECT_EQ(solver->getPolygonCount(), 3u);
    ASSERT_TRUE(solver->process()) << LastError::text();
    EXPECT_EQ(solver->getPolygonCount(), 3u);
    // Both runs write the point at the same moved place.
    const std::vector<ConflictRow> rows = resultRows(*solver);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].x, rows[1].x);
}

TEST_F(PointPolygonConflictSolverTest, ResultListsThatCannotTakeEverySourceAreRefusedBeforeWriting)
{
    DataStore* restrict = polygons({"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"});
    DataStore* a = points({{"POINT (10.5 5)", {"a"}}});
    DataStore* b = points({{"POINT (20 5)", {"b"}}});
    DataStore* c = points({{"POINT (30 5)", {"c"}}});
    for (int resultCount : {0, 2}) {
        SCOPED_TRACE(resultCount);
        std::vector<DataStore*> outs;
        PointPolygonPtr solver(PointPolygonConflictSolver::create());
        for (DataStore* source : {a, b, c})
            solver->addSourcePointLayer(source);
        for (int k = 0; k < resultCount; ++k) {
            outs.push_back(result());
            solver->addResultLayer(outs.back());
        }
        solver->addRestrictPolygonLayer(restrict);
        solver->setFlagField("FlagID");
        LastError::clear();
        EXPECT_FALSE(solver->process());
        EXPECT_NE(LastError::text().find("result layers"), std::string::npos) << LastError::text();
        for (DataStore* out : outs) {
            EXPECT_EQ(out->GetFeatureCount(true), 0);
            EXPECT_LT(out->GetFeatureSchema()->GetFieldIndex("FlagID"), 0);
        }
    }
    // One result layer takes every source.
    DataStore* all = result();
    PointPolygonPtr solver(PointPolygonConflictSolver::create());
    for (DataStore* source : {a, b, c})
        solver->addSourcePointLayer(source);
    solver->addResultLayer(all);
    solver->addRestrictPolygonLayer(restrict);
    solver->setUnifyPointSymbolX(1.0);
    solver->setUnifyPointSymbolY(1.0);
    solver->setFlagField("FlagID");
    ASSERT_TRUE(solver->process()) << LastError::text();
    const std::vector<ConflictRow> rows = resultRows(*solver);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].texts, (std::vector<std::string>{"a", "1"}));
    EXPECT_EQ(rows[1].texts, (std::vector<std::string>{"b", ""}));
    EXPECT_EQ(rows[2].texts, (std::vector<std::string>{"c", ""}));
}

TEST_F(PointPolygonConflictSolverTest, AnUnwritableResultLayerFailsTheRunAndLeavesTheEarlierOutput)
{
    DataStore* restrict = polygons({"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"});
    DataStore* source = textLayer("moving", Geometries::GeometryType_Point, {"NAME"}, {{"POINT (10.5 5)", {"p"}}});
    RefusedRun run;
    stageRefusedRun(source, "moving", "result", run);
    ASSERT_FALSE(HasFatalFailure());
    // Refused when the flag field is added, and without a flag field when
    // the first feature is written.
    for (const char* flag : {"FlagID", ""}) {
        SCOPED_TRACE(flag);
        PointPolygonPtr solver = solverFor(source, run.refusing, restrict);
        solver->setFlagField(flag);
        LastError::set("an earlier reason");
        EXPECT_FALSE(solver->process());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
        PointPolygonConflictSolver::StoreList stores;
        solver->getDstDataStore(stores);
        for (DataStore*& store : stores)
            if (store != run.refusing)
                keep(store);
    }
    abandonRefusedRun(run);
}

} // namespace
