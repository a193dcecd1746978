/*
 * Exercises the fills and patterns that PropertyFactory creates: their defaults, equality by
 * value, independent copies and the limits on a gradient's middle stops. Small builders return raw
 * pointers, which the tests either wrap in an owning pointer or pass to destroyProperties
 * themselves. Tables of makers feed one loop that compares each pair in both directions. The
 * pattern test turns the pool off before it creates anything, because that switch decides how a
 * copy holds its line.
 */
#include "StyleTestSupport.h"

#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace StyleCheck;

namespace {

class FillPropertiesTest : public StyleCheck::StyleFixture {};

// A gradient whose middle stops are the pairs (colour, percent).
GradientFillProperties* fillTestGradient(const std::vector<std::pair<Color, double>>& stops, bool radial = false)
{
    // Both branches convert to the gradient base pointer, so a caller that needs the radial fields
    // has to cast back, which is valid only when radial was true.
    GradientFillProperties* gradient = radial ? PropertyFactory::createRadialFillProperties()
                                              : PropertyFactory::createGradientFillProperties();
    std::vector<Color> colors;
    std::vector<double> percents;
    for (const auto& stop : stops) {
        colors.push_back(stop.first);
        percents.push_back(stop.second);
    }
    // The count has to be set before the arrays: the setters below receive bare pointers and take
    // the number of entries to read from the gradient.
    gradient->setMidColorCount(static_cast<int>(stops.size()));
    // The vectors die when this function returns, so false is passed to make the gradient keep its
    // own copy instead of the pointer.
    gradient->setMidColors(colors.data(), false);
    gradient->setMidPercents(percents.data(), false);
    return gradient;
}

TextureFillProperties* fillTestTexture(const char* image)
{
    TextureFillProperties* texture = PropertyFactory::createTextureFillProperties();
    texture->setImage(image);
    return texture;
}

// One row of the equality table. It holds makers instead of finished fills, so each pair is built
// inside the loop and released at the end of its turn, and the table itself owns no fill.
struct FillEqualityCase {
    const char* name;
    std::function<FillProperties*()> makeA;
    std::function<FillProperties*()> makeB;
    bool equal;
};

// Uses the number of entries actually held, not the count that was set, since the count may be
// negative. With a null array and zero entries held, the range is empty and so is the result.
std::vector<Color> fillTestColors(const GradientFillProperties& g)
{
    return std::vector<Color>(g.getMidColors(), g.getMidColors() + g.heldMidColors());
}

// Percents have a held count of their own, so colours and percents can be checked separately even
// if only one of them was given.
std::vector<double> fillTestPercents(const GradientFillProperties& g)
{
    return std::vector<double>(g.getMidPercents(), g.getMidPercents() + g.heldMidPercents());
}

} // namespace

