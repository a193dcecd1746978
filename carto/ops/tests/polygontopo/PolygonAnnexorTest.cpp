/*
 * Checks which neighbour takes over a selected polygon, on a square S with neighbours of known
 * area and shared boundary. The helper annexFirst() builds the layers, selects S, runs
 * buildTopology() and annex(), and then asks the topology which entity owns the face at the centre
 * of S. The first two tests use it for the priority rules and for ties. The last two drive the
 * annexor directly, to check the exported areas, the switched-off process and the refusal of
 * surplus result stores. Selections must be added before the topology is built, and the export
 * comes after annex().
 */
#include "PolygonTopoTestSupport.h"

#include <CartoOps/polygontopo/PolygonAnnexor.h>

#include <type_traits>

namespace PolygonTopoTests {
namespace {

using Vel::CartoKernel::PolygonAnnexor;

// Checked while compiling: a change that makes the annexor copyable breaks the build here instead
// of failing in a test run.
static_assert(!std::is_copy_constructible<PolygonAnnexor>::value, "the annexor owns its topology helpers");
static_assert(!std::is_copy_assignable<PolygonAnnexor>::value, "the annexor owns its topology helpers");

// The selected square S, always the first feature of layer 0.
const char* const kAnnexSelected = "POLYGON((10 0,20 0,20 10,10 10,10 0))";
const char* const kAnnexLeft = "POLYGON((0 0,10 0,10 10,0 10,0 0))";          // shares 10, area 100
const char* const kAnnexRight = "POLYGON((20 0,30 0,30 10,20 10,20 0))";      // shares 10, area 100
const char* const kAnnexTop = "POLYGON((10 10,20 10,20 15,10 15,10 10))";     // shares 10, area 50
// It shares as much boundary with S as the left square but has four times its area, so it would
// win by area wherever it is allowed to compete.
const char* const kAnnexWideRight = "POLYGON((20 0,60 0,60 10,20 10,20 0))";  // shares 10, area 400
// Sets the two measures against each other: 80 x 5 = 400 gives it the larger area, yet it touches
// S along 5 units, from y 5 to 10, where the left square touches along 10.
const char* const kAnnexThinRight = "POLYGON((20 5,100 5,100 10,20 10,20 5))"; // shares 5, area 400

class PolygonAnnexorTest : public TopoOpsTest {
protected:
    // The polygons of up to two origin stores. S must come first in the first list, because
    // annexFirst() selects the first feature there; an empty second list means a single store.
    struct Layers {
        std::vector<TopoOpsFeature> first;
        std::vector<TopoOpsFeature> second;
    };
    // What a run leaves behind. The fids are grouped by store in the order the stores were added,
    // so fids[layer][index] turns a position in Layers into the feature id that owner is compared
    // with.
    struct Run {
        std::vector<std::vector<int>> fids;
        std::pair<int, int> owner;
        int annexed = 0;
    };

