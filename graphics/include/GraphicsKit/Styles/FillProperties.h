#ifndef VEL_GRAPHICSKIT_STYLES_FILLPROPERTIES_H
#define VEL_GRAPHICSKIT_STYLES_FILLPROPERTIES_H

#include <GraphicsKit/Color.h>
#include <GraphicsKit/Enums/DrawEnums.h>
#include <GraphicsKit/Values/Location.h>

#include <string>

namespace Vel {
namespace GraphicsKit {

class PropertyFactory;

// How the inside of a closed drawing object is painted. The fill kind
// names the class; a plain FillProperties carries a kind but none of its
// fields. Objects are made and released through PropertyFactory.
class FillProperties {
public:
    FillProperties(const FillProperties& other) = default;
    FillProperties& operator=(const FillProperties& other) = default;
    virtual FillProperties* clone() const;
    // Every compared field exactly, never the id; a derived class matches
    // only an object of its own class.
    virtual bool equal(FillProperties* other);
    virtual bool equal(const FillProperties* other) const;
    virtual ~FillProperties() = default;

    bool getFill() const { return m_fill; }
    void setFill(bool fill) { m_fill = fill; }
    FillStyle getFillStyle() const { return m_fillStyle; }
    UnitType getUnitType() const { return m_unitType; }
    void setUnitType(UnitType unitType) { m_unitType = unitType; }
    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }

protected:
    friend class PropertyFactory;
    explicit FillProperties(FillStyle fillStyle) : m_fillStyle(fillStyle) {}
    // The opening of every equal: null, identity, kind, then the common fields.
    enum class Opening { Unequal, Equal, Compare };
    Opening open(const FillProperties* other) const;

private:
    bool m_fill = true;
    FillStyle m_fillStyle;
    UnitType m_unitType = UintType_Millimeter;
    int m_id = -1;
};

class SolidFillProperties : public FillProperties {
public:
    SolidFillProperties(const SolidFillProperties& other) = default;
    SolidFillProperties& operator=(const SolidFillProperties& other) = default;
    FillProperties* clone() const override;
    bool equal(FillProperties* other) override;
    bool equal(const FillProperties* other) const override;
    ~SolidFillProperties() override = default;

    const Color& getColor() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }

protected:
    friend class PropertyFactory;
    SolidFillProperties() : SolidFillProperties(FillStyle_Soild) {}
    explicit SolidFillProperties(FillStyle fillStyle) : FillProperties(fillStyle) {}

private:
    Color m_color = Color(255, 255, 255, 255);
};

// A linear gradient. The middle colours and their stop positions are owned
// arrays; the class knows how many entries each holds, so copies and
// comparisons never read past them whatever count a caller stores.
class GradientFillProperties : public FillProperties {
public:
    GradientFillProperties(const GradientFillProperties& other);
    GradientFillProperties& operator=(const GradientFillProperties& other);
    FillProperties* clone() const override;
    bool equal(FillProperties* other) override;
    bool equal(const FillProperties* other) const override;
    ~GradientFillProperties() override;

    const Color& getStartColor() const { return m_startColor; }
    void setStartColor(const Color& color) { m_startColor = color; }
    const Color& getEndColor() const { return m_endColor; }
    void setEndColor(const Color& color) { m_endColor = color; }
    Location getStartPoint() const { return m_startPoint; }
    void setStartPoint(Location point) { m_startPoint = point; }
    Location getEndPoint() const { return m_endPoint; }
    void setEndPoint(Location point) { m_endPoint = point; }
    Color* getMidColors() const { return m_midColors; }
    // adopt: keeps the array itself (of at least the current count entries);
    // otherwise copies the current count. The count is not changed.
    void setMidColors(Color* colors, bool adopt);
    double* getMidPercents() const { return m_midPercents; }
    void setMidPercents(double* percents, bool adopt);
    int getMidColorCount() const { return m_midColorCount; }
    // A count beyond the entries held grows both arrays (new colours opaque
    // black, new stops 0); a negative count stands for no entries.
    void setMidColorCount(int count);
    bool getUseDefault() const { return m_useDefault; }
    void setUseDefault(bool useDefault) { m_useDefault = useDefault; }

