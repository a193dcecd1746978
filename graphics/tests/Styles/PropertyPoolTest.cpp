/*
 * Checks how equal styles are shared through the pools and who frees them, with the pool switch on
 * and off. With the switch on, a holder's setter interns the style it is given and the pool keeps
 * it after the holder is gone; with it off, holders own their sub-properties and the pools stay
 * empty. The setters' second argument says whether the given style is handed over: after false the
 * caller still has to destroy it. The fixture calls destroyAll around each test, so counts start
 * at zero and styles left in the pools are released there.
 */
#include "StyleTestSupport.h"

#include <gtest/gtest.h>

using namespace StyleCheck;

namespace {

class PropertyPoolTest : public StyleCheck::StyleFixture {};

// Lines of the same width are equal, as all else is left at its default. The caller owns the
// result until it is given to a pool or a holder.
LineProperties* poolTestLine(double width)
{
    LineProperties* line = PropertyFactory::createLineProperties();
    line->setWidth(width);
    return line;
}

} // namespace

TEST_F(PropertyPoolTest, EqualStylesInternToTheFirstAndTheSecondIsReleased)
{
    PropertyPool<LineProperties>& linePool = *pools().getLinePropertiesPool();
    LineProperties* first = poolTestLine(0.5);
    // Callers must go on with the pointer add returns: the given one if it was new, otherwise the
    // equal one pooled earlier.
    EXPECT_EQ(first, linePool.add(first));
    // Equal but for the id: released by the pool (the sanitizer build sees
    // a leak otherwise), the first answered.
    LineProperties* second = poolTestLine(0.5);
    second->setID(12);
    EXPECT_EQ(first, linePool.add(second));
    // The pool's own member is given again. It equals a pooled style but must not be released as a
    // duplicate, since it is that style.
    EXPECT_EQ(first, linePool.add(first));
    EXPECT_EQ(1, linePool.getCount());

    LineProperties* other = poolTestLine(0.7);
    EXPECT_EQ(other, linePool.add(other));
    EXPECT_EQ(first, linePool.add(poolTestLine(0.5)));
    EXPECT_EQ(2, linePool.getCount());
    EXPECT_EQ(first, linePool.get(0));
    EXPECT_EQ(other, linePool.get(1));
    EXPECT_EQ(1, linePool.indexOf(other));
    // The valid positions are 0 and 1 here; an index equal to the count answers null.
    EXPECT_EQ(nullptr, linePool.get(2));

    // A dash line with caps interns as its cap part and matches its equal.
    DashLineCapProperties* whole = PropertyFactory::createDashLineCapProperties();
    LineProperties* pooledWhole = linePool.add(whole->asLineProperties());
    EXPECT_EQ(whole->asLineProperties(), pooledWhole);
    EXPECT_EQ(pooledWhole, linePool.add(PropertyFactory::createDashLineCapProperties()->asLineProperties()));
    // Two plain lines and one dash line with caps; the second dash line with caps added no entry.
    EXPECT_EQ(3, linePool.getCount());

    // Reaches the pooled members through the manager. Rewriting ids in place does not change which
    // styles match, because equality leaves the id out.
    pools().setAllID(7);
    for (LineProperties* member : linePool.members())
        EXPECT_EQ(7, member->getID());
}

TEST_F(PropertyPoolTest, WithTheSwitchOnHoldersShareOnePooledObject)
{
    GraphicsProperties* a = PropertyFactory::createGraphicsProperties();
    GraphicsProperties* b = PropertyFactory::createGraphicsProperties();
    SolidFillProperties* given = PropertyFactory::createSolidFillProperties();
    // False leaves given with the caller, so the holder must end up with another object, and given
    // is destroyed by hand below without touching the shared fill.
    a->setFillProperties(given, false, true);
    b->setFillProperties(PropertyFactory::createSolidFillProperties(), true, true);
    EXPECT_NE(given, a->getFillProperties());
    EXPECT_EQ(a->getFillProperties(), b->getFillProperties());
    // Kept beyond the life of both holders, to show that the pool owns the fill and neither of
    // them does.
    FillProperties* shared = a->getFillProperties();
    PropertyFactory::destroyProperties(given);

    // Equal lines through two patterns: one pooled line.
    a->setPatternProperties(PropertyFactory::createPatternProperties(poolTestLine(0.3), true), true, true);
    b->setPatternProperties(PropertyFactory::createPatternProperties(poolTestLine(0.3), true), true, true);
    EXPECT_EQ(a->getPatternProperties(), b->getPatternProperties());
    EXPECT_EQ(1, pools().getLinePropertiesPool()->getCount());

    PropertyFactory::destroyProperties(a, true);
    PropertyFactory::destroyProperties(b, true);
    // Ends the test if the fill is no longer pooled, because the lines below read through the
    // shared pointer.
    ASSERT_EQ(1, pools().getFillPropertiesPool()->getCount());
    EXPECT_EQ(shared, pools().getFillPropertiesPool()->get(0));
    EXPECT_EQ(FillStyle_Soild, shared->getFillStyle());

    // A copy of a shadow-with-graphics takes the pooled shadow.
    GraphicsShadowProperties* shadowed = PropertyFactory::createGraphicsShadowProperties();
    ShadowProperties* shadow = PropertyFactory::createShadowProperties();
    shadow->setOffsetX(1.5);
    shadowed->setShadowProperties(shadow, true, true);
    GraphicsProperties* cloned = shadowed->clone(true);
    // clone answers the base type, so the cast shows that the copy is still a style with a shadow
    // and was not cut down to plain graphics.
    auto* clonedShadowed = dynamic_cast<GraphicsShadowProperties*>(cloned);
    ASSERT_NE(nullptr, clonedShadowed);
    EXPECT_EQ(shadowed->getShadowProperties(), clonedShadowed->getShadowProperties());
    EXPECT_EQ(1, pools().getShadowPropertiesPool()->getCount());
    // Copying through the factory has to arrive at the same pooled shadow as clone(true).
    GraphicsShadowProperties* factoryCopy = PropertyFactory::createGraphicsShadowProperties(*shadowed);
    EXPECT_EQ(shadowed->getShadowProperties(), factoryCopy->getShadowProperties());
    PropertyFactory::destroyProperties(cloned, true);
    PropertyFactory::destroyProperties(factoryCopy, true);
    PropertyFactory::destroyProperties(shadowed, true);
}

