/*
 * Checks the line styles: factory defaults, what equality compares, how dash patterns are copied
 * and counted, and how a dash line with caps behaves as one object made of two line parts. Styles
 * come from PropertyFactory as raw pointers and mostly go straight into a LinePtr, which gives
 * them back to the factory at the end of its scope. Patterns are built by dashLine and read back
 * by dashValues, which stops at the number of values the object says it holds. Some ownership
 * rules have no expectation of their own and show only as a leak or double free in a sanitizer
 * build.
 */
#include "StyleTestSupport.h"

#include <GraphicsKit/Styles/LineProperties.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace StyleCheck;

namespace {

class LinePropertiesTest : public StyleCheck::StyleFixture {};

// Both sides made by the same maker, then each changed by its own edit.
struct LineEqualityCase {
    const char* name;
    // Makers rather than finished lines: nothing is allocated until the loop calls them, so each
    // line goes straight into an owner and the table itself owns no styles.
    std::function<LineProperties*()> makeA;
    std::function<LineProperties*()> makeB;
    bool equal;
};

LineProperties* lineTestPlain() { return PropertyFactory::createLineProperties(); }

// The two widths land in different places, because the dash part and the cap part each keep a
// width of their own: (3.0, 2.0) and (1.0, 2.0) agree in the cap part and differ only in the dash
// part. The caller owns the whole object through the returned pointer.
LineProperties* lineTestDashCap(double dashWidth, double capWidth)
{
    DashLineCapProperties* whole = PropertyFactory::createDashLineCapProperties();
    whole->dashPart()->setWidth(dashWidth);
    whole->capPart()->setWidth(capWidth);
    return whole->asLineProperties();
}

} // namespace

TEST_F(LinePropertiesTest, DefaultsOfEveryKind)
{
    LinePtr<> line(PropertyFactory::createLineProperties());
    EXPECT_EQ(LineStyle_Solid, line->getLineStyle());
    EXPECT_EQ(1.0, line->getWidth());
    // With four arguments the alpha comes first, so this is opaque red.
    EXPECT_EQ(Color(255, 255, 0, 0), line->getColor());
    EXPECT_EQ(LineJoin_Round, line->getLineJoin());
    EXPECT_EQ(UintType_Millimeter, line->getUnitType());
    EXPECT_EQ(-1, line->getID());

    LinePtr<DashLineProperties> dash(PropertyFactory::createDashLineProperties());
    EXPECT_EQ(LineStyle_Dash, dash->getLineStyle());
    EXPECT_EQ(0.0, dash->getDashOffset());
    EXPECT_EQ(0, dash->getDashPatternLength());
    // A new dash line has no array at all, which is a different state from the empty but non-null
    // array left by setting a pattern under length 0.
    EXPECT_EQ(nullptr, dash->getDashPattern());

    LinePtr<LineCapProperties> cap(PropertyFactory::createLineCapProperties());
    EXPECT_EQ(LineStyle_SolidCap, cap->getLineStyle());
    EXPECT_EQ(LineCap_Flat, cap->getLineCap());
    EXPECT_EQ(CustomLineCap_None, cap->getCustomLineCapStart());
    EXPECT_EQ(CustomLineCap_None, cap->getCustomLineCapEnd());
    EXPECT_EQ(8.0, cap->getArrowWidth());
    EXPECT_EQ(8.0, cap->getArrowHeight());
    EXPECT_TRUE(cap->getArrowRotate());
    EXPECT_FALSE(cap->getFlipStart());
    EXPECT_FALSE(cap->getFlipEnd());
    EXPECT_EQ(Color(), cap->getArrowColor());

    DashLineCapProperties* whole = PropertyFactory::createDashLineCapProperties();
    // This owner releases the whole object, both parts included, so nothing else may delete it
    // through another pointer.
    LinePtr<> wholeOwner(whole->asLineProperties());
    // The parts answer differently: the dash part still calls itself a plain dash line, while the
    // cap part, and so the pointer handed around as the line, reports the combined kind.
    EXPECT_EQ(LineStyle_Dash, whole->dashPart()->getLineStyle());
    EXPECT_EQ(LineStyle_DashCap, whole->capPart()->getLineStyle());
    EXPECT_EQ(LineStyle_DashCap, wholeOwner->getLineStyle());
}

