#pragma once

// Smooth curves through the vertices of a polyline (kind 11) or a polygon
// (kind 12): cardinal splines of tension 0.25. Extent, validity and editing
// are those of the line and the polygon.

#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Objects/DrawPolygon.h>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

class DrawCurve : public DrawLine {
public:
    int getType() const override { return DrawObjectType_Curve; }
    DrawObject* clone() const override;
    ~DrawCurve() override = default;

protected:
    friend class DrawObjectFactory;
    DrawCurve() = default;
    DrawCurve(double x1, double y1, double x2, double y2) : DrawLine(x1, y1, x2, y2) {}
    DrawCurve(const Point& from, const Point& to) : DrawLine(from, to) {}
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    Geometry* getDrawGeometry() const override;
};

class DrawCurveClosed : public DrawPolygon {
public:
    int getType() const override { return DrawObjectType_CurveClosed; }
    DrawObject* clone() const override;
    ~DrawCurveClosed() override = default;

protected:
    friend class DrawObjectFactory;
    DrawCurveClosed() = default;
    DrawCurveClosed(const Point& p1, const Point& p2, const Point& p3) : DrawPolygon(p1, p2, p3) {}
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
};

} // namespace GraphicsKit
} // namespace Vel
