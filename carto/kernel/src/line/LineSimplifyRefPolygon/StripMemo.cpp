/*
 * Answers requests for the strip ring of a vertex stretch, reusing an earlier answer when stretch
 * and distance are equal. A kept entry is found by hash, confirmed coordinate by coordinate and
 * handed out as a clone; on a miss the ring is built, a clone is kept and the new ring is
 * returned. Kept rings belong to the memo and returned rings to the caller, so neither may free
 * the other's. Old entries leave from the front once the point count passes the budget.
 */
#include "StripMemo.h"

#include "ProtectedSegments.h"

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <GeosBridge/GeometryAlgo.h>

#include <cstring>
#include <utility>

namespace Vel {
namespace CartoKernel {
namespace RefSimplify {

using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

// Works on bit patterns, so 0.0 and -0.0 hash apart though they compare equal; that costs a
// rebuild but gives no wrong match.
std::uint64_t hashOf(const GeoVectorT<Point>& v, std::size_t first, std::size_t last, double distance)
{
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&](double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
        hash ^= hash >> 29;
    };
    mix(distance);
    for (std::size_t i = first; i <= last; ++i) {
        mix(v[i].getX());
        mix(v[i].getY());
    }
    return hash;
}

bool sameStretch(const GeoVectorT<Point>& kept, const GeoVectorT<Point>& v, std::size_t first, std::size_t last)
{
    if (kept.size() != last - first + 1)
        return false;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].getX() != v[first + i].getX() || kept[i].getY() != v[first + i].getY())
            return false;
    return true;
}

LinearRing* copyOf(const LinearRing* ring)
{
    return ring != nullptr ? static_cast<LinearRing*>(ring->clone()) : nullptr;
}

} // namespace

StripMemo::~StripMemo()
{
    for (Entry& entry : m_entries)
        GeometryFactory::destoryGeometry(entry.ring);
}

LinearRing* StripMemo::strip(const GeoVectorT<Point>& vertices, std::size_t first, std::size_t last, double distance)
{
    const std::uint64_t hash = hashOf(vertices, first, last, distance);
    for (const Entry& entry : m_entries)
        if (entry.hash == hash && entry.distance == distance && sameStretch(entry.stretch, vertices, first, last))
            return copyOf(entry.ring);

    GeoVectorT<Point> stretch;
    // The range includes `last`, hence the + 1: first 2 and last 5 copy four vertices.
    stretch.assign(vertices.begin() + static_cast<std::ptrdiff_t>(first),
                   vertices.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    Algorithm::OwnedGeometry<Geometries::LineString> stretchLine(GeometryFactory::createLineString(stretch));
    Algorithm::OwnedGeometry<Geometries::Geometry> curve(
        GeosBridge::GeometryAlgo::offsetCurve(stretchLine.get(), distance, 4, 1, 0.0));
    LinearRing* ring = buildStripRing(stretchLine.get(), curve.get());

    // A null ring is kept too, so a stretch without a strip is not computed again.
    Entry entry{hash, distance, std::move(stretch), copyOf(ring), 0};
    entry.points = entry.stretch.size() + (entry.ring != nullptr ? entry.ring->getPointsCount() : 0);
    m_points += entry.points;
    m_entries.push_back(std::move(entry));
    // The newest entry stays even when it alone exceeds the budget.
    while (m_points > kPointBudget && m_entries.size() > 1) {
        m_points -= m_entries.front().points;
        GeometryFactory::destoryGeometry(m_entries.front().ring);
        m_entries.pop_front();
    }
    return ring;
}

} // namespace RefSimplify
} // namespace CartoKernel
} // namespace Vel