TEST_F(LinePropertiesTest, EqualityComparesEveryFieldExactlyAndNeverTheId)
{
    // NaN differs from itself under ==, so two lines with a NaN width are unequal. Dash patterns
    // behave the other way: equal NaN entries match, and 0.0 does not match -0.0, although ==
    // would call those equal. That is the result a comparison of the bytes gives.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto dash = [](std::vector<double> values) {
        return [values]() -> LineProperties* { return dashLine(values); };
    };
    // Turns an edit into a maker. Each call builds a new default line and then edits it, so two
    // cases using the same edit still get separate objects.
    auto plainWith = [](std::function<void(LineProperties*)> edit) {
        return [edit]() -> LineProperties* {
            LineProperties* line = lineTestPlain();
            edit(line);
            return line;
        };
    };
    // Each case differs from its partner in one respect, so a field dropped from the comparison
    // fails under its own name. The width case also guards against a tolerance: 1.0 + 1e-12 is a
    // different double from 1.0.
    const std::vector<LineEqualityCase> cases = {
        {"only the id differs", plainWith([](LineProperties* l) { l->setID(4); }), lineTestPlain, true},
        {"width off by 1e-12", plainWith([](LineProperties* l) { l->setWidth(1.0 + 1e-12); }), lineTestPlain, false},
        {"alpha byte", plainWith([](LineProperties* l) { l->setColor(Color(254, 255, 0, 0)); }), lineTestPlain,
         false},
        {"join", plainWith([](LineProperties* l) { l->setLineJoin(LineJoin_Bevel); }), lineTestPlain, false},
        {"unit", plainWith([](LineProperties* l) { l->setUnitType(UintType_Point); }), lineTestPlain, false},
        {"NaN width never equal", plainWith([nan](LineProperties* l) { l->setWidth(nan); }),
         plainWith([nan](LineProperties* l) { l->setWidth(nan); }), false},
        {"kinds 0 and 2", lineTestPlain, []() -> LineProperties* { return PropertyFactory::createLineCapProperties(); },
         false},
        {"same dash values", dash({2, 1}), dash({2, 1}), true},
        {"dash lengths 2 and 3", dash({2, 1}), dash({2, 1, 2}), false},
        {"equal NaN dash patterns", dash({nan, 1}), dash({nan, 1}), true},
        {"0.0 and -0.0 dashes", dash({0.0, 1}), dash({-0.0, 1}), false},
        {"dash offset",
         []() -> LineProperties* {
             DashLineProperties* d = dashLine({2, 1});
             d->setDashOffset(0.5);
             return d;
         },
         dash({2, 1}), false},
        {"arrow colour",
         []() -> LineProperties* {
             LineCapProperties* c = PropertyFactory::createLineCapProperties();
             c->setArrowColor(Color(1, 2, 3));
             return c;
         },
         []() -> LineProperties* { return PropertyFactory::createLineCapProperties(); }, false},
        {"dash caps alike", [] { return lineTestDashCap(1.0, 2.0); }, [] { return lineTestDashCap(1.0, 2.0); }, true},
        {"dash caps differing in the dash part's width", [] { return lineTestDashCap(3.0, 2.0); },
         [] { return lineTestDashCap(1.0, 2.0); }, false},
    };
    for (const LineEqualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinePtr<> a(c.makeA());
        LinePtr<> b(c.makeB());
        EXPECT_EQ(c.equal, a->equal(b.get()));
        // Asked from the other side as well, since the two lines may be of different kinds and
        // must still agree on the answer.
        EXPECT_EQ(c.equal, b->equal(static_cast<const LineProperties*>(a.get())));
        // Holds for the NaN width too, where comparing the widths with == would give false, so the
        // same pointer has to be recognised before the fields are looked at.
        EXPECT_TRUE(a->equal(a.get()));
        EXPECT_FALSE(a->equal(static_cast<LineProperties*>(nullptr)));
    }
}

TEST_F(LinePropertiesTest, DashCopiesOwnTheirPatternAndAssignmentReleasesTheOldOne)
{
    DashLineProperties* source = dashLine({4, 2, 1});
    source->setID(9);
    DashLineProperties copied(*source);
    // Starts with five values, so the assignment has an older and longer array to replace and must
    // end with a count of 3.
    LinePtr<DashLineProperties> assigned(dashLine({7, 7, 7, 7, 7}));
    *assigned = *source;
    LinePtr<> cloned(source->clone());
    // Only the address is kept for comparison. The source goes before the copies are read, so a
    // copy sharing its array would be reading freed memory.
    const double* sourceValues = source->getDashPattern();
    PropertyFactory::destroyProperties(source);

    for (const DashLineProperties* copy :
         {static_cast<const DashLineProperties*>(&copied), static_cast<const DashLineProperties*>(assigned.get()),
          static_cast<const DashLineProperties*>(cloned.get())}) {
        EXPECT_NE(sourceValues, copy->getDashPattern());
        EXPECT_EQ(std::vector<double>({4, 2, 1}), dashValues(*copy));
        EXPECT_EQ(3, copy->getDashPatternLength());
        // Copies carry the id along, even though equality ignores it.
        EXPECT_EQ(9, copy->getID());
    }
    EXPECT_NE(copied.getDashPattern(), assigned->getDashPattern());

    // A pattern-less source leaves the target without one (the sanitizer
    // build sees the old array leak otherwise).
    LinePtr<DashLineProperties> empty(PropertyFactory::createDashLineProperties());
    *assigned = *empty;
    EXPECT_EQ(nullptr, assigned->getDashPattern());
    EXPECT_EQ(0, assigned->getDashPatternLength());
}

