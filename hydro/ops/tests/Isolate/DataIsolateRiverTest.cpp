// Isolated rivers over the five-arc river fixture: which layers count as
// restrict layers, one feature per source feature or per arc, the flag
// field left out, and a second run after reset.

#include "HydroOpsTestSupport.h"

#include <HydroOps/Isolate/DataIsolateRiver.h>

#include <StoreCore/LastError.h>

namespace {

using namespace HydroOpsTestSupport;
using Vel::HydroOps::DataIsolateRiver;

// Codes start at 0 for the rivers, 100 for the main river and 200 for the lake, so the code in a
// result row tells which source layer a feature came from.
class DataIsolateRiverTest : public HydroOpsFolderTest {
protected:
    // Sets the three layer members, which are null until it has run, so a test calls it before
    // using them.
    void makeFixture()
    {
        m_rivers = lines("rivers", RiverFixtureLines::rivers());
        m_main = lines("main", RiverFixtureLines::main(), 100);
        m_lake = codedLayer("lake", Geometries::GeometryType_Polygon, RiverFixtureLines::lake(), 200);
    }
    DataStore* m_rivers = nullptr;
    DataStore* m_main = nullptr;
    DataStore* m_lake = nullptr;
};

struct IsolateCase {
    const char* name;
    bool mainIsSource;
    bool lakeIsSource;
    bool lakeIsPolygonLayer;
    bool restructEntity;
    const char* field;
    // A multiset, because the row order is left open and output per arc repeats rows: 1|1 is
    // expected twice where one river gives two isolated arcs.
    std::multiset<std::string> rows; // CODE|ISO
};

TEST_F(DataIsolateRiverTest, RestrictAndPolygonLayersAndOneFeaturePerSourceOrPerArc)
{
    // Rows follow from the arcs. With the main river as source and restrict layer, river 1 has one
    // arc flagged 0 and two flagged 1. Joined, that gives the single row 1|1; per arc it gives
    // three rows, which with one arc each for rivers 0 and 2 and three for the main river makes
    // eight.
    const std::vector<IsolateCase> cases = {
        {"a restrict layer that is no source is ignored", false, false, false, true, "ISO", {"0|0", "1|0", "2|0"}},
        {"joined arcs: flagged when any arc is isolated", true, false, false, true, "ISO",
         {"0|0", "1|1", "2|1", "100|0"}},
        {"one feature per arc, each with its own flag", true, false, false, false, "ISO",
         // The main river is cut into three arcs where the tributaries meet it.
         {"0|0", "1|0", "1|1", "1|1", "2|1", "100|0", "100|0", "100|0"}},
        {"the lake as a plain source is part of the isolated tree", true, true, false, true, "ISO",
         {"0|0", "1|1", "2|1", "100|0", "200|1"}},
        {"the lake as a polygon layer restricts too", true, true, true, true, "ISO",
         {"0|0", "1|0", "2|0", "100|0", "200|0"}},
        {"no isolate field: plain copies", true, false, false, true, "", {"0|-", "1|-", "2|-", "100|-"}},
    };
    for (const IsolateCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case uses the same layer names, so the stores of the last case are released before
        // their folder is deleted, and the folder exists again before makeFixture writes into it.
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
        makeFixture();
        DataStore* result = emptyLines("result");
        // Taken before process, because the operator may put another store in the place of this
        // one.
        const std::uint64_t fieldsBefore = result->GetFeatureSchema()->GetFieldCount();
        DataIsolateRiver* op = DataIsolateRiver::create();
        op->addSourceLayer(m_rivers);
        if (test.mainIsSource)
            op->addSourceLayer(m_main);
        if (test.lakeIsSource)
            op->addSourceLayer(m_lake);
        op->addResultLayer(result);
        // Given twice on purpose: a repeated restrict layer must not change the flags.
        op->addRestrictLayer(m_main);
        op->addRestrictLayer(m_main);
        if (test.lakeIsPolygonLayer)
            op->addPolygonLayer(m_lake);
        op->setIsolateField(test.field);
        op->setRestuctEntity(test.restructEntity);
        EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
        // From here the rows are read through the returned store, since the operator's list may no
        // longer hold the pointer that was passed in.
        DataStore* written = adoptReplacedIn(m_stores, result, op->getResultDataStores()[0]);
        EXPECT_EQ(rowsOf(written, {"CODE", "ISO"}), test.rows);
        // With an empty field name rowsOf shows "-" for ISO, and the field count proves that no
        // field was added under some other name.
        if (*test.field == '\0') {
            EXPECT_EQ(written->GetFeatureSchema()->GetFieldCount(), fieldsBefore);
        }
        DataIsolateRiver::destroy(op);
    }
}

TEST_F(DataIsolateRiverTest, SecondRunAfterResetStartsFromAnEmptyIsolatedSet)
{
    makeFixture();
    DataStore* first = emptyLines("first");
    DataIsolateRiver* op = DataIsolateRiver::create();
    op->addSourceLayer(m_rivers);
    op->addSourceLayer(m_main);
    op->addResultLayer(first);
    op->addRestrictLayer(m_main);
    op->setIsolateField("ISO");
    ASSERT_TRUE(op->process()) << StoreCore::LastError::text();
    EXPECT_EQ(op->getIsolatedArcs().size(), 3u);
    // The written store is taken over before reset, which empties the operator's result list:
    // further down the second result is found at position 0 again.
    adoptReplacedIn(m_stores, first, op->getResultDataStores()[0]);

    op->reset();
    EXPECT_TRUE(op->getIsolatedArcs().empty());
    EXPECT_EQ(op->getDataSpatialCheck()->getOriginDataStoreCount(), 0u);
    // Two lines that touch nothing, with no restrict layer given this time, so any flag of 1 would
    // be left from the first run. The isolate field is not set again either, yet ISO is expected
    // in the rows: its name outlasts reset.
    DataStore* again = lines("again", {"LINESTRING (0 0, 10 0)", "LINESTRING (0 5, 10 5)"}, 300);
    DataStore* second = emptyLines("second");
    op->addSourceLayer(again);
    op->addResultLayer(second);
    ASSERT_TRUE(op->process()) << StoreCore::LastError::text();
    EXPECT_TRUE(op->getIsolatedArcs().empty());
    DataStore* written = adoptReplacedIn(m_stores, second, op->getResultDataStores()[0]);
    EXPECT_EQ(rowsOf(written, {"CODE", "ISO"}), (std::multiset<std::string>{"300|0", "301|0"}));
    DataIsolateRiver::destroy(op);
}

TEST_F(DataIsolateRiverTest, NoSourceLayerAnswersFalseAndWritesNothing)
{
    DataStore* result = emptyLines("result");
    DataIsolateRiver* op = DataIsolateRiver::create();
    op->addSourceLayer(nullptr);
    op->addResultLayer(result);
    // Cleared first, so that an error found after process comes from this run.
    StoreCore::LastError::clear();
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(StoreCore::LastError::has());
    EXPECT_EQ(featureCount(result), 0);
    DataIsolateRiver::destroy(op);
}

} // namespace
