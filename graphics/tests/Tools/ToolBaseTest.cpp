/*
 * Checks the steps that drawing tools share: reading the cursor, starting an object, submitting it
 * and resetting the tool. The tests call these steps directly on tools made for the purpose, so
 * the state can be inspected between calls. An init call places the object in the drawing layer or
 * the cache layer, and a submit call then settles whether it stays and what is recorded. The
 * effects show mostly in the area's list, layers and history, which the tools share.
 */
#include "../Area/AreaTestSupport.h"

#include <GraphicsKit/Objects/DrawLabel.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Tools/ToolPoint.h>

namespace {

using namespace AreaCheck;

// The protected steps of the base classes, opened for the tests.
struct ToolBaseProbe : ToolCacheObject {
    ToolBaseProbe() : ToolCacheObject(DrawToolType_Point) {}
    using ToolCacheObject::setLineProperty;
    using ToolObject::getTransMousePoint;
};

class ToolBaseTest : public AreaFixture {
protected:
    // The cast is unchecked: it holds as long as SetUp creates a kind derived from ToolObject, as
    // the polyline tool is.
    ToolObject* plain() { return static_cast<ToolObject*>(m_plain.get()); }
    void SetUp() override
    {
        AreaFixture::SetUp();
        m_plain.reset(ToolFactory::createToolObject(DrawToolType_Polyline));
        // A new tool has no transform. Without this one its cursor points would stay in client
        // coordinates.
        plain()->setTransformClientImpl(&view);
    }
    // Tools made by the factory go back through destroyTool, so the smart pointers here need this
    // deleter instead of a plain delete.
    struct ToolRelease {
        void operator()(Tool* tool) const { ToolFactory::destroyTool(tool); }
    };
    std::unique_ptr<Tool, ToolRelease> m_plain;
};

TEST_F(ToolBaseTest, NewToolsStartWithZeroedRecordsAndAnIdleObjectState)
{
    std::unique_ptr<Tool, ToolRelease> tool(ToolFactory::createTool(DrawToolType_Arc));
    EXPECT_EQ(DrawToolType_Arc, tool->getType());
    EXPECT_EQ(MouseButtons_None, tool->getMouseEventArgs().button);
    EXPECT_EQ(0.0, tool->getMouseEventArgs().x);
    EXPECT_EQ(0.0, tool->getMouseEventArgs().y);
    EXPECT_EQ(0, tool->getKeyEventArgs().keyCode);
    EXPECT_FALSE(tool->getKeyEventArgs().control);
    EXPECT_EQ(nullptr, tool->getTransformClientImpl());
    std::unique_ptr<Tool, ToolRelease> pointer(ToolFactory::createTool());
    EXPECT_EQ(DrawToolType_Pointer, pointer->getType());

    ToolObject* object = plain();
    EXPECT_TRUE(object->isNewObject());
    EXPECT_EQ(nullptr, object->getDrawObject());
    EXPECT_EQ(-999999.0, object->getLastPointX());
    EXPECT_EQ(-999999.0, object->getLastPointY());
    // A right double click only records the event.
    object->onMouseDownDbl(area, MouseEventArgs(MouseButtons_Right, 3, 4));
    EXPECT_EQ(4.0, object->getMouseEventArgs().y);
    EXPECT_FALSE(area->isRedraw());
}

TEST_F(ToolBaseTest, TransMousePointTakesTheCapturedPointOnlyWhileSnappingHoldsOne)
{
    ToolBaseProbe probe;
    probe.setTransformClientImpl(&view);
    // The view turns y over: client y 100 becomes map y 200, while x stays 40.
    const Point cursor = probe.getTransMousePoint(area, MouseEventArgs(2, 40, 100));
    EXPECT_EQ(40.0, cursor.getX());
    EXPECT_EQ(200.0, cursor.getY());
    CaptureTool* capture = area->getCaptureTool();
    // The captured point is already in map coordinates and comes back as it is: 7.25 is not turned
    // over, and the cursor position is ignored.
    capture->setCapturePoint(Location(12.5, 7.25));
    capture->setIsCaptured(true);
    const Point snapped = probe.getTransMousePoint(area, MouseEventArgs(2, 40, 100));
    EXPECT_EQ(12.5, snapped.getX());
    EXPECT_EQ(7.25, snapped.getY());
    // The captured flag is still set; switching capture off is enough to make the cursor count
    // again.
    capture->setCaptureSwitch(false);
    EXPECT_EQ(200.0, probe.getTransMousePoint(area, MouseEventArgs(2, 40, 100)).getY());
    probe.setTransformClientImpl(nullptr);
    EXPECT_EQ(100.0, probe.getTransMousePoint(area, MouseEventArgs(2, 40, 100)).getY());
}

TEST_F(ToolBaseTest, AValidSubmitIndexesSelectsRecordsOnceAndUndoRemovesItById)
{
    DrawLine* line = DrawObjectFactory::createDrawLine(Point(10, 10), Point(90, 40));
    // Gives the area a tool other than the pointer, so that the return to the pointer after the
    // submit can be seen. The steps themselves run on plain().
    area->setDrawToolType(DrawToolType_Polyline);
    plain()->initDrawObject(area, line);
    ASSERT_EQ(line, top());
    // After the init the line is in the layer and selected, but not yet in the spatial index, so a
    // query over its whole box finds nothing. The submit adds it there.
    EXPECT_TRUE(query(0, 0, 100, 100).empty());
    EXPECT_TRUE(line->getSelected());
    plain()->submitDrawObject(area);
    EXPECT_EQ(std::vector<DrawObject*>{line}, query(0, 0, 100, 100));
    EXPECT_TRUE(line->getSelected());
    EXPECT_EQ(1u, history());
    EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());
    EXPECT_TRUE(area->isRedraw());
    EXPECT_TRUE(plain()->isNewObject());
    // A finished object no longer follows the tool's cursor.
    EXPECT_EQ(nullptr, line->getTool());
    list()->undo();
    EXPECT_EQ(0u, layer()->getCount());
}

