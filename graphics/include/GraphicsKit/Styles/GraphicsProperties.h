#ifndef VEL_GRAPHICSKIT_STYLES_GRAPHICSPROPERTIES_H
#define VEL_GRAPHICSKIT_STYLES_GRAPHICSPROPERTIES_H

#include <GraphicsKit/Color.h>
#include <GraphicsKit/Enums/DrawEnums.h>

#include <string>

namespace Vel {
namespace GraphicsKit {

class FillProperties;
class LineProperties;
class PatternProperties;
class PropertyFactory;

// The style of a drawing object: a line, a fill and a pattern, and a kind
// naming the class (shadow, shadow with the object's own style, label,
// advanced label). A sub-property set with the pool flag while the pool
// switch is on belongs to its pool; any other belongs to the holder.
// Destructors release sub-properties only while the switch is off; a holder
// of its own sub-properties under the switch goes through
// PropertyFactory::destroyProperties with the flag false.
class GraphicsProperties {
public:
    // Kind and id copied; each sub-property cloned and, with usePool while
    // the switch is on, replaced by its pooled equal.
    GraphicsProperties(const GraphicsProperties& other, bool usePool = true);
    GraphicsProperties& operator=(const GraphicsProperties& other) = delete;
    virtual GraphicsProperties* clone(bool usePool) const;
    // Kind, then line, fill and pattern by value, then the class's own
    // fields; never the id.
    virtual bool equal(GraphicsProperties* other);
    virtual bool equal(const GraphicsProperties* other) const;
    virtual ~GraphicsProperties();

    DrawProperty getDrawProperty() const { return m_drawProperty; }
    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }

    LineProperties* getLineProperties() const { return m_lineProperties; }
    FillProperties* getFillProperties() const { return m_fillProperties; }
    PatternProperties* getPatternProperties() const { return m_patternProperties; }
    // Switch off or usePool false: the current value is released and the
    // given object (adopt) or its clone kept. Otherwise the current value is
    // the pool's and stays; the given object or its clone is interned and
    // the pooled equal kept (an adopted object may have been released then).
    void setLineProperties(LineProperties* line, bool adopt, bool usePool);
    void setFillProperties(FillProperties* fill, bool adopt, bool usePool);
    void setPatternProperties(PatternProperties* pattern, bool adopt, bool usePool);

protected:
    friend class PropertyFactory;
    explicit GraphicsProperties(DrawProperty drawProperty = DrawProperty_Self) : m_drawProperty(drawProperty) {}
    // The graphics part of equal after the identity test: kind and the three
    // sub-properties.
    bool sameGraphicsPart(const GraphicsProperties& other) const;
    // What a copy that fails part-way gives back: the sub-properties it owns.
    void releaseOwnedAfterFailedCopy(bool usePool);

private:
    friend bool operator==(const GraphicsProperties& a, const GraphicsProperties& b);

    LineProperties* m_lineProperties = nullptr;
    FillProperties* m_fillProperties = nullptr;
    PatternProperties* m_patternProperties = nullptr;
    DrawProperty m_drawProperty;
    int m_id = -1;
};

// How a shadow is painted (its line, fill and pattern) and where.
class ShadowProperties : public GraphicsProperties {
public:
    ShadowProperties(const ShadowProperties& other, bool usePool = true);
    GraphicsProperties* clone(bool usePool) const override;
    bool equal(GraphicsProperties* other) override;
    // The unit is not compared.
    bool equal(const GraphicsProperties* other) const override;
    ~ShadowProperties() override = default;

    bool getShadow() const { return m_shadow; }
    void setShadow(bool shadow) { m_shadow = shadow; }
    double getOffsetX() const { return m_offsetX; }
    void setOffsetX(double offset) { m_offsetX = offset; }
    double getOffsetY() const { return m_offsetY; }
    void setOffsetY(double offset) { m_offsetY = offset; }
    UnitType getUnitType() const { return m_unitType; }
    void setUnitType(UnitType unitType) { m_unitType = unitType; }

protected:
    friend class PropertyFactory;
    ShadowProperties() : GraphicsProperties(DrawProperty_Shadow) {}

private:
    bool m_shadow = false;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    UnitType m_unitType = UintType_Millimeter;
};

// The object's own style together with a shadow, owned or pooled as the
// other sub-properties are.
class GraphicsShadowProperties : public GraphicsProperties {
public:
    GraphicsShadowProperties(const GraphicsShadowProperties& other, bool usePool = true);
    GraphicsProperties* clone(bool usePool) const override;
    bool equal(GraphicsProperties* other) override;
    bool equal(const GraphicsProperties* other) const override;
    ~GraphicsShadowProperties() override;

    ShadowProperties* getShadowProperties() const { return m_shadowProperties; }
    // As the other sub-property setters, with the shadow pool.
    void setShadowProperties(ShadowProperties* shadow, bool adopt, bool usePool);

protected:
    friend class PropertyFactory;
    GraphicsShadowProperties() : GraphicsProperties(DrawProperty_ShadowSelf) {}

private:
    ShadowProperties* m_shadowProperties = nullptr;
};

// Label text and its typography. The content takes no part in equality.
class LabelProperties : public GraphicsProperties {
public:
    LabelProperties(const LabelProperties& other, bool usePool = true);
    GraphicsProperties* clone(bool usePool) const override;
    bool equal(GraphicsProperties* other) override;
    bool equal(const GraphicsProperties* other) const override;
    ~LabelProperties() override = default;

