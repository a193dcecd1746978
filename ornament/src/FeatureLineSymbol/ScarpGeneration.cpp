/*
 * Draws the teeth of a scarp, either on one line (flag 1) or between an up line and a down line
 * (flag 2). symbolizeScarpLines drives it: a built-in style and the map scale settle m_p, the
 * locate methods fill paired lists of tooth bases and ends, and the later steps turn those lists
 * into lines and dot polygons in m_results. Bases and ends with the same index form one tooth.
 * Lists and results are appended to, so a second run follows reset, after which the parameters are
 * set anew.
 */
#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>

#include "geom/IntervalCount.h"
#include "geom/LineWalker.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <limits>
#include <utility>

namespace Vel {
namespace OrnamentKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Math = Mathematics::MathT<double>;

namespace {

// Turns map millimetres into ground units together with the scale: 4 at scale 500 becomes 4 * 500
// * 0.001 = 2.
constexpr double kMillimetre = 0.001;
// The oblique end teeth turn by this constant, not by pi / 2: stored styles
// were drawn with it.
constexpr double kObliqueTurn = 1.57;
// NaN can mark "no value" because 0 is a real setting here. It compares unequal even to itself, so
// it has to be tested with isnan.
const double kKeep = std::numeric_limits<double>::quiet_NaN();

// One built-in style; kKeep leaves a parameter as it is.
struct Style {
    // The rows of kStyles are filled by position, so a change to this order must be made in each
    // row as well. oppositeDirection is read without apply and therefore needs a real number in
    // each row.
    double flag, oppositeDirection, oppositeMode, mode, longLineStartOffset, longLineInterval,
        longLineSymbolLength, shortLineOffset, shortLineSymbolLength, centerToShortExtremityLength, radius,
        pointCount, pointAngle, startToPosition;
};

// Row i belongs to symbol type i + 1, with lengths in map millimetres. The first row, type 1,
// reads as flag 1, teeth on one side, interval 4, long teeth of 3, short teeth offset by 2 and
// 0.75 long; its other parameters stay as the caller set them.
const Style kStyles[16] = {
    {1, 0, kKeep, kKeep, kKeep, 4, 3, 2, 0.75, kKeep, kKeep, kKeep, kKeep, kKeep},
    {2, 0, kKeep, kKeep, kKeep, 4, kKeep, 2, 0.75, kKeep, kKeep, kKeep, kKeep, kKeep},
    {1, 0, kKeep, kKeep, kKeep, 4, 3, 2, 0.75, 0.5, 0.2, 18, kKeep, kKeep},
    {2, 0, kKeep, kKeep, kKeep, 4, kKeep, 2, 0.75, 0.5, 0.2, 18, kKeep, kKeep},
    {2, 1, 1, kKeep, kKeep, 4, 1.5, 2, 0.75, kKeep, kKeep, kKeep, kKeep, kKeep},
    {2, 1, 1, kKeep, kKeep, 3, 1, 1.5, kKeep, 0.5, 0.2, 18, kKeep, kKeep},
    {2, 0, kKeep, 4, 1, 3, kKeep, 1.5, kKeep, 0.75, 0.2, 18, 0.785, 1},
    {2, 0, kKeep, kKeep, kKeep, 3, kKeep, 1.5, 1, 0.5, 0.2, 18, kKeep, kKeep},
    {1, 0, kKeep, kKeep, kKeep, 3, 1, 1.5, kKeep, 0.5, 0.2, 18, kKeep, kKeep},
    {1, 0, kKeep, kKeep, kKeep, 2, 0.75, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep},
    {2, 0, kKeep, kKeep, kKeep, 2, kKeep, kKeep, 2.2, kKeep, kKeep, kKeep, kKeep, kKeep},
    {2, 0, kKeep, kKeep, kKeep, 2, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep},
    {2, 0, kKeep, kKeep, kKeep, 3, kKeep, 1.5, kKeep, 0.5, 0.2, 18, kKeep, kKeep},
    {1, 0, kKeep, kKeep, kKeep, 2, 0.5, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep},
    {2, 1, 1, kKeep, kKeep, 0.2, 0.1, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep},
    {2, 1, kKeep, 4, 1, 2, 1, kKeep, kKeep, kKeep, kKeep, kKeep, 0.785, 1},
};

void apply(double value, double& target)
{
    if (!std::isnan(value))
        target = value;
}

// Chosen by the target's type for flag, the two modes and the point count. The cast cuts off
// fractions, so the table holds whole numbers for these.
void apply(double value, std::int32_t& target)
{
    if (!std::isnan(value))
        target = static_cast<std::int32_t>(value);
}

// The point at distance length from a towards b (a itself when they coincide).
Point towards(const Point& a, const Point& b, double length)
{
    // A negative length leads away from b, and one beyond d passes it: from (0, 0) towards (10,
    // 0), 3 gives (3, 0) and -3 gives (-3, 0). The zero test below avoids a division by zero.
    const double d = GeometryAlgorithm::cacPtDist(a, b, true);
    if (d == 0.0)
        return a;
    return Point(a.getX() + (b.getX() - a.getX()) * length / d, a.getY() + (b.getY() - a.getY()) * length / d);
}

bool usableLine(const LineString* line)
{
    // Two points are the least that form a segment; the end teeth read points 0 and 1 as well as
    // the last two without checking again.
    return line != nullptr && line->getPointsCount() >= 2;
}

// The step between teeth; a scarp with no whole interval gets all its teeth
// at the start offset.
double stepOf(double span, std::int32_t n)
{
    return n == 0 ? 0.0 : span / n;
}

// The perpendicular offset of length d at p on the left of a -> b (the right for negative d).
Point offset(const Point& p, const Point& a, const Point& b, double d)
{
    Point out;
    GeometryAlgorithm::cacPPLDN(p, a, b, out, d, GeometryAlgorithm::GeoALG_ZERO);
    return out;
}

} // namespace

// The work lists are copied by value, but m_results is not, since each object releases its own
// result geometries. The up and down lines are shared pointers to the caller's lines, not clones.
ScarpGeneration::ScarpGeneration(const ScarpGeneration& other)
    : FeatureLineSymbol(other),
      m_upLine(other.m_upLine),
      m_downLine(other.m_downLine),
      m_p(other.m_p),
      m_longBases(other.m_longBases),
      m_longEnds(other.m_longEnds),
      m_pairedUpEnds(other.m_pairedUpEnds),
      m_pairedDownEnds(other.m_pairedDownEnds),
      m_shortBases(other.m_shortBases),
      m_shortEnds(other.m_shortEnds),
      m_endBases(other.m_endBases),
      m_endEnds(other.m_endEnds),
      m_scarpSymbolType(other.m_scarpSymbolType),
      m_isMapScale(other.m_isMapScale),
      m_mapScale(other.m_mapScale),
      m_oppositeDirection(other.m_oppositeDirection)
{
}

ScarpGeneration& ScarpGeneration::operator=(const ScarpGeneration& other)
{
    if (this == &other)
        return *this;
    FeatureLineSymbol::operator=(other);
    // The old results go first, as nothing else would release them; the other object's results are
    // not taken over.
    releaseResults();
    m_upLine = other.m_upLine;
    m_downLine = other.m_downLine;
    m_p = other.m_p;
    m_longBases = other.m_longBases;
    m_longEnds = other.m_longEnds;
    m_pairedUpEnds = other.m_pairedUpEnds;
    m_pairedDownEnds = other.m_pairedDownEnds;
    m_shortBases = other.m_shortBases;
    m_shortEnds = other.m_shortEnds;
    m_endBases = other.m_endBases;
    m_endEnds = other.m_endEnds;
    m_scarpSymbolType = other.m_scarpSymbolType;
    m_isMapScale = other.m_isMapScale;
    m_mapScale = other.m_mapScale;
    m_oppositeDirection = other.m_oppositeDirection;
    return *this;
}

ScarpGeneration::~ScarpGeneration()
{
    releaseResults();
}

void ScarpGeneration::destroy(ScarpGeneration*& symbol)
{
    delete symbol;
    symbol = nullptr;
}

// Copies lines and parameters but neither work lists nor results, so the clone has to run the
// location step itself. The qualified setter calls bypass overrides in derived classes, and the
// object made is a plain ScarpGeneration.
ScarpGeneration* ScarpGeneration::clone() const
{
    ScarpGeneration* copy = new ScarpGeneration();
    copy->m_upLine = m_upLine;
    copy->m_downLine = m_downLine;
    copy->ScarpGeneration::setLongLineStartOffset(m_p.longLineStartOffset);
    copy->ScarpGeneration::setLongLineEndOffset(m_p.longLineEndOffset);
    copy->ScarpGeneration::setLongLineInterval(m_p.longLineInterval);
    copy->ScarpGeneration::setShortLineOffset(m_p.shortLineOffset);
    copy->ScarpGeneration::setLongLineSymbolPrickInterval(m_p.longLineSymbolPrickInterval);
    copy->ScarpGeneration::setLongLineSymbolPrickLength(m_p.longLineSymbolPrickLength);
    copy->ScarpGeneration::setLongLineSymbolLength(m_p.longLineSymbolLength);
    copy->ScarpGeneration::setShortLineSymbolLength(m_p.shortLineSymbolLength);
    copy->ScarpGeneration::setRadius(m_p.radius);
    copy->ScarpGeneration::setPointCount(m_p.pointCount);
    copy->ScarpGeneration::setPointAngle(m_p.pointAngle);
    copy->ScarpGeneration::setStartToPosition(m_p.startToPosition);
    copy->ScarpGeneration::setCenterToShortExtremityLength(m_p.centerToShortExtremityLength);
    copy->ScarpGeneration::setFlag(m_p.flag);
    copy->ScarpGeneration::setMode(m_p.mode);
    copy->ScarpGeneration::setOppositeDirection(m_oppositeDirection);
    copy->ScarpGeneration::setOppositeMode(m_p.oppositeMode);
    copy->m_scarpSymbolType = m_scarpSymbolType;
    copy->m_mapScale = m_mapScale;
    copy->m_isMapScale = m_isMapScale;
    return copy;
}

void ScarpGeneration::releaseResults()
{
    for (Geometries::Geometry* geometry : m_results)
        GeometryFactory::destoryGeometry(geometry);
    m_results.clear();
}

// The locate methods append to these eight lists, so teeth of an earlier run would be drawn again
// if they were not emptied.
void ScarpGeneration::clearWorkLists()
{
    for (Points* list : {&m_longBases, &m_longEnds, &m_pairedUpEnds, &m_pairedDownEnds, &m_shortBases,
             &m_shortEnds, &m_endBases, &m_endEnds})
        list->clear();
}

// Puts the parameters back to their defaults and the scale to 0, which switches scaling off until
// a scale is set again. The two lines, the symbol type and the map scale switch stay.
void ScarpGeneration::reset()
{
    releaseResults();
    clearWorkLists();
    m_p = Parameters();
    m_mapScale = 0.0;
    m_oppositeDirection = false;
}

void ScarpGeneration::initialScarpSymbolParameter()
{
    // A type outside 1 to 16 has no built-in style and leaves the caller's parameters in force.
    if (m_scarpSymbolType >= 1 && m_scarpSymbolType <= 16) {
        const Style& s = kStyles[m_scarpSymbolType - 1];
        apply(s.flag, m_p.flag);
        // Overwritten by each style, unlike the parameters that go through apply and may be kept.
        m_oppositeDirection = s.oppositeDirection != 0.0;
        apply(s.oppositeMode, m_p.oppositeMode);
        apply(s.mode, m_p.mode);
        apply(s.longLineStartOffset, m_p.longLineStartOffset);
        apply(s.longLineInterval, m_p.longLineInterval);
        apply(s.longLineSymbolLength, m_p.longLineSymbolLength);
        apply(s.shortLineOffset, m_p.shortLineOffset);
        apply(s.shortLineSymbolLength, m_p.shortLineSymbolLength);
        apply(s.centerToShortExtremityLength, m_p.centerToShortExtremityLength);
        apply(s.radius, m_p.radius);
        apply(s.pointCount, m_p.pointCount);
        apply(s.pointAngle, m_p.pointAngle);
        apply(s.startToPosition, m_p.startToPosition);
    }
    // Scaling comes after the style, because the table's lengths are map millimetres too.
    initialParameterWithScale();
}

void ScarpGeneration::initialParameterWithScale()
{
    if (!(m_mapScale > 0.0) || !m_isMapScale)
        return;
    const double k = m_mapScale * kMillimetre;
    // Only lengths are listed; the dot's point count, the angle and the mode values do not depend
    // on the scale. At scale 500 an interval of 4 becomes 2 and a radius of 0.2 becomes 0.1. The
    // change is made in place, so the values must be unscaled on entry.
    for (double* length : {&m_p.longLineStartOffset, &m_p.longLineEndOffset, &m_p.longLineInterval,
             &m_p.shortLineOffset, &m_p.longLineSymbolPrickInterval, &m_p.longLineSymbolPrickLength,
             &m_p.longLineSymbolLength, &m_p.shortLineSymbolLength, &m_p.centerToShortExtremityLength,
             &m_p.radius, &m_p.startToPosition})
        *length *= k;
}

// Without a short tooth length the distance to the dot's centre is used, so the located end is
// then the centre itself, which appendTickSet relies on. When both are 0 no short ends are worked
// out.
double ScarpGeneration::shortLength() const
{
    if (m_p.shortLineSymbolLength != 0.0)
        return m_p.shortLineSymbolLength;
    return m_p.centerToShortExtremityLength;
}

// Appends count teeth at the distances start, start + step and so on: start 1, step 2 and count 3
// give 1, 3 and 5. The first walker yields the base point, the second the segment holding that
// distance, which sets the tooth's direction.
void ScarpGeneration::locateTeeth(LineWalker& bases, LineWalker& carriers, double start, double step,
    std::int64_t count, double length, Points& baseOut, Points& endOut)
{
    const double lineLength = bases.length();
    if (count > 0) {
        baseOut.reserve(baseOut.size() + static_cast<std::size_t>(count));
        endOut.reserve(endOut.size() + static_cast<std::size_t>(count));
    }
    for (std::int64_t i = 0; i < count; ++i) {
        const double s = start + static_cast<double>(i) * step;
        const Point base = bases.pointAtRatio(s / lineLength);
        const std::size_t k = carriers.carrier(s);
        baseOut.push_back(base);
        // The minus sign puts a tooth of positive length on the right of the line's direction.
        endOut.push_back(offset(base, carriers.vertex(k), carriers.vertex(k + 1), -length));
    }
}

// Settles the parameters, then picks the method by flag. Any flag other than 1 or 2, or a line
// with fewer than two points, leaves the lists as they are.
void ScarpGeneration::cacScarpLocation()
{
    initialScarpSymbolParameter();
    if (m_p.flag == 1) {
        // With both lines set the up line serves; with none nothing is drawn.
        const LineString* line = m_upLine != nullptr ? m_upLine : m_downLine;
        if (usableLine(line))
            locateOneLine(line);
    } else if (m_p.flag == 2) {
        if (usableLine(m_upLine) && usableLine(m_downLine))
            locateLinePair(m_upLine, m_downLine);
    }
}

// The count comes from the full length, and the offsets then narrow the step instead of lowering
// the count. For length 10 and interval 3, n is 3 and rem is 1; without offsets the step is 3 and
// teeth stand at 0, 3, 6 and 9. A start offset of 1 makes the step 8 / 3, with teeth from 1 to 9.
void ScarpGeneration::locateOneLine(const LineString* line)
{
    LineWalker bases(line);
    LineWalker carriers(line);
    const double length = bases.length();
    const double interval = m_p.longLineInterval;
    const double quotient = length / interval;
    std::int32_t n = 0;
    // An interval of 0 or less, or a count beyond 32 bits, gives no long and
    // no short teeth; the end teeth are still made.
    if (interval > 0.0 && truncatedCount(quotient, n)) {
        // rem is the piece left over after the whole intervals; it stays free of long teeth at the
        // far end of the line.
        const double rem = (quotient - n) * interval;
        const double step =
            stepOf(length - (m_p.longLineStartOffset + m_p.longLineEndOffset) - rem, n);
        locateTeeth(bases, carriers, m_p.longLineStartOffset, step, static_cast<std::int64_t>(n) + 1,
            m_p.longLineSymbolLength, m_longBases, m_longEnds);
        locateEndTeeth(line, nullptr);
        const double shortLen = shortLength();
        if (shortLen != 0.0) {
            // With n + 1 short teeth, the last follows the last long tooth by shortLineOffset and
            // fits only if rem is at least that. With rem 1 and offset 1.5 it would stand at 10.5
            // on a line of 10, so three are made, at 1.5, 4.5 and 7.5.
            const std::int64_t count = static_cast<std::int64_t>(n) + (m_p.shortLineOffset > rem ? 0 : 1);
            LineWalker shortBases(line);
            LineWalker shortCarriers(line);
            locateTeeth(shortBases, shortCarriers, m_p.longLineStartOffset + m_p.shortLineOffset, step, count,
                shortLen, m_shortBases, m_shortEnds);
        }
        return;
    }
    // Reached when the interval or count is unusable; the branch above makes its own end teeth and
    // returns, so they are never made twice.
    locateEndTeeth(line, nullptr);
}

// Both lines get the same number of teeth, so that tooth i on one belongs to tooth i on the other.
// Unlike the single line, the offsets are taken off before counting.
void ScarpGeneration::locateLinePair(const LineString* up, const LineString* down)
{
    // The down line is paired from the end nearer to the up line's start; the
    // caller's line keeps its order.
    Algorithm::OwnedGeometry<LineString> downCopy(down->clone());
    const Point& upStart = up->getStart();
    // An up line from (0, 0) to (10, 0) with a down line from (10, 5) to (0, 5) needs the
    // reversal; otherwise the teeth would cross.
    if (GeometryAlgorithm::cacPtDist(upStart, down->getStart(), false) >
        GeometryAlgorithm::cacPtDist(upStart, down->getEnd(), false))
        downCopy->reverse();

    LineWalker upWalker(up);
    LineWalker downWalker(downCopy.get());
    const double lengthUp = upWalker.length();
    const double lengthDown = downWalker.length();
    const double interval = m_p.longLineInterval;
    const double span = m_p.longLineStartOffset + m_p.longLineEndOffset;
    const double quotientUp = (lengthUp - span) / interval;
    const double quotientDown = (lengthDown - span) / interval;
    std::int32_t nUp = 0;
    std::int32_t nDown = 0;
    if (interval > 0.0 && truncatedCount(quotientUp, nUp) && truncatedCount(quotientDown, nDown)) {
        const double remUp = (quotientUp - nUp) * interval;
        const double remDown = (quotientDown - nDown) * interval;
        // The smaller count decides, and the line with more intervals gets a wider step. With
        // lengths 20 and 16, interval 4 and no offsets, the counts are 5 and 4, so n is 4 and the
        // steps are 5 and 4: five teeth on each line.
        const std::int32_t n = nUp < nDown ? nUp : nDown;
        const double stepUp = stepOf(lengthUp - span - remUp, n);
        const double stepDown = stepOf(lengthDown - span - remDown, n);
        const double start = m_p.longLineStartOffset;
        // A long tooth runs for now from the up line right across to the down line;
        // cacLongLineLocation shortens it later.
        for (std::int64_t i = 0; i <= n; ++i) {
            m_longBases.push_back(upWalker.pointAtRatio((start + static_cast<double>(i) * stepUp) / lengthUp));
            m_longEnds.push_back(
                downWalker.pointAtRatio((start + static_cast<double>(i) * stepDown) / lengthDown));
        }
        // The last short pair needs room on both lines, so one short remainder is enough to drop
        // it.
        const bool dropLast = m_p.shortLineOffset > remUp || m_p.shortLineOffset > remDown;
        const std::int64_t count = static_cast<std::int64_t>(n) + (dropLast ? 0 : 1);
        const double shortStart = start + m_p.shortLineOffset;
        LineWalker shortUp(up);
        LineWalker shortDown(downCopy.get());
        for (std::int64_t i = 0; i < count; ++i) {
            m_shortBases.push_back(shortUp.pointAtRatio((shortStart + static_cast<double>(i) * stepUp) / lengthUp));
            m_shortEnds.push_back(
                shortDown.pointAtRatio((shortStart + static_cast<double>(i) * stepDown) / lengthDown));
        }
    }
    // Made outside the branch above, so they appear even if the interval gives no teeth; they get
    // the copy of the down line, in its paired direction.
    locateEndTeeth(up, downCopy.get());

    const double shortLen = shortLength();
    if (shortLen == 0.0)
        return;
    // Up to here each short tooth spans both lines. With a at (0, 0), b at (0, 10) and a length of
    // 2, the plain case cuts the end to (0, 2); opposite mode 0 gives inward ends (0, 2) and (0,
    // 8), and mode 1 outward ends (0, -2) and (0, 12). In the opposite cases m_shortEnds stays on
    // the down line, because it holds the bases of that line's ticks.
    for (std::size_t i = 0; i < m_shortBases.size(); ++i) {
        const Point& a = m_shortBases[i];
        const Point& b = m_shortEnds[i];
        if (!m_oppositeDirection) {
            m_shortEnds[i] = towards(a, b, shortLen);
        } else if (m_p.oppositeMode == 0) {
            m_pairedUpEnds.push_back(towards(a, b, shortLen));
            m_pairedDownEnds.push_back(towards(b, a, shortLen));
        } else if (m_p.oppositeMode == 1) {
            m_pairedUpEnds.push_back(towards(a, b, -shortLen));
            m_pairedDownEnds.push_back(towards(b, a, -shortLen));
        }
    }
}

// Mode 1 puts a tooth at the start of the line, 2 at its end, 3 at both, and 4 slanted teeth at
// both; other values give none. Modes 1 to 3 use the long tooth length, mode 4 uses
// startToPosition.
void ScarpGeneration::locateEndTeeth(const LineString* up, const LineString* down)
{
    const double length = m_p.longLineSymbolLength;
    // side is 1 for the left of the line's direction and -1 for the right; the tooth stands square
    // to the first segment.
    auto startTooth = [&](const LineString* line, double side) {
        m_endBases.push_back(line->getStart());
        m_endEnds.push_back(offset(line->getStart(), line->getPoint(0), line->getPoint(1), side * length));
    };
    auto endTooth = [&](const LineString* line, double side) {
        const std::uint64_t last = line->getPointsCount() - 1;
        m_endBases.push_back(line->getEnd());
        m_endEnds.push_back(offset(line->getEnd(), line->getPoint(last - 1), line->getPoint(last), side * length));
    };
    auto obliqueTeeth = [&](const LineString* line, bool mirrored) {
        const double theta = m_p.pointAngle;
        // An angle of 0.785 is below 1.57, so a becomes 2.355. With startBeta 0 the start tooth
        // points at 3.925, and with endBeta 3.1416 the end tooth at about 5.497, so on a line
        // running along x both lean outward on its right. Mirroring subtracts the same turns and
        // moves them to the left.
        const double a = theta < kObliqueTurn ? theta + kObliqueTurn : theta;
        const std::uint64_t last = line->getPointsCount() - 1;
        const double zero = GeometryAlgorithm::GeoALG_ZERO;
        const double startBeta = GeometryAlgorithm::cacOrientationAngle(line->getPoint(0), line->getPoint(1), zero);
        const double startAngle = mirrored ? startBeta - (a + kObliqueTurn) : startBeta + (a + kObliqueTurn);
        // Measured from the last point back to the one before it, which is why the end tooth needs
        // no further turn by kObliqueTurn.
        const double endBeta =
            GeometryAlgorithm::cacOrientationAngle(line->getPoint(last), line->getPoint(last - 1), zero);
        const double endAngle = mirrored ? endBeta - a : endBeta + a;
        for (const auto& tooth : {std::make_pair(line->getStart(), startAngle), std::make_pair(line->getEnd(), endAngle)}) {
            const Point& p = tooth.first;
            m_endBases.push_back(p);
            m_endEnds.push_back(Point(p.getX() + m_p.startToPosition * Math::Cos(tooth.second),
                p.getY() + m_p.startToPosition * Math::Sin(tooth.second)));
        }
    };

    const int mode = m_p.mode;
    if (down == nullptr || !m_oppositeDirection) {
        // One line, or the up line of a pair: teeth on the right.
        if (mode == 1 || mode == 3)
            startTooth(up, -1.0);
        if (mode == 2 || mode == 3)
            endTooth(up, -1.0);
        if (mode == 4)
            obliqueTeeth(up, false);
        return;
    }
    // An opposite mode other than 0 or 1 has no sides defined, so neither line gets end teeth.
    if (mode == 0 || (m_p.oppositeMode != 0 && m_p.oppositeMode != 1))
        return;
    // OppositeMode 0: the up line's teeth on its right, the down line's on its
    // left, so that they face each other; 1 swaps the sides.
    const double upSide = m_p.oppositeMode == 0 ? -1.0 : 1.0;
    const double downSide = -upSide;
    if (mode == 1 || mode == 3) {
        startTooth(up, upSide);
        startTooth(down, downSide);
    }
    if (mode == 2 || mode == 3) {
        endTooth(up, upSide);
        endTooth(down, downSide);
    }
    if (mode == 4) {
        // The mirrored form lies on the left, so these flags agree with upSide and downSide.
        obliqueTeeth(up, m_p.oppositeMode == 1);
        obliqueTeeth(down, m_p.oppositeMode == 0);
    }
}

void ScarpGeneration::appendLine(const Point& a, const Point& b)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    m_results.push_back(GeometryFactory::createLineString(std::move(points)));
}

