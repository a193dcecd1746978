/*
 * Checks how images and whole buffers reach a drawing context, by painting into small in-memory
 * contexts and reading pixels back. Pixel arrays built by the helpers serve twice, as the source
 * handed to the drawing call and as the expected result. The image tests cover a PNG file, a raw
 * buffer with and without a colour key, and an array of colours; the last test copies from context
 * to context. Pixel vectors and registered surfaces must outlive the drawing that reads them.
 */
#include "../PaintTestSupport.h"

#include <GraphicsKit/Values/Extent.h>

#include <DisplayHost/DeviceSurface.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace PaintCheck;

namespace {

class ImagesTest : public RenderCheck::RenderFolderTest {};

// Opaque pixels whose colour tells their position apart.
std::vector<std::uint32_t> imagesPositions(int width, int height)
{
    // Red is x * 2 and green y * 4, so sizes up to 128 x 64 keep each channel within 8 bits. Alpha
    // stays 255, which makes premultiplied and plain values equal and allows a byte comparison.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | (x * 2u << 16) | (y * 4u << 8) | 77u;
    return pixels;
}

// A 10 x 10 buffer: green, with the key colour inside 3..6 and on the
// left border.
std::vector<std::uint32_t> imagesKeyed(std::uint32_t key)
{
    std::vector<std::uint32_t> pixels(100, 0xFF00A000u);
    for (int y = 0; y < 10; ++y) {
        // Column 0 carries the key in all ten rows, so border handling can be told apart from the
        // block inside.
        pixels[y * 10] = key;
        for (int x = 3; x < 7; ++x)
            if (y >= 3 && y < 7)
                pixels[y * 10 + x] = key;
    }
    return pixels;
}

// The pointer refers to the vector's own storage, so the vector must neither grow nor go away
// while a surface uses it.
unsigned char* imagesBytes(std::vector<std::uint32_t>& pixels) { return reinterpret_cast<unsigned char*>(pixels.data()); }

} // namespace

TEST_F(ImagesTest, PngFilesLandPixelForPixelAndMissingOnesDrawNothing)
{
    std::vector<std::uint32_t> pixels = imagesPositions(100, 50);
    // The stride is 100 pixels of 4 bytes. The surface borrows the vector's memory, so destroying
    // it leaves the pixels available for the comparison below.
    cairo_surface_t* png = cairo_image_surface_create_for_data(imagesBytes(pixels), CAIRO_FORMAT_ARGB32, 100, 50, 400);
    const std::string file = path("grid.png");
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_write_to_png(png, file.c_str()));
    cairo_surface_destroy(png);

    ContextPtr image = sharpContext(100, 50);
    EXPECT_FALSE(DoDrawObject::drawImage(image.get(), path("none.png").c_str(), Extent(0, 0, 100, 50), 0, 0, 0));
    EXPECT_EQ(0, RenderCheck::inkCount(image.get(), 0, 0, 100, 50, 1));
    // An existing file with a target of zero width is refused as well.
    EXPECT_FALSE(DoDrawObject::drawImage(image.get(), file.c_str(), Extent(0, 0, 0, 50), 0, 0, 0));
    ASSERT_TRUE(DoDrawObject::drawImage(image.get(), file.c_str(), Extent(0, 0, 100, 50), 0, 0, 0));
    RenderCheck::keepRender(image.get());
    int w = 0, h = 0, stride = 0;
    const unsigned char* drawn = DrawContext::getImageBuffer(image.get(), w, h, stride);
    // Without row padding the buffer is one run of 400 * 50 bytes, which a single memcmp can
    // cover.
    ASSERT_EQ(400, stride);
    EXPECT_EQ(0, std::memcmp(drawn, pixels.data(), 400 * 50));

    // Moved by (10, 5): the first pixel lands there.
    ContextPtr moved = sharpContext(100, 50);
    ASSERT_TRUE(DoDrawObject::drawImage(moved.get(), imagesBytes(pixels), 100, 50, Extent(0, 0, 100, 50), 10, 5, 0,
                                        false));
    EXPECT_EQ(Color(static_cast<int>(pixels[0])), RenderCheck::pixel(moved.get(), 10, 5));
    EXPECT_FALSE(inked(moved.get(), 5, 2));
}

