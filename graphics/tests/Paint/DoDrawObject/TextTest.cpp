/*
 * Checks how labels are laid out and painted through DoDrawObject, and how text converts between
 * UTF-8 and UTF-16. Layout and painting are separate steps that share the cairo context: a
 * successful layout call leaves a path there, and drawLabel then paints it in the label's style.
 * The tests judge the result by the ink in the rendered image or, where a layout call hands back a
 * box, by the corners of that ring. A shared fixture skips the tests when the pinned font is
 * absent, since the measurements depend on its glyphs.
 */
#include "../PaintTestSupport.h"

#include <GraphicsKit/Values/ConstStringContainer.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace PaintCheck;
using namespace GeometryFixture;

namespace {

const char kTextFont[] = "DejaVu Sans";

class TextTest : public PaintFixture {
protected:
    void SetUp() override
    {
        PaintFixture::SetUp();
        // Skipping inside SetUp also keeps the test body from running, so no test measures a
        // substitute font.
        if (!pinnedFontReady())
            GTEST_SKIP() << "no DejaVuSans.ttf beside the program (fonts-dejavu-core)";
    }
};

// cairo keeps the fonts that labels select for the whole process; they go
// after the last test, so that the leak check sees only what tests lost.
class TextFontRelease : public ::testing::Environment {
public:
    void TearDown() override
    {
        // Cairo goes first because its cached fonts hold fontconfig objects, which must be let go
        // before FcFini tears the library down. The lookup by name needs no link to fontconfig and
        // yields null, skipping the call, when it isn't loaded.
        cairo_debug_reset_static_data();
        // fontconfig, loaded by cairo, holds its configuration until FcFini.
        if (auto* fini = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "FcFini")))
            fini();
        // The folder goes last, when neither library has the font in use any more.
        if (!pinnedFontFolder().empty())
            std::filesystem::remove_all(pinnedFontFolder());
    }
};
// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment and deletes it, so this pointer must not be deleted here.
const ::testing::Environment* const kTextFontRelease = ::testing::AddGlobalTestEnvironment(new TextFontRelease);

// Labels come from PropertyFactory and have to go back to it, so a plain delete would be the wrong
// release.
template <class Label = LabelProperties>
struct TextRelease {
    void operator()(Label* label) const { PropertyFactory::destroyProperties(label, false); }
};
template <class Label>
using TextPtr = std::unique_ptr<Label, TextRelease<Label>>;

TextPtr<LabelProperties> textLabel(LabelAlignment alignment, float angle = 0.0f)
{
    TextPtr<LabelProperties> label(PropertyFactory::createLabelProperties());
    label->setFontName(kTextFont);
    // With pixel units and the scale of 1.0 that the tests pass, the size of 20 equals the cairo
    // font size given to textInkWidth. Change both together.
    label->setUnitType(UintType_Pixel);
    label->setFontSize(20.0f);
    label->setFontColor(kInk);
    label->setLabelAlignment(alignment);
    label->setAngle(angle);
    return label;
}

TextPtr<LabelAdvanceProperties> textAdvance(float characterAngle)
{
    TextPtr<LabelAdvanceProperties> label(PropertyFactory::createLabelAdvanceProperties());
    label->setFontName(kTextFont);
    label->setUnitType(UintType_Pixel);
    label->setFontSize(30.0f);
    label->setFontColor(kInk);
    label->setLabelAlignment(LabelAlignment_Center);
    label->setCharacterAngle(characterAngle);
    return label;
}

// The scaled ink width of the text as the label lays it out.
double textInkWidth(Context_Vel* c, const char* text, double size)
{
    // This replaces the font selected in the context, so the tests measure after the layout call
    // they check.
    cairo_select_font_face(c->cairo, kTextFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c->cairo, size);
    cairo_text_extents_t extents;
    cairo_text_extents(c->cairo, text, &extents);
    // The width spans the ink alone; x_advance would add the blank space around the glyphs.
    return extents.width;
}

