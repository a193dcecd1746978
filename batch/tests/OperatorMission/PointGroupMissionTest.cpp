// The point-group thinning mission on small layers: the step chain of its
// road protection, the features its NotDeleteFeatures lists per layer,
// and what its handler decides itself (the share, the points left to the
// road thinning, the pairs of layers and outputs, its refusals). What the
// thinning operators choose is tested with them.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/OperatorMission/PointGroupProtection.h>

#include <CartoKernel/network/PointGroupSimplifyPara.h>
#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::CartoKernel::PointGroupSimplifyPara;
using Vel::StoreCore::LastError;

class PointGroupMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Two roads crossing at (50, 0); two points by the crossing, three apart.
        makeLayer("in/roads.shp", "roads", {{0, 0, "r1", "", 0, {{100, 0}}}, {50, -50, "r2", "", 0, {{50, 50}}}});
        makeLayer("in/p.shp", "p",
            {{51, 1, "near1"}, {49, -1, "near2"}, {300, 300, "far1"}, {310, 300, "far2"}, {320, 300, "far3"}});
        makeLayer("in/q.shp", "q", {{400, 0, "q1"}, {410, 0, "q2"}});
        makeLayer("in/n.shp", "n", {{51, 1, "near1"}, {49, -1, "near2"}});
        // A region round the three points apart, half of its points to go.
        makeLayer("in/region.shp", "region", {{290, 290, "region", "50", 40}});
    }

    std::vector<std::string> sorted(const std::string& file) const
    {
        std::vector<std::string> got = features(path(file));
        std::sort(got.begin(), got.end());
        return got;
    }
};

std::string pointGroupLayer(const std::string& layer, const std::string& attributes)
{
    return "<FilePath " + attributes + ">" + layer + "</FilePath>";
}

