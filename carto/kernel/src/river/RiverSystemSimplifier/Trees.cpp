// River trees grown from outlet reaches, lake rivers attached where they
// split off, and the numbered structured output.

#include <CartoKernel/river/RiverSystemSimplifier.h>

#include "Straightness.h"
#include "UpstreamWalk.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

using detail::straightness;

namespace {

const double kPi = 3.141592653589793;

// The first vertex after the start that differs from it (the start when none).
Point leavingStart(const LineString& line)
{
    const Point& first = line.getPoint(0);
    for (std::size_t i = 1; i < line.getPointsCount(); ++i)
        if (line.getPoint(i) != first)
            return line.getPoint(i);
    return first;
}

// The last vertex before the end that differs from it (the end when none).
Point leavingEnd(const LineString& line)
{
    const std::size_t count = line.getPointsCount();
    const Point& last = line.getPoint(count - 1);
    for (std::size_t i = count - 1; i-- > 0;)
        if (line.getPoint(i) != last)
            return line.getPoint(i);
    return last;
}

// Nodes are matched by address, so two nodes at the same position still count as different.
bool startsOrEndsAt(const RiverSystemSimplifier::Reach* reach, const TopoNode* node)
{
    return reach->arc->getStartNode() == node || reach->arc->getEndNode() == node;
}

} // namespace

// Runs the whole structuring in a fixed order: disorder reaches are added first, because the depth
// degrees are computed over the reaches and extendRiver() then chooses the stem by them. The trees
// are all built before the first one is numbered and written out.
void RiverSystemSimplifier::structureOut()
{
    // One run per data set: the disorder reaches' lines are reversed in place.
    if (m_structuredOut)
        return;
    m_structuredOut = true;
    for (Reach* reach : m_disorderReaches) {
        TopoArc* arc = reach->arc;
        if (arc == nullptr)
            continue;
        // Attribute 1 means the line is turned round before addReach() receives it. Lower values
        // are added as they are, and values above 1 are left out.
        if (arc->getAttribute() == 1)
            arc->getLineString()->reverse();
        if (arc->getAttribute() <= 1)
            addReach(arc->getLineString(), false, reach->name.c_str(), arc->getID());
    }
    calculateDepthDegree();
    // Outlets that are already present are kept; the search runs only when there are none.
    if (m_outletReaches.empty())
        findOutletReach();
    for (Reach* outlet : m_outletReaches)
        m_rivers.push_back(buildRiver(outlet));
    // The counter is shared by all trees and comes back holding the last number used. If the first
    // river is 1 and its two branches take 2 and 3, the next outlet's river becomes 4.
    int counter = 0;
    for (River* river : m_rivers) {
        ++counter;
        outputRiverStructure(river, counter, -1, kMainRiver, m_structuredReaches);
    }
}

// Builds the complete tree of one outlet: the stem with its tributaries first, then the lake
// rivers hung onto it, and the lengths last so that the attached lake rivers are measured too.
RiverSystemSimplifier::River* RiverSystemSimplifier::buildRiver(Reach* outlet)
{
    River* river = buildRiver(outlet, nullptr);
    std::vector<River*> lakes = buildLakeRivers();
    // Passes from the last lake river to the first until all are attached or
    // a pass attaches none; those left stay out of every tree.
    bool attached = true;
    // One pass may not be enough, because a lake river can split off another lake river that is
    // not in the tree yet. With A at index 1 splitting off B at index 0, the first pass fails on A
    // and attaches B, and the second attaches A.
    while (!lakes.empty() && attached) {
        attached = false;
        // Counting down keeps the erase below from shifting the entries still to be visited.
        for (std::size_t i = lakes.size(); i-- > 0;) {
            River* lake = lakes[i];
            River* into = attachLakeRiver(lake, river);
            if (into == nullptr)
                continue;
            lake->relation.parent = into;
            // The front reach is the river's mouth. Recording it keeps buildLakeRivers() from
            // building the same river again for a later outlet.
            m_placedLakeMouths.insert(lake->reaches.front());
            lakes.erase(lakes.begin() + static_cast<std::ptrdiff_t>(i));
            attached = true;
        }
    }
    calculateRiverLength(river);
    return river;
}