// Takes corner numbers of a box ring: 0 to 1 runs along the text, 1 to 2 across it.
double textSide(const LineString* box, int i, int j)
{
    return Point::Distance(box->getPoint(i), box->getPoint(j), true);
}

} // namespace

TEST_F(TextTest, LabelsWithoutTextFontOrValidUtf8LayOutNothing)
{
    ContextPtr image = sharpContext(100, 50);
    auto label = textLabel(LabelAlignment_Center);
    auto noFont = textLabel(LabelAlignment_Center);
    noFont->setFontName("");
    const Point anchor(50, 25);
    struct Case {
        const char* name;
        const char* text;
        const LabelProperties* style;
    };
    // In the third text 0xFC cannot start a UTF-8 character and 0x80 continues nothing. In the
    // fourth, 0xE4 announces three bytes but two are present.
    const std::vector<Case> cases = {
        {"empty text", "", label.get()},
        {"empty font name", "Vaduz", noFont.get()},
        {"local code-page bytes", "Z\xFCrich \x80", label.get()},
        {"a cut sequence", "\xE4\xB8", label.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a non-null junk address, so the null check below proves that a refused call
        // resets the pointer. It must not be dereferenced.
        Geometry* box = reinterpret_cast<Geometry*>(&image);
        EXPECT_FALSE(DoDrawObject::makePointLabelPath(image.get(), &anchor, c.text, c.style, box, true, false, 1.0,
                                                      false, false));
        EXPECT_EQ(nullptr, box);
        EXPECT_TRUE(pathOps(image.get()).empty());
        // A cairo error sticks to its context and stops later drawing, and invalid UTF-8 given to
        // cairo's text calls is such an error.
        EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(image->cairo));
    }
    // The context still draws what comes after the refused texts.
    Geometry* box = nullptr;
    ASSERT_TRUE(DoDrawObject::makePointLabelPath(image.get(), &anchor, "Vaduz", label.get(), box, false, false, 1.0,
                                                 false, false));
    DoDrawObject::drawLabel(image.get(), label.get(), nullptr, 1.0);
    RenderCheck::keepRender(image.get());
    EXPECT_GT(RenderCheck::inkCount(image.get(), 0, 0, 100, 50), 100);
}

TEST_F(TextTest, PointLabelBoxesFollowAlignmentAngleAndCells)
{
    ContextPtr image = sharpContext(200, 200);
    const Point anchor(100, 100);
    Geometry* raw = nullptr;

    auto centre = textLabel(LabelAlignment_Center);
    // With both flags true the call returns a box and leaves the path empty; the drawing tests
    // pass false for both.
    ASSERT_TRUE(DoDrawObject::makePointLabelPath(image.get(), &anchor, "Schaan", centre.get(), raw, true, true, 1.0,
                                                 false, false));
    // Takes ownership at once, because the second layout below overwrites raw.
    Owned<Geometry> box(raw);
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(pathOps(image.get()).empty());
    const auto* ring = static_cast<const LineString*>(box.get());
    // The ring has four corners and doesn't repeat the first one at the end.
    ASSERT_EQ(4u, ring->getPointsCount());
    EXPECT_NEAR(100.0, (ring->getPoint(0).getX() + ring->getPoint(1).getX()) / 2.0, 1e-9);
    EXPECT_NEAR(100.0, (ring->getPoint(0).getY() + ring->getPoint(3).getY()) / 2.0, 1e-9);
    EXPECT_NEAR(textInkWidth(image.get(), "Schaan", 20.0), textSide(ring, 0, 1), 1e-9);

    // Two wide characters and a narrow one: cells u, u and u / 2, so the
    // upright box is u = W / 2.5 across.
    auto upright = textLabel(LabelAlignment_Center, 90.0f);
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // escape before it.
    ASSERT_TRUE(DoDrawObject::makePointLabelPath(image.get(), &anchor, "\xCE\xA9\xCE\xA9"
                                                                        "a",
                                                 upright.get(), raw, true, true, 1.0, false, false));
    Owned<Geometry> turned(raw);
    const auto* side = static_cast<const LineString*>(turned.get());
    // For example, a text 50 wide would give cells of 20, 20 and 10, and so a box 20 across.
    const double u = textInkWidth(image.get(), "\xCE\xA9\xCE\xA9"
                                               "a",
                                  20.0)
                     / 2.5;
    EXPECT_NEAR(u, textSide(side, 1, 2), 1e-9);
    // Turned a quarter: the long side stands vertical.
    EXPECT_NEAR(side->getPoint(0).getX(), side->getPoint(1).getX(), 1e-9);
}

