#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/DataRoadStrokeBuilding.h>
#include <RefineOps/RoadNetwork/RoadNetworkProcessory.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataRoadStrokeBuilding;
using Vel::RefineOps::RoadNetworkProcessory;

// A crossing of two roads, each split at the junction, and a road apart:
// three strokes (the horizontal pair, the vertical pair, the lone road).
const std::vector<std::string> kRoadOpsCross = {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 20 0)",
                                                "LINESTRING (10 -10, 10 0)", "LINESTRING (10 0, 10 10)",
                                                "LINESTRING (40 0, 50 0)"};

// CODE -> value of the field (as text) of every feature; -1 keys count
// features without CODE.
std::multimap<int, std::string> roadOpsFieldByCode(DataStore* store, const char* field)
{
    std::multimap<int, std::string> values;
    const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
    const int key = store->GetFeatureSchema()->GetFieldIndex(field);
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const int c = code >= 0 && feature->Attributemap().find(code)
                          ? static_cast<int>(feature->Attributemap().at(code).toDouble())
                          : -1;
        std::string value = key >= 0 && feature->Attributemap().find(key)
                                ? std::string(feature->Attributemap().at(key).toString())
                                : std::string("<none>");
        values.emplace(c, value);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return values;
}

class RoadNetworkOperatorsTest : public RefineOpsFolderTest {
public:
    RoadNetworkOperatorsTest() : RefineOpsFolderTest("refineops-roadnet") {}

    std::unique_ptr<DataRoadStrokeBuilding, void (*)(DataRoadStrokeBuilding*)> roadOpsStrokes()
    {
        return {DataRoadStrokeBuilding::create(), [](DataRoadStrokeBuilding* op) { DataRoadStrokeBuilding::destroy(op); }};
    }
    std::unique_ptr<RoadNetworkProcessory, void (*)(RoadNetworkProcessory*)> roadOpsNetwork()
    {
        return {RoadNetworkProcessory::create(), [](RoadNetworkProcessory* op) { RoadNetworkProcessory::destroy(op); }};
    }
};

// The link-mode table reaches the kernel by source index, once per source
// layer that was given a mode, the first mode given staying.
TEST_F(RoadNetworkOperatorsTest, LinkModesReachTheKernelBySourceIndex)
{
    DataStore* first = lineLayer("first", {kRoadOpsCross[0]});
    DataStore* second = lineLayer("second", {kRoadOpsCross[1]});
    DataStore* foreign = lineLayer("foreign", {kRoadOpsCross[4]});
    struct Row {
        const char* name;
        std::vector<std::pair<DataStore*, unsigned char>> modes;
        std::map<int, unsigned char> expected;
    };
    const std::vector<Row> rows = {
        {"mode 2 and none", {{first, 2}}, {{0, 2}}},
        {"a second mode for one store keeps the first", {{first, 2}, {first, 5}}, {{0, 2}}},
        {"a store that is no source layer has no effect", {{foreign, 4}, {second, 1}}, {{1, 1}}},
        {"no modes", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto strokes = roadOpsStrokes();
        auto network = roadOpsNetwork();
        for (DataStore* store : {first, second}) {
            strokes->addLineSourceLayer(store);
            network->addLineSourceLayer(store);
        }
        for (const auto& mode : row.modes) {
            strokes->addLayerLinkMode(mode.first, mode.second);
            network->addLayerLinkMode(mode.first, mode.second);
        }
        EXPECT_EQ(strokes->getLayerLinkModesByIndex(), row.expected);
        EXPECT_EQ(network->getLayerLinkModesByIndex(), row.expected);
        // reset empties the table with the layers.
        strokes->reset();
        EXPECT_TRUE(strokes->getLayerLinkModesByIndex().empty());
    }
}

// Every arc is written once into its result layer with its stroke number:
// arcs of one stroke share it, strokes differ; without a stroke name field
// the arcs are written without one; a second process writes them again.
TEST_F(RoadNetworkOperatorsTest, StrokeNumbersAreWrittenOnEveryArc)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    struct Row {
        const char* name;
        const char* field;
    };
    for (const Row& row : {Row{"with a stroke field", "STROKE"}, Row{"without", ""}, Row{"null", nullptr}}) {
        SCOPED_TRACE(row.name);
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(source);
        DataStore* result = emptyLike(source, m_data + "/strokes" + std::to_string(m_stores.size()) + ".shp");
        ASSERT_NE(result, nullptr);
        op->addOutputLayer(result);
        op->setStrokeNameField(row.field);
        op->setLinkMode(0);
        op->setAngleEpsilon(60.0 * M_PI / 180.0);
        ASSERT_TRUE(op->process()) << LastError::text();
        result = op->getResultDataStores()[0];
        const auto values = roadOpsFieldByCode(result, "STROKE");
        ASSERT_EQ(values.size(), kRoadOpsCross.size());
        for (int code = 0; code < 5; ++code)
            EXPECT_EQ(values.count(code), 1u) << code;
        if (row.field == nullptr || *row.field == '\0') {
            EXPECT_LT(result->GetFeatureSchema()->GetFieldIndex("STROKE"), 0);
            EXPECT_EQ(result->GetFeatureSchema()->GetFieldCount(), source->GetFeatureSchema()->GetFieldCount());
        } else {
            const std::string horizontal = values.find(0)->second;
            EXPECT_EQ(values.find(1)->second, horizontal);
            EXPECT_EQ(values.find(3)->second, values.find(2)->second);
            EXPECT_NE(values.find(2)->second, horizontal);
            EXPECT_NE(values.find(4)->second, horizontal);
            EXPECT_NE(values.find(4)->second, values.find(2)->second);
        }
        // A second run reuses the topology and writes the layer again.
        Algorithm::Topology* built = op->getLineTopology();
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(op->getLineTopology(), built);
        EXPECT_EQ(op->getResultDataStores()[0]->GetFeatureCount(true), static_cast<long>(2 * kRoadOpsCross.size()));
    }
}

