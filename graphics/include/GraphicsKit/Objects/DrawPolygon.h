#pragma once

// Filled and outlined areas (kind 8): a polygon with holes or a
// multipolygon. While a polygon tool places vertices, the mouse position is
// the newest vertex of what is drawn.

#include <GraphicsKit/Objects/DrawObject.h>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

class DrawPolygon : public DrawObject {
public:
    bool isValid(const Geometry* geometry) const override;
    using DrawObject::isValid;
    int getType() const override { return DrawObjectType_Polygon; }
    DrawObject* clone() const override;
    // A hit on a ring's closing vertex answers vertex 0.
    int hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location, double tolerance,
                bool reverse, bool firstHit) override;
    ~DrawPolygon() override = default;

protected:
    friend class DrawObjectFactory;
    DrawPolygon() = default;
    // The triangle p1, p2, p3, closed by p1.
    DrawPolygon(const Point& p1, const Point& p2, const Point& p3);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    Geometry* getDrawGeometry() const override;
};

} // namespace GraphicsKit
} // namespace Vel
