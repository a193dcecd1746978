#include <Algorithm/topology/TopologyUtil.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/Polygon.h>

#include "topology/EntityPrefetch.h"
#include "topology/SmallStableSort.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// ---- Spoke sort -------------------------------------------------------------

struct SpokeEntry {
    TopoArc* arc;
    double x;
    double y;
    double key;
};

// Direction of the arc's short line at the node; a zero vector when all
// vertices coincide. Taken into the sort's loop over the spokes: the sorts
// come by the hundred thousand.
__attribute__((always_inline)) inline void lineDirection(const LineString* line, bool atStart, double& dx, double& dy)
{
    dx = 0.0;
    dy = 0.0;
    if (line == nullptr || line->getPointsCount() == 0)
        return;
    const std::size_t n = line->getPointsCount();
    if (atStart) {
        const Point& origin = line->getPoint(0);
        for (std::size_t i = 1; i < n; ++i) {
            const Point& p = line->getPoint(i);
            if (p.getX() != origin.getX() || p.getY() != origin.getY()) {
                dx = p.getX() - origin.getX();
                dy = p.getY() - origin.getY();
                return;
            }
        }
    } else {
        const Point& origin = line->getPoint(n - 1);
        for (std::size_t i = n - 1; i-- > 0;) {
            const Point& p = line->getPoint(i);
            if (p.getX() != origin.getX() || p.getY() != origin.getY()) {
                dx = p.getX() - origin.getX();
                dy = p.getY() - origin.getY();
                return;
            }
        }
    }
}

__attribute__((always_inline)) inline void spokeDirection(const TopoNode* node, const TopoArc* arc, bool atStart,
                                                          double& dx, double& dy)
{
    (void)node;
    lineDirection(arc != nullptr ? arc->getLineString() : nullptr, atStart, dx, dy);
}

// Fetches the block of a list: its elements and the size in front of
// them (which may lie in the cache line before).
template <class List>
__attribute__((always_inline)) inline void fetchListBlock(const List& list)
{
    const auto* elements = list.data();
    if (elements == nullptr)
        return;
    EntityPrefetch::touch(reinterpret_cast<const char*>(elements) - List::blockBytes(0));
    EntityPrefetch::touch(elements);
}

bool leavesAtStart(const TopoNode* node, const TopoArc* arc)
{
    return arc->getStartNode() == node;
}

// Entries of a node's sort held on the stack; more take the heap.
constexpr std::size_t kStackSpokeEntries = 32;

// The key of an entry in its half-plane, from the half's reference y (the
// y its order starts from). x/y is the cotangent of the direction angle;
// multiplying by a factor of constant sign within the half keeps the order,
// and axis directions get the extreme keys.
inline double halfPlaneKey(const SpokeEntry& entry, double referenceY)
{
    if (entry.y == 0.0)
        return entry.x > 0.0 ? DBL_MAX : -DBL_MAX;
    return entry.x * ((referenceY * 1e10) / entry.y);
}

// Orders one half-plane counter-clockwise. False when two entries tie
// (equal keys, or a key that is not a number): their order then comes from
// the order they were given in.
bool halfPlaneOrder(SpokeEntry* first, SpokeEntry* last)
{
    if (last - first < 2)
        return true;
    const bool fromFirst = first->y > 0.0;
    const double referenceY = fromFirst ? first->y : (last - 1)->y;
    for (auto it = first; it != last; ++it)
        it->key = halfPlaneKey(*it, referenceY);
    if (fromFirst)
        TopologySort::stableSort(first, last, [](const SpokeEntry& a, const SpokeEntry& b) { return a.key > b.key; });
    else
        TopologySort::stableSort(first, last, [](const SpokeEntry& a, const SpokeEntry& b) { return a.key < b.key; });
    for (auto it = first; it != last; ++it)
        if (std::isnan(it->key) || (it != first && it->key == (it - 1)->key))
            return false;
    return true;
}

// Defined below: the order of exactly two entries.
inline bool orderTwoSpokeEntries(SpokeEntry* e);

// The entries first..last - 1 (at least one). False when the order found
// depends on the order the entries came in (two of them tie, or a
// coordinate is not a number); true when any order of the same entries
// gives the same result.
bool orderSpokeEntries(SpokeEntry* first, SpokeEntry* last)
{
    if (last - first == 2)
        return orderTwoSpokeEntries(first);
    bool determined = true;
    for (auto it = first; it != last; ++it)
        if (std::isnan(it->x) || std::isnan(it->y))
            determined = false;
    // Entries of equal y may come out of this sort in either order; the
    // half-plane orders below then decide by key, except between ties.
    TopologySort::stableSort(first, last, [](const SpokeEntry& a, const SpokeEntry& b) { return a.y > b.y; });
    if (!((last - 1)->y * first->y < 0.0)) {
        determined = halfPlaneOrder(first, last) && determined;
    } else if (last - first > 2) {
        SpokeEntry* split = first + 1;
        while (split != last && !(split->y < 0.0))
            ++split;
        determined = halfPlaneOrder(first, split) && determined;
        determined = halfPlaneOrder(split, last) && determined;
    }
    // A direction along +x counts as 2pi: it goes last, not first (the
    // others move up). Every spoke along +x goes, in the order the sort
    // left them: moving only the first would put one before the others and
    // one after them, and a second sort would swap them.
    SpokeEntry* other = first;
    while (other != last && other->y == 0.0 && other->key == DBL_MAX)
        ++other;
    if (other != first)
        std::rotate(first, other, last);
    return determined;
}

// Whether the entries, in list order, are four along the axes in their
// order: +y, -x, -y, +x (a crossing of a grid, as a batch of splits
// mostly leaves it). Such a list stands in order for standsInOrder below,
// which this answers without its keys: +y and -y take the keys 0 (x is
// zero), -x and +x the keys -DBL_MAX and DBL_MAX, and the one y of each
// sign makes the halves' references the y of +y and of -y themselves. The
// y of +y and -y must keep the keys and the halves as that reasoning takes
// them: their product not underflowing to zero (which would make the list
// one half) and y * 1e10 finite (else a key is zero times infinity). A y
// between 1e-100 and 1e100 in magnitude keeps both; any other list is left
// to the general check, as is one with a coordinate that is not a number
// (every comparison here fails). The tests are made all together, without
// a branch between them.
__attribute__((always_inline)) inline bool crossingInOrder(const SpokeEntry* e, std::size_t n)
{
    if (n != 4)
        return false;
    const auto kept = [](double y) {
        const double magnitude = std::fabs(y);
        return (magnitude >= 1e-100) & (magnitude <= 1e100);
    };
    return (e[0].x == 0.0) & (e[0].y > 0.0) & kept(e[0].y) & (e[1].y == 0.0) & (e[1].x < 0.0) & (e[2].x == 0.0) &
           (e[2].y < 0.0) & kept(e[2].y) & (e[3].y == 0.0) & (e[3].x > 0.0);
}