// Grows the stem to its top before looking at any side reach, so that the stem's reaches are
// already marked visited when the branches are built. Each tributary is then built by the same
// method with this river as its parent, down to the smallest branch.
RiverSystemSimplifier::River* RiverSystemSimplifier::buildRiver(Reach* reach, River* parent)
{
    River* river = makeRiver();
    river->reaches.push_back(reach);
    reach->visited = true;
    extendRiver(river);
    river->relation.parent = parent;
    if (river->reaches.size() == 1)
        return river;

    // The stem is complete here and building branches does not add to it, so the set stays valid
    // for the whole loop.
    const std::unordered_set<const Reach*> members(river->reaches.begin(), river->reaches.end());
    for (std::size_t i = 0; i < river->reaches.size(); ++i) {
        const Reach* at = river->reaches[i];
        // The stem's own continuation above this reach, the reference for telling left from right.
        // It stays null at the top reach.
        const Reach* mainUp = nullptr;
        for (const Reach* up : at->upReaches)
            if (members.count(up) > 0) {
                mainUp = up;
                break;
            }
        for (Reach* up : at->upReaches) {
            // The visited mark is read afresh for each up reach, because a branch built a moment
            // ago may have taken it already.
            if (members.count(up) > 0 || up->visited)
                continue;
            // A side channel: it starts where a reach of this river starts.
            const bool channel = std::any_of(up->startBrothers.begin(), up->startBrothers.end(),
                                             [&](const Reach* brother) { return members.count(brother) > 0; });
            if (channel) {
                // The side channel becomes a river of this single reach; it is not extended
                // upstream, since the water above its start belongs to the stem's node.
                River* parallel = makeRiver();
                parallel->reaches.push_back(up);
                parallel->relation.parent = river;
                up->visited = true;
                river->relation.parallelBranches.push_back(parallel);
                continue;
            }
            // A tributary. Water split off another river joins like one too:
            // left out, its reaches would lie in no river.
            River* branch = buildRiver(up, river);
            if (isLeftBranch(at, mainUp, up))
                river->relation.leftBranches.push_back(branch);
            else
                river->relation.rightBranches.push_back(branch);
        }
    }
    return river;
}

// Decides the side as seen when facing downstream, by the order of three directions around the
// junction. With downstream at south, the main stem at north and the branch at west, the next
// direction counterclockwise from south wraps round to north, the main stem, so the branch is a
// right one. A branch at east would come next instead and be a left one.
bool RiverSystemSimplifier::isLeftBranch(const Reach* at, const Reach* mainUp, const Reach* branch) const
{
    const LineString& line = *at->arc->getLineString();
    // Lines run downstream, so the start of this reach is the node where its up reaches end.
    const Point junction = line.getPoint(0);
    const Point down = leavingStart(line);
    // At the top reach the main stem would continue straight on upstream.
    const Point main = mainUp != nullptr ? leavingEnd(*mainUp->arc->getLineString())
                                         : Point(2.0 * junction.getX() - down.getX(),
                                                 2.0 * junction.getY() - down.getY());
    const Point side = leavingEnd(*branch->arc->getLineString());
    std::pair<Point, double> directions[3] = {{down, calculateVectorAngle(junction, down)},
                                              {main, calculateVectorAngle(junction, main)},
                                              {side, calculateVectorAngle(junction, side)}};
    // The sort is stable, so directions with equal angles stay in the order down, main, side.
    std::stable_sort(directions, directions + 3, [](const std::pair<Point, double>& a,
                                                    const std::pair<Point, double>& b) { return a.second < b.second; });
    // The modulo closes the circle: after the largest angle comes the smallest.
    for (int i = 0; i < 3; ++i)
        if (directions[i].first == down)
            return !(directions[(i + 1) % 3].first == main);
    return false;
}

