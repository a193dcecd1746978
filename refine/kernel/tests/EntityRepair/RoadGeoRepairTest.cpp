// The road repair: hooks cut off dangling road ends (in the input's
// direction, junction ends untouched), then the trimmed ends linked.

#include <RefineKernel/EntityRepair/RoadGeoRepair.h>

#include "EntityRepairTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RepairTest {
namespace RoadRepairTesting {
namespace {

// Vertices are compared position by position, so a reversed line does not match. The tests rely on
// this to notice a road that was turned round.
bool roadSamePathInOrder(const Path& expected, const Path& actual)
{
    if (expected.size() != actual.size())
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::fabs(expected[i].first - actual[i].first) > 1e-9 ||
            std::fabs(expected[i].second - actual[i].second) > 1e-9)
            return false;
    return true;
}

// The arc with exactly this path, in its own direction.
const Algorithm::TopoArc* roadArcWithPath(Algorithm::Topology& topology, const Path& path)
{
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        if (roadSamePathInOrder(path, pathOf(arc)))
            return arc;
    return nullptr;
}

// Equal before and after paths mark a case in which the arc must be left alone; the test then also
// checks that it is the same object.
struct RoadTrimCase {
    std::string name;
    std::vector<Path> lines;
    // The arc under test, as built, and what it must become.
    Path before;
    Path after;
};

// A cut needs a dangling end, a short first segment and a bend, and most cases take away one of
// these. The cut hooks measure about 4.5 and 5.1, under the limit of 15. The one from (10, 17)
// measures about 19.7 and stays, though it bends as sharply; the straight first segment of 5 is
// short enough but does not bend.
TEST(RoadGeoRepairTest, HooksAreCutOnlyAtDanglingEndsThatBendAway)
{
    const std::vector<RoadTrimCase> cases = {
        {"a two-vertex arc", {{{0, 0}, {100, 0}}}, {{0, 0}, {100, 0}}, {{0, 0}, {100, 0}}},
        {"a hook at the start is cut, the line keeps its direction",
         {{{2, 4}, {0, 0}, {50, 0}, {100, 0}}},
         {{2, 4}, {0, 0}, {50, 0}, {100, 0}},
         {{0, 0}, {50, 0}, {100, 0}}},
        {"a hook longer than 15 stays, the far end's hook is cut",
         {{{10, 17}, {0, 0}, {100, 0}, {150, 0}, {151, 5}}},
         {{10, 17}, {0, 0}, {100, 0}, {150, 0}, {151, 5}},
         {{10, 17}, {0, 0}, {100, 0}, {150, 0}}},
        {"a hook ending at a junction",
         {{{2, 4}, {0, 0}, {50, 0}, {100, 0}}, {{2, 4}, {2, 40}}, {{2, 4}, {40, 40}}},
         {{2, 4}, {0, 0}, {50, 0}, {100, 0}},
         {{2, 4}, {0, 0}, {50, 0}, {100, 0}}},
        {"a straight end with a short first segment",
         {{{0, 0}, {5, 0}, {100, 0}}},
         {{0, 0}, {5, 0}, {100, 0}},
         {{0, 0}, {5, 0}, {100, 0}}},
    };
    for (const RoadTrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        for (const Path& line : c.lines)
            scene.line(line);
        Algorithm::Topology* topology = scene.build();
        // The lookup has to come before the trim, as a cut arc no longer has this path.
        const Algorithm::TopoArc* arc = roadArcWithPath(*topology, c.before);
        ASSERT_NE(arc, nullptr);
        const bool unchanged = roadSamePathInOrder(c.before, c.after);
        RoadGeoRepair* repair = RoadGeoRepair::create();
        repair->setTopology(topology);
        repair->trimRoad();
        const Algorithm::TopoArc* result = roadArcWithPath(*topology, c.after);
        EXPECT_NE(result, nullptr);
        // An arc with nothing to cut is not rebuilt.
        if (unchanged) {
            EXPECT_EQ(result, arc);
        }
        // A cut hook must vanish and not stay behind as an arc of its own, so there are as many
        // arcs as input lines.
        EXPECT_EQ(topology->getTopoArcsSize(), c.lines.size());
        EXPECT_TRUE(consistent(*topology));
        RoadGeoRepair::destroy(repair);
    }
}

TEST(RoadGeoRepairTest, TurnParametersHaveTheirDefaultsAndAreCopied)
{
    RoadGeoRepair repair;
    // The default turn angle is about 1.048 radians, or 60 degrees.
    EXPECT_NEAR(repair.getTurnAngleEpsilon(), M_PI / 2 * 0.667, 1e-12);
    EXPECT_DOUBLE_EQ(repair.getTurnLengthEpsilon(), 15);
    EXPECT_DOUBLE_EQ(repair.getTurnLengthRatioEpsilon(), 0.333333334);
    repair.setTurnAngleEpsilon(0.5);
    repair.setTurnLengthEpsilon(7);
    repair.setTurnLengthRatioEpsilon(0.25);
    repair.setConnectDisEpsilon(3);
    RoadGeoRepair copy;
    // Assignment to an object that already holds the defaults must overwrite them; the connect
    // distance has to come across along with the three turn values.
    copy = repair;
    EXPECT_DOUBLE_EQ(copy.getTurnAngleEpsilon(), 0.5);
    EXPECT_DOUBLE_EQ(copy.getTurnLengthEpsilon(), 7);
    EXPECT_DOUBLE_EQ(copy.getTurnLengthRatioEpsilon(), 0.25);
    EXPECT_DOUBLE_EQ(copy.getConnectDisEpsilon(), 3);
}

TEST(RoadGeoRepairTest, HookMeasuresFollowTheLine)
{
    Geometries::LineString* line =
        Geometries::GeometryFactory::createLineString(pointsOf({{2, 4}, {0, 0}, {50, 0}, {100, 0}}));
    // The second argument counts segments from the start: 0 gives nothing and 1 the hook alone. A
    // negative count means the whole line, the same as all 3 segments.
    EXPECT_DOUBLE_EQ(leadingLength(line, 0), 0);
    EXPECT_NEAR(leadingLength(line, 1), std::sqrt(20.0), 1e-12);
    EXPECT_NEAR(leadingLength(line, -1), std::sqrt(20.0) + 100, 1e-12);
    EXPECT_NEAR(leadingLength(line, 3), std::sqrt(20.0) + 100, 1e-12);
    int d = -1;
    // The result is 3 when the first segment passes both limits: about 4.47 is under 15 and only
    // some 4 percent of the 104.47 in total. Then d becomes 1, the index of the vertex (0, 0) at
    // which the hook ends.
    EXPECT_EQ(checkEndHook(line, line->getLength(), d, 15, 0.333333334), 3);
    EXPECT_EQ(d, 1);
    // The same hook against a tighter length limit is too long to cut.
    d = -1;
    // The share of the line still passes but 4.47 exceeds 4, which gives 2 and leaves d as it was.
    EXPECT_EQ(checkEndHook(line, line->getLength(), d, 4, 0.333333334), 2);
    EXPECT_EQ(d, -1);
    // The pointer is reused for the next line, so this one has to be released first.
    Geometries::GeometryFactory::destoryGeometry(line);

    // A first segment longer than a third of the line is no hook.
    line = Geometries::GeometryFactory::createLineString(pointsOf({{0, 0}, {50, 0}, {60, 5}}));
    // The first segment is 50 of about 61.2. It also breaks the length limit of 15, yet the answer
    // is 1, so the failed share takes precedence over the failed length.
    EXPECT_EQ(checkEndHook(line, line->getLength(), d, 15, 0.333333334), 1);
    Geometries::GeometryFactory::destoryGeometry(line);
}

// The link depends on the trim coming first: the hook tips at (-2, 4) and (5, 4) are 7 apart,
// beyond the connect distance of 5, while the trimmed ends at (0, 0) and (3, 0) are only 3 apart.
TEST(RoadGeoRepairTest, TrimmedEndsFacingAcrossAGapAreLinked)
{
    LineScene scene;
    scene.line({{-100, 0}, {-90, 0}, {0, 0}, {-2, 4}});
    scene.line({{200, 0}, {150, 0}, {3, 0}, {5, 4}});
    Algorithm::Topology* topology = scene.build();
    RoadGeoRepair* repair = RoadGeoRepair::create();
    repair->setTopology(topology);
    repair->setConnectDisEpsilon(5);
    repair->setCollinearLineDisEpsilon(1);
    repair->processRoad();
    EXPECT_TRUE(samePaths({{{0, 0}, {3, 0}}}, repair->getInsertArcs()));
    // The outer ends at (-100, 0) and (200, 0) are the two left dangling once the gap is closed.
    EXPECT_EQ(danglingNodes(*topology), 2u);
    EXPECT_TRUE(consistent(*topology));
    RoadGeoRepair::destroy(repair);
}

} // namespace
} // namespace RoadRepairTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel
