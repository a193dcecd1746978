#pragma once

// Test support of the drawing objects: kinds made through test subclasses
// (the factory is the only other maker), a y-up view of a 100 x 100 image,
// and a tool whose mouse the test moves.

#include "../Paint/PaintTestSupport.h"

#include <GraphicsKit/Layers/DrawLayer.h>
#include <GraphicsKit/Objects/DrawArc.h>
#include <GraphicsKit/Objects/DrawCircle.h>
#include <GraphicsKit/Objects/DrawEllipse.h>
#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Objects/DrawPoint.h>
#include <GraphicsKit/Objects/DrawRectangle.h>
#include <GraphicsKit/Objects/DrawPolygon.h>
#include <GraphicsKit/Tools/ToolLine.h>
#include <GraphicsKit/Tools/ToolLineFluent.h>
#include <GraphicsKit/View/TransformClientImpl.h>

#include <memory>

namespace ObjectCheck {

using namespace Vel::GraphicsKit;
using Vel::Geometries::Point;
using RenderCheck::ContextPtr;

struct LineProbe : DrawLine {
    LineProbe() = default;
    LineProbe(double x1, double y1, double x2, double y2) : DrawLine(x1, y1, x2, y2) {}
    using DrawLine::draw;
    using DrawLine::getDrawGeometry;
    using DrawLine::getGeometryTransform;
};
struct LinkProbe : DrawLinkLine {
    LinkProbe(const Point& from, const Point& to) : DrawLinkLine(from, to) {}
    using DrawLinkLine::getDrawGeometry;
};
struct PolygonProbe : DrawPolygon {
    PolygonProbe() = default;
    using DrawPolygon::getDrawGeometry;
};
struct RectangleProbe : DrawRectangle {
    RectangleProbe(const Point& a, const Point& b) : DrawRectangle(a, b) {}
    using DrawRectangle::getDrawGeometry;
};
struct EllipseProbe : DrawEllipse {
    EllipseProbe(const Point& a, const Point& b) : DrawEllipse(a, b) {}
};
struct ArcProbe : DrawArc {
    ArcProbe(const Point& c, const Point& s, const Point& e) : DrawArc(c, s, e) {}
    using DrawArc::getDrawGeometry;
};
struct ArchProbe : DrawArch {
    ArchProbe(const Point& c, const Point& s, const Point& e) : DrawArch(c, s, e) {}
};
struct PieProbe : DrawPie {
    PieProbe(const Point& c, const Point& s, const Point& e) : DrawPie(c, s, e) {}
};
struct CircleProbe : DrawCircle {
    CircleProbe(double cx, double cy, double rx, double ry) : DrawCircle(cx, cy, rx, ry) {}
};
struct PointProbe : DrawPoint {
    PointProbe() = default;
    PointProbe(double x, double y) : DrawPoint(x, y) {}
    using DrawPoint::makePath;
    using DrawPoint::getDrawGeometry;
};
// The base itself, for its defaults.
struct BaseProbe : DrawObject {};

// Map y up, the image's y down: (x, y) lands on pixel (x, height - y).
class FlipView : public TransformClientImpl {
public:
    explicit FlipView(double height = 100.0) : m_height(height) {}
    void transMapToClient(double x, double y, double& cx, double& cy) const override
    {
        cx = x;
        cy = m_height - y;
    }
    void transClientToMap(double cx, double cy, double& x, double& y) const override
    {
        x = cx;
        y = m_height - cy;
    }
    double getPixelWidth() const override { return 1.0; }
    double getPixelHeight() const override { return 1.0; }
    double getReversePixelWidth() const override { return 1.0; }
    double getReversePixelHeight() const override { return 1.0; }

private:
    double m_height;
};

struct ProbeTool : ToolLine {
    explicit ProbeTool(DrawToolType type) : ToolLine(type) {}
    // Snaps to whole tens, as an angle and length constraint would move it.
    void getTruePoint(Point& p) const override
    {
        if (snap)
            p = Point(10.0 * std::round(p.getX() / 10.0), 10.0 * std::round(p.getY() / 10.0));
    }
    bool snap = false;
};
struct FluentTool : ToolLineFluent {};

// Puts the tool's mouse at the client position, as a move event does.
inline void moveMouse(Tool& tool, const Point& at)
{
    tool.onMouseMove(nullptr, MouseEventArgs(0, at.getX(), at.getY()));
}

struct ProbeList : GraphicsList {};
struct ProbeLayer : DrawLayer {};

template <class T>
struct ObjectRelease {
    void operator()(T* object) const { delete object; }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectRelease<T>>;

// A style of a solid line in pixels and an optional fill, pooled as objects
// hold it.
inline GraphicsProperties* pixelStyle(const Color& line, double width, const Color* fill = nullptr)
{
    GraphicsProperties* style = PropertyFactory::createGraphicsProperties();
    style->setLineProperties(PaintCheck::pixelLine(line, width), true, false);
    if (fill)
        style->setFillProperties(PaintCheck::solidFill(*fill), true, false);
    return style;
}

class ObjectFixture : public StyleCheck::StyleFixture {};

} // namespace ObjectCheck
