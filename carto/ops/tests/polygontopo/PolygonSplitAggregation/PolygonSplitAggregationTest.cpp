/*
 * Runs the split aggregation operator on small literal polygon layers and checks split counts,
 * topology ownership, flag features and exported areas. The tests share one path: layers are
 * created, origins, results and selections are registered, the topology is built, the split runs,
 * and then the operator or its export is read. Options are set before the build, because some of
 * them already decide what is read into the topology. The fixture's run takes this path for the
 * table-driven test, while the other tests drive the operator directly. Expected areas and counts
 * follow from the literal coordinates, so parcels and assertions must change together.
 */
#include "../PolygonTopoTestSupport.h"

#include <CartoOps/polygontopo/PolygonSplitAggregation/PolygonSplitAggregation.h>

#include <OverlayOps/DataSpatialCheck.h>

#include "../../../src/support/FieldNames.h"

#include <type_traits>

namespace PolygonTopoTests {
namespace {

using Vel::CartoKernel::PolygonSplitAggregation;

// Copying is ruled out at compile time, which is why the helpers here take the operator by
// reference and the tests keep it as a local variable.
static_assert(!std::is_copy_constructible<PolygonSplitAggregation>::value, "the operator owns its topology helpers");
static_assert(!std::is_copy_assignable<PolygonSplitAggregation>::value, "the operator owns its topology helpers");

// A long parcel S between a neighbour above and one below, and a far square.
const std::vector<std::string> kSplitParcels = {
    "POLYGON((0 10,100 10,100 20,0 20,0 10))",   // S
    "POLYGON((0 20,100 20,100 40,0 40,0 20))",   // above
    "POLYGON((0 0,100 0,100 10,0 10,0 0))",      // below
    "POLYGON((500 0,510 0,510 10,500 10,500 0))", // far
};

// Two windows of cadastral parcels (shifted to the origin). In the first,
// small parcels lie on the edge of the coverage between larger ones; in the
// second most parcels are small, so that parts of them lie between split
// arcs and other small parcels only (its parcels without a neighbour are
// left out).
const std::vector<std::string> kSplitEdgeWindow = {
    "POLYGON((52.73 108.32,55.15 100.64,58.87 87.41,67.06 82.73,75.77 84.26,87.64 95.16,121.18 55.07,"
    "102.38 48.4,79.16 49.82,56.76 49.82,38.45 59.97,23.2 66.74,40.8 78.94,34.62 83.24,36.89 86.39,"
    "21.3 97.44,19.15 98.88,17.36 96.23,12.51 99.41,15.2 105.21,17.18 109.42,27.59 127.29,38.44 136.21,"
    "40.26 133.84,51.57 119.54,55.86 114.11,51.95 111.02,52.73 108.32))",
    "POLYGON((56.76 49.82,79.16 49.82,79.3 46.39,56.77 45.46,51.54 47.65,56.76 49.82))",
    "POLYGON((121.18 55.07,121.79 48.25,102.59 45.14,102.38 48.4,121.18 55.07))",
    "POLYGON((21.3 97.44,36.89 86.39,34.62 83.24,40.8 78.94,23.2 66.74,3.17 77.17,8.63 92.7,12.51 99.41,"
    "17.36 96.23,19.15 98.88,21.3 97.44))",
    "POLYGON((58.87 87.41,74.06 90.62,91.09 106.07,87.64 95.16,75.77 84.26,67.06 82.73,58.87 87.41))",
    "POLYGON((33.95 51.77,38.45 59.97,56.76 49.82,51.54 47.65,33.95 51.77))",
    "POLYGON((55.86 114.11,51.57 119.54,65.03 140.92,70.25 130,88.14 119.17,91.76 112.1,91.09 106.07,"
    "74.06 90.62,58.87 87.41,55.15 100.64,52.73 108.32,51.95 111.02,55.86 114.11))",
    "POLYGON((121.79 48.25,117.85 7.42,105.67 15.07,71.54 15.28,64.1 14.47,56.53 12.51,51.54 47.65,"
    "56.77 45.46,79.3 46.39,79.16 49.82,102.38 48.4,102.59 45.14,121.79 48.25))",
    "POLYGON((64.1 14.47,71.54 15.28,105.67 15.07,99.54 3.13,64.1 14.47))",
};
// Neighbours repeat their common vertices digit for digit: 108.12 51.47, for example, stands in
// three of the rings. Such a vertex must be moved in all of them together, or the input itself
// gets a gap or an overlap. The window test also counts on five of these seven parcels being
// smaller than 500.
const std::vector<std::string> kSplitSmallClusterWindow = {
    "POLYGON((96.82 13.59,108.12 51.47,111.53 47.47,106.31 30.14,103.4 19.92,101.58 13.38,96.82 13.59))",
    "POLYGON((102.68 58.59,108.12 51.47,96.82 13.59,66.12 17.54,102.68 58.59))",
    "POLYGON((104.41 61.21,115.03 53.02,121.82 46.09,125.95 40.62,129.76 32.42,121.47 43.05,113.21 52.84,"
    "109.52 56.44,104.41 61.21))",
    "POLYGON((39.4 51.12,52.35 69.3,73.15 69.13,73.58 75.69,64.61 82.55,58.5 87.27,69.85 86,78.23 77.51,"
    "78.21 67.19,56.43 61.72,44.61 41.79,6.06 23.61,26.07 43.91,39.4 51.12))",
    "POLYGON((64.61 82.55,73.58 75.69,73.15 69.13,52.35 69.3,64.61 82.55))",
    "POLYGON((63.35 18.02,102.68 58.59,66.12 17.54,63.35 18.02))",
    "POLYGON((108.12 51.47,109.52 56.44,113.21 52.84,111.53 47.47,108.12 51.47))",
};


// The fixture turns store-dependent feature ids into positions in kSplitParcels where it can, so
// expected values can be written as plain constants.
class PolygonSplitAggregationTest : public TopoOpsTest {
protected:
    // Holds copies only, because the operator that produced the values is a local of run and is
    // gone when the caller compares them.
    struct Outcome {
        int splitCount = 0;
        // Positions of origin layers that have no selection: with the single parcel layer and no
        // entries this is {0}, with a selection it is empty.
        std::vector<int> unselected;
        // One inner list for each store with a selection, so two entries for the same store show
        // up as one list of two ids, not as two lists.
        std::vector<std::vector<int>> selections;
        // Owner of S's centre, of the far square's centre.
        std::pair<int, int> centreOwner;
        // The first number is the layer, the second the feature; run replaces the feature id of
        // the far square by its index 3, and (-1, -1) means that no entity was found there.
        std::pair<int, int> farOwner;
        bool exported = false;
        // Feature id and area for the first result store. It stays empty when the export fails.
        std::vector<std::pair<int, double>> results;
    };
    // The defaults describe the ordinary run: processing on and one result layer for the one
    // origin layer.
    struct Setup {
        // Indexes into the parcels of each selection entry.
        std::vector<std::vector<int>> entries;
        // Switching this off suppresses the split and also the read filter, so the far square then
        // turns up in the topology.
        bool process = true;
        // There is a single origin layer, so a value of 2 gives more results than origins and
        // makes the export return false.
        int resultLayers = 1;
    };

