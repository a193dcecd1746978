// Name-id links across short arcs and between facing T-junctions.

#include "NameLinking.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Whether the name index lists the arc under the name: its own name id or
// one of its shared name ids (any layer). Exact for every arc the index
// holds, which every spoke the links look at is; it spares gathering a
// whole stroke to ask about three spokes.
bool carriesName(const TopoArc* arc, int nameID)
{
    if (arc->getNameID() == nameID)
        return true;
    const auto& shared = arc->getSharedNameIDs();
    for (std::size_t i = 1; i < shared.size(); i += 2)
        if (shared[i] == nameID)
            return true;
    return false;
}

// The one spoke that does not carry the name, or null when none or
// several do not.
TopoArc* onlySpokeOutside(const RoadArcList& spokes, int nameID)
{
    TopoArc* outside = nullptr;
    for (TopoArc* spoke : spokes) {
        if (carriesName(spoke, nameID))
            continue;
        if (outside != nullptr)
            return nullptr;
        outside = spoke;
    }
    return outside;
}

double deviationFromOpposite(const Geometries::Vector& a, const Geometries::Vector& b)
{
    return GeometryAlgorithm::GeoALG_PI - Geometries::Vector::Angle(a, b);
}

// A deviation that is not a number (a direction of zero length) never
// passes.
bool withinDeviation(double deviation, double limit) { return deviation <= limit; }

double squaredDistance(const Geometries::Point& a, const Geometries::Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

} // namespace

const RoadArcList& SpokeRule::spokes(const TopoNode* node, RoadArcList& scratch) const
{
    if (within == nullptr)
        return node->getArcSpokes();
    getNodeArcsInSet(node, *within, scratch);
    return scratch;
}

std::size_t SpokeRule::valence(const TopoNode* node, RoadArcList& scratch) const
{
    if (node == nullptr)
        return 0;
    if (within == nullptr)
        return node->getArcSpokeSize();
    return getNodeArcsInSet(node, *within, scratch);
}

void addNameLink(NameLinkMap& links, int from, int to)
{
    std::set<int>& ids = links[from];
    ids.insert(from);
    ids.insert(to);
}

void applyNameLinks(const NameLinkMap& links, const RoadArcList& arcs)
{
    if (links.empty())
        return;
    std::vector<std::set<int> > groups;
    mergeSharedIdGroups(links, groups);
    // name -> position of its group; each name is in one group.
    std::unordered_map<int, std::size_t> groupOf;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (int nameID : groups[g])
            groupOf.emplace(nameID, g);
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        // Groups are applied in order, so the last group among the arc's
        // names decides.
        std::size_t last = groups.size();
        const auto consider = [&](int nameID) {
            const auto found = groupOf.find(nameID);
            if (found != groupOf.end() && (last == groups.size() || found->second > last))
                last = found->second;
        };
        consider(arc->getNameID());
        const auto& shared = arc->getSharedNameIDs();
        for (std::size_t i = 1; i < shared.size(); i += 2)
            consider(shared[i]);
        if (last != groups.size())
            arc->setNameID(*groups[last].begin());
    }
}

void collectShortArcs(const RoadArcList& arcs, double limit, const SpokeRule& rule, RoadArcList& out)
{
    out.clear();
    std::vector<std::pair<double, TopoArc*> > found;
    RoadArcList scratch;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        TopoNode* s = arc->getStartNode();
        TopoNode* e = arc->getEndNode();
        if (s == nullptr || e == nullptr || s == e)
            continue;
        if (rule.valence(s, scratch) != 3 || rule.valence(e, scratch) != 3)
            continue;
        if (squaredDistance(arc->getStartPoint(), arc->getEndPoint()) > limit * limit)
            continue;
        const double length = arc->getLineString()->getLength();
        if (length > limit)
            continue;
        found.emplace_back(length, arc);
    }
    std::sort(found.begin(), found.end(),
              [](const std::pair<double, TopoArc*>& a, const std::pair<double, TopoArc*>& b) {
                  if (a.first != b.first)
                      return a.first < b.first;
                  return a.second->getSerial() < b.second->getSerial();
              });
    for (const auto& entry : found)
        out.push_back(entry.second);
}