// Without a result layer the kernel runs and nothing is written; an
// unwritable result layer makes process answer false with a reason; no
// source layer answers false.
TEST_F(RoadNetworkOperatorsTest, StrokeProcessAnswersWhatWasDone)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    {
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(source);
        EXPECT_TRUE(op->process()) << LastError::text();
        EXPECT_NE(op->getLineTopology(), nullptr);
        EXPECT_FALSE(op->exportResultData());
    }
    {
        DataStore* made = emptyLike(source, m_data + "/readonly.shp");
        ASSERT_NE(made, nullptr);
        releaseAll();
        source = openShapefile(m_data + "/cross.shp");
        DataStore* readOnly = openShapefile(m_data + "/readonly.shp", false);
        ASSERT_NE(readOnly, nullptr);
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(source);
        op->addOutputLayer(readOnly);
        op->setStrokeNameField("STROKE");
        LastError::clear();
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(readOnly->GetFeatureCount(true), 0);
    }
    {
        auto op = roadOpsStrokes();
        DataStore* result = emptyLike(source, m_data + "/never.shp");
        op->addOutputLayer(result);
        EXPECT_FALSE(op->process());
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
}

// buildTopology with an import string naming an existing topology answers
// false but holds it; process then uses it without reading a layer.
TEST_F(RoadNetworkOperatorsTest, StrokeBuildFromAnImportedTopology)
{
    DataStore* source = lineLayer("cross", kRoadOpsCross);
    const std::string stored = m_folder + "/stored.shp";
    {
        auto op = roadOpsStrokes();
        op->addLineSourceLayer(source);
        op->setExportTopoConnectionString(stored.c_str());
        DataStore* result = emptyLike(source, m_data + "/first.shp");
        op->addOutputLayer(result);
        ASSERT_TRUE(op->buildTopology());
        ASSERT_TRUE(op->process()) << LastError::text();
    }
    ASSERT_TRUE(std::filesystem::exists(m_folder + "/stored_arc_vel.shp"));
    // A source layer that holds nothing: anything written comes from the
    // imported topology.
    DataStore* empty = lineLayer("empty", {});
    auto op = roadOpsStrokes();
    op->addLineSourceLayer(empty);
    op->setImportTopoConnectionString(stored.c_str());
    EXPECT_FALSE(op->buildTopology());
    ASSERT_NE(op->getLineTopology(), nullptr);
    EXPECT_EQ(op->getLineTopology()->getTopoArcsSize(), kRoadOpsCross.size());
    EXPECT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(op->getKernel()->getTopology(), op->getLineTopology());
}

} // namespace
