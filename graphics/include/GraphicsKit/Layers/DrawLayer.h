#pragma once

// The draw layers and graphics lists that drawing objects read (the list
// that owns a layer and the display scale of its document).

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/GraphicsList.h>
