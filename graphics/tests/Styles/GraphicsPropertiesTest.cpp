/*
 * Checks graphics, shadow and label properties: their defaults, what equality takes into account,
 * and who owns the line, fill, pattern and shadow attached to them. Two tests turn the pool off
 * first, so setters and copies work with owned objects; the last one leaves it on and expects
 * copies to share pooled entries. The flag given to destroyProperties has to match the way the
 * object holds its sub-properties, which is why that test passes true for some objects and false
 * for another.
 */
#include "StyleTestSupport.h"

#include <GraphicsKit/Styles/GraphicsProperties.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace StyleCheck;

namespace {

class GraphicsPropertiesTest : public StyleCheck::StyleFixture {};

// Owned sub-properties throughout: the switch is off in these tests.
GraphicsProperties* graphicsTestWith(bool line, bool fill)
{
    // Sub-properties that are not asked for stay null, which gives the equality table its case of
    // a fill on one side only.
    GraphicsProperties* graphics = PropertyFactory::createGraphicsProperties();
    if (line)
        graphics->setLineProperties(PropertyFactory::createLineProperties(), true, false);
    if (fill)
        graphics->setFillProperties(PropertyFactory::createSolidFillProperties(), true, false);
    return graphics;
}

LabelProperties* graphicsTestLabel(const char* font, const char* content)
{
    LabelProperties* label = PropertyFactory::createLabelProperties();
    label->setFontName(font);
    label->setContent(content);
    return label;
}

// Builds a shadow that is switched on, unlike the default, and leaves the remaining fields alone
// so that rows differ only in offset or unit.
ShadowProperties* graphicsTestShadow(double offsetX, UnitType unit)
{
    ShadowProperties* shadow = PropertyFactory::createShadowProperties();
    shadow->setShadow(true);
    shadow->setOffsetX(offsetX);
    shadow->setUnitType(unit);
    return shadow;
}

// Without a shadow the pointer inside stays null, so comparing both variants covers a set pointer
// against a null one.
GraphicsProperties* graphicsTestShadowed(bool withShadow)
{
    GraphicsShadowProperties* shadowed = PropertyFactory::createGraphicsShadowProperties();
    if (withShadow)
        shadowed->setShadowProperties(graphicsTestShadow(1.0, UintType_Millimeter), true, false);
    return shadowed;
}

// A row stores functions and not objects, so both sides are created afresh in the loop, after the
// pool has been turned off.
struct GraphicsEqualityCase {
    const char* name;
    std::function<GraphicsProperties*()> makeA;
    std::function<GraphicsProperties*()> makeB;
    bool equal;
};

} // namespace

TEST_F(GraphicsPropertiesTest, DefaultsOfEveryKind)
{
    OwnedGraphicsPtr<> graphics(PropertyFactory::createGraphicsProperties());
    EXPECT_EQ(DrawProperty_Self, graphics->getDrawProperty());
    EXPECT_EQ(nullptr, graphics->getLineProperties());
    EXPECT_EQ(nullptr, graphics->getFillProperties());
    EXPECT_EQ(nullptr, graphics->getPatternProperties());
    EXPECT_EQ(-1, graphics->getID());

    OwnedGraphicsPtr<ShadowProperties> shadow(PropertyFactory::createShadowProperties());
    EXPECT_EQ(DrawProperty_Shadow, shadow->getDrawProperty());
    EXPECT_FALSE(shadow->getShadow());
    EXPECT_EQ(UintType_Millimeter, shadow->getUnitType());

    OwnedGraphicsPtr<GraphicsShadowProperties> shadowed(PropertyFactory::createGraphicsShadowProperties());
    EXPECT_EQ(DrawProperty_ShadowSelf, shadowed->getDrawProperty());
    EXPECT_EQ(nullptr, shadowed->getShadowProperties());

    OwnedGraphicsPtr<LabelProperties> label(PropertyFactory::createLabelProperties());
    EXPECT_EQ(DrawProperty_Text, label->getDrawProperty());
    EXPECT_EQ(StringCode_UTF8, label->getStringEnCoding());
    EXPECT_EQ(9.0f, label->getFontSize());
    EXPECT_EQ(Color(), label->getFontColor());
    EXPECT_EQ(LabelAlignment_UpRight, label->getLabelAlignment());
    EXPECT_EQ(1.0f, label->getHeightScale());
    EXPECT_EQ(1.0f, label->getWidthScale());
    EXPECT_STREQ("", label->getContent());
    EXPECT_STREQ("", label->getFontName());
    // A null text is accepted, and the getter must still return a string, so callers need no null
    // check.
    label->setContent(nullptr);
    EXPECT_STREQ("", label->getContent());

    OwnedGraphicsPtr<LabelAdvanceProperties> advance(PropertyFactory::createLabelAdvanceProperties());
    EXPECT_EQ(DrawProperty_TextAdvance, advance->getDrawProperty());
    EXPECT_FALSE(advance->getOutline());
    EXPECT_EQ(FontStyle_Regular, advance->getFontStyle());
    EXPECT_EQ(9.0f, advance->getFontSize());
}