// Whether orderSpokeEntries leaves the entries (three or more, in list
// order) as they stand and finds their order determined; false when it
// would move one, or may (a tie, a coordinate that is not a number). The
// check reads each entry once, where the sort orders them by y, then by
// key, and rotates the list.
//
// It is exact: with no coordinate that is not a number, the order by y puts
// the entries of y >= 0 before those of y < 0, and these are the two halves
// where the largest and least y have a negative product; otherwise the
// whole list is one. Each half of two or more entries is ordered by its
// keys (halfPlaneOrder): descending from the largest y as reference when
// that is positive, else ascending from the least y (so the lower half
// ascends from the least y). With its keys strictly monotone in that
// direction the order is the only one, whatever order the entries came in,
// and neither a tie nor a key that is not a number makes it undetermined;
// a half of one entry stands as it is. Last, the entries along +x (y zero,
// x positive: the key DBL_MAX) that lead the list are moved to its end,
// and with strict keys at most one leads. So the entries stand in order
// when they run through the upper half, then the lower one, each strictly
// monotone in its direction, read from the last entry when that is along
// +x and the upper half descends (it was moved to the end), then from the
// first; or else from the first, which must then not be along +x.
bool standsInOrder(SpokeEntry* entries, std::size_t n)
{
    if (crossingInOrder(entries, n))
        return true;
    double most = entries[0].y;
    double least = entries[0].y;
    for (std::size_t i = 0; i < n; ++i) {
        const SpokeEntry& e = entries[i];
        if (std::isnan(e.x) || std::isnan(e.y))
            return false;
        most = std::max(most, e.y);
        least = std::min(least, e.y);
    }
    // As orderSpokeEntries tests its first and last y after the order by y.
    const bool halves = least * most < 0.0;
    const bool upperDescends = most > 0.0;
    const double upperReference = upperDescends ? most : least;
    const auto alongX = [](const SpokeEntry& e) { return e.y == 0.0 && e.x > 0.0; };
    // The last entry read first stands before the others, with its key.
    const bool fromLast = upperDescends && alongX(entries[n - 1]);
    if (!fromLast && alongX(entries[0]))
        return false;
    const std::size_t count = fromLast ? n - 1 : n;
    bool hasPrevious = fromLast;
    double previous = DBL_MAX;
    // The upper half (the whole list when it is one).
    std::size_t i = 0;
    for (; i < count && !(halves && entries[i].y < 0.0); ++i) {
        const double key = halfPlaneKey(entries[i], upperReference);
        if (hasPrevious && !(upperDescends ? previous > key : previous < key))
            return false;
        previous = key;
        hasPrevious = true;
    }
    // The lower half, ascending.
    for (std::size_t first = i; i < count; ++i) {
        if (!(entries[i].y < 0.0))
            return false;
        const double key = halfPlaneKey(entries[i], least);
        if (i > first && !(previous < key))
            return false;
        previous = key;
    }
    return true;
}

// orderSpokeEntries for exactly two entries, step for step (a joint made by
// a cut has two spokes, and the cuts make them by the hundred thousand):
// each stable sort of two is a swap when the second must precede the first,
// and the keys are made and checked as halfPlaneOrder makes and checks them.
// Taken into the sorts of two spokes.
__attribute__((always_inline)) inline bool orderTwoSpokeEntries(SpokeEntry* e)
{
    // Two entries on either side of the x axis (the spokes of a joint cut
    // into a segment that is not level): the order by y is the order, no
    // key is made, and neither is along +x. Only an x that is not a number
    // leaves it undetermined (neither y is one).
    if (e[0].y * e[1].y < 0.0) {
        if (e[1].y > e[0].y)
            std::swap(e[0], e[1]);
        return !(std::isnan(e[0].x) || std::isnan(e[1].x));
    }
    bool determined =
        !(std::isnan(e[0].x) || std::isnan(e[0].y) || std::isnan(e[1].x) || std::isnan(e[1].y));
    if (e[1].y > e[0].y)
        std::swap(e[0], e[1]);
    // Two entries on either side of the x axis are in order as they stand.
    if (!(e[1].y * e[0].y < 0.0)) {
        const bool fromFirst = e[0].y > 0.0;
        const double referenceY = fromFirst ? e[0].y : e[1].y;
        for (int k = 0; k < 2; ++k)
            e[k].key = halfPlaneKey(e[k], referenceY);
        if (fromFirst ? e[1].key > e[0].key : e[1].key < e[0].key)
            std::swap(e[0], e[1]);
        if (std::isnan(e[0].key) || std::isnan(e[1].key) || e[1].key == e[0].key)
            determined = false;
    }
    // A direction along +x goes last, unless both are along +x.
    const auto alongX = [](const SpokeEntry& entry) { return entry.y == 0.0 && entry.key == DBL_MAX; };
    if (alongX(e[0]) && !alongX(e[1]))
        std::swap(e[0], e[1]);
    return determined;
}

// The entry of one spoke: its direction leaving the node (a closed arc
// leaves at its start), a zero one for a null spoke.
inline SpokeEntry spokeEntryOf(const TopoNode* node, TopoArc* arc)
{
    SpokeEntry entry = {arc, 0.0, 0.0, 0.0};
    if (arc != nullptr) {
        const bool closedHere = arc->getStartNode() == node && arc->getEndNode() == node;
        spokeDirection(node, arc, closedHere || leavesAtStart(node, arc), entry.x, entry.y);
    }
    return entry;
}

// The steps of sortTwoSpokes (below) once the two entries are made, in
// list order.
__attribute__((always_inline)) inline bool orderTwoSpokes(AlgorithmVectorT<TopoArc*>& spokes, SpokeEntry* pair,
                                                          bool onlyDetermined)
{
    if (!orderTwoSpokeEntries(pair) && onlyDetermined)
        return false;
    spokes[0] = pair[0].arc;
    spokes[1] = pair[1].arc;
    return true;
}

// sortSpokes (below) of a node of exactly two spokes, one entry each (every
// joint a cut makes): its steps for that case, without their lists, in a
// function of its own, taken before the general sort is called (the cuts
// sort such nodes by the hundred thousand).
bool sortTwoSpokes(TopoNode* node, bool onlyDetermined)
{
    AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
    SpokeEntry pair[2] = {spokeEntryOf(node, spokes[0]), spokeEntryOf(node, spokes[1])};
    return orderTwoSpokes(spokes, pair, onlyDetermined);
}