TEST_F(ToolBaseTest, AnInvalidSubmitLeavesLayerAndHistoryUnchanged)
{
    // Both ends coincide, so the line has no length and fails as an object. The submit takes it
    // out of the layer again, and the test does not touch the pointer afterwards.
    DrawLine* line = DrawObjectFactory::createDrawLine(Point(10, 10), Point(10, 10));
    area->setDrawToolType(DrawToolType_Polyline);
    plain()->initDrawObject(area, line);
    plain()->submitDrawObject(area);
    EXPECT_EQ(0u, layer()->getCount());
    EXPECT_EQ(0u, history());
    EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());
    EXPECT_EQ(nullptr, plain()->getDrawObject());
}

TEST_F(ToolBaseTest, InitDrawObjectGivesLabelsTheLabelStyleAndReplacesAnyStyle)
{
    // The square brings its own colour and the ID 5, to show that the init replaces both.
    DrawObject* square = DocumentCheck::square(0, 0, 10, Color(255, 1, 2, 3), 5);
    plain()->initDrawObject(area, square);
    ASSERT_NE(nullptr, square->getGraphicsProperties());
    EXPECT_TRUE(*square->getGraphicsProperties() == *list()->getGraphicsProperties());
    // Equal values at a different address: the object gets a style of its own, not a pointer to
    // the list's.
    EXPECT_NE(list()->getGraphicsProperties(), square->getGraphicsProperties());
    EXPECT_NE(5, square->getID());
    plain()->submitDrawObject(area);

    DrawLabel* label = DrawObjectFactory::createDrawLabel(Point(0, 0), Point(20, 10));
    plain()->initDrawObject(area, label);
    ASSERT_NE(nullptr, label->getGraphicsProperties());
    EXPECT_TRUE(*label->getGraphicsProperties() == *list()->getLabelProperties());
    plain()->submitDrawObject(area);
    EXPECT_NE(label->getID(), square->getID());
    EXPECT_EQ(2u, history());
}