// Returns the direction in radians, counterclockwise from the positive x axis, in the range above
// 0 up to 2 pi. Due east is therefore 2 pi and not 0. Vertical vectors are handled first to avoid
// dividing by zero.
double RiverSystemSimplifier::calculateVectorAngle(const Point& from, const Point& to)
{
    const double x = to.getX() - from.getX();
    const double y = to.getY() - from.getY();
    if (x == 0.0 && y > 0.0)
        return kPi / 2.0;
    if (x == 0.0 && y < 0.0)
        return 3.0 * kPi / 2.0;
    // The arctangent cannot tell opposite quadrants apart, so the sign of x decides the shift. For
    // (-1, 1) it gives -pi/4, which becomes 3 pi/4; for (1, -1) it also gives -pi/4, which becomes
    // 7 pi/4.
    const double t = std::atan(y / x);
    if (t > 0.0)
        return x > 0.0 ? t : t + kPi;
    if (t < 0.0)
        return x > 0.0 ? t + 2.0 * kPi : t + kPi;
    // Horizontal vectors end here. So do two equal points: 0/0 is a NaN that fails both
    // comparisons above, and the result is pi.
    return x > 0.0 ? 2.0 * kPi : kPi;
}

// Climbs from the last reach of the stem, adding one up reach per round. A single up reach with
// the same name wins outright, whatever its depth or length. Several of them compete among
// themselves, and with none all usable up reaches compete.
void RiverSystemSimplifier::extendRiver(River* river)
{
    std::unordered_set<const Reach*> members(river->reaches.begin(), river->reaches.end());
    for (;;) {
        const Reach* last = river->reaches.back();
        // Depth degree 1 marks a source or the side of a split, where the
        // stem ends. A reach of depth 1 with up reaches that is no split
        // side lies below a single source whose water splits further down:
        // the stem climbs on to that source, through reaches no river holds
        // yet, so that they join one river.
        if (last->depthDegree == 1 && last->splitSide)
            return;
        std::vector<Reach*> ups;
        for (Reach* up : last->upReaches)
            if (last->depthDegree != 1 || !up->visited)
                ups.push_back(up);
        if (ups.empty())
            return;
        std::vector<Reach*> candidates;
        for (Reach* up : ups)
            if (up->name == last->name)
                candidates.push_back(up);
        Reach* chosen = candidates.size() == 1 ? candidates.front() : nullptr;
        if (chosen == nullptr && candidates.empty()) {
            candidates = ups;
            if (candidates.size() == 1)
                chosen = candidates.front();
        }
        if (chosen == nullptr) {
            const bool deep = std::any_of(candidates.begin(), candidates.end(),
                                          [](const Reach* c) { return c->depthDegree > 1; });
            // Candidates of depth 1 drop out when a deeper one exists, so at least one candidate
            // remains after the erase.
            if (deep) {
                candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                                [](const Reach* c) { return c->depthDegree == 1; }),
                                 candidates.end());
                std::size_t straightest = 0;
                std::size_t deepest = 0;
                // Strict comparisons let the earlier candidate win a tie. Against a start azimuth
                // of 90, end azimuths of 260 and 200 deviate by 10 and 70 degrees, so the first is
                // the straighter.
                for (std::size_t i = 1; i < candidates.size(); ++i) {
                    if (straightness(candidates[i]->endAzimuth, last->startAzimuth) <
                        straightness(candidates[straightest]->endAzimuth, last->startAzimuth))
                        straightest = i;
                    if (candidates[i]->depthDegree > candidates[deepest]->depthDegree)
                        deepest = i;
                }
                if (straightest == deepest) {
                    chosen = candidates[straightest];
                } else {
                    // Straightness and depth disagree, so the longest way up to a source decides,
                    // among all remaining candidates and not just these two.
                    chosen = candidates.front();
                    double longest = longestUpstreamLength(chosen);
                    for (Reach* candidate : candidates) {
                        const double value = longestUpstreamLength(candidate);
                        if (value > longest) {
                            longest = value;
                            chosen = candidate;
                        }
                    }
                }
            } else {
                // With no deeper candidate, only each reach's own length counts, and the first of
                // equal lengths is kept.
                chosen = candidates.front();
                for (Reach* candidate : candidates)
                    if (candidate->length > chosen->length)
                        chosen = candidate;
            }
        }
        // A reach already in the stem closes a directed cycle: the stem ends.
        if (!members.insert(chosen).second)
            return;
        river->reaches.push_back(chosen);
        chosen->visited = true;
    }
}