TEST_F(FillPropertiesTest, DefaultsOfEveryKind)
{
    FillPtr<SolidFillProperties> solid(PropertyFactory::createSolidFillProperties());
    EXPECT_EQ(FillStyle_Soild, solid->getFillStyle());
    // The four-argument colour takes alpha first, so this is opaque white, and the gradient's end
    // colour of (255, 0, 0, 0) is opaque black.
    EXPECT_EQ(Color(255, 255, 255, 255), solid->getColor());
    EXPECT_TRUE(solid->getFill());
    EXPECT_EQ(UintType_Millimeter, solid->getUnitType());
    EXPECT_EQ(-1, solid->getID());

    FillPtr<GradientFillProperties> gradient(PropertyFactory::createGradientFillProperties());
    EXPECT_EQ(FillStyle_LinerGradual, gradient->getFillStyle());
    EXPECT_EQ(Color(255, 255, 255, 255), gradient->getStartColor());
    EXPECT_EQ(Color(255, 0, 0, 0), gradient->getEndColor());
    EXPECT_EQ(0, gradient->getMidColorCount());
    // With a count of zero the gradient has no array at all, so code that walks the colours must
    // go by the count and not expect a valid pointer.
    EXPECT_EQ(nullptr, gradient->getMidColors());
    EXPECT_TRUE(gradient->getUseDefault());

    FillPtr<RadialFillProperties> radial(PropertyFactory::createRadialFillProperties());
    EXPECT_EQ(FillStyle_RadiaGradual, radial->getFillStyle());
    EXPECT_EQ(0.0, radial->getStartRadias());

    FillPtr<TextureFillProperties> texture(PropertyFactory::createTextureFillProperties());
    EXPECT_EQ(FillStyle_Texture, texture->getFillStyle());
    EXPECT_EQ(StringCode_ASCII, texture->getStringEnCoding());
    EXPECT_STREQ("", texture->getImage());
    EXPECT_TRUE(texture->getRepeat());
    EXPECT_EQ(1.0, texture->getRepeatWidth());

    // A plain fill carries its kind only as a value passed to the factory; it has no texture
    // fields behind it.
    FillPtr<> plain(PropertyFactory::createFillProperties(FillStyle_Texture));
    EXPECT_EQ(FillStyle_Texture, plain->getFillStyle());

    OwnedPatternPtr pattern(PropertyFactory::createPatternProperties());
    EXPECT_EQ(PatternStyle_Line, pattern->getPatternStyle());
    EXPECT_EQ(0.0, pattern->getDistance());
    EXPECT_EQ(UintType_Millimeter, pattern->getUnitType());
    EXPECT_EQ(nullptr, pattern->getLineProperties());
    EXPECT_EQ(-1, pattern->getID());
    // The flag must make no difference when there is no line to take.
    OwnedPatternPtr noLine(PropertyFactory::createPatternProperties(nullptr, false));
    EXPECT_EQ(nullptr, noLine->getLineProperties());
}

TEST_F(FillPropertiesTest, EqualityComparesEveryFieldExactlyAndNeverTheId)
{
    const Color red(255, 0, 0), blue(0, 0, 255);
    // Returns a maker that applies the edit to a fresh default fill; an empty edit therefore gives
    // the baseline. The edit is captured by value because the maker runs long after this call has
    // ended.
    auto solid = [](std::function<void(SolidFillProperties*)> edit) {
        return [edit]() -> FillProperties* {
            SolidFillProperties* s = PropertyFactory::createSolidFillProperties();
            edit(s);
            return s;
        };
    };
    auto gradient = [](std::vector<std::pair<Color, double>> stops, bool radial) {
        return [stops, radial]() -> FillProperties* { return fillTestGradient(stops, radial); };
    };
    // Rows that expect a difference keep the two sides otherwise alike where they can, so a
    // failing trace name points at the field that was not compared. Swapping the middle colours,
    // for example, leaves the percents at 0.25 and 0.75 on both sides.
    const std::vector<FillEqualityCase> cases = {
        {"only the id differs", solid([](SolidFillProperties* s) { s->setID(3); }), solid([](SolidFillProperties*) {}),
         true},
        {"alpha byte alone", solid([](SolidFillProperties* s) { s->setColor(Color(254, 255, 255, 255)); }),
         solid([](SolidFillProperties*) {}), false},
        {"fill flag", solid([](SolidFillProperties* s) { s->setFill(false); }), solid([](SolidFillProperties*) {}),
         false},
        {"gradient against radial", gradient({}, false), gradient({}, true), false},
        {"two middle stops alike", gradient({{red, 0.25}, {blue, 0.75}}, false),
         gradient({{red, 0.25}, {blue, 0.75}}, false), true},
        {"middle colours swapped", gradient({{red, 0.25}, {blue, 0.75}}, false),
         gradient({{blue, 0.25}, {red, 0.75}}, false), false},
        {"middle percent differs", gradient({{red, 0.25}, {blue, 0.75}}, false),
         gradient({{red, 0.25}, {blue, 0.5}}, false), false},
        {"radial radius",
         [] {
             // The downcast holds because the builder was asked for a radial fill.
             auto* r = static_cast<RadialFillProperties*>(fillTestGradient({}, true));
             r->setEndRadias(2.0);
             return static_cast<FillProperties*>(r);
         },
         gradient({}, true), false},
        {"texture names differing in case", [] { return fillTestTexture("Grass.png"); },
         [] { return fillTestTexture("grass.png"); }, false},
        {"textures alike", [] { return fillTestTexture("grass.png"); }, [] { return fillTestTexture("grass.png"); },
         true},
    };
    for (const FillEqualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        FillPtr<> a(c.makeA());
        FillPtr<> b(c.makeB());
        EXPECT_EQ(c.equal, a->equal(b.get()));
        // The reverse direction goes through a pointer to const, so that form of the call is
        // covered too.
        EXPECT_EQ(c.equal, b->equal(static_cast<const FillProperties*>(a.get())));
        // The cast gives the null a definite pointer type for overload resolution.
        EXPECT_FALSE(a->equal(static_cast<FillProperties*>(nullptr)));
    }
    // A solid fill matches only a solid fill; the plain fill of its kind
    // compares the common fields alone.
    FillPtr<> solidFill(PropertyFactory::createSolidFillProperties());
    FillPtr<> plainFill(PropertyFactory::createFillProperties(FillStyle_Soild));
    // The answer depends on which side is asked, so this pair could not be a row of the table
    // above, where one expected value serves both directions.
    EXPECT_FALSE(solidFill->equal(plainFill.get()));
    EXPECT_TRUE(plainFill->equal(solidFill.get()));
}

