/*
 * Puts the triangles of a group into strip order and judges how the strip runs by its boundary
 * arcs, meaning the arcs for which TriangleFilter::isArcLRDiff holds. orderTrianglesAlongGroup
 * maps each triangle to its boundary arc and walks from the first one to both sides. The chain-end
 * tests then look at the boundary arcs just beyond the two ends, and the direction labels compare
 * each triangle's boundary arc with a reference arc. The functions keep no state between calls;
 * results go into the caller's lists.
 */
#include <CartoKernel/triangle/TriangleBoundaryArcs.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;

namespace {

// Makes membership tests constant time on average. The internal functions take a ready lookup so
// that one chain query, with two neighbour searches and four node searches, builds it once; the
// public versions build one per call.
typedef std::unordered_set<const TriTopoPolygon*> TriangleLookup;

TriangleLookup lookupOf(const TriangleList& list)
{
    TriangleLookup lookup;
    lookup.reserve(list.size());
    for (const TriTopoPolygon* t : list)
        lookup.insert(t);
    return lookup;
}

// A missing arc gives false, so sameFlagNeighbourArc passes over it.
bool equalFlagsOnBothSides(const TriTopoArc* arc)
{
    return arc != nullptr && !TriangleFilter::isArcLRDiff(arc);
}

// The fold of cacTriArcAcuteAngle on a non-null pair.
double foldedAngle(const TriTopoArc* a, const TriTopoArc* b)
{
    // Between end - start of each; pi (folded to 0) when either is shorter
    // than the zero tolerance.
    const double angle =
        GeometryAlgorithm::cacAngle(a->getEndNode()->getPoint(), a->getStartNode()->getPoint(),
                                    b->getEndNode()->getPoint(), b->getStartNode()->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
    // An arc's start and end are interchangeable for its direction, so an obtuse angle is replaced
    // by its supplement: 2.5 becomes about 0.64.
    return angle > M_PI / 2 ? M_PI - angle : angle;
}

// Arcs are tried in index order and the first that leads out of the list wins. The neighbour is
// written only when an arc is returned, and it is not checked for null here.
TriTopoArc* sameFlagNeighbourArc(const TriTopoPolygon* triangle, const TriangleLookup& list,
                                 TriTopoPolygon*& neighbour)
{
    if (triangle == nullptr)
        return nullptr;
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* arc = triangle->getArc(i);
        if (!equalFlagsOnBothSides(arc))
            continue;
        TriTopoPolygon* other = TriangleFilter::getNeighborTriangle(triangle, arc);
        if (list.count(other) != 0)
            continue;
        neighbour = other;
        return arc;
    }
    return nullptr;
}

// Returns a boundary arc at the node that has a listed triangle on either side, and hands back in
// outside one that has none. When several spokes qualify, the last one met is taken.
TriTopoArc* nodeBoundaryTriArc(const TriTopoNode* node, const TriangleLookup& list, TriTopoArc*& outside)
{
    outside = nullptr;
    if (node == nullptr)
        return nullptr;
    TriTopoArc* inside = nullptr;
    for (TriTopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || equalFlagsOnBothSides(spoke))
            continue;
        const TriTopoPolygon* left = spoke->getLeftPolygon();
        const TriTopoPolygon* right = spoke->getRightPolygon();
        if ((left != nullptr && list.count(left) != 0) || (right != nullptr && list.count(right) != 0))
            inside = spoke;
        else
            outside = spoke;
    }
    return inside;
}

void chainEndBoundaryArcs(const TriangleList& chain, const TriangleLookup& lookup, TriangleArcList& arcs)
{
    arcs.clear();
    if (chain.empty())
        return;
    TriTopoPolygon* beyondFirst = nullptr;
    TriTopoPolygon* beyondLast = nullptr;
    TriTopoArc* a1 = sameFlagNeighbourArc(chain.front(), lookup, beyondFirst);
    TriTopoArc* a2 = sameFlagNeighbourArc(chain.back(), lookup, beyondLast);
    if (a1 == nullptr || a2 == nullptr)
        return;
    // The order matters to hasStraightChainEnd: two nodes of the first end, then two of the last.
    // Nodes without an outside arc add nothing, so positions can be matched to ends only when four
    // arcs come back. In a chain of one triangle both ends are the same arc and its two nodes are
    // visited twice.
    const TriTopoNode* nodes[4] = {a1->getStartNode(), a1->getEndNode(), a2->getStartNode(), a2->getEndNode()};
    for (const TriTopoNode* node : nodes) {
        TriTopoArc* outside = nullptr;
        nodeBoundaryTriArc(node, lookup, outside);
        if (outside != nullptr)
            arcs.push_back(outside);
    }
}

} // namespace