    // The entries that copies and comparisons read of each array.
    int heldMidColors() const;
    int heldMidPercents() const;
    // The gradient fields and the common ones, whatever the class of either.
    bool sameGradient(const GradientFillProperties& other) const;

protected:
    friend class PropertyFactory;
    GradientFillProperties() : GradientFillProperties(FillStyle_LinerGradual) {}
    explicit GradientFillProperties(FillStyle fillStyle) : FillProperties(fillStyle) {}

private:
    void copyMiddleFrom(const GradientFillProperties& other);
    void releaseMiddle();

    Color m_startColor = Color(255, 255, 255, 255);
    Color m_endColor;
    Location m_startPoint;
    Location m_endPoint;
    Color* m_midColors = nullptr;
    double* m_midPercents = nullptr;
    int m_midColorCount = 0;
    bool m_useDefault = true;
    int m_midColorsHeld = 0;
    int m_midPercentsHeld = 0;
};

class RadialFillProperties : public GradientFillProperties {
public:
    RadialFillProperties(const RadialFillProperties& other) = default;
    RadialFillProperties& operator=(const RadialFillProperties& other) = default;
    FillProperties* clone() const override;
    bool equal(FillProperties* other) override;
    bool equal(const FillProperties* other) const override;
    ~RadialFillProperties() override = default;

    double getStartRadias() const { return m_startRadias; }
    void setStartRadias(double radius) { m_startRadias = radius; }
    double getEndRadias() const { return m_endRadias; }
    void setEndRadias(double radius) { m_endRadias = radius; }

protected:
    friend class PropertyFactory;
    RadialFillProperties() : GradientFillProperties(FillStyle_RadiaGradual) {}

private:
    double m_startRadias = 0.0;
    double m_endRadias = 0.0;
};

// A repeated image.
class TextureFillProperties : public FillProperties {
public:
    TextureFillProperties(const TextureFillProperties& other) = default;
    TextureFillProperties& operator=(const TextureFillProperties& other) = default;
    FillProperties* clone() const override;
    bool equal(FillProperties* other) override;
    bool equal(const FillProperties* other) const override;
    ~TextureFillProperties() override = default;

    StringEnCoding getStringEnCoding() const { return m_stringEncoding; }
    void setStringEnCoding(StringEnCoding encoding) { m_stringEncoding = encoding; }
    // Valid until the next change.
    const char* getImage() const { return m_image.c_str(); }
    // A copy of the text; null is not taken.
    void setImage(const char* image);
    bool getRepeat() const { return m_repeat; }
    void setRepeat(bool repeat) { m_repeat = repeat; }
    double getRepeatWidth() const { return m_repeatWidth; }
    void setRepeatWidth(double width) { m_repeatWidth = width; }
    double getRepeatHeight() const { return m_repeatHeight; }
    void setRepeatHeight(double height) { m_repeatHeight = height; }
    double getAngle() const { return m_angle; }
    void setAngle(double angle) { m_angle = angle; }

protected:
    friend class PropertyFactory;
    TextureFillProperties() : FillProperties(FillStyle_Texture) {}

private:
    StringEnCoding m_stringEncoding = StringCode_ASCII;
    std::string m_image;
    bool m_repeat = true;
    double m_repeatWidth = 1.0;
    double m_repeatHeight = 1.0;
    double m_angle = 0.0;
};

bool operator==(const FillProperties& a, const FillProperties& b);
bool operator==(const SolidFillProperties& a, const SolidFillProperties& b);
bool operator==(const GradientFillProperties& a, const GradientFillProperties& b);
bool operator==(const RadialFillProperties& a, const RadialFillProperties& b);
bool operator==(const TextureFillProperties& a, const TextureFillProperties& b);

} // namespace GraphicsKit
} // namespace Vel

#endif