// A step is on only while every earlier step present is on, and a value a
// step leaves out is the last one given before it.
TEST_F(PointGroupMissionTest, ParasStepsFormOneChain)
{
    struct Case {
        const char* label;
        const char* paras;
        std::vector<bool> on;      // Intersection, Dangle, Bend, Flat, PsudoNode
        std::vector<double> buffers;
        std::vector<int> selects;
        double bendHeight;
        double flatLength;
    };
    const std::vector<Case> cases = {
        {"one off, all later off",
            "<Paras><Intersection ignore=\"true\" buffer=\"5\"/><Dangle ignore=\"false\"/><Bend/><Flat/>"
            "<PsudoNode ignore=\"false\"/></Paras>",
            {false, false, false, false, false}, {5, 5, 5, 5, 5}, {0, 0, 0, 0, 0}, 0, 0},
        {"a missing buffer keeps the previous one",
            "<Paras><Intersection ignore=\"false\" buffer=\"5\" selectCount=\"2\"/><Dangle ignore=\"false\"/>"
            "<Bend buffer=\"8\" height=\"3\"/><Flat selectCount=\"\"/><PsudoNode ignore=\"true\"/></Paras>",
            {true, true, true, true, false}, {5, 5, 8, 8, 8}, {2, 2, 2, 2, 2}, 3, 3},
        // A step left out sets nothing: it stays off with zero values.
        {"a step left out", "<Paras><Dangle buffer=\"4\" selectCount=\"1\"/></Paras>",
            {false, true, false, false, false}, {0, 4, 0, 0, 0}, {0, 1, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        ParsedMission paras(c.paras);
        PointGroupSimplifyPara* record = PointGroupSimplifyPara::create();
        readPointGroupSimplifyPara(paras.mission(), *record);
        const std::vector<bool> on = {record->getIntersection(), record->getDangle(), record->getBend(),
            record->getFlat(), record->getPsudoNode()};
        const std::vector<double> buffers = {record->getIntersectionBuffer(), record->getDangleBuffer(),
            record->getBendBuffer(), record->getFlatBuffer(), record->getPsudoNodeBuffer()};
        const std::vector<int> selects = {record->getIntersectionSelect(), record->getDangleSelect(),
            record->getBendSelect(), record->getFlatSelect(), record->getPsudoNodeSelect()};
        EXPECT_EQ(on, c.on) << c.label;
        EXPECT_EQ(buffers, c.buffers) << c.label;
        EXPECT_EQ(selects, c.selects) << c.label;
        EXPECT_EQ(record->getBendHeight(), c.bendHeight) << c.label;
        EXPECT_EQ(record->getFlatLength(), c.flatLength) << c.label;
        PointGroupSimplifyPara::destroy(record);
    }
}

// FID and SQL children add to the list of the layer they name; a list the
// result does not have yet goes at its end.
TEST_F(PointGroupMissionTest, ListedFeaturesGoToTheLayerTheyName)
{
    struct Case {
        const char* label;
        std::string element;
        std::vector<std::vector<int>> lists;
    };
    const std::vector<Case> cases = {
        {"ids cleaned", "<NotDeleteFeatures><FID layerID=\"0\">3,,7,-1,3</FID></NotDeleteFeatures>", {{3, 7}}},
        {"two layers", "<NotDeleteFeatures><FID>1</FID><FID layerID=\"1\">0</FID><FID layerID=\"0\">4</FID>"
                       "</NotDeleteFeatures>",
            {{1, 4}, {0}}},
        {"a layer past the lists", "<NotDeleteFeatures><FID layerID=\"2\">1</FID></NotDeleteFeatures>", {{1}}},
        {"a condition", "<NotDeleteFeatures><SQL layerID=\"1\">CLASS = 'q2'</SQL></NotDeleteFeatures>", {{1}}},
        {"a condition past the inputs", "<NotDeleteFeatures><SQL layerID=\"5\">CLASS = 'q2'</SQL></NotDeleteFeatures>",
            {{}}},
        // A road network that cannot be built keeps nothing, listed or not.
        {"no road layer", "<NotDeleteFeatures><RoadLimit><RoadLayers/><Paras/></RoadLimit><FID>1</FID>"
                          "</NotDeleteFeatures>",
            {}},
    };
    DataStore* p = openStore(path("in/p.shp"));
    DataStore* q = openStore(path("in/q.shp"));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    Vel::TaskRunner::DataStoreList inputs;
    inputs.push_back(p);
    inputs.push_back(q);
    for (const Case& c : cases) {
        ParsedMission element(c.element);
        const FidLists lists = readRoadNetworkParameters(element.mission(), inputs, dir_);
        std::vector<std::vector<int>> got;
        for (const auto& list : lists)
            got.emplace_back(list.begin(), list.end());
        EXPECT_EQ(got, c.lists) << c.label;
    }
    EXPECT_TRUE(readRoadNetworkParameters(nullptr, inputs, dir_).empty());
    Vel::TaskRunner::releaseDataStore(p);
    Vel::TaskRunner::releaseDataStore(q);
}

TEST_F(PointGroupMissionTest, LayersAreThinnedIntoTheOutputsOfTheirPlace)
{
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        std::map<std::string, std::vector<std::string>> written;
    };
    const std::string roadLimit = "<RoadLimit><RoadLayers><FilePath>in/roads</FilePath></RoadLayers><Paras>"
                                  "<Intersection ignore=\"false\" buffer=\"5\" selectCount=\"1\"/></Paras></RoadLimit>";
    const std::string out = "<FilePath>o/1</FilePath><FilePath>o/2</FilePath>";
    const std::vector<Case> cases = {
        {"nothing removed", "<Layers>" + pointGroupLayer("in/p", "deletePercent=\"0\"") + "</Layers>", out,
            {{"o/1.shp", {"far1", "far2", "far3", "near1", "near2"}}}},
        // Every point removed but the ones listed for the layer.
        {"listed points kept",
            "<Layers>" + pointGroupLayer("in/p", "deletePercent=\"100\"") + pointGroupLayer("in/q", "deletePercent=\"100\"")
                + "</Layers><NotDeleteFeatures><FID layerID=\"0\">2</FID><FID layerID=\"1\">0,1</FID></NotDeleteFeatures>",
            out, {{"o/1.shp", {"far1"}}, {"o/2.shp", {"q1", "q2"}}}},
        // The points by the crossing are left to the road thinning, which keeps one of them.
        {"points near roads", "<Layers>" + pointGroupLayer("in/p", "deletePercent=\"0\"")
                + "</Layers><NotDeleteFeatures>" + roadLimit + "</NotDeleteFeatures>",
            out, {{"o/1.shp", {"far1", "far2", "far3", "near?"}}}},
        // Every point near a road: none is left for the share, not every one.
        {"only points near roads", "<Layers>" + pointGroupLayer("in/n", "deletePercent=\"0\"")
                + "</Layers><NotDeleteFeatures>" + roadLimit + "</NotDeleteFeatures>",
            out, {{"o/1.shp", {"near?"}}}},
        // Region by region through a scratch copy of the points apart from the roads.
        {"regions and roads", "<Layers>" + pointGroupLayer("in/p", "deletePercent=\"0\"")
                + "</Layers><DiffrenctRegion><FilePath>in/region</FilePath><Field>AUX</Field></DiffrenctRegion>"
                  "<NotDeleteFeatures>" + roadLimit + "</NotDeleteFeatures>",
            out, {{"o/1.shp", {"far?", "near?"}}}},
        // A layer that does not open keeps its place: the next writes into its own output.
        {"first layer missing", "<Layers>" + pointGroupLayer("in/none", "") + pointGroupLayer("in/q", "deletePercent=\"0\"")
                + "</Layers>",
            out, {{"o/2.shp", {"q1", "q2"}}}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        EXPECT_TRUE(run(operatorMission(1, c.paraIn, c.paraOut), dir_)) << c.label << "\n" << log();
        for (const auto& written : c.written) {
            std::vector<std::string> got = sorted(written.first);
            std::vector<std::string> expected = written.second;
            // "near?" stands for one of the points by the crossing, "far?"
            // for those of the points apart the region's thinning kept.
            if (std::find(expected.begin(), expected.end(), "far?") != expected.end()) {
                const auto far = std::count_if(got.begin(), got.end(),
                    [](const std::string& kind) { return kind.rfind("far", 0) == 0; });
                EXPECT_TRUE(far >= 1 && far <= 3) << c.label << " " << far;
                got.erase(std::remove_if(got.begin(), got.end(),
                              [](const std::string& kind) { return kind.rfind("far", 0) == 0; }),
                    got.end());
                got.insert(got.begin(), "far?");
            }
            if (!expected.empty() && expected.back() == "near?") {
                ASSERT_EQ(got.size(), expected.size()) << c.label;
                EXPECT_EQ(got.back().substr(0, 4), "near") << c.label;
                got.back() = "near?";
            }
            EXPECT_EQ(got, expected) << c.label << " " << written.first;
        }
        if (std::string(c.label) == "first layer missing") {
            EXPECT_FALSE(exists(path("o/1.shp")));
        }
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// Missions that cannot run, or a pair that cannot be written, fail naming
// their cause and leave no output.
TEST_F(PointGroupMissionTest, RefusalsNameTheirCauseAndLeaveNoOutput)
{
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        const char* named;
    };
    const std::string p = "<Layers>" + pointGroupLayer("in/p", "deletePercent=\"50\"") + "</Layers>";
    const std::vector<Case> cases = {
        {"without Layers", "<Scale>1</Scale>", "<FilePath>o/1</FilePath>", "ParaIn/Layers"},
        {"no layer opens", "<Layers>" + pointGroupLayer("in/none", "") + "</Layers>", "<FilePath>o/1</FilePath>",
            "in/none"},
        {"a share that is no number", "<Layers>" + pointGroupLayer("in/p", "deletePercent=\"half\"") + "</Layers>",
            "<FilePath>o/1</FilePath>", "deletePercent"},
        {"without ParaOut", p, "", "ParaOut"},
        // The second layer has no output: its pair fails, and so does the mission.
        {"a layer without output",
            "<Layers>" + pointGroupLayer("in/p", "deletePercent=\"0\"") + pointGroupLayer("in/q", "deletePercent=\"0\"")
                + "</Layers>",
            "<FilePath>o/1</FilePath>", "in/q"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        LastError::clear();
        const std::string mission = c.paraOut.empty()
            ? "<Mission id=\"1\" note=\"任务1\"><ParaIn>" + c.paraIn + "</ParaIn></Mission>"
            : operatorMission(1, c.paraIn, c.paraOut);
        EXPECT_FALSE(run(mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        EXPECT_EQ(features(path("in/p.shp")).size(), 5u) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

} // namespace
} // namespace MissionTest
