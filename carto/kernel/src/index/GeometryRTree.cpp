/*
 * Keeps geometries in a spatial tree beside a table of records (serial, ids, entry count) and
 * answers window, relation, pattern and grouping queries on them. A query first collects
 * candidates by envelope from the tree, narrows them by layer, then tests the exact relation on
 * prepared or plain geometries. Where result lists are joined, insertion serials give the order.
 * Grouping builds on the same steps and gathers related geometries into connected groups.
 * Inserting, loading, removing and clearing must change tree and table together, since searches
 * read ids, layers and serials from the table.
 */
#include <CartoKernel/index/GeometryRTree.h>

#include "GeometryIndexRecord.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using Geometries::Envelope;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;
using StoreCore::SpatialOperations;

namespace {

typedef std::vector<Geometry*> Candidates;

// A DE-9IM pattern has nine cells, one for each pairing of interior, boundary and exterior of two
// geometries. validPattern refuses a caller's text of another length before it reaches the relate
// call.
constexpr std::size_t kPatternLength = 9;
// Read row by row, first geometry against second: the interiors meet, the first one's interior and
// boundary stay off the second's boundary and exterior, and the second reaches beyond the first. A
// small square well within a larger one matches; one that shares part of the larger one's edge
// does not, because the boundaries meet (fifth cell F).
constexpr const char* kInsidePattern = "TFF*FFTTT";
// aggregateOperate hands its mode argument on unchanged, so these five values are part of what its
// callers pass and cannot be renumbered here alone.
constexpr int kSetIntersection = 0;
constexpr int kSetUnion = 1;
constexpr int kSetDifference = 2;
constexpr int kSetSymmetric = 3;
constexpr int kSetIncludes = 4;
// Tested as a bit, so other bits set in the mode given to groupWithin make no difference.
constexpr unsigned char kKeepNeighbours = 0x1;
// The probe buffer of the grouping with tolerance.
constexpr int kProbeQuadrantSegments = 16;
constexpr int kProbeEndCap = 3;
constexpr int kProbeJoin = 1;

// Checks the length only; the characters themselves are left to the relate call.
bool validPattern(const char* pattern)
{
    return pattern != nullptr && std::strlen(pattern) == kPatternLength;
}

// Multiset operation on lists ordered by key (a total order on the
// pointers); out in key order. Returns the inclusion answer for mode 4.
template <class Key>
bool setOperate(Candidates a, Candidates b, Candidates& out, int mode, Key key)
{
    // The std algorithms need both inputs sorted by the very comparison they are given, hence one
    // less for all of them; the lists come by value because they are sorted here. Repeats count:
    // with a = {A, A, B} and b = {A}, the union is {A, A, B}, the difference {A, B} and the
    // intersection {A}.
    auto less = [&key](Geometry* x, Geometry* y) { return key(x) < key(y); };
    std::stable_sort(a.begin(), a.end(), less);
    std::stable_sort(b.begin(), b.end(), less);
    out.clear();
    switch (mode) {
    case kSetIntersection:
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), less);
        return true;
    case kSetUnion:
        std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), less);
        return true;
    case kSetDifference:
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), less);
        return true;
    case kSetSymmetric:
        std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), less);
        return true;
    // out stays empty and the answer is the return value alone. It holds when a has each element
    // of b at least as many times as b does, so an empty b is included in any a.
    case kSetIncludes:
        return std::includes(a.begin(), a.end(), b.begin(), b.end(), less);
    default:
        return true;
    }
}

// Ranks by first occurrence in a, then in b.
class FirstOccurrence {
public:
    // emplace leaves an existing rank alone, so a repeated pointer keeps its first rank and the
    // ranks run without gaps: a = {P, Q, P} and b = {R, Q} give P 0, Q 1, R 2.
    FirstOccurrence(const Candidates& a, const Candidates& b)
    {
        for (const Candidates* list : {&a, &b})
            for (Geometry* g : *list)
                m_rank.emplace(g, m_rank.size());
    }
    // at throws for a pointer that was in neither list, so the lists sorted by this key must be
    // the ones it was built from.
    std::size_t operator()(Geometry* g) const { return m_rank.at(g); }

private:
    std::unordered_map<Geometry*, std::size_t> m_rank;
};

void toList(const Candidates& from, GeometryRTree::GeometryList& to)
{
    to.clear();
    to.reserve(from.size());
    for (Geometry* g : from)
        to.push_back(g);
}

Candidates fromList(const GeometryRTree::GeometryList& from)
{
    return Candidates(from.begin(), from.end());
}

// Keeps the candidates whose layer is listed (all for an empty list).
template <class LayerOf>
void filterLayers(const GeometryRTree::LayerList& layers, Candidates& items, LayerOf layerOf)
{
    if (layers.empty())
        return;
    // A single layer is compared directly, which spares building the set. Both ways keep the
    // remaining items in their order, as remove_if moves them forward without reordering.
    if (layers.size() == 1) {
        const int only = layers[0];
        items.erase(std::remove_if(items.begin(), items.end(), [&](Geometry* g) { return layerOf(g) != only; }),
                    items.end());
        return;
    }
    const std::set<int> kept(layers.begin(), layers.end());
    items.erase(std::remove_if(items.begin(), items.end(), [&](Geometry* g) { return kept.count(layerOf(g)) == 0; }),
                items.end());
}

// A prepared geometry released at the end of a search.
class Prepared {
public:
    // The prepared form can be null for a geometry that cannot be prepared; get then returns null
    // and collectRelated turns to the plain test.
    explicit Prepared(const Geometry* geometry) : m_prepared(GeometryPreparedAlgo::create(geometry)) {}
    ~Prepared() { GeometryPreparedAlgo::destroy(m_prepared); }
    // A copy would hold the same pointer and destroy the prepared form a second time.
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    const PreparedGeometry* get() const { return m_prepared; }

private:
    PreparedGeometry* m_prepared;
};

// Must agree with the prepared overload of spatialRelation, which answers false for a relation it
// does not list: one added here alone would never find a hit.
bool hasPreparedForm(SpatialOperations relation)
{
    switch (relation) {
    case StoreCore::SpatialOperations_Contains:
    case StoreCore::SpatialOperations_Crosses:
    case StoreCore::SpatialOperations_Disjoint:
    case StoreCore::SpatialOperations_Intersects:
    case StoreCore::SpatialOperations_Overlaps:
    case StoreCore::SpatialOperations_Touches:
    case StoreCore::SpatialOperations_Within:
    case StoreCore::SpatialOperations_CoveredBy:
        return true;
    default:
        return false;
    }
}

// The candidates that stand in the relation to the query, in candidate
// order (Disjoint is tested as Intersects; the caller takes the
// complement). With the query first, the relations with a prepared form
// are tested on the prepared query, the others (Equals, Inside,
// EnvelopeIntersects) as (query, candidate); with the candidate first,
// Intersects uses the prepared query (it is symmetric) and the others are
// tested as (candidate, query). A query that cannot be prepared is tested
// plainly.
void collectRelated(const Candidates& candidates, const Geometry* query, SpatialOperations relation,
                    bool queryFirst, bool firstOnly, Candidates& hits)
{
    hits.clear();
    const SpatialOperations tested =
        relation == StoreCore::SpatialOperations_Disjoint ? StoreCore::SpatialOperations_Intersects : relation;
    // With the candidate first, a prepared query would stand on the wrong side:
    // Contains(candidate, query) is a different question from Contains(query, candidate).
    // Intersects has the same answer both ways, so it alone keeps the prepared form there.
    const bool usePrepared = queryFirst ? hasPreparedForm(tested) : tested == StoreCore::SpatialOperations_Intersects;
    // Intersects between two plain polygons is answered on their vertices
    // as the prepared test answers it; the query is prepared only when a
    // candidate needs that.
    const bool direct = usePrepared && tested == StoreCore::SpatialOperations_Intersects;
    // Lives across the whole loop, so the query is prepared at most once however many candidates
    // need it.
    std::unique_ptr<Prepared> prepared;
    if (usePrepared && !direct)
        prepared.reset(new Prepared(query));
    for (Geometry* candidate : candidates) {
        if (candidate == nullptr)
            continue;
        // 0 and 1 are final answers. A negative one sends this candidate on to the prepared test,
        // or to the plain one if preparing fails.
        int answer = direct ? GeometryPreparedAlgo::polygonsIntersect(query, candidate) : -1;
        if (answer < 0 && usePrepared && !prepared)
            prepared.reset(new Prepared(query));
        // A failed preparation leaves the Prepared object in place with a null inside, so it is
        // not attempted again for the next candidate.
        const bool prepares = prepared && prepared->get() != nullptr;
        bool holds = false;
        if (answer >= 0)
            holds = answer == 1;
        else if (prepares)
            holds = GeometryRTree::spatialRelation(prepared->get(), candidate, tested);
        else if (queryFirst)
            holds = GeometryRTree::spatialRelation(query, candidate, tested);
        else
            holds = GeometryRTree::spatialRelation(candidate, query, tested);
        if (!holds)
            continue;
        hits.push_back(candidate);
        if (firstOnly)
            break;
    }
}

