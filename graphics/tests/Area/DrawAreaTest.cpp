/*
 * Drives one drawing area through its public calls and simulated mouse and key events, then reads
 * the outcome from its tools, the layer, the history count or the pixels of two contexts. The back
 * context holds the painted drawing, and the tests compare the front context with it to tell
 * whether a marker is showing. Several tests hand lists, tools or capture tools to the area, so
 * who owns an object after the call is part of what they check.
 */
#include "AreaTestSupport.h"

#include <GraphicsKit/Tools/ToolLine.h>
#include <GraphicsKit/View/MapTransform.h>
#include <GraphicsKit/View/MapViewer.h>

namespace {

using namespace AreaCheck;

class DrawAreaTest : public AreaFixture {};

TEST_F(DrawAreaTest, NewAreaHasThePointerTwentyOneToolsAndNoneForImageOrGroup)
{
    EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());
    EXPECT_FALSE(area->isRedraw());
    EXPECT_TRUE(area->isEraseBkgnd());
    // The list of types below leaves out 15 and 16: fifteen values from 0 to 14 and six from 17 to
    // 22 make the 21 counted here.
    EXPECT_EQ(21u, area->getToolCount());
    EXPECT_EQ(nullptr, area->getTool(DrawToolType_Image));
    EXPECT_EQ(nullptr, area->getTool(DrawToolType_Group));
    EXPECT_EQ(nullptr, area->getTool(DrawToolType_NumberOfDrawTools));
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22}) {
        Tool* tool = area->getTool(static_cast<DrawToolType>(type));
        ASSERT_NE(nullptr, tool) << type;
        EXPECT_EQ(type, tool->getType());
        // Until a map viewer is built, every listed tool converts coordinates through the
        // fixture's view.
        EXPECT_EQ(&view, tool->getTransformClientImpl()) << type;
    }
}

TEST_F(DrawAreaTest, PaintDrawsOnlyWhileTheRedrawFlagIsSetAndClearsIt)
{
    // The square spans 10 to 60 on both axes. Pixel rows run downwards, so pixel (30, 270) on the
    // 300 pixel high surface is the point (30, 30), inside the square.
    addObject(DocumentCheck::square(10, 10, 50, Color(255, 200, 0, 0), 1));
    EXPECT_FALSE(area->drawArea_Paint());
    EXPECT_EQ(Color(255, 255, 255, 255), RenderCheck::pixel(front.get(), 30, 270));
    area->setRedraw(true);
    EXPECT_TRUE(area->drawArea_Paint());
    EXPECT_EQ(Color(255, 200, 0, 0), RenderCheck::pixel(front.get(), 30, 270));
    EXPECT_TRUE(DocumentCheck::sameImage(back.get(), front.get()));
    // The successful paint has cleared the flag, so a second call without setRedraw has nothing to
    // do.
    EXPECT_FALSE(area->drawArea_Paint());
    RenderCheck::keepRender(front.get());
}

TEST_F(DrawAreaTest, EventsForATypeWithoutToolReachThePointer)
{
    // A new area holds no tool for this type, so the events fall back on the pointer, whose stored
    // arguments show that they arrived.
    area->setDrawToolType(DrawToolType_Image);
    press(12, 34);
    const MouseEventArgs& seen = area->getTool(DrawToolType_Pointer)->getMouseEventArgs();
    EXPECT_EQ(MouseButtons_Left, seen.button);
    EXPECT_EQ(12.0, seen.x);
    EXPECT_EQ(34.0, seen.y);
    KeyEventArgs key;
    key.control = true;
    area->drawArea_onKeyDown(key);
    EXPECT_TRUE(area->getTool(DrawToolType_Pointer)->getKeyEventArgs().control);
}

TEST_F(DrawAreaTest, MovesDrawNoMarkerWithCaptureOffAndRestoreTheFrontWithNothingInReach)
{
    addObject(DocumentCheck::square(100, 100, 50, Color(255, 0, 0, 200), 1));
    area->setRedraw(true);
    area->drawArea_Paint();
    area->getCaptureTool()->setCaptureTypeAll();
    // A marker at the square's corner (100, 200) in pixels.
    move(101, 199);
    EXPECT_TRUE(area->getCaptured());
    EXPECT_FALSE(DocumentCheck::sameImage(back.get(), front.get()));
    RenderCheck::keepRender(front.get(), "marker");
    // No object is near this position, so the marker has to vanish: the front must equal the back
    // again, byte for byte.
    move(300, 40);
    EXPECT_FALSE(area->getCaptured());
    EXPECT_TRUE(DocumentCheck::sameImage(back.get(), front.get()));

    // Brings the marker back first, so that the switch is turned off while a point is captured.
    move(101, 199);
    area->getCaptureTool()->setCaptureSwitch(false);
    // This colour occurs nowhere in the drawing. A marker drawn at the pointer or a restore from
    // the back context would replace it, so finding it afterwards shows that the move left that
    // pixel alone.
    RenderCheck::fill(front.get(), Color(255, 1, 2, 3));
    move(101, 199);
    EXPECT_EQ(Color(255, 1, 2, 3), RenderCheck::pixel(front.get(), 101, 199));
}

