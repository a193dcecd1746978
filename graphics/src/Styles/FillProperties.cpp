/*
 * Copies, stores and compares solid, gradient, radial and texture fills. Comparison runs in two
 * steps: open() settles null, identity and the common fields, then dynamic_cast checks the class
 * and the remaining fields are compared. A gradient owns two heap arrays, middle colours and
 * middle percents, each with its own held size beside one shared m_midColorCount. The array
 * setters take their size from that count, so it has to be set before them.
 */
#include <GraphicsKit/Styles/FillProperties.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Vel {
namespace GraphicsKit {

namespace {

bool fillStyleSameCommon(const FillProperties& a, const FillProperties& b)
{
    return a.getFill() == b.getFill() && a.getFillStyle() == b.getFillStyle() && a.getUnitType() == b.getUnitType();
}

// A new array of the first `held` entries of `from` (null for none).
template <typename T>
T* fillStyleCopyArray(const T* from, int held)
{
    if (!from)
        return nullptr;
    T* copy = new T[std::max(held, 0)];
    std::copy(from, from + std::max(held, 0), copy);
    return copy;
}

// `count` entries from `from`, the missing ones default.
template <typename T>
T* fillStyleArrayOf(const T* from, int count)
{
    // The parentheses value-initialise the entries, so doubles are 0.0 when `from` is null. A
    // non-null `from` must hold at least `count` entries, and `count` must not be negative.
    T* copy = new T[count]();
    if (from)
        std::copy(from, from + count, copy);
    return copy;
}

} // namespace

// FillProperties

FillProperties::Opening FillProperties::open(const FillProperties* other) const
{
    if (!other)
        return Opening::Unequal;
    if (other == this)
        return Opening::Equal;
    // Compare means only that the common fields match; the derived class still has to look at its
    // own.
    return fillStyleSameCommon(*this, *other) ? Opening::Compare : Opening::Unequal;
}

FillProperties* FillProperties::clone() const { return new FillProperties(*this); }

// The const view of this selects the other overload; a plain equal(other) would call this same
// method without end. The subclasses below do likewise.
bool FillProperties::equal(FillProperties* other) { return static_cast<const FillProperties*>(this)->equal(other); }

bool FillProperties::equal(const FillProperties* other) const
{
    const Opening opening = open(other);
    return opening != Opening::Unequal;
}

// SolidFillProperties

FillProperties* SolidFillProperties::clone() const { return new SolidFillProperties(*this); }

bool SolidFillProperties::equal(FillProperties* other)
{
    return static_cast<const SolidFillProperties*>(this)->equal(other);
}

bool SolidFillProperties::equal(const FillProperties* other) const
{
    const Opening opening = open(other);
    if (opening != Opening::Compare)
        return opening == Opening::Equal;
    // Matching fill styles don't prove the class, so the cast decides; a null result counts as
    // unequal.
    const auto* solid = dynamic_cast<const SolidFillProperties*>(other);
    return solid && *this == *solid;
}

// GradientFillProperties

GradientFillProperties::GradientFillProperties(const GradientFillProperties& other)
    : FillProperties(other), m_startColor(other.m_startColor), m_endColor(other.m_endColor),
      m_startPoint(other.m_startPoint), m_endPoint(other.m_endPoint), m_midColorCount(other.m_midColorCount),
      m_useDefault(other.m_useDefault)
{
    copyMiddleFrom(other);
}

GradientFillProperties& GradientFillProperties::operator=(const GradientFillProperties& other)
{
    if (this == &other)
        return *this;
    // The arrays are allocated in this temporary before the target changes, so a failure there
    // leaves the target as it was. The swaps below take over its arrays and leave it the null
    // pointers set by releaseMiddle().
    GradientFillProperties copy(other);
    releaseMiddle();
    FillProperties::operator=(other);
    m_startColor = other.m_startColor;
    m_endColor = other.m_endColor;
    m_startPoint = other.m_startPoint;
    m_endPoint = other.m_endPoint;
    m_midColorCount = other.m_midColorCount;
    m_useDefault = other.m_useDefault;
    std::swap(m_midColors, copy.m_midColors);
    std::swap(m_midPercents, copy.m_midPercents);
    std::swap(m_midColorsHeld, copy.m_midColorsHeld);
    std::swap(m_midPercentsHeld, copy.m_midPercentsHeld);
    return *this;
}

GradientFillProperties::~GradientFillProperties() { releaseMiddle(); }

// Fills an object that has no arrays yet, since existing ones would be overwritten without being
// freed. Only entries in use are copied: with a count of 2 and 5 colours held, the copy holds 2.
void GradientFillProperties::copyMiddleFrom(const GradientFillProperties& other)
{
    const int colors = other.heldMidColors();
    const int percents = other.heldMidPercents();
    // A failed second copy must not leak the first.
    std::unique_ptr<Color[]> colorCopy(colors > 0 ? fillStyleCopyArray(other.m_midColors, colors) : nullptr);
    m_midPercents = percents > 0 ? fillStyleCopyArray(other.m_midPercents, percents) : nullptr;
    m_midPercentsHeld = m_midPercents ? percents : 0;
    m_midColors = colorCopy.release();
    m_midColorsHeld = m_midColors ? colors : 0;
}

void GradientFillProperties::releaseMiddle()
{
    delete[] m_midColors;
    delete[] m_midPercents;
    m_midColors = nullptr;
    m_midPercents = nullptr;
    m_midColorsHeld = 0;
    m_midPercentsHeld = 0;
}

// Gives how many colours may be read: the smaller of the stated count and the array size. A count
// of 4 over an array of 2 gives 2; no array, or a count of 0 or less, gives 0.
int GradientFillProperties::heldMidColors() const
{
    return m_midColors && m_midColorCount > 0 ? std::min(m_midColorCount, m_midColorsHeld) : 0;
}

int GradientFillProperties::heldMidPercents() const
{
    return m_midPercents && m_midColorCount > 0 ? std::min(m_midColorCount, m_midPercentsHeld) : 0;
}

// Grows either array when needed and never shrinks one. Going from 2 to 4 keeps the first two
// entries and adds 0.0 percents; going back to 1 only lowers the count, so a later 4 shows the old
// entries again. A negative count is stored as given and makes both arrays count as empty.
void GradientFillProperties::setMidColorCount(int count)
{
    if (count > m_midColorsHeld) {
        Color* grown = new Color[count];
        if (m_midColors)
            std::copy(m_midColors, m_midColors + m_midColorsHeld, grown);
        delete[] m_midColors;
        m_midColors = grown;
        m_midColorsHeld = count;
    }
    if (count > m_midPercentsHeld) {
        double* grown = new double[count]();
        if (m_midPercents)
            std::copy(m_midPercents, m_midPercents + m_midPercentsHeld, grown);
        delete[] m_midPercents;
        m_midPercents = grown;
        m_midPercentsHeld = count;
    }
    // Set last, so a failed allocation above leaves the old count in force.
    m_midColorCount = count;
}

// An adopted array becomes the object's own: it must come from new[], hold at least
// m_midColorCount entries and differ from the current array. Without adopt, the values are copied
// before the old array is deleted. Null then gives default colours, whereas adopting null leaves
// none.
void GradientFillProperties::setMidColors(Color* colors, bool adopt)
{
    const int count = std::max(m_midColorCount, 0);
    Color* kept = adopt ? colors : fillStyleArrayOf(colors, count);
    delete[] m_midColors;
    m_midColors = kept;
    m_midColorsHeld = kept ? count : 0;
}

// Follows the ownership rules of setMidColors(), with 0.0 as the default percent.
void GradientFillProperties::setMidPercents(double* percents, bool adopt)
{
    const int count = std::max(m_midColorCount, 0);
    double* kept = adopt ? percents : fillStyleArrayOf(percents, count);
    delete[] m_midPercents;
    m_midPercents = kept;
    m_midPercentsHeld = kept ? count : 0;
}

// Stops compare by their bytes (a document writes them as they are); the
// colours by their four bytes each.
bool GradientFillProperties::sameGradient(const GradientFillProperties& other) const
{
    if (!fillStyleSameCommon(*this, other) || m_startColor != other.m_startColor || m_endColor != other.m_endColor
        || m_startPoint != other.m_startPoint || m_endPoint != other.m_endPoint
        || m_useDefault != other.m_useDefault || m_midColorCount != other.m_midColorCount)
        return false;
    const int percents = heldMidPercents();
    const int colors = heldMidColors();
    // The stated counts may agree while the arrays don't: a count of 3 with no percents differs
    // from a count of 3 with them.
    if (percents != other.heldMidPercents() || colors != other.heldMidColors())
        return false;
    // By bytes, 0.0 and -0.0 differ while identical NaN patterns match, unlike with ==. The test
    // for more than 0 keeps null pointers away from memcmp.
    if (percents > 0 && std::memcmp(m_midPercents, other.m_midPercents, sizeof(double) * percents) != 0)
        return false;
    return std::equal(m_midColors, m_midColors + colors, other.m_midColors);
}

FillProperties* GradientFillProperties::clone() const { return new GradientFillProperties(*this); }

bool GradientFillProperties::equal(FillProperties* other)
{
    return static_cast<const GradientFillProperties*>(this)->equal(other);
}

bool GradientFillProperties::equal(const FillProperties* other) const
{
    const Opening opening = open(other);
    if (opening != Opening::Compare)
        return opening == Opening::Equal;
    const auto* gradient = dynamic_cast<const GradientFillProperties*>(other);
    return gradient && sameGradient(*gradient);
}

// RadialFillProperties

FillProperties* RadialFillProperties::clone() const { return new RadialFillProperties(*this); }

bool RadialFillProperties::equal(FillProperties* other)
{
    return static_cast<const RadialFillProperties*>(this)->equal(other);
}

bool RadialFillProperties::equal(const FillProperties* other) const
{
    const Opening opening = open(other);
    if (opening != Opening::Compare)
        return opening == Opening::Equal;
    const auto* radial = dynamic_cast<const RadialFillProperties*>(other);
    return radial && *this == *radial;
}

// TextureFillProperties

void TextureFillProperties::setImage(const char* image)
{
    // Null is ignored and the former image stays.
    if (image)
        m_image = image;
}

FillProperties* TextureFillProperties::clone() const { return new TextureFillProperties(*this); }

bool TextureFillProperties::equal(FillProperties* other)
{
    return static_cast<const TextureFillProperties*>(this)->equal(other);
}

bool TextureFillProperties::equal(const FillProperties* other) const
{
    const Opening opening = open(other);
    if (opening != Opening::Compare)
        return opening == Opening::Equal;
    const auto* texture = dynamic_cast<const TextureFillProperties*>(other);
    return texture && *this == *texture;
}

bool operator==(const FillProperties& a, const FillProperties& b) { return fillStyleSameCommon(a, b); }

bool operator==(const SolidFillProperties& a, const SolidFillProperties& b)
{
    return fillStyleSameCommon(a, b) && a.getColor() == b.getColor();
}

bool operator==(const GradientFillProperties& a, const GradientFillProperties& b)
{
    return a.sameGradient(b);
}

bool operator==(const RadialFillProperties& a, const RadialFillProperties& b)
{
    // sameGradient() already covers the common fields, so only the two radius values are left.
    return a.sameGradient(b) && a.getStartRadias() == b.getStartRadias() && a.getEndRadias() == b.getEndRadias();
}

bool operator==(const TextureFillProperties& a, const TextureFillProperties& b)
{
    // strcmp compares the characters of the image strings; == on the pointers would compare
    // addresses.
    return fillStyleSameCommon(a, b) && std::strcmp(a.getImage(), b.getImage()) == 0 && a.getRepeat() == b.getRepeat()
        && a.getRepeatWidth() == b.getRepeatWidth() && a.getRepeatHeight() == b.getRepeatHeight()
        && a.getAngle() == b.getAngle() && a.getStringEnCoding() == b.getStringEnCoding();
}

} // namespace GraphicsKit
} // namespace Vel
