// The convex-hull style: the hull layers peeled off the points, neighbouring
// layers merged pairwise, and the well-spaced points of each merged layer
// kept up to its quota.

#include <RefineKernel/PointAnalysis/ScatteredPointsSelect.h>

#include <Algorithm/geom/GeoConvexHull.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Geometries::Point;

namespace {

// Coordinates as a hash key; -0.0 is folded into 0.0, as == compares them.
struct CoordinateKey {
    double x;
    double y;
    bool operator==(const CoordinateKey& other) const { return x == other.x && y == other.y; }
};

struct CoordinateHash {
    std::size_t operator()(const CoordinateKey& key) const
    {
        const double x = key.x + 0.0;
        const double y = key.y + 0.0;
        std::uint64_t bx = 0;
        std::uint64_t by = 0;
        std::memcpy(&bx, &x, sizeof bx);
        std::memcpy(&by, &y, sizeof by);
        return std::hash<std::uint64_t>()(bx * 0x9E3779B97F4A7C15ull ^ by);
    }
};

CoordinateKey keyOf(const Point& p)
{
    return CoordinateKey{p.getX(), p.getY()};
}

double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// Twice the signed area of the closed layer.
double twiceArea(const std::vector<Point>& layer)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < layer.size(); ++i) {
        const Point& a = layer[i];
        const Point& b = layer[(i + 1) % layer.size()];
        sum += (a.getX() - layer[0].getX()) * (b.getY() - layer[0].getY()) -
               (b.getX() - layer[0].getX()) * (a.getY() - layer[0].getY());
    }
    return sum;
}

// The layer's vertices from first to last, both ends included.
void appendRange(const std::vector<Point>& layer, std::size_t from, std::size_t to, std::vector<Point>& out)
{
    for (std::size_t i = from; i <= to; ++i)
        out.push_back(layer[i]);
}

} // namespace

void ScatteredPointsSelect::selectWithConvexHull()
{
    const std::size_t n = m_points.size();
    std::vector<Layer> layers = peelConvexHulls();
    const double count = static_cast<double>(layers.size());
    if (layers.size() <= 1 || !(count * m_selectRate < count)) {
        for (std::size_t i = 0; i < n; ++i)
            select(i);
        return;
    }
    layers = mergeLayers(layers);

    std::size_t total = 0;
    for (const Layer& layer : layers)
        total += layer.size();
    const double wanted = std::floor(static_cast<double>(total) * m_selectRate);
    std::unordered_map<CoordinateKey, std::uint64_t, CoordinateHash> firstAt;
    for (std::size_t i = 0; i < n; ++i)
        firstAt.emplace(CoordinateKey{m_points[i]->x, m_points[i]->y}, i);

    for (const Layer& layer : layers) {
        const std::size_t s = layer.size();
        if (s == 0)
            continue;
        const double spacing = getConvexHullLength(layer) / static_cast<double>(s);
        const double quota = std::floor(wanted * static_cast<double>(s) / static_cast<double>(total));
        std::size_t kept = 0;
        for (std::size_t j = 0; j < s; ++j) {
            // The last point is measured against the first: the hull is
            // closed.
            const Point& next = layer[j + 1 < s ? j + 1 : 0];
            if (squaredDistance(layer[j], next) >= spacing * spacing) {
                const auto found = firstAt.find(keyOf(layer[j]));
                if (found != firstAt.end())
                    select(found->second);
                ++kept;
            }
            if (static_cast<double>(kept) >= quota)
                break;
        }
    }
}

// Peeling ends when fewer than three points are left or the hull routine
// makes no polygon of them (all on one line, or coincident): those points
// form no layer. Without that end a flat hull would peel forever or form a
// layer of no area.
std::vector<ScatteredPointsSelect::Layer> ScatteredPointsSelect::peelConvexHulls() const
{
    std::vector<Layer> layers;
    Geometries::GeoVectorT<Point> working;
    for (const ScatteredPoint* p : m_points)
        working.push_back(Point(p->x, p->y));
    std::unordered_set<CoordinateKey, CoordinateHash> onLayer;
    while (working.size() >= 3) {
        Geometries::Polygon* hull = Algorithm::GeoConvexHull::PointsConvexHull(working);
        if (hull == nullptr)
            break;
        const Geometries::LinearRing* ring = hull->getExteriorRing();
        Layer layer;
        if (ring != nullptr && ring->getPointsCount() > 1)
            layer.assign(ring->getPoints().begin(), ring->getPoints().end() - 1);
        Geometries::GeometryFactory::destoryGeometry(hull);
        // The hull routine hands back points on one line as a flat ring;
        // they make no layer either.
        if (layer.size() < 3 || twiceArea(layer) == 0.0)
            break;
        onLayer.clear();
        for (const Point& p : layer)
            onLayer.insert(keyOf(p));
        Geometries::GeoVectorT<Point> rest;
        rest.reserve(working.size());
        for (const Point& p : working)
            if (onLayer.count(keyOf(p)) == 0)
                rest.push_back(p);
        working = std::move(rest);
        layers.push_back(std::move(layer));
    }
    return layers;
}