// Turns the located long teeth and the end teeth into result lines. It must run after
// cacScarpLocation and before symbolizeLongLine, which reads the shortened ends this method may
// store.
void ScarpGeneration::cacLongLineLocation()
{
    const int flag = m_p.flag;
    if (flag == 0)
        return;
    if (flag == 2 && m_oppositeDirection) {
        const double length = m_p.longLineSymbolLength;
        Points upSide;
        Points downSide;
        const int oppositeMode = m_p.oppositeMode;
        if (oppositeMode == 0 || oppositeMode == 1) {
            // A positive length makes the two teeth of a pair point at each other, a negative one
            // makes them point outward.
            const double toward = oppositeMode == 0 ? length : -length;
            for (std::size_t i = 0; i < m_longBases.size(); ++i) {
                upSide.push_back(towards(m_longBases[i], m_longEnds[i], toward));
                downSide.push_back(towards(m_longEnds[i], m_longBases[i], toward));
            }
        }
        // A tooth of the down line starts at m_longEnds, the point on that line. These come first
        // in the results, followed by those of the up line.
        for (std::size_t i = 0; i < downSide.size(); ++i)
            appendLine(m_longEnds[i], downSide[i]);
        for (std::size_t i = 0; i < upSide.size(); ++i)
            appendLine(m_longBases[i], upSide[i]);
    } else {
        // A length of 0 leaves the tooth running across to the down line. Teeth on one line
        // already got their length in locateTeeth.
        if (flag == 2 && m_p.longLineSymbolLength != 0.0) {
            for (std::size_t i = 0; i < m_longBases.size(); ++i)
                m_longEnds[i] = towards(m_longBases[i], m_longEnds[i], m_p.longLineSymbolLength);
        }
        for (std::size_t i = 0; i < m_longBases.size(); ++i)
            appendLine(m_longBases[i], m_longEnds[i]);
    }
    for (std::size_t i = 0; i < m_endBases.size(); ++i)
        appendLine(m_endBases[i], m_endEnds[i]);
}

