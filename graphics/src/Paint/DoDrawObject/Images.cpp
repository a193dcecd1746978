/*
 * Draws bitmaps into a drawing context and copies finished pictures from one context to another. A
 * PNG file or pixel buffer becomes a cairo image surface, is placed over a target rectangle by a
 * matrix and painted; the colour-keyed variants first prepare a changed copy and then pass it to
 * the plain buffer variant. Placing an image overwrites the context's matrix and source and does
 * not put them back, so a caller that needs its own matrix sets it again afterwards. Image draws
 * report failure as false.
 */
#include <GraphicsKit/Paint/DoDrawObject.h>

#include "PaintState.h"

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Values/Extent.h>

#include <DisplayHost/DeviceSurface.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vel {
namespace GraphicsKit {

using GA = Geometry_Algorithm;

namespace {

bool imageTargetSized(const Extent& target)
{
    return target.getWidth() > GA::SGA_ZERO && target.getHeight() > GA::SGA_ZERO;
}

// A failed PNG load or surface creation still returns a surface object, one carrying an error
// status, so the status is tested instead of a null pointer.
bool imageSized(cairo_surface_t* image)
{
    return cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(image) > GA::SGA_ZERO
           && cairo_image_surface_get_height(image) > GA::SGA_ZERO;
}

// The image fills the target moved by (dx, dy), turned about the moved centre.
void imagePlace(cairo_t* cr, cairo_surface_t* image, const Extent& target, double dx, double dy, double angle)
{
    // The centre includes the shift. A target from (10, 20) to (30, 60) with dx 5 and dy 0 has it
    // at (25, 40).
    const double cx = (target.getMinX() + target.getMaxX()) / 2.0 + dx;
    const double cy = (target.getMinY() + target.getMaxY()) / 2.0 + dy;
    // Drops whatever matrix the caller had set, so target, dx and dy count in device coordinates.
    cairo_identity_matrix(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle * GA::SGA_M_PI / 180.0);
    // Steps from the centre back to the moved corner, (-10, -20) in the example above. cairo
    // applies the latest matrix call to the points first: the image is scaled, shifted, turned
    // about the origin and then carried to its centre.
    cairo_translate(cr, target.getMinX() + dx - cx, target.getMinY() + dy - cy);
    cairo_scale(cr, target.getWidth() / cairo_image_surface_get_width(image),
                target.getHeight() / cairo_image_surface_get_height(image));
    // The source is tied to the matrix in force at this call, so it has to follow the
    // transformations.
    cairo_set_source_surface(cr, image, 0.0, 0.0);
}

// No pixels are copied: the surface reads the given memory, which must stay alive while it is
// drawn.
cairo_surface_t* imageOverPixels(unsigned char* pixels, int width, int height)
{
    return cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height,
                                               cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width));
}

bool imageBufferUsable(const void* pixels, int width, int height, const Extent& target)
{
    return pixels && width > 0 && height > 0 && imageTargetSized(target);
}

// Alpha is ignored and each channel may differ by 2. The smaller value is taken from the larger
// because an unsigned difference would wrap: 64 against 66 matches, 63 does not.
bool imageNearKey(std::uint32_t pixel, const Color& near)
{
    auto close = [](unsigned value, unsigned wanted) { return (value > wanted ? value - wanted : wanted - value) <= 2; };
    return close((pixel >> 16) & 0xFF, near.red()) && close((pixel >> 8) & 0xFF, near.green())
           && close(pixel & 0xFF, near.blue());
}

} // namespace

// Takes two thirds of each channel of a dark key, so 100 becomes 66. One channel below 254 makes a
// key dark, so the other formula sees just 254 and 255 and returns them unchanged.
Color DoDrawObject::keyNearColor(const Color& key)
{
    const double third = 0.6666666666666666;
    auto near = [&](unsigned char c, bool dark) {
        return static_cast<unsigned char>(dark ? std::trunc(c * third) : std::trunc(255.0 - (255.0 - c) * third));
    };
    const bool dark = key.red() < 254 || key.green() < 254 || key.blue() < 254;
    return Color(key.alpha(), near(key.red(), dark), near(key.green(), dark), near(key.blue(), dark));
}

