// Missions 141 and 171: the settings and per-layer sizes their plans hand
// the conflict solvers (angles in radians, sizes in map millimetres by a
// positive Scale, a 0 size taking the default), the copy 141 makes without
// a restricting layer, the refusals of 171 when its outputs do not match its
// sources, and one run of each.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// The tests build mission XML around small layers and check it at two depths. Planning a mission
// lists the setter calls meant for the solver, so unit conversion, defaults and refused values can
// be checked without running anything. Running one writes shapefiles under o/, which are read back
// and compared with the sources in in/. A refusal returns false and leaves its cause in LastError,
// and after the runs OperatorStores must hold nothing, whether the mission succeeded or failed.
class ConflictMissionsTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Two roads and a river along them 3 m away, and a row of points
        // 1 m apart.
        makeLayer("in/roads.shp", "roads", {{0, 0, "r1", "", 0, {{50, 0}}}, {0, 10, "r2", "", 0, {{50, 10}}}});
        makeLayer("in/river.shp", "river", {{0, 3, "w1", "", 0, {{50, 3}}}});
        std::vector<Shape> points;
        // The points lie at x = 0 to 5 on y = 0, named p0 to p5. The visible and hidden counts of
        // mission 171 rest on this number and spacing.
        for (int i = 0; i < 6; ++i)
            points.push_back({static_cast<double>(i), 0, "p" + std::to_string(i)});
        makeLayer("in/points.shp", "points", points);
    }

    // Joins the pairs in planned order, so a single text comparison checks values, count and layer
    // order: ("2", "1") and ("4", "1") give "2x1 4x1", and no values give an empty string. A value
    // that is not a TextPair makes std::get throw, which fails the test.
    static std::string sizes(const std::vector<SettingValue>& values)
    {
        std::string text;
        for (const SettingValue& value : values) {
            const TextPair& pair = std::get<TextPair>(value);
            text += (text.empty() ? "" : " ") + pair.first + "x" + pair.second;
        }
        return text;
    }
};

TEST_F(ConflictMissionsTest, SettingsAndLayerSizesReachTheSolversConverted)
{
    const std::string lines = "<Layers><FilePath>in/roads</FilePath><FilePath note=\"restrict\">in/river</FilePath>"
                              "</Layers>";
    // Without Parameter every setter has its default and the acute angle is
    // left to the operator.
    const std::string bare = operatorMission(141, lines, operatorLayers("DstDataStores", {"o/r"}));
    // Empty means the setter is not called at all, which differs from calling it with 0.
    EXPECT_TRUE(plannedValues(141, bare, "setSimplifyAcuteAngleEpsilon").empty());
    EXPECT_EQ(plannedValues(141, bare, "setMemeoryLinkFIDs"), (std::vector<SettingValue>{true}));
    // Without FlagField and FlagValue the setter is still planned, with two empty strings.
    EXPECT_EQ(plannedValues(141, bare, "setEntityField"), (std::vector<SettingValue>{TextPair("", "")}));
    const std::string angles = operatorMission(141,
        lines + "<Parameter><SimplifyAcuteAngleEpsilon>90</SimplifyAcuteAngleEpsilon><AngleEpsilon>0.5</AngleEpsilon>"
                "<FlagField>F</FlagField><FlagValue>1</FlagValue></Parameter>",
        operatorLayers("DstDataStores", {"o/r"}));
    const std::vector<SettingValue> acute = plannedValues(141, angles, "setSimplifyAcuteAngleEpsilon");
    // Stops here when the count is wrong, because acute[0] below needs an element.
    ASSERT_EQ(acute.size(), 1u);
    // 90 degrees becomes about 1.5708 radians; the tolerance absorbs rounding in the conversion.
    EXPECT_NEAR(std::get<double>(acute[0]), M_PI / 2, 1e-12);
    // Unlike the acute angle, this one is passed on as written, so it is compared exactly.
    EXPECT_EQ(plannedValues(141, angles, "setAngleEpsilon"), (std::vector<SettingValue>{0.5}));
    EXPECT_EQ(plannedValues(141, angles, "setEntityField"), (std::vector<SettingValue>{TextPair("F", "1")}));

    struct Case {
        const char* label;
        std::string paraIn;
        const char* sizes;
        double radius;
    };
    // At Scale 2000 one map millimetre is 2 m, so width 1 gives 2 and the default width 2 gives 4.
    // The height and remove radius, given nowhere in that case, stay at 1 unscaled. In the second
    // case the layer's own removeRadius of 3 wins over the 5 in Parameter.
    const std::vector<Case> cases = {
        {"Scale 2000 and a width of 2: a width of 1 is 2, 0 and none the default 4",
            "<Layers><FilePath width=\"1\">in/a</FilePath><FilePath width=\"0\">in/b</FilePath>"
            "<FilePath>in/c</FilePath></Layers><Parameter><Scale>2000</Scale><Width>2</Width></Parameter>",
            "2x1 4x1 4x1", 1.0},
        {"without Scale a width of 2 stays 2",
            "<Layers><FilePath removeRadius=\"3\">in/a</FilePath></Layers><Parameter><Width>2</Width>"
            "<RemoveRadius>5</RemoveRadius></Parameter>",
            "2x1", 3.0},
    };
    for (const Case& c : cases) {
        const std::string mission = operatorMission(171, c.paraIn, operatorLayers("VisiblePointsDataStore", {"o/v"}));
        EXPECT_EQ(sizes(plannedValues(171, mission, "setSymbolSize")), c.sizes) << c.label;
        const std::vector<SettingValue> radii = plannedValues(171, mission, "setRemoveRadius");
        // front() on an empty vector is undefined, so the case must end here if nothing was
        // planned.
        ASSERT_FALSE(radii.empty()) << c.label;
        EXPECT_EQ(std::get<double>(radii.front()), c.radius) << c.label;
    }
    // An 8-bit style above 255 is refused, not cut to its low bits.
    CallPlan refused;
    // Cut to eight bits, 259 would turn into 3 and pass for another style.
    EXPECT_FALSE(plan(141,
        operatorMission(141, lines + "<Parameter><LinkArcStyle>259</LinkArcStyle></Parameter>",
            operatorLayers("DstDataStores", {"o/r"})),
        refused));
    EXPECT_NE(LastError::text().find("LinkArcStyle"), std::string::npos) << LastError::text();
}

