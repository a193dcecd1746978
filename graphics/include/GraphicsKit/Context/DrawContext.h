#ifndef VEL_GRAPHICSKIT_CONTEXT_DRAWCONTEXT_H
#define VEL_GRAPHICSKIT_CONTEXT_DRAWCONTEXT_H

#include <GraphicsKit/Enums/DrawEnums.h>

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_font_options cairo_font_options_t;

namespace Vel {
namespace GraphicsKit {

class LabelAdvanceProperties;

// A drawing context: one cairo surface of a kind, the cairo context drawing
// on it and what belongs to that context. Made, saved and released only
// through DrawContext; other libraries hold it as an opaque pointer.
struct Context_Vel {
    cairo_surface_t* surface;
    cairo_t* cairo;
    SurfaceType type;
    double width;
    double height;
    // File name with its extension; empty for image and device kinds.
    char name[256];
    cairo_font_options_t* fontOptions;
    // Made with the background context, with its own line and fill; owned.
    LabelAdvanceProperties* labelAdvanceProperties;
    // Image context of the same size, made on first use; owned.
    Context_Vel* backgroundContext;
};

class DrawContext {
public:
    // A new context of the kind, or null: for a file kind (PNG, PDF,
    // PostScript, SVG) with a null or empty name or a name that does not fit
    // with its extension, for a kind outside 1 to 7, for a device kind whose
    // handle is not registered with DisplayHost::DeviceSurface, or when cairo
    // cannot make the surface or the context (an unwritable file included).
    // Image and PNG sizes are truncated to whole pixels; the stored width and
    // height are the values passed.
    static Context_Vel* createContext(SurfaceType type, double width, double height, std::intptr_t hdc,
                                      const char* name);

    static Context_Vel* initImageSurface(int width, int height);
    static Context_Vel* initPNGSurface(const char* name, int width, int height);
    static Context_Vel* initPDFSurface(const char* name, double width, double height);
    static Context_Vel* initPSSurface(const char* name, double width, double height);
    static Context_Vel* initSVGSurface(const char* name, double width, double height);
    static Context_Vel* initWin32Surface(std::intptr_t hdc, int width, int height);
    static Context_Vel* initWin32PrintingSurface(std::intptr_t hdc, int width, int height);

    // Writes a PNG context's file (rewritten on every call), then ends the
    // page (showPage) or emits it and keeps its content. False without a
    // cairo context or when cairo reports a failed write.
    static bool saveContext(Context_Vel* context, bool showPage);
    // Null is ignored.
    static void destroyContext(Context_Vel* context);

    // Leaves both untouched for null.
    static void getContextSize(Context_Vel* context, double& width, double& height);
    static SurfaceType getContextType(Context_Vel* context);
    static const char* getContextName(Context_Vel* context);
    // Pixel data of an image surface (ARGB32, premultiplied); null for a
    // context that is not an image.
    static unsigned char* getImageBuffer(Context_Vel* context, int& width, int& height, int& stride);
    // Flushes the surface and answers the handle it was registered under;
    // 0 for a context that is not on a registered surface.
    static std::intptr_t getWin32SurfaceHDC(Context_Vel* context);

    DrawContext() = delete;
};

// Releases what the record holds and clears it; the record itself stays.
void releaseContextSurface(Context_Vel* context);

} // namespace GraphicsKit
} // namespace Vel

#endif