// With onlyDetermined, a list whose order would depend on the order the
// spokes are listed in is left as it is, and false is returned. A node of
// two spokes gives the order of sortTwoSpokes, which the plain sorts take
// before calling this (and setting up its entries).
bool sortSpokes(TopoNode* node, bool virtualClosed, bool onlyDetermined = false)
{
    if (node == nullptr || node->getArcSpokeSize() < 2)
        return true;
    AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
    // Sorts come one node after another by the hundred thousand (every cut
    // sorts three nodes): the entries of a node with few spokes stay on the
    // stack. A closed spoke may give two entries when both ends are taken.
    const std::size_t room = (virtualClosed ? 2 : 1) * spokes.size();
    SpokeEntry onStack[kStackSpokeEntries];
    std::vector<SpokeEntry> onHeap;
    if (room > kStackSpokeEntries)
        onHeap.resize(room);
    SpokeEntry* const entries = room > kStackSpokeEntries ? onHeap.data() : onStack;
    std::size_t count = 0;
    for (TopoArc* arc : spokes) {
        entries[count++] = spokeEntryOf(node, arc);
        // A closed spoke also leaves at its end.
        if (virtualClosed && arc != nullptr && arc->getStartNode() == node && arc->getEndNode() == node) {
            SpokeEntry back = {arc, 0.0, 0.0, 0.0};
            spokeDirection(node, arc, false, back.x, back.y);
            entries[count++] = back;
        }
    }
    // The checked sort follows a batch of splits, after which a node's
    // spokes mostly stand in order (an arc replaced by an end piece leaves
    // the node along its first segment or a part of it): a list in its
    // order is left as it stands. Elsewhere lists come in any order, and
    // the check would mostly be made in vain.
    if (onlyDetermined && !virtualClosed && count > 2 && standsInOrder(entries, count))
        return true;
    const bool determined = orderSpokeEntries(entries, entries + count);
    if (onlyDetermined && !determined)
        return false;
    if (!virtualClosed) {
        // One entry per spoke: the list is rewritten where it stands.
        for (std::size_t i = 0; i < count; ++i)
            spokes[i] = entries[i].arc;
        return true;
    }
    spokes.clear();
    std::unordered_set<const TopoArc*> taken;
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].arc == nullptr || taken.insert(entries[i].arc).second)
            spokes.push_back(entries[i].arc);
    return true;
}

double angleOfDirection(double dx, double dy)
{
    const double pi = std::acos(-1.0);
    if (dx == 0.0 && dy > 0.0)
        return pi / 2.0;
    if (dx == 0.0 && dy < 0.0)
        return 3.0 * pi / 2.0;
    const double a = std::atan(dy / dx);
    if (a == 0.0)
        return dx > 0.0 ? 2.0 * pi : pi;
    if (a > 0.0)
        return dx < 0.0 ? a + pi : a;
    return dx > 0.0 ? a + 2.0 * pi : a + pi;
}

std::size_t spokeIndex(const TopoNode* node, const TopoArc* arc, bool& found)
{
    const AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
    for (std::size_t i = 0; i < spokes.size(); ++i) {
        if (spokes[i] == arc) {
            found = true;
            return i;
        }
    }
    found = false;
    return 0;
}

bool blocksWalk(const TopoArc* arc)
{
    return arc == nullptr || arc->getSearchFlag() == SearchFlag_BothDone ||
           arc->getSearchFlag() == SearchFlag_Pending;
}

// ---- Lists --------------------------------------------------------------

template <class List>
bool isClockwiseSearchImpl(const List& arcs, const TopoArc* startArc, const TopoNode* startNode)
{
    if (startArc == nullptr)
        return false;
    // The orientation of the polygon a face of these arcs would build, read
    // from its ring's vertices in a list kept from walk to walk rather than
    // from a face and a polygon made for every walk.
    thread_local GeoVectorT<Point> ring;
    if (!TopoPolygon::assembleRing(arcs, ring))
        return false;
    const bool atStart = startNode == startArc->getStartNode();
    const bool atEnd = startNode == startArc->getEndNode();
    if (!LinearRing::isCounterclockwise(ring))
        return atEnd || !atStart;
    return atStart || !atEnd;
}

// With tops, also gives the maximum y of each arc in the sorted order.
template <class List>
void sortByEnvelopeImpl(List& arcs, std::vector<double>* tops = nullptr)
{
    if (tops != nullptr)
        tops->clear();
    if (arcs.size() < 2) {
        if (tops != nullptr)
            for (TopoArc* arc : arcs)
                tops->push_back(arc != nullptr ? arc->getEnvelope().getMaxY() : Envelope().getMaxY());
        return;
    }
    struct Keyed {
        double maxY;
        double maxX;
        TopoArc* arc;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        EntityPrefetch::arcsAhead(arcs, i);
        TopoArc* arc = arcs[i];
        const Geometries::EnvelopeCorners e = arc != nullptr ? arc->getCorners() : Geometries::EnvelopeCorners();
        keyed.push_back(Keyed{e.maxY, e.maxX, arc});
    }
    TopologySort::stableSort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.maxY != b.maxY)
            return a.maxY > b.maxY;
        return a.maxX > b.maxX;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        arcs[i] = keyed[i].arc;
    if (tops != nullptr) {
        tops->reserve(keyed.size());
        for (const Keyed& entry : keyed)
            tops->push_back(entry.maxY);
    }
}

template <class List>
AlgorithmVectorT<TopoNode*> nodesFromArcsImpl(const List& arcs)
{
    // The end nodes in the order they come, sorted by serial keeping that
    // order among equal serials, and each serial kept once (the first):
    // what an ordered set by serial holds, without a tree node for each.
    std::vector<TopoNode*> nodes;
    nodes.reserve(2 * arcs.size());
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        if (arc->getStartNode() != nullptr)
            nodes.push_back(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            nodes.push_back(arc->getEndNode());
    }
    TopologySort::sortUniqueBySerial(nodes);
    AlgorithmVectorT<TopoNode*> result;
    result.reserve(nodes.size());
    for (TopoNode* node : nodes)
        result.push_back(node);
    return result;
}

template <class List>
bool aggregateImpl(List& a, List& b, List& result, int operation)
{
    const TopoSerialLess less;
    TopologySort::stableSort(a.begin(), a.end(), less);
    TopologySort::stableSort(b.begin(), b.end(), less);
    std::vector<TopoArc*> out;
    bool answer = true;
    switch (operation) {
    case 0:
        std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), less);
        break;
    case 1:
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), less);
        break;
    case 2:
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), less);
        break;
    case 3:
        std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), less);
        break;
    case 4:
        answer = std::includes(a.begin(), a.end(), b.begin(), b.end(), less);
        break;
    default:
        break;
    }
    result.clear();
    for (TopoArc* arc : out)
        result.push_back(arc);
    return answer;
}

template <class List>
void removeDuplicateImpl(List& a, const List& b)
{
    TopoSerialSet<TopoArc> excluded(b.begin(), b.end());
    TopoSerialSet<TopoArc> kept;
    for (TopoArc* arc : a)
        if (excluded.find(arc) == excluded.end())
            kept.insert(arc);
    a.clear();
    for (TopoArc* arc : kept)
        a.push_back(arc);
}

template <class List>
Envelope arcsEnvelopeImpl(const List& arcs)
{
    Envelope envelope;
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && arc->getPointsCount() > 0)
            envelope.expandToInclude(arc->getEnvelope());
    return envelope;
}

template <class List>
bool anyArcOfFace(const TopoPolygon* polygon, const List& arcs)
{
    const AlgorithmVectorT<TopoArc*>& own = polygon->getTopoArcs();
    if (own.size() * arcs.size() <= 64) {
        for (const TopoArc* arc : arcs)
            if (std::find(own.begin(), own.end(), arc) != own.end())
                return true;
        return false;
    }
    std::unordered_set<const TopoArc*> members(own.begin(), own.end());
    for (const TopoArc* arc : arcs)
        if (members.count(arc) != 0)
            return true;
    return false;
}

template <class ListA, class ListB>
bool sameArcSet(const ListA& a, const ListB& b)
{
    std::vector<const TopoArc*> x(a.begin(), a.end());
    std::vector<const TopoArc*> y(b.begin(), b.end());
    std::sort(x.begin(), x.end());
    x.erase(std::unique(x.begin(), x.end()), x.end());
    std::sort(y.begin(), y.end());
    y.erase(std::unique(y.begin(), y.end()), y.end());
    return x == y;
}

