// Orientation of reaches from outlet points, reach relations, azimuths,
// depth degrees, the main reach at a split and the outlets.
//
// The graph walks keep their own stacks and mark each reach once per walk,
// so long rivers do not exhaust the stack and directed cycles (braids
// digitised against each other) end.

#include <CartoKernel/river/RiverSystemSimplifier.h>

#include "Straightness.h"
#include "UpstreamWalk.h"

#include <Algorithm/locate/CGAlgorithms.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

using detail::straightness;

namespace {

// The two values are used in arithmetic: orientUpstream turns one into the other with 1 -
// attribute, and makeReach starts arcs at 0. They have to stay 0 and 1.
const std::uint64_t kAsDigitised = 0;
const std::uint64_t kReversed = 1;

double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

} // namespace

// ---- Orientation ------------------------------------------------------------------------------

void RiverSystemSimplifier::initializeDisorderTopology()
{
    // The ownership flag tells which arcs are not in the topology yet, so calling this again adds
    // only the reaches that came since.
    for (Reach* reach : m_disorderReaches)
        if (reach->ownsArc && reach->arc != nullptr) {
            reach->ownsArc = false;
            m_disorderTopology->addTopoArc(reach->arc, true, -1, -1); // a degenerate arc comes back null
        }
}

// Takes the first reach in order of adding that has an end within the tolerance, not the nearest
// one. reversed is written only when a reach is found.
RiverSystemSimplifier::Reach* RiverSystemSimplifier::findOutletReach(const Point& point, std::uint64_t& reversed,
                                                                     double tolerance) const
{
    // Distances are compared squared, which saves the root. The test is strict: with a tolerance
    // of 5, an end 3 across and 4 up gives 25 against 25 and does not match, and a tolerance of 0
    // matches nothing.
    const double limit = tolerance * tolerance;
    // An arc already in the topology is measured at its node, any other at its own end vertex.
    auto endPoint = [](const TopoNode* node, const Point& vertex) -> const Point& {
        return node != nullptr ? node->getPoint() : vertex;
    };
    for (Reach* reach : m_disorderReaches) {
        const TopoArc* arc = reach->arc;
        if (arc == nullptr)
            continue;
        // Water leaves at the outlet, so a reach that starts there was digitised against the flow
        // and is marked reversed.
        if (squaredDistance(endPoint(arc->getStartNode(), arc->getStartPoint()), point) < limit) {
            reversed = kReversed;
            return reach;
        }
        if (squaredDistance(endPoint(arc->getEndNode(), arc->getEndPoint()), point) < limit) {
            reversed = kAsDigitised;
            return reach;
        }
    }
    return nullptr;
}

// Spreads the flow direction from an arc with a known mark to all arcs reachable upstream. At the
// upstream node of each arc, the other arcs are marked so that they flow into that node, and the
// walk goes on from their own far ends.
void RiverSystemSimplifier::orientUpstream(TopoArc* arc, std::uint64_t attribute, ArcSet& visited)
{
    struct Frame {
        TopoArc* arc;
        std::uint64_t attribute;
        TopoNode* junction;
        // The next spoke to look at, so that a frame resumes where it stopped once the arcs above
        // it are done.
        std::size_t next;
    };
    // The upstream end depends on the mark: the start node for an arc flowing as digitised, the
    // end node for a reversed one. Any other mark gives null and the walk does not continue there.
    auto junctionOf = [](const TopoArc* a, std::uint64_t mark) -> TopoNode* {
        if (mark == kAsDigitised)
            return a->getStartNode();
        return mark == kReversed ? a->getEndNode() : nullptr;
    };
    std::vector<Frame> stack;
    if (arc == nullptr || junctionOf(arc, attribute) == nullptr)
        return;
    stack.push_back(Frame{arc, attribute, junctionOf(arc, attribute), 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.junction->getArcSpokeSize()) {
            stack.pop_back();
            continue;
        }
        TopoArc* x = frame.junction->getSpoke(frame.next++);
        const TopoArc* a = frame.arc;
        if (x == a || visited.count(x) > 0)
            continue;
        // An arc between the same two nodes must flow the same way as this one: it takes the same
        // mark if digitised alike and the opposite mark if not. For other arcs at junction J, one
        // running J to K becomes reversed, while one running K to J keeps its mark.
        if (x->getStartNode() == a->getStartNode() && x->getEndNode() == a->getEndNode())
            x->setAttribute(frame.attribute);
        else if (x->getStartNode() == a->getEndNode() && x->getEndNode() == a->getStartNode())
            x->setAttribute(1 - frame.attribute);
        else if (x->getEndNode() != frame.junction)
            x->setAttribute(kReversed);
        // Marking before the push lets loops end, as an arc met again from its other side is
        // neither turned nor entered a second time.
        visited.insert(x);
        TopoNode* junction = junctionOf(x, x->getAttribute());
        if (junction != nullptr)
            stack.push_back(Frame{x, x->getAttribute(), junction, 0}); // frame is not used after this
    }
}

