#pragma once

// What every painting file of DoDrawObject shares: the cairo context of a
// drawing context, and its recovery after a call cairo refused.

#include <GraphicsKit/Context/DrawContext.h>

#include <cairo.h>

namespace Vel {
namespace GraphicsKit {

inline cairo_t* paintCairo(Context_Vel* context) { return context ? context->cairo : nullptr; }

// cairo keeps an error on its context for good, and every later call on it
// does nothing. A refused text or image must not lose the rest of a map, so
// the context is made again on the same surface (its drawing stays; path,
// transformation, clip and source start fresh). False when the context was
// not in error.
bool paintRecover(Context_Vel* context);

} // namespace GraphicsKit
} // namespace Vel
