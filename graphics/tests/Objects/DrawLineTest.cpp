/*
 * Checks lines, link connectors and polygons as drawing objects: the vertices they build and how
 * edits, extents, validity, hit tests, tool previews and clones behave. The tests set up probe
 * objects and mostly compare exact vertex lists, reading an object's own geometry through getPoint
 * and a preview from what getDrawGeometry returns. For a preview the tool, and a view where y has
 * to be flipped, are attached first, then the mouse is moved, and the geometry is asked for last.
 * One test rasterises instead and compares the inked pixels with the extent.
 */
#include "ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ObjectCheck;
using GeometryFixture::rawPolygon;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;

namespace {

class DrawLineTest : public ObjectFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so poolOff has the last word on pooling before a test body
        // starts.
        ObjectFixture::SetUp();
        poolOff();
    }
};

// Walks the indices upward until getPoint answers its out-of-range value, x = -999999, so no
// vertex count is needed. A real vertex with that x would end the list early. The last argument is
// false, so the coordinates come back without the object's matrix applied.
std::vector<Location> drawLineVertices(const DrawObject& object)
{
    std::vector<Location> out;
    for (int i = 0;; ++i) {
        const Location p = object.getPoint(i, 0, 0, false);
        if (p.x == -999999.0)
            return out;
        out.push_back(p);
    }
}

