// Missions 101, 111, 119 and 154: the values their plans hand over (the
// sample lengths scaled only with a Scale and when above 0, exact radians,
// the symbol sizes left to the operator with the scale), where the sample
// mission finds its layers in each form, then runs on small layers whose
// outcome is the operator's own.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <Geometries/Point.h>
#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Parameter and ParaOut are written even when their text is empty, so these missions hold an empty
// element, not an absent one. The pieces are pasted in without escaping and must already be
// well-formed XML; paraIn holds whatever stands beside Parameter, such as Layers or a bare
// FilePath.
std::string symbolMission(int id, const std::string& paraIn, const std::string& settings, const std::string& paraOut)
{
    return "<Mission id=\"" + std::to_string(id) + "\" note=\"任务" + std::to_string(id) + "\"><ParaIn>" + paraIn
        + "<Parameter>" + settings + "</Parameter></ParaIn><ParaOut>" + paraOut + "</ParaOut></Mission>";
}

class SymbolPrepMissions : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        // The runs below write their source layers under in, so the folder is made before the test
        // body starts.
        fs::create_directories(path("in"));
    }

    // The single real the setter is planned with; NaN when it is not
    // planned exactly once.
    double plannedReal(const CallPlan& planned, const char* setter)
    {
        const auto values = plannedCallValues(planned, setter);
        // NaN equals no number, itself included, so EXPECT_DOUBLE_EQ fails for a setter planned
        // twice or not at all, and front() is not read from an empty vector. A value planned with
        // a type other than double makes std::get throw, which fails the test as well.
        return values.size() == 1 ? std::get<double>(values.front()) : std::nan("");
    }
};

TEST_F(SymbolPrepMissions, LengthsAndAnglesReachTheOperatorsInTheirUnits)
{
    struct Case {
        const char* what;
        int id;
        std::string paraIn;
        std::string settings;
        std::string paraOut;
        const char* setter;
        double expected;
    };
    const std::string lines = "<Layers note=\"SrsDataStore\"><FilePath>in/l</FilePath></Layers>";
    const std::string samples = "<Layers note=\"DstDataStores\"><FilePath>o/s</FilePath></Layers>";
    const std::string polygons = "<Layers><FilePath>in/p</FilePath></Layers>";
    const double pi = std::acos(-1.0);
    // A scaled length is multiplied by Scale / 1000: 5 at 10000 becomes 5 * 10 = 50, while the
    // negative offset stays -2. For 111 the width stays 3 beside a scale of 25000; scaled in the
    // plan it would be 75. A missing SymbolWidth or Angle still plans its setter once, with 0.
    const Case cases[] = {
        {"a spacing by the scale", 154, lines, "<Scale>10000</Scale><SampleDistance>5</SampleDistance>", samples,
            "setSampleDistance", 50},
        {"an offset to the left as written", 154, lines, "<Scale>10000</Scale><OffsetDistance>-2</OffsetDistance>",
            samples, "setOffsetDistance", -2},
        {"a spacing without a scale as written", 154, lines, "<SampleDistance>5</SampleDistance>", samples,
            "setSampleDistance", 5},
        {"no symbol width is 0", 154, lines, "<Scale>10000</Scale>", samples, "setSymbolWidth", 0},
        {"degrees in exact radians", 119, "<FilePath>in/l</FilePath>", "<Angle>90</Angle>",
            "<FilePath>o/p</FilePath>", "setAngle", pi / 2},
        {"no angle is 0", 119, "<FilePath>in/l</FilePath>", "", "<FilePath>o/p</FilePath>", "setAngle", 0},
        {"the scale handed over", 111, polygons, "<Scale>25000</Scale><SymbolWidth>3</SymbolWidth>",
            "<Layers note=\"DstDataStores\"><FilePath>o/p</FilePath></Layers>", "setScale", 25000},
        {"symbol sizes left to the operator", 111, polygons, "<Scale>25000</Scale><SymbolWidth>3</SymbolWidth>",
            "<Layers note=\"DstDataStores\"><FilePath>o/p</FilePath></Layers>", "setSymbolWidth", 3},
        {"a distance as written", 101, "<PointFilePath>in/p</PointFilePath><RefFilePath>in/l</RefFilePath>",
            "<Distance>7.5</Distance>", "<FilePath>o/p</FilePath>", "setDistance", 7.5},
    };
    for (const Case& c : cases) {
        CallPlan planned;
        // An unplanned mission ends the whole test here, since the plan would give the next check
        // nothing to read.
        ASSERT_TRUE(plan(c.id, symbolMission(c.id, c.paraIn, c.settings, c.paraOut), planned))
            << c.what << ": " << LastError::text();
        // EXPECT_DOUBLE_EQ allows four units in the last place, so an angle converted with a pi
        // cut to 3.14159 would not pass for pi / 2.
        EXPECT_DOUBLE_EQ(plannedReal(planned, c.setter), c.expected) << c.what;
    }
    // Without Distance the operator keeps its own distance of 0.
    CallPlan planned;
    ASSERT_TRUE(plan(101, symbolMission(101, "<PointFilePath>in/p</PointFilePath><RefFilePath>in/l</RefFilePath>", "",
                              "<FilePath>o/p</FilePath>"),
        planned));
    // The check is for no call at all, not for a call with 0, which is what 119 plans when its
    // Angle is missing.
    EXPECT_TRUE(plannedCallValues(planned, "setDistance").empty());
}

