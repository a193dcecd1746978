// The four line simplifiers of the contour steps.

#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/noding/LineStringsMerger.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

namespace {

using LinePtr = std::unique_ptr<LineString, Geometries::GeometryDestroyer>;

LineString* copyOf(const LineString* line) { return line != nullptr ? line->clone() : GeometryFactory::createLineString(); }

bool tooShort(const LineString* line) { return line == nullptr || line->getPointsCount() < 3; }

// The area of a vertex that cannot be removed: an end point, a removed
// vertex or one whose area is not a number.
const double kNeverRemoved = std::numeric_limits<double>::infinity();

// The smallest (area, position) of the vertices of a line. Positions are
// grouped in blocks of consecutive vertices under a tournament tree of the
// block minima. A block is scanned again only when its smallest vertex
// grows (a removed vertex is always the smallest of its block); any other
// change compares with the block's minimum alone. Each step thus touches a
// few cache lines of areas and one path of a tree that is a sixteenth of
// the line: unlike a heap over all vertices, whose sift paths run through
// memory far apart, the cost per step grows little as lines get longer.
class SmallestArea {
public:
    struct Entry {
        double area;
        std::size_t vertex;
    };

    explicit SmallestArea(std::size_t count) : m_areas(count, kNeverRemoved)
    {
        const std::size_t blocks = (count + kBlock - 1) / kBlock;
        m_leaves = 1;
        while (m_leaves < blocks)
            m_leaves *= 2;
        m_tree.assign(2 * m_leaves, Entry{kNeverRemoved, count});
    }

    // The first areas, before build.
    void set(std::size_t vertex, double area) { m_areas[vertex] = area; }

    // The whole tree, after the first areas are set.
    void build()
    {
        for (std::size_t b = 0; b * kBlock < m_areas.size(); ++b)
            m_tree[m_leaves + b] = scan(b);
        for (std::size_t node = m_leaves; node-- > 1;)
            m_tree[node] = smaller(m_tree[2 * node], m_tree[2 * node + 1]);
    }

    // A new area of the vertex, with its block and the path to the root.
    void change(std::size_t vertex, double area)
    {
        const double old = m_areas[vertex];
        m_areas[vertex] = area;
        const std::size_t block = vertex / kBlock;
        std::size_t node = m_leaves + block;
        const Entry current = m_tree[node];
        Entry leaf{area, vertex};
        if (current.vertex == vertex) {
            if (area == old)
                return;
            // The smallest vertex grew: another may now be the smallest.
            if (!(area < old))
                leaf = scan(block);
        } else if (!comesBefore(leaf, current)) {
            return;
        }
        if (same(current, leaf))
            return;
        m_tree[node] = leaf;
        for (node /= 2; node >= 1; node /= 2) {
            const Entry entry = smaller(m_tree[2 * node], m_tree[2 * node + 1]);
            if (same(m_tree[node], entry))
                return;
            m_tree[node] = entry;
        }
    }

    const Entry& top() const { return m_tree[1]; }

private:
    static constexpr std::size_t kBlock = 16;

    // The right entry only when it comes strictly before the left one: the
    // left holds the lower positions, so ties go to the first.
    static const Entry& smaller(const Entry& left, const Entry& right)
    {
        return right.area < left.area ? right : left;
    }
    static bool same(const Entry& a, const Entry& b) { return a.vertex == b.vertex && a.area == b.area; }
    static bool comesBefore(const Entry& a, const Entry& b)
    {
        return a.area < b.area || (a.area == b.area && a.vertex < b.vertex);
    }

    Entry scan(std::size_t block) const
    {
        const std::size_t first = block * kBlock;
        const std::size_t last = std::min(first + kBlock, m_areas.size());
        Entry best{m_areas[first], first};
        for (std::size_t k = first + 1; k < last; ++k) {
            if (m_areas[k] < best.area)
                best = Entry{m_areas[k], k};
        }
        return best;
    }

    std::vector<double> m_areas;
    std::size_t m_leaves = 1;
    std::vector<Entry> m_tree;
};

LineString* endPoints(const LineString* line)
{
    GeoVectorT<Point> points;
    points.push_back(line->getStart());
    points.push_back(line->getEnd());
    return GeometryFactory::createLineString(points);
}

} // namespace

LineString* Contour_Algorithm::simplifyLineUsingOpenShawAlgorithm(const LineString* line, double sourceScale,
                                                                 double targetScale, double visibleSize)
{
    const double radius = (1.0 - sourceScale / targetScale) * (targetScale * visibleSize);
    return simplifyLineUsingOpenShawAlgorithm(line, radius);
}

