/*
 * Drives the area's pointer tool with simulated clicks, drags and double clicks and checks
 * selecting, moving, copying, scaling and vertex editing. What a press does depends on the
 * selection, the handle mode and the position, so the tests build that state first. Results are
 * read from the objects, the spatial index, the history and the rendered images. Coordinates are
 * in map units with y upwards, except for double clicks and pixel reads, which count y from the
 * top.
 */
#include "../Area/AreaTestSupport.h"

#include <GraphicsKit/Objects/DrawArc.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Tools/ToolPointer/ToolPointer.h>
#include <GraphicsKit/Undo/Commond.h>

#include <algorithm>

namespace {

using namespace AreaCheck;

class ToolPointerTest : public AreaFixture {
protected:
    void SetUp() override
    {
        AreaFixture::SetUp();
        // Copy drags follow the capture switch: plain moves need it off.
        area->getCaptureTool()->setCaptureSwitch(false);
    }
    ToolPointer* pointer() const { return static_cast<ToolPointer*>(area->getTool(DrawToolType_Pointer)); }
    void clickAt(double x, double y)
    {
        pressAt(x, y);
        releaseAt(x, y);
    }
    // Sends two moves, to the middle and to the end, so a drag must add up its steps to the full
    // offset and still count as one change.
    void dragAt(double x0, double y0, double x1, double y1)
    {
        pressAt(x0, y0);
        moveAt((x0 + x1) / 2, (y0 + y1) / 2);
        moveAt(x1, y1);
        releaseAt(x1, y1);
    }
    // The redraw flag is raised first, so the paint does not depend on an earlier event having
    // asked for it.
    void paint()
    {
        area->setRedraw(true);
        area->drawArea_Paint();
    }
    // The control state reaches the area as a key event of its own, so it has to be sent before
    // the press that relies on it.
    void setControl(bool on)
    {
        KeyEventArgs key;
        key.control = on;
        area->drawArea_onKeyDown(key);
    }
};

TEST_F(ToolPointerTest, ClicksSelectAndToggleTheHandleModes)
{
    DrawObject* a = addObject(DocumentCheck::square(50, 50, 40, Color(255, 200, 0, 0), 1));
    DrawObject* b = addObject(DocumentCheck::square(200, 50, 40, Color(255, 0, 0, 200), 2));
    clickAt(300, 250);
    EXPECT_FALSE(list()->hasSelection());
    EXPECT_EQ(0, pointer()->getHandleMode());
    // The click that selects gives mode 1, and further clicks on the selected object alternate
    // between 2 and 1. Losing the selection brings the mode back to 0.
    clickAt(70, 70);
    EXPECT_TRUE(a->getSelected());
    EXPECT_EQ(1, pointer()->getHandleMode());
    clickAt(70, 70);
    EXPECT_EQ(2, pointer()->getHandleMode());
    clickAt(70, 70);
    EXPECT_EQ(1, pointer()->getHandleMode());
    paint();
    RenderCheck::keepRender(front.get(), "scale-handles");
    // The handle at the box's top left, 20 pixels out, is grey.
    EXPECT_EQ(Color(255, 100, 100, 100), RenderCheck::pixel(front.get(), 30, areaHeight - 110));
    // With a selection, an unselected object cannot be grabbed: the press
    // starts a net selection instead.
    pressAt(220, 70);
    EXPECT_EQ(1, pointer()->getState());
    EXPECT_FALSE(a->getSelected());
    EXPECT_FALSE(b->getSelected());
    releaseAt(220, 70);
    EXPECT_EQ(0, pointer()->getHandleMode());
    // The net spans x 10 to 250 and y 10 to 100. The squares reach no further than 240 and 90, so
    // both lie inside it.
    dragAt(10, 10, 250, 100);
    EXPECT_TRUE(a->getSelected());
    EXPECT_TRUE(b->getSelected());
}

TEST_F(ToolPointerTest, ADragMovesTheSelectionAsOneChangeAndReKeysTheIndex)
{
    DrawObject* a = addObject(DocumentCheck::square(50, 50, 20, Color(255, 200, 0, 0), 1));
    // The offset is (10, 5), so the box from 50 to 70 ends at x 60 to 80 and y 55 to 75.
    dragAt(60, 60, 70, 65);
    const Extent moved = a->getExtent();
    EXPECT_EQ(60.0, moved.getMinX());
    EXPECT_EQ(55.0, moved.getMinY());
    EXPECT_EQ(1u, history());
    auto* change = dynamic_cast<CommondChangeState*>(pointer()->getChangeCommond());
    ASSERT_NE(nullptr, change);
    ASSERT_EQ(1u, change->replaceBefore()->getCount());
    // The change holds the state from before the drag in an object of its own, still at 50, for
    // undo to return to.
    EXPECT_EQ(50.0, change->replaceBefore()->getObject(0)->getExtent().getMinX());
    // The first box lies only in the new position and the second only in the old one. Together
    // they show that the index entry moved and left nothing behind.
    EXPECT_EQ(std::vector<DrawObject*>{a}, query(75, 56, 79, 74));
    EXPECT_TRUE(query(50, 50, 55, 54).empty());
    EXPECT_TRUE(area->isRedraw());
    review();
    list()->undo();
    EXPECT_EQ(50.0, top()->getExtent().getMinX());
}

TEST_F(ToolPointerTest, AControlDragLeavesTheSelectionAndAddsMovedClones)
{
    DrawObject* a = addObject(DocumentCheck::square(50, 50, 20, Color(255, 200, 0, 0), 1));
    setControl(true);
    dragAt(60, 60, 70, 65);
    EXPECT_EQ(50.0, a->getExtent().getMinX());
    ASSERT_EQ(2u, layer()->getCount());
    EXPECT_EQ(60.0, top()->getExtent().getMinX());
    EXPECT_EQ(55.0, top()->getExtent().getMinY());
    EXPECT_NE(a->getID(), top()->getID());
    EXPECT_EQ(1u, history());
    // The box overlaps the original and the clone, so a count of 2 shows that both are indexed.
    EXPECT_EQ(2u, query(60, 55, 70, 70).size());
    review();
}

TEST_F(ToolPointerTest, ASnappedDragEndsOffsetByTheCapturedPointMinusThePress)
{
    DrawObject* a = addObject(DocumentCheck::square(50, 50, 20, Color(255, 200, 0, 0), 1));
    addObject(DocumentCheck::square(150, 150, 20, Color(255, 0, 0, 200), 2));
    area->getCaptureTool()->setCaptureSwitch(true);
    area->getCaptureTool()->setCaptureType(CaptureType_Node);
    pressAt(60, 60);
    moveAt(100, 100);
    // The cursor stops at 151, but the other square's corner at (150, 150) is captured. The offset
    // is 150 - 60 = 90, so 50 becomes 140; the bare cursor would give 141.
    moveAt(151, 151);
    releaseAt(151, 151);
    EXPECT_EQ(140.0, a->getExtent().getMinX());
    EXPECT_EQ(140.0, a->getExtent().getMinY());
    EXPECT_EQ(2u, layer()->getCount());
    EXPECT_EQ(1u, history());
}

TEST_F(ToolPointerTest, HandlesScaleAboutTheOppositeCornerAndLeaveArcsUnscaled)
{
    DrawObject* a = addObject(DocumentCheck::square(100, 100, 10, Color(255, 200, 0, 0), 1));
    clickAt(105, 105);
    ASSERT_EQ(1, pointer()->getHandleMode());
    paint();
    // Handle 3 sits 20 out from the top right corner (110, 110).
    pressAt(130, 130);
    EXPECT_EQ(3, pointer()->getState());
    // The handle goes from 30 to 60 away from the fixed corner (100, 100). The factor is 60 / 30 =
    // 2, so the size grows from 10 to 20.
    moveAt(160, 160);
    releaseAt(160, 160);
    Extent e = a->getExtent();
    EXPECT_NEAR(100.0, e.getMinX(), 1e-9);
    EXPECT_NEAR(100.0, e.getMinY(), 1e-9);
    EXPECT_NEAR(120.0, e.getMaxX(), 1e-9);
    EXPECT_NEAR(120.0, e.getMaxY(), 1e-9);
    EXPECT_EQ(1u, history());
    paint();
    // Handle 5, right middle: (140, 110) after the scaling; x only.
    pressAt(140, 110);
    // The handle starts 40 from the left edge and ends 100 from it: 100 / 40 = 2.5, so the width
    // of 20 becomes 50. The upward part of the drag is ignored.
    moveAt(200, 130);
    releaseAt(200, 130);
    e = a->getExtent();
    EXPECT_NEAR(120.0, e.getMaxY(), 1e-9);
    EXPECT_NEAR(100.0, e.getMinX(), 1e-9);
    EXPECT_NEAR(150.0, e.getMaxX(), 1e-9);
    review();

    list()->unselectAll();
    DrawObject* arc = addObject(DrawObjectFactory::createDrawArc(Point(300, 200), Point(320, 200), Point(300, 220)));
    arc->setSelected(true);
    paint();
    // Reference for both steps: pulling the handle must change nothing, while dragging the arc
    // itself moves it by 10.
    const Extent before = arc->getExtent();
    pressAt(before.getMaxX() + 20, before.getMaxY() + 20);
    moveAt(before.getMaxX() + 60, before.getMaxY() + 60);
    releaseAt(before.getMaxX() + 60, before.getMaxY() + 60);
    EXPECT_EQ(before.getMaxX(), arc->getExtent().getMaxX());
    dragAt(310, 210, 320, 210);
    EXPECT_NEAR(before.getMaxX() + 10, arc->getExtent().getMaxX(), 1e-9);
}

TEST_F(ToolPointerTest, DoubleClicksDeleteAndInsertVerticesUndoably)
{
    DrawLine* line = DrawObjectFactory::createDrawLine(Point(20, 20), Point(80, 20));
    addObject(line);
    static_cast<Vel::Geometries::LineString*>(line->getGeometry())->appendPoint(80, 80);
    static_cast<Vel::Geometries::LineString*>(line->getGeometry())->appendPoint(140, 80);
    // The points went straight into the geometry, past the layer, so the index has to be rebuilt
    // to cover the longer line.
    layer()->rebuildRTree();
    line->setSelected(true);
    doubleClick(80, areaHeight - 80);
    EXPECT_EQ((Vertices{{20, 20}, {80, 20}, {140, 80}}), vertices(top()));
    EXPECT_EQ(1u, history());
    list()->undo();
    EXPECT_EQ(4u, vertices(top()).size());

    DrawObject* triangle =
        addObject(DrawObjectFactory::createDrawPolygon(Point(200, 100), Point(240, 100), Point(240, 140)));
    list()->unselectAll();
    triangle->setSelected(true);
    // The click is one unit above the bottom edge and near no corner. The new vertex goes onto the
    // edge at (220, 100), and the closed ring grows from four points to five.
    doubleClick(220, areaHeight - 101);
    const Vertices ring = vertices(triangle);
    EXPECT_EQ(5u, ring.size());
    EXPECT_TRUE(std::find(ring.begin(), ring.end(), std::make_pair(220.0, 100.0)) != ring.end());
    // The new change replaced the undone one in the history.
    EXPECT_EQ(1u, history());
    list()->undo();
    EXPECT_EQ(4u, vertices(layer()->getObject(0)).size());
}

TEST_F(ToolPointerTest, RubberBandsDraggedUpOrLeftOnlyRestoreTheFront)
{
    addObject(DocumentCheck::square(50, 50, 20, Color(255, 200, 0, 0), 1));
    paint();
    pressAt(300, 100);
    // Left of and above the press no band is drawn, so the front equals the back. At (350, 50),
    // right of and below the press, the band appears.
    moveAt(200, 200);
    EXPECT_TRUE(DocumentCheck::sameImage(back.get(), front.get()));
    moveAt(350, 50);
    EXPECT_FALSE(DocumentCheck::sameImage(back.get(), front.get()));
    RenderCheck::keepRender(front.get(), "band");
    releaseAt(350, 50);
}

} // namespace
