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
