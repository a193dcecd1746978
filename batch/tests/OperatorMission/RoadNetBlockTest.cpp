// The block settings of the road network missions 0 and 3 on small
// layers: the restricted layers keep to the district BlockStyle gives (a
// rectangle, or listed features of a layer), and a BlockExport without a
// usable district restricts nothing.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class RoadNetBlockTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // A long road with a road hanging off its middle, and a road far
        // above it.
        makeLayer("in/net.shp", "net",
            {{0, 0, "long", "", 0, {{100, 0}}}, {100, 0, "long", "", 0, {{200, 0}}},
                {0, 50, "alone", "", 0, {{5, 50}}}, {100, 0, "dangle", "", 0, {{100, 5}}}});
        // Two districts: one round the middle of the long road, one round the far road.
        makeLayer("in/district.shp", "district", {{90, -5, "middle", "", 20}, {-5, 45, "top", "", 20}});
    }

    std::vector<std::string> kinds(const std::string& file) const
    {
        std::vector<std::string> got = features(path(file));
        std::sort(got.begin(), got.end());
        got.erase(std::unique(got.begin(), got.end()), got.end());
        return got;
    }
};

TEST_F(RoadNetBlockTest, RestrictedLayersKeepToTheDistrict)
{
    struct Case {
        const char* label;
        std::string block;
        std::vector<std::string> kinds;
    };
    const std::vector<Case> cases = {
        {"no block", "", {"alone", "dangle", "long"}},
        {"a rectangle", "<BlockExport><BlockLayerIDs>0</BlockLayerIDs><BlockStyle><BoundingBox minx=\"-1\" "
                        "miny=\"-1\" maxx=\"201\" maxy=\"6\"/></BlockStyle></BlockExport>",
            {"dangle", "long"}},
        {"listed features", "<BlockExport><BlockLayerIDs>,0,</BlockLayerIDs><BlockStyle><FilePath featID=\"1\">"
                            "in/district</FilePath></BlockStyle></BlockExport>",
            {"alone"}},
        // The district reaches the far road only through its buffer: 10 map mm at 1:1000 are 10 m.
        {"a buffered district", "<Scale>1000</Scale><BlockExport><BlockLayerIDs>0</BlockLayerIDs><Buffer>10</Buffer>"
                                "<CutLine>false</CutLine><BlockStyle><BoundingBox minx=\"-1\" miny=\"30\" "
                                "maxx=\"10\" maxy=\"42\"/></BlockStyle></BlockExport>",
            {"alone"}},
        // Without a usable district nothing is restricted.
        {"a partial rectangle", "<BlockExport><BlockLayerIDs>0</BlockLayerIDs><BlockStyle><BoundingBox minx=\"-1\" "
                                "miny=\"-1\" maxx=\"201\"/></BlockStyle></BlockExport>",
            {"alone", "dangle", "long"}},
        {"features without ids", "<BlockExport><BlockLayerIDs>0</BlockLayerIDs><BlockStyle><FilePath>in/district"
                                 "</FilePath></BlockStyle></BlockExport>",
            {"alone", "dangle", "long"}},
        {"another first district", "<BlockExport><BlockLayerIDs>0</BlockLayerIDs><BlockStyle><Circle r=\"5\"/>"
                                   "<BoundingBox minx=\"-1\" miny=\"-1\" maxx=\"201\" maxy=\"6\"/></BlockStyle>"
                                   "</BlockExport>",
            {"alone", "dangle", "long"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        const std::string paraIn = "<Layers><FilePath simplify=\"true\">in/net</FilePath></Layers>" + c.block;
        EXPECT_TRUE(run(operatorMission(0, paraIn, "<FilePath>o/1</FilePath>"), dir_)) << c.label << "\n" << log();
        EXPECT_EQ(kinds("o/1.shp"), c.kinds) << c.label;
        EXPECT_EQ(features(path("in/district.shp")).size(), 2u) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// The block rows read in the mission's units: the buffer in map
// millimetres, the cut on unless told otherwise.
TEST_F(RoadNetBlockTest, BlockSettingsAreReadInTheMissionsUnits)
{
    CallPlan planned;
    ASSERT_TRUE(plan(0,
        operatorMission(0,
            "<Layers><FilePath simplify=\"true\">in/net</FilePath></Layers><Scale>10000</Scale><BlockExport>"
            "<BlockLayerIDs>3,,5</BlockLayerIDs><Buffer>2</Buffer><CutLine>False</CutLine></BlockExport>",
            "<FilePath>o/1</FilePath>"),
        planned))
        << LastError::text();
    EXPECT_DOUBLE_EQ(planned.number("BlockExport/Buffer", -1.0), 20.0);
    EXPECT_EQ(planned.text("BlockExport/CutLine"), "False");
    EXPECT_EQ(std::get<std::vector<std::string>>(planned.values.at("BlockExport/BlockLayerIDs")),
        (std::vector<std::string>{"3", "5"}));
}

} // namespace
} // namespace MissionTest