    // Annexes the first feature of layer 0; the owner of the face that holds
    // the selected square's centre afterwards.
    Run annexFirst(const std::string& name, const Layers& layers, int priorityType,
                   const std::vector<std::pair<const char*, double>>& priorities = {})
    {
        Run run;
        PolygonAnnexor op;
        op.setPriorityType(priorityType);
        op.setPriorityFieldName("CODE");
        // A field value with no entry here still takes part in the choice; the type 8 cases show
        // that it scores -1.
        for (const auto& priority : priorities)
            op.addPriorityFieldValue(priority.first, priority.second);
        int index = 0;
        DataStore* selected = nullptr;
        for (const auto* features : {&layers.first, &layers.second}) {
            // An empty list creates no store and takes no number, so the positions in fids stay
            // equal to the layer ids in owner.
            if (features->empty())
                continue;
            DataStore* store = layerOf((name + std::to_string(index++)).c_str(), Geometries::GeometryType_Polygon,
                                       *features);
            run.fids.push_back(featureIdsOf(store));
            op.addOriginDataStore(store);
            if (selected == nullptr)
                selected = store;
        }
        // Selects S by its real feature id, which is known only once the store has been written
        // and read back.
        op.addSplitSelections(selected, topoOpsFids({run.fids[0][0]}));
        op.buildTopology();
        op.annex();
        run.annexed = op.getAnnexedCount();
        // The point (15, 5) is the centre of S and stays inside its area whether S is merged or
        // not. The owner is therefore S itself or the neighbour that took it.
        run.owner = entityAt(op.getTopology(), 15, 5);
        return run;
    }
};

TEST_F(PolygonAnnexorTest, TheNeighbourIsChosenByThePriorityRule)
{
    // One scene with its rule and the expected owner. Positions are used instead of feature ids
    // because the ids are known only after the run.
    struct Case {
        const char* what;
        Layers layers;
        int priorityType;
        std::vector<std::pair<const char*, double>> priorities;
        // Owner (layer, feature index in its layer); layer -1: S stays.
        int layer;
        int index;
    };
    // Priority types can be combined as bits: 6 is 2 + 4, and there area decides before shared
    // length, so the thin polygon of 400 beats the left square although it shares only 5. In the
    // type 1 case with two stores the wide polygon of 400 lies in the other layer and does not
    // compete, so the left square wins with 100 against the top one with 50.
    const std::vector<Case> cases = {
        {"one neighbour, type 0", {{{kAnnexSelected}, {kAnnexLeft}}, {}}, 0, {}, 0, 1},
        {"one neighbour, type 1", {{{kAnnexSelected}, {kAnnexLeft}}, {}}, 1, {}, 0, 1},
        {"one neighbour, type 2", {{{kAnnexSelected}, {kAnnexLeft}}, {}}, 2, {}, 0, 1},
        {"one neighbour, type 4", {{{kAnnexSelected}, {kAnnexLeft}}, {}}, 4, {}, 0, 1},
        {"one neighbour, type 8 without priorities", {{{kAnnexSelected}, {kAnnexLeft}}, {}}, 8, {}, 0, 1},
        {"type 1: only layer 0 competes, the larger of it wins",
         {{{kAnnexSelected}, {kAnnexTop}, {kAnnexLeft}}, {{kAnnexWideRight}}}, 1, {}, 0, 2},
        {"type 1: one layer, the largest of all wins",
         {{{kAnnexSelected}, {kAnnexTop}, {kAnnexLeft}, {kAnnexWideRight}}, {}}, 1, {}, 0, 3},
        {"type 2: the largest wins", {{{kAnnexSelected}, {kAnnexLeft}, {kAnnexThinRight}}, {}}, 2, {}, 0, 2},
        {"type 4: the longest shared boundary wins over the larger",
         {{{kAnnexSelected}, {kAnnexLeft}, {kAnnexThinRight}}, {}}, 4, {}, 0, 1},
        {"type 2 wins over type 4", {{{kAnnexSelected}, {kAnnexLeft}, {kAnnexThinRight}}, {}}, 6, {}, 0, 2},
        {"type 8: an unlisted value scores -1 and loses to 0",
         {{{kAnnexSelected, 0}, {kAnnexLeft, 7}, {kAnnexRight, 2}}, {}}, 8, {{"2", 0.0}}, 0, 2},
        {"type 8: an unlisted value scores -1 and wins over -3",
         {{{kAnnexSelected, 0}, {kAnnexLeft, 7}, {kAnnexRight, 2}}, {}}, 8, {{"2", -3.0}}, 0, 1},
        {"type 8: the higher priority wins",
         {{{kAnnexSelected, 0}, {kAnnexLeft, 1}, {kAnnexRight, 2}}, {}}, 8, {{"1", 9.0}, {"2", 3.0}}, 0, 1},
        {"type 0: two neighbours, the polygon stays", {{{kAnnexSelected}, {kAnnexLeft}, {kAnnexRight}}, {}}, 0, {},
         -1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Run run = annexFirst("annex" + std::to_string(n++) + "_", c.layers, c.priorityType, c.priorities);
        // When S stays, nothing may be counted as annexed and the centre must still belong to the
        // first feature of layer 0.
        if (c.layer < 0) {
            EXPECT_EQ(run.annexed, 0) << c.what;
            EXPECT_EQ(run.owner, std::make_pair(0, run.fids[0][0])) << c.what;
        } else {
            EXPECT_EQ(run.annexed, 1) << c.what;
            EXPECT_EQ(run.owner, std::make_pair(c.layer, run.fids[c.layer][c.index])) << c.what;
        }
    }
}

// Equal scores fall to the smaller (layer id, feature id), whichever side
// it lies on and however often the run is repeated.
TEST_F(PolygonAnnexorTest, EqualScoresPickTheSmallerEntityOnEveryRun)
{
    // Left and right both have area 100 and share 10 with S, so types 2 and 4 both end in a tie.
    // Swapping them in the store swaps which one has the smaller feature id.
    const std::vector<std::pair<const char*, Layers>> orders = {
        {"left first", {{{kAnnexSelected}, {kAnnexLeft}, {kAnnexRight}}, {}}},
        {"right first", {{{kAnnexSelected}, {kAnnexRight}, {kAnnexLeft}}, {}}},
    };
    int n = 0;
    for (const auto& order : orders) {
        for (int priorityType : {2, 4}) {
            // Each repeat builds new stores and a new annexor, so a choice that hung on memory
            // addresses or on leftovers of the run before could show up as a different owner.
            for (int repeat = 0; repeat < 2; ++repeat) {
                const Run run = annexFirst("tie" + std::to_string(n++) + "_", order.second, priorityType);
                // Position 1 is the neighbour written first after S: the left square in the first
                // order, the right one in the second.
                EXPECT_EQ(run.owner, std::make_pair(0, run.fids[0][1])) << order.first << " " << priorityType;
            }
        }
    }
}

// The written result: the selected square becomes part of the chosen
// neighbour, the other neighbour is as it was, the total area is kept.
TEST_F(PolygonAnnexorTest, TheExportWritesTheAnnexedNeighbour)
{
    // Shared length decides for the left square, 10 against 5. By area the thin polygon would win
    // and the written areas would be 100 and 500 instead of 200 and 400.
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon,
                                 std::vector<std::string>{kAnnexSelected, kAnnexLeft, kAnnexThinRight});
    DataStore* result = resultLayer("result", Geometries::GeometryType_Polygon);
    ASSERT_NE(result, nullptr);
    const std::vector<int> fids = featureIdsOf(squares);
    PolygonAnnexor op;
    // Called before any store is added or any topology built, the export must return false. The
    // same object is then used for the full run.
    EXPECT_FALSE(op.exportResultData()) << "nothing built";
    op.setPriorityType(PolygonAnnexor::kPrioritySharedLength);
    op.addOriginDataStore(squares);
    op.addResultDataStore(result);
    op.addSplitSelections(squares, topoOpsFids({fids[0]}));
    op.buildTopology();
    op.annex();
    EXPECT_EQ(op.getAnnexedCount(), 1);
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    const std::vector<std::pair<int, double>> areas = areasByFid(result);
    double total = 0.0;
    for (const auto& entry : areas)
        total += entry.second;
    // The total of 600 shows that no area is lost or written twice; the sorted areas further down
    // show where the selected square went.
    EXPECT_NEAR(total, 100.0 + 100.0 + 400.0, 1e-6);
    // S no longer has a feature of its own, so two are left. The check must stop the test on any
    // other number, since both entries are read next.
    ASSERT_EQ(areas.size(), 2u);
    std::vector<double> sorted = {areas[0].second, areas[1].second};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[0], 200.0, 1e-6) << "the left square took the selected one";
    EXPECT_NEAR(sorted[1], 400.0, 1e-6);
}

TEST_F(PolygonAnnexorTest, ProcessOffOrMoreResultsThanOriginsAnnexNothing)
{
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon,
                                 std::vector<std::string>{kAnnexSelected, kAnnexLeft});
    const std::vector<int> fids = featureIdsOf(squares);
    {
        PolygonAnnexor op;
        // The topology is still built and can be asked for owners, but annex() must leave S with
        // its own feature id, although the left square would be an unrivalled neighbour.
        op.setIsProcess(false);
        op.addOriginDataStore(squares);
        op.addSplitSelections(squares, topoOpsFids({fids[0]}));
        op.buildTopology();
        op.annex();
        EXPECT_EQ(op.getAnnexedCount(), 0);
        EXPECT_EQ(entityAt(op.getTopology(), 15, 5), std::make_pair(0, fids[0]));
    }
    {
        PolygonAnnexor op;
        op.addOriginDataStore(squares);
        op.addResultDataStore(resultLayer("r1", Geometries::GeometryType_Polygon));
        // Two result stores stand against one origin store, and the export must refuse that.
        op.addResultDataStore(resultLayer("r2", Geometries::GeometryType_Polygon));
        op.addSplitSelections(squares, topoOpsFids({fids[0]}));
        op.buildTopology();
        op.annex();
        // Cleared just before the export, so that an error found afterwards comes from that call
        // and not from building or annexing.
        LastError::clear();
        EXPECT_FALSE(op.exportResultData());
        EXPECT_TRUE(LastError::has());
    }
}

} // namespace
} // namespace PolygonTopoTests