void collectPattern(const Candidates& candidates, const Geometry* query, const char* pattern, bool queryFirst,
                    bool firstOnly, Candidates& hits)
{
    // Cleared before the pattern is checked, so a null pattern or one of the wrong length gives no
    // hits rather than the previous ones.
    hits.clear();
    if (!validPattern(pattern))
        return;
    for (Geometry* candidate : candidates) {
        if (candidate == nullptr)
            continue;
        // The matrix is read from the side of the first operand, so swapping the operands
        // transposes it: a pattern that says within in one order says contains in the other.
        const bool holds = queryFirst ? GeometryRTree::spatialRelation(query, candidate, pattern)
                                      : GeometryRTree::spatialRelation(candidate, query, pattern);
        if (!holds)
            continue;
        hits.push_back(candidate);
        if (firstOnly)
            break;
    }
}

// The parts of a compound pattern and the set operation joining them.
void splitCompound(const std::string& text, std::vector<std::string>& parts, int& mode)
{
    // Empty pieces are dropped, so cutting "A&&B" or "&A&B" at '&' gives A and B in both cases.
    auto cut = [&text](char separator) {
        std::vector<std::string> out;
        std::string current;
        for (char c : text) {
            if (c == separator) {
                if (!current.empty())
                    out.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        if (!current.empty())
            out.push_back(current);
        return out;
    };
    const char separators[] = {'&', '+', '-'};
    const int modes[] = {kSetIntersection, kSetUnion, kSetDifference};
    // The separators are tried in this order and the first that yields two parts wins, so one text
    // has one operation. "T********+F********" stays whole for '&' and splits for '+', which makes
    // a union. In a text that mixes '&' and '+', the cut is made at '&' and the '+' stays inside a
    // part; two patterns around a '+' are nineteen characters long and match nothing.
    for (int i = 0; i < 3; ++i) {
        parts = cut(separators[i]);
        mode = modes[i];
        if (parts.size() >= 2)
            return;
    }
    // This leaves one part, or none when the text holds nothing but '-'. The mode is then the
    // difference, which compoundSearch does not come to apply to a single part.
    parts = cut('-');
}

// Fills groups depth first from seeds in item order. A member reached from
// another one is expanded too, so that under a relation that is not
// symmetric the fill still ends only when its stack is empty.
template <class Neighbours>
void fillGroups(const Candidates& items, const Neighbours& neighbours, std::vector<Candidates>& groups)
{
    // Decides only which items still start a group of their own; it does not stop the walk below.
    std::unordered_set<Geometry*> grouped;
    for (Geometry* seed : items) {
        if (grouped.count(seed) != 0)
            continue;
        // Starts empty for each seed, so the walk is bounded by this group alone. Under a relation
        // that is not symmetric a geometry can therefore stand in two groups: if B leads to A but
        // A not to B, the seed A gives {A} and the later seed B gives {B, A}.
        std::unordered_set<Geometry*> inGroup;
        Candidates members;
        auto add = [&](Geometry* g) {
            if (inGroup.insert(g).second)
                members.push_back(g);
        };
        add(seed);
        Candidates stack(1, seed);
        // Links carry over from one neighbour to the next: if A lists B and B lists C, the seed A
        // takes in B, then C, although A and C are not related themselves. inGroup lets each
        // geometry onto the stack once at most, so the loop ends.
        while (!stack.empty()) {
            Geometry* a = stack.back();
            stack.pop_back();
            // A neighbour without an entry of its own still belongs to the group but leads no
            // further.
            const auto found = neighbours.find(a);
            if (found == neighbours.end())
                continue;
            for (Geometry* e : found->second) {
                if (e == a) {
                    add(a);
                } else if (inGroup.count(e) == 0) {
                    add(e);
                    stack.push_back(e);
                }
            }
        }
        grouped.insert(members.begin(), members.end());
        groups.push_back(members);
    }
}

// ---- Distance test of the grouping with tolerance ---------------------------
//
// A polygon's round buffer at distance t meets a geometry exactly when the
// geometry lies within t of the polygon. Testing that distance directly
// gives the probe's answer without building, repairing and preparing a
// buffer per item; it is used for polygons whose rings GEOS would take as
// they are (closed, four points or more, finite), the others keep the
// buffered probe.

bool plainRing(const Geometries::LinearRing* ring)
{
    // Four points are the least for a closed ring with an area, since the last repeats the first:
    // (0,0) (4,0) (0,3) (0,0) passes, while the same triangle without its closing point has three
    // and fails.
    if (ring == nullptr || ring->getPointsCount() < 4)
        return false;
    const Geometries::Point& first = ring->getPoint(0);
    const Geometries::Point& last = ring->getPoint(ring->getPointsCount() - 1);
    // Compared exactly, because SegmentSet::addRing adds no closing segment; a ring with even a
    // tiny opening would be tested with a gap in its boundary.
    if (first.getX() != last.getX() || first.getY() != last.getY())
        return false;
    for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i)
        if (!std::isfinite(ring->getPoint(i).getX()) || !std::isfinite(ring->getPoint(i).getY()))
            return false;
    return true;
}

bool plainPolygon(const Geometries::Polygon* polygon)
{
    if (polygon == nullptr || !plainRing(polygon->getExteriorRing()))
        return false;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (!plainRing(polygon->getInteriorRing(i)))
            return false;
    return true;
}

// The parts of a Polygon or MultiPolygon whose rings are all plain; false
// (and no parts) for anything else.
bool plainPolygonParts(const Geometry* geometry, std::vector<const Geometries::Polygon*>& parts)
{
    // The parts point into the geometry, so they can be used only as long as it lives and keeps
    // its rings.
    parts.clear();
    if (geometry == nullptr)
        return false;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
        if (!plainPolygon(polygon))
            return false;
        parts.push_back(polygon);
        return true;
    }
    if (geometry->getGeometryType() != Geometries::GeometryType_MultiPolygon)
        return false;
    const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
    // Without parts there are no segments and no first vertex to test, so an empty MultiPolygon is
    // left to the buffered probe.
    if (multi->getCount() == 0)
        return false;
    for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
        const Geometries::Polygon* polygon = multi->getPolygon(i);
        // One unfit ring in one part rules out the whole geometry. The parts found so far are
        // dropped, since a test on some of them could miss the nearest one.
        if (!plainPolygon(polygon)) {
            parts.clear();
            return false;
        }
        parts.push_back(polygon);
    }
    return true;
}

// The rings of some polygon parts as one list of segments with their
// bounds, so that the pair loop below reads contiguous memory.
struct SegmentSet {
    struct Segment {
        double x0, y0, x1, y1;
        double minX, minY, maxX, maxY;
    };
    std::vector<Segment> segments;
    Envelope envelope;

    void assign(const std::vector<const Geometries::Polygon*>& parts)
    {
        // clear keeps the capacity of the vector, so groupWithin can refill the same set for one
        // candidate after another without allocating each time.
        segments.clear();
        // Bounds only ever grow in addRing, so those of the previous geometry must go first.
        envelope = Envelope();
        for (const Geometries::Polygon* polygon : parts) {
            addRing(polygon->getExteriorRing());
            for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
                addRing(polygon->getInteriorRing(i));
        }
    }

private:
    void addRing(const Geometries::LinearRing* ring)
    {
        // Written as i + 1 < count because the count is unsigned: count - 1 would wrap round for
        // an empty ring. A ring of five points gives four segments.
        for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
            const Geometries::Point& a = ring->getPoint(i);
            const Geometries::Point& b = ring->getPoint(i + 1);
            segments.push_back(Segment{a.getX(), a.getY(), b.getX(), b.getY(), std::min(a.getX(), b.getX()),
                                       std::min(a.getY(), b.getY()), std::max(a.getX(), b.getX()),
                                       std::max(a.getY(), b.getY())});
            // Taking the start points is enough: the ring is closed, so its last point equals the
            // first and has already been included.
            envelope.expandToInclude(a);
        }
    }
};

