/*
 * Drives the drawing tools with simulated mouse events and checks the vertices of the shape left
 * behind, the tool that is active afterwards and the history count. A test selects a tool, sends
 * its events and reads the result through top(). The tools differ in what ends a shape: the double
 * click for polyline, polygon and bezier, the release for shapes drawn in one gesture and for the
 * freehand line, the third point for arc and pie. A finished shape puts the area back on the
 * pointer tool, so the next one needs its tool selected again.
 */
#include "../Area/AreaTestSupport.h"

#include <GraphicsKit/Objects/DrawPoint.h>
#include <GraphicsKit/Tools/ToolLine.h>

#include <cmath>

namespace {

using namespace AreaCheck;

class ShapeToolsTest : public AreaFixture {
protected:
    // entries is the total history of the test so far, not the number added by the last shape.
    void expectFinished(std::size_t entries)
    {
        EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());
        EXPECT_TRUE(area->isRedraw());
        EXPECT_EQ(entries, history());
    }
};

TEST_F(ShapeToolsTest, PolylineTakesOneVertexAClickAndEndsOnTheDoubleClickEvent)
{
    area->setDrawToolType(DrawToolType_Polyline);
    pressAt(20, 20);
    releaseAt(20, 20);
    pressAt(120, 40);
    // A move between presses leaves no vertex of its own: (150, 100) is missing from the finished
    // line.
    moveAt(150, 100);
    pressAt(200, 150);
    // The repeated press and the double click fall on the last vertex, and (200, 150) must still
    // appear only once.
    pressAt(200, 150);
    doubleAt(200, 150);
    ASSERT_EQ(1u, layer()->getCount());
    EXPECT_EQ((Vertices{{20, 20}, {120, 40}, {200, 150}}), vertices(top()));
    expectFinished(1);
    review();
}

TEST_F(ShapeToolsTest, PolygonRingsStayClosedWhileVerticesArrive)
{
    area->setDrawToolType(DrawToolType_Polygon);
    pressAt(20, 20);
    pressAt(120, 20);
    // Read in the middle of drawing: after two presses the ring already has four points and its
    // last equals its first.
    EXPECT_EQ((Vertices{{20, 20}, {120, 20}, {20, 20}, {20, 20}}), vertices(top()));
    pressAt(120, 120);
    pressAt(20, 120);
    doubleAt(20, 120);
    EXPECT_EQ((Vertices{{20, 20}, {120, 20}, {120, 120}, {20, 120}, {20, 20}}), vertices(top()));
    expectFinished(1);
    review();
}

TEST_F(ShapeToolsTest, FixAngleTypesHoldEachNewSegment)
{
    struct FixCase {
        int type;
        // Used by type 2, which turns the new segment to this angle against the one before and
        // keeps its length. (76, 52) is (-24, 32) away from (100, 20), so 40 long, and 90 degrees
        // puts the vertex at (100, 60). With 200 the presses come through unchanged.
        double angle;
        std::vector<Point> presses;
        Vertices expected;
    };
    // Type 0 keeps the y of the vertex before, turning these into (100, 20) and (150, 20); type 1
    // keeps the x, giving (20, 60) and (20, 130).
    const std::vector<Point> zigzag = {Point(100, 60), Point(150, 130)};
    // (76, 52) is 40 from (100, 20), above the first segment.
    const std::vector<FixCase> cases = {
        {0, -1.0, zigzag, {{20, 20}, {100, 20}, {150, 20}}},
        {1, -1.0, zigzag, {{20, 20}, {20, 60}, {20, 130}}},
        {2, 90.0, {Point(100, 20), Point(76, 52)}, {{20, 20}, {100, 20}, {100, 60}}},
        {2, 200.0, zigzag, {{20, 20}, {100, 60}, {150, 130}}},
    };
    for (const FixCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.angle));
        auto* tool = static_cast<ToolLine*>(area->getTool(DrawToolType_Polyline));
        // Both settings are written for every case, because the cases share one area and would
        // otherwise inherit them.
        tool->setDrawFixAngleType(static_cast<Tool::DrawFixAngleType>(c.type));
        tool->setFixAngle(c.angle);
        area->setDrawToolType(DrawToolType_Polyline);
        pressAt(20, 20);
        for (const Point& p : c.presses)
            pressAt(p.getX(), p.getY());
        // Only ends the line: (0, 0) is in none of the expected vertices.
        doubleAt(0, 0);
        const Vertices got = vertices(top());
        // Stops on a wrong count before the loop indexes both lists together.
        ASSERT_EQ(c.expected.size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(c.expected[i].first, got[i].first, 1e-9) << i;
            EXPECT_NEAR(c.expected[i].second, got[i].second, 1e-9) << i;
        }
    }
    review();
}

TEST_F(ShapeToolsTest, OneGestureShapesGiveAOnePixelBoxForAPressAndReleaseOnOnePoint)
{
    area->setDrawToolType(DrawToolType_Rectangle);
    pressAt(50, 50);
    releaseAt(50, 50);
    ASSERT_EQ(1u, layer()->getCount());
    const Extent box = top()->getExtent();
    EXPECT_EQ(50.0, box.getMinX());
    EXPECT_EQ(51.0, box.getMaxX());
    EXPECT_EQ(50.0, box.getMinY());
    EXPECT_EQ(51.0, box.getMaxY());
    expectFinished(1);

    area->setDrawToolType(DrawToolType_Ellipse);
    pressAt(100, 100);
    moveAt(150, 130);
    releaseAt(200, 160);
    // The box runs from the press to the release; the move on the way leaves no trace.
    EXPECT_EQ((Vertices{{100, 100}, {200, 100}, {200, 160}, {100, 160}}), vertices(top()));

    area->setDrawToolType(DrawToolType_Circle);
    pressAt(300, 200);
    releaseAt(300, 200);
    // The second point is set one pixel to the right, so a click without a drag does not give a
    // radius of zero.
    EXPECT_EQ((Vertices{{300, 200}, {301, 200}}), vertices(top()));

    area->setDrawToolType(DrawToolType_LinkLine);
    pressAt(220, 20);
    releaseAt(360, 90);
    EXPECT_EQ(7u, vertices(top()).size());
    // Rectangle, ellipse, circle and link line have each left one entry.
    expectFinished(4);
    review();
}

