// Links across double lines: the side arcs that leave the chains of a
// group, paired across the gap when they line up, joined by straight link
// arcs.

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>

#include "DoubleLineGeometry.h"

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <memory>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The attribute of a link arc.
const std::uint64_t kLinkAttribute = 16;
// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes: the links are noded into the network.
const std::uint16_t kLinkRebuildSteps = 63;

// Lets unique_ptr release geometries through the factory instead of delete.
struct LinkGeometryFree {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};

// Whether the whole of the intersection is end points of the line: a link
// may meet an arc at its ends, not cross it. A result that is not made of
// points (an overlap) crosses.
bool onlyEndPoints(const Geometries::Geometry* meet, const LineString* line)
{
    // A null result counts as not just end points, so the caller has to sort out beforehand the
    // case where null means no meeting.
    if (meet == nullptr)
        return false;
    const Point& start = line->getPoint(0);
    const Point& end = line->getPoint(line->getPointsCount() - 1);
    const Geometries::GeometryType type = meet->getGeometryType();
    if (type == Geometries::GeometryType_Point) {
        const Point& p = *static_cast<const Point*>(meet);
        // Exact comparison: a point that is only close to an end counts as a crossing.
        return p == start || p == end;
    }
    if (type == Geometries::GeometryType_MultiPoint || type == Geometries::GeometryType_GeometryCollection) {
        // Members are checked recursively, and one failing member decides. An end point together
        // with a point in mid-line gives false; an empty collection gives true, as nothing is met.
        const auto* members = static_cast<const Geometries::GeometryCollection*>(meet);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            if (!onlyEndPoints(members->getGeometry(i), line))
                return false;
        return true;
    }
    return false;
}

} // namespace

// ---- Side arcs and their pairs ----------------------------------------------------------

bool DoubleLineRecognize::connectProcess(const Chain& chain, SideArcs& sideArcs) const
{
    const ArcSet inChain(chain.begin(), chain.end());
    std::vector<TopoArc*> outside;
    for (TopoArc* arc : chain) {
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            // With two spokes or fewer, an arc outside the chain merely continues it at its end
            // and does not branch off sideways.
            if (node == nullptr || node->getArcSpokeSize() <= 2)
                continue;
            outside.clear();
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && inChain.count(spoke) == 0)
                    outside.push_back(spoke);
            // Two or more outside arcs leave no clear choice of which to carry across the gap, so
            // such a node offers none.
            if (outside.size() == 1)
                sideArcs.emplace(outside.front(), node);
        }
    }
    return true;
}

// Searches from chainA to chainB for the best partner of each side arc. The caller passes the same
// candidates and pairs for several chainB in turn, so a later chain can replace an earlier match.
// False means that chainA has no side arcs.
bool DoubleLineRecognize::groupConnectProcess(const Chain& chainA, const Chain& chainB, LinkCandidates& candidates,
                                              NodePairs& pairs, NodeSet& usedNodes)
{
    SideArcs sideA;
    SideArcs sideB;
    connectProcess(chainA, sideA);
    connectProcess(chainB, sideB);
    if (sideA.empty())
        return false;
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    for (const auto& a : sideA) {
        TopoNode* nodeA = a.second;
        const Point& at = nodeA->getPoint();
        const Point& pa = farEndPoint(a.first, nodeA);
        double best = 0.0;
        for (const auto& b : sideB) {
            TopoNode* nodeB = b.second;
            // Far nodes are given out first come, first served, but nodeA is not checked against
            // this set. A node can therefore be a far end in one entry and a near end in another,
            // which connectDoubleLine settles.
            if (usedNodes.count(nodeB) != 0)
                continue;
            const Point& bt = nodeB->getPoint();
            const Point& pb = farEndPoint(b.first, nodeB);
            // Adds the angle at each end between the side arc and the link. Arcs that line up
            // across the gap give nearly 3.14 + 3.14 = 6.28; a right-angled turn at one end brings
            // the sum down to about 4.71.
            const double sum = GeometryAlgorithm::cacAngle(at, pa, bt, zero) + GeometryAlgorithm::cacAngle(bt, at, pb, zero);
            if (!(GeometryAlgorithm::cacPtDist(at, bt, true) <= m_connectDistance && sum > m_sumAngle && sum > best))
                continue;
            best = sum;
            const auto held = candidates.find(nodeA);
            if (held == candidates.end()) {
                candidates[nodeA] = std::make_pair(sum, a.first);
                pairs[nodeA] = nodeB;
                usedNodes.insert(nodeA);
                // The held sum comes from this or an earlier chain, so a match is replaced only by
                // a strictly better one.
                usedNodes.insert(nodeB);
            } else if (held->second.first < sum) {
                held->second = std::make_pair(sum, a.first);
                pairs[nodeA] = nodeB;
                usedNodes.insert(nodeB);
            }
        }
    }
    return true;
}