    // The (area, flag) of every feature of the run's one flag store, sorted.
    static std::vector<std::pair<double, int>> flaggedAreas(PolygonSplitAggregation& op)
    {
        // Pairs put the area first, so sorting orders the flags by area and the expected list does
        // not depend on the order in which the features were written.
        std::vector<std::pair<double, int>> flagged;
        StoreCoreVectorT<DataStore*> flagStores;
        op.getFlagSplitDataStores(flagStores);
        EXPECT_EQ(flagStores.size(), 1u);
        // EXPECT macros only record a failure, and the ASSERT macros cannot be used in a function
        // that returns a value. The explicit return keeps flagStores[0] from being read when the
        // list is empty.
        if (flagStores.size() != 1)
            return flagged;
        // The field is looked up by name because the run adds it to the store; its index is not
        // fixed in advance. A negative index means the field was not found and must not reach the
        // attribute lookup.
        const int key = Vel::CartoKernel::findFieldByName(flagStores[0], "SPLITFLAG");
        EXPECT_GE(key, 0);
        if (key < 0)
            return flagged;
        flagStores[0]->ResetReading();
        while (Feature* feature = flagStores[0]->GetNextFeature()) {
            flagged.emplace_back(polygonAreaOf(feature->GetGeometry()), feature->Attributemap().at(key).toInt32());
            // The loop owns each feature it is handed. Area and flag have been copied by now, so
            // nothing refers to the feature after it is freed.
            Feature::DestroyFeature(feature);
        }
        std::sort(flagged.begin(), flagged.end());
        return flagged;
    }

