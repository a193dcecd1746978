/*
 * Drives the label, table, balloon and symbolizer tools with simulated mouse input and checks the
 * object left on top of the layer. A placement chooses the tool on the area, sends mouse events,
 * then reads the new extent and the history count. A finished label or symbol puts the area back
 * on the pointer tool, so the tool is chosen again before the next placement. Presses and releases
 * take map coordinates with y upwards; the double click takes client y.
 */
#include "../Area/AreaTestSupport.h"

#include <GraphicsKit/Objects/DrawLabel.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Objects/DrawTable/DrawTable.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Tools/ToolSymbolizer.h>

namespace {

using namespace AreaCheck;

class TextToolsTest : public AreaFixture {
protected:
    Extent topExtent() const { return top()->getExtent(); }
};

TEST_F(TextToolsTest, TextBoxSpansItsCornerClicksAndEndsOnTheDoubleClick)
{
    area->setDrawToolType(DrawToolType_Label);
    pressAt(40, 40);
    pressAt(160, 90);
    // Repeats the second corner as a double click, with client y areaHeight - 90 standing for map
    // y 90. This ends the box, which reaches from x 40 up to y 90.
    doubleClick(160, areaHeight - 90);
    auto* label = dynamic_cast<DrawLabel*>(top());
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(40.0, topExtent().getMinX());
    EXPECT_EQ(90.0, topExtent().getMaxY());
    ASSERT_NE(nullptr, label->getLabelContent());
    EXPECT_TRUE(*label->getGraphicsProperties() == *list()->getLabelProperties());
    EXPECT_TRUE(label->getSelected());
    EXPECT_EQ(1u, history());
    EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());
    review();
}

TEST_F(TextToolsTest, TextPointIsNamedLabelAndARightReleaseFinishesNothing)
{
    area->setDrawToolType(DrawToolType_LabelPoint);
    pressAt(100, 100);
    releaseAt(100, 100);
    auto* label = dynamic_cast<DrawLabelPoint*>(top());
    ASSERT_NE(nullptr, label);
    EXPECT_STREQ("label", label->getName());
    EXPECT_EQ(1u, history());
    EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());
    review();

    area->setDrawToolType(DrawToolType_LabelPoint);
    pressAt(200, 100);
    // A right release leaves the tool waiting for a new object, so the history keeps only the
    // first label's entry.
    releaseAt(200, 100, MouseButtons_Right);
    auto* tool = static_cast<ToolObject*>(area->getTool(DrawToolType_LabelPoint));
    EXPECT_TRUE(tool->isNewObject());
    EXPECT_EQ(1u, history());
}

TEST_F(TextToolsTest, TableDragGivesAThirtyByThirtyGridAndOnePixelDragsGiveOnePixelBoxes)
{
    area->setDrawToolType(DrawToolType_Table);
    pressAt(0, 0);
    releaseAt(30, 60);
    auto* table = dynamic_cast<DrawTable*>(top());
    ASSERT_NE(nullptr, table);
    const Vertices grid = vertices(table);
    // Thirty cells a side need 31 grid lines each way, so the grid has 31 * 31 = 961 points.
    ASSERT_EQ(31u * 31u, grid.size());
    EXPECT_EQ(30.0, topExtent().getMaxX());
    EXPECT_EQ(60.0, topExtent().getMaxY());
    EXPECT_EQ(1u, history());

    area->setDrawToolType(DrawToolType_Table);
    pressAt(100, 100);
    // Without any movement the box still gets a size: its maximum lies one past the press, 101 for
    // 100, on both axes.
    releaseAt(100, 100);
    EXPECT_EQ(101.0, topExtent().getMaxX());
    EXPECT_EQ(101.0, topExtent().getMaxY());

    area->setDrawToolType(DrawToolType_Balloon);
    pressAt(200, 100);
    releaseAt(200, 100);
    EXPECT_EQ(201.0, topExtent().getMaxX());
    area->setDrawToolType(DrawToolType_Balloon);
    pressAt(250, 150);
    moveAt(300, 190);
    releaseAt(330, 200);
    EXPECT_EQ(4u, history());
    review();
}

TEST_F(TextToolsTest, SymbolizerPlacesCopiesCentredAtClicksAndScaledIntoDrags)
{
    // addObject leaves no history entry, which is why the test ends with four objects but three
    // changes.
    addObject(DocumentCheck::square(0, 0, 10, Color(255, 0, 0, 200), 1));
    auto* tool = static_cast<ToolSymbolizer*>(area->getTool(DrawToolType_Symbolizer));
    area->setDrawToolType(DrawToolType_Symbolizer);
    pressAt(100, 100);
    releaseAt(100, 100);
    ASSERT_EQ(2u, layer()->getCount());
    // Half of the template's width of 10 lies on each side of the click: 100 - 5 = 95 and 100 + 5
    // = 105.
    EXPECT_NEAR(95.0, topExtent().getMinX(), 1e-9);
    EXPECT_NEAR(105.0, topExtent().getMaxY(), 1e-9);
    EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());

    // A box 20 wide and 5 high: the greater ratio, 2, or (2, 0.5) when the
    // kind takes rectangle transforms.
    area->setDrawToolType(DrawToolType_Symbolizer);
    pressAt(200, 100);
    moveAt(210, 103);
    releaseAt(220, 105);
    const Extent scaled = topExtent();
    EXPECT_NEAR(210.0, (scaled.getMinX() + scaled.getMaxX()) / 2, 1e-9);
    EXPECT_NEAR(102.5, (scaled.getMinY() + scaled.getMaxY()) / 2, 1e-9);
    EXPECT_NEAR(20.0, scaled.getMaxX() - scaled.getMinX(), 1e-9);
    const double height = scaled.getMaxY() - scaled.getMinY();
    EXPECT_TRUE(std::fabs(height - 20.0) < 1e-9 || std::fabs(height - 5.0) < 1e-9) << height;

    // The next click places a copy of the scaled copy; a one-pixel drag
    // counts as a click.
    area->setDrawToolType(DrawToolType_Symbolizer);
    pressAt(300, 200);
    releaseAt(301, 200);
    EXPECT_NEAR(20.0, topExtent().getMaxX() - topExtent().getMinX(), 1e-9);
    // The copy is centred on the release at 301, not on the press at 300, and keeps its width of
    // 20.
    EXPECT_NEAR(301.0, (topExtent().getMinX() + topExtent().getMaxX()) / 2, 1e-9);
    EXPECT_EQ(4u, layer()->getCount());
    EXPECT_EQ(3u, history());
    ASSERT_NE(nullptr, tool->getDrawObjectLast());
    review();
}

TEST_F(TextToolsTest, SymbolizerPlacesAFlatTemplatesDragAsAClick)
{
    // A point's extent has neither width nor height: no box scale exists.
    addObject(DrawObjectFactory::createDrawPoint(Point(5, 5)));
    area->setDrawToolType(DrawToolType_Symbolizer);
    pressAt(100, 100);
    releaseAt(140, 120);
    ASSERT_EQ(2u, layer()->getCount());
    const Extent placed = topExtent();
    // Although the drag covers 40 by 20, the copy lands on the release point (140, 120).
    EXPECT_NEAR(140.0, placed.getMinX(), 1e-9);
    EXPECT_NEAR(120.0, placed.getMaxY(), 1e-9);
    EXPECT_EQ(1u, history());
}

} // namespace
