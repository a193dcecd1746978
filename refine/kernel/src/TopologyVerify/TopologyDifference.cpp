// The difference and common-element operations of TopologyIdentify. Their
// matching is separate from the identity comparison's: candidates are looked
// up by exact envelope (nodes by exact position) through a hash of the other
// list and scanned in list order, so "first match" and "last match" mean
// list order.

#include <RefineKernel/TopologyVerify/TopologyIdentify.h>

#include <RefineKernel/TopologyVerify/FlatPointerSet.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Envelope;
using Geometries::Point;

namespace {

// Exact coordinates as a hash key; -0 and +0 are one key, as they compare equal.
struct Key4 {
    // A box key fills the four places with min x, min y, max x and max y; a point key uses the
    // first two and leaves the others at zero.
    double v[4];
    // Equality is by value, with no tolerance. A key holding NaN differs even from itself, so such
    // an element is stored in a slot of its own and no lookup finds it.
    bool operator==(const Key4& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2] && v[3] == o.v[3]; }
};

// Hashes the bit patterns of the four numbers, whereas Key4 compares values. Keys that compare
// equal must therefore hold equal bits, which the two key builders below see to; a new builder has
// to do the same.
struct Key4Hash {
    std::size_t operator()(const Key4& k) const
    {
        std::uint64_t h = 0x9e3779b97f4a7c15ULL;
        for (double d : k.v) {
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            h = (h ^ bits) * 0xff51afd7ed558ccdULL;
            // The multiplication carries differences towards the high bits, while the table picks
            // a slot from the low ones. Folding the upper half down lets both halves count, which
            // matters for round coordinates, whose low mantissa bits are zero.
            h ^= h >> 32;
        }
        return static_cast<std::size_t>(h);
    }
};

Key4 envelopeKey(const Envelope& e)
{
    // Adding 0.0 turns -0.0 into +0.0 and leaves other numbers as they are. Without it, a box
    // starting at -0.0 would equal one starting at +0.0 and yet hash to another slot.
    return Key4{{e.getMinX() + 0.0, e.getMinY() + 0.0, e.getMaxX() + 0.0, e.getMaxY() + 0.0}};
}

Key4 pointKey(const Point& p)
{
    return Key4{{p.getX() + 0.0, p.getY() + 0.0, 0.0, 0.0}};
}

// Positions of the list's elements by key, in one open-addressed table:
// the first position of each key, and from each position the next one with
// the same key, ascending.
class ListIndex {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Calls keyOf once per element and keeps positions, not pointers. The list must hold no null
    // elements, since the key functions used here dereference them, and it must stay unchanged
    // while positions from the index are used on it.
    template <class T, class KeyOf>
    ListIndex(const AlgorithmVectorT<T*>& list, KeyOf keyOf) : m_keys(list.size()), m_next(list.size(), kNone)
    {
        // The capacity stays a power of two, so that a mask can replace the modulo, and is at
        // least twice the list size, so that at least half the slots stay empty. For 20 elements
        // it grows 16, 32, 64 and stops, as 64 is not below 40.
        std::size_t capacity = 16;
        while (capacity < list.size() * 2)
            capacity *= 2;
        m_slots.assign(capacity, kNone);
        for (std::size_t i = 0; i < list.size(); ++i)
            m_keys[i] = keyOf(list[i]);
        // For the first position of a key, holds the last position chained so far, so appending
        // needs no walk along the chain. With one key at positions 1, 4 and 6, the slot keeps 1,
        // m_next[1] is 4, m_next[4] is 6, and last[1] ends as 6.
        std::vector<std::size_t> last(list.size(), kNone);
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::size_t& slot = m_slots[probe(m_keys[i])];
            if (slot == kNone) {
                slot = i;
                last[i] = i;
            } else {
                m_next[last[slot]] = i;
                last[slot] = i;
            }
        }
    }

    // An absent key leads to an empty slot, whose content is kNone, so the slot's value serves
    // directly as the "not found" answer.
    std::size_t find(const Key4& key) const { return m_slots[probe(key)]; }
    std::size_t next(std::size_t position) const { return m_next[position]; }

private:
    // The slot holding the key, or the empty slot where it would go.
    std::size_t probe(const Key4& key) const
    {
        std::size_t i = Key4Hash()(key) & (m_slots.size() - 1);
        // Linear probing with wrap-around. It ends because the table has empty slots, and an empty
        // slot proves the key absent because entries are not removed once stored.
        while (m_slots[i] != kNone && !(m_keys[m_slots[i]] == key))
            i = (i + 1) & (m_slots.size() - 1);
        return i;
    }

    std::vector<Key4> m_keys;
    std::vector<std::size_t> m_next;
    std::vector<std::size_t> m_slots;
};

