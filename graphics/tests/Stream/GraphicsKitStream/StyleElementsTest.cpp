/*
 * Checks the XML elements of lines, fills and patterns in both directions. The round-trip tests
 * build a style from a table of factories, save it, load it and save it again, expecting an equal
 * object and an identical text. The reading-rule tests feed handwritten elements to the loaders
 * and pin down how signs, missing children, unknown types and oversized counts are treated. The
 * pattern tests add the line reference, which is a pool position or a stored id with the pool on
 * and a complete element with it off.
 */
#include "StreamTestSupport.h"

#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>

#include <functional>

using namespace StreamCheck;

namespace {

class StyleElementsTest : public StreamFixture {};

LineProperties* styleElemReadLine(const std::string& text)
{
    return GraphicsKitStream::loadLinePropertiesFromXML(text.c_str());
}

FillProperties* styleElemReadFill(const std::string& text)
{
    return GraphicsKitStream::loadFillPropertiesFromXML(text.c_str());
}

LineCapProperties* styleElemCapLine(LineStyle kind)
{
    LineCapProperties* cap = PropertyFactory::createLineCapProperties(kind);
    cap->setLineCap(LineCap_Round);
    cap->setCustomLineCapStart(CustomLineCap_None);
    cap->setArrowWidth(3.25);
    cap->setArrowHeight(4.5);
    cap->setArrowRotate(false);
    cap->setFlipEnd(true);
    cap->setArrowColor(Color(10, 20, 30, 40));
    return cap;
}

TEST_F(StyleElementsTest, StrokesReadBackEqual)
{
    poolOff();
    // The table holds factories and not objects, so that each line is created inside the loop and
    // owned there at once.
    const std::vector<std::pair<const char*, std::function<LineProperties*()>>> cases = {
        {"solid", [] {
             LineProperties* l = PropertyFactory::createLineProperties();
             // 0.1 is not exact in binary, so the written text needs enough digits to give the
             // same double back.
             l->setWidth(0.1);
             l->setColor(Color(0, 0, 1, 2));
             l->setLineJoin(LineJoin_Bevel);
             l->setUnitType(UintType_Pixel);
             return l;
         }},
        {"solid cap", [] { return static_cast<LineProperties*>(styleElemCapLine(LineStyle_SolidCap)); }},
        {"dash", [] {
             DashLineProperties* d = dashLine({1.5, 0.25, 3});
             // A dash offset may be negative and must keep its sign, while the reading rules below
             // drop the sign of widths and dash lengths.
             d->setDashOffset(-1);
             return static_cast<LineProperties*>(d);
         }},
        {"dash cap", [] {
             // This kind combines a cap part and a dash part. The width is set through the cap
             // part only and the dash values through the dash part, so the saved element has to
             // gather from both.
             DashLineCapProperties* both = PropertyFactory::createDashLineCapProperties();
             both->capPart()->setWidth(2.5);
             both->capPart()->setLineCap(LineCap_Square);
             both->capPart()->setCustomLineCapEnd(CustomLineCap_Arrow2);
             // The length goes first because setDashPattern receives a bare pointer and has no
             // other way to know how many values to take.
             both->dashPart()->setDashPatternLength(2);
             double values[] = {4, 2};
             both->dashPart()->setDashPattern(values, false);
             both->dashPart()->setDashOffset(0.5);
             return both->asLineProperties();
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        LinePtr<> line(make());
        const std::string text = streamText(GraphicsKitStream::saveLinePropertiesToXML(line.get()));
        LinePtr<> back(styleElemReadLine(text));
        ASSERT_NE(back, nullptr) << text;
        EXPECT_EQ(back->getLineStyle(), line->getLineStyle());
        EXPECT_TRUE(back->equal(static_cast<const LineProperties*>(line.get()))) << text;
        // An identical second text also catches differences that equal() does not look at.
        EXPECT_EQ(streamText(GraphicsKitStream::saveLinePropertiesToXML(back.get())), text);
    }
    // Successful saves and loads must not leave anything in the error log.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(StyleElementsTest, SolidStrokeWritesItsAttributeTexts)
{
    poolOff();
    LinePtr<> line(PropertyFactory::createLineProperties());
    line->setWidth(1.5);
    line->setUnitType(UintType_Millimeter);
    line->setColor(Color(255, 255, 255, 255));
    line->setLineJoin(LineJoin_Round);
    // A line outside the pool is written with the id -1. The colour is one signed 32-bit number:
    // all four parts at 255 give 0xFFFFFFFF, which reads as -1.
    EXPECT_EQ(streamText(GraphicsKitStream::saveLinePropertiesToXML(line.get())),
              "<stroke id=\"-1\" type=\"LineStyle_Solid\"><general UnitType=\"UintType_Millimeter\" width=\"1.5\" "
              "color=\"-1\" join=\"LineJoin_Round\"/></stroke>");
    EXPECT_EQ(GraphicsKitStream::saveLinePropertiesToXML(nullptr), nullptr);
}

TEST_F(StyleElementsTest, StrokeReadingRules)
{
    poolOff();
    // Shared by the cases below. The width of -2 is read as 2, and the empty join is not a reason
    // to refuse the element.
    const std::string general = "<general UnitType=\"UintType_Millimeter\" width=\"-2\" color=\"-1\" join=\"\"/>";
    {
        // Signs are dropped from the dash values and the length, so "1 -2 3" with length -3
        // becomes three values 1, 2, 3. The offset keeps its sign, and the id is taken from the
        // text.
        LinePtr<> line(styleElemReadLine("<stroke id=\"7\" type=\"LineStyle_Dash\">" + general
                                         + "<dash pattern=\"1 -2 3\" length=\"-3\" offset=\"-1\"/></stroke>"));
        ASSERT_NE(line, nullptr);
        // The cast proves that the type attribute chose the class, which the base pointer alone
        // does not show.
        auto* dash = dynamic_cast<DashLineProperties*>(line.get());
        ASSERT_NE(dash, nullptr);
        EXPECT_EQ(dash->getWidth(), 2.0);
        EXPECT_EQ(dash->getID(), 7);
        EXPECT_EQ(dash->getDashPatternLength(), 3);
        EXPECT_EQ(dashValues(*dash), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(dash->getDashOffset(), -1.0);
    }
    // A length beyond the values listed is kept to them.
    {
        // Two values are listed and nine claimed, so the length becomes 2. Taking the 9 as given
        // would read past the list.
        LinePtr<> line(styleElemReadLine("<stroke type=\"LineStyle_Dash\">" + general
                                         + "<dash pattern=\"1 2\" length=\"9\" offset=\"0\"/></stroke>"));
        ASSERT_NE(line, nullptr);
        auto* dash = dynamic_cast<DashLineProperties*>(line.get());
        ASSERT_NE(dash, nullptr);
        EXPECT_EQ(dash->getDashPatternLength(), 2);
        EXPECT_EQ(dashValues(*dash), (std::vector<double>{1, 2}));
    }
    {
        // The general width must arrive in the cap part, and the arrow width loses its sign. Only
        // "true" switches a flag on, so "yes" leaves FlipStart false.
        LinePtr<> line(styleElemReadLine(
            "<stroke type=\"LineStyle_DashCap\">" + general
            + "<cap cap=\"LineCap_Round\" ArrowWidth=\"-5\" ArrowRotate=\"true\" FlipStart=\"yes\"/>"
              "<dash pattern=\"4 1\" length=\"2\" offset=\"0.5\"/></stroke>"));
        ASSERT_NE(line, nullptr);
        auto* both = dynamic_cast<DashLineCapProperties*>(line.get());
        ASSERT_NE(both, nullptr);
        EXPECT_EQ(both->capPart()->getWidth(), 2.0);
        EXPECT_EQ(both->capPart()->getLineCap(), LineCap_Round);
        EXPECT_EQ(both->capPart()->getArrowWidth(), 5.0);
        EXPECT_TRUE(both->capPart()->getArrowRotate());
        EXPECT_FALSE(both->capPart()->getFlipStart());
        EXPECT_EQ(dashValues(*both->dashPart()), (std::vector<double>{4, 1}));
        EXPECT_EQ(both->dashPart()->getDashOffset(), 0.5);
    }
    // Missing type: solid, the cap and dash children ignored.
    {
        LinePtr<> line(styleElemReadLine("<stroke>" + general + "<cap/><dash pattern=\"1\"/></stroke>"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getLineStyle(), LineStyle_Solid);
        EXPECT_EQ(dynamic_cast<DashLineProperties*>(line.get()), nullptr);
        // Without an id attribute the id is 0, not the -1 that the writer uses for lines outside
        // the pool.
        EXPECT_EQ(line->getID(), 0);
    }
    // Each refusal lacks something required: the dash child, the cap child, the general child, or
    // the right element name. Null is the only sign of it, since the log below must stay empty;
    // only text that is not XML is logged.
    EXPECT_EQ(styleElemReadLine("<stroke type=\"LineStyle_Dash\">" + general + "</stroke>"), nullptr);
    EXPECT_EQ(styleElemReadLine("<stroke type=\"LineStyle_SolidCap\">" + general + "</stroke>"), nullptr);
    EXPECT_EQ(styleElemReadLine("<stroke type=\"LineStyle_Solid\"/>"), nullptr);
    EXPECT_EQ(styleElemReadLine("<strokes>" + general + "</strokes>"), nullptr);
    EXPECT_TRUE(logLines().empty());
}

// The count is taken from the colours alone, so the percents must hold at least as many values. It
// is set before the two lists, which arrive as bare pointers. Both arrays belong to the parameters
// and are gone when this function returns.
GradientFillProperties* styleElemGradient(std::vector<Color> colors, std::vector<double> percents)
{
    GradientFillProperties* g = PropertyFactory::createGradientFillProperties();
    g->setStartPoint(Location(0.5, -1));
    g->setEndPoint(Location(10, 20.25));
    g->setStartColor(Color(1, 2, 3, 4));
    g->setEndColor(Color(200, 100, 50, 25));
    g->setUseDefault(false);
    g->setMidColorCount(static_cast<int>(colors.size()));
    g->setMidColors(colors.data(), false);
    g->setMidPercents(percents.data(), false);
    return g;
}

TEST_F(StyleElementsTest, FillsReadBackEqual)
{
    poolOff();
    const std::vector<std::pair<const char*, std::function<FillProperties*()>>> cases = {
        {"solid", [] {
             SolidFillProperties* s = PropertyFactory::createSolidFillProperties();
             s->setColor(Color(128, 1, 2, 3));
             s->setFill(false);
             s->setUnitType(UintType_Pixel);
             return static_cast<FillProperties*>(s);
         }},
        {"linear", [] {
             // Two middle colours with their own percents, so that the order of both lists is
             // checked and not just their presence.
             return static_cast<FillProperties*>(
                 styleElemGradient({Color(1, 1, 1, 1), Color(9, 8, 7, 6)}, {0.25, 0.75}));
         }},
        {"radial", [] {
             // No middle colours are set here, because a radial fill does not write them and the
             // copy could not match.
             RadialFillProperties* r = PropertyFactory::createRadialFillProperties();
             r->setStartRadias(1.5);
             r->setEndRadias(12);
             r->setStartPoint(Location(3, 4));
             r->setStartColor(Color(0, 0, 1, 2));
             r->setUseDefault(true);
             return static_cast<FillProperties*>(r);
         }},
        {"texture with markup in its path", [] {
             TextureFillProperties* t = PropertyFactory::createTextureFillProperties();
             t->setStringEnCoding(StringCode_UTF8);
             // A path with quotes, an ampersand and angle brackets has to be escaped in the file
             // attribute and come back unchanged.
             t->setImage("images/\"a\" & <b>.png");
             t->setRepeat(true);
             t->setRepeatWidth(8);
             t->setRepeatHeight(6.5);
             // The angle keeps its sign, unlike sizes and distances.
             t->setAngle(-30);
             return static_cast<FillProperties*>(t);
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        FillPtr<> fill(make());
        const std::string text = streamText(GraphicsKitStream::saveFillPropertiesToXML(fill.get()));
        FillPtr<> back(styleElemReadFill(text));
        ASSERT_NE(back, nullptr) << text;
        EXPECT_TRUE(back->equal(static_cast<const FillProperties*>(fill.get()))) << text;
        EXPECT_EQ(streamText(GraphicsKitStream::saveFillPropertiesToXML(back.get())), text);
    }
}

TEST_F(StyleElementsTest, FillReadingRules)
{
    poolOff();
    // Radial: the mid colours are neither written nor read.
    {
        FillPtr<RadialFillProperties> radial(PropertyFactory::createRadialFillProperties());
        // A count is set so that there would be something to write; otherwise the missing
        // attribute would prove nothing.
        radial->setMidColorCount(2);
        const std::string text = streamText(GraphicsKitStream::saveFillPropertiesToXML(radial.get()));
        EXPECT_EQ(text.find("midcolor"), std::string::npos) << text;
    }
    // The element is left open: each case appends its child and the closing tag.
    const std::string head = "<fill id=\"3\" fill=\"true\" UnitType=\"UintType_Millimeter\" type=\"FillStyle_LinerGradual\">";
    // A count of 0 keeps the lists as created.
    {
        // Both lists hold values, but the count decides. It is compared with a newly created fill,
        // so the default is not repeated in the test.
        FillPtr<> fill(styleElemReadFill(head + "<line-gradient midcolorcount=\"0\" midcolors=\"1 2\" midpercents=\"0.5 1\"/></fill>"));
        auto* g = dynamic_cast<GradientFillProperties*>(fill.get());
        ASSERT_NE(g, nullptr);
        FillPtr<GradientFillProperties> created(PropertyFactory::createGradientFillProperties());
        EXPECT_EQ(g->getMidColorCount(), created->getMidColorCount());
        EXPECT_EQ(g->getID(), 3);
    }
    // A count beyond the lists is cut to the shorter one.
    {
        // Five are claimed, with three colours and two percents listed, so 2 remain. The second
        // colour is then the number 2, and the percent of -1 is read as 1.
        FillPtr<> fill(styleElemReadFill(head + "<line-gradient midcolorcount=\"5\" midcolors=\"1 2 3\" midpercents=\"0.5 -1\"/></fill>"));
        auto* g = dynamic_cast<GradientFillProperties*>(fill.get());
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->getMidColorCount(), 2);
        EXPECT_EQ(g->getMidColors()[1].ToArgb(), 2);
        EXPECT_EQ(g->getMidPercents()[1], 1.0);
    }
    // Texture repeat: only "true" repeats; a local-code-page path is written
    // in UTF-8 under the UTF-8 encoding.
    {
        // The path is given as local-code-page bytes and marked so by the encoding. The writer
        // converts it and changes the encoding attribute to match, and the copy therefore reports
        // UTF-8.
        FillPtr<TextureFillProperties> texture(PropertyFactory::createTextureFillProperties());
        texture->setStringEnCoding(StringCode_ASCII);
        texture->setImage("\xD6\xD0\xCE\xC4.png");
        const std::string text = streamText(GraphicsKitStream::saveFillPropertiesToXML(texture.get()));
        EXPECT_NE(text.find("StringEnCoding=\"StringCode_UTF8\" file=\"中文.png\""), std::string::npos) << text;
        FillPtr<> back(styleElemReadFill(text));
        auto* t = dynamic_cast<TextureFillProperties*>(back.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getStringEnCoding(), StringCode_UTF8);
        EXPECT_STREQ(t->getImage(), "中文.png");
        // The comparison is case-sensitive: "TRUE" is not "true", so the texture does not repeat.
        FillPtr<> yes(styleElemReadFill("<fill type=\"FillStyle_Texture\"><texture repeat=\"TRUE\"/></fill>"));
        ASSERT_NE(yes, nullptr);
        EXPECT_FALSE(dynamic_cast<TextureFillProperties*>(yes.get())->getRepeat());
    }
    // An unknown type is a solid fill, which needs its child.
    EXPECT_EQ(styleElemReadFill("<fill type=\"nothing\"/>"), nullptr);
    // The child is there but has no attributes, and that is not enough for a radial fill.
    EXPECT_EQ(styleElemReadFill("<fill type=\"FillStyle_RadiaGradual\"><radial-gradient/></fill>"), nullptr);
    FillPtr<> solid(styleElemReadFill("<fill type=\"nothing\"><solid color=\"258\"/></fill>"));
    ASSERT_NE(solid, nullptr);
    // 258 is 1 * 256 + 2, which gives alpha 0, red 0, green 1 and blue 2.
    EXPECT_EQ(dynamic_cast<SolidFillProperties*>(solid.get())->getColor(), Color(0, 0, 1, 2));
}

TEST_F(StyleElementsTest, PatternLineReferences)
{
    const std::string head = "<pattern id=\"2\" type=\"\" UnitType=\"UintType_Millimeter\" angle=\"-45\" distance=\"-3\">";
    // Five pooled lines with the ids 10 to 14.
    std::vector<LineProperties*> pooled;
    // The ids are offset by 10 from the positions, so no number is valid as both. The differing
    // widths keep the five lines from being equal to one another.
    for (int i = 0; i < 5; ++i) {
        LineProperties* line = PropertyFactory::createLineProperties();
        line->setWidth(1 + i);
        pooled.push_back(pools().getLinePropertiesPool()->add(line));
        pooled.back()->setID(10 + i);
    }
    struct Case {
        const char* name;
        const char* stroke;
        bool byStoredId;
        int expected; // index into pooled, -1 for none
    };
    // The number 4 appears under both rules: as a stored id no line has it, since the ids run from
    // 10 to 14, while as a position it is the last line. Position 5 is the first one outside.
    const Case cases[] = {
        {"stored id", "<stroke id=\"12\"/>", true, 2},
        {"stored id no line carries", "<stroke id=\"4\"/>", true, -1},
        {"position", "<stroke id=\"4\"/>", false, 4},
        {"position outside", "<stroke id=\"5\"/>", false, -1},
        {"negative", "<stroke id=\"-1\"/>", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternProperties* pattern = GraphicsKitStream::loadPatternPropertiesFromXML(
            (head + c.stroke + "</pattern>").c_str(), c.byStoredId, true);
        // A reference that leads nowhere does not fail the pattern; it loads with its other values
        // and a null line.
        ASSERT_NE(pattern, nullptr);
        // The distance of -3 is read as 3, while the angle keeps its sign.
        EXPECT_EQ(pattern->getDistance(), 3.0);
        EXPECT_EQ(pattern->getAngle(), -45.0);
        EXPECT_EQ(pattern->getLineProperties(), c.expected < 0 ? nullptr : pooled[c.expected]);
        PropertyFactory::destroyProperties(pattern, true);
    }
    // Written by reference: the pool position.
    PatternProperties* pattern = PropertyFactory::createPatternProperties();
    // This line has the stored id 13 and sits at position 3, so the text below shows which of the
    // two is written.
    pattern->setLineProperties(pooled[3], true, true);
    const std::string text = streamText(GraphicsKitStream::savePatternPropertiesToXML(pattern, true));
    EXPECT_NE(text.find("<stroke id=\"3\"/></pattern>"), std::string::npos) << text;
    PropertyFactory::destroyProperties(pattern, true);
}

TEST_F(StyleElementsTest, PatternWithPoolOffWritesCompleteLine)
{
    poolOff();
    OwnedPatternPtr pattern(PropertyFactory::createPatternProperties());
    pattern->setPatternStyle(PatternStyle_Line);
    pattern->setDistance(2.5);
    pattern->setLineProperties(dashLine({2, 1}), true, false);
    // The flag asks for a reference, but without the pool there is no position to refer to, so the
    // complete line is written.
    const std::string text = streamText(GraphicsKitStream::savePatternPropertiesToXML(pattern.get(), true));
    EXPECT_NE(text.find("<stroke id=\"-1\" type=\"LineStyle_Dash\">"), std::string::npos) << text;
    // Both flags are on although the text holds a complete line: the reader must go by the pool
    // switch or the element, not by the flags alone.
    OwnedPatternPtr back(GraphicsKitStream::loadPatternPropertiesFromXML(text.c_str(), true, true));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->equal(static_cast<const PatternProperties*>(pattern.get())));
    OwnedPatternPtr bare(PropertyFactory::createPatternProperties());
    // A pattern without a line writes no stroke element at all, not even one with the id -1.
    EXPECT_EQ(streamText(GraphicsKitStream::savePatternPropertiesToXML(bare.get(), false)).find("<stroke"),
              std::string::npos);
}

TEST_F(StyleElementsTest, TextsThatAreNoXmlLogOneLineEach)
{
    EXPECT_EQ(GraphicsKitStream::loadLinePropertiesFromXML("abc"), nullptr);
    EXPECT_EQ(GraphicsKitStream::loadFillPropertiesFromXML("<fill>"), nullptr);
    EXPECT_EQ(GraphicsKitStream::loadPatternPropertiesFromXML("<pattern", true, true), nullptr);
    EXPECT_EQ(GraphicsKitStream::loadLinePropertiesFromXML(nullptr), nullptr);
    // Four calls but three lines: null is answered with null and no message, while the text
    // without an element, the unclosed element and the cut-off tag are logged in call order.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"loadLinePropertiesFromXML: 字符串不是合法的xml格式！",
                                                    "loadFillPropertiesFromXML: 字符串不是合法的xml格式！",
                                                    "loadPatternPropertiesFromXML: 字符串不是合法的xml格式！"}));
}

} // namespace
