/*
 * Makes, saves and tears down drawing contexts that pair a cairo surface with the cairo object
 * drawing on it. The init functions all go through createContext, which fixes the type, then the
 * file name, then the surface, then the cairo object, since each step reads what the one before it
 * stored. A caller gets either a complete context or null. saveContext emits a page, while
 * destroyContext ends the context's life through releaseContextSurface, which also frees the font,
 * label and background data hung on the record.
 */
#include <GraphicsKit/Context/DrawContext.h>

#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/TrueType/TrueTypeFaceCache.h>

#include <DisplayHost/DeviceSurface.h>

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cstring>

namespace Vel {
namespace GraphicsKit {

namespace {

// A null result marks a type that writes no file, and createContext then skips the name step, so
// those types may pass a null name.
const char* drawContextExtension(SurfaceType type)
{
    switch (type) {
    case SurfaceType_PNG: return ".png";
    case SurfaceType_PDF: return ".pdf";
    case SurfaceType_PS: return ".ps";
    case SurfaceType_SVG: return ".svg";
    default: return nullptr;
    }
}

// The name with its extension must fit the record whole: a cut name would
// write a file the caller never asked for.
bool drawContextSetName(Context_Vel* context, const char* name, const char* extension)
{
    const size_t length = name ? strlen(name) : 0;
    // Using >= keeps one byte for the terminator: "plan" with ".pdf" is 8 characters and needs an
    // array of at least 9.
    if (length == 0 || length + strlen(extension) >= sizeof(context->name))
        return false;
    // The copied bytes carry no terminator; strcpy starts right behind them and ends the string.
    memcpy(context->name, name, length);
    strcpy(context->name + length, extension);
    return true;
}

// File surfaces take their path from context->name, so the name has to be set before this runs.
cairo_surface_t* drawContextMakeSurface(const Context_Vel* context, double width, double height, std::intptr_t hdc)
{
    switch (context->type) {
    case SurfaceType_Image:
    case SurfaceType_PNG:
        // Fractions are cut off, not rounded: a width of 100.9 gives 100 pixels, although the
        // context later stores the size it was given.
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    case SurfaceType_PDF: return cairo_pdf_surface_create(context->name, width, height);
    case SurfaceType_PS: return cairo_ps_surface_create(context->name, width, height);
    case SurfaceType_SVG: return cairo_svg_surface_create(context->name, width, height);
    case SurfaceType_Win32:
    case SurfaceType_Win32Print: {
        cairo_surface_t* device = DisplayHost::DeviceSurface::surfaceOf(hdc);
        // The extra reference belongs to the context. releaseContextSurface destroys one reference
        // for every type alike, and without this one it would take away a reference held by
        // somebody else.
        return device ? cairo_surface_reference(device) : nullptr;
    }
    default: return nullptr;
    }
}

} // namespace

Context_Vel* DrawContext::createContext(SurfaceType type, double width, double height, std::intptr_t hdc,
                                        const char* name)
{
    // The range test relies on SurfaceType_Image and SurfaceType_Win32Print being the lowest and
    // highest usable values of the enum.
    if (type < SurfaceType_Image || type > SurfaceType_Win32Print)
        return nullptr;
    Context_Vel* context = new Context_Vel();
    context->type = type;
    const char* extension = drawContextExtension(type);
    if (extension && !drawContextSetName(context, name, extension)) {
        delete context;
        return nullptr;
    }
    context->surface = drawContextMakeSurface(context, width, height, hdc);
    // cairo answers an unmakeable surface (an unwritable file, a bad size)
    // with an object in an error state that silently draws nothing.
    if (!context->surface || cairo_surface_status(context->surface) != CAIRO_STATUS_SUCCESS) {
        if (context->surface)
            cairo_surface_destroy(context->surface);
        delete context;
        return nullptr;
    }
    // cairo_create takes its own reference to the surface, so from here on the surface is held
    // twice: by the context and by its cairo object.
    context->cairo = cairo_create(context->surface);
    if (!context->cairo || cairo_status(context->cairo) != CAIRO_STATUS_SUCCESS) {
        if (context->cairo)
            cairo_destroy(context->cairo);
        cairo_surface_destroy(context->surface);
        delete context;
        return nullptr;
    }
    context->width = width;
    context->height = height;
    return context;
}

Context_Vel* DrawContext::initImageSurface(int width, int height)
{
    return createContext(SurfaceType_Image, width, height, 0, nullptr);
}

Context_Vel* DrawContext::initPNGSurface(const char* name, int width, int height)
{
    return createContext(SurfaceType_PNG, width, height, 0, name);
}

Context_Vel* DrawContext::initPDFSurface(const char* name, double width, double height)
{
    return createContext(SurfaceType_PDF, width, height, 0, name);
}

Context_Vel* DrawContext::initPSSurface(const char* name, double width, double height)
{
    return createContext(SurfaceType_PS, width, height, 0, name);
}

Context_Vel* DrawContext::initSVGSurface(const char* name, double width, double height)
{
    return createContext(SurfaceType_SVG, width, height, 0, name);
}

Context_Vel* DrawContext::initWin32Surface(std::intptr_t hdc, int width, int height)
{
    return createContext(SurfaceType_Win32, width, height, hdc, nullptr);
}

Context_Vel* DrawContext::initWin32PrintingSurface(std::intptr_t hdc, int width, int height)
{
    return createContext(SurfaceType_Win32Print, width, height, hdc, nullptr);
}

// A true result means that no error has shown up so far. For PDF, PS and SVG, cairo completes the
// file only when the surface is finished, which at the latest happens when its last reference
// goes.
bool DrawContext::saveContext(Context_Vel* context, bool showPage)
{
    if (!context || !context->cairo)
        return false;
    // The PNG is written before the page call, so a failed write returns with the page not yet
    // emitted.
    if (context->type == SurfaceType_PNG
        && cairo_surface_write_to_png(context->surface, context->name) != CAIRO_STATUS_SUCCESS)
        return false;
    // cairo_show_page starts the next page blank, while cairo_copy_page keeps the present content
    // for it.
    if (showPage)
        cairo_show_page(context->cairo);
    else
        cairo_copy_page(context->cairo);
    return cairo_status(context->cairo) == CAIRO_STATUS_SUCCESS
        && cairo_surface_status(context->surface) == CAIRO_STATUS_SUCCESS;
}

// Empties the record but does not free it; destroyContext deletes it afterwards. The pointers are
// set to null as their objects go, so nothing released here can be reached through the record
// again.
void releaseContextSurface(Context_Vel* context)
{
    if (!context)
        return;
    releaseTrueTypeFaceCache(context);
    if (context->cairo) {
        // Dropping the context's reference first is fine, because the cairo object still holds its
        // own until cairo_destroy.
        if (context->surface)
            cairo_surface_destroy(context->surface);
        cairo_destroy(context->cairo);
    }
    context->surface = nullptr;
    context->cairo = nullptr;
    context->type = SurfaceType_Uknown;
    context->width = 0.0;
    context->height = 0.0;
    context->name[0] = '\0';
    if (context->fontOptions) {
        cairo_font_options_destroy(context->fontOptions);
        context->fontOptions = nullptr;
    }
    PropertyFactory::destroyProperties(context->labelAdvanceProperties, false);
    context->labelAdvanceProperties = nullptr;
    // The background context is a full context of its own, so it is released by the same routine
    // and then deleted, down through any further backgrounds.
    if (context->backgroundContext) {
        releaseContextSurface(context->backgroundContext);
        delete context->backgroundContext;
        context->backgroundContext = nullptr;
    }
}

void DrawContext::destroyContext(Context_Vel* context)
{
    if (!context)
        return;
    releaseContextSurface(context);
    delete context;
}

// For a null context width and height keep the values the caller had in them.
void DrawContext::getContextSize(Context_Vel* context, double& width, double& height)
{
    if (!context)
        return;
    width = context->width;
    height = context->height;
}

SurfaceType DrawContext::getContextType(Context_Vel* context)
{
    return context ? context->type : SurfaceType_Uknown;
}

// The pointer leads into the record itself, so it must not be used after destroyContext.
const char* DrawContext::getContextName(Context_Vel* context) { return context ? context->name : nullptr; }

// Asks cairo for the surface type instead of reading context->type, so a device context backed by
// an image surface is served as well. The buffer belongs to the surface and must not be freed by
// the caller.
unsigned char* DrawContext::getImageBuffer(Context_Vel* context, int& width, int& height, int& stride)
{
    if (!context || !context->surface || cairo_surface_get_type(context->surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    // Pending drawing has to reach the memory before it is read directly. A caller that writes to
    // the pixels must call cairo_surface_mark_dirty before cairo draws again.
    cairo_surface_flush(context->surface);
    width = cairo_image_surface_get_width(context->surface);
    height = cairo_image_surface_get_height(context->surface);
    // Stride counts bytes per row and may include padding. In the ARGB32 surfaces made here pixel
    // (x, y) starts at y * stride + x * 4.
    stride = cairo_image_surface_get_stride(context->surface);
    return cairo_image_surface_get_data(context->surface);
}

std::intptr_t DrawContext::getWin32SurfaceHDC(Context_Vel* context)
{
    if (!context || !context->surface)
        return 0;
    if (context->type != SurfaceType_Win32 && context->type != SurfaceType_Win32Print)
        return 0;
    // The flush brings cairo's pending drawing to the device before others draw through the
    // handle.
    cairo_surface_flush(context->surface);
    return DisplayHost::DeviceSurface::handleOf(context->surface);
}

} // namespace GraphicsKit
} // namespace Vel
