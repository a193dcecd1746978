#pragma once

namespace DisplayHost {

// What the drawing library asks of the display.
class Screen {
public:
    // Device pixels per millimetre of the screen. The host's windowing
    // systems report no trustworthy physical size here, so this is the
    // fixed 96-per-inch figure that current desktops report (3.7795296,
    // rounded as they round it, not 96 / 25.4).
    static double pixelsPerMillimetre();

    Screen() = delete;
};

} // namespace DisplayHost
