/*
 * Runs OverpassRoadSelect over small interchanges and compares the overpass length that survives,
 * first in the topology and then in the written layers. Roads are added by kind, result lists and
 * tolerances are set, dealSelect or the separate passes work on the topology, and output writes
 * it. The result lists belong before the passes, because the overpass passes do nothing without
 * one for overpasses. The last test concerns result lists that are empty, too short or contain
 * null, and shows that output can be repeated on the same topology after a refusal.
 */
#include "../OperatorTestSupport.h"

#include <CartoOps/roadnet/OverpassRoadSelect.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <type_traits>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::OverpassRoadSelect;

class OverpassRoadSelectTest : public TopoOpsTest {
protected:
    // Interchange fixture: each kind one layer of the given lines, each with
    // its own result layer.
    struct Interchange {
        // The pointers start null and interchange fills them in; auxiliary alone stays null when
        // the fixture has no auxiliary roads.
        DataStore* overpass = nullptr;
        DataStore* main = nullptr;
        DataStore* auxiliary = nullptr;
        DataStore* resultOverpass = nullptr;
        DataStore* resultMain = nullptr;
        DataStore* resultAuxiliary = nullptr;
    };

    Interchange interchange(const std::string& tag, const std::vector<std::string>& overpass,
                            const std::vector<std::string>& main, const std::vector<std::string>& auxiliary)
    {
        const Geometries::GeometryType line = Geometries::GeometryType_LineString;
        Interchange made;
        made.overpass = layerOf(("orsOver" + tag).c_str(), line, overpass);
        made.main = layerOf(("orsMain" + tag).c_str(), line, main);
        made.auxiliary = auxiliary.empty() ? nullptr : layerOf(("orsAux" + tag).c_str(), line, auxiliary);
        // Each kind gets a result layer even when it has no input, so a test can also check that
        // nothing was written there.
        made.resultOverpass = resultLayer(("orsOverOut" + tag).c_str(), line);
        made.resultMain = resultLayer(("orsMainOut" + tag).c_str(), line);
        made.resultAuxiliary = resultLayer(("orsAuxOut" + tag).c_str(), line);
        return made;
    }

    static OverpassRoadSelect::StoreList listOf(std::initializer_list<DataStore*> stores)
    {
        OverpassRoadSelect::StoreList list;
        for (DataStore* store : stores)
            list.push_back(store);
        return list;
    }

    static std::size_t arcCount(Algorithm::Topology* topology)
    {
        // Null entries are left out, so counts taken before and after a pass compare existing arcs
        // only.
        std::size_t count = 0;
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                ++count;
        return count;
    }

    // The summed length of the arcs of one layer.
    static double layerLength(Algorithm::Topology* topology, int layerId)
    {
        // Lengths are summed because a crossing can split one road into several arcs: an overpass
        // from (50 -20) to (50 20), cut at the main road, still gives 20 + 20 = 40.
        double total = 0.0;
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() == layerId && arc->getLineString() != nullptr)
                total += arc->getLineString()->getLength();
        return total;
    }
};

static_assert(!std::is_copy_constructible<OverpassRoadSelect>::value, "the topology has one owner");
static_assert(!std::is_copy_assignable<OverpassRoadSelect>::value, "the topology has one owner");

