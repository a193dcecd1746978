/*
 * Checks the two text objects: a label at a point and a label laid out in a box. Rendered pixels
 * are copied out and compared as whole images, which shows that two texts look the same without
 * fixing any glyph positions. Picking is checked with spots taken from the render itself, because
 * the place of the glyphs depends on the layout. The tests are skipped when the expected font is
 * not available.
 */
#include "ObjectTestSupport.h"

#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace ObjectCheck;

namespace {

struct LabelRelease {
    void operator()(DrawObject* object) const { DrawObjectFactory::destroyDrawObject(object); }
};
// Keeps the concrete type, so label methods can be called without a cast, while the deleter still
// receives a DrawObject pointer.
template <class T>
using LabelOwned = std::unique_ptr<T, LabelRelease>;

// The backRect flag also affects picking: with it the whole box is hit, without it just the glyphs
// are.
GraphicsProperties* labelTextStyle(bool backRect, float size = 20.0f)
{
    LabelAdvanceProperties* label = PropertyFactory::createLabelAdvanceProperties();
    label->setFontName("DejaVu Sans");
    label->setFontSize(size);
    label->setFontColor(PaintCheck::kInk);
    label->setBackRect(backRect);
    return label;
}

// The flush makes cairo finish pending drawing before the memory is read. The stride is in bytes,
// so dividing by 4 counts 32-bit words: 400 bytes are 100 words a row. The result is a copy and
// outlives the surface.
std::vector<std::uint32_t> labelPixels(Context_Vel* c)
{
    cairo_surface_flush(c->surface);
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(c->surface));
    const int stride = cairo_image_surface_get_stride(c->surface) / 4;
    return std::vector<std::uint32_t>(data, data + stride * cairo_image_surface_get_height(c->surface));
}

class DrawLabelTest : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        poolOff();
        // GTEST_SKIP in SetUp keeps the test body from running at all.
        if (!PaintCheck::pinnedFontReady())
            GTEST_SKIP() << "no DejaVuSans.ttf beside the program (fonts-dejavu-core)";
    }
};

TEST_F(DrawLabelTest, PointLabelDrawsOnlyWithALabelStyleAndInUtf8)
{
    FlipView view;
    LabelOwned<DrawLabelPoint> plain(DrawObjectFactory::createDrawLabelPoint(Point(10, 50)));
    EXPECT_EQ(DrawObjectType_LabelPoint, plain->getType());
    EXPECT_EQ(StringCode_UTF8, plain->getStringEnCoding());
    EXPECT_STREQ("", plain->getName());
    plain->setName("Vaduz");
    plain->setName(nullptr);
    EXPECT_STREQ("", plain->getName());

    // Kind 0: nothing laid out, nothing drawn, no extent.
    ContextPtr c = PaintCheck::sharpContext(100, 100);
    plain->setName("Vaduz");
    plain->setTransformClientImpl(&view);
    plain->setContext(c.get());
    plain->setGraphicsProperties(PropertyFactory::createGraphicsProperties(), true);
    plain->draw(c.get());
    EXPECT_EQ(0, RenderCheck::inkCount(c.get(), 0, 0, 100, 100, 1));
    // A negative width marks an extent with nothing in it, its maximum lying below its minimum.
    EXPECT_LT(plain->getExtent().getWidth(), 0.0);

    // "Vaduz ü" in the data code page (GBK) and the same after normalize.
    auto render = [&](DrawLabelPoint& label, const std::string& suffix) {
        ContextPtr ctx = PaintCheck::sharpContext(100, 100);
        label.setContext(ctx.get());
        label.draw(ctx.get());
        RenderCheck::keepRender(ctx.get(), suffix);
        // ctx dies when the lambda returns, so the label must let go of it first.
        label.setContext(nullptr);
        return labelPixels(ctx.get());
    };
    LabelOwned<DrawLabelPoint> local(DrawObjectFactory::createDrawLabelPoint(Point(10, 50)));
    local->setTransformClientImpl(&view);
    local->setGraphicsProperties(labelTextStyle(false, 4.0f), true);
    local->setName("Vaduz \xA8\xB9");
    local->setStringEnCoding(StringCode_ASCII);
    const std::vector<std::uint32_t> before = render(*local, "local");
    EXPECT_STREQ("Vaduz \xA8\xB9", local->getName());
    local->normalize();
    EXPECT_EQ(StringCode_UTF8, local->getStringEnCoding());
    EXPECT_STREQ("Vaduz \xC3\xBC", local->getName());
    const std::vector<std::uint32_t> after = render(*local, "utf8");
    EXPECT_EQ(before, after);
    // Two blank images would also be equal, so this makes sure that something was drawn.
    EXPECT_NE(std::vector<std::uint32_t>(before.size(), 0u), before);

    // A clone keeps a local text tagged local.
    local->setName("\xA8\xB9");
    // normalize left the label tagged UTF-8, so the new local bytes need their tag set again.
    local->setStringEnCoding(StringCode_ASCII);
    LabelOwned<DrawObject> copy(local->clone());
    auto* cl = static_cast<DrawLabelPoint*>(copy.get());
    EXPECT_EQ(StringCode_ASCII, cl->getStringEnCoding());
    EXPECT_STREQ("\xA8\xB9", cl->getName());
    cl->setName("other");
    EXPECT_STREQ("\xA8\xB9", local->getName());

    // The anchor point is never hit.
    local->setContext(c.get());
    DrawObject* hit = nullptr;
    int ring = 0, part = 0, index = 0;
    EXPECT_EQ(-1, local->hitTest(hit, ring, part, Location(10, 50), 5.0, false, false));
    EXPECT_FALSE(local->pointInObject(hit, index, Location(10, 50), 5.0));
    EXPECT_EQ(nullptr, hit);
    // The extent covers the anchor.
    const Extent e = local->getExtent();
    EXPECT_TRUE(e.contain(Location(10, 50))) << e.getMinX() << " " << e.getMinY() << " " << e.getMaxX() << " "
                                             << e.getMaxY();
}