RiverSystemSimplifier::Reach* RiverSystemSimplifier::orientFromOutlet(const Point& outlet, double tolerance)
{
    std::uint64_t reversed = kAsDigitised;
    Reach* reach = findOutletReach(outlet, reversed, tolerance);
    if (reach == nullptr)
        return nullptr;
    reach->arc->setAttribute(reversed);
    ArcSet visited;
    // The outlet reach counts as visited from the start, so the walk cannot turn it round when a
    // loop leads back to it.
    visited.insert(reach->arc);
    orientUpstream(reach->arc, reversed, visited);
    return reach;
}

// Outlets are worked through in the given order, and one without a reach inside the tolerance is
// passed over. The arcs must be in the topology first, because the walk moves from node to node.
void RiverSystemSimplifier::orderReaches(const GeoVectorT<Point>& outlets, double tolerance)
{
    initializeDisorderTopology();
    for (const Point& outlet : outlets)
        orientFromOutlet(outlet, tolerance);
}

RiverSystemSimplifier::Reach* RiverSystemSimplifier::orderReaches(const Point& outlet, double tolerance)
{
    initializeDisorderTopology();
    return orientFromOutlet(outlet, tolerance);
}

// ---- Relations ----------------------------------------------------------------------------------

void RiverSystemSimplifier::buildReachesRelation()
{
    // findReach searches by serial, and it is called for nearly every spoke below; sorting first
    // keeps those lookups short.
    std::stable_sort(m_reaches.begin(), m_reaches.end(), [](const Reach* a, const Reach* b) {
        return a->arc->getSerial() < b->arc->getSerial();
    });
    for (Reach* reach : m_reaches)
        if (reach->ownsArc) {
            reach->ownsArc = false;
            m_reachTopology->addTopoArc(reach->arc, true, -1, -1);
        }
    // A line that the topology found degenerate lost its arc: the reach goes.
    auto arcless = [](const Reach* reach) { return reach->arc == nullptr; };
    // This has to come before the relations are built, since findReach and the loops below read
    // each reach's arc. The lake list points to the same reaches and is cut in the same way.
    m_reaches.erase(std::remove_if(m_reaches.begin(), m_reaches.end(), arcless), m_reaches.end());
    m_lakeReaches.erase(std::remove_if(m_lakeReaches.begin(), m_lakeReaches.end(), arcless), m_lakeReaches.end());

    // The lists are rebuilt from scratch, so a second build gives the same.
    for (Reach* reach : m_reaches) {
        reach->upReaches.clear();
        reach->downReaches.clear();
        reach->endBrothers.clear();
        reach->startBrothers.clear();
        reach->longestUpstream = -1.0;
    }
    // The lists follow from the digitised direction: arcs ending at this start are up reaches, and
    // arcs leaving this end are down reaches. Arcs sharing the start or the end are brothers.
    for (Reach* reach : m_reaches) {
        const TopoArc* arc = reach->arc;
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        for (std::size_t i = 0; start != nullptr && i < start->getArcSpokeSize(); ++i) {
            const TopoArc* x = start->getSpoke(i);
            Reach* other = x == arc ? nullptr : findReach(x);
            if (other == nullptr)
                continue;
            // The two tests do not exclude each other: a ring that starts and ends at this node is
            // both an up reach and a start brother.
            if (x->getEndNode() == start)
                reach->upReaches.push_back(other);
            if (x->getStartNode() == start)
                reach->startBrothers.push_back(other);
        }
        for (std::size_t i = 0; end != nullptr && i < end->getArcSpokeSize(); ++i) {
            const TopoArc* x = end->getSpoke(i);
            Reach* other = x == arc ? nullptr : findReach(x);
            if (other == nullptr)
                continue;
            if (x->getStartNode() == end)
                reach->downReaches.push_back(other);
            // Two arcs running from P to Q are already start brothers, so they are not listed as
            // end brothers as well.
            if (x->getEndNode() == end && x->getStartNode() != start)
                reach->endBrothers.push_back(other);
        }
    }
    // A lake joins reaches that share no node. If one reach ends at lake 5 and another starts
    // there, the first becomes an up reach of the second and the second a down reach of the first,
    // so depth degrees carry on across the water.
    for (Reach* reach : m_reaches) {
        if (!reach->isLakeReach())
            continue;
        const std::vector<Reach*> shared = findCommonLakeConnectionReaches(reach);
        if (reach->isStartConnectLake())
            for (Reach* other : shared) {
                if (other->isEndConnectLake())
                    reach->upReaches.push_back(other);
                if (other->isStartConnectLake())
                    reach->startBrothers.push_back(other);
            }
        if (reach->isEndConnectLake())
            for (Reach* other : shared) {
                if (other->isStartConnectLake())
                    reach->downReaches.push_back(other);
                if (other->isEndConnectLake())
                    reach->endBrothers.push_back(other);
            }
    }
}

