#pragma once

// Stacking moves of one object within its layer and of one layer within its
// graphics list (position 0 is the top). Objects without a layer, layers
// without a list and entries their list does not hold move nothing.

#include <cstddef>

namespace Vel {
namespace GraphicsKit {

class DrawLayer;
class DrawObject;
class GraphicsList;

class OrderAction {
public:
    static bool moveObjectUpst(DrawObject*& object);
    static bool moveObjectDownst(DrawObject*& object);
    static bool moveLayerUpst(DrawLayer*& layer);
    static bool moveLayerDownst(DrawLayer*& layer);
    // True: one step toward the top.
    static bool stepObject(DrawObject*& object, bool up);
    // True: one step toward the bottom.
    static bool stepLayer(DrawLayer*& layer, bool down);
    static void swapObject(DrawObject*& a, DrawObject*& b);
    static void swapLayer(DrawLayer*& a, DrawLayer*& b);
    static void swapLayer(GraphicsList*& list, std::size_t i, std::size_t j);
    static void swapObject(DrawLayer*& layer, std::size_t i, std::size_t j);

private:
    // The entry ends at position to (clamped to the last).
    static bool moveObject(DrawObject*& object, std::size_t to);
    static bool moveLayer(DrawLayer*& layer, std::size_t to);
    static bool moveLayer(GraphicsList*& list, std::size_t index, std::size_t to);
    static bool moveObject(DrawLayer*& layer, std::size_t index, std::size_t to);
};

} // namespace GraphicsKit
} // namespace Vel