TEST_F(GraphicsPropertiesTest, EqualityComparesKindSubPropertiesByValueAndOwnFields)
{
    poolOff();
    // Two fields are deliberately outside equality: a label reading Vaduz equals one reading
    // Schaan, and a shadow offset of 1.0 is equal in millimetres and in points. An equal result
    // therefore does not prove that two labels show the same text.
    const std::vector<GraphicsEqualityCase> cases = {
        {"distinct equal lines", [] { return graphicsTestWith(true, false); },
         [] { return graphicsTestWith(true, false); }, true},
        {"fill on one side only", [] { return graphicsTestWith(true, true); },
         [] { return graphicsTestWith(true, false); }, false},
        {"label content ignored", [] { return graphicsTestLabel("Arial", "Vaduz"); },
         [] { return graphicsTestLabel("Arial", "Schaan"); }, true},
        {"label font names differing in case", [] { return graphicsTestLabel("Arial", "x"); },
         [] { return graphicsTestLabel("arial", "x"); }, false},
        {"shadow unit ignored", [] { return graphicsTestShadow(1.0, UintType_Millimeter); },
         [] { return graphicsTestShadow(1.0, UintType_Point); }, true},
        {"shadow offset", [] { return graphicsTestShadow(1.0, UintType_Millimeter); },
         [] { return graphicsTestShadow(2.0, UintType_Millimeter); }, false},
        {"with and without a shadow", [] { return graphicsTestShadowed(true); },
         [] { return graphicsTestShadowed(false); }, false},
        {"shadows alike", [] { return graphicsTestShadowed(true); }, [] { return graphicsTestShadowed(true); }, true},
        {"label against advanced label",
         [] { return static_cast<GraphicsProperties*>(PropertyFactory::createLabelProperties()); },
         [] { return static_cast<GraphicsProperties*>(PropertyFactory::createLabelAdvanceProperties()); }, false},
        {"advanced labels differing in style",
         [] {
             // Differs from a fresh advanced label in the font style alone, so the comparison has
             // to reach the fields that the derived type adds.
             LabelAdvanceProperties* a = PropertyFactory::createLabelAdvanceProperties();
             a->setFontStyle(FontStyle_BOLD);
             return static_cast<GraphicsProperties*>(a);
         },
         [] { return static_cast<GraphicsProperties*>(PropertyFactory::createLabelAdvanceProperties()); }, false},
    };
    for (const GraphicsEqualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedGraphicsPtr<> a(c.makeA());
        OwnedGraphicsPtr<> b(c.makeB());
        // Only one side gets an id, so each row that expects equality also shows that ids are not
        // compared.
        a->setID(1);
        EXPECT_EQ(c.equal, a->equal(b.get()));
        // Asking the other side as well catches a comparison that checks a sub-property only when
        // its own is set.
        EXPECT_EQ(c.equal, b->equal(static_cast<const GraphicsProperties*>(a.get())));
        EXPECT_FALSE(a->equal(static_cast<GraphicsProperties*>(nullptr)));
    }
}

