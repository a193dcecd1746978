#include "index/NodePointTable.h"

#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using Vel::Algorithm::NodePointTable;
using Vel::Algorithm::TopoNode;
using Vel::Geometries::Point;

namespace {

std::unique_ptr<TopoNode> nodeAt(double x, double y)
{
    return std::unique_ptr<TopoNode>(new TopoNode(Point(x, y), -1));
}

} // namespace

TEST(NodePointTable, FindsNodesByTheExactCoordinatesOfTheirPointsThroughGrowth)
{
    NodePointTable table;
    std::vector<std::unique_ptr<TopoNode>> nodes;
    for (int i = 0; i < 3000; ++i)
        nodes.push_back(nodeAt(i % 60, i / 60));
    for (const auto& node : nodes)
        EXPECT_TRUE(table.insert(node.get()));
    EXPECT_EQ(table.size(), 3000u);
    for (int i = 0; i < 3000; ++i)
        EXPECT_EQ(table.find(i % 60, i / 60), nodes[i].get());
    // A second node at a point is refused: the first stays the answer.
    const auto twin = nodeAt(1, 0);
    EXPECT_FALSE(table.insert(twin.get()));
    EXPECT_EQ(table.find(1, 0), nodes[1].get());
    // A near point is another point; -0 and 0 are one coordinate.
    EXPECT_EQ(table.find(1 + 1e-12, 0), nullptr);
    EXPECT_EQ(table.find(-0.0, -0.0), nodes[0].get());
    table.clear();
    EXPECT_EQ(table.find(1, 0), nullptr);
    EXPECT_EQ(table.size(), 0u);
}

TEST(NodePointTable, NodesAtPointsThatAreNotFiniteAreNotStored)
{
    NodePointTable table;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto notANumber = nodeAt(nan, 0);
    const auto infinite = nodeAt(0, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(table.insert(notANumber.get()));
    EXPECT_FALSE(table.insert(infinite.get()));
    EXPECT_FALSE(table.insert(nullptr));
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(nan, 0), nullptr);
}

TEST(NodePointTable, ErasedNodesAreForgottenAndEveryOtherIsStillFound)
{
    // Tables three quarters full (3,000 nodes in 4,096 slots), so that
    // erasures fall inside long probe runs, some wrapping round the end of
    // the slots: the entries after an erased one must still be found.
    struct Case {
        int step;   // erase every step-th node ...
        int offset; // ... starting at this one
    };
    const Case cases[] = {{1, 0}, {2, 1}, {3, 0}, {7, 3}, {50, 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " offset " << c.offset);
        NodePointTable table;
        std::vector<std::unique_ptr<TopoNode>> nodes;
        for (int i = 0; i < 3000; ++i) {
            nodes.push_back(nodeAt(i % 60, i / 60));
            ASSERT_TRUE(table.insert(nodes.back().get()));
        }
        std::vector<bool> erased(nodes.size(), false);
        std::size_t left = nodes.size();
        // From the back, so that the order differs from the insertion's.
        for (int i = 2999; i >= 0; --i) {
            if (i % c.step != c.offset % c.step)
                continue;
            ASSERT_TRUE(table.erase(nodes[i].get()));
            EXPECT_FALSE(table.erase(nodes[i].get()));
            erased[i] = true;
            --left;
        }
        EXPECT_EQ(table.size(), left);
        for (int i = 0; i < 3000; ++i)
            EXPECT_EQ(table.find(i % 60, i / 60), erased[i] ? nullptr : nodes[i].get());
        // An erased point takes a node again, and a node still stored keeps
        // its point.
        for (int i = 0; i < 3000; ++i)
            EXPECT_EQ(table.insert(nodes[i].get()), erased[i]);
        EXPECT_EQ(table.size(), nodes.size());
        for (int i = 0; i < 3000; ++i)
            EXPECT_EQ(table.find(i % 60, i / 60), nodes[i].get());
    }
}

TEST(NodePointTable, RunsLongerThanTheDistanceASlotHoldsAreFoundAndErasedAlike)
{
    // A slot holds its entry's distance from home up to 254 and marks any
    // farther one: 400 points of one home in a table of 1,024 slots make a
    // run past that, whose far entries must still be found, and moved back
    // right when entries before them go. Erased from the front, the middle
    // and the back of the run.
    const std::size_t kSlots = 1024;
    std::vector<Point> points;
    for (int i = 0; points.size() < 400; ++i) {
        const double x = i;
        const double y = 0.5;
        if ((Vel::Algorithm::ExactPointTable::hash(x, y) & (kSlots - 1)) == 17)
            points.push_back(Point(x, y));
    }
    struct Case {
        int first; // erase the nodes from this one ...
        int last;  // ... to this one
    };
    const Case cases[] = {{0, 0}, {0, 149}, {200, 260}, {254, 256}, {399, 399}, {100, 399}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "erased " << c.first << " to " << c.last);
        NodePointTable table;
        table.reserve(700);
        std::vector<std::unique_ptr<TopoNode>> nodes;
        // A few nodes of other homes in between, which the run passes.
        for (int i = 0; i < 300; ++i) {
            nodes.push_back(nodeAt(i, 1000.25));
            ASSERT_TRUE(table.insert(nodes.back().get()));
        }
        for (const Point& p : points) {
            nodes.push_back(nodeAt(p.getX(), p.getY()));
            ASSERT_TRUE(table.insert(nodes.back().get()));
        }
        for (int i = c.first; i <= c.last; ++i)
            ASSERT_TRUE(table.erase(nodes[300 + i].get()));
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(table.find(i, 1000.25), nodes[i].get());
        for (int i = 0; i < 400; ++i) {
            const bool erased = i >= c.first && i <= c.last;
            EXPECT_EQ(table.find(points[i].getX(), points[i].getY()), erased ? nullptr : nodes[300 + i].get()) << i;
        }
        // The others go too, from the back: the table ends empty.
        for (int i = 399; i >= 0; --i)
            EXPECT_EQ(table.erase(nodes[300 + i].get()), i < c.first || i > c.last) << i;
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(table.erase(nodes[i].get()));
        EXPECT_EQ(table.size(), 0u);
        EXPECT_EQ(table.find(points[0].getX(), points[0].getY()), nullptr);
    }
}
