#include <Algorithm/geom/GeometryCompressor.h>

#include "geom/DouglasPeucker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Line.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace DouglasPeucker {

namespace {

// Vertices a leaf box of the tree holds.
constexpr std::size_t kLeafSize = 32;
// Stretches with no more interior vertices than this are scanned even once
// the tree is there: its search costs more than the scan.
constexpr std::size_t kShortStretch = 256;
constexpr std::size_t kNone = ~std::size_t(0);

// A stretch's chord as Line gives it, and the norm its distances divide by.
struct Chord {
    explicit Chord(const Point& from, const Point& to)
    {
        const Geometries::Line line(from, to);
        a = line.getA();
        b = line.getB();
        c = line.getC();
        norm = std::sqrt(a * a + b * b);
    }
    bool finite() const { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(norm); }

    double a;
    double b;
    double c;
    double norm;
};

// The farthest vertex found so far: the greatest distance and the lowest
// index that has it.
struct Farthest {
    double distance = -1.0;
    std::size_t index = kNone;
};

// Offers the vertices lo..hi (ascending) to best. The division is monotone,
// so a vertex whose numerator does not exceed the greatest numerator seen
// in this run cannot be farther than the vertex that had it, which came
// earlier and was offered already; only a new greatest numerator is
// divided.
void scan(const Point* p, std::size_t lo, std::size_t hi, const Chord& chord, Farthest& best)
{
    double greatestNumerator = -1.0;
    for (std::size_t i = lo; i <= hi; ++i) {
        const double numerator = std::fabs(chord.a * p[i].getX() + chord.b * p[i].getY() + chord.c);
        if (numerator > greatestNumerator) {
            greatestNumerator = numerator;
            const double d = numerator / chord.norm;
            if (d > best.distance || (d == best.distance && i < best.index)) {
                best.distance = d;
                best.index = i;
            }
        }
    }
}

// Boxes over runs of consecutive vertices, leaves of kLeafSize vertices
// paired up to the whole line. A box bounds the distances of its vertices
// exactly as they are computed: a rounded product, sum or quotient never
// decreases when an operand grows (or never increases, for a product with
// a negative factor), so A x + B y + C as evaluated takes its extremes over
// a box at the two corners that extremise each term, and the numerator's
// absolute value and its quotient by the norm stay at or below those of
// the larger corner. The search visits boxes by that bound, largest first
// (the lower first index on equal bounds), and passes over a box that
// cannot hold a farther vertex, nor an equally far one before the best.
class BoxTree {
public:
    // False when a coordinate is not finite: the bounds would not hold.
    bool build(const Point* p, std::size_t first, std::size_t last)
    {
        m_points = p;
        const std::size_t count = last - first + 1;
        const std::size_t leaves = (count + kLeafSize - 1) / kLeafSize;
        m_leafBase = 1;
        while (m_leafBase < leaves)
            m_leafBase *= 2;
        m_nodes.assign(2 * m_leafBase, Node());
        for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
            Node& node = m_nodes[m_leafBase + leaf];
            node.start = first + leaf * kLeafSize;
            node.end = std::min(last + 1, node.start + kLeafSize);
            node.minX = node.maxX = p[node.start].getX();
            node.minY = node.maxY = p[node.start].getY();
            for (std::size_t i = node.start; i < node.end; ++i) {
                const double x = p[i].getX();
                const double y = p[i].getY();
                if (!std::isfinite(x) || !std::isfinite(y))
                    return false;
                node.minX = std::min(node.minX, x);
                node.maxX = std::max(node.maxX, x);
                node.minY = std::min(node.minY, y);
                node.maxY = std::max(node.maxY, y);
            }
        }
        for (std::size_t k = m_leafBase; k-- > 1;) {
            Node& node = m_nodes[k];
            const Node& left = m_nodes[2 * k];
            const Node& right = m_nodes[2 * k + 1];
            if (left.empty())
                continue;
            node = left;
            if (right.empty())
                continue;
            node.end = right.end;
            node.minX = std::min(node.minX, right.minX);
            node.maxX = std::max(node.maxX, right.maxX);
            node.minY = std::min(node.minY, right.minY);
            node.maxY = std::max(node.maxY, right.maxY);
        }
        return true;
    }

