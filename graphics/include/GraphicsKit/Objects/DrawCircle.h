#pragma once

// Full circles (kind 2): a line of the centre and one rim point.

#include <GraphicsKit/Objects/DrawLine.h>

namespace Vel {
namespace GraphicsKit {

class DrawCircle : public DrawLine {
public:
    Extent getExtent() const override;
    int getType() const override { return DrawObjectType_Circle; }
    DrawObject* clone() const override;
    ~DrawCircle() override = default;

protected:
    friend class DrawObjectFactory;
    DrawCircle() = default;
    DrawCircle(double cx, double cy, double rx, double ry) : DrawLine(cx, cy, rx, ry) {}
    DrawCircle(const Point& centre, const Point& rim) : DrawLine(centre, rim) {}
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
};

} // namespace GraphicsKit
} // namespace Vel
