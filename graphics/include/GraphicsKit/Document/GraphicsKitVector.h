#pragma once

// The vector that crosses the drawing core's interface: selections, align
// and order actions, style blocks. It never deletes what its pointer
// elements point to.

#include <vector>

namespace Vel {
namespace GraphicsKit {

template <class T>
using GraphicsKitVector = std::vector<T>;

} // namespace GraphicsKit
} // namespace Vel
