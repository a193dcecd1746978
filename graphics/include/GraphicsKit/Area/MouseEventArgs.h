#pragma once

// The event records the host hands through the drawing area to its tools.
// Positions are client pixels of the device, y growing downwards.

#include <Geometries/Point.h>

#include <cstdint>

namespace Vel {
namespace GraphicsKit {

// Values as the host sends them; only the left button builds anything.
enum MouseButtons : std::int32_t {
    MouseButtons_None = 0,
    MouseButtons_Left = 2,
    MouseButtons_Right = 4,
};

struct MouseEventArgs {
    MouseEventArgs() = default;
    MouseEventArgs(std::int32_t b, double px, double py) : button(static_cast<MouseButtons>(b)), x(px), y(py) {}
    Geometries::Point location() const { return Geometries::Point(x, y); }

    MouseButtons button = MouseButtons_None;
    double x = 0.0;
    double y = 0.0;
};

struct KeyEventArgs {
    // A host fills all three with the key's virtual-key code.
    std::int32_t keyCode = 0;
    std::int32_t keyData = 0;
    std::int32_t keyValue = 0;
    bool alt = false;
    bool control = false;
    bool shift = false;
};

} // namespace GraphicsKit
} // namespace Vel
