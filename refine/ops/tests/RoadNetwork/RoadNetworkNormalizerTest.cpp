#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/RoadNetworkNormalizer.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::RoadNetworkNormalizer;

// A restrict line along y = 0 and two roads leaving it at 45 degrees on
// opposite sides, at (0, 0) and (3, 0): a 3 long restrict piece between two
// side roads, which the restriction linking brings together at (1.5, 0).
const char* const kNormRestrict = "LINESTRING (-50 0, 50 0)";
const char* const kNormRoadUp = "LINESTRING (0 0, -30 30)";
const char* const kNormRoadDown = "LINESTRING (3 0, 33 -30)";
// Two dangling road ends 0.58 apart: the junction repair joins them.
const char* const kNormDangleWest = "LINESTRING (-20 0, 0 0)";
const char* const kNormDangleEast = "LINESTRING (0.5 0.3, 20 5)";

// A WKT as the tests read it back from a layer.
std::string normWkt(const std::string& text)
{
    return wktOf(wkt(text).get());
}

struct NormOpDeleter {
    void operator()(RoadNetworkNormalizer* op) const { RoadNetworkNormalizer::destroy(op); }
};
using NormOpPtr = std::unique_ptr<RoadNetworkNormalizer, NormOpDeleter>;

class RoadNetworkNormalizerTest : public RefineOpsFolderTest {
public:
    RoadNetworkNormalizerTest() : RefineOpsFolderTest("refineops-normalize") {}

    NormOpPtr normalizer(unsigned char mode, double distance)
    {
        NormOpPtr op(RoadNetworkNormalizer::create());
        op->setProcessMode(mode);
        op->setDistanceEpsilon(distance);
        op->setAngleEpsilon(0.3);
        return op;
    }

    // The layer ids of the topology's arcs with the WKT of their lines.
    static std::multimap<int, std::string> arcLayers(Algorithm::Topology* topology)
    {
        std::multimap<int, std::string> layers;
        for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
            if (Algorithm::TopoArc* arc = topology->getTopoArc(i))
                layers.emplace(arc->getLayerID(), wktOf(arc->getLineString()));
        return layers;
    }
};

// The restrict lines take the layer ids after every road layer, whenever
// they were added, and a second build adds them no second time: the
// restriction linking, which looks for the restrict lines by those ids,
// still brings the two roads together.
TEST_F(RoadNetworkNormalizerTest, RestrictLinesFollowTheRoadLayersOnce)
{
    DataStore* up = lineLayer("up", {kNormRoadUp}, 10);
    DataStore* down = lineLayer("down", {kNormRoadDown}, 20);
    DataStore* restrict = lineLayer("restrict", {kNormRestrict}, 30);
    struct Row {
        const char* name;
        bool restrictFirst;
        int builds;
    };
    for (const Row& row : {Row{"restrict layer added last", false, 1}, Row{"restrict layer added first", true, 1},
                           Row{"two builds", false, 2}}) {
        SCOPED_TRACE(row.name);
        NormOpPtr op = normalizer(Vel::RefineKernel::RoadNetworkNormalize::kModeRestrictionLink, 5.0);
        if (row.restrictFirst)
            op->addRistrictLineLayer(restrict);
        op->addLineSourceLayer(up);
        op->addLineSourceLayer(down);
        if (!row.restrictFirst)
            op->addRistrictLineLayer(restrict);
        for (int build = 0; build < row.builds; ++build)
            ASSERT_TRUE(op->buildTopology()) << LastError::text();
        EXPECT_EQ(op->getDataSpatialCheck()->getOriginDataStoreCount(), 3u);
        EXPECT_EQ(op->getRistrictLineLayerIDs(), (std::vector<int>{2}));
        const auto layers = arcLayers(op->getLineTopology());
        // The restrict line is split where the roads meet it.
        EXPECT_EQ(layers.count(2), 3u);
        EXPECT_EQ(layers.count(3), 0u);
        ASSERT_EQ(layers.count(0), 1u);
        EXPECT_EQ(layers.find(0)->second, normWkt(kNormRoadUp));

        ASSERT_TRUE(op->process()) << LastError::text();
        DataStore* upOut = emptyLike(up, m_data + "/up_out" + std::to_string(m_stores.size()) + ".shp");
        DataStore* downOut = emptyLike(down, m_data + "/down_out" + std::to_string(m_stores.size()) + ".shp");
        op->addOutputLayer(upOut);
        op->addOutputLayer(downOut);
        ASSERT_TRUE(op->exportResultData()) << LastError::text();
        const StoreContent upContent = contentOf(upOut);
        const StoreContent downContent = contentOf(downOut);
        ASSERT_EQ(upContent.geometries.size(), 1u);
        ASSERT_EQ(downContent.geometries.size(), 1u);
        EXPECT_EQ(upContent.geometries.begin()->second, normWkt("LINESTRING (1.5 0, -30 30)"));
        EXPECT_EQ(downContent.geometries.begin()->second, normWkt("LINESTRING (1.5 0, 33 -30)"));
        EXPECT_EQ(upContent.codes.begin()->second, 10);
        EXPECT_EQ(downContent.codes.begin()->second, 20);
    }
}