// Rounds up to whole pixels but forgives an excess of up to 0.01, so a tiny rounding error adds no
// extra column: 100.005 gives 100, 100.2 gives 101.
int DoDrawObject::scratchLength(double length)
{
    const double whole = std::floor(length);
    return static_cast<int>(length - whole <= 0.01 ? whole : whole + 1.0);
}

bool DoDrawObject::drawImage(Context_Vel* context, const char* pngFile, const Extent& target, double dx, double dy,
                             double angle)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !pngFile || !*pngFile || !imageTargetSized(target))
        return false;
    // File names are UTF-8 on this system: nothing to convert.
    cairo_surface_t* image = cairo_image_surface_create_from_png(pngFile);
    if (!imageSized(image)) {
        cairo_surface_destroy(image);
        return false;
    }
    imagePlace(cr, image, target, dx, dy, angle);
    cairo_paint(cr);
    cairo_surface_destroy(image);
    // paintRecover answers true when cairo had refused something, hence the negation. It may have
    // destroyed cr, which must not be used after this.
    return !paintRecover(context);
}

bool DoDrawObject::drawImage(Context_Vel* context, unsigned char* pixels, int width, int height,
                             const Extent& target, double dx, double dy, double angle, bool mask)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !imageBufferUsable(pixels, width, height, target))
        return false;
    cairo_surface_t* image = imageOverPixels(pixels, width, height);
    if (!imageSized(image)) {
        cairo_surface_destroy(image);
        return false;
    }
    imagePlace(cr, image, target, dx, dy, angle);
    // As a mask the image is painted through its own alpha, so a pixel of alpha 0 leaves nothing
    // even with colour bytes set. A plain paint would add those bytes to the picture, since cairo
    // takes them as already multiplied by alpha.
    if (mask)
        cairo_mask_surface(cr, image, 0.0, 0.0);
    else
        cairo_paint(cr);
    cairo_surface_destroy(image);
    return !paintRecover(context);
}

bool DoDrawObject::drawImage(Context_Vel* context, unsigned char* pixels, int width, int height,
                             const Color& transparent, const Extent& target, double dx, double dy, double angle)
{
    if (!paintCairo(context) || !imageBufferUsable(pixels, width, height, target))
        return false;
    // With a key of alpha 0 no colour is removed.
    if (transparent.alpha() == 0)
        return drawImage(context, pixels, width, height, target, dx, dy, angle, false);
    cairo_surface_t* source = imageOverPixels(pixels, width, height);
    if (!imageSized(source)) {
        cairo_surface_destroy(source);
        return false;
    }
    const double ew = target.getWidth(), eh = target.getHeight();
    int scratchW = scratchLength(ew), scratchH = scratchLength(eh);
    const double radians = angle * GA::SGA_M_PI / 180.0;
    // A turned image gets a scratch the size of the box around the turned rectangle: 100 by 50 at
    // 30 degrees needs 111.6 by 93.3, so 112 by 94.
    if (std::fabs(radians) > GA::SGA_MAXZERO) {
        const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
        const double turnedW = scratchW * c + scratchH * s, turnedH = scratchW * s + scratchH * c;
        scratchW = scratchLength(turnedW);
        scratchH = scratchLength(turnedH);
    }
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scratchW, scratchH);
    if (cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scratch);
        cairo_surface_destroy(source);
        return false;
    }
    cairo_t* scratchCr = cairo_create(scratch);
    // Only the scale is applied here; the turn waits for the final draw.
    cairo_scale(scratchCr, ew / width, eh / height);
    cairo_set_source_surface(scratchCr, source, 0.0, 0.0);
    cairo_paint(scratchCr);
    // Pending drawing has to reach the memory before the loop reads it directly.
    cairo_surface_flush(scratch);

    const Color near = keyNearColor(transparent);
    const std::uint32_t key = static_cast<std::uint32_t>(transparent.ToArgb());
    unsigned char* data = cairo_image_surface_get_data(scratch);
    const int stride = cairo_image_surface_get_stride(scratch);
    for (int y = 0; y < scratchH; ++y) {
        for (int x = 0; x < scratchW; ++x) {
            unsigned char* at = data + y * stride + 4 * x;
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, at, 4);
            if ((pixel >> 24) == 0)
                continue;
            const bool border = x == 0 || y == 0 || x == scratchW - 1 || y == scratchH - 1;
            // Edge pixels are compared with the near colour within its tolerance, inner ones with
            // the whole key, alpha included. For the key 0xFFFF00FF an inner pixel 0xFFFF00FE
            // stays visible.
            if (border ? imageNearKey(pixel, near) : pixel == key) {
                // The colour bytes remain, which is why the final draw has to be the masked one.
                pixel &= 0x00FFFFFFu;
                std::memcpy(at, &pixel, 4);
            }
        }
    }
    cairo_surface_mark_dirty(scratch);
    // The rectangle has the scratch's own size, so imagePlace scales by 1 and does not stretch the
    // pixels a second time.
    const Extent placed(target.getMinX(), target.getMinY(), target.getMinX() + scratchW, target.getMinY() + scratchH);
    const bool drawn = drawImage(context, data, scratchW, scratchH, placed, dx, dy, angle, true);
    // The pixels drawn above belong to the scratch, so it is released only now.
    cairo_destroy(scratchCr);
    cairo_surface_destroy(scratch);
    cairo_surface_destroy(source);
    return drawn;
}