// The node's position takes precedence over the arc's own start point, so arcs are compared by
// where their nodes lie; an arc without a start node falls back to its own point.
const Point& startPosition(const TopoArc* arc)
{
    return arc->getStartNode() != nullptr ? arc->getStartNode()->getPoint() : arc->getStartPoint();
}

const Point& endPosition(const TopoArc* arc)
{
    return arc->getEndNode() != nullptr ? arc->getEndNode()->getPoint() : arc->getEndPoint();
}

// The same vertices, in the same or the reverse order: such lines lie on
// one another whatever the tolerance.
bool sameVertices(const Geometries::LineString* a, const Geometries::LineString* b)
{
    const std::size_t n = a->getPointsCount();
    if (b->getPointsCount() != n)
        return false;
    // The forward pass stops at the first difference. For A,B,C against C,B,A it stops at index 0,
    // and the second pass then compares A with the last vertex, B with the middle one and so on.
    // Two lines without points count as equal. A closed line that starts at another vertex passes
    // neither order.
    bool forward = true;
    for (std::size_t i = 0; i < n && forward; ++i)
        forward = a->getPoint(i) == b->getPoint(i);
    if (forward)
        return true;
    for (std::size_t i = 0; i < n; ++i)
        if (!(a->getPoint(i) == b->getPoint(n - 1 - i)))
            return false;
    return true;
}

// Holds the matching rules and nests them: net polygons compare their arcs and islands, and
// islands compare their arcs, all through the same match template. It keeps a reference to the
// diagnostic text, which must outlive it, and one tolerance for every arc comparison.
class Matcher {
public:
    Matcher(DiagnosticText& text, double tolerance) : m_text(text), m_tolerance(tolerance) {}

    // Arc rule over two lists; prints the position of each arc of `from`
    // without counterpart.
    std::vector<TopoArc*> arcs(const AlgorithmVectorT<TopoArc*>& from, const AlgorithmVectorT<TopoArc*>& to)
    {
        return match(
            from, to, [](const TopoArc* a) { return envelopeKey(a->getEnvelope()); },
            [this](const TopoArc* e, const TopoArc* c) { return arcMatches(e, c); }, false);
    }

    // Island rule; lastMatch builds pairs (no lines of its own), otherwise
    // the first match decides and unmatched positions are printed.
    std::vector<IslandPolygon*> islands(const AlgorithmVectorT<IslandPolygon*>& from,
                                        const AlgorithmVectorT<IslandPolygon*>& to, bool lastMatch)
    {
        return match(
            from, to, [](const IslandPolygon* p) { return envelopeKey(p->getEnvelope()); },
            [this](const IslandPolygon* e, const IslandPolygon* c) { return islandMatches(e, c); }, lastMatch);
    }

    // lastMatch applies to the outer list alone. The arcs and islands inside a candidate are
    // matched in first-match mode, so their unmatched positions can be printed even while pairs
    // are being built.
    std::vector<NetPolygon*> netPolygons(const AlgorithmVectorT<NetPolygon*>& from,
                                         const AlgorithmVectorT<NetPolygon*>& to, bool lastMatch)
    {
        return match(
            from, to, [](const NetPolygon* p) { return envelopeKey(p->getEnvelope()); },
            [this](const NetPolygon* e, const NetPolygon* c) { return netPolygonMatches(e, c); }, lastMatch);
    }

private:
    // For each item of `from`, its counterpart in `to` among the items of the
    // same envelope key: the first that matches, or with lastMatch the last
    // one. Without lastMatch the position of each unmatched item is printed.
    template <class T, class Key, class Matches>
    std::vector<T*> match(const AlgorithmVectorT<T*>& from, const AlgorithmVectorT<T*>& to, Key key, Matches matches,
                          bool lastMatch)
    {
        // The index is built anew for each call. For nested lists this means one index per
        // candidate that gets past the size tests, which is why the callers compare sizes first.
        const ListIndex index(to, key);
        std::vector<T*> result(from.size(), nullptr);
        for (std::size_t i = 0; i < from.size(); ++i) {
            // Walks the positions that share the item's key, in ascending order. Nothing reserves
            // a counterpart, so two items of `from` may receive the same element of `to`.
            for (std::size_t j = index.find(key(from[i])); j != ListIndex::kNone; j = index.next(j))
                if (matches(from[i], to[j])) {
                    result[i] = to[j];
                    // Without the break, a later match overwrites an earlier one. If candidates 2,
                    // 5 and 9 share the key and 2 and 9 match, the result is element 2 in
                    // first-match mode and element 9 with lastMatch.
                    if (!lastMatch)
                        break;
                }
            // The printed number is the zero-based position in `from`. For nested lists that is
            // the position within the polygon's own arcs or islands, not within the topology.
            if (result[i] == nullptr && !lastMatch)
                m_text.print("%d\n", static_cast<int>(i));
        }
        return result;
    }