TEST_F(ImagesTest, ColourKeysHideTheirColourAndItsNearColourOnTheBorder)
{
    // Two thirds of 200 and 100, cut to whole numbers, give 133 and 66; white comes back
    // unchanged.
    EXPECT_EQ(Color(255, 133, 66, 0), DoDrawObject::keyNearColor(Color(255, 200, 100, 0)));
    EXPECT_EQ(Color(255, 255, 255, 255), DoDrawObject::keyNearColor(Color(255, 255, 255, 255)));
    // Lengths round up, but a tiny excess such as 0.005 does not cost another pixel.
    EXPECT_EQ(10, DoDrawObject::scratchLength(10.005));
    EXPECT_EQ(11, DoDrawObject::scratchLength(10.5));
    EXPECT_EQ(10, DoDrawObject::scratchLength(10.0));

    const Color key(255, 200, 100, 0);
    std::vector<std::uint32_t> pixels = imagesKeyed(static_cast<std::uint32_t>(key.ToArgb()));
    // Its near colour on the border goes too, inside it stays.
    pixels[9] = static_cast<std::uint32_t>(Color(255, 134, 65, 1).ToArgb());
    // Index 55 is column 5 of row 5, within the key block; index 9 above is the right end of row
    // 0. Both colours are one step per channel off the near colour (133, 66, 0), so the match has
    // a tolerance.
    pixels[55] = static_cast<std::uint32_t>(Color(255, 134, 65, 1).ToArgb());
    ContextPtr image = sharpContext(10, 10);
    ASSERT_TRUE(DoDrawObject::drawImage(image.get(), imagesBytes(pixels), 10, 10, key, Extent(0, 0, 10, 10), 0, 0, 0));
    RenderCheck::keepRender(image.get());
    EXPECT_FALSE(inked(image.get(), 4, 4));
    EXPECT_FALSE(inked(image.get(), 9, 0));
    // The exact key on the left border is expected to stay visible, unlike the same colour at (4,
    // 4).
    EXPECT_EQ(Color(255, 200, 100, 0), RenderCheck::pixel(image.get(), 0, 5));
    EXPECT_EQ(Color(255, 134, 65, 1), RenderCheck::pixel(image.get(), 5, 5));
    EXPECT_EQ(Color(255, 0, 160, 0), RenderCheck::pixel(image.get(), 8, 8));

    ContextPtr unkeyed = sharpContext(10, 10);
    // A key colour with alpha 0 switches keying off, so the block is painted like other pixels.
    ASSERT_TRUE(DoDrawObject::drawImage(unkeyed.get(), imagesBytes(pixels), 10, 10, Color(0, 200, 100, 0),
                                        Extent(0, 0, 10, 10), 0, 0, 0));
    EXPECT_EQ(key, RenderCheck::pixel(unkeyed.get(), 4, 4));
}

TEST_F(ImagesTest, ColourArraysRunFromTheBottomRow)
{
    std::vector<Color> colours(4 * 2, kBlue);
    // The first four entries form the first array row, which must come out as y = 1, the lower of
    // the two image rows.
    for (int x = 0; x < 4; ++x)
        colours[x] = kRed;
    ContextPtr image = sharpContext(4, 2);
    ASSERT_TRUE(DoDrawObject::drawImage(image.get(), colours.data(), 4, 2, Color(0, 0, 0, 0), Extent(0, 0, 4, 2), 0, 0,
                                        0));
    EXPECT_EQ(kBlue, RenderCheck::pixel(image.get(), 1, 0));
    EXPECT_EQ(kRed, RenderCheck::pixel(image.get(), 1, 1));
    EXPECT_FALSE(DoDrawObject::drawImage(image.get(), colours.data(), 0, 2, Color(), Extent(0, 0, 4, 2), 0, 0, 0));
}

TEST_F(ImagesTest, BackgroundsAndBufferCopies)
{
    ContextPtr back = sharpContext(20, 20), front = sharpContext(20, 20);
    DoDrawObject::drawBackground(back.get(), kGreen);
    DoDrawObject::drawRectangle(back.get(), Extent(5, 5, 10, 10), kRed, Color(0, 0, 0, 0), 0.0);
    DoDrawObject::swapContextBuffer(back.get(), front.get());
    EXPECT_EQ(kGreen, RenderCheck::pixel(front.get(), 0, 0));
    EXPECT_EQ(kRed, RenderCheck::pixel(front.get(), 7, 7));

    // From an image context nothing is copied.
    ContextPtr window = sharpContext(20, 20);
    DoDrawObject::progressRefresh(back.get(), window.get(), 0, 0, 0, 0, 0);
    EXPECT_EQ(0, RenderCheck::inkCount(window.get(), 0, 0, 20, 20, 1));

    // From a device-surface context, width 0 copies the full stored size.
    cairo_surface_t* device = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    const std::intptr_t handle = DisplayHost::DeviceSurface::registerSurface(device);
    ASSERT_NE(0, handle);
    {
        // The inner block ends the context's life before its surface is unregistered and
        // destroyed.
        ContextPtr buffer(DrawContext::createContext(SurfaceType_Win32, 20, 20, handle, nullptr));
        ASSERT_NE(nullptr, buffer);
        DoDrawObject::drawBackground(buffer.get(), kBlue);
        DoDrawObject::progressRefresh(buffer.get(), window.get(), 0, 0, 0, 0, 0);
        EXPECT_EQ(20 * 20, RenderCheck::colourCount(window.get(), kBlue, 0, 0, 20, 20));
        ContextPtr other = sharpContext(20, 20);
        DoDrawObject::progressRefresh(buffer.get(), other.get(), 5, 5, 4, 4, 0);
        // A copy of 4 x 4 gives 16 pixels. The source is blue throughout, so this count checks the
        // size and not the position.
        EXPECT_EQ(16, RenderCheck::colourCount(other.get(), kBlue, 0, 0, 20, 20));
    }
    EXPECT_TRUE(DisplayHost::DeviceSurface::unregisterSurface(handle));
    cairo_surface_destroy(device);
}