// Gives the length of the reach plus the longest chain above it. A reach of length 5 below two
// sources of 3 and 4 yields 9. A negative stored value means not computed yet.
double RiverSystemSimplifier::longestUpstreamLength(Reach* reach)
{
    if (reach->longestUpstream >= 0.0)
        return reach->longestUpstream;
    // Memoised per reach; an up reach entered in this walk but not finished
    // lies on a directed cycle and is left out.
    detail::walkUpstreamPostOrder(
        reach, ++m_walk, [](const Reach* up) { return up->longestUpstream < 0.0; },
        [](Reach* done) {
            // An up reach left unfinished by a cycle still holds a negative value, which the
            // maximum with 0 ignores.
            double above = 0.0;
            for (const Reach* up : done->upReaches)
                above = std::max(above, up->longestUpstream);
            done->longestUpstream = done->length + above;
        });
    return reach->longestUpstream;
}

// Builds a separate river, not yet attached to anything, from each lake reach that qualifies as a
// mouth. A reach is passed over when it starts at a lake itself, was placed before, or shares its
// lake connection with a reach that starts there.
std::vector<RiverSystemSimplifier::River*> RiverSystemSimplifier::buildLakeRivers()
{
    std::vector<River*> rivers;
    for (Reach* reach : m_lakeReaches) {
        if (reach->isStartConnectLake() || m_placedLakeMouths.count(reach) > 0)
            continue;
        const std::vector<Reach*> shared = findCommonLakeConnectionReaches(reach);
        const bool outflow = std::any_of(shared.begin(), shared.end(),
                                         [](const Reach* other) { return other->isStartConnectLake(); });
        if (!outflow)
            rivers.push_back(buildRiver(reach, nullptr));
    }
    return rivers;
}

// Each river's length covers its own stem only; the branches get their own lengths and are not
// added to it.
void RiverSystemSimplifier::calculateRiverLength(River* river)
{
    river->length = 0.0;
    for (const Reach* reach : river->reaches)
        river->length += reach->length;
    for (River* branch : river->relation.leftBranches)
        calculateRiverLength(branch);
    for (River* branch : river->relation.rightBranches)
        calculateRiverLength(branch);
}

// Sums from the mouth up to and including the first reach that touches the node. With lengths 4, 3
// and 6, the node between the second and third reach gives 7. A node that touches no reach gives
// the full length.
double RiverSystemSimplifier::distanceAlongRiver(const TopoNode* node, const River* river) const
{
    double distance = 0.0;
    for (const Reach* reach : river->reaches) {
        distance += reach->length;
        if (startsOrEndsAt(reach, node))
            break;
    }
    return distance;
}

// A tributary meets the tree at its mouth, whereas a lake river meets it at its top. The mouth is
// tried first, and the top's start node is the fallback.
double RiverSystemSimplifier::junctionDistance(const River* branch, const River* tree) const
{
    const TopoNode* mouth = branch->reaches.front()->arc->getEndNode();
    for (const Reach* reach : tree->reaches)
        if (startsOrEndsAt(reach, mouth))
            return distanceAlongRiver(mouth, tree);
    return distanceAlongRiver(branch->reaches.back()->arc->getStartNode(), tree);
}

