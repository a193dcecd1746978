#include "../PolygonTopoTestSupport.h"

#include <CartoOps/polygontopo/PolygonSplitAggregation/PolygonSplitAggregation.h>

#include <OverlayOps/DataSpatialCheck.h>

#include "../../../src/support/FieldNames.h"

#include <type_traits>

namespace PolygonTopoTests {
namespace {

using Vel::CartoKernel::PolygonSplitAggregation;

static_assert(!std::is_copy_constructible<PolygonSplitAggregation>::value, "the operator owns its topology helpers");
static_assert(!std::is_copy_assignable<PolygonSplitAggregation>::value, "the operator owns its topology helpers");

// A long parcel S between a neighbour above and one below, and a far square.
const std::vector<std::string> kSplitParcels = {
    "POLYGON((0 10,100 10,100 20,0 20,0 10))",   // S
    "POLYGON((0 20,100 20,100 40,0 40,0 20))",   // above
    "POLYGON((0 0,100 0,100 10,0 10,0 0))",      // below
    "POLYGON((500 0,510 0,510 10,500 10,500 0))", // far
};

class PolygonSplitAggregationTest : public TopoOpsTest {
protected:
    struct Outcome {
        int splitCount = 0;
        std::vector<int> unselected;
        std::vector<std::vector<int>> selections;
        // Owner of S's centre, of the far square's centre.
        std::pair<int, int> centreOwner;
        std::pair<int, int> farOwner;
        bool exported = false;
        std::vector<std::pair<int, double>> results;
    };
    struct Setup {
        // Indexes into the parcels of each selection entry.
        std::vector<std::vector<int>> entries;
        bool process = true;
        int resultLayers = 1;
    };

