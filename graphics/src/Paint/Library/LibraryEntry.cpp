// The library's load and unload. The process-wide objects they touch are
// made on first use or kept behind heap pointers, so no other library's
// static objects are read here in an order the loader does not promise.

#include <GraphicsKit/Paint/Library/LibrarySupport.h>

namespace {

__attribute__((constructor)) void graphicsLibraryAttach() { Vel::GraphicsKit::startGraphicsLibrary(); }

__attribute__((destructor)) void graphicsLibraryDetach() { Vel::GraphicsKit::stopGraphicsLibrary(); }

} // namespace
