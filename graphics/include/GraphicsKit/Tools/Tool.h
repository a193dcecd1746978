#pragma once

// The parts of the editing tools that drawing objects read while a tool
// draws them: the kind of tool, its last mouse event, the angle and length
// constraints of the polyline tool and the freehand tool's step. The tools
// themselves are built around these members.

#include <GraphicsKit/Enums/DrawEnums.h>

#include <Geometries/Point.h>

namespace Vel {
namespace GraphicsKit {

struct MouseEventArgs {
    // Client pixels.
    Geometries::Point location;
};

class Tool {
public:
    virtual ~Tool() = default;
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;
    DrawToolType getType() const { return m_type; }
    const MouseEventArgs& getMouseEventArgs() const { return m_mouseEventArgs; }
    MouseEventArgs& getMouseEventArgs() { return m_mouseEventArgs; }

protected:
    explicit Tool(DrawToolType type) : m_type(type) {}

private:
    DrawToolType m_type;
    MouseEventArgs m_mouseEventArgs;
};

class ToolLine : public Tool {
public:
    // Corrects a map point in place to the tool's fixed angle and length;
    // a tool without constraints leaves it as it is.
    virtual void getTruePoint(Geometries::Point& point) { (void)point; }

protected:
    explicit ToolLine(DrawToolType type) : Tool(type) {}
};

class ToolLineFluent : public ToolLine {
public:
    // The least distance between two vertices streamed into a line.
    double getStep() const { return m_step; }
    void setStep(double step) { m_step = step; }

protected:
    ToolLineFluent() : ToolLine(DrawToolType_LineFluent) {}

private:
    double m_step = 15.0;
};

} // namespace GraphicsKit
} // namespace Vel
