#ifndef VEL_GRAPHICSKIT_STYLES_LINEPROPERTIES_H
#define VEL_GRAPHICSKIT_STYLES_LINEPROPERTIES_H

#include <GraphicsKit/Color.h>
#include <GraphicsKit/Enums/DrawEnums.h>

#include <type_traits>

namespace Vel {
namespace GraphicsKit {

class PropertyFactory;

// How an outline, a hatch line or a connector is stroked. The line style
// stored in every object names its class; sizes are in the style's unit.
// Objects are made and released through PropertyFactory.
class LineProperties {
public:
    LineProperties(const LineProperties& other) = default;
    LineProperties& operator=(const LineProperties& other) = default;
    virtual LineProperties* clone() const;
    // Every compared field exactly, never the id.
    virtual bool equal(LineProperties* other);
    virtual bool equal(const LineProperties* other) const;
    virtual ~LineProperties() = default;

    LineStyle getLineStyle() const { return m_lineStyle; }
    double getWidth() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    const Color& getColor() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }
    LineJoin getLineJoin() const { return m_lineJoin; }
    void setLineJoin(LineJoin lineJoin) { m_lineJoin = lineJoin; }
    UnitType getUnitType() const { return m_unitType; }
    void setUnitType(UnitType unitType) { m_unitType = unitType; }
    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }

protected:
    friend class PropertyFactory;
    LineProperties() : LineProperties(LineStyle_Solid) {}
    explicit LineProperties(LineStyle lineStyle) : m_lineStyle(lineStyle) {}

private:
    LineStyle m_lineStyle;
    double m_width = 1.0;
    Color m_color = Color(255, 255, 0, 0);
    LineJoin m_lineJoin = LineJoin_Round;
    UnitType m_unitType = UintType_Millimeter;
    int m_id = -1;
};

// A dashed line: on, off, on, ... lengths in the style's unit. The pattern
// is an owned array; the class knows how many values it holds, so copies
// and comparisons never read past them whatever count a caller stores.
class DashLineProperties : public LineProperties {
public:
    DashLineProperties(const DashLineProperties& other);
    DashLineProperties& operator=(const DashLineProperties& other);
    LineProperties* clone() const override;
    bool equal(LineProperties* other) override;
    bool equal(const LineProperties* other) const override;
    ~DashLineProperties() override;

    double getDashOffset() const { return m_dashOffset; }
    void setDashOffset(double dashOffset) { m_dashOffset = dashOffset; }
    int getDashPatternLength() const { return m_dashPatternLength; }
    // By value: the count changes only through setDashPatternLength, which
    // keeps the array at least that long.
    int getDashPatternLength() { return m_dashPatternLength; }
    // A count beyond the values held grows the array with zeros; a negative
    // count stands for no values.
    void setDashPatternLength(int length);
    double* getDashPattern() const { return m_dashPattern; }
    // adopt: keeps the array itself (of at least the current count values);
    // otherwise copies the current count of values. The count is not changed.
    void setDashPattern(double* values, bool adopt);

    // The values that copies and comparisons read: the count, never more
    // than the array holds, 0 for a negative count.
    int heldDashValues() const;

protected:
    friend class PropertyFactory;
    DashLineProperties() : LineProperties(LineStyle_Dash) {}

private:
    void copyDashFrom(const DashLineProperties& other);
    void releaseDashPattern();

    double m_dashOffset = 0.0;
    int m_dashPatternLength = 0;
    double* m_dashPattern = nullptr;
    int m_dashPatternHeld = 0;
};

// A solid line with arrow caps at its ends.
class LineCapProperties : public LineProperties {
public:
    LineCapProperties(const LineCapProperties& other) = default;
    LineCapProperties& operator=(const LineCapProperties& other) = default;
    LineProperties* clone() const override;
    bool equal(LineProperties* other) override;
    bool equal(const LineProperties* other) const override;
    ~LineCapProperties() override = default;