    // All layer names start with the given name, so the cases of one test can run after each other
    // without two layers sharing a name. The operator is new on each call and no selection carries
    // over.
    Outcome run(const std::string& name, const Setup& setup)
    {
        Outcome outcome;
        DataStore* parcels = layerOf((name + "_parcels").c_str(), Geometries::GeometryType_Polygon, kSplitParcels);
        // Index i of this list stands for kSplitParcels[i]; the selections and the owner checks
        // below rely on that order.
        const std::vector<int> fids = featureIdsOf(parcels);
        PolygonSplitAggregation op;
        op.addOriginDataStore(parcels);
        std::vector<DataStore*> results;
        // Result stores are matched with origins by position, so results[0] receives the parcels
        // and a further store has no origin.
        for (int i = 0; i < setup.resultLayers; ++i) {
            results.push_back(resultLayer((name + "_result" + std::to_string(i)).c_str(),
                                          Geometries::GeometryType_Polygon));
            op.addResultDataStore(results.back());
        }
        // Each entry becomes a call of its own. {{0}, {1}} therefore tests that a second call for
        // the same store adds to the first, and an empty list of entries makes no call at all.
        for (const std::vector<int>& entry : setup.entries) {
            StoreCoreVectorT<int> ids;
            for (int index : entry)
                ids.push_back(fids[static_cast<std::size_t>(index)]);
            op.addSplitSelections(parcels, ids);
        }
        // This has to come before buildTopology, since it also controls which features the build
        // reads.
        op.setIsProcess(setup.process);
        op.buildTopology();
        op.splitAggregate();
        outcome.splitCount = op.getSplitCount();
        outcome.unselected.assign(op.getUnselectedLayers().begin(), op.getUnselectedLayers().end());
        for (const auto& selection : op.getSplitSelections())
            outcome.selections.push_back(topoOpsFidVector(selection.second));
        // (50, 15) is the centre of S, which spans 0 to 100 in x and 10 to 20 in y.
        const std::pair<int, int> owner = entityAt(op.getTopology(), 50, 15);
        // Either neighbour may end up with the centre of S, so both are reported as (0, 1).
        // Another owner, including (-1, -1), is passed on unchanged and appears as it is in a
        // failed comparison.
        outcome.centreOwner = owner.second == fids[0] ? std::make_pair(0, 0)
                              : owner.second == fids[1] || owner.second == fids[2] ? std::make_pair(0, 1)
                                                                                  : owner;
        // (505, 5) is the centre of the far square, which spans 500 to 510 and 0 to 10.
        outcome.farOwner = entityAt(op.getTopology(), 505, 5);
        if (outcome.farOwner.second == fids[3])
            outcome.farOwner = {0, 3};
        // Clears older messages, so that the text printed with a failed comparison comes from the
        // export.
        LastError::clear();
        outcome.exported = op.exportResultData();
        // The areas are read only after a successful export, because a refused one leaves no
        // result worth summing.
        if (outcome.exported)
            outcome.results = areasByFid(results[0]);
        return outcome;
    }
};

TEST_F(PolygonSplitAggregationTest, SelectedParcelsAreSplitAmongTheirNeighbours)
{
    // centreOwner (0, 0): S still owns its centre; (0, 1): a neighbour does.
    struct Case {
        const char* what;
        Setup setup;
        int splitCount;
        std::vector<int> unselected;
        // Written as indexes into kSplitParcels, one inner list for each store that has a
        // selection.
        std::vector<std::vector<int>> selectionIndexes;
        std::pair<int, int> centreOwner;
        // (-1, -1): the far square is not read into the topology.
        std::pair<int, int> farOwner;
        bool exported;
    };
    // The first case makes no selection call, so even S is not read and its centre has no owner.
    // With processing off all parcels are read: S keeps its centre and the far square is found at
    // (0, 3).
    const std::vector<Case> cases = {
        {"no selection splits nothing (and reads nothing near it)", {{}, true, 1}, 0, {0}, {}, {-1, -1}, {-1, -1},
         true},
        {"one selection: S shares its area out", {{{0}}, true, 1}, 1, {}, {{0}}, {0, 1}, {-1, -1}, true},
        {"two entries for one store accumulate", {{{0}, {1}}, true, 1}, 2, {}, {{0, 1}}, {0, 1}, {-1, -1}, true},
        {"process off: no read filter, nothing split", {{{0}}, false, 1}, 0, {}, {{0}}, {0, 0}, {0, 3}, true},
        {"more result stores than origins: the export is refused", {{{0}}, true, 2}, 1, {}, {{0}}, {0, 1},
         {-1, -1}, false},
    };
    // Numbers the runs, giving the layer prefixes split0, split1 and so on.
    int n = 0;
    for (const Case& c : cases) {
        const Outcome outcome = run("split" + std::to_string(n++), c.setup);
        EXPECT_EQ(outcome.splitCount, c.splitCount) << c.what;
        EXPECT_EQ(outcome.unselected, c.unselected) << c.what;
        // The ids themselves are compared by position in the parcel list.
        EXPECT_EQ(outcome.selections.size(), c.selectionIndexes.size()) << c.what;
        // Both lists are empty in the case without a selection, where index 0 would be out of
        // range.
        if (!outcome.selections.empty() && !c.selectionIndexes.empty()) {
            EXPECT_EQ(outcome.selections[0].size(), c.selectionIndexes[0].size()) << c.what;
        }
        EXPECT_EQ(outcome.centreOwner, c.centreOwner) << c.what;
        EXPECT_EQ(outcome.farOwner, c.farOwner) << c.what;
        EXPECT_EQ(outcome.exported, c.exported) << c.what << ": " << LastError::text();
        if (outcome.exported) {
            // The sum is 4100 in each exported case. It includes the 100 of the far square even
            // when that square was not read into the topology, so parcels left out by the read
            // filter must still reach the result.
            double total = 0.0;
            for (const auto& entry : outcome.results)
                total += entry.second;
            EXPECT_NEAR(total, 1000.0 + 2000.0 + 1000.0 + 100.0, 1e-6) << c.what << ": the area is kept";
        }
    }
}

// Layer ids and the processing order follow the order the selections were
// added, not the stores' addresses: two runs over layers made in opposite
// orders write the same geometries.
TEST_F(PolygonSplitAggregationTest, TheStoresMemoryOrderDoesNotChangeTheResult)
{
    // One entry for each creation order, holding the texts of both result layers.
    std::vector<std::vector<std::string>> written;
    for (int order = 0; order < 2; ++order) {
        const std::string prefix = "order" + std::to_string(order);
        DataStore* a = nullptr;
        DataStore* b = nullptr;
        const std::vector<std::string> upper = {kSplitParcels[0], kSplitParcels[1]};
        const std::vector<std::string> lower = {kSplitParcels[2]};
        if (order == 0) {
            // Only the order of creation differs between the two branches; contents and names are
            // the same for a given prefix.
            a = layerOf((prefix + "_a").c_str(), Geometries::GeometryType_Polygon, upper);
            b = layerOf((prefix + "_b").c_str(), Geometries::GeometryType_Polygon, lower);
        } else {
            b = layerOf((prefix + "_b").c_str(), Geometries::GeometryType_Polygon, lower);
            a = layerOf((prefix + "_a").c_str(), Geometries::GeometryType_Polygon, upper);
        }
        DataStore* resultA = resultLayer((prefix + "_ra").c_str(), Geometries::GeometryType_Polygon);
        DataStore* resultB = resultLayer((prefix + "_rb").c_str(), Geometries::GeometryType_Polygon);
        PolygonSplitAggregation op;
        // The registration order is a before b in both runs, and this is the order the result may
        // depend on.
        op.addOriginDataStore(a);
        op.addOriginDataStore(b);
        op.addResultDataStore(resultA);
        op.addResultDataStore(resultB);
        // The selected parcel is S, with one neighbour in its own layer and one in the other, so
        // its split involves both layers.
        op.addSplitSelections(a, topoOpsFids({featureIdsOf(a)[0]}));
        op.buildTopology();
        op.splitAggregate();
        EXPECT_EQ(op.getSplitCount(), 1);
        ASSERT_TRUE(op.exportResultData()) << LastError::text();
        std::vector<std::string> texts = wktsOf(resultA);
        // The separator marks where the first layer ends. Without it, a polygon that moved from
        // the end of one layer to the start of the next would leave the joined list unchanged.
        texts.push_back("|");
        const std::vector<std::string> second = wktsOf(resultB);
        texts.insert(texts.end(), second.begin(), second.end());
        written.push_back(texts);
    }
    EXPECT_EQ(written[0], written[1]);
}

// With polyline split every processed part of a selected feature leaves one
// flag feature carrying the flag field the run added.
TEST_F(PolygonSplitAggregationTest, PolylineSplitFlagsEveryProcessedPart)
{
    DataStore* parcels = layerOf("flag_parcels", Geometries::GeometryType_Polygon, kSplitParcels);
    DataStore* flags = resultLayer("flag_flags", Geometries::GeometryType_Polygon);
    const std::vector<int> fids = featureIdsOf(parcels);
    PolygonSplitAggregation op;
    op.addOriginDataStore(parcels);
    op.addResultDataStore(resultLayer("flag_result", Geometries::GeometryType_Polygon));
    // S and the far square are selected, each with a single part, which gives the two flags
    // expected below.
    op.addSplitSelections(parcels, topoOpsFids({fids[0], fids[3]}));
    op.setPolylineSplitPolygon(true);
    op.addFlagSplitDataStore(parcels, flags);
    // A null flag store for the same parcels must not be listed or replace the one just
    // registered; the size check after the run expects exactly one store.
    op.addFlagSplitDataStore(parcels, nullptr);
    op.setSplitFlagField("SPLITFLAG");
    op.buildTopology();
    op.splitAggregate();
    StoreCoreVectorT<DataStore*> flagStores;
    op.getFlagSplitDataStores(flagStores);
    ASSERT_EQ(flagStores.size(), 1u);
    DataStore* flagStore = flagStores[0];
    const int key = Vel::CartoKernel::findFieldByName(flagStore, "SPLITFLAG");
    ASSERT_GE(key, 0) << "the flag field is added";
    std::vector<int> values;
    flagStore->ResetReading();
    while (Feature* feature = flagStore->GetNextFeature()) {
        // The value must be present in the feature itself, not just as a field of the store,
        // before at() may read it.
        ASSERT_TRUE(feature->Attributemap().find(key));
        values.push_back(feature->Attributemap().at(key).toInt32());
        Feature::DestroyFeature(feature);
    }
    ASSERT_EQ(values.size(), 2u) << "one flag per processed part";
    // Only the range is checked here; the tests with a separate neighbour layer pin down exact
    // flags.
    for (int value : values)
        EXPECT_TRUE(value == 0 || value == 1 || value == 2) << value;
}

// A part of a selected multipolygon whose interior point lies in no face of
// the (reloaded) topology is skipped; the part that has its face is split.
// With the neighbours in a layer of their own, the strip's corners are split
// nodes: the strip is split (flag 2) and the export writes the neighbours
// with their shares; the square without a neighbour is neither (flag 0).
TEST_F(PolygonSplitAggregationTest, PolylineSplitAmongNeighboursOfAnotherLayerFlagsTwo)
{
    DataStore* selected = layerOf("flag2_selected", Geometries::GeometryType_Polygon,
                                  {kSplitParcels[0], kSplitParcels[3]});
    DataStore* neighbours = layerOf("flag2_neighbours", Geometries::GeometryType_Polygon,
                                    {kSplitParcels[1], kSplitParcels[2]});
    DataStore* flags = resultLayer("flag2_flags", Geometries::GeometryType_Polygon);
    DataStore* selectedResult = resultLayer("flag2_selected_result", Geometries::GeometryType_Polygon);
    DataStore* neighbourResult = resultLayer("flag2_neighbour_result", Geometries::GeometryType_Polygon);
    PolygonSplitAggregation op;
    // The selected layer is registered first, and the result stores follow in the same order, so
    // neighbourResult receives the neighbours.
    op.addOriginDataStore(selected);
    op.addOriginDataStore(neighbours);
    op.addResultDataStore(selectedResult);
    op.addResultDataStore(neighbourResult);
    const std::vector<int> selectedFids = featureIdsOf(selected);
    op.addSplitSelections(selected, topoOpsFids({selectedFids[0], selectedFids[1]}));
    op.setPolylineSplitPolygon(true);
    op.setIsOnlyArcBuilder(false);
    op.addFlagSplitDataStore(selected, flags);
    op.setSplitFlagField("SPLITFLAG");
    op.buildTopology();
    op.splitAggregate();
    // Sorted by area, the square (10 by 10) comes before the strip (100 by 10).
    EXPECT_EQ(flaggedAreas(op), (std::vector<std::pair<double, int>>{{100.0, 0}, {1000.0, 2}}));
    LastError::clear();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    const std::vector<std::pair<int, double>> written = areasByFid(neighbourResult);
    ASSERT_EQ(written.size(), 2u);
    double total = 0.0;
    for (const auto& entry : written) {
        // The lower neighbour starts at exactly 1000, so passing this bound means it has gained
        // area.
        EXPECT_GT(entry.second, 1000.0) << "each neighbour takes a share of the strip";
        total += entry.second;
    }
    // The neighbours hold 2000 and 1000 and the strip adds at most 1000, so together they cannot
    // exceed 4000 apart from rounding.
    EXPECT_LT(total, 4000.0 + 1e-6);
}

// Selected parts that meet the rest of the coverage at a single point: a
// triangle touching its neighbour of another layer at one vertex, and a
// square whose hole touches its shell at one corner. With only single links
// split the triangle gets a link arc (flag 1) built over the face's cached
// outline, which the face still owns and frees when the insertion replaces
// its arcs (the sanitizer build reports a second free otherwise).
TEST_F(PolygonSplitAggregationTest, PolylineSplitOfPartsTouchingAtOnePoint)
{
    // The same two shapes run with the single-link option off and on, so a changed flag can be put
    // down to that option alone.
    struct Case {
        const char* name;
        std::string selected;
        std::string neighbour;
        bool singleLink;
        // Area of the selected polygon, which its flag feature must repeat. The triangle has base
        // 20 and height 20, giving 200; the holed square is 10000 less a hole of 600, giving 9400.
        double area;
        int flag;
    };
    // The tip at (300, 50) meets the square in the middle of its right side, where the square has
    // no vertex of its own.
    const std::string triangle = "POLYGON((300 50,320 40,320 60,300 50))";
    // The hole starts and ends at (200, 0), which is also a corner of the shell and of the
    // neighbour on the left.
    const std::string holed = "POLYGON((200 0,300 0,300 100,200 100,200 0),(200 0,240 20,220 40,200 0))";
    const std::string square = "POLYGON((200 0,300 0,300 100,200 100,200 0))";
    const std::string left = "POLYGON((100 0,200 0,200 100,100 100,100 0))";
    const Case cases[] = {
        {"triangle, any link", triangle, square, false, 200.0, 0},
        {"triangle, single link", triangle, square, true, 200.0, 1},
        {"touching hole, any link", holed, left, false, 9400.0, 2},
        {"touching hole, single link", holed, left, true, 9400.0, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "touch" + std::to_string(index++);
        DataStore* selected = layerOf((name + "_selected").c_str(), Geometries::GeometryType_Polygon,
                                      std::vector<std::string>{c.selected});
        DataStore* neighbours = layerOf((name + "_neighbours").c_str(), Geometries::GeometryType_Polygon,
                                        std::vector<std::string>{c.neighbour});
        DataStore* flags = resultLayer((name + "_flags").c_str(), Geometries::GeometryType_Polygon);
        DataStore* neighbourResult =
            resultLayer((name + "_neighbour_result").c_str(), Geometries::GeometryType_Polygon);
        PolygonSplitAggregation op;
        op.addOriginDataStore(selected);
        op.addOriginDataStore(neighbours);
        op.addResultDataStore(resultLayer((name + "_selected_result").c_str(), Geometries::GeometryType_Polygon));
        op.addResultDataStore(neighbourResult);
        op.addSplitSelections(selected, topoOpsFids({featureIdsOf(selected)[0]}));
        op.setPolylineSplitPolygon(true);
        op.setIsOnlyArcBuilder(false);
        op.setSplitOnlySingleArcLink(c.singleLink);
        op.addFlagSplitDataStore(selected, flags);
        op.setSplitFlagField("SPLITFLAG");
        op.buildTopology();
        op.splitAggregate();
        // One selected polygon with one part must give exactly one flag, so the whole list is
        // compared.
        EXPECT_EQ(flaggedAreas(op), (std::vector<std::pair<double, int>>{{c.area, c.flag}}));
        LastError::clear();
        EXPECT_TRUE(op.exportResultData()) << LastError::text();
        EXPECT_FALSE(areasByFid(neighbourResult).empty());
    }
}

// The topology is saved from the plain parcels and then loaded for a layer in which S has a second
// member. The loaded faces do not cover that member, so it has no face to be split in.
TEST_F(PolygonSplitAggregationTest, APartOutsideEveryFaceIsSkipped)
{
    DataStore* saved = layerOf("part_saved", Geometries::GeometryType_Polygon, kSplitParcels);
    const std::string connection = m_folder + "/part_topology.sqlite;parts";
    ASSERT_TRUE(saveTopology({saved}, connection));
    std::vector<std::string> parcels = kSplitParcels;
    // S gains a member far from every face of the saved topology.
    parcels[0] = "MULTIPOLYGON(((0 10,100 10,100 20,0 20,0 10)),((900 0,910 0,910 10,900 10,900 0)))";
    DataStore* selected = layerOf("part_selected", Geometries::GeometryType_MultiPolygon, parcels);
    // If the ids differed, the loaded faces would point to the wrong parcels and the flag count
    // would prove nothing.
    ASSERT_EQ(featureIdsOf(selected), featureIdsOf(saved)) << "the saved arcs name the same FIDs";
    DataStore* flags = resultLayer("part_flags", Geometries::GeometryType_MultiPolygon);
    PolygonSplitAggregation op;
    op.addOriginDataStore(selected);
    op.addResultDataStore(resultLayer("part_result", Geometries::GeometryType_Polygon));
    op.addSplitSelections(selected, topoOpsFids({featureIdsOf(selected)[0]}));
    // Must be set before buildTopology, which then loads the saved topology instead of building
    // one from the layer.
    op.setTopoConnectionString(connection.c_str());
    op.setPolylineSplitPolygon(true);
    op.addFlagSplitDataStore(selected, flags);
    op.buildTopology();
    // Proves that the import took place. A topology built afresh from the layer would contain a
    // face for the far member, and the skipping would not be tested.
    EXPECT_NE(op.getDiagnostics().find("TopologyStoreCore::topologyImport Over!"), std::string::npos);
    op.splitAggregate();
    EXPECT_EQ(featureIdsOf(flags).size(), 1u) << "one flag: the far member was skipped";
}

#ifdef VEL_TEST_HAVE_GEOS
// The parcels under 500 m² split among their neighbours: the cover keeps its
// area without gaps or overlaps, and every larger parcel is written.
TEST_F(PolygonSplitAggregationTest, SmallParcelsOfCadastralWindowsKeepTheCover)
{
    struct Case {
        const char* what;
        const std::vector<std::string>* parcels;
        // Number of parcels below 500 in the window, asserted before the run so that an edited
        // coordinate is noticed at once.
        std::size_t selected;
    };
    const Case cases[] = {
        {"small parcels on the edge of the coverage", &kSplitEdgeWindow, 5},
        {"small parcels among small parcels", &kSplitSmallClusterWindow, 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "window" + std::to_string(n++);
        DataStore* parcels = layerOf((name + "_parcels").c_str(), Geometries::GeometryType_Polygon, *c.parcels);
        DataStore* result = resultLayer((name + "_result").c_str(), Geometries::GeometryType_Polygon);
        // The selection is made from the measured area of each geometry, since these layers are
        // built from bare outlines.
        StoreCoreVectorT<int> small;
        for (const auto& entry : areasByFid(parcels))
            if (entry.second < 500.0)
                small.push_back(entry.first);
        ASSERT_EQ(small.size(), c.selected);
        PolygonSplitAggregation op;
        op.setFuzzyTolerance(0.001);
        op.setIsOnlyArcBuilder(false);
        op.addOriginDataStore(parcels);
        op.addResultDataStore(result);
        op.addSplitSelections(parcels, small);
        op.buildTopology();
        op.splitAggregate();
        // The topology is checked before the export, so a broken split is reported apart from an
        // error in writing.
        expectTopologyConsistent(op.getTopology(), c.what);
        ASSERT_TRUE(op.exportResultData()) << LastError::text();
        EXPECT_EQ(expectSameCoverWithoutOverlap({parcels}, {result}, c.what, 1e-9), 0);
        // The cover check looks at the area as a whole; this one makes sure that the parcels that
        // were not selected are still covered by the result.
        EXPECT_EQ(unselectedUncovered(parcels, small, result), 0);
    }
}
#endif

} // namespace
} // namespace PolygonTopoTests
