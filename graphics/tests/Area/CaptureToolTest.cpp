/*
 * Checks the capture tool of the drawing area on small hand-made shapes whose snap points can be
 * worked out on paper. One test turns each row of a table into drawn objects, aims the cursor and
 * compares the kind and the map point found; another reads the defaults of a fresh tool and its
 * clone; the last hovers the mouse and samples the marker's pixels in the front context. The cases
 * within a test share one area and one tool, so the enabled kinds have to be set before each
 * capture. Cursors are written in map units and flipped to client y, as 300 - y, when they are
 * sent.
 */
#include "AreaTestSupport.h"

#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Objects/DrawPolygon.h>

#include <Geometries/GeometryFactory.h>

#include <string>

namespace {

using namespace AreaCheck;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::GeometryFactory;

// Two map units per client pixel, y up.
class CaptureHalfView : public TransformClientImpl {
public:
    // Map (100, 100) is client (50, 250), and transClientToMap takes it back. The two must stay
    // inverse to each other.
    void transMapToClient(double x, double y, double& cx, double& cy) const override
    {
        cx = x / 2;
        cy = areaHeight - y / 2;
    }
    void transClientToMap(double cx, double cy, double& x, double& y) const override
    {
        x = cx * 2;
        y = (areaHeight - cy) * 2;
    }
    // A scale other than 1 is what lets a tolerance in pixels be told apart from one in map units.
    double getPixelWidth() const override { return 2.0; }
    double getPixelHeight() const override { return 2.0; }
    double getReversePixelWidth() const override { return 0.5; }
    double getReversePixelHeight() const override { return 0.5; }
};

GeoVectorT<Point> capturePoints(const std::vector<Point>& points)
{
    GeoVectorT<Point> out;
    for (const Point& p : points)
        out.push_back(p);
    return out;
}

// The returned object is in no layer yet; the caller adds it or keeps it. An empty list is
// allowed, and the table test uses that to set the geometry afterwards.
DrawObject* captureLine(const std::vector<Point>& points)
{
    GeoVectorT<Point> vertices = capturePoints(points);
    DrawLine* line = DrawObjectFactory::createDrawLine();
    line->setGeometry(GeometryFactory::createLineString(vertices), true);
    return line;
}

// One row of the table. Points are in map units, and kinds is the value handed to setCaptureType,
// either a single kind, all of them or 0 for none.
struct CaptureCase {
    std::string name;
    std::vector<std::vector<Point>> lines;
    int kinds;
    Point cursor;
    // Index into lines of the edited object (-1 none), kept out of the
    // layer when it is a new object (vertex index -2).
    int edited;
    // An index of 0 or more is the vertex being dragged, -1 goes with no edited object or one
    // moved as a whole, and -2 marks an object still being drawn.
    int vertexIndex;
    // Set in the rows for the extension of a line, which select the first object before capturing.
    bool selectFirst;
    CaptureType expectedKind;
    // Rows that expect no capture still compare the point and want (0, 0), not the -999999 that a
    // tool reports before its first capture.
    Point expected;
};

class CaptureToolTest : public AreaFixture {};

TEST_F(CaptureToolTest, KindsAreTriedInOrderWithTheirOwnRules)
{
    const Point none(0, 0);
    // Order beats distance: in the row "node before intersect" the cursor (101, 49) is 1.4 from
    // the crossing (100, 50) and 2.8 from the vertex (103, 47), yet the vertex wins. In the last
    // row, dragging vertex 1 makes (100, 10) the midpoint of its neighbours (0, 10) and (200, 10),
    // whereas its own segments have theirs at x = 50 and 150.
    const std::vector<CaptureCase> cases = {
        {"nothing enabled", {{Point(50, 50), Point(150, 50)}}, 0, Point(51, 51), -1, -1, false, CaptureType_None, none},
        {"node", {{Point(50, 50), Point(150, 50)}}, CaptureType_All, Point(51, 52), -1, -1, false, CaptureType_Node,
         Point(50, 50)},
        {"node before intersect",
         {{Point(50, 50), Point(150, 50)}, {Point(100, 0), Point(100, 100)}, {Point(103, 47), Point(103, 20)}},
         CaptureType_All, Point(101, 49), -1, -1, false, CaptureType_Node, Point(103, 47)},
        {"intersect",
         {{Point(50, 50), Point(150, 50)}, {Point(100, 0), Point(100, 100)}, {Point(103, 47), Point(103, 20)}},
         CaptureType_Intersect, Point(101, 49), -1, -1, false, CaptureType_Intersect, Point(100, 50)},
        {"end-touching segments do not cross", {{Point(50, 50), Point(100, 50)}, {Point(100, 50), Point(100, 100)}},
         CaptureType_Intersect, Point(101, 51), -1, -1, false, CaptureType_None, none},
        {"midpoint", {{Point(50, 50), Point(150, 50)}}, CaptureType_MidPoint, Point(102, 52), -1, -1, false,
         CaptureType_MidPoint, Point(100, 50)},
        {"midpoint out of reach", {{Point(50, 50), Point(150, 50)}}, CaptureType_MidPoint, Point(110, 52), -1, -1,
         false, CaptureType_None, none},
        {"edge", {{Point(50, 50), Point(150, 50)}}, CaptureType_Edge, Point(80, 53), -1, -1, false, CaptureType_Edge,
         Point(80, 50)},
        {"center", {{Point(50, 50), Point(70, 50), Point(70, 70), Point(50, 70), Point(50, 50)}}, CaptureType_Center,
         Point(61, 61), -1, -1, false, CaptureType_Center, Point(60, 60)},
        {"added line beyond the end", {{Point(50, 50), Point(100, 50)}}, CaptureType_AddedLine, Point(120, 52), -1, -1,
         true, CaptureType_AddedLine, Point(120, 50)},
        {"added line never inside the segment", {{Point(50, 50), Point(100, 50)}}, CaptureType_AddedLine,
         Point(80, 52), -1, -1, true, CaptureType_None, none},
        {"moved object is no target of itself", {{Point(50, 50), Point(150, 50)}}, CaptureType_Node, Point(51, 51), 0,
         -1, false, CaptureType_None, none},
        {"level with the last vertex", {{Point(50, 50), Point(100, 80)}}, CaptureType_HorizalLine, Point(200, 82), 0,
         -2, false, CaptureType_HorizalLine, Point(200, 80)},
        {"plumb with the last vertex", {{Point(50, 50), Point(100, 80)}}, CaptureType_VerticalLine, Point(102, 150),
         0, -2, false, CaptureType_VerticalLine, Point(100, 150)},
        {"foot from the last vertex", {{Point(50, 50), Point(80, 60)}, {Point(0, 100), Point(200, 100)}},
         CaptureType_PrjPoint, Point(81, 101), 0, -2, false, CaptureType_PrjPoint, Point(80, 100)},
        {"dragged vertex leaves its own segments", {{Point(0, 10), Point(100, 10), Point(200, 10)}},
         CaptureType_MidPoint, Point(101, 12), 0, 1, false, CaptureType_MidPoint, Point(100, 10)},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one layer and selection, so both are reset first; otherwise shapes of an
        // earlier row could be snapped to.
        layer()->clear(false);
        list()->unselectAll();
        std::vector<DrawObject*> made;
        DrawObject* newObject = nullptr;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const std::vector<Point>& v = c.lines[i];
            DrawObject* object = nullptr;
            // Five points with equal first and last become a polygon, and anything else becomes a
            // line. A new row with such a closed line would therefore be tested as a polygon.
            if (v.size() == 5 && v.front() == v.back()) {
                DrawPolygon* polygon = DrawObjectFactory::createDrawPolygon();
                polygon->setGeometry(
                    GeometryFactory::createPolygon(GeometryFactory::createLinearRing(capturePoints(v)), true),
                    true);
                object = polygon;
            } else {
                object = captureLine({});
                object->setGeometry(GeometryFactory::createLineString(capturePoints(v)), true);
            }
            // Set here for every object because one still being drawn does not go through
            // addObject, which would otherwise give it the view.
            object->setTransformClientImpl(&view);
            if (static_cast<int>(i) == c.edited && c.vertexIndex == -2)
                newObject = object;
            else
                addObject(object);
            made.push_back(object);
        }
        // Done once all objects exist, so only the first shape of the row is selected.
        if (c.selectFirst)
            made[0]->setSelected(true);
        CaptureTool* capture = area->getCaptureTool();
        capture->setCaptureType(c.kinds);
        DrawObject* edited = c.edited >= 0 ? made[static_cast<std::size_t>(c.edited)] : nullptr;
        // The cursor goes in as client pixels, for example map (51, 52) as (51, 248), while the
        // captured point is read back in map units.
        capture->setCaptureAttri(area, Location(c.cursor.getX(), areaHeight - c.cursor.getY()), edited, c.vertexIndex,
                                 0, 0);
        EXPECT_EQ(c.expectedKind != CaptureType_None, capture->getIsCaptured());
        EXPECT_EQ(c.expectedKind, capture->getCaptureTypeCur());
        const Location at = capture->getCapturePoint(nullptr, false);
        EXPECT_NEAR(c.expected.getX(), at.x, 1e-9);
        EXPECT_NEAR(c.expected.getY(), at.y, 1e-9);
        // An object kept out of the layer is released here; in other rows the pointer is null and
        // this does nothing. The checks above do not return on failure, so a failing row still
        // gets here.
        delete newObject;
    }
}