    // c comes from the envelope index: the envelopes are equal.
    bool arcMatches(const TopoArc* e, const TopoArc* c) const
    {
        const Point& cs = startPosition(c);
        const Point& ce = endPosition(c);
        const Point& es = startPosition(e);
        const Point& ee = endPosition(e);
        // Both ends of e must fall exactly on ends of c, in either order, so an arc from A to B
        // can match one drawn from B to A. The tolerance plays no part here; it applies to the
        // course of the line between the ends.
        if (!(es == cs || es == ce) || !(ee == cs || ee == ce))
            return false;
        const Geometries::LineString* first = e->getLineString();
        const Geometries::LineString* second = c->getLineString();
        // An arc without a line matches nothing, not even another arc without one.
        if (first == nullptr || second == nullptr)
            return false;
        if (sameVertices(first, second))
            return true;
        // The collinearity test gets the line with fewer vertices first. The swap touches just the
        // two local pointers, not the arcs.
        if (second->getPointsCount() < first->getPointsCount())
            std::swap(first, second);
        return Algorithm::GeometryAlgorithm::polylineCollinear(first, second, m_tolerance,
                                                               Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    }

    // Every arc of `from` has a counterpart in `to`; prints the positions of
    // those without.
    bool allArcsMatch(const AlgorithmVectorT<TopoArc*>& from, const AlgorithmVectorT<TopoArc*>& to)
    {
        // Matches the whole list even after a miss, because the position of every unmatched arc is
        // to be printed. An empty `from` counts as fully matched.
        const std::vector<TopoArc*> partners = arcs(from, to);
        return std::find(partners.begin(), partners.end(), nullptr) == partners.end();
    }

    bool islandMatches(const IslandPolygon* e, const IslandPolygon* c)
    {
        // The order of the tests matters for the output as well as the cost: the arc test prints
        // positions, so a candidate that fails on envelope or arc count leaves no lines in the
        // text.
        return Envelope::Equal(e->getEnvelope(), c->getEnvelope()) && e->getTopoArcs().size() == c->getTopoArcs().size()
            && allArcsMatch(e->getTopoArcs(), c->getTopoArcs());
    }

    bool netPolygonMatches(const NetPolygon* e, const NetPolygon* c)
    {
        if (!Envelope::Equal(e->getEnvelope(), c->getEnvelope()) || e->getTopoArcs().size() != c->getTopoArcs().size()
            || e->getIslandPolygonSize() != c->getIslandPolygonSize())
            return false;
        // Arcs come before islands, so a candidate whose boundary differs prints its arc positions
        // and no island positions.
        if (!allArcsMatch(e->getTopoArcs(), c->getTopoArcs()))
            return false;
        const std::vector<IslandPolygon*> partners = islands(e->getIslandPolygons(), c->getIslandPolygons(), false);
        return std::find(partners.begin(), partners.end(), nullptr) == partners.end();
    }

    DiagnosticText& m_text;
    double m_tolerance;
};

// Takes the first node of `to` at exactly the same position and needs no further rule, so the
// chain of equal keys is not followed. It prints nothing, unlike the arc and polygon matching.
std::vector<TopoNode*> matchNodes(const AlgorithmVectorT<TopoNode*>& from, const AlgorithmVectorT<TopoNode*>& to)
{
    const ListIndex index(to, [](const TopoNode* n) { return pointKey(n->getPoint()); });
    std::vector<TopoNode*> result(from.size(), nullptr);
    for (std::size_t i = 0; i < from.size(); ++i) {
        const std::size_t j = index.find(pointKey(from[i]->getPoint()));
        if (j != ListIndex::kNone)
            result[i] = to[j];
    }
    return result;
}

// Mode 0/1: the elements of `from` without counterpart; mode 2: those of the
// base without counterpart, then the update's that no base element claimed.
template <class T>
void appendUnmatched(const AlgorithmVectorT<T*>& from, const std::vector<T*>& partners, AlgorithmVectorT<T*>& out)
{
    // partners[i] belongs to from[i], so both must have the same length and order. The result is
    // added to the end of `out`, which is not cleared.
    for (std::size_t i = 0; i < from.size(); ++i)
        if (partners[i] == nullptr)
            out.push_back(from[i]);
}

template <class T>
void appendUnclaimed(const AlgorithmVectorT<T*>& update, const std::vector<T*>& partners, AlgorithmVectorT<T*>& out)
{
    // Several base elements may share one counterpart, so the set can end up smaller than
    // partners; the reserve covers the case where all differ. Looking elements up here avoids a
    // scan of partners for each update element.
    FlatPointerSet<T> claimed;
    claimed.reserve(partners.size());
    for (const T* partner : partners)
        claimed.insert(partner);
    for (T* element : update)
        if (!claimed.contains(element))
            out.push_back(element);
}

// The base elements with a counterpart, and the counterparts, in creation
// order of the base elements.
template <class T>
void appendPairs(const AlgorithmVectorT<T*>& base, const std::vector<T*>& partners, AlgorithmVectorT<T*>& first,
                 AlgorithmVectorT<T*>* second)
{
    // Base element and counterpart are sorted as one unit, so that equal positions in the two
    // output vectors still belong together. The sort looks at the base element alone and, being
    // stable, keeps list order among equals.
    std::vector<std::pair<T*, T*>> pairs;
    for (std::size_t i = 0; i < base.size(); ++i)
        if (partners[i] != nullptr)
            pairs.emplace_back(base[i], partners[i]);
    std::stable_sort(pairs.begin(), pairs.end(), [](const std::pair<T*, T*>& a, const std::pair<T*, T*>& b) {
        return Algorithm::TopoSerialLess()(a.first, b.first);
    });
    for (const auto& pair : pairs) {
        first.push_back(pair.first);
        if (second != nullptr)
            second->push_back(pair.second);
    }
}

} // namespace

