#ifndef VEL_GRAPHICSKIT_VALUES_LOCATION_H
#define VEL_GRAPHICSKIT_VALUES_LOCATION_H

namespace Vel {
namespace GraphicsKit {

// A point of the drawing layer, compared exactly.
struct Location {
    double x;
    double y;

    // A location read before any assignment is the origin, never garbage.
    constexpr Location() : x(0.0), y(0.0) {}
    constexpr Location(double x_, double y_) : x(x_), y(y_) {}

    constexpr bool operator==(const Location& other) const { return x == other.x && y == other.y; }
    constexpr bool operator!=(const Location& other) const { return !(*this == other); }
    constexpr Location operator+(const Location& other) const { return Location(other.x + x, other.y + y); }
    // The argument minus this location: callers written against this order
    // take a - b as the step from a to b.
    constexpr Location operator-(const Location& other) const { return Location(other.x - x, other.y - y); }
};

} // namespace GraphicsKit
} // namespace Vel

#endif