// Projects the point on the segment and clamps the foot to its ends. For the segment (0,0)-(10,0),
// the point (3,4) gives r = 0.3, foot (3,0) and result 16; the point (13,4) would give r = 1.3, is
// clamped to 1 and gives 9 + 16 = 25.
double pointSegmentDistanceSquared(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    double r = 0.0;
    // A segment of no length keeps r at 0 and is treated as the point it is, which avoids a
    // division by zero.
    if (length2 > 0.0)
        r = std::max(0.0, std::min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2));
    const double ex = x0 + r * dx - px;
    const double ey = y0 + r * dy - py;
    return ex * ex + ey * ey;
}

// Twice the signed area of the triangle a, b, c: positive when c lies left of the line from a to
// b, negative when right, zero when on it. For a (0,0), b (1,0) and c (0,1) it is 1.
double orientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether two segments come within the distance (squared) of each other:
// they cross, or an end point lies that close to the other segment.
bool segmentsWithin(const SegmentSet::Segment& s, const SegmentSet::Segment& t, double distance2)
{
    const double o1 = orientation(s.x0, s.y0, s.x1, s.y1, t.x0, t.y0);
    const double o2 = orientation(s.x0, s.y0, s.x1, s.y1, t.x1, t.y1);
    const double o3 = orientation(t.x0, t.y0, t.x1, t.y1, s.x0, s.y0);
    const double o4 = orientation(t.x0, t.y0, t.x1, t.y1, s.x1, s.y1);
    // Strict signs catch only a proper crossing, where each segment has its ends on opposite sides
    // of the other. Segments that merely touch, or overlap on one line, give a zero and pass to
    // the distance tests, where an end point on the other segment has distance 0.
    if (((o1 < 0.0 && o2 > 0.0) || (o1 > 0.0 && o2 < 0.0)) && ((o3 < 0.0 && o4 > 0.0) || (o3 > 0.0 && o4 < 0.0)))
        return true;
    // Segments that do not cross are nearest at an end point of one of them, so testing the four
    // end points is enough. Both sides are squared, which saves the roots; a gap of exactly the
    // distance counts as within.
    return pointSegmentDistanceSquared(t.x0, t.y0, s.x0, s.y0, s.x1, s.y1) <= distance2 ||
           pointSegmentDistanceSquared(t.x1, t.y1, s.x0, s.y0, s.x1, s.y1) <= distance2 ||
           pointSegmentDistanceSquared(s.x0, s.y0, t.x0, t.y0, t.x1, t.y1) <= distance2 ||
           pointSegmentDistanceSquared(s.x1, s.y1, t.x0, t.y0, t.x1, t.y1) <= distance2;
}

// 1 when a part of inner lies in the interior of a part of outer, 0 when
// none does, -1 when the point test has no answer.
int partInside(const std::vector<const Geometries::Polygon*>& inner,
               const std::vector<const Geometries::Polygon*>& outer)
{
    for (const Geometries::Polygon* part : inner) {
        // One vertex can speak for the whole ring because polygonsWithin calls this after finding
        // no two boundary segments within the distance: the ring then cannot pass from inside the
        // container to outside.
        const Geometries::Point& vertex = part->getExteriorRing()->getPoint(0);
        for (const Geometries::Polygon* container : outer) {
            const int inside = GeometryPreparedAlgo::polygonContainsPoint(container, vertex);
            // An undecided -1 is handed on just like 1, so that polygonsWithin reports it and the
            // caller turns to the buffered probe.
            if (inside != 0)
                return inside;
        }
    }
    return 0;
}

// Whether the polygons a and b (plain parts) lie within distance of each
// other; -1 when it cannot be told here. With no two boundaries that
// close, they are that close only when one holds a part of the other, and
// then it holds that part's first vertex.
int polygonsWithin(const SegmentSet& a, const std::vector<const Geometries::Polygon*>& aParts, const SegmentSet& b,
                   const std::vector<const Geometries::Polygon*>& bParts, double distance)
{
    // Coarse test first: with a spanning 0 to 10 in x and a distance of 2, the reach is -2 to 12,
    // and a polygon starting at 15 is turned down without a look at its segments.
    Envelope reach = a.envelope;
    reach.expandBy(distance);
    if (!reach.intersect(b.envelope))
        return 0;
    const double distance2 = distance * distance;
    for (const SegmentSet::Segment& s : b.segments) {
        // A segment of b outside the reach is too far from all segments of a, so the inner loop is
        // spared for it.
        if (s.maxX < reach.getMinX() || s.minX > reach.getMaxX() || s.maxY < reach.getMinY() ||
            s.minY > reach.getMaxY())
            continue;
        for (const SegmentSet::Segment& t : a.segments) {
            // The gap between two boxes along one axis is never more than the distance between
            // their contents. With s.minX at 13, t.maxX at 10 and a distance of 2, the gap of 3
            // rules out the pair before the costlier test.
            if (s.minX - t.maxX > distance || t.minX - s.maxX > distance || s.minY - t.maxY > distance ||
                t.minY - s.maxY > distance)
                continue;
            if (segmentsWithin(s, t, distance2))
                return 1;
        }
    }
    // A polygon deep inside another has its boundary far from the other's, yet the two are at
    // distance zero. Either may be the container, so both directions are asked.
    const int aInB = partInside(aParts, bParts);
    if (aInB != 0)
        return aInB;
    return partInside(bParts, aParts);
}

// The geometries of a grouping as numbered nodes: a flat open-addressing
// table from pointer to node, each node's rank and geometry, and a
// union-find over the nodes.
class GroupNodes {
public:
    // Answers for a geometry without a node, so it must not be used as a node number.
    static constexpr std::uint32_t kNone = UINT32_MAX;

    explicit GroupNodes(std::size_t expected)
    {
        // A power of two, so that a mask can stand for the modulo, and more than twice the
        // expected count, so that the listed geometries cause no growth: 7 expected gives 16
        // slots, 10 needs 22 and gives 32.
        std::size_t capacity = 16;
        while (capacity < 2 * expected + 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot{nullptr, kNone});
        m_nodes.reserve(expected);
    }

    std::size_t size() const { return m_nodes.size(); }

    std::uint32_t find(const Geometry* g) const
    {
        // Walks on from the home slot and wraps at the end of the table. The walk ends because add
        // keeps at least half of the slots empty, and an empty slot proves that g was not added.
        for (std::size_t at = home(g);; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[at];
            if (slot.key == g)
                return slot.node;
            if (slot.key == nullptr)
                return kNone;
        }
    }

    // The node of g, made with the rank when g has none yet.
    std::uint32_t add(Geometry* g, std::uint64_t rank)
    {
        // Comes before the home slot is worked out, because growing changes the mask and moves the
        // entries. With 16 slots the ninth node makes 2 * 9 = 18 > 16 and doubles the table.
        if (2 * (m_nodes.size() + 1) > m_slots.size())
            grow();
        std::size_t at = home(g);
        while (m_slots[at].key != nullptr) {
            // The rank given first stays; a second add of the same geometry only returns its node.
            if (m_slots[at].key == g)
                return m_slots[at].node;
            at = (at + 1) & (m_slots.size() - 1);
        }
        // Numbers follow the order of adding and do not change when the table grows, so callers
        // may keep them across later additions. A new node is its own parent, a component of one.
        const std::uint32_t node = static_cast<std::uint32_t>(m_nodes.size());
        m_slots[at] = Slot{g, node};
        m_nodes.push_back(Node{g, rank, node});
        return node;
    }

    std::uint64_t rank(std::uint32_t node) const { return m_nodes[node].rank; }
    Geometry* geometry(std::uint32_t node) const { return m_nodes[node].geometry; }