// Adds small side strokes along each long tooth at every prick interval, none at the base or the
// tip. They are left out for opposite teeth, whose drawn ends are not kept in m_longEnds.
void ScarpGeneration::symbolizeLongLine()
{
    const double prickLength = m_p.longLineSymbolPrickLength;
    const double p = m_p.longLineSymbolPrickInterval;
    if (prickLength == 0.0 || m_oppositeDirection || !(p > 0.0))
        return;
    for (std::size_t i = 0; i < m_longBases.size(); ++i) {
        const Point& b = m_longBases[i];
        const Point& e = m_longEnds[i];
        const double d = GeometryAlgorithm::cacPtDist(b, e, true);
        std::int32_t whole = 0;
        if (!truncatedCount(d / p, whole))
            continue;
        std::int64_t k = whole;
        // Rounds up, so that strokes 1 to k - 1 lie before the tip. A tooth of 3 with interval 1
        // gives k = 3 and strokes at 1 and 2; a tooth of 3.5 gives k = 4 and strokes at 1, 2 and
        // 3.
        if (static_cast<double>(k) * p != d)
            ++k;
        if (k < 2)
            continue;
        Geometries::GeoVectorT<Point> toothPoints;
        toothPoints.push_back(b);
        toothPoints.push_back(e);
        Algorithm::OwnedGeometry<LineString> tooth(GeometryFactory::createLineString(std::move(toothPoints)));
        LineWalker walker(tooth.get());
        for (std::int64_t j = 1; j < k; ++j) {
            const Point at = walker.pointAtRatio(static_cast<double>(j) * p / d);
            // Catches a position that rounding has moved onto the tip.
            if (at == e)
                continue;
            // The positive length sets the stroke on the left, seen from the tooth's base to its
            // end.
            appendLine(at, offset(at, b, e, prickLength));
        }
    }
}

