/*
 * Tears down the library's shared state in one call: the Context_Vel_Underground objects, the
 * TrueType face caches, the simple symbol geometry and the enum name maps.
 */
#include <GraphicsKit/Context/LibraryObjects.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Enums/EnumNames.h>
#include <GraphicsKit/Symbols/SymbolResource.h>
#include <GraphicsKit/TrueType/TrueTypeFaceCache.h>

namespace Vel {
namespace GraphicsKit {

void releaseLibraryObjects()
{
    Context_Vel_Underground::destroyAll();
    releaseAllTrueTypeFaceCaches();
    SymbolResource::destroySimpleSymbolGeometry();
    releaseEnumNameMaps();
}

} // namespace GraphicsKit
} // namespace Vel
