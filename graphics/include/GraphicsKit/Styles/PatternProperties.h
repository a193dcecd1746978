#ifndef VEL_GRAPHICSKIT_STYLES_PATTERNPROPERTIES_H
#define VEL_GRAPHICSKIT_STYLES_PATTERNPROPERTIES_H

#include <GraphicsKit/Enums/DrawEnums.h>

namespace Vel {
namespace GraphicsKit {

class LineProperties;
class PropertyFactory;

// A hatch of points, parallel lines or a grid, stroked with its own line
// style over the fill. The line is the pattern's own, or a pooled one when
// it was set with the pool flag while the pool switch was on.
class PatternProperties {
public:
    // Copies every field; the source's line is cloned and, with usePool
    // while the switch is on, interned in the line pool.
    PatternProperties(const PatternProperties& other, bool usePool = true);
    PatternProperties& operator=(const PatternProperties& other) = delete;
    // Style, angle, distance and the line by value; never unit or id.
    virtual bool equal(PatternProperties* other);
    virtual bool equal(const PatternProperties* other) const;
    // Releases the line only while the pool switch is off.
    virtual ~PatternProperties();

    PatternProperties* clone(bool usePool) const;

    PatternStyle getPatternStyle() const { return m_patternStyle; }
    void setPatternStyle(PatternStyle style) { m_patternStyle = style; }
    double getAngle() const { return m_angle; }
    void setAngle(double angle) { m_angle = angle; }
    double getDistance() const { return m_distance; }
    void setDistance(double distance) { m_distance = distance; }
    UnitType getUnitType() const { return m_unitType; }
    void setUnitType(UnitType unitType) { m_unitType = unitType; }
    LineProperties* getLineProperties() const { return m_lineProperties; }
    // Pool switch off or usePool false: the current line is released and the
    // given one (adopt) or its clone kept. Otherwise the current line is the
    // pool's and stays; the given one or its clone is interned and the
    // pooled equal kept (an adopted object may have been released then).
    void setLineProperties(LineProperties* line, bool adopt, bool usePool);
    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }

protected:
    friend class PropertyFactory;
    PatternProperties() = default;
    PatternProperties(LineProperties* line, bool adopt, bool usePool);

private:
    PatternStyle m_patternStyle = PatternStyle_Line;
    double m_angle = 0.0;
    double m_distance = 0.0;
    UnitType m_unitType = UintType_Millimeter;
    LineProperties* m_lineProperties = nullptr;
    int m_id = -1;
};

bool operator==(const PatternProperties& a, const PatternProperties& b);

} // namespace GraphicsKit
} // namespace Vel

#endif