// The passes over one interchange: an overpass crossing a main road is kept
// only when the crossing lies within the tolerance of one of its ends; the
// overpass passes need main roads and an overpass result list; auxiliary
// roads all go.
TEST_F(OverpassRoadSelectTest, PassesKeepOverpassesThatCrossMainRoadsOnlyNearTheirEnds)
{
    const std::string main = "LINESTRING(0 0,100 0)";
    struct Case {
        const char* what;
        const char* overpass;
        double intersectTolerance;
        bool withMain;
        bool withOverpassOutput;
        bool withAuxiliary;
        double overpassLength; // left in the topology after the run
    };
    // The overpass from (50 -3) to (50 40) meets the main road 3 from its start and 40 from its
    // other end. Tolerance 5 covers the 3, so all 43 stay; tolerance 2 does not, and the whole
    // overpass goes, not just the part beyond the crossing. An overpass that starts on the main
    // road has distance 0. The two rows without main road or overpass result keep a crossing that
    // tolerance 5 would otherwise remove.
    const Case cases[] = {
        {"crossing in the middle, 20 from each end", "LINESTRING(50 -20,50 20)", 5, true, true, false, 0},
        {"the same crossing within a wide tolerance", "LINESTRING(50 -20,50 20)", 25, true, true, false, 40},
        {"touching at its end", "LINESTRING(50 0,50 30)", 5, true, true, false, 30},
        {"crossing 3 from its start, tolerance 5", "LINESTRING(50 -3,50 40)", 5, true, true, false, 43},
        {"crossing 3 from its start, tolerance 2", "LINESTRING(50 -3,50 40)", 2, true, true, false, 0},
        {"no main road input", "LINESTRING(50 -20,50 20)", 5, false, true, false, 40},
        {"no overpass result list", "LINESTRING(50 -20,50 20)", 5, true, false, false, 40},
        {"auxiliary roads beside", "LINESTRING(50 -20,50 20)", 25, true, true, true, 40},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        const std::vector<std::string> auxiliary =
            c.withAuxiliary ? std::vector<std::string>{"LINESTRING(10 0,10 -30)", "LINESTRING(300 0,330 0)"}
                            : std::vector<std::string>{};
        Interchange ic = interchange(tag, {c.overpass}, {main}, auxiliary);
        OverpassRoadSelect op;
        op.addOverpassRoad(ic.overpass);
        // Without main roads the same line goes in as another kind of road, so the crossing is
        // still there and only its kind differs.
        if (c.withMain)
            op.addMainRoad(ic.main);
        else
            op.addOtherRoad(ic.main);
        // Null in the cases without auxiliary roads; the run and the output are still expected to
        // succeed.
        op.addAuxiliaryRoad(ic.auxiliary);
        op.setAngleLimit(0.2);
        op.setIntersectMainLineTolerence(c.intersectTolerance);
        OverpassRoadSelect::StoreList overOut = listOf({ic.resultOverpass});
        OverpassRoadSelect::StoreList mainOut = listOf({ic.resultMain});
        OverpassRoadSelect::StoreList auxOut = listOf({ic.resultAuxiliary});
        // Main and other roads share one result layer, since a case uses just one of the two
        // kinds. The check for a written length of 100 then fits both.
        OverpassRoadSelect::StoreList otherOut = listOf({ic.resultMain});
        if (c.withOverpassOutput) {
            EXPECT_TRUE(op.setOutputOverpassRoads(overOut));
        }
        if (c.withMain) {
            EXPECT_TRUE(op.setOutputMainRoads(mainOut));
        } else {
            EXPECT_TRUE(op.setOutputOtherRoads(otherOut));
        }
        EXPECT_TRUE(op.setOutputAuxiliaryRoads(auxOut));
        EXPECT_TRUE(op.dealSelect()) << c.what;
        ASSERT_NE(op.getTopology(), nullptr) << c.what;
        // Layer 0 holds the overpasses, which were added first.
        EXPECT_NEAR(layerLength(op.getTopology(), 0), c.overpassLength, 1e-9) << c.what;
        if (!c.withOverpassOutput) {
            // Without an overpass result list nothing can be written back.
            EXPECT_FALSE(op.output()) << c.what;
            continue;
        }
        LastError::clear();
        ASSERT_TRUE(op.output()) << c.what << ": " << LastError::text();
        // Subscripting the map gives 0 when nothing was written, which is the value expected of an
        // overpass that was removed.
        EXPECT_NEAR(lengthByCode(ic.resultOverpass)[0], c.overpassLength, 1e-9) << c.what;
        EXPECT_NEAR(lengthByCode(ic.resultMain)[0], 100, 1e-9) << c.what;
        // Both auxiliary roads must be gone, the one that touches the main road at (10 0) and the
        // one lying apart from x = 300.
        EXPECT_TRUE(wktsOf(ic.resultAuxiliary).empty()) << c.what;
    }
}

