// The walk that follows one main river upstream and the choice of its
// continuation at a confluence.

#include <HydroKernel/Level/RiverLevel.h>

#include "../../Common/RiverArcs.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <algorithm>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// A longest candidate that turns back this sharply (chord angle, radians)
// is passed over for the straightest one.
constexpr double kSharpTurnBack = 1.05;
// Turn angles closer than this cannot tell the straightest candidate; the
// chord angles decide.
constexpr double kTurnAngleResolution = 0.174;
// A candidate longer than this share of the longest one replaces it when
// its chord angle is smaller by more than kChordAngleMargin (about 30
// degrees).
constexpr double kLongEnoughShare = 0.5;
// Both comparisons with this margin and with the share are strict, so a candidate at exactly half
// the longest length, or exactly 0.52 apart, changes nothing.
constexpr double kChordAngleMargin = 0.52;

// Ties go to the lowest index: {3, 7, 7} gives 1. An empty list would give 0, which is no valid
// index, so callers rule that case out first.
std::size_t firstMaximum(const std::vector<double>& values)
{
    return static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

} // namespace

// Passing no walked set means that the caller's visited set alone stops the walk.
void RiverLevel::cacMainRiver(TopoNode* startNode, TopoArc* firstArc, TopoArcVector& arcs, TopoNodeVector& reachedNodes,
                              TopoNodeVector& branchNodes, std::uint64_t searchType, TopoArcSet& visited)
{
    walkMainRiver(startNode, firstArc, arcs, reachedNodes, branchNodes, searchType, visited, nullptr);
}

// Entry i of reachedNodes is the node that arc i of arcs leads to, so the two lists grow in step.
// The caller passes as startNode the far end of firstArc, not the node it set out from. Outputs
// are appended to, and a null start leaves them untouched.
template <class VisitedSet>
void RiverLevel::walkMainRiver(TopoNode* startNode, TopoArc* firstArc, TopoArcVector& arcs,
                               TopoNodeVector& reachedNodes, TopoNodeVector& branchNodes, std::uint64_t searchType,
                               VisitedSet& visited, const LocalArcSet* walked)
{
    if (startNode == nullptr || firstArc == nullptr)
        return;
    TopoNode* node = startNode;
    TopoArc* arc = firstArc;
    // Every step takes an arc that is not yet visited, so the walk ends
    // within the arc count.
    for (;;) {
        reachedNodes.push_back(node);
        arcs.push_back(arc);
        // Marking the arc before looking for the next one matters: getBestMainRiver reports a dead
        // end by handing this same arc back, and the visited test below then ends the walk.
        visited.insert(arc);
        // The set type differs between the two instantiations, so the addresses are compared as
        // void pointers. Stem bounds are told of an arc only when the walk marks the member set
        // itself, not a local one.
        if (m_stemBoundsOn && static_cast<const void*>(&visited) == static_cast<const void*>(&m_walkedArcs))
            stemArcWalked(arc);
        // A node with fewer than two spokes is an end of the river. It is listed as reached but
        // not as a branch node, whereas a plain node with two spokes does count as one.
        if (node->getArcSpokeSize() < 2)
            return;
        branchNodes.push_back(node);

        Continuation next(nullptr, nullptr);
        // Type 3 measures no angle or length. It takes the unvisited spoke that comes first in
        // serial order, so the order of the spoke slots has no influence on the result.
        if (searchType == 3) {
            TopoArc* first = nullptr;
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == nullptr || spoke == arc || visited.count(spoke) != 0)
                    continue;
                if (first == nullptr || Algorithm::TopoSerialLess()(spoke, first))
                    first = spoke;
            }
            if (first == nullptr)
                return;
            next = Continuation(first, RiverArcs::farNode(first, node));
        } else {
            next = getBestMainRiver(arc, node, searchType);
            // A null arc comes back for search types above 3 at a node with several candidates.
            // Nodes with two spokes are still passed through for such types.
            if (next.first == nullptr)
                return;
        }
        // Outside type 3 the choice is made without regard to visited arcs, so a best candidate
        // that is already taken ends the walk; the second best is not tried. When walked is the
        // member set, isWalked answers in place of a direct lookup.
        if (visited.count(next.first) != 0 ||
            (walked != nullptr && (walked == &m_walkedArcs ? isWalked(next.first) : walked->count(next.first) != 0)))
            return;
        arc = next.first;
        node = next.second;
    }
}

// The template body lives in this source file, so the variants used from other sources, such as
// the local set in cacRiverTree, have to be instantiated here.
template void RiverLevel::walkMainRiver<RiverLevel::TopoArcSet>(TopoNode*, TopoArc*, TopoArcVector&,
                                                                 TopoNodeVector&, TopoNodeVector&, std::uint64_t,
                                                                 TopoArcSet&, const LocalArcSet*);
template void RiverLevel::walkMainRiver<RiverLevel::LocalArcSet>(TopoNode*, TopoArc*, TopoArcVector&,
                                                                  TopoNodeVector&, TopoNodeVector&, std::uint64_t,
                                                                  LocalArcSet&, const LocalArcSet*);