void linkAcrossShortArcs(const RoadArcList& shortArcs, double angle, const SpokeRule& rule, LinkedNodeSet& linked,
                         NameLinkMap& links)
{
    RoadArcList startScratch;
    RoadArcList endScratch;
    for (TopoArc* arc : shortArcs) {
        TopoNode* s = arc->getStartNode();
        TopoNode* e = arc->getEndNode();
        // The short arc is held by the index, so its name lists it at least.
        const int nameID = arc->getNameID();
        TopoArc* sideAtStart = onlySpokeOutside(rule.spokes(s, startScratch), nameID);
        TopoArc* sideAtEnd = onlySpokeOutside(rule.spokes(e, endScratch), nameID);
        if (sideAtStart == nullptr || sideAtEnd == nullptr)
            continue;
        if (linked.count(s) != 0 || linked.count(e) != 0)
            continue;
        const Geometries::Point& from = s->getPoint();
        const Geometries::Point& to = e->getPoint();
        const int a = GeometryAlgorithm::cacLeftRightOn(from, to, vertexNextToNode(sideAtStart, s), 0.0);
        const int b = GeometryAlgorithm::cacLeftRightOn(from, to, vertexNextToNode(sideAtEnd, e), 0.0);
        if (!((a == 1 && b == 2) || (a == 2 && b == 1)))
            continue;
        if (!withinDeviation(deviationFromOpposite(cacArcDirection(s, sideAtStart), cacArcDirection(e, sideAtEnd)),
                             angle))
            continue;
        addNameLink(links, sideAtStart->getNameID(), sideAtEnd->getNameID());
        linked.insert(s);
        linked.insert(e);
    }
}

namespace {

struct Partner {
    std::size_t node;      // position in the node list
    double deviation;      // of the scanned node's branch from the line
    std::uint64_t serial;  // the partner node's creation: last key
    TopoArc* branch;
};

} // namespace