TEST_F(FillPropertiesTest, GradientAndTextureCopiesOwnTheirValues)
{
    const Color red(255, 0, 0), blue(0, 0, 255);
    // Held as raw pointers because both sources are destroyed halfway through, before the copies
    // are examined.
    GradientFillProperties* source = fillTestGradient({{red, 0.25}, {blue, 0.75}});
    RadialFillProperties* radialSource = static_cast<RadialFillProperties*>(fillTestGradient({{blue, 0.5}}, true));
    radialSource->setStartRadias(1.5);
    GradientFillProperties copied(*source);
    // The target starts with three stops, so the assignment has to replace existing arrays and
    // shrink to two entries, not just fill an empty gradient.
    FillPtr<GradientFillProperties> assigned(fillTestGradient({{blue, 0.1}, {blue, 0.2}, {blue, 0.3}}));
    *assigned = *source;
    FillPtr<> cloned(source->clone());
    RadialFillProperties radialCopy(*radialSource);
    // Kept for its address only; nothing reads through it once the source is gone. The copies were
    // made while the source was alive, so an equal address could only mean a shared array.
    const Color* sourceColors = source->getMidColors();
    // Destroying the sources first means that a copy which merely shared their arrays would now
    // point at released memory.
    PropertyFactory::destroyProperties(source);
    PropertyFactory::destroyProperties(radialSource);

    // The casts bring three different pointer types to one, which the braced list needs to deduce
    // its element type.
    for (const GradientFillProperties* copy :
         {static_cast<const GradientFillProperties*>(&copied), static_cast<const GradientFillProperties*>(assigned.get()),
          static_cast<const GradientFillProperties*>(cloned.get())}) {
        EXPECT_NE(sourceColors, copy->getMidColors());
        EXPECT_EQ(std::vector<Color>({red, blue}), fillTestColors(*copy));
        EXPECT_EQ(std::vector<double>({0.25, 0.75}), fillTestPercents(*copy));
    }
    EXPECT_EQ(std::vector<Color>({blue}), fillTestColors(radialCopy));
    EXPECT_EQ(1.5, radialCopy.getStartRadias());

    // The same sequence for the image name: construct, assign over another name, clone, destroy
    // the source, then read the copies.
    TextureFillProperties* texture = fillTestTexture("forest.png");
    TextureFillProperties textureCopy(*texture);
    FillPtr<TextureFillProperties> textureAssigned(fillTestTexture("meadow.png"));
    *textureAssigned = *texture;
    FillPtr<> textureClone(texture->clone());
    const char* sourceImage = texture->getImage();
    PropertyFactory::destroyProperties(texture);
    EXPECT_STREQ("forest.png", textureCopy.getImage());
    EXPECT_STREQ("forest.png", textureAssigned->getImage());
    EXPECT_NE(sourceImage, textureAssigned->getImage());
    EXPECT_STREQ("forest.png", static_cast<TextureFillProperties*>(textureClone.get())->getImage());
}

