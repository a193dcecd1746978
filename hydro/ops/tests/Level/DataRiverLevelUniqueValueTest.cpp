// River levels by unique values store to store: which layers and features
// give width information, main river levels reported by layer position and
// FID, the level export (each arc's level as text) and the width export
// (0.10001 where the kernel gave none, a Double field kept), reset, and
// re-runs like a fresh operator.

#include "HydroOpsTestSupport.h"

#include <HydroKernel/Level/RiverLevelUniqueValue.h>
#include <HydroOps/Level/DataRiverLevelUniqueValue.h>

#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>

namespace {

using namespace HydroOpsTestSupport;
using Vel::HydroOps::DataRiverLevelUniqueValue;

// Holds the shared settings and the run helper. A test creates an operator, configures it, runs it
// over its sources and destroys it after the results have been taken over.
class DataRiverLevelUniqueValueTest : public HydroOpsFolderTest {
protected:
    // A layer with the named text fields; rows of (wkt, texts).
    DataStore* widthLayer(const std::string& name, const std::vector<std::string>& fields,
                          const std::vector<TextRow>& rows)
    {
        return textLayer(name, Geometries::GeometryType_LineString, fields, rows);
    }
    void configure(DataRiverLevelUniqueValue& op)
    {
        op.setFromField("FROM");
        op.setToField("TO");
        op.setRivelLevelField("LEVEL");
        op.setUniqueValueField("UV");
        // The kernel levels only named arcs.
        op.addNameFields("NAME");
        // One boundary value goes with two levels. In the level export test the arc with width 2
        // gets level 1 and the arc with width 7 gets level 3.
        op.addUniqueValue(5.0);
        op.addUniqueLevel(1);
        op.addUniqueLevel(3);
        // Compared with the LEVEL field of the sources, not with the unique levels above: a
        // feature whose LEVEL text is "2" counts as main river.
        op.addMainRiverLevel(2);
    }
    // process into one result layer per source; the rows of the fields of
    // each result.
    std::vector<std::multiset<std::string>> run(DataRiverLevelUniqueValue& op, const std::vector<DataStore*>& sources,
                                                const std::vector<std::string>& fields)
    {
        // Results are matched to sources by position, so the operator's source and result lists
        // must be empty on entry. A caller that reuses an operator resets it before calling run
        // again.
        std::vector<DataStore*> results;
        for (DataStore* source : sources) {
            op.addSourceLayer(source);
            // The running number gives each result its own file, as several runs of one test share
            // the folder. The copy has the source's fields but no features, so fields such as UV
            // are left for the operator to add.
            results.push_back(emptyLike(source, m_data + "/uv" + std::to_string(m_run++) + ".shp"));
            op.addResultLayer(results.back());
        }
        EXPECT_TRUE(op.process()) << StoreCore::LastError::text();
        std::vector<std::multiset<std::string>> rows;
        for (std::size_t i = 0; i < results.size(); ++i)
            rows.push_back(rowsOf(adoptReplacedIn(m_stores, results[i], op.getResultDataStores()[i]), fields));
        return rows;
    }
    int m_run = 0;
};

// Checks readWidthInfo without a full process: what it collects, what reset drops, and when it
// answers false.
TEST_F(DataRiverLevelUniqueValueTest, WidthInformationComesFromLayersWithAllThreeFields)
{
    const std::vector<std::string> all = {"NAME", "FROM", "TO", "LEVEL"};
    DataStore* full = widthLayer("full", all,
                                 {{"LINESTRING (0 0, 10 0)", {"a", "1", "2", "2"}},
                                  {"LINESTRING (0 10, 10 10)", {"b", "abc", "2", "2"}},
                                  {"LINESTRING (0 20, 10 20)", {"c", "6", "7", "4"}},
                                  {"LINESTRING (0 30, 10 30)", {"d", "6", "", "2"}}});
    // Has no TO field. It is added as the first source, so the usable layer sits at position 1 and
    // the expected keys show that skipped layers still count in the numbering.
    DataStore* noTo = widthLayer("noto", {"NAME", "FROM", "LEVEL"}, {{"LINESTRING (0 50, 10 50)", {"e", "1", "2"}}});
    DataRiverLevelUniqueValue* op = DataRiverLevelUniqueValue::create();
    configure(*op);
    op->addSourceLayer(noTo);
    op->addSourceLayer(full);
    ASSERT_TRUE(op->readWidthInfo());
    // Texts that read as no number give no width: only a and c.
    const DataRiverLevelUniqueValue::WidthTable expected = {{{1, 0}, {1.0, 2.0}}, {{1, 2}, {6.0, 7.0}}};
    // Keys are layer position and FID, values the from and to width: row c is feature 2 of layer 1
    // and gives {1, 2} with 6 and 7. Row b fails on its from text and row d on its empty to text.
    EXPECT_EQ(op->getWidthInfo(), expected);
    // Level 2 is a main river level: a, b and d of the second layer.
    const Vel::HydroKernel::RiverLevelUniqueValue::MainRiverInfo main = {{1, 0}, {1, 1}, {1, 3}};
    // Being a main river does not depend on readable widths, so b and d are listed though they
    // have none. Row c has level 4 and is left out, and so is e, whose level is 2 but whose layer
    // lacks TO.
    EXPECT_EQ(op->getKernel()->getMainRiverInfo(), main);

    op->reset();
    EXPECT_TRUE(op->getMainRiverLevels().empty());
    // The layer is now the only source and its rows still say level 2, but no main river level has
    // been given since reset, so nothing may be reported as main river.
    op->addSourceLayer(full);
    ASSERT_TRUE(op->readWidthInfo());
    EXPECT_TRUE(op->getKernel()->getMainRiverInfo().empty());
    DataRiverLevelUniqueValue::destroy(op);

    // Two ways to have no width information: no source at all, and only a source that lacks one of
    // the three fields. In the second, process itself must answer false.
    DataRiverLevelUniqueValue* none = DataRiverLevelUniqueValue::create();
    configure(*none);
    EXPECT_FALSE(none->readWidthInfo());
    none->addSourceLayer(noTo);
    none->addResultLayer(emptyLike(noTo, m_data + "/none.shp"));
    EXPECT_FALSE(none->process());
    DataRiverLevelUniqueValue::destroy(none);
}

// The arcs lie apart and each has one constant width, so each level follows from its own width
// alone: 2 is under the boundary of 5 and gives 1, 7 is over it and gives 3.
TEST_F(DataRiverLevelUniqueValueTest, LevelExportWritesEachArcsLevelAsText)
{
    DataStore* rivers = widthLayer("rivers", {"NAME", "FROM", "TO", "LEVEL"},
                                   {{"LINESTRING (0 0, 10 0)", {"a", "2", "2", "1"}},
                                    {"LINESTRING (0 10, 10 10)", {"b", "7", "7", "1"}}});
    DataRiverLevelUniqueValue* op = DataRiverLevelUniqueValue::create();
    configure(*op);
    const auto rows = run(*op, {rivers}, {"NAME", "UV"});
    EXPECT_EQ(rows[0], (std::multiset<std::string>{"a|1", "b|3"}));
    DataRiverLevelUniqueValue::destroy(op);
}

TEST_F(DataRiverLevelUniqueValueTest, WidthExportWritesArcWidthsWithDefaultsAndKeepsADoubleField)
{
    struct Case {
        const char* name;
        bool doubleFrom;
    };
    int n = 0;
    for (const Case& test : std::vector<Case>{{"String fields made", false}, {"a Double from field", true}}) {
        SCOPED_TRACE(test.name);
        // Both cases write into the same folder, so the tag keeps their store names apart.
        const std::string tag = std::to_string(n++);
        DataStore* known = widthLayer("known" + tag, {"NAME", "FROM", "TO", "LEVEL"},
                                      {{"LINESTRING (0 0, 10 0)", {"a", "1", "2", "1"}}});
        // Lies far from the known arc and has only NAME, so the operator has to make FROM and TO
        // in its result.
        DataStore* plain = widthLayer("plain" + tag, {"NAME"}, {{"LINESTRING (100 100, 110 100)", {"p"}}});
        if (test.doubleFrom) {
            Field* from = Field::CreateField("FROM", "", DataType_Double, 19, 8, "");
            // The insert may leave another store in plain. The old pointer is kept so that
            // adoptReplacedIn can exchange it in the list of stores, while the field stays with
            // the test, which destroys it.
            DataStore* before = plain;
            ASSERT_TRUE(StoreTools::DataStoreSchemaModify::dataInsertField(plain, from));
            Field::DestroyField(from);
            adoptReplacedIn(m_stores, before, plain);
        }
        DataRiverLevelUniqueValue* op = DataRiverLevelUniqueValue::create();
        configure(*op);
        // Style 1 makes process write the widths into FROM and TO instead of the level into UV.
        op->setModeStyle(1);
        const auto rows = run(*op, {known, plain}, {"NAME", "FROM", "TO"});
        EXPECT_EQ(rows[0], (std::multiset<std::string>{"a|1|2"}));
        ASSERT_EQ(rows[1].size(), 1u);
        const FeatureSchema* schema = op->getResultDataStores()[1]->GetFeatureSchema();
        // Result 1 belongs to the plain layer. A FROM field that was there keeps its Double type;
        // one that the operator makes is a String.
        EXPECT_EQ(schema->GetField(static_cast<std::uint64_t>(schema->GetFieldIndex("FROM")))->Datatype(),
                  test.doubleFrom ? DataType_Double : DataType_String);
        // Arcs the kernel reported no widths for.
        DataStore* bare = emptyLike(known, m_data + "/bare" + tag + ".shp");
        DataStore* barePlain = emptyLike(plain, m_data + "/bareplain" + tag + ".shp");
        // Only the result list is emptied. Sources and arcs of the run stay, so the export can be
        // called directly; the new layers are added in source order, known first, to keep the
        // positions matched.
        op->getResultDataStores().clear();
        op->addResultLayer(bare);
        op->addResultLayer(barePlain);
        // An empty map stands for a kernel that reported nothing, so even the arc with widths 1
        // and 2 must come out with 0.10001 in both fields.
        DataRiverLevelUniqueValue::ArcWidthMap none;
        ASSERT_TRUE(op->exportResultData2(none)) << StoreCore::LastError::text();
        EXPECT_EQ(rowsOf(adoptReplacedIn(m_stores, bare, op->getResultDataStores()[0]), {"NAME", "FROM", "TO"}),
                  (std::multiset<std::string>{"a|0.10001|0.10001"}));
        EXPECT_EQ(rowsOf(adoptReplacedIn(m_stores, barePlain, op->getResultDataStores()[1]), {"NAME", "FROM", "TO"}),
                  (std::multiset<std::string>{"p|0.10001|0.10001"}));
        DataRiverLevelUniqueValue::destroy(op);
    }
}

TEST_F(DataRiverLevelUniqueValueTest, RerunsAndRunsAfterResetWriteWhatAFreshOperatorWrites)
{
    // Three arcs meet at (10 0), one of them a main river, so state kept from an earlier run has
    // something to disturb. No levels are spelled out: the rows of a fresh operator are the
    // reference.
    DataStore* first = widthLayer("first", {"NAME", "FROM", "TO", "LEVEL"},
                                  {{"LINESTRING (0 0, 10 0)", {"a", "2", "2", "2"}},
                                   {"LINESTRING (10 0, 20 0)", {"b", "2", "7", "1"}},
                                   {"LINESTRING (10 10, 10 0)", {"c", "7", "7", "1"}}});
    DataStore* second = widthLayer("second", {"NAME", "FROM", "TO", "LEVEL"},
                                   {{"LINESTRING (0 50, 10 50)", {"d", "6", "9", "1"}}});
    // One new operator per call, destroyed after its rows have been copied out, so no state can
    // pass between the reference runs.
    const auto fresh = [this](DataStore* source) {
        DataRiverLevelUniqueValue* op = DataRiverLevelUniqueValue::create();
        configure(*op);
        const auto rows = run(*op, {source}, {"NAME", "UV"});
        DataRiverLevelUniqueValue::destroy(op);
        return rows;
    };
    const auto firstRows = fresh(first);
    const auto secondRows = fresh(second);

    DataRiverLevelUniqueValue* op = DataRiverLevelUniqueValue::create();
    configure(*op);
    EXPECT_EQ(run(*op, {first}, {"NAME", "UV"}), firstRows);
    // The same layers again, into a new result layer.
    op->getResultDataStores().clear();
    // The source list and the settings are kept, so run is not used here: it would add the first
    // layer a second time.
    DataStore* again = emptyLike(first, m_data + "/again.shp");
    op->addResultLayer(again);
    EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
    EXPECT_EQ(rowsOf(adoptReplacedIn(m_stores, again, op->getResultDataStores()[0]), {"NAME", "UV"}), firstRows[0]);
    // After reset the unique values and main levels are given again.
    op->reset();
    configure(*op);
    // Reset has emptied the layer lists as well, so run finds the second source at position 0.
    EXPECT_EQ(run(*op, {second}, {"NAME", "UV"}), secondRows);
    DataRiverLevelUniqueValue::destroy(op);
}

} // namespace