bool DoDrawObject::drawImage(Context_Vel* context, Color* pixels, int width, int height, const Color& transparent,
                             const Extent& target, double dx, double dy, double angle)
{
    if (!paintCairo(context) || !imageBufferUsable(pixels, width, height, target))
        return false;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(stride) * height);
    for (int row = 0; row < height; ++row) {
        // Rows are turned upside down: with height 3, output row 0 is read from input row 2.
        const Color* from = pixels + static_cast<std::size_t>(height - 1 - row) * width;
        unsigned char* to = buffer.data() + static_cast<std::size_t>(row) * stride;
        for (int x = 0; x < width; ++x) {
            // Blue, green, red, alpha is the byte order of ARGB32 on a little-endian machine.
            to[4 * x + 0] = from[x].blue();
            to[4 * x + 1] = from[x].green();
            to[4 * x + 2] = from[x].red();
            to[4 * x + 3] = from[x].alpha();
        }
    }
    return drawImage(context, buffer.data(), width, height, transparent, target, dx, dy, angle);
}

void DoDrawObject::drawBackground(Context_Vel* context, const Color& color)
{
    cairo_t* cr = paintCairo(context);
    if (!cr)
        return;
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
    cairo_paint(cr);
    cairo_restore(cr);
}

// Copies one way: from stays as it is. The matrix, clip and operator of to apply, and its source
// is from's surface afterwards.
void DoDrawObject::swapContextBuffer(Context_Vel* from, Context_Vel* to)
{
    cairo_t* cr = paintCairo(to);
    if (!cr || !paintCairo(from))
        return;
    cairo_set_source_surface(cr, cairo_get_target(from->cairo), 0.0, 0.0);
    cairo_paint(cr);
}

void DoDrawObject::progressRefresh(Context_Vel* from, Context_Vel* to, double x, double y, double width,
                                   double height, long hdc)
{
    if (!paintCairo(from) || !paintCairo(to) || from->type != SurfaceType_Win32)
        return;
    cairo_surface_t* destination =
        hdc != 0 ? DisplayHost::DeviceSurface::surfaceOf(static_cast<std::intptr_t>(hdc)) : to->surface;
    if (!destination)
        return;
    cairo_surface_flush(from->surface);
    cairo_surface_flush(destination);
    // One zero is enough to replace both sizes by those of to, while x and y are kept.
    if (width == 0.0 || height == 0.0) {
        width = to->width;
        height = to->height;
    }
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    // A plain copy of the rectangle, as a blit does: no blending, no transformation.
    cairo_t* copy = cairo_create(destination);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    // The source origin is (0, 0), so a pixel lands at the coordinates it had; the rectangle
    // chooses the part to refresh and does not shift it.
    cairo_set_source_surface(copy, from->surface, 0.0, 0.0);
    cairo_rectangle(copy, ix, iy, static_cast<int>(width), static_cast<int>(height));
    cairo_fill(copy);
    cairo_destroy(copy);
    cairo_surface_flush(destination);
}

void DoDrawObject::flushSurface(Context_Vel* context)
{
    if (context && context->surface)
        cairo_surface_flush(context->surface);
}

} // namespace GraphicsKit
} // namespace Vel