void linkFacingNodes(const std::vector<TopoNode*>& nodes, const NearNodeSearch& near, const FacingNodeRule& rule,
                     LinkedNodeSet& linked, NameLinkMap& links)
{
    const std::size_t count = nodes.size();
    std::unordered_map<const TopoNode*, std::size_t> position;
    position.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (nodes[i] != nullptr)
            position.emplace(nodes[i], i);

    RoadArcList scratch;
    RoadArcList ordered;
    // 1: valence 3; 2: no; per node, computed once.
    std::vector<unsigned char> three(count, 0);
    const auto isThree = [&](std::size_t i) {
        if (three[i] == 0)
            three[i] = rule.spokes.valence(nodes[i], scratch) == 3 ? 1 : 2;
        return three[i] == 1;
    };
    // The branch: the one spoke outside the name of another spoke, looked
    // for over the spokes in turn. Computed once per node: names do not
    // change before the links are applied.
    std::vector<TopoArc*> branch(count, nullptr);
    std::vector<bool> branchKnown(count, false);
    const auto branchOf = [&](std::size_t i) -> TopoArc* {
        if (branchKnown[i])
            return branch[i];
        branchKnown[i] = true;
        ordered = rule.spokes.spokes(nodes[i], scratch);
        if (rule.branchByCreation)
            std::stable_sort(ordered.begin(), ordered.end(), Algorithm::TopoSerialLess());
        for (const TopoArc* spoke : ordered) {
            TopoArc* outside = onlySpokeOutside(ordered, spoke->getNameID());
            if (outside != nullptr) {
                branch[i] = outside;
                break;
            }
        }
        return branch[i];
    };
    const auto shareSpoke = [&](const TopoNode* n, const TopoNode* m) {
        RoadArcList mine;
        RoadArcList theirs;
        const RoadArcList& a = rule.spokes.spokes(n, mine);
        const RoadArcList& b = rule.spokes.spokes(m, theirs);
        for (const TopoArc* x : a)
            if (std::find(b.begin(), b.end(), x) != b.end())
                return true;
        return false;
    };

    // Every partner that passes the tests that do not change while links
    // are made; whether the partner is linked yet is asked as picks go.
    std::vector<bool> isLinked(count, false);
    for (std::size_t i = 0; i < count; ++i)
        if (nodes[i] != nullptr && linked.count(nodes[i]) != 0)
            isLinked[i] = true;
    std::vector<std::vector<Partner> > partners(count);
    std::vector<std::vector<std::size_t> > partnerOf(count);
    std::vector<TopoNode*> found;
    const double limit = rule.distance * rule.distance;
    for (std::size_t i = 0; i < count; ++i) {
        const TopoNode* n = nodes[i];
        if (n == nullptr || isLinked[i] || !isThree(i))
            continue;
        Geometries::Envelope window(n->getPoint(), n->getPoint());
        window.expandBy(rule.distance);
        found.clear();
        near(window, found);
        if (found.size() < 2)
            continue;
        TopoArc* b = branchOf(i);
        if (b == nullptr)
            continue;
        const Geometries::Vector atN = cacArcDirection(n, b);
        for (const TopoNode* m : found) {
            const auto at = position.find(m);
            if (m == n || at == position.end() || !isThree(at->second))
                continue;
            if (squaredDistance(n->getPoint(), m->getPoint()) > limit)
                continue;
            if (shareSpoke(n, m) != rule.shareArc)
                continue;
            TopoArc* c = branchOf(at->second);
            if (c == nullptr)
                continue;
            const Geometries::Vector w(m->getPoint().getX() - n->getPoint().getX(),
                                       m->getPoint().getY() - n->getPoint().getY());
            const double first = deviationFromOpposite(atN, w);
            const double second = deviationFromOpposite(cacArcDirection(m, c), w * -1.0);
            if (!withinDeviation(first, rule.angle) || !withinDeviation(second, rule.angle))
                continue;
            partners[i].push_back(Partner{at->second, first, m->getSerial(), c});
            partnerOf[at->second].push_back(i);
        }
    }

    // The node with the most partners not yet linked, the earliest in the
    // list among equals: (minus the count, position).
    std::vector<std::size_t> counted(count, 0);
    std::set<std::pair<long long, std::size_t> > best;
    const auto recount = [&](std::size_t i) {
        if (counted[i] != 0)
            best.erase(std::make_pair(-static_cast<long long>(counted[i]), i));
        counted[i] = 0;
        if (isLinked[i])
            return;
        for (const Partner& p : partners[i])
            if (!isLinked[p.node])
                ++counted[i];
        if (counted[i] != 0)
            best.emplace(-static_cast<long long>(counted[i]), i);
    };
    for (std::size_t i = 0; i < count; ++i)
        if (!partners[i].empty())
            recount(i);
    while (!best.empty()) {
        const std::size_t i = best.begin()->second;
        const Partner* pick = nullptr;
        for (const Partner& p : partners[i]) {
            if (isLinked[p.node])
                continue;
            if (pick == nullptr || p.deviation < pick->deviation ||
                (p.deviation == pick->deviation && p.serial < pick->serial))
                pick = &p;
        }
        const int from = branch[i]->getNameID();
        const int to = pick->branch->getNameID();
        if (!rule.keepFirstLink || links.count(from) == 0)
            addNameLink(links, from, to);
        const std::size_t j = pick->node;
        linked.insert(nodes[i]);
        linked.insert(nodes[j]);
        isLinked[i] = true;
        isLinked[j] = true;
        recount(i);
        recount(j);
        for (std::size_t k : partnerOf[i])
            recount(k);
        for (std::size_t k : partnerOf[j])
            recount(k);
    }
}

} // namespace RefineKernel
} // namespace Vel