TEST_F(DrawLabelTest, LabelPicksByBoxOrGlyphsAndLaysOutItsFirstLine)
{
    FlipView view;
    auto make = [&](bool back, const std::vector<const char*>& lines) {
        LabelOwned<DrawLabel> label(DrawObjectFactory::createDrawLabel(Point(10, 20), Point(90, 80)));
        label->setTransformClientImpl(&view);
        label->setGraphicsProperties(labelTextStyle(back), true);
        for (const char* line : lines)
            label->getLabelContent()->add(line);
        return label;
    };
    auto render = [](DrawLabel& label, const std::string& suffix) {
        ContextPtr ctx = PaintCheck::sharpContext(100, 100);
        label.draw(ctx.get());
        RenderCheck::keepRender(ctx.get(), suffix);
        return labelPixels(ctx.get());
    };
    auto one = make(false, {"WM"});
    auto three = make(false, {"WM", "second", "third"});
    EXPECT_EQ(DrawObjectType_Label, one->getType());
    const std::vector<std::uint32_t> first = render(*one, "one");
    // Extra lines must not change a single pixel, so just the first line is laid out.
    EXPECT_EQ(first, render(*three, "three"));

    // A glyph pixel of the render, and a spot of the box far from the text.
    ContextPtr ctx = PaintCheck::sharpContext(100, 100);
    one->draw(ctx.get());
    // Searches row by row for a fully opaque pixel, which avoids the faint edge of a glyph. The
    // pixel centre is turned into map units: pixel (30, 40) gives (30.5, 59.5).
    Location glyph(-1, -1);
    for (int y = 0; y < 100 && glyph.x < 0; ++y)
        for (int x = 0; x < 100 && glyph.x < 0; ++x)
            if (RenderCheck::pixel(ctx.get(), x, y).alpha() == 255)
                glyph = Location(x + 0.5, 100.0 - (y + 0.5));
    ASSERT_GE(glyph.x, 0.0);
    const RenderCheck::InkBox ink = RenderCheck::inkBox(ctx.get());
    // The box corner farthest from the ink, 3 units inside.
    const Location empty(ink.x0 > 50 ? 13.0 : 87.0, 100.0 - ink.y0 > 50 ? 23.0 : 77.0);
    // Confirms that the pixels around the spot are blank, so a tolerance of 1.0 cannot reach a
    // glyph.
    ASSERT_EQ(0, RenderCheck::inkCount(ctx.get(), int(empty.x) - 7, 100 - int(empty.y) - 7, int(empty.x) + 7,
                                       100 - int(empty.y) + 7));

    ContextPtr scratch = PaintCheck::sharpContext(100, 100);
    DrawObject* hit = nullptr;
    int index = 0;
    one->setContext(scratch.get());
    EXPECT_TRUE(one->pointInObject(hit, index, glyph, 1.0));
    EXPECT_EQ(one.get(), hit);
    EXPECT_FALSE(one->pointInObject(hit, index, empty, 1.0));
    auto boxed = make(true, {"WM"});
    boxed->setContext(scratch.get());
    // The same spot that missed without a back rectangle is now a hit.
    EXPECT_TRUE(boxed->pointInObject(hit, index, empty, 1.0));

    // A clone's lines are its own.
    LabelOwned<DrawObject> copy(three->clone());
    auto* cl = static_cast<DrawLabel*>(copy.get());
    ASSERT_EQ(3, cl->getLabelContent()->getCount());
    EXPECT_STREQ("second", cl->getLabelContent()->getString(1));
    // Removing a line from the clone must leave all three lines in the source.
    cl->getLabelContent()->remove(0);
    EXPECT_EQ(3, three->getLabelContent()->getCount());
    EXPECT_STREQ("WM", three->getLabelContent()->getString(0));
}

} // namespace
