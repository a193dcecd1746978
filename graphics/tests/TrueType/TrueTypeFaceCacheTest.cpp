/*
 * Checks that single glyphs are drawn from a font file into cairo images and that opened fonts are
 * cached per drawing context. A test fetches the cache of a context, passes it to the draw call
 * with a font name and glyph index, then reads pixels, the cairo state or the number of faces. The
 * draw call returns 0 when it has drawn and 1 when it has not. Font folder and caches are global,
 * so the fixture sets the folder before each test and releases the caches after it.
 */
#include "../RenderCheck.h"

#include <GraphicsKit/Context/LibraryObjects.h>
#include <GraphicsKit/Enums/EnumNames.h>
#include <GraphicsKit/Symbols/SymbolResource.h>
#include <GraphicsKit/TrueType/TrueTypeFaceCache.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Vel::GraphicsKit;
using RenderCheck::ContextPtr;

namespace {

const char kTrueTypeTestFont[] = "DejaVuSans";

class TrueTypeFaceCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is found from the running executable, so the working directory does not
        // matter; /proc/self/exe ties this to Linux. A missing font file skips the test instead of
        // failing it.
        const std::string folder =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "TrueType").string();
        if (!std::filesystem::exists(folder + "/" + kTrueTypeTestFont + ".ttf"))
            GTEST_SKIP() << "no " << kTrueTypeTestFont << ".ttf in " << folder << " (fonts-dejavu-core)";
        // Needed before each test, since releaseLibraryObjects empties the folder name.
        setTrueTypeFontFolder(folder.c_str());
    }
    void TearDown() override { releaseAllTrueTypeFaceCaches(); }

    // The glyph index of one character of the test font, and its ink size at
    // the size.
    static unsigned long glyphOf(TrueTypeFace* face, char character, double size, double& width, double& height,
                                 double& yBearing)
    {
        // With the size as font scale and an identity device matrix, the extents come out in
        // pixels and unrotated.
        cairo_matrix_t scale, identity;
        cairo_matrix_init_scale(&scale, size, size);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* options = cairo_font_options_create();
        // The scaled font takes its own reference to the face, which stays with the cache. That is
        // why only the scaled font and the options are destroyed here.
        cairo_scaled_font_t* font = cairo_scaled_font_create(face->fontFace, &scale, &identity, options);
        // Starting from null makes cairo allocate the array. It has to be released with
        // cairo_glyph_free, after the index and the extents have been read.
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        // One byte is complete UTF-8 only for an ASCII character, so the helper takes no others.
        const char text[2] = {character, 0};
        cairo_scaled_font_text_to_glyphs(font, 0, 0, text, 1, &glyphs, &count, nullptr, nullptr, nullptr);
        // Anything but exactly one glyph gives index 0, which the caller rejects.
        unsigned long index = count == 1 ? glyphs[0].index : 0;
        cairo_text_extents_t ink;
        cairo_scaled_font_glyph_extents(font, glyphs, count, &ink);
        width = ink.width;
        height = ink.height;
        yBearing = ink.y_bearing;
        cairo_glyph_free(glyphs);
        cairo_scaled_font_destroy(font);
        cairo_font_options_destroy(options);
        return index;
    }
};

} // namespace

