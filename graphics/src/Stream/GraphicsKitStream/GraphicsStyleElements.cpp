// The shadow, label and style elements: composite styles whose line, fill,
// pattern and shadow parts are nested whole or named by pool reference.

#include "StreamXml.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Enums/EnumNames.h>
#include <GraphicsKit/Stream/GraphicsKitStream/GraphicsKitStream.h>
#include <GraphicsKit/Stream/ValueText.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>
#include <GraphicsKit/Values/CodePageText.h>

namespace Vel {
namespace GraphicsKit {
namespace StreamElements {

namespace {

PropertyPoolManage& gsElemPools() { return *Context_Vel_Underground::getPropertyPoolManager(); }
bool gsElemPoolOn() { return gsElemPools().getUsePool(); }
std::string gsElemAttr(const XmlNode* node, const char* name) { return getAttributeText(node, name); }
int gsElemInt(const XmlNode* node, const char* name) { return textToInt(gsElemAttr(node, name)); }
float gsElemFloat(const XmlNode* node, const char* name) { return textToFloat(gsElemAttr(node, name)); }
bool gsElemFlag(const XmlNode* node, const char* name) { return gsElemAttr(node, name) == "true"; }

std::string gsElemReference(const char* name, int position)
{
    return std::string("<") + name + xmlAttribute("id", intToText(position)) + "/>";
}

bool gsElemIsLabel(const GraphicsProperties* style)
{
    return style->getDrawProperty() == DrawProperty_Text || style->getDrawProperty() == DrawProperty_TextAdvance;
}

// A line or fill part: the pooled style a reference names, or a new one
// read from the complete element; null when neither gives one.
LineProperties* gsElemLinePart(const XmlNode* stroke, bool byReference, bool byStoredId)
{
    return byReference ? resolvePoolReference(gsElemPools().getLinePropertiesPool(), gsElemInt(stroke, "id"), byStoredId)
                       : readStrokeElement(stroke);
}

FillProperties* gsElemFillPart(const XmlNode* fill, bool byReference, bool byStoredId)
{
    return byReference ? resolvePoolReference(gsElemPools().getFillPropertiesPool(), gsElemInt(fill, "id"), byStoredId)
                       : readFillElement(fill);
}

// The parts named by the children stroke, fill and pattern, handed to the
// holder (taken over; interned with the pool switch on).
void gsElemReadBasicParts(const XmlNode* node, GraphicsProperties& holder, bool byStoredId, bool nestedByReference)
{
    const bool poolOn = gsElemPoolOn();
    const bool byReference = poolOn && nestedByReference;
    if (const XmlNode* stroke = node->first_node("stroke"))
        if (LineProperties* line = gsElemLinePart(stroke, byReference, byStoredId))
            holder.setLineProperties(line, true, poolOn);
    if (const XmlNode* fillNode = node->first_node("fill"))
        if (FillProperties* fill = gsElemFillPart(fillNode, byReference, byStoredId))
            holder.setFillProperties(fill, true, poolOn);
    if (const XmlNode* patternNode = node->first_node("pattern")) {
        PatternProperties* pattern = byReference
            ? resolvePoolReference(gsElemPools().getPatternPropertiesPool(), gsElemInt(patternNode, "id"), byStoredId)
            : readPatternElement(patternNode, false, false);
        if (pattern)
            holder.setPatternProperties(pattern, true, poolOn);
    }
}

// byReference: every part as a reference; leaveOutUnpooled: a reference at
// -1 is left out (the style element) instead of written (shadow, label).
std::string gsElemBasicParts(const GraphicsProperties& style, bool byReference, bool leaveOutUnpooled,
                             bool nestedByReference)
{
    std::string text;
    if (byReference) {
        const int positions[] = {getLinePropertiesIndex(style.getLineProperties()),
                                 getFillPropertiesIndex(style.getFillProperties()),
                                 getPatternPropertiesIndex(style.getPatternProperties())};
        const char* names[] = {"stroke", "fill", "pattern"};
        for (int i = 0; i < 3; ++i)
            if (!leaveOutUnpooled || positions[i] >= 0)
                text += gsElemReference(names[i], positions[i]);
        return text;
    }
    return saveLineProperties(style.getLineProperties()) + saveFillProperties(style.getFillProperties())
        + savePatternProperties(style.getPatternProperties(), nestedByReference);
}

ShadowProperties* gsElemReadShadow(const XmlNode* node, bool byStoredId, bool nestedByReference)
{
    ShadowProperties* shadow = PropertyFactory::createShadowProperties();
    shadow->setID(gsElemInt(node, "id"));
    shadow->setShadow(gsElemFlag(node, "shadow"));
    shadow->setUnitType(string2UnitType(gsElemAttr(node, "UnitType").c_str()));
    shadow->setOffsetX(textToReal(gsElemAttr(node, "offsetx")));
    shadow->setOffsetY(textToReal(gsElemAttr(node, "offsety")));
    gsElemReadBasicParts(node, *shadow, byStoredId, nestedByReference);
    return shadow;
}

void gsElemReadLabel(const XmlNode* node, LabelProperties& label, bool byStoredId, bool nestedByReference)
{
    label.setID(gsElemInt(node, "id"));
    const XmlNode* general = node->first_node("general");
    if (general) {
        label.setContent(gsElemAttr(general, "content").c_str());
        label.setUnitType(string2UnitType(gsElemAttr(general, "UnitType").c_str()));
        label.setStringEnCoding(string2StringEnCoding(gsElemAttr(general, "StringEnCoding").c_str()));
        label.setFontName(gsElemAttr(general, "name").c_str());
        label.setFontColor(Color(static_cast<int>(gsElemInt(general, "color"))));
        label.setFontSize(gsElemFloat(general, "size"));
        label.setLabelAlignment(string2LabelAlignment(gsElemAttr(general, "alignment").c_str()));
        label.setHollow(gsElemFlag(general, "hollow"));
        label.setOffsetX(gsElemFloat(general, "xoff"));
        label.setOffsetY(gsElemFloat(general, "yoff"));
        label.setAngle(gsElemFloat(general, "angle"));
        label.setHeightScale(gsElemFloat(general, "heightscale"));
        label.setWidthScale(gsElemFloat(general, "widthscale"));
        label.setShearX(gsElemFloat(general, "shearx"));
        label.setShearY(gsElemFloat(general, "sheary"));
    }
    if (label.getDrawProperty() != DrawProperty_TextAdvance)
        return;
    // Documents always hold general; without it the advance part is skipped.
    const XmlNode* advance = general ? general->next_sibling("advance") : nullptr;
    if (!advance)
        return;
    auto& advanced = static_cast<LabelAdvanceProperties&>(label);
    advanced.setFontFigure(string2FontFigure(gsElemAttr(advance, "figure").c_str()));
    advanced.setFontStyle(string2FontStyle(gsElemAttr(advance, "type").c_str()));
    advanced.setSpaceWidth(gsElemFloat(advance, "spacewidth"));
    advanced.setCharacterAngle(gsElemFloat(advance, "characterangle"));
    const bool poolOn = gsElemPoolOn();
    const bool byReference = poolOn && nestedByReference;
    if (const XmlNode* outline = advance->first_node("outline")) {
        advanced.setOutline(gsElemFlag(outline, "set"));
        if (const XmlNode* stroke = outline->first_node("stroke"))
            if (LineProperties* line = gsElemLinePart(stroke, byReference, byStoredId))
                advanced.setLineProperties(line, true, poolOn);
    }
    if (const XmlNode* backrect = advance->first_node("backrect")) {
        advanced.setBackRect(gsElemFlag(backrect, "set"));
        if (const XmlNode* fillNode = backrect->first_node("fill"))
            if (FillProperties* fill = gsElemFillPart(fillNode, byReference, byStoredId))
                advanced.setFillProperties(fill, true, poolOn);
    }
}

GraphicsProperties* gsElemCreateStyle(DrawProperty kind)
{
    switch (kind) {
    case DrawProperty_Shadow: return PropertyFactory::createShadowProperties();
    case DrawProperty_ShadowSelf: return PropertyFactory::createGraphicsShadowProperties();
    case DrawProperty_Text: return PropertyFactory::createLabelProperties();
    case DrawProperty_TextAdvance: return PropertyFactory::createLabelAdvanceProperties();
    default: return PropertyFactory::createGraphicsProperties();
    }
}

void gsElemDestroyNew(GraphicsProperties* style)
{
    PropertyFactory::destroyProperties(style, gsElemPoolOn());
}

GraphicsProperties* gsElemReadStyle(const XmlNode* node, bool asReference, bool byStoredId, bool nestedByReference)
{
    const bool poolOn = gsElemPoolOn();
    if (poolOn && asReference)
        return resolvePoolReference(gsElemPools().getGraphicsPropertiesPool(), gsElemInt(node, "id"), byStoredId);
    const DrawProperty kind = string2DrawProperty(gsElemAttr(node, "type").c_str());
    GraphicsProperties* style = gsElemCreateStyle(kind);
    style->setID(gsElemInt(node, "id"));
    gsElemReadBasicParts(node, *style, byStoredId, nestedByReference);
    if (kind == DrawProperty_ShadowSelf) {
        if (const XmlNode* shadowNode = node->first_node("shadow")) {
            ShadowProperties* shadow = poolOn && nestedByReference
                ? resolvePoolReference(gsElemPools().getShadowPropertiesPool(), gsElemInt(shadowNode, "id"), byStoredId)
                : gsElemReadShadow(shadowNode, false, false);
            if (shadow)
                static_cast<GraphicsShadowProperties*>(style)->setShadowProperties(shadow, true, poolOn);
        }
    }
    if (gsElemIsLabel(style)) {
        if (const XmlNode* labelNode = node->first_node("label")) {
            if (poolOn && nestedByReference) {
                GraphicsProperties* pooled = resolvePoolReference(gsElemPools().getGraphicsPropertiesPool(),
                                                                  gsElemInt(labelNode, "id"), byStoredId);
                if (pooled || byStoredId) {
                    gsElemDestroyNew(style);
                    return pooled;
                }
            } else {
                gsElemReadLabel(labelNode, *static_cast<LabelProperties*>(style), false, false);
            }
        }
    }
    return style;
}

} // namespace

std::string saveShadowProperties(const ShadowProperties* shadow, bool nestedByReference)
{
    if (!shadow)
        return std::string();
    return "<shadow" + xmlAttribute("id", intToText(getShadowPropertiesIndex(shadow)))
        + xmlAttribute("shadow", flagToText(shadow->getShadow()))
        + xmlAttribute("UnitType", unitType2String(shadow->getUnitType()))
        + xmlAttribute("offsetx", realToText(shadow->getOffsetX()))
        + xmlAttribute("offsety", realToText(shadow->getOffsetY())) + ">"
        + gsElemBasicParts(*shadow, gsElemPoolOn() && nestedByReference, false, nestedByReference) + "</shadow>";
}

std::string saveLabelProperties(const GraphicsProperties* style, bool nestedByReference)
{
    if (!style || !gsElemIsLabel(style))
        return std::string();
    const auto& label = static_cast<const LabelProperties&>(*style);
    const std::string font = label.getStringEnCoding() == StringCode_ASCII ? convertLocalStringToUtf8(label.getFontName())
                                                                          : std::string(label.getFontName());
    std::string text = "<label" + xmlAttribute("id", intToText(getGraphicsPropertiesIndex(style))) + ">";
    text += "<general" + xmlAttribute("content", label.getContent())
        + xmlAttribute("UnitType", unitType2String(label.getUnitType()))
        + xmlAttribute("StringEnCoding", stringEnCoding2String(StringCode_UTF8)) + xmlAttribute("name", font)
        + xmlAttribute("size", floatToText(label.getFontSize())) + xmlAttribute("color", colorToText(label.getFontColor()))
        + xmlAttribute("alignment", labelAlignment2String(label.getLabelAlignment()))
        + xmlAttribute("hollow", flagToText(label.getHollow())) + xmlAttribute("xoff", floatToText(label.getOffsetX()))
        + xmlAttribute("yoff", floatToText(label.getOffsetY())) + xmlAttribute("angle", floatToText(label.getAngle()))
        + xmlAttribute("heightscale", floatToText(label.getHeightScale()))
        + xmlAttribute("widthscale", floatToText(label.getWidthScale()))
        + xmlAttribute("shearx", floatToText(label.getShearX())) + xmlAttribute("sheary", floatToText(label.getShearY()))
        + "/>";
    if (style->getDrawProperty() == DrawProperty_TextAdvance) {
        const auto& advanced = static_cast<const LabelAdvanceProperties&>(label);
        const bool byReference = gsElemPoolOn() && nestedByReference;
        text += "<advance" + xmlAttribute("figure", fontFigure2String(advanced.getFontFigure()))
            + xmlAttribute("type", fontStyle2String(advanced.getFontStyle()))
            + xmlAttribute("spacewidth", floatToText(advanced.getSpaceWidth()))
            + xmlAttribute("characterangle", floatToText(advanced.getCharacterAngle())) + ">";
        text += "<outline" + xmlAttribute("set", flagToText(advanced.getOutline())) + ">"
            + (byReference ? gsElemReference("stroke", getLinePropertiesIndex(advanced.getLineProperties()))
                           : saveLineProperties(advanced.getLineProperties()))
            + "</outline>";
        text += "<backrect" + xmlAttribute("set", flagToText(advanced.getBackRect())) + ">"
            + (byReference ? gsElemReference("fill", getFillPropertiesIndex(advanced.getFillProperties()))
                           : saveFillProperties(advanced.getFillProperties()))
            + "</backrect>";
        text += "</advance>";
    }
    return text + "</label>";
}

std::string saveGraphicsProperties(const GraphicsProperties* style, bool asReference, bool nestedByReference)
{
    if (!style)
        return std::string();
    const bool byReference = gsElemPoolOn() && nestedByReference;
    const int position = getGraphicsPropertiesIndex(style);
    if (byReference && asReference)
        return gsElemReference("style", position);
    std::string text = "<style" + xmlAttribute("id", intToText(position))
        + xmlAttribute("type", drawProperty2String(style->getDrawProperty())) + ">"
        + gsElemBasicParts(*style, byReference, true, nestedByReference);
    if (style->getDrawProperty() == DrawProperty_ShadowSelf) {
        const ShadowProperties* shadow = static_cast<const GraphicsShadowProperties*>(style)->getShadowProperties();
        if (byReference) {
            if (getShadowPropertiesIndex(shadow) >= 0)
                text += gsElemReference("shadow", getShadowPropertiesIndex(shadow));
        } else {
            text += saveShadowProperties(shadow, nestedByReference);
        }
    }
    if (gsElemIsLabel(style)) {
        if (byReference) {
            if (position >= 0)
                text += gsElemReference("label", position);
        } else {
            text += saveLabelProperties(style, nestedByReference);
        }
    }
    return text + "</style>";
}

} // namespace StreamElements

using namespace StreamElements;

ShadowProperties* GraphicsKitStream::loadShadowPropertiesFromXML(const char* text, bool byStoredId,
                                                                 bool nestedByReference)
{
    ParsedXml xml;
    const XmlNode* node = firstElementNamed(xml, text, "shadow", "loadShadowPropertiesFromXML");
    return node ? gsElemReadShadow(node, byStoredId, nestedByReference) : nullptr;
}

char* GraphicsKitStream::saveShadowPropertiesToXML(ShadowProperties* shadow, bool nestedByReference)
{
    return copyToNewString(saveShadowProperties(shadow, nestedByReference));
}

GraphicsProperties* GraphicsKitStream::loadLabelPropertiesFromXML(const char* text, GraphicsProperties* target,
                                                                  bool byStoredId, bool nestedByReference)
{
    ParsedXml xml;
    const XmlNode* node = firstElementNamed(xml, text, "label", "loadLabelPropertiesFromXML");
    if (!node)
        return nullptr;
    if (target) {
        if (!gsElemIsLabel(target))
            return nullptr;
        gsElemReadLabel(node, *static_cast<LabelProperties*>(target), byStoredId, nestedByReference);
        return target;
    }
    LabelProperties* label = node->first_node("advance") ? PropertyFactory::createLabelAdvanceProperties()
                                                         : PropertyFactory::createLabelProperties();
    gsElemReadLabel(node, *label, byStoredId, nestedByReference);
    return label;
}

char* GraphicsKitStream::saveLabelPropertiesToXML(LabelProperties* label, bool nestedByReference)
{
    return copyToNewString(saveLabelProperties(label, nestedByReference));
}

GraphicsProperties* GraphicsKitStream::loadGraphicsPropertiesFromXML(const char* text, bool asReference,
                                                                     bool byStoredId, bool nestedByReference)
{
    ParsedXml xml;
    const XmlNode* node = firstElementNamed(xml, text, "style", "loadGraphicsPropertiesFromXML");
    return node ? gsElemReadStyle(node, asReference, byStoredId, nestedByReference) : nullptr;
}

char* GraphicsKitStream::saveGraphicsPropertiesToXML(GraphicsProperties* style, bool asReference,
                                                     bool nestedByReference)
{
    return copyToNewString(saveGraphicsProperties(style, asReference, nestedByReference));
}

} // namespace GraphicsKit
} // namespace Vel