    // Points the nodes it passes at their grandparents, which shortens the path for later calls.
    // It therefore writes to the nodes even though it only answers a question.
    std::uint32_t root(std::uint32_t node)
    {
        while (m_nodes[node].parent != node) {
            m_nodes[node].parent = m_nodes[m_nodes[node].parent].parent;
            node = m_nodes[node].parent;
        }
        return node;
    }
    void join(std::uint32_t a, std::uint32_t b)
    {
        a = root(a);
        b = root(b);
        // The smaller number becomes the root. A parent thus never has a higher number than its
        // child, which keeps the links free of cycles.
        if (a != b)
            m_nodes[std::max(a, b)].parent = std::min(a, b);
    }

private:
    struct Slot {
        const Geometry* key;
        std::uint32_t node;
    };
    struct Node {
        Geometry* geometry;
        std::uint64_t rank;
        std::uint32_t parent;
    };

    std::size_t home(const Geometry* g) const
    {
        // The mask keeps only the low bits, and in aligned pointers those are often alike. The
        // mixing brings the higher bits down, so that neighbouring addresses do not crowd into the
        // same slots.
        std::uint64_t h = reinterpret_cast<std::uintptr_t>(g);
        h ^= h >> 33;
        h *= UINT64_C(0xff51afd7ed558ccd);
        h ^= h >> 33;
        return static_cast<std::size_t>(h) & (m_slots.size() - 1);
    }
    void grow()
    {
        // The home slot depends on the table size, so the entries are placed anew instead of being
        // copied across. Keys are unique already and need no comparison; the nodes themselves stay
        // as they are.
        std::vector<Slot> old(m_slots.size() * 2, Slot{nullptr, kNone});
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.key == nullptr)
                continue;
            std::size_t at = home(slot.key);
            while (m_slots[at].key != nullptr)
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<Node> m_nodes;
};

} // namespace

// Until setOverlayMode is called, grouping goes by Intersects, and the relation searches collect
// all hits instead of stopping at the first.
GeometryRTree::GeometryRTree()
    : m_index(new GeometryIndexRecord()), m_oneResultBreak(false),
      m_overlayMode(StoreCore::SpatialOperations_Intersects)
{
}

GeometryRTree::~GeometryRTree() = default;

GeometryRTree* GeometryRTree::create()
{
    return new GeometryRTree();
}

// Takes the pointer by reference and sets it to null, so calling it again with the same variable
// deletes nothing.
void GeometryRTree::destroy(GeometryRTree*& index)
{
    delete index;
    index = nullptr;
}

// Affects the grouping methods only. A pattern that is not empty takes precedence over the mode
// there; null or empty text brings the mode back into effect. isOverlay tests Intersects whatever
// is set here.
void GeometryRTree::setOverlayMode(const SpatialOperations& mode, const char* pattern)
{
    m_overlayMode = mode;
    m_overlayPattern = pattern == nullptr ? std::string() : std::string(pattern);
}

void GeometryRTree::insert(Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    const Envelope envelope = geometry->getEnvelope();
    const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
    const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
    // Each call adds a tree entry, while the table has one record per pointer that counts them.
    // Inserting the same geometry twice gives two entries in the tree and one record with its
    // first serial.
    m_index->tree.insertRect(lo, hi, geometry);
    m_index->extent.expandToInclude(envelope);
    bool inserted = false;
    GeometryIndexRecord::Item& item = m_index->items.emplace(geometry, inserted);
    if (inserted)
        item.serial = m_index->nextSerial++;
    ++item.entries;
}

void GeometryRTree::insert(Geometry* geometry, int featureId, int layerId)
{
    if (geometry == nullptr)
        return;
    insert(geometry);
    // The insert above has just made or found the record, so the lookup cannot come back empty.
    GeometryIndexRecord::Item& item = *m_index->items.find(geometry);
    // The first ids given to a geometry stay. A geometry first inserted without ids can still
    // receive them from a later call.
    if (!item.hasIds) {
        item.hasIds = true;
        item.featureId = featureId;
        item.layerId = layerId;
    }
}

void GeometryRTree::bulkLoad(const GeometryList& geometries)
{
    std::vector<LoadItem> items;
    items.reserve(geometries.size());
    // The ids here are placeholders: recordIds is false below, so they do not reach the records
    // and looking up the ids of such a geometry returns false.
    for (Geometry* geometry : geometries)
        items.push_back(LoadItem{geometry, -1, -1});
    load(items, false);
}

void GeometryRTree::bulkLoad(const std::vector<LoadItem>& items)
{
    load(items, true);
}

template <class ItemAt, class EnvelopeAt, class Fetch, class MadeBranches>
void GeometryRTree::fillFrom(std::size_t count, ItemAt itemAt, EnvelopeAt envelopeAt, Fetch fetch, bool recordIds,
                             MadeBranches madeBranches)
{
    // Loading replaces the content; it does not add to it.
    clear();
    // The leaf entries are made in place for the packing, without lists of
    // rectangles and ids to copy them from.
    typedef Algorithm::RTree<Geometry*>::Branch Branch;
    std::vector<Branch> branches;
    branches.reserve(count);
    m_index->items.reserve(count);
    // The records land at scattered slots: each one is fetched a few items
    // ahead, so that the waits for memory overlap; items taken out of order
    // are fetched further ahead still, as the record's slot follows from
    // the item.
    const std::size_t ahead = 8;
    for (std::size_t i = 0; i < count; ++i) {
        // Two distances, because the record's slot can be looked up only once the item is at hand:
        // at i = 0 item 16 is fetched and the record of item 8, whose item was due earlier, is
        // fetched too.
        if (i + 2 * ahead < count)
            fetch(i + 2 * ahead);
        if (i + ahead < count && itemAt(i + ahead).geometry != nullptr)
            m_index->items.prefetch(itemAt(i + ahead).geometry);
        const LoadItem& item = itemAt(i);
        // Null items take neither an entry nor a serial. The check also comes before envelopeAt,
        // which in load calls the geometry directly.
        if (item.geometry == nullptr)
            continue;
        const Envelope envelope = envelopeAt(i);
        branches.emplace_back();
        Branch& branch = branches.back();
        branch.m_rect = Algorithm::RTreeRect{{envelope.getMinX(), envelope.getMinY()},
                                             {envelope.getMaxX(), envelope.getMaxY()}};
        branch.m_data = item.geometry;
        m_index->extent.expandToInclude(envelope);
        // The same bookkeeping as in insert, and the two must stay alike: remove and the searches
        // make no difference between items that were loaded and items that were inserted.
        bool inserted = false;
        GeometryIndexRecord::Item& record = m_index->items.emplace(item.geometry, inserted);
        if (inserted)
            record.serial = m_index->nextSerial++;
        ++record.entries;
        if (recordIds && !record.hasIds) {
            record.hasIds = true;
            record.featureId = item.featureId;
            record.layerId = item.layerId;
        }
    }
    // Runs when the branches hold all that is needed and before the tree is packed, so that the
    // caller can give back its input memory first. The accessors must not be used after it.
    madeBranches();
    m_index->tree.bulkLoad(branches);
}

void GeometryRTree::bulkLoad(const std::vector<LoadItem>& items, std::vector<LoadBox>& boxes,
                             std::vector<std::size_t>& order, bool recordIds)
{
    // Position k stands for items[order[k]] with its box boxes[order[k]], so boxes run parallel to
    // items and order must hold valid indexes into both. Serials follow order, not the sequence of
    // items.
    fillFrom(
        order.size(), [&](std::size_t k) -> const LoadItem& { return items[order[k]]; },
        [&](std::size_t k) {
            const LoadBox& box = boxes[order[k]];
            return Envelope(box.minX, box.minY, box.maxX, box.maxY);
        },
        [&](std::size_t k) {
            __builtin_prefetch(&items[order[k]]);
            __builtin_prefetch(&boxes[order[k]]);
        },
        recordIds,
        [&]() {
            // Swapping with an empty vector frees the memory at once, where clear would keep the
            // capacity. Both arguments are therefore empty when the caller gets them back.
            std::vector<LoadBox>().swap(boxes);
            std::vector<std::size_t>().swap(order);
        });
}