// With more than one boundary arc the lowest index wins. On false the caller's arc is left as it
// was.
bool getBoundaryTriArc(const TriTopoPolygon* triangle, TriTopoArc*& arc)
{
    if (triangle == nullptr)
        return false;
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* candidate = triangle->getArc(i);
        if (candidate != nullptr && TriangleFilter::isArcLRDiff(candidate)) {
            arc = candidate;
            return true;
        }
    }
    return false;
}

// The -1 for a missing arc or node is below every real angle, so callers that compare with a limit
// see it as a small angle.
double cacTriArcAcuteAngle(const TriTopoArc* a, const TriTopoArc* b)
{
    if (a == nullptr || b == nullptr || a->getStartNode() == nullptr || a->getEndNode() == nullptr ||
        b->getStartNode() == nullptr || b->getEndNode() == nullptr)
        return -1;
    return foldedAngle(a, b);
}

TriTopoArc* getSameFlagNeighbourArc(const TriTopoPolygon* triangle, const TriangleList& list,
                                    TriTopoPolygon*& neighbour)
{
    return sameFlagNeighbourArc(triangle, lookupOf(list), neighbour);
}

TriTopoArc* getNodeBoundaryTriArc(const TriTopoNode* node, const TriangleList& list, TriTopoArc*& outside)
{
    return nodeBoundaryTriArc(node, lookupOf(list), outside);
}

// Leaves the triangle through the given arc and goes on from neighbour to neighbour while they are
// in the map. The starting triangle itself is not added; the caller has to do that.
void walkTrianglesAlongGroup(const BoundaryArcMap& boundaryArcs, TriTopoPolygon* triangle, TriTopoArc* arc,
                             TriangleList& list, GroupWalkMode mode)
{
    TriangleList met;
    std::vector<std::pair<TriTopoPolygon*, TriTopoArc*>> stack;
    stack.emplace_back(triangle, arc);
    // A walk never meets a triangle twice (it cannot come back without
    // passing its start, which is not in the map), so the map's size bounds
    // it even on a malformed triangulation.
    std::size_t steps = 0;
    while (!stack.empty() && steps <= boundaryArcs.size()) {
        ++steps;
        auto [p, b] = stack.back();
        stack.pop_back();
        if (b == nullptr)
            continue;
        TriTopoPolygon* next = TriangleFilter::getNeighborTriangle(p, b);
        if (next == nullptr)
            continue;
        auto found = boundaryArcs.find(next);
        if (found == boundaryArcs.end())
            continue;
        met.push_back(next);
        TriTopoArc* x = nullptr;
        TriTopoArc* y = nullptr;
        // Besides its boundary arc a strip triangle has two others: one was the way in, the other
        // is the way out. If the walk came in through the boundary arc, neither matches and it
        // ends with this triangle.
        TriangleFilter::getOtherTwoArcs(next, found->second, x, y);
        if (b == x)
            stack.emplace_back(next, y);
        else if (b == y)
            stack.emplace_back(next, x);
    }
    if (mode == GroupWalkMode::kAppend) {
        list.insert(list.end(), met.begin(), met.end());
    } else {
        // One insertion of the reversed walk instead of one at the front per
        // triangle, which is quadratic on long strips.
        std::reverse(met.begin(), met.end());
        // Keeps neighbours adjacent: a walk meeting A, B, C from F turns the list F into C, B, A,
        // F, whereas appending gives F, A, B, C.
        list.insert(list.begin(), met.begin(), met.end());
    }
}

// For a strip A, B, C, D given as C, A, D, B the chain starts with C and ends up as A, B, C, D or
// its reverse, depending on which arc comes first. Triangles without a boundary arc stop a walk,
// so the chain can be shorter than the group. The chain should be empty on entry, because the
// first walk is inserted at its very front.
void orderTrianglesAlongGroup(const TriangleList& group, TriangleList& chain)
{
    if (group.empty())
        return;
    BoundaryArcMap boundaryArcs;
    boundaryArcs.reserve(group.size());
    for (TriTopoPolygon* t : group) {
        TriTopoArc* arc = nullptr;
        if (t != nullptr && getBoundaryTriArc(t, arc))
            boundaryArcs.emplace(t, arc);
    }
    TriTopoPolygon* first = group.front();
    auto found = boundaryArcs.find(first);
    if (found == boundaryArcs.end())
        return;
    TriTopoArc* x = nullptr;
    TriTopoArc* y = nullptr;
    TriangleFilter::getOtherTwoArcs(first, found->second, x, y);
    // Done after found->second has been read, since erasing invalidates the iterator. The walks
    // count on the start being absent from the map.
    boundaryArcs.erase(found);
    chain.push_back(first);
    walkTrianglesAlongGroup(boundaryArcs, first, x, chain, GroupWalkMode::kPrepend);
    walkTrianglesAlongGroup(boundaryArcs, first, y, chain, GroupWalkMode::kAppend);
}