    // The farthest of the vertices lo..hi from the chord.
    Farthest farthest(std::size_t lo, std::size_t hi, const Chord& chord)
    {
        Farthest best;
        m_queue.clear();
        offer(1, lo, hi, chord, best);
        while (!m_queue.empty()) {
            std::pop_heap(m_queue.begin(), m_queue.end(), later);
            const Entry entry = m_queue.back();
            m_queue.pop_back();
            if (!mayImprove(entry.bound, entry.first, best))
                continue;
            const Node& node = m_nodes[entry.node];
            if (entry.node >= m_leafBase) {
                scan(m_points, std::max(node.start, lo), std::min(node.end - 1, hi), chord, best);
                continue;
            }
            offer(2 * entry.node, lo, hi, chord, best);
            offer(2 * entry.node + 1, lo, hi, chord, best);
        }
        return best;
    }

private:
    struct Node {
        std::size_t start = 0;
        std::size_t end = 0;
        double minX = 0;
        double maxX = 0;
        double minY = 0;
        double maxY = 0;
        bool empty() const { return end == start; }
    };
    struct Entry {
        double bound;
        std::size_t first;
        std::size_t node;
    };

    // Heap order: the greatest bound on top, then the lowest first index.
    static bool later(const Entry& x, const Entry& y)
    {
        if (x.bound != y.bound)
            return x.bound < y.bound;
        return x.first > y.first;
    }

    static bool mayImprove(double bound, std::size_t first, const Farthest& best)
    {
        return bound > best.distance || (bound == best.distance && first < best.index);
    }

    double bound(const Node& node, const Chord& chord) const
    {
        const bool growsWithX = chord.a >= 0;
        const bool growsWithY = chord.b >= 0;
        const double high =
            chord.a * (growsWithX ? node.maxX : node.minX) + chord.b * (growsWithY ? node.maxY : node.minY) + chord.c;
        const double low =
            chord.a * (growsWithX ? node.minX : node.maxX) + chord.b * (growsWithY ? node.minY : node.maxY) + chord.c;
        return std::max(std::fabs(high), std::fabs(low)) / chord.norm;
    }

    void offer(std::size_t k, std::size_t lo, std::size_t hi, const Chord& chord, const Farthest& best)
    {
        const Node& node = m_nodes[k];
        if (node.empty() || node.end <= lo || node.start > hi)
            return;
        const std::size_t first = std::max(node.start, lo);
        const double b = bound(node, chord);
        if (!mayImprove(b, first, best))
            return;
        m_queue.push_back(Entry{b, first, k});
        std::push_heap(m_queue.begin(), m_queue.end(), later);
    }

    const Point* m_points = nullptr;
    std::size_t m_leafBase = 1;
    std::vector<Node> m_nodes;
    std::vector<Entry> m_queue;
};

} // namespace

void markKept(const GeoVectorT<Point>& points, std::size_t a, std::size_t b, double tolerance,
              std::vector<unsigned char>& keep, std::size_t scanBudget, std::size_t shortStretch)
{
    const Point* const p = points.data();
    if (scanBudget == kDefault)
        scanBudget = (b - a + 1) * kScansPerVertex;
    if (shortStretch == kDefault)
        shortStretch = kShortStretch;
    std::size_t scanned = 0;
    std::unique_ptr<BoxTree> tree;
    bool treeRefused = false;
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    stretches.reserve(64);
    stretches.emplace_back(a, b);
    while (!stretches.empty()) {
        const std::size_t first = stretches.back().first;
        const std::size_t last = stretches.back().second;
        stretches.pop_back();
        if (last <= first + 1)
            continue;
        const Chord chord(p[first], p[last]);
        const std::size_t interior = last - first - 1;
        Farthest best;
        bool searched = false;
        if (scanned >= scanBudget && interior > shortStretch && !treeRefused && chord.finite()) {
            if (!tree) {
                tree = std::make_unique<BoxTree>();
                treeRefused = !tree->build(p, a, b);
            }
            if (!treeRefused) {
                best = tree->farthest(first + 1, last - 1, chord);
                searched = true;
            }
        }
        if (!searched) {
            scan(p, first + 1, last - 1, chord, best);
            scanned += interior;
        }
        // Only distances that are not numbers leave no vertex: the first
        // interior one stands, at no distance.
        if (best.index == kNone)
            best.index = first + 1;
        if (tolerance > best.distance)
            continue;
        keep[best.index] = 1;
        stretches.emplace_back(first, best.index);
        stretches.emplace_back(best.index, last);
    }
}

} // namespace DouglasPeucker