void GeometryRTree::load(const std::vector<LoadItem>& items, bool recordIds)
{
    // Takes the items in their own sequence and reads each envelope from the geometry; nothing is
    // fetched ahead or released.
    fillFrom(
        items.size(), [&](std::size_t k) -> const LoadItem& { return items[k]; },
        [&](std::size_t k) { return items[k].geometry->getEnvelope(); }, [](std::size_t) {}, recordIds, []() {});
}

void GeometryRTree::remove(Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    GeometryIndexRecord::Item* at = m_index->items.find(geometry);
    if (at == nullptr)
        return;
    // The entry is looked up under the envelope the geometry has now, so it must still be the one
    // it was inserted with; otherwise the entry may not be found.
    const Envelope envelope = geometry->getEnvelope();
    const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
    const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
    // The tree reports no success: count the pointer's entries under the
    // envelope before and after.
    const auto countUnder = [&]() {
        const std::vector<Geometry*> found = m_index->tree.searchRect(lo, hi);
        return std::count(found.begin(), found.end(), geometry);
    };
    const auto before = countUnder();
    if (before == 0)
        return;
    m_index->tree.removeRect(lo, hi, geometry);
    // An unchanged count means that the tree removed nothing, and the record must then keep its
    // number of entries.
    if (countUnder() == before)
        return;
    // The record goes with the last entry only. As long as another entry of the same pointer
    // remains, its serial and ids do too. The extent is not reduced by a removal.
    if (--at->entries == 0)
        m_index->items.erase(geometry);
}

void GeometryRTree::clear()
{
    // Tree, records and extent go together, or searches would meet geometries without a record.
    // The serial counter runs on, so later items get higher serials than the ones cleared.
    m_index->tree.removeAll();
    m_index->items.clear();
    m_index->extent.reset();
}

bool GeometryRTree::search(const Geometry* geometry, int& featureId, int& layerId) const
{
    // Set before the lookup, so that both ids are -1 whenever the result is false: for a geometry
    // not in the index and for one stored without ids.
    featureId = -1;
    layerId = -1;
    const GeometryIndexRecord::Item* at = m_index->items.find(geometry);
    if (at == nullptr || !at->hasIds)
        return false;
    featureId = at->featureId;
    layerId = at->layerId;
    return true;
}

// ---- Envelope searches -----------------------------------------------------

void GeometryRTree::candidates(const LayerList& layers, const Envelope& envelope, Candidates& out)
{
    // An envelope test only: a geometry returned here may still miss the query itself, which is
    // why the relation searches test each candidate again.
    m_index->hits(envelope, out);
    filterLayers(layers, out, [this](const Geometry* g) { return m_index->layerOf(g); });
}

bool GeometryRTree::search(const Envelope& envelope, GeometryList& out)
{
    return search(LayerList(), envelope, out);
}

bool GeometryRTree::search(int layerId, const Envelope& envelope, GeometryList& out)
{
    // The forms with one layer id wrap it in a list. A list without entries is what means all
    // layers; no single id has that meaning.
    LayerList layers;
    layers.push_back(layerId);
    return search(layers, envelope, out);
}

bool GeometryRTree::search(const LayerList& layers, const Envelope& envelope, GeometryList& out)
{
    // Callers search many windows in a row: the hits go through one kept
    // buffer instead of a list that grows anew for every window.
    Candidates& found = m_index->windowHits;
    candidates(layers, envelope, found);
    // The IDs of the hits are what callers most often look up next.
    for (Geometry* g : found)
        m_index->items.prefetch(g);
    toList(found, out);
    return !out.empty();
}

bool GeometryRTree::search(GeometryList& out)
{
    return search(LayerList(), out);
}

bool GeometryRTree::search(int layerId, GeometryList& out)
{
    LayerList layers;
    layers.push_back(layerId);
    return search(layers, out);
}

bool GeometryRTree::search(const LayerList& layers, GeometryList& out)
{
    Candidates found;
    m_index->allItems(found);
    filterLayers(layers, found, [this](const Geometry* g) { return m_index->layerOf(g); });
    toList(found, out);
    return !out.empty();
}

// ---- Relation searches -------------------------------------------------------

bool GeometryRTree::relationSearch(const LayerList& layers, const Geometry* query, SpatialOperations relation,
                                   GeometryList& out, bool queryFirst)
{
    out.clear();
    if (query == nullptr)
        return false;
    Candidates found;
    // Two geometries that share a point also have envelopes that meet, so the envelope is enough
    // to preselect for the relations other than Disjoint.
    candidates(layers, query->getEnvelope(), found);
    const bool disjoint = relation == StoreCore::SpatialOperations_Disjoint;
    // For Disjoint an empty candidate list is no reason to stop: it means that all geometries of
    // the layers are disjoint from the query.
    if (found.empty() && !disjoint)
        return false;
    Candidates hits;
    collectRelated(found, query, relation, queryFirst, m_oneResultBreak, hits);
    // The hits hold the geometries that intersect the query, and the result is all the others.
    // With A, B and C indexed, A and B under the envelope and only B intersecting, the result is
    // {A, C}: A by the exact test, C without one. The difference sorts by serial, so the result
    // comes in insertion order.
    if (disjoint) {
        Candidates all;
        m_index->allItems(all);
        filterLayers(layers, all, [this](const Geometry* g) { return m_index->layerOf(g); });
        Candidates rest;
        setOperate(all, hits, rest, kSetDifference, [this](const Geometry* g) { return m_index->serialOf(g); });
        hits.swap(rest);
    }
    toList(hits, out);
    return !out.empty();
}

bool GeometryRTree::patternSearch(const LayerList& layers, const Geometry* query, const char* pattern,
                                  GeometryList& out, bool queryFirst)
{
    out.clear();
    if (query == nullptr)
        return false;
    Candidates found;
    // The pattern is tested only on geometries whose envelope meets that of the query, whatever
    // relation the pattern describes.
    candidates(layers, query->getEnvelope(), found);
    if (found.empty())
        return false;
    Candidates hits;
    collectPattern(found, query, pattern, queryFirst, m_oneResultBreak, hits);
    toList(hits, out);
    return !out.empty();
}

bool GeometryRTree::listSearch(const LayerList& layers, const GeometryList& queries, SpatialOperations relation,
                               const char* pattern, GeometryList& out, bool queryFirst)
{
    out.clear();
    Candidates merged;
    bool any = false;
    GeometryList partial;
    for (Geometry* query : queries) {
        if (query == nullptr)
            continue;
        // A pattern that is not null decides for the pattern search, and the relation is then not
        // read. Callers that mean a pattern must therefore never pass null.
        if (pattern != nullptr)
            patternSearch(layers, query, pattern, partial, queryFirst);
        else
            relationSearch(layers, query, relation, partial, queryFirst);
        if (partial.empty())
            continue;
        // The first result is taken as it is; sorting by serial comes with the first union. A
        // geometry found by several queries appears once for them together, since the union
        // matches equal serials.
        if (!any) {
            merged = fromList(partial);
            any = true;
            continue;
        }
        Candidates joined;
        setOperate(merged, fromList(partial), joined, kSetUnion,
                   [this](const Geometry* g) { return m_index->serialOf(g); });
        merged.swap(joined);
    }
    toList(merged, out);
    return !out.empty();
}

bool GeometryRTree::compoundSearch(const LayerList& layers, const Geometry* query, const GeometryList* queries,
                                   const char* pattern, GeometryList& out, bool queryFirst)
{
    out.clear();
    // Which of the two arguments counts depends on queries alone: when it is null the single query
    // is used and must be there, otherwise the list is used and must not be empty.
    if (queries == nullptr ? query == nullptr : queries->empty())
        return false;
    const std::string text = pattern == nullptr ? std::string() : std::string(pattern);
    if (text.empty())
        return false;
    std::vector<std::string> parts;
    int mode = kSetUnion;
    splitCompound(text, parts, mode);
    std::vector<Candidates> results;
    GeometryList partial;
    for (const std::string& part : parts) {
        if (queries == nullptr)
            patternSearch(layers, query, part.c_str(), partial, queryFirst);
        else
            listSearch(layers, *queries, StoreCore::SpatialOperations_Intersects, part.c_str(), partial, queryFirst);
        results.push_back(fromList(partial));
    }
    // Happens for a text made of '-' only, and guards the call of front below.
    if (results.empty())
        return false;
    Candidates combined = results.front();
    const auto serial = [this](const Geometry* g) { return m_index->serialOf(g); };
    // Works from left to right, which matters for the difference: parts 1, 2 and 3 give (1 minus
    // 2) minus 3. A single part skips the loop and keeps its result.
    for (std::size_t i = 1; i < results.size(); ++i) {
        Candidates next;
        setOperate(combined, results[i], next, mode, serial);
        combined.swap(next);
    }
    toList(combined, out);
    return !out.empty();
}

