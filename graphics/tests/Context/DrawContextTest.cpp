/*
 * Creates contexts for memory, files and devices, draws a square through cairo and checks what
 * ends up in the pixels or on disk. For file kinds the caller passes a name without its extension,
 * the context adds it, saveContext reports whether saving worked and destroyContext ends the
 * context's use of the file. The refusal test covers the other side: a context that cannot be made
 * comes back as null and leaves nothing in the test's folder.
 */
#include "../RenderCheck.h"

#include <DisplayHost/DeviceSurface.h>
#include <GraphicsKit/Context/DrawContext.h>

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Vel::GraphicsKit;
using RenderCheck::ContextPtr;

namespace {

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string, which the caller checks for.
std::string drawContextFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fills columns and rows 10 to 29. Whole pixel edges avoid blending, so an opaque colour covers
// exactly 20 * 20 = 400 pixels.
void drawContextPaintSquare(Context_Vel* context, const Color& color)
{
    cairo_set_source_rgba(context->cairo, color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
    cairo_rectangle(context->cairo, 10, 10, 20, 20);
    cairo_fill(context->cairo);
}

class DrawContextTest : public RenderCheck::RenderFolderTest {};

} // namespace

TEST_F(DrawContextTest, FileAndMemoryKindsSaveWhatTheyDraw)
{
    const Color red(200, 30, 40);
    struct Case {
        SurfaceType type;
        double width;
        double height;
        const char* file;  // null for the memory kind
        const char* start; // the file's first bytes
    };
    const std::vector<Case> cases = {
        {SurfaceType_Image, 64.7, 48.2, nullptr, nullptr},
        {SurfaceType_PNG, 64.7, 48.2, "map.png", "\x89PNG"},
        {SurfaceType_PDF, 595, 842, "map.pdf", "%PDF"},
        {SurfaceType_PS, 595, 842, "map.ps", "%!PS"},
        {SurfaceType_SVG, 595, 842, "map.svg", "<?xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Passed without an extension: the PNG context made from "map" must report "map.png" as
        // its name.
        const std::string base = path("map");
        Context_Vel* context = DrawContext::createContext(c.type, c.width, c.height, 0, c.file ? base.c_str() : nullptr);
        ASSERT_NE(nullptr, context);
        EXPECT_EQ(c.type, DrawContext::getContextType(context));
        double width = -1, height = -1;
        DrawContext::getContextSize(context, width, height);
        // The reported size keeps its fraction, 64.7 by 48.2, while the pixel buffer checked below
        // is cut to 64 by 48.
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
        EXPECT_EQ(c.file ? path(c.file) : std::string(), DrawContext::getContextName(context));
        drawContextPaintSquare(context, red);

        int w = 0, h = 0, stride = 0;
        // Only the image and PNG kinds have pixels in memory; PDF, PS and SVG must answer null.
        unsigned char* pixels = DrawContext::getImageBuffer(context, w, h, stride);
        if (c.type == SurfaceType_Image || c.type == SurfaceType_PNG) {
            ASSERT_NE(nullptr, pixels);
            EXPECT_EQ(64, w);
            EXPECT_EQ(48, h);
            // A row takes four bytes per pixel, but cairo may pad it, so the stride has only a
            // lower bound.
            EXPECT_GE(stride, 4 * 64);
            EXPECT_EQ(red, RenderCheck::pixel(context, 20, 20));
            // A new image starts fully transparent, so a pixel outside the square has alpha 0.
            EXPECT_EQ(0, RenderCheck::pixel(context, 5, 5).alpha());
            EXPECT_EQ(400, RenderCheck::colourCount(context, red, 0, 0, 64, 48));
            RenderCheck::keepRender(context, c.type == SurfaceType_PNG ? "png" : "image");
        } else {
            EXPECT_EQ(nullptr, pixels);
        }
        // The memory kind has no file to write, yet saving it still counts as a success.
        EXPECT_TRUE(DrawContext::saveContext(context, false));
        // Has to come before the file is read: cairo completes PDF, PS and SVG output only when
        // the surface is finished.
        DrawContext::destroyContext(context);
        if (!c.file)
            continue;
        const std::string text = drawContextFileText(path(c.file));
        ASSERT_FALSE(text.empty());
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(0u, text.rfind(c.start, 0));
        if (c.type == SurfaceType_PNG) {
            cairo_surface_t* read = cairo_image_surface_create_from_png(path(c.file).c_str());
            ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(read));
            EXPECT_EQ(64, cairo_image_surface_get_width(read));
            EXPECT_EQ(48, cairo_image_surface_get_height(read));
            EXPECT_EQ(red, RenderCheck::pixel(read, 20, 20));
            cairo_surface_destroy(read);
        }
        if (c.type == SurfaceType_SVG) {
            // rapidxml parses in place and writes into its buffer, so it needs a mutable copy
            // ending in a zero. The nodes point into that copy, which must outlive their use.
            std::vector<char> xml(text.begin(), text.end());
            xml.push_back('\0');
            rapidxml::xml_document<> document;
            EXPECT_NO_THROW(document.parse<0>(xml.data()));
            const rapidxml::xml_node<>* svg = document.first_node("svg");
            ASSERT_NE(nullptr, svg);
            ASSERT_NE(nullptr, svg->first_attribute("width"));
            // The width carries the pt suffix because the size given for this kind is in points.
            EXPECT_STREQ("595pt", svg->first_attribute("width")->value());
        }
    }
}

TEST_F(DrawContextTest, RefusesKindsNamesAndFilesItCannotMake)
{
    // 255 characters with ".png" fill the record up to its terminator.
    const std::string fits = path(std::string(255 - m_folder.size() - 1 - 4, 'n'));
    // One character more makes 256 with the extension, which no longer fits and must be refused,
    // not shortened.
    const std::string longName = fits + "n";
    struct Case {
        const char* name;
        SurfaceType type;
        std::string fileName;
        bool made;
    };
    const std::vector<Case> cases = {
        {"kind 0", SurfaceType_Uknown, path("a"), false},
        {"kind 8", static_cast<SurfaceType>(8), path("a"), false},
        {"null name", SurfaceType_PNG, std::string(), false},
        {"empty name", SurfaceType_PDF, "", false},
        {"name one past the record with its extension", SurfaceType_PNG, longName, false},
        {"name filling the record", SurfaceType_PNG, fits, true},
        {"unwritable pdf", SurfaceType_PDF, path("missing/folder/out"), false},
        {"device kind, unregistered handle", SurfaceType_Win32, std::string(), false},
        {"negative image size", SurfaceType_Image, std::string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A std::string cannot be null, so the row's name decides whether a null pointer is
        // passed. The other rows without a file name pass an empty string.
        const bool nullName = c.fileName.empty() && std::string(c.name) == "null name";
        const double size = std::string(c.name) == "negative image size" ? -4 : 32;
        // The handle 12345 matters only to the device row, where no surface is registered under
        // it.
        Context_Vel* context =
            DrawContext::createContext(c.type, size, size, 12345, nullName ? nullptr : c.fileName.c_str());
        EXPECT_EQ(c.made, context != nullptr);
        if (context) {
            EXPECT_EQ(c.fileName + ".png", context->name);
            DrawContext::destroyContext(context);
        }
    }
    // Refused rows must not leave a partial file behind. The one context that is made is destroyed
    // without being saved, so the folder has to be empty.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder))
        left.push_back(entry.path().string());
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(left.empty()) << left.front();

    EXPECT_EQ(nullptr, DrawContext::initPNGSurface(nullptr, 8, 8));
    EXPECT_EQ(SurfaceType_Uknown, DrawContext::getContextType(nullptr));
    EXPECT_EQ(nullptr, DrawContext::getContextName(nullptr));
    // Arbitrary start values: for a null context both must come back untouched.
    double width = 7, height = 9;
    DrawContext::getContextSize(nullptr, width, height);
    EXPECT_EQ(7, width);
    EXPECT_EQ(9, height);
    DrawContext::destroyContext(nullptr);
    EXPECT_FALSE(DrawContext::saveContext(nullptr, true));
}

TEST_F(DrawContextTest, PngSaveReportsAFailedWriteAndRewritesOnEachCall)
{
    ContextPtr png(DrawContext::initPNGSurface(path("map").c_str(), 16, 16));
    ASSERT_NE(nullptr, png);
    RenderCheck::fill(png.get(), Color(0, 0, 255));
    EXPECT_TRUE(DrawContext::saveContext(png.get(), false));
    // copy_page keeps the content: the second save writes the same blue.
    EXPECT_TRUE(DrawContext::saveContext(png.get(), false));
    cairo_surface_t* read = cairo_image_surface_create_from_png(path("map.png").c_str());
    EXPECT_EQ(Color(0, 0, 255), RenderCheck::pixel(read, 8, 8));
    cairo_surface_destroy(read);
    RenderCheck::keepRender(png.get());

    // A folder with the file's name makes the write fail without depending on access rights.
    std::filesystem::remove(path("map.png"));
    std::filesystem::create_directory(path("map.png")); // a folder where the file should go
    EXPECT_FALSE(DrawContext::saveContext(png.get(), true));
}

TEST_F(DrawContextTest, DeviceKindsDrawOnTheRegisteredSurfaceAndBackgroundGoesWithItsOwner)
{
    // An image surface serves as the window, so the test can read its pixels afterwards.
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    const std::intptr_t handle = DisplayHost::DeviceSurface::registerSurface(window);
    ASSERT_NE(0, handle);
    for (SurfaceType type : {SurfaceType_Win32, SurfaceType_Win32Print}) {
        Context_Vel* context = DrawContext::createContext(type, 32, 32, handle, nullptr);
        ASSERT_NE(nullptr, context);
        EXPECT_STREQ("", DrawContext::getContextName(context));
        EXPECT_EQ(handle, DrawContext::getWin32SurfaceHDC(context));
        drawContextPaintSquare(context, Color(0, 128, 0));
        EXPECT_TRUE(DrawContext::saveContext(context, false));
        // Destroying the context must leave the registered surface alive: the second kind draws on
        // it again, and its pixels are read after the loop.
        DrawContext::destroyContext(context);
    }
    EXPECT_EQ(Color(0, 128, 0), RenderCheck::pixel(window, 15, 15));
    // Unregistering removes only the handle, so a new context is refused, while the surface still
    // belongs to the test and is destroyed below.
    EXPECT_TRUE(DisplayHost::DeviceSurface::unregisterSurface(handle));
    EXPECT_EQ(nullptr, DrawContext::initWin32Surface(handle, 32, 32));
    cairo_surface_destroy(window);

    // Released with its owner (the sanitizer build sees a leak otherwise).
    Context_Vel* owner = DrawContext::initImageSurface(8, 8);
    ASSERT_NE(nullptr, owner);
    // Assigning the background and the font options to the record makes the owner responsible for
    // releasing them.
    owner->backgroundContext = DrawContext::initImageSurface(8, 8);
    owner->fontOptions = cairo_font_options_create();
    // Releases what the record holds and resets its fields but keeps the record itself, which is
    // why they can be read next. The destroyContext at the end must then accept an already emptied
    // record.
    releaseContextSurface(owner);
    EXPECT_EQ(nullptr, owner->backgroundContext);
    EXPECT_EQ(nullptr, owner->cairo);
    EXPECT_EQ(SurfaceType_Uknown, owner->type);
    DrawContext::destroyContext(owner);
}
