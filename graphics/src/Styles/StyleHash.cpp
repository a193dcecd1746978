#include "StyleHash.h"

#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace Vel {
namespace GraphicsKit {

namespace {

class StyleHasher {
public:
    StyleHasher& mix(std::uint64_t value)
    {
        m_hash ^= value + 0x9e3779b97f4a7c15ull + (m_hash << 6) + (m_hash >> 2);
        return *this;
    }
    StyleHasher& integer(long long value) { return mix(static_cast<std::uint64_t>(value)); }
    // Equality compares reals with ==, under which 0.0 and -0.0 agree.
    StyleHasher& real(double value)
    {
        if (value == 0.0)
            return mix(0);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return mix(bits);
    }
    StyleHasher& colour(const Color& color) { return mix(static_cast<std::uint32_t>(color.ToArgb())); }
    // Arrays that equality compares byte for byte.
    StyleHasher& bytes(const void* data, std::size_t size)
    {
        if (size > 0)
            mix(std::hash<std::string>()(std::string(static_cast<const char*>(data), size)));
        return *this;
    }
    StyleHasher& text(const char* value) { return mix(std::hash<std::string>()(value ? value : "")); }
    std::size_t value() const { return static_cast<std::size_t>(m_hash); }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

void styleHashLineFields(StyleHasher& h, const LineProperties& line)
{
    h.integer(line.getLineStyle()).real(line.getWidth()).colour(line.getColor()).integer(line.getLineJoin());
    h.integer(line.getUnitType());
}

void styleHashDash(StyleHasher& h, const DashLineProperties& dash)
{
    styleHashLineFields(h, dash);
    h.real(dash.getDashOffset()).integer(dash.getDashPatternLength());
    h.bytes(dash.getDashPattern(), sizeof(double) * dash.heldDashValues());
}

void styleHashCap(StyleHasher& h, const LineCapProperties& cap)
{
    styleHashLineFields(h, cap);
    h.integer(cap.getLineCap()).integer(cap.getCustomLineCapStart()).integer(cap.getCustomLineCapEnd());
    h.real(cap.getArrowWidth()).real(cap.getArrowHeight()).integer(cap.getArrowRotate());
    h.integer(cap.getFlipStart()).integer(cap.getFlipEnd()).colour(cap.getArrowColor());
}

} // namespace

std::size_t styleHash(const LineProperties& line)
{
    // By the kind first: a plain line (the common case) needs no cast, and
    // equality reads the fields of the kind's class only.
    StyleHasher h;
    const DashLineCapProperties* whole = nullptr;
    const DashLineProperties* dash = nullptr;
    const LineCapProperties* cap = nullptr;
    switch (line.getLineStyle()) {
    case LineStyle_Solid: break;
    case LineStyle_Dash: dash = dynamic_cast<const DashLineProperties*>(&line); break;
    case LineStyle_SolidCap: cap = dynamic_cast<const LineCapProperties*>(&line); break;
    default:
        whole = dynamic_cast<const DashLineCapProperties*>(&line);
        cap = whole ? nullptr : dynamic_cast<const LineCapProperties*>(&line);
        break;
    }
    if (whole) {
        styleHashDash(h, *whole->dashPart());
        styleHashCap(h, *whole->capPart());
    } else if (dash) {
        styleHashDash(h, *dash);
    } else if (cap) {
        styleHashCap(h, *cap);
    } else {
        styleHashLineFields(h, line);
    }
    return h.value();
}

std::size_t styleHash(const FillProperties& fill)
{
    StyleHasher h;
    h.integer(fill.getFill()).integer(fill.getFillStyle()).integer(fill.getUnitType());
    if (const auto* solid = dynamic_cast<const SolidFillProperties*>(&fill)) {
        h.colour(solid->getColor());
    } else if (const auto* gradient = dynamic_cast<const GradientFillProperties*>(&fill)) {
        h.colour(gradient->getStartColor()).colour(gradient->getEndColor());
        h.real(gradient->getStartPoint().x).real(gradient->getStartPoint().y);
        h.real(gradient->getEndPoint().x).real(gradient->getEndPoint().y);
        h.integer(gradient->getUseDefault()).integer(gradient->getMidColorCount());
        h.bytes(gradient->getMidPercents(), sizeof(double) * gradient->heldMidPercents());
        for (int i = 0; i < gradient->heldMidColors(); ++i)
            h.colour(gradient->getMidColors()[i]);
        if (const auto* radial = dynamic_cast<const RadialFillProperties*>(&fill))
            h.real(radial->getStartRadias()).real(radial->getEndRadias());
    } else if (const auto* texture = dynamic_cast<const TextureFillProperties*>(&fill)) {
        h.text(texture->getImage()).integer(texture->getRepeat()).real(texture->getRepeatWidth());
        h.real(texture->getRepeatHeight()).real(texture->getAngle()).integer(texture->getStringEnCoding());
    }
    return h.value();
}

std::size_t styleHash(const PatternProperties& pattern)
{
    StyleHasher h;
    h.integer(pattern.getPatternStyle()).real(pattern.getAngle()).real(pattern.getDistance());
    if (pattern.getLineProperties())
        h.mix(styleHash(*pattern.getLineProperties()));
    return h.value();
}

std::size_t styleHash(const GraphicsProperties& graphics)
{
    StyleHasher h;
    h.integer(graphics.getDrawProperty());
    h.mix(graphics.getLineProperties() ? styleHash(*graphics.getLineProperties()) : 1);
    h.mix(graphics.getFillProperties() ? styleHash(*graphics.getFillProperties()) : 2);
    h.mix(graphics.getPatternProperties() ? styleHash(*graphics.getPatternProperties()) : 3);
    if (const auto* shadow = dynamic_cast<const ShadowProperties*>(&graphics)) {
        h.integer(shadow->getShadow()).real(shadow->getOffsetX()).real(shadow->getOffsetY());
    } else if (const auto* shadowed = dynamic_cast<const GraphicsShadowProperties*>(&graphics)) {
        h.mix(shadowed->getShadowProperties() ? styleHash(*shadowed->getShadowProperties()) : 4);
    } else if (const auto* label = dynamic_cast<const LabelProperties*>(&graphics)) {
        h.text(label->getFontName()).real(label->getFontSize()).colour(label->getFontColor());
        h.integer(label->getLabelAlignment()).integer(label->getHollow()).real(label->getOffsetX());
        h.real(label->getOffsetY()).real(label->getAngle()).real(label->getHeightScale());
        h.real(label->getWidthScale()).real(label->getShearX()).real(label->getShearY());
        h.integer(label->getUnitType()).integer(label->getStringEnCoding());
        if (const auto* advance = dynamic_cast<const LabelAdvanceProperties*>(&graphics)) {
            h.integer(advance->getOutline()).integer(advance->getBackRect()).integer(advance->getFontFigure());
            h.integer(advance->getFontStyle()).real(advance->getSpaceWidth()).real(advance->getCharacterAngle());
        }
    }
    return h.value();
}

} // namespace GraphicsKit
} // namespace Vel
