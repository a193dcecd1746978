// River levels store to store: mouths and sources by flow direction, split
// outlets and overlapping trees merged by grade, count and length, the
// estuary points, the build's process type, the three written fields with
// their types and the values of ungraded arcs, layers without arcs, and
// re-runs that write what a fresh operator writes.

#include "HydroOpsTestSupport.h"

#include <HydroOps/Level/DataRiverLevely.h>

#include <Algorithm/topology/TopoNode.h>
#include <HydroKernel/Level/RiverLevel.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>

#include <cstdio>

namespace {

using namespace HydroOpsTestSupport;
using Vel::HydroOps::DataRiverLevely;

// Text form shared by the point and node helpers, so both can be compared with literals such as
// "10 0". %g drops trailing zeros and keeps six significant digits, and two such numbers fit
// easily into the buffer.
std::string levelyXY(double x, double y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", x, y);
    return text;
}

// The points of a layer as a set, so order and repeated points do not show. Reading is reset
// before the loop to start at the first feature and after it so that a later reader does too.
std::set<std::string> levelyPointsOf(DataStore* store)
{
    std::set<std::string> points;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // A feature without geometry or with another geometry type gives null here and is passed
        // over, but is still destroyed below.
        const auto* point = dynamic_cast<const Geometries::Point*>(feature->GetGeometry());
        if (point != nullptr)
            points.insert(levelyXY(point->getX(), point->getY()));
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return points;
}

// Same text form as levelyPointsOf, for nodes taken straight from the topology. The nodes are only
// read and stay with their owner.
std::set<std::string> levelyNodesOf(const Vel::HydroOps::TopoNodeVector& nodes)
{
    std::set<std::string> points;
    for (const Algorithm::TopoNode* node : nodes)
        points.insert(levelyXY(node->getPoint().getX(), node->getPoint().getY()));
    return points;
}

// Two channels leave the trunk at (10 0); each takes a tributary and ends
// at its own mouth, so the trees of both mouths hold the trunk. Rows: the
// trunk, channel 1 (two arcs and a tributary), channel 2 (the same).
std::vector<std::string> levelyTwoMouths(double secondLength)
{
    // Row order matters to the grade lists: row 0 is the trunk, 1 to 3 are channel 1, 4 to 6 are
    // channel 2. A second length of 10 makes the channels mirror images with mouths at (30 5) and
    // (30 -5); 20 moves the second mouth to (40 -5) and makes its flow the longer one.
    return {"LINESTRING (0 0, 10 0)",
            "LINESTRING (10 0, 20 5)",
            "LINESTRING (20 15, 20 5)",
            "LINESTRING (20 5, 30 5)",
            "LINESTRING (10 0, 20 -5)",
            "LINESTRING (20 -15, 20 -5)",
            "LINESTRING (20 -5, " + std::to_string(20 + secondLength) + " -5)"};
}

// Two ways through the operator: mouths stops after processLevely and reads the estuary points,
// levelRows goes on to the export and reads the written fields.
class DataRiverLevelyTest : public HydroOpsFolderTest {
protected:
    // NAME is the row number, so no two features share a name and a written row can be traced to
    // its line. The grade list may be shorter than the lines; rows past its end get an empty
    // grade.
    DataStore* graded(const std::string& name, const std::vector<std::string>& wkts,
                      const std::vector<std::string>& grades)
    {
        std::vector<TextRow> rows;
        for (std::size_t i = 0; i < wkts.size(); ++i)
            rows.push_back({wkts[i], {std::to_string(i), i < grades.size() ? grades[i] : ""}});
        return textLayer(name, Geometries::GeometryType_LineString, {"NAME", "GRADE"}, rows);
    }

