// Mission 269 (classes of related reference features written beside the
// source features) on two squares and a road through one: how its outputs
// are counted and paired, and what it refuses. Which features relate is
// tested with the operator.

#include "MissionRefusalFixture.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class QualitativeMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        makeLayer("in/areas.shp", "areas", {{0, 0, "a1", "", 20}, {100, 0, "a2", "", 20}});
        makeLayer("in/roads.shp", "roads", {{-20, 10, "main", "", 0, {{40, 10}}}});
    }

    static std::string qualitativeParaIn(const std::vector<std::string>& sources, const std::string& settings)
    {
        return operatorLayers("SrsDataStore", sources) + operatorLayers("RefDataStore", {"in/roads"})
            + "<Parameter>" + settings + "</Parameter>";
    }
};

// The outputs are counted across every ParaOut element, and each is
// finished with the source it was made from: with the first source
// missing, the second element's output takes the second source.
TEST_F(QualitativeMissionTest, OutputsCountAcrossElementsAndPairWithTheirSources)
{
    const std::string paraOut = operatorLayers("DstDataStores", {"o/1"}) + operatorLayers("DstDataStores", {"o/2"});
    CallPlan planned;
    ASSERT_TRUE(plan(269, operatorMission(269, qualitativeParaIn({"in/areas", "in/areas"}, ""), paraOut), planned));
    ASSERT_EQ(planned.outputs.size(), 2u);
    EXPECT_EQ(planned.outputs[1].templateIndex, 1u);

    ASSERT_TRUE(run(operatorMission(269,
                        qualitativeParaIn({"in/none", "in/areas"},
                            "<ClassifyField>CLASS</ClassifyField><OutFlagField>flag</OutFlagField>"),
                        paraOut),
        dir_))
        << LastError::text() << "\n"
        << log();
    EXPECT_FALSE(exists(path("o/1.shp")));
    const std::vector<std::string> written = features(path("o/2.shp"));
    EXPECT_FALSE(written.empty());
    for (const std::string& feature : written)
        EXPECT_TRUE(feature == "a1" || feature == "a2") << feature;
    EXPECT_EQ(OperatorStores::heldCount(), 0);
    // BufferDistance is map millimetres at Scale.
    EXPECT_EQ(plannedValues(269,
                  operatorMission(269,
                      qualitativeParaIn({"in/areas"}, "<Scale>10000</Scale><BufferDistance>0.5</BufferDistance>"),
                      paraOut),
                  "setBufferDistance"),
        (std::vector<SettingValue>{5.0}));
}

TEST_F(QualitativeMissionTest, RefusalsNameTheirCause)
{
    const std::string out = operatorLayers("DstDataStores", {"o/1"});
    expectRefused({
        missionRefusal("without references", 269, operatorLayers("SrsDataStore", {"in/areas"}), out, "RefDataStore"),
        missionRefusal("with no reference opening", 269,
            operatorLayers("SrsDataStore", {"in/areas"}) + operatorLayers("RefDataStore", {"in/none"}), out,
            "in/none"),
        missionRefusal("with no source opening", 269, qualitativeParaIn({"in/none"}, ""), out, "in/none"),
        missionRefusal("with AssociationType 7", 269,
            qualitativeParaIn({"in/areas"}, "<AssociationType>7</AssociationType>"), out, "AssociationType"),
        missionRefusal("with an unwritable output", 269, qualitativeParaIn({"in/areas"}, ""),
            operatorLayers("DstDataStores", {"blocker/1"}), "DstDataStores"),
    },
        {"in/areas.shp", "in/roads.shp"});
}

} // namespace
} // namespace MissionTest