// Passes of pairwise unions, outer layer first, until the merge target is
// reached (the layers not yet paired carried over) or fewer than two
// layers are left. A target of 0 merges nothing.
std::vector<ScatteredPointsSelect::Layer> ScatteredPointsSelect::mergeLayers(std::vector<Layer> layers) const
{
    const double count = static_cast<double>(layers.size());
    const double target = std::floor(count - count * m_selectRate);
    double merges = 0.0;
    while (merges < target && layers.size() >= 2) {
        std::vector<Layer> next;
        std::size_t i = 0;
        for (; i + 1 < layers.size() && merges < target; i += 2) {
            next.push_back(unionConvexHull(layers[i], layers[i + 1]));
            merges += 1.0;
        }
        for (; i < layers.size(); ++i)
            next.push_back(std::move(layers[i]));
        layers.swap(next);
    }
    return layers;
}

// The inner layer's chains are merged into the outer layer's chains between
// the corners of the outer layer's minimum box. When the corners cannot be
// placed (no box, or two corners on one vertex), the union is the outer
// layer followed by the inner one.
ScatteredPointsSelect::Layer ScatteredPointsSelect::unionConvexHull(const Layer& outer, const Layer& inner) const
{
    Layer fallback(outer);
    fallback.insert(fallback.end(), inner.begin(), inner.end());
    Point corners[4];
    Layer a[4];
    Layer b[4];
    if (!getMinBox(outer, corners) || !splitEdges(outer, corners, a))
        return fallback;
    const Point starts[4] = {a[0].front(), a[1].front(), a[2].front(), a[3].front()};
    if (!splitEdges(inner, starts, b))
        return fallback;
    for (int k = 0; k < 4; ++k) {
        if (b[k].size() <= 1)
            continue;
        for (std::size_t q = 0; q + 1 < b[k].size(); ++q) {
            for (std::size_t j = 0; j + 1 < a[k].size(); ++j)
                if (Algorithm::GeometryAlgorithm::checkPointOnLine(a[k][j], a[k][j + 1], b[k][q],
                                                                   Algorithm::GeometryAlgorithm::GeoALG_ZERO)) {
                    a[k].insert(a[k].begin() + static_cast<std::ptrdiff_t>(j), b[k][q]);
                    break;
                }
        }
    }
    Layer merged;
    for (int k = 0; k < 4; ++k)
        if (!a[k].empty())
            merged.insert(merged.end(), a[k].begin(), a[k].end() - 1);
    return merged;
}

bool ScatteredPointsSelect::getMinBox(const Layer& layer, Point corners[4])
{
    Geometries::GeoVectorT<Point> points;
    for (const Point& p : layer)
        points.push_back(p);
    const Geometries::Box box = Algorithm::MinBox(points);
    if (!box.isValid())
        return false;
    Geometries::Polygon* polygon = box.toPolygon();
    const Geometries::LinearRing* ring = polygon == nullptr ? nullptr : polygon->getExteriorRing();
    const bool made = ring != nullptr && ring->getPointsCount() >= 4;
    if (made)
        for (int i = 0; i < 4; ++i)
            corners[i] = ring->getPoint(static_cast<std::uint64_t>(i));
    Geometries::GeometryFactory::destoryGeometry(polygon);
    return made;
}

bool ScatteredPointsSelect::splitEdges(const Layer& layer, const Point corners[4], Layer chains[4])
{
    if (layer.empty())
        return false;
    std::uint64_t nearest[4];
    for (int i = 0; i < 4; ++i)
        nearest[i] = getNearPoint(layer, corners[i]);
    int low = 0;
    int high = 0;
    for (int i = 1; i < 4; ++i) {
        if (nearest[i] < nearest[low])
            low = i;
        if (nearest[i] > nearest[high])
            high = i;
    }
    const bool ascending = high == (low + 3) % 4;
    std::size_t p[4];
    for (int k = 0; k < 4; ++k)
        p[k] = nearest[ascending ? (low + k) % 4 : (low - k + 4) % 4];
    if (!(p[0] < p[1] && p[1] < p[2] && p[2] < p[3]))
        return false;
    for (int k = 0; k < 4; ++k)
        chains[k].clear();
    appendRange(layer, p[0], p[1], chains[0]);
    appendRange(layer, p[1], p[2], chains[1]);
    appendRange(layer, p[2], p[3], chains[2]);
    appendRange(layer, p[3], layer.size() - 1, chains[3]);
    appendRange(layer, 0, p[0], chains[3]);
    return true;
}

std::uint64_t ScatteredPointsSelect::getNearPoint(const Layer& layer, const Point& point)
{
    std::uint64_t nearest = 0;
    double best = 0.0;
    for (std::size_t i = 0; i < layer.size(); ++i) {
        const double d = squaredDistance(layer[i], point);
        if (i == 0 || d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

double ScatteredPointsSelect::getConvexHullLength(const Layer& layer)
{
    double length = 0.0;
    for (std::size_t i = 0; i + 1 < layer.size(); ++i)
        length += std::sqrt(squaredDistance(layer[i], layer[i + 1]));
    return length;
}

} // namespace RefineKernel
} // namespace Vel