    UnitType getUnitType() const { return m_unitType; }
    void setUnitType(UnitType unitType) { m_unitType = unitType; }
    StringEnCoding getStringEnCoding() const { return m_stringEncoding; }
    void setStringEnCoding(StringEnCoding encoding) { m_stringEncoding = encoding; }
    // Valid until the next change.
    const char* getContent() const { return m_content.c_str(); }
    // A copy of the text; null is not taken.
    void setContent(const char* content);
    bool getHollow() const { return m_hollow; }
    void setHollow(bool hollow) { m_hollow = hollow; }
    float getFontSize() const { return m_fontSize; }
    void setFontSize(float size) { m_fontSize = size; }
    const Color& getFontColor() const { return m_fontColor; }
    void setFontColor(const Color& color) { m_fontColor = color; }
    const char* getFontName() const { return m_fontName.c_str(); }
    void setFontName(const char* name);
    LabelAlignment getLabelAlignment() const { return m_labelAlignment; }
    void setLabelAlignment(LabelAlignment alignment) { m_labelAlignment = alignment; }
    float getOffsetX() const { return m_offsetX; }
    void setOffsetX(float offset) { m_offsetX = offset; }
    float getOffsetY() const { return m_offsetY; }
    void setOffsetY(float offset) { m_offsetY = offset; }
    float getAngle() const { return m_angle; }
    void setAngle(float angle) { m_angle = angle; }
    float getHeightScale() const { return m_heightScale; }
    void setHeightScale(float scale) { m_heightScale = scale; }
    float getWidthScale() const { return m_widthScale; }
    void setWidthScale(float scale) { m_widthScale = scale; }
    float getShearX() const { return m_shearX; }
    void setShearX(float shear) { m_shearX = shear; }
    float getShearY() const { return m_shearY; }
    void setShearY(float shear) { m_shearY = shear; }

    // The label fields of equal (font name case-sensitive), content aside.
    bool sameLabelFields(const LabelProperties& other) const;

protected:
    friend class PropertyFactory;
    explicit LabelProperties(DrawProperty drawProperty = DrawProperty_Text) : GraphicsProperties(drawProperty) {}

private:
    UnitType m_unitType = UintType_Millimeter;
    StringEnCoding m_stringEncoding = StringCode_UTF8;
    std::string m_content;
    bool m_hollow = false;
    float m_fontSize = 9.0f;
    Color m_fontColor;
    std::string m_fontName;
    LabelAlignment m_labelAlignment = LabelAlignment_UpRight;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_angle = 0.0f;
    float m_heightScale = 1.0f;
    float m_widthScale = 1.0f;
    float m_shearX = 0.0f;
    float m_shearY = 0.0f;
};

class LabelAdvanceProperties : public LabelProperties {
public:
    LabelAdvanceProperties(const LabelAdvanceProperties& other, bool usePool = true);
    GraphicsProperties* clone(bool usePool) const override;
    bool equal(GraphicsProperties* other) override;
    bool equal(const GraphicsProperties* other) const override;
    ~LabelAdvanceProperties() override = default;

    bool getOutline() const { return m_outline; }
    void setOutline(bool outline) { m_outline = outline; }
    bool getBackRect() const { return m_backRect; }
    void setBackRect(bool backRect) { m_backRect = backRect; }
    FontFigure getFontFigure() const { return m_fontFigure; }
    void setFontFigure(FontFigure figure) { m_fontFigure = figure; }
    FontStyle getFontStyle() const { return m_fontStyle; }
    void setFontStyle(FontStyle style) { m_fontStyle = style; }
    float getSpaceWidth() const { return m_spaceWidth; }
    void setSpaceWidth(float width) { m_spaceWidth = width; }
    float getCharacterAngle() const { return m_characterAngle; }
    void setCharacterAngle(float angle) { m_characterAngle = angle; }

    bool sameAdvanceFields(const LabelAdvanceProperties& other) const;

protected:
    friend class PropertyFactory;
    LabelAdvanceProperties() : LabelProperties(DrawProperty_TextAdvance) {}

private:
    bool m_outline = false;
    bool m_backRect = false;
    FontFigure m_fontFigure = FontFigure_Regular;
    FontStyle m_fontStyle = FontStyle_Regular;
    float m_spaceWidth = 0.0f;
    float m_characterAngle = 0.0f;
};

bool operator==(const GraphicsProperties& a, const GraphicsProperties& b);
bool operator==(const ShadowProperties& a, const ShadowProperties& b);
bool operator==(const GraphicsShadowProperties& a, const GraphicsShadowProperties& b);
bool operator==(const LabelProperties& a, const LabelProperties& b);
bool operator==(const LabelAdvanceProperties& a, const LabelAdvanceProperties& b);

} // namespace GraphicsKit
} // namespace Vel

#endif