// Each road goes back whole, once, into the result layer of its own layer;
// the restrict lines are never written, even into a single result layer.
// Without either mode bit the roads are written as they were built; the
// junction repair joins the dangling ends, and a second run works on the
// edited topology alone.
TEST_F(RoadNetworkNormalizerTest, RoadsAreWrittenBackWholeAndRestrictLinesNever)
{
    DataStore* roads = lineLayer("roads", {kNormDangleWest, kNormDangleEast}, 10);
    DataStore* restrict = lineLayer("restrict", {"LINESTRING (-20 -10, 20 -10)"}, 30);
    struct Row {
        const char* name;
        unsigned char mode;
        int runs;
        std::map<int, std::string> expected;
    };
    const std::vector<Row> rows = {
        {"neither bit", 0, 1, {{10, kNormDangleWest}, {11, kNormDangleEast}}},
        {"junction repair", 1, 1, {{10, "LINESTRING (-20 0, 0.5 0.3)"}, {11, kNormDangleEast}}},
        {"junction repair twice", 1, 2, {{10, "LINESTRING (-20 0, 0.5 0.3)"}, {11, kNormDangleEast}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NormOpPtr op = normalizer(row.mode, 1.0);
        op->addLineSourceLayer(roads);
        op->addRistrictLineLayer(restrict);
        DataStore* result = emptyLike(roads, m_data + "/result" + std::to_string(m_stores.size()) + ".shp");
        op->addOutputLayer(result);
        for (int run = 0; run < row.runs; ++run)
            ASSERT_TRUE(op->process()) << LastError::text();
        ASSERT_TRUE(op->exportResultData()) << LastError::text();
        const StoreContent content = contentOf(result);
        std::map<int, std::string> byCode;
        for (const auto& feature : content.geometries)
            byCode[content.codes.at(feature.first)] = feature.second;
        std::map<int, std::string> expected;
        for (const auto& road : row.expected)
            expected[road.first] = normWkt(road.second);
        EXPECT_EQ(byCode, expected);
    }
}

// Nothing to read or to write answers false with a reason and writes
// nothing; a result layer that refuses the roads fails the export, and the
// staged outputs are abandoned as they were.
TEST_F(RoadNetworkNormalizerTest, FailuresAreReportedAndLeaveNoOutput)
{
    DataStore* roads = lineLayer("roads", {kNormDangleWest, kNormDangleEast}, 10);
    {
        NormOpPtr op = normalizer(1, 1.0);
        op->addRistrictLineLayer(nullptr);
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(op->getLineTopology(), nullptr);
        DataStore* result = emptyLike(roads, m_data + "/never.shp");
        op->addOutputLayer(result);
        EXPECT_FALSE(op->exportResultData());
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
    {
        NormOpPtr op = normalizer(1, 1.0);
        op->addLineSourceLayer(roads);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_FALSE(op->exportResultData());
        EXPECT_NE(LastError::text().find("no result layer"), std::string::npos) << LastError::text();
    }
    RefusedRun run;
    stageRefusedRun(roads, "roads", "normalized", run);
    ASSERT_FALSE(HasFatalFailure());
    DataStore* others = lineLayer("others", {"LINESTRING (100 0, 200 0)"});
    NormOpPtr op = normalizer(1, 1.0);
    op->addLineSourceLayer(others);
    op->addLineSourceLayer(roads);
    op->addOutputLayer(run.staged);
    op->addOutputLayer(run.refusing);
    ASSERT_TRUE(op->process()) << LastError::text();
    LastError::set("an earlier reason");
    EXPECT_FALSE(op->exportResultData());
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
    op.reset();
    abandonRefusedRun(run);
}

} // namespace