TEST_F(FillPropertiesTest, MiddleCountsNeverReachPastTheEntriesHeld)
{
    FillPtr<GradientFillProperties> gradient(PropertyFactory::createGradientFillProperties());
    // Two entries are announced while three percents are passed below, so 0.9 must be left out.
    gradient->setMidColorCount(2);
    double percents[] = {0.3, 0.6, 0.9};
    gradient->setMidPercents(percents, false);
    EXPECT_EQ(std::vector<double>({0.3, 0.6}), fillTestPercents(*gradient));
    EXPECT_NE(percents, gradient->getMidPercents());
    // The colours were not given: the grown entries, never unread memory.
    EXPECT_EQ(std::vector<Color>({Color(), Color()}), fillTestColors(*gradient));

    // A negative count gives a copy nothing to take: both of its arrays are null, yet it still
    // equals its source.
    gradient->setMidColorCount(-1);
    GradientFillProperties copy(*gradient);
    EXPECT_EQ(nullptr, copy.getMidColors());
    EXPECT_EQ(nullptr, copy.getMidPercents());
    EXPECT_TRUE(copy.equal(gradient.get()));
}

TEST_F(FillPropertiesTest, PatternsCompareStyleAngleDistanceAndLineByValue)
{
    // Must come before the first pattern is created, so that no line is taken into the pool under
    // the other setting.
    poolOff();
    // Returns an owning pointer, so the temporaries in the checks below live until the end of the
    // full expression, which keeps the pointer from get() valid during equal().
    auto pattern = [](double distance, UnitType unit, bool withLine) {
        PatternProperties* p = PropertyFactory::createPatternProperties(
            withLine ? PropertyFactory::createLineProperties() : nullptr, true);
        p->setDistance(distance);
        p->setUnitType(unit);
        return OwnedPatternPtr(p);
    };
    // The unit takes no part in equality: a distance of 2 millimetres equals a distance of 2
    // points.
    EXPECT_TRUE(pattern(2, UintType_Millimeter, false)->equal(pattern(2, UintType_Point, false).get()));
    // A line on one side only is tried both ways round, so a null line is met both in the object
    // asked and in the argument.
    EXPECT_FALSE(pattern(2, UintType_Millimeter, true)->equal(pattern(2, UintType_Millimeter, false).get()));
    EXPECT_FALSE(pattern(2, UintType_Millimeter, false)->equal(pattern(2, UintType_Millimeter, true).get()));
    // Each call creates its own line, so equality here must come from the values and not from a
    // shared pointer.
    EXPECT_TRUE(pattern(2, UintType_Millimeter, true)->equal(pattern(2, UintType_Millimeter, true).get()));
    EXPECT_FALSE(pattern(2, UintType_Millimeter, true)->equal(pattern(3, UintType_Millimeter, true).get()));

    // With the switch off a copy owns a clone of the line.
    OwnedPatternPtr source = pattern(1, UintType_Millimeter, true);
    OwnedPatternPtr copy(source->clone(true));
    EXPECT_NE(source->getLineProperties(), copy->getLineProperties());
    EXPECT_TRUE(copy->equal(source.get()));
}
