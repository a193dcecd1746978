/*
 * Sends graphics styles, labels and shadows to XML text through GraphicsKitStream and reads them
 * back. Small builders make the parts, and gsTestStyles returns one factory per style kind, so a
 * test creates its styles only after it has chosen the pool mode. With the pool off, a style is
 * written with complete parts and the copy must equal it. With the pool on, styles and parts are
 * written as ids that must lead back to the same pooled pointers. The builders ask for the pool
 * switch when they run, so poolOff() has to come before them.
 */
#include "StreamTestSupport.h"

#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>

#include <functional>

using namespace StreamCheck;

namespace {

class GraphicsStyleElementsTest : public StreamFixture {};

LineProperties* gsTestLine(double width)
{
    LineProperties* line = PropertyFactory::createLineProperties();
    line->setWidth(width);
    return line;
}

FillProperties* gsTestFill(const Color& color)
{
    SolidFillProperties* fill = PropertyFactory::createSolidFillProperties();
    fill->setColor(color);
    return fill;
}

// The pattern carries a line of its own. Its width of 0.25 differs from the 0.5 that
// gsTestBasicParts gives the style, so a stream that mixed up the two lines would fail the
// equality checks.
PatternProperties* gsTestPattern()
{
    PatternProperties* pattern = PropertyFactory::createPatternProperties();
    pattern->setPatternStyle(PatternStyle_Grid);
    pattern->setDistance(4);
    pattern->setLineProperties(gsTestLine(0.25), true, pools().getUsePool());
    return pattern;
}

void gsTestBasicParts(GraphicsProperties& style)
{
    // The switch is read at call time and passed on with each part, which lets one builder serve
    // both the test without the pool and the tests that compare pooled pointers.
    const bool pooled = pools().getUsePool();
    style.setLineProperties(gsTestLine(0.5), true, pooled);
    style.setFillProperties(gsTestFill(Color(10, 20, 30, 40)), true, pooled);
    style.setPatternProperties(gsTestPattern(), true, pooled);
}

LabelProperties* gsTestLabel(bool advanced)
{
    LabelProperties* label = advanced ? PropertyFactory::createLabelAdvanceProperties()
                                      : PropertyFactory::createLabelProperties();
    // Quotes, an ampersand and angle brackets all need escaping inside an XML attribute, so the
    // round trip breaks if the writer emits this content raw.
    label->setContent("say \"A & B\" <now>");
    label->setStringEnCoding(StringCode_UTF8);
    label->setFontName("DejaVu Sans");
    label->setFontSize(12.5f);
    label->setFontColor(Color(255, 1, 2, 3));
    label->setHollow(true);
    label->setOffsetX(-1.25f);
    // 0.1f and 0.3f have no exact binary form, unlike 12.5f or -1.25f. The text must carry enough
    // digits for the reader to arrive at the same float again.
    label->setAngle(0.1f);
    label->setShearY(0.3f);
    // The cast below is valid because the same flag chose the factory call above; the plain label
    // has none of these settings and would be misread through the derived type.
    if (advanced) {
        auto* advance = static_cast<LabelAdvanceProperties*>(label);
        advance->setSpaceWidth(2.5f);
        advance->setCharacterAngle(-15);
        advance->setOutline(true);
        advance->setBackRect(true);
        advance->setLineProperties(gsTestLine(0.75), true, pools().getUsePool());
        advance->setFillProperties(gsTestFill(Color(1, 2, 3)), true, pools().getUsePool());
    }
    return label;
}

using GsMake = std::function<GraphicsProperties*()>;

std::vector<std::pair<const char*, GsMake>> gsTestStyles()
{
    return {
        {"self", [] {
             GraphicsProperties* s = PropertyFactory::createGraphicsProperties();
             gsTestBasicParts(*s);
             return s;
         }},
        {"shadow kind without parts", [] {
             // Has neither line, fill nor pattern, so it covers parts that are null: the complete
             // form must leave them out instead of writing references to nothing.
             ShadowProperties* s = PropertyFactory::createShadowProperties();
             return static_cast<GraphicsProperties*>(s);
         }},
        {"shadow self", [] {
             GraphicsShadowProperties* s = PropertyFactory::createGraphicsShadowProperties();
             gsTestBasicParts(*s);
             ShadowProperties* shadow = PropertyFactory::createShadowProperties();
             shadow->setShadow(true);
             // Negative offsets, one of them fractional, make a lost sign or a rounded value
             // visible in the comparison.
             shadow->setOffsetX(-2);
             shadow->setOffsetY(-3.5);
             shadow->setFillProperties(gsTestFill(Color(90, 0, 0, 0)), true, pools().getUsePool());
             s->setShadowProperties(shadow, true, pools().getUsePool());
             return static_cast<GraphicsProperties*>(s);
         }},
        {"text", [] { return static_cast<GraphicsProperties*>(gsTestLabel(false)); }},
        {"text advance", [] { return static_cast<GraphicsProperties*>(gsTestLabel(true)); }},
    };
}

TEST_F(GraphicsStyleElementsTest, CompleteStylesReadBackEqual)
{
    poolOff();
    for (const auto& [name, make] : gsTestStyles()) {
        SCOPED_TRACE(name);
        OwnedGraphicsPtr<> style(make());
        // Without the pool the flags ask for nothing: complete parts.
        const std::string text = streamText(GraphicsKitStream::saveGraphicsPropertiesToXML(style.get(), true, true));
        // The searched text ends right after the id, which is the shape of a bare reference. A
        // complete element may also carry the id -1, but further attributes follow it, so it does
        // not match.
        EXPECT_EQ(text.find("id=\"-1\"/>"), std::string::npos) << text;
        OwnedGraphicsPtr<> back(GraphicsKitStream::loadGraphicsPropertiesFromXML(text.c_str(), false, false, false));
        ASSERT_NE(back, nullptr) << text;
        // The kind is compared on its own, so that a style read back as another subclass is
        // reported as that and not just as unequal.
        EXPECT_EQ(back->getDrawProperty(), style->getDrawProperty());
        EXPECT_TRUE(back->equal(static_cast<const GraphicsProperties*>(style.get()))) << text;
        // Saves the copy with both flags off, where the first save had them on. Equal texts show
        // that the flags change nothing without the pool and that a second trip loses nothing.
        EXPECT_EQ(streamText(GraphicsKitStream::saveGraphicsPropertiesToXML(back.get(), false, false)), text);
    }
}

TEST_F(GraphicsStyleElementsTest, PooledStylesReadBackByReference)
{
    for (const auto& [name, make] : gsTestStyles()) {
        SCOPED_TRACE(name);
        // From here on the test uses the pointer the pool returned and never destroys it. The
        // position is looked up afterwards instead of being assumed from the loop count.
        GraphicsProperties* style = pools().getGraphicsPropertiesPool()->add(make());
        const int position = pools().getGraphicsPropertiesPool()->indexOf(style);
        // With both flags set the whole style shrinks to its pool position. The later save passes
        // false first, which writes the style itself and only its parts as references.
        const std::string reference = streamText(GraphicsKitStream::saveGraphicsPropertiesToXML(style, true, true));
        EXPECT_EQ(reference, "<style id=\"" + std::to_string(position) + "\"/>");
        // Compares pointers, not contents: a reference must give back the pooled object and not a
        // copy of it.
        EXPECT_EQ(GraphicsKitStream::loadGraphicsPropertiesFromXML(reference.c_str(), true, false, true), style);
        const std::string text = streamText(GraphicsKitStream::saveGraphicsPropertiesToXML(style, false, true));
        // An id of -1 would mean that a part was written as a reference although the pool did not
        // hold it.
        EXPECT_EQ(text.find("id=\"-1\""), std::string::npos) << text;
        if (style->getDrawProperty() == DrawProperty_Text || style->getDrawProperty() == DrawProperty_TextAdvance) {
            // A label style is its own label.
            EXPECT_NE(text.find("<label id=\"" + std::to_string(position) + "\"/>"), std::string::npos) << text;
            EXPECT_EQ(GraphicsKitStream::loadGraphicsPropertiesFromXML(text.c_str(), false, false, true), style);
            // Reading a label gave back the pooled object itself, so going on to the destroy call
            // below would free a style the pool still holds.
            continue;
        }
        GraphicsProperties* back = GraphicsKitStream::loadGraphicsPropertiesFromXML(text.c_str(), false, false, true);
        ASSERT_NE(back, nullptr) << text;
        // The three parts are compared by address, since the new style has to share the pooled
        // parts. A copy with equal values would pass equal() but fail here.
        EXPECT_EQ(back->getLineProperties(), style->getLineProperties());
        EXPECT_EQ(back->getFillProperties(), style->getFillProperties());
        EXPECT_EQ(back->getPatternProperties(), style->getPatternProperties());
        EXPECT_TRUE(back->equal(static_cast<const GraphicsProperties*>(style)));
        // This style was created by the load and belongs to no pool, so the test has to release
        // it; the original stays where it is.
        PropertyFactory::destroyProperties(back, true);
    }
}

TEST_F(GraphicsStyleElementsTest, ReferencesResolveByStoredId)
{
    GraphicsProperties* first = pools().getGraphicsPropertiesPool()->add(PropertyFactory::createGraphicsProperties());
    GraphicsProperties* second = pools().getGraphicsPropertiesPool()->add(gsTestLabel(false));
    // The stored ids are set against the positions on purpose. The first style sits at position 0
    // with id 5, the second at position 1 with id 0, so id 0 means the second by stored id and the
    // first by position.
    first->setID(5);
    second->setID(0);
    const auto read = [](const char* text, bool byStoredId) {
        return GraphicsKitStream::loadGraphicsPropertiesFromXML(text, true, byStoredId, true);
    };
    EXPECT_EQ(read("<style id=\"5\"/>", true), first);
    EXPECT_EQ(read("<style id=\"0\"/>", true), second);
    EXPECT_EQ(read("<style id=\"0\"/>", false), first);
    EXPECT_EQ(read("<style id=\"9\"/>", true), nullptr);
    // -1 stands for no style, so it gives null and not an element counted from the end.
    EXPECT_EQ(read("<style id=\"-1\"/>", false), nullptr);
    // A kind-3 label reference with a stored id no style carries: null.
    EXPECT_EQ(GraphicsKitStream::loadGraphicsPropertiesFromXML(
                  "<style id=\"3\" type=\"DrawProperty_Text\"><label id=\"9\"/></style>", false, true, true),
              nullptr);
}

TEST_F(GraphicsStyleElementsTest, LabelElements)
{
    poolOff();
    struct Case {
        const char* name;
        const char* text;
        DrawProperty kind;
        const char* content;
        float spaceWidth; // advance read, or the created value
    };
    OwnedGraphicsPtr<LabelAdvanceProperties> created(PropertyFactory::createLabelAdvanceProperties());
    // The created value is read from a fresh label, so the test holds whatever default the factory
    // sets.
    const float createdSpace = created->getSpaceWidth();
    // The order of the children matters. After a general element the advance attributes are read,
    // giving 7; before it, they are not taken and the created width stays, yet the advance child
    // still decides the kind. A general element without content gives the placeholder "<..>",
    // while a label without any general element has empty content.
    const Case cases[] = {
        {"advance after general", "<label id=\"1\"><general content=\"a\"/><advance spacewidth=\"7\"/></label>",
         DrawProperty_TextAdvance, "a", 7.0f},
        {"advance before general", "<label><advance spacewidth=\"7\"/><general content=\"b\"/></label>",
         DrawProperty_TextAdvance, "b", createdSpace},
        {"without advance", "<label><general content=\"c\"/></label>", DrawProperty_Text, "c", 0},
        {"general without content", "<label><general size=\"3\"/></label>", DrawProperty_Text, "<..>", 0},
        {"neither", "<label/>", DrawProperty_Text, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a null target the loader creates the label, and its kind follows from the text. The
        // call further down passes a target instead, which has to be a label already.
        OwnedGraphicsPtr<> label(GraphicsKitStream::loadLabelPropertiesFromXML(c.text, nullptr, true, true));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getDrawProperty(), c.kind);
        EXPECT_STREQ(static_cast<LabelProperties*>(label.get())->getContent(), c.content);
        if (c.kind == DrawProperty_TextAdvance) {
            EXPECT_EQ(static_cast<LabelAdvanceProperties*>(label.get())->getSpaceWidth(), c.spaceWidth);
        }
    }
    // A target of another kind stays as it was.
    OwnedGraphicsPtr<> plain(PropertyFactory::createGraphicsProperties());
    EXPECT_EQ(GraphicsKitStream::loadLabelPropertiesFromXML("<label/>", plain.get(), false, false), nullptr);
    EXPECT_EQ(GraphicsKitStream::saveLabelPropertiesToXML(nullptr, false), nullptr);
    EXPECT_EQ(streamText(GraphicsKitStream::saveGraphicsPropertiesToXML(plain.get(), false, false)).find("<label"),
              std::string::npos);
    // A local-code-page font name goes out in UTF-8.
    OwnedGraphicsPtr<LabelProperties> local(PropertyFactory::createLabelProperties());
    // The encoding tells the writer how to take the bytes of the name. Marked as the local code
    // page, they have to be converted before they can stand in a UTF-8 text.
    local->setStringEnCoding(StringCode_ASCII);
    local->setFontName("\xCB\xCE\xCC\xE5");
    const std::string text = streamText(GraphicsKitStream::saveLabelPropertiesToXML(local.get(), false));
    EXPECT_NE(text.find("StringEnCoding=\"StringCode_UTF8\" name=\"宋体\""), std::string::npos) << text;
    OwnedGraphicsPtr<> back(GraphicsKitStream::loadLabelPropertiesFromXML(text.c_str(), nullptr, false, false));
    // The copy reports UTF-8 although the source label said ASCII, so the trip preserves the name
    // but not the original encoding setting.
    EXPECT_EQ(static_cast<LabelProperties*>(back.get())->getStringEnCoding(), StringCode_UTF8);
}

TEST_F(GraphicsStyleElementsTest, ShadowsKeepSignsAndReferenceEveryPart)
{
    ShadowProperties* shadow = PropertyFactory::createShadowProperties();
    shadow->setOffsetX(-1.5);
    shadow->setOffsetY(-2);
    // The line is the first one to enter the fresh pool, so it gets position 0, which is the
    // stroke id expected below. Fill and pattern are never set and must appear as -1, because this
    // form writes all three parts.
    shadow->setLineProperties(gsTestLine(2), true, true);
    const std::string text = streamText(GraphicsKitStream::saveShadowPropertiesToXML(shadow, true));
    EXPECT_NE(text.find("offsetx=\"-1.5\" offsety=\"-2\"><stroke id=\"0\"/><fill id=\"-1\"/><pattern id=\"-1\"/></shadow>"),
              std::string::npos)
        << text;
    ShadowProperties* back = GraphicsKitStream::loadShadowPropertiesFromXML(text.c_str(), false, true);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getOffsetX(), -1.5);
    EXPECT_EQ(back->getLineProperties(), shadow->getLineProperties());
    // The -1 written for the missing pattern has to come back as null.
    EXPECT_EQ(back->getPatternProperties(), nullptr);
    PropertyFactory::destroyProperties(back, true);
    PropertyFactory::destroyProperties(shadow, true);
    EXPECT_EQ(GraphicsKitStream::loadShadowPropertiesFromXML("abc", false, false), nullptr);
    EXPECT_EQ(GraphicsKitStream::loadGraphicsPropertiesFromXML("abc", false, false, false), nullptr);
    EXPECT_EQ(GraphicsKitStream::loadLabelPropertiesFromXML("abc", nullptr, false, false), nullptr);
    // The whole log is compared, so the three bad texts must give one line each, in call order and
    // naming the function called, and the successful calls before them must have logged nothing.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"loadShadowPropertiesFromXML: 字符串不是合法的xml格式！",
                                                    "loadGraphicsPropertiesFromXML: 字符串不是合法的xml格式！",
                                                    "loadLabelPropertiesFromXML: 字符串不是合法的xml格式！"}));
}

} // namespace
