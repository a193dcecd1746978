/*
 * Lays named bridge lines over a small road network, runs BridgeSelect and checks which bridges
 * come out and with what length. A bridge is kept when the length it shares with the roads, summed
 * over the road arcs it lies on, exceeds the limit; what is written is the shared piece, not the
 * full bridge. Results are compared by the NAME attribute, so the layer helpers give each bridge a
 * distinct one. Further checks cover the output order with default settings and the refusal of
 * incomplete layer lists.
 */
#include "RoadFeatureTestSupport.h"

#include <CartoOps/roadfeature/BridgeSelect.h>

#include <type_traits>

namespace RoadFeatureTests {
namespace {

using Vel::CartoKernel::BridgeSelect;

static_assert(!std::is_copy_constructible<BridgeSelect>::value, "the builder has one owner");

// The summed line length of the store's features by NAME.
std::map<std::string, double> bridgeLengthByName(DataStore* store)
{
    std::map<std::string, double> lengths;
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    // The read position belongs to the store, so it is rewound before the loop and again after it
    // for the next reader.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const char* text = feature->Attributemap().find(name) ? feature->Attributemap().at(name).toString() : nullptr;
        // Features with the same name are added together and those without one fall under the
        // empty key. The text is copied into the map key before the feature is destroyed.
        lengths[text != nullptr ? text : ""] += operatorLineLength(feature->GetGeometry());
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return lengths;
}

class BridgeSelectTest : public RoadFeatureTest {
protected:
    // Two roads, the second split at (50 50) by a third touching it.
    DataStore* roads(const std::string& name)
    {
        // The third road ends in the middle of the second, which makes (50 50) a node and leaves
        // the second road as two arcs of 50.
        return layerOf(name.c_str(), Geometries::GeometryType_LineString,
                       std::vector<TopoOpsFeature>{{"LINESTRING(0 0,100 0)", 1},
                                                   {"LINESTRING(0 50,100 50)", 1},
                                                   {"LINESTRING(50 50,50 100)", 1}});
    }
    // A bridge on nothing, one on 20 of the first road (and 10 beyond
    // it), one on both arcs of the split road (10 each).
    DataStore* bridges(const std::string& name)
    {
        // The bridge named "on one arc" is 30 long but only its first 20 run along a road. The
        // point feature is there to be passed over: no case expects it in the result.
        return namedLayer(name.c_str(), Geometries::GeometryType_LineString,
                          {{"LINESTRING(0 200,50 200)", 2, "alone"},
                           {"LINESTRING(10 0,30 0,30 10)", 2, "on one arc"},
                           {"LINESTRING(40 50,60 50)", 2, "on two arcs"},
                           {"POINT(5 0)", 2, "point"}});
    }
};

// Which bridges are kept, with the length written for each.
TEST_F(BridgeSelectTest, BridgesSharingMoreThanTheLimitAreWrittenWithTheirSharedPiece)
{
    struct Case {
        const char* what;
        // The comparison is strict: a shared length equal to the limit is not enough.
        double limit;
        double buffer;
        // Expected shared length for each bridge name; a bridge not listed must not be written.
        std::map<std::string, double> written;
    };
    // Both road-bound bridges share 20, so limit 20 writes neither and 19.5 writes both. Limit 15
    // tells a sum from a single arc: "on two arcs" has only 10 on each arc and would fail if the
    // arcs were judged separately, but 10 + 10 = 20 passes.
    const Case cases[] = {
        {"a shared length at the limit is not written", 20, 0, {}},
        {"a shared length over the limit", 19.5, 0, {{"on one arc", 20}, {"on two arcs", 20}}},
        {"judged on both shared arcs", 15, 0, {{"on one arc", 20}, {"on two arcs", 20}}},
        {"buffer 50 keeps the same bridges", 15, 50, {{"on one arc", 20}, {"on two arcs", 20}}},
        {"nothing long enough", 100, 0, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* road = roads("bsRoads" + tag);
        DataStore* bridge = bridges("bsBridges" + tag);
        DataStore* result = resultLayer(("bsResult" + tag).c_str(), Geometries::GeometryType_LineString);
        BridgeSelect op;
        op.addSrsDataStores(road);
        op.addSrsBridgeDataStores(bridge);
        op.addTarBridgeDataStores(result);
        op.setLimitLength(c.limit);
        op.setBufferDistance(c.buffer);
        LastError::clear();
        ASSERT_TRUE(op.process()) << c.what << ": " << LastError::text();
        const std::map<std::string, double> written = bridgeLengthByName(result);
        // Equal sizes plus a lookup of each expected name prove that the two sets of names are the
        // same.
        ASSERT_EQ(written.size(), c.written.size()) << c.what;
        for (const auto& entry : c.written) {
            // This has to stop the test, because at() below throws when the name is missing.
            ASSERT_EQ(written.count(entry.first), 1u) << c.what << ": " << entry.first;
            EXPECT_NEAR(written.at(entry.first), entry.second, 1e-9) << c.what << ": " << entry.first;
        }
        // Each kept bridge is written once, whole.
        EXPECT_EQ(featureCountOf(result), c.written.size()) << c.what;
    }

    // Runs twice on fresh layers without setting limit or buffer, so the operator's defaults must
    // let both road-bound bridges through.
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        const std::string tag = "Order" + std::to_string(run);
        DataStore* result = resultLayer(("bsResult" + tag).c_str(), Geometries::GeometryType_LineString);
        BridgeSelect op;
        op.addSrsDataStores(roads("bsRoads" + tag));
        op.addSrsBridgeDataStores(bridges("bsBridges" + tag));
        op.addTarBridgeDataStores(result);
        ASSERT_TRUE(op.process()) << LastError::text();
        std::vector<std::string> names;
        for (const auto& entry : fieldTextsByFid(result, "NAME"))
            names.push_back(entry.second);
        runs.push_back(names);
    }
    // The output order must repeat from run to run, and it is the order in which bridges() lists
    // them.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"on one arc", "on two arcs"}));
}

TEST_F(BridgeSelectTest, MissingLayersAnswerFalse)
{
    DataStore* road = roads("bsBadRoads");
    DataStore* bridge = bridges("bsBadBridges");
    DataStore* result = resultLayer("bsBadResult", Geometries::GeometryType_LineString);
    {
        BridgeSelect op;
        op.addSrsDataStores(road);
        op.addTarBridgeDataStores(result);
        LastError::clear();
        EXPECT_FALSE(op.process()) << "no bridge layer";
        EXPECT_TRUE(LastError::has());
    }
    {
        BridgeSelect op;
        op.addSrsDataStores(road);
        op.addSrsBridgeDataStores(bridge);
        LastError::clear();
        EXPECT_FALSE(op.process()) << "no result layer";
        // The missing result layer is noticed before any topology is built.
        EXPECT_EQ(op.getTopology(), nullptr);
    }
    EXPECT_EQ(featureCountOf(result), 0u);
}

} // namespace
} // namespace RoadFeatureTests
