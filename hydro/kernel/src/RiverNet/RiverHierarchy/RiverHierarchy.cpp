/*
 * Prunes a river network held as a topology graph, gathering the arcs to delete and removing them
 * in batches. process() drives the run: arcs with the same polygon on both sides go first, the
 * remembered serials are matched against what is left, dangling arcs are then judged at their
 * junctions by angle and length, and processLevel3() runs last. The sets m_openNodes and
 * m_keptIsolatedArcs outlive a run, and hold serials instead of pointers. Within level 2 a set of
 * settled arcs keeps a decision from being reopened when the walk reaches another dangling node of
 * the same junction.
 */
#include <HydroKernel/RiverNet/RiverHierarchy.h>

#include "../../Common/RiverArcs.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

const double kHierarchyPi = 3.14159265358979323846;

double lineLengthOf(const TopoArc* arc)
{
    return arc->getLineString()->getLength();
}

// Each arc once, in the order first listed.
RiverHierarchy::TopoArcVector eachOnce(const RiverHierarchy::TopoArcVector& arcs)
{
    RiverHierarchy::TopoArcSet seen;
    RiverHierarchy::TopoArcVector once;
    for (TopoArc* arc : arcs)
        if (seen.insert(arc).second)
            once.push_back(arc);
    return once;
}

void appendSettled(TopoArc* arc, RiverHierarchy::TopoArcVector& deletions, RiverHierarchy::TopoArcSet& settled)
{
    deletions.push_back(arc);
    settled.insert(arc);
}

} // namespace

RiverHierarchy* RiverHierarchy::create()
{
    return new RiverHierarchy();
}

// Carries over none of this object's state, so the topology and both epsilons have to be set on
// the new object.
RiverHierarchy* RiverHierarchy::clone() const
{
    return new RiverHierarchy();
}

// Valid only for an object made with new, as create() and clone() do; an instance on the stack
// must not be disposed.
void RiverHierarchy::dispose()
{
    delete this;
}

// Angles are in radians and a straight continuation measures pi, so larger means straighter. With
// an epsilon of 0.1, 3.10 passes (0.04 short of pi) and 3.00 does not (0.14 short).
bool RiverHierarchy::nearlyStraight(double angle) const
{
    return kHierarchyPi - angle < m_angleEpsilon;
}

double RiverHierarchy::cacAngle(TopoNode* node, TopoArc* a, TopoArc* b) const
{
    return RiverArcs::chordAngle(a, node, b);
}

// A loop is recognised by its two ends being the same node. The first one in spoke order is
// returned, or null if there is none.
TopoArc* RiverHierarchy::cacIslandSingleArc(TopoNode* node) const
{
    for (TopoArc* arc : node->getArcSpokes())
        if (arc->getStartNode() == arc->getEndNode())
            return arc;
    return nullptr;
}

// Rebuilds both sets by walking the live topology and keeping the serials it still contains, so no
// stored serial is ever resolved to a missing object. A node that has lost its last spoke is
// dropped as well.
void RiverHierarchy::dropGoneEntries()
{
    SerialSet nodes;
    for (const TopoNode* node : m_topology->getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() > 0 && m_openNodes.count(node->getSerial()) != 0)
            nodes.insert(node->getSerial());
    m_openNodes.swap(nodes);
    SerialSet arcs;
    for (const TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && m_keptIsolatedArcs.count(arc->getSerial()) != 0)
            arcs.insert(arc->getSerial());
    m_keptIsolatedArcs.swap(arcs);
}

void RiverHierarchy::process()
{
    m_level3Passes = 0;
    if (m_topology == nullptr)
        return;
    TopoArcVector level0;
    processLevel0(level0);
    if (!level0.empty()) {
        TopoArcVector once = eachOnce(level0);
        m_topology->updateDeleteArc(once, true);
    }
    // What an earlier run or an edit since took out of the topology is
    // neither read nor kept.
    dropGoneEntries();

    TopoArcVector level1;
    processLevel1(level1);

    TopoArcVector deletions;
    processLevel2(deletions);
    // The dangling ends of what level 2 deleted or kept for good, counted
    // before anything is deleted, are settled.
    SerialSet settled;
    // Only an end with a single spoke counts. For an arc from a dangling node to a junction of
    // three, the dangling node is settled and the junction is not.
    auto settleEnds = [&settled](const TopoArc* arc) {
        for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end->getArcSpokeSize() == 1)
                settled.insert(end->getSerial());
    };
    for (const TopoArc* arc : deletions)
        settleEnds(arc);
    // The set also holds arcs kept by earlier runs, so their ends are settled again here after
    // processLevel2() has put them back among the open nodes.
    for (const TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && m_keptIsolatedArcs.count(arc->getSerial()) != 0)
            settleEnds(arc);
    for (const std::uint64_t serial : settled)
        m_openNodes.erase(serial);
    if (!deletions.empty()) {
        // Level 2 can list an arc twice: a dangling arc that survives its junction's decision is
        // not settled, so the visit to its own end node repeats that decision and appends the same
        // arcs again.
        TopoArcVector once = eachOnce(deletions);
        m_topology->updateDeleteArc(once, false);
    }
    processLevel3();
}

