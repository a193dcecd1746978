// Thin-shape correction at corners: where a thin group meets a wide group
// across a single crossing arc next to a bend of the polygon's boundary,
// the triangles between that arc and the best cut line at the corner leave
// the thin group for the wide side. Walks are bounded: a path to the cut
// arc takes at most ten steps, rotations around a node at most as many
// steps as it has spokes, walks into a group at most as many as the group
// has triangles.

#include <CartoKernel/narrow/PolygonNarrowExtract.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;

namespace {

// Moves triangles from thin groups to wide ones and then rebuilds both group lists.
// adjustThinShape drives the work: each boundary triangle with a single crossing arc goes to
// cacThinShapeCut, which judges the two ends of that arc by their constraint arcs and fills a cut.
// At a bent end, the spokes turned through inside the group form a fan, the best of them becomes
// the new cut line, and collectPathToArc gathers the triangles up to it. Otherwise the search
// walks further into the group and calls cacThinShapeCut once more. Groups are only read, but
// rotations reorder the spoke lists of the nodes.
typedef PolygonNarrowExtract::TriangleGroup Group;

// At most this many triangles lie on a path before the one holding the
// target arc.
constexpr int kPathStepLimit = 10;
// A thin rest this small goes to the wide side whole.
constexpr std::size_t kSmallRest = 2;

// Only the lowest bit of the type counts, so type 3 is a constraint and type 2 is not. A null arc
// is simply no constraint.
bool isConstraint(const TriTopoArc* arc)
{
    return arc != nullptr && (arc->getType() & 1) != 0;
}

// The set is keyed by non-const pointers, so the const is cast away for the lookup alone. Null is
// never contained, which lets callers pass the empty side of an arc directly.
bool contains(const Group& group, const TriTopoPolygon* triangle)
{
    return triangle != nullptr && group.count(const_cast<TriTopoPolygon*>(triangle)) != 0;
}

// The node must be an end of the arc; for any other node the start node is returned without
// notice.
TriTopoNode* farEnd(TriTopoArc* arc, const TriTopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

const TriTopoNode* farEnd(const TriTopoArc* arc, const TriTopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The triangle must border the arc, otherwise its left side is returned. The result is null where
// nothing lies beyond, so a caller that has not checked both sides has to test it.
TriTopoPolygon* otherSide(TriTopoArc* arc, const TriTopoPolygon* triangle)
{
    return arc->getLeftPolygon() == triangle ? arc->getRightPolygon() : arc->getLeftPolygon();
}

// The rotation shared by findFanBoundaryArc and collectFanArcs: sorts the
// spokes, finds the arc among them and picks the direction that turns into
// the triangle. False when the node has fewer than three spokes or the arc
// is not among them.
bool startRotation(TriTopoArc* arc, const TriTopoPolygon* triangle, TriTopoNode* node, std::size_t& at, bool& forward)
{
    // Bound by reference on purpose: the sort below reorders the node's own list, and the callers
    // fetch that list again and index it with at. The index holds only until the list is sorted or
    // changed again.
    auto& spokes = node->getArcSpokes();
    if (spokes.size() < 3)
        return false;
    DelaunayTopology::sortArcSpokesByAngle(node, spokes);
    at = spokes.size();
    for (std::size_t i = 0; i < spokes.size(); ++i)
        if (spokes[i] == arc) {
            at = i;
            break;
        }
    if (at == spokes.size())
        return false;
    // The modulo closes the circle: with five spokes and the arc at 4, the next one is 0. If spoke
    // 0 borders the triangle the rotation runs forward, otherwise it runs backward to 3.
    const TriTopoArc* next = spokes[(at + 1) % spokes.size()];
    forward = next->getLeftPolygon() == triangle || next->getRightPolygon() == triangle;
    return true;
}

std::size_t step(std::size_t at, bool forward, std::size_t count)
{
    // Adding count before subtracting keeps the unsigned index from wrapping below zero: at 0 of 5
    // going backward gives (0 + 5 - 1) % 5 = 4. The count must not be zero.
    return forward ? (at + 1) % count : (at + count - 1) % count;
}

} // namespace

// Resets the pair first, so nothing from an earlier node survives. With exactly one constraint
// spoke the result is false but pair.first stays set.
bool PolygonNarrowExtract::findBoundaryArcs(const TriTopoNode* node, BoundaryPair& pair)
{
    pair = BoundaryPair(nullptr, nullptr);
    if (node == nullptr)
        return false;
    for (TriTopoArc* spoke : node->getArcSpokes()) {
        if (!isConstraint(spoke))
            continue;
        // With more than two constraint spokes the second slot is overwritten each time, so the
        // pair ends as the first and the last in list order: c0, c1, c2 give (c0, c2).
        if (pair.first == nullptr)
            pair.first = spoke;
        else
            pair.second = spoke;
    }
    return pair.first != nullptr && pair.second != nullptr;
}

// Bent means that the angle between the two arcs at the node differs from a straight line by more
// than the tolerance. With a tolerance of 0.2, an angle of 2.8 is bent (0.34 off), while 3.0 is
// not (0.14 off). Both arcs must end at the node.
bool PolygonNarrowExtract::isBentAngle(const TriTopoNode* node, const TriTopoArc* a, const TriTopoArc* b,
                                       double tolerance)
{
    if (node == nullptr || a == nullptr || b == nullptr)
        return false;
    const double angle = GeometryAlgorithm::cacAngle(node->getPoint(), farEnd(b, node)->getPoint(),
                                                     farEnd(a, node)->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
    return tolerance < std::fabs(angle - Mathematics::MathT<double>::PI);
}

// A node without two boundary arcs has no angle to judge and so is no corner.
bool PolygonNarrowExtract::isCornerNode(const TriTopoNode* node, double tolerance)
{
    BoundaryPair pair;
    if (!findBoundaryArcs(node, pair))
        return false;
    return isBentAngle(node, pair.first, pair.second, tolerance);
}

// Turns from the arc through the triangle around the node and returns the first arc of the pair it
// meets. Null means the turn left the group first, or could not start.
TriTopoArc* PolygonNarrowExtract::findFanBoundaryArc(const TriangleGroup& group, TriTopoArc* arc,
                                                     const TriTopoPolygon* triangle, TriTopoNode* node,
                                                     const BoundaryPair& pair)
{
    std::size_t at = 0;
    bool forward = true;
    if (node == nullptr || !startRotation(arc, triangle, node, at, forward))
        return nullptr;
    const auto& spokes = node->getArcSpokes();
    for (std::size_t k = 0; k < spokes.size(); ++k) {
        at = step(at, forward, spokes.size());
        TriTopoArc* spoke = spokes[at];
        // Tested before the group, because a boundary arc ends the turn successfully whatever lies
        // on its two sides.
        if (spoke == pair.first || spoke == pair.second)
            return spoke;
        // One side in the group is enough to go on. The spoke on the edge of the group is
        // therefore still passed, and the turn stops at the next one, which has neither side
        // inside.
        if (!contains(group, spoke->getLeftPolygon()) && !contains(group, spoke->getRightPolygon()))
            return nullptr;
    }
    return nullptr;
}

// Uses the same turn and the same stops as findFanBoundaryArc, so when that finds an arc, this
// list holds exactly the spokes passed before it. Keep the two loops in step. An empty list can
// mean that the very first spoke was already the boundary.
void PolygonNarrowExtract::collectFanArcs(const TriangleGroup& group, TriTopoArc* arc, const TriTopoPolygon* triangle,
                                          TriTopoNode* node, const BoundaryPair& pair, ArcList& arcs)
{
    arcs.clear();
    std::size_t at = 0;
    bool forward = true;
    if (node == nullptr || !startRotation(arc, triangle, node, at, forward))
        return;
    const auto& spokes = node->getArcSpokes();
    for (std::size_t k = 0; k < spokes.size(); ++k) {
        at = step(at, forward, spokes.size());
        TriTopoArc* spoke = spokes[at];
        if (spoke == pair.first || spoke == pair.second)
            return;
        if (!contains(group, spoke->getLeftPolygon()) && !contains(group, spoke->getRightPolygon()))
            return;
        arcs.push_back(spoke);
    }
}

// Gives null for an empty list, and the earliest candidate on a tie: angles 1.2, 2.9, 2.9 yield
// the second. The node must be an end of the arc and of each candidate.
TriTopoArc* PolygonNarrowExtract::findMaxAngleArc(const ArcList& arcs, const TriTopoArc* arc, const TriTopoNode* node)
{
    const Point& far = farEnd(arc, node)->getPoint();
    TriTopoArc* best = nullptr;
    double largest = 0;
    for (TriTopoArc* candidate : arcs) {
        const double angle = GeometryAlgorithm::cacAngle(node->getPoint(), far, farEnd(candidate, node)->getPoint(),
                                                         GeometryAlgorithm::GeoALG_ZERO);
        // The null test accepts the first candidate even if its angle is 0, so a list with entries
        // always yields an arc.
        if (best == nullptr || angle > largest) {
            best = candidate;
            largest = angle;
        }
    }
    return best;
}

// Follows the one way through the group from the triangle to the one holding the target. The cut
// must come in empty: its members block the path, and giving up clears it entirely. An empty cut
// afterwards therefore means that no path was found.
void PolygonNarrowExtract::collectPathToArc(const TriangleGroup& group, TriTopoPolygon* triangle, TriTopoArc* entry,
                                            const TriTopoArc* target, TriangleGroup& cut)
{
    TriTopoPolygon* current = triangle;
    const TriTopoArc* entering = entry;
    int count = 0;
    while (true) {
        // Checked before the step limit, so after ten steps the eleventh triangle may still hold
        // the target.
        if (current->containArc(target)) {
            cut.insert(current);
            // At a junction the neighbours with a single flagged neighbour hang on this triangle
            // alone, so they go along rather than being left as loose pieces.
            if (current->getFlagedNeighborPolygonSize(true) == 3)
                for (unsigned long long i = 0; i < 3; ++i) {
                    TriTopoPolygon* neighbour = current->getFlagedNeighborPolygon(i, true);
                    if (neighbour != nullptr && neighbour->getFlagedNeighborPolygonSize(true) == 1)
                        cut.insert(neighbour);
                }
            return;
        }
        TriTopoArc* candidate = nullptr;
        int candidates = 0;
        for (unsigned long long i = 0; i < 3; ++i) {
            TriTopoArc* arc = current->getArc(i);
            if (arc == nullptr || arc == entering)
                continue;
            const TriTopoPolygon* left = arc->getLeftPolygon();
            const TriTopoPolygon* right = arc->getRightPolygon();
            // Both sides must be in the group, so the path cannot leave it, and neither may be in
            // the cut, so it cannot turn back.
            if (contains(group, left) && contains(group, right) && !contains(cut, left) && !contains(cut, right)) {
                candidate = arc;
                ++candidates;
            }
        }
        // No way on is a dead end and two are a fork. In both cases the path is not unique and the
        // partial cut is dropped.
        if (candidates != 1 || count == kPathStepLimit) {
            cut.clear();
            return;
        }
        // Inserted only after the arcs were tested; the current triangle is one side of each of
        // them, so inserting it earlier would rule out every way on.
        cut.insert(current);
        ++count;
        current = otherSide(candidate, current);
        entering = candidate;
    }
}

// Returns 3 if no boundary arc is reached, 2 if the boundary arc follows at once with no spoke
// between, 0 if the best arc gives nothing to cut, and 1 once the path was tried. The caller
// reacts to 2 alone, by looking for a corner further on.
int PolygonNarrowExtract::cutAtCorner(const TriangleGroup& group, TriTopoPolygon* triangle, TriTopoArc* arc,
                                      const BoundaryPair& pair, TriTopoNode* node, TriangleGroup& cut) const
{
    ArcList fan;
    collectFanArcs(group, arc, triangle, node, pair, fan);
    TriTopoArc* boundary = findFanBoundaryArc(group, arc, triangle, node, pair);
    if (boundary == nullptr)
        return 3;
    TriTopoArc* other = boundary == pair.first ? pair.second : pair.first;
    if (fan.empty())
        return 2;
    // The interior arc most nearly opposite the other boundary arc.
    const TriTopoArc* best = findMaxAngleArc(fan, other, node);
    if (best == other || best == arc)
        return 0;
    collectPathToArc(group, triangle, arc, best, cut);
    return 1;
}

// Handles a bend that lies one boundary arc beyond the crossing arc. False means that the case
// does not apply and the cut is untouched; true means it was tried, even if the cut stays empty,
// and keeps the caller from its fallback walk.
bool PolygonNarrowExtract::cutNearCorner(const TriangleGroup& group, TriTopoPolygon* triangle, TriTopoArc* arc,
                                         TriTopoNode* start, TriTopoNode* end, const BoundaryPair& startPair,
                                         const BoundaryPair& endPair, TriangleGroup& cut, double tolerance) const
{
    TriTopoArc* startBoundary = findFanBoundaryArc(group, arc, triangle, start, startPair);
    TriTopoArc* endBoundary = findFanBoundaryArc(group, arc, triangle, end, endPair);
    if (startBoundary == nullptr || endBoundary == nullptr)
        return false;
    const bool startCorner = isCornerNode(farEnd(startBoundary, start), tolerance);
    const bool endCorner = isCornerNode(farEnd(endBoundary, end), tolerance);
    // Exactly one far end must be a corner; with two or none there is no single side to walk
    // toward.
    if (startCorner == endCorner)
        return false;
    TriTopoArc* boundary = startCorner ? startBoundary : endBoundary;
    TriTopoPolygon* corner = nullptr;
    if (contains(group, boundary->getLeftPolygon()))
        corner = boundary->getLeftPolygon();
    else if (contains(group, boundary->getRightPolygon()))
        corner = boundary->getRightPolygon();
    if (corner == nullptr)
        return false;

    // Example: in a chain T0 to T4 with the corner at T1, walked becomes {T0, T1} and rest {T2,
    // T3, T4}, and the search resumes at T2. If it cuts {T2}, the final cut is {T0, T1, T2}.
    TriangleGroup rest = group;
    TriangleGroup walked = makeGroup();
    walked.insert(triangle);
    rest.erase(triangle);
    TriTopoPolygon* current = triangle;
    TriTopoArc* a = arc;
    // Each step takes one triangle out of the rest, so the walk ends.
    while (true) {
        if (current->getFlagedNeighborPolygonSize(true) == 3)
            return false;
        TriTopoPolygon* next = nullptr;
        for (unsigned long long i = 0; i < 3 && next == nullptr; ++i) {
            TriTopoPolygon* neighbour = current->getFlagedNeighborPolygon(i, true);
            if (contains(rest, neighbour))
                next = neighbour;
        }
        if (next == nullptr)
            break;
        TriTopoArc* shared = findSharedArc(current, next);
        if (shared == nullptr)
            break;
        // One step past the corner triangle. The next triangle stays in the rest, because the
        // search below starts from it.
        if (current == corner) {
            current = next;
            a = shared;
            break;
        }
        rest.erase(next);
        walked.insert(next);
        current = next;
        a = shared;
    }
    // Passing false stops this call from looking for a near corner again, so the two methods do
    // not recurse any deeper.
    cacThinShapeCut(rest, current, a, cut, false);
    // The walked triangles lie between the crossing arc and the inner cut; without them the moved
    // piece would be cut off from the wide side.
    if (!cut.empty())
        cut.insert(walked.begin(), walked.end());
    return true;
}

// The cut is the result that the callers here use; they ignore the returned flag. The allowNear
// flag is true only for the first call and permits the walks deeper into the group.
bool PolygonNarrowExtract::cacThinShapeCut(const TriangleGroup& group, TriTopoPolygon* triangle, TriTopoArc* arc,
                                           TriangleGroup& cut, bool allowNear) const
{
    const double theta = kCornerTolerance;
    TriTopoNode* start = arc->getStartNode();
    TriTopoNode* end = arc->getEndNode();
    BoundaryPair startPair;
    BoundaryPair endPair;
    if (!findBoundaryArcs(start, startPair) || !findBoundaryArcs(end, endPair))
        return false;
    const bool startCorner = isBentAngle(start, startPair.first, startPair.second, theta);
    const bool endCorner = isBentAngle(end, endPair.first, endPair.second, theta);

    if (startCorner && endCorner) {
        ArcList startFan;
        ArcList endFan;
        collectFanArcs(group, arc, triangle, start, startPair, startFan);
        collectFanArcs(group, arc, triangle, end, endPair, endFan);
        // Only one of the two corners may have interior spokes. If both or neither have them, no
        // corner is preferred and nothing is cut.
        if (startFan.empty() == endFan.empty())
            return false;
        const bool atStart = !startFan.empty();
        ArcList& fan = atStart ? startFan : endFan;
        TriTopoNode* node = atStart ? start : end;
        const BoundaryPair& pair = atStart ? startPair : endPair;
        // The crossing arc competes with the fan here. If it already has the largest angle, the
        // present border is the best cut line and the group stays as it is.
        fan.push_back(arc);
        TriTopoArc* boundary = findFanBoundaryArc(group, arc, triangle, node, pair);
        if (boundary == nullptr)
            return false;
        const TriTopoArc* other = boundary == pair.first ? pair.second : pair.first;
        const TriTopoArc* best = findMaxAngleArc(fan, other, node);
        if (best == arc)
            return false;
        collectPathToArc(group, triangle, arc, best, cut);
        return true;
    }

    if (startCorner || endCorner) {
        const int code = startCorner ? cutAtCorner(group, triangle, arc, startPair, start, cut)
                                     : cutAtCorner(group, triangle, arc, endPair, end, cut);
        if (code == 2 && allowNear)
            cutNearCorner(group, triangle, arc, start, end, startPair, endPair, cut, theta);
    } else {
        if (!allowNear)
            return false;
        if (!cutNearCorner(group, triangle, arc, start, end, startPair, endPair, cut, theta)) {
            // Walk into the group while its two boundary arcs stand at
            // right angles to each other.
            TriangleGroup rest = group;
            TriangleGroup collected = makeGroup();
            TriTopoPolygon* current = triangle;
            TriTopoArc* a = arc;
            TriTopoArc* startBoundary = findFanBoundaryArc(rest, a, current, start, startPair);
            TriTopoArc* endBoundary = findFanBoundaryArc(rest, a, current, end, endPair);
            const double pi = Mathematics::MathT<double>::PI;
            // The step bound is needed because the walk may cross into triangles outside the
            // group, where erasing no longer shrinks the rest.
            for (std::size_t steps = 0; startBoundary != nullptr && endBoundary != nullptr && steps <= group.size();
                 ++steps) {
                const double startAngle = GeometryAlgorithm::cacOrientationAngle(
                    start->getPoint(), farEnd(startBoundary, start)->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
                const double endAngle = GeometryAlgorithm::cacOrientationAngle(
                    end->getPoint(), farEnd(endBoundary, end)->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
                const double lo = std::min(startAngle, endAngle);
                const double hi = std::max(startAngle, endAngle);
                // The angles differ by a quarter turn, directly or across the full circle. 0.1 and
                // 1.67 pass the first test; 0.1 and 4.81 pass the second, as 4.81 + 1.57 - 0.1 -
                // 6.28 is about 0.
                if (!(std::fabs(lo + pi / 2 - hi) < theta || std::fabs(hi + pi / 2 - lo - 2 * pi) < theta))
                    break;
                rest.erase(current);
                collected.insert(current);
                if (rest.empty())
                    break;
                TriTopoArc* next = nullptr;
                for (unsigned long long i = 0; i < 3; ++i) {
                    TriTopoArc* candidate = current->getArc(i);
                    // Leaves out the arc just crossed and both boundary arcs, so what remains
                    // leads onward. If two arcs remain, the last one is taken.
                    if (candidate != nullptr && candidate != a && candidate != startBoundary
                        && candidate != endBoundary)
                        next = candidate;
                }
                if (next == nullptr)
                    break;
                TriTopoPolygon* beyond = otherSide(next, current);
                if (beyond == nullptr)
                    break;
                a = next;
                current = beyond;
                // The ends, their pairs and their boundary arcs all belong to the crossing arc, so
                // they are renewed together, against the reduced rest, before the next angle test.
                start = a->getStartNode();
                end = a->getEndNode();
                findBoundaryArcs(start, startPair);
                findBoundaryArcs(end, endPair);
                startBoundary = findFanBoundaryArc(rest, a, current, start, startPair);
                endBoundary = findFanBoundaryArc(rest, a, current, end, endPair);
            }
            // Five triangles with three collected leave two, and all five move. A group of one or
            // two passes this test even if the walk took no step.
            if (rest.size() <= kSmallRest) {
                cut.insert(group.begin(), group.end());
            } else {
                cacThinShapeCut(rest, current, a, cut, false);
                if (!cut.empty())
                    cut.insert(collected.begin(), collected.end());
            }
        }
    }
    // A cut that would leave a single triangle takes the whole group.
    if (cut.size() + 1 == group.size())
        cut.insert(group.begin(), group.end());
    return !cut.empty();
}

// Rebuilds thin and wide in place; with either list empty there is no border between them and both
// stay untouched. The thin groups are examined independently, since none is changed until all cuts
// are collected.
void PolygonNarrowExtract::adjustThinShape(const TriangleList& all, TriangleGroupList& thin,
                                           TriangleGroupList& wide) const
{
    if (thin.empty() || wide.empty())
        return;
    TriangleGroup moved = makeGroup();
    for (const TriangleGroup& group : thin) {
        TriangleGroup picked = makeGroup();
        TriangleGroup boundary = makeGroup();
        cacOneGroupBoudary(group, boundary);
        for (TriTopoPolygon* triangle : boundary) {
            if (triangle->getFlagedNeighborPolygonSize(true) == 3)
                continue;
            ArcList arcs;
            collectCrossArcs(triangle, arcs);
            // Only a triangle with one crossing arc has a clear border to shift; with several
            // there is no single arc to start from.
            if (arcs.size() != 1)
                continue;
            // A fresh cut for each triangle, because a failed path clears the set it was given and
            // would wipe out earlier finds.
            TriangleGroup cut = makeGroup();
            cacThinShapeCut(group, triangle, arcs.front(), cut, true);
            picked.insert(cut.begin(), cut.end());
        }
        // Applied again to the union of the cuts: two cuts that together take 4 of 5 triangles
        // move all 5. A group of one moves even with nothing picked, since 0 + 1 equals 1.
        if (picked.size() + 1 == group.size())
            moved.insert(group.begin(), group.end());
        else
            moved.insert(picked.begin(), picked.end());
    }

    // Filled before wide is cleared, as it copies from it. All wide triangles are grouped anew
    // together with the moved ones.
    TriangleList wideList;
    for (const TriangleGroup& group : wide)
        for (TriTopoPolygon* triangle : group)
            wideList.push_back(triangle);
    for (TriTopoPolygon* triangle : moved)
        wideList.push_back(triangle);
    wide.clear();
    groupSmallTriangles(wideList, wide);

    // Distinct triangles: a cut may name a triangle that was wide already.
    std::unordered_set<const TriTopoPolygon*> wideSet(wideList.begin(), wideList.end());
    thin.clear();
    // Example: 6 wide and 4 moved triangles with one in common make a list of 10 but a set of 9.
    // Of 10 triangles in all, one is still thin, which the length of the list would hide.
    if (wideSet.size() >= all.size())
        return;
    // Reached when the wide groups held no triangles and nothing was moved; everything then forms
    // one thin group.
    if (wideList.empty()) {
        thin.push_back(makeGroup());
        thin.back().insert(all.begin(), all.end());
        return;
    }
    TriangleList rest;
    // Whatever is not wide becomes thin, including a triangle of all that stood in neither list
    // before.
    for (TriTopoPolygon* triangle : all)
        if (wideSet.count(triangle) == 0)
            rest.push_back(triangle);
    groupSmallTriangles(rest, thin);
}

} // namespace CartoKernel
} // namespace Vel