// Like the other pair functions, dereferences both topologies without a test, so callers check
// them for null first. The result has one entry per base element, null where nothing matched.
std::vector<TopoNode*> TopologyIdentify::pairNodes()
{
    return matchNodes(m_base->getTopoNodes(), m_update->getTopoNodes());
}

std::vector<TopoArc*> TopologyIdentify::pairArcs()
{
    return Matcher(m_text, m_base->getFuzzyTolerance()).arcs(m_base->getTopoArcs(), m_update->getTopoArcs());
}

std::vector<NetPolygon*> TopologyIdentify::pairNetPolygons()
{
    // Asks for the last match, so among several matching update polygons the one latest in the
    // list becomes the partner.
    return Matcher(m_text, m_base->getFuzzyTolerance())
        .netPolygons(m_base->getNetPolygons(), m_update->getNetPolygons(), true);
}

std::vector<IslandPolygon*> TopologyIdentify::pairIslands()
{
    return Matcher(m_text, m_base->getFuzzyTolerance())
        .islands(m_base->getIslandPolygons(), m_update->getIslandPolygons(), true);
}

// The mode is compared with the numbers 0, 1 and 2, not with digit characters; another value
// leaves the vector as it was. Results are appended to what the caller passes in, and the text of
// the previous operation is dropped even when a topology is not set.
void TopologyIdentify::calcDiffTopoNode(TopoNodeVector& nodes, char mode)
{
    m_text.clear();
    if (m_base == nullptr || m_update == nullptr)
        return;
    if (mode == 0)
        appendUnmatched(m_base->getTopoNodes(), pairNodes(), nodes);
    else if (mode == 1)
        appendUnmatched(m_update->getTopoNodes(), matchNodes(m_update->getTopoNodes(), m_base->getTopoNodes()), nodes);
    else if (mode == 2) {
        const auto partners = pairNodes();
        appendUnmatched(m_base->getTopoNodes(), partners, nodes);
        appendUnclaimed(m_update->getTopoNodes(), partners, nodes);
    }
}

