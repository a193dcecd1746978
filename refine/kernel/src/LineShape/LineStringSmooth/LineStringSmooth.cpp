/*
 * Smooths one line with the chosen style and hands back either the new line or the source.
 * process() copies the source vertices into a working list, lets the style fill a second list,
 * checks that list and only then builds the smoothed line. m_result turns true as the last step,
 * so after a failed style getSmoothedLineString() falls back to the unsmoothed copy. A line has to
 * be set before process() does anything.
 */
#include <RefineKernel/LineShape/LineStringSmooth.h>

#include "SmoothStyles.h"

#include <Geometries/GeometryFactory.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

using Geometries::LineString;

static_assert(LineStringSmooth::kMaxVertices == smooth::kVertexCap, "one cap for every style");

namespace {

// Points the working lists may hold on to between lines (16 bytes each).
constexpr std::size_t kKeptWorkPoints = std::size_t(1) << 20;

// Styles 9 and 10 keep their clamped rate and tension (a NaN takes the low
// end).
double clampedSetting(double value, double low, double high)
{
    // The negated test is what catches a NaN; value < low would let it through. In the range 1 to
    // 10, 0.5 becomes 1 and 25 becomes 10.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

} // namespace

LineStringSmooth::LineStringSmooth()
    : m_rate(0), m_style(None), m_result(false), m_tension(0.5), m_work(new smooth::Workspace())
{
}

LineStringSmooth::~LineStringSmooth() = default;

LineStringSmooth* LineStringSmooth::create() { return new LineStringSmooth(); }

void LineStringSmooth::destroy(LineStringSmooth*& object)
{
    delete object;
    object = nullptr;
}

void LineStringSmooth::reset()
{
    m_source.reset();
    m_smoothed.reset();
    m_result = false;
    // The lists stay for the next line unless a huge one left them large.
    const std::size_t kept = m_work->in.capacity() + m_work->out.capacity() + m_work->spare.capacity();
    // Capacity is counted because cleared vectors keep their storage; assigning a fresh Workspace
    // releases it.
    if (kept > kKeptWorkPoints)
        *m_work = smooth::Workspace();
}

void LineStringSmooth::setLineString(const LineString* line)
{
    // A null line leaves the earlier source in place.
    if (line != nullptr)
        m_source.reset(line->clone());
}

LineString* LineStringSmooth::getSmoothedLineString() const
{
    // The object keeps ownership of the returned line, and a later reset() or process() can free
    // it.
    return m_result ? m_smoothed.get() : m_source.get();
}

void LineStringSmooth::process()
{
    if (!m_source)
        return;
    m_smoothed.reset();
    m_result = false;
    const auto& source = m_source->getPoints();
    smooth::Points& in = m_work->in;
    in.resize(source.size());
    for (std::size_t i = 0; i < source.size(); ++i)
        in[i] = smooth::xy(source[i]);
    const bool closed = m_source->isClosed();
    const bool tensionStyle = m_style == ErasedCapeTension || m_style == AdaptiveErasedCapeTension;
    if (tensionStyle && in.size() >= 3) {
        // The clamped values go back into the members, so later runs with other styles see them
        // too.
        m_rate = clampedSetting(m_rate, 1, 10);
        m_tension = clampedSetting(m_tension, 0, 1);
    }
    smooth::Points& out = m_work->out;
    out.clear();
    bool made = false;
    switch (m_style) {
    case ErasedCape: made = smooth::erasedCape(in, closed, m_rate, out); break;
    case TangentErasedCape: made = smooth::tangentErasedCape(in, closed, m_rate, out); break;
    case CircleTangent: made = smooth::circleTangent(in, out); break;
    case FivePoint: made = smooth::fivePoint(in, closed, m_rate, out); break;
    case ThreePoint: made = smooth::threePoint(in, closed, m_rate, out); break;
    case PositiveAxialParabola: made = smooth::positiveAxialParabola(in, closed, m_rate, out); break;
    case SkewAxialParabola: made = smooth::skewAxialParabola(in, closed, m_rate, out); break;
    case ErasedCapeTension: made = smooth::erasedCapeTension(in, closed, m_rate, m_tension, out, m_work->spare); break;
    case AdaptiveErasedCapeTension:
        made = smooth::adaptiveErasedCapeTension(in, closed, m_rate, m_tension, out);
        break;
    default: break; // None, TensionSpline and unknown codes make nothing
    }
    if (!made || out.size() > kMaxVertices)
        return;
    Geometries::GeoVectorT<Geometries::Point> points;
    points.reserve(out.size());
    for (const smooth::XY& p : out) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return; // a division by zero or a singular fit fails the style
        points.push_back(smooth::point(p));
    }
    m_smoothed.reset(Geometries::GeometryFactory::createLineString(std::move(points)));
    // The working lists carry only x and y, so the SRID has to be taken over separately.
    m_smoothed->setSRID(m_source->getSRID());
    m_result = true;
}

} // namespace RefineKernel
} // namespace Vel