// An arc with one and the same polygon on both sides separates nothing. The null test matters
// because two missing polygons would also compare equal.
void RiverHierarchy::processLevel0(TopoArcVector& arcs)
{
    if (m_topology == nullptr)
        return;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && arc->getLeftPolygon() != nullptr && arc->getLeftPolygon() == arc->getRightPolygon())
            arcs.push_back(arc);
}

void RiverHierarchy::processLevel1(TopoArcVector&)
{
}

// Only collects arcs. Spoke counts therefore stay the same during the whole walk, and process()
// can still read them before it deletes.
void RiverHierarchy::processLevel2(TopoArcVector& deletions)
{
    if (m_topology == nullptr)
        return;
    TopoArcSet settled;
    // The node list is read into a copy: nothing is deleted here, but the
    // list must not close up under the walk.
    const std::vector<TopoNode*> nodes(m_topology->getTopoNodes().begin(), m_topology->getTopoNodes().end());
    for (TopoNode* node : nodes) {
        if (node == nullptr)
            continue;
        const std::size_t spokes = node->getArcSpokeSize();
        if (spokes != 1 && spokes != 2)
            continue;
        // Recorded before the settled test, so that both ends of an arc decided earlier are
        // entered too. A node with two spokes gets no further than this, since no case below
        // accepts a count of 2.
        m_openNodes.insert(node->getSerial());
        TopoArc* arc = node->getSpoke(0);
        if (settled.count(arc) != 0)
            continue;
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        const std::size_t s = start->getArcSpokeSize();
        const std::size_t e = end->getArcSpokeSize();
        if (s == 1 && e == 1) {
            // An arc joined to nothing at either end is judged by length alone; one exactly as
            // long as the epsilon is deleted.
            if (lineLengthOf(arc) > m_lengthEpsilon) {
                m_keptIsolatedArcs.insert(arc->getSerial());
                settled.insert(arc);
            } else {
                appendSettled(arc, deletions, settled);
            }
        } else if (s == 1 && e >= 3) {
            getSingleArc(arc, start, end, deletions, settled);
        } else if (s >= 3 && e == 1) {
            getSingleArc(arc, end, start, deletions, settled);
        }
    }
}

// Decides for a dangling arc that ends at a junction of three or more spokes. A far end with one
// spoke marks a neighbour as dangling too; the cases depend on how many neighbours lead further
// into the network.
void RiverHierarchy::getSingleArc(TopoArc* arc, TopoNode*, TopoNode* junction, TopoArcVector& deletions,
                                  TopoArcSet& settled)
{
    // The other arcs at the junction in spoke order, with the spoke count
    // of their far end.
    std::vector<std::pair<std::size_t, TopoArc*> > others;
    for (TopoArc* spoke : junction->getArcSpokes())
        if (spoke != arc)
            others.emplace_back(RiverArcs::farNode(spoke, junction)->getArcSpokeSize(), spoke);

    if (others.size() == 2) {
        const std::size_t c1 = others[0].first;
        const std::size_t c2 = others[1].first;
        TopoArc* x1 = others[0].second;
        TopoArc* x2 = others[1].second;
        // Both neighbours lead on, so the dangling arc goes if they form the straightest pair.
        // With a1 = 2.0, a2 = 1.9 and a3 = 2.4 it is deleted; with a1 = 2.6 it stays.
        if (c1 >= 3 && c2 >= 3) {
            const double a1 = cacAngle(junction, arc, x1);
            const double a2 = cacAngle(junction, arc, x2);
            const double a3 = cacAngle(junction, x1, x2);
            if (a3 >= a1 && a3 >= a2)
                appendSettled(arc, deletions, settled);
        } else if (c1 == 1 && c2 >= 3) {
            // One of the two dangling arcs goes, but both are settled. Otherwise the visit from
            // x1's end would choose again with the arguments swapped, and on a full tie, where the
            // first argument is returned, both would be deleted.
            deletions.push_back(cacRemoveSingleArc(x2, junction, arc, x1));
            settled.insert(arc);
            settled.insert(x1);
        } else if (c2 == 1 && c1 >= 3) {
            deletions.push_back(cacRemoveSingleArc(x1, junction, arc, x2));
            settled.insert(arc);
            settled.insert(x2);
        } else if (c1 == 1 && c2 == 1) {
            deletions.push_back(cacRemoveSingleArc(junction, x1, arc, x2));
            settled.insert(arc);
            settled.insert(x1);
            settled.insert(x2);
        }
        return;
    }

    // Here a far end with two spokes counts as leading on, just like one with three or more.
    std::size_t through = 0;
    TopoArc* lastThrough = nullptr;
    for (const auto& other : others)
        if (other.first != 1) {
            ++through;
            lastThrough = other.second;
        }
    if (through == 1) {
        deleteOnlyOneNoSingleArcs(junction, lastThrough, deletions, settled);
    } else if (through >= 2) {
        // With at least two arcs leading on, the river continues without any dangling arm, so all
        // of them go at once.
        for (const auto& other : others)
            if (other.first == 1)
                appendSettled(other.second, deletions, settled);
        appendSettled(arc, deletions, settled);
    } else {
        // A star of single arcs: the longest arm and the arm straightest
        // with it go; equal lengths or angles go to the later-made arc.
        const Algorithm::TopoSerialLess serialLess;
        TopoArc* longest = nullptr;
        double longestLength = 0.0;
        for (TopoArc* spoke : junction->getArcSpokes()) {
            const double length = lineLengthOf(spoke);
            if (longest == nullptr || length > longestLength ||
                (length == longestLength && serialLess(longest, spoke))) {
                longest = spoke;
                longestLength = length;
            }
        }
        // The null pointer marks that no candidate has been seen yet, so even an arm at angle 0
        // can be picked.
        TopoArc* straightest = nullptr;
        double straightestAngle = 0.0;
        for (TopoArc* spoke : junction->getArcSpokes()) {
            if (spoke == longest)
                continue;
            const double angle = cacAngle(junction, spoke, longest);
            if (straightest == nullptr || angle > straightestAngle ||
                (angle == straightestAngle && serialLess(straightest, spoke))) {
                straightest = spoke;
                straightestAngle = angle;
            }
        }
        appendSettled(longest, deletions, settled);
        if (straightest != nullptr)
            appendSettled(straightest, deletions, settled);
    }
}