    // The operator built over one source layer, its mouths in the estuary
    // layer after processLevely.
    std::set<std::string> mouths(DataStore* source, const char* gradeField)
    {
        // Starts empty, so each point found in it afterwards was written by processLevely. The
        // running number allows several calls in one test.
        DataStore* estuary = codedLayer("estuary" + std::to_string(m_run++), Geometries::GeometryType_Point, {});
        DataRiverLevely* op = DataRiverLevely::create();
        op->addSourceLayer(source);
        op->setEstuaryLayer(estuary);
        // An empty name means that no grades are read and that length alone decides between
        // overlapping trees.
        op->setGradeField(gradeField);
        // Names that differ keep the nodes between two features.
        op->setNameField("NAME");
        op->setSearchInPolygonByAngle(false);
        op->buildTopology();
        EXPECT_TRUE(op->processLevely()) << StoreCore::LastError::text();
        DataRiverLevely::destroy(op);
        // The estuary layer is read through the pointer it was made with, even after the operator
        // is gone; unlike result layers it needs no adoptReplacedIn.
        return levelyPointsOf(estuary);
    }

    // buildTopology, processLevely and exportResultData into a copy of the
    // source's schema; the rows NAME|FROM|TO|LEVEL written.
    std::multiset<std::string> levelRows(DataRiverLevely& op, DataStore* source)
    {
        // Has NAME and GRADE only, so FROM, TO and LEVEL in the returned rows were added by the
        // export.
        DataStore* result = emptyLike(source, m_data + "/levels" + std::to_string(m_run++) + ".shp");
        op.addSourceLayer(source);
        op.addResultLayer(result);
        // These pairs are given on each call, and the result is read at position 0 below. An
        // operator used before must therefore be reset first, or it would hold the pairs and the
        // layers twice.
        op.addRiverLengthToWidth(10, 0.3);
        op.addRiverLengthToWidth(100, 0.8);
        // The order is fixed: the topology supplies the arcs, processLevely gives them levels and
        // widths, and the export writes what it finds on them. Exported without processLevely,
        // arcs carry only their default values.
        op.buildTopology();
        EXPECT_TRUE(op.processLevely()) << StoreCore::LastError::text();
        EXPECT_TRUE(op.exportResultData()) << StoreCore::LastError::text();
        DataStore* written = adoptReplacedIn(m_stores, result, op.getResultDataStores()[0]);
        return rowsOf(written, {"NAME", "FROM", "TO", "LEVEL"});
    }

    // Called once per operator. These settings outlast reset, so a second levelRows after reset
    // needs no new configure.
    void configure(DataRiverLevely& op)
    {
        op.setFromField("FROM");
        op.setToField("TO");
        op.setRivLevelField("LEVEL");
        op.setGradeField("GRADE");
        op.setFromWidth(0.1);
        op.setToWidth(1.0);
        op.setRiverStandardLength(100);
    }
    int m_run = 0;
};

// An empty grade field goes with cases that do not use grades; their grade list is empty too.
struct LevelyMouthCase {
    const char* name;
    std::vector<std::string> wkts;
    std::vector<std::string> grades;
    const char* gradeField;
    std::set<std::string> mouths;
};

TEST_F(DataRiverLevelyTest, MouthsBySplitOutletsAndOverlappingTreesByGradeCountAndLength)
{
    // Both mouths drain the trunk, so their trees overlap and only one mouth may remain. The rules
    // apply in turn: smaller minimum grade, then more arcs of that grade, then the longer flow.
    const std::vector<std::string> two = levelyTwoMouths(10);
    const std::vector<std::string> twoLonger = levelyTwoMouths(20);
    // With trunk 3, channel 1 at 1 and channel 2 at 2, the minimum of 1 wins at (30 5). With
    // trunk, first arc of channel 2 at 1 and the rest at 5, both trees have minimum 1, but the
    // second has two such arcs against one. In the last case tree 1 has only the trunk's 9 and
    // tree 2 has four nines; were "-" or "abc" read as 0, tree 1 would win.
    const std::vector<LevelyMouthCase> cases = {
        {"two arcs flowing into one end node", {"LINESTRING (0 0, 10 0)", "LINESTRING (0 10, 10 0)"}, {}, "",
         {"10 0"}},
        {"one river: its downstream end", {"LINESTRING (0 0, 10 0)"}, {}, "", {"10 0"}},
        {"three mouth branches: the longest flow",
         {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 20 5)", "LINESTRING (10 0, 40 0)",
          "LINESTRING (10 0, 20 -5)"},
         {},
         "",
         {"40 0"}},
        {"overlapping trees: the smaller minimum grade", two, {"3", "1", "1", "1", "2", "2", "2"}, "GRADE",
         {"30 5"}},
        {"equal minimum grades: more arcs of it", two, {"1", "5", "5", "5", "1", "5", "5"}, "GRADE",
         {"30 -5"}},
        {"equal grades and counts: the longer flow", twoLonger, {"1", "1", "1", "1", "1", "1", "1"}, "GRADE",
         {"40 -5"}},
        {"no grade field: the longer flow", twoLonger, {}, "", {"40 -5"}},
        {"\"-\" and \"abc\" are no grades", two, {"9", "-", "", "abc", "9", "9", "9"}, "GRADE", {"30 -5"}},
    };
    int n = 0;
    for (const LevelyMouthCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new store name for each case, since all cases share one folder.
        DataStore* source = graded("net" + std::to_string(n++), test.wkts, test.grades);
        EXPECT_EQ(mouths(source, test.gradeField), test.mouths);
    }
}