TEST_F(PropertyPoolTest, SwitchingOffIsRefusedWhilePoolsHoldStyles)
{
    GraphicsProperties* holder = PropertyFactory::createGraphicsProperties();
    holder->setLineProperties(poolTestLine(0.4), true, true);
    // Off now would let this holder's destructor release the pooled line
    // that the pool releases again at unload.
    EXPECT_FALSE(pools().setUsePool(false));
    EXPECT_TRUE(pools().getUsePool());
    PropertyFactory::destroyProperties(holder, true);
    // Destroying the last holder does not empty the pool, so the switch can only be turned off
    // after destroyAll.
    EXPECT_EQ(1, pools().getLinePropertiesPool()->getCount());

    Context_Vel_Underground::destroyAll();
    // pools() fetches the manager anew at each call, so no reference to it is carried across
    // destroyAll.
    EXPECT_TRUE(pools().setUsePool(false));
    EXPECT_FALSE(pools().getUsePool());
    EXPECT_TRUE(pools().setUsePool(true));
}

TEST_F(PropertyPoolTest, SwitchOffReleaseFreesEverySubPropertyOnce)
{
    // Has to come first, while the pools are empty, because the switch cannot be turned off once
    // they hold a style.
    poolOff();
    // Line, fill, pattern with its line, and a shadow with its own line:
    // each freed exactly once (the sanitizer build sees a double free or a
    // leak otherwise).
    GraphicsShadowProperties* shadowed = PropertyFactory::createGraphicsShadowProperties();
    shadowed->setLineProperties(poolTestLine(1.0), true, true);
    shadowed->setFillProperties(PropertyFactory::createSolidFillProperties(), true, true);
    shadowed->setPatternProperties(PropertyFactory::createPatternProperties(poolTestLine(2.0), true), true, true);
    ShadowProperties* shadow = PropertyFactory::createShadowProperties();
    shadow->setLineProperties(poolTestLine(3.0), true, true);
    shadowed->setShadowProperties(shadow, true, true);
    // Every setter above was called with the pool flag, yet with the switch off none of the three
    // lines was interned.
    EXPECT_EQ(0, pools().getLinePropertiesPool()->getCount());
    // False is the flag for holders that own their sub-properties: they are released together with
    // the holder.
    PropertyFactory::destroyProperties(shadowed, false);

    // With the flag true the destructor releases them under the switch off.
    GraphicsProperties* graphics = PropertyFactory::createGraphicsProperties();
    graphics->setLineProperties(poolTestLine(1.0), true, true);
    graphics->setPatternProperties(PropertyFactory::createPatternProperties(poolTestLine(2.0), true), true, true);
    PropertyFactory::destroyProperties(graphics, true);

    // Null is accepted with either flag. The casts select the overload, which a bare nullptr would
    // leave ambiguous.
    PropertyFactory::destroyProperties(static_cast<GraphicsProperties*>(nullptr), false);
    PropertyFactory::destroyProperties(static_cast<LineProperties*>(nullptr));
    PropertyFactory::destroyProperties(static_cast<PatternProperties*>(nullptr), true);
}

TEST_F(PropertyPoolTest, DestroyAllReleasesEveryPooledStyleAndStartsAFreshManager)
{
    GraphicsProperties* graphics = PropertyFactory::createGraphicsProperties();
    graphics->setLineProperties(poolTestLine(1.0), true, true);
    graphics->setPatternProperties(PropertyFactory::createPatternProperties(poolTestLine(2.0), true), true, true);
    GraphicsProperties* pooled = pools().getGraphicsPropertiesPool()->add(graphics);
    EXPECT_EQ(graphics, pooled);
    // The clone shares the pooled line and pattern, so it equals the first style; the pool
    // releases it and answers the first.
    EXPECT_EQ(graphics, pools().getGraphicsPropertiesPool()->add(graphics->clone(true)));
    // Every member goes once, without its sub-properties going twice.
    Context_Vel_Underground::destroyAll();
    EXPECT_TRUE(pools().isEmpty());
    EXPECT_TRUE(pools().getUsePool());
}
