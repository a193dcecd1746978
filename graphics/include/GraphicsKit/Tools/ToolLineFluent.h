#pragma once

// The freehand tool: the line grows by the cursor while the button is held.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolLineFluent : public ToolObject {
public:
    ToolLineFluent() : ToolObject(DrawToolType_LineFluent) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;
    // The least distance between two vertices streamed into the line.
    double getStep() const { return m_step; }
    void setStep(double step) { m_step = step; }

private:
    double m_step = 15.0;
};

} // namespace GraphicsKit
} // namespace Vel
