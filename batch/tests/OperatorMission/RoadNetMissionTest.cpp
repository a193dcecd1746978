// The road network missions 0 and 3 on small layers: the road classes the
// handler switches on, its units, which layers it writes, and what it
// refuses. What the thinning keeps is tested with the operator.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class RoadNetMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // A long road with a 5 m road far from it (isolated) and a 5 m
        // road hanging off its middle (dangling).
        makeLayer("in/net.shp", "net",
            {{0, 0, "long", "", 0, {{100, 0}}}, {100, 0, "long", "", 0, {{200, 0}}},
                {0, 50, "alone", "", 0, {{5, 50}}}, {100, 0, "dangle", "", 0, {{100, 5}}}});
        makeLayer("in/other.shp", "other", {{0, -100, "o1", "", 0, {{200, -100}}}});
        makeLayer("in/third.shp", "third", {{0, -200, "t1", "", 0, {{200, -200}}}});
    }

    CallPlan planned(int id, const std::string& paraIn)
    {
        CallPlan planned;
        EXPECT_TRUE(plan(id, operatorMission(id, paraIn, "<FilePath>o/1</FilePath>"), planned)) << LastError::text();
        return planned;
    }

};

std::string roadNetLayers(const std::vector<std::pair<std::string, bool>>& layers)
{
    std::string text = "<Layers>";
    for (const auto& layer : layers)
        text += std::string("<FilePath") + (layer.second ? " simplify=\"true\"" : "") + ">" + layer.first + "</FilePath>";
    return text + "</Layers>";
}

// Lengths and areas are map millimetres at Scale, the angle degrees; the
// defaults are the operator's units already.
TEST_F(RoadNetMissionTest, RoadClassSettingsAreInGroundUnits)
{
    struct Case {
        const char* settings;
        const char* element;
        double value;
    };
    const std::vector<Case> cases = {
        {"<Scale>10000</Scale><AloneLineLentgh ignore=\"false\">2</AloneLineLentgh>", "AloneLineLentgh", 20.0},
        {"<Scale>10000</Scale><MainLineArea>3</MainLineArea>", "MainLineArea", 300.0},
        {"<Scale>10000</Scale><POIBuffer>0.5</POIBuffer>", "POIBuffer", 5.0},
        {"<MainLineAngle>45</MainLineAngle>", "MainLineAngle", M_PI / 4},
        {"", "MainLineAngle", 0.88},
        {"", "Layers/@fuzzyTolerence", 0.0001},
    };
    for (int id : {0, 3}) {
        for (const Case& c : cases) {
            const CallPlan plan = planned(id, roadNetLayers({{"in/net", true}}) + c.settings);
            EXPECT_NEAR(plan.number(c.element, -1.0), c.value, 1e-12) << id << " " << c.settings;
        }
    }
    // The POI lengths are set only above 0.
    const CallPlan plan = planned(0, roadNetLayers({{"in/net", true}}) + "<POIBuffer>0</POIBuffer>");
    for (const PlannedCall& call : plan.deferredCalls)
        EXPECT_NE(call.setter, "setPOIBuffer");
}

// A class is on only with ignore="false": the isolated and the dangling
// road go only when theirs is.
TEST_F(RoadNetMissionTest, AClassIsOnOnlyWhenItsIgnoreIsFalse)
{
    struct Case {
        const char* ignore;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        // The two halves of the long road merge once the dangle is gone.
        {" ignore=\"false\"", {"long"}},
        {"", {"long", "long", "alone", "dangle"}},
        {" ignore=\"true\"", {"long", "long", "alone", "dangle"}},
        {" ignore=\"False\"", {"long", "long", "alone", "dangle"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        const std::string paraIn = "<Scale>1000</Scale>" + roadNetLayers({{"in/net", true}})
            + "<AloneLineLentgh" + c.ignore + ">10</AloneLineLentgh><BrokenLineLentgh" + c.ignore
            + ">10</BrokenLineLentgh>";
        ASSERT_TRUE(run(operatorMission(0, paraIn, "<FilePath>o/1</FilePath>"), dir_)) << c.ignore << "\n" << log();
        std::vector<std::string> kept = features(path("o/1.shp"));
        std::vector<std::string> expected = c.kept;
        std::sort(kept.begin(), kept.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected) << c.ignore;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.ignore;
    }
}

// With as many outputs as layers each layer is written into the output of
// its place; otherwise only the simplify layers are, the others left as
// they were.
TEST_F(RoadNetMissionTest, OutputsFollowTheLayersOrTheSimplifyLayers)
{
    const std::string layers = roadNetLayers({{"in/other", false}, {"in/net", true}, {"in/third", false}});
    fs::remove_all(path("o"));
    ASSERT_TRUE(run(operatorMission(0, layers, "<FilePath>o/1</FilePath><FilePath>o/2</FilePath><FilePath>o/3</FilePath>"),
        dir_))
        << log();
    EXPECT_EQ(features(path("o/1.shp")), (std::vector<std::string>{"o1"}));
    EXPECT_EQ(features(path("o/3.shp")), (std::vector<std::string>{"t1"}));
    EXPECT_FALSE(features(path("o/2.shp")).empty());
    for (const std::string& cls : features(path("o/2.shp")))
        EXPECT_TRUE(cls == "long" || cls == "alone" || cls == "dangle") << cls;

    fs::remove_all(path("o"));
    const std::map<std::string, std::string> before = folderSnapshot("in");
    ASSERT_TRUE(run(operatorMission(0, layers, "<FilePath>o/1</FilePath>"), dir_)) << log();
    EXPECT_FALSE(features(path("o/1.shp")).empty());
    for (const std::string& cls : features(path("o/1.shp")))
        EXPECT_TRUE(cls == "long" || cls == "alone" || cls == "dangle") << cls;
    EXPECT_FALSE(exists(path("o/2.shp")));
    EXPECT_EQ(folderSnapshot("in"), before);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(RoadNetMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"without Layers", "<Scale>10000</Scale>", "<FilePath>o/1</FilePath>", "ParaIn/Layers"},
        {"without a layer", "<Layers/>", "<FilePath>o/1</FilePath>", "ParaIn/Layers"},
        {"no layer opens", roadNetLayers({{"in/none", true}}), "<FilePath>o/1</FilePath>", "in/none"},
        // Nothing could be written: a failure, never a quiet success.
        {"no output can be made", roadNetLayers({{"in/net", true}}), "<FilePath>blocker/1</FilePath>", "ParaOut"},
        {"LinkArcStyle 300", roadNetLayers({{"in/net", true}}) + "<LinkArcStyle>300</LinkArcStyle>",
            "<FilePath>o/1</FilePath>", "LinkArcStyle"},
    };
    writeFile(path("blocker"), "a file where a folder should be");
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        EXPECT_FALSE(run(operatorMission(3, c.paraIn, c.paraOut), dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

} // namespace
} // namespace MissionTest