bool GeometryRTree::search(const Geometry* query, SpatialOperations relation, GeometryList& out, bool queryFirst)
{
    return relationSearch(LayerList(), query, relation, out, queryFirst);
}

bool GeometryRTree::search(int layerId, const Geometry* query, SpatialOperations relation, GeometryList& out,
                           bool queryFirst)
{
    LayerList layers;
    layers.push_back(layerId);
    return relationSearch(layers, query, relation, out, queryFirst);
}

bool GeometryRTree::search(const LayerList& layers, const Geometry* query, SpatialOperations relation,
                           GeometryList& out, bool queryFirst)
{
    return relationSearch(layers, query, relation, out, queryFirst);
}

bool GeometryRTree::search(const Geometry* query, const char* pattern, GeometryList& out, bool queryFirst)
{
    return patternSearch(LayerList(), query, pattern, out, queryFirst);
}

bool GeometryRTree::search(int layerId, const Geometry* query, const char* pattern, GeometryList& out,
                           bool queryFirst)
{
    LayerList layers;
    layers.push_back(layerId);
    return patternSearch(layers, query, pattern, out, queryFirst);
}

bool GeometryRTree::search(const LayerList& layers, const Geometry* query, const char* pattern, GeometryList& out,
                           bool queryFirst)
{
    return patternSearch(layers, query, pattern, out, queryFirst);
}

bool GeometryRTree::search(const GeometryList& queries, SpatialOperations relation, GeometryList& out,
                           bool queryFirst)
{
    // The null pattern is what makes listSearch go by the relation.
    return listSearch(LayerList(), queries, relation, nullptr, out, queryFirst);
}

bool GeometryRTree::search(int layerId, const GeometryList& queries, SpatialOperations relation,
                           GeometryList& out, bool queryFirst)
{
    LayerList layers;
    layers.push_back(layerId);
    return listSearch(layers, queries, relation, nullptr, out, queryFirst);
}

bool GeometryRTree::search(const LayerList& layers, const GeometryList& queries, SpatialOperations relation,
                           GeometryList& out, bool queryFirst)
{
    return listSearch(layers, queries, relation, nullptr, out, queryFirst);
}

// A null pattern counts as empty, which matches nothing.
bool GeometryRTree::search(const GeometryList& queries, const char* pattern, GeometryList& out, bool queryFirst)
{
    // Turning null into an empty text keeps listSearch on its pattern branch, where the empty text
    // finds nothing. A null handed on would start a search by Intersects instead.
    return listSearch(LayerList(), queries, StoreCore::SpatialOperations_Intersects, pattern ? pattern : "", out,
                      queryFirst);
}

bool GeometryRTree::search(int layerId, const GeometryList& queries, const char* pattern, GeometryList& out,
                           bool queryFirst)
{
    LayerList layers;
    layers.push_back(layerId);
    return listSearch(layers, queries, StoreCore::SpatialOperations_Intersects, pattern ? pattern : "", out,
                      queryFirst);
}

bool GeometryRTree::search(const LayerList& layers, const GeometryList& queries, const char* pattern,
                           GeometryList& out, bool queryFirst)
{
    return listSearch(layers, queries, StoreCore::SpatialOperations_Intersects, pattern ? pattern : "", out,
                      queryFirst);
}

bool GeometryRTree::searchCompound(const Geometry* query, const char* pattern, GeometryList& out, bool queryFirst)
{
    // A null list tells compoundSearch to use the single query; the overloads for a list of
    // queries do the reverse.
    return compoundSearch(LayerList(), query, nullptr, pattern, out, queryFirst);
}

bool GeometryRTree::searchCompound(int layerId, const Geometry* query, const char* pattern, GeometryList& out,
                                   bool queryFirst)
{
    LayerList layers;
    layers.push_back(layerId);
    return compoundSearch(layers, query, nullptr, pattern, out, queryFirst);
}

bool GeometryRTree::searchCompound(const LayerList& layers, const Geometry* query, const char* pattern,
                                   GeometryList& out, bool queryFirst)
{
    return compoundSearch(layers, query, nullptr, pattern, out, queryFirst);
}

bool GeometryRTree::searchCompound(const GeometryList& queries, const char* pattern, GeometryList& out,
                                   bool queryFirst)
{
    return compoundSearch(LayerList(), nullptr, &queries, pattern, out, queryFirst);
}

bool GeometryRTree::searchCompound(int layerId, const GeometryList& queries, const char* pattern,
                                   GeometryList& out, bool queryFirst)
{
    LayerList layers;
    layers.push_back(layerId);
    return compoundSearch(layers, nullptr, &queries, pattern, out, queryFirst);
}

bool GeometryRTree::searchCompound(const LayerList& layers, const GeometryList& queries, const char* pattern,
                                   GeometryList& out, bool queryFirst)
{
    return compoundSearch(layers, nullptr, &queries, pattern, out, queryFirst);
}

// ---- Layer filters -------------------------------------------------------------

bool GeometryRTree::search(int layerId, const GeometryList& geometries, GeometryList& out) const
{
    LayerList layers;
    layers.push_back(layerId);
    return search(layers, geometries, out);
}

bool GeometryRTree::search(const LayerList& layers, const GeometryList& geometries, GeometryList& out) const
{
    // Looks up the layer of each given geometry in the index and keeps the order of the list.
    Candidates kept = fromList(geometries);
    filterLayers(layers, kept, [this](const Geometry* g) { return m_index->layerOf(g); });
    // The matches are added behind what out already holds, and the return value covers the whole
    // of out.
    for (Geometry* g : kept)
        out.push_back(g);
    return !out.empty();
}

// ---- Static members ---------------------------------------------------------------

bool GeometryRTree::spatialRelation(const Geometry* a, const Geometry* b, SpatialOperations relation)
{
    switch (relation) {
    case StoreCore::SpatialOperations_Contains:
        return GeometryAlgo::contains(a, b);
    case StoreCore::SpatialOperations_Crosses:
        return GeometryAlgo::crosses(a, b);
    case StoreCore::SpatialOperations_Disjoint:
        return GeometryAlgo::disjoint(a, b);
    case StoreCore::SpatialOperations_Equals:
        return GeometryAlgo::equals(a, b);
    case StoreCore::SpatialOperations_Intersects:
        return GeometryAlgo::intersects(a, b);
    case StoreCore::SpatialOperations_Overlaps:
        return GeometryAlgo::overlaps(a, b);
    case StoreCore::SpatialOperations_Touches:
        return GeometryAlgo::touches(a, b);
    case StoreCore::SpatialOperations_Within:
        return GeometryAlgo::within(a, b);
    case StoreCore::SpatialOperations_CoveredBy:
        return GeometryAlgo::coveredBy(a, b);
    case StoreCore::SpatialOperations_Inside:
        // Only an answer of exactly 1 is a match; other return values count as no match.
        return GeometryAlgo::relatePattern(a, b, kInsidePattern) == 1;
    case StoreCore::SpatialOperations_EnvelopeIntersects:
        // Answered from the envelopes alone, without the geometry library, so null operands are
        // checked here.
        return a != nullptr && b != nullptr && a->getEnvelope().intersect(b->getEnvelope());
    default:
        return false;
    }
}

