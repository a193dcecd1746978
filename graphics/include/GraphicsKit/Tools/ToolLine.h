#pragma once

// The polyline tool and its polygon kind: one vertex a click, finished by a
// double click, each new vertex optionally held to a fixed angle or length.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolLine : public ToolObject {
public:
    ToolLine() : ToolLine(DrawToolType_Polyline) {}
    explicit ToolLine(int type) : ToolObject(type) {}

    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    // Corrects a map point in place to the fixed angle and length.
    virtual void getTruePoint(Point& p) const;

    DrawFixAngleType getDrawFixAngleType() const { return m_fixAngleType; }
    void setDrawFixAngleType(DrawFixAngleType type) { m_fixAngleType = type; }
    double getFixAngle() const { return m_fixAngle; }
    void setFixAngle(double angle) { m_fixAngle = angle; }

private:
    DrawFixAngleType m_fixAngleType = DrawFixAngleType_Angle;
    double m_fixAngle = -1.0;
    double m_fixLength = -1.0;
};

class ToolPolygon : public ToolLine {
public:
    ToolPolygon() : ToolLine(DrawToolType_Polygon) {}
};

} // namespace GraphicsKit
} // namespace Vel