TEST_F(SymbolPrepMissions, TheSampleMissionFindsItsLayersInEitherForm)
{
    // A FilePath directly under ParaIn makes the single-layer form, whatever
    // Layers elements the mission also holds.
    CallPlan planned;
    ASSERT_TRUE(plan(154,
        symbolMission(154,
            "<Layers note=\"SrsDataStore\"><FilePath>in/a</FilePath></Layers><FilePath>in/l</FilePath>", "",
            "<Layers note=\"DstDataStores\"><FilePath>o/a</FilePath></Layers><FilePath>o/l</FilePath>"),
        planned))
        << LastError::text();
    ASSERT_EQ(planned.layers("line").size(), 1u);
    // Both sides of the mission hold the two forms at once. That in/l and o/l come out alone shows
    // the Layers entries are passed over, not added to them.
    EXPECT_STREQ(planned.layers("line").front().element->value(), "in/l");
    ASSERT_EQ(planned.outputs.size(), 1u);
    EXPECT_STREQ(planned.outputs.front().element->value(), "o/l");
    // The outputs of this mission hold samples, which the run further down reads back as points;
    // their layer is planned with type 1.
    EXPECT_EQ(planned.outputs.front().geometryType, 1);

    // The output position runs on over every ParaOut child, other notes too.
    ASSERT_TRUE(plan(154,
        symbolMission(154,
            "<Layers note=\"SrsDataStore\"><FilePath>in/a</FilePath><FilePath>in/b</FilePath>"
            "<FilePath sql=\"CLASS = 'x'\">in/c</FilePath></Layers>",
            "",
            "<Layers note=\"Other\"><FilePath>o/x</FilePath><FilePath>o/y</FilePath></Layers>"
            "<Layers note=\"DstDataStores\"><FilePath>o/c</FilePath></Layers>"),
        planned))
        << LastError::text();
    // planned still held the first mission's output when it was passed in again, so a size of 1
    // also needs plan to replace the old outputs instead of adding to them.
    ASSERT_EQ(planned.outputs.size(), 1u);
    // o/x takes position 0 and o/y position 1 although their note is not an output role, so o/c
    // gets 2. That pairs it with the third input, in/c, and not with the first.
    EXPECT_EQ(planned.outputs.front().templateIndex, 2u);
    // The sql attribute belongs to its own FilePath: the third line layer carries the selection,
    // and a layer without the attribute has an empty one.
    EXPECT_EQ(planned.layers("line")[2].selection, "CLASS = 'x'");
    EXPECT_TRUE(planned.layers("line")[0].selection.empty());
}

TEST_F(SymbolPrepMissions, PointsArePushedOffTheReferenceLines)
{
    // The road runs from (0, 0) to (10, 0). The first point lies 1 above it, inside the Distance
    // of 4, and is pushed out to y = 4; the second lies 20 above and stays where it is.
    makeLayer("in/p.shp", "p", {{5, 1, "near"}, {5, 20, "far"}});
    makeLayer("in/l.shp", "l", {{0, 0, "road", "", 0, {{10, 0}}}});
    ASSERT_TRUE(run(symbolMission(101, "<PointFilePath>in/p</PointFilePath><RefFilePath>in/l</RefFilePath>",
                        "<Distance>4</Distance>", "<FilePath>o/p</FilePath>"),
        dir_))
        << LastError::text();
    const std::vector<MissionGeometry> points = layerGeometries(path("o/p.shp"));
    ASSERT_EQ(points.size(), 2u);
    // The two pointers borrow from points, which must stay alive and unchanged while they are
    // used. Reading them by index relies on the output keeping the order of the input, which the
    // class names confirm below.
    const auto* near = dynamic_cast<const Vel::Geometries::Point*>(points[0].get());
    const auto* far = dynamic_cast<const Vel::Geometries::Point*>(points[1].get());
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    EXPECT_NEAR(near->getY(), 4, 1e-6);
    EXPECT_NEAR(far->getY(), 20, 1e-9);
    EXPECT_EQ(features(path("o/p.shp")), (std::vector<std::string>{"near", "far"}));

    // A point layer without reference lines is refused, and the reason has to name the missing
    // element so that the mission can be corrected.
    EXPECT_FALSE(run(symbolMission(101, "<PointFilePath>in/p</PointFilePath>", "", "<FilePath>o/q</FilePath>"), dir_));
    EXPECT_NE(LastError::text().find("RefFilePath"), std::string::npos) << LastError::text();
    EXPECT_FALSE(exists(path("o/q.shp")));
    // The count is read after one run that succeeded and one that failed, so it covers the release
    // of stores on both ways out.
    EXPECT_EQ(Vel::TaskRunner::OperatorMission::OperatorStores::heldCount(), 0);
}