bool GeometryRTree::spatialRelation(const PreparedGeometry* a, const Geometry* b, SpatialOperations relation)
{
    // The prepared geometry is always the first operand. Relations that hasPreparedForm leaves out
    // end in the default and answer false, so callers ask that function first.
    switch (relation) {
    case StoreCore::SpatialOperations_Contains:
        return GeometryPreparedAlgo::preparedcontains(a, b);
    case StoreCore::SpatialOperations_Crosses:
        return GeometryPreparedAlgo::preparedcrosses(a, b);
    case StoreCore::SpatialOperations_Disjoint:
        return GeometryPreparedAlgo::prepareddisjoint(a, b);
    case StoreCore::SpatialOperations_Intersects:
        return GeometryPreparedAlgo::preparedintersects(a, b);
    case StoreCore::SpatialOperations_Overlaps:
        return GeometryPreparedAlgo::preparedoverlaps(a, b);
    case StoreCore::SpatialOperations_Touches:
        return GeometryPreparedAlgo::preparedtouches(a, b);
    case StoreCore::SpatialOperations_Within:
        return GeometryPreparedAlgo::preparedwithin(a, b);
    case StoreCore::SpatialOperations_CoveredBy:
        return GeometryPreparedAlgo::preparedcoveredBy(a, b);
    default:
        return false;
    }
}

bool GeometryRTree::spatialRelation(const Geometry* a, const Geometry* b, const char* pattern)
{
    if (a == nullptr || b == nullptr || !validPattern(pattern))
        return false;
    return GeometryAlgo::relatePattern(a, b, pattern) == 1;
}

bool GeometryRTree::search(const GeometryList& candidates, const Geometry* query, SpatialOperations relation,
                           GeometryList& out, bool queryFirst, bool firstOnly)
{
    if (candidates.empty())
        return false;
    out.clear();
    if (query == nullptr)
        return false;
    const Candidates given = fromList(candidates);
    Candidates hits;
    collectRelated(given, query, relation, queryFirst, firstOnly, hits);
    if (relation == StoreCore::SpatialOperations_Disjoint) {
        Candidates rest;
        // No index is at hand here, so the order comes from the given list instead of serials.
        // With given = {C, A, B} and A intersecting the query, the ranks are C 0, A 1, B 2 and the
        // result is {C, B}.
        setOperate(given, hits, rest, kSetDifference, FirstOccurrence(given, hits));
        hits.swap(rest);
    }
    toList(hits, out);
    return !out.empty();
}

bool GeometryRTree::search(const GeometryList& candidates, const Geometry* query, const char* pattern,
                           GeometryList& out, bool queryFirst, bool firstOnly)
{
    if (candidates.empty())
        return false;
    out.clear();
    if (query == nullptr)
        return false;
    Candidates hits;
    collectPattern(fromList(candidates), query, pattern, queryFirst, firstOnly, hits);
    toList(hits, out);
    return !out.empty();
}

bool GeometryRTree::aggregateOperate(const GeometryList& a, const GeometryList& b, GeometryList& out, char mode)
{
    const Candidates first = fromList(a);
    const Candidates second = fromList(b);
    Candidates result;
    // The return value tells something only for the inclusion mode; the others return true even
    // for an empty result. With a = {A, B, C} and b = {C, D}, the union is {A, B, C, D}, the
    // symmetric difference {A, B, D}, and the inclusion fails because D is not in a.
    const bool answer = setOperate(first, second, result, mode, FirstOccurrence(first, second));
    toList(result, out);
    return answer;
}

// ---- Overlap tests and grouping -------------------------------------------------------

bool GeometryRTree::isOverlay()
{
    return isOverlayOf(LayerList());
}

bool GeometryRTree::isOverlay(const LayerList& layers)
{
    return isOverlayOf(layers);
}

// True when no item of the layers intersects another geometry; one meeting pair is enough for
// false, and so is having no items at all. The layers choose which items are examined, while their
// neighbours come from the whole index.
bool GeometryRTree::isOverlayOf(const LayerList& layers)
{
    Candidates items;
    m_index->allItems(items);
    filterLayers(layers, items, [this](const Geometry* g) { return m_index->layerOf(g); });
    if (items.empty())
        return false;
    Candidates found;
    Candidates hits;
    for (Geometry* item : items) {
        m_index->hits(item->getEnvelope(), found);
        // An item lies under its own envelope and intersects itself, so leaving it in would make
        // the answer false for nearly any index.
        found.erase(std::remove(found.begin(), found.end(), item), found.end());
        if (found.empty())
            continue;
        // Whether any candidate meets the item is all that counts.
        collectRelated(found, item, StoreCore::SpatialOperations_Intersects, false, true, hits);
        if (!hits.empty())
            return false;
    }
    return true;
}

bool GeometryRTree::searchOverlayGroup(GroupList& groups)
{
    return groupItems(LayerList(), groups);
}

bool GeometryRTree::searchOverlayGroup(const LayerList& layers, GroupList& groups)
{
    return groupItems(layers, groups);
}

bool GeometryRTree::groupItems(const LayerList& layers, GroupList& groups)
{
    Candidates all;
    m_index->allItems(all);
    Candidates items = all;
    filterLayers(layers, items, [this](const Geometry* g) { return m_index->layerOf(g); });
    if (items.empty())
        return false;
    // When the layer filter dropped nothing, all neighbours are allowed and the lookup in members
    // can be skipped.
    const bool whole = items.size() == all.size();
    const std::unordered_set<Geometry*> members(items.begin(), items.end());
    const auto bySerial = [this](Geometry* x, Geometry* y) { return m_index->serialOf(x) < m_index->serialOf(y); };

    std::unordered_map<Geometry*, Candidates> neighbours;
    Candidates found;
    Candidates related;
    for (Geometry* item : items) {
        if (neighbours.count(item) != 0)
            continue;
        m_index->hits(item->getEnvelope(), found);
        found.erase(std::remove(found.begin(), found.end(), item), found.end());
        // Both branches put the candidate first and the item second, so pattern and mode read a
        // relation that is not symmetric in the same direction.
        if (!m_overlayPattern.empty()) {
            related.clear();
            for (Geometry* c : found)
                if (c != nullptr && spatialRelation(c, item, m_overlayPattern.c_str()))
                    related.push_back(c);
        } else if (!found.empty()) {
            collectRelated(found, item, m_overlayMode, false, false, related);
        } else {
            related.clear();
        }
        // The item heads its own set, so one without neighbours still forms a group of one.
        Candidates set(1, item);
        for (Geometry* c : related)
            if (whole || members.count(c) != 0)
                set.push_back(c);
        std::sort(set.begin(), set.end(), bySerial);
        set.erase(std::unique(set.begin(), set.end()), set.end());
        neighbours.emplace(item, std::move(set));
    }

    std::vector<Candidates> filled;
    fillGroups(items, neighbours, filled);
    bool linked = false;
    for (Candidates& group : filled) {
        // The fill runs depth first, so its order depends on the path; sorting by serial gives
        // insertion order within the group.
        std::sort(group.begin(), group.end(), bySerial);
        linked = linked || group.size() >= 2;
        GeometryList list;
        toList(group, list);
        // Groups are added behind those already in the list. Groups of one are reported too, and
        // the return value tells whether at least one has two members or more.
        groups.push_back(list);
    }
    return linked;
}

bool GeometryRTree::searchOverlayGroup(GroupList& groups, double tolerance)
{
    Candidates all;
    m_index->allItems(all);
    // Passing all indexed items as the list makes groupWithin treat it as the whole index. With
    // null for items and neighbours, no neighbour lists are kept.
    GeometryList list;
    toList(all, list);
    return groupWithin(list, groups, tolerance, nullptr, nullptr, 0);
}

bool GeometryRTree::searchOverlayGroup(GroupList& groups, double tolerance, GeometryList& items,
                                       GroupList& neighbours, unsigned char mode)
{
    Candidates all;
    m_index->allItems(all);
    GeometryList list;
    toList(all, list);
    return groupWithin(list, groups, tolerance, &items, &neighbours, mode);
}

bool GeometryRTree::searchOverlayGroup(const GeometryList& geometries, GroupList& groups, double tolerance,
                                       GeometryList& items, GroupList& neighbours, unsigned char mode)
{
    return groupWithin(geometries, groups, tolerance, &items, &neighbours, mode);
}

