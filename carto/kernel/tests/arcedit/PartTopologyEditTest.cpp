/*
 * Checks that part of an arc can be replaced by a drawn line, the operate line, while the other
 * arcs stay as they were. Source lines are added with a layer and a feature id, buildTopo turns
 * them into arcs, and process then applies the operate line set before it. Results are read back
 * by feature rather than by pointer, and getFailure tells why an edit was refused. The cases cover
 * ends inside a segment, at nodes, off the arc and on two different arcs, the choice between two
 * arcs with the same nodes, and reset and copying.
 */
#include <CartoKernel/arcedit/PartTopologyEdit.h>

#include "ArcEditTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ArcEditTest {
namespace {

using Vel::CartoKernel::PartTopologyEdit;

// The coordinates are compared as exact doubles, without a tolerance, so the test inputs are
// chosen to give results that come out exactly.
std::vector<std::pair<double, double> > coordinates(const TopoArc* arc)
{
    std::vector<std::pair<double, double> > out;
    for (const Point& p : arc->getLineString()->getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

typedef std::vector<std::pair<double, double> > Coords;

// The arc's line after the edit, found by the feature it came from.
Coords arcOfFeature(PartTopologyEdit& edit, int layer, int id)
{
    // arcOf gives null unless exactly one arc carries the feature. A lost arc and one split in two
    // therefore both end up as an empty list, which matches none of the expected shapes.
    const TopoArc* arc = arcOf(*edit.getTopology(), layer, id);
    return arc ? coordinates(arc) : Coords{};
}

// The line is released on return, before buildTopo runs, so the edit has to hold its own data by
// then. The same goes for the operate line in setOperate.
void addLine(PartTopologyEdit& edit, const std::vector<XY>& points, int layer, int id)
{
    LinePtr line(makeLine(points));
    edit.addSrsGeometry(line.get(), layer, id);
}

void setOperate(PartTopologyEdit& edit, const std::vector<XY>& points)
{
    LinePtr line(makeLine(points));
    edit.setOperateLine(line.get());
}

TEST(PartTopologyEditTest, OneArcIsReshapedAlongTheOperateLine)
{
    const Coords unchanged{{0, 0}, {10, 0}};
    // The expected shape is that of feature 1, and snap goes to setDisEpsilon. With snap 0 a start
    // at (3, 0.5) is refused, as 0.5 exceeds the fuzzy tolerance of 1e-6. With snap 1 it is
    // accepted: its foot (3, 0) is put into the arc first and the drawn point (3, 0.5) follows.
    struct Case {
        const char* what;
        std::vector<XY> operate;
        double snap;
        Coords expected;
        std::string failure;
    } cases[] = {
        {"both ends inside one segment", {{3, 0}, {5, 2}, {7, 0}}, 0,
         {{0, 0}, {3, 0}, {5, 2}, {7, 0}, {10, 0}}, ""},
        {"drawn against the arc", {{7, 0}, {5, 2}, {3, 0}}, 0,
         {{0, 0}, {3, 0}, {5, 2}, {7, 0}, {10, 0}}, ""},
        {"both ends equally far along the segment", {{5, 0}, {5, 2}, {5, 0}}, 0, unchanged, ""},
        {"from the start node to the segment", {{0, 0}, {2, 3}, {5, 0}}, 0, {{0, 0}, {2, 3}, {5, 0}, {10, 0}}, ""},
        {"from the segment to the end node", {{5, 0}, {8, 3}, {10, 0}}, 0, {{0, 0}, {5, 0}, {8, 3}, {10, 0}}, ""},
        {"start off the arc beyond the fuzzy tolerance", {{3, 0.5}, {5, 2}, {7, 0}}, 0, unchanged,
         "sHitInfos empty!\n"},
        {"start off the arc within the snapping distance", {{3, 0.5}, {5, 2}, {7, 0}}, 1,
         {{0, 0}, {3, 0}, {3, 0.5}, {5, 2}, {7, 0}, {10, 0}}, ""},
        {"ends on different arcs", {{5, 0}, {5, 5}}, 0, unchanged, "error--首尾点贴边不同!\n"},
    };
    for (const Case& c : cases) {
        PartTopologyEdit edit;
        edit.setFuzzyTolerance(1e-6);
        edit.setDisEpsilon(c.snap);
        addLine(edit, {{0, 0}, {10, 0}}, 1, 1);
        // The second line lies 5 away, beyond every snap distance used, and gives the operate line
        // from (5, 0) to (5, 5) another arc to end on.
        addLine(edit, {{0, 5}, {10, 5}}, 1, 2);
        edit.buildTopo();
        // Without an operate line process() must leave the arc alone, and the second call below
        // must still work and report only its own failure.
        edit.process();
        EXPECT_EQ(arcOfFeature(edit, 1, 1), unchanged) << "no operate line: " << c.what;
        setOperate(edit, c.operate);
        testing::internal::CaptureStdout();
        edit.process();
        // Failures are left for the caller's log; nothing is printed.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        EXPECT_EQ(arcOfFeature(edit, 1, 1), c.expected) << c.what;
        EXPECT_EQ(arcOfFeature(edit, 1, 2), (Coords{{0, 5}, {10, 5}})) << c.what;
        EXPECT_EQ(edit.getFailure(), c.failure) << c.what;
    }
}

TEST(PartTopologyEditTest, NodeToNodePicksTheArcWithCommonFeaturesOrTheClosestShape)
{
    // Both arcs join the same two nodes, so the end points cannot decide. In the first round the
    // shape does: at x = 5 the drawn line is at -1, 1 away from the straight arc and 6 from the
    // peaked one. In the second round the common pair on the peaked arc outweighs that distance.
    for (bool common : {false, true}) {
        PartTopologyEdit edit;
        edit.setFuzzyTolerance(1e-6);
        addLine(edit, {{0, 0}, {10, 0}}, 1, 1);
        addLine(edit, {{0, 0}, {5, 5}, {10, 0}}, 1, 2);
        // Spurs keep both nodes from being pseudo nodes that join the arcs.
        addLine(edit, {{-5, 0}, {0, 0}}, 1, 3);
        addLine(edit, {{10, 0}, {15, 0}}, 1, 4);
        edit.buildTopo();
        TopoArc* straight = arcOf(*edit.getTopology(), 1, 1);
        TopoArc* peaked = arcOf(*edit.getTopology(), 1, 2);
        ASSERT_NE(straight, nullptr);
        ASSERT_NE(peaked, nullptr);
        // Both lists are emptied so that nothing the build may have entered there influences the
        // choice; the pair set next is then the only difference.
        straight->getCommonFIDs().clear();
        peaked->getCommonFIDs().clear();
        if (common)
            setCommon(peaked, {{1, 7}});
        // Drawn from the far node: the replaced arc keeps its direction.
        setOperate(edit, {{10, 0}, {5, -1}, {0, 0}});
        edit.process();
        EXPECT_EQ(edit.getFailure(), "");
        const Coords reshaped{{0, 0}, {5, -1}, {10, 0}};
        EXPECT_EQ(arcOfFeature(edit, 1, common ? 2 : 1), reshaped) << common;
        EXPECT_EQ(arcOfFeature(edit, 1, common ? 1 : 2), common ? (Coords{{0, 0}, {10, 0}})
                                                                 : (Coords{{0, 0}, {5, 5}, {10, 0}}))
            << common;
        expectConsistent(*edit.getTopology());
    }
}

TEST(PartTopologyEditTest, ResetStartsAgainWithNewSourcesAndCopiesAreIndependent)
{
    PartTopologyEdit edit;
    addLine(edit, {{0, 0}, {10, 0}}, 1, 1);
    edit.buildTopo();
    // Reset has to drop the sources as well as the arcs. If the first line survived, the build
    // below would give two arcs instead of the single one of layer 7, feature 9.
    edit.reset();
    EXPECT_EQ(edit.getTopology()->getTopoArcsSize(), 0u);
    addLine(edit, {{0, 0}, {0, 10}}, 7, 9);
    setOperate(edit, {{0, 3}, {2, 5}, {0, 7}});
    // The copy is taken after the source and the operate line are set but before the build. It
    // must carry both over, since it is built and processed below without being given anything
    // more.
    PartTopologyEdit copy(edit);
    edit.buildTopo();
    ASSERT_EQ(liveArcs(*edit.getTopology()).size(), 1u);
    EXPECT_EQ(entity(liveArcs(*edit.getTopology()).front()), std::make_pair(7, 9));

    EXPECT_EQ(copy.getTopology()->getTopoArcsSize(), 0u) << "a copy starts unbuilt";
    copy.buildTopo();
    copy.process();
    EXPECT_EQ(arcOfFeature(copy, 7, 9), (Coords{{0, 0}, {0, 3}, {2, 5}, {0, 7}, {0, 10}}));
    // Only the copy was processed, so the original keeping its straight arc shows that the two do
    // not share a topology.
    EXPECT_EQ(arcOfFeature(edit, 7, 9), (Coords{{0, 0}, {0, 10}}));

    PartTopologyEdit* made = PartTopologyEdit::create();
    // destroy takes the pointer by reference and sets it to null, which is what the next line
    // checks.
    PartTopologyEdit::destroy(made);
    EXPECT_EQ(made, nullptr);
}

} // namespace
} // namespace ArcEditTest