void TopologyIdentify::calcDiffTopoArc(TopoArcVector& arcs, char mode)
{
    m_text.clear();
    if (m_base == nullptr || m_update == nullptr)
        return;
    // Mode 0 and mode 2 measure with the base's tolerance through pairArcs, while mode 1 measures
    // with the update's, so the directions can judge an arc differently if the two tolerances
    // differ.
    if (mode == 0)
        appendUnmatched(m_base->getTopoArcs(), pairArcs(), arcs);
    else if (mode == 1)
        appendUnmatched(m_update->getTopoArcs(),
                        Matcher(m_text, m_update->getFuzzyTolerance()).arcs(m_update->getTopoArcs(), m_base->getTopoArcs()),
                        arcs);
    else if (mode == 2) {
        // One matching serves both halves of the result. The text therefore lists positions of
        // unmatched base arcs, but none for the unclaimed update arcs.
        const auto partners = pairArcs();
        appendUnmatched(m_base->getTopoArcs(), partners, arcs);
        appendUnclaimed(m_update->getTopoArcs(), partners, arcs);
    }
}

void TopologyIdentify::calcDiffTopoNetPolygon(NetPolygonVector& polygons, char mode)
{
    m_text.clear();
    if (m_base == nullptr || m_update == nullptr)
        return;
    // Serves modes 0 and 1, both with the base's tolerance, whichever list is searched; mode 2
    // builds its own matcher inside pairNetPolygons.
    Matcher matcher(m_text, m_base->getFuzzyTolerance());
    if (mode == 0)
        appendUnmatched(m_base->getNetPolygons(),
                        matcher.netPolygons(m_base->getNetPolygons(), m_update->getNetPolygons(), false), polygons);
    else if (mode == 1)
        appendUnmatched(m_update->getNetPolygons(),
                        matcher.netPolygons(m_update->getNetPolygons(), m_base->getNetPolygons(), false), polygons);
    else if (mode == 2) {
        const auto partners = pairNetPolygons();
        appendUnmatched(m_base->getNetPolygons(), partners, polygons);
        appendUnclaimed(m_update->getNetPolygons(), partners, polygons);
    }
}

void TopologyIdentify::calcDiffTopoIslandPolygon(IslandPolygonVector& islands, char mode)
{
    m_text.clear();
    if (m_base == nullptr || m_update == nullptr)
        return;
    Matcher matcher(m_text, m_base->getFuzzyTolerance());
    if (mode == 0)
        appendUnmatched(m_base->getIslandPolygons(),
                        matcher.islands(m_base->getIslandPolygons(), m_update->getIslandPolygons(), false), islands);
    else if (mode == 1)
        appendUnmatched(m_update->getIslandPolygons(),
                        matcher.islands(m_update->getIslandPolygons(), m_base->getIslandPolygons(), false), islands);
    else if (mode == 2) {
        // With one base island that matches update islands U0 and U1, the last match makes U1 the
        // partner, so U0 counts as unclaimed and is added to the result.
        const auto partners = pairIslands();
        appendUnmatched(m_base->getIslandPolygons(), partners, islands);
        appendUnclaimed(m_update->getIslandPolygons(), partners, islands);
    }
}

// Defines two overloads per element kind; `list` is the getter for the base's elements and
// `pairing` the pair function with the same order. The cast null pointer is needed because a bare
// nullptr would not let the compiler deduce the template argument.
#define VEL_COMMON_OPERATIONS(Name, Vector, pairing, list)                                                            \
    void TopologyIdentify::Name(Vector& elements)                                                                     \
    {                                                                                                                 \
        m_text.clear();                                                                                               \
        if (m_base != nullptr && m_update != nullptr)                                                                 \
            appendPairs(m_base->list(), pairing(), elements, static_cast<Vector*>(nullptr));                          \
    }                                                                                                                 \
    void TopologyIdentify::Name(Vector& elements, Vector& counterparts)                                               \
    {                                                                                                                 \
        m_text.clear();                                                                                               \
        if (m_base != nullptr && m_update != nullptr)                                                                 \
            appendPairs(m_base->list(), pairing(), elements, &counterparts);                                          \
    }

// Nodes and arcs are paired by first match, net polygons and islands by last match, so with
// duplicates in the update the counterparts follow different rules per kind.
VEL_COMMON_OPERATIONS(calcComTopoNode, TopoNodeVector, pairNodes, getTopoNodes)
VEL_COMMON_OPERATIONS(calcComTopoArc, TopoArcVector, pairArcs, getTopoArcs)
VEL_COMMON_OPERATIONS(calcComTopoNetPolygon, NetPolygonVector, pairNetPolygons, getNetPolygons)
VEL_COMMON_OPERATIONS(calcComTopoIslandPolygon, IslandPolygonVector, pairIslands, getIslandPolygons)

#undef VEL_COMMON_OPERATIONS

} // namespace RefineKernel
} // namespace Vel
