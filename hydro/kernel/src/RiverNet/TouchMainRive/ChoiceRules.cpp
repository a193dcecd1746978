// Which chain goes on as the main river at a node where chains from
// dangling nodes meet, and which is a tributary to be finished. Every angle
// is taken at the meeting node's point between the chains' start nodes
// (their dangling nodes) or far nodes, never inner vertices.

#include <HydroKernel/RiverNet/TouchMainRive.h>

#include "../../Common/RiverArcs.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace HydroKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

const double kTouchPi = 3.14159265358979323846;

} // namespace

double TouchMainRive::nodeAngle(const TopoNode* at, const TopoNode* a, const TopoNode* b) const
{
    return GeometryAlgorithm::cacAngle(at->getPoint(), a->getPoint(), b->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
}

// Expects a non-empty list of chains that all end at the same node. Of the spokes there that are
// no chain's last arc, the last in spoke order is followed to its far end; null means that there
// is no such spoke.
TopoNode* TouchMainRive::otherChainFarNode(const SingleArcList& chains) const
{
    TopoNode* node = chains.front().endNode;
    TopoArc* other = nullptr;
    for (TopoArc* spoke : node->getArcSpokes()) {
        bool ends = false;
        for (const SingleArcStr& chain : chains)
            ends = ends || chain.arcs.back() == spoke;
        if (!ends)
            other = spoke;
    }
    if (other == nullptr)
        return nullptr;
    SingleArcStr record;
    cacFalseSingleArc(node, other, record);
    return record.endNode;
}

// Looks only at the first chain and compares it with the two other ways out of its end node. Any
// other number of ways out gives false.
bool TouchMainRive::isDealBranchRiver(SingleArcList& chains)
{
    const SingleArcStr& a = chains.front();
    TopoNode* node = a.endNode;
    std::vector<TopoNode*> ends;
    for (TopoArc* spoke : node->getArcSpokes())
        if (std::find(a.arcs.begin(), a.arcs.end(), spoke) == a.arcs.end()) {
            SingleArcStr record;
            cacFalseSingleArc(node, spoke, record);
            ends.push_back(record.endNode);
        }
    if (ends.size() != 2)
        return false;
    const double a1 = nodeAngle(node, a.startNode, ends[0]);
    const double a2 = nodeAngle(node, a.startNode, ends[1]);
    const double a3 = nodeAngle(node, ends[0], ends[1]);
    if (a3 >= std::max(a1, a2))
        return true; // the other two form the straightest line: a side branch
    // Reached when the chain itself lies in the straightest pair. If it is within 60 degrees of
    // straight with either way out, it counts as a branch only if those two are also nearly
    // straight: angles of 150, 100 and 110 degrees give false under a small epsilon.
    if (kTouchPi - a1 < kTouchPi / 3.0 || kTouchPi - a2 < kTouchPi / 3.0)
        return kTouchPi - a3 < m_angleEpsilon;
    return true;
}

std::size_t TouchMainRive::chooseTwoSingle(const SingleArcList& chains) const
{
    const SingleArcStr& a = chains[0];
    const SingleArcStr& b = chains[1];
    const TopoNode* node = a.endNode;
    const TopoNode* other = otherChainFarNode(chains);
    // Without another chain at the node only the pair's own angle counts.
    const double aA = other != nullptr ? nodeAngle(node, other, a.startNode) : 0.0;
    const double aB = other != nullptr ? nodeAngle(node, other, b.startNode) : 0.0;
    const double aAB = nodeAngle(node, a.startNode, b.startNode);
    // The two chains line up best with each other, so the one at the smaller angle to the other
    // river is returned. With aAB = 2.8, aA = 2.0 and aB = 1.5 that is 1, and a tie gives 1 too.
    if (aAB >= aA && aAB >= aB)
        return aB <= aA ? 1 : 0;
    // Angles are compared only if at least one chain is clearly bent against the other river. If
    // both are nearly straight, or the angles are equal, the shorter chain is returned.
    if (kTouchPi - aA >= m_angleEpsilon || kTouchPi - aB >= m_angleEpsilon) {
        if (aB < aA)
            return 1;
        if (aA < aB)
            return 0;
    }
    return a.length <= b.length ? 0 : 1;
}

std::size_t TouchMainRive::chooseThreeSingle(const SingleArcList& chains) const
{
    const SingleArcStr& a = chains[0];
    const SingleArcStr& b = chains[1];
    const SingleArcStr& c = chains[2];
    const TopoNode* node = b.endNode;
    const double lA = a.length;
    const double lB = b.length;
    const double lC = c.length;
    // On equal lengths the later chain wins, so 5, 5 and 5 give 2.
    const auto longest = [&]() -> std::size_t { return lC >= lA && lC >= lB ? 2 : (lB >= lA ? 1 : 0); };
    if (node->getArcSpokeSize() == 3) {
        const double angleAB = nodeAngle(node, a.startNode, b.startNode);
        const double angleBC = nodeAngle(node, b.startNode, c.startNode);
        const double angleCA = nodeAngle(node, c.startNode, a.startNode);
        const double dAB = kTouchPi - angleAB;
        const double dBC = kTouchPi - angleBC;
        const double dCA = kTouchPi - angleCA;
        const auto straight = [&](double d) { return d < m_angleEpsilon; };
        // A deviation equal to the epsilon is neither straight nor bent, and falls through to the
        // plain comparison of angles.
        const auto bent = [&](double d) { return d > m_angleEpsilon; };
        // B is in both straight pairs, so the choice is between A and C and the shorter one is
        // returned. The next two cases do the same with C and then A as the shared chain.
        if (straight(dAB) && straight(dBC) && bent(dCA))
            return lC > lA ? 0 : 2;
        if (straight(dBC) && straight(dCA) && bent(dAB))
            return lB > lA ? 0 : 1;
        if (straight(dAB) && straight(dCA) && bent(dBC))
            return lC > lB ? 1 : 2;
        if (straight(dAB) && straight(dBC) && straight(dCA))
            return longest();
        // The chain outside the straightest pair is returned: angles AB = 2.0, BC = 1.8 and CA =
        // 2.4 give 1, which is B.
        if (angleCA >= angleAB && angleCA >= angleBC)
            return 1;
        if (angleBC >= angleAB && angleBC >= angleCA)
            return 0;
        return 2;
    }
    // From four spokes on, a chain more than twice as long as both others is taken without looking
    // at angles: for lengths 30, 14 and 10, 30 exceeds 28 and gives 0.
    if (lA > 2.0 * std::max(lB, lC))
        return 0;
    if (lB > 2.0 * std::max(lA, lC))
        return 1;
    if (lC > 2.0 * std::max(lA, lB))
        return 2;
    const TopoNode* other = otherChainFarNode(chains);
    if (other == nullptr)
        return longest();
    const double aA = nodeAngle(node, other, a.startNode);
    const double aB = nodeAngle(node, other, b.startNode);
    const double aC = nodeAngle(node, other, c.startNode);
    if (kTouchPi - aA < m_angleEpsilon && kTouchPi - aB < m_angleEpsilon && kTouchPi - aC < m_angleEpsilon)
        return longest();
    // The chain straightest with the other river is returned; ties go to C, then B.
    return aC >= aA && aC >= aB ? 2 : (aB >= aA ? 1 : 0);
}

// Returns the longest chain, the first one on ties, so 4, 9 and 9 give 1. An empty list would also
// give 0, which is no valid index.
std::size_t TouchMainRive::chooseMoreSingle(const SingleArcList& chains) const
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < chains.size(); ++i)
        if (chains[i].length > chains[best].length)
            best = i;
    return best;
}

// Borrows the rule from a temporary RiverHierarchy. The rule works on the arcs passed in and reads
// no member but the angle epsilon, so no topology has to be set.
TopoArc* TouchMainRive::cacRemoveSingleArc(TopoArc* mainArc, TopoNode* node, TopoArc* a, TopoArc* b) const
{
    RiverHierarchy rules;
    rules.setAngleEpsilon(m_angleEpsilon);
    return rules.cacRemoveSingleArc(mainArc, node, a, b);
}

TopoArc* TouchMainRive::cacRemoveSingleArc(TopoNode* node, TopoArc* a, TopoArc* b, TopoArc* c) const
{
    RiverHierarchy rules;
    rules.setAngleEpsilon(m_angleEpsilon);
    return rules.cacRemoveSingleArc(node, a, b, c);
}

} // namespace HydroKernel
} // namespace Vel
