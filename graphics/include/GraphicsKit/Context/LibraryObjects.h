#ifndef VEL_GRAPHICSKIT_CONTEXT_LIBRARYOBJECTS_H
#define VEL_GRAPHICSKIT_CONTEXT_LIBRARYOBJECTS_H

namespace Vel {
namespace GraphicsKit {

// Releases what the library made for the process, in the reverse order of
// its making: the arrow caps and the style pools with every pooled style,
// the symbol-font caches and font folder, the point-marker
// shapes, then the name maps. Each is made again on its next use, so the
// library stays usable afterwards.
void releaseLibraryObjects();

} // namespace GraphicsKit
} // namespace Vel

#endif