bool GeometryRTree::groupWithin(const GeometryList& geometries, GroupList& groups, double tolerance,
                                GeometryList* items, GroupList* neighbours, unsigned char mode)
{
    if (geometries.empty())
        return false;
    Candidates all;
    m_index->allItems(all);
    // Null entries are passed over, so they do not count towards the
    // whole index either.
    const std::size_t given = static_cast<std::size_t>(
        std::count_if(geometries.begin(), geometries.end(), [](const Geometry* g) { return g != nullptr; }));
    // Decides in nodeOf what happens to a neighbour that is not in the list: it may join when the
    // list counts as many geometries as the index, and is passed over otherwise.
    const bool whole = given == all.size();

    // Every geometry taking part gets a node: those of the list first (in
    // list order), then the indexed items met as neighbours when the list
    // is the whole index. A node's rank orders results: the insertion
    // serial, and for a geometry of the list that is not indexed a rank
    // after every indexed one, in list order.
    GroupNodes nodes(given);
    {
        std::uint64_t position = 0;
        for (Geometry* g : geometries) {
            if (g == nullptr)
                continue;
            // UINT64_MAX marks a geometry that is not indexed. Its rank has the top bit set, far
            // above the serials in practice: the third geometry of the list gets 2^63 + 2.
            const std::uint64_t serial = m_index->serialOf(g);
            nodes.add(g, serial != UINT64_MAX ? serial : (UINT64_C(1) << 63) + position);
            ++position;
        }
    }
    // Nodes below this number are geometries of the list, repeats counted once; nodes made later
    // by nodeOf come after them.
    const std::size_t listed = nodes.size();

    GeometryUtilBufferNormalize buffer;
    buffer.setQuadrantSegments(kProbeQuadrantSegments);
    buffer.setEndCapStyle(kProbeEndCap);
    buffer.setJoinStyle(kProbeJoin);

    Candidates found;
    Candidates related;
    // Polygons grouped by intersection with their probe are tested by
    // distance instead (see polygonsWithin); a candidate that test cannot
    // take is tested against the probe, built for it then.
    const bool byDistance = tolerance > 0.0 && std::isfinite(tolerance) && m_overlayPattern.empty() &&
                            m_overlayMode == StoreCore::SpatialOperations_Intersects;
    std::vector<const Geometries::Polygon*> parts;
    std::vector<const Geometries::Polygon*> candidateParts;
    SegmentSet segments;
    SegmentSet candidateSegments;
    // Holds node numbers rather than references, because nodeOf may add nodes while the set is
    // being filled.
    std::vector<std::uint32_t> set;
    // The node of a neighbour; none for one outside a list that is not the
    // whole index.
    const auto nodeOf = [&](Geometry* c) -> std::uint32_t {
        const std::uint32_t node = nodes.find(c);
        if (node != GroupNodes::kNone || !whole)
            return node;
        return nodes.add(c, m_index->serialOf(c));
    };
    for (Geometry* g : geometries) {
        if (g == nullptr)
            continue;
        const std::uint32_t self = nodes.find(g);
        // Starting with the geometry itself means that its list of neighbours contains it as well.
        set.assign(1, self);
        if (byDistance && plainPolygonParts(g, parts)) {
            segments.assign(parts);
            // The search window must be widened as much as the distance test allows: an item
            // spanning 0 to 10 with a tolerance of 2 looks from -2 to 12. Without this, a
            // neighbour 1.5 away could be missed in the tree.
            Envelope reach = segments.envelope;
            reach.expandBy(tolerance);
            m_index->hits(reach, found);
            Geometry* probe = nullptr;
            // Kept apart from the pointer because the buffer can come back null. The flag stops a
            // failed buffer from being tried again for each further candidate, which then counts
            // as not within.
            bool probed = false;
            for (Geometry* c : found) {
                if (c == nullptr || c == g)
                    continue;
                const std::uint32_t node = nodeOf(c);
                if (node == GroupNodes::kNone)
                    continue;
                int within = -1;
                if (plainPolygonParts(c, candidateParts)) {
                    candidateSegments.assign(candidateParts);
                    within = polygonsWithin(segments, parts, candidateSegments, candidateParts, tolerance);
                }
                // Reached when the candidate is no plain polygon, or when the point test inside
                // polygonsWithin was undecided.
                if (within < 0) {
                    if (!probed) {
                        probe = buffer.getBuffer(g, tolerance);
                        probed = true;
                    }
                    within = probe != nullptr && spatialRelation(probe, c, StoreCore::SpatialOperations_Intersects)
                                 ? 1
                                 : 0;
                }
                if (within == 1)
                    set.push_back(node);
            }
            // Destroyed only after the loop, since one probe serves all candidates of this
            // geometry that need it.
            if (probe != nullptr)
                Geometries::GeometryFactory::destoryGeometry(probe);
        } else {
            // A NaN tolerance takes the buffer path too (which gives no buffer).
            const bool plain = tolerance == 0.0;
            // With a tolerance of 0 the geometry is its own probe and belongs to the caller, so it
            // must not be destroyed below; a buffer made here must be.
            Geometry* probe = plain ? g : buffer.getBuffer(g, tolerance);
            if (probe != nullptr) {
                m_index->hits(probe->getEnvelope(), found);
                // The geometry lies under its own probe and is in the set already.
                found.erase(std::remove(found.begin(), found.end(), g), found.end());
                related.clear();
                if (!m_overlayPattern.empty()) {
                    for (Geometry* c : found)
                        if (c != nullptr && spatialRelation(c, probe, m_overlayPattern.c_str()))
                            related.push_back(c);
                } else if (!found.empty()) {
                    // The relation is read between the candidate and the probe, not the item
                    // itself: under a mode such as Within, a candidate must lie within the
                    // buffered shape.
                    collectRelated(found, probe, m_overlayMode, false, false, related);
                }
                for (Geometry* c : related) {
                    const std::uint32_t node = nodeOf(c);
                    if (node != GroupNodes::kNone)
                        set.push_back(node);
                }
                if (!plain)
                    Geometries::GeometryFactory::destoryGeometry(probe);
            }
        }
        // A join has no direction, so here one related pair is enough to connect two geometries,
        // whichever of them found the other. Repeated nodes and the node itself do no harm.
        for (std::uint32_t node : set)
            nodes.join(self, node);
        if ((mode & kKeepNeighbours) != 0 && items != nullptr && neighbours != nullptr) {
            // Sorting and removing repeats are needed for the reported list only, so they wait
            // until it is asked for. Ranks differ between nodes, so equal nodes end up side by
            // side, as unique requires.
            std::sort(set.begin(), set.end(), [&nodes](std::uint32_t a, std::uint32_t b) {
                return nodes.rank(a) < nodes.rank(b);
            });
            set.erase(std::unique(set.begin(), set.end()), set.end());
            // items and neighbours grow together, one entry each per geometry, so entry k of one
            // belongs to entry k of the other if the caller passed them with equal lengths.
            items->push_back(g);
            GeometryList list;
            list.reserve(set.size());
            for (std::uint32_t node : set)
                list.push_back(nodes.geometry(node));
            neighbours->push_back(list);
        }
    }

    // The connected components, each in rank order; a component comes at
    // the rank of its first geometry of the list, where the joining of the
    // neighbour sets in rank order starts it.
    const std::size_t count = nodes.size();
    std::vector<std::uint64_t> start(count, UINT64_MAX);
    // Only geometries of the list set the start. A neighbour from outside the list with a lower
    // rank stands first within its component but does not move the component forward.
    for (std::uint32_t node = 0; node < listed; ++node) {
        std::uint64_t& at = start[nodes.root(node)];
        at = std::min(at, nodes.rank(node));
    }
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t node = 0; node < count; ++node)
        order[node] = node;
    // Worked out before the sort because root rewrites parents as it goes; the comparison then
    // reads a fixed table.
    std::vector<std::uint32_t> roots(count);
    for (std::uint32_t node = 0; node < count; ++node)
        roots[node] = nodes.root(node);
    // With ranks A 0, B 1, C 2, D 3 and the pairs A-C and B-D, the starts are 0 and 1 and the
    // order is A, C, B, D. Components with listed geometries cannot share a start, as ranks
    // differ, so their members stand side by side.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t sa = start[roots[a]], sb = start[roots[b]];
        return sa != sb ? sa < sb : nodes.rank(a) < nodes.rank(b);
    });
    bool linked = false;
    for (std::size_t i = 0; i < count;) {
        std::size_t j = i;
        GeometryList list;
        // Relies on that sorting: a component ends where the root changes.
        while (j < count && roots[order[j]] == roots[order[i]])
            list.push_back(nodes.geometry(order[j++]));
        linked = linked || list.size() >= 2;
        groups.push_back(list);
        i = j;
    }
    return linked;
}

} // namespace CartoKernel
} // namespace Vel