// The order checked here is the priority that the table test depends on when several kinds are in
// reach.
TEST_F(CaptureToolTest, NewToolCapturesNothingAndKeepsItsDefaults)
{
    CaptureTool* capture = area->getCaptureTool();
    EXPECT_TRUE(capture->getCaptureSwitch());
    EXPECT_EQ(0, capture->getCaptureType());
    const std::vector<CaptureType> order = capture->getCaptureTypeRelation();
    EXPECT_EQ((std::vector<CaptureType>{CaptureType_Node, CaptureType_PrjPoint, CaptureType_HorizalLine,
                                        CaptureType_VerticalLine, CaptureType_Intersect, CaptureType_MidPoint,
                                        CaptureType_Edge, CaptureType_Center, CaptureType_AddedLine}),
              order);
    // This value marks a tool that has not captured yet, and the clone below is expected to report
    // it too.
    EXPECT_EQ(-999999.0, capture->getCapturePoint(nullptr, false).x);
    CaptureHalfView half;
    EXPECT_EQ(5.0, capture->getToleranceNode(&half, true));
    // The reach is 5 pixels, and at 2 map units a pixel that makes 10 map units. Without a view,
    // the call below gives the plain 5.
    EXPECT_EQ(10.0, capture->getToleranceNode(&half, false));
    EXPECT_EQ(5.0, capture->getToleranceVerticalLine(nullptr, false));
    CaptureTool* copy = capture->clone();
    EXPECT_EQ(order, copy->getCaptureTypeRelation());
    EXPECT_EQ(-999999.0, copy->getCapturePoint(nullptr, false).y);
    CaptureTool::destroy(copy);
}