// With the default tolerances the cleaning and the chain-length passes
// take nothing; a chain shorter than the overpass tolerance goes whole.
TEST_F(OverpassRoadSelectTest, CleaningAndChainLengthRemoveOnlyWithinTheirTolerances)
{
    // Together 30 + 20 + 8 + 3 = 61. The first two lines form one straight chain, and the third
    // hangs on the main road by itself.
    const std::vector<std::string> overpass = {
        "LINESTRING(0 0,0 30)",       // ramp off the main road, a dangle of 30
        "LINESTRING(0 30,0 50)",      // continues it straight: a chain of 50
        "LINESTRING(200 0,200 8)",    // a dangle of 8
        "LINESTRING(400 400,403 400)" // alone, 3 long
    };
    struct Case {
        const char* what;
        double alone, broken, overpassTolerance;
        double overpassLength;
    };
    // The tolerance for lone arcs includes its own value: 3 removes the arc of 3, and 10 removes
    // the dangle of 8, so 61 - 11 = 50 stays. The chain limit does not: at 50 the chain of 50
    // stays while those of 8 and 3 go, and at 51 nothing is left. The pieces of 30 and 20 survive
    // the limit of 50 only because they are measured together.
    const Case cases[] = {
        {"default tolerances", 0, 0, 0, 61},
        {"alone and dangles within their tolerance", 3, 10, 0, 50},
        {"chains shorter than 50 go", 0, 0, 50, 50},
        {"chains shorter than 51 go", 0, 0, 51, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = "clean" + std::to_string(n++);
        Interchange ic = interchange(tag, overpass, {"LINESTRING(-100 0,300 0)"}, {});
        OverpassRoadSelect op;
        op.addOverpassRoad(ic.overpass);
        op.addMainRoad(ic.main);
        OverpassRoadSelect::StoreList overOut = listOf({ic.resultOverpass});
        OverpassRoadSelect::StoreList mainOut = listOf({ic.resultMain});
        // Needed although this test writes nothing: without an overpass result list the overpass
        // passes would not run.
        ASSERT_TRUE(op.setOutputOverpassRoads(overOut));
        ASSERT_TRUE(op.setOutputMainRoads(mainOut));
        op.setAngleLimit(0.2);
        op.setAloneArcTorlerence(c.alone);
        op.setBrokenArcTorlerence(c.broken);
        op.setOverpassLineTorlerence(c.overpassTolerance);
        // Must come first, since the topology that the chain pass works on is available after this
        // call.
        ASSERT_TRUE(op.dealGeneralLine(true));
        ASSERT_NE(op.getTopology(), nullptr);
        // Counted after the cleaning, so the comparison below concerns the chain pass alone.
        const std::size_t before = arcCount(op.getTopology());
        EXPECT_TRUE(op.dealOverpassExtendLine()) << c.what;
        // This also holds in the row where the cleaning has already removed two arcs: a chain
        // tolerance of 0 takes nothing more.
        if (c.overpassTolerance == 0) {
            EXPECT_EQ(arcCount(op.getTopology()), before) << c.what;
        }
        EXPECT_NEAR(layerLength(op.getTopology(), 0), c.overpassLength, 1e-9) << c.what;
    }
}

// Result lists: an empty vector is refused and empties the list; a kind
// with fewer result layers than inputs is refused before anything is
// written; no input at all builds no topology; a refusing result answers
// the builder's false.
TEST_F(OverpassRoadSelectTest, OutputRefusesShortResultListsAndAnswersTheBuildersVerdict)
{
    OverpassRoadSelect empty;
    // Having no input is not a failure of the selection, which answers true; the failure appears
    // in output, where there is no topology to write.
    EXPECT_TRUE(empty.dealSelect());
    EXPECT_EQ(empty.getTopology(), nullptr);
    EXPECT_FALSE(empty.output());

    Interchange ic = interchange("out", {"LINESTRING(50 0,50 30)"}, {"LINESTRING(0 0,100 0)"}, {});
    // This road at y = 50 does not meet the overpass, which ends at y = 30. The overpass touches
    // only the first main road, at its own end, and is therefore kept.
    DataStore* secondMain = layerOf("orsMain2out", Geometries::GeometryType_LineString, {"LINESTRING(0 50,100 50)"});
    OverpassRoadSelect op;
    op.addOverpassRoad(ic.overpass);
    op.addMainRoad(ic.main);
    op.addMainRoad(secondMain);
    OverpassRoadSelect::StoreList overOut = listOf({ic.resultOverpass});
    OverpassRoadSelect::StoreList mainOut = listOf({ic.resultMain});
    OverpassRoadSelect::StoreList none;
    ASSERT_TRUE(op.setOutputOverpassRoads(overOut));
    ASSERT_TRUE(op.setOutputMainRoads(mainOut));
    // The selection succeeds despite the short main list; the number of result layers matters only
    // to output.
    EXPECT_TRUE(op.dealSelect());
    LastError::clear();
    EXPECT_FALSE(op.output()) << "two main inputs, one result";
    EXPECT_TRUE(LastError::has());
    // The overpass list was long enough, yet its layer stays empty too: the counts of all kinds
    // are checked before the first write.
    EXPECT_TRUE(wktsOf(ic.resultOverpass).empty());
    EXPECT_TRUE(wktsOf(ic.resultMain).empty());

    // The false answer still has an effect, because the earlier list is dropped and not kept as a
    // fallback.
    EXPECT_FALSE(op.setOutputMainRoads(none));
    LastError::clear();
    EXPECT_FALSE(op.output()) << "the main list was emptied";
    EXPECT_TRUE(wktsOf(ic.resultOverpass).empty());

    DataStore* secondResult = resultLayer("orsMain2Outout", Geometries::GeometryType_LineString);
    // The null entry is skipped and takes no place in the pairing: the second main road lands in
    // secondResult, which is the third entry.
    OverpassRoadSelect::StoreList twoMain = listOf({ic.resultMain, nullptr, secondResult});
    ASSERT_TRUE(op.setOutputMainRoads(twoMain));
    LastError::clear();
    // dealSelect is not repeated, so the topology has come through the two refused outputs
    // unchanged.
    ASSERT_TRUE(op.output()) << LastError::text();
    EXPECT_EQ(wktsOf(ic.resultOverpass), normalised({"LINESTRING(50 0,50 30)"}));
    EXPECT_EQ(wktsOf(secondResult), normalised({"LINESTRING(0 50,100 50)"}));

    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("orsRefusing");
    ASSERT_NE(refusing.store, nullptr);
    // With no main road added, the overpass passes leave the line alone, so output has something
    // to offer to the refusing layer.
    OverpassRoadSelect one;
    one.addOverpassRoad(ic.overpass);
    OverpassRoadSelect::StoreList refusingList = listOf({refusing.store});
    ASSERT_TRUE(one.setOutputOverpassRoads(refusingList));
    EXPECT_TRUE(one.dealSelect());
    LastError::clear();
    EXPECT_FALSE(one.output());
    EXPECT_TRUE(LastError::has());
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace CartoOperatorTests
