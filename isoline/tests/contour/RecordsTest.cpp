// The contour records: tree ownership, node copies and the map frame.

#include "support/ContourLayerBuilder.h"

#include <IsolineKernel/contour/MapFrame.h>
#include <IsolineKernel/contour/NeighborTree.h>

namespace VelIsolineTests {
namespace {

// Checks who owns what among the contour records, and the geometry of the map frame. The tree,
// node and record tests build their objects by hand, without a layer, so that lifetimes are plain
// from the scopes: a tree frees its nodes but not the contour lines they point to. The frame tests
// go through a stored layer, since the frame reads its extent from the store.
TEST(NeighborTreeTest, DestroyingFreesEveryNodeOnceAndLeavesTheRecords)
{
    ContourLine a(1, 10.0, false, nullptr), b(2, 20.0, false, nullptr), c(3, 30.0, true, nullptr);
    {
        // The nodes come from new because the tree deletes them. The inner block ends the tree's
        // life before the records are read again.
        auto* root = new NeighborNode();
        auto* na = new NeighborNode();
        auto* nb = new NeighborNode();
        auto* nc = new NeighborNode();
        na->setData(&a);
        nb->setData(&b);
        nc->setData(&c);
        // Both links are set by hand, as addChildren does not set the parent. The chain root, na,
        // nb makes the tree free nodes below the first level too.
        for (auto [parent, child] : {std::pair{root, na}, std::pair{na, nb}, std::pair{root, nc}}) {
            child->setParent(parent);
            parent->addChildren(child);
        }
        NeighborTree tree(root);
        EXPECT_EQ(tree.getRoot()->getChildrenSize(), 2u);
    }
    // Under the sanitizers a double free or a touched record shows here.
    EXPECT_EQ(a.getLineID(), 1);
    EXPECT_EQ(b.getElevation(), 20.0);
    EXPECT_TRUE(c.getFlag());
    NeighborTree empty;
    EXPECT_EQ(empty.getRoot(), nullptr);
}

TEST(NeighborNodeTest, CopySharesChildrenButNotTheChildVector)
{
    // Nodes on the stack can serve as children only as long as a node's destructor leaves its
    // children alone; freeing them is the tree's job.
    NeighborNode parent, child, other, extra;
    parent.addChildren(&child);
    EXPECT_EQ(child.getParent(), nullptr) << "addChildren leaves the child's parent alone";
    parent.addChildren(&other);
    NeighborNode copy(parent);
    ASSERT_EQ(copy.getChildrenSize(), 2u);
    EXPECT_EQ(copy.getChild(0), &child);
    copy.addChildren(&extra);
    EXPECT_EQ(parent.getChildrenSize(), 2u);
    EXPECT_EQ(copy.getChildrenSize(), 3u);
    NeighborNode assigned;
    assigned = parent;
    // Self-assignment has to keep both children; clearing the list before copying it would lose
    // them.
    assigned = assigned;
    EXPECT_EQ(assigned.getChildren(), parent.getChildren());
}

TEST(ContourRecordTest, DefaultsAndOpenRecordFields)
{
    ContourLine line;
    EXPECT_EQ(line.getLineID(), -1);
    EXPECT_EQ(line.getElevation(), -1.0);
    EXPECT_FALSE(line.getFlag());
    EXPECT_EQ(line.getLineString(), nullptr);
    // The arguments are start node, end node, line ID and elevation. The assignment below must
    // carry the two node fields as well as the base record.
    OpenContourLine open(3, 7, 5, 120.0, false, nullptr), copy;
    copy = open;
    EXPECT_EQ(copy.getStartNode(), 3u);
    EXPECT_EQ(copy.getEndNode(), 7u);
    EXPECT_EQ(copy.getLineID(), 5);
}

class MapFrameTest : public ContourLayerTest {};

TEST_F(MapFrameTest, CornersAndLengthsOfTheStoreExtent)
{
    Layer source = layer({}, Geometries::Envelope(2, 1, 12, 6));
    MapFrame frame(source.store);
    const auto corners = frame.getConnerPoints();
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0], Point(2, 1));
    EXPECT_EQ(corners[1], Point(12, 1));
    EXPECT_EQ(corners[2], Point(12, 6));
    EXPECT_EQ(corners[3], Point(2, 6));
    // Sides follow the corners from the lower left: 12 - 2 = 10, then 6 - 1 = 5, then the same
    // again.
    EXPECT_EQ(frame.getFrameLengths(), (std::vector<double>{10, 5, 10, 5}));
}

TEST_F(MapFrameTest, SinglePointExtentGivesFourEqualCornersAndZeroLengths)
{
    Layer source = layer({{{{3, 4}, {3, 4}}, 1.0}}, Geometries::Envelope(3, 4, 3, 4));
    auto* frame = new MapFrame(source.store);
    const auto corners = frame->getConnerPoints();
    for (const Point& corner : corners)
        EXPECT_EQ(corner, Point(3, 4));
    EXPECT_EQ(frame->getFrameLengths(), (std::vector<double>{0, 0, 0, 0}));
    // No delete follows: the test leaves the release of the object to this call.
    frame->destory();
}

} // namespace
} // namespace VelIsolineTests