// Scales the shared unit circle by the radius and moves it to the centre; an empty circle means
// that no dot is wanted.
void ScarpGeneration::appendDot(const Point& centre, const std::vector<std::pair<double, double>>& circle)
{
    const double r = m_p.radius;
    if (circle.empty())
        return;
    Geometries::GeoVectorT<Point> ring;
    ring.reserve(circle.size() + 1);
    for (const auto& unit : circle)
        ring.push_back(Point(centre.getX() + r * unit.first, centre.getY() + r * unit.second));
    // A linear ring has to end on its first point, so 18 vertices make a ring of 19 points.
    ring.push_back(ring[0]);
    m_results.push_back(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(ring)), true));
}

void ScarpGeneration::appendTickSet(const Points& bases, const Points& ends)
{
    const double l = m_p.shortLineSymbolLength;
    const double c = m_p.centerToShortExtremityLength;
    // The paired end lists stay empty when there is no short length or the opposite mode is
    // neither 0 nor 1; the smaller size then gives no ticks instead of reading past the end.
    const std::size_t count = bases.size() < ends.size() ? bases.size() : ends.size();
    // The cosines and sines of the dot's vertex angles, shared by every dot;
    // none when no dot is drawn.
    std::vector<std::pair<double, double>> circle;
    const std::int32_t k = m_p.pointCount;
    // Fewer than three vertices cannot enclose an area, so such a point count draws no dots, while
    // the tick lines still appear.
    if (m_p.radius > 0.0 && k >= 3 && count > 0) {
        circle.reserve(static_cast<std::size_t>(k));
        for (std::int32_t i = 0; i < k; ++i) {
            const double angle = 2.0 * Math::PI * i / k;
            circle.emplace_back(Math::Cos(angle), Math::Sin(angle));
        }
    }
    // A NaN length counts as set, as "!= 0" reads it.
    if (l != 0.0) {
        for (std::size_t i = 0; i < count; ++i)
            appendLine(bases[i], ends[i]);
        if (c != 0.0) {
            // Stretches the tick so that the centre lies c beyond its tip. With l = 0.75 and c =
            // 0.5, f is 1.667, and a tick from (0, 0) to (0, 0.75) gets its dot at (0, 1.25).
            const double f = (l + c) / l;
            for (std::size_t i = 0; i < count; ++i)
                appendDot(Point(bases[i].getX() + (ends[i].getX() - bases[i].getX()) * f,
                    bases[i].getY() + (ends[i].getY() - bases[i].getY()) * f),
                    circle);
        }
    } else if (c != 0.0) {
        // Without a tick length the ends were located at distance c, so they already are the dot
        // centres.
        for (std::size_t i = 0; i < count; ++i)
            appendDot(ends[i], circle);
    }
}

void ScarpGeneration::symbolizeShortLine()
{
    const int flag = m_p.flag;
    if (flag == 1 || (flag == 2 && !m_oppositeDirection)) {
        appendTickSet(m_shortBases, m_shortEnds);
    } else if (flag == 2) {
        // Opposite ticks start on both lines: m_shortBases lies on the up line and m_shortEnds on
        // the down line, each matched with its own list of ends.
        appendTickSet(m_shortBases, m_pairedUpEnds);
        appendTickSet(m_shortEnds, m_pairedDownEnds);
    }
}

// The order matters: the location step fills the lists that the other three read, and the long
// teeth must have their final ends before the side strokes are set along them.
void ScarpGeneration::symbolizeScarpLines()
{
    cacScarpLocation();
    cacLongLineLocation();
    symbolizeLongLine();
    symbolizeShortLine();
}

} // namespace OrnamentKernel
} // namespace Vel