// Gives the other lake reaches that have a lake in common with this one, at whichever end. A plain
// reach or null gives an empty list.
std::vector<RiverSystemSimplifier::Reach*> RiverSystemSimplifier::findCommonLakeConnectionReaches(
    const Reach* reach) const
{
    std::vector<Reach*> shared;
    if (reach == nullptr || !reach->isLakeReach())
        return shared;
    const LakeReach* lake = static_cast<const LakeReach*>(reach);
    // A lake id counts only together with its flag, so an end without a lake does not match by the
    // value left in its id.
    auto sharesLake = [&](int id) {
        return (lake->startConnectLake && lake->startLakeId == id) || (lake->endConnectLake && lake->endLakeId == id);
    };
    for (Reach* candidate : m_lakeReaches) {
        if (candidate == reach)
            continue;
        const LakeReach* other = static_cast<const LakeReach*>(candidate);
        if ((other->startConnectLake && sharesLake(other->startLakeId)) ||
            (other->endConnectLake && sharesLake(other->endLakeId)))
            shared.push_back(candidate);
    }
    return shared;
}

// ---- Azimuths and depth degrees -----------------------------------------------------------------

void RiverSystemSimplifier::calculateAzimuth()
{
    for (Reach* reach : m_reaches) {
        const LineString* line = reach->arc->getLineString();
        const std::size_t count = line == nullptr ? 0 : line->getPointsCount();
        if (count == 0)
            continue;
        const Point& first = line->getPoint(0);
        const Point* next = &first;
        // Repeated vertices give no direction, so the first differing one is used: for (0,0),
        // (0,0), (1,0) the azimuth runs from (0,0) to (1,0). When all points coincide, next stays
        // at the first point.
        for (std::size_t i = 1; i < count; ++i)
            if (line->getPoint(i) != first) {
                next = &line->getPoint(i);
                break;
            }
        reach->startAzimuth = Algorithm::CGAlgorithms::Azimuth(first, *next);
        const Point& last = line->getPoint(count - 1);
        const Point* before = &last;
        for (std::size_t i = count - 1; i-- > 0;)
            if (line->getPoint(i) != last) {
                before = &line->getPoint(i);
                break;
            }
        // Measured from the last point back into the line, so both azimuths point away from their
        // node. findMainReachBetweenBrothers compares an end azimuth with a start azimuth on that
        // basis.
        reach->endAzimuth = Algorithm::CGAlgorithms::Azimuth(last, *before);
    }
}

// Relations come first, then azimuths, because choosing the main reach at a split may need both.
// Splits are settled before the sums, so that the degree arriving from above is passed on to one
// reach and not to each of them.
void RiverSystemSimplifier::calculateDepthDegree()
{
    buildReachesRelation();
    calculateAzimuth();
    for (Reach* reach : m_reaches) {
        reach->depthDegree = reach->upReaches.empty() ? 1 : 0;
        reach->splitSide = false;
    }
    auto unset = [](const Reach* reach) { return reach->depthDegree == 0; };
    for (Reach* reach : m_reaches) {
        // A split is handled once: after its side reaches are set to 1, the main reach finds no
        // brother still at 0, and the side reaches are no longer at 0 themselves.
        if (reach->startBrothers.empty() || reach->depthDegree != 0 ||
            std::none_of(reach->startBrothers.begin(), reach->startBrothers.end(), unset))
            continue;
        std::vector<Reach*> group = reach->startBrothers;
        group.push_back(reach);
        const Reach* main = findMainReachBetweenBrothers(group, reach->upReaches);
        for (Reach* member : group)
            if (member != main) {
                // Side reaches count like new sources. If a reach of degree 3 splits in two, the
                // main one goes on with 3 and the other starts at 1.
                member->depthDegree = 1;
                member->splitSide = true;
            }
    }
    for (Reach* reach : m_reaches)
        if (reach->depthDegree == 0)
            calculateDepthDegree(reach);
}

