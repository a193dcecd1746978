#pragma once

// Copies or moves an object into another layer of its graphics list.
// Nothing happens unless the object, its layer and the list exist, the
// layer index is below the list's count and the position is at most the
// target layer's count.

#include <cstddef>

namespace Vel {
namespace GraphicsKit {

class DrawObject;

class EditAction {
public:
    static void copyObjectToLayer(DrawObject*& object, std::size_t layerIndex, std::size_t position);
    static void cutObjectToLayer(DrawObject*& object, std::size_t layerIndex, std::size_t position);

private:
    static void copyObjectTo(DrawObject*& object, std::size_t layerIndex, std::size_t position, bool cut);
};

} // namespace GraphicsKit
} // namespace Vel
