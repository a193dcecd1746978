#include <OrnamentKernel/point/FlagPoleExtraction.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace Vel {
namespace OrnamentKernel {

namespace {

// A group this small keeps no flag pole.
constexpr std::size_t kMinimumPoints = 5;

// (position, key) pairs in key order: the key is the distance from the
// extent's lower side along its longer axis (x when it is as wide as tall).
std::vector<std::pair<std::uint64_t, double> > sortedAlongExtent(const FlagPoleExtraction::PointList& points)
{
    double minX = points[0].getX(), maxX = minX, minY = points[0].getY(), maxY = minY;
    for (const Geometries::Point& p : points) {
        minX = std::min(minX, p.getX());
        maxX = std::max(maxX, p.getX());
        minY = std::min(minY, p.getY());
        maxY = std::max(maxY, p.getY());
    }
    const bool alongX = maxX - minX >= maxY - minY;
    std::vector<std::pair<std::uint64_t, double> > keyed;
    keyed.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        keyed.emplace_back(i, alongX ? points[i].getX() - minX : points[i].getY() - minY);
    std::stable_sort(keyed.begin(), keyed.end(),
        [](const std::pair<std::uint64_t, double>& a, const std::pair<std::uint64_t, double>& b) {
            return a.second < b.second;
        });
    return keyed;
}

} // namespace

bool FlagPoleExtraction::selectData()
{
    const std::size_t n = m_points.size();
    const double p = m_percentage;
    if (n < kMinimumPoints)
        return false;
    if (p == 0)
        return true;
    if (!(p >= 0 && p <= 1))
        return false;
    // Coordinates that are not numbers have no place along the extent.
    for (const Geometries::Point& point : m_points)
        if (!std::isfinite(point.getX()) || !std::isfinite(point.getY()))
            return false;
    if (p == 1) {
        for (std::size_t i = 0; i < n; ++i)
            m_selected.push_back(i);
        return true;
    }

    const std::vector<std::pair<std::uint64_t, double> > keyed = sortedAlongExtent(m_points);
    // n * p + 0.5 lies below n + 1, so the conversion is in range.
    const std::size_t target = std::min(n, static_cast<std::size_t>(std::floor(static_cast<double>(n) * p + 0.5)));
    const double step = 1.0 / p;
    const double phase = std::floor(step / 2) + 0.5;
    // The index is compared with n while still a double: for a tiny share the
    // step and phase lie far beyond any integer type, and an index at or past
    // n ends the selection before it is converted.
    for (std::size_t j = 0;; ++j) {
        const double index = std::floor(static_cast<double>(j) * step + phase);
        if (!(index < static_cast<double>(n)))
            break;
        m_selected.push_back(keyed[static_cast<std::size_t>(index)].first);
        if (m_selected.size() >= target)
            break;
    }
    return true;
}

void FlagPoleExtraction::getSelectResult(PositionList& out) const
{
    for (std::uint64_t position : m_selected)
        out.push_back(position);
}

void FlagPoleExtraction::reset()
{
    m_points.clear();
    m_selected.clear();
}

} // namespace OrnamentKernel
} // namespace Vel
