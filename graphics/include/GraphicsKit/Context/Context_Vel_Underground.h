#ifndef VEL_GRAPHICSKIT_CONTEXT_CONTEXT_VEL_UNDERGROUND_H
#define VEL_GRAPHICSKIT_CONTEXT_CONTEXT_VEL_UNDERGROUND_H

#include <GraphicsKit/Enums/DrawEnums.h>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace GraphicsKit {

struct Context_Vel;
class LabelAdvanceProperties;
class PropertyPoolManage;

// The drawing state every context shares: the screen and cartographic
// resolutions (device units per millimetre, whatever the names say) that
// turn style sizes into device units, the drawing epsilon, the two arrow
// caps and the style pools; and three resources of each context made on
// first use. The process-wide values start on first use (the resolution
// measured, the caps built, empty pools with the switch on).
class Context_Vel_Underground {
public:
    // Measures the screen resolution, makes it the cartographic one and
    // builds the arrow caps.
    static void initialAll();
    // Releases the arrow caps and the pool manager with every pooled style.
    static void destroyAll();
    static void destroy(PropertyPoolManage* manager);
    // Frees one object the library allocated (an extent, say), with no
    // destructor run; null is ignored.
    static void destroy(void* block);

    static double initialScreenCartoDpi();
    static double initialCartoDpi();
    static double getScreenCartoDpi();
    static double getCartoDpi();
    static void setCartoDpi(double dpi);
    static double getEpsilon();
    static void setEpsilon(double epsilon);

    // Device units per one unit of the kind, at the cartographic resolution
    // (useCartoDpi) or the screen's; pixels are 1 whatever the resolution,
    // an unknown or unlisted kind counts as inches.
    static double getWorld2Display(UnitType unit, bool useCartoDpi);

    // Builds the caps not built yet: 1 a triangle with its tip at (4, 0),
    // 2 the six points of the two curved barbs, in an 8 x 8 frame about the
    // origin.
    static void initialArrowCapGeometry();
    // Cap 1 or 2, null for any other kind; owned here, clone to transform.
    static Geometries::Geometry* getArrowCapGeometry(unsigned char kind);

    // The context's image context of its size truncated to whole pixels,
    // made on first use with the font options and label advance properties
    // of both; its current path cleared on every call. Null for null.
    static Context_Vel* getImageContextFromBackgroud(Context_Vel* context);
    // cairo font options without outline or metrics hinting, made on first
    // use and owned by the context (a cairo_font_options_t*). Null for null.
    static void* getFontOptions(Context_Vel* context);
    // Null for null or before the background context exists.
    static LabelAdvanceProperties* getLabelAdvanceProperties(Context_Vel* context);

    // Made on first use (again after destroyAll).
    static PropertyPoolManage* getPropertyPoolManager();

    Context_Vel_Underground() = delete;
};

} // namespace GraphicsKit
} // namespace Vel

#endif
