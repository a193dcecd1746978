// The stroke, fill and pattern elements of drawing documents.

#include "StreamXml.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Enums/EnumNames.h>
#include <GraphicsKit/Stream/GraphicsKitStream/GraphicsKitStream.h>
#include <GraphicsKit/Stream/ValueText.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>
#include <GraphicsKit/Values/CodePageText.h>

#include <cmath>
#include <memory>

namespace Vel {
namespace GraphicsKit {
namespace StreamElements {

namespace {

// Joins the colours with single spaces, the separator styleElemTokenCount splits on when the list
// is read back. A null array gives empty text whatever the count.
std::string styleElemColorList(const Color* colors, int count)
{
    std::string text;
    for (int i = 0; colors && i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += colorToText(colors[i]);
    }
    return text;
}

// Counts the entries of a space separated list. The readers compare this with the count an element
// declares before they hand any array to a style.
int styleElemTokenCount(const std::string& text) { return static_cast<int>(splitText(text, " ").size()); }

std::string styleElemAttr(const XmlNode* node, const char* name) { return getAttributeText(node, name); }
double styleElemReal(const XmlNode* node, const char* name) { return textToReal(styleElemAttr(node, name)); }
// Drops the sign, so a width of -2 reads as 2. It serves sizes and distances; angles and offsets
// go through styleElemReal, where the sign has a meaning.
double styleElemAbs(const XmlNode* node, const char* name) { return std::abs(styleElemReal(node, name)); }
int styleElemInt(const XmlNode* node, const char* name) { return textToInt(styleElemAttr(node, name)); }
// Only the exact lower-case text "true" counts as set; "True" or "1" reads as false.
bool styleElemFlag(const XmlNode* node, const char* name) { return styleElemAttr(node, name) == "true"; }
// The colour is stored as one integer, not as separate channels.
Color styleElemColor(const XmlNode* node, const char* name) { return Color(static_cast<int>(styleElemInt(node, name))); }
// Finds the first direct child with that name, or null. Further children of the same name are not
// looked at.
const XmlNode* styleElemChild(const XmlNode* node, const char* name) { return node->first_node(name); }

struct StyleElemLineRelease {
    void operator()(LineProperties* line) const { PropertyFactory::destroyProperties(line); }
};
// Lets a unique_ptr give a fill back through PropertyFactory, which also created it, instead of
// through a plain delete.
struct StyleElemFillRelease {
    void operator()(FillProperties* fill) const { PropertyFactory::destroyProperties(fill); }
};

// The dash values of a DashLineProperties (or dash part); the count is kept
// no larger than the values listed, so no later reader passes their end.
void styleElemReadDash(const XmlNode* dash, DashLineProperties& line)
{
    const std::string patternText = styleElemAttr(dash, "pattern");
    const int listed = styleElemTokenCount(patternText);
    // The declared length may differ from the number of values. With pattern "4 2 1" a length of 5
    // becomes 3, while a length of 2 stays 2 although three values were handed over.
    int length = std::abs(styleElemInt(dash, "length"));
    if (listed > 0) {
        double* values = parseDoubleList(patternText);
        // The length is first set to the full list because setDashPattern receives no count of its
        // own. The declared length replaces it only after the array is in place.
        line.setDashPatternLength(listed);
        line.setDashPattern(values, true);
        if (length > listed)
            length = listed;
    } else if (length > line.heldDashValues()) {
        // Without listed values the style keeps the dashes it already has, so the length is cut to
        // what those provide.
        length = line.heldDashValues();
    }
    line.setDashPatternLength(length);
    // The offset keeps its sign, unlike the dash length.
    line.setDashOffset(styleElemReal(dash, "offset"));
}

// Fills the cap values of a plain cap line or of the cap part of a dash-cap line; both callers
// have checked that the element exists.
void styleElemReadCap(const XmlNode* cap, LineCapProperties& line)
{
    line.setLineCap(string2LineCap(styleElemAttr(cap, "cap").c_str()));
    line.setCustomLineCapStart(string2CustomLineCap(styleElemAttr(cap, "startcap").c_str()));
    line.setCustomLineCapEnd(string2CustomLineCap(styleElemAttr(cap, "endcap").c_str()));
    line.setArrowWidth(styleElemAbs(cap, "ArrowWidth"));
    line.setArrowHeight(styleElemAbs(cap, "ArrowHeight"));
    // The three arrow flags go through textToFlag, the counterpart of the flagToText used in
    // saveLineProperties, and not through styleElemFlag.
    line.setArrowRotate(textToFlag(styleElemAttr(cap, "ArrowRotate")));
    line.setFlipStart(textToFlag(styleElemAttr(cap, "FlipStart")));
    line.setFlipEnd(textToFlag(styleElemAttr(cap, "FlipEnd")));
    line.setArrowColor(styleElemColor(cap, "ArrowColor"));
}

// Reads the values common to all stroke kinds. It takes the base class so that each branch of
// readStrokeElement can pass its own line type, including the cap part of a dash-cap line.
void styleElemReadGeneral(const XmlNode* general, LineProperties& line)
{
    line.setUnitType(string2UnitType(styleElemAttr(general, "UnitType").c_str()));
    line.setWidth(styleElemAbs(general, "width"));
    line.setColor(styleElemColor(general, "color"));
    line.setLineJoin(string2LineJoin(styleElemAttr(general, "join").c_str()));
}

} // namespace

// Chooses the class from the type attribute, then fills it from the children that kind needs. Each
// check for a required child comes before the factory call, so a null return leaves no style
// behind to release. The caller receives the new style.
LineProperties* readStrokeElement(const XmlNode* stroke)
{
    const LineStyle kind = string2LineStyle(styleElemAttr(stroke, "type").c_str());
    const XmlNode* general = styleElemChild(stroke, "general");
    const XmlNode* cap = styleElemChild(stroke, "cap");
    const XmlNode* dash = styleElemChild(stroke, "dash");
    const int id = styleElemInt(stroke, "id");
    // Every kind needs the general element, even when cap and dash are present.
    if (!general)
        return nullptr;
    switch (kind) {
    case LineStyle_Dash: {
        if (!dash)
            return nullptr;
        DashLineProperties* line = PropertyFactory::createDashLineProperties();
        line->setID(id);
        styleElemReadGeneral(general, *line);
        styleElemReadDash(dash, *line);
        return line;
    }
    case LineStyle_SolidCap: {
        if (!cap)
            return nullptr;
        LineCapProperties* line = PropertyFactory::createLineCapProperties();
        line->setID(id);
        styleElemReadGeneral(general, *line);
        styleElemReadCap(cap, *line);
        return line;
    }
    case LineStyle_DashCap: {
        if (!cap || !dash)
            return nullptr;
        // The compound style keeps its data in two parts. The id, general and cap values go to the
        // cap part and only the dash values go to the dash part, so a value set on the wrong part
        // would not be found where saveLineProperties looks for it.
        DashLineCapProperties* line = PropertyFactory::createDashLineCapProperties();
        line->capPart()->setID(id);
        styleElemReadGeneral(general, *line->capPart());
        styleElemReadCap(cap, *line->capPart());
        styleElemReadDash(dash, *line->dashPart());
        return line->asLineProperties();
    }
    // Any other kind becomes a plain line, and cap or dash children are ignored.
    default: {
        LineProperties* line = PropertyFactory::createLineProperties();
        line->setID(id);
        styleElemReadGeneral(general, *line);
        return line;
    }
    }
}

namespace {

// Shared by linear and radial fills. The radial caller passes withMidColors as false, so its
// midcolor attributes are not read even when present.
void styleElemReadGradient(const XmlNode* gradient, GradientFillProperties& fill, bool withMidColors)
{
    fill.setStartPoint(parseLocation(styleElemAttr(gradient, "startpoint")));
    fill.setEndPoint(parseLocation(styleElemAttr(gradient, "endpoint")));
    fill.setStartColor(styleElemColor(gradient, "startcolor"));
    fill.setEndColor(styleElemColor(gradient, "endcolor"));
    fill.setUseDefault(styleElemFlag(gradient, "usedefault"));
    if (!withMidColors)
        return;
    // A count of zero or less ends the reading here, leaving the middle colours as the factory
    // made them, even if lists are given.
    int count = styleElemInt(gradient, "midcolorcount");
    if (count <= 0)
        return;
    const std::string colorsText = styleElemAttr(gradient, "midcolors");
    const std::string percentsText = styleElemAttr(gradient, "midpercents");
    // Both lists must hold the count: a larger count is cut to the shorter
    // list so that no user of the style reads past what was given.
    const int colorsListed = styleElemTokenCount(colorsText);
    const int percentsListed = styleElemTokenCount(percentsText);
    // An empty list does not limit the count. With a count of 5, three colours and four percents,
    // this step gives 3 and the next leaves it at 3, since 4 is not below 3.
    if (colorsListed > 0 && colorsListed < count)
        count = colorsListed;
    if (percentsListed > 0 && percentsListed < count)
        count = percentsListed;
    // The count goes in before the arrays because the two setters below are given no length.
    fill.setMidColorCount(count);
    if (colorsListed > 0) {
        Color* colors = parseColorList(colorsText);
        // A list longer than the count is passed with false and stays this function's to delete. A
        // list of matching length is passed with true and must not be deleted here. With three
        // colours, four percents and a count of 3, the colours are handed over and the percents
        // are deleted after the call.
        if (colorsListed > count) {
            fill.setMidColors(colors, false);
            delete[] colors;
        } else {
            fill.setMidColors(colors, true);
        }
    }
    // Decided separately from the colours, since either list may be the longer one.
    if (percentsListed > 0) {
        double* percents = parseDoubleList(percentsText);
        if (percentsListed > count) {
            fill.setMidPercents(percents, false);
            delete[] percents;
        } else {
            fill.setMidPercents(percents, true);
        }
    }
}

} // namespace

// Picks the fill class from the type attribute and reads the one child that belongs to it. A
// missing child returns null before anything is created; the attributes shared by all kinds are
// applied once after the switch.
FillProperties* readFillElement(const XmlNode* node)
{
    const int id = styleElemInt(node, "id");
    const bool filled = styleElemFlag(node, "fill");
    const FillStyle kind = string2FillStyle(styleElemAttr(node, "type").c_str());
    const UnitType unit = string2UnitType(styleElemAttr(node, "UnitType").c_str());
    // Owns the style while it is being read, so an exception from a later step returns it to the
    // factory. The raw pointer made in each branch is only for calling setters of the derived
    // class.
    std::unique_ptr<FillProperties, StyleElemFillRelease> fill;
    switch (kind) {
    case FillStyle_LinerGradual: {
        const XmlNode* gradient = styleElemChild(node, "line-gradient");
        if (!gradient)
            return nullptr;
        GradientFillProperties* made = PropertyFactory::createGradientFillProperties();
        fill.reset(made);
        styleElemReadGradient(gradient, *made, true);
        break;
    }
    case FillStyle_RadiaGradual: {
        const XmlNode* radial = styleElemChild(node, "radial-gradient");
        // The radial element wraps the gradient element, so both levels must exist. The radii come
        // from the outer one, the points and colours from the inner one.
        const XmlNode* gradient = radial ? styleElemChild(radial, "line-gradient") : nullptr;
        if (!gradient)
            return nullptr;
        RadialFillProperties* made = PropertyFactory::createRadialFillProperties();
        fill.reset(made);
        made->setStartRadias(styleElemAbs(radial, "startradias"));
        made->setEndRadias(styleElemAbs(radial, "endradias"));
        styleElemReadGradient(gradient, *made, false);
        break;
    }
    case FillStyle_Texture: {
        const XmlNode* texture = styleElemChild(node, "texture");
        if (!texture)
            return nullptr;
        TextureFillProperties* made = PropertyFactory::createTextureFillProperties();
        fill.reset(made);
        made->setStringEnCoding(string2StringEnCoding(styleElemAttr(texture, "StringEnCoding").c_str()));
        made->setImage(styleElemAttr(texture, "file").c_str());
        made->setRepeat(styleElemFlag(texture, "repeat"));
        made->setRepeatWidth(styleElemAbs(texture, "repeatwidth"));
        made->setRepeatHeight(styleElemAbs(texture, "repeatheight"));
        made->setAngle(styleElemReal(texture, "angle"));
        break;
    }
    // Every type other than the three above is read as a solid fill and so needs a solid child.
    default: {
        const XmlNode* solid = styleElemChild(node, "solid");
        if (!solid)
            return nullptr;
        SolidFillProperties* made = PropertyFactory::createSolidFillProperties();
        fill.reset(made);
        made->setColor(styleElemColor(solid, "color"));
        break;
    }
    }
    // The pointer is set here in every case, because each branch either returned null or stored a
    // new style.
    fill->setFill(filled);
    fill->setID(id);
    fill->setUnitType(unit);
    // Gives up ownership without destroying the style; the caller now holds it.
    return fill.release();
}

namespace {

// The setting is asked for on each call, so switching the pool on or off affects the next pattern
// saved or read.
bool styleElemPoolOn() { return Context_Vel_Underground::getPropertyPoolManager()->getUsePool(); }

} // namespace

// Writes the general element for every kind, then cap and dash only when the kind has them. The
// children match those readStrokeElement requires for the same type. A null line gives empty text,
// which savePatternProperties relies on to leave the stroke out.
std::string saveLineProperties(const LineProperties* line)
{
    if (!line)
        return std::string();
    const LineStyle kind = line->getLineStyle();
    const LineCapProperties* cap = nullptr;
    const DashLineProperties* dash = nullptr;
    if (kind == LineStyle_DashCap) {
        // Both parts are pulled out here, so the code below writes a dash-cap line with the same
        // steps as a plain cap or dash line.
        const auto* both = dynamic_cast<const DashLineCapProperties*>(line);
        if (both) {
            cap = both->capPart();
            dash = both->dashPart();
        }
    } else if (kind == LineStyle_SolidCap) {
        cap = dynamic_cast<const LineCapProperties*>(line);
    } else if (kind == LineStyle_Dash) {
        dash = dynamic_cast<const DashLineProperties*>(line);
    }
    // The id written is the result of getLinePropertiesIndex, not the line's own getID().
    std::string text = "<stroke" + xmlAttribute("id", intToText(getLinePropertiesIndex(line)))
        + xmlAttribute("type", lineStyle2String(kind)) + ">";
    text += "<general" + xmlAttribute("UnitType", unitType2String(line->getUnitType()))
        + xmlAttribute("width", realToText(std::abs(line->getWidth())))
        + xmlAttribute("color", colorToText(line->getColor()))
        + xmlAttribute("join", lineJoin2String(line->getLineJoin())) + "/>";
    if (cap) {
        text += "<cap" + xmlAttribute("cap", lineCap2String(cap->getLineCap()))
            + xmlAttribute("startcap", customLineCap2String(cap->getCustomLineCapStart()))
            + xmlAttribute("endcap", customLineCap2String(cap->getCustomLineCapEnd()))
            + xmlAttribute("ArrowWidth", realToText(std::abs(cap->getArrowWidth())))
            + xmlAttribute("ArrowHeight", realToText(std::abs(cap->getArrowHeight())))
            + xmlAttribute("ArrowRotate", flagToText(cap->getArrowRotate()))
            + xmlAttribute("FlipStart", flagToText(cap->getFlipStart()))
            + xmlAttribute("FlipEnd", flagToText(cap->getFlipEnd()))
            + xmlAttribute("ArrowColor", colorToText(cap->getArrowColor())) + "/>";
    }
    if (dash) {
        // Only the values the style holds: a length beyond them is written
        // as the number of values, so the text reads back to what draws.
        const int held = dash->heldDashValues();
        std::string values;
        // With no values held the loop does not run, so the dash array is not touched.
        for (int i = 0; i < held; ++i)
            values += (i > 0 ? " " : "") + realToText(std::abs(dash->getDashPattern()[i]));
        // With three held values the length is written as 3 whatever the style declares. With
        // none, the declared length is written, raised to 0 if negative.
        text += "<dash" + xmlAttribute("pattern", values)
            + xmlAttribute("length", intToText(held > 0 ? held : std::max(dash->getDashPatternLength(), 0)))
            + xmlAttribute("offset", realToText(dash->getDashOffset())) + "/>";
    }
    return text + "</stroke>";
}

// Writes the common attributes, then one child chosen by the fill style. As with strokes, a null
// fill gives empty text and the id comes from the index lookup.
std::string saveFillProperties(const FillProperties* fill)
{
    if (!fill)
        return std::string();
    std::string text = "<fill" + xmlAttribute("id", intToText(getFillPropertiesIndex(fill)))
        + xmlAttribute("fill", flagToText(fill->getFill()))
        + xmlAttribute("UnitType", unitType2String(fill->getUnitType()))
        + xmlAttribute("type", fillStyle2String(fill->getFillStyle())) + ">";
    // One writer for both gradient kinds. The radial branch passes false, which matches
    // readFillElement, where radial fills read no middle colours.
    const auto gradientText = [](const GradientFillProperties& g, bool withMid) {
        std::string t = "<line-gradient" + xmlAttribute("startpoint", realToText(g.getStartPoint().x) + " " + realToText(g.getStartPoint().y))
            + xmlAttribute("endpoint", realToText(g.getEndPoint().x) + " " + realToText(g.getEndPoint().y))
            + xmlAttribute("startcolor", colorToText(g.getStartColor()))
            + xmlAttribute("endcolor", colorToText(g.getEndColor()))
            + xmlAttribute("usedefault", flagToText(g.getUseDefault()));
        if (withMid) {
            // A negative count is treated as 0, so neither list is walked. The percent loop also
            // tests its array, so a null one gives an empty attribute.
            const int count = std::max(g.getMidColorCount(), 0);
            std::string percents;
            for (int i = 0; g.getMidPercents() && i < count; ++i)
                percents += (i > 0 ? " " : "") + realToText(std::abs(g.getMidPercents()[i]));
            // The count attribute is written as the style holds it, without the clamp. A negative
            // value does no harm on reading, since styleElemReadGradient stops at zero or less.
            t += xmlAttribute("midcolorcount", intToText(g.getMidColorCount()))
                + xmlAttribute("midcolors", styleElemColorList(g.getMidColors(), count))
                + xmlAttribute("midpercents", percents);
        }
        return t + "/>";
    };
    switch (fill->getFillStyle()) {
    case FillStyle_Soild:
        // The cast is tested because the style value and the object's class are separate facts; if
        // they disagree, the child is left out.
        if (const auto* solid = dynamic_cast<const SolidFillProperties*>(fill))
            text += "<solid" + xmlAttribute("color", colorToText(solid->getColor())) + "/>";
        break;
    case FillStyle_LinerGradual:
        if (const auto* g = dynamic_cast<const GradientFillProperties*>(fill))
            text += gradientText(*g, true);
        break;
    case FillStyle_RadiaGradual:
        // The gradient is placed inside the radial element because readFillElement looks for it
        // there and not beside it.
        if (const auto* r = dynamic_cast<const RadialFillProperties*>(fill))
            text += "<radial-gradient" + xmlAttribute("startradias", realToText(std::abs(r->getStartRadias())))
                + xmlAttribute("endradias", realToText(std::abs(r->getEndRadias()))) + ">" + gradientText(*r, false)
                + "</radial-gradient>";
        break;
    case FillStyle_Texture:
        if (const auto* t = dynamic_cast<const TextureFillProperties*>(fill)) {
            // An image path marked ASCII is converted from the local code page first; any other is
            // written as held. The encoding attribute then always names UTF-8, so it has to be
            // kept in step with this conversion.
            const std::string path = t->getStringEnCoding() == StringCode_ASCII
                ? convertLocalStringToUtf8(t->getImage())
                : std::string(t->getImage());
            text += "<texture" + xmlAttribute("StringEnCoding", stringEnCoding2String(StringCode_UTF8))
                + xmlAttribute("file", path) + xmlAttribute("repeat", flagToText(t->getRepeat()))
                + xmlAttribute("repeatwidth", realToText(std::abs(t->getRepeatWidth())))
                + xmlAttribute("repeatheight", realToText(std::abs(t->getRepeatHeight())))
                + xmlAttribute("angle", realToText(t->getAngle())) + "/>";
        }
        break;
    default:
        break;
    }
    return text + "</fill>";
}

// Writes the pattern's own values and its line, either as a bare reference or as a complete
// stroke. The flag given here has to match the one given to readPatternElement, because the text
// itself does not say which form was used.
std::string savePatternProperties(const PatternProperties* pattern, bool nestedByReference)
{
    if (!pattern)
        return std::string();
    std::string text = "<pattern" + xmlAttribute("id", intToText(getPatternPropertiesIndex(pattern)))
        + xmlAttribute("type", patternStyle2String(pattern->getPatternStyle()))
        + xmlAttribute("UnitType", unitType2String(pattern->getUnitType()))
        + xmlAttribute("angle", realToText(pattern->getAngle()))
        + xmlAttribute("distance", realToText(std::abs(pattern->getDistance()))) + ">";
    // A reference needs both the flag and an active pool. It holds only an id, so without that
    // pool the line's width, colour and dashes could not be recovered; in all other cases the full
    // stroke is written.
    if (nestedByReference && styleElemPoolOn())
        text += "<stroke" + xmlAttribute("id", intToText(getLinePropertiesIndex(pattern->getLineProperties()))) + "/>";
    else
        text += saveLineProperties(pattern->getLineProperties());
    return text + "</pattern>";
}

// Unlike the stroke and fill readers, this one returns a pattern even when its line is missing or
// incomplete. The pattern then keeps the line state it was created with.
PatternProperties* readPatternElement(const XmlNode* node, bool byStoredId, bool nestedByReference)
{
    PatternProperties* pattern = PropertyFactory::createPatternProperties();
    pattern->setPatternStyle(string2PatternStyle(styleElemAttr(node, "type").c_str()));
    pattern->setID(styleElemInt(node, "id"));
    pattern->setUnitType(string2UnitType(styleElemAttr(node, "UnitType").c_str()));
    pattern->setAngle(styleElemReal(node, "angle"));
    pattern->setDistance(styleElemAbs(node, "distance"));
    const XmlNode* stroke = styleElemChild(node, "stroke");
    if (!stroke)
        return pattern;
    const bool poolOn = styleElemPoolOn();
    // With the pool on and the flag set, the stroke counts as a reference and its other content is
    // ignored. An id of 2 means the third pool member by position, or the first member whose
    // getID() is 2 when byStoredId is true. If none is found, the line is left alone.
    if (poolOn && nestedByReference) {
        if (LineProperties* pooled = resolvePoolReference(Context_Vel_Underground::getPropertyPoolManager()->getLinePropertiesPool(),
                                                               styleElemInt(stroke, "id"), byStoredId))
            pattern->setLineProperties(pooled, true, true);
        return pattern;
    }
    // Null when the stroke lacks a child its type needs, for example the general element; the
    // pattern is still returned.
    LineProperties* line = readStrokeElement(stroke);
    // The last argument follows the pool setting, so an inline line is marked differently when the
    // pool is on.
    if (line)
        pattern->setLineProperties(line, true, poolOn);
    return pattern;
}

} // namespace StreamElements

using namespace StreamElements;

// Null covers several cases: null text, text that does not parse, another root element, or a
// missing child. Only the parse failure is logged.
LineProperties* GraphicsKitStream::loadLinePropertiesFromXML(const char* text)
{
    ParsedXml xml;
    const XmlNode* node = firstElementNamed(xml, text, "stroke", "loadLinePropertiesFromXML");
    return node ? readStrokeElement(node) : nullptr;
}

// A null line gives null, because empty text is not copied. Any other result is the caller's to
// release with freeString.
char* GraphicsKitStream::saveLinePropertiesToXML(LineProperties* line)
{
    return copyToNewString(saveLineProperties(line));
}

FillProperties* GraphicsKitStream::loadFillPropertiesFromXML(const char* text)
{
    ParsedXml xml;
    // The node lives inside the local xml object, so the fill has to be read completely before
    // this function returns.
    const XmlNode* node = firstElementNamed(xml, text, "fill", "loadFillPropertiesFromXML");
    return node ? readFillElement(node) : nullptr;
}

char* GraphicsKitStream::saveFillPropertiesToXML(FillProperties* fill)
{
    return copyToNewString(saveFillProperties(fill));
}

// The two flags are passed on unchanged and matter only when the pool is on. Text saved with
// nestedByReference should be loaded with it too, or the bare stroke is read as a full one and
// rejected for its missing general element.
PatternProperties* GraphicsKitStream::loadPatternPropertiesFromXML(const char* text, bool byStoredId,
                                                                   bool nestedByReference)
{
    ParsedXml xml;
    const XmlNode* node = firstElementNamed(xml, text, "pattern", "loadPatternPropertiesFromXML");
    return node ? readPatternElement(node, byStoredId, nestedByReference) : nullptr;
}

char* GraphicsKitStream::savePatternPropertiesToXML(PatternProperties* pattern, bool nestedByReference)
{
    return copyToNewString(savePatternProperties(pattern, nestedByReference));
}

// Matches the new[] in copyToNewString, so it takes only strings returned by this class's save and
// load functions. Null is accepted, since deleting it does nothing.
void GraphicsKitStream::freeString(char* text) { delete[] text; }

} // namespace GraphicsKit
} // namespace Vel