TEST_F(LinePropertiesTest, PatternCountNeverReachesPastTheValuesHeld)
{
    // Four values are offered, but the count set beforehand is 3, so 8 is never taken.
    // setDashPattern is given no length and relies on the count already stored.
    double values[] = {5, 6, 7, 8};
    LinePtr<DashLineProperties> dash(PropertyFactory::createDashLineProperties());
    dash->setDashPatternLength(3);
    dash->setDashPattern(values, false);
    EXPECT_EQ(std::vector<double>({5, 6, 7}), dashValues(*dash));
    // With false as the second argument the values are copied, so the dash line does not depend on
    // the lifetime of the local array.
    EXPECT_NE(values, dash->getDashPattern());

    // Growing the count past the array gives zeros, not memory past it.
    dash->setDashPatternLength(6);
    EXPECT_EQ(std::vector<double>({5, 6, 7, 0, 0, 0}), dashValues(*dash));
    DashLineProperties copy(*dash);
    EXPECT_EQ(std::vector<double>({5, 6, 7, 0, 0, 0}), dashValues(copy));
    EXPECT_TRUE(copy.equal(dash.get()));

    // Length 0 leaves an empty array.
    dash->setDashPatternLength(0);
    dash->setDashPattern(values, false);
    EXPECT_NE(nullptr, dash->getDashPattern());
    EXPECT_TRUE(dashValues(*dash).empty());

    // A negative count is no values wherever it is read.
    LinePtr<DashLineProperties> negative(dashLine({1, 2}));
    // The count is stored as given, and the copy below still answers -3, but heldDashValues
    // answers 0. Code that walks the pattern has to be bounded by heldDashValues, as dashValues
    // is.
    negative->setDashPatternLength(-3);
    EXPECT_EQ(0, negative->heldDashValues());
    DashLineProperties negativeCopy(*negative);
    EXPECT_EQ(nullptr, negativeCopy.getDashPattern());
    EXPECT_EQ(-3, negativeCopy.getDashPatternLength());
    EXPECT_TRUE(negativeCopy.equal(negative.get()));
    negative->setDashPattern(values, false);
    EXPECT_EQ(0, negative->heldDashValues());
}

TEST_F(LinePropertiesTest, DashLineWithCapsTravelsAsItsCapPart)
{
    DashLineCapProperties* whole = PropertyFactory::createDashLineCapProperties();
    // The layout later code relies on: the dash part at the object's own
    // address, the cap part behind it.
    EXPECT_EQ(static_cast<void*>(whole), static_cast<void*>(whole->dashPart()));
    // Compared as void* because typed pointers would first be converted to a common base, which
    // would hide the distance between the part and the whole.
    EXPECT_NE(static_cast<void*>(whole), static_cast<void*>(whole->capPart()));
    EXPECT_EQ(static_cast<LineProperties*>(whole->capPart()), whole->asLineProperties());

    whole->dashPart()->setDashPatternLength(2);
    double values[] = {3, 1};
    whole->dashPart()->setDashPattern(values, false);
    whole->capPart()->setWidth(0.25);
    LineProperties* asLine = whole->asLineProperties();

    LineProperties* cloned = asLine->clone();
    EXPECT_EQ(LineStyle_DashCap, cloned->getLineStyle());
    // The clone arrives as a pointer to its cap part, which is not where the object starts. The
    // cast finds the whole object and adjusts the address; reinterpreting the pointer would leave
    // it aimed behind the dash part.
    auto* clonedWhole = dynamic_cast<DashLineCapProperties*>(cloned);
    ASSERT_NE(nullptr, clonedWhole);
    EXPECT_EQ(cloned, clonedWhole->asLineProperties());
    EXPECT_NE(whole->dashPart()->getDashPattern(), clonedWhole->dashPart()->getDashPattern());
    EXPECT_EQ(std::vector<double>({3, 1}), dashValues(*clonedWhole->dashPart()));
    // Only the cap part was given 0.25, so the clone must keep the two widths apart: 0.25 here and
    // the default 1.0 in the dash part.
    EXPECT_EQ(0.25, cloned->getWidth());
    EXPECT_EQ(1.0, clonedWhole->dashPart()->getWidth());
    EXPECT_TRUE(asLine->equal(cloned));
    EXPECT_TRUE(*whole == *clonedWhole);

    // Deleted through its cap part (and its clone through the LineProperties
    // pointer): the whole object goes, once; the sanitizer build checks it.
    LineCapProperties* capPointer = whole->capPart();
    // The pointer does not hold the object's own address, so this delete depends on a virtual
    // destructor to find and free the whole, dash pattern included.
    delete capPointer;
    PropertyFactory::destroyProperties(cloned);
}
