/*
 * Holds drawing styles made of nested line, fill, pattern and shadow objects, and copies, replaces
 * and compares them. A nested pointer follows one of two ownership rules: under the pool it is
 * what pool->add() returned and isn't deleted here, otherwise the holding object owns it. Copy
 * constructors and setters apply that rule through shared templates, while the destructors ask
 * stylePoolIsOn(). Comparison is layered: equal() handles null, identity and class, then
 * operator== compares the base part before the fields of the class.
 */
#include <GraphicsKit/Styles/GraphicsProperties.h>

#include "StylePools.h"

#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>

#include <cstring>
#include <memory>

namespace Vel {
namespace GraphicsKit {

namespace {

// A clone of the source's sub-property (none without one), interned when
// the pool applies.
template <typename T, typename Clone>
T* graphicsStyleCopySub(const T* source, bool usePool, PropertyPool<T>* pool, Clone clone)
{
    if (!source)
        return nullptr;
    // The unique_ptr holds the clone until release() passes it to the pool or to the caller. Under
    // the pool, the pointer to keep is the one add() returns.
    std::unique_ptr<T> copy(clone(source));
    return stylePoolApplies(usePool) ? pool->add(copy.release()) : copy.release();
}

// The setter rule shared by the four sub-properties.
template <typename T, typename Clone, typename Release>
void graphicsStyleSetSub(T*& slot, T* given, bool adopt, bool usePool, PropertyPool<T>* pool, Clone clone,
                         Release release)
{
    // An object that isn't adopted is cloned before the old value goes, so even the slot's current
    // object may be passed that way. With adopt the pointer itself is taken over and the caller
    // must not delete it.
    std::unique_ptr<T> made(given && !adopt ? clone(given) : nullptr);
    T* value = made ? made.get() : given;
    made.release();
    if (!stylePoolApplies(usePool)) {
        // Setting the pointer the slot already holds must not free it. `release` is also called
        // for an empty slot, so it has to take null.
        if (slot != value)
            release(slot);
        slot = value;
        return;
    }
    // The former value isn't released here, as a pooled object can be shared with other slots.
    slot = value ? pool->add(value) : nullptr;
}

template <typename T>
bool graphicsStyleSameSub(const T* mine, const T* theirs)
{
    // Two nulls match; a null `theirs` against a set `mine` is left to equal().
    return mine ? mine->equal(theirs) : theirs == nullptr;
}

} // namespace

// GraphicsProperties

GraphicsProperties::GraphicsProperties(const GraphicsProperties& other, bool usePool)
    : m_drawProperty(other.m_drawProperty), m_id(other.m_id)
{
    PropertyPoolManage& pools = stylePools();
    // A constructor that throws gets no destructor call, so earlier clones are released by hand.
    // If cloning the fill fails, for example, the new line is already stored and would leak.
    try {
        m_lineProperties = graphicsStyleCopySub<LineProperties>(
            other.m_lineProperties, usePool, pools.getLinePropertiesPool(),
            [](const LineProperties* line) { return line->clone(); });
        m_fillProperties = graphicsStyleCopySub<FillProperties>(
            other.m_fillProperties, usePool, pools.getFillPropertiesPool(),
            [](const FillProperties* fill) { return fill->clone(); });
        m_patternProperties = graphicsStyleCopySub<PatternProperties>(
            other.m_patternProperties, usePool, pools.getPatternPropertiesPool(),
            [usePool](const PatternProperties* pattern) { return pattern->clone(usePool); });
    } catch (...) {
        releaseOwnedAfterFailedCopy(usePool);
        throw;
    }
}

// Derived constructors call this too. There the base part is complete, so its destructor runs
// after the throw, and the null pointers set here keep it from deleting the same objects again.
// Pooled objects are only forgotten, since they don't belong to this object.
void GraphicsProperties::releaseOwnedAfterFailedCopy(bool usePool)
{
    if (!stylePoolApplies(usePool)) {
        PropertyFactory::destroyProperties(m_lineProperties);
        PropertyFactory::destroyProperties(m_fillProperties);
        PropertyFactory::destroyProperties(m_patternProperties, false);
    }
    m_lineProperties = nullptr;
    m_fillProperties = nullptr;
    m_patternProperties = nullptr;
}

GraphicsProperties::~GraphicsProperties()
{
    // With the pool on, these pointers may be shared with other styles, so none is deleted. The
    // decision rests on the pool's state at this moment, not on the usePool given to the
    // constructor or a setter.
    if (stylePoolIsOn())
        return;
    delete m_lineProperties;
    delete m_fillProperties;
    delete m_patternProperties;
}

GraphicsProperties* GraphicsProperties::clone(bool usePool) const { return new GraphicsProperties(*this, usePool); }

// Takes over `line` when adopt is true, otherwise stores a clone and leaves `line` with the
// caller; null empties the slot. The two lambdas tell graphicsStyleSetSub() how to clone and
// release this type, as in the setters for fill and pattern.
void GraphicsProperties::setLineProperties(LineProperties* line, bool adopt, bool usePool)
{
    graphicsStyleSetSub<LineProperties>(
        m_lineProperties, line, adopt, usePool, stylePools().getLinePropertiesPool(),
        [](const LineProperties* given) { return given->clone(); },
        [](LineProperties* old) { PropertyFactory::destroyProperties(old); });
}

void GraphicsProperties::setFillProperties(FillProperties* fill, bool adopt, bool usePool)
{
    graphicsStyleSetSub<FillProperties>(
        m_fillProperties, fill, adopt, usePool, stylePools().getFillPropertiesPool(),
        [](const FillProperties* given) { return given->clone(); },
        [](FillProperties* old) { PropertyFactory::destroyProperties(old); });
}

void GraphicsProperties::setPatternProperties(PatternProperties* pattern, bool adopt, bool usePool)
{
    graphicsStyleSetSub<PatternProperties>(
        m_patternProperties, pattern, adopt, usePool, stylePools().getPatternPropertiesPool(),
        [usePool](const PatternProperties* given) { return given->clone(usePool); },
        [](PatternProperties* old) { PropertyFactory::destroyProperties(old, false); });
}

// m_id is copied by the constructor but left out here, so styles that differ just in id are equal.
bool GraphicsProperties::sameGraphicsPart(const GraphicsProperties& other) const
{
    return m_drawProperty == other.m_drawProperty
        && graphicsStyleSameSub<LineProperties>(m_lineProperties, other.m_lineProperties)
        && graphicsStyleSameSub<FillProperties>(m_fillProperties, other.m_fillProperties)
        && graphicsStyleSameSub<PatternProperties>(m_patternProperties, other.m_patternProperties);
}

bool GraphicsProperties::equal(GraphicsProperties* other)
{
    // Without the cast to const, the call would pick this same method again. The other classes use
    // the same form.
    return static_cast<const GraphicsProperties*>(this)->equal(other);
}

bool GraphicsProperties::equal(const GraphicsProperties* other) const
{
    if (!other)
        return false;
    return other == this || sameGraphicsPart(*other);
}

// ShadowProperties

ShadowProperties::ShadowProperties(const ShadowProperties& other, bool usePool)
    : GraphicsProperties(other, usePool), m_shadow(other.m_shadow), m_offsetX(other.m_offsetX),
      m_offsetY(other.m_offsetY), m_unitType(other.m_unitType)
{
}

GraphicsProperties* ShadowProperties::clone(bool usePool) const { return new ShadowProperties(*this, usePool); }

bool ShadowProperties::equal(GraphicsProperties* other)
{
    return static_cast<const ShadowProperties*>(this)->equal(other);
}

bool ShadowProperties::equal(const GraphicsProperties* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // A plain GraphicsProperties or an unrelated subclass gives null here and so counts as
    // unequal.
    const auto* shadow = dynamic_cast<const ShadowProperties*>(other);
    return shadow && *this == *shadow;
}

// GraphicsShadowProperties

GraphicsShadowProperties::GraphicsShadowProperties(const GraphicsShadowProperties& other, bool usePool)
    : GraphicsProperties(other, usePool)
{
    // The base part already holds its copies. Its destructor runs if this throws, but decides by
    // stylePoolIsOn(); the handler releases by usePool first and leaves null pointers behind.
    try {
        m_shadowProperties = graphicsStyleCopySub<ShadowProperties>(
            other.m_shadowProperties, usePool, stylePools().getShadowPropertiesPool(),
            [usePool](const ShadowProperties* shadow) {
                // The cast holds because ShadowProperties::clone() builds a ShadowProperties and
                // only returns it as the base type.
                return static_cast<ShadowProperties*>(shadow->clone(usePool));
            });
    } catch (...) {
        releaseOwnedAfterFailedCopy(usePool);
        throw;
    }
}

GraphicsShadowProperties::~GraphicsShadowProperties()
{
    // Only the shadow is handled here; the base destructor runs next and deals with line, fill and
    // pattern.
    if (!stylePoolIsOn())
        delete m_shadowProperties;
}

GraphicsProperties* GraphicsShadowProperties::clone(bool usePool) const
{
    return new GraphicsShadowProperties(*this, usePool);
}

// A shadow has its own line, fill and pattern, so usePool is passed into its clone as well, and
// they are pooled or owned by the same rule as the shadow itself.
void GraphicsShadowProperties::setShadowProperties(ShadowProperties* shadow, bool adopt, bool usePool)
{
    graphicsStyleSetSub<ShadowProperties>(
        m_shadowProperties, shadow, adopt, usePool, stylePools().getShadowPropertiesPool(),
        [usePool](const ShadowProperties* given) { return static_cast<ShadowProperties*>(given->clone(usePool)); },
        [usePool](ShadowProperties* old) { PropertyFactory::destroyProperties(old, usePool); });
}

bool GraphicsShadowProperties::equal(GraphicsProperties* other)
{
    return static_cast<const GraphicsShadowProperties*>(this)->equal(other);
}

bool GraphicsShadowProperties::equal(const GraphicsProperties* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    const auto* shadowed = dynamic_cast<const GraphicsShadowProperties*>(other);
    return shadowed && *this == *shadowed;
}

// LabelProperties

LabelProperties::LabelProperties(const LabelProperties& other, bool usePool)
    : GraphicsProperties(other, usePool), m_unitType(other.m_unitType), m_stringEncoding(other.m_stringEncoding),
      m_hollow(other.m_hollow), m_fontSize(other.m_fontSize), m_fontColor(other.m_fontColor),
      m_labelAlignment(other.m_labelAlignment), m_offsetX(other.m_offsetX), m_offsetY(other.m_offsetY),
      m_angle(other.m_angle), m_heightScale(other.m_heightScale), m_widthScale(other.m_widthScale),
      m_shearX(other.m_shearX), m_shearY(other.m_shearY)
{
    // The strings are assigned here and not in the initialiser list so that a failed allocation
    // lands in the handler, which releases the base part's copies by usePool.
    try {
        m_content = other.m_content;
        m_fontName = other.m_fontName;
    } catch (...) {
        releaseOwnedAfterFailedCopy(usePool);
        throw;
    }
}

GraphicsProperties* LabelProperties::clone(bool usePool) const { return new LabelProperties(*this, usePool); }

void LabelProperties::setContent(const char* content)
{
    // Null is ignored and the earlier content stays; setFontName() treats null the same way.
    if (content)
        m_content = content;
}

void LabelProperties::setFontName(const char* name)
{
    if (name)
        m_fontName = name;
}

bool LabelProperties::sameLabelFields(const LabelProperties& other) const
{
    return m_fontName == other.m_fontName && m_fontSize == other.m_fontSize && m_fontColor == other.m_fontColor
        && m_labelAlignment == other.m_labelAlignment && m_hollow == other.m_hollow
        && m_offsetX == other.m_offsetX && m_offsetY == other.m_offsetY && m_angle == other.m_angle
        && m_heightScale == other.m_heightScale && m_widthScale == other.m_widthScale
        && m_shearX == other.m_shearX && m_shearY == other.m_shearY && m_unitType == other.m_unitType
        && m_stringEncoding == other.m_stringEncoding;
}

bool LabelProperties::equal(GraphicsProperties* other)
{
    return static_cast<const LabelProperties*>(this)->equal(other);
}

bool LabelProperties::equal(const GraphicsProperties* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    const auto* label = dynamic_cast<const LabelProperties*>(other);
    return label && *this == *label;
}

// LabelAdvanceProperties

LabelAdvanceProperties::LabelAdvanceProperties(const LabelAdvanceProperties& other, bool usePool)
    : LabelProperties(other, usePool), m_outline(other.m_outline), m_backRect(other.m_backRect),
      m_fontFigure(other.m_fontFigure), m_fontStyle(other.m_fontStyle), m_spaceWidth(other.m_spaceWidth),
      m_characterAngle(other.m_characterAngle)
{
}

GraphicsProperties* LabelAdvanceProperties::clone(bool usePool) const
{
    return new LabelAdvanceProperties(*this, usePool);
}

// Leaves out the inherited label and graphics fields, which operator== compares before calling
// this.
bool LabelAdvanceProperties::sameAdvanceFields(const LabelAdvanceProperties& other) const
{
    return m_outline == other.m_outline && m_backRect == other.m_backRect && m_fontFigure == other.m_fontFigure
        && m_fontStyle == other.m_fontStyle && m_spaceWidth == other.m_spaceWidth
        && m_characterAngle == other.m_characterAngle;
}

bool LabelAdvanceProperties::equal(GraphicsProperties* other)
{
    return static_cast<const LabelAdvanceProperties*>(this)->equal(other);
}

bool LabelAdvanceProperties::equal(const GraphicsProperties* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    const auto* label = dynamic_cast<const LabelAdvanceProperties*>(other);
    return label && *this == *label;
}

bool operator==(const GraphicsProperties& a, const GraphicsProperties& b) { return a.sameGraphicsPart(b); }

bool operator==(const ShadowProperties& a, const ShadowProperties& b)
{
    // The casts select the base operator; without them the comparison would call this function
    // again without end.
    return static_cast<const GraphicsProperties&>(a) == static_cast<const GraphicsProperties&>(b)
        && a.getShadow() == b.getShadow() && a.getOffsetX() == b.getOffsetX() && a.getOffsetY() == b.getOffsetY();
}

bool operator==(const GraphicsShadowProperties& a, const GraphicsShadowProperties& b)
{
    // Shadows are compared through equal() and not by address, so two separate objects can match.
    return static_cast<const GraphicsProperties&>(a) == static_cast<const GraphicsProperties&>(b)
        && graphicsStyleSameSub<GraphicsProperties>(a.getShadowProperties(), b.getShadowProperties());
}

bool operator==(const LabelProperties& a, const LabelProperties& b)
{
    return static_cast<const GraphicsProperties&>(a) == static_cast<const GraphicsProperties&>(b)
        && a.sameLabelFields(b);
}

bool operator==(const LabelAdvanceProperties& a, const LabelAdvanceProperties& b)
{
    // Comparison climbs one level at a time: the label operator runs first and itself starts with
    // the graphics one, so the advanced fields are reached only when both agree.
    return static_cast<const LabelProperties&>(a) == static_cast<const LabelProperties&>(b)
        && a.sameAdvanceFields(b);
}

} // namespace GraphicsKit
} // namespace Vel
