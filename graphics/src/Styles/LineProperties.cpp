/*
 * Copies, stores and compares plain, dashed, capped and dash-capped line styles. Comparison starts
 * with null, identity and the line style value, then checks the class and compares fields through
 * helpers that the == operators use too. The dash pattern is an owned array with two sizes, the
 * stated length and the number of values held, and heldDashValues() tells how many may be read.
 * Since setDashPattern() sizes its array by the stated length, setDashPatternLength() has to come
 * first.
 */
#include <GraphicsKit/Styles/LineProperties.h>

#include <algorithm>
#include <cstring>

namespace Vel {
namespace GraphicsKit {

namespace {

bool lineStyleSameLineFields(const LineProperties& a, const LineProperties& b)
{
    return a.getLineStyle() == b.getLineStyle() && a.getWidth() == b.getWidth() && a.getColor() == b.getColor()
        && a.getLineJoin() == b.getLineJoin() && a.getUnitType() == b.getUnitType();
}

// Dash values compare by their bytes: equal NaN patterns match and 0.0
// differs from -0.0, as documents written from either read back.
bool lineStyleSameDashFields(const DashLineProperties& a, const DashLineProperties& b)
{
    if (!lineStyleSameLineFields(a, b) || a.getDashOffset() != b.getDashOffset()
        || a.getDashPatternLength() != b.getDashPatternLength())
        return false;
    // Equal lengths don't prove equal arrays: with length 3 on both sides, one may have no pattern
    // and so report 0.
    const int held = a.heldDashValues();
    if (held != b.heldDashValues())
        return false;
    // With nothing held the pointers may be null, which memcmp must not get even for zero bytes.
    return held == 0 || std::memcmp(a.getDashPattern(), b.getDashPattern(), sizeof(double) * held) == 0;
}

bool lineStyleSameCapFields(const LineCapProperties& a, const LineCapProperties& b)
{
    return lineStyleSameLineFields(a, b) && a.getLineCap() == b.getLineCap()
        && a.getCustomLineCapStart() == b.getCustomLineCapStart()
        && a.getCustomLineCapEnd() == b.getCustomLineCapEnd() && a.getArrowWidth() == b.getArrowWidth()
        && a.getArrowHeight() == b.getArrowHeight() && a.getArrowRotate() == b.getArrowRotate()
        && a.getFlipStart() == b.getFlipStart() && a.getFlipEnd() == b.getFlipEnd()
        && a.getArrowColor() == b.getArrowColor();
}

bool lineStyleSameDashCapFields(const DashLineCapProperties& a, const DashLineCapProperties& b)
{
    // Both helpers begin with the line fields of the part they are given, so these have to match
    // in the dash part and in the cap part.
    return lineStyleSameDashFields(*a.dashPart(), *b.dashPart()) && lineStyleSameCapFields(*a.capPart(), *b.capPart());
}

// The shared opening of every equal: null, identity, kind.
enum class LineStyleOpening { Unequal, Equal, Compare };

LineStyleOpening lineStyleOpen(const LineProperties* self, const LineProperties* other)
{
    if (!other)
        return LineStyleOpening::Unequal;
    if (other == self)
        return LineStyleOpening::Equal;
    // Only the style value is compared here; Compare leaves the class check and the other fields
    // to the caller.
    return other->getLineStyle() == self->getLineStyle() ? LineStyleOpening::Compare : LineStyleOpening::Unequal;
}

} // namespace

// LineProperties

LineProperties* LineProperties::clone() const { return new LineProperties(*this); }

bool LineProperties::equal(LineProperties* other) { return static_cast<const LineProperties*>(this)->equal(other); }

bool LineProperties::equal(const LineProperties* other) const
{
    const LineStyleOpening opening = lineStyleOpen(this, other);
    return opening == LineStyleOpening::Compare ? lineStyleSameLineFields(*this, *other)
                                                : opening == LineStyleOpening::Equal;
}

// DashLineProperties

DashLineProperties::DashLineProperties(const DashLineProperties& other) : LineProperties(other)
{
    copyDashFrom(other);
}

DashLineProperties& DashLineProperties::operator=(const DashLineProperties& other)
{
    if (this == &other)
        return *this;
    // The new array is made before the old one goes, so a failed copy leaves
    // the target whole.
    const int held = other.heldDashValues();
    // Only values in use are carried over: length 2 over an array of 5 gives an array of 2. A null
    // pattern stays null.
    double* values = other.m_dashPattern ? new double[held] : nullptr;
    if (held > 0)
        std::memcpy(values, other.m_dashPattern, sizeof(double) * held);
    releaseDashPattern();
    LineProperties::operator=(other);
    m_dashOffset = other.m_dashOffset;
    m_dashPatternLength = other.m_dashPatternLength;
    m_dashPattern = values;
    m_dashPatternHeld = held;
    return *this;
}

DashLineProperties::~DashLineProperties() { releaseDashPattern(); }

// Needs an object without a pattern, as an existing array would be overwritten and not freed. The
// stated length is copied even when no values are: length 3 without an array stays 3 with 0 held.
void DashLineProperties::copyDashFrom(const DashLineProperties& other)
{
    m_dashOffset = other.m_dashOffset;
    m_dashPatternLength = other.m_dashPatternLength;
    const int held = other.heldDashValues();
    if (other.m_dashPattern && held > 0) {
        m_dashPattern = new double[held];
        std::memcpy(m_dashPattern, other.m_dashPattern, sizeof(double) * held);
        m_dashPatternHeld = held;
    }
}

void DashLineProperties::releaseDashPattern()
{
    delete[] m_dashPattern;
    m_dashPattern = nullptr;
    m_dashPatternHeld = 0;
}

// Length 5 with 3 values held gives 3, and length 2 with 4 held gives 2, so a reader stays within
// both the array and the stated length.
int DashLineProperties::heldDashValues() const
{
    if (!m_dashPattern || m_dashPatternLength <= 0)
        return 0;
    return std::min(m_dashPatternLength, m_dashPatternHeld);
}

// Growing {5, 3} from 2 to 4 gives {5, 3, 0, 0}. A shorter length frees nothing: at length 1 that
// array reads as {5}, and at length 4 the old values are back. A negative length is stored but
// counts as empty.
void DashLineProperties::setDashPatternLength(int length)
{
    if (length > m_dashPatternHeld) {
        double* grown = new double[length]();
        if (m_dashPattern && m_dashPatternHeld > 0)
            std::memcpy(grown, m_dashPattern, sizeof(double) * m_dashPatternHeld);
        delete[] m_dashPattern;
        m_dashPattern = grown;
        m_dashPatternHeld = length;
    }
    m_dashPatternLength = length;
}

// A pattern given while the length is 0 is lost: setting the length to 3 afterwards yields three
// zeros.
void DashLineProperties::setDashPattern(double* values, bool adopt)
{
    const int count = std::max(m_dashPatternLength, 0);
    if (adopt) {
        // The old array goes first, so the adopted one must be a different array, made with new[]
        // and at least as long as the stated length. This object deletes it later.
        releaseDashPattern();
        m_dashPattern = values;
        m_dashPatternHeld = values ? count : 0;
        return;
    }
    double* copy = new double[count];
    if (values && count > 0)
        std::memcpy(copy, values, sizeof(double) * count);
    else
        std::fill(copy, copy + count, 0.0);
    // Freed only after the copy, since `values` may point into the array being replaced.
    releaseDashPattern();
    m_dashPattern = copy;
    m_dashPatternHeld = count;
}

LineProperties* DashLineProperties::clone() const { return new DashLineProperties(*this); }

bool DashLineProperties::equal(LineProperties* other)
{
    return static_cast<const DashLineProperties*>(this)->equal(other);
}

bool DashLineProperties::equal(const LineProperties* other) const
{
    const LineStyleOpening opening = lineStyleOpen(this, other);
    if (opening != LineStyleOpening::Compare)
        return opening == LineStyleOpening::Equal;
    // The style value alone doesn't fix the class; a mismatch gives null and so unequal.
    const auto* dash = dynamic_cast<const DashLineProperties*>(other);
    return dash && lineStyleSameDashFields(*this, *dash);
}

// LineCapProperties

LineProperties* LineCapProperties::clone() const { return new LineCapProperties(*this); }

bool LineCapProperties::equal(LineProperties* other)
{
    return static_cast<const LineCapProperties*>(this)->equal(other);
}

bool LineCapProperties::equal(const LineProperties* other) const
{
    const LineStyleOpening opening = lineStyleOpen(this, other);
    if (opening != LineStyleOpening::Compare)
        return opening == LineStyleOpening::Equal;
    const auto* cap = dynamic_cast<const LineCapProperties*>(other);
    return cap && lineStyleSameCapFields(*this, *cap);
}

// DashLineCapProperties

LineProperties* DashLineCapProperties::clone() const
{
    // asLineProperties() picks the LineProperties pointer to hand out, one of the two that equal()
    // accepts as identity.
    return (new DashLineCapProperties(*this))->asLineProperties();
}

bool DashLineCapProperties::equal(LineProperties* other)
{
    return static_cast<const DashLineCapProperties*>(this)->equal(other);
}

bool DashLineCapProperties::equal(const LineProperties* other) const
{
    if (!other)
        return false;
    // The object may be passed as the pointer from asLineProperties() or as the one reached
    // through DashLineProperties, so both are tried. lineStyleOpen() takes a single self pointer
    // and would test just one.
    if (other == asLineProperties() || other == static_cast<const DashLineProperties*>(this))
        return true;
    if (other->getLineStyle() != LineStyle_DashCap)
        return false;
    const auto* whole = dynamic_cast<const DashLineCapProperties*>(other);
    return whole && lineStyleSameDashCapFields(*this, *whole);
}

bool operator==(const LineProperties& a, const LineProperties& b) { return lineStyleSameLineFields(a, b); }

bool operator==(const LineCapProperties& a, const LineCapProperties& b) { return lineStyleSameCapFields(a, b); }

bool operator==(const DashLineProperties& a, const DashLineProperties& b) { return lineStyleSameDashFields(a, b); }

bool operator==(const DashLineCapProperties& a, const DashLineCapProperties& b)
{
    return lineStyleSameDashCapFields(a, b);
}

} // namespace GraphicsKit
} // namespace Vel