namespace {

// The kept vertices of a line, in order (the closing vertex of a closed
// line and any trailing copies of the first vertex are dropped).
GeoVectorT<Point> reducedPoints(const LineString& line, double tolerance)
{
    const GeoVectorT<Point>& points = line.getPoints();
    GeoVectorT<Point> out;
    if (points.empty())
        return out;
    std::size_t end = points.size() - 1;
    while (end > 0 && points[end] == points[0])
        --end;
    std::vector<unsigned char> keep(end + 1, 0);
    keep[0] = 1;
    keep[end] = 1;
    if (end > 0)
        DouglasPeucker::markKept(points, 0, end, tolerance, keep);
    std::size_t count = 0;
    for (unsigned char k : keep)
        count += k;
    out.reserve(count);
    for (std::size_t i = 0; i <= end; ++i) {
        if (keep[i])
            out.push_back(points[i]);
    }
    return out;
}

}  // namespace

LineString* GeometryCompressor::compressLineString(const LineString* line, double tolerance)
{
    if (!line || line->isEmpty())
        return nullptr;
    return GeometryFactory::createLineString(reducedPoints(*line, tolerance));
}

LinearRing* GeometryCompressor::compressLinearRing(const LinearRing* ring, double tolerance)
{
    if (!ring || ring->isEmpty())
        return nullptr;
    GeoVectorT<Point> points = reducedPoints(*ring, tolerance);
    points.push_back(Point(points[0]));
    if (points.size() <= 3)
        return nullptr;
    return GeometryFactory::createLinearRing(std::move(points));
}

Polygon* GeometryCompressor::compressPolygon(const Polygon* polygon, double tolerance)
{
    if (!polygon)
        return nullptr;
    LinearRing* exterior = compressLinearRing(polygon->getExteriorRing(), tolerance);
    if (!exterior)
        return nullptr;
    Polygon* result = GeometryFactory::createPolygon(exterior, true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        if (LinearRing* hole = compressLinearRing(polygon->getInteriorRing(i), tolerance))
            result->addInteriorRing(hole, true);
    }
    return result;
}

Geometries::MultiLineString* GeometryCompressor::compressMultiLineString(const Geometries::MultiLineString* lines,
    double tolerance)
{
    if (!lines)
        return nullptr;
    Geometries::MultiLineString* result = GeometryFactory::createMultiLineString();
    for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
        if (LineString* line = compressLineString(static_cast<const LineString*>(lines->getGeometry(i)), tolerance))
            result->addLineString(line, true);
    }
    if (result->getCount() == 0) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    return result;
}

Geometries::MultiPolygon* GeometryCompressor::compressMultiPolygon(const Geometries::MultiPolygon* polygons,
    double tolerance)
{
    if (!polygons)
        return nullptr;
    Geometries::MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        if (Polygon* polygon = compressPolygon(static_cast<const Polygon*>(polygons->getGeometry(i)), tolerance))
            result->addPolygon(polygon, true);
    }
    if (result->getCount() == 0) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    return result;
}

Geometry* GeometryCompressor::compressGeometry(const Geometry* geometry, double tolerance)
{
    if (!geometry)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
        return compressLineString(static_cast<const LineString*>(geometry), tolerance);
    case Geometries::GeometryType_LinearRing:
        return compressLinearRing(static_cast<const LinearRing*>(geometry), tolerance);
    case Geometries::GeometryType_Polygon:
        return compressPolygon(static_cast<const Polygon*>(geometry), tolerance);
    case Geometries::GeometryType_MultiLineString:
        return compressMultiLineString(static_cast<const Geometries::MultiLineString*>(geometry), tolerance);
    case Geometries::GeometryType_MultiPolygon:
        return compressMultiPolygon(static_cast<const Geometries::MultiPolygon*>(geometry), tolerance);
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        Geometries::GeometryCollection* result = GeometryFactory::createGeometryCollection();
        for (std::uint64_t i = 0; i < members->getCount(); ++i) {
            if (Geometry* member = compressGeometry(members->getGeometry(i), tolerance))
                result->addGeometry(member, true);
        }
        return result;
    }
    default:
        return nullptr;
    }
}

}  // namespace Algorithm
}  // namespace Vel