TEST_F(TextTest, CentredLabelsInkAroundTheirAnchor)
{
    ContextPtr image = sharpContext(200, 100);
    auto label = textLabel(LabelAlignment_Center);
    const Point anchor(100, 50);
    Geometry* box = nullptr;
    // H is symmetric and has no descender, so the middle of its ink can be compared with the
    // anchor directly. One pixel of tolerance covers the rounding to whole pixels.
    ASSERT_TRUE(DoDrawObject::makePointLabelPath(image.get(), &anchor, "HHH", label.get(), box, false, false, 1.0,
                                                 false, false));
    DoDrawObject::drawLabel(image.get(), label.get(), nullptr, 1.0);
    RenderCheck::keepRender(image.get());
    const RenderCheck::InkBox ink = RenderCheck::inkBox(image.get());
    EXPECT_NEAR(100.0, (ink.x0 + ink.x1) / 2.0, 1.0);
    EXPECT_NEAR(50.0, (ink.y0 + ink.y1) / 2.0, 1.0);
}

// A character angle turns wide characters by itself and narrow ones (and
// fullwidth parentheses) a quarter further.
TEST_F(TextTest, CharacterAnglesTurnWideAndNarrowCharactersApart)
{
    struct Case {
        const char* name;
        const char* text;
        bool upright;
    };
    // At 90 degrees the dash ends up vertical, while the hyphen turns 90 + 90 = 180 and lies flat
    // again.
    const std::vector<Case> cases = {
        {"a wide em dash turns a quarter", "\xE2\x80\x94", true},
        {"a narrow hyphen turns half", "-", false},
    };
    auto label = textAdvance(90.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContextPtr image = sharpContext(120, 120);
        const Point anchor(60, 60);
        Geometry* box = nullptr;
        ASSERT_TRUE(DoDrawObject::makePointLabelPath(image.get(), &anchor, c.text, label.get(), box, false, false,
                                                     1.0, false, true));
        DoDrawObject::drawLabel(image.get(), label.get(), nullptr, 1.0);
        // The address difference gives the case's index and so a separate name for each render. It
        // works because c is a reference into the vector, not a copy.
        RenderCheck::keepRender(image.get(), std::to_string(&c - cases.data()));
        const RenderCheck::InkBox ink = RenderCheck::inkBox(image.get());
        // Without this, an empty image would pass the first comparison below for the hyphen, as 0
        // > 0 is false.
        ASSERT_GT(ink.width(), 0);
        // The two comparisons are not opposites: ink of 10 x 10 makes both false, so one of them
        // fails whichever way the case should turn.
        EXPECT_EQ(c.upright, ink.height() > 2 * ink.width()) << ink.width() << " x " << ink.height();
        EXPECT_EQ(!c.upright, ink.width() > 2 * ink.height()) << ink.width() << " x " << ink.height();
    }
}