// Both lines have their midpoint at (100, 50), where they also cross, so a few cursors around that
// point serve most of the kinds.
TEST_F(CaptureToolTest, MarkersAreDrawnInTheKindsColourAtTheCapturedPixel)
{
    addObject(captureLine({Point(50, 50), Point(150, 50)}));
    addObject(captureLine({Point(100, 0), Point(100, 100)}));
    // Paints the lines once before the mouse moves, so that the markers are drawn over a finished
    // picture.
    area->setRedraw(true);
    area->drawArea_Paint();
    struct Marker {
        int kind;
        Point cursor;
        Color colour;
    };
    const std::vector<Marker> markers = {
        {CaptureType_Node, Point(51, 51), Color(255, 0, 255, 0)},
        {CaptureType_Intersect, Point(101, 49), Color(255, 255, 0, 255)},
        {CaptureType_MidPoint, Point(101, 52), Color(255, 0, 0, 255)},
        {CaptureType_Edge, Point(130, 52), Color(255, 255, 255, 0)},
        {CaptureType_Center, Point(100, 51), Color(255, 0, 255, 255)},
    };
    for (const Marker& m : markers) {
        area->getCaptureTool()->setCaptureType(m.kind);
        // Passes button 0 because the helper defaults to the left button, and this is meant as
        // hovering, not dragging.
        move(m.cursor.getX(), areaHeight - m.cursor.getY(), 0);
        ASSERT_TRUE(area->getCaptured()) << m.kind;
        // Asked with the view and true, the point comes back in client pixels: the vertex (50, 50)
        // is at (50, 250).
        const Location at = area->getCaptureTool()->getCapturePoint(&view, true);
        // The lower edge of the triangle, 5 pixels below the point; the
        // intersect marker's 2-pixel line covers the row fully.
        const int x = static_cast<int>(at.x) + 2, y = static_cast<int>(at.y) + 5;
        // Other markers are sampled one row higher than the intersect marker. For the vertex at
        // (50, 250) that is pixel (52, 254), for the crossing at (100, 250) it is (102, 255).
        const Color seen = m.kind == CaptureType_Intersect ? RenderCheck::pixel(front.get(), x, y)
                                                          : RenderCheck::pixel(front.get(), x, y - 1);
        // A full channel must be exactly 255, while a dark one may reach 199, which leaves room
        // for blending at the marker's edge. A plain white pixel still fails wherever a channel
        // should be dark.
        for (int channel = 0; channel < 3; ++channel) {
            const int want = channel == 0 ? m.colour.red() : channel == 1 ? m.colour.green() : m.colour.blue();
            const int got = channel == 0 ? seen.red() : channel == 1 ? seen.green() : seen.blue();
            if (want == 255)
                EXPECT_EQ(255, got) << m.kind << " channel " << channel;
            else
                EXPECT_LT(got, 200) << m.kind << " channel " << channel;
        }
        // The kind's number as suffix gives each marker's picture its own name.
        RenderCheck::keepRender(front.get(), std::to_string(m.kind));
    }
}

} // namespace