TEST_F(ShapeToolsTest, ArcEndsOnTheStartRadiusAndASecondClickOnTheCentreShiftsTheStart)
{
    area->setDrawToolType(DrawToolType_Arc);
    pressAt(200, 150);
    pressAt(250, 150);
    // The start point sets the radius to 50. This press is 100 below the centre and gives only the
    // direction, so the end is pulled in to (200, 200).
    pressAt(200, 250);
    const Vertices arc = vertices(top());
    ASSERT_EQ(3u, arc.size());
    EXPECT_NEAR(200.0, arc[2].first, 1e-9);
    EXPECT_NEAR(200.0, arc[2].second, 1e-9);
    expectFinished(1);

    area->setDrawToolType(DrawToolType_Pie);
    pressAt(100, 100);
    // A start on the centre would have no radius, so it moves to (101, 100), a radius of 1.
    pressAt(100, 100);
    EXPECT_EQ((Vertices{{100, 100}, {101, 100}, {100, 100}}), vertices(top()));
    // The pie still lacks its end point, so the double click must not finish it.
    doubleAt(120, 120);
    EXPECT_EQ(DrawToolType_Pie, area->getDrawToolType());
    // 40 to the left of the centre, brought onto the radius of 1: (99, 100).
    pressAt(60, 100);
    const Vertices pie = vertices(top());
    EXPECT_NEAR(99.0, pie[2].first, 1e-9);
    EXPECT_NEAR(100.0, pie[2].second, 1e-9);
    expectFinished(2);
    review();
}

TEST_F(ShapeToolsTest, BezierMirrorsEachControlPointThroughItsAnchorAndDropsTheDanglingOne)
{
    area->setDrawToolType(DrawToolType_Bezier);
    pressAt(40, 40);
    releaseAt(80, 120);
    pressAt(200, 60);
    releaseAt(240, 20);
    doubleAt(240, 20);
    // A press sets an anchor and its release a control point. For the second anchor the release at
    // (240, 20) is mirrored to (2 * 200 - 240, 2 * 60 - 20) = (160, 100), which leads into the
    // anchor. The point at (240, 20) would lead into a further segment, and as there is none it is
    // dropped.
    EXPECT_EQ((Vertices{{40, 40}, {80, 120}, {160, 100}, {200, 60}}), vertices(top()));
    expectFinished(1);
    review();
}

TEST_F(ShapeToolsTest, FreehandLineGrowsByTheStepWhileTheMouseMoves)
{
    area->setDrawToolType(DrawToolType_LineFluent);
    pressAt(0, 100);
    // The moves are 10 apart but vertices come 20 apart, so 10, 30 and 50 leave nothing. The
    // release at 60 adds no second point there.
    for (int i = 1; i <= 6; ++i)
        moveAt(10.0 * i, 100);
    releaseAt(60, 100);
    EXPECT_EQ((Vertices{{0, 100}, {20, 100}, {40, 100}, {60, 100}}), vertices(top()));
    expectFinished(1);
    review();
}

TEST_F(ShapeToolsTest, PointToolDropsOnePointAClickAndLeavesOnTheDoubleClick)
{
    area->setDrawToolType(DrawToolType_Point);
    moveAt(50, 50);
    // Moving alone puts a preview into the cache layer; nothing reaches the drawing layer until a
    // press.
    EXPECT_EQ(1u, list()->getCacheLayer()->getCount());
    pressAt(50, 50);
    moveAt(150, 80);
    pressAt(150, 80);
    EXPECT_EQ(DrawToolType_Point, area->getDrawToolType());
    ASSERT_EQ(2u, layer()->getCount());
    // Each point is a history entry of its own, unlike the vertices of a polyline, which share
    // one.
    EXPECT_EQ(2u, history());
    EXPECT_EQ(2u, query(0, 0, 400, 300).size());
    const Extent last = top()->getExtent();
    // The middle of the extent is compared, as a point object has a size around the place pressed.
    EXPECT_EQ(150.0, (last.getMinX() + last.getMaxX()) / 2);
    doubleAt(150, 80);
    EXPECT_EQ(DrawToolType_Pointer, area->getDrawToolType());
    // The preview has to go when the tool is left.
    EXPECT_EQ(0u, list()->getCacheLayer()->getCount());
    review();
}

TEST_F(ShapeToolsTest, OtherButtonsOnlyRecordTheEvent)
{
    area->setDrawToolType(DrawToolType_Rectangle);
    pressAt(10, 10, MouseButtons_Right);
    releaseAt(50, 50, MouseButtons_Right);
    EXPECT_EQ(0u, layer()->getCount());
    EXPECT_EQ(DrawToolType_Rectangle, area->getDrawToolType());
    auto* tool = static_cast<ToolObject*>(area->getTool(DrawToolType_Rectangle));
    // The right button draws nothing, but its press is still remembered: 10 is the x of the press,
    // not the 50 of the release.
    EXPECT_EQ(10.0, tool->getLastPointX());
    EXPECT_EQ(MouseButtons_Right, tool->getMouseEventArgs().button);
}

} // namespace