// Looks at what processLevely leaves behind: the grade table, and the nodes cacTargetToNodes sorts
// into mouths and sources.
TEST_F(DataRiverLevelyTest, SourceNodesAreTheLooseEndsAndGradesNotGivenAre1e10)
{
    DataStore* source = graded("net", {"LINESTRING (0 0, 10 0)", "LINESTRING (0 10, 10 0)", "LINESTRING (10 0, 20 0)"},
                               {"2", "-", "x1"});
    DataRiverLevely* op = DataRiverLevely::create();
    op->addSourceLayer(source);
    op->setGradeField("GRADE");
    op->buildTopology();
    ASSERT_TRUE(op->processLevely());
    // Keys are layer position and feature number. Features whose grade text is no number are
    // entered with kNoGrade, not left out, so the table has all three.
    const std::map<std::pair<int, int>, double> grades = {
        {{0, 0}, 2.0}, {{0, 1}, DataRiverLevely::kNoGrade}, {{0, 2}, DataRiverLevely::kNoGrade}};
    EXPECT_EQ(op->getGradeTable(), grades);
    Vel::HydroOps::TopoNodeVector targets;
    Vel::HydroOps::TopoNodeVector sources;
    // Fills both vectors with nodes of the operator's own topology, so they are compared before
    // the operator is destroyed. The junction at (10 0) belongs to neither set, as arcs both enter
    // and leave it.
    op->cacTargetToNodes(op->getDataSpatialCheck()->getTopology(), targets, sources);
    EXPECT_EQ(levelyNodesOf(targets), (std::set<std::string>{"20 0"}));
    // The mouth is a loose end too; only the two upstream ends are sources
    // alone.
    EXPECT_EQ(levelyNodesOf(sources), (std::set<std::string>{"0 0", "0 10", "20 0"}));
    DataRiverLevely::destroy(op);
}

// The flag has to be set before buildTopology, which hands the process type to the spatial check.
// No levels are needed, so processLevely is not called.
TEST_F(DataRiverLevelyTest, SearchByAngleChoosesTheProcessType)
{
    DataStore* source = lines("rivers", {"LINESTRING (0 0, 10 0)"});
    for (const auto& test : std::vector<std::pair<bool, std::uint64_t>>{{false, 63}, {true, 511}}) {
        DataRiverLevely* op = DataRiverLevely::create();
        op->addSourceLayer(source);
        op->setSearchInPolygonByAngle(test.first);
        op->buildTopology();
        EXPECT_EQ(op->getDataSpatialCheck()->getTopoProcessType(), test.second) << test.first;
        DataRiverLevely::destroy(op);
    }
}

