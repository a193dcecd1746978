#pragma once

// Ellipses (kind 6): the ellipse inscribed in a rectangle's box, edited by
// the rectangle's handles.

#include <GraphicsKit/Objects/DrawRectangle.h>

namespace Vel {
namespace GraphicsKit {

class DrawEllipse : public DrawRectangle {
public:
    int getType() const override { return DrawObjectType_Ellipse; }
    DrawObject* clone() const override;
    ~DrawEllipse() override = default;

protected:
    friend class DrawObjectFactory;
    DrawEllipse() = default;
    DrawEllipse(const Point& p1, const Point& p2) : DrawRectangle(p1, p2) {}
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
};

} // namespace GraphicsKit
} // namespace Vel