// Searches the tree depth first for a reach that starts where the top of the lake river starts,
// and returns the river it was added to, or null. Setting the parent is left to the caller.
RiverSystemSimplifier::River* RiverSystemSimplifier::attachLakeRiver(River* lakeRiver, River* tree)
{
    const Reach* top = lakeRiver->reaches.back();
    for (const Reach* reach : tree->reaches) {
        if (std::find(reach->startBrothers.begin(), reach->startBrothers.end(), top) == reach->startBrothers.end())
            continue;
        const LineString& line = *reach->arc->getLineString();
        // The triangle runs from the shared start to the tree's downstream vertex, then to the
        // lake river's. Counterclockwise means the lake river leaves on the left: from (0, 0),
        // with the tree towards (0, -1) and the lake river towards (1, -1), it is a left branch.
        GeoVectorT<Point> ring;
        ring.push_back(line.getPoint(0));
        ring.push_back(leavingStart(line));
        ring.push_back(leavingStart(*top->arc->getLineString()));
        ring.push_back(line.getPoint(0));
        std::vector<River*>& side = Geometries::LinearRing::isCounterclockwise(ring)
                                        ? tree->relation.leftBranches
                                        : tree->relation.rightBranches;
        const double distance = distanceAlongRiver(top->arc->getStartNode(), tree);
        // Keeps the list ordered from mouth to source, which the numbering relies on. At an equal
        // distance the new river goes before the existing one.
        auto position = side.begin();
        while (position != side.end() && junctionDistance(*position, tree) < distance)
            ++position;
        side.insert(position, lakeRiver);
        return tree;
    }
    for (River* branch : tree->relation.leftBranches)
        if (River* into = attachLakeRiver(lakeRiver, branch))
            return into;
    for (River* branch : tree->relation.rightBranches)
        if (River* into = attachLakeRiver(lakeRiver, branch))
            return into;
    return nullptr;
}

// Writes one record per stem reach, then numbers the branches depth first, so that a branch's
// whole subtree is numbered before its next sibling.
void RiverSystemSimplifier::outputRiverStructure(River* river, int& counter, int parentName, int sideFlag,
                                                 std::vector<StructuredReach>& output)
{
    // Kept aside because the recursion advances the shared counter, while the branches still need
    // this river's number as their parent.
    const int number = counter;
    for (Reach* reach : river->reaches) {
        StructuredReach record;
        record.line = reach->arc->getLineString();
        record.properties.reachIds.push_back(reach->arc->getID());
        const Algorithm::AlgorithmVectorT<int>& links = reach->arc->getLinkFIDs();
        // Takes only the odd positions of the list: from 7, 12, 7, 15 it adds 12 and 15.
        for (std::size_t i = 1; i < links.size(); i += 2)
            record.properties.reachIds.push_back(links[i]);
        record.properties.riverName = number;
        record.properties.parentName = parentName;
        record.properties.sideFlag = sideFlag;
        reach->visited = true;
        output.push_back(std::move(record));
    }
    const std::pair<const std::vector<River*>*, int> lists[3] = {{&river->relation.leftBranches, kLeftBranch},
                                                                 {&river->relation.rightBranches, kRightBranch},
                                                                 {&river->relation.parallelBranches,
                                                                  kParallelBranch}};
    // Left branches come first, then right, then parallel, each list from its last entry to its
    // first. For river 1 with left branches A and B and right branch C, none with branches of
    // their own, B becomes 2, A 3 and C 4.
    for (const auto& list : lists)
        for (std::size_t i = list.first->size(); i-- > 0;) {
            ++counter;
            outputRiverStructure((*list.first)[i], counter, number, list.second, output);
        }
}

} // namespace CartoKernel
} // namespace Vel