// Exports arcs that processLevely has never seen, so the written values are the defaults and the
// test can look at field creation alone.
TEST_F(DataRiverLevelyTest, FieldsAreMadeWithTheirTypesAndUngradedArcsGetTheirDefaults)
{
    DataStore* source = graded("net", {"LINESTRING (0 0, 10 0)", "LINESTRING (0 10, 10 0)", "LINESTRING (10 0, 40 0)"},
                               {"1", "2", "1"});
    struct Case {
        const char* name;
        bool doubleFrom;
    };
    int n = 0;
    for (const Case& test : std::vector<Case>{{"fields missing", false}, {"a Double from field", true}}) {
        SCOPED_TRACE(test.name);
        // Both ways give an empty layer with NAME and GRADE. They differ in what follows: in the
        // second case a Double FROM field is added before the operator sees the layer.
        DataStore* result = test.doubleFrom
                                ? textLayer("out" + std::to_string(n++), Geometries::GeometryType_LineString,
                                            {"NAME", "GRADE"}, {})
                                : emptyLike(source, m_data + "/out" + std::to_string(n++) + ".shp");
        if (test.doubleFrom) {
            Field* from = Field::CreateField("FROM", "", DataType_Double, 19, 8, "");
            // Kept because the insert may change result; the list of stores must then hold the new
            // pointer in place of this one.
            DataStore* before = result;
            ASSERT_TRUE(StoreTools::DataStoreSchemaModify::dataInsertField(result, from));
            Field::DestroyField(from);
            adoptReplacedIn(m_stores, before, result);
        }
        DataRiverLevely* op = DataRiverLevely::create();
        configure(*op);
        op->addSourceLayer(source);
        op->addResultLayer(result);
        op->buildTopology();
        // Before the run no arc is graded.
        const Vel::HydroOps::TopoArcVector arcs(op->getDataSpatialCheck()->getTopology()->getTopoArcs());
        // This overload takes the arcs and the result layers from the caller, which makes an
        // export before processLevely possible.
        ASSERT_TRUE(op->exportResultData(arcs, op->getResultDataStores())) << StoreCore::LastError::text();
        DataStore* written = adoptReplacedIn(m_stores, result, op->getResultDataStores()[0]);
        const FeatureSchema* schema = written->GetFeatureSchema();
        const auto typeOf = [schema](const char* name) {
            const int index = schema->GetFieldIndex(name);
            // A missing field answers DataType_Invalid. Cast to an unsigned number, the index -1
            // would become a huge one.
            return index < 0 ? DataType_Invalid : schema->GetField(static_cast<std::uint64_t>(index))->Datatype();
        };
        // An existing FROM keeps its type and only the missing fields are made, as the String type
        // of TO shows in both cases.
        EXPECT_EQ(typeOf("FROM"), test.doubleFrom ? DataType_Double : DataType_String);
        EXPECT_EQ(typeOf("TO"), DataType_String);
        // A shapefile reads a 10-digit integer field back as Int64.
        EXPECT_TRUE(typeOf("LEVEL") == DataType_Int32 || typeOf("LEVEL") == DataType_Int64) << typeOf("LEVEL");
        EXPECT_EQ(schema->GetField(static_cast<std::uint64_t>(schema->GetFieldIndex("LEVEL")))->Length(), 10);
        // Ungraded arcs get 0.10001 for both widths and -1 as level. The expected text is the same
        // for a String and a Double FROM, so the Double field must hold the number and not lose
        // digits.
        EXPECT_EQ(rowsOf(written, {"NAME", "FROM", "TO", "LEVEL"}),
                  (std::multiset<std::string>{"0|0.10001|0.10001|-1", "1|0.10001|0.10001|-1",
                                              "2|0.10001|0.10001|-1"}));
        DataRiverLevely::destroy(op);
    }
}