bool hasTriangleInSet(const TriangleList& list, const TriangleSet& set)
{
    if (set.empty())
        return false;
    for (TriTopoPolygon* t : list) {
        if (set.count(t) != 0)
            return true;
    }
    return false;
}

bool hasSharedTriangle(const TriangleList& a, const TriangleList& b)
{
    if (a.empty() || b.empty())
        return false;
    // Hashing the shorter list keeps the table small. Both lines use the same condition, so equal
    // sizes still select two different lists.
    const TriangleList& small = a.size() <= b.size() ? a : b;
    const TriangleList& large = a.size() <= b.size() ? b : a;
    const TriangleLookup lookup = lookupOf(small);
    for (const TriTopoPolygon* t : large) {
        if (lookup.count(t) != 0)
            return true;
    }
    return false;
}

void getChainEndBoundaryArcs(const TriangleList& chain, TriangleArcList& arcs)
{
    chainEndBoundaryArcs(chain, lookupOf(chain), arcs);
}

// True unless both ends turn away from the reference by at least the limit. With a limit of 1.0,
// angles 0.2, 1.3 and 0.4, 0.5 mean that only the first end turns, so the answer is true; with
// 0.4, 1.1 at the last end it is false.
bool hasStraightChainEnd(const TriangleList& chain, const TriTopoArc* reference, double limit)
{
    TriangleArcList spokes;
    if (!chain.empty())
        chainEndBoundaryArcs(chain, lookupOf(chain), spokes);
    // An empty chain, or one whose ends do not give all four arcs, counts as straight.
    if (spokes.size() != 4)
        return true;
    double angles[4];
    for (int i = 0; i < 4; ++i)
        angles[i] = cacTriArcAcuteAngle(reference, spokes[i]);
    const bool firstEndTurns = std::max(angles[0], angles[1]) >= limit;
    const bool lastEndTurns = std::max(angles[2], angles[3]) >= limit;
    return !(firstEndTurns && lastEndTurns);
}

// The group must already be in strip order, as only its first and last triangles are taken for
// ends.
bool hasStraightGroupEnd(const TriangleList& group, const TriTopoArc* reference, double limit)
{
    return hasStraightChainEnd(group, reference, limit);
}

void classifyTrianglesByBoundaryDirection(const TriangleList& group, const TriangleSet& excluded,
                                          DirectionLabels& labels, double limit, const TriTopoPolygon* reference)
{
    TriTopoArc* referenceArc = nullptr;
    // A given reference without a boundary arc does not fall back to the group; the labels then
    // stay untouched.
    if (reference != nullptr) {
        getBoundaryTriArc(reference, referenceArc);
    } else {
        for (const TriTopoPolygon* t : group) {
            if (getBoundaryTriArc(t, referenceArc))
                break;
        }
    }
    if (referenceArc == nullptr)
        return;
    while (labels.size() < group.size())
        labels.push_back(-1);
    for (std::size_t k = 0; k < group.size(); ++k) {
        TriTopoPolygon* t = group[k];
        // Excluded triangles keep the label they had from an earlier call, or -1 if the entry is
        // new.
        if (t != nullptr && excluded.count(t) != 0)
            continue;
        TriTopoArc* arc = nullptr;
        if (!getBoundaryTriArc(t, arc)) {
            labels[k] = kDirectionNoBoundary;
            continue;
        }
        labels[k] = cacTriArcAcuteAngle(referenceArc, arc) <= limit ? kDirectionAlong : kDirectionAcross;
    }
}

// Entries with neither direction are ignored, and a lone directed label is not enough: along, no
// boundary, along is uniform, while along by itself is not.
bool isUniformDirectionLabels(const DirectionLabels& labels)
{
    int first = 0;
    std::size_t count = 0;
    bool uniform = true;
    for (int label : labels) {
        if (label != kDirectionAlong && label != kDirectionAcross)
            continue;
        if (count == 0)
            first = label;
        else if (label != first)
            uniform = false;
        ++count;
    }
    return count >= 2 && uniform;
}

bool isDirectionMajority(const DirectionLabels& labels, double ratio)
{
    if (labels.empty())
        return false;
    std::size_t along = 0;
    std::size_t across = 0;
    for (int label : labels) {
        along += label == kDirectionAlong ? 1 : 0;
        across += label == kDirectionAcross ? 1 : 0;
    }
    const double n = static_cast<double>(labels.size());
    // Only the rarer direction counts against the majority; labels without a direction stay in the
    // total. Of 10 labels with 7 along and 2 across the share is (10 - 2) / 10 = 0.8. It cannot
    // drop below 0.5, so a ratio up to that accepts any non-empty list.
    return (n - static_cast<double>(std::min(along, across))) / n >= ratio;
}

} // namespace CartoKernel
} // namespace Vel