// Returns whichever of the dangling arcs a and b should go, given that mainArc continues. A clear
// difference in length decides first, then the angle with mainArc, then the plain length.
TopoArc* RiverHierarchy::cacRemoveSingleArc(TopoArc* mainArc, TopoNode* node, TopoArc* a, TopoArc* b) const
{
    const double la = lineLengthOf(a);
    const double lb = lineLengthOf(b);
    // For la = 10, an lb of 16 exceeds 15 and a goes at once; an lb of 14 leaves the choice to the
    // angles.
    if (lb > 1.5 * la)
        return a;
    if (la > 1.5 * lb)
        return b;
    const double aa = cacAngle(node, mainArc, a);
    const double ab = cacAngle(node, mainArc, b);
    // When both arcs are nearly straight with the main arc, their small difference in angle is
    // ignored and length decides.
    if (!(nearlyStraight(aa) && nearlyStraight(ab))) {
        if (aa > ab)
            return b;
        if (ab > aa)
            return a;
    }
    // Equal lengths return a, so the order of the arguments matters.
    return la > lb ? b : a;
}

// The two arcs that run straightest through the node stay, and the third is returned. Each entry
// pairs an angle with the arc that is not part of it.
TopoArc* RiverHierarchy::cacRemoveSingleArc(TopoNode* node, TopoArc* a, TopoArc* b, TopoArc* c) const
{
    // The pair with the greatest angle, the first in this order on ties.
    const std::pair<double, TopoArc*> pairs[3] = {
        {cacAngle(node, a, b), c}, {cacAngle(node, a, c), b}, {cacAngle(node, b, c), a}};
    std::size_t best = 0;
    for (std::size_t i = 1; i < 3; ++i)
        if (pairs[i].first > pairs[best].first)
            best = i;
    return pairs[best].second;
}

// Keeps the one arc that leads on and the dangling arc straightest with it, and deletes the rest.
// On equal angles the earlier spoke is kept.
void RiverHierarchy::deleteOnlyOneNoSingleArcs(TopoNode* junction, TopoArc* throughArc, TopoArcVector& deletions,
                                               TopoArcSet& settled)
{
    TopoArc* kept = nullptr;
    double keptScore = 0.0;
    for (TopoArc* spoke : junction->getArcSpokes()) {
        // The score of -1 lies below any angle, so the through arc gives way to the first dangling
        // arc even when it heads the spoke list.
        const double score = spoke == throughArc ? -1.0 : cacAngle(junction, throughArc, spoke);
        if (kept == nullptr || score > keptScore) {
            kept = spoke;
            keptScore = score;
        }
    }
    for (TopoArc* spoke : junction->getArcSpokes())
        if (spoke != throughArc && spoke != kept)
            appendSettled(spoke, deletions, settled);
}

} // namespace HydroKernel
} // namespace Vel
