#pragma once

// Test support of the drawing library: image contexts, pixel probes, colour
// counts inside a box, and every render kept as a PNG in the review folder
// of the build tree (graphics-renders/<name>.png).

#include <GraphicsKit/Color.h>
#include <GraphicsKit/Context/DrawContext.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace RenderCheck {

using Vel::GraphicsKit::Color;
using Vel::GraphicsKit::Context_Vel;
using Vel::GraphicsKit::DrawContext;

struct ContextRelease {
    void operator()(Context_Vel* context) const { DrawContext::destroyContext(context); }
};
using ContextPtr = std::unique_ptr<Context_Vel, ContextRelease>;

// A transparent image context of the size.
inline ContextPtr imageContext(int width, int height)
{
    return ContextPtr(DrawContext::initImageSurface(width, height));
}

inline void fill(Context_Vel* context, const Color& color)
{
    cairo_save(context->cairo);
    cairo_set_source_rgba(context->cairo, color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
    cairo_set_operator(context->cairo, CAIRO_OPERATOR_SOURCE);
    cairo_paint(context->cairo);
    cairo_restore(context->cairo);
}

// The colour of one pixel of an image surface, un-premultiplied; a pixel
// outside the surface reads as fully transparent.
inline Color pixel(cairo_surface_t* surface, int x, int y)
{
    cairo_surface_flush(surface);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface)
        || y >= cairo_image_surface_get_height(surface))
        return Color(0, 0, 0, 0);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t argb = 0;
    memcpy(&argb, row + 4 * x, 4);
    const unsigned a = argb >> 24;
    auto channel = [a](unsigned premultiplied) {
        return static_cast<unsigned char>(a == 0 ? 0 : (premultiplied * 255 + a / 2) / a);
    };
    return Color(static_cast<unsigned char>(a), channel((argb >> 16) & 0xFF), channel((argb >> 8) & 0xFF),
                 channel(argb & 0xFF));
}

inline Color pixel(Context_Vel* context, int x, int y) { return pixel(context->surface, x, y); }

// Pixels of [x0, x1) x [y0, y1) whose alpha is at least minAlpha (ink).
inline int inkCount(Context_Vel* context, int x0, int y0, int x1, int y1, int minAlpha = 128)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pixel(context, x, y).alpha() >= minAlpha)
                ++count;
    return count;
}

// The pixel box [x0, x1) x [y0, y1) holding every inked pixel; empty
// (x0 >= x1) without ink.
struct InkBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

inline InkBox inkBox(Context_Vel* context, int minAlpha = 128)
{
    const int w = cairo_image_surface_get_width(context->surface);
    const int h = cairo_image_surface_get_height(context->surface);
    InkBox box{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixel(context, x, y).alpha() >= minAlpha) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

// Pixels of the box equal to the colour.
inline int colourCount(Context_Vel* context, const Color& color, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pixel(context, x, y) == color)
                ++count;
    return count;
}

inline std::string reviewPath(const std::string& name)
{
    const std::filesystem::path folder(VEL_GRAPHICS_RENDER_DIR);
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

// Keeps the render for review under the test's own name (plus a suffix).
inline void keepRender(Context_Vel* context, const std::string& suffix = std::string())
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("render");
    if (!suffix.empty())
        name += "-" + suffix;
    cairo_surface_flush(context->surface);
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_write_to_png(context->surface, reviewPath(name).c_str()));
}

// A private folder removed with the fixture.
class RenderFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "graphics-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string path(const std::string& name) const { return m_folder + "/" + name; }

    std::string m_folder;
};

} // namespace RenderCheck