// The cast is unchecked: the caller has to pass a line string or a ring, not null, a point or a
// whole polygon.
std::vector<Location> drawLineVertices(const Vel::Geometries::Geometry* g)
{
    std::vector<Location> out;
    for (const Point& p : static_cast<const LineString*>(g)->getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

TEST_F(DrawLineTest, LinkLineIsBuiltAndDraggedAxisParallel)
{
    // The connector runs vertically to half height, across, then vertically again. Each of the
    // three segments also carries its midpoint, which makes 2 * 3 + 1 = 7 vertices: the bar lies
    // at y = (0 + 8) / 2 = 4 and the midpoints are (0, 2), (5, 4) and (10, 6).
    LinkProbe link(Point(0, 0), Point(10, 8));
    EXPECT_EQ(DrawObjectType_LinkLine, link.getType());
    const std::vector<Location> made = {{0, 0}, {0, 2}, {0, 4}, {5, 4}, {10, 4}, {10, 6}, {10, 8}};
    EXPECT_EQ(made, drawLineVertices(link));

    // Coinciding ends do not shorten the list; seven equal vertices come out.
    LinkProbe same(Point(3, 3), Point(3, 3));
    EXPECT_EQ(std::vector<Location>(7, Location(3, 3)), drawLineVertices(same));

    struct Case {
        int index;
        Location to;
        int answer;
        std::vector<Location> after;
    };
    // Dragging vertex 3 moves the whole bar to y = 7, and the midpoints beside it follow to 3.5
    // and 7.5. Dragging the end, vertex 6, to x = 12 leaves the bar at y = 4 and puts its midpoint
    // at x = 6. Indices 7 and -1 lie just outside the list and change nothing.
    const std::vector<Case> cases = {
        {3, {5, 7}, 3, {{0, 0}, {0, 3.5}, {0, 7}, {5, 7}, {10, 7}, {10, 7.5}, {10, 8}}},
        {6, {12, 8}, 6, {{0, 0}, {0, 2}, {0, 4}, {6, 4}, {12, 4}, {12, 6}, {12, 8}}},
        {7, {1, 1}, -1, made},
        {-1, {1, 1}, -1, made},
    };
    for (const Case& k : cases) {
        // A new connector for each case keeps one drag from feeding into the next.
        LinkProbe l(Point(0, 0), Point(10, 8));
        EXPECT_EQ(k.answer, l.movePoint(k.to.x, k.to.y, k.index, 0, 0)) << k.index;
        EXPECT_EQ(k.after, drawLineVertices(l)) << k.index;
    }
    // The first inner corner dragged puts a jog into the first segment.
    LinkProbe jog(Point(0, 0), Point(10, 8));
    // The answer is the dragged vertex's new index, not the 2 that was passed in. Two segments are
    // added, so the count goes from 7 to 2 * 5 + 1 = 11, and index 2 now names (0, 2), a point on
    // the original first segment.
    EXPECT_EQ(6, jog.movePoint(2, 5, 2, 0, 0));
    EXPECT_EQ(11u, static_cast<LineString*>(jog.getGeometry())->getPointsCount());
    EXPECT_EQ(Location(2, 5), jog.getPoint(6, 0, 0, false));
    EXPECT_EQ(Location(0, 2), jog.getPoint(2, 0, 0, false));
    // Longer than a new connector, it still keeps every vertex.
    EXPECT_EQ(0, jog.removePoint(0, 0, 0));
    EXPECT_EQ(11u, static_cast<LineString*>(jog.getGeometry())->getPointsCount());
}

TEST_F(DrawLineTest, ExtentGrowsByHalfTheWidthAcrossAFlatLine)
{
    struct Case {
        double width;
        bool style;
        double minY, maxY;
    };
    // Half the width goes to each side across the line: 5 - 1 = 4 and 5 + 1 = 6. Along the line x
    // stays 0 to 10, and a zero width or a missing style adds nothing.
    for (const Case& k : {Case{2.0, true, 4.0, 6.0}, Case{0.0, true, 5.0, 5.0}, Case{0.0, false, 5.0, 5.0}}) {
        LineProbe line(0, 5, 10, 5);
        if (k.style)
            line.setGraphicsProperties(pixelStyle(PaintCheck::kRed, k.width), true);
        const Extent e = line.getExtent();
        EXPECT_EQ(0.0, e.getMinX());
        EXPECT_EQ(10.0, e.getMaxX());
        EXPECT_EQ(k.minY, e.getMinY()) << k.width;
        EXPECT_EQ(k.maxY, e.getMaxY()) << k.width;
    }
    // For an upright line the growth is in x instead: 5 - 4 / 2 = 3, while y still starts at 0.
    LineProbe upright(5, 0, 5, 10);
    upright.setGraphicsProperties(pixelStyle(PaintCheck::kRed, 4.0), true);
    EXPECT_EQ(3.0, upright.getExtent().getMinX());
    EXPECT_EQ(0.0, upright.getExtent().getMinY());
}

TEST_F(DrawLineTest, ValidityOfLines)
{
    LineProbe ends(1, 1, 1, 1);
    EXPECT_FALSE(ends.isValid());
    LineProbe three(1, 1, 1, 1);
    // A third vertex makes the line valid even though all three coincide; the coinciding ends
    // count against a line of two vertices.
    three.insertPoint(1, 1, 1, 0, 0, true);
    EXPECT_TRUE(three.isValid());
    LineProbe none;
    EXPECT_FALSE(none.isValid());
    none.setGeometry(GeometryFactory::createPoint(1, 1), true);
    EXPECT_FALSE(none.isValid());
    // A line object accepts a polygon as valid geometry, whereas the point before it was refused.
    none.setGeometry(rawPolygon({{0, 0}, {4, 0}, {4, 4}, {0, 0}}), true);
    EXPECT_TRUE(none.isValid());
}

TEST_F(DrawLineTest, InkBoxOfEachKindIsItsExtent)
{
    FlipView view;
    const Color blue = PaintCheck::kBlue;
    std::vector<ObjectPtr<DrawObject>> objects;
    objects.emplace_back(new LineProbe(10, 20, 80, 70));
    objects.emplace_back(new LinkProbe(Point(15, 15), Point(85, 80)));
    auto* polygon = new PolygonProbe();
    polygon->setGeometry(rawPolygon({{20, 20}, {70, 25}, {50, 85}, {20, 20}}), true);
    objects.emplace_back(polygon);
    for (auto& object : objects) {
        object->setTransformClientImpl(&view);
        object->setGraphicsProperties(pixelStyle(PaintCheck::kRed, 2.0, &blue), true);
        ContextPtr c = PaintCheck::sharpContext(100, 100);
        object->draw(c.get());
        RenderCheck::keepRender(c.get(), std::to_string(object->getType()));
        const Extent e = object->getExtent();
        const RenderCheck::InkBox box = RenderCheck::inkBox(c.get());
        // Two pixels leave room for the stroke's half width of 1 and for the ink box's whole-pixel
        // bounds.
        const double slack = 1.0 + 1.0;
        EXPECT_NEAR(e.getMinX(), box.x0, slack) << object->getType();
        EXPECT_NEAR(e.getMaxX(), box.x1, slack) << object->getType();
        // The view turns y over, so map y lands on row 100 - y and the extent's top edge is
        // compared with the box's first row. For the line's upper end that is 100 - 70 = 30.
        EXPECT_NEAR(100.0 - e.getMaxY(), box.y0, slack) << object->getType();
        EXPECT_NEAR(100.0 - e.getMinY(), box.y1, slack) << object->getType();
    }
}

TEST_F(DrawLineTest, PolylineToolShowsTheCorrectedMouseAsTheLastVertex)
{
    FlipView view;
    ProbeTool tool(DrawToolType_Polyline);
    tool.snap = true;
    // Two equal vertices stand for a polyline just begun: the first is fixed, the second is the
    // one the preview moves.
    LineProbe line(10, 10, 10, 10);
    line.setTransformClientImpl(&view);
    line.setTool(&tool);
    // Client (33, 62) is map (33, 38), snapped to (30, 40).
    moveMouse(tool, Point(33, 62));
    GeometryFixture::Owned<Vel::Geometries::Geometry> shown(line.getDrawGeometry());
    EXPECT_EQ((std::vector<Location>{{10, 10}, {30, 40}}), drawLineVertices(shown.get()));
    // The object's own line is not touched by the preview.
    EXPECT_EQ((std::vector<Location>{{10, 10}, {10, 10}}), drawLineVertices(line));
    // A tool of another kind shows the line as it is.
    ProbeTool other(DrawToolType_Rectangle);
    line.setTool(&other);
    GeometryFixture::Owned<Vel::Geometries::Geometry> plain(line.getDrawGeometry());
    EXPECT_EQ(2u, static_cast<LineString*>(plain.get())->getPointsCount());
}

TEST_F(DrawLineTest, FreehandStepAppendsOnlyFarEnoughMoves)
{
    FluentTool tool;
    LineProbe line(0, 0, 0, 0);
    line.setTool(&tool);
    // A move of 5 shows up in the preview but is too short to be recorded in the line.
    moveMouse(tool, Point(5, 0));
    GeometryFixture::Owned<Vel::Geometries::Geometry> near(line.getDrawGeometry());
    EXPECT_EQ((std::vector<Location>{{0, 0}, {5, 0}}), drawLineVertices(near.get()));
    EXPECT_EQ((std::vector<Location>{{0, 0}, {0, 0}}), drawLineVertices(line));
    moveMouse(tool, Point(20, 0));
    // Asking for the draw geometry is what records the step, so this call is needed although its
    // result is not read. The first recorded step replaces the duplicate start vertex, giving two
    // vertices; the next one, at 40, appends a third.
    GeometryFixture::Owned<Vel::Geometries::Geometry> far(line.getDrawGeometry());
    EXPECT_EQ((std::vector<Location>{{0, 0}, {20, 0}}), drawLineVertices(line));
    moveMouse(tool, Point(40, 0));
    GeometryFixture::Owned<Vel::Geometries::Geometry> again(line.getDrawGeometry());
    EXPECT_EQ((std::vector<Location>{{0, 0}, {20, 0}, {40, 0}}), drawLineVertices(line));
}

TEST_F(DrawLineTest, LinkLinePreviewFollowsTheMouseFromItsStart)
{
    FlipView view;
    ProbeTool tool(DrawToolType_LinkLine);
    LinkProbe link(Point(0, 0), Point(0, 0));
    link.setTransformClientImpl(&view);
    link.setTool(&tool);
    // Client (10, 92) is map (10, 100 - 92) = (10, 8), so the preview has the same seven vertices
    // as a connector built between those ends.
    moveMouse(tool, Point(10, 92));
    GeometryFixture::Owned<Vel::Geometries::Geometry> shown(link.getDrawGeometry());
    EXPECT_EQ((std::vector<Location>{{0, 0}, {0, 2}, {0, 4}, {5, 4}, {10, 4}, {10, 6}, {10, 8}}),
              drawLineVertices(shown.get()));
}

TEST_F(DrawLineTest, PolygonValidityClosingVertexAndPreview)
{
    struct Case {
        const char* name;
        Vel::Geometries::Geometry* geometry;
        bool valid;
    };
    // With vertex 0 doubled, the four-point ring has just two distinct corners and fails, while
    // the five-point ring still has three and passes. The loop hands each geometry over to a
    // polygon, so the table can be walked once.
    const Case cases[] = {
        {"4-point ring, point 0 repeated", rawPolygon({{0, 0}, {0, 0}, {4, 4}, {0, 0}}), false},
        {"5-point ring, point 0 repeated", rawPolygon({{0, 0}, {0, 0}, {4, 4}, {4, 0}, {0, 0}}), true},
        {"triangle", rawPolygon({{0, 0}, {4, 0}, {4, 4}, {0, 0}}), true},
        {"line string", GeometryFactory::createLineString(GeometryFixture::points({{0, 0}, {1, 1}})), true},
        {"empty multipolygon", GeometryFactory::createMultiPolygon(), true},
        {"no geometry", nullptr, false},
    };
    for (const Case& k : cases) {
        PolygonProbe p;
        p.setGeometry(k.geometry, true);
        EXPECT_EQ(k.valid, p.isValid()) << k.name;
    }

    PolygonProbe square;
    square.setGeometry(rawPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), true);
    DrawObject* hit = nullptr;
    int ring = -1, part = -1;
    // Vertices 0 and 4 share this corner, and the lower index is the answer.
    EXPECT_EQ(0, square.hitTest(hit, ring, part, Location(0.2, 0.1), 1.0, true, false));
    EXPECT_EQ(&square, hit);
    EXPECT_EQ(2, square.hitTest(hit, ring, part, Location(10, 10.5), 1.0, false, false));
    // The middle of the square is inside its area but far from its corners, and this hit test
    // answers for vertices, not for the fill.
    EXPECT_EQ(-1, square.hitTest(hit, ring, part, Location(5, 5), 1.0, false, false));

    FlipView view;
    ProbeTool tool(DrawToolType_Polygon);
    PolygonProbe placing;
    // Four equal points form a closed ring before its second corner is placed. The preview writes
    // the mouse, map (8, 9), into vertex 1 and leaves the first and last points equal, so the ring
    // stays closed.
    placing.setGeometry(rawPolygon({{3, 3}, {3, 3}, {3, 3}, {3, 3}}), true);
    placing.setTransformClientImpl(&view);
    placing.setTool(&tool);
    moveMouse(tool, Point(8, 91));
    GeometryFixture::Owned<Vel::Geometries::Geometry> shown(placing.getDrawGeometry());
    const auto* polygon = static_cast<const Vel::Geometries::Polygon*>(shown.get());
    EXPECT_EQ((std::vector<Location>{{3, 3}, {8, 9}, {3, 3}, {3, 3}}), drawLineVertices(polygon->getExteriorRing()));
}

TEST_F(DrawLineTest, HitTestAnswersTheVertexUnderTheMatrix)
{
    LineProbe line(0, 0, 10, 0);
    // The shift is kept in the matrix and the vertices stay at y = 0. A hit near (10, 5) and a
    // miss at (10, 0) show that the test uses the moved positions.
    line.move(0, 5, false);
    DrawObject* hit = nullptr;
    int ring = -1, part = -1;
    EXPECT_EQ(1, line.hitTest(hit, ring, part, Location(10, 5.5), 1.0, false, false));
    EXPECT_EQ(-1, line.hitTest(hit, ring, part, Location(10, 0), 1.0, false, false));
    EXPECT_EQ(0, ring);
    EXPECT_EQ(0, part);
}

TEST_F(DrawLineTest, CloneOfEachKindKeepsItsKind)
{
    LinkProbe link(Point(0, 0), Point(10, 8));
    ObjectPtr<DrawObject> copy(link.clone());
    // A clone can be null, as BaseProbe's is, so this has to stop the test before the copy is
    // dereferenced.
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(DrawObjectType_LinkLine, copy->getType());
    EXPECT_TRUE(link == *copy);
    PolygonProbe polygon;
    polygon.setGeometry(rawPolygon({{0, 0}, {4, 0}, {4, 4}, {0, 0}}), true);
    ObjectPtr<DrawObject> polygonCopy(polygon.clone());
    EXPECT_EQ(DrawObjectType_Polygon, polygonCopy->getType());
    EXPECT_NE(polygon.getGeometry(), polygonCopy->getGeometry());
}

} // namespace