template <class List>
bool arcsIdentityImpl(const TopoPolygon* polygon, const List& arcs)
{
    if (polygon == nullptr || polygon->getArcsSize() != arcs.size())
        return false;
    const Envelope listEnvelope = arcsEnvelopeImpl(arcs);
    if (!polygon->getEnvelope().contain(listEnvelope) || !listEnvelope.contain(polygon->getEnvelope()))
        return false;
    return sameArcSet(polygon->getTopoArcs(), arcs);
}

template <class List>
bool searchedArcsContainImpl(const List& arcs, const TopoPolygon* polygon)
{
    if (arcs.empty())
        return false;
    NetPolygon face;
    for (TopoArc* arc : arcs)
        face.addArc(arc);
    return face.containPolygon(polygon);
}

// ---- Common feature ids ------------------------------------------------------

typedef std::pair<int, int> IdPair;

std::vector<IdPair> listedPairs(const TopoArc* arc)
{
    const AlgorithmVectorT<int>& list = arc->getCommonFIDs();
    std::vector<IdPair> pairs;
    pairs.reserve(list.size() / 2);
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        pairs.push_back(IdPair(list[i], list[i + 1]));
    return pairs;
}

std::set<IdPair> pairSet(const TopoArc* arc)
{
    std::vector<IdPair> pairs = listedPairs(arc);
    std::set<IdPair> all(pairs.begin(), pairs.end());
    all.insert(IdPair(arc->getLayerID(), arc->getID()));
    return all;
}

// The values an arc's common feature ids and its own id give (a feature's
// id pair, or its layer id), sorted and each once, in a buffer that needs
// no heap for an arc shared by a few features: comparing two of them is the
// comparison of pairSet or layerSet without building the sets.
template <class T, class Make>
class SortedIds {
public:
    explicit SortedIds(const TopoArc* arc)
    {
        const AlgorithmVectorT<int>& list = arc->getCommonFIDs();
        const std::size_t count = list.size() / 2 + 1;
        T* values = m_local;
        if (count > kLocal) {
            m_heap.resize(count);
            values = m_heap.data();
        }
        std::size_t n = 0;
        for (std::size_t i = 0; i + 1 < list.size(); i += 2)
            values[n++] = Make()(list[i], list[i + 1]);
        values[n++] = Make()(arc->getLayerID(), arc->getID());
        std::sort(values, values + n);
        m_begin = values;
        m_end = std::unique(values, values + n);
    }
    SortedIds(const SortedIds&) = delete;
    SortedIds& operator=(const SortedIds&) = delete;

    bool operator==(const SortedIds& other) const
    {
        return m_end - m_begin == other.m_end - other.m_begin && std::equal(m_begin, m_end, other.m_begin);
    }

private:
    static const std::size_t kLocal = 8;
    T m_local[kLocal];
    std::vector<T> m_heap;
    const T* m_begin = nullptr;
    const T* m_end = nullptr;
};

struct MakePair {
    IdPair operator()(int layer, int id) const { return IdPair(layer, id); }
};
struct MakeLayer {
    int operator()(int layer, int) const { return layer; }
};
typedef SortedIds<IdPair, MakePair> SortedPairs;
typedef SortedIds<int, MakeLayer> SortedLayers;

// Whether visit(pair) holds for a pair of the arc's common feature ids, in
// list order; the list is read in place.
template <class Visit>
bool anyListedPair(const TopoArc* arc, Visit visit)
{
    const AlgorithmVectorT<int>& list = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        if (visit(IdPair(list[i], list[i + 1])))
            return true;
    return false;
}


std::set<int> layerSet(const TopoArc* arc)
{
    std::set<int> layers;
    for (const IdPair& p : pairSet(arc))
        layers.insert(p.first);
    return layers;
}

bool hasCommonFIDs(const TopoArc* arc)
{
    return arc->getCommonFIDs().size() >= 2;
}

template <class T>
bool intersects(const std::set<T>& a, const std::set<T>& b)
{
    for (const T& v : a)
        if (b.count(v) != 0)
            return true;
    return false;
}

} // namespace

// ---- Spoke order and walking ---------------------------------------------------

void TopologyUtil::sortArcSpokesByAngle(TopoNode* node)
{
    if (node != nullptr && node->getArcSpokeSize() == 2)
        sortTwoSpokes(node, false);
    else
        sortSpokes(node, false);
}

bool TopologyUtil::sortArcSpokesByAngleIfDetermined(TopoNode* node)
{
    if (node != nullptr && node->getArcSpokeSize() == 2)
        return sortTwoSpokes(node, true);
    return sortSpokes(node, false, true);
}

void TopologyUtil::sortJointSpokes(TopoNode* node, const LineString* ending, const LineString* starting)
{
    // The entries spokeEntryOf makes for the two: neither spoke is closed
    // at the node, the first leaves it at its end, the second at its start.
    AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
    SpokeEntry pair[2] = {{spokes[0], 0.0, 0.0, 0.0}, {spokes[1], 0.0, 0.0, 0.0}};
    lineDirection(ending, false, pair[0].x, pair[0].y);
    lineDirection(starting, true, pair[1].x, pair[1].y);
    // A joint cut into a level segment: both spokes along the x axis, one
    // each way. The spoke along -x comes first, the one along +x last, as
    // orderTwoSpokeEntries orders them by their keys (-DBL_MAX, DBL_MAX),
    // told here without the keys.
    if (pair[0].y == 0.0 && pair[1].y == 0.0 &&
        ((pair[0].x < 0.0 && pair[1].x > 0.0) || (pair[0].x > 0.0 && pair[1].x < 0.0))) {
        if (pair[0].x > 0.0)
            std::swap(spokes[0], spokes[1]);
        return;
    }
    orderTwoSpokes(spokes, pair, false);
}