TEST_F(GraphicsPropertiesTest, SwitchOffSettersKeepCopiesAndReleaseWhatTheyReplace)
{
    poolOff();
    OwnedGraphicsPtr<> graphics(PropertyFactory::createGraphicsProperties());
    LinePtr<> mine(PropertyFactory::createLineProperties());
    // False as the second argument leaves the line with the caller: the graphics must hold a
    // clone, and the test still releases its own object.
    graphics->setLineProperties(mine.get(), false, true);
    EXPECT_NE(mine.get(), graphics->getLineProperties());
    EXPECT_TRUE(mine->equal(graphics->getLineProperties()));
    // Replaced: the old clone goes (the sanitizer build sees a leak else).
    graphics->setLineProperties(PropertyFactory::createLineCapProperties(), true, true);
    // The new line is of another kind than the first, so its style proves that the replacement
    // took effect.
    EXPECT_EQ(LineStyle_SolidCap, graphics->getLineProperties()->getLineStyle());
    // This pattern brings a line of its own, so clearing it below has to release both levels.
    graphics->setPatternProperties(PropertyFactory::createPatternProperties(PropertyFactory::createLineProperties(), true),
                                   true, false);
    // Passing null is the way to remove a sub-property, not a call to be ignored.
    graphics->setPatternProperties(nullptr, true, false);
    EXPECT_EQ(nullptr, graphics->getPatternProperties());

    OwnedGraphicsPtr<LabelProperties> label(graphicsTestLabel("DejaVu Sans", "Rhein"));
    label->setLineProperties(PropertyFactory::createLineProperties(), true, false);
    // Cloned through the virtual type of the label: the cast two checks below is valid only if the
    // clone is a label again.
    OwnedGraphicsPtr<> copy(label->clone(true));
    EXPECT_NE(label->getLineProperties(), copy->getLineProperties());
    // The content needs its own check, because the equality test that follows ignores it.
    EXPECT_STREQ("Rhein", static_cast<LabelProperties*>(copy.get())->getContent());
    EXPECT_TRUE(copy->equal(label.get()));
}

TEST_F(GraphicsPropertiesTest, SwitchOnCopiesTakeThePooledSubPropertiesAndOwnTheirTexts)
{
    // Raw pointers are used here because the first label has to go before its copy is examined,
    // and each destroy call needs a particular flag.
    LabelAdvanceProperties* label = PropertyFactory::createLabelAdvanceProperties();
    label->setContent("Balzers");
    label->setFontName("DejaVu Sans");
    label->setOutline(true);
    label->setLineProperties(PropertyFactory::createLineProperties(), true, true);
    label->setFillProperties(PropertyFactory::createSolidFillProperties(), true, true);
    LabelAdvanceProperties* copy = PropertyFactory::createLabelAdvanceProperties(*label);
    // With the pool on, a copy takes the same pooled line and fill instead of cloning them, so the
    // pointers match.
    EXPECT_EQ(label->getLineProperties(), copy->getLineProperties());
    EXPECT_EQ(label->getFillProperties(), copy->getFillProperties());
    // Remembered for its address only; the text behind it is not read after the label is
    // destroyed.
    const char* sourceContent = label->getContent();
    // Removing the original first shows that the copy has its own texts and that the shared line
    // and fill outlive one of their users.
    PropertyFactory::destroyProperties(label, true);
    EXPECT_NE(sourceContent, copy->getContent());
    EXPECT_STREQ("Balzers", copy->getContent());
    EXPECT_STREQ("DejaVu Sans", copy->getFontName());
    EXPECT_TRUE(copy->getOutline());
    // Two labels used the same line, yet the pool counts one entry, and that entry is still there
    // after the first label has gone.
    EXPECT_EQ(1, pools().getLinePropertiesPool()->getCount());
    EXPECT_EQ(1, pools().getFillPropertiesPool()->getCount());

    // Without the pool flag the copy owns clones.
    GraphicsProperties* owned = copy->clone(false);
    EXPECT_NE(copy->getLineProperties(), owned->getLineProperties());
    EXPECT_TRUE(owned->equal(copy));
    // The clone owns its line and fill, so it is destroyed with false to release them along with
    // it.
    PropertyFactory::destroyProperties(owned, false);
    // The line and fill of this copy belong to the pool, so true tells the factory to treat them
    // as pooled and not as the copy's own.
    PropertyFactory::destroyProperties(copy, true);
}
