// The grid of symbol cells over a polygon's envelope, its accepted cell
// centres and the random positions of style 3.

#include <CartoOps/symbol/SymbolPolygonSelection.h>

#include <Geometries/Envelope.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;
using Geometries::Point;
using Geometries::Polygon;
using GeosBridge::GeometryPreparedAlgo;

struct SymbolPolygonSelection::Grid {
    double w = 0.0; // symbol size and steps in ground units
    double h = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    double ox = 0.0;
    double oy = 0.0;
    std::int64_t c0 = 0;
    std::int64_t r0 = 0;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
};

namespace {

// Cell bounds are counted as 32-bit integers; a value beyond them (or not
// finite) gives no grid rather than an undefined conversion.
bool symbolGridTruncate(double v, std::int64_t& out)
{
    if (!(std::fabs(v) < static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// The first index of the cells covering v, or one past the last (a part
// of a cell beyond a tenth of a thousandth counts).
bool symbolGridBound(double v, bool low, std::int64_t& out)
{
    std::int64_t t = 0;
    if (!symbolGridTruncate(v, t))
        return false;
    const std::int64_t f = std::fabs(v - static_cast<double>(t)) > 0.0001 ? 1 : 0;
    out = low ? t - f : t + f;
    return true;
}

struct SymbolPrepared {
    explicit SymbolPrepared(const Polygon* polygon) : prepared(GeometryPreparedAlgo::create(polygon)) {}
    ~SymbolPrepared() { GeometryPreparedAlgo::destroy(prepared); }
    SymbolPrepared(const SymbolPrepared&) = delete;
    SymbolPrepared& operator=(const SymbolPrepared&) = delete;
    bool holds(double x, double y, double w, double h) const
    {
        return prepared != nullptr
            && GeometryPreparedAlgo::preparedcontains(prepared, Envelope(x - w / 2, y - h / 2, x + w / 2, y + h / 2));
    }
    GeosBridge::PreparedGeometry* prepared;
};

std::int64_t symbolRandomSide(std::int64_t cells)
{
    std::int64_t n = 0;
    symbolGridTruncate(std::sqrt(static_cast<double>(cells)), n);
    return std::min<std::int64_t>(n + 1, 25);
}

} // namespace

bool SymbolPolygonSelection::checkSteps() const
{
    const double unit = 0.001 * m_scale;
    const double sx = (m_separationWidth + m_symbolWidth) * unit;
    const double sy = (m_separationHeight + m_symbolHeight) * unit;
    return std::isfinite(sx) && std::isfinite(sy) && sx > 0.0 && sy > 0.0;
}

bool SymbolPolygonSelection::gridOf(const Envelope& envelope, double separationWidth, double separationHeight,
                                    double originX, double originY, Grid& grid) const
{
    const double unit = 0.001 * m_scale;
    grid.w = m_symbolWidth * unit;
    grid.h = m_symbolHeight * unit;
    grid.sx = separationWidth * unit + grid.w;
    grid.sy = separationHeight * unit + grid.h;
    grid.ox = originX;
    grid.oy = originY;
    if (!(grid.sx > 0.0) || !(grid.sy > 0.0) || !std::isfinite(grid.sx) || !std::isfinite(grid.sy))
        return false;
    if (!envelope.isValid() || grid.w * grid.h >= envelope.getWidth() * envelope.getHeight())
        return false;
    std::int64_t c1 = 0;
    std::int64_t r1 = 0;
    if (!symbolGridBound((envelope.getMinX() - originX) / grid.sx, true, grid.c0)
        || !symbolGridBound((envelope.getMaxX() - originX) / grid.sx, false, c1)
        || !symbolGridBound((envelope.getMinY() - originY) / grid.sy, true, grid.r0)
        || !symbolGridBound((envelope.getMaxY() - originY) / grid.sy, false, r1))
        return false;
    grid.columns = c1 - grid.c0;
    grid.rows = r1 - grid.r0;
    return grid.columns > 0 && grid.rows > 0;
}

namespace {

template <class Grid, class Accept>
bool symbolEachCell(const Grid& grid, bool staggered, Accept accept)
{
    for (std::int64_t k = 0; k < grid.columns * grid.rows; ++k) {
        const std::int64_t row = k / grid.columns;
        const std::int64_t column = k % grid.columns;
        double x = grid.ox + static_cast<double>(grid.c0 + column) * grid.sx + grid.w / 2;
        const double y = grid.oy + static_cast<double>(grid.r0 + row) * grid.sy + grid.h / 2;
        if (staggered && row % 2 == 0)
            x += grid.sx / 2;
        if (accept(x, y))
            return true;
    }
    return false;
}

template <class Random, class Accept>
bool symbolEachRandom(const Envelope& envelope, std::int64_t count, std::int64_t divisions, Random& random,
                      Accept accept)
{
    std::uniform_int_distribution<std::int64_t> index(0, divisions - 1);
    const double dx = envelope.getWidth() / static_cast<double>(divisions);
    const double dy = envelope.getHeight() / static_cast<double>(divisions);
    for (std::int64_t m = 0; m < count; ++m) {
        const std::int64_t i = index(random);
        const std::int64_t j = index(random);
        if (accept(envelope.getMinX() + static_cast<double>(i) * dx, envelope.getMinY() + static_cast<double>(j) * dy))
            return true;
    }
    return false;
}

} // namespace

bool SymbolPolygonSelection::select(const Polygon* polygon)
{
    if (polygon == nullptr)
        return false;
    const Envelope envelope = polygon->getEnvelope();
    Grid grid;
    if (!gridOf(envelope, m_separationWidth, m_separationHeight, 0.0, 0.0, grid))
        return false;
    const SymbolPrepared prepared(polygon);
    const auto fits = [&](double x, double y) { return prepared.holds(x, y, grid.w, grid.h); };
    if (m_symbolStyle != kStyleRandom)
        return symbolEachCell(grid, m_symbolStyle == kStyleStaggered, fits);
    const std::int64_t n = symbolRandomSide(grid.columns * grid.rows);
    for (std::int64_t pass = 0; pass < n; ++pass)
        if (symbolEachRandom(envelope, n, 4 * n, m_random, fits))
            return true;
    return false;
}

bool SymbolPolygonSelection::generatePoint(const Polygon* polygon, PointList& points, double separationWidth,
                                           double separationHeight, double originX, double originY)
{
    if (polygon == nullptr)
        return !points.empty();
    const Envelope envelope = polygon->getEnvelope();
    Grid grid;
    if (!gridOf(envelope, separationWidth, separationHeight, originX, originY, grid))
        return !points.empty();
    const SymbolPrepared prepared(polygon);
    const auto keep = [&](double x, double y) {
        if (prepared.holds(x, y, grid.w, grid.h))
            points.push_back(Point(x, y));
        return false;
    };
    if (m_symbolStyle != kStyleRandom) {
        symbolEachCell(grid, m_symbolStyle == kStyleStaggered, keep);
    } else {
        const std::int64_t n = symbolRandomSide(grid.columns * grid.rows);
        symbolEachRandom(envelope, n * n, 4 * n, m_random, keep);
    }
    return !points.empty();
}

} // namespace CartoKernel
} // namespace Vel
