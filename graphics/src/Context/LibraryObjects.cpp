#include <GraphicsKit/Context/LibraryObjects.h>

#include <GraphicsKit/Enums/EnumNames.h>
#include <GraphicsKit/Symbols/SymbolResource.h>
#include <GraphicsKit/TrueType/TrueTypeFaceCache.h>

namespace Vel {
namespace GraphicsKit {

void releaseLibraryObjects()
{
    releaseAllTrueTypeFaceCaches();
    SymbolResource::destroySimpleSymbolGeometry();
    releaseEnumNameMaps();
}

} // namespace GraphicsKit
} // namespace Vel
