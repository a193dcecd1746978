#pragma once

// Makes and releases layers of either kind; the caller owns what is made
// until it hands it with adoption to a graphics list or a group.

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/GroupDrawLayer.h>

namespace Vel {
namespace GraphicsKit {

class DrawLayerFactory {
public:
    static DrawLayer* createDrawLayer();
    static GroupDrawLayer* createGroupDrawLayer();
    // Null is ignored.
    static void destroyDrawLayer(DrawLayer* layer);
};

} // namespace GraphicsKit
} // namespace Vel