TEST_F(SymbolPrepMissions, SamplesFollowTheSelectedLines)
{
    // The lines lie 50 apart, so the y of a sample tells which line it came from: 0 for the
    // selected one, 50 for the other.
    makeLayer("in/l.shp", "l", {{0, 0, "keep", "", 0, {{100, 0}}}, {0, 50, "drop", "", 0, {{100, 50}}}});
    ASSERT_TRUE(run(symbolMission(154,
                        "<Layers note=\"SrsDataStore\"><FilePath sql=\"CLASS = 'keep'\">in/l</FilePath></Layers>",
                        "<SampleDistance>25</SampleDistance><DistanceEpsilon>1</DistanceEpsilon>",
                        "<Layers note=\"DstDataStores\"><FilePath>o/s</FilePath></Layers>"),
        dir_))
        << LastError::text();
    const std::vector<MissionGeometry> samples = layerGeometries(path("o/s.shp"));
    // The loop below would pass without checking anything on an empty layer, so samples must exist
    // first.
    ASSERT_FALSE(samples.empty());
    for (const MissionGeometry& sample : samples) {
        const auto* point = dynamic_cast<const Vel::Geometries::Point*>(sample.get());
        ASSERT_NE(point, nullptr);
        EXPECT_NEAR(point->getY(), 0, 1e-6);
    }
    // Without an output the mission fails naming ParaOut, nothing made.
    EXPECT_FALSE(run(symbolMission(154, "<FilePath>in/l</FilePath>", "<SampleDistance>25</SampleDistance>", ""), dir_));
    EXPECT_NE(LastError::text().find("ParaOut"), std::string::npos) << LastError::text();
    EXPECT_EQ(Vel::TaskRunner::OperatorMission::OperatorStores::heldCount(), 0);
}

TEST_F(SymbolPrepMissions, ASymbolRunThatFailsFailsTheMissionAndLeavesNoOutput)
{
    // The failing and the succeeding run share this polygon, a square of side 100, and differ in
    // the symbol sizes and the outputs they name.
    makeLayer("in/p.shp", "p", {{0, 0, "a", "", 100}});
    // No symbol size makes a grid step of 0, which the operator refuses.
    EXPECT_FALSE(run(symbolMission(111, "<Layers><FilePath>in/p</FilePath></Layers>", "<Scale>1000</Scale>",
                         "<Layers note=\"PointDstDataStores\"><FilePath>o/pt</FilePath></Layers>"),
        dir_));
    EXPECT_FALSE(LastError::text().empty());
    // This has to be checked before the next run, which makes the same o/pt and would hide a layer
    // left behind by the failure.
    EXPECT_FALSE(exists(path("o/pt.shp")));
    ASSERT_TRUE(run(symbolMission(111, "<Layers><FilePath>in/p</FilePath></Layers>",
                        "<Scale>1000</Scale><SymbolWidth>5</SymbolWidth><SymbolHeight>5</SymbolHeight>"
                        "<SeparationWidth>5</SeparationWidth><SeparationHeight>5</SeparationHeight>",
                        "<Layers note=\"DstDataStores\"><FilePath>o/pg</FilePath></Layers>"
                        "<Layers note=\"PointDstDataStores\"><FilePath>o/pt</FilePath></Layers>"),
        dir_))
        << LastError::text();
    // With these sizes the symbols arrive in the point output, and the polygon output beside it
    // has no features.
    EXPECT_FALSE(features(path("o/pt.shp")).empty());
    EXPECT_TRUE(features(path("o/pg.shp")).empty());
    EXPECT_EQ(Vel::TaskRunner::OperatorMission::OperatorStores::heldCount(), 0);
}

TEST_F(SymbolPrepMissions, PolesStandAtJunctionsWithTheirDirections)
{
    // The three lines share one node: a ends at (50, 0), and b and c start there. Their other
    // ends, (0, 0), (100, 0) and (50, 50), touch nothing.
    makeLayer("in/l.shp", "l",
        {{0, 0, "a", "", 0, {{50, 0}}}, {50, 0, "b", "", 0, {{100, 0}}}, {50, 0, "c", "", 0, {{50, 50}}}});
    ASSERT_TRUE(run(symbolMission(119, "<FilePath>in/l</FilePath>", "<Angle>30</Angle><DstField>AUX</DstField>",
                        "<FilePath>o/poles</FilePath>"),
        dir_))
        << LastError::text();
    const std::vector<MissionGeometry> poles = layerGeometries(path("o/poles.shp"));
    // One pole is expected for each line at the junction, so three points fall on the same place.
    // A pole at a free end would raise the count or fail the position check below.
    ASSERT_EQ(poles.size(), 3u);
    for (const MissionGeometry& pole : poles) {
        const auto* point = dynamic_cast<const Vel::Geometries::Point*>(pole.get());
        ASSERT_NE(point, nullptr);
        EXPECT_NEAR(point->getX(), 50, 1e-6);
        EXPECT_NEAR(point->getY(), 0, 1e-6);
    }
    EXPECT_EQ(Vel::TaskRunner::OperatorMission::OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