TEST_F(TrueTypeFaceCacheTest, GlyphInkIsCentredOnItsPointAndTurnsWithTheAngle)
{
    const Color blue(0, 0, 200);
    struct Case {
        const char* name;
        double angle;
        double height; // stretched from size 20
        bool turned;
    };
    const std::vector<Case> cases = {
        {"upright", 0, 20, false},
        {"quarter turn", 90, 20, true},
        {"stretched twice as high", 0, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new image for each case, so that the ink box measures one glyph only.
        ContextPtr image = RenderCheck::imageContext(64, 64);
        TrueTypeFaceCache* cache = findTrueTypeFaceCache(image.get());
        ASSERT_NE(nullptr, cache);
        TrueTypeFace* face = findTrueTypeFace(cache, kTrueTypeTestFont);
        ASSERT_NE(nullptr, face);
        double w = 0, h = 0, yb = 0;
        const unsigned long glyph = glyphOf(face, 'L', 20, w, h, yb);
        ASSERT_NE(0u, glyph);
        // The gap of 3 is twice the tolerance of 1.5 used below, so an upright box cannot pass for
        // a turned one.
        ASSERT_GT(h, w + 3); // an L is clearly taller than wide
        // Point and shift add up to the image centre: 30 + 2 = 32 and 34 - 2 = 32.
        EXPECT_EQ(0, drawTrueTypeGlyph(30, 34, 2, -2, c.angle, 20, c.height, blue, cache, kTrueTypeTestFont,
                                       static_cast<int>(glyph)));
        RenderCheck::keepRender(image.get(), std::to_string(static_cast<int>(c.angle)) + "-"
                                                 + std::to_string(static_cast<int>(c.height)));
        const RenderCheck::InkBox box = RenderCheck::inkBox(image.get());
        // A quarter turn swaps the sides. The stretch acts on the glyph's height alone: at 40 it
        // becomes h * 40 / 20, twice h, and the width stays.
        const double expectW = c.turned ? h * c.height / 20 : w;
        const double expectH = c.turned ? w : h * c.height / 20;
        EXPECT_NEAR(expectW, box.width(), 1.5);
        EXPECT_NEAR(expectH, box.height(), 1.5);
        EXPECT_NEAR(32.0, (box.x0 + box.x1) / 2.0, 1.0);
        // The stretch scales about the glyph's own origin after the centring
        // shift, then moves it down by half the extra height: only an
        // unstretched glyph is centred on its point.
        const double stretch = c.height / 20;
        // At height 20 both added terms are zero and the centre is 32. At height 40, an L standing
        // 14 high on the baseline would have yb = -14, so (-14 + 7) * 1 + 10 = 3 and the centre is
        // at 35.
        EXPECT_NEAR(32.0 + (yb + h / 2) * (stretch - 1) + (c.height - 20) / 2, (box.y0 + box.y1) / 2.0, 1.0);
        EXPECT_GT(RenderCheck::colourCount(image.get(), blue, box.x0, box.y0, box.x1, box.y1), 10);
    }
}

TEST_F(TrueTypeFaceCacheTest, NothingDrawnLeavesPathAndSourceAlone)
{
    ContextPtr image = RenderCheck::imageContext(32, 32);
    TrueTypeFaceCache* cache = findTrueTypeFaceCache(image.get());
    cairo_t* cr = image->cairo;
    // Path and source act as markers. The path is never painted, so the image must stay without
    // ink, and its extents must still start at x 1 and end at y 2 + 4 = 6.
    cairo_rectangle(cr, 1, 2, 3, 4);
    cairo_set_source_rgb(cr, 1, 0, 0);
    // A borrowed pointer, valid while this source is set. Comparing it shows that the source was
    // not replaced, even by an equal colour.
    cairo_pattern_t* source = cairo_get_source(cr);
    struct Case {
        const char* name;
        double size;
        double height;
        int glyph;
        const char* font;
    };
    // Each row spoils one argument and keeps the others usable. The missing font comes twice
    // because a failed lookup must not leave an entry for the second call to find.
    const std::vector<Case> cases = {
        {"size 0", 0, 20, 40, kTrueTypeTestFont},
        {"height 0", 20, 0, 40, kTrueTypeTestFont},
        {"glyph -1", 20, 20, -1, kTrueTypeTestFont},
        {"missing font", 20, 20, 40, "NoSuchFont"},
        {"missing font again", 20, 20, 40, "NoSuchFont"},
        {"null font", 20, 20, 40, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(1, drawTrueTypeGlyph(16, 16, 0, 0, 0, c.size, c.height, Color(), cache, c.font, c.glyph));
        EXPECT_EQ(source, cairo_get_source(cr));
        double x0, y0, x1, y1;
        cairo_path_extents(cr, &x0, &y0, &x1, &y1);
        EXPECT_EQ(1, x0);
        EXPECT_EQ(6, y1);
        EXPECT_EQ(0, cache->getFaceCount());
    }
    EXPECT_EQ(0, RenderCheck::inkCount(image.get(), 0, 0, 32, 32));
    EXPECT_EQ(1, drawTrueTypeGlyph(16, 16, 0, 0, 0, 20, 20, Color(), nullptr, kTrueTypeTestFont, 40));
    EXPECT_EQ(nullptr, findTrueTypeFaceCache(nullptr));
}

TEST_F(TrueTypeFaceCacheTest, EachContextOpensAFontOnceAndReleasesItWithTheContext)
{
    ContextPtr first = RenderCheck::imageContext(32, 32);
    ContextPtr second = RenderCheck::imageContext(32, 32);
    TrueTypeFaceCache* firstCache = findTrueTypeFaceCache(first.get());
    // The second draw has to reuse the face opened by the first, so the count stays at 1.
    for (int draw = 0; draw < 2; ++draw)
        EXPECT_EQ(0, drawTrueTypeGlyph(16, 16, 0, 0, 0, 12, 12, Color(), firstCache, kTrueTypeTestFont, 40));
    EXPECT_EQ(firstCache, findTrueTypeFaceCache(first.get()));
    EXPECT_EQ(1, firstCache->getFaceCount());

    TrueTypeFaceCache* secondCache = findTrueTypeFaceCache(second.get());
    EXPECT_NE(firstCache, secondCache);
    EXPECT_EQ(0, drawTrueTypeGlyph(16, 16, 0, 0, 0, 12, 12, Color(), secondCache, kTrueTypeTestFont, 40));
    EXPECT_EQ(1, secondCache->getFaceCount());
    // The font is the same, but each context has a face of its own, so releasing one context
    // leaves the other's face usable.
    EXPECT_NE(firstCache->faces->face, secondCache->faces->face);

    // The cache goes with its context: a new context, even at the same
    // address, starts with a cache of its own.
    const Context_Vel* gone = first.get();
    first.reset();
    EXPECT_FALSE(hasTrueTypeFaceCache(gone));
    EXPECT_TRUE(hasTrueTypeFaceCache(second.get()));
    ContextPtr third = RenderCheck::imageContext(32, 32);
    TrueTypeFaceCache* thirdCache = findTrueTypeFaceCache(third.get());
    EXPECT_EQ(0, thirdCache->getFaceCount());
    EXPECT_EQ(0, drawTrueTypeGlyph(16, 16, 0, 0, 0, 12, 12, Color(), thirdCache, kTrueTypeTestFont, 40));
    EXPECT_GT(RenderCheck::inkCount(third.get(), 0, 0, 32, 32, 1), 0);
}

TEST_F(TrueTypeFaceCacheTest, LibraryObjectsReleaseAndAreMadeAgainOnUse)
{
    ContextPtr image = RenderCheck::imageContext(32, 32);
    EXPECT_EQ(0, drawTrueTypeGlyph(16, 16, 0, 0, 0, 12, 12, Color(), findTrueTypeFaceCache(image.get()),
                                   kTrueTypeTestFont, 40));
    // Symbols, the enum map and a font cache are made first, so that finding them gone later
    // proves the release.
    SymbolResource::initialSimpleSymbolGeometry();
    EXPECT_EQ(DrawPointType_X, string2DrawPointType("DrawPointType_X"));

    // The image context outlives this call and can be given a new cache afterwards.
    releaseLibraryObjects();
    EXPECT_FALSE(hasTrueTypeFaceCache(image.get()));
    EXPECT_EQ("", getTrueTypeFontFolder());
    EXPECT_EQ(nullptr, SymbolResource::getSimpleSymbolGeometry(DrawPointType_Circle));
    EXPECT_FALSE(isEnumNameMapMade(EnumNameMap_DrawPointType));

    // The lookup rebuilds the enum map by itself, while the symbol geometry needs its explicit
    // initial call, as the null above shows.
    EXPECT_EQ(DrawPointType_X, string2DrawPointType("DrawPointType_X"));
    SymbolResource::initialSimpleSymbolGeometry();
    EXPECT_NE(nullptr, SymbolResource::getSimpleSymbolGeometry(DrawPointType_Circle));
    // Without a font folder the font is looked for at "/DejaVuSans.ttf".
    EXPECT_EQ(1, drawTrueTypeGlyph(16, 16, 0, 0, 0, 12, 12, Color(), findTrueTypeFaceCache(image.get()),
                                   kTrueTypeTestFont, 40));
}
