/*
 * Converts points both ways through a base reference or pointer, with the arithmetic left to
 * derived classes and results written to the last two arguments.
 */
#pragma once

// Abstract map <-> client coordinate conversion.

namespace Vel {
namespace Algorithm {

class TransformImpl {
public:
    virtual ~TransformImpl();
    virtual void transMapToClient(double x, double y, double& clientX, double& clientY) = 0;
    virtual void transClientToMap(double clientX, double clientY, double& x, double& y) = 0;

protected:
    TransformImpl() {}
    TransformImpl(const TransformImpl&) = default;
    // Protected so that outside code cannot assign through base references, which would leave the
    // derived part uncopied.
    TransformImpl& operator=(const TransformImpl&) = default;
};

} // namespace Algorithm
} // namespace Vel