void TopologyUtil::sortArcSpokesByAngleIfDetermined(TopoNode* const* nodes, std::size_t n,
                                                    std::vector<TopoNode*>& tied)
{
    // The nodes lie all over the topology, and each sort waits on a chain
    // of loads (the node, its spoke list, the spokes, their lines, the
    // vertices next to the node), one after the other. For a run of nodes
    // the entries are made one level at a time over the whole run, so that
    // the loads of one level are served together, and each node is then
    // checked or sorted from its entries. The lines are read in the order
    // the sorts node by node read them (a piece whose line was left to its
    // nodes gets it then), and a node changes only its own list: the result
    // is that of the sorts node by node.
    constexpr std::size_t kRunNodes = 16;
    constexpr std::size_t kRunSpokes = 128;
    SpokeEntry entries[kRunSpokes];
    const LineString* lines[kRunSpokes];
    bool fromStart[kRunSpokes];
    TopoNode* run[kRunNodes];
    std::size_t ends[kRunNodes];
    std::size_t next = 0;
    while (next < n) {
        // Fetched ahead for the nodes to come, a level per run's length of
        // nodes, while this run is sorted: the nodes five runs on, their
        // spoke lists four runs on, the spokes three runs on, their lines
        // two runs on and their vertices one run on (each level's addresses
        // are read from the one fetched a run before). Plain loops: GCC
        // drops a call that only fetches (see EntityPrefetch).
        const auto runOn = [next, n](std::size_t runs) { return EntityPrefetch::runAhead(next, runs, kRunNodes, n); };
        EntityPrefetch::RunAhead ahead = runOn(5);
        for (std::size_t k = ahead.from; k < ahead.to; ++k)
            if (nodes[k] != nullptr)
                EntityPrefetch::touch(&nodes[k]->getArcSpokes());
        ahead = runOn(4);
        for (std::size_t k = ahead.from; k < ahead.to; ++k)
            if (nodes[k] != nullptr)
                fetchListBlock(nodes[k]->getArcSpokes());
        ahead = runOn(3);
        for (std::size_t k = ahead.from; k < ahead.to; ++k)
            if (nodes[k] != nullptr)
                for (const TopoArc* arc : nodes[k]->getArcSpokes()) {
                    // Its leading fields, which the sorts read, may
                    // straddle two cache lines.
                    EntityPrefetch::touch(arc);
                    if (arc != nullptr)
                        EntityPrefetch::touch(reinterpret_cast<const char*>(arc) + 63);
                }
        ahead = runOn(2);
        for (std::size_t k = ahead.from; k < ahead.to; ++k)
            if (nodes[k] != nullptr)
                for (const TopoArc* arc : nodes[k]->getArcSpokes())
                    if (arc != nullptr)
                        EntityPrefetch::touch(arc->getHeldLineString());
        ahead = runOn(1);
        for (std::size_t k = ahead.from; k < ahead.to; ++k)
            if (nodes[k] != nullptr)
                for (const TopoArc* arc : nodes[k]->getArcSpokes())
                    if (arc != nullptr)
                        if (const LineString* line = arc->getHeldLineString())
                            fetchListBlock(line->getPoints());
        // The run: nodes of two spokes or more whose spokes fit together (a
        // node of more spokes than fit is sorted by itself).
        std::size_t size = 0;
        std::size_t count = 0;
        for (; next < n && size < kRunNodes; ++next) {
            TopoNode* node = nodes[next];
            const std::size_t spokes = node != nullptr ? node->getArcSpokeSize() : 0;
            if (spokes < 2)
                continue;
            if (count + spokes > kRunSpokes)
                break;
            count += spokes;
            run[size] = node;
            ends[size++] = count;
        }
        if (size == 0 && next < n) {
            if (!sortArcSpokesByAngleIfDetermined(nodes[next]))
                tied.push_back(nodes[next]);
            ++next;
            continue;
        }
        // The spokes, in list order.
        for (std::size_t k = 0, c = 0; k < size; ++k) {
            TopoArc* const* list = run[k]->getArcSpokes().data();
            for (std::size_t i = 0; c < ends[k]; ++i, ++c)
                entries[c].arc = list[i];
        }
        // Their lines and the end each leaves its node at (a closed spoke
        // leaves at its start).
        for (std::size_t k = 0, c = 0; k < size; ++k)
            for (; c < ends[k]; ++c) {
                const TopoArc* arc = entries[c].arc;
                lines[c] = arc != nullptr ? arc->getLineString() : nullptr;
                fromStart[c] = arc != nullptr && leavesAtStart(run[k], arc);
            }
        // The directions, from the vertices next to the nodes.
        for (std::size_t c = 0; c < count; ++c) {
            lineDirection(lines[c], fromStart[c], entries[c].x, entries[c].y);
            entries[c].key = 0.0;
        }
        // A list of more than two spokes that stands in order is left as
        // it is; one that does not is sorted as a node alone is, which
        // makes its entries again (after a batch of splits few lists move).
        for (std::size_t k = 0; k < size; ++k) {
            const std::size_t begin = k == 0 ? 0 : ends[k - 1];
            const std::size_t spokes = ends[k] - begin;
            const bool determined = spokes == 2 ? orderTwoSpokes(run[k]->getArcSpokes(), entries + begin, true)
                                                : standsInOrder(entries + begin, spokes) ||
                                                      sortSpokes(run[k], false, true);
            if (!determined)
                tied.push_back(run[k]);
        }
    }
}

void TopologyUtil::sortArcSpokesByAngle2(TopoNode* node)
{
    if (node == nullptr || node->getArcSpokeSize() < 2)
        return;
    AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
    std::vector<std::pair<double, TopoArc*> > keyed;
    keyed.reserve(spokes.size());
    for (TopoArc* arc : spokes)
        keyed.push_back(std::make_pair(getArcNodeAngle(arc, node), arc));
    TopologySort::stableSort(keyed.begin(), keyed.end(),
                             [](const std::pair<double, TopoArc*>& a, const std::pair<double, TopoArc*>& b) {
                                 return a.first < b.first;
                             });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        spokes[i] = keyed[i].second;
}

void TopologyUtil::sortArcSpokesByAngle_virtual(TopoNode* node)
{
    sortSpokes(node, true);
}

void TopologyUtil::sortNodeArcSpokesByAngle(TopoArc* arc)
{
    if (arc == nullptr)
        return;
    sortArcSpokesByAngle(arc->getStartNode());
    if (arc->getEndNode() != arc->getStartNode())
        sortArcSpokesByAngle(arc->getEndNode());
}

void TopologyUtil::sortNodesArcSpokesByAngle(AlgorithmVectorT<TopoNode*>& nodes)
{
    for (TopoNode* node : nodes)
        sortArcSpokesByAngle(node);
}

void TopologyUtil::sortNodesArcSpokesByAngle(std::vector<TopoNode*>& nodes)
{
    for (TopoNode* node : nodes)
        sortArcSpokesByAngle(node);
}

TopoArc* TopologyUtil::getNextSpoke(const TopoNode* node, const TopoArc* arc)
{
    if (node == nullptr || arc == nullptr || node->getArcSpokeSize() < 2)
        return nullptr;
    bool found = false;
    const std::size_t i = spokeIndex(node, arc, found);
    if (!found)
        return nullptr;
    return node->getSpoke((i + 1) % node->getArcSpokeSize());
}

TopoArc* TopologyUtil::getPreviousSpoke(const TopoNode* node, const TopoArc* arc)
{
    if (node == nullptr || arc == nullptr || node->getArcSpokeSize() < 2)
        return nullptr;
    bool found = false;
    const std::size_t i = spokeIndex(node, arc, found);
    if (!found)
        return nullptr;
    const std::size_t n = node->getArcSpokeSize();
    return node->getSpoke((i + n - 1) % n);
}

TopoArc* TopologyUtil::getNextSearchArc(const TopoNode* node, const TopoArc* arc)
{
    if (node == nullptr || arc == nullptr || node->getArcSpokeSize() == 0)
        return nullptr;
    bool found = false;
    const std::size_t i = spokeIndex(node, arc, found);
    if (!found)
        return nullptr;
    const std::size_t n = node->getArcSpokeSize();
    for (std::size_t step = 1; step <= n; ++step) {
        TopoArc* candidate = node->getSpoke((i + step) % n);
        if (!blocksWalk(candidate))
            return candidate;
    }
    return nullptr;
}

