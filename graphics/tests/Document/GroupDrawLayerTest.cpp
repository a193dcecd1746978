/*
 * Checks a layer made of sub-layers: editing their list, querying and moving objects across them,
 * cloning and drawing. The group holds no objects of its own; queries join the answers of the
 * sub-layers in order, and stacking moves act inside each sub-layer separately. Sub-layer 0 is
 * drawn on top. The tests tell sub-layers apart by their object counts and ids.
 */
#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

using namespace DocumentCheck;

namespace {

class GroupDrawLayerTest : public DocumentFixture {};

// A sub-layer holding squares with the given ids, 10 apart along x.
DrawLayer* groupSubLayer(std::initializer_list<int> objectIds)
{
    DrawLayer* layer = DrawLayerFactory::createDrawLayer();
    for (int id : objectIds)
        layer->add(square(10.0 * id, 0, 5, PaintCheck::kGreen, id), true, true);
    return layer;
}

GroupPtr groupOfThree()
{
    // The sub-layers hold 2, 1 and 3 objects with ids 1 to 6, so ids stay unique across the group
    // and squares of different sub-layers do not overlap.
    GroupPtr group(DrawLayerFactory::createGroupDrawLayer());
    group->addLayer(groupSubLayer({1, 2}), true);
    group->addLayer(groupSubLayer({3}), true);
    group->addLayer(groupSubLayer({4, 5, 6}), true);
    return group;
}

TEST_F(GroupDrawLayerTest, SubLayerListEdits)
{
    GroupPtr group = groupOfThree();
    EXPECT_EQ(DrawLayerType_Group, group->getType());
    DrawLayer* extra = groupSubLayer({9});
    group->insertLayer(3, extra, true); // at the count: refused, still ours
    EXPECT_EQ(3u, group->getLayerCount());
    // With false a copy goes in, so extra stays with the test and is wrapped in a smart pointer on
    // the next line.
    group->insertLayer(0, extra, false);
    LayerPtr keepExtra(extra);
    EXPECT_EQ(4u, group->getLayerCount());
    EXPECT_NE(extra, group->getLayer(0));
    EXPECT_EQ(1u, group->getLayer(0)->getCount());
    DrawLayer* last = group->getLayer(3);
    // The order is now the copy of extra, {1, 2}, {3}, {4, 5, 6}, so index 3 takes the last one
    // away and the same call then finds nothing.
    EXPECT_TRUE(group->removeLayer(std::uint64_t(3)));
    EXPECT_FALSE(group->removeLayer(std::uint64_t(3)));
    EXPECT_FALSE(group->removeLayer(extra));
    (void)last;
    EXPECT_EQ(nullptr, group->getLayer(3));
    // Swapping the ends gives {3}, {1, 2}, {9}. The swap with index 7 is ignored as out of range,
    // and reversing brings {9} to the front again.
    group->swapLayer(0, 2);
    EXPECT_EQ(1u, group->getLayer(2)->getCount());
    group->swapLayer(0, 7);
    group->reverse();
    EXPECT_EQ(1u, group->getLayer(0)->getCount());
    EXPECT_TRUE(group->removeLayer(group->getLayer(0)));
    // A layer entered twice goes once, with its last entry.
    DrawLayer* twice = groupSubLayer({5});
    group->addLayer(twice, true);
    group->addLayer(twice, true);
    // Two sub-layers are left, so n is 4 and the entries of twice are 2 and 3. Removing entry 3
    // must not destroy the layer, as entry 2 still refers to it.
    const std::uint64_t n = group->getLayerCount();
    EXPECT_TRUE(group->removeLayer(n - 1));
    EXPECT_EQ(twice, group->getLayer(n - 2));
    group->addLayer(twice, true);
    // The layer is entered twice again, and clearing has to destroy it only once.
    group->clearLayers();
    EXPECT_EQ(0u, group->getLayerCount());
}

TEST_F(GroupDrawLayerTest, EmptyGroupHasNoOrderShowAndTheEmptyExtent)
{
    GroupPtr group(DrawLayerFactory::createGroupDrawLayer());
    // With no sub-layer to ask, the answer is false; two plain sub-layers then turn it to true.
    EXPECT_FALSE(group->getOrderShow());
    group->addLayer(DrawLayerFactory::createDrawLayer(), true);
    group->addLayer(DrawLayerFactory::createDrawLayer(), true);
    EXPECT_TRUE(group->getOrderShow());
    // Sub-layers without objects add nothing, so the extent stays inverted, with minimum above
    // maximum.
    const Extent e = group->getExtent();
    EXPECT_GT(e.getMinX(), e.getMaxX());
    group->setOrderShow(false);
    EXPECT_FALSE(group->getLayer(1)->getOrderShow());
}

TEST_F(GroupDrawLayerTest, QueriesConcatenateSubLayersAndDeleteSelectionStaysInTheGroup)
{
    GroupPtr group = groupOfThree();
    GraphicsKitVector<DrawObject*> found;
    group->select(Extent(1, 0, 100, 5), found);
    ASSERT_EQ(6u, found.size());
    // The order inside one sub-layer is left open, hence the minimum of the first two. The order
    // between sub-layers is fixed, so id 3 must come third.
    EXPECT_EQ(1, std::min(found[0]->getID(), found[1]->getID()));
    EXPECT_EQ(3, found[2]->getID());
    // Starts just past the square of id 2, which ends at 25, and reaches ids 3 and 4 at 30 to 35
    // and 40 to 45, in two different sub-layers.
    group->selectInRectangle(Extent(26, 0, 45, 5));
    std::unique_ptr<GraphicsKitVector<DrawObject*>> selection(group->getSelection());
    EXPECT_EQ((std::vector<int>{3, 4}), sortedIds(*selection));
    // A group refuses to delete, even though two objects are selected, and all six remain.
    EXPECT_FALSE(group->deleteSelection());
    EXPECT_EQ(6u, group->getLayer(0)->getCount() + group->getLayer(1)->getCount() + group->getLayer(2)->getCount());
    EXPECT_TRUE(Extent::equal(Extent(10, 0, 65, 5), group->getExtent()));
    group->unselectAll();
    EXPECT_FALSE(group->moveSelectionToFirst());
}

TEST_F(GroupDrawLayerTest, StackingMovesActInTheSubLayersHoldingTheSelection)
{
    GroupPtr group = groupOfThree();
    group->getLayer(2)->getObject(2)->setSelected(true); // id 6
    group->getLayer(0)->getObject(1)->setSelected(true); // id 2
    // Each object rises to the top of its own sub-layer and never crosses into another: 6 leads 4
    // and 5, 2 leads 1.
    EXPECT_TRUE(group->moveSelectionToFirst());
    EXPECT_EQ((std::vector<int>{2, 1}), ids(*group->getLayer(0)));
    EXPECT_EQ((std::vector<int>{6, 4, 5}), ids(*group->getLayer(2)));
    EXPECT_TRUE(group->moveSelectionToEnd());
    EXPECT_EQ((std::vector<int>{4, 5, 6}), ids(*group->getLayer(2)));
    // One step only: 6 passes 5 but stays below 4.
    EXPECT_TRUE(group->moveSelectionToFront());
    EXPECT_EQ((std::vector<int>{4, 6, 5}), ids(*group->getLayer(2)));
    EXPECT_TRUE(group->moveSelectionToBack());
    EXPECT_EQ((std::vector<int>{4, 5, 6}), ids(*group->getLayer(2)));
    EXPECT_EQ(0u, group->getCount());
}

TEST_F(GroupDrawLayerTest, CloneKeepsSubLayerOrderAndDrawsSubLayerZeroOnTop)
{
    GroupPtr group = groupOfThree();
    group->setName("g");
    // A sub-layer that differs in this setting must not upset the order of the copies.
    group->getLayer(1)->setOrderShow(false);
    GroupDrawLayer* inner = DrawLayerFactory::createGroupDrawLayer();
    inner->addLayer(groupSubLayer({8}), true);
    group->addLayer(inner, true);
    GroupPtr copy(static_cast<GroupDrawLayer*>(group->clone()));
    EXPECT_STREQ("", copy->getName());
    ASSERT_EQ(4u, copy->getLayerCount());
    // Stops before the fourth entry, a nested group, which is checked by its type and its own
    // sub-layer count.
    for (std::uint64_t i = 0; i < 3; ++i)
        EXPECT_EQ(ids(*group->getLayer(i)), ids(*copy->getLayer(i)));
    EXPECT_EQ(DrawLayerType_Group, copy->getLayer(3)->getType());
    EXPECT_EQ(1u, static_cast<GroupDrawLayer*>(copy->getLayer(3))->getLayerCount());

    ObjectCheck::FlipView view;
    GroupPtr stack(DrawLayerFactory::createGroupDrawLayer());
    DrawLayer* top = DrawLayerFactory::createDrawLayer();
    top->add(square(20, 20, 40, PaintCheck::kBlue, 1), true, true);
    DrawLayer* bottom = DrawLayerFactory::createDrawLayer();
    bottom->add(square(40, 40, 40, PaintCheck::kRed, 2), true, true);
    top->getObject(0)->setTransformClientImpl(&view);
    bottom->getObject(0)->setTransformClientImpl(&view);
    stack->addLayer(top, true);
    stack->addLayer(bottom, true);
    RenderCheck::ContextPtr ctx = PaintCheck::sharpContext(100, 100);
    stack->draw(ctx.get());
    RenderCheck::keepRender(ctx.get());
    // Blue covers 20 to 60 and red 40 to 80, so pixel (50, 50) lies in both and sub-layer 0 wins.
    // Pixel (70, 30) is map (70, 70), where only red lies.
    EXPECT_EQ(PaintCheck::kBlue, RenderCheck::pixel(ctx.get(), 50, 50));
    EXPECT_EQ(PaintCheck::kRed, RenderCheck::pixel(ctx.get(), 70, 30));
}

} // namespace
