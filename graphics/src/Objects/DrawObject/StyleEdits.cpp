/*
 * Rescales an object's style or exchanges one colour in it. Both operations clone the style, edit
 * the clone and only then replace the pointer, so objects sharing the old instance see no change.
 * With the pool on, the edited parts are pooled first and then the whole style; with it off, the
 * old style is destroyed and the clone takes its place. The helpers accept a null part, since a
 * style need not have every part.
 */
#include <GraphicsKit/Objects/DrawObject.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>

namespace Vel {
namespace GraphicsKit {

namespace {

bool styleEditIsText(const GraphicsProperties* p)
{
    return p->getDrawProperty() == DrawProperty_Text || p->getDrawProperty() == DrawProperty_TextAdvance;
}

bool styleEditHasCaps(const LineProperties* line)
{
    return line->getLineStyle() == LineStyle_SolidCap || line->getLineStyle() == LineStyle_DashCap;
}

// Arrows grow with the line to keep their proportions: a factor of 2 turns width 1 with a 4 by 6
// arrow into width 2 with an 8 by 12 arrow.
void styleEditScaleLine(LineProperties* line, double s)
{
    if (!line)
        return;
    line->setWidth(line->getWidth() * s);
    if (styleEditHasCaps(line)) {
        if (auto* cap = dynamic_cast<LineCapProperties*>(line)) {
            cap->setArrowWidth(cap->getArrowWidth() * s);
            cap->setArrowHeight(cap->getArrowHeight() * s);
        }
    }
}

// Line and arrow are matched separately, so an arrow in another colour keeps it.
void styleEditLineColor(LineProperties* line, const Color& from, const Color& to)
{
    if (!line)
        return;
    if (line->getColor() == from)
        line->setColor(to);
    if (styleEditHasCaps(line)) {
        if (auto* cap = dynamic_cast<LineCapProperties*>(line)) {
            if (cap->getArrowColor() == from)
                cap->setArrowColor(to);
        }
    }
}

// Either end of a gradient may match without the other. Fill styles not listed here are left
// alone.
void styleEditFillColor(FillProperties* fill, const Color& from, const Color& to)
{
    if (!fill)
        return;
    switch (fill->getFillStyle()) {
    case FillStyle_Soild:
        if (auto* solid = dynamic_cast<SolidFillProperties*>(fill)) {
            if (solid->getColor() == from)
                solid->setColor(to);
        }
        break;
    case FillStyle_LinerGradual:
    case FillStyle_RadiaGradual:
        if (auto* gradient = dynamic_cast<GradientFillProperties*>(fill)) {
            if (gradient->getStartColor() == from)
                gradient->setStartColor(to);
            if (gradient->getEndColor() == from)
                gradient->setEndColor(to);
        }
        break;
    default: break;
    }
}

// The mask picks the parts: 1 line, 2 fill, 4 pattern lines, 8 font. A mask of 5 changes line and
// pattern lines. With pooled set, the parts are handed to the pool again even if no colour
// changed.
void styleEditReplace(GraphicsProperties* p, const Color& from, const Color& to, char mask, bool pooled)
{
    if (!p)
        return;
    if (mask & 1)
        styleEditLineColor(p->getLineProperties(), from, to);
    if (mask & 2)
        styleEditFillColor(p->getFillProperties(), from, to);
    if ((mask & 4) && p->getPatternProperties())
        styleEditLineColor(p->getPatternProperties()->getLineProperties(), from, to);
    if ((mask & 8) && styleEditIsText(p)) {
        if (auto* label = dynamic_cast<LabelProperties*>(p)) {
            if (label->getFontColor() == from)
                label->setFontColor(to);
        }
    }
    if (pooled) {
        // Re-set with the pool: the edited parts are interned like any other.
        if (p->getLineProperties())
            p->setLineProperties(p->getLineProperties(), true, true);
        if (p->getFillProperties())
            p->setFillProperties(p->getFillProperties(), true, true);
        if (p->getPatternProperties())
            p->setPatternProperties(p->getPatternProperties(), true, true);
    }
}

} // namespace

// Sets the object's factor and, with apply, works it into the style. A known unit first converts
// the factor to the style's own unit: with display factors of 4 for the given unit and 2 for the
// style's, 3 becomes 6.
void DrawObject::setScale(double s, UnitType unit, bool apply)
{
    GraphicsProperties* p = m_graphicsProperties;
    bool text = false;
    if (p && unit != UintType_Uknown) {
        // Pixels are the fallback when the style names no unit. For ordinary styles the first part
        // present decides, in the order line, fill, pattern.
        UnitType own = UintType_Pixel;
        if (styleEditIsText(p)) {
            text = true;
            if (auto* label = dynamic_cast<LabelProperties*>(p))
                own = label->getUnitType();
        } else if (p->getDrawProperty() == DrawProperty_Shadow) {
            if (auto* shadow = dynamic_cast<ShadowProperties*>(p))
                own = shadow->getUnitType();
        } else if (p->getLineProperties()) {
            own = p->getLineProperties()->getUnitType();
        } else if (p->getFillProperties()) {
            own = p->getFillProperties()->getUnitType();
        } else if (p->getPatternProperties()) {
            own = p->getPatternProperties()->getUnitType();
        }
        s = Context_Vel_Underground::getWorld2Display(unit, true) / Context_Vel_Underground::getWorld2Display(own, true)
            * s;
    }
    // This replaces an earlier pending factor and does not multiply it. Until it is applied,
    // drawScale brings it in at painting time.
    m_scale = s;
    // Without a style there is nothing to rescale: the factor stays pending.
    if (!apply || !p || s == 1.0)
        return;
    // The style may be a pooled instance other objects share: the rescaled
    // copy is the object's own (pooled again when the pool is on).
    const bool pool = Context_Vel_Underground::getPropertyPoolManager()->getUsePool();
    GraphicsProperties* copy = p->clone(false);
    if (text) {
        if (auto* label = dynamic_cast<LabelProperties*>(copy))
            label->setFontSize(static_cast<float>(label->getFontSize() * s));
    } else {
        styleEditScaleLine(copy->getLineProperties(), s);
        if (PatternProperties* pattern = copy->getPatternProperties()) {
            styleEditScaleLine(pattern->getLineProperties(), s);
            // The spacing grows with the pattern lines, or thicker lines would close the gaps
            // between them.
            pattern->setDistance(pattern->getDistance() * s);
        }
    }
    if (pool) {
        // A mask of 0 matches no part, so the colours passed are never used; the call only pools
        // the rescaled parts before the whole style is added.
        styleEditReplace(copy, Color(), Color(), 0, true);
        m_graphicsProperties =
            Context_Vel_Underground::getPropertyPoolManager()->getGraphicsPropertiesPool()->add(copy);
    } else {
        PropertyFactory::destroyProperties(m_graphicsProperties, false);
        m_graphicsProperties = copy;
    }
    // The factor is now in the style itself; keeping it here would make drawScale apply it twice.
    m_scale = 1.0;
}

// Bit 0x10 extends the change to a separate shadow style, where the lower bits again pick the
// parts.
void DrawObject::replaceColor(const Color& from, const Color& to, char mask)
{
    if (!m_graphicsProperties)
        return;
    const bool pool = Context_Vel_Underground::getPropertyPoolManager()->getUsePool();
    GraphicsProperties* copy = m_graphicsProperties->clone(false);
    GraphicsProperties* shadow = nullptr;
    // The shadow is looked up in the clone, so the edits stay off the shared style. The result is
    // ignored, so a shadow that is switched off is recoloured too.
    shadowDraw(copy, shadow);
    if (shadow && shadow != copy && (mask & 0x10))
        styleEditReplace(shadow, from, to, mask, pool);
    styleEditReplace(copy, from, to, mask, pool);
    if (shadow == copy && !(mask & 0x10)) {
        // A shadow style is its own shadow: its colours are the object's.
    }
    if (pool) {
        m_graphicsProperties =
            Context_Vel_Underground::getPropertyPoolManager()->getGraphicsPropertiesPool()->add(copy);
    } else {
        PropertyFactory::destroyProperties(m_graphicsProperties, false);
        m_graphicsProperties = copy;
    }
}

} // namespace GraphicsKit
} // namespace Vel