double TopologyUtil::getArcNodeAngle(const TopoArc* arc, const TopoNode* node)
{
    double dx = 0.0;
    double dy = 0.0;
    if (arc != nullptr)
        spokeDirection(node, arc, leavesAtStart(node, arc), dx, dy);
    return angleOfDirection(dx, dy);
}

void TopologyUtil::getNodeRelateArcShortLine(const TopoNode* node, const TopoArc* arc, LineSegment& segment)
{
    if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() == 0)
        return;
    const LineString* line = arc->getLineString();
    const std::size_t n = line->getPointsCount();
    if (leavesAtStart(node, arc)) {
        const Point& origin = line->getPoint(0);
        for (std::size_t i = 1; i < n; ++i) {
            if (line->getPoint(i) != origin) {
                segment.setPoints(origin, line->getPoint(i));
                return;
            }
        }
    } else {
        const Point& origin = line->getPoint(n - 1);
        for (std::size_t i = n - 1; i-- > 0;) {
            if (line->getPoint(i) != origin) {
                segment.setPoints(origin, line->getPoint(i));
                return;
            }
        }
    }
}

bool TopologyUtil::getDelegatePoint(const TopoArc* arc, Point& point, bool fromStart)
{
    if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() < 2)
        return false;
    const LineString* line = arc->getLineString();
    const std::size_t n = line->getPointsCount();
    if (n == 2) {
        point.setX((line->getPoint(0).getX() + line->getPoint(1).getX()) / 2.0);
        point.setY((line->getPoint(0).getY() + line->getPoint(1).getY()) / 2.0);
        return true;
    }
    const Point& chosen = fromStart ? line->getPoint(1) : line->getPoint(n - 2);
    point.setX(chosen.getX());
    point.setY(chosen.getY());
    return true;
}

bool TopologyUtil::isClockwiseSearch(const std::vector<TopoArc*>& arcs, const TopoArc* startArc,
                                     const TopoNode* startNode)
{
    return isClockwiseSearchImpl(arcs, startArc, startNode);
}

bool TopologyUtil::isClockwiseSearch(const AlgorithmVectorT<TopoArc*>& arcs, const TopoArc* startArc,
                                     const TopoNode* startNode)
{
    return isClockwiseSearchImpl(arcs, startArc, startNode);
}

// ---- Flags and links ------------------------------------------------------------

namespace {

// Bit numbers wrap at 32 (negatives included); the flag itself is a byte.
unsigned int flagMask(int bit)
{
    return 1u << (bit & 31);
}

template <class Entity>
bool hasFlag(const Entity* entity, int bit)
{
    return entity != nullptr && (static_cast<unsigned int>(entity->getFlag()) & flagMask(bit)) != 0;
}

template <class Entity>
void setFlag(Entity* entity, int bit, bool on)
{
    if (entity == nullptr)
        return;
    const unsigned int flag = entity->getFlag();
    entity->setFlag(static_cast<unsigned char>(on ? flag | flagMask(bit) : flag & ~flagMask(bit)));
}

} // namespace

bool TopologyUtil::isTopoArcFlag(const TopoArc* arc, int bit) { return hasFlag(arc, bit); }
void TopologyUtil::setTopoArcFlag(TopoArc* arc, int bit) { setFlag(arc, bit, true); }
void TopologyUtil::clearTopoArcFlag(TopoArc* arc, int bit) { setFlag(arc, bit, false); }

bool TopologyUtil::isTopoPolygonFlag(const TopoPolygon* polygon, int bit) { return hasFlag(polygon, bit); }
void TopologyUtil::setTopoPolygonFlag(TopoPolygon* polygon, int bit) { setFlag(polygon, bit, true); }
void TopologyUtil::clearTopoPolygonFlag(TopoPolygon* polygon, int bit) { setFlag(polygon, bit, false); }

void TopologyUtil::setTopoNull(TopoArc* arc)
{
    if (arc == nullptr)
        return;
    arc->setStartNode(nullptr);
    arc->setEndNode(nullptr);
    arc->setLeftPolygon(nullptr);
    arc->setRightPolygon(nullptr);
    arc->setSearchFlag(SearchFlag_None);
}

void TopologyUtil::setTopoPolygonNull(TopoArc* arc)
{
    arc->setLeftPolygon(nullptr);
    arc->setRightPolygon(nullptr);
    arc->setSearchFlag(SearchFlag_None);
}

void TopologyUtil::setLeftRightPolygon(TopoArc* arc, NetPolygon* polygon)
{
    if (arc == nullptr)
        return;
    arc->setLeftPolygon(polygon);
    arc->setRightPolygon(polygon);
}

void TopologyUtil::setStartEndNode(TopoArc* arc, TopoNode* node)
{
    if (arc == nullptr)
        return;
    arc->setStartNode(node);
    arc->setEndNode(node);
}

void TopologyUtil::normalizeArcAttribute(TopoArc* arc, const TopoArc* other)
{
    if (arc == nullptr || other == nullptr)
        return;
    if (other->getAttribute() != 0 && other->getAttribute() < arc->getAttribute())
        arc->setAttribute(other->getAttribute());
}

TopoArc* TopologyUtil::createArc(LineString* line, bool takeOver, const TopoArc* templateArc)
{
    if (line == nullptr)
        return nullptr;
    TopoArc* arc = new TopoArc(line, takeOver);
    if (templateArc != nullptr)
        arc->setProperty(templateArc, true, true);
    return arc;
}

AlgorithmVectorT<TopoArc*> TopologyUtil::createArc(const GeoVectorT<LineString*>& lines, bool takeOver,
                                                   const TopoArc* templateArc)
{
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.reserve(lines.size());
    for (LineString* line : lines)
        arcs.push_back(createArc(line, takeOver, templateArc));
    return arcs;
}

Envelope* TopologyUtil::getArcPreparedEnvelope(TopoArc* arc)
{
    if (arc == nullptr || arc->getLineString() == nullptr)
        return nullptr;
    // The non-const form returns the cached envelope when valid and
    // (re)computes it otherwise.
    return arc->getLineString()->getPreparedEnvelope();
}

void TopologyUtil::transformTopoArcPrecision(TopoArc* arc, int precision)
{
    if (arc == nullptr || arc->getLineString() == nullptr)
        return;
    GeometryUtil::roundGeometryCoordinates(arc->getLineString(), GeometryUtil::getPrecisionScale(precision));
    const Envelope* prepared = static_cast<const LineString*>(arc->getLineString())->getPreparedEnvelope();
    if (prepared != nullptr)
        arc->getLineString()->getPreparedEnvelope()->reset();
}

void TopologyUtil::transformSimpleTopoNodePrecision(SimpleTopoNode* node, int precision)
{
    if (node == nullptr)
        return;
    const double scale = GeometryUtil::getPrecisionScale(precision);
    Point& p = node->getPoint();
    p.setX(GeometryUtil::cutToPrecision(p.getX(), scale));
    p.setY(GeometryUtil::cutToPrecision(p.getY(), scale));
}

long long TopologyUtil::getPairValue(int a, int b)
{
    // Unsigned arithmetic: shifting a negative value left is undefined.
    const unsigned long long high = static_cast<unsigned long long>(static_cast<long long>(b)) << 32;
    const unsigned long long low = static_cast<unsigned long long>(static_cast<long long>(a));
    return static_cast<long long>(high + low);
}

