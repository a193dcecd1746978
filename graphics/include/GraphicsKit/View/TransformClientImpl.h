#pragma once

namespace Vel {
namespace GraphicsKit {

// Conversion between map coordinates (y up) and client pixels (origin at
// the top left, y down).
class TransformClientImpl {
public:
    virtual ~TransformClientImpl() = default;
    virtual void transMapToClient(double x, double y, double& cx, double& cy) const = 0;
    virtual void transClientToMap(double cx, double cy, double& x, double& y) const = 0;
    // Map units per client pixel, and client pixels per map unit.
    virtual double getPixelWidth() const = 0;
    virtual double getPixelHeight() const = 0;
    virtual double getReversePixelWidth() const = 0;
    virtual double getReversePixelHeight() const = 0;
};

} // namespace GraphicsKit
} // namespace Vel
