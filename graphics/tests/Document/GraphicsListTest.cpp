/*
 * Checks the graphics list that owns the layers: its defaults, layer edits, active layer, undo
 * history, selection across layers, drawing and cloning. Layer 0 is the top layer and is answered
 * first by select, while the cache layer stands apart from the layer list and is drawn above it.
 * Deletions are recorded one command per layer, so removing a layer must also drop its commands. A
 * flag on the adding and setting calls decides ownership: true hands the object over, false leaves
 * it with the caller and stores a copy.
 */
#include "DocumentTestSupport.h"

#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Undo/CommondFactory.h>
#include <GraphicsKit/Undo/UndoManager.h>

#include <gtest/gtest.h>

using namespace DocumentCheck;
using ObjectCheck::FlipView;
using RenderCheck::ContextPtr;

namespace {

class GraphicsListTest : public DocumentFixture {};

TEST_F(GraphicsListTest, NewListStateAndClear)
{
    ListPtr list = newList();
    ASSERT_EQ(1u, list->getLayerCount());
    // A new list already has one layer and makes it active, so tests that add their own layer find
    // it at index 1.
    EXPECT_EQ(list->getLayer(0), list->getActiveLayer());
    EXPECT_EQ(list.get(), list->getLayer(0)->getGraphicsList());
    EXPECT_EQ(0u, list->getCacheLayer()->getCount());
    // The cache layer is not a member of the layer list and has no back-reference to it.
    EXPECT_EQ(nullptr, list->getCacheLayer()->getGraphicsList());
    // Color takes alpha first, so this is opaque white, and Color(255, 0, 0, 0) further down is
    // opaque black.
    EXPECT_EQ(Color(255, 255, 255, 255), list->getBackgroundColor());
    EXPECT_TRUE(Extent::equal(Extent(0, 0, 2048, 2048), list->getViewExtent()));
    EXPECT_EQ(20, list->getUndoManager()->getUndoLevel());
    EXPECT_FALSE(list->getCanUndo());
    EXPECT_FALSE(list->getCanRedo());
    EXPECT_EQ(UintType_Uknown, list->getUnitType());
    EXPECT_DOUBLE_EQ(1.0, list->getScale());
    ASSERT_NE(nullptr, list->getGraphicsProperties());
    EXPECT_EQ(DrawProperty_Self, list->getGraphicsProperties()->getDrawProperty());
    EXPECT_EQ(Color(255, 0, 0, 0), list->getGraphicsProperties()->getLineProperties()->getColor());
    ASSERT_NE(nullptr, list->getLabelProperties());
    EXPECT_EQ(DrawProperty_TextAdvance, list->getLabelProperties()->getDrawProperty());

    Vel::Geometries::Envelope view(5, 5, 10, 10);
    list->setViewExtent(&view);
    // The list keeps two view extents. While an envelope is set by pointer it wins, so this value
    // is stored but not yet answered; setting the pointer to null brings it out.
    list->setViewExtent(Extent(0, 0, 1, 1));
    EXPECT_TRUE(Extent::equal(Extent(5, 5, 10, 10), list->getViewExtent()));
    list->setViewExtent(static_cast<const Vel::Geometries::Envelope*>(nullptr));
    EXPECT_TRUE(Extent::equal(Extent(0, 0, 1, 1), list->getViewExtent()));

    // Gives the cache layer, scale and unit values other than the defaults, so that the checks
    // after clear mean something.
    list->getCacheLayer()->add(square(0, 0, 5, PaintCheck::kRed, 1), true, true);
    list->setScale(3.0);
    list->setUnitType(UintType_Millimeter);
    list->clear();
    // Clearing takes away the initial layer too, so the list does not return to the state of a new
    // one: no layer is active and the view extent is inverted, that is empty.
    EXPECT_EQ(0u, list->getLayerCount());
    EXPECT_EQ(nullptr, list->getActiveLayer());
    EXPECT_GT(list->getViewExtent().getMinX(), list->getViewExtent().getMaxX());
    // The cache layer itself survives, only its content goes.
    EXPECT_EQ(0u, list->getCacheLayer()->getCount());
    EXPECT_DOUBLE_EQ(1.0, list->getScale());
    EXPECT_EQ(UintType_Uknown, list->getUnitType());
    EXPECT_NE(nullptr, list->getGraphicsProperties());
}

TEST_F(GraphicsListTest, LayerListEditsAndTheActiveLayer)
{
    ListPtr list = newList();
    LayerPtr mine = newLayer();
    mine->setName("mine");
    mine->setID(7);
    mine->add(square(0, 0, 5, PaintCheck::kRed, 1), true, true);
    // With false the list adds a copy, so mine stays with the test and keeps its objects and its
    // lack of a list. The copy has lost the name and the id, as any clone of a layer does.
    list->addLayer(mine.get(), false);
    ASSERT_EQ(2u, list->getLayerCount());
    EXPECT_NE(mine.get(), list->getLayer(1));
    EXPECT_STREQ("", list->getLayer(1)->getName());
    EXPECT_EQ(0, list->getLayer(1)->getID());
    EXPECT_EQ(nullptr, mine->getGraphicsList());
    EXPECT_EQ(list.get(), list->getLayer(1)->getGraphicsList());
    EXPECT_EQ(1u, mine->getCount());
    list->insertLayer(0, DrawLayerFactory::createDrawLayer(), true);
    // Null is ignored, and so is the next call, so only the insertion raises the count from 2 to
    // 3.
    list->addLayer(nullptr, true);
    list->addLayer(list->getLayer(0), true); // already owned: not twice
    EXPECT_EQ(3u, list->getLayerCount());
    EXPECT_FALSE(list->removeLayer(std::uint64_t(3)));
    // The list holds a copy of this layer, not the layer itself, so there is nothing to remove.
    EXPECT_FALSE(list->removeLayer(mine.get()));
    // The target is counted before the layer is taken out, so 3, the count, means the end. The
    // inserted layer goes last and the initial one is back at index 0.
    EXPECT_TRUE(list->moveLayer(std::uint64_t(0), 3));
    EXPECT_FALSE(list->moveLayer(std::uint64_t(3), 0));

    // Removing the active layer hands activity to the first remaining one.
    DrawLayer* active = list->getActiveLayer();
    EXPECT_EQ(list->getLayer(0), active);
    EXPECT_TRUE(list->removeLayer(active));
    EXPECT_EQ(list->getLayer(0), list->getActiveLayer());
    // Removed from the end backwards, because taking index 0 first would shift the other layer
    // down to 0.
    EXPECT_TRUE(list->removeLayer(std::uint64_t(1)));
    EXPECT_TRUE(list->removeLayer(std::uint64_t(0)));
    EXPECT_EQ(nullptr, list->getActiveLayer());
}

TEST_F(GraphicsListTest, CommandsOfADestroyedLayerLeaveTheHistory)
{
    ListPtr list = newList();
    DrawLayer* kept = list->getLayer(0);
    // Owned by the list once added, so this pointer must not be used after removeLayer.
    DrawLayer* gone = DrawLayerFactory::createDrawLayer();
    list->addLayer(gone, true);
    kept->add(square(0, 0, 5, PaintCheck::kRed, 1), true, true);
    gone->add(square(0, 0, 5, PaintCheck::kRed, 2), true, true);
    kept->getObject(0)->setSelected(true);
    gone->getObject(0)->setSelected(true);
    EXPECT_TRUE(list->deleteSelection());
    // One call, but two commands: each layer with a selection records its own.
    EXPECT_EQ(2u, list->getUndoManager()->getHistoryCount());
    EXPECT_TRUE(list->removeLayer(gone));
    // A command refers to its layer, so the one of the removed layer has to leave with it.
    // Otherwise the next undo would reach into a destroyed layer.
    EXPECT_EQ(1u, list->getUndoManager()->getHistoryCount());
    list->undo();
    EXPECT_EQ(1u, kept->getCount());
    EXPECT_FALSE(list->getCanUndo());
    // The undone deletion of the other layer was still waiting for a redo. It must go as well.
    list->clearLayers();
    EXPECT_EQ(0u, list->getUndoManager()->getHistoryCount());
    EXPECT_FALSE(list->getCanRedo());
}

TEST_F(GraphicsListTest, SelectAnswersLayerZeroFirstAndIgnoresInvisibleSelections)
{
    ListPtr list = newList();
    DrawLayer* second = DrawLayerFactory::createDrawLayer();
    list->addLayer(second, true);
    // Layer 1 is filled first, so the order of the answer can only come from the layer order, not
    // from the time of adding. The squares cover 0 to 10 and 5 to 15, and the window 6 to 7 lies
    // in both.
    second->add(square(0, 0, 10, PaintCheck::kRed, 2), true, true);
    list->getLayer(0)->add(square(5, 5, 10, PaintCheck::kRed, 1), true, true);
    GraphicsKitVector<DrawObject*> found;
    list->select(Extent(6, 6, 7, 7), found);
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(1, found[0]->getID());
    EXPECT_EQ(2, found[1]->getID());
    EXPECT_FALSE(list->hasSelection());
    second->getObject(0)->setSelected(true);
    second->getObject(0)->setVisible(false);
    // A selected object that is invisible does not count as a selection.
    EXPECT_FALSE(list->hasSelection());
    list->selectInRectangle(Extent(6, 6, 7, 7));
    EXPECT_TRUE(list->hasSelection());
    std::unique_ptr<GraphicsKitVector<DrawObject*>> selection(list->getSelection());
    EXPECT_EQ((std::vector<int>{1}), sortedIds(*selection));
    list->unselectAll();
    // unselectAll reaches invisible objects too; otherwise the object would turn up selected once
    // it is shown again.
    EXPECT_FALSE(second->getObject(0)->getSelected());
}

TEST_F(GraphicsListTest, DeleteSelectionInTwoLayersUndoesToTheSameImage)
{
    // Declared before the list, so it outlives the list that holds its address.
    FlipView view;
    ListPtr list = newList();
    DrawLayer* top = list->getLayer(0);
    DrawLayer* bottom = DrawLayerFactory::createDrawLayer();
    list->addLayer(bottom, true);
    top->add(square(10, 10, 30, PaintCheck::kBlue, 1), true, true);
    top->add(square(60, 60, 30, PaintCheck::kGreen, 2), true, true);
    bottom->add(square(25, 25, 30, PaintCheck::kRed, 3), true, true);
    bottom->add(square(60, 10, 30, PaintCheck::kGreen, 4), true, true);
    list->setTransformClientImpl(&view);
    // Each call draws on a new context, so pictures from before, after and undone can be compared
    // pixel by pixel.
    auto render = [&](const char* suffix) {
        ContextPtr ctx = PaintCheck::sharpContext(100, 100);
        list->draw(ctx.get());
        RenderCheck::keepRender(ctx.get(), suffix);
        return ctx;
    };
    ContextPtr before = render("before");
    // The blue square of layer 0 lies above the red one of layer 1.
    EXPECT_EQ(PaintCheck::kBlue, RenderCheck::pixel(before.get(), 30, 70));
    top->getObject(0)->setSelected(true);
    bottom->getObject(0)->setSelected(true);
    EXPECT_TRUE(list->deleteSelection());
    ContextPtr after = render("after");
    // Pixel rows 45 to 90 are map y 10 to 55, the area of the blue square at 10 to 40 and the red
    // one at 25 to 55. The green squares start at x = 60 and stay out of it.
    EXPECT_EQ(0, RenderCheck::inkCount(after.get(), 10, 45, 55, 90));
    // Two steps, as each layer recorded its own deletion.
    list->undo();
    list->undo();
    EXPECT_FALSE(list->getCanUndo());
    // The snapshots came back selected, as they were deleted.
    EXPECT_TRUE(top->getObject(0)->getSelected());
    // The first picture was drawn with nothing selected, so the selection is dropped before the
    // two are compared.
    list->unselectAll();
    ContextPtr restored = render("undone");
    EXPECT_TRUE(sameImage(before.get(), restored.get()));
    EXPECT_FALSE(sameImage(before.get(), after.get()));
    EXPECT_TRUE(list->getCanRedo());
}

TEST_F(GraphicsListTest, CanvasColourAndCacheLayerDrawOnTop)
{
    FlipView view;
    ListPtr list = newList();
    list->getLayer(0)->add(square(10, 10, 50, PaintCheck::kRed, 1), true, true);
    list->getCacheLayer()->add(square(30, 30, 50, PaintCheck::kBlue, 2), true, true);
    list->setTransformClientImpl(&view);
    ContextPtr ctx = PaintCheck::sharpContext(100, 100);
    const Color halfGreen(128, 0, 255, 0);
    list->drawCanvasWithColor(ctx.get(), halfGreen);
    EXPECT_EQ(halfGreen, list->getBackgroundColor());
    // Pixel (95, 5) is map (95, 95), beyond both squares, so it shows the canvas alone. Green
    // reads 255 at alpha 128, so the colour is answered without alpha multiplied in.
    const Color corner = RenderCheck::pixel(ctx.get(), 95, 5);
    EXPECT_EQ(128, corner.alpha());
    EXPECT_EQ(255, corner.green());
    list->draw(ctx.get());
    RenderCheck::keepRender(ctx.get());
    // Pixel (45, 55) is map (45, 45), covered by both squares; the cache layer wins. Pixel (15,
    // 85) is map (15, 15), where only the red square lies.
    EXPECT_EQ(PaintCheck::kBlue, RenderCheck::pixel(ctx.get(), 45, 55));
    EXPECT_EQ(PaintCheck::kRed, RenderCheck::pixel(ctx.get(), 15, 85));
    list->clearCacheLayer();
    EXPECT_EQ(0u, list->getCacheLayer()->getCount());
    // Unlike clearCacheLayer, this removes the layer itself, and draw has to cope with a null
    // cache layer.
    list->setCacheLayer(nullptr, true);
    EXPECT_EQ(nullptr, list->getCacheLayer());
    ContextPtr plain = PaintCheck::sharpContext(100, 100);
    list->draw(plain.get());
    EXPECT_EQ(PaintCheck::kRed, RenderCheck::pixel(plain.get(), 45, 55));
}

TEST_F(GraphicsListTest, OwnStylesGivenBackAreKeptAndCloneIsIndependent)
{
    ListPtr list = newList();
    GraphicsProperties* own = list->getGraphicsProperties();
    // Giving the list its own style back must change nothing, whichever flag is used. Destroying
    // the old style before taking the new one would leave a dangling pointer here.
    list->setGraphicsProperties(own, true);
    list->setGraphicsProperties(own, false);
    EXPECT_EQ(own, list->getGraphicsProperties());
    GraphicsProperties* label = list->getLabelProperties();
    list->setLabelProperties(label, false);
    EXPECT_EQ(label, list->getLabelProperties());
    EXPECT_EQ(DrawProperty_TextAdvance, list->getLabelProperties()->getDrawProperty());

    GraphicsProperties* other = ObjectCheck::pixelStyle(PaintCheck::kBlue, 2.0);
    list->setGraphicsProperties(other, false);
    EXPECT_NE(other, list->getGraphicsProperties());
    EXPECT_TRUE(list->getGraphicsProperties()->equal(other));
    // The list stored an equal copy, so this one still belongs to the test.
    PropertyFactory::destroyProperties(other, false);

    list->addLayer(DrawLayerFactory::createDrawLayer(), true);
    list->getLayer(1)->add(square(0, 0, 5, PaintCheck::kRed, 5), true, true);
    list->setBackgroundColor(Color(255, 1, 2, 3));
    ListPtr copy(list->clone());
    // A clone starts with the empty layer of a new list and appends copies behind it. Two layers
    // become three, and layer 1 of the source is layer 2 of the copy.
    ASSERT_EQ(3u, copy->getLayerCount());
    EXPECT_EQ(copy->getLayer(0), copy->getActiveLayer());
    EXPECT_EQ(0u, copy->getLayer(0)->getCount());
    EXPECT_EQ((std::vector<int>{5}), ids(*copy->getLayer(2)));
    EXPECT_EQ(copy.get(), copy->getLayer(2)->getGraphicsList());
    EXPECT_EQ(Color(255, 1, 2, 3), copy->getBackgroundColor());
    EXPECT_NE(list->getGraphicsProperties(), copy->getGraphicsProperties());
    EXPECT_TRUE(copy->getGraphicsProperties()->equal(list->getGraphicsProperties()));
    // Destroying the source shows that the copy shares no layer with it.
    list.reset();
    EXPECT_EQ(1u, copy->getLayer(2)->getCount());
}

} // namespace