TEST_F(ToolBaseTest, CacheSubmitsCopyOrKeepAsTheirFlagsSay)
{
    ToolBaseProbe probe;
    probe.setTransformClientImpl(&view);
    DrawObject* kept = DocumentCheck::square(0, 0, 10, Color(255, 9, 9, 9), 1);
    // Kept to show that, unlike initDrawObject, the cache init leaves the object's own style in
    // place.
    GraphicsProperties* own = kept->getGraphicsProperties();
    probe.initDrawObjectCache(area, kept);
    EXPECT_EQ(own, kept->getGraphicsProperties());
    EXPECT_EQ(kept, list()->getCacheLayer()->getObject(0));
    EXPECT_EQ(0u, layer()->getCount());
    // With both flags true the result leaves the cache for the drawing layer, unselected and
    // indexed, as one change. The checks read top() and not kept, since the layer may hold a copy.
    probe.submitDrawObjectCache(area, true, true);
    EXPECT_EQ(0u, list()->getCacheLayer()->getCount());
    ASSERT_EQ(1u, layer()->getCount());
    EXPECT_FALSE(top()->getSelected());
    EXPECT_EQ(1u, query(0, 0, 10, 10).size());
    EXPECT_EQ(1u, history());
    EXPECT_TRUE(probe.isNewObject());
    EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());

    DrawObject* stays = DocumentCheck::square(20, 20, 10, Color(255, 9, 9, 9), 2);
    probe.initDrawObjectCache(area, stays);
    // Cleared so that the true value read below can only come from the submit.
    area->setRedraw(false);
    probe.submitDrawObjectCache(area, false, false);
    EXPECT_EQ(1u, history());
    EXPECT_EQ(stays, list()->getCacheLayer()->getObject(0));
    EXPECT_TRUE(area->isRedraw());
    // With both flags false the object stays in the cache and nothing is recorded. Once undo is
    // allowed, the same call adds a history entry.
    probe.setCanUndo(true);
    probe.submitDrawObjectCache(area, false, false);
    EXPECT_EQ(2u, history());
}

TEST_F(ToolBaseTest, ContainerCacheSubmitCopiesEveryValidObjectAndDropsInvalidOnes)
{
    ToolBaseProbe probe;
    probe.getDrawObjectContainer()->add(DocumentCheck::square(0, 0, 10, Color(255, 9, 9, 9), 1), false);
    // A line without length is let into the cache between two valid squares, giving three objects.
    // Only the submit drops it, leaving two in the layer under a single change.
    probe.getDrawObjectContainer()->add(DrawObjectFactory::createDrawLine(Point(5, 5), Point(5, 5)), false);
    probe.getDrawObjectContainer()->add(DocumentCheck::square(30, 0, 10, Color(255, 9, 9, 9), 3), false);
    probe.initDrawObjectContainerCache(area);
    EXPECT_EQ(3u, list()->getCacheLayer()->getCount());
    probe.submitDrawObjectContainerCache(area, true, true);
    EXPECT_EQ(0u, list()->getCacheLayer()->getCount());
    EXPECT_EQ(0u, probe.getDrawObjectContainer()->getCount());
    EXPECT_EQ(2u, layer()->getCount());
    EXPECT_EQ(1u, history());
    // Checks the cache layer's index as well as its count. The extent covers all three objects, so
    // an entry left behind would be found.
    GraphicsKitVector<DrawObject*> cached;
    list()->getCacheLayer()->select(Extent(-100, -100, 100, 100), cached);
    EXPECT_TRUE(cached.empty());
}

TEST_F(ToolBaseTest, ResetOfACacheToolDestroysOrForgetsItsObjects)
{
    ToolBaseProbe probe;
    DrawObject* forgotten = DocumentCheck::square(0, 0, 10, Color(255, 9, 9, 9), 1);
    probe.getDrawObjectContainer()->add(forgotten, false);
    probe.setDrawObjectAppend(DrawObjectFactory::createDrawLine(Point(0, 0), Point(5, 5)), true);
    probe.setLineProperty(probe.getDrawObjectAppend(), Color(255, 0, 0, 255), 2.0, true);
    ASSERT_NE(nullptr, probe.getDrawObjectAppend()->getGraphicsProperties()->getLineProperties());
    EXPECT_EQ(2.0, probe.getDrawObjectAppend()->getGraphicsProperties()->getLineProperties()->getWidth());
    // Set first, so that the false read after the reset shows that the reset clears it.
    probe.setCanUndo(true);
    probe.reset(true);
    EXPECT_EQ(0u, probe.getDrawObjectContainer()->getCount());
    EXPECT_EQ(nullptr, probe.getDrawObjectAppend());
    EXPECT_FALSE(probe.getCanUndo());
    // Forgotten, not destroyed: it is still ours to release.
    probe.getDrawObjectContainer()->add(forgotten, false);
    probe.getDrawObjectContainer()->add(DocumentCheck::square(5, 5, 1, Color(255, 9, 9, 9), 2), false);
    probe.initDrawObjectContainerCache(area);
    // The cache layer was filled from the container, so this reset has to empty it too, or it
    // would keep pointers to objects the tool has given up. The test does not use forgotten after
    // this call.
    probe.reset(false);
    EXPECT_EQ(0u, list()->getCacheLayer()->getCount());
    EXPECT_TRUE(probe.isNewObject());
}

} // namespace
