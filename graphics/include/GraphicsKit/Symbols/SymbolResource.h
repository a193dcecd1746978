#ifndef VEL_GRAPHICSKIT_SYMBOLS_SYMBOLRESOURCE_H
#define VEL_GRAPHICSKIT_SYMBOLS_SYMBOLRESOURCE_H

#include <GraphicsKit/Enums/DrawEnums.h>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace GraphicsKit {

// The unit shapes that point objects mark their positions with. The
// geometries are shared: callers clone them before scaling or moving them.
class SymbolResource {
public:
    // Builds each shape that is not built yet.
    static void initialSimpleSymbolGeometry();
    // 0 and 1 give the square, 2 to 5 circle, cross, x and diamond; any
    // other value, or a shape released and not built again, null.
    static const Geometries::Geometry* getSimpleSymbolGeometry(const DrawPointType& type);
    static void destroySimpleSymbolGeometry();

    SymbolResource() = delete;
};

} // namespace GraphicsKit
} // namespace Vel

#endif
