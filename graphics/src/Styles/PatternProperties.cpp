#include <GraphicsKit/Styles/PatternProperties.h>

#include "StylePools.h"

#include <GraphicsKit/Styles/LineProperties.h>

#include <memory>

namespace Vel {
namespace GraphicsKit {

PatternProperties::PatternProperties(LineProperties* line, bool adopt, bool usePool)
{
    setLineProperties(line, adopt, usePool);
}

PatternProperties::PatternProperties(const PatternProperties& other, bool usePool)
    : m_patternStyle(other.m_patternStyle), m_angle(other.m_angle), m_distance(other.m_distance),
      m_unitType(other.m_unitType), m_id(other.m_id)
{
    if (!other.m_lineProperties)
        return;
    LineProperties* line = other.m_lineProperties->clone();
    m_lineProperties = stylePoolApplies(usePool) ? stylePools().getLinePropertiesPool()->add(line) : line;
}

PatternProperties::~PatternProperties()
{
    if (!stylePoolIsOn())
        delete m_lineProperties;
}

PatternProperties* PatternProperties::clone(bool usePool) const { return new PatternProperties(*this, usePool); }

void PatternProperties::setLineProperties(LineProperties* line, bool adopt, bool usePool)
{
    std::unique_ptr<LineProperties> made(line && !adopt ? line->clone() : nullptr);
    LineProperties* given = made ? made.get() : line;
    if (!stylePoolApplies(usePool)) {
        made.release();
        if (m_lineProperties != given)
            delete m_lineProperties;
        m_lineProperties = given;
        return;
    }
    made.release();
    m_lineProperties = given ? stylePools().getLinePropertiesPool()->add(given) : nullptr;
}

bool PatternProperties::equal(PatternProperties* other)
{
    return static_cast<const PatternProperties*>(this)->equal(other);
}

bool PatternProperties::equal(const PatternProperties* other) const
{
    if (!other)
        return false;
    return other == this || *this == *other;
}

bool operator==(const PatternProperties& a, const PatternProperties& b)
{
    if (a.getPatternStyle() != b.getPatternStyle() || a.getAngle() != b.getAngle()
        || a.getDistance() != b.getDistance())
        return false;
    const LineProperties* line = a.getLineProperties();
    return line ? line->equal(static_cast<const LineProperties*>(b.getLineProperties()))
                : b.getLineProperties() == nullptr;
}

} // namespace GraphicsKit
} // namespace Vel