LineString* Contour_Algorithm::simplifyLineUsingOpenShawAlgorithm(const LineString* line, double radius)
{
    if (tooShort(line))
        return copyOf(line);
    if (!(radius > 0.0))
        return endPoints(line);
    const auto& p = line->getPoints();
    const std::uint64_t n = p.size();
    GeoVectorT<Point> output;
    output.push_back(p[0]);
    Point centre = p[0];
    std::uint64_t i = 0;
    // Every pass moves the centre by the radius along the line or moves on
    // to a later vertex; the cap only guards against a centre that rounding
    // keeps in place.
    const double steps = line->getLength() / radius;
    const double cap = static_cast<double>(n) * 2.0 + (std::isfinite(steps) ? steps * 2.0 : 0.0) + 16.0;
    for (double pass = 0.0; pass < cap; pass += 1.0) {
        while (i + 1 < n && Point::Distance(centre, p[i], true) < radius)
            ++i;
        if (i + 1 >= n)
            break;
        GeoVectorT<Point> crossings;
        Algorithm::GeometryAlgorithm::cacLineSegmentToCircle(centre, radius, p[i - 1], p[i], crossings,
                                                             Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        if (crossings.empty())
            break;
        const Point old = centre;
        if (crossings.size() == 1) {
            centre = crossings[0];
        } else if (crossings.size() == 2) {
            const double d0 = Point::Distance(crossings[0], p[i - 1], true);
            const double d1 = Point::Distance(crossings[1], p[i - 1], true);
            centre = d1 > d0 ? crossings[1] : crossings[0];
        }
        output.push_back(getMiddlePoint(old, centre));
    }
    output.push_back(p[n - 1]);
    return GeometryFactory::createLineString(output);
}

LineString* Contour_Algorithm::simplifyLineUsingCircleAlgorithm(const LineString* line, double radius)
{
    // A negative radius would never move past the first vertex.
    if (tooShort(line) || radius < 0.0)
        return copyOf(line);
    const auto& p = line->getPoints();
    const std::uint64_t n = p.size();
    if (radius == 0.0)
        radius = line->getLength() / static_cast<double>(n - 1) * 0.5;
    GeoVectorT<Point> output;
    output.push_back(p[0]);
    std::uint64_t i = 0;
    for (;;) {
        const Point centre = p[i];
        const std::uint64_t before = i;
        while (i + 1 < n && Point::Distance(centre, p[i], true) < radius)
            ++i;
        if (i + 1 >= n)
            break;
        // A zero radius on a line of equal vertices keeps its place: stop.
        if (i == before)
            break;
        output.push_back(p[i]);
    }
    output.push_back(p[n - 1]);
    return GeometryFactory::createLineString(output);
}

LineString* Contour_Algorithm::simplifyLineUsingGradualAlgorithm(const LineString* line, double areaThreshold)
{
    if (tooShort(line))
        return copyOf(line);
    // The vertices stay in a linked list by their original positions; the
    // smallest (triangle area, position) among the interior ones comes from
    // a tournament tree, so that among equal areas the first in line order
    // goes first, as in a scan for the smallest. Each vertex keeps its
    // coordinates beside its links: the removals jump along the line in
    // area order, and one record a vertex is one memory access instead of
    // several on long lines.
    const auto& p = line->getPoints();
    const std::size_t n = p.size();
    struct Vertex {
        double x, y;
        std::size_t previous, next;
    };
    std::vector<Vertex> vertices(n);
    for (std::size_t k = 0; k < n; ++k)
        vertices[k] = Vertex{p[k].getX(), p[k].getY(), k - 1, k + 1};
    // An area that is not a number is never below the threshold: such a
    // vertex stays, as the scan would never pick it.
    auto triangle = [&](std::size_t k) {
        const Vertex& a = vertices[vertices[k].previous];
        const Vertex& b = vertices[k];
        const Vertex& c = vertices[b.next];
        // TriTopoPolygon::getTriArea on the plain coordinates, without
        // making points: offsets from the first corner, half the absolute
        // cross product.
        const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        const double area = cross > 0.0 ? cross * 0.5 : cross * -0.5;
        return std::isnan(area) ? kNeverRemoved : area;
    };
    SmallestArea smallest(n);
    for (std::size_t k = 1; k + 1 < n; ++k)
        smallest.set(k, triangle(k));
    smallest.build();

    for (;;) {
        const SmallestArea::Entry top = smallest.top();
        if (!(top.area < areaThreshold))
            break;
        const std::size_t k = top.vertex;
        const std::size_t left = vertices[k].previous, right = vertices[k].next;
        vertices[left].next = right;
        vertices[right].previous = left;
        smallest.change(k, kNeverRemoved);
        for (std::size_t neighbour : {left, right}) {
            if (neighbour != 0 && neighbour + 1 != n)
                smallest.change(neighbour, triangle(neighbour));
        }
    }
    GeoVectorT<Point> output;
    for (std::size_t k = 0; k < n; k = vertices[k].next)
        output.push_back(p[k]);
    return GeometryFactory::createLineString(output);
}

LineString* Contour_Algorithm::simplifyLineUsingImprovedAlgorithm(const LineString* line, LineSimplifier simplifier,
                                                                 double tolerance)
{
    if (tooShort(line) || simplifier == nullptr)
        return copyOf(line);
    const IndexList breaks = getMonotoneBreakIndices(line);
    const auto& p = line->getPoints();
    LinePtr result(GeometryFactory::createLineString());
    for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
        GeoVectorT<Point> piecePoints;
        for (std::uint64_t k = breaks[b]; k <= breaks[b + 1]; ++k)
            piecePoints.push_back(p[k]);
        const LinePtr piece(GeometryFactory::createLineString(piecePoints));
        LinePtr simplified(simplifier(piece.get(), tolerance));
        if (simplified == nullptr || simplified->isEmpty())
            continue;
        if (result->isEmpty()) {
            result = std::move(simplified);
            continue;
        }
        // Consecutive pieces share their break vertex, which every
        // simplifier keeps: appending the rest is the join.
        if (simplified->getStart() == result->getEnd()) {
            auto& target = result->getPoints();
            const auto& source = simplified->getPoints();
            target.insert(target.end(), source.begin() + 1, source.end());
            continue;
        }
        GeoVectorT<LineString*> pair;
        pair.push_back(result.get());
        pair.push_back(simplified.get());
        LineString* merged = Algorithm::LineStringsMerger::mergeLineStrings(pair, 0.0);
        if (merged != nullptr)
            result.reset(merged);
        else
            result->getPoints().insert(result->getPoints().end(), simplified->getPoints().begin(),
                                       simplified->getPoints().end());
    }
    return result.release();
}

} // namespace IsolineKernel
} // namespace Vel
