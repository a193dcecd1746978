#pragma once

// Makes every kind of drawing object in its constructor's state. The caller
// owns the result and frees it with destroyDrawObject; null when the memory
// cannot be had.

#include <GraphicsKit/Objects/DrawArc.h>
#include <GraphicsKit/Objects/DrawBalloon.h>
#include <GraphicsKit/Objects/DrawBezier.h>
#include <GraphicsKit/Objects/DrawCircle.h>
#include <GraphicsKit/Objects/DrawCurve.h>
#include <GraphicsKit/Objects/DrawEllipse.h>
#include <GraphicsKit/Objects/DrawGroup.h>
#include <GraphicsKit/Objects/DrawLabel.h>
#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Objects/DrawPoint.h>
#include <GraphicsKit/Objects/DrawPolygon.h>
#include <GraphicsKit/Objects/DrawRectangle.h>
#include <GraphicsKit/Objects/DrawTable/DrawTable.h>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory {
public:
    using Point = Geometries::Point;

    static DrawArc* createDrawArc();
    static DrawArc* createDrawArc(const Point& centre, const Point& start, const Point& end);
    static DrawArch* createDrawArch();
    static DrawArch* createDrawArch(const Point& centre, const Point& start, const Point& end);
    static DrawPie* createDrawPie();
    static DrawPie* createDrawPie(const Point& centre, const Point& start, const Point& end);
    static DrawBalloon* createDrawBalloon();
    static DrawBalloon* createDrawBalloon(const Point& p1, const Point& p2, int balloonType, double rectRound,
                                          double gapRate);
    static DrawBezier* createDrawBezier();
    static DrawBezier* createDrawBezier(const Point& first);
    static DrawBezierClosed* createDrawBezierClosed();
    static DrawBezierClosed* createDrawBezierClosed(const Point& first);
    static DrawCircle* createDrawCircle();
    static DrawCircle* createDrawCircle(const Point& centre, const Point& rim);
    static DrawCircle* createDrawCircle(double x1, double y1, double x2, double y2);
    static DrawCurve* createDrawCurve();
    static DrawCurve* createDrawCurve(const Point& from, const Point& to);
    static DrawCurve* createDrawCurve(double x1, double y1, double x2, double y2);
    static DrawCurveClosed* createDrawCurveClosed();
    static DrawCurveClosed* createDrawCurveClosed(const Point& p1, const Point& p2, const Point& p3);
    static DrawEllipse* createDrawEllipse();
    static DrawEllipse* createDrawEllipse(const Point& p1, const Point& p2);
    static DrawGroup* createDrawGroup();
    static DrawLabel* createDrawLabel();
    static DrawLabel* createDrawLabel(const Point& p1, const Point& p2);
    static DrawLabelPoint* createDrawLabelPoint();
    static DrawLabelPoint* createDrawLabelPoint(const Point& anchor);
    static DrawLine* createDrawLine();
    static DrawLine* createDrawLine(const Point& from, const Point& to);
    static DrawLine* createDrawLine(double x1, double y1, double x2, double y2);
    static DrawLinkLine* createDrawLinkLine();
    static DrawLinkLine* createDrawLinkLine(const Point& from, const Point& to);
    static DrawPolygon* createDrawPolygon();
    static DrawPolygon* createDrawPolygon(const Point& p1, const Point& p2, const Point& p3);
    static DrawRectangle* createDrawRectangle();
    // The default rectangle, then its init with the corners.
    static DrawRectangle* createDrawRectangle(const Point& p1, const Point& p2);
    static DrawTable* createDrawTable();
    static DrawTable* createDrawTable(const Point& p1, const Point& p2, int rows, int cols);
    static DrawPoint* createDrawPoint();
    static DrawPoint* createDrawPoint(const Point& point);
    // Null is ignored.
    static void destroyDrawObject(DrawObject* object);
};

} // namespace GraphicsKit
} // namespace Vel