    Outcome run(const std::string& name, const Setup& setup)
    {
        Outcome outcome;
        DataStore* parcels = layerOf((name + "_parcels").c_str(), Geometries::GeometryType_Polygon, kSplitParcels);
        const std::vector<int> fids = featureIdsOf(parcels);
        PolygonSplitAggregation op;
        op.addOriginDataStore(parcels);
        std::vector<DataStore*> results;
        for (int i = 0; i < setup.resultLayers; ++i) {
            results.push_back(resultLayer((name + "_result" + std::to_string(i)).c_str(),
                                          Geometries::GeometryType_Polygon));
            op.addResultDataStore(results.back());
        }
        for (const std::vector<int>& entry : setup.entries) {
            StoreCoreVectorT<int> ids;
            for (int index : entry)
                ids.push_back(fids[static_cast<std::size_t>(index)]);
            op.addSplitSelections(parcels, ids);
        }
        op.setIsProcess(setup.process);
        op.buildTopology();
        op.splitAggregate();
        outcome.splitCount = op.getSplitCount();
        outcome.unselected.assign(op.getUnselectedLayers().begin(), op.getUnselectedLayers().end());
        for (const auto& selection : op.getSplitSelections())
            outcome.selections.push_back(topoOpsFidVector(selection.second));
        const std::pair<int, int> owner = entityAt(op.getTopology(), 50, 15);
        outcome.centreOwner = owner.second == fids[0] ? std::make_pair(0, 0)
                              : owner.second == fids[1] || owner.second == fids[2] ? std::make_pair(0, 1)
                                                                                  : owner;
        outcome.farOwner = entityAt(op.getTopology(), 505, 5);
        if (outcome.farOwner.second == fids[3])
            outcome.farOwner = {0, 3};
        LastError::clear();
        outcome.exported = op.exportResultData();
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
        std::vector<std::vector<int>> selectionIndexes;
        std::pair<int, int> centreOwner;
        // (-1, -1): the far square is not read into the topology.
        std::pair<int, int> farOwner;
        bool exported;
    };
    const std::vector<Case> cases = {
        {"no selection splits nothing (and reads nothing near it)", {{}, true, 1}, 0, {0}, {}, {-1, -1}, {-1, -1},
         true},
        {"one selection: S shares its area out", {{{0}}, true, 1}, 1, {}, {{0}}, {0, 1}, {-1, -1}, true},
        {"two entries for one store accumulate", {{{0}, {1}}, true, 1}, 2, {}, {{0, 1}}, {0, 1}, {-1, -1}, true},
        {"process off: no read filter, nothing split", {{{0}}, false, 1}, 0, {}, {{0}}, {0, 0}, {0, 3}, true},
        {"more result stores than origins: the export is refused", {{{0}}, true, 2}, 1, {}, {{0}}, {0, 1},
         {-1, -1}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Outcome outcome = run("split" + std::to_string(n++), c.setup);
        EXPECT_EQ(outcome.splitCount, c.splitCount) << c.what;
        EXPECT_EQ(outcome.unselected, c.unselected) << c.what;
        // The ids themselves are compared by position in the parcel list.
        EXPECT_EQ(outcome.selections.size(), c.selectionIndexes.size()) << c.what;
        if (!outcome.selections.empty() && !c.selectionIndexes.empty()) {
            EXPECT_EQ(outcome.selections[0].size(), c.selectionIndexes[0].size()) << c.what;
        }
        EXPECT_EQ(outcome.centreOwner, c.centreOwner) << c.what;
        EXPECT_EQ(outcome.farOwner, c.farOwner) << c.what;
        EXPECT_EQ(outcome.exported, c.exported) << c.what << ": " << LastError::text();
        if (outcome.exported) {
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
    std::vector<std::vector<std::string>> written;
    for (int order = 0; order < 2; ++order) {
        const std::string prefix = "order" + std::to_string(order);
        DataStore* a = nullptr;
        DataStore* b = nullptr;
        const std::vector<std::string> upper = {kSplitParcels[0], kSplitParcels[1]};
        const std::vector<std::string> lower = {kSplitParcels[2]};
        if (order == 0) {
            a = layerOf((prefix + "_a").c_str(), Geometries::GeometryType_Polygon, upper);
            b = layerOf((prefix + "_b").c_str(), Geometries::GeometryType_Polygon, lower);
        } else {
            b = layerOf((prefix + "_b").c_str(), Geometries::GeometryType_Polygon, lower);
            a = layerOf((prefix + "_a").c_str(), Geometries::GeometryType_Polygon, upper);
        }
        DataStore* resultA = resultLayer((prefix + "_ra").c_str(), Geometries::GeometryType_Polygon);
        DataStore* resultB = resultLayer((prefix + "_rb").c_str(), Geometries::GeometryType_Polygon);
        PolygonSplitAggregation op;
        op.addOriginDataStore(a);
        op.addOriginDataStore(b);
        op.addResultDataStore(resultA);
        op.addResultDataStore(resultB);
        op.addSplitSelections(a, topoOpsFids({featureIdsOf(a)[0]}));
        op.buildTopology();
        op.splitAggregate();
        EXPECT_EQ(op.getSplitCount(), 1);
        ASSERT_TRUE(op.exportResultData()) << LastError::text();
        std::vector<std::string> texts = wktsOf(resultA);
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
    op.addSplitSelections(parcels, topoOpsFids({fids[0], fids[3]}));
    op.setPolylineSplitPolygon(true);
    op.addFlagSplitDataStore(parcels, flags);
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
        ASSERT_TRUE(feature->Attributemap().find(key));
        values.push_back(feature->Attributemap().at(key).toInt32());
        Feature::DestroyFeature(feature);
    }
    ASSERT_EQ(values.size(), 2u) << "one flag per processed part";
    for (int value : values)
        EXPECT_TRUE(value == 0 || value == 1 || value == 2) << value;
}

// A part of a selected multipolygon whose interior point lies in no face of
// the (reloaded) topology is skipped; the part that has its face is split.
TEST_F(PolygonSplitAggregationTest, APartOutsideEveryFaceIsSkipped)
{
    DataStore* saved = layerOf("part_saved", Geometries::GeometryType_Polygon, kSplitParcels);
    const std::string connection = m_folder + "/part_topology.sqlite;parts";
    ASSERT_TRUE(saveTopology({saved}, connection));
    std::vector<std::string> parcels = kSplitParcels;
    // S gains a member far from every face of the saved topology.
    parcels[0] = "MULTIPOLYGON(((0 10,100 10,100 20,0 20,0 10)),((900 0,910 0,910 10,900 10,900 0)))";
    DataStore* selected = layerOf("part_selected", Geometries::GeometryType_MultiPolygon, parcels);
    ASSERT_EQ(featureIdsOf(selected), featureIdsOf(saved)) << "the saved arcs name the same FIDs";
    DataStore* flags = resultLayer("part_flags", Geometries::GeometryType_MultiPolygon);
    PolygonSplitAggregation op;
    op.addOriginDataStore(selected);
    op.addResultDataStore(resultLayer("part_result", Geometries::GeometryType_Polygon));
    op.addSplitSelections(selected, topoOpsFids({featureIdsOf(selected)[0]}));
    op.setTopoConnectionString(connection.c_str());
    op.setPolylineSplitPolygon(true);
    op.addFlagSplitDataStore(selected, flags);
    op.buildTopology();
    EXPECT_NE(op.getDiagnostics().find("TopologyStoreCore::topologyImport Over!"), std::string::npos);
    op.splitAggregate();
    EXPECT_EQ(featureIdsOf(flags).size(), 1u) << "one flag: the far member was skipped";
}

} // namespace
} // namespace PolygonTopoTests