TEST_F(ConflictMissionsTest, WithoutARestrictingLayerTheRoadsAreCopied)
{
    ASSERT_TRUE(run(operatorMission(141, "<Layers><FilePath>in/roads</FilePath></Layers>",
                        operatorLayers("DstDataStores", {"o/roads"})),
        dir_))
        << LastError::text();
    const std::vector<MissionGeometry> copied = layerGeometries(path("o/roads.shp"));
    const std::vector<MissionGeometry> roads = layerGeometries(path("in/roads.shp"));
    // The loop indexes both vectors by the same i, so a difference in size has to stop the test
    // first.
    ASSERT_EQ(copied.size(), roads.size());
    // Pairs features by position with a tolerance of 0, so the copy must keep feature order as
    // well as every coordinate.
    for (size_t i = 0; i < roads.size(); ++i)
        EXPECT_TRUE(Vel::GeosBridge::GeometryAlgo::equalsexact(copied[i].get(), roads[i].get(), 0.0)) << i;
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ConflictMissionsTest, RunsWriteEveryFeatureAndRefusalsNameTheirCause)
{
    // 141: the roads moved off the river keep every road.
    ASSERT_TRUE(run(operatorMission(141,
                        "<Layers><FilePath>in/roads</FilePath><FilePath note=\"restrict\">in/river</FilePath></Layers>"
                        "<Parameter><Scale>1000</Scale><SrsDistanceEpsilon>2</SrsDistanceEpsilon>"
                        "<ResDistanceEpsilon>2</ResDistanceEpsilon><DistanceEpsilon>1</DistanceEpsilon></Parameter>",
                        operatorLayers("DstDataStores", {"o/moved"}) + operatorLayers("DstErrorDataStores", {"o/err"})),
        dir_))
        << LastError::text();
    // Two roads go in; a lower bound is used so that a road written in several pieces also passes.
    EXPECT_GE(layerGeometries(path("o/moved.shp")).size(), 2u);
    // 171: every point is visible or hidden, none twice.
    ASSERT_TRUE(run(operatorMission(171,
                        "<Layers><FilePath>in/points</FilePath></Layers><Parameter><Width>2.5</Width>"
                        "<Height>2.5</Height></Parameter>",
                        operatorLayers("VisiblePointsDataStore", {"o/visible"})
                            + operatorLayers("InvisiblePointsDataStore", {"o/hidden"})),
        dir_))
        << LastError::text();
    const size_t visible = layerGeometries(path("o/visible.shp")).size();
    const size_t hidden = layerGeometries(path("o/hidden.shp")).size();
    EXPECT_EQ(visible + hidden, 6u);
    // No Scale is given, so the symbols stay 2.5 wide on points 1 apart and overlap their
    // neighbours; some have to be hidden.
    EXPECT_GT(hidden, 0u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    struct Case {
        const char* label;
        std::string mission;
        // Text that LastError must contain, so that a refusal for some other reason does not pass.
        const char* named;
    };
    // The refusals cover an output count that fits neither one nor one per source, a hidden output
    // without the required visible one, and a source path that SetUp never creates.
    const std::vector<Case> cases = {
        {"171 with three sources and two visible outputs",
            operatorMission(171, "<Layers><FilePath>in/points</FilePath><FilePath>in/roads</FilePath>"
                                 "<FilePath>in/river</FilePath></Layers>",
                operatorLayers("VisiblePointsDataStore", {"o/a", "o/b"})),
            "ParaOut"},
        {"171 without a visible output",
            operatorMission(171, "<Layers><FilePath>in/points</FilePath></Layers>",
                operatorLayers("InvisiblePointsDataStore", {"o/a"})),
            "VisiblePointsDataStore"},
        {"141 of which no source opens",
            operatorMission(141, "<Layers><FilePath>in/none</FilePath></Layers>", operatorLayers("DstDataStores", {"o/a"})),
            "in/none"},
    };
    for (const Case& c : cases) {
        // Earlier runs and cases share this folder; clearing it makes the check for o/a.shp speak
        // for the current case alone.
        fs::remove_all(path("o"));
        // Taken before the run, to show that a refused mission leaves its sources as they were.
        const auto before = folderSnapshot("in");
        // Without this, the text of an earlier failure could satisfy the search below.
        LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(LastError::text().find(c.named), std::string::npos) << c.label << ": " << LastError::text();
        EXPECT_EQ(folderSnapshot("in"), before) << c.label;
        EXPECT_FALSE(fs::exists(path("o/a.shp"))) << c.label;
        // A refusal must also let go of any store opened before it.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

} // namespace
} // namespace MissionTest
