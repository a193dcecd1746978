#pragma once

// Point markers (kind 15): a point or multi-point, each point marked by a
// square, circle, cross, X or diamond whose half-size is the model scale in
// device units, whatever the map scale.

#include <GraphicsKit/Objects/DrawObject.h>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

class DrawPoint : public DrawObject {
public:
    using DrawPointType = GraphicsKit::DrawPointType;

    Extent getExtent() const override { return DrawObject::getExtent(); }
    bool isValid(const Geometry* geometry) const override { return geometry != nullptr; }
    using DrawObject::isValid;
    int getType() const override { return DrawObjectType_Point; }
    DrawObject* clone() const override;
    ~DrawPoint() override = default;
    void init(const Point& point);
    DrawPointType getDrawPointType() const { return m_pointType; }
    void setDrawPointType(DrawPointType type) { m_pointType = type; }
    double getModelScale() const { return m_modelScale; }
    void setModelScale(double scale) { m_modelScale = scale; }

protected:
    friend class DrawObjectFactory;
    DrawPoint() = default;
    DrawPoint(double x, double y);
    explicit DrawPoint(const Point& point);
    bool makePath(Context_Vel* context, Geometry* geometry) const override;
    using DrawObject::makePath;
    Geometry* getDrawGeometry() const override;

private:
    DrawPointType m_pointType = DrawPointType_Circle;
    double m_modelScale = 3.0;
};

} // namespace GraphicsKit
} // namespace Vel