// The reach should still be at 0, because the sum is added to the value it holds. Working in
// post-order, up reaches of 1 and 2 are finished first and then give 3. In a cycle, an up reach
// not yet finished adds 0.
void RiverSystemSimplifier::calculateDepthDegree(Reach* reach)
{
    if (reach == nullptr)
        return;
    // Post-order over the up reaches still at 0; a reach entered in this
    // walk is not entered again, which ends directed cycles.
    detail::walkUpstreamPostOrder(
        reach, ++m_walk, [](const Reach* up) { return up->depthDegree == 0; },
        [](Reach* done) {
            for (const Reach* up : done->upReaches)
                done->depthDegree += up->depthDegree;
        });
}

// Narrows the brothers in three steps: those sharing a layer with an up reach, then those leading
// to an outlet, then the one that best continues the incoming reach. A step that matches nothing
// leaves the choice as it was. Null comes back only for an empty list of brothers.
RiverSystemSimplifier::Reach* RiverSystemSimplifier::findMainReachBetweenBrothers(const std::vector<Reach*>& brothers,
                                                                                  const std::vector<Reach*>& ups)
{
    std::vector<Reach*> candidates;
    for (Reach* brother : brothers)
        for (const Reach* up : ups)
            if (brother->arc->getLayerID() == up->arc->getLayerID()) {
                candidates.push_back(brother);
                // One matching up reach is enough; going on would enter the same brother twice and
                // spoil the count of one tested below.
                break;
            }
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.empty())
        candidates = brothers;
    if (candidates.empty())
        return nullptr;

    std::vector<Reach*> toOutlet;
    // This uses the outlets last gathered by findOutletReach; when none are known, no candidate
    // passes and the step has no effect.
    for (Reach* candidate : candidates)
        if (connectOutletReach(candidate))
            toOutlet.push_back(candidate);
    if (toOutlet.size() == 1)
        return toOutlet.front();
    if (toOutlet.size() > 1)
        candidates = toOutlet;

    // With no up reach or several there is no single incoming direction to compare with, so the
    // first candidate is taken.
    if (ups.size() != 1)
        return candidates.front();
    const Reach* up = ups.front();
    Reach* best = candidates.front();
    double bestValue = straightness(best->startAzimuth, up->endAzimuth);
    for (Reach* candidate : candidates) {
        const double value = straightness(candidate->startAzimuth, up->endAzimuth);
        // The smallest value wins, and on a tie the earlier candidate stays, so the result depends
        // on the order of the list.
        if (value < bestValue) {
            best = candidate;
            bestValue = value;
        }
    }
    return best;
}

// Looks strictly downstream: the reach itself is not tested, and one without down reaches gives
// false even if it is an outlet.
bool RiverSystemSimplifier::connectOutletReach(const Reach* reach)
{
    if (reach == nullptr || reach->downReaches.empty() || m_outletSet.empty())
        return false;
    // Whether an outlet reach lies somewhere downstream; each reach is looked at once.
    const std::uint64_t walk = ++m_walk;
    // A fresh walk number makes marks from earlier walks stale without clearing them. The counter
    // is shared with the depth walk, so the two must not run interleaved.
    std::vector<const Reach*> stack(1, reach);
    while (!stack.empty()) {
        const Reach* at = stack.back();
        stack.pop_back();
        for (Reach* down : at->downReaches) {
            if (m_outletSet.count(down) > 0)
                return true;
            if (down->walkMark != walk) {
                down->walkMark = walk;
                stack.push_back(down);
            }
        }
    }
    return false;
}

// Reads downReaches, so the relations have to be built before this call. The result should be in
// place before the depth degrees, which use it to choose the main reach at a split.
void RiverSystemSimplifier::findOutletReach()
{
    m_outletReaches.clear();
    m_outletSet.clear();
    for (Reach* reach : m_reaches)
        if (reach->downReaches.empty() && !reach->isEndConnectLake()) {
            // The vector keeps the order of m_reaches, and the set serves the membership test in
            // connectOutletReach; both must hold the same reaches.
            m_outletReaches.push_back(reach);
            m_outletSet.insert(reach);
        }
}

} // namespace CartoKernel
} // namespace Vel