// Checks rules instead of exact numbers: all seven arcs are written, no arc narrows downstream,
// and each has a real level.
TEST_F(DataRiverLevelyTest, GradedNetworkWritesEveryArcWithLevelsAndWidthsGrowingDownstream)
{
    DataStore* source = graded("net", levelyTwoMouths(20), {"1", "1", "2", "1", "2", "3", "2"});
    DataRiverLevely* op = DataRiverLevely::create();
    configure(*op);
    const std::multiset<std::string> rows = levelRows(*op, source);
    ASSERT_EQ(rows.size(), 7u);
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        // Cuts NAME|FROM|TO|LEVEL at its three bars. In a row like 3|0.1|0.3|2 they stand at 1, 5
        // and 9, so FROM is the three characters from 2, TO the three from 6 and LEVEL the rest
        // from 10. A field that is no number makes stod or stoi throw, which fails the test.
        const std::size_t a = row.find('|');
        const std::size_t b = row.find('|', a + 1);
        const std::size_t c = row.find('|', b + 1);
        const double from = std::stod(row.substr(a + 1, b - a - 1));
        const double to = std::stod(row.substr(b + 1, c - b - 1));
        EXPECT_LE(from, to);
        // An arc that was passed over would still carry -1.
        EXPECT_GE(std::stoi(row.substr(c + 1)), 1);
    }
    DataRiverLevely::destroy(op);
}

// Runs the same selection twice, first without and then with a remove layer, to show that the
// layer collects the removed arcs and leaves the kept ones as they were.
TEST_F(DataRiverLevelyTest, ArcsTheSelectionRemovedGoIntoTheRemoveLayers)
{
    // A trunk with a comb of short tributaries, thinned to a third.
    std::vector<std::string> wkts = {"LINESTRING (0 0, 100 0, 200 0, 300 0, 400 0, 500 0, 600 0)"};
    // Tributary i starts 10 * i above the trunk and flows down to it at x = 100 * i, so the five
    // have different lengths, 10 to 50, and the selection has something to choose between.
    for (int i = 1; i <= 5; ++i)
        wkts.push_back("LINESTRING (" + std::to_string(i * 100) + " " + std::to_string(10 * i) + ", " +
                       std::to_string(i * 100) + " 0)");
    DataStore* source = graded("net", wkts, {});
    long removedWritten = -1;
    std::multiset<std::string> keptRows[2];
    for (int withRemoveLayer = 0; withRemoveLayer < 2; ++withRemoveLayer) {
        SCOPED_TRACE(withRemoveLayer ? "remove layer given" : "no remove layer");
        DataRiverLevely* op = DataRiverLevely::create();
        configure(*op);
        op->setNameField("NAME");
        // Selection, recording and rate are set before levelRows, which runs the whole operator.
        // The name field gives each tributary its own name.
        op->setIsSelect(true);
        op->setRecordRemoveArc(true);
        op->setSelectRate(0.3);
        // Made in both rounds but attached only in the second, so the remove layer is the one
        // difference between them.
        DataStore* removed = emptyLike(source, m_data + "/removed" + std::to_string(withRemoveLayer) + ".shp");
        if (withRemoveLayer)
            op->addRemoveLayer(removed);
        keptRows[withRemoveLayer] = levelRows(*op, source);
        // Without removed arcs the comparisons below would hold without proving anything, so the
        // test stops here if the selection dropped none.
        ASSERT_FALSE(op->getKernel()->getRemoveArcs().empty());
        if (withRemoveLayer) {
            // Remove layers can be replaced during the export just as result layers can, because
            // fields such as LEVEL are added to them too.
            removed = adoptReplacedIn(m_stores, removed, op->getRemoveDataStores()[0]);
            removedWritten = featureCount(removed);
            // One feature per removed arc: the kernel's list and the written layer must agree in
            // number.
            EXPECT_EQ(removedWritten, static_cast<long>(op->getKernel()->getRemoveArcs().size()));
            EXPECT_GE(removed->GetFeatureSchema()->GetFieldIndex("LEVEL"), 0);
        }
        DataRiverLevely::destroy(op);
    }
    EXPECT_GT(removedWritten, 0);
    EXPECT_EQ(keptRows[0], keptRows[1]);
}