// Works in three passes: gather matches for every ordered pair of chains in a group, settle nodes
// claimed from both sides, then create one line per side arc. The lines in links are owned by the
// caller.
bool DoubleLineRecognize::connectDoubleLine(const GroupList& groups, LinkLines& links)
{
    struct Entry {
        LinkCandidates candidates;
        NodePairs pairs;
        std::uint64_t group;
    };
    std::vector<Entry> entries;
    for (std::uint64_t g = 0; g < groups.size(); ++g) {
        const ChainList& chains = groups[g];
        // Shared by all chains of one group and fresh for the next, so two groups can still claim
        // the same node.
        NodeSet used;
        for (std::size_t j = 0; j < chains.size(); ++j) {
            Entry entry;
            entry.group = g;
            for (std::size_t k = 0; k < chains.size(); ++k)
                if (k != j)
                    groupConnectProcess(chains[j], chains[k], entry.candidates, entry.pairs, used);
            entries.push_back(std::move(entry));
        }
    }

    // Conflicts: a node taken as the far end of one entry's link and as the
    // near end of another's. The entries holding each node as a near end
    // are indexed, so each link meets only the entries it conflicts with,
    // in list order.
    std::map<TopoNode*, std::set<std::size_t>, Algorithm::TopoSerialLess> holders;
    for (std::size_t n = 0; n < entries.size(); ++n)
        for (const auto& pair : entries[n].pairs)
            holders[pair.first].insert(n);
    // Removes a link from its entry and from the holders together; the conflict pass relies on the
    // three staying in step.
    auto drop = [&](std::size_t i, TopoNode* node) {
        entries[i].pairs.erase(node);
        entries[i].candidates.erase(node);
        holders[node].erase(i);
    };
    std::vector<std::size_t> others;
    for (std::size_t n = 0; n < entries.size(); ++n) {
        NodePairs& pairs = entries[n].pairs;
        for (auto it = pairs.begin(); it != pairs.end();) {
            TopoNode* nodeA = it->first;
            TopoNode* nodeB = it->second;
            bool droppedOwn = false;
            const auto held = holders.find(nodeB);
            if (held != holders.end()) {
                // Copied because drop erases from this very set while the loop walks over it.
                others.assign(held->second.begin(), held->second.end());
                for (std::size_t i : others) {
                    if (i == n)
                        continue;
                    const auto back = entries[i].pairs.find(nodeB);
                    if (back == entries[i].pairs.end())
                        continue;
                    // Either both entries describe the same link from opposite ends, and one copy
                    // goes, or the better sum wins. If A to B has 6.1 and B to C has 6.0, B to C
                    // is dropped; with 6.1 or more for B to C, A to B is dropped.
                    if (back->second == nodeA || entries[i].candidates[nodeB].first < entries[n].candidates[nodeA].first) {
                        drop(i, nodeB);
                        continue;
                    }
                    // The iterator has to move on first, as drop erases the element it stands on.
                    // The flag then stops the second advance below.
                    ++it;
                    drop(n, nodeA);
                    droppedOwn = true;
                    break;
                }
            }
            if (!droppedOwn)
                ++it;
        }
    }

    for (const Entry& entry : entries)
        for (const auto& pair : entry.pairs) {
            TopoArc* side = entry.candidates.at(pair.first).second;
            // Checked before the line is created, so a side arc already linked by an earlier entry
            // leaves no line without an owner.
            if (links.count(side) != 0)
                continue;
            LineString* line = Geometries::GeometryFactory::createLineString();
            line->appendPoint(pair.first->getPoint());
            line->appendPoint(pair.second->getPoint());
            links.emplace(side, std::make_pair(line, entry.group));
        }
    return true;
}