int TopologyUtil::getLong64High32(const long long& value)
{
    return static_cast<int>(value >> 32);
}

int TopologyUtil::getLong64Low32(const long long& value)
{
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(value) & 0xFFFFFFFFull));
}

// ---- Validity and duplicates -------------------------------------------------------

bool TopologyUtil::isSimpleInvalid(const TopoArc* arc)
{
    if (arc == nullptr)
        return false;
    const std::size_t n = arc->getPointsCount();
    return n < 2 || (n == 2 && arc->getStartNode() == arc->getEndNode());
}

bool TopologyUtil::isSmallInvalid(const TopoArc* arc, double tolerance, double secondTolerance)
{
    if (arc == nullptr || arc->getLineString() == nullptr)
        return false;
    const LineString& line = *arc->getLineString();
    const std::size_t n = line.getPointsCount();
    auto d2 = [&line](std::size_t i, std::size_t j) {
        return Point::Distance(line.getPoint(i), line.getPoint(j), false);
    };
    if (n < 2)
        return false;
    if (n == 2)
        return tolerance >= d2(0, 1);
    if (n == 3)
        return tolerance >= d2(0, 2) && tolerance >= d2(0, 1);
    if (secondTolerance > 0.0 && n == 4 && d2(0, 3) < secondTolerance / 9.0)
        return d2(0, 1) <= secondTolerance && d2(1, 2) <= secondTolerance && d2(2, 3) <= secondTolerance;
    for (std::size_t i = 1; i < n; ++i)
        if (line.getPoint(i) != line.getPoint(0))
            return false;
    return true;
}

bool TopologyUtil::isThreePointInvalid(const TopoArc* arc, double tolerance)
{
    if (arc == nullptr || arc->getLineString() == nullptr || arc->getStartNode() == nullptr ||
        arc->getStartNode() != arc->getEndNode())
        return false;
    const LineString& line = *arc->getLineString();
    const std::size_t n = line.getPointsCount();
    if (n == 3)
        return tolerance >= Point::Distance(line.getPoint(0), line.getPoint(1), false);
    if (n == 4)
        return tolerance >= Point::Distance(line.getPoint(0), line.getPoint(1), false) &&
               tolerance >= Point::Distance(line.getPoint(0), line.getPoint(2), false);
    return false;
}

bool TopologyUtil::isDuplicateArc(const TopoArc* arc, const TopoArc* other, double tolerance)
{
    if (arc == nullptr || other == nullptr || arc == other)
        return false;
    const TopoNode* ends[2] = {arc->getStartNode(), arc->getEndNode()};
    auto isEnd = [&ends](const TopoNode* node) { return node == ends[0] || node == ends[1]; };
    if (!isEnd(other->getStartNode()) || !isEnd(other->getEndNode()))
        return false;
    // Exactly equal envelopes count as within any tolerance: with a
    // tolerance of 0 the strict comparison alone would never match, and
    // identical arcs would stay as zero-area faces.
    const Envelope a = arc->getEnvelope();
    const Envelope b = other->getEnvelope();
    if (!Envelope::Equal(a, b) && !Envelope::Equal2(a, b, tolerance))
        return false;
    const std::size_t na = arc->getPointsCount();
    const std::size_t nb = other->getPointsCount();
    if (na == 2 && nb == 2)
        return true;
    // The line with fewer vertices is the reference; the other arc's on a tie.
    const LineString* reference = nb <= na ? other->getLineString() : arc->getLineString();
    const LineString* tested = nb <= na ? arc->getLineString() : other->getLineString();
    return GeometryAlgorithm::polylineCollinear(reference, tested, tolerance, GeometryAlgorithm::GeoALG_ZERO);
}

AlgorithmVectorT<TopoArc*> TopologyUtil::getDuplicateArcs(const TopoArc* arc, double tolerance)
{
    AlgorithmVectorT<TopoArc*> duplicates;
    if (arc == nullptr || arc->getStartNode() == nullptr)
        return duplicates;
    for (TopoArc* spoke : arc->getStartNode()->getArcSpokes())
        if (spoke != arc && isDuplicateArc(arc, spoke, tolerance))
            duplicates.push_back(spoke);
    return duplicates;
}

bool TopologyUtil::isInValid(const TopoPolygon* polygon, bool& singleOpenArc)
{
    singleOpenArc = false;
    if (polygon == nullptr || polygon->getArcsSize() == 0)
        return true;
    if (polygon->getArcsSize() >= 2)
        return false;
    const TopoArc* arc = polygon->getArc(0);
    if (arc == nullptr)
        return true;
    if (arc->getStartNode() != arc->getEndNode()) {
        singleOpenArc = true;
        return true;
    }
    return false;
}

// ---- Lists of arcs --------------------------------------------------------------

void TopologyUtil::sortTopoArcsByEnvelope(AlgorithmVectorT<TopoArc*>& arcs)
{
    sortByEnvelopeImpl(arcs);
}

void TopologyUtil::sortTopoArcsByEnvelope(std::vector<TopoArc*>& arcs)
{
    sortByEnvelopeImpl(arcs);
}

void TopologyUtil::sortTopoArcsByEnvelope(AlgorithmVectorT<TopoArc*>& arcs, std::vector<double>& tops)
{
    sortByEnvelopeImpl(arcs, &tops);
}

AlgorithmVectorT<TopoNode*> TopologyUtil::getNodesFromArcs(const AlgorithmVectorT<TopoArc*>& arcs)
{
    return nodesFromArcsImpl(arcs);
}

AlgorithmVectorT<TopoNode*> TopologyUtil::getNodesFromArcs(const std::vector<TopoArc*>& arcs)
{
    return nodesFromArcsImpl(arcs);
}

bool TopologyUtil::aggregateOperate(AlgorithmVectorT<TopoArc*>& a, AlgorithmVectorT<TopoArc*>& b,
                                    AlgorithmVectorT<TopoArc*>& result, int operation)
{
    return aggregateImpl(a, b, result, operation);
}

bool TopologyUtil::aggregateOperate(std::vector<TopoArc*>& a, std::vector<TopoArc*>& b,
                                    std::vector<TopoArc*>& result, int operation)
{
    return aggregateImpl(a, b, result, operation);
}

bool TopologyUtil::aggregateOperate(AlgorithmVectorT<TopoArc*>& a, AlgorithmVectorT<TopoArc*>& b, int operation)
{
    AlgorithmVectorT<TopoArc*> result;
    const bool answer = aggregateImpl(a, b, result, operation);
    a = std::move(result);
    return answer;
}

bool TopologyUtil::aggregateOperate(std::vector<TopoArc*>& a, std::vector<TopoArc*>& b, int operation)
{
    std::vector<TopoArc*> result;
    const bool answer = aggregateImpl(a, b, result, operation);
    a.swap(result);
    return answer;
}

void TopologyUtil::removeDuplicate(AlgorithmVectorT<TopoArc*>& a, const AlgorithmVectorT<TopoArc*>& b)
{
    removeDuplicateImpl(a, b);
}

void TopologyUtil::removeDuplicate(std::vector<TopoArc*>& a, const std::vector<TopoArc*>& b)
{
    removeDuplicateImpl(a, b);
}