// Three result layers serve six sources. Results go in order to the sources that own arcs, so
// source 5 writes to result 2 and not to a result 5 that does not exist.
TEST_F(DataRiverLevelyTest, SixSourcesOfWhichThreeOwnArcsWriteLayerFiveIntoTheThirdResult)
{
    std::vector<DataStore*> sources;
    for (int i = 0; i < 6; ++i) {
        // Sources 2, 3 and 4 stay empty and form the gap between the second and the third owner.
        // Each line stands at its own x, 100 apart, so no two rivers join.
        const bool owns = i == 0 || i == 1 || i == 5;
        sources.push_back(owns ? lines("src" + std::to_string(i),
                                       {"LINESTRING (" + std::to_string(i * 100) + " 0, " + std::to_string(i * 100) +
                                        " 50)"},
                                       i * 10)
                               : emptyLines("src" + std::to_string(i)));
    }
    std::vector<DataStore*> results;
    DataRiverLevely* op = DataRiverLevely::create();
    for (DataStore* source : sources)
        op->addSourceLayer(source);
    for (int r = 0; r < 3; ++r) {
        results.push_back(emptyLines("res" + std::to_string(r)));
        op->addResultLayer(results.back());
    }
    // Only the level field is named; widths play no part in which result a feature goes to.
    op->setRivLevelField("LEVEL");
    op->buildTopology();
    ASSERT_TRUE(op->processLevely());
    ASSERT_TRUE(op->exportResultData()) << StoreCore::LastError::text();
    // Codes start at ten times the source number, so the 50 expected in the third result can only
    // come from source 5.
    const std::vector<std::set<std::string>> codes = {{"0"}, {"10"}, {"50"}};
    for (int r = 0; r < 3; ++r) {
        DataStore* written = adoptReplacedIn(m_stores, results[r], op->getResultDataStores()[r]);
        std::set<std::string> found;
        for (const std::string& row : rowsOf(written, {"CODE"}))
            found.insert(row);
        EXPECT_EQ(found, codes[r]) << "result " << r;
    }
    DataRiverLevely::destroy(op);
}

// The reference is again a fresh operator for each source. The reused operator has to match it on
// the same layer after reset and then on another one.
TEST_F(DataRiverLevelyTest, RerunsAndRunsAfterResetWriteWhatAFreshOperatorWrites)
{
    DataStore* first = graded("first", levelyTwoMouths(20), {"1", "1", "2", "1", "2", "3", "2"});
    DataStore* second = graded("second", {"LINESTRING (0 0, 10 0)", "LINESTRING (0 10, 10 0)", "LINESTRING (10 0, 40 0)"},
                               {"1", "2", "1"});
    const auto fresh = [this](DataStore* source) {
        DataRiverLevely* op = DataRiverLevely::create();
        configure(*op);
        const std::multiset<std::string> rows = levelRows(*op, source);
        DataRiverLevely::destroy(op);
        return rows;
    };
    const std::multiset<std::string> firstRows = fresh(first);
    const std::multiset<std::string> secondRows = fresh(second);

    DataRiverLevely* op = DataRiverLevely::create();
    configure(*op);
    EXPECT_EQ(levelRows(*op, first), firstRows);
    // Again on the same layers: the table pairs are given again, so they
    // are reset first, as callers do between runs.
    op->reset();
    EXPECT_EQ(levelRows(*op, first), firstRows);
    op->reset();
    // Three arcs after a run of seven: arcs, grades or widths left from the larger network would
    // show up as extra or different rows.
    EXPECT_EQ(levelRows(*op, second), secondRows);
    DataRiverLevely::destroy(op);
}

} // namespace