// A link is dropped when it meets an arc outside its own group anywhere but at that arc's end
// points. Meeting arcs of its own group is allowed, since the link has to bridge them.
void DoubleLineRecognize::removeCrossingLinks(LinkLines& links)
{
    std::map<std::uint64_t, ArcSet> groupArcs;
    std::vector<TopoArc*> found;
    for (auto it = links.begin(); it != links.end();) {
        LineString* line = it->second.first;
        const std::uint64_t g = it->second.second;
        found.clear();
        m_topology->searchTopoArcs(line->getEnvelope(), found);
        // Prepared once because the same link is tested against many arcs. If this gives null, the
        // exact intersection below does all the work.
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(line);
        bool crosses = false;
        for (TopoArc* c : found) {
            const LineString* other = c == nullptr ? nullptr : c->getLineString();
            if (other == nullptr || other->getPointsCount() < 2)
                continue;
            if (prepared != nullptr && !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, other))
                continue;
            const std::unique_ptr<Geometries::Geometry, LinkGeometryFree> meet(
                GeosBridge::GeometryAlgo::intersection(line, other));
            // Without the prepared test, a null intersection is read as no meeting. With it, the
            // two are known to intersect, so null falls through and counts as a crossing.
            if (meet == nullptr && prepared == nullptr)
                continue;
            if (onlyEndPoints(meet.get(), other))
                continue;
            auto arcs = groupArcs.find(g);
            // The arc set of a group is built when one of its links first needs it, then reused
            // for the others. For a group number out of range it stays empty, so no arc is
            // excused.
            if (arcs == groupArcs.end()) {
                arcs = groupArcs.emplace(g, ArcSet()).first;
                if (g < m_resTopoArcGroup.size())
                    for (const Chain& chain : m_resTopoArcGroup[g])
                        arcs->second.insert(chain.begin(), chain.end());
            }
            if (arcs->second.count(c) == 0) {
                crosses = true;
                break;
            }
        }
        // Released before the line it was prepared from may be freed.
        if (prepared != nullptr)
            GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        if (crosses) {
            Geometries::GeometryFactory::destoryGeometry(line);
            it = links.erase(it);
        } else {
            ++it;
        }
    }
}

// The order matters: links are filtered against the network before being added to it, and
// m_linkTopoArcs is refilled after the rebuild. Returns true even if no link was found.
bool DoubleLineRecognize::cacLinkArc()
{
    if (m_topology == nullptr || m_topology->getTopoArcsSize() == 0 || m_resTopoArcGroup.empty())
        return false;
    LinkLines links;
    connectDoubleLine(m_resTopoArcGroup, links);
    removeCrossingLinks(links);

    for (auto& link : links) {
        LineString* line = link.second.first;
        TopoArc* arc = TopoArc::createArc(line, true);
        if (arc == nullptr) {
            // Only a failed creation frees the line here; otherwise the arc goes on using it,
            // which is why links can be cleared below without freeing anything.
            Geometries::GeometryFactory::destoryGeometry(line);
            continue;
        }
        arc->setProperty(link.first, true, false);
        m_linkTopoArcs.push_back(arc);
    }
    links.clear();

    for (TopoArc*& arc : m_linkTopoArcs) {
        // Set after setProperty, so the mark holds whatever was taken from the side arc. It is the
        // one means of finding the links again after the rebuild.
        arc->setAttribute(kLinkAttribute);
        m_topology->addTopoArc(arc, true, -1, -1);
    }
    m_topology->normalize();
    m_topology->dealNodeArcTopology(kLinkRebuildSteps);

    // The rebuild may split a link or free its arc, so the old pointers are thrown away and the
    // list is collected anew by attribute. One link can come back as several arcs.
    m_linkTopoArcs.clear();
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && arc->getAttribute() == kLinkAttribute)
            m_linkTopoArcs.push_back(arc);
    // The rebuild may have split, merged or freed any arc the groups name.
    dropArcRecords();
    return true;
}

} // namespace RefineKernel
} // namespace Vel