Envelope TopologyUtil::getArcsEnvelope(const AlgorithmVectorT<TopoArc*>& arcs)
{
    return arcsEnvelopeImpl(arcs);
}

Envelope TopologyUtil::getArcsEnvelope(const std::vector<TopoArc*>& arcs)
{
    return arcsEnvelopeImpl(arcs);
}

// ---- Faces ----------------------------------------------------------------------

bool TopologyUtil::hasCommonArc(const TopoPolygon* polygon, const TopoPolygon* other)
{
    if (polygon == nullptr || other == nullptr || !polygon->getEnvelope().intersect(other->getEnvelope()))
        return false;
    return anyArcOfFace(polygon, other->getTopoArcs());
}

bool TopologyUtil::hasCommonArc(const TopoPolygon* polygon, const AlgorithmVectorT<TopoArc*>& arcs)
{
    if (polygon == nullptr || arcs.empty())
        return false;
    return anyArcOfFace(polygon, arcs);
}

bool TopologyUtil::hasCommonArc(const TopoPolygon* polygon, const std::vector<TopoArc*>& arcs)
{
    if (polygon == nullptr || arcs.empty())
        return false;
    return anyArcOfFace(polygon, arcs);
}

bool TopologyUtil::hasCommonNode(const TopoPolygon* polygon, const TopoPolygon* other)
{
    if (polygon == nullptr || other == nullptr || !polygon->getEnvelope().intersect(other->getEnvelope()))
        return false;
    // The nodes of the face with fewer arcs, looked up while walking the
    // other: an island inside a large face is asked about many times.
    const TopoPolygon* few = polygon->getArcsSize() <= other->getArcsSize() ? polygon : other;
    const TopoPolygon* many = few == polygon ? other : polygon;
    // The nodes of a small face (an island is mostly one closed arc) sort
    // on the stack: the question is asked for every candidate face of every
    // island of a build.
    constexpr std::size_t kFewArcs = 16;
    const TopoNode* onStack[2 * kFewArcs];
    std::vector<const TopoNode*> onHeap;
    if (few->getArcsSize() > kFewArcs)
        onHeap.resize(2 * few->getArcsSize());
    const TopoNode** begin = onHeap.empty() ? onStack : onHeap.data();
    std::size_t count = 0;
    for (const TopoArc* arc : few->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        begin[count++] = arc->getStartNode();
        begin[count++] = arc->getEndNode();
    }
    std::sort(begin, begin + count);
    const TopoNode** end = std::unique(begin, begin + count);
    for (const TopoArc* arc : many->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (std::binary_search(begin, end, static_cast<const TopoNode*>(arc->getStartNode())) ||
            std::binary_search(begin, end, static_cast<const TopoNode*>(arc->getEndNode())))
            return true;
    }
    return false;
}

bool TopologyUtil::arcsIdentity(const TopoPolygon* polygon, const AlgorithmVectorT<TopoArc*>& arcs)
{
    return arcsIdentityImpl(polygon, arcs);
}

bool TopologyUtil::arcsIdentity(const TopoPolygon* polygon, const std::vector<TopoArc*>& arcs)
{
    return arcsIdentityImpl(polygon, arcs);
}

bool TopologyUtil::searchedArcsContainPolygon(const AlgorithmVectorT<TopoArc*>& arcs, const TopoPolygon* polygon)
{
    return searchedArcsContainImpl(arcs, polygon);
}

bool TopologyUtil::searchedArcsContainPolygon(const std::vector<TopoArc*>& arcs, const TopoPolygon* polygon)
{
    return searchedArcsContainImpl(arcs, polygon);
}

// ---- Common feature ids -----------------------------------------------------------

bool TopologyUtil::isLyrIDEqualInCommon(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (!hasCommonFIDs(a))
        return anyListedPair(b, [a](const IdPair& p) { return p.first == a->getLayerID(); });
    if (!hasCommonFIDs(b))
        return anyListedPair(a, [b](const IdPair& p) { return p.first == b->getLayerID(); });
    return intersects(layerSet(a), layerSet(b));
}

bool TopologyUtil::isFeaIDEqualInCommon(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (!hasCommonFIDs(a)) {
        const IdPair own(a->getLayerID(), a->getID());
        return anyListedPair(b, [&own](const IdPair& p) { return p == own; });
    }
    if (!hasCommonFIDs(b)) {
        const IdPair own(b->getLayerID(), b->getID());
        return anyListedPair(a, [&own](const IdPair& p) { return p == own; });
    }
    return intersects(pairSet(a), pairSet(b));
}

bool TopologyUtil::isLyrIDNoEqualInCommon(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (!hasCommonFIDs(a))
        return anyListedPair(b, [a](const IdPair& p) { return p.first != a->getLayerID(); });
    if (!hasCommonFIDs(b))
        return anyListedPair(a, [b](const IdPair& p) { return p.first != b->getLayerID(); });
    return !(SortedLayers(a) == SortedLayers(b));
}

bool TopologyUtil::isFeaIDNoEqualInCommon(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (!hasCommonFIDs(a)) {
        const IdPair own(a->getLayerID(), a->getID());
        return anyListedPair(b, [&own](const IdPair& p) { return p != own; });
    }
    if (!hasCommonFIDs(b)) {
        const IdPair own(b->getLayerID(), b->getID());
        return anyListedPair(a, [&own](const IdPair& p) { return p != own; });
    }
    // The same feature and the same list (the pieces of one shared
    // boundary, say) make the same set without sorting either.
    const AlgorithmVectorT<int>& listA = a->getCommonFIDs();
    const AlgorithmVectorT<int>& listB = b->getCommonFIDs();
    if (a->getLayerID() == b->getLayerID() && a->getID() == b->getID() && listA.size() == listB.size() &&
        std::equal(listA.begin(), listA.end(), listB.begin()))
        return false;
    return !(SortedPairs(a) == SortedPairs(b));
}

// ---- Point in ring -----------------------------------------------------------------

bool TopologyUtil::containPointBase(const LinearRing* ring, const Point& point)
{
    if (ring == nullptr || ring->getPointsCount() < 3)
        return false;
    const std::size_t n = ring->getPointsCount();
    const double px = point.getX();
    const double py = point.getY();
    bool inside = false;
    std::size_t j = n - 1;
    for (std::size_t i = 0; i < n; j = i++) {
        const Point& vi = ring->getPoint(i);
        const Point& vj = ring->getPoint(j);
        if ((py > vi.getY() && py <= vj.getY()) || (py > vj.getY() && py <= vi.getY())) {
            const double cross =
                vi.getX() + (py - vi.getY()) * (vj.getX() - vi.getX()) / (vj.getY() - vi.getY());
            if (px > cross)
                inside = !inside;
        }
    }
    return inside;
}

bool TopologyUtil::containPointNoCommon(const LinearRing* ring, const Point& point)
{
    if (ring == nullptr)
        return false;
    const Envelope* prepared = ring->getPreparedEnvelope();
    const Envelope envelope = (prepared != nullptr && prepared->isValid()) ? *prepared : ring->getEnvelope();
    if (!envelope.contain(point))
        return false;
    return containPointBase(ring, point);
}

} // namespace Algorithm
} // namespace Vel