TEST_F(DrawAreaTest, AddToolKeepsTheRegisteredToolAndTakesANewType)
{
    Tool* registered = area->getTool(DrawToolType_Polyline);
    Tool* second = new ToolLine();
    // The type is already taken, so the lookup keeps returning the first tool. The newcomer still
    // receives the view as its transform, but it stays with the test, which destroys it.
    area->addTool(second);
    EXPECT_EQ(registered, area->getTool(DrawToolType_Polyline));
    EXPECT_EQ(&view, second->getTransformClientImpl());
    ToolFactory::destroyTool(second);

    Tool* image = ToolFactory::createTool(DrawToolType_Image);
    area->addTool(image);
    EXPECT_EQ(image, area->getTool(DrawToolType_Image));
    EXPECT_EQ(22u, area->getToolCount());
    // Null must be accepted by both calls without effect.
    area->addTool(nullptr);
    ToolFactory::destroyTool(nullptr);
}

TEST_F(DrawAreaTest, SetGraphicsListWithoutTakeKeepsAClone)
{
    DocumentCheck::ListPtr mine = DocumentCheck::newList();
    mine->getActiveLayer()->add(DocumentCheck::square(0, 0, 5, Color(255, 0, 0, 0), 7), true, true);
    // With false the area keeps a copy, so clearing the caller's list below must not empty the
    // area's.
    area->setGraphicsList(mine.get(), false);
    ASSERT_NE(mine.get(), list());
    ASSERT_EQ(1u, objectCount());
    mine->getActiveLayer()->clear(false);
    EXPECT_EQ(1u, objectCount());
    // Leaves the area with no list at all; the mouse events and the paint that follow must cope
    // with that.
    area->setGraphicsList(nullptr, true);
    EXPECT_EQ(nullptr, list());
    press(5, 5);
    move(6, 6);
    release(6, 6);
    EXPECT_FALSE(area->drawArea_Paint());
}

TEST_F(DrawAreaTest, CacMapViewerWithoutBackContextSizesTheViewerZero)
{
    // Without a back context there is nothing to measure, so the viewer exists but both its sizes
    // are zero.
    area->setContextBack(nullptr);
    area->cacMapViewer(0, 0, 100, 100);
    EXPECT_EQ(0.0, area->getMapViewer()->MapWidth());
    EXPECT_EQ(0.0, area->getMapViewer()->MapHeight());
    area->setContextBack(back.get());
    area->cacMapViewer(0, 0, 400, 300);
    EXPECT_EQ(400.0, area->getMapViewer()->MapWidth());
    // Once sized, the viewer's transform replaces the view in the area and in its tools alike.
    EXPECT_EQ(area->getMapViewer()->getMapTransform(), area->getTransformClientImpl());
    EXPECT_EQ(area->getMapViewer()->getMapTransform(), area->getTool(DrawToolType_Polygon)->getTransformClientImpl());
}

TEST_F(DrawAreaTest, ClearLeavesNoToolPointingAtTheViewersTransform)
{
    area->setContextBack(back.get());
    area->cacMapViewer(0, 0, 400, 300);
    area->setDrawToolType(DrawToolType_Polyline);
    press(10, 10);
    // Called with a polyline half built and the tools holding the viewer's transform, so clear has
    // to undo both.
    area->clear();
    EXPECT_EQ(0u, layer() ? layer()->getCount() : 0u);
    EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());
    EXPECT_EQ(nullptr, area->getContextBack());
    for (int type : {0, 1, 7, 8, 22})
        EXPECT_EQ(nullptr, area->getTool(static_cast<DrawToolType>(type))->getTransformClientImpl()) << type;
}

TEST_F(DrawAreaTest, AnObjectLeftHalfBuiltByAToolChangeLeavesTheLayer)
{
    area->setDrawToolType(DrawToolType_Polyline);
    press(10, 10);
    // Two presses put an unfinished polyline in the layer without a history entry. Changing the
    // tool must remove it and leave the polyline tool ready to start anew.
    press(50, 10);
    ASSERT_EQ(1u, layer()->getCount());
    area->setDrawToolType(DrawToolType_Rectangle);
    EXPECT_EQ(0u, layer()->getCount());
    EXPECT_EQ(0u, history());
    EXPECT_TRUE(static_cast<ToolObject*>(area->getTool(DrawToolType_Polyline))->isNewObject());
    press(10, 10);
    release(30, 30);
    EXPECT_EQ(1u, layer()->getCount());
    EXPECT_EQ(1u, history());
}

TEST_F(DrawAreaTest, SetCaptureToolCopiesOrAdoptsAndPropertyPoolSwitchIsProcessWide)
{
    CaptureTool* mine = CaptureTool::create();
    mine->setCaptureType(CaptureType_Edge);
    mine->setToleranceEdge(9);
    // With false the area copies the settings and the test still owns its object. The later call
    // with true hands over that same pointer, so the test does not destroy it.
    area->setCaptureTool(mine, false);
    ASSERT_NE(mine, area->getCaptureTool());
    EXPECT_EQ(CaptureType_Edge, area->getCaptureTool()->getCaptureType());
    EXPECT_EQ(9.0, area->getCaptureTool()->getToleranceEdge(nullptr, true));
    area->setCaptureTool(mine, true);
    EXPECT_EQ(mine, area->getCaptureTool());
    area->setCaptureTool(nullptr, true);
    EXPECT_FALSE(area->getCaptured());
    move(5, 5);

    // The switch is static, so this check needs the pool to be off when the test starts.
    EXPECT_FALSE(DrawArea::getUsePropertyPool());
    DrawArea::setUsePropertyPool(true);
    EXPECT_TRUE(DrawArea::getUsePropertyPool());
}

} // namespace
