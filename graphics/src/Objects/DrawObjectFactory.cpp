/*
 * Creates each kind of drawing object on the heap and returns a raw pointer that the caller must
 * release, through destroyDrawObject or by handing it to an owner. A failed allocation of the
 * object gives null instead of an exception, so results need checking before use. That covers only
 * the object's own memory: an exception thrown inside a constructor still reaches the caller.
 */
#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <new>

namespace Vel {
namespace GraphicsKit {

DrawArc* DrawObjectFactory::createDrawArc() { return new (std::nothrow) DrawArc; }

// Arc, arch and pie take centre, start and end in the same order. All three are plain points, so
// the compiler will not notice a swapped pair.
DrawArc* DrawObjectFactory::createDrawArc(const Point& centre, const Point& start, const Point& end)
{
    return new (std::nothrow) DrawArc(centre, start, end);
}

DrawArch* DrawObjectFactory::createDrawArch() { return new (std::nothrow) DrawArch; }

DrawArch* DrawObjectFactory::createDrawArch(const Point& centre, const Point& start, const Point& end)
{
    return new (std::nothrow) DrawArch(centre, start, end);
}

DrawPie* DrawObjectFactory::createDrawPie() { return new (std::nothrow) DrawPie; }

DrawPie* DrawObjectFactory::createDrawPie(const Point& centre, const Point& start, const Point& end)
{
    return new (std::nothrow) DrawPie(centre, start, end);
}

DrawBalloon* DrawObjectFactory::createDrawBalloon() { return new (std::nothrow) DrawBalloon; }

// The type comes in as an int and is cast without a range check, so the caller must pass a value
// of BalloonType.
DrawBalloon* DrawObjectFactory::createDrawBalloon(const Point& p1, const Point& p2, int balloonType, double rectRound,
                                                  double gapRate)
{
    return new (std::nothrow) DrawBalloon(p1, p2, static_cast<BalloonType>(balloonType), rectRound, gapRate);
}

DrawBezier* DrawObjectFactory::createDrawBezier() { return new (std::nothrow) DrawBezier; }

// A Bezier starts from a single point, unlike a line or curve, which takes two.
DrawBezier* DrawObjectFactory::createDrawBezier(const Point& first) { return new (std::nothrow) DrawBezier(first); }

DrawBezierClosed* DrawObjectFactory::createDrawBezierClosed() { return new (std::nothrow) DrawBezierClosed; }

DrawBezierClosed* DrawObjectFactory::createDrawBezierClosed(const Point& first)
{
    return new (std::nothrow) DrawBezierClosed(first);
}

DrawCircle* DrawObjectFactory::createDrawCircle() { return new (std::nothrow) DrawCircle; }

// The second point lies on the rim, so the order of the two matters.
DrawCircle* DrawObjectFactory::createDrawCircle(const Point& centre, const Point& rim)
{
    return new (std::nothrow) DrawCircle(centre, rim);
}

DrawCircle* DrawObjectFactory::createDrawCircle(double x1, double y1, double x2, double y2)
{
    return new (std::nothrow) DrawCircle(x1, y1, x2, y2);
}

DrawCurve* DrawObjectFactory::createDrawCurve() { return new (std::nothrow) DrawCurve; }

DrawCurve* DrawObjectFactory::createDrawCurve(const Point& from, const Point& to)
{
    return new (std::nothrow) DrawCurve(from, to);
}

DrawCurve* DrawObjectFactory::createDrawCurve(double x1, double y1, double x2, double y2)
{
    return new (std::nothrow) DrawCurve(x1, y1, x2, y2);
}

DrawCurveClosed* DrawObjectFactory::createDrawCurveClosed() { return new (std::nothrow) DrawCurveClosed; }

// Three points are the fewest that can enclose an area, which is why the closed curve and the
// polygon both start with three.
DrawCurveClosed* DrawObjectFactory::createDrawCurveClosed(const Point& p1, const Point& p2, const Point& p3)
{
    return new (std::nothrow) DrawCurveClosed(p1, p2, p3);
}

DrawEllipse* DrawObjectFactory::createDrawEllipse() { return new (std::nothrow) DrawEllipse; }

DrawEllipse* DrawObjectFactory::createDrawEllipse(const Point& p1, const Point& p2)
{
    return new (std::nothrow) DrawEllipse(p1, p2);
}

// A group is created without any points.
DrawGroup* DrawObjectFactory::createDrawGroup() { return new (std::nothrow) DrawGroup; }

DrawLabel* DrawObjectFactory::createDrawLabel() { return new (std::nothrow) DrawLabel; }

DrawLabel* DrawObjectFactory::createDrawLabel(const Point& p1, const Point& p2)
{
    return new (std::nothrow) DrawLabel(p1, p2);
}

DrawLabelPoint* DrawObjectFactory::createDrawLabelPoint() { return new (std::nothrow) DrawLabelPoint; }

// Takes one anchor, where createDrawLabel takes two points.
DrawLabelPoint* DrawObjectFactory::createDrawLabelPoint(const Point& anchor)
{
    return new (std::nothrow) DrawLabelPoint(anchor);
}

DrawLine* DrawObjectFactory::createDrawLine() { return new (std::nothrow) DrawLine; }

DrawLine* DrawObjectFactory::createDrawLine(const Point& from, const Point& to)
{
    return new (std::nothrow) DrawLine(from, to);
}

// The numbers go on as two x, y pairs, not as all x values followed by all y values.
DrawLine* DrawObjectFactory::createDrawLine(double x1, double y1, double x2, double y2)
{
    return new (std::nothrow) DrawLine(x1, y1, x2, y2);
}

DrawLinkLine* DrawObjectFactory::createDrawLinkLine() { return new (std::nothrow) DrawLinkLine; }

DrawLinkLine* DrawObjectFactory::createDrawLinkLine(const Point& from, const Point& to)
{
    return new (std::nothrow) DrawLinkLine(from, to);
}

DrawPolygon* DrawObjectFactory::createDrawPolygon() { return new (std::nothrow) DrawPolygon; }

DrawPolygon* DrawObjectFactory::createDrawPolygon(const Point& p1, const Point& p2, const Point& p3)
{
    return new (std::nothrow) DrawPolygon(p1, p2, p3);
}

DrawRectangle* DrawObjectFactory::createDrawRectangle() { return new (std::nothrow) DrawRectangle; }

DrawRectangle* DrawObjectFactory::createDrawRectangle(const Point& p1, const Point& p2)
{
    // The rectangle is built in two steps, default construction and then init, so the null check
    // must come in between: init on a failed allocation would run on a null pointer.
    auto* made = new (std::nothrow) DrawRectangle;
    if (made)
        made->init(p1, p2);
    return made;
}

DrawTable* DrawObjectFactory::createDrawTable() { return new (std::nothrow) DrawTable; }

// Rows come before columns; both are ints, so a swap compiles and gives a differently divided
// table.
DrawTable* DrawObjectFactory::createDrawTable(const Point& p1, const Point& p2, int rows, int cols)
{
    return new (std::nothrow) DrawTable(p1, p2, rows, cols);
}

DrawPoint* DrawObjectFactory::createDrawPoint() { return new (std::nothrow) DrawPoint; }

DrawPoint* DrawObjectFactory::createDrawPoint(const Point& point) { return new (std::nothrow) DrawPoint(point); }

// Deleting null does nothing, so the result of a failed creation can be passed here. An object
// still held by a DrawObjectContainer must be removed from it first, or clearing that container
// with destroy would delete it a second time.
void DrawObjectFactory::destroyDrawObject(DrawObject* object) { delete object; }

} // namespace GraphicsKit
} // namespace Vel