    LineCap getLineCap() const { return m_lineCap; }
    void setLineCap(LineCap lineCap) { m_lineCap = lineCap; }
    CustomLineCap getCustomLineCapStart() const { return m_customLineCapStart; }
    void setCustomLineCapStart(CustomLineCap cap) { m_customLineCapStart = cap; }
    CustomLineCap getCustomLineCapEnd() const { return m_customLineCapEnd; }
    void setCustomLineCapEnd(CustomLineCap cap) { m_customLineCapEnd = cap; }
    double getArrowWidth() const { return m_arrowWidth; }
    void setArrowWidth(double width) { m_arrowWidth = width; }
    double getArrowHeight() const { return m_arrowHeight; }
    void setArrowHeight(double height) { m_arrowHeight = height; }
    bool getArrowRotate() const { return m_arrowRotate; }
    void setArrowRotate(bool rotate) { m_arrowRotate = rotate; }
    bool getFlipStart() const { return m_flipStart; }
    void setFlipStart(bool flip) { m_flipStart = flip; }
    bool getFlipEnd() const { return m_flipEnd; }
    void setFlipEnd(bool flip) { m_flipEnd = flip; }
    const Color& getArrowColor() const { return m_arrowColor; }
    void setArrowColor(const Color& color) { m_arrowColor = color; }

protected:
    friend class PropertyFactory;
    LineCapProperties() : LineCapProperties(LineStyle_SolidCap) {}
    explicit LineCapProperties(LineStyle lineStyle) : LineProperties(lineStyle) {}

private:
    LineCap m_lineCap = LineCap_Flat;
    CustomLineCap m_customLineCapStart = CustomLineCap_None;
    CustomLineCap m_customLineCapEnd = CustomLineCap_None;
    double m_arrowWidth = 8.0;
    double m_arrowHeight = 8.0;
    bool m_arrowRotate = true;
    bool m_flipStart = false;
    bool m_flipEnd = false;
    Color m_arrowColor;
};

// A dashed line with arrow caps. The two bases are not virtual: the object
// holds a dash part (kind 1) and a complete cap part (kind 3). As a
// LineProperties pointer it always travels as its cap part; clone, equal
// and deletion through either part act on the whole object.
class DashLineCapProperties : public DashLineProperties, public LineCapProperties {
public:
    DashLineCapProperties(const DashLineCapProperties& other) = default;
    DashLineCapProperties& operator=(const DashLineCapProperties& other) = default;
    // The copy's cap part.
    LineProperties* clone() const override;
    bool equal(LineProperties* other) override;
    bool equal(const LineProperties* other) const override;
    ~DashLineCapProperties() override = default;

    DashLineProperties* dashPart() { return this; }
    const DashLineProperties* dashPart() const { return this; }
    LineCapProperties* capPart() { return this; }
    const LineCapProperties* capPart() const { return this; }
    // The form the object travels in.
    LineProperties* asLineProperties() { return static_cast<LineCapProperties*>(this); }
    const LineProperties* asLineProperties() const { return static_cast<const LineCapProperties*>(this); }

protected:
    friend class PropertyFactory;
    DashLineCapProperties() : DashLineProperties(), LineCapProperties(LineStyle_DashCap) {}
};

// Later code reaches the dash part at the object's own address and the cap
// part behind it.
static_assert(std::is_base_of<DashLineProperties, DashLineCapProperties>::value
                  && std::is_base_of<LineCapProperties, DashLineCapProperties>::value
                  && !std::is_convertible<DashLineCapProperties*, LineProperties*>::value,
              "a dash line with caps holds two line parts, reached through its dash or its cap base");

bool operator==(const LineProperties& a, const LineProperties& b);
bool operator==(const LineCapProperties& a, const LineCapProperties& b);
bool operator==(const DashLineProperties& a, const DashLineProperties& b);
bool operator==(const DashLineCapProperties& a, const DashLineCapProperties& b);

} // namespace GraphicsKit
} // namespace Vel

#endif