TEST_F(TextTest, BoxLabelsFillTheirBox)
{
    auto label = textLabel(LabelAlignment_UpRight);
    int widths[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        // Gives right edges of 90 and 170, so the boxes are 80 and 160 wide at the same height of
        // 30. The text must stretch in width independently of its height.
        const double right = 10.0 + 80.0 * (i + 1);
        ContextPtr image = sharpContext(200, 60);
        auto box = line({{10, 10}, {right, 10}, {right, 40}, {10, 40}});
        ASSERT_TRUE(DoDrawObject::makeLabelPath(image.get(), box.get(), "Eschen", label.get()));
        DoDrawObject::drawLabel(image.get(), label.get(), nullptr, 1.0);
        RenderCheck::keepRender(image.get(), std::to_string(i));
        const RenderCheck::InkBox ink = RenderCheck::inkBox(image.get());
        widths[i] = ink.width();
        EXPECT_NEAR(10.0, ink.x0, 1.0);
        EXPECT_NEAR(right, ink.x1, 1.0);
        EXPECT_NEAR(10.0, ink.y0, 1.0);
        EXPECT_NEAR(40.0, ink.y1, 1.0);
    }
    EXPECT_NEAR(2.0 * widths[0], widths[1], 2.0);

    ContextPtr image = sharpContext(100, 60);
    // Three corners don't make a box. The temporary line lives until the call returns, so passing
    // its bare pointer is valid.
    EXPECT_FALSE(DoDrawObject::makeLabelPath(image.get(), line({{10, 10}, {90, 10}, {90, 40}}).get(), "Eschen",
                                             label.get()));
    ConstStringContainer* texts = ConstStringContainer::create();
    texts->add("Eschen");
    // The bytes are the same in both encodings, so the refusal comes from the declared encoding
    // alone.
    texts->setStringEnCoding(StringCode_ASCII);
    auto box = line({{10, 10}, {90, 10}, {90, 40}, {10, 40}});
    EXPECT_FALSE(DoDrawObject::makeLabelPath(image.get(), box.get(), texts, label.get()));
    texts->setStringEnCoding(StringCode_UTF8);
    EXPECT_TRUE(DoDrawObject::makeLabelPath(image.get(), box.get(), texts, label.get()));
    ConstStringContainer::destroy(texts);
    EXPECT_TRUE(pathOps(image.get()).size() > 4);

    // Only label styles paint a label.
    auto plain = style(pixelLine(kInk, 1.0), solidFill(kInk));
    // The path laid out above is still pending in the context, so zero ink means the style was
    // turned down, not that there was nothing to paint.
    DoDrawObject::drawLabel(image.get(), plain.get(), nullptr, 1.0);
    EXPECT_EQ(0, RenderCheck::inkCount(image.get(), 0, 0, 100, 60));
}

TEST_F(TextTest, Utf8AndUtf16ConversionsKeepWholeCharactersInTheirBuffers)
{
    char16_t wide[8];
    // A stray 0x80 is read as in Windows-1252, where it is the euro sign. The returned count
    // leaves out the closing zero.
    EXPECT_EQ(2u, decodeUtf8ToUtf16("\x80" "A", 2, wide, 8));
    EXPECT_EQ(u'\u20AC', wide[0]);
    EXPECT_EQ(u'A', wide[1]);
    EXPECT_EQ(0, wide[2]);
    EXPECT_EQ(u"\u00E9\u20AC\U0001F600", convertUtf8StringToWide("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    // An overlong start and a lone continuation fall back byte by byte.
    EXPECT_EQ(u"\u00C0\u00AF", convertUtf8StringToWide("\xC0\xAF"));

    const std::u16string text = u"a\u00E9\u20AC";
    char out[5];
    EXPECT_EQ(6u, encodeUtf16ToUtf8(text.data(), text.size(), out, sizeof(out)));
    EXPECT_STREQ("a\xC3\xA9", out);
    EXPECT_EQ("\xF0\x9F\x98\x80", convertWideStringToUtf8(u"\U0001F600"));
    // A lone surrogate keeps its value as three bytes. It is built from a number because a literal
    // may not name a surrogate.
    EXPECT_EQ("\xED\xA0\x80", convertWideStringToUtf8(std::u16string(1, char16_t(0xD800))));
}
