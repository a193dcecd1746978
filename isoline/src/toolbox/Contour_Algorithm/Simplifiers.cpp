// The four line simplifiers of the contour steps.

#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/noding/LineStringsMerger.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The gradual simplifier over a tournament tree of the areas, for lines
// whose areas and tree stay in the caches.
LineString* removeSmallTrianglesByTree(const LineString* line, double areaThreshold)
{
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

// The removal order of the gradual simplifier: the smallest (area,
// position) first. Areas are never negative (a zero is always +0), and the
// bit patterns of such doubles order as their values, so a key compares its
// area's bits and then the vertex position.
//
// Keys wait in buckets of an eighth of an octave of area each (the sign,
// exponent and three leading fraction bits of the area), in a run of
// buckets from the smallest key on; keys beyond the run wait apart and are
// spread over a new run when the first is used up. The lowest bucket not
// yet taken becomes the front: it is sorted once (a counting pass on the
// next bits, then each small group) and read in order. A key pushed into a
// bucket already taken goes to a small binary heap beside the front
// instead; popping takes the smaller of the two. The removals' new areas
// almost always lie in later buckets, so most keys are written once, sorted
// once and read once, in runs of memory; the front also tells the caller
// which vertices come next, so their records can be fetched early.
//
// Keys are never removed: the caller skips a key that is out of date.
template <typename Index>
class RemovalQueue {
public:
    // Packed to 12 bytes with 32-bit positions: keys are most of the
    // memory the queue moves.
#pragma pack(push, 4)
    struct Key {
        std::uint64_t area;
        Index vertex;
    };
#pragma pack(pop)

    // An empty queue whose first run of buckets starts at the area of the
    // smallest key to come before the first pop.
    explicit RemovalQueue(std::uint64_t smallest) : m_base(smallest >> kFractionShift), m_buckets(kRun) {}

    void push(const Key& key)
    {
        const std::uint64_t bucket = key.area >> kFractionShift;
        if (bucket < m_base + m_taken) {
            m_late.push_back(key);
            std::push_heap(m_late.begin(), m_late.end(), After{});
            return;
        }
        file(key, bucket);
    }

    // The smallest key; false when there is none.
    bool pop(Key& key)
    {
        if (m_next == m_front.size() && m_late.empty() && !takeBucket())
            return false;
        if (!m_late.empty() && (m_next == m_front.size() || before(m_late.front(), m_front[m_next]))) {
            std::pop_heap(m_late.begin(), m_late.end(), After{});
            key = m_late.back();
            m_late.pop_back();
            return true;
        }
        key = m_front[m_next++];
        return true;
    }

    // The key that the front holds this many places after the next one, or
    // null; a key pushed meanwhile may still come first.
    const Key* ahead(std::size_t places) const
    {
        return m_next + places < m_front.size() ? &m_front[m_next + places] : nullptr;
    }

private:
    static constexpr int kFractionShift = 52 - 3;
    static constexpr std::size_t kRun = std::size_t{64} << 3;
    static constexpr std::uint32_t kLargeGroup = 32;

    static bool before(const Key& a, const Key& b)
    {
        return a.area < b.area || (a.area == b.area && a.vertex < b.vertex);
    }
    struct Before {
        bool operator()(const Key& a, const Key& b) const { return before(a, b); }
    };
    struct After {
        bool operator()(const Key& a, const Key& b) const { return before(b, a); }
    };

    void file(const Key& key, std::uint64_t bucket)
    {
        const std::uint64_t k = bucket - m_base;
        if (k < kRun)
            m_buckets[k].push_back(key);
        else
            m_beyond.push_back(key);
    }

    // A new run of buckets from the smallest key beyond the last one (there
    // is one at least).
    void spread()
    {
        std::vector<Key> keys;
        keys.swap(m_beyond);
        m_taken = 0;
        std::uint64_t lowest = keys[0].area >> kFractionShift;
        for (const Key& key : keys)
            lowest = std::min(lowest, key.area >> kFractionShift);
        m_base = lowest;
        for (const Key& key : keys)
            file(key, key.area >> kFractionShift);
    }

    // The next filled bucket, sorted, as the front; false when every key is
    // taken.
    bool takeBucket()
    {
        for (;;) {
            while (m_taken < kRun) {
                std::vector<Key>& bucket = m_buckets[m_taken++];
                if (bucket.empty())
                    continue;
                m_front.swap(bucket);
                bucket.clear();
                m_next = 0;
                sortFront();
                return true;
            }
            if (m_beyond.empty())
                return false;
            spread();
        }
    }

    static void insertionSort(Key* first, Key* last)
    {
        for (Key* i = first + 1; i < last; ++i) {
            const Key key = *i;
            Key* j = i;
            for (; j > first && before(key, j[-1]); --j)
                *j = j[-1];
            *j = key;
        }
    }

    // The front's keys share the bucket's bits: a counting pass on the bits
    // below them puts them in groups of a few keys, in order between the
    // groups; one insertion pass then orders each group (a key never moves
    // past the start of its group). A group too large for that is sorted on
    // its own.
    void sortFront()
    {
        const std::size_t count = m_front.size();
        if (count > 16) {
            int bits = 1;
            while (bits < 16 && (std::size_t{4} << bits) < count)
                ++bits;
            const int shift = kFractionShift - bits;
            const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
            m_ends.assign((std::size_t{1} << bits) + 1, 0);
            for (const Key& key : m_front)
                ++m_ends[((key.area >> shift) & mask) + 1];
            std::uint32_t largest = 0;
            for (std::size_t g = 1; g < m_ends.size(); ++g) {
                largest = std::max(largest, m_ends[g]);
                m_ends[g] += m_ends[g - 1];
            }
            m_sorted.resize(count);
            for (const Key& key : m_front)
                m_sorted[m_ends[(key.area >> shift) & mask]++] = key;
            m_front.swap(m_sorted);
            if (largest > kLargeGroup) {
                // Each group now ends where the next one started.
                std::size_t from = 0;
                for (std::size_t g = 0; g + 1 < m_ends.size(); ++g) {
                    const std::size_t to = m_ends[g];
                    if (to - from > kLargeGroup)
                        std::sort(m_front.begin() + static_cast<std::ptrdiff_t>(from),
                                  m_front.begin() + static_cast<std::ptrdiff_t>(to), Before{});
                    from = to;
                }
            }
        }
        insertionSort(m_front.data(), m_front.data() + count);
    }

    std::uint64_t m_base = 0;
    std::size_t m_taken = 0;
    std::vector<std::vector<Key>> m_buckets;
    std::vector<Key> m_beyond;
    std::vector<Key> m_front;
    std::size_t m_next = 0;
    std::vector<Key> m_late;
    std::vector<std::uint32_t> m_ends;
    std::vector<Key> m_sorted;
};

// From this many vertices on, the gradual simplifier keeps its areas in a
// removal queue instead of a tournament tree.
constexpr std::size_t kQueuedFrom = 16384;

// The bits of a non-negative area, in the order of the values.
std::uint64_t orderBits(double area)
{
    std::uint64_t bits;
    std::memcpy(&bits, &area, sizeof bits);
    return bits;
}

// The gradual simplifier over a removal queue, with vertex positions of the
// given width.
template <typename Index>
LineString* removeSmallTriangles(const LineString* line, double areaThreshold)
{
    // The vertices stay in a linked list by their original positions (the
    // ends linked to themselves). Each vertex keeps its coordinates and the
    // area of its last queued key beside its links: the removals jump along
    // the line in area order, and one record a vertex is one memory access
    // instead of several.
    //
    // A vertex's queued area is never above its current one: a key is
    // pushed when the area falls below the queued one, and when it grows the
    // old key stays; popped, it is pushed again with the current area. So a
    // popped key that matches its vertex's current area is the smallest of
    // all.
    const auto& p = line->getPoints();
    const std::size_t n = p.size();
    // The queued area of a vertex without a key: an end point, a removed
    // vertex, or one whose area is not below the threshold (or is not a
    // number: the scan never picks such a vertex).
    constexpr std::uint64_t kNotQueued = ~std::uint64_t{0};
    struct Vertex {
        double x, y;
        std::uint64_t queued;
        Index previous, next;
    };
    std::vector<Vertex> vertices(n);
    for (std::size_t k = 0; k < n; ++k)
        vertices[k] = Vertex{p[k].getX(), p[k].getY(), kNotQueued, static_cast<Index>(k == 0 ? 0 : k - 1),
                             static_cast<Index>(k + 1 == n ? k : k + 1)};
    // TriTopoPolygon::getTriArea on the plain coordinates, without making
    // points: offsets from the first corner, half the absolute cross
    // product (+0 for no area).
    auto areaOf = [&](const Vertex& b) {
        const Vertex& a = vertices[b.previous];
        const Vertex& c = vertices[b.next];
        const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        return std::fabs(cross) * 0.5;
    };
    std::uint64_t smallest = kNotQueued;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double area = areaOf(vertices[k]);
        if (area < areaThreshold) {
            vertices[k].queued = orderBits(area);
            smallest = std::min(smallest, vertices[k].queued);
        }
    }
    using Queue = RemovalQueue<Index>;
    using Key = typename Queue::Key;
    Queue queue(smallest);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        if (vertices[k].queued != kNotQueued)
            queue.push(Key{vertices[k].queued, static_cast<Index>(k)});
    }
    // A neighbour's new area: a key when it fell below the queued one.
    auto update = [&](Index k) {
        Vertex& b = vertices[k];
        const double area = areaOf(b);
        if (!(area < areaThreshold))
            return;
        const std::uint64_t bits = orderBits(area);
        if (b.queued != kNotQueued && bits >= b.queued)
            return;
        b.queued = bits;
        queue.push(Key{bits, k});
    };

    Key top;
    while (queue.pop(top)) {
        // The records of the vertices the front names next, fetched a few
        // removals early (the neighbours' a little later, once their links
        // are in).
        if (const Key* soon = queue.ahead(8))
            __builtin_prefetch(&vertices[soon->vertex]);
        if (const Key* sooner = queue.ahead(4)) {
            const Vertex& v = vertices[sooner->vertex];
            __builtin_prefetch(&vertices[v.previous]);
            __builtin_prefetch(&vertices[v.next]);
        }
        if (const Key* next = queue.ahead(2)) {
            const Vertex& v = vertices[next->vertex];
            __builtin_prefetch(&vertices[vertices[v.previous].previous]);
            __builtin_prefetch(&vertices[vertices[v.next].next]);
        }
        Vertex& v = vertices[top.vertex];
        // A later key of the vertex replaced this one, or it is removed.
        if (v.queued != top.area)
            continue;
        const double area = areaOf(v);
        const std::uint64_t bits = orderBits(area);
        if (bits != top.area) {
            // The area grew since the key was pushed.
            if (area < areaThreshold) {
                v.queued = bits;
                queue.push(Key{bits, top.vertex});
            } else {
                v.queued = kNotQueued;
            }
            continue;
        }
        v.queued = kNotQueued;
        const Index left = v.previous, right = v.next;
        vertices[left].next = right;
        vertices[right].previous = left;
        if (left != 0)
            update(left);
        if (right + 1 != n)
            update(right);
    }
    GeoVectorT<Point> output;
    std::size_t k = 0;
    for (; k + 1 < n; k = vertices[k].next)
        output.push_back(p[k]);
    output.push_back(p[k]);
    return GeometryFactory::createLineString(output);
}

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
    // The tree is faster while a line is short; on longer ones its walks
    // from leaf to root miss the caches more and more, and the queue's runs
    // of memory keep the cost per removal nearly flat.
    if (line->getPointsCount() < kQueuedFrom)
        return removeSmallTrianglesByTree(line, areaThreshold);
    // Positions of 32 bits keep a vertex record to half a cache line.
    if (line->getPointsCount() < std::numeric_limits<std::uint32_t>::max())
        return removeSmallTriangles<std::uint32_t>(line, areaThreshold);
    return removeSmallTriangles<std::size_t>(line, areaThreshold);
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