// Returning the arriving arc with its own node means there is no way on, while a null arc means
// the search type made no choice.
RiverLevel::Continuation RiverLevel::getBestMainRiver(TopoArc* arriving, TopoNode* node, std::uint64_t searchType)
{
    // A spoke slot left empty by an edit is no way on: it is skipped like the
    // arriving arc, so a node left with nothing else ends the walk.
    if (node->getArcSpokeSize() == 2) {
        // With two spokes nothing is measured, whatever the search type. If a closed loop fills
        // both slots with the arriving arc, that arc is returned and the walk ends.
        TopoArc* other = node->getSpoke(0) == arriving ? node->getSpoke(1) : node->getSpoke(0);
        if (other == nullptr)
            return Continuation(arriving, node);
        return Continuation(other, RiverArcs::farNode(other, node));
    }
    TopoArcVector candidates;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && spoke != arriving)
            candidates.push_back(spoke);
    if (candidates.empty())
        return Continuation(arriving, node);
    std::array<TopoArcVector, RiverArcs::kIdentityClassCount> classes =
        RiverArcs::sortIdentityClasses(arriving, candidates);
    // Only the class picked here competes: a candidate in another class loses however long or
    // straight it is.
    return chooseBestMainRiver(arriving, node, *RiverArcs::firstIdentityClass(classes), searchType);
}

RiverLevel::Continuation RiverLevel::chooseBestMainRiver(TopoArc* arriving, TopoNode* node, TopoArcVector& candidates,
                                                         std::uint64_t searchType)
{
    // Nulls are removed in place before any choice, so the indexes returned by the helpers refer
    // to the shortened list.
    candidates.erase(std::remove(candidates.begin(), candidates.end(), nullptr), candidates.end());
    if (candidates.empty() || searchType > 2)
        return Continuation(nullptr, nullptr);
    // Index 0 stands as the answer when type 2 has a single candidate.
    std::uint64_t chosen = 0;
    if (searchType == 0) {
        chosen = getBestAngleArc(candidates, arriving, node);
    } else if (searchType == 1) {
        chosen = getBestLongestArc(candidates, node);
        // The index test must come first, since kNoIndex cannot be used to index the list. A
        // longest candidate at 0.9 radians is below 1.05 and gives way to the angle choice; one at
        // 2.0 is kept.
        if (chosen == kNoIndex || cacChordAngle(candidates[chosen], node, arriving) < kSharpTurnBack)
            chosen = getBestAngleArc(candidates, arriving, node);
    } else if (candidates.size() > 1) {
        const std::vector<double> lengths = getAllLength(candidates, node);
        if (lengths.empty()) {
            chosen = getBestAngleArc(candidates, arriving, node);
        } else {
            chosen = firstMaximum(lengths);
            const double longest = lengths[chosen];
            // The longest candidate stands if it is also the best by angle. A longest length of
            // zero skips the loop, which divides by it.
            if (chosen != getBestAngleArc(candidates, arriving, node) && longest > 0.0) {
                for (std::size_t j = 0; j < candidates.size(); ++j) {
                    const double margin =
                        cacChordAngle(candidates[chosen], node, arriving) - cacChordAngle(candidates[j], node, arriving);
                    if (lengths[j] / longest > kLongEnoughShare && margin > kChordAngleMargin)
                        chosen = j;
                }
            }
        }
    }
    TopoArc* arc = candidates[chosen];
    return Continuation(arc, RiverArcs::farNode(arc, node));
}

// With stem bounds on, boundedLongestArc may settle the index without measuring every candidate
// here; if it returns false, all lengths are computed.
std::uint64_t RiverLevel::getBestLongestArc(TopoArcVector& candidates, TopoNode* node)
{
    std::uint64_t bounded = kNoIndex;
    if (m_stemBoundsOn && boundedLongestArc(candidates, node, bounded))
        return bounded;
    const std::vector<double> lengths = getAllLength(candidates, node);
    if (lengths.empty())
        return kNoIndex;
    return firstMaximum(lengths);
}

// Larger angles win. Turns of 2.9 and 2.5 differ by 0.4, so the first is taken at once; 2.9 and
// 2.8 differ by only 0.1, below 0.174, and the chord angles decide. Only an empty list yields
// kNoIndex.
std::uint64_t RiverLevel::getBestAngleArc(TopoArcVector& candidates, TopoArc* arriving, TopoNode* node) const
{
    if (candidates.empty())
        return kNoIndex;
    if (candidates.size() == 1)
        return 0;
    std::vector<double> turns;
    turns.reserve(candidates.size());
    for (TopoArc* candidate : candidates)
        turns.push_back(cacTurnAngle(arriving, node, candidate));
    const std::size_t best = firstMaximum(turns);
    double second = -1.0;
    for (std::size_t i = 0; i < turns.size(); ++i)
        if (i != best)
            second = std::max(second, turns[i]);
    if (turns[best] - second >= kTurnAngleResolution)
        return best;
    // All candidates are rated again by chord angle, not just the two whose turns were close, so a
    // third one can still win.
    std::vector<double> chords;
    chords.reserve(candidates.size());
    for (TopoArc* candidate : candidates)
        chords.push_back(cacChordAngle(arriving, node, candidate));
    return firstMaximum(chords);
}

double RiverLevel::cacTurnAngle(TopoArc* arc, TopoNode* node, TopoArc* other) const
{
    return RiverArcs::turnAngle(arc, node, other);
}

double RiverLevel::cacChordAngle(TopoArc* arc, TopoNode* node, TopoArc* other) const
{
    return RiverArcs::chordAngle(arc, node, other);
}

} // namespace HydroKernel
} // namespace Vel
